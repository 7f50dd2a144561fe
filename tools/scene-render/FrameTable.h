// Frame statistics: the whole run's (the last line) and, with --slides, one row per slide
// played. A frame counts for the slide that was current when it was drawn.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct FrameRecord {
    double ms = 0;        // update, render and Present
    double deviceMs = 0;  // of which inside the Direct3D device
    size_t slide = 0;     // index of the slide drawn
};

struct Statistics {
    double mean = 0, p95 = 0, max = 0;
};

// Mean, 95th percentile (nearest rank) and maximum; the first `warmUp` values are left
// out when more were given.
Statistics Summarise(std::vector<double> times, size_t warmUp);

// One line per slide that drew a frame, in slide order:
//   slide=I light=NAME frames=F p95_ms=P own_p95_ms=O max_ms=X
// own: the frame's time less its time inside the device (every frame counts).
void PrintSlideTable(const std::vector<FrameRecord>& frames, const std::vector<std::string>& lightNames);

// The closing line every playing run prints, the process's peak working set last:
//   frames=F load_ms=L mean_ms=M p95_ms=P max_ms=X peak_mb=K
void PrintRunLine(size_t frames, double loadMs, const Statistics& s);
