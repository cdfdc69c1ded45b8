// The playback page's channel and date panes under Xvfb against the demo
// recorder (16 channels, catalogue on channels 1 and 2): ticking, the limit
// and the permission probe, the mode tabs, the segment tab's offer, the
// calendar's month marks; screenshots kept.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "appstyle.h"
#include "canlendar.h"
#include "clientresources.h"
#include "iconfont.h"
#include "labeltimeaxis.h"
#include "playback.h"
#include "playbackleftpane.h"
#include "playbackrightpane.h"
#include "playbacksuite.h"
#include "queryrecthread.h"

namespace {

const char kMonthMapPath[] = "/nvrcgi/record/GetMonthMap";

class PlaybackPanesTest : public CPlaybackSuite {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_STREQ("Europe/Berlin", getenv("TZ"));
        StartSuite("playback-panes");
        // the screenshots show the client's own look
        InitClientResources();
        ApplyAppFont(*qobject_cast<QApplication *>(QApplication::instance()));
        ApplyAppStyleSheet(*qobject_cast<QApplication *>(QApplication::instance()));
        LoadIconFont();
    }
    static void TearDownTestSuite() { StopSuite(); }

    void SetUp() override
    {
        CPlaybackSuite::SetUp();
        ASSERT_TRUE(s_pRec->SetState(ChannelsState(16)));
        m_pPage.reset(new CPlayback);
        m_pPage->setGeometry(0, 0, 1280, 720);
        m_pPage->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pPage.get()));
    }

    void TearDown() override
    {
        WaitAxis();
        m_pPage->PlayPane()->StopAndUnbindAll();
        m_pPage.reset();
        CPlaybackSuite::TearDown();
    }

    // The page hears of the login as the main window's pages do.
    void LoginPage(const nlohmann::json &tState)
    {
        ASSERT_TRUE(s_pRec->SetState(tState));
        ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwLogin));
        ASSERT_TRUE(QTest::qWaitFor([this]() { return m_pPage->Calls().nLoginFinish > 0; }, 30000));
    }

    void WaitAxis()
    {
        m_pPage->TimeAxis()->QueryThread()->wait(120000);
        QCoreApplication::sendPostedEvents();
    }

    QListWidgetItem *Item(int nChnId) const { return m_pPage->LeftPane()->ChnList()->item(nChnId - 1); }

    // A tick as the list's check box gives it.
    void Tick(int nChnId, bool bOn)
    {
        QListWidgetItem *pItem = Item(nChnId);
        pItem->setCheckState(bOn ? Qt::Checked : Qt::Unchecked);
        emit m_pPage->LeftPane()->ChnList()->itemClicked(pItem);
        WaitAxis();
    }

    QVector<int> Bound() const
    {
        QVector<int> vec;
        m_pPage->PlayPane()->GetBindChnList(vec);
        return vec;
    }

    // The days of the shown month the calendar marks.
    static QList<int> MarkedDays(Canlendar *pCal)
    {
        QList<int> list;
        for (int i = pCal->FirstCell(); i <= pCal->LastCell(); i++) {
            if (pCal->DayButton(i)->property("form").toString() == "highlight") {
                list << pCal->GridDate(i).day();
            }
        }
        return list;
    }

    static uint32_t MonthMask(int nChnId, int nYear, int nMonth)
    {
        TNetChnMonthRecCond tCond;
        memset(&tCond, 0, sizeof(tCond));
        tCond.nChnNum = 1;
        tCond.anChnId[0] = nChnId;
        tCond.nYear = nYear;
        tCond.nMonth = nMonth;
        TNetChnMonthRec tMonth;
        memset(&tMonth, 0, sizeof(tMonth));
        EXPECT_EQ(0, NET_GetChnMonthRec(CDataMgr::GetInstance()->GetLoginHandle(), tCond, &tMonth));
        return tMonth.atChnMonthRec[0].dwDayMask;
    }

    std::unique_ptr<CPlayback> m_pPage;
};

