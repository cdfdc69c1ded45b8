// The engine's own play port driven through the play-port interface, on
// recording stages: stage creation and teardown order, open and close, play
// and stop, the decode delay, queries and the proxy table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/proxy/tests/proxyteststages.h"
#include "core/proxy/vxdevproxy.h"
#include "logcapture.h"
#include "rdxlog.h"

namespace {
// Two different handles, so a test can tell a repeated play on the same window from one on
// another. The value of kWndA also appears in an expected log line as 0x4200001.
const RDX_HWND kWndA = 0x4200001;
const RDX_HWND kWndB = 0x4200002;

// True if one captured line contains the text anywhere, so callers give only the part that
// matters. Text running over two lines is not found.
bool DevProxyLogged(const COutputOrder &t, const std::string &s)
{
    for (const std::string &sLine : t.m_tLines) {
        if (sLine.find(s) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Holds one proxy and the stages it runs on. A test calls Make, drives the port through the
// returned interface, and checks state through Proxy() and the calls through m_tStages.
class DevProxy : public testing::Test {
protected:
    void SetUp() override { RdxConfigLog(RDX_LOG_STDOUT, 15, nullptr, 5120, 32); }
    void TearDown() override { RdxUnConfigLog(); }

    // A proxy on the recording stages, registered as port 7; its
    // construction calls are taken from the record.
    IDevProxy *Make(int nHw = 0)
    {
        // The new proxy is built before reset deletes the old one, so a second Make in a test
        // briefly has two on the same stages. The old one's teardown calls then follow the new
        // one's creation calls, and the Take below removes both.
        m_pProxy.reset(new CVXDevProxy(nHw, &m_tStages));
        m_pProxy->SetPort(7);
        m_tStages.Take();
        return m_pProxy.get();
    }
    CVXDevProxy &Proxy() { return *m_pProxy; }

    // Must be declared before m_pProxy: members are destroyed in reverse order, and the proxy's
    // destructor still calls these stages.
    CRecordingStages m_tStages;
    std::unique_ptr<CVXDevProxy> m_pProxy;
};

TEST_F(DevProxy, CreatesItsStagesInOrderAndTearsThemDownInOrder)
{
    // Counts are compared with this starting value, so the test does not depend on the table being
    // empty.
    const int nLive = VXProxyCount();
    // A plain pointer, because the test later deletes the proxy through the interface type and
    // checks that the full teardown runs.
    auto *p = new CVXDevProxy(2, &m_tStages);
    // the per-stream reset clears the YUV callback, which sets the stream's output mode
    EXPECT_EQ((std::vector<std::string>{"VpCreate", "VdCreate", "AdCreate", "ApCreate", "ApCreate", "ApCreate",
                                        "ApCreate", "ApCreate", "ApCreate", "VdSetOutputMode"}),
              m_tStages.Take());
    EXPECT_EQ(3, p->PlayerPort());
    EXPECT_EQ(5, p->DecodePort());
    EXPECT_EQ(9, p->AudioDecodePort());
    for (int i = 0; i < VXPROXY_AUDIO_PLAY_PORTS; i++) {
        EXPECT_EQ(20 + i, p->AudioPlayPort(i));
    }
    EXPECT_EQ(2, p->HwAcceleration());
    // The port number is -1 until SetPort is called.
    EXPECT_EQ(-1, p->m_nPort);
    EXPECT_EQ(nLive + 1, VXProxyCount());

    IDevProxy *pIf = p;
    pIf->SetPort(7);
    ASSERT_EQ(1, pIf->OpenStream(nullptr, 0, 1 << 20));
    ASSERT_EQ(1, pIf->PlayWndStart(kWndA));
    m_tStages.Take();
    delete pIf;
    // Stop (play, then the stream), then the stages in the reverse kinds.
    EXPECT_EQ((std::vector<std::string>{"VdStopVideoDec", "VdStopVideoDec", "VdClose", "VpClose", "VdSetOutputMode",
                                        "AdDelete", "VdDelete", "VpDelete", "ApDelete", "ApDelete", "ApDelete",
                                        "ApDelete", "ApDelete", "ApDelete"}),
              m_tStages.Take());
    EXPECT_EQ(nLive, VXProxyCount());
    for (int i = 0; i < VXPROXY_TABLE_SIZE; i++) {
        // The address is only compared here; the proxy itself is already gone.
        EXPECT_NE(p, VXProxyAt(i));
    }
}

TEST_F(DevProxy, StartsWithThePortsInitialState)
{
    IDevProxy *p = Make();
    EXPECT_EQ(0x01020000, p->GetVersion());
    EXPECT_EQ(0, Proxy().IsOpen());
    EXPECT_EQ(1, Proxy().IsStopped());
    EXPECT_EQ(0, Proxy().PlayState());
    // Speed 4 is normal speed, the value a repeated play on the same window returns to.
    EXPECT_EQ(4, Proxy().Speed());
    EXPECT_EQ(0, Proxy().BufferLen());
    EXPECT_EQ(0, Proxy().StreamMode());
    EXPECT_EQ(0, p->GetLastError());
}

// A stage that cannot be made stays absent; the proxy is still made and the
// operations that need that stage fail with 32.
TEST_F(DevProxy, StagesThatFailToCreateStayAbsent)
{
    // Different codes per stage let the log checks below show that each message carries its own
    // stage's code. The ApCreate entry fails all six audio play ports.
    m_tStages.m_tFail = {{"VpCreate", 2206}, {"VdCreate", 32}, {"AdCreate", 3003}, {"ApCreate", 5006}};
    COutputOrder tLog;
    IDevProxy *p = Make();
    EXPECT_EQ(-1, Proxy().PlayerPort());
    EXPECT_EQ(-1, Proxy().DecodePort());
    EXPECT_EQ(-1, Proxy().AudioDecodePort());
    EXPECT_EQ(-1, Proxy().AudioPlayPort(5));
    EXPECT_TRUE(DevProxyLogged(tLog, "<CVXDevProxy::CVXDevProxy> VXVP_Create error 2206; port:-1"));
    EXPECT_TRUE(DevProxyLogged(tLog, "<CVXDevProxy::CVXDevProxy> VXVD_Create error 32; port:-1"));
    EXPECT_TRUE(DevProxyLogged(tLog, "<CVXDevProxy::CVXDevProxy> VXAD_Creat error 3003; port:-1"));
    EXPECT_TRUE(DevProxyLogged(tLog, "[-1]<CVXDevProxy::CVXDevProxy> VXAP_Create port:-1"));

    struct TCase {
        const char *szName;
        int nResult;
        int nExpected;
    };
    int nVideo = 0;
    int nAudio = 0;
    // The calls run in the order written, while the table is being filled, and the loop only
    // compares results. With no player, GetCurrentFrameRate answers 0 and the other two queries
    // answer -1.
    const TCase atCase[] = {
        {"OpenStream", p->OpenStream(nullptr, 0, 1 << 20), 0},
        {"SetDecodeDelay", p->SetDecodeDelay(100, 0, 100, 460), 0},
        {"GetDecodeDelay", Proxy().GetDecodeDelay(&nVideo, &nAudio), 0},
        {"GetPlayedFrames", p->GetPlayedFrames(), -1},
        {"GetPlayTime", p->GetPlayTime(), -1},
        {"GetCurrentFrameRate", p->GetCurrentFrameRate(), 0},
    };
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.szName);
        EXPECT_EQ(t.nExpected, t.nResult);
    }
    EXPECT_EQ(32, p->GetLastError());
    // The open call marked the port open before it failed: only a close reopens it.
    EXPECT_EQ(0, p->OpenStream(nullptr, 0, 1 << 20));
    // The code is now 39, already open, instead of 32, which shows that the second call was
    // refused before it reached the absent decoder.
    EXPECT_EQ(39, p->GetLastError());
    EXPECT_EQ(0, p->StopStream());
    EXPECT_EQ(32, p->GetLastError());
    // Nothing of the absent stages is touched on teardown.
    m_tStages.Take();
    // Deletes the proxy now, so that its teardown can be checked while the test is still running.
    m_pProxy.reset();
    EXPECT_EQ(std::vector<std::string>{}, m_tStages.Take());
}

// With the audio modules not started, no audio port is asked for; the
// decode port's failure carries the module's code.
TEST_F(DevProxy, AudioModulesNotStartedLeaveTheAudioStagesAbsent)
{
    m_tStages.m_bAdStarted = false;
    m_tStages.m_bApStarted = false;
    COutputOrder tLog;
    // Built directly and not through Make, which would throw away the creation calls checked on
    // the next line.
    auto p = std::make_unique<CVXDevProxy>(0, &m_tStages);
    EXPECT_EQ((std::vector<std::string>{"VpCreate", "VdCreate", "VdSetOutputMode"}), m_tStages.Take());
    EXPECT_EQ(-1, p->AudioDecodePort());
    for (int i = 0; i < VXPROXY_AUDIO_PLAY_PORTS; i++) {
        EXPECT_EQ(-1, p->AudioPlayPort(i));
    }
    // No stage returned 3012: AdCreate was never called, so the proxy itself supplies the code.
    EXPECT_TRUE(DevProxyLogged(tLog, "VXAD_Creat error 3012"));

    m_tStages.m_nVideoDelayOut = 80;
    int nVideo = -1;
    // Starting at -1 shows that the call really writes 0 when there is no audio port to ask.
    int nAudio = -1;
    ASSERT_EQ(1, p->GetDecodeDelay(&nVideo, &nAudio));
    EXPECT_EQ(80, nVideo);
    EXPECT_EQ(0, nAudio);
    ASSERT_EQ(1, p->SetDecodeDelay(300, 0, 200, 560));
    EXPECT_TRUE(m_tStages.m_tApDelay.empty());
    p.reset();
    // The stream was never opened, so there are no stop or close calls, and only the two stages
    // that exist are deleted.
    EXPECT_EQ((std::vector<std::string>{"VdGetDecodeDelay", "VdSetDecodeDelay", "VdDelete", "VpDelete"}),
              m_tStages.Take());
}

TEST_F(DevProxy, OpenStreamBufferSizeOutsideItsRangeIsReplaced)
{
    struct TCase {
        int nAsked;
        int nUsed;
        bool bLogged;
    };
    // Both limits are accepted: 52428 and 104857600 are used as given, and one less or one more is
    // replaced by 3072000, which is the 3000*1024 of the log line. Zero and negative sizes are
    // replaced too, and the open still succeeds.
    const TCase atCase[] = {
        {52427, 3072000, true},         {52428, 52428, false}, {104857600, 104857600, false},
        {104857601, 3072000, true},     {0, 3072000, true},    {-5, 3072000, true},
    };
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.nAsked);
        // Each case needs a fresh proxy, since a port that is already open refuses another open.
        IDevProxy *p = Make();
        COutputOrder tLog;
        ASSERT_EQ(1, p->OpenStream(nullptr, 0, t.nAsked));
        EXPECT_EQ(t.nUsed, Proxy().BufferLen());
        EXPECT_EQ(t.bLogged, DevProxyLogged(tLog, "[7]buf size error,using 3000*1024."));
    }
}

