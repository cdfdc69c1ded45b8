// The main window as a real window under Xvfb, against the demo recorder:
// the web settings tab without the embedded page, the playback tab by the
// recorder's capability, a login handed over by a web page while a session
// runs, clicks without a session, and closing to the background.
#include <arpa/inet.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "bridgepeer.h"
#include "clientlogin.h"
#include "clienttestenv.h"
#include "custommsgbox.h"
#include "datamgr.h"
#include "localcfg.h"
#include "loginenv.h"
#include "logindlg.h"
#include "mainwnd.h"
#include "netsdk.h"
#include "preview.h"
#include "canlendar.h"
#include "labeltimeaxis.h"
#include "playback.h"
#include "playbackleftpane.h"
#include "playbackrightpane.h"
#include "queryrecthread.h"
#include "recsim_suite.h"
#include "uicatchers.h"
#include "simplehandler.h"
#include "webpane.h"
#include "webviewwidget.h"
#include "cefwebwidget.h"
#include "websocketserver.h"

namespace {

const char kMainPwd[] = "Demo@1234";

TNetLoginInfo WebLoginRecord(uint16_t wPort)
{
    TNetLoginInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    tInfo.dwIPv4 = inet_addr("127.0.0.1");
    tInfo.wPort = htons(wPort);
    snprintf(tInfo.szUserName, sizeof(tInfo.szUserName), "admin");
    snprintf(tInfo.szPassword, sizeof(tInfo.szPassword), "%s", kMainPwd);
    return tInfo;
}

std::vector<std::string> SessionPaths(const CRecSim &tRec)
{
    std::vector<std::string> vec;
    for (const auto &tReq : tRec.Requests()) {
        const std::string strPath = tReq.value("path", "");
        if (strPath == "/nvrcgi/system/Login" || strPath == "/nvrcgi/system/Logout") {
            vec.push_back(strPath.substr(strPath.rfind('/') + 1));
        }
    }
    return vec;
}

// One window for the process: its constructor starts the client's services.
class MainWndTest : public CRecSimSuite<> {
protected:
    static void SetUpTestSuite()
    {
        // Chromium's sandbox refuses to start as root; only tests turn it off.
        if (geteuid() == 0) {
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        }
        s_pDataHome = new QTemporaryDir;
        qputenv("XDG_DATA_HOME", s_pDataHome->path().toLocal8Bit());
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        StartLoginEnv();
        StartRecorder();
        // Another bridge may hold the fixed port; the window keeps this one.
        CWebsocketServer::GetInstance()->StartOnPort(0);
        CWebsocketServer::GetInstance()->SetLoginWaitMs(50);
        s_pWnd = new CMainWnd;
        s_pWnd->show();
        (void)QTest::qWaitForWindowExposed(s_pWnd);
    }
    static void TearDownTestSuite()
    {
        DropSession();
        delete s_pWnd;
        s_pWnd = nullptr;
        StopRecorder();
        StopClientSdk();
    }
    void SetUp() override
    {
        ASSERT_TRUE(RecorderReady());
        DropSession();
        IniSet("Login", "autologin", "false");
        IniSet("System", "hidesearchdev", "true");
        s_pWnd->setEnabled(true);
        if (!s_pWnd->isVisible()) {
            s_pWnd->show();
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(s_pWnd));
        s_pWnd->activateWindow();
        (void)QTest::qWaitForWindowActive(s_pWnd, 3000);
    }
    void TearDown() override
    {
        if (s_pWnd->LoginDlg() != nullptr) {
            s_pWnd->LoginDlg()->hide();
        }
    }
    // Ends the session quietly, and the dialog its end brought up.
    static void DropSession()
    {
        DropClientSession();
        if (s_pWnd != nullptr && s_pWnd->LoginDlg() != nullptr) {
            s_pWnd->LoginDlg()->hide();
        }
    }
    static QPushButton *Button(const char *szName) { return s_pWnd->findChild<QPushButton *>(szName); }
    static int StackIndex() { return s_pWnd->findChild<QStackedWidget *>("m_stackedMain")->currentIndex(); }
    // Logs in as the login dialog does; the window then shows the live view.
    static uint32_t LogIn()
    {
        QSignalSpy tFinish(CDataMgr::GetInstance(), SIGNAL(SignalLoginFinish()));
        uint32_t dwHandle = 0;
        EXPECT_EQ(0, ClientLogin(s_pRec->Port(), &dwHandle));
        return dwHandle;
    }
    static void WaitFor(const std::function<bool()> &fnDone, int nMs = 15000)
    {
        QElapsedTimer tTimer;
        tTimer.start();
        while (!fnDone() && tTimer.elapsed() < nMs) {
            QTest::qWait(20);
        }
    }

