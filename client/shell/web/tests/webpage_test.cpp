// The web configuration page in a real window under Xvfb, with a Python
// http.server in the recorder's part: the login address and its encrypted
// session, the main page after a login, leaving the tab, new windows, the
// developer tools, full screen, load errors and untrusted certificates.
#include <arpa/inet.h>
#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "cefwebwidget.h"
#include "clientresources.h"
#include "clienttestenv.h"
#include "datamgr.h"
#include "simplehandler.h"
#include "testpaths.h"
#include "webpane.h"
#include "webviewwidget.h"

namespace {

// Every wait is for something that comes; the bound only ends a test that
// went wrong, so it is sized for two busy cores (the browser, a TLS server
// and the sanitizers all start slowly there).
bool WaitUntil(const std::function<bool()> &fnDone, int nMs = 60000)
{
    QElapsedTimer tTimer;
    tTimer.start();
    while (!fnDone() && tTimer.elapsed() < nMs) {
        QTest::qWait(20);
    }
    return fnDone();
}

QString HexOf(const QString &str)
{
    return QString::fromLatin1(str.toLatin1().toHex());
}

// The session token as the recorder reads it: openssl with the key and
// vector cut from ki.
QString OpensslDecrypt(const QString &strSessionB64, const QString &strKi)
{
    QString strOut;
    RunCommand(QString("printf '%s' '%1' | openssl enc -d -aes-128-cbc -K %2 -iv %3 -a -A")
                   .arg(strSessionB64, HexOf(strKi.left(16)), HexOf(strKi.right(16))),
               &strOut);
    return strOut;
}

// The script's result, an invalid value when none came in time (a script
// that navigates may never answer; the page then answers as it goes).
QVariant RunScript(QWebEnginePage *pPage, const QString &strScript)
{
    auto pResult = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    pPage->runJavaScript(strScript, [pResult](const QVariant &v) {
        pResult->first = true;
        pResult->second = v;
    });
    WaitUntil([&]() { return pResult->first; }, 10000);
    return pResult->second;
}

class WebPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Chromium's sandbox refuses to start as root; only tests turn it off.
        if (geteuid() == 0) {
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        }
        s_pDataHome = new QTemporaryDir;
        qputenv("XDG_DATA_HOME", s_pDataHome->path().toLocal8Bit());
        s_pDocs = new CScopedDocuments;
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        EnsureQtApp();
        InitClientResources();
        CWebViewWidget::Init(0, nullptr);
        s_pPeer = new QProcess;
        s_pPeer->start("/usr/bin/python3", {QString::fromStdString(SourcePath("client/shell/web/tests/webpeer.py")),
                                            QString::fromStdString(SourcePath("client/shell/web/tests/webroot"))});
        WaitUntil([]() { return s_pPeer->canReadLine() || s_pPeer->state() == QProcess::NotRunning; }, 20000);
        const QString strLine = QString::fromUtf8(s_pPeer->readLine()).trimmed();
        if (strLine.startsWith("PORT ")) {
            s_wPort = static_cast<quint16>(strLine.mid(5).toUInt());
        }
    }
    static void TearDownTestSuite()
    {
        s_pPeer->closeWriteChannel();
        s_pPeer->waitForFinished(5000);
        delete s_pPeer;
        delete s_pDocs;
        delete s_pDataHome;
    }

    void SetUp() override
    {
        ASSERT_NE(0, s_wPort) << "the web peer did not start";
        m_pWindow = new QWidget;
        m_pWindow->resize(1000, 700);
        m_pWindow->setWindowTitle("web page test");
        m_pPane = new CWebPane(m_pWindow);
        m_pPane->setGeometry(0, 0, 1000, 700);
        m_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow));
    }
    void TearDown() override
    {
        delete m_pWindow;
        CDataMgr::GetInstance()->SetLoginHandle(0);
    }

    static void SetSession(bool bIpv6, bool bHttps, quint16 wPort, const char *szUser = "admin",
                           const char *szPassword = "Demo@1234")
    {
        TNetLoginInfo tInfo;
        memset(&tInfo, 0, sizeof(tInfo));
        if (bIpv6) {
            tInfo.eIpVersion = 1;
            tInfo.abyIPv6[15] = 1;  // ::1
        } else {
            tInfo.dwIPv4 = inet_addr("127.0.0.1");
        }
        tInfo.wPort = htons(wPort);
        tInfo.bEnableHttps = bHttps ? 1 : 0;
        snprintf(tInfo.szUserName, sizeof(tInfo.szUserName), "%s", szUser);
        snprintf(tInfo.szPassword, sizeof(tInfo.szPassword), "%s", szPassword);
        CDataMgr::GetInstance()->SetLoginHandle(1);
        CDataMgr::GetInstance()->SetLoginInfo(&tInfo);
    }

    // The peer's next request whose path starts so, "" when none came.
    static QString WaitForRequest(const QString &strPrefix)
    {
        QString strFound;
        WaitUntil([&]() {
            while (s_pPeer->canReadLine()) {
                const QString strLine = QString::fromUtf8(s_pPeer->readLine()).trimmed();
                if (strLine.startsWith("GET " + strPrefix)) {
                    strFound = strLine.mid(4);
                    return true;
                }
            }
            return false;
        });
        return strFound;
    }

    QString PeerUrl(const QString &strPath) const { return QString("http://127.0.0.1:%1%2").arg(s_wPort).arg(strPath); }
    CCefWebWidget *Cef() const { return m_pPane->WebView()->CefWidget(); }
    SimpleHandler *Page() const { return Cef()->Handler(); }

    // Navigates the view and waits for the page's load to end.
    bool Open(const QString &strUrl)
    {
        QSignalSpy tSpy(m_pPane->WebView(), &CWebViewWidget::SignalLoadEnd);
        m_pPane->WebView()->SetUseCef(true);
        m_pPane->WebView()->Navigate(strUrl);
        return WaitUntil([&]() { return tSpy.count() > 0; });
    }

    // The X screen as it shows the window, kept under strName.
    void Screenshot(QWidget *pWindow, const QString &strName)
    {
        QTest::qWait(1500);  // the engine draws a shown view a few frames later
        EXPECT_EQ(0, RunCommand(QString("import -window 0x%1 '%2'").arg(pWindow->winId(), 0, 16)
                                    .arg(ArtefactPath(strName))));
    }

    // The text of the page shown once it has one.
    QString PageText() const
    {
        QString strText;
        WaitUntil([&]() {
            strText = RunScript(Page(), "document.body ? document.body.innerText : ''").toString();
            return !strText.isEmpty();
        });
        return strText;
    }

    QWidget *m_pWindow = nullptr;
    CWebPane *m_pPane = nullptr;
    static inline QProcess *s_pPeer = nullptr;
    static inline quint16 s_wPort = 0;
    static inline QTemporaryDir *s_pDataHome = nullptr;
    static inline CScopedDocuments *s_pDocs = nullptr;
};

