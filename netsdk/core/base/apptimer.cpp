// Task timers: they fire once on their task's thread; ended ones are kept for reuse.
#include "appbaselog.h"
#include "applockint.h"
#include "appmemblock.h"
#include "apptaskint.h"

namespace {
// Upper bound of the wait that _AppTimerMgrRun returns, and its result when no timer is running.
const uint32_t kLongestWaitMs = 5000;
const uint32_t kLateMs = 2000;

const char *TimerNameOf(HAppTask hTask)
{
    return hTask->szName != nullptr ? hTask->szName : "";
}

void FreeTimer(void *pData, void *)
{
    APP_FREE(pData);
}

// The task of a timer, or null (with the log) when the timer does not lead to one.
HAppTask TaskOf(HAppTimer hTimer, const char *szFunc)
{
    // This check runs before the lock is taken. An ended timer keeps its hTimerMgr and still leads
    // to its task, so callers that need a running timer must test bActive under the lock.
    if (hTimer == nullptr || hTimer->hTimerMgr == nullptr || hTimer->hTimerMgr->hTask == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: Invalid Arg\n", szFunc);
        return nullptr;
    }
    return hTimer->hTimerMgr->hTask;
}

// Takes the task lock; false (lock given back, logged) when the task's state refuses timer calls.
bool EnterTaskForTimer(HAppTask hTask, const char *szFunc)
{
    // The state is read under the lock so that it cannot change between the check and the timer
    // call. After true the caller owes an AppLockLeave; after false it owes nothing.
    AppLockEnter(hTask->hLock);
    if (AppTaskStateTakesCalls(hTask->eState)) {
        return true;
    }
    APP_LOG(APP_LOG_ERR, "[AB ERR] %s: Invalid state %s of task %p\n", szFunc, AppTaskStateName(hTask->eState),
            static_cast<void *>(hTask));
    AppLockLeave(hTask->hLock);
    return false;
}

// Expects the task lock to be held, since both lists are changed. An ended timer is taken from the
// idle list before new memory is requested, so a handle that has ended can come back as a
// different timer.
uint32_t _AppTimerMgrNewTimer(TAppTimerMgr *ptMgr, uint32_t dwTimeout, PFAppTaskHandler pfnHandler,
                              void *pvContext, HAppTimer *phTimer)
{
    HAppTimer hTimer = nullptr;
    if (ptMgr->hIdleTimerList->ptTail != nullptr) {
        void *pv = nullptr;
        uint32_t dwRet = AppDoubleListRemove(ptMgr->hIdleTimerList, ptMgr->hIdleTimerList->ptTail, &pv);
        if (dwRet != APP_OK) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppDoubleListRemove failed: %d\n", __func__, static_cast<int>(dwRet));
            return APP_ERR_FAILED;
        }
        hTimer = static_cast<HAppTimer>(pv);
        APP_LOG(APP_LOG_DBG, "[AB DBG] %s: Reuse Timer: %p\n", __func__, static_cast<void *>(hTimer));
    } else {
        hTimer = static_cast<HAppTimer>(APP_MALLOC(ptMgr->hMemPool, sizeof(TAppTimer)));
        if (hTimer == nullptr) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppMemPoolMalloc failed\n", __func__);
            return APP_ERR_NO_MEMORY;
        }
    }
    hTimer->hTimerMgr = ptMgr;
    // From here the timer belongs to the running list, and ptNode is what later lets it be removed
    // without a search. If the insert fails, the block is in neither list and must be freed here.
    uint32_t dwRet = AppDoubleListInsertBefore(ptMgr->hTimerList, nullptr, hTimer, &hTimer->ptNode);
    if (dwRet != APP_OK) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppDoubleListInsertAfter failed: %d %p destroyed\n", __func__,
                static_cast<int>(dwRet), static_cast<void *>(hTimer));
        APP_FREE(hTimer);
        return APP_ERR_FAILED;
    }
    hTimer->pfnHandler = pfnHandler;
    hTimer->pvContext = pvContext;
    hTimer->dwTimeout = dwTimeout;
    // The timeout counts from this moment. All fields are set again because a reused block still
    // holds those of its previous run.
    hTimer->dwStartTick = AppGetTick();
    hTimer->bActive = 1;
    APP_LOG(APP_LOG_DBG, "[AB DBG] %s: timer %p, init %lu\n", __func__, static_cast<void *>(hTimer),
            static_cast<unsigned long>(hTimer->dwStartTick));
    *phTimer = hTimer;
    return APP_OK;
}
}  // namespace

