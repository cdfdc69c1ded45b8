// Requests and answers of the record searches.
#include "api/record/recsearchxml.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "api/frame/apianswer.h"
#include "api/record/recxml.h"
#include "core/memory/memmgr.h"
#include "ulx/debuglog.h"

// Builds the requests of the record searches and reads their answers: the days of a month with
// recordings, a paged search that runs as a task, and a single-request query of cut recordings.
// The task search has a fixed order: the create answer yields a task id, page requests then use it
// with a begin position and a count, and the destroy request ends it. EventText turns an event
// mask into the word list of the create request; ReadFoundEvent goes the opposite way for each
// recording found. Parsers clear the caller's record and fill it in place, so after a 0 it may be
// partly filled.
const TApiOp kOpRecMonthMap = {"/nvrcgi/record/GetMonthMap", "GetMonthMapReq", MEMTYPE_8K,
                               "[BuildXml::rapidxml::print] /nvrcgi/record/GetMonthMap\n"};
const TApiOp kOpRecCreateTask = {"/nvrcgi/record/CreateQueryTask", "CreateQueryTaskReq", MEMTYPE_1K,
                                   "[BuildXml::rapidxml::print] /nvrcgi/record/CreateQueryTask\n"};
const TApiOp kOpRecTaskPage = {"/nvrcgi/record/GetQueryResult", "GetQueryResultReq", REC_PAGE_BUF_SIZE,
                                  "[BuildXml::rapidxml::print] /nvrcgi/record/GetQueryResult\n"};
const TApiOp kOpRecDestroyTask = {"/nvrcgi/record/DestroyQueryTask", "DestroyQueryTaskReq", MEMTYPE_1K,
                                    "[BuildXml::rapidxml::print] /nvrcgi/record/DestroyQueryTask\n"};
const TApiOp kOpRecCutQuery = {"/nvrcgi/ais/RecQuery", "RecQueryReq", REC_PAGE_BUF_SIZE,
                               "[BuildXml::rapidxml::print] /nvrcgi/ais/RecQuery\n"};

