// A program under the single-instance rule, for tests between processes.
// Usage: instance_peer <folder> hold|deaf|raise|take [wait ms]
// Prints one word per event on stdout: ready, raise, quit, alone, asked, took,
// refused; "end <signal>" when "hold" is asked to end by a signal. The
// instance is named after the display (DISPLAY).
#include <stdio.h>

#include <memory>

#include <QCoreApplication>
#include <QTimer>

#include "endsignals.h"
#include "singleinstance.h"

namespace {

void Say(const char *szWord)
{
    printf("%s\n", szWord);
    fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        return 2;
    }
    const QString strMode = QString::fromLocal8Bit(argv[2]);
    CSingleInstance instance(InstanceNameForDisplay(QStringLiteral("ScenaraPro")), QString::fromLocal8Bit(argv[1]));
    if (strMode == "hold" || strMode == "deaf") {
        if (instance.IsAppRunning()) {
            return 3;
        }
        QObject::connect(&instance, &CSingleInstance::SignalRaiseRequest, [] { Say("raise"); });
        QObject::connect(&instance, &CSingleInstance::SignalQuitRequest, [&] {
            Say("quit");
            if (strMode == "hold") {
                QTimer::singleShot(0, &app, &QCoreApplication::quit);
            }
        });
        // "deaf" keeps the default actions: a signal ends it at once.
        std::unique_ptr<CEndSignals> pEnd;
        if (strMode == "hold") {
            pEnd.reset(new CEndSignals);
            QObject::connect(pEnd.get(), &CEndSignals::SignalEndRequest, [&](int nSignal) {
                printf("end %d\n", nSignal);
                fflush(stdout);
                app.quit();
            });
        }
        Say("ready");
        return app.exec();
    }
    if (!instance.IsAppRunning()) {
        Say("alone");
        return 0;
    }
    if (strMode == "raise") {
        Say(instance.AskRaise() ? "asked" : "unanswered");
        return 0;
    }
    const int nWaitMs = argc > 3 ? atoi(argv[3]) : 10000;
    Say(instance.KillOtherInstances(nWaitMs) ? "took" : "refused");
    return 0;
}
