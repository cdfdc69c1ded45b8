// The shared frame of the device calls: keyword tables, request encodings and
// the message build, answer readers with their list rules, the refusal rule
// of calls that read nothing, and the masked packet dump.
#include <gmock/gmock.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/frame/apianswer.h"
#include "api/frame/apicall.h"
#include "api/frame/apireq.h"
#include "api/frame/apitext.h"
#include "api/frame/apiwords.h"
#include "core/memory/memmgr.h"
#include "core/session/netsdkdata.h"
#include "core/settings/netsdkglobal.h"
#include "netsdkerrno.h"
#include "netsdklogcapture.h"
#include "netsdktoolrun.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Requests are built into one fixture buffer and compared as text, and answers are parsed from a
// copy whose readers run inside the parse callback. Outputs start with sentinel values, so a
// reader that must leave its destination alone can be told from one that wrote a zero. The
// encoding setting is a global that two tests switch, and the fixture puts it back. The external
// tools xmllint, iconv and base64 supply independent results. The call tests stop at successive
// steps and prove by counters and captured log how far each call came.
const TApiWord kColours[] = {{1, "red"}, {2, "green"}, {4, "blue"}, {8, "dark_red"}};
// "red" is also the end of "dark_red", which is what makes exact and substring lookup give
// different results on this table.
const CApiWords kColourWords(kColours);

// The closing tag matters: RequestOf() finds the start of the request by it.
const char kBlock[] = "<authenticationinfo type=\"7.0\"><username>u</username></authenticationinfo>";
// The size is also that of the fixture's buffer, and it is the length the builder in Run() expects
// to be handed.
const TApiOp kOpTest = {"/nvrcgi/test/Op", "OpReq", 4096, "[BuildXmlOp::rapidxml::print] /nvrcgi/test/Op\n"};

// The request element of a built message: what follows the session's block, without "</contentroot>".
std::string RequestOf(const char *pszMsg)
{
    std::string str(pszMsg);
    const size_t nStart = str.find("</authenticationinfo>");
    const size_t nEnd = str.rfind("</contentroot>");
    // Without both marks the offsets below would be meaningless, so a text that equals no expected
    // request comes back and shows up in the failure message.
    if (nStart == std::string::npos || nEnd == std::string::npos) {
        return "<no envelope>";
    }
    return str.substr(nStart + strlen("</authenticationinfo>"), nEnd - nStart - strlen("</authenticationinfo>"));
}

// Everything after the first blank line, which ends an HTTP head; a message without one gives the
// empty string, so comparisons fail instead of reading through null.
std::string BodyOf(const char *pszMsg)
{
    const char *p = strstr(pszMsg, "\r\n\r\n");
    return p != nullptr ? std::string(p + 4) : std::string();
}

bool WellFormed(const std::string &strXml)
{
    // The shell prints OK only when xmllint exits with 0, so a missing tool counts as malformed
    // too. The parser's own messages are dropped to keep the output to that one word.
    return RunWithInput("sh -c 'xmllint --noout - 2>/dev/null && echo OK'", strXml) == "OK\n";
}

class ApiFrame : public NetSdkLogTest {
protected:
    void TearDown() override
    {
        // The setting outlives a test. Without this reset, a test that chose UTF-8 would change
        // the conversions of whichever test runs next.
        g_eCharacterEncode = CHARACTER_ENCODE_GBK;
        NetSdkLogTest::TearDown();
    }
    // Left uninitialised on purpose of no test: the build clears the buffer it is given before it
    // writes.
    char m_achBuf[4096];
};

TEST_F(ApiFrame, KeywordTablesReadBothWaysAndOffersBySubstring)
{
    EXPECT_STREQ("green", kColourWords.Word(2));
    EXPECT_EQ(nullptr, kColourWords.Word(3));
    // 77 is no code of the table, so a failed lookup that still wrote its output would be noticed
    // below.
    u32 dwCode = 77;
    EXPECT_TRUE(kColourWords.Code("blue", &dwCode));
    EXPECT_EQ(4u, dwCode);
    // The near misses differ by case, by a trailing blank, by being empty and by being only a
    // prefix; an exact comparison refuses each of them.
    for (const char *psz : {"Blue", "blue ", "", "bl"}) {
        dwCode = 77;
        EXPECT_FALSE(kColourWords.Code(psz, &dwCode)) << psz;
        EXPECT_EQ(77u, dwCode) << psz;
    }
    // an offer holding "dark_red" also holds the word "red"
    EXPECT_EQ(1u | 8u, kColourWords.OfferMask("dark_red"));
    // Here no word hides inside another, so the mask is just the two offered codes, 2 and 4.
    EXPECT_EQ(2u | 4u, kColourWords.OfferMask("green,blue"));
    EXPECT_EQ(0u, kColourWords.OfferMask(""));
}

