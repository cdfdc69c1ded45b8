/*
 * Queues PCM frames in a ring for a play thread and manages that thread, its output device and a
 * millisecond clock. A stream is created idle; APStreamInit starts AudPlayTask and waits until it
 * runs, and APStreamInputFrame then checks, trims and queues frames. cStreamLock guards the ring
 * and format, cDevLock the device, clock and callbacks; where both are held, the stream lock is
 * taken first. APStreamDelete ends the thread before it frees the device and leaves the stream
 * ready for another APStreamInit, while APStreamFree destroys it.
 */
#include "audio/play/apstream.h"

#include <stdio.h>
#include <string.h>

#include <new>

#include "audio/play/apdevices.h"
#include "rdxlog.h"
#include "ulx/ulxbase.h"

namespace {

// "Highest" on the platform's scale; Linux may refuse it, which only gets logged.
const uint32_t kPlayTaskPriority = 50;
const uint32_t kStartPollMs = 10;

// Call with the device lock held. Multiplying before dividing keeps the part below a second: base
// 5000 with 4800 samples at 48000 Hz gives 5100. A zero rate yields the base alone.
uint64_t StreamClock(const TAPStream *pt)
{
    return pt->qwClockBase + (pt->dwClockRate != 0 ? pt->qwClockSamples * 1000 / pt->dwClockRate : 0);
}

// Call with the stream lock held. With 2-byte samples at 8000 Hz, 16000 held bytes are 1000 ms.
uint32_t HeldMs(const TAPStream *pt)
{
    const uint64_t qwPerSecond = static_cast<uint64_t>(APSampleBytes(pt->dwBits, pt->dwChannels)) * pt->dwRate;
    return qwPerSecond == 0 ? 0 : static_cast<uint32_t>(APRingHeld(&pt->tRing) * 1000ull / qwPerSecond);
}

// Leaves ptOps in place, which lets APStreamEnableOutput make the same kind of device again.
void FreeDevice(TAPStream *pt)
{
    if (pt->pDev != nullptr && pt->ptOps != nullptr) {
        pt->ptOps->pfFree(pt->pDev);
    }
    pt->pDev = nullptr;
}

// With the device lock held.
int CreateDevice(TAPStream *pt, const TAPDevOps *ptOps, int nKind, const char *szName)
{
    FreeDevice(pt);
    // APStreamEnableOutput passes achDevName itself; copying the buffer onto itself with snprintf
    // would be undefined, so the name is then left as it is.
    if (szName != pt->achDevName) {
        snprintf(pt->achDevName, sizeof(pt->achDevName), "%s", szName != nullptr ? szName : "");
    }
    szName = pt->achDevName[0] != '\0' ? pt->achDevName : nullptr;
    pt->ptOps = ptOps;
    // The remembered volume goes to the new device, so a change of output keeps the level.
    const int nRet = ptOps->pfCreate(&pt->pDev, static_cast<uint32_t>(pt->nThreadId), szName, pt->wVolume, pt->nPort);
    if (nRet != AP_OK || pt->pDev == nullptr) {
        pt->pDev = nullptr;
        // Forgetting the device set as well means that a later enable finds nothing to recreate
        // until a kind is chosen again.
        pt->ptOps = nullptr;
        pt->nDevKind = AP_DEV_KIND_NONE;
        return AP_ERR_DEVICE;
    }
    pt->nDevKind = nKind;
    return AP_OK;
}


// A frame's raw timestamp sets the clock at the start and after a gap in the frame ids.
void SetClockFromFrame(TAPStream *pt, const __tVXFrameInfo *ptFrame)
{
    CAutoLock tGuard(&pt->cDevLock);
    // A clock at 0 has not been set yet, or was cleared by APStreamSetClockCB, so this frame's
    // timestamp becomes the base.
    if (StreamClock(pt) == 0) {
        pt->qwClockBase = ptFrame->qwRawTimeStamp;
        pt->qwClockSamples = 0;
        RdxPrintLog(RDX_LOG_DEBUG, AP_LOG_MODULE, "[%d] first Clock Time, frame ts %d,id:%d\n", pt->nPort,
                    static_cast<int>(ptFrame->qwRawTimeStamp), ptFrame->nFrameID);
    } else if (ptFrame->nFrameID != static_cast<int32_t>(static_cast<uint32_t>(pt->nLastFrameId) + 1)) {
        // Ids 7 then 9 set the base again, as does a repeated 7; 7 then 8 leaves the clock to run
        // on the samples played. The id is increased as unsigned, so the largest id can wrap
        // without signed overflow.
        pt->qwClockBase = ptFrame->qwRawTimeStamp;
        pt->qwClockSamples = 0;
        RdxPrintLog(RDX_LOG_DEBUG, AP_LOG_MODULE, "[%d] frame id jump, ts %d,id:%d\n", pt->nPort,
                    static_cast<int>(ptFrame->qwRawTimeStamp), ptFrame->nFrameID);
    }
    pt->nLastFrameId = ptFrame->nFrameID;
}

} // namespace

