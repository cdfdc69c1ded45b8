/*
 * Records of the PTZ calls: commands, presets, cruises, coordinates, and the
 * camera-only PTZ, time-task and tele-zoom records.
 */
#ifndef NETSDK_NETSDKPTZ_H
#define NETSDK_NETSDKPTZ_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_PTZ_PRESET_NUM 512
#define NET_PTZ_PATTERN_NUM 4

/* Languages of the preset names (a bit each). */
#define NET_PTZ_LANG_SIMPLIFIED_CHINESE 1
#define NET_PTZ_LANG_TRADITIONAL_CHINESE 2
#define NET_PTZ_LANG_ENGLISH 4
#define NET_PTZ_LANG_SPAIN 8
#define NET_PTZ_LANG_TURKEY 16
#define NET_PTZ_LANG_RUSSIAN 32
#define NET_PTZ_LANG_ARABIC 64
#define NET_PTZ_LANG_CZECH 128
#define NET_PTZ_LANG_KOREAN 256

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
    int32_t nChnId;
    int32_t eCmdType;
    int32_t nIspSpeed;
    int32_t nPanSpeed;
    int32_t nTilSpeed;
    int32_t nNumber; /* preset or path-cruise number (from 0), or zoom ratio */
    int32_t nX;
    int32_t nY;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nWinWidth;
    int32_t nWinHeight;
} TNetPtzCmd;

typedef struct TNetPtzPreset {
    int32_t nPresetId;
    uint32_t bEnable;
    char achName[65];
    uint32_t bSpecial;
} TNetPtzPreset;

typedef struct TNetPtzPresetList {
    int32_t nMaxNum;
    int32_t nNum;
    TNetPtzPreset atPreset[NET_MAX_PTZ_PRESET_NUM];
} TNetPtzPresetList;

typedef struct TNetPathCruiseList {
    int32_t nMaxNum;
} TNetPathCruiseList;

typedef struct TNetPtzCoordinate {
    int32_t nX;
    int32_t nY;
    int32_t nZ;
} TNetPtzCoordinate;

/* Records of the camera-only PTZ calls. */
typedef struct _TNetBasicPosInfo {
    uint32_t dwHPos;
    uint32_t dwVPos;
    uint32_t dwZoomValue;
} _TNetBasicPosInfo;

typedef struct _TNetPtzMerlonPtzAngle {
    int32_t nX;
    int32_t nY;
    int32_t nZoomRatio;
    uint8_t byMultiple;
    char achPtzEvent[35];
} _TNetPtzMerlonPtzAngle;

typedef struct _TNetPtzMerlonPtMove {
    int32_t nX;
    int32_t nY;
    uint8_t byMultiple;
    uint32_t dwPanSpeed; /* only the low 16 bits are sent */
    uint32_t dwTilSpeed;
    int32_t nZoomRatio;
    char achPtzEvent[35];
} _TNetPtzMerlonPtMove;

typedef struct _TNetPtzDevCheckRlt {
    char achMac[68];
    uint32_t dwHValue;
    uint32_t dwVValue;
    uint32_t bFinish;
} _TNetPtzDevCheckRlt;

typedef struct _TNetPtzPatternsInfo {
    char achState[16];
    uint16_t wScanIndex;
    uint8_t abyReserved[2];
    uint32_t adwPattern[NET_PTZ_PATTERN_NUM];
} _TNetPtzPatternsInfo;

typedef struct _TNetPtzPatternEvt {
    uint8_t byScanPath;
    char achPtzEvent[35]; /* "syncscan_rec", "syncscan_stoprec", "syncscan_delete", "syncscan_preview", "syncscan_stoppreview" */
} _TNetPtzPatternEvt;

typedef struct _TNetPtzHVangle {
    int32_t nX;
    int32_t nY;
    int32_t anXAttr[2];
    int32_t anYAttr[2];
} _TNetPtzHVangle;

typedef struct _TNetPtzBase {
    char achPtzVersion[32];
    uint16_t wScanRate;
    uint8_t abyReserved[2];
    uint32_t bEnableDepth;
} _TNetPtzBase;

/* What the unit does after a power failure. */
typedef struct _TNetPtzMainTain {
    uint32_t bEnableOutage;
    char achOutageMemory[32];
    uint16_t wOutageTime;
    uint16_t wPreset;
} _TNetPtzMainTain;

