// The AI detail dialogs under Xvfb: value texts, captions, picture geometry,
// the person alarm's pictures and rows, the vehicle alarm's texts, and
// stepping past the ends of the snapshot list. Pictures are JPEGs made by
// ffmpeg; channel names come from a login at the demo recorder.
#include <string.h>

#include <vector>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "aidetailtext.h"
#include "aipicdetailpane.h"
#include "appstyle.h"
#include "clientlogin.h"
#include "clientresources.h"
#include "clienttestenv.h"
#include "datamgr.h"
#include "iconfont.h"
#include "labelex.h"
#include "previewaialarmdetaildlg.h"
#include "previewaipicdetaildlg.h"
#include "previewaisnappane.h"
#include "previewcaraialarmdetaildlg.h"
#include "recsim_suite.h"

namespace {

// Feeds hand-filled snapshot and alarm records to the AI detail dialogs and reads back their
// labels, captions and pixmaps. Suite set-up makes one wide and one tall JPEG and logs in once at
// the recorder; the tests share both through static members. The records carry bare pointers into
// the two static vectors, so the vectors must stay unchanged while a dialog may still read them.
// Channel names such as D1-Entrance depend on the login, so SetUp fails a test when that is
// missing.
class AiDetailTest : public CRecSimSuite<> {
protected:
    // The order matters: the style sheet needs the application object, MakeJpeg writes into
    // s_pDir, and the login needs the recorder and the SDK running.
    static void SetUpTestSuite()
    {
        EnsureQtApp();
        InitClientResources();
        LoadIconFont();
        ApplyAppStyleSheet(*qobject_cast<QApplication *>(QApplication::instance()));
        s_pDir = new QTemporaryDir;
        s_vecWide = MakeJpeg("640x360");
        s_vecTall = MakeJpeg("180x320");
        StartRecorder();
        StartClientSdk();
        CDataMgr::GetInstance()->start();
        // The login is tried only when the recorder is ready. Otherwise the handle stays 0 and the
        // flag false, which SetUp and TearDownTestSuite both look at.
        s_bLoggedIn = RecorderReady() && ClientLogin(s_pRec->Port(), &s_dwHandle) == 0;
    }

    // Undoes the set-up backwards: the logout still needs the SDK and the recorder, so it comes
    // first. A handle of 0 means there is no session to end. Deleting s_pDir also removes the JPEG
    // files from disk.
    static void TearDownTestSuite()
    {
        if (s_dwHandle != 0) {
            ClientLogout(s_dwHandle);
        }
        CDataMgr::GetInstance()->StopThread();
        StopClientSdk();
        StopRecorder();
        delete s_pDir;
    }

    // A fatal failure here makes gtest skip the test body, so no test runs with an empty picture
    // vector or without channel names.
    void SetUp() override
    {
        ASSERT_TRUE(s_bLoggedIn);
        ASSERT_FALSE(s_vecWide.empty());
        ASSERT_FALSE(s_vecTall.empty());
    }

    // Runs ffmpeg for a single frame and returns the file's bytes; "640x360" becomes
    // pattern-640x360.jpg in s_pDir. An empty vector means that ffmpeg failed or the file could
    // not be opened. Nothing is reported here, because SetUp checks for empty vectors.
    static std::vector<uint8_t> MakeJpeg(const char *szSize)
    {
        const QString strPath = s_pDir->filePath(QString("pattern-%1.jpg").arg(szSize));
        if (RunCommand(QString("ffmpeg -v error -f lavfi -i testsrc=size=%1:rate=1 -frames:v 1 -y '%2'")
                           .arg(szSize)
                           .arg(strPath)) != 0) {
            return {};
        }
        QFile tFile(strPath);
        if (!tFile.open(QIODevice::ReadOnly)) {
            return {};
        }
        const QByteArray byteData = tFile.readAll();
        return std::vector<uint8_t>(byteData.begin(), byteData.end());
    }