    static inline CMainWnd *s_pWnd = nullptr;
    static inline QTemporaryDir *s_pDataHome = nullptr;
};

TEST_F(MainWndTest, FormHoldsTheFourPagesAndTheTitleButtons)
{
    EXPECT_EQ("Scenara Pro", s_pWnd->windowTitle());
    EXPECT_TRUE(s_pWnd->windowFlags() & Qt::FramelessWindowHint);
    QStackedWidget *pStack = s_pWnd->findChild<QStackedWidget *>("m_stackedMain");
    ASSERT_NE(nullptr, pStack);
    ASSERT_EQ(4, pStack->count());
    const char *aszPages[] = {"CPreview", "CPlayback", "CWebPane", "CLocalConfig"};
    for (int i = 0; i < 4; i++) {
        EXPECT_STREQ(aszPages[i], pStack->widget(i)->metaObject()->className()) << i;
    }
    for (const char *szName : {"btnPreview", "btnPlayback", "m_btnCfg", "m_btnLocalCfg", "m_btnMin", "m_btnMax",
                               "m_btnExit"}) {
        EXPECT_NE(nullptr, Button(szName)) << szName;
    }
    EXPECT_EQ(CDataMgr::GetInstance()->m_pMainWnd, s_pWnd);
    EXPECT_EQ(static_cast<QWidget *>(CDataMgr::GetInstance()->m_pPreview), pStack->widget(0));
    KeepShot(s_pWnd, "mainwnd-logged-out.png");
}

TEST_F(MainWndTest, SizesAndTheStyledTitleBar)
{
    // Its default size: no page asks for more.
    EXPECT_EQ(QSize(1366, 768), s_pWnd->size());
    EXPECT_LE(s_pWnd->minimumSizeHint().height(), 768);
    EXPECT_EQ(44, s_pWnd->findChild<QWidget *>("m_widgetMainToolBar")->height());
    for (const char *szName : {"btnPreview", "btnPlayback", "m_btnCfg"}) {
        EXPECT_EQ(200, Button(szName)->width()) << szName;
    }
    // The title-bar buttons stay square however wide the window grows (as
    // when maximised).
    const char *const aszTitle[] = {"m_btnLocalCfg", "m_btnMin", "m_btnMax", "m_btnExit"};
    for (int nWidth : {1366, 1900}) {
        s_pWnd->resize(nWidth, 768);
        QTest::qWait(100);
        for (const char *szName : aszTitle) {
            EXPECT_EQ(QSize(44, 44), Button(szName)->size()) << szName << " at " << nWidth;
        }
    }
    s_pWnd->resize(1366, 768);
    // The tab buttons are styled for the dark bar: the current tab marked, the
    // others on the bar's colour, their texts white.
    QPushButton *pPreview = Button("btnPreview");
    ASSERT_TRUE(pPreview->isChecked());
    const QImage tShot = KeepShot(s_pWnd, "mainwnd-title-bar.png");
    ASSERT_FALSE(tShot.isNull());
    const QPoint tCurrent = pPreview->mapTo(s_pWnd, QPoint(4, 4));
    const QPoint tOther = Button("btnPlayback")->mapTo(s_pWnd, QPoint(4, 4));
    EXPECT_EQ(QColor("#3D77DA"), tShot.pixelColor(tCurrent));
    EXPECT_EQ(QColor("#232740"), tShot.pixelColor(tOther));
    EXPECT_EQ(QColor("#FFFFFF"), pPreview->palette().color(QPalette::ButtonText));
    // One font for Latin and Chinese: the family the client asks for is drawn
    // by the CJK font.
    EXPECT_EQ("Noto Sans CJK SC", QFontInfo(pPreview->font()).family());
    EXPECT_EQ("Noto Sans CJK SC", QFontInfo(QApplication::font()).family());
}

TEST_F(MainWndTest, TabClickWithoutSessionOpensTheLoginDialog)
{
    for (const char *szName : {"btnPlayback", "m_btnCfg", "m_btnLocalCfg"}) {
        SCOPED_TRACE(szName);
        if (s_pWnd->LoginDlg() != nullptr) {
            s_pWnd->LoginDlg()->hide();
        }
        s_pWnd->activateWindow();
        (void)QTest::qWaitForWindowActive(s_pWnd, 3000);
        QTest::mouseClick(Button(szName), Qt::LeftButton);
        ASSERT_NE(nullptr, s_pWnd->LoginDlg());
        EXPECT_TRUE(s_pWnd->LoginDlg()->isVisible());
        EXPECT_EQ(MAINWND_TAB_PREVIEW, s_pWnd->CurTab()) << "the click acted";
        EXPECT_EQ(0, StackIndex());
    }
    KeepShot(s_pWnd->LoginDlg(), "mainwnd-click-without-session.png");
    EXPECT_GE(s_pWnd->LoginDlg()->findChild<QPushButton *>("m_btnLogin")->height(), 38);
}

TEST_F(MainWndTest, WebSettingsWithoutEmbeddedPageOpenTheRecordersAddress)
{
    struct TCase {
        bool bIpv6;
        bool bHttps;
        uint16_t wPort;
        const char *szUrl;
    };
    const TCase atCases[] = {
        {false, false, 8080, "http://127.0.0.1:8080"},
        {true, true, 443, "https://[::1]:443"},
    };
    CUrlCatcher tHttp("http");
    CUrlCatcher tHttps("https");
    CDataMgr *pMgr = CDataMgr::GetInstance();
    for (const TCase &t : atCases) {
        SCOPED_TRACE(t.szUrl);
        TNetLoginInfo tInfo = WebLoginRecord(t.wPort);
        tInfo.bEnableHttps = t.bHttps;
        if (t.bIpv6) {
            tInfo.eIpVersion = 1;
            inet_pton(AF_INET6, "::1", tInfo.abyIPv6);
        }
        TNetNvrCap tCap;
        memset(&tCap, 0, sizeof(tCap));
        tCap.bJumpWebCfg = 0;
        pMgr->SetDevCap(&tCap);
        // A handle no SDK call is made with: the tab only reads the record.
        pMgr->SetLoginHandle(0x7fff0001);
        pMgr->SetLoginInfo(&tInfo);
        tHttp.m_listUrls.clear();
        tHttps.m_listUrls.clear();
        QTest::mouseClick(Button("m_btnCfg"), Qt::LeftButton);
        pMgr->SetLoginHandle(0);
        QList<QUrl> listUrls = tHttp.m_listUrls + tHttps.m_listUrls;
        ASSERT_EQ(1, listUrls.size());
        EXPECT_EQ(t.szUrl, listUrls[0].toString().toStdString());
        EXPECT_EQ(MAINWND_TAB_PREVIEW, s_pWnd->CurTab());
        EXPECT_EQ(0, StackIndex());
    }
}

TEST_F(MainWndTest, PlaybackTabFollowsTheRecordCapability)
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    for (uint32_t bRec : {0u, 1u, 0u}) {
        TNetNvrCap tCap;
        memset(&tCap, 0, sizeof(tCap));
        tCap.bRec = bRec;
        pMgr->SetDevCap(&tCap);
        s_pWnd->OnLoginFinish();
        EXPECT_EQ(bRec != 0, Button("btnPlayback")->isVisible()) << bRec;
        EXPECT_EQ(MAINWND_TAB_PREVIEW, s_pWnd->CurTab());
    }
    KeepShot(s_pWnd, "mainwnd-no-playback.png");
}

