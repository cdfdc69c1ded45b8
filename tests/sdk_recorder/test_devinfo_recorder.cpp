// The capability, language and summer-time queries against the demo recorder
// over HTTP and HTTPS: what goes on the wire, the camera fallback, redirects
// and a device that speaks only HTTPS.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/devinfo/devinfoxml.h"
#include "core/http/httpapp.h"
#include "core/memory/memmgr.h"
#include "netsdk.h"
#include "recsim_suite.h"
#include "recsimlogin.h"

namespace {

// Requests(), AddAnswer() and Misbehave() take these paths as keys. What the client really sends
// for the recorder's capability query is compared with NvrCapQueryPath() instead.
const char kCapPath[] = "/nvrcgi/getcap";
const char kCameraCapPath[] = "/vxsapi/getcap";
// Single slashes are enough as a key: the client sends this path with doubled slashes, as
// LanguagesOfTheDevice checks, and the recorder still matches it to this form.
const char kLangPath[] = "/nvrcgi/system/GetCurLang";

std::string Header(const nlohmann::json &tEntry, const std::string &strName)
{
    for (const nlohmann::json &t : tEntry["headers"]) {
        if (t[0].get<std::string>() == strName) {
            return t[1].get<std::string>();
        }
    }
    return "<none>";
}

// A bare head: POST, Content-Length 0, no body, no credential.
void ExpectBareHead(const nlohmann::json &tEntry)
{
    EXPECT_EQ("POST", tEntry["method"]);
    EXPECT_EQ("0", Header(tEntry, "Content-Length"));
    EXPECT_EQ(0, tEntry["length"].get<int>());
    // value() falls back to an empty string, so an entry logged without a "body" key passes as
    // well.
    EXPECT_EQ("", tEntry.value("body", std::string()));
    EXPECT_EQ("none", tEntry["auth"]["result"]);
}

// All tests of the suite share one recorder with a plain and an HTTPS listener, so state, answers
// and log entries made by a test stay until ClearLog() or Reset() removes them.
class DevInfoRecorder : public CRecSimSuite<::testing::Test> {
protected:
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        tOptions.bExtraHttps = true;
        // NET_Init() runs only if the recorder started. s_bStarted is true only when both
        // succeeded.
        s_bStarted = StartRecorder(tOptions) && NET_Init() == NET_OK;
        // The CA file is a static setting of the HTTP client. It lets the client verify the
        // recorder's own certificate, and TearDownTestSuite() clears it again so that it does not
        // outlive the suite.
        CHttpApp::SetCaFile(s_pRec->CaFile().c_str());
    }
    static void TearDownTestSuite()
    {
        CHttpApp::SetCaFile(nullptr);
        NET_Cleanup();
        StopRecorder();
    }
    void SetUp() override
    {
        // A fatal failure in SetUp() makes gtest skip the test body, so no test runs against a
        // recorder that is not there.
        ASSERT_TRUE(RecorderReady());
    }

    static TConnectParm Target(bool bHttps)
    {
        // Port and flag have to change together, because each listener speaks only one of the two
        // protocols.
        return RecSimTarget(bHttps ? s_pRec->HttpsPort() : s_pRec->Port(), bHttps);
    }
    // The strings equal the log's "listener" values, so they serve both as expected value and as
    // failure label.
    static const char *Name(bool bHttps) { return bHttps ? "https" : "http"; }

};

