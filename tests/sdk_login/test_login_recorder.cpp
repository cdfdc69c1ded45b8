// Login, logout, activation and the push channel's access request against the demo recorder,
// which checks every login's credential by computing it itself.
#include <arpa/inet.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/login/netlogin.h"
#include "api/push/wsaccess.h"
#include "core/http/httpapp.h"
#include "login_fixture.h"
#include "recsim_suite.h"

namespace {

// Runs logins, activations, logouts and the websocket access request against a live demo recorder,
// then checks both the SDK's results and the recorder's own request log. A login is two posts: one
// fetches an authentication id, the next sends a credential built on that id, which the recorder
// recomputes. Tests empty the log or ask for one path so that their counts cover the call in
// question, and they steer the recorder with Misbehave for faults and AddAnswer for canned bodies.
// Session() shows what the SDK kept, so log and record can be compared.
const char kAuthIdPath[] = "/nvrcgi/system/GetAuthenticationid";
const char kLoginPath[] = "/nvrcgi/system/Login";
const char kActivePath[] = "/nvrcgi/system/Active";
// Written with single slashes although the SDK sends this request as //nvrcgi//system//...; the
// recorder's log lookup still finds it under this form.
const char kAccessPath[] = "/nvrcgi/system/GetWebsocketAccess";

// The recorder belongs to the suite and outlives a single test, so state that a test changes on it
// has to be put back or reset before the next one relies on it.
class RecorderLogin : public CRecSimSuite<LoginTest> {
protected:
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        // The second listener is what HttpsPort() names; the HTTPS cases and the redirect target
        // depend on it.
        tOptions.bExtraHttps = true;
        StartRecorder(tOptions);
    }
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, and it comes before s_pRec is
        // used for the CA file below.
        ASSERT_TRUE(RecorderReady());
        LoginTest::SetUp();
        // HTTPS requests of the SDK check the recorder's certificate against this file.
        CHttpApp::SetCaFile(s_pRec->CaFile().c_str());
    }

    // Host byte order, as Info() takes it. The session record holds the port in network order,
    // hence the htons around this call in the comparisons.
    static uint16_t Port(bool bHttps) { return bHttps ? s_pRec->HttpsPort() : s_pRec->HttpPort(); }
    static TNetLoginInfo Admin(bool bHttps = false, uint32_t eType = 0)
    {
        return Info(Port(bHttps), "admin", "Demo@1234", bHttps, eType);
    }

};

