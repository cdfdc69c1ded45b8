// The playback grid under Xvfb against the demo recorder (a catalogue with a
// recording on every channel) and the decoding library: layouts and binding,
// the four ways of playing and the recorder's requests they make, the
// progress poll, teardowns, selection with its sound and frame colour, and
// full screen. Screenshots are kept as artefacts.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include "netsdkconn.h"
#include "netsdkplayback.h"
#include "netsdkrecord.h"
#include "palvextestkit.h"
#include "playbackplaypane.h"
#include "playbacksuite.h"
#include "summertimemgr.h"

using namespace palvextest;

namespace {

constexpr int kWaitMs = 30000;
// Every channel's recording: 2023-07-05 06:00:00 UTC, 60 s; channel 1 also the next day.
const uint32_t kDay1 = 1688536800;
const uint32_t kDay2 = kDay1 + 86400;
const uint32_t kRecLen = 60;

nlohmann::json Catalogue()
{
    auto Rec = [](int nId, int nChn, uint32_t dwStart) {
        return nlohmann::json{{"id", nId},          {"chn", nChn},     {"start", dwStart},
                              {"duration", kRecLen}, {"kind", "timer"}, {"locked", false}};
    };
    nlohmann::json v = nlohmann::json::array();
    for (int nChn = 1; nChn <= 16; nChn++) {
        v.push_back(Rec(100 + nChn, nChn, kDay1));
    }
    v.push_back(Rec(200, 1, kDay2));
    return v;
}

class PlayPaneTest : public CPlaybackSuite {
protected:
    static void SetUpTestSuite()
    {
        StartSuite("playback-playpane");
        WarmCatalogue();
    }

    // The recorder makes a recording's file when it is first needed: a record
    // search makes them all here, so that no tile waits for one past its opening time.
    static void WarmCatalogue()
    {
        ASSERT_TRUE(RecorderReady());
        ASSERT_TRUE(s_pRec->SetState(SharedMediaState()));
        ASSERT_TRUE(s_pRec->SetState({{"record", {{"recordings", Catalogue()}}}}));
        uint32_t dwLogin = 0;
        ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &dwLogin));
        auto pList = std::make_unique<TNetChnRecList>();
        for (int nChn = 1; nChn <= 16; nChn++) {
            TNetQueryRecCond tCond;
            memset(&tCond, 0, sizeof(tCond));
            tCond.nChnId = nChn;
            tCond.bQueryRecord = 1;
            tCond.dwEventType = 1;
            CFakeToolBar::SecToText(kDay1 - 3600, tCond.szStartTime);
            CFakeToolBar::SecToText(kDay2 + 3600, tCond.szEndTime);
            uint32_t dwTask = 0;
            ASSERT_EQ(0, NET_CreatQueryRecTask(dwLogin, tCond, &dwTask));
            ASSERT_TRUE(QTest::qWaitFor(
                [&]() {
                    memset(pList.get(), 0, sizeof(*pList));
                    return NET_GetRecTaskResult(dwLogin, dwTask, 1, 150, pList.get()) == 0 && pList->bIsFinished;
                },
                120000));
            NET_DestroyQueryRecTask(dwLogin, dwTask);
        }
        ClientLogout(dwLogin);
    }
    static void TearDownTestSuite() { StopSuite(); }

    void SetUp() override
    {
        CPlaybackSuite::SetUp();
        ASSERT_TRUE(s_pRec->SetState({{"record", {{"recordings", Catalogue()}}}}));
        m_tToolBar.m_dwMid = kDay1 + 5;
        for (int nChn = 1; nChn <= 16; nChn++) {
            m_tToolBar.m_vRecs.push_back({nChn, kDay1, kRecLen, "rec-" + std::to_string(100 + nChn)});
        }
        m_tToolBar.m_vRecs.push_back({1, kDay2, kRecLen, "rec-200"});
        m_pPane.reset(new CPlaybackPlayPane());
        m_pPane->SetProgressPeriod(300);
        m_pPane->setGeometry(0, 0, 800, 600);
        m_pPane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pPane.get()));
    }

    void TearDown() override
    {
        if (m_pPane) {
            m_pPane->StopAndUnbindAll();
        }
        m_pPane.reset();
        CPlaybackSuite::TearDown();
    }

    std::vector<CPlaybackPlayWnd *> Bound()
    {
        std::vector<CPlaybackPlayWnd *> v;
        for (CPlaybackPlayWnd *pWnd : m_pPane->PlayWnds()) {
            if (m_pPane->Bindings().contains(pWnd->m_nGridId)) {
                v.push_back(pWnd);
            }
        }
        return v;
    }

    bool WaitAllPlaying()
    {
        return QTest::qWaitFor(
            [this]() {
                const auto v = Bound();
                return !v.empty() && std::all_of(v.begin(), v.end(), [](CPlaybackPlayWnd *p) {
                    return p->m_bRtspReady && p->m_bRendering.load();
                });
            },
            kWaitMs);
    }

    int Visible()
    {
        int n = 0;
        for (CPlaybackPlayWnd *pWnd : m_pPane->PlayWnds()) {
            n += pWnd->isVisible() ? 1 : 0;
        }
        return n;
    }

    // The recorder's playback-task requests in order, by their last path word.
    std::vector<std::string> TaskCalls()
    {
        std::vector<std::string> v;
        const std::string strHead = "/nvrcgi/record/PlayTask/";
        for (const auto &tReq : s_pRec->Requests()) {
            const std::string strPath = tReq.value("path", "");
            if (strPath.compare(0, strHead.size(), strHead) == 0) {
                v.push_back(strPath.substr(strHead.size()));
            }
        }
        return v;
    }

    size_t Count(const std::string &strCall) { return s_pRec->Requests("/nvrcgi/record/PlayTask/" + strCall).size(); }

    void ClickWnd(CPlaybackPlayWnd *pWnd) { QTest::mousePress(pWnd, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10)); }

    std::unique_ptr<CPlaybackPlayPane> m_pPane;
};

