// The GA/T 669 port kind's console commands.
#include "core/adapters/gat669proxy.h"
#include "ulx/ulxcmd.h"
#include "ulx/ulxlog.h"

// Registers two console commands under the caller's module name; each prints one line and returns
// 0.
int gat669ver(void)
{
    // The preprocessor fixes both strings when this source is compiled, not at run time.
    UlxPrintf(TRUE, FALSE, "gat669 ver:compile time:%s %s\n", __DATE__, __TIME__);
    return 0;
}

int gat669help(void)
{
    UlxPrintf(TRUE, FALSE, "gat669ver()\n");
    return 0;
}

void Gat669RegistDebugCmds(const char *szModule)
{
    UlxCmdRegister(szModule, "gat669ver", ULX_CMD(gat669ver), "build time of the GA/T 669 port kind");
    UlxCmdRegister(szModule, "gat669help", ULX_CMD(gat669help), "the GA/T 669 port kind's commands");
}
