// Opening and closing a capture stream, and the encoder's way back to the
// user.
#include "audio/capture/acstream.h"

#include <string.h>

#include "audio/encode/vxaeapi.h"
#include "rdxlog.h"
#include "ulx/ulxbase.h"

namespace {
// Builds a capture stream in the order encoder, thread, device and takes it down with the thread
// first, since the thread uses the other parts. The device comes last on opening because its
// creation needs the thread's id. tLock guards bQuit and pDevice; the switches and levels are
// atomics that ACStreamSetProcess writes without it. A failed open leaves standing what it has
// built so far, so ACStreamClose or the destructor must follow it.
const uint32_t kTaskPriority = 50; // the platform's highest thread priority
const uint32_t kStartPollMs = 10;
const int kAgcLevel = 3;
const int kSpeLevel = 1;

void EmptyFrame(TACapFrame *pt)
{
    pt->dwSampleRate = 0;
    pt->wChannels = 0;
    pt->wBitWidth = 0;
    pt->dwLength = 0;
}
} // namespace

// An nEncIndex of -1 means no encoder, as 0 counts as a valid index; together with the null thread
// handle it lets ACStreamClose run on a stream that was never opened.
TACStream::TACStream()
    : bDeviceReady(0), bSavePcm(0), pDevice(nullptr), dwFrameId(0), pfCallBack(nullptr), pContext(nullptr),
      hThread(nullptr), dwThreadId(0), bQuit(0), bAgcOn(1), nAgcLevel(kAgcLevel), nSpeLevel(kSpeLevel), bSpeOn(1),
      bAecOn(1), nEncIndex(-1), dwEncRate(0), wEncChannels(0), wEncBits(0), wEncBitrate(0), dwEncFrameLen(0),
      dwMediaType(AC_MEDIA_PCM), bMute(0), nVolume(AC_FULL_SCALE), bPlain(0), tCapDump("capproc.pcm"),
      tRenDump("renresample.pcm"), tEncDump("encproc.dat"), qwTimeStamp(0), pfSleep(nullptr), pSleepContext(nullptr), pGivenDevice(nullptr)
{
    EmptyFrame(&tCapFrame);
    EmptyFrame(&tRefFrame);
    EmptyFrame(&tEncFrame);
    EmptyFrame(&tCap16k);
    EmptyFrame(&tRef16k);
    EmptyFrame(&tLevelFrame);
}

TACStream::~TACStream()
{
    ACStreamClose(this);
    // Deletes a given device that no open has taken; a taken one is gone from this pointer and was
    // deleted by the close above.
    delete pGivenDevice;
}

void ACStreamSetProcess(TACStream *pt, int bSavePcm, int bAgcOn, int nAgcLevel, int bSpeOn, int nSpeLevel, int bAecOn)
{
    // The values are stored one by one without the lock, so a frame in progress may see some old
    // and some new ones.
    pt->bAgcOn = bAgcOn;
    pt->nAgcLevel = nAgcLevel;
    pt->bSpeOn = bSpeOn;
    pt->nSpeLevel = nSpeLevel;
    pt->bAecOn = bAecOn;
    pt->bSavePcm = bSavePcm;
    pt->tSpe.m_bDump = bSavePcm;
    pt->tAgc.m_bDump = bSavePcm;
    pt->tAec.m_bDump = bSavePcm;
}

void ACStreamSetSleep(TACStream *pt, PFACSleep pfSleep, void *pContext)
{
    pt->pfSleep = pfSleep;
    pt->pSleepContext = pContext;
}