    static void Screenshot(QWidget *pWidget, const QString &strName)
    {
        // Keeps the event loop running for 150 ms so that pending paints reach the X server before
        // the window is grabbed.
        QTest::qWait(150);
        const QString strShot = ArtefactPath(strName);
        // The window id is passed in hexadecimal, so 4194310 becomes 0x400006. A failed grab is
        // recorded but does not end the test.
        EXPECT_EQ(0, RunCommand(QString("import -window 0x%1 '%2'").arg(pWidget->winId(), 0, 16).arg(strShot)));
    }

    // Builds a complete person alarm whose kind is the given number: 1 for a key person, 2 for a
    // stranger, 3 for a kind without a text. The tall JPEG is the snapshot and the wide one the
    // library picture. Both are borrowed from the static vectors, so nobody may free them through
    // the record.
    static TNetCmpAlarmItem PersonAlarm(int eType)
    {
        TNetCmpAlarmItem t;
        // Zeroing gives every field not set below a defined value: numbers are 0, strings empty
        // and pointers null.
        memset(&t, 0, sizeof(t));
        t.nChnId = 1;
        strcpy(t.szAlarmTime, "2023-07-15T09:30:00.000+08:00");
        t.eLogAlarmType = static_cast<ELogAlarmType>(eType);
        t.nSimilarity = 87;
        strcpy(t.szName, "Li Lei");
        t.eSexType = static_cast<ESexType>(1);
        t.eIdType = static_cast<EIdType>(4);
        strcpy(t.szIdNumber, "E12345678");
        t.nBirthYear = 1990;
        t.nBirthMonth = 3;
        t.nBirthDay = 7;
        strcpy(t.szAddress, "1 Harbour Road");
        strcpy(t.szPhoneCode, "5550100");
        t.pSmallPicData = s_vecTall.data();
        t.nSmallPicLen = static_cast<int32_t>(s_vecTall.size());
        t.pLibPicData = s_vecWide.data();
        t.nLibPicLen = static_cast<int32_t>(s_vecWide.size());
        return t;
    }

