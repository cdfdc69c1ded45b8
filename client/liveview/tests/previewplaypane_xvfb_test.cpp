// The live grid under Xvfb against the demo recorder's ten live channels and
// the decoding library: where each layout puts its windows, paging, layout
// changes, binding, selection and its muting (the library's trace), the saved
// preview read back by crudini, the layout chooser against the recorder's
// layout words, the console's dump over a real telnet session and the data
// check of the current page; real drags of channel rows and windows, the
// floating pane following its window, and the keyboard steering a PTZ
// camera. Screenshots are kept as artefacts.
#include <arpa/inet.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "chnlistitem.h"
#include "clientlogin.h"
#include "clienttestenv.h"
#include "datamgr.h"
#include "debugcmd.h"
#include "framestyledlg.h"
#include "clientresources.h"
#include "iconfont.h"
#include "localcfg.h"
#include "palvex.h"
#include "palvextestkit.h"
#include "previewleftpane.h"
#include "previewplaypane.h"
#include "previewplaywnd.h"
#include "pushbuttonex.h"
#include "recsim_suite.h"
#include "testpaths.h"
#include "ulx/debuglog.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxtelnet.h"

using namespace palvextest;

namespace {

// Waits end as soon as they are met; the bound is for a loaded two-core machine.
constexpr int kWaitMs = 30000;
// The page counts expected throughout follow from this number: a layout of n windows needs ten
// divided by n pages, rounded up. Layout 4 gives 3 pages, layout 9 gives 2 and layout 16 gives 1.
const int kChannels = 10;
// The colour of each channel's block in its loop picture (the recorder's table).
const QRgb kChnColour[kChannels + 1] = {0,        0xE02020, 0x2060E0, 0x20A040, 0xE0A000, 0x9030C0,
                                        0x00A0A0, 0xE060A0, 0x604020, 0x808080, 0xA0E020};

// The recorder, the client SDK, the data manager's thread and the decoding library are started
// once for the suite, while each test gets its own login and its own pane. Expected decoder calls
// are read from the library's trace file, which grows through the whole run, so the helpers below
// count from where the current test began.
class PlayPaneTest : public CRecSimSuite<> {
protected:
    // The order matters: the documents folder and the trace variable are in place before the code
    // that uses them starts, and the recorder runs before the SDK and the decoding library. An
    // ASSERT that fails here leaves the rest unstarted, which SetUp notices through RecorderReady.
    static void SetUpTestSuite()
    {
        EnsureQtApp();
        InitClientResources();
        ASSERT_TRUE(LoadIconFont());
        s_pDocs = new CScopedDocuments();
        s_strTrace = ArtefactDir() + "/liveview-playpane-trace.txt";
        // A trace left by an earlier run would mix its calls with those of this one, so the file
        // is removed before the library is told its path.
        remove(s_strTrace.c_str());
        setenv("PALVEX_TRACE", s_strTrace.c_str(), 1);
        // Channels 2 and 6 are given sound in the loop below. The selection and window swap tests
        // bind exactly these two, because the muting of a channel without sound would not show.
        nlohmann::json tState = ChannelsState(kChannels);
        for (auto &tChn : tState["channels"]) {
            // two channels with sound, so that muting shows
            tChn["dev"] = {{"audenc", tChn["id"] == 2 || tChn["id"] == 6 ? 1 : 0}};
        }
        // The small picture size does not disturb the colour check: ShownChannel samples at a
        // proportion of the window's size, not at a fixed pixel.
        tState["live"] = {{"sizes", {"176x144", "176x144", "176x144"}}};
        const std::string strState = ArtefactDir() + "/liveview-playpane-state.json";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file. The recorder started below therefore finds the complete state.
        std::ofstream(strState) << tState.dump();
        TRecSimOptions tOptions;
        tOptions.strStateFile = strState;
        tOptions.bPrepareLive = true;
        StartRecorder(tOptions);
        StartClientSdk();
        CDataMgr::GetInstance()->start();
        DEC_Init();
    }

    // Things go down in the reverse order of their start: decoding first, then the data manager's
    // thread, the SDK and the recorder. The scoped documents go last, since the client's settings
    // file lies there.
    static void TearDownTestSuite()
    {
        DEC_Cleanup();
        CDataMgr::GetInstance()->StopThread();
        StopClientSdk();
        StopRecorder();
        delete s_pDocs;
        s_pDocs = nullptr;
    }

    // Logs in, waits until the data manager knows the last channel, resets the settings and only
    // then makes the pane. The pane takes its first layout and its page count from the session, so
    // making it before the login data is there would give other values than the tests expect.
    void SetUp() override
    {
        ASSERT_TRUE(RecorderReady());
        // TraceLines skips the lines below the base, so the base has to be zero while the whole
        // file is counted. With 120 lines in the file and an old base of 50, the count would come
        // out as 70 and this test would see 50 lines of its predecessors.
        s_nTraceBase = 0;
        s_nTraceBase = TraceLines("").size();
        ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwLogin));
        // The wait runs Qt's event loop, so the data manager's queued work goes on meanwhile. Both
        // conditions are needed: a channel can be known and still be offline.
        ASSERT_TRUE(QTest::qWaitFor(
            []() {
                TNetNvrChnInfo tChn;
                memset(&tChn, 0, sizeof(tChn));
                return CDataMgr::GetInstance()->GetChnInfo(kChannels, &tChn) && tChn.bOnline != 0;
            },
            10000))
            << "channel 10 is not online in the data manager";
        ASSERT_EQ(kChannels, CDataMgr::GetInstance()->GetDevCap().nChnNum);
        CLocalCfgDataMgr *pCfg = CLocalCfgDataMgr::GetInstance();
        // Settings outlive a test, so they are set afresh here. The protocol must be tcp because
        // Starts counts DEC_StartPlayRtspTcp lines, and restoring is switched off so that no saved
        // preview fills the pane unasked. The two tests about the saved preview switch it on
        // themselves.
        pCfg->SetValue(LOCALCFG_PLAYPARM_PROTYPE, "tcp");
        pCfg->SetValue(LOCALCFG_PLAYPARM_PERFORMANCE, "1");
        pCfg->SetValue(LOCALCFG_PLAYPARM_RESTORELASTPREVIEW, "false");
        pCfg->SetGroupValue("PlayParm", "rtspurl", "");
        m_pPane.reset(new CPreviewPlayPane);
        // The size matters to the pixel checks: in layout 4 it leaves windows of nearly 400 by
        // 300, and the floating pane becomes 266 by 200.
        m_pPane->resize(800, 600);
        m_pPane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pPane.get()));
        QTest::qWait(20);
    }

    // The pane is destroyed before the logout, so its windows stop playing while the session still
    // exists. Tests that have already dropped the pane lose nothing, as resetting an empty pointer
    // does nothing.
    void TearDown() override
    {
        m_pPane.reset();
        ClientLogout(m_dwLogin);
    }

    // The trace's lines of this test.
    static std::vector<std::string> TraceLines(const std::string &strCall, const std::string &strWith = "")
    {
        // The file is opened anew on each call, so lines the library has written since the last
        // call are seen.
        std::ifstream in(s_strTrace);
        std::vector<std::string> v;
        std::string strLine;
        size_t nLine = 0;
        while (std::getline(in, strLine)) {
            // The line counter is stepped in the first operand, so it advances for skipped lines
            // too. The bracket appended to the call's name makes the match end where the name
            // ends, so a longer name that begins the same way does not count. An empty filter lets
            // every line pass.
            if (nLine++ >= s_nTraceBase && (strCall.empty() || strLine.find(strCall + "(") != std::string::npos) &&
                (strWith.empty() || strLine.find(strWith) != std::string::npos)) {
                v.push_back(strLine);
            }
        }
        return v;
    }

    // How often this test started the channel. The comma belongs to the pattern: without it
    // channel 1 would also match the lines of channel 10.
    static size_t Starts(int nChn)
    {
        return TraceLines("DEC_StartPlayRtspTcp", "(nChnId=" + std::to_string(nChn) + ",").size();
    }

    // How often this test stopped the decoder handle. The closing bracket keeps handle 1 from
    // matching handle 12. Callers must note the handle before the stop, since a stopped window's
    // handle reads 0.
    static size_t Stops(uint32_t dwHandle)
    {
        return TraceLines("DEC_StopPlay", "(dwHandle=" + std::to_string(dwHandle) + ")").size();
    }

    // Looks a window up by its place, not by its identity: after two windows have been swapped,
    // the same index gives the other widget. The window must already exist, as the list's at()
    // does not accept an index beyond its end.
    CPreviewPlayWnd *Wnd(int nGrid) { return m_pPane->m_listPlayWnd.at(nGrid); }

    // Binds channels first.. to the grid indexes from nGrid on.
    void BindChannels(int nGrid, int nFirstChn, int nCount)
    {
        // BindChannels(0, 1, 10) puts channel 1 into grid 0 and so on up to channel 10 in grid 9.
        // The last argument of OnBind is the stream, here stream 1.
        for (int i = 0; i < nCount; i++) {
            m_pPane->OnBind(nGrid + i, nFirstChn + i, 1);
        }
    }

    // Waits until the windows of [nFirst, nEnd) play and have shown pictures.
    ::testing::AssertionResult WaitPlaying(int nFirst, int nEnd)
    {
        // The windows are waited for one after another, and each has its own time limit. A window
        // that has switched off its own updates is taken as one whose pictures the decoder now
        // draws.
        for (int i = nFirst; i < nEnd; i++) {
            CPreviewPlayWnd *pWnd = Wnd(i);
            if (!QTest::qWaitFor([pWnd]() { return pWnd->m_bPlaying && !pWnd->updatesEnabled(); }, 30000)) {
                return ::testing::AssertionFailure() << "grid " << i << " shows no picture";
            }
        }
        // The flags can change before the picture has reached the screen. The extra half second
        // keeps a screenshot taken right afterwards from catching the old contents.
        QTest::qWait(500);
        return ::testing::AssertionSuccess();
    }

    // The channel whose colour is nearest to the picture's block in the window.
    int ShownChannel(const TShot &shot, const QRect &rc)
    {
        // The sample point lies at 14.6 percent of the width and 22.5 percent of the height, which
        // is inside the coloured block however large the window is. For a window of 400 by 300 at
        // the origin that is pixel (58, 67).
        const int nX = rc.x() + rc.width() * 146 / 1000;
        const int nY = rc.y() + rc.height() * 225 / 1000;
        // The result -1 says that the point lies outside the screenshot, while 0 says that the
        // pixel was read but resembles no channel's colour. Neither equals a channel number, so
        // both fail the comparison in a test.
        if (nX < 0 || nY < 0 || nX >= shot.nWidth || nY >= shot.nHeight) {
            return -1;
        }
        // The picture is stored row by row with three bytes to a pixel. The cast makes the index
        // arithmetic run in size_t rather than int.
        const uint8_t *p = &shot.vRgb[(static_cast<size_t>(nY) * shot.nWidth + nX) * 3];
        int nBest = -1;
        int nBestDist = 1 << 30;
        for (int c = 1; c <= kChannels; c++) {
            const int dr = p[0] - qRed(kChnColour[c]);
            const int dg = p[1] - qGreen(kChnColour[c]);
            const int db = p[2] - qBlue(kChnColour[c]);
            if (dr * dr + dg * dg + db * db < nBestDist) {
                nBestDist = dr * dr + dg * dg + db * db;
                nBest = c;
            }
        }
        // The distances are squared, so the limit of 60 is squared too, giving 3600. A pixel of
        // (214, 40, 36) is 180 away from channel 1 and counts as it. A black pixel is 14336 away
        // from its nearest colour, that of channel 8, and gives 0.
        return nBestDist < 60 * 60 ? nBest : 0;
    }

    // A new pane in a top-level window of its own, as the page holds it (a
    // child, not a window); shown, and exposed when the result is true.
    static bool PaneInHost(QWidget *pHost, QSize tSize, CPreviewPlayPane **ppPane)
    {
        // The host's layout makes the pane a child of the host, so the host deletes it unless the
        // test does so earlier. ChannelRowDroppedOnAWindowPlaysItThere relies on this being a
        // QHBoxLayout when it inserts the channel list on the left.
        auto *pLayout = new QHBoxLayout(pHost);
        pLayout->setContentsMargins(0, 0, 0, 0);
        *ppPane = new CPreviewPlayPane;
        pLayout->addWidget(*ppPane, 1);
        pHost->resize(tSize);
        // FloatingPaneFollowsItsWindow counts on the host starting at the screen's origin: it
        // expects the floating pane to shift by exactly the coordinates the host is moved to.
        pHost->move(0, 0);
        pHost->show();
        return QTest::qWaitForWindowExposed(pHost);
    }

    // A window's rectangle within the pane's top-level window.
    QRect InPane(QWidget *pWnd) { return QRect(pWnd->mapTo(m_pPane.get(), QPoint(0, 0)), pWnd->size()); }

    // The handle of the current login. The keyboard test logs out and in again within its body and
    // stores the new handle here, so that TearDown closes the right session.
    uint32_t m_dwLogin = 0;
    std::unique_ptr<CPreviewPlayPane> m_pPane;
    static inline CScopedDocuments *s_pDocs = nullptr;
    static inline std::string s_strTrace;
    // The number of trace lines written before the current test began. TraceLines leaves these
    // out.
    static inline size_t s_nTraceBase = 0;
};