void APLogFrame(int nLevel, const char *szWhat, int nPort, const __tVXFrameInfo *ptFrame)
{
    RdxPrintLog(nLevel, AP_LOG_MODULE, "[%d]%s.FrameId:%d,FrameLen:%d,bitwidth:%d,samplerate:%d,channels:%d", nPort,
                szWhat, ptFrame->nFrameID, ptFrame->dwDataLen, ptFrame->wWidth, ptFrame->wHeight, ptFrame->wFrameRate);
}

uint32_t APStreamMsBytes(uint32_t dwMs, uint32_t dwRate, uint32_t dwChannels, uint32_t dwBits)
{
    // The product is widened to 64 bits before it grows. 10 ms of 16-bit stereo at 48000 Hz is 4 *
    // 10 * 48000 / 1000 = 1920 bytes.
    return static_cast<uint32_t>(static_cast<uint64_t>(dwBits * dwChannels / 8) * dwMs * dwRate / 1000);
}

TAPStream *APStreamCreate(int nPort)
{
    // The parentheses zero the plain fields, so only values other than zero are set below.
    TAPStream *pt = new (std::nothrow) TAPStream();
    if (pt == nullptr) {
        return nullptr;
    }
    if (!APRingAlloc(&pt->tRing, AP_RING_SIZE)) {
        delete pt;
        return nullptr;
    }
    pt->nPort = nPort;
    pt->nThreadId = -1;
    pt->bEnabled = 1;
    pt->dwRate = AP_INVALID_RATE;
    pt->dwChannels = AP_INVALID_CHANNELS;
    pt->dwBits = AP_INVALID_BITS;
    pt->nDevKind = AP_DEV_KIND_NONE;
    pt->wVolume = 65535;
    pt->dwStartDelay = AP_DEFAULT_DELAY_MS;
    pt->dwPreRoll = AP_DEFAULT_DELAY_MS;
    pt->dwMaxBufferMs = AP_UNSET_BUFFER_MS;
    pt->nLastFrameId = -1;
    return pt;
}

int APStreamInit(TAPStream *pt, int bUnlimited)
{
    if (pt->hThread != nullptr) {
        return AP_OK;
    }
    pt->nBufferValue = 0;
    {
        CAutoLock tGuard(&pt->cStreamLock);
        APRingReset(&pt->tRing);
        pt->dwPreRoll = pt->dwStartDelay;
        // The limit applies only if APStreamSetDelay has not set one. Once stored it stays: a
        // later start with bUnlimited set still has 560.
        if (pt->dwMaxBufferMs == AP_UNSET_BUFFER_MS && bUnlimited == 0) {
            pt->dwMaxBufferMs = AP_LIMITED_BUFFER_MS;
        }
        pt->bQuit = 1; // the thread clears it once it runs
    }
    uint32_t dwTid = 0;
    ULX_TASK_HANDLE h = UlxTaskCreate(AudPlayTask, 0, kPlayTaskPriority, pt, &dwTid);
    if (h == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, AP_LOG_MODULE, "[%d]create AudPlayTask failed", pt->nPort);
        return AP_ERR_THREAD;
    }
    pt->hThread = h;
    pt->nThreadId = dwTid;
    // Waiting until the thread has cleared bQuit keeps a late start from wiping out the quit
    // request of an APStreamDelete that follows at once. The lock is released before each sleep so
    // that the thread can take it.
    for (;;) {
        {
            CAutoLock tGuard(&pt->cStreamLock);
            if (pt->bQuit == 0) {
                break;
            }
        }
        UlxOsSleep(kStartPollMs);
    }
    pt->bPlaying = 1;
    CAutoLock tGuard(&pt->cDevLock);
    pt->bEos = 0;
    return AP_OK;
}