TEST_F(RecorderLogin, RequestSequenceOverHttpAndHttpsWithBothPasswordKinds)
{
    // Password kinds 0 and 2 must both reach the recorder as a plain-password credential and kind
    // 1 as the double MD5. Languages 4, 16 and 256 each map to a name, while 3 has none and must
    // leave the element out of the request.
    const struct {
        bool bHttps;
        uint32_t eUserPwdType;
        uint32_t eLanguage;
        const char *pszPwdType;  // what the recorder found the credential made of
        const char *pszLanguage; // the login's Language element, or null for none
    } atCase[] = {
        {false, 0, 4, "plain", "english"},
        {false, 1, 16, "double_md5", "turkey"},
        {true, 2, 256, "plain", "korean"},
        {true, 1, 3, "double_md5", nullptr},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(std::string(t.bHttps ? "https " : "http ") + t.pszPwdType);
        ASSERT_TRUE(s_pRec->ClearLog());
        // The password handed in is the plain one for every kind; for kind 1 the hashing is done
        // on the SDK's side, as the recorder's "double_md5" finding shows.
        TNetLoginInfo tInfo = Admin(t.bHttps, t.eUserPwdType);
        tInfo.eLanguage = t.eLanguage;
        uint32_t dwHandle = 0;
        // Starts at -1 so that the 0 expected after the login proves the call wrote the field.
        TNetLoginErrInfo tErr{-1, -1};
        ASSERT_EQ(NET_OK, NET_LoginEx(tInfo, &dwHandle, &tErr));
        EXPECT_EQ(0, tErr.nLoginRetryTimes);

        const std::vector<nlohmann::json> vReqs = s_pRec->Requests();
        // Exactly two: a repeated id request or a retried login would show up here.
        ASSERT_EQ(2u, vReqs.size());
        EXPECT_EQ("POST //nvrcgi//system//GetAuthenticationid HTTP/1.1", vReqs[0]["request_line"]);
        // The id request is a bare head, so the length is announced as 0 and the recorder must
        // have read no body.
        EXPECT_EQ("0", Header(vReqs[0], "Content-Length"));
        EXPECT_EQ(0, vReqs[0]["length"]);
        EXPECT_EQ("none", vReqs[0]["auth"]["result"]);
        EXPECT_EQ("POST /nvrcgi/system/Login HTTP/1.1", vReqs[1]["request_line"]);
        EXPECT_EQ("LoginReq", vReqs[1]["element"]);
        EXPECT_EQ("ok", vReqs[1]["auth"]["result"]);
        EXPECT_EQ(t.pszPwdType, vReqs[1]["auth"]["pwdtype"]);
        EXPECT_EQ(0, vReqs[1]["answer"]["statuscode"]);
        // Both posts must use the transport the caller chose; an id fetched in the clear for an
        // HTTPS login would fail here.
        for (const auto &tReq : vReqs) {
            EXPECT_EQ(t.bHttps, tReq["tls"].get<bool>());
        }
        const std::string strBody = vReqs[1]["body"];
        if (t.pszLanguage != nullptr) {
            EXPECT_NE(std::string::npos, strBody.find(std::string("<Language>") + t.pszLanguage + "</Language>"));
        } else {
            // The whole word is searched for, not just the tag, so an empty or differently written
            // Language element is caught too.
            EXPECT_EQ(std::string::npos, strBody.find("Language")) << strBody;
        }

        const TNetHandleInfo tSession = Session(dwHandle);
        EXPECT_EQ(static_cast<u32>(DEVTYPE_NVR), tSession.eDevType);
        // The id in the session record must be the one the credential was computed with, since
        // later requests of the session are recognised by it.
        EXPECT_EQ(vReqs[1]["auth"]["authid"], tSession.szAuthenticationId);
        EXPECT_EQ(t.bHttps ? 1u : 0u, tSession.tConnectParm.bEnableHttps);
        EXPECT_EQ(htons(Port(t.bHttps)), tSession.tConnectParm.tIpAddr.wPort);
        EXPECT_STREQ("admin", tSession.szUserName);
        // The record keeps the user name but must not keep the password once the login is done.
        EXPECT_EQ('\0', tSession.szPassword[0]);
    }
}

TEST_F(RecorderLogin, RefusedPasswordReportsTriesLeftAndCreatesNoSession)
{
    TNetLoginInfo tInfo = Info(Port(false), "operator", "wrong", false);
    // A marker value: finding 77 afterwards shows that a refused login leaves the caller's handle
    // untouched.
    uint32_t dwHandle = 77;
    TNetLoginErrInfo tErr{};
    EXPECT_EQ(ERR_NET_PASS_ERR, NET_LoginEx(tInfo, &dwHandle, &tErr));
    // The count comes from the recorder's refusal: after this one wrong password four tries are
    // left.
    EXPECT_EQ(4, tErr.nLoginRetryTimes);
    EXPECT_EQ(77u, dwHandle);
    // Besides the untouched output, no half-made record may stay behind in the session table.
    EXPECT_EQ(0u, CNetSdkData::GetInstance()->HandleCount());
    // A missing handle pointer is a parameter error even with a valid user and password.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_Login(Admin(), nullptr));
}

TEST_F(RecorderLogin, AuthenticationIdRedirectedToHttpsMovesTheSession)
{
    const std::string strTo =
        "https://127.0.0.1:" + std::to_string(s_pRec->HttpsPort()) + "/nvrcgi/system/GetAuthenticationid";
    // One time only: the first id request gets the 302, and the repeat at the HTTPS listener gets
    // a real id. Without the limit the repeat would be redirected again.
    ASSERT_GT(s_pRec->Misbehave(kAuthIdPath, "redirect", {{"location", strTo}, {"times", 1}}), 0);
    uint32_t dwHandle = 0;
    ASSERT_EQ(NET_OK, NET_Login(Admin(false), &dwHandle));

    const TNetHandleInfo tSession = Session(dwHandle);
    // The login asked for plain HTTP, so these two values can only have come from the redirect.
    EXPECT_EQ(1u, tSession.tConnectParm.bEnableHttps);
    EXPECT_EQ(htons(s_pRec->HttpsPort()), tSession.tConnectParm.tIpAddr.wPort);
    const std::vector<nlohmann::json> vReqs = s_pRec->Requests();
    // The three are the redirected id request in the clear, the same request over TLS, and the
    // login over TLS. No log was cleared in this test, so the count also relies on the log being
    // empty at its start.
    ASSERT_EQ(3u, vReqs.size());
    EXPECT_EQ(302, vReqs[0]["answer"]["status"]);
    EXPECT_FALSE(vReqs[0]["tls"].get<bool>());
    EXPECT_EQ("POST //nvrcgi//system//GetAuthenticationid HTTP/1.1", vReqs[1]["request_line"]);
    EXPECT_TRUE(vReqs[1]["tls"].get<bool>());
    EXPECT_TRUE(vReqs[2]["tls"].get<bool>());
    EXPECT_EQ("ok", vReqs[2]["auth"]["result"]);
    // Later requests of the session go where the redirect pointed.
    ASSERT_EQ(NET_OK, NET_Logout(dwHandle));
    EXPECT_TRUE(s_pRec->Requests("/nvrcgi/system/Logout").at(0)["tls"].get<bool>());
}