// One build covers the value encodings together, so the expected text also fixes the order of
// children, the tab indentation and the short form of an empty element.
TEST_F(ApiFrame, RequestValuesAreEncodedAndPrintedWithTabsAndEntities)
{
    const char achField[4] = {'a', 'b', 'c', 'd'};  // a field without its terminator
    ASSERT_EQ(1, ApiBuild(kOpTest, kBlock, m_achBuf, sizeof(m_achBuf), [&](CApiReq &r) {
                  TXmlNode *ptList = r.List(r.Root(), "List", 2);
                  TXmlNode *ptEntry = r.Group(ptList, "Entry");
                  r.Attr(ptEntry, "chnid", -3);
                  r.AttrWord(ptEntry, "colour", kColourWords, 2);
                  // Code 3 has no word, so the attribute is left out: the expected entry shows
                  // only chnid and colour.
                  r.AttrWord(ptEntry, "unknown", kColourWords, 3);
                  // The smallest 32-bit value is written as a difference because 2147483648 alone
                  // does not fit in an int before the minus applies.
                  r.Int(ptEntry, "Int", -2147483647 - 1);
                  r.U32(ptEntry, "U32", 4294967295u);
                  r.U64(ptEntry, "U64", 18446744073709551615ull);
                  // Any non-zero value must become "true"; 7 shows that the number itself is not
                  // sent.
                  r.Flag(ptEntry, "On", 7);
                  r.Flag(ptEntry, "Off", 0);
                  r.Text(ptEntry, "Text", "a&b<c>'d\"e");
                  // The size has to be passed here, since the four letters fill the array and
                  // nothing ends the text.
                  r.Raw(ptEntry, "Field", achField, sizeof(achField));
                  r.Word(ptEntry, "Known", kColourWords, 4);
                  // Null is a normal result for an unknown code. The elements added afterwards
                  // still appear, so it does not fail the build the way a missing parent does.
                  EXPECT_EQ(nullptr, r.Word(ptEntry, "Unknown", kColourWords, 3));
                  r.Text(ptEntry, "Empty", "");
                  // The length is explicit because the data starts with a zero byte. 00 FF 68
                  // gives "AP9o", and the single byte 69 left over gives "aQ==".
                  r.Base64(ptEntry, "B64", "\x00\xFFhi", 4);
                  return true;
              }));
    EXPECT_EQ(
        "<OpReq>\n"
        "\t<List num=\"2\">\n"
        "\t\t<Entry chnid=\"-3\" colour=\"green\">\n"
        "\t\t\t<Int>-2147483648</Int>\n"
        "\t\t\t<U32>4294967295</U32>\n"
        "\t\t\t<U64>18446744073709551615</U64>\n"
        "\t\t\t<On>true</On>\n"
        "\t\t\t<Off>false</Off>\n"
        "\t\t\t<Text>a&amp;b&lt;c&gt;&apos;d&quot;e</Text>\n"
        "\t\t\t<Field>abcd</Field>\n"
        "\t\t\t<Known>blue</Known>\n"
        "\t\t\t<Empty/>\n"
        "\t\t\t<B64>AP9oaQ==</B64>\n"
        "\t\t</Entry>\n"
        "\t</List>\n"
        "</OpReq>\n",
        RequestOf(m_achBuf));
    // 31 is the length of the request line with its CR and LF, so the comparison stops before the
    // other head lines.
    EXPECT_EQ(0, strncmp(m_achBuf, "POST /nvrcgi/test/Op HTTP/1.1\r\n", 31));
    EXPECT_THAT(m_achBuf, Not(HasSubstr("<?xml")));
    EXPECT_TRUE(WellFormed(BodyOf(m_achBuf))) << BodyOf(m_achBuf);
    // The system tool encodes the same four bytes, which confirms the literal expected above; the
    // newline is the tool's own.
    EXPECT_EQ("AP9oaQ==\n", RunWithInput("base64", std::string("\x00\xFFhi", 4)));
}

TEST_F(ApiFrame, Base64InTheCallersBufferFitsOrFailsTheBuild)
{
    char achWork[9];
    char chEmpty = 'x';
    // 4 bytes take 8 characters and the terminator: exactly the buffer.
    ASSERT_EQ(1, ApiBuild(kOpTest, kBlock, m_achBuf, sizeof(m_achBuf), [&](CApiReq &r) {
                  r.Base64In(r.Root(), "Pic", "\x00\xFFhi", 4, achWork, sizeof(achWork));
                  // Null data counts as no data whatever length comes with it, and one byte of
                  // work space is enough for the terminator.
                  r.Base64In(r.Root(), "None", nullptr, 4, &chEmpty, 1);
                  return true;
              }));
    EXPECT_EQ("<OpReq>\n\t<Pic>AP9oaQ==</Pic>\n\t<None/>\n</OpReq>\n", RequestOf(m_achBuf));
    // The 'x' was replaced, so the terminator is written even when there is nothing to encode.
    EXPECT_EQ('\0', chEmpty);
    // Seven bytes need 12 characters: the build fails rather than cut the data.
    EXPECT_EQ(0, ApiBuild(kOpTest, kBlock, m_achBuf, sizeof(m_achBuf), [&](CApiReq &r) {
                  // Twelve characters and a terminator need 13 bytes against the 9 available. The
                  // fill function still returns true, so the failure comes from the add itself.
                  r.Base64In(r.Root(), "Pic", "\x00\xFFhi!!!", 7, achWork, sizeof(achWork));
                  return true;
              }));
}

