// RAID documents.
#include "api/disk/diskraidxml.h"

#include <string.h>

#include "api/disk/diskframe.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

// Describes the RAID operations, writes the requests that carry data and reads the status answer.
// Creating a RAID sends its level, create type, name and member disks; the hot-backup calls send a
// single disk id. Operations with a null request name have no builder here. Codes and protocol
// words are translated through word tables, but strictly only when reading: an unknown word fails
// the status, while an unknown code is still sent as an empty element.
const TApiOp kOpCreateRaid = {"/nvrcgi/disk/RAID/Create", "CreateRaidReq", MEMTYPE_8K, nullptr};
const TApiOp kOpGetCreateRaidResult = {"/nvrcgi/disk/RAID/GetCreateResult", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpGetRaidStatus = {"/nvrcgi/disk/RAID/Status", nullptr, MEMTYPE_8K, nullptr};
const TApiOp kOpAddHBkDisk = {"/nvrcgi/disk/RAID/AddHBkDisk", "AddHBkDiskToRaidReq", MEMTYPE_1K, nullptr};
const TApiOp kOpDeleteHBkDisk = {"/nvrcgi/disk/RAID/DeleteHBkDisk", "DeleteHBkDiskFromRaidReq", MEMTYPE_1K, nullptr};
const TApiOp kOpDelRaid = {"/nvrcgi/disk/RAID/Delete", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpGetDelRaidResult = {"/nvrcgi/disk/RAID/Delete/Result", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpRecoveryRaid = {"/nvrcgi/disk/RAID/Recovery", nullptr, MEMTYPE_1K, nullptr};

namespace {

const TApiWord katCreateType[] = {{NET_RAID_CREATE_FAST, "fast"}, {NET_RAID_CREATE_FULL, "full"}};
const CApiWords kCreateTypeWords(katCreateType);
// ParseXmlGetRaidStatus fails on a status word that is not listed here, so a new device status
// needs an entry before the record can be read at all.
const TApiWord katRaidStatus[] = {
    {NET_RAID_STATUS_CLEAN, "clean"},         {NET_RAID_STATUS_DEGRADED, "degraded"},
    {NET_RAID_STATUS_RECOVERING, "recovering"}, {NET_RAID_STATUS_FAILED, "failed"},
    {NET_RAID_STATUS_RESYNCING, "resyncing"}, {NET_RAID_STATUS_REPAIRING, "repairing"},
    {NET_RAID_STATUS_INITING, "initing"},     {NET_RAID_STATUS_CHECKING, "checking"},
    {NET_RAID_STATUS_DELING, "deling"},
};
const CApiWords kRaidStatusWords(katRaidStatus);

// The device expects these elements also when the code has no word: then they go empty.
void WordOrEmpty(CApiReq &r, const char *pszName, const CApiWords &tWords, u32 dwCode)
{
    const char *pszWord = tWords.Word(dwCode);
    r.Raw(r.Root(), pszName, pszWord != nullptr ? pszWord : "");
}

// Shared body of the two hot-backup requests, which differ only in the operation and so in path
// and request name.
int BuildDiskId(const TApiOp &tOp, char *pszBuf, int nBufLen, const char *pszAuthInfo, s32 nDiskId)
{
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "DiskID", nDiskId);
        return true;
    });
}

// Neither read is checked, so a member lacking one of these elements does not fail the whole
// status.
bool ReadMember(const TXmlNode *ptDisk, TNetRaidDisk *ptOut)
{
    XmlGetInt(ptDisk, "DiskID", &ptOut->nDiskId);
    ApiGetFlag(ptDisk, "HotBackup", &ptOut->bHotBackup);
    return true;
}

}  // namespace

int BuildXmlCreateRaid(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetCreateRaidParam *ptParam)
{
    // This bound must come before the loop below, which indexes atDisk up to nDiskNum.
    if (ptParam == nullptr || ptParam->nDiskNum > NET_MAX_RAID_DISK_NUM) {
        return 0;
    }
    return ApiBuild(kOpCreateRaid, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        WordOrEmpty(r, "RaidType", kRaidLevelWords, ptParam->eRaidType);
        WordOrEmpty(r, "CreateType", kCreateTypeWords, ptParam->eCreateType);
        r.Text(r.Root(), "RaidName", ptParam->szRaidName, sizeof(ptParam->szRaidName));
        // The list is announced with the same nDiskNum that bounds the loop, so count and entries
        // agree.
        TXmlNode *ptList = r.List(r.Root(), "DiskList", ptParam->nDiskNum);
        for (s32 i = 0; i < ptParam->nDiskNum; i++) {
            TXmlNode *ptDisk = r.Group(ptList, "Disk");
            r.Int(ptDisk, "DiskID", ptParam->atDisk[i].nDiskId);
            r.Flag(ptDisk, "HotBackup", ptParam->atDisk[i].bHotBackup);
        }
        return true;
    });
}

int ParseXmlGetRaidStatus(char *pszAnswer, TNetRaidInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    // Cleared before parsing, so a failed answer cannot leave values of an earlier call in the
    // record.
    memset(ptInfo, 0, sizeof(*ptInfo));
    return ApiParse(pszAnswer, "GetRaidStatusResp", [&](const TXmlNode *ptRoot) {
        // These three are mandatory and read in order: if Status fails, eRaidType may already be
        // set while the name is still empty. TotalSize below is optional.
        if (!ApiGetWord(ptRoot, "RaidType", kRaidLevelWords, &ptInfo->eRaidType) ||
            !ApiGetWord(ptRoot, "Status", kRaidStatusWords, &ptInfo->eRaidStatus) ||
            !ApiGetText(ptRoot, "RaidName", ptInfo->szRaidName, sizeof(ptInfo->szRaidName), CHARCONV_FAIL_CUT)) {
            return false;
        }
        XmlGetU64(ptRoot, "TotalSize", &ptInfo->ullTotalSize);
        const TXmlNode *ptList = ApiChild(ptRoot, "DiskList");
        // The count has to be read first, since the walk takes it as its limit for filling atDisk.
        // An unusable count fails the parse.
        if (!DiskCountAttr(ptList, "num", NET_MAX_RAID_DISK_NUM, &ptInfo->nDiskNum)) {
            return false;
        }
        return DiskWalk(
            ApiChild(ptList, "Disk"), ptInfo->nDiskNum, true,
            [&](const TXmlNode *ptDisk, s32 i) { return ReadMember(ptDisk, &ptInfo->atDisk[i]); }, "Disk");
    });
}

int BuildXmlAddHBkDisk(char *pszBuf, int nBufLen, const char *pszAuthInfo, s32 nDiskId)
{
    return BuildDiskId(kOpAddHBkDisk, pszBuf, nBufLen, pszAuthInfo, nDiskId);
}

int BuildXmlDeleteHBkDisk(char *pszBuf, int nBufLen, const char *pszAuthInfo, s32 nDiskId)
{
    return BuildDiskId(kOpDeleteHBkDisk, pszBuf, nBufLen, pszAuthInfo, nDiskId);
}
