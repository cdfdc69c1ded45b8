// Live play windows under Xvfb against the demo recorder's live channels and
// the decoding library: pictures in screenshots (kept as artefacts) compared
// with the recorder's loop frames, what the library was asked (its trace), the
// data check on an injected clock, and a real stall with its reconnect.
#include <stdlib.h>
#include <unistd.h>

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <functional>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QDrag>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "clientlogin.h"
#include "clienttestenv.h"
#include "datamgr.h"
#include "localcfg.h"
#include "palvex.h"
#include "palvextestkit.h"
#include "netsdkerrno.h"
#include "framestyle.h"
#include "previewplaypane.h"
#include "previewplaywnd.h"
#include "recsim_suite.h"

using namespace palvextest;

namespace {

// The window size used by most cases equals the first entry of "sizes" in the recorder's state. A
// main-stream picture therefore fills the window pixel for pixel, and a screenshot can be compared
// with a loop frame without scaling. It is also half of the 704 x 576 frame that the rules are
// given in, so rule coordinates halve in the window.
const int kW = 352;
const int kH = 288;

// Recorder, client SDK, data manager and decoder are started once for the whole suite; the login
// and the play settings are renewed for each case. A case drives a window, then reads the
// decoder's trace file through the static helpers to see which calls came of it. Since trace and
// recorder state are shared, a case has to count from a mark of its own and put recorder changes
// back where later cases would notice them.
class PlayWndTest : public CRecSimSuite<> {
protected:
    // The environment (trace file, sound devices) is set and the state file written before the
    // recorder, the SDK and the decoder start. A new setting that one of them reads at its start
    // belongs above that start.
    static void SetUpTestSuite()
    {
        EnsureQtApp();
        s_pDocs = new CScopedDocuments();
        // the suite's parts may run side by side: a trace each
        const bool bRealTimeOnly = ::testing::GTEST_FLAG(filter).find("-") == std::string::npos &&
                                   ::testing::GTEST_FLAG(filter).find("RealTime") != std::string::npos;
        // A filter such as "*RealTime*" gets the realtime names. "-*RealTime*" contains a minus
        // and "*" lacks the word, so both of these get the plain names, and the two halves of the
        // suite can run together without writing to one file.
        s_strTrace = ArtefactDir() + (bRealTimeOnly ? "/liveview-playwnd-realtime-trace.txt" : "/liveview-playwnd-trace.txt");
        // Lines left by an earlier run would otherwise be read as calls of this one. A missing
        // file is no error here, so the result is not looked at.
        remove(s_strTrace.c_str());
        setenv("PALVEX_TRACE", s_strTrace.c_str(), 1);
        UseTestSoundDevices(ArtefactDir() + (bRealTimeOnly ? "/liveview-playwnd-realtime-sound" : "/liveview-playwnd-sound"), 1000);
        const std::string strState = ArtefactDir() + "/liveview-playwnd-state.json";
        // The channels differ on purpose: 1 has PTZ and no audio, 2 has one audio source, 3
        // carries a rule rectangle, 4 is offline. Cases pick a channel for that property, so a
        // change here shifts their expected traces. The temporary stream is closed at the end of
        // the statement, so the file is complete before the recorder starts.
        std::ofstream(strState) << R"({
          "live": {"sizes": ["352x288", "176x144", "176x144"]},
          "channels": [
            {"id": 1, "name": "One", "online": true, "ptz": true, "dev": {"audenc": 0}},
            {"id": 2, "name": "Two", "online": true, "dev": {"audenc": 1}},
            {"id": 3, "name": "Three", "online": true, "dev": {"audenc": 0},
             "rules": [{"width": 704, "height": 576, "shapes": [
               {"type": "rect", "points": [[10, 20], [300, 200]], "line": [255, 0, 0], "width": 2, "fill": null}]}]},
            {"id": 4, "name": "Four", "online": false, "dev": {"audenc": 0}}
          ]})";
        TRecSimOptions tOptions;
        tOptions.strStateFile = strState;
        // the loop files made before the first case: made at a first play, a
        // loaded machine took longer than a case waits for its pictures
        tOptions.bPrepareLive = true;
        StartRecorder(tOptions);
        StartClientSdk();
        CDataMgr::GetInstance()->start();
        DEC_Init();
    }

    // Takes things down in the reverse of the start order: the decoder first, the recorder it
    // played from last.
    static void TearDownTestSuite()
    {
        DEC_Cleanup();
        CDataMgr::GetInstance()->StopThread();
        StopClientSdk();
        StopRecorder();
        delete s_pDocs;
        s_pDocs = nullptr;
    }

    // An ASSERT that fails here keeps the case's body from running. The wait is needed because the
    // data manager learns the channels in its own time after the login; qWaitFor keeps the event
    // loop turning meanwhile.
    void SetUp() override
    {
        ASSERT_TRUE(RecorderReady());
        ASSERT_GT(s_pRec->RtspPort(), 0);
        ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwLogin));
        ASSERT_TRUE(QTest::qWaitFor(
            []() {
                TNetNvrChnInfo tChn;
                memset(&tChn, 0, sizeof(tChn));
                return CDataMgr::GetInstance()->GetChnInfo(1, &tChn) && tChn.bOnline != 0;
            },
            10000))
            << "channel 1 is not online in the data manager";
        // The configuration is one object for the whole process, and cases change the transport,
        // the performance value and the address override. Setting all three here keeps a case
        // independent of the one before it.
        CLocalCfgDataMgr *pCfg = CLocalCfgDataMgr::GetInstance();
        pCfg->SetValue(LOCALCFG_PLAYPARM_PROTYPE, "tcp");
        pCfg->SetValue(LOCALCFG_PLAYPARM_PERFORMANCE, "2");
        pCfg->SetGroupValue("PlayParm", "rtspurl", "");
    }

    // Logs out whatever login m_dwLogin holds at the end. Cases that log in again as another user
    // must store the new login in the same member, or this ends the wrong one.
    void TearDown() override { ClientLogout(m_dwLogin); }

    // A shown window of the test's size bound to a channel's main stream.
    static void Show(CPreviewPlayWnd &w, int nChn, int nX = 0, int nY = 0)
    {
        // Grid 0 gives the window the object name "PlayWnd1", which the TCP case checks. Callers
        // that need another grid set it after this helper, since it would be overwritten here.
        w.SetGridId(0);
        w.setGeometry(nX, nY, kW, kH);
        w.setStyleSheet("background: black;");
        w.show();
        // Screenshots need a window that is really on the X server. A failed ASSERT in this helper
        // returns from the helper alone, and before the channel is bound.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.SetBindInfo(nChn, 1);
    }

    // Waits for play and a few pictures.
    static bool WaitPictures(CPreviewPlayWnd &w)
    {
        // Two signs are awaited in turn: the play is reported, then the window has switched its
        // own updates off, which it does when a picture is shown. One more second lets the
        // pictures settle before a screenshot. In the worst case this takes about 61 s.
        if (!QTest::qWaitFor([&w]() { return w.m_bPlaying; }, 30000) ||
            !QTest::qWaitFor([&w]() { return !w.updatesEnabled(); }, 30000)) {
            return false;
        }
        QTest::qWait(1000);
        return true;
    }

    // Every trace line from the first of strFirst's on (the calls of one step, in order).
    static std::vector<std::string> TraceFrom(size_t nLine)
    {
        // nLine counts from 0, so a mark of 5 returns the sixth line and all after it. The file is
        // read anew at each call; if it cannot be opened, or has no lines past the mark, the
        // result is empty.
        std::ifstream in(s_strTrace);
        std::vector<std::string> v;
        std::string strLine;
        for (size_t i = 0; std::getline(in, strLine); i++) {
            if (i >= nLine) {
                v.push_back(strLine);
            }
        }
        return v;
    }
    // Gives the mark for TraceFrom: take it before a step, read from it afterwards. Calls of other
    // windows land in the same file, so the reader still has to pick out its handle.
    static size_t TraceSize() { return TraceFrom(0).size(); }

    // Collects the calls of one function over the whole suite so far. The "(" in the search keeps
    // a longer name that merely starts the same from matching. Cases compare counts before and
    // after a step, or take the last line.
    static std::vector<std::string> TraceLines(const std::string &strCall)
    {
        std::ifstream in(s_strTrace);
        std::vector<std::string> v;
        std::string strLine;
        while (std::getline(in, strLine)) {
            if (strLine.find(strCall + "(") != std::string::npos) {
                v.push_back(strLine);
            }
        }
        return v;
    }

    // Path of the loop the recorder plays as a channel's main stream, for channel 2
    // ".../media/live-v1-ch2-s1-352x288.h264". The size is part of the name and has to agree with
    // the first of the "sizes" in the state file.
    static std::string LoopFile(int nChn)
    {
        return s_pRec->Dir() + "/media/live-v1-ch" + std::to_string(nChn) + "-s1-352x288.h264";
    }

    // Reads one argument of a traced call: from ", nTransport=2)" it returns "2". The leading
    // comma and the "=" make the name match whole, which also means that a call's first argument
    // is not found and gives "?". Quotes stay in the value, and the value ends at the next comma
    // or closing bracket.
    static std::string Field(const std::string &strLine, const std::string &strName)
    {
        const size_t n = strLine.find(", " + strName + "=");
        if (n == std::string::npos) {
            return "?";
        }
        // The 3 stands for the comma, the blank and the "=" around the name.
        const size_t nStart = n + strName.size() + 3;
        return strLine.substr(nStart, strLine.find_first_of(",)", nStart) - nStart);
    }

    uint32_t m_dwLogin = 0;
    // A pointer, so that the object is made after the Qt application and deleted in the suite's
    // tear-down and not at static initialisation and exit.
    static inline CScopedDocuments *s_pDocs = nullptr;
    static inline std::string s_strTrace;
};

// Pixels of the error text's colour in a screenshot.
int TextPixels(const TShot &shot)
{
    // The colour looked for has strong blue (over 150), medium green (71 to 169) and little red
    // (under 120). Black background counts as nothing, and an empty screenshot gives 0.
    int n = 0;
    for (size_t i = 0; i + 2 < shot.vRgb.size(); i += 3) {
        n += shot.vRgb[i + 2] > 150 && shot.vRgb[i] < 120 && shot.vRgb[i + 1] > 70 && shot.vRgb[i + 1] < 170;
    }
    return n;
}