// One pane goes through all the layouts in turn without any channel bound. Windows made for a
// large layout stay in the list afterwards, so the later small layouts also show that the surplus
// windows are hidden and that the floating pane comes and goes.
TEST_F(PlayPaneTest, LayoutsPlaceTheirWindows)
{
    struct TCell {
        int nGrid;
        int nRow, nCol, nRowSpan, nColSpan;
    };
    // The page count follows from the ten channels: 3 windows need 4 pages, the 2 of layout 66
    // need 5. In layout 8 the first window spans 3 by 3 cells and the other seven run down its
    // right side and along the bottom.
    const struct {
        int eStyle;
        int nWndNum;
        int nPages;
        std::vector<TCell> vCells;  // a sample of the page's windows
    } atCase[] = {
        {1, 1, 10, {{0, 0, 0, 1, 1}}},
        {4, 4, 3, {{0, 0, 0, 1, 1}, {1, 0, 1, 1, 1}, {2, 1, 0, 1, 1}, {3, 1, 1, 1, 1}}},
        {6, 6, 2, {{0, 0, 0, 2, 2}, {1, 0, 2, 1, 1}, {2, 1, 2, 1, 1}, {3, 2, 0, 1, 1}, {4, 2, 1, 1, 1}, {5, 2, 2, 1, 1}}},
        {8,
         8,
         2,
         {{0, 0, 0, 3, 3}, {1, 0, 3, 1, 1}, {2, 1, 3, 1, 1}, {3, 2, 3, 1, 1}, {4, 3, 0, 1, 1}, {7, 3, 3, 1, 1}}},
        {9, 9, 2, {{3, 1, 0, 1, 1}, {8, 2, 2, 1, 1}}},
        {16, 16, 1, {{4, 1, 0, 1, 1}, {15, 3, 3, 1, 1}}},
        {25, 25, 1, {{5, 1, 0, 1, 1}, {24, 4, 4, 1, 1}}},
        {36, 36, 1, {{6, 1, 0, 1, 1}, {35, 5, 5, 1, 1}}},
        {49, 49, 1, {{7, 1, 0, 1, 1}, {48, 6, 6, 1, 1}}},
        {64, 64, 1, {{8, 1, 0, 1, 1}, {63, 7, 7, 1, 1}}},
        {65, 3, 4, {{0, 0, 0, 1, 3}, {1, 1, 0, 1, 3}, {2, 2, 1, 1, 1}}},
        {66, 2, 5, {{0, 0, 0, 1, 1}}},
        {7, 1, 10, {{0, 0, 0, 1, 1}}},
    };
    for (const auto &t : atCase) {
        m_pPane->SetFrameStyle(static_cast<EFrameStyle>(t.eStyle));
        EXPECT_EQ(t.nWndNum, m_pPane->m_nWndNum) << t.eStyle;
        EXPECT_EQ(t.nPages, m_pPane->m_nTotalPage) << t.eStyle;
        // In layout 66 the second window sits in the floating pane, so the grid layout holds one
        // item although the page has two windows.
        const int nInGrid = t.eStyle == 66 ? 1 : t.nWndNum;
        EXPECT_EQ(nInGrid, m_pPane->m_pGridLayout->count()) << t.eStyle;
        for (const TCell &c : t.vCells) {
            // The position is asked from the layout itself and not derived from pixels, so the
            // check does not depend on spacing or rounding. A negative index means that the window
            // is not in the layout, and getItemPosition would then have nothing to report.
            const int nItem = m_pPane->m_pGridLayout->indexOf(Wnd(c.nGrid));
            ASSERT_GE(nItem, 0) << t.eStyle << " grid " << c.nGrid;
            int nRow = -1, nCol = -1, nRowSpan = -1, nColSpan = -1;
            m_pPane->m_pGridLayout->getItemPosition(nItem, &nRow, &nCol, &nRowSpan, &nColSpan);
            EXPECT_EQ(c.nRow, nRow) << t.eStyle << " grid " << c.nGrid;
            EXPECT_EQ(c.nCol, nCol) << t.eStyle << " grid " << c.nGrid;
            EXPECT_EQ(c.nRowSpan, nRowSpan) << t.eStyle << " grid " << c.nGrid;
            EXPECT_EQ(c.nColSpan, nColSpan) << t.eStyle << " grid " << c.nGrid;
        }
        // This runs over every window made so far, not just over those of the layout. After layout
        // 64 the list holds at least 64 windows, and layout 65 must leave 61 or more of them
        // hidden. Object names count from 1, grid indexes from 0.
        for (int i = 0; i < m_pPane->m_listPlayWnd.size(); i++) {
            EXPECT_EQ(i < t.nWndNum, Wnd(i)->isVisible()) << t.eStyle << " grid " << i;
            EXPECT_EQ(QString("PlayWnd%1").arg(i + 1), Wnd(i)->objectName());
        }
        EXPECT_EQ(t.eStyle == 66, m_pPane->m_pPipWndPane->isVisible()) << t.eStyle;
        if (t.eStyle == 66) {
            EXPECT_EQ(1, m_pPane->m_nPipGridId);
            EXPECT_EQ(m_pPane->m_pPipWndPane, Wnd(1)->parentWidget());
        }
    }
    // windows are never made for negative indexes
    EXPECT_EQ(nullptr, m_pPane->GetWnd(-1));
}

// Ten channels playing in layout 16, then 65, then 66: the right picture in
// each place, the windows that leave the page stopped.
TEST_F(PlayPaneTest, PlayingLayoutsShowEachChannelInItsPlace)
{
    m_pPane->OnFrameStyleChange(FRAMESTYLE_16);
    BindChannels(0, 1, kChannels);
    ASSERT_TRUE(WaitPlaying(0, kChannels));
    const uint32_t dwTopLevel = static_cast<uint32_t>(m_pPane->winId());
    TShot shot = Screenshot(dwTopLevel, "liveview-playpane-16");
    for (int i = 0; i < kChannels; i++) {
        EXPECT_EQ(i + 1, ShownChannel(shot, InPane(Wnd(i)))) << "grid " << i << " " << shot.strPng;
    }

    // The handles are copied before the layout changes, because a window that stops sets its
    // handle to 0 and the trace could no longer be searched for it.
    std::vector<uint32_t> vHandle;
    for (int i = 0; i < kChannels; i++) {
        vHandle.push_back(Wnd(i)->m_dwDecHandle.load());
    }
    m_pPane->OnFrameStyleChange(FRAMESTYLE_3_HORIZONTAL);
    for (int i = 0; i < kChannels; i++) {
        // Stopping happens inside the layout change, so the handles and the trace are checked
        // without a wait. The three windows that stay on the page must not have been stopped even
        // once, which shows that they play on without a restart.
        EXPECT_EQ(i < 3, Wnd(i)->m_dwDecHandle.load() != 0) << "grid " << i;
        EXPECT_EQ(i < 3 ? 0u : 1u, Stops(vHandle[i])) << "grid " << i;
        // all ten stay bound: four pages of three hold them
        EXPECT_EQ(i + 1, Wnd(i)->m_nChnId);
    }
    ASSERT_TRUE(WaitPlaying(0, 3));
    shot = Screenshot(dwTopLevel, "liveview-playpane-65");
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(i + 1, ShownChannel(shot, InPane(Wnd(i)))) << "grid " << i << " " << shot.strPng;
    }
    // the bands span the width; the third window sits alone in the middle
    EXPECT_GT(Wnd(0)->width(), 2 * Wnd(2)->width());
    EXPECT_GT(Wnd(2)->x(), Wnd(0)->x() + Wnd(0)->width() / 4);

    // The decoder was given this window's X id when it started. If moving the widget under another
    // parent made a new X window, the decoder would go on drawing into the old one.
    const WId tPipWnd = Wnd(1)->winId();
    m_pPane->OnFrameStyleChange(FRAMESTYLE_1_PIP);
    // moving into the floating pane keeps the X window the decoder draws in
    EXPECT_EQ(tPipWnd, Wnd(1)->winId());
    ASSERT_TRUE(WaitPlaying(0, 2));
    QWidget *pPip = m_pPane->m_pPipWndPane;
    const int nW = m_pPane->width();
    const int nH = m_pPane->height();
    // The floating pane takes a third of the pane's width and height and keeps 2 pixels from the
    // corner. For 800 by 600 that is 266 by 200 at (532, 398) within the pane, mapped to the
    // screen because the floating pane's position is given in screen coordinates.
    const QPoint tCorner = m_pPane->mapToGlobal(QPoint(nW - nW / 3 - 2, nH - nH / 3 - 2));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return pPip->geometry().topLeft() == tCorner; }, 5000))
        << pPip->geometry().x() << "," << pPip->geometry().y();
    EXPECT_EQ(QSize(nW / 3, nH / 3), pPip->size());
    QTest::qWait(500);
    shot = Screenshot(dwTopLevel, "liveview-playpane-66");
    EXPECT_EQ(1, ShownChannel(shot, InPane(Wnd(0)))) << shot.strPng;
    // the floating pane shows channel 2
    const TShot shotPip = Screenshot(static_cast<uint32_t>(Wnd(1)->winId()), "liveview-playpane-66-pip");
    EXPECT_EQ(2, ShownChannel(shotPip, Wnd(1)->rect())) << shotPip.strPng;
}

