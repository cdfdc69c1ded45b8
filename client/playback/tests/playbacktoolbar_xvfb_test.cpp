// The playback toolbar on the real page under Xvfb, against the demo
// recorder on a computer in Europe/Berlin: which buttons react with nothing
// playing, what each device and search mode shows, the glyphs and tooltips
// of the play states, sound, clip speed, the A-B section and a search result
// played from the left pane. Screenshots of the toolbar are kept.
#include <string.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include "abplaydlg.h"
#include "clientresources.h"
#include "iconfont.h"
#include "labeltimeaxis.h"
#include "playback.h"
#include "playbacksuite.h"
#include "playbacktoolbar.h"
#include "queryrecthread.h"
#include "recdownloaddlg.h"

using namespace palvextest;

namespace {

// Upper limit in milliseconds for the waits on playback state; qWaitFor returns as soon as its
// condition holds, so a passing run does not spend this time.
constexpr int kWaitMs = 30000;
// Channels 1 and 2 record 2023-07-05 06:00:00 UTC (08:00 in Berlin) for 60 s.
const uint32_t kDay1 = 1688536800;
// In seconds, as the recorder's catalogue takes it; a TNetChnRecItem wants milliseconds, hence the
// factor 1000 where one is filled, 60 becoming 60000.
const uint32_t kRecLen = 60;

// Gives two recordings of the same minute, id 101 on channel 1 and id 102 on channel 2. Starting
// from an explicit array makes push_back append; each inner list consists of pairs led by a
// string, so it turns into a JSON object.
nlohmann::json Catalogue()
{
    nlohmann::json v = nlohmann::json::array();
    for (int nChn = 1; nChn <= 2; nChn++) {
        v.push_back({{"id", 100 + nChn}, {"chn", nChn},     {"start", kDay1},
                     {"duration", kRecLen}, {"kind", "timer"}, {"locked", false}});
    }
    return v;
}

// The code must fit one UTF-16 unit. Those used here lie in the private use area from 0xE000 to
// 0xF8FF, so one QChar is enough.
QString Glyph(int nCode)
{
    return QString(QChar(nCode));
}

// One search result the left pane holds as selected.
class CFakeLeftPane : public IPlaybackLeftPane {
public:
    // Channel 0 stands for no selection: the call then returns false and leaves both outputs
    // untouched. Otherwise both pointers must be valid, as they are written unconditionally.
    bool GetEventRecItemInfo(int *pnChnId, TNetChnRecItem *ptItem) override
    {
        if (m_nChnId == 0) {
            return false;
        }
        *pnChnId = m_nChnId;
        *ptItem = m_tItem;
        return true;
    }
    // The one case that installs this pane filters by event, so locked and tagged selections just
    // report that there is none.
    bool GetLockRecItemInfo(int *, TNetChnRecItem *) override { return false; }
    bool GetRecTagInfo(TNetRecTagInfo *) override { return false; }
    // The flags are read afresh on each call, so a case can change them and call UpdateUi to see
    // the effect.
    bool IsFirstItem() override { return m_bFirst; }
    bool IsLastItem() override { return m_bLast; }
    int m_nChnId = 0;
    bool m_bFirst = false;
    bool m_bLast = false;
    TNetChnRecItem m_tItem{};
};

// Builds a real playback page for each case on top of the shared recorder and client. Cases press
// the page's own buttons and then compare button state, grid, time axis and recorder requests.
// State outliving a case sits in the PBDATAMGR and CDataMgr singletons, so SetUp and TearDown put
// back what cases change there. Modal windows go either to the message box reader or to a case's
// own answerer, one at a time.
class PlaybackToolBarTest : public CPlaybackSuite {
protected:
    static void SetUpTestSuite()
    {
        // The A-B case types local times of day and compares them with UTC seconds, which works
        // out only at Berlin's summer offset of two hours. An unset TZ gives a null pointer, which
        // ASSERT_STREQ reports as a failure, and the suite is then not started.
        ASSERT_STREQ("Europe/Berlin", getenv("TZ"));
        StartSuite("playback-toolbar");
        // the screenshots show the buttons' glyphs
        InitClientResources();
        // Comes after StartSuite, which runs EnsureQtApp; fonts can be registered only once the Qt
        // application exists.
        ASSERT_TRUE(LoadIconFont());
    }
    static void TearDownTestSuite() { StopSuite(); }

