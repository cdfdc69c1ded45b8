// Disk initialisation, per-disk settings, storage mode and standby documents.
#include "api/disk/diskinitxml.h"

#include <stdlib.h>
#include <string.h>

#include "api/disk/diskframe.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

// Writes and reads the XML for initialising disks, changing their attributes and use, unmounting
// them, and choosing storage mode and standby time. Initialisation takes two steps: the start
// answer yields a task number, and the query answer then gives progress and state. Builders check
// pointers and counts before ApiBuild and add elements in its lambda; parsers return 0 for a null
// required output or an answer of the wrong shape. Codes pass through word tables, some shared
// from diskframe and some private to this code.
const TApiOp kOpInitDisk = {"/nvrcgi/disk/Init/Start/%lld", "InitDiskReq", MEMTYPE_1K, nullptr};
// Goes to the same path as kOpInitDisk but names no request root, so no InitDiskReq element goes
// with it.
const TApiOp kOpInitDiskEx = {"/nvrcgi/disk/Init/Start/%lld", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpQueryInitDisk = {"/nvrcgi/disk/Init/Query/%lld", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpInitExternalDisk = {"/nvrcgi/disk/InitExternalDisk", "InitExternalDiskReq", MEMTYPE_1K, nullptr};
const TApiOp kOpSetDisks = {"/nvrcgi/disk/SetDisks", "SetDisksReq", MEMTYPE_4K, nullptr};
const TApiOp kOpSetDiskUsingType = {"/nvrcgi/disk/SetDiskUsingType", "SetDiskUsingTypeReq", MEMTYPE_4K, nullptr};
const TApiOp kOpUnmountDisk = {"/nvrcgi/disk/Unmount", "UnmountDiskReq", MEMTYPE_8K, nullptr};
const TApiOp kOpGetDiskMangMode = {"/nvrcgi/disk/Mode/Get", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetDiskMangMode = {"/nvrcgi/disk/Mode/Set", "SetDiskMangModeReq", MEMTYPE_1K, nullptr};
const TApiOp kOpGetDiskStandBy = {"/nvrcgi/disk/GetDiskStandBy", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetDiskStandBy = {"/nvrcgi/disk/SetDiskStandBy", "SetDiskStandByReq", MEMTYPE_1K, nullptr};

namespace {

// States of a running initialisation as the query answer words them; ParseXmlQueryInitDisk turns
// them into codes.
const TApiWord katInitState[] = {
    {NET_DISK_INIT_IDLE, "idle"},
    {NET_DISK_INIT_RUNNING, "running"},
    {NET_DISK_INIT_DONE, "done"},
    {NET_DISK_INIT_FAILED, "failed"},
};
const CApiWords kInitStateWords(katInitState);
// Used in three ways: to read the current and configured mode, to turn the offered modes into a
// mask, and to write the mode that is set.
const TApiWord katStoreMode[] = {{NET_DISK_MODE_QUOTA, "Quota"}, {NET_DISK_MODE_GROUP, "Group"}};
const CApiWords kStoreModeWords(katStoreMode);

// Only read-write and read-only may be asked for; "unknow" is the recorder's own answer.
const TApiWord katSetAttr[] = {{NET_DISK_ATTR_RW, "rw"}, {NET_DISK_ATTR_RO, "ro"}};
const CApiWords kSetAttrWords(katSetAttr);

}  // namespace

int BuildXmlInitDisk(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetInitDiskParam *ptParam)
{
    // The upper limit protects the read of atPart in the loop below. Too many partitions refuse
    // the request instead of dropping some of them.
    if (ptParam == nullptr || ptParam->nPartNum > NET_MAX_DISK_PART_NUM) {
        return 0;
    }
    // cOp owns the path text that Op() points to, so it has to stay a named local that outlives
    // the ApiBuild call.
    const CDiskNumberedOp cOp(kOpInitDisk, ptParam->byDiskId);
    return ApiBuild(cOp.Op(), pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // Without partitions the request has no PartitionList at all, which differs from sending
        // an empty one.
        if (ptParam->nPartNum <= 0) {
            return true;
        }
        TXmlNode *ptList = r.List(r.Root(), "PartitionList", ptParam->nPartNum);
        for (s32 i = 0; i < ptParam->nPartNum; i++) {
            TXmlNode *ptPart = r.Group(ptList, "Partition");
            r.U32(ptPart, "PartId", ptParam->atPart[i].byPartId);
            r.Int(ptPart, "PartSize", ptParam->atPart[i].nPartSize);
        }
        return true;
    });
}

int ParseXmlInitDisk(char *pszAnswer, u16 *pwTaskId)
{
    if (pwTaskId == nullptr) {
        return 0;
    }
    *pwTaskId = 0;
    return ApiParse(pszAnswer, "InitDiskResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptId = ApiChild(ptRoot, "TaskID");
        // A missing TaskID does not fail the parse: the result is 1 with task number 0, so the
        // caller has to look at the number as well.
        if (ptId != nullptr) {
            *pwTaskId = static_cast<u16>(strtoull(ptId->value(), nullptr, 10));
        }
        return true;
    });
}

// Both outputs are required. Progress is preset to 0, but *pdwState is not, so a caller should not
// read the state after a return of 0.
int ParseXmlQueryInitDisk(char *pszAnswer, s32 *pnProgress, u32 *pdwState)
{
    if (pnProgress == nullptr || pdwState == nullptr) {
        return 0;
    }
    *pnProgress = 0;
    return ApiParse(pszAnswer, "QueryInitDiskResp", [&](const TXmlNode *ptRoot) {
        XmlGetInt(ptRoot, "Progess", pnProgress);
        // The state decides the parse. Progress was stored before it and may be set even when the
        // state cannot be read.
        return ApiGetWord(ptRoot, "State", kInitStateWords, pdwState);
    });
}

int BuildXmlInitExternalDisk(char *pszBuf, int nBufLen, const char *pszAuthInfo, const char *pszPartName)
{
    // Null is refused here, before the lambda hands the name on; an empty name passes this test.
    if (pszPartName == nullptr) {
        return 0;
    }
    return ApiBuild(kOpInitExternalDisk, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "PartName", pszPartName);
        return true;
    });
}

