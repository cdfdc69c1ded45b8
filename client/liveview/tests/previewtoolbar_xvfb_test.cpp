// The live-view toolbar under Xvfb, beside a play pane registered with the
// data manager, logged in to the demo recorder: the button sets with their
// screenshots, the tips and their message-box fallback, the broadcast as the
// recorder receives it, and the statistics pop-up.
#include <stdlib.h>
#include <string.h>

#include <fstream>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "appstyle.h"
#include "audiochndlg.h"
#include "clientresources.h"
#include "clientlogin.h"
#include "clienttestenv.h"
#include "datamgr.h"
#include "iconfont.h"
#include "localcfg.h"
#include "palvex.h"
#include "palvextestkit.h"
#include "previewplaywnd.h"
#include "previewplaypane.h"
#include "previewtoolbar.h"
#include "pushbuttonex.h"
#include "recsim_suite.h"
#include "statictip.h"
#include "videoviewinfodlg.h"
#include "volumedlg.h"

namespace {

// One recorder, client SDK and data manager serve the whole suite, while the login, the play pane
// and the toolbar are made anew for each test. The recorder and the data manager therefore carry
// changes over from one test to the next, so a test that alters the data manager has to put it
// back. Tests reach the widgets through m_pToolBar and m_pPane, and check the effects on the
// recorder through s_pRec and on the decoding library through the trace file.
class ToolBarTest : public CRecSimSuite<> {
protected:
    // The order matters: the trace path and the test sound devices are in place before
    // StartClientSdk and DEC_Init, and the recorder runs before the client parts that talk to it.
    // The font and style come first of all, as the tests measure text and compare sizes in pixels.
    static void SetUpTestSuite()
    {
        EnsureQtApp();
        InitClientResources();
        QApplication *pApp = qobject_cast<QApplication *>(QApplication::instance());
        ApplyAppFont(*pApp);
        ApplyAppStyleSheet(*pApp);
        LoadIconFont();
        s_pDocs = new CScopedDocuments();
        s_strTrace = ArtefactPath("liveview-toolbar-trace.txt").toStdString();
        // TraceLines reads the whole file, so calls left by an earlier run would be taken for
        // calls of this one.
        remove(s_strTrace.c_str());
        setenv("PALVEX_TRACE", s_strTrace.c_str(), 1);
        // the microphone sounds 700 Hz
        palvextest::UseTestSoundDevices(ArtefactPath("liveview-toolbar-sound").toStdString(), 700);
        // The four channels differ on purpose. Their encnum of 3, 2, 1 and 0 drives the stream
        // menu, audenc 2 on channel 2 gives the audio pop-up its second row, and auddec 0 there
        // disables the call button. Channel 4 is offline, so it can be bound without playing. The
        // first size, 352x288, is the one the statistics and the recorded files are checked
        // against.
        const std::string strState = ArtefactPath("liveview-toolbar-state.json").toStdString();
        std::ofstream(strState) << R"({
          "live": {"sizes": ["352x288", "176x144", "176x144"]},
          "channels": [
            {"id": 1, "name": "One", "online": true, "dev": {"encnum": 3, "audenc": 1, "auddec": 1}},
            {"id": 2, "name": "Two", "online": true, "dev": {"encnum": 2, "audenc": 2, "auddec": 0}},
            {"id": 3, "name": "Three", "online": true, "dev": {"encnum": 1, "audenc": 0, "auddec": 1}},
            {"id": 4, "name": "Four", "online": false, "dev": {"encnum": 0, "audenc": 0, "auddec": 0}}
          ]})";
        TRecSimOptions tOptions;
        tOptions.strStateFile = strState;
        StartRecorder(tOptions);
        StartClientSdk();
        CDataMgr::GetInstance()->start();
        DEC_Init();
    }

    // The exact reverse of the start order: the decoder, the data manager's thread, the SDK, then
    // the recorder, so that each part stops while those it was started on still run.
    static void TearDownTestSuite()
    {
        DEC_Cleanup();
        CDataMgr::GetInstance()->StopThread();
        StopClientSdk();
        StopRecorder();
        delete s_pDocs;
        s_pDocs = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(RecorderReady());
        ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwLogin));
        // The login returning 0 doesn't mean the channel list is there. The data manager is polled
        // for up to 10 seconds until channel 1 is known and online, since the tests bind channels
        // straight away. A failed ASSERT here skips the test body but not TearDown, which copes
        // because m_pHost is still null and deleting null does nothing.
        ASSERT_TRUE(QTest::qWaitFor(
            []() {
                TNetNvrChnInfo tChn;
                memset(&tChn, 0, sizeof(tChn));
                return CDataMgr::GetInstance()->GetChnInfo(1, &tChn) && tChn.bOnline != 0;
            },
            10000));
        CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_PLAYPARM_PROTYPE, "tcp");
        m_pHost = new QWidget;
        m_pHost->setGeometry(0, 0, 1200, 600);
        QVBoxLayout *pLayout = new QVBoxLayout(m_pHost);
        pLayout->setContentsMargins(0, 0, 0, 0);
        m_pPane = new CPreviewPlayPane;
        // The fixture hands the toolbar no pointer to the pane and connects no signals between
        // them; this registration is the one link it makes, and it is made before the toolbar is
        // constructed.
        CDataMgr::GetInstance()->m_pPreviewPlayPane = m_pPane;
        pLayout->addWidget(m_pPane, 1);
        m_pToolBar = new CPreviewToolBar;
        pLayout->addWidget(m_pToolBar);
        m_pHost->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pHost));
    }

    void TearDown() override
    {
        // The layout has made the pane and the toolbar children of m_pHost, so this one delete
        // frees all three. The data manager's pointer is cleared next, or it would point to a
        // freed pane until the following SetUp.
        delete m_pHost;
        CDataMgr::GetInstance()->m_pPreviewPlayPane = nullptr;
        ClientLogout(m_dwLogin);
    }

    // The toolbar's widgets in the order the layout holds them (null for the stretch).
    std::vector<QString> LayoutOrder() const
    {
        std::vector<QString> v;
        QLayout *pLayout = m_pToolBar->layout();
        for (int i = 0; i < pLayout->count(); i++) {
            QWidget *pWidget = pLayout->itemAt(i)->widget();
            v.push_back(pWidget != nullptr ? pWidget->objectName() : QString("stretch"));
        }
        return v;
    }

    // Binds the selected window and waits until it plays (or, offline, until it gave up).
    bool Play(int nChnId, int nStream = 1)
    {
        // OnBind only starts the play. qWaitFor handles events while it polls, and the result is
        // false when the window still isn't playing after 30 seconds.
        m_pPane->OnBind(nChnId, nStream);
        return QTest::qWaitFor([this]() { return m_pPane->IsSelPlaying(); }, 30000);
    }

    // The actions of the stream menu; the one named by strPick is chosen, else the menu is closed.
    QStringList RunStreamMenu(const QString &strPick)
    {
        // The menu is worked from a timer because ShowBitstreamMenu is expected to hold control
        // until the menu closes. The timer must be running before that call, and lst is complete
        // when it returns. If there is no menu, or it has no actions, the list stays empty.
        QStringList lst;
        QTimer tTimer;
        tTimer.setInterval(20);
        QObject::connect(&tTimer, &QTimer::timeout, [&lst, &strPick]() {
            QMenu *pMenu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (pMenu == nullptr) {
                return;
            }
            QAction *pPick = nullptr;
            for (QAction *pAction : pMenu->actions()) {
                lst << pAction->text();
                if (pAction->text() == strPick) {
                    pPick = pAction;
                }
            }
            // An empty strPick equals none of the action texts, so the menu is read and closed
            // without a choice. Otherwise the action is made current and Return triggers it, as a
            // user would from the keyboard.
            if (pPick != nullptr) {
                pMenu->setActiveAction(pPick);
                QTest::keyClick(pMenu, Qt::Key_Return);
            } else {
                pMenu->close();
            }
        });
        tTimer.start();
        m_pToolBar->ShowBitstreamMenu();
        return lst;
    }

    // The icon codes used here, such as 0xE878, lie below 0x10000, so each fits one QChar.
    static QString Glyph(int nGlyph) { return QString(QChar(nGlyph)); }

    // Runs pfnAction, which may open a modal message box; the box's text is
    // read and the box closed. Empty when none opened.
    static QString MsgBoxText(const std::function<void()> &pfnAction)
    {
        // The same timer method as in RunStreamMenu: a modal box blocks pfnAction in its own event
        // loop, where the timer still fires, reads the labels and closes the box. Without it the
        // test would hang at the first box.
        QString strText;
        QTimer tTimer;
        tTimer.setInterval(20);
        QObject::connect(&tTimer, &QTimer::timeout, [&strText]() {
            QWidget *pModal = QApplication::activeModalWidget();
            if (pModal == nullptr) {
                return;
            }
            // Every label adds its text and a "|", an icon label just the "|". Callers therefore
            // look for their text with contains, and a box with labels gives a non-empty result
            // even if the labels hold no text.
            for (QLabel *pLabel : pModal->findChildren<QLabel *>()) {
                strText += pLabel->text() + "|";
            }
            pModal->close();
        });
        tTimer.start();
        pfnAction();
        return strText;
    }

    // The pictures are for looking at; whether the save works has no part in the test's result.
    static void Grab(QWidget *pWidget, const char *szName)
    {
        pWidget->grab().save(ArtefactPath(szName));
    }

    // The body of the latest request for that path, or an empty string when there was none or it
    // had no body. The caller asserts that it isn't empty first, because a check that some text is
    // absent would pass on an empty body.
    std::string LastBody(const std::string &strPath)
    {
        auto vec = s_pRec->Requests(strPath);
        if (vec.empty() || !vec.back().contains("body")) {
            return "";
        }
        return vec.back()["body"].get<std::string>();
    }

    // Reads the file afresh on each call and returns the matching lines, oldest first. The file
    // grows through the whole suite, so lines of earlier tests are included and callers take
    // back() for the latest call.
    static std::vector<std::string> TraceLines(const std::string &strCall)
    {
        std::ifstream in(s_strTrace);
        std::vector<std::string> v;
        std::string strLine;
        while (std::getline(in, strLine)) {
            // The bracket ends the name: a search for DEC_StartAudioCapture would not match a line
            // with DEC_StartAudioCaptureAndSend(.
            if (strLine.find(strCall + "(") != std::string::npos) {
                v.push_back(strLine);
            }
        }
        return v;
    }

    // Owned by the suite from SetUpTestSuite to TearDownTestSuite; the snapshot and recording
    // folders are made below its path.
    static inline CScopedDocuments *s_pDocs = nullptr;
    static inline std::string s_strTrace;
    // Filled in by ClientLogin and handed back to ClientLogout.
    uint32_t m_dwLogin = 0;
    QWidget *m_pHost = nullptr;
    // The pane and the toolbar belong to m_pHost through Qt's parent link and must not be deleted
    // on their own.
    CPreviewPlayPane *m_pPane = nullptr;
    CPreviewToolBar *m_pToolBar = nullptr;
};

