// What an alarm source sets off, the system alarms' actions, and the linkage
// capabilities.
#include <stdlib.h>
#include <string.h>

#include "api/alarm/alarmxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"
#include "netsdkdetect.h"
#include "ulx/debuglog.h"

namespace {

// Regular actions sent as "true"/"false", in their order on the wire.
const struct {
    // One bit of TNetAlarmLinkCfg::dwRegular. ReadLinkPar ORs it in when the element reads as set,
    // and BuildXmlSetAlarmLinkCfg masks with it to write the element.
    u32 dwBit;
    // Element name under "Regular". Reader and builder share this table, so a changed name or a
    // new row takes effect in both directions at once.
    const char *pszName;
} kRegularFlags[] = {
    {NET_ALARMLINK_AUDIO, "AudAlm"},   {NET_ALARMLINK_MAIL, "Mail"}, {NET_ALARMLINK_CENTER, "Center"},
    {NET_ALARMLINK_CLOUD, "CloudSrv"}, {NET_ALARMLINK_OSD, "Osd"},
};

// Alarm sources of a linkage: no system alarms.
const TAlmSrcRead kLinkSrc = {0x3E, NET_SMART_HUMAN_DETECT, false};

// "Beep", "SoundOut", "SoundSelect", "Text", "AlarmTimes", "AlarmInterval" of
// an "AlarmSound" element.
void AddSound(CApiReq &r, TXmlNode *ptParent, u32 bBeep, u32 bSoundOut, s32 eSelect, const char *pszText,
              size_t nTextMax, s32 nTimes, s32 nInterval)
{
    // Both the linkage and the system-alarm builder come through here, so a change to this
    // element's layout alters two requests.
    TXmlNode *ptSound = r.Group(ptParent, "AlarmSound");
    r.Flag(ptSound, "Beep", bBeep);
    r.Flag(ptSound, "SoundOut", bSoundOut);
    // A code that is not one sound has no word. The builder tests expect no "SoundSelect" element
    // for the value 3, while the other children are still written.
    r.Word(ptSound, "SoundSelect", kSoundWords, static_cast<u32>(eSelect));
    r.Text(ptSound, "Text", pszText, nTextMax);
    r.Int(ptSound, "AlarmTimes", nTimes);
    r.Int(ptSound, "AlarmInterval", nInterval);
}

// The same read back; "SoundSelect" must be there.
bool ReadSound(const TXmlNode *ptSound, u32 *pbBeep, u32 *pbSoundOut, s32 *peSelect, char (&szText)[129], s32 *pnTimes,
               s32 *pnInterval)
{
    // Results of the two flag reads are not checked: the callers cleared the record beforehand, so
    // an absent flag counts as 0 and does not refuse the answer.
    ApiGetFlag(ptSound, "Beep", pbBeep);
    ApiGetFlag(ptSound, "SoundOut", pbSoundOut);
    const TXmlNode *ptSelect = ApiChild(ptSound, "SoundSelect");
    // The false travels up through ReadLinkPar or ReadSysItem and refuses the whole answer, even
    // if every other part was readable.
    if (ptSelect == nullptr) {
        return false;
    }
    // Starts at 0 because the result of Code is not checked: a word outside the table is no reason
    // to refuse the answer.
    u32 eSelect = 0;
    kSoundWords.Code(ptSelect->value(), &eSelect);
    *peSelect = static_cast<s32>(eSelect);
    // Texts keep at most 127 bytes.
    ApiGetText(ptSound, "Text", szText, sizeof(szText) - 1, CHARCONV_FAIL_KEEP);
    // Missing numbers are tolerated too and stay at the zero the parser's memset left.
    XmlGetInt(ptSound, "AlarmTimes", pnTimes);
    XmlGetInt(ptSound, "AlarmInterval", pnInterval);
    return true;
}

// Fills the record part by part and stops at the first refusal, so a false result can leave it
// half filled. "Regular" and "PtzList" are required, "OutList", "Rec", "Snap" and "AlarmSound" are
// not. The record must be zeroed first, since dwRegular is only ORed into.
bool ReadLinkPar(const TXmlNode *ptPar, TNetAlarmLinkCfg *ptCfg)
{
    const TXmlNode *ptRegular = ApiChild(ptPar, "Regular");
    if (ptRegular == nullptr) {
        return false;
    }
    for (const auto &t : kRegularFlags) {
        u32 bSet = 0;
        // Both conditions count: the element must be readable and its value non-zero. The linkage
        // test's "TRUE" for "Mail" sets no bit, so the spelling of the value matters.
        if (ApiGetFlag(ptRegular, t.pszName, &bSet) && bSet != 0) {
            ptCfg->dwRegular |= t.dwBit;
        }
    }
    const TXmlNode *ptHdmi = ApiChild(ptRegular, "HDMI");
    if (ptHdmi != nullptr) {
        // Looks for the digits anywhere in the text, so order and separators do not matter: "2,1"
        // sets both HDMI bits just as "1,2" does.
        ptCfg->dwRegular |= (strchr(ptHdmi->value(), '1') != nullptr ? NET_ALARMLINK_HDMI1 : 0) |
                            (strchr(ptHdmi->value(), '2') != nullptr ? NET_ALARMLINK_HDMI2 : 0);
    }
    const TXmlNode *ptVga = ApiChild(ptRegular, "VGA");
    // Unlike HDMI, the content is not looked at: any non-empty text sets the bit, such as "x" in
    // the test. The builder writes "1".
    if (ptVga != nullptr && ptVga->value()[0] != '\0') {
        ptCfg->dwRegular |= NET_ALARMLINK_VGA;
    }
    const TXmlNode *ptOuts = ApiChild(ptPar, "OutList");
    if (ptOuts != nullptr) {
        u32 dwRead = 0;
        // Reading stops at NET_MAX_ALARM_LINK_OUT_NUM entries without an error: the test sends 300
        // outputs and gets 256. An output without an "id" ends the read with false.
        const bool bOk = ApiReadSiblings(ApiChild(ptOuts, "Out"), nullptr, NET_MAX_ALARM_LINK_OUT_NUM, &dwRead,
                                         [&](const TXmlNode *ptOut, u32 i) {
                                             const char *pszId = ApiAttr(ptOut, "id");
                                             if (pszId == nullptr) {
                                                 return false;
                                             }
                                             TNetAlarmLinkOut &t = ptCfg->atLinkOut[i];
                                             // Copies one byte less than the field holds and
                                             // relies on the zeroed record for the terminator. A
                                             // 70-character output text arrives as its first 63
                                             // characters.
                                             strncpy(t.szId, pszId, sizeof(t.szId) - 1);
                                             strncpy(t.szOut, ptOut->value(), sizeof(t.szOut) - 1);
                                             return true;
                                         });
        // Stored before bOk is tested, so after a refusal the count may be non-zero. Callers have
        // to go by the return value.
        ptCfg->nAlarmLinkOutNum = static_cast<s32>(dwRead);
        if (!bOk) {
            return false;
        }
    }
    // Both texts may be missing, and longer ones are cut to the field: 600 characters of "Snap"
    // arrive as 511.
    ApiGetRawText(ptPar, "Rec", ptCfg->szRec, sizeof(ptCfg->szRec));
    ApiGetRawText(ptPar, "Snap", ptCfg->szSnap, sizeof(ptCfg->szSnap));
    const TXmlNode *ptPtzs = ApiChild(ptPar, "PtzList");
    // An empty "PtzList" is accepted, a missing one is not; "OutList" above is treated more
    // leniently.
    if (ptPtzs == nullptr) {
        return false;
    }
    u32 dwRead = 0;
    // Starts at the first child of any name and goes on through siblings of any name. In the test
    // an element called "Other" with an "id" and a "Type" becomes the second entry.
    const bool bOk = ApiReadSiblings(
        ApiFirstChild(ptPtzs), nullptr, NET_MAX_ALARM_LINK_PTZ_NUM, &dwRead, [&](const TXmlNode *ptPtz, u32 i) {
            const char *pszId = ApiAttr(ptPtz, "id");
            const TXmlNode *ptType = ApiChild(ptPtz, "Type");
            if (pszId == nullptr || ptType == nullptr) {
                return false;
            }
            TNetAlarmLinkPtz &t = ptCfg->atLinkPtz[i];
            t.nId = atoi(pszId);
            // An unknown type does not refuse the answer. The entry keeps its place in the array
            // as NET_ALARMLINK_PTZ_NONE, and BuildXmlSetAlarmLinkCfg leaves such entries out if
            // the record is sent back.
            t.ePtzType = strcmp(ptType->value(), "preset") == 0   ? NET_ALARMLINK_PTZ_PRESET
                         : strcmp(ptType->value(), "cruise") == 0 ? NET_ALARMLINK_PTZ_CRUISE
                                                                  : NET_ALARMLINK_PTZ_NONE;
            XmlGetInt(ptPtz, "Num", &t.nNum);
            return true;
        });
    ptCfg->nAlarmLinkPtzNum = static_cast<s32>(dwRead);
    if (!bOk) {
        return false;
    }
    const TXmlNode *ptSound = ApiChild(ptPar, "AlarmSound");
    // Without "AlarmSound" the sound fields stay zero and the answer is still good. When the
    // element is there, ReadSound decides the result.
    return ptSound == nullptr || ReadSound(ptSound, &ptCfg->bBeep, &ptCfg->bSoundOut, &ptCfg->eSoundSelect,
                                           ptCfg->szText, &ptCfg->nAlarmTimes, &ptCfg->nAlarmInterval);
}

// Reads one "AlmPar" into an already zeroed entry. The "type" attribute must exist, but its word
// need not be known: "Unknown" in the test gives type 0 and the flags are read all the same.
bool ReadSysItem(const TXmlNode *ptPar, TNetSysAlarmItem *pt)
{
    const char *pszType = ApiAttr(ptPar, "type");
    if (pszType == nullptr) {
        return false;
    }
    kSysAlmWords.Code(pszType, &pt->dwSysAlmType);
    ApiGetFlag(ptPar, "AudAlm", &pt->bAudAlm);
    ApiGetFlag(ptPar, "Mail", &pt->bMail);
    ApiGetFlag(ptPar, "Light", &pt->bLight);
    const TXmlNode *ptSound = ApiChild(ptPar, "AlarmSound");
    return ptSound == nullptr || ReadSound(ptSound, &pt->bBeep, &pt->bSoundOut, &pt->eSoundSelect, pt->szText,
                                           &pt->nAlarmTimes, &pt->nAlarmInterval);
}

// A set of sounds in the first attribute of "SoundSelect"; the element, when
// there, must carry one.
bool ReadSoundSet(const TXmlNode *ptParent, u32 *pbSup, u32 *pdwSet)
{
    const TXmlNode *pt = ApiChild(ptParent, "SoundSelect");
    if (pt == nullptr) {
        return true;
    }
    // Goes by position, not by the attribute's name. The test's answers call it "opt".
    const char *pszSet = ApiFirstAttr(pt);
    if (pszSet == nullptr) {
        return false;
    }
    // Two facts sit in one element: its text is the flag, its attribute the set. <SoundSelect
    // opt="default,file">true</SoundSelect> gives flag 1 and the mask NET_SOUND_DEFAULT |
    // NET_SOUND_FILE.
    ApiGetFlag(ptParent, "SoundSelect", pbSup);
    *pdwSet = kSoundWords.OfferMask(pszSet);
    return true;
}

// A flag element with the range "min".."max" in its attributes; the element,
// when there, must carry both.
bool ReadRange(const TXmlNode *ptParent, const char *pszName, u32 *pbSup, s32 *pnMin, s32 *pnMax)
{
    const TXmlNode *pt = ApiChild(ptParent, pszName);
    if (pt == nullptr) {
        return true;
    }
    const char *pszMin = ApiAttr(pt, "min");
    const char *pszMax = ApiAttr(pt, "max");
    // Checked before anything is stored, so a range with one bound leaves flag and bounds
    // untouched. ReadCap then refuses the whole answer.
    if (pszMin == nullptr || pszMax == nullptr) {
        return false;
    }
    ApiGetFlag(ptParent, pszName, pbSup);
    *pnMin = atoi(pszMin);
    *pnMax = atoi(pszMax);
    return true;
}

// A range in the attributes of an element that must be there.
bool ReadNumRange(const TXmlNode *ptParent, const char *pszName, s32 *pnMin, s32 *pnMax)
{
    // No null test is needed here: a missing element ends at the same check as a missing
    // attribute, and the test expects a "ChnLinkInfo" without "PresetNum" to be refused.
    const TXmlNode *pt = ApiChild(ptParent, pszName);
    const char *pszMin = ApiAttr(pt, "min");
    const char *pszMax = ApiAttr(pt, "max");
    if (pszMin == nullptr || pszMax == nullptr) {
        return false;
    }
    *pnMin = atoi(pszMin);
    *pnMax = atoi(pszMax);
    return true;
}

// Looks up the four required parts first, then reads recorder, channel and system-alarm fields in
// turn. A bad range or sound set stops it midway, with the earlier fields already filled.
bool ReadCap(const TXmlNode *ptRoot, TNetAlarmLinkCap *pt)
{
    const TXmlNode *ptNvr = ApiChild(ptRoot, "NvrLinkInfo");
    const TXmlNode *ptChn = ApiChild(ptRoot, "ChnLinkInfo");
    const TXmlNode *ptSys = ApiChild(ptRoot, "SysAlmInfo");
    const char *pszSysTypes = ApiFirstAttr(ApiChild(ptRoot, "SysAlmType"));
    if (ptNvr == nullptr || ptChn == nullptr || ptSys == nullptr || pszSysTypes == nullptr) {
        return false;
    }
    ApiGetFlag(ptNvr, "AudAlm", &pt->bAudAlm);
    ApiGetFlag(ptNvr, "Mail", &pt->bMail);
    ApiGetFlag(ptNvr, "Center", &pt->bCenter);
    // These lists are kept as text, such as "1,2,3"; splitting them is left to the caller.
    ApiGetRawText(ptNvr, "AlmOuts", pt->szAlmOuts, sizeof(pt->szAlmOuts));
    ApiGetRawText(ptNvr, "HDMI", pt->szHdmi, sizeof(pt->szHdmi));
    ApiGetRawText(ptNvr, "VGA", pt->szVga, sizeof(pt->szVga));
    ApiGetFlag(ptNvr, "CloudSrv", &pt->bCloudSrv);
    const TXmlNode *ptUpload = ApiChild(ptNvr, "UploadType");
    if (ptUpload != nullptr) {
        // Searches for each name in the text, so "pubsec2,pubsec1" sets both bits whatever the
        // order.
        pt->dwUploadType = (strstr(ptUpload->value(), "pubsec1") != nullptr ? NET_ALARM_UPLOAD_PUBSEC1 : 0) |
                           (strstr(ptUpload->value(), "pubsec2") != nullptr ? NET_ALARM_UPLOAD_PUBSEC2 : 0);
    }
    ApiGetFlag(ptNvr, "AlarmSound", &pt->bAlarmSound);
    ApiGetFlag(ptNvr, "Beep", &pt->bBeep);
    ApiGetFlag(ptNvr, "SoundOut", &pt->bSoundOut);
    // The || chain stops at the first refusal, so later ranges are not read after a bad one. An
    // absent element counts as success and leaves its flag 0.
    if (!ReadSoundSet(ptNvr, &pt->bSoundSelect, &pt->dwSoundSelect) ||
        !ReadRange(ptNvr, "AlarmTimes", &pt->bAlarmTimes, &pt->nAlarmTimesMin, &pt->nAlarmTimesMax) ||
        !ReadRange(ptNvr, "AlarmInterval", &pt->bAlarmInterval, &pt->nAlarmIntervalMin, &pt->nAlarmIntervalMax)) {
        return false;
    }
    ApiGetFlag(ptChn, "Rec", &pt->bRec);
    ApiGetFlag(ptChn, "Snap", &pt->bSnap);
    ApiGetFlag(ptChn, "Preset", &pt->bPreset);
    // The element is matched as "Curise", the spelling the test's answer uses too. With any other
    // spelling here, bCruise would stay 0 for that answer.
    ApiGetFlag(ptChn, "Curise", &pt->bCruise);
    // Here the ranges are required even if the "Preset" and "Curise" flags are off or absent.
    if (!ReadNumRange(ptChn, "PresetNum", &pt->nPresetNumMin, &pt->nPresetNumMax) ||
        !ReadNumRange(ptChn, "CruiseNum", &pt->nCruiseNumMin, &pt->nCruiseNumMax)) {
        return false;
    }
    // System alarms repeat several element names of "NvrLinkInfo" under "SysAlmInfo", so each goes
    // to a bSys field of its own.
    ApiGetFlag(ptSys, "AudAlm", &pt->bSysAudAlm);
    ApiGetFlag(ptSys, "Mail", &pt->bSysMail);
    ApiGetFlag(ptSys, "Light", &pt->bSysLight);
    ApiGetFlag(ptSys, "AlarmSound", &pt->bSysAlarmSound);
    ApiGetFlag(ptSys, "Beep", &pt->bSysBeep);
    ApiGetFlag(ptSys, "SoundOut", &pt->bSysSoundOut);
    if (!ReadSoundSet(ptSys, &pt->bSysSoundSelect, &pt->dwSysSoundSelect) ||
        !ReadRange(ptSys, "AlarmTimes", &pt->bSysAlarmTimes, &pt->nSysAlarmTimesMin, &pt->nSysAlarmTimesMax) ||
        !ReadRange(ptSys, "AlarmInterval", &pt->bSysAlarmInterval, &pt->nSysAlarmIntervalMin,
                   &pt->nSysAlarmIntervalMax)) {
        return false;
    }
    // Turns the list of words into a mask: "DiskFault,RecFull,RaidDegrade" gives 0x805.
    pt->dwSysAlmTypes = kSysAlmWords.OfferMask(pszSysTypes);
    return true;
}

} // namespace