// The colour of one pixel of a kept screenshot, read by ImageMagick.
std::string PixelAt(const std::string &strPng, int nX, int nY)
{
    return RunOutput("convert '" + strPng + "' -crop 1x1+" + std::to_string(nX) + "+" + std::to_string(nY) +
                     " -depth 8 txt:- 2>&1");
}

// The native window now: QWidget::winId() can still name the one before a change of top level.
WId NativeOf(QWidget *pWidget)
{
    return pWidget->windowHandle() != nullptr ? pWidget->windowHandle()->winId() : pWidget->winId();
}

// Width and height of a widget's X window as xwininfo reports them.
QSize XGeometry(QWidget *pWidget)
{
    const std::string strId = std::to_string(NativeOf(pWidget));
    const QString str = QString::fromStdString(RunOutput("xwininfo -id " + strId + " 2>&1"));
    const auto mW = QRegularExpression("Width: (\\d+)").match(str);
    const auto mH = QRegularExpression("Height: (\\d+)").match(str);
    return QSize(mW.hasMatch() ? mW.captured(1).toInt() : -1, mH.hasMatch() ? mH.captured(1).toInt() : -1);
}

TEST(PlaybackPlayPaneLayout, SideGrowsWithTheBindings)
{
    const struct {
        int nBind;
        int nSide;
    } atCase[] = {{0, 1}, {1, 1}, {2, 2}, {4, 2}, {5, 3}, {9, 3}, {10, 4}, {16, 4}, {17, 0}};
    for (const auto &t : atCase) {
        EXPECT_EQ(t.nSide, CPlaybackPlayPane::LayoutSide(t.nBind)) << t.nBind;
    }
}

