/*
 * The local WebSocket bridge: the recorder's own web pages, open in a
 * browser on this computer, ask the running client for its version and
 * connection state and hand it a login, over ws://127.0.0.1:18900.
 */
#ifndef SCENARA_WEBSOCKETSERVER_H
#define SCENARA_WEBSOCKETSERVER_H

#include <QObject>
#include <QString>
#include <QWebSocketProtocol>

#include "netsdklogin.h"

class QWebSocket;
class QWebSocketServer;

Q_DECLARE_METATYPE(TNetLoginInfo)

enum { WEBSOCKET_BRIDGE_PORT = 18900 };

class CWebsocketServer : public QObject {
    Q_OBJECT
public:
    // The process's bridge, made on the first call (on the GUI thread).
    static CWebsocketServer *GetInstance();

    // Listens on 127.0.0.1:18900 unless already listening; true.
    bool Start();
    // As Start on another port (0: any free one); tests run several bridges.
    bool StartOnPort(quint16 wPort);
    // The port listened on, 0 when none.
    quint16 ServerPort() const;
    // How long a login request lets other events run before it asks the main
    // window to log in (3000 ms; tests shorten it).
    void SetLoginWaitMs(int nMs) { m_nLoginWaitMs = nMs; }

signals:
    // The main window logs in on it, inside the emit.
    void SignalWebLoginReq(TNetLoginInfo tLoginInfo);

public slots:
    void OnNewConnection();
    void OnClosed();
    void OnServerError(QWebSocketProtocol::CloseCode closeCode);
    void OnClientDisconnected();
    void OnClientTextMessageReceived(QString strMsg);

private:
    CWebsocketServer();

    void AnswerConnectState(QWebSocket *pSocket);
    void AnswerLogin(QWebSocket *pSocket, const QByteArray &byteMsg);
    void AnswerResult(QWebSocket *pSocket, const char *szName, int nCode);
    static void Send(QWebSocket *pSocket, const char *szText);

    QWebSocketServer *m_pServer = nullptr;
    int m_nLoginWaitMs = 3000;
};

#endif
