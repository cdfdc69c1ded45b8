// The HTTPS service and certificate calls through NET_ against the demo recorder, which keeps secrets in its
// log so that the key and password that went over the wire can be checked: the session-less query with its
// address checks and its one redirect (TLS and port from the answer, the host never, the new peer verified),
// the service switched, certificates made by openssl imported, described, created and deleted, requests
// as received, and no key in the SDK's own log at its most talkative level.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sdkcallsuite.h"
#include "toolrun.h"
#include "ulx/debuglog.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Each test calls the NET_ functions and then reads the recorder's log to see what arrived, or
// whether anything was sent at all. The suite setup starts one recorder and makes a certificate,
// its key and a foreign key in the recorder's directory; the import tests share these texts. Where
// the shipped answers are not enough, AnswerNvr puts another body in their place, or SetState
// changes the device. Records are often filled with a marker value first, so that a field the SDK
// left alone can be told from one it wrote. ClearLog separates the parts of a test.
const char kConPath[] = "/nvrcgi/network/GetHttpsConCfg";
const char kCfgPath[] = "/nvrcgi/network/GetHttpsCfg";
const char kSetPath[] = "/nvrcgi/network/SetHttpsCfg";
const char kDetailsPath[] = "/nvrcgi/network/GetHttpsCrtDetails";
const char kDelPath[] = "/nvrcgi/network/HttpsDelCrt";
const char kImportPath[] = "/nvrcgi/network/HttpsImportCrt";
const char kCreatePath[] = "/nvrcgi/network/HttpsCreateCrt";

// A file that cannot be opened gives an empty string and no error; SetUp notices that by looking
// for the PEM header lines.
std::string ReadFile(const std::string &strPath)
{
    std::ifstream f(strPath);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A self-signed certificate and its key made by openssl, with a key that does not belong to it.
struct TCrtFiles {
    std::string strCrt;
    std::string strKey;
    std::string strOtherKey;
};

class HttpsRecorder : public CSdkCallSuite {
protected:
    // The recorder has to start first, because the files are written to its directory; if it did
    // not start, no files are made. The certificate is self-signed, so its issuer and its subject
    // are the same, which the details test relies on. -nodes leaves the key unencrypted, so it can
    // be imported without a passphrase. The second key is generated separately and therefore does
    // not match the certificate.
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        tOptions.bLogSecrets = true;  // the key and password as the recorder received them
        StartSuite(tOptions);
        if (s_pRec != nullptr) {
            const std::string strDir = s_pRec->Dir();
            RunTool("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30"
                    " -keyout " + strDir + "/import.key -out " + strDir + "/import.pem"
                    " -subj '/C=CN/ST=Zhejiang/L=Hangzhou/O=Demo Org/OU=Video/CN=rec.example"
                    "/emailAddress=ops@example.com' 2>&1");
            RunTool("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out " + strDir +
                    "/other.key 2>&1");
            s_tFiles.strCrt = ReadFile(strDir + "/import.pem");
            s_tFiles.strKey = ReadFile(strDir + "/import.key");
            s_tFiles.strOtherKey = ReadFile(strDir + "/other.key");
        }
    }
    static void TearDownTestSuite() { StopSuite(); }
    // The base setup runs first. The checks after it stop a test at once when openssl failed,
    // instead of letting it fail later with a misleading import result.
    void SetUp() override
    {
        CSdkCallSuite::SetUp();
        ASSERT_THAT(s_tFiles.strCrt, HasSubstr("-----BEGIN CERTIFICATE-----"));
        ASSERT_THAT(s_tFiles.strKey, HasSubstr("PRIVATE KEY-----"));
        ASSERT_THAT(s_tFiles.strOtherKey, HasSubstr("PRIVATE KEY-----"));
    }
    // An answer above the shipped one, which is bound to the recorder's device kind.
    static void AnswerNvr(const std::string &strPath, const std::string &strBody)
    {
        EXPECT_TRUE(s_pRec->AddAnswer(
            {{"method", "POST"}, {"path", strPath}, {"device", {"nvr"}}, {"auth", "none"}, {"body", strBody}}));
    }

    // Filled once for the suite and only read by the tests, which pass pointers into these strings
    // to the SDK.
    static inline TCrtFiles s_tFiles;
};

