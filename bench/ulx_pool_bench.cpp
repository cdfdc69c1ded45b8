// Allocation/free pairs per second through the platform pool against
// malloc/free, one and eight threads. The "pairs_per_s" counters of the two
// runs at the same thread count give the ratio.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "core/ulxglobal.h"
#include "ulx/ulxbase.h"

namespace {
void SetUpPool(const benchmark::State &state)
{
    if (state.thread_index() == 0) {
        MemPoolInit(&g_tUlx.tMemPool, nullptr);
    }
}

// Each iteration keeps a few blocks in use so that the class keeps its
// returned blocks, as in a running system.
void BM_PoolAllocFree(benchmark::State &state)
{
    void *apHeld[4];
    for (void *&p : apHeld) p = UlxAllocMem(256);
    for (auto _ : state) {
        void *p = UlxAllocMem(256);
        benchmark::DoNotOptimize(p);
        UlxFreeMem(p);
    }
    for (void *p : apHeld) UlxFreeMem(p);
    state.counters["pairs_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}

void BM_MallocFree(benchmark::State &state)
{
    for (auto _ : state) {
        void *p = malloc(256);
        benchmark::DoNotOptimize(p);
        free(p);
    }
    state.counters["pairs_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
}  // namespace

BENCHMARK(BM_PoolAllocFree)->Setup(SetUpPool)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_MallocFree)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_MAIN();
