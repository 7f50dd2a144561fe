/*
 * Turns lists of frame times into the printed results. PrintSlideTable groups the records by slide
 * and runs Summarise on each group with no warm-up left out, while PrintRunLine prints figures its
 * caller has already summarised, plus the process's memory peak.
 */
#include "FrameTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "ProcessMemory.h"

Statistics Summarise(std::vector<double> times, size_t warmUp)
{
    // Drops nothing when warmUp reaches the list's length: 3 times with warmUp 3 are all kept.
    if (times.size() > warmUp) times.erase(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(warmUp));
    Statistics s;
    if (times.empty()) return s;
    for (double t : times) s.mean += t;
    s.mean /= static_cast<double>(times.size());
    std::sort(times.begin(), times.end());
    s.max = times.back();
    // The rank counts from 1: for 10 times ceil(9.5) = 10, so index 9 is taken.
    const size_t rank = static_cast<size_t>(std::ceil(0.95 * static_cast<double>(times.size())));
    s.p95 = times[std::max<size_t>(rank, 1) - 1];
    return s;
}

void PrintSlideTable(const std::vector<FrameRecord>& frames, const std::vector<std::string>& lightNames)
{
    struct SlideTimes {
        std::vector<double> frame, own;
    };
    std::map<size_t, SlideTimes> slides;
    for (const FrameRecord& f : frames) {
        SlideTimes& s = slides[f.slide];
        s.frame.push_back(f.ms);
        // Held at zero, so a device time above the frame's own cannot give a negative value.
        s.own.push_back(std::max(0.0, f.ms - f.deviceMs));
    }
    // The map gives the slides in index order, and a slide that drew nothing has no entry.
    for (const auto& [index, s] : slides) {
        const Statistics frame = Summarise(s.frame, 0), own = Summarise(s.own, 0);
        const char* light = index < lightNames.size() ? lightNames[index].c_str() : "(none)";
        std::printf(
            "slide=%zu light=%s frames=%zu p95_ms=%.3f own_p95_ms=%.3f "
            "max_ms=%.3f\n",
            index, light, s.frame.size(), frame.p95, own.p95, frame.max);
    }
}

void PrintRunLine(size_t frames, double loadMs, const Statistics& s)
{
    std::printf("frames=%zu load_ms=%.2f mean_ms=%.3f p95_ms=%.3f max_ms=%.3f peak_mb=%.1f\n", frames, loadMs, s.mean,
                s.p95, s.max, Megabytes(CurrentProcessMemory().peakWorkingSet));
}
