// The further platform accesses through NET_ against the demo recorder, which checks every write and keeps
// it per platform: public security (settings per index, the client settings), COI, Pigeon, Pdns and the
// cloud service with four full pictures (a real BMP made by Python, read back byte for byte); the states
// from the recorder's state; malformed answers; the calls' own log lines and no secret in any log line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "netsdkplatform.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Goes in front of each body that Reply sends, so the tests write only the response element
// itself.
const char kAccessHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Works on its own copy and drops line feeds and tabs, so a request laid out over several lines
// can be compared with an expected string on one line. Spaces stay, which means that a stray blank
// in a value still shows up as a difference.
std::string FlatXml(std::string str)
{
    str.erase(std::remove_if(str.begin(), str.end(), [](char c) { return c == '\n' || c == '\t'; }), str.end());
    return str;
}

// Repeats the whole string, not single bytes, so a Chinese character of several UTF-8 bytes stays
// intact. A count of zero gives an empty string.
std::string Repeat(const std::string &str, int n)
{
    std::string strOut;
    for (int i = 0; i < n; i++) {
        strOut += str;
    }
    return strOut;
}

// Standard Base64 with padding: each three bytes become four characters, and one or two bytes left
// over are filled up with '='. For example 193 bytes are 64 full groups and one byte, so 256 + 4 =
// 260 characters. Empty input gives an empty string.
std::string Base64Of(const std::string &strBytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string strOut;
    size_t i = 0;
    for (; i + 2 < strBytes.size(); i += 3) {
        // The u8 casts matter where char is signed: a byte of 0x80 or more would otherwise be
        // sign-extended, fill the upper bits of dw and push the index dw >> 18 past the 64
        // letters. The picture bytes do reach that range.
        const u32 dw = (u8(strBytes[i]) << 16) | (u8(strBytes[i + 1]) << 8) | u8(strBytes[i + 2]);
        strOut += {kAlphabet[dw >> 18], kAlphabet[(dw >> 12) & 63], kAlphabet[(dw >> 6) & 63], kAlphabet[dw & 63]};
    }
    // One byte is left. "A" (0x41) gives 0x410000, whose top two six-bit groups are both 16, so
    // the result is "QQ==". When the length is a multiple of three, neither branch runs and
    // nothing is padded.
    if (i + 1 == strBytes.size()) {
        const u32 dw = u8(strBytes[i]) << 16;
        strOut += {kAlphabet[dw >> 18], kAlphabet[(dw >> 12) & 63], '=', '='};
    } else if (i + 2 == strBytes.size()) {
        // Two bytes are left: "pw" gives the groups 28, 7 and 28, so "cHc=", the password text
        // that the malformed-answer test uses.
        const u32 dw = (u8(strBytes[i]) << 16) | (u8(strBytes[i + 1]) << 8);
        strOut += {kAlphabet[dw >> 18], kAlphabet[(dw >> 12) & 63], kAlphabet[(dw >> 6) & 63], '='};
    }
    return strOut;
}

// A 24x113 true-colour BMP of exactly 8,192 bytes (pixels start two bytes past the header), made by Python.
std::string PythonBmp(const std::string &strPath)
{
    // The size adds up as 14 + 40 header bytes, 2 zero bytes and 24 * 3 * 113 = 8136 pixel bytes,
    // 8192 in all. A row is 72 bytes, a multiple of four, so BMP needs no row padding. The
    // backslashes pass through C++ and then the shell before Python reads \0. The path stands in
    // single quotes and must not contain one.
    const std::string strCmd =
        "python3 -c \"import struct,sys\n"
        "w,h=24,113\n"
        "px=bytes((x*7+y*3+c*50)%256 for y in range(h) for x in range(w) for c in range(3))\n"
        "off=56\n"
        "head=b'BM'+struct.pack('<IHHI',off+len(px),0,0,off)+struct.pack('<IiiHHIIiiII',40,w,h,1,24,0,len(px),"
        "2835,2835,0,0)\n"
        "open(sys.argv[1],'wb').write(head+b'\\\\0\\\\0'+px)\" '" +
        strPath + "'";
    // A missing python3 or a failed script ends as an empty string, which the caller notices by
    // checking the size.
    if (system(strCmd.c_str()) != 0) {
        return "";
    }
    // The stream buffer iterators copy each byte as it is, zeros and blanks included, where
    // formatted reading would skip white space.
    std::ifstream tIn(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(tIn), std::istreambuf_iterator<char>());
}

// One recorder serves the whole suite through s_pRec, and each test logs in for itself. Because
// TearDown resets the recorder, a test may change settings, states and canned answers freely and
// still rely on the default values at its start.
class AccessRecorder : public CSdkCallSuite {
protected:
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        tOptions.bLogSecrets = true;  // the tests read the secrets as the recorder received them
        StartSuite(tOptions);
    }
    static void TearDownTestSuite() { StopSuite(); }
    void TearDown() override
    {
        // The sessions end before the recorder is reset, and the base class cleans up last. The
        // reset is checked here so that a failure is reported with the test that left the state
        // behind, not with the next one.
        EndSessions();
        EXPECT_TRUE(s_pRec->Reset());
        CSdkCallSuite::TearDown();
    }
    // Runs one SDK call and returns the request it sent to strPath, flattened for comparison. The
    // call must return nWant, and the request must be well-formed XML.
    std::string Sent(const std::string &strPath, const std::function<int()> &fnCall, int nWant = NET_OK)
    {
        // Has to come before the call: requests from earlier steps to the same path would
        // otherwise still be in the log when the request is picked out.
        EXPECT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(nWant, fnCall()) << strPath;
        const std::string strReq = Request(Only(strPath));
        EXPECT_TRUE(WellFormed(strReq)) << strReq;
        return FlatXml(strReq);
    }
    // Sets a canned answer for one operation; pszOp is only the last part of the path, such as
    // "GetCoiAppCfg". Tests use it for answers that the recorder's own state would not produce.
    static void Reply(const char *pszOp, const std::string &strBody, const std::string &strElement = "")
    {
        Answer(std::string("/nvrcgi/network/") + pszOp, kAccessHead + strBody, strElement);
    }
};

