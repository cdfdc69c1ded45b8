/*
 * The one shape of a camera operation: take the pool buffer(s), build the
 * request, post it, pass any exchange result through, parse the answer, and
 * give every buffer back exactly once.
 */
#ifndef NETSDK_CAMERA_IPCOP_H
#define NETSDK_CAMERA_IPCOP_H

#include <functional>

#include "core/http/connectparm.h"
#include "ulx/ulxtypes.h"

struct TIpcOpSpec {
    u32 dwBufSize;           /* size class of the request/answer buffer */
    u32 dwPathSize;          /* size class of a second buffer for the path text, 0 for none */
    const char *pszBuildLog; /* logged at level 2 when the build fails, e.g. "Build_X failed\n" */
};

/* Writes the request into pszBuf (nBufLen bytes); pszPath is the second buffer or null. */
typedef std::function<bool(char *pszBuf, int nBufLen, char *pszPath, int nPathLen)> FIpcBuild;
/* Reads the answer body (NUL-terminated, may be changed); returns the operation's code. */
typedef std::function<s32(char *pszAnswer)> FIpcParse;

/*
 * ERR_NET_ALLOC_MEM_FAILED when a buffer is not free, ERR_NET_SEND_OUT_MEM when
 * the build fails (nothing is sent), the exchange's code when it is not 0,
 * else the parser's code (0 without a parser).
 */
s32 IpcRunOp(const TConnectParm &tConnectParm, const TIpcOpSpec &tSpec, const FIpcBuild &fnBuild,
             const FIpcParse &fnParse = nullptr);

#endif
