/*
 * The devices behind the recorder's channels: the search task that finds
 * devices on the recorder's networks, the protocols the recorder offers for
 * adding them, adding and removing devices, a channel's device configuration
 * (its connection settings), and changing a found device's address.
 * Records use 1-byte packing; IPv4 addresses held as numbers are in network
 * byte order (first octet in the low byte); texts are terminated. Passwords
 * are held in clear in the records and travel as Base64.
 */
#ifndef NETSDK_NETSDKDEVICE_H
#define NETSDK_NETSDKDEVICE_H

#include <stdint.h>

#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Protocols, one bit each. */
#define NET_DEVPROTO_ONVIF 0x1
#define NET_DEVPROTO_GB28181 0x2
#define NET_DEVPROTO_RTSP 0x4
#define NET_DEVPROTO_TREL 0x8
#define NET_DEVPROTO_IPCSEARCH 0x10
#define NET_DEVPROTO_LCAM 0x20
#define NET_DEVPROTO_RTMP 0x40
/* TNetSearchDevParam.dwProtoMask: every protocol the recorder can search. */
#define NET_DEVPROTO_SEARCH_ALL 255

/* Media transports (one value in configurations, bits in offers). */
#define NET_TRANSPROTO_AUTO 0x1
#define NET_TRANSPROTO_RTP_OVER_RTSP_OVER_TCP 0x2
#define NET_TRANSPROTO_RTP_OVER_UDP 0x4
#define NET_TRANSPROTO_RTP_OVER_TCP 0x8

/* TCP connection modes (same use). */
#define NET_TCPMODE_AUTO 0x1
#define NET_TCPMODE_CONNECT 0x2
#define NET_TCPMODE_LISTEN 0x4

/* TNetSearchDevParam.eIpType */
#define NET_IPTYPE_V4 1
#define NET_IPTYPE_V6 2
#define NET_IPTYPE_BOTH 4

/* TNetSearchedDevInfo.ePuType */
#define NET_PUTYPE_IPC 1
#define NET_PUTYPE_DVS 2
#define NET_PUTYPE_DVR 3
#define NET_PUTYPE_NVR 4
#define NET_PUTYPE_SINGLE_SRC_FISHEYE 5
#define NET_PUTYPE_SINGLE_SRC_UNICASTOV 6

/* TNetSearchedDevInfo.eActState */
#define NET_ACTSTATE_YES 1
#define NET_ACTSTATE_NO 2
#define NET_ACTSTATE_ERROR 3
#define NET_ACTSTATE_UNKNOW 4
#define NET_ACTSTATE_NOT_ACTIVATABLE 5

/* TNetChnDevCfg.eAddMode */
#define NET_ADDMODE_SINGLE_SOURCE 1
#define NET_ADDMODE_MULTI_SOURCE 2
#define NET_ADDMODE_VEXA_FISHEYE 4
#define NET_ADDMODE_UNICASTOV 8

#define NET_MAX_SEARCHED_DEV_NUM 32
#define NET_MAX_PROTO_NUM 8
#define NET_MAX_ADD_DEV_NUM 64
#define NET_MAX_DEL_DEV_NUM 64
#define NET_MAX_GB_NVRCHN_NUM 64
#define NET_MAX_GB_ENCID_NUM 16
#define NET_MAX_GB_ALARMIN_NUM 64
#define NET_DEVCFG_LEN 512

#pragma pack(push, 1)
/* Input of NET_CreateSearchDevTaskEx. */
typedef struct TNetSearchDevParam {
    uint32_t dwProtoMask;     /* NET_DEVPROTO_ONVIF, _GB28181, _TREL, or NET_DEVPROTO_SEARCH_ALL */
    uint32_t eIpType;         /* NET_IPTYPE_; another value sends no family */
    uint32_t bFilterIpEnable; /* search only the range below */
    uint32_t dwBeginIp;
    uint32_t dwEndIp;
} TNetSearchDevParam;