TEST_F(DevProxy, OpenTwiceAndCloseWhenClosedFailWithAlreadyDone)
{
    IDevProxy *p = Make();
    ASSERT_EQ(1, p->OpenStream(nullptr, 0, 1 << 20));
    // Opening only sets modes and callbacks, in this order; no decoder start is among the calls.
    EXPECT_EQ((std::vector<std::string>{"VdSetStreamMode", "VdSetRenderMode", "VdSetDecCallBack",
                                        "VdSetRunTimeInfoCallBack"}),
              m_tStages.Take());
    EXPECT_EQ(1, m_tStages.m_nRenderMode);
    {
        COutputOrder tLog;
        // A different size from the first open, so the buffer length check below can tell which of
        // the two is in force.
        EXPECT_EQ(0, p->OpenStream(nullptr, 0, 2 << 20));
        EXPECT_TRUE(DevProxyLogged(tLog, "[7]<CVXDevProxy::CreateStream> Error: 39,\tvxproxystream.cpp\t"));
    }
    EXPECT_EQ(39, p->GetLastError());
    EXPECT_EQ(0, p->GetLastError());  // read once
    EXPECT_EQ(1 << 20, Proxy().BufferLen());  // the first stays open as it was
    // The refused open made no stage calls, so the running stream was not disturbed.
    EXPECT_EQ(std::vector<std::string>{}, m_tStages.Take());

    ASSERT_EQ(1, p->StopStream());
    EXPECT_EQ(0, Proxy().IsOpen());
    EXPECT_EQ(0, Proxy().BufferLen());
    {
        COutputOrder tLog;
        EXPECT_EQ(0, p->StopStream());
        EXPECT_FALSE(DevProxyLogged(tLog, "Error"));  // closing a closed port is quiet
    }
    EXPECT_EQ(39, p->GetLastError());
    EXPECT_EQ(1, p->OpenStream(nullptr, 0, 1 << 20));
}

