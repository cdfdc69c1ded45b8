// The groups whose answers carry support flags and ranges: flip and output, infrared lamps, laser, lens
// correction and demist. Ranges and flags are read only; a Set sends the values.
#include <stddef.h>

#include "api/frame/apianswer.h"
#include "api/image/ispgroups.h"
#include "netsdkimage.h"

namespace {

// Describes five groups whose answers bring support flags, offered words or allowed ranges along
// with the values. SupWord and SupRange turn a fixed member order in the record into rows, so one
// offset is enough to find a flag and what belongs to it. Infrared needs more than rows, since its
// levels come in two shapes; a hook row passes them to ReadIrLevels and WriteIrLevels, with
// bSingleLevel recording which shape applies. The TIspGroup entries at the end tie the rows to
// their operations.
const TApiWord katFlipWords[] = {{NET_FLIP_AUTO, "auto"}, {NET_FLIP_MANUAL, "manual"}};
const TApiWord katMirrorWords[] = {{NET_MIRROR_CLOSE, "close"},
                                   {NET_MIRROR_UP_DOWN, "up_down"},
                                   {NET_MIRROR_LEFT_RIGHT, "left_right"},
                                   {NET_MIRROR_CENTER, "center"}};
const TApiWord katRotateWords[] = {{NET_ROTATE_NON, "non"}, {NET_ROTATE_RIGHT, "right"}, {NET_ROTATE_LEFT, "left"}};
const TApiWord katPlayBackWords[] = {{NET_PLAYBACK_CLOSE, "close"},       {NET_PLAYBACK_CVBS_PAL, "cvbs_pal"},
                                     {NET_PLAYBACK_CVBS_NTSC, "cvbs_ntsc"}, {NET_PLAYBACK_HDSDI_P, "hdsdi_p"},
                                     {NET_PLAYBACK_HDSDI_I, "hdsdi_i"},   {NET_PLAYBACK_HDMI, "hdmi"}};
// The names and the wire words part ways here: NET_IR_MODE_AUTO travels as "open", not "auto", and
// NET_IR_MODE_EXTRA_NEAR as "more_near".
const TApiWord katInfraredWords[] = {{NET_IR_MODE_AUTO, "open"},     {NET_IR_MODE_EXTRA_NEAR, "more_near"},
                                     {NET_IR_MODE_NEAR, "near"},     {NET_IR_MODE_MIDDLE, "mid"},
                                     {NET_IR_MODE_FAR, "far"},       {NET_IR_MODE_CLOSE, "close"},
                                     {NET_IR_MODE_MANUAL, "manual"}};
// Switch, mode and centrad each have a table of their own because "auto" occurs in all three and
// stands for a different constant in each.
const TApiWord katLaserSwitchWords[] = {
    {NET_LASER_SWITCH_CLOSE, "close"}, {NET_LASER_SWITCH_OPEN, "open"}, {NET_LASER_SWITCH_AUTO, "auto"}};
const TApiWord katLaserModeWords[] = {{NET_LASER_MODE_DEFAULT, "default"}, {NET_LASER_MODE_SMALL, "small"},
                                      {NET_LASER_MODE_LARGE, "large"},     {NET_LASER_MODE_AUTO, "auto"},
                                      {NET_LASER_MODE_MANUAL, "manual"}};
const TApiWord katCentradWords[] = {{NET_LASER_CENTRAD_AUTO, "auto"}, {NET_LASER_CENTRAD_MANUAL, "manual"}};
// The same pairs as the switch table in ispmodes.cpp, which sits in an unnamed namespace and
// cannot be used from here.
const TApiWord katLdcSwitchWords[] = {{NET_ISP_SWITCH_CLOSE, "close"}, {NET_ISP_SWITCH_OPEN, "open"}};
const TApiWord katDemistWords[] = {{NET_DEMIST_AUTO, "auto"},
                                   {NET_DEMIST_CLOSE, "close"},
                                   {NET_DEMIST_ENABLE, "enable"},
                                   {NET_DEMIST_MIDDLE, "middle"},
                                   {NET_DEMIST_HIGH, "high"}};

const CApiWords kFlipWords(katFlipWords);
const CApiWords kMirrorWords(katMirrorWords);
const CApiWords kRotateWords(katRotateWords);
const CApiWords kPlayBackWords(katPlayBackWords);
const CApiWords kInfraredWords(katInfraredWords);
const CApiWords kLaserSwitchWords(katLaserSwitchWords);
const CApiWords kLaserModeWords(katLaserModeWords);
const CApiWords kCentradWords(katCentradWords);
const CApiWords kLdcSwitchWords(katLdcSwitchWords);
const CApiWords kDemistWords(katDemistWords);

// A word setting laid out as support flag, offers, value.
constexpr TIspField SupWord(const char *pszName, size_t nSup, const CApiWords &tWords)
{
    // With the flag at offset 4, the offer mask is taken from 8 and the value from 12. The record
    // must keep these three four-byte members together.
    return IspSup(IspWord(pszName, nSup + 8, nSup + 4, tWords), nSup);
}
// A ranged number laid out as support flag, minimum, maximum, value.
constexpr TIspField SupRange(const char *pszName, size_t nSup)
{
    // The value comes last here: with the flag at offset 40, the minimum is at 44, the maximum at
    // 48 and the value at 52. The Ranged helper in isplight.cpp expects the value first, so the
    // two are not interchangeable.
    return IspRange(pszName, nSup + 12, nSup + 4, nSup + 8, nSup);
}

typedef TNetIspFlipAndPlayBackCfg TFlip;
const TIspField katFlipFields[] = {
    SupWord("FlipMode", offsetof(TFlip, bFlipModeSup), kFlipWords),
    SupWord("MirrorMode", offsetof(TFlip, bMirrorModeSup), kMirrorWords),
    SupWord("RotateMode", offsetof(TFlip, bRotateModeSup), kRotateWords),
    SupWord("PlayBackMode", offsetof(TFlip, bPlayBackModeSup), kPlayBackWords),
};
// Tests the last of the four settings as a sample; the other three depend on the same order.
static_assert(offsetof(TFlip, ePlayBackMode) == offsetof(TFlip, bPlayBackModeSup) + 8, "flag, offers, value");

typedef TNetIspInfraredCfg TIr;
// "Level", "Far" and "Near" have one-row arrays of their own so that ReadIrLevels can look for
// each element and read it separately.
const TIspField katIrLevelFields[] = {IspRange("Level", offsetof(TIr, nLevel), offsetof(TIr, nLevelMin),
                                               offsetof(TIr, nLevelMax))};
const TIspField katIrFarFields[] = {IspRange("Far", offsetof(TIr, nFar), offsetof(TIr, nFarMin),
                                             offsetof(TIr, nFarMax))};
const TIspField katIrNearFields[] = {IspRange("Near", offsetof(TIr, nNear), offsetof(TIr, nNearMin),
                                              offsetof(TIr, nNearMax))};

// The lamp levels come as one "Level" inside "InfaredLevel" or as far and near levels in "FarAndNearLevel"
// after it (which wins when both come); far and near are read in this order up to the first one missing.
bool ReadIrLevels(const TXmlNode *ptGroup, void *pvRecord)
{
    TIr *ptCfg = static_cast<TIr *>(pvRecord);
    // This element is required even when the levels come as far and near: without it the read
    // fails before "FarAndNearLevel" is looked at.
    const TXmlNode *ptLevel = ApiChild(ptGroup, "InfaredLevel");
    if (ptLevel == nullptr) {
        return false;
    }
    if (ApiChild(ptLevel, "Level") != nullptr) {
        ptCfg->bSingleLevel = 1;
        if (!IspReadFields(ptLevel, katIrLevelFields, IspCount(katIrLevelFields), pvRecord)) {
            return false;
        }
    }
    // Without this element the read succeeds with what was found so far. If there was no "Level"
    // either, bSingleLevel keeps the value it had.
    const TXmlNode *ptFarNear = ApiChild(ptGroup, "FarAndNearLevel");
    if (ptFarNear == nullptr) {
        return true;
    }
    // Set after the "Level" branch, which is what lets far and near win. An answer with Level 60
    // and Far 40 ends with bSingleLevel 0, nFar 40 and nLevel still 60.
    ptCfg->bSingleLevel = 0;
    // Without "Far" the read stops with success, and a "Near" that did come is not read.
    if (ApiChild(ptFarNear, "Far") == nullptr) {
        return true;
    }
    if (!IspReadFields(ptFarNear, katIrFarFields, IspCount(katIrFarFields), pvRecord)) {
        return false;
    }
    return ApiChild(ptFarNear, "Near") == nullptr ||
           IspReadFields(ptFarNear, katIrNearFields, IspCount(katIrNearFields), pvRecord);
}

// Sends one shape only, chosen by bSingleLevel, and only the values, not their limits. A single
// level of 60 becomes "Level" inside "InfaredLevel"; otherwise "Far" and "Near" are both written
// in "FarAndNearLevel".
bool WriteIrLevels(CApiReq &r, TXmlNode *ptGroup, const void *pvRecord)
{
    const TIr *ptCfg = static_cast<const TIr *>(pvRecord);
    // Created before the shape is known, so in the far and near case it goes out without children.
    // ReadIrLevels likewise expects the element in both shapes.
    TXmlNode *ptLevel = r.Group(ptGroup, "InfaredLevel");
    if (ptCfg->bSingleLevel != 0) {
        r.Int(ptLevel, "Level", ptCfg->nLevel);
    } else {
        TXmlNode *ptFarNear = r.Group(ptGroup, "FarAndNearLevel");
        r.Int(ptFarNear, "Far", ptCfg->nFar);
        r.Int(ptFarNear, "Near", ptCfg->nNear);
    }
    return true;
}

// The hook row has no element name of its own; its two functions find and create the level
// elements under the group. "Infared" is the spelling used on the wire in both directions, so do
// not correct it.
const TIspField katInfraredFields[] = {
    IspWord("InfaredMode", offsetof(TIr, eMode), offsetof(TIr, dwModeOpt), kInfraredWords),
    IspHook(ReadIrLevels, WriteIrLevels),
};

typedef TNetIspLaserCfg TLaser;
// Intensity names its three offsets one by one and has no support flag, while the centrad rows
// start from their flags and rely on the layout of SupWord and SupRange.
const TIspField katLaserFields[] = {
    IspWord("Switch", offsetof(TLaser, eSwitch), offsetof(TLaser, dwSwitchOpt), kLaserSwitchWords),
    IspRange("Intensity", offsetof(TLaser, nIntensity), offsetof(TLaser, nIntensityMin),
             offsetof(TLaser, nIntensityMax)),
    IspWord("Mode", offsetof(TLaser, eMode), offsetof(TLaser, dwModeOpt), kLaserModeWords),
    SupWord("CentradMode", offsetof(TLaser, bCentradModeSup), kCentradWords),
    SupRange("CentradModeSpeed", offsetof(TLaser, bCentradModeSpeedSup)),
};
// Twelve bytes are three four-byte members, the flag, minimum and maximum, ahead of the value.
static_assert(offsetof(TLaser, nCentradModeSpeed) == offsetof(TLaser, bCentradModeSpeedSup) + 12, "layout");

// The device reads the ratios under other names than it writes them.
typedef TNetIspLdcCfg TLdc;
// One member serves both names: bRatio1Sup's value is read from "Ratio1" and sent as "Radio1".
// Making the two strings equal would break one direction. "SharpLevel" has the same name both
// ways.
const TIspField katLdcFields[] = {
    IspWord("Switch", offsetof(TLdc, eSwitch), offsetof(TLdc, dwSwitchOpt), kLdcSwitchWords),
    IspSendAs(SupRange("Ratio1", offsetof(TLdc, bRatio1Sup)), "Radio1"),
    IspSendAs(SupRange("Ratio2", offsetof(TLdc, bRatio2Sup)), "Radio2"),
    SupRange("SharpLevel", offsetof(TLdc, bSharpLevelSup)),
};

typedef TNetIspDemistCfg TDemist;
// The time range gives all its offsets in full, so it does not depend on the order of the members.
const TIspField katDemistFields[] = {
    IspWord("Mode", offsetof(TDemist, eMode), offsetof(TDemist, dwModeOpt), kDemistWords),
    IspRange("Time", offsetof(TDemist, nTime), offsetof(TDemist, nTimeMin), offsetof(TDemist, nTimeMax)),
};

}  // namespace

