// Hooks of the start-up and shut-down steps. Until a service is in the tree
// its hook succeeds and does nothing.
#include "core/ulxinithooks.h"

#include <stdio.h>

#include <chrono>

#include "app/ulxapp.h"
#include "app/ulxdispatch.h"
#include "core/ulxglobal.h"
#include "core/ulxinit.h"
#include "log/ulxscreen.h"
#include "node/ulxnode.h"
#include "ulx/ulxmsg.h"
#include "ulx/ulxtelnet.h"
#include "ulx/ulxtimer.h"

namespace {
// The applications the running shut-down has asked to end, with their end
// counts at the time. Its caller holds the start semaphore.
struct TQuitting {
    CApp *pApp;
    u32 dwEnds;
    u32 dwTaskId;
};
TQuitting g_atQuitting[ULX_MAX_APP_NUM + 1];

std::chrono::steady_clock::time_point TaskWaitDeadline()
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(g_dwUlxTaskWaitMs);
}

u32 AppEnds(u32 dwApp)
{
    return __atomic_load_n(&g_tUlx.adwAppEnds[dwApp], __ATOMIC_ACQUIRE);
}

// Remembers the application if it is there. Its count is read first: an
// application found in the table has not ended yet.
CApp *NoteQuitting(u32 dwApp)
{
    g_atQuitting[dwApp].dwEnds = AppEnds(dwApp);
    CApp *pApp = UlxGetApp(dwApp);
    g_atQuitting[dwApp].pApp = pApp;
    g_atQuitting[dwApp].dwTaskId = pApp != nullptr ? pApp->m_dwTaskId : 0;
    return pApp;
}

// An application leaves the table before its task has finished with it, so
// the pool may go, or the next start rebuild the same object, only once its
// end is counted. The count is the platform's own: the object itself may be
// freed by then.
bool WaitEnded(u32 dwApp, u32 dwEndsBefore, std::chrono::steady_clock::time_point tDeadline)
{
    while (AppEnds(dwApp) == dwEndsBefore) {
        if (std::chrono::steady_clock::now() >= tDeadline) {
            return false;
        }
        UlxOsSleep(1);
    }
    return true;
}
}  // namespace

BOOL UlxHookNodeAlloc(u32 dwMaxNodeNum, u32 dwMaxDispatchMsg)
{
    return NodeTableAlloc(dwMaxNodeNum, dwMaxDispatchMsg);
}

BOOL UlxHookDispatchInit(u32 dwMaxDispatchMsg)
{
    return DispatchPoolInit(dwMaxDispatchMsg);
}

u16 UlxHookTimerInit(void)
{
    return UlxTimerInit();
}

// The console becomes the log's screen.
BOOL UlxHookTelInit(u16 wPort)
{
    if (!UlxTelInit(wPort)) {
        return FALSE;
    }
    UlxLogSetScreenOut(UlxTelWrite, UlxTelClientConnected);
    return TRUE;
}

ULX_TASK_ENTRY UlxHookTelDaemonEntry(void)
{
    return UlxTeleDeamon;
}

void UlxHookTelOpenWindow(void)
{
    UlxTelOpenWindow();
}

// The post daemon waits on the internal loop-back pair opened just before.
ULX_TASK_ENTRY UlxHookPostDaemonEntry(void)
{
    NodeSetWakePair(g_tUlx.hInnerConnSock, g_tUlx.hInnerAccSock);
    return UlxPostDaemon;
}

BOOL UlxHookNodeInit(void)
{
    return NodeManStart();
}

void UlxHookAppsQuit(void)
{
    for (u32 dwApp = 1; dwApp <= ULX_MAX_APP_NUM; dwApp++) {
        if (NoteQuitting(dwApp) != nullptr) {
            UlxPost(ULX_MAKEID(dwApp, 0), ULX_QUIT, nullptr, 0, 0, 0, 0);
        }
    }
}

void UlxHookDispatchQuit(void)
{
    DispatchPoolQuit();
}

void UlxHookDispatchStop(void)
{
    DispatchPoolQuit();
    DispatchPoolStopped(g_dwUlxTaskWaitMs);
}

void UlxHookTelClose(void)
{
    UlxLogSetScreenOut(nullptr, nullptr);
    UlxTelClose();
}

void UlxHookAppsLeft(void)
{
    const auto tDeadline = TaskWaitDeadline();
    const u32 dwSelf = UlxOsCurrentThreadId();
    for (u32 dwApp = 1; dwApp <= ULX_MAX_APP_NUM; dwApp++) {
        TQuitting &t = g_atQuitting[dwApp];
        CApp *pApp = t.pApp;
        t.pApp = nullptr;
        if (pApp == nullptr) {
            pApp = UlxGetApp(dwApp);  // made after the quit was posted
        } else if (t.dwTaskId != dwSelf && WaitEnded(dwApp, t.dwEnds, tDeadline)) {
            continue;  // (a quit on an application's own task cannot wait for it)
        }
        if (pApp != nullptr) {
#ifdef ULX_VARIANT_RENDIX
            printf("[ulx]warining app :%s still exit when ulx quit\n", pApp->Name());
#else
            printf("this still app :%s not quit\n", pApp->Name());
#endif
            UlxOsSleep(500);
        }
    }
}

void UlxHookTimerQuit(void)
{
    UlxTimerQuit();
}

void UlxHookNodeFree(void) {}

// A failed start ends the node manager it had started.
void UlxHookNodeQuit(void)
{
    const u32 dwEnds = AppEnds(ULX_NODEMAN_APP);
    if (UlxGetApp(ULX_NODEMAN_APP) != nullptr) {
        UlxPostMsg(ULX_MAKEID(ULX_NODEMAN_APP, 1), ULX_QUIT, nullptr, 0, 0, 0, 0, FALSE, ULX_MSGTYPE_POST);
        WaitEnded(ULX_NODEMAN_APP, dwEnds, TaskWaitDeadline());
    }
}
