/* The connection record that every device request of a session connects with. */
#ifndef NETSDK_CORE_CONNECTPARM_H
#define NETSDK_CORE_CONNECTPARM_H

#include "ulx/ulxtypes.h"

#define NET_IP_VERSION_V4 0
#define NET_IP_VERSION_V6 1

#pragma pack(push, 1)
typedef struct TNetIpAddr {
    u32 eIpVersion;  /* NET_IP_VERSION_V4 or NET_IP_VERSION_V6 */
    u16 wPort;       /* network byte order */
    u32 dwIPv4;      /* network byte order */
    u8 abyIPv6[16];
} TNetIpAddr;

typedef struct TConnectParm {
    TNetIpAddr tIpAddr;
    u32 bEnableHttps; /* non-zero: TLS */
} TConnectParm;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(TConnectParm) == 30, "TConnectParm is a 30-byte record");
#else
_Static_assert(sizeof(TConnectParm) == 30, "TConnectParm is a 30-byte record");
#endif

#endif
