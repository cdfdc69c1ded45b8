// Playback tiles under Xvfb against the demo recorder's catalogue and its RTSP
// playback service, with the decoding library's trace: where the tile goes
// for its stream, what it does with refusals, the decoder's play states, the
// window's own task and its sound; screenshots are kept as artefacts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "clientlogin.h"
#include "clienttestenv.h"
#include "datamgr.h"
#include "localcfg.h"
#include "netsdkconn.h"
#include "netsdkplayback.h"
#include "palvex.h"
#include "intellosd.h"
#include "palvextestkit.h"
#include "playbackdatamgr.h"
#include "cliptipdlg.h"
#include "playbackplaywnd.h"
#include "playbacksuite.h"
#include "recsim_suite.h"
#include "summertimemgr.h"
#include "uicatchers.h"

using namespace palvextest;

namespace {

// The tile has the size of the catalogue's 320 x 240 picture, so a point of the window is the same
// point of the picture. The pixel offset of the recording mark and the regions expected in the
// zoom test are worked out on that footing and change with these two numbers.
const int kW = 320;
const int kH = 240;
// Recording 1 of the catalogue: channel 1, 2023-07-03 06:00:00 UTC, 12 s.
const uint32_t kRec1Start = 1688364000;
// Recording 6: 2023-10-29 00:30:00 UTC, local 02:30 in summer time, 18 s.
const uint32_t kRec6Start = 1698539400;
// Recording 7, the channel's last: 2023-10-29 01:30:00 UTC, 14 s.
const uint32_t kRec7Start = 1698543000;

// The tile asks the pane which tile is selected, which decides who is heard, and for the task
// information, which holds the camera's source ports. Tests set both fields directly. Tasks
// announced by segment play are collected in m_vAdded; deletions are dropped, so the list only
// grows.
class CFakePane : public IPlaybackPane {
public:
    CPlaybackPlayWnd *GetSelPlayWnd() override { return m_pSel; }
    TNetPlaybackTaskInfo GetPlaybackTaskInfo() override { return m_tInfo; }
    void SegAddPlayTaskId(int nId) override { m_vAdded.push_back(nId); }
    void SegDelPlayTaskId(int) override {}
    void GetBindChnList(QVector<int> &) override {}
    CPlaybackPlayWnd *m_pSel = nullptr;
    TNetPlaybackTaskInfo m_tInfo{};
    std::vector<int> m_vAdded;
};

// The tile takes its moment from the suite's tool bar, so a test moves the playback centre by
// writing m_tToolBar.m_dwMid before it starts a stream. The tests read the tile's own fields and
// compare them with the decoder's trace and the recorder's request log.
class PlaybackWndTest : public CPlaybackSuite {
protected:
    static void SetUpTestSuite() { StartSuite("playback-playwnd"); }
    static void TearDownTestSuite() { StopSuite(); }

    void SetUp() override
    {
        CPlaybackSuite::SetUp();
        // The centre lies two seconds into recording 1 and leaves ten of its twelve seconds to
        // play. The list holds this one recording, so whatever moves on to a next file finds the
        // same one again.
        m_tToolBar.m_dwMid = kRec1Start + 2;
        m_tToolBar.m_vRecs = {{1, kRec1Start, 12, "rec-1"}};
        PBDATAMGR->SetPlaybackPlayPane(&m_tPane);
    }

    void TearDown() override
    {
        CPlaybackSuite::TearDown();
        // The manager keeps a plain pointer to a member of this fixture, so it is taken back
        // before the fixture goes. The base class tears down first, with the pane still
        // registered.
        PBDATAMGR->SetPlaybackPlayPane(nullptr);
    }

    static void Show(CPlaybackPlayWnd &w, int nX = 0)
    {
        // The grid number goes back to 0 here, so a test that wants another one sets it after this
        // call. The ASSERT below leaves only this function when it fails; the calling test carries
        // on.
        w.m_nGridId = 0;
        w.setGeometry(nX, 0, kW, kH);
        w.setStyleSheet("background: black;");
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }

    static bool WaitPictures(CPlaybackPlayWnd &w)
    {
        // Two conditions have to meet: the tile has handled the decoder's ready state, and the
        // decoder has reported rendering. qWaitFor runs the event loop meanwhile, which the ready
        // state needs to reach the GUI thread. Half a minute is the upper limit, not the usual
        // wait.
        return QTest::qWaitFor([&w]() { return w.m_bRtspReady && w.m_bRendering.load(); }, 30000);
    }

    int CreateSharedTask()
    {
        TNetPlaybackTaskParam tParam;
        memset(&tParam, 0, sizeof(tParam));
        TNetPlaybackTaskInfo tInfo;
        memset(&tInfo, 0, sizeof(tInfo));
        // Starting at -1 lets the callers' check for a positive id catch a task that was never
        // filled in, since the EXPECT alone does not stop the test. The task information is
        // dropped: over RTSP the id is enough to ask for the address.
        int nTask = -1;
        EXPECT_EQ(0, NET_CreatePlaybackTaskEx(CDataMgr::GetInstance()->GetLoginHandle(), NET_PBTYPE_TIME_SCALE, 1,
                                              tParam, &nTask, &tInfo));
        return nTask;
    }

    // Channel 1 playing on a new shared task in the shown tile; the task, -1 when it does not play.
    int StartShared(CPlaybackPlayWnd &w)
    {
        const int nTask = CreateSharedTask();
        Show(w);
        // A refused start ends the expression at once, so no time is spent waiting for pictures
        // that cannot come.
        const bool bPlays = w.StartPlay(nTask, 1) && WaitPictures(w);
        EXPECT_TRUE(bPlays);
        return bPlays ? nTask : -1;
    }

    static void StopShared(CPlaybackPlayWnd &w, int nTask)
    {
        // The tile lets go of the stream before its task is destroyed. StopPlay leaves a shared
        // task alone, so the second call is needed to end it on the recorder.
        w.StopPlay();
        NET_DestroyPlaybackTaskEx(CDataMgr::GetInstance()->GetLoginHandle(), nTask);
    }

    std::string ReplayUrl(int nTask, int nChn) const
    {
        // The quotes belong to the expected text because the trace prints its strings in quotes.
        // With port 8554, task 5 and channel 1 the path part reads /replay/task5/chn1 after the
        // port, and the closing quote makes sure nothing follows it.
        return "\"rtsp://127.0.0.1:" + std::to_string(s_pRec->RtspPort()) + "/replay/task" + std::to_string(nTask) +
               "/chn" + std::to_string(nChn) + "\"";
    }