// A failing step after the open mark leaves the port open (only a close
// clears it) with the step's code.
TEST_F(DevProxy, OpenStreamStepFailureKeepsThePortOpen)
{
    // Both steps come after the open mark, so either failure leaves IsOpen at 1, and the next open
    // fails with 39 instead of the step's own code.
    for (const char *szStep : {"VdSetRenderMode", "VdSetDecCallBack"}) {
        SCOPED_TRACE(szStep);
        IDevProxy *p = Make();
        m_tStages.m_tFail = {{szStep, 1031}};
        EXPECT_EQ(0, p->OpenStream(nullptr, 0, 1 << 20));
        EXPECT_EQ(1031, p->GetLastError());
        EXPECT_EQ(1, Proxy().IsOpen());
        EXPECT_EQ(0, p->OpenStream(nullptr, 0, 1 << 20));
        EXPECT_EQ(39, p->GetLastError());
        // Cleared before the next Make, because deleting the old proxy makes stage calls as well.
        m_tStages.m_tFail.clear();
    }
    // The run-time information callback's result is not looked at.
    IDevProxy *p = Make();
    m_tStages.m_tFail = {{"VdSetRunTimeInfoCallBack", 1025}};
    EXPECT_EQ(1, p->OpenStream(nullptr, 0, 1 << 20));
}