TEST_F(DevInfoRecorder, CapabilitiesOfARecorder)
{
    for (bool bHttps : {false, true}) {
        ASSERT_TRUE(s_pRec->ClearLog());
        TNetNvrCap tCap;
        // The nonzero fill keeps memory the call left untouched from passing easily for a value it
        // parsed.
        memset(&tCap, 0x5A, sizeof(tCap));
        ASSERT_EQ(NET_OK, NET_GetNvrCapEx(Target(bHttps), &tCap)) << Name(bHttps);
        const std::vector<nlohmann::json> v = s_pRec->Requests();
        // One request means the recorder's answer was enough; a fallback to the camera form would
        // make it two.
        ASSERT_EQ(1u, v.size()) << Name(bHttps);
        EXPECT_EQ(NvrCapQueryPath(), v[0]["path"]) << Name(bHttps);
        EXPECT_EQ(Name(bHttps), v[0]["listener"]);
        ExpectBareHead(v[0]);
        // as the recorder's default state says
        EXPECT_STREQ("SCN-R16 demo recorder", tCap.szDevModel);
        EXPECT_EQ(16, tCap.nChnNum);
        EXPECT_EQ(2, tCap.nNetIfNum);
        EXPECT_EQ(4, tCap.nPubSecMax);
        EXPECT_EQ(1u, tCap.bActive);
        EXPECT_EQ(1u, tCap.bScenaraProShow);
        EXPECT_EQ(0u, tCap.bTrel);
        EXPECT_EQ(1u, tCap.bRemoteControl);
        EXPECT_EQ(0u, tCap.bIllegalActivitySnap);
        EXPECT_EQ(static_cast<u32>(NET_DEVCLASS_NVR), tCap.eDevClass);
        // The value depends on the form that answered: 2 here, 1 in the camera test, and 0 after a
        // redirect to a device without channels.
        EXPECT_EQ(2u, tCap.eConnDevType) << "the recorder form answered";
    }
    // The plain-HTTP form of the call.
    TNetNvrCap tCap;
    // This form takes a bare IPv4 address and port, both in network byte order, and has no way to
    // ask for HTTPS.
    EXPECT_EQ(NET_OK, NET_GetNvrCap(htonl(INADDR_LOOPBACK), htons(s_pRec->Port()), &tCap));
    EXPECT_EQ(16, tCap.nChnNum);
}

// The two ways into the camera fallback: the recorder's query fails outright, or it is answered
// but reports zero channels.
struct TCameraCase {
    const char *pszRecorderForm; // what the camera answers to the recorder's query: null for its 404 page
    bool bPtz;
    u32 eDevClass;
};

TEST_F(DevInfoRecorder, ACameraIsAskedInItsOwnForm)
{
    const TCameraCase atCases[] = {
        {nullptr, false, NET_DEVCLASS_IPC},
        {"<capinfo><ChnNum>0</ChnNum><Rec>false</Rec></capinfo>", true, NET_DEVCLASS_PTZ},
    };
    for (bool bHttps : {false, true}) {
        for (const TCameraCase &t : atCases) {
            // Needed in every round: the answer added for the second case would otherwise still be
            // there when the first case runs again over HTTPS, and the count of two requests needs
            // an empty log.
            ASSERT_TRUE(s_pRec->Reset());
            // The expected values come from here: videosourcenum 2 becomes nChnNum 2, and ptz
            // decides between NET_DEVCLASS_PTZ and NET_DEVCLASS_IPC.
            ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}},
                                          {"camera", {{"capabilities", {{"videosourcenum", 2}, {"ptz", t.bPtz}}}}}}));
            if (t.pszRecorderForm != nullptr) {
                ASSERT_TRUE(s_pRec->AddAnswer({{"method", "POST"}, {"path", kCapPath}, {"device", {"ipc"}},
                                               {"auth", "none"}, {"body", t.pszRecorderForm}}));
            }
            TNetNvrCap tCap;
            ASSERT_EQ(NET_OK, NET_GetNvrCapEx(Target(bHttps), &tCap)) << Name(bHttps);
            const std::vector<nlohmann::json> v = s_pRec->Requests();
            ASSERT_EQ(2u, v.size()) << Name(bHttps);
            EXPECT_EQ(NvrCapQueryPath(), v[0]["path"]);
            // Only the start of the path is compared; whatever follows it is left unchecked.
            EXPECT_EQ(kCameraCapPath, v[1]["path"].get<std::string>().substr(0, strlen(kCameraCapPath)));
            EXPECT_EQ(2, tCap.nChnNum);
            EXPECT_EQ(t.eDevClass, tCap.eDevClass);
            EXPECT_EQ(1u, tCap.eConnDevType) << "the camera form answered";
            // In the second case the recorder form said Rec false, so a 1 here shows that its
            // value does not survive the camera form.
            EXPECT_EQ(1u, tCap.bRec);
        }
    }
    // A recorder without channels is asked in the camera form too; it does not know it.
    ASSERT_TRUE(s_pRec->Reset());
    ASSERT_TRUE(s_pRec->SetState({{"capabilities", {{"ChnNum", 0}}}}));
    TNetNvrCap tCap;
    // The failed camera query decides the result, yet tCap is written all the same: it starts
    // uninitialised and bRec is 1 below.
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetNvrCapEx(Target(false), &tCap));
    EXPECT_EQ(1u, s_pRec->Requests(kCameraCapPath).size());
    EXPECT_EQ(1u, tCap.bRec);
}

