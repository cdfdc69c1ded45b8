/* Settings of the SDK that every builder and parser reads. */
#ifndef NETSDK_CORE_SETTINGS_NETSDKGLOBAL_H
#define NETSDK_CORE_SETTINGS_NETSDKGLOBAL_H

#include "netsdk.h"

/* 1: callers' 8-bit text is GBK; any other value: no conversion. */
extern int g_eCharacterEncode;

/* The process's message callback for pushed messages (NET_RegMsgNty), or null. */
PFMsgNty NetSdkGetMsgNty(void);
void NetSdkSetMsgNty(PFMsgNty pfFun);

#endif