TEST_F(DevProxy, StreamModeIsSetWhileStoppedGoesToTheStreamAndResetsOnClose)
{
    IDevProxy *p = Make();
    // The mode is given before the open, which then passes it on through VdSetStreamMode.
    ASSERT_EQ(1, p->SetStreamMode(1));
    ASSERT_EQ(1, p->OpenStream(nullptr, 0, 1 << 20));
    EXPECT_EQ(1, m_tStages.m_nStreamMode);
    ASSERT_EQ(1, p->PlayWndStart(kWndA));
    COutputOrder tLog;
    EXPECT_EQ(0, p->SetStreamMode(0));
    EXPECT_EQ(2, p->GetLastError());
    EXPECT_TRUE(DevProxyLogged(tLog, "[7]already play"));
    // The refused change left the mode at 1; closing the stream is what puts it back to 0.
    EXPECT_EQ(1, Proxy().StreamMode());
    ASSERT_EQ(1, p->StopStream());
    EXPECT_EQ(0, Proxy().StreamMode());
}

TEST_F(DevProxy, PlayNeedsAnOpenPort)
{
    IDevProxy *p = Make();
    COutputOrder tLog;
    // Nothing has been opened, so play is refused with 2 and the port stays stopped.
    EXPECT_EQ(0, p->PlayWndStart(kWndA));
    EXPECT_EQ(2, p->GetLastError());
    EXPECT_TRUE(DevProxyLogged(tLog, "[7]openfile or openstream not used"));
    EXPECT_EQ(1, Proxy().IsStopped());
}

TEST_F(DevProxy, PlayTwiceReturnsToNormalSpeedOnlyForTheSameWindow)
{
    IDevProxy *p = Make();
    ASSERT_EQ(1, p->OpenStream(nullptr, 0, 1 << 20));
    {
        COutputOrder tLog;
        ASSERT_EQ(1, p->PlayWndStart(kWndA));
        EXPECT_TRUE(DevProxyLogged(tLog, "[7]playwndstart,start set hwnd:0x4200001"));
    }
    EXPECT_EQ(0, Proxy().IsStopped());
    EXPECT_EQ(1, Proxy().PlayState());
    // Moves off normal speed first; otherwise the plays below could not show whether the speed was
    // reset.
    ASSERT_EQ(1, p->SetPlaySpeed(6));
    ASSERT_EQ(6, Proxy().Speed());
    {
        COutputOrder tLog;
        // A play on another window answers 1 but changes nothing: the speed stays 6 and the window
        // stays kWndA.
        EXPECT_EQ(1, p->PlayWndStart(kWndB));
        EXPECT_TRUE(DevProxyLogged(tLog, "[7]already play"));
        EXPECT_FALSE(DevProxyLogged(tLog, "start set hwnd"));
        EXPECT_EQ(6, Proxy().Speed());
        EXPECT_EQ(kWndA, Proxy().Window());
    }
    {
        COutputOrder tLog;
        // The same window puts the speed back from 6 to 4, and this time "already play" is not
        // logged.
        EXPECT_EQ(1, p->PlayWndStart(kWndA));
        EXPECT_FALSE(DevProxyLogged(tLog, "already play"));
        EXPECT_EQ(4, Proxy().Speed());
    }
    // At normal speed a repeated play only logs.
    COutputOrder tLog;
    EXPECT_EQ(1, p->PlayWndStart(kWndA));
    EXPECT_TRUE(DevProxyLogged(tLog, "[7]already play"));
}

