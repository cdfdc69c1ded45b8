/* Records of the image calls: basic picture settings and the infrared lamps. */
#ifndef NETSDK_NETSDKIMAGE_H
#define NETSDK_NETSDKIMAGE_H

#include "ulx/ulxtypes.h"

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

#pragma pack(push, 1)
typedef struct TNetIspCfg {
    s32 nChnId;
    s32 nBrightness;
    s32 nContrast;
    s32 nSaturation;
    s32 nSharpness;
} TNetIspCfg;

typedef struct TNetIspInfraredCfg {
    s32 nChnId;
    u32 dwModeOpt;
    u32 eMode; /* NET_IR_MODE_... */
    u32 bSingleLevel; /* 1: one lamp level (nLevel); 0: far and near levels */
    s32 nLevel;
    s32 nLevelMax;
    s32 nLevelMin;
    s32 nFar;
    s32 nFarMax;
    s32 nFarMin;
    s32 nNear;
    s32 nNearMax;
    s32 nNearMin;
} TNetIspInfraredCfg;
#pragma pack(pop)

#ifdef __cplusplus
}
static_assert(sizeof(TNetIspCfg) == 20, "TNetIspCfg is a 20-byte record");
static_assert(sizeof(TNetIspInfraredCfg) == 52, "TNetIspInfraredCfg is a 52-byte record");
#endif

#endif
