/*
 * Decides what web pages may do inside the client and reports address changes and load ends
 * through signals. OnLoadStart and OnLoadEnd bracket a load; after a failed one a script asks the
 * page what went wrong, and either the recorder's error answer stays or a page from FailurePage
 * replaces it. The script answers later, so m_nLoading and m_qwLoadEnds tell whether another load
 * has started or ended meanwhile. A certificate error is stored when it is raised and used once
 * the load has failed.
 */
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
    // A user name or password written into the address goes too; path and fragment stay.
    return tUrl.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}

// What the engine's own page for a failed load names as the failure ("" on a
// page the recorder sent, an error answer included).
const char kFailureProbe[] =
    "location.protocol !== 'chrome-error:' ? '' : "
    "((window.loadTimeData && loadTimeData.data_ && loadTimeData.data_.errorCode) || 'ERR_FAILED')";

// The engine's failure words as the operator reads them.
QString FailureReason(const QString &strCode)
{
    static const struct {
        const char *szCode;
        const char *szReason;
    } s_atReasons[] = {
        {"ERR_CONNECTION_REFUSED", "设备拒绝了连接"},
        {"ERR_CONNECTION_TIMED_OUT", "连接设备超时"},
        {"ERR_TIMED_OUT", "连接设备超时"},
        {"ERR_CONNECTION_RESET", "连接被设备重置"},
        {"ERR_CONNECTION_CLOSED", "设备关闭了连接"},
        {"ERR_EMPTY_RESPONSE", "设备没有返回数据"},
        {"ERR_ADDRESS_UNREACHABLE", "无法到达设备地址"},
        {"ERR_NETWORK_UNREACHABLE", "网络不可达"},
        {"ERR_INTERNET_DISCONNECTED", "网络未连接"},
        {"ERR_NAME_NOT_RESOLVED", "无法解析设备地址"},
        {"ERR_SSL_PROTOCOL_ERROR", "HTTPS 连接失败"},
        {"ERR_CERT_", "设备的证书不受信任"},
        {"HTTP ERROR", "设备返回了错误且没有内容"},
    };
    // Matches by prefix and takes the first hit, so "ERR_CERT_" covers each certificate code and
    // "HTTP ERROR" any status after it. A new entry that is a prefix of another must stand after
    // the longer one.
    for (const auto &t : s_atReasons) {
        if (strCode.startsWith(QLatin1String(t.szCode))) {
            return QString::fromUtf8(t.szReason);
        }
    }
    return QString::fromUtf8("无法连接到设备");
}

// False for the client's own "data:" page, which is how a shown failure page is told from the
// recorder's.
bool IsRemote(const QUrl &tUrl)
{
    return tUrl.scheme() == QLatin1String("http") || tUrl.scheme() == QLatin1String("https");
}

}  // namespace

SimpleHandler::SimpleHandler(QObject *pParent) : QWebEnginePage(Profile(), pParent)
{
    // The engine's own page for a failed load names the failure; the client
    // reads it and shows its own page in its place.
    settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
    connect(this, &QWebEnginePage::loadStarted, this, &SimpleHandler::OnLoadStart);
    connect(this, &QWebEnginePage::loadFinished, this, &SimpleHandler::OnLoadEnd);
    connect(this, &QWebEnginePage::fullScreenRequested, this, &SimpleHandler::OnFullscreenModeChange);
    connect(this, &QWebEnginePage::titleChanged, this, &SimpleHandler::OnTitleChange);
    // The profile is shared, so this slot runs for downloads of other pages too and has to pick
    // out its own.
    connect(profile(), &QWebEngineProfile::downloadRequested, this, &SimpleHandler::OnBeforeDownload);
}

SimpleHandler::~SimpleHandler()
{
    if (!m_pDevTools.isNull()) {
        // Detached before the window is deleted, since the page being detached belongs to that
        // window.
        setDevToolsPage(nullptr);
        delete m_pDevTools.data();
    }
}