// Must not be called on the play thread, which would then wait for itself without end. Calling it
// on a stopped stream does nothing more than log.
int APStreamDelete(TAPStream *pt)
{
    pt->bPlaying = 0;
    if (pt->hThread == nullptr) {
        RdxPrintLog(RDX_LOG_INFO, AP_LOG_MODULE, "astream delete once");
        return AP_OK;
    }
    RdxPrintLog(RDX_LOG_INFO, AP_LOG_MODULE, "start quit AudPlayTask,port:%d,stream:%p", pt->nPort,
                static_cast<void *>(pt));
    {
        CAutoLock tGuard(&pt->cStreamLock);
        pt->bQuit = 1;
    }
    // The stream lock has to be free here, since the thread reads bQuit under it.
    UlxOsThreadWait(pt->hThread, ULX_WAIT_FOREVER);
    UlxOsThreadClose(pt->hThread);
    pt->hThread = nullptr;
    pt->nThreadId = -1;
    RdxPrintLog(RDX_LOG_INFO, AP_LOG_MODULE, "end quit AudPlayTask,port:%d,stream:%p", pt->nPort,
                static_cast<void *>(pt));
    {
        CAutoLock tGuard(&pt->cDevLock);
        // Freed only after the thread has ended, so nothing is still writing to the device. The
        // device set is dropped too, and the next start has to choose one.
        FreeDevice(pt);
        pt->ptOps = nullptr;
    }
    CAutoLock tGuard(&pt->cStreamLock);
    // Only the bytes are cleared; the next APStreamInit resets the indexes.
    memset(pt->tRing.pbyData, 0, pt->tRing.dwSize);
    return AP_OK;
}

void APStreamFree(TAPStream *pt)
{
    if (pt == nullptr) {
        return;
    }
    if (pt->bPlaying || pt->hThread != nullptr) {
        APStreamDelete(pt);
    }
    {
        // This covers a device chosen while no thread was running. The inner scope releases the
        // lock before delete destroys it.
        CAutoLock tGuard(&pt->cDevLock);
        FreeDevice(pt);
    }
    APRingRelease(&pt->tRing);
    delete pt;
}

int APStreamInputFrame(TAPStream *pt, const __tVXFrameInfo *ptFrame)
{
    if (ptFrame == nullptr || ptFrame->pData == nullptr) {
        return AP_ERR_NULL;
    }
    const uint32_t dwLen = ptFrame->dwDataLen;
    const uint32_t dwChannels = ptFrame->wFrameRate;
    const uint32_t dwBits = ptFrame->wWidth;
    const uint32_t dwRate = ptFrame->wHeight;
    const uint32_t dwSample = APSampleBytes(dwBits, dwChannels);
    // Frames shorter than 2 ms are refused: at 8000 Hz with 2-byte samples, 32 bytes pass and 30
    // bytes come to 1 ms. The zero tests stand first to protect the divisions.
    if (dwLen > AP_MAX_FRAME_LEN || dwSample == 0 || dwRate == 0 ||
        static_cast<uint64_t>(dwLen) * 1000 / dwSample / dwRate < 2) {
        APLogFrame(RDX_LOG_ERROR, "frame size error", pt->nPort, ptFrame);
        return AP_ERR_PARAM;
    }
    if (dwLen % dwSample != 0) {
        APLogFrame(RDX_LOG_ERROR, "frame len error", pt->nPort, ptFrame);
        return AP_ERR_PARAM;
    }
    const uint32_t dwFrameMs = static_cast<uint32_t>(static_cast<uint64_t>(dwLen) * 1000 / dwSample / dwRate);
    {
        CAutoLock tGuard(&pt->cStreamLock);
        if (!pt->bEnabled) {
            return AP_ERR_DISABLED;
        }
        APLogFrame(RDX_LOG_DEBUG, "Aud Player Input A Frame", pt->nPort, ptFrame);
        // Bytes held in the old format would be played wrongly in the new one, so a change empties
        // the ring.
        if (dwChannels != pt->dwChannels || dwBits != pt->dwBits || dwRate != pt->dwRate) {
            pt->dwChannels = dwChannels;
            pt->dwBits = dwBits;
            pt->dwRate = dwRate;
            APRingReset(&pt->tRing);
        }
        const uint32_t dwHeldMs = HeldMs(pt);
        RdxPrintLog(RDX_LOG_INFO, AP_LOG_MODULE, "Audio player buffer timeall:%d", dwHeldMs);
        // Drops the oldest sound until about 60 ms are left, then queues the new frame. With a
        // limit of 560, 540 ms held and a 20 ms frame, 480 ms go and 80 ms remain after the write.
        // At 60 ms or less nothing is dropped, and the frame still goes in if it fits.
        if (APRingRoom(&pt->tRing) < dwLen || dwFrameMs + dwHeldMs >= pt->dwMaxBufferMs) {
            if (dwHeldMs > 60) {
                // Whole sample frames only, so that every later sample keeps its place.
                uint32_t dwDrop = APStreamMsBytes(dwHeldMs - 60, dwRate, dwChannels, dwBits);
                // 3 ms of 16-bit stereo at 44100 Hz is 529 bytes after rounding; with 4-byte
                // sample frames this makes it 528.
                dwDrop -= dwDrop % dwSample;
                APRingRead(&pt->tRing, nullptr, dwDrop);
            }
            RdxPrintLog(RDX_LOG_INFO, AP_LOG_MODULE,
                        "[%d]Audio Player Stream:%x recv buf is full.Buf free len:%d,frame len:%d,iFrameTimeAll:%d,"
                        "uiMaxBufTimeLen:%d",
                        pt->nPort, static_cast<unsigned>(reinterpret_cast<uintptr_t>(pt)), APRingRoom(&pt->tRing),
                        dwLen, dwHeldMs, pt->dwMaxBufferMs);
        }
        if (!APRingWrite(&pt->tRing, ptFrame->pData, dwLen)) {
            return AP_ERR_PARAM;
        }
        pt->dwInputFrames++;
        RdxPrintLog(RDX_LOG_DEBUG, AP_LOG_MODULE, "[%d]input a frame,size:%d,input data count:%d!", pt->nPort, dwLen,
                    pt->dwInputFrames);
        // Still under the stream lock, so that the play thread cannot play
        // this frame on the old clock; the play thread never holds both locks.
        SetClockFromFrame(pt, ptFrame);
    }
    return AP_OK;
}

