// The allocation-failure sweep, as the best C libraries test themselves: a load and its
// frames run once undisturbed, then again with the 1st, 2nd, ... allocation failing.
// Every run must end in a loaded show or a failure the host shows (E_OUTOFMEMORY, or
// 0x8200000B for a refusal), never a terminated process, and once the run has dropped
// its show every block it took must be back.
#pragma once

#include "support/AllocationHook.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

// Which allocations fail: every `stride`-th of the first `dense`, then `spread` more
// spread evenly over the rest.
struct SweepPositions {
    uint64_t dense = UINT64_MAX;
    uint64_t stride = 1;
    uint64_t spread = 0;
};

// For documents whose load creates many device resources (effects, lights, generator
// pools): every one of the first allocations, where the reading happens, then a spread
// over resource creation and frames, so the sweep stays within a CI entry's time.
constexpr SweepPositions kHeavyDocumentSweep{300, 1, 60};

// What a sweep saw: the allocations of the undisturbed run, and how the failing runs
// ended.
struct SweepCounts {
    uint64_t allocations = 0;
    size_t runs = 0, played = 0, outOfMemory = 0, refused = 0;
};

// `run` loads, plays its frames and drops what it loaded before it returns, answering
// S_OK or the failure the host would show.
inline SweepCounts SweepAllocationFailures(const std::function<HRESULT()>& run, const SweepPositions& at = {})
{
    SweepCounts counts;
    // The runtime's first exception through these frames takes blocks it keeps (its
    // unwinding state): one failing run primes it before anything is counted. A leak
    // of the failure path still shows, in the counted run of the same position.
    FailAllocationAfter(1);
    run();
    FailAllocationAfter(0);
    const uint64_t first = AllocationCount();
    EXPECT_EQ(run(), S_OK) << "the document plays undisturbed";
    counts.allocations = AllocationCount() - first;
    std::vector<uint64_t> positions;
    for (uint64_t n = 1; n <= std::min(at.dense, counts.allocations); n += std::max<uint64_t>(at.stride, 1))
        positions.push_back(n);
    for (uint64_t k = 1; k <= at.spread && at.dense < counts.allocations; ++k)
        positions.push_back(at.dense + (counts.allocations - at.dense) * k / (at.spread + 1));
    for (const uint64_t n : positions) {
        const int64_t live = LiveAllocationCount();
        FailAllocationAfter(n);
        const HRESULT result = run();
        const bool struck = AllocationFailureStruck();
        FailAllocationAfter(0);
        // The undisturbed run also made the program's one-time allocations: the last
        // positions lie past the end of later runs.
        if (!struck) break;
        ++counts.runs;
        if (result == S_OK) ++counts.played;
        else if (result == E_OUTOFMEMORY) ++counts.outOfMemory;
        else if (result == static_cast<HRESULT>(0x8200000B)) ++counts.refused;
        else ADD_FAILURE() << "allocation " << n << " ended in 0x" << std::hex << static_cast<uint32_t>(result);
        EXPECT_EQ(LiveAllocationCount(), live) << "blocks left behind when allocation " << n << " failed";
        if (::testing::Test::HasFailure()) break;
    }
    return counts;
}

inline void PrintSweep(const char* what, const SweepCounts& counts)
{
    std::printf("allocation sweep %s: %llu allocations, %zu failing runs: %zu played, %zu out of memory, %zu refused\n",
                what, static_cast<unsigned long long>(counts.allocations), counts.runs, counts.played,
                counts.outOfMemory, counts.refused);
}
