// Frames entering a decode stream: the input checks, the receiver state and
// the buffer it sizes, the start delay, the flushes, the statistics and the
// decode step's answers to what the codec says.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "vdfixture.h"

namespace {
// Feeds single frames to a decode stream and checks the result code, the counters and the buffer
// after each step. Most streams here are paused, so frames pile up in the loop buffer until the
// test peeks one and calls the decode step itself. A scripted codec then decides the answer, and
// one context object collects what both callbacks report. Time is faked as well, by a settable
// clock or by time marks written into the buffer. Stream state carries over between the rows of a
// table, so the row order matters.
struct TInFrame {
    std::vector<uint8_t> aby;
    tagRawData t{};
};

TInFrame InFrame(uint32_t dwID, uint32_t dwSize, uint8_t byType = 0, uint8_t byMedia = RDX_MEDIA_H264)
{
    TInFrame f;
    f.aby.assign(dwSize, static_cast<uint8_t>(dwID));
    f.t.pData = f.aby.empty() ? nullptr : f.aby.data();
    f.t.dwDataSize = dwSize;
    f.t.dwFrameID = dwID;
    f.t.dwTimeStamp = dwID * 40;
    f.t.qwRawTimeStamp = dwID * 40;
    f.t.byFrameType = byType;
    f.t.byFrameRate = 25;
    f.t.byMediaType = byMedia;
    f.t.wWidth = 352;
    f.t.wHeight = 288;
    return f;
}

// A failing query is recorded but does not end the test; the caller then sees zeros.
TVDDecStatis StatisOf(int nPort)
{
    TVDDecStatis t{};
    EXPECT_EQ(0, VXVD_QueryVideoDecStatis(nPort, &t));
    return t;
}

// Moved forward by the test and read through InputNow; being atomic, it can also be read from
// another thread.
std::atomic<uint64_t> s_qwInputNow{1000000};
uint64_t InputNow() { return s_qwInputNow.load(); }

// A codec that answers each decode with the next scripted result.
class CScriptCodec : public CVxBaseCodec {
public:
    explicit CScriptCodec(int nKind) { m_nKind = nKind; }
    int VideoDecodeProcess(tagRawData *, int) override
    {
        m_nCalls++;
        // The script repeats, and an empty one answers 0. The call count is not reset when a new
        // script is set: after three calls, a two-entry script starts with index (4 - 1) % 2 = 1,
        // its second entry. The one-entry scripts used here don't depend on that.
        return m_anScript.empty() ? 0 : m_anScript[(m_nCalls - 1) % m_anScript.size()];
    }
    int GetOutputFrame(int, __tVXFrameInfo *pFrame) override
    {
        memset(pFrame, 0, sizeof(*pFrame));
        return VX_CODEC_NO_PICTURE;
    }
    std::vector<int> m_anScript;
    int m_nCalls = 0;
};

struct TRunTimeSeen {
    std::vector<TVDRunTimeInfo> at;
    std::vector<int> anPorts;
};

// The record arrives untyped and is copied, so the checks don't depend on its lifetime.
void OnRunTime(int, void *pRecord, void *pContext)
{
    static_cast<TRunTimeSeen *>(pContext)->at.push_back(*static_cast<TVDRunTimeInfo *>(pRecord));
}

// Keeps just the port number, as the decode step uses a negative one to signal a change of codec.
void OnDecPort(int nPort, __tVXFrameInfo *, void *pContext)
{
    static_cast<TRunTimeSeen *>(pContext)->anPorts.push_back(nPort);
}
}  // namespace

