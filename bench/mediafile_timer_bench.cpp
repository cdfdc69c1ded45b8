// The file timer manager pacing 400 readers at once: how late timers of
// 10-100 ms run (p50, p99, max in microseconds), beside the same schedule on
// a reference timer queue built on the standard library's timed wait; and the
// CPU an idle manager uses, beside an idle timed wait. The two take turns at
// going first.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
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

// Sets the prefix's p50, p99 and max; returns the p99.
double Report(benchmark::State &state, std::vector<double> &ad, const char *szPrefix)
{
    std::sort(ad.begin(), ad.end());
    auto At = [&](double q) { return ad.empty() ? 0.0 : ad[std::min(ad.size() - 1, (size_t)(q * ad.size()))]; };
    state.counters[std::string(szPrefix) + "p50_us"] = At(0.5);
    state.counters[std::string(szPrefix) + "p99_us"] = At(0.99);
    state.counters[std::string(szPrefix) + "max_us"] = ad.empty() ? 0.0 : ad.back();
    return At(0.99);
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

// One schedule through our manager: every timer's lateness in microseconds;
// false when the manager did not start.
bool OursLateness(std::vector<double> *padUs)
{
    CVxmTimerMgr tMgr;
    if (!tMgr.Create() || !tMgr.StartThread()) {
        return false;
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
    padUs->insert(padUs->end(), tRun.adLateUs.begin(), tRun.adLateUs.end());
    return true;
}

// The same schedule on the reference queue.
void RefLateness(std::vector<double> *padUs)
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
    padUs->insert(padUs->end(), tRun.adLateUs.begin(), tRun.adLateUs.end());
}

// The two take turns at going first; the latenesses of all turns are pooled.
// ratio_p99: the reference's p99 over ours (above 1: ours is less late).
void BM_Lateness400Timers(benchmark::State &state)
{
    std::vector<double> adOurs, adRef;
    bool bOk = true;
    long long nTurn = 0;
    for (auto _ : state) {
        if (nTurn++ % 2 == 0) {
            bOk = OursLateness(&adOurs) && bOk;
            RefLateness(&adRef);
        } else {
            RefLateness(&adRef);
            bOk = OursLateness(&adOurs) && bOk;
        }
    }
    if (!bOk) {
        state.SkipWithError("timer manager did not start");
        return;
    }
    const double dOursP99 = Report(state, adOurs, "ours_");
    const double dRefP99 = Report(state, adRef, "ref_");
    state.counters["ratio_p99"] = dOursP99 > 0 ? dRefP99 / dOursP99 : 0;
}
BENCHMARK(BM_Lateness400Timers)->Iterations(4)->Unit(benchmark::kMillisecond);

double ProcessCpuMs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// CPU ms the process uses in one second beside an idle manager or queue.
double IdleCpuMsPerSecond(bool bOurs)
{
    CVxmTimerMgr tMgr;
    std::unique_ptr<CRefTimers> pRef;
    if (bOurs) {
        tMgr.Create();
        tMgr.StartThread();
    } else {
        pRef.reset(new CRefTimers());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double d0 = ProcessCpuMs();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double d = ProcessCpuMs() - d0;
    if (bOurs) {
        tMgr.StopThread(5000);
    }
    return d;
}

// Both idle, taking turns; the figures are means over the turns. Both are
// near 0, so their ratio says little: none is given.
void BM_IdleCpu(benchmark::State &state)
{
    double dOurs = 0, dRef = 0;
    long long nTurn = 0;
    for (auto _ : state) {
        const bool bOursFirst = nTurn++ % 2 == 0;
        dOurs += bOursFirst ? IdleCpuMsPerSecond(true) : 0;
        dRef += IdleCpuMsPerSecond(false);
        dOurs += bOursFirst ? 0 : IdleCpuMsPerSecond(true);
    }
    const double dIter = static_cast<double>(state.iterations());
    state.counters["ours_cpu_ms_per_s"] = dOurs / dIter;
    state.counters["ref_cpu_ms_per_s"] = dRef / dIter;
}
BENCHMARK(BM_IdleCpu)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