    static inline QTemporaryDir *s_pDir = nullptr;
    static inline std::vector<uint8_t> s_vecWide;
    static inline std::vector<uint8_t> s_vecTall;
    static inline uint32_t s_dwHandle = 0;
    static inline bool s_bLoggedIn = false;
};

TEST_F(AiDetailTest, ValueTablesGiveTheirTextsAndTheFallbacks)
{
    const char *szCtx = "CPreviewAiAlarmDetailDlg";
    // The text functions share one signature, so a single loop can run the whole table. A failure
    // prints the number passed in, not the function's name.
    const struct {
        QString (*pfnText)(const char *, int);
        int nValue;
        const char *szText;
    } atCase[] = {
        {AiLogAlarmTypeText, 1, "重点人员"}, {AiLogAlarmTypeText, 2, "陌生人员"}, {AiLogAlarmTypeText, 3, ""},
        {AiSexText, 1, "男"},              {AiSexText, 2, "女"},              {AiSexText, 4, "未知"},
        {AiIdTypeText, 4, "护照"},         {AiIdTypeText, 8, "其它"},         {AiIdTypeText, 16, "未知"},
        {AiPlateColorText, 4, "蓝色"},     {AiPlateColorText, 32, "其他"},    {AiPlateColorText, 64, ""},
        {AiPlateColorText, 0xffff, ""},    {AiVehicleTypeText, 8, "大型车"},  {AiVehicleTypeText, 32, ""},
        {AiVehicleColorText, 256, "棕色"}, {AiVehicleColorText, 1024, "其他"}, {AiVehicleColorText, 2048, ""},
    };
    for (const auto &t : atCase) {
        EXPECT_EQ(QString::fromUtf8(t.szText), t.pfnText(szCtx, t.nValue)) << t.nValue;
    }
    // The date is empty only when all three parts are 0 in these cases; one part that is set is
    // enough to print the others as zeros, as in 0000-05-00.
    EXPECT_EQ("", AiBirthDateText(0, 0, 0));
    EXPECT_EQ("0000-05-00", AiBirthDateText(0, 5, 0));
    EXPECT_EQ("1990-03-07", AiBirthDateText(1990, 3, 7));
    EXPECT_EQ("D1-Entrance", AiChnText(1));
    // The recorder has no name for channel 99, so the text ends after the number, without the dash
    // that precedes a name.
    EXPECT_EQ("D99", AiChnText(99));
}

TEST_F(AiDetailTest, PictureDetailCaptionAndGeometry)
{
    // No snapshot pane as parent: the stepping buttons do nothing.
    CPreviewAiPicDetailDlg tDlg(nullptr);
    TNetDetectSnapItem tItem;
    memset(&tItem, 0, sizeof(tItem));
    tItem.nChnId = 2;
    // The expected captions drop the fraction and the zone mark and put a space for the T:
    // 09:30:05.250Z is shown as 09:30:05, with no shift of the hour.
    strcpy(tItem.szSnapTime, "2023-07-15T09:30:05.250Z");
    tItem.eDetectType = static_cast<EDetectType>(4);
    tItem.pOrigPicData = s_vecWide.data();
    tItem.nOrigPicLen = static_cast<int32_t>(s_vecWide.size());
    tItem.pSmallPicData = s_vecTall.data();
    tItem.nSmallPicLen = static_cast<int32_t>(s_vecTall.size());
    const struct {
        int nChnId;
        // The plate line needs both a car count above 0 and a plate that is not empty; the second
        // and third cases each take one of these away.
        int nCarNum;
        const char *szPlate;
        const char *szCaption;
    } atCase[] = {
        {2, 1, "B12345", "B12345\nD2-Lobby\n2023-07-15 09:30:05"},
        {2, 1, "", "D2-Lobby\n2023-07-15 09:30:05"},
        {2, 0, "B12345", "D2-Lobby\n2023-07-15 09:30:05"},
        {99, 0, "", "D99-\n2023-07-15 09:30:05"},
    };
    // One record is changed in place and set again, so a line left over from the case before would
    // show up in the caption.
    for (const auto &t : atCase) {
        tItem.nChnId = t.nChnId;
        tItem.nCarNum = t.nCarNum;
        strcpy(tItem.atCarInfo[0].szPlateNumber, t.szPlate);
        tDlg.SetSnapItem(tItem);
        EXPECT_EQ(QString(t.szCaption), tDlg.DetailPane()->Text());
    }
    // The loop ends on channel 99 without a car; this puts the full caption back for the stepping
    // check and the screenshot.
    tItem.nChnId = 2;
    tItem.nCarNum = 1;
    strcpy(tItem.atCarInfo[0].szPlateNumber, "B12345");
    tDlg.SetSnapItem(tItem);
    tDlg.move(40, 40);
    tDlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tDlg));
    tDlg.OnBtnPreClicked();
    EXPECT_EQ(2, tDlg.SnapItem().nChnId);
    Screenshot(&tDlg, "aidetail-picture.png");

    // QRect's right() and bottom() are inclusive, so this area ends at 559 and 519. The wide
    // picture must therefore end at 553.
    const QRect r(0, 0, 560, 520);
    // wide large picture: the width less 6 on each side; tall: centred, down to 380
    TAiPicDetailLayout tWide = CAiPicDetailPane::Layout(r, QSize(640, 360), QSize(640, 360));
    EXPECT_EQ(6, tWide.rcLarge.left());
    EXPECT_EQ(r.right() - 6, tWide.rcLarge.right());
    EXPECT_EQ(6, tWide.rcLarge.top());
    TAiPicDetailLayout tTall = CAiPicDetailPane::Layout(r, QSize(180, 320), QSize(180, 320));
    EXPECT_EQ(380, tTall.rcLarge.bottom());
    // Scaling to whole pixels can leave the left and right margins slightly unequal, hence the
    // tolerance of 2.
    EXPECT_LE(qAbs((tTall.rcLarge.left() - r.left()) - (r.right() - tTall.rcLarge.right())), 2);
    // These rules hold for both shapes. For the tall pair the small picture starts at 380 + 20 =
    // 400 and, by the check after the loop, ends at 519 - 6 = 513.
    for (const TAiPicDetailLayout &t : {tWide, tTall}) {
        EXPECT_EQ(t.rcLarge.bottom() + 20, t.rcSmall.top());
        EXPECT_LE(t.rcSmall.right() - r.left(), 220);
        EXPECT_EQ(t.rcSmall.right() + 6, t.rcText.left());
    }
    EXPECT_EQ(r.bottom() - 6, tTall.rcSmall.bottom());  // a tall small picture keeps its height
}