// On page p of layout 4 the grids from 4(p - 1) up to 4p - 1 are shown. With ten channels bound at
// once, the trace tells whether playing is limited to the page in view.
TEST_F(PlayPaneTest, TenChannelsInLayoutFourPageByPage)
{
    ASSERT_EQ(FRAMESTYLE_4, m_pPane->m_eFrameStyle);
    ASSERT_EQ(3, m_pPane->m_nTotalPage);
    BindChannels(0, 1, kChannels);
    ASSERT_TRUE(WaitPlaying(0, 4));
    // the windows of later pages are hidden and do not start
    for (int c = 5; c <= kChannels; c++) {
        EXPECT_EQ(0u, Starts(c)) << c;
    }
    QSignalSpy tPage(m_pPane.get(), SIGNAL(SignalPageChange(int, int)));
    // These are noted before the page changes, for the same reason as any handle that is to be
    // looked up in the trace after its stop.
    const uint32_t adwPage1[] = {Wnd(0)->m_dwDecHandle, Wnd(1)->m_dwDecHandle, Wnd(2)->m_dwDecHandle,
                                 Wnd(3)->m_dwDecHandle};
    m_pPane->OnPageChange(true);
    // No wait is needed before the checks that follow: the page change stops the four old windows
    // and starts the four new ones before it returns.
    EXPECT_EQ(2, m_pPane->m_nCurPage);
    for (uint32_t dw : adwPage1) {
        EXPECT_EQ(1u, Stops(dw));
    }
    for (int c = 5; c <= 8; c++) {
        EXPECT_EQ(1u, Starts(c)) << c;
    }
    ASSERT_TRUE(WaitPlaying(4, 8));

    m_pPane->OnPageChange(true);
    EXPECT_EQ(3, m_pPane->m_nCurPage);
    // Grids 10 and 11 carry no channel, yet the last page is laid out in full. That is why the
    // list ends up with 12 windows and not with 10.
    for (int i = 8; i < 12; i++) {
        EXPECT_GE(m_pPane->m_pGridLayout->indexOf(Wnd(i)), 0) << "grid " << i;
        EXPECT_TRUE(Wnd(i)->isVisible()) << "grid " << i;
    }
    EXPECT_EQ(12, m_pPane->m_listPlayWnd.size());
    EXPECT_EQ(1u, Starts(9));
    EXPECT_EQ(1u, Starts(10));
    ASSERT_EQ(2, tPage.count());
    EXPECT_EQ(3, tPage.at(1).at(0).toInt());
    EXPECT_EQ(3, tPage.at(1).at(1).toInt());

    // the last page has no next one
    const size_t nStartLines = TraceLines("DEC_StartPlayRtspTcp").size();
    // Both counts are taken first and compared after the refused step, so a stop followed by a
    // restart of the same channels would show as well.
    const size_t nStopLines = TraceLines("DEC_StopPlay").size();
    m_pPane->NextPage();
    EXPECT_EQ(3, m_pPane->m_nCurPage);
    EXPECT_EQ(2, tPage.count());
    EXPECT_EQ(nStartLines, TraceLines("DEC_StartPlayRtspTcp").size());
    EXPECT_EQ(nStopLines, TraceLines("DEC_StopPlay").size());

    // Three steps back from page 3 are one too many, and the page goes 3, 2, 1 and stays at 1.
    // Channel 1 has then started twice, at its binding and on the return. A third start would mean
    // that the surplus step had restarted the page.
    m_pPane->OnPageChange(false);
    m_pPane->OnPageChange(false);
    m_pPane->OnPageChange(false);
    EXPECT_EQ(1, m_pPane->m_nCurPage);
    EXPECT_EQ(2u, Starts(1));
}

// Layout 9 covers grids 0 to 17 with its two pages and layout 4 covers grids 0 to 11 with its
// three. Going from one to the other separates three outcomes: still playing, stopped but bound,
// and unbound.
TEST_F(PlayPaneTest, SmallerLayoutStopsTheLeftWindowsAndUnbindsBeyondItsPages)
{
    m_pPane->OnFrameStyleChange(FRAMESTYLE_9);
    ASSERT_EQ(2, m_pPane->m_nTotalPage);
    BindChannels(0, 1, 9);
    // Grid 13 lies on the second page of layout 9, so this binding is kept without playing. The
    // wait below covers just the nine windows in view.
    m_pPane->OnBind(13, 10, 1);
    ASSERT_TRUE(WaitPlaying(0, 9));
    std::vector<uint32_t> vHandle;
    for (int i = 0; i < 9; i++) {
        vHandle.push_back(Wnd(i)->m_dwDecHandle.load());
    }
    QSignalSpy tBind(m_pPane.get(), SIGNAL(SignalBindStateChange()));
    m_pPane->OnFrameStyleChange(FRAMESTYLE_4);
    EXPECT_EQ(FRAMESTYLE_9, m_pPane->m_eLastFrameStyle);
    // Grids 4 to 8 leave the first page but still belong to pages 2 and 3 of the new layout. Their
    // decoders stop while their channels stay bound.
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(i < 4 ? 0u : 1u, Stops(vHandle[i])) << "grid " << i;
        EXPECT_EQ(i + 1, Wnd(i)->m_nChnId) << "grid " << i;
    }
    // 4 x 3 pages: grid 13 lies beyond them
    EXPECT_EQ(0, Wnd(13)->m_nChnId);
    // One signal for the whole change, caused by grid 13 losing its channel. Windows that merely
    // stop do not count as a change of binding.
    EXPECT_EQ(1, tBind.count());

    // the same layout again touches nothing
    QSignalSpy tPage(m_pPane.get(), SIGNAL(SignalPageChange(int, int)));
    const size_t nLines = TraceLines("DEC_").size();
    m_pPane->OnFrameStyleChange(FRAMESTYLE_4);
    // The remembered last layout moves on from 9 to 4 even though the layout itself stays as it
    // was.
    EXPECT_EQ(FRAMESTYLE_4, m_pPane->m_eLastFrameStyle);
    EXPECT_EQ(0, tPage.count());
    EXPECT_EQ(1, tBind.count());
    EXPECT_EQ(nLines, TraceLines("DEC_").size());
}

// The count of SignalBindStateChange is followed through the whole test. It stands at 2 after the
// two bindings of channel 3, at 3 after grid 20, at 5 after two stream changes and at 6 after the
// unbinding.
TEST_F(PlayPaneTest, BindingShowsAChannelInOneWindow)
{
    QSignalSpy tBind(m_pPane.get(), SIGNAL(SignalBindStateChange()));
    // With two arguments OnBind takes a channel and a stream and uses the selected grid, which is
    // grid 0 in a new pane. The form with three arguments names the grid first.
    m_pPane->OnBind(3, 1);
    EXPECT_EQ(3, Wnd(0)->m_nChnId);
    ASSERT_TRUE(WaitPlaying(0, 1));
    m_pPane->SetSelGrid(1);
    m_pPane->OnBind(3, 1);
    // A channel is shown in one window at a time: binding it to grid 1 clears grid 0 and stops its
    // decoder. The two changes together are reported by a single signal.
    EXPECT_EQ(0, Wnd(0)->m_nChnId);
    EXPECT_EQ(0u, Wnd(0)->m_dwDecHandle.load());
    EXPECT_EQ(3, Wnd(1)->m_nChnId);
    EXPECT_EQ(3, m_pPane->GetSelChnId());
    EXPECT_EQ(2, tBind.count());
    ASSERT_TRUE(WaitPlaying(1, 2));

    // a grid index beyond the list makes the windows up to it
    m_pPane->OnBind(20, 5, 1);
    // Layout 4 has 12 grids on its three pages, so grid 20 is outside them all. The windows from
    // the end of the list up to index 20 are made nevertheless, and channel 5 is bound there
    // without being started.
    EXPECT_EQ(21, m_pPane->m_listPlayWnd.size());
    EXPECT_EQ(5, Wnd(20)->m_nChnId);
    EXPECT_EQ(20, Wnd(20)->m_nGridId);
    EXPECT_EQ(0u, Starts(5));

    // a stream change restarts only a window that shows
    m_pPane->OnBitstreamChange(5, 2);
    // The new stream is stored for the hidden window too, so it would be used once the window
    // starts.
    EXPECT_EQ(2, m_pPane->GetChnBitstreamId(5));
    EXPECT_EQ(0u, Starts(5));
    const uint32_t dwOld = Wnd(1)->m_dwDecHandle;
    m_pPane->OnBitstreamChange(3, 2);
    EXPECT_EQ(1u, Stops(dwOld));
    const auto vStart = TraceLines("DEC_StartPlayRtspTcp", "(nChnId=3,");
    // The three starts are the first binding in grid 0, the move to grid 1 and the change of
    // stream. The last one must carry the new stream in its address, enc2 where the earlier ones
    // asked for stream 1.
    ASSERT_EQ(3u, vStart.size());
    EXPECT_NE(std::string::npos, vStart.back().find("/live/chn3/enc2")) << vStart.back();
    EXPECT_EQ(5, tBind.count());
    // no window shows channel 7: nothing happens
    m_pPane->OnBitstreamChange(7, 2);
    EXPECT_EQ(5, tBind.count());

    // OnUnBind acts on the selected grid, which has been grid 1 since SetSelGrid. Channel 5 in
    // grid 20 must keep its binding, and a channel without a window reports stream 0.
    m_pPane->OnUnBind();
    EXPECT_EQ(0, Wnd(1)->m_nChnId);
    EXPECT_EQ(0, m_pPane->GetChnBitstreamId(3));
    EXPECT_FALSE(m_pPane->IsChnBindValid(3));
    EXPECT_TRUE(m_pPane->IsChnBindValid(5));
    EXPECT_EQ(6, tBind.count());
}

