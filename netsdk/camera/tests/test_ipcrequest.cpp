// The camera request layer without a peer: heads, documents, readers, texts and bounds.
#include <arpa/inet.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/ipchttp.h"
#include "camera/ipcop.h"
#include "camera/ipcsession.h"
#include "camera/ipcsettings.h"
#include "camera/ipctext.h"
#include "camera/ipcxml.h"
#include "core/memory/memmgr.h"
#include "netsdkerrno.h"

namespace {

// Drives the camera request layer with fixed inputs and compares whole requests, parsed values and
// return codes with expected bytes. IpcRequestTest sets a known host name, so Head can give the
// expected request head and kCredDoc the expected credential body. Requests with a parameter
// element are expected as kCredDoc with that element inserted before the closing root tag.
// IpcOpTest adds the memory pool and runs whole operations through IpcRunOp, counting free buffers
// before and after. Both fixtures undo their global setup in TearDown, because the host and the
// pool outlive a single test.
const char kNs[] = "http://www.scenara.example/ver10/XMLSchema";

const char kCredDoc[] =
    "<contentroot>\n"
    "\t<authenticationinfo type=\"7.0\">\n"
    "\t\t<username>admin</username>\n"
    "\t\t<password>Y3JlZGVudGlhbA==</password>\n"
    "\t\t<authenticationid>0123abcd</authenticationid>\n"
    "\t</authenticationinfo>\n"
    "</contentroot>\n"
    "\n";  // the library's print of a whole document ends with an empty line
// Length of the closing tag and the two line ends, 16 characters without the terminator. Inserting
// at strlen(kCredDoc) - kCredTail therefore lands right before </contentroot>, where a parameter
// element belongs.
const size_t kCredTail = sizeof("</contentroot>\n\n") - 1;

// pszLengthLine is either empty or a complete line with its own \r\n. It is spliced in as it
// stands, so a missing line end would run into the Accept-language line.
std::string Head(const char *pszMethod, const char *pszPath, const char *pszLengthLine)
{
    return std::string(pszMethod) + " " + pszPath +
           " HTTP/1.1\r\nHost:cam.test\r\nUser-agent:Mozilla/4.0\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n" +
           pszLengthLine + "Accept-language:en-us,cn\r\nReferer: ipcsdk\r\nConnecton:Keep-Alive\r\n\r\n";
}

// The host set here must stay the same as the Host line fixed in Head, or each whole-head
// comparison fails. TearDown puts the empty host back so that the name does not leak into later
// tests.
class IpcRequestTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(NET_OK, IpcSetHttpHost("cam.test")); }
    void TearDown() override { IpcSetHttpHost(""); }

    static std::string Cred()
    {
        char achAuth[IPC_AUTHINFO_LEN];
        // EXPECT and not ASSERT: the fatal form returns without a value and does not compile in a
        // function that returns a string.
        EXPECT_EQ(NET_OK, BuildIpcAuthInfo("admin", "Y3JlZGVudGlhbA==", achAuth, "0123abcd"));
        return achAuth;
    }
};

TEST_F(IpcRequestTest, HeadBytesFollowMethodPathAndLength)
{
    // Only a positive length gives a Content-Length line: 0 and -5 both leave it out, and 1 is the
    // smallest value that prints it.
    const struct {
        const char *pszMethod;
        const char *pszPath;
        s32 nLen;
        const char *pszLengthLine;
    } atCase[] = {
        {"POST", "//vxsapi//security//login", 123, "Content-Length: 123\r\n"},
        {"GET", "//vxsapi//link//authenticationid", 0, ""},
        {"POST", "//vxsapi//system//deviceinfo", 0, ""},
        {"POST", "/vxsapi/getcap?Active=true", -5, ""},
        {"POST", "//vxsapi//system//State", 1, "Content-Length: 1\r\n"},
    };
    for (const auto &t : atCase) {
        char achBuf[1024];
        // Filling with X makes a missing terminator visible, since the comparison would then run
        // on into the filler.
        memset(achBuf, 'X', sizeof(achBuf));
        ASSERT_TRUE(Build_HttpHeader(achBuf, sizeof(achBuf), t.pszMethod, t.pszPath, t.nLen)) << t.pszPath;
        EXPECT_EQ(Head(t.pszMethod, t.pszPath, t.pszLengthLine), achBuf) << t.pszPath;
    }
}

