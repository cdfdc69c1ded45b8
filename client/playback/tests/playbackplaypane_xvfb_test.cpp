// The playback grid under Xvfb against the demo recorder (a catalogue with a
// recording on every channel) and the decoding library: layouts and binding,
// the four ways of playing and the recorder's requests they make, the
// progress poll, teardowns, selection with its sound and frame colour, and
// full screen. Screenshots are kept as artefacts.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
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
#include "cliptipdlg.h"
#include "playbacksuite.h"
#include "segplaybackdlg.h"
#include "summertimemgr.h"

using namespace palvextest;

namespace {

// Upper limit for one wait on the event loop, in milliseconds. qWaitFor returns as soon as its
// condition holds, so a passing test rarely spends this long; the limit sets how late a failing
// one gives up.
constexpr int kWaitMs = 30000;
// Every channel's recording: 2023-07-05 06:00:00 UTC, 60 s; channel 1 also the next day.
const uint32_t kDay1 = 1688536800;
// 86400 seconds after the first day, at the same time of day. In this list channel 1 alone has a
// recording here, which is why the date change test binds no other channel.
const uint32_t kDay2 = kDay1 + 86400;
// In seconds, for the recorder's list and the fake axis alike. Positions used by the tests, such
// as kDay1 + 5 or kDay1 + 40, have to stay below kDay1 + 60 to fall inside the recording.
const uint32_t kRecLen = 60;
// Segment playback's day, 2023-07-12 local: channel 1 has a recording at the start of each quarter.
const uint32_t kSegDay = 1689112800;

// Builds the recorder's list: ids 101 to 116 for channels 1 to 16, 200 for the second day and 300
// to 303 for the segment day, 21 entries in all. SetUp gives the fake axis the same entries under
// the names "rec-101" and so on, so an id or time changed here must be changed there too.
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
    for (int i = 0; i < 4; i++) {
        // 21600 s is a quarter of a day, so the four recordings start at 0, 6, 12 and 18 hours
        // after local midnight. A split into four therefore finds a recording right at the start
        // of each part.
        v.push_back(Rec(300 + i, 1, kSegDay + i * 21600));
    }
    return v;
}

// What each playback command sent, in order, read from the request log with
// xmllint: "CmdType|PlyReverse|FrameMode|SkipTime|SeekTime" for a recorder,
// "ctrltype|rate|time" for a camera.
std::vector<std::string> SentControls(const std::vector<nlohmann::json> &vReq)
{
    std::vector<std::string> v;
    const std::string strFile = ArtefactDir() + "/playback-playpane-ctrl.xml";
    for (const auto &tReq : vReq) {
        const std::string strBody = tReq.value("body", "");
        // The element may be something other than a string in the log; it then counts as empty and
        // the request is skipped as no control command.
        const std::string strElement = tReq["element"].is_string() ? tReq["element"].get<std::string>() : "";
        const bool bRecorder = strElement == "PlayTaskVcrCtrlReq";
        if (!bRecorder && strElement != "recplayctrlparam") {
            continue;
        }
        {
            std::ofstream out(strFile, std::ios::trunc);
            out << strBody;
        }
        // XPath's concat yields an empty string for an element that is absent, so the separators
        // stay in place: a pause without skip or seek time reads "pause|false|all||", and a jump
        // reads "skipb|false|all|30000|". The camera's elements are matched by local-name() so
        // that a namespace on them does not hide them.
        const std::string strPath = bRecorder ? "concat(//CmdType,'|',//PlyReverse,'|',//FrameMode,'|',//SkipTime,'|',"
                                                "//SeekTime)"
                                              : "concat(//*[local-name()='ctrltype'],'|',//*[local-name()='rate'],'|',"
                                                "//*[local-name()='time'])";
        // The error output is merged in, so a body that xmllint cannot parse shows up as text in
        // the failed comparison instead of as an empty entry.
        std::string strOut = RunOutput("xmllint --xpath \"" + strPath + "\" '" + strFile + "' 2>&1");
        // xmllint may end its output with a newline, which would break the exact comparison with
        // the tables.
        while (!strOut.empty() && strOut.back() == '\n') {
            strOut.pop_back();
        }
        v.push_back(strOut);
    }
    return v;
}

// Fixture for the tests that need a live pane. The axis centre and recordings in m_tToolBar, the
// modes in PBDATAMGR and the recorder's state are shared with the pane, so a test sets them before
// the pane call that reads them.
class PlaybackPaneTest : public CPlaybackSuite {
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
            // The range runs from an hour before the first recording to the end of the segment
            // day. The last recording starts at kSegDay + 64800, so the whole list lies inside it
            // and each channel's files get made.
            CFakeToolBar::SecToText(kDay1 - 3600, tCond.szStartTime);
            CFakeToolBar::SecToText(kSegDay + 86400, tCond.szEndTime);
            uint32_t dwTask = 0;
            ASSERT_EQ(0, NET_CreatQueryRecTask(dwLogin, tCond, &dwTask));
            // The search is polled until it reports itself finished. The result is cleared before
            // each poll, so bIsFinished cannot be left over from an earlier channel. The limit is
            // four times kWaitMs because making the files takes much longer than an ordinary
            // request.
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
        // Five seconds into the first recording. The pane takes its starting point from the axis
        // centre, so a test that wants another position changes this value before it starts or
        // restarts play.
        m_tToolBar.m_dwMid = kDay1 + 5;
        for (int nChn = 1; nChn <= 16; nChn++) {
            m_tToolBar.m_vRecs.push_back({nChn, kDay1, kRecLen, "rec-" + std::to_string(100 + nChn)});
        }
        m_tToolBar.m_vRecs.push_back({1, kDay2, kRecLen, "rec-200"});
        for (int i = 0; i < 4; i++) {
            m_tToolBar.m_vRecs.push_back({1, kSegDay + i * 21600, kRecLen, "rec-" + std::to_string(300 + i)});
        }
        m_pPane.reset(new CPlaybackPlayPane());
        // Poll period in milliseconds. Several tests wait 1000 to 1200 ms to show that no position
        // is reported, about three or four polls at 300; a period near or above that wait would
        // make the silence prove nothing.
        m_pPane->SetProgressPeriod(300);
        m_pPane->setGeometry(0, 0, 800, 600);
        m_pPane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pPane.get()));
    }

    void TearDown() override
    {
        // The pane is missing when SetUp failed before creating it, since TearDown still runs
        // then. Otherwise play is stopped and the pane destroyed before the base class takes down
        // what the pane works with.
        if (m_pPane) {
            m_pPane->StopAndUnbindAll();
        }
        m_pPane.reset();
        CPlaybackSuite::TearDown();
    }

    // Picks the tiles whose grid id is a key of Bindings(), which maps grid id to channel. They
    // come in the order of PlayWnds(), which is ascending by channel in time search, so after
    // binding 1, 2 and 3 entry [1] is channel 2. A tile counts as soon as it is bound, whether or
    // not it plays.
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

    // Runs the event loop until each bound tile has its stream ready and is drawing. The check for
    // an empty list is needed because all_of is true for no elements, and the wait would then
    // succeed with nothing bound.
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

    // Counts over the whole log, not since the last call, so the expected numbers in a test add up
    // across its steps until the log is cleared.
    size_t Count(const std::string &strCall) { return s_pRec->Requests("/nvrcgi/record/PlayTask/" + strCall).size(); }

    // The commands sent since the last call.
    std::vector<std::string> NewControls()
    {
        const auto vAll = s_pRec->Requests();
        // The minimum guards against a log that shrank after ClearLog or Reset: with 50 seen and
        // 10 entries now, the range starts at the end and is empty instead of running past it.
        // Those 10 entries then count as seen and are not returned later.
        const std::vector<nlohmann::json> vNew(vAll.begin() + std::min(m_nReqSeen, vAll.size()), vAll.end());
        // Moves the mark to the end of the log, so a call whose result is ignored discards what
        // was sent so far. Tests do that after starting play to compare the next commands alone.
        m_nReqSeen = vAll.size();
        return SentControls(vNew);
    }

    // The play state the pane reports for the selected tile (1 for forward or stopped).
    int PaneState()
    {
        // The queries are asked in this order and the first that holds decides: 2 paused, 3
        // playing backwards, 4 paused backwards, 5 single frame. The nState column of the control
        // tables uses these numbers.
        return m_pPane->IsPause() ? 2 : m_pPane->IsReversePlay() ? 3 : m_pPane->IsReversePause() ? 4
                                                                   : m_pPane->IsSingleFrame() ? 5 : 1;
    }

    // A press without a release is enough, since the pane selects on the press. The point lies 10
    // pixels inside the tile.
    void ClickWnd(CPlaybackPlayWnd *pWnd) { QTest::mousePress(pWnd, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10)); }

    std::unique_ptr<CPlaybackPlayPane> m_pPane;
    // Number of log entries already handed out or discarded by NewControls.
    size_t m_nReqSeen = 0;
};

