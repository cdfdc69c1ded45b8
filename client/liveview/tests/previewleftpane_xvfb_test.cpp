// The live view's channel list and channel groups in a real window under
// Xvfb, beside a play pane, against the demo recorder: rows, state pictures,
// stream buttons, double clicks, a real drag, and the groups' reloads.
#include <string.h>

#include <QApplication>
#include <QDateTime>
#include <QDrag>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "appstyle.h"
#include "chnchngroupdlg.h"
#include "chnlistitem.h"
#include "clientlogin.h"
#include "clientresources.h"
#include "clienttestenv.h"
#include "collapsepane.h"
#include "datamgr.h"
#include "dragchninfo.h"
#include "iconfont.h"
#include "localcfg.h"
#include "previewleftpane.h"
#include "previewplaypane.h"
#include "pushbuttonex.h"
#include "recsim_suite.h"

namespace {

// The group tests find this request in the recorder's log, and the number of entries tells whether
// the tab loaded, reloaded or stayed quiet.
const char *const kGroupPath = "/nvrcgi/chnmange/GetChnGroupList";

// Takes what a drag drops on it.
class CDropTarget : public QLabel {
public:
    // Qt delivers no drag events to a widget that does not accept drops, so the handlers below
    // depend on this call.
    CDropTarget() { setAcceptDrops(true); }
    QByteArray m_byteDropped;
    // Nothing sets the count back between tests. It can be checked against exactly 1 because a
    // single test drops here.
    int m_nDrops = 0;

protected:
    void dragEnterEvent(QDragEnterEvent *pEvent) override
    {
        // Qt sends the move and drop events only after the enter event was accepted. Checking the
        // format here therefore covers the two handlers below, which don't look at it again.
        if (pEvent->mimeData()->hasFormat(g_szDragChnMime)) {
            pEvent->acceptProposedAction();
        }
    }
    void dragMoveEvent(QDragMoveEvent *pEvent) override { pEvent->acceptProposedAction(); }
    void dropEvent(QDropEvent *pEvent) override
    {
        m_byteDropped = pEvent->mimeData()->data(g_szDragChnMime);
        m_nDrops++;
        pEvent->acceptProposedAction();
    }
};

// The host is held by value and the other three widgets become its children when the layout takes
// them in. Deleting the struct therefore destroys all of them, and none may be deleted separately.
struct TPaneWindow {
    QWidget tHost;
    CPreviewPlayPane *pPlayPane = nullptr;
    CPreviewLeftPane *pLeftPane = nullptr;
    CDropTarget *pDrop = nullptr;
};

// The window, the recorder and the client SDK are started once for the suite, while each test logs
// in by itself. Whatever a test changes in the pane, the settings or the groups is still there for
// the next one, unless SetUp or TearDown puts it back.
class LeftPaneTest : public CRecSimSuite<> {
protected:
    static void SetUpTestSuite()
    {
        // Created before anything else and deleted last, so it is in place for as long as the SDK,
        // the data thread and the window exist.
        s_pDocs = new CScopedDocuments;
        EnsureQtApp();
        InitClientResources();
        LoadIconFont();
        ApplyAppStyleSheet(*qobject_cast<QApplication *>(QApplication::instance()));
        StartRecorder();
        StartClientSdk();
        CDataMgr *pMgr = CDataMgr::GetInstance();
        pMgr->start();
        // The play pane stands in the registry before the list connects to it.
        s_pWnd = new TPaneWindow;
        s_pWnd->pPlayPane = new CPreviewPlayPane;
        pMgr->m_pPreviewPlayPane = s_pWnd->pPlayPane;
        s_pWnd->pLeftPane = new CPreviewLeftPane;
        s_pWnd->pDrop = new CDropTarget;
        s_pWnd->pDrop->setObjectName("droptarget");
        s_pWnd->pDrop->setMinimumSize(200, 200);
        auto *pLayout = new QHBoxLayout(&s_pWnd->tHost);
        pLayout->setContentsMargins(0, 0, 0, 0);
        pLayout->addWidget(s_pWnd->pLeftPane);
        // The stretch of 1 gives spare width to the play pane, because the other two widgets have
        // none. The left pane can then be measured at its own width when it collapses and expands.
        pLayout->addWidget(s_pWnd->pPlayPane, 1);
        pLayout->addWidget(s_pWnd->pDrop);
        // A plain QWidget subclass does not paint a style sheet background unless this attribute
        // is set.
        s_pWnd->pPlayPane->setAttribute(Qt::WA_StyledBackground);
        s_pWnd->pPlayPane->setStyleSheet("background-color: #101318;");
        s_pWnd->tHost.resize(900, 640);
        s_pWnd->tHost.move(20, 20);
        s_pWnd->tHost.show();
        // The result is kept instead of checked here. SetUp asserts it, so if the window never
        // appears each test fails with that as its first reason.
        s_bExposed = QTest::qWaitForWindowExposed(&s_pWnd->tHost);
    }

