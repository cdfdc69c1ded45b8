/* Records of the recording calls: month maps, record searches, playback tasks and their control, and pictures. */
#ifndef NETSDK_NETSDKRECORD_H
#define NETSDK_NETSDKRECORD_H

#include <stddef.h>
#include <stdint.h>

#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_MONTHREC_CHN_NUM 32
#define NET_MAX_USRDEF_EVENT_NUM 16
#define NET_MAX_REC_ITEM_NUM 150
#define NET_MAX_PLAYBACK_CHN_NUM 16
#define NET_MAX_PLAYBACK_STREAM_NUM 4
#define NET_MAX_SNAPPIC_NUM 300
#define NET_TIME_TEXT_LEN 32

/* Record event codes (a search condition holds a mask, a found recording one code). */
#define NET_RECEVENT_ALL 0x1
#define NET_RECEVENT_PIN 0x2
#define NET_RECEVENT_MOTIVE 0x4
#define NET_RECEVENT_MANUAL 0x10
#define NET_RECEVENT_TIMER 0x20
#define NET_RECEVENT_COVER_IMAGE 0x100
#define NET_RECEVENT_TRIP_LINE 0x200
#define NET_RECEVENT_DEFOCUS 0x400
#define NET_RECEVENT_SCENE_CHANGE 0x800
#define NET_RECEVENT_REGION_INVASION 0x1000
#define NET_RECEVENT_REGION_LEAVING 0x2000
#define NET_RECEVENT_OBJECT_TAKEN 0x4000
#define NET_RECEVENT_OBJECT_LEFT 0x8000
#define NET_RECEVENT_PEOPLE_GATHER 0x10000
#define NET_RECEVENT_AUDIO_ABNORMAL 0x20000
#define NET_RECEVENT_REGION_ENTER 0x40000
#define NET_RECEVENT_FACE_DETECT 0x80000
#define NET_RECEVENT_IMP_PERSON 0x100000
#define NET_RECEVENT_STRANGE_PERSON 0x200000
#define NET_RECEVENT_PERSON_DETECT 0x400000
#define NET_RECEVENT_ACCESS_PROTECT 0x800000
#define NET_RECEVENT_PTZ_TRACK 0x1000000
#define NET_RECEVENT_HUMAN_DETECT 0x2000000
#define NET_RECEVENT_ALL_SMART 0x10000000 /* conditions only */
#define NET_RECEVENT_LOCKED 0x20000000    /* conditions only */
#define NET_RECEVENT_UNLOCKED 0x40000000  /* conditions only */

/* Snapshot event codes of a picture search. */
#define NET_SNAPEVENT_ALL 0x1000000
#define NET_SNAPEVENT_MANUAL 0x2000000
#define NET_SNAPEVENT_TIMER 0x4000000
#define NET_SNAPEVENT_MD 0x8000000
#define NET_SNAPEVENT_PIN 0x10000000
#define NET_SNAPEVENT_ALL_SMART 0x20000001
#define NET_SNAPEVENT_TRIP_LINE 0x20000002
#define NET_SNAPEVENT_REGION_INVASION 0x20000004
#define NET_SNAPEVENT_REGION_ENTERING 0x20000008
#define NET_SNAPEVENT_REGION_LEAVING 0x20000010
#define NET_SNAPEVENT_OBJECT_LEFT 0x20000020
#define NET_SNAPEVENT_OBJECT_TAKEN 0x20000040
#define NET_SNAPEVENT_PEOPLE_GATHER 0x20000080
#define NET_SNAPEVENT_DETECT_FACE 0x20000100
#define NET_SNAPEVENT_SHADE 0x20000200
#define NET_SNAPEVENT_DEFOCUS 0x20000400
#define NET_SNAPEVENT_SCENE_CHANGE 0x20000800
#define NET_SNAPEVENT_AUDIO_ABNORMAL 0x20001000
#define NET_SNAPEVENT_IMP_PERSON 0x20002000
#define NET_SNAPEVENT_STRANGE_PERSON 0x20004000
#define NET_SNAPEVENT_PERSON_DETECT 0x20008000
#define NET_SNAPEVENT_ACCESS_PROTECT 0x20010000
#define NET_SNAPEVENT_PTZ_TRACK 0x20020000
#define NET_SNAPEVENT_HUMAN_DETECT 0x20040000