namespace {

// What the collective words stand for on a recorder that does not know them.
const char kAllEventSpelled[] =
    "pin,motive,manual,timer,cover_image,trip_line,defocus,scene_change,region_invasion,region_leaving,object_taken,"
    "object_left,people_gather,audio_abnormal,region_enter,face_detect,";
// Both spelled lists end in a comma, like every other piece EventText appends, so that its final
// pop_back removes exactly one separator. Keep the comma when changing a list.
const char kAllSmartSpelled[] =
    "cover_image,trip_line,defocus,scene_change,region_invasion,region_leaving,object_taken,object_left,"
    "people_gather,audio_abnormal,region_enter,face_detect,";

const TApiWord kCutEvent[] = {{NET_CUTREC_EVENT_BREAKRULE, "breakrule"}, {NET_CUTREC_EVENT_MANUAL, "manual"}};
const TApiWord kCutVideo[] = {{0, "all"}, {1, "not_reported"}};
const CApiWords kCutEventWords(kCutEvent);
const CApiWords kCutVideoWords(kCutVideo);

// Returns the words joined by commas, without one at the end. The order is fixed whatever the
// caller set: collective word, the four basic events, intelligent events, user-defined events,
// then the lock state.
std::string EventText(const TNetQueryRecCond &tCond, bool bCollective)
{
    const u32 dw = tCond.dwEventType;
    std::string str;
    // Only an all-zero mask asks for plain recordings. User-defined events can still follow: with
    // just abUsrDefEvent[1] set, the text is record, a comma, then the prefix and 2.
    if (dw == 0) {
        str += "record,";
    }
    // This does not end the list; other bits set in the same mask still add their words below.
    if (dw & NET_RECEVENT_ALL) {
        str += bCollective ? "all_event," : kAllEventSpelled;
    }
    for (u32 dwBit : {NET_RECEVENT_PIN, NET_RECEVENT_MOTIVE, NET_RECEVENT_MANUAL, NET_RECEVENT_TIMER}) {
        if (dw & dwBit) {
            // The word is appended without a null check, so these four codes must keep their
            // entries in kRecEventWords.
            str += kRecEventWords.Word(dwBit);
            str += ',';
        }
    }
    if (dw & NET_RECEVENT_ALL_SMART) {
        // the collective word covers the single intelligent events and the user-defined ones
        str += bCollective ? "all_smart_evt," : kAllSmartSpelled;
    } else {
        // Doubles the bit each round, so the intelligent events have to be single bits between
        // these two constants. A bit in that range without a word in the table is skipped.
        for (u32 dwBit = NET_RECEVENT_COVER_IMAGE; dwBit <= NET_RECEVENT_HUMAN_DETECT; dwBit <<= 1) {
            if ((dw & dwBit) && kRecEventWords.Word(dwBit) != nullptr) {
                str += kRecEventWords.Word(dwBit);
                str += ',';
            }
        }
        for (int i = 0; i < NET_MAX_USRDEF_EVENT_NUM; i++) {
            if (tCond.abUsrDefEvent[i] != 0) {
                // Numbered from 1 on the wire: array index 0 is sent as the prefix followed by 1.
                // ReadFoundEvent expects the same numbering.
                str += REC_USRDEF_PREFIX + std::to_string(i + 1) + ",";
            }
        }
    }
    if (dw & NET_RECEVENT_LOCKED) {
        str += "locked,";
    }
    if (dw & NET_RECEVENT_UNLOCKED) {
        str += "unlocked,";
    }
    // The text stays empty when the mask holds only bits without a word, and pop_back on an empty
    // string is undefined.
    if (!str.empty()) {
        str.pop_back();
    }
    return str;
}

// The whole Event text as one of the found recording's codes ("record" to "human_detect"), and the number of a
// user-defined event in it.
void ReadFoundEvent(const char *pszText, TNetChnRecItem *ptItem)
{
    u32 dwCode = 0;
    if (kRecEventWords.Code(pszText, &dwCode) && dwCode <= NET_RECEVENT_HUMAN_DETECT) {
        ptItem->dwEventType = dwCode;
    }
    // Looked for anywhere in the text and apart from the table match above, so a user-defined
    // event is found even if the whole text is no known word.
    const char *pszUsr = strstr(pszText, REC_USRDEF_PREFIX);
    if (pszUsr != nullptr) {
        const char *pszNum = pszUsr + strlen(REC_USRDEF_PREFIX);
        // strtol would also accept leading spaces or a sign; demanding a digit right after the
        // prefix rules that out.
        if (*pszNum >= '0' && *pszNum <= '9') {
            const long n = strtol(pszNum, nullptr, 10);
            // A number outside the range is ignored, and nUsrDefEvent keeps the 0 from the cleared
            // list.
            if (n >= 1 && n <= NET_MAX_USRDEF_EVENT_NUM) {
                ptItem->nUsrDefEvent = static_cast<s32>(n);
            }
        }
    }
}

// Fills one entry of a result page. An unusable start time or a missing Event refuses the
// recording; the other reads are not checked.
bool ReadFoundRec(const TXmlNode *ptRec, TNetChnRecItem *ptItem)
{
    XmlGetU64(ptRec, "Size", &ptItem->qwSize);
    ApiGetRawText(ptRec, "Beg", ptItem->szStartTime, sizeof(ptItem->szStartTime));
    XmlGetU32(ptRec, "Dur", &ptItem->dwDuration);
    ApiGetRawText(ptRec, "ThumbnailUrl", ptItem->szThumbnailUrl, sizeof(ptItem->szThumbnailUrl));
    ApiGetRawText(ptRec, "RecUri", ptItem->szRecUrl, sizeof(ptItem->szRecUrl));
    ApiGetFlag(ptRec, "Locked", &ptItem->bLocked);
    // Works on the stored copy of the start time, as does RecStartMs below, so Beg must be read
    // before both.
    ptItem->bDst = strstr(ptItem->szStartTime, "DST") != nullptr ? 1 : 0;
    if (!RecStartMs(ptItem->szStartTime, &ptItem->qwStartMs)) {
        return false;
    }
    const TXmlNode *ptEvent = ApiChild(ptRec, "Event");
    if (ptEvent == nullptr) {
        return false;
    }
    ReadFoundEvent(ptEvent->value(), ptItem);
    return true;
}

// Adds the listed days to the mask, day 1 being bit 0. The text 1,3,31 sets bits 0, 2 and 30,
// which is 0x40000005.
void ReadDays(const char *pszText, u32 *pdwMask)
{
    const char *p = pszText;
    while (*p != '\0') {
        char *pszEnd = nullptr;
        const long nDay = strtol(p, &pszEnd, 10);
        // The pszEnd test skips entries without a number, such as the gap in 1,,3. The range test
        // keeps the shift between 0 and 30.
        if (pszEnd != p && nDay >= 1 && nDay <= 31) {
            *pdwMask |= 1u << (nDay - 1);
        }
        // Continues at the next comma wherever strtol stopped, so 5x,6 still yields days 5 and 6.
        const char *pszComma = strchr(p, ',');
        if (pszComma == nullptr) {
            break;
        }
        p = pszComma + 1;
    }
}

}  // namespace

