// The DirectSound role on the audio-device layer: the output is found by its
// name text through the engine's sound binding (empty: the default), opened
// when the play thread sets a format, written two frames ahead of what plays
// in a buffer of six, with its volume as an attenuation and a PCM dump.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <new>

#include "audio/play/apdevices.h"
#include "audiodev.h"
#include "rdxdllmanage.h"
#include "rdxlock.h"
#include "rdxlog.h"
#include "ulx/ulxos.h"

namespace {

// Plays PCM through one named output, behind the operations table that the play stream calls.
// Creating a record only stores the name and volume; the format control opens the output, and a
// write before that is refused. A write waits for room in the queue, hands the frame on and copies
// it to the dump if one is open. Write, control, query and free take the record's lock, and the
// helpers they call rely on it being held. When the layer reports the output gone, the device is
// closed and has to be given a format again.
const uint32_t kDsFramesPerBuffer = 6;
// Counted in frames of the set format: with 1920-byte frames a write goes ahead once 3840 bytes or
// fewer are queued.
const uint32_t kDsFramesAhead = 2;
const uint32_t kDsWaitMs = 10;
// Timeouts in a row that are simply answered as busy; from the 11th on, the device state is
// checked too.
const uint32_t kDsTimeoutsBeforeCheck = 10;
const size_t kDsNameLen = 256;

// One output and its state, guarded by cLock. The record owns pDevice and pfDump. While bBuffer is
// 0, tFormat holds the invalid format, which is what makes the next format set open the output.
struct TAPDSoundDev {
    int nPort;
    CRdxLock cLock;
    uint32_t dwThreadId; // kept for the control code; the layer calls nobody back
    TAudDevOut *pDevice;
    int bBuffer; // the device took the format
    char achName[kDsNameLen];
    uint16_t wVolume;
    TAPDevFormat tFormat;
    uint32_t dwFramesPerBuffer;
    uint32_t dwTimeouts;
    int bPlaying;
    FILE *pfDump;
};

// Differs from what a caller sets, so the comparison in the format control fails and an open is
// tried.
const TAPDevFormat kDsInvalidFormat = {AP_INVALID_RATE, AP_INVALID_CHANNELS, AP_INVALID_BITS, 0};

// Safe to repeat: a null device is skipped. The name, volume and dump stay, so a later open finds
// the same output and restores its volume.
void WinDSoundDevClose(TAPDSoundDev *pt)
{
    if (pt->pDevice != nullptr) {
        AudDevOutClose(pt->pDevice);
        pt->pDevice = nullptr;
    }
    pt->bBuffer = 0;
    pt->bPlaying = 0;
    pt->dwTimeouts = 0;
}

// Sets a value that differs from the target first, then the target, so the second call is a real
// change even if the output already had that attenuation. Volume 32768 goes to -10000 and then
// -602; volume 0, whose target is -10000, goes through -1000. A failure of the first step is only
// logged; the result is that of the second.
int WinDSoundDevVolume(TAPDSoundDev *pt, uint32_t dwVolume)
{
    const int32_t nAtt = APDSoundAttenuation(dwVolume);
    int nRet = AudDevOutSetAttenuation(pt->pDevice, nAtt == -10000 ? -1000 : -10000);
    if (nRet != AUDDEV_OK) {
        RdxPrintLog(RDX_LOG_ERROR, AP_LOG_MODULE, "[%d]<%s>[L%d] SetVolume mute failed  %d", pt->nPort,
                    "WinDSoundDevVolume", __LINE__, nRet);
    }
    nRet = AudDevOutSetAttenuation(pt->pDevice, nAtt);
    if (nRet != AUDDEV_OK) {
        RdxPrintLog(RDX_LOG_ERROR, AP_LOG_MODULE, "[%d]<%s>[L%d] SetVolume fail %d", pt->nPort, "WinDSoundDevVolume",
                    __LINE__, nRet);
    }
    return nRet;
}

// Every output is compared; the first of the record's name is taken.
int DSEnumCallback(const char *szGuidText, const char *szDescription, void *pContext)
{
    TAPDSoundDev *pt = static_cast<TAPDSoundDev *>(pContext);
    const char *szText = szGuidText != nullptr ? szGuidText : "";
    RdxPrintLog(RDX_LOG_DEBUG, AP_LOG_MODULE, "[%d]<%s>cmp:%s : %s :", pt->nPort, "DSEnumCallback", szText,
                pt->achName);
    (void)szDescription;
    // The null test keeps a second output of the same name from replacing, and so leaking, the one
    // already opened. If creating fails, pDevice stays null and a later match may still be taken.
    if (pt->pDevice == nullptr && strcmp(szText, pt->achName) == 0) {
        void *pDevice = nullptr;
        const int nRet = DirectSound_Create(szText, &pDevice, nullptr);
        if (nRet != 0 || pDevice == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, AP_LOG_MODULE, "[%d]<%s>[L%d] DirectSoundCreate() ERR, ret is 0x%x", pt->nPort,
                        "DSEnumCallback", __LINE__, nRet);
        } else {
            pt->pDevice = static_cast<TAudDevOut *>(pDevice);
        }
    }
    // Nonzero keeps the enumeration going, also after a match.
    return 1;
}

