/* One client per user and display: a lock file in the user's runtime folder
 * says who runs, and a local socket beside it lets a second start ask that
 * instance to come to the front or to quit. Nothing is ever killed by program
 * name. */
#ifndef SCENARA_PORT_SINGLEINSTANCE_H
#define SCENARA_PORT_SINGLEINSTANCE_H

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

class CSingleInstance : public QObject {
    Q_OBJECT
public:
    /* strName names the lock and the socket ("ScenaraPro"); strFolder defaults
     * to the user's runtime folder. */
    explicit CSingleInstance(const QString &strName, const QString &strFolder = QString(),
                             QObject *pParent = nullptr);
    ~CSingleInstance() override;

    /* True when another live instance holds the lock. When false, this
     * instance holds it from now on and answers requests (Listen). */
    bool IsAppRunning();

    /* Asks the running instance to come to the front. True when it answered. */
    bool AskRaise();

    /* Asks the running instance to quit and waits up to nWaitMs for its lock.
     * If it is still held then, the holder gets SIGTERM, but only when it is
     * this same program run by this same user. True when this instance holds
     * the lock (and listens) afterwards. */
    bool KillOtherInstances(int nWaitMs = 10000);

    bool IsOwner() const { return m_bOwner; }
    /* The pid written in the lock by its holder, 0 when none can be read. */
    qint64 HolderPid() const;
    QString LockPath() const { return m_strLockPath; }
    QString ServerPath() const { return m_strServerPath; }

signals:
    void SignalRaiseRequest();
    void SignalQuitRequest();

private:
    bool Listen();
    bool Send(const QByteArray &baRequest);
    void OnNewConnection();

    QString m_strLockPath;
    QString m_strServerPath;
    QLockFile m_lock;
    QLocalServer *m_pServer = nullptr;
    bool m_bOwner = false;
};

/* strApp with a tag of the display the process shows on ("ScenaraPro-x11-0"
 * for DISPLAY ":0.0"), so that clients of one user on different displays are
 * different instances: the Linux form of one per desktop session. */
QString InstanceNameForDisplay(const QString &strApp);

/* True when pid runs the same executable as this process under this user. */
bool IsSameProgramOfSameUser(qint64 llPid);

#endif
