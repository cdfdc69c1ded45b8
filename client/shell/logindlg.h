/*
 * The login dialog: address, port, user and password, checked and handed to
 * the login thread; the remembered login (the password in the desktop
 * keyring); and the list of devices that the LAN search finds.
 */
#ifndef SCENARA_LOGINDLG_H
#define SCENARA_LOGINDLG_H

#include <QString>

#include "basedlg.h"
#include "loginthread.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class CSearchDevHelper;
class CWaitDlg;

class CLoginDlg : public CBaseDlg {
    Q_OBJECT
public:
    explicit CLoginDlg(QWidget *pParent = nullptr);
    ~CLoginDlg() override;

    // Unless auto-login is set, clears user name and password.
    void ResetInput();
    // Hides a password shown in clear; the echo mode it had.
    int ResetPwdEcho();
    // A remembered password was read from the keyring at construction (the
    // main window's auto-login needs one).
    bool IsPwdRemembered() const { return m_bPwdRemembered; }

signals:
    void SignalLoginSuc();

public slots:
    void OnBtnLoginClicked();
    void OnLoginResult(bool bSupport, int nRet, TNetLoginErrInfo tLoginErrInfo);
    void OnTriggered();
    void OnLabelSearchListClicked();
    void OnSearchDevChange();
    void OnTableCellDoubleClicked(int nRow, int nColumn);
    void OnItemClicked(int nRow, int nColumn);
    void OnBtnSearchDevRefeshClicked();

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;
    void hideEvent(QHideEvent *pEvent) override;
    void resizeEvent(QResizeEvent *pEvent) override;

private:
    void BuildForm();
    void LoadRemembered();
    // Stores or forgets the login as the auto-login box says.
    void Remember(const QString &strIp, const QString &strPort, const QString &strUser, const QString &strPwd);
    void ShowKeyringNote(bool bShow);
    void SetListShown(bool bShown);

    QLabel *m_labelLogo;
    QWidget *m_widgetCenter;
    QWidget *m_widgetParam;
    QLabel *m_labelIP;
    QLineEdit *m_editIP;
    QLabel *m_labelPort;
    QLineEdit *m_editPort;
    QLabel *m_labelUser;
    QLineEdit *m_editUser;
    QLabel *m_labelPwd;
    QLineEdit *m_editPwd;
    QLabel *m_labelEmpty;
    QCheckBox *m_checkAutoLogin;
    QCheckBox *m_checkRememberPwd;
    QLabel *m_labelKeyringNote;
    QPushButton *m_btnLogin;
    QLabel *m_labelOpenSearchList;
    QPushButton *m_btnRefresh;
    QTableWidget *m_tableDev;

    CLoginThread *m_pLoginThread;
    CWaitDlg *m_pWaitDlg;
    QAction *m_pPwdAction;
    CSearchDevHelper *m_pSearchDev;
    QString m_strClickedIp;
    bool m_bPwdRemembered = false;
};

#endif
