#include "core/proxy/vxproxyinputstages.h"

#include "audio/vxaudio.h"
#include "video/decode/vxvdapi.h"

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

    int AdOpenAudio(int nPort) override { return ADMgrOpenAudio(nPort); }
    // The audio decode module has no ports before it is started, and the
    // proxy asks for its started flag first; these stay refusals until its
    // decoding lands.
    int AdSetAudioCallBack(int, PFVxAudioCallBack, void *) override { return VXAD_ERR_NOT_STARTED; }
    int AdInputAudioData(int, tagRawData *) override { return VXAD_ERR_NOT_STARTED; }
    int AdSetDemuxAdpcm(int, int) override { return VXAD_ERR_NOT_STARTED; }
    int AdGetDemuxAdpcm(int, int *) override { return VXAD_ERR_NOT_STARTED; }
};
}  // namespace

IVXProxyInputStages *VXProxyDefaultInputStages(void)
{
    static CEngineInputStages s_tStages;
    return &s_tStages;
}
