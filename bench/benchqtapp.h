// The QApplication of a benchmark that builds widgets, on Qt's offscreen
// platform, made on the first call.
#ifndef BENCH_BENCHQTAPP_H
#define BENCH_BENCHQTAPP_H

#include <stdlib.h>

#include <QApplication>

inline QApplication *BenchQtApp()
{
    static int s_nArgc = 1;
    static char s_szName[] = "bench";
    static char *s_apArgv[] = {s_szName, nullptr};
    static QApplication *s_pApp = nullptr;
    if (s_pApp == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        s_pApp = new QApplication(s_nArgc, s_apArgv);
    }
    return s_pApp;
}

#endif