TEST_F(PlayPaneTest, LayoutsFillTheSquareWithUnboundTiles)
{
    QSignalSpy tSel(m_pPane.get(), SIGNAL(SignalSelGridChange(int, int)));
    // idle tiles grey on the black pane, so that the shots show the grid
    m_pPane->setStyleSheet("CPlaybackPlayWnd { background: #404850; }");
    const struct {
        int nBind;
        int nSide;
        const char *szShot;
    } atCase[] = {{1, 1, "playback-playpane-layout-1"}, {2, 2, nullptr},
                  {4, 2, "playback-playpane-layout-4"}, {5, 3, nullptr},
                  {9, 3, "playback-playpane-layout-9"}, {10, 4, nullptr},
                  {16, 4, "playback-playpane-layout-16"}};
    int nBound = 0;
    for (const auto &t : atCase) {
        while (nBound < t.nBind) {
            m_pPane->OnBindChn(++nBound);
        }
        ASSERT_EQ(t.nBind, m_pPane->Bindings().size());
        EXPECT_EQ(t.nSide * t.nSide, Visible()) << t.nBind;
        // bound tiles first, row by row, then the unbound ones
        std::set<int> setX;
        std::set<int> setY;
        int nUnbound = 0;
        for (CPlaybackPlayWnd *pWnd : m_pPane->PlayWnds()) {
            if (pWnd->isVisible()) {
                setX.insert(pWnd->x());
                setY.insert(pWnd->y());
                nUnbound += m_pPane->Bindings().contains(pWnd->m_nGridId) ? 0 : 1;
            }
        }
        EXPECT_EQ(static_cast<size_t>(t.nSide), setX.size()) << t.nBind;
        EXPECT_EQ(static_cast<size_t>(t.nSide), setY.size()) << t.nBind;
        EXPECT_EQ(t.nSide * t.nSide - t.nBind, nUnbound) << t.nBind;
        EXPECT_EQ(m_pPane->PlayWnds().at(0), m_pPane->GetSelPlayWnd());
        if (t.szShot != nullptr) {
            QTest::qWait(200);
            Screenshot(static_cast<uint32_t>(m_pPane->winId()), t.szShot);
        }
    }
    EXPECT_EQ(1, tSel.last().at(0).toInt());
    EXPECT_EQ(0, tSel.last().at(1).toInt());

    // sixteen tiles: a seventeenth channel finds none and the grid stays as it is
    m_pPane->OnBindChn(17);
    EXPECT_EQ(16, m_pPane->Bindings().size());
    EXPECT_FALSE(m_pPane->Bindings().values().contains(17));
    EXPECT_EQ(16, Visible());

    // all unbound: nothing shown, nothing selected
    for (int nChn = 1; nChn <= 16; nChn++) {
        m_pPane->OnUnbindChn(nChn);
    }
    EXPECT_EQ(0, Visible());
    EXPECT_EQ(nullptr, m_pPane->GetSelPlayWnd());
}

TEST_F(PlayPaneTest, TimeSearchSortsChannelsAndKeepsBindingsThroughAStop)
{
    QSignalSpy tBind(m_pPane.get(), SIGNAL(SignalBindChange()));
    for (int nChn : {7, 2, 5}) {
        m_pPane->OnBindChn(nChn);
    }
    const QMap<int, int> mapWant{{0, 2}, {1, 5}, {2, 7}};
    EXPECT_EQ(mapWant, m_pPane->Bindings());
    const int anChn[] = {2, 5, 7};
    for (int i = 0; i < 3; i++) {
        CPlaybackPlayWnd *pWnd = m_pPane->PlayWnds().at(i);
        EXPECT_EQ(i, pWnd->m_nGridId);
        EXPECT_EQ(anChn[i], pWnd->m_nChnId);
    }
    // shown in channel order: 2 left of 5 above 7
    const auto &list = m_pPane->PlayWnds();
    EXPECT_LT(list.at(0)->x(), list.at(1)->x());
    EXPECT_EQ(list.at(0)->y(), list.at(1)->y());
    EXPECT_LT(list.at(0)->y(), list.at(2)->y());
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(i, list.at(i)->m_nGridId);
    }
    EXPECT_EQ(3, tBind.count());

    // a second bind changes nothing
    m_pPane->OnBindChn(2);
    EXPECT_EQ(mapWant, m_pPane->Bindings());
    EXPECT_EQ(3, tBind.count());

    // a stop clears the channel of tiles that never played; they stay taken
    m_pPane->OnStopPlay();
    m_pPane->OnBindChn(3);
    QVector<int> vChn;
    m_pPane->GetBindChnList(vChn);
    EXPECT_EQ(QVector<int>({2, 3, 5, 7}), vChn);
    EXPECT_EQ(4, Visible());
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(i, m_pPane->PlayWnds().at(i)->m_nGridId);
    }
}