// ---- public security ---------------------------------------------------------------------------------

TEST_F(AccessRecorder, PubSecSettingsAreKeptPerPlatformAndSentInOrder)
{
    const u32 dwHandle = Login();
    TNetPubSecCfg t;
    // The fill makes a field that the getter fails to write stand out. It also has to match the
    // fill of tBack below, since memcmp compares the bytes behind each text and the padding as
    // well.
    memset(&t, 0x5A, sizeof(t));
    EXPECT_EQ("<GetPubSecAppCfgReq><PlatIndex>2</PlatIndex></GetPubSecAppCfgReq>",
              Sent("/nvrcgi/network/GetPubSecAppCfg", [&] { return NET_GetPubSecCfg(dwHandle, 2, &t); }));
    // The structs hold GBK while the XML carries UTF-8, so struct texts are compared through Gbk()
    // and request texts as plain literals.
    EXPECT_EQ(Gbk("公安"), t.szUserName);
    EXPECT_STREQ("ps@2", t.szPassword);
    EXPECT_EQ(1u, t.bIntervalSupport);
    EXPECT_EQ(3600, t.nIntervalMax);
    EXPECT_EQ(TRANSMETH_HTTP, t.eTransMeth);
    EXPECT_EQ(3u, t.dwTransMethOpt);
    EXPECT_EQ(10, t.nKeepAliveMin);
    EXPECT_EQ(96, t.nCollectorOrgMax);
    t.bEnable = 1;
    strcpy(t.szUserName, Gbk(Repeat("警", 96)).c_str());  // 192 GBK bytes: the whole field
    // Travels as Base64: "Ps#", "New" and "9" become "UHMj", "TmV3" and "OQ==". A new text shorter
    // than the one read before would leave old bytes behind its end in t and make the memcmp below
    // fail.
    strcpy(t.szPassword, "Ps#New9");
    strcpy(t.szCollectorOrg, Gbk("采集单位").c_str());
    t.eTransMeth = TRANSMETH_HTTPS;
    const std::string strReq =
        Sent("/nvrcgi/network/SetPubSecAppCfg", [&] { return NET_SetPubSecCfg(dwHandle, 2, t); });
    // The request repeats the whole configuration, including the address, port and intervals that
    // were only read. A caller therefore reads first, changes what it wants and writes the struct
    // back.
    EXPECT_EQ("<SetPubSecAppCfgReq><PlatIndex>2</PlatIndex><PubSecRegisterCfg><Enable>true</Enable>"
              "<ServerIp>10.2.0.2</ServerIp><ServerPort>8080</ServerPort><UserName>" +
                  Repeat("警", 96) +
                  "</UserName><Password>UHMjTmV3OQ==</Password><KeepAlive>30</KeepAlive><ID>340200000002</ID>"
                  "<SetupAddress>一号楼</SetupAddress><CivilCode>340200</CivilCode>"
                  "<CollectorOrg>采集单位</CollectorOrg><Interval>60</Interval><TransMeth>HTTPS</TransMeth>"
                  "</PubSecRegisterCfg></SetPubSecAppCfgReq>",
              strReq);
    TNetPubSecCfg tBack;
    memset(&tBack, 0x5A, sizeof(tBack));
    ASSERT_EQ(NET_OK, NET_GetPubSecCfg(dwHandle, 2, &tBack));
    // Equal bytes over the whole struct show that no field is lost or changed on the way out and
    // back, limits and options included.
    EXPECT_EQ(0, memcmp(&t, &tBack, sizeof(t)));
    // an empty password still goes; an unknown transport does not
    t.szPassword[0] = '\0';
    // Zero matches neither transport, so the setter leaves the TransMeth element out. That is why
    // PubSecRegisterCfg is expected to close directly after Interval.
    t.eTransMeth = static_cast<ENetPubSecTransMeth>(0);
    const std::string strEmpty =
        Sent("/nvrcgi/network/SetPubSecAppCfg", [&] { return NET_SetPubSecCfg(dwHandle, 2, t); });
    EXPECT_THAT(strEmpty, HasSubstr("<Password/>"));
    EXPECT_THAT(strEmpty, HasSubstr("<Interval>60</Interval></PubSecRegisterCfg>"));
    // the other platform kept its own
    ASSERT_EQ(NET_OK, NET_GetPubSecCfg(dwHandle, 1, &tBack));
    EXPECT_STREQ("ps@1", tBack.szPassword);
}

