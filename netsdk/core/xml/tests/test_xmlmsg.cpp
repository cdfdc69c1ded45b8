// The XML helpers, request heads and envelopes, the authentication block and the string helpers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/settings/netsdkglobal.h"
#include "core/text/netsdkstr.h"
#include "core/xml/netsdkmsg.h"
#include "core/xml/xmlhelper.h"
#include "netsdkerrno.h"
#include "netsdklogcapture.h"

using testing::HasSubstr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Head() puts this line into each expected request head, and the comparison is byte for byte, so
// it has to change together with the builder's text.
const char kUserAgentLine[] =
    "User-Agent: Mozilla/5.0 (Windows NT 10.0; WOW64; Trident/7.0; rv:11.0) like Gecko\r\n";

// True when xmllint accepts the text as a well-formed document.
bool WellFormed(const std::string &strXml)
{
    // mkstemp replaces the six X in place, so this must be a writable array and not a pointer to a
    // literal.
    char achPath[] = "/tmp/netsdk_xml_XXXXXX";
    const int fd = mkstemp(achPath);
    if (fd < 0) {
        return false;
    }
    // A short write counts as a failure; otherwise xmllint would judge a cut text.
    const bool bWritten = write(fd, strXml.data(), strXml.size()) == static_cast<ssize_t>(strXml.size());
    close(fd);
    const std::string strCmd = std::string("xmllint --noout ") + achPath + " 2>/dev/null";
    // Only exit status 0 counts, so a machine without xmllint gives false here as well, not just a
    // malformed text.
    const bool bOk = bWritten && system(strCmd.c_str()) == 0;
    unlink(achPath);
    return bOk;
}

// Parses one answer before each test and hands out its root. The parser works inside the text and
// the nodes point into it, so the text has to live as long as the document.
class XmlReadTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each child stands for one conversion case: empty, negative, too big for 32 bits, too big
        // for a byte, spellings of a flag, and a list carried as CDATA.
        m_strText =
            "<Resp><num>42</num><empty/><neg>-1</neg><big>99999999999</big><u64>18446744073709551615</u64>"
            "<b1>true</b1><b2>True</b2><b3>1</b3><b4></b4><d>2.5</d><s>abcdef</s><byte>300</byte>"
            "<DevList><![CDATA[<Dev id=\"1\"/>]]></DevList><NoList><DevList/></NoList></Resp>";
        ASSERT_EQ(XmlSafeParse(&m_tDoc, &m_strText[0]), 1);
        m_ptRoot = m_tDoc.first_node("Resp");
        ASSERT_NE(m_ptRoot, nullptr);
    }
    // Declared before the document so that it is destroyed after it.
    std::string m_strText;
    TXmlDoc m_tDoc;
    TXmlNode *m_ptRoot = nullptr;
};