    CFakePane m_tPane;
};

TEST(PlaybackDataMgrTest, SyncModeIsKeptAndAnnounced)
{
    // A manager of its own is used here rather than the shared PBDATAMGR, so the starting values
    // are those of a new object, whatever other tests have set. The two signals expected at the
    // end are one for switching on and one for switching off.
    CPlaybackDataMgr tData;
    QSignalSpy tSpy(&tData, SIGNAL(SignalSyncModeChange()));
    EXPECT_FALSE(tData.IsSyncMode());
    EXPECT_EQ(PBSEARCH_TIME, tData.m_nSearchMode);
    EXPECT_EQ(nullptr, tData.GetPlaybackToolBar());
    tData.SetSyncMode(true);
    EXPECT_TRUE(tData.IsSyncMode());
    tData.SetSyncMode(false);
    EXPECT_FALSE(tData.IsSyncMode());
    EXPECT_EQ(2, tSpy.count());
}

TEST_F(PlaybackWndTest, SharedTaskPlaysAtTheLoginsAddressWithSound)
{
    // The screenshots below are taken of an X window by its id, so another Qt platform, such as
    // offscreen, would have nothing to show them.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    Login(false);
    const int nTask = CreateSharedTask();
    ASSERT_GT(nTask, 0);
    CPlaybackPlayWnd w;
    Show(w);
    // The selection is made before the start because the sound is set up as soon as the stream is
    // ready. A tile that is not selected by then would not get the volume expected below.
    m_tPane.m_pSel = &w;
    QSignalSpy tReady(&w, SIGNAL(SignalRtspReady()));
    ASSERT_TRUE(w.StartPlay(nTask, 1));
    EXPECT_TRUE(w.m_bStarted);
    EXPECT_EQ(nTask, w.m_nPlayTaskId);
    ASSERT_TRUE(WaitPictures(w));
    EXPECT_EQ(1, tReady.count());

    // the recorder named 192.0.2.7; port and path are its own
    const auto vStart = TraceLines("DEC_StartPlayRtspTcp");
    ASSERT_FALSE(vStart.empty());
    EXPECT_EQ(ReplayUrl(nTask, 1), Field(vStart.back(), "szUrl")) << vStart.back();
    EXPECT_EQ("\"admin\"", Field(vStart.back(), "szUserName"));
    EXPECT_EQ(std::string::npos, vStart.back().find("Demo@1234"));

    // sound on when ready; only the selected tile is audible
    const std::string strH = std::to_string(w.m_dwDecHandle);
    const auto vAudio = TraceLines("DEC_PlayAudio");
    ASSERT_FALSE(vAudio.empty());
    EXPECT_NE(std::string::npos, vAudio.back().find("dwHandle=" + strH + ", eAudioType=2")) << vAudio.back();
    // The trace is read again at every call, so each check sees the line written by the step just
    // before it. With no line yet the result is an empty text, which fails the search instead of
    // reaching for the last element of an empty list.
    auto LastVolume = []() {
        const auto v = TraceLines("DEC_SetAudioVolume");
        return v.empty() ? std::string() : v.back();
    };
    // The library's scale ends at 65535, which is what 100 gives below. Half of it, rounded down,
    // is 32767, the value 50 would give on the same scale. For the mute, the closing bracket in
    // the search makes the zero the whole number.
    EXPECT_NE(std::string::npos, LastVolume().find("dwVol=32767")) << LastVolume();
    w.SetVolume(100);
    EXPECT_NE(std::string::npos, LastVolume().find("dwHandle=" + strH + ", dwVol=65535")) << LastVolume();
    w.SetMute();
    EXPECT_NE(std::string::npos, LastVolume().find("dwVol=0)")) << LastVolume();

    // Rendering is reported with the first pictures, so a second is left for them to reach the
    // screen. The background of the tile is black; at least a quarter of its 76800 pixels, 19200,
    // must be exceeded by lit ones, which the stylesheet cannot supply.
    QTest::qWait(1000);
    const TShot shot = Screenshot(static_cast<uint32_t>(w.winId()), "playback-playwnd-shared");
    ASSERT_EQ(kW, shot.nWidth);
    EXPECT_GT(LitPixels(shot), kW * kH / 4) << shot.strPng;

    // the rewritten address serves the catalogue file (H.264, 320x240)
    std::string strUrl = Field(vStart.back(), "szUrl");
    // The field begins with a quote and the seven characters of the scheme, eight in all, and ends
    // with a quote; starting at 8 and taking nine fewer than the length leaves host, port and
    // path. The @ in the password is written %40, as a bare one would end the login part of the
    // address.
    strUrl = "rtsp://admin:Demo%401234@" + strUrl.substr(8, strUrl.size() - 9);
    const std::string strProbe = RunOutput("timeout 30 ffprobe -v error -rtsp_transport tcp -select_streams v:0 "
                                           "-show_entries stream=codec_name,width,height -of csv=p=0 '" +
                                           strUrl + "' 2>&1");
    EXPECT_NE(std::string::npos, strProbe.find("h264,320,240")) << strProbe;

    // the shared task is the pane's: the window stops without destroying it
    w.StopPlay();
    EXPECT_EQ(0u, w.m_dwDecHandle);
    EXPECT_FALSE(w.m_bRtspReady);
    // No request to destroy the task has reached the recorder so far, and the call after it can
    // still destroy the task with success. Together they show that the stop left it alive.
    EXPECT_TRUE(s_pRec->Requests("/nvrcgi/record/PlayTask/Destroy").empty());
    EXPECT_EQ(0, NET_DestroyPlaybackTaskEx(CDataMgr::GetInstance()->GetLoginHandle(), nTask));
}

TEST_F(PlaybackWndTest, IPv6LoginPutsBracketsInTheAddress)
{
    Login(false);
    TNetLoginInfo tLogin;
    memset(&tLogin, 0, sizeof(tLogin));
    // The session is already open when the record is changed, so the task below is still created
    // over the connection the login made. The record is read first and written back whole, which
    // keeps its other fields.
    CDataMgr::GetInstance()->GetLoginInfo(&tLogin);
    // the window reads only the login record's address; the stream is not awaited
    tLogin.eIpVersion = 1;
    memset(tLogin.abyIPv6, 0, sizeof(tLogin.abyIPv6));
    // Fifteen zero bytes and a final 1 are the IPv6 loopback address. Its text is full of colons,
    // so without the brackets the port could not be told from the address.
    tLogin.abyIPv6[15] = 1;
    CDataMgr::GetInstance()->SetLoginInfo(&tLogin);
    const int nTask = CreateSharedTask();
    CPlaybackPlayWnd w;
    Show(w);
    ASSERT_TRUE(w.StartPlay(nTask, 1));
    const auto vStart = TraceLines("DEC_StartPlayRtspTcp");
    ASSERT_FALSE(vStart.empty());
    EXPECT_EQ("\"rtsp://[::1]:" + std::to_string(s_pRec->RtspPort()) + "/replay/task" + std::to_string(nTask) +
                  "/chn1\"",
              Field(vStart.back(), "szUrl"))
        << vStart.back();
    w.StopPlay();
}

TEST_F(PlaybackWndTest, RefusedAddressShowsTheErrorAndLeavesNoHandle)
{
    Login(false);
    m_tToolBar.m_dwMid = kRec1Start - 3600;  // no recording there
    m_bBoxesExpected = true;
    CPlaybackPlayWnd w;
    Show(w);
    // Starts are compared with this count and not with zero, so the checks hold whatever the trace
    // already contains.
    const size_t nStarts = TraceLines("DEC_StartPlayRtspTcp").size();
    const int nTask = CreateSharedTask();
    EXPECT_FALSE(w.StartPlay(nTask, 1));
    ASSERT_EQ(1u, BoxTexts().size());
    EXPECT_FALSE(BoxTexts()[0].empty());
    EXPECT_EQ(0u, w.m_dwDecHandle);
    EXPECT_FALSE(w.m_bStarted);

    // its own task does not outlive the refusal
    EXPECT_FALSE(w.StartPlaySync(1));
    EXPECT_EQ(2u, BoxTexts().size());
    EXPECT_EQ(0, w.m_nPlayTaskId);
    EXPECT_EQ(0, w.m_nTimerId);
    // Two refusals, but a single destroy request: the first start was given the shared task and
    // leaves it to its owner, the second made a task of its own and has to clear it away. The
    // shared one is still there for the last part of the test.
    EXPECT_EQ(1u, s_pRec->Requests("/nvrcgi/record/PlayTask/Destroy").size());
    EXPECT_EQ(nStarts, TraceLines("DEC_StartPlayRtspTcp").size());

    // an address of another kind is passed on as it is, without the login's credentials
    m_tToolBar.m_dwMid = kRec1Start + 2;
    // The prepared answer takes the place of the recorder's own reply to the address request. The
    // centre is moved back into the recording first, and the result of the start is not checked,
    // because only what reaches the decoder matters here: exactly one more start, with that
    // address unchanged.
    ASSERT_TRUE(s_pRec->AddAnswer({{"method", "POST"},
                                   {"path", "/nvrcgi/record/GetRtspUrlReplay"},
                                   {"auth", "session"},
                                   {"body", "<GetRtspUrlReplayResp><RtspUrl>http://127.0.0.1:1/replay</RtspUrl>"
                                            "<Port>1</Port></GetRtspUrlReplayResp>"}}));
    w.StartPlay(nTask, 1);
    const auto vStart = TraceLines("DEC_StartPlayRtspTcp");
    ASSERT_EQ(nStarts + 1, vStart.size());
    EXPECT_EQ("\"http://127.0.0.1:1/replay\"", Field(vStart.back(), "szUrl")) << vStart.back();
    EXPECT_EQ("\"\"", Field(vStart.back(), "szUserName")) << vStart.back();
    StopShared(w, nTask);
}

TEST_F(PlaybackWndTest, DecoderStatesFromTheLibrarysThread)
{
    Login(false);
    const int nTask = CreateSharedTask();
    CPlaybackPlayWnd w;
    Show(w);
    // Set after Show, which puts 0 there. A number other than 0 lets the teardown signal below be
    // told apart from a default value.
    w.m_nGridId = 3;
    ASSERT_TRUE(w.StartPlay(nTask, 1));
    ASSERT_TRUE(WaitPictures(w));
    const uint32_t dwHandle = w.m_dwDecHandle;
    // The spies are attached once the pictures run, so the ready signal of the real start is not
    // counted and the numbers below come from the states sent by hand.
    QSignalSpy tReady(&w, SIGNAL(SignalRtspReady()));
    QSignalSpy tTeardown(&w, SIGNAL(SignalRtspTeardown(int)));
    // The handle is captured by value, so the lambda goes on reporting the old one after StopPlay
    // has cleared the tile's. After the join the callback has returned, but what it passes to the
    // GUI thread arrives only when the event loop runs, hence the waits after most calls. State 3
    // needs none: it is set in the callback itself.
    auto FromThread = [&w, dwHandle](int nState) {
        std::thread t([&w, dwHandle, nState]() {
            CPlaybackPlayWnd::PlaybackPlayCallBack(TDecCallBackInfo{dwHandle, nState, &w, 0});
        });
        t.join();
    };

    // 4 and 5 change nothing
    FromThread(4);
    FromThread(5);
    QTest::qWait(300);
    EXPECT_EQ(0, tReady.count());
    EXPECT_EQ(0, tTeardown.count());
    EXPECT_TRUE(w.m_bRtspReady);

    // 1 makes it ready again (rendering starts over), 3 sets rendering
    FromThread(1);
    ASSERT_TRUE(QTest::qWaitFor([&tReady]() { return tReady.count() == 1; }, 30000));
    EXPECT_FALSE(w.m_bRendering.load());
    FromThread(3);
    EXPECT_TRUE(w.m_bRendering.load());

    // 2: the shared way stops everything; an own way stops this grid
    FromThread(2);
    ASSERT_TRUE(QTest::qWaitFor([&tTeardown]() { return tTeardown.count() == 1; }, 30000));
    EXPECT_EQ(-1, tTeardown.at(0).at(0).toInt());
    // The same state now gives the other argument: with sync mode off it was -1, for all tiles,
    // and with it on it is 3, the grid number set above.
    PBDATAMGR->SetSyncMode(true);
    FromThread(2);
    ASSERT_TRUE(QTest::qWaitFor([&tTeardown]() { return tTeardown.count() == 2; }, 30000));
    EXPECT_EQ(3, tTeardown.at(1).at(0).toInt());

    // after the stop, a late state of the old handle brings nothing
    w.StopPlay();
    FromThread(1);
    FromThread(2);
    // That nothing happens cannot be waited for, so a fixed 300 ms gives any late signal the time
    // to be delivered before the counts are compared with their earlier values.
    QTest::qWait(300);
    EXPECT_EQ(1, tReady.count());
    EXPECT_EQ(2, tTeardown.count());
    EXPECT_FALSE(w.m_bRtspReady);
    NET_DestroyPlaybackTaskEx(CDataMgr::GetInstance()->GetLoginHandle(), nTask);
}

TEST_F(PlaybackWndTest, StopRacesTheDecoderStates)
{
    Login(false);
    const int nTask = CreateSharedTask();
    CPlaybackPlayWnd w;
    Show(w);
    QSignalSpy tReady(&w, SIGNAL(SignalRtspReady()));
    for (int nRound = 0; nRound < 3; nRound++) {
        ASSERT_TRUE(w.StartPlay(nTask, 1));
        ASSERT_TRUE(WaitPictures(w));
        const uint32_t dwHandle = w.m_dwDecHandle;
        std::atomic<bool> bRun{true};
        // the library's thread goes on reporting the handle while the GUI thread stops it
        std::thread t([&w, &bRun, dwHandle]() {
            for (int i = 0; i < 300 && bRun; i++) {
                CPlaybackPlayWnd::PlaybackPlayCallBack(TDecCallBackInfo{dwHandle, 1 + i % 3, &w, 0});
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        // Fifty milliseconds on each side of the stop make states arrive before, during and after
        // it. The wait after the join empties the event queue, so a ready state queued earlier has
        // had its chance to set the flag again when it is checked.
        QTest::qWait(50);
        w.StopPlay();
        QTest::qWait(50);
        bRun = false;
        t.join();
        QTest::qWait(100);
        EXPECT_FALSE(w.m_bRtspReady);
        EXPECT_EQ(0u, w.m_dwDecHandle);
    }
    // Each round brings at least the ready signal its WaitPictures needs, three in all. State 1
    // from the thread can add more, depending on timing, so an exact number cannot be expected.
    EXPECT_GE(tReady.count(), 3);
    NET_DestroyPlaybackTaskEx(CDataMgr::GetInstance()->GetLoginHandle(), nTask);
}

TEST_F(PlaybackWndTest, FileByFileTaskRewritesTheHostAndSeeksInside)
{
    Login(true, true);
    CPlaybackPlayWnd w;
    Show(w);
    m_tPane.m_pSel = &w;
    QSignalSpy tProgress(&w, SIGNAL(SignalUpdatePlayProgress(QString)));
    ASSERT_TRUE(w.StartPlayPart(1, QDateTime::fromTime_t(kRec1Start + 2), false, false));
    // StartPlayPart is given no task: it creates one and starts a timer to ask for its progress.
    // The id is therefore read from the tile before the expected address is put together.
    ASSERT_GT(w.m_nPlayTaskId, 0);
    EXPECT_GT(w.m_nTimerId, 0);
    const auto vStart = TraceLines("DEC_StartPlayRtspTcp");
    ASSERT_FALSE(vStart.empty());
    EXPECT_EQ(ReplayUrl(w.m_nPlayTaskId, 1), Field(vStart.back(), "szUrl")) << vStart.back();
    ASSERT_TRUE(WaitPictures(w));
    EXPECT_EQ(1u, s_pRec->Requests("/nvrcgi/record/PlayTask/Start").size());
    // the own task's progress reaches the pane through its signal
    ASSERT_TRUE(QTest::qWaitFor([&tProgress]() { return tProgress.count() > 0; }, 30000));
    // Only the day is compared, since the time in the text depends on when the first query was
    // answered.
    EXPECT_TRUE(tProgress.at(0).at(0).toString().startsWith("2023-07-03")) << tProgress.at(0).at(0).toString().toStdString();

    // inside the same file the caller seeks; the task stays
    const int nTask = w.m_nPlayTaskId;
    // Second 8 lies inside the twelve seconds of the recording, so the call answers false, which
    // leaves the seek to its caller. The unchanged id shows that no new task was made for it.
    EXPECT_FALSE(w.SeekPart(kRec1Start + 8));
    EXPECT_EQ(nTask, w.m_nPlayTaskId);

    // a stop destroys the own task and keeps the channel
    EXPECT_TRUE(w.StopPlayPart());
    EXPECT_EQ(1, w.m_nChnId);
    EXPECT_EQ(0, w.m_nPlayTaskId);
    EXPECT_EQ(0u, w.m_dwDecHandle);
    EXPECT_EQ(1u, s_pRec->Requests("/nvrcgi/record/PlayTask/Destroy").size());
}

TEST_F(PlaybackWndTest, FileByFileOverPlaysTheNextFileAtItsSpeed)
{
    // Set before the task exists, so it runs at this pace from its first second. Starting at
    // second 6 of 12, the remaining six seconds take about one and a half.
    ASSERT_TRUE(s_pRec->SetState({{"playback", {{"rate", 4}}}}));
    Login(true, true);
    CPlaybackPlayWnd w;
    Show(w);
    m_tPane.m_pSel = &w;
    ASSERT_TRUE(w.StartPlayPart(1, QDateTime::fromTime_t(kRec1Start + 6), false, false));
    ASSERT_TRUE(WaitPictures(w));
    const int nFirst = w.m_nPlayTaskId;
    // Speed 6 is the value that shows up in the control request as 2xfast. It is chosen on the
    // first file, and the tile must still report it after the next file has taken over.
    w.SetPlaySpeed(6);
    // the recording's end comes within seconds at four times the pace
    ASSERT_TRUE(QTest::qWaitFor([&]() { return m_tToolBar.m_nNext > 0; }, 30000));
    EXPECT_NE(nFirst, w.m_nPlayTaskId);
    EXPECT_GT(w.m_nPlayTaskId, 0);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !s_pRec->Requests("/nvrcgi/record/PlayTask/VcrCtrl").empty(); },
                                30000));
    const auto vCtrl = s_pRec->Requests("/nvrcgi/record/PlayTask/VcrCtrl");
    EXPECT_NE(std::string::npos, vCtrl.front().dump().find("2xfast")) << vCtrl.front().dump();
    EXPECT_EQ(6, w.GetPlaySpeed());
    // the next file starts at its start
    const auto vUrl = s_pRec->Requests("/nvrcgi/record/GetRtspUrlReplay");
    // The first request belongs to StartPlayPart and asks for second 6; a second one must come
    // from the change of file. The tool bar knows only recording 1, so the next file is that
    // recording again, and the last request has to name its very beginning.
    ASSERT_GE(vUrl.size(), 2u);
    char szStart[NET_TIME_TEXT_LEN];
    CFakeToolBar::SecToText(kRec1Start, szStart);
    EXPECT_NE(std::string::npos, vUrl.back().dump().find(szStart)) << vUrl.back().dump();
    EXPECT_TRUE(w.StopPlayPart());
}

TEST_F(PlaybackWndTest, OwnTaskStopsOnFailedQueryAndOverInSyncMode)
{
    Login(false, true);
    PBDATAMGR->SetSyncMode(true);
    CPlaybackPlayWnd w;
    Show(w);
    ASSERT_TRUE(w.StartPlaySync(1));
    ASSERT_TRUE(WaitPictures(w));
    const int nTask = w.m_nPlayTaskId;
    ASSERT_GT(nTask, 0);
    // the recorder forgets the task: the next query fails and the window stops
    ASSERT_EQ(0, NET_DestroyPlaybackTaskEx(CDataMgr::GetInstance()->GetLoginHandle(), nTask));
    ASSERT_TRUE(QTest::qWaitFor([&w]() { return w.m_dwDecHandle == 0; }, 30000));
    EXPECT_EQ(0, w.m_nPlayTaskId);
    EXPECT_EQ(0, w.m_nTimerId);
    EXPECT_EQ(1, w.m_nChnId);

    // at the end of the channel's last recording (seconds after the centre,
    // at four times the pace) the sync mode's window stops too
    ASSERT_TRUE(s_pRec->SetState({{"playback", {{"rate", 4}}}}));
    // Eight seconds into a recording of fourteen leaves six, about one and a half at this pace. No
    // later recording follows on the channel, so the end cannot lead on to another.
    m_tToolBar.m_dwMid = kRec7Start + 8;
    ASSERT_TRUE(w.StartPlaySync(1));
    ASSERT_TRUE(WaitPictures(w));
    ASSERT_TRUE(QTest::qWaitFor([&w]() { return w.m_dwDecHandle == 0; }, 30000));
    EXPECT_EQ(0, w.m_nPlayTaskId);
    EXPECT_EQ(0, w.GetPlayState());

    // a start that the recorder reports failed stops the window
    ASSERT_TRUE(s_pRec->SetState({{"playback", {{"rate", 1}}}}));
    m_tToolBar.m_dwMid = kRec1Start + 2;
    ASSERT_TRUE(w.StartPlaySync(1));
    ASSERT_TRUE(WaitPictures(w));
    // Added only once the pictures run, so it answers a query of a tile that is already playing.
    // The stop has to come from the state in the reply, as the request itself succeeds.
    ASSERT_TRUE(s_pRec->AddAnswer({{"method", "POST"},
                                   {"path", "/nvrcgi/record/PlayTask/QueryProg"},
                                   {"auth", "session"},
                                   {"body", "<PlayTaskQueryProgResp><State>allfail</State>"
                                            "<Systime>2023-07-03T08:00:03.000</Systime></PlayTaskQueryProgResp>"}}));
    ASSERT_TRUE(QTest::qWaitFor([&w]() { return w.m_dwDecHandle == 0; }, 30000));
    EXPECT_EQ(0, w.m_nPlayTaskId);
    EXPECT_EQ(0, w.m_nTimerId);
}

TEST_F(PlaybackWndTest, CameraOverTcpAsksItsReserveAndTakesMp4)
{
    // The kind of device is set before the login, because that is where the client learns whether
    // it has a camera. The advertised host is one the stream must not be fetched from: the check
    // further down expects the loopback address in its place.
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}, {"rtsp", {{"advertised_host", "192.0.2.7"}}}}));
    ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwLogin));
    ASSERT_TRUE(CDataMgr::GetInstance()->IsCameraSession());
    ASSERT_FALSE(CDataMgr::GetInstance()->IsUdpPlayback());
    const QDateTime dtMid(QDate(2014, 8, 8), QTime(9, 55, 0));
    m_tToolBar.m_dwMid = dtMid.toTime_t();
    CPlaybackPlayWnd w;
    Show(w);
    // No task is created for a camera over TCP, so 0 is passed for it. The times that a task would
    // carry go into the rtspinfo request instead.
    ASSERT_TRUE(w.StartPlay(0, 1));
    ASSERT_TRUE(WaitPictures(w));
    const auto vStart = TraceLines("DEC_StartPlayRtspTcp");
    ASSERT_FALSE(vStart.empty());
    EXPECT_EQ("1", Field(vStart.back(), "bMp4Stream")) << vStart.back();
    EXPECT_NE(std::string::npos, vStart.back().find("rtsp://127.0.0.1:")) << vStart.back();
    const auto vReq = s_pRec->Requests("/vxsapi/video/1/rtspinfo/1");
    ASSERT_FALSE(vReq.empty());
    const std::string strReq = vReq.back().dump();
    // twelve hours before and thirty days after the centre
    EXPECT_NE(std::string::npos, strReq.find("2014-08-07T21:55:00")) << strReq;
    EXPECT_NE(std::string::npos, strReq.find("2014-09-07T09:55:00")) << strReq;
    EXPECT_NE(std::string::npos, strReq.find("2014-08-08T09:55:00")) << strReq;
    w.StopPlay();
}

