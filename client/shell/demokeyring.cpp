// Stores a login's password in the desktop keyring the way the login dialog
// remembers it, so that the client's auto-login finds it.
// Usage: scenara-demo-keyring IP PORT USER   (the password on standard input)
// Exit status: 0 stored, 2 no keyring answered, 1 bad use.
#include <stdio.h>

#include <QCoreApplication>
#include <QTextStream>

#include "pwdkeyring.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        fprintf(stderr, "usage: %s IP PORT USER < password\n", argv[0]);
        return 1;
    }
    QTextStream tIn(stdin);
    const QString strPwd = tIn.readLine();
    if (strPwd.isEmpty()) {
        fprintf(stderr, "no password on standard input\n");
        return 1;
    }
    const QString strKey = CPwdKeyring::EntryKey(argv[1], argv[2], argv[3]);
    return CPwdKeyring::Write(strKey, strPwd, 5000) == KEYRING_OK ? 0 : 2;
}