TEST_F(PlayPaneTest, SharedTaskOnTheNewGenerationPlaysEveryTile)
{
    Login(false, true);
    for (int nChn : {1, 2, 3}) {
        m_pPane->OnBindChn(nChn);
    }
    m_pPane->OnStartPlay();
    ASSERT_TRUE(m_pPane->IsTaskValid());
    ASSERT_TRUE(WaitAllPlaying());

    // the empty record with "more", then one start per binding before any tile asks its address
    const auto vCreate = s_pRec->Requests("/nvrcgi/record/PlayTask/Create");
    ASSERT_EQ(1u, vCreate.size());
    const std::string strCreate = vCreate[0].value("body", "");
    EXPECT_NE(std::string::npos, strCreate.find("<PBType>time_scale</PBType>")) << strCreate;
    EXPECT_NE(std::string::npos, strCreate.find("<AddChnPlayCondType>more</AddChnPlayCondType>")) << strCreate;
    EXPECT_EQ(std::string::npos, strCreate.find("<ChnList")) << strCreate;
    const auto vCalls = TaskCalls();
    ASSERT_GE(vCalls.size(), 4u);
    EXPECT_EQ((std::vector<std::string>{"Create", "Start", "Start", "Start"}),
              std::vector<std::string>(vCalls.begin(), vCalls.begin() + 4));
    for (CPlaybackPlayWnd *pWnd : Bound()) {
        EXPECT_EQ(m_pPane->PlayTaskId(), pWnd->m_nPlayTaskId);
    }
    QTest::qWait(1000);
    const TShot shot = Screenshot(static_cast<uint32_t>(m_pPane->winId()), "playback-playpane-shared-playing");
    EXPECT_GT(LitPixels(shot), 800 * 600 / 3) << shot.strPng;

    // the task lives while a channel is bound
    m_pPane->OnUnbindChn(1);
    m_pPane->OnUnbindChn(3);
    EXPECT_EQ(0u, Count("Destroy"));
    EXPECT_TRUE(m_pPane->IsTaskValid());
    m_pPane->OnUnbindChn(2);
    EXPECT_EQ(1u, Count("Destroy"));
    EXPECT_FALSE(m_pPane->IsTaskValid());
}

TEST_F(PlayPaneTest, StartRefusals)
{
    m_bBoxesExpected = true;
    Login(false);
    m_pPane->OnStartPlay();
    ASSERT_EQ(1u, m_vBoxTexts.size());
    EXPECT_NE(std::string::npos, m_vBoxTexts[0].find("请选择通道。")) << m_vBoxTexts[0];
    EXPECT_EQ(0u, Count("Create"));

    // the recorder refuses the task: its error, and no tile asks for an address
    m_pPane->OnBindChn(1);
    ASSERT_GT(s_pRec->Misbehave("/nvrcgi/record/PlayTask/Create", "statuscode", {{"code", 206}, {"times", 1}}), 0);
    m_pPane->OnStartPlay();
    ASSERT_EQ(2u, m_vBoxTexts.size());
    EXPECT_FALSE(m_vBoxTexts[1].empty());
    EXPECT_EQ(std::string::npos, m_vBoxTexts[1].find("请选择通道。"));
    EXPECT_FALSE(m_pPane->IsTaskValid());
    EXPECT_TRUE(s_pRec->Requests("/nvrcgi/record/GetRtspUrlReplay").empty());
    EXPECT_EQ(0, m_pPane->PlayWnds().at(0)->m_bStarted);
}

