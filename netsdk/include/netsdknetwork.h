/*
 * The recorder's network settings: Ethernet working mode, the ports, the
 * bonded port, one extra address, the service ports, and Bluetooth.
 * TNetEthIfInfo describes one Ethernet port; alone it is also the record of
 * the bonded port, which a camera session reads and writes as the camera's own
 * interface. IPv4 addresses are in network byte order (first octet in the
 * lowest byte, as inet_addr gives them); a text that is no IPv4 address reads
 * as 0xFFFFFFFF. Records are packed without gaps.
 */
#ifndef NETSDK_NETSDKNETWORK_H
#define NETSDK_NETSDKNETWORK_H

#include <stdint.h>

#include "netsdkexport.h"


#ifdef __cplusplus
extern "C" {
#endif

/* Working mode of the Ethernet ports; also used as bits (TNetEthMode.dwSupportMode). */
typedef enum ENetEthMode {
    ETHMODE_MULTIADDR = 1, /* an address on every port */
    ETHMODE_FAULTTOL = 2,  /* bonded for fault tolerance */
    ETHMODE_LOADBAL = 4    /* bonded for load balancing */
} ENetEthMode;

/* Port speed; also used as bits (TNetEthIfInfo.dwSpeedSupport). */
typedef enum ENetEthSpeed {
    ETHSPEED_AUTO = 1,
    ETHSPEED_10M = 2,
    ETHSPEED_100M = 4,
    ETHSPEED_1000M = 8
} ENetEthSpeed;

typedef enum ENetLinkState {
    LINKSTATE_LINK = 1,
    LINKSTATE_UNLINK = 2,
    LINKSTATE_UNKNOWN = 3
} ENetLinkState;

/* TNetEthIfInfo.eV6AddrMode */
typedef enum ENetIpv6AddrMode {
    V6ADDRMODE_AUTO = 1,
    V6ADDRMODE_MANUAL = 2,
    V6ADDRMODE_ROUTE = 4
} ENetIpv6AddrMode;

#define NET_MAX_ETH_NUM 12
#define NET_MAX_BLUETOOTH_DEV_NUM 32

#pragma pack(push, 1)
typedef struct TNetEthMode {
    uint32_t eMode;             /* ENetEthMode */
    uint32_t dwSupportMode;     /* ENetEthMode bits the recorder offers; read only */
    int32_t nDefaultRouteEthID; /* port of the default route in ETHMODE_MULTIADDR */
} TNetEthMode;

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

typedef struct TNetEthInfo {
    uint8_t byNum; /* entries of atNetIf in use, at most NET_MAX_ETH_NUM */
    TNetEthIfInfo atNetIf[NET_MAX_ETH_NUM];
} TNetEthInfo;

/* The extra IPv4 address and its mask, as text. */
typedef struct TNetIpExpandInfo {
    char szIpAddr[64];
    char szSubNetMask[64];
} TNetIpExpandInfo;

typedef struct TNetServerPort {
    uint16_t wHttpPort;
    uint16_t wRtspPort;
    uint16_t wNcpPort; /* the recorder's native protocol */
    uint16_t wHttpsPort;
    uint16_t wWebsocketPort;
} TNetServerPort;

typedef struct TNetBlueToothCfg {
    uint32_t bEnable;
    char szDevName[64]; /* the name the recorder shows */
} TNetBlueToothCfg;

/* A paired device; the paired list names it by nIndex. */
typedef struct TNetBlueToothDev {
    int32_t nIndex;
    char szName[64];
    char szAddress[64];
} TNetBlueToothDev;

typedef struct TNetBlueToothPairedList {
    int32_t nCurrentIndex;    /* the device in use */
    int32_t nCurrentLinkStat; /* its link state as the recorder gives it: 0, 1 or 2 */
    int32_t nNum;             /* entries of atDev in use, at most NET_MAX_BLUETOOTH_DEV_NUM */
    TNetBlueToothDev atDev[NET_MAX_BLUETOOTH_DEV_NUM];
} TNetBlueToothPairedList;

typedef struct TNetBlueToothScanDev {
    char szName[64];
    char szAddress[64];
} TNetBlueToothScanDev;

typedef struct TNetBlueToothScanList {
    uint32_t bFinish; /* the scan has ended */
    int32_t nNum;     /* entries of atDev in use, at most NET_MAX_BLUETOOTH_DEV_NUM */
    TNetBlueToothScanDev atDev[NET_MAX_BLUETOOTH_DEV_NUM];
} TNetBlueToothScanList;
#pragma pack(pop)

/* Ethernet. Getters refuse a null record (ERR_NET_INVALID_PARAM) before the session is looked up. */
NET_API int NET_GetEthMode(uint32_t dwHandle, TNetEthMode *ptMode);
/* A mode outside ENetEthMode is sent as an empty request. */
NET_API int NET_SetEthMode(uint32_t dwHandle, TNetEthMode tMode);
/* Clears the record first; a list announcing ports but holding none gives byNum 0. */
NET_API int NET_GetEthInfo(uint32_t dwHandle, TNetEthInfo *ptInfo);
/* A byNum above NET_MAX_ETH_NUM is sent as NET_MAX_ETH_NUM. */
NET_API int NET_SetEthInfo(uint32_t dwHandle, TNetEthInfo tInfo);
/*
 * The bonded port. eMode must be ETHMODE_FAULTTOL or ETHMODE_LOADBAL, else
 * ERR_NET_INVALID_PARAM before anything else. On a camera session they read
 * and write the camera's own interface (IPv4 settings, DNS and MAC; the read
 * also its IPv6 address, mode and DNS). The read keeps what the answer does
 * not carry.
 */
NET_API int NET_GetVirEthInfo(uint32_t dwHandle, ENetEthMode eMode, TNetEthIfInfo *ptInfo);
NET_API int NET_SetVirEthInfo(uint32_t dwHandle, ENetEthMode eMode, TNetEthIfInfo tInfo);
/* The read keeps what the answer does not carry. */
NET_API int NET_GetIpExpandInfo(uint32_t dwHandle, TNetIpExpandInfo *ptInfo);
NET_API int NET_SetIpExpandInfo(uint32_t dwHandle, TNetIpExpandInfo tInfo);
NET_API int NET_GetServerPort(uint32_t dwHandle, TNetServerPort *ptPort);
NET_API int NET_SetServerPort(uint32_t dwHandle, TNetServerPort tPort);

/*
 * Bluetooth. No getter clears its record. A list announcing devices but
 * holding none gives nNum 0. A scan runs on the recorder: start it, then poll
 * NET_GetScanBlueToothDev until bFinish; the paired list names its devices by
 * index.
 */
NET_API int NET_GetBlueToothCfg(uint32_t dwHandle, TNetBlueToothCfg *ptCfg);
NET_API int NET_SetBlueToothCfg(uint32_t dwHandle, TNetBlueToothCfg tCfg);
NET_API int NET_GetBlueToothPairedList(uint32_t dwHandle, TNetBlueToothPairedList *ptList);
NET_API int NET_ScanBlueToothDev(uint32_t dwHandle);
NET_API int NET_GetScanBlueToothDev(uint32_t dwHandle, TNetBlueToothScanList *ptList);
NET_API int NET_DisConnectBlueToothDev(uint32_t dwHandle, int32_t nIndex);
NET_API int NET_MoveUpBlueToothDev(uint32_t dwHandle, int32_t nIndex);
NET_API int NET_DelBlueToothDev(uint32_t dwHandle, int32_t nIndex);
/* Pairs (connects) a device found by a scan under the index the caller chooses. */
NET_API int NET_AddBlueToothDev(uint32_t dwHandle, TNetBlueToothDev tDev);

#ifdef __cplusplus
}
#define NETSDK_NETWORK_SIZE_ASSERT static_assert
#else
#define NETSDK_NETWORK_SIZE_ASSERT _Static_assert
#endif
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetEthMode) == 12, "TNetEthMode is a 12-byte record");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetEthIfInfo) == 504, "TNetEthIfInfo is a 504-byte record");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetEthInfo) == 6049, "TNetEthInfo is a 6049-byte record");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetIpExpandInfo) == 128, "TNetIpExpandInfo is a 128-byte record");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetServerPort) == 10, "TNetServerPort is a 10-byte record");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetBlueToothCfg) == 68, "TNetBlueToothCfg is a 68-byte record");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetBlueToothDev) == 132, "TNetBlueToothDev is a 132-byte record");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetBlueToothPairedList) == 4236, "TNetBlueToothPairedList is 4236 bytes");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetBlueToothScanDev) == 128, "TNetBlueToothScanDev is a 128-byte record");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetBlueToothScanList) == 4104, "TNetBlueToothScanList is 4104 bytes");
#undef NETSDK_NETWORK_SIZE_ASSERT

#endif
