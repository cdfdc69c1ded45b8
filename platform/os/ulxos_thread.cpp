// Threads on pthreads. A handle is shared by the thread and its owner, so
// either side may finish first; timed waits use a condition variable because
// pthread_join has no time limit.
// A thread counts as finished only once its thread-local clean-up has run:
// libraries free their per-thread state (the TLS library's random generators
// and error queue, for one) in key destructors after the thread's function has
// returned. An owner told any earlier could end the process before that, and
// the state would be lost.
// After that the thread still frees its thread-local blocks in the C library
// before it is gone; a wait returns only once it is gone (within the wait's
// bound), so an owner that then ends the process never meets it half-way (the
// leak checker at exit reads every thread's thread-local blocks).
#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "ulx/ulxos.h"

struct TUlxOsThread {
    pthread_t tThread;
    ULX_TASK_ENTRY pfEntry;
    void *pParam;
    std::atomic<u32> dwTid{0};
    std::mutex tLock;
    std::condition_variable tCond;
    bool bStarted = false;
    bool bFinished = false;
    std::atomic<int> nRefs{2};  // the thread and the owner's handle
    bool bEndDeferred = false;   // the end key's destructor has asked for another round
};

static void ThreadRelease(TUlxOsThread *pt)
{
    if (pt->nRefs.fetch_sub(1) == 1) {
        delete pt;
    }
}

static void ThreadFinished(TUlxOsThread *pt)
{
    {
        std::lock_guard<std::mutex> g(pt->tLock);
        pt->bFinished = true;
    }
    pt->tCond.notify_all();
    ThreadRelease(pt);
}

static pthread_key_t g_tEndKey;
static bool g_bEndKey = false;
static pthread_once_t g_tEndKeyOnce = PTHREAD_ONCE_INIT;

// Key destructors run in rounds, each key once per round while it holds a
// value. This one sets itself again once: in its second round every
// destructor of the first (the other libraries') has run.
static void ThreadEndDestructor(void *pArg)
{
    TUlxOsThread *pt = static_cast<TUlxOsThread *>(pArg);
    if (!pt->bEndDeferred) {
        pt->bEndDeferred = true;
        if (pthread_setspecific(g_tEndKey, pt) == 0) {
            return;
        }
    }
    ThreadFinished(pt);
}

static void EndKeyCreate()
{
    g_bEndKey = pthread_key_create(&g_tEndKey, ThreadEndDestructor) == 0;
}

static void *ThreadMain(void *pArg)
{
    TUlxOsThread *pt = static_cast<TUlxOsThread *>(pArg);
    {
        std::lock_guard<std::mutex> g(pt->tLock);
        pt->dwTid = static_cast<u32>(syscall(SYS_gettid));
        pt->bStarted = true;
    }
    pt->tCond.notify_all();
    const bool bAtEnd = g_bEndKey && pthread_setspecific(g_tEndKey, pt) == 0;
    pt->pfEntry(pt->pParam);
    if (!bAtEnd) {
        ThreadFinished(pt);
    }
    return nullptr;
}

// 64-bit frames are larger than the ones the platform's stack sizes were
// chosen for, and glibc has a floor of its own: double the request, at least 64 KiB.
static size_t EffectiveStackSize(u32 dwStackSize)
{
    size_t n = static_cast<size_t>(dwStackSize) * 2;
    if (n < 65536) {
        n = 65536;
    }
    long lPage = sysconf(_SC_PAGESIZE);
    if (lPage > 0) {
        n = (n + static_cast<size_t>(lPage) - 1) / static_cast<size_t>(lPage) * static_cast<size_t>(lPage);
    }
    return n;
}