TEST_F(ApiFrame, CallerTextGoesAsUtf8OnlyUnderTheGbkSetting)
{
    const std::string strGbk = RunWithInput("iconv -f UTF-8 -t GBK", "中文名");
    // Three characters at two bytes each. This also stops the test early when iconv is not there
    // and returns nothing.
    ASSERT_EQ(6u, strGbk.size());
    // Builds the same text three ways: escaped and converted, as a converted section, and as a
    // section left byte for byte. The inner check is not a fatal one because the lambda returns a
    // value.
    auto fnBuild = [&](const std::string &strText) {
        EXPECT_EQ(1, ApiBuild(kOpTest, kBlock, m_achBuf, sizeof(m_achBuf), [&](CApiReq &r) {
                      r.Text(r.Root(), "Name", strText.c_str());
                      r.Cdata(r.Root(), "Note", strText.c_str(), SIZE_MAX, true);
                      r.Cdata(r.Root(), "Raw", strText.c_str());
                      return true;
                  }));
        return RequestOf(m_achBuf);
    };
    // A converted section is converted before "]]>" is split, so the split stays intact.
    EXPECT_EQ("<OpReq>\n\t<Name>中文名]]&gt;</Name>\n\t<Note>\n\t\t<![CDATA[中文名]]]]><![CDATA[>]]>\n\t</Note>\n"
              "\t<Raw>\n\t\t<![CDATA[" + strGbk + "]]]]><![CDATA[>]]>\n\t</Raw>\n</OpReq>\n",
              fnBuild(strGbk + "]]>"));
    // Under this setting the same GBK bytes must pass through untouched, and the converting
    // section then equals the raw one.
    g_eCharacterEncode = CHARACTER_ENCODE_UTF8;
    EXPECT_EQ("<OpReq>\n\t<Name>" + strGbk + "</Name>\n\t<Note>\n\t\t<![CDATA[" + strGbk + "]]>\n\t</Note>\n\t<Raw>\n\t\t<![CDATA[" +
                  strGbk + "]]>\n\t</Raw>\n</OpReq>\n",
              fnBuild(strGbk));
}

TEST_F(ApiFrame, BuildRefusesWhatCannotBeSentWhole)
{
    // The padded string is a temporary that dies at the end of the statement; this works because
    // the request copies values into its document.
    auto fnFill = [](CApiReq &r) {
        r.Raw(r.Root(), "Pad", std::string(100, 'x').c_str());
        return true;
    };
    ASSERT_EQ(1, ApiBuild(kOpTest, kBlock, m_achBuf, sizeof(m_achBuf), fnFill));
    // Measured from a good build, so the two size checks below keep hitting the exact limit if the
    // head or the envelope changes length.
    const int nLen = static_cast<int>(strlen(m_achBuf));
    // the message with its terminator fits exactly; one byte less does not
    std::vector<char> vExact(static_cast<size_t>(nLen) + 1, 'z');
    EXPECT_EQ(1, ApiBuild(kOpTest, kBlock, vExact.data(), nLen + 1, fnFill));
    EXPECT_EQ(std::string(m_achBuf), std::string(vExact.data()));
    std::vector<char> vShort(static_cast<size_t>(nLen), 'z');
    // The log goes to standard output, so it is captured around this one build to see the message
    // about the size.
    CaptureStdout();
    EXPECT_EQ(0, ApiBuild(kOpTest, kBlock, vShort.data(), nLen, fnFill));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[BuildMsg] pszXmlOut too small, nBufLen="));

    // From here the refusals are a missing session block, a missing buffer and a fill function
    // that returns false; each gives 0.
    EXPECT_EQ(0, ApiBuild(kOpTest, nullptr, m_achBuf, sizeof(m_achBuf), fnFill));
    EXPECT_EQ(0, ApiBuild(kOpTest, kBlock, nullptr, sizeof(m_achBuf), fnFill));
    EXPECT_EQ(0, ApiBuild(kOpTest, kBlock, m_achBuf, sizeof(m_achBuf), [](CApiReq &) {
                  return false;
              }));
    // a child of a missing grouping element fails the build
    EXPECT_EQ(0, ApiBuild(kOpTest, kBlock, m_achBuf, sizeof(m_achBuf), [](CApiReq &r) {
                  // The null parent stands for a group that could not be added. Returning true
                  // does not help, because the request remembers the failed add.
                  r.Int(nullptr, "Orphan", 1);
                  return true;
              }));
    // A null request element is allowed for this form, since only the session's block goes into
    // the envelope.
    const TApiOp tBare = {"/nvrcgi/test/Bare", nullptr, 1024, nullptr};
    ASSERT_EQ(1, ApiBuildBare(tBare, kBlock, m_achBuf, sizeof(m_achBuf)));
    EXPECT_EQ(std::string("<contentroot>") + kBlock + "</contentroot>", BodyOf(m_achBuf));
    // The stated length must equal the bytes of the body, here the envelope around the block;
    // there is no blank after the colon.
    EXPECT_THAT(m_achBuf, HasSubstr("Content-Length:" + std::to_string(BodyOf(m_achBuf).size()) + "\r\n"));
}

