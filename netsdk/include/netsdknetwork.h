/*
 * Network interfaces. TNetEthIfInfo describes one Ethernet port; alone it is
 * also the record of the bonded port, which a camera session reads and writes
 * as the camera's own interface. Addresses are in network byte order.
 */
#ifndef NETSDK_NETSDKNETWORK_H
#define NETSDK_NETSDKNETWORK_H

#include <stdint.h>

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* TNetEthIfInfo.eV6AddrMode */
#define V6ADDRMODE_AUTO 1
#define V6ADDRMODE_MANUAL 2
#define V6ADDRMODE_ROUTE 4

#pragma pack(push, 1)
typedef struct TNetEthIfInfo {
    s32 nId;
    char szName[128];
    u32 bRouterSup;
    u32 bDhcp; /* the IPv4 address is obtained dynamically */
    u32 dwIpAddr;
    u32 dwSubnetMask;
    u32 dwGateway;
    u32 bAutoDns;
    u32 dwFirstDns;
    u32 dwSecondDns;
    u32 dwSpeedSupport;
    u32 eSpeed;
    u32 eActualSpeed;
    u32 eLinkState;
    char szMac[32];
    u32 bV6Support;
    u32 eV6AddrMode; /* V6ADDRMODE_ */
    char szV6IpAddr[64];
    s32 nV6NetworkPrefix;
    char szV6Gateway[64];
    u32 bV6AutoDns;
    char szV6FirstDns[64];
    char szV6SecondDns[64];
    u32 dwReserved;
    u32 bEthReadOnly;
    u32 bDnsReadOnly;
    u32 bGateWayReadOnly;
    u32 bDuplex;
} TNetEthIfInfo;
#pragma pack(pop)

#ifdef __cplusplus
}
static_assert(sizeof(TNetEthIfInfo) == 504, "TNetEthIfInfo is a 504-byte record");
#else
_Static_assert(sizeof(TNetEthIfInfo) == 504, "TNetEthIfInfo is a 504-byte record");
#endif

#endif
