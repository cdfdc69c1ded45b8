/*
 * One file over HTTP(S) into a local file, following 301/302 redirects into
 * the same file. Servers are verified against the system's authorities and
 * the CA files the SDK's trust settings name.
 */
#ifndef SCENARA_HTTPDOWNLOADER_H
#define SCENARA_HTTPDOWNLOADER_H

#include <QFile>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QSet>
#include <QString>

class QNetworkAccessManager;

class CHttpDownloader : public QObject {
    Q_OBJECT
public:
    explicit CHttpDownloader(QObject *pParent = nullptr);
    ~CHttpDownloader() override;

    // False when the URL (or the start of its redirect chain) is still being
    // fetched or the file cannot be written.
    bool Download(QString strUrl, QString strFullPath);

signals:
    // The HTTP status, or 0 for a failure below HTTP (connection, TLS).
    void SignalHttpError(int nCode);
    void SignalDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void SignalDownloadDone();

public slots:
    void OnHttpGetRspFinished();
    void OnHttpGetRspProgress(qint64 bytesReceived, qint64 bytesTotal);
    void OnError(QNetworkReply::NetworkError eCode);

private:
    QNetworkAccessManager *m_pManager;
    QFile m_tFile;
    QSet<QString> m_setUrls;
    // Redirect target -> the first address of its chain.
    QMap<QString, QString> m_mapRedirect;
};

#endif