QWebEngineProfile *SimpleHandler::Profile()
{
    static QWebEngineProfile *s_pProfile = nullptr;
    // Made at the first call and kept for the life of the process, because a profile must outlive
    // the pages that use it.
    if (s_pProfile == nullptr) {
        const QString strPath = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
        // A profile with a name stores its data on disk, so the paths are set here before any page
        // is given it.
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
    // Base64 can contain '+', '/' and '=', which are escaped for use in an address: the text "a"
    // encodes as "YQ==" and comes out as "YQ%3D%3D".
    return "data:" + strMimeType + ";base64," +
           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(strData.toUtf8().toBase64())));
}

QString SimpleHandler::TraceUrl(const QUrl &tUrl)
{
    if (tUrl.scheme() == QLatin1String("data")) {
        // For an HTML page "data:text/html;base64," takes 22 of the 24 characters, so the trace
        // shows the type and almost nothing of the content.
        return tUrl.toString().left(24) + QStringLiteral("...");
    }
    return Shown(tUrl);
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
    qDebug() << "req OnBeforeBrowse" << TraceUrl(tUrl);
    // Sent before the load begins, for frames inside a page as well as for the page itself. The
    // signal carries the whole address, query included, unlike the trace above.
    emit SignalUrlChange(tUrl.toString());
    return true;
}

bool SimpleHandler::certificateError(const QWebEngineCertificateError &tError)
{
    qDebug() << ">>>>>>>>OnCertificateError<<<<" << tError.errorDescription();
    // Kept for the failed load that follows the refusal: the text becomes the detail on the
    // failure page, and a non-zero code marks the load as failed even if the script names no
    // reason.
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
    // Held at zero, so an end without a counted start cannot make the count negative.
    m_nLoading = m_nLoading > 0 ? m_nLoading - 1 : 0;
    m_qwLoadEnds++;
    // Visited links are not kept: the login address would be among them.
    profile()->clearAllVisitedLinks();
    // A load that another navigation replaced ended as aborted: nothing to show.
    if (bOk || m_nLoading != 0) {
        // When a second navigation starts before the first ends, the count goes to 2 and the
        // aborted end leaves 1. The flag is then false until the last load ends. A finished
        // failure page also gives false, as its address is not http or https.
        m_bRecorderPage = bOk && IsRemote(url());
        m_strCertError.clear();
        m_nCertError = 0;
        emit SignalLoadEnd();
        return;
    }
    // A failed load: an error answer of the recorder stays as it came; the
    // engine's page for a load that reached no answer gives way to ours.
    const QUrl tFailed = requestedUrl();
    // The script's answer arrives after this method has returned. By then the page may be deleted
    // or another load may have started or ended, so the pointer, this number and the loading count
    // are all checked before anything is shown.
    const quint64 qwEnd = m_qwLoadEnds;
    QPointer<SimpleHandler> pThis(this);
    runJavaScript(kFailureProbe, [pThis, tFailed, qwEnd](const QVariant &tCode) {
        if (pThis.isNull() || pThis->m_qwLoadEnds != qwEnd || pThis->m_nLoading != 0) {
            return;
        }
        const QString strCode = tCode.toString();
        // No failure code and no certificate error means the recorder itself sent the error page,
        // which stays.
        if (strCode.isEmpty() && pThis->m_nCertError == 0) {
            pThis->m_bRecorderPage = IsRemote(pThis->url());
            emit pThis->SignalLoadEnd();
            return;
        }
        pThis->OnLoadError(tFailed, strCode);
    });
}