TEST_F(PlaybackPanesTest, ChannelListLimitAndPermissionProbe)
{
    LoginPage({{"capabilities", {{"Mp4Replay", true}}}});
    QListWidget *pList = m_pPage->LeftPane()->ChnList();
    ASSERT_EQ(16, pList->count());
    EXPECT_EQ("D1 Camera 1", pList->item(0)->text().toStdString());
    EXPECT_EQ(pList->item(0)->text(), pList->item(0)->toolTip());
    EXPECT_EQ(16, pList->item(15)->data(Qt::UserRole).toInt());
    EXPECT_EQ(Qt::Unchecked, pList->item(15)->checkState());

    // The permission probe: 206 refuses, another error still binds.
    m_bBoxesExpected = true;
    ASSERT_GT(s_pRec->Misbehave(kMonthMapPath, "statuscode", {{"code", 206}, {"times", 1}}), 0);
    Tick(3, true);
    EXPECT_EQ(Qt::Unchecked, Item(3)->checkState());
    EXPECT_TRUE(Bound().isEmpty());
    ASSERT_EQ(1u, m_vBoxTexts.size());
    EXPECT_NE(std::string::npos, m_vBoxTexts[0].find("没有权限")) << m_vBoxTexts[0];
    ASSERT_GT(s_pRec->Misbehave(kMonthMapPath, "statuscode", {{"code", 201}, {"times", 1}}), 0);
    Tick(3, true);
    EXPECT_EQ(QVector<int>({3}), Bound());
    EXPECT_EQ(1u, m_vBoxTexts.size());

    for (int i = 1; i <= 16; i++) {
        if (i != 3) {
            Tick(i, true);
        }
    }
    ASSERT_EQ(16, Bound().size());
    // A click on the text of a ticked item binds again: nothing changes.
    const QRect rect = pList->visualItemRect(Item(5));
    pList->scrollToItem(Item(5));
    QTest::mouseClick(pList->viewport(), Qt::LeftButton, Qt::NoModifier,
                      pList->visualItemRect(Item(5)).center() + QPoint(rect.width() / 4, 0));
    WaitAxis();
    EXPECT_EQ(Qt::Checked, Item(5)->checkState());
    EXPECT_EQ(16, Bound().size());
    EXPECT_EQ(1u, m_vBoxTexts.size());

    // A 17th channel: refused and unticked, the 16 stay. The recorder
    // gains a channel but the list keeps its rows until the next login.
    ASSERT_TRUE(s_pRec->SetState(ChannelsState(17)));
    ASSERT_TRUE(s_pRec->SetState({{"capabilities", {{"ChnNum", 17}}}}));
    m_pPage->LeftPane()->OnChnListChange("");
    EXPECT_EQ(16, pList->count());
    auto *pExtra = new QListWidgetItem("D17");
    pExtra->setFlags(pExtra->flags() | Qt::ItemIsUserCheckable);
    pExtra->setData(Qt::UserRole, 17);
    pExtra->setCheckState(Qt::Checked);
    pList->addItem(pExtra);
    emit pList->itemClicked(pExtra);
    EXPECT_EQ(Qt::Unchecked, pExtra->checkState());
    EXPECT_EQ(16, Bound().size());
    ASSERT_EQ(2u, m_vBoxTexts.size());
    EXPECT_NE(std::string::npos, m_vBoxTexts[1].find("只支持选择16个通道")) << m_vBoxTexts[1];
    delete pExtra;

    // Unticking unbinds.
    Tick(16, false);
    EXPECT_FALSE(Bound().contains(16));
    palvextest::Screenshot(static_cast<uint32_t>(m_pPage->winId()), "playback-panes-ticked");
}

