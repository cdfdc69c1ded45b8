// Detection schedules and alarm linkage on the wire.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "api/analysis/anaread.h"
#include "api/analysis/anawords.h"
#include "api/analysis/detectxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

namespace {

// Turns detection schedules and alarm linkage settings into XML request elements and reads them
// back from answers. The word tables pair codes with wire words, and writers and readers use the
// same element names, so a change on one side needs its match on the other. A builder opens the
// message through ApiBuild, writes the id and hands the root to a Put function; a parser checks
// the answer through ApiParse and hands its root to a Read function, which fills the caller's
// record as it goes. Counts are held to the record's array sizes, and bRule tells compare-rule
// calls from person-detection calls.
const TApiWord kWeekDays[] = {{NET_WEEKDAY_MON, "Mon"},  {NET_WEEKDAY_TUES, "Tues"}, {NET_WEEKDAY_WED, "Wed"},
                              {NET_WEEKDAY_THUR, "Thur"}, {NET_WEEKDAY_FRI, "Fri"},   {NET_WEEKDAY_SAT, "Sat"},
                              {NET_WEEKDAY_SUN, "Sun"},  {NET_WEEKDAY_HOLIDAY, "Holiday"}};
const TApiWord kPicModes[] = {{UPLOADPICMODE_ALARM_ONLY, "alarm_only"}, {UPLOADPICMODE_ALL, "all"}};
const TApiWord kSounds[] = {{SOUNDSELECT_DEFAULT, "default"}, {SOUNDSELECT_TTS, "tts"}, {SOUNDSELECT_FILE, "file"}};
// LINKPTZ_NONE has no word here, which is why AnaPutLinkMode skips such actions instead of sending
// them.
const TApiWord kPtzTypes[] = {{LINKPTZ_PRESET, "preset"}, {LINKPTZ_CRUISE, "cruise"}};
// Only the public-security destinations take part in a linkage.
const TApiWord kLinkUploadTypes[] = {{UPLOADTYPE_PUBSEC1, "pubsec1"}, {UPLOADTYPE_PUBSEC2, "pubsec2"}};
const CApiWords kPtzTypeWords(kPtzTypes);
// Used for writing; AnaReadLinkModeAt looks an upload's Mode up in kAnaUploadTypeWords instead.
const CApiWords kLinkUploadTypeWords(kLinkUploadTypes);

// Struct fields of s32 counts held to 0..nMax.
u32 Held(s32 nNum, u32 dwMax)
{
    // The test for zero and below comes before the cast: -1 cast to u32 would be 4294967295 and
    // would be held to dwMax instead of 0.
    return nNum <= 0 ? 0 : static_cast<u32>(nNum) > dwMax ? dwMax : static_cast<u32>(nNum);
}

// A required decimal attribute held to 0..dwMax.
bool AttrHeld(const TXmlNode *ptNode, const char *pszName, u32 dwMax, u32 *pdwNum)
{
    s32 nNum = 0;
    // When the attribute cannot be read, *pdwNum keeps what the caller put there.
    if (!ApiAttrInt(ptNode, pszName, &nNum)) {
        return false;
    }
    *pdwNum = Held(nNum, dwMax);
    return true;
}

// A text sent or read as it is, cut to the field without splitting a character.
void CopyRaw(const char *pszText, char *pszField, size_t nFieldSize)
{
    // A null text counts as empty, so an Out element without an id clears szId instead of leaving
    // an earlier one.
    const char *psz = pszText != nullptr ? pszText : "";
    // One byte is kept back for the terminator, so nFieldSize must be at least 1; with 0 the
    // subtraction would wrap to a huge limit.
    const size_t nLen = ApiUtf8Cut(psz, strlen(psz), nFieldSize - 1);
    memcpy(pszField, psz, nLen);
    pszField[nLen] = '\0';
}

// Fills one day of a schedule. The segment count is stored before the later checks, so a day that
// fails can already have changed the record.
bool ReadDay(const TXmlNode *ptDay, TNetDetectDayTime *ptDayTime)
{
    u32 dwSegs = 0;
    if (!AttrHeld(ptDay, "num", NET_MAX_DETECT_SEG_NUM, &dwSegs)) {
        return false;
    }
    ptDayTime->nSegNum = static_cast<s32>(dwSegs);
    const char *pszWeek = ApiAttr(ptDay, "week");
    if (pszWeek == nullptr) {
        return false;
    }
    u32 dwDay = static_cast<u32>(ptDayTime->nWeekDay);
    // A week word the table does not know is not an error: the day keeps the nWeekDay the record
    // held, and reading goes on.
    if (kAnaWeekDayWords.Code(pszWeek, &dwDay)) {
        ptDayTime->nWeekDay = static_cast<s32>(dwDay);
    }
    const TXmlNode *ptSeg = ApiChild(ptDay, "Seg");
    // A day may come without segments, for instance with num=0, so a missing Seg ends the day
    // successfully.
    if (ptSeg == nullptr) {
        return true;
    }
    // The limit passed on is the held count and not the raw attribute, because the index is used
    // directly on atSeg.
    return AnaReadFrom(ptSeg, dwSegs, [&](const TXmlNode *ptOne, u32 i) {
        const TXmlNode *ptBeg = ApiChild(ptOne, "Beg");
        const TXmlNode *ptEnd = ApiChild(ptOne, "End");
        // Both nodes are tested before their values are used. Beg is stored before End is parsed,
        // so a segment with a bad End leaves its new dwBeg in the record.
        return ptBeg != nullptr && ptEnd != nullptr && AnaParseTime(ptBeg->value(), &ptDayTime->atSeg[i].dwBeg) &&
               AnaParseTime(ptEnd->value(), &ptDayTime->atSeg[i].dwEnd);
    });
}

// Gives the connected outputs as a list of digits: both bits give "1,2", one bit gives "1" or "2",
// none gives an empty text. AnaReadLinkModeAt undoes this by looking for the two digits.
const char *HdmiText(u32 dwMask)
{
    const bool b1 = (dwMask & LINK_HDMI1) != 0;
    const bool b2 = (dwMask & LINK_HDMI2) != 0;
    return b1 && b2 ? "1,2" : b1 ? "1" : b2 ? "2" : "";
}

}  // namespace

