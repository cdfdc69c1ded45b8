// The system calls through NET_ against the demo recorder over HTTP and HTTPS:
// basic settings read without a login (one redirect, address checks) and
// written by a session, the user check with a fresh credential, summer time,
// reboot and shutdown, plug-in address, device information, the camera probe
// (its head checked byte for byte by a raw listener) and the record state,
// with tables of answers for every parser, the log lines, and no secret in
// any of them.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/session/netsdkdata.h"
#include "netsdk.h"
#include "netsdktoolrun.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Drives the system calls against a simulated recorder and compares the record the caller gets,
// the request the recorder logged and, in several tests, the lines printed to stdout. Where a
// parser is tested, a prepared answer is planted for a path and a table pairs each body with the
// expected result and fields. One recorder serves the whole suite, so its settings, planted
// answers and request log outlive a call; tests clear the log before counting, and some end their
// sessions and reset the recorder between the HTTP and the HTTPS round. The byte-exact probe test
// bypasses the recorder and uses a raw listener.
const char kBasicPath[] = "/nvrcgi/system/GetSysBasicInfo";
const char kSetBasicPath[] = "/nvrcgi/system/SetSysBasicInfo";
const char kLoginPath[] = "/nvrcgi/system/Login";
const char kSummerPath[] = "/nvrcgi/system/GetSummerInfo";
const char kRebootPath[] = "/nvrcgi/system/Reboot";
const char kShutdownPath[] = "/nvrcgi/system/Shutdown";
const char kPlugPath[] = "/nvrcgi/system/GetPlugInfo";
const char kDevInfoPath[] = "/nvrcgi/system/GetSysDevInfo";
const char kRecStatePath[] = "/nvrcgi/record/GetChnRecStateList";
const char kRecStateReq[] = "GetChnRecStateListReq";
const char kProbePath[] = "/vxsapi/system/deviceinfo";
const char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A head alone: POST, Content-Length 0, no body, no credential.
void ExpectHeadOnly(const nlohmann::json &tReq)
{
    EXPECT_EQ("POST", tReq.value("method", ""));
    EXPECT_EQ("0", LoggedHeader(tReq, "Content-Length"));
    // The default of -1 keeps a log entry without a length from passing as an empty body.
    EXPECT_EQ(0, tReq.value("length", -1));
    EXPECT_EQ("none", tReq["auth"]["result"]);
}

// The credential text of a block (its "password" element).
std::string CredentialOf(const std::string &strBlock)
{
    // Finds the first opening and the first closing tag. If either is missing the result is empty,
    // which the secrets test takes to mean that the request carried no credential.
    const size_t nFrom = strBlock.find("<password>");
    const size_t nTo = strBlock.find("</password>");
    if (nFrom == std::string::npos || nTo == std::string::npos) {
        return "";
    }
    // For "<password>ab</password>" nFrom is 0 and nTo is 12; less the 10 characters of the
    // opening tag that leaves a length of 2.
    return strBlock.substr(nFrom + strlen("<password>"), nTo - nFrom - strlen("<password>"));
}

// Wraps the given elements in the root the parser expects. It adds nothing else, so a case can
// leave out any element.
std::string Basic(const std::string &strInner)
{
    return std::string(kXmlHead) + "<GetSysBasicInfoResp>" + strInner + "</GetSysBasicInfoResp>";
}

// Every required element, each replaceable.
std::string BasicWith(const std::string &strName, const std::string &strLang, const std::string &strListen,
                      const std::string &strMore = "")
{
    // An empty string leaves an element out, as the case without AudListenType does with
    // strListen. MenuTran is 300, more than a byte holds, and every case that reads this body
    // meets it.
    return Basic(strName + "<DevNum min=\"1\" max=\"99\">7</DevNum>" + strLang +
                 "<AutoLogOut opt=\"never,1min,10min\">10min</AutoLogOut><MenuTran min=\"0\" max=\"255\">300</MenuTran>" +
                 strListen + strMore);
}

// Every byte is 0x5A, so a field the call leaves alone can be told from one it sets to 0.
TNetSysBaseParam Filled()
{
    TNetSysBaseParam t;
    memset(&t, 0x5A, sizeof(t));
    return t;
}

// Has its own start of the recorder, because these tests compare credentials and session blocks
// found in the request log.
class SystemRecorder : public CSdkCallSuite {
protected:
    // gtest runs this once, before the first test of the suite, so the tests share one recorder
    // process and its options.
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        // Needed wherever a logged body is compared with the session's szAuthInfo, and where the
        // secrets test collects the credentials that were sent.
        tOptions.bLogSecrets = true;
        StartSuite(tOptions);
    }
    static void TearDownTestSuite() { StopSuite(); }
};

// ---- basic settings --------------------------------------------------------------------------

TEST_F(SystemRecorder, BasicSettingsNeedNoLogin)
{
    for (bool bHttps : {false, true}) {
        SCOPED_TRACE(bHttps ? "https" : "http");
        ASSERT_TRUE(s_pRec->ClearLog());
        TNetSysBaseParam t = Filled();
        CaptureStdout();
        // No login comes first: the target holds just the address, and ExpectHeadOnly below
        // confirms that no credential went out.
        ASSERT_EQ(NET_OK, NET_GetSysBaseParamEx(Target(bHttps), &t));
        const std::string strLog = GetCapturedStdout();
        EXPECT_STREQ("Demo recorder", t.szDevName);
        EXPECT_EQ(1, t.wDevNum);
        EXPECT_EQ(0, t.wDevNumMin);
        EXPECT_EQ(255, t.wDevNumMax);
        // One bit for each language offered, five here, while dwLanguage holds the single bit of
        // the chosen one.
        EXPECT_EQ(0x1u | 0x2u | 0x4u | 0x20u | 0x100u, t.dwLanguageCap);
        EXPECT_EQ(static_cast<u32>(NET_SYSLANG_ENGLISH), t.dwLanguage);
        EXPECT_EQ(0x7Fu, t.dwAutoLogoutCap);
        EXPECT_EQ(static_cast<u32>(NET_AUTOLOGOUT_5MIN), t.dwAutoLogout);
        EXPECT_EQ(20, t.byMenuTran);
        EXPECT_EQ(0, t.byMenuTranMin);
        EXPECT_EQ(100, t.byMenuTranMax);
        EXPECT_EQ(static_cast<u32>(NET_AUDLISTEN_CHN1), t.eAudListenType);
        EXPECT_EQ(0u, t.bBootGuideEnable);
        EXPECT_EQ(0u, t.bOptPwdEnable);
        const nlohmann::json tReq = Only(kBasicPath);
        EXPECT_EQ(bHttps, tReq["tls"].get<bool>());
        ExpectHeadOnly(tReq);
        EXPECT_THAT(strLog, HasSubstr("[NET_GetSysBaseParamEx] begin \n"));
        EXPECT_THAT(strLog, HasSubstr("[NET_GetSysBaseParamEx] end, nRet=0\n"));
    }
    // the IPv4 form, plain HTTP
    ASSERT_TRUE(s_pRec->ClearLog());
    TNetSysBaseParam t = Filled();
    CaptureStdout();
    // Address and port are passed in network byte order, and the begin line prints both numbers as
    // passed, which is why the expected text applies htonl and htons as well.
    ASSERT_EQ(NET_OK, NET_GetSysBaseParam(htonl(INADDR_LOOPBACK), htons(s_pRec->Port()), &t));
    const std::string strLog = GetCapturedStdout();
    EXPECT_STREQ("Demo recorder", t.szDevName);
    ExpectHeadOnly(Only(kBasicPath));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetSysBaseParam] begin, dwNvrIp=" + std::to_string(htonl(INADDR_LOOPBACK)) +
                                  ", wPort=" + std::to_string(htons(s_pRec->Port())) + "\n"));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetSysBaseParam(htonl(INADDR_LOOPBACK), htons(s_pRec->Port()), nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetSysBaseParam(0, htons(s_pRec->Port()), &t));
    // The log was cleared before the IPv4 call, so the one request is its own and the two refused
    // calls sent nothing.
    EXPECT_EQ(1u, s_pRec->Requests().size());
}

