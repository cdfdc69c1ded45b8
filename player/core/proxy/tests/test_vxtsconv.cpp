/*
 * Feeds raw frames to the timestamp converter and checks the milliseconds it returns for fixed
 * rates, a detected rate and arrival time. The tests initialise a converter, overwrite fields such
 * as nRate by hand and convert frames in order, because a result depends on the state that earlier
 * frames left behind. One arrival test replaces the engine's counter with a hand-set clock, while
 * another runs on the real one. Separate tables cover the reset, the RTP lookup and the rounding
 * of NTP fractions.
 */
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <vector>

#include "core/proxy/vxtsconv.h"
#include "core/util/rdxclock.h"

namespace {
// Nanoseconds: the arrival test stores its row's milliseconds times 1000000 here, and the counter
// function, which takes no arguments, reads it back.
int64_t g_llTsConvNowNs = 0;
int64_t TsConvFakeCounter() { return g_llTsConvNowNs; }

struct TTsFrame {
    uint32_t dwTs;
    uint32_t dwSsrc;
    int64_t llExpect;
};

// Everything not set here is zero, so the frame has no payload. The frame ID is a non-zero 7 so
// that the output check can tell a copied header from an empty one.
tagRawData TsFrame(uint32_t dwTs, uint32_t dwSsrc, uint8_t byRate = 0)
{
    tagRawData t;
    memset(&t, 0, sizeof(t));
    t.dwTimeStamp = dwTs;
    t.dwSSRC = dwSsrc;
    t.dwFrameID = 7;
    t.byFrameRate = byRate;
    return t;
}

// nRateAfter shows what detection settled on; in the rows that start with a fixed rate it equals
// nRate.
struct TTsCase {
    const char *szName;
    int32_t nRate;
    std::vector<TTsFrame> atFrames;
    int32_t nRateAfter;
};

class TsConvVideo : public testing::TestWithParam<TTsCase> {};

TEST_P(TsConvVideo, ConvertsEachFrameToMilliseconds)
{
    const TTsCase &c = GetParam();
    TVXTsConv t;
    TsConvInit(&t);
    // The rate must be set after TsConvInit, which puts 1000 there.
    t.nRate = c.nRate;
    for (size_t i = 0; i < c.atFrames.size(); ++i) {
        tagRawData tIn = TsFrame(c.atFrames[i].dwTs, c.atFrames[i].dwSsrc);
        tagRawData tOut;
        // 12345 is a value that no row expects, so a video conversion that used this argument
        // would fail at once.
        ASSERT_EQ(TsConvConvert(&t, &tIn, true, 12345, &tOut), 0);
        EXPECT_EQ(static_cast<int64_t>(tOut.qwRawTimeStamp), c.atFrames[i].llExpect) << "frame " << i;
        EXPECT_EQ(static_cast<int64_t>(tOut.dwTimeStamp), c.atFrames[i].llExpect);
        EXPECT_EQ(tOut.dwFrameID, 7u);
    }
    EXPECT_EQ(t.nRate, c.nRateAfter);
}

// A start rate of 0 means detection, decided by the first timestamp that differs: a step of 649
// still counts as milliseconds, while 650 counts as 90 kHz and gives 650 / 90 = 7. The wrap row
// relies on unsigned subtraction, 0x10 - 0xFFFFFFF0 = 32. In the step-back row 1040 to 940 adds
// nothing, then 940 to 980 adds 40, giving 80.
INSTANTIATE_TEST_SUITE_P(
    Rates, TsConvVideo,
    testing::Values(
        TTsCase{"Detect40TicksIsMs", 0, {{1000, 5, 0}, {1040, 5, 40}, {1080, 5, 80}}, 1000},
        TTsCase{"Detect3600TicksIs90k", 0, {{1000, 5, 0}, {4600, 5, 40}, {8200, 5, 80}}, 90000},
        TTsCase{"DetectWaitsForANewTimestamp", 0, {{1000, 5, 0}, {1000, 5, 0}, {1040, 5, 40}}, 1000},
        TTsCase{"Detect649IsMs", 0, {{1000, 5, 0}, {1649, 5, 649}}, 1000},
        TTsCase{"Detect650Is90k", 0, {{1000, 5, 0}, {1650, 5, 7}}, 90000},
        TTsCase{"DetectStepBackIs90k", 0, {{1000, 5, 0}, {999, 5, 0}}, 90000},
        TTsCase{"MsStepBackAddsNothing", 1000, {{1000, 5, 0}, {1040, 5, 40}, {940, 5, 40}, {980, 5, 80}}, 1000},
        TTsCase{"MsNewSsrcRestarts", 1000, {{1000, 5, 0}, {1040, 5, 40}, {77, 6, 0}, {117, 6, 40}}, 1000},
        TTsCase{"MsWrapsForward", 1000, {{0xFFFFFFF0u, 5, 0}, {0x10, 5, 32}}, 1000},
        TTsCase{"TicksNewSsrcRestarts", 90000, {{500, 1, 0}, {4100, 1, 40}, {9000, 2, 0}, {12600, 2, 40}}, 90000},
        TTsCase{"Ticks8k", 8000, {{0, 1, 0}, {320, 1, 40}, {640, 1, 80}}, 8000},
        TTsCase{"TicksBelow1000PerSecond", 500, {{0, 1, 0}, {20, 1, 40}}, 500}),
    [](const testing::TestParamInfo<TTsCase> &i) { return std::string(i.param.szName); });

// The output follows the fourth argument, 480 then 520, although the frame's own timestamp moves
// by 320.
TEST(TsConvAudio, DetectModeTakesTheVideoValue)
{
    TVXTsConv t;
    TsConvInit(&t);
    t.nRate = VX_TS_RATE_DETECT;
    tagRawData tIn = TsFrame(3000, 9);
    tagRawData tOut;
    ASSERT_EQ(TsConvConvert(&t, &tIn, false, 480, &tOut), 0);
    EXPECT_EQ(tOut.qwRawTimeStamp, 480u);
    EXPECT_FALSE(TsConvIsUnset(&t));
    // The base is recorded even though the output was not computed from it.
    EXPECT_EQ(t.dwBase, 3000u);
    tIn.dwTimeStamp = 3320;
    ASSERT_EQ(TsConvConvert(&t, &tIn, false, 520, &tOut), 0);
    EXPECT_EQ(tOut.qwRawTimeStamp, 520u);
    EXPECT_EQ(t.nRate, VX_TS_RATE_DETECT);
}

struct TArrival {
    int64_t llNowMs;
    uint8_t byFrameRate;
    int64_t llVideo;  // what a video converter gives
    int64_t llAudio;  // what an audio converter gives
};

// The 1040 row lies 40 ms past the last output, so video takes the plain arrival time. By 1051 the
// short steps have carried video to 90 while audio stands at 51; at 1200 the gap is 110 ms and
// video drops back to the arrival time, 200.
TEST(TsConvArrival, ArrivalTimeWithVideoStepsOfAtMost20Ms)
{
    const TArrival atRows[] = {
        {1000, 25, 0, 0},
        {1040, 25, 40, 40},
        {1045, 25, 60, 45},   // within 15 ms of the last output: + min(1000/25, 20)
        {1050, 100, 70, 50},  // + 1000/100
        {1051, 0, 90, 51},    // no frame rate: + 20
        {1200, 0, 200, 200},
    };
    RdxSetPerfCounter(TsConvFakeCounter);
    TVXTsConv tVideo;
    TVXTsConv tAudio;
    TsConvInit(&tVideo);
    TsConvInit(&tAudio);
    tVideo.nRate = tAudio.nRate = VX_TS_RATE_ARRIVAL;
    for (const TArrival &r : atRows) {
        g_llTsConvNowNs = r.llNowMs * 1000000;
        // The stamps run at 90 kHz, 93600 for 1040 ms, so a converter that read them instead of
        // the clock would miss the expected values.
        tagRawData tIn = TsFrame(static_cast<uint32_t>(r.llNowMs * 90), 3, r.byFrameRate);
        tagRawData tOut;
        ASSERT_EQ(TsConvConvert(&tVideo, &tIn, true, 0, &tOut), 0);
        EXPECT_EQ(static_cast<int64_t>(tOut.qwRawTimeStamp), r.llVideo) << "video at " << r.llNowMs;
        ASSERT_EQ(TsConvConvert(&tAudio, &tIn, false, 0, &tOut), 0);
        EXPECT_EQ(static_cast<int64_t>(tOut.qwRawTimeStamp), r.llAudio) << "audio at " << r.llNowMs;
    }
    // Null ends the use of the fake clock; the real-time test below needs the engine's own
    // counter.
    RdxSetPerfCounter(nullptr);
}

// After the reset the stamp 8200 gives 0, where the old base of 1000 would have given 7200 / 90 =
// 80.
TEST(TsConvReset, StartsANewRunAndKeepsTheRate)
{
    TVXTsConv t;
    TsConvInit(&t);
    EXPECT_TRUE(TsConvIsUnset(&t));
    EXPECT_EQ(t.nRate, 1000);
    t.nRate = 90000;
    tagRawData tIn = TsFrame(1000, 5);
    tagRawData tOut;
    TsConvConvert(&t, &tIn, true, 0, &tOut);
    tIn.dwTimeStamp = 4600;
    TsConvConvert(&t, &tIn, true, 0, &tOut);
    EXPECT_EQ(tOut.qwRawTimeStamp, 40u);
    TsConvReset(&t);
    EXPECT_TRUE(TsConvIsUnset(&t));
    EXPECT_EQ(t.nRate, 90000);
    EXPECT_EQ(t.llLastOut, 0);
    tIn.dwTimeStamp = 8200;
    TsConvConvert(&t, &tIn, true, 0, &tOut);
    EXPECT_EQ(tOut.qwRawTimeStamp, 0u);
    EXPECT_EQ(TsConvConvert(&t, nullptr, true, 0, &tOut), 36);
}

// Rates 0 and 1 give 0, and rate 1000 returns the stamp without subtracting the base. The others
// scale the distance from the base: (17000 - 9000) * 1000 / 8000 = 1000.
TEST(TsConvRtp, RtpTimestampInTheConvertersMilliseconds)
{
    TVXTsConv t;
    TsConvInit(&t);
    t.dwBase = 9000;
    const struct {
        int32_t nRate;
        uint32_t dwRtp;
        uint32_t dwExpect;
    } atRows[] = {
        {0, 99000, 0}, {1, 99000, 0}, {1000, 99000, 99000}, {90000, 99000, 1000}, {8000, 17000, 1000},
        {90000, 8910, 0xFFFFFFA6u / 90},  // before the base: the unsigned difference
    };
    for (const auto &r : atRows) {
        t.nRate = r.nRate;
        EXPECT_EQ(TsConvRtpToMs(&t, r.dwRtp), r.dwExpect) << "rate " << r.nRate;
    }
}

// The fraction counts in units of 1/2^32 second and rounds to the nearest millisecond: 0xFFFFFFFF
// rounds up into the next second, and 2147483, just under half a millisecond, gives 0. The row of
// 4000000000 seconds needs a 64-bit product.
TEST(TsConvNtp, FractionRoundsToMilliseconds)
{
    const struct {
        uint32_t dwSec;
        uint32_t dwFrac;
        uint64_t qwMs;
    } atRows[] = {
        {10, 0x80000000u, 10500}, {0, 0, 0}, {1, 0xFFFFFFFFu, 2000}, {0, 4294967, 1}, {0, 2147483, 0},
        {4000000000u, 0x40000000u, 4000000000250ull},
    };
    for (const auto &r : atRows) {
        EXPECT_EQ(VxNtpToMs(r.dwSec, r.dwFrac), r.qwMs) << r.dwSec << "." << r.dwFrac;
    }
}
}  // namespace

namespace {
// The arrival clock on the engine's real counter: frames 100 ms apart convert
// about 100 ms apart (a generous margin for a busy machine).
TEST(TsConvArrival, FollowsTheMonotonicClockRealTime)
{
    TVXTsConv t;
    TsConvInit(&t);
    t.nRate = VX_TS_RATE_ARRIVAL;
    tagRawData tIn = TsFrame(0, 1, 25);
    tagRawData tOut;
    // Both frames carry timestamp 0 and go in as audio, so neither the stamp nor the video step
    // rule can produce the 100 ms.
    ASSERT_EQ(TsConvConvert(&t, &tIn, false, 0, &tOut), 0);
    EXPECT_EQ(tOut.qwRawTimeStamp, 0u);
    usleep(100000);
    ASSERT_EQ(TsConvConvert(&t, &tIn, false, 0, &tOut), 0);
    EXPECT_GE(tOut.qwRawTimeStamp, 95u);
    EXPECT_LE(tOut.qwRawTimeStamp, 2000u);
}
}  // namespace
