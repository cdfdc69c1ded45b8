// Request buffer pools: take-and-give-back pairs per second, one thread and
// eight at once; and eight threads together beside one alone in one run.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "benchvs.h"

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

double ThreadCpu()
{
    struct timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// nThreads threads, started together, each taking and giving back nPairs
// buffers of the four small classes in turn. Gives the seconds from the
// first thread's start of work to the last one's end (thread start-up, slow
// on a loaded machine, is left out); adds the misses to *pnMisses and the
// threads' CPU seconds to *pdCpu.
double TakeAndGiveBack(int nThreads, long long nPairs, long long *pnMisses, double *pdCpu)
{
    CMemMgr *pMgr = Pools();
    const u32 adwSize[] = {MEMTYPE_1K, MEMTYPE_4K, MEMTYPE_8K, MEMTYPE_40K};
    std::atomic<long long> nMisses{0};
    std::atomic<int> nReady{0};
    std::atomic<bool> bGo{false};
    std::vector<double> adStart(nThreads), adEnd(nThreads), adCpu(nThreads);
    std::vector<std::thread> vThreads;
    for (int t = 0; t < nThreads; t++) {
        vThreads.emplace_back([&, t] {
            nReady++;
            while (!bGo.load()) {
            }
            adStart[t] = benchvs::WallNow();
            const double dCpu0 = ThreadCpu();
            long long nMiss = 0;
            u32 i = static_cast<u32>(t);
            for (long long n = 0; n < nPairs; n++) {
                const u32 dwSize = adwSize[i++ % 4];
                char *p = pMgr->Alloc(dwSize);
                if (p == nullptr) {
                    nMiss++;
                    continue;
                }
                benchmark::DoNotOptimize(p);
                pMgr->Free(p, dwSize);
            }
            adEnd[t] = benchvs::WallNow();
            adCpu[t] = ThreadCpu() - dCpu0;
            nMisses += nMiss;
        });
    }
    while (nReady.load() < nThreads) {
    }
    bGo = true;
    for (std::thread &t : vThreads) {
        t.join();
    }
    *pnMisses += nMisses.load();
    for (double d : adCpu) {
        *pdCpu += d;
    }
    return *std::max_element(adEnd.begin(), adEnd.end()) - *std::min_element(adStart.begin(), adStart.end());
}

// The same number of pairs per thread: eight threads together do eight times
// the work of one; "ratio" is their rate over the one thread's (at least 1:
// the pool does not serialise its users).
void BM_PoolEightThreadsBesideOne(benchmark::State &state)
{
    const long long nPairs = 200000;
    const int nThreads = 8;
    double dEight = 0;
    double dOne = 0;
    double dEightCpu = 0;
    double dOneCpu = 0;
    long long nMisses = 0;
    long long nTurn = 0;
    for (auto _ : state) {
        double dE = 0, dO = 0;
        if (nTurn++ % 2 == 0) {
            dE = TakeAndGiveBack(nThreads, nPairs, &nMisses, &dEightCpu);
            dO = TakeAndGiveBack(1, nPairs, &nMisses, &dOneCpu);
        } else {
            dO = TakeAndGiveBack(1, nPairs, &nMisses, &dOneCpu);
            dE = TakeAndGiveBack(nThreads, nPairs, &nMisses, &dEightCpu);
        }
        dEight += dE;
        dOne += dO;
        state.SetIterationTime(dE);
    }
    const double dIter = static_cast<double>(state.iterations());
    state.counters["eight_threads_M_per_s"] = nThreads * nPairs * dIter / dEight / 1e6;
    state.counters["one_thread_M_per_s"] = nPairs * dIter / dOne / 1e6;
    state.counters["ratio"] = (nThreads * nPairs / dEight) / (nPairs / dOne);
    // CPU per pair: what sharing the pool's flags costs each thread, whatever the load.
    state.counters["eight_threads_cpu_ns_per_pair"] = dEightCpu * 1e9 / (nThreads * nPairs * dIter);
    state.counters["one_thread_cpu_ns_per_pair"] = dOneCpu * 1e9 / (nPairs * dIter);
    state.counters["misses"] = static_cast<double>(nMisses);
}
BENCHMARK(BM_PoolEightThreadsBesideOne)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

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
