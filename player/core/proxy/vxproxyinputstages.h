/* The stages the device proxy's input and play control call besides those
 * of vxproxystages.h: opening the decode stream, queueing frames into it,
 * its clock and play settings, the video player's pictures and the audio
 * decode port. Tests put their own in; the default one calls the engine's
 * modules. Results are 0 or a code. */
#ifndef RENDIX_CORE_PROXY_VXPROXYINPUTSTAGES_H
#define RENDIX_CORE_PROXY_VXPROXYINPUTSTAGES_H

#include <stdint.h>

#include "rdxframe.h"
#include "video/decode/vdstream.h"

/* Decoded PCM of an audio decode port: (port, frame, context). */
typedef void (*PFVxAudioCallBack)(int nPort, __tVXFrameInfo *pFrame, void *pContext);

class IVXProxyInputStages {
public:
    virtual ~IVXProxyInputStages() {}

    virtual int VdOpen(int nPort, uint32_t dwBufSize) = 0;
    /* Also takes the zero-payload end-of-stream record. 11 when the buffer is full. */
    virtual int VdInputVideoData(int nPort, tagRawData *pFrame) = 0;
    virtual int VdSetRtpNtpDiff(int nPort, int64_t llDiff, int bVideo) = 0;
    virtual int VdSetTSSampleRate(int nPort, uint32_t dwRate) = 0;
    virtual int VdSetSourceCallback(int nPort, PFVdOpaqueCallBack pf, void *pUser, int nFlag) = 0;
    virtual int VdSetMrtcRecvState(int nPort, const TVDMrtcRecvState *pt) = 0;

    virtual int VdPauseVideoDec(int nPort) = 0;
    virtual int VdResumeVideoDec(int nPort) = 0;
    virtual int VdGetDecodeFrameType(int nPort, int *pnType) = 0;
    virtual int VdSetDecodeFrameType(int nPort, int nType) = 0;
    virtual int VdSetDecodeState(int nPort, const int32_t *pnValue, int nType) = 0;
    virtual int VdSetReversePlay(int nPort, int bReverse, uint32_t *pdwTs, int nStreamMode) = 0;

    virtual int VpOpen(int nPlayer, unsigned long hWnd, int nWidth, int nHeight) = 0;
    virtual int VpResetDevice(int nPlayer) = 0;
    virtual int VpInputVideoData(int nPlayer, __tVXFrameInfo *pFrame, int nFlag) = 0;
    virtual int VpGetColor(int nPlayer, int nRegion, int *pnBrightness, int *pnContrast, int *pnSaturation,
                           int *pnHue) = 0;
    /* pf: the player's draw callback type, passed through. */
    virtual int VpSetDrawCallBack(int nPlayer, void (*pf)(void), void *pUser) = 0;

    virtual int AdOpenAudio(int nPort) = 0;
    virtual int AdSetAudioCallBack(int nPort, PFVxAudioCallBack pf, void *pContext) = 0;
    virtual int AdInputAudioData(int nPort, tagRawData *pFrame) = 0;
    virtual int AdSetDemuxAdpcm(int nPort, int nValue) = 0;
    virtual int AdGetDemuxAdpcm(int nPort, int *pnValue) = 0;
};

IVXProxyInputStages *VXProxyDefaultInputStages(void);

#endif