TEST_F(PlayWndTest, TcpPlaysTheChannelAtTheLoginsAddress)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ASSERT_TRUE(s_pRec->SetState({{"rtsp", {{"advertised_host", "127.0.0.2"}}}}));
    CPreviewPlayWnd w(nullptr);
    Show(w, 2);
    EXPECT_EQ("PlayWnd1", w.objectName());
    EXPECT_EQ("previewplaywnd", w.property("form").toString());
    QSignalSpy tState(&w, SIGNAL(SignalPlayStateChange()));
    // The trace spans all cases, so the start is proven by one line more than before, not by an
    // absolute count.
    const size_t nBefore = TraceLines("DEC_StartPlayRtspTcp").size();
    ASSERT_TRUE(w.StartPlay());
    ASSERT_TRUE(WaitPictures(w));
    EXPECT_GE(tState.count(), 1);

    const auto vStart = TraceLines("DEC_StartPlayRtspTcp");
    ASSERT_EQ(nBefore + 1, vStart.size());
    const std::string &strLine = vStart.back();
    EXPECT_EQ("\"rtsp://127.0.0.1:" + std::to_string(s_pRec->RtspPort()) + "/live/chn2/enc1/audio1\"",
              Field(strLine, "szUrl"))
        << strLine;
    EXPECT_EQ("\"admin\"", Field(strLine, "szUserName")) << strLine;
    char szWnd[32];
    // The trace writes the window as lower-case hexadecimal, and the string is built the same way
    // for the comparison.
    snprintf(szWnd, sizeof(szWnd), "0x%x", static_cast<unsigned>(w.winId()));
    EXPECT_EQ(szWnd, Field(strLine, "dwWnd"));
    // The comma belongs to the search: without it a count of 10 or more would match too. Channel 2
    // has one audio source, which is also why its address ends in "/audio1".
    EXPECT_NE(std::string::npos, strLine.find("nAudioNum=1,")) << strLine;
    // Mode 4 and delay 200 follow from the performance value "2" that SetUp stores; transport 2 is
    // TCP, where the UDP case expects 1.
    EXPECT_EQ("4", Field(strLine, "nDecodeMode"));
    EXPECT_EQ("200", Field(strLine, "nStartDelay"));
    EXPECT_EQ("2", Field(strLine, "nTransport"));

    // channel 2's picture, not channel 1's (playing beside it)
    CPreviewPlayWnd wOther(nullptr);
    // At x = 400 the second window lies clear of the first, which is 352 wide, so neither covers
    // the other in a screenshot.
    Show(wOther, 1, 400, 0);
    ASSERT_TRUE(wOther.StartPlay());
    ASSERT_TRUE(WaitPictures(wOther));
    const TShot shot = Screenshot(static_cast<uint32_t>(w.winId()), "liveview-playwnd-ch2");
    ASSERT_EQ(kW, shot.nWidth);
    const auto vOwn = FfmpegFrames(LoopFile(2), kW, kH);
    const auto vOther = FfmpegFrames(LoopFile(1), kW, kH);
    ASSERT_FALSE(vOwn.empty());
    // Gives the index of the loop frame nearest to the screenshot and its PSNR in dB. The loop
    // keeps moving, so which frame was caught is not known beforehand.
    const auto best = BestMatch(shot.vRgb, vOwn);
    EXPECT_GT(best.second, 28) << shot.strPng;
    // The same frame number of the other channel's loop has to fit at least 6 dB worse, or the
    // match would not tell the channels apart. The bounds are checked because there may be no best
    // frame and the loops may differ in length.
    if (best.first >= 0 && best.first < static_cast<int>(vOther.size())) {
        EXPECT_LT(Psnr(shot.vRgb, vOther[best.first]), best.second - 6);
    }

    // the same binding again adds nothing; another stream stops, then starts
    wOther.StopPlay(false);
    // Counted after the other window has stopped, so that every further start in the trace is this
    // window's.
    const size_t nStarts = TraceLines("DEC_StartPlayRtspTcp").size();
    w.SetBindInfo(2, 1);
    // The handle tells the two cases apart: with the binding unchanged it stays, with stream 2 a
    // new one replaces it and the trace shows the old one being stopped.
    const uint32_t dwFirst = w.m_dwDecHandle;
    EXPECT_TRUE(w.StartPlay());
    EXPECT_EQ(dwFirst, w.m_dwDecHandle.load());
    EXPECT_EQ(nStarts, TraceLines("DEC_StartPlayRtspTcp").size());
    w.SetBindInfo(2, 2);
    EXPECT_TRUE(w.StartPlay());
    EXPECT_NE(dwFirst, w.m_dwDecHandle.load());
    const auto vStop = TraceLines("DEC_StopPlay");
    ASSERT_FALSE(vStop.empty());
    EXPECT_NE(std::string::npos, vStop.back().find("dwHandle=" + std::to_string(dwFirst)));
    EXPECT_EQ(nStarts + 1, TraceLines("DEC_StartPlayRtspTcp").size());
    ASSERT_TRUE(WaitPictures(w));

    // after the stop, late events bring nothing
    const uint32_t dwSecond = w.m_dwDecHandle;
    // The old handle is kept in dwSecond before the stop, because the event sent below has to
    // carry the handle that has just ended.
    w.StopPlay(false);
    QSignalSpy tEvents(&w, SIGNAL(SignalDecCallBackInfo(TDecCallBackInfo)));
    tState.clear();
    w.OnDecCallBackInfo(TDecCallBackInfo{dwSecond, DEC_EVENT_READY, &w, 0});
    // Turns the event loop for a while so that anything still queued would arrive before the
    // checks.
    QTest::qWait(300);
    EXPECT_FALSE(w.m_bPlaying);
    EXPECT_EQ(0, tState.count());
    EXPECT_EQ(0, tEvents.count());
}

// The performance value is read at each start and decides two decoder arguments: "2" gives mode 4
// with a 200 delay, "3" gives mode 2 without delay. An unknown value such as "x" ends up like "1",
// with both at 0.
TEST_F(PlayWndTest, PerformanceSettingGivesDecodeModeAndDelay)
{
    const struct {
        const char *pszValue;
        const char *pszMode;
        const char *pszDelay;
    } atCase[] = {{"2", "4", "200"}, {"3", "2", "0"}, {"1", "0", "0"}, {"x", "0", "0"}};
    CPreviewPlayWnd w(nullptr);
    Show(w, 1);
    for (const auto &t : atCase) {
        CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_PLAYPARM_PERFORMANCE, t.pszValue);
        ASSERT_TRUE(w.StartPlay());
        const std::string strLine = TraceLines("DEC_StartPlayRtspTcp").back();
        EXPECT_EQ(t.pszMode, Field(strLine, "nDecodeMode")) << t.pszValue;
        EXPECT_EQ(t.pszDelay, Field(strLine, "nStartDelay")) << t.pszValue;
        EXPECT_NE(std::string::npos, strLine.find("nAudioNum=0,")) << strLine;
        // The stop is needed between the entries: a start on an unchanged, playing binding makes
        // no new decoder call, and the last trace line would still be the previous entry's.
        w.StopPlay(false);
    }
}

// Checks the UDP start: three neighbouring local ports, the recorder's address as a number, and
// which host receives the login's name and password when the address is overridden.
TEST_F(PlayWndTest, UdpPlaysOnThePortManagersPorts)
{
    CLocalCfgDataMgr *pCfg = CLocalCfgDataMgr::GetInstance();
    pCfg->SetValue(LOCALCFG_PLAYPARM_PROTYPE, "udp");
    ASSERT_TRUE(s_pRec->SetState({{"rtsp", {{"advertised_host", "127.0.0.2"}}}}));
    CPreviewPlayWnd w(nullptr);
    Show(w, 1);
    ASSERT_TRUE(w.StartPlay());
    ASSERT_TRUE(WaitPictures(w));
    std::string strLine = TraceLines("DEC_StartPlayRtspUdp").back();
    EXPECT_EQ("\"rtsp://127.0.0.1:" + std::to_string(s_pRec->RtspPort()) + "/live/chn1/enc1\"",
              Field(strLine, "szUrl"));
    EXPECT_EQ("\"admin\"", Field(strLine, "szUserName"));
    // The ports come from one base of at least 60000. With a base of 60000, video RTCP would be
    // 60001 and audio RTP 60002.
    const int nVideo = std::stoi(Field(strLine, "wVideoRtpPort"));
    EXPECT_GE(nVideo, 60000);
    EXPECT_EQ(std::to_string(nVideo + 1), Field(strLine, "wVideoRtcpPort"));
    EXPECT_EQ(std::to_string(nVideo + 2), Field(strLine, "wAudioRtpPort"));
    EXPECT_EQ("0x7f000001", Field(strLine, "dwRemoteIp"));
    EXPECT_EQ("1", Field(strLine, "nTransport"));
    w.StopPlay(false);

    // an override naming another host gets no credentials; one naming the login's plays
    const std::string strPath = ":" + std::to_string(s_pRec->RtspPort()) + "/live/chn1/enc1";
    // The override replaces the recorder's address whole. Its host differs from the login's, so
    // the name and password must reach the decoder as empty strings.
    pCfg->SetGroupValue("PlayParm", "rtspurl", QString::fromStdString("rtsp://127.0.0.2" + strPath));
    ASSERT_TRUE(w.StartPlay());
    strLine = TraceLines("DEC_StartPlayRtspUdp").back();
    EXPECT_EQ("\"rtsp://127.0.0.2" + strPath + "\"", Field(strLine, "szUrl"));
    EXPECT_EQ("\"\"", Field(strLine, "szUserName"));
    EXPECT_EQ("\"\"", Field(strLine, "szPassword"));
    w.StopPlay(false);
    // Same path, but now the login's own host: the credentials are handed over again and pictures
    // come.
    pCfg->SetGroupValue("PlayParm", "rtspurl", QString::fromStdString("rtsp://127.0.0.1" + strPath));
    ASSERT_TRUE(w.StartPlay());
    strLine = TraceLines("DEC_StartPlayRtspUdp").back();
    EXPECT_EQ("\"admin\"", Field(strLine, "szUserName"));
    ASSERT_TRUE(WaitPictures(w));
}

// Channel 2 does have an audio source, so a count of 0 and an address without "/audio1" can come
// only from the user's missing right. The picture has to play all the same.
TEST_F(PlayWndTest, WithoutTheListenRightTheVideoPlaysWithoutAudio)
{
    // The present users are fetched and the new one appended, so the list that is set still holds
    // the account the other cases log in with.
    nlohmann::json tUsers = s_pRec->GetState()["users"];
    tUsers.push_back({{"name", "watcher"}, {"password", "Watch@1234"}, {"role", "viewer"},
                      {"chn_perm", {{"2", {"View"}}}}});
    ASSERT_TRUE(s_pRec->SetState({{"users", tUsers}}));
    // The window works with the rights of the current login, so the case has to log in again as
    // the new user, keeping the login in m_dwLogin for TearDown.
    ClientLogout(m_dwLogin);
    ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwLogin, "watcher", "Watch@1234"));
    CPreviewPlayWnd w(nullptr);
    Show(w, 2);
    ASSERT_TRUE(w.StartPlay());
    const std::string strLine = TraceLines("DEC_StartPlayRtspTcp").back();
    EXPECT_NE(std::string::npos, strLine.find("nAudioNum=0,")) << strLine;
    EXPECT_EQ("\"rtsp://127.0.0.1:" + std::to_string(s_pRec->RtspPort()) + "/live/chn2/enc1\"",
              Field(strLine, "szUrl"));
    ASSERT_TRUE(WaitPictures(w));
    // no audio asked for, so none to turn up or down
    const size_t nVolumes = TraceLines("DEC_SetAudioVolume").size();
    EXPECT_FALSE(w.SetVolume(80));
    EXPECT_FALSE(w.SetMute(true));
    EXPECT_EQ(nVolumes, TraceLines("DEC_SetAudioVolume").size());
}