// Channels 2 and 6 are the two with sound. Grid 0 is selected at first, so channel 2 is heard
// until the click on grid 1 hands the sound over.
TEST_F(PlayPaneTest, SelectionMutesTheOldWindowAndUnmutesTheNew)
{
    m_pPane->OnBind(0, 2, 1);
    m_pPane->OnBind(1, 6, 1);
    ASSERT_TRUE(WaitPlaying(0, 2));
    const uint32_t dwOld = Wnd(0)->m_dwDecHandle;
    const uint32_t dwNew = Wnd(1)->m_dwDecHandle;
    QSignalSpy tSel(m_pPane.get(), SIGNAL(SignalSelGridChange(int, int)));
    QTest::mouseClick(Wnd(1), Qt::LeftButton);
    // The selection itself changes within the click, while the signal arrives later from the event
    // loop. The index can therefore be checked at once, but the signal has to be waited for.
    EXPECT_EQ(1, m_pPane->GetSelIndex());
    ASSERT_TRUE(tSel.wait(2000));
    EXPECT_EQ(6, tSel.at(0).at(0).toInt());
    EXPECT_EQ(1, tSel.at(0).at(1).toInt());
    const auto vOld = TraceLines("DEC_SetAudioVolume", "(dwHandle=" + std::to_string(dwOld) + ",");
    const auto vNew = TraceLines("DEC_SetAudioVolume", "(dwHandle=" + std::to_string(dwNew) + ",");
    // Each window has at least two volume calls, so the last one is what tells the present state:
    // 0 for the window that lost the selection, a volume above 0 for the one that gained it.
    ASSERT_GE(vOld.size(), 2u);
    ASSERT_GE(vNew.size(), 2u);
    EXPECT_NE(std::string::npos, vOld.back().find("dwVol=0)")) << vOld.back();
    EXPECT_NE(std::string::npos, vNew.back().find("dwVol=32767)")) << vNew.back();
    EXPECT_TRUE(m_pPane->IsSelPlaying());
    EXPECT_EQ(1, m_pPane->GetSelAudioNum());

    // one talk at a time: a call in another window refuses the selected one's
    Wnd(0)->m_nCallId = 7;
    // The call id is set by hand, so the window counts as calling without a real talk session. The
    // pane must then refuse a call from the selected window, although that one is not calling
    // itself.
    EXPECT_TRUE(Wnd(0)->IsCalling());
    EXPECT_FALSE(m_pPane->IsSelCalling());
    EXPECT_EQ(-1, m_pPane->StartCall());
    // An id of -1 means no call. It is put back so that the made-up call does not outlast this
    // check.
    Wnd(0)->m_nCallId = -1;

    // a click on the selected window selects nothing anew
    tSel.clear();
    QTest::mouseClick(Wnd(1), Qt::LeftButton);
    // The wait has to run out in full, since a late signal is just what would be wrong here.
    EXPECT_FALSE(tSel.wait(300));

    // a relayout names the selection before the page
    std::vector<std::string> vOrder;
    QObject::connect(m_pPane.get(), &CPreviewPlayPane::SignalSelGridChange, [&vOrder]() { vOrder.push_back("sel"); });
    QObject::connect(m_pPane.get(), &CPreviewPlayPane::SignalPageChange, [&vOrder]() { vOrder.push_back("page"); });
    // The two handlers above write into one list, which fixes the order between two different
    // signals. Two separate spies would give their counts but not which came first.
    m_pPane->Relayout();
    EXPECT_EQ((std::vector<std::string>{"sel", "page"}), vOrder);

    // the selected window's play state is passed on; another's is not
    QSignalSpy tState(m_pPane.get(), SIGNAL(SignalSelPlayStateChange(int, bool)));
    Wnd(0)->StopPlay(false);
    // Grid 0 is not selected, so its stop must stay unreported. StopPlay reports within the call,
    // which is why the counts are read without a wait.
    EXPECT_EQ(0, tState.count());
    Wnd(1)->StopPlay(false);
    ASSERT_GE(tState.count(), 1);
    EXPECT_EQ(6, tState.last().at(0).toInt());
    EXPECT_FALSE(tState.last().at(1).toBool());
}

// The settings file is read with crudini and not with the client's own class, so the test sees
// what is really on disk. WriteIniPreviewInfo takes 0 for the page, 1 for the layout, 2 for the
// bindings and 3 for all three.
TEST_F(PlayPaneTest, SavedPreviewPerRecorder)
{
    const std::string strIni = s_pDocs->IniPath().toStdString();
    auto Get = [&strIni](const std::string &strGroup, const std::string &strKey) {
        QString str;
        const int nRet = RunCommand(QString::fromStdString("crudini --get '" + strIni + "' '" + strGroup + "' " + strKey +
                                                          " 2>/dev/null"),
                                    &str);
        // The marker for a failed read keeps a missing key apart from a key with an empty value.
        // The check for an empty list of bindings further down depends on that difference.
        return nRet == 0 ? str.trimmed().toStdString() : std::string("<none>");
    };
    CLocalCfgDataMgr *pCfg = CLocalCfgDataMgr::GetInstance();
    // The group is named after the recorder's address, so each recorder keeps a preview of its
    // own.
    const std::string strGroup = "AutoPlay_127.0.0.1";

    // off: nothing written
    m_pPane->OnFrameStyleChange(FRAMESTYLE_9);
    m_pPane->OnBind(0, 3, 1);
    m_pPane->WriteIniPreviewInfo(3);
    EXPECT_EQ("<none>", Get(strGroup, "framestyle"));

    pCfg->SetValue(LOCALCFG_PLAYPARM_RESTORELASTPREVIEW, "true");
    m_pPane->OnBind(5, 7, 2);
    m_pPane->OnBind(9, 8, 1);  // on page 2
    m_pPane->OnPageChange(true);
    m_pPane->WriteIniPreviewInfo(3);
    // The page was turned before writing, so it is 2. Each binding is written as grid, channel and
    // stream: 5-7-2 is channel 7 with stream 2 in grid 5. Grid 9 is on the second page, and grids
    // without a channel are left out.
    EXPECT_EQ("2", Get(strGroup, "curpage"));
    EXPECT_EQ("9", Get(strGroup, "framestyle"));
    EXPECT_EQ("0-3-1|5-7-2|9-8-1", Get(strGroup, "bindinfo"));

    // each type writes its own key
    const struct {
        int eType;
        const char *pszKey;
    } atType[] = {{0, "curpage"}, {1, "framestyle"}, {2, "bindinfo"}};
    for (const auto &t : atType) {
        // The group is deleted before each round, so a key found afterwards can come from this
        // write alone.
        RunCommand(QString::fromStdString("crudini --del '" + strIni + "' " + strGroup));
        m_pPane->WriteIniPreviewInfo(t.eType);
        for (const auto &k : atType) {
            // Comparing the pointers is enough here, because both loops walk the same array and
            // equal entries share one string.
            EXPECT_EQ(k.pszKey == t.pszKey, Get(strGroup, k.pszKey) != "<none>") << t.eType << " " << k.pszKey;
        }
    }
    // no binding at all: an empty list
    for (CPreviewPlayWnd *pWnd : m_pPane->m_listPlayWnd) {
        // The windows are unbound directly, without going through the pane, since what matters is
        // that the writer finds no channel in the list.
        pWnd->Unbind();
    }
    m_pPane->WriteIniPreviewInfo(2);
    EXPECT_EQ("", Get(strGroup, "bindinfo"));

    // an IPv6 login has a group of its own
    CDataMgr *pMgr = CDataMgr::GetInstance();
    TNetLoginInfo tLogin;
    pMgr->GetLoginInfo(&tLogin);
    TNetLoginInfo tV6 = tLogin;
    // The address becomes ::1, as only its last byte is set. The changed login data is in force
    // just for the write below and is put back at once, because other requests of the client use
    // it too.
    tV6.eIpVersion = 1;
    memset(tV6.abyIPv6, 0, sizeof(tV6.abyIPv6));
    tV6.abyIPv6[15] = 1;
    pMgr->SetLoginInfo(&tV6);
    m_pPane->WriteIniPreviewInfo(1);
    pMgr->SetLoginInfo(&tLogin);
    QString strSections;
    // Given a file and no section, crudini lists the section names.
    RunCommand(QString::fromStdString("crudini --get '" + strIni + "'"), &strSections);
    // the settings file escapes the colons of a group name
    EXPECT_TRUE(strSections.contains("AutoPlay_%3A%3A1")) << strSections.toStdString();
    EXPECT_EQ("9", Get("AutoPlay_%3A%3A1", "framestyle"));

    // a camera session keeps no preview
    TNetNvrCap tCap = pMgr->GetDevCap();
    TNetNvrCap tCamera = tCap;
    tCamera.eDevClass = NET_DEVCLASS_IPC;
    pMgr->SetDevCap(&tCamera);
    // The group is removed first. Otherwise the values from the earlier steps would still be there
    // and a refused write could not be told from a real one.
    RunCommand(QString::fromStdString("crudini --del '" + strIni + "' " + strGroup));
    m_pPane->WriteIniPreviewInfo(3);
    pMgr->SetDevCap(&tCap);
    EXPECT_EQ("<none>", Get(strGroup, "curpage"));
}