// A loopback port where nothing listens.
u16 RefusingPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in tAddr{};
    tAddr.sin_family = AF_INET;
    tAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLen = sizeof(tAddr);
    bind(fd, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr));
    getsockname(fd, reinterpret_cast<sockaddr *>(&tAddr), &nLen);
    close(fd);
    return ntohs(tAddr.sin_port);
}

// The lengths are given apart from the texts so that a test can state wrong ones. The record
// borrows the strings' memory, so they must outlive the call it is passed to; the const_cast is
// needed because its pointers are not const.
TNetHttpsCrtData CrtData(const std::string *pstrCrt, int nCrtLen, const std::string *pstrKey, int nKeyLen)
{
    TNetHttpsCrtData t;
    t.pCrtData = pstrCrt != nullptr ? const_cast<char *>(pstrCrt->c_str()) : nullptr;
    t.nCrtDataLen = nCrtLen;
    t.pKeyData = pstrKey != nullptr ? const_cast<char *>(pstrKey->c_str()) : nullptr;
    t.nKeyDataLen = nKeyLen;
    return t;
}

// ---- the query without a session ------------------------------------------------------------------------

TEST_F(HttpsRecorder, ServiceQuerySendsAHeadAloneAndLogsNothing)
{
    TNetHttpsConInfo t = {7, 7};
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetHttpsInfo(Target(), &t));
    EXPECT_THAT(GetCapturedStdout(), Not(HasSubstr("NET_GetHttpsInfo")));
    EXPECT_EQ(1u, t.bEnable);
    EXPECT_EQ(s_pRec->HttpsPort(), t.nHttpsPort);
    const nlohmann::json tReq = Only(kConPath);
    EXPECT_EQ("POST /nvrcgi/network/GetHttpsConCfg HTTP/1.1", tReq["request_line"]);
    EXPECT_EQ("0", LoggedHeader(tReq, "Content-Length"));
    EXPECT_EQ("", Body(tReq));
    // The query works before a login, so it carries no credentials.
    EXPECT_EQ("none", tReq["auth"]["result"]);
    EXPECT_EQ("http", tReq["listener"]);

    // over TLS at once; an answer without the port leaves the caller's
    ASSERT_TRUE(s_pRec->SetState({{"https", {{"enable", false}}}}));
    ASSERT_EQ(NET_OK, NET_GetHttpsInfo(Target(true), &t));
    EXPECT_EQ(0u, t.bEnable);
    AnswerNvr(kConPath, "<GetHttpsConCfgResp><Enable>true</Enable></GetHttpsConCfgResp>");
    // A value the recorder would not send: the answer above has no port element, and 1234 must
    // survive the call.
    t.nHttpsPort = 1234;
    ASSERT_EQ(NET_OK, NET_GetHttpsInfo(Target(), &t));
    EXPECT_EQ(1u, t.bEnable);
    EXPECT_EQ(1234, t.nHttpsPort);
    // The root element belongs to the settings answer, not to this query, so it is a parse error
    // even though the XML is well formed.
    AnswerNvr(kConPath, "<GetHttpsCfgResp/>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetHttpsInfo(Target(), &t));
}

TEST_F(HttpsRecorder, ServiceQueryRefusesAnAddressThatNamesNoRecorder)
{
    TConnectParm tV4Zero = Target();
    tV4Zero.tIpAddr.dwIPv4 = 0;
    // The IPv4 address is still set in this copy, but with the version switched to IPv6 the empty
    // IPv6 address is the one that counts.
    TConnectParm tV6Zero = Target();
    tV6Zero.tIpAddr.eIpVersion = NET_IP_VERSION_V6;
    TConnectParm tVersion2 = Target();
    tVersion2.tIpAddr.eIpVersion = 2;
    // A byte of the IPv6 address is set so that the refusal can be due only to the unknown
    // version, not to an empty address.
    tVersion2.tIpAddr.abyIPv6[15] = 1;
    TNetHttpsConInfo t = {7, 7};
    const struct {
        const char *pszCase;
        TConnectParm tParm;
        TNetHttpsConInfo *ptInfo;
    } atCases[] = {
        {"IPv4 0", tV4Zero, &t},
        {"IPv6 all zero", tV6Zero, &t},
        {"IP version 2", tVersion2, &t},
        {"no record", Target(), nullptr},
    };
    for (const auto &c : atCases) {
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetHttpsInfo(c.tParm, c.ptInfo)) << c.pszCase;
    }
    // The four calls fail before sending, and the record keeps its 7.
    EXPECT_TRUE(s_pRec->Requests().empty());
    EXPECT_EQ(7, t.nHttpsPort);
}