// Finds the output if none is held, then gives it the format. It leaves tFormat to the caller, and
// any failure ends with the device closed, so no half-opened state remains.
int WinDSoundDevOpen(TAPDSoundDev *pt, const TAPDevFormat &tFormat)
{
    if (pt->bBuffer) {
        return AP_OK;
    }
    if (pt->pDevice == nullptr) {
        // Runs DSEnumCallback on the outputs before it returns; the callback's only result is
        // pDevice, which is tested next.
        DirectSound_Enumerate(reinterpret_cast<void *>(DSEnumCallback), pt);
    }
    if (pt->pDevice == nullptr) {
        WinDSoundDevClose(pt);
        return AP_ERR_NO_DSOUND_DEVICE;
    }
    const TAudDevFormat tDev = {tFormat.dwRate, static_cast<uint16_t>(tFormat.dwChannels),
                                static_cast<uint16_t>(tFormat.dwBits)};
    const int nRet = AudDevOutSetFormat(pt->pDevice, &tDev);
    if (nRet != AUDDEV_OK) {
        RdxPrintLog(RDX_LOG_ERROR, AP_LOG_MODULE, "[%d]<%s>[L%d] CreateSoundBuffer() ERR, ret is %d", pt->nPort,
                    "WinDSoundDevOpen", __LINE__, nRet);
        WinDSoundDevClose(pt);
        return AP_ERR_DEVICE;
    }
    pt->bBuffer = 1;
    // Applies the volume stored at creation or set while the output was closed. Its result is
    // ignored: an output whose volume fails still plays.
    WinDSoundDevVolume(pt, pt->wVolume);
    pt->bPlaying = 1;
    return AP_OK;
}

// The output went away: closed, and opened again by the next format set.
int WinDSoundDevFailed(TAPDSoundDev *pt, int nLayerRet)
{
    // Read before the close, which sets the counter to 0, so that the log shows the real count.
    const uint32_t dwTimeouts = pt->dwTimeouts;
    WinDSoundDevClose(pt);
    // Without this, setting the same format again would count as unchanged and the output would
    // stay closed.
    pt->tFormat = kDsInvalidFormat;
    RdxPrintLog(RDX_LOG_ERROR, AP_LOG_MODULE, "[%d]<%s> dsound %d failed. mmReturn = %d", pt->nPort, "WinDSoundDevPlay",
                dwTimeouts, nLayerRet);
    return AP_DEV_NONE;
}

// The frame goes in two frames ahead of the play position: it waits, for
// 10 ms at most, until no more than two frames are queued before it.
int WinDSoundDevWaitSlot(TAPDSoundDev *pt)
{
    // At least 1, since it is the divisor below.
    const uint32_t dwFrame = pt->tFormat.dwFrameLen > 0 ? pt->tFormat.dwFrameLen : 1;
    const uint32_t dwAhead = kDsFramesAhead * dwFrame;
    uint32_t dwWaited = 0;
    for (;;) {
        uint32_t dwQueued = 0;
        const int nRet = AudDevOutQueued(pt->pDevice, &dwQueued);
        if (nRet != AUDDEV_OK || dwQueued <= dwAhead) {
            return nRet;
        }
        // Tested after the queue, so room that appears during the last sleep is still used.
        if (dwWaited >= kDsWaitMs) {
            return AUDDEV_TIMEOUT;
        }
        // As long as the excess takes to play, so the thread wakes about once a frame.
        const uint32_t dwExcessMs = static_cast<uint32_t>((dwQueued - dwAhead) * 10ull / dwFrame) + 1;
        // Takes a frame as 10 ms. With 1920-byte frames and 4800 bytes queued, the excess over
        // 3840 is 960 bytes, which gives 5 + 1 = 6 ms. If the queue is still too long after that,
        // the next step is capped at the 4 ms left.
        const uint32_t dwStep = dwExcessMs < kDsWaitMs - dwWaited ? dwExcessMs : kDsWaitMs - dwWaited;
        UlxOsSleep(dwStep);
        dwWaited += dwStep;
    }
}

