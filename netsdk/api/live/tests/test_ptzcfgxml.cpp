// The PTZ configuration builders against hand-written requests and the
// parsers on tables of answers, malformed ones included.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "api/live/ptzcfgxml.h"
#include "apixmltest.h"
#include "core/memory/memmgr.h"

namespace {

// Checks the PTZ preset, cruise and coordinate parsers on written answers, and the requests of
// their builders character by character. Records start with garbage or known numbers, because the
// parsers differ: the preset and cruise ones clear the record first, while the coordinate one
// changes just what it reads. The preset tests compare announced counts with the entries really
// given and look at the whole array, unused tail included. Builders run through a shared helper
// that hands them a buffer of a given size and keeps the result.
class PtzCfgXml : public ApiXmlTest
{
};

// The attributes are passed as text, so the announced number can differ from nEntries or not be a
// number at all. Entry i has id i + 1 and the name "P" with the same number, and its special flag
// is set for odd i. Entry 1 therefore has id 2, name P2 and the flag on.
std::string PresetAnswer(const std::string &strAttrs, int nEntries, const std::string &strEntryTag = "PresetInfo")
{
    std::string str = "<GetPtzCfgResp><PtzPresetAll><PresetList" + strAttrs + ">";
    for (int i = 0; i < nEntries; i++) {
        const std::string strTag = i == 0 ? "PresetInfo" : strEntryTag;
        str += "<" + strTag + "><PresetId>" + std::to_string(i + 1) + "</PresetId><Enable>true</Enable><Name>P" +
               std::to_string(i + 1) + "</Name><Special>" + (i % 2 != 0 ? "true" : "false") + "</Special></" +
               strTag + ">";
    }
    return str + "</PresetList></PtzPresetAll></GetPtzCfgResp>";
}

// Returns a record with no zero byte in it, owned by the caller, so any zero found after a parse
// was put there by the parser.
std::unique_ptr<TNetPtzPresetList> Garbage()
{
    std::unique_ptr<TNetPtzPresetList> p(new TNetPtzPresetList);
    memset(p.get(), 0xAB, sizeof(*p));
    return p;
}

TEST_F(PtzCfgXml, PresetCountsAgainstTheEntriesGiven)
{
    struct {
        const char *pszNum;
        int nEntries;
        int nWantRet;
        s32 nWantNum;
        // Entries that really hold data, which the stored count does not tell: 5 announced with
        // none given stores 5 but fills 0, and -4 is stored as it is with nothing filled.
        int nWantFilled;
    } atCases[] = {
        {"600", 600, 1, 512, 512}, // cut to the record
        {"3", 2, 0, 3, 2},         // too few: a failure, what was read kept
        {"2", 3, 1, 2, 2},         // more than announced: the rest unread
        {"5", 0, 1, 5, 0},         // no entries at all is an empty list
        {"x", 2, 1, 0, 0},         // no number reads as 0
        {"-4", 2, 1, -4, 0},
    };
    for (const auto &c : atCases) {
        SCOPED_TRACE(c.pszNum);
        std::unique_ptr<TNetPtzPresetList> p = Garbage();
        const std::string strAnswer = PresetAnswer(std::string(" max=\"255\" num=\"") + c.pszNum + "\"", c.nEntries);
        EXPECT_EQ(c.nWantRet, ParseXmlGetPtzPresetAll(Text(strAnswer), p.get()));
        EXPECT_EQ(255, p->nMaxNum);
        EXPECT_EQ(c.nWantNum, p->nNum);
        // Walks the full array and not just nNum entries. For 3 announced and 2 given, entries 0
        // and 1 must match and all later ones must be zero. ASSERT ends the test at the first
        // mismatch instead of reporting hundreds.
        for (int i = 0; i < NET_MAX_PTZ_PRESET_NUM; i++) {
            const bool bFilled = i < c.nWantFilled;
            ASSERT_EQ(bFilled ? i + 1 : 0, p->atPreset[i].nPresetId) << i;
            ASSERT_EQ(bFilled ? 1u : 0u, p->atPreset[i].bEnable) << i;
            ASSERT_EQ(bFilled && i % 2 != 0 ? 1u : 0u, p->atPreset[i].bSpecial) << i;
            ASSERT_EQ(bFilled ? "P" + std::to_string(i + 1) : std::string(), p->atPreset[i].achName) << i;
        }
    }
}

TEST_F(PtzCfgXml, PresetEntryFields)
{
    std::unique_ptr<TNetPtzPresetList> p = Garbage();
    // Longer than the 63 characters kept from a name.
    const std::string strLong(70, 'n');
    // a sibling of another name is an entry too; only exactly "true" sets a flag; the name is not converted
    const std::string strAnswer = "<GetPtzCfgResp><PtzPresetAll><PresetList max=\"7\" num=\"3\">"
                                  "<PresetInfo><PresetId>9</PresetId><Enable>TRUE</Enable><Name>" +
                                  strLong +
                                  "</Name><Special>true</Special></PresetInfo>"
                                  "<Other><Name>\xC4\xE3</Name></Other><PresetInfo/>"
                                  "</PresetList></PtzPresetAll></GetPtzCfgResp>";
    ASSERT_EQ(1, ParseXmlGetPtzPresetAll(Text(strAnswer), p.get()));
    EXPECT_EQ(9, p->atPreset[0].nPresetId);
    EXPECT_EQ(0u, p->atPreset[0].bEnable);
    EXPECT_EQ(1u, p->atPreset[0].bSpecial);
    EXPECT_EQ(strLong.substr(0, 63), p->atPreset[0].achName);
    // Index 63 holds the terminator; this is the byte after it, which must be zero too and not a
    // leftover of the 70 characters or the garbage.
    EXPECT_EQ(0, p->atPreset[0].achName[64]);
    // The two bytes are not valid UTF-8, yet they must come through unchanged.
    EXPECT_STREQ("\xC4\xE3", p->atPreset[1].achName);
    // An entry without children still counts and is left zero, so the announced 3 are complete and
    // the parse succeeds.
    EXPECT_EQ(0, p->atPreset[2].nPresetId);
}

TEST_F(PtzCfgXml, MalformedPresetAnswersFail)
{
    // In order: no max, no num, no list, a list outside its parent, a wrong root, a text cut off
    // inside an entry, and an empty text. Both attributes are required, even though a num that is
    // no number is accepted.
    const char *const apszAnswers[] = {
        "<GetPtzCfgResp><PtzPresetAll><PresetList num=\"1\"><PresetInfo/></PresetList></PtzPresetAll></GetPtzCfgResp>",
        "<GetPtzCfgResp><PtzPresetAll><PresetList max=\"1\"><PresetInfo/></PresetList></PtzPresetAll></GetPtzCfgResp>",
        "<GetPtzCfgResp><PtzPresetAll/></GetPtzCfgResp>",
        "<GetPtzCfgResp><PresetList max=\"1\" num=\"0\"/></GetPtzCfgResp>",
        "<OtherResp><PtzPresetAll><PresetList max=\"1\" num=\"0\"/></PtzPresetAll></OtherResp>",
        "<GetPtzCfgResp><PtzPresetAll><PresetList max=\"1\" num=\"1\"><PresetInfo>",
        "",
    };
    for (const char *psz : apszAnswers) {
        std::unique_ptr<TNetPtzPresetList> p = Garbage();
        EXPECT_EQ(0, ParseXmlGetPtzPresetAll(Text(psz), p.get())) << psz;
        EXPECT_EQ(0, p->atPreset[0].nPresetId) << psz; // zeroed whatever happened
    }
    // The answer itself is good, so the 0 is due to the null record.
    EXPECT_EQ(0, ParseXmlGetPtzPresetAll(Text(PresetAnswer(" max=\"1\" num=\"1\"", 1)), nullptr));
}

TEST_F(PtzCfgXml, CruiseAndCoordinateAnswers)
{
    struct {
        const char *pszAnswer;
        int nWantRet;
        s32 nWantMax;
    } atCruise[] = {
        {"<GetPtzCfgResp><PathCruise><PathCruiseList max=\"16\"/></PathCruise></GetPtzCfgResp>", 1, 16},
        {"<GetPtzCfgResp><PathCruise/></GetPtzCfgResp>", 0, 0},
        {"<GetPtzCfgResp><PathCruise><PathCruiseList num=\"16\"/></PathCruise></GetPtzCfgResp>", 0, 0},
        {"<GetPtzCfgResp><PathCruise><PathCruiseList max=\"16\">", 0, 0},
    };
    for (const auto &c : atCruise) {
        // Starting from 7 shows that the maximum is cleared on failure, even when the XML is cut
        // off.
        TNetPathCruiseList t = {7};
        EXPECT_EQ(c.nWantRet, ParseXmlGetPathCruiseAll(Text(c.pszAnswer), &t)) << c.pszAnswer;
        EXPECT_EQ(c.nWantMax, t.nMaxNum) << c.pszAnswer;
    }

    // Unlike the cruise record, this one is not cleared. In the second row Z is missing and keeps
    // its 3, while "six" is present but no number and becomes 0; both still return 1. A caller
    // that needs to notice a missing axis has to preset the record.
    struct {
        const char *pszAnswer;
        int nWantRet;
        TNetPtzCoordinate tWant;
    } atCoord[] = {
        {"<GetPtzCfgResp><Coordinate><X>-5</X><Y>6</Y><Z>7</Z></Coordinate></GetPtzCfgResp>", 1, {-5, 6, 7}},
        {"<GetPtzCfgResp><Coordinate><X>-5</X><Y>six</Y></Coordinate></GetPtzCfgResp>", 1, {-5, 0, 3}},
        {"<GetPtzCfgResp><X>1</X></GetPtzCfgResp>", 0, {1, 2, 3}},
        {"<GetPtzCfgResp><Coordinate><X>1", 0, {1, 2, 3}},
    };
    for (const auto &c : atCoord) {
        TNetPtzCoordinate t = {1, 2, 3};
        EXPECT_EQ(c.nWantRet, ParseXmlGetPtzCoordinateCfg(Text(c.pszAnswer), &t)) << c.pszAnswer;
        EXPECT_EQ(0, memcmp(&c.tWant, &t, sizeof(t))) << c.pszAnswer << ": " << t.nX << "," << t.nY << "," << t.nZ;
    }
}

TEST_F(PtzCfgXml, Requests)
{
    // Each language is a single bit. A value of 0, a mix such as 3 (1 + 2) or the unlisted bit 512
    // leaves out the element, but the request is still built.
    struct {
        u32 eLang;
        const char *pszLanguage;
    } atLang[] = {
        {1, "<Language>simplified_chinese</Language>"}, {2, "<Language>traditional_chinese</Language>"},
        {4, "<Language>english</Language>"},            {8, "<Language>spain</Language>"},
        {16, "<Language>turkey</Language>"},            {32, "<Language>russian</Language>"},
        {64, "<Language>arabic</Language>"},            {128, "<Language>czech</Language>"},
        {256, "<Language>korean</Language>"},           {0, ""},
        {3, ""},                                        {512, ""},
    };
    for (const auto &c : atLang) {
        const TMsg tMsg = Build(PTZCFG_LIST_BUF_SIZE, [&](char *p, int n) {
            return BuildXmlGetPtzPresetAll(kBlock, p, n, 3, c.eLang);
        });
        ASSERT_EQ(1, tMsg.nRet) << c.eLang;
        // The line sits two tabs deep inside NeedMask. Without a language not even a blank line
        // may remain, since the whole text is compared.
        const std::string strLang = *c.pszLanguage != '\0' ? std::string("\t\t") + c.pszLanguage + "\n" : "";
        EXPECT_EQ("<GetPtzCfgReq>\n\t<NvrChnID>3</NvrChnID>\n\t<NeedMask>\n\t\t<PtzPresetAll>true</PtzPresetAll>\n" +
                      strLang + "\t</NeedMask>\n</GetPtzCfgReq>\n",
                  tMsg.Request())
            << c.eLang;
        // Request() is compared without the path, so that is looked up in the head. Its spelling
        // is what the builder sends and must not be tidied here alone.
        EXPECT_NE(std::string::npos, tMsg.Head().find("/nvrcgi/chnmange/GetPtzCfg"));
    }

    struct {
        const char *pszName;
        // These builders share one signature, so a single loop can call them through a pointer.
        // The preset builder takes a language as well and is tested apart.
        int (*fnBuild)(const char *, char *, int, s32);
        int nLen;
        const char *pszWant;
    } atOthers[] = {
        {"cruise", BuildXmlGetPathCruiseAll, PTZCFG_LIST_BUF_SIZE,
         "<GetPtzCfgReq>\n\t<NvrChnID>2</NvrChnID>\n\t<NeedMask>\n\t\t<PathCruise>\n\t\t\t<PathCruiseId>1</PathCruiseId>\n"
         "\t\t</PathCruise>\n\t</NeedMask>\n</GetPtzCfgReq>\n"},
        {"coordinate", BuildXmlGetPtzCoordinateCfg, MEMTYPE_4K,
         "<GetPtzCfgReq>\n\t<NvrChnID>2</NvrChnID>\n\t<NeedMask>\n\t\t<Coordinate>true</Coordinate>\n\t</NeedMask>\n"
         "</GetPtzCfgReq>\n"},
        {"azimuth", BuildXmlSetPtzAzimuthCfg, MEMTYPE_1K,
         "<SetPtzCfgReq>\n\t<NvrChnID>2</NvrChnID>\n\t<Azimuth/>\n</SetPtzCfgReq>\n"},
    };
    for (const auto &c : atOthers) {
        const TMsg tMsg = Build(c.nLen, [&](char *p, int n) { return c.fnBuild(kBlock, p, n, 2); });
        ASSERT_EQ(1, tMsg.nRet) << c.pszName;
        EXPECT_EQ(c.pszWant, tMsg.Request()) << c.pszName;
        EXPECT_TRUE(WellFormed(tMsg.Body())) << c.pszName;
    }
    // a request that does not fit its buffer is refused
    const TMsg tSmall = Build(64, [&](char *p, int n) { return BuildXmlSetPtzAzimuthCfg(kBlock, p, n, 2); });
    EXPECT_EQ(0, tSmall.nRet);
}

} // namespace
