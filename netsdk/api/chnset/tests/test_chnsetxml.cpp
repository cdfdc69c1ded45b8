// The channel-setting builders against hand-written request texts, and their parsers on tables
// of answers, malformed and over-long ones included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "api/chnset/chnsetxml.h"
#include "core/memory/memmgr.h"
#include "core/settings/netsdkglobal.h"
#include "netsdklogcapture.h"
#include "netsdktoolrun.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// Handed to the builders as the authentication block. TMsg::Request cuts the message at the
// closing tag of this block, so a replacement text must still end with </authenticationinfo>, or
// the exact comparisons below get "<not built>" instead of the request.
const char kBlock[] = "<authenticationinfo type=\"7.0\"><username>u</username></authenticationinfo>";

// Converts with the external iconv tool, so that the GBK bytes the tests expect come from a
// converter other than the one under test. The result is raw bytes and may be compared with or
// copied into a record field, not mixed with the UTF-8 literals of the test.
std::string Gbk(const std::string &strUtf8)
{
    return RunWithInput("iconv -f UTF-8 -t GBK", strUtf8);
}

// Lets xmllint judge the text. Its own output is switched off and its errors are thrown away, so
// the shell prints OK just when xmllint exits with success; a parse error leaves the output empty
// and the comparison false.
bool WellFormed(const std::string &strXml)
{
    return RunWithInput("sh -c 'xmllint --noout - 2>/dev/null && echo OK'", strXml) == "OK\n";
}

// Holds what one builder call left behind, the buffer and the return value, and cuts the HTTP
// message into the pieces the tests compare: the first header line, the XML body, and the request
// element inside it.
struct TMsg {
    std::vector<char> vBuf;
    int nRet = 0;

    // The filling with 'z' instead of zeros matters: the text searches below need a terminator,
    // and with this filling the terminator has to come from the builder. A zeroed buffer would
    // hide a builder that forgot to write it.
    explicit TMsg(int nLen) : vBuf(static_cast<size_t>(nLen), 'z') {}
    std::string Body() const
    {
        // The first blank line ends the HTTP headers. The body starts four characters further on,
        // behind both line ends; without a blank line the result is an empty string, which makes
        // Request report "<not built>".
        const char *p = strstr(vBuf.data(), "\r\n\r\n");
        return p != nullptr ? std::string(p + 4) : std::string();
    }
    // Returns just the part that differs between the builders: what stands between the end of the
    // authentication block and the closing contentroot tag. The expected texts therefore need
    // neither the headers, nor the XML declaration, nor kBlock, but they must match in tabs and
    // line ends.
    std::string Request() const
    {
        const std::string str = Body();
        const size_t nStart = str.find("</authenticationinfo>");
        const size_t nEnd = str.rfind("</contentroot>");
        // A refused build, or a message without one of the two marks, yields a text that equals no
        // expected request, so the comparison fails with a readable reason instead of cutting at
        // npos.
        if (nRet == 0 || nStart == std::string::npos || nEnd == std::string::npos) {
            return "<not built>";
        }
        return str.substr(nStart + strlen("</authenticationinfo>"), nEnd - nStart - strlen("</authenticationinfo>"));
    }
    // The first line without its line end, such as "POST /nvrcgi/chnmange/DevOsd/SetCfg HTTP/1.1".
    // It relies on a line end being in the buffer, so call it on a message that was built.
    std::string Head() const { return std::string(vBuf.data(), strstr(vBuf.data(), "\r\n") - vBuf.data()); }
};

// Runs a builder on a fresh buffer and keeps its return value next to the text. The builder is
// passed as a callable taking the buffer and its length; the length it gets is exactly the size of
// the buffer, so the MEMTYPE value chosen by a test is the real limit.
template <class F>
TMsg Build(int nLen, F fnBuild)
{
    TMsg t(nLen);
    t.nRet = fnBuild(t.vBuf.data(), nLen);
    return t;
}

// A copy of strText with the first occurrence of strFrom replaced (a fixture edit that must apply).
std::string Edit(const std::string &strText, const std::string &strFrom, const std::string &strTo)
{
    // Replaces one occurrence, the first. In texts with repeated elements the pattern has to be
    // long enough to hit the intended place, which is why several cases below search for an
    // element together with its neighbour.
    const size_t nAt = strText.find(strFrom);
    // A pattern that is not found fails the test and names the pattern; the text is then returned
    // unchanged. Without this check, a change to the base answer could turn a malformed case into
    // a second run of the good one.
    EXPECT_NE(std::string::npos, nAt) << strFrom;
    return nAt == std::string::npos ? strText : strText.substr(0, nAt) + strTo + strText.substr(nAt + strFrom.size());
}

// Glues n copies together, for the lists that are longer than the arrays they are read into. An n
// of 0 or less gives an empty string.
std::string Repeat(const std::string &str, int n)
{
    std::string strOut;
    for (int i = 0; i < n; i++) {
        strOut += str;
    }
    return strOut;
}

// Common ground of the tests: it puts the global character setting back after a test and gives the
// parsers a writable text.
class ChnSetXml : public NetSdkLogTest {
protected:
    // Some tests switch the global setting to UTF-8 and do not switch it back themselves. Doing it
    // here also covers a test that an ASSERT has ended early; otherwise the tests that follow
    // would get their content unconverted and fail on the GBK comparisons.
    void TearDown() override
    {
        g_eCharacterEncode = CHARACTER_ENCODE_GBK;
        NetSdkLogTest::TearDown();
    }
    // Copies the text, terminator included, into a writable buffer. There is one buffer per
    // thread, so the pointer is good until the next call: hand it to one parser call at once and
    // do not keep it or use two results together.
    static char *Text(const std::string &str)
    {
        static thread_local std::vector<char> s_v;
        // The range ends one past size(), which takes the terminating zero along; the parsers get
        // no length and depend on it.
        s_v.assign(str.c_str(), str.c_str() + str.size() + 1);
        return s_v.data();
    }
};

// ---- on-screen display ----

const char kOsdParams[] =
    "<OsdParam type=\"label\"><Visiable>true</Visiable><SN>1</SN><X>5</X><Y>6</Y><Width>7</Width><Height>8</Height>"
    "<ContentType opt=\"txt,pic\">txt</ContentType><Content max=\"64\"><![CDATA[门口 & <A>]]></Content>"
    "<DevLineId>L&amp;1</DevLineId></OsdParam>"
    "<OsdParam type=\"tf\"><ContentType opt=\"dynamic,static\">dynamic</ContentType><Content max=\"0\"/></OsdParam>";

// A complete answer to the OSD query, with the item list left open to the caller. The opt
// attributes carry what the device offers and end up in the Sup masks, the element texts carry the
// current values. The num attribute stays "2" whatever is passed in: cases with 0 or 20 items
// expect the real number of elements, capped at 16, so the attribute does not decide the count.
std::string OsdAnswer(const std::string &strParams = kOsdParams)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GetDevOsdCfgResp><Cfg>"
           "<MultiLine>true</MultiLine><CgiSetEnable>false</CgiSetEnable>"
           "<PicGenByPic support=\"true\" changeable=\"false\">true</PicGenByPic>"
           "<ResolutionWidth>1920</ResolutionWidth><ResolutionHeight>1080</ResolutionHeight>"
           "<ResolutionType>r1080</ResolutionType><config>cfg&amp;1</config>"
           "<Gauge opt=\"0,1,2\"><Top>1</Top><Left>0</Left><Right>2</Right><Bottom>4</Bottom></Gauge>"
           "<OsdPic><num>one</num><PicType opt=\"bmp,jpg\">jpg</PicType><PicBits>24</PicBits>"
           "<OnlyArea><X>10</X><Y>20</Y><Width>300</Width><Height>40</Height></OnlyArea></OsdPic>"
           "<Time><Format opt=\"MM-DD-YYYY,YYYY-MM-DD\">YYYY-MM-DD</Format><SingleRow>true</SingleRow></Time>"
           "<Font><Name>Arial</Name><Color opt=\"black,white,yellow\">yellow</Color>"
           "<BkColor opt=\"black,gray\">gray</BkColor><Transparent>true</Transparent><Edge>false</Edge>"
           "<FontSizes><Res type=\"r1080\"><Size opt=\"12,16,20\">16</Size></Res>"
           "<Res type=\"r720\"><Size opt=\"116\">50</Size></Res></FontSizes></Font>"
           "<OsdParamList num=\"2\">" +
           strParams +
           "</OsdParamList></Cfg>"
           "<Cap><OsdMoveFreeCap>true</OsdMoveFreeCap><FontTypeSup>chs,en</FontTypeSup>"
           "<FontCaps><Cap type=\"size\">true</Cap><Cap type=\"color\">false</Cap><Cap type=\"edge\">true</Cap></FontCaps>"
           "<OsdCaps><Cap type=\"label\">true</Cap><Cap type=\"tf\">true</Cap><Cap>true</Cap></OsdCaps>"
           "<UserMaxNum>8</UserMaxNum><UserMaxArea>4</UserMaxArea><OsdNum2MaxArea>2</OsdNum2MaxArea></Cap>"
           "</GetDevOsdCfgResp>\n";
}

