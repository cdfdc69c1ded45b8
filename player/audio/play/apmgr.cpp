// The play module's port table. Every call on a port holds the port's lock
// for its whole length, and a stream's own locks are taken only inside it.
// Starting sound with the mutex flag 0 visits the other ports while holding
// its own: the sound lock, taken before any port lock, keeps two such starts
// from waiting on each other's port.
#include <mutex>

#include <atomic>

#include "audio/audplatform.h"
#include "audio/play/apstream.h"
#include "audio/play/vxapapi.h"
#include "rdxlog.h"

namespace {
const char kApUlxName[] = "VXAudPlayer";
const char kApPrompt[] = "VXAudPlyer";

// Recursive as the engine's own locks; try_lock lets creation pass a busy port.
std::recursive_mutex g_atApPortLock[VXAP_MAX_PORTS];
// An entry is read or changed only under the lock of the same index; null means the port is free.
TAPStream *g_apApStream[VXAP_MAX_PORTS] = {};
std::mutex g_tApSoundLock;
// While it is 0, each start silences the other ports; with 1 they sound together. Atomic because
// APMgrSetAecCB reads it without the sound lock.
std::atomic<int> g_nApMutex{1};
std::atomic<bool> g_bApOwnsPlatform{false};

bool ApBadPort(int nPort) { return nPort < 0 || nPort >= VXAP_MAX_PORTS; }

// Runs fn on the port's stream under the port's lock: 5004 for a port outside
// the table, 5005 when it holds no stream.
template <class F>
int ApOnPort(int nPort, F fn)
{
    // The range check comes before the lock, since nPort indexes the lock table too.
    if (ApBadPort(nPort)) {
        return VXAP_ERR_PORT;
    }
    std::lock_guard<std::recursive_mutex> tGuard(g_atApPortLock[nPort]);
    TAPStream *pt = g_apApStream[nPort];
    return pt != nullptr ? fn(pt) : VXAP_ERR_NO_STREAM;
}

// With the port's lock held.
void ApFreeStream(int nPort)
{
    // APStreamFree waits for the play thread to end and accepts null, so an empty port passes
    // through unchanged.
    APStreamFree(g_apApStream[nPort]);
    g_apApStream[nPort] = nullptr;
}

bool ApTakenBits(uint16_t w) { return w == 8 || w == 16 || w == 32 || w == 33; }

bool ApTakenRate(uint16_t w)
{
    return w == 8000 || w == 12000 || w == 16000 || w == 24000 || w == 32000 || w == 44100 || w == 48000;
}
}  // namespace

int APMgrInit(void)
{
    if (AudStartPlatform(kApUlxName, kApPrompt, AP_LOG_MODULE, "in ap,UlxInit Failed")) {
        g_bApOwnsPlatform = true;
    }
    for (int i = 0; i < VXAP_MAX_PORTS; i++) {
        std::lock_guard<std::recursive_mutex> tGuard(g_atApPortLock[i]);
        // Entries are set to null, not freed, so streams of an earlier run have to go through
        // APMgrUninit first.
        g_apApStream[i] = nullptr;
    }
    g_nApMutex = 1;
    RdxPrintLog(RDX_LOG_INFO, AP_LOG_MODULE, "apmgr init ok");
    return 0;
}

int APMgrUninit(void)
{
    for (int i = 0; i < VXAP_MAX_PORTS; i++) {
        std::lock_guard<std::recursive_mutex> tGuard(g_atApPortLock[i]);
        ApFreeStream(i);
    }
    // The streams are freed before this, so no play thread of theirs outlives the platform. The
    // exchange gives up ownership once: a second uninit passes false.
    AudStopPlatform(g_bApOwnsPlatform.exchange(false));
    RdxPrintLog(RDX_LOG_INFO, AP_LOG_MODULE, "apmgr uninit ok");
    return 0;
}

