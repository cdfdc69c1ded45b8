/*
 * Detection capabilities of the recorder and its channels, and the channels'
 * professional intelligence: face and vehicle snapping, illegal parking,
 * lane change and emergency-lane snapping.
 */
#ifndef NETSDK_NETSDKINTEL_H
#define NETSDK_NETSDKINTEL_H

#include <stdint.h>

#include "netsdkdetect.h"
#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_CHN_CAP_NUM 128
#define NET_MAX_LANE_NUM 10
#define NET_MAX_LANE_READ_NUM 8 /* a read fills at most this many lanes */

/* Snap sensitivity of face snapping. */
#define NET_SNAP_SENSI_LOW 1
#define NET_SNAP_SENSI_MID 2
#define NET_SNAP_SENSI_HIGH 4
/* Usage mode of illegal parking. */
#define NET_USAGE_MODE_FIXED 1
/* Snaps per event (the option masks use them as bits). */
#define NET_SNAP_NUM_ONE 1
#define NET_SNAP_NUM_TWO 2
#define NET_SNAP_NUM_THREE 4
#define NET_SNAP_NUM_FOUR 8
/* Direction of the vehicles in a lane. */
#define NET_CAR_DIRECTION_HEAD 1
#define NET_CAR_DIRECTION_TAIL 2

#pragma pack(push, 1)
/* What the recorder offers; each flag 1 when offered. */
typedef struct TNetBasicIntelCap {
    uint32_t bBasicIntel;
    uint32_t bVideoLoss;
    uint32_t bOcclDetect;
    uint32_t bCordon;
    uint32_t bAreaAccess;
    uint32_t bAreaDeparture;
    uint32_t bAreaIntrusion;
    uint32_t bObjectLeft;
    uint32_t bObjectPick;
    uint32_t bVFDetect;
    uint32_t bSceneChange;
    uint32_t bManGather;
    uint32_t bAbnomalVoice;
    uint32_t bFaceDetect;
    uint32_t bPlateDetect;
    uint32_t bAntiTamper;
    uint32_t bPtzTrack;
    uint32_t bHumanDetect;
} TNetBasicIntelCap;

/* The professional intelligence a channel offers; nErrNo is the recorder's code, flags read only when 0. */
typedef struct TNetChnProfeIntelCap {
    int32_t nErrNo;
    uint32_t bFaceDetect;
    uint32_t bCarSnap;
    uint32_t bFaceDeploy;
    uint32_t bCarDeploy;
    uint32_t bIllegalPark;
    uint32_t bLaneChange;
    uint32_t bEmergeLineSnap;
} TNetChnProfeIntelCap;

/* The basic detections a channel offers; nErrNo as above. */
typedef struct TNetChnInteDetectCap {
    int32_t nErrNo;
    uint32_t bCordon;
    uint32_t bAreaInvasion;
    uint32_t bAreaEnter;
    uint32_t bAreaLeave;
    uint32_t bObjectPick;
    uint32_t bObjectLeft;
    uint32_t bVirtualFocus;
    uint32_t bPeopleGather;
    uint32_t bSceneChange;
    uint32_t bAudAbnormal;
    uint32_t bFaceDetect;
    uint32_t bPlateDetect;
    uint32_t bAccessProtect;
    uint32_t bPtzTrack;
    uint32_t bHumanDetect;
} TNetChnInteDetectCap;

/* The query of NET_GetChnCap: the channels in the recorder's notation and what to ask for. */
typedef struct TNetChnCapQuery {
    char szNvrChnIds[512];
    uint32_t bHw;
    uint32_t bMD;
    uint32_t bVidLost;
    uint32_t bOSD;
    uint32_t bDevName;
    uint32_t bUpgrade;
    uint32_t bOverlayArea;
} TNetChnCapQuery;

