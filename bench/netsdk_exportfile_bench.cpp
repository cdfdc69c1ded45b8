// The library export's download and import beside libcurl on the same
// demo recorder, same run:
// - NET_CtrlLibExportGetFile of a 5 MB and a 20 MB file beside curl getting
//   the same file: bytes per second of each, and the SDK's peak heap during
//   the call, which must stay flat in the file's size (the file streams
//   through one receive block);
// - a 10 MB import in 1 MB pieces (NET_CtrlLibImportPrepare, ten
//   NET_CtrlLibImportSend) beside curl posting the same ten request bodies.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "benchrecorder.h"
#include "benchvs.h"
#include "core/text/netsdkcodec.h"
#include "netsdk.h"
#include "netsdkctrlport.h"
#include "recsim_fixture.h"
#include "ulx/debuglog.h"

// glibc's own allocator entry points. The replacements below forward to them, because calling
// malloc from inside malloc would recurse without end.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void __libc_free(void *);

namespace {

// Live heap bytes of this process while counting, and their peak.
std::atomic<bool> g_bCounting{false};
// A net change since the last reset, not the whole heap: it can go below zero when blocks
// allocated before the count are freed during it.
std::atomic<long long> g_llLive{0};
std::atomic<long long> g_llPeak{0};

// Runs inside malloc and free on whichever thread calls them, so it must not allocate or take a
// lock that allocates.
void NoteLive(long long llDelta)
{
    if (!g_bCounting.load(std::memory_order_relaxed)) {
        return;
    }
    // fetch_add returns the value before the addition, so the delta is added again to get this
    // thread's new total.
    const long long llNow = g_llLive.fetch_add(llDelta, std::memory_order_relaxed) + llDelta;
    long long llPeak = g_llPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads llPeak, so the loop ends once another thread has stored a higher
    // peak. With llNow 300 and llPeak 200, a rival store of 350 makes the exchange fail, and 300 >
    // 350 then stops the loop.
    while (llNow > llPeak && !g_llPeak.compare_exchange_weak(llPeak, llNow, std::memory_order_relaxed)) {
    }
}

}  // namespace

// Counts the block's usable size, not n, because free only has the pointer and must subtract the
// same figure. A failed allocation counts as 0.
extern "C" void *malloc(size_t n)
{
    void *p = __libc_malloc(n);
    NoteLive(p != nullptr ? static_cast<long long>(malloc_usable_size(p)) : 0);
    return p;
}
extern "C" void *calloc(size_t n, size_t nSize)
{
    void *p = __libc_calloc(n, nSize);
    NoteLive(p != nullptr ? static_cast<long long>(malloc_usable_size(p)) : 0);
    return p;
}
extern "C" void *realloc(void *pOld, size_t n)
{
    // Read before the call, since the old block may be gone afterwards.
    const long long llOld = pOld != nullptr ? static_cast<long long>(malloc_usable_size(pOld)) : 0;
    void *p = __libc_realloc(pOld, n);
    // A null result with n above 0 is a failure that leaves the old block alive, so nothing
    // changes. With n == 0 glibc frees the block, and its whole size is subtracted. Growing from
    // 1000 to 4000 usable bytes adds 3000.
    if (p != nullptr || n == 0) {
        NoteLive((p != nullptr ? static_cast<long long>(malloc_usable_size(p)) : 0) - llOld);
    }
    return p;
}
extern "C" void free(void *p)
{
    if (p != nullptr) {
        // The size has to be read before the block is released.
        NoteLive(-static_cast<long long>(malloc_usable_size(p)));
    }
    __libc_free(p);
}

