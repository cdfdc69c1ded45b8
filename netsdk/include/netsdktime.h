/*
 * Time: how each channel's camera follows the recorder's clock, and the
 * recorder's system time (time zone, manual time, summer time, automatic
 * synchronisation and NTP) in a basic and an extended form. Records use
 * 1-byte packing; texts are terminated.
 */
#ifndef NETSDK_NETSDKTIME_H
#define NETSDK_NETSDKTIME_H

#include <stdint.h>

#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

/* TNetTimeSyncCfg.eSyncType, and as bits dwSyncTypeSup. */
#define NET_TIMESYNC_CLOSE 0x1
#define NET_TIMESYNC_TIMEANDZONE 0x2
#define NET_TIMESYNC_LOCALTIME 0x4
#define NET_TIMESYNC_UTCTIME 0x8

/* eTimeZone: index of the texts "-12:00" (0) to "+13:00" (33), "+08:00" being 27. Index 23, "+05:45", exists in
 * the extended record only; the basic record and a camera never carry it. */
#define NET_TIMEZONE_NUM 34
#define NET_TIMEZONE_0545 23

/* Sync sources: one code in dwSyncType, dwSyncCurIndex and a priority entry, a set in dwSyncTypeMask. */
#define NET_SYNCTYPE_NTP 0x1
#define NET_SYNCTYPE_TREL 0x2
#define NET_SYNCTYPE_ONVIF 0x4
#define NET_SYNCTYPE_GB1 0x8
#define NET_SYNCTYPE_GB2 0x10
#define NET_SYNCTYPE_ANDROID 0x20
#define NET_SYNCTYPE_GPS 0x40
#define NET_SYNCTYPE_WORKSTATION 0x80
#define NET_SYNCTYPE_AUTO_ADAPT 0x100
#define NET_SYNCTYPE_PUBSEC1 0x200
#define NET_SYNCTYPE_PUBSEC2 0x400

/* Summer-time offsets: one code in dwOffSet, a set in dwOffSetMask. */
#define NET_SUMMER_OFFSET_30MIN 0x1
#define NET_SUMMER_OFFSET_60MIN 0x2
#define NET_SUMMER_OFFSET_90MIN 0x4
#define NET_SUMMER_OFFSET_120MIN 0x8

#define NET_MAX_SYNC_PRIORITY_NUM 16
#define NET_TIME_STR_LEN 32

#pragma pack(push, 1)
typedef struct TNetTimeSyncCfg {
    int32_t nChnId;          /* channel, from 1; a read gives 0 back here */
    uint32_t dwSyncTypeSup;   /* NET_TIMESYNC_ bits the camera offers; read only */
    uint32_t eSyncType;       /* NET_TIMESYNC_ */
    uint32_t bSyncTimeZone;   /* the camera takes the recorder's time zone as well */
} TNetTimeSyncCfg;

/* Which parts NET_GetSystemTimeParam asks for. */
typedef struct TNetSystemTimeNeedMask {
    uint32_t bTimeZone;
    uint32_t bManualSyncParam;
    uint32_t bSummerParam;
    uint32_t bAutoSyncParam;
} TNetSystemTimeNeedMask;

/* One summer-time switch point, numbers as the recorder counts them. */
typedef struct TNetSummerPoint {
    int32_t nMonth;
    int32_t nWeekIndex;
    int32_t nWeekday;
    int32_t nHour;
} TNetSummerPoint;

typedef struct TNetSummerParam {
    uint32_t bEnable;
    uint32_t dwOffSetMask; /* NET_SUMMER_OFFSET_ bits offered; read only */
    uint32_t dwOffSet;     /* NET_SUMMER_OFFSET_ */
    TNetSummerPoint tBegin;
    TNetSummerPoint tEnd;
} TNetSummerParam;

typedef struct TNetSystemTimeParam {
    uint32_t eTimeZone;
    uint32_t bManualSync;
    char achManualTime[NET_TIME_STR_LEN]; /* as the recorder writes it, passed unchanged */
    TNetSummerParam tSummer;
    uint32_t bAutoSync;
    char achSyncType[16]; /* the recorder's word for the source, passed unchanged */
    char achServerIP[33];
    int32_t nServerPort;
    int32_t nInterval;
} TNetSystemTimeParam;

