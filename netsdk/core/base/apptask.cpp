// One task: its thread, its events and its way to idle and to its end.
#include <string.h>

#include <vector>

#include "appbaselog.h"
#include "applockint.h"
#include "appmemblock.h"
#include "apptaskint.h"
#include "ulx/ulxos.h"

namespace {
// Upper limit for one wait on the event queue, so the thread looks at its idle time-outs at least
// this often while no events come.
const uint32_t kMaxWaitMs = 500;
// Twice the longest wait; an AppQueueOut call that takes longer than this is reported as an error.
const uint32_t kSlowWaitMs = 1000;

const char *NameOf(HAppTask hTask)
{
    return hTask->szName != nullptr ? hTask->szName : "";
}

// Internal start event: the thread now serves the reused task.
int32_t StartHandler(HAppTask hTask, uint32_t, void *, void *)
{
    AppLockEnter(hTask->hLock);
    hTask->dwThreadId = UlxOsCurrentThreadId();
    hTask->eState = APP_TASK_RUNNING;
    AppLockLeave(hTask->hLock);
    return 0;
}

// Internal end event of a task that leaves no list: nothing to do, the thread loop ends it.
int32_t EndHandler(HAppTask, uint32_t, void *, void *)
{
    return 0;
}

// Declared early because the thread loop posts it, while its body needs CallEvent and the drop
// rules.
int32_t _AppTaskGoForIdleHandler(HAppTask hTask, uint32_t dwType, void *pvArg, void *pvContext);

void CallEvent(HAppTask hTask, const TAppTaskEvent &tEvent)
{
    if (tEvent.pfnHandler != nullptr) {
        tEvent.pfnHandler(hTask, tEvent.dwType, tEvent.pvArg, tEvent.pvContext);
    }
}

// The handler and context that an event runs with: its own, or else the task's.
TAppTaskEvent Resolve(HAppTask hTask, const TAppTaskEvent &tEvent)
{
    // Handler and context are replaced together: an event without its own handler also loses the
    // context it was sent with.
    TAppTaskEvent t = tEvent;
    if (t.pfnHandler == nullptr) {
        t.pfnHandler = hTask->pfnHandler;
        t.pvContext = hTask->pvContext;
    }
    return t;
}

// Body of the task's thread. Each round takes one event, runs its handler without the task lock
// and then acts on the state the handler left behind. The handlers end a task only by setting a
// state; the loop does the actual leaving, so no handler frees the task under its own feet.
void *AppTaskThread(void *pvParam)
{
    HAppTask hTask = static_cast<HAppTask>(pvParam);
    AppLockEnter(hTask->hLock);
    hTask->dwThreadId = UlxOsCurrentThreadId();
    // Only INIT moves on to RUNNING, so a state that another thread set before this one started is
    // kept.
    if (hTask->eState == APP_TASK_INIT) {
        hTask->eState = APP_TASK_RUNNING;
    }
    AppLockLeave(hTask->hLock);
    // Only an event taken from the queue renews this time. The idle event counts as one too, so
    // the manager's time-out is measured from the moment the task went idle.
    uint32_t dwLastEvent = AppGetTick();
    uint32_t dwWait = kMaxWaitMs;
    for (;;) {
        if (dwWait > kMaxWaitMs) {
            dwWait = kMaxWaitMs;
        }
        APP_LOG(APP_LOG_DBG, "[AB DBG] %s: task %p %lu \n", "AppTask", static_cast<void *>(hTask),
                static_cast<unsigned long>(dwWait));
        uint32_t dwBefore = AppGetTick();
        void *pvEvent = nullptr;
        uint32_t dwRet = AppQueueOut(hTask->hEventQueue, dwWait, &pvEvent);
        uint32_t dwUsed = AppTickDiff(dwBefore, AppGetTick());
        if (dwUsed > kSlowWaitMs) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: task{%s} AppQueueOut() use %lu ms, tickdiff %lu\n", "AppTask",
                    NameOf(hTask), static_cast<unsigned long>(dwUsed), static_cast<unsigned long>(dwUsed));
            APP_LOG(APP_LOG_ALERT, "[AB] %s: task{%s} AppQueueOut() use %lu ms, tickdiff %lu\n", "AppTask",
                    NameOf(hTask), static_cast<unsigned long>(dwUsed), static_cast<unsigned long>(dwUsed));
        }
        // No event came. With full waits of 500 ms the checks fall at about 500, 1000 and 1500 ms
        // after the last event, so a dwIdleTimeout of 1200 takes effect at the third. A time-out
        // of 0 switches the step off.
        if (dwRet != APP_OK) {
            AppLockEnter(hTask->hLock);
            uint32_t dwSince = AppTickDiff(dwLastEvent, AppGetTick());
            uint32_t dwMgrTimeout = hTask->hTaskMgr->dwTimeout;
            if (hTask->eState == APP_TASK_RUNNING && hTask->dwIdleTimeout != 0 && dwSince > hTask->dwIdleTimeout) {
                // The state changes before the event is queued, under the same lock. From here on
                // QueueUserEvent refuses user events, and the next round does not post the step a
                // second time.
                hTask->eState = APP_TASK_IDLE;
                _AppTaskSendEvent(hTask, APP_TASK_EVENT_SYS, nullptr, _AppTaskGoForIdleHandler, nullptr,
                                  APP_TASK_PRIO_INTERNAL, 1, 1);
            } else if (hTask->eState == APP_TASK_IDLE && dwMgrTimeout != 0 && dwSince > dwMgrTimeout) {
                hTask->eState = APP_TASK_TERMINATE;
                _AppTaskSendEvent(hTask, APP_TASK_EVENT_SYS, nullptr, _AppTaskGoForTerminateHandler, nullptr,
                                  APP_TASK_PRIO_INTERNAL, 1, 1);
            }
            dwWait = _AppTimerMgrRun(hTask);
            AppLockLeave(hTask->hLock);
            continue;
        }
        TAppTaskEventRec *ptRec = static_cast<TAppTaskEventRec *>(pvEvent);
        dwLastEvent = AppGetTick();
        AppLockEnter(hTask->hLock);
        // Resolved under the lock because _AppTaskRefreshArg replaces handler and context there;
        // the copy keeps the pair matched while the handler runs unlocked.
        TAppTaskEvent tRun = Resolve(hTask, ptRec->tEvent);
        hTask->tLastEvent = tRun;
        // Only RUNNING becomes PROCESSING. IDLE, TERMINATE and UNINIT must stay visible to the
        // internal handlers, which test them.
        if (hTask->eState == APP_TASK_RUNNING) {
            hTask->eState = APP_TASK_PROCESSING;
        }
        AppLockLeave(hTask->hLock);

