// The AI snapshot pane and its channel pop-up under Xvfb against the demo
// recorder: its recent detections with JPEGs made by ffmpeg and served under
// their paths, pushed records, the refresh, the filter and the pop-up.
// Screenshots of the pane with pictures, of its placeholder and of the pop-up
// are kept.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "appstyle.h"
#include "checkboxheaderview.h"
#include "clientlogin.h"
#include "clientresources.h"
#include "clienttestenv.h"
#include "datamgr.h"
#include "iconfont.h"
#include "netsdkdetectalg.h"
#include "previewaipicdetaildlg.h"
#include "previewaiselchnpane.h"
#include "previewaisnappane.h"
#include "recsim_suite.h"
#include "ulx/debuglog.h"

namespace {

// Runs the snapshot pane and its channel pop-up against the demo recorder. Records reach the pane
// either through its request for recent detections or through a push slot called directly. Those
// that pass the filter on kind and channel wait as pending until the event loop lets the pane move
// them into its model, newest in front. Tests therefore read PendingCount() right after a push,
// and wait with WaitRows before they look at rows. The recorder's request log, cleared beforehand,
// shows whether an action fetched anything.
const char kRecentPath[] = "/nvrcgi/ais/GetRecentDetectPushMsg";

// Ties a picture's bytes and real size to the path under which the recorder serves it. The size
// stays 0 by 0 if ffprobe's answer cannot be split.
struct TJpeg {
    std::string strPath;  // the recorder's path
    QByteArray byteData;
    int nWidth = 0;
    int nHeight = 0;
};

// A JPEG of the given size made by ffmpeg, its size read back by ffprobe.
TJpeg MakeJpeg(const std::string &strName, int nWidth, int nHeight)
{
    TJpeg t;
    // One name gives both places: "a_small" is served as /aiu/snap/a_small.jpg and written locally
    // as aisnap-a_small.jpg.
    t.strPath = "/aiu/snap/" + strName + ".jpg";
    const QString strFile = ArtefactPath(QString::fromStdString("aisnap-" + strName + ".jpg"));
    EXPECT_EQ(0, RunCommand(QString("ffmpeg -v error -y -f lavfi -i testsrc=size=%1x%2 -frames:v 1 '%3'")
                                .arg(nWidth)
                                .arg(nHeight)
                                .arg(strFile)));
    QString strProbe;
    // The output has the form 640x360. Reading the size back lets the later check compare the
    // pane's image with the file itself, not with the numbers asked for.
    EXPECT_EQ(0, RunCommand(QString("ffprobe -v error -select_streams v:0 -show_entries stream=width,height "
                                    "-of csv=p=0:s=x '%1'")
                                .arg(strFile),
                            &strProbe));
    const QStringList listSize = strProbe.trimmed().split('x');
    if (listSize.size() == 2) {
        t.nWidth = listSize[0].toInt();
        t.nHeight = listSize[1].toInt();
    }
    QFile tFile(strFile);
    // The function returns a value, so gtest's fatal assertions cannot be used here; after a
    // failure it goes on and returns what it has.
    EXPECT_TRUE(tFile.open(QIODevice::ReadOnly));
    t.byteData = tFile.readAll();
    return t;
}

// Nests one detection as the recorder's recent list expects it. The event carries paths only; the
// picture bytes are set separately in the recorder's state under the same paths, so a path without
// an entry stands for a picture that cannot be fetched.
nlohmann::json DetectEvent(int nChn, const std::string &strSmall, const std::string &strOrig, const char *szTime)
{
    return {{"kind", "face"},
            {"msg",
             {{"AisMsgNotify",
               {{"PushMsg",
                 {{"DetectInfo",
                   {{"ChnID", nChn},
                    {"SnapTime", szTime},
                    {"SmallFile", {{"Path", strSmall}}},
                    {"OrigFile", {{"Path", strOrig}}}}}}}}}}}};
}

// A record as a push brings it: pictures in malloc'ed blocks.
TNetDetectSnapItem PushRecord(int nChn, int nType, const QByteArray &byteOrig)
{
    TNetDetectSnapItem t;
    memset(&t, 0, sizeof(t));
    t.nChnId = nChn;
    t.eDetectType = static_cast<EDetectType>(nType);
    // The remainder keeps the seconds valid for any channel number from 0 up: channel 17 gives
    // 10:00:17.
    snprintf(t.szSnapTime, sizeof(t.szSnapTime), "2026-12-18 10:00:%02d", nChn % 60);
    // Without bytes the pointer stays null and the length 0 from the memset, which makes a record
    // without a picture.
    if (!byteOrig.isEmpty()) {
        // Every record gets its own copy, because the pane takes the block over while the caller's
        // JPEG is pushed again and again.
        t.pOrigPicData = static_cast<uint8_t *>(malloc(byteOrig.size()));
        memcpy(t.pOrigPicData, byteOrig.constData(), byteOrig.size());
        t.nOrigPicLen = byteOrig.size();
    }
    return t;
}

// Pushes through a push slot: the pane takes the body and its pictures.
void Push(CPreviewAiSnapPane &tPane, int nChn, int nType = 1, const QByteArray &byteOrig = QByteArray())
{
    // The body is a separate block as well and belongs to the pane after the slot call, so it must
    // not be touched from then on.
    auto *ptBody = static_cast<TNetDetectSnapItem *>(malloc(sizeof(TNetDetectSnapItem)));
    *ptBody = PushRecord(nChn, nType, byteOrig);
    tPane.OnFaceDetectSnap(ptBody, sizeof(TNetDetectSnapItem));
}

// Reads the channel from the record stored in the model. The row must exist, so callers first wait
// for the row count.
int RowChn(CPreviewAiSnapPane &tPane, int nRow)
{
    return tPane.Model()->item(nRow)->data(AISNAP_ROLE_ITEM).value<TNetDetectSnapItem>().nChnId;
}

// Recorder, SDK and data manager run for the whole suite, while each test has its own login and
// logout. A test can change the recorder's state before it shows a pane, and the pane then reads
// what is set at that moment.
class AiSnapPaneTest : public CRecSimSuite<> {
protected:
    static void SetUpTestSuite()
    {
        EnsureQtApp();
        InitClientResources();
        LoadIconFont();
        ApplyAppStyleSheet(*qobject_cast<QApplication *>(QApplication::instance()));
        StartRecorder();
        StartClientSdk();
        CDataMgr::GetInstance()->start();
    }