TEST_F(IpcRequestTest, HostLineNamesTheDeviceOfTheOperation)
{
    // The fixture's host is cleared first, so the address found in the Host line can only come
    // from the scope object.
    IpcSetHttpHost("");
    TConnectParm tParm{};
    tParm.tIpAddr.dwIPv4 = inet_addr("192.168.1.10");
    char achBuf[512];
    {
        // The inner braces end the scope object's life. The head built after them must no longer
        // carry the address, which shows that the destructor takes it back.
        CIpcHostScope cScope(tParm);
        ASSERT_TRUE(Build_HttpHeader(achBuf, sizeof(achBuf), "GET", "/a", 0));
        EXPECT_NE(nullptr, strstr(achBuf, "\r\nHost:192.168.1.10\r\n")) << achBuf;
    }
    ASSERT_TRUE(Build_HttpHeader(achBuf, sizeof(achBuf), "GET", "/a", 0));
    EXPECT_EQ(nullptr, strstr(achBuf, "192.168.1.10"));
    // A space or a line break in the host is refused; a line break would let the value start a
    // header line of its own.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IpcSetHttpHost("a b"));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IpcSetHttpHost("a\r\nX: 1"));
}

TEST_F(IpcRequestTest, HeadRefusesUnsafeRequestLinesAndSmallBuffers)
{
    char achBuf[512];
    EXPECT_FALSE(Build_HttpHeader(nullptr, 512, "POST", "/a", 0));
    // Each of these inputs breaks one rule of the request line: no space or line break in the
    // path, a leading slash, and no space in the method.
    EXPECT_FALSE(Build_HttpHeader(achBuf, sizeof(achBuf), "POST", "/a b", 0));
    EXPECT_FALSE(Build_HttpHeader(achBuf, sizeof(achBuf), "POST", "/a\r\nX: y", 0));
    EXPECT_FALSE(Build_HttpHeader(achBuf, sizeof(achBuf), "POST", "vxsapi", 0));
    EXPECT_FALSE(Build_HttpHeader(achBuf, sizeof(achBuf), "PO ST", "/a", 0));
    const std::string strHead = Head("GET", "/a", "");
    // The boundary of the size check: a head of n characters is refused with n bytes and accepted
    // with n + 1, because the terminator needs room too.
    EXPECT_FALSE(Build_HttpHeader(achBuf, static_cast<int>(strHead.size()), "GET", "/a", 0));
    EXPECT_TRUE(Build_HttpHeader(achBuf, static_cast<int>(strHead.size()) + 1, "GET", "/a", 0));
    EXPECT_TRUE(Build_HttpPostHeader(achBuf, sizeof(achBuf), "body", "/a", 4));
    // The body follows the blank line directly, and its length of 4 appears in the head.
    EXPECT_EQ(Head("POST", "/a", "Content-Length: 4\r\n") + "body", achBuf);
}

TEST_F(IpcRequestTest, CredentialDocumentAndLoginRequestPrintExactly)
{
    EXPECT_EQ(kCredDoc, Cred());
    char achBuf[IPC_LOGIN_BUF_LEN];
    ASSERT_EQ(NET_OK, BuildIPCLogin(achBuf, Cred().c_str()));
    // The parameter element goes in as the last child of the root. The length is taken after the
    // insertion, so Content-Length has to count the credential and the parameter together. The two
    // spaces after the element name are part of the expected bytes.
    const std::string strBody = std::string(kCredDoc).insert(strlen(kCredDoc) - kCredTail,
                                                            std::string("\t<loginparam  version=\"1.0\" xmlns=\"") +
                                                                kNs + "\"/>\n");
    EXPECT_EQ(Head("POST", "//vxsapi//security//login",
                   ("Content-Length: " + std::to_string(strBody.size()) + "\r\n").c_str()) +
                  strBody,
              achBuf);
}