TEST_F(MainWndTest, WebLoginEndsTheDialogSessionFirst)
{
    const uint32_t dwOld = LogIn();
    ASSERT_NE(0u, dwOld);
    WaitFor([]() { return Button("btnPlayback")->isVisible(); });
    ASSERT_TRUE(s_pRec->ClearLog());
    QSignalSpy tFinish(CDataMgr::GetInstance(), SIGNAL(SignalLoginFinish()));
    CModalAnswerer tBoxes([](QWidget *pBox) { static_cast<QDialog *>(pBox)->reject(); });

    // The recorder's page hands the login over through the bridge.
    TLoginReq tReq;
    tReq.nPort = s_pRec->Port();
    const QString strAnswer = AskBridge(CWebsocketServer::GetInstance()->ServerPort(),
                                        QString("http://127.0.0.1:%1").arg(s_pRec->Port()),
                                        QString::fromStdString(LoginDoc(tReq)));
    EXPECT_EQ("0", AnswerElem(strAnswer, "errorcode")) << strAnswer.toStdString();
    EXPECT_TRUE(tFinish.count() > 0 || tFinish.wait(15000));
    EXPECT_EQ(0, tBoxes.Answered());
    EXPECT_EQ((std::vector<std::string>{"Logout", "Login"}), SessionPaths(*s_pRec));
    CDataMgr *pMgr = CDataMgr::GetInstance();
    EXPECT_TRUE(pMgr->IsLogin());
    TNetLoginInfo tInfo;
    pMgr->GetLoginInfo(&tInfo);
    EXPECT_STREQ("admin", tInfo.szUserName);
    EXPECT_EQ(htons(s_pRec->Port()), tInfo.wPort);
    EXPECT_TRUE(s_pWnd->isVisible());
    KeepShot(s_pWnd, "mainwnd-web-login.png");
}