// Takes the lowest port that is both empty and not locked by another thread. With port 0 in use,
// port 1 busy and port 2 empty, the result is 2. The number is written only on success.
int APMgrCreate(int *pnPort)
{
    if (pnPort == nullptr) {
        return VXAP_ERR_NULL;
    }
    for (int i = 0; i < VXAP_MAX_PORTS; i++) {
        std::unique_lock<std::recursive_mutex> tGuard(g_atApPortLock[i], std::try_to_lock);
        // The table entry is looked at only once the lock is owned.
        if (!tGuard.owns_lock() || g_apApStream[i] != nullptr) {
            continue;
        }
        TAPStream *pt = APStreamCreate(i);
        if (pt == nullptr) {
            return VXAP_ERR_NO_MEMORY;
        }
        g_apApStream[i] = pt;
        *pnPort = i;
        return 0;
    }
    return VXAP_ERR_NO_FREE_PORT;
}

// Succeeds on an empty port, where APStreamDelete(int) reports VXAP_ERR_NO_STREAM.
int APMgrDelete(int nPort)
{
    if (ApBadPort(nPort)) {
        return VXAP_ERR_PORT;
    }
    std::lock_guard<std::recursive_mutex> tGuard(g_atApPortLock[nPort]);
    ApFreeStream(nPort);
    return 0;
}

// Despite the shared name, this overload frees the whole stream and empties the port; the one
// taking a TAPStream pointer only ends the thread and device and keeps the stream for another
// start.
int APStreamDelete(int nPort)
{
    return ApOnPort(nPort, [nPort](TAPStream *) {
        ApFreeStream(nPort);
        return 0;
    });
}

// Starts the play thread if there is none, then chooses the device, and only then silences the
// other ports, so a failed start leaves them as they were. On a port that already plays, the
// thread goes on and just the device is made anew.
int APMgrPlaySound(int nPort, const char *szDevice, int bUseName, int bUnlimited)
{
    if (ApBadPort(nPort)) {
        return VXAP_ERR_PORT;
    }
    std::lock_guard<std::mutex> tSound(g_tApSoundLock);
    std::lock_guard<std::recursive_mutex> tGuard(g_atApPortLock[nPort]);
    TAPStream *pt = g_apApStream[nPort];
    if (pt == nullptr) {
        return VXAP_ERR_NO_STREAM;
    }
    if (pt->hThread == nullptr) {
        if (APStreamInit(pt, bUnlimited) != AP_OK) {
            // A failed thread start empties the port, so the caller needs APMgrCreate again. A
            // failed device choice further down keeps the stream, and the same port can be started
            // again.
            ApFreeStream(nPort);
            return VXAP_ERR_THREAD;
        }
    } else {
        RdxPrintLog(RDX_LOG_WARN, AP_LOG_MODULE, "APStreamInit create once");
    }
    // The sound lock is held, so APMgrSetMutexSound cannot change the flag between this read and
    // the silencing below.
    const bool bExclusive = g_nApMutex.load() == 0;
    // The port that starts is the one heard, even when an earlier start silenced it.
    if (bExclusive && !APStreamOutputEnabled(pt)) {
        APStreamEnableOutput(pt, 1);
    }
    // Null selects the default output and also clears a name remembered from an earlier start.
    const char *szName = bUseName && szDevice != nullptr && szDevice[0] != '\0' ? szDevice : nullptr;
    if (APStreamSetDevKind(pt, AP_DEV_DSOUND, szName) != AP_OK) {
        APStreamDelete(pt);
        return VXAP_ERR_DEVICE;
    }
    if (bExclusive) {
        for (int i = 0; i < VXAP_MAX_PORTS; i++) {
            if (i == nPort) {
                continue;
            }
            std::lock_guard<std::recursive_mutex> tOther(g_atApPortLock[i]);
            if (g_apApStream[i] != nullptr) {
                // A silenced stream keeps its thread but loses its device and held sound, and it
                // refuses frames until it is enabled again.
                APStreamEnableOutput(g_apApStream[i], 0);
            }
        }
    }
    return 0;
}

// The stream stays in its port, so APMgrPlaySound can start it again.
int APMgrStopSound(int nPort)
{
    return ApOnPort(nPort, [](TAPStream *pt) { return APStreamDelete(pt); });
}