TEST_F(XmlReadTest, NumbersFlagsAndMissingChildren)
{
    struct TCase {
        const char *pszName;
        int nExpectRet;
        u32 dwExpect;
    };
    // An empty element counts as found and reads as 0, while a missing one returns 0 and leaves
    // the value alone. Names are case-sensitive, so "NUM" is missing. -1 wraps to 0xFFFFFFFF, but
    // 99999999999 is held at the maximum; plain truncation would give 1215752191.
    const TCase atU32[] = {
        {"num", 1, 42}, {"empty", 1, 0}, {"missing", 0, 777}, {"NUM", 0, 777},
        {"neg", 1, 0xFFFFFFFFu}, {"big", 1, 0xFFFFFFFFu},
    };
    for (const auto &t : atU32) {
        // 777 is in none of the elements, so finding it afterwards proves that nothing was
        // written.
        u32 dw = 777;
        EXPECT_EQ(XmlGetU32(m_ptRoot, t.pszName, &dw), t.nExpectRet) << t.pszName;
        EXPECT_EQ(dw, t.dwExpect) << t.pszName;
    }
    const struct {
        const char *pszName;
        // Only the exact text "true" gives TRUE. "True", "1" and an empty element are found,
        // return 1 and read as FALSE.
        BOOL bExpect;
    } atBool[] = {{"b1", TRUE}, {"b2", FALSE}, {"b3", FALSE}, {"b4", FALSE}};
    for (const auto &t : atBool) {
        BOOL b = 7;
        EXPECT_EQ(XmlGetBool(m_ptRoot, t.pszName, &b), 1) << t.pszName;
        EXPECT_EQ(b, t.bExpect) << t.pszName;
    }
    u8 by = 0;
    EXPECT_EQ(XmlGetU8(m_ptRoot, "byte", &by), 1);
    // A byte value is cut to its low 8 bits, not held at 255: 300 becomes 44.
    EXPECT_EQ(by, 300 & 0xFF);
    u16 w = 0;
    EXPECT_EQ(XmlGetU16(m_ptRoot, "num", &w), 1);
    EXPECT_EQ(w, 42);
    u64 qw = 0;
    EXPECT_EQ(XmlGetU64(m_ptRoot, "u64", &qw), 1);
    // The largest 64-bit value; a conversion through a signed type could not deliver it.
    EXPECT_EQ(qw, 18446744073709551615ull);
    s32 n = 0;
    EXPECT_EQ(XmlGetInt(m_ptRoot, "neg", &n), 1);
    EXPECT_EQ(n, -1);
    double d = 0;
    EXPECT_EQ(XmlGetDouble(m_ptRoot, "d", &d), 1);
    EXPECT_DOUBLE_EQ(d, 2.5);
    // Missing node, name or out pointer.
    u32 dw = 5;
    EXPECT_EQ(XmlGetU32(nullptr, "num", &dw), 0);
    EXPECT_EQ(XmlGetU32(m_ptRoot, nullptr, &dw), 0);
    EXPECT_EQ(dw, 5u);
    EXPECT_EQ(XmlGetU32(m_ptRoot, "num", nullptr), 0);
}

TEST_F(XmlReadTest, StringsAndDevList)
{
    char ach[8] = "zzzzzzz";
    // The size counts the terminator: 1 leaves room for an empty string only, and 4 cuts "abcdef"
    // to "abc". A cut text still returns 1.
    EXPECT_EQ(XmlGetStr(m_ptRoot, "s", ach, 1), 1);
    EXPECT_STREQ(ach, "");
    EXPECT_EQ(XmlGetStr(m_ptRoot, "s", ach, 4), 1);
    EXPECT_STREQ(ach, "abc");
    strcpy(ach, "keep");
    // Size 0 still reports the element as found but writes nothing, not even a terminator.
    EXPECT_EQ(XmlGetStr(m_ptRoot, "s", ach, 0), 1);
    EXPECT_STREQ(ach, "keep");
    EXPECT_EQ(XmlGetStr(m_ptRoot, "none", ach, 8), 0);

    // Filled with 'x' so that the comparison below fails unless the helper writes its own
    // terminator.
    std::vector<char> achList(XML_DEVLIST_SIZE, 'x');
    EXPECT_EQ(XmlGetDevList(m_ptRoot, "DevList", achList.data()), 1);
    EXPECT_STREQ(achList.data(), "<Dev id=\"1\"/>");
    const TXmlNode *ptNoList = m_ptRoot->first_node("NoList");
    // An empty list element gives 0 just like a missing one, unlike the number helpers, which
    // accept an empty element.
    EXPECT_EQ(XmlGetDevList(ptNoList, "DevList", achList.data()), 0);
    EXPECT_EQ(XmlGetDevList(m_ptRoot, "Missing", achList.data()), 0);
}

TEST(XmlParse, RefusedTextReportsZero)
{
    TXmlDoc tDoc;
    // An array, because the parser writes into its input. The "</a>" comes while "<b>" is still
    // open, so no reading of the text is complete; the helper has to turn that into 0 and let no
    // exception out.
    char achBad[] = "<a><b></a>";
    EXPECT_EQ(XmlSafeParse(&tDoc, achBad), 0);
    EXPECT_EQ(XmlSafeParse(&tDoc, nullptr), 0);
}

