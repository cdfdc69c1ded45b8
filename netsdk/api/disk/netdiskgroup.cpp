// Quota, disk-group and RAID calls.
#include "api/disk/diskframe.h"
#include "api/disk/diskgroupxml.h"
#include "api/disk/diskraidxml.h"
#include "api/frame/apicall.h"
#include "netsdkdisk.h"

// Public calls for channel quotas, disk groups and RAID. Each names its operation and passes small
// callbacks that bind the caller's data to a builder or parser from the XML units. Set is used
// where only the outcome matters, Get where the answer is parsed into a caller's record.
// Structures taken by value are captured by reference, which holds because the parameter lives
// until the call returns.
int NET_GetDiskQuotaCfg(uint32_t dwHandle, TNetDiskQuota *ptQuota)
{
    // The record is input and output at once: nChnId selects the channel, and the same record then
    // receives the answer. Channels count from 1, so 0 is refused.
    const bool bOk = ptQuota != nullptr && ptQuota->nChnId >= 1;
    // The numbered operation is prepared before Check can run, hence the substitute 0: with a null
    // ptQuota nothing is dereferenced, and Check(bOk) then refuses the call.
    const CDiskNumberedOp cOp(kOpGetDiskQuota, bOk ? ptQuota->nChnId : 0);
    return CApiCall("NET_GetDiskQuotaCfg", dwHandle)
        .Check(bOk)
        .Get(cOp.Op(), [&](char *pszAnswer) { return ParseXmlGetDiskQuota(pszAnswer, ptQuota); });
}

int NET_SetDiskQuotaCfg(uint32_t dwHandle, TNetDiskQuota tQuota)
{
    return CApiCall("NET_SetDiskQuotaCfg", dwHandle)
        .Set(kOpSetDiskQuota, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetDiskQuota(pszBuf, nLen, pszAuth, &tQuota);
        });
}

int NET_CopyChnDiskQuotaCfg(uint32_t dwHandle, TNetCopyDiskQuota tCopy)
{
    // Bounds the number of destination channels before the builder is given the record.
    return CApiCall("NET_CopyChnDiskQuotaCfg", dwHandle)
        .Check(tCopy.nDstNum <= NET_MAX_QUOTA_DST_NUM)
        .Set(kOpCopyDiskQuota, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlCopyDiskQuota(pszBuf, nLen, pszAuth, &tCopy);
        });
}

int NET_GetChnDiskGroupCfg(uint32_t dwHandle, TNetDiskGroupChnCfg *ptCfg)
{
    return CApiCall("NET_GetChnDiskGroupCfg", dwHandle)
        .Check(ptCfg != nullptr)
        .Get(kOpGetDiskGroupChn, [&](char *pszAnswer) { return ParseXmlGetDiskGroupChn(pszAnswer, ptCfg); });
}

int NET_SetChnDiskGroupCfg(uint32_t dwHandle, TNetDiskGroupChnCfg tCfg)
{
    // DiskGroupsFit judges the whole configuration, and NET_SetGroupDiskList applies it to its own
    // structure as well.
    return CApiCall("NET_SetChnDiskGroupCfg", dwHandle)
        .Check(DiskGroupsFit(tCfg))
        .Set(kOpSetDiskGroupChn, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetDiskGroupChn(pszBuf, nLen, pszAuth, &tCfg);
        });
}

int NET_SetGroupDiskList(uint32_t dwHandle, TNetDiskGroupDiskCfg tCfg, TNetDiskGroupErrList *ptErr)
{
    // Although this changes settings, it goes through Get: the answer is parsed into the error
    // list ptErr, which Set would not deliver.
    return CApiCall("NET_SetGroupDiskList", dwHandle)
        .Check(DiskGroupsFit(tCfg))
        .Get(
            kOpSetDiskGroupDisks,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlSetDiskGroupDisks(pszBuf, nLen, pszAuth, &tCfg);
            },
            [&](char *pszAnswer) { return ParseXmlSetDiskGroupDisks(pszAnswer, ptErr); });
}

int NET_CreateRaid(uint32_t dwHandle, TNetCreateRaidParam tParam)
{
    // The same limit as in BuildXmlCreateRaid, applied here to the arguments.
    return CApiCall("NET_CreateRaid", dwHandle)
        .Check(tParam.nDiskNum <= NET_MAX_RAID_DISK_NUM)
        .Set(kOpCreateRaid, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlCreateRaid(pszBuf, nLen, pszAuth, &tParam);
        });
}

int NET_GetCreateRaidStatus(uint32_t dwHandle)
{
    return CApiCall("NET_GetCreateRaidStatus", dwHandle).Set(kOpGetCreateRaidResult);
}

int NET_GetRaidInfo(uint32_t dwHandle, TNetRaidInfo *ptInfo)
{
    // There is no Check on ptInfo, so a null pointer is only caught by the parser, which returns
    // 0.
    return CApiCall("NET_GetRaidInfo", dwHandle).Get(kOpGetRaidStatus, [&](char *pszAnswer) {
        return ParseXmlGetRaidStatus(pszAnswer, ptInfo);
    });
}

int NET_AddHotBackupDisk(uint32_t dwHandle, int32_t nDiskId)
{
    return CApiCall("NET_AddHotBackupDisk", dwHandle)
        .Set(kOpAddHBkDisk, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlAddHBkDisk(pszBuf, nLen, pszAuth, nDiskId);
        });
}

int NET_DelHotBackupDisk(uint32_t dwHandle, int32_t nDiskId)
{
    return CApiCall("NET_DelHotBackupDisk", dwHandle)
        .Set(kOpDeleteHBkDisk, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlDeleteHBkDisk(pszBuf, nLen, pszAuth, nDiskId);
        });
}

int NET_DelRaid(uint32_t dwHandle)
{
    // No builder is passed, as the request has no body of its own; progress is asked separately
    // through NET_GetDelRaidStatus.
    return CApiCall("NET_DelRaid", dwHandle).Set(kOpDelRaid);
}

int NET_GetDelRaidStatus(uint32_t dwHandle)
{
    return CApiCall("NET_GetDelRaidStatus", dwHandle).Set(kOpGetDelRaidResult);
}

int NET_RecoveryRaid(uint32_t dwHandle)
{
    return CApiCall("NET_RecoveryRaid", dwHandle).Set(kOpRecoveryRaid);
}