/* Recording modes and recorded streams offered (TNetRecMgrCap). */
#define NET_RECMODE_AUTO 0x1
#define NET_RECMODE_START 0x2
#define NET_RECMODE_STOP 0x4
#define NET_RECCAP_STREAM_MAIN 0x1
#define NET_RECCAP_STREAM_SECOND 0x2

/* Playback control commands (TNetPlaybackVcrCtrl.eCtrlCmd). */
#define NET_PBCTRL_NORMAL 1
#define NET_PBCTRL_PAUSE 2
#define NET_PBCTRL_RESUME 3
#define NET_PBCTRL_2XFAST 4
#define NET_PBCTRL_4XFAST 5
#define NET_PBCTRL_8XFAST 6
#define NET_PBCTRL_16XFAST 7
#define NET_PBCTRL_32XFAST 8
#define NET_PBCTRL_64XFAST 9
#define NET_PBCTRL_2XSLOW 10
#define NET_PBCTRL_4XSLOW 11
#define NET_PBCTRL_8XSLOW 12
#define NET_PBCTRL_16XSLOW 13
#define NET_PBCTRL_FRAME 14
#define NET_PBCTRL_DRAG 15
#define NET_PBCTRL_SKIPF 16
#define NET_PBCTRL_SKIPB 17

/* TNetRecScheduleCfg: the recorded stream, and how the camera packs it. */
#define NET_RECSTREAM_MAIN 1
#define NET_RECSTREAM_ASSIST 2
#define NET_RECSTREAM_THIRD 4
#define NET_STREAMPACK_PS 1
#define NET_STREAMPACK_ES 2

/* Events of a cut-recording search (TNetQueryCutRecCond.dwEventType). */
#define NET_CUTREC_EVENT_BREAKRULE 0x1
#define NET_CUTREC_EVENT_MANUAL 0x2

/* Playback states (TNetPlaybackState.ePlaybackState). */
#define PLAYBACKSTATE_PLAY 1
#define PLAYBACKSTATE_OVER 2
#define PLAYBACKSTATE_DISCON 3
#define PLAYBACKSTATE_NOTSTART 4
#define PLAYBACKSTATE_PAUSE 5
#define PLAYBACKSTATE_SINGLE 6
#define PLAYBACKSTATE_START_FAILED 7
#define PLAYBACKSTATE_START_PARTIAL_FAILED 8
#define PLAYBACKSTATE_CHN_NO_STREAM 9

#pragma pack(push, 1)
/* The recorder's record-manager capabilities. */
typedef struct TNetRecMgrCap {
    uint32_t bRecAudCap;
    uint32_t bStartAnrCap;
    uint32_t bHolidayCap;
    int32_t nHolidayNum;
    uint32_t dwRecModeMask; /* NET_RECMODE_ */
    uint32_t dwStreamMask;  /* NET_RECCAP_STREAM_ */
    uint32_t bThumbnailSup;
    uint32_t bRecSlowRecover;
    int32_t nMaxSegPlayNum;
    uint32_t bRecQueryEvent;
} TNetRecMgrCap;

/* The record event types offered, with the user-defined events (entry N-1 for event N). */
typedef struct TNetRecEventTypeEx {
    uint32_t dwBaseEvent;
    uint32_t dwSmartEvent;
    uint32_t abUsrDefEvent[NET_MAX_USRDEF_EVENT_NUM];
} TNetRecEventTypeEx;

typedef struct TNetQueryRecCond {
    int32_t nChnId;
    uint32_t bQueryRecord;
    char szStartTime[NET_TIME_TEXT_LEN];
    char szEndTime[NET_TIME_TEXT_LEN];
    uint32_t dwEventType;
    uint32_t bSpecialEvent;
    uint32_t bMerged;
    uint32_t abUsrDefEvent[NET_MAX_USRDEF_EVENT_NUM];
} TNetQueryRecCond;

typedef struct TNetChnRecItem {
    uint32_t dwRecId;
    uint64_t qwSize;
    uint64_t qwStartMs;
    char szStartTime[NET_TIME_TEXT_LEN];
    uint32_t bDst;
    uint32_t dwDuration;
    uint32_t dwEventType;
    uint32_t bLocked;
    char szThumbnailUrl[513];
    char szRecUrl[257];
    int32_t nUsrDefEvent;
} TNetChnRecItem;

typedef struct TNetChnRecList {
    uint32_t bIsFinished;
    int32_t nTotalNum;
    int32_t nRecNum;
    int32_t nRealNum;
    TNetChnRecItem atChnRecItem[NET_MAX_REC_ITEM_NUM];
} TNetChnRecList;

