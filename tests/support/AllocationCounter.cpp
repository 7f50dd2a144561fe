// Counts the heap allocations of this program's own code, keeps the number of live
// blocks, and can make one allocation fail. Linked with
// --wrap=malloc,--wrap=calloc,--wrap=realloc,--wrap=free (lumen_test_bench), every call
// our objects and the static C++ runtime (operator new and delete) make reaches these
// wrappers first; what the system's DLLs allocate does not.
#include "support/AllocationHook.h"

#include <cstddef>
#include <cstdint>

namespace {
uint64_t g_allocations = 0;
int64_t g_liveBlocks = 0;
// The allocation count at which the armed failure strikes; 0 when none is armed.
uint64_t g_failAt = 0;
bool g_failed = false;

// True when this allocation is the one to fail (it then counts as made, and fails).
bool Strikes()
{
    ++g_allocations;
    if (g_failAt == 0 || g_allocations != g_failAt) return false;
    g_failAt = 0;
    g_failed = true;
    return true;
}
}  // namespace

uint64_t AllocationCount() { return g_allocations; }
int64_t LiveAllocationCount() { return g_liveBlocks; }

void FailAllocationAfter(uint64_t n)
{
    g_failAt = n == 0 ? 0 : g_allocations + n;
    g_failed = false;
}

bool AllocationFailureStruck() { return g_failed; }

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);

void* __wrap_malloc(size_t size)
{
    if (Strikes()) return nullptr;
    void* block = __real_malloc(size);
    if (block) ++g_liveBlocks;
    return block;
}

void* __wrap_calloc(size_t count, size_t size)
{
    if (Strikes()) return nullptr;
    void* block = __real_calloc(count, size);
    if (block) ++g_liveBlocks;
    return block;
}

// A failed realloc leaves its block as it was; realloc(p, 0) frees p.
void* __wrap_realloc(void* block, size_t size)
{
    if (Strikes()) return nullptr;
    void* moved = __real_realloc(block, size);
    if (!block && moved) ++g_liveBlocks;
    if (block && size == 0 && !moved) --g_liveBlocks;
    return moved;
}

void __wrap_free(void* block)
{
    if (block) --g_liveBlocks;
    __real_free(block);
}
}