int DsCreate(void **ppDev, uint32_t dwThreadId, const char *szName, uint16_t wVolume, int nPort)
{
    if (ppDev == nullptr) {
        return AP_ERR_NULL;
    }
    // The parentheses zero the plain members before the lock is constructed, so the device, flags,
    // counter and dump start out null or 0.
    TAPDSoundDev *pt = new (std::nothrow) TAPDSoundDev();
    if (pt == nullptr) {
        return AP_ERR_NO_MEMORY;
    }
    pt->nPort = nPort;
    pt->dwThreadId = dwThreadId;
    if (szName != nullptr) {
        // Cut to 255 characters. A longer name would then no longer equal the output's text in the
        // enumeration.
        snprintf(pt->achName, sizeof(pt->achName), "%s", szName);
    }
    pt->wVolume = wVolume;
    pt->tFormat = kDsInvalidFormat;
    pt->dwFramesPerBuffer = kDsFramesPerBuffer;
    *ppDev = pt;
    return AP_OK;
}

void DsFree(void *pDev)
{
    TAPDSoundDev *pt = static_cast<TAPDSoundDev *>(pDev);
    if (pt == nullptr) {
        return;
    }
    {
        // The inner block releases the lock before the delete; the guard would otherwise unlock a
        // member of a record already freed.
        CAutoLock tGuard(&pt->cLock);
        WinDSoundDevClose(pt);
        if (pt->pfDump != nullptr) {
            fclose(pt->pfDump);
            pt->pfDump = nullptr;
        }
    }
    delete pt;
}

// Writes one frame or says why not: busy means the same frame can be tried again, AP_DEV_NONE that
// a format must be set first. The lock is held during the wait, so a volume change or query can be
// held up for about 10 ms.
int WinDSoundDevPlay(void *pDev, const uint8_t *pbyPcm, uint32_t dwLen)
{
    TAPDSoundDev *pt = static_cast<TAPDSoundDev *>(pDev);
    if (pt == nullptr) {
        return AP_ERR_NULL;
    }
    CAutoLock tGuard(&pt->cLock);
    if (!pt->bBuffer) {
        RdxPrintLog(RDX_LOG_DEBUG, AP_LOG_MODULE, "[%d]WinDSoundDevPlay device = NULL:%d", pt->nPort, AP_DEV_NONE);
        return AP_DEV_NONE;
    }
    if (!pt->bPlaying) {
        RdxPrintLog(RDX_LOG_DEBUG, AP_LOG_MODULE, "[%d]WinDSoundDevPlay un Open:%d", pt->nPort, AP_DEV_FULL);
        return AP_DEV_FULL;
    }
    const int nWait = WinDSoundDevWaitSlot(pt);
    if (nWait == AUDDEV_TIMEOUT) {
        // A full queue alone does not tell a slow output from a lost one. After ten timeouts in a
        // row, about 100 ms, the drain state is asked just to see whether the device still
        // answers.
        if (++pt->dwTimeouts > kDsTimeoutsBeforeCheck) {
            int nState = 0;
            const int nCheck = AudDevOutDrainState(pt->pDevice, &nState);
            if (nCheck != AUDDEV_OK) {
                return WinDSoundDevFailed(pt, nCheck);
            }
        }
        RdxPrintLog(RDX_LOG_INFO, AP_LOG_MODULE, "[%d]<%s> dsound play timeout %d", pt->nPort, "WinDSoundDevPlay",
                    pt->dwTimeouts);
        return AP_DEV_BUSY;
    }
    if (nWait != AUDDEV_OK) {
        return WinDSoundDevFailed(pt, nWait);
    }
    // Only an unbroken run of timeouts counts.
    pt->dwTimeouts = 0;
    const int nRet = AudDevOutWrite(pt->pDevice, pbyPcm, dwLen);
    // These three answers mean the output is gone, so it is closed; other errors below leave it
    // open.
    if (nRet == AUDDEV_NOT_STARTED || nRet == AUDDEV_ERR_NO_DEVICE || nRet == AUDDEV_ERR_IO) {
        return WinDSoundDevFailed(pt, nRet);
    }
    if (nRet != AUDDEV_OK) {
        RdxPrintLog(RDX_LOG_ERROR, AP_LOG_MODULE, "[%d]<%s> ERR  %d", pt->nPort, "WinDSoundDevPlay", nRet);
        // A frame that does not fit the format would fail every try.
        return nRet == AUDDEV_ERR_ARG ? AP_ERR_PARAM : AP_DEV_BUSY;
    }
    // Reached only after a successful write, so refused frames are not in the dump and a retried
    // one appears once.
    if (pt->pfDump != nullptr) {
        if (pbyPcm != nullptr) {
            fwrite(pbyPcm, 1, dwLen, pt->pfDump);
        } else {
            // Silence is the midpoint 0x80 for unsigned 8-bit samples and 0 for wider signed ones.
            // Writing it keeps the dump as long as what was played.
            const uint8_t bySilence = pt->tFormat.dwBits == 8 ? 0x80 : 0;
            for (uint32_t i = 0; i < dwLen; i++) {
                fputc(bySilence, pt->pfDump);
            }
        }
    }
    return AP_OK;
}