// Three ways in which StartPlay returns false: a window that was never shown, a channel that is
// offline, and an address request the recorder refuses. The last two also leave an error text on
// the window, found by its colour in the screenshot.
TEST_F(PlayWndTest, HiddenOfflineAndRefusedWindows)
{
    // hidden: nothing starts
    CPreviewPlayWnd wHidden(nullptr);
    wHidden.SetBindInfo(1, 1);
    const size_t nBefore = TraceLines("DEC_StartPlayRtspTcp").size();
    EXPECT_FALSE(wHidden.StartPlay());
    EXPECT_EQ(nBefore, TraceLines("DEC_StartPlayRtspTcp").size());

    // offline: the no-stream text
    CPreviewPlayWnd wOff(nullptr);
    Show(wOff, 4, 0, 0);
    EXPECT_FALSE(wOff.StartPlay());
    EXPECT_EQ(PLAYERRINFO_NOSTREAM_ERR, wOff.m_ePlayErrInfo);
    // Time for the error text to be painted before the screenshot is taken.
    QTest::qWait(300);
    EXPECT_GT(TextPixels(Screenshot(static_cast<uint32_t>(wOff.winId()), "liveview-playwnd-offline")), 100);

    // a refused address request: its error text, never retried by the data check
    ASSERT_TRUE(s_pRec->AddAnswer({{"method", "POST"}, {"path", "/nvrcgi/chnmange/GetRtspUrlRealStream"}, {"auth", "session"}, {"statuscode", 5}}));
    CPreviewPlayWnd wRefused(nullptr);
    int64_t nNow = 0;
    // With a clock of its own the window can be put a minute ahead without waiting.
    wRefused.SetClock([&nNow]() { return nNow; });
    Show(wRefused, 3, 400, 0);
    EXPECT_FALSE(wRefused.StartPlay());
    EXPECT_EQ(PLAYERRINFO_STARTPLAY_ERR, wRefused.m_ePlayErrInfo);
    EXPECT_NE(0, wRefused.m_nErrCode);
    // The refused start leaves the window without a valid binding. An online channel past the time
    // limit would get its reconnect timer, as the data check case shows; this window must not.
    EXPECT_FALSE(wRefused.IsBindValid());
    QTest::qWait(300);
    EXPECT_GT(TextPixels(Screenshot(static_cast<uint32_t>(wRefused.winId()), "liveview-playwnd-refused")), 100);
    // 60 s is well over the 10 s limit of the data check, so the silent timer is not a matter of
    // too little time.
    nNow += 60000;
    wRefused.CheckDecTimeOut();
    EXPECT_FALSE(wRefused.ReconnectTimer()->isActive());
    EXPECT_EQ(PLAYERRINFO_STARTPLAY_ERR, wRefused.m_ePlayErrInfo);
}

// Calls CheckDecTimeOut by hand at chosen distances from the last data, with no stream and no real
// waiting. It covers the time limit, the error text, the growing reconnect delay, the reset by new
// data and the pause.
TEST_F(PlayWndTest, DataCheckOnAnInjectedClock)
{
    CPreviewPlayWnd w(nullptr);
    int64_t nNow = 1000000;
    w.SetClock([&nNow]() { return nNow; });
    Show(w, 1);
    QTimer *pTimer = w.ReconnectTimer();
    w.m_tLastDataTime = nNow;
    // A made-up handle number that is only compared with the one in the events; it must not be
    // left in the window at the end of the case.
    const uint32_t kFake = 0x7fff0001;

    // One call of the data check: how long ago the last data came, and the state the window must
    // be in afterwards.
    struct TStep {
        const char *pszWhat;
        int64_t nAfterData;  // ms since the last data at the check
        // Stands for a timer that has run out, without letting the reconnect itself take place.
        bool bStopTimerFirst;
        bool bUpdates;
        EPlayErrInfo eErr;
        int nTimerMs;  // 0: no timer running
        uint32_t dwCount;
    };
    // The limit is crossed between 10000 ms, where nothing happens, and 10001 ms, where the
    // no-stream text comes and the timer starts. While that timer runs, a check changes nothing,
    // not even the updates. The first three reconnects wait 2000 ms each; from the fourth on the
    // wait is 180000 ms.
    const TStep atStep[] = {
        {"1.5 s: updates on", 1500, false, true, PLAYERRINFO_NONE, 0, 0},
        {"10 s: nothing yet", 10000, false, true, PLAYERRINFO_NONE, 0, 0},
        {"above: stop, text, 2 s", 10001, false, true, PLAYERRINFO_NOSTREAM_ERR, 2000, 1},
        {"timer running: nothing", 20000, false, false, PLAYERRINFO_NOSTREAM_ERR, 2000, 1},
        {"second reconnect", 30000, true, true, PLAYERRINFO_NOSTREAM_ERR, 2000, 2},
        {"third reconnect", 40000, true, true, PLAYERRINFO_NOSTREAM_ERR, 2000, 3},
        {"then 180 s", 50000, true, true, PLAYERRINFO_NOSTREAM_ERR, 180000, 4},
        {"and again 180 s", 60000, true, true, PLAYERRINFO_NOSTREAM_ERR, 180000, 5},
    };
    for (const TStep &t : atStep) {
        if (t.bStopTimerFirst) {
            pTimer->stop();
        }
        // Off before every check, so that updates found on afterwards were switched on by this
        // very check.
        w.setUpdatesEnabled(false);
        // Reckoned from the window's own last data time, so that the distance is exact whatever an
        // earlier step did to that field.
        nNow = w.m_tLastDataTime + t.nAfterData;
        w.CheckDecTimeOut();
        EXPECT_EQ(t.bUpdates, w.updatesEnabled()) << t.pszWhat;
        EXPECT_EQ(t.eErr, w.m_ePlayErrInfo) << t.pszWhat;
        EXPECT_EQ(t.nTimerMs != 0, pTimer->isActive()) << t.pszWhat;
        if (t.nTimerMs != 0) {
            EXPECT_EQ(t.nTimerMs, pTimer->interval()) << t.pszWhat;
        }
        EXPECT_EQ(t.dwCount, w.m_dwReconnectCount) << t.pszWhat;
    }
    // Leaves no reconnect pending for the steps below, which expect the timer to be still.
    pTimer->stop();

    // data resets the count and switches updates off; a stale handle's event is dropped
    w.m_dwDecHandle = kFake;
    // The clock moves by 5 ms so that a last data time taken from the new event differs from the
    // old one.
    nNow += 5;
    w.OnDecCallBackInfo(TDecCallBackInfo{kFake + 1, DEC_EVENT_SHOWN, &w, 0});
    EXPECT_EQ(5u, w.m_dwReconnectCount);
    w.OnDecCallBackInfo(TDecCallBackInfo{kFake, DEC_EVENT_SHOWN, &w, 0});
    EXPECT_EQ(0u, w.m_dwReconnectCount);
    EXPECT_EQ(nNow, w.m_tLastDataTime);
    EXPECT_FALSE(w.updatesEnabled());

    // paused counts as fresh
    w.m_bPause = true;
    // Ten minutes in a pause would be far over the limit. The check sets the last data time to
    // now, so the time spent paused does not count after a resume either.
    nNow += 600000;
    w.CheckDecTimeOut();
    EXPECT_EQ(nNow, w.m_tLastDataTime);
    EXPECT_FALSE(pTimer->isActive());
    w.m_bPause = false;
    // The window ends the handle it holds when it is destroyed, so the made-up number has to be
    // taken out first.
    w.m_dwDecHandle = 0;
}

// An offline channel gets the no-stream text like a stalled one but no reconnect timer. The
// restart comes from the recorder's channel report, sent here first without and then with this
// window's channel.
TEST_F(PlayWndTest, OfflineChannelWaitsForTheChannelReport)
{
    CPreviewPlayWnd w(nullptr);
    int64_t nNow = 0;
    w.SetClock([&nNow]() { return nNow; });
    Show(w, 4);
    EXPECT_FALSE(w.StartPlay());
    // Just past the 10 s limit, where an online channel would start its timer.
    nNow += 10001;
    w.CheckDecTimeOut();
    EXPECT_EQ(PLAYERRINFO_NOSTREAM_ERR, w.m_ePlayErrInfo);
    EXPECT_FALSE(w.ReconnectTimer()->isActive());

    // the channel comes back online; a report naming others starts nothing
    nlohmann::json tChannels = s_pRec->GetState()["channels"];
    // Index 3 is channel 4, as the list counts from 0.
    tChannels[3]["online"] = true;
    ASSERT_TRUE(s_pRec->SetState({{"channels", tChannels}}));
    // The 14 contains the digit 4 but is another channel, so a plain text search of the list would
    // restart the wrong window.
    emit CDataMgr::GetInstance()->SignalChnListChange("1,2,14");
    EXPECT_FALSE(w.ReconnectTimer()->isActive());
    TNetNvrState tState;
    // A channel report as the SDK would deliver it, handed to the client's own callback. The mask
    // marks the channel list as the valid part.
    memset(&tState, 0, sizeof(tState));
    tState.dwNvrStateMask = NVRSTATE_CHN;
    strcpy(tState.szChnList, "3,4");
    OnNvrStateNty(m_dwLogin, tState);
    // The timer runs for just 50 ms and can be over between two looks, so a handle that is already
    // there counts as well.
    ASSERT_TRUE(QTest::qWaitFor([&w]() { return w.ReconnectTimer()->isActive() || w.m_dwDecHandle.load() != 0; },
                                10000));
    // A stopped QTimer keeps its interval, so this holds even when the reconnect has already
    // happened.
    EXPECT_EQ(50, w.ReconnectTimer()->interval());
    ASSERT_TRUE(QTest::qWaitFor([&w]() { return w.m_dwDecHandle.load() != 0; }, 10000));
    EXPECT_EQ(PLAYERRINFO_NONE, w.m_ePlayErrInfo);
    ASSERT_TRUE(WaitPictures(w));
}

// Runs on the real clock with a real stream that the recorder holds back. The word "RealTime" in
// the name is what SetUpTestSuite looks for when it chooses separate artefact names, so it must
// stay.
TEST_F(PlayWndTest, RealTimeStallShowsTheTextAndResumeReconnects)
{
    CPreviewPlayWnd w(nullptr);
    Show(w, 1);
    ASSERT_TRUE(w.StartPlay());
    ASSERT_TRUE(WaitPictures(w));
    ASSERT_TRUE(s_pRec->RtspStall(1));
    const auto tStall = std::chrono::steady_clock::now();
    // the pane's data check every 5 s: the first one more than 10 s after
    // the last picture comes within 15 s of the stall (20 s leaves room for load)
    QTimer tCheck;
    // Stands in for the pane, which is not part of this case: without this timer nobody would call
    // the data check.
    QObject::connect(&tCheck, &QTimer::timeout, &w, &CPreviewPlayWnd::CheckDecTimeOut);
    tCheck.start(5000);
    const bool bNoStream = QTest::qWaitFor([&w]() { return w.m_ePlayErrInfo == PLAYERRINFO_NOSTREAM_ERR; }, 20000);
    const auto tNow = std::chrono::steady_clock::now();
    // The same steady clock in milliseconds as the window's last data time, so the two can be
    // subtracted. The age of the last data may exceed the time since the stall by less than 1000
    // ms.
    const int64_t nNowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(tNow.time_since_epoch()).count();
    ASSERT_TRUE(bNoStream) << "last data " << nNowMs - w.m_tLastDataTime << " ms ago";
    // the last picture came before the stall, none from the stream's tear-down
    EXPECT_LT(nNowMs - w.m_tLastDataTime,
              std::chrono::duration_cast<std::chrono::milliseconds>(tNow - tStall).count() + 1000);
    QTest::qWait(300);
    EXPECT_GT(TextPixels(Screenshot(static_cast<uint32_t>(w.winId()), "liveview-playwnd-stalled")), 100);
    ASSERT_TRUE(s_pRec->RtspResume(1));
    // The data check has stopped the play, so playing now means that a reconnect went through.
    ASSERT_TRUE(QTest::qWaitFor([&w]() { return w.m_bPlaying; }, 40000));
    ASSERT_TRUE(WaitPictures(w));
    tCheck.stop();
    const TShot shot = Screenshot(static_cast<uint32_t>(w.winId()), "liveview-playwnd-resumed");
    // A picture in the window is not enough: it has to be one of the channel's loop frames, which
    // rules out a left-over error text or a black window.
    EXPECT_GT(BestMatch(shot.vRgb, FfmpegFrames(LoopFile(1), kW, kH)).second, 28) << shot.strPng;
}

