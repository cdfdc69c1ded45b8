/*
 * Keeps one owner per instance name by means of a lock file, and lets later starts reach that
 * owner over a local socket. The lock decides: IsAppRunning and KillOtherInstances try to take it,
 * and whoever gets it sets m_bOwner and then calls Listen. A process without the lock uses Send,
 * which writes one line ("raise" or "quit") and waits for "ok"; in the owner, OnNewConnection
 * answers and turns the line into a signal. The free functions build the per-display name and
 * check a pid before it is signalled.
 */
#include "singleinstance.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

// Applies to each wait in Send separately, so one exchange may take longer than this.
const int kAnswerWaitMs = 2000;
const int kAfterTermWaitMs = 5000;

QString DefaultFolder()
{
    QString strDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (strDir.isEmpty()) {
        // Per-user even without XDG_RUNTIME_DIR.
        strDir = QDir::tempPath() + QStringLiteral("/scenara-%1").arg(getuid());
        QDir().mkpath(strDir);
        QFile::setPermissions(strDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return strDir;
}

// Gives an empty string when the link cannot be read; IsSameProgramOfSameUser treats that as no
// match.
QString ExeOf(const QString &strProc)
{
    // A replaced binary reads as "<path> (deleted)"; it is still that program.
    QString strExe = QFileInfo(strProc + QStringLiteral("/exe")).symLinkTarget();
    const QString strDeleted = QStringLiteral(" (deleted)");
    if (strExe.endsWith(strDeleted)) {
        strExe.chop(strDeleted.size());
    }
    return strExe;
}

QString FileNameSafe(QString str)
{
    for (QChar &c : str) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('-')) {
            c = QLatin1Char('_');
        }
    }
    return str;
}

} // namespace

QString InstanceNameForDisplay(const QString &strApp)
{
    QString strDisplay = qEnvironmentVariable("DISPLAY");
    if (!strDisplay.isEmpty()) {
        // ":0" and ":0.0" are one display; the screen does not count.
        const int nColon = strDisplay.lastIndexOf(QLatin1Char(':'));
        // The search starts after the colon so that dots in a host name are not taken for the
        // screen: "my.host:10.0" becomes "my.host:10", and FileNameSafe then makes it
        // "my.host_10".
        const int nDot = strDisplay.indexOf(QLatin1Char('.'), nColon + 1);
        if (nColon >= 0 && nDot > nColon) {
            strDisplay.truncate(nDot);
        }
        if (strDisplay.startsWith(QLatin1Char(':'))) {
            strDisplay.remove(0, 1);
        }
        return strApp + QStringLiteral("-x11-") + FileNameSafe(strDisplay);
    }
    // Reached only with DISPLAY unset or empty, so a session that sets both is named by its X
    // display.
    const QString strWayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!strWayland.isEmpty()) {
        return strApp + QStringLiteral("-wl-") + FileNameSafe(strWayland);
    }
    return strApp;
}

bool IsSameProgramOfSameUser(qint64 llPid)
{
    // kill() takes zero and negative pids as groups of processes, so they must not pass here.
    if (llPid <= 0 || llPid == getpid()) {
        return false;
    }
    const QString strProc = QStringLiteral("/proc/%1").arg(llPid);
    struct stat tStat;
    if (stat(strProc.toLocal8Bit().constData(), &tStat) != 0 || tStat.st_uid != getuid()) {
        return false;
    }
    const QString strTheirs = ExeOf(strProc);
    return !strTheirs.isEmpty() && strTheirs == ExeOf(QStringLiteral("/proc/self"));
}

CSingleInstance::CSingleInstance(const QString &strName, const QString &strFolder, QObject *pParent)
    : QObject(pParent),
      m_strLockPath((strFolder.isEmpty() ? DefaultFolder() : strFolder) + QLatin1Char('/') + strName +
                    QStringLiteral(".lock")),
      m_strServerPath((strFolder.isEmpty() ? DefaultFolder() : strFolder) + QLatin1Char('/') + strName +
                      QStringLiteral(".sock")),
      m_lock(m_strLockPath)
{
    // A live holder keeps its lock however long it runs.
    m_lock.setStaleLockTime(0);
}