int WinDSoundDevIOCtrl(void *pDev, int nCode, intptr_t nArg)
{
    TAPDSoundDev *pt = static_cast<TAPDSoundDev *>(pDev);
    if (pt == nullptr) {
        return AP_ERR_NULL;
    }
    CAutoLock tGuard(&pt->cLock);
    switch (nCode) {
    case AP_CTRL_VOLUME: {
        const uint16_t wVolume = static_cast<uint16_t>(nArg);
        // An unchanged volume is skipped, which also spares the output the step through another
        // attenuation.
        if (wVolume != pt->wVolume) {
            pt->wVolume = wVolume;
            if (pt->bBuffer) {
                WinDSoundDevVolume(pt, wVolume);
            }
        }
        return AP_OK;
    }
    case AP_CTRL_THREAD:
        pt->dwThreadId = static_cast<uint32_t>(nArg);
        return AP_OK;
    case AP_CTRL_FORMAT: {
        const TAPDevFormat *ptFormat = reinterpret_cast<const TAPDevFormat *>(nArg);
        if (ptFormat == nullptr) {
            return AP_ERR_NULL;
        }
        // The frame length counts too: a new one at the same rate, channels and width reopens the
        // output.
        if (APSameFormat(*ptFormat, pt->tFormat)) {
            return AP_OK;
        }
        // Needed before the open, which returns at once while bBuffer is set and would leave the
        // old format in use.
        WinDSoundDevClose(pt);
        const int nRet = WinDSoundDevOpen(pt, *ptFormat);
        RdxPrintLog(RDX_LOG_WARN, AP_LOG_MODULE, "[%d]set param,chn:%d,bw:%d,sample:%d,framelen:%d,ret:%d", pt->nPort,
                    ptFormat->dwChannels, ptFormat->dwBits, ptFormat->dwRate, ptFormat->dwFrameLen, nRet);
        // Stored only after success; after a failure the same format can be tried again.
        pt->tFormat = nRet == AP_OK ? *ptFormat : kDsInvalidFormat;
        return nRet;
    }
    case AP_CTRL_DUMP: {
        const char *szFile = reinterpret_cast<const char *>(nArg);
        // Closing first makes one path serve both stopping and switching to another file. The file
        // is raw PCM without a header.
        if (pt->pfDump != nullptr) {
            fclose(pt->pfDump);
            pt->pfDump = nullptr;
        }
        if (szFile == nullptr) {
            return AP_OK;
        }
        pt->pfDump = fopen(szFile, "wb");
        if (pt->pfDump == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, AP_LOG_MODULE, "[%d]<%s> open %s failed", pt->nPort, "WinDSoundDevIOCtrl",
                        szFile);
            return AP_ERR_PARAM;
        }
        return AP_OK;
    }
    default:
        return AP_ERR_NO_DEVICE_OPS;
    }
}

int WinDSoundDevQuery(void *pDev, int nCode, int *pnValue)
{
    TAPDSoundDev *pt = static_cast<TAPDSoundDev *>(pDev);
    if (pt == nullptr || pnValue == nullptr) {
        return AP_ERR_NULL;
    }
    CAutoLock tGuard(&pt->cLock);
    // Applies to every code, the stored volume included: a closed device answers no query.
    if (!pt->bBuffer) {
        return AP_ERR_DEVICE;
    }
    switch (nCode) {
    case AP_QUERY_VOLUME: *pnValue = pt->wVolume; return AP_OK;
    case AP_QUERY_DRAIN: {
        int nState = 0;
        const int nRet = AudDevOutDrainState(pt->pDevice, &nState);
        if (nRet != AUDDEV_OK) {
            // Only reported here; the device stays open and the write path does the closing.
            return AP_DEV_NONE;
        }
        *pnValue = nState;
        return AP_OK;
    }
    default: return APQueryFormat(pt->tFormat, nCode, pnValue) ? AP_OK : AP_ERR_NO_DEVICE_OPS;
    }
}

} // namespace

// Computes 2000 * log10(volume / 65535), cut toward zero: 32768 gives -602 and 6553 gives -2000.
// Volume 0 is handled apart because its logarithm has no finite value. Volume 1 gives -9632, so
// only 0 reaches -10000.
int32_t APDSoundAttenuation(uint32_t dwVolume)
{
    if (dwVolume >= 65535) {
        return 0;
    }
    if (dwVolume == 0) {
        return -10000;
    }
    return static_cast<int32_t>(2000.0 * log10(dwVolume / 65535.0));
}

const TAPDevOps g_tAPDSoundOps = {DsCreate, DsFree, WinDSoundDevPlay, WinDSoundDevIOCtrl, WinDSoundDevQuery};
