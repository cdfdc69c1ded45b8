/* Records of a recorder's recording and snapshot plans, its advanced record options and its holidays. */
#ifndef NETSDK_NETSDKRECPLAN_H
#define NETSDK_NETSDKRECPLAN_H

#include <stdint.h>

#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_PLAN_DAY_NUM 8      /* Monday to Sunday and the holiday entry */
#define NET_PLAN_SEG_NUM 8      /* sections of one day */
#define NET_PLAN_DAY_END 86400  /* a section's end at the end of the day */
#define NET_MAX_COPY_CHN_NUM 256
#define NET_MAX_HOLIDAY_NUM 12
#define NET_HOLIDAY_NAME_LEN 97 /* 96 bytes and the terminator */

/* TNetPlanDay.eWeekDay */
#define NET_PLAN_MON 0
#define NET_PLAN_TUES 1
#define NET_PLAN_WED 2
#define NET_PLAN_THUR 3
#define NET_PLAN_FRI 4
#define NET_PLAN_SAT 5
#define NET_PLAN_SUN 6
#define NET_PLAN_HOLIDAY 7

/* TNetChnRecPlan.eRecMode takes NET_RECMODE_ (netsdkrecord.h), eStreamType and dwStreamMask NET_RECSTREAM_. */
/* TNetChnSnapPlan.eSnapMode */
#define NET_SNAPMODE_AUTO 1
#define NET_SNAPMODE_STOP 2

/* TNetRecAdvanceOption.eDownloadSpeed and dwDownloadSpeedMask */
#define NET_DOWNLOAD_SPEED_128KB 0x1
#define NET_DOWNLOAD_SPEED_256KB 0x2
#define NET_DOWNLOAD_SPEED_512KB 0x4
#define NET_DOWNLOAD_SPEED_1024KB 0x8

/* TNetHolidayItem.eType */
#define NET_HOLIDAY_BYDATE 1
#define NET_HOLIDAY_BYWEEK 2
#define NET_HOLIDAY_BYMONTH 4

#pragma pack(push, 1)
/* One section of a day, in seconds after midnight; an end of NET_PLAN_DAY_END is the end of the day. */
typedef struct TNetPlanSeg {
    uint32_t dwStart;
    uint32_t dwEnd;
} TNetPlanSeg;

typedef struct TNetPlanDay {
    uint32_t eWeekDay; /* NET_PLAN_ */
    uint16_t wSegNum;
    TNetPlanSeg atSeg[NET_PLAN_SEG_NUM];
} TNetPlanDay;

typedef struct TNetChnRecPlan {
    int32_t nChnId;
    uint32_t eRecMode;
    uint32_t eStreamType;
    uint32_t dwStreamMask; /* read only */
    uint32_t bRecAud;
    int32_t nOverTime;
    TNetPlanDay atDayPlan[NET_PLAN_DAY_NUM];
} TNetChnRecPlan;

/* The fields marked read only are filled by the read and never sent. */
typedef struct TNetChnSnapPlan {
    int32_t nChnId;
    uint32_t eSnapMode; /* NET_SNAPMODE_ */
    int32_t nAlarmInterval;
    int32_t nAlarmIntervalMin; /* read only */
    int32_t nAlarmIntervalMax; /* read only */
    uint32_t bTimerSupport;    /* read only */
    int32_t nTimerInterval;
    int32_t nTimerIntervalMin; /* read only */
    int32_t nTimerIntervalMax; /* read only */
    TNetPlanDay atDayPlan[NET_PLAN_DAY_NUM];
} TNetChnSnapPlan;

typedef struct TNetCopyChnPlan {
    int32_t nSrcChnId;
    int32_t nDstNum;
    int32_t anDstChnId[NET_MAX_COPY_CHN_NUM];
} TNetCopyChnPlan;