TEST_F(HttpsRecorder, ServiceQueryFollowsOneRedirectOverTlsToThePortOfTheSameAddress)
{
    // the recorder's own redirect to its HTTPS listener
    ASSERT_TRUE(s_pRec->SetState({{"https", {{"redirect", true}}}}));
    TNetHttpsConInfo t = {0, 0};
    ASSERT_EQ(NET_OK, NET_GetHttpsInfo(Target(), &t));
    EXPECT_EQ(1u, t.bEnable);
    EXPECT_EQ(s_pRec->HttpsPort(), t.nHttpsPort);
    std::vector<nlohmann::json> v = s_pRec->Requests(kConPath);
    ASSERT_EQ(2u, v.size());
    EXPECT_EQ("http", v[0]["listener"]);
    EXPECT_EQ(302, v[0]["answer"]["status"]);
    EXPECT_EQ("https", v[1]["listener"]);
    EXPECT_EQ(true, v[1]["tls"]);
    // The second request repeats the first one, request line included; the path is not taken from
    // the Location.
    EXPECT_EQ(v[0]["request_line"], v[1]["request_line"]);
    EXPECT_EQ("", Body(v[1]));

    // a Location that names another host: only its scheme and port are taken
    ASSERT_TRUE(s_pRec->SetState({{"https", {{"redirect", false}}}}));
    // Without this, the two requests of the first part would be counted with those of the second.
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_NE(0, s_pRec->Misbehave(kConPath, "redirect",
                                   {{"location", "https://192.0.2.7:" + std::to_string(s_pRec->HttpsPort()) + "/x"},
                                    {"times", 1}}));
    // Reset so that the port compared below must come from the second answer.
    t.nHttpsPort = 0;
    ASSERT_EQ(NET_OK, NET_GetHttpsInfo(Target(), &t));
    EXPECT_EQ(s_pRec->HttpsPort(), t.nHttpsPort);
    v = s_pRec->Requests(kConPath);
    ASSERT_EQ(2u, v.size());
    EXPECT_EQ("https", v[1]["listener"]);
    // The Location ended in /x, yet the path is the original one.
    EXPECT_EQ("POST /nvrcgi/network/GetHttpsConCfg HTTP/1.1", v[1]["request_line"]);
}

TEST_F(HttpsRecorder, ServiceQueryMakesNoThirdAttempt)
{
    // redirected to itself again and again: the second answer stands
    const std::string strBack = "http://127.0.0.1:" + std::to_string(s_pRec->Port()) + kConPath;
    // Three redirects are prepared although two requests are expected: a third attempt would be
    // redirected as well and would show up in the count.
    ASSERT_NE(0, s_pRec->Misbehave(kConPath, "redirect", {{"location", strBack}, {"times", 3}}));
    TNetHttpsConInfo t = {7, 7};
    // The 302 of the second answer is returned to the caller as the result, and the record stays
    // as it was.
    EXPECT_EQ(302, NET_GetHttpsInfo(Target(), &t));
    EXPECT_EQ(2u, s_pRec->Requests(kConPath).size());
    EXPECT_EQ(7, t.nHttpsPort);

    // a connection that is refused is not tried again, nor anywhere else
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(ERR_NET_CONNECT_FAILED, NET_GetHttpsInfo(LoopTarget(RefusingPort()), &t));
    // Nothing reached the recorder after the log was cleared, so the refused connection did not
    // lead to a send elsewhere.
    EXPECT_TRUE(s_pRec->Requests().empty());
    // the redirected send fails with its own code
    ASSERT_NE(0, s_pRec->Misbehave(kConPath, "redirect",
                                   {{"location", "https://127.0.0.1:" + std::to_string(RefusingPort()) + "/"},
                                    {"times", 1}}));
    // The caller gets the connect error of the second send, not the 302 that led to it.
    EXPECT_EQ(ERR_NET_CONNECT_FAILED, NET_GetHttpsInfo(Target(), &t));
}