    static void TearDownTestSuite()
    {
        delete s_pWnd;
        s_pWnd = nullptr;
        CDataMgr::GetInstance()->m_pPreviewPlayPane = nullptr;
        CDataMgr::GetInstance()->StopThread();
        StopClientSdk();
        StopRecorder();
        delete s_pDocs;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_bExposed);
        ASSERT_TRUE(RecorderReady());
        // Stream 1 is the main stream. The setting outlives a test, and one test writes "2", so it
        // is put back before each login.
        CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_PLAYPARM_BITSTREAMTYPE, "1");
        Pane()->Reset();
        // Reset empties the list and returns to the first tab. Expanding as well makes sure that a
        // test that stopped while the pane was collapsed does not leave a strip to the next one.
        Pane()->OnBtnExpandClicked();
    }

    void TearDown() override
    {
        // Zero means that no login is held. A test that logs out by itself must set the handle to
        // 0, or the same handle would be logged out twice.
        if (m_dwHandle != 0) {
            EXPECT_TRUE(ClientLogout(m_dwHandle));
            m_dwHandle = 0;
        }
        QTest::qWait(50);
    }

    static CPreviewLeftPane *Pane() { return s_pWnd->pLeftPane; }
    static QListWidget *List() { return Pane()->ChnList(); }

    // Logs in with the recorder's state merged and waits until the list shows
    // the channel that must be there.
    void Login(const nlohmann::json &tState, int nShownChn)
    {
        // An empty state leaves the recorder's own channels in place, which is how the collapse
        // test gets its sixteen.
        if (!tState.empty()) {
            ASSERT_TRUE(s_pRec->SetState(tState));
        }
        ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwHandle));
        // The wait keeps the event loop running, since the rows appear some time after the login
        // returns. Callers name the last channel they need, so the earlier ones can be expected to
        // be there too.
        ASSERT_TRUE(QTest::qWaitFor([nShownChn]() { return RowOfChn(nShownChn) >= 0; }, 5000));
    }

    // The visible row that shows the channel, else -1.
    static int RowOfChn(int nChnId)
    {
        for (int i = 0; i < List()->count(); i++) {
            CChnListItem *pRow = Pane()->RowItem(i);
            // A hidden row counts as not showing its channel, so an empty slot yields -1 even if
            // its row still exists. The row number is no substitute for the channel id: a single
            // composite channel 5 is found in row 0.
            if (!List()->item(i)->isHidden() && pRow != nullptr && pRow->GetChnId() == nChnId) {
                return i;
            }
        }
        return -1;
    }

    static CChnListItem *RowOf(int nChnId)
    {
        const int nRow = RowOfChn(nChnId);
        return nRow >= 0 ? Pane()->RowItem(nRow) : nullptr;
    }

    static QString Screenshot(QWidget *pWidget, const QString &strName)
    {
        // The pause lets pending repaints reach the X server, because the external import tool
        // grabs what is on the screen. The picture is kept for people to look at and is not
        // compared with anything.
        QTest::qWait(150);
        const QString strShot = ArtefactPath(strName);
        EXPECT_EQ(0, RunCommand(QString("import -window 0x%1 '%2'").arg(pWidget->winId(), 0, 16).arg(strShot)));
        return strShot;
    }

    // Tests add further keys such as "dev", "alarm" or "empty" to the result by array index. Their
    // channels are numbered from 1, so index 0 is channel 1.
    static nlohmann::json Channel(int nId, const std::string &strName, bool bOnline = true)
    {
        return {{"id", nId}, {"name", strName}, {"online", bOnline}};
    }

    // The channel groups tab.
    static CChnChnGroupDlg *Groups() { return Pane()->ChnGroupDlg(); }

    static void ShowGroupTab() { QTest::mouseClick(Pane()->findChild<QPushButton *>("m_btnChnGroup"), Qt::LeftButton); }

    static QList<QPushButton *> Headers()
    {
        // The headers come in the order in which they were created, which the tests rely on as the
        // group order. A reload can add headers, so the list is fetched again after one.
        return Groups()->CollapsePane()->findChildren<QPushButton *>("collapseItemTitle");
    }

    // Groups keep their state for the dialog's life, so across tests too.
    static void SetHeaderExpanded(int nIndex, bool bExpand)
    {
        // A click toggles the header, so it is sent only when the state differs from the wanted
        // one. value() returns null for an index past the end, where operator[] would assert.
        if (Headers().value(nIndex) != nullptr && Headers()[nIndex]->isChecked() != bExpand) {
            QTest::mouseClick(Headers()[nIndex], Qt::LeftButton);
        }
    }

    // The channels a group's list shows, in row order.
    static std::vector<int> ShownChannels(int nGroupId)
    {
        std::vector<int> vecChn;
        // The list is looked up by group id, not by header position: "Parking" has id 3 but is
        // header 1. An unknown group gives an empty result.
        QListWidget *pList = Groups()->GroupList(nGroupId);
        for (int i = 0; pList != nullptr && i < pList->count(); i++) {
            auto *pRow = qobject_cast<CChnListItem *>(pList->itemWidget(pList->item(i)));
            // This asks whether the row itself is hidden, not whether it can be seen on the
            // screen. A collapsed group therefore still reports its channels, while a group whose
            // rows were hidden by leaving the tab reports none.
            if (!pList->item(i)->isHidden() && pRow != nullptr) {
                vecChn.push_back(pRow->GetChnId());
            }
        }
        return vecChn;
    }

    static void NotifyChnChange(uint32_t dwHandle, const char *szChnList)
    {
        // The notification is handed straight to the client's handler, without the recorder
        // sending it, so a test controls its exact timing. Everything but the channel bit and the
        // channel list is zero, so no other kind of change is announced.
        TNetNvrState tState;
        memset(&tState, 0, sizeof(tState));
        tState.dwNvrStateMask = NVRSTATE_CHN;
        strcpy(tState.szChnList, szChnList);
        OnNvrStateNty(dwHandle, tState);
    }

    static nlohmann::json GroupState()
    {
        // Channel 3 is offline, and index 5 makes channel 6 an empty slot. Group 1 mixes usable
        // ids with ones that must be dropped, and group 2 has no name and is expected to get no
        // header. Channel 7 is in no group, so a test can add a group for it later.
        nlohmann::json tChannels = nlohmann::json::array();
        for (int i = 1; i <= 8; i++) {
            tChannels.push_back(Channel(i, "Camera " + std::to_string(i), i != 3));
        }
        tChannels[5]["empty"] = true;
        return {{"channels", tChannels},
                {"channel_groups",
                 {{{"id", 1}, {"name", "Building"}, {"chns", {1, 0, -1, 2, 6, 99, 3}}},
                  {{"id", 2}, {"name", ""}, {"chns", {1}}},
                  {{"id", 3}, {"name", "Parking"}, {"chns", {4, 5}}}}}};
    }

    uint32_t m_dwHandle = 0;

    static inline CScopedDocuments *s_pDocs = nullptr;
    static inline TPaneWindow *s_pWnd = nullptr;
    static inline bool s_bExposed = false;
};