// The pane is empty, so a step in either direction finds no record and opens a modal message. That
// call returns only after the box is closed, so a timer has to read and close it.
TEST_F(AiDetailTest, SteppingPastTheEndsShowsTheMessageAndKeepsTheRecord)
{
    CPreviewAiSnapPane tPane;
    CPreviewAiPicDetailDlg tDlg(&tPane);
    TNetDetectSnapItem tItem;
    memset(&tItem, 0, sizeof(tItem));
    tItem.nChnId = 3;
    tDlg.SetSnapItem(tItem);
    const QString strCaption = tDlg.DetailPane()->Text();
    for (bool bPrev : {true, false}) {
        QString strShown;
        // A fresh timer and text for each direction keep the second message from being mixed with
        // the first. The timer must be started before the button's slot is called, as it fires
        // inside the box's own event loop.
        QTimer tPoll;
        QObject::connect(&tPoll, &QTimer::timeout, [&strShown, &tPoll]() {
            QWidget *pBox = QApplication::activeModalWidget();
            // Ticks that come before the box is up are ignored, and a detail dialog is never taken
            // for the message.
            if (pBox == nullptr || qobject_cast<CPreviewAiPicDetailDlg *>(pBox) != nullptr) {
                return;
            }
            for (QLabel *pLabel : pBox->findChildren<QLabel *>()) {
                strShown += pLabel->text();
            }
            // Stopping before the close keeps a further tick from adding the text twice.
            tPoll.stop();
            pBox->close();
        });
        tPoll.start(50);
        if (bPrev) {
            tDlg.OnBtnPreClicked();
        } else {
            tDlg.OnBtnNextClicked();
        }
        // If no box ever appeared the timer is still running here; the text is then empty and the
        // next check fails.
        tPoll.stop();
        EXPECT_TRUE(strShown.contains(bPrev ? "当前已为第一张!" : "当前已为最后一张!")) << strShown.toStdString();
        EXPECT_EQ(3, tDlg.SnapItem().nChnId);
        EXPECT_EQ(strCaption, tDlg.DetailPane()->Text());
    }
}

