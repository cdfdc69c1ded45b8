/*
 * Puts a handler in front of Qt's own that maps message types to log levels, and keeps the
 * previous handler for fatal messages.
 */
#include "qtmsglog.h"

#include <stdio.h>
#include <stdlib.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "ulx/debuglog.h"

namespace {

// Null until qInstallMessageHandler has returned, so it is tested before use.
QtMessageHandler s_fnQtHandler = nullptr;

void LogQtMessage(QtMsgType eType, const QMessageLogContext &tContext, const QString &strMsg)
{
    if (eType == QtFatalMsg) {
        if (s_fnQtHandler != nullptr) {
            s_fnQtHandler(eType, tContext, strMsg);
        }
        // A fatal message ends the process here, without passing through the client's log.
        abort();
    }
    const QByteArray byteMsg = strMsg.toUtf8();
    // Debug and info messages keep this level, as neither is tested for below.
    int nLevel = 5;
    if (eType == QtWarningMsg) {
        nLevel = 4;
    } else if (eType == QtCriticalMsg) {
        nLevel = 2;
        fprintf(stderr, "%s\n", byteMsg.constData());
    }
    DebugLogPrint(DEBUGLOG_MOD_SCENARA, nLevel, "[Qt] %s\n", byteMsg.constData());
}

}  // namespace

void InstallQtMessageLog()
{
    if (qEnvironmentVariableIntValue("QT_LOGGING_TO_CONSOLE") == 1) {
        return;
    }
    s_fnQtHandler = qInstallMessageHandler(LogQtMessage);
}
