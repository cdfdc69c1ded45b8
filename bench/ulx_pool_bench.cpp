// Allocation/free pairs per second through the platform pool beside malloc,
// with one thread and with eight, measured in the same run. Every thread keeps
// a few blocks in use, so that its class keeps its returned blocks as in a
// running system. "Same class": all threads allocate 256 bytes; "own class":
// thread i allocates 64 << i bytes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/ulxglobal.h"
#include "ulx/ulxbase.h"

namespace {
const int kPairsPerThread = 200000;

struct TPoolAlloc {
    static void *Alloc(u32 n) { return UlxAllocMem(n); }
    static void Free(void *p) { UlxFreeMem(p); }
};
struct TMallocAlloc {
    static void *Alloc(u32 n) { return malloc(n); }
    static void Free(void *p) { free(p); }
};

// Pairs per second of nThreads threads together, all started at once.
template <class TAlloc>
double PairsPerSecond(int nThreads, bool bOwnClass)
{
    std::atomic<int> nReady{0};
    std::atomic<bool> bGo{false};
    std::vector<std::thread> vThreads;
    for (int t = 0; t < nThreads; t++) {
        vThreads.emplace_back([&, t] {
            const u32 dwSize = bOwnClass ? 64u << t : 256u;
            void *apHeld[4];
            for (void *&p : apHeld) p = TAlloc::Alloc(dwSize);
            nReady++;
            while (!bGo.load()) {
            }
            for (int i = 0; i < kPairsPerThread; i++) {
                void *p = TAlloc::Alloc(dwSize);
                benchmark::DoNotOptimize(p);
                TAlloc::Free(p);
            }
            for (void *p : apHeld) TAlloc::Free(p);
        });
    }
    while (nReady.load() < nThreads) {
    }
    const auto t0 = std::chrono::steady_clock::now();
    bGo = true;
    for (std::thread &t : vThreads) t.join();
    const double dSec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return static_cast<double>(nThreads) * kPairsPerThread / dSec;
}

void Run(benchmark::State &state, bool bOwnClass)
{
    MemPoolInit(&g_tUlx.tMemPool, nullptr);
    double adOurs[2] = {0, 0};
    double adMalloc[2] = {0, 0};
    const int anThreads[2] = {1, 8};
    for (auto _ : state) {
        for (int i = 0; i < 2; i++) {
            adOurs[i] += PairsPerSecond<TPoolAlloc>(anThreads[i], bOwnClass);
            adMalloc[i] += PairsPerSecond<TMallocAlloc>(anThreads[i], bOwnClass);
        }
    }
    const double n = static_cast<double>(state.iterations()) * 1e6;
    state.counters["ours_1t_Mpairs/s"] = adOurs[0] / n;
    state.counters["ours_8t_Mpairs/s"] = adOurs[1] / n;
    state.counters["malloc_1t_Mpairs/s"] = adMalloc[0] / n;
    state.counters["malloc_8t_Mpairs/s"] = adMalloc[1] / n;
    state.counters["ratio_1t"] = adOurs[0] / adMalloc[0];
    state.counters["ratio_8t"] = adOurs[1] / adMalloc[1];
    state.counters["ours_8t_over_1t"] = adOurs[1] / adOurs[0];
    MemPoolDestroy(&g_tUlx.tMemPool);
}

void BM_PoolSameClass(benchmark::State &state) { Run(state, false); }
void BM_PoolOwnClass(benchmark::State &state) { Run(state, true); }
}  // namespace

BENCHMARK(BM_PoolSameClass)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PoolOwnClass)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