// A real pointer: clicks at a point of the widget while its events flow.
void XClick(QWidget *pWidget, QPoint tLocal, int nClicks = 1)
{
    // new rows are laid out by posted layout requests
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The position is taken after the pending layout has run, otherwise the click could land where
    // the row used to be.
    const QPoint tAt = pWidget->mapToGlobal(tLocal);
    QProcess tClick;
    // The tool runs as a separate process and is not waited for with a blocking call, because this
    // thread has to handle the clicks as they arrive. Two clicks 60 ms apart are close enough for
    // Qt to see a double click.
    tClick.start("xdotool", {"mousemove", QString::number(tAt.x()), QString::number(tAt.y()), "sleep", "0.1",
                             "click", "--repeat", QString::number(nClicks), "--delay", "60", "1"});
    QElapsedTimer tTimer;
    tTimer.start();
    while (tClick.state() != QProcess::NotRunning && tTimer.elapsed() < 5000) {
        QTest::qWait(20);
    }
    // The tool can exit before its last click has been handled here, so the events get a little
    // more time.
    QTest::qWait(100);
}

QImage LabelImage(QLabel *pLabel)
{
    // Both sides of a comparison are brought to the same pixel format, since QImage treats images
    // of different formats as unequal.
    return pLabel->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(LeftPaneTest, StatePictureTable)
{
    const QString strOnline = ":/image/image/pv_chnstate_online.png";
    const QString strOffline = ":/image/image/pv_chnstate_offline.png";
    const QString strRecod = ":/image/image/pv_chnstate_recod.png";
    const QString strPlay = ":/image/image/pv_chnstate_play.png";
    const QString strRecording = ":/image/image/pv_chnstate_recording.png";
    const QString strAlarm = ":/image/image/pv_chnstate_alarm.png";
    // The expected pictures below are composed by the same function as the shown ones, so a
    // missing file would be missing on both sides and the comparison would still succeed. Loading
    // each file here catches that.
    for (const QString &strName : {strOnline, strOffline, strRecod, strPlay, strRecording, strAlarm}) {
        EXPECT_FALSE(QImage(strName).isNull()) << strName.toStdString();
    }
    // Offline overrides everything and carries no overlays. Online, an alarm adds the left
    // overlay, and the right one is play for a shown channel, else recording for a recorded one.
    // The base changes only if both hold: recorded and shown gives strRecod with strPlay, recorded
    // but not shown gives strOnline with strRecording.
    const struct {
        bool bOnline, bAlarm, bRecorded, bShown;
        QString strBase, strRight, strLeft;
    } atRow[] = {
        {true, true, true, true, strRecod, strPlay, strAlarm},
        {true, true, true, false, strOnline, strRecording, strAlarm},
        {true, true, false, true, strOnline, strPlay, strAlarm},
        {true, true, false, false, strOnline, "", strAlarm},
        {true, false, true, true, strRecod, strPlay, ""},
        {true, false, true, false, strOnline, strRecording, ""},
        {true, false, false, true, strOnline, strPlay, ""},
        {true, false, false, false, strOnline, "", ""},
        {false, true, true, true, strOffline, "", ""},
        {false, false, false, false, strOffline, "", ""},
    };
    CChnListItem tItem;
    QSet<QByteArray> setSeen;
    for (const auto &t : atRow) {
        SCOPED_TRACE(testing::Message() << t.bOnline << t.bAlarm << t.bRecorded << t.bShown);
        const TChnStatePicture tPicture = CChnListItem::ChooseStatePicture(t.bOnline, t.bAlarm, t.bRecorded, t.bShown);
        EXPECT_EQ(t.strBase, tPicture.strBase);
        EXPECT_EQ(t.strRight, tPicture.strRight);
        EXPECT_EQ(t.strLeft, tPicture.strLeft);
        tItem.ShowState(t.bOnline, t.bAlarm, t.bRecorded, t.bShown);
        const QImage tShown = LabelImage(tItem.StateLabel());
        EXPECT_EQ(ComposeOverlayPixmap(t.strBase, t.strRight, t.strLeft, 24, 24).toImage().convertToFormat(
                      QImage::Format_ARGB32),
                  tShown);
        // The raw pixels serve as the key, so equal pictures fall together. Both offline rows draw
        // the plain offline picture, which is why ten rows give nine entries.
        setSeen.insert(QByteArray(reinterpret_cast<const char *>(tShown.constBits()), tShown.sizeInBytes()));
    }
    // the nine rows of the table draw nine different pictures
    EXPECT_EQ(9, setSeen.size());
}

TEST_F(LeftPaneTest, RowsFollowTheRecordersChannelsAndCompositeChannels)
{
    struct TCase {
        const char *szName;
        int nChannels;       // recorder channels
        int nComposite;      // composite channels after them
        std::vector<std::pair<int, int>> vecRowChn;  // row -> channel shown
        std::vector<int> vecHiddenRows;
    };
    // A single composite channel takes row 0: with 4 channels and 1 composite, channel 5 is in row
    // 0 and its own row 5 is hidden. With two composites, channels 5 and 6 stay in rows 5 and 6,
    // and row 0 is hidden, as it is with none. Row 3 is hidden each time because channel 3 is an
    // empty slot.
    const TCase atCase[] = {
        {"one composite", 4, 1, {{0, 5}, {1, 1}, {2, 2}, {4, 4}}, {3, 5}},
        {"two composites", 4, 2, {{1, 1}, {5, 5}, {6, 6}}, {0, 3}},
        {"200 channels", 200, 0, {{1, 1}, {149, 149}, {150, 150}, {200, 200}}, {0, 3}},
    };
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.szName);
        ASSERT_TRUE(RecorderReady());
        nlohmann::json tChannels = nlohmann::json::array();
        nlohmann::json tComposite = nlohmann::json::array();
        for (int i = 1; i <= t.nChannels + t.nComposite; i++) {
            nlohmann::json tChn = Channel(i, "Camera " + std::to_string(i));
            if (i == 3) {
                tChn["empty"] = true;
            }
            tChannels.push_back(tChn);
            if (i > t.nChannels) {
                tComposite.push_back({{"id", i}, {"type", "composite"}});
            }
        }
        const int nLast = t.nChannels + t.nComposite;
        // ChnNum counts the plain channels alone; the composite ones follow with higher ids.
        // Waiting for nLast thus waits for the last composite channel where there is one.
        Login({{"channels", tChannels},
               {"composite_channels", tComposite},
               {"capabilities", {{"ChnNum", t.nChannels}}}},
              nLast);
        for (const auto &tRowChn : t.vecRowChn) {
            EXPECT_EQ(tRowChn.first, RowOfChn(tRowChn.second)) << "channel " << tRowChn.second;
        }
        for (int nRow : t.vecHiddenRows) {
            EXPECT_TRUE(List()->item(nRow)->isHidden()) << "row " << nRow;
        }
        // Counting the visible rows catches extra ones that the spot checks above would not
        // notice, for example a channel shown both in row 0 and in its own row.
        int nShown = 0;
        for (int i = 0; i < List()->count(); i++) {
            nShown += !List()->item(i)->isHidden();
        }
        EXPECT_EQ(nLast - 1, nShown);  // all but the empty slot
        if (t.nComposite == 1) {
            Screenshot(&s_pWnd->tHost, "leftpane-channel-list.png");
        }
        // Each case ends its own login. The handle is cleared so that TearDown does not log out
        // again, and the list is emptied so that no row of this case counts in the next.
        ASSERT_TRUE(ClientLogout(m_dwHandle));
        m_dwHandle = 0;
        Pane()->Reset();
    }
}