TEST_F(WebPageTest, LoginAddressCarriesTheSessionEncryptedWithKi)
{
    SetSession(false, false, s_wPort);
    QSignalSpy tLoadEnd(m_pPane->WebView(), &CWebViewWidget::SignalLoadEnd);
    const qint64 nBefore = QDateTime::currentSecsSinceEpoch();
    m_pPane->EnterPage();
    const QString strFirst = WaitForRequest("/cordecklogin.htm?");
    ASSERT_FALSE(strFirst.isEmpty());
    ASSERT_TRUE(WaitUntil([&]() { return tLoadEnd.count() > 0; }));
    EXPECT_TRUE(m_pPane->WebView()->isVisible()) << "the view shows again once the page has loaded";
    EXPECT_TRUE(PageText().startsWith("Recorder web login"));
    Screenshot(m_pWindow, "webpage-login.png");

    const QUrlQuery tQuery(QUrl(strFirst).query());
    EXPECT_EQ("zh", tQuery.queryItemValue("language"));
    EXPECT_EQ("scenara", tQuery.queryItemValue("type"));
    const QString strKi = tQuery.queryItemValue("ki");
    EXPECT_EQ(24, strKi.size());
    // The query is fully encoded: the Base64 text's "+", "/" and "=" came as %2B, %2F, %3D.
    EXPECT_FALSE(strFirst.contains('+')) << strFirst.toStdString();
    const QString strSession = tQuery.queryItemValue("session", QUrl::FullyDecoded);
    const QString strPlain = OpensslDecrypt(strSession, strKi);
    const QStringList listParts = strPlain.split("[,){;(}]");
    ASSERT_EQ(3, listParts.size()) << strPlain.toStdString();
    EXPECT_EQ("admin", listParts[0]);
    EXPECT_EQ("Demo@1234", listParts[1]);
    EXPECT_GE(listParts[2].toLongLong(), nBefore);
    EXPECT_LE(listParts[2].toLongLong(), QDateTime::currentSecsSinceEpoch());

    // A second call draws a new key: the same credentials give another session.
    tLoadEnd.clear();
    m_pPane->CallWebCfg();
    const QString strSecond = WaitForRequest("/cordecklogin.htm?");
    ASSERT_FALSE(strSecond.isEmpty());
    // what the browser keeps is read once its load has ended, as a user would meet it
    ASSERT_TRUE(WaitUntil([&]() { return tLoadEnd.count() > 0; }));
    const QUrlQuery tQuery2(QUrl(strSecond).query());
    EXPECT_NE(strKi, tQuery2.queryItemValue("ki"));
    EXPECT_NE(strSession, tQuery2.queryItemValue("session", QUrl::FullyDecoded));

    // Nothing the browser keeps on disk holds the session or its key.
    QString strGrep;
    RunCommand(QString("grep -rlaF -e '%1' -e '%2' '%3'")
                   .arg(strKi, tQuery2.queryItemValue("ki"), s_pDataHome->path()),
               &strGrep);
    EXPECT_TRUE(strGrep.isEmpty()) << strGrep.toStdString();
    EXPECT_FALSE(SimpleHandler::Profile()->visitedLinksContainsUrl(QUrl(PeerUrl(strSecond))));
    EXPECT_EQ(QWebEngineProfile::MemoryHttpCache, SimpleHandler::Profile()->httpCacheType());
}

