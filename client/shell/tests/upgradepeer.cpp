/*
 * Runs upgrade_peer.py as a child process and talks to it through a temporary folder, where
 * routes.json goes in and requests.log comes out. The constructor writes an empty route table
 * before it starts the child, because that path is on its command line. The first line the child
 * prints is taken as its port; without one m_nPort stays 0 and IsUp() is false.
 */
#include "upgradepeer.h"

#include <QFile>
#include <QJsonDocument>

#include "testpaths.h"

CUpgradePeer::CUpgradePeer(const QString &strCert, const QString &strKey) : m_bTls(!strCert.isEmpty())
{
    SetRoutes(QJsonObject());
    QStringList listArgs = {QString::fromStdString(SourcePath("client/shell/tests/upgrade_peer.py")),
                            m_tDir.path() + "/routes.json", m_tDir.path() + "/requests.log"};
    if (m_bTls) {
        listArgs << "--cert" << strCert << "--key" << strKey;
    }
    m_tProcess.start("/usr/bin/python3", listArgs);
    if (m_tProcess.waitForStarted(10000) && m_tProcess.waitForReadyRead(20000)) {
        m_nPort = m_tProcess.readLine().trimmed().toInt();
    }
}

CUpgradePeer::~CUpgradePeer()
{
    // Closing standard input comes first; a child that is still running five seconds later is
    // killed.
    m_tProcess.closeWriteChannel();
    if (!m_tProcess.waitForFinished(5000)) {
        m_tProcess.kill();
        m_tProcess.waitForFinished(5000);
    }
}

QString CUpgradePeer::BaseUrl() const
{
    return QString("%1://127.0.0.1:%2").arg(m_bTls ? "https" : "http").arg(m_nPort);
}

void CUpgradePeer::SetRoutes(const QJsonObject &tRoutes)
{
    QFile tFile(m_tDir.path() + "/routes.json.tmp");
    tFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    tFile.write(QJsonDocument(tRoutes).toJson());
    tFile.close();
    // The JSON is complete before it gets its final name. QFile::rename() does not overwrite, so
    // the old file has to go first.
    QFile::remove(m_tDir.path() + "/routes.json");
    tFile.rename(m_tDir.path() + "/routes.json");
}

QString CUpgradePeer::PutFile(const QString &strName, const QByteArray &byteContent)
{
    const QString strPath = m_tDir.path() + "/" + strName;
    QFile tFile(strPath);
    tFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    tFile.write(byteContent);
    return strPath;
}

QStringList CUpgradePeer::Requests() const
{
    QFile tFile(m_tDir.path() + "/requests.log");
    if (!tFile.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(tFile.readAll()).split('\n', Qt::SkipEmptyParts);
}

QByteArray UpdateIniGbk(const QString &strVer, const QString &strNote)
{
    const QString strText = QString("[FILE_VER]\r\nFILE_VER=%1\r\n[Log]\r\nLog_cn=%2\r\n").arg(strVer, strNote);
    QProcess tIconv;
    tIconv.start("iconv", {"-f", "UTF-8", "-t", "GBK"});
    tIconv.waitForStarted(5000);
    tIconv.write(strText.toUtf8());
    // iconv reads until end of input, so it would not finish while this channel is open.
    tIconv.closeWriteChannel();
    tIconv.waitForFinished(5000);
    return tIconv.readAllStandardOutput();
}