// Gives the expected names the same type as LayoutOrder, so that EXPECT_EQ can compare them. The
// call's parentheses also keep the commas of the list from being read as macro arguments.
std::vector<QString> Names(std::initializer_list<const char *> lst)
{
    std::vector<QString> v;
    for (const char *sz : lst) {
        v.push_back(sz);
    }
    return v;
}

// The login is to a recorder, so OnLoginFinish first builds that set. The camera set comes from
// changing the device class in the data manager and calling OnLoginFinish again, which also shows
// that the toolbar can be rebuilt in either direction.
TEST_F(ToolBarTest, ButtonSetsOfRecorderAndCameraSessions)
{
    m_pToolBar->OnLoginFinish();
    EXPECT_EQ(LayoutOrder(),
              Names({"m_btnFullScreen", "m_btnFrameStyle", "m_btnPrev", "m_labelPage", "m_btnNext", "m_btnBroadcast",
                     "m_btnAiMode", "m_pLeftTip", "stretch", "m_pRightTip", "m_btnUnbind", "m_btnBitstreamChange",
                     "m_btnSnap", "m_btnRecCtrl", "m_btnVolume", "m_btnCall", "m_btnDigitalZoom", "m_btnPtz",
                     "m_btnStreamInfo"}));
    EXPECT_FALSE(m_pToolBar->m_btnStartPlay->isVisible());
    EXPECT_FALSE(m_pToolBar->m_btnAiMode->isVisible());
    EXPECT_TRUE(m_pToolBar->m_btnBroadcast->isVisible());
    EXPECT_EQ(Glyph(0xE878), m_pToolBar->m_btnFullScreen->text());
    EXPECT_EQ(QString::fromUtf8("开始广播"), m_pToolBar->m_btnBroadcast->toolTip());
    EXPECT_TRUE(m_pToolBar->m_btnBroadcast->isCheckable());
    EXPECT_EQ(QSize(40, 40), m_pToolBar->m_btnSnap->size());
    // Lets the new layout settle and paint before the screenshot.
    QTest::qWait(50);
    Grab(m_pToolBar, "liveview-toolbar-recorder.png");

    CDataMgr *pMgr = CDataMgr::GetInstance();
    TNetNvrCap tCap = pMgr->GetDevCap();
    const TNetNvrCap tSaved = tCap;
    tCap.eDevClass = NET_DEVCLASS_IPC;
    pMgr->SetDevCap(&tCap);
    m_pToolBar->OnLoginFinish();
    EXPECT_EQ(LayoutOrder(),
              Names({"m_btnStartPlay", "m_btnStop", "m_btnVolume", "m_btnAiMode", "m_pLeftTip", "stretch",
                     "m_pRightTip", "m_btnBitstreamChange", "m_btnSnap", "m_btnRecCtrl", "m_btnCall",
                     "m_btnDigitalZoom", "m_btnPtz", "m_btnStreamInfo", "m_btnFullScreen"}));
    EXPECT_TRUE(m_pToolBar->m_btnStartPlay->isVisible());
    EXPECT_TRUE(m_pToolBar->m_btnStop->isVisible());
    // These six are missing from the camera layout. Being left out of a layout doesn't hide a
    // widget, so their visibility is checked as well. The casts give the list a single type.
    for (QWidget *pWidget : {static_cast<QWidget *>(m_pToolBar->m_labelPage), static_cast<QWidget *>(m_pToolBar->m_btnFrameStyle),
                             static_cast<QWidget *>(m_pToolBar->m_btnPrev), static_cast<QWidget *>(m_pToolBar->m_btnNext),
                             static_cast<QWidget *>(m_pToolBar->m_btnBroadcast), static_cast<QWidget *>(m_pToolBar->m_btnUnbind)}) {
        EXPECT_FALSE(pWidget->isVisible()) << pWidget->objectName().toStdString();
    }
    QTest::qWait(50);
    Grab(m_pToolBar, "liveview-toolbar-camera.png");
    // The data manager outlives the test, so the recorder's capabilities must go back. The checks
    // since the change are all EXPECT, which carries on after a failure, so this line is reached
    // even then.
    pMgr->SetDevCap(&tSaved);
    m_pToolBar->OnLoginFinish();
    EXPECT_TRUE(m_pToolBar->m_btnBroadcast->isVisible());
}

