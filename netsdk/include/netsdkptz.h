/*
 * Records of the PTZ calls: commands, presets, cruises, coordinates, and the
 * camera-only PTZ, time-task and tele-zoom records.
 */
#ifndef NETSDK_NETSDKPTZ_H
#define NETSDK_NETSDKPTZ_H

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_PTZ_PRESET_NUM 512
#define NET_PTZ_PATTERN_NUM 4

/* PTZ command codes (TNetPtzCmd.eCmdType). */
#define NET_PTZCMD_MOVE_UP 1
#define NET_PTZCMD_MOVE_DOWN 2
#define NET_PTZCMD_MOVE_LEFT 3
#define NET_PTZCMD_MOVE_RIGHT 4
#define NET_PTZCMD_MOVE_LEFTUP 5
#define NET_PTZCMD_MOVE_LEFTDOWN 6
#define NET_PTZCMD_MOVE_RIGHTUP 7
#define NET_PTZCMD_MOVE_RIGHTDOWN 8
#define NET_PTZCMD_MOVE_STOP 9
#define NET_PTZCMD_RESET 10
#define NET_PTZCMD_FOCUS_FAR 11
#define NET_PTZCMD_FOCUS_NEAR 12
#define NET_PTZCMD_FOCUS_AUTO 13
#define NET_PTZCMD_FOCUS_STOP 14
#define NET_PTZCMD_IRIS_PLUS 15
#define NET_PTZCMD_IRIS_MINUS 16
#define NET_PTZCMD_IRIS_AUTO 17
#define NET_PTZCMD_IRIS_STOP 18
#define NET_PTZCMD_ZOOM_TELE 19
#define NET_PTZCMD_ZOOM_WIDE 20
#define NET_PTZCMD_ZOOM_STOP 21
#define NET_PTZCMD_LIGHT_OPEN 22
#define NET_PTZCMD_LIGHT_CLOSE 23
#define NET_PTZCMD_WIPER_OPEN 24
#define NET_PTZCMD_WIPER_CLOSE 25
#define NET_PTZCMD_PRESET_LOAD 26
#define NET_PTZCMD_PRESET_SAVE 27
#define NET_PTZCMD_PRESET_DEL 28
#define NET_PTZCMD_PATHCRUISE_START 29
#define NET_PTZCMD_PATHCRUISE_STOP 30
#define NET_PTZCMD_ZOOM_PART 31
#define NET_PTZCMD_ZOOM_WHOLE 32
#define NET_PTZCMD_GOTO_POINT 33
#define NET_PTZCMD_HORIZONSCAN_START 34
#define NET_PTZCMD_HORIZONSCAN_STOP 35
#define NET_PTZCMD_PANPOSION_SET 36
#define NET_PTZCMD_TILTPOSION_SET 37
#define NET_PTZCMD_SET_ZOOMRATIO 38

#pragma pack(push, 1)
typedef struct TNetPtzCmd {
    s32 nChnId;
    s32 eCmdType;
    s32 nIspSpeed;
    s32 nPanSpeed;
    s32 nTilSpeed;
    s32 nNumber; /* preset or path-cruise number (from 0), or zoom ratio */
    s32 nX;
    s32 nY;
    s32 nWidth;
    s32 nHeight;
    s32 nWinWidth;
    s32 nWinHeight;
} TNetPtzCmd;

typedef struct TNetPtzPreset {
    s32 nPresetId;
    u32 bEnable;
    char achName[65];
    u32 bSpecial;
} TNetPtzPreset;

typedef struct TNetPtzPresetList {
    s32 nMaxNum;
    s32 nNum;
    TNetPtzPreset atPreset[NET_MAX_PTZ_PRESET_NUM];
} TNetPtzPresetList;

typedef struct TNetPathCruiseList {
    s32 nMaxNum;
} TNetPathCruiseList;

typedef struct TNetPtzCoordinate {
    s32 nX;
    s32 nY;
    s32 nZ;
} TNetPtzCoordinate;

/* Records of the camera-only PTZ calls. */
typedef struct _TNetBasicPosInfo {
    u32 dwHPos;
    u32 dwVPos;
    u32 dwZoomValue;
} _TNetBasicPosInfo;

typedef struct _TNetPtzMerlonPtzAngle {
    s32 nX;
    s32 nY;
    s32 nZoomRatio;
    u8 byMultiple;
    char achPtzEvent[35];
} _TNetPtzMerlonPtzAngle;

typedef struct _TNetPtzMerlonPtMove {
    s32 nX;
    s32 nY;
    u8 byMultiple;
    u32 dwPanSpeed; /* only the low 16 bits are sent */
    u32 dwTilSpeed;
    s32 nZoomRatio;
    char achPtzEvent[35];
} _TNetPtzMerlonPtMove;

typedef struct _TNetPtzDevCheckRlt {
    char achMac[68];
    u32 dwHValue;
    u32 dwVValue;
    u32 bFinish;
} _TNetPtzDevCheckRlt;

typedef struct _TNetPtzPatternsInfo {
    char achState[16];
    u16 wScanIndex;
    u8 abyReserved[2];
    u32 adwPattern[NET_PTZ_PATTERN_NUM];
} _TNetPtzPatternsInfo;

typedef struct _TNetPtzPatternEvt {
    u8 byScanPath;
    char achPtzEvent[35]; /* "syncscan_rec", "syncscan_stoprec", "syncscan_delete", "syncscan_preview", "syncscan_stoppreview" */
} _TNetPtzPatternEvt;

typedef struct _TNetPtzHVangle {
    s32 nX;
    s32 nY;
    s32 anXAttr[2];
    s32 anYAttr[2];
} _TNetPtzHVangle;