// A const object at namespace scope is local to its file unless it was declared extern first; the
// declarations in detectxml.h make these tables and the operations below visible to other files.
const CApiWords kAnaWeekDayWords(kWeekDays);
const CApiWords kAnaUploadPicModeWords(kPicModes);
const CApiWords kAnaSoundSelectWords(kSounds);

// The builders index these pairs with bRule ? 1 : 0, so the order of the two entries must stay the
// same in each pair.
const TApiOp kOpGetDetectTime[2] = {
    {"/nvrcgi/ais/GetPersonDetectTime", "GetPersonDetectTimeReq", MEMTYPE_8K,
     "[BuildXmlCompareRuleTime::rapidxml::print] /nvrcgi/ais/GetPersonDetectTime\n"},
    {"/nvrcgi/ais/GetRuleTime", "GetRuleTimeReq", MEMTYPE_8K,
     "[BuildXmlCompareRuleTime::rapidxml::print] /nvrcgi/ais/GetRuleTime\n"}};
const TApiOp kOpSetDetectTime[2] = {
    {"/nvrcgi/ais/SetPersonDetectTime", "SetPersonDetectTimeReq", MEMTYPE_4K,
     "[BuildXml::rapidxml::print] /nvrcgi/ais/SetPersonDetectTime\n"},
    {"/nvrcgi/ais/SetRuleTime", "SetRuleTimeReq", MEMTYPE_4K, "[BuildXml::rapidxml::print] /nvrcgi/ais/SetRuleTime\n"}};
