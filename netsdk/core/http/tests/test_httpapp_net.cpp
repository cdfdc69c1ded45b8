// Targets that must not be contacted, and peers that never answer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <string.h>

#include <chrono>

#include "core/http/httpapp.h"
#include "httppeer.h"
#include "netsdkerrno.h"

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time cannot disturb the limits checked below.
long long MsSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

TEST(HttpNetTest, InvalidTargetsFailWithoutTraffic)
{
    CHttpApp::Init();
    CHttpPeer tPeer4;
    // No client is expected to connect, so the peer gets a limit of 3 s, well below the roughly 6
    // s after which Wait would kill it.
    ASSERT_TRUE(tPeer4.Start({{{TPeerAction::Silent()}}}, "", "", false, 3));
    CHttpPeer tPeer6;
    ASSERT_TRUE(tPeer6.Start({{{TPeerAction::Silent()}}}, "", "", true, 3));

    // Each would reach a listening peer on this machine if it were tried.
    std::vector<std::pair<const char *, TConnectParm>> vCases;
    // Each case starts from a fresh working target and spoils a single field, so a failure can be
    // put down to that field.
    TConnectParm t = tPeer4.Target();
    t.tIpAddr.wPort = 0;
    vCases.push_back({"port 0", t});
    t = tPeer4.Target();
    t.tIpAddr.dwIPv4 = 0;
    vCases.push_back({"0.0.0.0", t});
    t = tPeer6.Target();
    memset(t.tIpAddr.abyIPv6, 0, sizeof(t.tIpAddr.abyIPv6));
    vCases.push_back({"all-zero IPv6", t});
    t = tPeer4.Target();
    t.tIpAddr.eIpVersion = 2;
    vCases.push_back({"IP version 2", t});
    for (const auto &c : vCases) {
        // Post takes the request from this buffer and puts the answer into it, so each call needs
        // a newly filled one.
        std::vector<char> vBuf = RequestBuf(PostRequest(), 1024);
        CHttpApp tHttp;
        EXPECT_EQ(ERR_NET_CONNECT_FAILED, tHttp.Post(c.second, vBuf.data(), 1024, nullptr, TRUE)) << c.first;
    }
    // Both peers must have ended before Accepted is asked; a connection taken late would otherwise
    // go unnoticed.
    tPeer4.Wait();
    tPeer6.Wait();
    EXPECT_FALSE(tPeer4.Accepted(0));
    EXPECT_FALSE(tPeer6.Accepted(0));
}

TEST(HttpNetTest, RefusedConnectionAndIpv6Peer)
{
    CHttpApp::Init();
    CHttpPeer tPeer;
    ASSERT_TRUE(tPeer.Start({{{TPeerAction::Send(HttpAnswer(StatusBody("<statuscode>0</statuscode>")))}}}, "", "",
                            true));
    std::vector<char> vBuf = RequestBuf(PostRequest(), 1024);
    CHttpApp tHttp;
    EXPECT_EQ(NET_OK, tHttp.Post(tPeer.Target(), vBuf.data(), 1024, nullptr, TRUE));
    // The peer's script holds one connection, so after it the process ends and its port closes.
    // Target still returns that port.
    tPeer.Wait();
    // Nobody listens there any more.
    vBuf = RequestBuf(PostRequest(), 1024);
    EXPECT_EQ(ERR_NET_CONNECT_FAILED, tHttp.Post(tPeer.Target(), vBuf.data(), 1024, nullptr, TRUE));
}

// The variants' receive time-outs keep their proportions (30 s, 10 s, 10 s) at a test scale.
TEST(HttpNetTest, SilentPeerTimesOutPerVariant)
{
    CHttpApp::Init();
    CHttpApp::SetTimeScaleForTest(5);  // 1.5 s for Post, 0.5 s for the others
    CHttpPeer tPeer;
    // One silent connection for each of the three calls, which the peer serves in order.
    ASSERT_TRUE(tPeer.Start({{{TPeerAction::Silent()}}, {{TPeerAction::Silent()}}, {{TPeerAction::Silent()}}}));
    CHttpApp tHttp;
    std::vector<char> vBuf = RequestBuf(PostRequest(), 4096);
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(ERR_NET_RECV_TIMEOUT, tHttp.Post(tPeer.Target(), vBuf.data(), 4096, nullptr, TRUE));
    const long long llPost = MsSince(t0);
    vBuf = RequestBuf(PostRequest(), 4096);
    t0 = Clock::now();
    EXPECT_EQ(ERR_NET_RECV_TIMEOUT, tHttp.HeartbeatPost(tPeer.Target(), vBuf.data()));
    const long long llHeartbeat = MsSince(t0);
    vBuf = RequestBuf(PostRequest(), 4096);
    int nBodyLen = -1;
    t0 = Clock::now();
    EXPECT_EQ(ERR_NET_RECV_TIMEOUT, tHttp.PostData(tPeer.Target(), vBuf.data(), 4096, &nBodyLen));
    const long long llPostData = MsSince(t0);
    // The scale is set by a static call and outlives tHttp, so it is put back for the tests that
    // follow in this process.
    CHttpApp::SetTimeScaleForTest(100);
    EXPECT_GE(llPost, 1400);
    EXPECT_LT(llPost, 5000);
    // At 5 % the 10 s become 500 ms. The upper limit of 1400 ms lies below Post's 1500 ms, so a
    // variant that used Post's time-out by mistake would fail here.
    EXPECT_GE(llHeartbeat, 450);
    EXPECT_LT(llHeartbeat, 1400);
    EXPECT_GE(llPostData, 450);
    EXPECT_LT(llPostData, 1400);
}

// One check at the real scale: the keep-alive gives up after 10 seconds.
TEST(HttpNetTest, SilentPeerHeartbeatRealTime)
{
    CHttpApp::Init();
    CHttpPeer tPeer;
    // The limit of 30 s lets the peer outlast the 10 s under test; if it ended sooner, the call
    // would see a closed connection and not a time-out.
    ASSERT_TRUE(tPeer.Start({{{TPeerAction::Silent()}}}, "", "", false, 30));
    std::vector<char> vBuf = RequestBuf(PostRequest(), 4096);
    CHttpApp tHttp;
    const Clock::time_point t0 = Clock::now();
    EXPECT_EQ(ERR_NET_RECV_TIMEOUT, tHttp.HeartbeatPost(tPeer.Target(), vBuf.data()));
    const long long llMs = MsSince(t0);
    EXPECT_GE(llMs, 9900);
    // Leaves 5 s for a busy machine and still tells the heartbeat's 10 s from Post's 30 s.
    EXPECT_LT(llMs, 15000);
}

}  // namespace