int ACStreamOpen(const TACEncParam *ptParam, TACStream *pt, PFACCapCallBack pfCallBack, void *pContext,
                 const char *szCapDeviceId, const char *szRenDeviceId)
{
    pt->dwFrameId = 0;
    pt->qwTimeStamp = 0;
    EmptyFrame(&pt->tCapFrame);
    EmptyFrame(&pt->tRefFrame);
    pt->dwEncRate = ptParam->wHeight;
    pt->wEncBitrate = ptParam->wAudBitrate;
    pt->wEncChannels = ptParam->wFrameRate;
    pt->wEncBits = ptParam->wWidth;
    pt->dwEncFrameLen = ptParam->dwDataLen;
    pt->dwMediaType = ptParam->dwPicFormat;
    pt->bPlain = ptParam->dwDataKind == AC_KIND_PLAIN ? 1 : 0;
    // Opening puts the switches, levels, mute and volume back to their defaults, so calls that
    // change them must come after it.
    pt->bMute = 0;
    pt->nVolume = AC_FULL_SCALE;
    pt->bAgcOn = 1;
    pt->nAgcLevel = kAgcLevel;
    pt->bSpeOn = 1;
    pt->nSpeLevel = kSpeLevel;
    pt->bAecOn = 1;
    pt->bSavePcm = 0;
    pt->tSpe.m_bDump = 0;
    pt->tAgc.m_bDump = 0;
    pt->tAec.m_bDump = 0;
    pt->pfCallBack = pfCallBack;
    pt->pContext = pContext;

    if (pt->dwMediaType != AC_MEDIA_PCM) {
        int nRet = VXAE_IsStarted() ? AEMgrOpenAudio(&pt->nEncIndex) : VXAE_ERR_NOT_STARTED;
        if (nRet != 0) {
            // Keeps ACStreamClose from closing an encoder that was not opened.
            pt->nEncIndex = -1;
            RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "Open audio encoder failed: %d\n", nRet);
            return nRet;
        }
        nRet = AEMgrSetAudioCallBack(ACStreamEncCallBack, pt->nEncIndex, pt);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "set audio encoder callback failed: %d\n", nRet);
            return nRet;
        }
    }

    {
        CAutoLock tGuard(&pt->tLock);
        pt->bQuit = 1; // the thread clears it once it runs
    }
    uint32_t dwTid = 0;
    ULX_TASK_HANDLE h = UlxTaskCreate(AudCapTask, 0, kTaskPriority, pt, &dwTid);
    if (h == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "create AudCapTask failed\n");
        return AC_ERR_THREAD;
    }
    pt->hThread = h;
    pt->dwThreadId = dwTid;
    // Waits until the thread has cleared bQuit. Without this a quick close could set the flag
    // first, the thread would then wipe it, and the close would wait forever. The lock is let go
    // before each sleep so that the thread can take it.
    for (;;) {
        {
            CAutoLock tGuard(&pt->tLock);
            if (pt->bQuit == 0) {
                break;
            }
        }
        UlxOsSleep(kStartPollMs);
    }

    CAutoLock tGuard(&pt->tLock);
    CBaseAudioCapture *pDevice = pt->pGivenDevice;
    pt->pGivenDevice = nullptr;
    const int nRet = pDevice != nullptr ? 0
                                        : ACStreamCreateDevice(pt->dwThreadId, pt->wEncChannels, pt->wEncBits,
                                                               pt->bPlain, szCapDeviceId, szRenDeviceId, &pDevice);
    pt->pDevice = pDevice;
    if (nRet == 0) {
        // Until this is set the thread just polls; after a failed creation it goes on polling
        // until ACStreamClose.
        pt->bDeviceReady = 1;
    }
    return nRet;
}

int ACStreamClose(TACStream *pt)
{
    pt->bDeviceReady = 0;
    if (pt->hThread != nullptr) {
        {
            CAutoLock tGuard(&pt->tLock);
            pt->bQuit = 1;
        }
        // The lock must be free again by now, since the thread takes it to see bQuit. A callback
        // running on the capture thread must not close the stream: it would wait for its own
        // thread.
        UlxOsThreadWait(pt->hThread, ULX_WAIT_FOREVER);
        UlxOsThreadClose(pt->hThread);
        pt->hThread = nullptr;
        pt->dwThreadId = 0;
    }
    {
        CAutoLock tGuard(&pt->tLock);
        if (pt->pDevice != nullptr) {
            pt->pDevice->Close();
            delete pt->pDevice;
            pt->pDevice = nullptr;
        }
    }
    // Closed after the thread has ended, so no frame goes to a closed index. When the encoder
    // library is already stopped, only the index is forgotten.
    if (pt->nEncIndex >= 0) {
        if (VXAE_IsStarted()) {
            AEMgrCloseAudio(pt->nEncIndex);
        }
        pt->nEncIndex = -1;
    }
    pt->tCapDump.Close();
    pt->tRenDump.Close();
    pt->tEncDump.Close();
    pt->tSpe.Reset();
    pt->tAgc.Reset();
    pt->tAec.Reset();
    // Their handles and held samples belong to this session; the library may be gone before the next.
    for (CResample *p : {&pt->tEncResample, &pt->tCapResample, &pt->tRenderResample, &pt->tCapLevelResample,
                         &pt->tRenLevelResample}) {
        p->Close();
    }
    return 0;
}

void ACStreamEncCallBack(int nIndex, __tVXFrameInfo *pFrame, void *pContext)
{
    (void)nIndex;
    TACStream *pt = static_cast<TACStream *>(pContext);
    if (pFrame == nullptr || pt == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "get a invalid encoded frame");
        return;
    }
    // The user gets the media type chosen at open, whatever the encoder put in this field.
    pFrame->dwPicFormat = pt->dwMediaType;
    RdxPrintLog(RDX_LOG_DEBUG, AC_LOG_MODULE,
                "audenc callback frame type %d ,len %d, frameid %d, channel %d, sample rate %d, bitwidth %d\n",
                (int)pFrame->dwPicFormat, (int)pFrame->dwDataLen, (int)pFrame->nFrameID, pFrame->wFrameRate,
                pFrame->wHeight, pFrame->wWidth);
    if (pt->pfCallBack != nullptr) {
        pt->pfCallBack(pFrame, pt->pContext);
    }
}