TEST(XmlBuild, AddHelpersPrintWellFormed)
{
    TXmlDoc tDoc;
    TXmlNode *ptRoot = XmlAddRootNode(&tDoc, "GetNvrAisCapReq");
    EXPECT_NE(XmlAddNode(&tDoc, ptRoot, "empty"), nullptr);
    EXPECT_NE(XmlAddNodeStr(&tDoc, ptRoot, "text", "a<b&\"c\""), nullptr);
    EXPECT_NE(XmlAddNodeU32(&tDoc, ptRoot, "u32", 4294967295u), nullptr);
    EXPECT_NE(XmlAddNodeU64(&tDoc, ptRoot, "u64", 18446744073709551615ull), nullptr);
    EXPECT_NE(XmlAddNodeInt(&tDoc, ptRoot, "int", -5), nullptr);
    // A missing parent or name gives null and adds nothing, which the full text compared below
    // confirms.
    EXPECT_EQ(XmlAddNode(&tDoc, nullptr, "x"), nullptr);
    EXPECT_EQ(XmlAddNodeStr(&tDoc, ptRoot, nullptr, "x"), nullptr);
    char ach[512];
    // The result is the length without the terminator, the same number the measuring function
    // gives without a buffer.
    const int n = XmlPrint(&tDoc, ach, sizeof(ach));
    ASSERT_GT(n, 0);
    EXPECT_EQ(n, XmlPrintedLen(&tDoc));
    EXPECT_STREQ(ach,
                 "<GetNvrAisCapReq>\n\t<empty/>\n\t<text>a&lt;b&amp;&quot;c&quot;</text>\n\t<u32>4294967295</u32>\n"
                 "\t<u64>18446744073709551615</u64>\n\t<int>-5</int>\n</GetNvrAisCapReq>\n\n");
    EXPECT_TRUE(WellFormed(ach));
    // Exactly n + 1 bytes hold it; n bytes do not.
    EXPECT_EQ(XmlPrint(&tDoc, ach, n + 1), n);
    EXPECT_EQ(XmlPrint(&tDoc, ach, n), -1);

    TXmlDoc tDoc2;
    EXPECT_NE(XmlAddContentRoot(&tDoc2), nullptr);
    // A document prints its own line end behind its elements'; an element alone does not.
    EXPECT_EQ(XmlPrint(&tDoc2, ach, sizeof(ach)), 16);
    EXPECT_STREQ(ach, "<contentroot/>\n\n");
    EXPECT_EQ(XmlPrint(tDoc2.first_node(), ach, sizeof(ach)), 15);
}

TEST(SafeStrncpy, Cases)
{
    char ach[8];
    // The return value is the number of characters copied, without the terminator. Size 1 gives 0
    // and an empty string, while size 0 cannot hold even the terminator and gives -1, as a null
    // pointer does.
    EXPECT_EQ(SafeStrncpy(ach, "abcdef", 4), 3);
    EXPECT_STREQ(ach, "abc");
    EXPECT_EQ(SafeStrncpy(ach, "ab", 8), 2);
    EXPECT_STREQ(ach, "ab");
    EXPECT_EQ(SafeStrncpy(ach, "abc", 1), 0);
    EXPECT_STREQ(ach, "");
    EXPECT_EQ(SafeStrncpy(ach, "abc", 0), -1);
    EXPECT_EQ(SafeStrncpy(nullptr, "abc", 4), -1);
    EXPECT_EQ(SafeStrncpy(ach, nullptr, 4), -1);
}

std::string Head(const char *pszMethod, const char *pszPath, size_t nLen)
{
    return std::string(pszMethod) + " " + pszPath + " HTTP/1.1\r\nContent-Length:" + std::to_string(nLen) +
           "\r\nHost:127.0.0.1\r\n" + kUserAgentLine + "Connecton:Keep-Alive\r\n\r\n";
}

class EnvelopeTest : public NetSdkLogTest {};

