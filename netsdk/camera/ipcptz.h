/*
 * PTZ on a camera: commands (one request, the device's status as the
 * result) and the reads of presets, cruises, positions, angles, the
 * deviation check and the sync-scan patterns. A camera has one PTZ unit:
 * channel numbers are not sent.
 */
#ifndef NETSDK_CAMERA_IPCPTZ_H
#define NETSDK_CAMERA_IPCPTZ_H

#include "core/session/netsdkdata.h"
#include "netsdkptz.h"
#include "ulx/ulxtypes.h"

/* Light on and off (22, 23) do not exist on a camera: ERR_NET_HANDLE_NOT_IPC, nothing sent. */
s32 IPC_SendPtzCmd(const TNetHandleInfo &tHandle, const TNetPtzCmd &tCmd);
s32 IPC_SetPtzRefactory(const TNetHandleInfo &tHandle);
s32 IPC_SetPtzAzimuthCfg(const TNetHandleInfo &tHandle);
s32 IPC_SetPtzDeviationCheck(const TNetHandleInfo &tHandle);
s32 IPC_SetPtzMerlonPTZAngle(const TNetHandleInfo &tHandle, const _TNetPtzMerlonPtzAngle &tAngle);
s32 IPC_SetPtzMerlonPTMove(const TNetHandleInfo &tHandle, const _TNetPtzMerlonPtMove &tMove);
/* A keyword other than the five sync-scan events is refused with ERR_NET_INVALID_PARAM; nothing is sent. */
s32 IPC_SetPtzPatternEvt(const TNetHandleInfo &tHandle, const _TNetPtzPatternEvt &tEvt);

/* Fills up to 512 presets; nMaxNum and nNum both count the entries filled, later entries are untouched. */
s32 IPC_GetPtzPresetAll(const TNetHandleInfo &tHandle, TNetPtzPresetList *ptList);
s32 IPC_GetPathCruiseAll(const TNetHandleInfo &tHandle, TNetPathCruiseList *ptList);
/* Fills nX and nY. */
s32 IPC_GetPtzCoordinateCfg(const TNetHandleInfo &tHandle, TNetPtzCoordinate *ptCoord);
s32 IPC_GetBasicPos(const TNetHandleInfo &tHandle, _TNetBasicPosInfo *ptPos);
/* These three give 0 and a cleared record for an answer without their element. */
s32 IPC_GetPtzHVangle(const TNetHandleInfo &tHandle, _TNetPtzHVangle *ptAngle);
s32 IPC_GetPtzDevCheckRlt(const TNetHandleInfo &tHandle, _TNetPtzDevCheckRlt *ptRlt);
s32 IPC_GetPtzPatternsInfo(const TNetHandleInfo &tHandle, _TNetPtzPatternsInfo *ptInfo);

#endif
