/*
 * Runs a WebSocket server on the loopback address and answers the XML requests of web pages. Each
 * text message is logged with its secrets masked, matched by the request name it contains, and
 * passed to the answering method, which replies on the same socket. Connection state and login
 * depend on the page's origin as well as on the data manager's login state. A login request keeps
 * its slot busy while other events run, then emits a signal and reports the state found
 * afterwards. The slots find their socket through sender(), so they work only when called by a
 * socket's signal.
 */
#include "websocketserver.h"

#include <string.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include "cgixml.h"
#include "clientlog.h"
#include "commonfunc.h"
#include "datamgr.h"
#include "weborigin.h"

namespace {

// These names are searched for anywhere in the message, and two of them also serve as the name in
// a result answer.
const char kVersionReq[] = "GetVersionReq";
const char kConnectStateReq[] = "GetConnectStateReq";
const char kLoginReq[] = "SetLoginInfoReq";

// The session's recorder as an address text.
QString SessionAddress(const TNetLoginInfo &tInfo)
{
    if (tInfo.eIpVersion != 0) {
        char ach[64];
        // An address without a text form becomes an empty string, which OriginIsHost refuses,
        // leaving the configured list as the one way in.
        return inet_ntop_ex(ADDR_FAMILY_IPV6, tInfo.abyIPv6, ach, sizeof(ach)) != nullptr ? QString(ach) : QString();
    }
    std::string str;
    IpV4ToString(str, tInfo.dwIPv4);
    return QString(str.c_str());
}

}  // namespace

CWebsocketServer *CWebsocketServer::GetInstance()
{
    // The object is not deleted, so no destructor of it runs at exit, when the application object
    // may be gone.
    static CWebsocketServer *s_pInstance = new CWebsocketServer;
    return s_pInstance;
}

CWebsocketServer::CWebsocketServer()
{
    // Queued connections copy their arguments through the registered type, so the login record
    // needs this to travel in one.
    qRegisterMetaType<TNetLoginInfo>("TNetLoginInfo");
}

bool CWebsocketServer::Start()
{
    return StartOnPort(WEBSOCKET_BRIDGE_PORT);
}

bool CWebsocketServer::StartOnPort(quint16 wPort)
{
    // The server object is made once; a second call returns here, whatever port it asks for.
    if (m_pServer != nullptr) {
        return true;
    }
    m_pServer = new QWebSocketServer("scenara", QWebSocketServer::NonSecureMode, this);
    connect(m_pServer, SIGNAL(newConnection()), this, SLOT(OnNewConnection()));
    connect(m_pServer, SIGNAL(closed()), this, SLOT(OnClosed()));
    connect(m_pServer, SIGNAL(serverError(QWebSocketProtocol::CloseCode)), this,
            SLOT(OnServerError(QWebSocketProtocol::CloseCode)));
    // LocalHost limits the server to connections from this computer. ServerPort() tells whether
    // listening worked and, for port 0, which port was given.
    if (!m_pServer->listen(QHostAddress::LocalHost, wPort)) {
        SCENARA_LOG(2, "listen port=%d failed: %s\n", wPort, qPrintable(m_pServer->errorString()));
    }
    return true;
}

quint16 CWebsocketServer::ServerPort() const
{
    return m_pServer != nullptr && m_pServer->isListening() ? m_pServer->serverPort() : 0;
}

void CWebsocketServer::OnNewConnection()
{
    QWebSocket *pSocket = m_pServer->nextPendingConnection();
    if (pSocket == nullptr) {
        return;
    }
    connect(pSocket, SIGNAL(disconnected()), this, SLOT(OnClientDisconnected()));
    connect(pSocket, SIGNAL(textMessageReceived(QString)), this, SLOT(OnClientTextMessageReceived(QString)));
    SCENARA_LOG(2, "client addr=%s, port=%d\n", qPrintable(pSocket->peerAddress().toString()), pSocket->peerPort());
}

void CWebsocketServer::OnClosed()
{
    SCENARA_LOG(2, "server close...\n");
}

void CWebsocketServer::OnServerError(QWebSocketProtocol::CloseCode closeCode)
{
    SCENARA_LOG(2, "server closeCode=%d\n", static_cast<int>(closeCode));
}

void CWebsocketServer::OnClientDisconnected()
{
    SCENARA_LOG(2, "client disconnected...\n");
    if (QWebSocket *pSocket = qobject_cast<QWebSocket *>(sender())) {
        // The slot runs inside the socket's own signal, so the deletion has to wait until control
        // is back in the event loop.
        pSocket->deleteLater();
    }
}