TEST_F(DevInfoRecorder, OneRedirectIsFollowedWithoutTheCameraForm)
{
    const std::string strTo = "https://127.0.0.1:" + std::to_string(s_pRec->HttpsPort()) + "/";
    // Zero channels would normally bring on the camera query, as the test above shows. That makes
    // its absence after a redirect visible.
    ASSERT_TRUE(s_pRec->SetState({{"capabilities", {{"ChnNum", 0}}}}));
    // With times 1 only the first request is redirected; the second, on the HTTPS listener, gets
    // the real answer.
    ASSERT_NE(0, s_pRec->Misbehave(kCapPath, "redirect", {{"location", strTo + "nvrcgi/getcap"}, {"times", 1}}));
    TNetNvrCap tCap;
    ASSERT_EQ(NET_OK, NET_GetNvrCapEx(Target(false), &tCap));
    std::vector<nlohmann::json> v = s_pRec->Requests();
    ASSERT_EQ(2u, v.size());
    EXPECT_EQ("http", v[0]["listener"]);
    EXPECT_EQ("https", v[1]["listener"]);
    EXPECT_EQ(NvrCapQueryPath(), v[1]["path"]);
    ExpectBareHead(v[1]);
    EXPECT_EQ(0, tCap.nChnNum);
    EXPECT_EQ(0u, tCap.eConnDevType);

    // A second redirect is not followed.
    ASSERT_TRUE(s_pRec->Reset());
    ASSERT_NE(0, s_pRec->Misbehave(kCapPath, "redirect", {{"location", strTo}, {"times", 2}}));
    // The redirect is keyed by path, so it meets the client on both listeners. The second 302
    // comes back as the result of the call.
    EXPECT_EQ(302, NET_GetNvrCapEx(Target(false), &tCap));
    EXPECT_EQ(2u, s_pRec->Requests().size());

    // Nor is one received over HTTPS, which names no target the client would go to.
    ASSERT_TRUE(s_pRec->Reset());
    ASSERT_NE(0, s_pRec->Misbehave(kCapPath, "redirect", {{"location", strTo}, {"times", 1}}));
    EXPECT_EQ(302, NET_GetNvrCapEx(Target(true), &tCap));
    EXPECT_EQ(1u, s_pRec->Requests().size());

    // The language query follows one as well; its plain-HTTP form hands it back.
    ASSERT_TRUE(s_pRec->Reset());
    // The location names only the root, yet both requests arrive under the language path: the
    // client takes the target from the location and keeps its own path.
    ASSERT_NE(0, s_pRec->Misbehave(kLangPath, "redirect", {{"location", strTo}, {"times", 1}}));
    TNetGuiLangInfo tLang;
    EXPECT_EQ(NET_OK, NET_GetGuiLangInfoEx(Target(false), &tLang));
    EXPECT_EQ(2u, s_pRec->Requests(kLangPath).size());
    ASSERT_NE(0, s_pRec->Misbehave(kLangPath, "redirect", {{"location", strTo}, {"times", 1}}));
    EXPECT_EQ(302, NET_GetGuiLangInfo(htonl(INADDR_LOOPBACK), htons(s_pRec->Port()), &tLang));
    // The log was not cleared in between: two requests from the followed redirect plus one from
    // the plain form make three.
    EXPECT_EQ(3u, s_pRec->Requests(kLangPath).size());
}