TEST_F(PlaybackWndTest, CameraOverUdpTakesTheTasksSourcePorts)
{
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwLogin));
    CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_PLAYPARM_PROTYPE, "udp");
    CDataMgr *pMgr = CDataMgr::GetInstance();
    ASSERT_TRUE(pMgr->IsUdpPlayback());
    // the login thread's part: the local address toward the camera
    TConnectParm tConn;
    memset(&tConn, 0, sizeof(tConn));
    tConn.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
    tConn.tIpAddr.dwIPv4 = htonl(INADDR_LOOPBACK);
    tConn.tIpAddr.wPort = htons(s_pRec->Port());
    // Address and port are handed over in network byte order, and GetLocalIp returns the address
    // in the same order. It is copied unchanged into the task below as the place the camera sends
    // to.
    pMgr->SetLocalIp(tConn);
    ASSERT_EQ(htonl(INADDR_LOOPBACK), pMgr->GetLocalIp());
    const QDateTime dtMid(QDate(2014, 8, 8), QTime(9, 55, 0));
    m_tToolBar.m_dwMid = dtMid.toTime_t();

    // the pane's shared task: the camera sends to the fixed local ports
    TNetPlaybackTaskParam tParam;
    memset(&tParam, 0, sizeof(tParam));
    tParam.nChnNum = 1;
    TNetPlaybackChnParam &tChn = tParam.atChn[0];
    tChn.nChnId = 1;
    tChn.dwRecFileId = 0x1F;
    CFakeToolBar::SecToText(m_tToolBar.m_dwMid, tChn.szStartTime);
    // The reserve reaches one day back, 86400 seconds, and fifteen days forward, 1296000 seconds,
    // from the centre. The tool bar's helper writes all three times, so they share one text form.
    CFakeToolBar::SecToText(m_tToolBar.m_dwMid - 86400, tChn.szResStartTime);
    CFakeToolBar::SecToText(m_tToolBar.m_dwMid + 1296000, tChn.szResEndTime);
    tChn.dwDstIpv4 = pMgr->GetLocalIp();
    tChn.nVideoNum = 1;
    // Each pair is the local RTP port followed by its RTCP port, video first and then audio. The
    // numbers are fixed here so that the trace and the list of open sockets can be checked against
    // them.
    tChn.atVideo[0] = {60701, 60702, 0};
    tChn.nAudioNum = 1;
    tChn.atAudio[0] = {60703, 60704, 0};
    int nTask = -1;
    // The reply goes straight into the pane's record. The tile gets the camera's source ports from
    // there through GetPlaybackTaskInfo, so this has to be filled before StartPlay. Unlike the
    // recorder's tasks above, an id of 0 is accepted for a camera.
    ASSERT_EQ(0, NET_CreatePlaybackTaskEx(pMgr->GetLoginHandle(), NET_PBTYPE_TIME_SCALE, 0, tParam, &nTask,
                                          &m_tPane.m_tInfo));
    ASSERT_GE(nTask, 0);
    const TNetPlaybackChnInfo &tSrc = m_tPane.m_tInfo.atChn[0];
    // Without this check a port left at 0 on both sides would pass the comparison with the trace
    // further down.
    ASSERT_NE(0, tSrc.atVideo[0].wSrcRtpPort);

    CPlaybackPlayWnd w;
    Show(w);
    m_tPane.m_pSel = &w;
    QSignalSpy tReady(&w, SIGNAL(SignalRtspReady()));
    ASSERT_TRUE(w.StartPlay(nTask, 1));
    // no RTSP set-up to wait for
    EXPECT_TRUE(w.m_bRtspReady);
    // The event loop has not run since the start, so the signal was sent from within StartPlay
    // itself.
    EXPECT_EQ(1, tReady.count());

    const auto vStart = TraceLines("DEC_StartPlayRtp");
    ASSERT_FALSE(vStart.empty());
    const std::string &strLine = vStart.back();
    EXPECT_EQ("60701", Field(strLine, "wLocalVideoRtpPort")) << strLine;
    EXPECT_EQ("60704", Field(strLine, "wLocalAudioRtcpPort")) << strLine;
    EXPECT_EQ(std::to_string(tSrc.atVideo[0].wSrcRtpPort), Field(strLine, "wDeviceVideoRtpPort")) << strLine;
    EXPECT_EQ(std::to_string(tSrc.atAudio[0].wSrcRtcpPort), Field(strLine, "wDeviceAudioRtcpPort")) << strLine;
    const std::string strSs = RunOutput("ss -uan");
    for (const char *szPort : {":60701 ", ":60702 ", ":60703 ", ":60704 "}) {
        EXPECT_NE(std::string::npos, strSs.find(szPort)) << szPort << "\n" << strSs;
    }
    // the key frame is asked for before the camera sends
    const auto vAll = s_pRec->Requests();
    int nKey = -1;
    int nStream = -1;
    for (size_t i = 0; i < vAll.size(); i++) {
        const std::string strPath = vAll[i].value("path", "");
        if (nKey < 0 && strPath.find("keyframe") != std::string::npos) {
            nKey = static_cast<int>(i);
        }
        if (nStream < 0 && strPath.find("startstream") != std::string::npos) {
            nStream = static_cast<int>(i);
        }
    }
    EXPECT_GE(nKey, 0);
    EXPECT_GT(nStream, nKey);

    ASSERT_TRUE(QTest::qWaitFor([&w]() { return w.m_bRendering.load(); }, 30000));
    QTest::qWait(1000);
    const TShot shot = Screenshot(static_cast<uint32_t>(w.winId()), "playback-playwnd-camera-udp");
    EXPECT_GT(LitPixels(shot), kW * kH / 4) << shot.strPng;
    w.StopPlay();
    NET_DestroyPlaybackTaskEx(pMgr->GetLoginHandle(), nTask);
}

