// Focus, white balance, day/night switching, noise reduction and dynamic range as table rows.
#include <stddef.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/image/ispgroups.h"
#include "netsdkimage.h"

namespace {

// Describes focus, white balance, day/night switching, noise reduction and dynamic range as field
// rows over plain records, and ties each row array to its Get and Set operations in a TIspGroup.
// Most of it is data: word tables feed CApiWords objects, which feed the rows. Day/night switching
// is the exception, because its "fixedtime" element holds either one time for the whole week or a
// list of weekday entries. A hook row hands that element to ReadFixedTime and WriteFixedTime, and
// DayNightCountFits checks the entry count of a record. The reader and the writer must keep to the
// same element and attribute names.
const TApiWord katFocusModeWords[] = {{NET_FOCUS_MANUAL, "manual"},
                                      {NET_FOCUS_CONTINU_AUTO, "continu_auto"},
                                      {NET_FOCUS_SINGLE_AUTO, "single_auto"},
                                      {NET_FOCUS_LOCK, "lock"}};
const TApiWord katFocusMinWords[] = {{NET_FOCUSMIN_30CM, "30cm"}, {NET_FOCUSMIN_1M, "1m"},
                                     {NET_FOCUSMIN_2M, "2m"},     {NET_FOCUSMIN_5M, "5m"},
                                     {NET_FOCUSMIN_10M, "10m"},   {NET_FOCUSMIN_20M, "20m"}};
const TApiWord katFocusAreaWords[] = {{NET_FOCUSAREA_CENTRE, "centre"},
                                      {NET_FOCUSAREA_DOWN_2THIRDS, "down_2thirds"},
                                      {NET_FOCUSAREA_DOWN_PART, "down_part"},
                                      {NET_FOCUSAREA_DOWN_THIRD, "down_third"},
                                      {NET_FOCUSAREA_CUSTOMIZED, "customized"}};
// The values are separate bits, given as numbers rather than named constants, so a mask can hold
// several offers: "manual" and "auto1" together are 0x1 | 0x2 = 0x3. A new word needs the next
// free bit, 0x2000.
const TApiWord katWhiteBalanceWords[] = {
    {0x1, "manual"},      {0x2, "auto1"},          {0x4, "auto2"},          {0x8, "lock"},
    {0x10, "fluorescent"}, {0x20, "incandescent"}, {0x40, "warmlight"},     {0x80, "sunlight"},
    {0x100, "coldlight"}, {0x200, "outdoordaylight"}, {0x400, "outdoorcloudy"}, {0x800, "outdoornight"},
    {0x1000, "shadow"},
};
// Serves both the "Mode" and the "Trigger" row of the day/night group, so a word added here
// becomes known to both.
const TApiWord katDayNightWords[] = {{NET_DAYNIGHT_DAY, "day"},         {NET_DAYNIGHT_NIGHT, "night"},
                                     {NET_DAYNIGHT_AUTO_GAIN, "auto_gain"}, {NET_DAYNIGHT_TIME, "time"},
                                     {NET_DAYNIGHT_TRIGGER, "trigger"}, {NET_DAYNIGHT_AUTO_LADR, "auto_ladr"}};
// Shares the NET_DENOISE constants with the 3D table but has no "auto", so NET_DENOISE_AUTO has no
// wire word in a 2D record.
const TApiWord katDenoise2DWords[] = {{NET_DENOISE_CLOSE, "close"}, {NET_DENOISE_OPEN, "open"}};
const TApiWord katDenoise3DWords[] = {
    {NET_DENOISE_CLOSE, "close"}, {NET_DENOISE_OPEN, "open"}, {NET_DENOISE_AUTO, "auto"}};
const TApiWord katDynamicRangeWords[] = {{NET_DR_CLOSE, "close"}, {NET_DR_AUTO, "auto"},
                                         {NET_DR_SLC, "slc"},     {NET_DR_REGION, "region"},
                                         {NET_DR_WDR, "wdr"},     {NET_DR_SMARTIR, "smartir"}};
const TApiWord katBlcRegionWords[] = {{NET_BLC_UP, "up"},         {NET_BLC_DOWN, "down"},
                                      {NET_BLC_LEFT, "left"},     {NET_BLC_RIGHT, "right"},
                                      {NET_BLC_CENTER, "center"}, {NET_BLC_CUSTOM, "custom"}};

const CApiWords kFocusModeWords(katFocusModeWords);
const CApiWords kFocusMinWords(katFocusMinWords);
const CApiWords kFocusAreaWords(katFocusAreaWords);
const CApiWords kWhiteBalanceWords(katWhiteBalanceWords);
const CApiWords kDayNightWords(katDayNightWords);
const CApiWords kDenoise2DWords(katDenoise2DWords);
const CApiWords kDenoise3DWords(katDenoise3DWords);
const CApiWords kDynamicRangeWords(katDynamicRangeWords);
const CApiWords kBlcRegionWords(katBlcRegionWords);

// Wire "0" is day 7, the other days are themselves.
const TIspWeekRule kDayNightWeek = {0, 0};

typedef TNetIspDayNightSwitchCfg TDn;

// The rectangle is tied to the area word: "FocusRoi" is sent only while eFocusRoiArea is
// NET_FOCUSAREA_CUSTOMIZED, and with "centre" or "down_part", for example, the word goes alone.
// IspSup links the area row to its support flag in the record.
const TIspField katFocusFields[] = {
    IspWord("Mode", offsetof(TNetIspFocusCfg, eMode), offsetof(TNetIspFocusCfg, dwModeOpt), kFocusModeWords),
    IspWord("FocusMin", offsetof(TNetIspFocusCfg, eFocusMin), offsetof(TNetIspFocusCfg, dwFocusMinOpt),
            kFocusMinWords),
    IspSup(IspWord("FocusRoiArea", offsetof(TNetIspFocusCfg, eFocusRoiArea),
                   offsetof(TNetIspFocusCfg, dwFocusRoiAreaOpt), kFocusAreaWords, false),
           offsetof(TNetIspFocusCfg, bFocusRoiAreaSup)),
    IspSendIf(IspRect("FocusRoi", offsetof(TNetIspFocusCfg, tFocusRoi)), offsetof(TNetIspFocusCfg, eFocusRoiArea),
              NET_FOCUSAREA_CUSTOMIZED),
};

const TIspField katWhiteBalanceFields[] = {
    IspWord("Mode", offsetof(TNetIspWhiteBalanceCfg, eMode), offsetof(TNetIspWhiteBalanceCfg, dwModeOpt),
            kWhiteBalanceWords),
    IspInt("WBalanceRed", offsetof(TNetIspWhiteBalanceCfg, nWBalanceRed)),
    IspInt("WBalanceBlue", offsetof(TNetIspWhiteBalanceCfg, nWBalanceBlue)),
};

// These offsets count from the start of the whole day/night record, while those in
// katDayTimeFields count from one weekday entry. The element names are the same in both, so only
// the pointer passed along tells them apart: use this array with the record and the other with an
// element of atTime.
const TIspField katAllTimeFields[] = {
    IspRaw("StartTime", offsetof(TDn, achAllStartTime), sizeof(TDn::achAllStartTime)),
    IspRaw("EndTime", offsetof(TDn, achAllEndTime), sizeof(TDn::achAllEndTime)),
};
const TIspField katDayTimeFields[] = {
    IspRaw("StartTime", offsetof(TNetIspDayNightTime, achStartTime), sizeof(TNetIspDayNightTime::achStartTime)),
    IspRaw("EndTime", offsetof(TNetIspDayNightTime, achEndTime), sizeof(TNetIspDayNightTime::achEndTime)),
};

// Fills one weekday entry from its "index" and "enable" attributes and its two time elements, and
// fails when either attribute is absent. The members are stored as they are read, so an entry that
// fails at "enable" may already have a new dwWeekDay.
bool ReadWeekday(const TXmlNode *ptEntry, TNetIspDayNightTime *ptTime)
{
    const char *pszIndex = ApiAttr(ptEntry, "index");
    if (pszIndex == nullptr) {
        return false;
    }
    // Starting from the day already in the entry means that a conversion which stores nothing
    // leaves that day in place.
    u32 dwDay = ptTime->dwWeekDay;
    IspWeekDayFromWire(kDayNightWeek, pszIndex, &dwDay);
    ptTime->dwWeekDay = dwDay;
    const char *pszEnable = ApiAttr(ptEntry, "enable");
    if (pszEnable == nullptr) {
        return false;
    }
    // Only the exact text "true" switches the entry on; "True" or "1" gives 0.
    ptTime->bEnable = strcmp(pszEnable, "true") == 0 ? 1 : 0;
    return IspReadFields(ptEntry, katDayTimeFields, IspCount(katDayTimeFields), ptTime);
}

// One time for the whole week, or the weekday entries (the first "weekday" and the siblings after it).
bool ReadFixedTime(const TXmlNode *ptGroup, void *pvRecord)
{
    TDn *ptCfg = static_cast<TDn *>(pvRecord);
    const TXmlNode *ptFixed = ApiChild(ptGroup, "fixedtime");
    if (ptFixed == nullptr) {
        return false;
    }
    const TXmlNode *ptAll = ApiChild(ptFixed, "All");
    // The presence of "All" decides the branch, not its "enable" value: with enable="false" the
    // read also ends here, and weekday entries are not looked at.
    if (ptAll != nullptr) {
        const char *pszEnable = ApiAttr(ptAll, "enable");
        if (pszEnable == nullptr) {
            return false;
        }
        ptCfg->bAllEnable = strcmp(pszEnable, "true") == 0 ? 1 : 0;
        return IspReadFields(ptAll, katAllTimeFields, IspCount(katAllTimeFields), pvRecord);
    }
    // The count is built up entry by entry below, so it has to start from zero. Without this,
    // reading three entries twice into the same record would leave 6 instead of 3.
    ptCfg->nTimeNum = 0;
    return ApiReadSiblings(ApiChild(ptFixed, "weekday"), nullptr, NET_DAYNIGHT_TIME_MAX, nullptr,
                           [&](const TXmlNode *ptEntry, u32 i) {
                               if (!ReadWeekday(ptEntry, &ptCfg->atTime[i])) {
                                   return false;
                               }
                               // Counted only after the entry has been read in full: if the third
                               // entry fails, nTimeNum stays at 2.
                               ptCfg->nTimeNum++;
                               return true;
                           });
}

// Mirrors ReadFixedTime, but chooses the branch by bAllEnable, so "All" is only ever written with
// enable="true". With the flag at 0 the weekday form is sent instead: nTimeNum = 2 gives num="2"
// and two "weekday" elements, and nTimeNum = 0 gives num="0" and none.
bool WriteFixedTime(CApiReq &r, TXmlNode *ptGroup, const void *pvRecord)
{
    const TDn *ptCfg = static_cast<const TDn *>(pvRecord);
    TXmlNode *ptFixed = r.Group(ptGroup, "fixedtime");
    if (ptCfg->bAllEnable != 0) {
        TXmlNode *ptAll = r.Group(ptFixed, "All");
        r.AttrRaw(ptAll, "enable", "true");
        return IspWriteFields(r, ptAll, katAllTimeFields, IspCount(katAllTimeFields), pvRecord);
    }
    r.Attr(ptFixed, "num", ptCfg->nTimeNum);
    // The loop takes nTimeNum as its only bound. DayNightCountFits, attached to the group below,
    // is what holds the count to NET_DAYNIGHT_TIME_MAX for this branch.
    for (s32 i = 0; i < ptCfg->nTimeNum; i++) {
        const TNetIspDayNightTime &tTime = ptCfg->atTime[i];
        TXmlNode *ptEntry = r.Group(ptFixed, "weekday");
        r.Attr(ptEntry, "index", IspWeekDayToWire(kDayNightWeek, tTime.dwWeekDay));
        r.AttrRaw(ptEntry, "enable", tTime.bEnable != 0 ? "true" : "false");
        IspWriteFields(r, ptEntry, katDayTimeFields, IspCount(katDayTimeFields), &tTime);
    }
    return true;
}

// The weekday entries are only sent without the whole-week time.
bool DayNightCountFits(const void *pvRecord)
{
    const TDn *ptCfg = static_cast<const TDn *>(pvRecord);
    // A count equal to the maximum still fits. With bAllEnable set the count does not matter,
    // because WriteFixedTime returns before it touches nTimeNum or atTime.
    return ptCfg->bAllEnable != 0 || ptCfg->nTimeNum <= NET_DAYNIGHT_TIME_MAX;
}

// Builds a range row from the value's offset alone, taking the minimum and maximum from the next
// two four-byte members: a value at offset 20 has its minimum at 24 and its maximum at 28. Use it
// only for members laid out in that order.
constexpr TIspField Ranged(const char *pszName, size_t nValue)
{
    return IspRange(pszName, nValue, nValue + 4, nValue + 8);
}

const TIspField katDayNightFields[] = {
    IspWord("Mode", offsetof(TDn, eMode), offsetof(TDn, dwModeOpt), kDayNightWords),
    IspWord("Trigger", offsetof(TDn, eTrigger), offsetof(TDn, dwTriggerOpt), kDayNightWords),
    Ranged("SensLevel", offsetof(TDn, nSensLevel)),
    Ranged("GainThreshold", offsetof(TDn, nGainThreshold)),
    Ranged("DelayTime", offsetof(TDn, nDelayTime)),
    Ranged("LightSens", offsetof(TDn, nLightSens)),
    Ranged("LightThr", offsetof(TDn, nLightThr)),
    IspHook(ReadFixedTime, WriteFixedTime),
};
// Tests the "LightThr" triple only; the other four Ranged rows stand on the same layout, so keep
// each value, minimum and maximum together when the record changes.
static_assert(offsetof(TDn, nLightThrMax) == offsetof(TDn, nLightThr) + 8, "value, minimum, maximum in a row");

const TIspField katDenoise2DFields[] = {
    IspWord("Mode2D", offsetof(TNetIspDenoise2DCfg, eMode), offsetof(TNetIspDenoise2DCfg, dwModeOpt),
            kDenoise2DWords),
    IspInt("Level2D", offsetof(TNetIspDenoise2DCfg, nLevel)),
};
// The element names carry the suffix "3D" though the members are plain eMode and nLevel, as with
// "2D" above.
const TIspField katDenoise3DFields[] = {
    IspWord("Mode3D", offsetof(TNetIspDenoise3DCfg, eMode), offsetof(TNetIspDenoise3DCfg, dwModeOpt),
            kDenoise3DWords),
    IspInt("Level3D", offsetof(TNetIspDenoise3DCfg, nLevel)),
};

typedef TNetIspDynamicRegulateCfg TDr;
// The four levels are not tied to the mode. "BlcRegion" is sent only for a custom region type, and
// ISP_NONE stands where the other word rows give an offer mask, since the region type has none in
// this row.
const TIspField katDynamicRegulateFields[] = {
    IspWord("Mode", offsetof(TDr, eMode), offsetof(TDr, dwModeOpt), kDynamicRangeWords),
    IspInt("BlcLevel", offsetof(TDr, nBlcLevel)),
    IspInt("SlcLevel", offsetof(TDr, nSlcLevel)),
    IspInt("WdrLevel", offsetof(TDr, nWdrLevel)),
    IspInt("SmartIrLevel", offsetof(TDr, nSmartIrLevel)),
    IspWord("BlcRegionType", offsetof(TDr, eBlcRegionType), ISP_NONE, kBlcRegionWords),
    IspSendIf(IspRect("BlcRegion", offsetof(TDr, tBlcRegion), true), offsetof(TDr, eBlcRegionType), NET_BLC_CUSTOM),
};

}  // namespace