TEST_F(AccessRecorder, PubSecAnswersThatFailOrKeepTheCallersValues)
{
    const u32 dwHandle = Login();
    const std::string strAll =
        "<Enable>true</Enable><UserName max=\"64\">u</UserName><Password max=\"32\">cHc=</Password>"
        "<KeepAlive>30</KeepAlive><ID>i</ID><SetupAddress>s</SetupAddress><CivilCode>c</CivilCode>";
    // Cuts one element out of strAll. The opening tag is searched without '>' because it may carry
    // attributes; the end lies strName.size() + 3 past the start of the closing tag, for "</ID>" 2
    // + 3 = 5 characters. The name must occur in strAll, and no earlier tag may begin with it.
    const auto Without = [&](const std::string &strName) {
        const size_t nAt = strAll.find("<" + strName);
        const size_t nEnd = strAll.find("</" + strName + ">") + strName.size() + 3;
        return strAll.substr(0, nAt) + strAll.substr(nEnd);
    };
    // Each element of strAll that is taken out here makes the read fail. Interval and TransMeth
    // may be missing altogether, as the last case shows, but once present they need their
    // attributes: support and both limits for the one, opt for the other.
    struct {
        const char *pszWhat;
        std::string strCfg;
        int nRet;
    } atCases[] = {
        {"92-character password", Without("Password") + "<Password>" + Repeat("QUJD", 23) + "</Password>",
         ERR_NET_PARSE_FAILED},
        {"no UserName", Without("UserName"), ERR_NET_PARSE_FAILED},
        {"no Password", Without("Password"), ERR_NET_PARSE_FAILED},
        {"no KeepAlive", Without("KeepAlive"), ERR_NET_PARSE_FAILED},
        {"no ID", Without("ID"), ERR_NET_PARSE_FAILED},
        {"no SetupAddress", Without("SetupAddress"), ERR_NET_PARSE_FAILED},
        {"no CivilCode", Without("CivilCode"), ERR_NET_PARSE_FAILED},
        {"Interval without support", strAll + "<Interval>5</Interval>", ERR_NET_PARSE_FAILED},
        {"Interval without max", strAll + "<Interval support=\"true\" min=\"1\">5</Interval>", ERR_NET_PARSE_FAILED},
        {"TransMeth without opt", strAll + "<TransMeth>HTTP</TransMeth>", ERR_NET_PARSE_FAILED},
        {"whole", strAll, NET_OK},
    };
    for (const auto &c : atCases) {
        Reply("GetPubSecAppCfg", "<GetPubSecAppCfgResp><PubSecRegisterCfg>" + c.strCfg +
                                     "</PubSecRegisterCfg></GetPubSecAppCfgResp>");
        // Starts from zero, so bEnable being 1 afterwards can only come from this answer, even
        // when the call fails later on.
        TNetPubSecCfg t = {};
        EXPECT_EQ(c.nRet, NET_GetPubSecCfg(dwHandle, 1, &t)) << c.pszWhat;
        EXPECT_EQ(1u, t.bEnable) << c.pszWhat;  // read before the element that failed
    }
    // The same elements, but directly under the response: without the enclosing PubSecRegisterCfg
    // they are not found.
    Reply("GetPubSecAppCfg", "<GetPubSecAppCfgResp>" + strAll + "</GetPubSecAppCfgResp>");
    TNetPubSecCfg t = {};
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetPubSecCfg(dwHandle, 1, &t)) << "no PubSecRegisterCfg";

    Reply("GetPubSecAppCfg", "<GetPubSecAppCfgResp><PubSecRegisterCfg>" + strAll +
                                 "<Interval support=\"false\">5</Interval><TransMeth opt=\"HTTPS\">HTTPS</TransMeth>"
                                 "</PubSecRegisterCfg></GetPubSecAppCfgResp>");
    // These values differ from the answer on purpose. With support="false" only the flag is
    // written, to 0; the 5 in the element is ignored, and the value and both limits stay at 77, 7
    // and 700.
    t.bIntervalSupport = 1;
    t.nInterval = 77;
    t.nIntervalMin = 7;
    t.nIntervalMax = 700;
    ASSERT_EQ(NET_OK, NET_GetPubSecCfg(dwHandle, 1, &t));
    EXPECT_EQ(0u, t.bIntervalSupport);
    EXPECT_EQ(77, t.nInterval);
    EXPECT_EQ(7, t.nIntervalMin);
    EXPECT_EQ(700, t.nIntervalMax);
    EXPECT_EQ(TRANSMETH_HTTPS, t.eTransMeth);
    EXPECT_EQ(3u, t.dwTransMethOpt);  // "HTTPS" holds "HTTP" too
    EXPECT_STREQ("pw", t.szPassword);
    // Comes from the max attribute in the answer, not from the length of the text.
    EXPECT_EQ(32, t.nPasswordMax);
}

