// Start-up and clean-up of the engine, counted: the first start brings the
// platform (when nobody in the process has), the log and the modules up, the
// clean-up that ends the last start takes them down again while no port is
// open.
#include <string.h>

#include <string>

#include "api/vxmdebugcmd.h"
#include "core/adapters/gat669proxy.h"
#include "core/api/rdxcompany.h"
#include "core/api/rdxengine.h"
#include "core/api/rdxsettings.h"
#include "core/api/rdxstate.h"
#include "core/api/rdxsubmod.h"
#include "core/debug/rdxdbgcmd.h"
#include "core/proxy/vxdevproxy.h"
#include "core/proxy/vxsnapworker.h"
#include "core/vava/vavalog.h"
#include "rdxdllmanage.h"
#include "rdxplay.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxlog.h"
#include "ulx/ulxtelnet.h"

namespace {
const unsigned kTelnetPort = 2520;
const char kPrompt[] = "DEROVIZUVR_DLL";
const unsigned kMaxNodes = 512;
const unsigned kMaxDispatch = 1024;
const unsigned kLogFileKB = 5120;
const unsigned kLogFiles = 32;
const size_t kLogDirMax = 1023;

// Recursive, so a thread that already holds it can call engine functions that take it again.
std::recursive_mutex g_tEngineLock;
// Counts start-ups not yet matched by a clean-up; PLAYVX_Cleanup keeps it from falling below 0.
int g_nStartups = 0;
// True only when PlatformUp itself brought the platform up. It decides whether the last clean-up
// may shut the platform down.
bool g_bOwnsPlatform = false;
// The log settings outlive a clean-up: PLAYVX_SetLogConfig stores them and each first start-up
// applies them again. RDX_LOG_OFF means there is nothing to apply.
unsigned g_dwLogFlags = RDX_LOG_OFF;
unsigned g_dwLogMask = RDX_LOG_ERROR | RDX_LOG_WARN;
std::string g_sLogDir;

void ApplyConsoleLogin()
{
    TRdxConsoleLogin t = RdxConsoleLogin();
    UlxSetTeleUserPwd(t.sUser.c_str(), t.sPassword.c_str());
}

// Brings the platform up for the engine; false when its console could not be switched on.
bool PlatformUp(const char *szCaller)
{
    // A platform that is already running keeps its console mode, prompt and login; none of the
    // steps below touch it.
    if (IsUlxInitd()) {
        return true;
    }
    if (UlxInit(FALSE, kTelnetPort, kPrompt, kMaxNodes, kMaxDispatch)) {
        g_bOwnsPlatform = true;
        UlxSetPrompt(kPrompt);
    }
    bool bOk = true;
    if (!UlxSetTeleMode(1)) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "<%s>[L%d] UlxSetTeleMode %s fail ", szCaller, __LINE__,
                    RDX_MODULE_NAME);
        bOk = false;
    }
    // Set even when the console could not be switched on, so the login is in place if the mode is
    // changed later.
    ApplyConsoleLogin();
    return bOk;
}

void ApplyStoredLog()
{
    if (g_dwLogFlags == RDX_LOG_OFF) {
        return;
    }
    // RdxConfigLog answers 0 for success. A failure is reported only when logging to a file was
    // asked for, and it does not make the start-up fail.
    if (RdxConfigLog(g_dwLogFlags, g_dwLogMask, g_sLogDir.c_str(), kLogFileKB, kLogFiles) != 0 &&
        (g_dwLogFlags & RDX_LOG_FILE)) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "<%s> RdxConfigLog fail,\t%s\t%d", "PLAYVX_Startup", __FILE__,
                    __LINE__);
    }
}
}  // namespace

std::recursive_mutex &RdxEngineLock(void)
{
    return g_tEngineLock;
}

// The caller must hold the engine lock; RdxStartupCount is the form that takes it.
int RdxStartupCountLocked(void)
{
    return g_nStartups;
}

int RdxStartupCount(void)
{
    std::lock_guard<std::recursive_mutex> tGuard(g_tEngineLock);
    return g_nStartups;
}

bool RdxOwnsPlatform(void)
{
    std::lock_guard<std::recursive_mutex> tGuard(g_tEngineLock);
    return g_bOwnsPlatform;
}

