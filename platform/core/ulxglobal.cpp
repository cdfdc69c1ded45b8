// The global record is built when the library copy is loaded, before any call.
#include "core/ulxglobal.h"

#include <stdio.h>

#include "ulx/ulxcore.h"
#include "ulx/ulxlog.h"

// Defines the shared record and prepares its semaphore, sockets, pool and task list during static
// initialisation. It must stay above g_tLoader, since objects in one source file are constructed
// in order.
TUlxGlobal g_tUlx;

namespace {
struct CUlxGlobalLoader {
    CUlxGlobalLoader()
    {
        g_tUlx.hInitSem = UlxOsSemCreate(1, 1);
        g_tUlx.hInnerConnSock = ULX_INVALID_SOCKET;
        g_tUlx.hInnerAccSock = ULX_INVALID_SOCKET;
        MemPoolPrepare(&g_tUlx.tMemPool);
        if (!TaskListInit(&g_tUlx.tTaskList)) {
            UlxPrintf(FALSE, TRUE, "UlxSemBCreate() 调用失败\n");
        }
    }
};
CUlxGlobalLoader g_tLoader;
}  // namespace

BOOL IsUlxInitd(void)
{
    // Waits out a start or stop in progress.
    UlxOsSemTake(g_tUlx.hInitSem, ULX_WAIT_FOREVER);
    BOOL b = g_tUlx.bInitd;
    UlxOsSemGive(g_tUlx.hInitSem);
    return b;
}

const char *UlxEventName(u16 wEvent)
{
    // A 16-bit event cannot exceed the 65536 entries.
    return g_tUlx.apszEventName[wEvent];
}