TEST_F(AiDetailTest, PersonAlarmPicturesAndRowsFollowTheAlarmKind)
{
    const QImage tDefault(":/image/image/ais_def_userpic.png");
    ASSERT_FALSE(tDefault.isNull());
    // key person
    {
        CPreviewAiAlarmDetailDlg tDlg(PersonAlarm(1), nullptr);
        tDlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tDlg));
        EXPECT_EQ(420, tDlg.width());
        // The full time is taken from the tooltip when there is one, otherwise from the label, so
        // the check does not depend on how the row fits it in. The +08:00 in the record causes no
        // shift.
        EXPECT_EQ("2023-07-15 09:30:00", tDlg.ValueLabel(CPreviewAiAlarmDetailDlg::ROW_TIME)->toolTip().isEmpty()
                                             ? tDlg.ValueLabel(CPreviewAiAlarmDetailDlg::ROW_TIME)->text()
                                             : tDlg.ValueLabel(CPreviewAiAlarmDetailDlg::ROW_TIME)->toolTip());
        EXPECT_EQ("D1-Entrance", tDlg.ValueLabel(CPreviewAiAlarmDetailDlg::ROW_CHN)->text());
        EXPECT_EQ("护照", tDlg.ValueLabel(CPreviewAiAlarmDetailDlg::ROW_IDTYPE)->text());
        EXPECT_EQ("1990-03-07", tDlg.ValueLabel(CPreviewAiAlarmDetailDlg::ROW_BIRTH)->text());
        // The personal rows are walked as a run of consecutive enum values, so a row added between
        // name and phone falls under this check and the stranger's.
        for (int i = CPreviewAiAlarmDetailDlg::ROW_NAME; i <= CPreviewAiAlarmDetailDlg::ROW_PHONE; i++) {
            EXPECT_TRUE(tDlg.ValueLabel(i)->isVisible()) << i;
        }
        const QImage tPic = tDlg.PictureLabel()->pixmap(Qt::ReturnByValue).toImage();
        ASSERT_EQ(QSize(250, 160), tPic.size());
        // Alpha tells drawn from untouched areas of the 250 by 160 canvas: above 0 means something
        // was painted there.
        EXPECT_GT(qAlpha(tPic.pixel(10, 80)), 0);    // snapshot at the left
        EXPECT_GT(qAlpha(tPic.pixel(240, 80)), 0);   // library picture at the right
        EXPECT_EQ(0, qAlpha(tPic.pixel(125, 10)));   // nothing between them
        EXPECT_EQ(QColor(Qt::white).rgb(), tPic.pixel(125, 70) | 0xff000000);  // the badge
        // Counts clearly green pixels in a window of 30 by 20 around the centre (125, 80). More
        // than 5 of the 600 are enough, so small differences in drawing do not matter.
        int nGreen = 0;
        for (int y = 70; y < 90; y++) {
            for (int x = 110; x < 140; x++) {
                const QRgb c = tPic.pixel(x, y);
                nGreen += qGreen(c) > 120 && qRed(c) < 100 && qBlue(c) < 100;
            }
        }
        EXPECT_GT(nGreen, 5);
        Screenshot(&tDlg, "aidetail-keyperson.png");
    }
    // stranger without pictures: the default picture alone, centred, no personal rows
    {
        TNetCmpAlarmItem tAlarm = PersonAlarm(2);
        // Only the pointer is cleared; the length and the library picture stay set. The empty
        // right side below thus shows that a stranger's library picture is not drawn.
        tAlarm.pSmallPicData = nullptr;
        tAlarm.nChnId = 99;
        tAlarm.nBirthYear = 0;
        CPreviewAiAlarmDetailDlg tDlg(tAlarm, nullptr);
        tDlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tDlg));
        EXPECT_EQ("D99", tDlg.ValueLabel(CPreviewAiAlarmDetailDlg::ROW_CHN)->text());
        EXPECT_EQ("陌生人员", tDlg.ValueLabel(CPreviewAiAlarmDetailDlg::ROW_TYPE)->text());
        for (int i = CPreviewAiAlarmDetailDlg::ROW_NAME; i <= CPreviewAiAlarmDetailDlg::ROW_PHONE; i++) {
            EXPECT_FALSE(tDlg.ValueLabel(i)->isVisible()) << i;
            EXPECT_FALSE(tDlg.CaptionLabel(i)->isVisible()) << i;
        }
        const QImage tPic = tDlg.PictureLabel()->pixmap(Qt::ReturnByValue).toImage();
        EXPECT_EQ(0, qAlpha(tPic.pixel(10, 80)));
        EXPECT_EQ(0, qAlpha(tPic.pixel(240, 80)));
        // the default picture's card colour, scaled into the middle strip
        EXPECT_EQ(tDefault.pixel(5, 5) | 0xff000000, tPic.pixel(70, 5) | 0xff000000);
        Screenshot(&tDlg, "aidetail-stranger.png");
    }
    // other kinds draw nothing and keep the rows
    {
        CPreviewAiAlarmDetailDlg tDlg(PersonAlarm(3), nullptr);
        EXPECT_EQ("", tDlg.ValueLabel(CPreviewAiAlarmDetailDlg::ROW_TYPE)->text());
        // This dialog is never shown, so isVisible() would be false for any row; isHidden() tells
        // whether the row itself was hidden.
        EXPECT_FALSE(tDlg.ValueLabel(CPreviewAiAlarmDetailDlg::ROW_NAME)->isHidden());
        const QImage tPic = tDlg.PictureLabel()->pixmap(Qt::ReturnByValue).toImage();
        EXPECT_EQ(0, qAlpha(tPic.pixel(125, 80)));
    }
}

