/*
 * External devices of the recorder: devices with numbered output interfaces
 * (HDMI, VGA, BT1120, line out) whose screens are split into windows that
 * show recorder channels. Limits, the list with connection states, adding,
 * changing and removing a device, a device's outputs, and one output's window
 * layout. Records use 1-byte packing; texts are terminated.
 */
#ifndef NETSDK_NETSDKEXTDEV_H
#define NETSDK_NETSDKEXTDEV_H

#include <stdint.h>

#include "netsdkdevice.h"
#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_EXTDEV_NUM 64
#define NET_MAX_EXTDEV_IF_NUM 64
#define NET_MAX_EXTDEV_WINDOW_NUM 256

/* TNetExtDevOutputIf.eMediaType */
#define NET_EXTDEV_MEDIA_VIDEO 1
#define NET_EXTDEV_MEDIA_AUDIO 2
/* TNetExtDevOutputIf.ePortType */
#define NET_EXTDEV_PORT_HDMI1 0x1
#define NET_EXTDEV_PORT_HDMI2 0x2
#define NET_EXTDEV_PORT_VGA 0x4
#define NET_EXTDEV_PORT_BT1120 0x20
#define NET_EXTDEV_PORT_LINEOUT 0x40

#pragma pack(push, 1)
typedef struct TNetExtDevCap {
    int32_t nAliasLenMin;
    int32_t nAliasLenMax;
    int32_t nExtDevMaxNum;
} TNetExtDevCap;

/* Input of NET_AddExtDev and NET_ModifyExtDev. */
typedef struct TNetAddExtDevCfg {
    char achAlias[97];
    uint16_t wConnPort;
    const char *pszChnCfgInfo; /* a device configuration document ("DevCfg"), passwords in clear; required */
} TNetAddExtDevCfg;

/* Output of NET_AddExtDev and NET_ModifyExtDev. */
typedef struct TNetExtDevCfgInfo {
    char achAlias[97];
    uint16_t wConnPort;
    TNetGB28181Cfg tGbCfg; /* with szPlatId */
} TNetExtDevCfgInfo;

/* Input of NET_DelExtDev. */
typedef struct TNetExtDevIndexList {
    int32_t nNum; /* 1 to 64 */
    int32_t anIndex[NET_MAX_EXTDEV_NUM];
} TNetExtDevIndexList;

typedef struct TNetExtDevItem {
    int32_t nIndex;
    char achAlias[97];
    uint32_t bOnline;
    uint32_t eOffState; /* NET_CHNOFF_ values (netsdkchn.h) when offline */
    uint32_t dwIp;
    char achIp[65];
    uint32_t eProto; /* NET_DEVPROTO_ONVIF, _GB28181, _RTSP, _TREL, _LCAM */
    uint16_t wPort;
    uint32_t bSSL;
    uint16_t wEncNum;
    uint16_t wMaxVirSrcNum;
    uint16_t wAudEncNum;
    uint16_t wAudDecNum;
    char achDevModel[33];
    char achManufa[33];
    char achReserved1[129];
    uint32_t eExtDevType; /* NET_PUTYPE_ */
    char achDevVer[64];
    char achReserved2[317];
} TNetExtDevItem;

typedef struct TNetExtDevList {
    int32_t nNum;
    TNetExtDevItem atDev[NET_MAX_EXTDEV_NUM];
} TNetExtDevList;

typedef struct TNetExtDevOutputIf {
    int32_t nIfIndex;
    uint32_t eMediaType; /* NET_EXTDEV_MEDIA_ */
    uint32_t ePortType;  /* NET_EXTDEV_PORT_ */
} TNetExtDevOutputIf;

typedef struct TNetExtDevOutputIfList {
    int32_t nCrtIfIndex;
    int32_t nNum;
    TNetExtDevOutputIf atIf[NET_MAX_EXTDEV_IF_NUM];
} TNetExtDevOutputIfList;

typedef struct TNetExtDevWindow {
    uint16_t wId;
    int32_t nNvrChnID;    /* the recorder channel shown */
    int32_t nNvrChnEncID; /* its encoder stream */
    int32_t nDecErrCode;  /* read only */
} TNetExtDevWindow;

/* One output's layout: NET_GetExtDevLayoutStyle fills it, NET_SetExtDevLayoutStyle sends it. */
typedef struct TNetExtDevLayoutStyle {
    int32_t nDevIndex;     /* sent only */
    int32_t nIfIndex;      /* sent only */
    char achStyleOpt[64];  /* the offered layouts, read only */
    uint32_t dwStyle;      /* windows: 1, 4, 6, 8, 9, 16, 25, 36, 49 or 64; 0 sends none */
    uint16_t wWindowNum;
    TNetExtDevWindow atWindow[NET_MAX_EXTDEV_WINDOW_NUM];
} TNetExtDevLayoutStyle;
#pragma pack(pop)

NET_API int NET_GetExtDevCap(uint32_t dwHandle, TNetExtDevCap *ptCap);
/* ptResult may be null: the answer is then not read. */
NET_API int NET_AddExtDev(uint32_t dwHandle, TNetAddExtDevCfg tCfg, TNetExtDevCfgInfo *ptResult);
NET_API int NET_ModifyExtDev(uint32_t dwHandle, int nIndex, TNetAddExtDevCfg tCfg, TNetExtDevCfgInfo *ptResult);
NET_API int NET_DelExtDev(uint32_t dwHandle, TNetExtDevIndexList tList);
NET_API int NET_GetExtDevList(uint32_t dwHandle, TNetExtDevList *ptList);
NET_API int NET_GetExtDevOutputIf(uint32_t dwHandle, int nDevIndex, TNetExtDevOutputIfList *ptList);
NET_API int NET_GetExtDevLayoutStyle(uint32_t dwHandle, int nDevIndex, int nIfIndex, TNetExtDevLayoutStyle *ptStyle);
NET_API int NET_SetExtDevLayoutStyle(uint32_t dwHandle, TNetExtDevLayoutStyle tStyle);

#ifdef __cplusplus
}
#endif

#endif
