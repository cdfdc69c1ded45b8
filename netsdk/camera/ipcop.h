/*
 * The one shape of a camera operation: take the pool buffer(s), build the
 * request, post it, pass any exchange result through, parse the answer, and
 * give every buffer back exactly once.
 */
#ifndef NETSDK_CAMERA_IPCOP_H
#define NETSDK_CAMERA_IPCOP_H

#include <functional>
#include <initializer_list>

#include "core/http/connectparm.h"
#include "core/session/netsdkdata.h"
#include "ulx/ulxtypes.h"

struct TIpcOpSpec {
    u32 dwBufSize;           /* size class of the request/answer buffer */
    u32 dwPathSize;          /* size class of a second buffer for the path text, 0 for none */
    const char *pszBuildLog; /* logged at level 2 when the build fails, e.g. "Build_X failed\n"; null for none */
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

/* Writes one request into pszBuf (nBufLen bytes). */
typedef std::function<bool(char *pszBuf, int nBufLen)> FIpcBuildReq;

/* The usual operation: one buffer of the size class, the session's device, IpcRunOp's codes. */
s32 IpcSessionOp(const TNetHandleInfo &tHandle, u32 dwBufSize, const char *pszBuildLog, const FIpcBuildReq &fnBuild,
                 const FIpcParse &fnParse = nullptr);

/*
 * Operations of several requests. IpcWithBuffers takes one buffer of each size
 * class at once (ERR_NET_ALLOC_MEM_FAILED, nothing run, when one is not free),
 * names the device in the Host line of every request fnSteps builds, and gives
 * the buffers back when fnSteps returns its code. IpcPost sends the request
 * standing in a buffer of that size class; the answer body replaces it.
 */
typedef std::function<s32(char *const *apszBuf)> FIpcSteps;
s32 IpcWithBuffers(const TConnectParm &tConnectParm, std::initializer_list<u32> tSizes, const FIpcSteps &fnSteps);
s32 IpcPost(const TConnectParm &tConnectParm, char *pszBuf, u32 dwBufSize);

#endif
