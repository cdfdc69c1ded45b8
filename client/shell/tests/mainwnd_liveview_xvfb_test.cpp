// The live-view tab inside the main window under Xvfb, logged in to the
// demo recorder through the login dialog: the restored preview playing, the
// tab's leave and enter (the decoding library's trace), the layout and AI
// switches, camera and recorder sessions, the toolbar's tips, a channel
// dragged from the list and a talk from the toolbar's microphone.
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "chnlistitem.h"
#include "clientlogin.h"
#include "clienttestenv.h"
#include "datamgr.h"
#include "framestyle.h"
#include "localcfg.h"
#include "localconfig.h"
#include "loginenv.h"
#include "logindlg.h"
#include "mainwnd.h"
#include "preview.h"
#include "previewleftpane.h"
#include "previewplaypane.h"
#include "previewplaywnd.h"
#include "previewrightpane.h"
#include "palvextestkit.h"
#include "previewtoolbar.h"
#include "ptzpane.h"
#include "recsim_suite.h"
#include "statictip.h"
#include "uicatchers.h"
#include "websocketserver.h"

namespace {

const char kMainPwd[] = "Demo@1234";
// Sets the recorder's channel count, the number of windows waited for and the size of the colour
// table together. The saved bindings in SetUp() are written out by hand for four channels and must
// be changed along with it.
const int kChannels = 4;
const int kWaitMs = 30000;
// The colour of each channel's block in the recorder's loop picture.
const QRgb kChnColour[kChannels + 1] = {0, 0xE02020, 0x2060E0, 0x20A040, 0xE0A000};

// One recorder, one main window and one SDK start serve all the cases. SetUp() ends the previous
// session and writes the device type and preview settings again, so a case begins logged out and
// calls LogInByDialog() itself. Cases check the outcome in three places: the page's own members,
// the decoding library's trace file, and the colours in a screenshot.
class LiveViewWndTest : public CRecSimSuite<> {
protected:
    static void SetUpTestSuite()
    {
        // Chromium, on which Qt WebEngine is built, refuses to start as root while its sandbox is
        // on.
        if (geteuid() == 0) {
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        }
        s_pDataHome = new QTemporaryDir;
        qputenv("XDG_DATA_HOME", s_pDataHome->path().toLocal8Bit());
        // Qt wants this attribute set before the application object exists, so it comes ahead of
        // StartLoginEnv().
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        s_strTrace = ArtefactPath("mainwnd-liveview-trace.txt").toStdString();
        // Lines left by an earlier run would otherwise be there to be counted among the new ones.
        remove(s_strTrace.c_str());
        setenv("PALVEX_TRACE", s_strTrace.c_str(), 1);
        // the microphone sounds 700 Hz
        palvextest::UseTestSoundDevices(ArtefactPath("mainwnd-liveview-sound").toStdString(), 700);
        StartLoginEnv();
        nlohmann::json tState = ChannelsState(kChannels);
        // The small picture size is also what the snapshot and recording case expects to find in
        // its files.
        tState["live"] = {{"sizes", {"176x144", "176x144", "176x144"}}};
        const std::string strState = ArtefactPath("mainwnd-liveview-state.json").toStdString();
        std::ofstream(strState) << tState.dump();
        TRecSimOptions tOptions;
        tOptions.strStateFile = strState;
        tOptions.bPrepareLive = true;
        StartRecorder(tOptions);
        CWebsocketServer::GetInstance()->StartOnPort(0);
        s_pWnd = new CMainWnd;
        s_pWnd->show();
        (void)QTest::qWaitForWindowExposed(s_pWnd);
    }
    static void TearDownTestSuite()
    {
        // The session ends while the window is still there to react to it. The window goes next,
        // and the recorder and the SDK it used are stopped after that.
        DropSession();
        delete s_pWnd;
        s_pWnd = nullptr;
        StopRecorder();
        StopClientSdk();
        delete s_pDataHome;
        s_pDataHome = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(RecorderReady());
        DropSession();
        // The window's reset after the session's end may save the preview:
        // it comes before the case's own settings.
        QTest::qWait(300);
        // The camera case turns the recorder into an IPC, and a failed assertion there could leave
        // it so.
        ASSERT_TRUE(s_pRec->SetState({{"device", {{"type", "NVR"}}}}));
        IniSet("Login", "autologin", "false");
        IniSet("System", "hidesearchdev", "true");
        // Restore on, and a saved preview of the four channels' second streams.
        CLocalCfgDataMgr *pCfg = CLocalCfgDataMgr::GetInstance();
        pCfg->SetValue(LOCALCFG_PLAYPARM_RESTORELASTPREVIEW, "true");
        pCfg->SetValue(LOCALCFG_PLAYPARM_PROTYPE, "tcp");
        pCfg->SetGroupValue("AutoPlay_127.0.0.1", "curpage", "1");
        pCfg->SetGroupValue("AutoPlay_127.0.0.1", "framestyle", "4");
        // Records are separated by "|" and read window, channel, stream: "2-3-2" puts channel 3's
        // second stream into the window with index 2. Windows count from 0 and channels from 1. A
        // window without a record stays empty, which the selection case uses.
        pCfg->SetGroupValue("AutoPlay_127.0.0.1", "bindinfo", "0-1-2|1-2-2|2-3-2|3-4-2");
        if (!s_pWnd->isVisible()) {
            s_pWnd->show();
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(s_pWnd));
        s_pWnd->activateWindow();
        (void)QTest::qWaitForWindowActive(s_pWnd, 3000);
        // TraceLines() skips the lines before the base, so the base must be zero while the whole
        // file is counted. With an old base of 40 and 100 lines in the file, counting without this
        // step would give 60, and 40 old lines would be taken for new.
        s_nTraceBase = 0;
        s_nTraceBase = TraceLines("").size();
    }
    void TearDown() override
    {
        if (s_pWnd->LoginDlg() != nullptr) {
            s_pWnd->LoginDlg()->hide();
        }
    }