// Reads the full answer and checks the record field by field. The answer mixes known words,
// unknown words, entities, CDATA and an item without attributes, so that the rules for these show
// up beside the plain values.
TEST_F(ChnSetXml, OsdAnswerIsReadWhole)
{
    TNetDevOsdCfg t;
    // The record starts as garbage on purpose. A field that is expected to be 0, such as the SN of
    // the unused third item, then proves that the parser clears the record and does not rely on
    // the caller.
    memset(&t, 0x5A, sizeof(t));
    ASSERT_EQ(1, ParseXmlGetDevOsdCfg(Text(OsdAnswer()), &t));
    EXPECT_EQ(1u, t.bMultiLine);
    EXPECT_EQ(0u, t.bCgiSetEnable);
    EXPECT_EQ(1u, t.bPicGenByPic);
    EXPECT_EQ(1u, t.bPicGenByPicSup);
    EXPECT_EQ(0u, t.bPicGenByPicChangeable);
    EXPECT_EQ(1920, t.nResolutionWidth);
    EXPECT_EQ(static_cast<u32>(NET_OSDRES_1080), t.eResolutionType);
    EXPECT_STREQ("cfg&1", t.szConfig);
    // An offered level n sets bit n: "0,1,2" gives 1 + 2 + 4 = 7.
    EXPECT_EQ(7u, t.dwGaugeSup);
    EXPECT_EQ(NET_OSDGAUGE_LEVEL(1), t.eGaugeTop);
    EXPECT_EQ(NET_OSDGAUGE_LEVEL(0), t.eGaugeLeft);
    EXPECT_EQ(NET_OSDGAUGE_LEVEL(2), t.eGaugeRight);
    // Level 4 is taken although the offer ends at 2. The margins are checked against the known
    // levels, not against what this device offers.
    EXPECT_EQ(NET_OSDGAUGE_LEVEL(4), t.eGaugeBottom);
    EXPECT_EQ(1u, t.bOneOsd);
    EXPECT_EQ(static_cast<u32>(NET_OSDPIC_JPG), t.ePicType);
    EXPECT_EQ(3u, t.dwPicTypeSup);
    EXPECT_EQ(24, t.nPicBits);
    EXPECT_EQ(300, t.nOnlyAreaWidth);
    EXPECT_EQ(static_cast<u32>(NET_OSDDATE_YYYYMMDD), t.eTimeFormat);
    EXPECT_EQ(3u, t.dwTimeFormatSup);
    EXPECT_EQ(1u, t.bSingleRow);
    // Arial has no code in the font table, so the code is 0 and the name itself is kept in
    // szFontName. The write test depends on this pair: with code 0 the name is what gets sent
    // back.
    EXPECT_EQ(0u, t.eFontName);
    EXPECT_STREQ("Arial", t.szFontName);
    EXPECT_EQ(static_cast<u32>(NET_OSDCOLOR_YELLOW), t.eFontColor);
    // Three offered colours set three bits, 0x8000 + 2 + 1. The value above is the code of the
    // single colour in use.
    EXPECT_EQ(0x8003u, t.dwFontColorSup);
    EXPECT_EQ(0x80u, t.eBkColor);
    // Black and gray, 0x01 + 0x80; gray is also the current background, hence the 0x80 above.
    EXPECT_EQ(0x81u, t.dwBkColorSup);
    EXPECT_EQ(1u, t.bTransparent);
    EXPECT_EQ(0u, t.bEdge);
    ASSERT_EQ(2, t.nFontSizeNum);
    EXPECT_EQ(static_cast<u32>(NET_OSDRES_1080), t.atFontSize[0].eRes);
    EXPECT_EQ(static_cast<u32>(NET_OSDSIZE_16), t.atFontSize[0].eSize);
    EXPECT_EQ(7u, t.atFontSize[0].dwSizeSup);
    // A size that has no code is not lost: the code becomes 0 and the number goes to nCustomSize,
    // from where the builder can send 50 again.
    EXPECT_EQ(0u, t.atFontSize[1].eSize);  // 50 points is no code of the table
    EXPECT_EQ(50, t.atFontSize[1].nCustomSize);
    EXPECT_EQ(static_cast<u32>(NET_OSDSIZE_116), t.atFontSize[1].dwSizeSup);  // and not 16
    ASSERT_EQ(2, t.nOsdParamNum);
    const TNetOsdParam &tLabel = t.atOsdParam[0];
    EXPECT_EQ(static_cast<u32>(NET_OSDTYPE_LABEL), tLabel.eType);
    EXPECT_EQ(1u, tLabel.bVisible);
    EXPECT_EQ(8, tLabel.nHeight);
    EXPECT_EQ(static_cast<u32>(NET_OSDCONTENT_TXT), tLabel.eContentType);
    EXPECT_EQ(3u, tLabel.dwContentTypeSup);
    // The text comes out of a CDATA section, so the ampersand and the angle brackets are plain
    // characters, and it is stored in GBK because that is the setting the fixture starts from. The
    // line id below is ordinary text instead, where &amp; has to be decoded.
    EXPECT_EQ(Gbk("门口 & <A>"), tLabel.szContent);
    EXPECT_EQ(64, tLabel.nContentMax);
    EXPECT_STREQ("L&1", tLabel.szDevLineId);
    EXPECT_EQ(static_cast<u32>(NET_OSDTYPE_SPEED), t.atOsdParam[1].eType);  // "tf"
    // Two offered kinds, dynamic and static, give two bits: 0x100 + 0x40.
    EXPECT_EQ(0x140u, t.atOsdParam[1].dwContentTypeSup);
    EXPECT_STREQ("", t.atOsdParam[1].szContent);
    EXPECT_EQ(0, t.atOsdParam[2].nSn);  // cleared
    EXPECT_EQ(1u, t.bOsdMoveFreeCap);
    // Simplified word list "chs,en": two scripts, bits 0 and 2, so 1 + 4 = 5.
    EXPECT_EQ(5u, t.dwFontTypeSup);
    // Size and edge are "true" and set their bits, 0x20 + 0x02; color is listed too, but as
    // "false", and adds nothing. Being listed is not enough here, unlike in the opt attributes.
    EXPECT_EQ(0x22u, t.dwFontCapSup);
    // The third Cap of the list says true but has no type, so it contributes no bit and does not
    // make the answer invalid.
    EXPECT_EQ(static_cast<u32>(NET_OSDTYPE_LABEL | NET_OSDTYPE_SPEED), t.dwOsdCapSup);
    EXPECT_EQ(8, t.nUserMaxNum);
    EXPECT_EQ(2, t.nOsdNum2MaxArea);

    // Under the UTF-8 setting the content stays as the device sent it.
    g_eCharacterEncode = CHARACTER_ENCODE_UTF8;
    // The same answer is read into the already used record; only the global setting differs, so a
    // difference in the content is due to the conversion alone.
    ASSERT_EQ(1, ParseXmlGetDevOsdCfg(Text(OsdAnswer()), &t));
    EXPECT_STREQ("门口 & <A>", t.atOsdParam[0].szContent);
}