TEST_F(AiDetailTest, VehicleAlarmDrawsCaptureAndControlTexts)
{
    TNetCmpAlarmItem tAlarm;
    memset(&tAlarm, 0, sizeof(tAlarm));
    tAlarm.pSmallPicData = s_vecWide.data();
    tAlarm.nSmallPicLen = static_cast<int32_t>(s_vecWide.size());
    // A reference into tAlarm, so the channel set near the end changes the alarm handed to the
    // second dialog.
    TNetCarSnapInfo &tSnap = tAlarm.tCarSnapInfo;
    tSnap.nChnId = 2;
    strcpy(tSnap.szTime, "2023-07-15 09:31:00");
    strcpy(tSnap.szCarNumber, "B12345");
    tSnap.ePlateColor = static_cast<EPlateColor>(4);
    tSnap.eVehicleColor = static_cast<EVehicleColor>(512);
    tSnap.eVehicleType = static_cast<EVehicleType>(2);
    strcpy(tSnap.szCarBrand, "Demo");
    TNetCarLibMemberInfo &tLib = tAlarm.tCarLibMemberInfo;
    strcpy(tLib.szCarNo, "B12345");
    // These three values have no text, so in the control block their captions stand with nothing
    // after them.
    tLib.ePlateColor = static_cast<EPlateColor>(64);
    tLib.eVehicleColor = static_cast<EVehicleColor>(2048);
    tLib.eVehicleType = static_cast<EVehicleType>(32);
    strcpy(tLib.szCarNote, "watch");
    CPreviewCarAiAlarmDetailDlg tDlg(tAlarm, nullptr);
    EXPECT_EQ(QString("车牌号码: B12345\n车牌颜色: 蓝色\n车辆颜色: 黑色\n车辆类型: 小型车\n车辆品牌: Demo\n"
                      "拍摄通道: D2-Lobby\n拍摄时间: 2023-07-15 09:31:00"),
              tDlg.CaptureText());
    EXPECT_EQ(QString("布控信息\n车牌号码: B12345\n车牌颜色: \n车辆颜色: \n车辆类型: \n车辆品牌: \n布控备注: watch"),
              tDlg.ControlText());
    tDlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tDlg));
    EXPECT_EQ(QSize(700, 300), tDlg.size());
    // the canvas is drawn at its own size after every resize
    ASSERT_TRUE(QTest::qWaitFor(
        [&tDlg]() { return tDlg.Canvas()->pixmap(Qt::ReturnByValue).size() == tDlg.Canvas()->size(); }, 2000));
    const QSize tBefore = tDlg.Canvas()->size();
    // Lowers the minimum size so that the canvas can really shrink by 40 by 20 pixels.
    tDlg.Canvas()->setMinimumSize(1, 1);
    tDlg.Canvas()->resize(tBefore.width() - 40, tBefore.height() - 20);
    // No wait is needed: Qt delivers the resize event of a visible widget within resize(), and the
    // pixmap must already have the new size.
    EXPECT_EQ(tDlg.Canvas()->size(), tDlg.Canvas()->pixmap(Qt::ReturnByValue).size());
    tDlg.Canvas()->resize(tBefore);
    Screenshot(&tDlg, "aidetail-vehicle.png");
    tSnap.nChnId = 99;
    // The texts are ready after construction, so this dialog need not be shown.
    CPreviewCarAiAlarmDetailDlg tUnknown(tAlarm, nullptr);
    EXPECT_TRUE(tUnknown.CaptureText().contains("拍摄通道: D99\n"));
}

}  // namespace