TEST_F(PlaybackPanesTest, TabsStopAndUnbindOnlyWhenTheModeChanges)
{
    LoginPage({{"capabilities", {{"Mp4Replay", true}}}});
    CPlaybackLeftPane *pLeft = m_pPage->LeftPane();
    Tick(1, true);
    Tick(2, true);
    ASSERT_EQ(2, Bound().size());

    // The active tab again: no stop, nothing asked of the recorder.
    ASSERT_TRUE(s_pRec->ClearLog());
    QTest::mouseClick(pLeft->TabButton(PBSEARCH_TIME), Qt::LeftButton);
    WaitAxis();
    EXPECT_TRUE(pLeft->TabButton(PBSEARCH_TIME)->isChecked());
    EXPECT_EQ(2, Bound().size());
    EXPECT_TRUE(s_pRec->Requests().empty()) << s_pRec->Requests().front().dump();

    // Filter search: everything stops and unbinds, the date pane goes.
    QSignalSpy spyPage(pLeft, SIGNAL(SignalPageChange()));
    QTest::mouseClick(pLeft->TabButton(PBSEARCH_FILTER), Qt::LeftButton);
    WaitAxis();
    EXPECT_EQ(PBSEARCH_FILTER, PBDATAMGR->m_nSearchMode);
    EXPECT_TRUE(Bound().isEmpty());
    EXPECT_EQ(Qt::Unchecked, Item(1)->checkState());
    EXPECT_EQ(Qt::Unchecked, Item(2)->checkState());
    EXPECT_FALSE(m_pPage->RightPane()->isVisible());
    EXPECT_EQ(1, pLeft->Stack()->currentIndex());
    EXPECT_FALSE(pLeft->TabButton(PBSEARCH_TIME)->isChecked());
    EXPECT_TRUE(pLeft->TabButton(PBSEARCH_FILTER)->isChecked());
    EXPECT_EQ(1, spyPage.count());
    // Nothing is selected in the filter pages yet.
    int nChnId = 0;
    TNetChnRecItem tItem;
    EXPECT_FALSE(pLeft->GetEventRecItemInfo(&nChnId, &tItem));
    EXPECT_FALSE(pLeft->IsFirstItem());
    EXPECT_TRUE(pLeft->IsLastItem());

    QTest::mouseClick(pLeft->TabButton(PBSEARCH_TIME), Qt::LeftButton);
    EXPECT_EQ(PBSEARCH_TIME, PBDATAMGR->m_nSearchMode);
    EXPECT_TRUE(m_pPage->RightPane()->isVisible());
    EXPECT_EQ(0, pLeft->Stack()->currentIndex());

    // The page's reset goes back to time search from any mode.
    Tick(1, true);
    QTest::mouseClick(pLeft->TabButton(PBSEARCH_FILTER), Qt::LeftButton);
    m_pPage->Reset();
    EXPECT_EQ(PBSEARCH_TIME, PBDATAMGR->m_nSearchMode);
    EXPECT_TRUE(m_pPage->RightPane()->isVisible());
    EXPECT_TRUE(pLeft->TabButton(PBSEARCH_TIME)->isChecked());
    EXPECT_FALSE(PBDATAMGR->IsSyncMode());
}

TEST_F(PlaybackPanesTest, SegmentTabOfferedByTheRecorder)
{
    struct TCase {
        int nMaxCutPlay;
        bool bMp4Replay;
        bool bShown;
    };
    const TCase atCase[] = {{3, false, false}, {4, false, true}, {4, true, false}};
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.nMaxCutPlay);
        SCOPED_TRACE(t.bMp4Replay);
        LoginPage({{"capabilities", {{"Mp4Replay", t.bMp4Replay}}},
                   {"record", {{"cap", {{"max_cut_play", t.nMaxCutPlay}}}}}});
        EXPECT_EQ(t.bShown, m_pPage->LeftPane()->TabButton(PBSEARCH_SEGMENT)->isVisible());
        EXPECT_TRUE(m_pPage->LeftPane()->isVisible());
        ClientLogout(m_dwLogin);
        m_dwLogin = 0;
        const int nSeen = m_pPage->Calls().nLoginFinish;
        ASSERT_TRUE(QTest::qWaitFor([]() { return CDataMgr::GetInstance()->GetLoginHandle() == 0; }, 10000));
        (void)nSeen;
    }
}