const TApiOp kOpGetLinkMode[2] = {
    {"/nvrcgi/ais/GetPersonDetectLinkMode", "GetPersonDetectLinkModeReq", MEMTYPE_8K,
     "[BuildXmlGetRuleLinkMode::rapidxml::print] /nvrcgi/ais/GetPersonDetectLinkMode\n"},
    {"/nvrcgi/ais/GetRuleLinkMode", "GetRuleLinkModeReq", MEMTYPE_8K,
     "[BuildXmlGetRuleLinkMode::rapidxml::print] /nvrcgi/ais/GetRuleLinkMode\n"}};
const TApiOp kOpSetLinkMode[2] = {
    {"/nvrcgi/ais/SetPersonDetectLinkMode", "SetPersonDetectLinkModeReq", MEMTYPE_4K,
     "[BuildXml::rapidxml::print] /nvrcgi/ais/SetPersonDetectLinkMode\n"},
    {"/nvrcgi/ais/SetRuleLinkMode", "SetRuleLinkModeReq", MEMTYPE_4K,
     "[BuildXml::rapidxml::print] /nvrcgi/ais/SetRuleLinkMode\n"}};

void AnaTimeText(u32 dwSeconds, bool bEnd, char (&achText)[16])
{
    // The hour is not wrapped at 24: 3725 gives 01:02:05, and 90000 gives hour 25.
    u32 dwHour = dwSeconds / 3600;
    u32 dwMin = (dwSeconds / 60) % 60;
    u32 dwSec = dwSeconds % 60;
    // An end of 86400 would print as 24:00:00 and is written as 23:59:59 instead; a begin of 86400
    // is left as 24:00:00. Read back, such an end is 86399, so a full day does not return the same
    // number.
    if (bEnd && dwHour >= 24) {
        dwHour = 23;
        dwMin = 59;
        dwSec = 59;
    }
    // The largest u32, 4294967295, prints as 1193046:28:15, which is 13 characters and fits the 16
    // bytes with its terminator.
    snprintf(achText, sizeof(achText), "%02u:%02u:%02u", dwHour, dwMin, dwSec);
}

bool AnaParseTime(const char *pszText, u32 *pdwSeconds)
{
    if (pszText == nullptr || *pszText == '\0') {
        return false;
    }
    const char *pszMin = strchr(pszText, ':');
    // The second colon is searched for only when the first was found, so the one test of pszSec
    // covers both.
    const char *pszSec = pszMin != nullptr ? strchr(pszMin + 1, ':') : nullptr;
    if (pszSec == nullptr) {
        return false;
    }
    // strtoull stops at the colon, so the text is not cut up. Base 10 is given outright so that
    // "08" is not taken as octal. "08:30:15" gives 8*3600 + 30*60 + 15 = 30615. The parts are not
    // range-checked: "24:00:00" gives 86400.
    const unsigned long long ullTotal = strtoull(pszText, nullptr, 10) * 3600ULL +
                                        strtoull(pszMin + 1, nullptr, 10) * 60ULL + strtoull(pszSec + 1, nullptr, 10);
    *pdwSeconds = static_cast<u32>(ullTotal);
    return true;
}

