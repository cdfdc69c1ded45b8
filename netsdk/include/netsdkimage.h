/* Records of the image calls: capability, basic picture settings, exposure groups and the infrared lamps. */
#ifndef NETSDK_NETSDKIMAGE_H
#define NETSDK_NETSDKIMAGE_H

#include <stdint.h>

#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Infrared lamp modes (TNetIspInfraredCfg.eMode; the offered ones as bits of dwModeOpt). */
#define NET_IR_MODE_AUTO 0x01
#define NET_IR_MODE_EXTRA_NEAR 0x02
#define NET_IR_MODE_NEAR 0x04
#define NET_IR_MODE_MIDDLE 0x08
#define NET_IR_MODE_FAR 0x10
#define NET_IR_MODE_CLOSE 0x20
#define NET_IR_MODE_MANUAL 0x40

/* Image-setting groups: bits of TNetIspCap.dwIspCapMask. */
#define NET_ISP_IMAGEPARAM 0x1
#define NET_ISP_GAIN 0x2
#define NET_ISP_IRIS 0x4
#define NET_ISP_FOCUS 0x8
#define NET_ISP_SHUTTER 0x10
#define NET_ISP_FREQMODE 0x20
#define NET_ISP_WHITEBALANCE 0x40
#define NET_ISP_DAYNIGHTSWITCH 0x80
#define NET_ISP_DENOISE2D 0x100
#define NET_ISP_DENOISE3D 0x200
#define NET_ISP_DYNAMICREGULATE 0x400
#define NET_ISP_IMAGEENHANCE 0x800
#define NET_ISP_STABLIZER 0x1000
#define NET_ISP_COMBINHDR 0x2000
#define NET_ISP_DOUBLELENSMODE 0x4000
#define NET_ISP_EXPALLAUTO 0x8000
#define NET_ISP_PROEXPOSURE 0x10000
#define NET_ISP_SCENEMODE 0x20000
#define NET_ISP_FLIPANDPLAYBACK 0x40000
#define NET_ISP_INFRARED 0x80000
#define NET_ISP_LASER 0x100000
#define NET_ISP_LDC 0x200000
#define NET_ISP_DEMIST 0x400000

/* Gain and shutter modes (eMode; the offered ones as bits of dwModeOpt). */
#define NET_ISP_MODE_MANUAL 0x01
#define NET_ISP_MODE_AUTO 0x02

/* Iris modes. */
#define NET_IRIS_DC_AUTO 0x01
#define NET_IRIS_DC_MANUAL 0x02
#define NET_IRIS_P_MANUAL 0x04
#define NET_IRIS_P_AUTO 0x08

/* Anti-flicker modes. */
#define NET_FREQ_AUTO 0x01
#define NET_FREQ_50HZ 0x02
#define NET_FREQ_60HZ 0x04

/* Shutter times (eShutterMin, eShutterLevel): bit k is the k-th of 1/1, 1/2, 1/7.5, 1/10, 1/15, 1/20, 1/25,
 * 1/30, 1/50, 1/60, 1/100, 1/120, 1/150, 1/200, 1/240, 1/300, 1/400, 1/480, 1/960, 1/1024, 1/1250, 1/1500,
 * 1/2000, 1/3000, 1/4000, 1/8000, 1/16000, 1/30000, 1/100000 and 1/124000 s. */
#define NET_SHUTTER_1_1 0x1
#define NET_SHUTTER_1_10 0x8
#define NET_SHUTTER_1_100 0x400
#define NET_SHUTTER_1_8000 0x2000000
#define NET_SHUTTER_1_100000 0x10000000

#pragma pack(push, 1)
typedef struct TNetIspCap {
    int32_t nChnId;
    uint32_t bSup;
    uint32_t dwIspCapMask; /* NET_ISP_... */
} TNetIspCap;

typedef struct TNetIspRect {
    int32_t nX;
    int32_t nY;
    int32_t nWidth;
    int32_t nHeight;
} TNetIspRect;

typedef struct TNetIspGainCfg {
    int32_t nChnId;
    uint32_t dwModeOpt;
    uint32_t eMode; /* NET_ISP_MODE_... */
    int32_t nGainLevel;
    int32_t nGainMax;
} TNetIspGainCfg;

