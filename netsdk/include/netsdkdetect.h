/*
 * Records of the detection and alarm calls: geometry, motion and shield
 * detection, the smart rules (warning line, areas, people gathering, virtual
 * focus, scene change, audio, face and plate), alarm inputs and outputs.
 */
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

/* Warning line of one scheme; points in the space nVgaWidth x nVgaHeight. */
typedef struct TNetCordonCfg {
    s32 nErrNo;
    s32 bEnable;
    s32 nSchemeId; /* the line, from 1 */
    s32 nSchemeMax;
    s32 nVgaWidth;
    s32 nVgaHeight;
    s32 bPresetSupport;
    s32 nPresetId;
    s32 nPresetIdMax;
    s32 eCordonType; /* NET_CORDON_... */
    s32 dwCordonTypeOpt;
    s32 nFilterScale;
    s32 nFilterScaleMin;
    s32 nFilterScaleMax;
    s32 nSensi;
    s32 nSensiMin;
    s32 nSensiMax;
    TNetRect tFilterReg;
    TNetPoint tStartPoint;
    TNetPoint tEndPoint;
    TNetPoint tRefAPoint;
    TNetPoint tRefBPoint;
} TNetCordonCfg;

/* Area invasion, enter and leave, object taken and left: one scheme's polygon. */
typedef struct TNetAreaCfg {
    s32 nErrNo;
    s32 bEnable;
    s32 nSchemeId;
    s32 nSchemeMax;
    s32 nVgaWidth;
    s32 nVgaHeight;
    s32 bPresetSupport;
    s32 nPresetId;
    s32 nPresetIdMax;
    s32 nFilterScale;
    s32 nFilterScaleMin;
    s32 nFilterScaleMax;
    s32 nSensi;
    s32 nSensiMin;
    s32 nSensiMax;
    s32 bTimeThresholdSupport;
    s32 nTimeThreshold;
    s32 nTimeThresholdMin;
    s32 nTimeThresholdMax;
    TNetRect tFilterReg;
    s32 nPointMax;
    s32 nPointNum; /* used entries of atPoint, 0 to 8 */
    TNetPoint atPoint[NET_MAX_REGION_POINT_NUM];
} TNetAreaCfg;

typedef struct TNetVirFocusDetectCfg {
    s32 nErrNo;
    s32 bEnable;
    s32 nSensi;
    s32 nSensiMin;
    s32 nSensiMax;
} TNetVirFocusDetectCfg;

typedef struct TNetSceneChangeCfg {
    s32 nErrNo;
    s32 bEnable;
    s32 eChkType; /* NET_SCENE_CHK_... */
    s32 dwChkTypeOpt;
    s32 nSensi;
    s32 nSensiMin;
    s32 nSensiMax;
} TNetSceneChangeCfg;

typedef struct TNetPeopleGatherCfg {
    s32 nErrNo;
    s32 bEnable;
    s32 nSchemeId;
    s32 nSchemeMax;
    s32 nVgaWidth;
    s32 nVgaHeight;
    s32 bPresetSupport;
    s32 nPresetId;
    s32 nPresetIdMax;
    s32 nAccounting; /* people that make a gathering */
    s32 nAccountingMin;
    s32 nAccountingMax;
    s32 nPointMax;
    s32 nPointNum; /* used entries of atPoint, 0 to 8 */
    TNetPoint atPoint[NET_MAX_REGION_POINT_NUM];
} TNetPeopleGatherCfg;

typedef struct TNetAudioAbnormalCfg {
    s32 nErrNo;
    s32 bEnable;
    s32 nSensi;
    s32 nSensiMin;
    s32 nSensiMax;
    s32 nThreshold;
    s32 nThresholdMin;
    s32 nThresholdMax;
} TNetAudioAbnormalCfg;

typedef struct TNetAudioMeter {
    s32 nErrNo;
    s32 nAudMeter; /* the current audio level */
} TNetAudioMeter;

typedef struct TNetFaceDetectCfg {
    s32 nErrNo;
    s32 bEnable;
} TNetFaceDetectCfg;

typedef struct TNetPlateDetectCfg {
    s32 nErrNo;
    u32 bEnable;
    s32 nSchemeId;
    s32 nSchemeMax;
    s32 nVgaWidth;
    s32 nVgaHeight;
    s32 bPresetSupport;
    s32 nPresetId;
    s32 nPresetIdMax;
    s32 dwPlateSpeedOpt;
    s32 ePlateSpeed; /* NET_PLATE_SPEED_... */
    s32 dwSnapPositionTypeOpt;
    s32 eSnapPositionType; /* NET_PLATE_SNAP_... */
    s32 nPlatePix;
    s32 nCameraAngle;
    char szDefaultProvince[97];
    char szCode[32];
    s32 nRegionMax;
    s32 nRegionNum; /* used entries of atRegion, 0 to 4 */
    TNetRegion atRegion[NET_MAX_PLATE_REGION_NUM];
} TNetPlateDetectCfg;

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
static_assert(sizeof(TNetCordonCfg) == 116, "TNetCordonCfg is a 116-byte record");
static_assert(sizeof(TNetAreaCfg) == 164, "TNetAreaCfg is a 164-byte record");
static_assert(sizeof(TNetVirFocusDetectCfg) == 20, "TNetVirFocusDetectCfg is a 20-byte record");
static_assert(sizeof(TNetSceneChangeCfg) == 28, "TNetSceneChangeCfg is a 28-byte record");
static_assert(sizeof(TNetPeopleGatherCfg) == 120, "TNetPeopleGatherCfg is a 120-byte record");
static_assert(sizeof(TNetAudioAbnormalCfg) == 32, "TNetAudioAbnormalCfg is a 32-byte record");
static_assert(sizeof(TNetAudioMeter) == 8, "TNetAudioMeter is an 8-byte record");
static_assert(sizeof(TNetFaceDetectCfg) == 8, "TNetFaceDetectCfg is an 8-byte record");
static_assert(sizeof(TNetPlateDetectCfg) == 469, "TNetPlateDetectCfg is a 469-byte record");
#endif

#endif
