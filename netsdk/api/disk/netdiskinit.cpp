// Disk initialisation, per-disk settings, storage mode and standby calls.
#include "api/disk/diskframe.h"
#include "api/disk/diskinitxml.h"
#include "api/frame/apicall.h"
#include "netsdkdisk.h"

// Public calls for disk initialisation, per-disk settings, storage mode and standby. Initialising
// is a two-step affair: NET_InitDisk or NET_InitDiskEx returns a task id, and
// NET_QueryDiskInitProgress takes that id to report progress and state. The remaining calls are
// single exchanges, through Set when only the outcome counts and through Get when a parser fills
// the caller's variables.
int NET_InitDisk(uint32_t dwHandle, TNetInitDiskParam tParam, uint16_t *pwTaskId)
{
    return CApiCall("NET_InitDisk", dwHandle)
        .Check(pwTaskId != nullptr && tParam.nPartNum <= NET_MAX_DISK_PART_NUM)
        .Get(
            kOpInitDisk,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlInitDisk(pszBuf, nLen, pszAuth, &tParam);
            },
            [&](char *pszAnswer) { return ParseXmlInitDisk(pszAnswer, pwTaskId); });
}

int NET_InitDiskEx(uint32_t dwHandle, uint8_t byDiskId, uint16_t *pwTaskId)
{
    // The disk number goes into the path here, and no builder is passed; NET_InitDisk instead
    // hands over the plain operation and a builder. Both answers go through the same parser.
    const CDiskNumberedOp cOp(kOpInitDiskEx, byDiskId);
    return CApiCall("NET_InitDiskEx", dwHandle)
        .Check(pwTaskId != nullptr)
        .Get(cOp.Op(), [&](char *pszAnswer) { return ParseXmlInitDisk(pszAnswer, pwTaskId); });
}

int NET_QueryDiskInitProgress(uint32_t dwHandle, uint16_t wTaskId, int32_t *pnProgress, uint32_t *pdwState)
{
    // The task id from either init call becomes part of the path.
    const CDiskNumberedOp cOp(kOpQueryInitDisk, wTaskId);
    // Only pnProgress is checked up front; a null pdwState is left to the parser.
    return CApiCall("NET_QueryDiskInitProgress", dwHandle)
        .Check(pnProgress != nullptr)
        .Get(cOp.Op(), [&](char *pszAnswer) { return ParseXmlQueryInitDisk(pszAnswer, pnProgress, pdwState); });
}

int NET_InitUsbExtDisk(uint32_t dwHandle, const char *pszPartName)
{
    // The null test must stand first, since the second test reads the first character. An empty
    // name is refused like a missing one.
    return CApiCall("NET_InitUsbExtDisk", dwHandle)
        .Check(pszPartName != nullptr && pszPartName[0] != '\0')
        .Set(kOpInitExternalDisk, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlInitExternalDisk(pszBuf, nLen, pszAuth, pszPartName);
        });
}

int NET_EditDiskAttribute(uint32_t dwHandle, TNetDiskAttrList tList)
{
    // An empty list is refused here, unlike in NET_SetDiskUsingType and NET_UnmountDisk, which
    // check only the upper limit.
    return CApiCall("NET_EditDiskAttribute", dwHandle)
        .Check(tList.nDiskNum != 0 && tList.nDiskNum <= NET_MAX_DISK_NUM)
        .Set(kOpSetDisks, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetDisks(pszBuf, nLen, pszAuth, &tList);
        });
}

int NET_SetDiskUsingType(uint32_t dwHandle, TNetDiskUsingTypeList tList)
{
    return CApiCall("NET_SetDiskUsingType", dwHandle)
        .Check(tList.nDiskNum <= NET_MAX_DISK_NUM)
        .Set(kOpSetDiskUsingType, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetDiskUsingType(pszBuf, nLen, pszAuth, &tList);
        });
}

int NET_UnmountDisk(uint32_t dwHandle, TNetDiskList tList)
{
    // Takes the same list type that NET_GetDiskList fills, so a fetched list can be reduced to the
    // disks to unmount and passed in.
    return CApiCall("NET_UnmountDisk", dwHandle)
        .Check(tList.nDiskNum <= NET_MAX_DISK_NUM)
        .Set(kOpUnmountDisk, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlUnmountDisk(pszBuf, nLen, pszAuth, &tList);
        });
}

int NET_GetDiskStoreMode(uint32_t dwHandle, uint32_t *pdwCurMode, uint32_t *pdwCfgMode, uint32_t *pdwModeOpt)
{
    // Only the current mode is required; callers may pass null for the configured mode and the
    // mode options.
    return CApiCall("NET_GetDiskStoreMode", dwHandle)
        .Check(pdwCurMode != nullptr)
        .Get(kOpGetDiskMangMode, [&](char *pszAnswer) {
            return ParseXmlGetDiskMangMode(pszAnswer, pdwCurMode, pdwCfgMode, pdwModeOpt);
        });
}

int NET_SetDiskStoreMode(uint32_t dwHandle, uint32_t dwMode)
{
    // dwMode is not checked here, so any judgement of its value lies with the builder or the
    // device.
    return CApiCall("NET_SetDiskStoreMode", dwHandle)
        .Set(kOpSetDiskMangMode, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetDiskMangMode(pszBuf, nLen, pszAuth, dwMode);
        });
}

int NET_GetDiskAdvanceCfg(uint32_t dwHandle, TNetDiskStandbyCfg *ptCfg)
{
    // The record is checked before the exchange, so a null pointer does not reach the parser.
    return CApiCall("NET_GetDiskAdvanceCfg", dwHandle)
        .Check(ptCfg != nullptr)
        .Get(kOpGetDiskStandBy, [&](char *pszAnswer) { return ParseXmlGetDiskStandBy(pszAnswer, ptCfg); });
}

int NET_SetDiskAdvanceCfg(uint32_t dwHandle, TNetDiskStandbyCfg tCfg)
{
    // The whole standby record is handed to the builder, so a caller who wants to change one value
    // should fetch the current settings with NET_GetDiskAdvanceCfg first.
    return CApiCall("NET_SetDiskAdvanceCfg", dwHandle)
        .Set(kOpSetDiskStandBy, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetDiskStandBy(pszBuf, nLen, pszAuth, &tCfg);
        });
}