TEST_F(DevInfoRecorder, LanguagesOfTheDevice)
{
    ASSERT_TRUE(s_pRec->SetState({{"language", {{"supported", {"english", "korean"}}, {"current", "korean"}}}}));
    for (bool bHttps : {false, true}) {
        ASSERT_TRUE(s_pRec->ClearLog());
        TNetGuiLangInfo tLang = {0, 0};
        ASSERT_EQ(NET_OK, NET_GetGuiLangInfoEx(Target(bHttps), &tLang)) << Name(bHttps);
        // The languages are bits added together: korean alone is 256, as eCurLang shows, so
        // english contributes 4 and 256 + 4 = 260.
        EXPECT_EQ(260u, tLang.dwSupportLang);
        EXPECT_EQ(256u, tLang.eCurLang);
        const std::vector<nlohmann::json> v = s_pRec->Requests();
        ASSERT_EQ(1u, v.size());
        EXPECT_EQ("//nvrcgi//system//GetCurLang", v[0]["path"]);
        ExpectBareHead(v[0]);
    }
    TNetGuiLangInfo tLang = {0, 0};
    ASSERT_EQ(NET_OK, NET_GetGuiLangInfo(htonl(INADDR_LOOPBACK), htons(s_pRec->Port()), &tLang));
    EXPECT_EQ(260u, tLang.dwSupportLang);
    // An answer without the language element.
    ASSERT_TRUE(s_pRec->AddAnswer({{"method", "POST"}, {"path", kLangPath}, {"auth", "none"},
                                   {"body", "<GetCurLangResp/>"}}));
    // The added answer carries no count and serves both calls. A well-formed answer without the
    // element is an error, not an empty set of languages.
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetGuiLangInfoEx(Target(false), &tLang));
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetGuiLangInfo(htonl(INADDR_LOOPBACK), htons(s_pRec->Port()), &tLang));
}

TEST_F(DevInfoRecorder, BadArgumentsReachNoDevice)
{
    TNetNvrCap tCap;
    TNetGuiLangInfo tLang;
    TConnectParm tNoV4 = Target(false);
    tNoV4.tIpAddr.dwIPv4 = 0;
    TConnectParm tNoV6 = Target(false);
    // Only the version is switched; no IPv6 address is filled in.
    tNoV6.tIpAddr.eIpVersion = NET_IP_VERSION_V6;
    TConnectParm tBadVersion = Target(false);
    tBadVersion.tIpAddr.eIpVersion = 2;
    for (const TConnectParm &t : {tNoV4, tNoV6, tBadVersion}) {
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetNvrCapEx(t, &tCap));
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetGuiLangInfoEx(t, &tLang));
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetNvrCapEx(Target(false), nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetGuiLangInfoEx(Target(false), nullptr));
    const u16 wPort = htons(s_pRec->Port());
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetNvrCap(0, wPort, &tCap));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetNvrCap(htonl(INADDR_LOOPBACK), wPort, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetGuiLangInfo(0, wPort, &tLang));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetGuiLangInfo(htonl(INADDR_LOOPBACK), wPort, nullptr));
    // One check covers every call above: a refusal made only after sending would leave an entry
    // here.
    EXPECT_TRUE(s_pRec->Requests().empty());
}

