// The platform's own debug commands. Each part of the platform adds its
// exported commands to this list, so that the console reaches them by name.
#include "ulx/ulxbase.h"
#include "ulx/ulxcmd.h"

void UlxCmdRegisterPlatform(void)
{
    static const struct {
        const char *szName;
        PFUlxCmd pfCmd;
        const char *szHelp;
    } s_atCmd[] = {
        {"UlxMemShow", ULX_CMD(UlxMemShow), "show the memory pool"},
    };
    for (const auto &t : s_atCmd) {
        UlxCmdRegister(ULX_CMD_MODULE_PLATFORM, t.szName, t.pfCmd, t.szHelp);
    }
}