TEST_F(MainWndTest, WebLoginWaitsBoundedForASessionThatDoesNotDrop)
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    // The SDK knows no such session: its logout fails and no notice comes.
    pMgr->SetLoginHandle(0x7fff0002);
    s_pWnd->SetLogoutWaitMs(400);
    QSignalSpy tFinish(pMgr, SIGNAL(SignalLoginFinish()));
    CModalAnswerer tBoxes([](QWidget *pBox) { static_cast<QDialog *>(pBox)->reject(); });
    QElapsedTimer tTimer;
    tTimer.start();
    s_pWnd->OnWebLoginRequest(WebLoginRecord(s_pRec->Port()));
    EXPECT_GE(tTimer.elapsed(), 400);
    s_pWnd->SetLogoutWaitMs(10000);
    EXPECT_TRUE(tFinish.count() > 0 || tFinish.wait(15000));
    EXPECT_EQ(0, tBoxes.Answered());
    EXPECT_TRUE(pMgr->IsLogin());
    EXPECT_NE(0x7fff0002u, pMgr->GetLoginHandle());
}

TEST_F(MainWndTest, WebLoginRefusedShowsTheErrorAndKeepsNoSession)
{
    TNetLoginInfo tInfo = WebLoginRecord(s_pRec->Port());
    snprintf(tInfo.szPassword, sizeof(tInfo.szPassword), "Wrong@9999");
    QStringList listTexts;
    // The old session's end may bring the login dialog up as well.
    CModalAnswerer tBoxes([&](QWidget *pBox) {
        if (qobject_cast<CustomMsgBox *>(pBox) != nullptr) {
            for (QLabel *pLabel : pBox->findChildren<QLabel *>()) {
                listTexts << pLabel->text();
            }
        }
        static_cast<QDialog *>(pBox)->reject();
    });
    s_pWnd->OnWebLoginRequest(tInfo);
    // on a loaded machine the refusal's box may come up after the call returned
    EXPECT_TRUE(QTest::qWaitFor([&]() { return listTexts.contains(QString::fromUtf8("用户名或密码错误(204)")); }, 30000))
        << listTexts.join('|').toStdString();
    EXPECT_FALSE(CDataMgr::GetInstance()->IsLogin());
}

TEST_F(MainWndTest, CloseHidesLogsOutAndKeepsRunning)
{
    ASSERT_NE(0u, LogIn());
    WaitFor([]() { return CDataMgr::GetInstance()->IsLogin(); });
    // "No" keeps everything as it was.
    {
        CModalAnswerer tNo([](QWidget *pBox) { static_cast<CustomMsgBox *>(pBox)->OnBtnNoClicked(); });
        QTest::mouseClick(Button("m_btnExit"), Qt::LeftButton);
        EXPECT_EQ(1, tNo.Answered());
    }
    EXPECT_TRUE(s_pWnd->isVisible());
    EXPECT_TRUE(CDataMgr::GetInstance()->IsLogin());

    ASSERT_TRUE(s_pRec->ClearLog());
    int nGone = 0;
    QObject tContext;
    QObject::connect(CDataMgr::GetInstance(), &CMsgQueue::SignalDisconnected, &tContext, [&nGone] { nGone++; },
                     Qt::QueuedConnection);
    {
        CModalAnswerer tYes([](QWidget *pBox) { static_cast<CustomMsgBox *>(pBox)->OnBtnYesClicked(); });
        // The window manager's close goes the same way.
        s_pWnd->close();
        EXPECT_EQ(1, tYes.Answered());
    }
    EXPECT_FALSE(s_pWnd->isVisible());
    EXPECT_FALSE(CDataMgr::GetInstance()->IsLogin());
    EXPECT_EQ((std::vector<std::string>{"Logout"}), SessionPaths(*s_pRec));
    EXPECT_EQ("true", IniGet("System", "background"));
    s_pWnd->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s_pWnd));
    EXPECT_EQ("false", IniGet("System", "background"));
    // The ended session's notice comes later; the next login reuses its
    // handle number, so it must not find that session's notice still on its way.
    WaitFor([&nGone]() { return nGone > 0; }, 10000);
}