// Shows which parts of the OSD answer are required and which may be missing. Most cases change one
// spot of the good answer. A missing required part gives 0; unknown words, missing optional values
// and surplus entries still give 1, with zeros, shortened texts or capped counts in the record.
TEST_F(ChnSetXml, OsdAnswersMalformedAndAtTheLimits)
{
    const std::string strBase = OsdAnswer();
    // The smallest item the parser accepts here: a content type with its offer and a content with
    // its max. Position, size and line id may be absent; the cases further down take the offer,
    // the content or the max away and expect a refusal.
    const std::string strParam =
        "<OsdParam type=\"user\"><ContentType opt=\"txt\">txt</ContentType><Content max=\"9\">x</Content></OsdParam>";
    // One row per answer: the expected return value and, where the record matters, a check on it.
    // In the row with odd gauge items, "04" counts as level 4 and "00" as level 0, which gives 16
    // + 1 = 0x11, while "x", "5", the empty item and "-1" are dropped.
    const struct {
        const char *pszCase;
        std::string strAnswer;
        int nRet;
        std::function<void(const TNetDevOsdCfg &)> fnCheck;
    } atCase[] = {
        {"gauge offer of level 3 alone", Edit(strBase, "opt=\"0,1,2\"", "opt=\"3\""), 1,
         [](const TNetDevOsdCfg &t) { EXPECT_EQ(8u, t.dwGaugeSup); }},
        {"gauge offer with items that are no level", Edit(strBase, "opt=\"0,1,2\"", "opt=\"x,5,04,,-1,00\""), 1,
         [](const TNetDevOsdCfg &t) { EXPECT_EQ(0x11u, t.dwGaugeSup); }},
        {"margins outside the levels and absent", Edit(strBase, "<Top>1</Top><Left>0</Left>", "<Top>9</Top>"), 1,
         [](const TNetDevOsdCfg &t) {
             // Two different results that are easy to confuse: 9 is no level and stores 0, which
             // the builder later leaves out, while the absent Left is read as the number 0 and
             // stores the code of level 0, which the builder sends.
             EXPECT_EQ(0u, t.eGaugeTop);
             EXPECT_EQ(NET_OSDGAUGE_LEVEL(0), t.eGaugeLeft);
         }},
        {"gauge without its offer", Edit(strBase, "<Gauge opt=\"0,1,2\">", "<Gauge>"), 0, nullptr},
        {"no gauge", Edit(strBase, "<Gauge opt=\"0,1,2\"><Top>1</Top><Left>0</Left><Right>2</Right><Bottom>4</Bottom></Gauge>", ""), 0,
         nullptr},
        {"several pictures need no area", Edit(Edit(strBase, "<num>one</num>", "<num>osdnum</num>"),
                                               "<OnlyArea><X>10</X><Y>20</Y><Width>300</Width><Height>40</Height></OnlyArea>", ""),
         1, [](const TNetDevOsdCfg &t) {
             // With any number word but "one" in this case, here "osdnum", the area is not
             // demanded and its fields stay 0. The row after this one shows that "one" without an
             // area is refused.
             EXPECT_EQ(0u, t.bOneOsd);
             EXPECT_EQ(0, t.nOnlyAreaWidth);
         }},
        {"one picture without its area", Edit(strBase, "<OnlyArea><X>10</X><Y>20</Y><Width>300</Width><Height>40</Height></OnlyArea>", ""),
         0, nullptr},
        {"picture type without offer, word outside the table", Edit(strBase, "<PicType opt=\"bmp,jpg\">jpg", "<PicType>png"), 1,
         [](const TNetDevOsdCfg &t) {
             EXPECT_EQ(0u, t.ePicType);
             EXPECT_EQ(0u, t.dwPicTypeSup);
         }},
        {"no picture number", Edit(strBase, "<num>one</num>", ""), 0, nullptr},
        {"PicGenByPic without changeable", Edit(strBase, " changeable=\"false\"", ""), 0, nullptr},
        {"no resolution type", Edit(strBase, "<ResolutionType>r1080</ResolutionType>", ""), 0, nullptr},
        {"date format without offer", Edit(strBase, " opt=\"MM-DD-YYYY,YYYY-MM-DD\"", ""), 0, nullptr},
        {"colour without offer", Edit(strBase, " opt=\"black,white,yellow\"", ""), 0, nullptr},
        {"background without offer", Edit(strBase, " opt=\"black,gray\"", ""), 0, nullptr},
        {"no font name", Edit(strBase, "<Name>Arial</Name>", ""), 0, nullptr},
        {"a font of the table, an over-long name",
         Edit(strBase, "<Name>Arial</Name>", "<Name>CourierNew</Name>"), 1,
         [](const TNetDevOsdCfg &t) {
             // For a font of the table both fields are filled, the code and the name as sent.
             EXPECT_EQ(static_cast<u32>(NET_OSDFONT_COURIERNEW), t.eFontName);
             EXPECT_STREQ("CourierNew", t.szFontName);
         }},
        {"an over-long font name", Edit(strBase, "<Name>Arial</Name>", "<Name>" + std::string(100, 'f') + "</Name>"), 1,
         [](const TNetDevOsdCfg &t) { EXPECT_EQ(std::string(64, 'f'), t.szFontName); }},
        {"no font sizes", Edit(strBase, "<Res type=\"r1080\"><Size opt=\"12,16,20\">16</Size></Res><Res type=\"r720\"><Size opt=\"116\">50</Size></Res>", ""),
         0, nullptr},
        {"a font size without its type", Edit(strBase, "<Res type=\"r720\">", "<Res>"), 0,
         [](const TNetDevOsdCfg &t) { EXPECT_EQ(1, t.nFontSizeNum); }},
        {"20 font sizes fill 16", Edit(strBase, "<Res type=\"r720\">", Repeat("<Res type=\"rd1\"><Size>116</Size></Res>", 19) + "<Res type=\"r720\">"),
         1, [](const TNetDevOsdCfg &t) {
             // Nineteen entries are inserted between the two of the base answer, and the ones
             // beyond the sixteenth are passed over without an error. The inserted entries have a
             // Size without an offer, which is accepted, and slot 15 holds one of them.
             EXPECT_EQ(16, t.nFontSizeNum);
             EXPECT_EQ(static_cast<u32>(NET_OSDSIZE_116), t.atFontSize[15].eSize);
         }},
        {"20 OSD items fill 16", OsdAnswer(Repeat(strParam, 20)), 1,
         [](const TNetDevOsdCfg &t) {
             // The list is read in document order until the array is full; checking slot 15 as
             // well as the count shows that the last kept item was filled completely.
             EXPECT_EQ(16, t.nOsdParamNum);
             EXPECT_EQ(static_cast<u32>(NET_OSDTYPE_USER), t.atOsdParam[15].eType);
             EXPECT_EQ(9, t.atOsdParam[15].nContentMax);
             EXPECT_EQ(1u, t.bOsdMoveFreeCap);  // the capabilities after the list are read too
         }},
        {"no OSD items", OsdAnswer(""), 1, [](const TNetDevOsdCfg &t) { EXPECT_EQ(0, t.nOsdParamNum); }},
        {"no OSD item list", Edit(Edit(strBase, "<OsdParamList num=\"2\">", ""), "</OsdParamList>", ""), 0, nullptr},
        {"an item without kind, with an over-long content",
         OsdAnswer("<OsdParam><ContentType opt=\"txt\">txt</ContentType><Content max=\"9\">" + std::string(300, 'c') +
                   "</Content><DevLineId>" + std::string(300, 'd') + "</DevLineId></OsdParam>"),
         1, [](const TNetDevOsdCfg &t) {
             // A missing type leaves the kind at 0 instead of refusing the item. Both texts are
             // 300 characters long and are cut to 127, which leaves room for the terminator in the
             // fields of 128.
             EXPECT_EQ(0u, t.atOsdParam[0].eType);
             EXPECT_EQ(std::string(127, 'c'), t.atOsdParam[0].szContent);
             EXPECT_EQ(std::string(127, 'd'), t.atOsdParam[0].szDevLineId);
         }},
        {"content in several sections", OsdAnswer("<OsdParam type=\"user\"><ContentType opt=\"txt\">txt</ContentType>"
                                                  "<Content max=\"9\"><![CDATA[a]]]]><![CDATA[>b]]></Content></OsdParam>"),
         1, [](const TNetDevOsdCfg &t) { EXPECT_STREQ("a]]>b", t.atOsdParam[0].szContent); }},
        {"an item without content type offer", OsdAnswer("<OsdParam type=\"user\"><ContentType>txt</ContentType><Content max=\"9\"/></OsdParam>"),
         0, nullptr},
        {"an item without content", OsdAnswer("<OsdParam type=\"user\"><ContentType opt=\"txt\">txt</ContentType></OsdParam>"), 0, nullptr},
        {"content without its most", OsdAnswer("<OsdParam type=\"user\"><ContentType opt=\"txt\">txt</ContentType><Content/></OsdParam>"),
         0, nullptr},
        {"no capabilities", Edit(strBase, "<Cap><OsdMoveFreeCap>", "<Other><OsdMoveFreeCap>"), 0, nullptr},
        {"no font scripts", Edit(strBase, "<FontTypeSup>chs,en</FontTypeSup>", ""), 0, nullptr},
        {"no OSD capabilities", Edit(strBase, "<OsdCaps><Cap type=\"label\">true</Cap><Cap type=\"tf\">true</Cap><Cap>true</Cap></OsdCaps>", ""),
         0, nullptr},
        {"capability lists without entries", Edit(Edit(strBase, "<Cap type=\"size\">true</Cap><Cap type=\"color\">false</Cap><Cap type=\"edge\">true</Cap>", ""),
                                                  "<Cap type=\"label\">true</Cap><Cap type=\"tf\">true</Cap><Cap>true</Cap>", ""),
         1, [](const TNetDevOsdCfg &t) {
             // An empty list is a valid answer that offers nothing. The rows above remove the list
             // element itself, and that is refused.
             EXPECT_EQ(0u, t.dwFontCapSup);
             EXPECT_EQ(0u, t.dwOsdCapSup);
         }},
        {"no Cfg", Edit(Edit(strBase, "<Cfg>", "<Config>"), "</Cfg>", "</Config>"), 0, nullptr},
        {"the root nested", "<x>" + strBase.substr(39) + "</x>", 0, nullptr},
        {"no XML", "GetDevOsdCfgResp", 0, nullptr},
    };
    // The case name goes into the trace, since the line number of a failure inside the loop is the
    // same for all rows.
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        TNetDevOsdCfg t;
        // Filled anew for each row, so that a value left by the row before cannot satisfy a check.
        memset(&t, 0x5A, sizeof(t));
        EXPECT_EQ(c.nRet, ParseXmlGetDevOsdCfg(Text(c.strAnswer), &t));
        // The check also runs after a refusal. The row with a font size lacking its type uses
        // this: the parser returns 0 but has already counted the one good entry before it.
        if (c.fnCheck) {
            c.fnCheck(t);
        }
    }
}

const char kOsdRequest[] =
    "<SetDevOsdCfgReq>\n\t<NvrChnID>3</NvrChnID>\n\t<Cfg>\n"
    "\t\t<MultiLine>true</MultiLine>\n\t\t<CgiSetEnable>false</CgiSetEnable>\n\t\t<PicGenByPic>true</PicGenByPic>\n"
    "\t\t<ResolutionWidth>1920</ResolutionWidth>\n\t\t<ResolutionHeight>1080</ResolutionHeight>\n"
    "\t\t<ResolutionType>r1080</ResolutionType>\n\t\t<config>cfg&amp;1</config>\n"
    "\t\t<Gauge>\n\t\t\t<Left>0</Left>\n\t\t\t<Top>1</Top>\n\t\t\t<Right>2</Right>\n\t\t\t<Bottom>4</Bottom>\n\t\t</Gauge>\n"
    "\t\t<OsdPic>\n\t\t\t<num>one</num>\n\t\t\t<PicType>jpg</PicType>\n\t\t\t<PicBits>24</PicBits>\n"
    "\t\t\t<OnlyArea>\n\t\t\t\t<X>10</X>\n\t\t\t\t<Y>20</Y>\n\t\t\t\t<Width>300</Width>\n\t\t\t\t<Height>40</Height>\n"
    "\t\t\t</OnlyArea>\n\t\t</OsdPic>\n"
    "\t\t<Time>\n\t\t\t<Format>YYYY-MM-DD</Format>\n\t\t\t<SingleRow>true</SingleRow>\n\t\t</Time>\n"
    "\t\t<Font>\n\t\t\t<Name>Arial</Name>\n\t\t\t<Color>yellow</Color>\n\t\t\t<BkColor>gray</BkColor>\n"
    "\t\t\t<Transparent>true</Transparent>\n\t\t\t<Edge>false</Edge>\n"
    "\t\t\t<FontSizes>\n\t\t\t\t<Res type=\"r1080\">\n\t\t\t\t\t<Size>16</Size>\n\t\t\t\t</Res>\n"
    "\t\t\t\t<Res type=\"r720\">\n\t\t\t\t\t<Size>50</Size>\n\t\t\t\t</Res>\n\t\t\t</FontSizes>\n\t\t</Font>\n"
    "\t\t<OsdParamList num=\"2\">\n"
    "\t\t\t<OsdParam type=\"label\">\n\t\t\t\t<Visiable>true</Visiable>\n\t\t\t\t<SN>1</SN>\n\t\t\t\t<X>5</X>\n"
    "\t\t\t\t<Y>6</Y>\n\t\t\t\t<Width>7</Width>\n\t\t\t\t<Height>8</Height>\n\t\t\t\t<ContentType>txt</ContentType>\n"
    "\t\t\t\t<Content>\n\t\t\t\t\t<![CDATA[门口 & <A>]]>\n\t\t\t\t</Content>\n\t\t\t\t<DevLineId>L&amp;1</DevLineId>\n\t\t\t</OsdParam>\n"
    "\t\t\t<OsdParam type=\"speed\">\n\t\t\t\t<Visiable>false</Visiable>\n\t\t\t\t<SN>0</SN>\n\t\t\t\t<X>0</X>\n"
    "\t\t\t\t<Y>0</Y>\n\t\t\t\t<Width>0</Width>\n\t\t\t\t<Height>0</Height>\n\t\t\t\t<ContentType>dynamic</ContentType>\n"
    "\t\t\t\t<Content>\n\t\t\t\t\t<![CDATA[]]>\n\t\t\t\t</Content>\n\t\t\t\t<DevLineId/>\n\t\t\t</OsdParam>\n"
    "\t\t</OsdParamList>\n\t</Cfg>\n</SetDevOsdCfgReq>\n";

// Feeds the parsed record straight into the builder, as a read, change and write cycle does. The
// comparison shows that the builder sets its own order, Left before Top for instance, while the
// answer has Top first, that offers and capabilities are not sent, and that an item read as "tf"
// goes out as "speed".
TEST_F(ChnSetXml, OsdWriteSendsWhatWasReadInTheDevicesOrder)
{
    TNetDevOsdCfg t;
    ASSERT_EQ(1, ParseXmlGetDevOsdCfg(Text(OsdAnswer()), &t));
    TMsg tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) { return BuildXmlSetDevOsdCfg(kBlock, psz, n, 3, &t); });
    EXPECT_EQ("POST /nvrcgi/chnmange/DevOsd/SetCfg HTTP/1.1", tMsg.Head());
    // An exact comparison, whitespace included. The content was stored in GBK by the parser and
    // has to be UTF-8 again in this text.
    EXPECT_EQ(kOsdRequest, tMsg.Request());
    EXPECT_TRUE(WellFormed(tMsg.Body()));

    // The query carries nothing but the channel number, so the 1 KB class is enough for it,
    // headers and kBlock included.
    tMsg = Build(MEMTYPE_1K, [&](char *psz, int n) { return BuildXmlGetDevOsdCfg(kBlock, psz, n, 5); });
    EXPECT_EQ("POST /nvrcgi/chnmange/DevOsd/GetCfg HTTP/1.1", tMsg.Head());
    EXPECT_EQ("<GetDevOsdCfgReq>\n\t<NvrChnID>5</NvrChnID>\n</GetDevOsdCfgReq>\n", tMsg.Request());
}