typedef struct TNetChnMonthRecCond {
    int32_t nChnNum;
    int32_t anChnId[NET_MAX_MONTHREC_CHN_NUM];
    int32_t nYear;
    int32_t nMonth;
} TNetChnMonthRecCond;

typedef struct TNetChnMonthRecInfo {
    int32_t nChnId;
    uint32_t dwDayMask; /* bit d-1 for day d */
} TNetChnMonthRecInfo;

typedef struct TNetChnMonthRec {
    int32_t nChnNum;
    TNetChnMonthRecInfo atChnMonthRec[NET_MAX_MONTHREC_CHN_NUM];
} TNetChnMonthRec;

typedef struct TNetPlaybackDstPort {
    uint16_t wDstRtpPort;
    uint16_t wDstRtcpPort;
    uint8_t byPayload;
} TNetPlaybackDstPort;

typedef struct TNetPlaybackChnParam {
    int32_t nChnId;
    uint32_t dwRecFileId;
    char szStartTime[NET_TIME_TEXT_LEN];
    char szEndTime[NET_TIME_TEXT_LEN];
    char szResStartTime[NET_TIME_TEXT_LEN];
    char szResEndTime[NET_TIME_TEXT_LEN];
    uint32_t dwDstIpv4; /* network byte order */
    uint32_t bDstIpv6;
    uint8_t abyDstIpv6[16];
    int32_t nVideoNum;
    TNetPlaybackDstPort atVideo[NET_MAX_PLAYBACK_STREAM_NUM];
    int32_t nAudioNum;
    TNetPlaybackDstPort atAudio[NET_MAX_PLAYBACK_STREAM_NUM];
} TNetPlaybackChnParam;

typedef struct TNetPlaybackTaskParam {
    int32_t nChnNum;
    TNetPlaybackChnParam atChn[NET_MAX_PLAYBACK_CHN_NUM];
} TNetPlaybackTaskParam;

typedef struct TNetPlaybackSrcPort {
    uint16_t wSrcRtpPort;
    uint16_t wSrcRtcpPort;
} TNetPlaybackSrcPort;

typedef struct TNetPlaybackChnInfo {
    int32_t nChnId;
    int32_t nVideoNum;
    TNetPlaybackSrcPort atVideo[NET_MAX_PLAYBACK_STREAM_NUM];
    int32_t nAudioNum;
    TNetPlaybackSrcPort atAudio[NET_MAX_PLAYBACK_STREAM_NUM];
} TNetPlaybackChnInfo;

typedef struct TNetPlaybackTaskInfo {
    int32_t nChnNum;
    TNetPlaybackChnInfo atChn[NET_MAX_PLAYBACK_CHN_NUM];
} TNetPlaybackTaskInfo;

typedef struct TNetPlaybackVcrCtrl {
    int32_t nTaskId;
    int32_t nChnId;
    uint32_t bPlyReverse;
    uint32_t eCtrlCmd;
    uint32_t eFrameMode;
    char szSeekTime[NET_TIME_TEXT_LEN];
    int32_t nSkipTime;
} TNetPlaybackVcrCtrl;

typedef struct TNetPlaybackState {
    uint64_t qwSysTimeMs;
    uint32_t ePlaybackState;
    char szSysTime[NET_TIME_TEXT_LEN];
    int32_t nRtpTime;
} TNetPlaybackState;

typedef struct TNetRtspPlaybackParam {
    int32_t nTaskId;
    int32_t nChnId;
    uint32_t dwRecFileId;
    char szStartTime[NET_TIME_TEXT_LEN];
    char szEndTime[NET_TIME_TEXT_LEN];
    char szResStartTime[NET_TIME_TEXT_LEN];
    char szResEndTime[NET_TIME_TEXT_LEN];
    int32_t nVideoNum;
    int32_t anEncId[NET_MAX_PLAYBACK_STREAM_NUM];
    int32_t nAudioNum;
    int32_t anSrcId[NET_MAX_PLAYBACK_STREAM_NUM];
} TNetRtspPlaybackParam;

typedef struct TNetRtspPlaybackUrl {
    char szRtspUrl[257];
    int32_t nPort;
} TNetRtspPlaybackUrl;

typedef struct TNetQuerySnapPicCond {
    int32_t nChnId;
    char szStartTime[NET_TIME_TEXT_LEN];
    char szEndTime[NET_TIME_TEXT_LEN];
    uint32_t dwEventType;
    int32_t nBegin;
    int32_t nNeedNum;
    int32_t nUsrDefEvent;
} TNetQuerySnapPicCond;