typedef struct _TNetPtzBase {
    char achPtzVersion[32];
    u16 wScanRate;
    u8 abyReserved[2];
    u32 bEnableDepth;
} _TNetPtzBase;

/* What the unit does after a power failure. */
typedef struct _TNetPtzMainTain {
    u32 bEnableOutage;
    char achOutageMemory[32];
    u16 wOutageTime;
    u16 wPreset;
} _TNetPtzMainTain;

/* What the unit does once it has been idle for dwWaitTime. */
typedef struct _TNetPtzWatchOn {
    u32 bEnable;
    /* "preset", "pathcruise", "syncscan", "hscan", "vscan", "framescan", "randscan", "fullviewscan" */
    char achMode[16];
    u32 dwWaitTime;
    u16 wPreset;
    u8 byPathCruise;
    u8 bySyncScan;
} _TNetPtzWatchOn;

typedef struct _TNetPtzLimit {
    u32 bKeyLimit;
    u32 bScanLimit;
    char achPtzEvent[32]; /* for a write: "manuallimitswitch_set" or "scanlimitswitch_set"; a read leaves it */
} _TNetPtzLimit;

typedef struct _TNetPtzRatio {
    s32 nZoomRatio;
    s32 anZoomRatioAttr[2]; /* the first two attributes of the camera's ratio, in their order */
    char achPtzEvent[32];   /* for a write; a read empties it */
} _TNetPtzRatio;

typedef struct _TNetTimeTask {
    u32 bEnable;
    u32 dwWaitTime;
} _TNetTimeTask;

/*
 * One timed task. The caller's array of n entries holds seven days of n / 7
 * entries each, in the camera's order of days; the n - 7 * (n / 7) entries
 * at the end are not used.
 */
typedef struct _TNetTimeTaskList {
    u8 byDay;
    u8 bySlot;
    u8 abyReserved[2];
    u32 bEnable; /* a number as the camera sends it, not a flag */
    char achStartTime[32];
    char achEndTime[32];
    char achMode[16]; /* "preset", "pathcruise", "syncscan" or a scan mode */
    u16 wPreset;
    u8 byPathCruise;
    u8 bySyncScan;
    char achModeOpt[32]; /* the start tag of the task's mode with its attributes, as read */
} _TNetTimeTaskList;

/* Tele-zoom assistance. */
typedef struct _TNetTeleZoomParam {
    u8 byMode;  /* 1: on */
    u8 byLevel; /* 0 high, 1 middle, 2 low, 3 custom */
    u8 abyReserved[2];
    u32 dwTeleZoomInRatio;
    u32 dwTeleCurLevel;
    u32 dwTeleMultVal;
    u32 dwWideRatio;
    u32 dwMidWidth;
    u32 dwMidHeight;
    u32 dwAdjHigh;
    float fWideScale;
} _TNetTeleZoomParam;
#pragma pack(pop)

/* The mode text of a time-task read holds at most this many characters and its terminator. */
#define NET_PTZ_TIMETASK_MODEOPT_LEN 512

#ifdef __cplusplus
}
static_assert(sizeof(TNetPtzCmd) == 48, "TNetPtzCmd is a 48-byte record");
static_assert(sizeof(TNetPtzPreset) == 77, "TNetPtzPreset is a 77-byte record");
static_assert(sizeof(TNetPtzPresetList) == 39432, "TNetPtzPresetList is a 39432-byte record");
static_assert(sizeof(TNetPathCruiseList) == 4, "TNetPathCruiseList is a 4-byte record");
static_assert(sizeof(TNetPtzCoordinate) == 12, "TNetPtzCoordinate is a 12-byte record");
static_assert(sizeof(_TNetBasicPosInfo) == 12, "_TNetBasicPosInfo is a 12-byte record");
static_assert(sizeof(_TNetPtzMerlonPtzAngle) == 48, "_TNetPtzMerlonPtzAngle is a 48-byte record");
static_assert(sizeof(_TNetPtzMerlonPtMove) == 56, "_TNetPtzMerlonPtMove is a 56-byte record");
static_assert(sizeof(_TNetPtzDevCheckRlt) == 80, "_TNetPtzDevCheckRlt is an 80-byte record");
static_assert(sizeof(_TNetPtzPatternsInfo) == 36, "_TNetPtzPatternsInfo is a 36-byte record");
static_assert(sizeof(_TNetPtzPatternEvt) == 36, "_TNetPtzPatternEvt is a 36-byte record");
static_assert(sizeof(_TNetPtzHVangle) == 24, "_TNetPtzHVangle is a 24-byte record");
static_assert(sizeof(_TNetPtzBase) == 40, "_TNetPtzBase is a 40-byte record");
static_assert(sizeof(_TNetPtzMainTain) == 40, "_TNetPtzMainTain is a 40-byte record");
static_assert(sizeof(_TNetPtzWatchOn) == 28, "_TNetPtzWatchOn is a 28-byte record");
static_assert(sizeof(_TNetPtzLimit) == 40, "_TNetPtzLimit is a 40-byte record");
static_assert(sizeof(_TNetPtzRatio) == 44, "_TNetPtzRatio is a 44-byte record");
static_assert(sizeof(_TNetTimeTask) == 8, "_TNetTimeTask is an 8-byte record");
static_assert(sizeof(_TNetTimeTaskList) == 124, "_TNetTimeTaskList is a 124-byte record");
static_assert(sizeof(_TNetTeleZoomParam) == 36, "_TNetTeleZoomParam is a 36-byte record");
#endif

#endif
