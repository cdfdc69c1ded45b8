// Producers of log lines, beside spdlog's asynchronous logger in the same run:
// 4 threads x 100 000 lines each, through UlxPrintf to a screen that takes
// every line, and through an spdlog async_logger (queue of 2048 entries, one
// worker, overrun_oldest: it sheds, never blocks) to a sink that does the
// same. The platform runs its log task at its lowest priority; spdlog's
// worker is given the same nice value, so that on a busy machine neither
// consumer is favoured by the scheduler. The two take turns at going first, six runs each. Reported: each
// one's producer latency per call over all runs (p50, p99, maximum) and the
// share of lines delivered (not shed), with the ratios of the p99s (above 1:
// ours is shorter) and of the lines delivered (above 1: ours delivers more).
// The second run holds each consumer so that the queue stays full: the
// producers must still shed, not wait.
#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <time.h>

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

// Lines the consumers delivered, and the thread of the consumer that was held last.
std::atomic<u64> g_qwShownLines{0};
pthread_t g_tHeldThread;

// CPU seconds of a thread so far.
double ThreadCpu(pthread_t t)
{
    clockid_t nClock;
    struct timespec ts = {};
    if (pthread_getcpuclockid(t, &nClock) == 0) {
        clock_gettime(nClock, &ts);
    }
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void HoldWhileAsked()
{
    while (g_bHoldTask) {
        if (!g_bHeld) {
            g_tHeldThread = pthread_self();
            g_bHeld = true;
        }
        UlxOsSleep(1);
    }
}

void Shown(u32 dwLen)
{
    g_qwShownBytes += dwLen;
    g_qwShownLines++;
    HoldWhileAsked();
}

void Screen(const char *, u32 dwLen, void *)
{
    Shown(dwLen);
}

// spdlog's counterpart of the screen: takes every line, held on request.
class CHoldingSink : public spdlog::sinks::base_sink<std::mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg &tMsg) override { Shown(static_cast<u32>(tMsg.payload.size())); }
    void flush_() override {}
};

// One side's producer latencies (ns) and the lines it shed, over every run.
struct TFigures {
    std::vector<double> vLatency;
    double dDropped = 0;
    double dLines = 0;
    double dSeconds = 0;  // from the producers' start to the last one's end

    double Quantile(double d) const
    {
        return vLatency[static_cast<size_t>(static_cast<double>(vLatency.size() - 1) * d)];
    }
};

// Runs kThreads producers that all start at once; fnLine(thread, line) logs
// one line. Adds their latencies to *pt.
template <class FLine>
void Produce(FLine fnLine, TFigures *pt)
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
    const auto tStart = std::chrono::steady_clock::now();
    bGo = true;
    for (std::thread &t : vThreads) {
        t.join();
    }
    pt->dSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    for (const std::vector<double> &v : vLat) {
        pt->vLatency.insert(pt->vLatency.end(), v.begin(), v.end());
    }
    pt->dLines += static_cast<double>(kThreads) * kLinesPerThread;
}

// spdlog's thread pool, its worker at the log task's nice value.
void SpdlogPool()
{
    const int nNice = getpriority(PRIO_PROCESS, static_cast<id_t>(UlxLogObj().dwTaskId));
    spdlog::init_thread_pool(kQueueSize, 1, [nNice] {
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nNice);
    });
}

void WaitUntilHeld()
{
    while (!g_bHeld) {
        UlxOsSleep(1);
    }
}

void RunOurs(bool bFull, TFigures *pt)
{
    g_bHeld = false;
    g_bHoldTask = bFull;
    if (bFull) {
        UlxPrintf(TRUE, FALSE, "hold the task\n");
        WaitUntilHeld();
    }
    const u32 dwDropped0 = UlxLogObj().msgDropped;
    Produce(
        [](int nThread, int nLine) {
            UlxPrintf(TRUE, FALSE, "producer %d line %d: some text of a usual length\n", nThread, nLine);
        },
        pt);
    pt->dDropped += UlxLogObj().msgDropped - dwDropped0;
    g_bHoldTask = false;
    UlxLogWaitIdle(60000);
}

void RunSpdlog(bool bFull, TFigures *pt)
{
    SpdlogPool();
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
    Produce(
        [&](int nThread, int nLine) {
            pLogger->info("producer {} line {}: some text of a usual length", nThread, nLine);
        },
        pt);
    pt->dDropped += static_cast<double>(spdlog::thread_pool()->overrun_counter() - nOverrun0);
    g_bHoldTask = false;
    pLogger.reset();
    spdlog::shutdown();
}