// Changes single fields of a good record and looks for the trace in the request. Four rules are
// covered: codes without a word, markup inside texts, fields that have no terminator, and counts
// that do not fit the arrays.
TEST_F(ChnSetXml, OsdWriteOfCodesOutsideTheTablesAndOfTheFontName)
{
    TNetDevOsdCfg tBase;
    ASSERT_EQ(1, ParseXmlGetDevOsdCfg(Text(OsdAnswer()), &tBase));
    // Each row names fragments that must appear and fragments that must not. The fragments that
    // must appear often span two neighbouring elements, which proves that the one between them is
    // gone and the rest is still in place.
    const struct {
        const char *pszCase;
        std::function<void(TNetDevOsdCfg &)> fnEdit;
        std::vector<std::string> vSent;
        std::vector<std::string> vNotSent;
    } atCase[] = {
        {"no picture generation: no font name", [](TNetDevOsdCfg &t) { t.bPicGenByPic = 0; }, {"<Font>\n\t\t\t<Color>"}, {"<Name>"}},
        {"a font of the table goes as its word", [](TNetDevOsdCfg &t) { t.eFontName = NET_OSDFONT_SONG; }, {"<Name>song</Name>"}, {"Arial"}},
        {"codes outside the tables are left out",
         [](TNetDevOsdCfg &t) {
             // These values have no word in their tables. An element whose text would be that word
             // disappears, while Res and OsdParam lose just their type attribute and keep their
             // children. The gauge Bottom shows the limit: level 4 is 0x10, so 0x20 is one step
             // too far.
             t.eResolutionType = 3;
             t.eGaugeTop = 0;
             t.eGaugeBottom = 0x20;
             t.ePicType = 4;
             t.eTimeFormat = 0;
             t.eFontColor = 3;
             t.eBkColor = 0x10000;
             t.atFontSize[0].eRes = 0;
             t.atOsdParam[0].eType = 3;
             t.atOsdParam[0].eContentType = 0x200;
         },
         {"<Gauge>\n\t\t\t<Left>0</Left>\n\t\t\t<Right>2</Right>\n\t\t</Gauge>", "<Res>\n\t\t\t\t\t<Size>16</Size>",
          "<OsdParam>\n", "<Height>8</Height>\n\t\t\t\t<Content>", "<num>one</num>\n\t\t\t<PicBits>", "<Time>\n\t\t\t<SingleRow>", "<Edge>false</Edge>\n\t\t\t<FontSizes>"},
         {"ResolutionType", "<Top>", "<Bottom>", "PicType", "Format", "Color", "<ContentType>txt"}},
        {"several pictures: no area", [](TNetDevOsdCfg &t) { t.bOneOsd = 0; }, {"<num>osdnum</num>"}, {"OnlyArea"}},
        {"a section end in the content and the id",
         [](TNetDevOsdCfg &t) {
             // The content contains the mark that ends a CDATA section. The builder splits it:
             // "a]]" closes one section and "><b>" opens the next, so a reader gets the original
             // characters when it joins them. The read test above joins sections in the same way.
             // The line id is ordinary text and is escaped instead.
             strcpy(t.atOsdParam[1].szContent, "a]]><b>");
             strcpy(t.atOsdParam[1].szDevLineId, "<x>");
         },
         {"<Content>\n\t\t\t\t\t<![CDATA[a]]]]><![CDATA[><b>]]>\n", "<DevLineId>&lt;x&gt;</DevLineId>"}, {}},
        {"no entries", [](TNetDevOsdCfg &t) { t.nFontSizeNum = 0; t.nOsdParamNum = 0; },
         {"<FontSizes/>", "<OsdParamList num=\"0\"/>"}, {"<Res ", "<OsdParam "}},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        // A copy per row, so the edits do not add up from one row to the next.
        TNetDevOsdCfg t = tBase;
        c.fnEdit(t);
        TMsg tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) { return BuildXmlSetDevOsdCfg(kBlock, psz, n, 3, &t); });
        // The request is useless after a failed build. Note that ASSERT ends the whole test, so
        // the rows behind a failing one are not run.
        ASSERT_EQ(1, tMsg.nRet);
        for (const std::string &str : c.vSent) {
            EXPECT_THAT(tMsg.Request(), HasSubstr(str));
        }
        for (const std::string &str : c.vNotSent) {
            EXPECT_THAT(tMsg.Request(), Not(HasSubstr(str)));
        }
        EXPECT_TRUE(WellFormed(tMsg.Body()));
    }

    // The content goes as UTF-8 only under the GBK setting.
    TNetDevOsdCfg t = tBase;
    // The same two characters are put in first as GBK and then as UTF-8, and both requests must
    // contain the same UTF-8 text. Converting in the second case, or not converting in the first,
    // would spoil the bytes.
    strcpy(t.atOsdParam[0].szContent, Gbk("北门").c_str());
    TMsg tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) { return BuildXmlSetDevOsdCfg(kBlock, psz, n, 3, &t); });
    EXPECT_THAT(tMsg.Request(), HasSubstr("<![CDATA[北门]]>"));
    g_eCharacterEncode = CHARACTER_ENCODE_UTF8;
    strcpy(t.atOsdParam[0].szContent, "北门");
    tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) { return BuildXmlSetDevOsdCfg(kBlock, psz, n, 3, &t); });
    EXPECT_THAT(tMsg.Request(), HasSubstr("<![CDATA[北门]]>"));

    // Fields without their terminator stay within the record.
    memset(t.szConfig, 'k', sizeof(t.szConfig));
    memset(t.szFontName, 'n', sizeof(t.szFontName));
    // Code 0 makes the builder fall back on szFontName; with a code of the table it would send the
    // word of the table and the filled name would go unchecked.
    t.eFontName = 0;
    memset(t.atOsdParam[1].szContent, 'c', sizeof(t.atOsdParam[1].szContent));
    memset(t.atOsdParam[1].szDevLineId, 'd', sizeof(t.atOsdParam[1].szDevLineId));
    tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) { return BuildXmlSetDevOsdCfg(kBlock, psz, n, 3, &t); });
    EXPECT_THAT(tMsg.Request(), HasSubstr("<config>" + std::string(128, 'k') + "</config>"));
    EXPECT_THAT(tMsg.Request(), HasSubstr("<Name>" + std::string(65, 'n') + "</Name>"));
    EXPECT_THAT(tMsg.Request(), HasSubstr("<![CDATA[" + std::string(128, 'c') + "]]>"));
    EXPECT_THAT(tMsg.Request(), HasSubstr("<DevLineId>" + std::string(128, 'd') + "</DevLineId>"));

    // Counts beyond the arrays are refused.
    for (int n : {-1, 17}) {
        t = tBase;
        t.nFontSizeNum = n;
        EXPECT_EQ(0, BuildXmlSetDevOsdCfg(kBlock, tMsg.vBuf.data(), MEMTYPE_40K, 3, &t)) << n;
        t = tBase;
        t.nOsdParamNum = n;
        EXPECT_EQ(0, BuildXmlSetDevOsdCfg(kBlock, tMsg.vBuf.data(), MEMTYPE_40K, 3, &t)) << n;
    }
}

// Adds a private folder on disk to the fixture, since the upload builder takes paths and reads the
// picture files itself.
class ChnSetPictures : public ChnSetXml {
protected:
    void SetUp() override
    {
        ChnSetXml::SetUp();
        // Must be an array and not a pointer to a literal: mkdtemp writes the unique name over the
        // six X.
        char achDir[] = "/tmp/chnsetpicXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(achDir));
        m_strDir = achDir;
    }
    void TearDown() override
    {
        // Removes the folder with the files made by File before the base class finishes. This also
        // happens after a failed test.
        RunWithInput("rm -rf '" + m_strDir + "'", "");
        ChnSetXml::TearDown();
    }
    // A file of nLen bytes of every value; its path.
    std::string File(const char *pszName, size_t nLen)
    {
        std::string strData(nLen, '\0');
        for (size_t i = 0; i < nLen; i++) {
            // Steps of 7 modulo 256 run through all 256 byte values before one repeats, zeros
            // included, so a builder that treats a picture as text would cut it short. The first
            // byte is 3, which is why the file of one byte appears as "Aw==" in the expected
            // request.
            strData[i] = static_cast<char>(i * 7 + 3);
        }
        const std::string strPath = m_strDir + "/" + pszName;
        FILE *pf = fopen(strPath.c_str(), "wb");
        EXPECT_NE(nullptr, pf);
        if (pf != nullptr) {
            fwrite(strData.data(), 1, nLen, pf);
            fclose(pf);
        }
        return strPath;
    }
    // Builds the upload record from pairs of OSD type and path. The pairs are not counted against
    // the array, so a list may hold at most as many as atPic has room for.
    static TNetOsdPicList List(std::initializer_list<std::pair<u32, std::string>> lst)
    {
        TNetOsdPicList t;
        memset(&t, 0, sizeof(t));
        for (const auto &p : lst) {
            t.atPic[t.dwPicNum].eOsdType = p.first;
            // Copies at most one character less than the field holds; the terminator then comes
            // from the memset above.
            strncpy(t.atPic[t.dwPicNum].szPicPath, p.second.c_str(), sizeof(t.atPic[0].szPicPath) - 1);
            t.dwPicNum++;
        }
        return t;
    }
    std::string m_strDir;
};