// The session supplies the address and the choice of HTTP or HTTPS, but its credential stays out
// of the request, as the "none" checked in ExpectHeadOnly shows.
TEST_F(SystemRecorder, BasicSettingsAtASessionsAddressCarryNoCredential)
{
    for (bool bHttps : {false, true}) {
        SCOPED_TRACE(bHttps ? "https" : "http");
        const u32 dwHandle = Login(bHttps);
        TNetSysBaseParam t = Filled();
        CaptureStdout();
        ASSERT_EQ(NET_OK, NET_GetSysBaseParamEx2(dwHandle, &t));
        const std::string strLog = GetCapturedStdout();
        EXPECT_STREQ("Demo recorder", t.szDevName);
        EXPECT_EQ(static_cast<u32>(NET_AUTOLOGOUT_5MIN), t.dwAutoLogout);
        const nlohmann::json tReq = Only(kBasicPath);
        EXPECT_EQ(bHttps, tReq["tls"].get<bool>());
        ExpectHeadOnly(tReq);
        EXPECT_THAT(strLog, HasSubstr("[NET_GetSysBaseParamEx2] begin\n"));
        EXPECT_THAT(strLog, HasSubstr("[NET_GetSysBaseParamEx2] end, nRet=0\n"));
    }
    // The first handle is the HTTP session, since the loop above logs in over HTTP first.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetSysBaseParamEx2(m_vecHandles[0], nullptr));
    TNetSysBaseParam t = Filled();
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetSysBaseParamEx2(999, &t));
    // no redirect is followed at a session's address
    ASSERT_TRUE(s_pRec->ClearLog());
    // Points back at the same recorder, which redirects once and then answers normally. A followed
    // redirect would therefore end in NET_OK with two logged requests.
    const std::string strTo = "http://127.0.0.1:" + std::to_string(s_pRec->Port()) + "/";
    ASSERT_NE(0, s_pRec->Misbehave(kBasicPath, "redirect", {{"location", strTo}, {"times", 1}}));
    // The HTTP status itself comes back as the result.
    EXPECT_EQ(302, NET_GetSysBaseParamEx2(m_vecHandles[0], &t));
    EXPECT_EQ(1u, s_pRec->Requests(kBasicPath).size());
}

TEST_F(SystemRecorder, AnAddressThatNamesNoDeviceSendsNothing)
{
    TNetSysBaseParam t = Filled();
    TConnectParm tZero = Target();
    tZero.tIpAddr.dwIPv4 = 0;  // 0.0.0.0 would reach the recorder on this host
    TConnectParm tV6 = Target();
    // The version now says IPv6, but no IPv6 byte has been set. tLoop6 below differs from this
    // target in one byte and is no longer refused as a parameter.
    tV6.tIpAddr.eIpVersion = NET_IP_VERSION_V6;
    TConnectParm tV2 = Target();
    // The IPv4 address is still a good one, so it is the version value 2 that gets the target
    // refused.
    tV2.tIpAddr.eIpVersion = 2;
    for (const TConnectParm &tParm : {tZero, tV6, tV2}) {
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetSysBaseParamEx(tParm, &t));
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetIpcDevInfo(tParm));
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetSysBaseParamEx(Target(), nullptr));
    // an IPv6 address with any byte set is an address (nothing listens there)
    TConnectParm tLoop6 = tV6;
    tLoop6.tIpAddr.abyIPv6[15] = 1;
    // Checks just that the address passes the parameter check, because the code of the failed
    // connection can depend on the host.
    EXPECT_NE(ERR_NET_INVALID_PARAM, NET_GetSysBaseParamEx(tLoop6, &t));
    EXPECT_TRUE(s_pRec->Requests().empty());
}

TEST_F(SystemRecorder, BasicSettingsAnswers)
{
    const std::string strName = "<DevName>Gate house</DevName>";
    const std::string strLang = "<Language opt=\"english,traditional_chinese\">traditional_chinese</Language>";
    const std::string strListen = "<AudListenType>chn2</AudListenType>";
    // fnCheck stays null for the answers that must not parse, so nothing is claimed about the
    // record after a failure.
    struct TCase {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        std::function<void(const TNetSysBaseParam &)> fnCheck;
    };
    const std::vector<TCase> vecCases = {
        {"all given", BasicWith(strName, strLang, strListen, "<BootGuideEnable>true</BootGuideEnable>"
                                                            "<OptPwdEnable>TRUE</OptPwdEnable>"),
         NET_OK,
         [](const TNetSysBaseParam &t) {
             EXPECT_STREQ("Gate house", t.szDevName);
             EXPECT_EQ(7, t.wDevNum);
             EXPECT_EQ(1, t.wDevNumMin);
             EXPECT_EQ(99, t.wDevNumMax);
             // The attribute "english,traditional_chinese" gives 0x4 | 0x2 = 0x6, and the
             // element's text, traditional_chinese, gives 0x2 alone.
             EXPECT_EQ(0x6u, t.dwLanguageCap);
             EXPECT_EQ(0x2u, t.dwLanguage);
             // never, 1min and 10min together make 0x13; the chosen 10min is the bit 0x10.
             EXPECT_EQ(0x13u, t.dwAutoLogoutCap);
             EXPECT_EQ(0x10u, t.dwAutoLogout);
             EXPECT_EQ(44, t.byMenuTran);  // 300, low byte
             EXPECT_EQ(255, t.byMenuTranMax);
             EXPECT_EQ(2u, t.eAudListenType);
             EXPECT_EQ(1u, t.bBootGuideEnable);
             // The answer says "TRUE", which does not count as true: the word is matched in lower
             // case.
             EXPECT_EQ(0u, t.bOptPwdEnable);
         }},
        {"language without attributes, words searched in their order, listening word in capitals",
         BasicWith("", "<Language>korean english</Language>", "<AudListenType>CHN1</AudListenType>"), NET_OK,
         [](const TNetSysBaseParam &t) {
             // The answer has no DevName. That is no error, and the name becomes empty instead of
             // keeping the 0x5A filling.
             EXPECT_STREQ("", t.szDevName);
             EXPECT_EQ(0u, t.dwLanguageCap);
             // The text is "korean english", yet the result is the bit of english. The known words
             // are tried in their own order, not in the order of the text.
             EXPECT_EQ(0x4u, t.dwLanguage);
             // "CHN1" in capitals matches no listening word and gives 0 without failing the call.
             EXPECT_EQ(0u, t.eAudListenType);
             EXPECT_EQ(0u, t.bBootGuideEnable);
         }},
        {"unknown words and limits left out",
         Basic("<DevNum>3</DevNum><Language xx=\"czech\">klingon</Language><AutoLogOut>5 minutes</AutoLogOut>"
               "<MenuTran>9</MenuTran><AudListenType>all</AudListenType>"),
         NET_OK,
         [](const TNetSysBaseParam &t) {
             EXPECT_EQ(0, t.wDevNumMin);
             // The words were found in an attribute called xx, so the name of the attribute does
             // not matter here.
             EXPECT_EQ(0x80u, t.dwLanguageCap);
             EXPECT_EQ(0u, t.dwLanguage);
             // "5 minutes" contains none of the known words, so the value becomes 0 and the call
             // still succeeds.
             EXPECT_EQ(0u, t.dwAutoLogout);
             EXPECT_EQ(0, t.byMenuTranMin);
             EXPECT_EQ(3u, t.eAudListenType);
         }},
        {"over-long name", BasicWith("<DevName>" + std::string(300, 'n') + "</DevName>", strLang, strListen), NET_OK,
         [](const TNetSysBaseParam &t) { EXPECT_EQ(std::string(96, 'n'), t.szDevName); }},
        {"no DevNum", Basic(strLang + "<AutoLogOut>never</AutoLogOut><MenuTran>1</MenuTran>" + strListen),
         ERR_NET_PARSE_FAILED, nullptr},
        {"no Language", Basic("<DevNum>1</DevNum><AutoLogOut>never</AutoLogOut><MenuTran>1</MenuTran>" + strListen),
         ERR_NET_PARSE_FAILED, nullptr},
        {"no AutoLogOut", Basic("<DevNum>1</DevNum>" + strLang + "<MenuTran>1</MenuTran>" + strListen),
         ERR_NET_PARSE_FAILED, nullptr},
        {"no MenuTran", Basic("<DevNum>1</DevNum>" + strLang + "<AutoLogOut>never</AutoLogOut>" + strListen),
         ERR_NET_PARSE_FAILED, nullptr},
        {"no AudListenType", BasicWith(strName, strLang, ""), ERR_NET_PARSE_FAILED, nullptr},
        {"another root", std::string(kXmlHead) + "<GetSysBasicInfoRsp><DevNum>1</DevNum></GetSysBasicInfoRsp>",
         ERR_NET_PARSE_FAILED, nullptr},
        {"no XML", "DevNum=1", ERR_NET_PARSE_FAILED, nullptr},
        {"cut off", BasicWith(strName, strLang, strListen).substr(0, 120), ERR_NET_PARSE_FAILED, nullptr},
    };
    for (const TCase &tCase : vecCases) {
        SCOPED_TRACE(tCase.pszWhat);
        // Plants the body for this path, so the call below parses the case's text and not the
        // recorder's real settings.
        Answer(kBasicPath, tCase.strBody);
        TNetSysBaseParam t = Filled();
        ASSERT_EQ(tCase.nRet, NET_GetSysBaseParamEx(Target(), &t));
        // A std::function made from nullptr tests as false, so the failing cases skip the check.
        if (tCase.fnCheck) {
            tCase.fnCheck(t);
        }
    }
}

