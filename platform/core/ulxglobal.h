/* The global record of one copy of the platform library (internal). */
#ifndef ULX_CORE_ULXGLOBAL_H
#define ULX_CORE_ULXGLOBAL_H

#include <atomic>

#include "ulx/ulxbase.h"
#include "ulx/ulxmsg.h"

class CApp;

#define ULX_EVENT_NAME_NUM 65536u
#define ULX_MODULE_NAME_MAX 256

typedef struct TUlxGlobal {
    ULX_SEM_HANDLE hInitSem; /* serialises start, stop and the started query */
    /* read without the start semaphore by the console, post-daemon and log paths */
    std::atomic<BOOL> bInitd;
    std::atomic<BOOL> bQuitting;
    TUlxMemPool tMemPool;    /* the global pool */
    TUlxTaskList tTaskList;  /* every task the platform starts */
    /* applications: entry n is application n, entry 0 unused */
    CApp *apApp[ULX_MAX_APP_NUM + 1];
    /* tasks of application n that have ended, counted after their last touch
     * of the object (which its creator may then free) */
    u32 adwAppEnds[ULX_MAX_APP_NUM + 1];
    /* statistics of the node show */
    u32 dwMaxMsgWaiting; /* most messages ever waiting in one mailbox */
    u32 dwMaxInstTime;   /* longest handling of one message, ms */
    /* the internal loop-back pair on 127.0.0.1 that the post daemon waits on */
    ULX_SOCKET hInnerConnSock;
    ULX_SOCKET hInnerAccSock;
    char achModuleName[ULX_MODULE_NAME_MAX + 1];
    TUlxMemStack *pInstTimerStack; /* 12-byte blocks of instance timers */
    /* event names (pool blocks) filled at the end of start-up */
    char *apszEventName[ULX_EVENT_NAME_NUM];
} TUlxGlobal;

extern TUlxGlobal g_tUlx;

/* The registered name of an event, or null. */
const char *UlxEventName(u16 wEvent);

#endif