// The single writer calls are not checked one by one; r.Ok() at the end gives the result for the
// whole schedule.
bool AnaPutTimeList(CApiReq &r, TXmlNode *ptParent, const TNetDetectTimeList &tList, const char *pszList,
                    const char *pszEntry)
{
    // The same held number goes into the num attribute and the loop, so the announced count
    // matches the entries written. The segments of a day follow the same rule.
    const u32 dwDays = Held(tList.nNum, NET_MAX_DETECT_DAY_NUM);
    TXmlNode *ptList = r.List(ptParent, pszList, static_cast<s32>(dwDays));
    for (u32 d = 0; d < dwDays; d++) {
        const TNetDetectDayTime &tDay = tList.atDayTime[d];
        const u32 dwSegs = Held(tDay.nSegNum, NET_MAX_DETECT_SEG_NUM);
        TXmlNode *ptDay = r.Group(ptList, pszEntry);
        r.Attr(ptDay, "num", static_cast<s32>(dwSegs));
        r.AttrWord(ptDay, "week", kAnaWeekDayWords, static_cast<u32>(tDay.nWeekDay));
        for (u32 s = 0; s < dwSegs; s++) {
            char achBeg[16];
            char achEnd[16];
            AnaTimeText(tDay.atSeg[s].dwBeg, false, achBeg);
            // Only the end is written with bEnd, since 24:00:00 is a natural end of a day but not
            // a begin.
            AnaTimeText(tDay.atSeg[s].dwEnd, true, achEnd);
            TXmlNode *ptSeg = r.Group(ptDay, "Seg");
            r.Raw(ptSeg, "Beg", achBeg);
            r.Raw(ptSeg, "End", achEnd);
        }
    }
    return r.Ok();
}

bool AnaReadTimeList(const TXmlNode *ptParent, TNetDetectTimeList *ptList, const char *pszList, const char *pszEntry)
{
    const TXmlNode *ptTimes = ApiChild(ptParent, pszList);
    u32 dwDays = 0;
    if (ptTimes == nullptr || !AttrHeld(ptTimes, "num", NET_MAX_DETECT_DAY_NUM, &dwDays)) {
        return false;
    }
    // Stored before the days are read, so after a failure nNum can be larger than the number of
    // days filled; the return value has to be looked at first.
    ptList->nNum = static_cast<s32>(dwDays);
    const TXmlNode *ptFirst = ApiChild(ptTimes, pszEntry);
    return ptFirst != nullptr && AnaReadFrom(ptFirst, dwDays, [&](const TXmlNode *ptDay, u32 i) {
               return ReadDay(ptDay, &ptList->atDayTime[i]);
           });
}