const TIspGroup kIspFocus = {NET_ISP_FOCUS, "Focus", sizeof(TNetIspFocusCfg), &kOpGetIspCfg1K, &kOpSetIspCfg1K,
                             "NET_GetIspFocusCfg", "NET_SetIspFocusCfg", katFocusFields, IspCount(katFocusFields),
                             nullptr};
const TIspGroup kIspWhiteBalance = {NET_ISP_WHITEBALANCE, "WhiteBalance", sizeof(TNetIspWhiteBalanceCfg),
                                    &kOpGetIspCfg4K, &kOpSetIspCfg4K, "NET_GetIspWhiteBalanceCfg",
                                    "NET_SetIspWhiteBalanceCfg", katWhiteBalanceFields,
                                    IspCount(katWhiteBalanceFields), nullptr};
// The one group in this file with a record check, needed because WriteFixedTime walks an array by
// a count taken from the record.
const TIspGroup kIspDayNightSwitch = {NET_ISP_DAYNIGHTSWITCH, "DayNightSwitch", sizeof(TDn), &kOpGetIspCfg4K,
                                      &kOpSetIspCfg4K, "NET_GetIspDayNightSwitchCfg", "NET_SetIspDayNightSwitchCfg",
                                      katDayNightFields, IspCount(katDayNightFields), DayNightCountFits};
const TIspGroup kIspDenoise2D = {NET_ISP_DENOISE2D, "Denoise2D", sizeof(TNetIspDenoise2DCfg), &kOpGetIspCfg4K,
                                 &kOpSetIspCfg4K, "NET_GetIspTNetIspDenoise2DCfg", "NET_SetIspDenoise2DCfg",
                                 katDenoise2DFields, IspCount(katDenoise2DFields), nullptr};
const TIspGroup kIspDenoise3D = {NET_ISP_DENOISE3D, "Denoise3D", sizeof(TNetIspDenoise3DCfg), &kOpGetIspCfg4K,
                                 &kOpSetIspCfg4K, "NET_GetIspDenoise3DCfg", "NET_SetIspDenoise3DCfg",
                                 katDenoise3DFields, IspCount(katDenoise3DFields), nullptr};
const TIspGroup kIspDynamicRegulate = {NET_ISP_DYNAMICREGULATE, "DynamicRegulate", sizeof(TDr), &kOpGetIspCfg4K,
                                       &kOpSetIspCfg4K, "NET_GetIspDynamicRegulateCfg",
                                       "NET_SetIspDynamicRegulateCfg", katDynamicRegulateFields,
                                       IspCount(katDynamicRegulateFields), nullptr};
