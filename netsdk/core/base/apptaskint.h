// Records of the task manager, shared by its manager, task and timer parts.
#ifndef NETSDK_CORE_BASE_APPTASKINT_H
#define NETSDK_CORE_BASE_APPTASKINT_H

#include "applist.h"
#include "apptask.h"
#include "ulx/ulxos.h"

#define APP_TASK_PRIO_USER 0
#define APP_TASK_PRIO_INTERNAL 100
#define APP_TASK_PRIO_QUIT 1000

typedef struct TAppTaskEvent {
    uint32_t dwType;
    void *pvArg;
    PFAppTaskHandler pfnHandler;
    void *pvContext;
} TAppTaskEvent;

// A queued event; internal ones are never handed to anyone as dropped.
typedef struct TAppTaskEventRec {
    TAppTaskEvent tEvent;
    int32_t bInternal;
} TAppTaskEventRec;

typedef struct TAppTimerMgr {
    HAppDoubleList hTimerList;     // running, first set first
    HAppDoubleList hIdleTimerList; // ended, kept for reuse
    PFAppTaskHandler pfnHandler;   // defaults for timers without handler
    void *pvContext;
    HAppTask hTask;
    HAppMemPool hMemPool;
} TAppTimerMgr;

struct TAppTimer {
    TAppTimerMgr *hTimerMgr;
    TAppDoubleNode *ptNode;
    PFAppTaskHandler pfnHandler;
    void *pvContext;
    uint32_t dwStartTick;
    uint32_t dwTimeout;
    uint32_t bActive;
};

// Tasks that left the manager's lists and are still ending on their own threads.
typedef struct TAppTaskEnding TAppTaskEnding;

struct TAppTaskMgr {
    uint32_t dwTimeout;
    HAppLock hLock; // guards both lists and bQuit
    HAppDoubleList hTaskList;
    HAppDoubleList hIdleTaskList;
    HAppMemPool hMemPool;
    uint32_t bQuit;
    TAppTaskEnding *ptEnding; // the manager's destruction waits for these
};

struct TAppTask {
    HAppTaskMgr hTaskMgr;
    HAppMemPool hMemPool; // the task's own pool
    HAppLock hLock;       // guards state, tLastEvent, handler fields and timers
    HAppLock hExitSem;
    HAppQueue hEventQueue;
    uint32_t eState;
    uint32_t dwIdleTimeout;
    PFAppTaskHandler pfnHandler;
    void *pvContext;
    TAppDoubleNode *ptNode;
    char *szName;
    uint32_t dwThreadId;
    TAppTimerMgr *hTimerMgr;
    TAppTaskEvent tLastEvent;
    uint32_t bIdleListed; // the node is in the manager's idle list (guarded by the manager's lock)
    ULX_TASK_HANDLE hThread; // kept so that the manager can wait for the thread's very end
};

// A task of the manager will end on its own thread; called under the manager's lock.
void AppTaskEndingAdd(HAppTaskMgr hTaskMgr);
// The last step of such a thread: nothing of the task or manager is touched afterwards.
void AppTaskEndingDone(HAppTaskMgr hTaskMgr);

const char *AppTaskStateName(uint32_t eState);
bool AppTaskStateTakesCalls(uint32_t eState);

// Queues a copy of the event; bInternal events are never handed over as dropped.
uint32_t _AppTaskSendEvent(HAppTask hTask, uint32_t dwType, void *pvArg, PFAppTaskHandler pfnHandler,
                           void *pvContext, int32_t nPriority, int32_t bForce, int32_t bInternal);
uint32_t _AppTaskCreate(HAppTaskMgr hTaskMgr, const char *szName, uint32_t dwMaxEventNum, uint32_t dwStackSize,
                        uint32_t dwMemPoolSize, uint32_t dwIdleTimeout, PFAppTaskHandler pfnHandler,
                        void *pvContext, HAppTask *phTask);
uint32_t _AppTaskRefreshArg(HAppTask hTask, const char *szName, uint32_t dwMaxEventNum, uint32_t dwIdleTimeout,
                            PFAppTaskHandler pfnHandler, void *pvContext);
// Makes the task's thread destroy the task and end (the task is in no list of its manager).
void _AppTaskEnd(HAppTask hTask);
void _AppTaskDestroy(HAppTask hTask);
// Hands an event that will not run to its handler (or the task's) with type 2.
void _AppTaskDropEvent(HAppTask hTask, TAppTaskEventRec *ptRec);
int32_t _AppTaskGoForTerminateHandler(HAppTask hTask, uint32_t dwType, void *pvArg, void *pvContext);

uint32_t _AppTimerMgrCreate(HAppTask hTask, HAppMemPool hMemPool, TAppTimerMgr **pptTimerMgr);
// Ends every running timer with the type and frees every timer and the manager (task lock not held).
void _AppTimerMgrDestroy(TAppTimerMgr *ptTimerMgr);
// Fires what expired; the next wait in ms (1 to 5000). Task lock held.
uint32_t _AppTimerMgrRun(HAppTask hTask);
// Ends a running timer with the type. Task lock held; given up while the callback runs.
void _AppTaskEndTimer(HAppTask hTask, HAppTimer hTimer, uint32_t dwType);

#endif
