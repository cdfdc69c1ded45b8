/*
 * Looks for a newer client: the update description from the package address
 * the recorder advertises, else from the recorder itself, else from the
 * makers' address; ends at the first answer, the last failure, or the time
 * limit.
 */
#ifndef SCENARA_CHECKUPGRADETHREAD_H
#define SCENARA_CHECKUPGRADETHREAD_H

#include <QString>
#include <QThread>

#include "netsdk.h"

class CHttpDownloader;
class QEventLoop;

class CCheckUpgradeThread : public QThread {
    Q_OBJECT
public:
    explicit CCheckUpgradeThread(QObject *pParent = nullptr);
    ~CCheckUpgradeThread() override;

    // The settings folder's copy of the description file.
    static QString LocalIniPath();

signals:
    void SignalHasNewVersion(QString strVer, QString strDownUrl);
    void SignalNoNewVersion();

public slots:
    void OnDownloadDone();
    void OnStartDownloadDev();
    void OnStartDownloadWebsite();

protected:
    void run() override;

private:
    void CheckVersion();
    void QuitLoop();

    QString m_strLocalIni;
    QString m_strDownUrl;
    bool m_bHasNewVersion = false;
    TNetPlugInfo m_tPlugInfo;
    CHttpDownloader *m_pWebsiteDownloader = nullptr;
    CHttpDownloader *m_pPackageDownloader = nullptr;
    CHttpDownloader *m_pDevDownloader = nullptr;
    QEventLoop *m_pLoop = nullptr;
};

#endif