// Each arrow is enabled only if there is a page on its side: 1/3 allows next alone, 2/3 both, 3/3
// previous alone, and 1/1 neither.
TEST_F(ToolBarTest, PageLabelAndArrows)
{
    const struct {
        int nCur, nTotal;
        bool bPrev, bNext;
    } atCases[] = {{1, 1, false, false}, {1, 3, false, true}, {2, 3, true, true}, {3, 3, true, false}};
    for (const auto &t : atCases) {
        m_pToolBar->OnPageChange(t.nCur, t.nTotal);
        EXPECT_EQ(QString("%1/%2").arg(t.nCur).arg(t.nTotal), m_pToolBar->m_labelPage->text());
        EXPECT_EQ(t.bPrev, m_pToolBar->m_btnPrev->isEnabled()) << t.nCur << "/" << t.nTotal;
        EXPECT_EQ(t.bNext, m_pToolBar->m_btnNext->isEnabled()) << t.nCur << "/" << t.nTotal;
    }
    // Page 2 of 3 has both arrows enabled, which the clicks need, as a disabled button ignores
    // them. The spy is set up before OnPageChange, so a count of exactly 2 also shows that setting
    // the page emits nothing itself. The argument is false for previous and true for next.
    QSignalSpy tPage(m_pToolBar, &CPreviewToolBar::SignalPageChange);
    m_pToolBar->OnPageChange(2, 3);
    QTest::mouseClick(m_pToolBar->m_btnPrev, Qt::LeftButton);
    QTest::mouseClick(m_pToolBar->m_btnNext, Qt::LeftButton);
    ASSERT_EQ(2, tPage.count());
    EXPECT_FALSE(tPage[0][0].toBool());
    EXPECT_TRUE(tPage[1][0].toBool());
}

TEST_F(ToolBarTest, TipWidthAndMessageBoxFallback)
{
    // The expected tip width is the text's advance in the toolbar's font plus 26, up to 200. A
    // text of 100 pixels gives 126, and from 174 pixels on the width stays at 200.
    QFontMetrics tMetrics(m_pToolBar->font());
    const QString strShort = QString::fromUtf8("抓拍成功");
    EXPECT_EQ("", MsgBoxText([&]() { m_pToolBar->ShowRightTip(strShort, false); }).toStdString());
    EXPECT_TRUE(m_pToolBar->m_pRightTip->isVisible());
    EXPECT_FALSE(m_pToolBar->m_pLeftTip->isVisible());
    EXPECT_EQ(tMetrics.horizontalAdvance(strShort) + 26, m_pToolBar->m_pRightTip->width());
    QTest::qWait(50);
    Grab(m_pToolBar, "liveview-toolbar-tip.png");

    // The left tip hides the right one; a long text is cut at 200 pixels.
    const QString strLong = QString::fromUtf8("录像失败录像失败录像失败录像失败录像失败录像失败录像失败录像失败");
    // Guards the check below: with a font in which this text came to 200 or less, a width of 200
    // would say nothing about the cut.
    ASSERT_GT(tMetrics.horizontalAdvance(strLong) + 26, 200);
    EXPECT_EQ("", MsgBoxText([&]() { m_pToolBar->ShowLeftTip(strLong, true); }).toStdString());
    EXPECT_FALSE(m_pToolBar->m_pRightTip->isVisible());
    EXPECT_TRUE(m_pToolBar->m_pLeftTip->isVisible());
    EXPECT_EQ(200, m_pToolBar->m_pLeftTip->width());

    // No room between the AI button and the unbind button: the message box.
    m_pToolBar->m_pLeftTip->hide();
    m_pToolBar->m_pRightTip->hide();
    // 14 buttons of 40 pixels make 560, and 50 and 40 more make 650. 14 is the number of buttons
    // in the recorder's set without the hidden m_btnAiMode, so the stretch in the middle has next
    // to nothing left.
    m_pToolBar->setFixedWidth(14 * 40 + 50 + 40);
    // The layout moves the buttons when its events are handled, not at the call above. Without the
    // wait ShowRightTip could still meet the wide gap and show the tip.
    EXPECT_TRUE(QTest::qWaitFor(
        [this]() {
            return m_pToolBar->m_btnUnbind->x() - m_pToolBar->m_btnBroadcast->geometry().right() < 60;
        },
        5000));
    const QString strBox = MsgBoxText([&]() { m_pToolBar->ShowRightTip(strShort, false); });
    EXPECT_TRUE(strBox.contains(strShort)) << strBox.toStdString();
    EXPECT_FALSE(m_pToolBar->m_pRightTip->isVisible());
}