CSingleInstance::~CSingleInstance()
{
    if (m_pServer) {
        // Closing removes the socket file, so it comes before the unlock. After the unlock a new
        // owner may already listen on the same path and would lose its socket.
        m_pServer->close();
    }
    if (m_bOwner) {
        m_lock.unlock();
    }
}

qint64 CSingleInstance::HolderPid() const
{
    if (m_bOwner) {
        return QCoreApplication::applicationPid();
    }
    qint64 llPid = 0;
    QString strHost, strApp;
    return m_lock.getLockInfo(&llPid, &strHost, &strApp) ? llPid : 0;
}

bool CSingleInstance::IsAppRunning()
{
    if (m_bOwner) {
        return false;
    }
    if (!m_lock.tryLock(0)) {
        return true;
    }
    m_bOwner = true;
    // The result is not needed: ownership rests on the lock alone. Without a socket, other starts
    // still find the lock held, but AskRaise returns false there.
    Listen();
    return false;
}

bool CSingleInstance::Listen()
{
    if (m_pServer) {
        return true;
    }
    // Holding the lock, any socket left here belongs to a dead instance.
    QLocalServer::removeServer(m_strServerPath);
    m_pServer = new QLocalServer(this);
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_pServer, &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
    if (!m_pServer->listen(m_strServerPath)) {
        // m_pServer is non-null only while listening; the check at the top and the destructor rely
        // on that.
        delete m_pServer;
        m_pServer = nullptr;
        return false;
    }
    return true;
}

void CSingleInstance::OnNewConnection()
{
    while (QLocalSocket *pSocket = m_pServer->nextPendingConnection()) {
        connect(pSocket, &QLocalSocket::disconnected, pSocket, &QObject::deleteLater);
        connect(pSocket, &QLocalSocket::readyRead, this, [this, pSocket]() {
            // A request that arrives in pieces waits for its newline, and several that arrive
            // together are each answered.
            while (pSocket->canReadLine()) {
                const QByteArray baLine = pSocket->readLine().trimmed();
                if (baLine == "raise") {
                    pSocket->write("ok\n");
                    pSocket->flush();
                    emit SignalRaiseRequest();
                } else if (baLine == "quit") {
                    // The answer is flushed before the signal, since a slot that ends the process
                    // would otherwise leave the asker without its "ok".
                    pSocket->write("ok\n");
                    pSocket->flush();
                    emit SignalQuitRequest();
                } else {
                    pSocket->disconnectFromServer();
                    return;
                }
            }
        });
    }
}

// Blocks without needing an event loop. True means that the request was received, not that it has
// been carried out.
bool CSingleInstance::Send(const QByteArray &baRequest)
{
    QLocalSocket socket;
    socket.connectToServer(m_strServerPath);
    if (!socket.waitForConnected(kAnswerWaitMs)) {
        return false;
    }
    socket.write(baRequest + '\n');
    if (!socket.waitForBytesWritten(kAnswerWaitMs)) {
        return false;
    }
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kAnswerWaitMs)) {
            return false;
        }
    }
    return socket.readLine().trimmed() == "ok";
}

bool CSingleInstance::AskRaise()
{
    return Send("raise");
}

bool CSingleInstance::KillOtherInstances(int nWaitMs)
{
    if (m_bOwner) {
        return true;
    }
    // The result is ignored because the wait for the lock below settles the matter, whether the
    // holder answered or not.
    Send("quit");
    if (!m_lock.tryLock(nWaitMs)) {
        qint64 llPid = 0;
        QString strHost, strApp;
        // The pid is read after the wait, so it names whoever holds the lock now.
        if (!m_lock.getLockInfo(&llPid, &strHost, &strApp) || !IsSameProgramOfSameUser(llPid)) {
            return false;
        }
        kill((pid_t)llPid, SIGTERM);
        if (!m_lock.tryLock(kAfterTermWaitMs)) {
            return false;
        }
    }
    m_bOwner = true;
    Listen();
    return true;
}
