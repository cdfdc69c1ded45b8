// The AI alarm pane under Xvfb against the demo recorder's recent comparison
// list, and with pushed records in heap blocks as the data manager hands them
// over: what reaches the tables, the caps, hidden pushes, the detail clicks
// and reset. Run under ASan and LeakSanitizer, it shows that every picture
// block is freed once.
#include <stdlib.h>
#include <string.h>

#include <vector>

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "appstyle.h"
#include "clientlogin.h"
#include "clientresources.h"
#include "clienttestenv.h"
#include "datamgr.h"
#include "iconfont.h"
#include "previewaialarmdetaildlg.h"
#include "previewaialarmpane.h"
#include "previewcaraialarmdetaildlg.h"
#include "recsim_suite.h"

namespace {

const char *const kCmpPath = "/nvrcgi/ais/GetRecentCmpPushMsg";

class AiAlarmPaneTest : public CRecSimSuite<> {
protected:
    static void SetUpTestSuite()
    {
        EnsureQtApp();
        InitClientResources();
        LoadIconFont();
        ApplyAppStyleSheet(*qobject_cast<QApplication *>(QApplication::instance()));
        QTemporaryDir tDir;
        const QString strPath = tDir.filePath("pattern.jpg");
        if (RunCommand(QString("ffmpeg -v error -f lavfi -i testsrc=size=160x120:rate=1 -frames:v 1 -y '%1'")
                           .arg(strPath)) == 0) {
            QFile tFile(strPath);
            if (tFile.open(QIODevice::ReadOnly)) {
                s_byteJpeg = tFile.readAll();
            }
        }
        StartRecorder();
        StartClientSdk();
        CDataMgr::GetInstance()->start();
        s_bLoggedIn = RecorderReady() && ClientLogin(s_pRec->Port(), &s_dwHandle) == 0;
        s_pPane = new CPreviewAiAlarmPane;
        s_pPane->resize(700, 400);
        s_pPane->move(30, 30);
    }

    static void TearDownTestSuite()
    {
        delete s_pPane;
        if (s_dwHandle != 0) {
            ClientLogout(s_dwHandle);
        }
        CDataMgr::GetInstance()->StopThread();
        StopClientSdk();
        StopRecorder();
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_bLoggedIn);
        ASSERT_FALSE(s_byteJpeg.isEmpty());
        s_pRec->ClearLog();
        s_pPane->Reset();
        s_pPane->OnUpdateAlarmList();
        s_pPane->OnFilterTypeChange(1);
        s_pPane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(s_pPane));
    }

    // A pushed record as the data manager hands it over: the body and its
    // pictures are heap blocks that the pane takes.
    static void Push(int eAlarmType, int eLogAlarmType, int nId, bool bPictures = true)
    {
        auto *ptBody = static_cast<TNetCmpAlarmItem *>(calloc(1, sizeof(TNetCmpAlarmItem)));
        ptBody->nChnId = 1;
        snprintf(ptBody->szAlarmTime, sizeof(ptBody->szAlarmTime), "2023-07-15T10:%02d:%02d.000", nId / 60, nId % 60);
        ptBody->eAlarmType = static_cast<EAlarmType>(eAlarmType);
        ptBody->eLogAlarmType = static_cast<ELogAlarmType>(eLogAlarmType);
        ptBody->nSimilarity = nId;
        snprintf(ptBody->szName, sizeof(ptBody->szName), "Person %d", nId);
        snprintf(ptBody->tCarSnapInfo.szCarNumber, sizeof(ptBody->tCarSnapInfo.szCarNumber), "CAR-%d", nId);
        if (bPictures) {
            for (uint8_t **ppPic : {&ptBody->pSmallPicData, &ptBody->pLibPicData}) {
                *ppPic = static_cast<uint8_t *>(malloc(static_cast<size_t>(s_byteJpeg.size())));
                memcpy(*ppPic, s_byteJpeg.constData(), static_cast<size_t>(s_byteJpeg.size()));
            }
            ptBody->nSmallPicLen = s_byteJpeg.size();
            ptBody->nLibPicLen = s_byteJpeg.size();
        }
        s_pPane->OnCmpAlarm(ptBody, sizeof(TNetCmpAlarmItem));
    }

    static QString Cell(QStandardItemModel *pModel, int nRow, int nColumn)
    {
        QStandardItem *pItem = pModel->item(nRow, nColumn);
        return pItem != nullptr ? pItem->text() : QString("<none>");
    }

    static bool WaitRows(QStandardItemModel *pModel, int nRows)
    {
        return QTest::qWaitFor([pModel, nRows]() { return pModel->rowCount() == nRows; }, 5000);
    }

    // Clicks a cell and reports the class of the modal dialog it opened
    // (closed at once), or an empty text when none came within 800 ms.
    static QString ClickAndCatchDialog(QTableView *pView, int nRow, int nColumn)
    {
        QString strClass;
        QTimer tPoll;
        QElapsedTimer tTimer;
        tTimer.start();
        QObject::connect(&tPoll, &QTimer::timeout, [&]() {
            if (QWidget *pDlg = QApplication::activeModalWidget()) {
                strClass = pDlg->metaObject()->className();
                tPoll.stop();
                pDlg->close();
            }
        });
        tPoll.start(50);
        emit pView->clicked(pView->model()->index(nRow, nColumn));
        (void)QTest::qWaitFor([&]() { return !strClass.isEmpty(); }, 800);
        tPoll.stop();
        return strClass;
    }

    static inline QByteArray s_byteJpeg;
    static inline uint32_t s_dwHandle = 0;
    static inline bool s_bLoggedIn = false;
    static inline CPreviewAiAlarmPane *s_pPane = nullptr;
};

