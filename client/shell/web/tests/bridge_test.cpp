// The local WebSocket bridge with a Python WebSocket client in the part of a
// recorder's web page: requests found inside any text, answers and their
// error codes, the Origin check, the login handed to the main window, what
// the log keeps of a request, and where the bridge listens.
#include <arpa/inet.h>
#include <stdio.h>
#include <string.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <QThread>

#include "bridgepeer.h"
#include "clientlogin.h"
#include "clienttestenv.h"
#include "datamgr.h"
#include "localcfg.h"
#include "netsdk.h"
#include "recsim_suite.h"
#include "testpaths.h"
#include "ulx/debuglog.h"
#include "websocketserver.h"

namespace {

// Compared whole, so it also fixes the printer's layout: tabs for indents and an empty line at the
// end.
const char kVersionAnswer[] = "<GetVersionResp>\n\t<Version>8.1.7.842800(2023-07-15)</Version>\n</GetVersionResp>\n\n";

// Every line of the client's log module goes to a file the test reads.
class CBridgeLogFile {
public:
    CBridgeLogFile()
    {
        m_strPath = m_tDir.path() + "/scenara.log";
        // Registered before its record is fetched, since the settings below are written straight
        // into that record.
        DebugLogRegist(DEBUGLOG_MOD_SCENARA, "scenara", "scenaralog");
        TDebugLogModule *ptMod = DebugLogModule(DEBUGLOG_MOD_SCENARA);
        ptMod->dwForward = 0;
        ptMod->dwFileFlag = 1;
        ptMod->nFileLevel = 6;
        ptMod->dwFileSizeMB = 16;
        snprintf(ptMod->achFilePath, sizeof(ptMod->achFilePath), "%s", qPrintable(m_strPath));
    }
    std::string Text() const
    {
        QFile tFile(m_strPath);
        // A file that does not exist yet reads as empty text, so a test may poll before the first
        // line is written.
        return tFile.open(QIODevice::ReadOnly) ? tFile.readAll().toStdString() : std::string();
    }

private:
    QTemporaryDir m_tDir;
    QString m_strPath;
};

// The process's bridge on a free port, with a short login wait.
class BridgeTest : public ::testing::Test {
protected:
    // The server is one object for the whole process, so it is set up once per suite. Port 0 lets
    // the system choose a free port, which Port() then reports, and the login wait is cut to 50 ms
    // to keep the tests quick.
    static void SetUpTestSuite()
    {
        EnsureQtApp();
        s_pDocs = new CScopedDocuments;
        s_pLog = new CBridgeLogFile;
        CWebsocketServer::GetInstance()->StartOnPort(0);
        CWebsocketServer::GetInstance()->SetLoginWaitMs(50);
    }
    static void TearDownTestSuite()
    {
        delete s_pLog;
        delete s_pDocs;
    }
    // A server that is not listening reports port 0; stopping here avoids a row of misleading
    // failures from clients that cannot connect.
    void SetUp() override { ASSERT_NE(0, Port()) << "the bridge does not listen"; }

    static quint16 Port() { return CWebsocketServer::GetInstance()->ServerPort(); }
    static QString Ask(const QString &strOrigin, const std::string &strMsg)
    {
        return AskBridge(Port(), strOrigin, QString::fromStdString(strMsg));
    }

