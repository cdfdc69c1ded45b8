// Producers of log lines, beside spdlog's asynchronous logger in the same run:
// 4 threads x 100 000 lines each, through UlxPrintf to a screen that takes
// every line, and through an spdlog async_logger (queue of 2048 entries, one
// worker, overrun_oldest: it sheds, never blocks) to a sink that does the
// same. Reported: each one's producer latency per call (p50, p99, maximum)
// and the lines shed, and the ratio of the p99s (above 1: ours is shorter).
// The second run holds each consumer so that the queue stays full: the
// producers must still shed, not wait.
#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/ulxinit.h"
#include "log/ulxlogeng.h"
#include "ulx/ulxcore.h"

namespace {
const int kThreads = 4;
const int kLinesPerThread = 100000;
const size_t kQueueSize = ULX_LOG_QUEUE_DEPTH;
std::atomic<u64> g_qwShownBytes{0};
std::atomic<bool> g_bHoldTask{false};
std::atomic<bool> g_bHeld{false};

void HoldWhileAsked()
{
    while (g_bHoldTask) {
        g_bHeld = true;
        UlxOsSleep(1);
    }
}

void Screen(const char *, u32 dwLen, void *)
{
    g_qwShownBytes += dwLen;
    HoldWhileAsked();
}

// spdlog's counterpart of the screen: takes every line, held on request.
class CHoldingSink : public spdlog::sinks::base_sink<std::mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg &tMsg) override
    {
        g_qwShownBytes += tMsg.payload.size();
        HoldWhileAsked();
    }
    void flush_() override {}
};

struct TFigures {
    double dP50 = 0;
    double dP99 = 0;
    double dMax = 0;
    double dDropped = 0;
};

// Runs kThreads producers that all start at once; fnLine(thread, line) logs one line.
template <class FLine>
TFigures Produce(FLine fnLine)
{
    std::vector<std::vector<double>> vLat(kThreads);
    std::atomic<int> nReady{0};
    std::atomic<bool> bGo{false};
    std::vector<std::thread> vThreads;
    for (int t = 0; t < kThreads; t++) {
        vThreads.emplace_back([&, t] {
            std::vector<double> &v = vLat[t];
            v.reserve(kLinesPerThread);
            nReady++;
            while (!bGo.load()) {
            }
            for (int i = 0; i < kLinesPerThread; i++) {
                const auto t0 = std::chrono::steady_clock::now();
                fnLine(t, i);
                const auto t1 = std::chrono::steady_clock::now();
                v.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
            }
        });
    }
    while (nReady.load() < kThreads) {
    }
    bGo = true;
    for (std::thread &t : vThreads) {
        t.join();
    }
    std::vector<double> vAll;
    for (const std::vector<double> &v : vLat) {
        vAll.insert(vAll.end(), v.begin(), v.end());
    }
    std::sort(vAll.begin(), vAll.end());
    TFigures t;
    t.dP50 = vAll[vAll.size() / 2];
    t.dP99 = vAll[vAll.size() * 99 / 100];
    t.dMax = vAll.back();
    return t;
}

void WaitUntilHeld()
{
    while (!g_bHeld) {
        UlxOsSleep(1);
    }
}

TFigures RunOurs(bool bFull)
{
    g_bHeld = false;
    g_bHoldTask = bFull;
    if (bFull) {
        UlxPrintf(TRUE, FALSE, "hold the task\n");
        WaitUntilHeld();
    }
    const u32 dwDropped0 = UlxLogObj().msgDropped;
    TFigures t = Produce([](int nThread, int nLine) {
        UlxPrintf(TRUE, FALSE, "producer %d line %d: some text of a usual length\n", nThread, nLine);
    });
    t.dDropped = UlxLogObj().msgDropped - dwDropped0;
    g_bHoldTask = false;
    UlxLogWaitIdle(60000);
    return t;
}

TFigures RunSpdlog(bool bFull)
{
    spdlog::init_thread_pool(kQueueSize, 1);
    auto pLogger = std::make_shared<spdlog::async_logger>("bench", std::make_shared<CHoldingSink>(),
                                                          spdlog::thread_pool(),
                                                          spdlog::async_overflow_policy::overrun_oldest);
    pLogger->set_pattern("%v");
    g_bHeld = false;
    g_bHoldTask = bFull;
    if (bFull) {
        pLogger->info("hold the task");
        WaitUntilHeld();
    }
    const size_t nOverrun0 = spdlog::thread_pool()->overrun_counter();
    TFigures t = Produce([&](int nThread, int nLine) {
        pLogger->info("producer {} line {}: some text of a usual length", nThread, nLine);
    });
    t.dDropped = static_cast<double>(spdlog::thread_pool()->overrun_counter() - nOverrun0);
    g_bHoldTask = false;
    pLogger.reset();
    spdlog::shutdown();
    return t;
}

void BM_LogProducers(benchmark::State &state)
{
    const bool bFull = state.range(0) != 0;
    TFigures tOurs;
    TFigures tRef;
    for (auto _ : state) {
        tOurs = RunOurs(bFull);
        tRef = RunSpdlog(bFull);
    }
    state.counters["ours_p50_ns"] = tOurs.dP50;
    state.counters["ours_p99_ns"] = tOurs.dP99;
    state.counters["ours_max_ns"] = tOurs.dMax;
    state.counters["ours_dropped"] = tOurs.dDropped;
    state.counters["spdlog_p50_ns"] = tRef.dP50;
    state.counters["spdlog_p99_ns"] = tRef.dP99;
    state.counters["spdlog_max_ns"] = tRef.dMax;
    state.counters["spdlog_dropped"] = tRef.dDropped;
    state.counters["ratio_p99"] = tRef.dP99 / tOurs.dP99;
}
BENCHMARK(BM_LogProducers)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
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
