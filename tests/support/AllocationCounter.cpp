// Counts the heap allocations of this program's own code. Linked with
// --wrap=malloc,--wrap=calloc,--wrap=realloc (lumen_test_bench), every call our objects
// and the static C++ runtime (operator new) make reaches these wrappers first; what
// the system's DLLs allocate does not.
#include <cstddef>
#include <cstdint>

namespace {
uint64_t g_allocations = 0;
}

uint64_t AllocationCount() { return g_allocations; }

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);

void* __wrap_malloc(size_t size)
{
    ++g_allocations;
    return __real_malloc(size);
}

void* __wrap_calloc(size_t count, size_t size)
{
    ++g_allocations;
    return __real_calloc(count, size);
}

void* __wrap_realloc(void* block, size_t size)
{
    ++g_allocations;
    return __real_realloc(block, size);
}
}