TEST_F(IpcRequestTest, SessionRequestsCarryTheCredentialAndTheirElements)
{
    char achBuf[IPC_STATE_BUF_LEN];
    ASSERT_EQ(NET_OK, BuildIpcAlarmState(achBuf, Cred().c_str()));
    // Skips the four characters of the blank line that ends the head, leaving the XML body.
    const char *pszBody = strstr(achBuf, "\r\n\r\n") + 4;
    const std::string strBody =
        std::string(kCredDoc).insert(strlen(kCredDoc) - kCredTail,
                                     std::string("\t<StateReq  version=\"1.0\" xmlns=\"") + kNs +
                                         "\">\n\t\t<Chn>true</Chn>\n\t\t<AlmStatus>true</AlmStatus>\n\t</StateReq>\n");
    EXPECT_EQ(strBody, pszBody);
    // 39 is the length of this request line with its \r\n, so the comparison stops before the
    // literal's terminator and ignores the headers that follow.
    EXPECT_EQ(0, strncmp(achBuf, "POST //vxsapi//system//State HTTP/1.1\r\n", 39));

    // Logout and keepalive share one signature and differ only in path. Neither adds a parameter
    // element, so the body must be the credential document unchanged.
    const struct {
        s32 (*pfn)(char *, const char *);
        const char *pszLine;
    } atTwin[] = {{IPC_Logout, "POST //vxsapi//security//logout HTTP/1.1\r\n"},
                  {BuildIPCKeepAlive, "POST //vxsapi//system//keepalive HTTP/1.1\r\n"}};
    for (const auto &t : atTwin) {
        ASSERT_EQ(NET_OK, t.pfn(achBuf, Cred().c_str()));
        EXPECT_EQ(0, strncmp(achBuf, t.pszLine, strlen(t.pszLine))) << achBuf;
        EXPECT_STREQ(kCredDoc, strstr(achBuf, "\r\n\r\n") + 4);
    }
}

TEST_F(IpcRequestTest, CredentialWithoutContentRootBuildsNothing)
{
    // Three ways to lack a usable root: well-formed XML with another root, a root that is never
    // closed, and plain text. All end in ERR_NET_SEND_OUT_MEM, while the null arguments further
    // down give ERR_NET_INVALID_PARAM.
    const char *apszBad[] = {"<authenticationinfo><username>a</username></authenticationinfo>", "<contentroot>",
                             "not xml at all"};
    char achBuf[IPC_STATE_BUF_LEN];
    for (const char *pszBad : apszBad) {
        EXPECT_EQ(ERR_NET_SEND_OUT_MEM, BuildIPCLogin(achBuf, pszBad)) << pszBad;
        EXPECT_EQ(ERR_NET_SEND_OUT_MEM, BuildIPCKeepAlive(achBuf, pszBad)) << pszBad;
        EXPECT_EQ(ERR_NET_SEND_OUT_MEM, BuildIpcAlarmState(achBuf, pszBad)) << pszBad;
        // Looks at the buffer after the last of the three builders, which must leave an empty
        // string and no half-built request.
        EXPECT_STREQ("", achBuf);
    }
    TXmlDoc tDoc;
    XmlAddRootNode(&tDoc, "other");
    EXPECT_EQ(nullptr, Build_XmlParamNode(&tDoc, "loginparam"));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, BuildIPCLogin(achBuf, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, BuildIpcAlarmState(nullptr, Cred().c_str()));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, BuildIpcAuthInfo("a", nullptr, achBuf, "id"));
}

