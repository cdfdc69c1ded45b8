/*
 * The devices behind the recorder's channels: the search task that finds
 * devices on the recorder's networks, the protocols the recorder offers for
 * adding them, adding and removing devices, a channel's device configuration
 * (its connection settings), changing a found device's address, and the
 * activation and firmware-upgrade tasks.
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

/* TNetDevActiveState.eState */
#define NET_DEVACTIVE_NONE 0
#define NET_DEVACTIVE_DOING 1
#define NET_DEVACTIVE_SUCCESS 2
#define NET_DEVACTIVE_FAIL 3
/* TNetDevActiveState.eErrReason (with NET_DEVACTIVE_FAIL) */
#define NET_DEVACTIVE_ERR_UNKNOWN 0
#define NET_DEVACTIVE_ERR_AUTH_FAIL 1
#define NET_DEVACTIVE_ERR_FORBIDDEN 2
#define NET_DEVACTIVE_ERR_TIMEOUT 3
#define NET_DEVACTIVE_ERR_ACTIVE_AGAIN 4
#define NET_DEVACTIVE_ERR_NOSUPPORT_VER 5
#define NET_DEVACTIVE_ERR_INVALID_ARG 6
#define NET_DEVACTIVE_ERR_PWD_WEAK 7

/* TNetDevUpgradeState.eState */
#define NET_DEVUPGRADE_PREPARING 0
#define NET_DEVUPGRADE_SENDING 1
#define NET_DEVUPGRADE_CHECKING 2
#define NET_DEVUPGRADE_DONE 3
#define NET_DEVUPGRADE_ERROR 4
#define NET_DEVUPGRADE_NOSUPPORT 5
#define NET_DEVUPGRADE_DEV_NOTEXIST 6
/* TNetDevUpgradeState.eErrReason (with NET_DEVUPGRADE_ERROR) */
#define NET_DEVUPGRADE_ERR_AUTH_FAIL 0
#define NET_DEVUPGRADE_ERR_PREPARE 1
#define NET_DEVUPGRADE_ERR_UPLOAD 2
#define NET_DEVUPGRADE_ERR_TIMEOUT 3
#define NET_DEVUPGRADE_ERR_CHECK 4

#define NET_MAX_ACTIVE_DEV_NUM 32
#define NET_MAX_UPGRADE_CHN_NUM 64
#define NET_UPGRADE_HEAD_LEN 513
/* Most bytes of one NET_UploadDevUpgradePkg chunk. */
#define NET_UPGRADE_CHUNK_MAX 1048576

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

/* Input of NET_CreateDevActiveTask. */
typedef struct TNetDevActiveTaskParam {
    uint32_t bAdminPwdFlag;   /* 1: the recorder's administrator password applies, szPassword is not sent */
    uint32_t bAdminEmailFlag; /* 1: the recorder's administrator e-mail applies, szEmail is not sent */
    char szPassword[64];      /* in clear; needed when bAdminPwdFlag is 0 */
    char szEmail[64];         /* needed when bAdminEmailFlag is 0 */
    uint16_t wDevNum;
    TNetDevActiveItem atDev[NET_MAX_ACTIVE_DEV_NUM];
} TNetDevActiveTaskParam;

/* Input of NET_AddDevToActiveTask and NET_QueryDevActiveState. */
typedef struct TNetDevActiveAddParam {
    int32_t nTaskId;
    uint16_t wDevNum; /* at least 1 */
    TNetDevActiveItem atDev[NET_MAX_ACTIVE_DEV_NUM];
} TNetDevActiveAddParam;

typedef struct TNetDevActiveState {
    uint32_t eState;     /* NET_DEVACTIVE_ */
    uint32_t eErrReason; /* NET_DEVACTIVE_ERR_, with NET_DEVACTIVE_FAIL */
    TNetDevActiveItem tDev; /* address, its text, protocol and port */
} TNetDevActiveState;

/* Output of NET_QueryDevActiveState. */
typedef struct TNetDevActiveStateList {
    uint32_t bAllFinish;
    uint16_t wDevNum;
    TNetDevActiveState atState[NET_MAX_ACTIVE_DEV_NUM];
} TNetDevActiveStateList;

/* Input of NET_CreateDevUpgradeTask. */
typedef struct TNetCreateDevUpgradeTaskInfo {
    uint16_t wChnNum;
    int32_t anNvrChnId[NET_MAX_UPGRADE_CHN_NUM];
    char szPkgHead[NET_UPGRADE_HEAD_LEN]; /* the package's first bytes, raw */
    int32_t nPkgHeadSize;                 /* bytes of szPkgHead in use, 0 to 512 */
    int32_t nPkgTotalSize;
} TNetCreateDevUpgradeTaskInfo;

typedef struct TNetDevUpgradeState {
    int32_t nNvrChnId;
    uint32_t eState;     /* NET_DEVUPGRADE_ */
    uint32_t eErrReason; /* NET_DEVUPGRADE_ERR_, with NET_DEVUPGRADE_ERROR */
} TNetDevUpgradeState;

/* Output of NET_QueryDevUpgradeState. */
typedef struct TNetDevUpgradeStateList {
    uint32_t bAllFinish;
    int32_t nNum;
    TNetDevUpgradeState atState[NET_MAX_UPGRADE_CHN_NUM];
} TNetDevUpgradeStateList;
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

/* Activation of found devices: a task on the recorder, fed, polled and destroyed by the caller. */
NET_API int NET_CreateDevActiveTask(uint32_t dwHandle, TNetDevActiveTaskParam tParam, int *pnTaskId);
NET_API int NET_AddDevToActiveTask(uint32_t dwHandle, TNetDevActiveAddParam tParam);
NET_API int NET_QueryDevActiveState(uint32_t dwHandle, TNetDevActiveAddParam tParam, TNetDevActiveStateList *ptState);
NET_API int NET_DestroyDevActiveTask(uint32_t dwHandle, int nTaskId);
/* Firmware upgrade of the channels' devices: the package goes up in chunks of at most NET_UPGRADE_CHUNK_MAX
 * bytes, each with its position in the package. */
NET_API int NET_CreateDevUpgradeTask(uint32_t dwHandle, TNetCreateDevUpgradeTaskInfo tInfo, int *pnTaskId);
NET_API int NET_UploadDevUpgradePkg(uint32_t dwHandle, int nTaskId, uint32_t dwStartPos, uint32_t dwLen,
                                    const void *pData);
NET_API int NET_QueryDevUpgradeState(uint32_t dwHandle, int nTaskId, TNetDevUpgradeStateList *ptState);
NET_API int NET_DestroyDevUpgradeTask(uint32_t dwHandle, int nTaskId);

#ifdef __cplusplus
}
#endif

#endif