// Checks that an upload carries the real size and all bytes of each file. The middle entry has an
// empty path: it is skipped, and the request has two Pic elements for three listed entries. The
// type of the last entry does not show up in the request, its size and data do.
TEST_F(ChnSetPictures, UploadSendsEachFileWholeInBase64)
{
    // 6000 is a multiple of 3, so the base64 text is exactly 6000 / 3 * 4 = 8000 characters long
    // without padding. The one-byte file covers the case with padding.
    const std::string strBig = File("big.bmp", 6000);
    const std::string strSmall = File("small.jpg", 1);
    const TNetOsdPicList tList = List({{NET_OSDTYPE_LABEL, strBig}, {NET_OSDTYPE_USER, ""}, {NET_OSDTYPE_TIME, strSmall}});
    TMsg tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) { return BuildXmlUploadDevOsdPic(kBlock, psz, n, 2, &tList); });
    ASSERT_EQ(1, tMsg.nRet);
    EXPECT_EQ("POST /nvrcgi/chnmange/DevOsd/UploadPic HTTP/1.1", tMsg.Head());
    const std::string strReq = tMsg.Request();
    // 6 is the length of the tag <Data>. The first Data element belongs to the big file; its text
    // is cut out here to be decoded, and put back into the expected request below.
    const size_t nData = strReq.find("<Data>") + 6;
    const std::string strB64 = strReq.substr(nData, strReq.find("</Data>") - nData);
    EXPECT_EQ(8000u, strB64.size());
    // base64 and cmp judge the bytes
    EXPECT_EQ("same\n", RunWithInput("sh -c 'base64 -d | cmp -s - \"" + strBig + "\" && echo same'", strB64));
    EXPECT_EQ("<UploadDevOsdPicReq>\n\t<NvrChnID>2</NvrChnID>\n\t<PicList>\n\t\t<Pic>\n\t\t\t<OsdType>label</OsdType>\n"
              "\t\t\t<Size>6000</Size>\n\t\t\t<Data>" + strB64 + "</Data>\n\t\t</Pic>\n"
              "\t\t<Pic>\n\t\t\t<Size>1</Size>\n\t\t\t<Data>Aw==</Data>\n\t\t</Pic>\n\t</PicList>\n</UploadDevOsdPicReq>\n",
              strReq);
    EXPECT_TRUE(WellFormed(tMsg.Body()));
}

// A picture is sent whole or the request is refused. Too large a file, a missing one and a folder
// are errors, and so are pictures that together do not fit the buffer. An empty file and an empty
// list are accepted.
TEST_F(ChnSetPictures, UploadRefusesWhatCannotBeSentWhole)
{
    // The pair around the limit pins the comparison: a file of exactly NET_OSD_PIC_MAX_SIZE bytes
    // passes, one byte more does not.
    const std::string strLimit = File("limit.bmp", NET_OSD_PIC_MAX_SIZE);
    const std::string strOver = File("over.bmp", NET_OSD_PIC_MAX_SIZE + 1);
    // Placed second in its list, behind a valid picture, to show that one bad entry refuses the
    // whole request and is not just left out.
    const std::string strBig = File("big.bmp", 7000);
    const std::string strEmpty = File("empty.bmp", 0);
    const struct {
        const char *pszCase;
        TNetOsdPicList tList;
        int nBufLen;
        int nRet;
    } atCase[] = {
        {"the largest file", List({{NET_OSDTYPE_LABEL, strLimit}}), MEMTYPE_40K, 1},
        {"one byte more", List({{NET_OSDTYPE_LABEL, strOver}}), MEMTYPE_40K, 0},
        {"7000 bytes", List({{NET_OSDTYPE_LABEL, strLimit}, {NET_OSDTYPE_LABEL, strBig}}), MEMTYPE_40K, 0},
        {"a missing file", List({{NET_OSDTYPE_LABEL, m_strDir + "/none.bmp"}}), MEMTYPE_40K, 0},
        {"a folder", List({{NET_OSDTYPE_LABEL, m_strDir}}), MEMTYPE_40K, 0},
        {"an empty file", List({{NET_OSDTYPE_LABEL, strEmpty}}), MEMTYPE_40K, 1},
        {"four large pictures fit 40 KB", List({{1, strLimit}, {1, strLimit}, {1, strLimit}, {1, strLimit}}), MEMTYPE_40K, 1},
        {"more than 40 KB of pictures",
         List({{1, strLimit}, {1, strLimit}, {1, strLimit}, {1, strLimit}, {1, strLimit}}),
         MEMTYPE_40K, 0},
        {"nothing listed", List({}), MEMTYPE_40K, 1},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        TMsg tMsg = Build(c.nBufLen, [&](char *psz, int n) { return BuildXmlUploadDevOsdPic(kBlock, psz, n, 2, &c.tList); });
        EXPECT_EQ(c.nRet, tMsg.nRet);
    }
    TNetOsdPicList tList = List({{NET_OSDTYPE_LABEL, strLimit}});
    // One more than the array holds. The builder has to refuse the count before it walks the
    // entries.
    tList.dwPicNum = NET_MAX_OSD_PIC_NUM + 1;
    std::vector<char> vBuf(MEMTYPE_40K);
    EXPECT_EQ(0, BuildXmlUploadDevOsdPic(kBlock, vBuf.data(), MEMTYPE_40K, 2, &tList));
    // a path that fills its field without a terminator is not read past
    memset(tList.atPic[0].szPicPath, 'p', sizeof(tList.atPic[0].szPicPath));
    // The count is valid again here, so the refusal now comes from the path field, which has no
    // terminator.
    tList.dwPicNum = 1;
    EXPECT_EQ(0, BuildXmlUploadDevOsdPic(kBlock, vBuf.data(), MEMTYPE_40K, 2, &tList));
}

// ---- video encoders ----

std::string VidCap(const char *pszType, const std::string &strRes, const std::string &strRc)
{
    // One capability entry of an encoder. The caller supplies the inside of the resolution list
    // and the complete rate-control list, which may be left empty; quality, key-frame, bit-rate,
    // smoothing and profile offers are fixed, and the malformed cases cut them out with Edit.
    return std::string("<Cap type=\"") + pszType + "\"><ResList>" + strRes + "</ResList>" + strRc +
           "<ImgQuality opt=\"lowest,better\"/><MaxKeyRate min=\"1\" max=\"250\"/><BitRate bmin=\"64\" bmax=\"16384\"/>"
           "<SmartSup>true</SmartSup><SmoothSup min=\"1\" max=\"9\">true</SmoothSup>"
           "<Profile><H264 opt=\"baseline,main\"/><H265 opt=\"main,high\"/></Profile></Cap>";
}

// The size stands in an attribute named v here and in one named a in other cases, and is read from
// both, so the name of the attribute does not matter to the parser.
const char kRes1080[] = "<Res v=\"1920*1080\"><FrameRate rmin=\"1\" rmax=\"30\"/></Res>";
const char kRcModes[] =
    "<RcModeList opt=\"VBR,CBR\"><RcMode type=\"VBR\"><ImgQuality opt=\"low,mid\"/></RcMode>"
    "<RcMode type=\"CBR\"><ImgQuality opt=\"best\"/></RcMode></RcModeList>";

std::string VidEnc(const char *pszId, const std::string &strCaps)
{
    // One encoder with fixed current values: H265, CBR, 25 frames, 1920*1080. The capabilities
    // passed in need not match them; the parser is not expected to compare the two.
    return std::string("<VidEnc encid=\"") + pszId +
           "\"><EncType>H265</EncType><RcMode>CBR</RcMode><FrameRate>25</FrameRate><Res>1920*1080</Res>"
           "<BitRate>4096</BitRate><MaxKeyRate>50</MaxKeyRate><Smart>true</Smart><SmoothLevel>3</SmoothLevel>"
           "<ImgQuality>better</ImgQuality><Profile><H265>main</H265></Profile>"
           "<CapList opt=\"H264,H265,MJPEG\">" +
           strCaps + "</CapList></VidEnc>";
}

std::string VidAnswer(const std::string &strEncs, const char *pszNum = "1")
{
    // The count is a separate argument, so that a case can claim 0 channels while one is present.
    // The parser refuses that answer.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GetDevCfgVidEncResp><ChnList num=\"") + pszNum +
           "\"><Chn chnid=\"4\">" + strEncs + "</Chn></ChnList></GetDevCfgVidEncResp>\n";
}

// Two capabilities on purpose: the first has a rate-control list, the second has none, which is
// allowed. An encoder read from it has a wCapNum of 2.
const std::string kVidCaps = VidCap("H264", kRes1080, kRcModes) + VidCap("H265", kRes1080, "");

// Follows the nesting of the record: channel, encoders, capabilities of each encoder, then
// resolutions and rate-control modes of each capability. The second encoder offers MJPEG with an
// empty resolution list, which is valid.
TEST_F(ChnSetXml, VideoEncoderAnswerIsReadWhole)
{
    TNetChnVideoEncCfg t;
    memset(&t, 0x5A, sizeof(t));
    const std::string strAnswer =
        VidAnswer(VidEnc("1", kVidCaps) + VidEnc("2", VidCap("MJPEG", "", "")));
    ASSERT_EQ(1, ParseXmlGetChnVideoEnc(Text(strAnswer), &t));
    EXPECT_EQ(4, t.nChnId);
    ASSERT_EQ(2u, t.wEncNum);
    const TNetVideoEncInfo &tEnc = t.atVidEnc[0];
    EXPECT_EQ(1u, tEnc.wEncId);
    EXPECT_EQ(static_cast<u32>(NET_VIDENC_H265), tEnc.eEncType);
    EXPECT_EQ(static_cast<u32>(NET_VIDENC_H264 | NET_VIDENC_H265 | NET_VIDENC_MJPEG), tEnc.dwEncTypeSup);
    EXPECT_EQ(static_cast<u32>(NET_RCMODE_CBR), tEnc.eRcMode);
    EXPECT_EQ(25, tEnc.nFrameRate);
    // "1920*1080" is split at the star into width and height.
    EXPECT_EQ(1920u, tEnc.wWidth);
    EXPECT_EQ(1080u, tEnc.wHeight);
    EXPECT_EQ(4096, tEnc.nBitRate);
    EXPECT_EQ(50, tEnc.nMaxKeyRate);
    EXPECT_EQ(static_cast<u32>(NET_IMGQUALITY_BETTER), tEnc.eImgQuality);
    EXPECT_EQ(static_cast<u32>(NET_PROFILE_MAIN), tEnc.eProfile);
    EXPECT_EQ(1u, tEnc.bSmart);
    EXPECT_EQ(3, tEnc.nSmoothLevel);
    ASSERT_EQ(2u, tEnc.wCapNum);
    const TNetVideoEncCap &tCap = tEnc.atEncCap[0];
    EXPECT_EQ(static_cast<u32>(NET_VIDENC_H264), tCap.eEncType);
    ASSERT_EQ(1u, tCap.wResNum);
    EXPECT_EQ(1920u, tCap.atRes[0].wWidth);
    // atRes and atResFrameRate run in parallel: entry 0 of both describes the same resolution,
    // once as a bare size and once with its frame-rate range.
    EXPECT_EQ(1080u, tCap.atResFrameRate[0].wHeight);
    EXPECT_EQ(1u, tCap.atResFrameRate[0].wMinFrameRate);
    EXPECT_EQ(30u, tCap.atResFrameRate[0].wMaxFrameRate);
    EXPECT_EQ(3u, tCap.dwRcModeSup);
    ASSERT_EQ(2u, tCap.wRcModeNum);
    // The mask above comes from the opt attribute of the list, these entries from the RcMode
    // elements. They are read independently, as the case without an opt attribute shows further
    // down.
    EXPECT_EQ(static_cast<u32>(NET_RCMODE_VBR), tCap.atRcMode[0].eRcMode);
    EXPECT_EQ(static_cast<u32>(NET_IMGQUALITY_LOW | NET_IMGQUALITY_MID), tCap.atRcMode[0].dwImgQualitySup);
    EXPECT_EQ(static_cast<u32>(NET_IMGQUALITY_BEST), tCap.atRcMode[1].dwImgQualitySup);
    // "low" is found inside "lowest"
    EXPECT_EQ(static_cast<u32>(NET_IMGQUALITY_LOWEST | NET_IMGQUALITY_LOW | NET_IMGQUALITY_BETTER), tCap.dwImgQualitySup);
    // The offers of both codec children are merged into one mask: baseline and main from H264,
    // main and high from H265.
    EXPECT_EQ(static_cast<u32>(NET_PROFILE_BASELINE | NET_PROFILE_MAIN | NET_PROFILE_HIGH), tCap.dwProfileSup);
    EXPECT_EQ(1, tCap.nMinKeyRate);
    EXPECT_EQ(250, tCap.nMaxKeyRate);
    EXPECT_EQ(64, tCap.nMinBitRate);
    EXPECT_EQ(16384, tCap.nMaxBitRate);
    EXPECT_EQ(1u, tCap.bSmartSup);
    EXPECT_EQ(1u, tCap.bSmoothSup);
    EXPECT_EQ(9, tCap.nSmoothMax);
    EXPECT_EQ(0u, tEnc.atEncCap[1].wRcModeNum);
    EXPECT_EQ(0u, t.atVidEnc[1].atEncCap[0].wResNum);
    EXPECT_EQ(0u, t.atVidEnc[2].wEncId);  // cleared
}

