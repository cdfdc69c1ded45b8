/*
 * Downloads one URL at a time into a file and reports progress, completion or an HTTP error by
 * signals. Download opens the file and sends the request, the progress slot writes arriving data,
 * and the finished slot closes the file and either reports the result or calls Download again for
 * a redirect. The slots find their reply through sender(), so they work only when a reply's signal
 * invokes them. All transfers of an object share m_tFile, so a new download has to wait for the
 * previous one to finish.
 */
#include "httpdownloader.h"

#include <stdlib.h>

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>

#include "clientlog.h"

namespace {
// The system's authorities plus what the SDK's trust settings name.
QSslConfiguration TrustConfiguration()
{
    QSslConfiguration tConf = QSslConfiguration::defaultConfiguration();
    tConf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tConf.setProtocol(QSsl::SecureProtocols);
    // Starts from the default authorities, so the two environment variables can only add
    // certificates. An unset or empty variable adds nothing.
    QList<QSslCertificate> listCa = tConf.caCertificates();
    const char *szFile = getenv("CORVALINK_CA_FILE");
    if (szFile != nullptr && szFile[0] != '\0') {
        listCa += QSslCertificate::fromPath(QString::fromLocal8Bit(szFile), QSsl::Pem);
    }
    const char *szDir = getenv("CORVALINK_CA_DIR");
    if (szDir != nullptr && szDir[0] != '\0') {
        listCa += QSslCertificate::fromPath(QString::fromLocal8Bit(szDir) + "/*", QSsl::Pem,
                                            QSslCertificate::PatternSyntax::Wildcard);
    }
    tConf.setCaCertificates(listCa);
    return tConf;
}
}  // namespace

CHttpDownloader::CHttpDownloader(QObject *pParent) : QObject(pParent)
{
    m_pManager = new QNetworkAccessManager(this);
    // Requests go straight to the host, even where a system proxy is configured.
    m_pManager->setProxy(QNetworkProxy::NoProxy);
}

CHttpDownloader::~CHttpDownloader()
{
    if (m_tFile.isOpen()) {
        m_tFile.close();
    }
    // Deleted here while the members still exist; left to the QObject parent, it would go only
    // after m_tFile was destroyed.
    delete m_pManager;
}

bool CHttpDownloader::Download(QString strUrl, QString strFullPath)
{
    SCENARA_LOG(4, "strUrl=%s,strFullPath=%s \n", strUrl.toUtf8().constData(), strFullPath.toUtf8().constData());
    if (m_setUrls.contains(strUrl)) {
        return false;
    }
    // The map leads from a redirect target to the URL first asked for. This refuses a second
    // request for that first URL while one of its targets is still being fetched.
    for (auto it = m_mapRedirect.constBegin(); it != m_mapRedirect.constEnd(); ++it) {
        if (it.value() == strUrl && m_setUrls.contains(it.key())) {
            return false;
        }
    }
    if (m_tFile.isOpen()) {
        m_tFile.close();
    }
    m_tFile.setFileName(strFullPath);
    // Opening truncates an existing file at once, before any answer has come. It happens before
    // the URL is noted, so a failed open does not leave the URL marked as running.
    if (!m_tFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    m_setUrls.insert(strUrl);
    QNetworkRequest tRequest{QUrl(strUrl)};
    tRequest.setSslConfiguration(TrustConfiguration());
    // Redirects are followed here, so each hop is seen and kept in the map.
    tRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *pReply = m_pManager->get(tRequest);
    // Keeps the exact text that was put into m_setUrls, so the finished slot removes the same key
    // even if QUrl writes the address differently.
    pReply->setProperty("url", strUrl);
    connect(pReply, SIGNAL(finished()), this, SLOT(OnHttpGetRspFinished()));
    connect(pReply, SIGNAL(downloadProgress(qint64, qint64)), this, SLOT(OnHttpGetRspProgress(qint64, qint64)));
    connect(pReply, SIGNAL(errorOccurred(QNetworkReply::NetworkError)), this,
            SLOT(OnError(QNetworkReply::NetworkError)));
    return true;
}

void CHttpDownloader::OnHttpGetRspProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    auto *pReply = qobject_cast<QNetworkReply *>(sender());
    // Only a file of announced length is taken: Qt reports the length it
    // counted at the end of an unannounced one, which is no promise. An
    // error page is not the file either.
    if (pReply == nullptr || bytesTotal <= 0 || !pReply->header(QNetworkRequest::ContentLengthHeader).isValid() ||
        pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200 ||
        pReply->header(QNetworkRequest::ContentTypeHeader).toString() == "text/html") {
        return;
    }
    if (m_tFile.isOpen()) {
        // readAll returns only what has arrived since the last read, so the pieces are appended in
        // order, while bytesReceived is the running total.
        m_tFile.write(pReply->readAll());
    }
    emit SignalDownloadProgress(bytesReceived, bytesTotal);
}

void CHttpDownloader::OnHttpGetRspFinished()
{
    auto *pReply = qobject_cast<QNetworkReply *>(sender());
    if (pReply == nullptr) {
        return;
    }
    const QString strUrl = pReply->property("url").toString();
    const int nStatus = pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString strTarget = pReply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl().toString();
    // Taken out before the redirect handling below, which calls Download and checks this set.
    m_setUrls.remove(strUrl);
    // The reply is still emitting its signal and is read further down, so its deletion is left to
    // the event loop.
    pReply->deleteLater();
    // The next hop writes to the same path, and Download truncates the file again when it opens
    // it.
    const QString strPath = m_tFile.fileName();
    m_tFile.close();
    if (nStatus == 200) {
        emit SignalDownloadDone();
        return;
    }
    if (nStatus == 301 || nStatus == 302) {
        if (strTarget.isEmpty()) {
            return;
        }
        // A target may be relative: "c" seen from "/a/b" becomes "/a/c".
        const QString strTargetUrl = pReply->url().resolved(QUrl(strTarget)).toString();
        // Carries the first URL along the chain: when A leads to B and B to C, both B and C map to
        // A.
        m_mapRedirect.insert(strTargetUrl, m_mapRedirect.value(strUrl, strUrl));
        // A hop that cannot start (a loop back into the chain) fails the download.
        if (!Download(strTargetUrl, strPath)) {
            emit SignalHttpError(nStatus);
        }
        return;
    }
    // Other statuses end here, 303 and 307 included. Without any HTTP answer the status attribute
    // is missing and the value sent is 0.
    emit SignalHttpError(nStatus);
}

// Only logs, because Qt emits finished after this signal and that slot does the clean-up.
void CHttpDownloader::OnError(QNetworkReply::NetworkError eCode)
{
    auto *pReply = qobject_cast<QNetworkReply *>(sender());
    SCENARA_LOG(4, "error=%d, error=%s\n", static_cast<int>(eCode),
                pReply != nullptr ? pReply->errorString().toUtf8().constData() : "");
}
