// Live play windows under Xvfb against the demo recorder's live channels and
// the decoding library: pictures in screenshots (kept as artefacts) compared
// with the recorder's loop frames, what the library was asked (its trace), the
// data check on an injected clock, and a real stall with its reconnect.
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QImage>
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
#include "previewplaywnd.h"
#include "recsim_suite.h"

using namespace palvextest;

namespace {

const int kW = 352;
const int kH = 288;

class PlayWndTest : public CRecSimSuite<> {
protected:
    static void SetUpTestSuite()
    {
        EnsureQtApp();
        s_pDocs = new CScopedDocuments();
        s_strTrace = ArtefactDir() + "/liveview-playwnd-trace.txt";
        remove(s_strTrace.c_str());
        setenv("PALVEX_TRACE", s_strTrace.c_str(), 1);
        const std::string strState = ArtefactDir() + "/liveview-playwnd-state.json";
        std::ofstream(strState) << R"({
          "live": {"sizes": ["352x288", "176x144", "176x144"]},
          "channels": [
            {"id": 1, "name": "One", "online": true, "dev": {"audenc": 0}},
            {"id": 2, "name": "Two", "online": true, "dev": {"audenc": 1}},
            {"id": 3, "name": "Three", "online": true, "dev": {"audenc": 0}},
            {"id": 4, "name": "Four", "online": false, "dev": {"audenc": 0}}
          ]})";
        TRecSimOptions tOptions;
        tOptions.strStateFile = strState;
        StartRecorder(tOptions);
        StartClientSdk();
        CDataMgr::GetInstance()->start();
        DEC_Init();
    }

    static void TearDownTestSuite()
    {
        DEC_Cleanup();
        CDataMgr::GetInstance()->StopThread();
        StopClientSdk();
        StopRecorder();
        delete s_pDocs;
        s_pDocs = nullptr;
    }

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
        CLocalCfgDataMgr *pCfg = CLocalCfgDataMgr::GetInstance();
        pCfg->SetValue(LOCALCFG_PLAYPARM_PROTYPE, "tcp");
        pCfg->SetValue(LOCALCFG_PLAYPARM_PERFORMANCE, "2");
        pCfg->SetGroupValue("PlayParm", "rtspurl", "");
    }

    void TearDown() override { ClientLogout(m_dwLogin); }

    // A shown window of the test's size bound to a channel's main stream.
    static void Show(CPreviewPlayWnd &w, int nChn, int nX = 0, int nY = 0)
    {
        w.SetGridId(0);
        w.setGeometry(nX, nY, kW, kH);
        w.setStyleSheet("background: black;");
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.SetBindInfo(nChn, 1);
    }

    // Waits for play and a few pictures.
    static bool WaitPictures(CPreviewPlayWnd &w)
    {
        if (!QTest::qWaitFor([&w]() { return w.m_bPlaying; }, 30000) ||
            !QTest::qWaitFor([&w]() { return !w.updatesEnabled(); }, 30000)) {
            return false;
        }
        QTest::qWait(1000);
        return true;
    }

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

    static std::string LoopFile(int nChn)
    {
        return s_pRec->Dir() + "/media/live-v1-ch" + std::to_string(nChn) + "-s1-352x288.h264";
    }

    static std::string Field(const std::string &strLine, const std::string &strName)
    {
        const size_t n = strLine.find(", " + strName + "=");
        if (n == std::string::npos) {
            return "?";
        }
        const size_t nStart = n + strName.size() + 3;
        return strLine.substr(nStart, strLine.find_first_of(",)", nStart) - nStart);
    }

    uint32_t m_dwLogin = 0;
    static inline CScopedDocuments *s_pDocs = nullptr;
    static inline std::string s_strTrace;
};

