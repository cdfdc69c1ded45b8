// Recording and snapshot plans: one schedule writer and reader serve both.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/record/recplanxml.h"
#include "core/memory/memmgr.h"
#include "netsdkrecord.h"
#include "ulx/debuglog.h"

namespace {

// Turns recording and snapshot plans into request XML and back, and builds the requests that copy
// one channel's plan to others. The public functions are thin: BuildRead, BuildWrite and BuildCopy
// hold the common shape and take the operation as a parameter. WriteSchedule and ReadSchedule
// handle the days of both plans, with times as seconds from midnight in the records and as hours,
// minutes and seconds on the wire. The word tables serve both directions, so a changed word
// affects requests and answers alike.
const TApiWord kWeek[] = {{NET_PLAN_MON, "Mon"}, {NET_PLAN_TUES, "Tues"}, {NET_PLAN_WED, "Wed"},
                          {NET_PLAN_THUR, "Thur"}, {NET_PLAN_FRI, "Fri"},  {NET_PLAN_SAT, "Sat"},
                          {NET_PLAN_SUN, "Sun"},  {NET_PLAN_HOLIDAY, "Holiday"}};
const TApiWord kMode[] = {{NET_RECMODE_AUTO, "auto"}, {NET_RECMODE_START, "start"}, {NET_RECMODE_STOP, "stop"}};
const TApiWord kStream[] = {
    {NET_RECSTREAM_MAIN, "main_pri"}, {NET_RECSTREAM_ASSIST, "2nd_pri"}, {NET_RECSTREAM_THIRD, "3rd_pri"}};
const TApiWord kSnapMode[] = {{NET_SNAPMODE_AUTO, "auto"}, {NET_SNAPMODE_STOP, "stop"}};
// These wrappers stand after the arrays they are built from and before the functions that use
// them; keep that order when adding a table.
const CApiWords kWeekWords(kWeek);
const CApiWords kModeWords(kMode);
const CApiWords kStreamWords(kStream);
const CApiWords kSnapModeWords(kSnapMode);

// The last second of the day stands for its end on the wire.
const u32 kLastSecond = NET_PLAN_DAY_END - 1;

// 3661 gives 01:01:01, from 3661 / 3600 = 1, 61 % 60 = 1 and 3661 % 60 = 1. Hours are not wrapped
// at 24. The largest u32 has seven hour digits, 13 characters in all, so the 16-byte buffers of
// WriteSchedule hold any value.
void ClockText(u32 dwSeconds, char *pszOut, size_t nSize)
{
    snprintf(pszOut, nSize, "%02d:%02d:%02d", static_cast<int>(dwSeconds / 3600), static_cast<int>(dwSeconds / 60 % 60),
             static_cast<int>(dwSeconds % 60));
}

// Writes NET_PLAN_DAY_NUM days in array order, including days without segments, so atDay must have
// that many entries. A day's position does not matter to the text; its eWeekDay names it.
bool WriteSchedule(CApiReq &r, TXmlNode *ptCfg, const TNetPlanDay *atDay)
{
    TXmlNode *ptList = r.List(ptCfg, "TimeList", NET_PLAN_DAY_NUM);
    for (int d = 0; d < NET_PLAN_DAY_NUM; d++) {
        const TNetPlanDay &tDay = atDay[d];
        TXmlNode *ptTime = r.Group(ptList, "Time");
        const char *pszWeek = kWeekWords.Word(tDay.eWeekDay);
        // A code outside the table sends an empty week attribute, so no null pointer reaches
        // AttrRaw.
        r.AttrRaw(ptTime, "week", pszWeek != nullptr ? pszWeek : "");
        s32 nSent = 0;
        for (u32 i = 0; i < tDay.wSegNum && i < NET_PLAN_SEG_NUM; i++) {
            const TNetPlanSeg &tSeg = tDay.atSeg[i];
            // A segment of no length is logged and left out, without failing the request.
            if (tSeg.dwStart == tSeg.dwEnd) {
                DebugLogPrint(DEBUGLOG_MOD_NETSDK, 4, "/nvrcgi/record/SetChnRecCfg start == end\n");
                continue;
            }
            TXmlNode *ptSeg = r.Group(ptTime, "Seg");
            // The index is the slot in the array, counted from 1, not the position among those
            // sent. With slot 0 empty and slot 1 used, the only Seg has index 2 while the day's
            // num is 1.
            r.Attr(ptSeg, "index", static_cast<s32>(i + 1));
            char achBeg[16], achEnd[16];
            ClockText(tSeg.dwStart, achBeg, sizeof(achBeg));
            // An end at NET_PLAN_DAY_END goes out one second earlier, so the text stays within the
            // day; ReadDay turns it back.
            ClockText(tSeg.dwEnd == NET_PLAN_DAY_END ? kLastSecond : tSeg.dwEnd, achEnd, sizeof(achEnd));
            r.Raw(ptSeg, "Beg", achBeg);
            r.Raw(ptSeg, "End", achEnd);
            nSent++;
        }
        // Added after the loop, because only then is it known how many segments were left once the
        // empty ones were skipped.
        r.Attr(ptTime, "num", nSent);
    }
    return true;
}

// "h:m:s", each part a decimal from its start; false for an empty text or one without two ":".
bool ReadClock(const TXmlNode *ptSeg, const char *pszName, u32 *pdwSeconds)
{
    const TXmlNode *ptNode = ApiChild(ptSeg, pszName);
    if (ptNode == nullptr) {
        return false;
    }
    const char *pszText = ptNode->value();
    const char *pszMin = strchr(pszText, ':');
    // The search for the second colon starts behind the first and runs only if there was one, so
    // the single null check below covers both.
    const char *pszSec = pszMin != nullptr ? strchr(pszMin + 1, ':') : nullptr;
    if (pszSec == nullptr) {
        return false;
    }
    // unsigned arithmetic: absurd parts give an absurd value, never an overflow
    const unsigned long long qwSeconds = static_cast<unsigned long long>(strtoll(pszText, nullptr, 10)) * 3600u +
                                         static_cast<unsigned long long>(strtoll(pszMin + 1, nullptr, 10)) * 60u +
                                         static_cast<unsigned long long>(strtoll(pszSec + 1, nullptr, 10));
    *pdwSeconds = static_cast<u32>(qwSeconds);
    // 08:30:15 gives 8 * 3600 + 30 * 60 + 15 = 30615. The parts are not checked against 24 or 60,
    // and a part without digits counts as 0.
    return true;
}

// Reads one Time element into its slot. It expects a cleared record, since a missing week leaves
// eWeekDay as it was.
bool ReadDay(const TXmlNode *ptTime, TNetPlanDay *ptDay)
{
    u16 wNum = 0;
    if (!ApiAttrCount(ptTime, "num", &wNum)) {
        return false;
    }
    // Segments beyond the capacity are dropped without refusing the day; the loop below never
    // looks at them.
    ptDay->wSegNum = wNum < NET_PLAN_SEG_NUM ? wNum : NET_PLAN_SEG_NUM;
    const char *pszWeek = ApiAttr(ptTime, "week");
    if (pszWeek != nullptr) {
        // The result is not checked, so an unknown day word does not refuse the plan.
        kWeekWords.Code(pszWeek, &ptDay->eWeekDay);
    }
    const TXmlNode *ptSeg = ApiChild(ptTime, "Seg");
    if (ptSeg == nullptr) {
        // A day with no Seg at all is valid only if it announced none.
        return ptDay->wSegNum == 0;
    }
    // The announced count drives the walk: too few Seg elements refuse the day, surplus ones are
    // ignored. Slots fill in order of arrival, as the index attribute is not read. The step to the
    // next sibling never starts from null, because the body has returned by then.
    for (u32 s = 0; s < ptDay->wSegNum; s++, ptSeg = ApiNextSibling(ptSeg)) {
        TNetPlanSeg &tSeg = ptDay->atSeg[s];
        if (ptSeg == nullptr || !ReadClock(ptSeg, "Beg", &tSeg.dwStart) || !ReadClock(ptSeg, "End", &tSeg.dwEnd)) {
            return false;
        }
        // Reverses the change made by WriteSchedule. A segment that really ended at the last
        // second looks the same on the wire, so it too comes back as NET_PLAN_DAY_END.
        if (tSeg.dwEnd == kLastSecond) {
            tSeg.dwEnd = NET_PLAN_DAY_END;
        }
    }
    return true;
}

// Fills atDay from the start and returns false at the first day that cannot be read, leaving the
// earlier days in place.
bool ReadSchedule(const TXmlNode *ptCfg, TNetPlanDay *atDay)
{
    const TXmlNode *ptList = ApiChild(ptCfg, "TimeList");
    u16 wNum = 0;
    if (!ApiAttrCount(ptList, "num", &wNum)) {
        return false;
    }
    // Capped at the array's length, so additional days in the answer are ignored.
    const u32 dwDays = wNum < NET_PLAN_DAY_NUM ? wNum : NET_PLAN_DAY_NUM;
    const TXmlNode *ptTime = ApiChild(ptList, "Time");
    // Stricter than ReadDay with its segments: a TimeList without any Time is refused even if its
    // num is 0.
    if (ptTime == nullptr) {
        return false;
    }
    // Days are stored in the order they arrive, not by weekday. Code looking for a certain day has
    // to compare eWeekDay rather than rely on the slot.
    for (u32 d = 0; d < dwDays; d++, ptTime = ApiNextSibling(ptTime)) {
        if (ptTime == nullptr || !ReadDay(ptTime, &atDay[d])) {
            return false;
        }
    }
    return true;
}

// The first Cfg of the answer's CfgList, with the channel number from its id (0 without it).
const TXmlNode *FirstCfg(const TXmlNode *ptRoot, s32 *pnChnId)
{
    const TXmlNode *ptCfg = ApiChild(ApiChild(ptRoot, "CfgList"), "Cfg");
    ApiAttrInt(ptCfg, "id", pnChnId);
    return ptCfg;
}

int BuildRead(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    // The range asked for is a single channel, with channel 5 sent as start 5 and end 5. That is
    // why the parsers can content themselves with FirstCfg.
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.U32(r.Root(), "ChnIDStart", static_cast<u32>(nChnId));
        r.U32(r.Root(), "ChnIDEnd", static_cast<u32>(nChnId));
        return true;
    });
}

