/*
 * Times rendered frames, or single steps, and boils them down to comparable figures printed as
 * comma-separated rows. MeasureCases drives the frame benchmarks: it drains the device, lets
 * TimeBlock collect frame times and allocation counts, and passes them to SummariseBlocks.
 * MeasureToggled is built on it with two cases that share one frame counter, while MeasureSteps
 * needs no device and MeasureHostile also times a load. The vectors of times are reserved before
 * counting begins, so that storing a time does not add to the allocations measured.
 */
#include "support/BenchTable.h"

#include "common/ComHolder.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

// Ticks divided by ticks per second, in milliseconds: 25,000 ticks at 10,000,000 per second give
// 2.5. Only differences between two calls mean anything.
double NowMs()
{
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// Takes its own copy because it sorts. An even count gives the upper of the two middle values, not
// their mean: 1, 2, 3, 10 gives 3. An empty list gives 0.
double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void PumpMessages()
{
    MSG message;
    // PeekMessageW returns at once when the queue is empty, so this never waits for a message.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

namespace {

// Times one block, appending each frame to `frames` (reserved by the caller, so that the
// timing itself allocates nothing while counted); returns the block's allocations.
uint64_t TimeBlock(IDirect3DDevice9* device, const BenchFrame& frame, int& index, int count,
                   std::vector<double>& frames)
{
    const uint64_t allocationsBefore = AllocationCount();
    // The index is the caller's and runs on from block to block, so a case's animation continues
    // where its last block stopped.
    for (int i = 0; i < count; ++i, ++index) {
        const double before = NowMs();
        frame(index);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        frames.push_back(NowMs() - before);
    }
    return AllocationCount() - allocationsBefore;
}

// Waits until the device has drawn everything queued so far. Wine's Direct3D runs a
// command thread that Present does not wait for, so without this the next block's first
// frame would pay for the last frames of the case before it.
void DrainDevice(IDirect3DDevice9* device)
{
    ComHolder<IDirect3DQuery9> query;
    // A device without event queries is simply not waited for.
    if (FAILED(device->CreateQuery(D3DQUERYTYPE_EVENT, query.Receive())) || !query) return;
    query->Issue(D3DISSUE_END);
    // The wait is capped at one second, so a device that never reports completion cannot hang the
    // run. Any answer other than S_FALSE, an error included, ends it too.
    const double giveUp = NowMs() + 1000.0;
    while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE && NowMs() < giveUp) Sleep(0);
}

}  // namespace

// Example with blocks of two frames, 2 2, 1 7 and 3 3: the means 2, 4, 3 give a median of 3 and
// the worst frame is 7. One frame lies above twice the median. The blocks' worst frames give the
// ratios 0.67, 2.33 and 1, whose median is 1, so a single hitch shows in worstMs and slowFrames
// but hardly moves worstRatio.
CaseTimes SummariseBlocks(const std::vector<double>& frames, size_t framesPerBlock, uint64_t allocations)
{
    CaseTimes t;
    // A block size of 0 would keep the loop below from ever advancing.
    if (frames.empty() || framesPerBlock == 0) return t;
    std::vector<double> means, worsts;
    for (size_t first = 0; first < frames.size(); first += framesPerBlock) {
        const auto begin = frames.begin() + static_cast<ptrdiff_t>(first);
        const auto end = frames.begin() + static_cast<ptrdiff_t>(std::min(frames.size(), first + framesPerBlock));
        double sum = 0;
        for (auto it = begin; it != end; ++it) sum += *it;
        means.push_back(sum / static_cast<double>(end - begin));
        worsts.push_back(*std::max_element(begin, end));
    }
    t.medianMs = Median(means);
    t.worstMs = *std::max_element(frames.begin(), frames.end());
    t.slowFrames = static_cast<int>(
        std::count_if(frames.begin(), frames.end(), [&](double ms) { return ms > 2 * t.medianMs; }));
    std::vector<double> ratios;
    for (double worst : worsts) ratios.push_back(t.medianMs > 0 ? worst / t.medianMs : 0);
    t.worstRatio = Median(ratios);
    t.allocationsPerFrame = static_cast<double>(allocations) / static_cast<double>(frames.size());
    return t;
}

std::vector<CaseTimes> MeasureCases(IDirect3DDevice9* device, const std::vector<BenchFrame>& cases, int blocks,
                                    int framesPerBlock, const BenchBlockHook& before, const BenchBlockHook& after)
{
    std::vector<int> index(cases.size(), 0);
    std::vector<std::vector<double>> frames(cases.size());
    std::vector<uint64_t> allocations(cases.size(), 0);
    // clear() keeps the capacity after the warm-up, so the measured blocks do not grow these
    // vectors either.
    for (auto& f : frames) f.reserve(static_cast<size_t>(blocks + 1) * static_cast<size_t>(framesPerBlock));
    const auto run = [&](size_t c) {
        // The hook runs before the drain, so whatever drawing it queues is finished before the
        // clock starts.
        if (before) before(c);
        DrainDevice(device);
        allocations[c] += TimeBlock(device, cases[c], index[c], framesPerBlock, frames[c]);
        if (after) after(c);
    };
    // A warm-up block each, then dropped.
    for (size_t c = 0; c < cases.size(); ++c) run(c);
    // Only times and counts are dropped. The frame indices stay, so with 60 frames a block the
    // first measured frame has index 60.
    for (size_t c = 0; c < cases.size(); ++c) {
        frames[c].clear();
        allocations[c] = 0;
    }
    // Taking turns in every round spreads a slow drift of the machine over all cases instead of
    // loading it onto the last one.
    for (int b = 0; b < blocks; ++b)
        for (size_t c = 0; c < cases.size(); ++c) run(c);

    std::vector<CaseTimes> times;
    for (size_t c = 0; c < cases.size(); ++c)
        times.push_back(SummariseBlocks(frames[c], static_cast<size_t>(framesPerBlock), allocations[c]));
    return times;
}

ToggledTimes MeasureToggled(IDirect3DDevice9* device, const BenchFrame& frame, int blocks, int framesPerBlock,
                            const std::function<void(bool)>& setOn, int firstFrame)
{
    int next = firstFrame;
    // Ignores the per-case index it is handed and counts in the shared variable instead. Warm-up
    // blocks count as well: 3 blocks of 10 frames from 0 end at 2 * (3 + 1) * 10 = 80. The last
    // block is an "on" block, so the toggle is left on.
    const BenchFrame onTheShowsClock = [&](int) { frame(next++); };
    const std::vector<CaseTimes> t = MeasureCases(device, {onTheShowsClock, onTheShowsClock}, blocks, framesPerBlock,
                                                  [&](size_t c) { setOn(c == 1); });
    return {t[0], t[1], next};
}

void PrintBenchRow(const char* name, BenchKind kind, const CaseTimes& times, const char* reference,
                   double referenceMs, double goal)
{
    // Indexed by the enum's value, so the order must follow BenchKind.
    static const char* const kKinds[] = {"frame", "effect", "step"};
    // The row is comma-separated: a comma inside a name would shift every column after it.
    const auto field = [](const char* text) {
        std::string safe(text ? text : "");
        std::replace(safe.begin(), safe.end(), ',', ';');
        return safe;
    };
    std::printf("bench-row,%s,%s,%.3f,%s,%.3f,%.2f,%.3f,%d,%.2f,%.2f\n", field(name).c_str(),
                kKinds[static_cast<int>(kind)], times.medianMs, field(reference).c_str(),
                referenceMs > 0 ? times.medianMs / referenceMs : 0.0, goal, times.worstMs, times.slowFrames,
                times.allocationsPerFrame, times.worstRatio);
    // Flushed row by row, so finished rows survive if a later case ends the process.
    std::fflush(stdout);
}

CaseTimes MeasureSteps(const std::function<void(double)>& step, int blocks, int framesPerBlock, double start,
                       int warmUpSteps)
{
    std::vector<double> steps;
    steps.reserve(static_cast<size_t>(blocks) * static_cast<size_t>(framesPerBlock));
    double time = start;
    // The time advances before each call, so the first step gets start + 1/60, and 60 warm-up
    // steps move the clock on by one second.
    for (int i = 0; i < warmUpSteps; ++i) step(time += 1.0 / 60.0);
    const uint64_t allocationsBefore = AllocationCount();
    for (int i = 0; i < blocks * framesPerBlock; ++i) {
        const double begin = NowMs();
        step(time += 1.0 / 60.0);
        steps.push_back(NowMs() - begin);
    }
    return SummariseBlocks(steps, static_cast<size_t>(framesPerBlock), AllocationCount() - allocationsBefore);
}

HostileTimes MeasureHostile(IDirect3DDevice9* device, const std::function<void()>& load, const BenchFrame& frame,
                            int warmUp, int frames)
{
    HostileTimes t;
    const double before = NowMs();
    load();
    t.loadMs = NowMs() - before;
    int index = 0;
    std::vector<double> times;
    times.reserve(static_cast<size_t>(frames));
    for (; index < warmUp; ++index) {
        frame(index);
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    // The warm-up frames may still be queued; without this wait the first timed frame would pay
    // for them. The index then runs on, so timing starts at frame warmUp.
    DrainDevice(device);
    TimeBlock(device, frame, index, frames, times);
    t.frameMs = Median(times);
    for (double ms : times) t.worstMs = std::max(t.worstMs, ms);
    return t;
}

void PrintHostileRow(const char* name, const HostileTimes& times)
{
    std::string safe(name ? name : "");
    std::replace(safe.begin(), safe.end(), ',', ';');
    std::printf("bench-hostile,%s,%.3f,%.3f,%.3f\n", safe.c_str(), times.loadMs, times.frameMs, times.worstMs);
    std::fflush(stdout);
}