int APStreamSetDevKind(TAPStream *pt, int nKind, const char *szName)
{
    const TAPDevOps *ptOps = nKind == AP_DEV_WAVEOUT  ? &g_tAPWinmmOps
                             : nKind == AP_DEV_DSOUND ? &g_tAPDSoundOps
                                                      : nullptr;
    // An unknown kind is refused before the present device is touched.
    if (ptOps == nullptr) {
        return AP_ERR_PARAM;
    }
    CAutoLock tGuard(&pt->cDevLock);
    return CreateDevice(pt, ptOps, nKind, szName);
}

int APStreamSetDevOps(TAPStream *pt, const TAPDevOps *ptOps, int nKind)
{
    if (ptOps == nullptr) {
        return AP_ERR_NULL;
    }
    CAutoLock tGuard(&pt->cDevLock);
    return CreateDevice(pt, ptOps, nKind, nullptr);
}

int APStreamGetDevKind(TAPStream *pt)
{
    CAutoLock tGuard(&pt->cDevLock);
    return pt->nDevKind;
}

// Switching off frees the device but keeps its kind, set and name for switching on again. The ring
// is emptied both ways, so old sound is not heard later. The two locks are taken one after the
// other, not nested.
int APStreamEnableOutput(TAPStream *pt, int bEnable)
{
    {
        CAutoLock tGuard(&pt->cStreamLock);
        if ((bEnable != 0) == (pt->bEnabled != 0)) {
            return AP_ERR_PARAM;
        }
        pt->bEnabled = bEnable != 0;
        APRingReset(&pt->tRing);
    }
    CAutoLock tGuard(&pt->cDevLock);
    if (!bEnable) {
        FreeDevice(pt);
        return AP_OK;
    }
    if (pt->ptOps == nullptr) {
        return AP_OK; // no device was chosen yet
    }
    // The output it had before, not the default one.
    return CreateDevice(pt, pt->ptOps, pt->nDevKind, pt->achDevName);
}

int APStreamOutputEnabled(TAPStream *pt)
{
    CAutoLock tGuard(&pt->cStreamLock);
    return pt->bEnabled;
}

int APStreamSetVolume(TAPStream *pt, uint16_t wVolume)
{
    CAutoLock tGuard(&pt->cDevLock);
    if (pt->pDev == nullptr || pt->ptOps == nullptr) {
        return AP_ERR_NULL;
    }
    const int nRet = pt->ptOps->pfControl(pt->pDev, AP_CTRL_VOLUME, wVolume);
    // Stored even when the device reports an error, so the next device made starts with this
    // level.
    pt->wVolume = wVolume;
    return nRet;
}

