// Requests per second of the SDK's HTTP client against the demo recorder,
// beside curl sending the same requests to the same recorder in the same run.
// Both open one connection per request (the recorder closes every one); curl
// is told not to resume TLS sessions, as the SDK never does.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "core/http/httpapp.h"
#include "netsdkerrno.h"
#include "recsim_fixture.h"

namespace {

const char kPath[] = "/nvrcgi/system/GetAuthenticationid";
const int kBatch = 50;

CRecSim *Recorder()
{
    static std::unique_ptr<CRecSim> s_pRec = [] {
        TRecSimOptions tOpt;
        tOpt.bExtraHttps = true;
        std::unique_ptr<CRecSim> p(new CRecSim(tOpt));
        if (!p->Start()) {
            fprintf(stderr, "recorder: %s\n", p->LastError().c_str());
            return std::unique_ptr<CRecSim>();
        }
        CHttpApp::Init();
        CHttpApp::SetCaFile(p->CaFile().c_str());
        return p;
    }();
    return s_pRec.get();
}

void SdkPosts(benchmark::State &state, bool bHttps)
{
    CRecSim *pRec = Recorder();
    if (pRec == nullptr) {
        state.SkipWithError("the demo recorder did not start");
        return;
    }
    TConnectParm t;
    memset(&t, 0, sizeof(t));
    t.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
    t.tIpAddr.dwIPv4 = htonl(INADDR_LOOPBACK);
    t.tIpAddr.wPort = htons(bHttps ? pRec->HttpsPort() : pRec->Port());
    t.bEnableHttps = bHttps ? 1 : 0;
    const std::string strRequest =
        std::string("POST ") + kPath + " HTTP/1.1\r\nContent-Length:0\r\nHost:127.0.0.1\r\n\r\n";
    char achBuf[1024];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            memset(achBuf, 0, sizeof(achBuf));
            memcpy(achBuf, strRequest.data(), strRequest.size());
            CHttpApp tHttp;
            if (tHttp.Post(t, achBuf, sizeof(achBuf), nullptr, TRUE) != NET_OK) {
                state.SkipWithError("a request failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void CurlPosts(benchmark::State &state, bool bHttps)
{
    CRecSim *pRec = Recorder();
    if (pRec == nullptr) {
        state.SkipWithError("the demo recorder did not start");
        return;
    }
    const std::string strUrl = std::string(bHttps ? "https" : "http") + "://127.0.0.1:" +
                               std::to_string(bHttps ? pRec->HttpsPort() : pRec->Port()) + kPath + "?n=[1-" +
                               std::to_string(kBatch) + "]";
    const std::string strCmd = "curl -sS --fail -o /dev/null -X POST -d '' --no-sessionid --cacert " +
                               pRec->CaFile() + " '" + strUrl + "'";
    for (auto _ : state) {
        if (system(strCmd.c_str()) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_SdkPostHttp(benchmark::State &state) { SdkPosts(state, false); }
void BM_CurlPostHttp(benchmark::State &state) { CurlPosts(state, false); }
void BM_SdkPostHttps(benchmark::State &state) { SdkPosts(state, true); }
void BM_CurlPostHttps(benchmark::State &state) { CurlPosts(state, true); }

BENCHMARK(BM_SdkPostHttp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlPostHttp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SdkPostHttps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlPostHttps)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
