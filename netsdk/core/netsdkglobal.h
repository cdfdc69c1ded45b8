/* Settings of the SDK that every builder and parser reads. */
#ifndef NETSDK_CORE_NETSDKGLOBAL_H
#define NETSDK_CORE_NETSDKGLOBAL_H

#define CHARACTER_ENCODE_GBK 1
#define CHARACTER_ENCODE_UTF8 2

/* 1: callers' 8-bit text is GBK; any other value: no conversion. */
extern int g_eCharacterEncode;

#endif
