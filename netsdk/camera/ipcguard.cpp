/*
 * Fetches and stores the weekly guard times of one alarm source, translating between the SDK's
 * seconds since midnight and the "hh:mm:ss" texts in the camera's XML. Either direction first
 * turns the source into the camera's event word, plus an alarm number or index where the word
 * needs one, and puts these into the request. A read lets IpcReadRule parse the answer into a week
 * table and then converts the first 8 spans of each day for the caller. A write fills such a table
 * beforehand, and IpcWriteRule builds the document from it.
 */
#include "camera/ipcguard.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "camera/ipcrule.h"
#include "camera/ipcxml.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"
#include "netsdkdetect.h"
#include "netsdkerrno.h"

namespace {

// One description serves both directions, and Analvze_EventTime takes the root name from it as
// well, so requests and parser stay in step. The initializers are positional and have to follow
// the member order of TIpcRuleKind.
const TIpcRuleKind kEventTime = {"eventtimeinfo",
                                 "//vxsapi//event//time//1",
                                 "//vxsapi//event//time//1",
                                 MEMTYPE_8K,
                                 MEMTYPE_40K,
                                 "eventtimeparam",
                                 "GetAlarmGuardTime::Build_HttpHeader failed\n",
                                 "Analvze_EventTime",
                                 "IPC_SetAlarmGuardTime build failed\n"};

// The camera's event type of a source, and the child that names the source further.
enum EExtra { EXTRA_NONE, EXTRA_ALARMNUM, EXTRA_INDEX };

struct TEventType {
    // Points at string literals in this file, so the word can be handed to an XML node without
    // keeping a copy alive.
    const char *pszWord;
    EExtra eExtra;
};

struct TSmartEvent {
    u32 eSmartAlarmType;
    TEventType tType;
};

// Invasion is "areadetect" and enter "areadetectenter" here, the other way round from the rule paths.
const TSmartEvent kSmartEvents[] = {
    {NET_SMART_WARNING_LINE, {"warningline", EXTRA_INDEX}},
    {NET_SMART_AREA_INVASION, {"areadetect", EXTRA_INDEX}},
    {NET_SMART_AREA_ENTER, {"areadetectenter", EXTRA_INDEX}},
    {NET_SMART_AREA_LEAVE, {"areadetectout", EXTRA_INDEX}},
    {NET_SMART_SHIELD, {"shield", EXTRA_NONE}},
    {NET_SMART_OBJECT_TAKEN, {"thingstake", EXTRA_INDEX}},
    {NET_SMART_OBJECT_LEFT, {"thingsleaveover", EXTRA_INDEX}},
    {NET_SMART_PEOPLE_GATHER, {"aggregate", EXTRA_INDEX}},
    {NET_SMART_SCENE_CHANGE, {"sightchange", EXTRA_NONE}},
    {NET_SMART_AUDIO_EXCEPTION, {"audioexception", EXTRA_NONE}},
    {NET_SMART_FACE_DETECT, {"facedetect", EXTRA_NONE}},
};

// Alarm inputs and motion have fixed words; a smart source is looked up in kSmartEvents by its
// smart type. A smart type without a row drops out of the loop and ends at the same empty word as
// an unknown source type.
TEventType EventTypeOf(const TNetAlarmSrc &tSrc)
{
    if (tSrc.eAlmSrcType == NET_ALMSRC_ALARMIN) {
        return {"alarmin", EXTRA_ALARMNUM};
    }
    if (tSrc.eAlmSrcType == NET_ALMSRC_MOTION) {
        return {"detect", EXTRA_NONE};
    }
    if (tSrc.eAlmSrcType == NET_ALMSRC_SMART) {
        for (const TSmartEvent &t : kSmartEvents) {
            if (t.eSmartAlarmType == static_cast<u32>(tSrc.eSmartType)) {
                return t.tType;
            }
        }
    }
    return {"", EXTRA_NONE};
}

// "eventtype" and the child that names the source; the texts must outlive the document.
void WriteEventType(TXmlDoc *ptDoc, TXmlNode *ptParent, const TEventType &tType, s32 nAlmInId,
                    const std::string &strIndex)
{
    // Alarm input 3 gives "alarmin" with "alarmnum" 3, a warning line with device id "2" gives
    // "warningline" with "index" 2, and motion gives "detect" with no further child.
    Build_XmlNodeStr(ptDoc, ptParent, "eventtype", tType.pszWord);
    if (tType.eExtra == EXTRA_ALARMNUM) {
        Build_XmlNodeInt(ptDoc, ptParent, "alarmnum", nAlmInId);
    } else if (tType.eExtra == EXTRA_INDEX) {
        Build_XmlNodeStr(ptDoc, ptParent, "index", strIndex.c_str());
    }
}

// The rule number as the caller wrote it; the field may be full without a terminator.
std::string DevIdText(const TNetAlarmSrc &tSrc)
{
    return std::string(tSrc.szDevId, strnlen(tSrc.szDevId, sizeof(tSrc.szDevId)));
}

// "hh:mm:ss" as seconds, each part read as a decimal number from its start; false without two ":".
bool SecondsOfText(const char *pszText, u32 *pdwSeconds)
{
    // atoi stops at the ":", so each part can be read in place without cutting the text up.
    // "08:30:15" becomes 8 * 3600 + 30 * 60 + 15 = 30615. The parts are not checked against 24 or
    // 60.
    const char *pszFirst = strchr(pszText, ':');
    // The second search starts behind the first ":" and is skipped when there was none, because
    // strchr must not be given a pointer derived from null.
    const char *pszSecond = pszFirst != nullptr ? strchr(pszFirst + 1, ':') : nullptr;
    if (pszText[0] == '\0' || pszSecond == nullptr) {
        return false;
    }
    *pdwSeconds = static_cast<u32>(atoi(pszText)) * 3600u + static_cast<u32>(atoi(pszFirst + 1)) * 60u +
                  static_cast<u32>(atoi(pszSecond + 1));
    return true;
}

// Reverse of SecondsOfText: 30615 gives hour 8, minute 510 % 60 = 30 and second 15, so "08:30:15".
// The text is taken as a reference to the array so that sizeof yields its 32 bytes and not the
// size of a pointer.
void TextOfSeconds(u32 dwSeconds, bool bEnd, char (&achText)[32])
{
    const u32 dwHour = dwSeconds / 3600;
    // An end of 24 hours or later is cut to the last second of the day. An end of 86400 therefore
    // goes out as "23:59:59" and comes back from the camera as 86399. Starts are not cut, since
    // the callers pass bEnd as false for them.
    if (bEnd && dwHour >= 24) {
        SafeStrncpy(achText, "23:59:59", sizeof(achText));
        return;
    }
    snprintf(achText, sizeof(achText), "%02u:%02u:%02u", dwHour, dwSeconds / 60 % 60, dwSeconds % 60);
}

}  // namespace