TEST_F(VDModule, InputChecksInTheirOrder)
{
    // Paused: frames are taken but nobody decodes them.
    const int nPort = PortIn(VD_STATUS_PAUSED, 0, 3 * 1024 * 1024);
    struct TCase {
        const char *szWhat;
        TInFrame f;
        int nResult;
    };
    // The size limit is inclusive: exactly VD_MAX_FRAME_SIZE passes and one byte more is refused
    // with 1. The 3 MB buffer has to hold that largest frame.
    TInFrame tBig = InFrame(1, VD_MAX_FRAME_SIZE);
    TInFrame tTooBig = InFrame(2, VD_MAX_FRAME_SIZE + 1);
    TInFrame tEmpty = InFrame(2, 0);
    TInFrame tPs = InFrame(2, 100, 0, RDX_MEDIA_PS);
    TInFrame tWide = InFrame(2, 100);
    tWide.t.wWidth = 6001;
    TInFrame tEos = InFrame(2, 0, RDX_FRAME_DRAIN);
    const TCase atCase[] = {
        {"largest frame", tBig, 0},       {"one byte more", tTooBig, 1}, {"empty", tEmpty, 1},
        {"program stream", tPs, 47},      {"too wide", tWide, 1},        {"end-of-stream marker", tEos, 0},
    };
    for (const TCase &tc : atCase) {
        TInFrame f = tc.f;
        // The copied struct still points at the table entry's bytes, so the pointer is set to the
        // copy's own.
        f.t.pData = f.aby.empty() ? nullptr : f.aby.data();
        EXPECT_EQ(tc.nResult, VXVD_InputVideoData(nPort, &f.t)) << tc.szWhat;
    }
    const TVDDecStatis t = StatisOf(nPort);
    // Refused frames count as received too, hence 6. Three of them return 1, yet only two count as
    // size losses.
    EXPECT_EQ(6u, t.dwVideoRecvFrame);
    EXPECT_EQ(2u, t.dwSizeLose);
    // The refused width of 6001 has not replaced the 352 of the accepted frame.
    EXPECT_EQ(352u, t.dwDecdWidth);
    uint32_t dwFrames = 0;
    EXPECT_EQ(0, VXVD_GetBufferState(nPort, 0, &dwFrames));
    EXPECT_EQ(2u, dwFrames);  // the largest frame and the marker
    // Kind 3 is no valid query, while kind 0 asks for frames and kind 1 for bytes.
    EXPECT_EQ(1, VXVD_GetBufferState(nPort, 3, &dwFrames));
    EXPECT_EQ(36, VXVD_InputVideoData(nPort, nullptr));

    // A stream that is opened but not started takes no frames.
    const int nOpened = PortIn(VD_STATUS_OPENED);
    TInFrame f = InFrame(1, 100);
    EXPECT_EQ(2, VXVD_InputVideoData(nOpened, &f.t));
}

TEST_F(VDModule, InputContinuityWaitsForAKeyFrame)
{
    const int nPort = PortIn(VD_STATUS_PAUSED);
    struct TCase {
        uint32_t dwID;
        uint8_t byType;
        uint8_t byMedia;
        int nResult;
    };
    // Each row builds on the ones before. Id 4 after 2 starts a wait that id 5 cannot end,
    // although it follows 4 directly, because it is no key frame. Id 9 after 7 leaves a gap too,
    // but its type 0x41 is 65 and so passes as a key frame.
    const TCase atCase[] = {
        {1, 1, RDX_MEDIA_H264, 41},     // a new format starts with a key frame
        {1, 0, RDX_MEDIA_H264, 0},      {2, 1, RDX_MEDIA_H264, 0},
        {4, 1, RDX_MEDIA_H264, 41},     // id jump
        {5, 1, RDX_MEDIA_H264, 41},     // still waiting
        {6, 0, RDX_MEDIA_H264, 0},      // the key frame ends the wait
        {7, 1, RDX_MEDIA_H264, 0},      {9, 0x41, RDX_MEDIA_H264, 0},  // 64 and above counts as key
        {20, 3, RDX_MEDIA_MJPEG, 41},   // a new format waits for a key frame, MJPEG too
        {21, 0, RDX_MEDIA_MJPEG, 0},    {30, 3, RDX_MEDIA_MJPEG, 0},  // no id rule: every picture is whole
    };
    for (const TCase &tc : atCase) {
        TInFrame f = InFrame(tc.dwID, 64, tc.byType, tc.byMedia);
        EXPECT_EQ(tc.nResult, VXVD_InputVideoData(nPort, &f.t)) << tc.dwID;
        if (tc.byMedia == RDX_MEDIA_MJPEG && tc.nResult == 0) {
            // Input writes to the caller's struct: an accepted MJPEG frame sent as type 3 comes
            // back as type 0.
            EXPECT_EQ(0, f.t.byFrameType);
        }
    }
}