// A second recorder is needed because the certificate is chosen when a recorder starts. Its
// redirect leads to its own HTTPS listener, where the handshake must fail.
TEST_F(HttpsRecorder, ServiceQueryVerifiesTheRedirectedPeer)
{
    // a recorder whose HTTPS listener shows a certificate that no trusted authority signed
    TRecSimOptions tOptions;
    tOptions.bExtraHttps = true;
    tOptions.strCertFile = s_pRec->CertDir() + "/selfsigned.pem";
    tOptions.strKeyFile = s_pRec->CertDir() + "/selfsigned.key";
    CRecSim cOther(tOptions);
    ASSERT_TRUE(cOther.Start()) << cOther.LastError();
    ASSERT_TRUE(cOther.SetState({{"https", {{"redirect", true}}}}));
    TNetHttpsConInfo t = {7, 7};
    EXPECT_EQ(ERR_NET_CREATE_SSL_FAILED, NET_GetHttpsInfo(LoopTarget(cOther.Port()), &t));
    const std::vector<nlohmann::json> v = cOther.Requests(kConPath);
    // Just the plain request is in the log: the TLS handshake broke off before the query was sent
    // again.
    ASSERT_EQ(1u, v.size());
    EXPECT_EQ("http", v[0]["listener"]);
    EXPECT_EQ(7, t.nHttpsPort);
}

// ---- the service's settings ----------------------------------------------------------------------------

TEST_F(HttpsRecorder, ServiceSwitchedWithItsOwnLogLines)
{
    const u32 dwHandle = Login();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetHttpsCfg(dwHandle, nullptr));
    // Login leaves the log empty, and the null record is refused before anything is sent.
    EXPECT_TRUE(s_pRec->Requests().empty());
    TNetHttpsCfg t;
    // The marker byte makes sure that the values checked below were written from the answer.
    memset(&t, 0x5A, sizeof(t));
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetHttpsCfg(dwHandle, &t));
    EXPECT_EQ(1u, t.bEnable);
    EXPECT_EQ(1u, t.bCrtExist);
    EXPECT_EQ(7u, t.dwInstallModeSupport);
    EXPECT_EQ(2, t.nCountryNameMin);
    EXPECT_EQ(5000, t.nValidDaysMax);
    EXPECT_EQ(32, t.nPasswordMax);
    EXPECT_EQ("", Request(Only(kCfgPath)));  // the envelope alone

    t.bEnable = 0;
    ASSERT_EQ(NET_OK, NET_SetHttpsCfg(dwHandle, t));
    EXPECT_EQ("SetHttpsCfgReq(Enable=false)", LoggedOutline(Only(kSetPath)));
    const std::string strLog = GetCapturedStdout();
    const std::string strHandle = std::to_string(dwHandle);
    EXPECT_THAT(strLog, HasSubstr("[NET_GetHttpsCfg] begin, dwHandle=" + strHandle + "\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetHttpsCfg] end, nRet=0\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_SetHttpsCfg] start, tHttpsCfg.bEnable=0\n"));
    // The two calls log differently: the read has a begin and an end line, the write just a start
    // line with the new value.
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_SetHttpsCfg] end")));

    // the recorder kept it: the settings and the query before a login say so
    TNetHttpsCfg tBack;
    memset(&tBack, 0, sizeof(tBack));
    ASSERT_EQ(NET_OK, NET_GetHttpsCfg(dwHandle, &tBack));
    EXPECT_EQ(0u, tBack.bEnable);
    // Enabled is set beforehand, so the 0 below has to come from the recorder.
    TNetHttpsConInfo tCon = {1, 0};
    ASSERT_EQ(NET_OK, NET_GetHttpsInfo(Target(), &tCon));
    EXPECT_EQ(0u, tCon.bEnable);
    // A value other than 0 and 1 is sent as enabled and reads back as 1.
    t.bEnable = 9;
    ASSERT_EQ(NET_OK, NET_SetHttpsCfg(dwHandle, t));
    ASSERT_EQ(NET_OK, NET_GetHttpsCfg(dwHandle, &tBack));
    EXPECT_EQ(1u, tBack.bEnable);

    // a limit without its max fails after what came before it was read
    AnswerNvr(kCfgPath, "<GetHttpsCfgResp><Enable>false</Enable><CapList><InstallMode opt=\"CSR\"/>"
                        "<CountryName min=\"2\" max=\"3\"/><ProvinceName min=\"1\"/></CapList></GetHttpsCfgResp>");
    // The fields are stored as they are parsed. Enable goes from 1 to 0, the CSR mode alone gives
    // 4 where there was 7, and the country limit becomes 3. The province limit has no max and
    // stops the parsing, so the password limit keeps the 32 of the read before. A caller must not
    // take the record as unchanged after a parse error.
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetHttpsCfg(dwHandle, &tBack));
    EXPECT_EQ(0u, tBack.bEnable);
    EXPECT_EQ(4u, tBack.dwInstallModeSupport);
    EXPECT_EQ(3, tBack.nCountryNameMax);
    EXPECT_EQ(32, tBack.nPasswordMax);
}

