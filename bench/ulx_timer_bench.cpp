// Timers: set/kill cost and the firing lateness of 100 000 timers, for the
// platform's wheel beside a std::multimap timer queue driven the same way
// (one task, 20 ms loop), in one run. Lateness counters are in milliseconds;
// "after_tick" is the part of the wheel's lateness past the 100 ms tick that
// its expiry rounds up to, that is, what the firing and the delivery add;
// "fire" is the lateness at the firing itself, without the delivery.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/ulxapp.h"
#include "benchvs.h"
#include "core/ulxglobal.h"
#include "timer/ulxtimer.h"

namespace {
const u16 kApp = 90;
const int kTimers = 100000;
const u32 kSpreadMs = 2000;
const u16 kPerIns = 10000;
// Timer numbers are the events of the expiries: keep clear of the system events.
const u16 kFirstTimer = 2000;

// Due tick per timer index, written while the timers may already fire.
std::unique_ptr<std::atomic<u64>[]> g_pDue(new std::atomic<u64>[kTimers]);
std::vector<u64> g_vLate;
std::vector<u64> g_vAfterTick;
std::mutex g_tLateLock;
std::atomic<int> g_nFired{0};

// Records the lateness of each expiry it receives.
class CLateIns : public CInstance {
public:
    void InstanceEntry(CMessage *pMsg) override
    {
        u64 qwNow = TickCount64();
        size_t n = static_cast<size_t>(GetInsId() - 1) * kPerIns + (pMsg->event - kFirstTimer);
        const u64 qwDue = g_pDue[n].load();
        const u64 qwTickAt = (qwDue + 99) / 100 * 100;
        std::lock_guard<std::mutex> g(g_tLateLock);
        g_vLate.push_back(qwNow > qwDue ? qwNow - qwDue : 0);
        g_vAfterTick.push_back(qwNow > qwTickAt ? qwNow - qwTickAt : 0);
        g_nFired++;
    }
};
typedef zTemplate<CLateIns, kTimers / kPerIns> CLateApp;

// Lateness figures of one run, in milliseconds.
void Report(benchmark::State &state, const std::string &strWho, std::vector<u64> v)
{
    if (v.empty()) {
        return;
    }
    std::sort(v.begin(), v.end());
    state.counters[strWho + "_late_p50_ms"] = static_cast<double>(v[v.size() / 2]);
    state.counters[strWho + "_late_p99_ms"] = static_cast<double>(v[v.size() * 99 / 100]);
    state.counters[strWho + "_late_max_ms"] = static_cast<double>(v.back());
    state.counters[strWho + "_fired"] = static_cast<double>(v.size());
}

void StartPlatformPieces()
{
    static bool s_bDone = false;
    if (!s_bDone) {
        MemPoolInit(&g_tUlx.tMemPool, nullptr);
        s_bDone = true;
    }
}

// Set and kill by number, 1000 pairs a round: the wheel beside a
// std::multimap queue with a map from number to entry.
void BM_SetKill(benchmark::State &state)
{
    const int kPairs = 1000;
    StartPlatformPieces();
    TimerModuleStart(FALSE);
    std::mt19937 tRandOurs(1);
    std::mt19937 tRandRef(1);
    u16 wTimer = 0;
    std::multimap<u64, u32> tQueue;
    std::map<u32, std::multimap<u64, u32>::iterator> tByNumber;
    u32 dwTimer = 0;
    benchvs::RunBeside(
        state, kPairs, "Mpairs/s", "multimap", 1e6,
        [&] {
            for (int i = 0; i < kPairs; i++) {
                SetQueTimer(kApp, 1, wTimer, tRandOurs() % 600000);
                KillQueTimer(kApp, 1, wTimer);
                wTimer++;
            }
        },
        [&] {
            for (int i = 0; i < kPairs; i++) {
                tByNumber[dwTimer] = tQueue.emplace(TickCount64() + tRandRef() % 600000, dwTimer);
                auto it = tByNumber.find(dwTimer);
                tQueue.erase(it->second);
                tByNumber.erase(it);
                dwTimer++;
            }
        });
    state.counters["ours_ns_per_pair"] = 1e3 / state.counters["ours_Mpairs/s"];
    state.counters["multimap_ns_per_pair"] = 1e3 / state.counters["multimap_Mpairs/s"];
    UlxTimerQuit();
    TimerModuleShutdown();
}
BENCHMARK(BM_SetKill)->UseManualTime();

// 100 000 timers over 2 s on the platform (100 ms ticks, delivery through the
// application's queue); returns false when the application cannot be made.
bool WheelFire100k(benchmark::State &state)
{
    StartPlatformPieces();
    UlxTimerInit();
    CLateApp *pApp = new CLateApp;
    if (pApp->CreateApp("late", kApp, 100, kTimers * 2) != 0) {
        state.SkipWithError("application not created");
        return false;
    }
    g_vLate.clear();
    g_vAfterTick.clear();
    g_nFired = 0;
    std::mt19937 tRand(2);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kTimers; i++) {
        u32 dwMs = tRand() % kSpreadMs;
        g_pDue[i] = TickCount64() + dwMs;
        SetQueTimer(kApp, static_cast<u16>(i / kPerIns + 1), static_cast<u16>(kFirstTimer + i % kPerIns), dwMs);
        // The timer is armed by now for certain: a set that was held up
        // between the two readings of the clock does not count as lateness.
        g_pDue[i] = TickCount64() + dwMs;
    }
    auto nSetNs = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0);
    state.counters["ours_set_ns_per_timer"] = static_cast<double>(nSetNs.count()) / kTimers;
    for (int i = 0; i < 400 && g_nFired.load() < kTimers; i++) {
        UlxOsSleep(10);
    }
    Report(state, "ours", g_vLate);
    Report(state, "ours_after_tick", g_vAfterTick);
    UlxPostMsg(ULX_MAKEID(kApp, 1), ULX_QUIT, nullptr, 0, 0, 0, 0, FALSE, ULX_MSGTYPE_POST);
    while (!pApp->Ended()) {
        UlxOsSleep(5);
    }
    delete pApp;
    UlxTimerQuit();
    while (TimerModuleState() != TIMERMODULE_STOPPED) {
        UlxOsSleep(5);
    }
    return true;
}

