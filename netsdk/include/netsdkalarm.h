/*
 * Alarm calls: the recorder's and the channels' alarm inputs, alarm outputs,
 * the sound test, alarm sources with their guard times and linkage, system
 * alarms, the linkage capabilities, and the active alarms with their removal.
 * Every call returns an SDK result code (netsdkerrno.h).
 */
#ifndef NETSDK_NETSDKALARM_H
#define NETSDK_NETSDKALARM_H

#include <stdint.h>

#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_ALARMIN_NUM 20
#define NET_MAX_GUARD_DAY_NUM 8
#define NET_MAX_GUARD_SEG_NUM 8
#define NET_MAX_ALARM_COPY_DST_NUM 64
#define NET_MAX_ALARM_LINK_OUT_NUM 256
#define NET_MAX_ALARM_LINK_PTZ_NUM 256
#define NET_MAX_SYS_ALARM_NUM 32
#define NET_MAX_ALARM_STATE_NUM 128

/* Contact kinds of an alarm input (TNetAlarmInItem.eType). */
#define NET_ALARMIN_OPEN 1
#define NET_ALARMIN_CLOSE 2

/* Kinds of an alarm source (EAlarmSrcType); a smart source names its rule with
 * NET_SMART_... (netsdkdetect.h). */
#define NET_ALMSRC_ALARMIN 1
#define NET_ALMSRC_MOTION 2
#define NET_ALMSRC_SMART 3
#define NET_ALMSRC_VIDEO_LOST 4
#define NET_ALMSRC_ACCESS_PROTECT 5
#define NET_ALMSRC_SYSTEM 6

/* System alarm types (ESysAlarmType), one bit each. */
#define NET_SYSALM_DISK_FAULT 0x1
#define NET_SYSALM_HDD_DONE 0x2
#define NET_SYSALM_REC_FULL 0x4
#define NET_SYSALM_SNAP_FULL 0x8
#define NET_SYSALM_CHN_LOST 0x10
#define NET_SYSALM_INVALID_ACCESS 0x20
#define NET_SYSALM_NET_FAULT 0x40
#define NET_SYSALM_IP_CONFLICT 0x80
#define NET_SYSALM_MAC_CONFLICT 0x100
#define NET_SYSALM_NO_REC 0x200
#define NET_SYSALM_RAID_FAILED 0x400
#define NET_SYSALM_RAID_DEGRADE 0x800

/* Days of a guard time (TNetGuardDay.eWeekDay): Monday 1 .. Sunday 7,
 * holidays 8. */
#define NET_GUARD_MONDAY 1
#define NET_GUARD_SUNDAY 7
#define NET_GUARD_HOLIDAY 8

/* Regular actions of a linkage (TNetAlarmLinkCfg.dwRegular). */
#define NET_ALARMLINK_AUDIO 0x1
#define NET_ALARMLINK_MAIL 0x2
#define NET_ALARMLINK_CENTER 0x4
#define NET_ALARMLINK_HDMI1 0x8
#define NET_ALARMLINK_HDMI2 0x10
#define NET_ALARMLINK_VGA 0x20
#define NET_ALARMLINK_CLOUD 0x80
#define NET_ALARMLINK_OSD 0x100

/* The sound of an alarm (EAlarmSoundSelect), single bits so that capabilities
 * can hold a set. */
#define NET_SOUND_DEFAULT 1
#define NET_SOUND_TTS 2
#define NET_SOUND_FILE 4

/* PTZ actions of a linkage (TNetAlarmLinkPtz.ePtzType); 0 marks an empty entry.
 */
#define NET_ALARMLINK_PTZ_NONE 0
#define NET_ALARMLINK_PTZ_PRESET 1
#define NET_ALARMLINK_PTZ_CRUISE 2

/* Upload kinds of the linkage capabilities (TNetAlarmLinkCap.dwUploadType). */
#define NET_ALARM_UPLOAD_PUBSEC1 0x1
#define NET_ALARM_UPLOAD_PUBSEC2 0x2

