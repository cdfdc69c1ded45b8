// Request buffer pools: take-and-give-back pairs per second, one thread and eight at once.
#include <benchmark/benchmark.h>

#include "core/memory/memmgr.h"

namespace {

// The pools start once, before any benchmark thread uses them.
CMemMgr *Pools()
{
    static const bool s_bInit = CMemMgr::GetInstance()->Init();
    (void)s_bInit;
    return CMemMgr::GetInstance();
}

void BM_PoolAllocFree(benchmark::State &state)
{
    CMemMgr *pMgr = Pools();
    const u32 adwSize[] = {MEMTYPE_1K, MEMTYPE_4K, MEMTYPE_8K, MEMTYPE_40K};
    u32 i = static_cast<u32>(state.thread_index());
    int64_t nMisses = 0;
    for (auto _ : state) {
        const u32 dwSize = adwSize[i++ % 4];
        char *p = pMgr->Alloc(dwSize);
        if (p == nullptr) {
            nMisses++;
            continue;
        }
        benchmark::DoNotOptimize(p);
        pMgr->Free(p, dwSize);
    }
    state.counters["misses"] = static_cast<double>(nMisses);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolAllocFree)->Threads(1)->Threads(8)->UseRealTime();

// The scan cost when a class is nearly used up: the last free 1 KB buffer of 160.
void BM_PoolLastFreeBuffer(benchmark::State &state)
{
    CMemMgr *pMgr = Pools();
    char *ap[MEMMGR_1K_NUM];
    for (int i = 0; i < MEMMGR_1K_NUM - 1; i++) {
        ap[i] = pMgr->Alloc(MEMTYPE_1K);
    }
    for (auto _ : state) {
        char *p = pMgr->Alloc(MEMTYPE_1K);
        benchmark::DoNotOptimize(p);
        pMgr->Free(p, MEMTYPE_1K);
    }
    for (int i = 0; i < MEMMGR_1K_NUM - 1; i++) {
        pMgr->Free(ap[i], MEMTYPE_1K);
    }
}
BENCHMARK(BM_PoolLastFreeBuffer);

}  // namespace

BENCHMARK_MAIN();
