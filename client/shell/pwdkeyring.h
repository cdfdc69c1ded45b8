/*
 * The remembered login password, kept in the desktop's keyring (the secret
 * service) and never in the settings file. Without a keyring nothing is
 * remembered; there is no fallback to a file.
 */
#ifndef SCENARA_PWDKEYRING_H
#define SCENARA_PWDKEYRING_H

#include <QString>

enum EKeyringResult {
    KEYRING_OK = 0,
    KEYRING_NOT_FOUND = 1,
    KEYRING_UNAVAILABLE = 2,  // no keyring, or it refused or did not answer
};

class CPwdKeyring {
public:
    // The entry name of a login: "<ip>:<port>/<user>".
    static QString EntryKey(const QString &strIp, const QString &strPort, const QString &strUser);

    // Each call waits (running the caller's events) for the keyring's answer,
    // at most nTimeoutMs; GUI thread only.
    static EKeyringResult Read(const QString &strKey, QString &strPwd, int nTimeoutMs = 10000);
    static EKeyringResult Write(const QString &strKey, const QString &strPwd, int nTimeoutMs = 10000);
    // KEYRING_OK also when there was no entry.
    static EKeyringResult Remove(const QString &strKey, int nTimeoutMs = 10000);
};

#endif
