/*
 * Sets up and drives the login dialog for tests in a process that runs the real client start-up.
 * StartLoginEnv() has to run first, because it creates the Documents folder that LoginIniPath(),
 * and through it IniGet() and IniSet(), depend on. The folder and the certificate directory are
 * kept in process-wide pointers, made once and never deleted here. FillLogin() and ClickLogin()
 * then work on the dialog's child widgets by object name, so renaming a widget in the form breaks
 * them.
 */
#include "loginenv.h"

#include <stdlib.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "appstyle.h"
#include "clientlogin.h"
#include "clientresources.h"
#include "clienttestenv.h"
#include "errcodemgr.h"
#include "iconfont.h"
#include "localcfg.h"
#include "logindlg.h"
#include "uicatchers.h"

namespace {
CScopedDocuments *g_pDocs = nullptr;
QTemporaryDir *g_pCertDir = nullptr;
}  // namespace

QString LoginCertDir()
{
    // Made on the first call, whether that comes from a test or from StartLoginEnv(), so everybody
    // gets the same CA.
    if (g_pCertDir == nullptr) {
        g_pCertDir = new QTemporaryDir;
        CRecSim::MakeCerts(g_pCertDir->path().toStdString());
    }
    return g_pCertDir->path();
}

void StartLoginEnv()
{
    // The documents pointer doubles as the "already started" flag, so a second suite in the
    // process may call this again.
    if (g_pDocs != nullptr) {
        return;
    }
    g_pDocs = new CScopedDocuments;
    EnsureQtApp();
    InitClientResources();
    ApplyAppFont(*qobject_cast<QApplication *>(QApplication::instance()));
    LoadQtTranslations(*qobject_cast<QApplication *>(QApplication::instance()));
    ApplyAppStyleSheet(*qobject_cast<QApplication *>(QApplication::instance()));
    LoadIconFont();
    CErrCodeMgr::Init();
    // The SDK reads its trust settings when it starts.
    setenv("CORVALINK_CA_FILE", (LoginCertDir() + "/ca.pem").toLocal8Bit().constData(), 1);
    StartClientSdk();
    CLocalCfgDataMgr::GetInstance();
}

QString LoginIniPath()
{
    return g_pDocs->IniPath();
}

QString IniGet(const char *szGroup, const char *szKey)
{
    QString strOut;
    const int nRet = RunCommand(
        QString("crudini --get '%1' '%2' '%3' 2>/dev/null").arg(LoginIniPath(), szGroup, szKey), &strOut);
    // An existing key with an empty value gives an empty string, which differs from "<absent>".
    return nRet == 0 ? strOut.trimmed() : QString("<absent>");
}

void IniSet(const char *szGroup, const char *szKey, const QString &strValue)
{
    RunCommand(QString("crudini --set '%1' '%2' '%3' '%4'").arg(LoginIniPath(), szGroup, szKey, strValue));
}

void FillLogin(CLoginDlg &tDlg, const char *szIp, const char *szPort, const char *szUser, const char *szPwd)
{
    const char *aszNames[] = {"m_editIP", "m_editPort", "m_editUser", "m_editPwd"};
    const char *aszValues[] = {szIp, szPort, szUser, szPwd};
    for (int i = 0; i < 4; i++) {
        if (aszValues[i] != nullptr) {
            tDlg.findChild<QLineEdit *>(aszNames[i])->setText(QString::fromUtf8(aszValues[i]));
        }
    }
}

QString FieldText(CLoginDlg &tDlg, const char *szName)
{
    return tDlg.findChild<QLineEdit *>(szName)->text();
}

QImage KeepShot(QWidget *pWindow, const QString &strName)
{
    // Gives the window time to paint before the external tool grabs it from the X server.
    QTest::qWait(150);
    RunCommand(QString("import -window 0x%1 '%2'").arg(pWindow->winId(), 0, 16).arg(ArtefactPath(strName)));
    return QImage(ArtefactPath(strName));
}

QStringList ClickLogin(CLoginDlg &tDlg, const QString &strShot, int nTimeoutMs)
{
    QStringList listBoxes;
    CModalAnswerer tAnswer([&](QWidget *pBox) {
        for (QLabel *pLabel : pBox->findChildren<QLabel *>()) {
            if (pLabel->wordWrap()) {
                listBoxes.append(pLabel->text());
            }
        }
        // Counts collected texts, not boxes: the shot is taken when exactly one word-wrapped label
        // has been seen.
        if (listBoxes.size() == 1 && !strShot.isEmpty()) {
            (void)QTest::qWaitForWindowExposed(pBox);
            KeepShot(pBox, strShot);
        }
        static_cast<QDialog *>(pBox)->done(0x400);
    });
    QTest::mouseClick(tDlg.findChild<QPushButton *>("m_btnLogin"), Qt::LeftButton);
    QElapsedTimer tTimer;
    tTimer.start();
    // On a timeout the loop just ends, and the list returned is empty as after a successful login.
    while (tDlg.isVisible() && tAnswer.Answered() == 0 && tTimer.elapsed() < nTimeoutMs) {
        QTest::qWait(20);
    }
    return listBoxes;
}