// The dialog asks the recorder for its layout words in OnInitUi and hides the buttons that are not
// named. The test changes the recorder's answer, runs OnInitUi again and reads which buttons are
// left.
TEST_F(PlayPaneTest, ChooserOffersTheRecordersLayouts)
{
    auto Shown = [](CFrameStyleDlg &dlg) {
        std::vector<int> v;
        for (CPushButtonEx *pBtn : dlg.Buttons()) {
            // isHidden is asked because the dialog is not on screen yet. isVisible would be false
            // for every button until the dialog itself is shown.
            if (!pBtn->isHidden()) {
                v.push_back(pBtn->m_varData.toInt());
            }
        }
        return v;
    };
    CFrameStyleDlg dlg;
    EXPECT_EQ((std::vector<int>{1, 66, 65, 4, 6, 8, 9, 16, 25, 36, 49, 64}), Shown(dlg));
    EXPECT_EQ("toolbar", dlg.property("form").toString());
    ASSERT_TRUE(s_pRec->SetState({{"monitor", {{"cap", {{"layouts", "1,4,9,1_PIP"}}}}}}));
    dlg.OnInitUi();
    // The buttons keep the dialog's own order, not that of the recorder's list: 1_PIP comes last
    // in the answer, but its button, 66, stands second.
    EXPECT_EQ((std::vector<int>{1, 66, 4, 9}), Shown(dlg));

    ASSERT_TRUE(s_pRec->SetState({{"monitor", {{"cap", {{"layouts", "3_horizontal,1_pip,16x"}}}}}}));
    dlg.OnInitUi();
    // One of the three words is taken. 1_pip in small letters is not the word 1_PIP, and 16x is
    // not accepted as 16.
    EXPECT_EQ((std::vector<int>{65}), Shown(dlg));
    dlg.move(100, 100);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTest::qWait(100);
    const TShot shot = Screenshot(static_cast<uint32_t>(dlg.winId()), "liveview-framestyledlg-65");
    EXPECT_EQ(30, shot.nWidth);
    // the glyph's top band runs across most of the button (a missing glyph's
    // box is narrow)
    int nWidest = 0;
    // Just the upper half is searched, because the glyph of layout 65 has a full-width band at its
    // top.
    for (int y = 0; y < shot.nHeight / 2; y++) {
        int nInk = 0;
        for (int x = 0; x < shot.nWidth; x++) {
            const uint8_t *p = &shot.vRgb[(static_cast<size_t>(y) * shot.nWidth + x) * 3];
            // A pixel counts as ink when its three channels add up to less than 384, an average
            // below 128. The comparison adds 1 or 0 to the count of the row.
            nInk += p[0] + p[1] + p[2] < 3 * 128;
        }
        nWidest = std::max(nWidest, nInk);
    }
    EXPECT_GT(nWidest, 12) << shot.strPng;

    // a failed request leaves the buttons as they were
    CDataMgr *pMgr = CDataMgr::GetInstance();
    TNetLoginInfo tLogin;
    pMgr->GetLoginInfo(&tLogin);
    TNetLoginInfo tClosed = tLogin;
    // The port is stored in network byte order, hence htons. Port 1 makes the dialog's request
    // fail, and the real login data is put back right after it.
    tClosed.wPort = htons(1);
    pMgr->SetLoginInfo(&tClosed);
    dlg.OnInitUi();
    pMgr->SetLoginInfo(&tLogin);
    EXPECT_EQ((std::vector<int>{65}), Shown(dlg));

    // a click names the layout and closes the pop-up
    QSignalSpy tStyle(&dlg, SIGNAL(SignalFrameStyleChange(EFrameStyle)));
    // Buttons() also contains the hidden ones, so index 2 is the button of layout 65 in the full
    // order 1, 66, 65, although it is the one button in view.
    QTest::mouseClick(dlg.Buttons().at(2), Qt::LeftButton);
    ASSERT_EQ(1, tStyle.count());
    EXPECT_EQ(FRAMESTYLE_3_HORIZONTAL, tStyle.at(0).at(0).value<EFrameStyle>());
    EXPECT_FALSE(dlg.isVisible());
}

// Runs a shell command and returns its output. The exit code is dropped, so callers judge by the
// text.
std::string Shell(const std::string &strCmd)
{
    QString str;
    RunCommand(QString::fromStdString(strCmd), &str);
    return str.toStdString();
}

// The console runs on its own thread and asks the GUI thread for the dump, so
// the test keeps the GUI thread's events going while it waits.
TEST_F(PlayPaneTest, PreviewinfoOverTelnet)
{
    m_pPane->OnBind(0, 3, 1);
    m_pPane->OnBind(1, 4, 2);
    CDataMgr *pMgr = CDataMgr::GetInstance();
    // The console command finds the pane through this pointer. It is cleared below, before
    // TearDown destroys the pane.
    pMgr->m_pPreviewPlayPane = m_pPane.get();
    DebugLogRegist(DEBUGLOG_MOD_SCENARA, "scenara", "scenaralog");
    ScenaraStartDebugConsole();
    const u16 wPort = UlxTelPort();
    ASSERT_NE(0, wPort);
    // The process id gives tmux a server socket of its own. Test runs side by side do not meet,
    // and kill-server at the end closes this server alone.
    const std::string strTmux = "tmux -L scenarapane" + std::to_string(getpid());
    // The user's tmux configuration is left out, and the screen is made wide enough for the long
    // lines of the dump. The sleep keeps the tmux session open when telnet ends early, so its last
    // message can still be captured.
    ASSERT_EQ(0, system((strTmux + " -f /dev/null new-session -d -x 200 -y 80 'telnet 127.0.0.1 " +
                         std::to_string(wPort) + "; sleep 30'")
                            .c_str()));
    auto WaitFor = [&strTmux](const std::string &strText) {
        std::string str;
        for (int i = 0; i < 100; i++) {
            // The capture joins wrapped lines and reaches 500 lines back. Without that, a search
            // text could be split by a line break or have scrolled out of view.
            str = Shell(strTmux + " capture-pane -p -J -S -500 2>/dev/null");
            if (str.find(strText) != std::string::npos) {
                break;
            }
            QTest::qWait(100);
        }
        // The last capture is returned even when the text did not appear within about ten seconds,
        // so a failing check prints what was on the screen.
        return str;
    };
    WaitFor("Username:");
    Shell(strTmux + " send-keys Enter");
    WaitFor("Password:");
    Shell(strTmux + " send-keys Enter");
    ASSERT_NE(std::string::npos, WaitFor("->").find("->"));
    Shell(strTmux + " send-keys 'scenarasetsl 2' Enter");
    Shell(strTmux + " send-keys previewinfo Enter");
    // The dump is waited for by the text of its timer line, and the checks below read this one
    // capture. The grid lines therefore have to come before the timer line.
    const std::string str = WaitFor("checkdecinfo timer is");
    Shell(strTmux + " send-keys bye Enter");
    QTest::qWait(200);
    Shell(strTmux + " kill-server 2>/dev/null");
    // The console is stopped before the pane pointer is cleared, so no command can be running on
    // the pane while it is taken away.
    UlxQuit();
    pMgr->m_pPreviewPlayPane = nullptr;

    QFile tScreen(ArtefactPath("liveview-playpane-console.txt"));
    if (tScreen.open(QIODevice::WriteOnly)) {
        tScreen.write(str.c_str(), static_cast<qint64>(str.size()));
    }
    EXPECT_NE(std::string::npos, str.find("[CPreviewPlayPane::PrintInfo][L:")) << str;
    EXPECT_NE(std::string::npos,
              str.find("grid:0 chnid:3, bitstreamId:1, volume:50, audiotype:2, playing:"))
        << str;
    EXPECT_NE(std::string::npos, str.find("grid:1 chnid:4, bitstreamId:2, volume:50, audiotype:2, playing:")) << str;
    // A window without a channel is listed as well, with channel and stream 0.
    EXPECT_NE(std::string::npos, str.find("grid:3 chnid:0, bitstreamId:0,")) << str;
    EXPECT_NE(std::string::npos, str.find("checkdecinfo timer is Active:1, interval:5000")) << str;
}

// A channel that stalls on page 2 is noticed only once page 2 shows.
TEST_F(PlayPaneTest, DataCheckLooksAtTheCurrentPage)
{
    // A clock in milliseconds that moves only when the test adds to it. The windows take it as
    // their time, so a minute without pictures can be tested without waiting for it.
    int64_t nNow = 1000000;
    auto pfnNow = [&nNow]() { return nNow; };
    BindChannels(0, 1, 5);
    // Grid 4 is the first window of page 2. It needs the clock too, although it does not play yet.
    for (int i = 0; i < 5; i++) {
        Wnd(i)->SetClock(pfnNow);
    }
    ASSERT_TRUE(WaitPlaying(0, 4));
    ASSERT_TRUE(s_pRec->RtspStall(5));
    nNow += 60000;
    // page 1's windows get pictures on the injected clock's "now"
    QTest::qWait(300);
    // The slot is called by name, and as pane and test share a thread it runs before invokeMethod
    // returns. The results can be checked on the next line.
    QMetaObject::invokeMethod(m_pPane.get(), "OnTimerCheckDecTimeOut");
    EXPECT_EQ(PLAYERRINFO_NONE, Wnd(4)->m_ePlayErrInfo);
    // Channel 5 has stalled and a minute has passed, but its window is not in view, so it gets
    // neither an error nor a reconnect.
    EXPECT_FALSE(Wnd(4)->ReconnectTimer()->isActive());

    m_pPane->NextPage();
    EXPECT_EQ(1u, Starts(5));
    // The window has started playing on the new page, but the stalled channel sends no picture.
    // Eleven seconds on the test's clock are enough for the check to report a missing stream and
    // to start the reconnect timer.
    nNow += 11000;
    QMetaObject::invokeMethod(m_pPane.get(), "OnTimerCheckDecTimeOut");
    EXPECT_EQ(PLAYERRINFO_NOSTREAM_ERR, Wnd(4)->m_ePlayErrInfo);
    EXPECT_TRUE(Wnd(4)->ReconnectTimer()->isActive());
    // The recorder is shared by the suite, so the channel has to send again for the tests that
    // follow.
    s_pRec->RtspResume(5);
    EXPECT_EQ(5000, m_pPane->m_pCheckDecTimer->interval());
    EXPECT_TRUE(m_pPane->m_pCheckDecTimer->isActive());
}