// An answer with children of every kind for the readers below.
class ApiAnswer : public ApiFrame {
protected:
    // Runs the reader on a private copy of the answer and returns what the parse returns: 1 when
    // the root is found and the reader agrees, otherwise 0.
    int Parse(const std::string &strAnswer, const char *pszRoot, TApiFn<bool(const TXmlNode *)> fnRead)
    {
        // One byte more than the size takes the terminator along; the copy also gives the parser
        // text it may write to.
        m_vText.assign(strAnswer.c_str(), strAnswer.c_str() + strAnswer.size() + 1);
        return ApiParse(m_vText.data(), pszRoot, fnRead);
    }
    // A member, so the text outlives the parse call and is replaced only by the next one.
    std::vector<char> m_vText;
};

TEST_F(ApiAnswer, RootIsFoundAtTheTopLevelOnly)
{
    auto fnYes = [](const TXmlNode *) {
        return true;
    };
    EXPECT_EQ(1, Parse("<?xml version=\"1.0\"?>\n<XResp/>", "XResp", fnYes));
    // A byte order mark and a different element ahead of the wanted root do not hide it.
    EXPECT_EQ(1, Parse("\xEF\xBB\xBF<Other/><XResp/>", "XResp", fnYes));
    // The name is present but one level down, which does not count as the root; the next line
    // shows that case matters too.
    EXPECT_EQ(0, Parse("<Wrap><XResp/></Wrap>", "XResp", fnYes));
    EXPECT_EQ(0, Parse("<xresp/>", "XResp", fnYes));
    // The unclosed child makes the whole document malformed, so the reader's agreement is not
    // enough.
    EXPECT_EQ(0, Parse("<XResp><A></XResp>", "XResp", fnYes));
    EXPECT_EQ(0, Parse("", "XResp", fnYes));
    // The root is found here, and the result is 0 only because the reader refuses it.
    EXPECT_EQ(0, Parse("<XResp/>", "XResp", [](const TXmlNode *) {
                  return false;
              }));
    EXPECT_EQ(0, ApiParse(nullptr, "XResp", fnYes));
}

TEST_F(ApiAnswer, FieldReadersKeepFieldsOfAbsentChildren)
{
    ASSERT_EQ(1, Parse("<R><T>true</T><F>True</F><E/><W>blue</W><X>purple</X><S>abcdefgh</S>"
                       "<Amp>a&amp;b</Amp><Ip>192.0.2.7</Ip></R>",
                       "R", [&](const TXmlNode *ptRoot) {
                           // 9 is neither of the two flag values, so an untouched variable stands
                           // out.
                           u32 b = 9;
                           EXPECT_TRUE(ApiGetFlag(ptRoot, "T", &b));
                           EXPECT_EQ(1u, b);
                           // The word is compared with its case: "True" is not "true" and reads as
                           // 0. The result is still true, since it reports that the child is
                           // there.
                           EXPECT_TRUE(ApiGetFlag(ptRoot, "F", &b));
                           EXPECT_EQ(0u, b);
                           b = 9;
                           // An empty element is present and reads as 0, unlike the absent child
                           // below, which leaves the 9 in place.
                           EXPECT_TRUE(ApiGetFlag(ptRoot, "E", &b));
                           EXPECT_EQ(0u, b);
                           b = 9;
                           EXPECT_FALSE(ApiGetFlag(ptRoot, "Missing", &b));
                           EXPECT_EQ(9u, b);
                           u32 dwWord = 9;
                           EXPECT_TRUE(ApiGetWord(ptRoot, "W", kColourWords, &dwWord));
                           EXPECT_EQ(4u, dwWord);
                           // "purple" is outside the table: the child is there, so the result is
                           // true, but the 4 read from the line before stays.
                           EXPECT_TRUE(ApiGetWord(ptRoot, "X", kColourWords, &dwWord));
                           EXPECT_EQ(4u, dwWord);
                           char ach[5];
                           memset(ach, 'z', sizeof(ach));
                           // Eight letters meet a field of five bytes: four are kept and the fifth
                           // byte holds the terminator.
                           EXPECT_TRUE(ApiGetText(ptRoot, "S", ach, sizeof(ach), CHARCONV_FAIL_CUT));
                           EXPECT_STREQ("abcd", ach);
                           EXPECT_FALSE(ApiGetText(ptRoot, "Missing", ach, sizeof(ach), CHARCONV_FAIL_CUT));
                           EXPECT_STREQ("abcd", ach);
                           // The entity is already resolved when the value is read, so "a&amp;b"
                           // takes three characters and fits.
                           EXPECT_TRUE(ApiGetRawText(ptRoot, "Amp", ach, sizeof(ach)));
                           EXPECT_STREQ("a&b", ach);
                           EXPECT_EQ(htonl(0xC0000207u), ApiInetAddr("192.0.2.7"));
                           return true;
                       }));
    // All bits set marks a text that is no IPv4 address; an IPv6 address is refused in the same
    // way.
    EXPECT_EQ(0xFFFFFFFFu, ApiInetAddr("not.an.ip"));
    EXPECT_EQ(0xFFFFFFFFu, ApiInetAddr("fe80::1"));
}

