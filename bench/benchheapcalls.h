// Every heap call of the process counted on its way to the C library, for
// benchmarks that show a loop allocates nothing. It replaces malloc, calloc
// and realloc: include it in one source file of a benchmark program only.
#ifndef BENCH_BENCHHEAPCALLS_H
#define BENCH_BENCHHEAPCALLS_H

#include <stddef.h>

#include <atomic>

inline std::atomic<long> g_nHeapCalls(0);

extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void *malloc(size_t n)
{
    g_nHeapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void *calloc(size_t n, size_t nSize)
{
    g_nHeapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, nSize);
}
extern "C" void *realloc(void *p, size_t n)
{
    g_nHeapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}

#endif