        // Called without the task lock, as the idle and terminate handlers take the manager's
        // lock, which must come before the task's.
        CallEvent(hTask, tRun);

        AppLockEnter(hTask->hLock);
        // Restores RUNNING only if the handler left PROCESSING alone; a move to IDLE or UNINIT
        // made by the handler stands.
        if (hTask->eState == APP_TASK_PROCESSING) {
            hTask->eState = APP_TASK_RUNNING;
        }
        if (hTask->eState == APP_TASK_TERMINATE && hTask->hTaskMgr->bQuit) {
            AppLockGive(hTask->hExitSem);
            AppLockLeave(hTask->hLock);
            APP_FREE(ptRec);
            return nullptr;  // the manager destroys the task
        }
        // UNINIT marks a task that its own thread has to destroy. Each place here that sets it
        // calls AppTaskEndingAdd first, and AppTaskEndingDone balances that. It comes last because
        // _AppTaskDestroy still returns memory to the manager's pool; the manager is copied
        // beforehand, since hTask is gone by then.
        if (hTask->eState == APP_TASK_UNINIT) {
            AppLockLeave(hTask->hLock);
            APP_FREE(ptRec);
            HAppTaskMgr hMgr = hTask->hTaskMgr;
            _AppTaskDestroy(hTask);
            AppTaskEndingDone(hMgr);
            return nullptr;
        }
        dwWait = _AppTimerMgrRun(hTask);
        AppLockLeave(hTask->hLock);
        APP_FREE(ptRec);
    }
}