// TRUE means that the root element was found; it says nothing about how many days or spans were
// filled. The table is not cleared here, so the caller has to zero it first if unwritten entries
// are to read as 0 and empty texts.
BOOL Analvze_EventTime(const char *pszAnswer, TIpcEventTime *ptTime)
{
    CIpcRuleAnswer cAnswer(pszAnswer, kEventTime.pszRoot);
    if (cAnswer.Root() == nullptr || ptTime == nullptr) {
        return FALSE;
    }
    // The two limits are the dimensions of atWeek and atSpan, which the callbacks index with nDay
    // and nSpan. Changing a limit without the matching array would let an index run past its end.
    IpcReadWeekTable(
        cAnswer.Root()->first_node("timelist"), IPC_WEEK_DAYS, IPC_GUARD_SPAN_NUM,
        [ptTime](int nDay, const TXmlNode *ptWeek) {
            // The day's number from the camera is kept beside the slot nDay; IPC_GetAlarmGuardTime
            // later derives the weekday from this number and not from the slot.
            ptTime->atWeek[nDay].dwWeekIndex = static_cast<u32>(IpcAttrInt(ptWeek, 0));
        },
        [ptTime](int nDay, int nSpan, const TXmlNode *ptNode) {
            TIpcTimeSpan &tSpan = ptTime->atWeek[nDay].atSpan[nSpan];
            tSpan.dwIndex = static_cast<u32>(IpcAttrInt(ptNode, 0));
            Analvze_XmlBool(ptNode, "enable", &tSpan.dwEnable);
            Analvze_XmlStr(ptNode, "starttime", tSpan.achStartTime, sizeof(tSpan.achStartTime));
            Analvze_XmlStr(ptNode, "endtime", tSpan.achEndTime, sizeof(tSpan.achEndTime));
        });
    return TRUE;
}

// The span's number is taken from nSpan, while tSpan.dwIndex is ignored. The time texts are passed
// as pointers into tSpan, which should stay alive and unchanged as long as the document does.
TXmlNode *Build_TimeNode(const TIpcTimeSpan &tSpan, TXmlDoc *ptDoc, TXmlNode *ptWeek, s32 nSpan)
{
    TXmlNode *ptTime = IpcAddTimeNode(ptDoc, ptWeek, nSpan);
    Build_XmlNodeBool(ptDoc, ptTime, "enable", tSpan.dwEnable != 0);
    Build_XmlNodeStr(ptDoc, ptTime, "starttime", tSpan.achStartTime);
    Build_XmlNodeStr(ptDoc, ptTime, "endtime", tSpan.achEndTime);
    return ptTime;
}

