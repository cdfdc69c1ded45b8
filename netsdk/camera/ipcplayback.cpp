/*
 * Runs playback of a camera's recordings over HTTP requests whose parameters are XML. Starting a
 * playback yields the camera's play id, which the caller keeps as the task id and hands back for
 * the RTSP address, the stream start, speed and seek control, progress and the stop. Creation asks
 * the camera to hold the stream back, so the separate stream-start request has to follow it. No
 * state is kept here between calls: each request is built from the handle and the caller's
 * arguments, sent through the shared session helpers, and its answer, where one is read, is copied
 * into the caller's records.
 */
#include "camera/ipcplayback.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "camera/ipchttp.h"
#include "camera/ipcmedia.h"
#include "camera/ipcop.h"
#include "camera/ipctext.h"
#include "camera/ipcxml.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

namespace {

// Shared by the speed, pause and seek requests and by the stop, which differ only in "ctrltype",
// "rate" and whether a "time" is present.
const char kCtrlPath[] = "//vxsapi//rec//1//recplayctrl";
// The camera wants a time with every control request; only a seek uses it.
const char kFixedTime[] = "2014-08-08T09:51:12";

// One row of the control table: the SDK's control code and the two words the camera gets for it. A
// code without a row is refused by IPC_PlaybackVcrCtrl, so supporting a new control means adding a
// row here.
struct TVcrRequest {
    u32 eCtrlCmd;
    // Goes out as "ctrltype": "rate" changes the speed, "pos" seeks, "pause" and "continue" halt
    // and resume.
    const char *pszCtrlType;
    // Goes out as "rate" with every control, even where the speed does not change: fast speeds are
    // whole numbers ("rate4"), slow ones fractions ("rate1_4" for a quarter), while pause and
    // resume carry "rate_1".
    const char *pszRate;
};

// Speeds the camera lacks (32x, 64x fast, 16x slow) play at normal speed.
const TVcrRequest kVcrRequests[] = {
    {NET_PBCTRL_NORMAL, "rate", "rate1"},      {NET_PBCTRL_PAUSE, "pause", "rate_1"},
    {NET_PBCTRL_RESUME, "continue", "rate_1"}, {NET_PBCTRL_2XFAST, "rate", "rate2"},
    {NET_PBCTRL_4XFAST, "rate", "rate4"},      {NET_PBCTRL_8XFAST, "rate", "rate8"},
    {NET_PBCTRL_16XFAST, "rate", "rate16"},    {NET_PBCTRL_32XFAST, "rate", "rate1"},
    {NET_PBCTRL_64XFAST, "rate", "rate1"},     {NET_PBCTRL_2XSLOW, "rate", "rate1_2"},
    {NET_PBCTRL_4XSLOW, "rate", "rate1_4"},    {NET_PBCTRL_8XSLOW, "rate", "rate1_8"},
    {NET_PBCTRL_16XSLOW, "rate", "rate1"},     {NET_PBCTRL_DRAG, "pos", "rate1"},
};

// A caller's time text as a terminated copy (the record's field may be full).
std::string TimeText(const char (&achText)[NET_TIME_TEXT_LEN])
{
    // Reads at most NET_TIME_TEXT_LEN - 1 characters, so a field filled to its last byte without a
    // terminator loses that byte instead of being read past its end.
    return std::string(achText, strnlen(achText, NET_TIME_TEXT_LEN - 1));
}

// The values of one start request, gathered before the session call so that the builder only has
// to write them out. The texts are owned copies and do not depend on how the caller's fields are
// terminated.
struct TPlayQuery {
    u32 dwId;
    std::string strDesIp;
    // The four ports are the receiver's, where the camera is to send; the camera's own ports come
    // back in the answer.
    u16 wRtpVideoPort;
    u16 wRtcpVideoPort;
    u16 wRtpAudioPort;
    u16 wRtcpAudioPort;
    std::string strStartTime;
    std::string strEndTime;
    // Where playing begins, taken from szStartTime, as opposed to the start and end of the
    // recording itself.
    std::string strPlayTime;
};

// Writes the whole start request into pszBuf. The query is captured by reference, so it has to
// stay alive until this call returns.
BOOL Build_RecStartPlay(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TPlayQuery &tQuery)
{
    return IpcBuildCredentialRequest(pszBuf, nBufLen, pszAuthInfo, "//vxsapi//rec//1//recstartplay", "recplayparam",
                                     [&tQuery](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                                         Build_XmlNodeStr(ptDoc, ptParam, "desip", tQuery.strDesIp.c_str());
                                         Build_XmlNodeU32(ptDoc, ptParam, "rtpvideoport", tQuery.wRtpVideoPort);
                                         Build_XmlNodeU32(ptDoc, ptParam, "rtcpvideoport", tQuery.wRtcpVideoPort);
                                         Build_XmlNodeU32(ptDoc, ptParam, "rtpaudioport", tQuery.wRtpAudioPort);
                                         Build_XmlNodeU32(ptDoc, ptParam, "rtcpaudioport", tQuery.wRtcpAudioPort);
                                         Build_XmlNodeStr(ptDoc, ptParam, "starttime", tQuery.strStartTime.c_str());
                                         Build_XmlNodeStr(ptDoc, ptParam, "endtime", tQuery.strEndTime.c_str());
                                         Build_XmlNodeStr(ptDoc, ptParam, "playtime", tQuery.strPlayTime.c_str());
                                         Build_XmlNodeU32(ptDoc, ptParam, "id", tQuery.dwId);
                                         // Creating the task must not start the stream yet: the
                                         // caller first needs the ports from the answer.
                                         // IPC_PlaybackForceKeyFrame sends the start later.
                                         Build_XmlNodeBool(ptDoc, ptParam, "isstartstream", FALSE);
                                         return true;
                                     });
}

// "recplayctrlparam" for the play id; pszTime null sends no "time".
BOOL Build_RecPlayCtrl(char *pszBuf, int nBufLen, const char *pszAuthInfo, s32 nTaskId, const char *pszCtrlType,
                       const char *pszRate, const char *pszTime)
{
    return IpcBuildCredentialRequest(pszBuf, nBufLen, pszAuthInfo, kCtrlPath, "recplayctrlparam",
                                     [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                                         // Undoes the cast made when the play id was stored as a
                                         // signed task id. An id of 4294967295 is kept as -1 and
                                         // goes out as 4294967295 again.
                                         Build_XmlNodeU32(ptDoc, ptParam, "playid", static_cast<u32>(nTaskId));
                                         Build_XmlNodeStr(ptDoc, ptParam, "ctrltype", pszCtrlType);
                                         Build_XmlNodeStr(ptDoc, ptParam, "rate", pszRate);
                                         // Only the stop request passes null; the other controls
                                         // carry a time even when it has no effect.
                                         if (pszTime != nullptr) {
                                             Build_XmlNodeStr(ptDoc, ptParam, "time", pszTime);
                                         }
                                         return true;
                                     });
}

// A request whose parameter element holds the play id alone.
BOOL Build_PlayIdRequest(char *pszBuf, int nBufLen, const char *pszAuthInfo, const char *pszPath,
                         const char *pszParam, s32 nTaskId)
{
    // Serves both the stream start and the progress query, which differ only in path and parameter
    // element.
    return IpcBuildCredentialRequest(pszBuf, nBufLen, pszAuthInfo, pszPath, pszParam,
                                     [nTaskId](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                                         Build_XmlNodeU32(ptDoc, ptParam, "playid", static_cast<u32>(nTaskId));
                                         return true;
                                     });
}

}  // namespace

