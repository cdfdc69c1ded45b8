/*
 * Implements console commands that print help and version, change log levels and dump the live
 * view's state. ScenaraStartDebugConsole brings the platform up if needed and then registers the
 * commands; from there the console calls them by name. The two level commands check their range
 * first and pass the value to the DebugLogMoudle setters, which write it into the log module's
 * entry.
 */
#include "debugcmd.h"

#include "datamgr.h"
#include "previewplaypane.h"
#include "ulx/debuglog.h"
#include "ulx/ulxcmd.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxlog.h"
#include "ulx/ulxtelnet.h"

namespace {
const uint8_t kScreenLevelMax = 7;
const uint8_t kFileLevelMax = 6;
const uint32_t kModuleIdMax = 255;
const uint16_t kConsolePort = 12500;

void Screen(const char *szText)
{
    // Passing the text as an argument keeps any percent sign in it from being read as a format.
    UlxPrintf(TRUE, FALSE, "%s", szText);
}

void PrintLevelOn(uint32_t dwModuleId, int nLevel, int bOn)
{
    // A number without a module gives null and is skipped, which lets the caller run through the
    // whole range.
    TDebugLogModule *pt = DebugLogModule(static_cast<int>(dwModuleId));
    if (pt != nullptr) {
        pt->nForwardLevel = nLevel;
        pt->dwForward = bOn != 0 ? 1 : 0;
    }
}
}  // namespace

void scenarahelp(void)
{
    static const struct {
        const char *szName;
        const char *szText;
    } s_atCmd[] = {
        {"scenarahelp", "显示调试信息"},
        {"scenaraver", "版本信息"},
        {"scenarasetsl", "设置屏幕打印等级. 参数:u8 byLevel"},
        {"scenarasetfl", "设置文件打印等级. 参数:u8 byLevel"},
    };
    Screen("\n------------------ scenara 调试命令 ------------------\n");
    // The table's four rows take numbers 1 to 4, and previewinfo is printed separately below with
    // a fixed 5. A new row here means changing that number as well.
    int nNum = 1;
    for (const auto &t : s_atCmd) {
        UlxPrintf(TRUE, FALSE, "* %d.%-20s  ------- %s\n", nNum++, t.szName, t.szText);
    }
    Screen("*   byLevel: 0-关闭打印 1-只打印至文件 2-打印错误信息 3-打印重要信息 4-打印调试信息 5-打印临时信息 "
           "6-打印全部\n");
    UlxPrintf(TRUE, FALSE, "* 5.%-20s  ------- %s\n", "previewinfo", "显示实时浏览信息");
}

void scenaraver(void)
{
    // The date and time are those of compiling this source file, so they stay the same when only
    // other files are rebuilt.
    UlxPrintf(TRUE, FALSE, "\ncompile time: %s %s ver:%s\n", __DATE__, __TIME__, SCENARA_VERSION);
}

void scenarasetsl(uint8_t byLevel)
{
    if (byLevel > kScreenLevelMax) {
        Screen("Parameter Error!\n");
        return;
    }
    // The last argument keeps forwarding switched on at every level, so with level 0 the entry's
    // dwForward is still 1 and only nForwardLevel changes.
    DebugLogMoudlePrintLevelOn(DEBUGLOG_MOD_SCENARA, byLevel, 1);
}

void scenarasetfl(uint8_t byLevel)
{
    if (byLevel > kFileLevelMax) {
        Screen("Parameter Error!\n");
        return;
    }
    DebugLogMoudleFileLevelSet(DEBUGLOG_MOD_SCENARA, byLevel);
}

void previewinfo(void)
{
    // The console's thread must not make the data manager; without one there is no page.
    CDataMgr *pMgr = CDataMgr::Existing();
    if (pMgr != nullptr && pMgr->m_pPreviewPlayPane != nullptr) {
        pMgr->m_pPreviewPlayPane->PrintInfo();
    }
}

void DebugLogMoudlePrintLevelOn(uint32_t dwModuleId, int nLevel, int bOn)
{
    // The number is unsigned, so a caller's -1 arrives as 4294967295 and is refused here too.
    if (dwModuleId > kModuleIdMax) {
        DebugLogPrint(0, 0, "[DebugLog]DebugLogMoudlePrintLevelOn input moduleid(%d) over range.\n",
                      static_cast<int>(dwModuleId));
        return;
    }
    if (dwModuleId != 0) {
        PrintLevelOn(dwModuleId, nLevel, bOn);
        return;
    }
    // Module 0 stands for all: the loop covers 0 to 255, entry 0 included.
    for (uint32_t i = 0; i <= kModuleIdMax; i++) {
        PrintLevelOn(i, nLevel, bOn);
    }
}

void DebugLogMoudleFileLevelSet(uint32_t dwModuleId, int nLevel)
{
    if (dwModuleId > kModuleIdMax) {
        DebugLogPrint(0, 0, "[DebugLog]DebugLogMoudleFileLevelSet input moduleid(%d) over range.\n",
                      static_cast<int>(dwModuleId));
        return;
    }
    DebugLogModule(static_cast<int>(dwModuleId))->nRecordLevel = nLevel;
}

void ScenaraRegistDebugCmds()
{
    // Later calls return at once, so each command is entered only one time however often the
    // console start is requested.
    static bool s_bDone = false;
    if (s_bDone) {
        return;
    }
    s_bDone = true;
    UlxCmdRegister(SCENARA_MODULE_NAME, "scenarahelp", ULX_CMD(scenarahelp), "the client's debug commands");
    UlxCmdRegister(SCENARA_MODULE_NAME, "scenaraver", ULX_CMD(scenaraver), "build time and version of the client");
    UlxCmdRegister(SCENARA_MODULE_NAME, "scenarasetsl", ULX_CMD(scenarasetsl), "screen level of the client's lines, 0-7");
    UlxCmdRegister(SCENARA_MODULE_NAME, "scenarasetfl", ULX_CMD(scenarasetfl), "file level of the client's lines, 0-6");
    UlxCmdRegister(SCENARA_MODULE_NAME, "previewinfo", ULX_CMD(previewinfo), "state of the live view's windows");
    UlxRegistModule(SCENARA_MODULE_NAME);
}

void ScenaraStartDebugConsole()
{
    // A platform that is already running is left as it is, with its own port and settings; only
    // the commands are added to it.
    if (!IsUlxInitd()) {
        UlxInit(FALSE, kConsolePort, nullptr, 512, 1024);
    }
    ScenaraRegistDebugCmds();
}