// Only the first start does the work; later ones just raise the count. Two starts and two
// clean-ups take it through 1, 2, 1 and 0, with work done at the first and last step only.
int PLAYVX_Startup(void)
{
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "enter PLAYVX_Startup %d %d", RdxPortCount(), RdxStartupCount());
    std::lock_guard<std::recursive_mutex> tGuard(g_tEngineLock);
    int nResult = 1;
    if (RdxPortCountLocked() == 0 && g_nStartups == 0) {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "startup");
        // The start goes on without a console, so the modules still come up although the caller is
        // told 0.
        if (!PlatformUp("PLAYVX_Startup")) {
            nResult = 0;
        }
        if (!UlxRegistModule(RDX_MODULE_NAME)) {
            RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "<%s>[L%d] UlxRegistModule %s fail ", "PLAYVX_Startup",
                        __LINE__, RDX_MODULE_NAME);
        }
        VavaRegistDebugCmds(RDX_MODULE_NAME);
        Gat669RegistDebugCmds(RDX_MODULE_NAME);
        RdxRegistDebugCmds(RDX_MODULE_NAME);
        // The engine's copy of the media file library answers its commands under the engine's name.
        VxmFileRegistDebugCmds(RDX_MODULE_NAME, false);
        Dll_StartUp(RdxModuleHandle());
        // Needs the platform and the module's registration from the steps above, and comes before
        // the submodules start so that their first lines already follow the stored settings.
        ApplyStoredLog();
        RdxSubModulesStart();
        PLAYVX_GetVersion();
    }
    // The count also rises when the result is 0, so such a start needs its clean-up as well.
    g_nStartups++;
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "quit PLAYVX_Startup");
    return nResult;
}

// Takes down in roughly the reverse order of the start. With a port still open the count falls all
// the same, but nothing is taken down in that call.
void PLAYVX_Cleanup(void)
{
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "enter PLAYVX_Cleanup");
    std::lock_guard<std::recursive_mutex> tGuard(g_tEngineLock);
    // A clean-up without a start-up must not leave the count below 0: the next
    // start-up would then report success without starting anything.
    if (g_nStartups <= 0) {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "PLAYVX_Cleanup without PLAYVX_Startup, ignored");
        return;
    }
    g_nStartups--;
    if (RdxPortCountLocked() == 0 && g_nStartups == 0) {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "cleanup");
        // The submodules and the snapshot worker end before the company libraries are closed,
        // because dlclose may unmap the code of those libraries.
        RdxSubModulesStop();
        SnapWorkerEnd();
        RdxCompanyClearLocked();
        Dll_CleanUp();
        if (!UlxUnregistModule(RDX_MODULE_NAME)) {
            RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "<%s>[L%d] UlxUnRegistModule %s fail ", "PLAYVX_Cleanup",
                        __LINE__, RDX_MODULE_NAME);
        }
        // Comes before the platform may quit. The stored settings are kept for the next start-up.
        RdxUnConfigLog();
        if (g_bOwnsPlatform) {
            // Someone else in the process may have shut the platform down in the meantime, so it
            // is asked again before quitting.
            if (IsUlxInitd()) {
                UlxQuit();
            }
            g_bOwnsPlatform = false;
        }
        RdxDeletePortLocksLocked();
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "quit PLAYVX_Cleanup");
}

// May be called before the first start-up. The settings are stored first, so a later start applies
// them, and they also take effect at once.
int PLAYVX_SetLogConfig(unsigned dwFlags, unsigned dwLevelMask, const char *szDir, int nFileCount)
{
    std::lock_guard<std::recursive_mutex> tGuard(g_tEngineLock);
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "enter PLAYVX_SetLogConfig");
    g_dwLogFlags = dwFlags;
    g_dwLogMask = dwLevelMask;
    g_sLogDir.clear();
    if (szDir != nullptr) {
        // At most 1023 bytes of the folder name are kept, and strnlen reads no further than that.
        // A null folder leaves the stored name empty.
        g_sLogDir.assign(szDir, strnlen(szDir, kLogDirMax));
    }
    // The platform is brought up early here and marked as the engine's own. The following start-up
    // finds it running, and the last clean-up shuts it down.
    if (!IsUlxInitd() && g_nStartups == 0) {
        PlatformUp("PLAYVX_SetLogConfig");
    }
    // Zero or a negative number selects the default of 32 files.
    unsigned dwFiles = nFileCount <= 0 ? kLogFiles : static_cast<unsigned>(nFileCount);
    if (RdxConfigLog(dwFlags, dwLevelMask, szDir, kLogFileKB, dwFiles) == 0) {
        return 1;
    }
    PLAYVX_GetVersion();
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "quit PLAYVX_SetLogConfig");
    return 0;
}

// The range is checked before the cast, where a negative mode would turn into a large unsigned
// number. The login is changed only after the mode was accepted, so a refused call leaves the old
// one in place.
int PLAYVX_SetUlxParameter(int nMode, const char *szUser, const char *szPassword)
{
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "enter PLAYVX_SetUlxParameter");
    if (nMode < 0 || nMode > 2) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "PLAYVX_SetUlxParameter set invalid dwTelMode:%d", nMode);
        return 0;
    }
    if (!UlxSetTeleMode(static_cast<u32>(nMode))) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "UlxSetTeleMode :%d fail ", nMode);
        return 0;
    }
    UlxSetTeleUserPwd(szUser, szPassword);
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "quit PLAYVX_SetUlxParameter");
    return 1;
}

// The returned number is the constant built into the engine; it does not depend on the call to
// CVXDevProxy, and no start-up is checked for.
int PLAYVX_GetVersion(void)
{
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "enter PLAYVX_GetVersion");
    CVXDevProxy::GetVersionExW(nullptr, nullptr);
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "quit PLAYVX_GetVersion");
    return PLAYVX_VERSION;
}
