// The recorder's system time in its basic and its extended form.
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/time/timexml.h"
#include "core/memory/memmgr.h"
#include "core/xml/nettimezone.h"

// Converts the recorder's system time between its records and the XML of one read and one write
// operation. The basic and the extended form share both operations and the answer root, and differ
// in the sections they ask for and send. Builders give ApiBuild a lambda that adds the sections;
// parsers zero the record and give ApiParse a lambda that reads them, where returning false makes
// the answer unusable. The Add and Read helpers are shared and use the same element names, so a
// change to one usually needs its counterpart changed too.
const TApiOp kOpGetSysTimeInfo = {"/nvrcgi/system/GetSysTimeInfo", "GetSysTimeInfoReq", MEMTYPE_8K, nullptr};
const TApiOp kOpSetSysTimeInfo = {"/nvrcgi/system/SetSysTimeInfo", "SetSysTimeInfoReq", MEMTYPE_8K, nullptr};

namespace {

const char kAnswerRoot[] = "GetSysTimeInfoRsp";

// Used in both directions, and for three elements: the sync type, the current source and the type
// of each priority entry.
const TApiWord kSyncSourceTable[] = {
    {NET_SYNCTYPE_NTP, "ntp"},
    {NET_SYNCTYPE_TREL, "trel"},
    {NET_SYNCTYPE_ONVIF, "onvif"},
    {NET_SYNCTYPE_GB1, "gb1"},
    {NET_SYNCTYPE_GB2, "gb2"},
    {NET_SYNCTYPE_ANDROID, "android"},
    {NET_SYNCTYPE_GPS, "gps"},
    {NET_SYNCTYPE_WORKSTATION, "workstation"},
    {NET_SYNCTYPE_AUTO_ADAPT, "auto_adapt"},
    {NET_SYNCTYPE_PUBSEC1, "pubsec1"},
    {NET_SYNCTYPE_PUBSEC2, "pubsec2"},
};

// In the order an offset text is searched.
const TApiWord kSummerOffsetTable[] = {
    {NET_SUMMER_OFFSET_30MIN, "30min"},
    {NET_SUMMER_OFFSET_60MIN, "60min"},
    {NET_SUMMER_OFFSET_90MIN, "90min"},
    {NET_SUMMER_OFFSET_120MIN, "120min"},
};

// Limits a count to 0 up to NET_MAX_SYNC_PRIORITY_NUM, so -1 becomes 0 and anything above the
// maximum becomes the maximum. Both directions need it, because the count comes from the wire or
// from the caller and is then used to index atPriority.
s32 PriorityCount(s32 nNum)
{
    return nNum < 0 ? 0 : nNum > NET_MAX_SYNC_PRIORITY_NUM ? NET_MAX_SYNC_PRIORITY_NUM : nNum;
}

// An index without a text leaves the element out altogether. The flag must match the one given to
// NetTimeZoneIndex when reading: false in the basic form, true in the extended form.
void AddTimeZone(CApiReq &r, TXmlNode *ptParent, u32 eTimeZone, bool bWith0545)
{
    const char *pszZone = NetTimeZoneText(eTimeZone, bWith0545);
    if (pszZone != nullptr) {
        r.Raw(ptParent, "TimeZone", pszZone);
    }
}

// Writes one end of summer time as month, week, weekday and hour; ReadPoint reads the same four
// names.
void AddPoint(CApiReq &r, TXmlNode *ptParent, const char *pszName, const TNetSummerPoint &t)
{
    TXmlNode *ptPoint = r.Group(ptParent, pszName);
    r.Int(ptPoint, "Month", t.nMonth);
    r.Int(ptPoint, "WeekIndex", t.nWeekIndex);
    r.Int(ptPoint, "Weekday", t.nWeekday);
    r.Int(ptPoint, "Hour", t.nHour);
}

// Hangs the section directly under the root, where both forms expect it. The offer mask is only
// ever read, so it is not sent.
void AddSummer(CApiReq &r, const TNetSummerParam &t)
{
    TXmlNode *ptSummer = r.Group(r.Root(), "SummerParam");
    r.Flag(ptSummer, "Enable", t.bEnable);
    r.Word(ptSummer, "OffSet", kSummerOffsetWords, t.dwOffSet);
    AddPoint(r, ptSummer, "Begin", t.tBegin);
    AddPoint(r, ptSummer, "End", t.tEnd);
}

// A missing element is no error here, as the results of the reads are not looked at.
void ReadPoint(const TXmlNode *ptPoint, TNetSummerPoint *pt)
{
    XmlGetInt(ptPoint, "Month", &pt->nMonth);
    XmlGetInt(ptPoint, "WeekIndex", &pt->nWeekIndex);
    XmlGetInt(ptPoint, "Weekday", &pt->nWeekday);
    XmlGetInt(ptPoint, "Hour", &pt->nHour);
}

// The offset in force is the first word found in the element's text, whatever surrounds it.
void ReadSummer(const TXmlNode *ptSummer, TNetSummerParam *pt)
{
    ApiGetFlag(ptSummer, "Enable", &pt->bEnable);
    const TXmlNode *ptOffSet = ApiChild(ptSummer, "OffSet");
    if (ptOffSet != nullptr) {
        // The offers are taken from the element's first attribute, whatever its name is.
        pt->dwOffSetMask = kSummerOffsetWords.OfferMask(ApiFirstAttr(ptOffSet));
        // The table order decides when the text holds several words: "90min,30min" gives 30
        // minutes, because that word is tried first. With no match the offset stays 0 from the
        // cleared record.
        for (const TApiWord &tWord : kSummerOffsetTable) {
            if (strstr(ptOffSet->value(), tWord.pszWord) != nullptr) {
                pt->dwOffSet = tWord.dwCode;
                break;
            }
        }
    }
    // Begin and End are read independently, so an answer with only one of them still fills that
    // one.
    const TXmlNode *ptBegin = ApiChild(ptSummer, "Begin");
    if (ptBegin != nullptr) {
        ReadPoint(ptBegin, &pt->tBegin);
    }
    const TXmlNode *ptEnd = ApiChild(ptSummer, "End");
    if (ptEnd != nullptr) {
        ReadPoint(ptEnd, &pt->tEnd);
    }
}

// Returns null for a missing attribute, which callers can tell from an empty one.
const char *Attr(const TXmlNode *ptNode, const char *pszName)
{
    const rapidxml::xml_attribute<char> *ptAttr = ptNode->first_attribute(pszName);
    return ptAttr != nullptr ? ptAttr->value() : nullptr;
}

// Reads either of the extended form's two sync sections. A missing AutoSyncType, AutoAdapt,
// SyncCurIndex, AdaptLockTime or PriorityList makes it return false, and the parser then rejects
// the whole answer. Fields read up to that point stay in the record.
bool ReadAutoSync(const TXmlNode *ptSync, TNetAutoSyncParam *pt)
{
    ApiGetFlag(ptSync, "Enable", &pt->bEnable);
    const TXmlNode *ptType = ApiChild(ptSync, "AutoSyncType");
    if (ptType == nullptr) {
        return false;
    }
    // The result is not checked, so an unknown word here does not reject the answer. SyncCurIndex
    // below is stricter.
    kSyncSourceWords.Code(ptType->value(), &pt->dwSyncType);
    pt->dwSyncTypeMask = kSyncSourceWords.OfferMask(Attr(ptType, "opt"));
    const TXmlNode *ptAdapt = ApiChild(ptSync, "AutoAdapt");
    if (ptAdapt == nullptr) {
        return false;
    }
    XmlGetInt(ptAdapt, "Num", &pt->nPriorityNum);
    // Limited before use, because this count bounds the writes into atPriority further down.
    pt->nPriorityNum = PriorityCount(pt->nPriorityNum);
    if (!ApiGetWord(ptAdapt, "SyncCurIndex", kSyncSourceWords, &pt->dwSyncCurIndex)) {
        return false;
    }
    const TXmlNode *ptLock = ApiChild(ptAdapt, "AdaptLockTime");
    if (ptLock == nullptr) {
        return false;
    }
    pt->nAdaptLockTime = atoi(ptLock->value());
    const char *pszMin = Attr(ptLock, "min");
    const char *pszMax = Attr(ptLock, "max");
    // The limits are optional attributes, and 0 stands for one that was not sent.
    pt->nAdaptLockTimeMin = pszMin != nullptr ? atoi(pszMin) : 0;
    pt->nAdaptLockTimeMax = pszMax != nullptr ? atoi(pszMax) : 0;
    const TXmlNode *ptList = ApiChild(ptAdapt, "PriorityList");
    if (ptList == nullptr) {
        return false;
    }
    // A list without any Index is accepted whatever Num said; the entries then keep their zeros.
    const TXmlNode *ptIndex = ApiChild(ptList, "Index");
    if (ptIndex == nullptr) {
        return true;
    }
    u32 dwRead = 0;
    // Reads at most nPriorityNum entries, so the index stays inside the array. An entry without a
    // usable Type fails the list, while a missing Check is tolerated.
    const bool bOk = ApiReadSiblings(ptIndex, "Index", static_cast<u32>(pt->nPriorityNum), &dwRead,
                                     [&](const TXmlNode *ptEntry, u32 i) {
                                         if (!ApiGetWord(ptEntry, "Type", kSyncSourceWords, &pt->atPriority[i].dwSyncType)) {
                                             return false;
                                         }
                                         ApiGetFlag(ptEntry, "Check", &pt->atPriority[i].bCheck);
                                         return true;
                                     });
    // The list must hold as many entries as announced: with Num 3 and only two Index elements,
    // dwRead is 2 and the answer is rejected.
    return bOk && dwRead == static_cast<u32>(pt->nPriorityNum);
}

// Writes the elements ReadAutoSync requires. The type mask and the limits of the lock time are
// left out, as they are only read from answers.
void AddAutoSync(CApiReq &r, const TNetAutoSyncParam &t)
{
    TXmlNode *ptSync = r.Group(r.Root(), "AutoSyncParam");
    r.Flag(ptSync, "Enable", t.bEnable);
    r.Word(ptSync, "AutoSyncType", kSyncSourceWords, t.dwSyncType);
    TXmlNode *ptAdapt = r.Group(ptSync, "AutoAdapt");
    // The same limited count goes into Num and into the loop, so the number announced always
    // equals the number of entries sent.
    const s32 nNum = PriorityCount(t.nPriorityNum);
    r.Int(ptAdapt, "Num", nNum);
    r.Word(ptAdapt, "SyncCurIndex", kSyncSourceWords, t.dwSyncCurIndex);
    r.Int(ptAdapt, "AdaptLockTime", t.nAdaptLockTime);
    TXmlNode *ptList = r.Group(ptAdapt, "PriorityList");
    for (s32 i = 0; i < nNum; i++) {
        TXmlNode *ptIndex = r.Group(ptList, "Index");
        r.Word(ptIndex, "Type", kSyncSourceWords, t.atPriority[i].dwSyncType);
        r.Flag(ptIndex, "Check", t.atPriority[i].bCheck);
    }
}

}  // namespace