// Pixels of the error text's colour in a screenshot.
int TextPixels(const TShot &shot)
{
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
    snprintf(szWnd, sizeof(szWnd), "0x%x", static_cast<unsigned>(w.winId()));
    EXPECT_EQ(szWnd, Field(strLine, "dwWnd"));
    EXPECT_NE(std::string::npos, strLine.find("nAudioNum=1,")) << strLine;
    EXPECT_EQ("4", Field(strLine, "nDecodeMode"));
    EXPECT_EQ("200", Field(strLine, "nStartDelay"));
    EXPECT_EQ("2", Field(strLine, "nTransport"));

    // channel 2's picture, not channel 1's (playing beside it)
    CPreviewPlayWnd wOther(nullptr);
    Show(wOther, 1, 400, 0);
    ASSERT_TRUE(wOther.StartPlay());
    ASSERT_TRUE(WaitPictures(wOther));
    const TShot shot = Screenshot(static_cast<uint32_t>(w.winId()), "liveview-playwnd-ch2");
    ASSERT_EQ(kW, shot.nWidth);
    const auto vOwn = FfmpegFrames(LoopFile(2), kW, kH);
    const auto vOther = FfmpegFrames(LoopFile(1), kW, kH);
    ASSERT_FALSE(vOwn.empty());
    const auto best = BestMatch(shot.vRgb, vOwn);
    EXPECT_GT(best.second, 28) << shot.strPng;
    if (best.first >= 0 && best.first < static_cast<int>(vOther.size())) {
        EXPECT_LT(Psnr(shot.vRgb, vOther[best.first]), best.second - 6);
    }

    // the same binding again adds nothing; another stream stops, then starts
    wOther.StopPlay(false);
    const size_t nStarts = TraceLines("DEC_StartPlayRtspTcp").size();
    w.SetBindInfo(2, 1);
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
    w.StopPlay(false);
    QSignalSpy tEvents(&w, SIGNAL(SignalDecCallBackInfo(TDecCallBackInfo)));
    tState.clear();
    w.OnDecCallBackInfo(TDecCallBackInfo{dwSecond, DEC_EVENT_READY, &w, 0});
    QTest::qWait(300);
    EXPECT_FALSE(w.m_bPlaying);
    EXPECT_EQ(0, tState.count());
    EXPECT_EQ(0, tEvents.count());
}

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
        w.StopPlay(false);
    }
}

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
    const int nVideo = std::stoi(Field(strLine, "wVideoRtpPort"));
    EXPECT_GE(nVideo, 60000);
    EXPECT_EQ(std::to_string(nVideo + 1), Field(strLine, "wVideoRtcpPort"));
    EXPECT_EQ(std::to_string(nVideo + 2), Field(strLine, "wAudioRtpPort"));
    EXPECT_EQ("0x7f000001", Field(strLine, "dwRemoteIp"));
    EXPECT_EQ("1", Field(strLine, "nTransport"));
    w.StopPlay(false);

    // an override naming another host gets no credentials; one naming the login's plays
    const std::string strPath = ":" + std::to_string(s_pRec->RtspPort()) + "/live/chn1/enc1";
    pCfg->SetGroupValue("PlayParm", "rtspurl", QString::fromStdString("rtsp://127.0.0.2" + strPath));
    ASSERT_TRUE(w.StartPlay());
    strLine = TraceLines("DEC_StartPlayRtspUdp").back();
    EXPECT_EQ("\"rtsp://127.0.0.2" + strPath + "\"", Field(strLine, "szUrl"));
    EXPECT_EQ("\"\"", Field(strLine, "szUserName"));
    EXPECT_EQ("\"\"", Field(strLine, "szPassword"));
    w.StopPlay(false);
    pCfg->SetGroupValue("PlayParm", "rtspurl", QString::fromStdString("rtsp://127.0.0.1" + strPath));
    ASSERT_TRUE(w.StartPlay());
    strLine = TraceLines("DEC_StartPlayRtspUdp").back();
    EXPECT_EQ("\"admin\"", Field(strLine, "szUserName"));
    ASSERT_TRUE(WaitPictures(w));
}