TEST_F(LeftPaneTest, RowsShowStateTextAndElidedAlias)
{
    const std::string strLong = "A channel alias far too long for the narrow list of the live view";
    nlohmann::json tChannels = {Channel(1, "Gate"), Channel(2, "Hall"), Channel(3, "Yard", false),
                                Channel(4, strLong)};
    tChannels[1]["alarm"] = {{"vidlst", true}};
    Login({{"channels", tChannels}}, 4);
    const struct {
        int nChnId;
        bool bOnline, bAlarm;
    } atCase[] = {{1, true, false}, {2, true, true}, {3, false, false}};
    for (const auto &t : atCase) {
        CChnListItem *pRow = RowOf(t.nChnId);
        ASSERT_NE(nullptr, pRow) << t.nChnId;
        // The choice of picture has its own table test, so what is checked here is that the row
        // feeds it the right online and alarm state from the recorder.
        const TChnStatePicture tWant = CChnListItem::ChooseStatePicture(t.bOnline, t.bAlarm, false, false);
        EXPECT_EQ(ComposeOverlayPixmap(tWant.strBase, tWant.strRight, tWant.strLeft, 24, 24)
                      .toImage()
                      .convertToFormat(QImage::Format_ARGB32),
                  LabelImage(pRow->StateLabel()))
            << t.nChnId;
    }
    EXPECT_EQ("D1 Gate", RowOf(1)->NameLabel()->text());
    EXPECT_TRUE(RowOf(1)->NameLabel()->toolTip().isEmpty());
    QLabel *pLong = RowOf(4)->NameLabel();
    const QString strFull = QString("D4 ") + QString::fromStdString(strLong);
    // The tool tip carries the full text only when the label had to be shortened, as the empty one
    // of channel 1 shows. The shortened text ends in an ellipsis, U+2026, and has to fit the
    // label's width.
    EXPECT_EQ(strFull, pLong->toolTip());
    EXPECT_TRUE(pLong->text().endsWith(QChar(0x2026))) << pLong->text().toStdString();
    EXPECT_LE(pLong->fontMetrics().horizontalAdvance(pLong->text()), pLong->width());
}

