// Peers that answer slowly: a trickle ends at the answer's deadline, a slow but steady answer completes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/http/httpapp.h"
#include "httppeer.h"
#include "netsdkerrno.h"

namespace {

using Clock = std::chrono::steady_clock;

long long ElapsedMs(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

const char kDownloadRequest[] = "GET /download/rec.mp4 HTTP/1.1\r\nContent-Length:0\r\n\r\n";

void Ignore(u32, s32, uintptr_t, void *, u32, u32) {}

void Count(u32, s32, uintptr_t dwUser, void *pData, u32, u32)
{
    *reinterpret_cast<long long *>(dwUser) += static_cast<const TNetDownloadData *>(pData)->nDataLen;
}

// The text, then one byte every nEveryMs: far longer than any deadline below.
std::vector<TPeerAction> Trickle(const std::string &strFirst, int nBytes, int nEveryMs)
{
    std::vector<TPeerAction> v = {TPeerAction::Send(strFirst)};
    for (int i = 0; i < nBytes; ++i) {
        v.push_back(TPeerAction::Sleep(nEveryMs));
        v.push_back(TPeerAction::Send("x"));
    }
    return v;
}

enum EOp { kPost, kHeartbeat, kGet };

s32 RunOp(EOp eOp, const TConnectParm &tTarget)
{
    CHttpApp tHttp;
    std::vector<char> vBuf = RequestBuf(PostRequest(), 4096);
    switch (eOp) {
    case kPost: return tHttp.Post(tTarget, vBuf.data(), 4096, nullptr, TRUE);
    case kHeartbeat: return tHttp.HeartbeatPost(tTarget, vBuf.data());
    case kGet: return tHttp.Get(tTarget, kDownloadRequest, 0, Ignore, 1, 3, 0);
    }
    return -1;
}

class HttpDeadlineTest : public ::testing::Test {
protected:
    void SetUp() override { CHttpApp::Init(); }
    void TearDown() override { CHttpApp::SetTimeScaleForTest(100); }
};

// Every read comes well within its own time-out, yet the call ends at the answer's deadline.
TEST_F(HttpDeadlineTest, TricklingAnswerEndsWithRecvTimeoutAtItsDeadlineRealTime)
{
    // At 2 %: a receive time-out of 600 ms (Post, Get) or 200 ms (heartbeat); a byte every 100 ms.
    CHttpApp::SetTimeScaleForTest(2);
    const std::string strHead = "HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n";
    const struct {
        const char *pszName;
        EOp eOp;
        std::string strFirst;
        long long llDeadlineMs;  // head: one receive time-out; whole answer: one more (under 1 MiB)
    } atCase[] = {
        {"Post, head", kPost, "HTTP/1.1 200 OK\r\n", 600},
        {"Post, body", kPost, strHead, 1200},
        {"heartbeat, body", kHeartbeat, strHead, 400},
        // A download must make progress: its head, then 1 KiB (or the rest) per receive time-out.
        {"Get, head", kGet, "HTTP/1.1 200 OK\r\n", 600},
        {"Get, body", kGet, strHead, 600},
    };
    for (const auto &c : atCase) {
        CHttpPeer tPeer;
        ASSERT_TRUE(tPeer.Start({{Trickle(c.strFirst, 200, 100)}}, "", "", false, 30));
        const Clock::time_point t0 = Clock::now();
        EXPECT_EQ(ERR_NET_RECV_TIMEOUT, RunOp(c.eOp, tPeer.Target())) << c.pszName;
        const long long llMs = ElapsedMs(t0);
        EXPECT_GE(llMs, c.llDeadlineMs - 20) << c.pszName;
        // The trickle itself would last 20 s.
        EXPECT_LT(llMs, c.llDeadlineMs + 4000) << c.pszName;
    }
}

TEST_F(HttpDeadlineTest, SlowButSteadyAnswersCompleteRealTime)
{
    // At 10 %: a receive time-out of 3 s. Almost 4 MB in 61 pieces 60 ms apart take about
    // 4 s, longer than one time-out and within the allowance of one more per MiB.
    CHttpApp::SetTimeScaleForTest(10);
    const int nPiece = 65536;
    const int nPieces = 61;
    const int nLen = nPiece * nPieces;
    std::vector<TPeerAction> vSlow = {
        TPeerAction::Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(nLen) + "\r\n\r\n")};
    for (int i = 0; i < nPieces; ++i) {
        vSlow.push_back(TPeerAction::Sleep(60));
        vSlow.push_back(TPeerAction::Pattern(nPiece));
    }
    CHttpPeer tPeer;
    ASSERT_TRUE(tPeer.Start({{vSlow}}, "", "", false, 60));
    const int nBufLen = nLen + 1024;
    std::vector<char> vBuf = RequestBuf(PostRequest(), nBufLen);
    CHttpApp tHttp;
    const Clock::time_point t0 = Clock::now();
    EXPECT_EQ(NET_OK, tHttp.Post(tPeer.Target(), vBuf.data(), nBufLen, nullptr, FALSE));
    EXPECT_GT(ElapsedMs(t0), 3000);
    for (int i = 0; i < nLen; i += 4099) {
        ASSERT_EQ(static_cast<char>(((i % 256) * 7 + 3) % 256), vBuf[static_cast<size_t>(i)]) << i;
    }
    EXPECT_EQ('\0', vBuf[static_cast<size_t>(nLen)]);

    // At 5 %: a receive time-out of 1.5 s. A head in pieces that ends 1.2 s into its deadline,
    // then the body 1 s later: every read is within its time-out and the answer within its
    // deadline of 3 s, so the short limit of the head's last read must not carry over.
    CHttpApp::SetTimeScaleForTest(5);
    CHttpPeer tLateBody;
    ASSERT_TRUE(tLateBody.Start({{{TPeerAction::Send("HTTP/1.1 200 OK\r\n"), TPeerAction::Sleep(700),
                                   TPeerAction::Send("Content-Length: 4\r\n"), TPeerAction::Sleep(500),
                                   TPeerAction::Send("\r\n"), TPeerAction::Sleep(1000), TPeerAction::Send("body")}}},
                                "", "", false, 30));
    std::vector<char> vLate = RequestBuf(PostRequest(), 4096);
    CHttpApp tLate;
    EXPECT_EQ(NET_OK, tLate.Post(tLateBody.Target(), vLate.data(), 4096, nullptr, FALSE));
    EXPECT_NE(nullptr, strstr(vLate.data(), "body"));

    // A download at a steady 1200 bytes every 500 ms: above 1 KiB in every 1.5 s window.
    std::vector<TPeerAction> vDownload = {TPeerAction::Send("HTTP/1.1 200 OK\r\nContent-Length: 9600\r\n\r\n")};
    for (int i = 0; i < 8; ++i) {
        vDownload.push_back(TPeerAction::Sleep(500));
        vDownload.push_back(TPeerAction::Pattern(1200));
    }
    CHttpPeer tDownload;
    ASSERT_TRUE(tDownload.Start({{vDownload}}, "", "", false, 30));
    long long llGot = 0;
    CHttpApp tGet;
    EXPECT_EQ(NET_OK, tGet.Get(tDownload.Target(), kDownloadRequest, 0, Count, 1, 3, reinterpret_cast<uintptr_t>(&llGot)));
    EXPECT_EQ(9600, llGot);
}

}  // namespace
