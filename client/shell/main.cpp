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
#include "clientresources.h"
#include "crashreport.h"
#include "errcodemgr.h"
#include "iconfont.h"
#include "localcfg.h"
#include "palvex.h"
#include "ulx/debuglog.h"

int main(int argc, char *argv[])
{
    // The browser engine's helpers are programs of their own; a start with any
    // other first argument is not ours to serve.
    if (argc > 1 && strcmp(argv[1], "-b") != 0) {
        return 0;
    }
    // The settings store creates this folder; without it there is no report.
    const QString strCrashDir =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/ScenaraPro/");
    InstallExceptionFilter(QFile::encodeName(strCrashDir).constData());

    const bool bBackground = argc >= 2 && strcmp(argv[1], "-b") == 0;
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    InitClientResources();
    CErrCodeMgr::Init();
    app.setFont(QFont("Microsoft Yahei", 9));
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

    DebugLogRegist(DEBUGLOG_MOD_SCENARA, "scenara", "scenaralog");
    CLocalCfgDataMgr::GetInstance();
    DEC_Init();

    // The main window, login and pages are not part of the program yet: the
    // start-up ends here.
    delete pSplash;
    return 0;
}