/* What the unit does once it has been idle for dwWaitTime. */
typedef struct _TNetPtzWatchOn {
    uint32_t bEnable;
    /* "preset", "pathcruise", "syncscan", "hscan", "vscan", "framescan", "randscan", "fullviewscan" */
    char achMode[16];
    uint32_t dwWaitTime;
    uint16_t wPreset;
    uint8_t byPathCruise;
    uint8_t bySyncScan;
} _TNetPtzWatchOn;

typedef struct _TNetPtzLimit {
    uint32_t bKeyLimit;
    uint32_t bScanLimit;
    char achPtzEvent[32]; /* for a write: "manuallimitswitch_set" or "scanlimitswitch_set"; a read leaves it */
} _TNetPtzLimit;

typedef struct _TNetPtzRatio {
    int32_t nZoomRatio;
    int32_t anZoomRatioAttr[2]; /* the first two attributes of the camera's ratio, in their order */
    char achPtzEvent[32];   /* for a write; a read empties it */
} _TNetPtzRatio;

typedef struct _TNetTimeTask {
    uint32_t bEnable;
    uint32_t dwWaitTime;
} _TNetTimeTask;

/*
 * One timed task. The caller's array of n entries holds seven days of n / 7
 * entries each, in the camera's order of days; the n - 7 * (n / 7) entries
 * at the end are not used.
 */
typedef struct _TNetTimeTaskList {
    uint8_t byDay;
    uint8_t bySlot;
    uint8_t abyReserved[2];
    uint32_t bEnable; /* a number as the camera sends it, not a flag */
    char achStartTime[32];
    char achEndTime[32];
    char achMode[16]; /* "preset", "pathcruise", "syncscan" or a scan mode */
    uint16_t wPreset;
    uint8_t byPathCruise;
    uint8_t bySyncScan;
    char achModeOpt[32]; /* the start tag of the task's mode with its attributes, as read */
} _TNetTimeTaskList;

/* Tele-zoom assistance. */
typedef struct _TNetTeleZoomParam {
    uint8_t byMode;  /* 1: on */
    uint8_t byLevel; /* 0 high, 1 middle, 2 low, 3 custom */
    uint8_t abyReserved[2];
    uint32_t dwTeleZoomInRatio;
    uint32_t dwTeleCurLevel;
    uint32_t dwTeleMultVal;
    uint32_t dwWideRatio;
    uint32_t dwMidWidth;
    uint32_t dwMidHeight;
    uint32_t dwAdjHigh;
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
static_assert(offsetof(_TNetPtzBase, bEnableDepth) == 36 && offsetof(_TNetPtzMainTain, wPreset) == 38,
              "camera PTZ record layout");
static_assert(offsetof(_TNetPtzWatchOn, dwWaitTime) == 20 && offsetof(_TNetPtzWatchOn, bySyncScan) == 27,
              "camera PTZ record layout");
static_assert(offsetof(_TNetPtzLimit, achPtzEvent) == 8 && offsetof(_TNetPtzRatio, achPtzEvent) == 12,
              "camera PTZ record layout");
static_assert(offsetof(_TNetPtzMerlonPtzAngle, byMultiple) == 12 && offsetof(_TNetPtzMerlonPtzAngle, achPtzEvent) == 13,
              "camera PTZ record layout");
static_assert(offsetof(_TNetPtzMerlonPtMove, dwPanSpeed) == 9 && offsetof(_TNetPtzMerlonPtMove, dwTilSpeed) == 13 &&
                  offsetof(_TNetPtzMerlonPtMove, nZoomRatio) == 17 && offsetof(_TNetPtzMerlonPtMove, achPtzEvent) == 21,
              "camera PTZ record layout");
static_assert(offsetof(_TNetPtzDevCheckRlt, dwHValue) == 68 && offsetof(_TNetPtzPatternsInfo, adwPattern) == 20,
              "camera PTZ record layout");
static_assert(offsetof(_TNetPtzPatternEvt, achPtzEvent) == 1 && offsetof(_TNetPtzHVangle, anYAttr) == 16,
              "camera PTZ record layout");
static_assert(offsetof(_TNetTimeTaskList, bEnable) == 4 && offsetof(_TNetTimeTaskList, wPreset) == 88 &&
                  offsetof(_TNetTimeTaskList, achModeOpt) == 92,
              "camera PTZ record layout");
static_assert(offsetof(_TNetTeleZoomParam, dwTeleZoomInRatio) == 4 && offsetof(_TNetTeleZoomParam, fWideScale) == 32,
              "camera PTZ record layout");
#endif

#endif
