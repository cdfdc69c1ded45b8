// The waveOut role on the audio-device layer: the default output, opened
// when the play thread sets a format, six frames of buffer in flight, the
// volume on both channels.
#include <new>

#include "audio/play/apdevices.h"
#include "audiodev.h"
#include "rdxlog.h"

namespace {

// pOut is owned here and is null while nothing is open; bOpened follows it. tFormat is what the
// open output was given, or kWinmmInvalidFormat when the next format set has to open one.
struct TAPWinmmDev {
    uint32_t dwThreadId; // kept for the control code; the layer calls nobody back
    TAudDevOut *pOut;
    uint16_t wLeftVolume;
    uint16_t wRightVolume;
    TAPDevFormat tFormat;
    int bOpened;
};

const TAPDevFormat kWinmmInvalidFormat = {AP_INVALID_RATE, AP_INVALID_CHANNELS, AP_INVALID_BITS, 0};

uint16_t WinmmVolume(const TAPWinmmDev *pt)
{
    // The sum is done in int, so two full volumes, 65535 + 65535, do not wrap before the halving.
    return static_cast<uint16_t>((pt->wLeftVolume + pt->wRightVolume) / 2);
}

void WinmmDevClose(TAPWinmmDev *pt)
{
    if (pt->pOut != nullptr) {
        AudDevOutClose(pt->pOut);
        pt->pOut = nullptr;
    }
    pt->bOpened = 0;
}

// The device dropped out: the next format set opens it again.
void WinmmDevLost(TAPWinmmDev *pt)
{
    WinmmDevClose(pt);
    // With the old format left in place, the next AP_CTRL_FORMAT would find it unchanged and
    // return without opening anything.
    pt->tFormat = kWinmmInvalidFormat;
}

// Closes the old output first, so a failure leaves none open. Storing or clearing tFormat is left
// to the caller.
int WinmmDevOpen(TAPWinmmDev *pt, const TAPDevFormat &tFormat)
{
    WinmmDevClose(pt);
    const TAudDevFormat tDev = {tFormat.dwRate, static_cast<uint16_t>(tFormat.dwChannels),
                                static_cast<uint16_t>(tFormat.dwBits)};
    const int nRet = AudDevOutOpen(nullptr, &tDev, &pt->pOut);
    if (nRet != AUDDEV_OK) {
        pt->pOut = nullptr;
        RdxPrintLog(RDX_LOG_ERROR, AP_LOG_MODULE, "waveOutOpen failed, retno=%ld!\n", static_cast<long>(nRet));
        return AP_ERR_DEVICE;
    }
    // The level belongs to the output just opened, so a volume set while nothing was open takes
    // effect here.
    AudDevOutSetLevel(pt->pOut, WinmmVolume(pt));
    pt->bOpened = 1;
    return AP_OK;
}

int WinmmCreate(void **ppDev, uint32_t dwThreadId, const char *szName, uint16_t wVolume, int nPort)
{
    (void)szName; // the wave mapper: always the default output
    (void)nPort;
    if (ppDev == nullptr) {
        return AP_ERR_NULL;
    }
    // The empty parentheses zero the members, so pOut starts null and bOpened 0. Nothing is opened
    // until the first AP_CTRL_FORMAT.
    TAPWinmmDev *pt = new (std::nothrow) TAPWinmmDev();
    if (pt == nullptr) {
        return AP_ERR_NO_MEMORY;
    }
    pt->dwThreadId = dwThreadId;
    pt->wLeftVolume = wVolume;
    pt->wRightVolume = wVolume;
    pt->tFormat = kWinmmInvalidFormat;
    *ppDev = pt;
    return AP_OK;
}

void WinmmFree(void *pDev)
{
    TAPWinmmDev *pt = static_cast<TAPWinmmDev *>(pDev);
    if (pt != nullptr) {
        WinmmDevClose(pt);
        delete pt;
    }
}

// Turns the layer's results into those APStreamWritePcm2Driver acts on: busy and full make it
// offer the frame again, anything else but AP_OK makes it give the frame up.
int WinmmDevPlay(void *pDev, const uint8_t *pbyPcm, uint32_t dwLen)
{
    TAPWinmmDev *pt = static_cast<TAPWinmmDev *>(pDev);
    if (pt == nullptr) {
        return AP_ERR_NULL;
    }
    if (pt->pOut == nullptr) {
        return AP_DEV_NONE;
    }
    const int nRet = AudDevOutWrite(pt->pOut, pbyPcm, dwLen);
    switch (nRet) {
    case AUDDEV_OK:
        RdxPrintLog(RDX_LOG_INFO, AP_LOG_MODULE, "Aud Player,Play a frame.FrameLen:%d\n", dwLen);
        return AP_OK;
    case AUDDEV_NO_ROOM:
        return AP_DEV_BUSY;
    case AUDDEV_ERR_ARG:
        return AP_ERR_PARAM;
    // The output is closed at once, so the retry that AP_DEV_FULL asks for finds pOut null and
    // ends with AP_DEV_NONE. The format set before the next frame opens the output again.
    case AUDDEV_NOT_STARTED:
        WinmmDevLost(pt);
        return AP_DEV_FULL;
    default:
        RdxPrintLog(RDX_LOG_ERROR, AP_LOG_MODULE, "waveOutWrite failed. mmReturn = %d\n", nRet);
        WinmmDevLost(pt);
        return AP_DEV_NONE;
    }
}

int WinmmDevIOCtrl(void *pDev, int nCode, intptr_t nArg)
{
    TAPWinmmDev *pt = static_cast<TAPWinmmDev *>(pDev);
    if (pt == nullptr) {
        return AP_ERR_NULL;
    }
    switch (nCode) {
    case AP_CTRL_VOLUME: {
        const uint16_t wVolume = static_cast<uint16_t>(nArg);
        // The play thread sends the volume with each frame, so an unchanged one stops here. While
        // nothing is open the value is only stored, and WinmmDevOpen applies it later.
        if (wVolume != pt->wLeftVolume || wVolume != pt->wRightVolume) {
            pt->wLeftVolume = wVolume;
            pt->wRightVolume = wVolume;
            if (pt->bOpened) {
                AudDevOutSetLevel(pt->pOut, wVolume);
                RdxPrintLog(RDX_LOG_INFO, AP_LOG_MODULE, "set volume:%d", wVolume);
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
        // The usual case, as the format also comes with each frame. Without this test the output
        // would be closed and opened again every 10 ms.
        if (APSameFormat(*ptFormat, pt->tFormat)) {
            return AP_OK;
        }
        const int nRet = WinmmDevOpen(pt, *ptFormat);
        RdxPrintLog(RDX_LOG_WARN, AP_LOG_MODULE, "set param,chn:%d,bw:%d,sample:%d,framelen:%d,ret:%d",
                    ptFormat->dwChannels, ptFormat->dwBits, ptFormat->dwRate, ptFormat->dwFrameLen, nRet);
        if (nRet != AP_OK) {
            RdxPrintLog(RDX_LOG_ERROR, AP_LOG_MODULE, "<%s> WinmmDevOpen fail: 0x%x", "WinmmDevIOCtrl", nRet);
            // WinmmDevOpen has already closed the previous output. If its format stayed, a return
            // to that format would look unchanged and nothing would be opened.
            pt->tFormat = kWinmmInvalidFormat;
            return nRet;
        }
        pt->tFormat = *ptFormat;
        return AP_OK;
    }
    default:
        return AP_ERR_PARAM;
    }
}

int WinmmDevQuery(void *pDev, int nCode, int *pnValue)
{
    const TAPWinmmDev *pt = static_cast<const TAPWinmmDev *>(pDev);
    if (pt == nullptr || pnValue == nullptr) {
        return AP_ERR_NULL;
    }
    switch (nCode) {
    case AP_QUERY_VOLUME: *pnValue = WinmmVolume(pt); return AP_OK;
    default:
        // The drain state among the codes it does not know.
        return APQueryFormat(pt->tFormat, nCode, pnValue) ? AP_OK : AP_ERR_PARAM;
    }
}

} // namespace

const TAPDevOps g_tAPWinmmOps = {WinmmCreate, WinmmFree, WinmmDevPlay, WinmmDevIOCtrl, WinmmDevQuery};
