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

/* PPPoE dial state ("Dailing" is the recorder's own spelling). */
typedef enum ENetPppoeStatus {
    PPPOESTATUS_STOP = 1,
    PPPOESTATUS_LINKUP = 2,
    PPPOESTATUS_LINKDOWN = 3,
    PPPOESTATUS_DAILING = 4,
    PPPOESTATUS_AUTHERR = 5,
    PPPOESTATUS_TIMEOUT = 6,
    PPPOESTATUS_NOISP = 7,
    PPPOESTATUS_SRVERR = 8
} ENetPppoeStatus;

typedef enum ENetPortMapMode {
    PORTMAPMODE_NONE = 1,
    PORTMAPMODE_UPNP = 2,
    PORTMAPMODE_MANUAL = 4
} ENetPortMapMode;

typedef enum ENetUpnpMode {
    UPNPMODE_AUTO = 1,
    UPNPMODE_MANUAL = 2
} ENetUpnpMode;

typedef enum ENetPortMapType {
    MAPTYPE_HTTP = 0,
    MAPTYPE_RTSP = 1,
    MAPTYPE_HTTPS = 2,
    MAPTYPE_WEBSOCKET = 3
} ENetPortMapType;

/* DDNS provider; also used as bits (TNetDdnsCfg.dwSupportType). */
typedef enum ENetDdnsType {
    DDNSTYPE_OARY = 1,
    DDNSTYPE_DYNDNS = 2,
    DDNSTYPE_DYNIP = 4,
    DDNSTYPE_NOIP = 8,
    DDNSTYPE_CHANGEIP = 16,
    DDNSTYPE_EASYDNS = 32,
    DDNSTYPE_CAMTRONICS = 64
} ENetDdnsType;

typedef enum ENetCaptureFilter {
    CAPFILTER_NONE = 0,
    CAPFILTER_TCP = 1,
    CAPFILTER_UDP = 2
} ENetCaptureFilter;

typedef enum ENetPingReply {
    PINGREPLY_REPLY = 1,
    PINGREPLY_TIMEOUT = 2,
    PINGREPLY_ERROR = 3,
    PINGREPLY_UNREACHABLE = 4
} ENetPingReply;

#define NET_MAX_STATIC_ROUTE_NUM 8
#define NET_MAX_PORTMAP_NUM 10
#define NET_MAX_INTERFACE_NUM 16
#define NET_MAX_PING_RESULT_NUM 8
#define NET_MAX_NETBAND_NUM 8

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

typedef struct TNetStaticRoute {
    char szIpAddr[64];
    char szSubNetMask[32];
    char szGateway[64];
} TNetStaticRoute;

typedef struct TNetStaticRouteList {
    int32_t nCapNum; /* routes the recorder can hold; read only */
    int32_t nNum;    /* entries of atStaticRoute in use, at most NET_MAX_STATIC_ROUTE_NUM */
    TNetStaticRoute atStaticRoute[NET_MAX_STATIC_ROUTE_NUM];
} TNetStaticRouteList;

typedef struct TNetMulticastCfg {
    char szMultAddr[32];
    uint16_t wStartPort;
    int32_t nTTL;
    int32_t nTTLMin; /* read only */
    int32_t nTTLMax; /* read only */
} TNetMulticastCfg;

typedef struct TNetPppoeCfg {
    uint32_t bEnable;
    int32_t nNetAdapterID;
    char szUsername[128];
    char szPassword[64]; /* plain text here; Base64 on the wire both ways */
} TNetPppoeCfg;

typedef struct TNetPppoeStatus {
    uint32_t eStatus; /* ENetPppoeStatus */
    char szIp[32];    /* the dialled address, only while PPPOESTATUS_LINKUP */
} TNetPppoeStatus;

typedef struct TNetPortMapItem {
    uint32_t eMapType;   /* ENetPortMapType */
    uint16_t wLocalPort; /* read only */
    uint16_t wExPort;
    uint32_t bState; /* the mapping is active (UPnP); read only */
} TNetPortMapItem;

/* Port mapping by UPnP or by hand; szAlias and eMode belong to UPnP only. */
typedef struct TNetPortMapCfg {
    uint32_t bEnable;
    char szAlias[97];
    uint32_t eMode; /* ENetUpnpMode */
    char szExIp[32];
    int32_t nMapNum; /* entries of atMap in use, at most NET_MAX_PORTMAP_NUM */
    TNetPortMapItem atMap[NET_MAX_PORTMAP_NUM];
} TNetPortMapCfg;

