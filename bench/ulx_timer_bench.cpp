// Timers: set/kill cost and the firing lateness of 100 000 timers, for the
// platform's wheel and for a std::multimap timer queue driven the same way
// (one task, 20 ms loop). Lateness counters are in milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "app/ulxapp.h"
#include "core/ulxglobal.h"
#include "timer/ulxtimer.h"

namespace {
const u16 kApp = 90;
const int kTimers = 100000;
const u32 kSpreadMs = 2000;
const u16 kPerIns = 10000;
// Timer numbers are the events of the expiries: keep clear of the system events.
const u16 kFirstTimer = 2000;

std::vector<u64> g_vDue;  // due tick per timer index
std::vector<u64> g_vLate;
std::mutex g_tLateLock;
std::atomic<int> g_nFired{0};

// Records the lateness of each expiry it receives.
class CLateIns : public CInstance {
public:
    void InstanceEntry(CMessage *pMsg) override
    {
        u64 qwNow = TickCount64();
        size_t n = static_cast<size_t>(GetInsId() - 1) * kPerIns + (pMsg->event - kFirstTimer);
        std::lock_guard<std::mutex> g(g_tLateLock);
        g_vLate.push_back(qwNow > g_vDue[n] ? qwNow - g_vDue[n] : 0);
        g_nFired++;
    }
};
typedef zTemplate<CLateIns, kTimers / kPerIns> CLateApp;

void Report(benchmark::State &state, std::vector<u64> v)
{
    if (v.empty()) {
        return;
    }
    std::sort(v.begin(), v.end());
    state.counters["late_p50_ms"] = static_cast<double>(v[v.size() / 2]);
    state.counters["late_p99_ms"] = static_cast<double>(v[v.size() * 99 / 100]);
    state.counters["late_max_ms"] = static_cast<double>(v.back());
    state.counters["fired"] = static_cast<double>(v.size());
}

void StartPlatformPieces()
{
    static bool s_bDone = false;
    if (!s_bDone) {
        MemPoolInit(&g_tUlx.tMemPool, nullptr);
        s_bDone = true;
    }
}

void BM_WheelSetKill(benchmark::State &state)
{
    StartPlatformPieces();
    TimerModuleStart(FALSE);
    std::mt19937 tRand(1);
    u16 wTimer = 0;
    for (auto _ : state) {
        SetQueTimer(kApp, 1, wTimer, tRand() % 600000);
        KillQueTimer(kApp, 1, wTimer);
        wTimer++;
    }
    UlxTimerQuit();
    TimerModuleShutdown();
}
BENCHMARK(BM_WheelSetKill);

void BM_MultimapSetKill(benchmark::State &state)
{
    std::multimap<u64, u32> tQueue;
    std::map<u32, std::multimap<u64, u32>::iterator> tByNumber;
    std::mt19937 tRand(1);
    u32 dwTimer = 0;
    for (auto _ : state) {
        tByNumber[dwTimer] = tQueue.emplace(TickCount64() + tRand() % 600000, dwTimer);
        auto it = tByNumber.find(dwTimer);
        tQueue.erase(it->second);
        tByNumber.erase(it);
        dwTimer++;
    }
}
BENCHMARK(BM_MultimapSetKill);

void BM_WheelFire100k(benchmark::State &state)
{
    StartPlatformPieces();
    for (auto _ : state) {
        UlxTimerInit();
        CLateApp *pApp = new CLateApp;
        if (pApp->CreateApp("late", kApp, 100, kTimers * 2) != 0) {
            state.SkipWithError("application not created");
            return;
        }
        g_vDue.assign(kTimers, 0);
        g_vLate.clear();
        g_nFired = 0;
        std::mt19937 tRand(2);
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kTimers; i++) {
            u32 dwMs = tRand() % kSpreadMs;
            g_vDue[i] = TickCount64() + dwMs;
            SetQueTimer(kApp, static_cast<u16>(i / kPerIns + 1), static_cast<u16>(kFirstTimer + i % kPerIns), dwMs);
        }
        auto nSetNs = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0);
        state.counters["set_ns_per_timer"] = static_cast<double>(nSetNs.count()) / kTimers;
        for (int i = 0; i < 400 && g_nFired.load() < kTimers; i++) {
            UlxOsSleep(10);
        }
        Report(state, g_vLate);
        UlxPostMsg(ULX_MAKEID(kApp, 1), ULX_QUIT, nullptr, 0, 0, 0, 0, FALSE, ULX_MSGTYPE_POST);
        while (!pApp->Ended()) {
            UlxOsSleep(5);
        }
        delete pApp;
        UlxTimerQuit();
        while (TimerModuleState() != TIMERMODULE_STOPPED) {
            UlxOsSleep(5);
        }
    }
}
BENCHMARK(BM_WheelFire100k)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MultimapFire100k(benchmark::State &state)
{
    for (auto _ : state) {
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
        state.counters["set_ns_per_timer"] = static_cast<double>(nSetNs.count()) / kTimers;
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
        Report(state, vLate);
    }
}
BENCHMARK(BM_MultimapFire100k)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
