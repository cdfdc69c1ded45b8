// When a decoded picture is due: render modes, play speeds, the reference
// clocks, the frame-time adjustments and the pause shift, on an injected clock.
#include <gtest/gtest.h>

#include <atomic>

#include "logcapture.h"
#include "vdfixture.h"

namespace {
// Checks when a stream lets a picture out, on a clock the tests move by hand. PortIn brings a port
// to a status and render mode, the ForTests setters plant its timing state, and CheckShowTime or a
// delay calculation is then asked about a made-up frame. CheckShowTime answers VD_KEEP_BUFFERING
// while the frame must be held and 0 once it is decided, with a wait in milliseconds beside it.
// The clock value outlives a single test, so tests that install ShowNow reckon from its present
// value.
std::atomic<uint64_t> s_qwShowNow{5000000};
uint64_t ShowNow() { return s_qwShowNow.load(); }

// Both time stamps get the same value, so a result does not depend on which of the two is read.
__tVXFrameInfo Picture(int nID, uint64_t qwMedia, uint16_t wRate = 25)
{
    __tVXFrameInfo t{};
    t.nFrameID = nID;
    t.qwTimeStamp = qwMedia;
    t.qwRawTimeStamp = qwMedia;
    t.wFrameRate = wRate;
    t.dwDataLen = 1;
    return t;
}

int ShowLines(const COutputOrder &t, const std::string &s)
{
    int n = 0;
    for (const std::string &sLine : t.m_tLines) {
        n += sLine.find(s) != std::string::npos ? 1 : 0;
    }
    return n;
}
}  // namespace

TEST_F(VDModule, RenderModesZeroAndThreeDecideAtOnce)
{
    const int nFile = PortIn(VD_STATUS_OPENED, 0, 64 * 1024, 0);
    int64_t llWait = -1;
    const __tVXFrameInfo tLate = Picture(7, 999999);
    EXPECT_EQ(0, VXVD_StreamAt(nFile)->CheckShowTime(&tLate, &llWait));
    EXPECT_EQ(0, llWait);

    const int nRate = PortIn(VD_STATUS_OPENED, 0, 64 * 1024, 3);
    CVDStream *p = VXVD_StreamAt(nRate);
    // The wait is one frame interval, 1000 / rate, halved with three pictures held: {3, 10} gives
    // 100 / 2 = 50 ms and {0, 50} gives 20 ms. Rate 0 comes out as 25 frames a second, so {2, 0}
    // waits 40 ms.
    const struct {
        int nHeld;
        uint16_t wRate;
        int64_t llWait;
    } atCase[] = {{3, 0, 20}, {2, 0, 40}, {3, 10, 50}, {0, 50, 20}};
    for (const auto &tc : atCase) {
        p->LoopBufForTests()->SetTimeMarks(0, 0, tc.nHeld, 25);
        const __tVXFrameInfo t = Picture(1, 0, tc.wRate);
        EXPECT_EQ(0, p->CheckShowTime(&t, &llWait));
        EXPECT_EQ(tc.llWait, llWait) << tc.nHeld << " " << tc.wRate;
    }
}

TEST_F(VDModule, SpeedScalesTheMediaTime)
{
    VDSetNow(ShowNow);
    const int nPort = PortIn(VD_STATUS_OPENED, 0, 64 * 1024, 2);
    CVDStream *p = VXVD_StreamAt(nPort);
    const uint64_t qwAnchor = s_qwShowNow.load();
    // The frame lies 40 ms of media time past the planted 1000. A positive speed divides that
    // distance and a negative one multiplies it: speed 4 gives 40 / 4 = 10 ms, speed -16 gives 40
    // * 16 = 640 ms.
    const struct {
        int nSpeed;
        int64_t llDueAt;
    } atCase[] = {{-2, 80}, {4, 10}, {1, 40}, {-16, 640}};
    for (const auto &tc : atCase) {
        p->SetTimingForTests(qwAnchor, 1000, tc.nSpeed, 0, 1000);
        const __tVXFrameInfo t = Picture(2, 1040);
        int64_t llWait = 0;
        s_qwShowNow = qwAnchor + tc.llDueAt - 1;
        EXPECT_EQ(VD_KEEP_BUFFERING, p->CheckShowTime(&t, &llWait)) << tc.nSpeed;
        EXPECT_EQ(1, llWait);
        s_qwShowNow = qwAnchor + tc.llDueAt;
        EXPECT_EQ(0, p->CheckShowTime(&t, &llWait)) << tc.nSpeed;
    }
}