TEST_F(ToolBarTest, BroadcastAsTheRecorderSeesIt)
{
    // The state is fetched, changed in one place and set again as a whole, so the channels and
    // sizes stay as they were.
    nlohmann::json tState = s_pRec->GetState();
    tState["live"]["call_cap"] = {{"encs", {{{"type", "PCMA"}, {"rates", ""}}}}};
    ASSERT_TRUE(s_pRec->SetState(tState));
    // The counts of Stop requests below start from zero here: 1 after the failed start, 2 after
    // the normal stop, 3 after the reset.
    s_pRec->ClearLog();
    CStaticTip *pTip = m_pToolBar->m_pLeftTip;

    // No microphone: the tip says so and the recorder's call is ended again.
    setenv("PALVEX_AUDIO_IN", "no_such_microphone", 1);
    QTest::mouseClick(m_pToolBar->m_btnBroadcast, Qt::LeftButton);
    const std::string strStart = LastBody("/nvrcgi/chnmange/AudCall/Start");
    ASSERT_FALSE(strStart.empty());
    EXPECT_NE(std::string::npos, strStart.find("<Local>false</Local>")) << strStart;
    EXPECT_NE(std::string::npos, strStart.find("<NvrChnID>all</NvrChnID>")) << strStart;
    EXPECT_NE(std::string::npos, strStart.find("<EncType>PCMA</EncType>")) << strStart;
    // No rate offered: none asked for.
    EXPECT_EQ(std::string::npos, strStart.find("<SampleRate>")) << strStart;
    EXPECT_EQ(QString::fromUtf8("广播失败，请确认麦克风插入"), pTip->text());
    EXPECT_TRUE(pTip->isVisible());
    EXPECT_FALSE(m_pToolBar->IsBroadcasting());
    EXPECT_FALSE(m_pToolBar->m_btnBroadcast->isChecked());
    EXPECT_EQ(1u, s_pRec->Requests("/nvrcgi/chnmange/AudCall/Stop").size());

    // With one: the capture sends to the receiver the recorder opened.
    unsetenv("PALVEX_AUDIO_IN");
    QTest::mouseClick(m_pToolBar->m_btnBroadcast, Qt::LeftButton);
    ASSERT_TRUE(m_pToolBar->IsBroadcasting());
    EXPECT_EQ(QString::fromUtf8("操作成功"), pTip->text());
    EXPECT_TRUE(m_pToolBar->m_btnBroadcast->isChecked());
    EXPECT_EQ(QString::fromUtf8("停止广播"), m_pToolBar->m_btnBroadcast->toolTip());
    std::string strTalk;
    // This is the recorder's own list of open calls. It is kept in tTalk because the port, the
    // call id and the payload file are needed below, the last one after the call has ended.
    ASSERT_EQ(200, s_pRec->Control("GET", "talk", "", &strTalk));
    const nlohmann::json tTalk = nlohmann::json::parse(strTalk);
    ASSERT_EQ(1u, tTalk["calls"].size()) << strTalk;
    EXPECT_EQ("all", tTalk["calls"][0]["chn"]);
    const std::vector<std::string> vecCapture = TraceLines("DEC_StartAudioCaptureAndSend");
    ASSERT_FALSE(vecCapture.empty());
    const std::string &strCap = vecCapture.back();
    EXPECT_NE(std::string::npos, strCap.find("nAudioEncType=8")) << strCap;
    EXPECT_NE(std::string::npos, strCap.find("nSampleRate=8000")) << strCap;
    EXPECT_NE(std::string::npos, strCap.find("dwRemoteIp=127.0.0.1")) << strCap;
    // The comma ends the number, so that a port of 4000 would not be found in 40001.
    EXPECT_NE(std::string::npos,
              strCap.find("wRemoteRtpPort=" + std::to_string(tTalk["calls"][0]["rtp_port"].get<int>()) + ","))
        << strCap << "\n" << strTalk;
    // the talk receiver hears the microphone's tone (half a second of it at least)
    const int nCallId = tTalk["calls"][0]["call_id"];
    // Packets are counted on the recorder's side, so this proves that the sound arrived and not
    // merely that sending began. 25 packets for half a second means 20 ms in each.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return s_pRec->TalkPackets(nCallId) >= 25; }, 10000));
    // The broadcast is stopped before its payload file is decoded, so the file is no longer
    // growing while ffmpeg reads it.
    QTest::mouseClick(m_pToolBar->m_btnBroadcast, Qt::LeftButton);
    const std::string strHeard = ArtefactPath("liveview-toolbar-broadcast.raw").toStdString();
    // The payload file is bare A-law without a header, so the format, rate and channel count have
    // to be named. The output is 16-bit samples at the same 8000 Hz that SoundFacts is told, and
    // -y replaces the file of an earlier run.
    ASSERT_EQ(0, system(("ffmpeg -nostdin -hide_banner -loglevel error -y -f alaw -ar 8000 -ac 1 -i '" +
                         tTalk["calls"][0]["payload_file"].get<std::string>() + "' -f s16le '" + strHeard + "'")
                            .c_str()));
    const palvextest::TSoundFacts tHeard = palvextest::SoundFacts(strHeard, 8000, {700});
    // 700 Hz is the tone SetUpTestSuite gave the microphone. The second check wants over nine
    // tenths of the sound in that tone, so noise with a peak at 700 would not pass.
    EXPECT_NEAR(700, tHeard.dHz, 5) << "call " << nCallId;
    EXPECT_GT(tHeard.vShare[0], 0.9);
    EXPECT_FALSE(m_pToolBar->IsBroadcasting());
    EXPECT_EQ(QString::fromUtf8("操作成功"), pTip->text());
    EXPECT_EQ(QString::fromUtf8("开始广播"), m_pToolBar->m_btnBroadcast->toolTip());
    EXPECT_EQ(2u, s_pRec->Requests("/nvrcgi/chnmange/AudCall/Stop").size());
    EXPECT_FALSE(TraceLines("DEC_StopAudioCaptureAndSend").empty());

    // A reset stops it without a word; a refused stop still leaves the toolbar idle.
    ASSERT_TRUE(m_pToolBar->StartBroadcast());
    // The tip of the start is hidden by hand, so that a tip from Reset would be noticed.
    pTip->hide();
    m_pToolBar->Reset();
    EXPECT_FALSE(m_pToolBar->IsBroadcasting());
    EXPECT_FALSE(pTip->isVisible());
    EXPECT_EQ(3u, s_pRec->Requests("/nvrcgi/chnmange/AudCall/Stop").size());
    ASSERT_TRUE(m_pToolBar->StartBroadcast());
    // The next Stop request alone is answered with status code 210. StopBroadcast then returns
    // false and shows the failure tip, yet the toolbar must not count itself as broadcasting, or
    // the button would stay stuck in the checked state.
    ASSERT_GT(s_pRec->Misbehave("/nvrcgi/chnmange/AudCall/Stop", "statuscode", {{"code", 210}, {"times", 1}}), 0);
    EXPECT_FALSE(m_pToolBar->StopBroadcast(false));
    EXPECT_FALSE(m_pToolBar->IsBroadcasting());
    EXPECT_EQ(QString::fromUtf8("操作失败"), pTip->text());
    unsetenv("PALVEX_AUDIO_IN");
}