// For audio, wWidth carries the bits per sample, wHeight the sample rate and wFrameRate the
// channel count. Unsupported values are replaced in the caller's own frame: 12, 11025 and 0 become
// 8, 8000 and 1. Only the description changes, the data is not converted.
int APMgrInputAudioData(__tVXFrameInfo *pFrame, int nPort)
{
    if (pFrame == nullptr || pFrame->pData == nullptr) {
        return VXAP_ERR_NULL;
    }
    if (ApBadPort(nPort)) {
        return VXAP_ERR_PORT;
    }
    if (!ApTakenBits(pFrame->wWidth)) {
        pFrame->wWidth = 8;
    }
    if (!ApTakenRate(pFrame->wHeight)) {
        pFrame->wHeight = 8000;
    }
    if (pFrame->wFrameRate != 1 && pFrame->wFrameRate != 2) {
        pFrame->wFrameRate = 1;
    }
    std::lock_guard<std::recursive_mutex> tGuard(g_atApPortLock[nPort]);
    TAPStream *pt = g_apApStream[nPort];
    if (pt == nullptr) {
        APLogFrame(RDX_LOG_ERROR, "stream id error", nPort, pFrame);
        return VXAP_ERR_NO_STREAM;
    }
    // True from the end of APStreamInit until APStreamDelete begins; both run under this port's
    // lock, so the state cannot change during the call.
    if (!pt->bPlaying) {
        RdxPrintLog(RDX_LOG_DEBUG, AP_LOG_MODULE, "[%d]stop sound state", nPort);
        return VXAP_ERR_NOT_PLAYING;
    }
    const int nRet = APStreamInputFrame(pt, pFrame);
    if (nRet != AP_OK) {
        APLogFrame(RDX_LOG_ERROR, "input a frame failed", nPort, pFrame);
    }
    return nRet;
}

// Any flag but 1 counts as 0 and silences every existing stream at once, including the one
// playing. Sound returns with the next APMgrPlaySound, which enables its own port, or with flag 1,
// which enables them all.
int APMgrSetMutexSound(int nFlag)
{
    const int bAll = nFlag == 1 ? 1 : 0;
    std::lock_guard<std::mutex> tSound(g_tApSoundLock);
    for (int i = 0; i < VXAP_MAX_PORTS; i++) {
        std::lock_guard<std::recursive_mutex> tGuard(g_atApPortLock[i]);
        if (g_apApStream[i] != nullptr) {
            APStreamEnableOutput(g_apApStream[i], bAll); // 5002 when already so
        }
    }
    g_nApMutex = bAll;
    return 0;
}

// Works only with the flag at 0 and takes the lowest port whose output is enabled. A stream is
// created enabled, so one that has not been started can be picked too. The arguments are checked
// after the search: with no enabled stream the result is VXAP_ERR_NO_AEC_STREAM whatever they are.
int APMgrSetAecCB(int bEnable, PFAPAecCB pf, void *pContext)
{
    if (g_nApMutex.load() != 0) {
        return VXAP_ERR_PARAM;
    }
    for (int i = 0; i < VXAP_MAX_PORTS; i++) {
        std::lock_guard<std::recursive_mutex> tGuard(g_atApPortLock[i]);
        TAPStream *pt = g_apApStream[i];
        if (pt == nullptr || !APStreamOutputEnabled(pt)) {
            continue;
        }
        if (bEnable != 1 || pf == nullptr) {
            return VXAP_ERR_NULL;
        }
        return APStreamSetAecCB(pt, pf, pContext);
    }
    return VXAP_ERR_NO_AEC_STREAM;
}

int APMgrSetVolume(int nPort, uint16_t wVolume)
{
    return ApOnPort(nPort, [wVolume](TAPStream *pt) { return APStreamSetVolume(pt, wVolume); });
}

int APMgrGetVolume(int nPort, uint16_t *pwVolume)
{
    if (pwVolume == nullptr) {
        return VXAP_ERR_NULL;
    }
    return ApOnPort(nPort, [pwVolume](TAPStream *pt) { return APStreamGetVolume(pt, pwVolume); });
}

int APMgrSetAudioRenderType(int nPort, int nType)
{
    // No name is passed, so this also moves the port to the default output.
    return ApOnPort(nPort, [nType](TAPStream *pt) { return APStreamSetDevKind(pt, nType); });
}

