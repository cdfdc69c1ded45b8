/* Records of the alarm-source calls: sources, guard times, linkage and the active alarms of channels. */
#ifndef NETSDK_NETSDKALARM_H
#define NETSDK_NETSDKALARM_H

#include "ulx/ulxtypes.h"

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
    u32 eAlmSrcType;  /* NET_ALMSRC_... */
    s32 nAlmInId;
    u32 eSmartAlarmType; /* NET_SMART_... */
    s32 nUsrDefId;       /* user-defined smart rule 1 to 16, 0 for a built-in one */
} TNetAlarmSrc;

/* One guarded span, in seconds after midnight (0 to 86400). */
typedef struct TNetGuardSeg {
    u32 dwStartTime;
    u32 dwEndTime;
} TNetGuardSeg;

typedef struct TNetGuardDay {
    u32 eDay;    /* NET_GUARD_MONDAY .. NET_GUARD_SUNDAY, NET_GUARD_HOLIDAY */
    s32 nSegNum; /* used entries of atSeg, at most 8 */
    TNetGuardSeg atSeg[NET_MAX_GUARD_SEG_NUM];
} TNetGuardDay;

typedef struct TNetAlarmGuardTime {
    TNetAlarmSrc tAlmSrc;
    s32 nDayNum; /* used entries of atDay, at most 8 */
    TNetGuardDay atDay[NET_MAX_GUARD_DAY_NUM];
} TNetAlarmGuardTime;

typedef struct TNetAlarmLinkOut {
    char szId[8];
    char szValue[64];
} TNetAlarmLinkOut;

typedef struct TNetAlarmLinkPtz {
    s32 nId;
    u32 eAction; /* NET_ALARMLINK_PTZ_... */
    s32 nNum;    /* the preset or cruise */
} TNetAlarmLinkPtz;

/* What an alarm source sets off. */
typedef struct TNetAlarmLinkCfg {
    TNetAlarmSrc tAlmSrc;
    u32 dwLinkMask;       /* NET_ALARMLINK_... */
    s32 nAlarmLinkOutNum; /* used entries of atAlarmLinkOut, at most 256 */
    TNetAlarmLinkOut atAlarmLinkOut[NET_MAX_ALARM_LINK_OUT_NUM];
    char szRec[512];
    char szSnap[512];
    s32 nAlarmLinkPtzNum; /* used entries of atAlarmLinkPtz, at most 256 */
    TNetAlarmLinkPtz atAlarmLinkPtz[NET_MAX_ALARM_LINK_PTZ_NUM];
    u32 bBeep;
    u32 bSoundOut;
    u32 eSoundSelect; /* NET_SOUND_... */
    char szText[129];
    s32 nAlarmTimes;
    s32 nAlarmInterval;
} TNetAlarmLinkCfg;

/* One active alarm. */
typedef struct TNetAlarmItem {
    char szDevId[16];
    u32 eAlmSrcType;
    s32 nAlmInId;
    u32 eSmartAlarmType;
    u32 eSysAlarmType;
    s32 nSysAlmParam;
    char szSysAlmName[32];
    char szTime[32]; /* "YYYY-MM-DD hh:mm:ss" */
    s32 nUsrDefId;
} TNetAlarmItem;

typedef struct TNetAlarmStateList {
    s32 nNum; /* filled entries of atAlarmItem, at most 128 */
    TNetAlarmItem atAlarmItem[NET_MAX_ALARM_STATE_NUM];
} TNetAlarmStateList;

typedef struct TNetChnIdRange {
    s32 nChnIdStart;
    s32 nChnIdEnd;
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
