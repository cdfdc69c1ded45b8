/* The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP: a session's
 * logout, Ctrl+C, a closed terminal) turned into a Qt signal on the thread
 * that made the object, so the program ends through its own clean path. The
 * handler only writes the number into a pipe. */
#ifndef SCENARA_PORT_ENDSIGNALS_H
#define SCENARA_PORT_ENDSIGNALS_H

#include <QObject>

struct sigaction;

class QSocketNotifier;

class CEndSignals : public QObject {
    Q_OBJECT
public:
    // One per process; a second one installs nothing.
    explicit CEndSignals(QObject *pParent = nullptr);
    ~CEndSignals() override;

    bool IsInstalled() const { return m_pNotifier != nullptr; }
    // Puts the handlers back after a library reset them to their defaults
    // (the browser engine does as it starts).
    void Rearm();

signals:
    void SignalEndRequest(int nSignal);

private:
    void OnReadable();
    void Install(struct sigaction *ptOld);

    QSocketNotifier *m_pNotifier = nullptr;
};

#endif
