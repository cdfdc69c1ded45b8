/* The SDK's debug commands in the console's command table. */
#ifndef NETSDK_CORE_NETDEBUGCMD_H
#define NETSDK_CORE_NETDEBUGCMD_H

/* The module name under which the console finds the SDK's commands (the library's file name). */
#define NETSDK_MODULE_NAME "libcorvalink.so"

/* Registers the commands and adds the module to the console's list (once per process). */
void NetSdkRegistDebugCmds();

#endif