TEST_F(PlaybackPanesTest, CameraHidesTheChannelPaneAndBindsChannelOne)
{
    LoginPage({{"device", {{"kind", "ipc"}}}});
    ASSERT_TRUE(CDataMgr::GetInstance()->IsCameraSession());
    EXPECT_FALSE(m_pPage->LeftPane()->isVisible());
    EXPECT_FALSE(m_pPage->LeftPane()->TabButton(PBSEARCH_SEGMENT)->isVisible());
    m_pPage->Activate();
    WaitAxis();
    EXPECT_EQ(QVector<int>({1}), Bound());
}

TEST_F(PlaybackPanesTest, CalendarMarksTheBoundChannelsDays)
{
    LoginPage({{"capabilities", {{"Mp4Replay", true}}}});
    CPlaybackRightPane *pRight = m_pPage->RightPane();
    Canlendar *pCal = pRight->Calendar();
    const uint32_t dwMask1 = MonthMask(1, 2023, 7);
    const uint32_t dwMask2 = MonthMask(2, 2023, 7);
    ASSERT_NE(0u, dwMask1);
    ASSERT_NE(dwMask1, dwMask2) << "the catalogue should give the two channels different days";

    // No binding: a date change into another month clears the marks and is told.
    pCal->SetSelectedDate(QDate(2023, 6, 10));
    pCal->SetRecDays(0x3);
    QSignalSpy spyDate(pRight, SIGNAL(SignalDateChange(QDate)));
    ASSERT_TRUE(s_pRec->ClearLog());
    pCal->SetSelectedDate(QDate(2023, 7, 3));
    EXPECT_TRUE(MarkedDays(pCal).isEmpty());
    ASSERT_EQ(1, spyDate.count());
    EXPECT_EQ(QDate(2023, 7, 3), spyDate[0][0].toDate());
    WaitAxis();
    EXPECT_TRUE(s_pRec->Requests(kMonthMapPath).empty());

    Tick(1, true);
    Tick(2, true);
    QList<int> listWant;
    for (int d = 1; d <= 31; d++) {
        if (((dwMask1 | dwMask2) >> (d - 1)) & 1u) {
            listWant << d;
        }
    }
    EXPECT_EQ(listWant, MarkedDays(pCal));
    const std::vector<nlohmann::json> vecMonth = s_pRec->Requests(kMonthMapPath);
    ASSERT_FALSE(vecMonth.empty());
    const std::string strLast = vecMonth.back().value("body", "");
    EXPECT_NE(std::string::npos, strLast.find("<Year>2023</Year>")) << strLast;

    // A failed month query keeps the marks.
    ASSERT_GT(s_pRec->Misbehave(kMonthMapPath, "statuscode", {{"code", 201}, {"times", 1}}), 0);
    pRight->QueryMonthRec();
    EXPECT_EQ(listWant, MarkedDays(pCal));

    QTest::qWait(200);
    const palvextest::TShot shot =
        palvextest::Screenshot(static_cast<uint32_t>(m_pPage->winId()), "playback-panes-calendar");
    EXPECT_EQ(1280, shot.nWidth);

    // Collapse and expand.
    QTest::mouseClick(pRight->CollapseButton(), Qt::LeftButton);
    EXPECT_EQ(CPlaybackRightPane::COLLAPSED_WIDTH, pRight->width());
    EXPECT_TRUE(pRight->IsCollapsed());
    EXPECT_TRUE(pRight->ExpandButton()->isVisible());
    QTest::qWait(200);
    palvextest::Screenshot(static_cast<uint32_t>(m_pPage->winId()), "playback-panes-collapsed");
    QTest::mouseClick(pRight->ExpandButton(), Qt::LeftButton);
    EXPECT_EQ(CPlaybackRightPane::EXPANDED_WIDTH, pRight->width());
    EXPECT_FALSE(pRight->IsCollapsed());
}

}  // namespace