typedef struct TNetSnapPicInfo {
    char szUri[513];
    char szTime[NET_TIME_TEXT_LEN];
    uint32_t dwEventType;
    int32_t nSize;
    int32_t nWidth;
    int32_t nHeight;
    uint32_t abUsrDefEvent[NET_MAX_USRDEF_EVENT_NUM];
} TNetSnapPicInfo;

typedef struct TNetSnapPicList {
    uint32_t bIsFinished;
    int32_t nTotalNum;
    int32_t nNum; /* items filled */
    TNetSnapPicInfo atSnapPicInfo[NET_MAX_SNAPPIC_NUM];
} TNetSnapPicList;

typedef struct TNetGetSnapPic {
    int32_t nChnId;
    char szUri[513];
    char szTime[NET_TIME_TEXT_LEN];
} TNetGetSnapPic;

typedef struct TNetPicData {
    uint8_t abyReserved[128];
    char *pszPicData;
    int32_t nPicDataLen; /* in: the buffer's capacity; out: the picture's length, or 0 */
} TNetPicData;

/* A camera's recording settings (camera sessions only). */
typedef struct TNetRecScheduleCfg {
    uint32_t bEnabled;
    int32_t nPrepareTime;     /* seconds recorded before an event */
    int32_t nDelayTime;       /* seconds recorded after it */
    uint32_t eRecStream;       /* NET_RECSTREAM_ */
    uint32_t eStreamPackType;  /* NET_STREAMPACK_ */
} TNetRecScheduleCfg;

typedef struct TNetQueryCutRecCond {
    int32_t nChnId;
    char szStartTime[NET_TIME_TEXT_LEN];
    char szEndTime[NET_TIME_TEXT_LEN];
    int32_t nBeginIndex;
    int32_t nNeedNum;
    int32_t eFileType;    /* 1: cut recordings */
    uint32_t dwEventType; /* NET_CUTREC_EVENT_ */
    int32_t eVideoType;   /* 0 all, 1 not reported */
} TNetQueryCutRecCond;

typedef struct TNetCutRecItem {
    char szStartTime[NET_TIME_TEXT_LEN];
    uint32_t dwDuration; /* ms */
    char szThumbnailUrl[513];
    char szRecUrl[257];
    char szFileId[512];
} TNetCutRecItem;

typedef struct TNetCutRecList {
    uint32_t bFinish;
    int32_t nTotalNum;
    int32_t nReturnNum;
    TNetCutRecItem atCutRecItem[NET_MAX_REC_ITEM_NUM];
} TNetCutRecList;
#pragma pack(pop)

/* A camera's snapshot picture settings, the camera's own words (camera sessions only). */
typedef struct _TNetSnapPicCfg {
    char achType[8];
    char achResolution[16];
    char achQuality[16];
} _TNetSnapPicCfg;

/* The record-manager capabilities (cleared first). */
NET_API int NET_GetRecMgrCap(uint32_t dwHandle, TNetRecMgrCap *ptCap);
/* The record event types offered, as a basic and an intelligent mask; either pointer may be null. 235
 * (ERR_NET_NOT_FOUND) when the recorder offers no list, the masks then left as they were. */
NET_API int NET_GetRecEventType(uint32_t dwHandle, uint32_t *pdwBaseEvent, uint32_t *pdwSmartEvent);
/* The same for the snapshot event types. */
NET_API int NET_GetSnapPicEventType(uint32_t dwHandle, uint32_t *pdwBaseEvent, uint32_t *pdwSmartEvent);
/* The record event types with the user-defined events (cleared first); NET_GetSnapPicEventTypeEx is the
 * same call under a second name. */
NET_API int NET_GetRecEventTypeEx(uint32_t dwHandle, TNetRecEventTypeEx *ptEvent);
NET_API int NET_GetSnapPicEventTypeEx(uint32_t dwHandle, TNetRecEventTypeEx *ptEvent);

/* The recorder's download service: the port it uses now (*pwPort is left as it was when the recorder names
 * none), start on a port, keep it alive while a download runs, stop. */
NET_API int NET_GetRecDownloadPort(uint32_t dwHandle, uint16_t *pwPort);
NET_API int NET_WebRecDownloadStart(uint32_t dwHandle, uint16_t wPort);
NET_API int NET_WebRecDownloadKeep(uint32_t dwHandle);
NET_API int NET_WebRecDownloadStop(uint32_t dwHandle);

