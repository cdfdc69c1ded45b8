/* Records of the image calls: capability, basic picture settings, exposure groups and the infrared lamps. */
#ifndef NETSDK_NETSDKIMAGE_H
#define NETSDK_NETSDKIMAGE_H

#include <stddef.h>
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

/* Scene modes (TNetIspSceneModeCfg.eMode, the day and night scenes and the time-table scenes); 8, 16 and 32
 * act on the user scenes of the custom list, 4 switches scenes as the dynamic block says. */
#define NET_SCENE_STANDARD 0x1
#define NET_SCENE_COURT 0x2
#define NET_SCENE_DYNAMIC 0x4
#define NET_SCENE_USER_SAVE 0x8
#define NET_SCENE_USER_LOAD 0x10
#define NET_SCENE_USER_DEL 0x20
#define NET_SCENE_VEHICLE 0x40
#define NET_SCENE_SPEED_20_30 0x80
#define NET_SCENE_SPEED_30_40 0x100
#define NET_SCENE_SPEED_40_50 0x200
#define NET_SCENE_SPEED_50_60 0x400
#define NET_SCENE_BLC 0x800
#define NET_SCENE_FACE 0x1000

/* Dynamic scene switching (eDynamicType). */
#define NET_SCENE_DYN_DAYNIGHT 0x1
#define NET_SCENE_DYN_TIMELIST 0x2

#define NET_SCENE_CUSTOM_MAX 8
#define NET_SCENE_WEEK_MAX 8
#define NET_SCENE_TIME_MAX 10
#define NET_SCENE_NAME_LEN 65

/* Image enhancement modes. */
#define NET_ENHANCE_CLOSE 0x1
#define NET_ENHANCE_ADAPTIVE 0x2
#define NET_ENHANCE_DEHAZE 0x4
#define NET_ENHANCE_WDR 0x8
#define NET_ENHANCE_DEHAZE_OPTICS 0x10

/* Stabiliser, double lens, all-automatic and professional exposure: off or on. */
#define NET_ISP_SWITCH_CLOSE 0x1
#define NET_ISP_SWITCH_OPEN 0x2

/* Combined HDR modes. */
#define NET_HDR_CLOSE 0x1
#define NET_HDR_MODE1 0x2
#define NET_HDR_MODE2 0x4
#define NET_HDR_MODE3 0x8

/* Focus modes, nearest focus distances and focus areas. */
#define NET_FOCUS_MANUAL 0x1
#define NET_FOCUS_CONTINU_AUTO 0x2
#define NET_FOCUS_SINGLE_AUTO 0x4
#define NET_FOCUS_LOCK 0x8
#define NET_FOCUSMIN_30CM 0x1
#define NET_FOCUSMIN_1M 0x2
#define NET_FOCUSMIN_2M 0x4
#define NET_FOCUSMIN_5M 0x8
#define NET_FOCUSMIN_10M 0x10
#define NET_FOCUSMIN_20M 0x20
#define NET_FOCUSAREA_CENTRE 0x1
#define NET_FOCUSAREA_DOWN_2THIRDS 0x2
#define NET_FOCUSAREA_DOWN_PART 0x4
#define NET_FOCUSAREA_DOWN_THIRD 0x8
#define NET_FOCUSAREA_CUSTOMIZED 0x10

/* White-balance modes: bit k is the k-th of manual, auto1, auto2, lock, fluorescent, incandescent, warmlight,
 * sunlight, coldlight, outdoordaylight, outdoorcloudy, outdoornight and shadow. */
#define NET_WB_MANUAL 0x1
#define NET_WB_AUTO1 0x2
#define NET_WB_SUNLIGHT 0x80
#define NET_WB_SHADOW 0x1000

/* Day/night switching modes and triggers. */
#define NET_DAYNIGHT_DAY 0x1
#define NET_DAYNIGHT_NIGHT 0x2
#define NET_DAYNIGHT_AUTO_GAIN 0x4
#define NET_DAYNIGHT_TIME 0x8
#define NET_DAYNIGHT_TRIGGER 0x10
#define NET_DAYNIGHT_AUTO_LADR 0x20
#define NET_DAYNIGHT_TIME_MAX 8

/* Noise reduction (the 2-D group offers close and open only). */
#define NET_DENOISE_CLOSE 0x1
#define NET_DENOISE_OPEN 0x2
#define NET_DENOISE_AUTO 0x4

