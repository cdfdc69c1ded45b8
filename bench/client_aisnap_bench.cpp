// The AI snapshot pane's fetch of the recorder's recent detections: the
// process's peak heap growth while it fetches 10 records (20 pictures; the
// recorder answers at most 10) and 1 record, beside the same pictures fetched by bare NET_GetPicData calls into
// one caller buffer, in the same run; and the model changes a burst of 16
// pushes makes, beside the one change per push of a list that inserts at once.
#include <malloc.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>
#include <vector>

#include <QApplication>
#include <QStandardItemModel>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "clientlogin.h"
#include "datamgr.h"
#include "netsdkctrllib.h"
#include "previewaisnappane.h"
#include "recsim_fixture.h"
#include "ulx/debuglog.h"

extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void __libc_free(void *);

namespace {

std::atomic<long long> g_nHeap{0};
std::atomic<long long> g_nPeak{0};

void NoteGrow(void *p)
{
    if (p == nullptr) {
        return;
    }
    const long long n = g_nHeap.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                        static_cast<long long>(malloc_usable_size(p));
    long long nPeak = g_nPeak.load(std::memory_order_relaxed);
    while (n > nPeak && !g_nPeak.compare_exchange_weak(nPeak, n)) {
    }
}

void NoteShrink(void *p)
{
    if (p != nullptr) {
        g_nHeap.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    }
}

}  // namespace

// Every block of the process is counted while it lives; glibc does the work.
extern "C" void *malloc(size_t n)
{
    void *p = __libc_malloc(n);
    NoteGrow(p);
    return p;
}
extern "C" void *calloc(size_t n, size_t nSize)
{
    void *p = __libc_calloc(n, nSize);
    NoteGrow(p);
    return p;
}
extern "C" void *realloc(void *pOld, size_t n)
{
    NoteShrink(pOld);
    void *p = __libc_realloc(pOld, n);
    NoteGrow(p != nullptr ? p : (n != 0 ? pOld : nullptr));
    return p;
}
extern "C" void free(void *p)
{
    NoteShrink(p);
    __libc_free(p);
}