TEST_F(ToolBarTest, StatisticsDialog)
{
    CVideoViewInfoDlg *pDlg = m_pToolBar->m_pVideoViewInfoDlg;
    // An empty window: zeros, and its channel id in the title.
    QTest::mouseClick(m_pToolBar->m_btnStreamInfo, Qt::LeftButton); // disabled without play: nothing opens
    EXPECT_FALSE(pDlg->isVisible());
    // The slot is called directly, because the disabled button has just swallowed the click.
    m_pToolBar->OnBtnStreamInfoClicked();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pDlg));
    EXPECT_TRUE(pDlg->m_tTimer.isActive());
    EXPECT_EQ(1000, pDlg->m_tTimer.interval());
    // One text per row in the dialog's order. With nothing received, the two format rows (2 and 8)
    // are empty, the size row (3) reads 0*0, and the two ratio rows (6 and 11) keep their percent
    // sign.
    const char *aszZero[] = {"0", "0", "", "0*0", "0", "0", "0%", "0", "", "0", "0", "0%"};
    for (int i = 0; i < VIDEOVIEWINFO_ROWS; i++) {
        EXPECT_EQ(aszZero[i], pDlg->m_apValueLabel[i]->text().toStdString()) << "row " << i;
    }
    EXPECT_EQ(QString::fromUtf8("通道D0码流统计"), pDlg->windowTitle());
    // It stands above the button.
    const QPoint ptBtn = m_pToolBar->m_btnStreamInfo->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(ptBtn.x(), pDlg->frameGeometry().left());
    // QRect's bottom() is the last row inside the rectangle. A dialog with its top at 100 and a
    // height of 200 has its bottom at 299, and the button starts at 300.
    EXPECT_EQ(ptBtn.y(), pDlg->frameGeometry().bottom() + 1);
    Grab(pDlg, "liveview-toolbar-statistics-empty.png");

    TDecStatistics t;
    memset(&t, 0, sizeof(t));
    t.byVideoFrameRate = 25;
    t.wVideoBitRate = 512;
    t.wVideoLoseRatio = 3;
    t.dwVideoRecvFrame = 250;
    t.dwVideoLoseFrame = 8;
    t.dwWidth = 352;
    t.dwHeight = 288;
    strcpy(t.szVideoFormat, "H264");
    memset(t.szAudioFormat, 'A', sizeof(t.szAudioFormat)); // no terminator: read no further than the field
    // Made-up figures go straight to the display. No events are handled between here and the
    // checks, so the one-second timer can't overwrite them with the window's real zeros.
    pDlg->ShowStatistics(7, t);
    EXPECT_EQ("25", pDlg->m_apValueLabel[0]->text().toStdString());
    EXPECT_EQ("H264", pDlg->m_apValueLabel[2]->text().toStdString());
    EXPECT_EQ("352*288", pDlg->m_apValueLabel[3]->text().toStdString());
    EXPECT_EQ("3%", pDlg->m_apValueLabel[6]->text().toStdString());
    EXPECT_EQ(32, pDlg->m_apValueLabel[8]->text().size());

    // Hidden: no refresh; shown again: refreshed at once.
    pDlg->hide();
    EXPECT_FALSE(pDlg->m_tTimer.isActive());
    pDlg->show();
    EXPECT_TRUE(pDlg->m_tTimer.isActive());
    // Row 6 held 3% from the made-up figures. It is back to 0% right after show(), with no events
    // handled in between, so the refresh comes from showing the dialog and not from the first
    // timer tick.
    EXPECT_EQ("0%", pDlg->m_apValueLabel[6]->text().toStdString());
    m_pToolBar->Reset();
    EXPECT_FALSE(pDlg->isVisible());
    EXPECT_FALSE(pDlg->m_tTimer.isActive());
}

TEST_F(ToolBarTest, PopUpsOverTheVolumeButton)
{
    // Nothing is playing, so the button would be disabled and the click lost.
    m_pToolBar->m_btnVolume->setEnabled(true);
    // A click outside the corner opens the volume pop-up, inside it the audio one.
    QTest::mouseClick(m_pToolBar->m_btnVolume, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    CVolumeDlg *pVolume = m_pToolBar->m_pVolumeDlg;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pVolume));
    const QPoint ptBtn = m_pToolBar->m_btnVolume->mapToGlobal(QPoint(0, 0));
    // The pop-up is 160 by 30 and sits directly on the button's top edge with the same left edge:
    // for a button at y 500 it covers rows 470 to 499.
    EXPECT_EQ(QRect(ptBtn.x(), ptBtn.y() - 30, 160, 30), pVolume->frameGeometry());
    Grab(pVolume, "liveview-toolbar-volume.png");
    pVolume->close();
}