// The limits of the nested arrays and the required parts of the encoder answer. Surplus entries
// are dropped at each level without an error, while a missing required element, even deep inside
// one capability, refuses the whole answer.
TEST_F(ChnSetXml, VideoEncoderAnswersMalformedAndAtTheLimits)
{
    const std::string strEnc = VidEnc("1", kVidCaps);
    const std::string strCap = VidCap("H264", kRes1080, kRcModes);
    // In the row with several profiles, MPEG4 stands before H264 in the text and still wins. The
    // result depends on the order in which the parser looks for the codecs, not on the order in
    // the answer.
    const struct {
        const char *pszCase;
        std::string strAnswer;
        int nRet;
        std::function<void(const TNetChnVideoEncCfg &)> fnCheck;
    } atCase[] = {
        {"nine encoders fill eight", VidAnswer(Repeat(strEnc, 9)), 1,
         [](const TNetChnVideoEncCfg &t) {
             EXPECT_EQ(8u, t.wEncNum);
             // The last encoder that fits still has both of its capabilities, so the cap on the
             // outer list does not cut the inner one.
             EXPECT_EQ(2u, t.atVidEnc[7].wCapNum);
         }},
        {"nine capabilities fill eight", VidAnswer(VidEnc("1", Repeat(strCap, 9))), 1,
         [](const TNetChnVideoEncCfg &t) { EXPECT_EQ(8u, t.atVidEnc[0].wCapNum); }},
        {"nine rate-control modes fill eight",
         VidAnswer(VidEnc("1", VidCap("H264", kRes1080, "<RcModeList>" + Repeat("<RcMode type=\"VBR\"><ImgQuality opt=\"mid\"/></RcMode>", 9) +
                                                             "</RcModeList>"))),
         1, [](const TNetChnVideoEncCfg &t) {
             EXPECT_EQ(8u, t.atVidEnc[0].atEncCap[0].wRcModeNum);
             // The modes were counted although the list has no opt attribute; the mask is then 0
             // while wRcModeNum is 8.
             EXPECT_EQ(0u, t.atVidEnc[0].atEncCap[0].dwRcModeSup);
         }},
        {"forty resolutions fill 32", VidAnswer(VidEnc("1", VidCap("H264", Repeat("<Res a=\"640*480\"><FrameRate/></Res>", 40), ""))), 1,
         [](const TNetChnVideoEncCfg &t) {
             EXPECT_EQ(32u, t.atVidEnc[0].atEncCap[0].wResNum);
             EXPECT_EQ(480u, t.atVidEnc[0].atEncCap[0].atRes[31].wHeight);
         }},
        {"a count of 0", VidAnswer(strEnc, "0"), 0, nullptr},
        {"no count", Edit(VidAnswer(strEnc), " num=\"1\"", ""), 0, nullptr},
        {"no channel", Edit(Edit(VidAnswer(strEnc), "<Chn chnid=\"4\">", ""), "</Chn>", ""), 0, nullptr},
        {"no encoder", VidAnswer(""), 0, nullptr},
        {"siblings of any name count as encoders", VidAnswer(strEnc + Edit(Edit(strEnc, "<VidEnc", "<Enc"), "</VidEnc>", "</Enc>")), 1,
         [](const TNetChnVideoEncCfg &t) { EXPECT_EQ(2u, t.wEncNum); }},
        {"a resolution without star", Edit(VidAnswer(strEnc), "<Res>1920*1080</Res>", "<Res>1280</Res>"), 1,
         [](const TNetChnVideoEncCfg &t) {
             // Without a star the number is taken as the width and the height is 0; the answer is
             // not refused.
             EXPECT_EQ(1280u, t.atVidEnc[0].wWidth);
             EXPECT_EQ(0u, t.atVidEnc[0].wHeight);
         }},
        {"words outside the tables", Edit(Edit(VidAnswer(strEnc), "<EncType>H265", "<EncType>h265"), "<H265>main</H265>", "<H265>top</H265>"),
         1, [](const TNetChnVideoEncCfg &t) {
             // The words are compared with their case, so "h265" is no codec. Unknown words store
             // 0 and keep the answer valid, whereas a missing EncType element is refused below.
             EXPECT_EQ(0u, t.atVidEnc[0].eEncType);
             EXPECT_EQ(0u, t.atVidEnc[0].eProfile);
         }},
        {"of several profiles the last looked at wins", Edit(VidAnswer(strEnc), "<H265>main</H265>", "<MPEG4>asp</MPEG4><H264>high</H264>"), 1,
         [](const TNetChnVideoEncCfg &t) { EXPECT_EQ(static_cast<u32>(NET_PROFILE_ASP), t.atVidEnc[0].eProfile); }},
        {"optional values absent", Edit(Edit(VidAnswer(strEnc), "<FrameRate>25</FrameRate>", ""), "<Smart>true</Smart><SmoothLevel>3</SmoothLevel>", ""),
         1, [](const TNetChnVideoEncCfg &t) {
             // Frame rate, smart coding and smoothing level were cut out. They are optional and
             // read as 0 instead of the filling.
             EXPECT_EQ(0, t.atVidEnc[0].nFrameRate);
             EXPECT_EQ(0u, t.atVidEnc[0].bSmart);
         }},
        {"no codec", Edit(VidAnswer(strEnc), "<EncType>H265</EncType>", ""), 0, nullptr},
        {"no rate control", Edit(VidAnswer(strEnc), "<RcMode>CBR</RcMode>", ""), 0, nullptr},
        {"no resolution", Edit(VidAnswer(strEnc), "<Res>1920*1080</Res>", ""), 0, nullptr},
        {"no quality", Edit(VidAnswer(strEnc), "<ImgQuality>better</ImgQuality>", ""), 0, nullptr},
        {"no profile", Edit(VidAnswer(strEnc), "<Profile><H265>main</H265></Profile>", ""), 0, nullptr},
        {"no capability list", VidAnswer(Edit(strEnc, "<CapList opt=\"H264,H265,MJPEG\">" + kVidCaps + "</CapList>", "")), 0, nullptr},
        {"no capability", VidAnswer(VidEnc("1", "")), 0, nullptr},
        {"a capability without resolution list", VidAnswer(VidEnc("1", Edit(strCap, "<ResList>" + std::string(kRes1080) + "</ResList>", ""))), 0,
         nullptr},
        {"a resolution without frame rate", VidAnswer(VidEnc("1", VidCap("H264", "<Res a=\"1*1\"/>", ""))), 0, nullptr},
        {"a rate-control list without modes", VidAnswer(VidEnc("1", VidCap("H264", kRes1080, "<RcModeList opt=\"VBR\"/>"))), 0, nullptr},
        {"a mode without qualities", VidAnswer(VidEnc("1", VidCap("H264", kRes1080, "<RcModeList><RcMode type=\"VBR\"/></RcModeList>"))), 0,
         nullptr},
        {"no key-frame range", VidAnswer(VidEnc("1", Edit(strCap, "<MaxKeyRate min=\"1\" max=\"250\"/>", ""))), 0, nullptr},
        {"no bit-rate range", VidAnswer(VidEnc("1", Edit(strCap, "<BitRate bmin=\"64\" bmax=\"16384\"/>", ""))), 0, nullptr},
        {"smoothing without its maximum", VidAnswer(VidEnc("1", Edit(strCap, " max=\"9\"", ""))), 0, nullptr},
        {"no smoothing offered at all", VidAnswer(VidEnc("1", Edit(strCap, "<SmoothSup min=\"1\" max=\"9\">true</SmoothSup>", ""))), 1,
         [](const TNetChnVideoEncCfg &t) { EXPECT_EQ(0u, t.atVidEnc[0].atEncCap[0].bSmoothSup); }},
        {"a capability without profiles", VidAnswer(VidEnc("1", Edit(strCap, "<Profile><H264 opt=\"baseline,main\"/><H265 opt=\"main,high\"/></Profile>", ""))),
         0, nullptr},
        {"the root nested", "<x>" + VidAnswer(strEnc).substr(39) + "</x>", 0, nullptr},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        TNetChnVideoEncCfg t;
        memset(&t, 0x5A, sizeof(t));
        EXPECT_EQ(c.nRet, ParseXmlGetChnVideoEnc(Text(c.strAnswer), &t));
        if (c.fnCheck) {
            c.fnCheck(t);
        }
    }
}

