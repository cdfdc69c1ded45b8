/* The SDK's debug commands in the console's command table. */
#ifndef NETSDK_API_SYSTEM_NETDEBUGCMD_H
#define NETSDK_API_SYSTEM_NETDEBUGCMD_H

/* Registers the commands and adds the module to the console's list (once per process). */
void NetSdkRegistDebugCmds();

#endif