bool AnaPutLinkMode(CApiReq &r, TXmlNode *ptParent, const TNetDetectLinkMode &t, bool bRule)
{
    TXmlNode *ptRegular = r.Group(ptParent, "Regular");
    // Flag is handed the masked bit itself, so what it receives is zero or nonzero, not 0 or 1.
    r.Flag(ptRegular, "AudAlm", t.dwLinkMask & LINK_AUDALM);
    r.Flag(ptRegular, "Mail", t.dwLinkMask & LINK_MAIL);
    r.Flag(ptRegular, "Center", t.dwLinkMask & LINK_CENTER);
    r.Flag(ptRegular, "CloudSrv", t.dwLinkMask & LINK_CLOUDSRV);
    r.Flag(ptRegular, "Osd", t.dwLinkMask & LINK_OSD);
    // HDMI and VGA carry output numbers instead of true or false, and an empty text means none is
    // linked.
    r.Raw(ptRegular, "HDMI", HdmiText(t.dwLinkMask));
    r.Raw(ptRegular, "VGA", (t.dwLinkMask & LINK_VGA) != 0 ? "1" : "");

    const u32 dwUploads = Held(t.nUploadNum, NET_MAX_LINK_UPLOAD_NUM);
    TXmlNode *ptUploads = r.List(ptParent, "UploadList", static_cast<s32>(dwUploads));
    for (u32 i = 0; i < dwUploads; i++) {
        const TNetLinkUpload &tUp = t.atUpload[i];
        TXmlNode *ptUp = r.Group(ptUploads, "Upload");
        r.Flag(ptUp, "Enable", tUp.bEnable);
        r.Word(ptUp, "Mode", kLinkUploadTypeWords, AnaEnumBits(tUp.eType));
        if (bRule) {
            r.Word(ptUp, "PicMode", kAnaUploadPicModeWords, tUp.ePicMode);
            r.Word(ptUp, "PicType", kAnaUploadPicWords, tUp.dwPicType);
        } else {  // person detection uploads every alarm's face with its background
            r.Raw(ptUp, "PicMode", "all");
            r.Raw(ptUp, "PicType", "face_background");
        }
    }

    TXmlNode *ptOuts = r.Group(ptParent, "OutList");
    // OutList and PtzList carry no num attribute, unlike UploadList; the reader counts their
    // elements itself.
    for (u32 i = 0; i < Held(t.nOutNum, NET_MAX_LINK_OUT_NUM); i++) {
        TXmlNode *ptOut = r.Raw(ptOuts, "Out", t.atOut[i].szName, sizeof(t.atOut[i].szName) - 1);
        r.AttrRaw(ptOut, "id", t.atOut[i].szId, sizeof(t.atOut[i].szId) - 1);
    }
    r.Raw(ptParent, "Rec", t.szRec, sizeof(t.szRec) - 1);
    r.Raw(ptParent, "Snap", t.szSnap, sizeof(t.szSnap) - 1);

    TXmlNode *ptPtzs = r.Group(ptParent, "PtzList");
    for (u32 i = 0; i < Held(t.nPtzNum, NET_MAX_LINK_PTZ_NUM); i++) {
        const TNetLinkPtz &tPtz = t.atPtz[i];
        const u32 dwType = AnaEnumBits(tPtz.eType);
        // Skipped entries close up on the wire: an array of NONE, PRESET is sent as a single Ptz
        // and is read back at index 0.
        if (dwType == LINKPTZ_NONE) {
            continue;
        }
        TXmlNode *ptPtz = r.Group(ptPtzs, "Ptz");
        r.Attr(ptPtz, "id", tPtz.nId);
        // NONE is already gone here, so a value other than LINKPTZ_PRESET is sent as "cruise".
        r.Raw(ptPtz, "Type", dwType == LINKPTZ_PRESET ? "preset" : "cruise");
        r.Int(ptPtz, "Num", tPtz.nNum);
    }

    TXmlNode *ptSound = r.Group(ptParent, "AlarmSound");
    r.Flag(ptSound, "Beep", t.bBeep);
    r.Flag(ptSound, "SoundOut", t.bSoundOut);
    r.Word(ptSound, "SoundSelect", kAnaSoundSelectWords, AnaEnumBits(t.eSoundSelect));
    r.Text(ptSound, "Text", t.szText, sizeof(t.szText) - 1);
    r.Int(ptSound, "AlarmTimes", t.nAlarmTimes);
    if (bRule) {
        r.Int(ptSound, "AlarmInterval", t.nAlarmInterval);
    }
    return r.Ok();
}

bool AnaReadLinkMode(const TXmlNode *ptParent, TNetDetectLinkMode *pt)
{
    // Here the three places are one: everything lies under ptParent. A missing Regular comes
    // through as null and is refused by the called function.
    return AnaReadLinkModeAt(ApiChild(ptParent, "Regular"), ptParent, ptParent, pt);
}