TEST_F(RecorderLogin, RedirectThatLeadsNowhereOrToNoIdFails)
{
    // Two ways for a followed redirect to fail: nothing listens at the target, or the target
    // answers but gives no id. They must stay apart in the error code, as connect failure and
    // parse failure.
    const struct {
        const char *pszWhat;
        std::string strLocation;
        s32 nExpect;
    } atCase[] = {
        {"closed port", "http://127.0.0.1:1/", ERR_NET_CONNECT_FAILED},
        {"answer without an id", "http://127.0.0.1:" + std::to_string(s_pRec->HttpPort()) + "/", ERR_NET_PARSE_FAILED},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszWhat);
        // Drops the redirect and the canned answer of the previous case, which would otherwise mix
        // with this one.
        ASSERT_TRUE(s_pRec->Reset());
        ASSERT_GT(s_pRec->Misbehave(kAuthIdPath, "redirect", {{"location", t.strLocation}, {"times", 1}}), 0);
        if (t.nExpect == ERR_NET_PARSE_FAILED) {
            // Once the single redirect is used up, the id path on the same listener answers with
            // this body, which holds no id.
            ASSERT_TRUE(s_pRec->AddAnswer({{"method", "POST"}, {"path", kAuthIdPath}, {"auth", "none"},
                                           {"body", "<Other/>"}}));
        }
        uint32_t dwHandle = 0;
        EXPECT_EQ(t.nExpect, NET_Login(Admin(false), &dwHandle));
        // No camera form on this path.
        EXPECT_TRUE(s_pRec->Requests("/vxsapi/link/authenticationid").empty());
        // Without an id there is nothing to compute a credential from, so no login request may go
        // out.
        EXPECT_TRUE(s_pRec->Requests(kLoginPath).empty());
    }
}

// Does nothing; registering it is what makes a session count as watched.
int OnState(uint32_t, TNetNvrState)
{
    return 0;
}

// A session whose caller hears of its end from the state thread keeps its record for that thread.
TEST_F(RecorderLogin, LogoutOfAWatchedSessionLeavesTheRecordForTheStateThread)
{
    uint32_t dwHandle = 0;
    ASSERT_EQ(NET_OK, NET_Login(Admin(), &dwHandle));
    ASSERT_EQ(NET_OK, NET_RegNvrStateNty(dwHandle, OnState));
    // Set to 10 so that the 1 found after the logout is visibly the logout's work.
    ASSERT_EQ(NET_OK, CNetSdkData::GetInstance()->SetHeartbeatInterval(dwHandle, 10));
    ASSERT_TRUE(s_pRec->ClearLog());

    EXPECT_EQ(NET_OK, NET_Logout(dwHandle));
    const std::vector<nlohmann::json> vReqs = s_pRec->Requests();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("POST /nvrcgi/system/Logout HTTP/1.1", vReqs[0]["request_line"]);
    // The recorder recognised the request by the session's authentication block, not by a fresh
    // credential.
    EXPECT_EQ("session", vReqs[0]["auth"]["result"]);
    EXPECT_EQ(nullptr, vReqs[0]["element"]);
    // The record still exists, and its heartbeat interval has dropped from 10 to 1, so the state
    // thread comes round to it soon.
    EXPECT_EQ(1u, Session(dwHandle).dwHeartbeatInterval);

    // The device no longer knows the session; its answer comes back and nothing else changes.
    ASSERT_EQ(NET_OK, CNetSdkData::GetInstance()->SetHeartbeatInterval(dwHandle, 10));
    EXPECT_EQ(7, NET_Logout(dwHandle));
    EXPECT_EQ(10u, Session(dwHandle).dwHeartbeatInterval);
    // A number that was never given out is refused as a handle, unlike the known but logged-out
    // session above.
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_Logout(dwHandle + 100));
}

