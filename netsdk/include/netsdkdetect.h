/*
 * Records of the detection calls: geometry, motion and shield
 * detection, the smart rules (warning line, areas, people gathering, virtual
 * focus, scene change, audio, face and plate).
 */
#ifndef NETSDK_NETSDKDETECT_H
#define NETSDK_NETSDKDETECT_H

#include <stdint.h>

#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_REGION_POINT_NUM 8
#define NET_MAX_DETECT_REG_NUM 8
#define NET_MAX_CHN_ALARMCFG_NUM 32
#define NET_MAX_PLATE_REGION_NUM 4

/* Smart rule kinds (ESmartAlarmType): the alarm sources and the area rules share them. */
#define NET_SMART_WARNING_LINE 1
#define NET_SMART_AREA_INVASION 2
#define NET_SMART_AREA_ENTER 3
#define NET_SMART_AREA_LEAVE 4
#define NET_SMART_SHIELD 5
#define NET_SMART_OBJECT_TAKEN 6
#define NET_SMART_OBJECT_LEFT 7
#define NET_SMART_VIRTUAL_FOCUS 8
#define NET_SMART_PEOPLE_GATHER 9
#define NET_SMART_SCENE_CHANGE 10
#define NET_SMART_AUDIO_EXCEPTION 11
#define NET_SMART_FACE_DETECT 12
#define NET_SMART_PTZ_TRACK 13
#define NET_SMART_HUMAN_DETECT 14

/* Crossing directions of a warning line (TNetCordonCfg.eCordonType; the option mask uses them as bits). */
#define NET_CORDON_A_TO_B 1
#define NET_CORDON_B_TO_A 2
#define NET_CORDON_A_AND_B 4

/* Check kinds of the scene change rule (TNetSceneChangeCfg.eChkType), bits of dwChkTypeOpt. */
#define NET_SCENE_CHK_SOFTWARE 1
#define NET_SCENE_CHK_HARDWARE 2

/* Plate rule: how fast vehicles pass, and which end of the vehicle is snapped. */
#define NET_PLATE_SPEED_COMMON 1
#define NET_PLATE_SPEED_FAST 2
#define NET_PLATE_SNAP_HEAD 1
#define NET_PLATE_SNAP_TAIL 2

/* PTZ tracking: the modes (also the read's eTrackMode), the targets and the target's share of the picture;
 * each set is the bits of its option mask. */
#define NET_PTZ_TRACE_MODE_AUTO 1
#define NET_PTZ_TRACE_MODE_MANUAL 2
#define NET_PTZ_TRACE_MODE_SMART 4
#define NET_PTZ_TRACE_TARGET_ALL 1
#define NET_PTZ_TRACE_TARGET_MAN 2
#define NET_PTZ_TRACE_TARGET_CAR 4
#define NET_PTZ_TARGET_RATIO_1_2 1
#define NET_PTZ_TARGET_RATIO_1_3 2
#define NET_PTZ_TARGET_RATIO_1_4 4

#pragma pack(push, 1)
/* Coordinates in the rule's own space (nVgaWidth x nVgaHeight). */
typedef struct TNetPoint {
    int32_t nX;
    int32_t nY;
} TNetPoint;

typedef struct TNetRect {
    int32_t nX;
    int32_t nY;
    int32_t nW;
    int32_t nH;
} TNetRect;

typedef struct TNetRegion {
    int32_t nPointNum;
    TNetPoint atPoint[NET_MAX_REGION_POINT_NUM];
} TNetRegion;

typedef struct TNetChnAlmCfgQuery {
    char szNvrChnIds[256]; /* the channels in the recorder's notation, sent unchanged */
    uint32_t bMD;
    uint32_t bVidLost;
} TNetChnAlmCfgQuery;

/* One rectangle of a motion or shield detection. */
typedef struct TNetDetectRegion {
    int32_t nX;
    int32_t nY;
    int32_t nWidth;
    int32_t nHeight;
} TNetDetectRegion;

/* Motion or shield detection of one channel. */
typedef struct TNetChnDetectCfg {
    int32_t nChnId;
    int32_t nErrCode; /* the recorder's code for the channel, 0 when read */
    uint32_t bEnable;
    int32_t nSensi;
    int32_t nSensiMin;
    int32_t nSensiMax;
    int32_t nRegNum; /* used entries of atRegs, 0 to 8 */
    int32_t nRegMax;
    int32_t nVgaWidth;
    int32_t nVgaHeight;
    TNetDetectRegion atRegs[NET_MAX_DETECT_REG_NUM];
} TNetChnDetectCfg;

typedef struct TNetChnDetectCfgList {
    int32_t nNum; /* filled entries, at most 32 */
    TNetChnDetectCfg atItems[NET_MAX_CHN_ALARMCFG_NUM];
} TNetChnDetectCfgList;

