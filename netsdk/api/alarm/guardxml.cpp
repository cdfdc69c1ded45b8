// Guard times of an alarm source, and copying one alarm input's settings to
// others.
#include <stdio.h>
#include <stdlib.h>
#include <stdint.h>
#include <string.h>

#include "api/alarm/alarmxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"
#include "netsdkdetect.h"

namespace {

// Converts guard times between seconds of the day in the record and "hh:mm:ss" text in the
// message, and builds the request that copies one alarm input's settings to others. A guard time
// message nests a configuration, its alarm source, a list of days and the segments of each day.
// Every count is checked against its array when writing and limited to it when reading. Reading
// stops at the first missing or malformed part, so a failed parse can leave a partly filled
// record.
const u32 kDaySeconds = 86400;

// "%02d:%02d:%02d"; an end of a full day or more reads as the day's last
// second.
void TimeOfSeconds(u32 dwSeconds, bool bEnd, char (&achOut)[32])
{
    // Only an end is limited: 86400 is written as "23:59:59", which SecondsOfTime reads back as
    // 86399, so a full day does not return as the same number.
    if (bEnd && dwSeconds >= kDaySeconds) {
        snprintf(achOut, sizeof(achOut), "%02d:%02d:%02d", 23, 59, 59);
        return;
    }
    // Splits the seconds by division: 3661 gives hour 1, minute 61 % 60 = 1 and second 1, hence
    // "01:01:01".
    snprintf(achOut, sizeof(achOut), "%02u:%02u:%02u", dwSeconds / 3600, dwSeconds / 60 % 60, dwSeconds % 60);
}

// "h:m:s" with two separators, each part a decimal number.
bool SecondsOfTime(const TXmlNode *ptSeg, const char *pszName, u32 *pdwSeconds)
{
    const TXmlNode *pt = ApiChild(ptSeg, pszName);
    if (pt == nullptr || pt->value()[0] == '\0') {
        return false;
    }
    // Finds both separators first; atoi then stops at each of them by itself. "01:02:03" gives
    // 3600 + 120 + 3 = 3723, and "12:30" is refused because it has no second separator.
    const char *pszFirst = strchr(pt->value(), ':');
    const char *pszSecond = pszFirst != nullptr ? strchr(pszFirst + 1, ':') : nullptr;
    if (pszSecond == nullptr) {
        return false;
    }
    // Wide, so that a device's nonsense hour cannot overflow; sane times are unchanged.
    const int64_t llSec = static_cast<int64_t>(atoi(pt->value())) * 3600 + static_cast<int64_t>(atoi(pszFirst + 1)) * 60 +
                          atoi(pszSecond + 1);
    *pdwSeconds = static_cast<u32>(static_cast<uint64_t>(llSec));
    return true;
}

// A count attribute that must be there: its value limited to 0 .. nMax.
bool CountAttr(const TXmlNode *ptNode, s32 nMax, s32 *pnCount)
{
    const char *psz = ApiAttr(ptNode, "num");
    if (psz == nullptr) {
        return false;
    }
    const s32 n = atoi(psz);
    *pnCount = n < 0 ? 0 : n > nMax ? nMax : n;
    return true;
}

bool ReadDay(const TXmlNode *ptTime, TNetGuardDay *ptDay)
{
    const char *pszWeek = ApiAttr(ptTime, "week");
    // Both attributes are required. The count is limited to the size of atSegs here, which is what
    // keeps the loop below inside the array.
    if (!CountAttr(ptTime, NET_MAX_GUARD_SEG_NUM, &ptDay->nSegNum) || pszWeek == nullptr) {
        return false;
    }
    u32 eDay = 0;
    // The result is not checked, so a week word outside the table does not fail the day.
    kGuardDayWords.Code(pszWeek, &eDay);
    ptDay->eWeekDay = static_cast<s32>(eDay);
    const TXmlNode *ptSeg = ApiChild(ptTime, "Seg");
    // At least one "Seg" has to be present, even for a day whose "num" is 0.
    if (ptSeg == nullptr) {
        return false;
    }
    for (s32 j = 0; j < ptDay->nSegNum; j++, ptSeg = ApiNextSibling(ptSeg)) {
        // A null segment means that the list ended before its count, which fails the day; segments
        // beyond the count are not read.
        if (ptSeg == nullptr || !SecondsOfTime(ptSeg, "Beg", &ptDay->atSegs[j].dwBegin) ||
            !SecondsOfTime(ptSeg, "End", &ptDay->atSegs[j].dwEnd)) {
            return false;
        }
    }
    return true;
}

// The one "Cfg" of a list whose "num" must be 1; null (and true) for a list
// without "Cfg".
bool OnlyCfg(const TXmlNode *ptRoot, const TXmlNode **pptCfg)
{
    const TXmlNode *ptList = ApiChild(ptRoot, "CfgList");
    const char *pszNum = ApiAttr(ptList, "num");
    // Compared as text, so only exactly "1" passes, not "01".
    if (pszNum == nullptr || strcmp(pszNum, "1") != 0) {
        return false;
    }
    *pptCfg = ApiChild(ptList, "Cfg");
    return true;
}

} // namespace