    static CPreview *Page() { return CDataMgr::GetInstance()->m_pPreview; }
    static CPreviewPlayPane *Pane() { return Page()->m_pPlayPane; }
    // value() yields a null pointer for an index that is not there, which WaitPlaying() tests for.
    static CPreviewPlayWnd *Wnd(int nGrid) { return Pane()->m_listPlayWnd.value(nGrid); }
    static QPushButton *Button(const char *szName) { return s_pWnd->findChild<QPushButton *>(szName); }

    // Ends the session quietly, and the dialog its end brought up.
    static void DropSession()
    {
        // The session goes first, since it is the end of the session that can bring up the dialog
        // hidden below.
        DropClientSession();
        if (s_pWnd != nullptr && s_pWnd->LoginDlg() != nullptr) {
            s_pWnd->LoginDlg()->hide();
        }
    }

    // Logs in as the operator does: the dialog's fields and its button.
    static ::testing::AssertionResult LogInByDialog()
    {
        // The spy is set up before the click, because the signal may already arrive while
        // ClickLogin() is still running its event loop.
        QSignalSpy tFinish(CDataMgr::GetInstance(), SIGNAL(SignalLoginFinish()));
        s_pWnd->ShowLoginDlg();
        CLoginDlg *pDlg = s_pWnd->LoginDlg();
        if (pDlg == nullptr) {
            return ::testing::AssertionFailure() << "no login dialog";
        }
        // The recorder's port is known only at run time, so it is typed in with the other fields
        // instead of coming from a saved setting.
        FillLogin(*pDlg, "127.0.0.1", QByteArray::number(s_pRec->Port()).constData(), "admin", kMainPwd);
        const QStringList listBoxes = ClickLogin(*pDlg);
        // A message box of any kind counts as a failed login, and its text becomes the failure
        // message.
        if (!listBoxes.isEmpty()) {
            return ::testing::AssertionFailure() << listBoxes.join('|').toStdString();
        }
        // The closed dialog is not enough: the cases need the finish signal, counted from before
        // the click, and a session that is in place.
        if (!QTest::qWaitFor([&]() { return tFinish.count() > 0 && CDataMgr::GetInstance()->IsLogin(); }, kWaitMs)) {
            return ::testing::AssertionFailure() << "no session";
        }
        return ::testing::AssertionSuccess();
    }

    // Waits until the windows [0, nEnd) play and have shown pictures.
    static ::testing::AssertionResult WaitPlaying(int nEnd)
    {
        // The windows are waited for one after another, each with its own limit, so four slow
        // windows can take up to four times kWaitMs before this succeeds.
        for (int i = 0; i < nEnd; i++) {
            if (!QTest::qWaitFor(
                    [i]() {
                        CPreviewPlayWnd *pWnd = Wnd(i);
                        // A window that has been told to play may still be without a picture.
                        // Updates being switched off on the widget is taken as the sign that the
                        // decoder is drawing in it.
                        return pWnd != nullptr && pWnd->m_bPlaying && !pWnd->updatesEnabled();
                    },
                    kWaitMs)) {
                CPreviewPlayWnd *pWnd = Wnd(i);
                return ::testing::AssertionFailure()
                       << "grid " << i << " shows no picture: "
                       << (pWnd == nullptr ? std::string("no window")
                                           : "channel " + std::to_string(pWnd->m_nChnId) + ", playing " +
                                                 std::to_string(pWnd->m_bPlaying));
            }
        }
        QTest::qWait(500);
        return ::testing::AssertionSuccess();
    }

    // The channels in window order, with 0 for a window that is bound to none.
    static std::vector<int> BoundChannels()
    {
        std::vector<int> v;
        for (CPreviewPlayWnd *pWnd : Pane()->m_listPlayWnd) {
            v.push_back(pWnd->m_nChnId);
        }
        return v;
    }