// Counts paint events of the windows it watches.
class CPaintCounter : public QObject {
public:
    int m_nPaints = 0;

protected:
    // Counts and passes on: the base class returns false, so the window still gets each event and
    // behaves as if unwatched.
    bool eventFilter(QObject *pObj, QEvent *pEvent) override
    {
        m_nPaints += pEvent->type() == QEvent::Paint;
        return QObject::eventFilter(pObj, pEvent);
    }
};

// Once pictures show, the decoder draws into the window and Qt must keep out of it. Sixteen
// windows on two channels play for 3 s while paint events are counted, and the count has to stay
// at 0.
TEST_F(PlayWndTest, SixteenPlayingWindowsGetNoPaintEvents)
{
    std::vector<std::unique_ptr<CPreviewPlayWnd>> vWnd;
    for (int i = 0; i < 16; i++) {
        vWnd.emplace_back(new CPreviewPlayWnd(nullptr));
        CPreviewPlayWnd &w = *vWnd.back();
        w.SetGridId(i);
        // Four by four in steps of 190 x 160 for windows of 176 x 144. They never overlap, so none
        // is uncovered by another, which could bring paint events.
        w.setGeometry((i % 4) * 190, (i / 4) * 160, 176, 144);
        w.show();
        // Even windows play channel 1, odd ones channel 3, so windows 0 and 1 between them cover
        // both streams.
        w.SetBindInfo(i % 2 == 0 ? 1 : 3, 1);
    }
    for (auto &p : vWnd) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    }
    // the recorder makes a stream's mount at its first play: one each first
    for (int i = 0; i < 2; i++) {
        ASSERT_TRUE(vWnd[i]->StartPlay());
        ASSERT_TRUE(QTest::qWaitFor([&vWnd, i]() { return vWnd[i]->m_bPlaying; }, 30000));
    }
    for (auto &p : vWnd) {
        // Windows 0 and 1 are playing already; a start on an unchanged binding returns true and
        // makes no second play.
        ASSERT_TRUE(p->StartPlay());
    }
    for (auto &p : vWnd) {
        ASSERT_TRUE(QTest::qWaitFor([&p]() { return p->m_bPlaying && !p->updatesEnabled(); }, 60000))
            << p->objectName().toStdString();
    }
    // Installed after every window has its updates off, so that the paints from showing and
    // starting are left out. Qt takes the filter off again when the counter is destroyed, which
    // happens before the windows go.
    CPaintCounter tCounter;
    for (auto &p : vWnd) {
        p->installEventFilter(&tCounter);
    }
    QTest::qWait(3000);
    EXPECT_EQ(0, tCounter.m_nPaints);
    for (auto &p : vWnd) {
        EXPECT_TRUE(p->m_bPlaying);
    }
}

// A left-button drag as the window receives it (QTest's move goes through the
// X server's cursor and would come late, and its (0, 0) means the centre).
void Drag(QWidget *pWnd, QPoint ptFrom, QPoint ptTo)
{
    // sendEvent delivers at once, so all handlers have finished when this function returns and
    // callers can read the trace or the recorder's log straight away. The move carries no button
    // of its own but the left one as held, as Qt does for a real drag.
    QMouseEvent tPress(QEvent::MouseButtonPress, ptFrom, pWnd->mapToGlobal(ptFrom), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(pWnd, &tPress);
    QMouseEvent tMove(QEvent::MouseMove, ptTo, pWnd->mapToGlobal(ptTo), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pWnd, &tMove);
    QMouseEvent tRelease(QEvent::MouseButtonRelease, ptTo, pWnd->mapToGlobal(ptTo), Qt::LeftButton, Qt::NoButton,
                         Qt::NoModifier);
    QApplication::sendEvent(pWnd, &tRelease);
}

// Drags and double clicks in PTZ mode become commands for the recorder on one of two scales,
// depending on its DragCusCanvas capability. No stream is started, as PTZ mode does not need one.
TEST_F(PlayWndTest, MousePtzSendsAreaZoomAndCentringOnBothScales)
{
    // On the 10000 scale positions run from the top left: a double click at (88, 72) is a quarter
    // each way, 2500 and 2500. On the 254 scale they run from the centre with y upwards, so the
    // same top-left quarter gives -65 and 65. The widths match 175 / 351 of the scale, rounded
    // down: 4985 and 126. A click at the centre is sent as 0, 0 on the small scale and not at all
    // on the large one.
    const struct {
        const char *pszWhat;
        bool bFine;  // the recorder takes 10000-point coordinates
        QPoint ptFrom, ptTo;
        bool bDouble;
        const char *pszCmd;  // null: nothing sent
        int nX, nY, nW, nH;
    } atCase[] = {
        {"down right", true, {0, 0}, {175, 143}, false, "zoom_part", 2464, 2456, 4985, 4982},
        {"up left", true, {175, 143}, {0, 0}, false, "zoom_whole", 2464, 2456, 4985, 4982},
        {"double click", true, {88, 72}, {}, true, "goto_point", 2500, 2500, 0, 0},
        {"double click at the centre", true, {176, 144}, {}, true, nullptr, 0, 0, 0, 0},
        {"down right", false, {0, 0}, {175, 143}, false, "zoom_part", -65, 65, 126, 126},
        {"up left", false, {175, 143}, {0, 0}, false, "zoom_whole", -65, 65, 126, 126},
        {"small: raised to 11", false, {100, 100}, {107, 107}, false, "zoom_part", -53, 37, 11, 11},
        {"below 4 points", false, {100, 100}, {104, 103}, false, nullptr, 0, 0, 0, 0},
        {"double click at the centre", false, {176, 144}, {}, true, "goto_point", 0, 0, 0, 0},
    };
    // Puts the capability back on every way out, including an ASSERT that returns early, because
    // the recorder serves the following cases too.
    struct TRestore {
        ~TRestore() { s_pRec->SetState({{"capabilities", {{"DragCusCanvas", false}}}}); }
    } tRestore;
    bool bFine = false;
    for (const auto &t : atCase) {
        // Logs in again only where the scale changes, which is twice over the table. The
        // capability is set before the login so that the new login finds it.
        if (t.bFine != bFine) {
            bFine = t.bFine;
            ASSERT_TRUE(s_pRec->SetState({{"capabilities", {{"DragCusCanvas", bFine}}}}));
            ClientLogout(m_dwLogin);
            ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwLogin));
        }
        CPreviewPlayWnd w(nullptr);
        Show(w, 1);
        ASSERT_EQ(0, w.StartPtz());
        ASSERT_TRUE(w.IsPtz());
        // Cleared after PTZ mode has started, so that the log holds just what the mouse causes.
        ASSERT_TRUE(s_pRec->ClearLog());
        if (t.bDouble) {
            QTest::mouseDClick(&w, Qt::LeftButton, Qt::NoModifier, t.ptFrom);
        } else {
            Drag(&w, t.ptFrom, t.ptTo);
        }
        const std::string strWhat = std::string(t.pszWhat) + (bFine ? " (10000)" : " (254)");
        const auto vSent = s_pRec->Requests("/nvrcgi/chnmange/Ptz");
        if (t.pszCmd == nullptr) {
            EXPECT_TRUE(vSent.empty()) << strWhat;
            continue;
        }
        ASSERT_EQ(1u, vSent.size()) << strWhat;
        // The recorder keeps the last PTZ command per channel. The -9999 used as default below is
        // in no table entry, so a missing field fails instead of passing as 0.
        const nlohmann::json tLast = s_pRec->GetState()["live"]["ptz_last"]["1"];
        EXPECT_EQ(t.pszCmd, tLast.value("cmd", "")) << strWhat;
        EXPECT_EQ(t.nX, tLast.value("XPos", -9999)) << strWhat;
        EXPECT_EQ(t.nY, tLast.value("YPos", -9999)) << strWhat;
        EXPECT_EQ(t.nW, tLast.value("Wide", -9999)) << strWhat;
        EXPECT_EQ(t.nH, tLast.value("Height", -9999)) << strWhat;
        EXPECT_EQ(bFine ? 10000 : 254, tLast.value("WinWide", -9999)) << strWhat;
        EXPECT_EQ(bFine ? 10000 : 254, tLast.value("WinHeight", -9999)) << strWhat;
    }

    // a click without moving sends nothing; leaving the mode ends the mouse's PTZ
    CPreviewPlayWnd w(nullptr);
    Show(w, 1);
    ASSERT_EQ(0, w.StartPtz());
    ASSERT_TRUE(s_pRec->ClearLog());
    QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The log is not cleared again, so the last check covers the click, the end of the mode, and
    // the drag and double click after it.
    EXPECT_EQ(0, w.StopPtz());
    EXPECT_FALSE(w.IsPtz());
    Drag(&w, QPoint(0, 0), QPoint(175, 143));
    QTest::mouseDClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(88, 72));
    EXPECT_TRUE(s_pRec->Requests("/nvrcgi/chnmange/Ptz").empty());
}

