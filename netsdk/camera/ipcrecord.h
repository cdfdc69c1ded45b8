/* Record search on a camera: the month map, and a search that the camera keeps and hands out page by page. */
#ifndef NETSDK_CAMERA_IPCRECORD_H
#define NETSDK_CAMERA_IPCRECORD_H

#include "core/session/netsdkdata.h"
#include "netsdkrecord.h"
#include "ulx/ulxtypes.h"

#define IPC_MONTH_DAY_NUM 31

/* One result as the camera lists it. */
typedef struct TIpcRecItem {
    u32 dwSn;
    u32 dwId;
    u32 dwRecType; /* 0 alarm, 1 timer, 2 manual */
    char achBeginTime[32];
    char achEndTime[32];
} TIpcRecItem;

/* The month record gets one channel (1) with the days that hold recordings. */
s32 IPC_GetChnMonthRec(const TNetHandleInfo &tHandle, const TNetChnMonthRecCond &tCond, TNetChnMonthRec *ptMonth);
/* *pdwTaskId is all ones after any failure. */
s32 IPC_CreatQueryRecTask(const TNetHandleInfo &tHandle, const TNetQueryRecCond &tCond, u32 *pdwTaskId);
/* One page from the first index (counted from 1); nRecNum counts the items filled, at most 150. */
s32 IPC_GetRecTaskResult(const TNetHandleInfo &tHandle, u32 dwTaskId, s32 nBegin, s32 nNum, TNetChnRecList *ptList);

/*
 * A camera time text (2014-08-08T09:51:12, numbers at fixed places) as local
 * standard time, never summer time: the calendar seconds, and the
 * milliseconds since midnight into *pdwMsOfDay.
 */
u32 IpcTimeTextToTime(const char *pszText, u32 *pdwMsOfDay);

#endif
