// A logged-in session: the SDK's own login at 127.0.0.1.
#include "recsim_session.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>

#include "netsdk.h"

// The struct is zeroed first and strncpy copies at most size minus one characters, so longer names
// are cut but stay terminated. Address and port go in network byte order.
int RecSimOpenSession(uint16_t wPort, const char *pszUser, const char *pszPassword, uint32_t *pdwHandle)
{
    TNetLoginInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    tInfo.dwIPv4 = htonl(INADDR_LOOPBACK);
    tInfo.wPort = htons(wPort);
    strncpy(tInfo.szUserName, pszUser, sizeof(tInfo.szUserName) - 1);
    strncpy(tInfo.szPassword, pszPassword, sizeof(tInfo.szPassword) - 1);
    tInfo.eLanguage = 4;
    return NET_LoginEx(tInfo, pdwHandle, nullptr);
}
