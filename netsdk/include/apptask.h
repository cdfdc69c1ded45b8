/*
 * The base library's task manager: each task is one thread with an event
 * queue whose handlers run one at a time in priority order, and timers whose
 * callbacks run on the same thread. Idle tasks return to their manager and
 * are handed out again instead of new threads being started.
 */
#ifndef NETSDK_APPTASK_H
#define NETSDK_APPTASK_H

#include <stdint.h>

#include "appbase.h"

typedef struct TAppTaskMgr *HAppTaskMgr;
typedef struct TAppTask *HAppTask;
typedef struct TAppTimer *HAppTimer;

/* Event handlers and timer callbacks (a timer passes its handle as pvArg); the result is ignored. */
typedef int32_t (*PFAppTaskHandler)(HAppTask hTask, uint32_t dwType, void *pvArg, void *pvContext);

/* Event types that handlers receive. */
#define APP_TASK_EVENT_START 0        /* internal: an idle task is reused */
#define APP_TASK_EVENT_USER 1         /* AppTaskSendEvent, AppTaskAssignEvent */
#define APP_TASK_EVENT_DROPPED 2      /* still queued when the task went idle or was destroyed */
#define APP_TASK_EVENT_SYS 3          /* to the task's handler: the task went idle */
#define APP_TASK_EVENT_TIMEOUT 4      /* a timer expired */
#define APP_TASK_EVENT_TIMER_CANCEL 5 /* a timer was cancelled or ended with its task */

/* Task states. */
#define APP_TASK_INIT 0
#define APP_TASK_RUNNING 1
#define APP_TASK_PROCESSING 2
#define APP_TASK_IDLE 3
#define APP_TASK_TERMINATE 4
#define APP_TASK_UNINIT 5

/* dwTimeout: ms after which an idle task ends, 0 never. Every record comes from hMemPool. */
NET_API uint32_t AppTaskMgrCreate(HAppMemPool hMemPool, uint32_t dwMaxTaskNum, uint32_t dwTimeout,
                                  HAppTaskMgr *phTaskMgr);
/*
 * Reuses the task idle longest, or starts a thread. dwMaxEventNum 0: 1048576 events; dwStackSize 0:
 * the default; dwMemPoolSize: limit of the task's own pool (0 none); dwIdleTimeout: ms without events
 * after which the task goes idle (0 never); pfnHandler/pvContext serve events that bring no handler.
 */
NET_API uint32_t AppTaskMgrNewTask(HAppTaskMgr hTaskMgr, const char *szName, uint32_t dwMaxEventNum,
                                   uint32_t dwStackSize, uint32_t dwMemPoolSize, uint32_t dwIdleTimeout,
                                   PFAppTaskHandler pfnHandler, void *pvContext, HAppTask *phTask);
/* Ends every task, waiting for running handlers; never call it from one of its own tasks. */
NET_API void AppTaskMgrDestroy(HAppTaskMgr hTaskMgr);
NET_API void AppTaskMgrShow(HAppTaskMgr hTaskMgr, PFAppPrint pfnPrint, void *pArg);

/* Queues an event of type 1; SendEvent respects the queue's maximum (104), AssignEvent does not. */
NET_API uint32_t AppTaskSendEvent(HAppTask hTask, void *pvArg, PFAppTaskHandler pfnHandler, void *pvContext);
NET_API uint32_t AppTaskAssignEvent(HAppTask hTask, void *pvArg, PFAppTaskHandler pfnHandler, void *pvContext);
/* The task finishes its running event, drops the rest and goes idle; its thread stays. */
NET_API uint32_t AppTaskTerminate(HAppTask hTask);
NET_API uint32_t AppTaskGetLastEvent(HAppTask hTask, uint32_t *pdwType, void **ppvArg,
                                     PFAppTaskHandler *ppfnHandler, void **ppvContext);
NET_API uint32_t AppTaskGetCurThreadID(void);

/* A timer fires once, on the task's thread; a null handler uses the task's. */
NET_API HAppTimer AppTaskSetTimer(HAppTask hTask, uint32_t dwTimeout, PFAppTaskHandler pfnHandler,
                                  void *pvContext);
/* Restarts the full time-out: 105 for a task in a wrong state, 108 for a timer no longer running. */
NET_API uint32_t AppTaskResetTimer(HAppTimer hTimer);
/* A running timer's callback gets type 5 on the calling thread before this returns. */
NET_API void AppTaskCancelTimer(HAppTimer hTimer);
NET_API uint32_t AppTaskTimerGetRemainTime(HAppTimer hTimer);

#endif