// Runs on the task's own thread, after the idle time-out (state IDLE) or AppTaskTerminate (state
// PROCESSING). It ends the timers, drops the waiting events, tells the task's handler and moves
// the task to the idle list, where it can be reused.
int32_t _AppTaskGoForIdleHandler(HAppTask hTask, uint32_t dwType, void *, void *)
{
    AppLockEnter(hTask->hLock);
    if ((hTask->eState != APP_TASK_IDLE && hTask->eState != APP_TASK_PROCESSING) || dwType != APP_TASK_EVENT_SYS) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: Invalid call. task %p state %s event type %d\n", __func__,
                static_cast<void *>(hTask), AppTaskStateName(hTask->eState), static_cast<int>(dwType));
        AppLockLeave(hTask->hLock);
        return 0;
    }
    // The loop relies on _AppTaskEndTimer taking the timer at the head out of the list.
    while (hTask->hTimerMgr->hTimerList->ptHead != nullptr) {
        _AppTaskEndTimer(hTask, static_cast<HAppTimer>(hTask->hTimerMgr->hTimerList->ptHead->pData),
                         APP_TASK_EVENT_TIMER_CANCEL);
    }
    // Set before the queue is emptied: handlers called for dropped events can then queue no new
    // user events, which might otherwise keep the loop below running.
    hTask->eState = APP_TASK_IDLE;
    APP_LOG(APP_LOG_DBG, "[AB DBG] %s: task %p go on state %s\n", __func__, static_cast<void *>(hTask),
            AppTaskStateName(hTask->eState));
    AppLockLeave(hTask->hLock);

    // Only this thread takes events out, so every counted entry is there to take.
    std::vector<TAppTaskEventRec *> aptKept;
    while (AppQueueGetSize(hTask->hEventQueue) > 0) {
        void *pv = nullptr;
        if (AppQueueOut(hTask->hEventQueue, 0, &pv) != APP_OK) {
            break;
        }
        TAppTaskEventRec *ptRec = static_cast<TAppTaskEventRec *>(pv);
        if (ptRec->bInternal && ptRec->tEvent.pfnHandler == _AppTaskGoForTerminateHandler) {
            aptKept.push_back(ptRec);  // the manager's end must still reach the thread
            continue;
        }
        _AppTaskDropEvent(hTask, ptRec);
    }
    // Put back only now, because returning them inside the loop would keep the queue size above 0
    // and the loop would not end.
    for (TAppTaskEventRec *ptRec : aptKept) {
        _AppQueueIn(hTask->hEventQueue, ptRec, APP_TASK_PRIO_QUIT, 1);
    }

    // Last call to the task's handler, with a system event and no argument. It runs unlocked,
    // after the dropped events, so the handler hears of those first.
    if (hTask->pfnHandler != nullptr) {
        hTask->pfnHandler(hTask, APP_TASK_EVENT_SYS, nullptr, hTask->pvContext);
    }
    AppLockEnter(hTask->hLock);
    // Cleared only after the drop loop, where events without their own handler still needed it.
    // _AppTaskRefreshArg sets a new one on reuse.
    hTask->pfnHandler = nullptr;
    AppLockLeave(hTask->hLock);

    // The task lock is not held here: the manager's lock always comes first.
    HAppTaskMgr hMgr = hTask->hTaskMgr;
    AppLockEnter(hMgr->hLock);
    if (hMgr->bQuit) {
        APP_LOG(APP_LOG_DBG, "[AB DBG] %s: taskmgr quiting...\n", __func__);
    } else {
        // The task moves from one manager list to the other under the manager's lock, so no holder
        // of that lock finds it between the two.
        void *pv = nullptr;
        AppDoubleListRemove(hMgr->hTaskList, hTask->ptNode, &pv);
        hTask->ptNode = nullptr;
        if (AppDoubleListInsertAfter(hMgr->hIdleTaskList, nullptr, hTask, &hTask->ptNode) == APP_OK) {
            hTask->bIdleListed = 1;
            APP_LOG(APP_LOG_DBG, "[AB DBG] %s: go for idle\n", __func__);
        } else {
            // The task is now in no list, so nobody else could end it. UNINIT makes the thread
            // loop destroy it as soon as this handler returns.
            AppTaskEndingAdd(hMgr);
            AppLockEnter(hTask->hLock);
            hTask->eState = APP_TASK_UNINIT;
            AppLockLeave(hTask->hLock);
        }
    }
    AppLockLeave(hMgr->hLock);
    return 0;
}
}  // namespace

