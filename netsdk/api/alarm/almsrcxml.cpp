// Alarm sources on the wire, the alarm words, and the recorder's alarm time
// text.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "api/alarm/alarmxml.h"
#include "api/frame/apianswer.h"
#include "netsdkdetect.h"

namespace {

// Translates alarm sources between TNetAlarmSrc and the "AlmSrc" element, and holds the word
// tables that the other alarm builders and parsers use in both directions. What "Num" means
// depends on the kind: an input's number, a smart rule's word or user-defined id, or a system
// alarm's word. The writer leaves a system alarm's "Num" to its caller, while the reader hands its
// type back through a separate pointer. The time text conversion stands apart from this.
const TApiWord kAlmSrc[] = {
    {NET_ALMSRC_ALARMIN, "AlmIn"},
    {NET_ALMSRC_MOTION, "MovDetect"},
    {NET_ALMSRC_SMART, "Smart"},
    {NET_ALMSRC_VIDEO_LOST, "VidLost"},
    {NET_ALMSRC_ACCESS_PROTECT, "AccessProtect"},
    {NET_ALMSRC_SYSTEM, "Sys"},
};
const TApiWord kSmart[] = {
    {NET_SMART_WARNING_LINE, "WarningLine"},   {NET_SMART_AREA_INVASION, "AreaInvade"},
    {NET_SMART_AREA_ENTER, "EnterArea"},       {NET_SMART_AREA_LEAVE, "LeaveArea"},
    {NET_SMART_SHIELD, "ShieldDetect"},        {NET_SMART_OBJECT_TAKEN, "TakeAway"},
    {NET_SMART_OBJECT_LEFT, "LeaveBehind"},    {NET_SMART_VIRTUAL_FOCUS, "VirtualFocus"},
    {NET_SMART_PEOPLE_GATHER, "Gather"},       {NET_SMART_SCENE_CHANGE, "SceneChange"},
    {NET_SMART_AUDIO_EXCEPTION, "AudioExcep"}, {NET_SMART_FACE_DETECT, "FaceDetect"},
    {NET_SMART_PTZ_TRACK, "PtzTrack"},         {NET_SMART_HUMAN_DETECT, "HumanDetect"},
};
const TApiWord kSysAlm[] = {
    {NET_SYSALM_DISK_FAULT, "DiskFault"},     {NET_SYSALM_HDD_DONE, "HddDone"},
    {NET_SYSALM_REC_FULL, "RecFull"},         {NET_SYSALM_SNAP_FULL, "SnapFull"},
    {NET_SYSALM_CHN_LOST, "ChnLost"},         {NET_SYSALM_INVALID_ACCESS, "InvaAcce"},
    {NET_SYSALM_NET_FAULT, "NetFault"},       {NET_SYSALM_IP_CONFLICT, "IpConflict"},
    {NET_SYSALM_MAC_CONFLICT, "MacConflict"}, {NET_SYSALM_NO_REC, "NoRec"},
    {NET_SYSALM_RAID_FAILED, "RaidFailed"},   {NET_SYSALM_RAID_DEGRADE, "RaidDegrade"},
};
const TApiWord kSound[] = {{NET_SOUND_DEFAULT, "default"}, {NET_SOUND_TTS, "tts"}, {NET_SOUND_FILE, "file"}};
// The codes 1 to 7 are the eWeekDay values themselves, counted from Monday, so changing a number
// changes the meaning of the exported record.
const TApiWord kGuardDay[] = {
    {1, "Mon"}, {2, "Tues"}, {3, "Wed"}, {4, "Thur"},
    {5, "Fri"}, {6, "Sat"},  {7, "Sun"}, {NET_GUARD_HOLIDAY, "Holiday"},
};

const char kUsrDef[] = "usrdef_";
// Highest user-defined id accepted from an answer; the writer does not apply this limit.
const s32 kUsrDefMax = 16;

} // namespace

const CApiWords kAlmSrcWords(kAlmSrc);
const CApiWords kSmartWords(kSmart);
const CApiWords kSysAlmWords(kSysAlm);
const CApiWords kSoundWords(kSound);
const CApiWords kGuardDayWords(kGuardDay);

TXmlNode *BuildXmlAlmSrc(CApiReq &r, TXmlNode *ptParent, const TNetAlarmSrc &tSrc, bool bSys)
{
    TXmlNode *ptSrc = r.Group(ptParent, "AlmSrc");
    // The null is passed on so that a caller such as BuildXmlGetAlarmGuardTime can fail its build.
    if (ptSrc == nullptr) {
        return nullptr;
    }
    r.Raw(ptSrc, "DevID", tSrc.szDevId, sizeof(tSrc.szDevId));
    const u32 eKind = static_cast<u32>(tSrc.eAlmSrcType);
    if (eKind != NET_ALMSRC_SYSTEM || bSys) {
        r.Word(ptSrc, "Type", kAlmSrcWords, eKind);
    }
    if (eKind == NET_ALMSRC_ALARMIN) {
        r.Int(ptSrc, "Num", tSrc.nAlmInNum);
    } else if (eKind == NET_ALMSRC_SMART) {
        // A user-defined id takes precedence over eSmartType: with nUsrDefId 3 "Num" is "usrdef_3"
        // and the smart type is not sent. Zero means that no such id is set.
        if (tSrc.nUsrDefId != 0) {
            char achNum[32];
            snprintf(achNum, sizeof(achNum), "%s%d", kUsrDef, tSrc.nUsrDefId);
            r.Raw(ptSrc, "Num", achNum);
        } else {
            r.Word(ptSrc, "Num", kSmartWords, static_cast<u32>(tSrc.eSmartType));
        }
    }
    return ptSrc;
}