// The record holds the name in the encoding set at the time of the call, while the recorder is
// always given UTF-8. The reading half changes the setting between two reads; the writing half
// goes through both encodings.
TEST_F(SystemRecorder, DeviceNameFollowsTheEncodingSetting)
{
    const std::string strUtf8 = "\xe6\xbc\x94\xe7\xa4\xba\xe5\xbd\x95\xe5\x83\x8f\xe6\x9c\xba";  // five CJK characters
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"name", strUtf8}}}}));
    TNetSysBaseParam t = Filled();
    ASSERT_EQ(NET_OK, NET_GetSysBaseParamEx(Target(), &t));
    EXPECT_EQ(Gbk(strUtf8), t.szDevName);
    // The setting takes no handle, and the very next call already follows it.
    ASSERT_EQ(NET_OK, NET_SetCharacterEncoding(CHARACTER_ENCODE_UTF8));
    ASSERT_EQ(NET_OK, NET_GetSysBaseParamEx(Target(), &t));
    EXPECT_EQ(strUtf8, t.szDevName);

    // and on the way out
    const u32 dwHandle = Login();
    for (int eEncoding : {CHARACTER_ENCODE_GBK, CHARACTER_ENCODE_UTF8}) {
        ASSERT_EQ(NET_OK, NET_SetCharacterEncoding(eEncoding));
        // Reads the name again after each change of the setting. A record read as GBK and then
        // written under the UTF-8 setting would hold bytes of the wrong encoding.
        ASSERT_EQ(NET_OK, NET_GetSysBaseParamEx2(dwHandle, &t));
        ASSERT_TRUE(s_pRec->ClearLog());
        ASSERT_EQ(NET_OK, NET_SetSysBaseParam(dwHandle, t));
        EXPECT_THAT(LoggedRequest(Only(kSetBasicPath)), HasSubstr("<DevName>" + strUtf8 + "</DevName>")) << eEncoding;
    }
    EXPECT_EQ(strUtf8, s_pRec->GetState()["device"]["name"].get<std::string>());
}

TEST_F(SystemRecorder, SettingsAreWrittenAsTheRecorderReadsThem)
{
    for (bool bHttps : {false, true}) {
        SCOPED_TRACE(bHttps ? "https" : "http");
        const u32 dwHandle = Login(bHttps);
        TNetSysBaseParam t = Filled();
        // Starts from the recorder's current values, so the fields not changed below hold
        // something it accepts.
        ASSERT_EQ(NET_OK, NET_GetSysBaseParamEx2(dwHandle, &t));
        // The ampersand has to go out as "&amp;" and come back as a single character.
        strcpy(t.szDevName, "Gate & yard");
        t.wDevNum = 12;
        t.dwLanguage = NET_SYSLANG_KOREAN;
        t.dwAutoLogout = NET_AUTOLOGOUT_30MIN;
        t.eAudListenType = NET_AUDLISTEN_ALL;
        t.byMenuTran = 60;
        t.bBootGuideEnable = 1;
        // Any non-zero value counts as true: 7 is written as "true".
        t.bOptPwdEnable = 7;
        ASSERT_TRUE(s_pRec->ClearLog());
        ASSERT_EQ(NET_OK, NET_SetSysBaseParam(dwHandle, t));
        const nlohmann::json tReq = Only(kSetBasicPath);
        EXPECT_EQ("session", tReq["auth"]["result"]);
        // Compared as one string, so the order of the elements, the tabs and the line ends are
        // part of the check.
        EXPECT_EQ("<SetSysBasicInfoReq>\n\t<DevName>Gate &amp; yard</DevName>\n\t<DevNum>12</DevNum>\n"
                  "\t<Language>korean</Language>\n\t<AutoLogOut>30min</AutoLogOut>\n"
                  "\t<AudListenType>all</AudListenType>\n\t<MenuTran>60</MenuTran>\n"
                  "\t<BootGuideEnable>true</BootGuideEnable>\n\t<OptPwdEnable>true</OptPwdEnable>\n"
                  "</SetSysBasicInfoReq>\n",
                  LoggedRequest(tReq));
        EXPECT_TRUE(WellFormed(LoggedBody(tReq)));
        // Reads the settings back through the call without a session, which shows that the
        // recorder stored them and did not merely accept the request.
        TNetSysBaseParam tBack = Filled();
        ASSERT_EQ(NET_OK, NET_GetSysBaseParamEx(Target(bHttps), &tBack));
        EXPECT_STREQ("Gate & yard", tBack.szDevName);
        EXPECT_EQ(12, tBack.wDevNum);
        EXPECT_EQ(static_cast<u32>(NET_SYSLANG_KOREAN), tBack.dwLanguage);
        EXPECT_EQ(static_cast<u32>(NET_AUTOLOGOUT_30MIN), tBack.dwAutoLogout);
        EXPECT_EQ(static_cast<u32>(NET_AUDLISTEN_ALL), tBack.eAudListenType);
        EXPECT_EQ(60, tBack.byMenuTran);
        EXPECT_EQ(1u, tBack.bBootGuideEnable);
        EndSessions();
        // Puts the recorder's settings back, so the HTTPS round does not find the values of the
        // HTTP round already in place.
        ASSERT_TRUE(s_pRec->Reset());
    }
}

