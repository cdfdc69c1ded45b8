// Health records, the recent log and the system states.
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/log/logxml.h"
#include "core/memory/memmgr.h"
#include "ulx/debuglog.h"

namespace {

// BuildXmlGetRecentLog sends this list as it stands. Its five words are spelled as in
// kRealLogMain, the table ReadRealLogItem uses to turn an entry's MainType into a value. That
// table also knows "AllAlarm", which is not asked for here.
const char kRecentLogParam[] = "UserOp,SysExp,NvrAlm,DevAlm,SysInfo";

// Turns a missing attribute into an empty text, so a missing "num" reads as 0 through atoi and
// strnlen gets a valid pointer.
const char *AttrText(const TXmlNode *ptNode, const char *pszName)
{
    const char *psz = ApiAttr(ptNode, pszName);
    return psz != nullptr ? psz : "";
}

// The first element of that name and the elements after it, whatever their names, for dwCount entries.
bool ReadFromNamed(const TXmlNode *ptList, const char *pszFirst, u32 dwCount,
                   TApiFn<bool(const TXmlNode *, u32)> fnEntry)
{
    // Only the first entry is looked up by name; from there the walk takes siblings as they come.
    const TXmlNode *ptEntry = ApiChild(ptList, pszFirst);
    if (ptEntry == nullptr) {
        // No element of that name counts as an empty list even when dwCount is above 0. The
        // caller's records then stay as its memset left them.
        return true;
    }
    // Elements beyond dwCount are ignored, but too few are an error: with dwCount 3 and two
    // elements, the third pass finds null and returns false.
    for (u32 i = 0; i < dwCount; i++, ptEntry = ApiNextSibling(ptEntry)) {
        if (ptEntry == nullptr || !fnEntry(ptEntry, i)) {
            return false;
        }
    }
    return true;
}

// Src, Type and Description must all be readable. Time is optional, as its result is not looked
// at.
bool ReadHealthDetail(const TXmlNode *ptEntry, TNetHealthDetail *pt)
{
    if (!ApiGetText(ptEntry, "Src", pt->achSrc, sizeof(pt->achSrc), CHARCONV_FAIL_CUT) ||
        !ApiGetWord(ptEntry, "Type", kHealthKindWords, &pt->eType) ||
        !ApiGetText(ptEntry, "Description", pt->achDescription, sizeof(pt->achDescription), CHARCONV_FAIL_CUT)) {
        return false;
    }
    ApiGetRawText(ptEntry, "Time", pt->achTime, sizeof(pt->achTime));
    return true;
}

// Only MainType decides whether the entry is usable; the results of the other three reads are
// ignored.
bool ReadRealLogItem(const TXmlNode *ptEntry, TNetRealLogItem *pt)
{
    XmlGetU32(ptEntry, "TimeStamp", &pt->dwTimeStamp);
    ApiGetRawText(ptEntry, "Time", pt->achTime, sizeof(pt->achTime));
    if (!ApiGetWord(ptEntry, "MainType", kRealLogMainWords, &pt->eMainType)) {
        return false;
    }
    ApiGetRawText(ptEntry, "Type", pt->achType, sizeof(pt->achType));
    return true;
}

// A 16-bit count from the attribute "num" (missing: 0); above the record's entries it is logged and cut.
u16 ListCount(const TXmlNode *ptList, u16 wCapacity, const char *pszClampFmt)
{
    // The cast keeps the low 16 bits, so "-1" becomes 65535 and is then cut to wCapacity like any
    // other large count.
    const u16 wNum = static_cast<u16>(atoi(AttrText(ptList, "num")));
    if (wNum > wCapacity) {
        // Logs the announced number, not the cut one. pszClampFmt must hold exactly one
        // conversion, a %u, since one unsigned argument is passed.
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, pszClampFmt, static_cast<unsigned>(wNum));
        return wCapacity;
    }
    return wNum;
}

}  // namespace