TEST_F(PlaybackWndTest, SegmentRewritesTheHostAndTheLastSummerHourIsMarked)
{
    Login(false);
    PBDATAMGR->m_nSearchMode = PBSEARCH_SEGMENT;
    CPlaybackPlayWnd w;
    Show(w);
    // Segment play is given neither task nor channel: it uses the channel already in the tile and
    // creates its own task for the time range. The grid number is set here because Show has put it
    // to 0.
    w.m_nGridId = 2;
    w.m_nChnId = 1;
    w.SetSegTime(QDateTime::fromTime_t(kRec1Start + 1), QDateTime::fromTime_t(kRec1Start + 10));
    w.SegStartPlay();
    ASSERT_GT(w.m_nPlayTaskId, 0);
    const int nTask = w.m_nPlayTaskId;
    const auto vStart = TraceLines("DEC_StartPlayRtspTcp");
    ASSERT_FALSE(vStart.empty());
    EXPECT_EQ(ReplayUrl(nTask, 1), Field(vStart.back(), "szUrl")) << vStart.back();
    ASSERT_TRUE(WaitPictures(w));
    // the pane learns the ready segment's task; the stop destroys it
    ASSERT_EQ(1u, m_tPane.m_vAdded.size());
    EXPECT_EQ(nTask, m_tPane.m_vAdded[0]);
    w.SegStopPlay();
    EXPECT_EQ(0u, w.m_dwDecHandle);
    EXPECT_EQ(1u, s_pRec->Requests("/nvrcgi/record/PlayTask/Destroy").size());

    // a centre in the first pass of the repeated hour carries the mark
    PBDATAMGR->m_nSearchMode = PBSEARCH_TIME;
    // The summer time data is loaded for the year of the centre before the start, as the mark
    // depends on it. The centre is 00:30:05 UTC, local 02:30:05 in summer time; one hour later the
    // clock reads 02:30:05 again in winter time, and only the mark tells the two apart.
    CSummerTimeMgr::GetInstance()->UpdateSummerInfo(2023);
    m_tToolBar.m_dwMid = kRec6Start + 5;
    const int nShared = CreateSharedTask();
    ASSERT_TRUE(w.StartPlay(nShared, 1));
    const auto vUrl = s_pRec->Requests("/nvrcgi/record/GetRtspUrlReplay");
    ASSERT_FALSE(vUrl.empty());
    EXPECT_NE(std::string::npos, vUrl.back().dump().find("2023-10-29T02:30:05 DST")) << vUrl.back().dump();
    ASSERT_TRUE(WaitPictures(w));
    w.StopPlay();
    NET_DestroyPlaybackTaskEx(CDataMgr::GetInstance()->GetLoginHandle(), nShared);
}