// The page says in Chinese what failed and where, in the client's colours;
// the address without its query.
QString SimpleHandler::FailurePage(const QUrl &tFailedUrl, const QString &strCode, const QString &strDetail)
{
    // "ERR_TIMED_OUT" is shown as "net::ERR_TIMED_OUT"; "HTTP ERROR 500" stays as it is.
    const QString strShownCode = strCode.startsWith(QLatin1String("ERR_")) ? "net::" + strCode : strCode;
    QString strPage = QStringLiteral(
        "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"UTF-8\"><title>无法打开设备的网页</title>"
        "<style>body{margin:0;background:#F3F4F8;color:#1F2233;font-family:\"Microsoft Yahei\",\"Noto Sans CJK SC\","
        "sans-serif;font-size:14px}main{margin:64px auto;width:560px;padding:24px 32px;background:#FFFFFF;"
        "border:1px solid #E3E5EC;border-top:4px solid #3D77DA}h1{margin:0 0 16px;font-size:18px}"
        "th{text-align:left;font-weight:normal;color:#6B7084;padding:4px 16px 4px 0;vertical-align:top}"
        "td{padding:4px 0;word-break:break-all}p{color:#6B7084}</style></head><body><main>"
        "<h1 id=\"reason\">%1</h1><table><tr><th>地址</th><td id=\"url\">%2</td></tr>"
        "<tr><th>错误</th><td id=\"code\">%3</td></tr></table>"
        "<p>请检查设备的地址、端口和网络连接，然后重新打开“配置”页。</p></main></body></html>");
    const QString strError = strDetail.isEmpty() ? strShownCode : strShownCode + " (" + strDetail + ")";
    // All three values go in with one arg call, so a "%1" inside an address is not taken for a
    // placeholder. Each is escaped because it comes from outside and must show as text, not
    // markup.
    return strPage.arg(FailureReason(strCode).toHtmlEscaped(), Shown(tFailedUrl).toHtmlEscaped(),
                       strError.toHtmlEscaped());
}

void SimpleHandler::OnLoadError(const QUrl &tFailedUrl, const QString &strCode)
{
    // An empty code gets here only after a certificate error, so a certificate code stands in and
    // selects the matching reason. The page is built before the stored error is cleared.
    const QString strPage = FailurePage(tFailedUrl, strCode.isEmpty() ? QStringLiteral("ERR_CERT_INVALID") : strCode,
                                        m_strCertError);
    m_strCertError.clear();
    m_nCertError = 0;
    m_bRecorderPage = false;
    // This starts a load of its own, and the end of that load sends SignalLoadEnd; nothing is sent
    // from here.
    setUrl(QUrl(GetDataURI(strPage, "text/html")));
}

void SimpleHandler::OnFullscreenModeChange(QWebEngineFullScreenRequest tRequest)
{
    qDebug() << "OnFullscreenMode:" << tRequest.toggleOn();
    // Accepted for entering and for leaving alike; the flag then follows what the page asked for.
    tRequest.accept();
    m_bFullScreen = tRequest.toggleOn();
}

void SimpleHandler::ExitFullScreen()
{
    if (!m_bFullScreen) {
        return;
    }
    // Cleared before the script has run, so a second Escape already goes to the page.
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
    // The window deletes itself when closed, which empties the QPointer, so the next F12 makes a
    // new one. While it is open, the same window is brought to the front.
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
    // The dialog was dismissed, so the download is dropped.
    if (strPath.isEmpty()) {
        pItem->cancel();
        return;
    }
    const QFileInfo tInfo(strPath);
    // Folder and name have to be set before accept(), which starts the transfer.
    pItem->setDownloadDirectory(tInfo.absolutePath());
    pItem->setDownloadFileName(tInfo.fileName());
    connect(pItem, &QWebEngineDownloadItem::downloadProgress, this, [pItem](qint64 nReceived, qint64 nTotal) {
        // 512 of 2048 bytes gives 25; an unknown total gives 0 and avoids dividing by zero.
        qDebug() << "file:" << pItem->downloadDirectory() + "/" + pItem->downloadFileName() << " percent:%"
                 << (nTotal > 0 ? nReceived * 100 / nTotal : 0);
    });
    connect(pItem, &QWebEngineDownloadItem::finished, this, [pItem]() {
        // The signal also comes for cancelled and interrupted downloads, so the state is checked.
        if (pItem->state() == QWebEngineDownloadItem::DownloadCompleted) {
            qDebug() << "download done:" << pItem->downloadDirectory() + "/" + pItem->downloadFileName();
        }
    });
    pItem->accept();
}