TEST_F(PlayPaneTest, CameraTaskOverUdpAndTcp)
{
    m_bBoxesExpected = true;
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwLogin));
    CDataMgr *pMgr = CDataMgr::GetInstance();
    ASSERT_TRUE(pMgr->IsCameraSession());
    TConnectParm tConn;
    memset(&tConn, 0, sizeof(tConn));
    tConn.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
    tConn.tIpAddr.dwIPv4 = htonl(INADDR_LOOPBACK);
    tConn.tIpAddr.wPort = htons(s_pRec->Port());
    pMgr->SetLocalIp(tConn);
    m_tToolBar.m_dwMid = QDateTime(QDate(2014, 8, 8), QTime(9, 55, 0)).toTime_t();
    m_tToolBar.m_dwRecFileId = 0x1F;
    m_pPane->OnBindChn(1);
    // the camera's task request: the one naming the centre that is no address request
    auto LastCreate = [this]() {
        std::string strLast;
        for (const auto &tReq : s_pRec->Requests()) {
            const std::string str = tReq.dump();
            if (str.find("2014-08-08T09:55:00") != std::string::npos && str.find("rtspinfo") == std::string::npos) {
                strLast = str;
            }
        }
        return strLast;
    };

    // over RTP: channel 1 to the local address and the fixed ports, a day back
    CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_PLAYPARM_PROTYPE, "udp");
    ASSERT_TRUE(pMgr->IsUdpPlayback());
    m_pPane->OnStartPlay();
    ASSERT_TRUE(m_pPane->IsTaskValid());
    std::string strReq = LastCreate();
    for (const char *sz : {"127.0.0.1", "60701", "60702", "60703", "60704", "2014-08-07T09:55:00",
                           "2014-08-23T09:55:00"}) {
        EXPECT_NE(std::string::npos, strReq.find(sz)) << sz << "\n" << strReq;
    }
    ASSERT_TRUE(WaitAllPlaying());
    m_pPane->OnStopPlay();
    EXPECT_FALSE(m_pPane->IsTaskValid());

    // a centre in the first pass of the hour that repeats: the centre's mark on the start and the reserve start
    // (this camera answers the summer-time request with Berlin's 2023)
    ASSERT_TRUE(s_pRec->AddAnswer(
        {{"method", "POST"},
         {"path", "/nvrcgi/system/GetSummerInfo"},
         {"auth", "none"},
         {"body", "<GetSummerInfoRsp><Enable>true</Enable><OffSet>60</OffSet><Begin><LocalTime>2023-03-26T02:00:00"
                  "</LocalTime><UTCTime>2023-03-26T01:00:00Z</UTCTime><TimeStamp>1679792400</TimeStamp></Begin>"
                  "<End><LocalTime>2023-10-29T03:00:00</LocalTime><UTCTime>2023-10-29T01:00:00Z</UTCTime>"
                  "<TimeStamp>1698541200</TimeStamp></End></GetSummerInfoRsp>"}}));
    CSummerTimeMgr::GetInstance()->UpdateSummerInfo(2023);
    const uint32_t dwDst = 1698539405;  // 2023-10-29 02:30:05 local, summer time
    ASSERT_TRUE(CSummerTimeMgr::GetInstance()->IsInLastSummerHour(2023, dwDst));
    m_tToolBar.m_dwMid = dwDst;
    s_pRec->ClearLog();
    m_pPane->OnStartPlay();
    ASSERT_TRUE(m_pPane->IsTaskValid());
    bool bSeen = false;
    for (const auto &tReq : s_pRec->Requests()) {
        const std::string str = tReq.dump();
        if (str.find("60701") != std::string::npos) {
            bSeen = true;
            EXPECT_NE(std::string::npos, str.find("2023-10-29T02:30:05 DST")) << str;
            EXPECT_NE(std::string::npos, str.find("2023-10-28T02:30:05 DST")) << str;
            EXPECT_NE(std::string::npos, str.find("2023-11-13T01:30:05")) << str;
        }
    }
    EXPECT_TRUE(bSeen);
    m_pPane->OnStopPlay();
    m_tToolBar.m_dwMid = QDateTime(QDate(2014, 8, 8), QTime(9, 55, 0)).toTime_t();

    // over TCP: half a day back, fifteen days on
    CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_PLAYPARM_PROTYPE, "tcp");
    s_pRec->ClearLog();
    m_pPane->OnStartPlay();
    ASSERT_TRUE(m_pPane->IsTaskValid());
    strReq = LastCreate();
    EXPECT_NE(std::string::npos, strReq.find("2014-08-07T21:55:00")) << strReq;
    EXPECT_NE(std::string::npos, strReq.find("2014-08-23T09:55:00")) << strReq;
    EXPECT_EQ(std::string::npos, strReq.find("60701")) << strReq;
    m_pPane->OnStopPlay();

    // no recording file at the centre
    m_tToolBar.m_bHasFileId = false;
    s_pRec->ClearLog();
    const size_t nBoxes = m_vBoxTexts.size();
    m_pPane->OnStartPlay();
    ASSERT_EQ(nBoxes + 1, m_vBoxTexts.size());
    EXPECT_NE(std::string::npos, m_vBoxTexts.back().find("没有录像")) << m_vBoxTexts.back();
    EXPECT_FALSE(m_pPane->IsTaskValid());
    EXPECT_EQ(std::string(), LastCreate());
    EXPECT_EQ(nBoxes, m_vBoxTexts.size() - 1);
}