// Ends an idle task after the manager's time-out, or any task while the manager quits. The
// manager's lock is taken before the task's, here as in the idle handler.
int32_t _AppTaskGoForTerminateHandler(HAppTask hTask, uint32_t dwType, void *, void *)
{
    HAppTaskMgr hMgr = hTask->hTaskMgr;
    AppLockEnter(hMgr->hLock);
    AppLockEnter(hTask->hLock);
    uint32_t e = hTask->eState;
    // Outside the manager's end, only a task still in the idle list may end (it may have been reused meanwhile).
    bool bValid = (e == APP_TASK_IDLE || e == APP_TASK_PROCESSING || e == APP_TASK_TERMINATE) &&
                  dwType == APP_TASK_EVENT_SYS && (hMgr->bQuit || hTask->bIdleListed);
    if (!bValid) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: Invalid call. task state %s event type %d\n", __func__,
                AppTaskStateName(e), static_cast<int>(dwType));
        // Takes back the TERMINATE that the thread loop set when it posted this event. If the task
        // was reused meanwhile, its state is no longer TERMINATE and is left alone.
        if (e == APP_TASK_TERMINATE) {
            hTask->eState = APP_TASK_IDLE;
        }
    } else {
        hTask->eState = APP_TASK_TERMINATE;
        APP_LOG(APP_LOG_DBG, "[AB DBG] %s: task %p go on state %s\n", __func__, static_cast<void *>(hTask),
                AppTaskStateName(hTask->eState));
        // While the manager quits, the state stays TERMINATE and the loop gives hExitSem.
        // Otherwise the task leaves the idle list and goes on to UNINIT, so its own thread
        // destroys it.
        if (hMgr->bQuit) {
            APP_LOG(APP_LOG_DBG, "[AB DBG] %s: taskmgr quiting...\n", __func__);
        } else {
            AppDoubleListRemove(hMgr->hIdleTaskList, hTask->ptNode, nullptr);
            hTask->ptNode = nullptr;
            hTask->bIdleListed = 0;
            AppTaskEndingAdd(hMgr);
            hTask->eState = APP_TASK_UNINIT;
            APP_LOG(APP_LOG_DBG, "[AB DBG] %s: go for uninit\n", __func__);
        }
    }
    AppLockLeave(hTask->hLock);
    AppLockLeave(hMgr->hLock);
    return 0;
}

const char *AppTaskStateName(uint32_t eState)
{
    // The state value is the index, so the names must stay in the order of the APP_TASK state
    // values; 6 and above give "UNKNOWN".
    static const char *const aszName[] = {"INIT", "RUNNING", "PROCESSING", "IDLE", "TERMINATE", "UNINIT"};
    return eState < sizeof(aszName) / sizeof(aszName[0]) ? aszName[eState] : "UNKNOWN";
}

bool AppTaskStateTakesCalls(uint32_t eState)
{
    return eState == APP_TASK_INIT || eState == APP_TASK_RUNNING || eState == APP_TASK_PROCESSING;
}

