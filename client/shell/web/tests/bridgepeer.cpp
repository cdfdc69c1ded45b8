/*
 * Plays the web page's side of a bridge conversation by driving two outside tools, the Python
 * client and openssl. AskBridge launches the client through StartBridgeClient, pumps events until
 * it exits and hands back its output, from which AnswerElem can pick one value. LoginDoc builds a
 * request whose SessionId comes from OpensslSessionId, with Hex preparing the key and vector.
 */
#include "bridgepeer.h"

#include <regex>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include "clienttestenv.h"
#include "testpaths.h"

void StartBridgeClient(QProcess &tProc, quint16 wPort, const QString &strOrigin, const QString &strMsg)
{
    QStringList listArgs{QString::fromStdString(SourcePath("client/shell/web/tests/bridge_client.py")), "--port",
                         QString::number(wPort), "--message", strMsg};
    if (!strOrigin.isEmpty()) {
        listArgs << "--origin" << strOrigin;
    }
    // Debian's interpreter, which has python3-websockets.
    tProc.start("/usr/bin/python3", listArgs);
}

QString AskBridge(quint16 wPort, const QString &strOrigin, const QString &strMsg)
{
    QProcess tProc;
    StartBridgeClient(tProc, wPort, strOrigin, strMsg);
    QElapsedTimer tTimer;
    tTimer.start();
    // Short slices alternate between this thread's events and the child process; one long blocking
    // wait would keep a bridge in this thread from answering.
    while (tProc.state() != QProcess::NotRunning && tTimer.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        tProc.waitForFinished(5);
    }
    if (tProc.state() != QProcess::NotRunning) {
        tProc.kill();
        tProc.waitForFinished(2000);
        return QString();
    }
    const QByteArray byteErr = tProc.readAllStandardError();
    if (!byteErr.isEmpty()) {
        printf("bridge client: %s\n", byteErr.constData());
    }
    return QString::fromUtf8(tProc.readAllStandardOutput());
}

std::string AnswerElem(const QString &strAnswer, const char *szName)
{
    const std::string strText = strAnswer.toStdString();
    const std::regex tElem(std::string("<") + szName + ">([^<]*)</" + szName + ">");
    std::smatch m;
    return std::regex_search(strText, m, tElem) ? m[1].str() : "<none>";
}

static std::string Hex(const std::string &str)
{
    static const char s_achDigits[] = "0123456789abcdef";
    std::string strHex;
    // The unsigned type keeps both indexes within 0 to 15: byte 0xe9 gives 14 and 9, so "e9".
    for (unsigned char c : str) {
        strHex += s_achDigits[c >> 4];
        strHex += s_achDigits[c & 15];
    }
    return strHex;
}

std::string OpensslSessionId(const std::string &strPwd, const std::string &strPassword)
{
    if (strPwd.size() < 16) {
        return "c2hvcnQ=";  // a page with too short a key text sends something all the same
    }
    const std::string strKey = strPwd.substr(0, 16);
    // With 24 characters the key takes 0 to 15 and the vector 8 to 23; with exactly 16 they are
    // equal.
    const std::string strIv = strPwd.substr(strPwd.size() - 16);
    QString strOut;
    // The multi-argument arg() substitutes in one pass, so a "%2" inside the password stays as
    // typed.
    RunCommand(QString("printf '%s' '%1' | openssl enc -aes-128-cbc -K %2 -iv %3 -a -A")
                   .arg(QString::fromStdString(strPassword), QString::fromStdString(Hex(strKey)),
                        QString::fromStdString(Hex(strIv))),
               &strOut);
    return strOut.trimmed().toStdString();
}

std::string LoginDoc(const TLoginReq &tReq)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SetLoginInfoReq><IpAddr>" + tReq.strIpAddr +
           "</IpAddr><Port>" + std::to_string(tReq.nPort) + "</Port><EnableHttps>" +
           (tReq.bHttps ? "true" : "false") + "</EnableHttps><UserName>" + tReq.strUser + "</UserName><Pwd>" +
           tReq.strPwd + "</Pwd><SessionId>" + OpensslSessionId(tReq.strPwd, tReq.strPassword) +
           "</SessionId></SetLoginInfoReq>";
}