int BuildXmlGetMonthMap(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnMonthRecCond &tCond)
{
    // Too many channels refuse the whole request instead of cutting the list, which also keeps the
    // loop below within that limit.
    if (tCond.nChnNum > NET_MAX_MONTHREC_CHN_NUM) {
        return 0;
    }
    return ApiBuild(kOpRecMonthMap, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "Year", tCond.nYear);
        r.Int(r.Root(), "Month", tCond.nMonth);
        TXmlNode *ptList = r.List(r.Root(), "ChnList", tCond.nChnNum);
        for (s32 i = 0; i < tCond.nChnNum; i++) {
            r.Attr(r.Group(ptList, "Chn"), "chnid", tCond.anChnId[i]);
        }
        return true;
    });
}

int ParseXmlGetMonthMap(char *pszAnswer, TNetChnMonthRec *ptMonth)
{
    if (ptMonth == nullptr) {
        return 0;
    }
    memset(ptMonth, 0, sizeof(*ptMonth));
    return ApiParse(pszAnswer, "GetMonthMapResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptList = ApiChild(ptRoot, "ChnList");
        const char *pszNum = ApiAttr(ptList, "num");
        // At least one Chn is required, so an answer announcing 0 channels and carrying none is
        // refused as well.
        if (pszNum == nullptr || ApiChild(ptList, "Chn") == nullptr) {
            return false;
        }
        const long nAnnounced = strtol(pszNum, nullptr, 10);
        // Compared as long before the cast, so a very large count is brought down to the capacity
        // instead of being narrowed first. The uncut nAnnounced is still needed at the end of the
        // loop.
        const s32 nNum = nAnnounced < NET_MAX_MONTHREC_CHN_NUM ? static_cast<s32>(nAnnounced) : NET_MAX_MONTHREC_CHN_NUM;
        ptMonth->nChnNum = nNum;
        const TXmlNode *ptChn = ApiChild(ptList, "Chn");
        for (s32 i = 0; i < nNum; i++) {
            const char *pszId = ApiAttr(ptChn, "chnid");
            const TXmlNode *ptMap = ApiChild(ptChn, "MonthMap");
            if (pszId == nullptr || ptMap == nullptr) {
                return false;
            }
            ptMonth->atChnMonthRec[i].nChnId = atoi(pszId);
            ReadDays(ptMap->value(), &ptMonth->atChnMonthRec[i].dwDayMask);
            // Advanced before the check that follows. If the capacity were 4 and 5 channels were
            // announced, the last round has i = 3, below 5 - 1, so a fifth Chn must exist although
            // it is not stored. With 4 announced, null is the normal end there.
            ptChn = ApiNextSibling(ptChn);
            // a list that announces more channels than it carries is refused, also past the record's capacity
            if (ptChn == nullptr && i < nAnnounced - 1) {
                return false;
            }
        }
        return true;
    });
}