TEST_F(EnvelopeTest, BuildMsgFitsExactlyAndFailsOneByteShort)
{
    const char *pszAuth = "<authenticationinfo type=\"7.0\"/>\n";
    const char *pszReq = "<GetNvrAisCapReq/>\n";
    // The content length covers the wrapper tags as well as the two blocks, so the body is
    // assembled first and its size goes into the head.
    const std::string strBody = std::string("<contentroot>") + pszAuth + pszReq + "</contentroot>";
    const std::string strWant = Head("POST", "/nvrcgi/ais/GetNvrAisCap", strBody.size()) + strBody;
    const int nExact = static_cast<int>(strWant.size()) + 1;

    // The 16 bytes behind the stated size keep their 'Q' unless the builder writes too far.
    std::vector<char> ach(nExact + 16, 'Q');
    ASSERT_EQ(BuildMsg(ach.data(), nExact, "/nvrcgi/ais/GetNvrAisCap", "POST", pszAuth, pszReq), 1);
    EXPECT_EQ(std::string(ach.data()), strWant);
    EXPECT_EQ(ach[nExact], 'Q');  // nothing past the buffer size

    CaptureStdout();
    EXPECT_EQ(BuildMsg(ach.data(), nExact - 1, "/nvrcgi/ais/GetNvrAisCap", "POST", pszAuth, pszReq), 0);
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[BuildMsg] pszXmlOut too small, nBufLen=" + std::to_string(nExact - 1) + "\n"));
    // The head stays alone in the buffer.
    EXPECT_EQ(std::string(ach.data()), Head("POST", "/nvrcgi/ais/GetNvrAisCap", strBody.size()));
    EXPECT_TRUE(WellFormed(strBody));
}

TEST_F(EnvelopeTest, EnvelopeWithoutRequestAndFromElement)
{
    char ach[1024];
    ASSERT_EQ(BuildMsg(ach, sizeof(ach), "/nvrcgi/system/GetDevInfo", "GET", "<a/>", nullptr), 1);
    // 31 is 13 for "<contentroot>", 4 for "<a/>" and 14 for "</contentroot>".
    EXPECT_EQ(std::string(ach), Head("GET", "/nvrcgi/system/GetDevInfo", 31) + "<contentroot><a/></contentroot>");

    // Printing the element straight into the buffer gives the same bytes as printing it first.
    TXmlDoc tDoc;
    TXmlNode *ptReq = XmlAddRootNode(&tDoc, "SetReq");
    XmlAddNodeU32(&tDoc, ptReq, "id", 7);
    char achReq[256];
    // The element is printed, not the document, since the document would add one more line end and
    // the two messages would differ.
    ASSERT_GT(XmlPrint(ptReq, achReq, sizeof(achReq)), 0);
    char achText[1024];
    ASSERT_EQ(BuildMsg(achText, sizeof(achText), "/p", "POST", "<a/>", achReq), 1);
    ASSERT_EQ(BuildMsgXml(ach, sizeof(ach), "/p", "POST", "<a/>", ptReq), 1);
    EXPECT_STREQ(ach, achText);
    const size_t nLen = strlen(achText);
    ASSERT_EQ(BuildMsgXml(ach, static_cast<int>(nLen + 1), "/p", "POST", "<a/>", ptReq), 1);
    CaptureStdout();
    EXPECT_EQ(BuildMsgXml(ach, static_cast<int>(nLen), "/p", "POST", "<a/>", ptReq), 0);
    // The element variant logs under the name of the text variant, so the log does not tell which
    // of the two was called.
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[BuildMsg] pszXmlOut too small"));
}

TEST_F(EnvelopeTest, RefusedArguments)
{
    char ach[512];
    struct TCase {
        const char *pszName;
        const char *pszPath;
        const char *pszMethod;
        const char *pszAuth;
    };
    // Each row spoils one argument and leaves the others valid, so a refusal can be traced to that
    // argument.
    const TCase atCase[] = {
        {"no path", nullptr, "POST", "<a/>"},
        {"no method", "/p", nullptr, "<a/>"},
        {"no block", "/p", "POST", nullptr},
        {"relative path", "nvrcgi/x", "POST", "<a/>"},
        {"CRLF in path", "/p\r\nX-Evil: 1", "POST", "<a/>"},
        {"blank in path", "/p q", "POST", "<a/>"},
        {"method with blank", "/p", "PO ST", "<a/>"},
    };
    for (const auto &t : atCase) {
        EXPECT_EQ(BuildMsg(ach, sizeof(ach), t.pszPath, t.pszMethod, t.pszAuth, nullptr), 0) << t.pszName;
        // The head takes no authentication block, so the "no block" row must succeed here while
        // the whole message is refused. The null checks come first because the path check and
        // strchr work on the pointers.
        EXPECT_EQ(BuildHttpHead(ach, sizeof(ach), t.pszMethod, t.pszPath, 0),
                  t.pszMethod != nullptr && t.pszPath != nullptr && NetSdkPathIsSafe(t.pszPath) &&
                          strchr(t.pszMethod, ' ') == nullptr
                      ? 1
                      : 0)
            << t.pszName;
    }
    EXPECT_EQ(BuildMsg(nullptr, 512, "/p", "POST", "<a/>", nullptr), 0);
}

