/*
 * Guard times of a camera's alarm sources: per event type a week table of
 * time spans, in the document "eventtimeinfo".
 */
#ifndef NETSDK_CAMERA_IPCGUARD_H
#define NETSDK_CAMERA_IPCGUARD_H

#include "camera/ipcweek.h"
#include "core/session/netsdkdata.h"
#include "netsdkalarm.h"
#include "ulx/ulxtypes.h"

#define IPC_GUARD_SPAN_NUM 10 /* spans the camera's table holds per day */
#define IPC_GUARD_SPAN_SENT 8 /* spans the SDK's days hold, read and written */

typedef struct TIpcTimeSpan {
    u32 dwIndex;
    u32 dwEnable;
    char achStartTime[32]; /* "hh:mm:ss" */
    char achEndTime[32];
} TIpcTimeSpan;

typedef struct TIpcWeekTime {
    u32 dwWeekIndex; /* Monday 1 to Sunday 7 */
    TIpcTimeSpan atSpan[IPC_GUARD_SPAN_NUM];
} TIpcWeekTime;

typedef struct TIpcEventTime {
    TIpcWeekTime atWeek[IPC_WEEK_DAYS];
} TIpcEventTime;

/*
 * The seven days of the source's guard time with 8 spans each (nDayNum 7;
 * the holiday entry is not touched). ERR_NET_PARSE_FAILED also when one of
 * those spans has a time that is empty or lacks its two ":".
 */
s32 IPC_GetAlarmGuardTime(const TNetHandleInfo &tHandle, const TNetAlarmSrc &tAlmSrc, TNetAlarmGuardTime *ptTime);
/* Always sends seven days of 8 spans, whatever nDayNum and nSegNum say; no holiday. */
s32 IPC_SetAlarmGuardTime(const TNetHandleInfo &tHandle, const TNetAlarmGuardTime &tTime);

BOOL Analvze_EventTime(const char *pszAnswer, TIpcEventTime *ptTime);
/* "time" with "enable", "starttime" and "endtime" of the span. */
TXmlNode *Build_TimeNode(const TIpcTimeSpan &tSpan, TXmlDoc *ptDoc, TXmlNode *ptWeek, s32 nSpan);

#endif