const TApiOp kOpGetAlarmLinkCfg = {"/nvrcgi/event/GetAlarmLinkParam", "GetAlarmLinkParamReq", MEMTYPE_40K, nullptr};
// All 256 outputs with full texts do not fit this 8 KB class; the builder then returns 0.
// NET_SetAlarmLinkCfg calls GrowBuffer before sending.
const TApiOp kOpSetAlarmLinkCfg = {"/nvrcgi/event/SetAlarmLinkParam", "SetAlarmLinkParamReq", MEMTYPE_8K, nullptr};
const TApiOp kOpGetSysAlarmCfg = {"/nvrcgi/event/GetSysAlarmParam", "GetSysAlarmParamReq", MEMTYPE_8K, nullptr};
const TApiOp kOpSetSysAlarmCfg = {"/nvrcgi/event/SetSysAlarmParam", "SetSysAlarmParamReq", MEMTYPE_8K, nullptr};
// Has no request element: NET_GetAlarmLinkCap passes just a parser, with no builder.
const TApiOp kOpGetAlarmLinkCap = {"/nvrcgi/event/GetAlarmCap", nullptr, MEMTYPE_4K, nullptr};

int BuildXmlGetAlarmLinkCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmSrc *ptSrc)
{
    // A null source gives 0 before ApiBuild is reached. The false makes BuildXmlAlmSrc write a
    // system source with its device alone, without "Type" or "Num".
    return ptSrc != nullptr && ApiBuild(kOpGetAlarmLinkCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               return BuildXmlAlmSrc(r, r.List(r.Root(), "AlmSrcList", 1), *ptSrc, false) != nullptr;
           });
}

int BuildXmlSetAlarmLinkCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmLinkCfg *ptCfg)
{
    // The loops below index both arrays up to these counts, so a count outside 0 to the array size
    // has to be refused before building starts.
    if (ptCfg == nullptr || ptCfg->nAlarmLinkOutNum < 0 || ptCfg->nAlarmLinkOutNum > NET_MAX_ALARM_LINK_OUT_NUM ||
        ptCfg->nAlarmLinkPtzNum < 0 || ptCfg->nAlarmLinkPtzNum > NET_MAX_ALARM_LINK_PTZ_NUM) {
        return 0;
    }
    return ApiBuild(kOpSetAlarmLinkCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptCfgNode = r.Group(r.List(r.Root(), "CfgList", 1), "Cfg");
        BuildXmlAlmSrc(r, ptCfgNode, ptCfg->tAlmSrc, false);
        TXmlNode *ptPar = r.Group(ptCfgNode, "LinkPar");
        TXmlNode *ptRegular = r.Group(ptPar, "Regular");
        const u32 dwRegular = ptCfg->dwRegular;
        for (const auto &t : kRegularFlags) {
            // Passes the masked bit itself, not 0 or 1: any non-zero value has to come out as
            // "true".
            r.Flag(ptRegular, t.pszName, dwRegular & t.dwBit);
        }
        const u32 dwHdmi = dwRegular & (NET_ALARMLINK_HDMI1 | NET_ALARMLINK_HDMI2);
        // The element is written in all four cases. With neither bit set its text is empty and it
        // goes out as <HDMI/>.
        r.Raw(ptRegular, "HDMI",
              dwHdmi == (NET_ALARMLINK_HDMI1 | NET_ALARMLINK_HDMI2) ? "1,2"
              : dwHdmi == NET_ALARMLINK_HDMI1                       ? "1"
              : dwHdmi == NET_ALARMLINK_HDMI2                       ? "2"
                                                                    : "");
        r.Raw(ptRegular, "VGA", (dwRegular & NET_ALARMLINK_VGA) != 0 ? "1" : "");
        TXmlNode *ptOuts = r.Group(ptPar, "OutList");
        for (s32 i = 0; i < ptCfg->nAlarmLinkOutNum; i++) {
            const TNetAlarmLinkOut &t = ptCfg->atLinkOut[i];
            TXmlNode *ptOut = r.Raw(ptOuts, "Out", t.szOut, sizeof(t.szOut));
            r.AttrRaw(ptOut, "id", t.szId, sizeof(t.szId));
        }
        r.Raw(ptPar, "Rec", ptCfg->szRec, sizeof(ptCfg->szRec));
        r.Raw(ptPar, "Snap", ptCfg->szSnap, sizeof(ptCfg->szSnap));
        TXmlNode *ptPtzs = r.Group(ptPar, "PtzList");
        for (s32 i = 0; i < ptCfg->nAlarmLinkPtzNum; i++) {
            const TNetAlarmLinkPtz &t = ptCfg->atLinkPtz[i];
            // Skipped entries make the list shorter than nAlarmLinkPtzNum. That is harmless on the
            // wire, as "PtzList" carries no count.
            if (t.ePtzType == NET_ALARMLINK_PTZ_NONE) {
                continue;
            }
            TXmlNode *ptPtz = r.Group(ptPtzs, "Ptz");
            r.Attr(ptPtz, "id", t.nId);
            r.Raw(ptPtz, "Type", t.ePtzType == NET_ALARMLINK_PTZ_PRESET ? "preset" : "cruise");
            r.Int(ptPtz, "Num", t.nNum);
            // Sits inside the loop after the skip, so it prints once for each "Ptz" written. The
            // test expects two lines for three entries of which one is skipped.
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2,
                          "[%s][%d] tAlarmLinkCfg.nAlarmLinkOutNum = %d, "
                          "tAlarmLinkCfg.nAlarmLinkPtzNum = %d\n",
                          "CgiSysMgr::BuildXml", __LINE__, ptCfg->nAlarmLinkOutNum, ptCfg->nAlarmLinkPtzNum);
        }
        AddSound(r, ptPar, ptCfg->bBeep, ptCfg->bSoundOut, ptCfg->eSoundSelect, ptCfg->szText, sizeof(ptCfg->szText),
                 ptCfg->nAlarmTimes, ptCfg->nAlarmInterval);
        return true;
    });
}