ULX_TASK_HANDLE UlxOsThreadCreate(ULX_TASK_ENTRY pfEntry, void *pParam, u32 dwStackSize, u32 *pdwThreadId)
{
    if (pfEntry == nullptr) {
        return nullptr;
    }
    pthread_once(&g_tEndKeyOnce, EndKeyCreate);
    TUlxOsThread *pt = new (std::nothrow) TUlxOsThread;
    if (pt == nullptr) {
        return nullptr;
    }
    pt->pfEntry = pfEntry;
    pt->pParam = pParam;
    pthread_attr_t tAttr;
    pthread_attr_init(&tAttr);
    pthread_attr_setstacksize(&tAttr, EffectiveStackSize(dwStackSize));
    pthread_attr_setdetachstate(&tAttr, PTHREAD_CREATE_DETACHED);
    int nRet = pthread_create(&pt->tThread, &tAttr, ThreadMain, pt);
    pthread_attr_destroy(&tAttr);
    if (nRet != 0) {
        delete pt;
        errno = nRet;
        return nullptr;
    }
    // The thread id is known only once the thread runs; callers use it at once.
    {
        std::unique_lock<std::mutex> g(pt->tLock);
        pt->tCond.wait(g, [pt] { return pt->bStarted; });
    }
    if (pdwThreadId != nullptr) {
        *pdwThreadId = pt->dwTid;
    }
    return pt;
}

// Raising a priority needs privileges that a normal user lacks; a refusal is
// reported once per process copy and otherwise ignored.
void UlxOsThreadSetPriority(ULX_TASK_HANDLE hThread, int nPriority)
{
    static std::atomic<bool> s_bReported{false};
    if (hThread == nullptr) {
        return;
    }
    int nNice = 0;
    switch (nPriority) {
    case ULX_THREAD_PRIORITY_TIME_CRITICAL: nNice = -10; break;
    case ULX_THREAD_PRIORITY_HIGHEST: nNice = -5; break;
    case ULX_THREAD_PRIORITY_ABOVE_NORMAL: nNice = -2; break;
    case ULX_THREAD_PRIORITY_NORMAL: nNice = 0; break;
    case ULX_THREAD_PRIORITY_BELOW_NORMAL: nNice = 2; break;
    default: nNice = 5; break;  // gentle: a busy machine must not starve the log task
    }
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(hThread->dwTid.load()), nNice) != 0) {
        if (!s_bReported.exchange(true)) {
            printf("Ulx: thread priority %d not applied (errno %d), running at the default\n", nPriority, errno);
        }
    }
}

// Until the finished thread has left the process, at most until the deadline.
static void WaitGone(u32 dwTid, std::chrono::steady_clock::time_point tDeadline)
{
    char achTask[64];
    snprintf(achTask, sizeof(achTask), "/proc/self/task/%u", dwTid);
    while (access(achTask, F_OK) == 0 && std::chrono::steady_clock::now() < tDeadline) {
        usleep(200);
    }
}

BOOL UlxOsThreadWait(ULX_TASK_HANDLE hThread, u32 dwMs)
{
    if (hThread == nullptr) {
        return TRUE;
    }
    auto tDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMs);
    {
        std::unique_lock<std::mutex> g(hThread->tLock);
        if (dwMs == ULX_WAIT_FOREVER) {
            hThread->tCond.wait(g, [hThread] { return hThread->bFinished; });
            // a finished thread leaves within moments: a wait without a bound gives it a second
            tDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        } else if (!hThread->tCond.wait_until(g, tDeadline, [hThread] { return hThread->bFinished; })) {
            return FALSE;
        }
    }
    if (hThread->dwTid.load() != static_cast<u32>(syscall(SYS_gettid))) {
        WaitGone(hThread->dwTid.load(), tDeadline);
    }
    return TRUE;
}

void UlxOsThreadClose(ULX_TASK_HANDLE hThread)
{
    if (hThread != nullptr) {
        ThreadRelease(hThread);
    }
}

u32 UlxOsThreadId(ULX_TASK_HANDLE hThread)
{
    return hThread == nullptr ? 0 : hThread->dwTid.load();
}

u32 UlxOsCurrentThreadId(void)
{
    return static_cast<u32>(syscall(SYS_gettid));
}

void UlxOsSleep(u32 dwMs)
{
    struct timespec ts;
    ts.tv_sec = dwMs / 1000;
    ts.tv_nsec = static_cast<long>(dwMs % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}