    static void TearDownTestSuite()
    {
        // Stops in the reverse order of the start, so the recorder goes last.
        CDataMgr::GetInstance()->StopThread();
        StopClientSdk();
        StopRecorder();
    }

    void SetUp() override
    {
        ASSERT_TRUE(RecorderReady());
        ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwLogin));
    }

    void TearDown() override { ClientLogout(m_dwLogin); }

    // A shown pane after the login.
    static void ShowPane(CPreviewAiSnapPane &tPane)
    {
        tPane.resize(240, 560);
        tPane.move(40, 40);
        tPane.show();
        // A failure here leaves only this helper, not the calling test; OnLoginFinish is then
        // skipped.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tPane));
        // The login took place before the pane existed, so the pane is told about it by hand.
        tPane.OnLoginFinish();
    }

    // Waits up to 5 seconds for both conditions. The row count alone is not enough: a full list
    // has 16 rows before and after the next 16 are moved in, and only the empty queue shows that
    // the move is done.
    static bool WaitRows(CPreviewAiSnapPane &tPane, int nRows)
    {
        return QTest::qWaitFor([&]() { return tPane.Model()->rowCount() == nRows && tPane.PendingCount() == 0; },
                               5000);
    }

    static void Shot(QWidget *pWidget, const char *szName)
    {
        // Lets paints and layout settle before the window is grabbed.
        QTest::qWait(200);
        const QString strShot = ArtefactPath(szName);
        EXPECT_EQ(0, RunCommand(QString("import -window 0x%1 '%2'").arg(pWidget->winId(), 0, 16).arg(strShot)));
    }

    uint32_t m_dwLogin = 0;
};

