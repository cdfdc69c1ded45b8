// NET_FaceSnapSearch with a 2 MB picture against the demo recorder beside
// curl posting the very same request bytes to the same recorder and path in
// the same run: the difference is what the call path (session copy, two
// pooled 5 MB buffers, Base64 of the picture, build, parse of a 36-entry page)
// costs on top of one exchange of 2.8 MB. And the heap that building the
// request takes: none of the picture's size, both buffers come from the pool.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "api/analysis/snapsearchxml.h"
#include "benchrecorder.h"
#include "benchvs.h"
#include "core/memory/memmgr.h"
#include "core/session/netsdkdata.h"
#include "netsdk.h"
#include "recsim_fixture.h"
#include "ulx/debuglog.h"

// The replaced operators below pair malloc with free themselves; the compiler sees operator new's pointer
// reach free and would warn.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Bytes the C++ heap handed out while counting was on (the SDK's documents and texts use it).
std::atomic<bool> s_bCounting{false};
std::atomic<size_t> s_nNewBytes{0};

}  // namespace

void *operator new(size_t n)
{
    if (s_bCounting.load(std::memory_order_relaxed)) {
        s_nNewBytes += n;
    }
    void *p = malloc(n == 0 ? 1 : n);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}
void *operator new[](size_t n)
{
    return operator new(n);
}
void operator delete(void *p) noexcept
{
    free(p);
}
void operator delete[](void *p) noexcept
{
    free(p);
}
void operator delete(void *p, size_t) noexcept
{
    free(p);
}
void operator delete[](void *p, size_t) noexcept
{
    free(p);
}

namespace {

CRecSim *SnapRecorder()
{
    static const bool s_bCurl = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)s_bCurl;
    return benchrec::Recorder();
}

size_t SnapDiscard(char *, size_t nSize, size_t nCount, void *)
{
    return nSize * nCount;
}

std::vector<u8> SnapPicture()
{
    std::vector<u8> v(NET_MAX_FACE_SNAP_PIC_LEN);
    for (size_t i = 0; i < v.size(); i++) {
        v[i] = static_cast<u8>(i * 2654435761u >> 13);
    }
    return v;
}

TNetFaceSnapCfg SnapCfg(const std::vector<u8> &vPic)
{
    TNetFaceSnapCfg tCfg;
    memset(&tCfg, 0, sizeof(tCfg));
    tCfg.nNeedNum = NET_MAX_SEARCH_ITEM_NUM;
    tCfg.pPicData = vPic.data();
    tCfg.nPicDataLen = static_cast<s32>(vPic.size());
    return tCfg;
}

void BM_FaceSnapSearch2MBBesideCurl(benchmark::State &state)
{
    CRecSim *pRec = SnapRecorder();
    const u32 dwHandle = pRec != nullptr && pRec->Reset() ? benchrec::Login(pRec) : 0;
    TNetHandleInfo tSession;
    if (dwHandle == 0 || !CNetSdkData::GetInstance()->GetHandle(dwHandle, &tSession)) {
        state.SkipWithError("no session at the demo recorder");
        return;
    }
    const std::vector<u8> vPic = SnapPicture();
    const TNetFaceSnapCfg tCfg = SnapCfg(vPic);
    // The body the call posts, built once for curl.
    std::vector<char> vBuf(MEMTYPE_5M);
    if (!BuildXmlFaceSnapSearch(tSession.szAuthInfo, vBuf.data(), static_cast<int>(vBuf.size()), &tCfg)) {
        state.SkipWithError("the request did not build");
        return;
    }
    const char *pszBody = strstr(vBuf.data(), "\r\n\r\n");
    const std::string strBody = pszBody != nullptr ? pszBody + 4 : "";
    const std::string strUrl = "http://127.0.0.1:" + std::to_string(pRec->Port()) + "/nvrcgi/ais/FaceSnapSearch";
    CURL *pCurl = curl_easy_init();
    curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
    curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, strBody.c_str());
    curl_easy_setopt(pCurl, CURLOPT_POSTFIELDSIZE, static_cast<long>(strBody.size()));
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, SnapDiscard);
    curl_easy_setopt(pCurl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(pCurl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(pCurl, CURLOPT_FAILONERROR, 1L);
    // Without this curl waits up to a second for "100 Continue" before a large body; the SDK sends at once.
    curl_slist *ptHeaders = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, ptHeaders);
    int nFailed = 0;
    int nRound = 0;
    std::unique_ptr<TNetFaceSnapList> pList(new TNetFaceSnapList);
    benchvs::RunBeside(
        state, static_cast<double>(strBody.size()), "MB_per_s", "curl", 1e6,
        [&] {
            nFailed += NET_FaceSnapSearch(dwHandle, tCfg, pList.get()) != NET_OK || pList->dwItemNum == 0 ? 1 : 0;
        },
        [&] {
            nFailed += curl_easy_perform(pCurl) != CURLE_OK ? 1 : 0;
            // The recorder logs every body: keep its log small.
            if (++nRound % 8 == 0) {
                pRec->ClearLog();
            }
        });
    state.counters["request_bytes"] = static_cast<double>(strBody.size());
    state.counters["failed"] = nFailed;
    curl_easy_cleanup(pCurl);
    curl_slist_free_all(ptHeaders);
    NET_Logout(dwHandle);
    pRec->ClearLog();
}
BENCHMARK(BM_FaceSnapSearch2MBBesideCurl)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The C++ heap taken by building the 2 MB request (ours) beside what the same picture's Base64 text alone would
// take as a copy in the document (the reference: the picture's size class on the heap).
void BM_FaceSnapRequestHeap(benchmark::State &state)
{
    if (!CMemMgr::GetInstance()->Init()) {
        state.SkipWithError("no pool");
        return;
    }
    const std::vector<u8> vPic = SnapPicture();
    const TNetFaceSnapCfg tCfg = SnapCfg(vPic);
    CAutoMem cBuf(MEMTYPE_5M);
    size_t nBytes = 0;
    int nFailed = 0;
    for (auto _ : state) {
        s_nNewBytes = 0;
        s_bCounting = true;
        nFailed += BuildXmlFaceSnapSearch("<authenticationinfo/>", cBuf.Get(), MEMTYPE_5M, &tCfg) ? 0 : 1;
        s_bCounting = false;
        nBytes = s_nNewBytes;
    }
    state.counters["heap_bytes_per_request"] = static_cast<double>(nBytes);
    state.counters["base64_text_bytes"] = static_cast<double>(4 * ((vPic.size() + 2) / 3) + 1);
    state.counters["failed"] = nFailed;
}
BENCHMARK(BM_FaceSnapRequestHeap)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