    // The trace's lines of this case.
    static std::vector<std::string> TraceLines(const std::string &strCall, const std::string &strWith = "")
    {
        std::ifstream in(s_strTrace);
        std::vector<std::string> v;
        std::string strLine;
        size_t nLine = 0;
        while (std::getline(in, strLine)) {
            if (nLine++ >= s_nTraceBase && (strCall.empty() || strLine.find(strCall + "(") != std::string::npos) &&
                (strWith.empty() || strLine.find(strWith) != std::string::npos)) {
                v.push_back(strLine);
            }
        }
        return v;
    }
    // The channels started since the case began, as the trace names them.
    static std::set<int> StartedChannels()
    {
        std::set<int> set;
        // Looks at starts over TCP alone, which fits the "tcp" protocol that SetUp() writes.
        for (const std::string &strLine : TraceLines("DEC_StartPlayRtspTcp")) {
            const size_t nAt = strLine.find("nChnId=");
            if (nAt != std::string::npos) {
                // 7 is the length of "nChnId=", and atoi() stops at the first character that is no
                // digit. Being a set, the result holds a channel once however often it was
                // started, so it cannot show repeated starts.
                set.insert(atoi(strLine.c_str() + nAt + 7));
            }
        }
        return set;
    }
    static bool WaitFor(const std::function<bool()> &fnDone, int nMs = kWaitMs)
    {
        return QTest::qWaitFor(fnDone, nMs);
    }

    // The channel whose colour is nearest to the picture's block in the
    // window, 0 when none is near.
    static int ShownChannel(const QImage &tShot, CPreviewPlayWnd *pWnd)
    {
        // The sample point lies at 14.6 % of the width and 22.5 % of the height: in a window of
        // 400 by 300 that is x = 58, y = 67. It is mapped to the main window's coordinates because
        // the screenshot is of that window.
        const QPoint tAt = pWnd->mapTo(s_pWnd, QPoint(pWnd->width() * 146 / 1000, pWnd->height() * 225 / 1000));
        // -1 tells a point outside the picture, as with a null image, from 0 for a colour that
        // matches no channel.
        if (!tShot.rect().contains(tAt)) {
            return -1;
        }
        const QRgb rgb = tShot.pixel(tAt);
        int nBest = 0;
        // Distances are compared squared, so a colour must lie closer than 60 to count. A pixel
        // 0xD02828 differs from channel 1's 0xE02020 by 16, 8 and 8, which gives 384, below 3600,
        // so the result is 1. Black is far from all four colours and leaves 0.
        int nBestDist = 60 * 60;
        for (int c = 1; c <= kChannels; c++) {
            const int dr = qRed(rgb) - qRed(kChnColour[c]);
            const int dg = qGreen(rgb) - qGreen(kChnColour[c]);
            const int db = qBlue(rgb) - qBlue(kChnColour[c]);
            if (dr * dr + dg * dg + db * db < nBestDist) {
                nBestDist = dr * dr + dg * dg + db * db;
                nBest = c;
            }
        }
        return nBest;
    }

    static CChnListItem *ListRow(int nChnId)
    {
        CPreviewLeftPane *pLeft = Page()->m_pLeftPane;
        for (int i = 0; i < pLeft->ChnList()->count(); i++) {
            CChnListItem *pRow = pLeft->RowItem(i);
            // A row hidden in the list is passed over, since a drag needs one that can be seen.
            // Without a match the caller gets a null pointer.
            if (!pLeft->ChnList()->item(i)->isHidden() && pRow != nullptr && pRow->GetChnId() == nChnId) {
                return pRow;
            }
        }
        return nullptr;
    }

    static inline CMainWnd *s_pWnd = nullptr;
    static inline QTemporaryDir *s_pDataHome = nullptr;
    static inline std::string s_strTrace;
    static inline size_t s_nTraceBase = 0;
};

TEST_F(LiveViewWndTest, LoginRestoresTheFourChannelsPlaying)
{
    ASSERT_TRUE(LogInByDialog());
    ASSERT_TRUE(WaitPlaying(kChannels));
    EXPECT_EQ(MAINWND_TAB_PREVIEW, s_pWnd->CurTab());
    EXPECT_EQ(FRAMESTYLE_4, Pane()->m_eFrameStyle);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), BoundChannels());
    EXPECT_EQ((std::set<int>{1, 2, 3, 4}), StartedChannels());
    // The path proves the stream as well as the channel: the saved record "2-3-2" asks for channel
    // 3's second stream, hence chn3 and enc2. The last matching line is the latest start.
    EXPECT_NE(std::string::npos, TraceLines("DEC_StartPlayRtspTcp", "(nChnId=3,").back().find("/live/chn3/enc2"));
    EXPECT_EQ(kChannels, Page()->ListedChannels().size());
    const QImage tShot = KeepShot(s_pWnd, "mainwnd-liveview-four-channels.png");
    ASSERT_FALSE(tShot.isNull());
    for (int i = 0; i < kChannels; i++) {
        // Checks what is really on the screen: the window with index 0 must show channel 1's
        // colour, and so on.
        EXPECT_EQ(i + 1, ShownChannel(tShot, Wnd(i))) << "grid " << i;
    }
}