TEST_F(LeftPaneTest, StreamButtonFollowsChannelAndSetting)
{
    nlohmann::json tChannels = {Channel(1, "Two streams"), Channel(2, "One stream"), Channel(3, "Offline", false),
                                Channel(4, "Composite")};
    tChannels[0]["dev"] = {{"encnum", 2}};
    tChannels[1]["dev"] = {{"encnum", 1}};
    // This replaces the value from SetUp, and it comes before the login so that the rows are
    // filled with the second stream as the preferred one.
    CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_PLAYPARM_BITSTREAMTYPE, "2");
    Login({{"channels", tChannels},
           {"composite_channels", {{{"id", 4}, {"type", "composite"}}}},
           {"capabilities", {{"ChnNum", 3}}}},
          4);
    // With the setting at 2, channel 1 has two streams and follows it, while channel 2 has one and
    // falls back to 1. The offline and the composite channel show no button. A stream of 0 means
    // that the value is not checked.
    const struct {
        int nChnId;
        bool bButtonShown;
        int nStream;
    } atCase[] = {{1, true, 2}, {2, true, 1}, {3, false, 0}, {4, false, 1}};
    for (const auto &t : atCase) {
        CChnListItem *pRow = RowOf(t.nChnId);
        ASSERT_NE(nullptr, pRow) << t.nChnId;
        EXPECT_EQ(t.bButtonShown, pRow->BitstreamButton()->isVisible()) << t.nChnId;
        if (t.nStream > 0) {
            EXPECT_EQ(t.nStream, pRow->GetBitstreamId()) << t.nChnId;
        }
        if (t.bButtonShown) {
            EXPECT_EQ(QString(QChar(t.nStream == 2 ? 0xE809 : 0xE808)), pRow->BitstreamButton()->text());
        }
    }
    // The composite channel keeps row 0 above channel 1.
    EXPECT_EQ(0, RowOfChn(4));
    EXPECT_EQ(1, RowOfChn(1));

    // The menu offers the streams the encoder has; a choice is sent on once.
    QSignalSpy tChange(Pane(), SIGNAL(SignalBitstreamChange(int, int)));
    QStringList listOffered;
    QTimer tPoll;
    // An open menu can hold up the code that opened it until it closes, so the test could not
    // reach it with plain statements after the click. The timer is started beforehand and still
    // fires in the menu's event loop.
    QObject::connect(&tPoll, &QTimer::timeout, [&listOffered, &tPoll]() {
        auto *pMenu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (pMenu == nullptr) {
            return;
        }
        // Stopping first keeps a later tick from listing the entries twice or sending a second
        // click while the menu is still open.
        tPoll.stop();
        for (QAction *pAction : pMenu->actions()) {
            listOffered << pAction->text();
        }
        // a real click on the first entry
        const QPoint tAt = pMenu->mapToGlobal(pMenu->actionGeometry(pMenu->actions().first()).center());
        QProcess::startDetached("xdotool", {"mousemove", QString::number(tAt.x()), QString::number(tAt.y()), "sleep",
                                            "0.1", "click", "1"});
    });
    tPoll.start(50);
    XClick(RowOf(1)->BitstreamButton(), QPoint(15, 15));
    ASSERT_TRUE(QTest::qWaitFor([&tChange]() { return tChange.count() > 0; }, 5000));
    EXPECT_EQ(QStringList({"主码流", "辅码流"}), listOffered);
    ASSERT_EQ(1, tChange.count());
    // The arguments are channel and stream: the first entry switches channel 1 from stream 2 to
    // stream 1.
    EXPECT_EQ(QVariantList({1, 1}), tChange.at(0));
    EXPECT_EQ(QString(QChar(0xE808)), RowOf(1)->BitstreamButton()->text());
    // Choosing the stream that is already set must not send the signal again, so the count stays
    // at 1.
    RowOf(1)->OnMainBitstreamClick();
    EXPECT_EQ(1, tChange.count());
}