TEST_F(VDModule, ClocksAreStoredByTheirRules)
{
    const int nLive = PortIn(VD_STATUS_OPENED, 0, 64 * 1024, 1);
    EXPECT_EQ(VX_CODEC_HW_FAILED, VXVD_SetClock(nLive, 1, 5000));  // outside timestamp mode
    EXPECT_EQ(0, VXVD_SetClock(nLive, 0, 5000));

    const int nPort = PortIn(VD_STATUS_OPENED, 0, 64 * 1024, 2);
    COutputOrder tLog;
    EXPECT_EQ(0, VXVD_SetClock(nPort, 2, 5000));
    EXPECT_EQ(2, VXVD_StreamAt(nPort)->GetClockType());
    EXPECT_EQ(1, ShowLines(tLog, "RTPNTP Diff 0"));
    EXPECT_EQ(0, VXVD_SetRtpNtpDiff(nPort, 100, 1));
    EXPECT_EQ(0, VXVD_SetRtpNtpDiff(nPort, 200, 0));
    EXPECT_EQ(0, VXVD_SetClock(nPort, 2, 6000));
    // With the two differences set, the second clock call logs no further zero line, so the count
    // stays at 1.
    EXPECT_EQ(1, ShowLines(tLog, "RTPNTP Diff 0"));

    // Against the NTP clock a frame is due when its NTP time is reached.
    CVDStream *p = VXVD_StreamAt(nPort);
    ASSERT_EQ(0, VXVD_StartVideoDec(nPort));
    ASSERT_EQ(0, VXVD_PauseVideoDec(nPort));
    ASSERT_EQ(0, VXVD_SetClock(nPort, 2, 6000));
    p->SetTimingForTests(1, 0, 1, 0, 0);
    // The applied type follows the requested one at the next output frame; stand in for it here.
    // clock time 6000 + audio diff 200 = 6200; frame 6150 + video diff 100 = 6250: 50 ms to go
    int64_t llWait = 0;
    const __tVXFrameInfo t = Picture(1, 6150);
    p->ApplyClockForTests();
    EXPECT_EQ(VD_KEEP_BUFFERING, p->CheckShowTime(&t, &llWait));
    EXPECT_EQ(50, llWait);
}

TEST_F(VDModule, PlaySpeedOnlyWhereItCanApply)
{
    const int nLive = PortIn(VD_STATUS_STARTED, 0, 64 * 1024, 1);
    // Result 2 stands for a port that cannot take a speed, here for render mode 1 and below for a
    // stream not yet started; result 1 is kept for a speed out of range.
    EXPECT_EQ(2, VXVD_SetPlaySpeed(nLive, 6));
    const int nFile = PortIn(VD_STATUS_STARTED, 0, 64 * 1024, 2);
    EXPECT_EQ(1, VXVD_SetPlaySpeed(nFile, 9));
    EXPECT_EQ(0, VXVD_SetPlaySpeed(nFile, 6));
    const int nOpened = PortIn(VD_STATUS_OPENED, 0, 64 * 1024, 2);
    EXPECT_EQ(2, VXVD_SetPlaySpeed(nOpened, 6));
}

