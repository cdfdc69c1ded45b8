// The file timer manager pacing 400 readers at once: how late timers of
// 10-100 ms run (p50, p99, max in microseconds), beside the same schedule on
// a reference timer queue built on the standard library's timed wait; and the
// CPU an idle manager uses, beside an idle timed wait.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <queue>
#include <random>
#include <thread>
#include <vector>

#include "timer/vxmtimermgr.h"

namespace {

using TClock = std::chrono::steady_clock;
const int TIMERS = 400;
const int ROUNDS = 4;

struct TSlot {
    TClock::time_point tDue;
    int nRound = 0;
    u32 dwDelay = 0;
};

struct TRun {
    std::mutex tLock;
    std::vector<double> adLateUs;
    std::atomic<int> nLeft{TIMERS};
    std::vector<TSlot> atSlot = std::vector<TSlot>(TIMERS);
    std::mt19937 tRand{1};
    u32 NextDelay()
    {
        std::lock_guard<std::mutex> t(tLock);
        return 10 + tRand() % 91;
    }
    // Records the lateness; true when the slot wants another round.
    bool Fired(int nSlot)
    {
        TSlot &t = atSlot[nSlot];
        double dUs = std::chrono::duration<double, std::micro>(TClock::now() - t.tDue).count();
        {
            std::lock_guard<std::mutex> tGuard(tLock);
            adLateUs.push_back(dUs);
        }
        if (++t.nRound >= ROUNDS) {
            nLeft--;
            return false;
        }
        return true;
    }
};

void Report(benchmark::State &state, std::vector<double> &ad, const char *szPrefix)
{
    std::sort(ad.begin(), ad.end());
    auto At = [&](double q) { return ad.empty() ? 0.0 : ad[std::min(ad.size() - 1, (size_t)(q * ad.size()))]; };
    state.counters[std::string(szPrefix) + "p50_us"] = At(0.5);
    state.counters[std::string(szPrefix) + "p99_us"] = At(0.99);
    state.counters[std::string(szPrefix) + "max_us"] = ad.empty() ? 0.0 : ad.back();
}

// ---- ours ----
TRun *g_ptRun;
CVxmTimerMgr *g_pMgr;
void OnOurTimer(void *pOwner, u32)
{
    int nSlot = (int)(intptr_t)pOwner;
    if (g_ptRun->Fired(nSlot)) {
        TSlot &t = g_ptRun->atSlot[nSlot];
        t.dwDelay = g_ptRun->NextDelay();
        t.tDue = TClock::now() + std::chrono::milliseconds(t.dwDelay);
        g_pMgr->PostTimer(t.dwDelay, pOwner, OnOurTimer);
    }
}

// ---- reference: one thread, a heap of due times, condition_variable::wait_until ----
class CRefTimers {
public:
    CRefTimers() : m_tThread([this] { Loop(); }) {}
    ~CRefTimers()
    {
        {
            std::lock_guard<std::mutex> t(m_tLock);
            m_bQuit = true;
        }
        m_tCond.notify_all();
        m_tThread.join();
    }
    void Post(TClock::time_point tDue, int nSlot)
    {
        {
            std::lock_guard<std::mutex> t(m_tLock);
            m_atHeap.push({tDue, nSlot});
        }
        m_tCond.notify_all();
    }
    TRun *m_ptRun = nullptr;

private:
    using TEntry = std::pair<TClock::time_point, int>;
    void Loop()
    {
        std::unique_lock<std::mutex> tLock(m_tLock);
        while (!m_bQuit) {
            if (m_atHeap.empty()) {
                m_tCond.wait(tLock);
                continue;
            }
            TEntry t = m_atHeap.top();
            if (TClock::now() < t.first) {
                m_tCond.wait_until(tLock, t.first);
                continue;
            }
            m_atHeap.pop();
            tLock.unlock();
            if (m_ptRun->Fired(t.second)) {
                TSlot &ts = m_ptRun->atSlot[t.second];
                ts.dwDelay = m_ptRun->NextDelay();
                ts.tDue = TClock::now() + std::chrono::milliseconds(ts.dwDelay);
                Post(ts.tDue, t.second);
            }
            tLock.lock();
        }
    }
    std::mutex m_tLock;
    std::condition_variable m_tCond;
    std::priority_queue<TEntry, std::vector<TEntry>, std::greater<TEntry>> m_atHeap;
    bool m_bQuit = false;
    std::thread m_tThread;
};

void BM_Lateness400Timers(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<double> adOurs, adRef;
        {
            CVxmTimerMgr tMgr;
            if (!tMgr.Create() || !tMgr.StartThread()) {
                state.SkipWithError("timer manager did not start");
                return;
            }
            TRun tRun;
            g_ptRun = &tRun;
            g_pMgr = &tMgr;
            for (int i = 0; i < TIMERS; i++) {
                TSlot &t = tRun.atSlot[i];
                t.dwDelay = tRun.NextDelay();
                t.tDue = TClock::now() + std::chrono::milliseconds(t.dwDelay);
                tMgr.PostTimer(t.dwDelay, (void *)(intptr_t)i, OnOurTimer);
            }
            while (tRun.nLeft > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            tMgr.StopThread(5000);
            adOurs = tRun.adLateUs;
        }
        {
            TRun tRun;
            CRefTimers tRef;
            tRef.m_ptRun = &tRun;
            for (int i = 0; i < TIMERS; i++) {
                TSlot &t = tRun.atSlot[i];
                t.dwDelay = tRun.NextDelay();
                t.tDue = TClock::now() + std::chrono::milliseconds(t.dwDelay);
                tRef.Post(t.tDue, i);
            }
            while (tRun.nLeft > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            adRef = tRun.adLateUs;
        }
        Report(state, adOurs, "ours_");
        Report(state, adRef, "ref_");
    }
}
BENCHMARK(BM_Lateness400Timers)->Iterations(1)->Unit(benchmark::kMillisecond);

double ProcessCpuMs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void BM_IdleCpu(benchmark::State &state)
{
    for (auto _ : state) {
        CVxmTimerMgr tMgr;
        tMgr.Create();
        tMgr.StartThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        double d0 = ProcessCpuMs();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        state.counters["ours_cpu_ms_per_s"] = ProcessCpuMs() - d0;
        tMgr.StopThread(5000);

        CRefTimers tRef;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        d0 = ProcessCpuMs();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        state.counters["ref_cpu_ms_per_s"] = ProcessCpuMs() - d0;
    }
}
BENCHMARK(BM_IdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
