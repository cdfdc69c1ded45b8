// The exported live-view calls: stream address, key frame, PTZ command, output volume and audio decoding.
#include <string>

#include "api/frame/apicall.h"
#include "api/live/livexml.h"
#include "camera/ipcmedia.h"
#include "camera/ipcptz.h"
#include "netsdkerrno.h"
#include "netsdklive.h"

// Carries live-view, volume and call requests to the device behind a handle, using one CApiCall
// chain for each request. The Camera step gives a camera's request to its IPC_ function, while Get
// or Set names the recorder's operation with the builder of its request and, for reads, the parser
// of its answer. A chain with no Camera step supplies no camera handling. The lambdas capture
// parameters and locals by reference, so a chain has to finish before its function returns. The
// volume calls also resolve the output's path before their chain starts.
int NET_GetRtspRealStreamUrl(uint32_t dwHandle, TNetRtspRealStreamParam tParam, TNetRtspRealStreamUrl *ptUrl)
{
    return CApiCall("NET_GetRtspRealStreamUrl", dwHandle)
        .Check(ptUrl != nullptr)
        .Camera([&](const TNetHandleInfo &t) { return IPC_GetRtspRealStreamUrl(t, ptUrl, tParam); })
        .Get(
            kOpGetRtspRealStreamUrl,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetRtspRealStreamUrl(pszAuth, pszBuf, nLen, &tParam);
            },
            [&](char *pszAnswer) { return ParseXmlGetRtspRealStreamUrl(pszAnswer, ptUrl); });
}

int NET_RealStreamForceKeyFrame(uint32_t dwHandle, int32_t nChnId, int32_t nEncId)
{
    // A camera gets the same channel and encoder numbers as direct arguments that a recorder gets
    // inside the request body.
    return CApiCall("NET_RealStreamForceKeyFrame", dwHandle)
        .Camera([&](const TNetHandleInfo &t) { return IPC_GetKeyFrame(t, nChnId, nEncId); })
        .Set(kOpRealStreamForceKeyFrame, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlRealStreamForceKeyFrame(pszAuth, pszBuf, nLen, nChnId, nEncId);
        });
}

int NET_SendPtzCmd(uint32_t dwHandle, TNetPtzCmd tPtzCmd)
{
    return CApiCall("NET_SendPtzCmd", dwHandle)
        .Logged(", nChnId=%d", tPtzCmd.nChnId)
        .Camera([&](const TNetHandleInfo &t) { return IPC_SendPtzCmd(t, tPtzCmd); })
        .Set(kOpSendPtzCmd, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSendPtzCmd(pszAuth, pszBuf, nLen, &tPtzCmd);
        });
}

int NET_GetVolume(uint32_t dwHandle, uint32_t eOutputType, TNetVolume *ptVolume)
{
    // strPath holds the characters that tOp.pszPath points to, so it must stay alive and unchanged
    // until the chain below has finished.
    std::string strPath;
    TApiOp tOp;
    // The result is kept rather than acted on here, because only a recorder needs the path.
    // NET_OUTPUT_BT1120, for example, is a known output without a path suffix, so bNamed is false:
    // the recorder branch answers ERR_NET_INVALID_PARAM, while a camera can still be served.
    const bool bNamed = LiveOutputOp(kOpGetVolume, eOutputType, &strPath, &tOp);
    return CApiCall("NET_GetVolume", dwHandle)
        .Logged(", eOutputType=%d", static_cast<s32>(eOutputType))
        .EndTail([&] { return ", bMute=" + std::to_string(ptVolume->bMute) + ", nVolume=" + std::to_string(ptVolume->nVolume); })
        .Check(ptVolume != nullptr)
        .Camera([&](const TNetHandleInfo &t) { return IPC_GetVolume(t, ptVolume); })
        // A camera has one audio output and ignores the type; a recorder needs one it has a path for.
        .Prepare([&](const TNetHandleInfo &) { return bNamed ? NET_OK : ERR_NET_INVALID_PARAM; })
        .Get(tOp, [&](char *pszAnswer) { return ParseXmlGetVolume(pszAnswer, ptVolume); });
}

int NET_SetVolume(uint32_t dwHandle, uint32_t eOutputType, TNetVolume tVolume)
{
    // As in NET_GetVolume, this string owns the path that tOp points to and must outlive the
    // chain.
    std::string strPath;
    TApiOp tOp;
    // An output without a path is refused in Prepare and not at once, so that the output type
    // cannot stop a camera's call.
    const bool bNamed = LiveOutputOp(kOpSetVolume, eOutputType, &strPath, &tOp);
    return CApiCall("NET_SetVolume", dwHandle)
        .Logged(", eOutputType=%d, bMute=%d, nVolume=%d", static_cast<s32>(eOutputType), static_cast<s32>(tVolume.bMute),
                static_cast<s32>(tVolume.nVolume))
        .Camera([&](const TNetHandleInfo &t) { return IPC_SetVolume(t, tVolume.bMute, tVolume.nVolume); })
        .Prepare([&](const TNetHandleInfo &) { return bNamed ? NET_OK : ERR_NET_INVALID_PARAM; })
        .Set(tOp, [&](const char *pszAuth, char *pszBuf, int nLen) {
            // The output type goes into the body as well as into the path, so both must come from
            // the same eOutputType.
            return BuildXmlSetVolume(pszAuth, pszBuf, nLen, eOutputType, &tVolume);
        });
}