typedef struct TNetIspIrisCfg {
    int32_t nChnId;
    uint32_t dwModeOpt;
    uint32_t eMode; /* NET_IRIS_... */
    int32_t nIrisSize;
    int32_t nIrisLevel;
} TNetIspIrisCfg;

typedef struct TNetIspShutterCfg {
    int32_t nChnId;
    uint32_t dwModeOpt;
    uint32_t eMode; /* NET_ISP_MODE_... */
    uint32_t dwShutterMinOpt;
    uint32_t eShutterMin; /* NET_SHUTTER_... */
    uint32_t dwShutterLevelOpt;
    uint32_t eShutterLevel;
} TNetIspShutterCfg;

typedef struct TNetIspFreqModeCfg {
    int32_t nChnId;
    uint32_t dwModeOpt;
    uint32_t eMode; /* NET_FREQ_... */
} TNetIspFreqModeCfg;

typedef struct TNetIspCfg {
    int32_t nChnId;
    int32_t nBrightness;
    int32_t nContrast;
    int32_t nSaturation;
    int32_t nSharpness;
} TNetIspCfg;

typedef struct TNetIspInfraredCfg {
    int32_t nChnId;
    uint32_t dwModeOpt;
    uint32_t eMode; /* NET_IR_MODE_... */
    uint32_t bSingleLevel; /* 1: one lamp level (nLevel); 0: far and near levels */
    int32_t nLevel;
    int32_t nLevelMax;
    int32_t nLevelMin;
    int32_t nFar;
    int32_t nFarMax;
    int32_t nFarMin;
    int32_t nNear;
    int32_t nNearMax;
    int32_t nNearMin;
} TNetIspInfraredCfg;
#pragma pack(pop)

/* Which image-setting groups the channel nChnId supports. */
NET_API int NET_GetIspCap(uint32_t dwHandle, TNetIspCap *ptCap);
/*
 * The group Gets never clear the record: fields the answer lacks and settings whose word matches none keep
 * what the caller put there, and option masks only gain bits (zero the record and set nChnId for a clean
 * reading). The Sets send the record's settings; a setting that is not one word of its table is left out.
 */
NET_API int NET_GetIspCfg(uint32_t dwHandle, TNetIspCfg *ptCfg);
NET_API int NET_SetIspCfg(uint32_t dwHandle, TNetIspCfg tCfg);
NET_API int NET_GetIspGainCfg(uint32_t dwHandle, TNetIspGainCfg *ptCfg);
NET_API int NET_SetIspGainCfg(uint32_t dwHandle, TNetIspGainCfg tCfg);
NET_API int NET_GetIspIrisCfg(uint32_t dwHandle, TNetIspIrisCfg *ptCfg);
NET_API int NET_SetIspIrisCfg(uint32_t dwHandle, TNetIspIrisCfg tCfg);
NET_API int NET_GetIspShutterCfg(uint32_t dwHandle, TNetIspShutterCfg *ptCfg);
NET_API int NET_SetIspShutterCfg(uint32_t dwHandle, TNetIspShutterCfg tCfg);
NET_API int NET_GetIspFreqModeCfg(uint32_t dwHandle, TNetIspFreqModeCfg *ptCfg);
NET_API int NET_SetIspFreqModeCfg(uint32_t dwHandle, TNetIspFreqModeCfg tCfg);

#ifdef __cplusplus
}
static_assert(sizeof(TNetIspCfg) == 20, "TNetIspCfg is a 20-byte record");
static_assert(sizeof(TNetIspCap) == 12, "TNetIspCap is a 12-byte record");
static_assert(sizeof(TNetIspRect) == 16, "TNetIspRect is a 16-byte record");
static_assert(sizeof(TNetIspGainCfg) == 20, "TNetIspGainCfg is a 20-byte record");
static_assert(sizeof(TNetIspIrisCfg) == 20, "TNetIspIrisCfg is a 20-byte record");
static_assert(sizeof(TNetIspShutterCfg) == 28, "TNetIspShutterCfg is a 28-byte record");
static_assert(sizeof(TNetIspFreqModeCfg) == 12, "TNetIspFreqModeCfg is a 12-byte record");
static_assert(sizeof(TNetIspInfraredCfg) == 52, "TNetIspInfraredCfg is a 52-byte record");
#endif

#endif