// The stream a window plays the channel with is the one the row shows, over
// the setting; the row also marks the channel as shown.
TEST_F(LeftPaneTest, BoundWindowsStreamWinsOverTheSetting)
{
    nlohmann::json tChannels = {Channel(1, "Gate"), Channel(2, "Hall")};
    tChannels[0]["dev"] = {{"encnum", 2}};
    tChannels[1]["dev"] = {{"encnum", 2}};
    CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_PLAYPARM_BITSTREAMTYPE, "1");
    Login({{"channels", tChannels}}, 2);
    ASSERT_EQ(1, RowOf(1)->GetBitstreamId());
    // a window of a later page: bound, but hidden, so nothing starts
    CPreviewPlayPane *pPlay = s_pWnd->pPlayPane;
    // The arguments are window, channel and stream. The setting says 1 and the window says 2, so
    // the row can only report 2 if it asks the play pane.
    pPlay->OnBind(5, 1, 2);
    ASSERT_EQ(2, pPlay->GetChnBitstreamId(1));
    ASSERT_TRUE(pPlay->IsChnBindValid(1));
    CChnListItem *pRow = RowOf(1);
    ASSERT_NE(nullptr, pRow);
    EXPECT_EQ(2, pRow->GetBitstreamId());
    EXPECT_EQ(QString(QChar(0xE809)), pRow->BitstreamButton()->text());
    const struct {
        int nChnId;
        bool bShown;
    } atCase[] = {{1, true}, {2, false}};
    for (const auto &t : atCase) {
        const TChnStatePicture tWant = CChnListItem::ChooseStatePicture(true, false, false, t.bShown);
        EXPECT_EQ(ComposeOverlayPixmap(tWant.strBase, tWant.strRight, tWant.strLeft, 24, 24)
                      .toImage()
                      .convertToFormat(QImage::Format_ARGB32),
                  LabelImage(RowOf(t.nChnId)->StateLabel()))
            << t.nChnId;
    }
    // the other channel keeps the setting's stream
    EXPECT_EQ(1, RowOf(2)->GetBitstreamId());
    EXPECT_EQ(QString(QChar(0xE808)), RowOf(2)->BitstreamButton()->text());

    // unbound, the row loses the mark
    pPlay->Reset();
    // The signal is emitted by hand to make the rows look at the bindings again once Reset has
    // cleared them.
    emit pPlay->SignalBindStateChange();
    const TChnStatePicture tIdle = CChnListItem::ChooseStatePicture(true, false, false, false);
    EXPECT_EQ(ComposeOverlayPixmap(tIdle.strBase, tIdle.strRight, tIdle.strLeft, 24, 24)
                  .toImage()
                  .convertToFormat(QImage::Format_ARGB32),
              LabelImage(RowOf(1)->StateLabel()));
}

TEST_F(LeftPaneTest, DoubleClickStartsOnlineChannels)
{
    nlohmann::json tChannels = {Channel(1, "Gate"), Channel(2, "Hall", false)};
    tChannels[0]["dev"] = {{"encnum", 2}};
    Login({{"channels", tChannels}}, 2);
    QSignalSpy tStart(Pane(), SIGNAL(SignalStartPlay(int, int)));
    auto DoubleClickRow = [](int nChnId) {
        // The item's rectangle is in viewport coordinates, so the click goes to the viewport and
        // not to the list, whose frame would shift it.
        const QRect tRect = List()->visualItemRect(List()->item(RowOfChn(nChnId)));
        XClick(List()->viewport(), tRect.center(), 2);
    };
    DoubleClickRow(1);
    ASSERT_EQ(1, tStart.count());
    EXPECT_EQ(QVariantList({1, 1}), tStart.at(0));
    // A third stream the encoder lacks starts the main stream, and stays so.
    RowOf(1)->OnThirdBitstreamClick();
    DoubleClickRow(1);
    ASSERT_EQ(2, tStart.count());
    EXPECT_EQ(QVariantList({1, 1}), tStart.at(1));
    EXPECT_EQ(1, RowOf(1)->GetBitstreamId());
    DoubleClickRow(2);
    EXPECT_EQ(2, tStart.count());
}

TEST_F(LeftPaneTest, DraggedRowCarriesItsChannelAndStream)
{
    TDragChnInfo tInfo;
    tInfo.nChnId = 5;
    tInfo.nBitstreamId = 2;
    // The bytes are big-endian: one byte for the swap flag, then grid, channel and stream with
    // four bytes each. Here that is 00, ffffffff for the default grid -1, 00000005 and 00000002.
    EXPECT_EQ(QByteArray::fromHex("00ffffffff0000000500000002"), DragChnInfoToBytes(tInfo));
    // A drag that swaps grids has a shorter form, the flag 01 and the grid 3, so the channel keeps
    // its default of 0.
    const TDragChnInfo tBack = DragChnInfoFromBytes(QByteArray::fromHex("0100000003"));
    EXPECT_TRUE(tBack.bSwapGrid);
    EXPECT_EQ(3, tBack.nGridId);
    EXPECT_EQ(0, tBack.nChnId);

    nlohmann::json tChannels = {Channel(1, "Gate"), Channel(2, "Hall")};
    tChannels[1]["dev"] = {{"encnum", 2}};
    Login({{"channels", tChannels}}, 2);
    RowOf(2)->OnSecondBitstreamClick();
    QCoreApplication::sendPostedEvents();
    const QRect tRect = List()->visualItemRect(List()->item(RowOfChn(2)));
    const QPoint tFrom = List()->viewport()->mapToGlobal(tRect.center());
    const QPoint tTo = s_pWnd->pDrop->mapToGlobal(s_pWnd->pDrop->rect().center());
    QProcess tDrag;
    // With the button held, the move by 30 pixels goes past the distance at which Qt starts a
    // drag. The pointer then stops twice inside the target, so the target gets enter and move
    // events before the button is released.
    tDrag.start("xdotool", {"mousemove", QString::number(tFrom.x()), QString::number(tFrom.y()), "mousedown", "1",
                            "sleep", "0.2", "mousemove_relative", "--", "30", "0", "sleep", "0.3", "mousemove",
                            QString::number(tTo.x() - 20), QString::number(tTo.y()), "sleep", "0.3", "mousemove",
                            QString::number(tTo.x()), QString::number(tTo.y()), "sleep", "0.3", "mouseup", "1"});
    QElapsedTimer tTimer;
    tTimer.start();
    // The drag is handled on this thread, so the loop has to keep events flowing while the tool
    // moves the pointer. The limit of 10 s keeps a stuck tool from hanging the suite.
    while (tDrag.state() != QProcess::NotRunning && tTimer.elapsed() < 10000) {
        QTest::qWait(20);
    }
    ASSERT_EQ(0, tDrag.exitCode());
    ASSERT_TRUE(QTest::qWaitFor([]() { return s_pWnd->pDrop->m_nDrops > 0; }, 3000));
    EXPECT_EQ(1, s_pWnd->pDrop->m_nDrops);
    // The payload reads as no swap, grid -1, channel 2 and stream 2, the stream chosen on the row
    // before the drag.
    EXPECT_EQ(QByteArray::fromHex("00ffffffff0000000200000002"), s_pWnd->pDrop->m_byteDropped);
}