TEST_F(WebPageTest, SchemeAndBracketsFollowTheSession)
{
    struct {
        bool bIpv6;
        bool bHttps;
        const char *szBase;
    } atCases[] = {
        {false, true, "https://127.0.0.1:%1/cordecklogin.htm?language=zh&session="},
        {true, false, "http://[::1]:%1/cordecklogin.htm?language=zh&session="},
        {true, true, "https://[::1]:%1/cordecklogin.htm?language=zh&session="},
    };
    for (const auto &t : atCases) {
        SetSession(t.bIpv6, t.bHttps, 1);  // nothing listens on port 1: only the address counts
        QSignalSpy tUrls(m_pPane->WebView(), &CWebViewWidget::SignalUrlChange);
        m_pPane->CallWebCfg();
        // The error page of the last case's failed load may navigate after the
        // spy starts: only the login address asked for counts.
        QString strUrl;
        ASSERT_TRUE(WaitUntil([&]() {
            for (const auto &listArgs : tUrls) {
                if (listArgs.at(0).toString().contains("/cordecklogin.htm?")) {
                    strUrl = listArgs.at(0).toString();
                    return true;
                }
            }
            return false;
        })) << t.szBase;
        EXPECT_TRUE(strUrl.startsWith(QString(t.szBase).arg(1))) << strUrl.toStdString();
        EXPECT_TRUE(strUrl.endsWith("&type=scenara")) << strUrl.toStdString();
    }
}

TEST_F(WebPageTest, LoginFinishedLoadsTheMainPage)
{
    SetSession(false, false, s_wPort);
    emit CDataMgr::GetInstance()->SignalLoginFinish();
    EXPECT_EQ("/main.htm", WaitForRequest("/main.htm"));
}

