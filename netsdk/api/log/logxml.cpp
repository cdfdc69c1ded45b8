// The log capability, the search task, the export and the operation log.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/log/logxml.h"
#include "core/memory/memmgr.h"
#include "ulx/debuglog.h"

namespace {

// BuildXmlCreateQueryTask appends a number to this prefix. Such words are not in the subtype
// table, so they cannot be written through kLogSubWords.
const char kSdUserDef[] = "Alarm_SdUserDef";

// A missing attribute reads as an empty text.
const char *LogAttrText(const TXmlNode *ptNode, const char *pszName)
{
    const char *psz = ApiAttr(ptNode, pszName);
    return psz != nullptr ? psz : "";
}

// Always succeeds: a subtype with an unknown name does not make the whole capability unusable.
bool ReadSubType(const TXmlNode *ptEntry, TNetLogCapSubType *pt)
{
    pt->dwSourceMask = LogSourceMask(LogAttrText(ptEntry, "source_type"));
    kLogSubWords.Code(LogAttrText(ptEntry, "name"), &pt->eSubType);
    return true;
}

// Reads one main type and, through ReadSubType, the subtypes nested in it.
bool ReadMainType(const TXmlNode *ptEntry, TNetLogCapMainType *pt)
{
    // Only the low 16 bits are kept, so "-1" becomes 65535 and is then limited to
    // NET_MAX_LOG_SUBTYPE_NUM, without a log line.
    const u16 wNum = static_cast<u16>(atoi(LogAttrText(ptEntry, "num")));
    pt->wSubTypeNum = wNum < NET_MAX_LOG_SUBTYPE_NUM ? wNum : NET_MAX_LOG_SUBTYPE_NUM;
    kLogMainWords.Code(LogAttrText(ptEntry, "name"), &pt->eMainType);
    // A main type without any child is refused, even when its "num" is 0.
    return ApiFirstChild(ptEntry) != nullptr &&
           ApiReadEntries(
        ptEntry, pt->wSubTypeNum,
        [&](const TXmlNode *ptSub, u32 i) { return ReadSubType(ptSub, &pt->atSubType[i]); }, false);
}

// Source and Detail must be readable, while Time and Type may be missing. A failing Source leaves
// Type and Detail unread.
bool ReadLogItem(const TXmlNode *ptEntry, TNetLogItem *pt)
{
    ApiGetRawText(ptEntry, "Time", pt->achTime, sizeof(pt->achTime));
    if (!ApiGetText(ptEntry, "Source", pt->achSource, sizeof(pt->achSource), CHARCONV_FAIL_CUT)) {
        return false;
    }
    ApiGetRawText(ptEntry, "Type", pt->achType, sizeof(pt->achType));
    return ApiGetText(ptEntry, "Detail", pt->achDetail, sizeof(pt->achDetail), CHARCONV_FAIL_CUT);
}

// Texts of a caller's record end at their field, terminated or not.
template <size_t N>
size_t FieldLen(const char (&ach)[N])
{
    // N comes from the array type, so passing a plain pointer does not compile.
    return strnlen(ach, N);
}

}  // namespace

const TApiOp kOpGetLogCap = {"/nvrcgi/log/GetLogCap", nullptr, MEMTYPE_8K, nullptr};
const TApiOp kOpCreateQueryTask = {"/nvrcgi/log/CreateQueryTask", "CreateQueryTaskReq", MEMTYPE_1K, nullptr};
const TApiOp kOpGetQueryResult = {"/nvrcgi/log/GetQueryResult", "GetQueryResultReq", MEMTYPE_40K, nullptr};
const TApiOp kOpDestroyQueryTask = {"/nvrcgi/log/DestroyQueryTask", "DestroyQueryTaskReq", MEMTYPE_1K, nullptr};
const TApiOp kOpExportQueryResult = {"/nvrcgi/log/ExportQueryResult", "ExportQueryResultReq", MEMTYPE_1K, nullptr};
const TApiOp kOpWriteLog = {"/nvrcgi/log/WriteLog", "WriteLogReq", MEMTYPE_1K, nullptr};
// Same path and request name as kOpWriteLog, but with a larger memory type; its message carries a
// Detail text besides the Type.
const TApiOp kOpWriteLogEx = {"/nvrcgi/log/WriteLog", "WriteLogReq", MEMTYPE_4K, nullptr};

