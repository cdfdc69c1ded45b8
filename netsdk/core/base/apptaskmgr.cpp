// The task manager: hands out tasks (reusing idle ones), ends them all on
// destruction, and shows them.
#include <condition_variable>
#include <mutex>
#include <new>

#include "appbaselog.h"
#include "applockint.h"
#include "appmemblock.h"
#include "appshowtext.h"
#include "apptaskint.h"

// Keeps the tasks of one manager in an active and an idle list, both guarded by the manager's
// lock. A request for a task reuses one from the idle list or creates one, then links it into the
// active list. Destruction sets bQuit, queues a quit event to the listed tasks, waits for their
// threads and frees them. Tasks that end outside the lists are tracked by a count with its own
// mutex, and the manager is freed only once that count is zero. The show functions print both
// lists under the same manager lock.
struct TAppTaskEnding {
    std::mutex tLock;
    std::condition_variable tCond;
    uint32_t dwCount = 0;
};

// The caller holds the manager's lock, which AppTaskMgrDestroy takes before it waits, so a task
// counted earlier is not missed there.
void AppTaskEndingAdd(HAppTaskMgr hTaskMgr)
{
    std::lock_guard<std::mutex> g(hTaskMgr->ptEnding->tLock);
    hTaskMgr->ptEnding->dwCount++;
}

void AppTaskEndingDone(HAppTaskMgr hTaskMgr)
{
    TAppTaskEnding *pt = hTaskMgr->ptEnding;
    std::lock_guard<std::mutex> g(pt->tLock);
    // Each call must match one earlier AppTaskEndingAdd. The count is unsigned: one call too many
    // at 0 would wrap it to 4294967295 and the destruction would keep waiting.
    pt->dwCount--;
    pt->tCond.notify_all();  // under the lock: the waiter cannot free it before this returns
}

namespace {
const uint32_t kShowLockWaitMs = 1000;

// Waits for a task's thread to finish its running event, then destroys the task.
void DestroyTaskOfManager(void *pData, void *)
{
    // Runs as the list's callback for each stored task, without the manager's lock. QueueQuit must
    // have gone through the list before, since its event is what brings the thread to its end and
    // the wait for the thread has no time limit.
    HAppTask hTask = static_cast<HAppTask>(pData);
    if (hTask == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: NULL Task Found.\n", "AppTaskMgrDestroy");
        return;
    }
    AppLockTakeByTime(hTask->hExitSem, 0);
    // The thread still gives its locks back after the signal: its records live until it has ended.
    UlxOsThreadWait(hTask->hThread, ULX_WAIT_FOREVER);
    _AppTaskDestroy(hTask);
}

// The caller holds the manager's lock, so the list cannot change during the walk. The event
// carries the highest of the three priorities and is marked internal, so it is never handed to a
// handler as dropped.
void QueueQuit(HAppDoubleList hList)
{
    for (TAppDoubleNode *pt = hList->ptHead; pt != nullptr; pt = pt->ptNext) {
        _AppTaskSendEvent(static_cast<HAppTask>(pt->pData), APP_TASK_EVENT_SYS, nullptr,
                          _AppTaskGoForTerminateHandler, nullptr, APP_TASK_PRIO_QUIT, 1, 1);
    }
}

// Needs the manager's lock held by the caller. Writes phTask only on success, so after a failure
// it keeps the null set by AppTaskMgrNewTask.
uint32_t NewTaskLocked(HAppTaskMgr hMgr, const char *szName, uint32_t dwMaxEventNum, uint32_t dwStackSize,
                       uint32_t dwMemPoolSize, uint32_t dwIdleTimeout, PFAppTaskHandler pfnHandler, void *pvContext,
                       HAppTask *phTask)
{
    static const char *const kszFunc = "AppTaskMgrNewTask";
    // bQuit is set under the same lock before the quit events are queued. A task added after that
    // would get no quit event, and the destruction would wait for its thread without end.
    if (hMgr->bQuit) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: TaskMgr is being destroyed\n", kszFunc);
        return APP_ERR_INVALID;
    }
    // Only active tasks are compared with the limit, because an idle one would be reused rather
    // than added to.
    if (hMgr->hTaskList->dwSize >= hMgr->hTaskList->dwMaxSize) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: Task Max Num %lu reach: %d\n", kszFunc,
                static_cast<unsigned long>(hMgr->hTaskList->dwMaxSize), APP_ERR_NO_MEMORY);
        return APP_ERR_NO_MEMORY;
    }
    HAppTask hTask = nullptr;
    uint32_t dwRet;
    // A reused task is not given dwStackSize or dwMemPoolSize: these two count only when a task is
    // created. The other settings are replaced through _AppTaskRefreshArg.
    if (hMgr->hIdleTaskList->ptTail != nullptr) {
        void *pv = nullptr;
        dwRet = AppDoubleListRemove(hMgr->hIdleTaskList, hMgr->hIdleTaskList->ptTail, &pv);
        if (dwRet != APP_OK) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppDoubleListRemove failed: %d\n", kszFunc, static_cast<int>(dwRet));
            return dwRet;
        }
        hTask = static_cast<HAppTask>(pv);
        // The old node left the idle list with the removal; the insertion below stores the new
        // one.
        hTask->ptNode = nullptr;
        hTask->bIdleListed = 0;
        APP_LOG(APP_LOG_INF, "[AB INF] %s: Reuse Task: %p\n", kszFunc, static_cast<void *>(hTask));
        dwRet = _AppTaskRefreshArg(hTask, szName, dwMaxEventNum, dwIdleTimeout, pfnHandler, pvContext);
        if (dwRet != APP_OK) {
            // The task is in neither list by now, so the list walk of the destruction would not
            // find it. Its own thread has to destroy it.
            _AppTaskEnd(hTask);
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: _AppTaskRefreshArg failed: %d %p destroyed\n", kszFunc,
                    static_cast<int>(dwRet), static_cast<void *>(hTask));
            return dwRet;
        }
    } else {
        // Reached only with an empty idle list and room in the active one, so this never takes
        // both lists together past the maximum. With a maximum of 8, 5 active and 0 idle become 6;
        // with 5 active and 3 idle, a task is reused and the total stays 8.
        dwRet = _AppTaskCreate(hMgr, szName, dwMaxEventNum, dwStackSize, dwMemPoolSize, dwIdleTimeout, pfnHandler,
                               pvContext, &hTask);
        if (dwRet != APP_OK) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: _AppTaskCreate failed: %d\n", kszFunc, static_cast<int>(dwRet));
            return dwRet;
        }
        APP_LOG(APP_LOG_INF, "[AB INF] %s: _AppTaskCreate: %s %p\n", kszFunc, szName != nullptr ? szName : "",
                static_cast<void *>(hTask));
    }
    dwRet = AppDoubleListInsertAfter(hMgr->hTaskList, nullptr, hTask, &hTask->ptNode);
    if (dwRet != APP_OK) {
        _AppTaskEnd(hTask);
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppDoubleListInsertAfter failed: %d %p destroyed\n", kszFunc,
                static_cast<int>(dwRet), static_cast<void *>(hTask));
        return dwRet;
    }
    *phTask = hTask;
    return APP_OK;
}