// The colour of one pixel of a kept screenshot, read by ImageMagick.
std::string PixelAt(const std::string &strPng, int nX, int nY)
{
    // ImageMagick's txt output names the pixel as #RRGGBB at a depth of 8 bits, and callers look
    // for that text. Errors are merged in, so a failed conversion is visible in the message of a
    // check that expects a colour.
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
    // Asks the X server rather than Qt, because Qt may already report the new size while the
    // window on screen has not followed. The native id is read on each call since it can change
    // together with the top level.
    const std::string strId = std::to_string(NativeOf(pWidget));
    const QString str = QString::fromStdString(RunOutput("xwininfo -id " + strId + " 2>&1"));
    const auto mW = QRegularExpression("Width: (\\d+)").match(str);
    const auto mH = QRegularExpression("Height: (\\d+)").match(str);
    // A size that cannot be read becomes -1, which equals no real window size, so a wait on it
    // goes on instead of ending too early.
    return QSize(mW.hasMatch() ? mW.captured(1).toInt() : -1, mH.hasMatch() ? mH.captured(1).toInt() : -1);
}


// The side is the smallest whose square holds the bindings: 5 exceeds 2 x 2, so it needs 3. No
// binding still gives 1, and 17 gives 0 because the grid ends at 4 x 4.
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

// Binds channels 1 to 16 step by step within one pane, so each row of the table grows out of the
// layout before it instead of starting empty.
TEST_F(PlaybackPaneTest, LayoutsFillTheSquareWithUnboundTiles)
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
            // Binds just the channels that are still missing: going from 5 to 9 adds 6, 7, 8 and
            // 9. Channel numbers and the count of bindings stay equal that way.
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
                // Distinct x positions count the columns and distinct y positions the rows. Five
                // bindings must give 3 and 3 with nine tiles visible, of which 9 - 5 = 4 are
                // unbound.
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
            // Lets the event loop paint the new layout before the screenshot is taken.
            QTest::qWait(200);
            Screenshot(static_cast<uint32_t>(m_pPane->winId()), t.szShot);
        }
    }
    // The signal carries the channel first and the grid id second: channel 1 on tile 0 is still
    // the selection after sixteen bindings.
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

// Tiles are kept sorted by channel, not by the order of binding. Binding 7, 2, 5 must end as 2, 5,
// 7 on grid ids 0, 1, 2, with the signal sent once per new channel.
TEST_F(PlaybackPaneTest, TimeSearchSortsChannelsAndKeepsBindingsThroughAStop)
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
    // After sorting, a tile's grid id equals its place in the list for all sixteen, bound or not.
    // Bindings are looked up by that id, so the two must not drift apart.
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
    // The binding map has to survive the stop: adding 3 afterwards gives 2, 3, 5, 7 on four
    // visible tiles. Had the tiles' cleared channels been used for sorting or counting, the
    // earlier three would be lost.
    m_pPane->OnBindChn(3);
    QVector<int> vChn;
    m_pPane->GetBindChnList(vChn);
    EXPECT_EQ(QVector<int>({2, 3, 5, 7}), vChn);
    EXPECT_EQ(4, Visible());
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(i, m_pPane->PlayWnds().at(i)->m_nGridId);
    }
}

// One task serves all tiles. The pane creates it without a channel list, starts it once per
// binding, and the tiles then fetch their addresses with the same task id.
TEST_F(PlaybackPaneTest, SharedTaskOnTheNewGenerationPlaysEveryTile)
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
    // The size is checked first because the comparison below takes the first four entries by
    // iterator.
    ASSERT_GE(vCalls.size(), 4u);
    EXPECT_EQ((std::vector<std::string>{"Create", "Start", "Start", "Start"}),
              std::vector<std::string>(vCalls.begin(), vCalls.begin() + 4));
    for (CPlaybackPlayWnd *pWnd : Bound()) {
        EXPECT_EQ(m_pPane->PlayTaskId(), pWnd->m_nPlayTaskId);
    }
    // Gives the decoders a second to fill the tiles. The check then asks for more than 160000 lit
    // pixels, a third of the 800 x 600 pane, because one of the four tiles has no picture.
    QTest::qWait(1000);
    const TShot shot = Screenshot(static_cast<uint32_t>(m_pPane->winId()), "playback-playpane-shared-playing");
    EXPECT_GT(LitPixels(shot), 800 * 600 / 3) << shot.strPng;

    // the task lives while a channel is bound
    m_pPane->OnUnbindChn(1);
    m_pPane->OnUnbindChn(3);
    EXPECT_EQ(0u, Count("Destroy"));
    EXPECT_TRUE(m_pPane->IsTaskValid());
    // The last binding goes, and with it the task. The order 1, 3, 2 shows that the remaining
    // count decides, not the first or the highest channel.
    m_pPane->OnUnbindChn(2);
    EXPECT_EQ(1u, Count("Destroy"));
    EXPECT_FALSE(m_pPane->IsTaskValid());
}

