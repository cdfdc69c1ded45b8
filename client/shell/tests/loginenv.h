// What the login dialog's tests share: the client's start-up pieces, the SDK
// trusting a test CA, a settings folder, and driving the dialog by its form.
#ifndef SCENARA_LOGINENV_H
#define SCENARA_LOGINENV_H

#include <QString>
#include <QStringList>

class CLoginDlg;
class QImage;
class QWidget;

// Once per process: resources, style, icon font, error texts, a Documents
// folder of its own, and the SDK (trusting the CA of LoginCertDir()).
void StartLoginEnv();
// Certificates made once per process: ca.pem, server.pem, server.key.
QString LoginCertDir();
// The settings file of the process's Documents folder.
QString LoginIniPath();
// crudini's reading of a key, "<absent>" when there is none.
QString IniGet(const char *szGroup, const char *szKey);
void IniSet(const char *szGroup, const char *szKey, const QString &strValue);

// Types the four fields (nullptr leaves a field as it is).
void FillLogin(CLoginDlg &tDlg, const char *szIp, const char *szPort, const char *szUser, const char *szPwd);
QString FieldText(CLoginDlg &tDlg, const char *szName);

// Clicks the login button and waits until the dialog closed or a message
// box came (answered with OK). The texts of the boxes; a non-empty
// strShot keeps a screenshot of the first box.
QStringList ClickLogin(CLoginDlg &tDlg, const QString &strShot = QString(), int nTimeoutMs = 30000);

// Keeps a screenshot of a window.
QImage KeepShot(QWidget *pWindow, const QString &strName);

#endif