TEST_F(IpcRequestTest, LogoutClearsItsBufferBeforeItCanFail)
{
    // A pool buffer still holding an earlier request with its credential.
    const char kStale[] = "POST //vxsapi//system//keepalive HTTP/1.1\r\n\r\n<contentroot>secret</contentroot>";
    char achBuf[IPC_LOGIN_BUF_LEN];
    // The cast gives both list elements the type const char *; a bare nullptr has its own type and
    // the list would not deduce.
    for (const char *pszAuth : {static_cast<const char *>(nullptr), "<broken"}) {
        memset(achBuf, 'X', sizeof(achBuf));
        memcpy(achBuf, kStale, sizeof(kStale));
        EXPECT_NE(NET_OK, IPC_Logout(achBuf, pszAuth));
        // Compares every byte and not just the C string. A terminator in the first byte would pass
        // a string check while the old credential still stood behind it.
        EXPECT_EQ(std::string(sizeof(achBuf), '\0'), std::string(achBuf, sizeof(achBuf)));
    }
}

TEST_F(IpcRequestTest, WritersPrintTheirValues)
{
    TXmlDoc tDoc;
    TXmlNode *ptRoot = XmlAddRootNode(&tDoc, "r");
    Build_XmlNodeU32(&tDoc, ptRoot, "u", 4294967295u);
    Build_XmlNodeInt(&tDoc, ptRoot, "i", -7);
    // Any non-zero value prints as true, shown here with 5.
    Build_XmlNodeBool(&tDoc, ptRoot, "t", 5);
    Build_XmlNodeBool(&tDoc, ptRoot, "f", 0);
    Build_XmlNodeStr(&tDoc, ptRoot, "s", "a<b");
    Build_XmlChnId(&tDoc, ptRoot, 3);
    // A null parent adds nothing and returns null, so the printed document below has no x element.
    EXPECT_EQ(nullptr, Build_XmlNodeStr(&tDoc, nullptr, "x", "y"));
    char achOut[256];
    ASSERT_GT(XmlPrint(&tDoc, achOut, sizeof(achOut)), 0);
    EXPECT_STREQ("<r>\n\t<u>4294967295</u>\n\t<i>-7</i>\n\t<t>true</t>\n\t<f>false</f>\n\t<s>a&lt;b</s>\n"
                 "\t<chnid>3</chnid>\n</r>\n\n",
                 achOut);
}

