// NET_GetAiProcessCap against the demo recorder beside libcurl posting the
// very same body to the same recorder and path in the same run: the
// difference is what the call path (session copy, pooled buffer, build,
// parse of the 13-step answer) costs on top of one HTTP exchange. And the
// heap in use over 10,000 calls, which must stay flat: the buffer is pooled
// and the documents live on the call's stack.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "api/analysis/aicapxml.h"
#include "benchrecorder.h"
#include "benchvs.h"
#include "core/memory/memmgr.h"
#include "core/session/netsdkdata.h"
#include "netsdk.h"
#include "recsim_fixture.h"
#include "ulx/debuglog.h"

namespace {

CRecSim *CapRecorder()
{
    static const bool s_bCurl = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)s_bCurl;
    return benchrec::Recorder();
}

size_t Discard(char *, size_t nSize, size_t nCount, void *)
{
    return nSize * nCount;
}

void BM_GetAiProcessCapBesideCurl(benchmark::State &state)
{
    CRecSim *pRec = CapRecorder();
    const u32 dwHandle = pRec != nullptr && pRec->Reset() ? benchrec::Login(pRec) : 0;
    TNetHandleInfo tSession;
    if (dwHandle == 0 || !CNetSdkData::GetInstance()->GetHandle(dwHandle, &tSession)) {
        state.SkipWithError("no session at the demo recorder");
        return;
    }
    // The body the call posts, built once for curl.
    std::vector<char> vBuf(MEMTYPE_4K);
    if (!BuildXmlGetNvrAisCap(kOpGetAiProcessCap, tSession.szAuthInfo, vBuf.data(), static_cast<int>(vBuf.size()),
                              "Process")) {
        state.SkipWithError("the request did not build");
        return;
    }
    const char *pszBody = strstr(vBuf.data(), "\r\n\r\n");
    const std::string strBody = pszBody != nullptr ? pszBody + 4 : "";
    const std::string strUrl = "http://127.0.0.1:" + std::to_string(pRec->Port()) + "/nvrcgi/ais/GetNvrAisCap";
    CURL *pCurl = curl_easy_init();
    curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
    curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, strBody.c_str());
    curl_easy_setopt(pCurl, CURLOPT_POSTFIELDSIZE, static_cast<long>(strBody.size()));
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(pCurl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(pCurl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(pCurl, CURLOPT_FAILONERROR, 1L);
    int nFailed = 0;
    benchvs::RunBeside(
        state, 1, "calls_per_s", "curl", 1,
        [&] {
            TNetAiProcessCap tCap;
            memset(&tCap, 0, sizeof(tCap));
            nFailed += NET_GetAiProcessCap(dwHandle, &tCap) != NET_OK || tCap.nFaceMaxNum != 8 ? 1 : 0;
        },
        [&] { nFailed += curl_easy_perform(pCurl) != CURLE_OK ? 1 : 0; });
    state.counters["failed"] = nFailed;
    curl_easy_cleanup(pCurl);
    NET_Logout(dwHandle);
    pRec->ClearLog();
}
BENCHMARK(BM_GetAiProcessCapBesideCurl)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// Heap in use (mallinfo2) before and after 10,000 calls, after a warm-up that settles the libraries' own
// one-time allocations.
void BM_GetAiProcessCapHeapFlat(benchmark::State &state)
{
    CRecSim *pRec = CapRecorder();
    const u32 dwHandle = pRec != nullptr && pRec->Reset() ? benchrec::Login(pRec) : 0;
    if (dwHandle == 0) {
        state.SkipWithError("no session at the demo recorder");
        return;
    }
    int nFailed = 0;
    auto fnCall = [&] {
        TNetAiProcessCap tCap;
        memset(&tCap, 0, sizeof(tCap));
        nFailed += NET_GetAiProcessCap(dwHandle, &tCap) != NET_OK ? 1 : 0;
    };
    for (int i = 0; i < 200; i++) {
        fnCall();
    }
    pRec->ClearLog();
    const size_t nBefore = mallinfo2().uordblks;
    for (auto _ : state) {
        for (int i = 0; i < 10000; i++) {
            fnCall();
        }
    }
    const size_t nAfter = mallinfo2().uordblks;
    state.counters["heap_before_kb"] = static_cast<double>(nBefore) / 1024;
    state.counters["heap_after_kb"] = static_cast<double>(nAfter) / 1024;
    state.counters["growth_bytes_per_call"] =
        (static_cast<double>(nAfter) - static_cast<double>(nBefore)) / (10000.0 * static_cast<double>(state.iterations()));
    state.counters["failed"] = nFailed;
    NET_Logout(dwHandle);
    pRec->ClearLog();
}
BENCHMARK(BM_GetAiProcessCapHeapFlat)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
