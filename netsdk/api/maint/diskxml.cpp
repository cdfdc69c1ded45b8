// The disk calls' requests and answers: external disks, SMART test, geometry
// and the bad-sector check task.
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/maint/maintxml.h"

namespace {

// The announced count of a list: its "num" attribute (missing: 0), held to 0..nMax.
s32 ListNum(const TXmlNode *ptList, s32 nMax)
{
    const char *psz = ApiAttr(ptList, "num");
    // atoi must not be given a null pointer, so a missing attribute is read as an empty text,
    // which yields 0.
    const s32 n = atoi(psz != nullptr ? psz : "");
    // The count is later used to fill fixed arrays, so it is held to their size: with nMax 16,
    // "-3" gives 0, "5" gives 5 and "500" gives 16.
    return n < 0 ? 0 : (n > nMax ? nMax : n);
}

// nCount entries: the first element of pszFirst and the elements that follow it, whatever their names.
bool ReadCounted(const TXmlNode *ptList, const char *pszFirst, s32 nCount,
                 TApiFn<bool(const TXmlNode *, u32)> fnEntry)
{
    // An announced count of 0 succeeds without looking for a first element, so an empty list is a
    // valid answer. It also keeps negative values away from the casts to u32 below.
    if (nCount <= 0) {
        return true;
    }
    const TXmlNode *ptFirst = ApiChild(ptList, pszFirst);
    u32 dwRead = 0;
    // The nullptr in place of a name lets siblings of any name count. The number read must equal
    // the number asked for: a list that announces 5 entries and holds 3 fails the whole answer.
    return ptFirst != nullptr && ApiReadSiblings(ptFirst, nullptr, static_cast<u32>(nCount), &dwRead, fnEntry) &&
           dwRead == static_cast<u32>(nCount);
}

// No element is required here: the results of the reads are not passed on, so a disk with missing
// details does not spoil the list.
void ReadExDisk(const TXmlNode *ptEntry, TNetExDisk *pt)
{
    XmlGetInt(ptEntry, "Capacity", &pt->nCapacity);
    ApiGetWord(ptEntry, "Type", kExDiskTypeWords, &pt->eType);
    ApiGetRawText(ptEntry, "Partition", pt->achPartition, sizeof(pt->achPartition));
    ApiGetRawText(ptEntry, "Mount", pt->achMount, sizeof(pt->achMount));
    // A negative free size is stored as 0, so -1 from the device does not reach the caller.
    if (XmlGetInt(ptEntry, "Free", &pt->nFree) && pt->nFree < 0) {
        pt->nFree = 0;
    }
    ApiGetRawText(ptEntry, "FSType", pt->achFSType, sizeof(pt->achFSType));
}

bool ReadSmartAttr(const TXmlNode *ptEntry, TNetDiskSmartAttr *pt)
{
    XmlGetInt(ptEntry, "ID", &pt->nId);
    // The spelling "AtrrName" is the element name looked up in the answer, like "SmartAtrr" and
    // "SmartAtrrList" below; correcting it would look for a different element.
    ApiGetRawText(ptEntry, "AtrrName", pt->achName, sizeof(pt->achName));
    XmlGetInt(ptEntry, "Flag", &pt->nFlag);
    XmlGetInt(ptEntry, "Value", &pt->nValue);
    XmlGetInt(ptEntry, "Worst", &pt->nWorst);
    XmlGetInt(ptEntry, "Thresh", &pt->nThresh);
    ApiGetRawText(ptEntry, "RawValue", pt->achRawValue, sizeof(pt->achRawValue));
    // Status alone decides about the entry. When it has no matching word this returns false, and
    // ReadCounted then fails the whole SMART answer.
    return ApiGetWord(ptEntry, "Status", kSmartAttrStatusWords, &pt->eStatus);
}

void ReadBadSector(const TXmlNode *ptEntry, TNetBadSectorItem *pt)
{
    // The sector address is read as 64 bits, since 32 bits with 512-byte sectors end at 2 TiB.
    XmlGetU64(ptEntry, "LBA", &pt->qwLba);
    XmlGetInt(ptEntry, "CylindeId", &pt->nCylinderId);
    XmlGetInt(ptEntry, "HeadId", &pt->nHeadId);
    XmlGetInt(ptEntry, "SectorId", &pt->nSectorId);
    XmlGetInt(ptEntry, "SectorNum", &pt->nSectorNum);
    XmlGetInt(ptEntry, "TimeCount", &pt->nTimeCount);
    ApiGetRawText(ptEntry, "ErrInfo", pt->achErrInfo, sizeof(pt->achErrInfo));
}

}  // namespace

