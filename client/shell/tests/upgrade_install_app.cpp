// The upgrade dialog in a process of its own, as the client runs it after a
// background check: it offers the version the description file names,
// "Update Now" is pressed, and the process ends as the dialog decides.
// usage: upgrade_install_app BASEURL
// Exit status: 0 when the dialog ended the client (installer started),
// 100 + state when it stayed up in another state.
#include <QApplication>
#include <QTimer>

#include "clientresources.h"
#include "upgradedlg.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    InitClientResources();
    if (argc < 2) {
        return 2;
    }
    auto *pDlg = new CUpgradeDlg(nullptr, true, QString::fromLocal8Bit(argv[1]));
    pDlg->show();
    QTimer tPoll;
    bool bPressed = false;
    QObject::connect(&tPoll, &QTimer::timeout, [&]() {
        if (!bPressed && pDlg->State() == UPGRADE_NEW_VERSION) {
            bPressed = true;
            pDlg->OnBtnOkClicked();
        } else if (bPressed && pDlg->State() != UPGRADE_DOWNLOADING) {
            // Still running in another state: report it.
            QCoreApplication::exit(100 + pDlg->State());
        }
    });
    tPoll.start(50);
    QTimer::singleShot(60000, [] { QCoreApplication::exit(99); });
    const int nRet = app.exec();
    delete pDlg;
    return nRet;
}
