// The benchmark table. Every benchmark (a disabled test or a bench program, never part
// of a CTest run) measures its cases side by side in one run, in blocks of frames that
// take turns, and prints one "bench-row" line per case; scripts/bench gathers the lines
// of every benchmark into one table. A case's verdict is always a ratio to a reference
// measured in the same run, never an absolute time.
//
// Allocations: programs linked with the allocation counter (lumen_test_bench) count
// their own heap allocations (malloc, calloc, realloc, and through them operator new);
// what Wine, D3DX or the driver allocate is not counted. Elsewhere the count stays 0.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "support/AllocationHook.h"

#include <cstdint>
#include <functional>
#include <vector>

// Milliseconds of the performance counter.
double NowMs();
double Median(std::vector<double> values);
// Dispatches whatever is queued, as the saver's loop does between frames.
void PumpMessages();

// What one case measured over its blocks.
struct CaseTimes {
    double medianMs = 0;             // median of the block means (Present included)
    double worstMs = 0;              // the worst frame of all blocks
    int slowFrames = 0;              // frames over twice medianMs
    double worstRatio = 0;           // median over blocks of (the block's worst frame / medianMs)
    double allocationsPerFrame = 0;  // counted over the measured frames
};

// The times of frames measured in consecutive blocks of `framesPerBlock` (the last one
// may be shorter), with the allocations counted over them.
CaseTimes SummariseBlocks(const std::vector<double>& frames, size_t framesPerBlock, uint64_t allocations);

// Times `step(t)` once a frame for blocks x framesPerBlock frames, t advancing 1/60 s a
// frame after `start`, and summarises the steps with our allocations counted over them.
// The first `warmUpSteps` steps run untimed and uncounted: a particle pool grows to its
// flow's peak over the first lifetimes, and only steady frames are measured.
CaseTimes MeasureSteps(const std::function<void(double)>& step, int blocks, int framesPerBlock, double start,
                       int warmUpSteps = 0);

// One frame of a case, called with its own running frame index; Present follows it.
using BenchFrame = std::function<void(int)>;
// `before(c)` and `after(c)` run around each block of case c, outside its timing.
using BenchBlockHook = std::function<void(size_t)>;

// Each case runs one warm-up block, then `blocks` rounds in which the cases take turns,
// `framesPerBlock` frames each; every frame is timed with its Present.
std::vector<CaseTimes> MeasureCases(IDirect3DDevice9* device, const std::vector<BenchFrame>& cases, int blocks,
                                    int framesPerBlock, const BenchBlockHook& before = {},
                                    const BenchBlockHook& after = {});

// One show measured twice, without and with something (an object enabled or not), in
// the alternating blocks of MeasureCases. The two cases share the show's clock: frame
// indices run on from `firstFrame` across both, as a show's time only runs forward (a
// clock per case would take the show back in time at every switch, and its objects
// would start over). `setOn(on)` runs before each block, outside its timing.
struct ToggledTimes {
    CaseTimes off, on;
    int nextFrame = 0;  // the index after the last frame run
};
ToggledTimes MeasureToggled(IDirect3DDevice9* device, const BenchFrame& frame, int blocks, int framesPerBlock,
                            const std::function<void(bool)>& setOn, int firstFrame = 0);

enum class BenchKind {
    Frame,   // a whole frame against a reference frame
    Effect,  // a full-screen effect's frame against the bare full-screen quad (the effect ratio)
    Step,    // one object's per-frame step, not a whole frame (no worst-frame ratio)
};

// Prints the case as "bench-row,name,kind,median_ms,reference,ratio,goal,worst_ms,
// slow_frames,allocations_per_frame,worst_ratio" (goal 0: none).
void PrintBenchRow(const char* name, BenchKind kind, const CaseTimes& times, const char* reference,
                   double referenceMs, double goal = 0);

// Worst-case ("hostile") documents: how long one takes to load (read and slides
// initialised) and what its frames cost, which scripts/bench holds against the demo's
// slowest slide measured in the same run (the row named kHostileReference). The goals:
// a load within 2 s, a frame within 10 times the reference.
inline constexpr const char* kHostileReference = "demo slowest slide";
struct HostileTimes {
    double loadMs = 0;
    double frameMs = 0;  // median frame, Present included
    double worstMs = 0;
};
// Times `load` once, then `frames` frames of `frame(i)` after `warmUp` untimed ones,
// each with its Present and the device drained before the timing starts.
HostileTimes MeasureHostile(IDirect3DDevice9* device, const std::function<void()>& load, const BenchFrame& frame,
                            int warmUp, int frames);
// Prints "bench-hostile,name,load_ms,frame_ms,worst_ms".
void PrintHostileRow(const char* name, const HostileTimes& times);
