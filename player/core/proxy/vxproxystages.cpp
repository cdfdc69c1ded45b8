// The proxy's stages on the engine's own modules.
#include "core/proxy/vxproxystages.h"

#include "audio/vxaudio.h"
#include "core/proxy/vxdevproxy.h"
#include "video/decode/vxvdapi.h"
#include "video/player/vxvpapi.h"

namespace {
// Connects the proxy's stage calls to the engine's decode, player and audio modules. Each override
// passes its arguments on and returns the module's answer, so the class keeps no state and one
// object can serve all proxies, which tell their streams apart by port number. Only the pure
// virtual calls are overridden; the others, such as VdGetYUV and the sound calls, already reach
// their modules through the base class. A new pure virtual call there needs an override here, or
// the static object below no longer compiles.
class CModuleStages : public IVXProxyStages {
public:
    int VdCreate(int nHw, int *pnPort) override { return VXVD_Create(nHw, pnPort); }
    int VdDelete(int nPort) override { return VXVD_Delete(nPort); }
    int VdSetStreamMode(int nPort, int nMode) override { return VXVD_SetStreamMode(nPort, nMode); }
    int VdSetRenderMode(int nPort, int nMode) override { return VXVD_SetRenderMode(nPort, nMode); }
    int VdSetDecCallBack(int nPort, PFVxDecCallBack pf, void *pContext) override
    {
        return VXVD_SetDecCallBack(nPort, pf, pContext);
    }
    int VdSetYUVDataCallback(int nPort, PFVdYuvCallBack pf, void *pContext) override
    {
        return VXVD_SetYUVDataCallback(nPort, pf, pContext);
    }
    int VdSetRunTimeInfoCallBack(int nPort, PFVdRunTimeCallBack pf, void *pContext) override
    {
        return VXVD_SetRunTimeInfoCallBack(nPort, pf, pContext);
    }
    int VdSetAllocateMMCallback(int nPort, PFVdOpaqueCallBack pf, void *pUser) override
    {
        return VXVD_SetAllocateMMCallback(nPort, pf, pUser);
    }
    int VdEnableHwAcceleration(int nPort, int nSetting) override { return VXVD_EnableHwAcceleration(nPort, nSetting); }
    int VdResetBuffer(int nPort, int nType) override { return VXVD_ResetBuffer(nPort, nType); }
    int VdStartVideoDec(int nPort) override { return VXVD_StartVideoDec(nPort); }
    int VdStopVideoDec(int nPort) override { return VXVD_StopVideoDec(nPort); }
    int VdSetOutputMode(int nPort, int nMode, void *hWnd) override { return VXVD_SetOutputMode(nPort, nMode, hWnd); }
    int VdClose(int nPort) override { return VXVD_Close(nPort); }
    int VdSetDecodeDelay(int nPort, int nMs) override { return VXVD_SetDecodeDelay(nPort, nMs); }
    int VdGetDecodeDelay(int nPort, int *pnMs) override { return VXVD_GetDecodeDelay(nPort, pnMs); }
    int VdSetPlaySpeed(int nPort, int nCode) override { return VXVD_SetPlaySpeed(nPort, nCode); }

    int VpCreate(int *pnPort) override { return VXVP_Create(pnPort); }
    int VpDelete(int nPort) override { return VXVP_Delete(nPort); }
    int VpClose(int nPort) override { return VXVP_Close(nPort); }
    int VpGetCurrentFrameRate(int nPort, int *pnRate) override { return VXVP_GetCurrentFrameRate(nPort, pnRate); }
    int VpGetPlayedFrames(int nPort, int *pnFrames) override { return VXVP_GetPlayedFrames(nPort, pnFrames); }
    int VpGetPlayedTime(int nPort, int *pnMs) override { return VXVP_GetPlayedTime(nPort, pnMs); }

    // The module's flag is an int; comparing it with 0 makes any non-zero value count as started.
    bool AdStarted() override { return VXAD_IsStarted() != 0; }
    int AdCreate(int *pnPort) override { return ADMgrCreate(pnPort); }
    int AdDelete(int nPort) override { return ADMgrDelete(nPort); }
    int AdCloseAudio(int nPort) override { return ADMgrCloseAudio(nPort); }
    bool ApStarted() override { return VXAP_IsStarted() != 0; }
    int ApCreate(int *pnPort) override { return APMgrCreate(pnPort); }
    // Deleting goes through APStreamDelete, although the port came from APMgrCreate.
    int ApDelete(int nPort) override { return APStreamDelete(nPort); }
    int ApSetPlayDelay(int nPort, int nMs, int nLimit) override
    {
        // The module takes unsigned values, so a negative argument would arrive as a very large
        // one: -1 becomes 4,294,967,295. Range checks belong with the caller.
        return APMgrSetPlayDelay(nPort, static_cast<uint32_t>(nMs), static_cast<uint32_t>(nLimit));
    }
    int ApGetPlayDelay(int nPort, int *pnMs) override { return APMgrGetPlayDelay(nPort, pnMs); }
};
}  // namespace

IVXProxyStages *VXProxyDefaultStages(void)
{
    // Built on the first call, which C++11 makes safe even when several threads arrive together,
    // and alive until the process ends. Callers share the object and must not delete it.
    static CModuleStages s_tStages;
    return &s_tStages;
}