size_t RecEventText(const TNetQueryRecCond &tCond, bool bCollective, char *pszOut, size_t nOutSize)
{
    const std::string str = EventText(tCond, bCollective);
    // Copied only if the text and its terminator fit: 10 characters need an nOutSize of 11.
    // Otherwise pszOut is left untouched, and a returned length of nOutSize or more tells the
    // caller so. A null pszOut just asks for the length.
    if (pszOut != nullptr && str.size() < nOutSize) {
        memcpy(pszOut, str.c_str(), str.size() + 1);
    }
    return str.size();
}

int BuildXmlRecCreateTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetQueryRecCond &tCond,
                            bool bCollective)
{
    // Made outside the lambda so that the string lives through the whole ApiBuild call, since Raw
    // is given a pointer into it.
    const std::string strEvent = EventText(tCond, bCollective);
    return ApiBuild(kOpRecCreateTask, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", tCond.nChnId);
        r.Flag(r.Root(), "QueryRecord", tCond.bQueryRecord);
        r.Raw(r.Root(), "StartTime", tCond.szStartTime, sizeof(tCond.szStartTime));
        r.Raw(r.Root(), "EndTime", tCond.szEndTime, sizeof(tCond.szEndTime));
        r.Raw(r.Root(), "Event", strEvent.c_str());
        r.Flag(r.Root(), "SpecialEvent", tCond.bSpecialEvent);
        r.Flag(r.Root(), "Merged", tCond.bMerged);
        return true;
    });
}

int ParseXmlRecCreateTask(char *pszAnswer, u32 *pdwTaskId)
{
    if (pdwTaskId == nullptr) {
        return 0;
    }
    *pdwTaskId = 0xFFFFFFFFu;
    return ApiParse(pszAnswer, "CreateQueryTaskResp", [&](const TXmlNode *ptRoot) {
        // The result is not checked, so an answer without a TaskID also returns 1. The all-ones
        // value stored beforehand marks an id not received, and callers should compare against it.
        XmlGetU32(ptRoot, "TaskID", pdwTaskId);
        return true;
    });
}

int BuildXmlRecTaskPage(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwTaskId, u32 dwBegin,
                           u32 dwNeedNum)
{
    return ApiBuild(kOpRecTaskPage, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "TaskID", static_cast<s32>(dwTaskId));
        r.Int(r.Root(), "Begin", static_cast<s32>(dwBegin));
        r.Int(r.Root(), "NeedNum", static_cast<s32>(dwNeedNum));
        return true;
    });
}

// Gives milliseconds since midnight; whatever stands before the T is ignored, so equal times on
// different days give equal values. T08:30:15.250 becomes ((8 * 60 + 30) * 60 + 15) * 1000 + 250 =
// 30615250.
bool RecStartMs(const char *pszText, u64 *pqwMs)
{
    const char *pszT = strchr(pszText, 'T');
    const char *pszMin = pszT != nullptr ? strchr(pszT, ':') : nullptr;
    const char *pszSec = pszMin != nullptr ? strchr(pszMin + 1, ':') : nullptr;
    const char *pszDot = pszSec != nullptr ? strchr(pszSec + 1, '.') : nullptr;
    // Each search depends on the one before, so this one test covers the T, both colons and the
    // dot. A time without a fraction is therefore refused.
    if (pszDot == nullptr) {
        return false;
    }
    s64 nMs = 0;
    // Everything after the dot is counted, a suffix included. With more than three characters the
    // text is logged and the milliseconds stay 0, but the time is still accepted.
    if (strlen(pszDot + 1) <= 3) {
        nMs = atoi(pszDot + 1);
    } else {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2,
                      "[GetQueryResultResp] ptChnRecList->atChnRecItem[i].szStartTime: %s, It's too long\n", pszText);
    }
    // atoi stops at the first character that is no digit, so each part ends by itself at the colon
    // or dot.
    const s64 nHour = atoi(pszT + 1);
    const s64 nMin = atoi(pszMin + 1);
    const s64 nSec = atoi(pszSec + 1);
    *pqwMs = static_cast<u64>(((nHour * 60 + nMin) * 60 + nSec) * 1000 + nMs);
    return true;
}