// ---- certificates --------------------------------------------------------------------------------------

TEST_F(HttpsRecorder, ImportedCertificateIsDescribedAndDeleted)
{
    const u32 dwHandle = Login();
    // The log settings belong to the whole module and not to a session, so the levels raised here
    // are put back to 2 below, before the checks that may end the test.
    TDebugLogModule *ptMod = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    ptMod->nStdoutLevel = 5;  // received packets too
    ptMod->nRecordLevel = 5;
    CaptureStdout();
    const int nCrtLen = static_cast<int>(s_tFiles.strCrt.size());
    const int nKeyLen = static_cast<int>(s_tFiles.strKey.size());
    ASSERT_EQ(NET_OK, NET_ImportHttpsCrt(dwHandle, CrtData(&s_tFiles.strCrt, nCrtLen, &s_tFiles.strKey, nKeyLen)));
    TNetHttpsCrtDetails t;
    // The marker shows later which fields the details call did not write.
    memset(&t, 'Z', sizeof(t));
    ASSERT_EQ(NET_OK, NET_GetHttpsCrtDetails(dwHandle, &t));
    const std::string strLog = GetCapturedStdout();
    ptMod->nStdoutLevel = 2;
    ptMod->nRecordLevel = 2;

    // the texts arrived whole: openssl reads the certificate the recorder logged
    const nlohmann::json tReq = Only(kImportPath);
    const std::string strRequest = Request(tReq);
    // The text is cut out between its tags: 9 is the length of the opening tag, so the start moves
    // 9 to the right and the length shrinks by the same 9.
    const std::string strSentCrt =
        strRequest.substr(strRequest.find("<CrtData>") + 9, strRequest.find("</CrtData>") - strRequest.find("<CrtData>") - 9);
    EXPECT_EQ(s_tFiles.strCrt, strSentCrt);
    const std::string strSubject = "subject=C = CN, ST = Zhejiang, L = Hangzhou, O = Demo Org, OU = Video, "
                                   "CN = rec.example, emailAddress = ops@example.com\n";
    EXPECT_EQ(strSubject, RunWithInput("openssl x509 -noout -subject", strSentCrt));
    EXPECT_EQ("<HttpsImportCrtReq>\n\t<CrtData>" + s_tFiles.strCrt + "</CrtData>\n\t<CrtDataLen>" +
                  std::to_string(nCrtLen) + "</CrtDataLen>\n\t<KeyData>" + s_tFiles.strKey +
                  "</KeyData>\n\t<KeyDataLen>" + std::to_string(nKeyLen) + "</KeyDataLen>\n</HttpsImportCrtReq>\n",
              strRequest);

    // what the certificate says
    for (const TNetHttpsCrtInfo *pt : {&t.tIssuerInfo, &t.tIssueToInfo}) {
        // The certificate is self-signed, so the same names are expected for issuer and subject.
        EXPECT_STREQ("CN", pt->szCountryName);
        EXPECT_STREQ("Zhejiang", pt->szProvinceName);
        EXPECT_STREQ("Hangzhou", pt->szLocalityName);
        EXPECT_STREQ("Demo Org", pt->szOrgName);
        EXPECT_STREQ("Video", pt->szUnitName);
        EXPECT_STREQ("rec.example", pt->szCommonName);
        EXPECT_STREQ("ops@example.com", pt->szEmailAddress);
        // The details have no password; the marker is still there, so the call leaves this field
        // alone.
        EXPECT_EQ('Z', pt->szPassword[0]);
    }
    // openssl prints these dates as date, space, time and a final Z. The SDK's text is the same
    // without the Z, which is added before comparing.
    const std::string strDates = RunWithInput("openssl x509 -noout -startdate -enddate -dateopt iso_8601", strSentCrt);
    EXPECT_THAT(strDates, HasSubstr(std::string("notBefore=") + t.szValidityFrom + "Z\n"));
    EXPECT_THAT(strDates, HasSubstr(std::string("notAfter=") + t.szValidityTo + "Z\n"));

    // the SDK's log, packets included, never holds the key
    EXPECT_THAT(strLog, HasSubstr("[NET_ImportHttpsCrt] begin, dwHandle=" + std::to_string(dwHandle) + "\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_ImportHttpsCrt] end, nRet=0\n"));
    EXPECT_THAT(strLog, HasSubstr("GetHttpsCrtDetailsResp"));
    // The first line of a PEM key is a fixed header, so the sample starts after the first line
    // break: 40 characters of the key's own data, which could not be in the log by chance.
    const std::string strKeyLine = s_tFiles.strKey.substr(s_tFiles.strKey.find('\n') + 1, 40);
    EXPECT_THAT(strLog, Not(HasSubstr(strKeyLine)));

    // deleted: no certificate to describe
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_DelHttpsCrt(dwHandle));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[NET_DelHttpsCrt] end, nRet=0\n"));
    EXPECT_EQ("", Request(Only(kDelPath)));
    TNetHttpsCfg tCfg;
    // The settings are read as a second witness that the certificate is gone; after that, both
    // describing and deleting it return the recorder's 201.
    ASSERT_EQ(NET_OK, NET_GetHttpsCfg(dwHandle, &tCfg));
    EXPECT_EQ(0u, tCfg.bCrtExist);
    EXPECT_EQ(201, NET_GetHttpsCrtDetails(dwHandle, &t));
    EXPECT_EQ(201, NET_DelHttpsCrt(dwHandle));
}