// Switching tabs acts on the players only after a delay of about 200 ms, in both directions, while
// the channel bindings survive as long as the restore setting is on. The last part turns the
// setting off and expects the stop at once and no restart.
TEST_F(LiveViewWndTest, LeavingAndEnteringTheTabStopsAndStartsTheSameWindows)
{
    ASSERT_TRUE(LogInByDialog());
    ASSERT_TRUE(WaitPlaying(kChannels));
    // Settings and (the recorder records) playback: both keep the bindings.
    for (const char *szTab : {"m_btnLocalCfg", "btnPlayback"}) {
        SCOPED_TRACE(szTab);
        s_nTraceBase = 0;
        s_nTraceBase = TraceLines("").size();
        QElapsedTimer tTimer;
        tTimer.start();
        QTest::mouseClick(Button(szTab), Qt::LeftButton);
        ASSERT_NE(MAINWND_TAB_PREVIEW, s_pWnd->CurTab());
        // A 200 ms timer cannot have fired yet.
        if (tTimer.elapsed() < 190) {
            // On a slow machine the click alone can outlast the delay. The check is then left out
            // instead of failing for the wrong reason.
            EXPECT_TRUE(TraceLines("DEC_StopPlay").empty());
        }
        ASSERT_TRUE(WaitFor([]() { return TraceLines("DEC_StopPlay").size() >= kChannels; }));
        // A coarse Qt timer may fire up to 5 % early, so 190 is the lower bound for a 200 ms
        // delay.
        EXPECT_GE(tTimer.elapsed(), 190);
        // The wait above ends at four or more stops; this requires exactly four, so no window was
        // stopped twice by then.
        EXPECT_EQ(static_cast<size_t>(kChannels), TraceLines("DEC_StopPlay").size());
        EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), BoundChannels());

        // TraceLines() counts from the present base, so the old base is added to get a position in
        // the whole file: base 100 and 12 lines since give 112. It is taken before the click so
        // that the coming starts fall behind it.
        const size_t nBase = TraceLines("").size() + s_nTraceBase;
        s_nTraceBase = nBase;
        tTimer.restart();
        QTest::mouseClick(Button("btnPreview"), Qt::LeftButton);
        ASSERT_EQ(MAINWND_TAB_PREVIEW, s_pWnd->CurTab());
        if (tTimer.elapsed() < 190) {
            // Entering is delayed like leaving, so no channel may have started this soon after the
            // click.
            EXPECT_TRUE(StartedChannels().empty());
        }
        ASSERT_TRUE(WaitFor([]() { return StartedChannels().size() >= kChannels; }));
        EXPECT_GE(tTimer.elapsed(), 190);
        EXPECT_EQ((std::set<int>{1, 2, 3, 4}), StartedChannels());
        ASSERT_TRUE(WaitPlaying(kChannels));
        EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), BoundChannels());
        // The list stays filled (the page used to lose it on a tab switch).
        EXPECT_EQ(kChannels, Page()->ListedChannels().size());
    }

    // With the setting off, leaving unbinds every window.
    CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_PLAYPARM_RESTORELASTPREVIEW, "false");
    s_nTraceBase = 0;
    s_nTraceBase = TraceLines("").size();
    QTest::mouseClick(Button("m_btnLocalCfg"), Qt::LeftButton);
    // There is no wait here: with the setting off, the stops must be in the trace by the time the
    // click returns.
    EXPECT_EQ(static_cast<size_t>(kChannels), TraceLines("DEC_StopPlay").size());
    for (int nChn : BoundChannels()) {
        EXPECT_EQ(0, nChn);
    }
    QTest::mouseClick(Button("btnPreview"), Qt::LeftButton);
    // Three times the tab's delay, so a start that was wrongly scheduled would have reached the
    // trace by now.
    QTest::qWait(600);
    EXPECT_TRUE(StartedChannels().empty());
}