// A start can fail before and after the recorder is asked. Without a binding the message asks for
// a channel and nothing is sent; with a refused task the message must be another one and the tile
// must not be left started.
TEST_F(PlaybackPaneTest, StartRefusals)
{
    m_bBoxesExpected = true;
    Login(false);
    m_pPane->OnStartPlay();
    ASSERT_EQ(1u, BoxTexts().size());
    EXPECT_NE(std::string::npos, BoxTexts()[0].find("请选择通道。")) << BoxTexts()[0];
    EXPECT_EQ(0u, Count("Create"));

    // the recorder refuses the task: its error, and no tile asks for an address
    m_pPane->OnBindChn(1);
    // The refusal applies to a single request, with status code 206. Misbehave must return a
    // positive number, or the fault was not set up and the test would play normally.
    ASSERT_GT(s_pRec->Misbehave("/nvrcgi/record/PlayTask/Create", "statuscode", {{"code", 206}, {"times", 1}}), 0);
    m_pPane->OnStartPlay();
    ASSERT_EQ(2u, BoxTexts().size());
    EXPECT_FALSE(BoxTexts()[1].empty());
    EXPECT_EQ(std::string::npos, BoxTexts()[1].find("请选择通道。"));
    EXPECT_FALSE(m_pPane->IsTaskValid());
    EXPECT_TRUE(s_pRec->Requests("/nvrcgi/record/GetRtspUrlReplay").empty());
    EXPECT_EQ(0, m_pPane->PlayWnds().at(0)->m_bStarted);
}

// A camera gets its task from the pane's time window around the axis centre. The test reads that
// window from the request over both transports, at the repeated autumn hour and with no recording
// at the centre.
TEST_F(PlaybackPaneTest, CameraTaskOverUdpAndTcp)
{
    m_bBoxesExpected = true;
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwLogin));
    CDataMgr *pMgr = CDataMgr::GetInstance();
    ASSERT_TRUE(pMgr->IsCameraSession());
    TConnectParm tConn;
    memset(&tConn, 0, sizeof(tConn));
    tConn.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
    // Address and port are filled in network byte order. The address given here is the one
    // expected in the UDP request as 127.0.0.1.
    tConn.tIpAddr.dwIPv4 = htonl(INADDR_LOOPBACK);
    tConn.tIpAddr.wPort = htons(s_pRec->Port());
    pMgr->SetLocalIp(tConn);
    m_tToolBar.m_dwMid = QDateTime(QDate(2014, 8, 8), QTime(9, 55, 0)).toTime_t();
    m_tToolBar.m_dwRecFileId = 0x1F;
    m_pPane->OnBindChn(1);
    // the camera's task request: the one naming the centre that is no address request
    auto LastCreate = [this]() {
        // Keeps the last match, so a later start replaces an earlier one, and returns an empty
        // string when no task was requested. The refusal at the end of the test relies on that
        // empty result.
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
    // The window is centre minus one day to centre plus fifteen: from 2014-08-08 09:55 that gives
    // 2014-08-07 and 2014-08-23 at the same time of day. The four ports from 60701 on appear in
    // the UDP request alone.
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
    // Summer time ends at 1698541200, which is 01:00 UTC. This value lies 1795 s earlier, at
    // 00:30:05 UTC, so local time shows 02:30:05 for the first of two times that night.
    const uint32_t dwDst = 1698539405;  // 2023-10-29 02:30:05 local, summer time
    ASSERT_TRUE(CSummerTimeMgr::GetInstance()->IsInLastSummerHour(2023, dwDst));
    m_tToolBar.m_dwMid = dwDst;
    // Empties the log so that the search below cannot find the ports in the request of the earlier
    // UDP start.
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
            // Fifteen days are added in seconds, so the end is 2023-11-13 00:30:05 UTC. Winter
            // time applies by then, which makes it 01:30:05 local, an hour earlier on the clock
            // than the centre and without the mark.
            EXPECT_NE(std::string::npos, str.find("2023-11-13T01:30:05")) << str;
        }
    }
    // The checks in the loop run on a matching request alone; without this line a task request
    // that was never sent would pass unnoticed.
    EXPECT_TRUE(bSeen);
    m_pPane->OnStopPlay();
    // LastCreate searches for this centre by its text, so it has to be back before the TCP part.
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
    const size_t nBoxes = BoxTexts().size();
    m_pPane->OnStartPlay();
    ASSERT_EQ(nBoxes + 1, BoxTexts().size());
    EXPECT_NE(std::string::npos, BoxTexts().back().find("没有录像")) << BoxTexts().back();
    EXPECT_FALSE(m_pPane->IsTaskValid());
    EXPECT_EQ(std::string(), LastCreate());
    EXPECT_EQ(nBoxes, BoxTexts().size() - 1);
}

// Follows the progress poll through its ways to end: a held axis drops positions, "over" stops
// silently, "allfail" stops with a message, and a query that fails stops without one.
TEST_F(PlaybackPaneTest, ProgressMovesStopsAndIsHeldWhileDragging)
{
    m_bBoxesExpected = true;
    // the generation whose tasks the client starts: the position moves
    Login(false, true);
    m_pPane->OnBindChn(1);
    m_pPane->OnBindChn(2);
    QSignalSpy tProgress(m_pPane.get(), SIGNAL(SignalUpdatePlayProgress(QString)));
    m_pPane->OnStartPlay();
    ASSERT_TRUE(WaitAllPlaying());
    // More than one signal is needed to show that the poll repeats and did not just report once at
    // the start.
    ASSERT_TRUE(QTest::qWaitFor([&tProgress]() { return tProgress.count() > 1; }, kWaitMs));
    EXPECT_TRUE(tProgress.last().at(0).toString().startsWith("2023-07-05"))
        << tProgress.last().at(0).toString().toStdString();

    // the axis held by the mouse: positions are dropped
    m_pPane->Seek(true, 0);
    ASSERT_TRUE(m_pPane->IsDragTimeAxis());
    const int nHeld = tProgress.count();
    // Four poll periods pass without a new position. Stopping must also release the hold, or the
    // next play would show no progress.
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
    // One task was destroyed by the stop above and one by the end of the section. The bindings
    // stay, so the same channels can be started again.
    EXPECT_EQ(2u, Count("Destroy"));
    for (CPlaybackPlayWnd *pWnd : Bound()) {
        EXPECT_EQ(0u, pWnd->m_dwDecHandle);
    }
    EXPECT_EQ(2, m_pPane->Bindings().size());
    EXPECT_TRUE(BoxTexts().empty());

    // a start the recorder reports failed
    ASSERT_TRUE(s_pRec->ClearMisbehaviours());
    // After the reset the recorder is given its media and recordings again, and the client logs
    // out and in, so that the next part starts from the same conditions as the first.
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
    ASSERT_EQ(1u, BoxTexts().size());
    EXPECT_NE(std::string::npos, BoxTexts()[0].find("all failed.")) << BoxTexts()[0];

    // a failed query stops too
    m_pPane->OnStartPlay();
    ASSERT_TRUE(WaitAllPlaying());
    ASSERT_GT(s_pRec->Misbehave("/nvrcgi/record/PlayTask/QueryProg", "statuscode", {{"code", 206}}), 0);
    ASSERT_TRUE(QTest::qWaitFor([this]() { return !m_pPane->IsTaskValid(); }, kWaitMs));
    EXPECT_EQ(0u, Bound().front()->m_dwDecHandle);
    // The count is still the one from "allfail": the failed query ended play without adding a
    // message.
    EXPECT_EQ(1u, BoxTexts().size());
}

