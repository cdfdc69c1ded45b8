// A recorder's web page as the bridge's tests play it: the Python WebSocket
// client, login requests and their SessionId made by the openssl tool.
#ifndef SCENARA_BRIDGEPEER_H
#define SCENARA_BRIDGEPEER_H

#include <string>

#include <QString>

class QProcess;

// Starts the client that sends strMsg; its answer is its standard output.
void StartBridgeClient(QProcess &tProc, quint16 wPort, const QString &strOrigin, const QString &strMsg);
// Sends strMsg with the Origin strOrigin (none when empty) to the bridge on
// wPort and returns the answer, "" when none came. Events of this thread run
// meanwhile, so a bridge living here can answer.
QString AskBridge(quint16 wPort, const QString &strOrigin, const QString &strMsg);
// The text of the answer's first element of that name, "<none>" when absent.
std::string AnswerElem(const QString &strAnswer, const char *szName);
// The password encrypted as a page does it: AES-128-CBC with the key and
// vector cut from the Pwd text, Base64, by `openssl enc`.
std::string OpensslSessionId(const std::string &strPwd, const std::string &strPassword);

struct TLoginReq {
    std::string strIpAddr = "127.0.0.1";
    int nPort = 80;
    bool bHttps = false;
    std::string strUser = "admin";
    std::string strPassword = "Demo@1234";
    std::string strPwd = "k3Y9aQ1zXc7VbN2mLp0Rt8Ws";  // 24 characters: key and vector overlap
};
// The request document with SessionId made by OpensslSessionId.
std::string LoginDoc(const TLoginReq &tReq);

#endif