#pragma pack(push, 1)
typedef struct TNetAlarmInItem {
    int32_t nId;
    int32_t eType; /* NET_ALARMIN_...; anything but open is sent as close */
    char szName[49];
    uint32_t bEnable; /* read by NET_GetChnAlarmInCfg only, never sent */
} TNetAlarmInItem;

typedef struct TNetAlarmInList {
    int32_t nNum; /* used entries, at most 20 */
    TNetAlarmInItem atItems[NET_MAX_ALARMIN_NUM];
} TNetAlarmInList;

typedef struct TNetAlarmOutCfg {
    int32_t nDevId; /* the output to read or write */
    uint32_t bDelayTimeSup;
    int32_t nDelayTime; /* seconds */
    int32_t nDelayTimeMin;
    int32_t nDelayTimeMax;
} TNetAlarmOutCfg;

typedef struct TNetAlarmSoundTest {
    int32_t eSoundSelect; /* NET_SOUND_... */
    char szText[129];
} TNetAlarmSoundTest;

typedef struct TNetAlarmSrc {
    char szDevId[16];
    int32_t eAlmSrcType; /* NET_ALMSRC_... */
    int32_t nAlmInNum;   /* alarm input, for NET_ALMSRC_ALARMIN */
    int32_t eSmartType;  /* NET_SMART_..., for NET_ALMSRC_SMART */
    int32_t nUsrDefId;   /* user-defined smart rule 1 to 16, 0 for a built-in one */
} TNetAlarmSrc;

/* One guarded span, in seconds after midnight. */
typedef struct TNetGuardSeg {
    uint32_t dwBegin;
    uint32_t dwEnd;
} TNetGuardSeg;

typedef struct TNetGuardDay {
    int32_t eWeekDay; /* NET_GUARD_MONDAY .. NET_GUARD_SUNDAY, NET_GUARD_HOLIDAY */
    int32_t nSegNum;  /* used entries of atSegs, at most 8 */
    TNetGuardSeg atSegs[NET_MAX_GUARD_SEG_NUM];
} TNetGuardDay;

typedef struct TNetAlarmGuardTime {
    TNetAlarmSrc tAlmSrc;
    int32_t nDayNum; /* used entries of atDays, at most 8 */
    TNetGuardDay atDays[NET_MAX_GUARD_DAY_NUM];
} TNetAlarmGuardTime;

typedef struct TNetAlarmInDst {
    char szDevId[16];
    int32_t nAlmInNum;
} TNetAlarmInDst;

/* One alarm input whose settings go to other alarm inputs. */
typedef struct TNetAlarmInCopy {
    char szDevId[16];
    int32_t nAlmInNum;
    int32_t nDstNum; /* used entries of atDst, at most 64 */
    TNetAlarmInDst atDst[NET_MAX_ALARM_COPY_DST_NUM];
} TNetAlarmInCopy;

typedef struct TNetAlarmLinkOut {
    char szId[8];
    char szOut[64];
} TNetAlarmLinkOut;

typedef struct TNetAlarmLinkPtz {
    int32_t nId;      /* the PTZ channel that acts */
    int32_t ePtzType; /* NET_ALARMLINK_PTZ_... */
    int32_t nNum;     /* the preset or cruise */
} TNetAlarmLinkPtz;

/* What an alarm source sets off. */
typedef struct TNetAlarmLinkCfg {
    TNetAlarmSrc tAlmSrc;
    uint32_t dwRegular;       /* NET_ALARMLINK_... */
    int32_t nAlarmLinkOutNum; /* used entries of atLinkOut, at most 256 */
    TNetAlarmLinkOut atLinkOut[NET_MAX_ALARM_LINK_OUT_NUM];
    char szRec[512];
    char szSnap[512];
    int32_t nAlarmLinkPtzNum; /* used entries of atLinkPtz, at most 256 */
    TNetAlarmLinkPtz atLinkPtz[NET_MAX_ALARM_LINK_PTZ_NUM];
    uint32_t bBeep;
    uint32_t bSoundOut;
    int32_t eSoundSelect; /* NET_SOUND_... */
    char szText[129];
    int32_t nAlarmTimes;
    int32_t nAlarmInterval;
} TNetAlarmLinkCfg;

