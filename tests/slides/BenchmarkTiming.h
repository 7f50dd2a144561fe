// Timing helpers of the slide benchmarks (disabled tests, never part of a CTest run).
#pragma once

#include <windows.h>
#include <d3d9.h>

#include <algorithm>
#include <vector>

// Milliseconds of the performance counter.
inline double NowMs()
{
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds per frame over one block of frames.
struct BlockTimes {
    double mean = 0, median = 0, worst = 0;
    int slowFrames = 0;  // over the block's threshold
};

// Times `count` frames of `frame` (called with the running `index`) + Present, each
// frame on its own; frames over `slowMs` are counted.
template <class Frame>
BlockTimes TimeBlock(IDirect3DDevice9* device, Frame frame, int& index, int count, double slowMs = 10)
{
    std::vector<double> frames;
    frames.reserve(static_cast<size_t>(count));
    const double start = NowMs();
    for (int i = 0; i < count; ++i, ++index) {
        const double before = NowMs();
        frame(index);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        frames.push_back(NowMs() - before);
    }
    BlockTimes times;
    times.mean = (NowMs() - start) / count;
    times.worst = *std::max_element(frames.begin(), frames.end());
    times.slowFrames = static_cast<int>(std::count_if(frames.begin(), frames.end(), [&](double ms) { return ms > slowMs; }));
    times.median = Median(std::move(frames));
    return times;
}

// Medians of `blocks` blocks of `framesPerBlock` frames per column (mean milliseconds
// per frame within a block), the columns taking turns after one warm-up block each.
template <class Frame>
std::vector<double> AlternatingMedians(IDirect3DDevice9* device, const std::vector<Frame>& columns, int blocks,
                                       int framesPerBlock)
{
    std::vector<int> index(columns.size(), 0);
    std::vector<std::vector<double>> times(columns.size());
    for (size_t c = 0; c < columns.size(); ++c) TimeBlock(device, columns[c], index[c], framesPerBlock);
    for (int b = 0; b < blocks; ++b)
        for (size_t c = 0; c < columns.size(); ++c)
            times[c].push_back(TimeBlock(device, columns[c], index[c], framesPerBlock).mean);
    std::vector<double> medians;
    for (const std::vector<double>& t : times) medians.push_back(Median(t));
    return medians;
}
