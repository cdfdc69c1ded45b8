/* The stages the device proxy's display operations call: the video player's
 * settings, the decode stream's display and image-processing settings and
 * its buffer levels, and the audio play ports' levels. Tests put their own
 * in; the default one calls the engine's modules. Results are 0 or a code. */
#ifndef RENDIX_CORE_PROXY_VXPROXYDISPLAYSTAGES_H
#define RENDIX_CORE_PROXY_VXPROXYDISPLAYSTAGES_H

#include <stdint.h>

#include "rdxwindow.h"
#include "video/decode/vdstream.h"
#include "video/player/vxvpapi.h"

class IVXProxyDisplayStages {
public:
    virtual ~IVXProxyDisplayStages() {}

    /* Video player */
    virtual int VpSetColor(int nPlayer, int nRegion, int nBrightness, int nContrast, int nSaturation, int nHue) = 0;
    virtual int VpSetDisplayRegion(int nPlayer, int nRegion, const RDX_RECT *prcSource, RDX_HWND hWnd, int nShow) = 0;
    virtual int VpRefresh(int nPlayer) = 0;
    virtual int VpVerticalSyncEnable(int nPlayer, int nValue) = 0;
    virtual int VpGetVerticalSync(int nPlayer, int *pnValue) = 0;
    virtual int VpClearWindow(int nPlayer, int nMode) = 0;
    virtual int VpSetRotateAngle(int nPlayer, int nAngle) = 0;
    virtual int VpGetDrawMode(int nPlayer, int *pnMode) = 0;
    virtual int VpSetDisplayBuf(int nPlayer, int nCount) = 0;
    virtual int VpGetDisplayBuf(int nPlayer, int *pnCount, int *pnSurfaces) = 0;
    virtual int VpConfigRenderState(int nPlayer, int nType, int nValue) = 0;
    virtual int VpSetOsdParam(int nPlayer, const VXVP_OSD_PARAM *pParam, int bOn) = 0;
    virtual int VpSetOsdParamEx(int nPlayer, const VX_OSD_MODECONFIG *pConfig) = 0;
    virtual int VpGetOsdParam(int nPlayer, const char *szPath, RDX_HWND *phWnd, int *pnOn) = 0;

    /* Fisheye correction of the player; the defaults call the module. */
    virtual int VpFECOpen(int nPlayer, TFECParam *pParam, TFECPtzParam *pPtz) { return VXVP_FECOpen(nPlayer, pParam, pPtz); }
    virtual int VpFECCallBack(int nPlayer, PFVXVPFecCallBack pf, void *pUser)
    {
        return VXVP_FECCallBack(nPlayer, pf, pUser);
    }
    virtual int VpFECSetParam(int nPlayer, TFECParam *pParam, TFECPtzParam *pPtz)
    {
        return VXVP_FECSetParam(nPlayer, pParam, pPtz);
    }
    virtual int VpFECGetParam(int nPlayer, TFECParam *pParam, TFECPtzParam *pPtz)
    {
        return VXVP_FECGetParam(nPlayer, pParam, pPtz);
    }
    virtual int VpFECSnap(int nPlayer, int nView, const char *szPath) { return VXVP_FECSnap(nPlayer, nView, szPath); }
    virtual int VpFECClose(int nPlayer) { return VXVP_FECClose(nPlayer); }

    /* Decode stream */
    virtual int VdSetDecoderMode(int nPort, int nMode) = 0;
    /* The codec's vertical sync, kept by the stream for its next codec. */
    virtual int VdVerticalSyncEnable(int nPort, int nValue) = 0;
    virtual int VdGetVerticalSync(int nPort, int *pnValue) = 0;
    /* The codec's back-buffer setting 0..2. */
    virtual int VdSetBackBuffer(int nPort, int nValue) = 0;
    virtual int VdSetModuConfig(int nPort, const TVDModuConfig *pt, int nFlags, int nEnable) = 0;
    virtual int VdGetModuConfig(int nPort, TVDModuConfig *pt, int *pnFlags) = 0;
    virtual int VdSetModuRegion(int nPort) = 0;
    /* Type 0 frames, 1 bytes, 2 ms of compressed video. */
    virtual int VdGetBufferState(int nPort, int nType, uint32_t *pdwValue) = 0;
    /* Pictures held for reverse play, 0 while it is off. */
    virtual int VdGetReverseBuffered(int nPort, uint32_t *pdwValue) = 0;

    /* Audio play: what a play port holds (module not started: 5003). */
    virtual int ApGetAudioBufferValue(int nPort, int *pnValue) = 0;
};

IVXProxyDisplayStages *VXProxyDefaultDisplayStages(void);

#endif