    static inline CScopedDocuments *s_pDocs = nullptr;
    // One log file serves the whole suite, so lines of earlier tests are still in it when a later
    // test reads it.
    static inline CBridgeLogFile *s_pLog = nullptr;
};

TEST_F(BridgeTest, VersionRequestFoundAnywhereWinsOverTheOthers)
{
    // The first text is no XML at all, and the last holds all three request names at once. The
    // origin belongs to a foreign page, which shows that the version is given to any page.
    for (const char *szMsg : {"hello GetVersionReq world", "<GetVersionReq/>",
                              "<SetLoginInfoReq><GetConnectStateReq/><GetVersionReq/></SetLoginInfoReq>"}) {
        EXPECT_EQ(kVersionAnswer, Ask("http://elsewhere.example", szMsg).toStdString()) << szMsg;
    }
}

TEST_F(BridgeTest, UnknownTextComesBackWhole)
{
    const QString strAnswer = Ask("", "<Hello a=\"1\">what & why</Hello>");
    // The whole message returns as the text of requrl, with its markup escaped by the XML printer.
    EXPECT_EQ("<response>\n\t<requrl>&lt;Hello a=&quot;1&quot;&gt;what &amp; why&lt;/Hello&gt;</requrl>\n"
              "\t<errorcode>1</errorcode>\n\t<describe>Unknown request</describe>\n</response>\n\n",
              strAnswer.toStdString());
    // The answer is one 512-byte text: a longer one is cut.
    const QString strLong = Ask("", std::string(700, 'x'));
    // 700 characters do not fit: 511 remain beside the closing zero of the 512-byte buffer, and
    // the closing tags are lost.
    EXPECT_EQ(511, strLong.size());
    EXPECT_TRUE(strLong.startsWith("<response>\n\t<requrl>xxxx")) << strLong.left(40).toStdString();
}

TEST_F(BridgeTest, LoginRequestsThatDoNotParseGetErrorcode2)
{
    TLoginReq tShort;
    // One character below CGI_PWD_MIN_LEN, the longest text that must still be refused.
    tShort.strPwd = "0123456789abcde";  // 15 characters
    std::string strNoPwd = LoginDoc(TLoginReq());
    // Cuts the whole element out; the 6 is the length of "</Pwd>".
    strNoPwd.erase(strNoPwd.find("<Pwd>"), strNoPwd.find("</Pwd>") + 6 - strNoPwd.find("<Pwd>"));
    QSignalSpy tSpy(CWebsocketServer::GetInstance(), &CWebsocketServer::SignalWebLoginReq);
    // Each text contains the word SetLoginInfoReq, so the bridge takes it for a login, but parsing
    // fails for a different reason each time: broken XML, the word only as text and not as an
    // element, a short Pwd, and no Pwd.
    for (const std::string &strMsg :
         {std::string("SetLoginInfoReq <unclosed"), std::string("<Other>SetLoginInfoReq</Other>"), LoginDoc(tShort),
          strNoPwd}) {
        const QString strAnswer = Ask("http://127.0.0.1", strMsg);
        EXPECT_EQ("SetLoginInfoReq", AnswerElem(strAnswer, "requrl")) << strMsg;
        EXPECT_EQ("2", AnswerElem(strAnswer, "errorcode")) << strMsg;
        EXPECT_EQ("Parsing xml failed", AnswerElem(strAnswer, "describe")) << strMsg;
    }
    // A request that does not parse must never reach the main window.
    EXPECT_EQ(0, tSpy.count());
}

TEST_F(BridgeTest, LoginFromAPageOfAnotherHostIsRefused)
{
    QSignalSpy tSpy(CWebsocketServer::GetInstance(), &CWebsocketServer::SignalWebLoginReq);
    const std::string strDoc = LoginDoc(TLoginReq());  // names 127.0.0.1
    // No origin, an opaque one, another name, a neighbouring address, the right host under a wrong
    // scheme, and a name that merely begins with the right host. The last would pass a comparison
    // by prefix.
    for (const char *szOrigin : {"", "null", "http://evil.example", "http://127.0.0.2", "ftp://127.0.0.1",
                                 "http://127.0.0.1.evil.example"}) {
        const QString strAnswer = Ask(szOrigin, strDoc);
        EXPECT_EQ("SetLoginInfoReq", AnswerElem(strAnswer, "requrl")) << szOrigin;
        // A refused login gets the same code as an unknown request, not the code of a failed
        // login.
        EXPECT_EQ("1", AnswerElem(strAnswer, "errorcode")) << szOrigin;
    }
    EXPECT_EQ(0, tSpy.count());

    // An origin that the settings list is let through; its login finds no slot here.
    CLocalCfgDataMgr::GetInstance()->SetGroupValue("System", "weborigins",
                                                   "http://other.example https://portal.example:8443/");
    // Code 3 shows that the origin check was passed, as the login itself then fails. The listed
    // entry ends in a slash and the origin does not, yet they match; the same host without its
    // port is refused.
    EXPECT_EQ("3", AnswerElem(Ask("https://portal.example:8443", strDoc), "errorcode"));
    EXPECT_EQ("1", AnswerElem(Ask("https://portal.example", strDoc), "errorcode"));
    // The settings object is shared by the process, so the list is emptied again for the tests
    // that follow.
    CLocalCfgDataMgr::GetInstance()->SetGroupValue("System", "weborigins", "");
    EXPECT_EQ(1, tSpy.count());
}

TEST_F(BridgeTest, BracketedIpv6LoginReachesTheSignalDecrypted)
{
    TLoginReq tReq;
    tReq.strIpAddr = "[fe80::1]";
    tReq.nPort = 8443;
    tReq.bHttps = true;
    tReq.strUser = "operator";
    tReq.strPassword = "Sixteen+Chars#16-and-more";  // only 16 bytes fit the record
    // With 32 characters the key and the vector come from separate halves, so a mix-up of the two
    // would show.
    tReq.strPwd = "Q2w3E4r5T6y7U8i9O0p1A2s3D4f5G6h7";
    QSignalSpy tSpy(CWebsocketServer::GetInstance(), &CWebsocketServer::SignalWebLoginReq);
    // The origin spells the address differently from the request, in capitals and with an extra
    // zero group. It must still count as the same host, which a plain text comparison would miss.
    const QString strAnswer = Ask("https://[FE80:0::1]:8443", LoginDoc(tReq));
    EXPECT_EQ("3", AnswerElem(strAnswer, "errorcode")) << "no session without a main window";
    ASSERT_EQ(1, tSpy.count());
    const TNetLoginInfo tInfo = tSpy.at(0).at(0).value<TNetLoginInfo>();
    // The address fe80::1 written out as its 16 bytes in network order.
    const uint8_t abyWant[16] = {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_NE(0u, tInfo.eIpVersion);
    EXPECT_EQ(0, memcmp(abyWant, tInfo.abyIPv6, 16));
    // The record holds the port in network byte order, so the expected value is converted as well.
    EXPECT_EQ(htons(8443), tInfo.wPort);
    EXPECT_EQ(1u, tInfo.bEnableHttps);
    EXPECT_STREQ("operator", tInfo.szUserName);
    EXPECT_STREQ("Sixteen+Chars#16", tInfo.szPassword);
}

TEST_F(BridgeTest, LogKeepsNoKeyOrPassword)
{
    TLoginReq tReq;
    const std::string strDoc = LoginDoc(tReq);
    const std::string strSessionId = OpensslSessionId(tReq.strPwd, tReq.strPassword);
    Ask("http://127.0.0.1", strDoc);
    // Here SessionId is never closed, so the mask has to run to the end of the message.
    Ask("http://127.0.0.1", "<SetLoginInfoReq><Pwd>" + tReq.strPwd + "</Pwd><SessionId>" + strSessionId);
    const std::string strLog = s_pLog->Text();
    EXPECT_NE(std::string::npos, strLog.find("<Pwd>***</Pwd><SessionId>***</SessionId>")) << strLog;
    // The line break straight after the asterisks proves that nothing of the unclosed text was
    // left behind.
    EXPECT_NE(std::string::npos, strLog.find("<Pwd>***</Pwd><SessionId>***\n")) << strLog;
    // Searches for pieces of the key, the vector and the encrypted password, so that a partly
    // masked value fails too.
    EXPECT_EQ(std::string::npos, strLog.find(tReq.strPwd.substr(0, 8))) << strLog;
    EXPECT_EQ(std::string::npos, strLog.find(tReq.strPwd.substr(16))) << strLog;
    EXPECT_EQ(std::string::npos, strLog.find(strSessionId.substr(0, 12))) << strLog;
    // The other fields must stay readable, which shows that the mask did not swallow the whole
    // request.
    EXPECT_NE(std::string::npos, strLog.find("<UserName>admin</UserName>")) << strLog;
}

TEST_F(BridgeTest, WithoutSessionAnyPageLearnsOnlyIdle)
{
    const QString strAnswer = Ask("http://elsewhere.example", "<GetConnectStateReq/>");
    // An empty value is printed as a self-closing element, hence "<UserName/>".
    EXPECT_EQ("<GetConnectStateResp>\n\t<State>idle</State>\n\t<IpAddr>0.0.0.0</IpAddr>\n\t<UserName/>\n"
              "</GetConnectStateResp>\n\n",
              strAnswer.toStdString());
}

// While a login request waits, other requests are answered. The wait runs
// the events of this thread, so the test acts from a timer: once the login
// is in its wait it asks for the version, and ends the wait once answered.
TEST_F(BridgeTest, OtherRequestsRunWhileALoginWaits)
{
    CWebsocketServer *pServer = CWebsocketServer::GetInstance();
    // Ten minutes, far longer than the test may run, so the login cannot finish by itself before
    // the version is answered.
    pServer->SetLoginWaitMs(600000);
    QSignalSpy tSpy(pServer, &CWebsocketServer::SignalWebLoginReq);
    // Remembers where the log ends now; the search below starts there and skips the login requests
    // of earlier tests.
    const size_t nLogStart = s_pLog->Text().size();
    QProcess tLogin;
    QProcess tVersion;
    bool bVersionAsked = false;
    // -1 stands for "not answered yet" and keeps the second branch of the poll from running twice.
    int nSignalsAtVersion = -1;
    QString strVersion;
    QTimer tPoll;
    QObject::connect(&tPoll, &QTimer::timeout, [&]() {
        // The logged request is the sign that the login has arrived at the bridge, so the version
        // request surely comes after it.
        if (!bVersionAsked && s_pLog->Text().find("<SetLoginInfoReq>", nLogStart) != std::string::npos) {
            StartBridgeClient(tVersion, Port(), "", "GetVersionReq");
            bVersionAsked = true;
        } else if (bVersionAsked && nSignalsAtVersion < 0 && tVersion.state() == QProcess::NotRunning) {
            strVersion = QString::fromUtf8(tVersion.readAllStandardOutput());
            // Still 0 if the login was waiting when the version answer came, which is what the
            // test has to prove.
            nSignalsAtVersion = tSpy.count();
            // The test relies on the new value also ending the wait that is already running;
            // otherwise the loop below would give up after 60 seconds.
            pServer->SetLoginWaitMs(50);
        }
    });
    tPoll.start(20);
    StartBridgeClient(tLogin, Port(), "http://127.0.0.1", QString::fromStdString(LoginDoc(TLoginReq())));
    QElapsedTimer tTimer;
    tTimer.start();
    while (tLogin.state() != QProcess::NotRunning && tTimer.elapsed() < 60000) {
        // Waiting has to run the event loop, because the bridge and the poll timer both live in
        // this thread.
        QTest::qWait(20);
    }
    tPoll.stop();
    // Set again for the case that the poll never got that far; the server outlives this test and
    // would keep the ten minutes.
    pServer->SetLoginWaitMs(50);
    EXPECT_TRUE(bVersionAsked);
    EXPECT_EQ(kVersionAnswer, strVersion.toStdString());
    EXPECT_EQ(0, nSignalsAtVersion) << "the version came after the login's wait";
    EXPECT_EQ(1, tSpy.count());
    EXPECT_EQ("3", AnswerElem(QString::fromUtf8(tLogin.readAllStandardOutput()), "errorcode"));
}

// The main window's part: capabilities, login, the session into the data
// manager (the pages that its login-finished notice builds are not here).
class CMainWndLogin : public QObject {
public:
    CMainWndLogin()
    {
        // This object is the connection's context, so the slot is gone once the fixture holding it
        // is destroyed.
        connect(CWebsocketServer::GetInstance(), &CWebsocketServer::SignalWebLoginReq, this,
                [this](TNetLoginInfo tInfo) { OnWebLoginRequest(tInfo); });
    }
    void OnWebLoginRequest(TNetLoginInfo tInfo)
    {
        TConnectParm tParm;
        memset(&tParm, 0, sizeof(tParm));
        // Any non-zero version in the login record is treated as IPv6. Both address forms are
        // copied, and the version tells which one counts.
        tParm.tIpAddr.eIpVersion = tInfo.eIpVersion != 0 ? NET_IP_VERSION_V6 : NET_IP_VERSION_V4;
        tParm.tIpAddr.dwIPv4 = tInfo.dwIPv4;
        memcpy(tParm.tIpAddr.abyIPv6, tInfo.abyIPv6, 16);
        tParm.tIpAddr.wPort = tInfo.wPort;
        tParm.bEnableHttps = tInfo.bEnableHttps;
        TNetNvrCap tCap;
        memset(&tCap, 0, sizeof(tCap));
        // The capabilities are asked for first; if that fails, no login is tried and the error
        // stays in m_nResult.
        m_nResult = NET_GetNvrCapEx(tParm, &tCap);
        if (m_nResult != 0) {
            return;
        }
        uint32_t dwHandle = 0;
        m_nResult = NET_LoginEx(tInfo, &dwHandle, nullptr);
        // An existing login to the same recorder counts as success, and its session is stored like
        // a new one.
        if (m_nResult != 0 && m_nResult != ERR_NET_ALREADY_LOGIN) {
            return;
        }
        CDataMgr *pMgr = CDataMgr::GetInstance();
        pMgr->SetDevCap(&tCap);
        pMgr->SetLoginHandle(dwHandle);
        pMgr->SetLoginInfo(&tInfo);
    }
    // -1 until a request arrives, so a login that was never asked for is not mistaken for success,
    // which is 0.
    int m_nResult = -1;
};

class BridgeLoginTest : public CRecSimSuite<> {
protected:
    // The simulated recorder runs before the client library starts, and the teardown stops them in
    // reverse order.
    static void SetUpTestSuite()
    {
        EnsureQtApp();
        s_pDocs = new CScopedDocuments;
        StartRecorder();
        StartClientSdk();
        CWebsocketServer::GetInstance()->StartOnPort(0);
        CWebsocketServer::GetInstance()->SetLoginWaitMs(50);
    }
    static void TearDownTestSuite()
    {
        StopClientSdk();
        StopRecorder();
        delete s_pDocs;
    }
    void SetUp() override
    {
        ASSERT_TRUE(RecorderReady());
        ASSERT_NE(0, CWebsocketServer::GetInstance()->ServerPort());
    }
    // Logs out after each test, since the session is kept in a process-wide object and would
    // otherwise be seen by the next one.
    void TearDown() override
    {
        CDataMgr *pMgr = CDataMgr::GetInstance();
        if (pMgr->IsLogin()) {
            NET_Logout(pMgr->GetLoginHandle());
            pMgr->SetLoginHandle(0);
        }
    }
    QString Ask(const QString &strOrigin, const std::string &strMsg)
    {
        return AskBridge(CWebsocketServer::GetInstance()->ServerPort(), strOrigin, QString::fromStdString(strMsg));
    }
    // The recorder's port is known only at run time, so the request and the page's origin both
    // take it from there.
    TLoginReq Req() const
    {
        TLoginReq tReq;
        tReq.nPort = s_pRec->Port();
        return tReq;
    }
    QString PageOrigin() const { return QString("http://127.0.0.1:%1").arg(s_pRec->Port()); }

    // The test framework makes a new fixture for each test, so each starts with a fresh receiver
    // and m_nResult at -1.
    CMainWndLogin m_tMainWnd;
    static inline CScopedDocuments *s_pDocs = nullptr;
};

TEST_F(BridgeLoginTest, LoginFromTheRecordersPageHoldsTheSession)
{
    const QString strAnswer = Ask(PageOrigin(), LoginDoc(Req()));
    EXPECT_EQ("0", AnswerElem(strAnswer, "errorcode")) << strAnswer.toStdString();
    EXPECT_EQ("success", AnswerElem(strAnswer, "describe"));
    EXPECT_EQ(0, m_tMainWnd.m_nResult);
    ASSERT_TRUE(CDataMgr::GetInstance()->IsLogin());
    TNetLoginInfo tInfo;
    CDataMgr::GetInstance()->GetLoginInfo(&tInfo);
    EXPECT_STREQ("admin", tInfo.szUserName);
    EXPECT_EQ(htons(s_pRec->Port()), tInfo.wPort);
    // Proves that the session came from a real exchange with the recorder and not from data left
    // in the client.
    EXPECT_FALSE(s_pRec->Requests("/nvrcgi/system/Login").empty()) << "the recorder saw no login";

    // The session's recorder may see the state, no other page.
    const QString strState = Ask(PageOrigin(), "<GetConnectStateReq/>");
    EXPECT_EQ("connected", AnswerElem(strState, "State"));
    EXPECT_EQ("127.0.0.1", AnswerElem(strState, "IpAddr"));
    EXPECT_EQ("admin", AnswerElem(strState, "UserName"));
    // With a session open, a page from another host gets the refusal with its request's name and
    // learns neither address nor user.
    const QString strRefused = Ask("http://127.0.0.9", "<GetConnectStateReq/>");
    EXPECT_EQ("GetConnectStateReq", AnswerElem(strRefused, "requrl"));
    EXPECT_EQ("1", AnswerElem(strRefused, "errorcode"));
}

TEST_F(BridgeLoginTest, WrongPasswordGivesErrorcode3)
{
    TLoginReq tReq = Req();
    // Properly encrypted but wrong: the request parses and reaches the recorder, so the answer is
    // code 3 and not 2.
    tReq.strPassword = "Wrong@9876";
    const QString strAnswer = Ask(PageOrigin(), LoginDoc(tReq));
    EXPECT_EQ("3", AnswerElem(strAnswer, "errorcode")) << strAnswer.toStdString();
    EXPECT_EQ("Login failed", AnswerElem(strAnswer, "describe"));
    EXPECT_NE(0, m_tMainWnd.m_nResult);
    EXPECT_FALSE(CDataMgr::GetInstance()->IsLogin());
}

// The bridge of the program itself: 127.0.0.1:18900 and nothing wider.
TEST(BridgePort, ListensOnLoopback18900Only)
{
    EnsureQtApp();
    // Other client tests running beside this one hold the fixed port for a while.
    for (int i = 0; i < 600; ++i) {
        QString strHeld;
        // The command lists listening TCP sockets without a heading, so empty output means the
        // port is free. 600 rounds with pauses of 100 ms wait about a minute at least.
        if (RunCommand("ss -ltnH 'sport = :18900'", &strHeld) == 0 && strHeld.trimmed().isEmpty()) {
            break;
        }
        QThread::msleep(100);
    }
    CWebsocketServer::GetInstance()->Start();
    ASSERT_EQ(18900, CWebsocketServer::GetInstance()->ServerPort()) << "port 18900 taken by another process?";
    QString strOut;
    ASSERT_EQ(0, RunCommand("ss -ltnH 'sport = :18900'", &strOut));
    const QStringList listLines = strOut.split('\n', Qt::SkipEmptyParts);
    // Without this check an empty list would skip the loop below and the test would pass without
    // looking at anything.
    ASSERT_FALSE(listLines.isEmpty());
    for (const QString &strLine : listLines) {
        // The local address is the fourth column, index 3. value() gives an empty string for a
        // shorter line, which fails the comparison instead of crashing.
        EXPECT_EQ("127.0.0.1:18900", strLine.split(' ', Qt::SkipEmptyParts).value(3)) << strLine.toStdString();
    }
    EXPECT_EQ(kVersionAnswer, AskBridge(18900, "", "GetVersionReq").toStdString());
}

// The login request lets three seconds of other events pass before the login.
TEST(BridgeWait, LoginStartsAfterThreeSecondsRealTime)
{
    EnsureQtApp();
    CScopedDocuments tDocs;
    CWebsocketServer *pServer = CWebsocketServer::GetInstance();
    pServer->StartOnPort(0);
    pServer->SetLoginWaitMs(3000);
    QElapsedTimer tTimer;
    // Stays -1 if the signal never comes, and the lower bound below then fails.
    qint64 nAt = -1;
    // Declared after the timer and the result, so it is destroyed first and takes the connection
    // with it. The server lives on and must not call a lambda that refers to variables already
    // gone.
    QObject tReceiver;
    QObject::connect(pServer, &CWebsocketServer::SignalWebLoginReq, &tReceiver,
                     [&](TNetLoginInfo) { nAt = tTimer.elapsed(); });
    // Started before the client, so the time measured includes the client's start and cannot be
    // shorter than the wait itself. The upper bound of 20 seconds leaves room for a slow machine.
    tTimer.start();
    AskBridge(pServer->ServerPort(), "http://127.0.0.1", QString::fromStdString(LoginDoc(TLoginReq())));
    EXPECT_GE(nAt, 3000);
    EXPECT_LT(nAt, 20000);
}

}  // namespace