// Here the pane holds no task of its own. Each tile creates one of the by_time kind, so ids differ
// and tearing down one tile leaves the others decoding.
TEST_F(PlaybackPaneTest, FileByFileGivesEveryTileItsTask)
{
    Login(true);
    m_pPane->OnBindChn(1);
    m_pPane->OnBindChn(2);
    m_pPane->OnStartPlay();
    ASSERT_TRUE(WaitAllPlaying());
    EXPECT_FALSE(m_pPane->IsTaskValid());
    // Counts the creates of the by_time kind rather than all creates, so a shared task made by
    // mistake would not be taken for a tile's task.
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
    // The torn down tile loses its decoder but keeps its channel, so its place in the grid stays
    // assigned.
    EXPECT_EQ(2, pTorn->m_nChnId);
    EXPECT_NE(0u, Bound()[0]->m_dwDecHandle);
    EXPECT_NE(0u, Bound()[2]->m_dwDecHandle);
    EXPECT_EQ(1u, Count("Destroy"));
}

// Switches a running pane between one shared task and one task per tile. The counts of Create and
// Destroy are cumulative and show at each step who owned the tasks.
TEST_F(PlaybackPaneTest, SyncModeChangeRestartsInTheOtherWay)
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
    // One shared task before the change plus one for each of the two tiles makes three; channel 3
    // joining later makes four.
    EXPECT_EQ(3u, Count("Create"));
    m_pPane->OnBindChn(3);
    ASSERT_TRUE(WaitAllPlaying());
    EXPECT_EQ(4u, Count("Create"));
    const auto vCreate = s_pRec->Requests("/nvrcgi/record/PlayTask/Create");
    // Starts at 1 because entry 0 is the shared task from before the change, which is of a
    // different kind.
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
    // Two were destroyed so far, the shared one and that of the torn down tile. Going back
    // destroys those of the two tiles still playing, which makes four; the torn down tile has none
    // left to destroy.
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

// Sound, frame and picture follow the selected tile. The sound is read from the decoding library's
// trace, the frame from the pixels of a screenshot and the full screen size from the X server.
TEST_F(PlaybackPaneTest, SelectionMovesTheSoundAndTheFrameAndFullScreenComesBack)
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
    // The last two volume calls are compared, so two must exist. The old tile is silenced first
    // and the new one raised after it; the closing bracket after dwVol=0 makes sure that the value
    // is exactly zero.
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
    // The frame is drawn by the pane around the tile, not by the tile itself, so the probe sits
    // one pixel left of it. It is 20 pixels down to stay clear of the corner.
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
    // Exactly one further stream start: going to full screen restarts the selected tile's stream
    // for the new window and leaves the other tile alone.
    EXPECT_EQ(nStarts + 1, TraceLines("DEC_StartPlayRtspTcp").size());
    ASSERT_TRUE(QTest::qWaitFor([pSecond]() { return pSecond->m_bRtspReady && pSecond->m_bRendering.load(); },
                                kWaitMs));
    QTest::qWait(1000);
    const TShot full = Screenshot(static_cast<uint32_t>(NativeOf(pSecond)), "playback-playpane-fullscreen");
    EXPECT_GT(LitPixels(full), tScreen.width() * tScreen.height() / 3) << full.strPng;

    QTest::mouseDClick(pSecond, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Both conditions are needed: isWindow() turns false when the tile is a child again, while the
    // X window may still have the size of the screen at that moment.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !pSecond->isWindow() && XGeometry(pSecond) == tTile; },
                                kWaitMs))
        << XGeometry(pSecond).width();
}

// A new date ends the old task and starts another at the axis centre, here kDay2 + 5. The text of
// that time must be in the last address request, which shows that the pane read the moved axis and
// not its earlier position.
TEST_F(PlaybackPaneTest, DateChangeRestartsOnTheNewDay)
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

// One step of a control table: what the pane is asked, what goes to the device, what it then reports.
struct TCtrlStep {
    // The extra command from this call is the first entry of vSent, because the log is read after
    // both calls. A row with 7 and PLAYCTRL_FAST sends "4xfast" and then "8xfast".
    int nSpeedFirst;  // SetPlaySpeed before the code, 0 for none
    // Zero selects OnStartPlay instead of VcrCtrl, so a control code of value 0 could not be
    // written in a row.
    int ePlayCtrl;    // 0: the start button
    std::vector<std::string> vSent;
    // The state as numbered by PaneState, after the whole step.
    int nState;
    // Speed step after the command: 5 is normal and each step doubles or halves, so 6 is 2x, 8 is
    // 8x and 4 is half speed. On a recorder the steps seen run from 1 to 11, on a camera from 2 to
    // 8, and going past either end returns to 5.
    int nSpeed;
};

// The rows form one sequence: each starts from the state and speed that the row before it left, so
// a row cannot be moved or removed alone. Speeds of 8x and 64x ask for the frame mode "intra"
// while 2x and 4x keep "all". A step beyond 64x fast or 16x slow goes back to "normal".
const std::vector<TCtrlStep> kRecorderSteps = {
    {0, PLAYCTRL_PAUSE, {"pause|false|all||"}, 2, 5},
    {0, PLAYCTRL_PLAY, {"resume|false|all||"}, 1, 5},
    {0, PLAYCTRL_FAST, {"2xfast|false|all||"}, 1, 6},
    {7, PLAYCTRL_FAST, {"4xfast|false|all||", "8xfast|false|intra||"}, 1, 8},
    {11, PLAYCTRL_FAST, {"64xfast|false|intra||", "normal|false|all||"}, 1, 5},
    {1, PLAYCTRL_SLOW, {"16xslow|false|all||", "normal|false|all||"}, 1, 5},
    {0, PLAYCTRL_SKIPB, {"skipb|false|all|30000|"}, 1, 5},
    {0, PLAYCTRL_SKIPF, {"skipf|false|all|30000|"}, 1, 5},
    {0, PLAYCTRL_PAUSE, {"pause|false|all||"}, 2, 5},
    // backwards while paused: resume first
    {0, PLAYCTRL_REVERSE, {"resume|false|all||", "normal|true|all||"}, 3, 5},
    // pause while backwards is code 6, backwards again code 7
    {0, PLAYCTRL_REVERSE, {"pause|true|all||"}, 4, 5},
    {0, PLAYCTRL_REVERSE, {"resume|true|all||"}, 3, 5},
    // forward out of backwards: resume forward, then the speed
    {0, PLAYCTRL_PLAY, {"resume|false|all||", "normal|false|all||"}, 1, 5},
    {0, PLAYCTRL_FRAME, {"frame|false|all||"}, 5, 5},
    // the start button: resume after a frame or a pause, pause while playing
    {0, 0, {"resume|false|all||"}, 1, 5},
    {0, 0, {"pause|false|all||"}, 2, 5},
    {0, 0, {"resume|false|all||"}, 1, 5},
};