TEST_F(VDModule, ReceiverStateGrowsAndHalvesTheBuffer)
{
    const int nPort = PortIn(VD_STATUS_PAUSED, 0, 0xA00000);
    CVDStream *p = VXVD_StreamAt(nPort);
    const TVDMrtcRecvState tReport = {2000000, 400, {1, 2, 3, 4}};
    EXPECT_EQ(36, VXVD_SetMrtcRecvState(nPort, nullptr));
    ASSERT_EQ(0, VXVD_SetMrtcRecvState(nPort, &tReport));
    uint32_t dwReq = 0;
    EXPECT_EQ(0xA00000u, p->GetBufSizes(&dwReq));
    // The need is the product of the report's first two fields, divided by 8 and by 1024: 2000000
    // * 400 / 8 / 1024 = 97656.25, cut to 97656. The first report leaves the 10 MB buffer as it
    // is.
    EXPECT_EQ(97656u, dwReq);
    int nHold1 = 0, nHold2 = 0;
    p->GetHolds(&nHold1, &nHold2);
    // The report's 400 ms is added to both default holds, 1000 and 1500.
    EXPECT_EQ(1400, nHold1);
    EXPECT_EQ(1900, nHold2);
    // Almost empty: halves while at least 3 MB.
    for (uint32_t dwWant : {0x500000u, 0x280000u, 0x280000u}) {
        // 10 MB becomes 5 MB and then 2.5 MB. That is below 3 MB, so the third report changes
        // nothing.
        ASSERT_EQ(0, VXVD_SetMrtcRecvState(nPort, &tReport));
        EXPECT_EQ(dwWant, p->GetBufSizes(&dwReq));
    }
    TInFrame f = InFrame(1, 1000);
    EXPECT_EQ(0, VXVD_InputVideoData(nPort, &f.t));  // the resized buffer still takes frames

    // A small buffer grows to the need plus what it caches.
    const int nSmall = PortIn(VD_STATUS_PAUSED, 0, 32 * 1024);
    ASSERT_EQ(0, VXVD_SetMrtcRecvState(nSmall, &tReport));
    // Nothing is cached yet, so the new size is the bare need.
    EXPECT_EQ(97656u, VXVD_StreamAt(nSmall)->GetBufSizes(&dwReq));
    EXPECT_EQ(2, VXVD_SetMrtcRecvState(PortIn(VD_STATUS_CREATED), &tReport));
}

TEST_F(VDModule, InputGrowsABufferThatASizeIsRequiredFor)
{
    const int nPort = PortIn(VD_STATUS_PAUSED, 0, 4096);
    CVDStream *p = VXVD_StreamAt(nPort);
    // 100000 * 100 / 8 / 1024 is 1220.7, cut to 1220, which 4096 bytes already cover. The report
    // still matters: it sets the required size that lets input enlarge the buffer later.
    const TVDMrtcRecvState tReport = {100000, 100, {}};  // need 1220 bytes: no growth now
    ASSERT_EQ(0, VXVD_SetMrtcRecvState(nPort, &tReport));
    TInFrame f = InFrame(1, 8000);
    // With its 60-byte header the record takes 8060 bytes, more than the whole buffer, so it fits
    // only after a growth.
    EXPECT_EQ(0, VXVD_InputVideoData(nPort, &f.t));
    uint32_t dwReq = 0;
    const uint32_t dwSize = p->GetBufSizes(&dwReq);
    EXPECT_GE(dwSize, 8060u + 0x100000u);  // the frame, what was used, and a megabyte more
    EXPECT_LE(dwSize, 8060u + 0x100000u + 4096u);
    uint32_t dwBytes = 0;
    EXPECT_EQ(0, VXVD_GetBufferState(nPort, 1, &dwBytes));
    EXPECT_EQ(8060u, dwBytes);
}

TEST_F(VDModule, DecodeDelayAndFlushes)
{
    const int nPort = PortIn(VD_STATUS_OPENED);
    // The longest delay allowed is 1200 ms.
    EXPECT_EQ(1, VXVD_SetDecodeDelay(nPort, 1201));
    EXPECT_EQ(0, VXVD_SetDecodeDelay(nPort, 300));
    int nHold1 = 0, nHold2 = 0, nDelay = 0;
    VXVD_StreamAt(nPort)->GetHolds(&nHold1, &nHold2);
    // The delay moves both holds up by 300 ms, so frames kept back on purpose don't count as too
    // much.
    EXPECT_EQ(1300, nHold1);
    EXPECT_EQ(1800, nHold2);
    EXPECT_EQ(0, VXVD_GetDecodeDelay(nPort, &nDelay));
    EXPECT_EQ(300, nDelay);
    // Kinds 1 and 3 are accepted and 2 is not. Once the stream is started, even kind 1 is refused.
    EXPECT_EQ(34, VXVD_ResetBuffer(nPort, 2));
    EXPECT_EQ(0, VXVD_ResetBuffer(nPort, 1));
    EXPECT_EQ(0, VXVD_ResetBuffer(nPort, 3));

    const int nStarted = PortIn(VD_STATUS_STARTED);
    EXPECT_EQ(2, VXVD_ResetBuffer(nStarted, 1));
    EXPECT_EQ(2, VXVD_SetDecodeDelay(nStarted, 300));
}

