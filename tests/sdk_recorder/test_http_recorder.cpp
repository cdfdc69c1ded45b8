// The SDK's HTTP client, request builders and digests against the demo recorder:
// a login made of the SDK's own pieces, and the recorder's misbehaviours as the client sees them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/http/httpapp.h"
#include "core/text/netsdkcodec.h"
#include "core/xml/netsdkmsg.h"
#include "netsdkerrno.h"
#include "recsim_suite.h"
#include "recsimlogin.h"

namespace {

// These tests drive CHttpApp and the message builders directly, without the NET_ calls. A builder
// writes a request into a fixed buffer, Post sends it and uses the same buffer for the answer, and
// the recorder's log or a filled record shows the outcome. One recorder with a plain and a TLS
// listener serves the whole suite, while the client's time scale and CA file are static settings
// that outlast a test. The doubled slashes belong to the path as sent, and the misbehaviours are
// registered under the same text.
const char *const AUTHID_PATH = "//nvrcgi//system//GetAuthenticationid";
const char *const LOGIN_PATH = "/nvrcgi/system/Login";
const int BUF_LEN = 1024;

class SdkAgainstRecorder : public CRecSimSuite<::testing::Test> {
protected:
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        tOptions.bExtraHttps = true;
        StartRecorder(tOptions);
    }


    void SetUp() override
    {
        ASSERT_TRUE(RecorderReady());
        CHttpApp::Init();
        // 100 is the unscaled setting. It is static, so it is set again for each test in case
        // another one shortened the time-outs.
        CHttpApp::SetTimeScaleForTest(100);
    }

    static TConnectParm Target(bool bHttps = false)
    {
        return RecSimTarget(bHttps ? s_pRec->HttpsPort() : s_pRec->HttpPort(), bHttps);
    }

    // A bare POST head, as the pre-login queries send it.
    static std::vector<char> Bare(const char *pszPath)
    {
        // The buffer is zeroed at its full length because Post gets it with BUF_LEN as room for
        // the answer, not just for the head.
        std::vector<char> vBuf(BUF_LEN, 0);
        EXPECT_EQ(1, BuildHttpHead(vBuf.data(), BUF_LEN, "POST", pszPath, 0));
        return vBuf;
    }

    // pstrBlock receives the login block that later requests of the session pass to BuildMsg; it
    // may be null when just the return code matters.
    static s32 Login(const char *pszUser, const char *pszPwd, bool bDouble, std::string *pstrBlock,
                     TNetLoginErrInfo *ptErr = nullptr, bool bHttps = false)
    {
        return RecSimLogin(Target(bHttps), pszUser, pszPwd, bDouble, pstrBlock, ptErr);
    }

};


TEST_F(SdkAgainstRecorder, LoginWithBothPasswordKindsThenLogout)
{
    // The order fixes the log: entry 0 is the plain login and entry 1 the double MD5 one.
    for (bool bDouble : {false, true}) {
        std::string strBlock;
        // Starting from -1 shows that the 0 checked below was written by the login.
        TNetLoginErrInfo tErr{-1, -1};
        ASSERT_EQ(NET_OK, Login("admin", "Demo@1234", bDouble, &strBlock, &tErr)) << bDouble;
        EXPECT_EQ(0, tErr.nLoginRetryTimes);

        std::vector<char> vBuf(BUF_LEN, 0);
        ASSERT_EQ(1, BuildMsg(vBuf.data(), BUF_LEN, "/nvrcgi/system/Logout", "POST", strBlock.c_str(), nullptr));
        CHttpApp tHttp;
        EXPECT_EQ(NET_OK, tHttp.Post(Target(), vBuf.data(), BUF_LEN, nullptr, TRUE));
    }
    std::vector<nlohmann::json> vLogins = s_pRec->Requests(LOGIN_PATH);
    ASSERT_EQ(2u, vLogins.size());
    EXPECT_EQ("ok", vLogins[0]["auth"]["result"]);
    EXPECT_EQ("plain", vLogins[0]["auth"]["pwdtype"]);
    EXPECT_EQ("double_md5", vLogins[1]["auth"]["pwdtype"]);
    EXPECT_EQ("LoginReq", vLogins[1]["element"]);
    EXPECT_EQ(2u, s_pRec->Requests("/nvrcgi/system/Logout").size());
}

