/*
 * Gives the client's tests a shared application object, a replaceable Documents folder, shell
 * commands and real pointer input. The input helpers build on each other: XDrag composes one
 * xdotool command line for XDoTool, which keeps the GUI thread's events running meanwhile.
 */
#include "clienttestenv.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include "testpaths.h"

void EnsureQtApp()
{
    if (QApplication::instance() != nullptr) {
        return;
    }
    // QApplication keeps references to argc and argv, so these must live as long as it does; hence
    // static.
    static int s_nArgc = 1;
    static char s_achName[] = "scenara-test";
    static char *s_apArgv[] = {s_achName, nullptr};
    // Kept for the whole run: Qt objects of later tests need it alive.
    static QApplication *s_pApp = new QApplication(s_nArgc, s_apArgv);
    (void)s_pApp;
}

QString ArtefactPath(const QString &strName)
{
    QString strDir = qEnvironmentVariable("SCENARA_ARTEFACT_DIR", QString::fromStdString(BinaryPath("test-artefacts")));
    QDir().mkpath(strDir);
    QString strPath = strDir + "/" + strName;
    printf("artefact: %s\n", qPrintable(strPath));
    return strPath;
}

CScopedDocuments::CScopedDocuments()
{
    // qgetenv gives an empty value both for an unset and for an empty variable; this flag lets the
    // destructor restore the right one.
    m_bHadOld = qEnvironmentVariableIsSet("XDG_DOCUMENTS_DIR");
    m_byteOld = qgetenv("XDG_DOCUMENTS_DIR");
    qputenv("XDG_DOCUMENTS_DIR", m_tDir.path().toLocal8Bit());
}

CScopedDocuments::~CScopedDocuments()
{
    if (m_bHadOld) {
        qputenv("XDG_DOCUMENTS_DIR", m_byteOld);
    } else {
        qunsetenv("XDG_DOCUMENTS_DIR");
    }
}

int RunCommand(const QString &strCommand, QString *pstrOut)
{
    FILE *pPipe = popen(strCommand.toLocal8Bit().constData(), "r");
    if (pPipe == nullptr) {
        return -1;
    }
    QByteArray byteOut;
    char achBuf[4096];
    size_t n;
    // The output is read to its end before pclose, so a command with much output is not stuck on a
    // full pipe.
    while ((n = fread(achBuf, 1, sizeof(achBuf), pPipe)) > 0) {
        byteOut.append(achBuf, static_cast<int>(n));
    }
    int nStatus = pclose(pPipe);
    if (pstrOut != nullptr) {
        *pstrOut = QString::fromLocal8Bit(byteOut);
    }
    // An exit with status 3 gives 3; a command ended by a signal gives -1, as does a failed popen.
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

bool XDoTool(const QStringList &listArgs)
{
    // Brings pending shows and layouts up to date before the pointer acts on them.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QProcess tTool;
    tTool.start("xdotool", listArgs);
    QElapsedTimer tTimer;
    tTimer.start();
    while (tTool.state() != QProcess::NotRunning && tTimer.elapsed() < 30000) {
        QTest::qWait(20);
    }
    // Leaves time for the input events to arrive after the tool has ended.
    QTest::qWait(100);
    // After the 30 s limit the tool is still running, which gives false; the QProcess destructor
    // then kills it.
    return tTool.state() == QProcess::NotRunning && tTool.exitCode() == 0;
}

bool XDrag(QPoint tFrom, QPoint tTo)
{
    const auto N = [](int n) { return QString::number(n); };
    // From (100, 50) to (300, 80) the pointer presses, moves to (130, 50) to get past the drag
    // threshold, then to (280, 80) and (300, 80), and releases. The short last step gives the
    // target a move event at the drop point.
    return XDoTool({"mousemove", N(tFrom.x()), N(tFrom.y()), "mousedown", "1", "sleep", "0.2", "mousemove_relative",
                    "--", "30", "0", "sleep", "0.3", "mousemove", N(tTo.x() - 20), N(tTo.y()), "sleep", "0.3",
                    "mousemove", N(tTo.x()), N(tTo.y()), "sleep", "0.3", "mouseup", "1"});
}

QPoint CentreOf(QWidget *pWidget)
{
    return pWidget->mapToGlobal(pWidget->rect().center());
}