// The files a folder holds whose names match.
QStringList FilesIn(const QString &strFolder, const QString &strPattern)
{
    return QDir(strFolder).entryList(QStringList() << strPattern, QDir::Files, QDir::Name);
}

QString SettingPath(ELocalCfgKey eKey)
{
    QString str;
    CLocalCfgDataMgr::GetInstance()->GetValue(eKey, str);
    return str;
}

TEST_F(PlaybackWndTest, SnapshotNamesTheChannelAndTheMoment)
{
    m_bBoxesExpected = true;
    Login(false);
    CPlaybackPlayWnd w;
    const int nTask = StartShared(w);
    ASSERT_GT(nTask, 0);
    const QString strFolder = SettingPath(LOCALCFG_SNAP_PLAYBACKPICPATH);
    w.Snap();
    ASSERT_EQ(1u, BoxTexts().size());
    EXPECT_NE(std::string::npos, BoxTexts()[0].find("抓拍成功")) << BoxTexts()[0];
    const QStringList list = FilesIn(strFolder, "D1_*.jpg");
    ASSERT_EQ(1, list.size()) << strFolder.toStdString();
    // D1 stands for channel 1. Fourteen digits hold a date and time to the second, and three more
    // make the seventeen expected here, room for the milliseconds.
    EXPECT_TRUE(QRegularExpression("^D1_\\d{17}\\.jpg$").match(list[0]).hasMatch()) << list[0].toStdString();
    const std::string strProbe = RunOutput("ffprobe -v error -show_entries stream=width,height -of csv=p=0 '" +
                                           QDir(strFolder).filePath(list[0]).toStdString() + "' 2>&1");
    EXPECT_NE(std::string::npos, strProbe.find("320,240")) << strProbe;

    // a folder that takes no file
    CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_SNAP_PLAYBACKPICPATH, "/proc/sys");
    w.Snap();
    ASSERT_EQ(2u, BoxTexts().size());
    EXPECT_NE(std::string::npos, BoxTexts()[1].find("抓拍失败")) << BoxTexts()[1];
    CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_SNAP_PLAYBACKPICPATH, strFolder);
    StopShared(w, nTask);
}

