// The mode groups: one mode word and a few levels each (enhancement, stabiliser, combined HDR, double lens,
// all-automatic and professional exposure).
#include <stddef.h>

#include "api/image/ispgroups.h"
#include "netsdkimage.h"

namespace {

// Describes six groups that are each built around one mode word, some with a few levels and one
// with a rectangle. Their records begin alike, with channel, offered modes and chosen mode, so
// ModeOf can make the first row for each of them from fixed offsets. The rows after it use
// offsetof on the group's own record. Each TIspGroup then joins a row array to its record size and
// its Get and Set operations.
const TApiWord katEnhanceWords[] = {{NET_ENHANCE_CLOSE, "close"},
                                    {NET_ENHANCE_ADAPTIVE, "adaptive"},
                                    {NET_ENHANCE_DEHAZE, "dehaze"},
                                    {NET_ENHANCE_WDR, "wdr"},
                                    {NET_ENHANCE_DEHAZE_OPTICS, "dehaze_optics"}};
// Used by four of the groups below through kSwitchWords, so a change to these two words reaches
// all four.
const TApiWord katSwitchWords[] = {{NET_ISP_SWITCH_CLOSE, "close"}, {NET_ISP_SWITCH_OPEN, "open"}};
const TApiWord katHdrWords[] = {
    {NET_HDR_CLOSE, "close"}, {NET_HDR_MODE1, "mode1"}, {NET_HDR_MODE2, "mode2"}, {NET_HDR_MODE3, "mode3"}};

const CApiWords kEnhanceWords(katEnhanceWords);
const CApiWords kSwitchWords(katSwitchWords);
const CApiWords kHdrWords(katHdrWords);

// The mode of a record that begins nChnId, dwModeOpt, eMode.
constexpr TIspField ModeOf(const CApiWords &tWords)
{
    // ModeOf is not told the record type, so it cannot use offsetof. Three four-byte members in a
    // row put nChnId at 0, dwModeOpt at 4 and eMode at 8.
    return IspWord("Mode", 8, 4, tWords);
}

const TIspField katEnhanceFields[] = {
    ModeOf(kEnhanceWords),
    IspInt("DigDynRgLevel", offsetof(TNetIspImageEnhanceCfg, nDigDynRgLevel)),
    IspInt("AdapGammaLevel", offsetof(TNetIspImageEnhanceCfg, nAdapGammaLevel)),
    IspInt("DefogLevel", offsetof(TNetIspImageEnhanceCfg, nDefogLevel)),
};
const TIspField katStablizerFields[] = {
    ModeOf(kSwitchWords),
    IspInt("StablLevel", offsetof(TNetIspStablizerCfg, nStablLevel)),
};
const TIspField katCombinHdrFields[] = {
    ModeOf(kHdrWords),
    IspInt("CombinHdrLevel", offsetof(TNetIspCombinHdrCfg, nCombinHdrLevel)),
};
// Shared by the double lens and the all-automatic exposure group. This works because the row
// touches only the common head; a row for a further member would apply to both records and needs a
// separate array.
const TIspField katSwitchFields[] = {ModeOf(kSwitchWords)};
const TIspField katProExposureFields[] = {
    ModeOf(kSwitchWords),
    IspInt("ExposureLevel", offsetof(TNetIspProExposureCfg, nExposureLevel)),
    IspInt("ExposureSpeed", offsetof(TNetIspProExposureCfg, nExposureSpeed)),
    IspRect("ExposureWindow", offsetof(TNetIspProExposureCfg, tExposureWindow), true),
};

// Checks the offsets 4 and 8 on one record as the model for the rest. A member put before eMode in
// another of these records would not be caught here, so keep the head the same in all of them.
static_assert(offsetof(TNetIspProExposureCfg, eMode) == 8 && offsetof(TNetIspProExposureCfg, dwModeOpt) == 4,
              "mode groups share the head of the record");

}  // namespace

// The groups here pair the 1K Get operation with the 4K Set operation, so the two pointers are
// meant to differ within a row.
const TIspGroup kIspImageEnhance = {NET_ISP_IMAGEENHANCE, "ImageEnhance", sizeof(TNetIspImageEnhanceCfg),
                                    &kOpGetIspCfg1K, &kOpSetIspCfg4K, "NET_GetIspImageEnhanceCfg",
                                    "NET_SetIspImageEnhanceCfg", katEnhanceFields, IspCount(katEnhanceFields),
                                    nullptr};
const TIspGroup kIspStablizer = {NET_ISP_STABLIZER, "Stablizer", sizeof(TNetIspStablizerCfg), &kOpGetIspCfg1K,
                                 &kOpSetIspCfg4K, "NET_GetIspStablizerCfg", "NET_SetIspStablizerCfg",
                                 katStablizerFields, IspCount(katStablizerFields), nullptr};
const TIspGroup kIspCombinHdr = {NET_ISP_COMBINHDR, "CombinHdr", sizeof(TNetIspCombinHdrCfg), &kOpGetIspCfg1K,
                                 &kOpSetIspCfg4K, "NET_GetIspCombinHdrCfg", "NET_SetIspCombinHdrCfg",
                                 katCombinHdrFields, IspCount(katCombinHdrFields), nullptr};
const TIspGroup kIspDoubleLensMode = {NET_ISP_DOUBLELENSMODE, "DoubleLensMode", sizeof(TNetIspDoubleLensModeCfg),
                                      &kOpGetIspCfg1K, &kOpSetIspCfg4K, "NET_GetIspDoubleLensModeCfg",
                                      "NET_SetIspDoubleLensModeCfg", katSwitchFields, IspCount(katSwitchFields),
                                      nullptr};
const TIspGroup kIspExpAllAuto = {NET_ISP_EXPALLAUTO, "ExpAllAuto", sizeof(TNetIspExpAllAutoCfg), &kOpGetIspCfg1K,
                                  &kOpSetIspCfg4K, "NET_GetIspExpAllAutoCfg", "NET_SetIspExpAllAutoCfg",
                                  katSwitchFields, IspCount(katSwitchFields), nullptr};
const TIspGroup kIspProExposure = {NET_ISP_PROEXPOSURE, "ProExposure", sizeof(TNetIspProExposureCfg),
                                   &kOpGetIspCfg1K, &kOpSetIspCfg4K, "NET_GetProExposureCfg",
                                   "NET_SetProExposureCfg", katProExposureFields, IspCount(katProExposureFields),
                                   nullptr};
