// The playback page's filter searches under Xvfb against the demo recorder:
// the filter kinds a device offers, the event page's kinds and conditions as
// the recorder receives them (read back by xmllint), its refusals, the
// result list, stepping through it, and a found recording played.
#include <stdio.h>
#include <string.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QStackedWidget>
#include <QTableWidget>

#include "checkboxheaderview.h"
#include "eventsearchplaybackdlg.h"
#include "filtesearchplaybackdlg.h"
#include "playbackpagesuite.h"

namespace {

// The request that opens a query on the recorder. The tests filter the recorder's log by it, to
// count the searches that got through and to read the conditions in their bodies.
const char kCreatePath[] = "/nvrcgi/record/CreateQueryTask";

// The helpers work the page through its own widgets. A test logs in, enters filter mode, ticks
// channels, sets the range and then searches.
class FilterSearchTest : public CPlaybackPageSuite {
protected:
    static void SetUpTestSuite() { StartPageSuite("playback-filter"); }
    static void TearDownTestSuite() { StopSuite(); }

    void TearDown() override
    {
        // A search may still be running when a test ends or fails early. It is waited for before
        // the base class tears down, so that the thread does not outlive what it works with.
        Page()->QueryThread()->wait(120000);
        CPlaybackPageSuite::TearDown();
    }

    CFilteSearchPlaybackDlg *Filter() const { return m_pPage->LeftPane()->FilteSearchPage(); }
    CEventSearchPlaybackDlg *Page() const { return Filter()->EventPage(); }

    void EnterFilterMode() { QTest::mouseClick(m_pPage->LeftPane()->TabButton(PBSEARCH_FILTER), Qt::LeftButton); }

    QStringList TypeTexts() const
    {
        QStringList list;
        for (int i = 0; i < Filter()->TypeCombo()->count(); i++) {
            list << Filter()->TypeCombo()->itemText(i);
        }
        return list;
    }

    void TickChn(int nChnId)
    {
        QTableWidget *pTable = Page()->ChnTable();
        for (int i = 0; i < pTable->rowCount(); i++) {
            // Rows are found by the channel id stored in the first column, not by position. Ticks
            // add up over several calls, and an id that is not listed ticks nothing without any
            // failure.
            if (pTable->item(i, 0)->data(SEARCHPAGE_CHN_ROLE).toInt() == nChnId) {
                pTable->item(i, 0)->setCheckState(Qt::Checked);
            }
        }
    }

    void SetRange(const QDateTime &dtStart, const QDateTime &dtEnd)
    {
        Page()->StartEdit()->setDateTime(dtStart);
        Page()->EndEdit()->setDateTime(dtEnd);
    }

    // The range includes the last second of 31 July and is in the computer's local time.
    void SetJuly() { SetRange(QDateTime(QDate(2023, 7, 1), QTime(0, 0)), QDateTime(QDate(2023, 7, 31), QTime(23, 59, 59))); }