namespace {

const int kPicLen = 200000;

// Runs the event loop until fnDone holds or nMs passed.
template <class F>
bool WaitFor(F fnDone, int nMs)
{
    QElapsedTimer tTimer;
    tTimer.start();
    while (!fnDone() && tTimer.elapsed() < nMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return fnDone();
}

void Wait(int nMs)
{
    WaitFor([]() { return false; }, nMs);
}
CRecSim *g_pRec = nullptr;
uint32_t g_dwLogin = 0;
CPreviewAiSnapPane *g_pPane = nullptr;

std::string Path(int nRecord, bool bOrig)
{
    return "/aiu/snap/bench" + std::to_string(nRecord) + (bOrig ? "_orig.jpg" : "_small.jpg");
}

// nRecords recent detections on channel 1, each with two served pictures of kPicLen bytes.
bool SetRecent(int nRecords)
{
    nlohmann::json tPictures = nlohmann::json::object();
    nlohmann::json tEvents = nlohmann::json::array();
    const QByteArray byteBase64 = QByteArray(kPicLen, 'x').toBase64();
    for (int i = 0; i < nRecords; i++) {
        tPictures[Path(i, false)] = byteBase64.toStdString();
        tPictures[Path(i, true)] = byteBase64.toStdString();
        tEvents.push_back({{"kind", "face"},
                           {"msg",
                            {{"AisMsgNotify",
                              {{"PushMsg",
                                {{"DetectInfo",
                                  {{"ChnID", 1},
                                   {"SmallFile", {{"Path", Path(i, false)}}},
                                   {"OrigFile", {{"Path", Path(i, true)}}}}}}}}}}}});
    }
    return g_pRec->Reset() && g_pRec->SetState({{"ctrllib", {{"pictures", tPictures}}},
                                                {"recent", {{"detect", tEvents}}}}) &&
           ClientLogin(g_pRec->Port(), &g_dwLogin) == 0;
}

double Mb(long long n)
{
    return static_cast<double>(n) / (1024.0 * 1024.0);
}

void BM_AiSnapFetchPeakHeap(benchmark::State &state)
{
    const int nRecords = static_cast<int>(state.range(0));
    if (!SetRecent(nRecords)) {
        state.SkipWithError("no session at the demo recorder");
        return;
    }
    g_pPane->OnLoginFinish();
    long long nOurs = 0;
    long long nRef = 0;
    int nBad = 0;
    for (auto _ : state) {
        g_pPane->ClearList();
        Wait(1);
        g_nPeak = g_nHeap.load();
        const long long nStart = g_nHeap.load();
        g_pPane->OnGetRecentDetectSnapList();
        nOurs = std::max(nOurs, g_nPeak.load() - nStart);
        nBad += g_pPane->PendingCount() != nRecords;
        Wait(400);  // the refresh moves them into the list (not measured)

        // The reference: the same pictures, bare, into one buffer of the caller's.
        state.PauseTiming();
        g_nPeak = g_nHeap.load();
        const long long nRefStart = g_nHeap.load();
        std::vector<char> vBuf(AISNAP_PICBUF_LEN);
        for (int i = 0; i < nRecords; i++) {
            for (bool bOrig : {false, true}) {
                TNetPicData tPic;
                memset(&tPic, 0, sizeof(tPic));
                tPic.pszPicData = vBuf.data();
                tPic.nPicDataLen = static_cast<int32_t>(vBuf.size());
                nBad += NET_GetPicData(g_dwLogin, Path(i, bOrig).c_str(), &tPic) != 0 || tPic.nPicDataLen != kPicLen;
            }
        }
        nRef = std::max(nRef, g_nPeak.load() - nRefStart);
        state.ResumeTiming();
    }
    g_pPane->ClearList();
    ClientLogout(g_dwLogin);
    if (nBad != 0) {
        state.SkipWithError("a fetch missed records or pictures");
    }
    state.counters["peak_MB"] = Mb(nOurs);
    state.counters["bare_getpicdata_peak_MB"] = Mb(nRef);
    state.counters["pictures"] = 2.0 * nRecords;
}
BENCHMARK(BM_AiSnapFetchPeakHeap)->Arg(10)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_AiSnapPushBurst(benchmark::State &state)
{
    const int nBurst = 16;
    int nChanges = 0;
    bool bInChange = false;
    QObject tContext;
    // Rows inserted in one pass of the event loop are one change of the list.
    QObject::connect(g_pPane->Model(), &QAbstractItemModel::rowsInserted, &tContext, [&]() {
        if (!bInChange) {
            bInChange = true;
            nChanges++;
            QTimer::singleShot(0, &tContext, [&]() { bInChange = false; });
        }
    });
    if (!SetRecent(0)) {
        state.SkipWithError("no session at the demo recorder");
        return;
    }
    g_pPane->OnLoginFinish();
    int nRuns = 0;
    for (auto _ : state) {
        g_pPane->ClearList();
        for (int i = 0; i < nBurst; i++) {
            TNetDetectSnapItem tItem;
            memset(&tItem, 0, sizeof(tItem));
            tItem.nChnId = 1 + i % 4;
            tItem.eDetectType = DETECT_TYPE_FACE;
            g_pPane->PushItem(tItem);
        }
        WaitFor([]() { return g_pPane->Model()->rowCount() == 16; }, 5000);
        Wait(1);
        nRuns++;
    }
    g_pPane->ClearList();
    ClientLogout(g_dwLogin);
    state.counters["model_changes_per_burst"] = static_cast<double>(nChanges) / nRuns;
    state.counters["insert_at_once_changes_per_burst"] = nBurst;
}
BENCHMARK(BM_AiSnapPushBurst)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication tApp(argc, argv);
    benchmark::Initialize(&argc, argv);
    CRecSim tRec;
    if (!tRec.Start()) {
        fprintf(stderr, "recorder: %s\n", tRec.LastError().c_str());
        return 1;
    }
    g_pRec = &tRec;
    StartClientSdk();
    CDataMgr::GetInstance()->start();
    // Log lines would only fill the log queue that no log task empties here.
    for (int nModule = 0; nModule < DEBUGLOG_MODULE_NUM; nModule++) {
        TDebugLogModule *ptLog = DebugLogModule(nModule);
        if (ptLog != nullptr) {
            ptLog->dwStdout = 0;
            ptLog->nRecordLevel = 0;
            ptLog->nForwardLevel = 0;
        }
    }
    g_pPane = new CPreviewAiSnapPane;
    g_pPane->resize(240, 560);
    g_pPane->show();
    benchmark::RunSpecifiedBenchmarks();
    delete g_pPane;
    CDataMgr::GetInstance()->StopThread();
    StopClientSdk();
    return 0;
}
