// The playback page's channel and date panes under Xvfb against the demo
// recorder (16 channels, catalogue on channels 1 and 2): ticking, the limit
// and the permission probe, the mode tabs, the segment tab's offer, the
// calendar's month marks; screenshots kept.
#include <QSignalSpy>
#include <QStackedWidget>

#include "playbackpagesuite.h"

namespace {

// Each case drives a fresh page, made and shown by the base fixture, against one recorder that the
// whole suite shares. A case logs in with the recorder state it needs, then acts through ticks,
// mouse clicks or direct calls, and compares the bindings, the panes and the recorder's request
// log. Order matters: faults are set just before the query they should hit, and the log is cleared
// before the action whose requests are read. Message boxes add up through a case, so their counts
// are running totals.
class PlaybackPanesTest : public CPlaybackPageSuite {
protected:
    // TZ has to be Europe/Berlin before the run starts: StartPageSuite asserts it and does not set
    // it.
    static void SetUpTestSuite() { StartPageSuite("playback-panes"); }
    static void TearDownTestSuite() { StopSuite(); }
};

TEST_F(PlaybackPanesTest, ChannelListLimitAndPermissionProbe)
{
    // The sixteen channels were set in SetUp; the state given here adds a capability and leaves
    // them in place, as the count below shows.
    LoginPage({{"capabilities", {{"Mp4Replay", true}}}});
    QListWidget *pList = m_pPage->LeftPane()->ChnList();
    ASSERT_EQ(16, pList->count());
    EXPECT_EQ("D1 Camera 1", pList->item(0)->text().toStdString());
    EXPECT_EQ(pList->item(0)->text(), pList->item(0)->toolTip());
    // Rows count from 0 and channel ids from 1, so row 15 carries id 16. Item() relies on this
    // offset.
    EXPECT_EQ(16, pList->item(15)->data(Qt::UserRole).toInt());
    EXPECT_EQ(Qt::Unchecked, pList->item(15)->checkState());

    // The permission probe: 206 refuses, another error still binds.
    m_bBoxesExpected = true;
    // The fault is good for one request, so it must be set right before the tick whose probe
    // should meet it.
    ASSERT_GT(s_pRec->Misbehave(kMonthMapPath, "statuscode", {{"code", 206}, {"times", 1}}), 0);
    Tick(3, true);
    EXPECT_EQ(Qt::Unchecked, Item(3)->checkState());
    EXPECT_TRUE(Bound().isEmpty());
    ASSERT_EQ(1u, BoxTexts().size());
    EXPECT_NE(std::string::npos, BoxTexts()[0].find("没有权限")) << BoxTexts()[0];
    ASSERT_GT(s_pRec->Misbehave(kMonthMapPath, "statuscode", {{"code", 201}, {"times", 1}}), 0);
    Tick(3, true);
    EXPECT_EQ(QVector<int>({3}), Bound());
    // Still one box in total: error 201 bound the channel without a message.
    EXPECT_EQ(1u, BoxTexts().size());

    // Channel 3 is bound already, so fifteen further ticks make the sixteen that the limit allows.
    for (int i = 1; i <= 16; i++) {
        if (i != 3) {
            Tick(i, true);
        }
    }
    ASSERT_EQ(16, Bound().size());
    // A click on the text of a ticked item binds again: nothing changes.
    const QRect rect = pList->visualItemRect(Item(5));
    // Scrolling can move the item, so its centre is read again for the click; the earlier
    // rectangle only lends its width. In a row 200 wide the click lands at 100 + 50 = 150, well
    // away from the check box at the left.
    pList->scrollToItem(Item(5));
    QTest::mouseClick(pList->viewport(), Qt::LeftButton, Qt::NoModifier,
                      pList->visualItemRect(Item(5)).center() + QPoint(rect.width() / 4, 0));
    WaitAxis();
    EXPECT_EQ(Qt::Checked, Item(5)->checkState());
    EXPECT_EQ(16, Bound().size());
    EXPECT_EQ(1u, BoxTexts().size());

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
    // No WaitAxis() follows: the refusal and the unticking must be done by the time the signal
    // returns.
    emit pList->itemClicked(pExtra);
    EXPECT_EQ(Qt::Unchecked, pExtra->checkState());
    EXPECT_EQ(16, Bound().size());
    ASSERT_EQ(2u, BoxTexts().size());
    EXPECT_NE(std::string::npos, BoxTexts()[1].find("只支持选择16个通道")) << BoxTexts()[1];
    // The list has owned the item since addItem(); deleting it also takes its row out, which
    // leaves sixteen.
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
    // The message is built only when the check fails, so front() is not called on an empty list.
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
    // the filter page and the pane each tell of it
    EXPECT_EQ(2, spyPage.count());
    // Nothing is selected in the filter pages yet.
    int nChnId = 0;
    TNetChnRecItem tItem;
    EXPECT_FALSE(pLeft->GetEventRecItemInfo(&nChnId, &tItem));
    // Without a selection the two answers are not mirror images: not the first item, yet the last.
    EXPECT_FALSE(pLeft->IsFirstItem());
    EXPECT_TRUE(pLeft->IsLastItem());

    QTest::mouseClick(pLeft->TabButton(PBSEARCH_TIME), Qt::LeftButton);
    EXPECT_EQ(PBSEARCH_TIME, PBDATAMGR->m_nSearchMode);
    EXPECT_TRUE(m_pPage->RightPane()->isVisible());
    EXPECT_EQ(0, pLeft->Stack()->currentIndex());

    // The page's reset goes back to time search from any mode.
    Tick(1, true);
    QTest::mouseClick(pLeft->TabButton(PBSEARCH_FILTER), Qt::LeftButton);
    // Called while the filter tab is active, so the checks below hold only if Reset() itself
    // changes the mode.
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
    // Both conditions count: max_cut_play of 4 is enough where 3 is not, and Mp4Replay hides the
    // tab even at 4.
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
        // The next row must log in from a logged-out state, so wait until the handle reads 0.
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
    // Nothing is ticked in this case; the binding of channel 1 comes from Activate().
    m_pPage->Activate();
    WaitAxis();
    EXPECT_EQ(QVector<int>({1}), Bound());
}

TEST_F(PlaybackPanesTest, CalendarMarksTheBoundChannelsDays)
{
    LoginPage({{"capabilities", {{"Mp4Replay", true}}}});
    CPlaybackRightPane *pRight = m_pPage->RightPane();
    Canlendar *pCal = pRight->Calendar();
    // The expected days are asked of the recorder, not written down here; this needs the login
    // handle, so it comes after LoginPage().
    const uint32_t dwMask1 = MonthMask(1, 2023, 7);
    const uint32_t dwMask2 = MonthMask(2, 2023, 7);
    ASSERT_NE(0u, dwMask1);
    // With equal masks, marks from one channel alone would pass for the union of both.
    ASSERT_NE(dwMask1, dwMask2) << "the catalogue should give the two channels different days";

    // No binding: a date change into another month clears the marks and is told.
    pCal->SetSelectedDate(QDate(2023, 6, 10));
    // Marks days 1 and 2, so that the move to July has something to clear.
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
        // Bit 0 is day 1: masks 0x1 and 0x4 together give days 1 and 3. Days are added in rising
        // order, as MarkedDays() reads them, so the lists compare directly.
        if (((dwMask1 | dwMask2) >> (d - 1)) & 1u) {
            listWant << d;
        }
    }
    EXPECT_EQ(listWant, MarkedDays(pCal));
    const std::vector<nlohmann::json> vecMonth = s_pRec->Requests(kMonthMapPath);
    ASSERT_FALSE(vecMonth.empty());
    // The permission probe asks on the same path, so there may be several requests; the last one
    // is read.
    const std::string strLast = vecMonth.back().value("body", "");
    EXPECT_NE(std::string::npos, strLast.find("<Year>2023</Year>")) << strLast;