TEST_F(DevInfoRecorder, SummerTimeOfALoggedInSession)
{
    std::string strBlock;
    ASSERT_EQ(NET_OK, RecSimLogin(Target(false), "admin", "Demo@1234", true, &strBlock));
    CAutoMem cMem(MEMTYPE_1K);
    ASSERT_NE(nullptr, cMem.Get());
    // strBlock is the session's block from the login; the request has to carry it to be accepted
    // as "session" below.
    ASSERT_TRUE(BuildXmlGetSummerInfo(cMem.Get(), strBlock.c_str(), 2027));
    CHttpApp cHttp;
    // The same buffer carries the request out and the answer back, so the request text is gone
    // once Post() returns.
    ASSERT_EQ(NET_OK, cHttp.Post(Target(false), cMem.Get(), MEMTYPE_1K, nullptr, TRUE));
    TNetSummerInfo tSummer;
    memset(&tSummer, 0, sizeof(tSummer));
    ASSERT_TRUE(ParseXmlGetSummerInfo(cMem.Get(), &tSummer));
    // last Sunday of March 02:00 at UTC+1, last Sunday of October 03:00 summer time
    EXPECT_EQ(1u, tSummer.bEnable);
    EXPECT_EQ(60, tSummer.nOffSet);
    EXPECT_STREQ("2027-03-28T02:00:00", tSummer.tBegin.szLocalTime);
    // 02:00 at UTC+1 is 01:00Z. The end, 03:00 with the 60 minutes added (UTC+2), is 01:00Z too,
    // so the two time stamps lie exactly 217 days apart: 18748800 seconds.
    EXPECT_STREQ("2027-03-28T01:00:00Z", tSummer.tBegin.szUTCTime);
    EXPECT_EQ(1806195600u, tSummer.tBegin.dwTimeStamp);
    EXPECT_STREQ("2027-10-31T01:00:00Z", tSummer.tEnd.szUTCTime);
    EXPECT_EQ(1824944400u, tSummer.tEnd.dwTimeStamp);
    const std::vector<nlohmann::json> v = s_pRec->Requests("/nvrcgi/system/GetSummerInfo");
    ASSERT_EQ(1u, v.size());
    EXPECT_EQ("GetSummerInfoReq", v[0]["element"]);
    EXPECT_EQ("session", v[0]["auth"]["result"]);
}

// The client's order: plain HTTP first, HTTPS when the device closed the plain connection.
TEST_F(DevInfoRecorder, HttpsOnlyDeviceClosesPlainConnections)
{
    TRecSimOptions tOptions;
    tOptions.bHttps = true;
    // Reusing the shared recorder's certificate keeps the CA file set in SetUpTestSuite() valid
    // for this second recorder.
    tOptions.strCertFile = s_pRec->CertDir() + "/server.pem";
    tOptions.strKeyFile = s_pRec->CertDir() + "/server.key";
    CRecSim cHttpsOnly(tOptions);
    ASSERT_TRUE(cHttpsOnly.Start()) << cHttpsOnly.LastError();
    TConnectParm tTarget = RecSimTarget(cHttpsOnly.Port(), false);
    TNetNvrCap tCap;
    TNetGuiLangInfo tLang;
    EXPECT_EQ(ERR_NET_CONNECT_CLOSED, NET_GetNvrCapEx(tTarget, &tCap));
    EXPECT_EQ(ERR_NET_CONNECT_CLOSED, NET_GetGuiLangInfoEx(tTarget, &tLang));
    // Address and port stay the same; only the flag changes, which is all a client has to do for
    // its second attempt.
    tTarget.bEnableHttps = 1;
    EXPECT_EQ(NET_OK, NET_GetNvrCapEx(tTarget, &tCap));
    EXPECT_EQ(2u, tCap.eConnDevType);
    EXPECT_EQ(NET_OK, NET_GetGuiLangInfoEx(tTarget, &tLang));
}

}  // namespace