// Without a state callback nothing else would let the session go: the logout does, once its
// request went out, whatever the answer; the handle then fails without sending anything.
TEST_F(RecorderLogin, LogoutOfAnUnwatchedSessionEndsItsHandle)
{
    // The handle must end in both cases; only the return value differs, as the second one reports
    // that no answer came.
    const struct {
        const char *pszName;
        bool bDeviceGone;
        int nLogout;
    } atCase[] = {{"answered", false, NET_OK}, {"device gone", true, ERR_NET_RECV_TIMEOUT}};
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszName);
        uint32_t dwHandle = 0;
        ASSERT_EQ(NET_OK, NET_Login(Admin(), &dwHandle));
        ASSERT_TRUE(s_pRec->ClearLog());
        if (c.bDeviceGone) {
            ASSERT_GT(s_pRec->Misbehave("/nvrcgi/system/Logout", "no_answer"), 0);
            // Shortens the HTTP waits so that the silent recorder costs little time; the value 100
            // is put back right after the logout, before any other request.
            CHttpApp::SetTimeScaleForTest(2);
        }
        EXPECT_EQ(c.nLogout, NET_Logout(dwHandle));
        CHttpApp::SetTimeScaleForTest(100);
        // Counted in the silent case as well: the request did go out, and it was not sent again
        // after the timeout.
        EXPECT_EQ(1u, s_pRec->Requests("/nvrcgi/system/Logout").size());
        TNetHandleInfo tInfo;
        EXPECT_FALSE(CNetSdkData::GetInstance()->GetHandle(dwHandle, &tInfo));

        // Emptied here so that the empty log expected below speaks for the refused calls alone.
        ASSERT_TRUE(s_pRec->ClearLog());
        char achOut[256] = "";
        int nOutLen = sizeof(achOut);
        EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_Logout(dwHandle));
        EXPECT_EQ(ERR_NET_INVALID_HANDLE,
                  NET_CgiCmd(dwHandle, "/nvrcgi/system/GetDevInfo", "", 0, achOut, &nOutLen));
        // The session's setters too: none of them reaches the dropped record.
        EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_SetHeartbeatInterval(dwHandle, 5));
        EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_SetLoginPort(dwHandle, 8080));
        EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_RegNvrStateNty(dwHandle, OnState));
        EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_UnregNvrStateNty(dwHandle));
        EXPECT_FALSE(CNetSdkData::GetInstance()->IsNvrStateDetect(dwHandle));
        EXPECT_TRUE(s_pRec->Requests().empty());
        // The silence on the logout path would otherwise last into the logout of the next login
        // below.
        ASSERT_TRUE(s_pRec->ClearMisbehaviours());

        // The next login takes the record and its number again.
        uint32_t dwAgain = 0;
        ASSERT_EQ(NET_OK, NET_Login(Admin(), &dwAgain));
        // Handle numbers are reused, so a caller that keeps an old handle after logging out may
        // later be naming someone else's session.
        EXPECT_EQ(dwHandle, dwAgain);
        EXPECT_EQ(NET_OK, NET_Logout(dwAgain));
    }
}