TEST_F(VDModule, BufferLevelAdjustsFrameTimes)
{
    const int nPort = PortIn(VD_STATUS_OPENED, 0, 64 * 1024, 1);
    CVDStream *p = VXVD_StreamAt(nPort);
    // With receiver state: the factor by the buffered share of the expected delay (600 ms).
    p->SetExpectedDelayForTests(600, 1);
    // Frame 10 follows the planted frame 9 by 40 ms, and the adjustment is a share of that
    // interval. Holding 120 of 600 ms stretches it by 40 * 2 = 80, 480 ms by 40 / 4 = 10, and 1000
    // ms shortens it by 40 * 0.4 = 16.
    const struct {
        uint64_t qwHeldMs;
        int64_t llAdjust;
    } atMrtc[] = {{1000, -16}, {480, 10}, {120, 80}, {600, 0}};
    for (const auto &tc : atMrtc) {
        p->SetTimingForTests(1, 0, 1, 9, 1000);
        p->LoopBufForTests()->SetTimeMarks(0, tc.qwHeldMs, 10, 25);
        const __tVXFrameInfo t = Picture(10, 1040);
        EXPECT_EQ(tc.llAdjust, p->CalcMRtcFrameDelay(&t)) << tc.qwHeldMs;
    }
    // Frame 12 does not directly follow frame 9, so no interval can be trusted and the adjustment
    // is 0.
    const __tVXFrameInfo tJump = Picture(12, 1040);
    EXPECT_EQ(0, p->CalcMRtcFrameDelay(&tJump));

    // Without: a delay of at least 200 ms, slowing down below it and catching up above.
    p->SetExpectedDelayForTests(100, 0);
    // The expected delay of 100 is below the floor, so 200 ms counts. At 300 ms held nothing is
    // corrected yet: catching up begins somewhere between 300 and 500.
    const struct {
        uint64_t qwHeldMs;
        int64_t llAdjust;
    } atPlain[] = {{50, 20}, {150, 10}, {300, 0}, {500, -10}};
    for (const auto &tc : atPlain) {
        p->SetTimingForTests(1, 0, 1, 9, 1000);
        p->LoopBufForTests()->SetTimeMarks(0, tc.qwHeldMs, 10, 25);
        const __tVXFrameInfo t = Picture(10, 1060);
        EXPECT_EQ(tc.llAdjust, p->CalcFrameDelay(&t)) << tc.qwHeldMs;
    }
    int nHold1 = 0, nHold2 = 0;
    p->GetHolds(&nHold1, &nHold2);
    EXPECT_EQ(1200, nHold1);
    EXPECT_EQ(1700, nHold2);
}

TEST_F(VDModule, PauseShiftsTheScheduleByItsLength)
{
    VDSetNow(ShowNow);
    const int nPort = PortIn(VD_STATUS_STARTED, 0, 64 * 1024, 2);
    CVDStream *p = VXVD_StreamAt(nPort);
    ASSERT_EQ(0, VXVD_PauseVideoDec(nPort));
    // The clock stands still apart from this step, so the shift must be exactly 700.
    s_qwShowNow += 700;
    ASSERT_EQ(0, VXVD_ResumeVideoDec(nPort));
    EXPECT_EQ(700, p->GetPlayTimeAdjust());
}

TEST_F(VDModule, SnapshotOnlyWhileDecoding)
{
    const int nOpened = PortIn(VD_STATUS_OPENED);
    __tVXFrameInfo t{};
    EXPECT_EQ(2, VXVD_GetYUV(nOpened, &t));
    const int nStarted = PortIn(VD_STATUS_STARTED);
    EXPECT_EQ(VX_CODEC_NO_PICTURE, VXVD_GetYUV(nStarted, &t));  // nothing decoded yet
    const int nNoCodec = PortIn(VD_STATUS_PAUSED, 1);  // hardware refused: no codec yet
    EXPECT_EQ(VX_CODEC_HW_FAILED, VXVD_GetYUV(nNoCodec, &t));
    EXPECT_EQ(36, VXVD_GetYUV(nStarted, nullptr));
}