TEST_F(ToolBarTest, ButtonStatesFollowTheSelectedWindow)
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    CPreviewToolBar *pBar = m_pToolBar;
    // Enabled: unbind, stream, snapshot, record, volume, call, zoom, statistics, PTZ, stop.
    QPushButton *apEnabled[] = {pBar->m_btnUnbind, pBar->m_btnBitstreamChange, pBar->m_btnSnap, pBar->m_btnRecCtrl,
                                pBar->m_btnVolume, pBar->m_btnCall, pBar->m_btnDigitalZoom, pBar->m_btnStreamInfo,
                                pBar->m_btnPtz, pBar->m_btnStop};
    // Checked: record, call, zoom, PTZ.
    QPushButton *apChecked[] = {pBar->m_btnRecCtrl, pBar->m_btnCall, pBar->m_btnDigitalZoom, pBar->m_btnPtz};
    // One row of the table: which channel plays, what is changed in its window, and how the
    // toolbar must look then. The window's fields are set directly, so that states such as a call
    // or PTZ need no real operation behind them.
    struct TCase {
        const char *szName;
        int nChnId; // the channel played first (0: none, 4 is offline)
        std::function<void(CPreviewPlayWnd *)> pfnPoke; // then undone by pfnUndo
        std::function<void(CPreviewPlayWnd *)> pfnUndo;
        // One character per button, in the order of apEnabled. In "1111011111" the 0 at index 4 is
        // m_btnVolume; in "1011101111" the zeros at 1 and 5 are m_btnBitstreamChange and
        // m_btnCall.
        const char *szEnabled;
        const char *szChecked;
        // A stream glyph of 0 means that neither the stream nor the volume glyph is checked, as in
        // the two cases that don't play.
        int nStartGlyph, nStreamGlyph, nVolumeGlyph;
    };
    // Calling an empty std::function throws, so cases without a change use this and the loop needs
    // no test.
    auto fnNone = [](CPreviewPlayWnd *) {};
    const TCase atCases[] = {
        {"unbound", 0, fnNone, fnNone, "0000000000", "0000", 0xE84E, 0, 0},
        {"bound, not playing", 4, fnNone, fnNone, "1000000000", "0000", 0xE84E, 0, 0},
        {"playing", 1, fnNone, fnNone, "1111111111", "0000", 0xE847, 0xE808, 0xE926},
        {"paused", 1, [](CPreviewPlayWnd *w) { w->m_bPause = true; }, [](CPreviewPlayWnd *w) { w->m_bPause = false; },
         "1111111111", "0000", 0xE84E, 0xE808, 0xE926},
        {"second stream", 1, [](CPreviewPlayWnd *w) { w->m_nBitstreamId = 2; },
         [](CPreviewPlayWnd *w) { w->m_nBitstreamId = 1; }, "1111111111", "0000", 0xE847, 0xE809, 0xE926},
        {"third stream, volume 0", 1,
         [](CPreviewPlayWnd *w) {
             w->m_nBitstreamId = 3;
             w->m_nVolume = 0;
         },
         [](CPreviewPlayWnd *w) {
             w->m_nBitstreamId = 1;
             w->m_nVolume = 50;
         },
         "1111111111", "0000", 0xE847, 0xE806, 0xE925},
        {"no audio", 1, [](CPreviewPlayWnd *w) { w->m_nAudioNum = 0; }, [](CPreviewPlayWnd *w) { w->m_nAudioNum = 1; },
         "1111011111", "0000", 0xE847, 0xE808, 0xE926},
        {"AudDecNum 0", 2, fnNone, fnNone, "1111101111", "0000", 0xE847, 0xE808, 0xE926},
        {"composite channel", 1,
         [pMgr](CPreviewPlayWnd *w) {
             // The composite channel takes the id after the last ordinary one, with 4 channels 5.
             // The count is raised to 1 as well, so that the data manager has a composite channel
             // to match. Both are undone below, the count because the data manager outlives the
             // test.
             pMgr->m_nCompositeChnNum = 1;
             w->m_nChnId = pMgr->GetDevCap().nChnNum + 1;
         },
         [pMgr](CPreviewPlayWnd *w) {
             pMgr->m_nCompositeChnNum = 0;
             w->m_nChnId = 1;
         },
         "1011101111", "0000", 0xE847, 0xE808, 0xE926},
        {"calling", 1, [](CPreviewPlayWnd *w) { w->m_nCallId = 7; }, [](CPreviewPlayWnd *w) { w->m_nCallId = -1; },
         "1111111111", "0100", 0xE847, 0xE808, 0xE926},
        {"zoom", 1, [](CPreviewPlayWnd *w) { w->m_bDigitalZoom = true; },
         [](CPreviewPlayWnd *w) { w->m_bDigitalZoom = false; }, "1111111111", "0010", 0xE847, 0xE808, 0xE926},
        {"PTZ", 1, [](CPreviewPlayWnd *w) { w->m_bPtz = true; }, [](CPreviewPlayWnd *w) { w->m_bPtz = false; },
         "1111111111", "0001", 0xE847, 0xE808, 0xE926},
    };
    // No case has channel -1, so the first round also starts with an unbind. Later cases on the
    // same channel as the one before share its play; regrouping the table would add reconnects.
    int nPlaying = -1;
    for (const TCase &t : atCases) {
        SCOPED_TRACE(t.szName);
        if (t.nChnId != nPlaying) {
            m_pPane->OnUnBind();
            if (t.nChnId == 4) {
                // Play would wait its full 30 seconds for a channel that never starts, so it is
                // bound directly and given a moment.
                m_pPane->OnBind(4, 1);
                QTest::qWait(200);
            } else if (t.nChnId != 0) {
                ASSERT_TRUE(Play(t.nChnId));
            }
            nPlaying = t.nChnId;
        }
        CPreviewPlayWnd *pWnd = m_pPane->GetWnd(m_pPane->GetSelIndex());
        t.pfnPoke(pWnd);
        // Changing the window's fields tells the toolbar nothing; this call makes it read them
        // again.
        pBar->OnBindStateChange();
        for (size_t i = 0; i < sizeof(apEnabled) / sizeof(apEnabled[0]); i++) {
            EXPECT_EQ(t.szEnabled[i] == '1', apEnabled[i]->isEnabled()) << apEnabled[i]->objectName().toStdString();
        }
        for (size_t i = 0; i < sizeof(apChecked) / sizeof(apChecked[0]); i++) {
            EXPECT_EQ(t.szChecked[i] == '1', apChecked[i]->isChecked()) << apChecked[i]->objectName().toStdString();
        }
        EXPECT_EQ(Glyph(t.nStartGlyph), pBar->m_btnStartPlay->text());
        if (t.nStreamGlyph != 0) {
            EXPECT_EQ(Glyph(t.nStreamGlyph), pBar->m_btnBitstreamChange->text());
            EXPECT_EQ(Glyph(t.nVolumeGlyph), pBar->m_btnVolume->text());
        }
        EXPECT_EQ(QString::fromUtf8(t.szChecked[1] == '1' ? "停止呼叫" : "开始呼叫"), pBar->m_btnCall->toolTip());
        // The window is kept for the next case, so a change left in it would show up there. The
        // checks above are EXPECT and don't skip this.
        t.pfnUndo(pWnd);
    }
    Grab(m_pToolBar, "liveview-toolbar-playing.png");
}

