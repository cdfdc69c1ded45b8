// NET_GetPicData of a 5,000,000-byte picture from the demo recorder beside
// libcurl posting the same request to the same recorder and path, same run:
// bytes per second of each, and the SDK's large heap allocations per call
// (none: the picture lands in the caller's buffer).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "benchrecorder.h"
#include "benchvs.h"
#include "netsdk.h"
#include "recsim_fixture.h"
#include "ulx/debuglog.h"

// glibc's own names for its allocator. The replacements below have to call these, since calling
// malloc from malloc would recurse; free needs no replacement because the blocks are still
// glibc's.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);

namespace {

const size_t kPictureLen = 5000000;
// A fifth of the picture's size: a copy of the 5,000,000 bytes, or of their 6,666,668 Base64
// characters, is counted and small working buffers are not.
const size_t kBigAlloc = 1000000;
const char kBenchPicPath[] = "/bench/picture.jpg";
std::atomic<bool> g_bCounting{false};
std::atomic<long> g_nBigAllocs{0};

// Runs inside malloc, calloc and realloc, so it must not allocate; it touches just the two
// atomics. While the flag is on, allocations of other threads count as well as the caller's.
void NoteAlloc(size_t n)
{
    if (n >= kBigAlloc && g_bCounting.load(std::memory_order_relaxed)) {
        g_nBigAllocs.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace

// Large allocations of this process while the SDK's call runs are counted; everything goes on to glibc.
extern "C" void *malloc(size_t n)
{
    NoteAlloc(n);
    return __libc_malloc(n);
}
extern "C" void *calloc(size_t n, size_t nSize)
{
    NoteAlloc(n * nSize);
    return __libc_calloc(n, nSize);
}
extern "C" void *realloc(void *p, size_t n)
{
    NoteAlloc(n);
    return __libc_realloc(p, n);
}

namespace {

// Packs three bytes into 24 bits and writes them as four 6-bit letters: "Man" gives 19, 22, 5, 46
// and so "TWFu".
std::string Base64(const std::string &str)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string strOut;
    size_t i = 0;
    for (; i + 2 < str.size(); i += 3) {
        const unsigned n = (static_cast<unsigned char>(str[i]) << 16) | (static_cast<unsigned char>(str[i + 1]) << 8) |
                           static_cast<unsigned char>(str[i + 2]);
        for (int k = 18; k >= 0; k -= 6) {
            strOut += kAlphabet[(n >> k) & 63];
        }
    }
    // One or two bytes are left over: "M" becomes "TQ==" and "Ma" becomes "TWE=". The picture's
    // 5,000,000 bytes leave two, so its text ends in a single "=".
    if (i < str.size()) {
        const unsigned n = (static_cast<unsigned char>(str[i]) << 16) |
                           (i + 1 < str.size() ? static_cast<unsigned char>(str[i + 1]) << 8 : 0);
        strOut += kAlphabet[(n >> 18) & 63];
        strOut += kAlphabet[(n >> 12) & 63];
        strOut += i + 1 < str.size() ? kAlphabet[(n >> 6) & 63] : '=';
        strOut += '=';
    }
    return strOut;
}

// Gives the recorder the picture and the session-free answer entry, then logs in. A result of 0
// means there is no session to use, and the benchmark then skips.
u32 PicLogin(CRecSim *pRec)
{
    std::string strPicture(kPictureLen, '\0');
    for (size_t i = 0; i < kPictureLen; i++) {
        strPicture[i] = static_cast<char>((i * 131) >> 3);
    }
    if (!pRec->SetState({{"ctrllib", {{"pictures", {{kBenchPicPath, Base64(strPicture)}}}}}})) {
        fprintf(stderr, "recorder: the picture was not taken\n");
        return 0;
    }
    // The reference posts without a session: the same handler behind an entry that asks for none.
    if (!pRec->AddAnswer({{"method", "POST"}, {"path", "/nvrcgi/ais/GetPicData"}, {"element", "GetPicDataReq"},
                          {"auth", "none"}, {"handler", "ctrllib.picture"}, {"answer", "responsestatus"}})) {
        fprintf(stderr, "recorder: the answer entry was not taken\n");
        return 0;
    }
    return benchrec::Login(pRec);
}

// Curl takes a return value smaller than what it passed in as a write error, so the full count
// goes back.
size_t Gather(char *p, size_t nSize, size_t nNum, void *pvUser)
{
    static_cast<std::string *>(pvUser)->append(p, nSize * nNum);
    return nSize * nNum;
}

void BM_GetPicDataBesideCurl(benchmark::State &state)
{
    CRecSim *pRec = benchrec::Recorder();
    const u32 dwHandle = pRec != nullptr && pRec->Reset() ? PicLogin(pRec) : 0;
    if (dwHandle == 0) {
        state.SkipWithError("no session at the demo recorder");
        return;
    }
    std::vector<char> vBuf(NET_MIN_PICDATA_BUF_LEN);
    TNetPicData tPic;
    memset(&tPic, 0, sizeof(tPic));
    tPic.pszPicData = vBuf.data();
    const std::string strUrl = "http://127.0.0.1:" + std::to_string(pRec->Port()) + "/nvrcgi/ais/GetPicData";
    const std::string strBody = std::string("<contentroot><GetPicDataReq><PicPath>") + kBenchPicPath +
                                "</PicPath></GetPicDataReq></contentroot>";
    CURL *pCurl = curl_easy_init();
    std::string strGot;
    // Room for the whole picture is taken ahead, so curl's appends do not pay for growing the
    // string.
    strGot.reserve(kPictureLen);
    long nCalls = 0;
    int nFailed = 0;
    benchvs::RunBeside(
        state, static_cast<double>(kPictureLen), "MB_per_s", "curl", 1e6,
        [&] {
            // nPicDataLen carries the buffer's capacity in and the picture's length out, so it is
            // set before each call; otherwise the second call would announce 5,000,000 instead of
            // the buffer's size.
            tPic.nPicDataLen = static_cast<int32_t>(vBuf.size());
            // The flag is up around the SDK's call alone, which keeps curl's half and the setup
            // out of the count.
            g_bCounting = true;
            const int nRet = NET_GetPicData(dwHandle, kBenchPicPath, &tPic);
            g_bCounting = false;
            nFailed += nRet != NET_OK || tPic.nPicDataLen != static_cast<int32_t>(kPictureLen);
            nCalls++;
        },
        [&] {
            strGot.clear();
            // The reset drops the options, so all are set again, but connections held by the
            // handle survive it, which is why reuse is forbidden below. strBody must outlive the
            // transfer because curl keeps POSTFIELDS as a pointer.
            curl_easy_reset(pCurl);
            curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
            curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, strBody.c_str());
            curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, Gather);
            curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &strGot);
            curl_easy_setopt(pCurl, CURLOPT_FRESH_CONNECT, 1L);
            curl_easy_setopt(pCurl, CURLOPT_FORBID_REUSE, 1L);
            nFailed += curl_easy_perform(pCurl) != CURLE_OK || strGot.size() != kPictureLen;
        });
    curl_easy_cleanup(pCurl);
    state.counters["failed"] = nFailed;
    state.counters["sdk_big_allocs_per_call"] = nCalls > 0 ? static_cast<double>(g_nBigAllocs.load()) / nCalls : 0;
    NET_Logout(dwHandle);
    pRec->ClearLog();
}
BENCHMARK(BM_GetPicDataBesideCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