/* Warning line of one scheme; points in the space nVgaWidth x nVgaHeight. */
typedef struct TNetCordonCfg {
    int32_t nErrNo;
    int32_t bEnable;
    int32_t nCurSel; /* the scheme in force, from 1 */
    int32_t nParamMax;
    int32_t nVgaWidth;
    int32_t nVgaHeight;
    int32_t bPresetIdSup;
    int32_t nPresetId;
    int32_t nPresetIdMax;
    int32_t eCordonType; /* NET_CORDON_... */
    int32_t dwCordonTypeOpt;
    int32_t nFilterScale;
    int32_t nFilterScaleMin;
    int32_t nFilterScaleMax;
    int32_t nSensi;
    int32_t nSensiMin;
    int32_t nSensiMax;
    TNetRect tFilterReg;
    TNetPoint tStartPoint;
    TNetPoint tEndPoint;
    TNetPoint tRefAPoint;
    TNetPoint tRefBPoint;
} TNetCordonCfg;

/* Area invasion, enter and leave, object taken and left: one scheme's polygon. */
typedef struct TNetAreaCfg {
    int32_t nErrNo;
    int32_t bEnable;
    int32_t nCurSel;
    int32_t nParamMax;
    int32_t nVgaWidth;
    int32_t nVgaHeight;
    int32_t bPresetIdSup;
    int32_t nPresetId;
    int32_t nPresetIdMax;
    int32_t nFilterScale;
    int32_t nFilterScaleMin;
    int32_t nFilterScaleMax;
    int32_t nSensi;
    int32_t nSensiMin;
    int32_t nSensiMax;
    int32_t bTimeThresholdSupport;
    int32_t nTimeThreshold;
    int32_t nTimeThresholdMin;
    int32_t nTimeThresholdMax;
    TNetRect tFilterReg;
    int32_t nPointMax;
    int32_t nPointNum; /* used entries of atPoint, 0 to 8 */
    TNetPoint atPoint[NET_MAX_REGION_POINT_NUM];
} TNetAreaCfg;

typedef struct TNetVirFocusDetectCfg {
    int32_t nErrNo;
    int32_t bEnable;
    int32_t nSensi;
    int32_t nSensiMin;
    int32_t nSensiMax;
} TNetVirFocusDetectCfg;

typedef struct TNetSceneChangeCfg {
    int32_t nErrNo;
    int32_t bEnable;
    int32_t eChkType; /* NET_SCENE_CHK_... */
    int32_t dwChkTypeOpt;
    int32_t nSensi;
    int32_t nSensiMin;
    int32_t nSensiMax;
} TNetSceneChangeCfg;

typedef struct TNetPeopleGatherCfg {
    int32_t nErrNo;
    int32_t bEnable;
    int32_t nCurSel;
    int32_t nParamMax;
    int32_t nVgaWidth;
    int32_t nVgaHeight;
    int32_t bPresetIdSup;
    int32_t nPresetId;
    int32_t nPresetIdMax;
    int32_t nAccounting; /* people that make a gathering */
    int32_t nAccountingMin;
    int32_t nAccountingMax;
    int32_t nPointMax;
    int32_t nPointNum; /* used entries of atPoint, 0 to 8 */
    TNetPoint atPoint[NET_MAX_REGION_POINT_NUM];
} TNetPeopleGatherCfg;

typedef struct TNetAudioAbnormalCfg {
    int32_t nErrNo;
    int32_t bEnable;
    int32_t nSensi;
    int32_t nSensiMin;
    int32_t nSensiMax;
    int32_t nThreshold;
    int32_t nThresholdMin;
    int32_t nThresholdMax;
} TNetAudioAbnormalCfg;

typedef struct TNetAudioMeter {
    int32_t nErrNo;
    int32_t nAudMeter; /* the current audio level */
} TNetAudioMeter;

typedef struct TNetFaceDetectCfg {
    int32_t nErrNo;
    int32_t bEnable;
} TNetFaceDetectCfg;

typedef struct TNetPlateDetectCfg {
    int32_t nErrNo;
    uint32_t bEnable;
    int32_t nCurSel;
    int32_t nParamMax;
    int32_t nVgaWidth;
    int32_t nVgaHeight;
    int32_t bPresetIdSup;
    int32_t nPresetId;
    int32_t nPresetIdMax;
    int32_t dwPlateSpeedOpt;
    int32_t ePlateSpeed; /* NET_PLATE_SPEED_... */
    int32_t dwSnapPositionTypeOpt;
    int32_t eSnapPositionType; /* NET_PLATE_SNAP_... */
    int32_t nPlatePix;
    int32_t nCameraAngle;
    char szDefaultProvince[97];
    char szCode[32];
    int32_t nRegionMax;
    int32_t nRegionNum; /* used entries of atRegion, 0 to 4 */
    TNetRegion atRegion[NET_MAX_PLATE_REGION_NUM];
} TNetPlateDetectCfg;