TEST_F(IpcRequestTest, ReadersFollowTheirRules)
{
    // 70 characters, more than the 63 that the string reader hands out even when the caller's
    // buffer is larger.
    const std::string strLong(70, 'z');
    std::string strAnswer = "<a><T>TRUE</T><T2>True</T2><Y>yes</Y><One>1</One><N>300</N><Big>4294967295</Big>"
                            "<Neg>-1</Neg><Word>abc</Word><Long>" +
                            strLong + "</Long><tag x=\"1\" yy=\"2\">v</tag><plain/><customdata>" +
                            std::string(1100, 'c') + "</customdata></a>";
    TXmlDoc tDoc;
    // The parser takes a writable pointer, which is why the answer is held in a std::string and
    // not passed as a literal.
    ASSERT_TRUE(XmlSafeParse(&tDoc, &strAnswer[0]));
    const TXmlNode *ptA = tDoc.first_node("a");

    // True is matched without regard to case, but only that word counts: yes and 1 are found and
    // read as 0. A missing element returns FALSE and leaves the preset 9 alone.
    const struct {
        const char *pszName;
        BOOL bFound;
        u8 byValue;
    } atBool[] = {{"T", TRUE, 1}, {"T2", TRUE, 1}, {"Y", TRUE, 0}, {"One", TRUE, 0}, {"Missing", FALSE, 9}};
    for (const auto &t : atBool) {
        u8 byFlag = 9;
        u32 bFlag = 9;
        EXPECT_EQ(t.bFound, Analvze_XmlBool8(ptA, t.pszName, &byFlag)) << t.pszName;
        EXPECT_EQ(t.bFound, Analvze_XmlBool(ptA, t.pszName, &bFlag)) << t.pszName;
        EXPECT_EQ(t.byValue, byFlag) << t.pszName;
        EXPECT_EQ(t.byValue, bFlag) << t.pszName;
    }

    // Values are narrowed by keeping the low bits: 300 becomes 300 - 256 = 44 in a U8 but fits a
    // U16. -1 wraps to all ones and so reads like 4294967295. Text without digits counts as found,
    // with value 0.
    const struct {
        const char *pszName;
        BOOL bFound;
        u8 byU8;
        u16 wU16;
        u32 dwU32;
    } atNum[] = {
        {"N", TRUE, 44, 300, 300},           {"Big", TRUE, 255, 65535, 4294967295u},
        {"Neg", TRUE, 255, 65535, 4294967295u}, {"Word", TRUE, 0, 0, 0},
        {"Missing", FALSE, 0, 7, 7},  // U8 clears first, U16 and U32 keep the old value
    };
    for (const auto &t : atNum) {
        u8 byV = 7;
        u16 wV = 7;
        u32 dwV = 7;
        EXPECT_EQ(t.bFound, Analvze_XmlU8(ptA, t.pszName, &byV)) << t.pszName;
        EXPECT_EQ(t.bFound, Analvze_XmlU16(ptA, t.pszName, &wV)) << t.pszName;
        EXPECT_EQ(t.bFound, Analvze_XmlU32(ptA, t.pszName, &dwV)) << t.pszName;
        EXPECT_EQ(t.byU8, byV) << t.pszName;
        EXPECT_EQ(t.wU16, wV) << t.pszName;
        EXPECT_EQ(t.dwU32, dwV) << t.pszName;
    }

    char achStr[128];
    // Two limits apply and the smaller wins: 63 characters in the 128-byte buffer, 7 plus the
    // terminator in the 8-byte one.
    EXPECT_TRUE(Analvze_XmlStr(ptA, "Long", achStr, sizeof(achStr)));
    EXPECT_EQ(strLong.substr(0, 63), achStr);
    char achSmall[8];
    EXPECT_TRUE(Analvze_XmlStr(ptA, "Long", achSmall, sizeof(achSmall)));
    EXPECT_STREQ("zzzzzzz", achSmall);
    strcpy(achStr, "old");
    // Unlike the U16 and U32 readers, the string reader empties its output when the element is
    // missing.
    EXPECT_FALSE(Analvze_XmlStr(ptA, "Missing", achStr, sizeof(achStr)));
    EXPECT_STREQ("", achStr);
    std::vector<char> vCustom(2048);
    EXPECT_TRUE(Analvze_XmlCustomData(ptA, vCustom.data(), static_cast<int>(vCustom.size())));
    // Custom data has a limit of its own: 1100 characters are cut to 1023 although the buffer
    // holds 2048.
    EXPECT_EQ(1023u, strlen(vCustom.data()));

    char achTag[IPC_STARTTAG_LEN];
    EXPECT_TRUE(Analvze_XmlStartTag(ptA, "tag", achTag, sizeof(achTag)));
    // The tag is rebuilt from name and attributes, with a space before the closing bracket. A
    // self-closing element comes out as an opening tag, as <plain > shows.
    EXPECT_STREQ("<tag x=\"1\" yy=\"2\" >", achTag);
    EXPECT_TRUE(Analvze_XmlStartTag(ptA, "plain", achTag, sizeof(achTag)));
    EXPECT_STREQ("<plain >", achTag);
    EXPECT_FALSE(Analvze_XmlStartTag(ptA, "Missing", achTag, sizeof(achTag)));
}

