// The base reader's results without pacing: pull, states, rates, codec map.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stddef.h>

#include "common/mfdebug.h"
#include "scripted_reader.h"
#include "timer/vxmtimermgr.h"
#include "timer_fixture.h"
#include "ulx/ulxlogtap.h"

// Records one delivery; pUser must be the log given to SetFrameCallback. ptFrame is read whatever
// the state, so the reader has to pass a record with the final call too. The definition stands
// only here, so test_basepacing.cpp has to be linked with this file.
void TDeliveryLog::Callback(void *pUser, u32 dwState, u32 dwTime, TFrameData *ptFrame)
{
    TDeliveryLog *pt = static_cast<TDeliveryLog *>(pUser);
    // With a timer thread running, deliveries arrive there while the test reads the log.
    std::lock_guard<std::mutex> t(pt->tLock);
    pt->at.push_back({dwState, dwTime, ptFrame->dwFrameID, pt->pMgr ? pt->pMgr->Elapsed() : 0});
}

namespace {

// Gives each test a manager on a fake clock and without a thread, so timers run only when the test
// calls Poll. The clock is declared before the manager and thus destroyed after it, as the manager
// holds a pointer to it. Readers are locals of the test body and go before both.
class BaseReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pMgr.reset(new CVxmTimerMgr());
        m_pMgr->SetTickSource(TFakeClock::Tick, &m_tClock);
        ASSERT_TRUE(m_pMgr->Create());
        m_tLog.pMgr = m_pMgr.get();
    }
    std::unique_ptr<CScriptedReader> NewReader(std::vector<u32> adw)
    {
        std::unique_ptr<CScriptedReader> p(new CScriptedReader(m_pMgr.get(), std::move(adw)));
        p->SetFrameCallback(&m_tLog, TDeliveryLog::Callback);
        return p;
    }
    TFakeClock m_tClock;
    std::unique_ptr<CVxmTimerMgr> m_pMgr;
    TDeliveryLog m_tLog;
};

// Pins the record to a layout without padding: 1 byte, then four fields of 4 bytes, puts the
// pointer at 17. With natural alignment dwFrameID would be at 4 instead of 1.
TEST(FrameRecordTest, PackedLayout)
{
    EXPECT_EQ(0u, offsetof(TFrameData, byStreamNumber));
    EXPECT_EQ(1u, offsetof(TFrameData, dwFrameID));
    EXPECT_EQ(5u, offsetof(TFrameData, bKeyFrame));
    EXPECT_EQ(9u, offsetof(TFrameData, dwTimeStamp));
    EXPECT_EQ(13u, offsetof(TFrameData, dwFrameSize));
    EXPECT_EQ(17u, offsetof(TFrameData, pbyFrameData));
    EXPECT_EQ(17u + sizeof(void *), sizeof(TFrameData));
}

TEST_F(BaseReaderTest, PullToTheEnd)
{
    auto p = NewReader({0, 40, 80});
    EXPECT_EQ(VXM_PLAY_OPENED, p->GetPlayState());
    ASSERT_EQ(MF_OK, p->Start(0, FALSE, FALSE));
    EXPECT_EQ(VXM_PLAY_PULLING, p->GetPlayState());
    // A value that is no play state, so the checks show that the call really set it.
    u16 wState = 99;
    TFrameData *pt = nullptr;
    std::vector<std::pair<u16, u32>> at;
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(MF_OK, p->GetNextFrame(&wState, &pt));
        at.push_back({wState, pt->dwTimeStamp});
    }
    // The call that hands out the last frame already reports the end; later
    // calls answer the end of the file with no frame, so a loop reading
    // until a failure stops.
    std::vector<std::pair<u16, u32>> atWant = {{4, 0}, {4, 40}, {2, 80}};
    // After the frame at 80 the script's cursor is at 3, the look at the next time finds the end,
    // and so state 2 comes along with that frame.
    EXPECT_EQ(atWant, at);
    for (int i = 0; i < 2; i++) {
        wState = 99;
        EXPECT_EQ(MF_ERR_END_OF_FILE, p->GetNextFrame(&wState, &pt));
        EXPECT_EQ(VXM_PLAY_END, wState);
        EXPECT_EQ(nullptr, pt);
    }
    // Started without callback, the reader must not call it, although NewReader has set one.
    EXPECT_EQ(0u, m_tLog.Take().size());
}