TEST_F(DevProxy, StopKeepsTheStreamAndFreesTheWindow)
{
    IDevProxy *p = Make();
    ASSERT_EQ(1, p->OpenStream(nullptr, 0, 1 << 20));
    ASSERT_EQ(1, p->PlayWndStart(kWndA));
    m_tStages.Take();
    {
        COutputOrder tLog;
        ASSERT_EQ(1, p->PlayWndStop());
        EXPECT_TRUE(DevProxyLogged(tLog, "reset EOS Flag"));
    }
    // Stopping play stops the decoder once and closes nothing, so the port can play again without
    // a new open.
    EXPECT_EQ(std::vector<std::string>{"VdStopVideoDec"}, m_tStages.Take());
    EXPECT_EQ(1, Proxy().IsStopped());
    EXPECT_EQ(0, Proxy().PlayState());
    EXPECT_EQ(1, Proxy().IsOpen());
    {
        COutputOrder tLog;
        // A second stop counts as success and does not reach the decoder.
        EXPECT_EQ(1, p->PlayWndStop());
        EXPECT_TRUE(DevProxyLogged(tLog, "[7]already stop"));
        EXPECT_EQ(std::vector<std::string>{}, m_tStages.Take());
    }
    // A new play takes the new window.
    ASSERT_EQ(1, p->PlayWndStart(kWndB));
    // The play above was accepted with another window only because the stop had released kWndA.
    EXPECT_EQ(kWndB, Proxy().Window());

    // A failing decoder stop is reported, and the port is stopped all the same.
    m_tStages.m_tFail = {{"VdStopVideoDec", 1031}};
    EXPECT_EQ(0, p->PlayWndStop());
    EXPECT_EQ(1031, p->GetLastError());
    EXPECT_EQ(1, Proxy().IsStopped());
}

TEST_F(DevProxy, CloseStopsThenClosesTheDecoderAndThePlayer)
{
    IDevProxy *p = Make();
    ASSERT_EQ(1, p->OpenStream(nullptr, 0, 1 << 20));
    ASSERT_EQ(1, p->PlayWndStart(kWndA));
    m_tStages.Take();
    ASSERT_EQ(1, p->StopStream());
    // The decoder is stopped twice, once for ending play and once for closing the stream. The
    // final VdSetOutputMode comes from the per-stream reset, as it does in construction.
    EXPECT_EQ((std::vector<std::string>{"VdStopVideoDec", "VdStopVideoDec", "VdClose", "VpClose", "VdSetOutputMode"}),
              m_tStages.Take());
    EXPECT_EQ(0, Proxy().IsOpen());
    EXPECT_EQ(1, Proxy().IsStopped());
    EXPECT_EQ(0, p->PlayWndStart(kWndA));
    EXPECT_EQ(2, p->GetLastError());

    // A decoder that will not close keeps the port open.
    ASSERT_EQ(1, p->OpenStream(nullptr, 0, 1 << 20));
    // Only VdClose fails here. Because the port stays open, the close can be repeated once the
    // failure is cleared, as the last line does.
    m_tStages.m_tFail = {{"VdClose", 2}};
    EXPECT_EQ(0, p->StopStream());
    EXPECT_EQ(2, p->GetLastError());
    EXPECT_EQ(1, Proxy().IsOpen());
    m_tStages.m_tFail.clear();
    EXPECT_EQ(1, p->StopStream());
}

