/*
 * The client's main window: a frameless title bar with the four tabs (live
 * view, playback, the recorder's web settings, local settings) over the page
 * stack, and the reactions to login, logout, lost connections and logins that
 * the recorder's web pages hand over. Its constructor starts the client's
 * services.
 */
#ifndef SCENARA_MAINWND_H
#define SCENARA_MAINWND_H

#include <QMainWindow>
#include <QString>

#include "netsdklogin.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class CCheckUpgradeThread;
class CLocalConfig;
class CLoginDlg;
class CPlayback;
class CPreview;
class CUpgradeDlg;
class CUserInfoButton;
class CWebPane;

enum { MAINWND_TAB_PREVIEW = 0, MAINWND_TAB_PLAYBACK = 1, MAINWND_TAB_WEBCFG = 2, MAINWND_TAB_LOCALCFG = 3 };

class CMainWnd : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainWnd(QWidget *pParent = nullptr);
    ~CMainWnd() override;

    void ShowLoginDlg();
    void AutoLogin();
    void CallWebCfg();
    void SwitchTab();
    // Shows the window in front, with the login dialog over it when open.
    void BringToFront();
    // The process ends: the pages stop playing and the window goes away (the
    // session ends with the data manager's Shutdown).
    void PrepareExit();

    int CurTab() const { return m_nCurTab; }
    CLoginDlg *LoginDlg() const { return m_pLoginDlg; }
    // How long a web login waits for the old session to drop (tests shorten it).
    void SetLogoutWaitMs(int nMs) { m_nLogoutWaitMs = nMs; }

public slots:
    void OnTabClick();
    void OnBtnLocalCfgClick();
    void OnMinWindows();
    void OnMaxWindows();
    void OnClose();
    void OnLogout();
    void OnWebLoginRequest(TNetLoginInfo tLoginInfo);
    void OnDisconnected();
    void OnLoginFinish();
    void OnHasNewVersion(QString strVer, QString strDownUrl);

protected:
    bool eventFilter(QObject *pObject, QEvent *pEvent) override;
    void closeEvent(QCloseEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;
    void mousePressEvent(QMouseEvent *pEvent) override;
    void mouseReleaseEvent(QMouseEvent *pEvent) override;
    void mouseMoveEvent(QMouseEvent *pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *pEvent) override;

private:
    void BuildForm();
    void CreatePages();
    void InitTabs();
    void InitLayout();
    void UpdateMaxButton();
    void ToggleMaximized();
    // Resets the live-view or playback page, whichever is current.
    void ResetCurrentPage();
    // Resets the live view when another tab is current and it would be kept.
    void ResetHiddenPreview();
    void PrepareLoginDlg();
    bool InToolBar(const QPoint &tGlobal) const;

    QWidget *centralWidget_ = nullptr;
    QWidget *m_widgetMainToolBar;
    QLabel *m_labelLogo;
    QWidget *m_widgetTab;
    QPushButton *m_btnPreview;
    QPushButton *m_btnPlayback;
    QPushButton *m_btnCfg;
    QWidget *m_widgetExit;
    QPushButton *m_btnLocalCfg;
    QLabel *m_labelSeparate;
    QPushButton *m_btnMin;
    QPushButton *m_btnMax;
    QPushButton *m_btnExit;
    QStackedWidget *m_stackedMain;

    int m_nDragX = 0;
    int m_nDragY = 0;
    bool m_bDragging = false;

    int m_nCurTab = MAINWND_TAB_PREVIEW;
    int m_nLastTab = MAINWND_TAB_PREVIEW;
    bool m_bMaximized = false;
    bool m_bWebLoging = false;
    bool m_bClosing = false;
    bool m_bAutoCheckUpgrade = false;
    bool m_bLogout = false;
    int m_nLogoutWaitMs = 10000;

    CLoginDlg *m_pLoginDlg = nullptr;
    CPreview *m_pPreview = nullptr;
    CPlayback *m_pPlayback = nullptr;
    CWebPane *m_pWebPane = nullptr;
    CLocalConfig *m_pLocalConfig = nullptr;
    CUserInfoButton *m_pUserInfoButton = nullptr;
    CCheckUpgradeThread *m_pCheckUpgradeThread = nullptr;
    CUpgradeDlg *m_pUpgradeDlg = nullptr;
};

#endif
