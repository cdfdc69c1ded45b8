/* Settings of the SDK that every builder and parser reads, and the SDK's name in the debug console. */
#ifndef NETSDK_CORE_SETTINGS_NETSDKGLOBAL_H
#define NETSDK_CORE_SETTINGS_NETSDKGLOBAL_H

#include "netsdk.h"

/* The module name under which the console finds the SDK's commands (the library's file name). */
#define NETSDK_MODULE_NAME "libcorvalink.so"

/* 1: callers' 8-bit text is GBK; any other value: no conversion. */
extern int g_eCharacterEncode;

/* The process's message callback for pushed messages (NET_RegMsgNty), or null. */
PFMsgNty NetSdkGetMsgNty(void);
void NetSdkSetMsgNty(PFMsgNty pfFun);

#endif
