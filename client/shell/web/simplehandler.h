/*
 * The embedded browser's page: what the client decides about the recorder's
 * web pages (new windows, certificates, downloads, full screen, load errors)
 * and the signals the web view passes on.
 */
#ifndef SCENARA_SIMPLEHANDLER_H
#define SCENARA_SIMPLEHANDLER_H

#include <QPointer>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

class QWebEngineDownloadItem;
class QWebEngineProfile;

class SimpleHandler : public QWebEnginePage {
    Q_OBJECT
public:
    explicit SimpleHandler(QObject *pParent = nullptr);
    ~SimpleHandler() override;

    // The profile every page of the client shares: storage under the data
    // location, the HTTP cache in memory only (the login address carries the
    // password and its key).
    static QWebEngineProfile *Profile();

    bool IsFullScreen() const { return m_bFullScreen; }
    // Leaves the page's full-screen mode as the Escape key does.
    void ExitFullScreen();
    // The developer tools of this page in a window of their own, "DevTools".
    void ShowDevTools();
    QWebEngineView *DevToolsView() const { return m_pDevTools.data(); }

    // "data:" + mime type + ";base64," + the percent-encoded Base64 of the text.
    static QString GetDataURI(const QString &strData, const QString &strMimeType);
    // An address as traces show it: without its query (the login address
    // carries the session and its key there), a "data:" address cut short.
    static QString TraceUrl(const QUrl &tUrl);

    // The last finished load shows a page of the recorder (its answer, an
    // error answer included), not the client's page for a failed load.
    bool ShowsRecorderPage() const { return m_bRecorderPage; }
    // The client's own page for a load that failed, in Chinese.
    static QString FailurePage(const QUrl &tFailedUrl, const QString &strCode, const QString &strDetail);

signals:
    void SignalUrlChange(QString strUrl);
    void SignalLoadEnd();

protected:
    QWebEnginePage *createWindow(WebWindowType eType) override;
    bool acceptNavigationRequest(const QUrl &tUrl, NavigationType eType, bool bIsMainFrame) override;
    bool certificateError(const QWebEngineCertificateError &tError) override;

private slots:
    void OnLoadStart();
    void OnLoadEnd(bool bOk);
    void OnFullscreenModeChange(QWebEngineFullScreenRequest tRequest);
    void OnTitleChange(const QString &strTitle);
    void OnBeforeDownload(QWebEngineDownloadItem *pItem);

private:
    void OnLoadError(const QUrl &tFailedUrl, const QString &strCode);

    bool m_bFullScreen = false;
    int m_nLoading = 0;
    QString m_strCertError;
    int m_nCertError = 0;
    QPointer<QWebEngineView> m_pDevTools;
    bool m_bRecorderPage = false;
    // Counts load ends, so a late look at a failed load can tell it is stale.
    quint64 m_qwLoadEnds = 0;
};

#endif
