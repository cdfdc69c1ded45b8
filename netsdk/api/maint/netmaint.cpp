// The maintenance calls: disks, the bad-sector check, configuration files,
// upgrade, factory defaults and the maintenance schedule.
#include "api/frame/apicall.h"
#include "api/maint/maintxml.h"
#include "netsdkmaint.h"

// These are the public maintenance calls, each written as a single CApiCall chain: the call's name
// and handle, a Check where arguments have a precondition, then Get or Set with the operation. Get
// takes a parser that fills the caller's record, and also a builder when the request has a body;
// Set takes a builder alone. The lambdas only forward to the BuildXml and ParseXml functions. They
// capture parameters by reference, so they may run only while the NET_ function is still active,
// which holds as long as the chain does not keep them.
int NET_GetExDiskList(uint32_t dwHandle, TNetExDiskList *ptList)
{
    return CApiCall("NET_GetExDiskList", dwHandle)
        .Logged()
        .Check(ptList != nullptr)
        .Get(kOpGetExDisks, [&](char *pszAnswer) { return ParseXmlGetExDisks(pszAnswer, ptList); });
}

int NET_DiskSmartTest(uint32_t dwHandle, int32_t nDiskId, TNetDiskSmartInfo *ptInfo)
{
    // A disk id must be positive: 1 passes the condition, 0 and -1 do not.
    return CApiCall("NET_DiskSmartTest", dwHandle)
        .Check(nDiskId > 0 && ptInfo != nullptr)
        .Get(
            kOpSmartTest,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // The operation is named twice, to Get and to the builder. Both must be the same
                // one, because BuildXmlDiskId serves two requests and tells them apart by this
                // argument.
                return BuildXmlDiskId(kOpSmartTest, pszAuth, pszBuf, nLen, nDiskId);
            },
            [&](char *pszAnswer) { return ParseXmlSmartTest(pszAnswer, ptInfo); });
}

int NET_GetDiskGeometryInfo(uint32_t dwHandle, int32_t nDiskId, TNetDiskGeoInfo *ptInfo)
{
    return CApiCall("NET_GetDiskGeometryInfo", dwHandle)
        .Check(nDiskId > 0 && ptInfo != nullptr)
        .Get(
            kOpGetDiskGeoInfo,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlDiskId(kOpGetDiskGeoInfo, pszAuth, pszBuf, nLen, nDiskId);
            },
            [&](char *pszAnswer) { return ParseXmlGetDiskGeoInfo(pszAnswer, ptInfo); });
}

int NET_GetBadSectorCheckTaskInfo(uint32_t dwHandle, TNetBadSectorTaskInfo *ptInfo)
{
    return CApiCall("NET_GetBadSectorCheckTaskInfo", dwHandle)
        .Check(ptInfo != nullptr)
        .Get(kOpBadSectorGetTask, [&](char *pszAnswer) { return ParseXmlBadSectorTaskInfo(pszAnswer, ptInfo); });
}

int NET_CreateBadSectorCheckTask(uint32_t dwHandle, int32_t nDiskId, uint32_t eCheckType, int32_t *pnTaskId)
{
    // The check type is not tested here and goes to the builder as given. The parser leaves
    // *pnTaskId alone when the answer names no task, so a caller that wants to notice this should
    // preset it, for example to -1.
    return CApiCall("NET_CreateBadSectorCheckTask", dwHandle)
        .Check(nDiskId > 0 && pnTaskId != nullptr)
        .Get(
            kOpBadSectorCreate,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlBadSectorCreate(pszAuth, pszBuf, nLen, nDiskId, eCheckType);
            },
            [&](char *pszAnswer) { return ParseXmlBadSectorCreate(pszAnswer, pnTaskId); });
}

int NET_BadSectorCheckTaskCtrl(uint32_t dwHandle, int32_t nTaskId, uint32_t eCmd)
{
    // Task ids may be 0, unlike disk ids, which start at 1; only negative ones fail the condition.
    return CApiCall("NET_BadSectorCheckTaskCtrl", dwHandle)
        .Check(nTaskId >= 0)
        .Set(kOpBadSectorCtrl, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlBadSectorCtrl(pszAuth, pszBuf, nLen, nTaskId, eCmd);
        });
}