TEST_F(ApiAnswer, DeviceTextComesInTheCallersSet)
{
    const std::string strGbk = RunWithInput("iconv -f UTF-8 -t GBK", "中文名");
    char ach[97];
    // Reads into the shared buffer with a chosen field size, which lets one array play both a
    // roomy field and a field of five bytes.
    auto fnRead = [&](const std::string &strAnswer, size_t nField, ECharConvFail eFail) {
        memset(ach, 0, sizeof(ach));
        EXPECT_EQ(1, Parse(strAnswer, "R", [&](const TXmlNode *ptRoot) {
                      return ApiGetText(ptRoot, "Name", ach, nField, eFail);
                  }));
        return std::string(ach);
    };
    // Both rules must agree as long as the conversion succeeds; they differ only for a character
    // GBK lacks.
    for (ECharConvFail eFail : {CHARCONV_FAIL_CUT, CHARCONV_FAIL_KEEP}) {
        EXPECT_EQ(strGbk, fnRead("<R><Name>中文名</Name></R>", sizeof(ach), eFail));
        // cut after the conversion: four GBK bytes of two characters
        EXPECT_EQ(strGbk.substr(0, 4), fnRead("<R><Name>中文名</Name></R>", 5, eFail));
    }
    // a character GBK cannot hold: the call's rule decides
    EXPECT_EQ("a", fnRead("<R><Name>a😀b</Name></R>", sizeof(ach), CHARCONV_FAIL_CUT));
    // With this rule the text stays whole in UTF-8, where the other rule ended it before the
    // character that does not convert.
    EXPECT_EQ("a😀b", fnRead("<R><Name>a😀b</Name></R>", sizeof(ach), CHARCONV_FAIL_KEEP));
    g_eCharacterEncode = CHARACTER_ENCODE_UTF8;
    EXPECT_EQ("中文名", fnRead("<R><Name>中文名</Name></R>", sizeof(ach), CHARCONV_FAIL_CUT));
}

// A decoded secret or block leaves nothing of what its destination held; a refused one leaves all of it.
TEST_F(ApiAnswer, Base64ClearsItsWholeDestination)
{
    // The limit counts Base64 characters: 4 of "c2VjcmV0" leave the group "c2Vj", which decodes to
    // "sec". The last two rows are refusals, so their field keeps its fill.
    const struct {
        const char *pszText;
        size_t nTextMax;
        bool bOk;
        std::string strField;  // all 8 bytes
    } atTexts[] = {
        {"c2VjcmV0", SIZE_MAX, true, std::string("secret\0\0", 8)},
        {"c2VjcmV0", 4, true, std::string("sec\0\0\0\0\0", 8)},
        {"", SIZE_MAX, true, std::string(8, '\0')},
        {"c2VjcmV0cw==", SIZE_MAX, true, std::string("secrets\0", 8)},
        {"c2VjcmV0czE=", SIZE_MAX, false, std::string(8, 'Z')},  // eight bytes leave no room for the terminator
        {"c2V*cmV0", SIZE_MAX, false, std::string(8, 'Z')},
    };
    for (const auto &c : atTexts) {
        char ach[8];
        // The fill makes leftovers visible: after a success no Z may remain, after a refusal all
        // eight must.
        memset(ach, 'Z', sizeof(ach));
        EXPECT_EQ(1, Parse(std::string("<R><P>") + c.pszText + "</P></R>", "R", [&](const TXmlNode *ptRoot) {
                      EXPECT_EQ(c.bOk, ApiGetBase64Text(ptRoot, "P", c.nTextMax, ach, sizeof(ach))) << c.pszText;
                      // The parse succeeds whatever the reader said, so the reader's own result is
                      // checked on its own line.
                      return true;
                  }));
        // The length is given so that the bytes behind the terminator are compared as well.
        EXPECT_EQ(c.strField, std::string(ach, sizeof(ach))) << c.pszText;
    }
    u8 aby[6];
    memset(aby, 'Z', sizeof(aby));
    size_t nLen = 0;
    // "AAEC" holds the bytes 0, 1 and 2, a value that a text reader would see as empty; the byte
    // reader reports the count instead.
    EXPECT_EQ(1, Parse("<R><P>AAEC</P></R>", "R", [&](const TXmlNode *ptRoot) {
                  return ApiCopyBase64Bytes(ApiChild(ptRoot, "P"), aby, sizeof(aby), &nLen);
              }));
    EXPECT_EQ(3u, nLen);
    EXPECT_EQ(std::string("\0\1\2\0\0\0", 6), std::string(reinterpret_cast<char *>(aby), sizeof(aby)));
}

