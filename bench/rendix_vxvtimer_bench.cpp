// Render-thread pacing: 16 threads at 25 to 30 frames a second woken by the
// shared 2-ms video timer through their message queues, beside 16 bare
// clock_nanosleep loops at the same rates, in one run. Lateness counters are
// in milliseconds past each frame's ideal time: k intervals after the timer's
// first tick for ours (so the 2-ms tick grid is part of it), the sleep's
// deadline for the bare loop. The timer thread's start is not observable from
// here, so ours are measured from the earliest wake's offset. cpu_pct is the
// process's CPU time over the wall time of each half; idle_timer_cpu_pct
// that of the timer ticking with no thread registered.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "threadmsg.h"
#include "video/player/vxvtimer.h"

namespace {
const int kThreads = 16;
const int kRunMs = 3000;

int64_t MonoNs(clockid_t id = CLOCK_MONOTONIC)
{
    timespec t;
    clock_gettime(id, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double RateOf(int i)
{
    return 25 + i % 6;
}

void Report(benchmark::State &state, const std::string &strWho, std::vector<double> v, double dCpuPct)
{
    if (v.empty()) {
        return;
    }
    std::sort(v.begin(), v.end());
    state.counters[strWho + "_late_p50_ms"] = v[v.size() / 2];
    state.counters[strWho + "_late_p99_ms"] = v[v.size() * 99 / 100];
    state.counters[strWho + "_wakes"] = static_cast<double>(v.size());
    state.counters[strWho + "_cpu_pct"] = dCpuPct;
}

// Ours: each thread is woken by the timer, once for each interval crossed.
double RunTimerThreads(std::vector<double> *pvLate)
{
    CvxvVideoTimer cTimer;
    std::mutex mtx;
    std::atomic<int> nReady{0};
    std::atomic<bool> bStop{false};
    std::vector<uint32_t> vecIds(kThreads);
    const int64_t llCpu0 = MonoNs(CLOCK_PROCESS_CPUTIME_ID);
    const int64_t llWall0 = MonoNs();
    const int64_t llStart = MonoNs();
    if (cTimer.Create(2, 1) != 1) {
        return 0;
    }
    std::vector<std::thread> vecThr;
    for (int i = 0; i < kThreads; ++i) {
        vecThr.emplace_back([&, i] {
            PortMsgQueueCreate();
            uint32_t dwId = PortCurrentThreadId();
            vecIds[i] = dwId;
            const double dInterval = 1000.0 / RateOf(i);
            cTimer.RegisterEx(static_cast<int32_t>(dwId), dInterval);
            TVideoTimerEntry tEntry{};
            cTimer.GetEntry(static_cast<int32_t>(dwId), &tEntry);
            nReady.fetch_add(1);
            std::vector<double> vecLate;
            int64_t k = tEntry.llNextTick;
            TThreadMsg tMsg;
            while (GetMessage(&tMsg) > 0 && !bStop.load()) {
                const int64_t llDue = llStart + static_cast<int64_t>(static_cast<double>(k) * dInterval * 1e6);
                vecLate.push_back(static_cast<double>(MonoNs() - llDue) / 1e6);
                ++k;
            }
            std::lock_guard<std::mutex> lk(mtx);
            pvLate->insert(pvLate->end(), vecLate.begin(), vecLate.end());
        });
    }
    while (nReady.load() < kThreads) {
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kRunMs));
    bStop.store(true);
    cTimer.Stop();
    for (uint32_t dwId : vecIds) {
        PostThreadMessage(dwId, WM_QUIT, 0, 0);
    }
    for (auto &t : vecThr) {
        t.join();
    }
    if (!pvLate->empty()) {
        const double dOffset = *std::min_element(pvLate->begin(), pvLate->end());
        for (double &d : *pvLate) {
            d -= dOffset;
        }
    }
    return 100.0 * static_cast<double>(MonoNs(CLOCK_PROCESS_CPUTIME_ID) - llCpu0) /
           static_cast<double>(MonoNs() - llWall0);
}

// The reference: each thread sleeps to its own absolute deadlines.
double RunBareLoops(std::vector<double> *pvLate)
{
    std::mutex mtx;
    const int64_t llCpu0 = MonoNs(CLOCK_PROCESS_CPUTIME_ID);
    const int64_t llWall0 = MonoNs();
    const int64_t llEnd = llWall0 + static_cast<int64_t>(kRunMs) * 1000000;
    std::vector<std::thread> vecThr;
    for (int i = 0; i < kThreads; ++i) {
        vecThr.emplace_back([&, i] {
            const int64_t llInterval = static_cast<int64_t>(1e9 / RateOf(i));
            std::vector<double> vecLate;
            for (int64_t llDue = MonoNs() + llInterval; llDue < llEnd; llDue += llInterval) {
                timespec t{static_cast<time_t>(llDue / 1000000000), static_cast<long>(llDue % 1000000000)};
                clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
                vecLate.push_back(std::max<int64_t>(0, MonoNs() - llDue) / 1e6);
            }
            std::lock_guard<std::mutex> lk(mtx);
            pvLate->insert(pvLate->end(), vecLate.begin(), vecLate.end());
        });
    }
    for (auto &t : vecThr) {
        t.join();
    }
    return 100.0 * static_cast<double>(MonoNs(CLOCK_PROCESS_CPUTIME_ID) - llCpu0) /
           static_cast<double>(MonoNs() - llWall0);
}

// The 2-ms timer ticking with nobody registered.
double RunIdleTimer()
{
    CvxvVideoTimer cTimer;
    const int64_t llCpu0 = MonoNs(CLOCK_PROCESS_CPUTIME_ID);
    const int64_t llWall0 = MonoNs();
    if (cTimer.Create(2, 1) != 1) {
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    cTimer.Stop();
    return 100.0 * static_cast<double>(MonoNs(CLOCK_PROCESS_CPUTIME_ID) - llCpu0) /
           static_cast<double>(MonoNs() - llWall0);
}

void BM_RenderThreadWakes(benchmark::State &state)
{
    std::vector<double> vecOurs;
    std::vector<double> vecBare;
    double dOursCpu = 0;
    double dBareCpu = 0;
    for (auto _ : state) {
        const int64_t t0 = MonoNs();
        dOursCpu = RunTimerThreads(&vecOurs);
        state.SetIterationTime(static_cast<double>(MonoNs() - t0) / 1e9);
        dBareCpu = RunBareLoops(&vecBare);
    }
    Report(state, "ours", vecOurs, dOursCpu);
    Report(state, "bare_nanosleep", vecBare, dBareCpu);
    state.counters["ours_idle_timer_cpu_pct"] = RunIdleTimer();
}
BENCHMARK(BM_RenderThreadWakes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
