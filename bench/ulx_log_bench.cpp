// Producers of UlxPrintf lines: 4 threads x 100 000 lines each, with a screen
// attached that takes every line. Reported per run: the producers' p99 and
// maximum latency per call, and how many lines the queue shed. The second run
// holds the log task so that the queue stays full: the producers' latency
// must stay as short as in the first (they shed, never wait).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "core/ulxinit.h"
#include "log/ulxlogeng.h"
#include "ulx/ulxcore.h"

namespace {
const int kLinesPerThread = 100000;
std::atomic<u64> g_qwShownBytes{0};
std::atomic<bool> g_bHoldTask{false};

void Screen(const char *, u32 dwLen, void *)
{
    g_qwShownBytes += dwLen;
    while (g_bHoldTask) {
        UlxOsSleep(1);
    }
}

std::mutex g_tLatLock;
std::vector<double> g_tLatNs;

void BM_UlxPrintfProducers(benchmark::State &state)
{
    const bool bFull = state.range(0) != 0;
    if (state.thread_index() == 0) {
        std::lock_guard<std::mutex> g(g_tLatLock);
        g_tLatNs.clear();
        g_bHoldTask = bFull;
        if (bFull) {
            UlxPrintf(TRUE, FALSE, "hold the task\n");
        }
    }
    const u32 dwDropped0 = UlxLogObj().msgDropped;
    std::vector<double> tMine;
    tMine.reserve(kLinesPerThread);
    for (auto _ : state) {
        for (int i = 0; i < kLinesPerThread; i++) {
            auto t0 = std::chrono::steady_clock::now();
            UlxPrintf(TRUE, FALSE, "producer %d line %d: some text of a usual length\n", state.thread_index(), i);
            auto t1 = std::chrono::steady_clock::now();
            tMine.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
        }
    }
    {
        std::lock_guard<std::mutex> g(g_tLatLock);
        g_tLatNs.insert(g_tLatNs.end(), tMine.begin(), tMine.end());
    }
    if (state.thread_index() == 0) {
        // Let every producer add its numbers before they are summed up.
        while (true) {
            {
                std::lock_guard<std::mutex> g(g_tLatLock);
                if (g_tLatNs.size() >= static_cast<size_t>(kLinesPerThread) * state.threads()) {
                    break;
                }
            }
            UlxOsSleep(1);
        }
        std::lock_guard<std::mutex> g(g_tLatLock);
        std::sort(g_tLatNs.begin(), g_tLatNs.end());
        state.counters["p50_ns"] = g_tLatNs[g_tLatNs.size() / 2];
        state.counters["p99_ns"] = g_tLatNs[g_tLatNs.size() * 99 / 100];
        state.counters["max_ns"] = g_tLatNs.back();
        state.counters["dropped"] = UlxLogObj().msgDropped - dwDropped0;
        g_bHoldTask = false;
        UlxLogWaitIdle(60000);
    }
}
BENCHMARK(BM_UlxPrintfProducers)->Arg(0)->Arg(1)->Threads(4)->Iterations(1)->UseRealTime();
}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    g_dwUlxQuitPauseMs = 0;
    if (!UlxInit(FALSE, 2400, nullptr, 512, 1024)) {
        return 1;
    }
    UlxLogSetScreenTap(Screen, nullptr, TRUE);
    benchmark::RunSpecifiedBenchmarks();
    UlxLogSetScreenTap(nullptr, nullptr, FALSE);
    UlxQuit();
    benchmark::Shutdown();
    return 0;
}
