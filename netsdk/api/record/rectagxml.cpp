// Requests and answers of the record tags, the tag searches and the record locks.
#include "api/record/rectagxml.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

// Turns caller records into XML requests and recorder answers back into fixed-size records, for
// tags, paged tag searches and recording locks. Each builder hands ApiBuild an operation and a
// callback that adds elements below the root; each parser hands ApiParse the expected root name
// and a callback that fills the output. Counts announced by the recorder are cut to the array
// sizes before any entry is read. A tag search runs in order: the create answer yields a task id,
// which the page requests and the final destroy request must carry. Nothing is kept between calls.
const TApiOp kOpRecTagOperate = {"/nvrcgi/record/Label/Operate", "LabelOperateReq", MEMTYPE_4K,
                                 "[BuildXml::rapidxml::print] /nvrcgi/record/Label/Operate\n"};
// No request element and no print text: this call has a parser below but no builder of its own.
const TApiOp kOpRecTagRecent = {"/nvrcgi/record/Label/GetRecentlyLab", nullptr, MEMTYPE_8K, nullptr};
const TApiOp kOpRecTagCreateTask = {"/nvrcgi/record/Label/CreateSearchTask", "CreateLabelSearchTaskReq", MEMTYPE_1K,
                                    "[BuildXml::rapidxml::print] /nvrcgi/record/Label/CreateSearchTask\n"};
const TApiOp kOpRecTagTaskPage = {"/nvrcgi/record/Label/GetSearchResult", "GetLabelSearchResultReq", MEMTYPE_40K,
                                  "[BuildXml::rapidxml::print] /nvrcgi/record/Label/GetSearchResult\n"};
// Both the path and the element are spelled "Destory". These strings are part of the request, so a
// tidied spelling would be a different request.
const TApiOp kOpRecTagDestroyTask = {"/nvrcgi/record/Label/DestorySearchTask", "DestoryLabelSearchTaskReq",
                                     MEMTYPE_1K,
                                     "[BuildXml::rapidxml::print] /nvrcgi/record/Label/DestorySearchTask\n"};
const TApiOp kOpLockRecInfo = {"/nvrcgi/record/GetLockRecInfo", "GetLockRecInfoReq", MEMTYPE_40K,
                               "[BuildXml::rapidxml::print] /nvrcgi/record/GetLockRecInfo\n"};
const TApiOp kOpLockRec = {"/nvrcgi/record/LockRec", "LockRecReq", MEMTYPE_40K,
                           "[BuildXml::rapidxml::print] /nvrcgi/record/LockRec\n"};
const TApiOp kOpUnLockRec = {"/nvrcgi/record/UnLockRec", "UnLockRecReq", MEMTYPE_40K,
                             "[BuildXml::rapidxml::print] /nvrcgi/record/UnLockRec\n"};