// Needs the task's lock, which guards the timers. Ended timers wait in a separate list and are not
// counted.
uint32_t RunningTimers(HAppTask hTask)
{
    return hTask->hTimerMgr->hTimerList->dwSize;
}

void ShowTaskLine(CAppShowText &tText, HAppTask hTask, bool bActive)
{
    // Locks are taken in the order manager, task, queue. The queue's lock is held just to copy
    // three counters that fit together, while the task's lock stays until the end because the
    // name, last event and timers are read during formatting.
    AppLockEnter(hTask->hLock);
    HAppQueue hQueue = hTask->hEventQueue;
    AppLockEnter(hQueue->hLock);
    unsigned long ulSize = hQueue->dwSize, ulMax = hQueue->dwMaxSize, ulTop = hQueue->dwTop;
    AppLockLeave(hQueue->hLock);
    const char *szName = hTask->szName != nullptr ? hTask->szName : "";
    void *pvThread = reinterpret_cast<void *>(static_cast<uintptr_t>(hTask->dwThreadId));
    if (!bActive) {
        tText.Line("Task(%p) Name(%s) Thread(%ld %p) %s Timeout(%lums) EventListSize(%lu/ MAX %lu/ TOP %lu)\n",
                   static_cast<void *>(hTask), szName, static_cast<long>(hTask->dwThreadId), pvThread,
                   AppTaskStateName(hTask->eState), static_cast<unsigned long>(hTask->dwIdleTimeout), ulSize, ulMax,
                   ulTop);
        AppLockLeave(hTask->hLock);
        return;
    }
    const TAppTaskEvent &t = hTask->tLastEvent;
    tText.Line("Task(%p) Name(%s) Thread(%ld %p) %s Timeout(%lums) EventListSize(%lu/ MAX %lu/ TOP %lu) Timer(%d) "
               "LastHandler(%p Type:%d Arg:%p Context:%p)\n",
               static_cast<void *>(hTask), szName, static_cast<long>(hTask->dwThreadId), pvThread,
               AppTaskStateName(hTask->eState), static_cast<unsigned long>(hTask->dwIdleTimeout), ulSize, ulMax, ulTop,
               static_cast<int>(RunningTimers(hTask)), reinterpret_cast<void *>(t.pfnHandler),
               static_cast<int>(t.dwType), t.pvArg, t.pvContext);
    // One tick value serves all timers of the task, so their remaining times can be compared.
    uint32_t dwNow = AppGetTick();
    for (TAppDoubleNode *pt = hTask->hTimerMgr->hTimerList->ptHead; pt != nullptr; pt = pt->ptNext) {
        HAppTimer hTimer = static_cast<HAppTimer>(pt->pData);
        // Signed, so a timer that is due but has not been fired yet shows below zero: a timeout of
        // 500 with 620 ms gone gives -120. The list is in order of setting, so these values need
        // not rise from line to line.
        long lRemain = static_cast<long>(hTimer->dwTimeout) - static_cast<long>(AppTickDiff(hTimer->dwStartTick, dwNow));
        tText.Line("Task(%p) Timer(%p)  Handler(%p) Timeout(%lums) RemainTime(%ldms)\n", static_cast<void *>(hTask),
                   static_cast<void *>(hTimer), reinterpret_cast<void *>(hTimer->pfnHandler),
                   static_cast<unsigned long>(hTimer->dwTimeout), lRemain);
    }
    AppLockLeave(hTask->hLock);
}