TEST_F(EnvelopeTest, HttpHeadBoundedAndHostSetting)
{
    char ach[512];
    ASSERT_EQ(BuildHttpHead(ach, sizeof(ach), "POST", "/nvrcgi/system/Login", 12), 1);
    EXPECT_EQ(std::string(ach), Head("POST", "/nvrcgi/system/Login", 12));
    const size_t nLen = strlen(ach);
    // One byte more than the string length is the smallest size that works, because the terminator
    // counts too.
    EXPECT_EQ(BuildHttpHead(ach, static_cast<int>(nLen + 1), "POST", "/nvrcgi/system/Login", 12), 1);
    EXPECT_EQ(BuildHttpHead(ach, static_cast<int>(nLen), "POST", "/nvrcgi/system/Login", 12), 0);

    const char *apszBad[] = {nullptr, "", "a b", "a\r\nb", "a\"b", "a\tb"};
    for (const char *psz : apszBad) {
        EXPECT_EQ(NetSdkSetHttpHost(psz), ERR_NET_INVALID_PARAM) << (psz ? psz : "null");
    }
    // A host of NETSDK_HOST_MAX characters is already too long.
    EXPECT_EQ(NetSdkSetHttpHost(std::string(NETSDK_HOST_MAX, 'h').c_str()), ERR_NET_INVALID_PARAM);
    ASSERT_EQ(NetSdkSetHttpHost("[::1]:8443"), NET_OK);
    ASSERT_EQ(BuildHttpHead(ach, sizeof(ach), "GET", "/x", 0), 1);
    EXPECT_THAT(std::string(ach), HasSubstr("\r\nHost:[::1]:8443\r\n"));
    // The host is shared by the whole process and Head() expects this value.
    ASSERT_EQ(NetSdkSetHttpHost("127.0.0.1"), NET_OK);
}

TEST_F(EnvelopeTest, PostAndWebSocketEnvelopes)
{
    char ach[256];
    // This builder does not clear the buffer, so the filler shows that it ends the text itself;
    // otherwise 'Z' bytes would follow the envelope.
    memset(ach, 'Z', sizeof(ach));
    // An empty block and no request: the state query's camera form.
    ASSERT_EQ(BuildPostMsg(ach, sizeof(ach), "/vxsapi/state", "", nullptr), 1);
    // An empty block is accepted and leaves 13 + 14 = 27 bytes of wrapper tags, whereas a null
    // block is refused below.
    EXPECT_EQ(std::string(ach), Head("POST", "/vxsapi/state", 27) + "<contentroot></contentroot>");
    EXPECT_EQ(BuildPostMsg(ach, sizeof(ach), "/p", nullptr, nullptr), 0);
    // 40 bytes do not even hold the head.
    EXPECT_EQ(BuildPostMsg(ach, 40, "/p", "", nullptr), 0);

    ASSERT_EQ(BuildWsMsg(ach, sizeof(ach), "<auth/>", "<Msg/>"), 1);
    EXPECT_STREQ(ach, "<WsMsg><auth/><Msg/></WsMsg>");
    EXPECT_TRUE(WellFormed(ach));
    // The text has 28 characters, so 29 bytes are the exact fit and 28 must fail.
    const int nExact = static_cast<int>(strlen("<WsMsg><auth/><Msg/></WsMsg>")) + 1;
    EXPECT_EQ(BuildWsMsg(ach, nExact, "<auth/>", "<Msg/>"), 1);
    CaptureStdout();
    EXPECT_EQ(BuildWsMsg(ach, nExact - 1, "<auth/>", "<Msg/>"), 0);
    EXPECT_THAT(GetCapturedStdout(),
                HasSubstr("[BuildWsMsg] pszXmlOut too small, nBufLen=" + std::to_string(nExact - 1) + "\n"));
    EXPECT_EQ(BuildWsMsg(ach, sizeof(ach), nullptr, nullptr), 0);
}