/* Dynamic range modes and backlight regions. */
#define NET_DR_CLOSE 0x1
#define NET_DR_AUTO 0x2
#define NET_DR_SLC 0x4
#define NET_DR_REGION 0x8
#define NET_DR_WDR 0x10
#define NET_DR_SMARTIR 0x20
#define NET_BLC_UP 0x1
#define NET_BLC_DOWN 0x2
#define NET_BLC_LEFT 0x4
#define NET_BLC_RIGHT 0x8
#define NET_BLC_CENTER 0x10
#define NET_BLC_CUSTOM 0x20

/* Flip, mirror, rotation and video output. */
#define NET_FLIP_AUTO 0x1
#define NET_FLIP_MANUAL 0x2
#define NET_MIRROR_CLOSE 0x1
#define NET_MIRROR_UP_DOWN 0x2
#define NET_MIRROR_LEFT_RIGHT 0x4
#define NET_MIRROR_CENTER 0x8
#define NET_ROTATE_NON 0x1
#define NET_ROTATE_RIGHT 0x2
#define NET_ROTATE_LEFT 0x4
#define NET_PLAYBACK_CLOSE 0x1
#define NET_PLAYBACK_CVBS_PAL 0x2
#define NET_PLAYBACK_CVBS_NTSC 0x4
#define NET_PLAYBACK_HDSDI_P 0x8
#define NET_PLAYBACK_HDSDI_I 0x10
#define NET_PLAYBACK_HDMI 0x20

/* Laser switch, mode and centring mode. */
#define NET_LASER_SWITCH_CLOSE 0x1
#define NET_LASER_SWITCH_OPEN 0x2
#define NET_LASER_SWITCH_AUTO 0x4
#define NET_LASER_MODE_DEFAULT 0x1
#define NET_LASER_MODE_SMALL 0x2
#define NET_LASER_MODE_LARGE 0x4
#define NET_LASER_MODE_AUTO 0x8
#define NET_LASER_MODE_MANUAL 0x10
#define NET_LASER_CENTRAD_AUTO 0x1
#define NET_LASER_CENTRAD_MANUAL 0x2

/* Demist modes (the lens correction switch is NET_ISP_SWITCH_...). */
#define NET_DEMIST_AUTO 0x1
#define NET_DEMIST_CLOSE 0x2
#define NET_DEMIST_ENABLE 0x4
#define NET_DEMIST_MIDDLE 0x8
#define NET_DEMIST_HIGH 0x10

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

typedef struct TNetIspSceneCustom {
    int32_t nIndex;                     /* the device's number of the user scene */
    char achName[NET_SCENE_NAME_LEN];   /* in the SDK's character encoding */
} TNetIspSceneCustom;

/* A scene: a word of the scene table, or (bCustom non-zero) the name of a user scene. */
typedef struct TNetIspSceneChoice {
    uint32_t bCustom;
    char achName[NET_SCENE_NAME_LEN];   /* passed as it is */
    uint32_t eMode;                     /* NET_SCENE_... */
} TNetIspSceneChoice;

typedef struct TNetIspSceneTime {
    uint32_t bEnable;
    char achStartTime[32];              /* as the device writes them, "00:00:00" */
    char achEndTime[32];
    TNetIspSceneChoice tMode;
} TNetIspSceneTime;

typedef struct TNetIspSceneWeek {
    uint32_t dwWeekDay;                 /* 1 .. 7 */
    uint16_t wTimeNum;                  /* 0 .. NET_SCENE_TIME_MAX */
    TNetIspSceneTime atTime[NET_SCENE_TIME_MAX];
} TNetIspSceneWeek;

typedef struct TNetIspSceneModeCfg {
    int32_t nChnId;
    uint32_t dwModeOpt;
    uint32_t eMode;                     /* NET_SCENE_... */
    int32_t nCustomMax;                 /* read only: user scenes the device keeps, at most 8 */
    int32_t nCustomNum;                 /* 0 .. NET_SCENE_CUSTOM_MAX */
    TNetIspSceneCustom atCustom[NET_SCENE_CUSTOM_MAX];
    uint32_t dwDynamicTypeOpt;
    uint32_t eDynamicType;              /* NET_SCENE_DYN_... */
    TNetIspSceneChoice tDayMode;
    TNetIspSceneChoice tNightMode;
    int32_t nWeekNum;                   /* 0 .. NET_SCENE_WEEK_MAX */
    TNetIspSceneWeek atWeek[NET_SCENE_WEEK_MAX];
} TNetIspSceneModeCfg;