namespace {

const TApiWord kTagOper[] = {
    {NET_RECTAG_OPER_ADD, "add"}, {NET_RECTAG_OPER_DELETE, "delete"}, {NET_RECTAG_OPER_UPDATE, "update"}};
const CApiWords kTagOperWords(kTagOper);

// Writes one tag under the element name the caller picks, so the current and the former state of a
// tag share one shape. Only channel, time and name go out; szUri and dwTimeSec are filled by the
// page parser and are not sent.
void AddTag(CApiReq &r, const char *pszName, const TNetRecTagInfo &tTag)
{
    TXmlNode *ptTag = r.Group(r.Root(), pszName);
    r.Int(ptTag, "NvrChnID", tTag.nChnId);
    r.Raw(ptTag, "Time", tTag.szTime, sizeof(tTag.szTime));
    r.Text(ptTag, "Name", tTag.szName, sizeof(tTag.szName));
}

// The announced count of a tag list (held to the record), or -1 without the list or its "num".
s32 TagCount(const TXmlNode *ptList)
{
    const char *pszNum = ApiAttr(ptList, "num");
    if (pszNum == nullptr) {
        return -1;
    }
    // Text that is not a number gives 0 here and so counts as an empty list, while a missing "num"
    // has already returned -1. The upper bound keeps the callers' index inside atRecTagInfo: "7"
    // stays 7, and a count above NET_MAX_RECTAG_NUM becomes that limit.
    const long n = strtol(pszNum, nullptr, 10);
    return n <= 0 ? 0 : (n < NET_MAX_RECTAG_NUM ? static_cast<s32>(n) : NET_MAX_RECTAG_NUM);
}

// nCount entries from the list's first Label on, each next sibling whatever its name; a list that runs out
// first is refused.
bool ReadTags(const TXmlNode *ptList, s32 nCount, TApiFn<bool(const TXmlNode *, u32)> fnEntry)
{
    // Tested before the search for a Label, because an empty list has none and is still a good
    // answer.
    if (nCount <= 0) {
        return true;
    }
    const TXmlNode *ptFirst = ApiChild(ptList, "Label");
    if (ptFirst == nullptr) {
        return false;
    }
    u32 dwRead = 0;
    // The number read is compared as well as the result: a list that announces 5 entries and holds
    // 3 must not pass as 5, since the caller has already stored the announced count.
    return ApiReadSiblings(ptFirst, nullptr, static_cast<u32>(nCount), &dwRead, fnEntry) &&
           dwRead == static_cast<u32>(nCount);
}

// The number after the first pszMark at or after p; null when the mark is missing.
const char *AfterMark(const char *p, char chMark, s32 *pnOut)
{
    // A null p is passed on as null, so calls can be chained and only the last result needs a
    // test. The returned position lies just behind the mark, which lets the next call look for the
    // same mark again and find the following one.
    const char *pszMark = p != nullptr ? strchr(p, chMark) : nullptr;
    if (pszMark == nullptr) {
        return nullptr;
    }
    *pnOut = atoi(pszMark + 1);
    return pszMark + 1;
}

}  // namespace

int BuildXmlRecTagOperate(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetRecTagOperate &tOper)
{
    return ApiBuild(kOpRecTagOperate, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Word(r.Root(), "Type", kTagOperWords, tOper.eOperType);
        AddTag(r, "Label", tOper.tRecTag);
        // Only an update has a former state, so tOldRecTag is not looked at for an add or a
        // delete.
        if (tOper.eOperType == NET_RECTAG_OPER_UPDATE) {
            AddTag(r, "OldLabel", tOper.tOldRecTag);
        }
        return true;
    });
}

int ParseXmlRecTagRecent(char *pszAnswer, TNetRecentRecTagList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    // Recent tags get only their names from the answer; channel, time and the other fields of each
    // entry stay zero from this clearing.
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "GetRecentlyLabelResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptLabels = ApiChild(ptRoot, "LabelList");
        const s32 nCount = TagCount(ptLabels);
        if (nCount < 0) {
            return false;
        }
        // Stored before the entries are read, so a list refused halfway leaves this count and some
        // names behind. The record is meaningful only when the parser returns 1.
        ptList->nRecTagNum = nCount;
        return ReadTags(ptLabels, nCount, [&](const TXmlNode *ptLabel, u32 i) {
            TNetRecTagInfo &t = ptList->atRecTagInfo[i];
            return ApiGetText(ptLabel, "Name", t.szName, sizeof(t.szName), CHARCONV_FAIL_KEEP);
        });
    });
}

int BuildXmlRecTagCreateTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetQueryRecTagCond &tCond)
{
    return ApiBuild(kOpRecTagCreateTask, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", tCond.nChnId);
        r.Raw(r.Root(), "StartTime", tCond.szStartTime, sizeof(tCond.szStartTime));
        r.Raw(r.Root(), "EndTime", tCond.szEndTime, sizeof(tCond.szEndTime));
        r.Text(r.Root(), "Key", tCond.szKey, sizeof(tCond.szKey));
        return true;
    });
}