TEST(FormData, ExactHeadAndContentLength)
{
    // The encoding is a global setting that decides how the file name is read, so each test that
    // depends on it sets it first.
    g_eCharacterEncode = CHARACTER_ENCODE_GBK;
    char ach[4096];
    // GBK "中.bin" goes out as UTF-8.
    ASSERT_EQ(BuildFormDataMsg(ach, sizeof(ach), "/nvrcgi/system/Upgrade", "\xD6\xD0.bin", "XyZ", 1000, "abc123"),
              1);
    const std::string strPart =
        "--XyZ\r\nContent-Disposition:form-data;name=\"file\"; filename=\"\xE4\xB8\xAD.bin\"\r\n"
        "Content-Type:application/octet-stream\r\nContent-Transfer-Encoding: binary\r\n\r\n";
    // The length is the part head, 1000 data bytes, 3 for the boundary "XyZ" in the closing
    // delimiter and 6 for the four dashes and one CRLF around it. The part head is measured after
    // the name became UTF-8, where the two GBK bytes have grown to three.
    const std::string strWant = "POST /nvrcgi/system/Upgrade HTTP/1.1\r\n"
                                "Content-Type:multipart/form-data; boundary=XyZ\r\n"
                                "Cookie:session=abc123\r\n"
                                "Content-Length:" +
                                std::to_string(strPart.size() + 1000 + 3 + 6) + "\r\n\r\n" + strPart;
    EXPECT_EQ(std::string(ach), strWant);
}

TEST(FormData, RefusesUnsafeOrOversizedValues)
{
    g_eCharacterEncode = CHARACTER_ENCODE_UTF8;
    char ach[4096];
    // These three lengths would each fit into the 4096 bytes of the destination, so the refusal
    // comes from the smaller area the value itself has to fit.
    const std::string strLongName(1100, 'n');
    const std::string strLongCookie(500, 'c');
    const std::string strLongBoundary(1000, 'b');
    struct TCase {
        const char *pszName;
        const char *pszPath;
        const char *pszFile;
        const char *pszBoundary;
        const char *pszCookie;
        int nBufLen;
    };
    const TCase atCase[] = {
        {"quote in file name", "/u", "a\".bin", "B", "c", 4096},
        {"CRLF in file name", "/u", "a\r\nX: y", "B", "c", 4096},
        {"LF in boundary", "/u", "a", "B\nC", "c", 4096},
        {"CR in cookie", "/u", "a", "B", "c\rX", 4096},
        {"file name too long", "/u", strLongName.c_str(), "B", "c", 4096},
        {"cookie too long", "/u", "a", "B", strLongCookie.c_str(), 4096},
        {"boundary too long", "/u", "a", strLongBoundary.c_str(), "c", 4096},
        {"bad path", "u", "a", "B", "c", 4096},
        {"destination too small", "/u", "a", "B", "c", 100},
        {"missing cookie", "/u", "a", "B", nullptr, 4096},
    };
    for (const auto &t : atCase) {
        EXPECT_EQ(BuildFormDataMsg(ach, t.nBufLen, t.pszPath, t.pszFile, t.pszBoundary, 10, t.pszCookie), 0)
            << t.pszName;
    }
    // The same plain values as in the table are accepted, so the refusals above come from the
    // spoiled value in each row.
    EXPECT_EQ(BuildFormDataMsg(ach, sizeof(ach), "/u", "a", "B", 10, "c"), 1);
    // The Base64 of the longest session text (255 characters) still fits.
    const std::string strSessionCookie(340, 'c');
    EXPECT_EQ(BuildFormDataMsg(ach, sizeof(ach), "/u", "a", "B", 10, strSessionCookie.c_str()), 1);
    g_eCharacterEncode = CHARACTER_ENCODE_GBK;
}

