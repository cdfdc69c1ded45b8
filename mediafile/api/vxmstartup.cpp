/*
 * Counts the users of the library: the first start-up brings up the ASF library and the timer
 * thread, and the last clean-up takes them down. Each successful VxmFileStartUp needs one
 * VxmFileCleanUp.
 */
#include "api/vxmstartup.h"

#include <atomic>

#include "asf/asflib.h"
#include "common/mfdebug.h"
#include "timer/vxmtimermgr.h"

#ifndef MEDIAFILE_ENGINE_COPY
#include "api/vxmdebugcmd.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxtelnet.h"
#endif

namespace {

// Successful start-ups not yet matched by a clean-up. It is raised only after the timer thread has
// started, so after a failed start it stays 0 and the next call tries again.
std::atomic<u32> g_dwTimerRef{0};
/* A timer handler still running is waited for this long. */
const u32 TIMER_STOP_WAIT_MS = 4000;

} // namespace

void VxmFileStartUp()
{
#ifndef MEDIAFILE_ENGINE_COPY
    if (!IsUlxInitd()) {
        UlxInit(FALSE, VXM_TELNET_PORT);
    }
    UlxSetPrompt(VXM_PROMPT);
    VxmFileRegistDebugCmds(VXM_MODULE_NAME);
#endif
    if (g_dwTimerRef != 0) {
        u32 dw = ++g_dwTimerRef;
        if (g_bVxmFileDebug) {
            MfPrint("[mediastow]vxm timer thread refernce:[%d]\n", (int)dw);
        }
        return;
    }
    AsfStartUp();
    if (!VxmTimerMgr().Create() || !VxmTimerMgr().StartThread()) {
        MfPrint("[VxmTimerThreadProc]Create timer error!\n");
        return;
    }
    if (g_bVxmFileDebug) {
        MfPrint("[mediastow]vxmtimerthreadproc created!\n");
    }
    ++g_dwTimerRef;
}

void VxmFileCleanUp()
{
    // A count of 3 just drops to 2 and a count of 0 stays 0; only the step from 1 stops anything.
    if (g_dwTimerRef == 1) {
        AsfCleanUp();
        /* Joined, not left running: the library may be unloaded next. */
        VxmTimerMgr().StopThread(TIMER_STOP_WAIT_MS);
        if (g_bVxmFileDebug) {
            MfPrint("[mediastow]vxmtimerthreadproc exited\n");
        }
        g_dwTimerRef = 0;
#ifndef MEDIAFILE_ENGINE_COPY
        if (IsUlxInitd()) {
            UlxQuit();
        }
#endif
        return;
    }
    if (g_dwTimerRef > 0) {
        --g_dwTimerRef;
    }
    if (g_bVxmFileDebug) {
        MfPrint("vxm timer thread refernce:[%d]\n", (int)g_dwTimerRef.load());
    }
}

u32 VxmFileStartCount()
{
    return g_dwTimerRef;
}
