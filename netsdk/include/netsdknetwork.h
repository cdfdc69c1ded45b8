/*
 * Network interfaces. TNetEthIfInfo describes one Ethernet port; alone it is
 * also the record of the bonded port, which a camera session reads and writes
 * as the camera's own interface. Addresses are in network byte order.
 */
#ifndef NETSDK_NETSDKNETWORK_H
#define NETSDK_NETSDKNETWORK_H

#include <stdint.h>


#ifdef __cplusplus
extern "C" {
#endif

/* TNetEthIfInfo.eV6AddrMode */
#define V6ADDRMODE_AUTO 1
#define V6ADDRMODE_MANUAL 2
#define V6ADDRMODE_ROUTE 4

#pragma pack(push, 1)
typedef struct TNetEthIfInfo {
    int32_t nId;
    char szName[128];
    uint32_t bRouterSup;
    uint32_t bDhcp; /* the IPv4 address is obtained dynamically */
    uint32_t dwIpAddr;
    uint32_t dwSubnetMask;
    uint32_t dwGateway;
    uint32_t bAutoDns;
    uint32_t dwFirstDns;
    uint32_t dwSecondDns;
    uint32_t dwSpeedSupport;
    uint32_t eSpeed;
    uint32_t eActualSpeed;
    uint32_t eLinkState;
    char szMac[32];
    uint32_t bV6Support;
    uint32_t eV6AddrMode; /* V6ADDRMODE_ */
    char szV6IpAddr[64];
    int32_t nV6NetworkPrefix;
    char szV6Gateway[64];
    uint32_t bV6AutoDns;
    char szV6FirstDns[64];
    char szV6SecondDns[64];
    uint32_t dwReserved;
    uint32_t bEthReadOnly;
    uint32_t bDnsReadOnly;
    uint32_t bGateWayReadOnly;
    uint32_t bDuplex;
} TNetEthIfInfo;
#pragma pack(pop)

#ifdef __cplusplus
}
static_assert(sizeof(TNetEthIfInfo) == 504, "TNetEthIfInfo is a 504-byte record");
#else
_Static_assert(sizeof(TNetEthIfInfo) == 504, "TNetEthIfInfo is a 504-byte record");
#endif

#endif