// A value without a word in its table drops the element and does not fail the call, so a caller
// can leave a setting unchanged this way.
TEST_F(SystemRecorder, ValuesOutsideTheTablesAreLeftOut)
{
    const u32 dwHandle = Login();
    TNetSysBaseParam t;
    memset(&t, 0, sizeof(t));
    t.wDevNum = 4;
    // The value is compared as a whole and not bit by bit: 0x1 and 0x2 are languages, 0x3 is not.
    t.dwLanguage = 0x3;  // two languages: none of them
    t.dwAutoLogout = 0x80;
    t.eAudListenType = 0;
    // The capability bits and the limits describe what the recorder offers. They are set here to
    // show that they never go into the request.
    t.dwLanguageCap = 0xFFFF;
    t.wDevNumMax = 9;
    ASSERT_EQ(NET_OK, NET_SetSysBaseParam(dwHandle, t));
    const nlohmann::json tReq = Only(kSetBasicPath);
    // Language, AutoLogOut and AudListenType are missing, while the numbers and switches are
    // written even when 0. The empty name becomes an empty element.
    EXPECT_EQ("<SetSysBasicInfoReq>\n\t<DevName/>\n\t<DevNum>4</DevNum>\n\t<MenuTran>0</MenuTran>\n"
              "\t<BootGuideEnable>false</BootGuideEnable>\n\t<OptPwdEnable>false</OptPwdEnable>\n"
              "</SetSysBasicInfoReq>\n",
              LoggedRequest(tReq));
    EXPECT_TRUE(WellFormed(LoggedBody(tReq)));
    // the recorder refuses what it does not offer, and its code comes back
    t.wDevNum = 999;
    EXPECT_EQ(201, NET_SetSysBaseParam(dwHandle, t));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_SetSysBaseParam(999, t));
}

TEST_F(SystemRecorder, OneRedirectToASecondRecorder)
{
    // Two recorders on 127.0.0.2; the redirect names another host, and the request stays on the caller's.
    std::unique_ptr<CRecSim> pFirst = StartRecorderAt("127.0.0.2");
    std::unique_ptr<CRecSim> pSecond = StartRecorderAt("127.0.0.2");
    ASSERT_TRUE(pFirst && pSecond);
    ASSERT_TRUE(pSecond->SetState({{"device", {{"name", "Second"}}}}));
    // The host in this address belongs to neither recorder. That the second one is reached shows
    // that the port was taken from the redirect and the host was not. The path equals the one
    // first asked for.
    const std::string strTo = "http://192.0.2.7:" + std::to_string(pSecond->Port()) + "/nvrcgi/system/GetSysBasicInfo";
    ASSERT_NE(0, pFirst->Misbehave(kBasicPath, "redirect", {{"location", strTo}, {"times", 1}}));
    TNetSysBaseParam t = Filled();
    ASSERT_EQ(NET_OK, NET_GetSysBaseParamEx(LoopTarget(pFirst->Port(), false, "127.0.0.2"), &t));
    EXPECT_STREQ("Second", t.szDevName);
    EXPECT_EQ(1u, pFirst->Requests().size());
    const std::vector<nlohmann::json> vecThere = pSecond->Requests();
    ASSERT_EQ(1u, vecThere.size());
    // The repeated request has the same form as the first: a POST without body or credential.
    ExpectHeadOnly(vecThere[0]);

    // a second redirect is handed back, and nothing more is sent
    ASSERT_NE(0, pFirst->Misbehave(kBasicPath, "redirect", {{"location", strTo}, {"times", 1}}));
    ASSERT_NE(0, pSecond->Misbehave(kBasicPath, "redirect", {{"location", strTo}, {"times", 1}}));
    EXPECT_EQ(302, NET_GetSysBaseParamEx(LoopTarget(pFirst->Port(), false, "127.0.0.2"), &t));
    // The logs were not cleared in between, so each recorder shows one request from the first call
    // and one from the second.
    EXPECT_EQ(2u, pFirst->Requests().size());
    EXPECT_EQ(2u, pSecond->Requests().size());
}

// ---- user check, summer time, reboot and shutdown ----------------------------------------------

TEST_F(SystemRecorder, UserCheckLeavesTheSessionAlone)
{
    for (bool bHttps : {false, true}) {
        SCOPED_TRACE(bHttps ? "https" : "http");
        const u32 dwHandle = Login(bHttps);
        TNetHandleInfo tBefore;
        // Keeps a copy of the session as the library stores it, to compare after one good and one
        // failed check.
        ASSERT_TRUE(CNetSdkData::GetInstance()->GetHandle(dwHandle, &tBefore));
        TNetUserCheckInfo tCheck;
        memset(&tCheck, 0, sizeof(tCheck));
        strcpy(tCheck.szUserName, "operator");
        strcpy(tCheck.szPassword, "Operator@1234");
        ASSERT_EQ(NET_OK, NET_CheckUserInfo(dwHandle, tCheck));
        const nlohmann::json tCheckReq = Only(kLoginPath);
        EXPECT_EQ("ok", tCheckReq["auth"]["result"]);
        EXPECT_EQ("operator", tCheckReq["auth"]["user"]);
        // The check fetches an authentication id of its own and does not reuse the one the session
        // was opened with.
        EXPECT_NE(std::string(tBefore.szAuthenticationId), tCheckReq["auth"]["authid"].get<std::string>());
        EXPECT_EQ("<LoginReq/>\n", LoggedRequest(tCheckReq));

        // The user name stays "operator" and just the password is wrong, so the result is the code
        // for a wrong password.
        strcpy(tCheck.szPassword, "Wrong#1234");
        EXPECT_EQ(ERR_NET_PASS_ERR, NET_CheckUserInfo(dwHandle, tCheck));
        // the session's own requests still carry its own credential
        ASSERT_TRUE(s_pRec->ClearLog());
        TNetNvrDevInfo tDev;
        // A request made with the session after a failed check must still be logged as the
        // session's, with the user admin and not operator.
        ASSERT_EQ(NET_OK, NET_GetNvrDevInfo(dwHandle, &tDev));
        const nlohmann::json tNext = Only(kDevInfoPath);
        EXPECT_EQ("session", tNext["auth"]["result"]);
        EXPECT_EQ("admin", tNext["auth"]["user"]);
        TNetHandleInfo tAfter;
        ASSERT_TRUE(CNetSdkData::GetInstance()->GetHandle(dwHandle, &tAfter));
        EXPECT_STREQ(tBefore.szAuthInfo, tAfter.szAuthInfo);
        // Compares the connection settings byte for byte, so the check may not have changed the
        // address or the port either.
        EXPECT_EQ(0, memcmp(&tBefore.tConnectParm, &tAfter.tConnectParm, sizeof(TConnectParm)));
        EndSessions();
        ASSERT_TRUE(s_pRec->Reset());
    }
}

TEST_F(SystemRecorder, UserCheckArguments)
{
    const u32 dwHandle = Login();
    TNetUserCheckInfo tCheck;
    memset(&tCheck, 0, sizeof(tCheck));
    strcpy(tCheck.szUserName, "admin");
    // The password is still empty here; the next call has a password but an empty name. Each
    // missing text alone is enough for a refusal.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CheckUserInfo(dwHandle, tCheck));
    strcpy(tCheck.szPassword, "Demo@1234");
    tCheck.szUserName[0] = '\0';
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CheckUserInfo(dwHandle, tCheck));
    strcpy(tCheck.szUserName, "admin");
    // Name and password are both set now, so what is refused is the handle.
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_CheckUserInfo(999, tCheck));
    EXPECT_TRUE(s_pRec->Requests().empty());
    // a refused id request ends the check with its code, before any login request
    ASSERT_NE(0, s_pRec->Misbehave("/nvrcgi/system/GetAuthenticationid", "statuscode", {{"code", 205}, {"times", 1}}));
    EXPECT_EQ(205, NET_CheckUserInfo(dwHandle, tCheck));
    // The order is the id request first and then the login. With the id refused, no login may
    // follow.
    EXPECT_TRUE(s_pRec->Requests(kLoginPath).empty());
    // The misbehaviour was set for one request, so the same check now succeeds.
    EXPECT_EQ(NET_OK, NET_CheckUserInfo(dwHandle, tCheck));
}