TEST_F(AiSnapPaneTest, WithoutCapabilityNothingIsOfferedOrKept)
{
    // Must precede ShowPane, whose OnLoginFinish call leads the pane to read the capabilities.
    ASSERT_TRUE(s_pRec->SetState(
        {{"analysis", {{"caps", {{"Process", "<Process><AlgSupMaxNumList num=\"0\"></AlgSupMaxNumList>"
                                             "<FixChnDetect>false</FixChnDetect><DetectType></DetectType></Process>"}}}}}}));
    CPreviewAiSnapPane tPane;
    ShowPane(tPane);
    EXPECT_EQ(0, tPane.findChild<QComboBox *>("m_comboType")->count());
    EXPECT_EQ(0u, tPane.CurAlgType());
    // Kinds 1 and 4 are both tried; with no kind on offer neither may be queued.
    Push(tPane, 1, 1);
    Push(tPane, 2, 4);
    EXPECT_EQ(0, tPane.PendingCount());
    // Clears away the requests made while the pane was set up, so exactly one entry has to come
    // from the next call. That request is still sent, only without a MsgType.
    ASSERT_TRUE(s_pRec->ClearLog());
    tPane.OnGetRecentDetectSnapList();
    const auto vecReq = s_pRec->Requests(kRecentPath);
    ASSERT_EQ(1u, vecReq.size());
    EXPECT_EQ(std::string::npos, vecReq[0].value("body", "").find("MsgType")) << vecReq[0].value("body", "");
}

TEST_F(AiSnapPaneTest, FilterDropsDeselectedAndUnknownChannels)
{
    CPreviewAiSnapPane tPane;
    ShowPane(tPane);
    QComboBox *pCombo = tPane.findChild<QComboBox *>("m_comboType");
    ASSERT_EQ(3, pCombo->count());
    EXPECT_EQ("人脸抓拍", pCombo->itemText(0).toStdString());
    EXPECT_EQ(1u, tPane.CurAlgType());

    TDebugLogModule *ptLog = DebugLogModule(DEBUGLOG_MOD_SCENARA);
    ASSERT_NE(nullptr, ptLog);
    // The module's settings are global, so they are saved here and put back after the capture;
    // otherwise later tests would run with this output.
    const TDebugLogModule tOld = *ptLog;
    ptLog->dwStdout = 1;
    ptLog->nStdoutLevel = 5;
    ptLog->nForwardLevel = 5;
    ptLog->dwForward = 0;
    // The dropped records leave no trace in the pane, so the log lines on standard output are the
    // evidence of why they were dropped.
    testing::internal::CaptureStdout();
    Push(tPane, 1);       // kept
    Push(tPane, 17);      // above the recorder's 16 channels
    Push(tPane, 2, 4);    // another kind: dropped silently
    tPane.SelChnPane()->SetSelection({2, 3});
    // Makes the pane take over the selection just set in the pop-up.
    tPane.OnSelChnChange();
    Push(tPane, 1);       // deselected now
    Push(tPane, 3);       // kept
    // Pushes buffered log lines out before the captured text is read.
    fflush(stdout);
    const std::string strOut = testing::internal::GetCapturedStdout();
    *ptLog = tOld;
    // The two are channel 1 from the first push and channel 3. The record of channel 1 was queued
    // before its channel was deselected and stays queued.
    EXPECT_EQ(2, tPane.PendingCount());
    EXPECT_NE(std::string::npos, strOut.find("Filter channel does not contain ptDetectSnapItem->nChnId=17")) << strOut;
    // The line break is part of the search because "nChnId=1" alone would also match the line for
    // channel 17.
    EXPECT_NE(std::string::npos, strOut.find("Filter channel does not contain ptDetectSnapItem->nChnId=1\n"))
        << strOut;
    EXPECT_EQ(std::string::npos, strOut.find("nChnId=2\n")) << strOut;

    // a change of kind keeps the rows already listed
    ASSERT_TRUE(WaitRows(tPane, 2));
    pCombo->setCurrentIndex(1);
    EXPECT_EQ(4u, tPane.CurAlgType());
    EXPECT_EQ(2, tPane.Model()->rowCount());
    // The same kind was dropped at the start of the test; now that kind 4 is chosen it passes, as
    // channel 3 is still selected.
    Push(tPane, 3, 4);
    EXPECT_EQ(1, tPane.PendingCount());
}

