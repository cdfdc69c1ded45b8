/* Records of the live-media calls: stream addresses, talk and the output volume. */
#ifndef NETSDK_NETSDKLIVE_H
#define NETSDK_NETSDKLIVE_H

#include <stdint.h>

#include "netsdkexport.h"
#include "netsdkptz.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_RTSP_ENC_NUM 4
#define NET_RTSP_URL_LEN 257

/* Transport codes of a live stream request. */
#define NET_RTSP_TRANS_UDP_UNICAST 1
#define NET_RTSP_TRANS_UDP_MULTICAST 2
#define NET_RTSP_TRANS_TCP 3
#define NET_RTSP_TRANS_HTTP 4

/* Call modes of a talk request. */
#define NET_CALLMODE_LOCAL_CHN 1
#define NET_CALLMODE_LOCAL_ALL 2
#define NET_CALLMODE_REMOTE_CHN 3
#define NET_CALLMODE_REMOTE_ALL 4
/* The call type that marks a channel call. */
#define NET_CALLTYPE_CHN 2

/* The recorder's monitor outputs (eOutputType): single bits, so that a set of outputs is their OR. */
#define NET_OUTPUT_HDMI1 1
#define NET_OUTPUT_HDMI2 2
#define NET_OUTPUT_VGA 4
#define NET_OUTPUT_CVBS 16
#define NET_OUTPUT_BT1120 32

/* Audio channels an audio decoding plays. */
#define NET_AUDIO_LISTEN_FIRST 1
#define NET_AUDIO_LISTEN_SECOND 2
#define NET_AUDIO_LISTEN_BOTH 3

#pragma pack(push, 1)
typedef struct TNetRtspRealStreamParam {
    int32_t nChnId;
    uint32_t eTransType;
    int32_t nVideoEncNum;
    int32_t anVideoEncId[NET_MAX_RTSP_ENC_NUM];
    int32_t nAudioSrcNum;
    int32_t anAudioSrcId[NET_MAX_RTSP_ENC_NUM];
} TNetRtspRealStreamParam;

typedef struct TNetRtspRealStreamUrl {
    char szRtspUrl[NET_RTSP_URL_LEN];
    uint32_t dwPort;
} TNetRtspRealStreamUrl;

typedef struct TNetCallParam {
    uint32_t eCallMode;
    uint32_t eCallType;
    int32_t nChnId;
    uint32_t eEncType;
    uint32_t eSampleRate;
    uint32_t eTransType;
    uint32_t ePackType;
    uint32_t dwRemoteIp; /* network byte order */
    uint16_t wRemoteRtpPort;
    uint16_t wRemoteRtcpPort;
} TNetCallParam;

typedef struct TNetCallOutParam {
    int32_t nCallId;
    uint16_t wRecvRtpPort;
    uint16_t wRecvRtcpPort;
} TNetCallOutParam;

#define NET_CALL_ENC_TYPE_NUM 8

typedef struct TNetCallEncType {
    uint32_t eEncType;
    uint32_t dwSampleRateMask;
    uint8_t abyReserved[8];
} TNetCallEncType;

typedef struct TNetCallCap {
    uint32_t dwEncTypeMask;
    uint16_t wEncTypeNum;
    TNetCallEncType atEncType[NET_CALL_ENC_TYPE_NUM];
    uint32_t dwTransTypeMask;
    uint32_t dwPackTypeMask;
} TNetCallCap;

typedef struct TNetCallInfo {
    int32_t nCallId; /* written by NET_StartCall */
    uint32_t eCallMode;
    uint32_t eCallType;
    int32_t nChnId;
} TNetCallInfo;

#define NET_CALL_LOCAL_IP_LEN 64

typedef struct TNetCallInteractParam {
    uint32_t eTransType;
    uint32_t eTcpConnType;
    uint32_t eEncType;
    uint32_t eSampleRate;
    char szLocalIp[NET_CALL_LOCAL_IP_LEN];
    uint16_t wRcvRtpPort;
    uint16_t wRcvRtcpPort;
    uint16_t wSndRtpPort;
    uint16_t wSndRtcpPort;
} TNetCallInteractParam;

typedef struct TNetVolume {
    uint32_t bMute; /* non-zero: muted */
    int32_t nVolume;
} TNetVolume;

typedef struct TNetAudioDecParam {
    uint32_t bViewer; /* non-zero: the live view asks; zero: the playback task nPbTaskId */
    int32_t nChnId;
    uint32_t eAudioListen; /* NET_AUDIO_LISTEN_; another value names no audio channel */
    int32_t nPbTaskId;
} TNetAudioDecParam;
#pragma pack(pop)