TEST_F(HttpsRecorder, ImportSendsWhatTheCallerGivesAsGiven)
{
    const u32 dwHandle = Login();
    const std::string &strCrt = s_tFiles.strCrt;
    // The part of the request that the cases with a certificate share, up to where the stated
    // length follows.
    const std::string strAlone = "<HttpsImportCrtReq>\n\t<CrtData>" + strCrt + "</CrtData>\n\t<CrtDataLen>";
    // The stated lengths are just numbers in the message: 5, -1 and 0 go out as given while the
    // texts are sent whole. A length without its text is dropped, as with the 99 in the first
    // case, and with neither text the request is an empty element that the recorder refuses with
    // 201. A key that does not fit the certificate is also refused by the recorder, not by the
    // SDK.
    const struct {
        const char *pszCase;
        TNetHttpsCrtData tData;
        int nRet;
        std::string strRequest;
    } atCases[] = {
        {"no key", CrtData(&strCrt, 5, nullptr, 99), NET_OK, strAlone + "5</CrtDataLen>\n</HttpsImportCrtReq>\n"},
        {"neither", CrtData(nullptr, 5, nullptr, 6), 201, "<HttpsImportCrtReq/>\n"},
        {"stated lengths kept", CrtData(&strCrt, -1, &s_tFiles.strKey, 0), NET_OK,
         strAlone + "-1</CrtDataLen>\n\t<KeyData>" + s_tFiles.strKey + "</KeyData>\n\t<KeyDataLen>0</KeyDataLen>\n"
                    "</HttpsImportCrtReq>\n"},
        {"a key of another certificate", CrtData(&strCrt, 1, &s_tFiles.strOtherKey, 1), 201, ""},
    };
    for (const auto &c : atCases) {
        ASSERT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(c.nRet, NET_ImportHttpsCrt(dwHandle, c.tData)) << c.pszCase;
        const std::string strRequest = Request(Only(kImportPath));
        // A case without an expected request is checked for its return code and for well-formed
        // XML.
        if (!c.strRequest.empty()) {
            EXPECT_EQ(c.strRequest, strRequest) << c.pszCase;
        }
        EXPECT_TRUE(WellFormed(Body(Only(kImportPath)))) << c.pszCase;
    }

    // a message that cannot fit its 5 MB block is not sent
    ASSERT_TRUE(s_pRec->ClearLog());
    // The text alone is as long as the 5 MB block, so there is no room left for the head and the
    // tags.
    const std::string strHuge(5 * 1024 * 1024, 'A');
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_ImportHttpsCrt(dwHandle, CrtData(&strHuge, 1, nullptr, 0)));
    EXPECT_TRUE(s_pRec->Requests().empty());
    // one that fits goes out whole (the recorder refuses what is no certificate)
    const std::string strLarge(1024 * 1024, 'A');
    // The stated length of 1 does not shorten the text: the whole 1 MB is found in the request.
    EXPECT_EQ(201, NET_ImportHttpsCrt(dwHandle, CrtData(&strLarge, 1, nullptr, 0)));
    EXPECT_THAT(Request(Only(kImportPath)), HasSubstr("<CrtData>" + strLarge + "</CrtData>"));
}