// A result of 1 means that the expected root was found, not that a task exists: the TaskID lookup
// is not checked, so the caller has to look at the id as well.
int ParseXmlRecTagCreateTask(char *pszAnswer, u32 *pdwTaskId)
{
    if (pdwTaskId == nullptr) {
        return 0;
    }
    *pdwTaskId = 0;
    return ApiParse(pszAnswer, "CreateLabelSearchTaskResp", [&](const TXmlNode *ptRoot) {
        XmlGetU32(ptRoot, "TaskID", pdwTaskId);
        return true;
    });
}

int BuildXmlRecTagTaskPage(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwTaskId, u32 dwBegin,
                           u32 dwNeedNum)
{
    return ApiBuild(kOpRecTagTaskPage, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "TaskID", static_cast<s32>(dwTaskId));
        r.Int(r.Root(), "BegIndex", static_cast<s32>(dwBegin));
        r.Int(r.Root(), "NeedNum", static_cast<s32>(dwNeedNum));
        return true;
    });
}

// Chains AfterMark over "T" and the two colons; the date before the "T" is ignored. For
// "2024-05-06T01:02:03" the numbers are 1, 2 and 3, giving (1 * 60 + 2) * 60 + 3 = 3723. Ranges
// are not checked, so hour 25 gives 90000 or more.
bool RecTagDaySeconds(const char *pszTime, u32 *pdwSec)
{
    s32 nHour = 0;
    s32 nMin = 0;
    s32 nSec = 0;
    const char *p = AfterMark(pszTime, 'T', &nHour);
    p = AfterMark(p, ':', &nMin);
    p = AfterMark(p, ':', &nSec);
    // One test covers all three marks, since a miss at any of them carries through. *pdwSec is
    // left untouched in that case.
    if (p == nullptr) {
        return false;
    }
    // Wide, so that a device's nonsense hour cannot overflow; sane times are unchanged.
    const int64_t llSec = (static_cast<int64_t>(nHour) * 60 + nMin) * 60 + nSec;
    *pdwSec = static_cast<u32>(static_cast<uint64_t>(llSec));
    return true;
}

int ParseXmlRecTagTaskPage(char *pszAnswer, TNetRecTagList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "GetLabelSearchResultResp", [&](const TXmlNode *ptRoot) {
        // Read ahead of the list and without a check, so an answer that lacks the flag is still
        // accepted and bFinished stays 0 from the clearing.
        ApiGetFlag(ptRoot, "Finished", &ptList->bFinished);
        const TXmlNode *ptLabels = ApiChild(ptRoot, "LabelList");
        const s32 nCount = TagCount(ptLabels);
        if (nCount < 0) {
            return false;
        }
        ptList->nRecTagNum = nCount;
        return ReadTags(ptLabels, nCount, [&](const TXmlNode *ptLabel, u32 i) {
            TNetRecTagInfo &t = ptList->atRecTagInfo[i];
            XmlGetInt(ptLabel, "NvrChnID", &t.nChnId);
            if (!ApiGetText(ptLabel, "Name", t.szName, sizeof(t.szName), CHARCONV_FAIL_KEEP)) {
                return false;
            }
            ApiGetRawText(ptLabel, "Uri", t.szUri, sizeof(t.szUri));
            ApiGetRawText(ptLabel, "Time", t.szTime, sizeof(t.szTime));
            // The seconds are taken from the copy just stored in the entry. A tag without a usable
            // time therefore refuses the whole page, not just that entry, whereas a missing
            // channel or Uri does not.
            return RecTagDaySeconds(t.szTime, &t.dwTimeSec);
        });
    });
}

int BuildXmlRecTagDestroyTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwTaskId)
{
    return ApiBuild(kOpRecTagDestroyTask, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "TaskID", static_cast<s32>(dwTaskId));
        return true;
    });
}