TEST_F(WebPageTest, LeavingGoesToTheIndexOnlyAfterEntering)
{
    SetSession(false, false, s_wPort);
    QSignalSpy tUrls(m_pPane->WebView(), &CWebViewWidget::SignalUrlChange);
    m_pPane->LeavePage();
    QTest::qWait(300);
    EXPECT_EQ(0, tUrls.count());
    EXPECT_EQ(nullptr, Cef()->View()) << "no browser before the first navigation";

    QSignalSpy tLoadEnd(m_pPane->WebView(), &CWebViewWidget::SignalLoadEnd);
    m_pPane->EnterPage();
    ASSERT_FALSE(WaitForRequest("/cordecklogin.htm?").isEmpty());
    ASSERT_TRUE(WaitUntil([&]() { return tLoadEnd.count() > 0; }));
    m_pPane->LeavePage();
    EXPECT_EQ("/index.html", WaitForRequest("/index.html"));
    tUrls.clear();
    m_pPane->LeavePage();
    QTest::qWait(300);
    EXPECT_EQ(0, tUrls.count()) << "a second leave navigates again";

    // A recorder that cannot be reached: its page failed, and leaving asks
    // for nothing more.
    QTcpServer tClosed;
    ASSERT_TRUE(tClosed.listen(QHostAddress::LocalHost, 0));
    SetSession(false, false, tClosed.serverPort());
    tClosed.close();
    tLoadEnd.clear();
    m_pPane->EnterPage();
    ASSERT_TRUE(WaitUntil([&]() { return tLoadEnd.count() > 0; }));
    ASSERT_EQ("data", Page()->url().scheme());
    tUrls.clear();
    m_pPane->LeavePage();
    QTest::qWait(500);
    EXPECT_EQ(0, tUrls.count());
    EXPECT_EQ("data", Page()->url().scheme()) << "the client's page stays";
}

TEST_F(WebPageTest, NewWindowsOpenInTheSameView)
{
    ASSERT_TRUE(Open(PeerUrl("/popup.htm")));
    // Scripts that navigate are not waited for: they never answer.
    Page()->runJavaScript("document.getElementById('blank').click()");
    EXPECT_EQ("/target-blank.htm", WaitForRequest("/target-blank.htm"));
    EXPECT_TRUE(WaitUntil([&]() { return Page()->title() == "Target blank"; }));
    Page()->runJavaScript("window.open('/target-open.htm', 'other')");
    EXPECT_EQ("/target-open.htm", WaitForRequest("/target-open.htm"));
    EXPECT_TRUE(WaitUntil([&]() { return Page()->title() == "Target open"; }));
    const QWidgetList listTop = QApplication::topLevelWidgets();
    EXPECT_EQ(1, std::count_if(listTop.begin(), listTop.end(), [](QWidget *p) { return p->isVisible(); }))
        << "no window besides the test's";
}

TEST_F(WebPageTest, F12OpensTheDeveloperTools)
{
    ASSERT_TRUE(Open(PeerUrl("/main.htm")));
    m_pWindow->activateWindow();
    QWidget *pFocus = Cef()->View()->focusProxy();
    ASSERT_NE(nullptr, pFocus);
    pFocus->setFocus();
    QTest::qWait(200);
    // Xvfb runs no window manager: the key goes to the window given the focus.
    EXPECT_EQ(0, RunCommand(QString("xdotool windowfocus --sync %1 key F12").arg(m_pWindow->winId())));
    ASSERT_TRUE(WaitUntil([&]() { return Page()->DevToolsView() != nullptr; }));
    QString strIds;
    EXPECT_TRUE(WaitUntil([&]() { return RunCommand("xdotool search --name '^DevTools$'", &strIds) == 0; }));
    EXPECT_FALSE(strIds.trimmed().isEmpty());
    EXPECT_EQ(Page(), Page()->DevToolsView()->page()->inspectedPage());
    Screenshot(Page()->DevToolsView(), "webpage-devtools.png");
}