// One row of the list test: the answer, the limits passed to the reader, and what it must report,
// store and visit.
struct TListCase {
    const char *pszList;  // the list element
    u32 dwCapacity;
    bool bEmptyOk;
    bool bOk;
    u32 dwCount;               // stored count
    std::vector<int> vecRead;  // entries read, in order
};

TEST_F(ApiAnswer, CountedListsFollowTheirCountWithinTheArray)
{
    // A count above the entries fails unless the list has none and that is allowed. Yet the count
    // is stored, cut to the capacity first: 65537 with room for 8 stores 8, not the 1 that 16 bits
    // would leave. A missing, negative or unreadable count stores 0.
    const TListCase atCases[] = {
        {"<L num=\"2\"><E>1</E><E>2</E><E>3</E></L>", 8, true, true, 2, {1, 2}},
        {"<L num=\"3\"><E>1</E><E>2</E></L>", 8, true, false, 3, {1, 2}},
        {"<L num=\"3\"></L>", 8, true, true, 3, {}},
        {"<L num=\"3\"/>", 8, false, false, 3, {}},
        {"<L num=\"0\"/>", 8, false, true, 0, {}},
        {"<L num=\"40\"><E>1</E><E>2</E><E>3</E></L>", 2, true, true, 2, {1, 2}},
        {"<L size=\"2\" num=\"9\"><A>1</A>text<B>2</B></L>", 8, true, true, 2, {1, 2}},
        {"<L><E>1</E></L>", 8, true, true, 0, {}},
        {"<L num=\"-1\"><E>1</E></L>", 4, true, true, 0, {}},
        {"<L num=\"65537\"><E>1</E><E>2</E></L>", 8, true, false, 8, {1, 2}},
        {"<L num=\"65600\"><E>1</E></L>", 64, true, false, 64, {1}},
        {"<L num=\"x\"><E>1</E></L>", 8, true, true, 0, {}},
    };
    for (const TListCase &t : atCases) {
        // 999 is no expected count, so a reader that forgot to store one would be caught.
        u16 wCount = 999;
        std::vector<int> vecRead;
        const int nOk = Parse(t.pszList, "L", [&](const TXmlNode *ptList) {
            return ApiReadList(
                ptList, t.dwCapacity, &wCount,
                [&](const TXmlNode *ptEntry, u32 i) {
                    // The index handed to the reader must equal the number of entries read before
                    // it, with no gap for text between elements.
                    EXPECT_EQ(vecRead.size(), i);
                    vecRead.push_back(atoi(ptEntry->value()));
                    return true;
                },
                t.bEmptyOk);
        });
        EXPECT_EQ(t.bOk, nOk == 1) << t.pszList;
        // Checked for failed lists as well: the count is stored even when the entries run out.
        EXPECT_EQ(t.dwCount, wCount) << t.pszList;
        EXPECT_EQ(t.vecRead, vecRead) << t.pszList;
    }
    // an entry that cannot be read ends the list there
    std::vector<int> vecRead;
    EXPECT_EQ(0, Parse("<L num=\"3\"><E>1</E><E>bad</E><E>3</E></L>", "L", [&](const TXmlNode *ptList) {
                  return ApiReadEntries(ptList, 3, [&](const TXmlNode *ptEntry, u32) {
                      vecRead.push_back(atoi(ptEntry->value()));
                      return strcmp(ptEntry->value(), "bad") != 0;
                  });
              }));
    // "bad" was visited, and atoi makes it 0, but the third entry was not reached.
    EXPECT_EQ((std::vector<int>{1, 0}), vecRead);
}

TEST_F(ApiAnswer, SiblingListsStopAtTheArrayAndTheName)
{
    auto fnRead = [&](const char *pszName, u32 dwCapacity, std::vector<int> *pvec) {
        // Starts at the first E, so the X before it is outside the walk. The 99 shows whether the
        // count was written.
        u32 dwRead = 99;
        bool bOk = false;
        Parse("<R><X>0</X><E>1</E><E>2</E><F>3</F><E>4</E></R>", "R", [&](const TXmlNode *ptRoot) {
            bOk =
                ApiReadSiblings(ApiChild(ptRoot, "E"), pszName, dwCapacity, &dwRead, [&](const TXmlNode *ptEntry, u32) {
                    pvec->push_back(atoi(ptEntry->value()));
                    return true;
                });
            return true;
        });
        EXPECT_TRUE(bOk);
        return dwRead;
    };
    std::vector<int> vec;
    // The F between the entries is stepped over without ending the walk, and the later E still
    // counts.
    EXPECT_EQ(3u, fnRead("E", 8, &vec));
    EXPECT_EQ((std::vector<int>{1, 2, 4}), vec);
    vec.clear();
    // A null name accepts any element, so the F is read as well.
    EXPECT_EQ(4u, fnRead(nullptr, 8, &vec));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), vec);
    vec.clear();
    // Reaching the capacity ends the walk as a success with two entries, not as an error.
    EXPECT_EQ(2u, fnRead(nullptr, 2, &vec));
    EXPECT_EQ((std::vector<int>{1, 2}), vec);
    u32 dwRead = 99;
    // No first element means an empty list: success, with the count set to 0.
    EXPECT_TRUE(ApiReadSiblings(nullptr, "E", 8, &dwRead, [](const TXmlNode *, u32) {
        return true;
    }));
    EXPECT_EQ(0u, dwRead);
}