typedef struct TNetChnCapItem {
    int32_t nChnId;
    int32_t nAlmInNum;
    int32_t nAlmOutNum;
    uint32_t bMdSup;
    uint32_t bOsdSup;
    uint32_t bDevNameSup;
    uint32_t bDevNameChangable;
    uint32_t bUpgradeSup;
    uint32_t bOverlayAreaSup;
    uint32_t bVidLostSup;
} TNetChnCapItem;

typedef struct TNetChnCapList {
    int32_t nNum; /* filled entries, at most 128 */
    TNetChnCapItem atItems[NET_MAX_CHN_CAP_NUM];
} TNetChnCapList;

typedef struct TNetChnProFaceDetectCfg {
    int32_t bEnable;
    int32_t nVgaWidth;
    int32_t nVgaHeight;
    int32_t nFaceWidthMin;
    int32_t nFaceWidthMinMin;
    int32_t nFaceWidthMinMax;
    int32_t nFaceHeightMin;
    int32_t nFaceHeightMinMin;
    int32_t nFaceHeightMinMax;
    int32_t nReserved;
    int32_t nRepeatSnapFrameInterval;
    int32_t nRepeatSnapFrameIntervalMin;
    int32_t nRepeatSnapFrameIntervalMax;
    int32_t eSnapSensitivity; /* NET_SNAP_SENSI_... */
    TNetRect tRegion;
} TNetChnProFaceDetectCfg;

typedef struct TNetChnProCarSnapCfg {
    int32_t bEnable;
    int32_t nVgaWidth;
    int32_t nVgaHeight;
    int32_t nSnapTimeInterval;
    int32_t nSnapTimeIntervalMin;
    int32_t nSnapTimeIntervalMax;
    TNetRect tRegion;
} TNetChnProCarSnapCfg;

typedef struct TNetChnProIllegalParkCfg {
    int32_t bEnable;
    int32_t nCurSel;
    int32_t nReserved1;
    int32_t bUsageModeSupport;
    int32_t eUsageMode; /* NET_USAGE_MODE_... */
    int32_t dwUsageModeOpt;
    int32_t nVgaWidth;
    int32_t nVgaHeight;
    int32_t nPresetId;
    int32_t nParamMax;
    int32_t nPointMax;
    int32_t nPointNum; /* used entries of atPoint, 0 to 8 */
    TNetPoint atPoint[NET_MAX_REGION_POINT_NUM];
    int32_t eSnapNum; /* NET_SNAP_NUM_... */
    int32_t dwSnapNumOpt;
    int32_t nReserved2;
    int32_t nTriggerTime;
    int32_t nTriggerTimeMin;
    int32_t nTriggerTimeMax;
    int32_t nReserved3;
    int32_t nSecondTriggerTime;
    int32_t nSecondTriggerTimeMin;
    int32_t nSecondTriggerTimeMax;
} TNetChnProIllegalParkCfg;

typedef struct TNetLine {
    TNetPoint tStartPoint;
    TNetPoint tEndPoint;
} TNetLine;

typedef struct TNetLane {
    TNetLine tLeftLine;
    TNetLine tRightLine;
    int32_t eCarDirection; /* NET_CAR_DIRECTION_... */
} TNetLane;

typedef struct TNetChnLaneChangeCfg {
    int32_t bEnable;
    int32_t nVgaWidth;
    int32_t nVgaHeight;
    int32_t nLaneMax;
    int32_t nLaneNum; /* used entries of atLane: a read fills at most 8, a write sends up to 10 */
    TNetLane atLane[NET_MAX_LANE_NUM];
    TNetLine tMove;
    TNetLine tUpLine;
    TNetLine tDownLine;
    int32_t eSnapNum;
    int32_t dwSnapNumOpt;
} TNetChnLaneChangeCfg;

typedef struct TNetChnEmergeLineSnapCfg {
    int32_t bEnable;
    int32_t nVgaWidth;
    int32_t nVgaHeight;
    int32_t nRegionMax;
    int32_t nRegionNum; /* used entries of atRegion, 0 to 4 */
    TNetRegion atRegion[NET_MAX_PLATE_REGION_NUM];
    int32_t eSnapNum;
    int32_t dwSnapNumOpt;
} TNetChnEmergeLineSnapCfg;
#pragma pack(pop)