/* Record search: the days with recordings of up to 32 channels in one month; a search task kept by the
 * recorder (create, pages of at most 150 items from a 1-based index, destroy); one page of cut recordings. */
NET_API int NET_GetChnMonthRec(uint32_t dwHandle, TNetChnMonthRecCond tCond, TNetChnMonthRec *ptMonthRec);
NET_API int NET_CreatQueryRecTask(uint32_t dwHandle, TNetQueryRecCond tCond, uint32_t *pdwTaskId);
NET_API int NET_GetRecTaskResult(uint32_t dwHandle, uint32_t dwTaskId, uint32_t dwBegin, uint32_t dwNeedNum,
                                 TNetChnRecList *ptChnRecList);
NET_API int NET_DestroyQueryRecTask(uint32_t dwHandle, uint32_t dwTaskId);
NET_API int NET_QueryCutRecResult(uint32_t dwHandle, TNetQueryCutRecCond tCond, TNetCutRecList *ptCutRecList);

/* Stored pictures: one page of a channel's pictures (nBegin from 1); one picture's bytes into the caller's
 * buffer (nPicDataLen: its capacity in, the picture's length out, 0 and ERR_NET_RECV_OUT_MEM when it does not
 * fit, 0 and the exchange's code when the download failed). */
NET_API int NET_QuerySnapPic(uint32_t dwHandle, TNetQuerySnapPicCond tCond, TNetSnapPicList *ptSnapPicList);
NET_API int NET_GetSnapPic(uint32_t dwHandle, TNetGetSnapPic tGetSnapPic, TNetPicData *ptGetPicData);

#ifdef __cplusplus
}
static_assert(sizeof(TNetRecMgrCap) == 40, "TNetRecMgrCap is a 40-byte record");
static_assert(sizeof(TNetRecEventTypeEx) == 72, "TNetRecEventTypeEx is a 72-byte record");
static_assert(sizeof(TNetQueryRecCond) == 148, "TNetQueryRecCond is a 148-byte record");
static_assert(sizeof(TNetChnRecItem) == 842, "TNetChnRecItem is an 842-byte record");
static_assert(sizeof(TNetChnRecList) == 16 + 150 * 842, "TNetChnRecList holds a head and 150 items");
static_assert(sizeof(TNetChnMonthRecCond) == 140, "TNetChnMonthRecCond is a 140-byte record");
static_assert(sizeof(TNetChnMonthRec) == 260, "TNetChnMonthRec is a 260-byte record");
static_assert(sizeof(TNetPlaybackChnParam) == 208, "TNetPlaybackChnParam is a 208-byte record");
static_assert(sizeof(TNetPlaybackChnInfo) == 44, "TNetPlaybackChnInfo is a 44-byte record");
static_assert(sizeof(TNetPlaybackVcrCtrl) == 56, "TNetPlaybackVcrCtrl is a 56-byte record");
static_assert(sizeof(TNetPlaybackState) == 48, "TNetPlaybackState is a 48-byte record");
static_assert(sizeof(TNetRtspPlaybackParam) == 180, "TNetRtspPlaybackParam is a 180-byte record");
static_assert(sizeof(TNetRtspPlaybackUrl) == 261, "TNetRtspPlaybackUrl is a 261-byte record");
static_assert(sizeof(TNetQuerySnapPicCond) == 84, "TNetQuerySnapPicCond is an 84-byte record");
static_assert(sizeof(TNetSnapPicInfo) == 625, "TNetSnapPicInfo is a 625-byte record");
static_assert(sizeof(TNetGetSnapPic) == 549, "TNetGetSnapPic is a 549-byte record");
static_assert(sizeof(TNetRecScheduleCfg) == 20, "TNetRecScheduleCfg is a 20-byte record");
static_assert(offsetof(TNetRecScheduleCfg, eStreamPackType) == 16, "record schedule layout");
static_assert(sizeof(TNetQueryCutRecCond) == 88, "TNetQueryCutRecCond is an 88-byte record");
static_assert(sizeof(TNetCutRecItem) == 1318, "TNetCutRecItem is a 1318-byte record");
static_assert(sizeof(TNetCutRecList) == 12 + 150 * 1318, "TNetCutRecList holds a head and 150 items");
static_assert(sizeof(_TNetSnapPicCfg) == 40, "_TNetSnapPicCfg is a 40-byte record");
#endif

#endif