TEST_F(IpcRequestTest, StartTagIsCutToItsWorkingCopy)
{
    std::string strAnswer = "<a><t v=\"" + std::string(600, 'q') + "\"/></a>";
    TXmlDoc tDoc;
    ASSERT_TRUE(XmlSafeParse(&tDoc, &strAnswer[0]));
    std::vector<char> vTag(1024);
    EXPECT_TRUE(Analvze_XmlStartTag(tDoc.first_node("a"), "t", vTag.data(), static_cast<int>(vTag.size())));
    // The tag needs more than 600 characters and the caller offers 1024 bytes, yet 511 come back:
    // the cut comes from the internal copy and not from the caller's buffer.
    EXPECT_EQ(511u, strlen(vTag.data()));
}

TEST_F(IpcRequestTest, Ipv4TextAndPathSegments)
{
    const struct {
        u8 abyIp[4];
        const char *pszText;
    } atIp[] = {{{192, 168, 1, 10}, "192.168.1.10"}, {{0, 0, 0, 0}, "0.0.0.0"},
                {{255, 255, 255, 255}, "255.255.255.255"}, {{10, 0, 20, 1}, "10.0.20.1"}};
    for (const auto &t : atIp) {
        u32 dwIp;
        // Copying the bytes in address order gives a network-order value on any host, so the first
        // byte must print first.
        memcpy(&dwIp, t.abyIp, 4);
        EXPECT_EQ(t.pszText, Ipv4ToStr(dwIp));
    }

    // Letters, digits, the marks _ . ~ - and the colon pass unchanged. Slash, space, percent, ?,
    // #, line breaks and bytes above ASCII become % with two upper-case hex digits, so a value
    // cannot add a path segment, a query or a header line.
    const struct {
        const char *pszIn;
        const char *pszOut;
    } atSegs[] = {
        {"admin", "admin"},
        {"user_1.x~-", "user_1.x~-"},
        {"a/b", "a%2Fb"},
        {"a b", "a%20b"},
        {"50%?#", "50%25%3F%23"},
        {"x\r\nHost: y", "x%0D%0AHost:%20y"},
        {"\xd5\xc5", "%D5%C5"},
        {"", ""},
    };
    for (const auto &t : atSegs) {
        char achOut[64];
        EXPECT_EQ(static_cast<int>(strlen(t.pszOut)), IpcPathSegmentEncode(t.pszIn, achOut, sizeof(achOut)));
        EXPECT_STREQ(t.pszOut, achOut);
    }
    // The raw text and its terminator would just fit in 6 bytes, but ab%2Fcd needs 8. The size
    // check must therefore go by the encoded length, and a refusal leaves an empty string, not a
    // cut one.
    char achSmall[6];
    EXPECT_EQ(-1, IpcPathSegmentEncode("ab/cd", achSmall, sizeof(achSmall)));
    EXPECT_STREQ("", achSmall);
}