TEST_F(BaseReaderTest, PullFailures)
{
    auto p = NewReader({0, 40, 80});
    ASSERT_EQ(MF_OK, p->Start(0, FALSE, FALSE));
    // The first pull moves the cursor to 1 and the second fails there without moving it. Once the
    // failure is cleared, the third pull can therefore still read the frame at 40.
    p->m_nFailDataAt = 1;
    u16 wState = 0;
    TFrameData *pt = nullptr;
    ASSERT_EQ(MF_OK, p->GetNextFrame(&wState, &pt));
    EXPECT_EQ(MF_ERR_STREAM, p->GetNextFrame(&wState, &pt));
    EXPECT_EQ(MF_ERR_STREAM, wState); // the code goes into the out state
    p->m_nFailDataAt = -1;
    // Reading the frame at 40 moves the cursor to 2, so it is the look ahead that fails, after the
    // frame is already in hand.
    p->m_nFailTimeAt = 2;
    CUlxScreenTap tTap;
    EXPECT_EQ(MF_ERR_READ, p->GetNextFrame(&wState, &pt));
    // Unlike a failed data read, a failed look ahead leaves the play state in the out value and
    // puts the error only in the return value.
    EXPECT_EQ(VXM_PLAY_PULLING, wState);
    EXPECT_EQ(40u, pt->dwTimeStamp); // the frame just read is handed out
    EXPECT_NE(std::string::npos, tTap.Text().find("[mediastow]call fucntion: GetNextFrameTime() failed error 10\n"));
}

TEST_F(BaseReaderTest, PlayRateModes)
{
    auto p = NewReader({0});
    // Factors 0 and 1, mode 0 and the unknown mode 5 all give mode 0 with factor 1. Only the low
    // 16 bits of the mode count, so 0x10001 acts as 1. One reader runs through all rows, so {1, 0}
    // also shows that the factor 7 set earlier is dropped.
    struct {
        u32 dwMode, dwFactor;
        u16 wMode;
        u32 dwFactorInForce;
    } atCase[] = {
        {1, 1, 0, 1}, {5, 4, 0, 1}, {0, 4, 0, 1},      {1, 2, 1, 2}, {2, 3, 2, 3},
        {3, 7, 3, 7}, {0x10001, 2, 1, 2}, {1, 0, 0, 1}, {2, 0, 0, 1},
    };
    for (const auto &t : atCase) {
        EXPECT_EQ(t.wMode, p->SetPlayRate(t.dwMode, t.dwFactor)) << t.dwMode << "," << t.dwFactor;
        EXPECT_EQ(t.wMode, p->GetRateMode());
        EXPECT_EQ(t.dwFactorInForce, p->GetRateFactor()) << t.dwMode << "," << t.dwFactor;
    }
}

