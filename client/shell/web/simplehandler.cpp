#include "simplehandler.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadItem>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// Addresses in traces and on screen lose their query: the login address
// carries the session and its key there.
QString Shown(const QUrl &tUrl)
{
    return tUrl.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}

}  // namespace

SimpleHandler::SimpleHandler(QObject *pParent) : QWebEnginePage(Profile(), pParent)
{
    settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    connect(this, &QWebEnginePage::loadStarted, this, &SimpleHandler::OnLoadStart);
    connect(this, &QWebEnginePage::loadFinished, this, &SimpleHandler::OnLoadEnd);
    connect(this, &QWebEnginePage::fullScreenRequested, this, &SimpleHandler::OnFullscreenModeChange);
    connect(this, &QWebEnginePage::titleChanged, this, &SimpleHandler::OnTitleChange);
    connect(profile(), &QWebEngineProfile::downloadRequested, this, &SimpleHandler::OnBeforeDownload);
}

SimpleHandler::~SimpleHandler()
{
    if (!m_pDevTools.isNull()) {
        setDevToolsPage(nullptr);
        delete m_pDevTools.data();
    }
}

QWebEngineProfile *SimpleHandler::Profile()
{
    static QWebEngineProfile *s_pProfile = nullptr;
    if (s_pProfile == nullptr) {
        const QString strPath = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
        s_pProfile = new QWebEngineProfile("scenara");
        s_pProfile->setPersistentStoragePath(strPath);
        s_pProfile->setCachePath(strPath + "/cache");
        s_pProfile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        // Page icons would be kept by page address.
        s_pProfile->settings()->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        s_pProfile->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    }
    return s_pProfile;
}

QString SimpleHandler::GetDataURI(const QString &strData, const QString &strMimeType)
{
    return "data:" + strMimeType + ";base64," +
           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(strData.toUtf8().toBase64())));
}

QWebEnginePage *SimpleHandler::createWindow(WebWindowType eType)
{
    qDebug() << "OnBeforePopup" << eType;
    // The new window's address loads in this page: the client has one view.
    return this;
}

bool SimpleHandler::acceptNavigationRequest(const QUrl &tUrl, NavigationType eType, bool bIsMainFrame)
{
    Q_UNUSED(eType);
    Q_UNUSED(bIsMainFrame);
    qDebug() << "req OnBeforeBrowse" << Shown(tUrl);
    emit SignalUrlChange(tUrl.toString());
    return true;
}

bool SimpleHandler::certificateError(const QWebEngineCertificateError &tError)
{
    qDebug() << ">>>>>>>>OnCertificateError<<<<" << tError.errorDescription();
    m_strCertError = tError.errorDescription();
    m_nCertError = static_cast<int>(tError.error());
    return false;
}

void SimpleHandler::OnLoadStart()
{
    qDebug() << "SimpleHandler::OnLoadStart";
    m_nLoading++;
}

void SimpleHandler::OnLoadEnd(bool bOk)
{
    qDebug() << "SimpleHandler::OnLoadEnd, ok" << bOk;
    m_nLoading = m_nLoading > 0 ? m_nLoading - 1 : 0;
    // Visited links are not kept: the login address would be among them.
    profile()->clearAllVisitedLinks();
    // A load that another navigation replaced ended as aborted: nothing to show.
    if (!bOk && m_nLoading == 0) {
        OnLoadError(requestedUrl());
    }
    m_strCertError.clear();
    m_nCertError = 0;
    emit SignalLoadEnd();
}

// The engine does not tell why a load failed, except for certificates; other
// failures show as the generic failure.
void SimpleHandler::OnLoadError(const QUrl &tFailedUrl)
{
    const QString strText = m_nCertError != 0 ? m_strCertError : QString("net::ERR_FAILED");
    const int nCode = m_nCertError != 0 ? m_nCertError : -2;
    const QString strPage = "<html><body bgcolor=\"white\"><h2>Failed to load URL " + Shown(tFailedUrl).toHtmlEscaped() +
                            " with error " + strText.toHtmlEscaped() + " (" + QString::number(nCode) +
                            ").</h2></body></html>";
    setUrl(QUrl(GetDataURI(strPage, "text/html")));
}

void SimpleHandler::OnFullscreenModeChange(QWebEngineFullScreenRequest tRequest)
{
    qDebug() << "OnFullscreenMode:" << tRequest.toggleOn();
    tRequest.accept();
    m_bFullScreen = tRequest.toggleOn();
}

void SimpleHandler::ExitFullScreen()
{
    if (!m_bFullScreen) {
        return;
    }
    m_bFullScreen = false;
    runJavaScript("{document.webkitExitFullscreen()}");
}

void SimpleHandler::OnTitleChange(const QString &strTitle)
{
    // Before a page names itself its title is its address.
    qDebug() << "name:" << strTitle.section('?', 0, 0);
}

void SimpleHandler::ShowDevTools()
{
    qDebug() << "VK_F12 RELEASE";
    if (m_pDevTools.isNull()) {
        m_pDevTools = new QWebEngineView;
        m_pDevTools->setAttribute(Qt::WA_DeleteOnClose);
        m_pDevTools->setWindowTitle("DevTools");
        m_pDevTools->resize(900, 600);
        setDevToolsPage(m_pDevTools->page());
    }
    m_pDevTools->show();
    m_pDevTools->raise();
}

void SimpleHandler::OnBeforeDownload(QWebEngineDownloadItem *pItem)
{
    if (pItem == nullptr || pItem->page() != this) {
        return;
    }
    qDebug() << "download id:" << pItem->id() << "url:" << Shown(pItem->url()) << "name:" << pItem->downloadFileName();
    const QString strProposed = QDir(pItem->downloadDirectory()).filePath(pItem->downloadFileName());
    const QString strPath = QFileDialog::getSaveFileName(view(), QString(), strProposed);
    if (strPath.isEmpty()) {
        pItem->cancel();
        return;
    }
    const QFileInfo tInfo(strPath);
    pItem->setDownloadDirectory(tInfo.absolutePath());
    pItem->setDownloadFileName(tInfo.fileName());
    connect(pItem, &QWebEngineDownloadItem::downloadProgress, this, [pItem](qint64 nReceived, qint64 nTotal) {
        qDebug() << "file:" << pItem->downloadDirectory() + "/" + pItem->downloadFileName() << " percent:%"
                 << (nTotal > 0 ? nReceived * 100 / nTotal : 0);
    });
    connect(pItem, &QWebEngineDownloadItem::finished, this, [pItem]() {
        if (pItem->state() == QWebEngineDownloadItem::DownloadCompleted) {
            qDebug() << "download done:" << pItem->downloadDirectory() + "/" + pItem->downloadFileName();
        }
    });
    pItem->accept();
}