TEST(AuthInfo, BlockIsWellFormedAndParsesBack)
{
    g_eCharacterEncode = CHARACTER_ENCODE_GBK;
    char ach[512];
    // The user name is converted from GBK to UTF-8, and the markup characters in the password are
    // escaped when the block is printed.
    ASSERT_EQ(BuildXmlAuthInfo("cred<&>", "id-1", ach, sizeof(ach), "\xD6\xD0user"), 1);
    EXPECT_STREQ(ach,
                 "<authenticationinfo type=\"7.0\">\n\t<username>\xE4\xB8\xADuser</username>\n"
                 "\t<password>cred&lt;&amp;&gt;</password>\n\t<authenticationid>id-1</authenticationid>\n"
                 "</authenticationinfo>\n\n");
    EXPECT_TRUE(WellFormed(ach));
    // The block must fit the caller's field.
    const int nLen = static_cast<int>(strlen(ach));
    // The length does not count the terminator, so nLen bytes are one too few and nLen + 1 are
    // just enough.
    EXPECT_EQ(BuildXmlAuthInfo("cred<&>", "id-1", ach, nLen, "\xD6\xD0user"), 0);
    EXPECT_EQ(BuildXmlAuthInfo("cred<&>", "id-1", ach, nLen + 1, "\xD6\xD0user"), 1);
    EXPECT_EQ(BuildXmlAuthInfo(nullptr, "id", ach, sizeof(ach), "u"), 0);

    g_eCharacterEncode = CHARACTER_ENCODE_UTF8;
    // With the UTF-8 setting the caller's bytes are taken as they are, so even these GBK bytes
    // pass through unconverted.
    ASSERT_EQ(BuildXmlAuthInfo("p", "i", ach, sizeof(ach), "\xD6\xD0"), 1);
    EXPECT_THAT(std::string(ach), HasSubstr("<username>\xD6\xD0</username>"));
    g_eCharacterEncode = CHARACTER_ENCODE_GBK;
}

TEST(AuthInfo, ParseAuthenticationId)
{
    struct TCase {
        const char *pszName;
        // A std::string and not a literal, because the answer is parsed in place and changed by
        // it.
        std::string strAnswer;
        int nExpect;
        const char *pszId;
    };
    const std::string strLong(40, 'k');
    const TCase atCase[] = {
        {"ok", "<GetAuthenticationidResp><Authenticationid>ab12</Authenticationid></GetAuthenticationidResp>", 1,
         "ab12"},
        {"cut to 31", "<GetAuthenticationidResp><Authenticationid>" + strLong +
                          "</Authenticationid></GetAuthenticationidResp>",
         1, "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
        {"other response", "<LoginResp><Authenticationid>x</Authenticationid></LoginResp>", 0, ""},
        {"no child", "<GetAuthenticationidResp/>", 0, ""},
        {"not xml", "<html><body>404</html>", 0, ""},
    };
    // Taken by value, so the parser writes into a copy and the table can stay const.
    for (auto t : atCase) {
        // 32 bytes hold 31 characters and the terminator, which is why the 40-character id is cut
        // to 31. It starts empty, so a refused answer must leave it empty.
        char achId[NETSDK_AUTHID_LEN] = "";
        EXPECT_EQ(ParseXmlGetAuthenticationid(&t.strAnswer[0], achId), t.nExpect) << t.pszName;
        EXPECT_STREQ(achId, t.pszId) << t.pszName;
    }
}

TEST(StrConvert, WholeStringRules)
{
    char ach[64];
    g_eCharacterEncode = CHARACTER_ENCODE_UTF8;
    strcpy(ach, "\xD6\xD0");
    // FALSE follows the global setting: with UTF-8 nothing is converted and the call still reports
    // TRUE. The next call passes TRUE, which converts whatever the setting is.
    EXPECT_EQ(GbkToUtf8Str(ach, FALSE), TRUE);
    EXPECT_STREQ(ach, "\xD6\xD0");
    EXPECT_EQ(GbkToUtf8Str(ach, TRUE), TRUE);
    EXPECT_STREQ(ach, "\xE4\xB8\xAD");
    EXPECT_EQ(Utf8ToGbkStr(ach, FALSE), TRUE);
    EXPECT_STREQ(ach, "\xE4\xB8\xAD");

    g_eCharacterEncode = CHARACTER_ENCODE_GBK;
    // The setting is now GBK, so the conversion happens without being forced.
    EXPECT_EQ(Utf8ToGbkStr(ach, FALSE), TRUE);
    EXPECT_STREQ(ach, "\xD6\xD0");
    ach[0] = '\0';
    EXPECT_EQ(GbkToUtf8Str(ach, TRUE), TRUE);
    EXPECT_STREQ(ach, "");

    // GBK cannot hold the euro sign: the text before it is kept, and success is reported.
    strcpy(ach, "ab\xE2\x82\xAC" "cd");
    CaptureStdout();
    EXPECT_EQ(Utf8ToGbkStr(ach, FALSE), TRUE);
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("err!-2"));
    EXPECT_STREQ(ach, "ab");

    // A result that does not fit the caller's buffer leaves the string as it is.
    strcpy(ach, "\xD6\xD0\xD6\xD0");
    // Two characters take 4 bytes in GBK but 6 in UTF-8, so with the terminator 6 bytes are too
    // few and 7 are enough.
    EXPECT_EQ(GbkToUtf8StrN(ach, 6, FALSE), FALSE);
    EXPECT_STREQ(ach, "\xD6\xD0\xD6\xD0");
    EXPECT_EQ(GbkToUtf8StrN(ach, 7, FALSE), TRUE);
    EXPECT_STREQ(ach, "\xE4\xB8\xAD\xE4\xB8\xAD");
    EXPECT_EQ(GbkToUtf8Str(nullptr, TRUE), FALSE);
}