// The record comes from the manager's pool. Once queued, it is freed by the thread loop after the
// handler has run, or by _AppTaskDropEvent. On an error it is freed here and no handler will see
// pvArg, which stays the caller's concern.
uint32_t _AppTaskSendEvent(HAppTask hTask, uint32_t dwType, void *pvArg, PFAppTaskHandler pfnHandler,
                           void *pvContext, int32_t nPriority, int32_t bForce, int32_t bInternal)
{
    TAppTaskEventRec *ptRec =
        static_cast<TAppTaskEventRec *>(APP_MALLOC(hTask->hTaskMgr->hMemPool, sizeof(TAppTaskEventRec)));
    if (ptRec == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppMemPoolMalloc failed\n", __func__);
        return APP_ERR_NO_MEMORY;
    }
    ptRec->tEvent = TAppTaskEvent{dwType, pvArg, pfnHandler, pvContext};
    ptRec->bInternal = bInternal;
    APP_LOG(APP_LOG_DBG, "[AB DBG] %s: task %p type %d Handler %p arg %p\n", __func__, static_cast<void *>(hTask),
            static_cast<int>(dwType), reinterpret_cast<void *>(pfnHandler), pvArg);
    uint32_t dwRet = _AppQueueIn(hTask->hEventQueue, ptRec, nPriority, bForce);
    if (dwRet != APP_OK) {
        APP_FREE(ptRec);
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppQueueIn failed %d\n", __func__, static_cast<int>(dwRet));
    }
    return dwRet;
}

// The handler that would have run is called with APP_TASK_EVENT_DROPPED instead, its chance to
// release pvArg. Internal events carry no argument and are freed silently.
void _AppTaskDropEvent(HAppTask hTask, TAppTaskEventRec *ptRec)
{
    if (!ptRec->bInternal) {
        TAppTaskEvent t = Resolve(hTask, ptRec->tEvent);
        t.dwType = APP_TASK_EVENT_DROPPED;
        CallEvent(hTask, t);
    }
    APP_FREE(ptRec);
}

namespace {
uint32_t QueueUserEvent(HAppTask hTask, void *pvArg, PFAppTaskHandler pfnHandler, void *pvContext, int32_t bForce,
                        const char *szFunc)
{
    if (hTask == nullptr) {
        return APP_ERR_INVALID;
    }
    // State check and queueing share one hold of the lock; otherwise the task could go idle in
    // between and receive an event after its queue was emptied.
    AppLockEnter(hTask->hLock);
    uint32_t dwRet;
    if (!AppTaskStateTakesCalls(hTask->eState)) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: Invalid Task State. Task %p state %s\n", szFunc,
                static_cast<void *>(hTask), AppTaskStateName(hTask->eState));
        dwRet = APP_ERR_INVALID;
    } else if (pfnHandler == _AppTaskGoForIdleHandler) {
        dwRet = _AppTaskSendEvent(hTask, APP_TASK_EVENT_SYS, nullptr, pfnHandler, nullptr, APP_TASK_PRIO_INTERNAL, 1, 1);
    } else {
        dwRet = _AppTaskSendEvent(hTask, APP_TASK_EVENT_USER, pvArg, pfnHandler, pvContext, APP_TASK_PRIO_USER,
                                  bForce, 0);
    }
    AppLockLeave(hTask->hLock);
    return dwRet;
}
}  // namespace

uint32_t AppTaskSendEvent(HAppTask hTask, void *pvArg, PFAppTaskHandler pfnHandler, void *pvContext)
{
    return QueueUserEvent(hTask, pvArg, pfnHandler, pvContext, 0, __func__);
}

uint32_t AppTaskAssignEvent(HAppTask hTask, void *pvArg, PFAppTaskHandler pfnHandler, void *pvContext)
{
    return QueueUserEvent(hTask, pvArg, pfnHandler, pvContext, 1, __func__);
}

// Sends the task to idle rather than destroying it at once. A second call before the first is
// handled does no harm, since the idle handler drops the extra internal event.
uint32_t AppTaskTerminate(HAppTask hTask)
{
    return QueueUserEvent(hTask, nullptr, _AppTaskGoForIdleHandler, nullptr, 1, __func__);
}