const TApiOp kOpGetAlarmGuardTime = {"/nvrcgi/event/GetAlarmGuardTime", "GetAlarmGuardTimeReq", MEMTYPE_8K, nullptr};
const TApiOp kOpSetAlarmGuardTime = {"/nvrcgi/event/SetAlarmGuardTime", "SetAlarmGuardTimeReq", MEMTYPE_8K, nullptr};
const TApiOp kOpAlarmInCopy = {"/nvrcgi/event/AlarmParamCopy", "AlarmParamCopyReq", MEMTYPE_40K, nullptr};

int BuildXmlGetAlarmGuardTime(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmSrc *ptSrc)
{
    return ptSrc != nullptr && ApiBuild(kOpGetAlarmGuardTime, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               // A null from BuildXmlAlmSrc becomes false here and fails the build. Passing true
               // makes a system alarm carry its "Type".
               return BuildXmlAlmSrc(r, r.List(r.Root(), "AlmSrcList", 1), *ptSrc, true) != nullptr;
           });
}

int BuildXmlSetAlarmGuardTime(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmGuardTime *ptTime)
{
    if (ptTime == nullptr || ptTime->nDayNum < 0 || ptTime->nDayNum > NET_MAX_GUARD_DAY_NUM) {
        return 0;
    }
    return ApiBuild(kOpSetAlarmGuardTime, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptCfg = r.Group(r.List(r.Root(), "CfgList", 1), "Cfg");
        // With false a system alarm is written without "Type"; the other kinds are not affected by
        // this argument.
        BuildXmlAlmSrc(r, ptCfg, ptTime->tAlmSrc, false);
        TXmlNode *ptList = r.List(ptCfg, "TimeList", ptTime->nDayNum);
        for (s32 d = 0; d < ptTime->nDayNum; d++) {
            const TNetGuardDay &tDay = ptTime->atDays[d];
            const char *pszWeek = kGuardDayWords.Word(static_cast<u32>(tDay.eWeekDay));
            // Checked for each day before its element is begun. One bad day gives up the whole
            // request, so the device is not sent a schedule with days left out.
            if (tDay.nSegNum < 0 || tDay.nSegNum > NET_MAX_GUARD_SEG_NUM || pszWeek == nullptr) {
                return false;
            }
            TXmlNode *ptDay = r.Group(ptList, "Time");
            r.Attr(ptDay, "num", tDay.nSegNum);
            r.AttrWord(ptDay, "week", kGuardDayWords, static_cast<u32>(tDay.eWeekDay));
            for (s32 s = 0; s < tDay.nSegNum; s++) {
                char achBeg[32], achEnd[32];
                TimeOfSeconds(tDay.atSegs[s].dwBegin, false, achBeg);
                TimeOfSeconds(tDay.atSegs[s].dwEnd, true, achEnd);
                TXmlNode *ptSeg = r.Group(ptDay, "Seg");
                r.Raw(ptSeg, "Beg", achBeg);
                r.Raw(ptSeg, "End", achEnd);
            }
        }
        return true;
    });
}