typedef struct TNetIspImageEnhanceCfg {
    int32_t nChnId;
    uint32_t dwModeOpt;
    uint32_t eMode;                     /* NET_ENHANCE_... */
    int32_t nDigDynRgLevel;
    int32_t nAdapGammaLevel;
    int32_t nDefogLevel;
} TNetIspImageEnhanceCfg;

typedef struct TNetIspStablizerCfg {
    int32_t nChnId;
    uint32_t dwModeOpt;
    uint32_t eMode;                     /* NET_ISP_SWITCH_... */
    int32_t nStablLevel;
} TNetIspStablizerCfg;

typedef struct TNetIspCombinHdrCfg {
    int32_t nChnId;
    uint32_t dwModeOpt;
    uint32_t eMode;                     /* NET_HDR_... */
    int32_t nCombinHdrLevel;
} TNetIspCombinHdrCfg;

typedef struct TNetIspDoubleLensModeCfg {
    int32_t nChnId;
    uint32_t dwModeOpt;
    uint32_t eMode;                     /* NET_ISP_SWITCH_... */
} TNetIspDoubleLensModeCfg;

typedef struct TNetIspExpAllAutoCfg {
    int32_t nChnId;
    uint32_t dwModeOpt;
    uint32_t eMode;                     /* NET_ISP_SWITCH_... */
} TNetIspExpAllAutoCfg;

typedef struct TNetIspProExposureCfg {
    int32_t nChnId;
    uint32_t dwModeOpt;
    uint32_t eMode;                     /* NET_ISP_SWITCH_... */
    int32_t nExposureLevel;
    int32_t nExposureSpeed;
    TNetIspRect tExposureWindow;
} TNetIspProExposureCfg;

typedef struct TNetIspFocusCfg {
    int32_t nChnId;
    uint32_t dwModeOpt;
    uint32_t eMode;             /* NET_FOCUS_... */
    uint32_t dwFocusMinOpt;
    uint32_t eFocusMin;         /* NET_FOCUSMIN_... */
    uint32_t bFocusRoiAreaSup;
    uint32_t dwFocusRoiAreaOpt;
    uint32_t eFocusRoiArea;     /* NET_FOCUSAREA_...; the rectangle is sent with CUSTOMIZED only */
    TNetIspRect tFocusRoi;
} TNetIspFocusCfg;

typedef struct TNetIspWhiteBalanceCfg {
    int32_t nChnId;
    uint32_t dwModeOpt;
    uint32_t eMode;             /* NET_WB_... */
    int32_t nWBalanceRed;
    int32_t nWBalanceBlue;
} TNetIspWhiteBalanceCfg;

typedef struct TNetIspDayNightTime {
    uint32_t dwWeekDay;         /* 1 .. 7 */
    uint32_t bEnable;
    char achStartTime[32];      /* passed as the device writes them */
    char achEndTime[32];
} TNetIspDayNightTime;

/* The minimum and maximum fields are read only. */
typedef struct TNetIspDayNightSwitchCfg {
    int32_t nChnId;
    uint32_t dwModeOpt;
    uint32_t eMode;             /* NET_DAYNIGHT_... */
    uint32_t dwTriggerOpt;
    uint32_t eTrigger;          /* NET_DAYNIGHT_... */
    int32_t nSensLevel;
    int32_t nSensLevelMin;
    int32_t nSensLevelMax;
    int32_t nGainThreshold;
    int32_t nGainThresholdMin;
    int32_t nGainThresholdMax;
    int32_t nDelayTime;
    int32_t nDelayTimeMin;
    int32_t nDelayTimeMax;
    int32_t nLightSens;
    int32_t nLightSensMin;
    int32_t nLightSensMax;
    int32_t nLightThr;
    int32_t nLightThrMin;
    int32_t nLightThrMax;
    uint32_t bAllEnable;        /* 1: one time for the whole week; the weekday entries are then not used */
    char achAllStartTime[32];
    char achAllEndTime[32];
    int32_t nTimeNum;           /* 0 .. NET_DAYNIGHT_TIME_MAX */
    TNetIspDayNightTime atTime[NET_DAYNIGHT_TIME_MAX];
} TNetIspDayNightSwitchCfg;