TEST_F(ApiFrame, CallsThatReadNothingFailOnARefusalWithoutStatus)
{
    // Statuses below 400, and -1, pass. Of the refusals, 404, 405 and 501 mean the path is not
    // supported, and the other rows give the general error. A status document in the body
    // overrides even a 404.
    struct {
        int nStatus;
        const char *pszBody;
        s32 nRet;
    } atCases[] = {
        {200, "", NET_OK},
        {-1, "", NET_OK},
        {399, "<html/>", NET_OK},
        {400, "", ERR_NET_UNKNOW},
        {403, "<html/>", ERR_NET_UNKNOW},
        {404, "<html>not found</html>", ERR_NET_URL_NO_SUPPORT},
        {405, "", ERR_NET_URL_NO_SUPPORT},
        {500, "", ERR_NET_UNKNOW},
        {501, "", ERR_NET_URL_NO_SUPPORT},
        {503, "", ERR_NET_UNKNOW},
        // a status document already said what the device made of the request
        {404, "<responsestatus><statuscode>0</statuscode></responsestatus>", NET_OK},
    };
    for (const auto &t : atCases) {
        EXPECT_EQ(t.nRet, ApiRefusal(t.nStatus, t.pszBody)) << t.nStatus << " " << t.pszBody;
    }
}

// Sessions of the table only, at a loopback port where nothing listens.
class ApiCallPath : public ApiFrame {
protected:
    void SetUp() override
    {
        ApiFrame::SetUp();
        ASSERT_TRUE(CMemMgr::GetInstance()->Init());
        // Handles left by an earlier test must not be found by this one.
        CNetSdkData::GetInstance()->Clear();
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in tAddr = {};
        tAddr.sin_family = AF_INET;
        tAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t nLen = sizeof(tAddr);
        // The port in the zeroed address is 0, so the system picks a free one; getsockname() then
        // tells which.
        ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr)));
        ASSERT_EQ(0, getsockname(fd, reinterpret_cast<sockaddr *>(&tAddr), &nLen));
        // Closing the socket gives the port up again, so a connection to it is refused at once
        // instead of waiting for a time limit.
        close(fd);
        TConnectParm tTarget = {};
        tTarget.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
        tTarget.tIpAddr.dwIPv4 = htonl(INADDR_LOOPBACK);
        // The port is passed on as the socket call returned it, in network byte order.
        tTarget.tIpAddr.wPort = tAddr.sin_port;
        // One session of each device type with the same target, so a difference in behaviour can
        // only come from the type.
        for (u32 eType : {DEVTYPE_NVR, DEVTYPE_IPC}) {
            u32 &dwHandle = eType == DEVTYPE_NVR ? m_dwNvr : m_dwIpc;
            ASSERT_TRUE(CNetSdkData::GetInstance()->CreateHandle(tTarget.tIpAddr.dwIPv4, tTarget.tIpAddr.wPort,
                                                                 "admin", "", kBlock, "id", tTarget, &dwHandle, eType,
                                                                 0));
        }
    }
    void TearDown() override
    {
        CNetSdkData::GetInstance()->Clear();
        ApiFrame::TearDown();
    }
    // Sends the test operation through the call with a builder that counts its runs; bBuilt false
    // makes that builder report failure.
    s32 Run(CApiCall &tCall, bool bBuilt = true)
    {
        return tCall.Set(kOpTest, [&](const char *pszAuth, char *pszBuf, int nLen) {
            m_nBuilds++;
            EXPECT_STREQ(kBlock, pszAuth);
            EXPECT_EQ(4096, nLen);
            return bBuilt ? ApiBuildBare(kOpTest, pszAuth, pszBuf, nLen) : 0;
        });
    }
    u32 m_dwNvr = 0;
    u32 m_dwIpc = 0;
    int m_nBuilds = 0;
};

