// The display operations' stages on the engine's own modules.
#include "core/proxy/vxproxydisplaystages.h"

#include <stddef.h>

#include "audio/vxaudio.h"
#include "video/decode/vxvdapi.h"

namespace {
// The proxy's rectangle is the player's, field for field.
static_assert(sizeof(RDX_RECT) == sizeof(VXVP_RECT) && offsetof(RDX_RECT, bottom) == offsetof(VXVP_RECT, bottom),
              "one rectangle layout");

// Settings above 2 are the player's codes, not a vertical-sync setting.
const int kHighestVSync = 2;

// Forwards the proxy's display calls to the engine's player, decode and audio modules, so that the
// proxy depends only on the interface. Results pass through unchanged, except for two getters
// whose module functions return the value itself: they split it into a result and an output. The
// object has no data of its own, which lets all ports share one instance. The fisheye calls are
// not overridden, as the interface's defaults already reach the module.
class CModuleDisplayStages : public IVXProxyDisplayStages {
public:
    int VpSetColor(int nPlayer, int nRegion, int nB, int nC, int nS, int nH) override
    {
        return VXVP_SetColor(nPlayer, nRegion, nB, nC, nS, nH);
    }
    int VpSetDisplayRegion(int nPlayer, int nRegion, const RDX_RECT *prc, RDX_HWND hWnd, int nShow) override
    {
        // The cast is valid only because the assertion above holds the two rectangle layouts
        // together. A null rectangle stays null.
        return VXVP_SetDisplayRegion(nPlayer, nRegion, reinterpret_cast<const VXVP_RECT *>(prc), hWnd, nShow);
    }
    int VpRefresh(int nPlayer) override { return VXVP_Refresh(nPlayer); }
    int VpVerticalSyncEnable(int nPlayer, int nValue) override { return VXVP_VerticalSyncEnable(nPlayer, nValue); }
    int VpGetVerticalSync(int nPlayer, int *pnValue) override
    {
        const int n = VXVP_GetVerticalSync(nPlayer);
        // The module puts setting and error into one number: 0 to 2 is a setting, and anything
        // else is returned as the error code. An answer of 1 gives *pnValue 1 and result 0. On an
        // error *pnValue is not written.
        if (n < 0 || n > kHighestVSync) {
            return n;
        }
        *pnValue = n;
        return 0;
    }
    int VpClearWindow(int nPlayer, int nMode) override { return VXVP_ClearWindow(nPlayer, nMode); }
    int VpSetRotateAngle(int nPlayer, int nAngle) override { return VXVP_SetRotateAngle(nPlayer, nAngle); }
    int VpGetDrawMode(int nPlayer, int *pnMode) override { return VXVP_GetDrawMode(nPlayer, pnMode); }
    int VpSetDisplayBuf(int nPlayer, int nCount) override { return VXVP_SetDisplayBuf(nPlayer, nCount); }
    int VpGetDisplayBuf(int nPlayer, int *pnCount, int *pnSurfaces) override
    {
        return VXVP_GetDisplayBuf(nPlayer, pnCount, pnSurfaces);
    }
    int VpConfigRenderState(int nPlayer, int nType, int nValue) override
    {
        return VXVP_ConfigRenderState(nPlayer, nType, nValue);
    }
    int VpSetOsdParam(int nPlayer, const VXVP_OSD_PARAM *pParam, int bOn) override
    {
        return VXVP_SetOsdParam(nPlayer, pParam, bOn);
    }
    int VpSetOsdParamEx(int nPlayer, const VX_OSD_MODECONFIG *pConfig) override
    {
        return VXVP_SetOsdParamEx(nPlayer, pConfig);
    }
    int VpGetOsdParam(int nPlayer, const char *szPath, RDX_HWND *phWnd, int *pnOn) override
    {
        return VXVP_GetOsdParam(nPlayer, szPath, phWnd, pnOn);
    }

    // The module takes the mode first and the port second, the other way round from this
    // interface. Both are int, so the compiler would not notice a swap.
    int VdSetDecoderMode(int nPort, int nMode) override { return VXVD_SetDecoderMode(nMode, nPort); }
    int VdVerticalSyncEnable(int nPort, int nValue) override { return VXVD_VerticalSyncEnable(nPort, nValue); }
    int VdGetVerticalSync(int nPort, int *pnValue) override { return VXVD_GetVerticalSync(nPort, pnValue); }
    int VdSetBackBuffer(int nPort, int nValue) override { return VXVD_SetBackBufferLimit(nPort, nValue); }
    int VdSetModuConfig(int nPort, const TVDModuConfig *pt, int nFlags, int nEnable) override
    {
        return VXVD_SetModuConfig(nPort, pt, nFlags, nEnable);
    }
    int VdGetModuConfig(int nPort, TVDModuConfig *pt, int *pnFlags) override
    {
        return VXVD_GetModuConfig(nPort, pt, pnFlags);
    }
    int VdSetModuRegion(int nPort) override { return VXVD_SetModuRegion(nPort); }
    int VdGetBufferState(int nPort, int nType, uint32_t *pdwValue) override
    {
        return VXVD_GetBufferState(nPort, nType, pdwValue);
    }
    int VdGetReverseBuffered(int nPort, uint32_t *pdwValue) override
    {
        return VXVD_GetReverseBuffered(nPort, pdwValue);
    }

    // The audio module also returns the amount itself. Zero is a valid amount for a port that
    // holds nothing; only a negative answer becomes an error, and then *pnValue is left alone.
    int ApGetAudioBufferValue(int nPort, int *pnValue) override
    {
        // The player answers -1 for a bad or empty port.
        const int n = APMgrGetAudioBufferValue(nPort, VXAP_BUFFER_VALUE_PCM);
        if (n < 0) {
            return VXAP_ERR_NO_STREAM;
        }
        *pnValue = n;
        return 0;
    }
};
}  // namespace

// The instance is built on the first call, which C++ makes thread-safe for a local static. It
// lives until the program ends, so callers must not delete it.
IVXProxyDisplayStages *VXProxyDefaultDisplayStages(void)
{
    static CModuleDisplayStages s_tStages;
    return &s_tStages;
}