TEST_F(ToolBarTest, StreamMenuOffersTheChannelsEncoders)
{
    const struct {
        int nChnId;
        int nEnc;
    } atCases[] = {{4, 0}, {3, 1}, {2, 2}, {1, 3}};
    const QStringList lstAll = {QString::fromUtf8("主码流"), QString::fromUtf8("辅码流"), QString::fromUtf8("第三码流")};
    for (const auto &t : atCases) {
        // Binding is enough for the menu to know the channel's encoders, so there is no wait for a
        // play here.
        m_pPane->OnBind(t.nChnId, 1);
        EXPECT_EQ(lstAll.mid(0, t.nEnc), RunStreamMenu("")) << "channel " << t.nChnId;
    }
    ASSERT_TRUE(Play(1));
    QSignalSpy tSpy(m_pToolBar, &CPreviewToolBar::SignalBitstreamChange);
    RunStreamMenu(lstAll[0]); // the stream it plays
    EXPECT_EQ(0, tSpy.count());
    RunStreamMenu(lstAll[2]);
    ASSERT_EQ(1, tSpy.count());
    // The signal carries the channel and the stream, counted from 1: the third entry, lstAll[2],
    // is stream 3. Choosing the stream already playing, just above, emitted nothing.
    EXPECT_EQ(1, tSpy[0][0].toInt());
    EXPECT_EQ(3, tSpy[0][1].toInt());
}

TEST_F(ToolBarTest, AudioPopUpRowsFollowTheChannel)
{
    CAudioChnDlg *pAudio = m_pToolBar->m_pAudioChnDlg;
    const struct {
        int nChnId;
        int nHeight;
    } atCases[] = {{1, 30}, {2, 60}};
    // Each row is 30 pixels high. Channel 1 has one audio source, so the second row is hidden and
    // the height is 30; channel 2 has two, which makes 60. The top edge moves up with the height,
    // so the pop-up still ends at the button.
    for (const auto &t : atCases) {
        m_pPane->OnBind(t.nChnId, 1);
        m_pToolBar->OnBtnVolumeExAreaClicked();
        EXPECT_EQ(t.nHeight, pAudio->height()) << "channel " << t.nChnId;
        EXPECT_EQ(t.nHeight == 30, pAudio->m_listAudio->item(1)->isHidden());
        const QPoint ptBtn = m_pToolBar->m_btnVolume->mapToGlobal(QPoint(0, 0));
        EXPECT_EQ(QPoint(ptBtn.x(), ptBtn.y() - t.nHeight), pAudio->frameGeometry().topLeft());
        if (t.nChnId == 2) {
            Grab(pAudio, "liveview-toolbar-audio.png");
        }
        pAudio->close();
    }
}

TEST_F(ToolBarTest, VolumeAndAudioPopUpsSetTheWindow)
{
    ASSERT_TRUE(Play(2)); // two audio sources
    CPreviewPlayWnd *pWnd = m_pPane->GetWnd(m_pPane->GetSelIndex());
    ASSERT_GT(pWnd->m_nAudioNum, 0);
    m_pToolBar->OnBtnVolumeClicked();
    CVolumeDlg *pVolume = m_pToolBar->m_pVolumeDlg;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pVolume));
    const QPoint ptBtn = m_pToolBar->m_btnVolume->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(QRect(ptBtn.x(), ptBtn.y() - 30, 160, 30), pVolume->frameGeometry());
    EXPECT_EQ(pWnd->m_nVolume, pVolume->m_sliderVolume->value());
    // Moving the slider has to reach three places: the window's m_nVolume, the label, and the
    // decoding library, where 100 arrives as 65535.
    pVolume->m_sliderVolume->setValue(100);
    EXPECT_EQ(100, pWnd->m_nVolume);
    EXPECT_EQ("100", pVolume->m_labelVolume->text().toStdString());
    const std::vector<std::string> vecVolume = TraceLines("DEC_SetAudioVolume");
    ASSERT_FALSE(vecVolume.empty());
    EXPECT_NE(std::string::npos, vecVolume.back().find("65535")) << vecVolume.back();
    // Mute: 0, then back to 50.
    const struct {
        int nVolume;
        int nGlyph;
    } atMute[] = {{0, 0xE830}, {50, 0xE82F}};
    // The volume is 100 at this point, so the second click shows that unmuting goes to a fixed 50
    // and not back to the earlier value.
    for (const auto &t : atMute) {
        QTest::mouseClick(pVolume->m_btnMute, Qt::LeftButton);
        EXPECT_EQ(t.nVolume, pWnd->m_nVolume);
        EXPECT_EQ(t.nVolume, pVolume->m_sliderVolume->value());
        EXPECT_EQ(Glyph(t.nGlyph), pVolume->m_btnMute->text());
    }
    Grab(pVolume, "liveview-toolbar-volume.png");
    pVolume->close();

    CAudioChnDlg *pAudio = m_pToolBar->m_pAudioChnDlg;
    m_pToolBar->OnBtnVolumeExAreaClicked();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pAudio));
    EXPECT_EQ(QSize(100, 60), pAudio->size());
    EXPECT_EQ(QPoint(ptBtn.x(), ptBtn.y() - 60), pAudio->frameGeometry().topLeft());
    const struct {
        bool b1, b2;
        int nMode;
    } atBoxes[] = {{true, false, 2}, {true, true, 4}, {false, true, 3}, {false, false, 1}};
    // The two boxes together give one mode: neither 1, the first 2, the second 3, both 4. From one
    // row to the next only one box changes, so each change has to update the mode by itself.
    for (const auto &t : atBoxes) {
        pAudio->m_checkBoxAudio1->setChecked(t.b1);
        pAudio->m_checkBoxAudio2->setChecked(t.b2);
        EXPECT_EQ(t.nMode, pWnd->m_eAudioType) << t.b1 << t.b2;
    }
    Grab(pAudio, "liveview-toolbar-audio.png");
    pAudio->close();
}

