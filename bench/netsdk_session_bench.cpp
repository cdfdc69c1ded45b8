// Long runs of login/logout cycles against the demo recorder, with and
// without the push channel: the handle each login gets, and the process's
// resident memory, descriptors and threads after the first 100 cycles beside
// the same figures at the end. Flat figures mean that sessions that end leave
// nothing behind. Run by hand: bench_netsdk_session [--benchmark_filter=...];
// the cycle count is the argument (1000).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <malloc.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "api/push/websocket.h"
#include "core/session/netsdkdata.h"
#include "netsdk.h"
#include "recsim_fixture.h"
#include "ulx/debuglog.h"

namespace {

const int kWarmUp = 100;

CRecSim *Recorder()
{
    static std::unique_ptr<CRecSim> s_pRec = [] {
        std::unique_ptr<CRecSim> p(new CRecSim());
        if (!p->Start()) {
            fprintf(stderr, "recorder: %s\n", p->LastError().c_str());
            return std::unique_ptr<CRecSim>();
        }
        NET_Init();
        // The figures, not the SDK's lines, are what the run prints.
        DebugLogModule(DEBUGLOG_MOD_NETSDK)->dwStdout = 0;
        DebugLogModule(DEBUGLOG_MOD_LWSHELPER)->dwStdout = 0;
        // The channel connects within 50 ms of a login instead of 2 s.
        TWsTiming tFast = CWebSocket::Timing();
        tFast.dwConnectPassMs = 50;
        CWebSocket::SetTimingForTest(&tFast);
        return p;
    }();
    return s_pRec.get();
}

struct TProcessFigures {
    long long llRssKb = 0;
    long long llHeapKb = 0;  // bytes the allocator has handed out and not got back
    long long llHeapBytes = 0;
    long long llFds = 0;
    long long llThreads = 0;
};

TProcessFigures Measure()
{
    TProcessFigures t;
    t.llHeapBytes = static_cast<long long>(mallinfo2().uordblks);
    t.llHeapKb = t.llHeapBytes / 1024;
    FILE *pf = fopen("/proc/self/status", "r");
    char achLine[256];
    while (pf != nullptr && fgets(achLine, sizeof(achLine), pf) != nullptr) {
        sscanf(achLine, "VmRSS: %lld", &t.llRssKb);
        sscanf(achLine, "Threads: %lld", &t.llThreads);
    }
    if (pf != nullptr) {
        fclose(pf);
    }
    DIR *ptDir = opendir("/proc/self/fd");
    for (const dirent *p = ptDir != nullptr ? readdir(ptDir) : nullptr; p != nullptr; p = readdir(ptDir)) {
        t.llFds += p->d_name[0] != '.' ? 1 : 0;
    }
    if (ptDir != nullptr) {
        closedir(ptDir);
        --t.llFds;  // the folder's own descriptor
    }
    return t;
}

// Up to 5 s for the recorder to log the nth accepted channel.
bool WaitChannels(CRecSim *pRec, size_t n)
{
    return pRec->WaitForWsEvents(n, "ws_open", 5000).size() >= n;
}

void Cycles(benchmark::State &state, bool bPush)
{
    CRecSim *pRec = Recorder();
    if (pRec == nullptr || !pRec->Reset()) {
        state.SkipWithError("the demo recorder did not start");
        return;
    }
    TNetLoginInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    tInfo.dwIPv4 = htonl(INADDR_LOOPBACK);
    tInfo.wPort = htons(pRec->Port());
    strcpy(tInfo.szUserName, "admin");
    tInfo.eLanguage = 4;
    tInfo.bEnableWebsocket = bPush ? 1 : 0;
    std::set<uint32_t> setHandles;
    TProcessFigures tAfterWarmUp;
    int nCleared = 0;  // cycles whose log entries the recorder dropped
    const int nCycles = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 1; i <= nCycles; ++i) {
            strcpy(tInfo.szPassword, "Demo@1234");
            uint32_t dwHandle = 0;
            const int nLogin = NET_LoginEx(tInfo, &dwHandle, nullptr);
            if (nLogin != NET_OK) {
                state.SkipWithError(("login " + std::to_string(i) + " failed with " + std::to_string(nLogin)).c_str());
                return;
            }
            setHandles.insert(dwHandle);
            if (bPush && !WaitChannels(pRec, static_cast<size_t>(i - nCleared))) {
                state.SkipWithError(("the push channel of login " + std::to_string(i) + " did not come up").c_str());
                return;
            }
            const int nLogout = NET_Logout(dwHandle);
            if (nLogout != NET_OK) {
                state.SkipWithError(("logout " + std::to_string(i) + " failed with " + std::to_string(nLogout)).c_str());
                return;
            }
            // The recorder's log grows with every request; the run needs none of it.
            if (i % kWarmUp == 0) {
                pRec->ClearLog();
                nCleared = i;
            }
            if (i == kWarmUp) {
                tAfterWarmUp = Measure();
            }
        }
    }
    // Let the channel's last connection and task wind down before the figures are taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const TProcessFigures tEnd = Measure();
    state.counters["handles"] = static_cast<double>(setHandles.size());
    state.counters["records"] = CNetSdkData::GetInstance()->HandleCount();
    state.counters["rss_kb_at_100"] = static_cast<double>(tAfterWarmUp.llRssKb);
    state.counters["rss_kb_at_end"] = static_cast<double>(tEnd.llRssKb);
    state.counters["heap_kb_at_100"] = static_cast<double>(tAfterWarmUp.llHeapKb);
    state.counters["heap_kb_at_end"] = static_cast<double>(tEnd.llHeapKb);
    // What each cycle after the warm-up left on the heap: 0 when sessions that end leave nothing behind.
    state.counters["heap_bytes_per_cycle"] =
        static_cast<double>(tEnd.llHeapBytes - tAfterWarmUp.llHeapBytes) / static_cast<double>(nCycles - kWarmUp);
    state.counters["fds_at_100"] = static_cast<double>(tAfterWarmUp.llFds);
    state.counters["fds_at_end"] = static_cast<double>(tEnd.llFds);
    state.counters["threads_at_100"] = static_cast<double>(tAfterWarmUp.llThreads);
    state.counters["threads_at_end"] = static_cast<double>(tEnd.llThreads);
    state.SetItemsProcessed(state.iterations() * nCycles);
}

void BM_LoginLogoutCycles(benchmark::State &state)
{
    Cycles(state, false);
}
BENCHMARK(BM_LoginLogoutCycles)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_LoginLogoutCyclesWithPushChannel(benchmark::State &state)
{
    Cycles(state, true);
}
BENCHMARK(BM_LoginLogoutCyclesWithPushChannel)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
// A shorter run for looking into what a cycle leaves behind (with a heap profiler, say).
BENCHMARK(BM_LoginLogoutCyclesWithPushChannel)->Arg(300)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