// The camera's control request carries a fixed time unless it seeks.
const std::vector<TCtrlStep> kCameraSteps = {
    {0, PLAYCTRL_PAUSE, {"pause|rate_1|2014-08-08T09:51:12"}, 2, 5},
    {0, PLAYCTRL_PLAY, {"continue|rate_1|2014-08-08T09:51:12"}, 1, 5},
    {8, PLAYCTRL_FAST, {"rate|rate8|2014-08-08T09:51:12", "rate|rate1|2014-08-08T09:51:12"}, 1, 5},
    {2, PLAYCTRL_SLOW, {"rate|rate1_8|2014-08-08T09:51:12", "rate|rate1|2014-08-08T09:51:12"}, 1, 5},
    {0, PLAYCTRL_SLOW, {"rate|rate1_2|2014-08-08T09:51:12"}, 1, 4},
    {0, 0, {"pause|rate_1|2014-08-08T09:51:12"}, 2, 4},
};

// Plays the same recorder table in three ways and then the camera's. The camera has to stay last,
// because nothing switches the device back to a recorder and a way that finds a login present
// keeps using it.
TEST_F(PlaybackPaneTest, ControlTableOverTheWaysOfPlaying)
{
    const struct {
        const char *szWay;
        const std::vector<TCtrlStep> *pvSteps;
    } atWay[] = {{"shared", &kRecorderSteps}, {"sync", &kRecorderSteps}, {"segment", &kRecorderSteps},
                 {"camera", &kCameraSteps}};
    for (const auto &tWay : atWay) {
        SCOPED_TRACE(tWay.szWay);
        const std::string strWay = tWay.szWay;
        if (strWay == "camera") {
            // The kind of device is settled at login, so the recorder's session is closed before
            // the state changes and a new one is opened after it.
            ClientLogout(m_dwLogin);
            m_dwLogin = 0;
            ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
            ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwLogin));
            ASSERT_TRUE(CDataMgr::GetInstance()->IsCameraSession());
            m_tToolBar.m_dwMid = QDateTime(QDate(2014, 8, 8), QTime(9, 55, 0)).toTime_t();
        } else if (m_dwLogin == 0) {
            Login(false, true);
        }
        PBDATAMGR->SetSyncMode(strWay == "sync");
        if (strWay == "segment") {
            PBDATAMGR->m_nSearchMode = PBSEARCH_SEGMENT;
            m_tToolBar.m_dwMid = kSegDay + 5;
            // Channel 1 in four parts, started at once. Four tiles play, yet each command in the
            // table is expected once, because it goes to the selected tile.
            m_pPane->OnSegInfoChanged(1, 4, true);
        } else {
            m_pPane->OnBindChn(1);
            m_pPane->OnStartPlay();
        }
        ASSERT_TRUE(WaitAllPlaying());
        // Discards the commands of the start, so that the first row is compared with its own
        // alone.
        NewControls();
        for (const TCtrlStep &t : *tWay.pvSteps) {
            SCOPED_TRACE(t.ePlayCtrl);
            if (t.nSpeedFirst != 0) {
                m_pPane->SetPlaySpeed(t.nSpeedFirst);
            }
            if (t.ePlayCtrl == 0) {
                m_pPane->OnStartPlay();
            } else {
                m_pPane->VcrCtrl(t.ePlayCtrl);
            }
            EXPECT_EQ(t.vSent, NewControls());
            EXPECT_EQ(t.nState, PaneState());
            EXPECT_EQ(t.nSpeed, m_pPane->GetPlaySpeed());
            if (strWay == "sync") {
                // the tile follows the pane
                EXPECT_EQ(t.nSpeed, m_pPane->GetSelPlayWnd()->GetPlaySpeed());
            }
        }
        // Restores bindings, search mode and axis centre for the next way, since these outlive one
        // pass of the loop.
        m_pPane->StopAndUnbindAll();
        PBDATAMGR->m_nSearchMode = PBSEARCH_TIME;
        m_tToolBar.m_dwMid = kDay1 + 5;
    }
    PBDATAMGR->SetSyncMode(false);
}

// Going backwards while paused takes two commands, a resume and then the reverse speed. When the
// resume is refused the second must not follow, and the pane stays paused (2) with one message.
TEST_F(PlaybackPaneTest, RefusedResumeEndsTheBackwardsCommand)
{
    m_bBoxesExpected = true;
    Login(false, true);
    m_pPane->OnBindChn(1);
    m_pPane->OnStartPlay();
    ASSERT_TRUE(WaitAllPlaying());
    m_pPane->VcrCtrl(PLAYCTRL_PAUSE);
    NewControls();
    ASSERT_GT(s_pRec->Misbehave("/nvrcgi/record/PlayTask/VcrCtrl", "statuscode", {{"code", 206}, {"times", 1}}), 0);
    m_pPane->VcrCtrl(PLAYCTRL_REVERSE);
    EXPECT_EQ(std::vector<std::string>({"resume|false|all||"}), NewControls());
    ASSERT_EQ(1u, BoxTexts().size());
    EXPECT_FALSE(BoxTexts()[0].empty());
    EXPECT_EQ(2, PaneState());
}

// With a task per tile a jump is sent as a seek to centre minus or plus 30 s. The centre is kDay1
// + 30 and stays there, because nothing moves the fake axis, so both targets are counted from it:
// kDay1 and kDay1 + 60, not kDay1 + 30 after the first jump.
TEST_F(PlaybackPaneTest, FileByFileJumpsAreSeeksAroundTheCentre)
{
    Login(true, true);
    m_pPane->OnBindChn(1);
    m_tToolBar.m_dwMid = kDay1 + 30;
    m_pPane->OnStartPlay();
    ASSERT_TRUE(WaitAllPlaying());
    NewControls();
    char szTime[NET_TIME_TEXT_LEN];
    for (const auto &t : {std::make_pair(PLAYCTRL_SKIPB, kDay1), std::make_pair(PLAYCTRL_SKIPF, kDay1 + 60)}) {
        m_pPane->VcrCtrl(t.first);
        CFakeToolBar::SecToText(t.second, szTime);
        const auto v = NewControls();
        ASSERT_EQ(1u, v.size()) << t.first;
        EXPECT_EQ("drag|false|all||" + std::string(szTime), v[0]);
    }
}