TEST_F(AiSnapPaneTest, FetchBringsBothPicturesOfEveryRecord)
{
    const TJpeg atPic[] = {MakeJpeg("a_small", 96, 64), MakeJpeg("a_orig", 640, 360), MakeJpeg("b_small", 80, 80),
                           MakeJpeg("b_orig", 320, 240)};
    nlohmann::json tPictures = nlohmann::json::object();
    for (const TJpeg &t : atPic) {
        // The recorder takes the pictures as base64 text, keyed by the path that the events name.
        tPictures[t.strPath] = t.byteData.toBase64().toStdString();
    }
    // Three records use four pictures: b_small serves two of them, and the third record's original
    // has no entry in the picture table.
    ASSERT_TRUE(s_pRec->SetState(
        {{"ctrllib", {{"pictures", tPictures}}},
         {"recent",
          {{"detect",
            {DetectEvent(1, atPic[0].strPath, atPic[1].strPath, "2026-12-18 09:00:00"),
             DetectEvent(2, atPic[2].strPath, atPic[3].strPath, "2026-12-18 09:00:01"),
             DetectEvent(3, atPic[2].strPath, "/aiu/snap/missing.jpg", "2026-12-18 09:00:02")}}}}}));
    CPreviewAiSnapPane tPane;
    ShowPane(tPane);
    EXPECT_TRUE(tPane.findChild<QWidget *>("m_widgetEmpty")->isVisible());
    Shot(&tPane, "liveview-aisnap-empty.png");
    tPane.Activate();
    ASSERT_TRUE(WaitRows(tPane, 3));
    EXPECT_FALSE(tPane.findChild<QWidget *>("m_widgetEmpty")->isVisible());

    // the answer's order, each pushed in front: the last record leads
    struct TWant {
        int nChn;
        const TJpeg *ptSmall;
        const TJpeg *ptOrig;
    };
    // A null ptOrig marks the record whose original could not be fetched. It must still be listed
    // with its small picture.
    const TWant atWant[] = {{3, &atPic[2], nullptr}, {2, &atPic[2], &atPic[3]}, {1, &atPic[0], &atPic[1]}};
    for (int i = 0; i < 3; i++) {
        const TWant &tWant = atWant[i];
        QStandardItem *pItem = tPane.Model()->item(i);
        const TNetDetectSnapItem tItem = pItem->data(AISNAP_ROLE_ITEM).value<TNetDetectSnapItem>();
        EXPECT_EQ(tWant.nChn, tItem.nChnId) << i;
        // Fatal on purpose: the comparison below reads as many bytes as the record claims, so the
        // lengths have to agree first.
        ASSERT_EQ(tWant.ptSmall->byteData.size(), tItem.nSmallPicLen) << i;
        EXPECT_EQ(0, memcmp(tItem.pSmallPicData, tWant.ptSmall->byteData.constData(), tItem.nSmallPicLen)) << i;
        const QImage tImage = pItem->data(AISNAP_ROLE_IMAGE).value<QImage>();
        if (tWant.ptOrig == nullptr) {
            EXPECT_EQ(nullptr, tItem.pOrigPicData) << i;
            EXPECT_TRUE(tImage.isNull()) << i;
            continue;
        }
        ASSERT_EQ(tWant.ptOrig->byteData.size(), tItem.nOrigPicLen) << i;
        EXPECT_EQ(0, memcmp(tItem.pOrigPicData, tWant.ptOrig->byteData.constData(), tItem.nOrigPicLen)) << i;
        // The size is that of the original, not of the small picture, which shows which of the two
        // the row's image was decoded from.
        EXPECT_EQ(QSize(tWant.ptOrig->nWidth, tWant.ptOrig->nHeight), tImage.size()) << i;
    }
    Shot(&tPane, "liveview-aisnap-pictures.png");

    // a list with rows fetches nothing
    ASSERT_TRUE(s_pRec->ClearLog());
    tPane.OnGetRecentDetectSnapList();
    EXPECT_TRUE(s_pRec->Requests(kRecentPath).empty());

    // stepping from the detail dialog
    TNetDetectSnapItem tStep;
    // The rows hold channels 3, 2 and 1. From row 0 a step back fails; two steps forward give 2
    // and 1, a third fails, and one back gives 2 again. So a failed step leaves the current row
    // where it was.
    tPane.ListView()->setCurrentIndex(tPane.Model()->index(0, 0));
    EXPECT_FALSE(tPane.SelectPrevItem(&tStep));
    ASSERT_TRUE(tPane.SelectNextItem(&tStep));
    EXPECT_EQ(2, tStep.nChnId);
    ASSERT_TRUE(tPane.SelectNextItem(&tStep));
    EXPECT_EQ(1, tStep.nChnId);
    EXPECT_FALSE(tPane.SelectNextItem(&tStep));
    ASSERT_TRUE(tPane.SelectPrevItem(&tStep));
    EXPECT_EQ(2, tStep.nChnId);
    EXPECT_EQ(1, tPane.ListView()->currentIndex().row());

    // a double click opens the detail dialog, whose buttons step through the rows
    int nSeenChn = 0;
    int nSteppedChn = 0;
    QTimer tDetail;
    // The dialog is modal and the double click below does not return while it is open, so this
    // handler has to do the work from within its event loop.
    QObject::connect(&tDetail, &QTimer::timeout, [&]() {
        auto *pDlg = qobject_cast<CPreviewAiPicDetailDlg *>(QApplication::activeModalWidget());
        if (pDlg == nullptr) {
            return;
        }
        tDetail.stop();
        // The channel is read before and after the click on the button within one tick, while the
        // dialog still exists.
        nSeenChn = pDlg->SnapItem().nChnId;
        QTest::mouseClick(pDlg->findChild<QPushButton *>("m_btnNext"), Qt::LeftButton);
        nSteppedChn = pDlg->SnapItem().nChnId;
        // Ends the modal loop; without it the double click would never return.
        pDlg->reject();
    });
    tDetail.start(50);
    const QRect rcRow0 = tPane.ListView()->visualRect(tPane.Model()->index(0, 0));
    // a double click is a press, a release, and a second press that the view reads as a double click
    QTest::mouseClick(tPane.ListView()->viewport(), Qt::LeftButton, Qt::NoModifier, rcRow0.center());
    QTest::mousePress(tPane.ListView()->viewport(), Qt::LeftButton, Qt::NoModifier, rcRow0.center());
    QTest::mouseDClick(tPane.ListView()->viewport(), Qt::LeftButton, Qt::NoModifier, rcRow0.center());
    EXPECT_EQ(3, nSeenChn);
    EXPECT_EQ(2, nSteppedChn);
    // The step taken in the dialog also moved the list's current row from 0 to 1.
    EXPECT_EQ(1, tPane.ListView()->currentIndex().row());

    // cleared, the next activation fetches again
    tPane.ClearList();
    EXPECT_EQ(0, tPane.Model()->rowCount());
    EXPECT_TRUE(tPane.findChild<QWidget *>("m_widgetEmpty")->isVisible());
    tPane.Activate();
    ASSERT_TRUE(WaitRows(tPane, 3));
    tPane.Reset();
    EXPECT_EQ(0, tPane.Model()->rowCount());
}