TEST_F(ApiCallPath, EachStepStopsTheCallWithItsCode)
{
    CaptureStdout();
    {
        CApiCall tCall("NET_Test", m_dwNvr);
        // The passing check does not cancel the failing one, and the line logged before the checks
        // is expected in the log below.
        EXPECT_EQ(ERR_NET_INVALID_PARAM, Run(tCall.Logged(", nChnId=%d", 3).Check(true).Check(false)));
    }
    {
        // A number beyond the two handles made in the set-up, so the lookup has to fail.
        CApiCall tCall("NET_Test", m_dwIpc + 5);
        EXPECT_EQ(ERR_NET_INVALID_HANDLE, Run(tCall.Logged()));
    }
    {
        CApiCall tCall("NET_Test", m_dwIpc);
        tCall.Logged().Camera([&](const TNetHandleInfo &tInfo) {
            EXPECT_EQ(static_cast<u32>(DEVTYPE_IPC), tInfo.eDevType);
            return 4242;
        });
        // The camera's own function answered for this session, and its value comes out of the call
        // unchanged.
        EXPECT_EQ(4242, Run(tCall));
    }
    {
        CApiCall tCall("NET_Test", m_dwNvr);
        // A recorder's handle is valid, but not for a call restricted to cameras.
        EXPECT_EQ(ERR_NET_HANDLE_NOT_IPC, Run(tCall.CameraOnly()));
    }
    {
        CApiCall tCall("NET_Test", m_dwNvr);
        EXPECT_EQ(ERR_NET_SEND_OUT_MEM, Run(tCall.Logged(), false));
    }
    // a camera door: its own checks, the camera's result as it is, never the recorder's request
    int nDoors = 0;
    // The comma counts the visit and then returns 77, so the count proves which of the four calls
    // below got in.
    const auto fnDoor = [&](const TNetHandleInfo &) { return ++nDoors, 77; };
    EXPECT_EQ(ERR_NET_INVALID_PARAM, CApiCall("NET_Door", m_dwIpc).Logged().Check(false).CameraDoor(fnDoor));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, CApiCall("NET_Door", m_dwIpc + 5).CameraDoor(fnDoor));
    EXPECT_EQ(ERR_NET_HANDLE_NOT_IPC, CApiCall("NET_Door", m_dwNvr).CameraDoor(fnDoor));
    EXPECT_EQ(77, CApiCall("NET_Door", m_dwIpc).Logged().CameraDoor(fnDoor));
    EXPECT_EQ(1, nDoors);
    // Only the call whose builder failed got as far as building; the others stopped earlier or
    // went to the camera.
    EXPECT_EQ(1, m_nBuilds);
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_Test] begin, dwHandle=" + std::to_string(m_dwNvr) + ", nChnId=3\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_Test] begin, dwHandle=" + std::to_string(m_dwIpc + 5) + "\n"));
    // none of them reached the exchange
    EXPECT_THAT(strLog, Not(HasSubstr("end, nRet=")));

    // a camera session without a camera operation is asked in the recorder's form; nobody listens
    CaptureStdout();
    CApiCall tCall("NET_Test", m_dwIpc);
    // The build works this time and the connection fails. The first format is for the end line,
    // the second for the begin line with its arguments.
    EXPECT_EQ(ERR_NET_CONNECT_FAILED, Run(tCall.LoggedAs("over, %d\n", "start %s\n", "now").DumpFailedPost()));
    EXPECT_EQ(2, m_nBuilds);
    const std::string strLog2 = GetCapturedStdout();
    EXPECT_THAT(strLog2, HasSubstr("start now\n"));
    EXPECT_THAT(strLog2, HasSubstr("over, 6007\n"));
    // The request that could not be delivered is dumped under the call's name.
    EXPECT_THAT(strLog2, HasSubstr("[PrintRecvPacket] NET_Test POST /nvrcgi/test/Op HTTP/1.1"));

    // a size that is no class gets no buffer; a builder that throws builds nothing
    const TApiOp tOdd = {"/nvrcgi/test/Odd", nullptr, 5000, nullptr};
    // The buffer comes before the build, so an unknown size class ends the call with the
    // allocation error.
    EXPECT_EQ(ERR_NET_ALLOC_MEM_FAILED, CApiCall("NET_Test", m_dwNvr).Set(tOdd));
    // The exception does not leave the call: it counts as a failed build and gives the same code
    // as a builder that returns 0.
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, CApiCall("NET_Test", m_dwNvr).Set(kOpTest, [](const char *, char *, int) -> int {
        throw std::bad_alloc();
    }));
}

TEST_F(ApiFrame, PacketDumpMasksTheCredential)
{
    std::string strReq =
        "POST /nvrcgi/x HTTP/1.1\r\n\r\n<contentroot><authenticationinfo type=\"7.0\"><username>admin</username>"
        "<password>c2VjcmV0Y3JlZGVudGlhbA==</password><authenticationid>abc</authenticationid>";
    // Pads the request with zero bytes, so the dump covers more than the text, as with a fixed
    // buffer.
    strReq.resize(300, '\0');
    CaptureStdout();
    ApiDumpPacket(strReq.data(), static_cast<int>(strReq.size()), "NET_Test");
    // a short buffer is dumped whole, and nothing is read past it
    ApiDumpPacket("<password>x</password>", 23, "NET_Test");
    // Both dumps are in this one capture, so the checks below hold for the long and the short
    // buffer together.
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[PrintRecvPacket] NET_Test POST /nvrcgi/x"));
    EXPECT_THAT(strLog, HasSubstr("<password>***</password>"));
    EXPECT_THAT(strLog, Not(HasSubstr("c2VjcmV0")));
    // nor in the hex lines: "c2Vj" is 63 32 56 6A
    EXPECT_THAT(strLog, Not(HasSubstr("63 32 56 6A")));
}

}  // namespace
