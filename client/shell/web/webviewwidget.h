/*
 * The web view of the web configuration page: the embedded browser, and in
 * the place of the other browser control an empty widget (not available on
 * this platform; nothing selects it).
 */
#ifndef SCENARA_WEBVIEWWIDGET_H
#define SCENARA_WEBVIEWWIDGET_H

#include <QWidget>

class CCefWebWidget;

class CWebViewWidget : public QWidget {
    Q_OBJECT
public:
    explicit CWebViewWidget(QWidget *pParent = nullptr);
    ~CWebViewWidget() override;

    // Once per program, before the first view loads: the browser's shared
    // profile. The engine's helper processes are programs of their own, so
    // this process never runs as one.
    static bool Init(int argc, char *argv[]);
    static bool Shutdown();

    void SetUseCef(bool bUse);
    void Navigate(QString strUrl);
    // The last finished load shows a page the recorder sent.
    bool ShowsRecorderPage() const;

    CCefWebWidget *CefWidget() const { return m_pCefWidget; }

signals:
    void SignalUrlChange(QString strUrl);
    void SignalLoadEnd();

private:
    bool m_bUseCef = false;
    QWidget *m_pAxWidget;
    CCefWebWidget *m_pCefWidget;
};

#endif