int NET_StopBadSectorCheckTask(uint32_t dwHandle, int32_t nTaskId)
{
    return CApiCall("NET_StopBadSectorCheckTask", dwHandle)
        .Check(nTaskId >= 0)
        .Set(kOpBadSectorStop, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlBadSectorStop(pszAuth, pszBuf, nLen, nTaskId);
        });
}

int NET_GetBadSectorCheckResult(uint32_t dwHandle, int32_t nTaskId, uint64_t qwStartPos,
                                TNetBadSectorResult *ptResult)
{
    // The caller picks the start position but not the count: the request asks for 50 sectors,
    // which is the capacity of the record.
    return CApiCall("NET_GetBadSectorCheckResult", dwHandle)
        .Check(ptResult != nullptr)
        .Get(
            kOpBadSectorResult,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlBadSectorResult(pszAuth, pszBuf, nLen, nTaskId, qwStartPos);
            },
            [&](char *pszAnswer) { return ParseXmlBadSectorResult(pszAnswer, ptResult); });
}

int NET_ExportCfg(uint32_t dwHandle, const char *pszFilePath)
{
    // There is no Check on the path because null is allowed: BuildXmlConfigFile then sends an
    // empty FilePath.
    return CApiCall("NET_ExportCfg", dwHandle).Set(kOpConfigExport, [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlConfigFile(kOpConfigExport, pszAuth, pszBuf, nLen, pszFilePath);
    });
}

int NET_ImportCfg(uint32_t dwHandle, const char *pszFilePath)
{
    return CApiCall("NET_ImportCfg", dwHandle).Set(kOpConfigImport, [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlConfigFile(kOpConfigImport, pszAuth, pszBuf, nLen, pszFilePath);
    });
}

int NET_UpgradePrepare(uint32_t dwHandle, TNetUpgradePrepare tPrepare)
{
    // The record came by value, so the address given to the builder cannot be null and stays good
    // until this function returns.
    return CApiCall("NET_UpgradePrepare", dwHandle)
        .Set(kOpUpgradePrepare, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlUpgradePrepare(pszAuth, pszBuf, nLen, &tPrepare);
        });
}

int NET_QueryUpgradeState(uint32_t dwHandle, char *pszState)
{
    // The pointer carries no length. The caller must provide NET_UPGRADE_STATE_LEN bytes, the
    // bound the parser uses, and should preset the text, since it is kept when the answer has no
    // State.
    return CApiCall("NET_QueryUpgradeState", dwHandle)
        .Check(pszState != nullptr)
        .Get(kOpUpgradeState, [&](char *pszAnswer) { return ParseXmlUpgradeState(pszAnswer, pszState); });
}

int NET_SetSystemFactoryDef(uint32_t dwHandle, TNetFactoryDef tDef)
{
    return CApiCall("NET_SetSystemFactoryDef", dwHandle)
        .Set(kOpFactoryDef, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlFactoryDef(pszAuth, pszBuf, nLen, &tDef);
        });
}

int NET_GetRecoverFactoryInfo(uint32_t dwHandle, uint32_t *peRecoverType)
{
    // The parser presets the result to NET_RECOVER_NO. If the call ends before the parser runs,
    // the caller's old value is still there, so look at the return value first.
    return CApiCall("NET_GetRecoverFactoryInfo", dwHandle)
        .Check(peRecoverType != nullptr)
        .Get(kOpGetRecoveryInfo, [&](char *pszAnswer) { return ParseXmlGetRecoveryInfo(pszAnswer, peRecoverType); });
}

int NET_GetAutoServiceCfg(uint32_t dwHandle, TNetAutoMaintainCfg *ptCfg)
{
    // For a schedule that is neither weekly nor monthly nDay comes back as 0. A caller who changes
    // such a record to NET_AUTOMAINT_BYWEEK must fill in nDay before giving it to
    // NET_SetAutoServiceCfg.
    return CApiCall("NET_GetAutoServiceCfg", dwHandle)
        .Check(ptCfg != nullptr)
        .Get(kOpGetAutoMaintain, [&](char *pszAnswer) { return ParseXmlGetAutoMaintain(pszAnswer, ptCfg); });
}

int NET_SetAutoServiceCfg(uint32_t dwHandle, TNetAutoMaintainCfg tCfg)
{
    return CApiCall("NET_SetAutoServiceCfg", dwHandle)
        .Set(kOpSetAutoMaintain, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetAutoMaintain(pszAuth, pszBuf, nLen, &tCfg);
        });
}