// The helpers above already use these two objects, through declarations in the included headers.
const CApiWords kSyncSourceWords(kSyncSourceTable);
const CApiWords kSummerOffsetWords(kSummerOffsetTable);

// Passes on the caller's choice of sections. The basic parser accepts an answer without any of
// them, so a section that was not asked for simply stays zero.
int BuildXmlGetSystemTimeParam(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetSystemTimeNeedMask *ptMask)
{
    if (ptMask == nullptr) {
        return 0;
    }
    return ApiBuild(kOpGetSysTimeInfo, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptNeed = r.Group(r.Root(), "NeedMask");
        r.Flag(ptNeed, "TimeZone", ptMask->bTimeZone);
        r.Flag(ptNeed, "ManualSyncParam", ptMask->bManualSyncParam);
        r.Flag(ptNeed, "SummerParam", ptMask->bSummerParam);
        r.Flag(ptNeed, "AutoSyncParam", ptMask->bAutoSyncParam);
        return true;
    });
}

int BuildXmlGetSystemTimeParamEx(const char *pszAuthInfo, char *pszBuf, int nBufLen)
{
    return ApiBuild(kOpGetSysTimeInfo, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptNeed = r.Group(r.Root(), "NeedMask");
        // Asks for all five sections that the extended parser knows; a new section has to be added
        // in both places.
        for (const char *pszName : {"TimeParam", "AutoSyncParam", "AutoSyncDefParam", "Ntp", "SummerParam"}) {
            r.Flag(ptNeed, pszName, 1);
        }
        return true;
    });
}

