/* Picture settings of a camera: tele-zoom assistance, the colour of image 1 and its infrared lamps. */
#ifndef NETSDK_CAMERA_IPCIMAGE_H
#define NETSDK_CAMERA_IPCIMAGE_H

#include "core/session/netsdkdata.h"
#include "netsdkimage.h"
#include "netsdkptz.h"
#include "ulx/ulxtypes.h"

/* A cleared record and 0 for an answer without the setting. */
s32 IPC_GetAssTeleZoomInfo(const TNetHandleInfo &tHandle, _TNetTeleZoomParam *ptParam);
/* The wide scale goes out as hundredths, rounded. */
s32 IPC_SetAssTeleZoomInfo(const TNetHandleInfo &tHandle, const _TNetTeleZoomParam &tParam);
/* nChnId becomes 1; the camera's hue travels in nSharpness. */
s32 IPC_GetIspCfg(const TNetHandleInfo &tHandle, TNetIspCfg *ptCfg);
/* Each value goes out as its low 8 bits. */
s32 IPC_SetIspCfg(const TNetHandleInfo &tHandle, const TNetIspCfg &tCfg);
/*
 * Mode and levels of the lamps; the modes the camera offers are added to
 * dwModeOpt (callers clear it first). An answer without the setting gives 0
 * and the record as it was; the ranges are never filled.
 */
s32 IPC_GetIspInfraredCfg(const TNetHandleInfo &tHandle, TNetIspInfraredCfg *ptCfg);
s32 IPC_SetIspInfraredCfg(const TNetHandleInfo &tHandle, const TNetIspInfraredCfg &tCfg);

#endif