void CWebsocketServer::OnClientTextMessageReceived(QString strMsg)
{
    const QByteArray byteMsg = strMsg.toUtf8();
    SCENARA_LOG(2, "strMsg=%s\n", Cgi::MaskSecrets(byteMsg.toStdString()).c_str());
    QWebSocket *pSocket = qobject_cast<QWebSocket *>(sender());
    if (pSocket == nullptr) {
        return;
    }
    // The order decides when a message contains several names: one with both the version and the
    // login name gets the version answer.
    if (strMsg.contains(kVersionReq)) {
        char achAnswer[CGI_ANSWER_LEN];
        if (Cgi::BuildXmlVersionReq(achAnswer, sizeof(achAnswer))) {
            Send(pSocket, achAnswer);
        }
    } else if (strMsg.contains(kConnectStateReq)) {
        AnswerConnectState(pSocket);
    } else if (strMsg.contains(kLoginReq)) {
        AnswerLogin(pSocket, byteMsg);
    } else {
        AnswerResult(pSocket, byteMsg.constData(), CGI_RESULT_UNKNOWN_REQ);
    }
}

// The session's recorder and user go only to that recorder's own pages.
void CWebsocketServer::AnswerConnectState(QWebSocket *pSocket)
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    TNetLoginInfo tInfo;
    pMgr->GetLoginInfo(&tInfo);
    const bool bLogin = pMgr->IsLogin();
    if (!bLogin) {
        // Without a login there is nothing to protect: the zeroed record carries no address or
        // user, so any origin may have this answer.
        memset(&tInfo, 0, sizeof(tInfo));
    } else if (!OriginIsHost(pSocket->origin(), SessionAddress(tInfo)) && !OriginIsListed(pSocket->origin())) {
        SCENARA_LOG(2, "%s refused to origin %s\n", kConnectStateReq, qPrintable(pSocket->origin()));
        AnswerResult(pSocket, kConnectStateReq, CGI_RESULT_UNKNOWN_REQ);
        return;
    }
    char achAnswer[CGI_ANSWER_LEN];
    // When the answer cannot be built, nothing is sent.
    if (Cgi::BuildXmlGetConnectStateReq(achAnswer, sizeof(achAnswer), bLogin, tInfo)) {
        Send(pSocket, achAnswer);
    }
}

// A login is taken only from a page of the recorder it names, so that no
// other page can move the client to a recorder of its choice.
void CWebsocketServer::AnswerLogin(QWebSocket *pSocket, const QByteArray &byteMsg)
{
    TNetLoginInfo tInfo;
    std::string strIpAddr;
    // Parsing comes before the origin check because the address to compare with is in the message
    // itself.
    if (!Cgi::ParseXml(byteMsg.constData(), &tInfo, &strIpAddr)) {
        AnswerResult(pSocket, kLoginReq, CGI_RESULT_PARSE_FAILED);
        return;
    }
    const QString strOrigin = pSocket->origin();
    if (!OriginIsHost(strOrigin, QString::fromStdString(strIpAddr)) && !OriginIsListed(strOrigin)) {
        SCENARA_LOG(2, "%s refused to origin %s\n", kLoginReq, qPrintable(strOrigin));
        // The parsed record is wiped on refusal as well as after use.
        memset(&tInfo, 0, sizeof(tInfo));
        AnswerResult(pSocket, kLoginReq, CGI_RESULT_UNKNOWN_REQ);
        return;
    }
    // The socket may go while other events run.
    QPointer<QWebSocket> pGuard(pSocket);
    // Sleeps between events; the tick wakes the loop at least every 100 ms.
    QTimer tTick;
    tTick.start(100);
    QElapsedTimer tWait;
    tWait.start();
    // With 3000 ms and a 100 ms tick, the loop normally ends by about 3100 ms, later if an event
    // handler takes long. A wait of 0 skips it. Other messages can be handled in here, so this
    // method may be entered again before it returns.
    while (tWait.elapsed() < m_nLoginWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    tTick.stop();
    // The login has to happen inside this emit, because IsLogin() is read right after it; with a
    // queued connection the answer would show the state from before the login.
    emit SignalWebLoginReq(tInfo);
    memset(&tInfo, 0, sizeof(tInfo));
    // A page that closed its socket during the wait gets no answer, but its login request has
    // still been carried out.
    if (!pGuard.isNull()) {
        AnswerResult(pGuard.data(), kLoginReq,
                     CDataMgr::GetInstance()->IsLogin() ? CGI_RESULT_SUCCESS : CGI_RESULT_LOGIN_FAILED);
    }
}

void CWebsocketServer::AnswerResult(QWebSocket *pSocket, const char *szName, int nCode)
{
    char achAnswer[CGI_ANSWER_LEN];
    if (Cgi::BuildXmlResponse(achAnswer, sizeof(achAnswer), szName, static_cast<uint32_t>(nCode))) {
        Send(pSocket, achAnswer);
    }
}

void CWebsocketServer::Send(QWebSocket *pSocket, const char *szText)
{
    // The text must be zero-terminated UTF-8; it leaves as one text message.
    pSocket->sendTextMessage(QString::fromUtf8(szText));
}