    // Search, wait for the thread and its rows.
    void Search()
    {
        // The same button starts a search and, while results are shown, leads back to the
        // parameters. Search therefore has to be called with the parameters showing.
        QTest::mouseClick(Page()->SearchButton(), Qt::LeftButton);
        ASSERT_TRUE(Page()->QueryThread()->wait(120000));
        // The wait above blocks the GUI thread, so what the query thread posted to it is still
        // queued; these two calls deliver it before the test looks at the table.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // One element's text of an XML body, read by xmllint.
    static std::string XPath(const std::string &strBody, const std::string &strElem)
    {
        // The file has a fixed name and is overwritten by each call, so it holds the body read
        // last.
        const std::string strFile = palvextest::ArtefactDir() + "/filter-create-task.xml";
        FILE *pFile = fopen(strFile.c_str(), "w");
        if (pFile == nullptr) {
            // A mark that no expected value equals, so a file that cannot be written shows up as a
            // failed comparison.
            return "?";
        }
        fputs(strBody.c_str(), pFile);
        fclose(pFile);
        // The string() function gives the text of the first matching element, or an empty text
        // when there is none.
        const std::string strCmd = "xmllint --xpath 'string(//" + strElem + ")' " + strFile + " 2>/dev/null";
        FILE *pPipe = popen(strCmd.c_str(), "r");
        std::string strOut;
        char ach[256];
        while (pPipe != nullptr && fgets(ach, sizeof(ach), pPipe) != nullptr) {
            strOut += ach;
        }
        if (pPipe != nullptr) {
            pclose(pPipe);
        }
        // The line end that xmllint prints is cut off, so callers can compare the text exactly.
        while (!strOut.empty() && (strOut.back() == '\n' || strOut.back() == ' ')) {
            strOut.pop_back();
        }
        return strOut;
    }
};

TEST_F(FilterSearchTest, FilterKindsFollowTheDevice)
{
    // Each case is a change to the recorder's state and the number of filter kinds expected after
    // a login to it.
    struct TCase {
        const char *szName;
        nlohmann::json tState;
        int nRows;
    };
    const TCase atCase[] = {
        {"recorder", nlohmann::json::object(), 3},
        {"no event query", {{"record", {{"cap", {{"query_event", false}}}}}}, 2},
        {"camera", {{"device", {{"kind", "ipc"}}}}, 2},
    };
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.szName);
        // The reset drops what the previous case set. The common media and channel state goes in
        // next and the case's own state last, so that it overrides them.
        ASSERT_TRUE(s_pRec->Reset());
        ASSERT_TRUE(s_pRec->SetState(SharedMediaState()));
        ASSERT_TRUE(s_pRec->SetState(ChannelsState(16)));
        // The page counts finished logins over all cases, so the count is taken before this login
        // and the wait below looks for a higher one.
        const int nSeen = m_pPage->Calls().nLoginFinish;
        ASSERT_TRUE(s_pRec->SetState(t.tState));
        ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwLogin));
        ASSERT_TRUE(QTest::qWaitFor([this, nSeen]() { return m_pPage->Calls().nLoginFinish > nSeen; }, 30000));
        const QStringList list = TypeTexts();
        ASSERT_EQ(t.nRows, list.size()) << list.join(",").toStdString();
        // Locked recordings and tags are the last two kinds in each case, so they are counted from
        // the end: rows 1 and 2 of three, or rows 0 and 1 of two.
        EXPECT_EQ(QString::fromUtf8("锁定录像检索"), list[t.nRows - 2]);
        EXPECT_EQ(QString::fromUtf8("标签检索"), list[t.nRows - 1]);
        // The selected kind after a login is the first one offered: events where the device can
        // query them, otherwise locked recordings.
        EXPECT_EQ(t.nRows == 3 ? PBFILTER_EVENT : PBFILTER_LOCKED, PBDATAMGR->m_nFilterType);
        ClientLogout(m_dwLogin);
        // Cleared along with the logout, so that a handle no longer logged in is not kept.
        m_dwLogin = 0;
    }
}

TEST_F(FilterSearchTest, EventKindsAndTheConditionsSent)
{
    // With rec_event null the mask is 0 and the sub combo holds its 13 basic entries; the test of
    // the mask below gets two more.
    LoginPage({{"capabilities", {{"Mp4Replay", true}}}, {"record", {{"cap", {{"rec_event", nullptr}}}}}});
    EnterFilterMode();
    EXPECT_EQ(0, Filter()->Stack()->currentIndex());
    EXPECT_EQ(0u, Page()->SmartEventMask());
    QComboBox *pMain = Page()->EventTypeCombo();
    QComboBox *pSub = Page()->EventSubTypeCombo();
    EXPECT_EQ(4, pMain->count());
    EXPECT_EQ(13, pSub->count());

    // The conditions, one row per kind; the sub combo only for intelligent ones.
    struct TCase {
        int nMain;
        int nSub;
        bool bSubEnabled;
        // This text is looked for anywhere in the Event element, so the list sent may go on after
        // it; the two fields below must match exactly.
        const char *szEvent;
        const char *szSpecial;
        const char *szMerged;
    };
    // Merged is true in the rows that send several kinds and false for a single one: main entry 3
    // with sub entry 0 sends a list, with sub entry 2 just trip_line. SpecialEvent is true for
    // main entry 0 alone.
    const TCase atCase[] = {
        {0, 0, false, "pin,motive,manual,timer,cover_image", "true", "true"},  {1, 0, false, "motive", "false", "false"},
        {2, 0, false, "pin", "false", "false"},      {3, 0, true, "cover_image,trip_line,defocus", "false", "true"},
        {3, 2, true, "trip_line", "false", "false"},
    };
    TickChn(1);
    SetJuly();
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.szEvent);
        // The main combo is set first because it decides whether the sub combo is enabled.
        pMain->setCurrentIndex(t.nMain);
        pSub->setCurrentIndex(t.nSub);
        EXPECT_EQ(t.bSubEnabled, pSub->isEnabled());
        // The log is emptied before each search, so the single request found afterwards belongs to
        // this row.
        ASSERT_TRUE(s_pRec->ClearLog());
        Search();
        const std::vector<nlohmann::json> vec = s_pRec->Requests(kCreatePath);
        ASSERT_EQ(1u, vec.size());
        const std::string strBody = vec[0].value("body", "");
        EXPECT_NE(std::string::npos, XPath(strBody, "Event").find(t.szEvent)) << XPath(strBody, "Event");
        EXPECT_EQ("false", XPath(strBody, "QueryRecord"));
        EXPECT_EQ(t.szSpecial, XPath(strBody, "SpecialEvent"));
        EXPECT_EQ(t.szMerged, XPath(strBody, "Merged"));
        EXPECT_EQ("1", XPath(strBody, "NvrChnID"));
        // Back to the parameters for the next kind.
        QTest::mouseClick(Page()->SearchButton(), Qt::LeftButton);
    }
}