TEST_F(AiAlarmPaneTest, RecentListFillsOnlyEmptyTables)
{
    QStandardItemModel *pFace = s_pPane->FaceModel();
    QStandardItemModel *pCar = s_pPane->CarModel();
    s_pPane->Activate();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return pFace->rowCount() > 0 && pCar->rowCount() > 0; }, 5000));
    ASSERT_EQ(1u, s_pRec->Requests(kCmpPath).size());
    // the recorder's default list: black list, white log, stranger; and their car forms
    ASSERT_EQ(3, pFace->rowCount());
    ASSERT_EQ(3, pCar->rowCount());
    EXPECT_EQ(6, pFace->columnCount());
    QStringList listFaceTypes;
    for (int i = 0; i < 3; i++) {
        listFaceTypes << Cell(pFace, i, 2);
        EXPECT_EQ(QString(QChar(0xE86D)), Cell(pFace, i, 5)) << i;  // every person row has its detail cell
        EXPECT_TRUE(Cell(pFace, i, 1).startsWith("D1 Entrance")) << Cell(pFace, i, 1).toStdString();
        EXPECT_FALSE(Cell(pFace, i, 0).contains('T'));
    }
    EXPECT_TRUE(listFaceTypes.contains("重点人员"));
    EXPECT_TRUE(listFaceTypes.contains("陌生人员"));
    EXPECT_TRUE(listFaceTypes.contains(""));  // the white log: no type text
    for (int i = 0; i < 3; i++) {
        if (Cell(pFace, i, 2) == "陌生人员") {
            EXPECT_EQ("-", Cell(pFace, i, 3));
            EXPECT_EQ("-", Cell(pFace, i, 4));
        }
        const bool bGuarded = Cell(pCar, i, 2) == "重点车辆";
        EXPECT_EQ(bGuarded ? QString(QChar(0xE86D)) : QString("-"), Cell(pCar, i, 4)) << i;
    }
    QTest::qWait(100);
    EXPECT_EQ(0, RunCommand(QString("import -window 0x%1 '%2'")
                                .arg(s_pPane->winId(), 0, 16)
                                .arg(ArtefactPath("aialarm-pane.png"))));
    const QString strFirst = Cell(pFace, 0, 0);
    // activation with rows asks for nothing
    s_pPane->Activate();
    QTest::qWait(700);
    EXPECT_EQ(1u, s_pRec->Requests(kCmpPath).size());
    EXPECT_EQ(3, pFace->rowCount());
    EXPECT_EQ(strFirst, Cell(pFace, 0, 0));
}