// Zoom mode is entered with and without a stream, then narrowed and widened by drags. Each step is
// checked in the region asked of the decoder and in m_rcZoom, and the result once more in the
// picture itself.
TEST_F(PlayWndTest, DigitalZoomShowsTheDraggedRegionStepByStep)
{
    CPreviewPlayWnd w(nullptr);
    Show(w, 1);
    // not playing: the statistics fail, zoom mode comes all the same, a drag changes nothing
    EXPECT_EQ(DEC_ERR_INVALID_HANDLE, w.StartDigitalZoom());
    EXPECT_TRUE(w.IsDigitalZoom());
    EXPECT_FALSE(w.SetDigitalZoom(false));
    EXPECT_EQ(0, w.StopDigitalZoom());
    EXPECT_FALSE(w.IsDigitalZoom());

    ASSERT_TRUE(w.StartPlay());
    ASSERT_TRUE(WaitPictures(w));
    const uint32_t dwHandle = w.m_dwDecHandle;
    // PTZ mode is switched on first to show that starting zoom ends it: the mouse serves one of
    // the two at a time.
    ASSERT_EQ(0, w.StartPtz());
    EXPECT_EQ(0, w.StartDigitalZoom());
    EXPECT_FALSE(w.IsPtz());
    EXPECT_EQ(QRect(0, 0, kW, kH), w.m_rcZoom);

    // Regions are in stream pixels and build on each other. After the first drag the window shows
    // 176 x 144 pixels at double size, so dragging over its top-left quarter, (0, 0) to (176,
    // 144), halves to 88 x 72 and is added to the corner (88, 72): right 176, bottom 144. A
    // leftward drag asks for all zeros, which stands for the whole picture.
    const struct {
        const char *pszWhat;
        QPoint ptFrom, ptTo;
        const char *pszRegion;  // the region asked of the decoder; null: not asked
        QRect rcAfter;
    } atStep[] = {
        {"the middle quarter", {88, 72}, {264, 216}, "nLeft=88, nRight=264, nTop=72, nBottom=216", {88, 72, 176, 144}},
        {"deeper: its top-left quarter", {0, 0}, {176, 144}, "nLeft=88, nRight=176, nTop=72, nBottom=144",
         {88, 72, 88, 72}},
        {"under 1 %", {10, 10}, {11, 11}, nullptr, {88, 72, 88, 72}},
        {"leftwards: the whole", {200, 100}, {100, 150}, "nLeft=0, nRight=0, nTop=0, nBottom=0", {0, 0, kW, kH}},
        {"the middle quarter again", {88, 72}, {264, 216}, "nLeft=88, nRight=264, nTop=72, nBottom=216",
         {88, 72, 176, 144}},
    };
    for (const auto &t : atStep) {
        const size_t nMark = TraceSize();
        Drag(&w, t.ptFrom, t.ptTo);
        std::string strRegion;
        // Keeps the last region call for this handle; an empty string means that the drag asked
        // for none.
        for (const std::string &str : TraceFrom(nMark)) {
            if (str.find("DEC_SetDisplayRegion(dwHandle=" + std::to_string(dwHandle)) != std::string::npos) {
                strRegion = str;
            }
        }
        if (t.pszRegion == nullptr) {
            EXPECT_EQ("", strRegion) << t.pszWhat;
        } else {
            EXPECT_NE(std::string::npos, strRegion.find(t.pszRegion)) << t.pszWhat << ": " << strRegion;
            // The trace ends a call with its return value, so this checks that the decoder
            // accepted the region.
            EXPECT_NE(std::string::npos, strRegion.find(" = 0")) << t.pszWhat << ": " << strRegion;
        }
        EXPECT_EQ(t.rcAfter, w.m_rcZoom) << t.pszWhat;
    }
    // the window shows the region scaled up, as ffmpeg crops and scales the loop
    QTest::qWait(1000);
    const TShot shot = Screenshot(static_cast<uint32_t>(w.winId()), "liveview-playwnd-zoomed");
    // The crop is the region of the last step, 176 x 144 at (88, 72), scaled to the window's size.
    const auto vZoomed = FfmpegFrames(LoopFile(1), kW, kH, "crop=176:144:88:72,scale=352:288:flags=bilinear");
    const auto best = BestMatch(shot.vRgb, vZoomed);
    EXPECT_GT(best.second, 25) << shot.strPng;
    // The zoomed frames must fit at least 3 dB better than the plain ones, so a window that still
    // shows the whole picture fails.
    EXPECT_GT(best.second, BestMatch(shot.vRgb, FfmpegFrames(LoopFile(1), kW, kH)).second + 3) << shot.strPng;

    // leaving zoom mode shows the whole picture
    EXPECT_EQ(0, w.StopDigitalZoom());
    EXPECT_FALSE(w.IsDigitalZoom());
    EXPECT_EQ(QRect(0, 0, kW, kH), w.m_rcZoom);
    EXPECT_NE(std::string::npos, TraceLines("DEC_SetDisplayRegion").back().find("nLeft=0, nRight=0"));
}

// A rule record of one rule with a rectangle and a text, on the handle given.
std::unique_ptr<TDecIntellRuleInfo> RuleRecord(uint32_t dwHandle)
{
    // Cleared before it is filled, so that unused rules and shapes hold zeros and not chance
    // bytes. Type 1 takes its data from tFigure as a rectangle, type 5 from tText. It is held on
    // the heap by a pointer that the caller owns.
    std::unique_ptr<TDecIntellRuleInfo> p(new TDecIntellRuleInfo);
    memset(p.get(), 0, sizeof(*p));
    p->dwHandle = dwHandle;
    p->nRuleNum = 1;
    TDecIntellRuleItem &t = p->atRule[0];
    t.nWidth = 704;
    t.nHeight = 576;
    t.dwShapeNum = 2;
    t.atShape[0].nType = 1;
    t.atShape[0].tFigure = TDecIntellFigure{10, 20, 300, 200, {}, 255, 0, 0, 0, 2, 1, 0, 0, 0, {}};
    t.atShape[1].nType = 5;
    strcpy(t.atShape[1].tText.szText, "Gate");
    t.atShape[1].tText.byG = 255;
    t.atShape[1].tText.wPointSize = 12;
    t.atShape[1].tText.nWeight = 7;
    return p;
}

// Feeds rule records straight into the decoder callback. A record equal to the last one must cause
// neither a repaint nor a decoder call; a changed one causes exactly one of each.
TEST_F(PlayWndTest, RuleRecordsAreDrawnOnlyWhenTheyChange)
{
    CPreviewPlayWnd w(nullptr);
    Show(w, 1);
    const uint32_t kFake = 0x7ffe0001;
    // A made-up handle and a set playing flag make the window take records without a stream. The
    // calls on that handle still reach the trace, which is all that is needed here.
    w.m_dwDecHandle = kFake;
    w.m_bPlaying = true;
    QSignalSpy tRepaint(&w, SIGNAL(SignalRepaintOsd()));
    // 32-bit pixels plus the 54 bytes of BMP headers: 352 * 288 * 4 + 54 = 405558.
    const std::string strBmpSize = std::to_string(kW * kH * 4 + 54);

    // The steps build on each other. The last one clears the record from nRuleNum on, all but the
    // 4 bytes of the handle in front, so it still belongs to this window while holding no rules.
    const struct {
        const char *pszWhat;
        std::function<void(TDecIntellRuleInfo *)> fnChange;
        int nRepaints;
        const char *pszOsd;  // the overlay record handed over; null: none
    } atStep[] = {
        {"a first rule", [](TDecIntellRuleInfo *) {}, 1, "bDraw=1"},
        {"the same again", [](TDecIntellRuleInfo *) {}, 0, nullptr},
        {"another handle's", [](TDecIntellRuleInfo *p) { p->dwHandle = kFake + 1; }, 0, nullptr},
        {"the rectangle moved", [](TDecIntellRuleInfo *p) { p->atRule[0].atShape[0].tFigure.wX2 = 400; }, 1,
         "bDraw=1"},
        {"counts beyond their arrays, a text without its end",
         [](TDecIntellRuleInfo *p) {
             // Every count is above what its array holds and the last shape's text has no closing
             // zero, so the window has to limit what it reads. One overlay must still come of it.
             p->nRuleNum = 17;
             for (TDecIntellRuleItem &t : p->atRule) {
                 t.nWidth = 704;
                 t.nHeight = 576;
                 t.dwShapeNum = 9;
                 for (TDecIntellShape &tShape : t.atShape) {
                     tShape.nType = 7;
                     tShape.tPolygon.wPointNum = 20;
                 }
                 t.atShape[8 - 1].nType = 5;
                 memset(t.atShape[8 - 1].tText.szText, 'A', sizeof(t.atShape[8 - 1].tText.szText));
             }
         },
         1, "bDraw=1"},
        {"no rules left", [](TDecIntellRuleInfo *p) { memset(&p->nRuleNum, 0, sizeof(*p) - 4); }, 1,
         "nX=0, nY=0, nWidth=0, nHeight=0, nOsdBuf=0, pOsdBuf=(nil), bDraw=0"},
    };
    std::unique_ptr<TDecIntellRuleInfo> pRecord = RuleRecord(kFake);
    for (const auto &t : atStep) {
        std::unique_ptr<TDecIntellRuleInfo> pStep(new TDecIntellRuleInfo(*pRecord));
        t.fnChange(pStep.get());
        // The record for another handle is not kept, so the next step changes the last one that
        // the window took.
        if (pStep->dwHandle == kFake) {
            *pRecord = *pStep;
        }
        tRepaint.clear();
        const size_t nMark = TraceSize();
        // Called directly on the test's thread. The repaint signal and the decoder call are
        // expected by the time it returns, as no wait follows.
        CPreviewPlayWnd::DecIntellRuleInfoCallBack(*pStep, &w);
        EXPECT_EQ(t.nRepaints, tRepaint.count()) << t.pszWhat;
        std::vector<std::string> vOsd;
        for (const std::string &str : TraceFrom(nMark)) {
            if (str.find("DEC_SetOsdParam(dwHandle=" + std::to_string(kFake)) != std::string::npos) {
                vOsd.push_back(str);
            }
        }
        if (t.pszOsd == nullptr) {
            EXPECT_TRUE(vOsd.empty()) << t.pszWhat;
            continue;
        }
        ASSERT_EQ(1u, vOsd.size()) << t.pszWhat;
        EXPECT_NE(std::string::npos, vOsd[0].find(t.pszOsd)) << t.pszWhat << ": " << vOsd[0];
        // Only a drawn overlay has a picture size to check; the empty one is covered by its full
        // text in the table.
        if (std::string(t.pszOsd) == "bDraw=1") {
            EXPECT_EQ(strBmpSize, Field(vOsd[0], "nOsdBuf")) << t.pszWhat;
        }
    }
    w.m_bPlaying = false;
    w.m_dwDecHandle = 0;
}

// Writes an encoded overlay to disk and lets other programs judge it, so that a mistake shared by
// the encoder and this test cannot hide.
TEST_F(PlayWndTest, OverlayBmpIsAFileImageMagickReads)
{
    QImage tImage(kW, kH, QImage::Format_ARGB32);
    tImage.fill(Qt::transparent);
    // One pixel at unequal coordinates: swapped axes or rows in the wrong order would move it away
    // from (3, 5).
    tImage.setPixel(3, 5, qRgba(255, 0, 0, 255));
    std::vector<uint8_t> vBmp;
    const int nLen = CPreviewPlayWnd::EncodeOsdBmp(tImage, &vBmp);
    ASSERT_EQ(kW * kH * 4 + 54, nLen);
    // The buffer is 4 bytes longer than the length returned. The length is what counts as the
    // file, and only that much is written below.
    EXPECT_EQ(static_cast<size_t>(nLen) + 4, vBmp.size());
    const std::string strFile = ArtefactDir() + "/liveview-playwnd-overlay.bmp";
    std::ofstream(strFile, std::ios::binary).write(reinterpret_cast<const char *>(vBmp.data()), nLen);
    EXPECT_EQ("352 288", RunOutput("identify -format '%w %h' '" + strFile + "'"));
    EXPECT_NE(std::string::npos, RunOutput("file '" + strFile + "'").find("352 x 288 x 32"));
    // the one red pixel, where the picture has it (rows are stored bottom first)
    EXPECT_EQ("255,0,0,1", RunOutput("convert '" + strFile + "' -crop 1x1+3+5 -format '%[fx:int(255*r)],"
                                     "%[fx:int(255*g)],%[fx:int(255*b)],%[fx:a]' info:"));
}