int BuildXmlRecSections(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen,
                        const TNetRecSectionList &tList)
{
    // Checked before anything is built, because the loop below indexes atSec up to nNum.
    if (tList.nNum > NET_MAX_LOCKREC_SEC_NUM) {
        return 0;
    }
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptList = r.List(r.Root(), "SecList", tList.nNum);
        for (s32 i = 0; i < tList.nNum; i++) {
            const TNetRecSection &t = tList.atSec[i];
            TXmlNode *ptSec = r.Group(ptList, "Sec");
            r.Int(ptSec, "ChnID", t.nChnId);
            r.Raw(ptSec, "StartTime", t.szStartTime, sizeof(t.szStartTime));
            r.Raw(ptSec, "EndTime", t.szEndTime, sizeof(t.szEndTime));
        }
        return true;
    });
}

// Takes a text such as "2024-05-06T07:08:09" apart from left to right: atoi stops at the first "-"
// and gives 2024, then each mark yields the number behind it, here 5, 6, 7, 8 and 9. When a mark
// is missing, the fields from that point on keep their old values and the result is false.
bool LockRecTime(const char *pszText, TNetLockRecTime *ptTime)
{
    if (pszText == nullptr || *pszText == '\0') {
        return false;
    }
    snprintf(ptTime->szTime, sizeof(ptTime->szTime), "%s", pszText);
    // the numbers come from the whole text, also when the kept copy is cut
    ptTime->nYear = atoi(pszText);
    const char *p = AfterMark(pszText, '-', &ptTime->nMonth);
    p = AfterMark(p, '-', &ptTime->nDay);
    p = AfterMark(p, 'T', &ptTime->nHour);
    p = AfterMark(p, ':', &ptTime->nMinute);
    p = AfterMark(p, ':', &ptTime->nSecond);
    return p != nullptr;
}

int ParseXmlLockRecInfo(char *pszAnswer, TNetLockRecInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    memset(ptInfo, 0, sizeof(*ptInfo));
    return ApiParse(pszAnswer, "GetLockRecInfoResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptList = ApiChild(ptRoot, "SecList");
        if (ptList == nullptr) {
            return false;
        }
        const char *pszNum = ApiAttr(ptList, "num");
        const long nAnnounced = pszNum != nullptr ? strtol(pszNum, nullptr, 10) : 0;
        // Holds the count to the size of atSec, which the callback below indexes; sections beyond
        // that limit are not read.
        ptInfo->nNum = nAnnounced <= 0 ? 0
                       : (nAnnounced < NET_MAX_LOCKREC_SEC_NUM ? static_cast<s32>(nAnnounced) : NET_MAX_LOCKREC_SEC_NUM);
        const TXmlNode *ptFirst = ApiChild(ptList, "Sec");
        if (ptFirst == nullptr) {
            return false;
        }
        u32 dwRead = 0;
        // Unlike the tag lists, only siblings named "Sec" are followed here.
        const bool bOk = ApiReadSiblings(ptFirst, "Sec", static_cast<u32>(ptInfo->nNum), &dwRead,
                                         [&](const TXmlNode *ptSec, u32 i) {
                                             TNetLockRecSec &t = ptInfo->atSec[i];
                                             XmlGetInt(ptSec, "ChnID", &t.nChnId);
                                             XmlGetU64(ptSec, "RecSize", &t.qwRecSize);
                                             const TXmlNode *ptStart = ApiChild(ptSec, "StartTime");
                                             const TXmlNode *ptEnd = ApiChild(ptSec, "EndTime");
                                             // Both times are required and must parse, or the
                                             // whole answer is refused; ChnID and RecSize may be
                                             // absent and then stay 0. The null tests come first
                                             // because value() is called on both nodes.
                                             return ptStart != nullptr && ptEnd != nullptr &&
                                                    LockRecTime(ptStart->value(), &t.tStart) &&
                                                    LockRecTime(ptEnd->value(), &t.tEnd);
                                         });
        return bOk && dwRead == static_cast<u32>(ptInfo->nNum);
    });
}