TEST_F(AiSnapPaneTest, SixteenNewestRecordsStayAndTheScrollPositionSurvives)
{
    const TJpeg tPic = MakeJpeg("push", 160, 120);
    CPreviewAiSnapPane tPane;
    ShowPane(tPane);
    for (int i = 1; i <= 10; i++) {
        Push(tPane, i, 1, tPic.byteData);
    }
    ASSERT_TRUE(WaitRows(tPane, 10));
    EXPECT_EQ(10, RowChn(tPane, 0));
    QScrollBar *pScroll = tPane.ListView()->verticalScrollBar();
    // A smaller range would clamp the value set next, and the check that the position stays at 200
    // would mean nothing.
    ASSERT_GT(pScroll->maximum(), 200);
    pScroll->setValue(200);

    // four more: fourteen rows, the newest in front, still scrolled
    for (int i = 11; i <= 14; i++) {
        Push(tPane, i, 1, tPic.byteData);
    }
    ASSERT_TRUE(WaitRows(tPane, 14));
    // Channel numbers show the order: 14 was pushed last and leads, 1 was pushed first and closes
    // the list at row 13.
    EXPECT_EQ(14, RowChn(tPane, 0));
    EXPECT_EQ(1, RowChn(tPane, 13));
    EXPECT_EQ(200, pScroll->value());

    // five more go past sixteen: the oldest rows go first
    for (int i = 15; i <= 16; i++) {
        // The recorder has 16 channels, so the pushes past sixteen repeat numbers: 15 and 16
        // twice, then 16 once more. That makes 19 records; channels 1, 2 and 3 fall out and 4
        // becomes the last row.
        Push(tPane, i, 1, tPic.byteData);
        Push(tPane, i, 1, tPic.byteData);
    }
    Push(tPane, 16, 1, tPic.byteData);
    ASSERT_TRUE(WaitRows(tPane, 16));
    EXPECT_EQ(16, RowChn(tPane, 0));
    EXPECT_EQ(4, RowChn(tPane, 15));

    // sixteen pending replace every row; more than sixteen keep the newest
    for (int i = 0; i < 20; i++) {
        // Runs through channels 1 to 16 and then 1 to 4. The queue holds 16, so the first four
        // pushes are dropped; what is left begins with channel 5 and ends with channel 4.
        Push(tPane, 1 + i % 16, 1, tPic.byteData);
    }
    EXPECT_EQ(16, tPane.PendingCount());
    ASSERT_TRUE(WaitRows(tPane, 16));
    EXPECT_EQ(4, RowChn(tPane, 0));   // the twentieth push
    EXPECT_EQ(5, RowChn(tPane, 15));  // the fifth
    tPane.Reset();
}