int ParseXmlGetAlarmGuardTime(char *pszAnswer, TNetAlarmGuardTime *ptTime)
{
    if (ptTime == nullptr) {
        return 0;
    }
    memset(ptTime, 0, sizeof(*ptTime));
    return ApiParse(pszAnswer, "GetAlarmGuardTimeResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptCfg = nullptr;
        if (!OnlyCfg(ptRoot, &ptCfg)) {
            return false;
        }
        // A list without "Cfg" counts as success and leaves the record all zero, so a caller can
        // see a result of 1 with nDayNum 0.
        if (ptCfg == nullptr) {
            return true;
        }
        // Bits 1 to 6, one for each kind in the alarm source table. Together with the highest
        // smart kind this accepts every known source; "Num" is required for each of them, and the
        // null pointer means a system alarm's type is not reported.
        const u32 dwAllKinds = 0x7E;
        if (!ParseXmlAlmSrc(ApiChild(ptCfg, "AlmSrc"), {dwAllKinds, NET_SMART_HUMAN_DETECT, true}, &ptTime->tAlmSrc,
                            nullptr)) {
            return false;
        }
        const TXmlNode *ptList = ApiChild(ptCfg, "TimeList");
        if (!CountAttr(ptList, NET_MAX_GUARD_DAY_NUM, &ptTime->nDayNum)) {
            return false;
        }
        const TXmlNode *ptDay = ApiChild(ptList, "Time");
        // As with the segments of a day, one "Time" must exist even when the count is 0.
        if (ptDay == nullptr) {
            return false;
        }
        for (s32 d = 0; d < ptTime->nDayNum; d++, ptDay = ApiNextSibling(ptDay)) {
            if (ptDay == nullptr || !ReadDay(ptDay, &ptTime->atDays[d])) {
                return false;
            }
        }
        return true;
    });
}

int BuildXmlAlarmInCopy(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmInCopy *ptCopy)
{
    if (ptCopy == nullptr || ptCopy->nDstNum < 0 || ptCopy->nDstNum > NET_MAX_ALARM_COPY_DST_NUM) {
        return 0;
    }
    // Every input of a copy is an alarm input, whatever else the record holds.
    const auto fnInput = [](const char *pszDevId, size_t nLen, s32 nAlmInNum) {
        TNetAlarmSrc t;
        memset(&t, 0, sizeof(t));
        // nLen is the size of the caller's own id field and must not exceed szDevId of
        // TNetAlarmSrc; the whole field is copied, terminator included.
        memcpy(t.szDevId, pszDevId, nLen);
        t.eAlmSrcType = NET_ALMSRC_ALARMIN;
        t.nAlmInNum = nAlmInNum;
        return t;
    };
    return ApiBuild(kOpAlarmInCopy, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // The input copied from stands directly below the root, the targets inside "CpyDstList".
        // Both go through fnInput, so the last argument, which matters only for system alarms, has
        // no effect here.
        BuildXmlAlmSrc(r, r.Root(), fnInput(ptCopy->szDevId, sizeof(ptCopy->szDevId), ptCopy->nAlmInNum), false);
        TXmlNode *ptList = r.List(r.Root(), "CpyDstList", ptCopy->nDstNum);
        for (s32 i = 0; i < ptCopy->nDstNum; i++) {
            const TNetAlarmInDst &t = ptCopy->atDst[i];
            BuildXmlAlmSrc(r, ptList, fnInput(t.szDevId, sizeof(t.szDevId), t.nAlmInNum), false);
        }
        return true;
    });
}