TEST_F(LiveViewWndTest, PictureInPictureLayoutAndEnteringWhileLoggedOut)
{
    ASSERT_TRUE(LogInByDialog());
    ASSERT_TRUE(WaitPlaying(kChannels));
    Pane()->OnFrameStyleChange(FRAMESTYLE_1_PIP);
    ASSERT_NE(nullptr, Pane()->m_pPipWndPane);
    EXPECT_TRUE(WaitFor([]() { return Pane()->m_pPipWndPane->isVisible(); }, 5000));
    // Only the window with index 0 is waited for, as the main picture of this layout.
    ASSERT_TRUE(WaitPlaying(1));
    KeepShot(s_pWnd, "mainwnd-liveview-layout-66.png");

    DropSession();
    // The layout is chosen again without a session and its pane hidden by hand, so a pane that is
    // visible at the end must have been shown after this point.
    Pane()->OnFrameStyleChange(FRAMESTYLE_1_PIP);
    Pane()->HidePipPane();
    ASSERT_FALSE(Pane()->m_pPipWndPane->isVisible());
    s_nTraceBase = 0;
    s_nTraceBase = TraceLines("").size();
    // The window's own answer to the session's end comes first.
    QTest::qWait(300);
    // Read after the wait, so that activations caused by the session's end are already in the
    // number. The later check asks for at least one more, not exactly one, and so allows for the
    // window activating the page itself.
    const int nActivate = Page()->Calls().nActivate.load();
    Page()->Activate();
    // Leaves the delayed part of entering the page enough time to run before its absence is
    // checked.
    QTest::qWait(600);
    EXPECT_LE(nActivate + 1, Page()->Calls().nActivate.load());
    EXPECT_FALSE(Pane()->m_pPipWndPane->isVisible()) << "no picture-in-picture without a session";
    EXPECT_TRUE(StartedChannels().empty());
}

TEST_F(LiveViewWndTest, AiModeSwitchesToOneWindowAndBackAndResetEndsIt)
{
    ASSERT_TRUE(LogInByDialog());
    Pane()->OnFrameStyleChange(FRAMESTYLE_9);
    ASSERT_EQ(FRAMESTYLE_9, Pane()->m_eFrameStyle);
    CPreviewToolBar *pBar = Page()->m_pToolBar;
    // Starting from nine windows, the three toggles give one, nine, one. The middle step shows
    // that the earlier layout comes back and not the default of four, and the odd number leaves AI
    // mode on, so that Reset() has something to end.
    const EFrameStyle aeAfter[] = {FRAMESTYLE_1, FRAMESTYLE_9, FRAMESTYLE_1};
    for (EFrameStyle eWant : aeAfter) {
        emit pBar->SignalAiModeChange();
        EXPECT_EQ(eWant, Pane()->m_eFrameStyle);
        EXPECT_EQ(eWant == FRAMESTYLE_1, Page()->m_bAiMode);
    }
    // Reset() has to clear the mode, go to four windows instead of the remembered nine, and unbind
    // the channels.
    Page()->Reset();
    EXPECT_FALSE(Page()->m_bAiMode);
    EXPECT_EQ(FRAMESTYLE_4, Pane()->m_eFrameStyle);
    for (int nChn : BoundChannels()) {
        EXPECT_EQ(0, nChn);
    }
}

TEST_F(LiveViewWndTest, CameraSessionThenRecorderSession)
{
    // Replaces the NVR type from SetUp(), and must come before the login, which is when the client
    // learns what the device is.
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"type", "IPC"}}}}));
    ASSERT_TRUE(LogInByDialog());
    ASSERT_EQ(static_cast<uint32_t>(NET_DEVCLASS_IPC), CDataMgr::GetInstance()->GetDevCap().eDevClass);
    EXPECT_FALSE(Page()->m_pLeftPane->isVisible());
    // The saved preview asks for four windows, but a camera session has to come up with one.
    EXPECT_EQ(FRAMESTYLE_1, Pane()->m_eFrameStyle);
    EXPECT_TRUE(Page()->m_pToolBar->m_btnStartPlay->isVisible());
    EXPECT_TRUE(Page()->m_pToolBar->m_btnStop->isVisible());
    ASSERT_TRUE(WaitPlaying(1));
    EXPECT_EQ(1, Wnd(0)->m_nChnId);
    EXPECT_EQ((std::set<int>{1}), StartedChannels());
    const QImage tShot = KeepShot(s_pWnd, "mainwnd-liveview-camera.png");
    EXPECT_EQ(1, ShownChannel(tShot, Wnd(0)));

    // The type changes between two sessions, so the second login has to undo the camera's layout:
    // the channel list returns and the start button goes.
    DropSession();
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"type", "NVR"}}}}));
    ASSERT_TRUE(LogInByDialog());
    EXPECT_TRUE(WaitFor([]() { return Page()->m_pLeftPane->isVisible(); }, 5000));
    EXPECT_FALSE(Page()->m_pToolBar->m_btnStartPlay->isVisible());
    EXPECT_EQ(kChannels, Page()->ListedChannels().size());
}

