// The device-list import request against hand-written texts and xmllint, and the export and
// import answers on tables, malformed ones included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/devlist/devlistxml.h"
#include "core/memory/memmgr.h"
#include "netsdkchn.h"
#include "netsdkerrno.h"
#include "netsdktoolrun.h"

using testing::HasSubstr;

namespace {

// Checks the device-list builder and parsers without a recorder. The request tests print into a
// buffer, cut the body off behind the HTTP header and compare it both as text and as xmllint reads
// it back, so an escaping mistake shows even where the text looks plausible. The answer tests run
// tables of hand-written XML through the parsers and compare the return value, the result code and
// the output separately. Output variables start with values that no row expects, which proves that
// the parser wrote them.
const char kBlock[] = "<authenticationinfo type=\"7.0\"><username>u</username></authenticationinfo>";

// The message body, found behind the blank line that ends the header; the 4 skips "\r\n\r\n"
// itself. Without such a line the result is empty, and the comparisons that follow fail instead of
// reading a null pointer.
std::string Body(const std::vector<char> &v)
{
    const char *p = strstr(v.data(), "\r\n\r\n");
    return p != nullptr ? std::string(p + 4) : std::string();
}

// The character data of DevList as an XML reader sees it.
std::string ReadBack(const std::string &strBody)
{
    // string() joins split sections and the indentation around them, and xmllint ends its output
    // with a newline, so the expected text has to contain both.
    return RunWithInput("xmllint --xpath 'string(//DevList)' - 2>/dev/null", strBody);
}

// A writable, terminated copy of the text, because the parsers take a char * and a literal must
// not be written to. The one buffer per thread is reused: a second call invalidates the pointer
// from the first.
char *Text(const std::string &str)
{
    static thread_local std::vector<char> s_v;
    s_v.assign(str.c_str(), str.c_str() + str.size() + 1);
    return s_v.data();
}

TEST(DevListXml, ImportedListTravelsByteForByteInCdata)
{
    // A "]]>" in the list has to be cut between "]]" and ">", so that neither section contains the
    // end mark: "x]]>y" becomes one section with "x]]" and one with ">y".
    const struct {
        const char *pszCase;
        std::string strList;
        std::string strSection;  // the request's DevList content as printed
    } atCase[] = {
        {"markup characters", "onvif,192.0.2.1,80,a<b>&c\"d'\n", "<![CDATA[onvif,192.0.2.1,80,a<b>&c\"d'\n]]>"},
        {"the section's end inside", "x]]>y", "<![CDATA[x]]]]><![CDATA[>y]]>"},
        {"an injected element", "a]]><Evil/><![CDATA[b", "<![CDATA[a]]]]><![CDATA[><Evil/><![CDATA[b]]>"},
        {"ends and brackets at the edges", "]]>]]]>]", "<![CDATA[]]]]><![CDATA[>]]]]]><![CDATA[>]]]>"},
        {"empty", "", "<![CDATA[]]>"},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        // The filler is not zero, so the terminator that Body and strstr depend on must come from
        // the builder.
        std::vector<char> v(MEMTYPE_40K, 'z');
        ASSERT_EQ(1, BuildXmlImportDevList(kBlock, v.data(), MEMTYPE_40K, c.strList.c_str()));
        const std::string strBody = Body(v);
        EXPECT_EQ("POST /nvrcgi/chnmange/ImportDevList HTTP/1.1", std::string(v.data(), strstr(v.data(), "\r\n")));
        EXPECT_THAT(strBody, HasSubstr("<ImportDevListReq>\n\t<DevList>\n\t\t" + c.strSection +
                                       "\n\t</DevList>\n</ImportDevListReq>\n"));
        // The printer's indentation is part of DevList's text: a newline and two tabs before the
        // section, a newline and one tab after it. The last newline is xmllint's.
        EXPECT_EQ("\n\t\t" + c.strList + "\n\t\n", ReadBack(strBody));
        // The element smuggled in through the list must remain character data, so a reader finds
        // no Evil element.
        EXPECT_EQ("0\n", RunWithInput("xmllint --xpath 'count(//Evil)' - 2>/dev/null", strBody));
    }
}

TEST(DevListXml, ImportedListMustFitItsClass)
{
    std::vector<char> v(MEMTYPE_40K, 'z');
    // The longest list that a text buffer of NET_DEVLIST_TEXT_LEN holds with its terminator must
    // still fit the request.
    const std::string strBig(NET_DEVLIST_TEXT_LEN - 1, 'l');
    EXPECT_EQ(1, BuildXmlImportDevList(kBlock, v.data(), MEMTYPE_40K, strBig.c_str()));
    // every "]]>" grows by twelve characters on the wire
    std::string strEnds;
    // 3000 copies are 9000 characters as plain text, but 3000 * 15 = 45000 once each is split, so
    // a check of the list's own length would not notice the overflow.
    while (strEnds.size() < 3000 * 3) {
        strEnds += "]]>";
    }
    EXPECT_EQ(0, BuildXmlImportDevList(kBlock, v.data(), MEMTYPE_40K, strEnds.c_str()));
    EXPECT_EQ(0, BuildXmlImportDevList(kBlock, v.data(), MEMTYPE_40K, std::string(MEMTYPE_40K, 'l').c_str()));
    EXPECT_EQ(0, BuildXmlImportDevList(kBlock, v.data(), MEMTYPE_40K, nullptr));
}

TEST(DevListXml, ExportAnswers)
{
    // Together with its terminator this fills the output exactly. The row with one more "e" in a
    // second section then has one byte left, which the terminator needs, and is turned down.
    const std::string strLong(NET_DEVLIST_TEXT_LEN - 1, 'e');
    const struct {
        const char *pszCase;
        std::string strAnswer;
        int nRet;
        s32 nCode;
        std::string strList;
    } atCase[] = {
        {"one section", "<ExportDevListResp><DevList>\n\t\t<![CDATA[a<b>&c\n]]>\n\t</DevList></ExportDevListResp>", 1, 0,
         "a<b>&c\n"},
        {"split sections arrive whole",
         "<ExportDevListResp><DevList><![CDATA[x]]]]><![CDATA[>y]]></DevList></ExportDevListResp>", 1, 0, "x]]>y"},
        {"plain text", "<ExportDevListResp><DevList>a &amp; b</DevList></ExportDevListResp>", 1, 0, "a & b"},
        {"empty list", "<ExportDevListResp><DevList/></ExportDevListResp>", 1, 0, ""},
        {"a list that just fits",
         "<ExportDevListResp><DevList><![CDATA[" + strLong + "]]></DevList></ExportDevListResp>", 1, 0, strLong},
        {"a list one byte too long",
         "<ExportDevListResp><DevList><![CDATA[" + strLong + "]]><![CDATA[e]]></DevList></ExportDevListResp>", 1,
         ERR_NET_RECV_OUT_MEM, ""},
        {"no list", "<ExportDevListResp/>", 0, 0, ""},
        {"another root", "<ExportDevListRsp><DevList>a</DevList></ExportDevListRsp>", 0, 0, ""},
        {"no XML", "DevList", 0, 0, ""},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        // No terminator in the filler: the string comparison below relies on the parser to end the
        // text even when it fails.
        std::vector<char> vOut(NET_DEVLIST_TEXT_LEN, 'q');
        s32 nCode = -1;
        EXPECT_EQ(c.nRet, ParseXmlExportDevList(Text(c.strAnswer), vOut.data(), vOut.size(), &nCode));
        EXPECT_EQ(c.nCode, nCode);
        EXPECT_EQ(c.strList, std::string(vOut.data()));
    }
}

TEST(DevListXml, ImportAnswers)
{
    // The rows cover a success whose error fields must be ignored, a refusal with its code and
    // line, a refusal with code 0 that becomes ERR_NET_UNKNOW, and answers lacking a needed
    // element, which return 0 with both outputs at 0.
    const struct {
        const char *pszAnswer;
        int nRet;
        s32 nCode, nLine;
    } atCase[] = {
        {"<ImportDevListResp><Success>true</Success><ErrCode>5</ErrCode><ErrLine>9</ErrLine></ImportDevListResp>", 1, 0,
         0},
        {"<ImportDevListResp><Success>false</Success><ErrCode>1813</ErrCode><ErrLine>3</ErrLine></ImportDevListResp>", 1,
         1813, 3},
        {"<ImportDevListResp><Success>TRUE</Success><ErrCode>0</ErrCode><ErrLine>2</ErrLine></ImportDevListResp>", 1,
         ERR_NET_UNKNOW, 2},
        {"<ImportDevListResp><Success>false</Success><ErrCode>201</ErrCode></ImportDevListResp>", 0, 0, 0},
        {"<ImportDevListResp><Success>false</Success><ErrLine>4</ErrLine></ImportDevListResp>", 0, 0, 0},
        {"<ImportDevListResp><ErrCode>201</ErrCode><ErrLine>4</ErrLine></ImportDevListResp>", 0, 0, 0},
        {"<ImportDevListResp><Success>", 0, 0, 0},
    };
    for (const auto &c : atCase) {
        s32 nCode = -1;
        s32 nLine = -1;
        EXPECT_EQ(c.nRet, ParseXmlImportDevList(Text(c.pszAnswer), &nCode, &nLine)) << c.pszAnswer;
        EXPECT_EQ(c.nCode, nCode) << c.pszAnswer;
        EXPECT_EQ(c.nLine, nLine) << c.pszAnswer;
    }
}

}  // namespace