int ParseXmlGetExDisks(char *pszAnswer, TNetExDiskList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    // Cleared before the parse, so that entries the answer does not fill read as zero.
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "GetExDisksResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptDisks = ApiChild(ptRoot, "ExDiskList");
        if (ptDisks == nullptr) {
            return false;
        }
        // The count stays as announced when fewer entries came.
        ptList->nDiskNum = ListNum(ptDisks, NET_MAX_EXDISK_NUM);
        // No ExDisk element at all still counts as success. nDiskNum may therefore exceed the
        // entries filled: with num="4" and two elements, it is 4 and atDisk[2] and atDisk[3] stay
        // zero.
        const TXmlNode *ptFirst = ApiChild(ptDisks, "ExDisk");
        if (ptFirst == nullptr) {
            return true;
        }
        u32 dwRead = 0;
        // The limit is the array bound and not the announced count, and dwRead is not compared
        // with nDiskNum afterwards. This is the looser counterpart of ReadCounted.
        return ApiReadSiblings(ptFirst, nullptr, NET_MAX_EXDISK_NUM, &dwRead, [&](const TXmlNode *ptEntry, u32 i) {
            ReadExDisk(ptEntry, &ptList->atDisk[i]);
            return true;
        });
    });
}

// The operation is a parameter, so one builder serves the requests whose only content is a disk
// id.
int BuildXmlDiskId(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nDiskId)
{
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrDiskID", nDiskId);
        return true;
    });
}

int ParseXmlSmartTest(char *pszAnswer, TNetDiskSmartInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    memset(ptInfo, 0, sizeof(*ptInfo));
    return ApiParse(pszAnswer, "SmartTestResp", [&](const TXmlNode *ptRoot) {
        ApiGetRawText(ptRoot, "Model", ptInfo->achModel, sizeof(ptInfo->achModel));
        ApiGetRawText(ptRoot, "SerialNo", ptInfo->achSerialNo, sizeof(ptInfo->achSerialNo));
        XmlGetInt(ptRoot, "Temperature", &ptInfo->nTemperature);
        XmlGetInt(ptRoot, "UseTime", &ptInfo->nUseTime);
        // The elements above are optional, but without a known Result word the answer is rejected;
        // so is one without the attribute list.
        if (!ApiGetWord(ptRoot, "Result", kSmartResultWords, &ptInfo->eResult)) {
            return false;
        }
        const TXmlNode *ptAttrs = ApiChild(ptRoot, "SmartAtrrList");
        if (ptAttrs == nullptr) {
            return false;
        }
        // The count is stored before the entries are read. After a failure the structure may be
        // partly filled, so the return value has to be tested before its contents are used.
        ptInfo->nAttrNum = ListNum(ptAttrs, NET_MAX_SMART_ATTR_NUM);
        return ReadCounted(ptAttrs, "SmartAtrr", ptInfo->nAttrNum,
                           [&](const TXmlNode *ptEntry, u32 i) { return ReadSmartAttr(ptEntry, &ptInfo->atAttr[i]); });
    });
}

int ParseXmlGetDiskGeoInfo(char *pszAnswer, TNetDiskGeoInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    memset(ptInfo, 0, sizeof(*ptInfo));
    return ApiParse(pszAnswer, "GetDiskGeoInfoResp", [&](const TXmlNode *ptRoot) {
        // None of these six reads can fail the answer: once the parse reaches the root, the result
        // is success, whichever elements are there.
        XmlGetInt(ptRoot, "CylindeNum", &ptInfo->nCylinderNum);
        XmlGetInt(ptRoot, "HeadNum", &ptInfo->nHeadNum);
        XmlGetInt(ptRoot, "SectorNum", &ptInfo->nSectorNum);
        XmlGetInt(ptRoot, "SectorSize", &ptInfo->nSectorSize);
        XmlGetU64(ptRoot, "LBATotalSize", &ptInfo->qwLbaTotalSize);
        XmlGetU64(ptRoot, "GeoStart", &ptInfo->qwGeoStart);
        return true;
    });
}