int BuildXmlSetDisks(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetDiskAttrList *ptList)
{
    // nDiskNum is held to the limit before the loop indexes atDisk with it.
    if (ptList == nullptr || ptList->nDiskNum > NET_MAX_DISK_NUM) {
        return 0;
    }
    return ApiBuild(kOpSetDisks, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptDisks = r.List(r.Root(), "DiskList", ptList->nDiskNum);
        for (s32 i = 0; i < ptList->nDiskNum; i++) {
            TXmlNode *ptDisk = r.Group(ptDisks, "Disk");
            r.U32(ptDisk, "Id", ptList->atDisk[i].byDiskId);
            // Takes the narrower private table and not kDiskAttrWords, because the shared one also
            // has a word for the unknown attribute, which must not be asked for.
            r.Word(ptDisk, "Attr", kSetAttrWords, ptList->atDisk[i].eDiskAttr);
        }
        return true;
    });
}

int BuildXmlSetDiskUsingType(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetDiskUsingTypeList *ptList)
{
    // Same limit as in BuildXmlSetDisks; the two lists have different entry types but the same
    // maximum.
    if (ptList == nullptr || ptList->nDiskNum > NET_MAX_DISK_NUM) {
        return 0;
    }
    return ApiBuild(kOpSetDiskUsingType, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptDisks = r.List(r.Root(), "DiskList", ptList->nDiskNum);
        for (s32 i = 0; i < ptList->nDiskNum; i++) {
            TXmlNode *ptDisk = r.Group(ptDisks, "Disk");
            r.U32(ptDisk, "Id", ptList->atDisk[i].byDiskId);
            // The shared table can be used here, since both of its words are settings that may be
            // asked for.
            r.Word(ptDisk, "UsingType", kDiskUsingWords, ptList->atDisk[i].eUsingType);
        }
        return true;
    });
}