TEST_F(PlayPaneTest, ProgressMovesStopsAndIsHeldWhileDragging)
{
    m_bBoxesExpected = true;
    // the generation whose tasks the client starts: the position moves
    Login(false, true);
    m_pPane->OnBindChn(1);
    m_pPane->OnBindChn(2);
    QSignalSpy tProgress(m_pPane.get(), SIGNAL(SignalUpdatePlayProgress(QString)));
    m_pPane->OnStartPlay();
    ASSERT_TRUE(WaitAllPlaying());
    ASSERT_TRUE(QTest::qWaitFor([&tProgress]() { return tProgress.count() > 1; }, kWaitMs));
    EXPECT_TRUE(tProgress.last().at(0).toString().startsWith("2023-07-05"))
        << tProgress.last().at(0).toString().toStdString();

    // the axis held by the mouse: positions are dropped
    m_pPane->Seek(true, 0);
    ASSERT_TRUE(m_pPane->IsDragTimeAxis());
    const int nHeld = tProgress.count();
    QTest::qWait(1200);
    EXPECT_EQ(nHeld, tProgress.count());
    m_pPane->OnStopPlay();
    EXPECT_FALSE(m_pPane->IsDragTimeAxis());

    // the end of the section stops every tile and destroys the task
    m_pPane->OnStartPlay();
    ASSERT_TRUE(WaitAllPlaying());
    ASSERT_TRUE(s_pRec->AddAnswer({{"method", "POST"},
                                   {"path", "/nvrcgi/record/PlayTask/QueryProg"},
                                   {"auth", "session"},
                                   {"body", "<PlayTaskQueryProgResp><State>over</State>"
                                            "<Systime>2023-07-05T08:01:00.000</Systime></PlayTaskQueryProgResp>"}}));
    ASSERT_TRUE(QTest::qWaitFor([this]() { return !m_pPane->IsTaskValid(); }, kWaitMs));
    EXPECT_EQ(2u, Count("Destroy"));
    for (CPlaybackPlayWnd *pWnd : Bound()) {
        EXPECT_EQ(0u, pWnd->m_dwDecHandle);
    }
    EXPECT_EQ(2, m_pPane->Bindings().size());
    EXPECT_TRUE(m_vBoxTexts.empty());

    // a start the recorder reports failed
    ASSERT_TRUE(s_pRec->ClearMisbehaviours());
    ASSERT_TRUE(s_pRec->Reset());
    ASSERT_TRUE(s_pRec->SetState(SharedMediaState()));
    ASSERT_TRUE(s_pRec->SetState({{"record", {{"recordings", Catalogue()}}}}));
    ClientLogout(m_dwLogin);
    m_dwLogin = 0;
    Login(false, true);
    m_pPane->OnStartPlay();
    ASSERT_TRUE(WaitAllPlaying());
    ASSERT_TRUE(s_pRec->AddAnswer({{"method", "POST"},
                                   {"path", "/nvrcgi/record/PlayTask/QueryProg"},
                                   {"auth", "session"},
                                   {"body", "<PlayTaskQueryProgResp><State>allfail</State>"
                                            "<Systime>2023-07-05T08:00:03.000</Systime></PlayTaskQueryProgResp>"}}));
    ASSERT_TRUE(QTest::qWaitFor([this]() { return !m_pPane->IsTaskValid(); }, kWaitMs));
    ASSERT_EQ(1u, m_vBoxTexts.size());
    EXPECT_NE(std::string::npos, m_vBoxTexts[0].find("all failed.")) << m_vBoxTexts[0];

    // a failed query stops too
    m_pPane->OnStartPlay();
    ASSERT_TRUE(WaitAllPlaying());
    ASSERT_GT(s_pRec->Misbehave("/nvrcgi/record/PlayTask/QueryProg", "statuscode", {{"code", 206}}), 0);
    ASSERT_TRUE(QTest::qWaitFor([this]() { return !m_pPane->IsTaskValid(); }, kWaitMs));
    EXPECT_EQ(0u, Bound().front()->m_dwDecHandle);
    EXPECT_EQ(1u, m_vBoxTexts.size());
}