// Only the first channel entry, with its first video and first audio stream, is used; further
// entries in tParam are ignored. The outputs are written only once the answer holds "recplayinfo",
// so after a failure *pnTaskId is no valid id.
s32 IPC_CreatePlaybackTaskEx(const TNetHandleInfo &tHandle, const TNetPlaybackTaskParam &tParam, s32 *pnTaskId,
                             TNetPlaybackTaskInfo *ptInfo)
{
    // Checked before anything is sent: the camera would otherwise open a playback whose id nobody
    // could receive, and so nobody could stop.
    if (pnTaskId == nullptr || ptInfo == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    const TNetPlaybackChnParam &tChn = tParam.atChn[0];
    TPlayQuery tQuery;
    tQuery.dwId = tChn.dwRecFileId;
    tQuery.strDesIp = Ipv4ToStr(tChn.dwDstIpv4);
    tQuery.wRtpVideoPort = tChn.atVideo[0].wDstRtpPort;
    tQuery.wRtcpVideoPort = tChn.atVideo[0].wDstRtcpPort;
    tQuery.wRtpAudioPort = tChn.atAudio[0].wDstRtpPort;
    tQuery.wRtcpAudioPort = tChn.atAudio[0].wDstRtcpPort;
    tQuery.strStartTime = TimeText(tChn.szResStartTime);
    tQuery.strEndTime = TimeText(tChn.szResEndTime);
    tQuery.strPlayTime = TimeText(tChn.szStartTime);
    // Set by the builder below. It stays false when the request could not be built, and then the
    // closing log line is left out.
    bool bSent = false;
    const s32 nRet = IpcSessionOp(
        tHandle, MEMTYPE_40K, "Build_RecStartPlay failed\n",
        [&](char *pszBuf, int nBufLen) {
            bSent = Build_RecStartPlay(pszBuf, nBufLen, tHandle.szAuthInfo, tQuery) == TRUE;
            return bSent;
        },
        [&](char *pszAnswer) -> s32 {
            TXmlDoc tDoc;
            // The node belongs to tDoc, so tDoc has to live as long as ptPlay is read.
            const TXmlNode *ptPlay = IpcAnswerNode(&tDoc, pszAnswer, "recplayinfo");
            if (ptPlay == nullptr) {
                return ERR_NET_PARSE_FAILED;
            }
            // The start values stand for whatever the reader does not fill in.
            u32 dwPlayId = 0;
            u16 wVideoRtcp = 0;
            u16 wAudioRtcp = 0;
            Analvze_XmlU32(ptPlay, "playid", &dwPlayId);
            Analvze_XmlU16(ptPlay, "rtcpvideoport", &wVideoRtcp);
            Analvze_XmlU16(ptPlay, "rtcpaudioport", &wAudioRtcp);
            *pnTaskId = static_cast<s32>(dwPlayId);
            // The camera names its RTCP ports; each RTP port is the one below.
            TNetPlaybackChnInfo &tInfo = ptInfo->atChn[0];
            // A fixed channel number, not one taken from the request or the answer.
            tInfo.nChnId = 1;
            // An RTCP port of 6001 gives the RTP port 6000, following the usual pairing of an even
            // RTP port with the odd one above it.
            tInfo.atVideo[0].wSrcRtpPort = static_cast<u16>(wVideoRtcp - 1);
            tInfo.atVideo[0].wSrcRtcpPort = wVideoRtcp;
            tInfo.atAudio[0].wSrcRtpPort = static_cast<u16>(wAudioRtcp - 1);
            tInfo.atAudio[0].wSrcRtcpPort = wAudioRtcp;
            return NET_OK;
        });
    if (bSent) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[IPC_CreatePlaybackTaskEx] end, nRet=%d\n", nRet);
    }
    return nRet;
}