// The saved preview as a user's editor may leave it, read back at a login.
TEST_F(PlayPaneTest, RestoresTheSavedPreview)
{
    const std::string strIni = s_pDocs->IniPath().toStdString();
    auto Set = [&strIni](const std::string &strKey, const std::string &strValue) {
        // An ASSERT inside a lambda leaves just the lambda. A failed write is reported, but the
        // test goes on.
        ASSERT_EQ(0, RunCommand(QString::fromStdString("crudini --set '" + strIni + "' AutoPlay_127.0.0.1 " + strKey +
                                                       " '" + strValue + "'")));
    };
    CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_PLAYPARM_RESTORELASTPREVIEW, "true");
    Set("curpage", "1");
    Set("framestyle", "9");
    // Three entries are good: grids 0, 5 and 17. The others are a pair with one number missing,
    // one without numbers, a negative grid, the largest int as a grid and grid 18, one beyond the
    // two pages of nine.
    Set("bindinfo", "0-3-1|5-7-2|1-2|x-y-z|-1-4-1|2147483647-6-1|17-8-1|18-10-1");
    QSignalSpy tBind(m_pPane.get(), SIGNAL(SignalBindStateChange()));
    m_pPane->OnAutoPlay();
    EXPECT_EQ(FRAMESTYLE_9, m_pPane->m_eFrameStyle);
    // Two pages of nine windows and no more. The entry with the huge grid number must be dropped
    // before windows are made for it.
    ASSERT_EQ(18, m_pPane->m_listPlayWnd.size());
    EXPECT_EQ(3, Wnd(0)->m_nChnId);
    EXPECT_EQ(1, Wnd(0)->m_nBitstreamId);
    EXPECT_EQ(7, Wnd(5)->m_nChnId);
    EXPECT_EQ(2, Wnd(5)->m_nBitstreamId);
    // the last grid of two pages of nine is 17
    EXPECT_EQ(8, Wnd(17)->m_nChnId);
    // These are the channels named in the refused entries, apart from the one without numbers.
    // None of them may have got a window.
    for (int c : {2, 4, 6, 10}) {
        EXPECT_EQ(0, m_pPane->GetChnBitstreamId(c)) << c;
    }
    EXPECT_GE(tBind.count(), 1);
    ASSERT_TRUE(WaitPlaying(0, 1));
    ASSERT_TRUE(WaitPlaying(5, 6));
    EXPECT_NE(std::string::npos, TraceLines("DEC_StartPlayRtspTcp", "(nChnId=7,").back().find("/live/chn7/enc2"));

    // a page past the last is the last
    Set("curpage", "100000");
    m_pPane->OnAutoPlay();
    // The stored page 100000 is brought down to 2, the last page of layout 9, and no windows are
    // made for the pages between.
    EXPECT_EQ(2, m_pPane->m_nCurPage);
    EXPECT_EQ(18, m_pPane->m_listPlayWnd.size());

    // a missing key restores nothing
    Set("framestyle", "16");
    RunCommand(QString::fromStdString("crudini --del '" + strIni + "' AutoPlay_127.0.0.1 bindinfo"));
    m_pPane->OnAutoPlay();
    // The stored layout is 16 by now, so a pane still in layout 9 shows that the restore was
    // dropped as a whole and not carried out up to the missing key.
    EXPECT_EQ(FRAMESTYLE_9, m_pPane->m_eFrameStyle);

    // nor is anything restored for a camera
    Set("bindinfo", "1-9-1");
    CDataMgr *pMgr = CDataMgr::GetInstance();
    const TNetNvrCap tCap = pMgr->GetDevCap();
    TNetNvrCap tCamera = tCap;
    tCamera.eDevClass = NET_DEVCLASS_PTZ;
    // The session looks like a camera's during this one call. The real capability is put back
    // before the checks, as the login further down needs it.
    pMgr->SetDevCap(&tCamera);
    m_pPane->OnAutoPlay();
    pMgr->SetDevCap(&tCap);
    EXPECT_EQ(FRAMESTYLE_9, m_pPane->m_eFrameStyle);
    EXPECT_EQ(0, m_pPane->GetChnBitstreamId(9));

    // a login restores half a second later
    emit pMgr->SignalLoginFinish();
    // Nothing may have changed straight after the signal, which shows that the restore is put off.
    // The wait below then sees stream 1 for channel 9, followed by the stored layout 16.
    EXPECT_EQ(FRAMESTYLE_9, m_pPane->m_eFrameStyle);
    EXPECT_EQ(0, m_pPane->GetChnBitstreamId(9));
    ASSERT_TRUE(QTest::qWaitFor([this]() { return m_pPane->GetChnBitstreamId(9) == 1; }, 30000));
    EXPECT_EQ(FRAMESTYLE_16, m_pPane->m_eFrameStyle);
    EXPECT_EQ(9, Wnd(1)->m_nChnId);
}

// Reset throws away the windows and starts over with the layout that suits the session: 4 for the
// ten-channel recorder, 1 for a camera.
TEST_F(PlayPaneTest, ResetLeavesNoWindowAndTheSessionsFirstLayout)
{
    m_pPane->OnFrameStyleChange(FRAMESTYLE_9);
    BindChannels(0, 1, 3);
    ASSERT_TRUE(WaitPlaying(0, 3));
    // A QPointer turns null when its object is deleted. The pointers are checked right after Reset
    // with no turn of the event loop between, so a deferred deletion would fail here.
    std::vector<QPointer<CPreviewPlayWnd>> vOld(m_pPane->m_listPlayWnd.begin(), m_pPane->m_listPlayWnd.end());
    m_pPane->Reset();
    for (const auto &p : vOld) {
        EXPECT_TRUE(p.isNull());
    }
    EXPECT_EQ(FRAMESTYLE_4, m_pPane->m_eFrameStyle);
    EXPECT_EQ(FRAMESTYLE_9, m_pPane->m_eLastFrameStyle);
    EXPECT_EQ(3, m_pPane->m_nTotalPage);
    // every decoder handle started here was stopped
    EXPECT_EQ(3u, TraceLines("DEC_StartPlayRtspTcp").size());
    EXPECT_EQ(3u, TraceLines("DEC_StopPlay").size());
    for (CPreviewPlayWnd *pWnd : m_pPane->m_listPlayWnd) {
        EXPECT_EQ(0, pWnd->m_nChnId);
    }

    CDataMgr *pMgr = CDataMgr::GetInstance();
    const TNetNvrCap tCap = pMgr->GetDevCap();
    TNetNvrCap tCamera = tCap;
    tCamera.eDevClass = NET_DEVCLASS_IPC;
    pMgr->SetDevCap(&tCamera);
    m_pPane->Reset();
    pMgr->SetDevCap(&tCap);
    EXPECT_EQ(FRAMESTYLE_1, m_pPane->m_eFrameStyle);
    EXPECT_EQ(1, m_pPane->m_nWndNum);
    // The device class alone was changed and the channel number is still ten, so one window to a
    // page makes ten pages.
    EXPECT_EQ(kChannels, m_pPane->m_nTotalPage);
    EXPECT_EQ(1, m_pPane->m_pGridLayout->count());
}

// Full screen and back, as the page holds the pane (a child, not a window).
TEST_F(PlayPaneTest, FullScreenAndBack)
{
    // The pane from SetUp is itself a top-level window. Coming back from full screen can be
    // checked only on a pane that has a parent to return to, so it is replaced by one inside a
    // host.
    m_pPane.reset();
    QWidget tHost;
    CPreviewPlayPane *pPane = nullptr;
    ASSERT_TRUE(PaneInHost(&tHost, QSize(800, 600), &pPane));
    const QRect rcScreen = tHost.screen()->geometry();
    // The geometry is asked from the X server, so the check does not rest on what Qt believes
    // about its window.
    auto XGeometry = [](WId tId) {
        return Shell("xwininfo -id " + std::to_string(tId) + " | grep -E 'Absolute|Width|Height' | tr -s ' '");
    };

    pPane->OnFrameStyleChange(FRAMESTYLE_1);
    pPane->OnBind(0, 1, 1);
    CPreviewPlayWnd *pWnd = pPane->m_listPlayWnd.at(0);
    ASSERT_TRUE(QTest::qWaitFor([pWnd]() { return pWnd->m_bPlaying && !pWnd->updatesEnabled(); }, 30000));
    pPane->OnFullScreen();
    // In layout 1 the play window itself leaves the pane and becomes a top-level window that
    // covers the screen.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return pWnd->isWindow() && pWnd->geometry() == rcScreen; }, 30000));
    EXPECT_TRUE(pPane->m_bFullScreen);
    // the decoder draws into the window's X window as it is now
    const WId tId = pWnd->windowHandle()->winId();
    ASSERT_TRUE(QTest::qWaitFor([pWnd]() { return pWnd->m_bPlaying && !pWnd->updatesEnabled(); }, 30000));
    char szWnd[32];
    // The trace writes the window as a hexadecimal number, and the comma keeps a shorter id from
    // matching a longer one. The last start must name the present X window, since a decoder tied
    // to an earlier one would draw out of sight.
    snprintf(szWnd, sizeof(szWnd), "dwWnd=0x%x,", static_cast<unsigned>(tId));
    const auto vStart = TraceLines("DEC_StartPlayRtspTcp", "(nChnId=1,");
    ASSERT_FALSE(vStart.empty());
    EXPECT_NE(std::string::npos, vStart.back().find(szWnd)) << vStart.back();
    const std::string strGeo = XGeometry(tId);
    EXPECT_NE(std::string::npos, strGeo.find("Absolute upper-left X: 0")) << strGeo;
    EXPECT_NE(std::string::npos, strGeo.find("Width: " + std::to_string(rcScreen.width()))) << strGeo;
    EXPECT_NE(std::string::npos, strGeo.find("Height: " + std::to_string(rcScreen.height()))) << strGeo;
    QTest::qWait(800);
    const TShot shot = Screenshot(static_cast<uint32_t>(tId), "liveview-playpane-fullscreen");
    EXPECT_EQ(rcScreen.width(), shot.nWidth);
    EXPECT_EQ(1, ShownChannel(shot, QRect(0, 0, shot.nWidth, shot.nHeight))) << shot.strPng;

    // Esc comes back into the grid
    QTest::keyClick(pWnd, Qt::Key_Escape);
    EXPECT_FALSE(pPane->m_bFullScreen);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !pWnd->isWindow() && pWnd->isVisible(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([pWnd]() { return pWnd->m_bPlaying; }, 30000));

    // a double click on the playing window goes full screen; one right after
    // it is taken as part of it, a later one comes back
    QTest::mouseDClick(pWnd, Qt::LeftButton);
    EXPECT_TRUE(pPane->m_bFullScreen);
    // the guard's clock starts again here: on a loaded machine going full
    // screen can itself take longer than the guard
    pPane->m_tFullScreenTime.start();
    QTest::mouseDClick(pWnd, Qt::LeftButton);
    EXPECT_TRUE(pPane->m_bFullScreen);
    EXPECT_TRUE(pWnd->isWindow());
    // The wait is longer than the guard, so the next double click counts as a new one and ends
    // full screen.
    QTest::qWait(250);
    QTest::mouseDClick(pWnd, Qt::LeftButton);
    EXPECT_FALSE(pPane->m_bFullScreen);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !pWnd->isWindow() && pWnd->isVisible(); }, 30000));

    // in any other layout the whole pane goes full screen
    pPane->OnFrameStyleChange(FRAMESTYLE_4);
    pPane->OnFullScreen();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return pPane->isWindow() && pPane->geometry() == rcScreen; }, 30000));
    // The flag stands for a single window in full screen. It stays false when the pane as a whole
    // fills the screen.
    EXPECT_FALSE(pPane->m_bFullScreen);
    QTest::keyClick(pPane, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !pPane->isWindow() && pPane->isVisible(); }, 30000));
    // The pane must be back inside its host and not merely have become a smaller window of its
    // own.
    EXPECT_EQ(&tHost, pPane->window());
    // The pane is deleted by hand, while its host still exists. The host's destructor then finds
    // it no longer among its children.
    delete pPane;
}