// Covers when a seek is sent: not during a drag without a time, not outside the chosen event, and
// with the summer mark at the repeated hour. The last seek also shows that a recorder is sent a
// time at which it has no recording.
TEST_F(PlaybackPaneTest, SeekDragRefusalsAndTheSummerMark)
{
    Login(false, true);
    m_pPane->OnBindChn(1);
    QSignalSpy tProgress(m_pPane.get(), SIGNAL(SignalUpdatePlayProgress(QString)));
    m_pPane->OnStartPlay();
    ASSERT_TRUE(WaitAllPlaying());
    NewControls();
    char szTime[NET_TIME_TEXT_LEN];

    // a drag holds the display and sends nothing until it ends at a time
    m_pPane->Seek(true, 0);
    EXPECT_TRUE(NewControls().empty());
    const int nHeld = tProgress.count();
    QTest::qWait(1000);
    EXPECT_EQ(nHeld, tProgress.count());
    m_pPane->Seek(true, kDay1 + 20);
    CFakeToolBar::SecToText(kDay1 + 20, szTime);
    EXPECT_EQ(std::vector<std::string>({"drag|false|all||" + std::string(szTime)}), NewControls());
    EXPECT_FALSE(m_pPane->IsDragTimeAxis());
    // Positions are reported again once the drag has ended at a time.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return tProgress.count() > nHeld; }, kWaitMs));

    // in an event result, only inside the result
    struct CLeft : public IPlaybackLeftPane {
        // Stands in for the selected event: it starts at kDay1 + 10 and its duration of 20000 is
        // in milliseconds, so it ends at kDay1 + 30. Seeks to 9 and 31 are refused, while 30 shows
        // that the end itself still belongs to it.
        bool GetEventRecItemInfo(int *pnChnId, TNetChnRecItem *ptItem) override
        {
            *pnChnId = 1;
            memset(ptItem, 0, sizeof(*ptItem));
            CFakeToolBar::SecToText(kDay1 + 10, ptItem->szStartTime);
            ptItem->dwDuration = 20000;
            return true;
        }
        bool GetLockRecItemInfo(int *pnChnId, TNetChnRecItem *ptItem) override
        {
            return GetEventRecItemInfo(pnChnId, ptItem);
        }
        bool GetRecTagInfo(TNetRecTagInfo *) override { return false; }
    } tLeft;
    PBDATAMGR->SetPlaybackLeftPane(&tLeft);
    PBDATAMGR->m_nSearchMode = PBSEARCH_FILTER;
    PBDATAMGR->m_nFilterType = PBFILTER_EVENT;
    m_pPane->Seek(false, kDay1 + 31);
    m_pPane->Seek(false, kDay1 + 9);
    EXPECT_TRUE(NewControls().empty());
    m_pPane->Seek(false, kDay1 + 30);
    EXPECT_EQ(1u, NewControls().size());
    PBDATAMGR->m_nSearchMode = PBSEARCH_TIME;
    // The data manager holds a plain pointer to a local object, so it is taken back before the
    // object goes out of scope.
    PBDATAMGR->SetPlaybackLeftPane(nullptr);
    m_pPane->OnStopPlay();

    // the first pass of the repeated hour carries the mark on a recorder
    CSummerTimeMgr::GetInstance()->UpdateSummerInfo(2023);
    const uint32_t dwDst = 1698539405;  // 2023-10-29 02:30:05 local, summer time
    m_pPane->OnStartPlay();
    ASSERT_TRUE(WaitAllPlaying());
    NewControls();
    m_pPane->Seek(false, dwDst);
    const auto v = NewControls();
    ASSERT_EQ(1u, v.size());
    EXPECT_EQ("drag|false|all||2023-10-29T02:30:05 DST", v[0]);
}

// On a camera a seek is sent when the axis has a recording there and play is not paused. With the
// limit at centre + 60, the seek to + 100 is dropped, + 10 is sent, and + 20 is dropped because of
// the pause.
TEST_F(PlaybackPaneTest, CameraSeeksOnlyIntoRecordingsAndNotWhilePaused)
{
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwLogin));
    const uint32_t dwMid = QDateTime(QDate(2014, 8, 8), QTime(9, 55, 0)).toTime_t();
    m_tToolBar.m_dwMid = dwMid;
    struct CAxis : public CFakeToolBar {
        // Reports a recording for any range that begins before the limit; the limit is 0 until the
        // test sets it, so nothing counts as recorded at first.
        bool HasRecInRange(uint32_t dwBegin, uint32_t) override { return dwBegin < m_dwLimit; }
        uint32_t m_dwLimit = 0;
    } tAxis;
    // The pane will read its centre from this axis instead of the fixture's, so the centre must be
    // set here as well.
    tAxis.m_dwMid = dwMid;
    tAxis.m_dwLimit = dwMid + 60;
    PBDATAMGR->SetPlaybackToolBar(&tAxis);
    m_pPane->OnBindChn(1);
    m_pPane->OnStartPlay();
    ASSERT_TRUE(WaitAllPlaying());
    NewControls();
    m_pPane->Seek(false, dwMid + 100);
    EXPECT_TRUE(NewControls().empty());
    m_pPane->Seek(false, dwMid + 10);
    EXPECT_EQ(1u, NewControls().size());
    m_pPane->VcrCtrl(PLAYCTRL_PAUSE);
    NewControls();
    m_pPane->Seek(false, dwMid + 20);
    EXPECT_TRUE(NewControls().empty());
    m_pPane->StopAndUnbindAll();
    // Puts the fixture's axis back while the local one still exists, after the pane has stopped
    // using it.
    PBDATAMGR->SetPlaybackToolBar(&m_tToolBar);
}

// With the recorder's clock set by hand the positions can be compared exactly. The clock stands
// still between steps, so a speed change or a seek takes effect at a known moment however long the
// test takes to run.
TEST_F(PlaybackPaneTest, ProgressFollowsTheSpeedAndTheSeek)
{
    // the recorder's clock is moved by hand
    const int64_t llClock = 1700000000000;
    ASSERT_TRUE(s_pRec->SetState({{"playback", {{"clock_ms", llClock}}}}));
    Login(false, true);
    m_pPane->OnBindChn(1);
    QSignalSpy tProgress(m_pPane.get(), SIGNAL(SignalUpdatePlayProgress(QString)));
    m_pPane->OnStartPlay();
    ASSERT_TRUE(WaitAllPlaying());
    auto Shown = [&]() {
        // The first 19 characters are date and time to the second, without the fraction. With no
        // signal yet the date is invalid and toTime_t gives the largest unsigned value, which
        // matches no expected position.
        const QString str = tProgress.isEmpty() ? QString() : tProgress.last().at(0).toString();
        return QDateTime::fromString(str.left(19), "yyyy-MM-ddThh:mm:ss").toTime_t();
    };
    // the next poll after a move of the clock
    auto After = [&](int64_t llMs) {
        EXPECT_TRUE(s_pRec->SetState({{"playback", {{"clock_ms", llMs}}}}));
        tProgress.clear();
        // Waits for the second signal, because the first may come from a poll that was answered
        // before the clock moved.
        EXPECT_TRUE(QTest::qWaitFor([&]() { return tProgress.count() >= 2; }, kWaitMs));
        return Shown();
    };
    const uint32_t dwStart = After(llClock);
    EXPECT_EQ(dwStart + 4, After(llClock + 4000));
    m_pPane->VcrCtrl(PLAYCTRL_FAST);
    // 4 s at normal speed and then 4 s at double speed: 4 + 8 = 12.
    EXPECT_EQ(dwStart + 12, After(llClock + 8000));
    m_pPane->Seek(false, kDay1 + 40);
    // The seek sets the position to 40 and the speed stays doubled, so the 2 s that follow add 4,
    // which gives 44.
    EXPECT_EQ(kDay1 + 44, After(llClock + 10000));
}