int APStreamGetVolume(TAPStream *pt, uint16_t *pwVolume)
{
    if (pwVolume == nullptr) {
        return AP_ERR_NULL;
    }
    CAutoLock tGuard(&pt->cDevLock);
    if (pt->pDev == nullptr || pt->ptOps == nullptr) {
        return AP_ERR_NULL;
    }
    int nValue = 0;
    const int nRet = pt->ptOps->pfQuery(pt->pDev, AP_QUERY_VOLUME, &nValue);
    if (nRet == AP_ERR_DEVICE) {
        *pwVolume = pt->wVolume; // the buffer that holds it is not made yet
        return AP_OK;
    }
    if (nRet == AP_OK) {
        *pwVolume = static_cast<uint16_t>(nValue);
    }
    return nRet;
}

uint32_t APStreamBufferedMs(TAPStream *pt)
{
    CAutoLock tGuard(&pt->cStreamLock);
    return HeldMs(pt);
}

uint32_t APStreamHeldBytes(TAPStream *pt)
{
    CAutoLock tGuard(&pt->cStreamLock);
    return APRingHeld(&pt->tRing);
}

int APStreamSetDelay(TAPStream *pt, uint32_t dwStartDelay, uint32_t dwMaxBufferMs)
{
    // The buffer limit must be above the start delay: 200 with 200 is refused, 200 with 201 is
    // accepted.
    if (dwStartDelay > AP_MAX_START_DELAY_MS || dwStartDelay >= dwMaxBufferMs) {
        return AP_ERR_PARAM;
    }
    CAutoLock tGuard(&pt->cStreamLock);
    pt->dwStartDelay = dwStartDelay;
    pt->dwPreRoll = dwStartDelay;
    pt->dwMaxBufferMs = dwMaxBufferMs;
    return AP_OK;
}

uint32_t APStreamGetDelay(TAPStream *pt)
{
    CAutoLock tGuard(&pt->cStreamLock);
    return pt->dwStartDelay;
}

void APStreamSetBufferValue(TAPStream *pt, int nValue)
{
    pt->nBufferValue = nValue;
}

// Callback and context change under one lock, so the thread cannot pair a new function with an old
// context. The next frame accepted sets the cleared clock.
void APStreamSetClockCB(TAPStream *pt, PFAPClockCB pfClock, void *pContext)
{
    CAutoLock tGuard(&pt->cDevLock);
    pt->pfClock = pfClock;
    pt->pClockContext = pContext;
    pt->qwClockBase = 0;
    pt->qwClockSamples = 0;
}

uint64_t APStreamGetClock(TAPStream *pt)
{
    CAutoLock tGuard(&pt->cDevLock);
    return StreamClock(pt);
}

void APStreamSetEosCB(TAPStream *pt, PFAPEosCB pfEos, void *pContext)
{
    CAutoLock tGuard(&pt->cDevLock);
    pt->pfEos = pfEos;
    pt->pEosContext = pContext;
}

int APStreamSetAecCB(TAPStream *pt, PFAPAecCB pfAec, void *pContext)
{
    if (pfAec == nullptr) {
        return AP_ERR_NULL;
    }
    CAutoLock tGuard(&pt->cDevLock);
    pt->pfAec = pfAec;
    pt->pAecContext = pContext;
    return AP_OK;
}

void APStreamSetEos(TAPStream *pt)
{
    CAutoLock tGuard(&pt->cDevLock);
    pt->bEos = 1;
}

void APStreamSetPause(TAPStream *pt, int bPause)
{
    CAutoLock tGuard(&pt->cStreamLock);
    pt->bPause = bPause != 0;
}

// The format and clock stay as they were, so a following frame with the next id does not set the
// clock again.
void APStreamResetBuf(TAPStream *pt)
{
    CAutoLock tGuard(&pt->cStreamLock);
    APRingReset(&pt->tRing);
}

int APStreamSavePcm(TAPStream *pt, const char *szFile)
{
    CAutoLock tGuard(&pt->cDevLock);
    if (pt->pDev == nullptr || pt->ptOps == nullptr) {
        return AP_ERR_NULL;
    }
    // The control call takes an integer, so the file name pointer travels as intptr_t. It needs an
    // existing device.
    return pt->ptOps->pfControl(pt->pDev, AP_CTRL_DUMP, reinterpret_cast<intptr_t>(szFile));
}

void APStreamSetSleep(TAPStream *pt, PFAPSleep pfSleep, void *pContext)
{
    CAutoLock tGuard(&pt->cStreamLock);
    pt->pfSleep = pfSleep;
    pt->pSleepContext = pContext;
}