uint32_t AppTaskGetLastEvent(HAppTask hTask, uint32_t *pdwType, void **ppvArg, PFAppTaskHandler *ppfnHandler,
                             void **ppvContext)
{
    if (hTask == nullptr || pdwType == nullptr || ppvArg == nullptr || ppfnHandler == nullptr ||
        ppvContext == nullptr) {
        return APP_ERR_INVALID;
    }
    // The loop stores the event before calling its handler, so a handler asking here sees its own
    // event, with the handler and context actually used. Before the first event all values are
    // zero.
    AppLockEnter(hTask->hLock);
    *pdwType = hTask->tLastEvent.dwType;
    *ppvArg = hTask->tLastEvent.pvArg;
    *ppfnHandler = hTask->tLastEvent.pfnHandler;
    *ppvContext = hTask->tLastEvent.pvContext;
    AppLockLeave(hTask->hLock);
    return APP_OK;
}

uint32_t AppTaskGetCurThreadID(void)
{
    return UlxOsCurrentThreadId();
}

uint32_t _AppTaskCreate(HAppTaskMgr hTaskMgr, const char *szName, uint32_t dwMaxEventNum, uint32_t dwStackSize,
                        uint32_t dwMemPoolSize, uint32_t dwIdleTimeout, PFAppTaskHandler pfnHandler,
                        void *pvContext, HAppTask *phTask)
{
    HAppMemPool hPool = hTaskMgr->hMemPool;
    HAppTask hTask = static_cast<HAppTask>(APP_MALLOC(hPool, sizeof(TAppTask)));
    if (hTask == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppMemPoolMalloc failed\n", __func__);
        return APP_ERR_NO_MEMORY;
    }
    // The zero fill lets _AppTaskDestroy clean up after a failure half way, as it tests the timer
    // manager and the queue for null.
    memset(hTask, 0, sizeof(*hTask));
    hTask->eState = APP_TASK_INIT;
    hTask->hTaskMgr = hTaskMgr;
    hTask->dwIdleTimeout = dwIdleTimeout;
    hTask->pfnHandler = pfnHandler;
    hTask->pvContext = pvContext;
    if (szName != nullptr) {
        hTask->szName = AppStrndup(hPool, szName, AppStrlen(szName) + 1);
    }
    uint32_t dwRet = AppMemPoolCreate(dwMemPoolSize, 0, 0, &hTask->hMemPool);
    if (dwRet != APP_OK) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppMemPoolCreate failed %d\n", __func__, static_cast<int>(dwRet));
    } else if ((dwRet = AppLockCreate(hPool, 1, 1, 0, &hTask->hLock)) != APP_OK ||
               (dwRet = AppLockCreate(hPool, 1, 0, 0, &hTask->hExitSem)) != APP_OK) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppLockCreate failed %d\n", __func__, static_cast<int>(dwRet));
    } else if ((dwRet = AppQueueCreate(hPool, dwMaxEventNum, 1, &hTask->hEventQueue)) != APP_OK) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppQueueCreate failed %d\n", __func__, static_cast<int>(dwRet));
    } else if ((dwRet = _AppTimerMgrCreate(hTask, hPool, &hTask->hTimerMgr)) != APP_OK) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: _AppTimerMgrCreate failed %d\n", __func__, static_cast<int>(dwRet));
    } else {
        // The thread comes last because it uses the lock, the queue and the timer manager at once.
        hTask->hThread = UlxOsThreadCreate(AppTaskThread, hTask, dwStackSize, nullptr);
        if (hTask->hThread == nullptr) {
            dwRet = APP_ERR_FAILED;
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: _AppThreadCreate failed %d\n", __func__, static_cast<int>(dwRet));
        } else {
            *phTask = hTask;
            return APP_OK;
        }
    }
    _AppTaskDestroy(hTask);
    return dwRet;
}