/*
 * The DDNS client. szPassword is sent Base64-encoded but read back exactly as
 * the recorder gives it, without decoding: a record read and written back
 * unchanged may therefore carry an encoded (or masked) text as its password.
 */
typedef struct TNetDdnsCfg {
    uint32_t bEnable;
    char szUsername[97];
    char szPassword[64];
    uint32_t dwSupportType; /* ENetDdnsType bits the recorder offers; read only */
    uint32_t eDdnsType;     /* ENetDdnsType */
    char szDomainName[257]; /* sent for every provider but DDNSTYPE_OARY */
    int32_t nPort;          /* sent for DDNSTYPE_EASYDNS only */
    char szSrvAddr[257];    /* sent for DDNSTYPE_EASYDNS and DDNSTYPE_CAMTRONICS */
    char szDevMac[33];      /* read only */
} TNetDdnsCfg;

typedef struct TNetDdnsState {
    char szStatusMsg[512];
} TNetDdnsState;

typedef struct TNetInterFaceItem {
    char szAlias[65];
    char szName[65];
} TNetInterFaceItem;

typedef struct TNetInterFaceList {
    int32_t nNum; /* entries in use, at most NET_MAX_INTERFACE_NUM */
    TNetInterFaceItem atInterFace[NET_MAX_INTERFACE_NUM];
} TNetInterFaceList;

/* Empty szIp, szPort and szFilePath are not sent; only szName of the interfaces is. */
typedef struct TNetCaptureStartParam {
    char szNetAdapterIDs[8]; /* comma-separated adapter ids */
    int32_t nInterFaceNum;
    TNetInterFaceItem atInterFace[NET_MAX_INTERFACE_NUM];
    uint32_t eFilter; /* ENetCaptureFilter */
    char szFilePath[257];
    uint32_t dwReserved;
    char szIp[65];
    char szPort[33];
} TNetCaptureStartParam;

typedef struct TNetCaptureFile {
    uint32_t dwFileAttr; /* the file element's first attribute, 8 bits of it */
    char szFileName[257];
} TNetCaptureFile;

typedef struct TNetCaptureState {
    uint32_t bCapture;
    uint32_t bFileExist;
    int32_t nNetAdapterNum; /* ids in szNetAdapterIDs */
    char szNetAdapterIDs[8];
    int32_t nInterFaceNum;
    TNetInterFaceItem atInterFace[NET_MAX_INTERFACE_NUM]; /* szName only */
    char szFilePath[257];
    uint32_t eFilter; /* ENetCaptureFilter */
    uint32_t dwReserved;
    char szIp[65];
    char szPort[33];
} TNetCaptureState;

/* szDestIP is pinged; when it is empty, the device of channel nNvrChnID. */
typedef struct TNetPingParam {
    int32_t nNvrChnID;
    char szDestIP[65];
    int32_t nMtu;
    int32_t nTimes;
    int32_t nTimeOut;
} TNetPingParam;

typedef struct TNetPingReplyItem {
    uint32_t eReply; /* ENetPingReply */
    int32_t nTTL;
    int32_t nPackage;
    int32_t nDelay;
} TNetPingReplyItem;

typedef struct TNetPingResult {
    uint32_t bFinished;
    int32_t nResultNum; /* replies read, at most NET_MAX_PING_RESULT_NUM */
    TNetPingReplyItem atResult[NET_MAX_PING_RESULT_NUM];
} TNetPingResult;

typedef struct TNetBandItem {
    int32_t nId;
    uint32_t dwChnLinkBand;
    uint32_t dwChnRemainBand;
    uint32_t dwCurNetPost;
    uint32_t dwRemainNetPostCap;
} TNetBandItem;

typedef struct TNetBandInfo {
    int32_t nNum; /* entries read, at most NET_MAX_NETBAND_NUM */
    TNetBandItem atBand[NET_MAX_NETBAND_NUM];
} TNetBandInfo;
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

/*
 * Routes, multicast, PPPoE, port mapping and DDNS. Getters refuse a null
 * record before the session is looked up. Lists announcing entries but
 * holding none report 0 entries. Passwords never reach a log.
 */