// Nothing is written to the caller's record until the read has succeeded. After that it is filled
// day by day, so a parse failure on a later day leaves nDayNum, tAlmSrc and the earlier days
// already set.
s32 IPC_GetAlarmGuardTime(const TNetHandleInfo &tHandle, const TNetAlarmSrc &tAlmSrc, TNetAlarmGuardTime *ptTime)
{
    if (ptTime == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    const TEventType tType = EventTypeOf(tAlmSrc);
    // Held in a local because WriteEventType hands its c_str() to the document; a temporary inside
    // the callback would be gone before the document is printed.
    const std::string strIndex = DevIdText(tAlmSrc);
    TIpcEventTime tTable;
    const s32 nRet = IpcReadRule(
        tHandle, kEventTime,
        [&tTable](char *pszAnswer) {
            // Clearing inside the parser gives each answer an empty table to start from. When the
            // read fails the table is not looked at, so it needs no other initial value.
            memset(&tTable, 0, sizeof(tTable));
            return Analvze_EventTime(pszAnswer, &tTable) == TRUE;
        },
        [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
            WriteEventType(ptDoc, ptParam, tType, tAlmSrc.nAlmInNum, strIndex);
            return true;
        });
    if (nRet != NET_OK) {
        return nRet;
    }
    ptTime->nDayNum = IPC_WEEK_DAYS;
    ptTime->tAlmSrc = tAlmSrc;
    for (int d = 0; d < IPC_WEEK_DAYS; d++) {
        const TIpcWeekTime &tWeek = tTable.atWeek[d];
        TNetGuardDay &tDay = ptTime->atDays[d];
        // A number outside Monday to Sunday, such as the 0 of a cleared entry, leaves eWeekDay as
        // the caller had it. The times of that day are converted all the same.
        if (tWeek.dwWeekIndex >= NET_GUARD_MONDAY && tWeek.dwWeekIndex <= NET_GUARD_SUNDAY) {
            tDay.eWeekDay = tWeek.dwWeekIndex;
        }
        tDay.nSegNum = IPC_GUARD_SPAN_SENT;
        for (int t = 0; t < IPC_GUARD_SPAN_SENT; t++) {
            u32 dwStart = 0;
            u32 dwEnd = 0;
            // Both times go into locals first, so a span with an unreadable time does not leave a
            // half-written segment behind.
            if (!SecondsOfText(tWeek.atSpan[t].achStartTime, &dwStart) ||
                !SecondsOfText(tWeek.atSpan[t].achEndTime, &dwEnd)) {
                return ERR_NET_PARSE_FAILED;
            }
            tDay.atSegs[t].dwBegin = dwStart;
            tDay.atSegs[t].dwEnd = dwEnd;
        }
    }
    return NET_OK;
}

// Days are taken by position: atDays[0] goes out as week 1, which is Monday, and eWeekDay is not
// consulted. The caller therefore has to keep the days in order from Monday to Sunday.
s32 IPC_SetAlarmGuardTime(const TNetHandleInfo &tHandle, const TNetAlarmGuardTime &tTime)
{
    const TNetAlarmSrc tAlmSrc = tTime.tAlmSrc;
    const TEventType tType = EventTypeOf(tAlmSrc);
    const std::string strIndex = DevIdText(tAlmSrc);
    TIpcEventTime tTable;
    memset(&tTable, 0, sizeof(tTable));
    for (int d = 0; d < IPC_WEEK_DAYS; d++) {
        for (int t = 0; t < IPC_GUARD_SPAN_SENT; t++) {
            const TNetGuardSeg tSeg = tTime.atDays[d].atSegs[t];
            TIpcTimeSpan &tSpan = tTable.atWeek[d].atSpan[t];
            // A segment of 0 to 0 counts as unused and is sent disabled with "00:00:00" twice. A
            // segment of 0 to 86400 is sent enabled as "00:00:00" to "23:59:59".
            tSpan.dwEnable = tSeg.dwBegin == 0 && tSeg.dwEnd == 0 ? 0 : 1;
            TextOfSeconds(tSeg.dwBegin, false, tSpan.achStartTime);
            TextOfSeconds(tSeg.dwEnd, true, tSpan.achEndTime);
        }
    }
    return IpcWriteRule(tHandle, kEventTime, [&](TXmlDoc *ptDoc, TXmlNode *ptRoot) {
        WriteEventType(ptDoc, ptRoot, tType, tAlmSrc.nAlmInNum, strIndex);
        TXmlNode *ptList = XmlAddNode(ptDoc, ptRoot, "timelist");
        // Week and span numbers come from the loops, not from the table.
        for (int w = 1; w <= IPC_WEEK_DAYS; w++) {
            TXmlNode *ptWeek = Build_WeekNode(ptDoc, ptList, w);
            for (int s = 1; s <= IPC_GUARD_SPAN_SENT; s++) {
                Build_TimeNode(tTable.atWeek[w - 1].atSpan[s - 1], ptDoc, ptWeek, s);
            }
        }
        return true;
    });
}