NET_API int NET_GetBasicIntelCap(uint32_t dwHandle, TNetBasicIntelCap *ptCap);
NET_API int NET_GetChnProfeIntelCap(uint32_t dwHandle, int nChnId, TNetChnProfeIntelCap *ptCap);
NET_API int NET_GetChnInteDetectCap(uint32_t dwHandle, int nChnId, TNetChnInteDetectCap *ptCap);
NET_API int NET_GetChnCap(uint32_t dwHandle, TNetChnCapQuery tQuery, TNetChnCapList *ptList);

/* Written counts above their arrays (points, lanes, regions) are refused with ERR_NET_INVALID_PARAM. */
NET_API int NET_GetChnProFaceDetectCfg(uint32_t dwHandle, int nChnId, TNetChnProFaceDetectCfg *ptCfg);
NET_API int NET_SetChnProFaceDetectCfg(uint32_t dwHandle, int nChnId, TNetChnProFaceDetectCfg tCfg);
NET_API int NET_GetChnProCarSnapCfg(uint32_t dwHandle, int nChnId, TNetChnProCarSnapCfg *ptCfg);
NET_API int NET_SetChnProCarSnapCfg(uint32_t dwHandle, int nChnId, TNetChnProCarSnapCfg tCfg);
NET_API int NET_GetChnProIllegalParkCfg(uint32_t dwHandle, int nChnId, int nSchemeId, TNetChnProIllegalParkCfg *ptCfg);
NET_API int NET_SetChnProIllegalParkCfg(uint32_t dwHandle, int nChnId, TNetChnProIllegalParkCfg tCfg);
NET_API int NET_GetChnLaneChangCfg(uint32_t dwHandle, int nChnId, TNetChnLaneChangeCfg *ptCfg);
NET_API int NET_SetChnLaneChangCfg(uint32_t dwHandle, int nChnId, TNetChnLaneChangeCfg tCfg);
NET_API int NET_GetChnEmergeLineSnapCfg(uint32_t dwHandle, int nChnId, TNetChnEmergeLineSnapCfg *ptCfg);
NET_API int NET_SetChnEmergeLineSnapCfg(uint32_t dwHandle, int nChnId, TNetChnEmergeLineSnapCfg tCfg);

#ifdef __cplusplus
}
static_assert(sizeof(TNetBasicIntelCap) == 72, "TNetBasicIntelCap is a 72-byte record");
static_assert(sizeof(TNetChnProfeIntelCap) == 32, "TNetChnProfeIntelCap is a 32-byte record");
static_assert(sizeof(TNetChnInteDetectCap) == 64, "TNetChnInteDetectCap is a 64-byte record");
static_assert(sizeof(TNetChnCapQuery) == 540, "TNetChnCapQuery is a 540-byte record");
static_assert(sizeof(TNetChnCapItem) == 40, "TNetChnCapItem is a 40-byte record");
static_assert(sizeof(TNetChnCapList) == 5124, "TNetChnCapList is a 5124-byte record");
static_assert(sizeof(TNetChnProFaceDetectCfg) == 72, "TNetChnProFaceDetectCfg is a 72-byte record");
static_assert(sizeof(TNetChnProCarSnapCfg) == 40, "TNetChnProCarSnapCfg is a 40-byte record");
static_assert(sizeof(TNetChnProIllegalParkCfg) == 152, "TNetChnProIllegalParkCfg is a 152-byte record");
static_assert(sizeof(TNetLane) == 36, "TNetLane is a 36-byte record");
static_assert(sizeof(TNetChnLaneChangeCfg) == 436, "TNetChnLaneChangeCfg is a 436-byte record");
static_assert(sizeof(TNetChnEmergeLineSnapCfg) == 300, "TNetChnEmergeLineSnapCfg is a 300-byte record");
#endif

#endif
