// The disk manager's list, capability and usage calls.
#include "api/disk/diskxml.h"
#include "api/frame/apicall.h"
#include "netsdkdisk.h"

// Public calls that fetch the disk manager's capabilities, disk list and partition usage. Each
// builds a CApiCall, adds its argument checks and ends in Get, which ties an operation to the
// parser that fills the caller's record.
int NET_GetDiskMgrCap(uint32_t dwHandle, TNetDiskMgrCap *ptCap)
{
    return CApiCall("NET_GetDiskMgrCap", dwHandle)
        .Check(ptCap != nullptr)
        .Get(kOpGetDiskMgrCap, [&](char *pszAnswer) { return ParseXmlGetDiskMgrCap(pszAnswer, ptCap); });
}

int NET_GetDiskList(uint32_t dwHandle, TNetDiskList *ptList)
{
    // Options and checks are chained ahead of Get, because Get yields the result.
    return CApiCall("NET_GetDiskList", dwHandle)
        .Logged()
        .NoEndOnParseFailure()
        .Check(ptList != nullptr)
        .Get(kOpGetDisks, [&](char *pszAnswer) { return ParseXmlGetDisks(pszAnswer, ptList); });
}

int NET_GetDiskPartUsingInfo(uint32_t dwHandle, TNetDiskIdCond tCond, TNetDiskPartUsingList *ptList)
{
    // Repeats the builder's own limit, so an oversized id list is refused as a bad argument.
    return CApiCall("NET_GetDiskPartUsingInfo", dwHandle)
        .Check(ptList != nullptr && (tCond.bAll != 0 || tCond.nDiskNum <= NET_MAX_DISK_NUM))
        .Get(
            kOpGetDiskIdCap,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetDiskIdCap(pszBuf, nLen, pszAuth, &tCond);
            },
            [&](char *pszAnswer) { return ParseXmlGetDiskIdCap(pszAnswer, ptList); });
}