const TApiOp kOpGetHealthInfo = {"/nvrcgi/log/GetHealthInfo", "GetHealthInfoReq", MEMTYPE_8K, nullptr};
const TApiOp kOpGetHealthDetails = {"/nvrcgi/log/GetHealthDetails", "GetHealthDetailsReq", MEMTYPE_40K, nullptr};
const TApiOp kOpGetRecentLog = {"/nvrcgi/log/GetRecentLog", "GetRecentLogReq", MEMTYPE_8K, nullptr};
const TApiOp kOpGetRecentLogDetail = {"/nvrcgi/log/GetRecentLogDetail", "GetRecentLogDetailReq", MEMTYPE_4K,
                                      nullptr};
// Has no request name, unlike the four above, and no builder goes with it; only the answer has a
// function here.
const TApiOp kOpGetSysStatus = {"/nvrcgi/log/GetSysStatus", nullptr, MEMTYPE_1K, nullptr};

int BuildXmlGetHealthInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 eTimeType)
{
    return ApiBuild(kOpGetHealthInfo, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Word(r.Root(), "TimeType", kHealthPeriodWords, eTimeType);
        return true;
    });
}

// nNum is both the write index and the result: it counts the entries stored, not a number
// announced by the recorder.
int ParseXmlGetHealthInfo(char *pszAnswer, TNetHealthInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    // Must come before the loop, which relies on nNum starting at 0.
    memset(ptInfo, 0, sizeof(*ptInfo));
    return ApiParse(pszAnswer, "GetHealthInfoResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptList = ApiChild(ptRoot, "HealthInfoList");
        if (ptList == nullptr) {
            return false;
        }
        // The limit is tested before each store, so atItem cannot overflow. Further entries are
        // dropped without a log line.
        for (const TXmlNode *pt = ApiChild(ptList, "HealthInfo"); pt != nullptr && ptInfo->nNum < NET_MAX_HEALTH_INFO_NUM;
             pt = ApiNextSibling(pt)) {
            // The kind is taken from the first attribute, whatever its name.
            const char *pszKind = ApiFirstAttr(pt);
            if (pszKind == nullptr) {
                // An entry without attributes takes no slot, so atItem has no gaps: of three
                // elements with the second one bare, slots 0 and 1 are filled and nNum is 2.
                continue;
            }
            TNetHealthItem &tItem = ptInfo->atItem[ptInfo->nNum++];
            // The result is ignored, so an entry whose kind is not in the table still counts.
            kHealthKindWords.Code(pszKind, &tItem.eRecordType);
            XmlGetInt(pt, "RecordNum", &tItem.nRecordNum);
        }
        return true;
    });
}

// Asks for one page of records of one kind. StartIndex and NeedNum go out unchecked, but
// ParseXmlGetHealthDetails keeps at most NET_MAX_HEALTH_DETAIL_NUM records of the answer.
int BuildXmlGetHealthDetails(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetHealthDetailCond *ptCond)
{
    if (ptCond == nullptr) {
        return 0;
    }
    return ApiBuild(kOpGetHealthDetails, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Word(r.Root(), "TimeType", kHealthPeriodWords, ptCond->eTimeType);
        r.Word(r.Root(), "RecordType", kHealthKindWords, ptCond->eRecordType);
        r.Int(r.Root(), "StartIndex", ptCond->nStartIndex);
        r.Int(r.Root(), "NeedNum", ptCond->nNeedNum);
        return true;
    });
}

int ParseXmlGetHealthDetails(char *pszAnswer, TNetHealthDetailList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "GetHealthDetailsResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptDetails = ApiChild(ptRoot, "HealthDetailsList");
        if (ptDetails == nullptr) {
            return false;
        }
        const s32 nNum = atoi(AttrText(ptDetails, "num"));
        ptList->nNum = nNum > NET_MAX_HEALTH_DETAIL_NUM ? NET_MAX_HEALTH_DETAIL_NUM : nNum;
        // A negative count has to become 0 before it turns unsigned; -1 would otherwise ask for
        // 4294967295 entries.
        const u32 dwCount = ptList->nNum > 0 ? static_cast<u32>(ptList->nNum) : 0;
        return ReadFromNamed(ptDetails, "HealthDetails", dwCount, [&](const TXmlNode *ptEntry, u32 i) {
            return ReadHealthDetail(ptEntry, &ptList->atDetail[i]);
        });
    });
}