TEST_F(BaseReaderTest, CodecIdMap)
{
    auto p = NewReader({});
    // Puts the first character into the lowest byte: "VXH4" becomes 0x34485856. The u8 casts keep
    // a signed char from spreading its sign over the upper bytes.
    auto Fcc = [](const char *sz) {
        return (u32)(u8)sz[0] | ((u32)(u8)sz[1] << 8) | ((u32)(u8)sz[2] << 16) | ((u32)(u8)sz[3] << 24);
    };
    // Stream type (0 audio, 1 video) and codec ID, then the result, the first byte, and the second
    // byte of the ASF variant. An unmapped codec gives 17 and 255. 0x50007 maps like 7, as audio
    // looks at the low 16 bits only.
    struct {
        u8 byType;
        u32 dwCodec;
        u16 wRet;
        u8 byFirst, bySecondAsf;
    } atCase[] = {
        {1, Fcc("VXH1"), 0, 31, 0},  {1, Fcc("VXM2"), 0, 33, 0},  {1, Fcc("VXH3"), 0, 34, 0},
        {1, Fcc("VXH4"), 0, 106, 0}, {1, Fcc("VXM4"), 0, 97, 0},  {1, Fcc("VXH5"), 0, 111, 0},
        {1, Fcc("SVAC"), 0, 107, 0}, {1, Fcc("H264"), 17, 255, 0}, {0, 6, 0, 8, 5},
        {0, 7, 0, 0, 6},             {0, 65, 0, 15, 9},            {0, 68, 0, 18, 11},
        {0, 85, 0, 99, 4},           {0, 101, 0, 9, 10},           {0, 112, 0, 98, 12},
        {0, 0x1014, 0, 4, 7},        {0, 0xA110, 0, 5, 13},        {0, 0x50007, 0, 0, 6}, // low 16 bits
        {0, 0xFF, 17, 255, 4},       {2, Fcc("VXH4"), 17, 255, 255}, {7, 6, 17, 255, 255},
    };
    for (const auto &t : atCase) {
        // Filled with 0xAA, so that a byte the call leaves alone can be told from one it sets.
        u8 aby[2] = {0xAA, 0xAA};
        EXPECT_EQ(t.wRet, p->GetMediaTypeByCodecID(t.byType, t.dwCodec, aby)) << (int)t.byType << " " << t.dwCodec;
        EXPECT_EQ(t.byFirst, aby[0]) << t.dwCodec;
        // The base reader leaves the second byte alone except for a foreign stream type.
        EXPECT_EQ(t.byType > 1 ? 255 : 0xAA, aby[1]) << t.dwCodec;
        u8 abyAsf[2] = {0xAA, 0xAA};
        MapCodecIdToMediaType(t.byType, t.dwCodec, abyAsf, TRUE);
        // Video rows are left out: their 0 in the last column is a filler and not an expected
        // result.
        if (t.byType == 0 || t.byType > 1) {
            EXPECT_EQ(t.bySecondAsf, abyAsf[1]) << t.dwCodec;
        }
    }
    CUlxScreenTap tTap;
    u8 aby[2];
    p->GetMediaTypeByCodecID(0, 255, aby);
    EXPECT_NE(std::string::npos, tTap.Text().find("the codec format ID [255] cannot find peer media type!, in fileReader\n"));
}

// One row per transition: how the reader is prepared, the event, the state after it.
TEST_F(BaseReaderTest, StateTransitions)
{
    using TStep = std::function<void(CScriptedReader &)>;
    // Ignores result and frame; the rows look only at the state the pull leaves behind.
    auto Pull = [](CScriptedReader &r) {
        u16 w;
        TFrameData *pt;
        r.GetNextFrame(&w, &pt);
    };
    // Makes a step of n timer passes; n is copied because the step runs after this call has
    // returned. The clock never moves in this test, so the rows using it have time stamps within a
    // few ms, which go out without waiting.
    auto Passes = [this](int n) {
        return [this, n](CScriptedReader &) {
            for (int i = 0; i < n; i++) {
                m_pMgr->Poll();
            }
        };
    };
    TStep tNone = [](CScriptedReader &) {};
    // States: 0 paused, stopped or failed, 1 running, 2 end, 3 opened, 4 pulling. Two rows are
    // easy to misread: a pull while playing takes the reader over into pulling, and Resume goes to
    // running even when the last frame has been pulled.
    struct {
        const char *szWhat;
        std::vector<u32> adwTimes;
        TStep tPrepare;
        TStep tEvent;
        u16 wState;
    } atCase[] = {
        {"opened", {0, 40}, tNone, tNone, 3},
        {"start with callback", {0, 40}, tNone, [](CScriptedReader &r) { r.Start(0, TRUE, FALSE); }, 1},
        {"start without", {0, 40}, tNone, [](CScriptedReader &r) { r.Start(0, FALSE, FALSE); }, 4},
        {"start of an empty file", {}, tNone, [](CScriptedReader &r) { r.Start(0, TRUE, FALSE); }, 2},
        {"end while playing", {0, 1}, [](CScriptedReader &r) { r.Start(0, TRUE, FALSE); }, Passes(2), 2},
        {"failure while playing", {0, 1, 2},
         [](CScriptedReader &r) { r.m_nFailTimeAt = 2; r.Start(0, TRUE, FALSE); }, Passes(2), 0},
        {"pause while playing", {0, 40}, [](CScriptedReader &r) { r.Start(0, TRUE, FALSE); },
         [](CScriptedReader &r) { r.Pause(); }, 0},
        {"stop while pulling", {0, 40}, [](CScriptedReader &r) { r.Start(0, FALSE, FALSE); },
         [](CScriptedReader &r) { r.Stop(); }, 0},
        {"resume after pause", {0, 40}, [](CScriptedReader &r) { r.Start(0, TRUE, FALSE); r.Pause(); },
         [](CScriptedReader &r) { r.Resume(); }, 1},
        {"resume at the end", {0}, [](CScriptedReader &r) { r.Start(0, FALSE, FALSE); },
         [&](CScriptedReader &r) { Pull(r); r.Resume(); }, 1},
        {"pull while playing", {0, 40, 80}, [](CScriptedReader &r) { r.Start(0, TRUE, FALSE); }, Pull, 4},
        {"pull of the last frame", {0}, [](CScriptedReader &r) { r.Start(0, FALSE, FALSE); }, Pull, 2},
        {"pull at the end", {0}, [&](CScriptedReader &r) { r.Start(0, FALSE, FALSE); Pull(r); }, Pull, 2},
        {"close", {0, 40}, [](CScriptedReader &r) { r.Start(0, TRUE, FALSE); },
         [](CScriptedReader &r) { r.Close(); }, 3},
    };
    for (const auto &t : atCase) {
        auto p = NewReader(t.adwTimes);
        t.tPrepare(*p);
        t.tEvent(*p);
        EXPECT_EQ(t.wState, p->GetPlayState()) << t.szWhat;
        // In the "close" row this is the second Close, and the destructor makes a third, so Close
        // has to bear being repeated.
        p->Close();
    }
}