// Puts the time zone directly under the root, unlike the extended form, which keeps it inside
// TimeParam.
int BuildXmlSetSystemTimeParam(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetSystemTimeParam *ptParam)
{
    if (ptParam == nullptr) {
        return 0;
    }
    const TNetSystemTimeParam &t = *ptParam;
    return ApiBuild(kOpSetSysTimeInfo, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        AddTimeZone(r, r.Root(), t.eTimeZone, false);
        TXmlNode *ptManual = r.Group(r.Root(), "ManualSyncParam");
        r.Flag(ptManual, "Sync", t.bManualSync);
        r.Raw(ptManual, "Time", t.achManualTime, sizeof(t.achManualTime));
        AddSummer(r, t.tSummer);
        TXmlNode *ptSync = r.Group(r.Root(), "AutoSyncParam");
        r.Flag(ptSync, "Enable", t.bAutoSync);
        // Type and Time go out through Raw and the server address through Text, matching the
        // parser's ApiGetRawText and ApiGetText.
        r.Raw(ptSync, "Type", t.achSyncType, sizeof(t.achSyncType));
        r.Text(ptSync, "ServerIP", t.achServerIP, sizeof(t.achServerIP));
        r.Int(ptSync, "ServerPort", t.nServerPort);
        r.Int(ptSync, "Interval", t.nInterval);
        return true;
    });
}

