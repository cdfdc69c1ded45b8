/*
 * Detection schedules and alarm linkage of the recorder's analysis service:
 * when person detection on a channel, or a compare rule, raises alarms, and
 * what an alarm triggers. The person calls name a channel, the rule calls a
 * rule number; both use the same records.
 *
 * Records are packed to 1 byte.
 */
#ifndef NETSDK_NETSDKDETECTLINK_H
#define NETSDK_NETSDKDETECTLINK_H

#include <stdint.h>

#include "netsdkanalysis.h"
#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_DETECT_DAY_NUM 8   /* days of a schedule (seven week days and holidays) */
#define NET_MAX_DETECT_SEG_NUM 8   /* segments of one day */
#define NET_MAX_LINK_OUT_NUM 256   /* alarm outputs of a linkage */
#define NET_MAX_LINK_UPLOAD_NUM 2  /* upload destinations of a linkage */
#define NET_MAX_LINK_PTZ_NUM 256   /* PTZ actions of a linkage */

/* Week-day codes (nWeekDay). */
#define NET_WEEKDAY_MON 1
#define NET_WEEKDAY_TUES 2
#define NET_WEEKDAY_WED 3
#define NET_WEEKDAY_THUR 4
#define NET_WEEKDAY_FRI 5
#define NET_WEEKDAY_SAT 6
#define NET_WEEKDAY_SUN 7
#define NET_WEEKDAY_HOLIDAY 8

/* What an alarm triggers (bits of dwLinkMask; 64 is no flag). */
#define LINK_AUDALM 1
#define LINK_MAIL 2
#define LINK_CENTER 4
#define LINK_HDMI1 8
#define LINK_HDMI2 16
#define LINK_VGA 32
#define LINK_CLOUDSRV 128
#define LINK_OSD 256

/* Which alarms upload pictures (the same values as the UPLOADPICMODE_ bits). */
typedef uint32_t ENetUploadPicMode;

typedef enum ENetLinkPtzType {
    LINKPTZ_NONE = 0, /* no action: not sent */
    LINKPTZ_PRESET = 1,
    LINKPTZ_CRUISE = 2
} ENetLinkPtzType;

typedef enum ENetAlarmSoundSelect {
    SOUNDSELECT_UNKNOWN = 0,
    SOUNDSELECT_DEFAULT = 1,
    SOUNDSELECT_TTS = 2,
    SOUNDSELECT_FILE = 4
} ENetAlarmSoundSelect;

#pragma pack(push, 1)

/* Seconds since midnight. */
typedef struct TNetTimeSeg {
    uint32_t dwBeg;
    uint32_t dwEnd;
} TNetTimeSeg;

typedef struct TNetDetectDayTime {
    int32_t nWeekDay; /* NET_WEEKDAY_ */
    int32_t nSegNum;  /* 0 to 8 */
    TNetTimeSeg atSeg[NET_MAX_DETECT_SEG_NUM];
} TNetDetectDayTime;

/* The days travel in array order, each with its own week-day code. */
typedef struct TNetDetectTimeList {
    int32_t nNum; /* 0 to 8 */
    TNetDetectDayTime atDayTime[NET_MAX_DETECT_DAY_NUM];
} TNetDetectTimeList;

typedef struct TNetLinkOut {
    char szId[8];
    char szName[64];
} TNetLinkOut;

typedef struct TNetLinkUpload {
    uint32_t bEnable;
    ENetUploadType eType;
    ENetUploadPicMode ePicMode;
    uint32_t dwPicType; /* one ENetUploadPicType value */
} TNetLinkUpload;

typedef struct TNetLinkPtz {
    int32_t nId;
    ENetLinkPtzType eType;
    int32_t nNum; /* preset or cruise number */
} TNetLinkPtz;

typedef struct TNetDetectLinkMode {
    int32_t nIndex;      /* the rule's number for the rule calls; the person calls leave it alone */
    uint32_t dwLinkMask; /* LINK_ bits */
    int32_t nOutNum;     /* 0 to 256 */
    TNetLinkOut atOut[NET_MAX_LINK_OUT_NUM];
    int32_t nUploadNum; /* 0 to 2 */
    TNetLinkUpload atUpload[NET_MAX_LINK_UPLOAD_NUM];
    char szRec[512];
    char szSnap[512];
    int32_t nPtzNum; /* 0 to 256 */
    TNetLinkPtz atPtz[NET_MAX_LINK_PTZ_NUM];
    uint32_t bBeep;
    uint32_t bSoundOut;
    ENetAlarmSoundSelect eSoundSelect;
    char szText[129]; /* spoken alarm text */
    int32_t nAlarmTimes;
    int32_t nAlarmInterval; /* sent for rules only */
} TNetDetectLinkMode;

#pragma pack(pop)

/*
 * Getters fill the caller's record without clearing it first (the linkage's
 * mask and counts start from the answer alone; nIndex is never touched). A
 * null record: ERR_NET_INVALID_PARAM. Counts above the arrays are held to
 * them on the way out.
 */
NET_API int NET_GetPersonDetectTime(uint32_t dwHandle, int32_t nChnId, TNetDetectTimeList *ptTimeList);
NET_API int NET_GetCompareRuleTime(uint32_t dwHandle, int32_t nIndex, TNetDetectTimeList *ptTimeList);
NET_API int NET_SetPersonDetectTime(uint32_t dwHandle, int32_t nChnId, TNetDetectTimeList tTimeList);
NET_API int NET_SetCompareRuleTime(uint32_t dwHandle, int32_t nIndex, TNetDetectTimeList tTimeList);
NET_API int NET_GetPersonDetectLinkMode(uint32_t dwHandle, int32_t nChnId, TNetDetectLinkMode *ptLinkMode);
/* ptLinkMode->nIndex names the rule. */
NET_API int NET_GetCompareRuleLinkMode(uint32_t dwHandle, TNetDetectLinkMode *ptLinkMode);
NET_API int NET_SetPersonDetectLinkMode(uint32_t dwHandle, int32_t nChnId, TNetDetectLinkMode tLinkMode);
NET_API int NET_SetCompareRuleLinkMode(uint32_t dwHandle, TNetDetectLinkMode tLinkMode);

#ifdef __cplusplus
}
#endif

#endif