// The page's title once the view shows one that passes fnDone, "" else.
QString WaitForTitle(CWebPane *pPane, const std::function<bool(const QString &)> &fnDone)
{
    QString strTitle;
    QElapsedTimer tTimer;
    tTimer.start();
    while (tTimer.elapsed() < 30000) {
        SimpleHandler *pPage = pPane->WebView()->CefWidget()->Handler();
        strTitle = pPage != nullptr ? pPage->title() : QString();
        if (fnDone(strTitle)) {
            return strTitle;
        }
        QTest::qWait(50);
    }
    return QString();
}

QVariant RunPageScript(CWebPane *pPane, const QString &strScript)
{
    auto pResult = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    pPane->WebView()->CefWidget()->Handler()->runJavaScript(strScript, [pResult](const QVariant &v) {
        pResult->first = true;
        pResult->second = v;
    });
    QElapsedTimer tTimer;
    tTimer.start();
    while (!pResult->first && tTimer.elapsed() < 10000) {
        QTest::qWait(20);
    }
    return pResult->second;
}

TEST_F(MainWndTest, WebTabShowsTheRecordersPageLoggedIn)
{
    LogIn();
    // The login thread sets the handle a moment before the address the page is built from.
    WaitFor([]() {
        TNetLoginInfo tInfo;
        CDataMgr::GetInstance()->GetLoginInfo(&tInfo);
        return Button("btnPreview")->isChecked() && CDataMgr::GetInstance()->IsLogin() && tInfo.wPort != 0;
    });
    ASSERT_TRUE(CDataMgr::GetInstance()->GetDevCap().bJumpWebCfg != 0) << "the demo recorder has its own pages";
    CWebPane *pPane = s_pWnd->findChild<CWebPane *>();
    ASSERT_NE(nullptr, pPane);
    QTest::mouseClick(Button("m_btnCfg"), Qt::LeftButton);
    EXPECT_EQ(MAINWND_TAB_WEBCFG, s_pWnd->CurTab());
    // The hand-over logged the page in: the device's own page, not its login.
    EXPECT_EQ("Demo recorder - 设备信息",
              WaitForTitle(pPane, [](const QString &s) { return s.endsWith("设备信息"); }).toStdString());
    EXPECT_EQ("1.0.0 demo", RunPageScript(pPane, "document.getElementById('version').textContent").toString());
    EXPECT_TRUE(pPane->WebView()->isVisible());
    // The engine draws a shown view a few frames later; until then the place
    // shows what lay over it (the login dialog's black).
    QImage tShot;
    for (int i = 0; i < 20 && (tShot.isNull() || tShot.pixelColor(683, 400) != QColor("#F3F4F8")); i++) {
        QTest::qWait(500);
        tShot = KeepShot(s_pWnd, "mainwnd-web-tab.png");
    }
    EXPECT_EQ(QColor("#F3F4F8"), tShot.pixelColor(683, 400)) << "the page's background";
    // Leaving the tab puts the recorder's index in its place.
    QTest::mouseClick(Button("btnPreview"), Qt::LeftButton);
    EXPECT_EQ("Demo recorder - 登录",
              WaitForTitle(pPane, [](const QString &s) { return s.endsWith("登录"); }).toStdString());
    const auto vecLogins = s_pRec->Requests("/cordecklogin.htm");
    EXPECT_EQ(1u, vecLogins.size());
}

