/*
 * Runs a device proxy's decode side on recording stages, with no real codec or player behind it.
 * The fixture opens the proxy and starts play; a test then feeds raw frames through
 * InputVideoData, or hands finished pictures to the callback the proxy installed in the stages.
 * Results are read from return values with GetLastError, from the calls and pictures the stages
 * recorded, and from captured log lines. User callbacks report into a TDecodeSeen passed as their
 * user pointer.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/proxy/vxdevproxy.h"
#include "inputstages.h"
#include "logcapture.h"
#include "rdxlog.h"

namespace {
const RDX_HWND kDecodeWindow = 0x4400002;

// The run-time records are kept as copies, so a test can read them after the callback has
// returned, whatever becomes of the sender's record.
struct TDecodeSeen {
    int nYuv = 0;
    int nEncType = 0;
    int nFileEnd = 0;
    std::vector<TVDRunTimeInfo> tRunTime;
};

void OnYuv(int, __tVXFrameInfo *, void *pUser)
{
    static_cast<TDecodeSeen *>(pUser)->nYuv++;
}
void OnEncType(void *pUser)
{
    static_cast<TDecodeSeen *>(pUser)->nEncType++;
}
void OnFileEnd(int, void *pUser)
{
    static_cast<TDecodeSeen *>(pUser)->nFileEnd++;
}
void OnRunTime(int, void *pRecord, void *pUser)
{
    static_cast<TDecodeSeen *>(pUser)->tRunTime.push_back(*static_cast<TVDRunTimeInfo *>(pRecord));
}

// A playing proxy whose decoder has opened, on recording stages; the test
// plays the decode stream's part through the callbacks the proxy installed.
class ProxyDecode : public testing::Test {
protected:
    // The log capture is created before the proxy, so lines written during its construction and
    // opening are caught too. Port 9 is the number that the expected log texts carry, as in "[9]".
    void SetUp() override
    {
        m_pLog.reset(new COutputOrder());
        RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32);
        m_pProxy.reset(new CVXDevProxy(0, &m_tStages));
        m_pProxy->SetInputStages(&m_tStages);
        m_pProxy->SetPort(9);
        ASSERT_EQ(m_pProxy->OpenStream(nullptr, 0, 1 << 20), 1);
        ASSERT_EQ(m_pProxy->PlayWndStart(kDecodeWindow), 1);
        // Decoded calls this pointer without a check. A fatal failure here makes gtest skip the
        // test body, so a missing callback cannot turn into a call through null.
        ASSERT_NE(m_tStages.m_pfDec, nullptr);
        ASSERT_EQ(m_tStages.m_pDecContext, m_pProxy.get());
    }
    // The proxy goes first, while the log and the stages it points to still exist.
    void TearDown() override
    {
        m_pProxy.reset();
        RdxUnConfigLog();
        m_pLog.reset();
    }
    // Feeds one raw frame; the first one opens the decoder, later calls just add input. The ASSERT
    // leaves only this helper, so the calling test goes on after a failure.
    void OpenDecoder(uint32_t dwId = 1, uint8_t byType = 0)
    {
        tagRawData t = H264Frame(dwId, 40 * dwId, byType);
        ASSERT_EQ(m_pProxy->InputVideoData(&t), 1);
    }
    // Calls the proxy on the test's own thread, so the effects can be checked as soon as it
    // returns. Time stamps advance 40 per id: picture 5 carries 200.
    void Decoded(int nId, uint16_t wWidth = 352, uint16_t wHeight = 288, uint16_t wRate = 25,
                 uint32_t dwKind = RDX_DATA_PICTURE, int nPort = 9)
    {
        static uint8_t s_abyPicture[16];
        __tVXFrameInfo t;
        memset(&t, 0, sizeof(t));
        t.pData = s_abyPicture;
        t.dwDataLen = sizeof(s_abyPicture);
        t.dwDataKind = dwKind;
        t.nFrameID = nId;
        t.qwTimeStamp = 40u * static_cast<uint32_t>(nId);
        t.dwPicFormat = RDX_PIC_I420;
        t.wFrameRate = wRate;
        t.wWidth = wWidth;
        t.wHeight = wHeight;
        m_tStages.m_pfDec(nPort, &t, m_tStages.m_pDecContext);
    }
    // Counts matching lines since SetUp, so the numbers add up within one test. A line counts once
    // even if it holds the text twice.
    int LogLines(const std::string &s) const
    {
        int n = 0;
        for (const std::string &l : m_pLog->m_tLines) {
            n += l.find(s) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    CInputStages m_tStages;
    TDecodeSeen m_tSeen;
    std::unique_ptr<COutputOrder> m_pLog;
    std::unique_ptr<CVXDevProxy> m_pProxy;
};

// Speeds run from 0 to 8. Fast at 8 would ask for 9 and Slow at 0 for -1; both are refused with
// code 1 and keep the speed.
TEST_F(ProxyDecode, SpeedStepsStopAtBothEnds)
{
    OpenDecoder();
    ASSERT_EQ(m_pProxy->Fast(), 1);
    EXPECT_EQ(m_pProxy->Speed(), 5);
    ASSERT_EQ(m_pProxy->SetPlaySpeed(8), 1);
    EXPECT_EQ(m_pProxy->Fast(), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 1);
    EXPECT_EQ(LogLines("[9]<CVXDevProxy::Fast>"), 1);
    EXPECT_EQ(LogLines("Out of range :9"), 1);
    ASSERT_EQ(m_pProxy->SetPlaySpeed(0), 1);
    EXPECT_EQ(m_pProxy->Slow(), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 1);
    EXPECT_EQ(LogLines("Out of range :-1"), 1);
    EXPECT_EQ(m_pProxy->Speed(), 0);
    // Three calls: the step to 5, the 8 and the 0. The two refused steps never got to the decoder.
    EXPECT_EQ(m_tStages.Count("VdSetPlaySpeed"), 3);
    // When the decoder itself refuses, its code is passed on and the speed stays at 0 instead of
    // moving to 1.
    m_tStages.m_tFail["VdSetPlaySpeed"] = 1101;
    EXPECT_EQ(m_pProxy->Fast(), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 1101);
    EXPECT_EQ(m_pProxy->Speed(), 0);
}

TEST_F(ProxyDecode, PauseNeedsPlayAndReachesAnOpenDecoder)
{
    // The fixture's proxy is already playing, so the refusal needs a second one that is opened but
    // never started.
    CInputStages tStages;
    CVXDevProxy tIdle(0, &tStages);
    tIdle.SetInputStages(&tStages);
    ASSERT_EQ(tIdle.OpenStream(nullptr, 0, 1 << 20), 1);
    EXPECT_EQ(tIdle.SetPlayPause(1), 0);
    EXPECT_EQ(tIdle.GetLastError(), 2);
    EXPECT_EQ(LogLines("Play not started"), 1);

    EXPECT_EQ(m_pProxy->SetPlayPause(1), 1);  // no decoder yet: only the state
    EXPECT_EQ(m_pProxy->PlayState(), 2);
    EXPECT_EQ(m_tStages.Count("VdPauseVideoDec"), 0);
    EXPECT_EQ(m_pProxy->SetPlayPause(0), 1);
    OpenDecoder();
    EXPECT_EQ(m_pProxy->SetPlayPause(1), 1);
    // A value other than 0 and 1 resumes as well: the state returns to 1 and the decoder gets its
    // one resume call.
    EXPECT_EQ(m_pProxy->SetPlayPause(7), 1);
    EXPECT_EQ(m_pProxy->PlayState(), 1);
    EXPECT_EQ(m_tStages.Count("VdPauseVideoDec"), 1);
    EXPECT_EQ(m_tStages.Count("VdResumeVideoDec"), 1);
}

TEST_F(ProxyDecode, DeviceLossResetsThePlayerAndTheNextPictureOpensIt)
{
    // Device loss arrives through the decode callback itself, with -2 or -1 in place of the port
    // and no picture.
    for (int nLost : {-2, -1}) {
        Decoded(1);
        EXPECT_EQ(m_pProxy->PlayerOpened(), 1);
        m_tStages.m_pfDec(nLost, nullptr, m_tStages.m_pDecContext);
        EXPECT_EQ(m_pProxy->PlayerOpened(), 0) << nLost;
        Decoded(2, 704, 576);
        EXPECT_EQ(m_pProxy->PlayerOpened(), 1);
    }
    EXPECT_EQ(m_tStages.Count("VpResetDevice"), 2);
    // Three openings, not four: picture 1 of the second round finds the player still open from
    // picture 2 of the first, and a new size alone does not reopen it.
    ASSERT_EQ(m_tStages.m_tOpened.size(), 3u);
    EXPECT_EQ(m_tStages.m_tOpened[1], (std::vector<int>{1, 704, 576}));
    EXPECT_EQ(m_tStages.m_tShown, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(LogLines("VXVP_Close return value 0."), 2);
}

TEST_F(ProxyDecode, EncodeTypeCallbackOnSizeChangesOnly)
{
    ASSERT_EQ(m_pProxy->SetEncTypeChangeCallBack(reinterpret_cast<RDX_CALLBACK>(OnEncType), &m_tSeen), 1);
    Decoded(1, 352, 288, 25);
    Decoded(2, 352, 288, 30);
    Decoded(3, 704, 288, 30);
    Decoded(4, 704, 576, 30);
    Decoded(5, 704, 576, 25);
    // Picture 1 counts as a change from nothing, 3 changes the width and 4 the height. Pictures 2
    // and 5 change only the frame rate and stay silent.
    EXPECT_EQ(m_tSeen.nEncType, 3);
}

TEST_F(ProxyDecode, SurfacePicturesSkipTheYuvCallbackButReachThePlayer)
{
    ASSERT_EQ(m_pProxy->SetYUVDataCallback(reinterpret_cast<RDX_CALLBACK>(OnYuv), &m_tSeen, 0), 1);
    EXPECT_EQ(m_tStages.m_nOutputMode, 1);
    Decoded(1);
    Decoded(2, 352, 288, 25, RDX_DATA_SURFACE);
    EXPECT_EQ(m_tSeen.nYuv, 1);
    EXPECT_EQ(m_tStages.m_tShown, (std::vector<int>{1, 2}));
    ASSERT_EQ(m_pProxy->SetYUVDataCallback(nullptr, nullptr, 0), 1);
    EXPECT_EQ(m_tStages.m_nOutputMode, 0);
}

TEST_F(ProxyDecode, DecodeFrameTypePausesOnlyForAChange)
{
    OpenDecoder();
    // Drops the calls made while opening, so the lists below hold only what SetDecodeFrameType
    // does. Type 0 is already in force, hence a single query and no pause.
    m_tStages.m_tCalls.clear();
    EXPECT_EQ(m_pProxy->SetDecodeFrameType(0), 1);
    EXPECT_EQ(m_tStages.m_tCalls, std::vector<std::string>{"VdGetDecodeFrameType"});
    m_tStages.m_tCalls.clear();
    EXPECT_EQ(m_pProxy->SetDecodeFrameType(1), 1);
    EXPECT_EQ(m_tStages.m_tCalls, (std::vector<std::string>{"VdGetDecodeFrameType", "VdPauseVideoDec",
                                                            "VdSetDecodeFrameType", "VdResumeVideoDec"}));
    EXPECT_EQ(m_pProxy->DecodeFrameType(), 1);
    int nType = -1;
    EXPECT_EQ(m_pProxy->GetDecodeFrameType(&nType), 1);
    EXPECT_EQ(nType, 1);
    EXPECT_EQ(m_pProxy->GetDecodeFrameType(nullptr), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 36);
    m_tStages.m_tFail["VdSetDecodeFrameType"] = 1;
    EXPECT_EQ(m_pProxy->SetDecodeFrameType(2), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 1);
    // One resume from the change to 1 and one from the failed change to 2; the list was last
    // cleared before both.
    EXPECT_EQ(m_tStages.Count("VdResumeVideoDec"), 2) << "resumed after a failed set too";
}

// Stands in for the codec thread: after a resume it decodes pictures until
// the stream is paused again.
std::thread g_tCodec;
void CodecAfterResume(CInputStages *p)
{
    g_tCodec = std::thread([p] {
        // Stops at the pause, or after ten pictures, 100 to 109, so the thread ends even if no
        // pause comes.
        for (int nId = 100; nId < 110 && p->m_bDecPaused.load() == 0; ++nId) {
            __tVXFrameInfo t;
            memset(&t, 0, sizeof(t));
            t.nFrameID = nId;
            t.wWidth = 352;
            t.wHeight = 288;
            p->m_pfDec(9, &t, p->m_pDecContext);
        }
    });
}

TEST_F(ProxyDecode, OneByOneOnALiveStreamShowsOnePicture)
{
    OpenDecoder();
    Decoded(1);
    // Forgets picture 1, so that only what the single step shows is compared.
    m_tStages.m_tShown.clear();
    EXPECT_EQ(m_pProxy->OneByOne(), 0) << "only while paused";
    EXPECT_EQ(m_pProxy->GetLastError(), 2);
    ASSERT_EQ(m_pProxy->SetPlayPause(1), 1);
    m_tStages.m_pfOnResume = CodecAfterResume;
    EXPECT_EQ(m_pProxy->OneByOne(), 1);
    // The codec thread adds to m_tShown, so it must have ended before the list is read. A
    // std::thread still joinable when destroyed would also end the program.
    g_tCodec.join();
    EXPECT_EQ(m_tStages.m_tShown, std::vector<int>{100});
    EXPECT_EQ(m_tStages.m_bDecPaused.load(), 1);
    EXPECT_EQ(LogLines("DecCallback done[port 9]"), 1);

    // nothing decoded: the wait runs out
    m_tStages.m_pfOnResume = nullptr;
    EXPECT_EQ(m_pProxy->OneByOne(), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 1103);
    EXPECT_EQ(LogLines("[9]wait DecCallback failed."), 1);
    // The decoder is paused again after a failed step too, so the port stays in its paused state.
    EXPECT_EQ(m_tStages.m_bDecPaused.load(), 1);
}

TEST_F(ProxyDecode, EndOfStreamCallsTheFileEndCallbackOnce)
{
    ASSERT_EQ(m_pProxy->SetFileEndCB(reinterpret_cast<RDX_CALLBACK>(OnFileEnd), &m_tSeen), 1);
    OpenDecoder(6, 0);
    OpenDecoder(7, 0x81);
    Decoded(6);
    // Taking in the end frame, id 7 with type 0x81, is not enough. The callback waits until
    // picture 7 itself comes out of the decoder.
    EXPECT_EQ(m_tSeen.nFileEnd, 0);
    Decoded(7);
    EXPECT_EQ(m_tSeen.nFileEnd, 1);
    Decoded(8);
    EXPECT_EQ(m_tSeen.nFileEnd, 1);
    EXPECT_EQ(LogLines("[9]file: 0 or strean display end frame id 7"), 1);
}

TEST_F(ProxyDecode, UnrecoverableErrorStopsTheDecoderOnce)
{
    ASSERT_EQ(m_pProxy->SetRunTimeInfoCallBack(reinterpret_cast<RDX_CALLBACK>(OnRunTime), &m_tSeen), 1);
    OpenDecoder(1);
    ASSERT_NE(m_tStages.m_pfRunTime, nullptr);
    TVDRunTimeInfo tInfo = {2, 1, 1, 40, 6};
    m_tStages.m_pfRunTime(0, &tInfo, m_pProxy.get());
    ASSERT_EQ(m_tSeen.tRunTime.size(), 1u);
    EXPECT_EQ(m_tSeen.tRunTime[0].nErrorCode, 6);
    m_tStages.m_tCalls.clear();
    OpenDecoder(2);
    OpenDecoder(3);
    // Frame 2 stops the decoder and frame 3 finds it stopped. Both are still accepted with 1 and
    // logged, but neither is passed on.
    EXPECT_EQ(m_tStages.m_tCalls, std::vector<std::string>{"VdStopVideoDec"});
    EXPECT_EQ(LogLines("m_bUnRecoverErr 1"), 2);
}

TEST_F(ProxyDecode, DisplayFailureIsReportedAsRunTimeMode3)
{
    ASSERT_EQ(m_pProxy->SetRunTimeInfoCallBack(reinterpret_cast<RDX_CALLBACK>(OnRunTime), &m_tSeen), 1);
    m_tStages.m_tFail["VpInputVideoData"] = 2203;
    Decoded(5);
    ASSERT_EQ(m_tSeen.tRunTime.size(), 1u);
    EXPECT_EQ(m_tSeen.tRunTime[0].nMode, 3);
    EXPECT_EQ(m_tSeen.tRunTime[0].nCount, 1);
    EXPECT_EQ(m_tSeen.tRunTime[0].nFrameID, 5);
    EXPECT_EQ(m_tSeen.tRunTime[0].dwTimeStamp, 200u);
    EXPECT_EQ(m_tSeen.tRunTime[0].nErrorCode, 2203);
    EXPECT_EQ(m_pProxy->GetLastError(), 2203);
}

TEST_F(ProxyDecode, SmallControls)
{
    int anColor[4] = {};
    EXPECT_EQ(m_pProxy->GetColor(0, &anColor[0], &anColor[1], &anColor[2], &anColor[3]), 1);
    EXPECT_EQ(anColor[3], 4);
    const int32_t anSnap[1] = {3};
    // State 5 is kept in the proxy and not sent to the decoder, while state 4 below is sent on.
    EXPECT_EQ(m_pProxy->SetDecodeState(5, anSnap), 1);
    EXPECT_EQ(m_pProxy->SnapDecodeState(), 3);
    EXPECT_EQ(m_tStages.Count("VdSetDecodeState"), 0);
    const int32_t anThreads[2] = {1, 1};
    EXPECT_EQ(m_pProxy->SetDecodeState(4, anThreads), 1);
    EXPECT_EQ(m_tStages.Count("VdSetDecodeState"), 1);
    EXPECT_EQ(m_pProxy->SetDecodeState(1, nullptr), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 36);
    EXPECT_EQ(m_pProxy->SetReversePlay(1, 0, 0, 1), 1);
    EXPECT_EQ(m_pProxy->PlayOneBack(), 0) << "files only";
    EXPECT_EQ(m_pProxy->GetLastError(), 2);
    EXPECT_EQ(m_pProxy->SetDrawCallBack(nullptr, nullptr), 1);
    m_tStages.m_tFail["VpSetDrawCallBack"] = 2206;
    EXPECT_EQ(m_pProxy->SetDrawCallBack(nullptr, nullptr), 0);
    EXPECT_EQ(m_pProxy->GetLastError(), 0) << "refused without a code";
}
}  // namespace
