/*
 * Live media on a camera: stream addresses with the camera's audio sources,
 * key frames, talk, the volume and the audio encoder type.
 */
#ifndef NETSDK_CAMERA_IPCMEDIA_H
#define NETSDK_CAMERA_IPCMEDIA_H

#include <functional>

#include "core/session/netsdkdata.h"
#include "core/xml/xmlhelper.h"
#include "netsdkadvcfg.h"
#include "netsdklive.h"
#include "ulx/ulxtypes.h"

#define IPC_RTSP_URL_LEN 260
#define IPC_AUDIO_ID_NUM 2

/* The stream that an address request selects. */
typedef struct TIpcRtspSrc {
    u8 byVideoSrc;
    u16 wVideoChn;
    u8 byNoStream;
} TIpcRtspSrc;

typedef struct TIpcRtspInfo {
    char achUrl[IPC_RTSP_URL_LEN];
    u16 wPort;
    u32 dwReserved;
} TIpcRtspInfo;

typedef struct TIpcCallPort {
    u32 dwId;
    u16 wRtpPort;
    u16 wRtcpPort;
    char achStreamType[17];
} TIpcCallPort;

typedef struct TIpcAudioEncInfo {
    u8 byVolume;
    u32 bAec;
    char achType[17];
    char achInputMode[17];
    char achSampRate[17];
} TIpcAudioEncInfo;

s32 IPC_GetRtspRealStreamUrl(const TNetHandleInfo &tHandle, TNetRtspRealStreamUrl *ptUrl,
                             const TNetRtspRealStreamParam &tParam);
s32 IPC_GetKeyFrame(const TNetHandleInfo &tHandle, s32 nChnId, s32 nEncId);
/* The key frame of a playback stream (source and encoder 1). */
s32 IPC_GetKeyFrameDirect(const TNetHandleInfo &tHandle);
/* Only call mode 3 (a remote call to the camera) exists on a camera: others give ERR_NET_HANDLE_NOT_IPC. */
s32 IPC_StartCalleEx(const TNetHandleInfo &tHandle, TNetCallOutParam *ptOut, const TNetCallParam &tParam);
/* A call id of 0 is refused with ERR_NET_SEND_OUT_MEM before anything is sent. */
s32 IPC_StopCall(const TNetHandleInfo &tHandle, u32 dwCallId);
/* The camera says whether its audio is on; the record says whether it is muted. */
s32 IPC_GetVolume(const TNetHandleInfo &tHandle, TNetVolume *ptVolume);
s32 IPC_SetVolume(const TNetHandleInfo &tHandle, u32 bMute, s32 nVolume);
/* Sets only dwAudType (when the camera's type is known) and ORs dwAudTypeCap. */
s32 IPC_GetSysAdvancedCfg(const TNetHandleInfo &tHandle, TNetSysAdvancedCfg *ptCfg);

/*
 * The audio source ids of a source-list answer (parsed in place): the ids of
 * the selected input ("LINE-IN" unless "select" names "MIC-IN"), at most two,
 * 0 for none. An answer that is no source list gives none.
 */
void IpcAudioSourceIds(char *pszAnswer, u32 (&adwId)[IPC_AUDIO_ID_NUM]);
/* FALSE unless the answer holds "videortspinfo" with a non-empty url; *ptInfo is cleared first. */
BOOL Analvze_GetRtspURL(const char *pszAnswer, TIpcRtspInfo *ptInfo);
/* Reads the encoder answer (parsed in place); pszTags gets the start tags of "type" and "inputmode". */
BOOL Analvze_GetAudioEnc(char *pszAnswer, TIpcAudioEncInfo *ptInfo, char *pszTags, int nTagsSize);
/* The audio type code of a camera's codec text, 0 for none; the codec bits that the start tags offer. */
u32 IpcAudioTypeCode(const char *pszType);
u32 IpcAudioTypeCap(const char *pszTags);

/*
 * An address request of the camera on the one shape of live and recorded
 * streams: the source list is asked first (its ids go into "audioportlist"
 * when it answers), then "videortspparam" with fnChildren's elements after
 * the audio list goes to pszPath, and the answer's url and port fill *ptInfo
 * (only on success). The two labels name the builder with and without audio
 * in its failure log, with the three selection values.
 */
typedef std::function<bool(TXmlDoc *ptDoc, TXmlNode *ptParam)> FIpcRtspChildren;
s32 IpcGetRtspUrl(const TNetHandleInfo &tHandle, const TIpcRtspSrc &tSrc, const char *pszPath,
                  const FIpcRtspChildren &fnChildren, const char *pszAudioLabel, const char *pszNoAudioLabel,
                  TIpcRtspInfo *ptInfo);

#endif