/* The fields marked read only are filled by the read and never sent. */
typedef struct TNetRecAdvanceOption {
    uint32_t dwRecCoverPolicy; /* 0 cover, 1 stop */
    uint32_t dwPicCoverPolicy;
    int32_t nPreRecTime;
    int32_t nPreRecTimeMin; /* read only */
    int32_t nPreRecTimeMax; /* read only */
    int32_t nRecDelay;
    int32_t nRecDelayMin; /* read only */
    int32_t nRecDelayMax; /* read only */
    uint32_t eDownloadSpeed;
    uint32_t dwDownloadSpeedMask; /* read only */
    uint32_t bStartAnr;
    uint32_t bOverTimeRecord;
    int32_t nOverRecTime;
    int32_t nFreeRecTime; /* read only */
    int32_t nSmallVideoPreTime;
    int32_t nSmallVideoPreTimeMin; /* read only */
    int32_t nSmallVideoPreTimeMax; /* read only */
    int32_t nSmallVideoOverTime;
    int32_t nSmallVideoOverTimeMin; /* read only */
    int32_t nSmallVideoOverTimeMax; /* read only */
    uint32_t bNoRecCheckSupport;    /* read only */
    int32_t nNoRecDays;
    int32_t nNoRecDaysMin; /* read only */
    int32_t nNoRecDaysMax; /* read only */
    int32_t nNoRecCheckHour;
    int32_t nNoRecCheckMin;
    int32_t nNoRecCheckSec;
} TNetRecAdvanceOption;

typedef struct TNetHolidayDate {
    int32_t nYear;
    int32_t nMonth;
    int32_t nDay;
    int32_t nIndex;
    int32_t nWeekDay;
} TNetHolidayDate;

typedef struct TNetHolidayItem {
    int32_t nId;
    uint32_t bEnable;
    char szName[NET_HOLIDAY_NAME_LEN]; /* in the caller's character set */
    uint32_t eType;                    /* NET_HOLIDAY_ */
    TNetHolidayDate tStart;
    TNetHolidayDate tEnd;
} TNetHolidayItem;

typedef struct TNetHolidayCfg {
    int32_t nNum;
    TNetHolidayItem atHoliday[NET_MAX_HOLIDAY_NUM];
} TNetHolidayCfg;
#pragma pack(pop)

/* A channel's recording plan (nChnId in, from 1) and its snapshot plan, read and written; a copy gives the
 * source channel's plan to 1 to 256 other channels. */
NET_API int NET_GetChnRecPlan(uint32_t dwHandle, TNetChnRecPlan *ptPlan);
NET_API int NET_SetChnRecPlan(uint32_t dwHandle, TNetChnRecPlan tPlan);
NET_API int NET_CopyChnRecPlan(uint32_t dwHandle, TNetCopyChnPlan tCopy);
NET_API int NET_GetChnSnapPlan(uint32_t dwHandle, TNetChnSnapPlan *ptPlan);
NET_API int NET_SetChnSnapPlan(uint32_t dwHandle, TNetChnSnapPlan tPlan);
NET_API int NET_CopyChnSnapPlan(uint32_t dwHandle, TNetCopyChnPlan tCopy);

/* The recorder's advanced record options. */
NET_API int NET_GetRecAdvanceOption(uint32_t dwHandle, TNetRecAdvanceOption *ptOption);
NET_API int NET_SetRecAdvanceOption(uint32_t dwHandle, TNetRecAdvanceOption tOption);
/* The recorder's holidays (1 to 12 of them on a write). */
NET_API int NET_GetHolidayCfg(uint32_t dwHandle, TNetHolidayCfg *ptCfg);
NET_API int NET_SetHolidayCfg(uint32_t dwHandle, TNetHolidayCfg tCfg);

#ifdef __cplusplus
}
static_assert(sizeof(TNetPlanSeg) == 8, "TNetPlanSeg is an 8-byte record");
static_assert(sizeof(TNetPlanDay) == 70, "TNetPlanDay is a 70-byte record");
static_assert(sizeof(TNetChnRecPlan) == 24 + 8 * 70, "TNetChnRecPlan is a head and eight days");
static_assert(sizeof(TNetChnSnapPlan) == 36 + 8 * 70, "TNetChnSnapPlan is a head and eight days");
static_assert(sizeof(TNetCopyChnPlan) == 1032, "TNetCopyChnPlan is a 1032-byte record");
static_assert(sizeof(TNetRecAdvanceOption) == 108, "TNetRecAdvanceOption is a 108-byte record");
static_assert(sizeof(TNetHolidayDate) == 20, "TNetHolidayDate is a 20-byte record");
static_assert(sizeof(TNetHolidayItem) == 149, "TNetHolidayItem is a 149-byte record");
static_assert(sizeof(TNetHolidayCfg) == 4 + 12 * 149, "TNetHolidayCfg is a count and twelve holidays");
#endif

#endif