// Checks overlays in the finished picture: the red dot while recording, its removal afterwards,
// and the rectangle that channel 3's stream brings along.
TEST_F(PlayWndTest, RecordingDotAndTheStreamsRulesShowOverThePicture)
{
    CLocalCfgDataMgr *pCfg = CLocalCfgDataMgr::GetInstance();
    pCfg->SetValue(LOCALCFG_RECORD_LOCALRECPATH, QString::fromStdString(ArtefactDir()) + "/liveview-rec-dot");
    pCfg->SetValue(LOCALCFG_PLAYPARM_INTELLRULE, "true");
    struct TRestore {
        ~TRestore() { CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_PLAYPARM_INTELLRULE, "false"); }
    } tRestore;
    // Tests one pixel for a clear red. The index is row times width plus column, times 3 for RGB;
    // a place beyond the screenshot counts as not red.
    auto pfnRed = [](const TShot &shot, int nX, int nY) {
        const size_t n = (static_cast<size_t>(nY) * shot.nWidth + nX) * 3;
        return n + 2 < shot.vRgb.size() && shot.vRgb[n] > 180 && shot.vRgb[n + 1] < 90 && shot.vRgb[n + 2] < 90;
    };

    CPreviewPlayWnd w(nullptr);
    Show(w, 1);
    ASSERT_TRUE(w.StartPlay());
    ASSERT_TRUE(WaitPictures(w));
    ASSERT_TRUE(w.StartLocalRec());
    // The overlay appears with a following picture, so the screenshot waits a little.
    QTest::qWait(600);
    TShot shot = Screenshot(static_cast<uint32_t>(w.winId()), "liveview-playwnd-recording-dot");
    EXPECT_TRUE(pfnRed(shot, kW - 11, 9)) << shot.strPng;
    EXPECT_TRUE(w.StopLocalRec());
    // With neither a dot nor rules to show, the overlay is taken away with a null buffer instead
    // of being replaced by an empty picture.
    EXPECT_NE(std::string::npos, TraceLines("DEC_SetOsdParam").back().find("nOsdBuf=0, pOsdBuf=(nil), bDraw=0"));
    QTest::qWait(600);
    shot = Screenshot(static_cast<uint32_t>(w.winId()), "liveview-playwnd-no-dot");
    EXPECT_FALSE(pfnRed(shot, kW - 11, 9)) << shot.strPng;
    w.StopPlay(false);

    // the recorder's rules channel: its rectangle (10, 20)-(300, 200) of 704 x 576, red
    CPreviewPlayWnd wRules(nullptr);
    Show(wRules, 3, 400, 0);
    ASSERT_TRUE(wRules.StartPlay());
    ASSERT_TRUE(WaitPictures(wRules));
    ASSERT_TRUE(QTest::qWaitFor(
        [&wRules]() {
            // The record is written from the decoder's side, so reading it takes the window's
            // lock.
            std::lock_guard<std::mutex> lock(wRules.m_mtxIntellRule);
            return wRules.m_tIntellRuleInfo.nRuleNum == 1;
        },
        10000));
    QTest::qWait(600);
    shot = Screenshot(static_cast<uint32_t>(wRules.winId()), "liveview-playwnd-rules");
    // its bottom edge (y 100 in the window) crosses the green bar: red shows there, drawn
    // smoothly, so over one or two rows
    bool bEdge = false;
    for (int y = 98; y <= 102; y++) {
        // Halved for the window, the rectangle runs from (5, 10) to (150, 100). Column 77 is about
        // the middle of its bottom edge, well away from the corners.
        const size_t n = (static_cast<size_t>(y) * shot.nWidth + 77) * 3;
        bEdge = bEdge || (shot.vRgb[n] > 90 && shot.vRgb[n + 2] < 100);
    }
    EXPECT_TRUE(bEdge) << shot.strPng;
    // below it the green bar holds no red; the loop's moving band crosses a few of these rows
    int nLeastRed = 255;
    for (int y = 110; y <= 140; y += 5) {
        nLeastRed = std::min<int>(nLeastRed, shot.vRgb[(static_cast<size_t>(y) * shot.nWidth + 77) * 3]);
    }
    EXPECT_LT(nLeastRed, 60) << "the green bar away from the rule " << shot.strPng;
}

// A user who may only view is refused PTZ mode, yet the attempt still ends zoom mode, with a
// single state signal.
TEST_F(PlayWndTest, WithoutThePtzRightPtzModeIsRefusedAndZoomLeft)
{
    nlohmann::json tUsers = s_pRec->GetState()["users"];
    tUsers.push_back({{"name", "looker"}, {"password", "Look@1234"}, {"role", "viewer"},
                      {"chn_perm", {{"1", {"View"}}}}});
    ASSERT_TRUE(s_pRec->SetState({{"users", tUsers}}));
    ClientLogout(m_dwLogin);
    ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwLogin, "looker", "Look@1234"));
    CPreviewPlayWnd w(nullptr);
    Show(w, 1);
    // Set directly, as this case needs the mode only and has no stream to zoom.
    w.m_bDigitalZoom = true;
    QSignalSpy tState(&w, SIGNAL(SignalPlayStateChange()));
    EXPECT_EQ(ERR_NET_NO_POWER, w.StartPtz());
    EXPECT_FALSE(w.IsPtz());
    EXPECT_FALSE(w.m_bDigitalZoom);
    EXPECT_EQ(1, tState.count());
}

// A drag may start only from a bound window in a layout of several, outside zoom mode. The data it
// carries names the source window's grid, channel and stream.
TEST_F(PlayWndTest, DraggingAWindowCarriesItsGridChannelAndStream)
{
    CPreviewPlayPane tPane;
    const struct {
        const char *pszWhat;
        EFrameStyle eStyle;
        int nChnId;
        bool bZoom;
        bool bDrag;
    } atCase[] = {
        {"layout 4, bound", FRAMESTYLE_4, 3, false, true},
        {"layout 1", FRAMESTYLE_1, 3, false, false},
        {"unbound", FRAMESTYLE_4, 0, false, false},
        {"zoom mode", FRAMESTYLE_4, 3, true, false},
    };
    for (const auto &t : atCase) {
        tPane.m_eFrameStyle = t.eStyle;
        CPreviewPlayWnd w(&tPane);
        Show(w, t.nChnId);
        // Set after Show, which puts the window on grid 0 and the main stream; both are replaced
        // here.
        w.SetGridId(5);
        w.SetBindInfo(t.nChnId, 2);
        w.m_bDigitalZoom = t.bZoom;
        std::vector<QByteArray> vPayload;
        bool bPixmap = false;
        // Takes the place of running the drag, which would wait for a real mouse. The contents are
        // copied out while the QDrag is at hand.
        w.SetDragRunner([&vPayload, &bPixmap](QDrag *pDrag) {
            vPayload.push_back(pDrag->mimeData()->data("application/x-dnditemdata"));
            bPixmap = !pDrag->pixmap().isNull();
            return Qt::CopyAction;
        });
        Drag(&w, QPoint(50, 50), QPoint(120, 90));
        if (!t.bDrag) {
            EXPECT_TRUE(vPayload.empty()) << t.pszWhat;
            continue;
        }
        ASSERT_EQ(1u, vPayload.size()) << t.pszWhat;
        // The grid, channel and stream set above appear as 05000000, 03000000 and 02: the numbers
        // take 4 bytes each, lowest first, the stream a single byte.
        EXPECT_EQ("01000000050000000300000002", vPayload[0].toHex().toStdString()) << t.pszWhat;
        EXPECT_TRUE(bPixmap) << t.pszWhat;
        EXPECT_FALSE(w.m_bDragReady) << t.pszWhat;
    }
}

// The decoder's threads call in while the GUI thread stops (scripts/test-tsan
// runs this case under ThreadSanitizer): no event of a stopped handle may
// reach the window afterwards.
TEST_F(PlayWndTest, StopsWhileEventsArriveLeaveNoLateEvent)
{
    CPreviewPlayWnd w(nullptr);
    Show(w, 1);
    for (int i = 0; i < 5; i++) {
        ASSERT_TRUE(w.StartPlay()) << i;
        // Stops only once pictures are flowing, so that the decoder's events and the stop really
        // meet.
        ASSERT_TRUE(QTest::qWaitFor([&w]() { return w.m_bPlaying && !w.updatesEnabled(); }, 30000)) << i;
        w.StopPlay(false);
        // Made after the stop, so that the stop's own state signal is not counted.
        QSignalSpy tState(&w, SIGNAL(SignalPlayStateChange()));
        const int64_t nLastData = w.m_tLastDataTime;
        QTest::qWait(300);
        EXPECT_FALSE(w.m_bPlaying) << i;
        EXPECT_TRUE(w.updatesEnabled()) << i;
        EXPECT_EQ(nLastData, w.m_tLastDataTime) << i;
        EXPECT_EQ(0, tState.count()) << i;
    }
}

TEST_F(PlayWndTest, DestroyedPlayingWindowLeavesNoHandle)
{
    // Outlives the window so that the library can be asked about the handle afterwards. An invalid
    // handle shows that the destructor has already stopped it.
    uint32_t dwHandle = 0;
    {
        CPreviewPlayWnd w(nullptr);
        Show(w, 1);
        ASSERT_TRUE(w.StartPlay());
        dwHandle = w.m_dwDecHandle;
        ASSERT_NE(0u, dwHandle);
    }
    EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_StopPlay(dwHandle));
}

// The calls of a trace, each shortened to its name and the named fields.
std::vector<std::string> Calls(const std::vector<std::string> &vLines, uint32_t dwHandle)
{
    // Leaves out other handles and shortens the rest, for example to "DEC_SetAudioVolume dwVol=0".
    // Just the three listed fields are kept, so whole sequences can be compared without addresses
    // or other changing values.
    std::vector<std::string> v;
    const std::string strHandle = "dwHandle=" + std::to_string(dwHandle);
    for (const std::string &str : vLines) {
        if (str.find(strHandle) == std::string::npos) {
            continue;
        }
        const size_t nOpen = str.find('(');
        // The name begins after the last blank before the bracket, or at the start of the line
        // when there is none.
        const size_t nStart = str.rfind(' ', nOpen) == std::string::npos ? 0 : str.rfind(' ', nOpen) + 1;
        std::string strCall = str.substr(nStart, nOpen - nStart);
        for (const char *psz : {"nType=", "eAudioType=", "dwVol="}) {
            const size_t n = str.find(psz);
            if (n != std::string::npos) {
                strCall += " " + str.substr(n, str.find_first_of(",)", n) - n);
            }
        }
        v.push_back(strCall);
    }
    return v;
}

