/* Records of the alarm-source calls: sources, guard times, linkage and the active alarms of channels. */
#ifndef NETSDK_NETSDKALARM_H
#define NETSDK_NETSDKALARM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_GUARD_DAY_NUM 8
#define NET_MAX_GUARD_SEG_NUM 8
#define NET_MAX_ALARM_LINK_OUT_NUM 256
#define NET_MAX_ALARM_LINK_PTZ_NUM 256
#define NET_MAX_ALARM_STATE_NUM 128

/* Kinds of an alarm source (EAlmSrcType); a smart source names its rule with ESmartAlarmType (netsdkdetect.h). */
#define NET_ALMSRC_ALARMIN 1
#define NET_ALMSRC_MOTION 2
#define NET_ALMSRC_SMART 3
#define NET_ALMSRC_VIDEO_LOST 4
#define NET_ALMSRC_ACCESS_PROTECT 5
#define NET_ALMSRC_SYSTEM 6

/* Days of a guard time (EGuardDay). */
#define NET_GUARD_MONDAY 1
#define NET_GUARD_SUNDAY 7
#define NET_GUARD_HOLIDAY 8

/* Bits of TNetAlarmLinkCfg.dwLinkMask. */
#define NET_ALARMLINK_AUDIO 0x1
#define NET_ALARMLINK_MAIL 0x2
#define NET_ALARMLINK_CENTER 0x4
#define NET_ALARMLINK_HDMI1 0x8
#define NET_ALARMLINK_HDMI2 0x10
#define NET_ALARMLINK_VGA 0x20
#define NET_ALARMLINK_CLOUD 0x80
#define NET_ALARMLINK_OSD 0x100

/* The sound of an alarm (ESoundSelect). */
#define NET_SOUND_DEFAULT 1
#define NET_SOUND_TTS 2
#define NET_SOUND_FILE 4

/* PTZ actions of a linkage (TNetAlarmLinkPtz.eAction). */
#define NET_ALARMLINK_PTZ_NONE 0
#define NET_ALARMLINK_PTZ_PRESET 1
#define NET_ALARMLINK_PTZ_CRUISE 2

#pragma pack(push, 1)
typedef struct TNetAlarmSrc {
    char szDevId[16]; /* the owning device; for a camera's rule the rule number as decimal text */
    uint32_t eAlmSrcType;  /* NET_ALMSRC_... */
    int32_t nAlmInId;
    uint32_t eSmartAlarmType; /* NET_SMART_... */
    int32_t nUsrDefId;       /* user-defined smart rule 1 to 16, 0 for a built-in one */
} TNetAlarmSrc;

/* One guarded span, in seconds after midnight (0 to 86400). */
typedef struct TNetGuardSeg {
    uint32_t dwStartTime;
    uint32_t dwEndTime;
} TNetGuardSeg;

typedef struct TNetGuardDay {
    uint32_t eDay;    /* NET_GUARD_MONDAY .. NET_GUARD_SUNDAY, NET_GUARD_HOLIDAY */
    int32_t nSegNum; /* used entries of atSeg, at most 8 */
    TNetGuardSeg atSeg[NET_MAX_GUARD_SEG_NUM];
} TNetGuardDay;

typedef struct TNetAlarmGuardTime {
    TNetAlarmSrc tAlmSrc;
    int32_t nDayNum; /* used entries of atDay, at most 8 */
    TNetGuardDay atDay[NET_MAX_GUARD_DAY_NUM];
} TNetAlarmGuardTime;

typedef struct TNetAlarmLinkOut {
    char szId[8];
    char szValue[64];
} TNetAlarmLinkOut;

typedef struct TNetAlarmLinkPtz {
    int32_t nId;
    uint32_t eAction; /* NET_ALARMLINK_PTZ_... */
    int32_t nNum;    /* the preset or cruise */
} TNetAlarmLinkPtz;

/* What an alarm source sets off. */
typedef struct TNetAlarmLinkCfg {
    TNetAlarmSrc tAlmSrc;
    uint32_t dwLinkMask;       /* NET_ALARMLINK_... */
    int32_t nAlarmLinkOutNum; /* used entries of atAlarmLinkOut, at most 256 */
    TNetAlarmLinkOut atAlarmLinkOut[NET_MAX_ALARM_LINK_OUT_NUM];
    char szRec[512];
    char szSnap[512];
    int32_t nAlarmLinkPtzNum; /* used entries of atAlarmLinkPtz, at most 256 */
    TNetAlarmLinkPtz atAlarmLinkPtz[NET_MAX_ALARM_LINK_PTZ_NUM];
    uint32_t bBeep;
    uint32_t bSoundOut;
    uint32_t eSoundSelect; /* NET_SOUND_... */
    char szText[129];
    int32_t nAlarmTimes;
    int32_t nAlarmInterval;
} TNetAlarmLinkCfg;

/* One active alarm. */
typedef struct TNetAlarmItem {
    char szDevId[16];
    uint32_t eAlmSrcType;
    int32_t nAlmInId;
    uint32_t eSmartAlarmType;
    uint32_t eSysAlarmType;
    int32_t nSysAlmParam;
    char szSysAlmName[32];
    char szTime[32]; /* "YYYY-MM-DD hh:mm:ss" */
    int32_t nUsrDefId;
} TNetAlarmItem;

typedef struct TNetAlarmStateList {
    int32_t nNum; /* filled entries of atAlarmItem, at most 128 */
    TNetAlarmItem atAlarmItem[NET_MAX_ALARM_STATE_NUM];
} TNetAlarmStateList;

typedef struct TNetChnIdRange {
    int32_t nChnIdStart;
    int32_t nChnIdEnd;
} TNetChnIdRange;
#pragma pack(pop)

#ifdef __cplusplus
}
static_assert(sizeof(TNetAlarmSrc) == 32, "TNetAlarmSrc is a 32-byte record");
static_assert(sizeof(TNetGuardDay) == 72, "TNetGuardDay is a 72-byte record");
static_assert(sizeof(TNetAlarmGuardTime) == 612, "TNetAlarmGuardTime is a 612-byte record");
static_assert(sizeof(TNetAlarmLinkOut) == 72, "TNetAlarmLinkOut is a 72-byte record");
static_assert(sizeof(TNetAlarmLinkPtz) == 12, "TNetAlarmLinkPtz is a 12-byte record");
static_assert(sizeof(TNetAlarmLinkCfg) == 22721, "TNetAlarmLinkCfg is a 22721-byte record");
static_assert(sizeof(TNetAlarmItem) == 104, "TNetAlarmItem is a 104-byte record");
static_assert(sizeof(TNetAlarmStateList) == 4 + 128 * 104, "TNetAlarmStateList is a 13316-byte record");
#endif

#endif
