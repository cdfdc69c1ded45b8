/*
 * Fisheye cameras behind the recorder: how the camera is installed, the
 * display mode chosen for each installation, and the virtual PTZ windows.
 */
#ifndef NETSDK_NETSDKFISHEYE_H
#define NETSDK_NETSDKFISHEYE_H

#include <stdint.h>

#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Installation types (TNetFishEyeModeCfg.eInstallType; bits of dwInstallTypeOpt). */
#define NET_FISHEYE_INSTALL_CEIL 1
#define NET_FISHEYE_INSTALL_MOUNT 2
#define NET_FISHEYE_INSTALL_DESK 4

/* Display modes: one bit each (eCeilMode, eMtMode, eDtMode; dwCeilModeOpt holds several). */
#define NET_FISHEYE_MODE_FE 0x1
#define NET_FISHEYE_MODE_OV 0x2
#define NET_FISHEYE_MODE_OV180 0x4
#define NET_FISHEYE_MODE_OV360 0x8
#define NET_FISHEYE_MODE_OV_3PTZ 0x10
#define NET_FISHEYE_MODE_OV_8PTZ 0x20
#define NET_FISHEYE_MODE_OV360_PTZ 0x40
#define NET_FISHEYE_MODE_OV360_3PTZ 0x80
#define NET_FISHEYE_MODE_OV360_6PTZ 0x100
#define NET_FISHEYE_MODE_OV360_8PTZ 0x200
#define NET_FISHEYE_MODE_PTZ2 0x400
#define NET_FISHEYE_MODE_PTZ4 0x800
#define NET_FISHEYE_MODE_FE_3PTZ 0x1000
#define NET_FISHEYE_MODE_FE_8PTZ 0x2000

#define NET_MAX_FISHEYE_PTZ_RECT_NUM 8

#pragma pack(push, 1)
typedef struct TNetFishEyeModeCfg {
    int32_t nChnId; /* set by the caller before a read */
    uint32_t eInstallType;
    uint32_t dwInstallTypeOpt; /* read only */
    uint32_t bDevHardSup;      /* read only */
    uint32_t dwCeilModeOpt;    /* read only */
    uint32_t eCeilMode;
    uint32_t eMtMode;
    uint32_t eDtMode;
} TNetFishEyeModeCfg;

typedef struct TNetFishEyePtzRect {
    int32_t nIndex;
    int32_t nX;
    int32_t nY;
} TNetFishEyePtzRect;

typedef struct TNetFishEyePtzRectCfg {
    int32_t nChnId; /* set by the caller before a read */
    int32_t nRectNum; /* used entries of atRect, 0 to 8 */
    TNetFishEyePtzRect atRect[NET_MAX_FISHEYE_PTZ_RECT_NUM];
    int32_t nCanvasWidth;  /* read only */
    int32_t nCanvasHeight; /* read only */
} TNetFishEyePtzRectCfg;
#pragma pack(pop)

/* A null record gives ERR_NET_SEND_OUT_MEM (nothing can be built without the channel). */
NET_API int NET_GetFishEyeModeCfg(uint32_t dwHandle, TNetFishEyeModeCfg *ptCfg);
NET_API int NET_SetFishEyeModeCfg(uint32_t dwHandle, TNetFishEyeModeCfg tCfg);
NET_API int NET_GetFishEyePtzRectCfg(uint32_t dwHandle, TNetFishEyePtzRectCfg *ptCfg);
/* nRectNum above 8: ERR_NET_INVALID_PARAM, nothing sent. */
NET_API int NET_SetFishEyePtzRectCfg(uint32_t dwHandle, TNetFishEyePtzRectCfg tCfg);

#ifdef __cplusplus
}
static_assert(sizeof(TNetFishEyeModeCfg) == 32, "TNetFishEyeModeCfg is a 32-byte record");
static_assert(sizeof(TNetFishEyePtzRect) == 12, "TNetFishEyePtzRect is a 12-byte record");
static_assert(sizeof(TNetFishEyePtzRectCfg) == 112, "TNetFishEyePtzRectCfg is a 112-byte record");
#endif

#endif