TEST_F(RecorderLogin, ActivationChecksNameAndLengthThenOpensASession)
{
    // Activation is accepted by a device that is not active yet, so the recorder is put in that
    // state first.
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"active", false}}}}));
    // The name must be exactly "admin": another case, a trailing space or another account is
    // refused. "Short@1" with 7 characters is too short, while "New@Pass1" with 9 passes further
    // down. The last entry is valid except for its missing handle pointer.
    const struct {
        const char *pszUser;
        const char *pszPwd;
        bool bHandle;
    } atRefused[] = {
        {"Admin", "New@Pass1", true},
        {"admin ", "New@Pass1", true},
        {"operator", "New@Pass1", true},
        {"admin", "Short@1", true},
        {"admin", "New@Pass1", false},
    };
    for (const auto &t : atRefused) {
        SCOPED_TRACE(std::string(t.pszUser) + "/" + t.pszPwd);
        uint32_t dwHandle = 0;
        EXPECT_EQ(ERR_NET_INVALID_PARAM,
                  NET_Active(Info(Port(false), t.pszUser, t.pszPwd), t.bHandle ? &dwHandle : nullptr));
    }
    // All five refusals are made before sending; a request in the log would mean that the device
    // was asked.
    EXPECT_TRUE(s_pRec->Requests().empty());

    TNetLoginInfo tInfo = Info(Port(true), "admin", "New@Pass1", true);
    strcpy(tInfo.szEmail, "owner@example.org");
    uint32_t dwHandle = 0;
    ASSERT_EQ(NET_OK, NET_Active(tInfo, &dwHandle));
    const std::vector<nlohmann::json> vReqs = s_pRec->Requests(kActivePath);
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("ActiveReq", vReqs[0]["element"]);
    // No session or password exists yet, so the activation carries no authentication of its own.
    EXPECT_EQ("none", vReqs[0]["auth"]["result"]);
    EXPECT_EQ(200, vReqs[0]["answer"]["status"]);
    EXPECT_EQ("owner@example.org", s_pRec->GetState()["device"]["email"]);
    // The recorder decoded AdminPwd to the new password: a login with it succeeds.
    uint32_t dwSecond = 0;
    // Made over HTTP although the activation used HTTPS: the new password belongs to the device,
    // not to the connection.
    EXPECT_EQ(NET_OK, NET_Login(Info(Port(false), "admin", "New@Pass1"), &dwSecond));
    // The activation's own session works: its logout is a logged-in one.
    const TNetHandleInfo tSession = Session(dwHandle);
    EXPECT_EQ(static_cast<u32>(DEVTYPE_NVR), tSession.eDevType);
    EXPECT_EQ(1u, tSession.tConnectParm.bEnableHttps);
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(NET_OK, NET_Logout(dwHandle));
    EXPECT_EQ("session", s_pRec->Requests("/nvrcgi/system/Logout").at(0)["auth"]["result"]);

    // Answers that name no session.
    EXPECT_EQ(201, NET_Active(Info(Port(false), "admin", "New@Pass1"), &dwHandle)) << "already active";
    // This canned answer stands in front of the recorder's own "already active" one. It has the
    // ActiveResp element but nothing that identifies a session, so the call must fail in parsing
    // and not return a useless handle.
    ASSERT_TRUE(s_pRec->AddAnswer({{"method", "POST"}, {"path", kActivePath}, {"auth", "none"},
                                   {"body", "<ActiveResp><Other>1</Other></ActiveResp>"}}));
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_Active(Info(Port(false), "admin", "New@Pass1"), &dwHandle));
}

// Goes through the pieces of a login by hand: fetch an id and build the block, wrap it in a user
// check, post it. No session record is made, so there is nothing to log out.
TEST_F(RecorderLogin, UserCheckWithTheAuthenticationBlock)
{
    const struct {
        const char *pszPwd;
        u32 eUserPwdType;
        s32 nExpect;
    } atCase[] = {{"Operator@1234", 0, NET_OK}, {"Operator@1234", 1, NET_OK}, {"wrong", 0, ERR_NET_PASS_ERR}};
    for (const auto &t : atCase) {
        SCOPED_TRACE(std::string(t.pszPwd) + " " + std::to_string(t.eUserPwdType));
        ASSERT_TRUE(s_pRec->ClearLog());
        TConnectParm tParm = NetLoginConnectParm(Info(Port(false), "operator", t.pszPwd));
        char achAuthInfo[NETLOGIN_AUTHINFO_LEN];
        char achId[NETLOGIN_AUTHID_LEN];
        // The 9 is a marker; reading 0 afterwards shows that GetAuthInfo filled the value in.
        u32 eDevType = 0, bByGet = 9;
        ASSERT_EQ(NET_OK, GetAuthInfo(t.pszPwd, &tParm, "operator", t.eUserPwdType, achAuthInfo, achId, &eDevType,
                                      &bByGet));
        EXPECT_EQ(static_cast<u32>(DEVTYPE_NVR), eDevType);
        EXPECT_EQ(0u, bByGet);
        char achBuf[NETLOGIN_BUF_LEN];
        ASSERT_TRUE(BuildXmlCheckUserInfo(achBuf, achAuthInfo));
        CHttpApp cHttp;
        // A wrong password shows up only here: GetAuthInfo succeeds for it as well, because the id
        // request does not involve the password.
        EXPECT_EQ(t.nExpect, cHttp.Post(tParm, achBuf, sizeof(achBuf), nullptr, TRUE));
        const std::vector<nlohmann::json> vReqs = s_pRec->Requests(kLoginPath);
        ASSERT_EQ(1u, vReqs.size());
        EXPECT_EQ("LoginReq", vReqs[0]["element"]);
        // The user check uses the same path and element as a login but leaves the language out.
        EXPECT_EQ(std::string::npos, vReqs[0]["body"].get<std::string>().find("Language"));
        EXPECT_EQ(achId, vReqs[0]["auth"]["authid"]);
    }
    TConnectParm tParm = NetLoginConnectParm(Admin());
    char achAuthInfo[NETLOGIN_AUTHINFO_LEN];
    u32 eDevType = 0, bByGet = 0;
    // The id buffer is required; passing null for it is refused even though all other arguments
    // are good.
    EXPECT_EQ(ERR_NET_INVALID_PARAM,
              GetAuthInfo("Demo@1234", &tParm, "admin", 0, achAuthInfo, nullptr, &eDevType, &bByGet));
}