void ShowTaskPools(HAppDoubleList hList, PFAppPrint pfnPrint, void *pArg)
{
    for (TAppDoubleNode *pt = hList->ptHead; pt != nullptr; pt = pt->ptNext) {
        HAppTask hTask = static_cast<HAppTask>(pt->pData);
        CAppShowText tLine(pfnPrint, pArg);
        tLine.Line("\nTask(%p) Name(%s) Thread(%ld %p) MemPool(%p)", static_cast<void *>(hTask),
                   hTask->szName != nullptr ? hTask->szName : "", static_cast<long>(hTask->dwThreadId),
                   reinterpret_cast<void *>(static_cast<uintptr_t>(hTask->dwThreadId)),
                   static_cast<void *>(hTask->hMemPool));
        // AppMemPoolShow prints through pfnPrint itself, so the heading must be flushed first to
        // appear above its pool.
        tLine.Flush();
        AppMemPoolShow(hTask->hMemPool, pfnPrint, pArg);
    }
}
}  // namespace

uint32_t AppTaskMgrCreate(HAppMemPool hMemPool, uint32_t dwMaxTaskNum, uint32_t dwTimeout, HAppTaskMgr *phTaskMgr)
{
    if (phTaskMgr == nullptr) {
        return APP_ERR_INVALID;
    }
    *phTaskMgr = nullptr;
    // The manager, its lock and its lists come from hMemPool, which therefore has to outlive the
    // manager. ptEnding comes from the C++ heap instead and is released with delete.
    HAppTaskMgr hMgr = static_cast<HAppTaskMgr>(APP_MALLOC(hMemPool, sizeof(TAppTaskMgr)));
    if (hMgr == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppMemPoolMalloc failed\n", __func__);
        return APP_ERR_NO_MEMORY;
    }
    *hMgr = TAppTaskMgr{dwTimeout, nullptr, nullptr, nullptr, hMemPool, 0, new (std::nothrow) TAppTaskEnding};
    // A failed allocation of ptEnding is turned into an error code here, so it takes the same
    // cleanup path as the later steps.
    uint32_t dwRet = hMgr->ptEnding != nullptr ? AppLockCreate(hMemPool, 1, 1, 0, &hMgr->hLock) : APP_ERR_NO_MEMORY;
    if (dwRet != APP_OK) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppLockCreate failed %d\n", __func__, static_cast<int>(dwRet));
    } else if ((dwRet = AppDoubleListCreate(hMemPool, dwMaxTaskNum, 0, &hMgr->hTaskList)) != APP_OK) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: hTaskList AppDoubleListCreate failed %d\n", __func__,
                static_cast<int>(dwRet));
    } else if ((dwRet = AppDoubleListCreate(hMemPool, dwMaxTaskNum, 0, &hMgr->hIdleTaskList)) != APP_OK) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: hIdleTaskList AppDoubleListCreate failed %d\n", __func__,
                static_cast<int>(dwRet));
    } else {
        *phTaskMgr = hMgr;
        return APP_OK;
    }
    // hIdleTaskList needs no cleanup: its creation is the last step, so on this path it was either
    // not tried or failed.
    AppDoubleListDestroy(hMgr->hTaskList, nullptr, nullptr);
    AppLockDestroy(hMgr->hLock);
    delete hMgr->ptEnding;
    APP_FREE(hMgr);
    return dwRet;
}