typedef struct TNetSyncPriority {
    uint32_t dwSyncType; /* NET_SYNCTYPE_ */
    uint32_t bCheck;
} TNetSyncPriority;

typedef struct TNetAutoSyncParam {
    uint32_t bEnable;
    uint32_t dwSyncType;     /* NET_SYNCTYPE_ in use */
    uint32_t dwSyncTypeMask; /* NET_SYNCTYPE_ bits offered; read only */
    uint32_t dwSyncCurIndex; /* NET_SYNCTYPE_ the automatic choice uses now */
    int32_t nAdaptLockTime;
    int32_t nAdaptLockTimeMin; /* read only */
    int32_t nAdaptLockTimeMax; /* read only */
    int32_t nPriorityNum;      /* entries of atPriority in use, 0 to NET_MAX_SYNC_PRIORITY_NUM */
    TNetSyncPriority atPriority[NET_MAX_SYNC_PRIORITY_NUM];
} TNetAutoSyncParam;

typedef struct TNetSystemTimeParamEx {
    uint32_t eTimeZone;
    char achTime[NET_TIME_STR_LEN]; /* as the recorder writes it, passed unchanged */
    TNetAutoSyncParam tAutoSync;
    TNetAutoSyncParam tAutoSyncDef; /* the recorder's defaults; read only */
    uint32_t bNtpEnable;
    char achNtpServerIP[65];
    int32_t nNtpServerPort;
    int32_t nNtpInterval;
    TNetSummerParam tSummer;
} TNetSystemTimeParamEx;
#pragma pack(pop)

/* Per channel: ERR_NET_INVALID_PARAM for a channel below 1 (or no record). */
NET_API int NET_GetTimeSyncCfg(uint32_t dwHandle, TNetTimeSyncCfg *ptCfg);
/* A type that is no NET_TIMESYNC_ code is not sent. */
NET_API int NET_SetTimeSyncCfg(uint32_t dwHandle, TNetTimeSyncCfg tCfg);

/* The record is cleared first; the parts the mask does not ask for stay 0. */
NET_API int NET_GetSystemTimeParam(uint32_t dwHandle, TNetSystemTimeNeedMask tNeedMask, TNetSystemTimeParam *ptParam);
/* A time zone that the basic record does not know (23, or above 33) is not sent. */
NET_API int NET_SetSystemTimeParam(uint32_t dwHandle, TNetSystemTimeParam tParam);
/* The record is cleared first. On a camera only eTimeZone is read, and the rest stays as the caller had it. */
NET_API int NET_GetSystemTimeParamEx(uint32_t dwHandle, TNetSystemTimeParamEx *ptParam);
/* At most NET_MAX_SYNC_PRIORITY_NUM priority entries go; read-only fields are not sent. */
NET_API int NET_SetSystemTimeParamEx(uint32_t dwHandle, TNetSystemTimeParamEx tParam);

#ifdef __cplusplus
}
#define NETSDKTIME_ASSERT_SIZE static_assert
#else
#define NETSDKTIME_ASSERT_SIZE _Static_assert
#endif

NETSDKTIME_ASSERT_SIZE(sizeof(TNetTimeSyncCfg) == 16, "TNetTimeSyncCfg is a 16-byte record");
NETSDKTIME_ASSERT_SIZE(sizeof(TNetSystemTimeNeedMask) == 16, "TNetSystemTimeNeedMask is a 16-byte record");
NETSDKTIME_ASSERT_SIZE(sizeof(TNetSummerParam) == 44, "TNetSummerParam is a 44-byte record");
NETSDKTIME_ASSERT_SIZE(sizeof(TNetSystemTimeParam) == 145, "TNetSystemTimeParam is a 145-byte record");
NETSDKTIME_ASSERT_SIZE(sizeof(TNetAutoSyncParam) == 160, "TNetAutoSyncParam is a 160-byte record");
NETSDKTIME_ASSERT_SIZE(sizeof(TNetSystemTimeParamEx) == 477, "TNetSystemTimeParamEx is a 477-byte record");
#undef NETSDKTIME_ASSERT_SIZE

#endif