// A repeated section is sent to the recorder with its two times and remembered by the pane. In a
// segment the section is first fitted to the selected tile's part of the day.
TEST_F(PlaybackPaneTest, ABRepeatInTheSharedWayAndInASegment)
{
    m_bBoxesExpected = true;
    Login(false, true);
    m_pPane->OnBindChn(1);
    m_pPane->OnStartPlay();
    ASSERT_TRUE(WaitAllPlaying());
    QDateTime dtA = QDateTime::fromTime_t(kDay1 + 10);
    QDateTime dtB = QDateTime::fromTime_t(kDay1 + 20);
    ASSERT_TRUE(m_pPane->StartABPlay(dtA, dtB));
    EXPECT_TRUE(m_pPane->IsABPlay());
    const auto vAB = s_pRec->Requests("/nvrcgi/record/PlayTask/StartABPlay");
    ASSERT_EQ(1u, vAB.size());
    char szA[NET_TIME_TEXT_LEN];
    char szB[NET_TIME_TEXT_LEN];
    CFakeToolBar::SecToText(kDay1 + 10, szA);
    CFakeToolBar::SecToText(kDay1 + 20, szB);
    const std::string strBody = vAB[0].value("body", "");
    EXPECT_NE(std::string::npos, strBody.find("<StartTime>" + std::string(szA) + "</StartTime>")) << strBody;
    EXPECT_NE(std::string::npos, strBody.find("<EndTime>" + std::string(szB) + "</EndTime>")) << strBody;
    QDateTime dtGotA;
    QDateTime dtGotB;
    m_pPane->GetABTime(dtGotA, dtGotB);
    EXPECT_EQ(dtA, dtGotA);
    EXPECT_EQ(dtB, dtGotB);
    // a refused stop is only logged: no message, still repeating
    ASSERT_GT(s_pRec->Misbehave("/nvrcgi/record/PlayTask/StopABPlay", "statuscode", {{"code", 206}, {"times", 1}}), 0);
    m_pPane->StopABPlay();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(m_pPane->IsABPlay());
    // The refusal was for one request, so this second stop gets through and ends the repeat.
    m_pPane->StopABPlay();
    EXPECT_FALSE(m_pPane->IsABPlay());
    m_pPane->StopAndUnbindAll();

    // a segment: B before its start fails; a section across its edge is clamped
    PBDATAMGR->m_nSearchMode = PBSEARCH_SEGMENT;
    m_tToolBar.m_dwMid = kSegDay + 5;
    m_pPane->OnSegInfoChanged(1, 4, true);
    ASSERT_TRUE(WaitAllPlaying());
    // Selects the second quarter, which runs from kSegDay + 21600 to kSegDay + 43200; the sections
    // below are judged against that part.
    ClickWnd(Bound()[1]);
    dtA = QDateTime::fromTime_t(kSegDay + 100);
    dtB = QDateTime::fromTime_t(kSegDay + 200);
    EXPECT_FALSE(m_pPane->StartABPlay(dtA, dtB));
    dtA = QDateTime::fromTime_t(kSegDay + 21000);
    dtB = QDateTime::fromTime_t(kSegDay + 21700);
    ASSERT_TRUE(m_pPane->StartABPlay(dtA, dtB));
    // StartABPlay writes the fitted times back through its arguments. A at 21000 lies before the
    // quarter and moves to its start at 21600, while B at 21700 lies inside and is kept.
    EXPECT_EQ(QDateTime::fromTime_t(kSegDay + 21600), dtA);
    EXPECT_EQ(QDateTime::fromTime_t(kSegDay + 21700), dtB);
    EXPECT_TRUE(m_pPane->IsABPlay());
    EXPECT_TRUE(BoxTexts().empty());
    PBDATAMGR->m_nSearchMode = PBSEARCH_TIME;
}

// Splits a local day into equal parts, one tile each, and then splits the selected part again
// until it gets too short.
TEST_F(PlaybackPaneTest, SegmentsSplitTheDayAndReSplit)
{
    Login(false, true);
    PBDATAMGR->m_nSearchMode = PBSEARCH_SEGMENT;
    // Not at midnight on purpose: the parts must start at the beginning of the day and not at the
    // axis centre.
    m_tToolBar.m_dwMid = kSegDay + 5000;
    QSignalSpy tBind(m_pPane.get(), SIGNAL(SignalBindChange()));

    // a count while idle only lays out
    m_pPane->OnSegInfoChanged(1, 4, false);
    EXPECT_EQ(21600, m_pPane->SegLength());
    EXPECT_EQ(4, m_pPane->Bindings().size());
    EXPECT_FALSE(m_pPane->IsSegPlaying());
    EXPECT_EQ(0u, Count("Create"));
    EXPECT_EQ(1, tBind.count());

    // a restart: each of the four tiles plays its own quarter
    m_pPane->OnSegInfoChanged(1, 4, true);
    ASSERT_TRUE(WaitAllPlaying());
    EXPECT_TRUE(m_pPane->IsSegPlaying());
    EXPECT_EQ(4u, Count("Create"));
    const auto vUrl = s_pRec->Requests("/nvrcgi/record/GetRtspUrlReplay");
    // One address request per tile in tile order, which the loop relies on when it matches request
    // i with part i. The request carries the start of the part, not the centre.
    ASSERT_EQ(4u, vUrl.size());
    for (int i = 0; i < 4; i++) {
        char szStart[NET_TIME_TEXT_LEN];
        CFakeToolBar::SecToText(kSegDay + i * 21600, szStart);
        QDateTime dtStart;
        QDateTime dtEnd;
        m_pPane->PlayWnds().at(i)->GetSegTime(&dtStart, &dtEnd);
        EXPECT_EQ(kSegDay + i * 21600u, dtStart.toTime_t());
        EXPECT_EQ(kSegDay + (i + 1) * 21600u, dtEnd.toTime_t());
        EXPECT_NE(std::string::npos, vUrl[i].value("body", "").find(szStart)) << vUrl[i].value("body", "");
    }
    QTest::qWait(1000);
    const TShot shot = Screenshot(static_cast<uint32_t>(m_pPane->winId()), "playback-playpane-segments");
    EXPECT_GT(LitPixels(shot), 800 * 600 / 2) << shot.strPng;

    // re-splitting the selected quarter into four; only the first part starts on a recording
    m_bBoxesExpected = true;
    ClickWnd(m_pPane->PlayWnds().at(1));
    // The quarter of 21600 s becomes four parts of 5400 s, starting at 21600, 27000, 32400 and
    // 37800. The recording there lasts 60 s from 21600, so the other three tiles find none and
    // show a message each.
    m_pPane->RestartSegPlay(0, 0, true);
    EXPECT_EQ(5400, m_pPane->SegLength());
    EXPECT_TRUE(m_pPane->IsSegLongEnough());
    QDateTime dtStart;
    QDateTime dtEnd;
    m_pPane->PlayWnds().at(0)->GetSegTime(&dtStart, &dtEnd);
    EXPECT_EQ(kSegDay + 21600u, dtStart.toTime_t());
    EXPECT_EQ(kSegDay + 21600u + 5400u, dtEnd.toTime_t());
    EXPECT_EQ(3u, BoxTexts().size());

    // again and again, down to parts too short to split
    const int anLen[] = {1350, 337, 84};
    for (int nLen : anLen) {
        m_pPane->RestartSegPlay(0, 0, true);
        EXPECT_EQ(nLen, m_pPane->SegLength());
    }
    EXPECT_FALSE(m_pPane->IsSegLongEnough());
    const size_t nCreate = Count("Create");
    // At 84 s a further split is refused: the length stays and no task is created. The split at
    // 337 s still went through, so the limit lies between the two.
    m_pPane->RestartSegPlay(0, 0, true);
    EXPECT_EQ(84, m_pPane->SegLength());
    EXPECT_EQ(nCreate, Count("Create"));
    PBDATAMGR->m_nSearchMode = PBSEARCH_TIME;
}