TEST_F(ToolBarTest, WindowToolsShowTheirResults)
{
    ASSERT_TRUE(Play(1));
    // Pictures first: a snapshot or a recording needs the picture's size.
    CPreviewPlayWnd *pWnd = m_pPane->GetWnd(m_pPane->GetSelIndex());
    // Updates being switched off on the window is taken as the sign that pictures have begun.
    // Playing alone isn't enough, because the first picture may still be on its way.
    ASSERT_TRUE(QTest::qWaitFor([pWnd]() { return !pWnd->updatesEnabled(); }, 30000));
    QTest::qWait(1000);
    CStaticTip *pTip = m_pToolBar->m_pRightTip;
    // Separate, newly made folders, so that the search at the end finds this test's snapshot and
    // recording. They are set in the configuration before the first click.
    const QString strSnapDir = s_pDocs->Path() + "/snaps";
    const QString strRecDir = s_pDocs->Path() + "/recs";
    QDir().mkpath(strSnapDir);
    QDir().mkpath(strRecDir);
    CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_SNAP_LOCALPICPATH, strSnapDir);
    CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_RECORD_LOCALRECPATH, strRecDir);

    QTest::mouseClick(m_pToolBar->m_btnSnap, Qt::LeftButton);
    EXPECT_EQ(QString::fromUtf8("抓拍成功"), pTip->text());
    QTest::mouseClick(m_pToolBar->m_btnRecCtrl, Qt::LeftButton);
    EXPECT_EQ(QString::fromUtf8("录像成功"), pTip->text());
    EXPECT_TRUE(m_pToolBar->m_btnRecCtrl->isChecked());
    EXPECT_EQ(QString::fromUtf8("停止本地录像"), m_pToolBar->m_btnRecCtrl->toolTip());
    // Gives the recording some length, about 75 pictures at 25 a second, so that ffprobe has a
    // stream to read.
    QTest::qWait(3000);
    QTest::mouseClick(m_pToolBar->m_btnRecCtrl, Qt::LeftButton);
    EXPECT_EQ(QString::fromUtf8("停止录像成功"), pTip->text());
    EXPECT_FALSE(m_pToolBar->m_btnRecCtrl->isChecked());

    // The statistics of the playing main stream, refreshed while shown.
    CVideoViewInfoDlg *pDlg = m_pToolBar->m_pVideoViewInfoDlg;
    QTest::mouseClick(m_pToolBar->m_btnStreamInfo, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pDlg));
    EXPECT_EQ(QString::fromUtf8("通道D1码流统计"), pDlg->windowTitle());
    // A counter that has to grow past its first reading, which shows that the open dialog goes on
    // refreshing. The 5 seconds leave room for several ticks of its one-second timer.
    const int nFirst = pDlg->m_apValueLabel[4]->text().toInt();
    ASSERT_TRUE(QTest::qWaitFor([pDlg, nFirst]() { return pDlg->m_apValueLabel[4]->text().toInt() > nFirst; }, 5000));
    EXPECT_EQ("352*288", pDlg->m_apValueLabel[3]->text().toStdString());
    EXPECT_EQ("H264", pDlg->m_apValueLabel[2]->text().toStdString());
    // The decoding library's rate of the last second, live: how close it comes
    // to the stream's 25 is that library's test; here the dialog shows a
    // running stream's rate, never above what the stream sends (a loaded
    // machine receives less for many seconds).
    EXPECT_TRUE(QTest::qWaitFor([pDlg]() {
        const int n = pDlg->m_apValueLabel[0]->text().toInt();
        return n >= 1 && n <= 26;
    }, 30000))
        << pDlg->m_apValueLabel[0]->text().toStdString();
    Grab(pDlg, "liveview-toolbar-statistics.png");
    pDlg->close();

    // A talk in one window refuses a second one elsewhere.
    unsetenv("PALVEX_AUDIO_IN");
    QTest::mouseClick(m_pToolBar->m_btnCall, Qt::LeftButton);
    EXPECT_EQ(QString::fromUtf8("呼叫成功"), pTip->text());
    EXPECT_TRUE(m_pToolBar->m_btnCall->isChecked());
    // The first window goes on talking while the second is selected and plays channel 3. That
    // channel has auddec 1, so its call button is enabled and the refusal comes from the talk
    // already running.
    m_pPane->SetSelGrid(1);
    ASSERT_TRUE(Play(3));
    QTest::mouseClick(m_pToolBar->m_btnCall, Qt::LeftButton);
    EXPECT_EQ(QString::fromUtf8("呼叫失败，当前已存在呼叫通道"), pTip->text());
    EXPECT_FALSE(m_pToolBar->m_btnCall->isChecked());
    Grab(m_pToolBar, "liveview-toolbar-tools.png");
    // The button acts on the selected window, so the selection must return to the window that
    // holds the talk before a click can end it.
    m_pPane->SetSelGrid(0);
    QTest::mouseClick(m_pToolBar->m_btnCall, Qt::LeftButton);
    EXPECT_EQ(QString::fromUtf8("停止呼叫成功"), pTip->text());
    unsetenv("PALVEX_AUDIO_IN");

    for (const QString &strDir : {strSnapDir, strRecDir}) {
        QDirIterator it(strDir, QDir::Files, QDirIterator::Subdirectories);
        // Without this an empty folder would pass unnoticed, since there would be no file to
        // probe.
        ASSERT_TRUE(it.hasNext()) << strDir.toStdString();
        const QString strFile = it.next();
        QString strOut;
        // ffprobe prints the codec, width and height separated by commas. Only "352,288" is looked
        // for, because the snapshot and the recording don't share a codec.
        EXPECT_EQ(0, RunCommand(QString("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 '%1'")
                                    .arg(strFile),
                                &strOut));
        EXPECT_TRUE(strOut.contains("352,288")) << strFile.toStdString() << ": " << strOut.toStdString();
    }
}

} // namespace
