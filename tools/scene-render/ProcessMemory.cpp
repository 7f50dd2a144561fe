/*
 * Asks Windows for this process's current and peak working set; a failed query gives zeros.
 */
#include "ProcessMemory.h"

#include <windows.h>
#include <psapi.h>

ProcessMemory CurrentProcessMemory()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return {};
    return {counters.WorkingSetSize, counters.PeakWorkingSetSize};
}