TEST_F(VDModule, StartDelayHoldsDecodingUntilTheBufferHoldsIt)
{
    const int nPort = PortIn(VD_STATUS_OPENED);
    ASSERT_EQ(0, VXVD_SetDecodeDelay(nPort, 300));
    ASSERT_EQ(0, VXVD_StartVideoDec(nPort));
    // Pausing leaves the start check to the test, which calls it with marks of its own.
    ASSERT_EQ(0, VXVD_PauseVideoDec(nPort));
    CVDStream *p = VXVD_StreamAt(nPort);
    p->LoopBufForTests()->SetTimeMarks(0, 200, 5, 25);
    EXPECT_EQ(VD_KEEP_BUFFERING, p->CheckStartDecode());
    // Exactly the delay is enough: 300 ms held against 300 ms asked for.
    p->LoopBufForTests()->SetTimeMarks(0, 300, 8, 25);
    EXPECT_EQ(0, p->CheckStartDecode());
    p->LoopBufForTests()->SetTimeMarks(0, 0, 0, 25);
    EXPECT_EQ(0, p->CheckStartDecode());  // once started, no more waiting
}

// Frame rate over a 2-second window: tenths, rounded up only above .5.
TEST_F(VDModule, DecodeFrameRateRoundsTenthsAboveAHalf)
{
    VDSetNow(InputNow);
    const int nPort = PortIn(VD_STATUS_OPENED);
    CVDStream *p = VXVD_StreamAt(nPort);
    TInFrame f = InFrame(1, 1000);
    const int anCase[][2] = {{30, 15}, {49, 24}, {51, 25}, {50, 25}};
    for (const auto &an : anCase) {
        // The call after the clock step belongs to the window as well, so one frame fewer is
        // counted before it: 29 + 1 = 30 frames in 2 seconds give 15. 49 frames give 24.5 and 51
        // give 25.5, which become 24 and 25. The next case relies on the count starting afresh.
        for (int i = 0; i < an[0] - 1; ++i) {
            p->UpdateStatisForTests(&f.t);
        }
        s_qwInputNow += 2000;
        p->UpdateStatisForTests(&f.t);
        EXPECT_EQ(an[1], StatisOf(nPort).byDecFrameRate) << an[0];
    }
}