TEST_F(PlayPaneTest, FileByFileGivesEveryTileItsTask)
{
    Login(true);
    m_pPane->OnBindChn(1);
    m_pPane->OnBindChn(2);
    m_pPane->OnStartPlay();
    ASSERT_TRUE(WaitAllPlaying());
    EXPECT_FALSE(m_pPane->IsTaskValid());
    auto ByTime = [this]() {
        size_t n = 0;
        for (const auto &tReq : s_pRec->Requests("/nvrcgi/record/PlayTask/Create")) {
            n += tReq.dump().find("<PBType>by_time</PBType>") != std::string::npos ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(2u, ByTime());
    const auto v = Bound();
    EXPECT_GT(v[0]->m_nPlayTaskId, 0);
    EXPECT_NE(v[0]->m_nPlayTaskId, v[1]->m_nPlayTaskId);

    // a channel bound meanwhile joins with a task of its own
    m_pPane->OnBindChn(3);
    EXPECT_EQ(3u, ByTime());
    ASSERT_TRUE(WaitAllPlaying());

    // a tile's teardown stops that tile only
    CPlaybackPlayWnd *pTorn = Bound()[1];
    m_pPane->OnRtspTearDown(pTorn->m_nGridId);
    EXPECT_EQ(0u, pTorn->m_dwDecHandle);
    EXPECT_EQ(2, pTorn->m_nChnId);
    EXPECT_NE(0u, Bound()[0]->m_dwDecHandle);
    EXPECT_NE(0u, Bound()[2]->m_dwDecHandle);
    EXPECT_EQ(1u, Count("Destroy"));
}

TEST_F(PlayPaneTest, SyncModeChangeRestartsInTheOtherWay)
{
    Login(false);
    m_pPane->OnBindChn(1);
    m_pPane->OnBindChn(2);
    m_pPane->OnStartPlay();
    ASSERT_TRUE(WaitAllPlaying());
    ASSERT_EQ(1u, Count("Create"));

    m_pPane->OnSyncModeChange();
    EXPECT_TRUE(PBDATAMGR->IsSyncMode());
    EXPECT_EQ(1u, Count("Destroy"));
    EXPECT_FALSE(m_pPane->IsTaskValid());
    ASSERT_TRUE(WaitAllPlaying());
    EXPECT_EQ(3u, Count("Create"));
    m_pPane->OnBindChn(3);
    ASSERT_TRUE(WaitAllPlaying());
    EXPECT_EQ(4u, Count("Create"));
    const auto vCreate = s_pRec->Requests("/nvrcgi/record/PlayTask/Create");
    for (size_t i = 1; i < vCreate.size(); i++) {
        EXPECT_NE(std::string::npos, vCreate[i].dump().find("<PBType>by_time</PBType>")) << vCreate[i].dump();
    }

    // a tile's teardown stops it alone
    CPlaybackPlayWnd *pTorn = Bound()[0];
    m_pPane->OnRtspTearDown(pTorn->m_nGridId);
    EXPECT_EQ(0u, pTorn->m_dwDecHandle);
    EXPECT_NE(0u, Bound()[1]->m_dwDecHandle);
    EXPECT_EQ(2u, Count("Destroy"));

    // and back to one shared task
    m_pPane->OnSyncModeChange();
    EXPECT_FALSE(PBDATAMGR->IsSyncMode());
    EXPECT_EQ(4u, Count("Destroy"));
    ASSERT_TRUE(m_pPane->IsTaskValid());
    ASSERT_TRUE(WaitAllPlaying());
    EXPECT_EQ(5u, Count("Create"));
    for (CPlaybackPlayWnd *pWnd : Bound()) {
        EXPECT_EQ(m_pPane->PlayTaskId(), pWnd->m_nPlayTaskId);
    }

    // the shared way's teardown stops everything
    m_pPane->OnRtspTearDown(-1);
    EXPECT_FALSE(m_pPane->IsTaskValid());
    EXPECT_EQ(5u, Count("Destroy"));
    for (CPlaybackPlayWnd *pWnd : Bound()) {
        EXPECT_EQ(0u, pWnd->m_dwDecHandle);
    }
}

TEST_F(PlayPaneTest, SelectionMovesTheSoundAndTheFrameAndFullScreenComesBack)
{
    Login(false);
    m_pPane->OnBindChn(1);
    m_pPane->OnBindChn(2);
    m_pPane->OnStartPlay();
    ASSERT_TRUE(WaitAllPlaying());
    CPlaybackPlayWnd *pFirst = Bound()[0];
    CPlaybackPlayWnd *pSecond = Bound()[1];
    ASSERT_EQ(pFirst, m_pPane->GetSelPlayWnd());
    QSignalSpy tSel(m_pPane.get(), SIGNAL(SignalSelGridChange(int, int)));

    ClickWnd(pSecond);
    EXPECT_EQ(pSecond, m_pPane->GetSelPlayWnd());
    ASSERT_EQ(1, tSel.count());
    EXPECT_EQ(2, tSel.at(0).at(0).toInt());
    EXPECT_EQ(pSecond->m_nGridId, tSel.at(0).at(1).toInt());
    const auto vVol = TraceLines("DEC_SetAudioVolume");
    ASSERT_GE(vVol.size(), 2u);
    EXPECT_NE(std::string::npos,
              vVol[vVol.size() - 2].find("dwHandle=" + std::to_string(pFirst->m_dwDecHandle) + ", dwVol=0)"))
        << vVol[vVol.size() - 2];
    EXPECT_NE(std::string::npos,
              vVol.back().find("dwHandle=" + std::to_string(pSecond->m_dwDecHandle) + ", dwVol=32767"))
        << vVol.back();

    // the frame one pixel outside the selected tile, none beside the other
    QTest::qWait(500);
    const TShot shot = Screenshot(static_cast<uint32_t>(m_pPane->winId()), "playback-playpane-selection");
    const QPoint tSel2 = pSecond->geometry().topLeft();
    EXPECT_NE(std::string::npos, PixelAt(shot.strPng, tSel2.x() - 1, tSel2.y() + 20).find("#3D77DA"))
        << PixelAt(shot.strPng, tSel2.x() - 1, tSel2.y() + 20);
    const QPoint tOther = pFirst->geometry().topLeft();
    EXPECT_EQ(std::string::npos, PixelAt(shot.strPng, tOther.x() - 1, tOther.y() + 20).find("#3D77DA"));

    // a double click: the screen, with the picture moved along; again: the tile
    const QSize tTile = pSecond->size();
    const size_t nStarts = TraceLines("DEC_StartPlayRtspTcp").size();
    QTest::mouseDClick(pSecond, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitFor([pSecond]() { return pSecond->isFullScreen(); }, kWaitMs));
    const QSize tScreen = QGuiApplication::primaryScreen()->geometry().size();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return XGeometry(pSecond) == tScreen; }, kWaitMs))
        << XGeometry(pSecond).width();
    EXPECT_EQ(nStarts + 1, TraceLines("DEC_StartPlayRtspTcp").size());
    ASSERT_TRUE(QTest::qWaitFor([pSecond]() { return pSecond->m_bRtspReady && pSecond->m_bRendering.load(); },
                                kWaitMs));
    QTest::qWait(1000);
    const TShot full = Screenshot(static_cast<uint32_t>(NativeOf(pSecond)), "playback-playpane-fullscreen");
    EXPECT_GT(LitPixels(full), tScreen.width() * tScreen.height() / 3) << full.strPng;

    QTest::mouseDClick(pSecond, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !pSecond->isWindow() && XGeometry(pSecond) == tTile; },
                                kWaitMs))
        << XGeometry(pSecond).width();
}

TEST_F(PlayPaneTest, DateChangeRestartsOnTheNewDay)
{
    Login(false);
    m_pPane->OnBindChn(1);
    m_pPane->OnStartPlay();
    ASSERT_TRUE(WaitAllPlaying());
    const int nFirst = m_pPane->PlayTaskId();
    // the axis moves to the chosen day before the pane hears of it
    m_tToolBar.m_dwMid = kDay2 + 5;
    m_pPane->OnDateChange(QDateTime::fromTime_t(kDay2).date());
    EXPECT_EQ(1u, Count("Destroy"));
    ASSERT_TRUE(m_pPane->IsTaskValid());
    EXPECT_NE(nFirst, m_pPane->PlayTaskId());
    const auto vUrl = s_pRec->Requests("/nvrcgi/record/GetRtspUrlReplay");
    ASSERT_FALSE(vUrl.empty());
    char szDay2[NET_TIME_TEXT_LEN];
    CFakeToolBar::SecToText(kDay2 + 5, szDay2);
    EXPECT_NE(std::string::npos, vUrl.back().dump().find(szDay2)) << vUrl.back().dump();
    ASSERT_TRUE(WaitAllPlaying());
}

}  // namespace