TEST_F(IpcRequestTest, AuthenticationIdAndAlarmStateAnswers)
{
    // The 40-digit id is cut to 31 characters. On a parse failure the caller's earlier id must
    // survive, which the preset "old" shows.
    const struct {
        const char *pszAnswer;
        s32 nRet;
        const char *pszId;
    } atId[] = {
        {"<authenticationidinfo><authenticationid>abc</authenticationid></authenticationidinfo>", NET_OK, "abc"},
        {"<authenticationidinfo><authenticationid>0123456789012345678901234567890123456789</authenticationid>"
         "</authenticationidinfo>",
         NET_OK, "0123456789012345678901234567890"},
        {"<authenticationidinfo/>", ERR_NET_PARSE_FAILED, "old"},
        {"<other><authenticationid>x</authenticationid></other>", ERR_NET_PARSE_FAILED, "old"},
        {"<html>error</b>", ERR_NET_PARSE_FAILED, "old"},
    };
    for (const auto &t : atId) {
        std::string strAnswer = t.pszAnswer;
        char achId[IPC_AUTHID_LEN] = "old";
        EXPECT_EQ(t.nRet, Analvze_AuthenticationId(&strAnswer[0], achId)) << t.pszAnswer;
        EXPECT_STREQ(t.pszId, achId);
    }

    // StateResp and Chn are required, AlmStatus is optional. NvrAlm counts only as lower-case
    // true, stricter than the general bool readers: TRUE still parses but raises neither the flag
    // nor mask bit 0x1000.
    const struct {
        const char *pszAnswer;
        BOOL bRet;
        u32 bNvrAlm;
        u32 dwMask;
    } atState[] = {
        {"<StateResp><Chn/><AlmStatus><NvrAlm>true</NvrAlm></AlmStatus></StateResp>", TRUE, 1, 0x1000},
        {"<StateResp><Chn/><AlmStatus><NvrAlm>TRUE</NvrAlm></AlmStatus></StateResp>", TRUE, 0, 0},
        {"<StateResp><Chn/><AlmStatus><NvrAlm>false</NvrAlm></AlmStatus></StateResp>", TRUE, 0, 0},
        {"<StateResp><Chn>x</Chn></StateResp>", TRUE, 0, 0},
        {"<StateResp><AlmStatus><NvrAlm>true</NvrAlm></AlmStatus></StateResp>", FALSE, 0, 0},
        {"<Other><Chn/></Other>", FALSE, 0, 0},
        {"garbage <<", FALSE, 0, 0},
    };
    for (const auto &t : atState) {
        TNetNvrState tState;
        // A non-zero fill exposes fields that are not written. The record has to be cleared for
        // refused answers as well, so no stale state is left behind.
        memset(&tState, 0x5A, sizeof(tState));
        EXPECT_EQ(t.bRet, Analvze_IpcAlarmState(t.pszAnswer, &tState)) << t.pszAnswer;
        EXPECT_EQ(t.bNvrAlm, tState.bNvrAlm) << t.pszAnswer;
        EXPECT_EQ(t.dwMask, tState.dwNvrStateMask) << t.pszAnswer;
        EXPECT_EQ(0, tState.dwSysStatus);  // the whole record was cleared
    }
    TNetNvrState tState;
    EXPECT_FALSE(Analvze_IpcAlarmState(nullptr, &tState));
}

TEST_F(IpcRequestTest, RequestsThatExceedTheirBufferWriteNothingPastIt)
{
    const int kLen = 1024;
    // The 64 # characters behind the declared length act as a guard area; a write past kLen
    // changes them.
    std::vector<char> vArea(kLen + 64, '#');
    const std::string strValue(kLen, 'v');
    EXPECT_FALSE(IpcBuildCredentialRequest(vArea.data(), kLen, Cred().c_str(), "/p", "param",
                                           [&strValue](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                                               return Build_XmlNodeStr(ptDoc, ptParam, "v", strValue.c_str()) !=
                                                      nullptr;
                                           }));
    EXPECT_EQ('\0', vArea[0]);
    EXPECT_EQ(std::string(64, '#'), std::string(vArea.data() + kLen, 64));
    // The body alone is as long as the buffer, so no room is left for the head or the terminator.
    EXPECT_FALSE(Build_HttpPostHeader(vArea.data(), kLen, strValue.c_str(), "/p", kLen));
    EXPECT_EQ(std::string(64, '#'), std::string(vArea.data() + kLen, 64));
}

// Adds the buffer pool to the host setup. The pool is torn down before the base fixture, the
// reverse of the order in SetUp.
class IpcOpTest : public IpcRequestTest {
protected:
    void SetUp() override
    {
        IpcRequestTest::SetUp();
        ASSERT_TRUE(CMemMgr::GetInstance()->Init());
    }
    void TearDown() override
    {
        CMemMgr::GetInstance()->UnInit();
        IpcRequestTest::TearDown();
    }
    // Counts free buffers by taking them until Alloc returns null, then gives them all back. Equal
    // counts before and after an operation show that it kept none. The count holds only while
    // nobody else uses the pool.
    static int FreeCount(u32 dwSize)
    {
        std::vector<char *> vTaken;
        for (char *p; (p = CMemMgr::GetInstance()->Alloc(dwSize)) != nullptr;) {
            vTaken.push_back(p);
        }
        for (char *p : vTaken) {
            CMemMgr::GetInstance()->Free(p, dwSize);
        }
        return static_cast<int>(vTaken.size());
    }
};

