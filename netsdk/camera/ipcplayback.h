/*
 * Playback on a camera: the camera's play id serves as the task id of the
 * start, address, key-frame, control, progress and stop requests.
 */
#ifndef NETSDK_CAMERA_IPCPLAYBACK_H
#define NETSDK_CAMERA_IPCPLAYBACK_H

#include "core/session/netsdkdata.h"
#include "netsdkrecord.h"
#include "ulx/ulxtypes.h"

/* Starts a playback of the first channel entry; *pnTaskId gets the play id, ptInfo the first streams' ports. */
s32 IPC_CreatePlaybackTaskEx(const TNetHandleInfo &tHandle, const TNetPlaybackTaskParam &tParam, s32 *pnTaskId,
                             TNetPlaybackTaskInfo *ptInfo);
s32 IPC_GetRtspPlaybackUrl(const TNetHandleInfo &tHandle, const TNetRtspPlaybackParam &tParam,
                           TNetRtspPlaybackUrl *ptUrl);
/* The key-frame request (its result is not used), then the stream start, whose result is returned. */
s32 IPC_PlaybackForceKeyFrame(const TNetHandleInfo &tHandle, s32 nTaskId);
/* Frame steps and skips do not exist on a camera: ERR_NET_HANDLE_NOT_IPC, nothing sent. */
s32 IPC_PlaybackVcrCtrl(const TNetHandleInfo &tHandle, const TNetPlaybackVcrCtrl &tCtrl);
/* Writes the time stamp and time text; the state only for "running" and "over". */
s32 IPC_QueryPlaybackProgress(const TNetHandleInfo &tHandle, s32 nTaskId, TNetPlaybackState *ptState);
s32 IPC_DestroyPlaybackTaskEx(const TNetHandleInfo &tHandle, s32 nTaskId);
s32 IPC_RecDownloadPrepare(const TNetHandleInfo &tHandle);

#endif