// Asks for the RTSP address of a task that already exists: tParam carries the play id next to the
// recording's times and file id. *ptUrl is changed only on NET_OK.
s32 IPC_GetRtspPlaybackUrl(const TNetHandleInfo &tHandle, const TNetRtspPlaybackParam &tParam,
                           TNetRtspPlaybackUrl *ptUrl)
{
    if (ptUrl == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    TIpcRtspSrc tSrc;
    tSrc.byVideoSrc = 1;
    // Only the first encoder id counts, and only its low 16 bits: 65537 would ask for channel 1.
    tSrc.wVideoChn = static_cast<u16>(tParam.anEncId[0]);
    tSrc.byNoStream = 0;
    char achPath[64];
    // Channel 2 gives "//vxsapi//video//1//rtspinfo//2". With a five-digit channel the path takes
    // 36 bytes including the terminator, so the buffer has room to spare.
    snprintf(achPath, sizeof(achPath), "//vxsapi//video//%d//rtspinfo//%d", tSrc.byVideoSrc, tSrc.wVideoChn);
    const std::string strStart = TimeText(tParam.szResStartTime);
    const std::string strEnd = TimeText(tParam.szResEndTime);
    const std::string strPlay = TimeText(tParam.szStartTime);
    TIpcRtspInfo tInfo;
    const s32 nRet = IpcGetRtspUrl(
        tHandle, tSrc, achPath,
        [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
            Build_XmlNodeU32(ptDoc, ptParam, "playid", static_cast<u32>(tParam.nTaskId));
            Build_XmlNodeStr(ptDoc, ptParam, "starttime", strStart.c_str());
            Build_XmlNodeStr(ptDoc, ptParam, "endtime", strEnd.c_str());
            Build_XmlNodeStr(ptDoc, ptParam, "playtime", strPlay.c_str());
            Build_XmlNodeU32(ptDoc, ptParam, "fileid", tParam.dwRecFileId);
            return true;
        },
        "Build_GetRtspURLRec", "Build_GetRtspURLRec", &tInfo);
    if (nRet == NET_OK) {
        // Bounded by the caller's field, whose size may differ from that of achUrl.
        SafeStrncpy(ptUrl->szRtspUrl, tInfo.achUrl, sizeof(ptUrl->szRtspUrl));
        ptUrl->nPort = tInfo.wPort;
    }
    return nRet;
}

// Second step after the task is created: it releases the stream that "isstartstream" held back.
// The key frame is asked for first so that the stream can open with a picture that decodes on its
// own.
s32 IPC_PlaybackForceKeyFrame(const TNetHandleInfo &tHandle, s32 nTaskId)
{
    // The stream starts whatever became of the key-frame request.
    (void)IPC_GetKeyFrameDirect(tHandle);
    return IpcSessionOp(tHandle, MEMTYPE_1K, "Build_StartStream failed\n", [&](char *pszBuf, int nBufLen) {
        return Build_PlayIdRequest(pszBuf, nBufLen, tHandle.szAuthInfo, "//vxsapi//rec//startstream",
                                   "startstreamparam", nTaskId) == TRUE;
    });
}

// Translates the SDK's control code through kVcrRequests and sends one control request for the
// task in tCtrl.
s32 IPC_PlaybackVcrCtrl(const TNetHandleInfo &tHandle, const TNetPlaybackVcrCtrl &tCtrl)
{
    const TVcrRequest *ptReq = nullptr;
    // The search runs to the end of the table, so with two rows for one code the later one would
    // win. Keep one row per code.
    for (const TVcrRequest &t : kVcrRequests) {
        if (t.eCtrlCmd == tCtrl.eCtrlCmd) {
            ptReq = &t;
        }
    }
    if (ptReq == nullptr) {
        return ERR_NET_HANDLE_NOT_IPC;
    }
    // Only a seek sends the caller's time; szSeekTime is not looked at for other controls, so it
    // may be left unset there.
    const std::string strTime = tCtrl.eCtrlCmd == NET_PBCTRL_DRAG ? TimeText(tCtrl.szSeekTime) : kFixedTime;
    return IpcSessionOp(tHandle, MEMTYPE_8K, "Build_RecPlayCtrl failed\n", [&](char *pszBuf, int nBufLen) {
        return Build_RecPlayCtrl(pszBuf, nBufLen, tHandle.szAuthInfo, tCtrl.nTaskId, ptReq->pszCtrlType,
                                 ptReq->pszRate, strTime.c_str()) == TRUE;
    });
}

// Ends the task through the control path with "stop" and no time. The play id should not be used
// in further requests afterwards.
s32 IPC_DestroyPlaybackTaskEx(const TNetHandleInfo &tHandle, s32 nTaskId)
{
    return IpcSessionOp(tHandle, MEMTYPE_1K, "Build_RecPlayCtrlStop failed\n", [&](char *pszBuf, int nBufLen) {
        return Build_RecPlayCtrl(pszBuf, nBufLen, tHandle.szAuthInfo, nTaskId, "stop", "rate1", nullptr) == TRUE;
    });
}

// Reads the progress once; a caller that wants to follow the playback has to call it repeatedly.
s32 IPC_QueryPlaybackProgress(const TNetHandleInfo &tHandle, s32 nTaskId, TNetPlaybackState *ptState)
{
    if (ptState == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    bool bSent = false;
    const s32 nRet = IpcSessionOp(
        tHandle, MEMTYPE_8K, "Build_RecPlayState failed\n",
        [&](char *pszBuf, int nBufLen) {
            bSent = Build_PlayIdRequest(pszBuf, nBufLen, tHandle.szAuthInfo, "//vxsapi//rec//1//recplaystate",
                                        "recplaystateparam", nTaskId) == TRUE;
            return bSent;
        },
        [ptState](char *pszAnswer) -> s32 {
            TXmlDoc tDoc;
            const TXmlNode *ptInfo = IpcAnswerNode(&tDoc, pszAnswer, "recplaystateinfo");
            if (ptInfo == nullptr) {
                return ERR_NET_PARSE_FAILED;
            }
            char achState[10] = "";
            char achTime[32] = "";
            u32 dwTimestamp = 0;
            Analvze_XmlStr(ptInfo, "state", achState, sizeof(achState));
            Analvze_XmlStr(ptInfo, "time", achTime, sizeof(achTime));
            Analvze_XmlU32(ptInfo, "timestamp", &dwTimestamp);
            // The answer's stamp is read as 32 bits and widened into the 64-bit field.
            ptState->qwSysTimeMs = dwTimestamp;
            SafeStrncpy(ptState->szSysTime, achTime, sizeof(ptState->szSysTime));
            // Another state word leaves ePlaybackState as the caller passed it, so set it before
            // the call to tell "unknown" from a state just read.
            if (strcmp(achState, "running") == 0) {
                ptState->ePlaybackState = PLAYBACKSTATE_PLAY;
            } else if (strcmp(achState, "over") == 0) {
                ptState->ePlaybackState = PLAYBACKSTATE_OVER;
            }
            return NET_OK;
        });
    if (bSent) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[IPC_QueryPlaybackProgress] end, nRet=%d\n", nRet);
    }
    return nRet;
}

// Tied to no task: the request names neither a play id nor a parameter element, only the path and
// the credentials.
s32 IPC_RecDownloadPrepare(const TNetHandleInfo &tHandle)
{
    return IpcSessionOp(tHandle, MEMTYPE_1K, "Build_Setrecdownloadspeed failed", [&](char *pszBuf, int nBufLen) {
        return IpcBuildCredentialRequest(pszBuf, nBufLen, tHandle.szAuthInfo, "//vxsapi//rec//1//downloadspeed",
                                         nullptr) == TRUE;
    });
}