// *pnMainTypeNum is the capacity going in and the count coming out. It is overwritten before the
// entries are read, so it may have changed even when 0 is returned; set it again before another
// call. Language bits are ORed into *pdwLangMask, which the caller must therefore initialise.
int ParseXmlGetLogCap(char *pszAnswer, u32 *pdwLangMask, TNetLogCapMainType *atMainType, s32 *pnMainTypeNum)
{
    if (atMainType == nullptr || pnMainTypeNum == nullptr || *pnMainTypeNum < 1 ||
        *pnMainTypeNum > NET_MAX_LOG_MAINTYPE_NUM) {
        return 0;
    }
    // The range check above must come first: it keeps a negative or oversized count out of this
    // size.
    memset(atMainType, 0, sizeof(*atMainType) * static_cast<size_t>(*pnMainTypeNum));
    return ApiParse(pszAnswer, "GetLogCapResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptList = ApiChild(ptRoot, "MainTypeList");
        if (ptList == nullptr) {
            return false;
        }
        // The count is the list's first attribute, whatever its name; without one it is 0.
        const char *pszCount = ApiFirstAttr(ptList);
        s32 nCount = pszCount != nullptr ? atoi(pszCount) : 0;
        if (nCount > *pnMainTypeNum) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_GetLogCap - ParseXml] MainTypeList num=%d, cut to %d\n", nCount,
                          *pnMainTypeNum);
            nCount = *pnMainTypeNum;
        }
        *pnMainTypeNum = nCount;
        // A negative count is passed back to the caller as it is, but reads no entries.
        const u32 dwCount = nCount > 0 ? static_cast<u32>(nCount) : 0;
        // A list with no children is refused even when the count is 0.
        if (ApiFirstChild(ptList) == nullptr ||
            !ApiReadEntries(
                ptList, dwCount,
                [&](const TXmlNode *ptMain, u32 i) { return ReadMainType(ptMain, &atMainType[i]); }, false)) {
            return false;
        }
        // Without a place for the mask the answer needs no "Lang" element; with one, a missing
        // element fails the call.
        if (pdwLangMask == nullptr) {
            return true;
        }
        const TXmlNode *ptLang = ApiChild(ptRoot, "Lang");
        if (ptLang == nullptr) {
            return false;
        }
        *pdwLangMask |= kLogLangWords.OfferMask(ApiAttr(ptLang, "opt"));
        return true;
    });
}

// Builds a search for one main type with one subtype. The source is the first that applies of the
// given text, the channel number and the source type.
int BuildXmlCreateQueryTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetLogQueryCond *ptCond)
{
    if (ptCond == nullptr) {
        return 0;
    }
    return ApiBuild(kOpCreateQueryTask, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "StartTime", ptCond->achStartTime, sizeof(ptCond->achStartTime));
        r.Raw(r.Root(), "EndTime", ptCond->achEndTime, sizeof(ptCond->achEndTime));
        TXmlNode *ptMain = r.Group(r.Root(), "MainType");
        // Always 1, because either branch below writes a single SubType.
        r.Attr(ptMain, "size", 1);
        r.AttrWord(ptMain, "name", kLogMainWords, ptCond->eMainType);
        // A number other than 0 takes precedence over eSubType: 3 is sent as "Alarm_SdUserDef3".
        if (ptCond->dwSdUserDefNo != 0) {
            // Large enough for the 15 characters of the prefix, up to 11 for an int and the
            // terminator, 27 in all.
            char achSub[32];
            snprintf(achSub, sizeof(achSub), "%s%d", kSdUserDef, static_cast<int>(ptCond->dwSdUserDefNo));
            r.Raw(ptMain, "SubType", achSub);
        } else {
            r.Word(ptMain, "SubType", kLogSubWords, ptCond->eSubType);
        }
        if (FieldLen(ptCond->achSource) > 0) {
            r.Text(r.Root(), "Source", ptCond->achSource, sizeof(ptCond->achSource));
        } else if (ptCond->nChnId > 0) {
            // Channel 5 is sent as "D5". The longest text, "D" with ten digits and the terminator,
            // needs 12 bytes.
            char achChn[16];
            snprintf(achChn, sizeof(achChn), "D%d", ptCond->nChnId);
            r.Raw(r.Root(), "Source", achChn);
        } else if (ptCond->dwSourceType == NET_LOGSRC_NVR) {
            r.Raw(r.Root(), "Source", "NVR");
        } else if (ptCond->dwSourceType == NET_LOGSRC_ALL || ptCond->dwSourceType == NET_LOGSRC_CHN ||
                   ptCond->dwSourceType == NET_LOGSRC_USER) {
            // These three types send an empty Source, so NET_LOGSRC_CHN without a channel number
            // looks the same as NET_LOGSRC_ALL. Any other type value writes no Source element.
            r.Raw(r.Root(), "Source", "");
        }
        r.Word(r.Root(), "Lang", kLogLangWords, ptCond->eLang);
        return true;
    });
}