/* Output of the create calls. */
typedef struct TNetSearchDevTask {
    uint32_t dwTaskId;              /* the recorder's task number */
    uint32_t dwContinueRefreshTime; /* how often the recorder suggests reading the results */
} TNetSearchDevTask;

typedef struct TNetSearchedDevInfo {
    uint32_t dwIp;  /* all bits set for an address that is not IPv4 */
    char szIp[65];
    uint32_t eProto; /* NET_DEVPROTO_ */
    uint16_t wPort;
    uint32_t bSsl;
    uint16_t wPuChnNum;
    uint16_t wMaxVirSrcNum;
    uint32_t dwReserved;
    char szPuModel[33];
    char szManufacturers[33];
    char szUuid[129];
    uint32_t ePuType; /* NET_PUTYPE_ */
    char achReserved[64];
    uint32_t bActCap;     /* the device can be activated */
    uint32_t bActStatYes; /* the device is activated */
    uint32_t bSetAddrCap; /* its address can be changed (NET_ModifyDevIp) */
    uint32_t dwNetMask;
    char szNetMask[65];
    uint32_t dwDefGw;
    char szDefGw[65];
    char szProtoVer[65];
    char szMac[33];
    char szSecureCode[65]; /* needed to activate the device or change its address */
    uint32_t eActState;    /* NET_ACTSTATE_ */
} TNetSearchedDevInfo;

/* Output of NET_GetSearchedDevList: the devices found so far. */
typedef struct TNetSearchedDevList {
    uint32_t bFinished; /* the recorder has finished searching */
    uint16_t wDevNum;
    TNetSearchedDevInfo atDevInfo[NET_MAX_SEARCHED_DEV_NUM];
} TNetSearchedDevList;

typedef struct TNetProtoInfo {
    uint32_t eProto;              /* NET_DEVPROTO_ (0 for a protocol this SDK does not know) */
    uint32_t bDiscovery;          /* the recorder can search for devices of this protocol */
    uint32_t dwMedTransProtoSup;  /* NET_TRANSPROTO_ bits */
    uint32_t dwTcpConnectModeSup; /* NET_TCPMODE_ bits */
} TNetProtoInfo;

/* Output of NET_GetProtoList. */
typedef struct TNetProtoList {
    uint8_t byProtoNum;
    TNetProtoInfo atProto[NET_MAX_PROTO_NUM];
} TNetProtoList;

/* A found device as the recorder names it (filled from a TNetSearchedDevInfo). */
typedef struct TNetDevActiveItem {
    uint32_t dwIp;
    char szIp[65];   /* when not empty, sent in place of dwIp */
    uint32_t eProto; /* NET_DEVPROTO_ */
    uint16_t wPort;
    char szExtProtoVer[65];
    char szMac[33];
    char szSecureCode[65];
} TNetDevActiveItem;

typedef struct TNetAddDevItem {
    int32_t nNvrChnId;             /* the channel for the device; 0 lets the recorder choose */
    char szDevCfg[NET_DEVCFG_LEN]; /* a device configuration document ("DevCfg"), passwords in clear */
} TNetAddDevItem;

/* Input of NET_AddDev. */
typedef struct TNetAddDevList {
    uint16_t wDevNum;
    TNetAddDevItem atDev[NET_MAX_ADD_DEV_NUM];
} TNetAddDevList;

/* Input of NET_DelDevEx: the channels whose devices are removed. */
typedef struct TNetDelDevList {
    uint16_t wChnNum;
    int32_t anNvrChnId[NET_MAX_DEL_DEV_NUM];
} TNetDelDevList;

typedef struct TNetGbNvrChn {
    int32_t nEncIdNum;
    char aszEncId[NET_MAX_GB_ENCID_NUM][32];
} TNetGbNvrChn;