TEST_F(LeftPaneTest, SelectionFollowsTheGrid)
{
    Login({{"channels", {Channel(1, "Gate"), Channel(2, "Hall")}}}, 2);
    // The first argument is the channel: without composite channels, channel 2 is in row 2.
    // Channel 0 stands for a grid without a channel and clears the selection.
    Pane()->OnSelGridChange(2, 0);
    EXPECT_EQ(2, List()->currentRow());
    Pane()->OnSelGridChange(0, 1);
    EXPECT_EQ(-1, List()->currentRow());
}

TEST_F(LeftPaneTest, CollapsesToAStripAndExpandsOnATab)
{
    Login({}, 16);
    Pane()->OnBtnCollapseClicked();
    QTest::qWait(50);
    EXPECT_TRUE(Pane()->IsCollapsed());
    EXPECT_EQ(48, Pane()->width());
    auto *pStrip = Pane()->findChild<QWidget *>("m_widgetCollapse");
    auto *pExpand = Pane()->findChild<QWidget *>("m_widgetExpand");
    ASSERT_NE(nullptr, pStrip);
    EXPECT_TRUE(pStrip->isVisible());
    EXPECT_FALSE(pExpand->isVisible());
    Screenshot(&s_pWnd->tHost, "leftpane-collapsed.png");
    // A tab button on the strip does two things at once: it expands the pane and opens its tab,
    // here tab 1 with the groups.
    QTest::mouseClick(Pane()->findChild<QPushButton *>("m_btnCollapseChnGroup"), Qt::LeftButton);
    EXPECT_FALSE(Pane()->IsCollapsed());
    EXPECT_EQ(1, Pane()->CurrentTab());
    QTest::qWait(50);
    EXPECT_EQ(210, Pane()->width());
    EXPECT_TRUE(Pane()->findChild<QPushButton *>("m_btnChnGroup")->isChecked());
    EXPECT_FALSE(Pane()->findChild<QPushButton *>("m_btnChnList")->isChecked());
    Pane()->Reset();
    EXPECT_EQ(0, Pane()->CurrentTab());
    EXPECT_TRUE(Pane()->findChild<QPushButton *>("m_btnChnList")->isChecked());
    // Reset empties the rows even though the login is still held.
    EXPECT_EQ(-1, RowOfChn(1));
}