    // A failed month query keeps the marks.
    ASSERT_GT(s_pRec->Misbehave(kMonthMapPath, "statuscode", {{"code", 201}, {"times", 1}}), 0);
    // Called directly, so that the fault falls on this query and not on a tick's probe.
    pRight->QueryMonthRec();
    EXPECT_EQ(listWant, MarkedDays(pCal));

    QTest::qWait(200);
    const palvextest::TShot shot =
        palvextest::Screenshot(static_cast<uint32_t>(m_pPage->winId()), "playback-panes-calendar");
    // The loop below uses page coordinates as image coordinates, which needs a shot as wide as the
    // page.
    EXPECT_EQ(1280, shot.nWidth);
    // Read from the X server: the record colour lies exactly on the marked days.
    for (int i = pCal->FirstCell(); i <= pCal->LastCell(); i++) {
        QPushButton *pDay = pCal->DayButton(i);
        const QPoint ptAt = pDay->mapTo(m_pPage.get(), QPoint(0, 0));
        int nRecColour = 0;
        for (int y = ptAt.y(); y < ptAt.y() + pDay->height() && y < shot.nHeight; y++) {
            for (int x = ptAt.x(); x < ptAt.x() + pDay->width() && x < shot.nWidth; x++) {
                // Three bytes a pixel, rows without padding: at width 1280, x 10 and y 2 start at
                // (2 * 1280 + 10) * 3 = 7710.
                const uint8_t *pbyPx = &shot.vRgb[(static_cast<size_t>(y) * shot.nWidth + x) * 3];
                nRecColour += pbyPx[0] == 0x2d && pbyPx[1] == 0xb0 && pbyPx[2] == 0xdc;
            }
        }
        // This works both ways: a marked day needs more than 20 pixels of exactly this colour, and
        // an unmarked one may have at most 20.
        EXPECT_EQ(listWant.contains(pCal->GridDate(i).day()), nRecColour > 20)
            << pCal->GridDate(i).toString().toStdString() << " " << nRecColour;
    }

    // Collapse and expand.
    QTest::mouseClick(pRight->CollapseButton(), Qt::LeftButton);
    EXPECT_EQ(CPlaybackRightPane::COLLAPSED_WIDTH, pRight->width());
    EXPECT_TRUE(pRight->IsCollapsed());
    // The expand button must be showing here, as the click below on it is what brings the pane
    // back.
    EXPECT_TRUE(pRight->ExpandButton()->isVisible());
    QTest::qWait(200);
    palvextest::Screenshot(static_cast<uint32_t>(m_pPage->winId()), "playback-panes-collapsed");
    QTest::mouseClick(pRight->ExpandButton(), Qt::LeftButton);
    EXPECT_EQ(CPlaybackRightPane::EXPANDED_WIDTH, pRight->width());
    EXPECT_FALSE(pRight->IsCollapsed());
}

}  // namespace