TEST_F(WebPageTest, EscapeLeavesFullScreen)
{
    ASSERT_TRUE(Open(PeerUrl("/fullscreen.htm")));
    QWidget *pFocus = Cef()->View()->focusProxy();
    ASSERT_NE(nullptr, pFocus);
    // A real click: pages may ask for full screen only on a user's action.
    QTest::mouseClick(pFocus, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    ASSERT_TRUE(WaitUntil([&]() { return Page()->IsFullScreen(); })) << "the page did not enter full screen";
    EXPECT_TRUE(WaitUntil([&]() { return RunScript(Page(), "document.webkitFullscreenElement !== null").toBool(); }));
    QTest::keyClick(pFocus, Qt::Key_Escape);
    EXPECT_FALSE(Page()->IsFullScreen());
    EXPECT_TRUE(WaitUntil([&]() { return RunScript(Page(), "document.webkitFullscreenElement === null").toBool(); }));
}

TEST_F(WebPageTest, FailedLoadShowsTheClientsOwnPageWithoutTheQuery)
{
    QTcpServer tClosed;
    ASSERT_TRUE(tClosed.listen(QHostAddress::LocalHost, 0));
    const quint16 wClosed = tClosed.serverPort();
    tClosed.close();
    const QString strUrl = QString("http://127.0.0.1:%1/cordecklogin.htm?session=SECRET&ki=KEY").arg(wClosed);
    ASSERT_TRUE(Open(strUrl));
    ASSERT_TRUE(WaitUntil([&]() { return Page()->url().scheme() == "data"; }));
    EXPECT_TRUE(WaitUntil([&]() { return Page()->title() == "无法打开设备的网页"; })) << Page()->title().toStdString();
    EXPECT_EQ("设备拒绝了连接", RunScript(Page(), "document.getElementById('reason').textContent").toString());
    EXPECT_EQ(QString("http://127.0.0.1:%1/cordecklogin.htm").arg(wClosed),
              RunScript(Page(), "document.getElementById('url').textContent").toString());
    EXPECT_EQ("net::ERR_CONNECTION_REFUSED", RunScript(Page(), "document.getElementById('code').textContent").toString());
    const QString strText = PageText();
    EXPECT_FALSE(strText.contains("SECRET")) << strText.toStdString();
    EXPECT_FALSE(m_pPane->WebView()->ShowsRecorderPage());
    Screenshot(m_pWindow, "webpage-error.png");
}

TEST_F(WebPageTest, ErrorAnswerOfTheRecorderIsShownAsSent)
{
    // The peer's own 404 page, as an HTTP server sends it.
    ASSERT_TRUE(Open(PeerUrl("/no-such-page.htm")));
    EXPECT_EQ("/no-such-page.htm", WaitForRequest("/no-such-page.htm"));
    EXPECT_EQ(PeerUrl("/no-such-page.htm"), Page()->url().toString());
    EXPECT_EQ("Error response", Page()->title());
    EXPECT_TRUE(PageText().contains("404")) << PageText().toStdString();
    EXPECT_TRUE(m_pPane->WebView()->ShowsRecorderPage());
    Screenshot(m_pWindow, "webpage-recorder-404.png");
}

TEST_F(WebPageTest, UntrustedCertificateIsRefused)
{
    QTemporaryDir tDir;
    ASSERT_EQ(0, RunCommand(QString("cd '%1' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem "
                                    "-days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null")
                                .arg(tDir.path())));
    QTcpServer tFree;
    ASSERT_TRUE(tFree.listen(QHostAddress::LocalHost, 0));
    const quint16 wPort = tFree.serverPort();
    tFree.close();
    QProcess tServer;
    tServer.setWorkingDirectory(tDir.path());
    tServer.start("openssl", {"s_server", "-accept", QString("127.0.0.1:%1").arg(wPort), "-cert", "cert.pem", "-key",
                              "key.pem", "-www"});
    ASSERT_TRUE(WaitUntil([&]() { return RunCommand(QString("ss -ltnH 'sport = :%1' | grep -q .").arg(wPort)) == 0; }));
    ASSERT_TRUE(Open(QString("https://127.0.0.1:%1/").arg(wPort)));
    ASSERT_TRUE(WaitUntil([&]() { return Page()->url().scheme() == "data"; }));
    EXPECT_EQ("设备的证书不受信任", RunScript(Page(), "document.getElementById('reason').textContent").toString());
    const QString strText = PageText();
    EXPECT_TRUE(strText.contains(QString("https://127.0.0.1:%1/").arg(wPort))) << strText.toStdString();
    EXPECT_TRUE(strText.contains("net::ERR_CERT_")) << strText.toStdString();
    EXPECT_FALSE(strText.contains("s_server")) << "the server's page was shown";
    tServer.kill();
    tServer.waitForFinished(3000);
}

}  // namespace