uint32_t AppTaskMgrNewTask(HAppTaskMgr hTaskMgr, const char *szName, uint32_t dwMaxEventNum, uint32_t dwStackSize,
                           uint32_t dwMemPoolSize, uint32_t dwIdleTimeout, PFAppTaskHandler pfnHandler,
                           void *pvContext, HAppTask *phTask)
{
    if (hTaskMgr == nullptr || phTask == nullptr) {
        return APP_ERR_INVALID;
    }
    *phTask = nullptr;
    // Held from the bQuit check until the task is listed, so a destruction cannot start its walk
    // in between.
    AppLockEnter(hTaskMgr->hLock);
    uint32_t dwRet = NewTaskLocked(hTaskMgr, szName, dwMaxEventNum, dwStackSize, dwMemPoolSize, dwIdleTimeout,
                                   pfnHandler, pvContext, phTask);
    AppLockLeave(hTaskMgr->hLock);
    return dwRet;
}

// Must not be called from a thread of one of the manager's tasks, which would then wait for its
// own end.
void AppTaskMgrDestroy(HAppTaskMgr hTaskMgr)
{
    if (hTaskMgr == nullptr) {
        return;
    }
    AppLockEnter(hTaskMgr->hLock);
    hTaskMgr->bQuit = 1;
    // Both lists get their quit events before the first wait, so the tasks can end side by side
    // instead of one after another.
    QueueQuit(hTaskMgr->hTaskList);
    QueueQuit(hTaskMgr->hIdleTaskList);
    // Released before waiting, because threads that are still ending may need this lock.
    AppLockLeave(hTaskMgr->hLock);
    AppDoubleListDestroy(hTaskMgr->hIdleTaskList, DestroyTaskOfManager, nullptr);
    AppDoubleListDestroy(hTaskMgr->hTaskList, DestroyTaskOfManager, nullptr);
    {
        // Tasks that were ending on their own still use the manager's pool and lock.
        std::unique_lock<std::mutex> g(hTaskMgr->ptEnding->tLock);
        // The condition is checked before sleeping and after each wakeup, so a count already at
        // zero or a spurious wakeup does no harm.
        hTaskMgr->ptEnding->tCond.wait(g, [hTaskMgr] { return hTaskMgr->ptEnding->dwCount == 0; });
    }
    // The block above has given tLock back, as a mutex must not be destroyed while locked.
    delete hTaskMgr->ptEnding;
    AppLockDestroy(hTaskMgr->hLock);
    APP_FREE(hTaskMgr);
}

void AppTaskMgrShow(HAppTaskMgr hTaskMgr, PFAppPrint pfnPrint, void *pArg)
{
    if (hTaskMgr == nullptr) {
        return;
    }
    // Only APP_OK means the lock is held, so the busy path below returns without leaving it.
    bool bLocked = AppLockTakeByTime(hTaskMgr->hLock, kShowLockWaitMs) == APP_OK;
    CAppShowText tHead(pfnPrint, pArg);
    tHead.Line("\n============================================\nTaskMgr(%p) MemPool(%p)", static_cast<void *>(hTaskMgr),
               static_cast<void *>(hTaskMgr->hMemPool));
    if (!bLocked) {
        // The task lists change under other threads: do not walk them unguarded.
        tHead.Line("\n--- Tasks skipped: lock busy ---\n");
        tHead.Flush();
        return;
    }
    tHead.Flush();
    AppMemPoolShow(hTaskMgr->hMemPool, pfnPrint, pArg);
    ShowTaskPools(hTaskMgr->hTaskList, pfnPrint, pArg);
    ShowTaskPools(hTaskMgr->hIdleTaskList, pfnPrint, pArg);

    CAppShowText tText(pfnPrint, pArg);
    tText.Line("\n\n\n============================================\n");
    tText.Line("TaskMgr(%p) Tasks(%lu/%lu) MemPool(%p) Timeout(%lums)\n", static_cast<void *>(hTaskMgr),
               static_cast<unsigned long>(hTaskMgr->hTaskList->dwSize + hTaskMgr->hIdleTaskList->dwSize),
               static_cast<unsigned long>(hTaskMgr->hTaskList->dwMaxSize), static_cast<void *>(hTaskMgr->hMemPool),
               static_cast<unsigned long>(hTaskMgr->dwTimeout));
    tText.Line("--- %lu ACTIVE TASKS ------------------------\n",
               static_cast<unsigned long>(hTaskMgr->hTaskList->dwSize));
    // The manager's lock is still held, so calls for new tasks wait until the printing is done.
    for (TAppDoubleNode *pt = hTaskMgr->hTaskList->ptHead; pt != nullptr; pt = pt->ptNext) {
        ShowTaskLine(tText, static_cast<HAppTask>(pt->pData), true);
    }
    tText.Line("--- %d INACTIVE TASKS ------------------------\n", static_cast<int>(hTaskMgr->hIdleTaskList->dwSize));
    for (TAppDoubleNode *pt = hTaskMgr->hIdleTaskList->ptHead; pt != nullptr; pt = pt->ptNext) {
        ShowTaskLine(tText, static_cast<HAppTask>(pt->pData), false);
    }
    tText.Flush();
    AppLockLeave(hTaskMgr->hLock);
}