typedef struct TNetAccessProtectCfg {
    int32_t nErrNo;
    int32_t bEnable;
} TNetAccessProtectCfg;

typedef struct TNetHumanDetectCfg {
    int32_t nErrNo;
    int32_t bEnable;
    int32_t nCurSel;
    int32_t nParamMax;
    int32_t bPresetIdSup;
    int32_t nPresetId;
    int32_t nPresetIdMax;
    int32_t bFrameEnableSupport;
    int32_t bFrameEnable;
} TNetHumanDetectCfg;

/* Following a target with the PTZ: how, what, and for how long. */
typedef struct TNetPtzTrackCfg {
    int32_t nErrNo;
    int32_t bEnable;
    int32_t nCurSel;
    int32_t nParamMax;
    int32_t nVgaWidth;
    int32_t nVgaHeight;
    int32_t bTraceModeSupport;
    int32_t eTraceMode; /* NET_PTZ_TRACE_MODE_... */
    int32_t dwTraceModeOpt;
    int32_t bTraceTargetSupport;
    int32_t eTraceTarget; /* NET_PTZ_TRACE_TARGET_... */
    int32_t dwTraceTargetOpt;
    int32_t bHightPixSupport;
    int32_t nHightPix;
    int32_t nHightPixMin;
    int32_t nHightPixMax;
    int32_t bRetentionTimeSupport;
    int32_t nRetentionTime;
    int32_t nRetentionTimeMin;
    int32_t nRetentionTimeMax;
    int32_t bTraceTimeSupport;
    int32_t nTraceTime;
    int32_t nTraceTimeMin;
    int32_t nTraceTimeMax;
    int32_t bFrameEnableSupport;
    int32_t bFrameEnable;
    int32_t bTargetRatioSupport;
    int32_t dwTargetRatioOpt;
    int32_t eTargetRatio; /* NET_PTZ_TARGET_RATIO_... */
    int32_t bPresetIdSup;
    int32_t nPresetId;
    int32_t nPresetIdMax;
    int32_t nPointMax;
    int32_t nPointNum; /* used entries of atPoint, 0 to 8 */
    TNetPoint atPoint[NET_MAX_REGION_POINT_NUM];
} TNetPtzTrackCfg;
#pragma pack(pop)

/* Reads answer 0 with nErrNo set to the recorder's code when it reports an error for the entry: check both. */
NET_API int NET_GetCordonCfg(uint32_t dwHandle, int nChnId, int nSchemeId, TNetCordonCfg *ptCfg);
NET_API int NET_SetCordonCfg(uint32_t dwHandle, int nChnId, TNetCordonCfg tCfg);
/* eSmartAlarmType: NET_SMART_AREA_INVASION, _AREA_ENTER, _AREA_LEAVE, _OBJECT_TAKEN or _OBJECT_LEFT. */
NET_API int NET_GetAreaCfg(uint32_t dwHandle, int nChnId, int nSchemeId, uint32_t eSmartAlarmType, TNetAreaCfg *ptCfg);
NET_API int NET_SetAreaCfg(uint32_t dwHandle, int nChnId, uint32_t eSmartAlarmType, TNetAreaCfg tCfg);

NET_API int NET_GetChnAlarmCfg(uint32_t dwHandle, TNetChnAlmCfgQuery tQuery, TNetChnDetectCfgList *ptList);
NET_API int NET_SetChnAlarmCfg(uint32_t dwHandle, TNetChnDetectCfg tCfg);
/* ptCfg->nChnId names the channel. */
NET_API int NET_GetChnShiledDetectCfg(uint32_t dwHandle, TNetChnDetectCfg *ptCfg);
NET_API int NET_SetChnShiledDetectCfg(uint32_t dwHandle, TNetChnDetectCfg tCfg);
/* Returns the recorder's code for the channel when it reports one. */
NET_API int NET_GetChnVideoLostAlarmCfg(uint32_t dwHandle, int nChnId, uint32_t *pbEnable);
NET_API int NET_SetChnVideoLostAlarmCfg(uint32_t dwHandle, int nChnId, uint32_t bEnable);

