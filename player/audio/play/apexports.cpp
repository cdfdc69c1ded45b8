// The play module's exports: each waits for the module's start and hands on
// to the manager.
#include <atomic>

#include "audio/play/vxapapi.h"
#include "rdxlog.h"

namespace {
// Guards the play manager with one started flag and otherwise passes calls straight through on the
// caller's thread. Startup sets the flag once the manager's init has succeeded, and Cleanup clears
// it once the uninit has. Port calls made outside that span return VXAP_ERR_NOT_STARTED without
// reaching the manager. The version texts, the started query and VXAP_AdjustWaveAudio do not
// depend on the flag.
const int kApBuild = 4002;
const char kApVersionName[] = "vxaudioplayer";

// Atomic because exports may read it on one thread while Startup or Cleanup writes it on another.
std::atomic<bool> g_bApStarted{false};

// Does not block: it tests the flag once and either runs fn or returns the error. The lambdas
// capture by value, and fn runs before this returns, so pointers passed in need to live only as
// long as the export call, as far as this layer goes.
template <class F>
int ApStarted(F fn)
{
    return g_bApStarted.load() ? fn() : VXAP_ERR_NOT_STARTED;
}
}  // namespace

int VXAP_IsStarted(void) { return g_bApStarted.load() ? 1 : 0; }

int VXAP_VersionText(char *pBuf, int nCapacity) { return AudVersionText(kApVersionName, kApBuild, pBuf, nCapacity); }

int VXAP_GetVersionEx(char *pBuf, int *pnLen) { return AudGetVersionEx(kApVersionName, kApBuild, pBuf, pnLen); }

// Asks no module state, so that the capture module can answer with it too.
int VXAP_AdjustWaveAudio(void) { return VXAP_ERR_NOT_SUPPORTED; }

// A second call while started is refused and leaves the running module alone. If the init fails,
// the flag stays false and Startup can be called again.
int VXAP_Startup(void)
{
    if (g_bApStarted.load()) {
        RdxPrintLog(RDX_LOG_WARN, AP_LOG_MODULE, "Already initialized");
        return VXAP_ERR_STARTED;
    }
    const int r = APMgrInit();
    if (r == 0) {
        // Set last, so no export reaches a manager whose init has not finished.
        g_bApStarted = true;
    }
    RdxPrintLog(RDX_LOG_INFO, AP_LOG_MODULE, "init end");
    return r;
}

int VXAP_Cleanup(void)
{
    RdxPrintLog(RDX_LOG_INFO, AP_LOG_MODULE, "start to cleanup");
    if (!g_bApStarted.load()) {
        return VXAP_ERR_NOT_STARTED;
    }
    const int r = APMgrUninit();
    // After a failed uninit the flag stays set, so the module still counts as started and Cleanup
    // can be repeated.
    if (r == 0) {
        g_bApStarted = false;
    }
    return r;
}

int VXAP_Create(int *pnPort)
{
    return ApStarted([pnPort] { return APMgrCreate(pnPort); });
}

int VXAP_Delete(int nPort)
{
    return ApStarted([nPort] { return APMgrDelete(nPort); });
}

int VXAP_PlaySound(int nPort, int bUnlimited)
{
    // The null name and 0 mark a call without a device choice; VXAP_PlaySoundEx passes 1, so the
    // manager can tell the two apart even if the name given there is null.
    return ApStarted([nPort, bUnlimited] { return APMgrPlaySound(nPort, nullptr, 0, bUnlimited); });
}

int VXAP_PlaySoundEx(int nPort, const char *szDevice, int bUnlimited)
{
    return ApStarted([nPort, szDevice, bUnlimited] { return APMgrPlaySound(nPort, szDevice, 1, bUnlimited); });
}

int VXAP_StopSound(int nPort)
{
    return ApStarted([nPort] { return APMgrStopSound(nPort); });
}

int VXAP_InputAudioData(int nPort, __tVXFrameInfo *pFrame)
{
    // The manager takes the frame first and the port second, the reverse of this export.
    return ApStarted([nPort, pFrame] { return APMgrInputAudioData(pFrame, nPort); });
}

int VXAP_SetMutexSound(int nFlag)
{
    // Takes no port, like VXAP_SetAecCB below.
    return ApStarted([nFlag] { return APMgrSetMutexSound(nFlag); });
}

int VXAP_SetVolume(int nPort, uint16_t wVolume)
{
    return ApStarted([nPort, wVolume] { return APMgrSetVolume(nPort, wVolume); });
}

int VXAP_GetVolume(int nPort, uint16_t *pwVolume)
{
    return ApStarted([nPort, pwVolume] { return APMgrGetVolume(nPort, pwVolume); });
}

int VXAP_SetAudioRenderType(int nPort, int nType)
{
    return ApStarted([nPort, nType] { return APMgrSetAudioRenderType(nPort, nType); });
}

// The result carries either the type or an error code, so a caller has to rule out
// VXAP_ERR_NOT_STARTED before using it as a type.
int VXAP_GetAudioRenderType(int nPort)
{
    return ApStarted([nPort] { return APMgrGetAudioRenderType(nPort); });
}

int VXAP_SetAudioBufferValue(int nPort, int nType, int nValue)
{
    return ApStarted([nPort, nType, nValue] { return APMgrSetAudioBufferValue(nPort, nType, nValue); });
}

// Value and error share the result here too, unlike VXAP_GetPlayDelay and VXAP_GetVolume, which
// have an output pointer for the value.
int VXAP_GetAudioBufferValue(int nPort, int nType)
{
    return ApStarted([nPort, nType] { return APMgrGetAudioBufferValue(nPort, nType); });
}

int VXAP_SetPlayDelay(int nPort, uint32_t dwDelay, uint32_t dwMaxBuffer)
{
    return ApStarted([nPort, dwDelay, dwMaxBuffer] { return APMgrSetPlayDelay(nPort, dwDelay, dwMaxBuffer); });
}

int VXAP_GetPlayDelay(int nPort, int *pnDelay)
{
    return ApStarted([nPort, pnDelay] { return APMgrGetPlayDelay(nPort, pnDelay); });
}

int VXAP_Pause(int nPort, int bPause)
{
    return ApStarted([nPort, bPause] { return APMgrPause(nPort, bPause); });
}

int VXAP_ResetBuf(int nPort)
{
    return ApStarted([nPort] { return APMgrResetBuf(nPort); });
}

int VXAP_SavePcm(int nPort, const char *szFile)
{
    return ApStarted([nPort, szFile] { return APMgrSavePcm(nPort, szFile); });
}

int VXAP_SetEosSignal(int nPort)
{
    return ApStarted([nPort] { return APMgrSetEosSignal(nPort); });
}

int VXAP_SetEosCB(int nPort, PFAPEosCB pf, void *pContext)
{
    return ApStarted([nPort, pf, pContext] { return APMgrSetEosCB(nPort, pf, pContext); });
}

int VXAP_SetAudioClockCB(int nPort, PFAPClockCB pf, void *pContext)
{
    return ApStarted([nPort, pf, pContext] { return APMgrSetAudioClockCB(nPort, pf, pContext); });
}

int VXAP_SetAecCB(int bEnable, PFAPAecCB pf, void *pContext)
{
    return ApStarted([bEnable, pf, pContext] { return APMgrSetAecCB(bEnable, pf, pContext); });
}