int ParseXmlGetAlarmLinkCfg(char *pszAnswer, TNetAlarmLinkCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    // Wipes the source the caller put into tAlmSrc as well, so that source must have been copied
    // out before this call.
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetAlarmLinkParamResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptList = ApiChild(ptRoot, "CfgList");
        const char *pszNum = ApiAttr(ptList, "num");
        // Compares text, not numbers: exactly "1" passes, "3" or a missing attribute is refused.
        if (pszNum == nullptr || strcmp(pszNum, "1") != 0) {
            return false;
        }
        const TXmlNode *ptCfgNode = ApiChild(ptList, "Cfg");
        // A list that claims one entry but holds none is a success with an all-zero record.
        if (ptCfgNode == nullptr) {
            return true;
        }
        const TXmlNode *ptPar = ApiChild(ptCfgNode, "LinkPar");
        // A system source does not fail here, as kLinkSrc does not admit it: its type reads as 0.
        // An "AlmSrc" without "Type" does fail, and so does a missing "LinkPar".
        return ParseXmlAlmSrc(ApiChild(ptCfgNode, "AlmSrc"), kLinkSrc, &ptCfg->tAlmSrc, nullptr) && ptPar != nullptr &&
               ReadLinkPar(ptPar, ptCfg);
    });
}

int BuildXmlGetSysAlarmCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen)
{
    return ApiBuild(kOpGetSysAlarmCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // The element stays empty, so no particular alarm types are named in the request.
        return r.Group(r.Root(), "SysAlmTypes") != nullptr;
    });
}

int BuildXmlSetSysAlarmCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetSysAlarmCfg *ptCfg)
{
    if (ptCfg == nullptr || ptCfg->nNum < 0 || ptCfg->nNum > NET_MAX_SYS_ALARM_NUM) {
        return 0;
    }
    return ApiBuild(kOpSetSysAlarmCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptList = r.List(r.Root(), "AlmParList", ptCfg->nNum);
        for (s32 i = 0; i < ptCfg->nNum; i++) {
            const TNetSysAlarmItem &t = ptCfg->atItems[i];
            // One entry without a word refuses the whole request. Skipping it instead would make
            // the "num" written above larger than the number of entries. Two types ORed together
            // have no word either.
            if (kSysAlmWords.Word(t.dwSysAlmType) == nullptr) {
                return false;
            }
            TXmlNode *ptPar = r.Group(ptList, "AlmPar");
            r.AttrWord(ptPar, "type", kSysAlmWords, t.dwSysAlmType);
            r.Flag(ptPar, "AudAlm", t.bAudAlm);
            r.Flag(ptPar, "Mail", t.bMail);
            r.Flag(ptPar, "Light", t.bLight);
            AddSound(r, ptPar, t.bBeep, t.bSoundOut, t.eSoundSelect, t.szText, sizeof(t.szText), t.nAlarmTimes,
                     t.nAlarmInterval);
        }
        return true;
    });
}