TEST_F(PlaybackWndTest, ClipCarriesTheCleanedNameAndItsTimesWithTheRedDot)
{
    // a channel name with every character a path would take for its own
    ASSERT_TRUE(s_pRec->SetState({{"channels", {{{"id", 1}, {"name", "Gate\\1/2:\"*<>|%\r\nX"}, {"online", true}}}}}));
    Login(false);
    CPlaybackPlayWnd w;
    const int nTask = StartShared(w);
    ASSERT_GT(nTask, 0);
    const QString strFolder = SettingPath(LOCALCFG_RECORD_PLAYBACKCUTPATH);
    w.StartClip();
    ASSERT_TRUE(w.IsClipping());
    EXPECT_TRUE(QFileInfo(w.m_strClipRecFullPath).fileName().startsWith("D1_Gate_1_2_________X_"))
        << w.m_strClipRecFullPath.toStdString();
    QTest::qWait(1500);
    // the recording mark in the top-right corner
    const TShot shot = Screenshot(static_cast<uint32_t>(w.winId()), "playback-playwnd-clip-mark");
    // Three bytes a pixel, row by row: row 9 and column 309 give (9 * 320 + 309) * 3 = 9567 for
    // red, with green and blue in the two bytes after it. High red with low green and blue is the
    // dot, and not a bright spot in the picture.
    const size_t nAt = (static_cast<size_t>(9) * kW + (kW - 11)) * 3;
    ASSERT_LT(nAt + 2, shot.vRgb.size());
    EXPECT_GT(shot.vRgb[nAt], 200) << shot.strPng;
    EXPECT_LT(shot.vRgb[nAt + 1], 60) << shot.strPng;
    EXPECT_LT(shot.vRgb[nAt + 2], 60) << shot.strPng;
    // Together with the 1500 ms before the screenshot this makes about five seconds, the length
    // the clip is measured against below. A change to either wait has to be carried over to that
    // check.
    QTest::qWait(3500);
    w.StopClip();
    EXPECT_FALSE(w.IsClipping());
    ASSERT_NE(nullptr, w.m_pClipTipDlg);
    EXPECT_TRUE(w.m_pClipTipDlg->isVisible());
    // The name ends in a start and an end time, both taken from the tool bar's centre. Nothing
    // moves the centre in this test, so the same text is expected twice. The end is known only at
    // the stop, which is when the file gets its final name.
    const char szMid[] = "20230703080002";  // the centre, local time
    EXPECT_EQ(QString("D1_Gate_1_2_________X_%1_%1.mp4").arg(szMid), QFileInfo(w.m_strClipRecFullPath).fileName());
    ASSERT_TRUE(QFile::exists(w.m_strClipRecFullPath));
    EXPECT_EQ(strFolder, QFileInfo(w.m_strClipRecFullPath).path());
    const std::string strProbe = RunOutput("ffprobe -v error -select_streams v:0 -show_entries "
                                           "stream=codec_name:format=duration -of csv=p=0 '" +
                                           w.m_strClipRecFullPath.toStdString() + "' 2>&1");
    EXPECT_NE(std::string::npos, strProbe.find("h264")) << strProbe;
    // ffprobe prints the codec and the duration on separate lines. The pattern keeps those made of
    // digits and points only, so h264 drops out. If none is left, value(0) is an empty text, which
    // converts to 0 and fails the comparison.
    const double dLen = QString::fromStdString(strProbe).split('\n').filter(QRegularExpression("^[0-9.]+$")).value(0).toDouble();
    EXPECT_NEAR(5.0, dLen, 1.0) << strProbe;
    // The tip is closed by hand so that its being hidden after the second stop means that no new
    // one was shown.
    w.m_pClipTipDlg->close();

    // no file to rename (a stop before the library wrote one): the name stays, no tip
    w.StartClip();
    const QString strStarted = w.m_strClipRecFullPath;
    QFile::remove(strStarted);
    w.StopClip();
    EXPECT_EQ(strStarted, w.m_strClipRecFullPath);
    EXPECT_FALSE(w.m_pClipTipDlg->isVisible());
    StopShared(w, nTask);
}