// The encoder query, then the write of a record that came from the parser, and last the size limit
// of the write request.
TEST_F(ChnSetXml, VideoEncoderRequests)
{
    TMsg tMsg = Build(MEMTYPE_40K, [](char *psz, int n) { return BuildXmlGetChnVideoEnc(kBlock, psz, n, 6); });
    EXPECT_EQ("POST /nvrcgi/chnmange/GetDevCfgVidEnc HTTP/1.1", tMsg.Head());
    EXPECT_EQ("<GetDevCfgVidEncReq>\n\t<ChnList num=\"1\">\n\t\t<Chn chnid=\"6\"/>\n\t</ChnList>\n</GetDevCfgVidEncReq>\n",
              tMsg.Request());

    TNetChnVideoEncCfg t;
    ASSERT_EQ(1, ParseXmlGetChnVideoEnc(Text(VidAnswer(VidEnc("1", kVidCaps) + VidEnc("2", kVidCaps))), &t));
    // The second encoder is made different from the first, which is sent in full, so the expected
    // text shows both forms side by side. Numbers go out as they are, even 65535*0, while codes
    // without a word drop their element.
    t.atVidEnc[1].eEncType = 3;  // no codec: no codec word, no profile child
    t.atVidEnc[1].eRcMode = 0;
    t.atVidEnc[1].eImgQuality = 0x40;
    t.atVidEnc[1].bSmart = 0;
    t.atVidEnc[1].wWidth = 65535;
    t.atVidEnc[1].wHeight = 0;
    tMsg = Build(MEMTYPE_4K, [&](char *psz, int n) { return BuildXmlSetChnVideoEnc(kBlock, psz, n, &t); });
    EXPECT_EQ("POST /nvrcgi/chnmange/SetDevCfgVidEnc HTTP/1.1", tMsg.Head());
    EXPECT_EQ("<SetDevCfgVidEncReq>\n\t<ChnList num=\"1\">\n\t\t<Chn chnid=\"4\">\n"
              "\t\t\t<VidEnc encid=\"1\">\n\t\t\t\t<EncType>H265</EncType>\n\t\t\t\t<RcMode>CBR</RcMode>\n"
              "\t\t\t\t<FrameRate>25</FrameRate>\n\t\t\t\t<Res>1920*1080</Res>\n\t\t\t\t<BitRate>4096</BitRate>\n"
              "\t\t\t\t<MaxKeyRate>50</MaxKeyRate>\n\t\t\t\t<Smart>true</Smart>\n\t\t\t\t<SmoothLevel>3</SmoothLevel>\n"
              "\t\t\t\t<ImgQuality>better</ImgQuality>\n\t\t\t\t<Profile>\n\t\t\t\t\t<H265>main</H265>\n\t\t\t\t</Profile>\n"
              "\t\t\t</VidEnc>\n"
              "\t\t\t<VidEnc encid=\"2\">\n\t\t\t\t<FrameRate>25</FrameRate>\n\t\t\t\t<Res>65535*0</Res>\n"
              "\t\t\t\t<BitRate>4096</BitRate>\n\t\t\t\t<MaxKeyRate>50</MaxKeyRate>\n\t\t\t\t<Smart>false</Smart>\n"
              "\t\t\t\t<SmoothLevel>3</SmoothLevel>\n\t\t\t\t<Profile/>\n\t\t\t</VidEnc>\n"
              "\t\t</Chn>\n\t</ChnList>\n</SetDevCfgVidEncReq>\n",
              tMsg.Request());
    EXPECT_TRUE(WellFormed(tMsg.Body()));
    // 1920 by 1080 comes back the same
    TNetChnVideoEncCfg tBack;
    ASSERT_EQ(1, ParseXmlGetChnVideoEnc(Text(VidAnswer(VidEnc("1", kVidCaps))), &tBack));
    EXPECT_EQ(1920u, tBack.atVidEnc[0].wWidth);
    EXPECT_EQ(1080u, tBack.atVidEnc[0].wHeight);

    // Eight encoders, every one at its widest, fit the 4 KB class; nine are refused.
    for (u16 i = 0; i < NET_MAX_VIDENC_NUM; i++) {
        t.atVidEnc[i] = t.atVidEnc[0];
        t.atVidEnc[i].wEncId = 65535;
        t.atVidEnc[i].eProfile = NET_PROFILE_BASELINE;
        t.atVidEnc[i].eImgQuality = NET_IMGQUALITY_LOWEST;
        // The smallest int has 11 characters, sign included, and is therefore the widest number to
        // print. It is written as a subtraction because 2147483648 alone does not fit an int.
        t.atVidEnc[i].nFrameRate = t.atVidEnc[i].nBitRate = t.atVidEnc[i].nMaxKeyRate = t.atVidEnc[i].nSmoothLevel = -2147483647 - 1;
        t.atVidEnc[i].wWidth = t.atVidEnc[i].wHeight = 65535;
    }
    t.nChnId = 2147483647;
    t.wEncNum = NET_MAX_VIDENC_NUM;
    tMsg = Build(MEMTYPE_4K, [&](char *psz, int n) { return BuildXmlSetChnVideoEnc(kBlock, psz, n, &t); });
    EXPECT_EQ(1, tMsg.nRet);
    t.wEncNum = NET_MAX_VIDENC_NUM + 1;
    // Nine exceeds the array, so the refusal is due to the count. The eight wide encoders before
    // it did fit the same buffer size.
    EXPECT_EQ(0, BuildXmlSetChnVideoEnc(kBlock, tMsg.vBuf.data(), MEMTYPE_4K, &t));
}

// ---- audio ----

std::string AudSrc(const char *pszId, const std::string &strCaps)
{
    // One audio source with fixed current values. Its AudInType is separate from the one of the
    // channel in AudAnswer; the test gives them different words to tell them apart.
    return std::string("<AudSrc srcid=\"") + pszId +
           "\"><AudInType>micin</AudInType><EncType>G7221C</EncType><SampleRate>16k</SampleRate><EncVol>80</EncVol>"
           "<AecEnable>true</AecEnable><CapList opt=\"G7221C,PCMA\">" +
           strCaps + "</CapList></AudSrc>";
}

// The first capability offers echo cancelling, the second has no AecEnable element, which is read
// as not offered. Both words of the pair 8k and 48k appear, because the shorter one is part of the
// longer.
const char kAudCaps[] =
    "<Cap type=\"G7221C\"><SampleRate opt=\"8k,48k\"/><EncVol min=\"0\" max=\"100\"/><AecEnable support=\"true\"/></Cap>"
    "<Cap type=\"PCMA\"><SampleRate opt=\"48k\"/><EncVol min=\"5\" max=\"60\"/></Cap>";

std::string AudAnswer(const std::string &strSrcs, const char *pszNum = "1")
{
    // The channel input stands before the sources and is required: a case below removes it and
    // expects a refusal.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GetDevCfgAudEncResp><ChnList num=\"") + pszNum +
           "\"><Chn chnid=\"3\"><AudInType opt=\"linein,micin\">linein</AudInType>" + strSrcs +
           "</Chn></ChnList></GetDevCfgAudEncResp>\n";
}

// Reads one good answer in full and then runs the table of limits and missing parts against the
// same parser.
TEST_F(ChnSetXml, AudioEncoderAnswers)
{
    TNetChnAudioEncCfg t;
    memset(&t, 0x5A, sizeof(t));
    ASSERT_EQ(1, ParseXmlGetChnAudioEnc(Text(AudAnswer(AudSrc("1", kAudCaps))), &t));
    EXPECT_EQ(3, t.nChnId);
    EXPECT_EQ(1u, t.wSrcNum);
    EXPECT_EQ(3u, t.dwAudInTypeSup);
    // The channel says linein, the source below says micin; mixing up the two elements of the same
    // name would show here.
    EXPECT_EQ(static_cast<u32>(NET_AUDIN_LINEIN), t.eAudInType);
    const TNetAudioSrcInfo &tSrc = t.atAudSrc[0];
    EXPECT_EQ(1u, tSrc.wSrcId);
    EXPECT_EQ(static_cast<u32>(NET_AUDIN_MICIN), tSrc.eAudInType);
    EXPECT_EQ(static_cast<u32>(NET_AUDENC_G7221C), tSrc.eEncType);
    EXPECT_EQ(static_cast<u32>(NET_SAMPLERATE_16K), tSrc.eSampleRate);
    EXPECT_EQ(80u, tSrc.wEncVol);
    EXPECT_EQ(1u, tSrc.bAecEnable);
    // "G722" is found inside "G7221C"
    EXPECT_EQ(static_cast<u32>(NET_AUDENC_G7221C | NET_AUDENC_G722 | NET_AUDENC_PCMA), tSrc.dwEncTypeSup);
    ASSERT_EQ(2u, tSrc.wCapNum);
    EXPECT_EQ(static_cast<u32>(NET_SAMPLERATE_8K | NET_SAMPLERATE_48K), tSrc.atAudCap[0].dwSampleRateSup);
    EXPECT_EQ(100u, tSrc.atAudCap[0].wEncVolMax);
    EXPECT_EQ(1u, tSrc.atAudCap[0].bAecSup);
    EXPECT_EQ(static_cast<u32>(NET_AUDENC_PCMA), tSrc.atAudCap[1].eEncType);
    // Rates are not matched like the codecs above: "8k" inside "48k" does not count as an offer of
    // 8k. Codec words are found inside longer ones, so the two searches must not be replaced by a
    // common one without changing a result.
    EXPECT_EQ(static_cast<u32>(NET_SAMPLERATE_48K), tSrc.atAudCap[1].dwSampleRateSup);  // not 8k
    EXPECT_EQ(5u, tSrc.atAudCap[1].wEncVolMin);
    EXPECT_EQ(0u, tSrc.atAudCap[1].bAecSup);

    const std::string strSrc = AudSrc("1", kAudCaps);
    // The row with "48k8k" expects both bits, 0x11: an 8k that is not part of 48k counts even
    // without a comma. The row of surplus capabilities repeats a pair five times, so ten are sent
    // and eight are kept.
    const struct {
        const char *pszCase;
        std::string strAnswer;
        int nRet;
        std::function<void(const TNetChnAudioEncCfg &)> fnCheck;
    } atCase[] = {
        {"nine sources fill eight", AudAnswer(Repeat(strSrc, 9)), 1,
         [](const TNetChnAudioEncCfg &c) { EXPECT_EQ(8u, c.wSrcNum); }},
        {"nine capabilities fill eight", AudAnswer(AudSrc("2", Repeat(kAudCaps, 5))), 1,
         [](const TNetChnAudioEncCfg &c) { EXPECT_EQ(8u, c.atAudSrc[0].wCapNum); }},
        {"8k and 48k apart and together", AudAnswer(Edit(strSrc, "opt=\"8k,48k\"", "opt=\"48k8k\"")), 1,
         [](const TNetChnAudioEncCfg &c) { EXPECT_EQ(0x11u, c.atAudSrc[0].atAudCap[0].dwSampleRateSup); }},
        {"a capability without type or range", AudAnswer(AudSrc("1", "<Cap><SampleRate opt=\"\"/><EncVol/></Cap>")), 1,
         [](const TNetChnAudioEncCfg &c) {
             // Neither the type nor the volume range is required inside a capability; they read as
             // 0. The rate and volume elements themselves are required, as the last two rows show.
             EXPECT_EQ(0u, c.atAudSrc[0].atAudCap[0].eEncType);
             EXPECT_EQ(0u, c.atAudSrc[0].atAudCap[0].wEncVolMax);
         }},
        {"optional values absent", AudAnswer(Edit(strSrc, "<EncVol>80</EncVol><AecEnable>true</AecEnable>", "")), 1,
         [](const TNetChnAudioEncCfg &c) { EXPECT_EQ(0u, c.atAudSrc[0].wEncVol); }},
        {"a count of 0", AudAnswer(strSrc, "0"), 0, nullptr},
        {"no channel input", Edit(AudAnswer(strSrc), "<AudInType opt=\"linein,micin\">linein</AudInType>", ""), 0, nullptr},
        {"no source", AudAnswer(""), 0, nullptr},
        {"a source without input", AudAnswer(Edit(strSrc, "<AudInType>micin</AudInType>", "")), 0, nullptr},
        {"a source without codec", AudAnswer(Edit(strSrc, "<EncType>G7221C</EncType>", "")), 0, nullptr},
        {"a source without rate", AudAnswer(Edit(strSrc, "<SampleRate>16k</SampleRate>", "")), 0, nullptr},
        {"a source without capabilities", AudAnswer(AudSrc("1", "")), 0, nullptr},
        {"a capability without rates", AudAnswer(AudSrc("1", "<Cap type=\"PCMA\"><EncVol/></Cap>")), 0, nullptr},
        {"a capability without volume", AudAnswer(AudSrc("1", "<Cap type=\"PCMA\"><SampleRate/></Cap>")), 0, nullptr},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        // One record serves all rows, so it is filled with garbage again before each of them.
        memset(&t, 0x5A, sizeof(t));
        EXPECT_EQ(c.nRet, ParseXmlGetChnAudioEnc(Text(c.strAnswer), &t));
        if (c.fnCheck) {
            c.fnCheck(t);
        }
    }
}