TEST_F(SystemRecorder, SummerTimeOfAYear)
{
    for (bool bHttps : {false, true}) {
        SCOPED_TRACE(bHttps ? "https" : "http");
        const u32 dwHandle = Login(bHttps);
        TNetSummerInfo tSummer;
        memset(&tSummer, 0, sizeof(tSummer));
        CaptureStdout();
        ASSERT_EQ(NET_OK, NET_GetSummerInfo(dwHandle, 2024, &tSummer));
        const std::string strLog = GetCapturedStdout();
        EXPECT_EQ(1u, tSummer.bEnable);
        EXPECT_EQ(60, tSummer.nOffSet);
        EXPECT_STREQ("2024-03-31T02:00:00", tSummer.tBegin.szLocalTime);
        EXPECT_STREQ("2024-10-27T03:00:00", tSummer.tEnd.szLocalTime);
        EXPECT_STREQ("2024-03-31T01:00:00Z", tSummer.tBegin.szUTCTime);
        // Seconds since 1970 of the UTC text above: 19,813 days of 86,400 seconds plus 3,600 for
        // one o'clock make 1,711,846,800.
        EXPECT_EQ(1711846800u, tSummer.tBegin.dwTimeStamp);
        EXPECT_EQ("<GetSummerInfoReq>\n\t<Year>2024</Year>\n</GetSummerInfoReq>\n",
                  LoggedRequest(Only(kSummerPath)));
        EXPECT_THAT(strLog, HasSubstr("[NET_GetSummerInfo] begin, dwHandle=" + std::to_string(dwHandle) +
                                      ", nYear=2024\n"));
        EXPECT_THAT(strLog, HasSubstr("[NET_GetSummerInfo] end, nRet=0\n"));
    }
    const u32 dwHandle = m_vecHandles[0];
    // the record is not cleared: what the answer lacks stays as the caller filled it
    Answer(kSummerPath,
           "<GetSummerInfoRsp><OffSet>-30</OffSet><Begin><UTCTime>u</UTCTime></Begin><End/></GetSummerInfoRsp>",
           "GetSummerInfoReq");
    TNetSummerInfo tSummer;
    // Filled with the letter A, so text the answer does not supply can be recognised afterwards.
    memset(&tSummer, 0x41, sizeof(tSummer));
    // The filling leaves no terminator. Without this zero the string comparison below would read
    // on past the 31 letters.
    tSummer.tBegin.szLocalTime[31] = '\0';
    // The year -5 is accepted, so the call does not check the range of the year.
    ASSERT_EQ(NET_OK, NET_GetSummerInfo(dwHandle, -5, &tSummer));
    EXPECT_EQ(0x41414141u, tSummer.bEnable);
    EXPECT_EQ(-30, tSummer.nOffSet);
    EXPECT_STREQ("u", tSummer.tBegin.szUTCTime);
    EXPECT_EQ(std::string(31, 'A'), tSummer.tBegin.szLocalTime);
    // In turn: no End, no Begin, a root spelt Resp where this answer uses Rsp, and text that is no
    // XML. Empty Begin and End elements are enough, as the case above shows, but both have to be
    // there.
    for (const char *pszBody : {"<GetSummerInfoRsp><Begin/></GetSummerInfoRsp>",
                                "<GetSummerInfoRsp><End/></GetSummerInfoRsp>", "<GetSummerInfoResp/>", "<<"}) {
        Answer(kSummerPath, pszBody, "GetSummerInfoReq");
        EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetSummerInfo(dwHandle, 2024, &tSummer)) << pszBody;
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetSummerInfo(dwHandle, 2024, nullptr));
}

TEST_F(SystemRecorder, RebootAndShutdownSendTheEnvelopeAlone)
{
    for (bool bHttps : {false, true}) {
        SCOPED_TRACE(bHttps ? "https" : "http");
        const u32 dwHandle = Login(bHttps);
        // The expected body is built from the session's own szAuthInfo, so the test checks that
        // the envelope holds this block and nothing more.
        TNetHandleInfo tSession;
        ASSERT_TRUE(CNetSdkData::GetInstance()->GetHandle(dwHandle, &tSession));
        ASSERT_EQ(NET_OK, NET_Reboot(dwHandle));
        ASSERT_EQ(NET_OK, NET_Shutdown(dwHandle));
        for (const char *pszPath : {kRebootPath, kShutdownPath}) {
            const nlohmann::json tReq = Only(pszPath);
            EXPECT_EQ("session", tReq["auth"]["result"]) << pszPath;
            EXPECT_EQ(std::string("<contentroot>") + tSession.szAuthInfo + "</contentroot>", LoggedBody(tReq));
        }
        // the recorder noted both orders and goes on answering
        EXPECT_EQ(nlohmann::json({"reboot", "shutdown"}), s_pRec->GetState()["system"]["power_orders"]);
        TNetNvrDevInfo tDev;
        EXPECT_EQ(NET_OK, NET_GetNvrDevInfo(dwHandle, &tDev));
        EndSessions();
        // Also empties the list of orders; otherwise the HTTPS round would find four of them.
        ASSERT_TRUE(s_pRec->Reset());
    }
    ASSERT_TRUE(s_pRec->ClearLog());
    // One number that was never handed out and 0: both are refused before anything is sent.
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_Reboot(999));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_Shutdown(0));
    EXPECT_TRUE(s_pRec->Requests().empty());
    // the recorder's refusal comes back; so does a refusal without a status document
    const u32 dwHandle = Login();
    ASSERT_NE(0, s_pRec->Misbehave(kRebootPath, "statuscode", {{"code", 205}, {"times", 1}}));
    EXPECT_EQ(205, NET_Reboot(dwHandle));
    ASSERT_NE(0, s_pRec->Misbehave(kShutdownPath, "status", {{"status", 404}, {"times", 1}}));
    // A bare HTTP 404 is turned into an error of the library, whereas the status code 205 above
    // was passed through as it came.
    EXPECT_EQ(ERR_NET_URL_NO_SUPPORT, NET_Shutdown(dwHandle));
}

// ---- plug-in address, device information, record state --------------------------------------

TEST_F(SystemRecorder, PlugInDownload)
{
    for (bool bHttps : {false, true}) {
        SCOPED_TRACE(bHttps ? "https" : "http");
        const u32 dwHandle = Login(bHttps);
        TNetPlugInfo tPlug;
        memset(&tPlug, 0x5A, sizeof(tPlug));
        CaptureStdout();
        ASSERT_EQ(NET_OK, NET_GetPlugInfo(dwHandle, &tPlug));
        const std::string strLog = GetCapturedStdout();
        EXPECT_EQ(1u, tPlug.bSupport);
        EXPECT_EQ(1u, tPlug.bEnable);
        // The demo recorder names its own download folder, as reached.
        const std::string strOwn = bHttps ? "https://127.0.0.1:" + std::to_string(s_pRec->HttpsPort())
                                          : "http://127.0.0.1:" + std::to_string(s_pRec->Port());
        EXPECT_EQ(strOwn + "/download", tPlug.szUrl);
        const nlohmann::json tReq = Only(kPlugPath);
        EXPECT_EQ("session", tReq["auth"]["result"]);
        // The request part is empty: the body holds no element besides the session's envelope.
        EXPECT_EQ("", LoggedRequest(tReq));
        EXPECT_THAT(strLog, HasSubstr("[NET_GetPlugInfo] begin, dwHandle=" + std::to_string(dwHandle) + "\n"));
        EXPECT_THAT(strLog, HasSubstr("[NET_GetPlugInfo] end, nRet=0\n"));
    }
    const u32 dwHandle = m_vecHandles[0];
    // The expected fields count just for NET_OK. A support attribute of "TRUE" reads as 0, since
    // the word is matched in lower case, and Enable is read all the same. A missing Enable or Url
    // gives 0 or an empty text, but a missing support attribute fails the call. The address of 600
    // characters is cut to 510.
    struct {
        std::string strBody;
        int nRet;
        u32 bSupport, bEnable;
        std::string strUrl;
    } atCases[] = {
        {"<GetPlugInfoResp><PlugDownload support=\"TRUE\"><Enable>true</Enable></PlugDownload></GetPlugInfoResp>",
         NET_OK, 0, 1, ""},
        {"<GetPlugInfoResp><PlugDownload support=\"false\"/></GetPlugInfoResp>", NET_OK, 0, 0, ""},
        {"<GetPlugInfoResp><PlugDownload support=\"true\"><Url>" + std::string(600, 'u') +
             "</Url></PlugDownload></GetPlugInfoResp>",
         NET_OK, 1, 0, std::string(510, 'u')},
        {"<GetPlugInfoResp><PlugDownload><Enable>true</Enable></PlugDownload></GetPlugInfoResp>",
         ERR_NET_PARSE_FAILED, 0, 0, ""},
        {"<GetPlugInfoResp/>", ERR_NET_PARSE_FAILED, 0, 0, ""},
        {"<PlugDownload support=\"true\"/>", ERR_NET_PARSE_FAILED, 0, 0, ""},
    };
    for (const auto &tCase : atCases) {
        // Cut to 80 characters so that the long body does not fill the failure message.
        SCOPED_TRACE(tCase.strBody.substr(0, 80));
        Answer(kPlugPath, tCase.strBody);
        TNetPlugInfo tPlug;
        // Filled anew for every case, so a value left over from the one before cannot satisfy the
        // check.
        memset(&tPlug, 0x5A, sizeof(tPlug));
        ASSERT_EQ(tCase.nRet, NET_GetPlugInfo(dwHandle, &tPlug));
        if (tCase.nRet == NET_OK) {
            EXPECT_EQ(tCase.bSupport, tPlug.bSupport);
            EXPECT_EQ(tCase.bEnable, tPlug.bEnable);
            EXPECT_EQ(tCase.strUrl, tPlug.szUrl);
        }
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetPlugInfo(dwHandle, nullptr));
}