TEST_F(LeftPaneTest, GroupsListTheirReadableChannelsPacked)
{
    Login(GroupState(), 8);
    // Requests made during the login are dropped from the log, so the single one counted below
    // comes from opening the tab.
    s_pRec->ClearLog();
    ShowGroupTab();
    ASSERT_EQ(1u, s_pRec->WaitForRequests(1, kGroupPath).size());
    const QList<QPushButton *> listHeaders = Headers();
    // The state has three groups, but the one with the empty name gets no header.
    ASSERT_EQ(2, listHeaders.size());
    EXPECT_EQ("Building", listHeaders[0]->text());
    EXPECT_EQ("Parking", listHeaders[1]->text());
    // 0 and -1 leave no gap; the empty slot 6 and the unknown 99 are packed out;
    // the offline 3 is listed.
    EXPECT_EQ(std::vector<int>({1, 2, 3}), ShownChannels(1));
    EXPECT_EQ(std::vector<int>({4, 5}), ShownChannels(3));
    // Each list is as high as its rows, 35 pixels apiece: 105 for three channels and 70 for two.
    EXPECT_EQ(3 * 35, Groups()->GroupList(1)->height());
    EXPECT_EQ(2 * 35, Groups()->GroupList(3)->height());
    // Groups start collapsed; an expanded one shows its rows.
    EXPECT_FALSE(Groups()->IsGroupExpanded(1));
    QTest::mouseClick(listHeaders[0], Qt::LeftButton);
    EXPECT_TRUE(Groups()->IsGroupExpanded(1));
    ASSERT_TRUE(QTest::qWaitFor([]() { return Groups()->GroupList(1)->isVisible(); }, 2000));
    Screenshot(&s_pWnd->tHost, "leftpane-channel-groups.png");

    // A double click in a group starts its channel, through the pane.
    QSignalSpy tStart(Pane(), SIGNAL(SignalStartPlay(int, int)));
    QListWidget *pList = Groups()->GroupList(1);
    // Rows are packed, so item 1 of this group is channel 2. The same holds for the selection
    // below, where channel 2 is row 1 here but row 2 in the main list.
    XClick(pList->viewport(), pList->visualItemRect(pList->item(1)).center(), 2);
    ASSERT_EQ(1, tStart.count());
    EXPECT_EQ(QVariantList({2, 1}), tStart.at(0));
    XClick(pList->viewport(), pList->visualItemRect(pList->item(2)).center(), 2);
    EXPECT_EQ(1, tStart.count());  // channel 3 is offline

    // The selection follows the grid in every shown group.
    Pane()->OnSelGridChange(2, 0);
    EXPECT_EQ(1, pList->currentRow());

    // The list tab hides the rows and asks the recorder for nothing.
    s_pRec->ClearLog();
    QTest::mouseClick(Pane()->findChild<QPushButton *>("m_btnChnList"), Qt::LeftButton);
    EXPECT_TRUE(ShownChannels(1).empty());
    NotifyChnChange(m_dwHandle, "1");
    // The wait has to outlast the delay between a change and its reload, otherwise an empty log
    // would prove nothing.
    QTest::qWait(2600);
    EXPECT_TRUE(s_pRec->Requests(kGroupPath).empty());
}

TEST_F(LeftPaneTest, ChannelChangesReloadTheGroupsOnceKeepingTheirStateRealTime)
{
    Login(GroupState(), 8);
    ShowGroupTab();
    ASSERT_EQ(2, Headers().size());
    // Expanding and collapsing again leaves the first group closed by an actual click, whatever
    // state an earlier test left. The second group, id 3, stays open, so the reload has one state
    // of each kind to keep.
    SetHeaderExpanded(0, true);
    ASSERT_TRUE(Groups()->IsGroupExpanded(1));
    SetHeaderExpanded(0, false);
    ASSERT_FALSE(Groups()->IsGroupExpanded(1));
    SetHeaderExpanded(1, true);
    ASSERT_TRUE(Groups()->IsGroupExpanded(3));

    nlohmann::json tState = GroupState();
    // The added group with channel 7 shows that the reload really brought new data and did not
    // just keep the old headers.
    tState["channel_groups"].push_back({{"id", 4}, {"name", "Roof"}, {"chns", {7}}});
    ASSERT_TRUE(s_pRec->SetState(tState));
    s_pRec->ClearLog();
    // Seconds since the epoch, to match the time stamps in the recorder's log.
    const double fFirst = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    // Ten changes 90 ms apart span a little under a second, and together they may cause just one
    // request.
    for (int i = 0; i < 10; i++) {
        NotifyChnChange(m_dwHandle, std::to_string(i + 1).c_str());
        QTest::qWait(90);
    }
    // the reload runs on this thread: wait with its events flowing
    ASSERT_TRUE(QTest::qWaitFor([]() { return !s_pRec->Requests(kGroupPath).empty(); }, 8000));
    // Stopping at the first request would miss a second reload caused by the later changes, so the
    // test waits on before it counts.
    QTest::qWait(2600);
    const auto vecAll = s_pRec->Requests(kGroupPath);
    for (const auto &tReq : vecAll) {
        printf("GetChnGroupList at %.3f s after the first change\n", tReq["time"].get<double>() - fFirst);
    }
    ASSERT_EQ(1u, vecAll.size());
    const double fAfter = vecAll[0]["time"].get<double>() - fFirst;
    // The lower bound shows that the reload waits for the burst to end instead of starting at the
    // first change. The upper bound shows that the changes don't put it off for long.
    EXPECT_GE(fAfter, 1.8);
    EXPECT_LT(fAfter, 4.0);

    const QList<QPushButton *> listHeaders = Headers();
    ASSERT_EQ(3, listHeaders.size());
    EXPECT_FALSE(listHeaders[0]->isChecked());
    EXPECT_TRUE(listHeaders[1]->isChecked());
    EXPECT_FALSE(listHeaders[2]->isChecked());  // the new group
    EXPECT_TRUE(Groups()->GroupList(3)->isVisible());
    EXPECT_FALSE(Groups()->GroupList(1)->isVisible());
    EXPECT_EQ(std::vector<int>({7}), ShownChannels(4));
}

TEST_F(LeftPaneTest, RefusedGroupRequestLeavesTheTabEmpty)
{
    Login(GroupState(), 8);
    // The refusal is set up before the tab opens, so it meets the tab's first request. Without it
    // the same state would give two headers. The tab still opens, just without groups.
    ASSERT_GT(s_pRec->Misbehave(kGroupPath, "statuscode", {{"code", 210}}), 0);
    ShowGroupTab();
    ASSERT_EQ(1u, s_pRec->WaitForRequests(1, kGroupPath).size());
    EXPECT_TRUE(Headers().isEmpty());
    EXPECT_EQ(1, Pane()->CurrentTab());
}

}  // namespace