// The two audio queries share one shape and differ in their names. After them come the encoder
// write, with words left out, and the decoder write.
TEST_F(ChnSetXml, AudioRequests)
{
    TMsg tMsg = Build(MEMTYPE_4K, [](char *psz, int n) { return BuildXmlGetChnAudioEnc(kBlock, psz, n, 2); });
    EXPECT_EQ("POST /nvrcgi/chnmange/GetDevCfgAudEnc HTTP/1.1", tMsg.Head());
    EXPECT_EQ("<GetDevCfgAudEncReq>\n\t<ChnList num=\"1\">\n\t\t<Chn chnid=\"2\"/>\n\t</ChnList>\n</GetDevCfgAudEncReq>\n",
              tMsg.Request());
    tMsg = Build(MEMTYPE_4K, [](char *psz, int n) { return BuildXmlGetChnAudioDec(kBlock, psz, n, 2); });
    EXPECT_EQ("POST /nvrcgi/chnmange/GetDevCfgAudDec HTTP/1.1", tMsg.Head());
    EXPECT_EQ("<GetDevCfgAudDecReq>\n\t<ChnList num=\"1\">\n\t\t<Chn chnid=\"2\"/>\n\t</ChnList>\n</GetDevCfgAudDecReq>\n",
              tMsg.Request());

    TNetChnAudioEncCfg t;
    ASSERT_EQ(1, ParseXmlGetChnAudioEnc(Text(AudAnswer(AudSrc("1", kAudCaps) + AudSrc("2", kAudCaps))), &t));
    t.eAudInType = 0;               // any code but line-in is the microphone
    t.atAudSrc[1].eAudInType = 0;   // no source input at all
    // No codec, no rate: the second source loses these elements and keeps its volume and its echo
    // setting, which are sent even when they are 65535 and false.
    t.atAudSrc[1].eEncType = 0x400;
    t.atAudSrc[1].eSampleRate = 0;
    t.atAudSrc[1].wEncVol = 65535;
    t.atAudSrc[1].bAecEnable = 0;
    tMsg = Build(MEMTYPE_4K, [&](char *psz, int n) { return BuildXmlSetChnAudioEnc(kBlock, psz, n, &t); });
    EXPECT_EQ("POST /nvrcgi/chnmange/SetDevCfgAudEnc HTTP/1.1", tMsg.Head());
    // The order differs from the answer: the volume is sent before the sample rate.
    EXPECT_EQ("<SetDevCfgAudEncReq>\n\t<ChnList num=\"1\">\n\t\t<Chn chnid=\"3\">\n\t\t\t<AudInType>micin</AudInType>\n"
              "\t\t\t<AudSrc srcid=\"1\">\n\t\t\t\t<AudInType>micin</AudInType>\n\t\t\t\t<EncType>G7221C</EncType>\n"
              "\t\t\t\t<EncVol>80</EncVol>\n\t\t\t\t<SampleRate>16k</SampleRate>\n\t\t\t\t<AecEnable>true</AecEnable>\n"
              "\t\t\t</AudSrc>\n"
              "\t\t\t<AudSrc srcid=\"2\">\n\t\t\t\t<EncVol>65535</EncVol>\n\t\t\t\t<AecEnable>false</AecEnable>\n"
              "\t\t\t</AudSrc>\n\t\t</Chn>\n\t</ChnList>\n</SetDevCfgAudEncReq>\n",
              tMsg.Request());
    EXPECT_TRUE(WellFormed(tMsg.Body()));
    t.eAudInType = NET_AUDIN_LINEIN;
    // A channel without sources is a valid write. It sends the channel input alone.
    t.wSrcNum = 0;
    tMsg = Build(MEMTYPE_4K, [&](char *psz, int n) { return BuildXmlSetChnAudioEnc(kBlock, psz, n, &t); });
    EXPECT_THAT(tMsg.Request(), HasSubstr("<Chn chnid=\"3\">\n\t\t\t<AudInType>linein</AudInType>\n\t\t</Chn>"));
    t.wSrcNum = NET_MAX_AUDSRC_NUM + 1;
    EXPECT_EQ(0, BuildXmlSetChnAudioEnc(kBlock, tMsg.vBuf.data(), MEMTYPE_4K, &t));

    // The fields are channel, mixing offered, mixing on, volume, and the lowest and highest
    // volume. Mixing is marked as not offered but on, and is sent as true: the builder does not
    // look at the offer. The range does not go into the request either.
    const TNetChnAudioDecCfg tDec = {9, 0, 1, 70, 0, 100};
    tMsg = Build(MEMTYPE_4K, [&](char *psz, int n) { return BuildXmlSetChnAudioDec(kBlock, psz, n, &tDec); });
    EXPECT_EQ("POST /nvrcgi/chnmange/SetDevCfgAudDec HTTP/1.1", tMsg.Head());
    EXPECT_EQ("<SetDevCfgAudDecReq>\n\t<ChnList num=\"1\">\n\t\t<Chn chnid=\"9\">\n\t\t\t<AudMixRec>true</AudMixRec>\n"
              "\t\t\t<AudDecVol>70</AudDecVol>\n\t\t</Chn>\n\t</ChnList>\n</SetDevCfgAudDecReq>\n",
              tMsg.Request());
    EXPECT_TRUE(WellFormed(tMsg.Body()));
}

// Compares whole records, since the decoder record is small. The volume and the mixing element are
// both required; their attributes are optional.
TEST_F(ChnSetXml, AudioDecoderAnswers)
{
    // Wraps the given elements into an answer for channel 5. It has no XML declaration, which the
    // parser accepts.
    const auto fnAnswer = [](const std::string &strChn, const char *pszNum = "1") {
        return std::string("<GetDevCfgAudDecResp><ChnList num=\"") + pszNum + "\"><Chn chnid=\"5\">" + strChn +
               "</Chn></ChnList></GetDevCfgAudDecResp>";
    };
    const struct {
        const char *pszCase;
        std::string strAnswer;
        int nRet;
        // The complete expected record. A missing support attribute means offered, so the second
        // field is 1 there, while missing min and max give 0. The refused rows expect zeros
        // throughout, the channel number included, although the answer names channel 5.
        TNetChnAudioDecCfg tExpected;
    } atCase[] = {
        {"all of it", fnAnswer("<AudMixRec support=\"true\">true</AudMixRec><AudDecVol min=\"1\" max=\"100\">60</AudDecVol>"), 1,
         {5, 1, 1, 60, 1, 100}},
        {"mixing not offered", fnAnswer("<AudMixRec support=\"false\">false</AudMixRec><AudDecVol>60</AudDecVol>"), 1, {5, 0, 0, 60, 0, 0}},
        {"no offer said: offered", fnAnswer("<AudMixRec>true</AudMixRec><AudDecVol max=\"9\">3</AudDecVol>"), 1, {5, 1, 1, 3, 0, 9}},
        {"no mixing", fnAnswer("<AudDecVol>60</AudDecVol>"), 0, {0, 0, 0, 0, 0, 0}},
        {"no volume", fnAnswer("<AudMixRec>true</AudMixRec>"), 0, {0, 0, 0, 0, 0, 0}},
        {"a count of 0", fnAnswer("<AudMixRec>true</AudMixRec><AudDecVol>60</AudDecVol>", "0"), 0, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        TNetChnAudioDecCfg t;
        memset(&t, 0x5A, sizeof(t));
        EXPECT_EQ(c.nRet, ParseXmlGetChnAudioDec(Text(c.strAnswer), &t));
        // Compares the records byte by byte, so a field that the parser left at its filling cannot
        // pass unnoticed. The comparison does not say which field differs, hence the values in the
        // message.
        EXPECT_EQ(0, memcmp(&c.tExpected, &t, sizeof(t))) << t.nChnId << " " << t.bAudMixRecSup << " " << t.bAudMixRec << " "
                                                           << t.wAudDecVol << " " << t.wAudDecVolMin << " " << t.wAudDecVolMax;
    }
}

}  // namespace