TEST_F(SystemRecorder, DeviceInformation)
{
    for (bool bHttps : {false, true}) {
        SCOPED_TRACE(bHttps ? "https" : "http");
        const u32 dwHandle = Login(bHttps);
        TNetNvrDevInfo tDev;
        memset(&tDev, 0x5A, sizeof(tDev));
        ASSERT_EQ(NET_OK, NET_GetNvrDevInfo(dwHandle, &tDev));
        EXPECT_STREQ("SCN-R16 demo recorder", tDev.szDevType);
        EXPECT_STREQ("DEMO0000000016", tDev.szDevSerialNum);
        EXPECT_STREQ("V1.0", tDev.szDevHWVer);
        EXPECT_STREQ("2024-01-15", tDev.szDevMfgDate);
        EXPECT_STREQ("1.0.0 demo", tDev.szDevSoftVer);
        EXPECT_EQ(1u, tDev.bDevRomVerSup);
        EXPECT_STREQ("R1.0.0", tDev.szDevRomVer);
        EXPECT_EQ(12, tDev.nCpuUsed);
        EXPECT_EQ(35, tDev.nMemUsed);
        EXPECT_EQ(0u, tDev.bZelqSupport);
        EXPECT_STREQ("", tDev.szZelqVer);
        EXPECT_EQ("", LoggedRequest(Only(kDevInfoPath)));
    }
    const u32 dwHandle = m_vecHandles[0];
    // Switches the part on at the recorder. The loop above saw it unsupported, with an empty
    // version.
    ASSERT_TRUE(s_pRec->SetState(
        {{"system", {{"devinfo", {{"zelq", {{"support", true}, {"ver", "Z2.1"}, {"state", "running"}}}}}}}}));
    TNetNvrDevInfo tDev;
    ASSERT_EQ(NET_OK, NET_GetNvrDevInfo(dwHandle, &tDev));
    EXPECT_EQ(1u, tDev.bZelqSupport);
    EXPECT_STREQ("Z2.1", tDev.szZelqVer);
    EXPECT_STREQ("running", tDev.szZelqRunningState);

    // Longer than any of the text fields it is put into; the checks below expect it cut to 64 or
    // 32 characters, depending on the field.
    const std::string strLong(100, 'x');
    struct {
        std::string strInner;
        int nRet;
        std::function<void(const TNetNvrDevInfo &)> fnCheck;
    } atCases[] = {
        {"<DevRomVer>R9</DevRomVer>", NET_OK,
         [](const TNetNvrDevInfo &t) {
             // Without an opt attribute the version text is read but not marked as supported. The
             // next case has the attribute and no text, and is marked.
             EXPECT_EQ(0u, t.bDevRomVerSup);
             EXPECT_STREQ("R9", t.szDevRomVer);
             EXPECT_EQ(0u, t.bZelqSupport);
         }},
        {"<DevRomVer opt=\"false,true\"/>", NET_OK, [](const TNetNvrDevInfo &t) { EXPECT_EQ(1u, t.bDevRomVerSup); }},
        {"<Zelq support=\"false\"><ZelqVer>Z</ZelqVer></Zelq>", NET_OK,
         [](const TNetNvrDevInfo &t) {
             // With support="false" the inner elements are ignored, so the version stays empty
             // although the answer contains one.
             EXPECT_EQ(0u, t.bZelqSupport);
             EXPECT_STREQ("", t.szZelqVer);
         }},
        {"<Zelq support=\"True\"/>", NET_OK, [](const TNetNvrDevInfo &t) { EXPECT_EQ(0u, t.bZelqSupport); }},
        {"<DevType>" + strLong + "</DevType><DevImei>" + strLong + "</DevImei><Zelq support=\"true\"><ZelqVer>" +
             strLong + "</ZelqVer><ZelqRunningState>" + strLong + "</ZelqRunningState></Zelq>",
         NET_OK,
         [](const TNetNvrDevInfo &t) {
             EXPECT_EQ(std::string(64, 'x'), t.szDevType);
             EXPECT_EQ(std::string(32, 'x'), t.szDevImei);
             EXPECT_EQ(std::string(32, 'x'), t.szZelqVer);
             EXPECT_EQ(std::string(64, 'x'), t.szZelqRunningState);
         }},
        {"<DevType>T</DevType><Zelq><ZelqVer>Z</ZelqVer></Zelq>", ERR_NET_PARSE_FAILED, nullptr},
    };
    for (const auto &tCase : atCases) {
        SCOPED_TRACE(tCase.strInner.substr(0, 80));
        Answer(kDevInfoPath, "<GetSysDevInfoResp>" + tCase.strInner + "</GetSysDevInfoResp>");
        memset(&tDev, 0x5A, sizeof(tDev));
        ASSERT_EQ(tCase.nRet, NET_GetNvrDevInfo(dwHandle, &tDev));
        // The last case has no check. Its Zelq element lacks the support attribute, which fails
        // the call even though DevType before it is good.
        if (tCase.fnCheck) {
            tCase.fnCheck(tDev);
        }
    }
    Answer(kDevInfoPath, "<GetSysDevInfo/>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetNvrDevInfo(dwHandle, &tDev));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetNvrDevInfo(dwHandle, nullptr));
}

TEST_F(SystemRecorder, RecordStateOfAChannelRange)
{
    nlohmann::json tChannels = nlohmann::json::array();
    // Forty channels, more than the 33 asked for below, so the range and not the number of
    // channels limits the answer.
    for (int i = 1; i <= 40; i++) {
        // Channel 2 is offline and channel 3 does not record. They come back as NET_RECSTATE_CLOSE
        // and NET_RECSTATE_STOP.
        tChannels.push_back({{"id", i}, {"online", i != 2}, {"rec", i != 3}});
    }
    // Index 3 is channel 4, since the ids start at 1. Its resolution has no star and no second
    // number, so the width reads 1920 and the height 0.
    tChannels[3]["rec_state"] = {{"stream", "ThirdStream"}, {"res", "1920"}, {"fps", 15}, {"audio", true}};
    // In lower case the stream word matches nothing, and the type reads 0. The resolution is still
    // split at the star into 704 and 576.
    tChannels[4]["rec_state"] = {{"stream", "thirdstream"}, {"res", "704*576"}};
    ASSERT_TRUE(s_pRec->SetState({{"channels", tChannels}}));
    for (bool bHttps : {false, true}) {
        SCOPED_TRACE(bHttps ? "https" : "http");
        const u32 dwHandle = Login(bHttps);
        TNetChnRecStateList tList;
        memset(&tList, 0x5A, sizeof(tList));
        ASSERT_EQ(NET_OK, NET_GetChnRecState(dwHandle, 1, 33, &tList));
        // The list ends at 32 entries. The extra one is dropped without an error, and the last
        // entry kept is channel 32.
        EXPECT_EQ(32u, tList.dwNum);  // the recorder sent 33
        const TNetChnRecState &t1 = tList.atChnRecState[0];
        EXPECT_EQ(1, t1.nChnId);
        EXPECT_EQ(static_cast<u32>(NET_RECSTATE_RECORDING), t1.eRecState);
        EXPECT_EQ(static_cast<u32>(NET_RECSTREAM_MAIN), t1.eStreamType);
        EXPECT_EQ(1920, t1.nWidth);
        EXPECT_EQ(1080, t1.nHeight);
        EXPECT_EQ(25, t1.nFrameRate);
        EXPECT_EQ(4096, t1.nBitRate);
        EXPECT_EQ(0u, t1.bAudioRec);
        EXPECT_EQ(static_cast<u32>(NET_RECSTATE_CLOSE), tList.atChnRecState[1].eRecState);
        EXPECT_EQ(static_cast<u32>(NET_RECSTATE_STOP), tList.atChnRecState[2].eRecState);
        const TNetChnRecState &t4 = tList.atChnRecState[3];
        EXPECT_EQ(static_cast<u32>(NET_RECSTREAM_THIRD), t4.eStreamType);
        EXPECT_EQ(1920, t4.nWidth);
        EXPECT_EQ(0, t4.nHeight);
        EXPECT_EQ(15, t4.nFrameRate);
        EXPECT_EQ(1u, t4.bAudioRec);
        EXPECT_EQ(0u, tList.atChnRecState[4].eStreamType);
        EXPECT_EQ(576, tList.atChnRecState[4].nHeight);
        EXPECT_EQ(32, tList.atChnRecState[31].nChnId);
        const nlohmann::json tReq = Only(kRecStatePath);
        EXPECT_EQ("<GetChnRecStateListReq>\n\t<ChnIDStart>1</ChnIDStart>\n\t<ChnIDEnd>33</ChnIDEnd>\n"
                  "</GetChnRecStateListReq>\n",
                  LoggedRequest(tReq));
        EXPECT_TRUE(WellFormed(LoggedBody(tReq)));
    }
    const u32 dwHandle = m_vecHandles[0];
    TNetChnRecStateList tList;
    ASSERT_TRUE(s_pRec->ClearLog());
    // 1 to 34 is one channel more than the widest range accepted above, and 5 to 4 runs backwards.
    // In the last pair, end minus start does not fit into 32 bits and could pass for a small
    // number if computed there. The smallest int is written as a subtraction, because 2147483648
    // on its own is no int.
    for (const auto &tRange : std::vector<std::pair<int, int>>{{1, 34}, {5, 4}, {-2147483647 - 1, 2147483647}}) {
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnRecState(dwHandle, tRange.first, tRange.second, &tList))
            << tRange.first << ".." << tRange.second;
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnRecState(dwHandle, 1, 2, nullptr));
    EXPECT_TRUE(s_pRec->Requests().empty());
    // Start and end may be equal, which asks for a single channel.
    EXPECT_EQ(NET_OK, NET_GetChnRecState(dwHandle, 7, 7, &tList));
    EXPECT_EQ(1u, tList.dwNum);
}

