/* The connection record of the SDK's requests; exported with the calls that take one. */
#ifndef NETSDK_CORE_HTTP_CONNECTPARM_H
#define NETSDK_CORE_HTTP_CONNECTPARM_H

#include <string.h>

#include "netsdkconn.h"

/* A plain-HTTP IPv4 target; address and port in network byte order. */
inline TConnectParm NetIpv4Target(uint32_t dwIPv4, uint16_t wPort)
{
    TConnectParm tConnectParm;
    memset(&tConnectParm, 0, sizeof(tConnectParm));
    tConnectParm.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
    tConnectParm.tIpAddr.dwIPv4 = dwIPv4;
    tConnectParm.tIpAddr.wPort = wPort;
    return tConnectParm;
}

#endif