TEST_F(AiSnapPaneTest, ChannelPopUpKeepsItsBoxesAndChangesOnlyTheFilter)
{
    CPreviewAiSnapPane tPane;
    ShowPane(tPane);
    Push(tPane, 5);
    ASSERT_TRUE(WaitRows(tPane, 1));

    // the recorder's analysis channels as the SDK reads them
    auto ptList = std::make_unique<TNetAipDetectChnAlgList>();
    memset(ptList.get(), 0, sizeof(*ptList));
    // Asking the SDK for the channels keeps the expectations below independent of the recorder's
    // default set.
    ASSERT_EQ(0, NET_GetAipDetectChnAlgList(m_dwLogin, ptList.get()));
    std::vector<int> vecChn;
    for (int i = 0; i < ptList->nNum; i++) {
        // Only ids from 1 to 16 are expected as table rows, in the order of the SDK's answer.
        if (ptList->atAiChn[i].nChnId > 0 && ptList->atAiChn[i].nChnId <= 16) {
            vecChn.push_back(ptList->atAiChn[i].nChnId);
        }
    }
    // Two channels are needed: the first will be filtered out and the second kept.
    ASSERT_GE(vecChn.size(), 2u);

    QPushButton *pOpen = tPane.findChild<QPushButton *>("m_btnSelectChn");
    CPreviewAiSelChnPane *pPopUp = tPane.SelChnPane();
    QTest::mouseClick(pOpen, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pPopUp));
    QTableWidget *pTable = pPopUp->Table();
    ASSERT_EQ(static_cast<int>(vecChn.size()), pTable->rowCount());
    // The space after the number belongs to the comparison, so that D1 is not mistaken for D10.
    EXPECT_EQ(QString("D%1 ").arg(vecChn[0]), pTable->item(0, 0)->text().left(QString("D%1 ").arg(vecChn[0]).size()));
    EXPECT_TRUE(pPopUp->Header()->IsChecked());  // every channel is in the filter after login
    const QPoint ptOpen = pPopUp->pos();
    Shot(pPopUp, "liveview-aisnap-popup.png");

    // a second click while it is open asks for nothing
    ASSERT_TRUE(s_pRec->ClearLog());
    QTest::mouseClick(pOpen, Qt::LeftButton);
    EXPECT_TRUE(s_pRec->Requests("/nvrcgi/ais/GetDetectChnAlgList").empty());
    EXPECT_EQ(ptOpen, pPopUp->pos());

    // one box off: the header follows; the header box sets all
    pTable->item(0, 0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(pPopUp->Header()->IsChecked());
    const QRect rcHeader = pPopUp->Header()->rect();
    // Presses near the left edge, where the header's box is. The header is unchecked after the
    // single change above, so the first press sets every row and the second clears them.
    QTest::mousePress(pPopUp->Header()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, rcHeader.height() / 2));
    EXPECT_TRUE(pPopUp->Header()->IsChecked());
    EXPECT_EQ(Qt::Checked, pTable->item(0, 0)->checkState());
    QTest::mousePress(pPopUp->Header()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, rcHeader.height() / 2));
    EXPECT_FALSE(pPopUp->Header()->IsChecked());
    for (int i = 0; i < pTable->rowCount(); i++) {
        EXPECT_EQ(Qt::Unchecked, pTable->item(i, 0)->checkState());
    }
    // With all rows cleared, only the second channel is left for the filter.
    pTable->item(1, 0)->setCheckState(Qt::Checked);

    // OK: only that channel passes the filter; the row already listed stays
    QTest::mouseClick(pPopUp->findChild<QPushButton *>("m_btnOk"), Qt::LeftButton);
    EXPECT_FALSE(pPopUp->isVisible());
    EXPECT_EQ(QString::number(vecChn[1]), tPane.ChnText());
    EXPECT_EQ(1, tPane.Model()->rowCount());
    Push(tPane, vecChn[0]);
    Push(tPane, vecChn[1]);
    // Of the two pushes only the one for vecChn[1] is queued; the row for channel 5 came in before
    // the change and is untouched.
    EXPECT_EQ(1, tPane.PendingCount());

    // an empty table shows the select-all box checked
    nlohmann::json tNoAlgs = nlohmann::json::object();
    // Goes through the SDK's whole answer, including ids outside 1 to 16, so that no analysis
    // channel keeps its old entry.
    for (int i = 0; i < ptList->nNum; i++) {
        tNoAlgs[std::to_string(ptList->atAiChn[i].nChnId)] = "";
    }
    ASSERT_TRUE(s_pRec->SetState({{"detectalg", {{"params", tNoAlgs}}}}));
    // Even with nothing selected the header must show as checked, so with no rows its state does
    // not follow the selection.
    pPopUp->SetSelection({});
    pPopUp->UpdateCtrlText();
    EXPECT_EQ(0, pTable->rowCount());
    EXPECT_TRUE(pPopUp->Header()->IsChecked());
    tPane.Reset();
}

