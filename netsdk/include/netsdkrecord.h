/* Records of the recording calls: month maps, record searches, playback tasks and their control, and pictures. */
#ifndef NETSDK_NETSDKRECORD_H
#define NETSDK_NETSDKRECORD_H

#include "ulx/ulxtypes.h"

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

/* Snapshot event codes of a picture search. */
#define NET_SNAPEVENT_ALL 0x1000000
#define NET_SNAPEVENT_MANUAL 0x2000000
#define NET_SNAPEVENT_TIMER 0x4000000
#define NET_SNAPEVENT_ALL_SMART 0x20000001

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
typedef struct TNetQueryRecCond {
    s32 nChnId;
    u32 bQueryRecord;
    char szStartTime[NET_TIME_TEXT_LEN];
    char szEndTime[NET_TIME_TEXT_LEN];
    u32 dwEventType;
    u32 bSpecialEvent;
    u32 bMerged;
    u32 abUsrDefEvent[NET_MAX_USRDEF_EVENT_NUM];
} TNetQueryRecCond;

typedef struct TNetChnRecItem {
    u32 dwRecId;
    u64 qwSize;
    u64 qwStartMs;
    char szStartTime[NET_TIME_TEXT_LEN];
    u32 bDst;
    u32 dwDuration;
    u32 dwEventType;
    u32 bLocked;
    char szThumbnailUrl[513];
    char szRecUrl[257];
    s32 nUsrDefEvent;
} TNetChnRecItem;

typedef struct TNetChnRecList {
    u32 bIsFinished;
    s32 nTotalNum;
    s32 nRecNum;
    s32 nRealNum;
    TNetChnRecItem atChnRecItem[NET_MAX_REC_ITEM_NUM];
} TNetChnRecList;

typedef struct TNetChnMonthRecCond {
    s32 nChnNum;
    s32 anChnId[NET_MAX_MONTHREC_CHN_NUM];
    s32 nYear;
    s32 nMonth;
} TNetChnMonthRecCond;

typedef struct TNetChnMonthRecInfo {
    s32 nChnId;
    u32 dwDayMask; /* bit d-1 for day d */
} TNetChnMonthRecInfo;

typedef struct TNetChnMonthRec {
    s32 nChnNum;
    TNetChnMonthRecInfo atChnMonthRec[NET_MAX_MONTHREC_CHN_NUM];
} TNetChnMonthRec;

typedef struct TNetPlaybackDstPort {
    u16 wDstRtpPort;
    u16 wDstRtcpPort;
    u8 byPayload;
} TNetPlaybackDstPort;

typedef struct TNetPlaybackChnParam {
    s32 nChnId;
    u32 dwRecFileId;
    char szStartTime[NET_TIME_TEXT_LEN];
    char szEndTime[NET_TIME_TEXT_LEN];
    char szResStartTime[NET_TIME_TEXT_LEN];
    char szResEndTime[NET_TIME_TEXT_LEN];
    u32 dwDstIpv4; /* network byte order */
    u32 bDstIpv6;
    u8 abyDstIpv6[16];
    s32 nVideoNum;
    TNetPlaybackDstPort atVideo[NET_MAX_PLAYBACK_STREAM_NUM];
    s32 nAudioNum;
    TNetPlaybackDstPort atAudio[NET_MAX_PLAYBACK_STREAM_NUM];
} TNetPlaybackChnParam;

typedef struct TNetPlaybackTaskParam {
    s32 nChnNum;
    TNetPlaybackChnParam atChn[NET_MAX_PLAYBACK_CHN_NUM];
} TNetPlaybackTaskParam;

typedef struct TNetPlaybackSrcPort {
    u16 wSrcRtpPort;
    u16 wSrcRtcpPort;
} TNetPlaybackSrcPort;

typedef struct TNetPlaybackChnInfo {
    s32 nChnId;
    s32 nVideoNum;
    TNetPlaybackSrcPort atVideo[NET_MAX_PLAYBACK_STREAM_NUM];
    s32 nAudioNum;
    TNetPlaybackSrcPort atAudio[NET_MAX_PLAYBACK_STREAM_NUM];
} TNetPlaybackChnInfo;

