// The process's memory as the system reports it: working set now and at its peak (the
// resident size under Wine), in bytes.
#pragma once

#include <cstdint>

struct ProcessMemory {
    uint64_t workingSet = 0;
    uint64_t peakWorkingSet = 0;
};

ProcessMemory CurrentProcessMemory();

inline double Megabytes(uint64_t bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}
inline double Megabytes(int64_t bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}