// A complete record for creating a certificate. The memset ends the texts and clears what is not
// set below.
TNetHttpsCrtInfo CrtInfo()
{
    TNetHttpsCrtInfo t;
    memset(&t, 0, sizeof(t));
    strcpy(t.szCountryName, "CN");
    strcpy(t.szProvinceName, "Zhejiang");
    strcpy(t.szLocalityName, "Hangzhou");
    // The SDK takes its texts in GBK, so the UTF-8 literal is converted first; on the wire it must
    // be UTF-8 again.
    strcpy(t.szOrgName, Gbk("\xE8\xA7\x86\xE9\xA2\x91 Org").c_str());
    strcpy(t.szUnitName, "Video");
    strcpy(t.szCommonName, "rec.example");
    strcpy(t.szEmailAddress, "ops@example.com");
    t.nValidDays = 365;
    strcpy(t.szPassword, "Crt-Pass#1");
    return t;
}

TEST_F(HttpsRecorder, CreatedCertificateIsAskedForInTheRecorderOrder)
{
    const u32 dwHandle = Login();
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_CreateHttpsCrt(dwHandle, CrtInfo()));
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_CreateHttpsCrt] begin, dwHandle=" + std::to_string(dwHandle) + "\n"));
    // Creating logs its begin line but no end line, unlike importing and deleting.
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_CreateHttpsCrt] end")));
    const nlohmann::json tReq = Only(kCreatePath);
    // The elements have an order of their own: locality comes before province and common name
    // before unit name, whatever order the record was filled in.
    EXPECT_EQ("HttpsCreateCrtReq(CountryName=CN,LocalityName=Hangzhou,ProvinceName=Zhejiang,"
              "OrgName=\xE8\xA7\x86\xE9\xA2\x91 Org,CommonName=rec.example,UnitName=Video,"
              "EmailAddress=ops@example.com,ValidDays=365,Password=Crt-Pass#1)",
              LoggedOutline(tReq));

    // the recorder made it from those fields
    TNetHttpsCrtDetails t;
    memset(&t, 0, sizeof(t));
    ASSERT_EQ(NET_OK, NET_GetHttpsCrtDetails(dwHandle, &t));
    // The name has made the full round: GBK to UTF-8 in the request, then back to GBK in the
    // details.
    EXPECT_STREQ(CrtInfo().szOrgName, t.tIssueToInfo.szOrgName);
    EXPECT_STREQ("Zhejiang", t.tIssuerInfo.szProvinceName);
    // 19 characters are a date and a time with a space between them: 10 + 1 + 8.
    EXPECT_EQ(19u, strlen(t.szValidityFrom));

    // empty fields: every element is still sent
    ASSERT_TRUE(s_pRec->ClearLog());
    TNetHttpsCrtInfo tEmpty;
    memset(&tEmpty, 0, sizeof(tEmpty));
    tEmpty.nValidDays = 1;
    ASSERT_EQ(NET_OK, NET_CreateHttpsCrt(dwHandle, tEmpty));
    EXPECT_EQ("HttpsCreateCrtReq(CountryName=,LocalityName=,ProvinceName=,OrgName=,CommonName=,UnitName=,"
              "EmailAddress=,ValidDays=1,Password=)",
              LoggedOutline(Only(kCreatePath)));
    // the recorder's own refusal comes back
    tEmpty.nValidDays = 0;
    // Zero days is not checked by the SDK; the request goes out and the recorder's code is
    // returned.
    EXPECT_EQ(201, NET_CreateHttpsCrt(dwHandle, tEmpty));

    // subject texts are converted, the password goes as its bytes
    ASSERT_TRUE(s_pRec->ClearLog());
    TNetHttpsCrtInfo tGbk = CrtInfo();
    const std::string strGbkWord = Gbk("\xE8\xA7\x86");
    // These bytes are GBK and are not converted, so the body mixes two encodings. That is why the
    // raw body is searched below instead of the parsed request.
    strcpy(tGbk.szPassword, ("Pw-" + strGbkWord).c_str());
    (void)NET_CreateHttpsCrt(dwHandle, tGbk);  // the recorder reads no such document
    const std::string strBody = Body(Only(kCreatePath));
    EXPECT_THAT(strBody, HasSubstr("<OrgName>\xE8\xA7\x86\xE9\xA2\x91 Org</OrgName>"));
    EXPECT_THAT(strBody, HasSubstr("<Password>Pw-" + strGbkWord + "</Password>"));
}