TEST_F(MainWndTest, RecordersIndexHandsItsLoginToTheClient)
{
    CWebPane *pPane = s_pWnd->findChild<CWebPane *>();
    ASSERT_NE(nullptr, pPane);
    ASSERT_FALSE(CDataMgr::GetInstance()->IsLogin());
    QSignalSpy tFinish(CDataMgr::GetInstance(), SIGNAL(SignalLoginFinish()));
    pPane->WebView()->SetUseCef(true);
    pPane->WebView()->Navigate(QString("http://127.0.0.1:%1/index.html?bridge=%2")
                                   .arg(s_pRec->Port())
                                   .arg(CWebsocketServer::GetInstance()->ServerPort()));
    ASSERT_FALSE(WaitForTitle(pPane, [](const QString &s) { return s.endsWith("登录"); }).isEmpty());
    // The page found the client through its bridge.
    WaitFor([&]() {
        return RunPageScript(pPane, "document.getElementById('client').textContent").toString().contains("8.1.7");
    });
    EXPECT_TRUE(RunPageScript(pPane, "document.getElementById('client').textContent").toString().contains("8.1.7"));
    RunPageScript(pPane, QString("document.getElementById('password').value = '%1';"
                                 "document.getElementById('login').requestSubmit(); true")
                             .arg(kMainPwd));
    WaitFor([&]() { return tFinish.count() > 0; }, 30000);
    EXPECT_EQ(1, tFinish.count());
    EXPECT_TRUE(CDataMgr::GetInstance()->IsLogin());
    QString strResult;
    WaitFor([&]() {
        strResult = RunPageScript(pPane, "document.getElementById('result').textContent").toString();
        return strResult.startsWith("客户端已登录");
    });
    EXPECT_EQ(QString("客户端已登录 127.0.0.1:%1").arg(s_pRec->Port()), strResult);
    const std::vector<std::string> vecPaths = SessionPaths(*s_pRec);
    EXPECT_EQ(1, std::count(vecPaths.begin(), vecPaths.end(), "Login"));
    EXPECT_EQ("Login", vecPaths.empty() ? "" : vecPaths.back());
}