bool AnaReadLinkModeAt(const TXmlNode *ptRegular, const TXmlNode *ptNear, const TXmlNode *ptParent,
                       TNetDetectLinkMode *pt)
{
    if (ptRegular == nullptr) {
        return false;
    }
    // The mask and both lists describe the answer alone, whatever the record held.
    pt->dwLinkMask = 0;
    // The counts are cleared before anything can fail, so a later early return leaves no old
    // outputs or PTZ actions looking valid.
    pt->nOutNum = 0;
    pt->nPtzNum = 0;
    // These are the elements AnaPutLinkMode writes with Flag under Regular; a new flag has to be
    // added in both places.
    const struct {
        const char *pszName;
        u32 dwBit;
    } kFlags[] = {{"AudAlm", LINK_AUDALM}, {"Mail", LINK_MAIL}, {"Center", LINK_CENTER},
                  {"CloudSrv", LINK_CLOUDSRV}, {"Osd", LINK_OSD}};
    for (const auto &tFlag : kFlags) {
        const TXmlNode *ptFlag = ApiChild(ptRegular, tFlag.pszName);
        // Only the exact text "true" sets the bit; a missing element or another text leaves it
        // clear.
        if (ptFlag != nullptr && strcmp(ptFlag->value(), "true") == 0) {
            pt->dwLinkMask |= tFlag.dwBit;
        }
    }
    const TXmlNode *ptHdmi = ApiChild(ptRegular, "HDMI");
    if (ptHdmi != nullptr) {
        // Each digit is looked for by itself, so "1,2" sets both bits and "2" sets just the
        // second.
        pt->dwLinkMask |= (strchr(ptHdmi->value(), '1') != nullptr ? LINK_HDMI1 : 0u) |
                          (strchr(ptHdmi->value(), '2') != nullptr ? LINK_HDMI2 : 0u);
    }
    const TXmlNode *ptVga = ApiChild(ptRegular, "VGA");
    // Any text that is not empty counts as linked, not just the "1" that the writer sends.
    if (ptVga != nullptr && *ptVga->value() != '\0') {
        pt->dwLinkMask |= LINK_VGA;
    }

    const TXmlNode *ptUploads = ApiChild(ptNear, "UploadList");
    // Without an UploadList the uploads and nUploadNum stay as the record held them; a list that
    // is present must carry a num that can be read.
    if (ptUploads != nullptr) {
        s32 nAnnounced = 0;
        if (!ApiAttrInt(ptUploads, "num", &nAnnounced) ||
            !AnaReadCounted(ApiChild(ptUploads, "Upload"), nAnnounced, NET_MAX_LINK_UPLOAD_NUM, &pt->nUploadNum,
                            [&](const TXmlNode *ptUp, u32 i) {
                                TNetLinkUpload &tUp = pt->atUpload[i];
                                ApiGetFlag(ptUp, "Enable", &tUp.bEnable);
                                // Presence is tested apart because the results of the word readers
                                // below are ignored: a missing element fails the answer, an
                                // unknown word does not.
                                if (ApiChild(ptUp, "Mode") == nullptr || ApiChild(ptUp, "PicMode") == nullptr ||
                                    ApiChild(ptUp, "PicType") == nullptr) {
                                    return false;
                                }
                                AnaGetEnum(ptUp, "Mode", kAnaUploadTypeWords, &tUp.eType);
                                ApiGetWord(ptUp, "PicMode", kAnaUploadPicModeWords, &tUp.ePicMode);
                                ApiGetWord(ptUp, "PicType", kAnaUploadPicWords, &tUp.dwPicType);
                                return true;
                            })) {
            return false;
        }
    }

    const TXmlNode *ptFirstOut = ApiChild(ApiChild(ptParent, "OutList"), "Out");
    if (ptFirstOut != nullptr) {
        u32 dwRead = 0;
        ApiReadSiblings(ptFirstOut, nullptr, NET_MAX_LINK_OUT_NUM, &dwRead, [&](const TXmlNode *ptOut, u32 i) {
            CopyRaw(ApiAttr(ptOut, "id"), pt->atOut[i].szId, sizeof(pt->atOut[i].szId));
            CopyRaw(ptOut->value(), pt->atOut[i].szName, sizeof(pt->atOut[i].szName));
            // The count grows with each stored output, so it matches the entries filled even when
            // the answer holds fewer than the array.
            pt->nOutNum = static_cast<s32>(i + 1);
            return true;
        });
    }
    ApiGetRawText(ptParent, "Rec", pt->szRec, sizeof(pt->szRec));
    ApiGetRawText(ptParent, "Snap", pt->szSnap, sizeof(pt->szSnap));

    const TXmlNode *ptPtzs = ApiChild(ptParent, "PtzList");
    // The list itself is required, but it may be empty; nPtzNum then stays 0.
    if (ptPtzs == nullptr) {
        return false;
    }
    const TXmlNode *ptFirstPtz = ApiFirstChild(ptPtzs);
    if (ptFirstPtz != nullptr) {
        u32 dwRead = 0;
        ApiReadSiblings(ptFirstPtz, nullptr, NET_MAX_LINK_PTZ_NUM, &dwRead, [&](const TXmlNode *ptPtz, u32 i) {
            TNetLinkPtz &tPtz = pt->atPtz[i];
            tPtz.nId = 0;  // an action without id reads as id 0
            ApiAttrInt(ptPtz, "id", &tPtz.nId);
            AnaGetEnum(ptPtz, "Type", kPtzTypeWords, &tPtz.eType);
            XmlGetInt(ptPtz, "Num", &tPtz.nNum);
            pt->nPtzNum = static_cast<s32>(i + 1);
            return true;
        });
    }

    const TXmlNode *ptSound = ApiChild(ptNear, "AlarmSound");
    // The sound block is optional, and without it the sound fields keep their earlier values. Once
    // it is present, SoundSelect is required.
    if (ptSound == nullptr) {
        return true;
    }
    ApiGetFlag(ptSound, "Beep", &pt->bBeep);
    ApiGetFlag(ptSound, "SoundOut", &pt->bSoundOut);
    if (ApiChild(ptSound, "SoundSelect") == nullptr) {
        return false;
    }
    AnaGetEnum(ptSound, "SoundSelect", kAnaSoundSelectWords, &pt->eSoundSelect);
    ApiGetTextCut(ptSound, "Text", pt->szText, sizeof(pt->szText) - 1, CHARCONV_FAIL_KEEP, 255);
    XmlGetInt(ptSound, "AlarmTimes", &pt->nAlarmTimes);
    // Asked for in both kinds of answer, because this function is not told whether a rule or a
    // person call was answered.
    XmlGetInt(ptSound, "AlarmInterval", &pt->nAlarmInterval);
    return true;
}