// Lateness at the firing itself, without the delivery: the same timers with
// a routine of their own (as the console's timer), which reads the clock on
// the timer task against the expiry the wheel holds. Only the timer task
// touches the figures until every timer has fired.
std::vector<u64> g_vFireLate;
std::vector<u64> g_vFireAfterTick;

void FireRoutine(TmBlk *p, uintptr_t)
{
    const u64 qwNow = TickCount64();
    const u64 qwTickAt = (p->qwExpiry + 99) / 100 * 100;
    g_vFireLate.push_back(qwNow > p->qwExpiry ? qwNow - p->qwExpiry : 0);
    g_vFireAfterTick.push_back(qwNow > qwTickAt ? qwNow - qwTickAt : 0);
    TimerFreeBlk(p);
    g_nFired++;
}

void WheelFireOnly100k(benchmark::State &state)
{
    StartPlatformPieces();
    UlxTimerInit();
    g_vFireLate.clear();
    g_vFireLate.reserve(kTimers);
    g_vFireAfterTick.clear();
    g_vFireAfterTick.reserve(kTimers);
    g_nFired = 0;
    std::mt19937 tRand(2);
    int nSet = 0;
    for (int i = 0; i < kTimers; i++) {
        TmBlk *pBlk = nullptr;
        if (TimerAllocBlk(&pBlk) == 0 && SetConsoleTimer(pBlk, tRand() % kSpreadMs, FireRoutine, 0) == 0) {
            nSet++;
        }
    }
    for (int i = 0; i < 400 && g_nFired.load() < nSet; i++) {
        UlxOsSleep(10);
    }
    UlxTimerQuit();
    while (TimerModuleState() != TIMERMODULE_STOPPED) {
        UlxOsSleep(5);
    }
    Report(state, "ours_fire", g_vFireLate);
    Report(state, "ours_fire_after_tick", g_vFireAfterTick);
}

// The same timers in a std::multimap served by one task with a 20 ms loop.
void MultimapFire100k(benchmark::State &state)
{
    std::multimap<u64, int> tQueue;
    std::mutex tLock;
    std::vector<u64> vLate;
    std::atomic<bool> bStop{false};
    std::thread tTask([&] {
        while (!bStop.load()) {
            {
                std::lock_guard<std::mutex> g(tLock);
                u64 qwNow = TickCount64();
                while (!tQueue.empty() && tQueue.begin()->first <= qwNow) {
                    vLate.push_back(qwNow - tQueue.begin()->first);
                    tQueue.erase(tQueue.begin());
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(ULX_TIMER_LOOP_MS));
        }
    });
    std::mt19937 tRand(2);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kTimers; i++) {
        std::lock_guard<std::mutex> g(tLock);
        tQueue.emplace(TickCount64() + tRand() % kSpreadMs, i);
    }
    auto nSetNs = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0);
    state.counters["multimap_set_ns_per_timer"] = static_cast<double>(nSetNs.count()) / kTimers;
    for (int i = 0; i < 400; i++) {
        {
            std::lock_guard<std::mutex> g(tLock);
            if (tQueue.empty()) {
                break;
            }
        }
        UlxOsSleep(10);
    }
    bStop = true;
    tTask.join();
    Report(state, "multimap", vLate);
}

