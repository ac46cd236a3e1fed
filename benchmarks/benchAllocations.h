// Heap allocations counted while a thread asks for it: every malloc, calloc
// and realloc (operator new included) that thread makes between
// startCountingAllocations and stopCountingAllocations. The header replaces
// the C library's allocation entry points, so a benchmark program includes
// it from one source file only.
#ifndef TESSERA_BENCHMARKS_BENCHALLOCATIONS_H
#define TESSERA_BENCHMARKS_BENCHALLOCATIONS_H

#include <atomic>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
}

namespace bench {

inline thread_local bool t_countingAllocations = false;
inline std::atomic<unsigned long> g_allocations{0};

inline void countAllocation()
{
    if (t_countingAllocations)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}

/** Counts from zero the allocations this thread makes from now on. */
inline void startCountingAllocations()
{
    g_allocations.store(0);
    t_countingAllocations = true;
}

/** Stops counting; the number of allocations since the start. */
inline unsigned long stopCountingAllocations()
{
    t_countingAllocations = false;
    return g_allocations.load();
}

} // namespace bench

extern "C" {
void* malloc(size_t size)
{
    bench::countAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    bench::countAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size)
{
    bench::countAllocation();
    return __libc_realloc(block, size);
}
}

#endif