TEST_F(AccessRecorder, PubSecRegistrationStatePerPlatform)
{
    const u32 dwHandle = Login();
    // 7 is neither of the two results, so the check for 1 proves that the call wrote the value.
    u32 bReg = 7;
    EXPECT_EQ("<GetPubSecAppRegStatusReq><PlatIndex>1</PlatIndex></GetPubSecAppRegStatusReq>",
              Sent("/nvrcgi/network/GetPubSecAppRegStatus", [&] { return NET_GetPubSecRegStatus(dwHandle, 1, &bReg); }));
    EXPECT_EQ(1u, bReg);
    // A failed registration is a valid answer: the call still returns NET_OK and reports it as 0.
    ASSERT_TRUE(s_pRec->SetState({{"netaccess", {{"pubsec_reg", {{"1", "reg_fail"}}}}}}));
    EXPECT_EQ(NET_OK, NET_GetPubSecRegStatus(dwHandle, 1, &bReg));
    EXPECT_EQ(0u, bReg);
    // The success word alone is not enough: with State directly under the response element the
    // answer is refused.
    Reply("GetPubSecAppRegStatus", "<GetPubSecAppRegStatusResp><State>reg_success</State></GetPubSecAppRegStatusResp>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetPubSecRegStatus(dwHandle, 1, &bReg));
    // The log is emptied first, so that the empty request list after the block proves that a null
    // pointer is refused before anything goes to the recorder.
    EXPECT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetPubSecRegStatus(dwHandle, 1, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetPubSecCfg(dwHandle, 1, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetPubSecCltCfg(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetCoiCfg(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetPigeonCfg(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetPdnsCfg(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetCloudCfg(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetCloudStatus(dwHandle, nullptr));
    EXPECT_TRUE(s_pRec->Requests().empty());
    ENetCoiStatus eCoi;
    // The handle is far from the one just issued. eCoi is left unset because only the return code
    // is looked at.
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetCoiStatus(dwHandle + 1000, &eCoi));
}

TEST_F(AccessRecorder, PubSecClientSendsItsPasswordOnlyWhenSet)
{
    const u32 dwHandle = Login();
    TNetPubSecCltCfg t;
    memset(&t, 0x5A, sizeof(t));
    ASSERT_EQ(NET_OK, NET_GetPubSecCltCfg(dwHandle, &t));
    EXPECT_EQ(8443, t.wHttpsPort);
    EXPECT_STREQ("clt#1", t.szPassword);
    t.wServerPort = 65535;
    strcpy(t.szUserName, Gbk("客户").c_str());
    // Unlike the platform settings above, where an empty password is sent as an empty element,
    // this setter leaves Password out, so the expected request ends after UserName.
    t.szPassword[0] = '\0';
    EXPECT_EQ("<SetPubSecCltCfgReq><ServerPort>65535</ServerPort><HttpsPort>8443</HttpsPort>"
              "<UserName>客户</UserName></SetPubSecCltCfgReq>",
              Sent("/nvrcgi/network/SetPubSecCltCfg", [&] { return NET_SetPubSecCltCfg(dwHandle, t); }));
    TNetPubSecCltCfg tBack;
    memset(&tBack, 0x5A, sizeof(tBack));
    ASSERT_EQ(NET_OK, NET_GetPubSecCltCfg(dwHandle, &tBack));
    EXPECT_STREQ("clt#1", tBack.szPassword);  // the recorder kept the one it had
    EXPECT_EQ(65535, tBack.wServerPort);
    // Five bytes become "Q2x0" for "Clt" and "JDI=" for "$2". A password that is set goes last in
    // the request.
    strcpy(t.szPassword, "Clt$2");
    EXPECT_THAT(Sent("/nvrcgi/network/SetPubSecCltCfg", [&] { return NET_SetPubSecCltCfg(dwHandle, t); }),
                HasSubstr("<Password>Q2x0JDI=</Password></SetPubSecCltCfgReq>"));
    ASSERT_EQ(NET_OK, NET_GetPubSecCltCfg(dwHandle, &tBack));
    EXPECT_EQ(65535, tBack.wServerPort);
    EXPECT_EQ(Gbk("客户"), tBack.szUserName);
    EXPECT_STREQ("Clt$2", tBack.szPassword);
    Reply("GetPubSecCltCfg", "<GetPubSecCltCfgResp><UserName>u</UserName></GetPubSecCltCfgResp>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetPubSecCltCfg(dwHandle, &tBack));
    // Eleven groups of four characters, each decoding to "ABC", make the 33 bytes.
    Reply("GetPubSecCltCfg", "<GetPubSecCltCfgResp><UserName>u</UserName><Password>" + Repeat("QUJD", 11) +
                                 "</Password></GetPubSecCltCfgResp>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetPubSecCltCfg(dwHandle, &tBack));  // 33 bytes do not fit
}

// ---- states ------------------------------------------------------------------------------------------

TEST_F(AccessRecorder, StatesComeFromTheRecorderAndUnknownWordsKeepTheValue)
{
    const u32 dwHandle = Login();
    // Each start value differs from the state expected first, so none of the checks can pass on a
    // variable that was never written.
    ENetCoiStatus eCoi = COISTATUS_NONE;
    ENetPigeonStatus ePigeon = PIGEONSTATUS_NONE;
    ENetPdnsStatus ePdns = PDNSSTATUS_NONE;
    ENetCloudStatus eCloud = CLOUDSTATUS_SUCCESS;
    EXPECT_EQ(NET_OK, NET_GetCoiStatus(dwHandle, &eCoi));
    EXPECT_EQ(COISTATUS_CONN_OK, eCoi);
    EXPECT_EQ("<GetPigeonAppStatusReq><PlatIndex>1</PlatIndex></GetPigeonAppStatusReq>",
              Sent("/nvrcgi/network/GetPigeonAppStatus", [&] { return NET_GetPigeonStatus(dwHandle, 1, &ePigeon); }));
    EXPECT_EQ(PIGEONSTATUS_LOGIN_OK, ePigeon);
    EXPECT_EQ(NET_OK, NET_GetPdnsStatus(dwHandle, &ePdns));
    EXPECT_EQ(PDNSSTATUS_WS_REG_OK, ePdns);
    EXPECT_EQ(NET_OK, NET_GetCloudStatus(dwHandle, &eCloud));
    EXPECT_EQ(CLOUDSTATUS_NOTEXE, eCloud);
    // Pigeon states are kept per platform, here for index 2, while the others have a single state.
    // The words must stay spelled exactly like this, "con_faild" too, since the library compares
    // them as they are.
    ASSERT_TRUE(s_pRec->SetState({{"netaccess",
                                   {{"coi_status", "kplv_err"},
                                    {"pigeon_status", {{"2", "reg_ok"}}},
                                    {"pdns_status", "pdns_reg_fail"},
                                    {"cloud_status", "con_faild"}}}}));
    EXPECT_EQ(NET_OK, NET_GetCoiStatus(dwHandle, &eCoi));
    EXPECT_EQ(COISTATUS_KPLV_ERR, eCoi);
    EXPECT_EQ(NET_OK, NET_GetPigeonStatus(dwHandle, 2, &ePigeon));
    EXPECT_EQ(PIGEONSTATUS_REG_OK, ePigeon);
    EXPECT_EQ(NET_OK, NET_GetPdnsStatus(dwHandle, &ePdns));
    EXPECT_EQ(PDNSSTATUS_PDNS_REG_FAIL, ePdns);
    EXPECT_EQ(NET_OK, NET_GetCloudStatus(dwHandle, &eCloud));
    EXPECT_EQ(CLOUDSTATUS_FAILD, eCloud);
    // An unknown word and a known one with a trailing blank. Both calls return NET_OK and leave
    // the variable alone, so the checks rely on the values that the reads just above put there.
    ASSERT_TRUE(s_pRec->SetState({{"netaccess", {{"coi_status", "unknown"}, {"cloud_status", "con_success "}}}}));
    EXPECT_EQ(NET_OK, NET_GetCoiStatus(dwHandle, &eCoi));
    EXPECT_EQ(COISTATUS_KPLV_ERR, eCoi);
    EXPECT_EQ(NET_OK, NET_GetCloudStatus(dwHandle, &eCloud));
    EXPECT_EQ(CLOUDSTATUS_FAILD, eCloud);  // the word must match exactly
    // An unknown word is tolerated, but a missing status element is a parse error.
    Reply("GetPdnsAppStatus", "<GetPdnsAppStatusResp/>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetPdnsStatus(dwHandle, &ePdns));
    // The Status element is there, but under a root of another name, and that is refused as well.
    Reply("GetCoiAppStatus", "<Other><Status>none</Status></Other>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetCoiStatus(dwHandle, &eCoi));
}

// ---- COI, Pigeon, Pdns -------------------------------------------------------------------------------

TEST_F(AccessRecorder, CoiRoundTripsAndAlwaysWritesItsTexts)
{
    const u32 dwHandle = Login();
    TNetCoiCfg t;
    memset(&t, 0x5A, sizeof(t));
    ASSERT_EQ(NET_OK, NET_GetCoiCfg(dwHandle, &t));
    EXPECT_EQ(Gbk("黑名单"), t.szBlackLib);
    EXPECT_EQ(1u, t.bBlackLibSupport);
    // This flag only reports what the recorder supports. The setter below sends WhiteLib all the
    // same.
    EXPECT_EQ(0u, t.bWhiteLibSupport);
    EXPECT_EQ(65535, t.nServerPortMax);
    t.bEnable = 1;
    strcpy(t.szServerIP, Gbk("平台.example").c_str());
    // Sixteen characters of two GBK bytes each, 32 bytes in the struct, yet 48 bytes as UTF-8 in
    // the request.
    strcpy(t.szDevID, Gbk(Repeat("码", 16)).c_str());
    EXPECT_EQ("<SetCoiAppCfgReq><Enable>true</Enable><ServerIP>平台.example</ServerIP><ServerPort>7000</ServerPort>"
              "<Url>/coi</Url><DevID>" +
                  Repeat("码", 16) + "</DevID><BlackLib>黑名单</BlackLib><WhiteLib>white</WhiteLib></SetCoiAppCfgReq>",
              Sent("/nvrcgi/network/SetCoiAppCfg", [&] { return NET_SetCoiCfg(dwHandle, t); }));
    TNetCoiCfg tBack;
    memset(&tBack, 0x5A, sizeof(tBack));
    ASSERT_EQ(NET_OK, NET_GetCoiCfg(dwHandle, &tBack));
    EXPECT_EQ(0, memcmp(&t, &tBack, sizeof(t)));

    const std::string strPort = "<ServerPort min=\"1\" max=\"9\">2</ServerPort>";
    // A short answer that is still accepted: ServerPort with both limits and Url with max. The
    // missing DevID and ServerIP become empty texts instead of keeping the old ones, as the next
    // checks show.
    Reply("GetCoiAppCfg", "<GetCoiAppCfgResp>" + strPort + "<Url max=\"256\">/u</Url></GetCoiAppCfgResp>");
    ASSERT_EQ(NET_OK, NET_GetCoiCfg(dwHandle, &tBack));
    EXPECT_STREQ("", tBack.szDevID);
    EXPECT_STREQ("", tBack.szServerIP);
    EXPECT_EQ(1u, tBack.bBlackLibSupport);  // no element: the flag stays
    // In turn: no ServerPort, Url without max, DevID without max, and ServerPort without min.
    // DevID may be missing, but if it is sent it needs its attributes.
    for (const std::string &strBad : {std::string("<Url max=\"256\">/u</Url>"), strPort + "<Url>/u</Url>",
                                      strPort + "<Url max=\"256\">/u</Url><DevID>d</DevID>",
                                      std::string("<ServerPort max=\"9\">2</ServerPort><Url max=\"256\">/u</Url>")}) {
        Reply("GetCoiAppCfg", "<GetCoiAppCfgResp>" + strBad + "</GetCoiAppCfgResp>");
        EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetCoiCfg(dwHandle, &tBack)) << strBad;
    }
}

TEST_F(AccessRecorder, PigeonReadsThePlatformTheCallerNames)
{
    const u32 dwHandle = Login();
    TNetPigeonCfg t;
    memset(&t, 0x5A, sizeof(t));
    // The platform index is an input inside the struct, so it must be set after the fill; the
    // getter sends it as PlatIndex.
    t.nPlatIndex = 2;
    EXPECT_EQ("<GetPigeonAppCfgReq><PlatIndex>2</PlatIndex></GetPigeonAppCfgReq>",
              Sent("/nvrcgi/network/GetPigeonAppCfg", [&] { return NET_GetPigeonCfg(dwHandle, &t); }));
    EXPECT_EQ(2, t.nPlatIndex);
    EXPECT_EQ(Gbk("单位2"), t.szUnitName);
    EXPECT_EQ(6002, t.nServerPort);
    EXPECT_EQ(1, t.nUnitNameMin);
    EXPECT_EQ(256, t.nUserNumberMax);
    t.bEnable = 1;
    // 128 characters are 256 GBK bytes.
    strcpy(t.szUnitName, Gbk(Repeat("鸽", 128)).c_str());
    strcpy(t.szUsername, "pigeon-user");
    EXPECT_EQ("<SetPigeonAppCfgReq><PlatIndex>2</PlatIndex><Enable>true</Enable><ServerIP>10.4.0.2</ServerIP>"
              "<ServerPort>6002</ServerPort><UnitName>" +
                  Repeat("鸽", 128) +
                  "</UnitName><UnitNumber>U2</UnitNumber><Username>pigeon-user</Username>"
                  "<UserNumber>N2</UserNumber></SetPigeonAppCfgReq>",
              Sent("/nvrcgi/network/SetPigeonAppCfg", [&] { return NET_SetPigeonCfg(dwHandle, t); }));
    TNetPigeonCfg tBack;
    memset(&tBack, 0x5A, sizeof(tBack));
    // Set again after the fill: it selects the platform to read and also has to equal t.nPlatIndex
    // for the memcmp.
    tBack.nPlatIndex = 2;
    ASSERT_EQ(NET_OK, NET_GetPigeonCfg(dwHandle, &tBack));
    EXPECT_EQ(0, memcmp(&t, &tBack, sizeof(t)));
    tBack.nPlatIndex = 1;
    ASSERT_EQ(NET_OK, NET_GetPigeonCfg(dwHandle, &tBack));
    EXPECT_EQ(Gbk("单位1"), tBack.szUnitName);

    const std::string strPort = "<ServerPort min=\"1\" max=\"9\">2</ServerPort>";
    // Enough for a valid answer: ServerPort with limits and UnitName with max. UnitNumber is
    // missing and becomes empty, while nPlatIndex keeps the 1 that the caller put in.
    Reply("GetPigeonAppCfg",
          "<GetPigeonAppCfgResp>" + strPort + "<UnitName max=\"256\">n</UnitName></GetPigeonAppCfgResp>",
          "GetPigeonAppCfgReq");
    ASSERT_EQ(NET_OK, NET_GetPigeonCfg(dwHandle, &tBack));
    EXPECT_STREQ("", tBack.szUnitNumber);
    EXPECT_EQ(1, tBack.nPlatIndex);
    // In turn: no UnitName, UnitName without max, and an optional Username that has min but no
    // max.
    for (const std::string &strBad : {strPort, strPort + "<UnitName>n</UnitName>",
                                      strPort + "<UnitName max=\"9\">n</UnitName><Username min=\"1\">x</Username>"}) {
        Reply("GetPigeonAppCfg", "<GetPigeonAppCfgResp>" + strBad + "</GetPigeonAppCfgResp>", "GetPigeonAppCfgReq");
        EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetPigeonCfg(dwHandle, &tBack)) << strBad;
    }
}

TEST_F(AccessRecorder, PdnsKeyTravelsBase64AndSnIsOptional)
{
    const u32 dwHandle = Login();
    TNetPdnsCfg t;
    memset(&t, 0x5A, sizeof(t));  // the getter leaves the bytes past each text as they were
    ASSERT_EQ(NET_OK, NET_GetPdnsCfg(dwHandle, &t));
    EXPECT_STREQ("k3y/0001", t.szAppKey);
    EXPECT_EQ(Gbk("录像机"), t.szName);
    EXPECT_EQ(192, t.nAppKeyMax);
    // 192 bytes divide evenly by three, so the key becomes 256 Base64 characters without padding.
    strcpy(t.szAppKey, std::string(192, 'K').c_str());
    strcpy(t.szSN, "SN-000009");
    const std::string strReq = Sent("/nvrcgi/network/SetPdnsAppCfg", [&] { return NET_SetPdnsCfg(dwHandle, t); });
    EXPECT_EQ("<SetPdnsAppCfgReq><Enable>true</Enable><ServerIP>pdns.example</ServerIP><ServerPort>443</ServerPort>"
              "<SN>SN-000009</SN><AppId>app</AppId><AppKey>" +
                  Base64Of(std::string(192, 'K')) + "</AppKey><Name>录像机</Name></SetPdnsAppCfgReq>",
              strReq);
    TNetPdnsCfg tBack;
    memset(&tBack, 0x5A, sizeof(tBack));
    ASSERT_EQ(NET_OK, NET_GetPdnsCfg(dwHandle, &tBack));
    EXPECT_EQ(0, memcmp(&t, &tBack, sizeof(t)));

    const std::string strIp = "<ServerIP max=\"256\">i</ServerIP>";
    const std::string strPort = "<ServerPort min=\"1\" max=\"9\">2</ServerPort>";
    const std::string strId = "<AppId min=\"1\" max=\"64\">a</AppId>";
    const std::string strKey = "<AppKey min=\"1\" max=\"192\">azN5</AppKey>";
    const std::string strName = "<Name min=\"0\" max=\"64\">n</Name>";
    // Only SN is left out here. tBack still holds the serial number from the read before, which is
    // what the SN check relies on. "azN5" decodes to "k3y".
    Reply("GetPdnsAppCfg", "<GetPdnsAppCfgResp>" + strIp + strPort + strId + strKey + strName + "</GetPdnsAppCfgResp>");
    ASSERT_EQ(NET_OK, NET_GetPdnsCfg(dwHandle, &tBack));
    EXPECT_STREQ("SN-000009", tBack.szSN);  // no SN: the caller's stays
    EXPECT_STREQ("k3y", tBack.szAppKey);
    // Each case breaks one element of the valid answer above. The 193 bytes of the long key are
    // one more than the 192 that just made the round trip.
    struct {
        const char *pszWhat;
        std::string strBody;
    } atBad[] = {
        {"no ServerIP", strPort + strId + strKey + strName},
        {"no AppId min", strIp + strPort + "<AppId max=\"64\">a</AppId>" + strKey + strName},
        {"no AppKey", strIp + strPort + strId + strName},
        {"AppKey too long", strIp + strPort + strId + "<AppKey min=\"1\" max=\"9\">" + Base64Of(std::string(193, 'x')) +
                                "</AppKey>" + strName},
        {"no Name", strIp + strPort + strId + strKey},
    };
    for (const auto &c : atBad) {
        Reply("GetPdnsAppCfg", "<GetPdnsAppCfgResp>" + c.strBody + "</GetPdnsAppCfgResp>");
        // A fresh fill for each case keeps results of the previous one out. The check after the
        // loop needs this, and it needs "no Name" to stay the last case: a later case that failed
        // before reaching the name would leave the 'z' bytes in szName.
        memset(&tBack, 'z', sizeof(tBack));
        EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetPdnsCfg(dwHandle, &tBack)) << c.pszWhat;
    }
    EXPECT_STREQ("", tBack.szName);  // written before its presence was tested
}

// ---- cloud -------------------------------------------------------------------------------------------

TEST_F(AccessRecorder, CloudReadsFourFullPicturesWhole)
{
    const u32 dwHandle = Login();
    // With four pictures of up to 8192 bytes the struct is over 32 KB, so it lives on the heap.
    // pKeep owns it and frees it also when an ASSERT leaves the test early; pt is only for access.
    TNetCloudCfg *pt = new TNetCloudCfg;
    std::unique_ptr<TNetCloudCfg> pKeep(pt);
    ASSERT_EQ(NET_OK, NET_GetCloudCfg(dwHandle, pt));
    EXPECT_STREQ("um-0001", pt->szUmID);
    ASSERT_EQ(2, pt->nBmpNum);
    EXPECT_EQ(CLOUDBMP_ANDROID, pt->atBmp[1].eType);
    EXPECT_EQ(64, pt->atBmp[1].nBmpLen);
    EXPECT_EQ(2 + 63, pt->atBmp[1].abyBmpData[63]);

    const std::string strBmp = PythonBmp(s_pRec->Dir() + "/cloud.bmp");
    // Catches a failed Python run too, which gives an empty string, before the comparisons below
    // use 8192 as a length.
    ASSERT_EQ(8192u, strBmp.size());
    ASSERT_EQ("BM", strBmp.substr(0, 2));
    const std::string strB64 = Base64Of(strBmp);
    nlohmann::json tBmps = nlohmann::json::array();
    // The last type is one the library does not know. Its picture is still expected whole, with 0
    // as its type.
    for (const char *pszType : {"bmp_ios", "bmp_android", "bmp_sn", "bmp_other"}) {
        tBmps.push_back({{"Type", pszType}, {"Data", strB64}});
    }
    ASSERT_TRUE(s_pRec->SetState({{"netaccess", {{"cloud", {{"UmID", std::string(140, 'u')}, {"Bmps", tBmps}}}}}}));
    ASSERT_EQ(NET_OK, NET_GetCloudCfg(dwHandle, pt));
    // A UmID that is too long is cut to 127 characters and the call succeeds, whereas passwords
    // and keys that are too long make their calls fail.
    EXPECT_EQ(std::string(127, 'u'), pt->szUmID);
    ASSERT_EQ(4, pt->nBmpNum);
    const ENetCloudBmpType aeTypes[] = {CLOUDBMP_IOS, CLOUDBMP_ANDROID, CLOUDBMP_SN, static_cast<ENetCloudBmpType>(0)};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(aeTypes[i], pt->atBmp[i].eType) << i;
        EXPECT_EQ(8192, pt->atBmp[i].nBmpLen) << i;
        EXPECT_EQ(0, memcmp(strBmp.data(), pt->atBmp[i].abyBmpData, 8192)) << i;
    }

    // A non-zero value counts as true: 5 is sent as "true" and read back as 1. The request carries
    // nothing but the switch, so the pictures and the UmID cannot be changed through this call.
    EXPECT_EQ("<SetCloudCfgReq><Enable>true</Enable></SetCloudCfgReq>",
              Sent("/nvrcgi/network/SetCloudCfg", [&] { return NET_SetCloudCfg(dwHandle, 5); }));
    ASSERT_EQ(NET_OK, NET_GetCloudCfg(dwHandle, pt));
    EXPECT_EQ(1u, pt->bEnable);
    EXPECT_EQ("<SetCloudCfgReq><Enable>false</Enable></SetCloudCfgReq>",
              Sent("/nvrcgi/network/SetCloudCfg", [&] { return NET_SetCloudCfg(dwHandle, 0); }));
}

TEST_F(AccessRecorder, CloudPictureListsAsTheyCome)
{
    const u32 dwHandle = Login();
    const std::string strBmp = "<Bmp><Type>bmp_sn</Type><BmpLen>3</BmpLen><BmpData>AQID</BmpData></Bmp>";
    // nNum is the count expected in the struct even when the call fails. It follows the num
    // attribute, capped at 4, not the number of Bmp elements: num="2" with an empty list succeeds
    // and reports 2, and num="0" ignores the picture that is there.
    struct {
        const char *pszWhat;
        std::string strList;
        int nRet;
        s32 nNum;
    } atCases[] = {
        {"2 with one", "<BmpList num=\"2\">" + strBmp + "</BmpList>", ERR_NET_PARSE_FAILED, 2},
        {"2 with none", "<BmpList num=\"2\"/>", NET_OK, 2},
        {"6 with six", "<BmpList num=\"6\">" + Repeat(strBmp, 6) + "</BmpList>", NET_OK, 4},
        {"0", "<BmpList num=\"0\">" + strBmp + "</BmpList>", NET_OK, 0},
        {"no BmpList", "", ERR_NET_PARSE_FAILED, 0},
        {"no Type", "<BmpList num=\"1\"><Bmp><BmpData>AQID</BmpData></Bmp></BmpList>", ERR_NET_PARSE_FAILED, 1},
        {"no BmpData", "<BmpList num=\"1\"><Bmp><Type>bmp_sn</Type></Bmp></BmpList>", ERR_NET_PARSE_FAILED, 1},
        {"8193 bytes", "<BmpList num=\"1\"><Bmp><Type>bmp_sn</Type><BmpData>" + Base64Of(std::string(8193, 'b')) +
                           "</BmpData></Bmp></BmpList>",
         ERR_NET_PARSE_FAILED, 1},
    };
    std::unique_ptr<TNetCloudCfg> pt(new TNetCloudCfg);
    for (const auto &c : atCases) {
        Reply("GetCloudCfg", "<GetCloudCfgResp><Enable>true</Enable>" + c.strList + "</GetCloudCfgResp>");
        // Without the fill, a count or switch left over from the previous case could pass for one
        // that this call wrote.
        memset(pt.get(), 0x5A, sizeof(*pt));
        EXPECT_EQ(c.nRet, NET_GetCloudCfg(dwHandle, pt.get())) << c.pszWhat;
        EXPECT_EQ(c.nNum, pt->nBmpNum) << c.pszWhat;
        EXPECT_EQ(1u, pt->bEnable) << c.pszWhat;
    }
    // the six-entry case read four whole pictures; the empty list read none
    Reply("GetCloudCfg", "<GetCloudCfgResp><BmpList num=\"6\">" + Repeat(strBmp, 6) + "</BmpList></GetCloudCfgResp>");
    ASSERT_EQ(NET_OK, NET_GetCloudCfg(dwHandle, pt.get()));
    // "AQID" decodes to the bytes 1, 2 and 3, so index 2 holds 3. The loop had filled the struct
    // with 0x5A, so the zero behind the picture was written by the library.
    EXPECT_EQ(3, pt->atBmp[3].abyBmpData[2]);
    EXPECT_EQ(0, pt->atBmp[3].abyBmpData[3]);
}

// ---- log lines -----------------------------------------------------------------------------------------

TEST_F(AccessRecorder, CallsWriteTheirOwnLinesAndNoSecret)
{
    TDebugLogModule *ptLog = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    // The level has to be raised before the calls, because the checks read the SDK's lines from
    // stdout.
    ptLog->nStdoutLevel = 6;
    ptLog->nRecordLevel = 6;
    // Login comes before the capture starts, so its own output does not get into strLog.
    const u32 dwHandle = Login();
    TNetPubSecCfg tPubSec;
    TNetPubSecCltCfg tClt;
    TNetCoiCfg tCoi;
    TNetPigeonCfg tPigeon = {};
    tPigeon.nPlatIndex = 1;
    TNetPdnsCfg tPdns;
    ENetPigeonStatus ePigeon;
    ENetPdnsStatus ePdns;
    CaptureStdout();
    EXPECT_EQ(NET_OK, NET_GetPubSecCfg(dwHandle, 1, &tPubSec));
    EXPECT_EQ(NET_OK, NET_SetPubSecCfg(dwHandle, 1, tPubSec));
    EXPECT_EQ(NET_OK, NET_GetPubSecCltCfg(dwHandle, &tClt));
    EXPECT_EQ(NET_OK, NET_SetPubSecCltCfg(dwHandle, tClt));
    EXPECT_EQ(NET_OK, NET_GetCoiCfg(dwHandle, &tCoi));
    EXPECT_EQ(NET_OK, NET_SetCoiCfg(dwHandle, tCoi));
    EXPECT_EQ(NET_OK, NET_GetPigeonStatus(dwHandle, 1, &ePigeon));
    EXPECT_EQ(NET_OK, NET_GetPigeonCfg(dwHandle, &tPigeon));
    EXPECT_EQ(NET_OK, NET_GetPdnsStatus(dwHandle, &ePdns));
    EXPECT_EQ(NET_OK, NET_GetPdnsCfg(dwHandle, &tPdns));
    EXPECT_EQ(NET_OK, NET_SetPdnsCfg(dwHandle, tPdns));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetPdnsCfg(dwHandle, nullptr));
    // The result is kept and checked only after the capture has ended, because a failure message
    // printed in between would go into the captured text. The fault applies to one request, the
    // next SetPdnsAppCfg, so that the failing path is also searched for secrets.
    const bool bMisbehave =
        s_pRec->Misbehave("/nvrcgi/network/SetPdnsAppCfg", "close_early", {{"close_after", "head"}, {"times", 1}}) != 0;
    EXPECT_NE(NET_OK, NET_SetPdnsCfg(dwHandle, tPdns));
    const std::string strLog = GetCapturedStdout();
    EXPECT_TRUE(bMisbehave);
    // The lines are compared exactly, including the blank before some line ends and the changing
    // order of the arguments. The names in the log are not always those of the functions:
    // NET_GetPubSecCfg logs as NET_GetPubSecAppCfg.
    for (const std::string &strLine :
         {"[NET_GetPubSecAppCfg] enter, dwHandle = " + std::to_string(dwHandle) + ", nPlatIndex = 1\n",
          std::string("[NET_GetPubSecAppCfg] end, nRet = 0\n"),
          "[NET_SetPubSecAppCfg] enter, dwHandle = " + std::to_string(dwHandle) + ", nPlatIndex = 1\n",
          "[NET_GetCoiCfg] enter, dwHandle = " + std::to_string(dwHandle) + " \n",
          "[NET_SetCoiCfg] enter, dwHandle = " + std::to_string(dwHandle) + "\n",
          "[NET_GetPigeonStatus] enter, nPlatIndex = 1, dwHandle = " + std::to_string(dwHandle) + " \n",
          std::string("[NET_GetPigeonCfg] end, nRet = 0\n"), std::string("[NET_GetPdnsStatus] end, nRet = 0\n"),
          "[NET_GetPdnsCfg] enter, dwHandle = " + std::to_string(dwHandle) + " \n"}) {
        EXPECT_THAT(strLog, HasSubstr(strLine));
    }
    // the null pointer is refused after the enter line, with no end line
    const auto Count = [&](const std::string &strWhat) {
        size_t n = 0;
        for (size_t nAt = strLog.find(strWhat); nAt != std::string::npos; nAt = strLog.find(strWhat, nAt + 1)) {
            n++;
        }
        return n;
    };
    // Two calls were made, one of them with a null pointer, so two enter lines stand against one
    // end line.
    EXPECT_EQ(2u, Count("[NET_GetPdnsCfg] enter"));
    EXPECT_EQ(1u, Count("[NET_GetPdnsCfg] end"));
    // The setter for the platform settings logs its start but no end, and the getter for the
    // client settings logs no line under its name at all.
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_SetPubSecAppCfg] end")));
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_GetPubSecCltCfg]")));
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_GetCloud")));
    // Each secret is searched for twice, as plain text and as the Base64 form used in the XML:
    // "ps@1" is "cHNAMQ==". These are the recorder's default values, which the calls above read
    // and wrote back unchanged.
    for (const char *pszSecret : {"ps@1", "cHNAMQ==", "clt#1", "Y2x0IzE=", "k3y/0001", "azN5LzAwMDE="}) {
        EXPECT_THAT(strLog, Not(HasSubstr(pszSecret)));
    }
}

}  // namespace
