// Start-up of the base library: registers its debug-log module once and
// raises its levels when a debug marker file is present.
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "appbase.h"
#include "appbaseinit.h"
#include "appbaselog.h"

namespace {
// Plain variables: start-up and shut-down are called from one thread.
uint32_t g_dwInitTimes = 0;
// Stays true when the count falls back to zero, so a later start does not register the module
// twice.
bool g_bModuleRegistered = false;

// A variable that is set but empty counts as unset and gives the default directory.
std::string MarkerDir()
{
    const char *szDir = getenv(APP_MARKER_DIR_ENV);
    return (szDir != nullptr && szDir[0] != '\0') ? szDir : APP_MARKER_DIR_DEFAULT;
}

// Only existence counts: a marker may be empty or unreadable, and a directory of that name would
// do as well.
bool FileExists(const std::string &strPath)
{
    return access(strPath.c_str(), F_OK) == 0;
}
}  // namespace

// Calls are counted. The first one does the set-up and later ones only raise the count, so each
// success should be paired with one AppBaseUninit. A failed registration leaves the count at 0,
// and the next call tries again.
uint32_t AppBaseInit(void)
{
    if (g_dwInitTimes != 0) {
        g_dwInitTimes++;
        APP_LOG(APP_LOG_INF, "[AB INF] %s: dwInitTimes %lu\n", __func__, static_cast<unsigned long>(g_dwInitTimes));
        return APP_OK;
    }
    if (!g_bModuleRegistered) {
        if (DebugLogRegist(DEBUGLOG_MOD_APPBASE, "appbase", "app") != 1) {
            DebugLogPrint(DEBUGLOG_MOD_NVRLOG, 1, "[AppBase] AppBaseInit: DebugLogRegist failed\n");
            return APP_ERR_FAILED;
        }
        g_bModuleRegistered = true;
    }
    TDebugLogModule *ptModule = DebugLogModule(DEBUGLOG_MOD_APPBASE);
    // Both branches of the marker check below set the forward and stdout levels again; the values
    // here hold only while that check runs. The record level and the size stay as set here.
    ptModule->dwForward = 1;
    ptModule->nForwardLevel = 2;
    ptModule->dwStdout = 1;
    ptModule->nStdoutLevel = 0;
    ptModule->nRecordLevel = 1;
    ptModule->dwSize = 0x40000;

    const std::string strDir = MarkerDir();
    const std::string strAppDbg = strDir + "/_appdbg";
    const std::string strBaseDbg = strDir + "/_appbasedbg";
    // One marker is enough. The check runs only when the count is 0, so a marker added later has
    // no effect until the library has been shut down fully and started again.
    if (FileExists(strAppDbg) || FileExists(strBaseDbg)) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: file {%s} or {%s} exist, if not debuging, delete it\n", __func__,
                strAppDbg.c_str(), strBaseDbg.c_str());
        ptModule->nForwardLevel = 5;
        ptModule->nStdoutLevel = 5;
    } else {
        ptModule->nForwardLevel = 0;
        ptModule->nStdoutLevel = 0;
    }
    ptModule->dwForward = 1;
    ptModule->dwStdout = 1;
    g_dwInitTimes = 1;
    return APP_OK;
}

// Lowers the count and logs. The module stays registered with its levels, so logging after the
// last call still has its module.
void AppBaseUninit(void)
{
    // Without this test the unsigned count would wrap to its maximum, and the next AppBaseInit
    // would take the library for started and skip the set-up.
    if (g_dwInitTimes == 0) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: dwInitTimes 0, no need uninit\n", __func__);
        return;
    }
    g_dwInitTimes--;
    APP_LOG(APP_LOG_INF, "[AB INF] %s: dwInitTimes %lu\n", __func__, static_cast<unsigned long>(g_dwInitTimes));
    if (g_dwInitTimes == 0) {
        APP_LOG(APP_LOG_INF, "[AB INF] %s: do uninit things\n", __func__);
    }
}

// Returns nothing: any result but 1 from the platform start shows up only in the log.
void AppBaseUlxInit(int32_t bTelNetEnable, uint16_t wTelnetPort, const char *szModuleName, uint32_t dwMaxNodeNum,
                    uint32_t dwMaxDispatchMsg)
{
    if (AppBaseStartUlx(bTelNetEnable, wTelnetPort, szModuleName, dwMaxNodeNum, dwMaxDispatchMsg) != 1) {
        APP_LOG(APP_LOG_ERR,
                "[AB ERR] %s: UlxInit fail, bTelNetEnable %d, wTelnetPort %d, szModuleName %s, dwMaxNodeNum %d, "
                "dwMaxDispatchMsg %d\n",
                __func__, bTelNetEnable, wTelnetPort, szModuleName != nullptr ? szModuleName : "(null)",
                static_cast<int>(dwMaxNodeNum), static_cast<int>(dwMaxDispatchMsg));
    }
}

// The base library names no debug commands of its own: nothing to register.
void AppRegCommand(void)
{
}

uint32_t AppBaseInitTimes(void)
{
    return g_dwInitTimes;
}

void AppBaseResetForTest(void)
{
    g_dwInitTimes = 0;
    g_bModuleRegistered = false;
}