// The task's handler and context are copied here, so they must be set in hTask before this call;
// later changes to them do not reach the timers. *pptTimerMgr is written only on success.
uint32_t _AppTimerMgrCreate(HAppTask hTask, HAppMemPool hMemPool, TAppTimerMgr **pptTimerMgr)
{
    TAppTimerMgr *ptMgr = static_cast<TAppTimerMgr *>(APP_MALLOC(hMemPool, sizeof(TAppTimerMgr)));
    if (ptMgr == nullptr) {
        return APP_ERR_NO_MEMORY;
    }
    *ptMgr = TAppTimerMgr{nullptr, nullptr, hTask->pfnHandler, hTask->pvContext, hTask, hMemPool};
    uint32_t dwRet = AppDoubleListCreate(hMemPool, 0, 0, &ptMgr->hTimerList);
    if (dwRet == APP_OK) {
        dwRet = AppDoubleListCreate(hMemPool, 0, 0, &ptMgr->hIdleTimerList);
    }
    if (dwRet != APP_OK) {
        AppDoubleListDestroy(ptMgr->hTimerList, nullptr, nullptr);
        APP_FREE(ptMgr);
        return dwRet;
    }
    *pptTimerMgr = ptMgr;
    return APP_OK;
}

// Running timers each get a cancel event while the task and the manager still exist; idle ones
// have had their end event and are just freed. The task lock is neither taken nor released here.
void _AppTimerMgrDestroy(TAppTimerMgr *ptMgr)
{
    HAppTask hTask = ptMgr->hTask;
    // The head is read again on each pass, because a callback may have changed the list.
    while (ptMgr->hTimerList->ptHead != nullptr) {
        HAppTimer hTimer = static_cast<HAppTimer>(ptMgr->hTimerList->ptHead->pData);
        AppDoubleListRemove(ptMgr->hTimerList, hTimer->ptNode, nullptr);
        hTimer->bActive = 0;
        // Handler and context are chosen as a pair: a timer without its own handler uses the
        // manager's handler with the manager's context, and its own pvContext is ignored.
        PFAppTaskHandler pfn = hTimer->pfnHandler != nullptr ? hTimer->pfnHandler : ptMgr->pfnHandler;
        void *pvContext = hTimer->pfnHandler != nullptr ? hTimer->pvContext : ptMgr->pvContext;
        if (pfn != nullptr) {
            pfn(hTask, APP_TASK_EVENT_TIMER_CANCEL, hTimer, pvContext);
        }
        APP_FREE(hTimer);
    }
    AppDoubleListDestroy(ptMgr->hTimerList, nullptr, nullptr);
    AppDoubleListDestroy(ptMgr->hIdleTimerList, FreeTimer, nullptr);
    APP_FREE(ptMgr);
}

// Must be entered with the task lock held and returns with it held, but gives it up during the
// callback. Callers must therefore not rely on list positions or task state read before the call.
void _AppTaskEndTimer(HAppTask hTask, HAppTimer hTimer, uint32_t dwType)
{
    TAppTimerMgr *ptMgr = hTimer->hTimerMgr;
    AppDoubleListRemove(ptMgr->hTimerList, hTimer->ptNode, nullptr);
    hTimer->ptNode = nullptr;
    // Cleared before the lock is released, so a cancel or reset made during the callback finds the
    // timer ended and cannot cause a second event.
    hTimer->bActive = 0;
    PFAppTaskHandler pfn = hTimer->pfnHandler != nullptr ? hTimer->pfnHandler : ptMgr->pfnHandler;
    void *pvContext = hTimer->pfnHandler != nullptr ? hTimer->pvContext : ptMgr->pvContext;
    if (pfn != nullptr) {
        hTask->tLastEvent = TAppTaskEvent{dwType, hTimer, pfn, pvContext};
        // The callback runs unlocked so that it can set or cancel timers itself and does not hold
        // up other threads that need the task.
        AppLockLeave(hTask->hLock);
        pfn(hTask, dwType, hTimer, pvContext);
        AppLockEnter(hTask->hLock);
    }
    // Only now may the block be reused. Had it gone to the idle list before the callback, a timer
    // set inside the callback could have received the block still being reported.
    uint32_t dwRet = AppDoubleListInsertAfter(ptMgr->hIdleTimerList, nullptr, hTimer, &hTimer->ptNode);
    if (dwRet != APP_OK) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppDoubleListInsertAfter failed %d\n", __func__, static_cast<int>(dwRet));
        APP_FREE(hTimer);
    }
}

