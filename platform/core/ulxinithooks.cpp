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
// The applications the running shut-down has asked to end. Its caller holds
// the start semaphore.
CApp *g_apQuitting[ULX_MAX_APP_NUM + 1];

std::chrono::steady_clock::time_point TaskWaitDeadline()
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(g_dwUlxTaskWaitMs);
}

// An application leaves the table before its task has finished with it; the
// ended flag is the task's last touch, so only then may the pool go or the
// next start rebuild the same object.
bool WaitEnded(const CApp *pApp, std::chrono::steady_clock::time_point tDeadline)
{
    while (!pApp->Ended()) {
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
        g_apQuitting[dwApp] = UlxGetApp(dwApp);
        if (g_apQuitting[dwApp] != nullptr) {
            UlxPost(ULX_MAKEID(dwApp, 0), ULX_QUIT, nullptr, 0, 0, 0, 0);
        }
    }
}

void UlxHookDispatchQuit(void)
{
    DispatchPoolQuit();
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
        CApp *pApp = g_apQuitting[dwApp];
        g_apQuitting[dwApp] = nullptr;
        if (pApp == nullptr) {
            pApp = UlxGetApp(dwApp);  // made after the quit was posted
        } else if (pApp->m_dwTaskId != dwSelf && WaitEnded(pApp, tDeadline)) {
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
    CApp *pApp = UlxGetApp(ULX_NODEMAN_APP);
    if (pApp != nullptr) {
        UlxPostMsg(ULX_MAKEID(ULX_NODEMAN_APP, 1), ULX_QUIT, nullptr, 0, 0, 0, 0, FALSE, ULX_MSGTYPE_POST);
        WaitEnded(pApp, TaskWaitDeadline());
    }
}
