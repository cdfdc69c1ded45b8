// Shared pieces of the client's tests.
#ifndef SCENARA_CLIENTTESTENV_H
#define SCENARA_CLIENTTESTENV_H

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QWidget;

// The process's QApplication, made on the first call (the platform comes from
// QT_QPA_PLATFORM, which the test registration sets).
void EnsureQtApp();

// The path of an artefact kept in the build tree's test-artefacts folder; the
// path is printed so a reader of the test log can open the file.
QString ArtefactPath(const QString &strName);

// A temporary folder that stands as the user's Documents folder while the
// object lives.
class CScopedDocuments {
public:
    CScopedDocuments();
    ~CScopedDocuments();
    QString Path() const { return m_tDir.path(); }
    // The settings file inside it.
    QString IniPath() const { return m_tDir.path() + "/ScenaraPro/ScenaraPro.ini"; }

private:
    QTemporaryDir m_tDir;
    QByteArray m_byteOld;
    bool m_bHadOld;
};

// Runs a command through the shell; its exit status and its standard output.
int RunCommand(const QString &strCommand, QString *pstrOut = nullptr);

// Runs xdotool with the GUI thread's events flowing (30 s at most); true
// when it ended well.
bool XDoTool(const QStringList &listArgs);
// A real pointer drag between two points of the screen.
bool XDrag(QPoint tFrom, QPoint tTo);
QPoint CentreOf(QWidget *pWidget);

#endif