typedef struct TNetIspDenoise2DCfg {
    int32_t nChnId;
    uint32_t dwModeOpt;
    uint32_t eMode;             /* NET_DENOISE_CLOSE or _OPEN */
    int32_t nLevel;
} TNetIspDenoise2DCfg;

typedef struct TNetIspDenoise3DCfg {
    int32_t nChnId;
    uint32_t dwModeOpt;
    uint32_t eMode;             /* NET_DENOISE_... */
    int32_t nLevel;
} TNetIspDenoise3DCfg;

typedef struct TNetIspDynamicRegulateCfg {
    int32_t nChnId;
    uint32_t dwModeOpt;
    uint32_t eMode;             /* NET_DR_... */
    int32_t nBlcLevel;
    int32_t nSlcLevel;
    int32_t nWdrLevel;
    int32_t nSmartIrLevel;
    uint32_t eBlcRegionType;    /* NET_BLC_...; the rectangle is sent with CUSTOM only */
    TNetIspRect tBlcRegion;
} TNetIspDynamicRegulateCfg;

/* The Sup, Opt, minimum and maximum fields of these groups are read only. */
typedef struct TNetIspFlipAndPlayBackCfg {
    int32_t nChnId;
    uint32_t bFlipModeSup;
    uint32_t dwFlipModeOpt;
    uint32_t eFlipMode;         /* NET_FLIP_... */
    uint32_t bMirrorModeSup;
    uint32_t dwMirrorModeOpt;
    uint32_t eMirrorMode;       /* NET_MIRROR_... */
    uint32_t bRotateModeSup;
    uint32_t dwRotateModeOpt;
    uint32_t eRotateMode;       /* NET_ROTATE_... */
    uint32_t bPlayBackModeSup;
    uint32_t dwPlayBackModeOpt;
    uint32_t ePlayBackMode;     /* NET_PLAYBACK_... */
} TNetIspFlipAndPlayBackCfg;

typedef struct TNetIspLaserCfg {
    int32_t nChnId;
    uint32_t dwSwitchOpt;
    uint32_t eSwitch;           /* NET_LASER_SWITCH_... */
    int32_t nIntensity;
    int32_t nIntensityMin;
    int32_t nIntensityMax;
    uint32_t dwModeOpt;
    uint32_t eMode;             /* NET_LASER_MODE_... */
    uint32_t bCentradModeSup;
    uint32_t dwCentradModeOpt;
    uint32_t eCentradMode;      /* NET_LASER_CENTRAD_... */
    uint32_t bCentradModeSpeedSup;
    int32_t nCentradModeSpeedMin;
    int32_t nCentradModeSpeedMax;
    int32_t nCentradModeSpeed;
} TNetIspLaserCfg;

typedef struct TNetIspLdcCfg {
    int32_t nChnId;
    uint32_t dwSwitchOpt;
    uint32_t eSwitch;           /* NET_ISP_SWITCH_... */
    uint32_t bRatio1Sup;
    int32_t nRatio1Min;
    int32_t nRatio1Max;
    int32_t nRatio1;
    uint32_t bRatio2Sup;
    int32_t nRatio2Min;
    int32_t nRatio2Max;
    int32_t nRatio2;
    uint32_t bSharpLevelSup;
    int32_t nSharpLevelMin;
    int32_t nSharpLevelMax;
    int32_t nSharpLevel;
} TNetIspLdcCfg;

