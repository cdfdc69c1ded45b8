// The platform's own debug commands, so that the console reaches them by
// name. A part of the platform adds its commands to the list below, or calls
// its own registration from here (as the log does).
#include "log/ulxlogcfg.h"
#include "ulx/ulxbase.h"
#include "ulx/ulxcmd.h"
#include "ulx/ulxnode.h"
#include "ulx/ulxtimer.h"

void UlxCmdRegisterPlatform(void)
{
    static const struct {
        const char *szName;
        PFUlxCmd pfCmd;
        const char *szHelp;
    } s_atCmd[] = {
        {"UlxMemShow", ULX_CMD(UlxMemShow), "show the memory pool"},
        {"UlxTimerShow", ULX_CMD(UlxTimerShow), "show the timer counters"},
        {"UlxNodeShow", ULX_CMD(UlxNodeShow), "show information about all extern nodes"},
        {"UlxAppShow", ULX_CMD(UlxAppShow), "show information about all apps on this node"},
        {"UlxInstShow", ULX_CMD(UlxInstShow), "uAppId: show information about all instances in specified app"},
        {"UlxInstShowAll", ULX_CMD(UlxInstShowAll), "show information about all instances on this node"},
#ifndef ULX_VARIANT_RENDIX
        {"TimerShowAll", ULX_CMD(TimerShowAll), "show the timer counters and every queued timer"},
        {"UlxTimerDebug", ULX_CMD(UlxTimerDebug), "flag: 1 on, 0 off the timer debug"},
#endif
    };
    for (const auto &t : s_atCmd) {
        UlxCmdRegister(ULX_CMD_MODULE_PLATFORM, t.szName, t.pfCmd, t.szHelp);
    }
#ifndef ULX_VARIANT_RENDIX
    // rendix's copy has the older log revision, which is to register its own
    // commands; this table's commands are not all built there.
    UlxLogCmdRegister();
#endif
}