TEST_F(RecorderLogin, WebsocketAccessAnswer)
{
    uint32_t dwHandle = 0;
    ASSERT_EQ(NET_OK, NET_Login(Admin(), &dwHandle));
    const TNetHandleInfo tSession = Session(dwHandle);
    // 24 characters of address and path plus 100 "u" make 124. The answer adds "x" and 40 "y" for
    // 165, and the expected URL is cut to 127, which keeps the "x" and two "y". The protocol name
    // is cut likewise from 50 characters to 31.
    const std::string strUrl = "wss://127.0.0.1:9443/ws/" + std::string(100, 'u');
    const struct {
        const char *pszWhat;
        nlohmann::json tAnswer;  // null: a 210 status
        s32 nExpect;
        std::string strUrl;
        std::string strProto;
    } atCase[] = {
        {"answer", {{"body", "<GetWebsocketAccessResp><Url>" + strUrl + "x" + std::string(40, 'y') +
                                 "</Url><ProtoName>tessel-cgi" + std::string(40, 'p') +
                                 "</ProtoName></GetWebsocketAccessResp>"}},
         NET_OK, (strUrl + "x" + std::string(40, 'y')).substr(0, 127), ("tessel-cgi" + std::string(40, 'p')).substr(0, 31)},
        {"no channel", nullptr, ERR_NET_URL_NO_SUPPORT, "", ""},
        {"no answer element", {{"body", "<Other/>"}}, ERR_NET_PARSE_FAILED, "", ""},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszWhat);
        ASSERT_TRUE(s_pRec->ClearLog());
        // Ends the 210 status set by the "no channel" case, which would otherwise hide the answer
        // added for the case after it.
        ASSERT_TRUE(s_pRec->ClearMisbehaviours());
        if (t.tAnswer.is_null()) {
            ASSERT_GT(s_pRec->Misbehave(kAccessPath, "statuscode", {{"code", 210}}), 0);
        } else {
            // Copied because the table is const; the path, method and session requirement are the
            // same for every canned answer and are added here.
            nlohmann::json tEntry = t.tAnswer;
            tEntry["method"] = "POST";
            tEntry["path"] = kAccessPath;
            tEntry["auth"] = "session";
            ASSERT_TRUE(s_pRec->AddAnswer(tEntry));
        }
        char achUrl[WSACCESS_URL_LEN];
        char achProto[WSACCESS_PROTO_LEN];
        EXPECT_EQ(t.nExpect, GetWebsocketAccess(tSession.tConnectParm, tSession.szAuthInfo, achUrl, achProto));
        // On failure the two buffers are not read: they were never initialised, and the call
        // promises nothing about them then.
        if (t.nExpect == NET_OK) {
            EXPECT_EQ(t.strUrl, achUrl);
            EXPECT_EQ(t.strProto, achProto);
        }
        const std::vector<nlohmann::json> vReqs = s_pRec->Requests(kAccessPath);
        ASSERT_EQ(1u, vReqs.size());
        EXPECT_EQ("POST //nvrcgi//system//GetWebsocketAccess HTTP/1.1", vReqs[0]["request_line"]);
        EXPECT_EQ("session", vReqs[0]["auth"]["result"]);
        EXPECT_EQ(nullptr, vReqs[0]["element"]);
    }
    char achUrl[WSACCESS_URL_LEN];
    // Both output buffers are required, so a caller that wants only the URL must still pass one
    // for the protocol name.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, GetWebsocketAccess(tSession.tConnectParm, tSession.szAuthInfo, achUrl, nullptr));
}

}  // namespace
