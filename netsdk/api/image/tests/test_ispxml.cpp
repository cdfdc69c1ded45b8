// The image groups' shared reader and writer through their tables: one table of Get rows (answer, record
// before and after, result) and one of Set rows (record, children sent in order). Later groups add rows.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/image/ispgroups.h"
#include "apixmltest.h"
#include "core/memory/memmgr.h"

namespace {

// Exercises the image settings messages without a device: answers held in strings go through the
// parsers into records, and records go through the builders into request text. Each group is
// described by a TIspGroup table, so one loop per direction can drive groups with very different
// record layouts. Parsing checks compare the whole record as well as the return value, because a
// parser that fails may already have stored part of the answer. Building checks compare the
// request line and the XML text exactly, so element order, tabs and line ends all count. The last
// tests cover the Get request's group mask and the capability query, whose answer fills a
// TNetIspCap.
class IspXml : public ApiXmlTest {};

// Every group record is a row of 32-bit fields.
typedef std::vector<u32> TFields;

// Wraps one group's XML in the declaration and the GetIspCfgResp root that the parser looks for.
// Rows that test a broken document, a different root or an empty answer pass their own raw string
// instead, since this wrapper would put a correct root around them.
std::string IspAnswer(const std::string &strInner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GetIspCfgResp>" + strInner + "</GetIspCfgResp>\n";
}

// One parse case. The record is given before and after because parsing merges into what is already
// there: what the answer leaves out may have to survive, and that can be checked only against a
// known starting value.
struct TIspGetRow {
    // Streamed into each assertion, since the rows share one loop and a failure's source line
    // alone would not tell which row broke.
    const char *pszName;
    const TIspGroup *ptGroup;
    std::string strAnswer;
    // Starting values are often odd on purpose, such as 77 or 55, so that a kept field can be told
    // from one that was set to 0.
    TFields tBefore;
    // The complete record expected afterwards, including field 0, the channel, which the parser
    // leaves alone. For rows that return 0 it lists whatever was stored before the parse stopped.
    TFields tAfter;
    // 1 when the elements and attributes the group insists on were found, otherwise 0. A value
    // that is merely unknown or not a number does not make it 0.
    int nRet;
};

const std::string kShutterOpt = "<ShutterMin opt=\"1_1\">x</ShutterMin><ShutterLevel opt=\"1_1\">x</ShutterLevel>";

// Pins down the merge rules of the shared parser. A mode word that is not known, including one in
// another letter case such as Auto, keeps the old mode. A missing opt attribute fails the group,
// while an empty one is accepted and offers nothing. A missing plain number keeps its field, but
// text that is no number stores 0: GainLevel abc turns 9 into 0, while the absent GainMax stays
// 77.
TEST_F(IspXml, GetRows)
{
    const u32 Z = 0;
    // Infrared start record, filled with 9 so that untouched fields show. After the mode come the
    // form (1 for one level, 0 for far and near), then value, max and min for the single level,
    // for far and for near. The parser takes min before max: a Level of 2 with max but no min
    // stores form 1 and value 2, then stops with max still 9.
    const TFields IR0 = {1, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    // Field order follows each group's record and not a common pattern, so check it before adding
    // a row. Infrared keeps value, max, min; laser intensity keeps value, min, max; demist keeps
    // min, max, value. In groups with a mode, the offered words are ORed into a mask next to the
    // current mode's bit: with manual as 1 and auto as 2, an opt of manual,auto gives 3, and an
    // old mask of 0x100 offered auto becomes 0x102. Negative numbers are written like -3u because
    // a plain -3 would be a narrowing error in a list of u32.
    const TIspGetRow atRows[] = {
        {"gain manual,auto reads auto", &kIspGain,
         IspAnswer("<Gain><Mode opt=\"manual,auto\">auto</Mode><GainLevel>40</GainLevel><GainMax>90</GainMax></Gain>"),
         {7, 0, 0, 0, 0}, {7, 3, 2, 40, 90}, 1},
        {"offered bits add to the mask", &kIspGain, IspAnswer("<Gain><Mode opt=\"auto\">manual</Mode></Gain>"),
         {7, 0x100, 2, 5, 6}, {7, 0x102, 1, 5, 6}, 1},
        {"other case keeps the mode", &kIspGain, IspAnswer("<Gain><Mode opt=\"manual,auto\">Auto</Mode></Gain>"),
         {7, 0, 1, 0, 0}, {7, 3, 1, 0, 0}, 1},
        {"gain without GainMax keeps it", &kIspGain,
         IspAnswer("<Gain><Mode opt=\"\">auto</Mode><GainLevel>abc</GainLevel></Gain>"), {1, 0, 0, 9, 77},
         {1, 0, 2, 0, 77}, 1},
        {"no group element", &kIspGain, IspAnswer("<Iris><Mode opt=\"manual\">manual</Mode></Iris>"),
         {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, 0},
        {"mode without opt", &kIspIris, IspAnswer("<Iris><Mode>dc_irisauto</Mode><IrisSize>3</IrisSize></Iris>"),
         {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, 0},
        {"no mode", &kIspGain, IspAnswer("<Gain><GainLevel>3</GainLevel></Gain>"), {1, 0, 0, 0, 0},
         {1, 0, 0, 0, 0}, 0},
        {"iris", &kIspIris,
         IspAnswer("<Iris><Mode opt=\"dc_irisauto,p_irisauto\">p_irisauto</Mode><IrisSize>-3</IrisSize>"
                   "<IrisLevel>12</IrisLevel></Iris>"),
         {2, 0, 0, 0, 0}, {2, 9, 8, -3u, 12}, 1},
        {"shutter min 1_10", &kIspShutter,
         IspAnswer("<Shutter><Mode opt=\"manual,auto\">auto</Mode><ShutterMin opt=\"1_10,\">1_10</ShutterMin>"
                   "<ShutterLevel opt=\"\">1_7.5</ShutterLevel></Shutter>"),
         {3, 0, 0, 0, 0, 0, 0}, {3, 3, 2, 0x8, 0x8, 0, 0x4}, 1},
        {"shutter opt words with commas", &kIspShutter,
         IspAnswer("<Shutter><Mode opt=\"auto\">auto</Mode><ShutterMin opt=\"1_1,1_10,1_100000\">none</ShutterMin>"
                   "<ShutterLevel opt=\"1_10,1_1\">1_1</ShutterLevel></Shutter>"),
         {3, 0, 0, 0, 0, 0, 0}, {3, 2, 2, 0x10000009, 0, 0x8, 0x1}, 1},
        {"a list ending in 1_8000", &kIspShutter,
         IspAnswer("<Shutter><Mode opt=\"auto\">auto</Mode><ShutterMin opt=\"1_4000,1_8000\">1_8000</ShutterMin>"
                   "<ShutterLevel opt=\"1_4000,1_8000\">1_8000</ShutterLevel></Shutter>"),
         {3, 0, 0, 0, 0, 0, 0}, {3, 2, 2, 0x1000000, 0x2000000, 0x3000000, 0x2000000}, 1},
        {"shutter without ShutterLevel", &kIspShutter,
         IspAnswer("<Shutter><Mode opt=\"auto\">auto</Mode><ShutterMin opt=\"1_1\">1_1</ShutterMin></Shutter>"),
         {3, 0, 0, 0, 0, 0, 0}, {3, 2, 2, 0, 1, 0, 0}, 0},
        {"shutter level without opt", &kIspShutter,
         IspAnswer("<Shutter><Mode opt=\"auto\">auto</Mode><ShutterMin opt=\"1_1\">1_1</ShutterMin>"
                   "<ShutterLevel>1_1</ShutterLevel></Shutter>"),
         {3, 0, 0, 0, 0, 0, 0}, {3, 2, 2, 0, 1, 0, 0}, 0},
        {"freq mode", &kIspFreqMode, IspAnswer("<FreqMode><Mode opt=\"50hz,60hz\">60hz</Mode></FreqMode>"),
         {4, 0, 0}, {4, 6, 4}, 1},
        {"basic settings keep a missing Sharpness", &kIspImageParam,
         IspAnswer("<ImageParam><Brightness>300</Brightness><Contrast>-1</Contrast><Saturation>x</Saturation>"
                   "</ImageParam>"),
         {1, 0, 0, 9, 55}, {1, 300, -1u, 0, 55}, 1},
        {"not well-formed", &kIspGain, "<GetIspCfgResp><Gain><Mode opt=\"a\">auto</Gain>", {1, 0, 0, 0, 0},
         {1, 0, 0, 0, 0}, 0},
        {"wrong root", &kIspGain, "<SetIspCfgResp><Gain><Mode opt=\"auto\">auto</Mode></Gain></SetIspCfgResp>",
         {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, 0},
        {"empty", &kIspFreqMode, "", {1, 0, 0}, {1, 0, 0}, 0},
        {"group is text", &kIspFreqMode, IspAnswer("<FreqMode>auto</FreqMode>"), {1, Z, 0}, {1, 0, 0}, 0},
        {"dehaze_optics offers dehaze too", &kIspImageEnhance,
         IspAnswer("<ImageEnhance><Mode opt=\"dehaze_optics\">dehaze_optics</Mode><DigDynRgLevel>5</DigDynRgLevel>"
                   "<AdapGammaLevel>6</AdapGammaLevel><DefogLevel>7</DefogLevel></ImageEnhance>"),
         {1, 0, 0, 0, 0, 0}, {1, 20, 16, 5, 6, 7}, 1},
        {"stabiliser", &kIspStablizer, IspAnswer("<Stablizer><Mode opt=\"close,open\">close</Mode></Stablizer>"),
         {1, 0, 0, 9}, {1, 3, 1, 9}, 1},
        {"combined hdr", &kIspCombinHdr,
         IspAnswer("<CombinHdr><Mode opt=\"close,mode3\">mode3</Mode><CombinHdrLevel>-2</CombinHdrLevel></CombinHdr>"),
         {1, 0, 0, 0}, {1, 9, 8, -2u}, 1},
        {"double lens open", &kIspDoubleLensMode,
         IspAnswer("<DoubleLensMode><Mode opt=\"close,open\">open</Mode></DoubleLensMode>"), {1, 0, 0}, {1, 3, 2}, 1},
        {"all-auto exposure without opt", &kIspExpAllAuto, IspAnswer("<ExpAllAuto><Mode>open</Mode></ExpAllAuto>"),
         {1, 0, 0}, {1, 0, 0}, 0},
        {"exposure window read by name, level kept", &kIspProExposure,
         IspAnswer("<ProExposure><Mode opt=\"close,open\">open</Mode><ExposureSpeed>4</ExposureSpeed>"
                   "<ExposureWindow><H>200</H><W>300</W><Y>20</Y></ExposureWindow></ProExposure>"),
         {1, 0, 0, 55, 0, 7, 0, 0, 0}, {1, 3, 2, 55, 4, 7, 20, 300, 200}, 1},
        {"exposure without its window", &kIspProExposure,
         IspAnswer("<ProExposure><Mode opt=\"open\">open</Mode><ExposureLevel>9</ExposureLevel></ProExposure>"),
         {1, 0, 0, 0, 0, 1, 2, 3, 4}, {1, 2, 2, 9, 0, 1, 2, 3, 4}, 0},
        {"focus 10m, no area: area kept, rectangle read", &kIspFocus,
         IspAnswer("<Focus><Mode opt=\"manual,lock\">lock</Mode><FocusMin opt=\"1m,10m\">10m</FocusMin>"
                   "<FocusRoi><X>5</X><H>6</H></FocusRoi></Focus>"),
         {1, 0, 0, 0, 0, 7, 8, 9, 1, 2, 3, 4}, {1, 9, 8, 18, 16, 7, 8, 9, 5, 2, 3, 6}, 1},
        {"focus area with support and offers", &kIspFocus,
         IspAnswer("<Focus><Mode opt=\"\">x</Mode><FocusMin opt=\"\">x</FocusMin>"
                   "<FocusRoiArea support=\"true\" opt=\"centre,customized\">customized</FocusRoiArea></Focus>"),
         {1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}, {1, 0, 0, 0, 0, 1, 17, 16, 1, 2, 3, 4}, 1},
        {"focus area without support", &kIspFocus,
         IspAnswer("<Focus><Mode opt=\"\">x</Mode><FocusMin opt=\"\">x</FocusMin>"
                   "<FocusRoiArea opt=\"centre\">centre</FocusRoiArea></Focus>"),
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"focus without FocusMin", &kIspFocus, IspAnswer("<Focus><Mode opt=\"manual\">manual</Mode></Focus>"),
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"white balance sunlight, red kept", &kIspWhiteBalance,
         IspAnswer("<WhiteBalance><Mode opt=\"auto1,sunlight,shadow\">sunlight</Mode><WBalanceBlue>-4</WBalanceBlue>"
                   "</WhiteBalance>"),
         {1, 0, 0, 33, 0}, {1, 0x1082, 128, 33, -4u}, 1},
        {"3-D noise reduction auto", &kIspDenoise3D,
         IspAnswer("<Denoise3D><Mode3D opt=\"close,auto\">auto</Mode3D><Level3D>12</Level3D></Denoise3D>"),
         {1, 0, 0, 0}, {1, 5, 4, 12}, 1},
        {"2-D noise reduction keeps its level", &kIspDenoise2D,
         IspAnswer("<Denoise2D><Mode2D opt=\"close,open\">open</Mode2D></Denoise2D>"), {1, 0, 0, 66}, {1, 3, 2, 66},
         1},
        {"dynamic range", &kIspDynamicRegulate,
         IspAnswer("<DynamicRegulate><Mode opt=\"close,wdr\">wdr</Mode><BlcLevel>1</BlcLevel><SlcLevel>2</SlcLevel>"
                   "<WdrLevel>3</WdrLevel><SmartIrLevel>4</SmartIrLevel><BlcRegionType>custom</BlcRegionType>"
                   "<BlcRegion><X>5</X><Y>6</Y><H>8</H><W>7</W></BlcRegion></DynamicRegulate>"),
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 17, 16, 1, 2, 3, 4, 32, 5, 6, 7, 8}, 1},
        {"region middle is kept, region read whatever the type", &kIspDynamicRegulate,
         IspAnswer("<DynamicRegulate><Mode opt=\"close\">close</Mode><BlcRegionType>middle</BlcRegionType>"
                   "<BlcRegion><W>9</W></BlcRegion></DynamicRegulate>"),
         {1, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0, 0, 16, 0, 0, 9, 0}, 1},
        {"no backlight region even in close", &kIspDynamicRegulate,
         IspAnswer("<DynamicRegulate><Mode opt=\"close\">close</Mode><BlcLevel>3</BlcLevel>"
                   "<BlcRegionType>up</BlcRegionType></DynamicRegulate>"),
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 3, 0, 0, 0, 1, 0, 0, 0, 0}, 0},
        {"no region type", &kIspDynamicRegulate,
         IspAnswer("<DynamicRegulate><Mode opt=\"close\">close</Mode><BlcRegion/></DynamicRegulate>"),
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"infrared more_near offers near too, one level", &kIspInfrared,
         IspAnswer("<Infrared><InfaredMode opt=\"more_near\">near</InfaredMode><InfaredLevel><Level min=\"1\" "
                   "max=\"80\">30</Level></InfaredLevel></Infrared>"),
         IR0, {1, 6, 4, 1, 30, 80, 1, 9, 9, 9, 9, 9, 9}, 1},
        {"infrared near alone stores no level", &kIspInfrared,
         IspAnswer("<Infrared><InfaredMode opt=\"\">x</InfaredMode><InfaredLevel/><FarAndNearLevel>"
                   "<Near min=\"0\" max=\"5\">3</Near></FarAndNearLevel></Infrared>"),
         IR0, {1, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 1},
        {"infrared both forms: far and near win", &kIspInfrared,
         IspAnswer("<Infrared><InfaredMode opt=\"far,mid\">mid</InfaredMode><InfaredLevel><Level min=\"1\" "
                   "max=\"2\">2</Level></InfaredLevel><FarAndNearLevel><Far min=\"3\" max=\"4\">4</Far>"
                   "<Near min=\"5\" max=\"6\">6</Near></FarAndNearLevel></Infrared>"),
         IR0, {1, 24, 8, 0, 2, 2, 1, 4, 4, 3, 6, 6, 5}, 1},
        {"infrared level without min", &kIspInfrared,
         IspAnswer("<Infrared><InfaredMode opt=\"\">x</InfaredMode><InfaredLevel><Level max=\"2\">2</Level>"
                   "</InfaredLevel></Infrared>"),
         IR0, {1, 0, 0, 1, 2, 9, 9, 9, 9, 9, 9, 9, 9}, 0},
        {"infrared far without max", &kIspInfrared,
         IspAnswer("<Infrared><InfaredMode opt=\"\">x</InfaredMode><InfaredLevel/><FarAndNearLevel>"
                   "<Far min=\"3\">4</Far></FarAndNearLevel></Infrared>"),
         IR0, {1, 0, 0, 0, 9, 9, 9, 4, 9, 3, 9, 9, 9}, 0},
        {"infrared without its level element", &kIspInfrared,
         IspAnswer("<Infrared><InfaredMode opt=\"\">x</InfaredMode></Infrared>"), IR0, IR0, 0},
        {"flip support TRUE is no support", &kIspFlipAndPlayBack,
         IspAnswer("<FlipAndPlayBack><FlipMode support=\"TRUE\" opt=\"auto\">auto</FlipMode>"
                   "<MirrorMode support=\"true\" opt=\"close,center\">center</MirrorMode>"
                   "<RotateMode support=\"false\" opt=\"non,left\">left</RotateMode>"
                   "<PlayBackMode support=\"true\" opt=\"cvbs_pal,hdmi\">hdmi</PlayBackMode></FlipAndPlayBack>"),
         {1, 7, 0, 0, 7, 0, 0, 7, 0, 0, 7, 0, 0}, {1, 0, 1, 1, 1, 9, 8, 0, 5, 4, 1, 34, 32}, 1},
        {"flip without support", &kIspFlipAndPlayBack,
         IspAnswer("<FlipAndPlayBack><FlipMode opt=\"auto\">auto</FlipMode></FlipAndPlayBack>"),
         {1, 7, 0, 0, 7, 0, 0, 7, 0, 0, 7, 0, 0}, {1, 7, 0, 0, 7, 0, 0, 7, 0, 0, 7, 0, 0}, 0},
        {"laser", &kIspLaser,
         IspAnswer("<Laser><Switch opt=\"close,auto\">auto</Switch><Intensity min=\"1\" max=\"9\">5</Intensity>"
                   "<Mode opt=\"small,manual\">small</Mode><CentradMode support=\"true\" opt=\"auto\">auto"
                   "</CentradMode><CentradModeSpeed support=\"true\" min=\"2\" max=\"8\">3</CentradModeSpeed>"
                   "</Laser>"),
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 5, 4, 5, 1, 9, 18, 2, 1, 1, 1, 1, 2, 8, 3}, 1},
        {"laser centring without support", &kIspLaser,
         IspAnswer("<Laser><Switch opt=\"\">x</Switch><Intensity min=\"1\" max=\"9\">5</Intensity>"
                   "<Mode opt=\"\">x</Mode><CentradMode opt=\"auto\">auto</CentradMode></Laser>"),
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 5, 1, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"lens correction reads Ratio1 and Ratio2", &kIspLdc,
         IspAnswer("<Ldc><Switch opt=\"close,open\">open</Switch><Ratio1 support=\"true\" min=\"0\" max=\"9\">4"
                   "</Ratio1><Ratio2 support=\"false\" min=\"1\" max=\"8\">5</Ratio2><SharpLevel support=\"true\" "
                   "min=\"2\" max=\"7\">6</SharpLevel></Ldc>"),
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 3, 2, 1, 0, 9, 4, 0, 1, 8, 5, 1, 2, 7, 6}, 1},
        {"lens correction without Ratio2", &kIspLdc,
         IspAnswer("<Ldc><Switch opt=\"open\">open</Switch><Ratio1 support=\"true\" min=\"0\" max=\"9\">4"
                   "</Ratio1><Radio2 support=\"true\" min=\"0\" max=\"9\">4</Radio2></Ldc>"),
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 2, 1, 0, 9, 4, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"demist", &kIspDemist,
         IspAnswer("<Demist><Mode opt=\"auto,high\">high</Mode><Time min=\"5\" max=\"60\">30</Time></Demist>"),
         {1, 0, 0, 0, 0, 0}, {1, 17, 16, 5, 60, 30}, 1},
        {"demist time without max", &kIspDemist,
         IspAnswer("<Demist><Mode opt=\"auto\">auto</Mode><Time min=\"5\">30</Time></Demist>"), {1, 0, 0, 0, 0, 0},
         {1, 1, 1, 5, 0, 30}, 0},
    };
    for (const TIspGetRow &r : atRows) {
        // The parser writes through a bare pointer, so a row with too few fields would let it
        // write past the vector. The record size is in bytes, hence the factor 4: the gain row's 5
        // fields must match a record of 20. This has to be an ASSERT, which leaves the test before
        // the parse; an EXPECT would report the mismatch and carry on.
        ASSERT_EQ(r.ptGroup->nRecordSize, r.tBefore.size() * 4) << r.pszName;
        // Works on a copy because the table is const and the parser changes the record in place.
        TFields tRecord = r.tBefore;
        // A result of 0 does not mean an untouched record. Shutter without ShutterLevel returns 0,
        // yet the mode mask, the mode and the ShutterMin value have already been stored, so a
        // caller that needs the old settings after a failure must keep its own copy.
        EXPECT_EQ(r.nRet, ParseXmlGetIspGroupCfg(*r.ptGroup, Text(r.strAnswer), tRecord.data())) << r.pszName;
        // Compares field by field through the vector, which catches a stray write to a
        // neighbouring field as well as a wrong value.
        EXPECT_EQ(r.tAfter, tRecord) << r.pszName;
    }
}

// One build case: a filled record and the exact request it must produce. There is no result column
// because each row here is expected to build; the refusal of a null record is checked after the
// loop.
struct TIspSetRow {
    const char *pszName;
    const TIspGroup *ptGroup;
    // Holds the offered masks and limits too, although they are never sent. Rows give them values
    // such as 0xFF or 31 so that a builder that picked the neighbouring field would produce
    // different text.
    TFields tRecord;
    // The XML from the root's opening tag to its final line end, with one tab per level. Comparing
    // the full text also proves that nothing extra was sent, for instance no Mode element when the
    // mode is 0.
    std::string strRequest;
};

// Pins down what the shared builder sends and what it leaves out. A mode goes out only when it is
// exactly one bit known to that group: gain mode 0 and mode 3 are both dropped while the numbers
// still follow, and bit 4 is auto for Denoise3D but nothing for Denoise2D.
TEST_F(IspXml, SetRows)
{
    // Some children depend on other fields. Shutter mode 1 sends ShutterLevel, mode 2 sends
    // ShutterMin, and another mode leaves an empty Shutter element. A rectangle is sent only for
    // the customized focus area or the custom backlight region. Records hold x, y, width, height
    // but the XML wants H before W, so 10, 20, 300, 200 becomes X 10, Y 20, H 200, W 300. Infrared
    // form 0 sends an empty InfaredLevel followed by Far and Near, while form 2 sends the single
    // Level. Fields are printed as signed, so -2u appears as -2.
    const TIspSetRow atRows[] = {
        {"gain", &kIspGain, {5, 3, 2, 40, -2u},
         "<SetIspCfgReq>\n\t<NvrChnID>5</NvrChnID>\n\t<Gain>\n\t\t<Mode>auto</Mode>\n\t\t<GainLevel>40</GainLevel>\n"
         "\t\t<GainMax>-2</GainMax>\n\t</Gain>\n</SetIspCfgReq>\n"},
        {"gain mode 0 is left out", &kIspGain, {5, 3, 0, 1, 2},
         "<SetIspCfgReq>\n\t<NvrChnID>5</NvrChnID>\n\t<Gain>\n\t\t<GainLevel>1</GainLevel>\n"
         "\t\t<GainMax>2</GainMax>\n\t</Gain>\n</SetIspCfgReq>\n"},
        {"gain mode 3 is left out", &kIspGain, {5, 3, 3, 1, 2},
         "<SetIspCfgReq>\n\t<NvrChnID>5</NvrChnID>\n\t<Gain>\n\t\t<GainLevel>1</GainLevel>\n"
         "\t\t<GainMax>2</GainMax>\n\t</Gain>\n</SetIspCfgReq>\n"},
        {"iris", &kIspIris, {1, 0xF, 4, 7, 8},
         "<SetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<Iris>\n\t\t<Mode>p_irismanual</Mode>\n"
         "\t\t<IrisSize>7</IrisSize>\n\t\t<IrisLevel>8</IrisLevel>\n\t</Iris>\n</SetIspCfgReq>\n"},
        {"manual shutter sends its level", &kIspShutter, {2, 3, 1, 0xFF, 0x8, 0xFF, 0x400},
         "<SetIspCfgReq>\n\t<NvrChnID>2</NvrChnID>\n\t<Shutter>\n\t\t<Mode>manual</Mode>\n"
         "\t\t<ShutterLevel>1_100</ShutterLevel>\n\t</Shutter>\n</SetIspCfgReq>\n"},
        {"auto shutter with two bits sends the mode alone", &kIspShutter, {2, 3, 2, 0, 3, 0, 0x400},
         "<SetIspCfgReq>\n\t<NvrChnID>2</NvrChnID>\n\t<Shutter>\n\t\t<Mode>auto</Mode>\n\t</Shutter>\n"
         "</SetIspCfgReq>\n"},
        {"auto shutter sends its limit", &kIspShutter, {2, 3, 2, 0, 0x20000000, 0, 0x400},
         "<SetIspCfgReq>\n\t<NvrChnID>2</NvrChnID>\n\t<Shutter>\n\t\t<Mode>auto</Mode>\n"
         "\t\t<ShutterMin>1_124000</ShutterMin>\n\t</Shutter>\n</SetIspCfgReq>\n"},
        {"other shutter mode sends an empty group", &kIspShutter, {2, 3, 4, 0, 8, 0, 8},
         "<SetIspCfgReq>\n\t<NvrChnID>2</NvrChnID>\n\t<Shutter/>\n</SetIspCfgReq>\n"},
        {"freq mode", &kIspFreqMode, {9, 7, 2},
         "<SetIspCfgReq>\n\t<NvrChnID>9</NvrChnID>\n\t<FreqMode>\n\t\t<Mode>50hz</Mode>\n\t</FreqMode>\n"
         "</SetIspCfgReq>\n"},
        {"basic settings", &kIspImageParam, {1, 300, -5u, 0, 100},
         "<SetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<ImageParam>\n\t\t<Brightness>300</Brightness>\n"
         "\t\t<Contrast>-5</Contrast>\n\t\t<Saturation>0</Saturation>\n\t\t<Sharpness>100</Sharpness>\n"
         "\t</ImageParam>\n</SetIspCfgReq>\n"},
        {"enhancement mode 0 sends the levels alone", &kIspImageEnhance, {3, 31, 0, 1, -2u, 3},
         "<SetIspCfgReq>\n\t<NvrChnID>3</NvrChnID>\n\t<ImageEnhance>\n\t\t<DigDynRgLevel>1</DigDynRgLevel>\n"
         "\t\t<AdapGammaLevel>-2</AdapGammaLevel>\n\t\t<DefogLevel>3</DefogLevel>\n\t</ImageEnhance>\n"
         "</SetIspCfgReq>\n"},
        {"exposure window height before width", &kIspProExposure, {1, 3, 1, 50, 6, 10, 20, 300, 200},
         "<SetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<ProExposure>\n\t\t<Mode>close</Mode>\n"
         "\t\t<ExposureLevel>50</ExposureLevel>\n\t\t<ExposureSpeed>6</ExposureSpeed>\n\t\t<ExposureWindow>\n"
         "\t\t\t<X>10</X>\n\t\t\t<Y>20</Y>\n\t\t\t<H>200</H>\n\t\t\t<W>300</W>\n\t\t</ExposureWindow>\n"
         "\t</ProExposure>\n</SetIspCfgReq>\n"},
        {"double lens open", &kIspDoubleLensMode, {1, 3, 2},
         "<SetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<DoubleLensMode>\n\t\t<Mode>open</Mode>\n"
         "\t</DoubleLensMode>\n</SetIspCfgReq>\n"},
        {"hdr with two bits", &kIspCombinHdr, {1, 0, 6, 4},
         "<SetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<CombinHdr>\n\t\t<CombinHdrLevel>4</CombinHdrLevel>\n"
         "\t</CombinHdr>\n</SetIspCfgReq>\n"},
        {"focus centre sends no rectangle", &kIspFocus, {1, 0, 2, 0, 16, 1, 0, 1, 10, 20, 300, 200},
         "<SetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<Focus>\n\t\t<Mode>continu_auto</Mode>\n"
         "\t\t<FocusMin>10m</FocusMin>\n\t\t<FocusRoiArea>centre</FocusRoiArea>\n\t</Focus>\n</SetIspCfgReq>\n"},
        {"focus customized sends height before width", &kIspFocus, {1, 0, 0, 0, 0, 0, 0, 16, 10, 20, 300, 200},
         "<SetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<Focus>\n\t\t<FocusRoiArea>customized</FocusRoiArea>\n"
         "\t\t<FocusRoi>\n\t\t\t<X>10</X>\n\t\t\t<Y>20</Y>\n\t\t\t<H>200</H>\n\t\t\t<W>300</W>\n"
         "\t\t</FocusRoi>\n\t</Focus>\n</SetIspCfgReq>\n"},
        {"white balance", &kIspWhiteBalance, {1, 0, 0x1000, 1, 2},
         "<SetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<WhiteBalance>\n\t\t<Mode>shadow</Mode>\n"
         "\t\t<WBalanceRed>1</WBalanceRed>\n\t\t<WBalanceBlue>2</WBalanceBlue>\n\t</WhiteBalance>\n"
         "</SetIspCfgReq>\n"},
        {"3-D auto", &kIspDenoise3D, {1, 0, 4, 9},
         "<SetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<Denoise3D>\n\t\t<Mode3D>auto</Mode3D>\n"
         "\t\t<Level3D>9</Level3D>\n\t</Denoise3D>\n</SetIspCfgReq>\n"},
        {"2-D has no auto", &kIspDenoise2D, {1, 0, 4, 9},
         "<SetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<Denoise2D>\n\t\t<Level2D>9</Level2D>\n"
         "\t</Denoise2D>\n</SetIspCfgReq>\n"},
        {"centre backlight: levels, no region", &kIspDynamicRegulate, {1, 0, 0, 1, 2, 3, 4, 16, 5, 6, 7, 8},
         "<SetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<DynamicRegulate>\n\t\t<BlcLevel>1</BlcLevel>\n"
         "\t\t<SlcLevel>2</SlcLevel>\n\t\t<WdrLevel>3</WdrLevel>\n\t\t<SmartIrLevel>4</SmartIrLevel>\n"
         "\t\t<BlcRegionType>center</BlcRegionType>\n\t</DynamicRegulate>\n</SetIspCfgReq>\n"},
        {"custom backlight region", &kIspDynamicRegulate, {1, 0, 8, 1, 2, 3, 4, 32, 5, 6, 7, 8},
         "<SetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<DynamicRegulate>\n\t\t<Mode>region</Mode>\n"
         "\t\t<BlcLevel>1</BlcLevel>\n\t\t<SlcLevel>2</SlcLevel>\n\t\t<WdrLevel>3</WdrLevel>\n"
         "\t\t<SmartIrLevel>4</SmartIrLevel>\n\t\t<BlcRegionType>custom</BlcRegionType>\n\t\t<BlcRegion>\n"
         "\t\t\t<X>5</X>\n\t\t\t<Y>6</Y>\n\t\t\t<H>8</H>\n\t\t\t<W>7</W>\n\t\t</BlcRegion>\n"
         "\t</DynamicRegulate>\n</SetIspCfgReq>\n"},
        {"infrared far and near after an empty level", &kIspInfrared, {1, 7, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         "<SetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<Infrared>\n\t\t<InfaredMode>far</InfaredMode>\n"
         "\t\t<InfaredLevel/>\n\t\t<FarAndNearLevel>\n\t\t\t<Far>4</Far>\n\t\t\t<Near>7</Near>\n"
         "\t\t</FarAndNearLevel>\n\t</Infrared>\n</SetIspCfgReq>\n"},
        {"infrared one level", &kIspInfrared, {1, 7, 3, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         "<SetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<Infrared>\n\t\t<InfaredLevel>\n\t\t\t<Level>1</Level>\n"
         "\t\t</InfaredLevel>\n\t</Infrared>\n</SetIspCfgReq>\n"},
        {"laser auto, numbers only", &kIspLaser, {1, 7, 4, 5, 1, 9, 7, 8, 1, 3, 2, 1, 2, 8, 3},
         "<SetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<Laser>\n\t\t<Switch>auto</Switch>\n"
         "\t\t<Intensity>5</Intensity>\n\t\t<Mode>auto</Mode>\n\t\t<CentradMode>manual</CentradMode>\n"
         "\t\t<CentradModeSpeed>3</CentradModeSpeed>\n\t</Laser>\n</SetIspCfgReq>\n"},
        {"laser switch 3 left out", &kIspLaser, {1, 7, 3, 5, 1, 9, 0, 0, 1, 3, 0, 1, 2, 8, 3},
         "<SetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<Laser>\n\t\t<Intensity>5</Intensity>\n"
         "\t\t<CentradModeSpeed>3</CentradModeSpeed>\n\t</Laser>\n</SetIspCfgReq>\n"},
        {"lens correction writes Radio1 and Radio2", &kIspLdc, {1, 3, 2, 1, 0, 9, 4, 0, 1, 8, 5, 1, 2, 7, 6},
         "<SetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<Ldc>\n\t\t<Switch>open</Switch>\n\t\t<Radio1>4</Radio1>\n"
         "\t\t<Radio2>5</Radio2>\n\t\t<SharpLevel>6</SharpLevel>\n\t</Ldc>\n</SetIspCfgReq>\n"},
        {"flip and output", &kIspFlipAndPlayBack, {1, 1, 3, 2, 1, 15, 4, 1, 7, 3, 1, 63, 32},
         "<SetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<FlipAndPlayBack>\n\t\t<FlipMode>manual</FlipMode>\n"
         "\t\t<MirrorMode>left_right</MirrorMode>\n\t\t<PlayBackMode>hdmi</PlayBackMode>\n\t</FlipAndPlayBack>\n"
         "</SetIspCfgReq>\n"},
        {"demist", &kIspDemist, {1, 31, 4, 5, 60, 30},
         "<SetIspCfgReq>\n\t<NvrChnID>1</NvrChnID>\n\t<Demist>\n\t\t<Mode>enable</Mode>\n\t\t<Time>30</Time>\n"
         "\t</Demist>\n</SetIspCfgReq>\n"},
    };
    for (const TIspSetRow &r : atRows) {
        // Guards the read in the same way as the parse loop guards its write: the builder takes a
        // bare pointer and would run past the end of a short row.
        ASSERT_EQ(r.ptGroup->nRecordSize, r.tRecord.size() * 4) << r.pszName;
        // The buffer size comes from the group's own Set operation, so a row also shows that the
        // size chosen for that group is large enough for its request.
        const TMsg t = Build(static_cast<int>(r.ptGroup->ptSetOp->dwBufSize), [&](char *p, int n) {
            return BuildXmlSetIspGroupCfg(*r.ptGroup, kBlock, p, n, r.tRecord.data());
        });
        // Stops here if the build failed, because the head and the request text checked below mean
        // something only for a finished message.
        ASSERT_EQ(1, t.nRet) << r.pszName;
        // The path is the same for each group; the group is named only inside the XML.
        EXPECT_EQ("POST /nvrcgi/chnmange/SetIspCfg HTTP/1.1", t.Head()) << r.pszName;
        EXPECT_EQ(r.strRequest, t.Request()) << r.pszName;
        EXPECT_TRUE(WellFormed(t.Body())) << r.pszName;
    }
    // A null record must be refused with 0 rather than read.
    EXPECT_EQ(0, Build(MEMTYPE_1K, [](char *p, int n) { return BuildXmlSetIspGroupCfg(kIspGain, kBlock, p, n, nullptr); })
                     .nRet);
}

// Checks how a mask of groups turns into the NeedMask children of a Get request, first with a
// single bit, then with all 32, and after that the inputs that must be refused.
TEST_F(IspXml, GetRequestNamesEachMaskedGroup)
{
    // A channel of -3 shows that the number is written as signed and passed on without a range
    // check. Only the gain bit is set, so NeedMask must hold the Gain element alone.
    const TMsg t = Build(MEMTYPE_1K, [](char *p, int n) {
        return BuildXmlGetIspGroupCfg(kOpGetIspCfg1K, kBlock, p, n, -3, NET_ISP_GAIN);
    });
    // The text checks that follow need a completed message, so a failed build ends the test.
    ASSERT_EQ(1, t.nRet);
    EXPECT_EQ("POST /nvrcgi/chnmange/GetIspCfg HTTP/1.1", t.Head());
    EXPECT_EQ("<GetIspCfgReq>\n\t<NvrChnID>-3</NvrChnID>\n\t<NeedMask>\n\t\t<Gain>true</Gain>\n\t</NeedMask>\n"
              "</GetIspCfgReq>\n",
              t.Request());
    EXPECT_TRUE(WellFormed(t.Body()));
    // bits above the table name nothing
    const TMsg tAll = Build(MEMTYPE_4K, [](char *p, int n) {
        return BuildXmlGetIspGroupCfg(kOpGetIspCfg4K, kBlock, p, n, 1, 0xFFFFFFFFu);
    });
    ASSERT_EQ(1, tAll.nRet);
    const std::string str = tAll.Request();
    // Two neighbouring elements in one search string check the order as well as the presence: Gain
    // must come straight after ImageParam.
    EXPECT_NE(std::string::npos, str.find("<ImageParam>true</ImageParam>\n\t\t<Gain>true</Gain>"));
    // Including the closing NeedMask tag proves that Demist is the last name written, so the
    // higher bits of 0xFFFFFFFF added nothing after it.
    EXPECT_NE(std::string::npos, str.find("<Ldc>true</Ldc>\n\t\t<Demist>true</Demist>\n\t</NeedMask>"));
    // BuildXmlGetIspCfg takes its parameters through a pointer, and a null one must give 0.
    EXPECT_EQ(0, Build(MEMTYPE_1K, [](char *p, int n) { return BuildXmlGetIspCfg(kBlock, p, n, nullptr); }).nRet);
    // The gain request with its HTTP head does not fit in 100 bytes. The builder has to report
    // that with 0 and not return a message that was cut short.
    EXPECT_EQ(0, Build(100, [](char *p, int n) {
                     return BuildXmlGetIspGroupCfg(kOpGetIspCfg1K, kBlock, p, n, 1, NET_ISP_GAIN);
                 }).nRet);
}

// The capability query goes to a different path from the settings and asks for the ISP part alone.
// The channel travels in NvrChnIDs here, not in NvrChnID as in the Get and Set requests.
TEST_F(IspXml, CapabilityRequestAsksForIsp)
{
    // Only the channel, 4, matters for the request; the other two fields are filled in later from
    // the answer.
    const TNetIspCap tCap = {4, 0, 0};
    const TMsg t = Build(MEMTYPE_4K, [&](char *p, int n) { return BuildXmlGetIspCap(kBlock, p, n, &tCap); });
    ASSERT_EQ(1, t.nRet);
    EXPECT_EQ("POST /nvrcgi/chnmange/GetNvrChnCapList HTTP/1.1", t.Head());
    EXPECT_EQ("<GetNvrChnCapListReq>\n\t<NvrChnIDs>4</NvrChnIDs>\n\t<NeedMask>\n\t\t<ISP>true</ISP>\n\t</NeedMask>\n"
              "</GetNvrChnCapListReq>\n",
              t.Request());
    EXPECT_TRUE(WellFormed(t.Body()));
}

// One capability answer with the result and the two fields expected afterwards. The channel has no
// column because it must stay 3 in each row.
struct TCapRow {
    const char *pszName;
    // Goes inside CapList, so a row decides for itself whether there is no Cap, one or several.
    std::string strCap;
    // Tells whether a Cap element was found, not whether the device supports anything: a failed or
    // absent ISP part still gives 1.
    int nRet;
    // A stored answer is 0 or 1, so 7 here means that the field was not written.
    u32 bSup;
    // One bit for each group answered with true, or 0x99 when the record must be left as it was.
    u32 dwMask;
};

// Pins down when an answer may replace the stored capabilities. The ISP element must carry result
// ok; with fail, with no result or with no ISP element the old values stay and the call still
// returns 1. Callers therefore cannot use the return value to learn whether the record is fresh.
TEST_F(IspXml, CapabilityAnswers)
{
    // The ISP element is left open on purpose so that a row can append more groups; each row that
    // uses it must add the closing tag.
    const std::string kOk = "<ISP result=\"ok\"><Sup>true</Sup><Gain>true</Gain><Iris>false</Iris>";
    // Unlike the mode masks, the capability mask is replaced and not added to. In the first row
    // Gain gives 0x2 and Demist 0x400000, Iris is false and Other is unknown, so 0x99 becomes
    // 0x400002; ORing would have left 0x40009B. An ok answer that names no group therefore clears
    // the mask to 0. Only the first Cap counts: an empty one followed by a full one changes
    // nothing.
    const TCapRow atRows[] = {
        {"ok", "<Cap>" + kOk + "<Demist>true</Demist><Other>true</Other></ISP></Cap>", 1, 1, 0x400002},
        {"fail keeps the record", "<Cap><ISP result=\"fail\"><Sup>true</Sup><Gain>true</Gain></ISP></Cap>", 1, 7, 0x99},
        {"no result keeps the record", "<Cap><ISP><Sup>true</Sup></ISP></Cap>", 1, 7, 0x99},
        {"no ISP", "<Cap><Video/></Cap>", 1, 7, 0x99},
        {"ok without groups clears the mask", "<Cap><ISP result=\"ok\"><Sup>no</Sup></ISP></Cap>", 1, 0, 0},
        {"first Cap only", "<Cap/><Cap>" + kOk + "</ISP></Cap>", 1, 7, 0x99},
        {"no Cap", "", 0, 7, 0x99},
    };
    for (const TCapRow &r : atRows) {
        // Built afresh for each row so that values stored by one answer cannot hide a missing
        // write in the next.
        TNetIspCap tCap = {3, 7, 0x99};
        const std::string str = "<GetNvrChnCapListResp><CapList>" + r.strCap + "</CapList></GetNvrChnCapListResp>";
        EXPECT_EQ(r.nRet, ParseXmlGetIspCap(Text(str), &tCap)) << r.pszName;
        // The channel belongs to the caller and must survive whatever the answer holds.
        EXPECT_EQ(3, tCap.nChnId) << r.pszName;
        EXPECT_EQ(r.bSup, tCap.bSup) << r.pszName;
        EXPECT_EQ(r.dwMask, tCap.dwIspCapMask) << r.pszName;
    }
    TNetIspCap tCap = {3, 7, 0x99};
    // Without a CapList there is no Cap to read, which is a failure, unlike a Cap that merely
    // lacks its ISP part.
    EXPECT_EQ(0, ParseXmlGetIspCap(Text("<GetNvrChnCapListResp/>"), &tCap));
    // The open tags are never closed, so the document is not well-formed and must give 0.
    EXPECT_EQ(0, ParseXmlGetIspCap(Text("<GetNvrChnCapListResp><CapList>"), &tCap));
}

}  // namespace
