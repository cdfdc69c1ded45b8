/*
 * Scans the four kernel tables until one lists the port as a local port; the socket's state is not
 * looked at, so a row in any state counts.
 */
#include "nettables.h"

#include <stdio.h>
#include <string.h>

namespace {
// Rows read "  sl  local_address rem_address ...", the local address as
// hexadecimal "ADDR:PORT"; IPv6 tables use a longer address.
bool TableHoldsPort(const char *szPath, uint16_t wPort)
{
    FILE *pFile = fopen(szPath, "r");
    if (pFile == nullptr) {
        return false;
    }
    bool bFound = false;
    char achLine[512];
    bool bHead = true;
    while (!bFound && fgets(achLine, sizeof(achLine), pFile) != nullptr) {
        if (bHead) {
            bHead = false;
            continue;
        }
        char achLocal[64];
        // Skips the row number; the width 63 leaves room for the terminating null.
        if (sscanf(achLine, "%*s %63s", achLocal) != 1) {
            continue;
        }
        // The port follows the last colon in hexadecimal: "0100007F:1F90" gives 0x1F90, which
        // matches wPort 8080, so wPort is in host byte order.
        const char *pColon = strrchr(achLocal, ':');
        unsigned int nPort = 0;
        if (pColon != nullptr && sscanf(pColon + 1, "%x", &nPort) == 1 && nPort == wPort) {
            bFound = true;
        }
    }
    fclose(pFile);
    return bFound;
}
}  // namespace

bool IsLocalPortInUse(uint16_t wPort)
{
    static const char *const s_aszTables[] = {"/proc/net/tcp", "/proc/net/tcp6", "/proc/net/udp", "/proc/net/udp6"};
    for (const char *sz : s_aszTables) {
        if (TableHoldsPort(sz, wPort)) {
            return true;
        }
    }
    return false;
}