TEST_F(PlayWndTest, WithoutTheListenRightTheVideoPlaysWithoutAudio)
{
    nlohmann::json tUsers = s_pRec->GetState()["users"];
    tUsers.push_back({{"name", "watcher"}, {"password", "Watch@1234"}, {"role", "viewer"},
                      {"chn_perm", {{"2", {"View"}}}}});
    ASSERT_TRUE(s_pRec->SetState({{"users", tUsers}}));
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
}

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
    QTest::qWait(300);
    EXPECT_GT(TextPixels(Screenshot(static_cast<uint32_t>(wOff.winId()), "liveview-playwnd-offline")), 100);

    // a refused address request: its error text, never retried by the data check
    ASSERT_TRUE(s_pRec->AddAnswer({{"method", "POST"}, {"path", "/nvrcgi/chnmange/GetRtspUrlRealStream"}, {"auth", "session"}, {"statuscode", 5}}));
    CPreviewPlayWnd wRefused(nullptr);
    int64_t nNow = 0;
    wRefused.SetClock([&nNow]() { return nNow; });
    Show(wRefused, 3, 400, 0);
    EXPECT_FALSE(wRefused.StartPlay());
    EXPECT_EQ(PLAYERRINFO_STARTPLAY_ERR, wRefused.m_ePlayErrInfo);
    EXPECT_NE(0, wRefused.m_nErrCode);
    EXPECT_FALSE(wRefused.IsBindValid());
    QTest::qWait(300);
    EXPECT_GT(TextPixels(Screenshot(static_cast<uint32_t>(wRefused.winId()), "liveview-playwnd-refused")), 100);
    nNow += 60000;
    wRefused.CheckDecTimeOut();
    EXPECT_FALSE(wRefused.ReconnectTimer()->isActive());
    EXPECT_EQ(PLAYERRINFO_STARTPLAY_ERR, wRefused.m_ePlayErrInfo);
}

TEST_F(PlayWndTest, DataCheckOnAnInjectedClock)
{
    CPreviewPlayWnd w(nullptr);
    int64_t nNow = 1000000;
    w.SetClock([&nNow]() { return nNow; });
    Show(w, 1);
    QTimer *pTimer = w.ReconnectTimer();
    w.m_tLastDataTime = nNow;
    const uint32_t kFake = 0x7fff0001;

    struct TStep {
        const char *pszWhat;
        int64_t nAfterData;  // ms since the last data at the check
        bool bStopTimerFirst;
        bool bUpdates;
        EPlayErrInfo eErr;
        int nTimerMs;  // 0: no timer running
        uint32_t dwCount;
    };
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
        w.setUpdatesEnabled(false);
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
    pTimer->stop();

    // data resets the count and switches updates off; a stale handle's event is dropped
    w.m_dwDecHandle = kFake;
    nNow += 5;
    w.OnDecCallBackInfo(TDecCallBackInfo{kFake + 1, DEC_EVENT_SHOWN, &w, 0});
    EXPECT_EQ(5u, w.m_dwReconnectCount);
    w.OnDecCallBackInfo(TDecCallBackInfo{kFake, DEC_EVENT_SHOWN, &w, 0});
    EXPECT_EQ(0u, w.m_dwReconnectCount);
    EXPECT_EQ(nNow, w.m_tLastDataTime);
    EXPECT_FALSE(w.updatesEnabled());

    // paused counts as fresh
    w.m_bPause = true;
    nNow += 600000;
    w.CheckDecTimeOut();
    EXPECT_EQ(nNow, w.m_tLastDataTime);
    EXPECT_FALSE(pTimer->isActive());
    w.m_bPause = false;
    w.m_dwDecHandle = 0;
}