// Here the server settings have a section of their own, Ntp, beside the sync section. The default
// sync settings in tAutoSyncDef can be read but are not sent.
int BuildXmlSetSystemTimeParamEx(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                 const TNetSystemTimeParamEx *ptParam)
{
    if (ptParam == nullptr) {
        return 0;
    }
    const TNetSystemTimeParamEx &t = *ptParam;
    return ApiBuild(kOpSetSysTimeInfo, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptTime = r.Group(r.Root(), "TimeParam");
        AddTimeZone(r, ptTime, t.eTimeZone, true);
        r.Raw(ptTime, "Time", t.achTime, sizeof(t.achTime));
        AddAutoSync(r, t.tAutoSync);
        TXmlNode *ptNtp = r.Group(r.Root(), "Ntp");
        r.Flag(ptNtp, "Enable", t.bNtpEnable);
        r.Text(ptNtp, "ServerIP", t.achNtpServerIP, sizeof(t.achNtpServerIP));
        r.Int(ptNtp, "ServerPort", t.nNtpServerPort);
        r.Int(ptNtp, "Interval", t.nNtpInterval);
        AddSummer(r, t.tSummer);
        return true;
    });
}

int ParseXmlGetSystemTimeParam(char *pszAnswer, TNetSystemTimeParam *ptParam)
{
    if (pszAnswer == nullptr || ptParam == nullptr) {
        return 0;
    }
    // Cleared before parsing, so a section missing from the answer reads as zeros and not as what
    // the caller had there before. The old contents are lost even if the parse then fails.
    memset(ptParam, 0, sizeof(*ptParam));
    return ApiParse(pszAnswer, kAnswerRoot, [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptZone = ApiChild(ptRoot, "TimeZone");
        if (ptZone != nullptr) {
            // The result is not checked: a zone text that is not recognised does not reject the
            // answer.
            NetTimeZoneIndex(ptZone->value(), false, &ptParam->eTimeZone);
        }
        const TXmlNode *ptManual = ApiChild(ptRoot, "ManualSyncParam");
        if (ptManual != nullptr) {
            ApiGetFlag(ptManual, "Sync", &ptParam->bManualSync);
            ApiGetRawText(ptManual, "Time", ptParam->achManualTime, sizeof(ptParam->achManualTime));
        }
        const TXmlNode *ptSummer = ApiChild(ptRoot, "SummerParam");
        if (ptSummer != nullptr) {
            ReadSummer(ptSummer, &ptParam->tSummer);
        }
        const TXmlNode *ptSync = ApiChild(ptRoot, "AutoSyncParam");
        // The last section is optional too, so its absence ends the parse as a success.
        if (ptSync == nullptr) {
            return true;
        }
        ApiGetFlag(ptSync, "Enable", &ptParam->bAutoSync);
        ApiGetRawText(ptSync, "Type", ptParam->achSyncType, sizeof(ptParam->achSyncType));
        // A server address that cannot be read is the one thing inside this lambda that rejects
        // the answer. Sections read before it remain in the record.
        if (!ApiGetText(ptSync, "ServerIP", ptParam->achServerIP, sizeof(ptParam->achServerIP), CHARCONV_FAIL_KEEP)) {
            return false;
        }
        XmlGetInt(ptSync, "ServerPort", &ptParam->nServerPort);
        XmlGetInt(ptSync, "Interval", &ptParam->nInterval);
        return true;
    });
}