// Compares screenshots 2 s apart while paused, then waits for another picture after the resume.
// The decoder calls must be exactly those listed, with both buffer resets ahead of the resume so
// that older data is not played first.
TEST_F(PlayWndTest, PauseHoldsThePictureAndResumeDecodesFromAKeyFrame)
{
    CPreviewPlayWnd w(nullptr);
    int64_t nNow = 5000000;
    w.SetClock([&nNow]() { return nNow; });
    Show(w, 1);
    ASSERT_TRUE(w.StartPlay());
    ASSERT_TRUE(WaitPictures(w));
    const uint32_t dwHandle = w.m_dwDecHandle;

    size_t nMark = TraceSize();
    QSignalSpy tState(&w, SIGNAL(SignalPlayStateChange()));
    EXPECT_TRUE(w.Pause());
    EXPECT_TRUE(w.m_bPause);
    EXPECT_EQ(1, tState.count());
    EXPECT_EQ((std::vector<std::string>{"DEC_PausePlay", "DEC_RedrawLastFrame"}), Calls(TraceFrom(nMark), dwHandle));
    QTest::qWait(500);
    const TShot shotHeld = Screenshot(static_cast<uint32_t>(w.winId()), "liveview-playwnd-paused");
    QTest::qWait(2000);
    const TShot shotLater = Screenshot(static_cast<uint32_t>(w.winId()), "liveview-playwnd-paused-2s");
    // Over 45 dB two screenshots are practically the same picture, so nothing moved in the 2 s.
    EXPECT_GT(Psnr(shotHeld.vRgb, shotLater.vRgb), 45) << shotHeld.strPng << " " << shotLater.strPng;

    // a long pause is no stall
    nNow += 30000;
    w.CheckDecTimeOut();
    EXPECT_FALSE(w.ReconnectTimer()->isActive());
    EXPECT_EQ(PLAYERRINFO_NONE, w.m_ePlayErrInfo);
    EXPECT_EQ(dwHandle, w.m_dwDecHandle.load());

    nMark = TraceSize();
    EXPECT_TRUE(w.Resume());
    EXPECT_FALSE(w.m_bPause);
    EXPECT_EQ((std::vector<std::string>{"DEC_ResetDecBuffer nType=3", "DEC_ResetDecBuffer nType=1", "DEC_ResumePlay"}),
              Calls(TraceFrom(nMark), dwHandle));
    const auto vLoop = FfmpegFrames(LoopFile(1), kW, kH);
    // Finds out which loop frame is being held; after the resume the nearest frame has to be a
    // different one.
    const auto held = BestMatch(shotLater.vRgb, vLoop);
    // the picture moves on: 2 s on a quiet machine, later when the resumed frames are slow to come
    TShot shotMoving;
    std::pair<int, double> moving;
    // The first round always runs. Further rounds follow while the picture still matches the held
    // frame, since the loop can come round to it again; after 15 rounds of 2 s it gives up.
    for (int nWaited = 0; nWaited == 0 || (moving.first == held.first && nWaited < 30000); nWaited += 2000) {
        QTest::qWait(2000);
        shotMoving = Screenshot(static_cast<uint32_t>(w.winId()), "liveview-playwnd-resumed-2s");
        moving = BestMatch(shotMoving.vRgb, vLoop);
    }
    EXPECT_GT(moving.second, 28) << shotMoving.strPng;
    EXPECT_NE(held.first, moving.first) << shotMoving.strPng;
}

// Follows sound through start, change of source, volume, mute and stop by the decoder calls, on a
// channel set up with two sources.
TEST_F(PlayWndTest, AudioListenModeVolumeAndMute)
{
    nlohmann::json tChannels = s_pRec->GetState()["channels"];
    // Index 2 is channel 3. The new login below comes after the change so that the window sees two
    // sources.
    tChannels[2]["dev"]["audenc"] = 2;
    ASSERT_TRUE(s_pRec->SetState({{"channels", tChannels}}));
    ClientLogout(m_dwLogin);
    ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwLogin));
    struct TRestore {
        // Keeps its own copy of the channel list and writes it back with no audio when the case
        // ends, however it ends.
        nlohmann::json tChannels;
        ~TRestore()
        {
            tChannels[2]["dev"]["audenc"] = 0;
            s_pRec->SetState({{"channels", tChannels}});
        }
    } tRestore{tChannels};

    CPreviewPlayWnd w(nullptr);
    Show(w, 3);
    ASSERT_TRUE(w.StartPlay());
    ASSERT_TRUE(WaitPictures(w));
    EXPECT_EQ(2, w.m_nAudioNum);
    const uint32_t dwHandle = w.m_dwDecHandle;
    // start: the first source at the window's volume
    size_t nMark = TraceSize();
    // Type 2 is the first source, type 3 the second, and type 1 turns the sound off. The window
    // starts at volume 50, and 65535 * 50 / 100 rounds down to 32767.
    EXPECT_TRUE(w.StartPlayAudio());
    EXPECT_EQ((std::vector<std::string>{"DEC_PlayAudio eAudioType=2", "DEC_SetAudioVolume dwVol=32767"}),
              Calls(TraceFrom(nMark), dwHandle));
    nMark = TraceSize();
    EXPECT_TRUE(w.StartPlayAudio());
    EXPECT_TRUE(Calls(TraceFrom(nMark), dwHandle).empty());

    // Each step starts from the state the last one left. Muting does not change the stored volume,
    // so unmuting returns to 32767. Volume 10 on stopped audio first starts it with the source
    // chosen last, at the old volume, and then sets 65535 * 10 / 100 = 6553.
    const struct {
        const char *pszWhat;
        std::function<bool()> fnDo;
        std::vector<std::string> vWant;
    } atStep[] = {
        {"listen to source 2", [&w]() { return w.SetAudioListen(3); },
         {"DEC_PlayAudio eAudioType=3", "DEC_SetAudioVolume dwVol=32767"}},
        {"volume 100", [&w]() { return w.SetVolume(100); }, {"DEC_SetAudioVolume dwVol=65535"}},
        {"volume 50", [&w]() { return w.SetVolume(50); }, {"DEC_SetAudioVolume dwVol=32767"}},
        {"mute", [&w]() { return w.SetMute(true); }, {"DEC_SetAudioVolume dwVol=0", "DEC_SetAudioVolume dwVol=0"}},
        {"unmute", [&w]() { return w.SetMute(false); },
         {"DEC_SetAudioVolume dwVol=0", "DEC_SetAudioVolume dwVol=32767"}},
        {"stop", [&w]() { return w.StopPlayAudio(); }, {"DEC_PlayAudio eAudioType=1"}},
        {"stopped again: nothing", [&w]() { return w.StopPlayAudio(); }, {}},
        {"volume starts the audio", [&w]() { return w.SetVolume(10); },
         {"DEC_PlayAudio eAudioType=3", "DEC_SetAudioVolume dwVol=32767", "DEC_SetAudioVolume dwVol=6553"}},
    };
    for (const auto &t : atStep) {
        nMark = TraceSize();
        EXPECT_TRUE(t.fnDo()) << t.pszWhat;
        EXPECT_EQ(t.vWant, Calls(TraceFrom(nMark), dwHandle)) << t.pszWhat;
    }
    EXPECT_EQ(3, w.m_eAudioType);
    EXPECT_EQ(10, w.m_nVolume);
    TDecStatistics tStat;
    memset(&tStat, 0, sizeof(tStat));
    EXPECT_TRUE(w.GetDecStatisticsEx(&tStat));
    EXPECT_EQ(static_cast<uint32_t>(kW), tStat.dwWidth);
    EXPECT_EQ(static_cast<uint32_t>(kH), tStat.dwHeight);

    // the stop turns the sound off before the stream goes
    nMark = TraceSize();
    w.StopPlay(false);
    auto vStop = Calls(TraceFrom(nMark), dwHandle);
    // Other calls on the handle may come between. Only the sound and the end of the play matter
    // here, and their order.
    vStop.erase(std::remove_if(vStop.begin(), vStop.end(),
                               [](const std::string &str) {
                                   return str.rfind("DEC_PlayAudio", 0) != 0 && str != "DEC_StopPlay";
                               }),
                vStop.end());
    ASSERT_EQ(2u, vStop.size());
    EXPECT_EQ("DEC_PlayAudio eAudioType=1", vStop[0]);
    EXPECT_EQ("DEC_StopPlay", vStop[1]);
    EXPECT_FALSE(w.m_bAudioPlay);
    EXPECT_FALSE(w.GetDecStatisticsEx(&tStat));
    // Without a stream, muting is still accepted while setting a volume fails.
    EXPECT_TRUE(w.SetMute(true));
    EXPECT_FALSE(w.SetVolume(50));
}

// Needs no window, recorder or login, as the function is static. Each forbidden character becomes
// one underscore, so the length stays the same: the second entry has eleven of them, counting the
// percent sign and the two line-end characters. An empty alias stays empty.
TEST(PlayWndFileName, AliasCharactersAFileNameCannotHoldBecomeUnderscores)
{
    const struct {
        const char *pszAlias;
        const char *pszName;
    } atCase[] = {
        {"a:b/c", "a_b_c"},
        {"\\/:\"*<>|%\r\n", "___________"},
        {"", ""},
        {"Gate 1 (north)", "Gate 1 (north)"},
        {"門口?", "門口?"},
    };
    for (const auto &t : atCase) {
        EXPECT_EQ(QString::fromUtf8(t.pszName), CPreviewPlayWnd::FileNameOfAlias(QString::fromUtf8(t.pszAlias)))
            << t.pszAlias;
    }
}

// The stream of a media file as ffprobe reads it: codec, size and duration.
struct TProbe {
    // The defaults remain when ffprobe prints nothing, so an unreadable file shows up as an empty
    // codec and a size of 0.
    std::string strCodec;
    int nWidth = 0;
    int nHeight = 0;
    double dDuration = 0;
};
// Asks for the first video stream and reads the answer as lines of key=value. Lines without "="
// are skipped, and a duration given as "N/A" stays 0.
TProbe Probe(const std::string &strFile)
{
    const std::string strOut = RunOutput("ffprobe -v error -select_streams v:0 -show_entries "
                                         "stream=codec_name,width,height:format=duration -of default=nw=1 '" +
                                         strFile + "'");
    TProbe t;
    std::istringstream in(strOut);
    std::string strLine;
    while (std::getline(in, strLine)) {
        const size_t n = strLine.find('=');
        if (n == std::string::npos) {
            continue;
        }
        const std::string strKey = strLine.substr(0, n);
        const std::string strValue = strLine.substr(n + 1);
        if (strKey == "codec_name") {
            t.strCodec = strValue;
        } else if (strKey == "width") {
            t.nWidth = atoi(strValue.c_str());
        } else if (strKey == "height") {
            t.nHeight = atoi(strValue.c_str());
        } else if (strKey == "duration" && strValue != "N/A") {
            t.dDuration = atof(strValue.c_str());
        }
    }
    return t;
}

// Sorted by name, which the recording case relies on when it takes the first entry as the earlier
// recording. A folder that does not exist gives an empty list.
QStringList FilesIn(const QString &strDir, const QString &strPattern)
{
    return QDir(strDir).entryList({strPattern}, QDir::Files, QDir::Name);
}

