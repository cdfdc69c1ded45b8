/* The global record of one copy of the platform library (internal). */
#ifndef ULX_CORE_ULXGLOBAL_H
#define ULX_CORE_ULXGLOBAL_H

#include "ulx/ulxbase.h"
#include "ulx/ulxmsg.h"

class CApp;

typedef struct TUlxGlobal {
    ULX_SEM_HANDLE hInitSem; /* serialises start, stop and the started query */
    volatile BOOL bInitd;
    volatile BOOL bQuitting;
    TUlxMemPool tMemPool;    /* the global pool */
    TUlxTaskList tTaskList;  /* every task the platform starts */
    /* applications: entry n is application n, entry 0 unused */
    CApp *apApp[ULX_MAX_APP_NUM + 1];
    /* event names (pool blocks) filled at the end of start-up */
    char *apszEventName[65536];
    /* statistics of the node show */
    u32 dwMaxMsgWaiting; /* most messages ever waiting in one mailbox */
    u32 dwMaxInstTime;   /* longest handling of one message, ms */
} TUlxGlobal;

extern TUlxGlobal g_tUlx;

/* The registered name of an event, or null. */
const char *UlxEventName(u16 wEvent);

#endif
