/*
 * One login attempt off the GUI thread: the recorder's capabilities (over
 * HTTP, once more over HTTPS when the plain connection is closed), the login,
 * composite channels and device information, then the data manager's setters.
 */
#ifndef SCENARA_LOGINTHREAD_H
#define SCENARA_LOGINTHREAD_H

#include <QMetaType>
#include <QThread>

#include "netsdk.h"

Q_DECLARE_METATYPE(TNetLoginErrInfo)

// Registers the records that login signals carry across threads.
void RegisterLoginMetaTypes();

class CLoginThread : public QThread {
    Q_OBJECT
public:
    explicit CLoginThread(QObject *pParent = nullptr);

    // Before start(): the login record (the password only stays in memory).
    void SetLoginInfo(TNetLoginInfo tInfo);

signals:
    // bSupprot is always true; nRet 0 or 10 is a success.
    void SignalLoginResult(bool bSupprot, int nRet, TNetLoginErrInfo tLoginErrInfo);

protected:
    void run() override;

private:
    TNetLoginInfo m_tLoginInfo;
};

#endif