void BM_LogProducers(benchmark::State &state)
{
    const bool bFull = state.range(0) != 0;
    TFigures tOurs;
    TFigures tRef;
    long long nTurn = 0;
    for (auto _ : state) {
        // Each side goes first in every other run.
        if (nTurn++ % 2 == 0) {
            RunOurs(bFull, &tOurs);
            RunSpdlog(bFull, &tRef);
        } else {
            RunSpdlog(bFull, &tRef);
            RunOurs(bFull, &tOurs);
        }
    }
    std::sort(tOurs.vLatency.begin(), tOurs.vLatency.end());
    std::sort(tRef.vLatency.begin(), tRef.vLatency.end());
    const double dOursDelivered = tOurs.dLines - tOurs.dDropped;
    const double dRefDelivered = tRef.dLines - tRef.dDropped;
    state.counters["ours_p50_ns"] = tOurs.Quantile(0.5);
    state.counters["ours_p99_ns"] = tOurs.Quantile(0.99);
    state.counters["ours_max_ns"] = tOurs.vLatency.back();
    state.counters["ours_delivered_pct"] = 100 * dOursDelivered / tOurs.dLines;
    state.counters["spdlog_p50_ns"] = tRef.Quantile(0.5);
    state.counters["spdlog_p99_ns"] = tRef.Quantile(0.99);
    state.counters["spdlog_max_ns"] = tRef.vLatency.back();
    state.counters["spdlog_delivered_pct"] = 100 * dRefDelivered / tRef.dLines;
    state.counters["ratio_p99"] = tRef.Quantile(0.99) / tOurs.Quantile(0.99);
    state.counters["ratio_delivered"] = dOursDelivered / dRefDelivered;
    // Lines that got through per second of producing: the consumer's pace
    // while the producers ran, whichever side's producers were quicker.
    state.counters["ours_delivered_per_ms"] = dOursDelivered / tOurs.dSeconds / 1000;
    state.counters["spdlog_delivered_per_ms"] = dRefDelivered / tRef.dSeconds / 1000;
}
BENCHMARK(BM_LogProducers)->Arg(0)->Arg(1)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();
// The consumer alone: its queue filled while it is held, then let go; the
// CPU time its thread spends per line delivered, whatever the machine's load
// (below 1 for ratio_cpu: ours costs more per line).
double DrainCpuPerLine(bool bOurs)
{
    std::shared_ptr<spdlog::async_logger> pLogger;
    if (!bOurs) {
        SpdlogPool();
        pLogger = std::make_shared<spdlog::async_logger>("drain", std::make_shared<CHoldingSink>(),
                                                         spdlog::thread_pool(),
                                                         spdlog::async_overflow_policy::overrun_oldest);
        pLogger->set_pattern("%v");
    }
    g_bHeld = false;
    g_bHoldTask = true;
    if (bOurs) {
        UlxPrintf(TRUE, FALSE, "hold the task\n");
    } else {
        pLogger->info("hold the task");
    }
    WaitUntilHeld();
    for (size_t i = 0; i < kQueueSize; i++) {
        if (bOurs) {
            UlxPrintf(TRUE, FALSE, "drain line %d: some text of a usual length\n", static_cast<int>(i));
        } else {
            pLogger->info("drain line {}: some text of a usual length", i);
        }
    }
    g_qwShownLines = 0;
    const pthread_t tConsumer = g_tHeldThread;
    const double dCpu0 = ThreadCpu(tConsumer);
    g_bHoldTask = false;
    double dCpu = 0;
    if (bOurs) {
        UlxLogWaitIdle(60000);
        dCpu = ThreadCpu(tConsumer) - dCpu0;
    } else {
        // The worker ends with the pool: its time is read while it waits for more.
        while (g_qwShownLines.load() < kQueueSize) {
            UlxOsSleep(1);
        }
        UlxOsSleep(5);
        dCpu = ThreadCpu(tConsumer) - dCpu0;
        pLogger.reset();
        spdlog::shutdown();
    }
    const u64 qwLines = g_qwShownLines.load();
    return qwLines > 0 ? dCpu / static_cast<double>(qwLines) : 0;
}

void BM_LogConsumerDrain(benchmark::State &state)
{
    double dOurs = 0;
    double dRef = 0;
    long long nTurn = 0;
    for (auto _ : state) {
        if (nTurn++ % 2 == 0) {
            dOurs += DrainCpuPerLine(true);
            dRef += DrainCpuPerLine(false);
        } else {
            dRef += DrainCpuPerLine(false);
            dOurs += DrainCpuPerLine(true);
        }
    }
    const double dIter = static_cast<double>(state.iterations());
    state.counters["ours_cpu_ns_per_line"] = dOurs * 1e9 / dIter;
    state.counters["spdlog_cpu_ns_per_line"] = dRef * 1e9 / dIter;
    state.counters["ratio_cpu"] = dRef / dOurs;
}
BENCHMARK(BM_LogConsumerDrain)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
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