namespace {

// Shared body of NET_StartAudioDec and NET_StopAudioDec. pszName is the exported name given to the
// chain, so the call is reported under the function the user called.
int AudioDec(const char *pszName, uint32_t dwHandle, const TNetAudioDecParam &tParam, bool bStart)
{
    // bStart is used twice, to choose the operation and to tell the builder which request to
    // write; the two must agree, or the body would not match its operation.
    return CApiCall(pszName, dwHandle)
        .Logged(", nChnId=%d, eAudioListen=%d", static_cast<s32>(tParam.nChnId), static_cast<s32>(tParam.eAudioListen))
        .Set(bStart ? kOpStartAudioDec : kOpStopAudioDec, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlAudioDec(pszAuth, pszBuf, nLen, &tParam, bStart);
        });
}

}  // namespace

int NET_StartAudioDec(uint32_t dwHandle, TNetAudioDecParam tParam)
{
    return AudioDec("NET_StartAudioDec", dwHandle, tParam, true);
}

int NET_StopAudioDec(uint32_t dwHandle, TNetAudioDecParam tParam)
{
    return AudioDec("NET_StopAudioDec", dwHandle, tParam, false);
}

int NET_GetCallVolume(uint32_t dwHandle, int32_t *pnCallVolume)
{
    // The request takes no parameters, so Get receives only a parser and no builder.
    return CApiCall("NET_GetCallVolume", dwHandle)
        .Logged()
        .Check(pnCallVolume != nullptr)
        .Get(kOpGetCallVolume, [&](char *pszAnswer) { return ParseXmlGetCallVolume(pszAnswer, pnCallVolume); });
}

int NET_SetCallVolume(uint32_t dwHandle, int32_t nCallVolume)
{
    return CApiCall("NET_SetCallVolume", dwHandle)
        .Logged(", nCallVolume=%d", nCallVolume)
        .Set(kOpSetCallVolume, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetCallVolume(pszAuth, pszBuf, nLen, nCallVolume);
        });
}

int NET_StartCall(uint32_t dwHandle, TNetCallInfo *ptCallInfo)
{
    // A missing record is refused before the begin line, which names its channel.
    if (ptCallInfo == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    // ptCallInfo is both input and output: its channel is logged and the builder reads it, then
    // the parser writes the answer into the same record. Callers who need the original values have
    // to keep a copy.
    return CApiCall("NET_StartCall", dwHandle)
        .Logged(", nChnId=%d", static_cast<s32>(ptCallInfo->nChnId))
        .Get(
            kOpStartCall,
            [&](const char *pszAuth, char *pszBuf, int nLen) { return BuildXmlStartCall(pszAuth, pszBuf, nLen, ptCallInfo); },
            [&](char *pszAnswer) { return ParseXmlStartCall(pszAnswer, ptCallInfo); });
}

int NET_StartCalleEx(uint32_t dwHandle, TNetCallParam tParam, TNetCallOutParam *ptOut)
{
    // Input and output are separate here, unlike NET_StartCall: tParam is a private copy and only
    // ptOut is handed over for the answer, on the camera branch as well as the recorder's.
    return CApiCall("NET_StartCalleEx", dwHandle)
        .Logged(", nChnId=%d", static_cast<s32>(tParam.nChnId))
        .Check(ptOut != nullptr)
        .Camera([&](const TNetHandleInfo &t) { return IPC_StartCalleEx(t, ptOut, tParam); })
        .Get(
            kOpStartCalleEx,
            [&](const char *pszAuth, char *pszBuf, int nLen) { return BuildXmlStartCalleEx(pszAuth, pszBuf, nLen, &tParam); },
            [&](char *pszAnswer) { return ParseXmlStartCalleEx(pszAnswer, ptOut); });
}

int NET_StopCall(uint32_t dwHandle, int32_t nCallId)
{
    return CApiCall("NET_StopCall", dwHandle)
        .Logged(", nCallId=%d", nCallId)
        .Camera([&](const TNetHandleInfo &t) { return IPC_StopCall(t, static_cast<u32>(nCallId)); })
        .Set(kOpStopCall, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlStopCall(pszAuth, pszBuf, nLen, nCallId);
        });
}

int NET_GetCallCap(uint32_t dwHandle, TNetCallCap *ptCallCap)
{
    return CApiCall("NET_GetCallCap", dwHandle)
        .Logged()
        .Check(ptCallCap != nullptr)
        // A camera offers no talk capabilities to read: the caller's record stays as it was.
        .Camera([](const TNetHandleInfo &) { return NET_OK; })
        .Get(kOpGetCallCap, [&](char *pszAnswer) { return ParseXmlGetCallCap(pszAnswer, ptCallCap); });
}

int NET_GetCallParam(uint32_t dwHandle, TNetCallInteractParam tParam, TNetCallInteractParam *ptOut)
{
    // tParam and ptOut have the same type but separate storage, so the request is built from the
    // caller's copy while the answer goes to ptOut. A caller may pass the same record for both,
    // because tParam was copied on entry.
    return CApiCall("NET_GetCallParam", dwHandle)
        .Logged()
        .Check(ptOut != nullptr)
        .Get(
            kOpGetCallParam,
            [&](const char *pszAuth, char *pszBuf, int nLen) { return BuildXmlGetCallParam(pszAuth, pszBuf, nLen, &tParam); },
            [&](char *pszAnswer) { return ParseXmlGetCallParam(pszAnswer, ptOut); });
}
