/*
 * PTZ on a camera: commands (one request, the device's status as the
 * result) and the reads of presets, cruises, positions, angles, the
 * deviation check and the sync-scan patterns; its settings and timed
 * tasks. A camera has one PTZ unit: channel numbers are not sent.
 */
#ifndef NETSDK_CAMERA_IPCPTZ_H
#define NETSDK_CAMERA_IPCPTZ_H

#include "camera/ipchttp.h"
#include "core/session/netsdkdata.h"
#include "netsdkptz.h"
#include "ulx/ulxtypes.h"

/* A PTZ event: a "ptzparam" request to the path, its children added by fnChildren in order. */
BOOL IpcBuildPtzEvent(char *pszBuf, int nBufLen, const char *pszAuthInfo, const char *pszPath,
                      const FIpcParamChildren &fnChildren);
extern const char kIpcPtzPath[]; /* where PTZ events go */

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

/*
 * PTZ settings: each read is one GET (ERR_NET_PARSE_FAILED when the answer
 * lacks its element; a flag reads as set only for the word "true"), each
 * write one POST with the flags as the digits of the record.
 */
s32 IPC_GetPtzBase(const TNetHandleInfo &tHandle, _TNetPtzBase *ptBase);
s32 IPC_SetPtzBase(const TNetHandleInfo &tHandle, const _TNetPtzBase &tBase);
s32 IPC_GetPtzMainTain(const TNetHandleInfo &tHandle, _TNetPtzMainTain *ptMainTain);
s32 IPC_SetPtzMainTain(const TNetHandleInfo &tHandle, const _TNetPtzMainTain &tMainTain);
s32 IPC_GetPtzWatchOn(const TNetHandleInfo &tHandle, _TNetPtzWatchOn *ptWatchOn);
/* The mode (exact, with case) chooses what follows "enable"; another mode sends "enable" alone. */
s32 IPC_SetPtzWatchOn(const TNetHandleInfo &tHandle, const _TNetPtzWatchOn &tWatchOn);
s32 IPC_GetPtzLimit(const TNetHandleInfo &tHandle, _TNetPtzLimit *ptLimit);
/* A PTZ event; the switch goes with "manuallimitswitch_set" and "scanlimitswitch_set" only. */
s32 IPC_SetPtzLimit(const TNetHandleInfo &tHandle, const _TNetPtzLimit &tLimit);
/* Zeros and 0 for an answer without the ratio; achPtzEvent is emptied. */
s32 IPC_GetPtzRatio(const TNetHandleInfo &tHandle, _TNetPtzRatio *ptRatio);
s32 IPC_SetPtzRatio(const TNetHandleInfo &tHandle, const _TNetPtzRatio &tRatio);

/*
 * Timed tasks: seven days of nNum / 7 entries of the caller's array. A read
 * fills them (the entries after 7 * (nNum / 7) are cleared, as is everything
 * when the answer lacks the table) and writes the start tag of the last
 * task's mode into pszModeOpt, which holds NET_PTZ_TIMETASK_MODEOPT_LEN
 * bytes (null: not written), and its length into *pnModeOptLen. A write
 * replaces the camera's whole table. ERR_NET_INVALID_PARAM: no header for
 * a read, a negative nNum, no array for an nNum above 0.
 */
s32 IPC_GetPtzTimeTask(const TNetHandleInfo &tHandle, _TNetTimeTask *ptTask, _TNetTimeTaskList *ptList, s32 nNum,
                       char *pszModeOpt, s32 *pnModeOptLen);
s32 IPC_SetPtzTimeTask(const TNetHandleInfo &tHandle, const _TNetTimeTaskList *ptList, s32 nNum,
                       const _TNetTimeTask &tTask);

#endif