TEST_F(SdkAgainstRecorder, WrongPasswordFillsTheErrorRecordAndSessionCallsNeedALogin)
{
    TNetLoginErrInfo tErr{};
    EXPECT_EQ(204, Login("operator", "wrong", false, nullptr, &tErr));
    EXPECT_EQ(4, tErr.nLoginRetryTimes);
    EXPECT_EQ(0, tErr.nLoginLockedTime);

    std::string strBlock;
    // The correct password still works after the failed attempt, and this block is used twice:
    // once to log out, once to show that it has expired.
    ASSERT_EQ(NET_OK, Login("operator", "Operator@1234", false, &strBlock));
    std::vector<char> vBuf(BUF_LEN, 0);
    ASSERT_EQ(1, BuildMsg(vBuf.data(), BUF_LEN, "/nvrcgi/system/Logout", "POST", strBlock.c_str(), nullptr));
    CHttpApp tHttp;
    EXPECT_EQ(NET_OK, tHttp.Post(Target(), vBuf.data(), BUF_LEN, nullptr, TRUE));
    // Post left the answer in the buffer, so it is cleared and the request built again before the
    // next send.
    vBuf.assign(BUF_LEN, 0);
    ASSERT_EQ(1, BuildMsg(vBuf.data(), BUF_LEN, "/nvrcgi/system/Logout", "POST", strBlock.c_str(), nullptr));
    EXPECT_EQ(7, tHttp.Post(Target(), vBuf.data(), BUF_LEN, nullptr, TRUE)) << "the session has ended";
}

TEST_F(SdkAgainstRecorder, LoginOverHttpsWithTheTestCa)
{
    CHttpApp::SetCaFile(s_pRec->CaFile().c_str());
    EXPECT_EQ(NET_OK, Login("viewer", "Viewer@1234", true, nullptr, nullptr, true));
    // The CA file is a static setting, so it is taken back here; a later test would otherwise
    // inherit it.
    CHttpApp::SetCaFile(nullptr);
    std::vector<nlohmann::json> vLogins = s_pRec->Requests(LOGIN_PATH);
    ASSERT_EQ(1u, vLogins.size());
    EXPECT_EQ(true, vLogins[0]["tls"]);
    EXPECT_EQ("ok", vLogins[0]["auth"]["result"]);
}

TEST_F(SdkAgainstRecorder, MisbehavioursAsTheClientSeesThem)
{
    std::string strHead;
    ASSERT_EQ(200, CRecSim::Exchange(s_pRec->Port(), Bare(AUTHID_PATH).data(), nullptr, &strHead));
    // The 4 stands for the blank line that ends the head. With a head of 120 characters nHeadLen
    // is 124, and the split case below cuts at 134, ten bytes into the body.
    const int nHeadLen = static_cast<int>(strHead.size()) + 4;
    struct TCase {
        const char *pszKind;
        nlohmann::json tParams;
        s32 nExpected;
    };
    // The expected codes show the client's mapping: a statuscode of 10 becomes NET_OK, while 7 and
    // 231 are returned as they are. An HTTP 404 with an HTML body also counts as NET_OK here, so a
    // caller has to look at the body, but a redirect returns 302.
    const std::vector<TCase> vCases = {
        {"http10", nlohmann::json::object(), ERR_NET_PARSE_FAILED},
        {"chunked", nlohmann::json::object(), ERR_NET_PARSE_FAILED},
        {"close_early", nlohmann::json::object(), ERR_NET_CONNECT_CLOSED},
        {"statuscode", {{"code", 7}}, 7},
        {"statuscode", {{"code", 10}}, NET_OK},
        {"statuscode", {{"code", 231}}, 231},
        {"split", {{"split_at", {nHeadLen + 10}}, {"pause_ms", 50}}, NET_OK},
        {"status", {{"status", 404}, {"body", "<html>Not Found</html>"}}, NET_OK},
        {"redirect", {{"location", "https://127.0.0.1:8443/"}}, 302},
    };
    for (const TCase &t : vCases) {
        // The cases give no "times", so the previous misbehaviour is removed before the next one
        // is set on the same path.
        ASSERT_TRUE(s_pRec->ClearMisbehaviours());
        ASSERT_GT(s_pRec->Misbehave(AUTHID_PATH, t.pszKind, t.tParams), 0) << t.pszKind;
        std::vector<char> vBuf = Bare(AUTHID_PATH);
        CHttpApp tHttp;
        EXPECT_EQ(t.nExpected, tHttp.Post(Target(), vBuf.data(), BUF_LEN, nullptr, TRUE)) << t.pszKind << t.tParams;
        if (t.nExpected == 302) {
            EXPECT_EQ(1u, tHttp.m_tRedirectParm.bEnableHttps);
            // The port is kept in network byte order, hence htons on the expected value.
            EXPECT_EQ(htons(8443), tHttp.m_tRedirectParm.tIpAddr.wPort);
        }
    }
}

}  // namespace