TEST_F(HttpsRecorder, DetailsAnswersThatFailOrCutTheirTexts)
{
    const u32 dwHandle = Login();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetHttpsCrtDetails(dwHandle, nullptr));
    EXPECT_TRUE(s_pRec->Requests().empty());
    // The common name has 70 characters and the organisation 30 + 6 + 40 = 76 bytes of UTF-8, so
    // both are longer than the 64 that are taken.
    const std::string strIssuer = "<IssuerInfo><CountryName>CN</CountryName><CommonName>" + std::string(70, 'c') +
                                  "</CommonName><OrgName>" + std::string(30, 'o') + "\xE8\xA7\x86\xE9\xA2\x91" +
                                  std::string(40, 'o') + "</OrgName></IssuerInfo>";
    TNetHttpsCrtDetails t;
    memset(&t, 'Z', sizeof(t));
    AnswerNvr(kDetailsPath, "<GetHttpsCrtDetailsResp>" + strIssuer + "</GetHttpsCrtDetailsResp>");
    // The second subject is missing and the call fails, but the issuer was stored before that: its
    // common name is cut from 70 to 64, the absent province is an empty string, and the other
    // subject still has the marker.
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetHttpsCrtDetails(dwHandle, &t));
    EXPECT_EQ(std::string(64, 'c'), t.tIssuerInfo.szCommonName);
    EXPECT_STREQ("", t.tIssuerInfo.szProvinceName);
    EXPECT_EQ('Z', t.tIssueToInfo.szCountryName[0]);

    // An empty subject element is enough for success; its texts become empty strings.
    AnswerNvr(kDetailsPath, "<GetHttpsCrtDetailsResp>" + strIssuer + "<IssueToInfo/></GetHttpsCrtDetailsResp>");
    ASSERT_EQ(NET_OK, NET_GetHttpsCrtDetails(dwHandle, &t));
    // 64 bytes of UTF-8 taken, then converted: the two characters are four bytes in GBK
    EXPECT_EQ(std::string(30, 'o') + Gbk("\xE8\xA7\x86\xE9\xA2\x91") + std::string(28, 'o'), t.tIssuerInfo.szOrgName);
    EXPECT_STREQ("", t.tIssueToInfo.szCountryName);
    // The validity dates may be missing without an error, and their fields are then left as they
    // were, so a caller has to clear the record first.
    EXPECT_EQ('Z', t.szValidityFrom[0]);
}

// Texts of exactly 64 characters in the seven fields of both subjects mark the upper end: they
// must arrive uncut and without spilling into a neighbour.
TEST_F(HttpsRecorder, FullDetailsOfBothSubjectsAreRead)
{
    const u32 dwHandle = Login();
    std::string strSubject;
    for (const char *pszName :
         {"CountryName", "ProvinceName", "LocalityName", "OrgName", "UnitName", "CommonName", "EmailAddress"}) {
        // The same seven elements serve for both subjects, so the checks can pick a field from
        // either.
        strSubject += std::string("<") + pszName + ">" + std::string(64, 'x') + "</" + pszName + ">";
    }
    AnswerNvr(kDetailsPath, "<GetHttpsCrtDetailsResp><IssuerInfo>" + strSubject + "</IssuerInfo><IssueToInfo>" +
                                strSubject + "</IssueToInfo><ValidityFrom>2026-01-01 00:00:00</ValidityFrom>" +
                                "<ValidityTo>2036-01-01 00:00:00</ValidityTo></GetHttpsCrtDetailsResp>");
    TNetHttpsCrtDetails t;
    memset(&t, 0, sizeof(t));
    ASSERT_EQ(NET_OK, NET_GetHttpsCrtDetails(dwHandle, &t));
    // The 64 characters are followed by the terminating zero, so the field needs at least 65
    // bytes.
    EXPECT_EQ(std::string(64, 'x'), t.tIssuerInfo.szCountryName);
    EXPECT_EQ(std::string(64, 'x'), t.tIssueToInfo.szEmailAddress);
    EXPECT_STREQ("2036-01-01 00:00:00", t.szValidityTo);
}

}  // namespace