// A rule record with one rule of the given shapes on a 320 x 240 plane.
TDecIntellRuleInfo RuleRecord(uint32_t dwHandle, std::initializer_list<TDecIntellShape> listShapes)
{
    TDecIntellRuleInfo t;
    memset(&t, 0, sizeof(t));
    t.dwHandle = dwHandle;
    t.nRuleNum = 1;
    t.atRule[0].nWidth = 320;
    t.atRule[0].nHeight = 240;
    for (const TDecIntellShape &tShape : listShapes) {
        // The shape count serves as the index and is then raised, so it ends up as the number of
        // shapes given. A rule has room for eight; the list passed in must not be longer.
        t.atRule[0].atShape[t.atRule[0].dwShapeNum++] = tShape;
    }
    return t;
}

TDecIntellShape Figure(int nType, int nX1, int nY1, int nX2, int nY2)
{
    TDecIntellShape t;
    memset(&t, 0, sizeof(t));
    t.nType = nType;
    // The values are matched to the fields by position alone, so a change in the order of the
    // structure's members would shift them without a word from the compiler wherever the types
    // still fit.
    t.tFigure = {static_cast<uint16_t>(nX1), static_cast<uint16_t>(nY1), static_cast<uint16_t>(nX2),
                 static_cast<uint16_t>(nY2), {0}, 255, 255, 0, 0, 2, 1, 0, 0, 0, {0}};
    return t;
}

TDecIntellShape Polygon(int nPoints)
{
    TDecIntellShape t;
    memset(&t, 0, sizeof(t));
    t.nType = 7;
    t.tPolygon.wPointNum = static_cast<uint16_t>(nPoints);
    // All sixteen points are filled, whatever count is named, so a larger or smaller count changes
    // nothing else in the record. They zigzag between heights 30 and 200 from x = 20 to x = 275,
    // which keeps each one visible on the 320 x 240 plane.
    for (int i = 0; i < 16; i++) {
        t.tPolygon.atPoint[i] = {static_cast<uint16_t>(20 + 17 * i), static_cast<uint16_t>(i % 2 == 0 ? 30 : 200)};
    }
    t.tPolygon.byLineG = 255;
    t.tPolygon.dwLineWidth = 2;
    t.tPolygon.bNoFill = 1;
    return t;
}

QImage RulesImage(const TDecIntellRuleInfo &t)
{
    QImage tImage(kW, kH, QImage::Format_ARGB32);
    // A new QImage holds whatever was in its memory. Without the fill two pictures of the same
    // rules could differ, and the comparisons would mean nothing.
    tImage.fill(Qt::transparent);
    QPainter tPainter(&tImage);
    DrawIntellRules(&tPainter, t, TOsdView{QSize(kW, kH), QRect(), QSize(kW, kH)});
    return tImage;
}

TEST(PlaybackOsdTest, RulesAreBoundedByTheRecord)
{
    // This test has no fixture to start Qt for it, and drawing text with QPainter needs the
    // application object.
    EnsureQtApp();
    const QImage tEmpty = RulesImage(RuleRecord(0, {}));
    // types 3 and 6 draw nothing
    EXPECT_EQ(tEmpty, RulesImage(RuleRecord(0, {Figure(3, 10, 10, 100, 100), Figure(6, 10, 10, 100, 100)})));
    EXPECT_NE(tEmpty, RulesImage(RuleRecord(0, {Figure(1, 10, 10, 100, 100)})));
    // a polygon draws its first sixteen points, whatever count it names
    TDecIntellShape tMany = Polygon(20);
    EXPECT_EQ(RulesImage(RuleRecord(0, {Polygon(16)})), RulesImage(RuleRecord(0, {tMany})));
    // The equality before shows that nothing is drawn past the sixteenth point, and this
    // difference that the sixteenth itself is drawn. Either one alone would let a limit set too
    // low or too high go unnoticed.
    EXPECT_NE(RulesImage(RuleRecord(0, {Polygon(15)})), RulesImage(RuleRecord(0, {tMany})));
    // seventeen rules and nine shapes stay within the record; a text without its end is read in its field
    TDecIntellRuleInfo tBig = RuleRecord(0, {});
    tBig.nRuleNum = 17;
    for (TDecIntellRuleItem &tRule : tBig.atRule) {
        tRule.nWidth = 320;
        tRule.nHeight = 240;
        tRule.dwShapeNum = 9;
        for (TDecIntellShape &tShape : tRule.atShape) {
            memset(&tShape, 0, sizeof(tShape));
            tShape.nType = 5;
            // The whole field is filled, so no zero ends the text and the reader has to stop at
            // the field's size.
            memset(tShape.tText.szText, 'W', sizeof(tShape.tText.szText));
            tShape.tText.byR = 255;
            tShape.tText.wX = 5;
            tShape.tText.wY = 20;
        }
    }
    TDecIntellRuleInfo tBounded = tBig;
    tBounded.nRuleNum = 16;
    for (TDecIntellRuleItem &tRule : tBounded.atRule) {
        tRule.dwShapeNum = 8;
    }
    EXPECT_EQ(RulesImage(tBounded), RulesImage(tBig));
    // The count is signed, so a negative one must draw nothing. Taken as unsigned it would be a
    // huge number and would give the picture of a full record.
    tBig.nRuleNum = -3;
    EXPECT_EQ(tEmpty, RulesImage(tBig));

    // the overlay's BMP as identify reads it
    std::vector<uint8_t> vBmp;
    const QImage tImage = RulesImage(RuleRecord(0, {Figure(2, 40, 40, 200, 160)}));
    const int nLen = EncodeOsdBmp(tImage, &vBmp);
    ASSERT_GT(nLen, 0);
    const std::string strFile = ArtefactDir() + "/playback-osd.bmp";
    FILE *pFile = fopen(strFile.c_str(), "wb");
    ASSERT_NE(nullptr, pFile);
    fwrite(vBmp.data(), 1, static_cast<size_t>(nLen), pFile);
    fclose(pFile);
    // four 8-bit channels, alpha among them: 32 bits a pixel, as the header says too
    const std::string strIdentify = RunOutput("identify -format '%w %h %[channels]' '" + strFile + "' 2>&1");
    // Exactly thirteen characters are compared: two sizes of three digits, two spaces and the five
    // letters of srgba. Whatever identify adds after them does not matter.
    EXPECT_EQ("320 240 srgba", strIdentify.substr(0, 13)) << strIdentify;
    // The file header takes 14 bytes, and the bits per pixel stand 14 bytes into the information
    // header that follows, so byte 28 is the low byte of that number.
    EXPECT_EQ(32, vBmp[28]);
}

