// The monitor outputs' word tables and parsers on their own: the layout words both ways, and tables of
// answers, malformed ones included, for the capability, the layout and the bind list (each record
// sits alone on the heap, so the sanitizer build sees a write past it).
#include <gtest/gtest.h>
#include <stddef.h>
#include <string.h>

#include <memory>
#include <string>

#include "api/live/monitorxml.h"
#include "apixmltest.h"
#include "core/memory/memmgr.h"

namespace {

// Drives the monitor output parsers with XML put together by small helpers, then checks both the
// returned 1 or 0 and what is left in the record. The helpers take the announced count apart from
// the entries they write, so a row can make the two disagree. Before a table row is parsed its
// record is filled with a pattern or known values, which shows whether the parser cleared a field,
// stored it or left it alone. Other tests hand the builders settings they must refuse, and a few
// check exact words or requests.
class MonitorXml : public ApiXmlTest {};

TEST_F(MonitorXml, RecordsKeepTheirWireLayout)
{
    // The layout text starts at 8 and runs to the end, 72 - 8 = 64 bytes, which is 63 characters
    // and the terminator. The capability test relies on that when it expects a long list cut to
    // 63.
    EXPECT_EQ(72u, sizeof(TNetFrameCap));
    EXPECT_EQ(8u, offsetof(TNetFrameCap, achLayoutStyle));
    EXPECT_EQ(22u, sizeof(TNetFrameWindow));
    // Offset 6 is no multiple of four and 22 bytes is no multiple either, so the window record has
    // no alignment padding. Adding or reordering a field moves what callers built against this
    // layout read.
    EXPECT_EQ(6u, offsetof(TNetFrameWindow, nX));
    // The sum is a 34 byte head and 256 windows of 22 bytes: 34 + 5632 = 5666. A changed window
    // size or array bound fails here first.
    EXPECT_EQ(5666u, sizeof(TNetFrameStyle));
    EXPECT_EQ(34u, offsetof(TNetFrameStyle, atWindow));
    // A two byte count and 128 items of 10 bytes make 2 + 1280 = 1282.
    EXPECT_EQ(1282u, sizeof(TNetBindList));
    EXPECT_EQ(2u, offsetof(TNetBindItem, nChnId));
    // A two byte count and 16 items of 32 bytes make 2 + 512 = 514.
    EXPECT_EQ(514u, sizeof(TNetPipParam));
    EXPECT_EQ(32u, sizeof(TNetPipItem));
}

// One table read both ways: what a Set sends for a code, and what a Get makes of a word.
TEST_F(MonitorXml, LayoutWordsBothWays)
{
    // A word with its own entry is matched exactly, case included. Otherwise its leading number
    // counts if it is a known layout, and anything else falls back to 4. So "1_pip" misses "1_PIP"
    // and reads as 1, "16x" reads as 16, and "12" and "abc" both give 4. "65" gives 4 as well,
    // because that code is reached through "3_horizontal" alone.
    struct {
        const char *pszWord;
        s32 nCode;
    } const atGet[] = {
        {"1", 1},   {"2", 4},           {"2_T", 2},   {"3", 4},      {"3_FIX_1A_2B", 3}, {"4", 4},
        {"5_FIX_1A_4B", 5}, {"6", 6},   {"9", 9},     {"12", 4},     {"16", 16},         {"64", 64},
        {"65", 4},  {"3_horizontal", 65}, {"1_PIP", 66}, {"1_pip", 1}, {"16x", 16},       {"abc", 4},
        {"", 4},    {"-1", 4},
    };
    for (const auto &c : atGet) {
        EXPECT_EQ(c.nCode, LayoutCode(c.pszWord)) << c.pszWord;
    }
    // Sending is more lenient than reading: a code without a word goes out as its decimal number,
    // even 67 or -3, while 0 means that no layout is sent at all.
    struct {
        s32 nCode;
        const char *pszWord;  // null: no element
    } const atSet[] = {
        {0, nullptr}, {1, "1"}, {2, "2_T"}, {3, "3_FIX_1A_2B"}, {4, "4"}, {5, "5_FIX_1A_4B"}, {12, "12"},
        {16, "16"}, {65, "3_horizontal"}, {66, "1_PIP"}, {67, "67"}, {-3, "-3"},
    };
    for (const auto &c : atSet) {
        // Room for the number form of a code. The longest s32, -2147483648, takes 11 characters
        // and a terminator. The buffer has to outlive the returned word, which may point into it.
        char achNum[16] = "";
        const char *pszWord = LayoutWord(c.nCode, achNum, sizeof(achNum));
        // EXPECT_STREQ takes two null pointers as equal but tells null from an empty string, so
        // the row for code 0 really demands null.
        EXPECT_STREQ(c.pszWord, pszWord) << c.nCode;
        // every word a Set sends reads back as its code, unless the code is no layout the recorder knows
        if (pszWord != nullptr && c.nCode != 12 && c.nCode != 67 && c.nCode != -3) {
            // The excluded codes do not survive the round trip: 12 is sent as "12", which the
            // first table shows coming back as 4.
            EXPECT_EQ(c.nCode, LayoutCode(pszWord)) << c.nCode;
        }
    }
}

// Wraps the inner elements in the root the capability parser expects. The rows for a wrong root
// and for broken XML spell out their whole answer instead.
std::string CapDoc(const std::string &strInner)
{
    return "<?xml version=\"1.0\"?>\n<CapabilityResp>" + strInner + "</CapabilityResp>\n";
}

TEST_F(MonitorXml, CapabilityAnswers)
{
    const std::string strTail = "<MaxWinNum>36</MaxWinNum><LayoutStyle opt=\"1,4,9\"/>";
    const std::string strLong(80, 'L');
    // The port mask adds 1 for the first HDMI, 2 for the second, 4 for VGA and 16 for CVBS. Two
    // HDMI and VGA give 1 + 2 + 4 = 7, and CVBS with an uncounted HDMI gives 16 + 1 = 17. Elements
    // are read in the order ports, window maximum, layouts, and a missing one ends the parse:
    // without MaxWinNum the ports stay at 4 but the layouts remain empty although the answer has
    // them.
    struct {
        const char *pszName;
        std::string strAnswer;
        int nRet;
        u32 dwPorts;
        s32 nMaxWin;
        std::string strLayouts;
    } const atCases[] = {
        {"two HDMI and VGA", CapDoc("<EchoPortType opt=\"HDMI,VGA\"><HDMI>2</HDMI></EchoPortType>" + strTail), 1, 7, 36, "1,4,9"},
        {"one HDMI and VGA", CapDoc("<EchoPortType opt=\"HDMI,VGA\"><HDMI>1</HDMI></EchoPortType>" + strTail), 1, 5, 36, "1,4,9"},
        {"HDMI without a count, CVBS", CapDoc("<EchoPortType opt=\"CVBS,HDMI\"/>" + strTail), 1, 17, 36, "1,4,9"},
        {"words are case-sensitive", CapDoc("<EchoPortType opt=\"vga,hdmi\"><HDMI>2</HDMI></EchoPortType>" + strTail), 1, 0, 36, "1,4,9"},
        {"no opt", CapDoc("<EchoPortType><HDMI>2</HDMI></EchoPortType>" + strTail), 1, 0, 36, "1,4,9"},
        {"layouts cut to 63", CapDoc("<EchoPortType opt=\"VGA\"/><MaxWinNum>-1</MaxWinNum><LayoutStyle opt=\"" + strLong + "\"/>"),
         1, 4, -1, strLong.substr(0, 63)},
        {"layouts without opt", CapDoc("<EchoPortType opt=\"VGA\"/><MaxWinNum>4</MaxWinNum><LayoutStyle/>"), 1, 4, 4, ""},
        {"no MaxWinNum", CapDoc("<EchoPortType opt=\"VGA\"/><LayoutStyle opt=\"4\"/>"), 0, 4, 0, ""},
        {"no LayoutStyle", CapDoc("<EchoPortType opt=\"VGA\"/><MaxWinNum>4</MaxWinNum>"), 0, 4, 4, ""},
        {"no EchoPortType", CapDoc(strTail), 0, 0, 0, ""},
        {"wrong root", "<CapResp>" + strTail + "</CapResp>", 0, 0, 0, ""},
        {"not XML", "<CapabilityResp><EchoPortType", 0, 0, 0, ""},
    };
    for (const auto &c : atCases) {
        std::unique_ptr<TNetFrameCap> pCap(new TNetFrameCap);
        // With every byte set to 0x5A, the zeros expected in the failing rows can only come from
        // the parser, so it must clear the record even when the root is wrong or the text is not
        // XML.
        memset(pCap.get(), 0x5A, sizeof(*pCap));
        EXPECT_EQ(c.nRet, ParseXmlGetFrameCap(Text(c.strAnswer), pCap.get())) << c.pszName;
        EXPECT_EQ(c.dwPorts, pCap->dwEchoPortType) << c.pszName;
        EXPECT_EQ(c.nMaxWin, pCap->nMaxWinNum) << c.pszName;
        // The conversion reads up to the first zero byte, so the row with 80 characters also
        // checks that the cut text is terminated.
        EXPECT_EQ(c.strLayouts, std::string(pCap->achLayoutStyle)) << c.pszName;
    }
}

// Writes windows nFrom to nTo, both included. Odd ids carry "true" and even ids "TRUE", so
// neighbouring windows show whether the flag is compared exactly. The attribute name can be
// swapped to show that the parser does not depend on it.
std::string Windows(int nFrom, int nTo, const char *pszAttr = "id")
{
    std::string str;
    for (int i = nFrom; i <= nTo; ++i) {
        str += "<Window " + std::string(pszAttr) + "=\"" + std::to_string(i) + "\"><Enable>" + (i % 2 ? "true" : "TRUE") +
               "</Enable><X>5</X></Window>";
    }
    return str;
}

// Each answer made here carries a LayoutStartX of 9, so the check for 0 in the test proves that
// the element is ignored and not merely absent.
std::string LayoutDoc(const std::string &strStyle, const std::string &strList)
{
    return "<?xml version=\"1.0\"?>\n<EchoLayoutResp><LayoutStartX>9</LayoutStartX>" + strStyle + strList +
           "</EchoLayoutResp>\n";
}

TEST_F(MonitorXml, LayoutAnswers)
{
    const std::string strStyle = "<LayoutStyle>9</LayoutStyle>";
    // The style is read before the list, so a missing style leaves the count at 0, while an empty
    // one reads as the fallback 4. The count is capped at 256 and stored before the windows are
    // read, which is why 4 announced with 3 present fails yet leaves 4. A list with no windows at
    // all succeeds and keeps its announced count, so a caller must not take the count as proof
    // that entries were filled.
    struct {
        const char *pszName;
        std::string strAnswer;
        int nRet;
        s32 eStyle;
        u16 wNum;
        u16 wLastId;  // of entry wNum - 1 (0: not looked at)
    } const atCases[] = {
        {"300 announced and present", LayoutDoc(strStyle, "<WindowList num=\"300\">" + Windows(1, 300) + "</WindowList>"), 1, 9, 256, 256},
        {"4 announced, 3 present", LayoutDoc(strStyle, "<WindowList num=\"4\">" + Windows(1, 3) + "</WindowList>"), 0, 9, 4, 0},
        {"none present", LayoutDoc(strStyle, "<WindowList num=\"4\"></WindowList>"), 1, 9, 4, 0},
        {"any attribute name", LayoutDoc(strStyle, "<WindowList size=\"2\">" + Windows(7, 8, "no") + "</WindowList>"), 1, 9, 2, 8},
        {"list without its count", LayoutDoc(strStyle, "<WindowList>" + Windows(1, 2) + "</WindowList>"), 0, 9, 0, 0},
        {"window without its id", LayoutDoc(strStyle, "<WindowList num=\"2\"><Window id=\"1\"/><Window/></WindowList>"), 0, 9, 2, 0},
        {"no list", LayoutDoc(strStyle, ""), 0, 9, 0, 0},
        {"no style", LayoutDoc("", "<WindowList num=\"1\">" + Windows(1, 1) + "</WindowList>"), 0, 0, 0, 0},
        {"empty style", LayoutDoc("<LayoutStyle/>", "<WindowList num=\"0\"/>"), 1, 4, 0, 0},
        {"wrong root", "<EchoLayout>" + strStyle + "<WindowList num=\"0\"/></EchoLayout>", 0, 0, 0, 0},
    };
    for (const auto &c : atCases) {
        std::unique_ptr<TNetFrameStyle> pStyle(new TNetFrameStyle);
        memset(pStyle.get(), 0x5A, sizeof(*pStyle));
        EXPECT_EQ(c.nRet, ParseXmlGetFrameStyle(Text(c.strAnswer), pStyle.get())) << c.pszName;
        EXPECT_EQ(c.eStyle, pStyle->eLayoutStyle) << c.pszName;
        EXPECT_EQ(c.wNum, pStyle->wWindowNum) << c.pszName;
        EXPECT_EQ(0, pStyle->nLayoutStartX) << c.pszName;  // not read, cleared
        // The guard also keeps the index valid: with a count of 0, wNum - 1 would point before the
        // array.
        if (c.wLastId != 0) {
            EXPECT_EQ(c.wLastId, pStyle->atWindow[c.wNum - 1].wId) << c.pszName;
            // The windows are sent with an X of 5, so 0 shows that the position is not taken from
            // the answer.
            EXPECT_EQ(0, pStyle->atWindow[c.wNum - 1].nX) << c.pszName;
        }
    }
    // "true" alone enables a window; entries past the count stay zero
    std::string strDoc = LayoutDoc(strStyle, "<WindowList num=\"2\">" + Windows(1, 2) + "</WindowList>");
    // Left uninitialised on purpose of the check below: entry 2 can be relied on to be zero just
    // because the parser clears the record first.
    TNetFrameStyle tStyle;
    ASSERT_EQ(1, ParseXmlGetFrameStyle(Text(strDoc), &tStyle));
    EXPECT_EQ(1u, tStyle.atWindow[0].bEnable);
    EXPECT_EQ(0u, tStyle.atWindow[1].bEnable);
    EXPECT_EQ(0, tStyle.atWindow[2].wId);
}

// Announces nNum entries but writes nPresent of them. Entry i gets id i and channel 100 + i, so
// the two numbers cannot be mistaken for each other. With bIds false the entries lose their ids,
// which the parser treats as an error.
std::string Bindings(int nNum, int nPresent, bool bIds = true)
{
    std::string str = "<?xml version=\"1.0\"?>\n<RealEchoResp><WindowDecParamList num=\"" + std::to_string(nNum) + "\">";
    for (int i = 1; i <= nPresent; ++i) {
        str += std::string("<WindowDecParam") + (bIds ? " id=\"" + std::to_string(i) + "\"" : "") + "><NvrChnID>" +
               std::to_string(100 + i) + "</NvrChnID></WindowDecParam>";
    }
    return str + "</WindowDecParamList></RealEchoResp>\n";
}

TEST_F(MonitorXml, BindListAnswers)
{
    // The count is cut to the record's 128 entries, and a negative one becomes 0 with success, so
    // the two entries present are not read. As with the windows, an empty list succeeds with its
    // announced count, while a list that starts but ends early fails.
    struct {
        const char *pszName;
        std::string strAnswer;
        int nRet;
        u16 wNum;
    } const atCases[] = {
        {"200 give 128", Bindings(200, 200), 1, 128},
        {"3", Bindings(3, 3), 1, 3},
        {"none present", Bindings(5, 0), 1, 5},
        {"fewer than announced", Bindings(5, 4), 0, 5},
        {"negative count", Bindings(-2, 2), 1, 0},
        {"entries without ids", Bindings(2, 2, false), 0, 2},
        {"list without its count", "<RealEchoResp><WindowDecParamList><WindowDecParam id=\"1\"/></WindowDecParamList></RealEchoResp>", 0, 0},
        {"no list", "<RealEchoResp/>", 0, 0},
        {"wrong root", "<RealResp><WindowDecParamList num=\"0\"/></RealResp>", 0, 0},
    };
    for (const auto &c : atCases) {
        std::unique_ptr<TNetBindList> pList(new TNetBindList);
        memset(pList.get(), 0x5A, sizeof(*pList));
        EXPECT_EQ(c.nRet, ParseXmlGetBindList(Text(c.strAnswer), pList.get())) << c.pszName;
        EXPECT_EQ(c.wNum, pList->wBindNum) << c.pszName;
        // The row with 5 announced and none present also returns 1 with a positive count, but its
        // entries are all zero. Searching the answer for a channel element keeps that row out of
        // the checks on values.
        if (c.nRet == 1 && c.wNum > 0 && c.strAnswer.find("NvrChnID") != std::string::npos) {
            EXPECT_EQ(c.wNum, pList->atBindItem[c.wNum - 1].wGridId) << c.pszName;
            // For 200 announced entries the last one kept is index 127, with id 128 and channel
            // 228.
            EXPECT_EQ(100 + c.wNum, pList->atBindItem[c.wNum - 1].nChnId) << c.pszName;
            // The answers do not mention this flag, so the 0 comes from clearing the 0x5A fill.
            EXPECT_EQ(0u, pList->atBindItem[c.wNum - 1].bNotSave) << c.pszName;
        }
    }
}

// Counts above the record's entries are refused by the builders themselves, not only by the calls.
TEST_F(MonitorXml, BuildersRefuseCountsBeyondTheirRecords)
{
    // The parentheses matter: they zero the record, whereas the parser tests leave them out and
    // fill it themselves.
    std::unique_ptr<TNetFrameStyle> pStyle(new TNetFrameStyle());
    // One more than the 256 windows in the record. A builder that trusted the count would read
    // past the array.
    pStyle->wWindowNum = 257;
    EXPECT_EQ(0, Build(MEMTYPE_40K, [&](char *p, int n) { return BuildXmlSetFrameStyle(kOpSetFrameStyle, p, n, pStyle.get()); }).nRet);
    TNetBindList tList;
    memset(&tList, 0, sizeof(tList));
    tList.wBindNum = 129;
    EXPECT_EQ(0, Build(MEMTYPE_40K, [&](char *p, int n) { return BuildXmlBindList(kOpBind, kBlock, p, n, &tList); }).nRet);
    TNetPipParam tPip;
    memset(&tPip, 0, sizeof(tPip));
    // The record has 16 items, so 17 is the smallest count that must be refused.
    tPip.wPipNum = 17;
    EXPECT_EQ(0, Build(MEMTYPE_4K, [&](char *p, int n) { return BuildXmlSetPip(kOpSetPip, kBlock, p, n, &tPip); }).nRet);
}

// The statistics reader never clears the record: what it does not read stays the caller's.
TEST_F(MonitorXml, VideoStreamInfoAnswers)
{
    // Wraps the inner elements in the expected root; the row for a wrong root writes its own.
    auto Doc = [](const std::string &strInner) {
        return "<?xml version=\"1.0\"?>\n<GetVidDecStatInfoResp>" + strInner + "</GetVidDecStatInfoResp>\n";
    };
    // Each row starts from {7, 8, 9, 10, 11}, so those numbers in tWant mark fields left alone.
    // Missing rates and an unknown encoding are tolerated, but a missing encoding or resolution
    // fails. Fields read before the failure stay: "1920x1080" stores the width 1920, stops at the
    // x and leaves the height at 11. Without an encoding the frame rate 30 is stored, but the
    // resolution is not reached.
    struct {
        const char *pszName;
        std::string strAnswer;
        int nRet;
        TNetVideoStreamInfo tWant;
    } const atCases[] = {
        {"whole", Doc("<FrameRate>25</FrameRate><BitRate>-1</BitRate><EncType>H264</EncType><Resolution>1920*1080</Resolution>"),
         1, {25, -1, 1, 1920, 1080}},
        {"SVAC, no rates", Doc("<EncType>SVAC</EncType><Resolution>704*576</Resolution>"), 1, {7, 8, 16, 704, 576}},
        {"unknown encoding", Doc("<EncType>h264</EncType><Resolution>1*2</Resolution>"), 1, {7, 8, 9, 1, 2}},
        {"an x in place of the star", Doc("<EncType>H265</EncType><Resolution>1920x1080</Resolution>"), 0, {7, 8, 2, 1920, 11}},
        {"no resolution", Doc("<EncType>MJPEG</EncType>"), 0, {7, 8, 8, 10, 11}},
        {"no encoding", Doc("<FrameRate>30</FrameRate><Resolution>1*2</Resolution>"), 0, {30, 8, 9, 10, 11}},
        {"wrong root", "<Other><EncType>H264</EncType></Other>", 0, {7, 8, 9, 10, 11}},
    };
    for (const auto &c : atCases) {
        TNetVideoStreamInfo t = {7, 8, 9, 10, 11};
        EXPECT_EQ(c.nRet, ParseXmlGetVideoStreamInfo(Text(c.strAnswer), &t)) << c.pszName;
        // Comparing the whole record catches a field changed by mistake as well as a wrong value.
        // The values are printed because memcmp does not tell which field differs.
        EXPECT_EQ(0, memcmp(&c.tWant, &t, sizeof(t))) << c.pszName << ": " << t.nFrameRate << " " << t.nBitRate << " "
                                                     << t.eVidEncType << " " << t.wWidth << "x" << t.wHeight;
    }
}

// Builds one port. strCaps goes inside the list of supported modes, while strPortTail follows it
// and carries the current mode with its own values.
std::string DisDoc(const std::string &strCaps, const std::string &strPortTail)
{
    return "<?xml version=\"1.0\"?>\n<GetEchoPortParamResp><PortParamList num=\"1\"><PortParam id=\"1\"><Enable>true</Enable>"
           "<DisModeTypeCapList>" + strCaps + "</DisModeTypeCapList>" + strPortTail +
           "</PortParam></PortParamList></GetEchoPortParamResp>\n";
}

// Gives the four values as nBase to nBase + 3, so a mixed up pair of fields shows. Keep nBase
// above zero, since the test takes a zero brightness as an unfilled entry. The element spelling
// "ContastDef" is the one the parser matches and must stay.
std::string Preset(const char *pszType, int nBase)
{
    return std::string("<DisModeType type=\"") + pszType + "\"><BrightDef>" + std::to_string(nBase) + "</BrightDef><ContastDef>" +
           std::to_string(nBase + 1) + "</ContastDef><SaturationDef>" + std::to_string(nBase + 2) +
           "</SaturationDef><HueDef>" + std::to_string(nBase + 3) + "</HueDef></DisModeType>";
}

TEST_F(MonitorXml, DisplayModeAnswers)
{
    const std::string strCustom = "<DisModeType>custom</DisModeType><Brightness>1</Brightness><Contast>2</Contast>"
                                  "<Saturation>3</Saturation><Hue>-4</Hue>";
    // The modes are numbered standard 0, bright 1, soft 2, fresh 3 and custom 4, and each fills
    // the entry of its own number. Bright and custom set bits 1 and 4, so dwFilled is 0x12. An
    // unknown current mode reads as 0 with success, but a missing one fails, and so does an empty
    // list of modes. Entries read before a failure are kept.
    struct {
        const char *pszName;
        std::string strAnswer;
        int nRet;
        u32 eMode;
        u32 dwFilled;  // bit i: entry i carries its type and values
        // When custom is the current mode, the port's own values replace the preset's: the preset
        // offers a hue of 93 and the port -4, and -4 wins. With soft as current mode the port's
        // hue of 77 is ignored and this stays 0.
        s32 nCustomHue;
    } const atCases[] = {
        {"bright and custom listed, custom current", DisDoc(Preset("bright", 10) + Preset("custom", 90), strCustom), 1, 4, 0x12, -4},
        {"all presets, soft current", DisDoc(Preset("standard", 10) + Preset("bright", 20) + Preset("soft", 30) + Preset("fresh", 40),
                                             "<DisModeType>soft</DisModeType><Hue>77</Hue>"), 1, 2, 0x0F, 0},
        {"unknown current mode", DisDoc(Preset("fresh", 10), "<DisModeType>vivid</DisModeType>"), 1, 0, 0x08, 0},
        {"entries of any name after the first", DisDoc(Preset("standard", 10) + "<Other type=\"bright\"><BrightDef>5</BrightDef></Other>",
                                                       "<DisModeType>standard</DisModeType>"), 1, 0, 0x03, 0},
        {"entry without its type", DisDoc(Preset("bright", 10) + "<DisModeType><BrightDef>1</BrightDef></DisModeType>",
                                          "<DisModeType>bright</DisModeType>"), 0, 0, 0x02, 0},
        {"no current mode", DisDoc(Preset("bright", 10), ""), 0, 0, 0x02, 0},
        {"empty cap list", DisDoc("", "<DisModeType>bright</DisModeType>"), 0, 0, 0, 0},
        {"no port", "<GetEchoPortParamResp><PortParamList num=\"0\"/></GetEchoPortParamResp>", 0, 0, 0, 0},
    };
    for (const auto &c : atCases) {
        std::unique_ptr<TNetDisMode> p(new TNetDisMode);
        memset(p.get(), 0x5A, sizeof(*p));
        EXPECT_EQ(c.nRet, ParseXmlGetDisMode(Text(c.strAnswer), p.get())) << c.pszName;
        EXPECT_EQ(c.eMode, p->eDisModeType) << c.pszName;
        for (u32 i = 0; i < NET_DISMODE_NUM; ++i) {
            const TNetDisModeParam &t = p->atDisModeParam[i];
            if (c.dwFilled & (1u << i)) {
                EXPECT_EQ(i, t.eDisModeType) << c.pszName << " entry " << i;
                // For entry 0 the type proves nothing, as standard is 0 and so is an empty entry.
                // The brightness is what shows that it was filled.
                EXPECT_NE(0, t.nBrightness) << c.pszName << " entry " << i;
            } else {
                EXPECT_EQ(0u, t.eDisModeType) << c.pszName << " entry " << i;
                EXPECT_EQ(0, t.nBrightness) << c.pszName << " entry " << i;
            }
        }
        EXPECT_EQ(c.nCustomHue, p->atDisModeParam[4].nHue) << c.pszName;
    }
    // the bright preset's values, read from the "...Def" children
    std::unique_ptr<TNetDisMode> p(new TNetDisMode);
    // ASSERT stops the test here on failure, as the values below mean nothing after a failed
    // parse.
    ASSERT_EQ(1, ParseXmlGetDisMode(Text(DisDoc(Preset("bright", 10) + Preset("bright", 60), "<DisModeType>bright</DisModeType>")),
                                    p.get()));
    EXPECT_EQ(60, p->atDisModeParam[1].nBrightness);  // named twice: the later values
    EXPECT_EQ(61, p->atDisModeParam[1].nContrast);
    EXPECT_EQ(62, p->atDisModeParam[1].nSaturation);
    EXPECT_EQ(63, p->atDisModeParam[1].nHue);
}

// Takes the attributes as text with a leading space, so an empty string leaves out the count. The
// first entry has a fixed word and the later ones pszWord, so a last entry that matches cannot be
// a copy of the first.
std::string DecStates(const std::string &strAttrs, int nPresent, const char *pszWord = "zoom_cap_over")
{
    std::string str = "<?xml version=\"1.0\"?>\n<GetMpuDecWinStatusResp><WindowDecStatusList" + strAttrs + ">";
    for (int i = 0; i < nPresent; ++i) {
        str += std::string("<WindowDecStatus><Status>") + (i == 0 ? "stream_pre_failed" : pszWord) + "</Status></WindowDecStatus>";
    }
    return str + "</WindowDecStatusList></GetMpuDecWinStatusResp>\n";
}

TEST_F(MonitorXml, DecoderStateAnswers)
{
    // "zoom_cap_over" reads as 2 and a word outside the table as 0 without failing. The count is
    // cut to 256 at the top but a negative one is kept: -5 comes back as -5 with success, unlike
    // the bind list, where it becomes 0. A caller looping over the states has to allow for that.
    struct {
        const char *pszName;
        std::string strAnswer;
        int nRet;
        s32 nNum;
        u32 eLast;  // of entry nNum - 1 when nNum > 0
    } const atCases[] = {
        {"300 give 256", DecStates(" num=\"300\"", 300), 1, 256, 2},
        {"3 announced, 2 present", DecStates(" num=\"3\"", 2), 0, 3, 2},
        {"negative count", DecStates(" num=\"-5\"", 2), 1, -5, 0},
        {"none present", DecStates(" num=\"4\"", 0), 1, 4, 0},
        {"word outside the table", DecStates(" num=\"2\"", 2, "broken"), 1, 2, 0},
        {"list without its count", DecStates("", 2), 0, 0, 0},
        {"entry without a status", "<GetMpuDecWinStatusResp><WindowDecStatusList num=\"1\"><WindowDecStatus/>"
                                   "</WindowDecStatusList></GetMpuDecWinStatusResp>", 0, 1, 0},
        {"no list", "<GetMpuDecWinStatusResp/>", 0, 0, 0},
    };
    for (const auto &c : atCases) {
        std::unique_ptr<TNetDecStateList> p(new TNetDecStateList);
        memset(p.get(), 0x5A, sizeof(*p));
        EXPECT_EQ(c.nRet, ParseXmlGetDecState(Text(c.strAnswer), p.get())) << c.pszName;
        EXPECT_EQ(c.nNum, p->nNum) << c.pszName;
        // After a failure the last announced entry may not have been read, and a count of 0 or -5
        // would give an index before the array.
        if (c.nRet == 1 && c.nNum > 0) {
            EXPECT_EQ(c.eLast, p->aeDecState[c.nNum - 1]) << c.pszName;
        }
    }
}

std::string SnapDoc(const std::string &strList)
{
    return "<?xml version=\"1.0\"?>\n<SnapEchoResp>" + strList + "</SnapEchoResp>\n";
}

TEST_F(MonitorXml, SnapshotAnswers)
{
    // The first id is the largest unsigned 64 bit number, which a signed or narrower conversion
    // would spoil. The refused picture carries a FileID of 9 to show that it is not copied.
    const std::string strThree = "<SnapList num=\"3\"><SnapParam result=\"ok\"><FileID>18446744073709551615</FileID></SnapParam>"
                                 "<SnapParam result=\"fail\" errcode=\"35\"><FileID>9</FileID></SnapParam>"
                                 "<SnapParam result=\"ok\"><FileID>7</FileID></SnapParam></SnapList>";
    struct {
        const char *pszName;
        std::string strAnswer;
        int nRet;
        // The count goes in as the caller's room and comes out as the announced number. An answer
        // with 4 pictures for a room of 3 is refused, not cut, and leaves the 3 in place. Once the
        // announced number fits it is stored, even if a picture then fails: 2 announced with 1
        // present returns 0 and leaves 2.
        s32 nCount;  // after the parse, from a room of 3
    } const atCases[] = {
        {"three", SnapDoc(strThree), 1, 3},
        {"none", SnapDoc("<SnapList num=\"0\"/>"), 1, 0},
        {"more than room", SnapDoc("<SnapList num=\"4\"><SnapParam result=\"ok\"/></SnapList>"), 0, 3},
        {"fewer than announced", SnapDoc("<SnapList num=\"2\"><SnapParam result=\"ok\"/></SnapList>"), 0, 2},
        {"list without its count", SnapDoc("<SnapList><SnapParam result=\"ok\"/></SnapList>"), 0, 3},
        {"picture without a result", SnapDoc("<SnapList num=\"1\"><SnapParam/></SnapList>"), 0, 1},
        {"refusal without its code", SnapDoc("<SnapList num=\"1\"><SnapParam result=\"fail\"/></SnapList>"), 0, 1},
        {"other entries are not pictures", SnapDoc("<SnapList num=\"1\"><Other result=\"ok\"/></SnapList>"), 0, 1},
        {"no list", SnapDoc(""), 0, 3},
    };
    for (const auto &c : atCases) {
        std::unique_ptr<TNetSnapResult[]> p(new TNetSnapResult[3]);
        for (int i = 0; i < 3; ++i) {
            // Ids of 100 and up and an error code of -1 occur in none of the answers, so an entry
            // left untouched is easy to recognise.
            p[i] = {100u + i, -1};
        }
        s32 nNum = 3;
        EXPECT_EQ(c.nRet, ParseXmlSnap(Text(c.strAnswer), &nNum, p.get())) << c.pszName;
        EXPECT_EQ(c.nCount, nNum) << c.pszName;
    }
    std::unique_ptr<TNetSnapResult[]> p(new TNetSnapResult[3]);
    for (int i = 0; i < 3; ++i) {
        p[i] = {100u + i, -1};
    }
    s32 nNum = 3;
    ASSERT_EQ(1, ParseXmlSnap(Text(SnapDoc(strThree)), &nNum, p.get()));
    EXPECT_EQ(UINT64_MAX, p[0].qwFileId);
    // Success overwrites the -1 with 0, so the caller can read the code without having cleared it.
    EXPECT_EQ(0, p[0].nErrCode);
    EXPECT_EQ(101u, p[1].qwFileId);  // a refused picture keeps the caller's id
    EXPECT_EQ(35, p[1].nErrCode);
    EXPECT_EQ(7u, p[2].qwFileId);
}

// The builders that refuse on their own: a decoding mode without a word, an output without a display port.
TEST_F(MonitorXml, DecodingBuildersRefuse)
{
    // Mode 3 has no word to send, so the builder must refuse it although the id is valid.
    const TNetDecMode tBad = {1, 3};
    EXPECT_EQ(0, Build(MEMTYPE_1K, [&](char *p, int n) { return BuildXmlSetDecMode(kOpSetDecMode, kBlock, p, n, &tBad); }).nRet);
    // The highest 16 bit id checks that it is written unsigned, as 65535 and not as -1.
    const TNetDecMode tGood = {65535, NET_DECMODE_REALTIME};
    const TMsg tMsg = Build(MEMTYPE_1K, [&](char *p, int n) { return BuildXmlSetDecMode(kOpSetDecMode, kBlock, p, n, &tGood); });
    ASSERT_EQ(1, tMsg.nRet);
    EXPECT_EQ("<SetEchoDecModeReq>\n\t<DecModeList num=\"1\">\n\t\t<DecMode id=\"65535\">Realtime</DecMode>\n\t</DecModeList>\n"
              "</SetEchoDecModeReq>\n",
              tMsg.Request());
    // A mode with a word and plain values, so that the output number alone decides the refusals
    // below.
    const TNetDisModeParam tDis = {NET_DISMODE_SOFT, 1, 2, 3, 4};
    // The outputs tried are no bit at all, a bit that none of the capability rows yields, and
    // CVBS, which the capability can report but this builder does not accept.
    for (u32 eOutput : {0u, 8u, static_cast<u32>(NET_OUTPUT_CVBS)}) {
        EXPECT_EQ(0, Build(MEMTYPE_1K, [&](char *p, int n) { return BuildXmlSetDisMode(kBlock, p, n, eOutput, &tDis); }).nRet)
            << eOutput;
    }
}

}  // namespace
