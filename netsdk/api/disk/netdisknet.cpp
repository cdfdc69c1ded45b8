// Network disk calls. Their requests hold the storage server's password, so
// the buffer is wiped on its way back and no body is logged.
#include <string.h>

#include "api/disk/diskframe.h"
#include "api/disk/disknetxml.h"
#include "api/frame/apicall.h"
#include "netsdkdisk.h"

// Search, result and add calls for network disks, each one a CApiCall chain ending in Get or Set.
// The search yields a task id, which NET_GetNetDisk later takes to read that task's result. Search
// and add share one builder, told apart by its last argument.
int NET_SearchNetDisk(uint32_t dwHandle, TNetNetDiskParam tParam, uint32_t *pdwTaskId)
{
    const s32 nRet = CApiCall("NET_SearchNetDisk", dwHandle)
                         .Check(pdwTaskId != nullptr)
                         .WipeBuffer()
                         .Get(
                             kOpSearchNetDisk,
                             [&](const char *pszAuth, char *pszBuf, int nLen) {
                                 return BuildXmlNetDisk(pszBuf, nLen, pszAuth, &tParam, true);
                             },
                             [&](char *pszAnswer) { return ParseXmlSearchNetDisk(pszAnswer, pdwTaskId); });
    // The result is held in nRet so that this copy of the parameter can be cleared after the
    // request is built from it. Unlike memset, explicit_bzero is not dropped as a dead store.
    explicit_bzero(&tParam, sizeof(tParam));
    return nRet;
}

int NET_GetNetDisk(uint32_t dwHandle, uint32_t dwTaskId, TNetNetDiskResult *ptResult)
{
    // Named so that it outlives the whole chain that uses Op().
    const CDiskNumberedOp cOp(kOpResultNetDisk, dwTaskId);
    return CApiCall("NET_GetNetDisk", dwHandle)
        .Check(ptResult != nullptr)
        .WipeBuffer()
        .Get(cOp.Op(), [&](char *pszAnswer) { return ParseXmlResultNetDisk(pszAnswer, ptResult); });
}

int NET_AddNetDisk(uint32_t dwHandle, TNetNetDiskParam tParam)
{
    const s32 nRet = CApiCall("NET_AddNetDisk", dwHandle)
                         .WipeBuffer()
                         .Set(kOpAddNetDisk, [&](const char *pszAuth, char *pszBuf, int nLen) {
                             return BuildXmlNetDisk(pszBuf, nLen, pszAuth, &tParam, false);
                         });
    explicit_bzero(&tParam, sizeof(tParam));
    return nRet;
}