typedef struct TNetIspDemistCfg {
    int32_t nChnId;
    uint32_t dwModeOpt;
    uint32_t eMode;             /* NET_DEMIST_... */
    int32_t nTimeMin;
    int32_t nTimeMax;
    int32_t nTime;
} TNetIspDemistCfg;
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
NET_API int NET_GetIspFocusCfg(uint32_t dwHandle, TNetIspFocusCfg *ptCfg);
NET_API int NET_SetIspFocusCfg(uint32_t dwHandle, TNetIspFocusCfg tCfg);
NET_API int NET_GetIspWhiteBalanceCfg(uint32_t dwHandle, TNetIspWhiteBalanceCfg *ptCfg);
NET_API int NET_SetIspWhiteBalanceCfg(uint32_t dwHandle, TNetIspWhiteBalanceCfg tCfg);
/* The Set refuses (ERR_NET_INVALID_PARAM, nothing sent) weekday entries (bAllEnable 0) with nTimeNum above 8. */
NET_API int NET_GetIspDayNightSwitchCfg(uint32_t dwHandle, TNetIspDayNightSwitchCfg *ptCfg);
NET_API int NET_SetIspDayNightSwitchCfg(uint32_t dwHandle, TNetIspDayNightSwitchCfg tCfg);
NET_API int NET_GetIspDenoise2DCfg(uint32_t dwHandle, TNetIspDenoise2DCfg *ptCfg);
NET_API int NET_SetIspDenoise2DCfg(uint32_t dwHandle, TNetIspDenoise2DCfg tCfg);
NET_API int NET_GetIspDenoise3DCfg(uint32_t dwHandle, TNetIspDenoise3DCfg *ptCfg);
NET_API int NET_SetIspDenoise3DCfg(uint32_t dwHandle, TNetIspDenoise3DCfg tCfg);
NET_API int NET_GetIspDynamicRegulateCfg(uint32_t dwHandle, TNetIspDynamicRegulateCfg *ptCfg);
NET_API int NET_SetIspDynamicRegulateCfg(uint32_t dwHandle, TNetIspDynamicRegulateCfg tCfg);
NET_API int NET_GetIspFlipAndPlayBackCfg(uint32_t dwHandle, TNetIspFlipAndPlayBackCfg *ptCfg);
NET_API int NET_SetIspFlipAndPlayBackCfg(uint32_t dwHandle, TNetIspFlipAndPlayBackCfg tCfg);
/* On a camera session the infrared pair speaks the camera's own infrared document. */
NET_API int NET_GetIspInfraredCfg(uint32_t dwHandle, TNetIspInfraredCfg *ptCfg);
NET_API int NET_SetIspInfraredCfg(uint32_t dwHandle, TNetIspInfraredCfg tCfg);
NET_API int NET_GetIspLaserCfg(uint32_t dwHandle, TNetIspLaserCfg *ptCfg);
NET_API int NET_SetIspLaserCfg(uint32_t dwHandle, TNetIspLaserCfg tCfg);
NET_API int NET_GetIspLdcCfg(uint32_t dwHandle, TNetIspLdcCfg *ptCfg);
NET_API int NET_SetIspLdcCfg(uint32_t dwHandle, TNetIspLdcCfg tCfg);
NET_API int NET_GetIspDemistCfg(uint32_t dwHandle, TNetIspDemistCfg *ptCfg);
NET_API int NET_SetIspDemistCfg(uint32_t dwHandle, TNetIspDemistCfg tCfg);
/* The Set refuses (ERR_NET_INVALID_PARAM, nothing sent) nCustomNum or nWeekNum above 8 and any wTimeNum above 10. */
NET_API int NET_GetIspSceneModeCfg(uint32_t dwHandle, TNetIspSceneModeCfg *ptCfg);
NET_API int NET_SetIspSceneModeCfg(uint32_t dwHandle, TNetIspSceneModeCfg tCfg);
NET_API int NET_GetIspImageEnhanceCfg(uint32_t dwHandle, TNetIspImageEnhanceCfg *ptCfg);
NET_API int NET_SetIspImageEnhanceCfg(uint32_t dwHandle, TNetIspImageEnhanceCfg tCfg);
NET_API int NET_GetIspStablizerCfg(uint32_t dwHandle, TNetIspStablizerCfg *ptCfg);
NET_API int NET_SetIspStablizerCfg(uint32_t dwHandle, TNetIspStablizerCfg tCfg);
NET_API int NET_GetIspCombinHdrCfg(uint32_t dwHandle, TNetIspCombinHdrCfg *ptCfg);
NET_API int NET_SetIspCombinHdrCfg(uint32_t dwHandle, TNetIspCombinHdrCfg tCfg);
NET_API int NET_GetIspDoubleLensModeCfg(uint32_t dwHandle, TNetIspDoubleLensModeCfg *ptCfg);
NET_API int NET_SetIspDoubleLensModeCfg(uint32_t dwHandle, TNetIspDoubleLensModeCfg tCfg);
NET_API int NET_GetIspExpAllAutoCfg(uint32_t dwHandle, TNetIspExpAllAutoCfg *ptCfg);
NET_API int NET_SetIspExpAllAutoCfg(uint32_t dwHandle, TNetIspExpAllAutoCfg tCfg);
NET_API int NET_GetIspProExposureCfg(uint32_t dwHandle, TNetIspProExposureCfg *ptCfg);
NET_API int NET_SetIspProExposureCfg(uint32_t dwHandle, TNetIspProExposureCfg tCfg);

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
static_assert(sizeof(TNetIspSceneCustom) == 69, "TNetIspSceneCustom is a 69-byte record");
static_assert(sizeof(TNetIspSceneChoice) == 73, "TNetIspSceneChoice is a 73-byte record");
static_assert(sizeof(TNetIspSceneTime) == 141, "TNetIspSceneTime is a 141-byte record");
static_assert(sizeof(TNetIspSceneWeek) == 1416, "TNetIspSceneWeek is a 1416-byte record");
static_assert(sizeof(TNetIspSceneModeCfg) == 12058, "TNetIspSceneModeCfg is a 12058-byte record");
static_assert(offsetof(TNetIspSceneModeCfg, dwDynamicTypeOpt) == 572, "scene record layout");
static_assert(offsetof(TNetIspSceneModeCfg, eDynamicType) == 576, "scene record layout");
static_assert(offsetof(TNetIspSceneModeCfg, tDayMode) == 580, "scene record layout");
static_assert(offsetof(TNetIspSceneModeCfg, tNightMode) == 653, "scene record layout");
static_assert(offsetof(TNetIspSceneModeCfg, nWeekNum) == 726, "scene record layout");
static_assert(offsetof(TNetIspSceneModeCfg, atWeek) == 730, "scene record layout");
static_assert(sizeof(TNetIspImageEnhanceCfg) == 24, "TNetIspImageEnhanceCfg is a 24-byte record");
static_assert(sizeof(TNetIspStablizerCfg) == 16, "TNetIspStablizerCfg is a 16-byte record");
static_assert(sizeof(TNetIspCombinHdrCfg) == 16, "TNetIspCombinHdrCfg is a 16-byte record");
static_assert(sizeof(TNetIspDoubleLensModeCfg) == 12, "TNetIspDoubleLensModeCfg is a 12-byte record");
static_assert(sizeof(TNetIspExpAllAutoCfg) == 12, "TNetIspExpAllAutoCfg is a 12-byte record");
static_assert(sizeof(TNetIspProExposureCfg) == 36, "TNetIspProExposureCfg is a 36-byte record");
static_assert(sizeof(TNetIspFocusCfg) == 48, "TNetIspFocusCfg is a 48-byte record");
static_assert(sizeof(TNetIspWhiteBalanceCfg) == 20, "TNetIspWhiteBalanceCfg is a 20-byte record");
static_assert(sizeof(TNetIspDayNightTime) == 72, "TNetIspDayNightTime is a 72-byte record");
static_assert(sizeof(TNetIspDayNightSwitchCfg) == 728, "TNetIspDayNightSwitchCfg is a 728-byte record");
static_assert(sizeof(TNetIspDenoise2DCfg) == 16, "TNetIspDenoise2DCfg is a 16-byte record");
static_assert(sizeof(TNetIspDenoise3DCfg) == 16, "TNetIspDenoise3DCfg is a 16-byte record");
static_assert(sizeof(TNetIspDynamicRegulateCfg) == 48, "TNetIspDynamicRegulateCfg is a 48-byte record");
static_assert(sizeof(TNetIspFlipAndPlayBackCfg) == 52, "TNetIspFlipAndPlayBackCfg is a 52-byte record");
static_assert(sizeof(TNetIspLaserCfg) == 60, "TNetIspLaserCfg is a 60-byte record");
static_assert(offsetof(TNetIspLaserCfg, bCentradModeSpeedSup) == 44, "laser record layout");
static_assert(sizeof(TNetIspLdcCfg) == 60, "TNetIspLdcCfg is a 60-byte record");
static_assert(offsetof(TNetIspLdcCfg, nSharpLevel) == 56, "lens correction record layout");
static_assert(sizeof(TNetIspDemistCfg) == 24, "TNetIspDemistCfg is a 24-byte record");
#endif

#endif