// The playback page end to end: two channels ticked, a day picked, the
// axis clicked on the first recording, the shared task started; every tile
// plays, and leaving the tab destroys the task.
TEST_F(MainWndTest, PlaybackPagePlaysTwoChannelsOfOneDay)
{
    // The client reads the recorder's local time texts as its own: this
    // case runs in the recorder's zone, the others keep theirs.
    const QByteArray baTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    struct TRestoreTz {
        QByteArray ba;
        ~TRestoreTz()
        {
            if (ba.isEmpty()) {
                qunsetenv("TZ");
            } else {
                qputenv("TZ", ba);
            }
            tzset();
        }
    } tRestore{baTz};
    // 2023-07-03: channel 1 at 06:00 and 06:10 UTC, channel 2 at 06:00 UTC.
    const nlohmann::json tRecs = nlohmann::json::array(
        {{{"id", 1}, {"chn", 1}, {"start", 1688364000}, {"duration", 12}, {"kind", "timer"}, {"locked", false}},
         {{"id", 2}, {"chn", 1}, {"start", 1688364600}, {"duration", 20}, {"kind", "motive"}, {"locked", false}},
         {{"id", 8}, {"chn", 2}, {"start", 1688364000}, {"duration", 12}, {"kind", "timer"}, {"locked", false}}});
    ASSERT_TRUE(s_pRec->SetState(SharedMediaState()));
    ASSERT_TRUE(s_pRec->SetState(ChannelsState(16)));
    ASSERT_TRUE(s_pRec->SetState({{"capabilities", {{"Mp4Replay", false}}},
                                  {"device", {{"firmware", "7.0.1 demo"}}},
                                  {"record", {{"recordings", tRecs}}}}));
    // The previous case's session ends here, with its late notice, before the
    // next login takes its handle number again.
    DropSession();
    // a box would wait for a click: each is read and closed
    std::vector<std::string> vecBoxes;
    CModalAnswerer tAnswer([&vecBoxes](QWidget *pBox) {
        QStringList list;
        for (QLabel *pLabel : pBox->findChildren<QLabel *>()) {
            list << pLabel->text();
        }
        vecBoxes.push_back(list.join("|").toStdString());
        pBox->close();
    });
    const uint32_t dwHandle = LogIn();
    ASSERT_NE(0u, dwHandle);
    CDataMgr *pMgr = CDataMgr::GetInstance();
    WaitFor([pMgr]() { return pMgr->GetLoginHandle() != 0; });
    CPlayback *pPage = pMgr->m_pPlayback;
    ASSERT_NE(nullptr, pPage);
    WaitFor([pPage]() { return pPage->LeftPane()->ChnList()->count() == 16; });
    QPushButton *pTab = Button("btnPlayback");
    ASSERT_NE(nullptr, pTab);
    WaitFor([pTab]() { return pTab->isVisible(); });
    pTab->click();
    WaitFor([]() { return s_pWnd->CurTab() == MAINWND_TAB_PLAYBACK; });
    ASSERT_EQ(MAINWND_TAB_PLAYBACK, s_pWnd->CurTab());

    ASSERT_TRUE(s_pRec->ClearLog());
    Canlendar *pCal = pPage->RightPane()->Calendar();
    pCal->SetSelectedDate(QDate(2023, 7, 3));
    QListWidget *pList = pPage->LeftPane()->ChnList();
    CLabelTimeAxis *pAxis = pPage->TimeAxis();
    for (int nRow : {0, 1}) {
        pList->item(nRow)->setCheckState(Qt::Checked);
        emit pList->itemClicked(pList->item(nRow));
        ASSERT_TRUE(pAxis->QueryThread()->wait(120000));
        QCoreApplication::sendPostedEvents();
    }
    WaitFor([pAxis]() { return pAxis->ChnRec().value(1).size() == 2 && pAxis->ChnRec().value(2).size() == 1; });
    ASSERT_EQ(2, pAxis->ChnRec().value(1).size());
    ASSERT_EQ(1, pAxis->ChnRec().value(2).size());

    // A click on the first bar moves the centre there; the grid starts.
    const int nX = pAxis->TimeToX(1688364000 + 2);
    QTest::mouseClick(pAxis, Qt::LeftButton, Qt::NoModifier, QPoint(nX, pAxis->height() / 2));
    CPlaybackPlayPane *pPane = pPage->PlayPane();
    pPane->OnStartPlay();
    auto Playing = [pPane]() {
        int n = 0;
        for (CPlaybackPlayWnd *pWnd : pPane->PlayWnds()) {
            n += pWnd->m_nChnId != 0 && pWnd->m_bRtspReady && pWnd->m_bRendering.load();
        }
        return n;
    };
    WaitFor([&Playing]() { return Playing() == 2; }, 30000);
    EXPECT_EQ(2, Playing());
    EXPECT_TRUE(vecBoxes.empty()) << vecBoxes.front();

    // The requests in order.
    std::vector<std::string> vecPaths;
    for (const auto &tReq : s_pRec->Requests()) {
        vecPaths.push_back(tReq.value("path", ""));
    }
    auto First = [&vecPaths](const std::string &strPath) {
        return static_cast<long>(std::find(vecPaths.begin(), vecPaths.end(), strPath) - vecPaths.begin());
    };
    const long nMonth = First("/nvrcgi/record/GetMonthMap");
    const long nCreate = First("/nvrcgi/record/CreateQueryTask");
    const long nDestroy = First("/nvrcgi/record/DestroyQueryTask");
    const long nTask = First("/nvrcgi/record/PlayTask/Create");
    const long nUrl = First("/nvrcgi/record/GetRtspUrlReplay");
    EXPECT_LT(nMonth, nCreate);
    EXPECT_LT(nCreate, nDestroy);
    EXPECT_LT(nDestroy, nTask);
    EXPECT_LT(nTask, nUrl);
    EXPECT_LT(nUrl, static_cast<long>(vecPaths.size()));
    EXPECT_EQ(2, std::count(vecPaths.begin(), vecPaths.end(), std::string("/nvrcgi/record/GetRtspUrlReplay")));
    QTest::qWait(300);
    KeepShot(s_pWnd, "mainwnd-playback-two-channels.png");
    pPage->RightPane()->OnBtnClickedCollapse();
    QTest::qWait(100);
    KeepShot(s_pWnd, "mainwnd-playback-collapsed.png");
    pPage->RightPane()->OnBtnClickedExpand();

    // Leaving the tab ends the task.
    Button("btnPreview")->click();
    WaitFor([]() { return !s_pRec->Requests("/nvrcgi/record/PlayTask/Destroy").empty(); });
    EXPECT_FALSE(s_pRec->Requests("/nvrcgi/record/PlayTask/Destroy").empty());
    for (CPlaybackPlayWnd *pWnd : pPane->PlayWnds()) {
        EXPECT_EQ(0, pWnd->m_nChnId);
    }
    EXPECT_TRUE(s_pRec->Reset());
}

} // namespace
