// Timing helpers of the slide benchmarks (disabled tests, never part of a CTest run).
#pragma once

#include <windows.h>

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