TEST(Ipv6Text, Formats)
{
    const struct {
        u8 aby[16];
        const char *pszText;
    } atCase[] = {
        {{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "fe80::1"},
        {{0}, "::"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 168, 1, 2}, "::ffff:192.168.1.2"},
        {{0x20, 0x01, 0x0d, 0xb8, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6}, "2001:db8:1:2:3:4:5:6"},
    };
    for (const auto &t : atCase) {
        char ach[64] = {};
        // The function returns the caller's own buffer, so it can be used directly as an argument;
        // a null address gives null.
        EXPECT_EQ(Ipv6ToStr(t.aby, ach), ach);
        EXPECT_STREQ(ach, t.pszText);
    }
    char ach[64];
    EXPECT_EQ(Ipv6ToStr(nullptr, ach), nullptr);
}

class RecvPacketTest : public NetSdkLogTest {};

TEST_F(RecvPacketTest, TextThenTenHexLines)
{
    std::vector<char> ach(1024, 0);
    for (int i = 0; i < 200; i++) {
        ach[i] = static_cast<char>(0x70 + i);  // 0x70 up to 0x137: wraps through 0x80 and above
    }
    // Ends the text part after "pqrst", while the hex part has to go on past the zero byte to all
    // 200 bytes.
    ach[5] = '\0';
    CaptureStdout();
    PrintRecvPacket(ach.data(), "post");
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[PrintRecvPacket] post pqrst\n"));
    // Ten lines of 20 bytes make up the 200 bytes.
    for (int nLine = 0; nLine < 10; nLine++) {
        std::string strLine = "[PrintRecvPacket] post";
        for (int i = 0; i < 20; i++) {
            char achHex[4];
            // Without the cast to an unsigned byte, 0x80 and above could be sign-extended and
            // print as FFFFFF80, which does not fit the 4 bytes of achHex.
            snprintf(achHex, sizeof(achHex), " %02X", static_cast<u8>(ach[nLine * 20 + i]));
            strLine += achHex;
        }
        EXPECT_THAT(strLog, HasSubstr(strLine + "\n")) << nLine;
    }
    // Byte 16 is 0x70 + 16 = 0x80, and byte 143 is 0xFF, after which the pattern wraps to 00. Both
    // runs lie inside one line, so no line break splits them.
    EXPECT_THAT(strLog, HasSubstr(" 80 81 82"));
    EXPECT_THAT(strLog, HasSubstr(" FF 00 01"));
}

}  // namespace
