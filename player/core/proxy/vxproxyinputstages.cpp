/*
 * Passes the calls of the input stages interface straight on to the engine: the Vd calls to the
 * video decoder, the Vp calls to the video player and the Ad calls to the audio decode manager.
 * The adapter keeps no state of its own and returns the engine's codes unchanged. One shared
 * instance serves all ports, told apart by the port or player number in each call; CVXDevProxy
 * falls back to it when no other stages are set.
 */
#include "core/proxy/vxproxyinputstages.h"

#include "audio/vxaudio.h"
#include "video/decode/vxvdapi.h"
#include "video/player/vxvpapi.h"

namespace {
class CEngineInputStages : public IVXProxyInputStages {
public:
    int VdOpen(int nPort, uint32_t dwBufSize) override { return VXVD_Open(nPort, dwBufSize); }
    int VdInputVideoData(int nPort, tagRawData *pFrame) override { return VXVD_InputVideoData(nPort, pFrame); }
    int VdSetRtpNtpDiff(int nPort, int64_t llDiff, int bVideo) override
    {
        return VXVD_SetRtpNtpDiff(nPort, llDiff, bVideo);
    }
    int VdSetTSSampleRate(int nPort, uint32_t dwRate) override { return VXVD_SetTSSampleRate(nPort, dwRate); }
    int VdSetSourceCallback(int nPort, PFVdOpaqueCallBack pf, void *pUser, int nFlag) override
    {
        return VXVD_SetSourceCallback(nPort, pf, pUser, nFlag);
    }
    int VdSetMrtcRecvState(int nPort, const TVDMrtcRecvState *pt) override
    {
        return VXVD_SetMrtcRecvState(nPort, pt);
    }

    int VdPauseVideoDec(int nPort) override { return VXVD_PauseVideoDec(nPort); }
    int VdResumeVideoDec(int nPort) override { return VXVD_ResumeVideoDec(nPort); }
    int VdGetDecodeFrameType(int nPort, int *pnType) override { return VXVD_GetDecodeFrameType(nPort, pnType); }
    int VdSetDecodeFrameType(int nPort, int nType) override { return VXVD_SetDecodeFrameType(nPort, nType); }
    int VdSetDecodeState(int nPort, const int32_t *pnValue, int nType) override
    {
        return VXVD_SetDecodeState(nPort, pnValue, nType);
    }
    int VdSetReversePlay(int nPort, int bReverse, uint32_t *pdwTs, int nStreamMode) override
    {
        return VXVD_SetReversePlay(nPort, bReverse, pdwTs, nStreamMode);
    }

    int VpOpen(int nPlayer, unsigned long hWnd, int nWidth, int nHeight) override
    {
        return VXVP_Open(nPlayer, hWnd, nWidth, nHeight);
    }
    int VpResetDevice(int nPlayer) override { return VXVP_ResetDevice(nPlayer); }
    int VpInputVideoData(int nPlayer, __tVXFrameInfo *pFrame, int nFlag) override
    {
        return VXVP_InputVideoData(nPlayer, pFrame, nFlag);
    }
    int VpGetColor(int nPlayer, int nRegion, int *pnBrightness, int *pnContrast, int *pnSaturation,
                   int *pnHue) override
    {
        return VXVP_GetColor(nPlayer, nRegion, pnBrightness, pnContrast, pnSaturation, pnHue);
    }
    int VpSetDrawCallBack(int nPlayer, void (*pf)(void), void *pUser) override
    {
        // The interface carries the callback as a plain function pointer; it is cast back to the
        // player's type here, so the caller must have started from a function of that type.
        return VXVP_SetDrawCallBack(nPlayer, reinterpret_cast<PFVXDrawCallBack>(pf), pUser);
    }

    int AdOpenAudio(int nPort) override { return ADMgrOpenAudio(nPort); }
    int AdSetAudioCallBack(int nPort, PFVxAudioCallBack pf, void *pContext) override
    {
        // The manager takes the callback first and the port second, the other way round from this
        // interface.
        return ADMgrSetAudioCallBack(pf, nPort, pContext);
    }
    int AdInputAudioData(int nPort, tagRawData *pFrame) override { return ADMgrInputAudioData(nPort, pFrame); }
    int AdSetDemuxAdpcm(int nPort, int nValue) override { return ADMgrSetDemuxAdpcm(nPort, nValue); }
    int AdGetDemuxAdpcm(int nPort, int *pnValue) override { return ADMgrGetDemuxAdpcm(nPort, pnValue); }
};
}  // namespace

IVXProxyInputStages *VXProxyDefaultInputStages(void)
{
    // Built on the first call, which C++ makes once even with several threads, and kept until the
    // program ends. Callers get a pointer to it and must not delete it.
    static CEngineInputStages s_tStages;
    return &s_tStages;
}