// The caller chooses only the time span; the log categories are fixed by kRecentLogParam.
int BuildXmlGetRecentLog(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetRealLogCond *ptCond)
{
    if (ptCond == nullptr) {
        return 0;
    }
    return ApiBuild(kOpGetRecentLog, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.U32(r.Root(), "BeginTimeStamp", ptCond->dwBeginTimeStamp);
        r.U32(r.Root(), "EndTimeStamp", ptCond->dwEndTimeStamp);
        r.Raw(r.Root(), "LogParam", kRecentLogParam);
        return true;
    });
}

int ParseXmlGetRecentLog(char *pszAnswer, TNetRealLogList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "GetRecentLogResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptLogs = ApiChild(ptRoot, "LogList");
        if (ptLogs == nullptr) {
            return false;
        }
        // The count is cut to the size of atLog before any entry is read, because it limits the
        // entries stored there.
        ptList->wLogNum = ListCount(ptLogs, NET_MAX_REAL_LOG_NUM, "[NET_GetRealLog - ParseXml] wLogNum=%u\n");
        return ApiReadEntries(ptLogs, ptList->wLogNum, [&](const TXmlNode *ptEntry, u32 i) {
            return ReadRealLogItem(ptEntry, &ptList->atLog[i]);
        });
    });
}

int BuildXmlGetRecentLogDetail(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetRealLogDetailCond *ptCond)
{
    if (ptCond == nullptr) {
        return 0;
    }
    return ApiBuild(kOpGetRecentLogDetail, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // TimeStamp and Type are the same element names ReadRealLogItem reads from an entry of the
        // recent log.
        r.U32(r.Root(), "TimeStamp", ptCond->dwTimeStamp);
        r.Raw(r.Root(), "Type", ptCond->achType, sizeof(ptCond->achType));
        r.Word(r.Root(), "Lang", kLogLangWords, ptCond->eLang);
        return true;
    });
}

// The answer is a single record whose fields sit directly under the root, without a list. Time and
// Type may be missing; Source and Detail decide the result, and Detail is not read once Source has
// failed.
int ParseXmlGetRecentLogDetail(char *pszAnswer, TNetRealLogDetail *ptDetail)
{
    if (ptDetail == nullptr) {
        return 0;
    }
    memset(ptDetail, 0, sizeof(*ptDetail));
    return ApiParse(pszAnswer, "GetRecentLogDetailResp", [&](const TXmlNode *ptRoot) {
        ApiGetRawText(ptRoot, "Time", ptDetail->achTime, sizeof(ptDetail->achTime));
        ApiGetRawText(ptRoot, "Type", ptDetail->achType, sizeof(ptDetail->achType));
        return ApiGetText(ptRoot, "Source", ptDetail->achSource, sizeof(ptDetail->achSource), CHARCONV_FAIL_CUT) &&
               ApiGetText(ptRoot, "Detail", ptDetail->achDetail, sizeof(ptDetail->achDetail), CHARCONV_FAIL_CUT);
    });
}

int ParseXmlGetSysStatus(char *pszAnswer, TNetRealStateList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "GetSysStatusResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptStates = ApiChild(ptRoot, "StatusList");
        if (ptStates == nullptr) {
            return false;
        }
        ptList->wRealStateNum =
            ListCount(ptStates, NET_MAX_REAL_STATE_NUM, "[NET_GetRealState - ParseXml] wRealStateNum=%u\n");
        // The callback always returns true, so with a "Status" element present only a shortage of
        // entries makes this fail.
        return ReadFromNamed(ptStates, "Status", ptList->wRealStateNum, [&](const TXmlNode *ptEntry, u32 i) {
            const char *pszType = AttrText(ptEntry, "type");
            // One byte is held back for the terminator: in a row of 32 bytes at most 31 are copied
            // and the zero goes to index 31 at the latest. Longer texts are cut.
            const size_t nLen = strnlen(pszType, sizeof(ptList->aachStatus[i]) - 1);
            memcpy(ptList->aachStatus[i], pszType, nLen);
            ptList->aachStatus[i][nLen] = '\0';
            return true;
        });
    });
}