/* The RTSP address of a channel's live stream (on a camera session, as the camera gives it). */
NET_API int NET_GetRtspRealStreamUrl(uint32_t dwHandle, TNetRtspRealStreamParam tParam, TNetRtspRealStreamUrl *ptUrl);
/* Asks for a key frame on one encoder of a channel; the values go to the device unchecked. */
NET_API int NET_RealStreamForceKeyFrame(uint32_t dwHandle, int32_t nChnId, int32_t nEncId);
/* One PTZ command; only the fields the command uses are sent, unchecked. */
NET_API int NET_SendPtzCmd(uint32_t dwHandle, TNetPtzCmd tPtzCmd);
/* What the recorder offers for a call; masks are ORed into what the record holds. A camera session gives 0
 * and leaves the record. */
NET_API int NET_GetCallCap(uint32_t dwHandle, TNetCallCap *ptCallCap);
/* Starts a local call (modes 1 and 2); nCallId is written from the answer. */
NET_API int NET_StartCall(uint32_t dwHandle, TNetCallInfo *ptCallInfo);
/* Starts a call with the caller's audio address; the recorder names its receiving ports. */
NET_API int NET_StartCalleEx(uint32_t dwHandle, TNetCallParam tParam, TNetCallOutParam *ptOut);
NET_API int NET_StopCall(uint32_t dwHandle, int32_t nCallId);
/* Negotiates a tablet-style call: what the caller offers goes out, what the recorder settles on is written
 * into *ptOut, which is not cleared first. */
NET_API int NET_GetCallParam(uint32_t dwHandle, TNetCallInteractParam tParam, TNetCallInteractParam *ptOut);
/* Mute flag and volume of one monitor output (on a camera session, of the camera's audio output). */
NET_API int NET_GetVolume(uint32_t dwHandle, uint32_t eOutputType, TNetVolume *ptVolume);
/* The volume goes only when not muted; no range is checked. */
NET_API int NET_SetVolume(uint32_t dwHandle, uint32_t eOutputType, TNetVolume tVolume);
/* Starts and stops playing a channel's audio on the recorder's outputs; a camera session sends the same request. */
NET_API int NET_StartAudioDec(uint32_t dwHandle, TNetAudioDecParam tParam);
NET_API int NET_StopAudioDec(uint32_t dwHandle, TNetAudioDecParam tParam);
/* The recorder's talk volume; the integer keeps its value when the answer has none. */
NET_API int NET_GetCallVolume(uint32_t dwHandle, int32_t *pnCallVolume);
NET_API int NET_SetCallVolume(uint32_t dwHandle, int32_t nCallVolume);
/* The channel's presets (at most NET_MAX_PTZ_PRESET_NUM), names in simplified Chinese; on a camera session the
 * camera's own list. */
NET_API int NET_GetPtzPresetAll(uint32_t dwHandle, int32_t nChnId, TNetPtzPresetList *ptList);
/* The same with names in the language eLangType (NET_PTZ_LANG_; another value names none); always asks the
 * recorder form, also of a camera. */
NET_API int NET_GetPtzPresetAllEx(uint32_t dwHandle, int32_t nChnId, uint32_t eLangType, TNetPtzPresetList *ptList);
/* How many path cruises the channel has. */
NET_API int NET_GetPathCruiseAll(uint32_t dwHandle, int32_t nChnId, TNetPathCruiseList *ptList);
/* The PTZ position; a coordinate the answer lacks keeps the caller's value. */
NET_API int NET_GetPtzCoordinateCfg(uint32_t dwHandle, int32_t nChnId, TNetPtzCoordinate *ptCoord);
/* The channel's azimuth command (a camera session: the camera's). */
NET_API int NET_SetPtzAzimuthCfg(uint32_t dwHandle, int32_t nChnId);

#ifdef __cplusplus
}
static_assert(sizeof(TNetRtspRealStreamParam) == 48, "TNetRtspRealStreamParam is a 48-byte record");
static_assert(sizeof(TNetRtspRealStreamUrl) == 261, "TNetRtspRealStreamUrl is a 261-byte record");
static_assert(sizeof(TNetCallParam) == 36, "TNetCallParam is a 36-byte record");
static_assert(sizeof(TNetCallOutParam) == 8, "TNetCallOutParam is an 8-byte record");
static_assert(sizeof(TNetCallEncType) == 16, "TNetCallEncType is a 16-byte record");
static_assert(sizeof(TNetCallCap) == 142, "TNetCallCap is a 142-byte record");
static_assert(sizeof(TNetCallInfo) == 16, "TNetCallInfo is a 16-byte record");
static_assert(sizeof(TNetCallInteractParam) == 88, "TNetCallInteractParam is an 88-byte record");
static_assert(sizeof(TNetVolume) == 8, "TNetVolume is an 8-byte record");
static_assert(sizeof(TNetAudioDecParam) == 16, "TNetAudioDecParam is a 16-byte record");
#endif

#endif