// The TaskID read here is what the result, export and destroy requests have to carry. Neither read
// is checked.
int ParseXmlCreateQueryTask(char *pszAnswer, TNetLogQueryTask *ptTask)
{
    if (ptTask == nullptr) {
        return 0;
    }
    memset(ptTask, 0, sizeof(*ptTask));
    return ApiParse(pszAnswer, "CreateQueryTaskResp", [&](const TXmlNode *ptRoot) {
        XmlGetU32(ptRoot, "TaskID", &ptTask->dwTaskId);
        XmlGetU32(ptRoot, "TotalNum", &ptTask->dwTotalNum);
        return true;
    });
}

// Fetches one page of a task's result. Keep dwNum within 1 to NET_MAX_LOG_PAGE_NUM, the only range
// ParseXmlGetQueryResult accepts for its array.
int BuildXmlGetQueryResult(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwTaskId, u32 dwStartPos,
                           u32 dwNum)
{
    return ApiBuild(kOpGetQueryResult, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.U32(r.Root(), "TaskID", dwTaskId);
        r.U32(r.Root(), "StartPos", dwStartPos);
        r.U32(r.Root(), "MaxNum", dwNum);
        return true;
    });
}

int ParseXmlGetQueryResult(char *pszAnswer, TNetLogItem *atLog, u32 *pdwNum)
{
    if (atLog == nullptr || pdwNum == nullptr || *pdwNum < 1 || *pdwNum > NET_MAX_LOG_PAGE_NUM) {
        return 0;
    }
    // Clears the full capacity, so entries beyond the returned number are zero.
    memset(atLog, 0, sizeof(*atLog) * *pdwNum);
    return ApiParse(pszAnswer, "GetQueryResultResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptList = ApiChild(ptRoot, "LogList");
        if (ptList == nullptr) {
            return false;
        }
        // A negative number turns into a very large one and so leaves *pdwNum unchanged below.
        const u32 dwAnnounced = static_cast<u32>(atoi(LogAttrText(ptList, "num")));
        // The count can only shrink: with room for 20 and 7 announced it becomes 7, with 50
        // announced it stays 20.
        if (dwAnnounced < *pdwNum) {
            *pdwNum = dwAnnounced;
        }
        return ApiReadEntries(ptList, *pdwNum,
                              [&](const TXmlNode *ptEntry, u32 i) { return ReadLogItem(ptEntry, &atLog[i]); });
    });
}

int BuildXmlDestroyQueryTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwTaskId)
{
    return ApiBuild(kOpDestroyQueryTask, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.U32(r.Root(), "TaskID", dwTaskId);
        return true;
    });
}

// pszPath goes out without a length, so it must be a terminated string.
int BuildXmlExportQueryResult(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwTaskId, const char *pszPath)
{
    if (pszPath == nullptr) {
        return 0;
    }
    return ApiBuild(kOpExportQueryResult, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.U32(r.Root(), "TaskID", dwTaskId);
        r.Raw(r.Root(), "Path", pszPath);
        return true;
    });
}

// Sends the type alone; BuildXmlWriteLogEx is the form that adds a detail text.
int BuildXmlWriteLog(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszType)
{
    if (pszType == nullptr) {
        return 0;
    }
    return ApiBuild(kOpWriteLog, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "Type", pszType);
        return true;
    });
}

int BuildXmlWriteLogEx(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetOperationLog *ptLog)
{
    if (ptLog == nullptr) {
        return 0;
    }
    return ApiBuild(kOpWriteLogEx, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // Both fields are passed with their sizes because the caller's arrays may be filled to the
        // last byte. Type goes out raw and Detail as text, matching how ReadLogItem reads the two.
        r.Raw(r.Root(), "Type", ptLog->achType, sizeof(ptLog->achType));
        r.Text(r.Root(), "Detail", ptLog->achDetail, sizeof(ptLog->achDetail));
        return true;
    });
}