// The page sends channel, number of parts and whether to restart. While idle a changed number lays
// out the grid, while playing it restarts, and a double click on a channel restarts in either case
// tested here.
TEST_F(PlaybackPaneTest, SegmentPageLaysOutWhileIdleAndRestartsOnADoubleClick)
{
    Login(false, true);
    // The page needs to know whether the pane is playing segments, so the pane is registered
    // before the page is created and removed again at the end, as the pointer does not own it.
    CDataMgr::GetInstance()->m_pPlaybackPlayPane = m_pPane.get();
    CSegPlaybackDlg dlg;
    QObject::connect(&dlg, &CSegPlaybackDlg::SignalSegInfoChanged, m_pPane.get(), &CPlaybackPlayPane::OnSegInfoChanged);
    QSignalSpy tInfo(&dlg, SIGNAL(SignalSegInfoChanged(int, int, bool)));
    dlg.OnLoginFinish();
    dlg.resize(240, 400);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // the recorder's four at most, four chosen; a row per channel
    ASSERT_EQ(4, dlg.m_comboSegNum->count());
    EXPECT_EQ(4, dlg.m_comboSegNum->currentData().toInt());
    ASSERT_EQ(16, dlg.m_listwidgetChnList->count());
    EXPECT_EQ(0, dlg.m_listwidgetChnList->currentRow());
    EXPECT_TRUE(dlg.m_listwidgetChnList->item(0)->text().startsWith("D1 "));
    // 256 is Qt::UserRole, where the row keeps its channel number apart from the text shown.
    EXPECT_EQ(1, dlg.m_listwidgetChnList->item(0)->data(256).toInt());

    // only in segment mode
    dlg.Refresh();
    EXPECT_EQ(0, tInfo.count());
    PBDATAMGR->m_nSearchMode = PBSEARCH_SEGMENT;
    m_tToolBar.m_dwMid = kSegDay + 5;
    dlg.Refresh();
    ASSERT_EQ(1, tInfo.count());
    EXPECT_EQ(QVariantList({1, 4, false}), tInfo.last());
    EXPECT_EQ(4, m_pPane->Bindings().size());

    // a count while idle lays out only
    dlg.m_comboSegNum->setCurrentIndex(1);
    // Index 1 stands for two parts, so a part is half a day, 43200 s. The third argument is false
    // because nothing plays yet.
    EXPECT_EQ(QVariantList({1, 2, false}), tInfo.last());
    EXPECT_EQ(43200, m_pPane->SegLength());
    EXPECT_EQ(0u, Count("Create"));

    // a double click on a channel restarts
    QListWidget *pList = dlg.m_listwidgetChnList;
    // The rectangle is in the coordinates of the viewport, so the mouse events are sent there and
    // not to the list itself.
    const QRect rc = pList->visualItemRect(pList->item(0));
    // the view takes a double click only on the row it saw pressed
    QTest::mousePress(pList->viewport(), Qt::LeftButton, Qt::NoModifier, rc.center());
    QTest::mouseRelease(pList->viewport(), Qt::LeftButton, Qt::NoModifier, rc.center());
    QTest::mouseDClick(pList->viewport(), Qt::LeftButton, Qt::NoModifier, rc.center());
    EXPECT_EQ(QVariantList({1, 2, true}), tInfo.last());
    EXPECT_EQ(2u, Count("Create"));
    ASSERT_TRUE(WaitAllPlaying());

    // while it plays: a count restarts, another channel picked says nothing
    dlg.m_comboSegNum->setCurrentIndex(3);
    EXPECT_EQ(QVariantList({1, 4, true}), tInfo.last());
    // Two tasks from the double click and four from the restart in four parts.
    EXPECT_EQ(6u, Count("Create"));
    const int nSignals = tInfo.count();
    pList->setCurrentRow(2);
    EXPECT_EQ(nSignals, tInfo.count());
    m_pPane->StopAndUnbindAll();
    PBDATAMGR->m_nSearchMode = PBSEARCH_TIME;
    CDataMgr::GetInstance()->m_pPlaybackPlayPane = nullptr;
}

// Snapshot, clip and zoom act on the selected tile and do nothing without one. The second tile is
// selected, so a tool that went to the first one would be noticed.
TEST_F(PlaybackPaneTest, ToolsGoToTheSelectedTile)
{
    m_bBoxesExpected = true;
    // nothing selected: the tools do nothing
    m_pPane->Snap();
    m_pPane->StopClip();
    m_pPane->StartDigitalZoom();
    EXPECT_TRUE(BoxTexts().empty());
    Login(false);
    m_pPane->OnBindChn(1);
    m_pPane->OnBindChn(2);
    m_pPane->OnStartPlay();
    ASSERT_TRUE(WaitAllPlaying());
    CPlaybackPlayWnd *pSecond = Bound()[1];
    ClickWnd(pSecond);
    // The decoder handle identifies the tile in the library's trace, where the last snapshot must
    // name it.
    const std::string strH = std::to_string(pSecond->m_dwDecHandle);
    m_pPane->Snap();
    ASSERT_EQ(1u, BoxTexts().size());
    EXPECT_NE(std::string::npos, BoxTexts()[0].find("抓拍成功")) << BoxTexts()[0];
    EXPECT_NE(std::string::npos, TraceLines("DEC_LocalSnapshot").back().find("dwHandle=" + strH));
    m_pPane->StartClip();
    EXPECT_TRUE(m_pPane->IsClipping());
    EXPECT_FALSE(Bound()[0]->IsClipping());
    m_pPane->StopClip();
    EXPECT_FALSE(m_pPane->IsClipping());
    m_pPane->StartDigitalZoom();
    EXPECT_TRUE(m_pPane->IsDigitalZoom());
    EXPECT_TRUE(pSecond->m_bDigitalZoom);
    m_pPane->StopDigitalZoom();
    EXPECT_FALSE(m_pPane->IsDigitalZoom());
    // The clip may have left its tip window open, and the pointer is null when there is none. It
    // is closed here so that it does not stay on screen after the test.
    if (pSecond->m_pClipTipDlg != nullptr) {
        pSecond->m_pClipTipDlg->close();
    }
}

}  // namespace
