// The exported live-view calls: stream address, key frame and PTZ command.
#include "api/frame/apicall.h"
#include "api/live/livexml.h"
#include "camera/ipcmedia.h"
#include "camera/ipcptz.h"
#include "netsdklive.h"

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
