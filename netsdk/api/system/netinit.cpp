// Start-up and clean-up of the SDK.
#include <mutex>

#include "api/system/netdebugcmd.h"
#include "api/system/netinithooks.h"
#include "core/http/httpapp.h"
#include "core/memory/memmgr.h"
#include "core/session/netsdkdata.h"
#include "core/task/taskmgr.h"
#include "netsdk.h"
#include "ulx/debuglog.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxtelnet.h"

namespace {
const u16 kTelnetPort = 2400;
const u32 kMaxNodeNum = 512;
const u32 kMaxDispatchMsg = 1024;

std::mutex g_tInitLock;
bool g_bSdkUp = false;

int InitFailed(const char *pszLine)
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "%s", pszLine);
    return ERR_NET_INIT_FAILED;
}
}  // namespace

int NET_Init(void)
{
    std::lock_guard<std::mutex> tGuard(g_tInitLock);
    // A second start would make a second set of pools and threads.
    if (g_bSdkUp) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_Init] already initialised.\n");
        return NET_OK;
    }
    // The host may have started this copy of the platform itself; that start stands.
    if (!IsUlxInitd()) {
        // No telnet window; the console listens on 127.0.0.1.
        UlxInit(FALSE, kTelnetPort, nullptr, kMaxNodeNum, kMaxDispatchMsg);
    }
    UlxSetPrompt("netsdk");
    DebugLogRegist(DEBUGLOG_MOD_NETSDK, "netsdk", "corvalinklog");
    // Nothing of the SDK reaches the console screen until netsdksetsl asks for it.
    TDebugLogModule *ptMod = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    ptMod->dwForward = 0;
    ptMod->nForwardLevel = 0;
    NetSdkRegistDebugCmds();

    if (!CMemMgr::GetInstance()->Init()) {
        return InitFailed("[NET_Init] memmgr init failed.\n");
    }
    if (!CNetSdkData::GetInstance()->StartNvrStateDetectTask()) {
        return InitFailed("[NET_Init] netsdkdata init failed.\n");
    }
    if (!CHttpApp::Init()) {
        return InitFailed("[NET_Init] CHttpApp init failed.\n");
    }
    if (!CTaskMgr::GetInstance()->Init()) {
        return InitFailed("[NET_Init] taskmgr init failed.\n");
    }
    g_bSdkUp = true;
    return NET_OK;
}

namespace {
void CleanupSteps()
{
    std::lock_guard<std::mutex> tGuard(g_tInitLock);
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_Cleanup] begin.\n");
    NetCleanupWebSocket();
    CTaskMgr::GetInstance()->QuitTaskMgr();
    CNetSdkData::GetInstance()->QuitNvrStateDetectTask();
    CNetSdkData::GetInstance()->Clear();
    CHttpApp::Release();
    CMemMgr::GetInstance()->UnInit();
    const BOOL bUlxUp = IsUlxInitd();
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_Cleanup] ulx exit begin, IsUlxInitd()=%d\n", bUlxUp);
    if (bUlxUp) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_Cleanup] UlxQuit() start \n");
        // Whoever started this copy, it stops with the SDK.
        UlxQuit();
    }
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_Cleanup] end.\n");
    g_bSdkUp = false;
}
}  // namespace

int NET_Cleanup(void)
{
    CleanupSteps();
    // Downloads that never ran get their closing call now that nothing runs and the lock is free.
    CTaskMgr::FailSetAsideDownloads();
    return NET_OK;
}