TEST_F(SystemRecorder, RecordStateAnswers)
{
    const u32 dwHandle = Login();
    // pszId is pasted right behind the tag name, so it has to bring its own leading space; an
    // empty string makes an entry without an id.
    auto Entry = [](const char *pszId, const std::string &strInner) {
        return std::string("<ChnRecState") + pszId + ">" + strInner + "</ChnRecState>";
    };
    // Res is present but empty. That is accepted and gives a width of 0, whereas a missing Res
    // fails the call.
    const std::string strFull = "<RecState>recording</RecState><StreamType>SecondStream</StreamType><Res/>";
    struct {
        const char *pszWhat;
        std::string strList;
        int nRet;
        // Checked after failures as well: the announced number is stored before the entries are
        // read, so 3 announced with two present fails with dwNum 3. Without the num attribute it
        // is 0, the entry is ignored and the call succeeds. Without a list it is 0 too, not the
        // 0x5A filling.
        u32 dwNum;
    } atCases[] = {
        {"fewer entries than announced", "<ChnRecStateList num=\"3\">" + Entry(" id=\"1\"", strFull) +
                                             Entry(" id=\"2\"", strFull) + "</ChnRecStateList>",
         ERR_NET_PARSE_FAILED, 3},
        {"announced without entries", "<ChnRecStateList num=\"2\"/>", ERR_NET_PARSE_FAILED, 2},
        {"no count", "<ChnRecStateList>" + Entry("", strFull) + "</ChnRecStateList>", NET_OK, 0},
        {"entry without id, empty Res", "<ChnRecStateList num=\"1\">" + Entry("", strFull) + "</ChnRecStateList>",
         NET_OK, 1},
        {"no RecState", "<ChnRecStateList num=\"1\">" +
                            Entry(" id=\"1\"", "<StreamType>MainStream</StreamType><Res>1*1</Res>") +
                            "</ChnRecStateList>",
         ERR_NET_PARSE_FAILED, 1},
        {"no StreamType", "<ChnRecStateList num=\"1\">" +
                              Entry(" id=\"1\"", "<RecState>recording</RecState><Res>1*1</Res>") + "</ChnRecStateList>",
         ERR_NET_PARSE_FAILED, 1},
        {"no Res", "<ChnRecStateList num=\"1\">" +
                       Entry(" id=\"1\"", "<RecState>recording</RecState><StreamType>MainStream</StreamType>") +
                       "</ChnRecStateList>",
         ERR_NET_PARSE_FAILED, 1},
        {"other elements between the entries are not entries",
         "<ChnRecStateList num=\"2\">" + Entry(" id=\"1\"", strFull) + "<Other/>" + Entry(" id=\"2\"", strFull) +
             "</ChnRecStateList>",
         NET_OK, 2},
        {"no list", "", ERR_NET_PARSE_FAILED, 0},
    };
    for (const auto &tCase : atCases) {
        SCOPED_TRACE(tCase.pszWhat);
        Answer(kRecStatePath, "<GetChnRecStateListResp>" + tCase.strList + "</GetChnRecStateListResp>", kRecStateReq);
        TNetChnRecStateList tList;
        memset(&tList, 0x5A, sizeof(tList));
        ASSERT_EQ(tCase.nRet, NET_GetChnRecState(dwHandle, 1, 4, &tList));
        EXPECT_EQ(tCase.dwNum, tList.dwNum);
        // Just the case of the entry without an id gets here, which is why the channel id is
        // expected to be 0.
        if (tCase.nRet == NET_OK && tCase.dwNum == 1) {
            EXPECT_EQ(0, tList.atChnRecState[0].nChnId);
            EXPECT_EQ(static_cast<u32>(NET_RECSTREAM_SECOND), tList.atChnRecState[0].eStreamType);
            EXPECT_EQ(0, tList.atChnRecState[0].nWidth);
        }
    }
}

// ---- the camera probe ------------------------------------------------------------------------