/* Written counts above their arrays (points, regions) are refused with ERR_NET_INVALID_PARAM. */
NET_API int NET_GetVirFocusDetectCfg(uint32_t dwHandle, int nChnId, TNetVirFocusDetectCfg *ptCfg);
NET_API int NET_SetVirFocusDetectCfg(uint32_t dwHandle, int nChnId, TNetVirFocusDetectCfg tCfg);
NET_API int NET_GetSceneChangeCfg(uint32_t dwHandle, int nChnId, TNetSceneChangeCfg *ptCfg);
NET_API int NET_SetSceneChangeCfg(uint32_t dwHandle, int nChnId, TNetSceneChangeCfg tCfg);
NET_API int NET_GetPeopleGatherCfg(uint32_t dwHandle, int nChnId, int nSchemeId, TNetPeopleGatherCfg *ptCfg);
NET_API int NET_SetPeopleGatherCfg(uint32_t dwHandle, int nChnId, TNetPeopleGatherCfg tCfg);
NET_API int NET_GetAudioAbnormalCfg(uint32_t dwHandle, int nChnId, TNetAudioAbnormalCfg *ptCfg);
NET_API int NET_SetAudioAbnormalCfg(uint32_t dwHandle, int nChnId, TNetAudioAbnormalCfg tCfg);
NET_API int NET_GetAudioMeter(uint32_t dwHandle, int nChnId, TNetAudioMeter *ptMeter);
NET_API int NET_GetFaceDetectCfg(uint32_t dwHandle, int nChnId, TNetFaceDetectCfg *ptCfg);
NET_API int NET_SetFaceDetectCfg(uint32_t dwHandle, int nChnId, TNetFaceDetectCfg tCfg);
NET_API int NET_GetAccessProtectCfg(uint32_t dwHandle, int nChnId, TNetAccessProtectCfg *ptCfg);
NET_API int NET_SetAccessProtectCfg(uint32_t dwHandle, int nChnId, TNetAccessProtectCfg tCfg);
NET_API int NET_GetHumanDetectCfg(uint32_t dwHandle, int nChnId, int nSchemeId, TNetHumanDetectCfg *ptCfg);
NET_API int NET_SetHumanDetectCfg(uint32_t dwHandle, int nChnId, TNetHumanDetectCfg tCfg);
/* eTrackMode: NET_PTZ_TRACE_MODE_..., any other value asks for no mode; nIndex 0: the scheme in force. */
NET_API int NET_GetPtzTarckCfg(uint32_t dwHandle, int nChnId, int nIndex, uint32_t eTrackMode, TNetPtzTrackCfg *ptCfg);
NET_API int NET_SetPtzTarckCfg(uint32_t dwHandle, int nChnId, TNetPtzTrackCfg tCfg);
NET_API int NET_GetPlateDetectCfg(uint32_t dwHandle, int nChnId, int nSchemeId, TNetPlateDetectCfg *ptCfg);
NET_API int NET_SetPlateDetectCfg(uint32_t dwHandle, int nChnId, TNetPlateDetectCfg tCfg);

#ifdef __cplusplus
}
static_assert(sizeof(TNetRect) == 16, "TNetRect is a 16-byte record");
static_assert(sizeof(TNetRegion) == 68, "TNetRegion is a 68-byte record");
static_assert(sizeof(TNetChnAlmCfgQuery) == 264, "TNetChnAlmCfgQuery is a 264-byte record");
static_assert(sizeof(TNetDetectRegion) == 16, "TNetDetectRegion is a 16-byte record");
static_assert(sizeof(TNetChnDetectCfg) == 168, "TNetChnDetectCfg is a 168-byte record");
static_assert(sizeof(TNetChnDetectCfgList) == 5380, "TNetChnDetectCfgList is a 5380-byte record");
static_assert(sizeof(TNetCordonCfg) == 116, "TNetCordonCfg is a 116-byte record");
static_assert(sizeof(TNetAreaCfg) == 164, "TNetAreaCfg is a 164-byte record");
static_assert(sizeof(TNetVirFocusDetectCfg) == 20, "TNetVirFocusDetectCfg is a 20-byte record");
static_assert(sizeof(TNetSceneChangeCfg) == 28, "TNetSceneChangeCfg is a 28-byte record");
static_assert(sizeof(TNetPeopleGatherCfg) == 120, "TNetPeopleGatherCfg is a 120-byte record");
static_assert(sizeof(TNetAudioAbnormalCfg) == 32, "TNetAudioAbnormalCfg is a 32-byte record");
static_assert(sizeof(TNetAudioMeter) == 8, "TNetAudioMeter is an 8-byte record");
static_assert(sizeof(TNetFaceDetectCfg) == 8, "TNetFaceDetectCfg is an 8-byte record");
static_assert(sizeof(TNetPlateDetectCfg) == 469, "TNetPlateDetectCfg is a 469-byte record");
static_assert(sizeof(TNetAccessProtectCfg) == 8, "TNetAccessProtectCfg is an 8-byte record");
static_assert(sizeof(TNetHumanDetectCfg) == 36, "TNetHumanDetectCfg is a 36-byte record");
static_assert(sizeof(TNetPtzTrackCfg) == 200, "TNetPtzTrackCfg is a 200-byte record");
#endif

#endif
