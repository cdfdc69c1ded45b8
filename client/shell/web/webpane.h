/*
 * The web configuration tab: the recorder's own web pages in the embedded
 * browser, opened already logged in through an encrypted session parameter.
 */
#ifndef SCENARA_WEBPANE_H
#define SCENARA_WEBPANE_H

#include <QWidget>

#include "netsdklogin.h"

class CWaitDlg;
class CWebViewWidget;

class CWebPane : public QWidget {
    Q_OBJECT
public:
    explicit CWebPane(QWidget *pParent = nullptr);

    // The main window calls these as its web tab is shown and left.
    void EnterPage();
    void LeavePage();

    CWebViewWidget *WebView() const { return m_pWebView; }

public slots:
    // The recorder's login page with the session's credentials.
    void CallWebCfg();
    // The recorder's main page, after every login.
    void RefreshWebCfg();

    // "http[s]://address:port" of the session's recorder; false when an IPv6
    // address has no text form.
    static bool RecorderBase(const TNetLoginInfo &tInfo, QString &strBase);

private:
    void Load(const QString &strUrl);

    CWebViewWidget *m_pWebView;
    CWaitDlg *m_pWaitDlg;
    bool m_bEntered = false;
};

#endif