NET_API int NET_GetStaticRouteList(uint32_t dwHandle, TNetStaticRouteList *ptList);
NET_API int NET_SetStaticRouteList(uint32_t dwHandle, TNetStaticRouteList tList);
NET_API int NET_GetMulticastCfg(uint32_t dwHandle, TNetMulticastCfg *ptCfg);
NET_API int NET_SetMulticastCfg(uint32_t dwHandle, TNetMulticastCfg tCfg);
NET_API int NET_GetPppoeCfg(uint32_t dwHandle, TNetPppoeCfg *ptCfg);
/* An empty password is not sent. */
NET_API int NET_SetPppoeCfg(uint32_t dwHandle, TNetPppoeCfg tCfg);
NET_API int NET_GetPppoeStatus(uint32_t dwHandle, TNetPppoeStatus *ptStatus);
/* A mode word the SDK does not know leaves *peMode as it was. */
NET_API int NET_GetPortMapMode(uint32_t dwHandle, ENetPortMapMode *peMode);
NET_API int NET_GetUpnpCfg(uint32_t dwHandle, TNetPortMapCfg *ptCfg);
NET_API int NET_SetUpnpCfg(uint32_t dwHandle, TNetPortMapCfg tCfg);
NET_API int NET_GetManualPortMapCfg(uint32_t dwHandle, TNetPortMapCfg *ptCfg);
NET_API int NET_SetManualPortMapCfg(uint32_t dwHandle, TNetPortMapCfg tCfg);
NET_API int NET_GetDDNSCfg(uint32_t dwHandle, TNetDdnsCfg *ptCfg);
NET_API int NET_SetDDNSCfg(uint32_t dwHandle, TNetDdnsCfg tCfg);
NET_API int NET_GetDDNSState(uint32_t dwHandle, TNetDdnsState *ptState);

/*
 * Diagnostics. A capture runs on the recorder from NET_StartCapturePack to
 * NET_StopCapturePack, which names its file. A ping is a task of the
 * recorder: NET_StartPing gives its id (a null *pnTaskId is refused before
 * anything is sent), NET_GetPingResult is polled until bFinished, and
 * NET_StopPing ends it early; the recorder judges the id.
 */
NET_API int NET_GetAllInterFaceInfo(uint32_t dwHandle, TNetInterFaceList *ptList);
NET_API int NET_StartCapturePack(uint32_t dwHandle, TNetCaptureStartParam tParam);
NET_API int NET_StopCapturePack(uint32_t dwHandle, TNetCaptureFile *ptFile);
NET_API int NET_GetCaptureState(uint32_t dwHandle, TNetCaptureState *ptState);
NET_API int NET_StartPing(uint32_t dwHandle, TNetPingParam tParam, int32_t *pnTaskId);
NET_API int NET_GetPingResult(uint32_t dwHandle, int32_t nTaskId, TNetPingResult *ptResult);
NET_API int NET_StopPing(uint32_t dwHandle, int32_t nTaskId);
NET_API int NET_GetNetBand(uint32_t dwHandle, TNetBandInfo *ptInfo);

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
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetStaticRouteList) == 1288, "TNetStaticRouteList is 1288 bytes");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetStaticRoute) == 160, "TNetStaticRoute is 160 bytes");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetMulticastCfg) == 46, "TNetMulticastCfg is 46 bytes");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetPppoeCfg) == 200, "TNetPppoeCfg is 200 bytes");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetPppoeStatus) == 36, "TNetPppoeStatus is 36 bytes");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetPortMapItem) == 12, "TNetPortMapItem is 12 bytes");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetPortMapCfg) == 261, "TNetPortMapCfg is 261 bytes");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetDdnsCfg) == 724, "TNetDdnsCfg is 724 bytes");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetDdnsState) == 512, "TNetDdnsState is 512 bytes");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetInterFaceItem) == 130, "TNetInterFaceItem is 130 bytes");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetInterFaceList) == 2084, "TNetInterFaceList is 2084 bytes");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetCaptureStartParam) == 2455, "TNetCaptureStartParam is 2455 bytes");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetCaptureFile) == 261, "TNetCaptureFile is 261 bytes");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetCaptureState) == 2467, "TNetCaptureState is 2467 bytes");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetPingParam) == 81, "TNetPingParam is 81 bytes");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetPingReplyItem) == 16, "TNetPingReplyItem is 16 bytes");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetPingResult) == 136, "TNetPingResult is 136 bytes");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetBandItem) == 20, "TNetBandItem is 20 bytes");
NETSDK_NETWORK_SIZE_ASSERT(sizeof(TNetBandInfo) == 164, "TNetBandInfo is 164 bytes");
#undef NETSDK_NETWORK_SIZE_ASSERT

#endif