TEST_F(VDModule, DecodeStepFollowsTheCodecsAnswers)
{
    const int nPort = PortIn(VD_STATUS_PAUSED, 0);
    CVDStream *p = VXVD_StreamAt(nPort);
    TRunTimeSeen tSeen;
    CScriptCodec *pCodec = new CScriptCodec(VX_CODEC_SOFT);
    p->SetCodecForTests(pCodec);
    // The callbacks are set while the stream is stopped. The pause after the restart leaves the
    // decode step to this test.
    ASSERT_EQ(0, VXVD_StopVideoDec(nPort));
    ASSERT_EQ(0, VXVD_SetRunTimeInfoCallBack(nPort, OnRunTime, &tSeen));
    ASSERT_EQ(0, VXVD_SetDecCallBack(nPort, OnDecPort, &tSeen));
    ASSERT_EQ(0, VXVD_StartVideoDec(nPort));
    ASSERT_EQ(0, VXVD_PauseVideoDec(nPort));

    uint32_t dwFrames = 0;
    auto Held = [&]() {
        VXVD_GetBufferState(nPort, 0, &dwFrames);
        return dwFrames;
    };
    TInFrame tKey = InFrame(1, 500, 0);
    ASSERT_EQ(0, VXVD_InputVideoData(nPort, &tKey.t));
    tagRawData tPeek;
    // One peek serves the next four calls, because the frame stays in the buffer until the codec
    // answers 0.
    ASSERT_EQ(0, p->LoopBufForTests()->ReadAFrame(&tPeek, VD_READ_PEEK, 0));

    pCodec->m_anScript = {VX_CODEC_PICTURE_WAITING};
    EXPECT_EQ(0, p->InputAFrame2Codec(&tPeek));  // tried again later
    EXPECT_EQ(1u, Held());
    pCodec->m_anScript = {41};
    EXPECT_EQ(41, p->InputAFrame2Codec(&tPeek));  // bitstream full: frame stays
    EXPECT_EQ(1u, Held());
    // An answer of 41 raises the wait counter, and the next decoded frame sets it back to 0.
    EXPECT_EQ(1u, StatisOf(nPort).dwWaitKeyFrame);
    pCodec->m_anScript = {VD_ERR_RESEND_KEY};
    EXPECT_EQ(VD_ERR_RESEND_KEY, p->InputAFrame2Codec(&tPeek));
    pCodec->m_anScript = {0};
    EXPECT_EQ(0, p->InputAFrame2Codec(&tPeek));  // decoded: taken out
    EXPECT_EQ(0u, StatisOf(nPort).dwWaitKeyFrame);
    // Waiting, a full bitstream and a key frame request are no decode errors, so none of them was
    // reported.
    EXPECT_TRUE(tSeen.at.empty());

    // A software request that the "hardware" fails: the frame is dropped and reported.
    TInFrame tNext = InFrame(2, 500, 1);
    ASSERT_EQ(0, VXVD_InputVideoData(nPort, &tNext.t));
    ASSERT_EQ(0, p->LoopBufForTests()->ReadAFrame(&tPeek, VD_READ_PEEK, 0));
    const uint32_t dwBefore = Held();
    pCodec->m_anScript = {VX_CODEC_HW_FAILED};
    EXPECT_EQ(VX_CODEC_HW_FAILED, p->InputAFrame2Codec(&tPeek));
    // A frame that failed for good must leave the buffer, or the step would meet it again on each
    // pass.
    EXPECT_EQ(dwBefore - 1, Held());
    ASSERT_EQ(1u, tSeen.at.size());
    EXPECT_EQ(2, tSeen.at[0].nMode);
    EXPECT_EQ(2, tSeen.at[0].nFrameID);
    EXPECT_EQ(VX_CODEC_HW_FAILED, tSeen.at[0].nErrorCode);

    // With hardware requested the failing codec is replaced by software and the frame kept.
    ASSERT_EQ(0, VXVD_StopVideoDec(nPort));
    CScriptCodec *pHw = new CScriptCodec(VX_CODEC_HW);
    pHw->m_anScript = {VX_CODEC_HW_FAILED};
    p->SetCodecForTests(pHw);
    // Hardware is requested while the stream is stopped, and the restart that follows works with
    // that request.
    ASSERT_EQ(0, VXVD_EnableHwAcceleration(nPort, 1));
    ASSERT_EQ(0, VXVD_StartVideoDec(nPort));
    ASSERT_EQ(0, VXVD_PauseVideoDec(nPort));
    TInFrame tKey2 = InFrame(1, 500, 0);
    ASSERT_EQ(0, VXVD_InputVideoData(nPort, &tKey2.t));
    ASSERT_EQ(0, p->LoopBufForTests()->ReadAFrame(&tPeek, VD_READ_PEEK, 0));
    // Stopping the stream signals through the same callback, so earlier entries are cleared to see
    // just what the decode step sends.
    tSeen.anPorts.clear();
    // The step answers 0 although the codec failed: the stream has switched to software and the
    // kept frame can be tried again. The test does not touch pHw after this.
    EXPECT_EQ(0, p->InputAFrame2Codec(&tPeek));
    EXPECT_EQ(VX_CODEC_SOFT, p->GetCodecKind());
    EXPECT_EQ(1u, Held());
    // The switch is announced through the decode callback with -2 in place of the port number.
    EXPECT_EQ(std::vector<int>{-2}, tSeen.anPorts);
    EXPECT_EQ(0, VXVD_StopVideoDec(nPort));  // the stop signal reaches tSeen while it lives
}

TEST_F(VDModule, IdJumpsAtDecodeAreCountedByDirection)
{
    const int nPort = PortIn(VD_STATUS_PAUSED, 0);
    CVDStream *p = VXVD_StreamAt(nPort);
    CScriptCodec *pCodec = new CScriptCodec(VX_CODEC_SOFT);
    p->SetCodecForTests(pCodec);
    struct TCase {
        uint32_t dwID;
        uint8_t byType;
        int nResult;
    };
    // The first frame fixes the format; then 5 after 2 jumps up, 3 after 7 down.
    const TCase atCase[] = {{1, 0, 0}, {2, 1, 0}, {5, 1, 41}, {7, 1, 0}, {3, 1, 41}};
    for (const TCase &tc : atCase) {
        TInFrame f = InFrame(tc.dwID, 100, tc.byType);
        // The frames go straight to the decode step, past the input checks that would have refused
        // the jumps earlier.
        EXPECT_EQ(tc.nResult, p->InputAFrame2Codec(&f.t)) << tc.dwID;
        if (tc.nResult == 41) {
            // A key frame ends the wait at decode as the loop buffer skips to it.
            TInFrame k = InFrame(tc.dwID + 1, 100, 0);
            // The key frame takes the next id, 6 after 5 and 4 after 3, so id 7 then follows
            // without a gap. It adds no jump of its own, which keeps both counters at 1.
            EXPECT_EQ(0, p->InputAFrame2Codec(&k.t));
        }
    }
    const TVDDecStatis t = StatisOf(nPort);
    EXPECT_EQ(1u, t.dwIndexLose);
    EXPECT_EQ(1u, t.dwBackJump);
}
