/* Playback tasks on the recorder: create, channels, start and stop, control, progress, sync, A-B repeat. */
#ifndef NETSDK_NETSDKPLAYBACK_H
#define NETSDK_NETSDKPLAYBACK_H

#include <stdint.h>

#include "netsdkexport.h"
#include "netsdkrecord.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Play types (ePBType); other values send none. */
#define NET_PBTYPE_EVENT_INDEX 1
#define NET_PBTYPE_LABEL_INDEX 2
#define NET_PBTYPE_LOCKED 3
#define NET_PBTYPE_IMAGE_INDEX 4
#define NET_PBTYPE_EXTERNAL_FILE 5
#define NET_PBTYPE_TIME_SCALE 6
#define NET_PBTYPE_BY_FILE 7
#define NET_PBTYPE_BY_TIME 8

/* Frames to play (TNetPlaybackVcrCtrl.eFrameMode); every other value plays all. */
#define NET_PBFRAME_ALL 1
#define NET_PBFRAME_INTRA 2
#define NET_PBFRAME_PREDICTED 3

#pragma pack(push, 1)
/* An A-B section repeated on one channel of a task. */
typedef struct TNetEventCyclePlayback {
    int32_t nTaskId;
    int32_t nChnId;
    char szStartTime[NET_TIME_TEXT_LEN]; /* A */
    char szEndTime[NET_TIME_TEXT_LEN];   /* B */
    uint32_t bMp4Play;
} TNetEventCyclePlayback;

/* Video codecs of a recording file (TNetRecFileInfo.eMediaType). */
#define NET_RECMEDIA_UNKNOWN 0
#define NET_RECMEDIA_H264 1
#define NET_RECMEDIA_H265 2
#define NET_RECMEDIA_MPEG4 3

/* Monitor outputs of the recorder (eOutputType of NET_StartPlayback and NET_StopPlayback). */
#define NET_REPLAY_OUT_HDMI1 1
#define NET_REPLAY_OUT_HDMI2 2
#define NET_REPLAY_OUT_VGA1 4
#define NET_REPLAY_OUT_CVBS1 16
#define NET_MAX_REPLAY_WND_NUM 32

/* One decoding window of a monitor output and the recording it plays. */
typedef struct TNetReplayWndParam {
    int32_t nWndId;
    int32_t nChnId;
    char szStartTime[NET_TIME_TEXT_LEN];
    char szEndTime[NET_TIME_TEXT_LEN];
    char szResStartTime[NET_TIME_TEXT_LEN];
    char szResEndTime[NET_TIME_TEXT_LEN];
    char szUri[512];
} TNetReplayWndParam;

typedef struct TNetReplayWndList {
    int32_t nNum;
    TNetReplayWndParam atWnd[NET_MAX_REPLAY_WND_NUM];
} TNetReplayWndList;

/* One recording file on the recorder. */
typedef struct TNetRecFileInfo {
    char szRecFullName[512];
    uint64_t qwTotalSize;
    uint64_t qwStartTime;
    int32_t nDuration;
    uint32_t eMediaType; /* NET_RECMEDIA_ */
} TNetRecFileInfo;
#pragma pack(pop)

/* bMore: the channels come later (by RTSP address requests) and the record's channels are not read. */
NET_API int NET_CreatePlaybackTaskEx(uint32_t dwHandle, uint32_t ePBType, uint32_t bMore, TNetPlaybackTaskParam tParam,
                                     int32_t *pnTaskId, TNetPlaybackTaskInfo *ptInfo);
NET_API int NET_AddPlaybackChnEx(uint32_t dwHandle, int32_t nTaskId, TNetPlaybackTaskParam tParam,
                                 TNetPlaybackTaskInfo *ptInfo);
NET_API int NET_DelPlaybackChnEx(uint32_t dwHandle, int32_t nTaskId, const int32_t *pnChnId, int32_t nChnNum);
NET_API int NET_StartPlaybackEx(uint32_t dwHandle, int32_t nTaskId);
NET_API int NET_StopPlaybackEx(uint32_t dwHandle, int32_t nTaskId, int32_t nChnId);
NET_API int NET_DestroyPlaybackTaskEx(uint32_t dwHandle, int32_t nTaskId);
NET_API int NET_PlaybackVcrCtrl(uint32_t dwHandle, TNetPlaybackVcrCtrl tCtrl);
/* The play position (ms after midnight and its text) and state of one channel (cleared first). */
NET_API int NET_QueryPlaybackProgress(uint32_t dwHandle, int32_t nTaskId, int32_t nChnId, TNetPlaybackState *ptState);
NET_API int NET_SetPlaybackSyncProp(uint32_t dwHandle, int32_t nTaskId, uint32_t bSync, int32_t nRefChnId);
NET_API int NET_StartEventCyclePlayback(uint32_t dwHandle, TNetEventCyclePlayback tCycle);
NET_API int NET_StopEventCyclePlayback(uint32_t dwHandle, int32_t nTaskId, int32_t nChnId);
/* Camera sessions only ask for a key frame; a recorder sends them by itself (0, nothing sent). */
NET_API int NET_PlaybackForceKeyFrame(uint32_t dwHandle, int32_t nTaskId, int32_t nChnId);

/* The RTSP address of one channel of a task, passed on as the recorder sends it (the caller puts the
 * address it logged in to in place of its host); cleared once the recorder has answered. */
NET_API int NET_GetRtspPlaybackUrl(uint32_t dwHandle, TNetRtspPlaybackParam tParam, TNetRtspPlaybackUrl *ptUrl);
/* Size, start, length and video codec of a recording file named by its full name (cleared once answered). */
NET_API int NET_GetRecFileInfo(uint32_t dwHandle, const char *pszRecFullName, TNetRecFileInfo *ptInfo);

/* Playback on the recorder's own monitor outputs (nothing streams to the caller). */
NET_API int NET_CreatePlaybackTask(uint32_t dwHandle, uint32_t ePBType, int32_t *pnTaskId);
NET_API int NET_StartPlayback(uint32_t dwHandle, uint32_t eOutputType, int32_t nTaskId, TNetReplayWndList tList);
NET_API int NET_StopPlayback(uint32_t dwHandle, uint32_t eOutputType, int32_t nTaskId, TNetReplayWndList tList);
NET_API int NET_AddPlaybackChn(uint32_t dwHandle, int32_t nTaskId, TNetReplayWndList tList);
NET_API int NET_DelPlaybackChn(uint32_t dwHandle, int32_t nTaskId, TNetReplayWndList tList);
NET_API int NET_DestroyPlaybackTask(uint32_t dwHandle, int32_t nTaskId);

#ifdef __cplusplus
}
static_assert(sizeof(TNetEventCyclePlayback) == 76, "TNetEventCyclePlayback is a 76-byte record");
static_assert(sizeof(TNetReplayWndParam) == 648, "TNetReplayWndParam is a 648-byte record");
static_assert(sizeof(TNetReplayWndList) == 4 + 32 * 648, "TNetReplayWndList holds a count and 32 windows");
static_assert(sizeof(TNetRecFileInfo) == 536, "TNetRecFileInfo is a 536-byte record");
#endif

#endif
