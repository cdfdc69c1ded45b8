// The decode statistics under a clock the test sets: the bitrate on every
// 100th frame, the minute's bitrate once 60 s have passed, the loss ratio
// of each window of more than two seconds, and their log lines.
#include <atomic>
#include <chrono>
#include <thread>

#include "adfixture.h"

namespace {
std::atomic<uint64_t> g_qwAdNow{0};
uint64_t AdTestNow() { return g_qwAdNow.load(); }
}  // namespace

TEST_F(ADModule, StatisticsFollowTheClock)
{
    ADSetNow(AdTestNow);
    const uint64_t t0 = 5000000;
    g_qwAdNow = t0;
    const int nPort = OpenPort();
    uint32_t dwId = 0;
    auto Feed = [&](int n, uint32_t dwSize, int nExpected) {
        for (int i = 0; i < n; i++) {
            TAdFrame f(dwSize, 8, ++dwId);
            ASSERT_EQ(nExpected, VXAD_InputAudioData(nPort, &f.t));
        }
    };
    Feed(99, 160, 0);
    TVDDecStatis s = Statis(nPort);
    EXPECT_EQ(99u, s.dwAudioRecvFrame);
    EXPECT_EQ(0, s.wAudBitRate);

    // 100 frames of 160 bytes in 10 s: 12.8 kbit/s, and the first window closes.
    g_qwAdNow = t0 + 10000;
    Feed(1, 160, 0);
    s = Statis(nPort);
    EXPECT_EQ(12, s.wAudBitRate);
    EXPECT_EQ(0u, s.dwAvrAudioBitRate);
    EXPECT_EQ(1, LogLines("recv 100 bitrate 12 lose frame 0 lose ratio 0  avr bitrate 0  size lose 0 full lose 0"));

    // Three frames lost to their size among the next hundred received; the
    // 200th, 60 s after the first, closes the minute and the window.
    g_qwAdNow = t0 + 11000;
    Feed(3, 2049, VXAD_ERR_FRAME_SIZE);
    Feed(96, 160, 0);
    EXPECT_EQ(0, LogLines("aud pass 60 s"));
    g_qwAdNow = t0 + 60000;
    Feed(1, 160, 0);
    s = Statis(nPort);
    EXPECT_EQ(200u, s.dwAudioRecvFrame);
    EXPECT_EQ(3u, s.dwAudioSizeLose);
    EXPECT_EQ(3u, s.dwAudioLoseFrame);
    EXPECT_EQ(0u, s.dwAudioFullLose);
    EXPECT_EQ(4, s.wAudBitRate) << "197 x 160 bytes in 60 s";
    EXPECT_EQ(4u, s.dwAvrAudioBitRate);
    EXPECT_EQ(3, s.wAudioLoseRatio);
    EXPECT_EQ(1, LogLines("[0]aud pass 60 s avr bitrate 4"));
    EXPECT_EQ(1, LogLines("recv 200 bitrate 4 lose frame 3 lose ratio 3  avr bitrate 4  size lose 3 full lose 0"));

    // A window closes only after more than 2000 ms; a window without losses gives 0.
    g_qwAdNow = t0 + 62000;
    Feed(1, 160, 0);
    EXPECT_EQ(0, LogLines("recv 201 "));
    g_qwAdNow = t0 + 62001;
    Feed(1, 160, 0);
    EXPECT_EQ(1, LogLines("recv 202 bitrate 4 lose frame 3 lose ratio 0"));
    s = Statis(nPort);
    EXPECT_EQ(0, s.wAudioLoseRatio);
    // Only the audio fields are written.
    EXPECT_EQ(0u, s.dwSize);
    EXPECT_EQ(0u, s.dwVideoRecvFrame);
    EXPECT_EQ(0u, s.dwCodecKind);
}

// On the real clock: a window that has run for more than two seconds closes
// at the next queued frame, one younger than that does not.
TEST_F(ADModule, TheLossWindowClosesAfterTwoSecondsRealTime)
{
    const int nPort = OpenPort();
    TAdFrame f(160, 8, 1);
    TAdFrame g(2049, 8, 2);
    ASSERT_EQ(0, VXAD_InputAudioData(nPort, &f.t));
    ASSERT_EQ(VXAD_ERR_FRAME_SIZE, VXAD_InputAudioData(nPort, &g.t));
    ASSERT_EQ(0, VXAD_InputAudioData(nPort, &f.t));
    EXPECT_EQ(0, LogLines("lose ratio"));
    std::this_thread::sleep_for(std::chrono::milliseconds(2600));
    ASSERT_EQ(0, VXAD_InputAudioData(nPort, &f.t));
    EXPECT_EQ(1, LogLines("recv 4 bitrate 0 lose frame 1 lose ratio 25"));
    EXPECT_EQ(25, Statis(nPort).wAudioLoseRatio);
}