TEST_F(DevProxy, DecodeDelayIsSetOnlyWhileStopped)
{
    IDevProxy *p = Make();
    // The delay arguments go 300 to the decoder, 200 to each audio play port and 560 as those
    // ports' limit. In the calls of this test the limit is the audio delay plus 360: 200 gives
    // 560, 100 gives 460 and -1 gives 359.
    ASSERT_EQ(1, p->SetDecodeDelay(300, 50, 200, 560));
    EXPECT_EQ(300, m_tStages.m_nVideoDelay);
    ASSERT_EQ(6u, m_tStages.m_tApDelay.size());
    for (int i = 0; i < VXPROXY_AUDIO_PLAY_PORTS; i++) {
        EXPECT_EQ(200, m_tStages.m_tApDelay[20 + i]);
        EXPECT_EQ(560, m_tStages.m_tApLimit[20 + i]);
    }
    // -1 leaves the audio delay alone.
    m_tStages.m_tApDelay.clear();
    ASSERT_EQ(1, p->SetDecodeDelay(400, 50, -1, 359));
    EXPECT_EQ(400, m_tStages.m_nVideoDelay);
    EXPECT_TRUE(m_tStages.m_tApDelay.empty());

    ASSERT_EQ(1, p->OpenStream(nullptr, 0, 1 << 20));
    ASSERT_EQ(1, p->PlayWndStart(kWndA));
    COutputOrder tLog;
    EXPECT_EQ(0, p->SetDecodeDelay(100, 50, 100, 460));
    EXPECT_EQ(2, p->GetLastError());
    EXPECT_TRUE(DevProxyLogged(tLog, "[7]already play"));
    // Still 400: the refused call did not reach the stage, which would have stored 100.
    EXPECT_EQ(400, m_tStages.m_nVideoDelay);

    // Set while playing, but the stop below does not use this call, so only the later
    // SetDecodeDelay fails.
    m_tStages.m_tFail = {{"VdSetDecodeDelay", 1025}};
    ASSERT_EQ(1, p->PlayWndStop());
    EXPECT_EQ(0, p->SetDecodeDelay(100, 50, 100, 460));
    EXPECT_EQ(1025, p->GetLastError());
}

TEST_F(DevProxy, DecodeDelayReadsTheVideoThresholdAndTheLargestAudioDelay)
{
    IDevProxy *p = Make();
    (void)p;
    // The video value is passed on as it is. The audio value is the largest of the six ports, 100
    // * (25 - 19) = 600 from port 25.
    m_tStages.m_nVideoDelayOut = 120;
    int nVideo = 0;
    int nAudio = 0;
    ASSERT_EQ(1, Proxy().GetDecodeDelay(&nVideo, &nAudio));
    EXPECT_EQ(120, nVideo);
    EXPECT_EQ(600, nAudio);

    COutputOrder tLog;
    // Both pointers are required: a null in either place fails with 1.
    EXPECT_EQ(0, Proxy().GetDecodeDelay(nullptr, &nAudio));
    EXPECT_EQ(1, Proxy().GetLastError());
    EXPECT_TRUE(DevProxyLogged(tLog, "[7] pVideoStartDecThreshold / pAudioStartDecThreshold is NULL"));
    EXPECT_EQ(0, Proxy().GetDecodeDelay(&nVideo, nullptr));
    EXPECT_EQ(1, Proxy().GetLastError());
}

TEST_F(DevProxy, PlayerQueriesPassThePlayersValuesOrItsCode)
{
    IDevProxy *p = Make();
    EXPECT_EQ(25, p->GetCurrentFrameRate());
    EXPECT_EQ(250, p->GetPlayedFrames());
    EXPECT_EQ(10000, p->GetPlayTime());
    EXPECT_EQ(0, p->GetLastError());
    // Each query gets its own code, so a code left over from another query would show. A player
    // that fails makes GetCurrentFrameRate answer -1, unlike the 0 given when there is no player
    // at all.
    m_tStages.m_tFail = {{"VpGetCurrentFrameRate", 2205}, {"VpGetPlayedFrames", 36}, {"VpGetPlayedTime", 2206}};
    EXPECT_EQ(-1, p->GetCurrentFrameRate());
    EXPECT_EQ(2205, p->GetLastError());
    EXPECT_EQ(-1, p->GetPlayedFrames());
    EXPECT_EQ(36, p->GetLastError());
    EXPECT_EQ(-1, p->GetPlayTime());
    EXPECT_EQ(2206, p->GetLastError());
}