TEST_F(AiSnapPaneTest, ChannelTextHoldsWholeIdsWithin1023Characters)
{
    CPreviewAiSnapPane tPane;
    QSet<int> setChn;
    // Joined with commas these ids need 9 + 180 + 603 digits and 299 commas, 1091 characters in
    // all, so the text cannot hold them all.
    for (int i = 1; i <= 300; i++) {
        setChn.insert(i);
    }
    tPane.SelChnPane()->SetSelection(setChn);
    tPane.OnSelChnChange();
    const QString strText = tPane.ChnText();
    EXPECT_LE(strText.size(), 1023);
    // The lower bound makes sure that the text is filled close to the limit and not cut far too
    // early.
    EXPECT_GT(strText.size(), 1000);
    QSet<int> setSeen;
    // A QSet has no fixed order, so which ids fit is open. Each piece only has to be a number from
    // the set that has not appeared before; an empty piece from a trailing comma fails the
    // conversion.
    for (const QString &strId : strText.split(',')) {
        bool bOk = false;
        const int nId = strId.toInt(&bOk);
        EXPECT_TRUE(bOk && setChn.contains(nId)) << strId.toStdString();
        EXPECT_FALSE(setSeen.contains(nId));
        setSeen.insert(nId);
    }
}

}  // namespace
