// ScenaraPro: the operator's client program.
#include <string.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QIcon>
#include <QSplashScreen>

#include "appstyle.h"
#include "clientresources.h"
#include "errcodemgr.h"
#include "iconfont.h"
#include "localcfg.h"
#include "palvex.h"
#include "ulx/debuglog.h"

int main(int argc, char *argv[])
{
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