// One tick's burst of expiries delivered through an application's queue:
// 5000 timer messages posted from one thread as the timer task posts them,
// timed from the first post to the last delivery, beside the same number of
// pointers through a std::deque queue under a std::mutex and a
// std::condition_variable served by one thread.
const int kBurst = 5000;
const u16 kBurstApp = 91;
std::atomic<int> g_nBurstGot{0};

class CBurstIns : public CInstance {
public:
    void InstanceEntry(CMessage *) override { g_nBurstGot++; }
};
typedef zTemplate<CBurstIns, 1> CBurstApp;

void BM_Burst5000(benchmark::State &state)
{
    StartPlatformPieces();
    CBurstApp *pApp = new CBurstApp;
    if (pApp->CreateApp("burst", kBurstApp, 100, kBurst * 2) != 0) {
        state.SkipWithError("application not created");
        return;
    }
    std::mutex tLock;
    std::condition_variable tCond;
    std::deque<void *> tQueue;
    std::atomic<int> nRefGot{0};
    std::atomic<bool> bStop{false};
    std::thread tRefTask([&] {
        for (;;) {
            std::unique_lock<std::mutex> g(tLock);
            tCond.wait(g, [&] { return !tQueue.empty() || bStop.load(); });
            if (tQueue.empty()) {
                return;
            }
            void *p = tQueue.front();
            tQueue.pop_front();
            g.unlock();
            benchmark::DoNotOptimize(p);
            nRefGot++;
        }
    });
    benchvs::RunBeside(
        state, kBurst, "Mmsgs/s", "deque", 1e6,
        [&] {
            g_nBurstGot = 0;
            for (int i = 0; i < kBurst; i++) {
                u32 dwContent = static_cast<u32>(i);
                UlxPostMsg(ULX_MAKEID(kBurstApp, 1), static_cast<u16>(kFirstTimer + i % kPerIns), &dwContent,
                           sizeof(dwContent), 0, 0, 0, TRUE, ULX_MSGTYPE_TIMER);
            }
            while (g_nBurstGot.load() < kBurst) {
            }
        },
        [&] {
            nRefGot = 0;
            for (int i = 0; i < kBurst; i++) {
                {
                    std::lock_guard<std::mutex> g(tLock);
                    tQueue.push_back(&tQueue);
                }
                tCond.notify_one();
            }
            while (nRefGot.load() < kBurst) {
            }
        });
    state.counters["ours_ms_per_burst"] = 1e3 * kBurst / 1e6 / state.counters["ours_Mmsgs/s"];
    state.counters["deque_ms_per_burst"] = 1e3 * kBurst / 1e6 / state.counters["deque_Mmsgs/s"];
    bStop = true;
    tCond.notify_one();
    tRefTask.join();
    UlxPostMsg(ULX_MAKEID(kBurstApp, 1), ULX_QUIT, nullptr, 0, 0, 0, 0, FALSE, ULX_MSGTYPE_POST);
    while (!pApp->Ended()) {
        UlxOsSleep(5);
    }
    delete pApp;
}
BENCHMARK(BM_Burst5000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Lateness of each beside the other; one tick of the wheel is 100 ms.
void BM_Fire100k(benchmark::State &state)
{
    for (auto _ : state) {
        if (!WheelFire100k(state)) {
            return;
        }
        WheelFireOnly100k(state);
        MultimapFire100k(state);
    }
    state.counters["tick_ms"] = 100;
    // Above 1: ours is less late (with the delivery through the queue, and at the firing alone).
    state.counters["ratio_late_p99"] = state.counters["multimap_late_p99_ms"] / state.counters["ours_late_p99_ms"];
    state.counters["ratio_fire_late_p99"] =
        state.counters["multimap_late_p99_ms"] / state.counters["ours_fire_late_p99_ms"];
}
BENCHMARK(BM_Fire100k)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