// Fires all that is due, then returns how many milliseconds the task may wait, from 1 to 5000. The
// caller must hold the task lock, which _AppTaskEndTimer releases around each callback.
uint32_t _AppTimerMgrRun(HAppTask hTask)
{
    TAppTimerMgr *ptMgr = hTask->hTimerMgr;
    for (;;) {
        // Of the timers that expired since the last visit, the one due first fires first.
        uint32_t dwWait = kLongestWaitMs;
        HAppTimer hDue = nullptr;
        uint32_t dwDueLate = 0;
        // One reading serves the whole pass, so all timers are measured against the same moment.
        uint32_t dwNow = AppGetTick();
        for (TAppDoubleNode *ptNode = ptMgr->hTimerList->ptHead; ptNode != nullptr; ptNode = ptNode->ptNext) {
            HAppTimer hTimer = static_cast<HAppTimer>(ptNode->pData);
            uint32_t dwPassed = AppTickDiff(hTimer->dwStartTick, dwNow);
            APP_LOG(APP_LOG_DBG, "[AB DBG] %s: task{%s} Timer %p timeout %lu passed %lu %lu %lu\n", __func__,
                    TimerNameOf(hTask), static_cast<void *>(hTimer), static_cast<unsigned long>(hTimer->dwTimeout),
                    static_cast<unsigned long>(dwPassed), static_cast<unsigned long>(hTimer->dwStartTick),
                    static_cast<unsigned long>(dwNow));
            // A timeout of 0 is never less than the time passed, so such a timer is due at once.
            // For running ones the shortest remainder wins: 300 and 7000 ms left give a wait of
            // 300.
            if (dwPassed < hTimer->dwTimeout) {
                uint32_t dwRemain = hTimer->dwTimeout - dwPassed;
                if (dwRemain < dwWait) {
                    dwWait = dwRemain;
                }
            } else if (hDue == nullptr || dwPassed - hTimer->dwTimeout > dwDueLate) {
                hDue = hTimer;
                dwDueLate = dwPassed - hTimer->dwTimeout;
            }
        }
        if (hDue == nullptr) {
            return dwWait == 0 ? 1 : dwWait;
        }
        if (dwDueLate >= kLateMs) {
            // Adding the lateness back to the timeout restores the time passed for the chosen
            // timer: 500 + 2100 = 2600 ms.
            unsigned long ulPassed = static_cast<unsigned long>(hDue->dwTimeout) + dwDueLate;
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: task{%s} timer dwDelay %lums, dwTimeout %lums, big than 2 s\n",
                    __func__, TimerNameOf(hTask), ulPassed, static_cast<unsigned long>(hDue->dwTimeout));
            APP_LOG(APP_LOG_ALERT, "[AB] %s: task{%s} timer dwDelay %lums, dwTimeout %lums, big than 2 s\n", __func__,
                    TimerNameOf(hTask), ulPassed, static_cast<unsigned long>(hDue->dwTimeout));
        }
        APP_LOG(APP_LOG_DBG, "[AB DBG] %s: Timer %p Timeout\n", __func__, static_cast<void *>(hDue));
        // The list may change while the callback runs: the next visit starts again from the first timer.
        _AppTaskEndTimer(hTask, hDue, APP_TASK_EVENT_TIMEOUT);
    }
}

// Returns null when the task is missing, its state refuses calls or the timer cannot be made. With
// a null pfnHandler the events go to the task's own handler.
HAppTimer AppTaskSetTimer(HAppTask hTask, uint32_t dwTimeout, PFAppTaskHandler pfnHandler, void *pvContext)
{
    if (hTask == nullptr || !EnterTaskForTimer(hTask, __func__)) {
        return nullptr;
    }
    HAppTimer hTimer = nullptr;
    uint32_t dwRet = _AppTimerMgrNewTimer(hTask->hTimerMgr, dwTimeout, pfnHandler, pvContext, &hTimer);
    if (dwRet != APP_OK) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: _AppTimerMgrNewTimer failed %d\n", __func__, static_cast<int>(dwRet));
    }
    AppLockLeave(hTask->hLock);
    return hTimer;
}

// Starts the full timeout again from now, leaving its length unchanged. Inside the timer's own
// callback it returns APP_ERR_NOT_RUNNING, since the timer has already ended; repeating needs a
// new AppTaskSetTimer.
uint32_t AppTaskResetTimer(HAppTimer hTimer)
{
    HAppTask hTask = TaskOf(hTimer, __func__);
    if (hTask == nullptr) {
        return APP_ERR_INVALID;
    }
    if (!EnterTaskForTimer(hTask, __func__)) {
        return APP_ERR_STATE;
    }
    uint32_t dwRet = APP_ERR_NOT_RUNNING;
    if (hTimer->bActive) {
        hTimer->dwStartTick = AppGetTick();
        dwRet = APP_OK;
    }
    AppLockLeave(hTask->hLock);
    return dwRet;
}

// The cancel event is delivered on the calling thread before this returns, so the caller should
// hold no lock that the handler also needs. A timer that has already ended gets no further event.
void AppTaskCancelTimer(HAppTimer hTimer)
{
    HAppTask hTask = TaskOf(hTimer, __func__);
    if (hTask == nullptr || !EnterTaskForTimer(hTask, __func__)) {
        return;
    }
    if (hTimer->bActive) {
        _AppTaskEndTimer(hTask, hTimer, APP_TASK_EVENT_TIMER_CANCEL);
    }
    AppLockLeave(hTask->hLock);
}

uint32_t AppTaskTimerGetRemainTime(HAppTimer hTimer)
{
    HAppTask hTask = TaskOf(hTimer, __func__);
    if (hTask == nullptr || !EnterTaskForTimer(hTask, __func__)) {
        return 0;
    }
    uint32_t dwPassed = AppTickDiff(hTimer->dwStartTick, AppGetTick());
    // Clamped to 0 for a timer that is due but not yet fired, where the unsigned subtraction would
    // wrap. With a timeout of 1000 and 400 passed, 600 remain.
    uint32_t dwRemain = dwPassed < hTimer->dwTimeout ? hTimer->dwTimeout - dwPassed : 0;
    AppLockLeave(hTask->hLock);
    return dwRemain;
}
