/*
 * Qt's messages (qDebug traces of the browser and web widgets, Qt's own
 * warnings) go to the client's log rather than to standard output, as they
 * stay out of sight of a desktop user: traces at level 5, warnings at 4,
 * critical messages at 2 and on standard error. QT_LOGGING_TO_CONSOLE=1 keeps
 * Qt's own handling for a developer.
 */
#ifndef SCENARA_QTMSGLOG_H
#define SCENARA_QTMSGLOG_H

void InstallQtMessageLog();

#endif