TEST_F(BaseReaderTest, PropertyDumpFollowsTheDebugFlag)
{
    TStreamProperty tVideo = {};
    tVideo.wStreamType = VXM_STREAM_VIDEO;
    tVideo.byStreamNumber = 2;
    tVideo.tVideoMediaInfo.dwCompressionID = 'V' | ('X' << 8) | ('H' << 16) | ('4' << 24);
    tVideo.tVideoMediaInfo.dwImageWidth = 1920;
    tVideo.tVideoMediaInfo.dwImageHeight = 1080;
    TStreamProperty tAudio = {};
    tAudio.wStreamType = VXM_STREAM_AUDIO;
    tAudio.byStreamNumber = 1;
    tAudio.tAudioMediaInfo.wCodecID_FormatTag = 6;
    tAudio.tAudioMediaInfo.dwSamplesPerSecond = 8000;
    tAudio.tAudioMediaInfo.wNumberOfChannels = 1;
    CUlxScreenTap tTap;
    DumpStreamProperty(&tVideo);
    EXPECT_EQ("", tTap.Text());
    // The flag is global to the test program. It is reset right after the two dumps, before the
    // check, so that a mismatch cannot leave it set for later tests.
    g_bVxmFileDebug = TRUE;
    DumpStreamProperty(&tVideo);
    DumpStreamProperty(&tAudio);
    g_bVxmFileDebug = FALSE;
    // The tap has been open since before the silent dump, so this also proves that the first call
    // added nothing. The comparison is exact, down to the uneven spaces before the colons. The
    // last 0 comes from the zeroed tAudio, whose codec data size is not set.
    EXPECT_EQ("\t\t wStreamType : 1 \n\t\t byStreamNumber : 2 \n\t\t dwCompressionID : VXH4 \n"
              "\t\t dwImageWidth : 1920 \n\t\t dwImageHeight: 1080 \n"
              "\t\t wStreamType : 0 \n\t\t byStreamNumber : 1 \n\t\t wCodecID_FormatTag: 6 \n"
              "\t\t dwSamplesPerSecond: 8000 \n\t\t wNumberOfChannels: 1 \n\t\t wCodecSpecificDataSize : 0 \n",
              tTap.Text());
}

} // namespace