TEST_F(FilterSearchTest, MaskAddsIntelligentKindsInTableOrder)
{
    // Of the three reported names, motive adds no entry to the sub combo, so the count is 13 + 2 =
    // 15.
    LoginPage({{"capabilities", {{"Mp4Replay", true}}},
               {"record", {{"cap", {{"rec_event", "motive,person_detect,imp_person"}}}}}});
    EnterFilterMode();
    QComboBox *pSub = Page()->EventSubTypeCombo();
    ASSERT_EQ(15, pSub->count()) << Page()->SmartEventMask();
    // The recorder names person_detect before imp_person, yet the entries come the other way
    // round: their order does not follow the reported text.
    EXPECT_EQ(QString::fromUtf8("重点人员"), pSub->itemText(13));
    EXPECT_EQ(QString::fromUtf8("行人检测"), pSub->itemText(14));
    // An entry's data is its bit in the event mask, here bit 22.
    EXPECT_EQ(0x400000u, pSub->itemData(14).toUInt());
}

TEST_F(FilterSearchTest, RefusalsBackAndShowAll)
{
    LoginPage({{"capabilities", {{"Mp4Replay", true}}}});
    EnterFilterMode();
    m_bBoxesExpected = true;
    // No channel: the button stays off, and a search asked for anyway is refused.
    EXPECT_FALSE(Page()->SearchButton()->isEnabled());
    ASSERT_TRUE(s_pRec->ClearLog());
    // A mouse click would not reach the disabled button, so the slot is called by name to test its
    // own check of the channels.
    QMetaObject::invokeMethod(Page(), "OnBtnSearchClicked");
    ASSERT_EQ(1u, BoxTexts().size());
    EXPECT_NE(std::string::npos, BoxTexts()[0].find("请勾选要查询的通道!"));
    TickChn(2);
    EXPECT_TRUE(Page()->SearchButton()->isEnabled());
    const QDateTime dt(QDate(2023, 7, 14), QTime(9, 0));
    // Start and end are equal, 09:00 to 09:00: an empty range is refused with the same message as
    // a reversed one.
    SetRange(dt, dt);
    QTest::mouseClick(Page()->SearchButton(), Qt::LeftButton);
    ASSERT_EQ(2u, BoxTexts().size());
    EXPECT_NE(std::string::npos, BoxTexts()[1].find("开始时间不能晚于结束时间!"));
    // Neither refusal reached the recorder; the log was emptied before the first.
    EXPECT_TRUE(s_pRec->Requests(kCreatePath).empty());
    EXPECT_FALSE(Page()->IsResultShown());

    // Back keeps the rows; the next search clears them first.
    SetJuly();
    Search();
    EXPECT_TRUE(Page()->IsResultShown());
    EXPECT_EQ(QString::fromUtf8("返回"), Page()->SearchButton()->text());
    // Kept to compare after the way back and again after a second search.
    const int nRows = Page()->ResultTable()->rowCount();
    ASSERT_GT(nRows, 0);
    EXPECT_EQ("D2", Page()->ResultTable()->item(0, 0)->text().toStdString());
    QTest::mouseClick(Page()->SearchButton(), Qt::LeftButton);
    EXPECT_FALSE(Page()->IsResultShown());
    EXPECT_EQ(nRows, Page()->ResultTable()->rowCount());
    Search();
    // The same count and not twice as many: the new rows replace the old ones.
    EXPECT_EQ(nRows, Page()->ResultTable()->rowCount());

    // Show-all off hides the channels the recorder marks empty; the ticks of
    // listed channels stay.
    QTest::mouseClick(Page()->SearchButton(), Qt::LeftButton);
    TNetNvrChnInfo tInfo;
    ASSERT_TRUE(CDataMgr::GetInstance()->GetChnInfo(2, &tInfo));
    int nEmpty = 0;
    for (int i = 1; i <= 16; i++) {
        // Empty channels are counted from the data manager. The record is read only when the call
        // succeeded, since otherwise it would still hold the previous channel.
        if (CDataMgr::GetInstance()->GetChnInfo(i, &tInfo) && tInfo.bNoStateInfo != 0) {
            nEmpty++;
        }
    }
    const int nListed = Page()->ChnTable()->rowCount();
    Page()->ShowAllBox()->click();
    EXPECT_EQ(nListed - nEmpty, Page()->ChnTable()->rowCount());
    // The table was filled anew without the empty channels, and the tick of channel 2 has to
    // survive that.
    EXPECT_TRUE(Page()->SelectedChns().contains(2));
    Page()->ShowAllBox()->click();
}

