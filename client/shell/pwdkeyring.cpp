/*
 * Turns the keyring library's asynchronous jobs into calls that return a result. Read, Write and
 * Remove build a job for one entry key and hand it to RunJob, which starts it and runs a local
 * event loop until the job finishes or the time limit passes. A missing entry is kept apart from a
 * keyring that fails or stays silent.
 */
#include "pwdkeyring.h"

#include <functional>

#include <QEventLoop>
#include <QTimer>
#include <qt5keychain/keychain.h>

#include "clientlog.h"

namespace {
const char *const kService = "ScenaraPro";

// Runs the job to its end or the time limit; the job deletes itself later
// either way, so a late answer finds nobody to tell.
EKeyringResult RunJob(QKeychain::Job *pJob, int nTimeoutMs,
                      const std::function<void(QKeychain::Job *)> &fnDone = nullptr)
{
    pJob->setAutoDelete(true);
    pJob->setInsecureFallback(false);
    QEventLoop tLoop;
    QKeychain::Error eError = QKeychain::OtherError;
    bool bDone = false;
    // tLoop is the receiver, so the connection ends with it when RunJob returns; a job finishing
    // after the time limit can then no longer write to these locals.
    QObject::connect(pJob, &QKeychain::Job::finished, &tLoop, [&](QKeychain::Job *p) {
        eError = p->error();
        bDone = true;
        if (fnDone) {
            fnDone(p);
        }
        if (eError != QKeychain::NoError && eError != QKeychain::EntryNotFound) {
            SCENARA_LOG(2, "keyring: %s\n", p->errorString().toUtf8().constData());
        }
        tLoop.quit();
    });
    QTimer::singleShot(nTimeoutMs, &tLoop, &QEventLoop::quit);
    pJob->start();
    // A job that finishes inside start() has called quit() on a loop that is not running yet,
    // which does nothing; entering exec() then would wait out the whole time limit.
    if (!bDone) {
        tLoop.exec();
    }
    if (!bDone) {
        SCENARA_LOG(2, "keyring: no answer in %d ms\n", nTimeoutMs);
        return KEYRING_UNAVAILABLE;
    }
    if (eError == QKeychain::NoError) {
        return KEYRING_OK;
    }
    return eError == QKeychain::EntryNotFound ? KEYRING_NOT_FOUND : KEYRING_UNAVAILABLE;
}
}  // namespace

QString CPwdKeyring::EntryKey(const QString &strIp, const QString &strPort, const QString &strUser)
{
    // The three-argument arg() replaces in one pass, so a user name that itself contains "%1"
    // stays as it is.
    return QString("%1:%2/%3").arg(strIp, strPort, strUser);
}

EKeyringResult CPwdKeyring::Read(const QString &strKey, QString &strPwd, int nTimeoutMs)
{
    auto *pJob = new QKeychain::ReadPasswordJob(kService);
    pJob->setKey(strKey);
    // The text is taken while the job still lives: it deletes itself after finishing.
    QString strRead;
    const EKeyringResult eResult = RunJob(pJob, nTimeoutMs, [&strRead](QKeychain::Job *p) {
        strRead = static_cast<QKeychain::ReadPasswordJob *>(p)->textData();
    });
    // The callback runs for failed jobs too, so the text counts only with KEYRING_OK; otherwise
    // the caller's string is emptied.
    strPwd = eResult == KEYRING_OK ? strRead : QString();
    return eResult;
}

EKeyringResult CPwdKeyring::Write(const QString &strKey, const QString &strPwd, int nTimeoutMs)
{
    auto *pJob = new QKeychain::WritePasswordJob(kService);
    pJob->setKey(strKey);
    pJob->setTextData(strPwd);
    return RunJob(pJob, nTimeoutMs);
}

EKeyringResult CPwdKeyring::Remove(const QString &strKey, int nTimeoutMs)
{
    auto *pJob = new QKeychain::DeletePasswordJob(kService);
    pJob->setKey(strKey);
    const EKeyringResult eResult = RunJob(pJob, nTimeoutMs);
    return eResult == KEYRING_NOT_FOUND ? KEYRING_OK : eResult;
}