int ParseXmlRecTaskPage(char *pszAnswer, TNetChnRecList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "GetQueryResultResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "IsFinished", &ptList->bIsFinished);
        XmlGetInt(ptRoot, "TotalNum", &ptList->nTotalNum);
        XmlGetInt(ptRoot, "RealNum", &ptList->nRealNum);
        const TXmlNode *ptRecList = ApiChild(ptRoot, "RecList");
        // The list has to announce a count, even for an empty page; without num the answer is
        // refused before any item is read.
        if (ApiAttr(ptRecList, "num") == nullptr) {
            return false;
        }
        // an announced page without its items succeeds with the items empty
        return ApiReadList(ptRecList, NET_MAX_REC_ITEM_NUM, &ptList->nRecNum, [&](const TXmlNode *ptRec, u32 i) {
            return ReadFoundRec(ptRec, &ptList->atChnRecItem[i]);
        });
    });
}

int BuildXmlRecDestroyTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwTaskId)
{
    return ApiBuild(kOpRecDestroyTask, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // Uses the same cast as the page request, so both send a given task id in the same form.
        r.Int(r.Root(), "TaskID", static_cast<s32>(dwTaskId));
        return true;
    });
}

int BuildXmlCutRecQuery(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetQueryCutRecCond &tCond)
{
    return ApiBuild(kOpRecCutQuery, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", tCond.nChnId);
        r.Raw(r.Root(), "StartTime", tCond.szStartTime, sizeof(tCond.szStartTime));
        r.Raw(r.Root(), "EndTime", tCond.szEndTime, sizeof(tCond.szEndTime));
        r.Int(r.Root(), "BeginIndex", tCond.nBeginIndex);
        r.Int(r.Root(), "NeedNum", tCond.nNeedNum);
        // Only type 1 has a word; for any other value the request carries no FileType.
        if (tCond.eFileType == 1) {
            r.Raw(r.Root(), "FileType", "cut_rec");
        }
        // Events are sent as a set of words from the mask, whereas VideoType is a single word,
        // with 0 for all and 1 for not_reported.
        r.Mask(r.Root(), "EventType", kCutEventWords, tCond.dwEventType);
        r.Word(r.Root(), "VideoType", kCutVideoWords, static_cast<u32>(tCond.eVideoType));
        return true;
    });
}

int ParseXmlCutRecQuery(char *pszAnswer, TNetCutRecList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "RecQueryResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Finish", &ptList->bFinish);
        XmlGetInt(ptRoot, "TotalNum", &ptList->nTotalNum);
        s32 nReturn = 0;
        XmlGetInt(ptRoot, "ReturnNum", &nReturn);
        const TXmlNode *ptInfoList = ApiChild(ptRoot, "RecInfoList");
        // The list element is required even when ReturnNum is 0 or missing.
        if (ptInfoList == nullptr) {
            return false;
        }
        // The count comes from ReturnNum, not from the list itself, and is capped at the size of
        // the page.
        ptList->nReturnNum = nReturn < NET_MAX_REC_ITEM_NUM ? nReturn : NET_MAX_REC_ITEM_NUM;
        // Also stops a negative ReturnNum here, before the cast to u32 below could turn it into a
        // huge count.
        if (ptList->nReturnNum <= 0) {
            return true;
        }
        return ApiReadEntries(ptInfoList, static_cast<u32>(ptList->nReturnNum), [&](const TXmlNode *ptInfo, u32 i) {
            TNetCutRecItem &t = ptList->atCutRecItem[i];
            ApiGetRawText(ptInfo, "Beg", t.szStartTime, sizeof(t.szStartTime));
            XmlGetU32(ptInfo, "Dur", &t.dwDuration);
            ApiGetRawText(ptInfo, "ThumbnailUrl", t.szThumbnailUrl, sizeof(t.szThumbnailUrl));
            ApiGetRawText(ptInfo, "RecUri", t.szRecUrl, sizeof(t.szRecUrl));
            ApiGetRawText(ptInfo, "Fileid", t.szFileId, sizeof(t.szFileId));
            // Every entry is accepted as it is; a missing field does not refuse the page, unlike
            // in ReadFoundRec.
            return true;
        });
    });
}
