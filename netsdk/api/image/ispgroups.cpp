// The exposure groups (gain, iris, shutter, anti-flicker) and the basic picture settings as table rows.
#include <stddef.h>

#include "api/image/ispgroups.h"
#include "core/memory/memmgr.h"
#include "netsdkimage.h"

namespace {

// Describes five settings groups as data. Each group has an array of field rows, which pair an XML
// element name with the byte offset of a record member, and a TIspGroup that ties the array to a
// group code, the group's element name, the record size and a Get and a Set operation. Values that
// travel as words go through CApiWords tables of number and wire text. There are no read or write
// functions here, so a change of wire format is a change of rows. The layers build on each other
// in order: word arrays, CApiWords objects, field rows, groups.
const TApiWord katManualAutoWords[] = {{NET_ISP_MODE_MANUAL, "manual"}, {NET_ISP_MODE_AUTO, "auto"}};
const TApiWord katIrisWords[] = {{NET_IRIS_DC_AUTO, "dc_irisauto"},
                                 {NET_IRIS_DC_MANUAL, "dc_irismanual"},
                                 {NET_IRIS_P_MANUAL, "p_irismanual"},
                                 {NET_IRIS_P_AUTO, "p_irisauto"}};
const TApiWord katFreqWords[] = {{NET_FREQ_AUTO, "auto"}, {NET_FREQ_50HZ, "50hz"}, {NET_FREQ_60HZ, "60hz"}};

// Each value is a bit of its own, from 0x1 to 0x20000000, so one 32-bit mask can hold several
// offers: "1_7.5" and "1_15" together are 0x4 | 0x10 = 0x14. The two test tables below repeat
// these values with text suited to searching a list, so a new speed needs a row in all three.
const TApiWord katShutterWords[] = {
    {0x1, "1_1"},
    {0x2, "1_2"},
    {0x4, "1_7.5"},
    {0x8, "1_10"},
    {0x10, "1_15"},
    {0x20, "1_20"},
    {0x40, "1_25"},
    {0x80, "1_30"},
    {0x100, "1_50"},
    {0x200, "1_60"},
    {0x400, "1_100"},
    {0x800, "1_120"},
    {0x1000, "1_150"},
    {0x2000, "1_200"},
    {0x4000, "1_240"},
    {0x8000, "1_300"},
    {0x10000, "1_400"},
    {0x20000, "1_480"},
    {0x40000, "1_960"},
    {0x80000, "1_1024"},
    {0x100000, "1_1250"},
    {0x200000, "1_1500"},
    {0x400000, "1_2000"},
    {0x800000, "1_3000"},
    {0x1000000, "1_4000"},
    {0x2000000, "1_8000"},
    {0x4000000, "1_16000"},
    {0x8000000, "1_30000"},
    {0x10000000, "1_100000"},
    {0x20000000, "1_124000"},
};

// The recorder's option lists are tested word by word as substrings; most shutter words carry a following
// comma so that "1_1" does not match inside "1_10", which drops the last word of a list for those tests.
const TApiWord katShutterMinTests[] = {
    {0x1, "1_1,"},
    {0x2, "1_2,"},
    {0x4, "1_7.5"},
    {0x8, "1_10,"},
    {0x10, "1_15,"},
    {0x20, "1_20,"},
    {0x40, "1_25,"},
    {0x80, "1_30,"},
    {0x100, "1_50,"},
    {0x200, "1_60,"},
    {0x400, "1_100,"},
    {0x800, "1_120,"},
    {0x1000, "1_150,"},
    {0x2000, "1_200,"},
    {0x4000, "1_240,"},
    {0x8000, "1_300,"},
    {0x10000, "1_400,"},
    {0x20000, "1_480,"},
    {0x40000, "1_960,"},
    {0x80000, "1_1024,"},
    {0x100000, "1_1250,"},
    {0x200000, "1_1500,"},
    {0x400000, "1_2000,"},
    {0x800000, "1_3000,"},
    {0x1000000, "1_4000,"},
    {0x2000000, "1_8000,"},
    {0x4000000, "1_16000"},
    {0x8000000, "1_30000"},
    {0x10000000, "1_100000"},
    {0x20000000, "1_124000"},
};
// Differs from the table above in one row: "1_8000" stands without its comma, so it is also found
// at the end of a list. In "1_4000,1_8000" this table finds 0x2000000, while the other looks for
// "1_8000,". No other word here begins with "1_8000", so the bare form cannot match inside a
// longer one.
const TApiWord katShutterLevelTests[] = {
    {0x1, "1_1,"},
    {0x2, "1_2,"},
    {0x4, "1_7.5"},
    {0x8, "1_10,"},
    {0x10, "1_15,"},
    {0x20, "1_20,"},
    {0x40, "1_25,"},
    {0x80, "1_30,"},
    {0x100, "1_50,"},
    {0x200, "1_60,"},
    {0x400, "1_100,"},
    {0x800, "1_120,"},
    {0x1000, "1_150,"},
    {0x2000, "1_200,"},
    {0x4000, "1_240,"},
    {0x8000, "1_300,"},
    {0x10000, "1_400,"},
    {0x20000, "1_480,"},
    {0x40000, "1_960,"},
    {0x80000, "1_1024,"},
    {0x100000, "1_1250,"},
    {0x200000, "1_1500,"},
    {0x400000, "1_2000,"},
    {0x800000, "1_3000,"},
    {0x1000000, "1_4000,"},
    {0x2000000, "1_8000"},
    {0x4000000, "1_16000"},
    {0x8000000, "1_30000"},
    {0x10000000, "1_100000"},
    {0x20000000, "1_124000"},
};

// The field rows take these objects by name, so they must stay between the arrays they wrap and
// the rows that use them.
const CApiWords kManualAutoWords(katManualAutoWords);
const CApiWords kIrisWords(katIrisWords);
const CApiWords kFreqWords(katFreqWords);
const CApiWords kShutterWords(katShutterWords);
const CApiWords kShutterMinTests(katShutterMinTests);
const CApiWords kShutterLevelTests(katShutterLevelTests);

// Offsets are plain numbers to the compiler: a row taken from another record type would still
// build but reach the wrong bytes. Keep the type in offsetof the same as the one in the group's
// sizeof.
const TIspField katImageParamFields[] = {
    IspInt("Brightness", offsetof(TNetIspCfg, nBrightness)),
    IspInt("Contrast", offsetof(TNetIspCfg, nContrast)),
    IspInt("Saturation", offsetof(TNetIspCfg, nSaturation)),
    IspInt("Sharpness", offsetof(TNetIspCfg, nSharpness)),
};

// Neither level hangs on the mode through IspSendIf, unlike the shutter rows below, so no row here
// is tied to manual or automatic gain.
const TIspField katGainFields[] = {
    IspWord("Mode", offsetof(TNetIspGainCfg, eMode), offsetof(TNetIspGainCfg, dwModeOpt), kManualAutoWords),
    IspInt("GainLevel", offsetof(TNetIspGainCfg, nGainLevel)),
    IspInt("GainMax", offsetof(TNetIspGainCfg, nGainMax)),
};

const TIspField katIrisFields[] = {
    IspWord("Mode", offsetof(TNetIspIrisCfg, eMode), offsetof(TNetIspIrisCfg, dwModeOpt), kIrisWords),
    IspInt("IrisSize", offsetof(TNetIspIrisCfg, nIrisSize)),
    IspInt("IrisLevel", offsetof(TNetIspIrisCfg, nIrisLevel)),
};

// A manual shutter sends its fixed time, an automatic one its limit; any other mode an empty group.
const TIspField katShutterFields[] = {
    IspWord("Mode", offsetof(TNetIspShutterCfg, eMode), offsetof(TNetIspShutterCfg, dwModeOpt), kManualAutoWords),
    IspSendIf(IspWord("ShutterMin", offsetof(TNetIspShutterCfg, eShutterMin),
                      offsetof(TNetIspShutterCfg, dwShutterMinOpt), kShutterWords, true, &kShutterMinTests),
              offsetof(TNetIspShutterCfg, eMode), NET_ISP_MODE_AUTO),
    IspSendIf(IspWord("ShutterLevel", offsetof(TNetIspShutterCfg, eShutterLevel),
                      offsetof(TNetIspShutterCfg, dwShutterLevelOpt), kShutterWords, true, &kShutterLevelTests),
              offsetof(TNetIspShutterCfg, eMode), NET_ISP_MODE_MANUAL),
};

const TIspField katFreqModeFields[] = {
    IspWord("Mode", offsetof(TNetIspFreqModeCfg, eMode), offsetof(TNetIspFreqModeCfg, dwModeOpt), kFreqWords),
};

}  // namespace