TEST_F(PlayWndTest, OfflineChannelWaitsForTheChannelReport)
{
    CPreviewPlayWnd w(nullptr);
    int64_t nNow = 0;
    w.SetClock([&nNow]() { return nNow; });
    Show(w, 4);
    EXPECT_FALSE(w.StartPlay());
    nNow += 10001;
    w.CheckDecTimeOut();
    EXPECT_EQ(PLAYERRINFO_NOSTREAM_ERR, w.m_ePlayErrInfo);
    EXPECT_FALSE(w.ReconnectTimer()->isActive());

    // the channel comes back online; a report naming others starts nothing
    nlohmann::json tChannels = s_pRec->GetState()["channels"];
    tChannels[3]["online"] = true;
    ASSERT_TRUE(s_pRec->SetState({{"channels", tChannels}}));
    emit CDataMgr::GetInstance()->SignalChnListChange("1,2,14");
    EXPECT_FALSE(w.ReconnectTimer()->isActive());
    TNetNvrState tState;
    memset(&tState, 0, sizeof(tState));
    tState.dwNvrStateMask = NVRSTATE_CHN;
    strcpy(tState.szChnList, "3,4");
    OnNvrStateNty(m_dwLogin, tState);
    ASSERT_TRUE(QTest::qWaitFor([&w]() { return w.ReconnectTimer()->isActive() || w.m_dwDecHandle.load() != 0; },
                                10000));
    EXPECT_EQ(50, w.ReconnectTimer()->interval());
    ASSERT_TRUE(QTest::qWaitFor([&w]() { return w.m_dwDecHandle.load() != 0; }, 10000));
    EXPECT_EQ(PLAYERRINFO_NONE, w.m_ePlayErrInfo);
    ASSERT_TRUE(WaitPictures(w));
}

TEST_F(PlayWndTest, RealTimeStallShowsTheTextAndResumeReconnects)
{
    CPreviewPlayWnd w(nullptr);
    Show(w, 1);
    ASSERT_TRUE(w.StartPlay());
    ASSERT_TRUE(WaitPictures(w));
    ASSERT_TRUE(s_pRec->RtspStall(1));
    // the pane's data check every 5 s
    QTimer tCheck;
    QObject::connect(&tCheck, &QTimer::timeout, &w, &CPreviewPlayWnd::CheckDecTimeOut);
    tCheck.start(5000);
    const bool bNoStream = QTest::qWaitFor([&w]() { return w.m_ePlayErrInfo == PLAYERRINFO_NOSTREAM_ERR; }, 32000);
    const int64_t nNowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    ASSERT_TRUE(bNoStream) << "last data " << nNowMs - w.m_tLastDataTime << " ms ago";
    QTest::qWait(300);
    EXPECT_GT(TextPixels(Screenshot(static_cast<uint32_t>(w.winId()), "liveview-playwnd-stalled")), 100);
    ASSERT_TRUE(s_pRec->RtspResume(1));
    ASSERT_TRUE(QTest::qWaitFor([&w]() { return w.m_bPlaying; }, 40000));
    ASSERT_TRUE(WaitPictures(w));
    tCheck.stop();
    const TShot shot = Screenshot(static_cast<uint32_t>(w.winId()), "liveview-playwnd-resumed");
    EXPECT_GT(BestMatch(shot.vRgb, FfmpegFrames(LoopFile(1), kW, kH)).second, 28) << shot.strPng;
}

// Counts paint events of the windows it watches.
class CPaintCounter : public QObject {
public:
    int m_nPaints = 0;

protected:
    bool eventFilter(QObject *pObj, QEvent *pEvent) override
    {
        m_nPaints += pEvent->type() == QEvent::Paint;
        return QObject::eventFilter(pObj, pEvent);
    }
};

TEST_F(PlayWndTest, SixteenPlayingWindowsGetNoPaintEvents)
{
    std::vector<std::unique_ptr<CPreviewPlayWnd>> vWnd;
    for (int i = 0; i < 16; i++) {
        vWnd.emplace_back(new CPreviewPlayWnd(nullptr));
        CPreviewPlayWnd &w = *vWnd.back();
        w.SetGridId(i);
        w.setGeometry((i % 4) * 190, (i / 4) * 160, 176, 144);
        w.show();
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
        ASSERT_TRUE(p->StartPlay());
    }
    for (auto &p : vWnd) {
        ASSERT_TRUE(QTest::qWaitFor([&p]() { return p->m_bPlaying && !p->updatesEnabled(); }, 60000))
            << p->objectName().toStdString();
    }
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

TEST_F(PlayWndTest, DestroyedPlayingWindowLeavesNoHandle)
{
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

}  // namespace