TEST_F(PlayWndTest, SnapshotAndLocalRecordingWriteTheChannelsFiles)
{
    CLocalCfgDataMgr *pCfg = CLocalCfgDataMgr::GetInstance();
    const QString strSnapDir = QString::fromStdString(ArtefactDir()) + "/liveview-snap/new";
    const QString strRecDir = QString::fromStdString(ArtefactDir()) + "/liveview-rec";
    // Removed beforehand, so the window has to make the folders itself, here two levels deep for
    // the snapshots, and no older file is counted.
    QDir(strSnapDir).removeRecursively();
    QDir(strRecDir).removeRecursively();
    pCfg->SetValue(LOCALCFG_SNAP_LOCALPICPATH, strSnapDir);
    pCfg->SetValue(LOCALCFG_RECORD_LOCALRECPATH, strRecDir);
    // The setting is in KiB and the decoder gets bytes: 512 becomes 524288, and 300 further down
    // becomes 307200.
    pCfg->SetValue(LOCALCFG_RECORD_RECSIZE, "512");

    CPreviewPlayWnd w(nullptr);
    Show(w, 1);
    // Neither a snapshot nor a recording is possible before the play has started.
    EXPECT_FALSE(w.SnapPic());
    EXPECT_FALSE(w.StartLocalRec());
    ASSERT_TRUE(w.StartPlay());
    ASSERT_TRUE(WaitPictures(w));
    const uint32_t dwHandle = w.m_dwDecHandle;

    // the snapshot: a JPEG of the stream's size, named after the channel
    ASSERT_TRUE(w.SnapPic());
    const QStringList vSnaps = FilesIn(strSnapDir, "*");
    ASSERT_EQ(1, vSnaps.size());
    EXPECT_TRUE(QRegularExpression("^D1_One_\\d{17}\\.jpg$").match(vSnaps[0]).hasMatch()) << vSnaps[0].toStdString();
    const TProbe tJpeg = Probe((strSnapDir + "/" + vSnaps[0]).toStdString());
    EXPECT_EQ("mjpeg", tJpeg.strCodec);
    EXPECT_EQ(kW, tJpeg.nWidth);
    EXPECT_EQ(kH, tJpeg.nHeight);

    // recording: the cut size in bytes, a second start ends the first
    EXPECT_FALSE(w.IsLocalRecording());
    ASSERT_TRUE(w.StartLocalRec());
    EXPECT_TRUE(w.IsLocalRecording());
    EXPECT_EQ("524288", Field(TraceLines("DEC_StartLocalRecord").back(), "nSize"));
    // The length of the first recording, against which its duration is checked later with 1 s to
    // spare either way.
    QTest::qWait(4000);
    pCfg->SetValue(LOCALCFG_RECORD_RECSIZE, "300");
    size_t nMark = TraceSize();
    ASSERT_TRUE(w.StartLocalRec());
    std::vector<std::string> vCalls = Calls(TraceFrom(nMark), dwHandle);
    vCalls.erase(std::remove_if(vCalls.begin(), vCalls.end(),
                                [](const std::string &str) {
                                    return str != "DEC_StopLocalRecord" && str != "DEC_StartLocalRecord";
                                }),
                 vCalls.end());
    EXPECT_EQ((std::vector<std::string>{"DEC_StopLocalRecord", "DEC_StartLocalRecord"}), vCalls);
    EXPECT_EQ("307200", Field(TraceLines("DEC_StartLocalRecord").back(), "nSize"));
    QTest::qWait(3000);
    // the stop of the play leaves the file whole
    w.StopPlay(false);
    EXPECT_FALSE(w.IsLocalRecording());
    const QStringList vRecs = FilesIn(strRecDir, "D1_One_*.mp4");
    // At least two, because a recording that reaches the cut size may be split into more files.
    ASSERT_GE(vRecs.size(), 2) << vRecs.join(" ").toStdString();
    EXPECT_TRUE(QRegularExpression("^D1_One_\\d{17}\\.mp4$").match(vRecs[0]).hasMatch()) << vRecs[0].toStdString();
    const std::string strFirst = (strRecDir + "/" + vRecs[0]).toStdString();
    const TProbe tRec = Probe(strFirst);
    EXPECT_EQ("h264", tRec.strCodec);
    EXPECT_EQ(kW, tRec.nWidth);
    EXPECT_EQ(kH, tRec.nHeight);
    EXPECT_NEAR(4.0, tRec.dDuration, 1.0) << strFirst;
    const std::string strInfo = RunOutput("mediainfo '--Inform=Video;%Format% %Width%x%Height%' '" + strFirst + "'");
    EXPECT_NE(std::string::npos, strInfo.find("AVC 352x288")) << strInfo;
    // Every file, including the one ended by the stop of the play, has to be readable and longer
    // than half a second.
    for (const QString &strRec : vRecs) {
        const TProbe t = Probe((strRecDir + "/" + strRec).toStdString());
        EXPECT_EQ("h264", t.strCodec) << strRec.toStdString();
        EXPECT_GT(t.dDuration, 0.5) << strRec.toStdString();
    }

    // a folder that cannot be made: false, and the decoder is not asked
    ASSERT_TRUE(w.StartPlay());
    ASSERT_TRUE(WaitPictures(w));
    // /dev/null is no directory, so no folder can be made below it, whatever rights the test runs
    // with. The play is running, so the refusals are due to the folder alone.
    pCfg->SetValue(LOCALCFG_SNAP_LOCALPICPATH, "/dev/null/snap");
    pCfg->SetValue(LOCALCFG_RECORD_LOCALRECPATH, "/dev/null/rec");
    nMark = TraceSize();
    EXPECT_FALSE(w.SnapPic());
    EXPECT_FALSE(w.StartLocalRec());
    for (const std::string &str : TraceFrom(nMark)) {
        EXPECT_EQ(std::string::npos, str.find("DEC_LocalSnapshot")) << str;
        EXPECT_EQ(std::string::npos, str.find("DEC_StartLocalRecord")) << str;
    }
}

// Traces a call to the recorder step by step: capability, start, advanced configuration, then the
// microphone. Afterwards each step is made to fail in turn, and nothing of the call may remain.
TEST_F(PlayWndTest, TalkStartsTheCallAndUndoesEveryFailedStep)
{
    unsetenv("PALVEX_AUDIO_IN");
    CPreviewPlayWnd w(nullptr);
    // The window is neither shown nor playing; a call needs only the bound channel.
    w.SetBindInfo(2, 1);
    EXPECT_FALSE(w.IsCalling());

    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(0, w.StartCall());
    EXPECT_TRUE(w.IsCalling());
    std::vector<std::string> vPaths;
    // Other requests of the client can fall in between, so only the paths that belong to a call
    // are compared.
    for (const nlohmann::json &t : s_pRec->Requests()) {
        const std::string strPath = t.value("path", "");
        if (strPath.find("AudCall") != std::string::npos || strPath.find("AdvancedCfg") != std::string::npos) {
            vPaths.push_back(strPath);
        }
    }
    EXPECT_EQ((std::vector<std::string>{"/nvrcgi/chnmange/AudCall/GetSupportParam", "/nvrcgi/chnmange/AudCall/Start",
                                        "/nvrcgi/system/GetAdvancedCfg"}),
              vPaths);
    const std::string strCapture = TraceLines("DEC_StartAudioCaptureAndSend").back();
    const std::string strPort = Field(strCapture, "wLocalRtpPort");
    const auto vStart = s_pRec->Requests("/nvrcgi/chnmange/AudCall/Start");
    ASSERT_EQ(1u, vStart.size());
    const std::string strBody = vStart[0].value("body", "");
    // The remote address and ports in the request are this client's own, seen from the recorder.
    // They must agree with what the decoder was told to use locally, with RTCP on the port after
    // RTP.
    for (const std::string &strWant :
         {std::string("<Local>false</Local>"), std::string("<CallType>chn</CallType>"),
          std::string("<NvrChnID>2</NvrChnID>"), std::string("<EncType>G711</EncType>"),
          std::string("<SampleRate>8k</SampleRate>"), std::string("<TransType>rtp_over_tcp</TransType>"),
          std::string("<PackType>ES</PackType>"), "<RemoteIP>" + Field(strCapture, "dwLocalIp") + "</RemoteIP>",
          "<RemoteRtpPort>" + strPort + "</RemoteRtpPort>",
          "<RemoteRtcpPort>" + std::to_string(std::stoi(strPort) + 1) + "</RemoteRtcpPort>"}) {
        EXPECT_NE(std::string::npos, strBody.find(strWant)) << strWant << " in " << strBody;
    }
    EXPECT_EQ("8", Field(strCapture, "nAudioEncType"));
    EXPECT_EQ("8000", Field(strCapture, "nSampleRate"));
    EXPECT_EQ("127.0.0.1", Field(strCapture, "dwRemoteIp"));
    EXPECT_NE("0", Field(strCapture, "wRemoteRtpPort"));
    // Kept so that the second start can be shown to have ended this capture.
    const uint32_t dwCap = w.m_dwAudCapHandle;
    EXPECT_EQ(1, DEC_IsAudioCapture(dwCap));

    // a second start ends the first call
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(0, w.StartCall());
    EXPECT_EQ(1u, s_pRec->Requests("/nvrcgi/chnmange/AudCall/Stop").size());
    EXPECT_EQ(0, DEC_IsAudioCapture(dwCap));
    // a refused stop keeps the call, and the next stop tries again
    ASSERT_GT(s_pRec->Misbehave("/nvrcgi/chnmange/AudCall/Stop", "statuscode", {{"code", 210}, {"times", 1}}), 0);
    // The recorder refuses once with 210, and that code comes back to the caller. The call stays
    // marked as running, or nothing would be left to stop.
    EXPECT_EQ(210, w.StopCall());
    EXPECT_TRUE(w.IsCalling());
    EXPECT_EQ(0, w.StopCall());
    EXPECT_FALSE(w.IsCalling());

    // the recorder's ADPCM gets ADPCM from the microphone
    ASSERT_TRUE(s_pRec->SetState({{"advanced", {{"sys", {{"aud", "adpcm"}}}}}}));
    ASSERT_EQ(0, w.StartCall());
    EXPECT_EQ("5", Field(TraceLines("DEC_StartAudioCaptureAndSend").back(), "nAudioEncType"));
    EXPECT_EQ(0, w.StopCall());
    // Back to the former encoding, since the recorder's state outlives this case.
    ASSERT_TRUE(s_pRec->SetState({{"advanced", {{"sys", {{"aud", "pcma"}}}}}}));

    // A failure up to the call start leaves the recorder without a call, so no stop is sent. Once
    // the start has succeeded, a later failure has to be undone with one stop.
    const struct {
        const char *pszStep;
        const char *pszPath;  // refused once; null: the microphone is missing
        bool bStopSent;
    } atFail[] = {
        {"capability", "/nvrcgi/chnmange/AudCall/GetSupportParam", false},
        {"call start", "/nvrcgi/chnmange/AudCall/Start", false},
        {"advanced configuration", "/nvrcgi/system/GetAdvancedCfg", true},
        {"capture", nullptr, true},
    };
    for (const auto &t : atFail) {
        ASSERT_TRUE(s_pRec->ClearLog());
        if (t.pszPath != nullptr) {
            ASSERT_GT(s_pRec->Misbehave(t.pszPath, "statuscode", {{"code", 210}, {"times", 1}}), 0);
        } else {
            // Names a device that does not exist, so the recorder agrees to everything and only
            // the capture fails.
            setenv("PALVEX_AUDIO_IN", "no_such_microphone", 1);
        }
        const int nRet = w.StartCall();
        EXPECT_NE(0, nRet) << t.pszStep;
        if (t.pszPath == nullptr) {
            EXPECT_EQ(DEC_ERR_NO_MICROPHONE, nRet);
        }
        EXPECT_FALSE(w.IsCalling()) << t.pszStep;
        // No handle may be left behind, or a later stop would act on a capture that never ran.
        EXPECT_EQ(0u, w.m_dwAudCapHandle) << t.pszStep;
        EXPECT_EQ(t.bStopSent ? 1u : 0u, s_pRec->Requests("/nvrcgi/chnmange/AudCall/Stop").size()) << t.pszStep;
    }
    unsetenv("PALVEX_AUDIO_IN");
    // The recorder is shared by the suite, so no arranged refusal may be left for the next case.
    s_pRec->ClearMisbehaviours();
}

}  // namespace