// Serves the four read requests, for schedule and linkage alike. The caller picks tOp and must
// pass the bRule that belongs to it, since nothing here compares the two.
int BuildXmlGetDetect(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, bool bRule, s32 nId)
{
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), bRule ? "Index" : "ChnId", nId);
        return true;
    });
}

int BuildXmlSetDetectTime(const char *pszAuthInfo, char *pszBuf, int nBufLen, bool bRule, s32 nId,
                          const TNetDetectTimeList &tList)
{
    return ApiBuild(kOpSetDetectTime[bRule ? 1 : 0], pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), bRule ? "Index" : "ChnId", nId);
        return AnaPutTimeList(r, r.Root(), tList);
    });
}

// bRule decides three things together: the operation, the name of the id element, and whether the
// uploads' own picture words and AlarmInterval are sent.
int BuildXmlSetLinkMode(const char *pszAuthInfo, char *pszBuf, int nBufLen, bool bRule, s32 nId,
                        const TNetDetectLinkMode &tLink)
{
    return ApiBuild(kOpSetLinkMode[bRule ? 1 : 0], pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), bRule ? "Index" : "ChnId", nId);
        return AnaPutLinkMode(r, r.Root(), tLink, bRule);
    });
}

int ParseXmlGetDetectTime(char *pszAnswer, bool bRule, TNetDetectTimeList *ptList)
{
    // The null test comes first, so without a record the answer is not parsed at all. The && also
    // turns the outcome into exactly 1 or 0.
    return ptList != nullptr &&
           ApiParse(pszAnswer, bRule ? "GetRuleTimeResp" : "GetPersonDetectTimeResp",
                    [&](const TXmlNode *ptRoot) { return AnaReadTimeList(ptRoot, ptList); });
}

// The expected root name depends on bRule, so it must be the same value the request was built
// with.
int ParseXmlGetLinkMode(char *pszAnswer, bool bRule, TNetDetectLinkMode *ptLink)
{
    return ptLink != nullptr &&
           ApiParse(pszAnswer, bRule ? "GetRuleLinkModeResp" : "GetPersonDetectLinkModeResp",
                    [&](const TXmlNode *ptRoot) { return AnaReadLinkMode(ptRoot, ptLink); });
}