TEST_F(LiveViewWndTest, RefusedPtzTipReachesTheToolbarLater)
{
    ASSERT_TRUE(LogInByDialog());
    ASSERT_TRUE(WaitPlaying(kChannels));
    QSignalSpy tSel(Pane(), SIGNAL(SignalSelGridChange(int, int)));
    Pane()->SetSelGrid(1);
    // The signal may already have been sent inside SetSelGrid(), and QSignalSpy::wait() only
    // notices later ones. Without the count it would then wait five seconds and fail.
    ASSERT_TRUE(tSel.count() > 0 || tSel.wait(5000));
    // The signal's first argument is the channel: window index 1 holds channel 2 from the saved
    // bindings.
    ASSERT_EQ(2, tSel.at(0).at(0).toInt());
    // Emptied just before the click, so the PTZ requests read below belong to this case.
    ASSERT_TRUE(s_pRec->ClearLog());
    QSignalSpy tTips(Page(), SIGNAL(SignalShowTipInfo(QString, bool)));
    QPushButton *pUp = Page()->m_pRightPane->PtzPane()->findChild<QPushButton *>("m_btnMoveUp");
    ASSERT_NE(nullptr, pUp);
    QElapsedTimer tTimer;
    tTimer.start();
    QTest::mouseClick(pUp, Qt::LeftButton);
    ASSERT_TRUE(tTips.count() > 0 || tTips.wait(kWaitMs));
    const QString strTip = tTips.at(0).at(0).toString();
    EXPECT_FALSE(strTip.isEmpty());
    EXPECT_TRUE(tTips.at(0).at(1).toBool());
    // The tip has to come with a delay, not straight from the click.
    EXPECT_GE(tTimer.elapsed(), 95);
    // The command reached the recorder, which has no PTZ on the channel.
    const auto vPtz = s_pRec->Requests("/nvrcgi/chnmange/Ptz");
    ASSERT_FALSE(vPtz.empty());
    EXPECT_NE(std::string::npos, vPtz[0].value("body", "").find("<PtzReq"));
    // The same channel 2 that was selected above, now as the recorder received it.
    EXPECT_NE(std::string::npos, vPtz[0].value("body", "").find("<NvrChnID>2</NvrChnID>"));
    CStaticTip *pLeft = Page()->m_pToolBar->m_pLeftTip;
    // The toolbar's text is compared with the tip caught from the page, so the case does not
    // depend on the wording.
    ASSERT_TRUE(WaitFor([&]() { return pLeft->text() == strTip; }, 5000)) << pLeft->text().toStdString();
    EXPECT_TRUE(pLeft->isVisible());
}

TEST_F(LiveViewWndTest, SelectionReachesTheListBeforeTheToolbar)
{
    // Window 4 stays empty.
    CLocalCfgDataMgr::GetInstance()->SetGroupValue("AutoPlay_127.0.0.1", "bindinfo", "0-1-2|1-2-2|2-3-2");
    ASSERT_TRUE(LogInByDialog());
    ASSERT_TRUE(WaitPlaying(kChannels - 1));
    QPushButton *pSnap = Page()->m_pToolBar->m_btnSnap;
    // Selecting the empty fourth window leaves the snapshot button disabled and no row current.
    // From there both have to change, which makes the order of the two visible.
    Pane()->SetSelGrid(3);
    ASSERT_TRUE(WaitFor([&]() { return !pSnap->isEnabled(); }, 5000)) << "the empty window";
    QListWidget *pList = Page()->m_pLeftPane->ChnList();
    ASSERT_EQ(-1, pList->currentRow());
    // What the toolbar showed when the list heard of the selection. The
    // pane's own path also unmutes the window, which tells the toolbar by
    // another signal, so the selection's signal is sent alone here.
    std::vector<std::pair<int, bool>> vSeen;
    // Runs at the moment the list changes its row and notes whether the toolbar has reacted yet.
    QMetaObject::Connection tConn = QObject::connect(
        pList, &QListWidget::currentRowChanged, [&](int nRow) { vSeen.push_back({nRow, pSnap->isEnabled()}); });
    // SetSelGrid() is bypassed, so the pane's index is set by hand to agree with the signal that
    // follows.
    Pane()->m_nSelIndex = 1;
    emit Pane()->SignalSelGridChange(2, 1);
    // The lambda refers to local variables while the list lives on with the shared window, so the
    // connection ends before any assertion can leave the function.
    QObject::disconnect(tConn);
    ASSERT_EQ(1u, vSeen.size());
    EXPECT_EQ(2, Page()->m_pLeftPane->RowItem(vSeen[0].first)->GetChnId());
    // Button still disabled when the row changed, enabled afterwards: the list was told first and
    // the toolbar second.
    EXPECT_FALSE(vSeen[0].second) << "the toolbar was told first";
    EXPECT_TRUE(pSnap->isEnabled());
}