    void SetUp() override
    {
        // Has to come first: it resets the recorder, and the catalogue is set on top of that. It
        // also registers the fake toolbar, while these cases need the page's own toolbar in
        // PBDATAMGR.
        CPlaybackSuite::SetUp();
        ASSERT_TRUE(s_pRec->SetState({{"record", {{"recordings", Catalogue()}}}}));
        // Taken before any login or SetDevCap of the case, so TearDown can hand the next case the
        // same starting point.
        m_tCap = CDataMgr::GetInstance()->GetDevCap();
        m_pPage.reset(new CPlayback());
        m_pBar = m_pPage->ToolBar();
        m_pPage->PlayPane()->SetProgressPeriod(300);
        m_pPage->setGeometry(0, 0, 1200, 600);
        m_pPage->show();
        // isVisible is true only when the parents are shown too, and clicks and screenshots need a
        // mapped window, so no case starts before this.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pPage.get()));
    }

    // Runs from the inside out: playback stops while page and login still exist, then the page
    // goes, then the pointers and settings in the singletons, and last the base class logs out.
    // The left pane is a local of its test, so its pointer must not stay registered for the next
    // case. The filter type is reset here because the base SetUp sets only the search mode and
    // sync mode.
    void TearDown() override
    {
        m_pPage->PlayPane()->StopAndUnbindAll();
        m_pPage.reset();
        PBDATAMGR->SetPlaybackLeftPane(nullptr);
        PBDATAMGR->m_nFilterType = PBFILTER_EVENT;
        CDataMgr::GetInstance()->SetDevCap(&m_tCap);
        CPlaybackSuite::TearDown();
    }

    // Channel 1 bound and playing from the toolbar's start button.
    void StartPlaying()
    {
        Login(false, true);
        CLabelTimeAxis *pAxis = m_pPage->TimeAxis();
        // Five seconds into the recording, 08:00:05 local time, so that start finds something to
        // play.
        pAxis->SetQueryRecTime(QDateTime::fromSecsSinceEpoch(kDay1 + 5));
        m_pPage->PlayPane()->OnBindChn(1);
        // Binding a channel sets off a query on another thread. Waiting for the thread blocks this
        // one's event loop, so what it posted is delivered by hand with sendPostedEvents; without
        // that the axis could still be empty at the next check.
        ASSERT_TRUE(pAxis->QueryThread()->wait(120000));
        QCoreApplication::sendPostedEvents();
        ASSERT_FALSE(pAxis->ChnRec().value(1).isEmpty());
        QTest::mouseClick(m_pBar->m_btnStart, Qt::LeftButton);
        // The snapshot button is disabled while nothing plays, so its becoming enabled serves as
        // the sign that playback has begun.
        ASSERT_TRUE(QTest::qWaitFor([this]() { return m_pBar->m_btnSnap->isEnabled(); }, kWaitMs));
    }

    // Runs fnAnswer on each modal window in place of the message box reader.
    void AnswerModals(std::function<void(QWidget *)> fnAnswer)
    {
        // The reader goes first so that two handlers never compete for one window. A case calling
        // this must end with ReadBoxesAgain: the base TearDown looks into m_pBoxes, which is null
        // until then, and the answers refer to locals of the case.
        m_pBoxes.reset();
        m_pAnswerer.reset(new CModalAnswerer(std::move(fnAnswer)));
    }
    void ReadBoxesAgain()
    {
        m_pAnswerer.reset();
        // The new reader starts with an empty list; texts collected before AnswerModals are gone.
        m_pBoxes.reset(new CMsgBoxReader());
    }