TEST_F(IpcOpTest, FailedBuildsAndMissingBuffersSendNothingAndGiveTheBuffersBack)
{
    // No peer listens on this port: a request that were sent would end in 6007.
    TConnectParm tParm{};
    tParm.tIpAddr.dwIPv4 = htonl(INADDR_LOOPBACK);
    tParm.tIpAddr.wPort = htons(9);
    const int n1K = FreeCount(MEMTYPE_1K);
    const int n4K = FreeCount(MEMTYPE_4K);
    const std::string strCred = Cred();
    const TIpcOpSpec tSpec = {MEMTYPE_1K, MEMTYPE_1K, "Test build failed\n"};
    // The spec's two sizes arrive here as the lengths of the request and path buffers. The
    // 2000-byte value does not fit the request buffer, so the callback returns false and IpcRunOp
    // reports ERR_NET_SEND_OUT_MEM.
    const s32 nRet = IpcRunOp(tParm, tSpec, [&strCred](char *pszBuf, int nBufLen, char *pszPath, int nPathLen) {
        EXPECT_EQ(MEMTYPE_1K, nBufLen);
        EXPECT_EQ(MEMTYPE_1K, nPathLen);
        EXPECT_NE(nullptr, pszPath);
        const std::string strBig(2000, 'b');
        return IpcBuildCredentialRequest(pszBuf, nBufLen, strCred.c_str(), "/p", "param",
                                         [&strBig](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                                             return Build_XmlNodeStr(ptDoc, ptParam, "v", strBig.c_str()) != nullptr;
                                         }) == TRUE;
    });
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, nRet);
    EXPECT_EQ(n1K, FreeCount(MEMTYPE_1K));

    // Every 4 KB buffer taken: the operation ends before building, holding nothing.
    std::vector<char *> vTaken;
    for (char *p; (p = CMemMgr::GetInstance()->Alloc(MEMTYPE_4K)) != nullptr;) {
        vTaken.push_back(p);
    }
    // Set only inside the callback, so it proves that the build step is not reached when the
    // request buffer cannot be had.
    bool bBuilt = false;
    const TIpcOpSpec tSpec4K = {MEMTYPE_4K, MEMTYPE_1K, "x"};
    EXPECT_EQ(ERR_NET_ALLOC_MEM_FAILED, IpcRunOp(tParm, tSpec4K, [&bBuilt](char *, int, char *, int) {
                  bBuilt = true;
                  return true;
              }));
    EXPECT_FALSE(bBuilt);
    // The path buffer size could still be served, so this check would catch a path buffer kept
    // after the failed allocation.
    EXPECT_EQ(n1K, FreeCount(MEMTYPE_1K));
    for (char *p : vTaken) {
        CMemMgr::GetInstance()->Free(p, MEMTYPE_4K);
    }
    EXPECT_EQ(n4K, FreeCount(MEMTYPE_4K));

    // A build that succeeds is posted: the closed port answers 6007, buffers come back.
    const TIpcOpSpec tSpecGo = {MEMTYPE_1K, 0, "x"};
    EXPECT_EQ(ERR_NET_CONNECT_FAILED, IpcRunOp(tParm, tSpecGo, [](char *pszBuf, int nBufLen, char *pszPath, int) {
                  EXPECT_EQ(nullptr, pszPath);
                  return IpcBuildHeadOnly(pszBuf, nBufLen, "POST", "/p") == TRUE;
              }));
    EXPECT_EQ(n1K, FreeCount(MEMTYPE_1K));
}

}  // namespace
