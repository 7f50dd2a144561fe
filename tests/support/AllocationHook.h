// The allocation hook of the programs that link lumen_test_bench: their own heap
// allocations (malloc, calloc, realloc, and operator new through them) are counted,
// live blocks are kept, and one allocation can be made to fail, as a process out of
// memory would see it (operator new then throws std::bad_alloc).
#pragma once

#include <cstdint>

// Allocations made since the program started.
uint64_t AllocationCount();
// Blocks allocated and not yet freed.
int64_t LiveAllocationCount();
// Arms a failure: the n-th allocation from now (1 = the next) fails, once. 0 disarms.
void FailAllocationAfter(uint64_t n);
// Whether the failure armed last has struck.
bool AllocationFailureStruck();