TEST_F(AiAlarmPaneTest, PushesKeepAtMostFiftyPendingAndFiftyRowsNewestOnTop)
{
    QStandardItemModel *pFace = s_pPane->FaceModel();
    QStandardItemModel *pCar = s_pPane->CarModel();
    s_pPane->hide();
    for (int i = 0; i < 60; i++) {
        Push(1, 1, i);
    }
    // no kind of these reaches a table; a body too short is freed and ignored
    Push(1, 4, 100);
    Push(0, 1, 101);
    Push(3, 1, 102);
    s_pPane->OnCmpAlarm(calloc(1, 16), 16);
    s_pPane->OnCmpAlarm(malloc(1), 0);
    s_pPane->OnCmpAlarm(nullptr, 0);
    EXPECT_EQ(50, s_pPane->PendingCount());
    // hidden: the refresh leaves them waiting, and stops its timer
    ASSERT_TRUE(QTest::qWaitFor([]() { return !s_pPane->RefreshTimer()->isActive(); }, 3000));
    EXPECT_EQ(0, pFace->rowCount());
    EXPECT_EQ(50, s_pPane->PendingCount());
    s_pPane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s_pPane));
    QTest::qWait(500);
    EXPECT_EQ(0, pFace->rowCount());  // only a later push starts the timer again
    Push(2, 2, 200);  // pending is full: the oldest person record goes
    ASSERT_TRUE(WaitRows(pFace, 49));
    ASSERT_TRUE(WaitRows(pCar, 1));
    EXPECT_EQ(0, s_pPane->PendingCount());
    // rows 0..48 hold pushes 59..11: the oldest went first
    EXPECT_EQ("Person 59", Cell(pFace, 0, 3));
    EXPECT_EQ("Person 11", Cell(pFace, 48, 3));
    EXPECT_EQ("59", Cell(pFace, 0, 4));
    EXPECT_EQ("CAR-200", Cell(pCar, 0, 3));
    EXPECT_EQ("陌生车辆", Cell(pCar, 0, 2));
    EXPECT_EQ("-", Cell(pCar, 0, 4));
    const TNetCmpAlarmItem tTop = CPreviewAiAlarmPane::RowItem(pFace, 0);
    ASSERT_NE(nullptr, tTop.pSmallPicData);
    EXPECT_EQ(0, memcmp(tTop.pSmallPicData, s_byteJpeg.constData(), static_cast<size_t>(s_byteJpeg.size())));

    // any number of pushes before a tick change the tables once, and 50 rows stay
    QSignalSpy tTicks(s_pPane->RefreshTimer(), SIGNAL(timeout()));
    QSignalSpy tInserted(pFace, SIGNAL(rowsInserted(QModelIndex, int, int)));
    for (int i = 300; i < 320; i++) {
        Push(1, 2, i);
    }
    EXPECT_EQ(0, tInserted.count());
    ASSERT_TRUE(QTest::qWaitFor([&]() { return tInserted.count() == 20; }, 5000));
    EXPECT_EQ(1, tTicks.count());
    EXPECT_EQ(50, pFace->rowCount());
    EXPECT_EQ("-", Cell(pFace, 0, 3));
    EXPECT_EQ("Person 59", Cell(pFace, 20, 3));

    // a stranger's detail cell opens the person dialog; an unregistered vehicle's opens nothing
    EXPECT_EQ("CPreviewAiAlarmDetailDlg", ClickAndCatchDialog(s_pPane->FaceTable(), 0, 5));
    EXPECT_EQ("", ClickAndCatchDialog(s_pPane->FaceTable(), 0, 4));
    s_pPane->OnFilterTypeChange(4);
    EXPECT_TRUE(s_pPane->CarTable()->isVisible());
    EXPECT_FALSE(s_pPane->FaceTable()->isVisible());
    EXPECT_EQ("", ClickAndCatchDialog(s_pPane->CarTable(), 0, 4));
    Push(2, 1, 400);
    ASSERT_TRUE(WaitRows(pCar, 2));
    EXPECT_EQ("CPreviewCarAiAlarmDetailDlg", ClickAndCatchDialog(s_pPane->CarTable(), 0, 4));
    s_pPane->OnFilterTypeChange(8);
    EXPECT_TRUE(s_pPane->CarTable()->isVisible());

    // reset frees rows and pending records alike
    s_pPane->hide();
    Push(1, 1, 500);
    s_pPane->Reset();
    EXPECT_EQ(0, pFace->rowCount());
    EXPECT_EQ(0, pCar->rowCount());
    EXPECT_EQ(0, s_pPane->PendingCount());
}

}  // namespace