/* What one system alarm type sets off. */
typedef struct TNetSysAlarmItem {
    uint32_t dwSysAlmType; /* one NET_SYSALM_... bit */
    uint32_t bAudAlm;
    uint32_t bMail;
    uint32_t bLight;
    uint32_t bBeep;
    uint32_t bSoundOut;
    int32_t eSoundSelect; /* NET_SOUND_... */
    char szText[129];
    int32_t nAlarmTimes;
    int32_t nAlarmInterval;
} TNetSysAlarmItem;

typedef struct TNetSysAlarmCfg {
    int32_t nNum; /* used entries, at most 32 */
    TNetSysAlarmItem atItems[NET_MAX_SYS_ALARM_NUM];
} TNetSysAlarmCfg;

/* Which linked actions, ranges and system alarm types the recorder supports. */
typedef struct TNetAlarmLinkCap {
    uint32_t bAudAlm;
    uint32_t bMail;
    uint32_t bCenter;
    char szAlmOuts[64];
    char szHdmi[32];
    char szVga[32];
    uint32_t bRec;
    uint32_t bSnap;
    uint32_t bPreset;
    int32_t nPresetNumMin;
    int32_t nPresetNumMax;
    uint32_t bCruise;
    int32_t nCruiseNumMin;
    int32_t nCruiseNumMax;
    uint32_t bSysAudAlm;
    uint32_t bSysMail;
    uint32_t bSysLight;
    uint32_t bSysAlarmSound;
    uint32_t bSysBeep;
    uint32_t bSysSoundOut;
    uint32_t bSysSoundSelect;
    uint32_t dwSysSoundSelect; /* NET_SOUND_... set */
    uint32_t bSysAlarmTimes;
    int32_t nSysAlarmTimesMin;
    int32_t nSysAlarmTimesMax;
    uint32_t bSysAlarmInterval;
    int32_t nSysAlarmIntervalMin;
    int32_t nSysAlarmIntervalMax;
    uint32_t bCloudSrv;
    uint32_t dwUploadType;  /* NET_ALARM_UPLOAD_... */
    uint32_t dwSysAlmTypes; /* NET_SYSALM_... set */
    uint32_t bAlarmSound;
    uint32_t bBeep;
    uint32_t bSoundOut;
    uint32_t bSoundSelect;
    uint32_t dwSoundSelect; /* NET_SOUND_... set */
    uint32_t bAlarmTimes;
    int32_t nAlarmTimesMin;
    int32_t nAlarmTimesMax;
    uint32_t bAlarmInterval;
    int32_t nAlarmIntervalMin;
    int32_t nAlarmIntervalMax;
} TNetAlarmLinkCap;

/* One active alarm. */
typedef struct TNetAlarmStateItem {
    char szDevId[16];
    int32_t eAlmSrcType; /* NET_ALMSRC_... */
    int32_t nAlmInNum;
    int32_t eSmartType;
    uint32_t dwSysAlmType; /* NET_SYSALM_... bit, for NET_ALMSRC_SYSTEM */
    int32_t nSysAlmParam;  /* the object a system alarm concerns */
    char szSysAlmParamName[32];
    char szTime[32]; /* "YYYY-MM-DD hh:mm:ss" with the zone the recorder gave */
    int32_t nUsrDefId;
} TNetAlarmStateItem;

typedef struct TNetAlarmStateList {
    int32_t nNum; /* filled entries of atItems, at most 128 */
    TNetAlarmStateItem atItems[NET_MAX_ALARM_STATE_NUM];
} TNetAlarmStateList;
#pragma pack(pop)

/* pszAlmIns selects the inputs in the recorder's own notation and is sent
 * unchanged. */
NET_API int NET_GetNvrAlarmInCfg(uint32_t dwHandle, const char *pszAlmIns, TNetAlarmInList *ptList);
NET_API int NET_SetNvrAlarmInCfg(uint32_t dwHandle, TNetAlarmInList tList);
NET_API int NET_GetChnAlarmInCfg(uint32_t dwHandle, int nChnId, const char *pszAlmIns, TNetAlarmInList *ptList);
NET_API int NET_SetChnAlarmInCfg(uint32_t dwHandle, int nChnId, TNetAlarmInList tList);
/* ptCfg->nDevId names the output; the rest is filled. */
NET_API int NET_GetAlarmOutCfg(uint32_t dwHandle, TNetAlarmOutCfg *ptCfg);
NET_API int NET_SetAlarmOutCfg(uint32_t dwHandle, TNetAlarmOutCfg tCfg);
NET_API int NET_AlarmSoundTest(uint32_t dwHandle, TNetAlarmSoundTest tTest);

