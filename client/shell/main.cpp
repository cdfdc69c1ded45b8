// ScenaraPro: the operator's client program.
#include <string.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QSplashScreen>
#include <QStandardPaths>

#include "appstyle.h"
#include "clientlog.h"
#include "clientresources.h"
#include "crashreport.h"
#include "datamgr.h"
#include "endsignals.h"
#include "errcodemgr.h"
#include "iconfont.h"
#include "instancegate.h"
#include "localcfg.h"
#include "mainwnd.h"
#include "qtmsglog.h"
#include "singleinstance.h"
#include "webviewwidget.h"

int main(int argc, char *argv[])
{
    // The browser engine's helpers are programs of their own; a start with any
    // other first argument is not ours to serve.
    if (argc > 1 && strcmp(argv[1], "-b") != 0) {
        return 0;
    }
    InstallQtMessageLog();
    // The settings store creates this folder; without it there is no report.
    const QString strCrashDir =
        CLocalCfgDataMgr::GetDocumentsPath() + QStringLiteral("/ScenaraPro/");
    InstallExceptionFilter(QFile::encodeName(strCrashDir).constData());

    const bool bBackground = argc >= 2 && strcmp(argv[1], "-b") == 0;
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    // A session's end, Ctrl+C or a closed terminal end the client through its
    // clean path, from the first moment on.
    CEndSignals tEndSignals;
    bool bEndRequested = false;
    QObject::connect(&tEndSignals, &CEndSignals::SignalEndRequest, &app, [&bEndRequested](int nSignal) {
        SCENARA_LOG(2, "signal %d: ending\n", nSignal);
        // Before the main loop runs a quit would be lost: the flag keeps it.
        bEndRequested = true;
        QCoreApplication::quit();
    });
    InitClientResources();
    CErrCodeMgr::Init();
    ApplyAppFont(app);
    LoadQtTranslations(app);
    app.setWindowIcon(QIcon(":/image/image/scenarapro.ico"));

    QSplashScreen *pSplash = nullptr;
    if (!bBackground) {
        pSplash = new QSplashScreen(QPixmap(":/image/image/scenara.png"));
        pSplash->show();
        QElapsedTimer tShown;
        tShown.start();
        while (tShown.elapsed() < 100) {
            app.processEvents();
        }
    }
    ApplyAppStyleSheet(app);
    QApplication::setQuitOnLastWindowClosed(false);
    LoadIconFont();

    // Held for the whole run: the lock says who runs on this display, its
    // socket hears a second start.
    CSingleInstance tInstance(InstanceNameForDisplay(QStringLiteral("ScenaraPro")));
    const int nGate = CheckOtherInstance(tInstance);
    if (nGate >= 0) {
        delete pSplash;
        return nGate;
    }

    CMainWnd *pMainWnd = new CMainWnd();
    QObject::connect(&tInstance, &CSingleInstance::SignalRaiseRequest, pMainWnd, &CMainWnd::BringToFront);
    QObject::connect(&tInstance, &CSingleInstance::SignalQuitRequest, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    if (pSplash != nullptr) {
        pSplash->finish(pMainWnd);
        delete pSplash;
    }
    if (bBackground) {
        CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_SYSTEM_BACKGROUND, "true");
        pMainWnd->hide();
    } else {
        pMainWnd->show();
        if (CLocalCfgDataMgr::GetInstance()->IsAutoLogin()) {
            pMainWnd->AutoLogin();
        } else {
            pMainWnd->ShowLoginDlg();
        }
    }

    CWebViewWidget::Init(argc, argv);
    // The browser engine sets signal handlers of its own as it starts; ours
    // go back in after it.
    LockExceptionFilter();
    tEndSignals.Rearm();
    const int nRet = bEndRequested ? 0 : app.exec();
    // Every way out (an end signal, a later start taking over) ends as one:
    // logged out, the shared port tables left, the lock given back.
    pMainWnd->PrepareExit();
    CDataMgr::GetInstance()->Shutdown();
    CWebViewWidget::Shutdown();
    delete pMainWnd;
    return nRet;
}
