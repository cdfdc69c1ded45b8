// The HTTP client against the demo recorder: status mapping, redirects,
// answers split on the wire, silent peers and stalled TLS handshakes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <string.h>

#include <chrono>
#include <atomic>
#include <memory>
#include <thread>

#include "core/http/httpapp.h"
#include "netsdkerrno.h"
#include "recsim_suite.h"

namespace {

using Clock = std::chrono::steady_clock;

// A fixed request is posted to a path for which the recorder is told to misbehave, and the code
// returned by CHttpApp::Post is compared with a table or a single value. Misbehave is called
// first, mostly with a "times" of 1 so that it is used up by one request, then Buf builds the
// request and a new CHttpApp sends it. The tables run over HTTP and HTTPS, as some results differ.
// The time scale and CA file are static in CHttpApp, so SetUp and TearDown put them back around
// each test.
const char kPath[] = "/nvrcgi/system/GetTestState";

// Content-Length is taken from the body, so the two cannot drift apart: the body is 45 characters
// long, and the header says 45.
std::string Request()
{
    const std::string strBody = "<contentroot><GetTestStateReq/></contentroot>";
    return std::string("POST ") + kPath + " HTTP/1.1\r\nContent-Length:" + std::to_string(strBody.size()) +
           "\r\nHost:127.0.0.1\r\n\r\n" + strBody;
}

// nSize must be at least the length of the request, now 125 bytes, because the copy does not check
// it; the callers pass 1024. The zeros behind the request end it as a C string and leave room for
// the answer.
std::vector<char> Buf(int nSize)
{
    const std::string s = Request();
    std::vector<char> v(static_cast<size_t>(nSize), '\0');
    memcpy(v.data(), s.data(), s.size());
    return v;
}

// The address and port are stored in network byte order. The record is cleared first, so the
// fields not set here, such as the IPv6 address, are zero.
TConnectParm Target(uint16_t wPort, bool bHttps)
{
    TConnectParm t;
    memset(&t, 0, sizeof(t));
    t.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
    t.tIpAddr.dwIPv4 = htonl(INADDR_LOOPBACK);
    t.tIpAddr.wPort = htons(wPort);
    t.bEnableHttps = bHttps ? 1 : 0;
    return t;
}

class HttpRecSimTest : public CRecSimSuite<::testing::Test> {
protected:
    static void SetUpTestSuite()
    {
        TRecSimOptions tOpt;
        tOpt.bExtraHttps = true;
        StartRecorder(tOpt);
    }
    void SetUp() override
    {
        ASSERT_TRUE(RecorderReady());
        CHttpApp::Init();
        CHttpApp::SetCaFile(s_pRec->CaFile().c_str());
        CHttpApp::SetTimeScaleForTest(100);
    }
    // The settings outlive the test object, and googletest runs TearDown even after a failed
    // ASSERT, so a shortened time scale or a removed CA file does not reach the next test.
    void TearDown() override
    {
        CHttpApp::SetCaFile(nullptr);
        CHttpApp::SetTimeScaleForTest(100);
    }
    TConnectParm Http() const { return Target(s_pRec->Port(), false); }
    TConnectParm Https() const { return Target(s_pRec->HttpsPort(), true); }

};


struct TStatusCase {
    const char *pszKind;
    nlohmann::json tParams;
    s32 nExpected;
};

TEST_F(HttpRecSimTest, StatusMappingTable)
{
    // 10 and 200 are the two success codes and both become NET_OK; 7, 9 and 201 come back
    // unchanged. A 404 page is NET_OK for the client, while HTTP/1.0 and chunked answers fail as
    // unparsable.
    const std::vector<TStatusCase> vCases = {
        {"statuscode", {{"code", 10}}, NET_OK},
        {"statuscode", {{"code", 7}}, 7},
        {"statuscode", {{"code", 9}}, 9},
        {"statuscode", {{"code", 200}}, NET_OK},
        {"statuscode", {{"code", 201}}, 201},
        {"status", {{"status", 404}, {"body", "<html><body>Not Found</body></html>"}}, NET_OK},
        {"http10", nlohmann::json::object(), ERR_NET_PARSE_FAILED},
        {"chunked", nlohmann::json::object(), ERR_NET_PARSE_FAILED},
    };
    for (bool bHttps : {false, true}) {
        for (const TStatusCase &t : vCases) {
            // The table entry is const and is used again for the HTTPS round, so "times" is added
            // to a copy.
            nlohmann::json tParams = t.tParams;
            tParams["times"] = 1;
            ASSERT_NE(0, s_pRec->Misbehave(kPath, t.pszKind, tParams));
            std::vector<char> vBuf = Buf(1024);
            CHttpApp tHttp;
            EXPECT_EQ(t.nExpected, tHttp.Post(bHttps ? Https() : Http(), vBuf.data(), 1024, nullptr, TRUE))
                << t.pszKind << " " << t.tParams.dump() << (bHttps ? " https" : " http");
            if (t.tParams.contains("body")) {
                EXPECT_STREQ("<html><body>Not Found</body></html>", vBuf.data()) << "the body moves to the start";
            }
        }
    }
    // Every request reached the recorder as built.
    const auto vReqs = s_pRec->Requests(kPath);
    // Eight cases over two transports make 16 requests; a repeated send inside the client would
    // raise the count.
    ASSERT_EQ(2 * vCases.size(), vReqs.size());
    EXPECT_EQ("<contentroot><GetTestStateReq/></contentroot>", vReqs[0]["body"].get<std::string>());
}

TEST_F(HttpRecSimTest, LoginErrorRecord)
{
    ASSERT_NE(0, s_pRec->Misbehave(kPath, "statuscode", {{"code", 204}, {"retrytimes", 2}, {"unlockTime", 300},
                                                          {"times", 1}}));
    std::vector<char> vBuf = Buf(1024);
    // -1 is a value the recorder does not send here, so 2 and 300 must have been copied from the
    // answer.
    TNetLoginErrInfo tErr = {-1, -1};
    CHttpApp tHttp;
    EXPECT_EQ(204, tHttp.Post(Http(), vBuf.data(), 1024, &tErr, TRUE));
    EXPECT_EQ(2, tErr.nLoginRetryTimes);
    EXPECT_EQ(300, tErr.nLoginLockedTime);
}

// wPort is in host byte order; the test converts it before comparing.
struct TRedirectCase {
    const char *pszLocation;
    u32 bHttps;
    u16 wPort;
};

TEST_F(HttpRecSimTest, RedirectTable)
{
    // The first Location names its port. The second has none, so 80 follows from its http scheme.
    // Both name a host other than the loopback one, which must not be taken over.
    const std::vector<TRedirectCase> vCases = {
        {"https://[fe80::1]:8443/nvrcgi/system/GetAuthenticationid", 1, 8443},
        {"http://192.168.1.20/nvrcgi/system/GetAuthenticationid", 0, 80},
    };
    for (const TRedirectCase &t : vCases) {
        ASSERT_NE(0, s_pRec->Misbehave(kPath, "redirect", {{"location", t.pszLocation}, {"times", 1}}));
        std::vector<char> vBuf = Buf(1024);
        // A new client for each case starts with its own redirect record, so a result cannot be
        // left over from the case before.
        CHttpApp tHttp;
        EXPECT_EQ(302, tHttp.Post(Http(), vBuf.data(), 1024, nullptr, TRUE)) << t.pszLocation;
        EXPECT_EQ(t.bHttps, tHttp.m_tRedirectParm.bEnableHttps) << t.pszLocation;
        EXPECT_EQ(htons(t.wPort), tHttp.m_tRedirectParm.tIpAddr.wPort) << t.pszLocation;
        EXPECT_EQ(htonl(INADDR_LOOPBACK), tHttp.m_tRedirectParm.tIpAddr.dwIPv4) << "our host is kept";
    }
    // Over HTTPS the same answers leave the redirect target untouched.
    for (const TRedirectCase &t : vCases) {
        ASSERT_NE(0, s_pRec->Misbehave(kPath, "redirect", {{"location", t.pszLocation}, {"times", 1}}));
        std::vector<char> vBuf = Buf(1024);
        CHttpApp tHttp;
        EXPECT_EQ(302, tHttp.Post(Https(), vBuf.data(), 1024, nullptr, TRUE)) << t.pszLocation;
        TConnectParm tZero;
        // memcmp compares the whole record, padding included, so the expected one has to be
        // cleared by memset.
        memset(&tZero, 0, sizeof(tZero));
        EXPECT_EQ(0, memcmp(&tZero, &tHttp.m_tRedirectParm, sizeof(tZero))) << t.pszLocation;
    }
}

// TCP may cut an answer anywhere, also inside the head.
TEST_F(HttpRecSimTest, AnswerSplitOnTheWireIsAccepted)
{
    for (bool bHttps : {false, true}) {
        // The answer leaves as bytes 0 to 4, 5 to 29, 30 to 59 and the rest, with 100 ms between
        // the pieces so that they do not arrive in one read. The code 201 can be found only once
        // the pieces are joined.
        ASSERT_NE(0, s_pRec->Misbehave(kPath, "split", {{"code", 201}, {"split_at", {5, 30, 60}}, {"pause_ms", 100},
                                                        {"times", 1}}));
        std::vector<char> vBuf = Buf(1024);
        CHttpApp tHttp;
        EXPECT_EQ(201, tHttp.Post(bHttps ? Https() : Http(), vBuf.data(), 1024, nullptr, TRUE))
            << (bHttps ? "https" : "http");
    }
}

TEST_F(HttpRecSimTest, EarlyCloseAndSilentRecorder)
{
    ASSERT_NE(0, s_pRec->Misbehave(kPath, "close_early", {{"close_after", "mid"}, {"times", 1}}));
    std::vector<char> vBuf = Buf(1024);
    CHttpApp tHttp;
    EXPECT_EQ(ERR_NET_CONNECT_CLOSED, tHttp.Post(Http(), vBuf.data(), 1024, nullptr, TRUE));

    CHttpApp::SetTimeScaleForTest(5);  // 1.5 s in place of 30 s
    ASSERT_NE(0, s_pRec->Misbehave(kPath, "no_answer", {{"times", 1}}));
    // The buffer may hold part of the cut answer, so the request is written into it again.
    vBuf = Buf(1024);
    const Clock::time_point t0 = Clock::now();
    EXPECT_EQ(ERR_NET_RECV_TIMEOUT, tHttp.Post(Http(), vBuf.data(), 1024, nullptr, TRUE));
    // Six seconds lies between the scaled time-out of 1.5 s and the full 30 s, so the check fails
    // if the scale is ignored.
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(6));
}

