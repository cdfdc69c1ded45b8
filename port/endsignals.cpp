/*
 * Carries SIGTERM, SIGINT and SIGHUP from a handler, where few calls are allowed, to the Qt event
 * loop through a pipe. The handler writes the signal number, the notifier wakes OnReadable, and
 * that emits SignalEndRequest. The pipe and the saved actions are static, shared by the handler
 * and the one object that installed it.
 */
#include "endsignals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace {

const int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
int s_anPipe[2] = {-1, -1};
struct sigaction s_atOld[3];

void OnEndSignal(int nSignal)
{
    // The interrupted code may be about to read errno, which write can change.
    const int nSavedErrno = errno;
    const unsigned char byNo = static_cast<unsigned char>(nSignal);
    // A full pipe already holds a request: dropping this one loses nothing.
    ssize_t nIgnored = write(s_anPipe[1], &byNo, 1);
    (void)nIgnored;
    errno = nSavedErrno;
}

}  // namespace

CEndSignals::CEndSignals(QObject *pParent) : QObject(pParent)
{
    if (s_anPipe[0] >= 0 || pipe2(s_anPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_pNotifier = new QSocketNotifier(s_anPipe[0], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CEndSignals::OnReadable);
    Install(s_atOld);
}

void CEndSignals::Rearm()
{
    if (m_pNotifier != nullptr) {
        // Null keeps s_atOld as the constructor filled it, for the destructor to restore.
        Install(nullptr);
    }
}

void CEndSignals::Install(struct sigaction *ptOld)
{
    struct sigaction tAction = {};
    tAction.sa_handler = OnEndSignal;
    sigemptyset(&tAction.sa_mask);
    tAction.sa_flags = SA_RESTART;
    for (size_t i = 0; i < sizeof(kEndSignals) / sizeof(kEndSignals[0]); i++) {
        sigaction(kEndSignals[i], &tAction, ptOld != nullptr ? &ptOld[i] : nullptr);
    }
}

CEndSignals::~CEndSignals()
{
    if (m_pNotifier == nullptr) {
        return;
    }
    // Handlers go first: with the pipe closed they would write to a dead or reused descriptor.
    for (size_t i = 0; i < sizeof(kEndSignals) / sizeof(kEndSignals[0]); i++) {
        sigaction(kEndSignals[i], &s_atOld[i], nullptr);
    }
    delete m_pNotifier;
    m_pNotifier = nullptr;
    close(s_anPipe[0]);
    close(s_anPipe[1]);
    s_anPipe[0] = s_anPipe[1] = -1;
}

void CEndSignals::OnReadable()
{
    unsigned char abyNo[16];
    const ssize_t nRead = read(s_anPipe[0], abyNo, sizeof(abyNo));
    if (nRead > 0) {
        // Signals read together give one request: SIGINT then SIGTERM (2, 15) emits 15.
        emit SignalEndRequest(abyNo[nRead - 1]);
    }
}
