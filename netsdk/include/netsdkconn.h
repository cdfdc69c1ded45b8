/* The connection record that every device request connects with. */
#ifndef NETSDK_NETSDKCONN_H
#define NETSDK_NETSDKCONN_H

#include <stdint.h>

#define NET_IP_VERSION_V4 0
#define NET_IP_VERSION_V6 1

#pragma pack(push, 1)
typedef struct TNetIpAddr {
    uint32_t eIpVersion; /* NET_IP_VERSION_V4 or NET_IP_VERSION_V6 */
    uint16_t wPort;      /* network byte order */
    uint32_t dwIPv4;     /* network byte order */
    uint8_t abyIPv6[16];
} TNetIpAddr;

typedef struct TConnectParm {
    TNetIpAddr tIpAddr;
    uint32_t bEnableHttps; /* non-zero: TLS */
} TConnectParm;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(TConnectParm) == 30, "TConnectParm is a 30-byte record");
#else
_Static_assert(sizeof(TConnectParm) == 30, "TConnectParm is a 30-byte record");
#endif

#endif
