/* The alarms active on a camera, in the recorder's alarm-state shape. */
#ifndef NETSDK_CAMERA_IPCALMSTATE_H
#define NETSDK_CAMERA_IPCALMSTATE_H

#include "core/session/netsdkdata.h"
#include "netsdkalarm.h"
#include "ulx/ulxtypes.h"

/*
 * All the camera's active alarms (a camera has one channel, so no range is
 * sent). Entries are filled in order and nNum counts the ones filled (at
 * most 128); an answer that lacks an expected element ends the list there
 * and still gives 0. Fields the camera does not report stay as they were.
 */
s32 IPC_GetChnAlarmState(const TNetHandleInfo &tHandle, TNetAlarmStateList *ptList);

#endif
