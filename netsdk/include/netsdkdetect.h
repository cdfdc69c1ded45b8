/* Records of the detection and alarm calls: geometry, motion and shield detection, alarm inputs and outputs. */
#ifndef NETSDK_NETSDKDETECT_H
#define NETSDK_NETSDKDETECT_H

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_REGION_POINT_NUM 8
#define NET_MAX_DETECT_REG_NUM 8
#define NET_MAX_CHN_ALARMCFG_NUM 32
#define NET_MAX_ALARMIN_NUM 20

/* Contact kinds of an alarm input (TNetAlarmInInfo.eType). */
#define NET_ALARMIN_OPEN 1
#define NET_ALARMIN_CLOSE 2

#pragma pack(push, 1)
/* Coordinates in the rule's own space (nVgaWidth x nVgaHeight). */
typedef struct TNetPoint {
    s32 nX;
    s32 nY;
} TNetPoint;

typedef struct TNetRect {
    s32 nX;
    s32 nY;
    s32 nW;
    s32 nH;
} TNetRect;

typedef struct TNetRegion {
    s32 nPointNum;
    TNetPoint atPoint[NET_MAX_REGION_POINT_NUM];
} TNetRegion;

typedef struct TNetChnAlarmCfgQuery {
    char szNvrChnIDs[256];
    u32 bMD;
    u32 bVidLost;
} TNetChnAlarmCfgQuery;

/* Motion detection of one channel; shield detection has the same fields. */
typedef struct TNetChnAlarmCfg {
    s32 nChnId;
    s32 nErrNo;
    u32 bEnable;
    s32 nSensi;
    s32 nSensiMin;
    s32 nSensiMax;
    s32 nRegNum; /* used entries of atReg, 0 to 8 */
    s32 nRegMax;
    s32 nVgaWidth;
    s32 nVgaHeight;
    TNetRect atReg[NET_MAX_DETECT_REG_NUM];
} TNetChnAlarmCfg;

typedef TNetChnAlarmCfg TNetChnShiledDetectCfg;

typedef struct TNetChnAlarmCfgList {
    s32 nNum;
    TNetChnAlarmCfg atChnAlarmCfg[NET_MAX_CHN_ALARMCFG_NUM];
} TNetChnAlarmCfgList;

typedef struct TNetAlarmInInfo {
    s32 nId;
    u32 eType; /* NET_ALARMIN_OPEN or NET_ALARMIN_CLOSE */
    char szName[49];
    u32 bEnable;
} TNetAlarmInInfo;

typedef struct TNetAlarmInCfg {
    s32 nNum; /* used entries, at most 20 */
    TNetAlarmInInfo atAlarmIn[NET_MAX_ALARMIN_NUM];
} TNetAlarmInCfg;

typedef struct TNetAlarmOutCfg {
    s32 nDevId;
    u32 bAlarmOutDelayTimeSupport;
    s32 nAlarmOutDelayTime; /* seconds */
    s32 nAlarmOutDelayTimeMin;
    s32 nAlarmOutDelayTimeMax;
} TNetAlarmOutCfg;
#pragma pack(pop)

#ifdef __cplusplus
}
static_assert(sizeof(TNetRect) == 16, "TNetRect is a 16-byte record");
static_assert(sizeof(TNetRegion) == 68, "TNetRegion is a 68-byte record");
static_assert(sizeof(TNetChnAlarmCfgQuery) == 264, "TNetChnAlarmCfgQuery is a 264-byte record");
static_assert(sizeof(TNetChnAlarmCfg) == 40 + 8 * 16, "TNetChnAlarmCfg is a 168-byte record");
static_assert(sizeof(TNetAlarmInInfo) == 61, "TNetAlarmInInfo is a 61-byte record");
static_assert(sizeof(TNetAlarmInCfg) == 4 + 20 * 61, "TNetAlarmInCfg is a 1224-byte record");
static_assert(sizeof(TNetAlarmOutCfg) == 20, "TNetAlarmOutCfg is a 20-byte record");
#endif

#endif
