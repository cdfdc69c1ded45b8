// One request slot for the whole process. The request names its proxy rather
// than its port: a port number freed and taken again meanwhile must not hand
// the picture of another stream to the old request. The proxy's destructor
// settles the slot before anything of the proxy goes.
#include "core/proxy/vxsnapworker.h"

#include <pthread.h>
#include <string.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"
#include "rdxlog.h"
#include "ulx/ulxbase.h"
#include "ulx/ulxos.h"

namespace {
// Below 50: time-critical.
const uint32_t kWorkerPriority = 15;
const int kIdleMs = 10;
const uint32_t kEndWaitMs = 10000;
// The codec library's JPEG encoder runs on this stack.
const uint32_t kWorkerStack = 1024 * 1024;

enum ESnapStage { kIdle, kQueued, kTaking, kReporting };

struct TSnapWorker {
    std::mutex tLock;
    std::condition_variable tChanged;
    ULX_TASK_HANDLE hThread = nullptr;
    std::thread::id tThreadId;
    bool bQuit = false;
    ESnapStage eStage = kIdle;
    CVXDevProxy *pProxy = nullptr;
    char szPath[VXSNAP_PATH_MAX] = {};
    int nKind = 0;
    int nWidth = 0;
    int nHeight = 0;
};

// Never freed: the thread may still wait on it while the process ends.
TSnapWorker &Worker()
{
    static TSnapWorker *s_pWorker = new TSnapWorker;
    return *s_pWorker;
}

void *SnapWorkerMain(void *pParam)
{
    TSnapWorker &w = *static_cast<TSnapWorker *>(pParam);
    // Named so that a look at the process's threads finds it.
    pthread_setname_np(pthread_self(), VXSNAP_THREAD_NAME);
    std::unique_lock<std::mutex> tGuard(w.tLock);
    w.tThreadId = std::this_thread::get_id();
    while (!w.bQuit) {
        if (w.eStage != kQueued) {
            w.tChanged.wait_for(tGuard, std::chrono::milliseconds(kIdleMs));
            continue;
        }
        CVXDevProxy *p = w.pProxy;
        char szPath[VXSNAP_PATH_MAX];
        memcpy(szPath, w.szPath, sizeof(szPath));
        const int nKind = w.nKind;
        const int nWidth = w.nWidth;
        const int nHeight = w.nHeight;
        w.eStage = kTaking;
        tGuard.unlock();
        const int nError = p->SnapshotInter(nWidth, nHeight, szPath, nKind) ? 0 : p->m_nLastError;
        tGuard.lock();
        w.eStage = kReporting;
        w.tChanged.notify_all();
        tGuard.unlock();
        p->ReportSnapshotDone(nError);
        tGuard.lock();
        // The report may have freed the port (the destructor then forgot the
        // proxy here); p is not touched again.
        w.pProxy = nullptr;
        w.eStage = kIdle;
        w.tChanged.notify_all();
    }
    return nullptr;
}
}  // namespace

int SnapWorkerPost(CVXDevProxy *pProxy, const char *szPath, int nKind, int nWidth, int nHeight)
{
    TSnapWorker &w = Worker();
    std::lock_guard<std::mutex> tGuard(w.tLock);
    if (w.eStage != kIdle) {
        return 1;
    }
    if (w.hThread == nullptr) {
        w.bQuit = false;
        w.hThread = UlxTaskCreate(SnapWorkerMain, kWorkerStack, kWorkerPriority, &w, nullptr);
        if (w.hThread == nullptr) {
            return 8;
        }
    }
    if (strlen(szPath) >= sizeof(w.szPath)) {
        return 1;
    }
    memcpy(w.szPath, szPath, strlen(szPath) + 1);
    w.nKind = nKind;
    w.nWidth = nWidth;
    w.nHeight = nHeight;
    w.pProxy = pProxy;
    w.eStage = kQueued;
    w.tChanged.notify_all();
    return 0;
}

bool SnapWorkerPending(void)
{
    TSnapWorker &w = Worker();
    std::lock_guard<std::mutex> tGuard(w.tLock);
    return w.eStage != kIdle;
}

bool SnapWorkerReading(const CVXDevProxy *pProxy)
{
    TSnapWorker &w = Worker();
    std::lock_guard<std::mutex> tGuard(w.tLock);
    return w.pProxy == pProxy && (w.eStage == kQueued || w.eStage == kTaking);
}

void SnapWorkerRelease(const CVXDevProxy *pProxy)
{
    TSnapWorker &w = Worker();
    std::unique_lock<std::mutex> tGuard(w.tLock);
    if (w.pProxy != pProxy) {
        return;
    }
    if (w.eStage == kQueued) {
        w.pProxy = nullptr;
        w.eStage = kIdle;
        w.tChanged.notify_all();
        return;
    }
    if (std::this_thread::get_id() == w.tThreadId) {
        // Freed from its own report: the worker is done with it.
        w.pProxy = nullptr;
        return;
    }
    w.tChanged.wait(tGuard, [&] { return w.pProxy != pProxy; });
}

void SnapWorkerEnd(void)
{
    TSnapWorker &w = Worker();
    ULX_TASK_HANDLE h = nullptr;
    {
        std::lock_guard<std::mutex> tGuard(w.tLock);
        h = w.hThread;
        if (h == nullptr) {
            return;
        }
        w.bQuit = true;
        w.tChanged.notify_all();
    }
    if (!UlxOsThreadWait(h, kEndWaitMs)) {
        // A thread cannot be ended safely from outside: it finishes on its own.
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "<%s> snapshot worker did not quit, given up", "SnapWorkerEnd");
    }
    UlxOsThreadClose(h);
    std::lock_guard<std::mutex> tGuard(w.tLock);
    w.hThread = nullptr;
    w.tThreadId = std::thread::id();
}
