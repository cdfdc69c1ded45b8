// Redirect answers: the new target keeps our host, and TLS is never given up.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <string.h>

#include "core/httpapp.h"
#include "httppeer.h"
#include "netsdkerrno.h"

namespace {

// Checks what CHttpApp keeps from the Location of a 302 answer. A local peer plays one scripted
// answer per connection, Post runs against it, and m_tRedirectParm is then compared. Over plain
// HTTP the scheme and port come from the Location while the address stays that of the request;
// over TLS nothing is taken. The last test calls ParseRedirect directly, without a peer.
std::string Redirect(const std::string &strLocation)
{
    return "HTTP/1.1 302 Found\r\nLocation: " + strLocation + "\r\nContent-Length: 0\r\n\r\n";
}

struct TRedirectCase {
    const char *pszLocation;
    u32 bHttps;
    u16 wPort;
};

TEST(HttpRedirectTest, RedirectTableOverPlainHttp)
{
    CHttpApp::Init();
    // Without a port the scheme decides: 443 for https, 80 for http. In the first case the colons
    // inside the brackets are part of the address, and the port is the 8443 after them.
    const std::vector<TRedirectCase> vCases = {
        {"https://[fe80::1]:8443/nvrcgi/system/GetAuthenticationid", 1, 8443},
        {"http://192.168.1.20/nvrcgi/x", 0, 80},
        {"https://10.0.0.9/x", 1, 443},
        {"http://10.0.0.9:8080/x", 0, 8080},
    };
    std::vector<TPeerConn> vConns;
    for (const TRedirectCase &t : vCases) {
        vConns.push_back({{TPeerAction::Send(Redirect(t.pszLocation))}});
    }
    CHttpPeer tPeer;
    ASSERT_TRUE(tPeer.Start(vConns));
    for (const TRedirectCase &t : vCases) {
        std::vector<char> vBuf = RequestBuf(PostRequest(), 1024);
        CHttpApp tHttp;
        const TConnectParm tTarget = tPeer.Target();
        EXPECT_EQ(302, tHttp.Post(tTarget, vBuf.data(), 1024, nullptr, TRUE)) << t.pszLocation;
        EXPECT_EQ(t.bHttps, tHttp.m_tRedirectParm.bEnableHttps) << t.pszLocation;
        EXPECT_EQ(htons(t.wPort), tHttp.m_tRedirectParm.tIpAddr.wPort) << t.pszLocation;
        // Whatever host the answer names, the request stays with ours.
        EXPECT_EQ(tTarget.tIpAddr.dwIPv4, tHttp.m_tRedirectParm.tIpAddr.dwIPv4);
        EXPECT_EQ(tTarget.tIpAddr.eIpVersion, tHttp.m_tRedirectParm.tIpAddr.eIpVersion);
    }
}

TEST(HttpRedirectTest, RedirectReceivedOverHttpsIsIgnored)
{
    CHttpApp::Init();
    CHttpApp::SetCaFile(TestCerts().strCa.c_str());
    CHttpPeer tPeer;
    // Neither a step down to http nor another https target may be taken when the answer came over
    // TLS.
    ASSERT_TRUE(tPeer.Start({{{TPeerAction::Send(Redirect("http://127.0.0.1/x"))}},
                             {{TPeerAction::Send(Redirect("https://[fe80::1]:8443/x"))}}},
                            TestCerts().strGood, TestCerts().strGoodKey));
    for (int i = 0; i < 2; ++i) {
        std::vector<char> vBuf = RequestBuf(PostRequest(), 1024);
        CHttpApp tHttp;
        EXPECT_EQ(302, tHttp.Post(tPeer.Target(true), vBuf.data(), 1024, nullptr, TRUE));
        TConnectParm tZero;
        memset(&tZero, 0, sizeof(tZero));
        EXPECT_EQ(0, memcmp(&tZero, &tHttp.m_tRedirectParm, sizeof(tZero))) << "left untouched";
    }
    // The CA file is set on the class, not on one object, so it would carry over into later tests.
    CHttpApp::SetCaFile(nullptr);
}

TEST(HttpRedirectTest, LocationWithoutLineEndKeepsTheTarget)
{
    CHttpApp tHttp;
    tHttp.m_tConnectParm.tIpAddr.wPort = htons(81);
    tHttp.m_tConnectParm.bEnableHttps = 0;
    // The parse succeeds, yet port 9 and https are not taken because no line end closes the
    // header; the redirect target repeats the connection's own port 81 and plain HTTP.
    EXPECT_TRUE(tHttp.ParseRedirect("HTTP/1.1 302 Found\r\nLocation: https://x:9"));
    EXPECT_EQ(htons(81), tHttp.m_tRedirectParm.tIpAddr.wPort);
    EXPECT_EQ(0u, tHttp.m_tRedirectParm.bEnableHttps);
    EXPECT_FALSE(tHttp.ParseRedirect(nullptr));
}

}  // namespace