typedef struct TNetPlaybackTaskInfo {
    s32 nChnNum;
    TNetPlaybackChnInfo atChn[NET_MAX_PLAYBACK_CHN_NUM];
} TNetPlaybackTaskInfo;

typedef struct TNetPlaybackVcrCtrl {
    s32 nTaskId;
    s32 nChnId;
    u32 bPlyReverse;
    u32 eCtrlCmd;
    u32 eFrameMode;
    char szSeekTime[NET_TIME_TEXT_LEN];
    s32 nSkipTime;
} TNetPlaybackVcrCtrl;

typedef struct TNetPlaybackState {
    u64 qwSysTimeMs;
    u32 ePlaybackState;
    char szSysTime[NET_TIME_TEXT_LEN];
    s32 nRtpTime;
} TNetPlaybackState;

typedef struct TNetRtspPlaybackParam {
    s32 nTaskId;
    s32 nChnId;
    u32 dwRecFileId;
    char szStartTime[NET_TIME_TEXT_LEN];
    char szEndTime[NET_TIME_TEXT_LEN];
    char szResStartTime[NET_TIME_TEXT_LEN];
    char szResEndTime[NET_TIME_TEXT_LEN];
    s32 nVideoNum;
    s32 anEncId[NET_MAX_PLAYBACK_STREAM_NUM];
    s32 nAudioNum;
    s32 anSrcId[NET_MAX_PLAYBACK_STREAM_NUM];
} TNetRtspPlaybackParam;

typedef struct TNetRtspPlaybackUrl {
    char szRtspUrl[257];
    s32 nPort;
} TNetRtspPlaybackUrl;

typedef struct TNetQuerySnapPicCond {
    s32 nChnId;
    char szStartTime[NET_TIME_TEXT_LEN];
    char szEndTime[NET_TIME_TEXT_LEN];
    u32 dwEventType;
    s32 nBegin;
    s32 nNeedNum;
    s32 nUsrDefEvent;
} TNetQuerySnapPicCond;

typedef struct TNetSnapPicInfo {
    char szUri[513];
    char szTime[NET_TIME_TEXT_LEN];
    u32 dwEventType;
    s32 nSize;
    s32 nWidth;
    s32 nHeight;
    u32 abUsrDefEvent[NET_MAX_USRDEF_EVENT_NUM];
} TNetSnapPicInfo;

typedef struct TNetSnapPicList {
    u32 bIsFinished;
    s32 nTotalNum;
    s32 nNum; /* items filled */
    TNetSnapPicInfo atSnapPicInfo[NET_MAX_SNAPPIC_NUM];
} TNetSnapPicList;

typedef struct TNetGetSnapPic {
    s32 nChnId;
    char szUri[513];
    char szTime[NET_TIME_TEXT_LEN];
} TNetGetSnapPic;

typedef struct TNetPicData {
    u8 abyReserved[128];
    char *pszPicData;
    s32 nPicDataLen; /* in: the buffer's capacity; out: the picture's length, or 0 */
} TNetPicData;

/* A camera's recording settings (camera sessions only). */
typedef struct TNetRecScheduleCfg {
    u32 bEnabled;
    s32 nPrepareTime;     /* seconds recorded before an event */
    s32 nDelayTime;       /* seconds recorded after it */
    u32 eRecStream;       /* NET_RECSTREAM_ */
    u32 eStreamPackType;  /* NET_STREAMPACK_ */
} TNetRecScheduleCfg;
#pragma pack(pop)

/* A camera's snapshot picture settings, the camera's own words (camera sessions only). */
typedef struct _TNetSnapPicCfg {
    char achType[8];
    char achResolution[16];
    char achQuality[16];
} _TNetSnapPicCfg;

#ifdef __cplusplus
}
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
static_assert(sizeof(_TNetSnapPicCfg) == 40, "_TNetSnapPicCfg is a 40-byte record");
#endif

#endif