TEST_F(LiveViewWndTest, SnapshotAndRecordingFromTheToolbarAreMediaFiles)
{
    ASSERT_TRUE(LogInByDialog());
    ASSERT_TRUE(WaitPlaying(kChannels));
    QTemporaryDir tDir;
    const QString strSnapDir = tDir.path() + "/snaps";
    const QString strRecDir = tDir.path() + "/recs";
    CLocalCfgDataMgr *pCfg = CLocalCfgDataMgr::GetInstance();
    pCfg->SetValue(LOCALCFG_SNAP_LOCALPICPATH, strSnapDir);
    pCfg->SetValue(LOCALCFG_RECORD_LOCALRECPATH, strRecDir);
    QSignalSpy tSel(Pane(), SIGNAL(SignalSelGridChange(int, int)));
    // Window index 2 holds channel 3, hence the "D3_" expected in the file names below.
    Pane()->SetSelGrid(2);
    ASSERT_TRUE(tSel.count() > 0 || tSel.wait(5000));
    CPreviewToolBar *pBar = Page()->m_pToolBar;
    // A click on a disabled button does nothing, so the toolbar must have taken in the selection
    // first.
    ASSERT_TRUE(WaitFor([pBar]() { return pBar->m_btnSnap->isEnabled(); }, 5000));
    QTest::mouseClick(pBar->m_btnSnap, Qt::LeftButton);
    QTest::mouseClick(pBar->m_btnRecCtrl, Qt::LeftButton);
    EXPECT_TRUE(pBar->m_btnRecCtrl->isChecked());
    // Gives the recording some seconds of video before the second click ends it.
    QTest::qWait(3000);
    QTest::mouseClick(pBar->m_btnRecCtrl, Qt::LeftButton);
    EXPECT_FALSE(pBar->m_btnRecCtrl->isChecked());
    // The settings object outlives the case, whereas the temporary directory is removed when tDir
    // goes out of scope.
    pCfg->SetValue(LOCALCFG_SNAP_LOCALPICPATH, "");
    pCfg->SetValue(LOCALCFG_RECORD_LOCALRECPATH, "");

    struct TCase {
        QString strDir;
        const char *szSection;  // mediainfo's
        const char *szFormat;
    };
    for (const TCase &t : {TCase{strSnapDir, "Image", "JPEG"}, TCase{strRecDir, "Video", "AVC"}}) {
        SCOPED_TRACE(t.strDir.toStdString());
        // Subdirectories are searched too, so the case does not rely on how files are arranged
        // below the configured folder. The first file found is the one examined.
        QDirIterator it(t.strDir, QDir::Files, QDirIterator::Subdirectories);
        ASSERT_TRUE(it.hasNext());
        const QString strFile = it.next();
        // The file names carry the window's channel.
        EXPECT_TRUE(QFileInfo(strFile).fileName().startsWith("D3_")) << strFile.toStdString();
        QString strProbe;
        EXPECT_EQ(0, RunCommand(QString("ffprobe -v error -show_entries stream=width,height -of csv=p=0 '%1'")
                                    .arg(strFile),
                                &strProbe));
        EXPECT_TRUE(strProbe.contains("176,144")) << strProbe.toStdString();
        QString strInfo;
        // arg() replaces only a percent sign followed by a digit, so %Format%, %Width% and
        // %Height% reach mediainfo untouched. For the snapshot the answer is "JPEG 176x144".
        EXPECT_EQ(0, RunCommand(QString("mediainfo '--Inform=%1;%Format% %Width%x%Height%' '%2'").arg(t.szSection, strFile),
                                &strInfo));
        EXPECT_EQ(QString("%1 176x144").arg(t.szFormat), strInfo.trimmed()) << strFile.toStdString();
    }
}

TEST_F(LiveViewWndTest, SavingTheSettingsWithRestoreOffResetsThePage)
{
    ASSERT_TRUE(LogInByDialog());
    ASSERT_TRUE(WaitPlaying(kChannels));
    QTest::mouseClick(Button("m_btnLocalCfg"), Qt::LeftButton);
    ASSERT_EQ(MAINWND_TAB_LOCALCFG, s_pWnd->CurTab());
    // The bindings stay while the tab is away with restore on.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), BoundChannels());
    CLocalConfig *pCfgPage = s_pWnd->findChild<CLocalConfig *>();
    ASSERT_NE(nullptr, pCfgPage);
    // The first "off" of the page is the restore setting's.
    QRadioButton *pOff = nullptr;
    for (QRadioButton *pRadio : pCfgPage->findChildren<QRadioButton *>()) {
        // Compares the visible label, so it depends on the page's language and on the restore
        // setting being the first with this choice.
        if (pOff == nullptr && pRadio->text() == QString::fromUtf8("禁用")) {
            pOff = pRadio;
        }
    }
    ASSERT_NE(nullptr, pOff);
    pOff->click();
    // Read after the radio button is clicked and before saving, so the increase of exactly one
    // checked below comes from the save.
    const int nResets = Page()->Calls().nReset.load();
    {
        // Must exist before the save, which opens a message box and does not return until it is
        // answered. The inner scope ends the answering right after it.
        CModalAnswerer tOk([](QWidget *pBox) { static_cast<QDialog *>(pBox)->accept(); });
        pCfgPage->OnBtnSaveCliecked();
        EXPECT_EQ(1, tOk.Answered());
    }
    EXPECT_FALSE(CLocalCfgDataMgr::GetInstance()->IsRestoreLastPreview());
    EXPECT_EQ(nResets + 1, Page()->Calls().nReset.load());
    for (int nChn : BoundChannels()) {
        EXPECT_EQ(0, nChn);
    }
    // Hands the window back on the preview tab for whichever case runs next.
    QTest::mouseClick(Button("btnPreview"), Qt::LeftButton);
}