// A free port on 127.0.0.1 (nothing listens there when this returns).
u16 FreePort()
{
    // The port in tAddr is left at 0, so bind lets the kernel choose a free one and getsockname
    // tells which. The socket is closed before the return, so the number should be used at once.
    const int nSock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in tAddr{};
    tAddr.sin_family = AF_INET;
    tAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLen = sizeof(tAddr);
    // Stays 0 if the socket, the bind or the query fails, so 0 means that no port was found.
    u16 wPort = 0;
    if (bind(nSock, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr)) == 0 &&
        getsockname(nSock, reinterpret_cast<sockaddr *>(&tAddr), &nLen) == 0) {
        wPort = ntohs(tAddr.sin_port);
    }
    close(nSock);
    return wPort;
}

TEST_F(SystemRecorder, CameraProbeHeadIsByteExact)
{
    // A raw listener takes one connection, writes what came to a file and ends after a quiet second.
    const u16 wPort = FreePort();
    ASSERT_NE(0, wPort);
    const std::string strFile = s_pRec->Dir() + "/probe.bin";
    // -u copies one way, from the connection to the file, so nothing is ever sent back. The
    // trailing & lets system() return at once; its 0 does not mean that the listener is ready.
    const std::string strCmd = "socat -u -T 1 TCP-LISTEN:" + std::to_string(wPort) +
                               ",bind=127.0.0.1,reuseaddr CREATE:" + strFile + " >/dev/null 2>&1 &";
    ASSERT_EQ(0, system(strCmd.c_str()));
    // Starts as a failed connection, so that the loop below is entered.
    s32 nRet = ERR_NET_CONNECT_FAILED;
    const auto tDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Tries again until the listener is up, for ten seconds at most. A refused attempt never
    // reaches the listener and so does not use up the one connection it takes.
    while (nRet == ERR_NET_CONNECT_FAILED && std::chrono::steady_clock::now() < tDeadline) {
        nRet = NET_GetIpcDevInfo(LoopTarget(wPort));
        if (nRet == ERR_NET_CONNECT_FAILED) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // the listener never answers: the probe ends as the connection closes
    EXPECT_NE(NET_OK, nRet);
    // Tells a probe that connected and got no answer from a loop that ran out of time.
    EXPECT_NE(ERR_NET_CONNECT_FAILED, nRet);
    std::string strGot;
    // The file is written by another process, so it may still be empty or missing here. 200 rounds
    // of 20 ms wait about four seconds.
    for (int i = 0; i < 200 && strGot.empty(); i++) {
        std::ifstream tIn(strFile, std::ios::binary);
        std::stringstream tText;
        tText << tIn.rdbuf();
        strGot = tText.str();
        if (strGot.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Every byte counts, the double slashes, the missing spaces after some colons and the spelling
    // of the header names included. Tidying a line here would break the match with what the
    // library sends. There is no Content-Length, and the head ends with an empty line.
    EXPECT_EQ("POST //vxsapi//system//deviceinfo HTTP/1.1\r\n"
              "Host:127.0.0.1\r\n"
              "User-agent:Mozilla/4.0\r\n"
              "Content-Type: application/x-www-form-urlencoded\r\n"
              "Accept-language:zh-cn,cn\r\n"
              "Referer: ipcsdk\r\n"
              "Connecton:Keep-Alive\r\n"
              "\r\n",
              strGot);
}

TEST_F(SystemRecorder, CameraProbeAnswers)
{
    // a recorder refuses the camera path with a page that names it: no camera
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetIpcDevInfo(Target()));
    // The probe did go out; it is the content of the answer that makes it fail.
    EXPECT_EQ(1u, s_pRec->Requests(kProbePath).size());
    // and any other answer without "deviceinfo" is none either
    Answer(kProbePath, "<html>no camera here</html>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetIpcDevInfo(Target()));
    Answer(kProbePath, "<deviceinfo><devicename>X</devicename></deviceinfo>");
    EXPECT_EQ(NET_OK, NET_GetIpcDevInfo(Target()));
    // Removes the planted answer, so that from here on the recorder answers the path itself.
    ASSERT_TRUE(s_pRec->Reset());
    // a camera answers it, with or without TLS
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    for (bool bHttps : {false, true}) {
        ASSERT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(NET_OK, NET_GetIpcDevInfo(Target(bHttps))) << bHttps;
        const nlohmann::json tReq = Only(kProbePath);
        EXPECT_EQ("<none>", LoggedHeader(tReq, "Content-Length"));
        EXPECT_EQ("ipcsdk", LoggedHeader(tReq, "Referer"));
        // The host goes out without its port, although the recorder is not reached on a standard
        // one.
        EXPECT_EQ("127.0.0.1", LoggedHeader(tReq, "Host"));
    }
    // nothing listening
    EXPECT_EQ(ERR_NET_CONNECT_FAILED, NET_GetIpcDevInfo(LoopTarget(FreePort())));
}

// ---- log lines -------------------------------------------------------------------------------

TEST_F(SystemRecorder, NoSecretInAnyLogLine)
{
    TDebugLogModule *pt = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    // Raised to 6 before the login, so the more detailed lines of all the calls below are captured
    // too.
    pt->nStdoutLevel = 6;
    CaptureStdout();
    const u32 dwHandle = Login();
    TNetUserCheckInfo tCheck;
    memset(&tCheck, 0, sizeof(tCheck));
    strcpy(tCheck.szUserName, "operator");
    strcpy(tCheck.szPassword, "Operator@1234");
    EXPECT_EQ(NET_OK, NET_CheckUserInfo(dwHandle, tCheck));
    // A wrong password is no less secret, so it is put on the list along with the valid ones.
    strcpy(tCheck.szPassword, "Wrong#Secret9");
    EXPECT_EQ(ERR_NET_PASS_ERR, NET_CheckUserInfo(dwHandle, tCheck));
    TNetSysBaseParam tParam = Filled();
    EXPECT_EQ(NET_OK, NET_GetSysBaseParamEx2(dwHandle, &tParam));
    EXPECT_EQ(NET_OK, NET_SetSysBaseParam(dwHandle, tParam));
    EXPECT_EQ(NET_OK, NET_Reboot(dwHandle));
    // Drops the connection after the head of the answer, so that a call fails in the middle and
    // the lines written for an error are captured as well.
    ASSERT_NE(0, s_pRec->Misbehave(kPlugPath, "close_early", {{"close_after", "head"}, {"times", 1}}));
    TNetPlugInfo tPlug;
    EXPECT_NE(NET_OK, NET_GetPlugInfo(dwHandle, &tPlug));
    const std::string strLog = GetCapturedStdout();
    // Without this, an empty capture would pass every check below.
    ASSERT_THAT(strLog, HasSubstr("[NET_GetPlugInfo] end, nRet="));
    // every credential the recorder saw, and every password
    std::vector<std::string> vecSecrets = {"Demo@1234", "Operator@1234", "Wrong#Secret9"};
    // The recorder's log supplies the credentials that were really sent. Requests that carried
    // none are skipped.
    for (const nlohmann::json &tReq : s_pRec->Requests()) {
        const std::string strCredential = CredentialOf(LoggedBody(tReq));
        if (!strCredential.empty()) {
            vecSecrets.push_back(strCredential);
        }
    }
    TNetHandleInfo tSession;
    ASSERT_TRUE(CNetSdkData::GetInstance()->GetHandle(dwHandle, &tSession));
    // The session's credential as the library holds it, in case it differs from what the requests
    // carried.
    vecSecrets.push_back(CredentialOf(tSession.szAuthInfo));
    // Three passwords and the session's credential make four, so at least two more must have come
    // from the logged requests.
    ASSERT_GE(vecSecrets.size(), 6u);
    for (const std::string &strSecret : vecSecrets) {
        // An empty text would be found in any log and a very short one could match by chance, so
        // each secret has to be longer than 8 characters for the next check to mean something.
        ASSERT_GT(strSecret.size(), 8u);
        EXPECT_THAT(strLog, Not(HasSubstr(strSecret)));
    }
}

}  // namespace