// A channel row dragged from the list onto a play window plays there; the
// window that showed the channel before lets it go. Dropped inside the
// floating pane, it plays in the floating window.
TEST_F(PlayPaneTest, ChannelRowDroppedOnAWindowPlaysItThere)
{
    m_pPane.reset();
    CDataMgr *pMgr = CDataMgr::GetInstance();
    QWidget tHost;
    CPreviewPlayPane *pPane = nullptr;
    ASSERT_TRUE(PaneInHost(&tHost, QSize(1100, 640), &pPane));
    // the list finds the grid in the registry when it is made
    pMgr->m_pPreviewPlayPane = pPane;
    // The list is made after the pane has been registered. The other way round it would find no
    // grid.
    auto *pLeft = new CPreviewLeftPane;
    static_cast<QHBoxLayout *>(tHost.layout())->insertWidget(0, pLeft);
    QTest::qWait(100);
    pLeft->OnInitUi();
    // Finds the row widget of a channel. Hidden rows are passed over because the mouse cannot
    // reach them, and the result is null when no visible row has the channel.
    auto RowOf = [pLeft](int nChnId) -> CChnListItem * {
        for (int i = 0; i < pLeft->ChnList()->count(); i++) {
            CChnListItem *pRow = pLeft->RowItem(i);
            if (!pLeft->ChnList()->item(i)->isHidden() && pRow != nullptr && pRow->GetChnId() == nChnId) {
                return pRow;
            }
        }
        return nullptr;
    };
    auto InHost = [&tHost](QWidget *pWnd) { return QRect(pWnd->mapTo(&tHost, QPoint(0, 0)), pWnd->size()); };
    auto Grid = [pPane](int i) { return pPane->m_listPlayWnd.at(i); };

    pPane->OnBind(0, 1, 1);
    pPane->OnBind(2, 3, 1);
    for (int i : {0, 2}) {
        CPreviewPlayWnd *pWnd = Grid(i);
        ASSERT_TRUE(QTest::qWaitFor([pWnd]() { return pWnd->m_bPlaying && !pWnd->updatesEnabled(); }, kWaitMs)) << i;
    }
    // Both windows are known to play at this point, so the two handles are real ones and their
    // stops can be found in the trace later.
    const uint32_t dwOld0 = Grid(0)->m_dwDecHandle;
    const uint32_t dwOld2 = Grid(2)->m_dwDecHandle;
    ASSERT_NE(nullptr, RowOf(3));
    ASSERT_TRUE(XDrag(CentreOf(RowOf(3)), CentreOf(Grid(0))));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return Grid(0)->m_nChnId == 3; }, kWaitMs));
    EXPECT_EQ(1, Grid(0)->m_nBitstreamId);
    EXPECT_EQ(0, Grid(2)->m_nChnId);
    // Two decoders stop: that of channel 1, which the drop replaces, and the old one of channel 3,
    // which moves here from grid 2. Channel 3 has therefore started twice.
    EXPECT_EQ(1u, Stops(dwOld0));
    EXPECT_EQ(1u, Stops(dwOld2));
    EXPECT_EQ(2u, Starts(3));
    CPreviewPlayWnd *pWnd0 = Grid(0);
    ASSERT_TRUE(QTest::qWaitFor([pWnd0]() { return pWnd0->m_bPlaying && !pWnd0->updatesEnabled(); }, kWaitMs));
    QTest::qWait(500);
    TShot shot = Screenshot(static_cast<uint32_t>(tHost.winId()), "liveview-playpane-row-dropped");
    EXPECT_EQ(3, ShownChannel(shot, InHost(Grid(0)))) << shot.strPng;

    // inside the floating pane the drop goes to its window
    pPane->OnFrameStyleChange(FRAMESTYLE_1_PIP);
    QWidget *pPip = pPane->m_pPipWndPane;
    const int nW = pPane->width();
    const int nH = pPane->height();
    const QPoint tCorner = pPane->mapToGlobal(QPoint(nW - nW / 3 - 2, nH - nH / 3 - 2));
    // The floating pane must have reached its corner before the drag is aimed, because its centre
    // is computed once.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return pPip->isVisible() && pPip->geometry().topLeft() == tCorner; }, kWaitMs));
    ASSERT_NE(nullptr, RowOf(5));
    ASSERT_TRUE(XDrag(CentreOf(RowOf(5)), CentreOf(pPip)));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return Grid(1)->m_nChnId == 5; }, kWaitMs));
    EXPECT_EQ(3, Grid(0)->m_nChnId);
    CPreviewPlayWnd *pWnd1 = Grid(1);
    ASSERT_TRUE(QTest::qWaitFor([pWnd1]() { return pWnd1->m_bPlaying && !pWnd1->updatesEnabled(); }, kWaitMs));
    QTest::qWait(500);
    // The floating pane has an X window of its own, so it gets its own screenshot.
    shot = Screenshot(static_cast<uint32_t>(pWnd1->winId()), "liveview-playpane-row-dropped-pip");
    EXPECT_EQ(5, ShownChannel(shot, pWnd1->rect())) << shot.strPng;
    // The list is deleted here, before the host and the pane in it go at the end of the test.
    delete pLeft;
}

// A window dragged onto another: they change places and both go on playing
// with their decoders untouched; the sound stays with the selected place.
// Dragged onto itself, nothing changes.
TEST_F(PlayPaneTest, WindowDraggedOntoAnotherSwapsPlacesWithoutRestart)
{
    m_pPane->OnBind(0, 2, 1);
    m_pPane->OnBind(1, 6, 1);
    ASSERT_TRUE(WaitPlaying(0, 2));
    // The two pointers follow the widgets while Wnd(i) follows the places. After the swap the
    // pairs are crossed, and the handles are compared by widget.
    CPreviewPlayWnd *pFirst = Wnd(0);
    CPreviewPlayWnd *pSecond = Wnd(1);
    const uint32_t dwFirst = pFirst->m_dwDecHandle;
    const uint32_t dwSecond = pSecond->m_dwDecHandle;
    const size_t nStarts = TraceLines("DEC_StartPlayRtspTcp").size();
    ASSERT_TRUE(XDrag(CentreOf(pFirst), CentreOf(pSecond)));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return Wnd(0) == pSecond; }, kWaitMs));
    EXPECT_EQ(pFirst, Wnd(1));
    // Grid number and object name belong to the place, so they are exchanged. The decoder handle
    // belongs to the widget and stays with it, which is why nothing has to start again.
    EXPECT_EQ(0, pSecond->m_nGridId);
    EXPECT_EQ(1, pFirst->m_nGridId);
    EXPECT_EQ("PlayWnd1", pSecond->objectName().toStdString());
    EXPECT_EQ("PlayWnd2", pFirst->objectName().toStdString());
    EXPECT_EQ(dwFirst, pFirst->m_dwDecHandle.load());
    EXPECT_EQ(dwSecond, pSecond->m_dwDecHandle.load());
    EXPECT_EQ(0u, Stops(dwFirst));
    EXPECT_EQ(0u, Stops(dwSecond));
    EXPECT_EQ(nStarts, TraceLines("DEC_StartPlayRtspTcp").size());
    // the selected place is grid 0, now channel 6: it is heard, channel 2 not
    EXPECT_EQ(6, m_pPane->GetSelChnId());
    const auto vFirst = TraceLines("DEC_SetAudioVolume", "(dwHandle=" + std::to_string(dwFirst) + ",");
    const auto vSecond = TraceLines("DEC_SetAudioVolume", "(dwHandle=" + std::to_string(dwSecond) + ",");
    ASSERT_FALSE(vFirst.empty());
    ASSERT_FALSE(vSecond.empty());
    EXPECT_NE(std::string::npos, vFirst.back().find("dwVol=0)")) << vFirst.back();
    EXPECT_NE(std::string::npos, vSecond.back().find("dwVol=32767)")) << vSecond.back();
    QTest::qWait(800);
    const uint32_t dwTopLevel = static_cast<uint32_t>(m_pPane->winId());
    const TShot shot = Screenshot(dwTopLevel, "liveview-playpane-swapped");
    EXPECT_EQ(6, ShownChannel(shot, InPane(Wnd(0)))) << shot.strPng;
    EXPECT_EQ(2, ShownChannel(shot, InPane(Wnd(1)))) << shot.strPng;

    // onto itself: the same places, no decoder call
    const size_t nCalls = TraceLines("DEC_StopPlay").size() + TraceLines("DEC_StartPlayRtspTcp").size();
    // The drag runs from 60 pixels left of the centre to 40 pixels right of it. That is far enough
    // to count as a drag and stays well inside a window of about 400 by 300.
    const QPoint tAt = CentreOf(Wnd(0));
    ASSERT_TRUE(XDrag(tAt - QPoint(60, 0), tAt + QPoint(40, 20)));
    QTest::qWait(500);
    EXPECT_EQ(pSecond, Wnd(0));
    EXPECT_EQ(pFirst, Wnd(1));
    EXPECT_EQ(nCalls, TraceLines("DEC_StopPlay").size() + TraceLines("DEC_StartPlayRtspTcp").size());
}

// A channel record dragged from another program is not taken: the grid only
// trusts drags this program started.
TEST_F(PlayPaneTest, DragFromAnotherProgramIsIgnored)
{
    m_pPane->OnBind(0, 1, 1);
    ASSERT_TRUE(WaitPlaying(0, 1));
    const uint32_t dwHandle = Wnd(0)->m_dwDecHandle;
    QProcess tSource;
    // The helper's error output goes straight to the test's own, so that reading its standard
    // output gives just its ready line and its result.
    tSource.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tSource.start(QString::fromStdString(BinaryPath("client/liveview/tests/liveview_test_dragsource")),
                  {"1200", "700", "4"});
    ASSERT_TRUE(QTest::qWaitFor([&tSource]() { return tSource.canReadLine(); }, kWaitMs));
    ASSERT_EQ("ready", tSource.readLine().trimmed().toStdString());
    ASSERT_TRUE(XDrag(QPoint(1280, 750), CentreOf(Wnd(0))));
    ASSERT_TRUE(QTest::qWaitFor([&tSource]() { return tSource.state() == QProcess::NotRunning; }, kWaitMs));
    // The helper prints the result of its drag before it ends. The 0 in it is Qt's IgnoreAction,
    // which is what a drag source gets when the drop was not accepted.
    EXPECT_EQ(0, tSource.exitCode());
    // the drop was refused, and nothing changed in the grid
    EXPECT_EQ("action=0", tSource.readAll().trimmed().toStdString());
    QTest::qWait(300);
    EXPECT_EQ(1, Wnd(0)->m_nChnId);
    EXPECT_EQ(dwHandle, Wnd(0)->m_dwDecHandle.load());
    EXPECT_EQ(0u, Starts(4));
}