// A namespace-scope const is private to its source file by default; the extern declarations in
// ispgroups.h give these groups external linkage, so that include must stay. The closing nullptr
// means that the group has no record check of its own.
const TIspGroup kIspImageParam = {NET_ISP_IMAGEPARAM, "ImageParam", sizeof(TNetIspCfg), &kOpGetIspCfg1K,
                                  &kOpSetIspCfg1K, "NET_GetIspCfg", "NET_SetIspCfg", katImageParamFields,
                                  IspCount(katImageParamFields), nullptr};
const TIspGroup kIspGain = {NET_ISP_GAIN, "Gain", sizeof(TNetIspGainCfg), &kOpGetIspCfg1K, &kOpSetIspCfg1K,
                            "NET_GetIspGainCfg", "NET_SetIspGainCfg", katGainFields, IspCount(katGainFields), nullptr};
const TIspGroup kIspIris = {NET_ISP_IRIS, "Iris", sizeof(TNetIspIrisCfg), &kOpGetIspCfg1K, &kOpSetIspCfg1K,
                            "NET_GetIspIrisCfg", "NET_SetIspIrisCfg", katIrisFields, IspCount(katIrisFields), nullptr};
const TIspGroup kIspShutter = {NET_ISP_SHUTTER, "Shutter", sizeof(TNetIspShutterCfg), &kOpGetIspCfg4K,
                               &kOpSetIspCfg4K, "NET_GetIspShutterCfg", "NET_SetIspShutterCfg", katShutterFields,
                               IspCount(katShutterFields), nullptr};
const TIspGroup kIspFreqMode = {NET_ISP_FREQMODE, "FreqMode", sizeof(TNetIspFreqModeCfg), &kOpGetIspCfg4K,
                                &kOpSetIspCfg4K, "NET_GetIspFreqModeCfg", "NET_SetIspFreqModeCfg",
                                katFreqModeFields, IspCount(katFreqModeFields), nullptr};