int ParseXmlGetSysAlarmCfg(char *pszAnswer, TNetSysAlarmCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetSysAlarmParamResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptList = ApiChild(ptRoot, "AlmParList");
        const char *pszNum = ApiAttr(ptList, "num");
        if (pszNum == nullptr) {
            return false;
        }
        const s32 nNum = atoi(pszNum);
        // Limits the count to the array: 40 becomes 32 and -3 becomes 0. Surplus entries are
        // dropped without an error.
        ptCfg->nNum = nNum < 0 ? 0 : nNum > NET_MAX_SYS_ALARM_NUM ? NET_MAX_SYS_ALARM_NUM : nNum;
        const TXmlNode *ptPar = ApiChild(ptList, "AlmPar");
        // If there is no "AlmPar" at all the loop does not run: "num" 5 with an empty list
        // succeeds with nNum 5 and five zero entries.
        for (s32 i = 0; ptPar != nullptr && i < ptCfg->nNum; i++) {
            if (!ReadSysItem(ptPar, &ptCfg->atItems[i])) {
                return false;
            }
            ptPar = ApiNextSibling(ptPar);
            // Running out early is an error once reading has begun. With "num" 3 and two entries,
            // i is 1 when the sibling is null, and 1 < 2 refuses the answer. The last expected
            // entry needs no successor.
            if (ptPar == nullptr && i < ptCfg->nNum - 1) {
                return false;
            }
        }
        return true;
    });
}

int ParseXmlGetAlarmLinkCap(char *pszAnswer, TNetAlarmLinkCap *ptCap)
{
    if (ptCap == nullptr) {
        return 0;
    }
    // ReadCap skips absent optional elements, so this is what makes their flags and limits read as
    // 0.
    memset(ptCap, 0, sizeof(*ptCap));
    return ApiParse(pszAnswer, "GetAlarmCapResp", [&](const TXmlNode *ptRoot) {
        return ReadCap(ptRoot, ptCap);
    });
}