int BuildXmlUnmountDisk(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetDiskList *ptList)
{
    if (ptList == nullptr || ptList->nDiskNum > NET_MAX_DISK_NUM) {
        return 0;
    }
    return ApiBuild(kOpUnmountDisk, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // The identifiers stand directly in the list, without a Disk element around each as in the
        // two requests above.
        TXmlNode *ptIds = r.List(r.Root(), "NvrDiskIDList", ptList->nDiskNum);
        for (s32 i = 0; i < ptList->nDiskNum; i++) {
            r.U32(ptIds, "NvrDiskID", ptList->atDisk[i].byDiskId);
        }
        return true;
    });
}

// The current mode is required, while pdwCfgMode and pdwModeOpt may be null when the caller does
// not want them. The answer must contain the matching elements in either case, so leaving out an
// output does not loosen the check.
int ParseXmlGetDiskMangMode(char *pszAnswer, u32 *pdwCurMode, u32 *pdwCfgMode, u32 *pdwModeOpt)
{
    if (pdwCurMode == nullptr) {
        return 0;
    }
    *pdwCurMode = NET_DISK_MODE_QUOTA;
    // The mask is cleared before the parse, so a failed answer offers no mode. *pdwCfgMode has no
    // such preset, and its value after a failure is whatever the caller put there.
    if (pdwModeOpt != nullptr) {
        *pdwModeOpt = 0;
    }
    return ApiParse(pszAnswer, "GetDiskMangModeResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptMode = ApiChild(ptRoot, "Mode");
        const char *pszOpt = ApiAttr(ptMode, "opt");
        // The list of offered modes is mandatory. Having found it also shows that ptMode exists,
        // which the value() call below depends on.
        if (pszOpt == nullptr) {
            return false;
        }
        if (pdwModeOpt != nullptr) {
            *pdwModeOpt = kStoreModeWords.OfferMask(pszOpt);
        }
        // The current mode was preset to NET_DISK_MODE_QUOTA, and the result of this lookup is not
        // checked, so an unfamiliar word does not fail the parse.
        kStoreModeWords.Code(ptMode->value(), pdwCurMode);
        const TXmlNode *ptCfg = ApiChild(ptRoot, "CfgMode");
        // Checked after the current mode and the mask were stored, so both may be set although the
        // parse returns 0.
        if (ptCfg == nullptr) {
            return false;
        }
        if (pdwCfgMode != nullptr) {
            kStoreModeWords.Code(ptCfg->value(), pdwCfgMode);
        }
        return true;
    });
}

int BuildXmlSetDiskMangMode(char *pszBuf, int nBufLen, const char *pszAuthInfo, u32 dwMode)
{
    return ApiBuild(kOpSetDiskMangMode, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // The mode goes out as its word, "Quota" or "Group", and not as the number.
        r.Word(r.Root(), "Mode", kStoreModeWords, dwMode);
        return true;
    });
}

int ParseXmlGetDiskStandBy(char *pszAnswer, TNetDiskStandbyCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetDiskStandByResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "StandByEnable", &ptCfg->bStandByEnable);
        const TXmlNode *ptTime = ApiChild(ptRoot, "StandbyTime");
        // StandbyTime is required because the limits and the value all come from this one element:
        // min and max are its attributes and the setting is its text.
        if (ptTime == nullptr) {
            return false;
        }
        ptCfg->nStandbyTimeMin = ApiAttrNum(ptTime, "min");
        ptCfg->nStandbyTimeMax = ApiAttrNum(ptTime, "max");
        // Text without digits reads 0. The value is not compared with the min and max read above.
        ptCfg->nStandbyTime = static_cast<s32>(strtol(ptTime->value(), nullptr, 10));
        return true;
    });
}

int BuildXmlSetDiskStandBy(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetDiskStandbyCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetDiskStandBy, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // Sends the switch and the time. The limits in the structure come from the recorder's
        // answer and are left out, so a caller may pass back the structure it read with just these
        // two fields changed.
        r.Flag(r.Root(), "StandByEnable", ptCfg->bStandByEnable);
        r.Int(r.Root(), "StandbyTime", ptCfg->nStandbyTime);
        return true;
    });
}