// The one Cfg of a write, with fnFill adding what comes before the schedule.
int BuildWrite(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
               const TNetPlanDay *atDay, TApiFn<void(CApiReq &, TXmlNode *)> fnFill)
{
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptCfg = r.Group(r.List(r.Root(), "CfgList", 1), "Cfg");
        r.Attr(ptCfg, "id", nChnId);
        fnFill(r, ptCfg);
        return WriteSchedule(r, ptCfg, atDay);
    });
}

int BuildCopy(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCopyChnPlan *ptCopy)
{
    // The && makes the result 0 or 1, whatever nonzero value ApiBuild gives, and a null ptCopy
    // yields 0 with nothing built.
    return ptCopy != nullptr && ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               // The clamped number serves both the list's count and the loop, so the two agree. A
               // negative nDstNum sends an empty list; one above the capacity sends only the first
               // NET_MAX_COPY_CHN_NUM channels, with no error.
               const s32 nNum = ptCopy->nDstNum < 0                      ? 0
                                : ptCopy->nDstNum > NET_MAX_COPY_CHN_NUM ? NET_MAX_COPY_CHN_NUM
                                                                          : ptCopy->nDstNum;
               r.Int(r.Root(), "NvrChnID", ptCopy->nSrcChnId);
               TXmlNode *ptList = r.List(r.Root(), "CopyDstList", nNum);
               for (s32 i = 0; i < nNum; i++) {
                   r.Int(ptList, "ID", ptCopy->anDstChnId[i]);
               }
               return true;
           });
}

}  // namespace