TEST_F(DevProxy, UnsupportedOperationsAnswerThirtyFour)
{
    IDevProxy *p = Make();
    // The failure value depends on the operation: -1 for the length, 0 for the others, with 34 as
    // the error where it is read.
    EXPECT_EQ(-1, p->GetFileHeadLen());
    EXPECT_EQ(34, p->GetLastError());
    EXPECT_EQ(0, p->Snapshot(nullptr));
    EXPECT_EQ(34, p->GetLastError());
    EXPECT_EQ(0, p->RevertPlay());
    EXPECT_EQ(34, p->GetLastError());
    EXPECT_EQ(0, p->InputVideoDataExt(nullptr, nullptr));
}

TEST_F(DevProxy, HardwareAccelerationIsTakenOnTheNextOpen)
{
    IDevProxy *p = Make(1);
    // The new value can be read at once, before any open, and opening the stream keeps it.
    EXPECT_EQ(1, p->EnableHwAcceleration(3));
    EXPECT_EQ(3, Proxy().HwAcceleration());
    EXPECT_EQ(1, p->OpenStream(nullptr, 0, 1 << 20));
    EXPECT_EQ(3, Proxy().HwAcceleration());
}

TEST_F(DevProxy, CacheSetUpChecksTheSpanAndIsMadeOnce)
{
    IDevProxy *p = Make();
    struct TCase {
        int nSpan;
        int nResult;
        int nError;
    };
    // The rows run on one proxy and depend on their order. 999 and 3600001 are out of range (1),
    // the first 5000 sets the cache up, the second is refused (2) because it exists, 0 removes it,
    // and only then can 3600000, the largest span, be accepted.
    const TCase atCase[] = {
        {999, 0, 1}, {3600001, 0, 1}, {5000, 1, 0}, {5000, 0, 2}, {0, 1, 0}, {3600000, 1, 0},
    };
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.nSpan);
        EXPECT_EQ(t.nResult, p->CachedDataTime(t.nSpan, 1 << 20));
        EXPECT_EQ(t.nError, p->GetLastError());
    }
    EXPECT_TRUE(Proxy().Cache().IsSetUp());
    // A span of 0 removes the cache, and the size given with it may be 0 too.
    EXPECT_EQ(1, p->CachedDataTime(0, 0));
    EXPECT_FALSE(Proxy().Cache().IsSetUp());
}

TEST_F(DevProxy, TableHoldsEveryLiveProxyUpToItsSize)
{
    const int nBefore = VXProxyCount();
    std::vector<std::unique_ptr<CVXDevProxy>> tProxies;
    // Starts at the number already alive, so the table becomes exactly full whatever was there
    // before.
    for (int i = nBefore; i < VXPROXY_TABLE_SIZE; i++) {
        tProxies.emplace_back(new CVXDevProxy(0, &m_tStages));
    }
    EXPECT_EQ(VXPROXY_TABLE_SIZE, VXProxyCount());
    // Needs at least three free entries when the test starts, because it uses the third proxy made
    // here.
    CVXDevProxy *pThird = tProxies[2].get();
    int nSlot = -1;
    for (int i = 0; i < VXPROXY_TABLE_SIZE; i++) {
        if (VXProxyAt(i) == pThird) {
            nSlot = i;
        }
    }
    ASSERT_NE(-1, nSlot);
    tProxies[2].reset();
    // Deleting a proxy empties its own entry and does not move the others up.
    EXPECT_EQ(nullptr, VXProxyAt(nSlot));
    // The first empty entry is taken again.
    tProxies[2].reset(new CVXDevProxy(0, &m_tStages));
    // The table was otherwise full, so the freed entry was the only place for the new proxy.
    EXPECT_EQ(tProxies[2].get(), VXProxyAt(nSlot));
    // An index just past the end or below zero answers null, so callers may probe without checking
    // the range first.
    EXPECT_EQ(nullptr, VXProxyAt(VXPROXY_TABLE_SIZE));
    EXPECT_EQ(nullptr, VXProxyAt(-1));
    // The proxies must be gone before the count is compared with its starting value.
    tProxies.clear();
    EXPECT_EQ(nBefore, VXProxyCount());
}
}  // namespace
