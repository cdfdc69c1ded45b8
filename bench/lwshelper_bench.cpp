// Latency of the WebSocket client layer: from queueing a message on the
// caller's thread to its arrival at a loopback WebSocket server, beside a
// Python client that sends the same messages to the same server in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "lwspeer_fixture.h"

namespace {
int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Latencies in microseconds of the peer's receipts on strPath; each message starts "T<send ns> ".
std::vector<double> Latencies(CLwsPeer &tPeer, const std::string &strPath)
{
    std::vector<double> v;
    for (const auto &j : tPeer.Events("recv")) {
        std::string strData = j.value("data", "");
        if (j.value("path", "") == strPath && strData.size() > 1 && strData[0] == 'T') {
            int64_t nSent = std::strtoll(strData.c_str() + 1, nullptr, 10);
            v.push_back(static_cast<double>(j.value("t", int64_t(0)) - nSent) / 1000.0);
        }
    }
    std::sort(v.begin(), v.end());
    return v;
}

double Percentile(const std::vector<double> &v, double dP)
{
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<size_t>(dP * static_cast<double>(v.size())))];
}

void BM_LwsQueueToServer(benchmark::State &state)
{
    CLwsPeer tPeer;
    if (!tPeer.Start({}, 120)) {
        state.SkipWithError("peer did not start");
        return;
    }
    lwshelperlog(0, 0);  // the send path logs one line per message at the default levels
    CLwsEvents tEvents;
    TLwsHelperClientParam tParam = LwsTestParam(&tEvents);
    HLwsHelperClient h = nullptr;
    TLwsHelperConnParam tConn = {"127.0.0.1", tPeer.Port(), "/latency", "tessel-cgi", 0};
    int32_t nID = -1;
    if (LwsHelperClientInit(&tParam, &h) != APP_OK || LwsHelperClientConnPrepareEx(h, &tConn, &nID) != APP_OK ||
        LwsHelperClientConnStart(h, nID) != APP_OK || !tEvents.WaitCount(LWS_HELPER_C_EVENT_CONN_OK, 1)) {
        state.SkipWithError("no connection");
        return;
    }
    size_t nSent = 0;
    for (auto _ : state) {
        std::string strText = "T" + std::to_string(NowNs()) + " " + std::to_string(nSent);
        LwsHelperClientAddMsgToSendList(h, nID, LwsTestMsg(h, strText));
        nSent++;
        tPeer.WaitCount("recv", nSent, 5000);
    }
    LwsHelperClientUninit(h);
    std::vector<double> vOurs = Latencies(tPeer, "/latency");
    CLwsPeer::RunScript({"--client", std::to_string(nSent), "ws://127.0.0.1:" + std::to_string(tPeer.Port()) + "/ref",
                         "--lifetime", "60"});
    tPeer.WaitCount("recv", nSent * 2, 5000);
    std::vector<double> vRef = Latencies(tPeer, "/ref");
    state.counters["p50_us"] = Percentile(vOurs, 0.50);
    state.counters["p99_us"] = Percentile(vOurs, 0.99);
    state.counters["python_p50_us"] = Percentile(vRef, 0.50);
    state.counters["python_p99_us"] = Percentile(vRef, 0.99);
    state.counters["received"] = static_cast<double>(vOurs.size());
    lwshelperlog(2, 2);
}
BENCHMARK(BM_LwsQueueToServer)->Iterations(500)->UseRealTime()->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