int APMgrGetAudioRenderType(int nPort)
{
    const int nKind = ApOnPort(nPort, [](TAPStream *pt) { return APStreamGetDevKind(pt); });
    // Kinds and error codes share one int, so the two lookup errors are turned into the "no
    // device" kind.
    return nKind == VXAP_ERR_PORT || nKind == VXAP_ERR_NO_STREAM ? AP_DEV_KIND_NONE : nKind;
}

int APMgrSetAudioBufferValue(int nPort, int nType, int nValue)
{
    return ApOnPort(nPort, [nType, nValue](TAPStream *pt) {
        if (nType != VXAP_BUFFER_VALUE_PCM) {
            return VXAP_ERR_PARAM;
        }
        APStreamSetBufferValue(pt, nValue);
        return 0;
    });
}

// Reports the milliseconds now held in the ring, not the number stored by
// APMgrSetAudioBufferValue: after setting 300 on an empty ring it still gives 0.
int APMgrGetAudioBufferValue(int nPort, int nType)
{
    if (nType != VXAP_BUFFER_VALUE_PCM) {
        RdxPrintLog(RDX_LOG_ERROR, AP_LOG_MODULE, "[%d]<%s> param fail: %d", nPort, "VXAP_GetAudioBufferValue",
                    nType);
        return -1;
    }
    if (ApBadPort(nPort)) {
        return -1;
    }
    std::lock_guard<std::recursive_mutex> tGuard(g_atApPortLock[nPort]);
    TAPStream *pt = g_apApStream[nPort];
    return pt != nullptr ? static_cast<int>(APStreamBufferedMs(pt)) : -1;
}

int APMgrSetPlayDelay(int nPort, uint32_t dwDelay, uint32_t dwMaxBuffer)
{
    return ApOnPort(nPort, [dwDelay, dwMaxBuffer](TAPStream *pt) { return APStreamSetDelay(pt, dwDelay, dwMaxBuffer); });
}

int APMgrGetPlayDelay(int nPort, int *pnDelay)
{
    if (pnDelay == nullptr) {
        return VXAP_ERR_NULL;
    }
    return ApOnPort(nPort, [pnDelay](TAPStream *pt) {
        *pnDelay = static_cast<int>(APStreamGetDelay(pt));
        return 0;
    });
}

int APMgrPause(int nPort, int bPause)
{
    return ApOnPort(nPort, [bPause](TAPStream *pt) {
        APStreamSetPause(pt, bPause);
        return 0;
    });
}

int APMgrResetBuf(int nPort)
{
    RdxPrintLog(RDX_LOG_WARN, AP_LOG_MODULE, "[%d]ap resetnbuf \n", nPort);
    return ApOnPort(nPort, [](TAPStream *pt) {
        APStreamResetBuf(pt);
        return 0;
    });
}

int APMgrSavePcm(int nPort, const char *szFile)
{
    RdxPrintLog(RDX_LOG_WARN, AP_LOG_MODULE, "[%d]ap saveppcm \n", nPort);
    return ApOnPort(nPort, [szFile](TAPStream *pt) { return APStreamSavePcm(pt, szFile); });
}

int APMgrSetEosSignal(int nPort)
{
    // APStreamInit clears this mark, so a signal sent before the thread starts is lost.
    return ApOnPort(nPort, [](TAPStream *pt) {
        APStreamSetEos(pt);
        return 0;
    });
}

int APMgrSetEosCB(int nPort, PFAPEosCB pf, void *pContext)
{
    return ApOnPort(nPort, [pf, pContext](TAPStream *pt) {
        APStreamSetEosCB(pt, pf, pContext);
        return 0;
    });
}

int APMgrSetAudioClockCB(int nPort, PFAPClockCB pf, void *pContext)
{
    return ApOnPort(nPort, [pf, pContext](TAPStream *pt) {
        APStreamSetClockCB(pt, pf, pContext);
        return 0;
    });
}

bool VXAP_OwnsPlatform(void) { return g_bApOwnsPlatform.load(); }

// The lock is released on return, so the caller has to make sure the port is not deleted while it
// uses the pointer.
TAPStream *APMgrStreamAt(int nPort)
{
    if (ApBadPort(nPort)) {
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> tGuard(g_atApPortLock[nPort]);
    return g_apApStream[nPort];
}