bool ParseXmlAlmSrc(const TXmlNode *ptAlmSrc, const TAlmSrcRead &tRead, TNetAlarmSrc *ptSrc, u32 *pdwSysType)
{
    if (ptAlmSrc == nullptr) {
        return false;
    }
    // The result is not checked, so a source without "DevID" is still accepted.
    ApiGetRawText(ptAlmSrc, "DevID", ptSrc->szDevId, sizeof(ptSrc->szDevId));
    const TXmlNode *ptType = ApiChild(ptAlmSrc, "Type");
    const TXmlNode *ptNum = ApiChild(ptAlmSrc, "Num");
    if (ptType == nullptr || (tRead.bNumAlways && ptNum == nullptr)) {
        return false;
    }
    u32 eKind = 0;
    // An unknown word and a kind outside the mask end alike: kind 0 with a true result. With the
    // mask 0x3E, for example, "Sys" yields 0 and its "Num" is not looked at.
    if (!kAlmSrcWords.Code(ptType->value(), &eKind) || (tRead.dwKinds & (1u << eKind)) == 0) {
        eKind = 0;
    }
    ptSrc->eAlmSrcType = static_cast<s32>(eKind);
    if (eKind == NET_ALMSRC_ALARMIN && ptNum != nullptr) {
        ptSrc->nAlmInNum = atoi(ptNum->value());
    } else if (eKind == NET_ALMSRC_SMART) {
        if (ptNum == nullptr) {
            return false;
        }
        u32 eSmart = 0;
        // A word unknown or above dwSmartMax leaves eSmartType as the caller set it, so callers
        // pass in a zeroed record. "PtzTrack", for instance, is not taken when the limit is
        // NET_SMART_FACE_DETECT.
        if (kSmartWords.Code(ptNum->value(), &eSmart) && eSmart <= tRead.dwSmartMax) {
            ptSrc->eSmartType = static_cast<s32>(eSmart);
        }
        const char *pszUsrDef = strstr(ptNum->value(), kUsrDef);
        if (pszUsrDef != nullptr) {
            const long nId = strtol(pszUsrDef + strlen(kUsrDef), nullptr, 10);
            // "usrdef_3" gives 3, while "usrdef_17" or a text without digits after the prefix
            // leaves nUsrDefId untouched.
            if (nId >= 1 && nId <= kUsrDefMax) {
                ptSrc->nUsrDefId = static_cast<s32>(nId);
            }
        }
    } else if (eKind == NET_ALMSRC_SYSTEM && pdwSysType != nullptr) {
        if (ptNum == nullptr) {
            return false;
        }
        u32 dwType = 0;
        // The result of Code is not checked, so an unrecognised system alarm word does not fail
        // the source.
        kSysAlmWords.Code(ptNum->value(), &dwType);
        *pdwSysType = dwType;
    }
    return true;
}

void AlarmTimeText(const char *pszIn, char *pszOut, size_t nOutSize)
{
    enum { kSecondsEnd = 19 };
    if (pszOut == nullptr || nOutSize == 0) {
        return;
    }
    // Written before pszIn is read, so a null input gives an empty text, and the two pointers must
    // not name the same buffer.
    pszOut[0] = '\0';
    if (pszIn == nullptr) {
        return;
    }
    const size_t nLen = strlen(pszIn);
    const char *pszT = strchr(pszIn, 'T');
    std::string str(pszIn, nLen);
    // The first 19 characters are the date and time to the second, so index 19 is where a fraction
    // can start. In "2023-07-01T12:34:56.000+08:00" the "." stands there, nEnd stops at 23, and
    // erasing four characters leaves the zone directly after the seconds.
    if (nLen >= kSecondsEnd && pszT != nullptr) {
        str[static_cast<size_t>(pszT - pszIn)] = ' ';
        // Only a real fraction goes: a zone right after the seconds stays whole.
        if (str.size() > kSecondsEnd && str[kSecondsEnd] == '.') {
            size_t nEnd = kSecondsEnd + 1;
            while (nEnd < str.size() && str[nEnd] >= '0' && str[nEnd] <= '9') {
                nEnd++;
            }
            str.erase(kSecondsEnd, nEnd - kSecondsEnd);
        }
    }
    // Leaves room for the terminator. An output of 20 bytes takes 19 characters, which keeps the
    // seconds and cuts off the zone.
    const size_t nCopy = str.size() < nOutSize - 1 ? str.size() : nOutSize - 1;
    memcpy(pszOut, str.data(), nCopy);
    pszOut[nCopy] = '\0';
}
