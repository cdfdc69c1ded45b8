// The upgrade tests' download servers (upgrade_peer.py) as child processes.
#ifndef SCENARA_UPGRADEPEER_H
#define SCENARA_UPGRADEPEER_H

#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class CUpgradePeer {
public:
    // With a certificate and key, the server speaks HTTPS.
    explicit CUpgradePeer(const QString &strCert = QString(), const QString &strKey = QString());
    ~CUpgradePeer();

    bool IsUp() const { return m_nPort != 0; }
    QString BaseUrl() const;
    // Serves nothing but these routes from now on.
    void SetRoutes(const QJsonObject &tRoutes);
    // A file in the peer's folder with this content; its path.
    QString PutFile(const QString &strName, const QByteArray &byteContent);
    // The paths requested so far, in order.
    QStringList Requests() const;

private:
    QTemporaryDir m_tDir;
    QProcess m_tProcess;
    int m_nPort = 0;
    bool m_bTls;
};

// An update description file in GBK, as the makers publish it.
QByteArray UpdateIniGbk(const QString &strVer, const QString &strNote);

#endif