// The floating pane keeps to the bottom-right corner when the window it
// belongs to is moved or resized.
TEST_F(PlayPaneTest, FloatingPaneFollowsItsWindow)
{
    m_pPane.reset();
    QWidget tHost;
    CPreviewPlayPane *pPane = nullptr;
    ASSERT_TRUE(PaneInHost(&tHost, QSize(900, 600), &pPane));
    pPane->OnFrameStyleChange(FRAMESTYLE_1_PIP);
    QWidget *pPip = pPane->m_pPipWndPane;
    // True once the floating pane is visible with the right place and size. Both are worked out
    // anew from the pane on each call, so the same test serves before and after a move or a
    // resize. At 900 by 600 the size is 300 by 200, at (598, 398) within the pane.
    auto Placed = [pPane, pPip]() {
        const int nW = pPane->width();
        const int nH = pPane->height();
        return pPip->isVisible() &&
               pPip->geometry() == QRect(pPane->mapToGlobal(QPoint(nW - nW / 3 - 2, nH - nH / 3 - 2)),
                                         QSize(nW / 3, nH / 3));
    };
    ASSERT_TRUE(QTest::qWaitFor(Placed, kWaitMs));
    const QRect rcBefore = pPip->geometry();
    // The window is moved from outside through the X server, as a window manager would do it, and
    // not by a call to the widget.
    ASSERT_TRUE(XDoTool({"windowmove", QString::number(tHost.winId()), "300", "220"}));
    ASSERT_TRUE(QTest::qWaitFor([&tHost]() { return tHost.geometry().topLeft() == QPoint(300, 220); }, kWaitMs))
        << tHost.geometry().x() << "," << tHost.geometry().y();
    ASSERT_TRUE(QTest::qWaitFor(Placed, kWaitMs)) << pPip->geometry().x() << "," << pPip->geometry().y();
    EXPECT_EQ(rcBefore.topLeft() + QPoint(300, 220), pPip->geometry().topLeft());
    ASSERT_TRUE(XDoTool({"windowsize", QString::number(tHost.winId()), "660", "480"}));
    ASSERT_TRUE(QTest::qWaitFor([pPane]() { return pPane->size() == QSize(660, 480); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor(Placed, kWaitMs));
    // A third of 660 by 480. The host's layout has no margins, so the pane has the same size as
    // its host.
    EXPECT_EQ(QSize(220, 160), pPip->size());
    // the floating pane is gone with another layout, and a move leaves it so
    pPane->OnFrameStyleChange(FRAMESTYLE_4);
    ASSERT_TRUE(XDoTool({"windowmove", QString::number(tHost.winId()), "40", "40"}));
    QTest::qWait(300);
    EXPECT_FALSE(pPip->isVisible());
}

// One PTZ command as the camera got it: "moveleft pan=50 til=0".
std::string CameraPtzDoc(const nlohmann::json &tReq)
{
    // A request without a body gives an empty string, and the function then returns an empty
    // string too.
    const std::string strBody = tReq.value("body", "");
    auto Tag = [&strBody](const std::string &strTag) {
        const size_t nOpen = strBody.find("<" + strTag + ">");
        const size_t nClose = strBody.find("</" + strTag + ">");
        if (nOpen == std::string::npos || nClose == std::string::npos) {
            return std::string();
        }
        // The 2 stands for the two angle brackets. In "<panspeed>50</panspeed>" the tag opens at
        // 0, its name has 8 letters and the value starts at 10. The closing tag is at 12, so two
        // characters are taken.
        const size_t nStart = nOpen + strTag.size() + 2;
        return strBody.substr(nStart, nClose - nStart);
    };
    std::string str = Tag("ptzevent");
    // The speeds are written in this fixed order whatever their order in the body, each with the
    // first three letters of its name. A speed of 0 is text and is kept, while a tag that is
    // absent is left out.
    for (const char *szSpeed : {"panspeed", "tilspeed", "ispspeed"}) {
        const std::string strValue = Tag(szSpeed);
        if (!strValue.empty()) {
            str += std::string(" ") + std::string(szSpeed, 3) + "=" + strValue;
        }
    }
    return str;
}

// The keyboard and the wheel steer a PTZ camera while its window is full
// screen, and only then, and only for a user with the PTZ right.
TEST_F(PlayPaneTest, KeyboardAndWheelSteerAPtzCameraInFullScreen)
{
    const char kPtzPath[] = "/vxsapi/video/ptz";
    struct TCase {
        const char *szName;
        bool bPtz;          // the camera's PTZ capability: device class 4, else 3
        const char *szUser;
        const char *szPwd;
        bool bFullScreen;
        bool bSends;
    } atCase[] = {
        {"ptz camera", true, "admin", "Demo@1234", true, true},
        {"not full screen", true, "admin", "Demo@1234", false, false},
        {"fixed camera", false, "admin", "Demo@1234", true, false},
        {"no PTZ right", true, "viewer", "Viewer@1234", true, false},
    };
    // Each later case differs from the first in one condition, so a command that is sent wrongly
    // points to the condition that was not checked.
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.szName);
        // The same order as in TearDown: the pane goes before its session ends. The login handle
        // is then cleared, so a failed login does not leave the old one behind.
        m_pPane.reset();
        ClientLogout(m_dwLogin);
        m_dwLogin = 0;
        ASSERT_TRUE(s_pRec->SetState(
            {{"device", {{"kind", "ipc"}}}, {"camera", {{"capabilities", {{"ptz", t.bPtz}}}}}}));
        ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwLogin, t.szUser, t.szPwd));
        // The class is checked before the pane is made, since the rest of the case depends on the
        // recorder having turned into the right kind of camera.
        ASSERT_EQ(t.bPtz ? 4u : 3u, CDataMgr::GetInstance()->GetDevCap().eDevClass);
        m_pPane.reset(new CPreviewPlayPane);
        m_pPane->resize(640, 480);
        m_pPane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pPane.get()));
        m_pPane->OnFrameStyleChange(FRAMESTYLE_1);
        m_pPane->OnBind(0, 1, 1);
        CPreviewPlayWnd *pWnd = Wnd(0);
        if (t.bFullScreen) {
            m_pPane->OnFullScreen();
            ASSERT_TRUE(QTest::qWaitFor([pWnd]() { return pWnd->isFullScreen() && pWnd->isVisible(); }, kWaitMs));
        }
        // Cleared after the window is set up and before the first input, so the log holds what
        // this case's keys and wheel steps cause.
        ASSERT_TRUE(s_pRec->ClearLog());
        // The event is built by hand because the auto-repeat flag has to be set. sendEvent
        // delivers it before returning, straight to the play window.
        auto Key = [pWnd](QEvent::Type eType, int nKey, bool bRepeat = false) {
            QKeyEvent tKey(eType, nKey, Qt::NoModifier, QString(), bRepeat);
            QApplication::sendEvent(pWnd, &tKey);
        };
        auto Docs = [&kPtzPath]() {
            std::vector<std::string> v;
            for (const auto &tReq : s_pRec->Requests(kPtzPath)) {
                v.push_back(CameraPtzDoc(tReq));
            }
            return v;
        };
        // a real wheel step up over the window, then one down
        const QPoint tAt = CentreOf(pWnd);
        // X reports a wheel step as a click of button 4 for up and button 5 for down.
        for (const char *szButton : {"4", "5"}) {
            ASSERT_TRUE(XDoTool({"mousemove", QString::number(tAt.x()), QString::number(tAt.y()), "click", szButton}));
            QTest::qWait(t.bSends ? 0 : 600);
            if (t.bSends) {
                // A wheel step makes two requests, a zoom and its stop. Waiting for both before
                // the next step keeps the order fixed: 2 after the first step and 4 after the
                // second.
                const size_t nWant = szButton[0] == '4' ? 2 : 4;
                ASSERT_TRUE(QTest::qWaitFor([&]() { return s_pRec->Requests(kPtzPath).size() >= nWant; }, kWaitMs));
            }
        }
        // Each arrow is pressed, repeated once and released, as a key held down would do. The
        // repeated press and release must cause nothing, so a key gives one move and one stop:
        // eight requests for the four keys.
        for (int nKey : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down}) {
            Key(QEvent::KeyPress, nKey);
            Key(QEvent::KeyPress, nKey, true);
            Key(QEvent::KeyRelease, nKey, true);
            Key(QEvent::KeyRelease, nKey);
        }
        // A key that steers nothing. It must leave the list of requests as it is.
        Key(QEvent::KeyPress, Qt::Key_A);
        Key(QEvent::KeyRelease, Qt::Key_A);
        // A late or surplus request gets time to arrive before the log is read. The cases that
        // must send nothing rely on this wait most.
        QTest::qWait(400);
        if (!t.bSends) {
            EXPECT_TRUE(Docs().empty()) << testing::PrintToString(Docs());
            continue;
        }
        const std::vector<std::string> vWant = {
            "zoomtele isp=50",         "zoomstop isp=0",          "zoomwide isp=50",         "zoomstop isp=0",
            "moveleft pan=50 til=0",   "movestop pan=0 til=0",    "moveup pan=0 til=50",     "movestop pan=0 til=0",
            "moveright pan=50 til=0",  "movestop pan=0 til=0",    "movedown pan=0 til=50",   "movestop pan=0 til=0"};
        EXPECT_EQ(vWant, Docs());
        const auto vReq = s_pRec->Requests(kPtzPath);
        // The first two requests are the zoom and its stop, and the guard keeps the indexes below
        // valid. The limit of 0.28 seconds leaves a little room under the step of 300 ms.
        ASSERT_GE(vReq.size(), 2u);
        // the zoom stops a step of about 300 ms later
        EXPECT_GE(vReq[1]["time"].get<double>() - vReq[0]["time"].get<double>(), 0.28);
        // The recorder's own record of the last command must be a stop, so the camera is not left
        // moving.
        const nlohmann::json tLast = s_pRec->GetState()["camera"]["ptz_last"];
        EXPECT_NE(std::string::npos, tLast.dump().find("movestop")) << tLast.dump();
    }
}

}  // namespace