NET_API int NET_GetAlarmGuardTime(uint32_t dwHandle, TNetAlarmSrc tAlmSrc, TNetAlarmGuardTime *ptTime);
NET_API int NET_SetAlarmGuardTime(uint32_t dwHandle, TNetAlarmGuardTime tTime);
NET_API int NET_AlarmInCopy(uint32_t dwHandle, TNetAlarmInCopy tCopy);

/* ptCfg->tAlmSrc names the source; the rest is filled. */
NET_API int NET_GetAlarmLinkCfg(uint32_t dwHandle, TNetAlarmLinkCfg *ptCfg);
NET_API int NET_SetAlarmLinkCfg(uint32_t dwHandle, TNetAlarmLinkCfg tCfg);
NET_API int NET_GetSysAlarmCfg(uint32_t dwHandle, TNetSysAlarmCfg *ptCfg);
NET_API int NET_SetSysAlarmCfg(uint32_t dwHandle, TNetSysAlarmCfg tCfg);
NET_API int NET_GetAlarmLinkCap(uint32_t dwHandle, TNetAlarmLinkCap *ptCap);

NET_API int NET_GetNvrAlarmState(uint32_t dwHandle, TNetAlarmStateList *ptList);
NET_API int NET_GetChnAlarmState(uint32_t dwHandle, int nChnIdStart, int nChnIdEnd, TNetAlarmStateList *ptList);
NET_API int NET_AlarmRemove(uint32_t dwHandle, TNetAlarmStateList tList);

#ifdef __cplusplus
}
static_assert(sizeof(TNetAlarmInItem) == 61, "TNetAlarmInItem is a 61-byte record");
static_assert(sizeof(TNetAlarmInList) == 1224, "TNetAlarmInList is a 1224-byte record");
static_assert(sizeof(TNetAlarmOutCfg) == 20, "TNetAlarmOutCfg is a 20-byte record");
static_assert(sizeof(TNetAlarmSoundTest) == 133, "TNetAlarmSoundTest is a 133-byte record");
static_assert(sizeof(TNetAlarmSrc) == 32, "TNetAlarmSrc is a 32-byte record");
static_assert(sizeof(TNetGuardDay) == 72, "TNetGuardDay is a 72-byte record");
static_assert(sizeof(TNetAlarmGuardTime) == 612, "TNetAlarmGuardTime is a 612-byte record");
static_assert(sizeof(TNetAlarmInDst) == 20, "TNetAlarmInDst is a 20-byte record");
static_assert(sizeof(TNetAlarmInCopy) == 1304, "TNetAlarmInCopy is a 1304-byte record");
static_assert(sizeof(TNetAlarmLinkOut) == 72, "TNetAlarmLinkOut is a 72-byte record");
static_assert(sizeof(TNetAlarmLinkPtz) == 12, "TNetAlarmLinkPtz is a 12-byte record");
static_assert(sizeof(TNetAlarmLinkCfg) == 22721, "TNetAlarmLinkCfg is a 22721-byte record");
static_assert(sizeof(TNetSysAlarmItem) == 165, "TNetSysAlarmItem is a 165-byte record");
static_assert(sizeof(TNetSysAlarmCfg) == 5284, "TNetSysAlarmCfg is a 5284-byte record");
static_assert(sizeof(TNetAlarmLinkCap) == 284, "TNetAlarmLinkCap is a 284-byte record");
static_assert(sizeof(TNetAlarmStateItem) == 104, "TNetAlarmStateItem is a 104-byte record");
static_assert(sizeof(TNetAlarmStateList) == 13316, "TNetAlarmStateList is a 13316-byte record");
#endif

#endif