int ParseXmlBadSectorTaskInfo(char *pszAnswer, TNetBadSectorTaskInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    memset(ptInfo, 0, sizeof(*ptInfo));
    return ApiParse(pszAnswer, "BadSectTestTaskInfoResp", [&](const TXmlNode *ptRoot) {
        XmlGetInt(ptRoot, "TaskId", &ptInfo->nTaskId);
        XmlGetInt(ptRoot, "NvrDiskID", &ptInfo->nDiskId);
        // Both words are required, and because of the && State is not read once CheckType has
        // failed.
        return ApiGetWord(ptRoot, "CheckType", kBadSectorScopeWords, &ptInfo->eCheckType) &&
               ApiGetWord(ptRoot, "State", kBadSectorStateWords, &ptInfo->eState);
    });
}

int BuildXmlBadSectorCreate(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nDiskId, u32 eCheckType)
{
    return ApiBuild(kOpBadSectorCreate, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrDiskID", nDiskId);
        // The same word table reads CheckType back in ParseXmlBadSectorTaskInfo, so a change to it
        // affects both directions.
        r.Word(r.Root(), "CheckType", kBadSectorScopeWords, eCheckType);
        return true;
    });
}

int ParseXmlBadSectorCreate(char *pszAnswer, s32 *pnTaskId)
{
    // The && returns 0 for a null pnTaskId before the parse starts, so the lambda can write
    // through the pointer without a test of its own.
    return pnTaskId != nullptr && ApiParse(pszAnswer, "BadSectTestCreateResp", [&](const TXmlNode *ptRoot) {
        XmlGetInt(ptRoot, "TaskId", pnTaskId);
        return true;
    });
}

int BuildXmlBadSectorCtrl(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId, u32 eCmd)
{
    // The task is addressed by its own id, as returned by ParseXmlBadSectorCreate, and not by the
    // disk id.
    return ApiBuild(kOpBadSectorCtrl, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "TaskId", nTaskId);
        r.Word(r.Root(), "CmdType", kBadSectorCmdWords, eCmd);
        return true;
    });
}

int BuildXmlBadSectorStop(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId)
{
    return ApiBuild(kOpBadSectorStop, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "TaskId", nTaskId);
        return true;
    });
}

int BuildXmlBadSectorResult(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId, u64 qwStartPos)
{
    return ApiBuild(kOpBadSectorResult, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "TaskId", nTaskId);
        r.U64(r.Root(), "StartPos", qwStartPos);
        // The page size is fixed at MAINT_BAD_SECTOR_NEED; a caller moves through the results with
        // qwStartPos alone.
        r.Int(r.Root(), "NeedNum", MAINT_BAD_SECTOR_NEED);
        return true;
    });
}

int ParseXmlBadSectorResult(char *pszAnswer, TNetBadSectorResult *ptResult)
{
    if (ptResult == nullptr) {
        return 0;
    }
    memset(ptResult, 0, sizeof(*ptResult));
    return ApiParse(pszAnswer, "BadSectTestResultResp", [&](const TXmlNode *ptRoot) {
        if (!ApiGetWord(ptRoot, "State", kBadSectorStateWords, &ptResult->eState)) {
            return false;
        }
        u64 qwLba = 0;  // a packed field takes no reference
        XmlGetU64(ptRoot, "CurCheckLBA", &qwLba);
        ptResult->qwCurCheckLba = qwLba;
        const TXmlNode *ptList = ApiChild(ptRoot, "TestResultList");
        // A missing list element is a failure, while a list that announces 0 entries succeeds with
        // nResultNum 0.
        if (ptList == nullptr) {
            return false;
        }
        ptResult->nResultNum = ListNum(ptList, NET_MAX_BAD_SECTOR_NUM);
        // Unlike the external disks, the results must be complete: fewer entries than nResultNum
        // make the call fail, so after success each counted item was read from an element of its
        // own.
        return ReadCounted(ptList, "TestResult", ptResult->nResultNum, [&](const TXmlNode *ptEntry, u32 i) {
            ReadBadSector(ptEntry, &ptResult->atResult[i]);
            return true;
        });
    });
}