TEST_F(HttpRecSimTest, TlsHandshakeStalledOrReset)
{
    // 0.5 s in place of 10 s; the bound only tells the scaled time-out from the full one,
    // with room for a busy machine.
    CHttpApp::SetTimeScaleForTest(20);
    for (const char *pszKind : {"no_answer", "reset"}) {
        // The handshake comes before any path is sent, so this misbehaviour is registered under a
        // name of its own. A stalled and a reset handshake both end in the same error code.
        ASSERT_NE(0, s_pRec->Misbehave("@tls-handshake", pszKind, {{"times", 1}}));
        std::vector<char> vBuf = Buf(1024);
        CHttpApp tHttp;
        const Clock::time_point t0 = Clock::now();
        EXPECT_EQ(ERR_NET_CREATE_SSL_FAILED, tHttp.Post(Https(), vBuf.data(), 1024, nullptr, TRUE)) << pszKind;
        EXPECT_LT(Clock::now() - t0, std::chrono::seconds(8)) << pszKind;
    }
    // Without the CA setting the recorder's certificate is not trusted.
    CHttpApp::SetCaFile(nullptr);
    std::vector<char> vBuf = Buf(1024);
    CHttpApp tHttp;
    // No misbehaviour is set here; the failure comes from checking the certificate, and it has the
    // same code as a broken handshake.
    EXPECT_EQ(ERR_NET_CREATE_SSL_FAILED, tHttp.Post(Https(), vBuf.data(), 1024, nullptr, TRUE));
}

}  // namespace

namespace {

// Requests on many threads at once share nothing but the trust store.
TEST_F(HttpRecSimTest, ConcurrentRequestsOverHttpsAndHttp)
{
    std::vector<std::thread> vThreads;
    // Eight threads raise this counter, so it has to be atomic.
    std::atomic<int> nOk{0};
    for (int i = 0; i < 8; ++i) {
        // i is captured by value because the loop goes on changing it while the threads run. Odd
        // numbers use HTTPS and even ones HTTP, which gives 20 requests of each kind.
        vThreads.emplace_back([&, i] {
            for (int j = 0; j < 5; ++j) {
                std::vector<char> vBuf = Buf(1024);
                CHttpApp tHttp;
                // Any other path under /nvrcgi/ answers 210 on this recorder.
                if (tHttp.Post(i % 2 ? Https() : Http(), vBuf.data(), 1024, nullptr, TRUE) == 210) {
                    ++nOk;
                }
            }
        });
    }
    // The join must come before the count is read and before the vector is destroyed, as
    // destroying a joinable std::thread ends the process.
    for (std::thread &t : vThreads) {
        t.join();
    }
    EXPECT_EQ(40, nOk.load());
}

}  // namespace
