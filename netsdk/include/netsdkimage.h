/* Records of the image calls: basic picture settings and the infrared lamps. */
#ifndef NETSDK_NETSDKIMAGE_H
#define NETSDK_NETSDKIMAGE_H

#include <stdint.h>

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

#ifdef __cplusplus
}
static_assert(sizeof(TNetIspCfg) == 20, "TNetIspCfg is a 20-byte record");
static_assert(sizeof(TNetIspInfraredCfg) == 52, "TNetIspInfraredCfg is a 52-byte record");
#endif

#endif