namespace {

const size_t kPieceLen = 1048576;
const int kImportPieces = 10;

// The reference sends no session: the same handlers behind entries that ask for none.
bool OpenForReference(CRecSim *pRec)
{
    // The wildcard lets the reference fetch whatever file name the export produces. The second
    // entry is added only if the first was accepted.
    return pRec->AddAnswer({{"method", "GET"}, {"path", "/exportctrllib/*"}, {"auth", "none"},
                            {"handler", "exportfile.library"}}) &&
           pRec->AddAnswer({{"method", "POST"}, {"path", "/nvrcgi/ais/ImportCtrlLib/SendData"},
                            {"element", "ImportCtrlLibSendDataReq"}, {"auth", "none"},
                            {"handler", "ctrlport.import_send"}, {"answer", "responsestatus"}});
}

// libcurl's write callback: returning anything but the full byte count would make curl abort the
// transfer.
size_t Count(char *, size_t nSize, size_t nNum, void *pvUser)
{
    *static_cast<long long *>(pvUser) += static_cast<long long>(nSize * nNum);
    return nSize * nNum;
}

// dwUser carries the address of the caller's long long counter, which must stay alive while pieces
// can arrive. Only data pieces add to it.
void OnPiece(u32, s32, uintptr_t dwUser, void *pData, u32, u32)
{
    const TNetDownloadData *pt = static_cast<const TNetDownloadData *>(pData);
    if (pt->eState == DOWNLOADSTATE_DATA) {
        *reinterpret_cast<long long *>(dwUser) += pt->nDataLen;
    }
}

void BM_ExportDownloadBesideCurl(benchmark::State &state)
{
    const long long llSize = state.range(0);
    CRecSim *pRec = benchrec::Recorder();
    const u32 dwHandle = pRec != nullptr && pRec->Reset() ? benchrec::Login(pRec) : 0;
    if (dwHandle == 0 || !OpenForReference(pRec) ||
        !pRec->SetState({{"ctrlport", {{"file_size", llSize}, {"file_count", 1}}}, {"exportfile", {{"pieces", 1}}}})) {
        state.SkipWithError("no session at the demo recorder");
        return;
    }
    TNetCtrlLibExportCfg tCfg;
    memset(&tCfg, 0, sizeof(tCfg));
    strcpy(tCfg.szLibName, "Staff");
    tCfg.eExportType = CTRLLIBEXPORT_WHOLE;
    u32 dwNeed = 0;
    std::unique_ptr<TNetCtrlLibExportFileList> pList(new TNetCtrlLibExportFileList());
    // Prepare comes before the file is created. Exactly one file is required, because each
    // download is checked against the full llSize.
    if (NET_CtrlLibExportPrepare(dwHandle, tCfg, &dwNeed) != NET_OK ||
        NET_CtrlLibExportCreateFile(dwHandle, pList.get()) != NET_OK || pList->nNum != 1) {
        state.SkipWithError("no export file");
        return;
    }
    const std::string strName = pList->aszFileName[0];
    const std::string strUrl = "http://127.0.0.1:" + std::to_string(pRec->Port()) + "/exportctrllib/" + strName;
    CURL *pCurl = curl_easy_init();
    int nFailed = 0;
    long long llPeak = 0;
    benchvs::RunBeside(
        state, static_cast<double>(llSize), "MB_per_s", "curl", 1e6,
        [&] {
            long long llGot = 0;
            // Both counters are cleared before the flag goes up, and the flag drops before the
            // peak is read, so each turn measures only its own window. Allocations by other
            // threads of the process in that window count too.
            g_llLive = 0;
            g_llPeak = 0;
            g_bCounting = true;
            const int nRet =
                NET_CtrlLibExportGetFile(dwHandle, strName.c_str(), OnPiece, reinterpret_cast<uintptr_t>(&llGot));
            g_bCounting = false;
            // Keeps the highest peak of all turns.
            llPeak = llPeak > g_llPeak.load() ? llPeak : g_llPeak.load();
            nFailed += nRet != NET_OK || llGot != llSize;
        },
        [&] {
            long long llGot = 0;
            // A reset clears the options but keeps open connections, so the two connection options
            // below are still needed to make each turn connect anew.
            curl_easy_reset(pCurl);
            curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
            curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, Count);
            curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &llGot);
            curl_easy_setopt(pCurl, CURLOPT_FRESH_CONNECT, 1L);
            curl_easy_setopt(pCurl, CURLOPT_FORBID_REUSE, 1L);
            // curl reports success even for an HTTP error page; the byte count is what exposes a
            // wrong answer.
            nFailed += curl_easy_perform(pCurl) != CURLE_OK || llGot != llSize;
        });
    curl_easy_cleanup(pCurl);
    state.counters["failed"] = nFailed;
    state.counters["sdk_peak_heap_MB"] = static_cast<double>(llPeak) / 1048576.0;
    state.counters["file_MB"] = static_cast<double>(llSize) / 1048576.0;
    // The export task is reached through the login handle, so it is destroyed before the logout.
    NET_DestroyCtrlLibExportTask(dwHandle);
    NET_Logout(dwHandle);
    pRec->ClearLog();
}
BENCHMARK(BM_ExportDownloadBesideCurl)
    ->Arg(5 << 20)
    ->Arg(20 << 20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_ImportPiecesBesideCurl(benchmark::State &state)
{
    CRecSim *pRec = benchrec::Recorder();
    const u32 dwHandle = pRec != nullptr && pRec->Reset() ? benchrec::Login(pRec) : 0;
    if (dwHandle == 0 || !OpenForReference(pRec)) {
        state.SkipWithError("no session at the demo recorder");
        return;
    }
    std::vector<u8> vFile(kPieceLen * kImportPieces);
    for (size_t i = 0; i < vFile.size(); i++) {
        // Repeatable, varied bytes without a random generator: i = 0 gives 0 and i = 1 gives 187.
        vFile[i] = static_cast<u8>((i * 2654435761u) >> 13);
    }
    // The reference's bodies: the same request element, Base64 as the SDK writes it.
    std::vector<std::string> vBodies;
    // Base64 writes 4 characters per started group of 3 bytes. For 1048576 bytes that is 1398104
    // characters plus the ending zero; the division rounds down to 1398100, and the 8 extra bytes
    // cover the rest.
    std::vector<char> vB64(kPieceLen / 3 * 4 + 8);
    for (int i = 0; i < kImportPieces; i++) {
        Base64Encode(vB64.data(), vFile.data() + i * kPieceLen, kPieceLen);
        // Position and length count raw file bytes, not Base64 characters: piece 3 starts at
        // 3145728. The buffer is appended as a C string, so it relies on the encoder's ending
        // zero.
        vBodies.push_back("<contentroot><ImportCtrlLibSendDataReq><FileName>lib.db</FileName><DataBeginPos>" +
                          std::to_string(i * kPieceLen) + "</DataBeginPos><DataBuf>" + vB64.data() +
                          "</DataBuf><DateLen>" + std::to_string(kPieceLen) +
                          "</DateLen></ImportCtrlLibSendDataReq></contentroot>");
    }
    const std::string strUrl =
        "http://127.0.0.1:" + std::to_string(pRec->Port()) + "/nvrcgi/ais/ImportCtrlLib/SendData";
    CURL *pCurl = curl_easy_init();
    // The recorder sends no interim 100 answer: curl would wait a second for it before every body.
    curl_slist *ptHeaders = curl_slist_append(nullptr, "Expect:");
    int nFailed = 0;
    benchvs::RunBeside(
        state, static_cast<double>(vFile.size()), "MB_per_s", "curl", 1e6,
        [&] {
            // Each SDK turn starts a new import of the full size before sending its pieces.
            nFailed += NET_CtrlLibImportPrepare(dwHandle, static_cast<u32>(vFile.size())) != NET_OK;
            for (int i = 0; i < kImportPieces; i++) {
                TNetCtrlLibImportData tData;
                memset(&tData, 0, sizeof(tData));
                strcpy(tData.szFileName, "lib.db");
                tData.nDataBeginPos = static_cast<s32>(i * kPieceLen);
                tData.nDataLen = static_cast<s32>(kPieceLen);
                // Points into vFile, which outlives the calls; the piece is not copied here.
                tData.pData = vFile.data() + i * kPieceLen;
                nFailed += NET_CtrlLibImportSend(dwHandle, tData) != NET_OK;
            }
        },
        [&] {
            // Into the import that the SDK prepared: the same pieces once more.
            for (const std::string &strBody : vBodies) {
                long long llGot = 0;
                curl_easy_reset(pCurl);
                curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
                // libcurl does not copy the body, so the string in vBodies must live until the
                // transfer ends. The header list is likewise only referenced and is freed after
                // the handle.
                curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, strBody.c_str());
                curl_easy_setopt(pCurl, CURLOPT_POSTFIELDSIZE, static_cast<long>(strBody.size()));
                curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, ptHeaders);
                curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, Count);
                curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &llGot);
                curl_easy_setopt(pCurl, CURLOPT_FRESH_CONNECT, 1L);
                curl_easy_setopt(pCurl, CURLOPT_FORBID_REUSE, 1L);
                long nCode = 0;
                nFailed += curl_easy_perform(pCurl) != CURLE_OK;
                curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &nCode);
                // An HTTP error still returns CURLE_OK, hence the separate status check. A post
                // that gets no answer leaves nCode at 0 and so adds 2 to the failures.
                nFailed += nCode != 200;
            }
        });
    curl_easy_cleanup(pCurl);
    curl_slist_free_all(ptHeaders);
    // Read before the import task is destroyed: the recorder's own count must equal the full
    // 10485760 bytes.
    const nlohmann::json tImport = pRec->GetState()["ctrlport"]["import"];
    nFailed += tImport["assembled"] != vFile.size();
    state.counters["failed"] = nFailed;
    NET_DestroyCtrlLibImportTask(dwHandle);
    NET_Logout(dwHandle);
    pRec->ClearLog();
}
BENCHMARK(BM_ImportPiecesBesideCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