// Gives an idle task a new owner's settings while its thread keeps running. The only check comes
// first, so a refusal changes nothing: with 3 events waiting, a new limit of 2 gives
// APP_ERR_INVALID. A limit of 0 skips the check.
uint32_t _AppTaskRefreshArg(HAppTask hTask, const char *szName, uint32_t dwMaxEventNum, uint32_t dwIdleTimeout,
                            PFAppTaskHandler pfnHandler, void *pvContext)
{
    AppLockEnter(hTask->hLock);
    HAppQueue hQueue = hTask->hEventQueue;
    AppLockEnter(hQueue->hLock);
    bool bTooMany = dwMaxEventNum != 0 && hQueue->dwSize > dwMaxEventNum;
    if (!bTooMany) {
        hQueue->dwMaxSize = dwMaxEventNum;
        hQueue->dwTop = 0;
    }
    AppLockLeave(hQueue->hLock);
    if (bTooMany) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: new size %lu is Invalid\n", __func__,
                static_cast<unsigned long>(dwMaxEventNum));
        AppLockLeave(hTask->hLock);
        return APP_ERR_INVALID;
    }
    APP_FREE(hTask->szName);
    hTask->szName = szName != nullptr ? AppStrndup(hTask->hTaskMgr->hMemPool, szName, AppStrlen(szName) + 1) : nullptr;
    hTask->dwIdleTimeout = dwIdleTimeout;
    hTask->pfnHandler = pfnHandler;
    hTask->pvContext = pvContext;
    // The timer manager holds its own copies of handler and context, which would otherwise still
    // be those of the former use.
    hTask->hTimerMgr->pfnHandler = pfnHandler;
    hTask->hTimerMgr->pvContext = pvContext;
    hTask->eState = APP_TASK_RUNNING;
    uint32_t dwRet =
        _AppTaskSendEvent(hTask, APP_TASK_EVENT_START, nullptr, StartHandler, nullptr, APP_TASK_PRIO_INTERNAL, 1, 1);
    AppLockLeave(hTask->hLock);
    return dwRet;
}

void _AppTaskEnd(HAppTask hTask)
{
    AppTaskEndingAdd(hTask->hTaskMgr);
    AppLockEnter(hTask->hLock);
    // The loop tests for UNINIT only after handling an event, not after an empty wait, so the
    // event that follows is what brings the thread to its end.
    hTask->eState = APP_TASK_UNINIT;
    uint32_t dwRet = _AppTaskSendEvent(hTask, APP_TASK_EVENT_SYS, nullptr, EndHandler, nullptr, APP_TASK_PRIO_QUIT, 1, 1);
    AppLockLeave(hTask->hLock);
    if (dwRet != APP_OK) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: task %p cannot be told to end (%d)\n", __func__,
                static_cast<void *>(hTask), static_cast<int>(dwRet));
    }
}

// Also serves a task that was only partly built. Waiting events are dropped through their
// handlers, so this happens while the task's memory pool and locks still exist. The name and the
// task itself come from the manager's pool and go last.
void _AppTaskDestroy(HAppTask hTask)
{
    if (hTask->hTimerMgr != nullptr) {
        _AppTimerMgrDestroy(hTask->hTimerMgr);
    }
    if (hTask->hEventQueue != nullptr) {
        void *pv = nullptr;
        // The size is tested first so that an empty queue causes no wait.
        while (AppQueueGetSize(hTask->hEventQueue) > 0 && AppQueueOut(hTask->hEventQueue, 1, &pv) == APP_OK) {
            _AppTaskDropEvent(hTask, static_cast<TAppTaskEventRec *>(pv));
        }
        AppQueueDestroy(hTask->hEventQueue, nullptr, nullptr);
    }
    AppMemPoolDestroy(hTask->hMemPool);
    UlxOsThreadClose(hTask->hThread);
    AppLockDestroy(hTask->hExitSem);
    AppLockDestroy(hTask->hLock);
    APP_FREE(hTask->szName);
    APP_FREE(hTask);
}