const TApiOp kOpGetChnRecCfg = {"/nvrcgi/record/GetChnRecCfg", "GetChnRecCfgReq", MEMTYPE_8K, nullptr};
const TApiOp kOpSetChnRecCfg = {"/nvrcgi/record/SetChnRecCfg", "SetChnRecCfgReq", MEMTYPE_8K, nullptr};
const TApiOp kOpCopyChnRecCfg = {"/nvrcgi/record/CopyChnRecCfg", "CopyChnRecCfgReq", MEMTYPE_8K, nullptr};
const TApiOp kOpGetChnSnapCfg = {"/nvrcgi/record/GetChnSnapCfg", "GetChnSnapCfgReq", MEMTYPE_8K, nullptr};
const TApiOp kOpSetChnSnapCfg = {"/nvrcgi/record/SetChnSnapCfg", "SetChnSnapCfgReq", MEMTYPE_8K, nullptr};
const TApiOp kOpCopyChnSnapCfg = {"/nvrcgi/record/CopyChnSnapCfg", "CopyChnSnapCfgReq", MEMTYPE_8K, nullptr};

int BuildXmlGetChnRecCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return BuildRead(kOpGetChnRecCfg, pszAuthInfo, pszBuf, nBufLen, nChnId);
}

int BuildXmlGetChnSnapCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return BuildRead(kOpGetChnSnapCfg, pszAuthInfo, pszBuf, nBufLen, nChnId);
}

int BuildXmlSetChnRecCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnRecPlan *ptPlan)
{
    // Null is tested first, since the arguments of BuildWrite already read nChnId and atDayPlan
    // from the plan.
    return ptPlan != nullptr &&
           BuildWrite(kOpSetChnRecCfg, pszAuthInfo, pszBuf, nBufLen, ptPlan->nChnId, ptPlan->atDayPlan,
                      [&](CApiReq &r, TXmlNode *ptCfg) {
                          r.Word(ptCfg, "Mode", kModeWords, ptPlan->eRecMode);
                          r.Word(ptCfg, "Stream", kStreamWords, ptPlan->eStreamType);
                          r.Flag(ptCfg, "RecAud", ptPlan->bRecAud);
                          r.Int(ptCfg, "OverTime", ptPlan->nOverTime);
                      });
}

int BuildXmlSetChnSnapCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnSnapPlan *ptPlan)
{
    return ptPlan != nullptr &&
           BuildWrite(kOpSetChnSnapCfg, pszAuthInfo, pszBuf, nBufLen, ptPlan->nChnId, ptPlan->atDayPlan,
                      [&](CApiReq &r, TXmlNode *ptCfg) {
                          r.Word(ptCfg, "SnapMode", kSnapModeWords, ptPlan->eSnapMode);
                          // Both intervals sit inside a SnapInterval group, the same place
                          // ParseXmlGetChnSnapCfg reads them from.
                          TXmlNode *ptInterval = r.Group(ptCfg, "SnapInterval");
                          r.Int(ptInterval, "Alarm", ptPlan->nAlarmInterval);
                          r.Int(ptInterval, "Timer", ptPlan->nTimerInterval);
                      });
}

int BuildXmlCopyChnRecCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCopyChnPlan *ptCopy)
{
    return BuildCopy(kOpCopyChnRecCfg, pszAuthInfo, pszBuf, nBufLen, ptCopy);
}

int BuildXmlCopyChnSnapCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCopyChnPlan *ptCopy)
{
    return BuildCopy(kOpCopyChnSnapCfg, pszAuthInfo, pszBuf, nBufLen, ptCopy);
}

int ParseXmlGetChnRecCfg(char *pszAnswer, TNetChnRecPlan *ptPlan)
{
    if (ptPlan == nullptr) {
        return 0;
    }
    memset(ptPlan, 0, sizeof(*ptPlan));
    return ApiParse(pszAnswer, "GetChnRecCfgReqResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptCfg = FirstCfg(ptRoot, &ptPlan->nChnId);
        const TXmlNode *ptStream = ApiChild(ptCfg, "Stream");
        // Mode with a known word and the presence of Stream are required. RecAud and OverTime
        // further down are read unchecked, so an answer without them is still accepted.
        if (!ApiGetWord(ptCfg, "Mode", kModeWords, &ptPlan->eRecMode) || ptStream == nullptr) {
            return false;
        }
        const char *pszOpt = ApiAttr(ptStream, "opt");
        // The opt attribute lists the streams on offer and becomes a mask, while the element's own
        // text names the one in use.
        ptPlan->dwStreamMask = pszOpt != nullptr ? kStreamWords.OfferMask(pszOpt) : 0;
        // Unlike Mode, an unknown stream word is let through, because the result is ignored.
        kStreamWords.Code(ptStream->value(), &ptPlan->eStreamType);
        ApiGetFlag(ptCfg, "RecAud", &ptPlan->bRecAud);
        XmlGetInt(ptCfg, "OverTime", &ptPlan->nOverTime);
        // The schedule comes last and decides the result. The fields above are stored by then, so
        // after a 0 the plan may be partly filled.
        return ReadSchedule(ptCfg, ptPlan->atDayPlan);
    });
}

int ParseXmlGetChnSnapCfg(char *pszAnswer, TNetChnSnapPlan *ptPlan)
{
    if (ptPlan == nullptr) {
        return 0;
    }
    memset(ptPlan, 0, sizeof(*ptPlan));
    return ApiParse(pszAnswer, "GetChnSnapCfgResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptCfg = FirstCfg(ptRoot, &ptPlan->nChnId);
        const TXmlNode *ptInterval = ApiChild(ptCfg, "SnapInterval");
        const TXmlNode *ptAlarm = ApiChild(ptInterval, "Alarm");
        const TXmlNode *ptTimer = ApiChild(ptInterval, "Timer");
        // Alarm and Timer must both exist, as the limits below are read from their attributes.
        if (!ApiGetWord(ptCfg, "SnapMode", kSnapModeWords, &ptPlan->eSnapMode) || ptAlarm == nullptr ||
            ptTimer == nullptr) {
            return false;
        }
        ApiAttrInt(ptAlarm, "min", &ptPlan->nAlarmIntervalMin);
        ApiAttrInt(ptAlarm, "max", &ptPlan->nAlarmIntervalMax);
        const char *pszSupport = ApiAttr(ptTimer, "support");
        // Only the exact text true counts; a missing attribute, 1 or TRUE all give 0.
        ptPlan->bTimerSupport = pszSupport != nullptr && strcmp(pszSupport, "true") == 0 ? 1 : 0;
        ApiAttrInt(ptTimer, "min", &ptPlan->nTimerIntervalMin);
        ApiAttrInt(ptTimer, "max", &ptPlan->nTimerIntervalMax);
        // Each interval element is used twice: its attributes gave the limits above, its text
        // gives the current value here.
        XmlGetInt(ptInterval, "Alarm", &ptPlan->nAlarmInterval);
        XmlGetInt(ptInterval, "Timer", &ptPlan->nTimerInterval);
        return ReadSchedule(ptCfg, ptPlan->atDayPlan);
    });
}