    std::unique_ptr<CPlayback> m_pPage;
    // Belongs to m_pPage and is invalid once the page is reset.
    CPlaybackToolBar *m_pBar = nullptr;
    // Set only between AnswerModals and ReadBoxesAgain.
    std::unique_ptr<CModalAnswerer> m_pAnswerer;
    TNetNvrCap m_tCap{};
};

// Enabled and visible are checked separately because a hidden widget still reports its enabled
// flag: the previous and next event buttons must be both hidden and disabled.
TEST_F(PlaybackToolBarTest, WithNothingPlayingOnlyTheCoreButtonsReact)
{
    Login(false, true);
    m_pBar->UpdateUi();
    CPlaybackToolBar *b = m_pBar;
    const struct {
        QWidget *pWidget;
        bool bEnabled;
        bool bVisible;
    } aCases[] = {
        {b->m_btnStop, true, true},          {b->m_btnPrevEvent, false, false}, {b->m_btnJumpBack, false, true},
        {b->m_btnSlow, false, true},         {b->m_btnReverse, false, true},    {b->m_btnStart, true, true},
        {b->m_btnSingleFrame, false, true},  {b->m_btnFast, false, true},       {b->m_btnJumpFront, false, true},
        {b->m_btnNextEvent, false, false},   {b->m_btnABLoop, false, true},     {b->m_btnSync, true, true},
        {b->m_btnSeg, false, false},         {b->m_btnSnap, false, true},       {b->m_btnClip, false, true},
        {b->m_btnLock, false, true},         {b->m_btnTag, false, true},        {b->m_btnDigitalZoom, false, true},
        {b->m_btnMute, false, true},         {b->m_sliderVolume, false, true},  {b->m_btnDownload, true, true},
        {b->m_btnScaleEnlarge, true, true},  {b->m_btnScaleReduce, true, true},
    };
    for (const auto &t : aCases) {
        EXPECT_EQ(t.bEnabled, t.pWidget->isEnabled()) << t.pWidget->objectName().toStdString();
        EXPECT_EQ(t.bVisible, t.pWidget->isVisible()) << t.pWidget->objectName().toStdString();
    }
    EXPECT_FALSE(b->m_labelSpeed->isVisible());
    EXPECT_EQ(Glyph(0xE86F), b->m_btnStart->text());
    EXPECT_EQ("开始", b->m_btnStart->toolTip());
    EXPECT_EQ(40, b->TimeAxis()->height());
    EXPECT_EQ(static_cast<IPlaybackToolBar *>(b), PBDATAMGR->GetPlaybackToolBar());
    const TShot shot = Screenshot(static_cast<uint32_t>(m_pPage->winId()), "playback-toolbar-stopped");
    EXPECT_EQ(m_pPage->width(), shot.nWidth);

    // The sync button shows the mode the grid switched to.
    EXPECT_EQ(Glyph(0xEA18), b->m_btnSync->text());
    EXPECT_EQ("同步回放", b->m_btnSync->toolTip());
    QTest::mouseClick(b->m_btnSync, Qt::LeftButton);
    EXPECT_TRUE(PBDATAMGR->IsSyncMode());
    EXPECT_EQ(Glyph(0xEA17), b->m_btnSync->text());
    EXPECT_EQ("同步回放", b->m_btnSync->toolTip());
    QTest::mouseClick(b->m_btnSync, Qt::LeftButton);
    EXPECT_FALSE(PBDATAMGR->IsSyncMode());
    EXPECT_EQ(Glyph(0xEA18), b->m_btnSync->text());
    EXPECT_EQ("异步回放", b->m_btnSync->toolTip());

    // Only a change is asked for, not its direction; one step each way must come back to the same
    // level.
    const int nLevel = b->TimeAxis()->GetScaleLevel();
    QTest::mouseClick(b->m_btnScaleEnlarge, Qt::LeftButton);
    EXPECT_NE(nLevel, b->TimeAxis()->GetScaleLevel());
    QTest::mouseClick(b->m_btnScaleReduce, Qt::LeftButton);
    EXPECT_EQ(nLevel, b->TimeAxis()->GetScaleLevel());

    // The signal is expected even with nothing playing, and it is counted straight after the
    // click, without a wait.
    QSignalSpy tStop(b, &CPlaybackToolBar::SignalStopPlay);
    QTest::mouseClick(b->m_btnStop, Qt::LeftButton);
    EXPECT_EQ(1, tStop.count());
    // Start with nothing bound: the grid asks for a channel.
    m_bBoxesExpected = true;
    // m_bBoxesExpected keeps TearDown from failing on this box. The click returns after the box
    // has been closed, so its text can be read at once.
    QTest::mouseClick(b->m_btnStart, Qt::LeftButton);
    ASSERT_EQ(1u, BoxTexts().size());
    EXPECT_NE(std::string::npos, BoxTexts()[0].find("请选择通道")) << BoxTexts()[0];

    // Download opens the record download dialog over the page.
    std::string strClass;
    // The dialog holds up the click that opened it until it is closed, so this answer must close
    // it. By the time mouseClick returns, strClass has been filled through the reference.
    AnswerModals([&strClass](QWidget *pModal) {
        strClass = pModal->metaObject()->className();
        pModal->close();
    });
    QTest::mouseClick(b->m_btnDownload, Qt::LeftButton);
    EXPECT_EQ("CRecDownloadDlg", strClass);
    ReadBoxesAgain();
}

// Needs no login: each row writes its device capability straight into CDataMgr.
TEST_F(PlaybackToolBarTest, DeviceAndSearchModeChooseTheButtonsShown)
{
    // Indexes both abShown and apWidget, so the three must keep the same order. JUMP stands for
    // the jump-back button; the single-frame and jump-forward buttons are compared with it further
    // down.
    enum { PREV, SEG, AB, LOCK, TAG, JUMP, REVERSE, SYNC, NUM };
    // The first row is the base, with only PREV and SEG hidden, and the others differ from it by
    // device or mode. With Mp4Replay, for example, just LOCK, TAG and JUMP remain. SYNC shows in
    // the first row alone, SEG only for segments, and PREV only for the event and locked filters.
    const struct {
        const char *szCase;
        uint32_t dwConnDevType;
        bool bMp4Replay;
        uint32_t dwDevClass;
        int nMode;
        int nFilter;
        bool abShown[NUM];
    } aCases[] = {
        {"recorder, time", 0, false, 0, PBSEARCH_TIME, 0, {false, false, true, true, true, true, true, true}},
        {"camera", 1, false, 0, PBSEARCH_TIME, 0, {false, false, false, false, false, false, false, false}},
        {"Mp4Replay", 0, true, 0, PBSEARCH_TIME, 0, {false, false, false, true, true, true, false, false}},
        {"class 3", 0, false, 3, PBSEARCH_TIME, 0, {false, false, true, true, true, true, true, false}},
        {"class 4", 0, false, 4, PBSEARCH_TIME, 0, {false, false, true, true, true, true, true, false}},
        {"event filter", 0, false, 0, PBSEARCH_FILTER, PBFILTER_EVENT,
         {true, false, true, true, true, true, true, false}},
        {"locked filter", 0, false, 0, PBSEARCH_FILTER, PBFILTER_LOCKED,
         {true, false, true, false, true, true, true, false}},
        {"tag filter", 0, false, 0, PBSEARCH_FILTER, PBFILTER_TAG, {false, false, true, true, true, true, true, false}},
        {"segments", 0, false, 0, PBSEARCH_SEGMENT, 0, {false, true, true, true, true, true, true, false}},
    };
    CPlaybackToolBar *b = m_pBar;
    QWidget *const apWidget[NUM] = {b->m_btnPrevEvent, b->m_btnSeg,  b->m_btnABLoop, b->m_btnLock,
                                    b->m_btnTag,       b->m_btnJumpBack, b->m_btnReverse, b->m_btnSync};
    for (const auto &t : aCases) {
        // A fresh copy for each row, so one row's device type or class does not carry over into
        // the next.
        TNetNvrCap tCap = m_tCap;
        tCap.eConnDevType = t.dwConnDevType;
        tCap.bMp4Replay = t.bMp4Replay;
        tCap.eDevClass = t.dwDevClass;
        CDataMgr::GetInstance()->SetDevCap(&tCap);
        PBDATAMGR->m_nSearchMode = t.nMode;
        PBDATAMGR->m_nFilterType = t.nFilter;
        b->UpdateUi();
        for (int i = 0; i < NUM; i++) {
            // The number in a failure message is the enum value: 3 means LOCK.
            EXPECT_EQ(t.abShown[i], apWidget[i]->isVisible()) << t.szCase << ": " << i;
        }
        EXPECT_EQ(b->m_btnPrevEvent->isVisible(), b->m_btnNextEvent->isVisible()) << t.szCase;
        EXPECT_EQ(b->m_btnJumpBack->isVisible(), b->m_btnSingleFrame->isVisible()) << t.szCase;
        EXPECT_EQ(b->m_btnJumpBack->isVisible(), b->m_btnJumpFront->isVisible()) << t.szCase;
        for (QWidget *pWidget : std::initializer_list<QWidget *>{b->m_btnStop, b->m_btnStart, b->m_btnDownload,
                                                                 b->m_btnScaleEnlarge, b->m_btnScaleReduce}) {
            EXPECT_TRUE(pWidget->isVisible() && pWidget->isEnabled()) << t.szCase;
        }
    }
    // TearDown restores the filter type and capability but not the search mode, so that is put
    // back here.
    PBDATAMGR->m_nSearchMode = PBSEARCH_TIME;
}

TEST_F(PlaybackToolBarTest, PlayStatesSoundAndClipShowOnTheButtons)
{
    StartPlaying();
    CPlaybackToolBar *b = m_pBar;
    CPlaybackPlayWnd *pWnd = m_pPage->PlayPane()->GetSelPlayWnd();
    ASSERT_NE(nullptr, pWnd);
    // Waits until both glyphs and both tooltips match at the same moment, since the state reaches
    // the buttons some time after the click. On a timeout it returns false rather than ending the
    // test, so the caller can print what was shown.
    auto Shows = [b](int nRevGlyph, const char *szRevTip, int nStartGlyph, const char *szStartTip) {
        return QTest::qWaitFor(
            [=]() {
                return b->m_btnReverse->text() == Glyph(nRevGlyph) && b->m_btnReverse->toolTip() == szRevTip &&
                       b->m_btnStart->text() == Glyph(nStartGlyph) && b->m_btnStart->toolTip() == szStartTip;
            },
            kWaitMs);
    };
    // Each step: the button pressed, then reverse and start as they must show,
    // and whether the jumps and speed steps may be used.
    const struct {
        const char *szState;
        QPushButton *pPress;
        int nRevGlyph;
        const char *szRevTip;
        int nStartGlyph;
        const char *szStartTip;
        bool bJumps;
    } aSteps[] = {
        {"forward", nullptr, 0xE90B, "倒放", 0xE870, "暂停", true},
        {"paused", b->m_btnStart, 0xE90B, "倒放", 0xE86F, "恢复", false},
        {"resumed", b->m_btnStart, 0xE90B, "倒放", 0xE870, "暂停", true},
        {"single frame", b->m_btnSingleFrame, 0xE90B, "倒放", 0xE86F, "恢复", false},
        {"forward again", b->m_btnStart, 0xE90B, "倒放", 0xE870, "暂停", true},
        {"reverse playing", b->m_btnReverse, 0xE870, "暂停", 0xE86F, "恢复", true},
        {"reverse paused", b->m_btnReverse, 0xE90B, "恢复", 0xE86F, "恢复", false},
    };
    // The rows form one sequence: each press acts on the state the row before left, so they cannot
    // be reordered. The first presses nothing and checks what StartPlaying reached. The jumps are
    // usable only in the rows where the picture is running, forward or in reverse.
    for (const auto &t : aSteps) {
        if (t.pPress != nullptr) {
            QTest::mouseClick(t.pPress, Qt::LeftButton);
        }
        EXPECT_TRUE(Shows(t.nRevGlyph, t.szRevTip, t.nStartGlyph, t.szStartTip))
            << t.szState << ": reverse " << b->m_btnReverse->toolTip().toStdString() << ", start "
            << b->m_btnStart->toolTip().toStdString();
        for (QWidget *pWidget : {b->m_btnJumpBack, b->m_btnSlow, b->m_btnFast, b->m_btnJumpFront}) {
            EXPECT_EQ(t.bJumps, pWidget->isEnabled()) << t.szState << ": " << pWidget->objectName().toStdString();
        }
    }
    // Backwards nothing can be clipped.
    EXPECT_FALSE(b->m_btnClip->isEnabled());
    // From paused reverse, start goes back to playing forward, which makes clipping possible
    // again.
    QTest::mouseClick(b->m_btnStart, Qt::LeftButton);
    ASSERT_TRUE(Shows(0xE90B, "倒放", 0xE870, "暂停"));
    EXPECT_TRUE(b->m_btnClip->isEnabled());
    EXPECT_TRUE(b->m_labelSpeed->isVisible());
    EXPECT_EQ("1X", b->m_labelSpeed->text());

    QTest::mouseClick(b->m_btnFast, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([b]() { return b->m_labelSpeed->text() == "2X"; }, kWaitMs));
    // A clip is written at 1X, and while it runs the steps through time rest.
    QTest::mouseClick(b->m_btnClip, Qt::LeftButton);
    // The pane's speed is checked as soon as the click returns, whereas the label is given time to
    // follow from 2X.
    EXPECT_EQ(5, m_pPage->PlayPane()->GetPlaySpeed());
    EXPECT_TRUE(QTest::qWaitFor([b]() { return b->m_labelSpeed->text() == "1X"; }, kWaitMs));
    EXPECT_TRUE(b->m_btnClip->isChecked());
    // The two event buttons are hidden in time search, but their enabled flag can be checked all
    // the same.
    for (QWidget *pWidget : {b->m_btnPrevEvent, b->m_btnJumpBack, b->m_btnSlow, b->m_btnReverse, b->m_btnFast,
                             b->m_btnJumpFront, b->m_btnNextEvent}) {
        EXPECT_FALSE(pWidget->isEnabled()) << pWidget->objectName().toStdString();
    }
    EXPECT_TRUE(b->m_btnSnap->isEnabled());
    QTest::qWait(300);
    const TShot shot = Screenshot(static_cast<uint32_t>(m_pPage->winId()), "playback-toolbar-playing");
    EXPECT_EQ(m_pPage->width(), shot.nWidth);
    QTest::mouseClick(b->m_btnClip, Qt::LeftButton);
    EXPECT_FALSE(b->m_btnClip->isChecked());
    EXPECT_TRUE(b->m_btnFast->isEnabled());

    // Sound: mute gives 0, un-mute 50 whatever the slider had set.
    EXPECT_EQ(Glyph(0xE82F), b->m_btnMute->text());
    // Setting the slider from code must reach the window's volume just as a drag would. The 30
    // also differs from the 50 expected after un-muting, which shows that the old value is not
    // brought back.
    b->m_sliderVolume->setValue(30);
    EXPECT_EQ(30, pWnd->m_nVolume);
    QTest::mouseClick(b->m_btnMute, Qt::LeftButton);
    EXPECT_EQ(0, pWnd->m_nVolume);
    EXPECT_EQ(0, b->m_sliderVolume->value());
    EXPECT_EQ(Glyph(0xE830), b->m_btnMute->text());
    QTest::mouseClick(b->m_btnMute, Qt::LeftButton);
    EXPECT_EQ(50, pWnd->m_nVolume);
    EXPECT_EQ(50, b->m_sliderVolume->value());
    EXPECT_EQ(Glyph(0xE82F), b->m_btnMute->text());

    // Digital zoom follows the tile.
    QTest::mouseClick(b->m_btnDigitalZoom, Qt::LeftButton);
    EXPECT_TRUE(b->m_btnDigitalZoom->isChecked());
    QTest::mouseClick(b->m_btnDigitalZoom, Qt::LeftButton);
    EXPECT_FALSE(b->m_btnDigitalZoom->isChecked());

    // Stopped, the toolbar goes back to its resting form.
    b->m_sliderVolume->setValue(20);
    QTest::mouseClick(b->m_btnStop, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([b]() { return !b->m_btnSnap->isEnabled(); }, kWaitMs));
    // The slider was moved to 20 just before the stop, so 50 here proves a reset and is not left
    // over from un-muting.
    EXPECT_EQ(50, b->m_sliderVolume->value());
    EXPECT_EQ(Glyph(0xE86F), b->m_btnStart->text());
    EXPECT_FALSE(b->m_labelSpeed->isVisible());
}

TEST_F(PlaybackToolBarTest, ABSectionNeedsARecordingAndASecondClickClearsIt)
{
    StartPlaying();
    CPlaybackToolBar *b = m_pBar;
    CLabelTimeAxis *pAxis = b->TimeAxis();
    // The recording runs 08:00:00 to 08:01:00 local time.
    QTime tA(10, 0, 0);
    QTime tB(10, 5, 0);
    std::vector<std::string> vBoxes;
    // Serves two kinds of window: the A-B dialog is filled in and confirmed, and any other is
    // taken as a message box, its label texts joined by "|" and kept. The times are captured by
    // reference, so assigning tA and tB later changes what the next dialog receives.
    AnswerModals([&](QWidget *pModal) {
        if (auto *pDlg = qobject_cast<CABPlayDlg *>(pModal)) {
            pDlg->m_timeeditATime->setTime(tA);
            pDlg->m_timeeditBTime->setTime(tB);
            pDlg->m_btnBox->button(QDialogButtonBox::Ok)->click();
            return;
        }
        QStringList list;
        for (QLabel *pLabel : pModal->findChildren<QLabel *>()) {
            list << pLabel->text();
        }
        vBoxes.push_back(list.join("|").toStdString());
        pModal->close();
    });
    // 10:00 to 10:05 lies outside the recorded minute, so the dialog is followed by a refusal box
    // and the axis keeps 0, its value for no section.
    QTest::mouseClick(b->m_btnABLoop, Qt::LeftButton);
    ASSERT_EQ(1u, vBoxes.size());
    EXPECT_NE(std::string::npos, vBoxes[0].find("没有录像!")) << vBoxes[0];
    EXPECT_FALSE(m_pPage->PlayPane()->IsABPlay());
    EXPECT_EQ(0u, pAxis->GetATime());

    // Inside the recording: 08:00:10 in Berlin is 06:00:10 UTC, which is kDay1 + 10, and the end
    // is kDay1 + 20.
    tA = QTime(8, 0, 10);
    tB = QTime(8, 0, 20);
    QTest::mouseClick(b->m_btnABLoop, Qt::LeftButton);
    EXPECT_EQ(1u, vBoxes.size());
    EXPECT_TRUE(m_pPage->PlayPane()->IsABPlay());
    EXPECT_EQ(kDay1 + 10, pAxis->GetATime());
    EXPECT_EQ(kDay1 + 20, pAxis->GetBTime());
    // One request in total also shows that the refused section never reached the recorder.
    ASSERT_EQ(1u, s_pRec->Requests("/nvrcgi/record/PlayTask/StartABPlay").size());

    // The second click ends the repeat without asking again.
    QTest::mouseClick(b->m_btnABLoop, Qt::LeftButton);
    EXPECT_FALSE(m_pPage->PlayPane()->IsABPlay());
    EXPECT_EQ(0u, pAxis->GetATime());
    EXPECT_EQ(0u, pAxis->GetBTime());
    // two sections asked for, one refusal shown
    EXPECT_EQ(3, m_pAnswerer->Answered());
    // Comes after the count is read, since it destroys the answerer, and before the locals its
    // answers refer to go out of scope.
    ReadBoxesAgain();
}

TEST_F(PlaybackToolBarTest, ASearchResultIsBoundCentredAndStarted)
{
    Login(false, true);
    CFakeLeftPane tLeft;
    PBDATAMGR->SetPlaybackLeftPane(&tLeft);
    PBDATAMGR->m_nSearchMode = PBSEARCH_FILTER;
    PBDATAMGR->m_nFilterType = PBFILTER_EVENT;
    // Created before the first call, so that the call without a selection is counted too.
    QSignalSpy tStart(m_pBar, &CPlaybackToolBar::SignalStartPlay);

    // Nothing selected: nothing bound, nothing started.
    m_pBar->StartPlaySearchItem();
    EXPECT_EQ(0, tStart.count());
    EXPECT_TRUE(m_pPage->PlayPane()->Bindings().isEmpty());

    // A channel other than 0 makes the pane report its item, so the same call now has something to
    // play.
    tLeft.m_nChnId = 2;
    // The text is in local time: kDay1 becomes 2023-07-05T08:00:00.
    CFakeToolBar::SecToText(kDay1, tLeft.m_tItem.szStartTime);
    tLeft.m_tItem.dwDuration = kRecLen * 1000;
    snprintf(tLeft.m_tItem.szRecUrl, sizeof(tLeft.m_tItem.szRecUrl), "/record/rec-102-ch2.mp4");
    m_pBar->StartPlaySearchItem();
    EXPECT_EQ(1, tStart.count());
    ASSERT_EQ(1, m_pPage->PlayPane()->Bindings().size());
    EXPECT_EQ(2, m_pPage->PlayPane()->Bindings().first());
    // A range and not an exact time, since playback may already have moved the axis; the bounds
    // are the recording's start and end, 60 s apart.
    EXPECT_GE(m_pBar->GetMidTime(), kDay1);
    EXPECT_LE(m_pBar->GetMidTime(), kDay1 + kRecLen);
    EXPECT_EQ(1, m_pBar->TimeAxis()->ChnRec().value(2).size());

    // Playing the result: the event steps end at the list's ends.
    ASSERT_TRUE(QTest::qWaitFor([this]() { return m_pBar->m_btnSnap->isEnabled(); }, kWaitMs));
    const struct {
        bool bFirst;
        bool bLast;
    } aEnds[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    // Covers all four combinations. With first true and last false, for example, previous is
    // disabled and next enabled, and previous stays visible throughout.
    for (const auto &t : aEnds) {
        tLeft.m_bFirst = t.bFirst;
        tLeft.m_bLast = t.bLast;
        m_pBar->UpdateUi();
        EXPECT_TRUE(m_pBar->m_btnPrevEvent->isVisible());
        EXPECT_EQ(!t.bFirst, m_pBar->m_btnPrevEvent->isEnabled()) << t.bFirst << t.bLast;
        EXPECT_EQ(!t.bLast, m_pBar->m_btnNextEvent->isEnabled()) << t.bFirst << t.bLast;
    }
    // One signal serves both directions; its argument is false for the previous event and true for
    // the next.
    QSignalSpy tNext(m_pBar, &CPlaybackToolBar::SignalStartPlayNextEvent);
    tLeft.m_bFirst = false;
    tLeft.m_bLast = false;
    m_pBar->UpdateUi();
    QTest::mouseClick(m_pBar->m_btnPrevEvent, Qt::LeftButton);
    QTest::mouseClick(m_pBar->m_btnNextEvent, Qt::LeftButton);
    ASSERT_EQ(2, tNext.count());
    EXPECT_FALSE(tNext[0][0].toBool());
    EXPECT_TRUE(tNext[1][0].toBool());
    PBDATAMGR->m_nSearchMode = PBSEARCH_TIME;
}

}  // namespace