const TIspGroup kIspFlipAndPlayBack = {NET_ISP_FLIPANDPLAYBACK, "FlipAndPlayBack", sizeof(TFlip), &kOpGetIspCfg1K,
                                       &kOpSetIspCfg4K, "NET_GetFlipAndPlayBackCfg", "NET_SetFlipAndPlayBackCfg",
                                       katFlipFields, IspCount(katFlipFields), nullptr};
const TIspGroup kIspInfrared = {NET_ISP_INFRARED, "Infrared", sizeof(TIr), &kOpGetIspCfg1K, &kOpSetIspCfg4K,
                                "NET_GetIspInfraredCfg", "NET_SetIspInfraredCfg", katInfraredFields,
                                IspCount(katInfraredFields), nullptr};
const TIspGroup kIspLaser = {NET_ISP_LASER, "Laser", sizeof(TLaser), &kOpGetIspCfg1K, &kOpSetIspCfg4K,
                             "NET_GetIspLaserCfg", "NET_SetIspLaserCfg", katLaserFields, IspCount(katLaserFields),
                             nullptr};
const TIspGroup kIspLdc = {NET_ISP_LDC, "Ldc", sizeof(TLdc), &kOpGetIspCfg1K, &kOpSetIspCfg4K, "NET_GetIspLdcCfg",
                           "NET_SetIspLdcCfg", katLdcFields, IspCount(katLdcFields), nullptr};
const TIspGroup kIspDemist = {NET_ISP_DEMIST, "Demist", sizeof(TDemist), &kOpGetIspCfg1K, &kOpSetIspCfg4K,
                              "NET_GetIspDemistCfg", "NET_SetIspDemistCfg", katDemistFields,
                              IspCount(katDemistFields), nullptr};
