/*
 * Small utilities of the base library: share actions (callbacks registered
 * under a text key and run by key), a file rename, Base64 and MD5.
 */
#ifndef NETSDK_APPUTIL_H
#define NETSDK_APPUTIL_H

#include <stdint.h>

#include "appbase.h"

#define APP_SHARE_KEY_LEN 64

typedef int32_t (*PFAppShareAction)(uintptr_t dwArg1, uintptr_t dwArg2, uintptr_t dwArg3);

/* A key of 64 characters or more is refused; a key already registered keeps its first callback. */
NET_API uint32_t AppRegisterShareAction(const char *szKey, PFAppShareAction pfnAction);
NET_API uint32_t AppRegisterBlockShareAction(const char *szKey, PFAppShareAction pfnAction);
NET_API uint32_t _AppRegisterShareAction(const char *szKey, PFAppShareAction pfnAction, int32_t bBlock);
/* Runs the callback outside any lock; 103 for an unknown key, 101 before any registration. */
NET_API uint32_t AppRunShareAction(const char *szKey, uintptr_t dwArg1, uintptr_t dwArg2, uintptr_t dwArg3,
                                   int32_t *pnResult);
NET_API void AppShareActionShow(PFAppPrint pfnPrint, void *pArg);

/* Does not replace an existing file. */
NET_API uint32_t AppFSRename(const char *szOldPath, const char *szNewPath);

/* Encodes the text with its terminating zero byte; szDst must hold 2 * (strlen(szSrc) + 1) bytes. */
NET_API uint32_t AppBase64EncodeString(const char *szSrc, char *szDst, uint32_t *pdwDstLen);
/* Lenient: "-" and "_" read as "+" and "/", other characters skipped; pbyDst needs 3/4 of the length plus 1. */
NET_API uint32_t AppBase64DecodeString(const char *szSrc, uint8_t *pbyDst, uint32_t *pdwDstLen);
/* 32 lowercase hex characters and a terminator into szDigest (33 bytes). */
NET_API uint32_t AppMD5(const uint8_t *pbyData, uint32_t dwLen, char *szDigest);

#endif
