/* The stages a device proxy drives: the decode stream, the video player and
 * the audio decode and play ports. The proxy reaches them only through this
 * class, so tests can put their own stages in and watch the calls; the
 * default one calls the engine's modules. Results are 0 or the module's
 * code. */
#ifndef RENDIX_CORE_PROXY_VXPROXYSTAGES_H
#define RENDIX_CORE_PROXY_VXPROXYSTAGES_H

#include <stdint.h>

#include "video/decode/vdstream.h"
#include "audio/decode/vxadapi.h"
#include "audio/play/vxapapi.h"
#include "video/decode/vxvdapi.h"

class IVXProxyStages {
public:
    virtual ~IVXProxyStages() {}

    /* Decode stream */
    virtual int VdCreate(int nHwAcceleration, int *pnPort) = 0;
    virtual int VdDelete(int nPort) = 0;
    virtual int VdSetStreamMode(int nPort, int nMode) = 0;
    virtual int VdSetRenderMode(int nPort, int nMode) = 0;
    virtual int VdSetDecCallBack(int nPort, PFVxDecCallBack pf, void *pContext) = 0;
    virtual int VdSetYUVDataCallback(int nPort, PFVdYuvCallBack pf, void *pContext) = 0;
    virtual int VdSetRunTimeInfoCallBack(int nPort, PFVdRunTimeCallBack pf, void *pContext) = 0;
    virtual int VdSetAllocateMMCallback(int nPort, PFVdOpaqueCallBack pf, void *pUser) = 0;
    virtual int VdEnableHwAcceleration(int nPort, int nSetting) = 0;
    virtual int VdResetBuffer(int nPort, int nType) = 0;
    virtual int VdStartVideoDec(int nPort) = 0;
    virtual int VdStopVideoDec(int nPort) = 0;
    virtual int VdSetOutputMode(int nPort, int nMode, void *hWnd) = 0;
    virtual int VdClose(int nPort) = 0;
    virtual int VdSetDecodeDelay(int nPort, int nMs) = 0;
    virtual int VdGetDecodeDelay(int nPort, int *pnMs) = 0;
    virtual int VdSetPlaySpeed(int nPort, int nCode) = 0;
    /* The current picture for a snapshot; pFrame->dwDataLen is the capacity on entry. */
    virtual int VdGetYUV(int nPort, __tVXFrameInfo *pFrame) { return VXVD_GetYUV(nPort, pFrame); }

    /* Video player */
    virtual int VpCreate(int *pnPort) = 0;
    virtual int VpDelete(int nPort) = 0;
    virtual int VpClose(int nPort) = 0;
    virtual int VpGetCurrentFrameRate(int nPort, int *pnRate) = 0;
    virtual int VpGetPlayedFrames(int nPort, int *pnFrames) = 0;
    virtual int VpGetPlayedTime(int nPort, int *pnMs) = 0;

    /* Audio decode and play; the Started calls read the modules' flags. */
    virtual bool AdStarted() = 0;
    virtual int AdCreate(int *pnPort) = 0;
    virtual int AdDelete(int nPort) = 0;
    virtual int AdCloseAudio(int nPort) = 0;
    virtual bool ApStarted() = 0;
    virtual int ApCreate(int *pnPort) = 0;
    virtual int ApDelete(int nPort) = 0;
    virtual int ApSetPlayDelay(int nPort, int nMs, int nLimit) = 0;
    virtual int ApGetPlayDelay(int nPort, int *pnMs) = 0;
    /* The sound calls go to the play module unless a test puts its own in. */
    virtual int ApPlaySound(int nPort, const char *szDevice, int bUseName, int bFile)
    {
        return APMgrPlaySound(nPort, szDevice, bUseName, bFile);
    }
    virtual int ApStopSound(int nPort) { return APMgrStopSound(nPort); }
    virtual int ApInputAudioData(int nPort, __tVXFrameInfo *pFrame) { return APMgrInputAudioData(pFrame, nPort); }
    virtual int ApSetEosCB(int nPort, PFAPEosCB pf, void *pContext) { return APMgrSetEosCB(nPort, pf, pContext); }
    virtual int ApSetEosSignal(int nPort) { return APMgrSetEosSignal(nPort); }
    virtual int ApSetAudioClockCB(int nPort, PFAPClockCB pf, void *pContext)
    {
        return APMgrSetAudioClockCB(nPort, pf, pContext);
    }
    virtual int ApSetVolume(int nPort, uint16_t wVolume) { return APMgrSetVolume(nPort, wVolume); }
    virtual int ApGetVolume(int nPort, uint16_t *pwVolume) { return APMgrGetVolume(nPort, pwVolume); }
    virtual int ApPause(int nPort, int bPause) { return APMgrPause(nPort, bPause); }
    virtual int ApResetBuf(int nPort) { return APMgrResetBuf(nPort); }
    virtual int VdSetClock(int nPort, int nType, uint64_t qwTime) { return VXVD_SetClock(nPort, nType, qwTime); }

    /* Statistics and the play ports' own PCM dumps (szFile null stops one). */
    virtual int VdQueryStatis(int nPort, TVDDecStatis *pt) { return VXVD_QueryVideoDecStatis(nPort, pt); }
    virtual int AdQueryStatis(int nPort, TVDDecStatis *pt) { return VXAD_QueryAudioDecStatis(nPort, pt); }
    virtual int ApSavePcm(int nPort, const char *szFile) { return APMgrSavePcm(nPort, szFile); }
};

/* The stages of the engine's modules, shared by every proxy. */
IVXProxyStages *VXProxyDefaultStages(void);

#endif