/* A device's GB/T 28181 settings. */
typedef struct TNetGB28181Cfg {
    char szPlatId[32]; /* read by the external-device calls only */
    char szDevId[32];
    char szPwd[64];
    uint32_t eTransProto; /* NET_TRANSPROTO_ */
    uint32_t eTcpMode;    /* NET_TCPMODE_CONNECT or _LISTEN */
    int32_t nNvrChnNum;
    TNetGbNvrChn atNvrChn[NET_MAX_GB_NVRCHN_NUM];
    int32_t nAlarmInNum;
    char aszAlarmInId[NET_MAX_GB_ALARMIN_NUM][32];
} TNetGB28181Cfg;

/* A channel's device configuration (NET_GetChnCfg), and the answer of the add calls (tGbCfg only). */
typedef struct TNetChnDevCfg {
    int32_t nChnId; /* NET_GetChnCfg: the channel to read, from 1 */
    uint32_t dwDevIp;
    char szDevIp[65];
    uint16_t wDevPort;
    uint32_t eAddMode; /* NET_ADDMODE_ */
    uint16_t wSrcId;
    uint16_t wSrcNum;
    uint32_t eOnvifTransProto; /* NET_TRANSPROTO_ */
    char szOnvifUserName[97];
    char szOnvifPassword[65];
    uint32_t dwReserved;
    uint32_t eRtspTransProto;
    char aszRtspStreamUrl[2][129];
    char szRtspUserName[97];
    char szRtspPassword[65];
    uint32_t bSendRtspKplvForTcpStream;
    TNetGB28181Cfg tGbCfg;
    char aszRtmpStreamUrl[2][129];
} TNetChnDevCfg;

/* Input of NET_ModifyDevIp. */
typedef struct TNetModifyDevIpParam {
    char szUserName[64];
    char szPassword[65];
    uint32_t dwIpAddr; /* the new values as numbers, used when szIpAddr is empty */
    uint32_t dwSubnetMask;
    uint32_t dwDefaultGateway;
    char szIpAddr[65]; /* when not empty, the three texts are sent */
    char szSubnetMask[65];
    char szDefaultGateway[65];
    TNetDevActiveItem tDev; /* the device to change */
} TNetModifyDevIpParam;

#pragma pack(pop)

NET_API int NET_GetProtoList(uint32_t dwHandle, TNetProtoList *ptProtoList);
/* A search of the protocols in dwProtoMask, without an address range. */
NET_API int NET_CreateSearchDevTask(uint32_t dwHandle, uint32_t dwProtoMask, TNetSearchDevTask *ptTask);
NET_API int NET_CreateSearchDevTaskEx(uint32_t dwHandle, TNetSearchDevParam tParam, TNetSearchDevTask *ptTask);
/* The devices found so far, at most NET_MAX_SEARCHED_DEV_NUM. */
NET_API int NET_GetSearchedDevList(uint32_t dwHandle, uint32_t dwTaskId, TNetSearchedDevList *ptDevList);
NET_API int NET_DestroySearchDevTask(uint32_t dwHandle, uint32_t dwTaskId);
/* ptChnCfg may be null; otherwise its tGbCfg receives the recorder's GB/T 28181 ids of the added device. */
NET_API int NET_AddDev(uint32_t dwHandle, TNetAddDevList tDevList, TNetChnDevCfg *ptChnCfg);
NET_API int NET_AddGB28181Dev(uint32_t dwHandle, const char *pszDevCfg, TNetChnDevCfg *ptChnCfg);
NET_API int NET_DelDev(uint32_t dwHandle, int nChnId);
NET_API int NET_DelDevEx(uint32_t dwHandle, TNetDelDevList tDelList);
NET_API int NET_GetChnCfg(uint32_t dwHandle, TNetChnDevCfg *ptChnCfg);
/* pszDevCfg: a device configuration document ("DevCfg") with passwords in clear. */
NET_API int NET_SetChnCfg(uint32_t dwHandle, int nChnId, const char *pszDevCfg);
NET_API int NET_ModifyDevIp(uint32_t dwHandle, TNetModifyDevIpParam tParam);


#ifdef __cplusplus
}
#endif

#endif