// A mouse drag sent to the tile itself: a pointer moved under Xvfb need not reach it.
void Drag(QWidget *pWidget, QPoint a, QPoint b)
{
    // Positions are in the tile's own coordinates. During the move no button changes but the left
    // one is held; at the release it is the one that changes and none is held. sendEvent returns
    // only after the tile has handled the event, so a caller can check the result at once.
    QMouseEvent tPress(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent tMove(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent tRelease(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(pWidget, &tPress);
    QApplication::sendEvent(pWidget, &tMove);
    QApplication::sendEvent(pWidget, &tRelease);
}

TEST_F(PlaybackWndTest, OverlayRepaintsOnlyForChangedRules)
{
    // Switched on before the tile starts, since the decoder's rule callback is registered during
    // the start; the trace is checked for it right after.
    CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_PLAYPARM_INTELLRULE, "true");
    Login(false);
    CPlaybackPlayWnd w;
    const int nTask = StartShared(w);
    ASSERT_GT(nTask, 0);
    EXPECT_FALSE(TraceLines("DEC_SetIntellRuleInfoCallBack").empty());
    const std::string strH = "dwHandle=" + std::to_string(w.m_dwDecHandle);
    auto Osd = [&strH]() {
        size_t n = 0;
        for (const std::string &str : TraceLines("DEC_SetOsdParam")) {
            n += str.find(strH) != std::string::npos ? 1 : 0;
        }
        return n;
    };
    const size_t nBefore = Osd();
    const TDecIntellRuleInfo tRules = RuleRecord(w.m_dwDecHandle, {Figure(1, 40, 40, 280, 200), Polygon(20)});
    auto FromThread = [&w](const TDecIntellRuleInfo &t) {
        // The record is copied into the thread, and the callback is called from there as the
        // library would do it. The join means it has returned, but the repaint follows later in
        // the GUI thread, so the tests wait for its trace line.
        std::thread th([&w, t]() { CPlaybackPlayWnd::PlaybackIntellRuleInfoCallBack(t, &w); });
        th.join();
    };
    FromThread(tRules);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return Osd() > nBefore; }, 30000));
    // The count is taken only after a pause, so that a repaint still on its way from the first
    // record is not mistaken for one caused by the next two.
    QTest::qWait(300);
    const size_t nDrawn = Osd();
    EXPECT_NE(std::string::npos, TraceLines("DEC_SetOsdParam").back().find("nWidth=320, nHeight=240"))
        << TraceLines("DEC_SetOsdParam").back();
    // the same rules again, and a record of another handle: nothing to draw
    FromThread(tRules);
    TDecIntellRuleInfo tOther = tRules;
    tOther.dwHandle = w.m_dwDecHandle + 1000;
    // One coordinate is changed as well. Otherwise this record could be ignored for having the
    // same rules, and the check would say nothing about the handle.
    tOther.atRule[0].atShape[0].tFigure.wX1 = 10;
    FromThread(tOther);
    QTest::qWait(500);
    EXPECT_EQ(nDrawn, Osd());

    // zoomed in with the rules and the recording mark: kept as a screenshot
    w.StartDigitalZoom();
    Drag(&w, QPoint(80, 60), QPoint(240, 180));
    w.StartClip();
    QTest::qWait(1500);
    Screenshot(static_cast<uint32_t>(w.winId()), "playback-playwnd-zoom-overlay");
    w.StopClip();
    // The tip dialog is created only when a clip has been finished, so the pointer can still be
    // null here.
    if (w.m_pClipTipDlg != nullptr) {
        w.m_pClipTipDlg->close();
    }
    // no rules, no mark: the overlay goes
    TDecIntellRuleInfo tNone = RuleRecord(w.m_dwDecHandle, {});
    tNone.nRuleNum = 0;
    FromThread(tNone);
    // The clip was stopped above, so with the rules gone nothing is left to draw, and the last
    // call has to hand the decoder an empty overlay.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return TraceLines("DEC_SetOsdParam").back().find("nOsdBuf=0") != std::string::npos; }, 30000));
    CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_PLAYPARM_INTELLRULE, "false");
    StopShared(w, nTask);
}

TEST_F(PlaybackWndTest, DigitalZoomNarrowsIgnoresSlipsAndGoesBack)
{
    Login(false);
    CPlaybackPlayWnd w;
    const int nTask = StartShared(w);
    ASSERT_GT(nTask, 0);
    auto Regions = []() { return TraceLines("DEC_SetDisplayRegion"); };
    auto Region = [](const std::string &str) {
        return Field(str, "nLeft") + "," + Field(str, "nRight") + "," + Field(str, "nTop") + "," + Field(str, "nBottom");
    };
    w.StartDigitalZoom();
    EXPECT_EQ(QRect(0, 0, 320, 240), w.m_rcDisplay);
    Drag(&w, QPoint(0, 0), QPoint(160, 120));
    ASSERT_FALSE(Regions().empty());
    EXPECT_EQ("0,160,0,120", Region(Regions().back()));
    // inside the zoomed part a second zoom narrows further
    Drag(&w, QPoint(0, 0), QPoint(160, 120));
    // The drag covers half of the window each way, but the window now shows only 160 x 120 of the
    // picture. Half of that is 80 x 60, so the drag is measured against the part shown and not
    // against the whole picture.
    EXPECT_EQ("0,80,0,60", Region(Regions().back()));
    EXPECT_EQ(QRect(0, 0, 80, 60), w.m_rcDisplay);
    // a slip: 2 x 2 of the window is under 1 % of the part shown
    const size_t nCalls = Regions().size();
    Drag(&w, QPoint(10, 10), QPoint(11, 11));
    EXPECT_EQ(nCalls, Regions().size());
    // right to left: the whole picture
    Drag(&w, QPoint(200, 100), QPoint(50, 150));
    EXPECT_EQ("0,0,0,0", Region(Regions().back()));
    EXPECT_EQ(QRect(0, 0, 320, 240), w.m_rcDisplay);
    w.StopDigitalZoom();
    EXPECT_FALSE(w.m_bDigitalZoom);
    StopShared(w, nTask);
}

}  // namespace