int ParseXmlGetSystemTimeParamEx(char *pszAnswer, TNetSystemTimeParamEx *ptParam)
{
    if (pszAnswer == nullptr || ptParam == nullptr) {
        return 0;
    }
    // Zeroed first for the same reason as in the basic form; ReadAutoSync and ReadSummer also rely
    // on it for fields they leave alone.
    memset(ptParam, 0, sizeof(*ptParam));
    return ApiParse(pszAnswer, kAnswerRoot, [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptTime = ApiChild(ptRoot, "TimeParam");
        if (ptTime != nullptr) {
            const TXmlNode *ptZone = ApiChild(ptTime, "TimeZone");
            // TimeParam as a whole may be missing, but when it is there it must carry a TimeZone.
            if (ptZone == nullptr) {
                return false;
            }
            NetTimeZoneIndex(ptZone->value(), true, &ptParam->eTimeZone);
            ApiGetRawText(ptTime, "Time", ptParam->achTime, sizeof(ptParam->achTime));
        }
        const TXmlNode *ptSync = ApiChild(ptRoot, "AutoSyncParam");
        // An absent section is fine, but an incomplete one fails the answer. The default settings
        // below follow the same rule and go into their own record.
        if (ptSync != nullptr && !ReadAutoSync(ptSync, &ptParam->tAutoSync)) {
            return false;
        }
        const TXmlNode *ptDef = ApiChild(ptRoot, "AutoSyncDefParam");
        if (ptDef != nullptr && !ReadAutoSync(ptDef, &ptParam->tAutoSyncDef)) {
            return false;
        }
        const TXmlNode *ptNtp = ApiChild(ptRoot, "Ntp");
        if (ptNtp != nullptr) {
            ApiGetFlag(ptNtp, "Enable", &ptParam->bNtpEnable);
            if (!ApiGetText(ptNtp, "ServerIP", ptParam->achNtpServerIP, sizeof(ptParam->achNtpServerIP),
                            CHARCONV_FAIL_KEEP)) {
                return false;
            }
            XmlGetInt(ptNtp, "ServerPort", &ptParam->nNtpServerPort);
            XmlGetInt(ptNtp, "Interval", &ptParam->nNtpInterval);
        }
        const TXmlNode *ptSummer = ApiChild(ptRoot, "SummerParam");
        if (ptSummer != nullptr) {
            ReadSummer(ptSummer, &ptParam->tSummer);
        }
        return true;
    });
}