TEST_F(FilterSearchTest, MotionSearchListsTheRecorderRecordingsAndPlaysOne)
{
    LoginPage({{"capabilities", {{"Mp4Replay", true}}}});
    EnterFilterMode();
    TickChn(1);
    TickChn(2);
    SetJuly();
    // Entry 1 is sent to the recorder as motive, the kind looked for in the catalogue below.
    Page()->EventTypeCombo()->setCurrentIndex(1);
    QTest::qWait(100);
    palvextest::Screenshot(static_cast<uint32_t>(m_pPage->winId()), "playback-filter-params");
    Search();

    // The recorder's catalogue: its motion recordings of July 2023.
    const nlohmann::json tState = s_pRec->GetState();
    // The expected recordings as pairs of channel and start second. They are taken from the
    // recorder's state when it lists them, so the test follows a changed catalogue.
    std::vector<std::pair<int, int>> vecWant;
    if (tState.contains("record") && tState["record"].contains("recordings")) {
        for (const nlohmann::json &t : tState["record"]["recordings"]) {
            // The conversion gives local time, the same clock the search range uses, so a
            // recording near the edge of the month is judged alike on both sides.
            const QDateTime dt = QDateTime::fromSecsSinceEpoch(t.value("start", 0));
            if (t.value("kind", "") == "motive" && dt.date().year() == 2023 && dt.date().month() == 7) {
                vecWant.push_back({t.value("chn", 0), t.value("start", 0)});
            }
        }
    } else {
        // the recorder's built-in catalogue: recording 2, channel 1, 2023-07-03 06:10:00 UTC
        vecWant.push_back({1, 1688364600});
    }
    QTableWidget *pResult = Page()->ResultTable();
    // Fatal, because the checks below read row 0.
    ASSERT_EQ(static_cast<int>(vecWant.size()), pResult->rowCount()) << tState["record"].dump();
    EXPECT_EQ(vecWant[0].first, pResult->item(0, 0)->data(SEARCHPAGE_CHN_ROLE).toInt());
    // The whole record is stored with the row's first cell, next to the channel id, so playing a
    // row needs no new query.
    const TNetChnRecItem tFound = pResult->item(0, 0)->data(SEARCHPAGE_ITEM_ROLE).value<TNetChnRecItem>();
    // the recorder's local time, which is the computer's here
    const std::string strWantStart =
        QDateTime::fromSecsSinceEpoch(vecWant[0].second).toString("yyyy-MM-ddThh:mm:ss").toStdString();
    // Just the 19 characters up to the seconds are compared; whatever follows them in the
    // recorder's text is ignored.
    EXPECT_EQ(0, strncmp(strWantStart.c_str(), tFound.szStartTime, strWantStart.size())) << tFound.szStartTime;
    EXPECT_EQ(SearchPageTimeText(tFound.szStartTime), pResult->item(0, 1)->text());
    // Filling the table makes no row current, which is why a first step forward plays row 0 in the
    // navigation test.
    EXPECT_EQ(-1, pResult->currentRow());
    QTest::qWait(100);
    palvextest::Screenshot(static_cast<uint32_t>(m_pPage->winId()), "playback-filter-results");

    // A double click plays it: the tile plays, the axis holds only it.
    const QRect rect = pResult->visualItemRect(pResult->item(0, 1));
    // A table takes its mouse events on the viewport, and visualItemRect gives viewport
    // coordinates, so the clicks go there and not to the table widget.
    QTest::mouseClick(pResult->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(pResult->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    EXPECT_EQ(QVector<int>({vecWant[0].first}), Bound());
    CLabelTimeAxis *pAxis = m_pPage->TimeAxis();
    // The axis shows the played recording alone and not the channel's whole day.
    ASSERT_EQ(1, pAxis->ChnRec().value(vecWant[0].first).size());
    // The tile is looked up by its channel, so the test does not depend on which tile the page
    // picks.
    CPlaybackPlayWnd *pTile = nullptr;
    for (CPlaybackPlayWnd *pWnd : m_pPage->PlayPane()->PlayWnds()) {
        if (pWnd->m_nChnId == vecWant[0].first) {
            pTile = pWnd;
        }
    }
    ASSERT_NE(nullptr, pTile);
    // Playing takes two steps, the stream being ready and pictures being drawn. The wait keeps the
    // event loop running for up to 30 seconds until both are reached.
    ASSERT_TRUE(QTest::qWaitFor([pTile]() { return pTile->m_bRtspReady && pTile->m_bRendering.load(); }, 30000));
    QTest::qWait(300);
    palvextest::Screenshot(static_cast<uint32_t>(m_pPage->winId()), "playback-filter-playing");

    // One row: first and last; no step either way.
    EXPECT_TRUE(Filter()->IsFirstItem());
    EXPECT_TRUE(Filter()->IsLastItem());
    EXPECT_FALSE(Filter()->PlayNextItem());
    EXPECT_FALSE(Filter()->PlayPrevItem());
    // Playback is stopped here, so no stream is left running when the test is torn down.
    m_pPage->PlayPane()->OnStopPlay(-1, true);
}

TEST_F(FilterSearchTest, NavigationOverTheRows)
{
    LoginPage({{"capabilities", {{"Mp4Replay", true}}}});
    EnterFilterMode();
    // An empty table is last but not first.
    EXPECT_FALSE(Filter()->IsFirstItem());
    EXPECT_TRUE(Filter()->IsLastItem());
    EXPECT_FALSE(Filter()->PlayNextItem());
    TickChn(1);
    TickChn(2);
    SetJuly();
    Search();
    QTableWidget *pResult = Page()->ResultTable();
    // Three rows are the least that leave the loop below something to do after the steps to row 1
    // and back to row 0.
    ASSERT_GE(pResult->rowCount(), 3);
    // No current row: next plays row 0.
    EXPECT_TRUE(Filter()->PlayNextItem());
    EXPECT_EQ(0, pResult->currentRow());
    EXPECT_TRUE(Filter()->IsFirstItem());
    EXPECT_FALSE(Filter()->PlayPrevItem());
    int nChnId = 0;
    TNetChnRecItem tItem;
    // The pane hands out the channel and record of the current row, here row 0.
    ASSERT_TRUE(m_pPage->LeftPane()->GetEventRecItemInfo(&nChnId, &tItem));
    EXPECT_EQ(pResult->item(0, 0)->data(SEARCHPAGE_CHN_ROLE).toInt(), nChnId);
    // The toolbar's next-event steps through the pane.
    m_pPage->LeftPane()->OnStartPlayNextEvent(true);
    // True steps forward and false steps back, each by one row.
    EXPECT_EQ(1, pResult->currentRow());
    m_pPage->LeftPane()->OnStartPlayNextEvent(false);
    EXPECT_EQ(0, pResult->currentRow());
    // The loop needs no body: each call moves one row on, and the call on the last row returns
    // false and ends it.
    while (Filter()->PlayNextItem()) {
    }
    EXPECT_EQ(pResult->rowCount() - 1, pResult->currentRow());
    EXPECT_TRUE(Filter()->IsLastItem());
    EXPECT_FALSE(Filter()->PlayNextItem());
    // Outside filter mode the pane answers nothing.
    m_pPage->PlayPane()->OnStopPlay(-1, true);
    QTest::mouseClick(m_pPage->LeftPane()->TabButton(PBSEARCH_TIME), Qt::LeftButton);
    // The table still has a current row, but in time mode the pane does not offer it.
    EXPECT_FALSE(m_pPage->LeftPane()->GetEventRecItemInfo(&nChnId, &tItem));
}

TEST_F(FilterSearchTest, ResetDuringASearchLeavesNoOldRows)
{
    LoginPage({{"capabilities", {{"Mp4Replay", true}}}});
    EnterFilterMode();
    TickChn(1);
    TickChn(2);
    SetJuly();
    // One result reply is held back for 1.5 seconds, so that the reset below falls into a search
    // that is still under way.
    ASSERT_GT(s_pRec->Misbehave("/nvrcgi/record/GetQueryResult", "delay", {{"delay_ms", 1500}, {"times", 1}}), 0);
    QTest::mouseClick(Page()->SearchButton(), Qt::LeftButton);
    ASSERT_TRUE(Page()->QueryThread()->isRunning());
    // Waits until the recorder has received the delayed request; without it the reset could come
    // before the thread asks for results.
    ASSERT_FALSE(s_pRec->WaitForRequests(1, "/nvrcgi/record/GetQueryResult", 10000).empty());
    m_pPage->Reset();
    // Checked with no wait in between: Reset must return with the query thread already finished.
    EXPECT_FALSE(Page()->QueryThread()->isRunning());
    // Gives events that the thread queued before the reset time to arrive; they must not fill the
    // table again.
    QTest::qWait(200);
    QCoreApplication::processEvents();
    EXPECT_EQ(0, Page()->ResultTable()->rowCount());
    EXPECT_FALSE(Page()->IsResultShown());
}

TEST_F(FilterSearchTest, LimitOfFourThousandOnTheSyntheticChannel)
{
    // Channel 3 gets 4100 recordings of 60 seconds, 100 more than the limit. They begin at
    // 1688342400, which is 2023-07-03 00:00 UTC, inside the range that SetJuly sets.
    LoginPage({{"capabilities", {{"Mp4Replay", true}}},
               {"recsearch", {{"synthetic", {{{"chn", 3}, {"count", 4100}, {"start", 1688342400}, {"duration", 60}}}}}}});
    EnterFilterMode();
    m_bBoxesExpected = true;
    TickChn(3);
    SetJuly();
    Search();
    QCoreApplication::processEvents();
    ASSERT_EQ(1u, BoxTexts().size());
    EXPECT_NE(std::string::npos, BoxTexts()[0].find("查询结束，已达查询上限4000条")) << BoxTexts()[0];
    // The rows up to the limit are kept and shown; reaching it does not discard the search.
    EXPECT_EQ(4000, Page()->ResultTable()->rowCount());
}

TEST_F(FilterSearchTest, CameraDeviceSearchesChannelOne)
{
    LoginPage({{"capabilities", {{"Mp4Replay", true}, {"DevType", "IPC"}}}});
    // The rest applies to the camera class, 3. If the login did not report it, the test is skipped
    // and not failed.
    if (CDataMgr::GetInstance()->GetDevCap().eDevClass != 3) {
        GTEST_SKIP() << "the demo recorder did not report a camera class";
    }
    EnterFilterMode();
    // A camera has no list of channels to choose from, so the table and its show-all box are
    // hidden and channel 1 counts as selected without a tick.
    EXPECT_FALSE(Page()->ChnTable()->isVisible());
    EXPECT_FALSE(Page()->ShowAllBox()->isVisible());
    EXPECT_EQ(QSet<int>({1}), Page()->SelectedChns());
    SetJuly();
    ASSERT_TRUE(s_pRec->ClearLog());
    Search();
    const std::vector<nlohmann::json> vec = s_pRec->Requests(kCreatePath);
    ASSERT_EQ(1u, vec.size());
    // The request names channel 1 although the test ticked nothing.
    EXPECT_EQ("1", XPath(vec[0].value("body", ""), "NvrChnID"));
}

}  // namespace
