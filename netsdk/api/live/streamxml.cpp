// Live stream addresses and key frames.
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/live/livexml.h"
#include "core/memory/memmgr.h"

namespace {

const TApiWord kTransWords[] = {{NET_RTSP_TRANS_UDP_UNICAST, "udp_unicast"},
                                {NET_RTSP_TRANS_UDP_MULTICAST, "udp_multicast"},
                                {NET_RTSP_TRANS_TCP, "tcp"},
                                {NET_RTSP_TRANS_HTTP, "http"}};

// A counted id list: "num" says what the caller asked for, the entries stop at what the record holds.
void AddIdList(CApiReq &r, const char *pszList, const char *pszEntry, s32 nNum, const s32 *pnIds)
{
    if (nNum <= 0) {
        return;
    }
    TXmlNode *ptList = r.List(r.Root(), pszList, nNum);
    const s32 nHeld = nNum < NET_MAX_RTSP_ENC_NUM ? nNum : NET_MAX_RTSP_ENC_NUM;
    for (s32 i = 0; i < nHeld; ++i) {
        r.Int(ptList, pszEntry, pnIds[i]);
    }
}

}  // namespace

const TApiOp kOpGetRtspRealStreamUrl = {"/nvrcgi/chnmange/GetRtspUrlRealStream", "GetRtspUrlRealStreamReq",
                                        MEMTYPE_8K, "[BuildXml::rapidxml::print] /nvrcgi/chnmange/GetRtspUrlRealStream\n"};
const TApiOp kOpRealStreamForceKeyFrame = {
    "/nvrcgi/chnmange/ForceKeyFrameRealStream", "ForceKeyFrameRealStreamReq", MEMTYPE_1K,
    "[BuildXml::rapidxml::print] /nvrcgi/chnmange/ForceKeyFrameRealStream\n"};

const CApiWords kRtspTransWords(kTransWords);

int BuildXmlGetRtspRealStreamUrl(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                 const TNetRtspRealStreamParam *ptParam)
{
    if (ptParam == nullptr) {
        return 0;
    }
    // The packed record's arrays are copied out so that no pointer to a packed member is taken.
    s32 anVideo[NET_MAX_RTSP_ENC_NUM];
    s32 anAudio[NET_MAX_RTSP_ENC_NUM];
    memcpy(anVideo, ptParam->anVideoEncId, sizeof(anVideo));
    memcpy(anAudio, ptParam->anAudioSrcId, sizeof(anAudio));
    return ApiBuild(kOpGetRtspRealStreamUrl, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", ptParam->nChnId);
        r.Word(r.Root(), "TransType", kRtspTransWords, ptParam->eTransType);
        AddIdList(r, "VideoList", "EncID", ptParam->nVideoEncNum, anVideo);
        AddIdList(r, "AudioList", "SrcID", ptParam->nAudioSrcNum, anAudio);
        return true;
    });
}

int ParseXmlGetRtspRealStreamUrl(char *pszAnswer, TNetRtspRealStreamUrl *ptUrl)
{
    if (ptUrl == nullptr) {
        return 0;
    }
    memset(ptUrl, 0, sizeof(*ptUrl));
    return ApiParse(pszAnswer, "GetRtspUrlRealStreamResp", [&](const TXmlNode *ptRoot) {
        // At most 255 characters: the record's last byte before the port stays zero.
        ApiGetRawText(ptRoot, "RtspUrl", ptUrl->szRtspUrl, sizeof(ptUrl->szRtspUrl) - 1);
        // The port sits at an odd offset: stored from a local, never read or written through a pointer to it.
        u32 dwPort = 0;
        XmlGetU32(ptRoot, "Port", &dwPort);
        ptUrl->dwPort = dwPort;
        return true;
    });
}

int BuildXmlRealStreamForceKeyFrame(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, s32 nEncId)
{
    return ApiBuild(kOpRealStreamForceKeyFrame, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", nChnId);
        r.Int(r.Root(), "VidEncID", nEncId);
        return true;
    });
}