TEST_F(LiveViewWndTest, ChannelDraggedFromTheListPlaysInTheWindowDroppedOn)
{
    ASSERT_TRUE(LogInByDialog());
    ASSERT_TRUE(WaitPlaying(kChannels));
    CChnListItem *pRow = ListRow(1);
    ASSERT_NE(nullptr, pRow);
    // Before the drop the target window shows channel 2 and the window with index 0 shows channel
    // 1. Afterwards channel 1 has moved: index 1 has it, index 0 has none, and index 2 keeps
    // channel 3.
    ASSERT_TRUE(XDrag(CentreOf(pRow), CentreOf(Wnd(1))));
    ASSERT_TRUE(WaitFor([]() { return Wnd(1)->m_nChnId == 1; })) << Wnd(1)->m_nChnId;
    // The window that showed the channel lets it go.
    EXPECT_EQ(0, Wnd(0)->m_nChnId);
    EXPECT_EQ(3, Wnd(2)->m_nChnId);
    CPreviewPlayWnd *pWnd = Wnd(1);
    // Waits for this window alone, since WaitPlaying() would start with index 0, which is empty
    // now.
    ASSERT_TRUE(WaitFor([pWnd]() { return pWnd->m_bPlaying && !pWnd->updatesEnabled(); }));
    QTest::qWait(500);
    EXPECT_TRUE(StartedChannels().count(1) > 0);
    const QImage tShot = KeepShot(s_pWnd, "mainwnd-liveview-channel-dropped.png");
    ASSERT_FALSE(tShot.isNull());
    EXPECT_EQ(1, ShownChannel(tShot, Wnd(1)));
    // The neighbour is checked in the picture as well, to show that the drop left it playing.
    EXPECT_EQ(3, ShownChannel(tShot, Wnd(2)));
}

TEST_F(LiveViewWndTest, TalkFromTheToolbarReachesTheRecorderAsTheMicrophonesTone)
{
    // The state is read, extended and written back, so the live settings made for the suite stay
    // beside the new entry.
    nlohmann::json tState = s_pRec->GetState();
    // Offers A-law as the one talk codec, which is what the conversion below relies on. It is set
    // before the login so that the session starts with it.
    tState["live"]["call_cap"] = {{"encs", {{{"type", "PCMA"}, {"rates", ""}}}}};
    ASSERT_TRUE(s_pRec->SetState(tState));
    ASSERT_TRUE(LogInByDialog());
    ASSERT_TRUE(WaitPlaying(kChannels));
    CPreviewToolBar *pBar = Page()->m_pToolBar;
    ASSERT_TRUE(pBar->m_btnBroadcast->isVisible());
    QTest::mouseClick(pBar->m_btnBroadcast, Qt::LeftButton);
    ASSERT_TRUE(pBar->IsBroadcasting()) << pBar->m_pLeftTip->text().toStdString();
    const std::vector<nlohmann::json> vCalls = s_pRec->TalkCalls();
    ASSERT_FALSE(vCalls.empty());
    // The recorder serves the whole suite, so the latest call is taken as the one just started.
    const nlohmann::json tCall = vCalls.back();
    const int nCallId = tCall["call_id"];
    // Half a second of it at least.
    ASSERT_TRUE(WaitFor([&]() { return s_pRec->TalkPackets(nCallId) >= 25; }));
    // The talk is ended before its payload file is read.
    QTest::mouseClick(pBar->m_btnBroadcast, Qt::LeftButton);
    EXPECT_FALSE(pBar->IsBroadcasting());
    const std::string strHeard = ArtefactPath("mainwnd-liveview-talk.raw").toStdString();
    // The payload is bare A-law without a header, so format, rate and channel count have to be
    // given to ffmpeg. The output is 16-bit samples at the same 8000 Hz that SoundFacts() is told.
    ASSERT_EQ(0, system(("ffmpeg -nostdin -hide_banner -loglevel error -y -f alaw -ar 8000 -ac 1 -i '" +
                         tCall["payload_file"].get<std::string>() + "' -f s16le '" + strHeard + "'")
                            .c_str()));
    const palvextest::TSoundFacts tHeard = palvextest::SoundFacts(strHeard, 8000, {700});
    // The tone set for the microphone in SetUpTestSuite() must come out within 5 Hz after capture,
    // encoding and transport. A wrong sample rate along the way would shift it: 700 Hz played at
    // double speed would be heard as 1400.
    EXPECT_NEAR(700, tHeard.dHz, 5) << "call " << nCallId;
    EXPECT_GT(tHeard.vShare[0], 0.9);
}

}  // namespace
