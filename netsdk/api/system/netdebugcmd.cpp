// The SDK's debug commands. Their texts go to the console screen only.
#include "api/system/netdebugcmd.h"

#include "api/system/netinithooks.h"
#include "core/lws/lwshelperint.h"
#include "core/session/netsdkdata.h"
#include "core/settings/netsdkglobal.h"
#include "netsdk.h"
#include "ulx/debuglog.h"
#include "ulx/ulxcmd.h"
#include "ulx/ulxlog.h"
#include "ulx/ulxtelnet.h"

namespace {
// Offers console commands that show the SDK's build time, change its print levels and dump its
// sessions and WebSocket records. NetSdkRegistDebugCmds enters the handlers in the console's
// table, and the console then calls them by name. The two level commands share the debug-log
// record of DEBUGLOG_MOD_NETSDK with the rest of the SDK, so a change acts on the running process
// at once.
const u8 kScreenLevelMax = 7;
const u8 kFileLevelMax = 6;

void Screen(const char *pszText)
{
    // The text goes in as an argument, so a percent sign in it is not read as a format.
    UlxPrintf(TRUE, FALSE, "%s", pszText);
}
}  // namespace

void netsdkhelp(void)
{
    static const struct {
        const char *pszName;
        const char *pszText;
    } s_atCmd[] = {
        {"netsdkhelp", "显示调试信息"},
        {"netsdkver", "版本信息"},
        {"netsdksetsl", "设置屏幕打印等级. 参数:u8 byLevel"},
        {"netsdksetfl", "设置文件打印等级. 参数:u8 byLevel"},
    };
    Screen("\n------------------ netsdk 调试命令 ------------------\n");
    int nNum = 1;
    for (const auto &t : s_atCmd) {
        UlxPrintf(TRUE, FALSE, "* %d.%-20s  ------- %s\n", nNum++, t.pszName, t.pszText);
    }
    Screen("*   byLevel: 0-关闭打印 1-只打印至文件 2-打印错误信息 3-打印重要信息 4-打印调试信息 5-打印临时信息 "
           "6-打印全部\n");
}

void netsdkver(void)
{
    UlxPrintf(TRUE, FALSE, "\ncompile time: %s %s\n", __DATE__, __TIME__);
}

void netsdksetsl(uint8_t byLevel)
{
    if (byLevel > kScreenLevelMax) {
        Screen("Parameter Error!\n");
        return;
    }
    TDebugLogModule *pt = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    // NET_Init sets both fields to 0, so forwarding has to be switched on here as well as given a
    // level.
    pt->dwForward = 1;
    pt->nForwardLevel = byLevel;
}

void netsdksetfl(uint8_t byLevel)
{
    // The file limit is one lower than the screen's: 7 passes in netsdksetsl and is refused here.
    if (byLevel > kFileLevelMax) {
        Screen("Parameter Error!\n");
        return;
    }
    DebugLogModule(DEBUGLOG_MOD_NETSDK)->nRecordLevel = byLevel;
}

void httpdump(void)
{
    CNetSdkData::GetInstance()->HandleDump();
}

void wsdump(void)
{
    NetDumpWebSocket();
}

void NetSdkRegistDebugCmds()
{
    // A plain flag is enough for NET_Init, which calls this while holding g_tInitLock.
    static bool s_bDone = false;
    if (s_bDone) {
        return;
    }
    s_bDone = true;
    UlxCmdRegister(NETSDK_MODULE_NAME, "netsdkhelp", ULX_CMD(netsdkhelp), "the SDK's debug commands");
    UlxCmdRegister(NETSDK_MODULE_NAME, "netsdkver", ULX_CMD(netsdkver), "build time of the SDK");
    UlxCmdRegister(NETSDK_MODULE_NAME, "netsdksetsl", ULX_CMD(netsdksetsl), "screen level of the SDK's lines, 0-7");
    UlxCmdRegister(NETSDK_MODULE_NAME, "netsdksetfl", ULX_CMD(netsdksetfl), "file level of the SDK's lines, 0-6");
    UlxCmdRegister(NETSDK_MODULE_NAME, "httpdump", ULX_CMD(httpdump), "list of all sessions");
    UlxCmdRegister(NETSDK_MODULE_NAME, "wsdump", ULX_CMD(wsdump), "list of all WebSocket records");
    LwsHelperRegistDebugCmds();
    UlxRegistModule(NETSDK_MODULE_NAME);
}
