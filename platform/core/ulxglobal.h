/* The global record of one copy of the platform library (internal). */
#ifndef ULX_CORE_ULXGLOBAL_H
#define ULX_CORE_ULXGLOBAL_H

#include "ulx/ulxbase.h"

typedef struct TUlxGlobal {
    ULX_SEM_HANDLE hInitSem; /* serialises start, stop and the started query */
    volatile BOOL bInitd;
    volatile BOOL bQuitting;
    TUlxMemPool tMemPool;    /* the global pool */
    TUlxTaskList tTaskList;  /* every task the platform starts */
} TUlxGlobal;

extern TUlxGlobal g_tUlx;

#endif
