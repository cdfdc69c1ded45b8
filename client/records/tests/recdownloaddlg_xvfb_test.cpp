// The record download dialog as a real window under Xvfb against the demo
// recorder: channel ticks, the search conditions the recorder receives, the
// result rows, the tips and messages, and the backup permission. Runs in
// Europe/Berlin, the recorder's summer rule.
#include <stdlib.h>
#include <string.h>

#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "clientlogin.h"
#include "clienttestenv.h"
#include "datamgr.h"
#include "recdownloaddlg.h"
#include "recdownloadfixture.h"

namespace {

// A typical search test puts the recorder into a known state, logs in, opens the dialog, ticks
// channels, sets a time range and searches. It then checks two sides: the requests the recorder
// logged under one of these paths, with single fields picked out by XPath, and the rows, tip or
// messages the dialog shows. State that matters at login is set before Login, and tests that
// search repeatedly clear the log between searches so that a count of one request belongs to the
// latest search.
const char kCreatePath[] = "/nvrcgi/record/CreateQueryTask";
const char kPicPath[] = "/nvrcgi/record/Image/Query";

// Adds nothing to the fixture; the subclass only gives these tests a suite name of their own. The
// recorder, the dialog, its widgets and the collected message texts come from the base class.
class RecDownloadDlgTest : public CRecDownloadFixture {};

// Checks both directions of the link between rows and header: single ticks drive the header, and
// header clicks drive the rows. The search button must be enabled exactly while at least one
// channel is ticked.
TEST_F(RecDownloadDlgTest, SearchFollowsTheTicksAndTheHeaderTicksEveryChannel)
{
    Login();
    Open();
    ASSERT_EQ(16, m_pChn->rowCount());
    EXPECT_EQ("D1 Entrance", m_pChn->item(0, 0)->text());
    EXPECT_FALSE(m_pSearch->isEnabled());
    TickChn(3, true);
    EXPECT_TRUE(m_pSearch->isEnabled());
    TickChn(3, false);
    EXPECT_FALSE(m_pSearch->isEnabled());

    ClickHeader(m_pChn);
    EXPECT_TRUE(HeaderTicked(m_pChn));
    EXPECT_TRUE(m_pSearch->isEnabled());
    for (int i = 0; i < m_pChn->rowCount(); i++) {
        EXPECT_EQ(Qt::Checked, m_pChn->item(i, 0)->checkState()) << i;
    }
    // One missing tick is enough to clear the header, and putting it back sets the header again
    // without a click on it.
    TickChn(5, false);
    EXPECT_FALSE(HeaderTicked(m_pChn));
    TickChn(5, true);
    EXPECT_TRUE(HeaderTicked(m_pChn));
    // The header is ticked at this point, so this click unticks the whole list, which disables the
    // search again.
    ClickHeader(m_pChn);
    EXPECT_FALSE(m_pSearch->isEnabled());
}

TEST_F(RecDownloadDlgTest, ShowAllRefillsAndKeepsTicksOfListedChannels)
{
    nlohmann::json tState = ChannelsState(3);
    // The array counts from 0, so index 1 is channel 2. It is the channel that only shows while
    // the show-all box is ticked.
    tState["channels"][1]["empty"] = true;
    ASSERT_TRUE(s_pRec->SetState(tState));
    Login();
    Open();
    QCheckBox *pShowAll = Child<QCheckBox>(m_pDlg.get(), "m_checkboxShowAllChn");
    EXPECT_EQ(-1, ChnRow(2));
    QTest::mouseClick(pShowAll, Qt::LeftButton);
    ASSERT_EQ(3, m_pChn->rowCount());
    TickChn(1, true);
    TickChn(2, true);
    // Hiding the empty channel refills the list. Channel 1 keeps its tick because it is still
    // listed, while channel 2 loses its tick and does not get it back when it returns.
    QTest::mouseClick(pShowAll, Qt::LeftButton);
    ASSERT_EQ(2, m_pChn->rowCount());
    EXPECT_EQ(Qt::Checked, m_pChn->item(ChnRow(1), 0)->checkState());
    QTest::mouseClick(pShowAll, Qt::LeftButton);
    ASSERT_EQ(3, m_pChn->rowCount());
    EXPECT_EQ(Qt::Unchecked, m_pChn->item(ChnRow(2), 0)->checkState()) << "the empty channel left the set";

    SetDay("2023-07-03");
    Search();
    // One request for channel 1 proves that the search uses the ticks as shown, with nothing left
    // over from the earlier tick on channel 2.
    const std::vector<nlohmann::json> vecReq = s_pRec->Requests(kCreatePath);
    ASSERT_EQ(1u, vecReq.size());
    EXPECT_EQ("1", XPath(vecReq[0], "//CreateQueryTaskReq/NvrChnID"));
}

TEST_F(RecDownloadDlgTest, ACameraClassDeviceSearchesChannelOneWithTheListHidden)
{
    Login();
    TNetNvrCap tCap = CDataMgr::GetInstance()->GetDevCap();
    // The capability belongs to the shared data manager, not to the dialog, so the original is
    // kept here and put back after the loop for the tests that follow.
    const TNetNvrCap tOld = tCap;
    for (uint32_t dwClass : {3u, 4u}) {
        SCOPED_TRACE(dwClass);
        tCap.eDevClass = dwClass;
        // Must come before Open, because the dialog opened afterwards is expected to have its
        // channel list already hidden.
        CDataMgr::GetInstance()->SetDevCap(&tCap);
        ASSERT_TRUE(s_pRec->ClearLog());
        Open();
        EXPECT_TRUE(m_pChn->isHidden());
        EXPECT_TRUE(Child<QCheckBox>(m_pDlg.get(), "m_checkboxShowAllChn")->isHidden());
        // No channel is ticked here: with the list hidden, the search has to pick channel 1 by
        // itself.
        SetDay("2023-07-03");
        Search();
        const std::vector<nlohmann::json> vecReq = s_pRec->Requests(kCreatePath);
        ASSERT_EQ(1u, vecReq.size());
        EXPECT_EQ("1", XPath(vecReq[0], "//CreateQueryTaskReq/NvrChnID"));
        EXPECT_EQ(2, m_pResult->rowCount());
    }
    CDataMgr::GetInstance()->SetDevCap(&tOld);
}

TEST_F(RecDownloadDlgTest, RefusedSearchesSendNothing)
{
    Login();
    Open();
    // With no channel ticked the button is disabled and a mouse click would not reach the slot, so
    // the slot is invoked directly to get at its own check.
    ASSERT_TRUE(QMetaObject::invokeMethod(m_pDlg.get(), "OnBtnSearchClicked"));
    TickChn(1, true);
    // Equal start and end times are refused too, with the same message as a start after the end.
    // That is why the message appears twice in the expected list.
    SetRange("2023-07-03 08:00:00", "2023-07-03 08:00:00");
    QTest::mouseClick(m_pSearch, Qt::LeftButton);
    SetRange("2023-07-03 09:00:00", "2023-07-03 08:00:00");
    QTest::mouseClick(m_pSearch, Qt::LeftButton);
    EXPECT_EQ(QStringList({"请勾选要查询的通道!", "开始时间不能晚于结束时间!", "开始时间不能晚于结束时间!"}),
              m_listBoxes);
    EXPECT_TRUE(s_pRec->Requests(kCreatePath).empty());
    EXPECT_TRUE(m_pSearch->isEnabled());
}

TEST_F(RecDownloadDlgTest, RecordConditionsForEachRow)
{
    Login();
    Open();
    TickChn(1, true);
    SetDay("2023-07-03");
    // Each row pairs the visible choices with the three fields they must produce. Only the plain
    // "全部" row sets QueryRecord to true, and only "智能侦测" with "全部" sets Merged to true; a single
    // intelligent kind such as "警戒线" sends its own event word with both flags false.
    const struct {
        const char *szRecType;
        const char *szSmart;  // null: the intelligent row stays hidden
        const char *szEvent;
        const char *szQueryRecord;
        const char *szMerged;
    } atCases[] = {
        {"全部", nullptr, "all_event", "true", "false"},
        {"移动侦测", nullptr, "motive", "false", "false"},
        {"报警输入", nullptr, "pin", "false", "false"},
        {"智能侦测", "全部", "all_smart_evt", "false", "true"},
        {"智能侦测", "警戒线", "trip_line", "false", "false"},
        {"智能侦测", "区域进入", "region_enter", "false", "false"},
    };
    QComboBox *pSmart = Child<QComboBox>(m_pDlg.get(), "m_comboboxInteType");
    for (const auto &t : atCases) {
        // The "-" stands in for a null szSmart, since appending a null pointer to a std::string is
        // undefined behaviour.
        SCOPED_TRACE(std::string(t.szRecType) + "/" + (t.szSmart ? t.szSmart : "-"));
        ASSERT_TRUE(s_pRec->ClearLog());
        // The record type is chosen first because it decides whether the intelligent row is shown;
        // the second combo box is only used once that has been checked.
        SelectCombo("m_comboboxRecType", t.szRecType);
        EXPECT_EQ(t.szSmart == nullptr, pSmart->isHidden());
        if (t.szSmart != nullptr) {
            SelectCombo("m_comboboxInteType", t.szSmart);
        }
        Search();
        const std::vector<nlohmann::json> vecReq = s_pRec->Requests(kCreatePath);
        ASSERT_EQ(1u, vecReq.size());
        EXPECT_EQ(t.szEvent, XPath(vecReq[0], "//CreateQueryTaskReq/Event"));
        EXPECT_EQ(t.szQueryRecord, XPath(vecReq[0], "//CreateQueryTaskReq/QueryRecord"));
        EXPECT_EQ(t.szMerged, XPath(vecReq[0], "//CreateQueryTaskReq/Merged"));
        // SetDay covers the day from its first to its last second, and the times go out as local
        // time without an offset.
        EXPECT_EQ("2023-07-03T00:00:00", XPath(vecReq[0], "//CreateQueryTaskReq/StartTime"));
        EXPECT_EQ("2023-07-03T23:59:59", XPath(vecReq[0], "//CreateQueryTaskReq/EndTime"));
    }
}

TEST_F(RecDownloadDlgTest, OptionalIntelligentRowsFollowTheRecorderWords)
{
    // The first row announces only kinds that are already among the fixed entries, so nothing is
    // added. The second row has two further words in each list, and each must add one entry, in
    // the order shown, after the fixed ones.
    const struct {
        const char *szRecWords;
        const char *szSnapWords;
        QStringList listRecExtra;
        QStringList listPicExtra;
    } atCases[] = {
        {"motive,trip_line", "md,trip_line", {}, {}},
        {"motive,imp_person,human_detect", "md,strange_person,ptz_track", {"重点人员", "人员检测"}, {"陌生人员", "智能追踪"}},
    };
    for (const auto &t : atCases) {
        SCOPED_TRACE(t.szRecWords);
        ASSERT_TRUE(s_pRec->SetState({{"record", {{"cap", {{"rec_event", t.szRecWords}, {"snap_event", t.szSnapWords}}}}}}));
        Login();
        Open();
        const QStringList listRec = ComboTexts("m_comboboxInteType");
        // Both intelligent lists have 13 fixed entries, so mid(13) is exactly the optional part:
        // 13 + 2 = 15 entries in the second case. A new fixed entry means changing this number in
        // all four places.
        ASSERT_EQ(13 + t.listRecExtra.size(), listRec.size());
        EXPECT_EQ(t.listRecExtra, listRec.mid(13));
        const QStringList listPic = ComboTexts("m_comboboxPicInteType");
        ASSERT_EQ(13 + t.listPicExtra.size(), listPic.size());
        EXPECT_EQ(t.listPicExtra, listPic.mid(13));
        // The dialog goes before the session ends, and the next pass opens a new one after logging
        // in against the changed words.
        m_pDlg.reset();
        Logout();
    }
    // Which newer kinds there are only the recorder's words say.
    const QStringList listBase = {"全部", "手动抓拍", "定时抓拍", "移动侦测", "报警输入", "智能侦测"};
    // The recorder still has the words of the second case, so this also shows that extra
    // intelligent kinds do not add entries to the picture type list.
    Login();
    Open();
    EXPECT_EQ(listBase, ComboTexts("m_comboboxPicType"));
}

TEST_F(RecDownloadDlgTest, PicturesEmptyTheTableAndListEveryKindName)
{
    ASSERT_TRUE(s_pRec->SetState(
        {{"record",
          {{"pictures",
            {{{"id", 1}, {"chn", 1}, {"time", 1688364005}, {"kind", "timer"}},
             {{"id", 17603}, {"chn", 1}, {"time", 1688364065}, {"kind", "md,trip_line,region_invasion"}}}}}}}));
    Login();
    Open();
    TickChn(1, true);
    SetDay("2023-07-03");
    Search();
    ASSERT_EQ(2, m_pResult->rowCount());
    // Rows and a ticked header are set up first, so that the switch to pictures has something to
    // clear. Otherwise the two checks after it would pass without proving anything.
    ClickHeader(m_pResult);
    ASSERT_TRUE(HeaderTicked(m_pResult));

    SelectCombo("m_comboboxDownType", "图片数据");
    EXPECT_EQ(0, m_pResult->rowCount());
    EXPECT_FALSE(HeaderTicked(m_pResult));
    EXPECT_TRUE(Child<QComboBox>(m_pDlg.get(), "m_comboboxRecType")->isHidden());
    EXPECT_TRUE(Child<QComboBox>(m_pDlg.get(), "m_comboboxInteType")->isHidden());
    EXPECT_FALSE(Child<QComboBox>(m_pDlg.get(), "m_comboboxPicType")->isHidden());
    EXPECT_TRUE(Child<QComboBox>(m_pDlg.get(), "m_comboboxPicInteType")->isHidden());
    SelectCombo("m_comboboxPicType", "智能侦测");
    EXPECT_FALSE(Child<QComboBox>(m_pDlg.get(), "m_comboboxPicInteType")->isHidden());
    // Back to all kinds, because the query below has to find both the timer picture and the one
    // with several event kinds.
    SelectCombo("m_comboboxPicType", "全部");

    ASSERT_TRUE(s_pRec->ClearLog());
    Search();
    const std::vector<nlohmann::json> vecReq = s_pRec->Requests(kPicPath);
    ASSERT_EQ(1u, vecReq.size());
    // Pictures are asked for in pages of 300 counted from 1. The two pictures fit in the first
    // page, so one request is enough.
    EXPECT_EQ("300", XPath(vecReq[0], "//ImageQueryReq/NeedNum"));
    EXPECT_EQ("1", XPath(vecReq[0], "//ImageQueryReq/Begin"));
    ASSERT_EQ(2, m_pResult->rowCount());
    EXPECT_EQ("2023-07-03 08:00:05", Cell(0, CRecDownloadDlg::COL_START));
    // A picture has one moment and no duration, so the end column shows a placeholder.
    EXPECT_EQ("--", Cell(0, CRecDownloadDlg::COL_END));
    EXPECT_EQ("定时抓拍", Cell(0, CRecDownloadDlg::COL_TYPE));
    // The recorder's comma-separated kinds are translated one by one and joined with slashes,
    // keeping their order.
    EXPECT_EQ("移动侦测/警戒线/区域入侵", Cell(1, CRecDownloadDlg::COL_TYPE));
    QTableWidgetItem *pCheck = m_pResult->item(1, CRecDownloadDlg::COL_CHECK);
    // For a picture row the check item carries the path as a string in UserRole + 1 and the time
    // in UserRole + 2. For a recording the first of these roles holds a TNetChnRecItem instead, so
    // code reading it must know which data type was searched.
    EXPECT_EQ("/snap/pic-17603-ch1.jpg", pCheck->data(Qt::UserRole + 1).toString());
    EXPECT_TRUE(pCheck->data(Qt::UserRole + 2).toString().startsWith("2023-07-03T08:01:05"));
    Shot("recdownload-pictures.png");
}

TEST_F(RecDownloadDlgTest, PictureConditionsForEachRow)
{
    Login();
    Open();
    TickChn(1, true);
    SetDay("2023-07-03");
    SelectCombo("m_comboboxDownType", "图片数据");
    // The event words differ from those of the recording search although the labels match: "移动侦测"
    // is "md" here but "motive" there.
    const struct {
        const char *szType;
        const char *szSmart;
        const char *szEvent;
    } atCases[] = {
        {"全部", nullptr, "all_event"},
        {"定时抓拍", nullptr, "timer"},
        {"移动侦测", nullptr, "md"},
        {"智能侦测", "全部", "all_smart_evt"},
        {"智能侦测", "遮挡检测", "shade"},
    };
    for (const auto &t : atCases) {
        SCOPED_TRACE(std::string(t.szType) + "/" + (t.szSmart ? t.szSmart : "-"));
        ASSERT_TRUE(s_pRec->ClearLog());
        SelectCombo("m_comboboxPicType", t.szType);
        if (t.szSmart != nullptr) {
            SelectCombo("m_comboboxPicInteType", t.szSmart);
        }
        Search();
        const std::vector<nlohmann::json> vecReq = s_pRec->Requests(kPicPath);
        ASSERT_EQ(1u, vecReq.size());
        EXPECT_EQ(t.szEvent, XPath(vecReq[0], "//ImageQueryReq/Event"));
    }
}

// Here the session itself is a camera session, unlike the device class test above, which changes
// only the capability. The type lists are shorter, the event type opens no intelligent row, and
// the query goes to another path.
TEST_F(RecDownloadDlgTest, ACameraAsksFiftyPicturesAPage)
{
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    Login();
    ASSERT_TRUE(CDataMgr::GetInstance()->IsCameraSession());
    Open();
    EXPECT_EQ(QStringList({"全部", "计划录像", "报警录像", "手动录像"}), ComboTexts("m_comboboxRecType"));
    EXPECT_EQ(QStringList({"全部", "定时抓拍", "事件抓拍"}), ComboTexts("m_comboboxPicType"));
    SelectCombo("m_comboboxDownType", "图片数据");
    SelectCombo("m_comboboxPicType", "事件抓拍");
    EXPECT_TRUE(Child<QComboBox>(m_pDlg.get(), "m_comboboxPicInteType")->isHidden());
    SetDay("2023-07-03");
    Search();
    // No channel is ticked; the 1 in the path is the channel.
    const std::vector<nlohmann::json> vecReq = s_pRec->Requests("/vxsapi/piccapture/1/picqueryex");
    ASSERT_FALSE(vecReq.empty());
    // Matching on local-name() finds the element whatever XML namespace it is in.
    EXPECT_EQ("50", XPath(vecReq[0], "//*[local-name()=\"qurnumber\"]"));
}

TEST_F(RecDownloadDlgTest, SummerTimeMarksOnTheRepeatedHour)
{
    Login();
    Open();
    TickChn(1, true);
    // On this day the clocks go back from 03:00 to 02:00, so 02:30 occurs twice: at 00:30 UTC in
    // summer time and at 01:30 UTC in standard time. Without the mark on the first one, the two
    // rows would show the same start.
    SetDay("2023-10-29");
    Search();
    ASSERT_EQ(2, m_pResult->rowCount());
    // Catalogue recordings 6 (18 s, summer time) and 7 (14 s, standard time), both at local 02:30.
    EXPECT_EQ("2023-10-29 02:30:00 DST", Cell(0, CRecDownloadDlg::COL_START));
    EXPECT_EQ("2023-10-29 02:30:18 DST", Cell(0, CRecDownloadDlg::COL_END));
    EXPECT_EQ("2023-10-29 02:30:00", Cell(1, CRecDownloadDlg::COL_START));
    EXPECT_EQ("2023-10-29 02:30:14", Cell(1, CRecDownloadDlg::COL_END));
}

TEST_F(RecDownloadDlgTest, ChannelsWithoutBackupPermissionAreLeftOut)
{
    // The operator has permissions listed for channel 1 only; channel 2 has no entry, which must
    // count as no backup permission.
    ASSERT_TRUE(s_pRec->SetState(
        {{"users", {{{"name", "admin"}, {"password", "Demo@1234"}, {"role", "administrator"}},
                    {{"name", "operator"},
                     {"password", "Operator@1234"},
                     {"role", "operator"},
                     {"chn_perm", {{"1", {"View", "LT", "PB", "BD"}}}}}}}}));
    Login("operator", "Operator@1234");
    Open();
    TickChn(1, true);
    TickChn(2, true);
    SetDay("2023-07-14");
    Search();
    std::vector<nlohmann::json> vecReq = s_pRec->Requests(kCreatePath);
    ASSERT_EQ(1u, vecReq.size());
    EXPECT_EQ("1", XPath(vecReq[0], "//CreateQueryTaskReq/NvrChnID"));
    // The skipped channel is reported once, and the search still runs for the permitted one.
    EXPECT_EQ(QStringList({"部分通道无备份权限，已跳过!"}), m_listBoxes);
    EXPECT_EQ("文件为空", m_pTip->text()) << "channel 2 holds that day's recording";

    // A permission read that fails permits nothing.
    m_listBoxes.clear();
    ASSERT_TRUE(s_pRec->ClearLog());
    s_pRec->Misbehave("/nvrcgi/security/GetUserInfo", "statuscode", {{"code", 204}});
    // Leaves only channel 1 ticked, which was permitted a moment ago. That it is now skipped as
    // well shows that the earlier answer is not reused when the new read fails.
    TickChn(2, false);
    Search();
    EXPECT_TRUE(s_pRec->Requests(kCreatePath).empty());
    EXPECT_EQ(QStringList({"部分通道无备份权限，已跳过!"}), m_listBoxes);
    EXPECT_EQ(0, m_pResult->rowCount());
}

TEST_F(RecDownloadDlgTest, LimitAndEmptyTips)
{
    // 4100 made-up minute recordings of channel 3 from 2023-08-01 00:00 local.
    ASSERT_TRUE(s_pRec->SetState(
        {{"recsearch", {{"synthetic", {{{"chn", 3}, {"count", 4100}, {"start", 1690840800}, {"duration", 60}}}}}}}));
    Login();
    Open();
    TickChn(3, true);
    // 4100 minutes are 2 days, 20 hours and 20 minutes, so the recordings end on 2023-08-03 at
    // 20:20, well inside the range. The row count is therefore cut by the limit and not by the end
    // time.
    SetRange("2023-08-01 00:00:00", "2023-08-05 00:00:00");
    Search();
    EXPECT_EQ(4000, m_pResult->rowCount());
    EXPECT_TRUE(m_pTip->isVisible());
    EXPECT_EQ("查询结束，已达查询上限4000条", m_pTip->text());
    EXPECT_EQ("4000", Cell(3999, CRecDownloadDlg::COL_NO));

    // A second search without results must remove the 4000 rows and replace the limit message.
    SetDay("2024-01-10");
    Search();
    EXPECT_EQ(0, m_pResult->rowCount());
    EXPECT_EQ("文件为空", m_pTip->text());
}

TEST_F(RecDownloadDlgTest, RowsMatchTheCatalogueAndTicksMeetTheHeader)
{
    // Three entries start on 2023-07-03 in local time, at 08:00:00, 08:10:00 and 09:00:00. The
    // fourth starts at 09:00:00 the next day and must not appear in the results.
    const nlohmann::json tCatalogue = {
        {{"id", 1}, {"chn", 1}, {"start", 1688364000}, {"duration", 12}, {"kind", "timer"}, {"locked", false}},
        {{"id", 2}, {"chn", 1}, {"start", 1688364600}, {"duration", 20}, {"kind", "motive"}, {"locked", false}},
        {{"id", 17601}, {"chn", 2}, {"start", 1688367600}, {"duration", 15}, {"kind", "manual"}, {"locked", false}},
        {{"id", 17602}, {"chn", 2}, {"start", 1688454000}, {"duration", 10}, {"kind", "timer"}, {"locked", false}},
    };
    ASSERT_TRUE(s_pRec->SetState({{"record", {{"recordings", tCatalogue}}}}));
    Login();
    Open();
    TickChn(1, true);
    TickChn(2, true);
    SetDay("2023-07-03");
    Search();

    const std::map<std::string, QString> mapKind = {{"timer", "定时录像"}, {"motive", "移动侦测"}, {"manual", "手动录像"}};
    struct TRow {
        QString strChn, strStart, strEnd, strType;
        bool operator==(const TRow &o) const
        {
            return strChn == o.strChn && strStart == o.strStart && strEnd == o.strEnd && strType == o.strType;
        }
    };
    std::vector<TRow> vecWant;
    const QString strDay = "2023-07-03";
    // The local variable keeps the JSON alive while the loop holds references into it.
    const nlohmann::json tState = s_pRec->GetState();
    for (const nlohmann::json &tRec : tState["record"]["recordings"]) {
        const uint32_t dwStart = tRec["start"].get<uint32_t>();
        if (!DateText(dwStart).startsWith(strDay)) {
            continue;
        }
        // Entry 1 becomes D1, 08:00:00 to 08:00:12, "定时录像". A kind missing from mapKind makes at()
        // throw, so a new kind in the catalogue needs a name there.
        vecWant.push_back({QString("D%1").arg(tRec["chn"].get<int>()), DateText(dwStart),
                           DateText(dwStart + tRec["duration"].get<uint32_t>()),
                           mapKind.at(tRec["kind"].get<std::string>())});
    }
    ASSERT_EQ(3u, vecWant.size());
    std::vector<TRow> vecGot;
    for (int i = 0; i < m_pResult->rowCount(); i++) {
        EXPECT_EQ(QString::number(i + 1), Cell(i, CRecDownloadDlg::COL_NO));
        vecGot.push_back({Cell(i, CRecDownloadDlg::COL_CHN), Cell(i, CRecDownloadDlg::COL_START),
                          Cell(i, CRecDownloadDlg::COL_END), Cell(i, CRecDownloadDlg::COL_TYPE)});
        const TNetChnRecItem tItem =
            m_pResult->item(i, CRecDownloadDlg::COL_CHECK)->data(Qt::UserRole + 1).value<TNetChnRecItem>();
        // The stored time has a T between date and time. Replacing it and keeping 19 characters,
        // the length of "2023-07-03 08:00:00", gives the cell's format and drops whatever follows
        // the seconds.
        EXPECT_EQ(Cell(i, CRecDownloadDlg::COL_START).toStdString(),
                  QString::fromUtf8(tItem.szStartTime).replace("T", " ").left(19).toStdString());
    }
    ASSERT_EQ(vecWant.size(), vecGot.size());
    // Rows are compared by position, so the dialog must list them in catalogue order, channel 1
    // before channel 2.
    for (size_t i = 0; i < vecWant.size(); i++) {
        EXPECT_TRUE(vecWant[i] == vecGot[i]) << i << ": " << vecGot[i].strChn.toStdString() << " "
                                             << vecGot[i].strStart.toStdString() << " "
                                             << vecGot[i].strEnd.toStdString() << " " << vecGot[i].strType.toStdString();
    }
    Shot("recdownload-records.png");

    for (int i = 0; i < m_pResult->rowCount(); i++) {
        // Checked before each tick, so the header must stay clear through the second of the three
        // rows and change only with the last one.
        EXPECT_FALSE(HeaderTicked(m_pResult)) << i;
        m_pResult->item(i, CRecDownloadDlg::COL_CHECK)->setCheckState(Qt::Checked);
    }
    EXPECT_TRUE(HeaderTicked(m_pResult));
    ClickHeader(m_pResult);
    for (int i = 0; i < m_pResult->rowCount(); i++) {
        EXPECT_EQ(Qt::Unchecked, m_pResult->item(i, CRecDownloadDlg::COL_CHECK)->checkState()) << i;
    }
    ClickHeader(m_pResult);
    for (int i = 0; i < m_pResult->rowCount(); i++) {
        EXPECT_EQ(Qt::Checked, m_pResult->item(i, CRecDownloadDlg::COL_CHECK)->checkState()) << i;
    }
}

}  // namespace
