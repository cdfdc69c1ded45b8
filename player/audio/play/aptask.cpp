// The play thread: pre-roll, then one 10 ms frame at a time from the ring to
// the device, the audio clock and the end-of-stream drain.
#include <string.h>

#include <vector>

#include "audio/play/apstream.h"
#include "rdxlog.h"

namespace {

const uint32_t kIdleSleepMs = 5;
const uint32_t kFullSleepMs = 3;
const uint32_t kBusySleepMs = 1;
const uint32_t kDrainSleepMs = 10;
const int kDrainQueries = 10;

void TaskSleep(PFAPSleep pfSleep, void *pContext, uint32_t dwMs)
{
    // The hook takes the milliseconds first and its context last. Without one the thread really
    // sleeps through UlxOsSleep.
    if (pfSleep != nullptr) {
        pfSleep(dwMs, pContext);
    } else {
        UlxOsSleep(dwMs);
    }
}

// With the device lock held. The clock counts samples, so that a frame of
// 440 samples at 44100 Hz moves it by its 9.977 ms, not by 10.
void AdvanceClock(TAPStream *pt, uint32_t dwSamples, uint32_t dwRate)
{
    // A rate change turns the samples counted so far into milliseconds before the count restarts,
    // so the clock runs on without a jump. 48000 samples at 48000 Hz leave a base of 1000, and a
    // following frame of 440 samples at 44100 Hz reports 1009. The zero test keeps a stream that
    // has no rate yet from dividing by zero.
    if (pt->dwClockRate != dwRate) {
        pt->qwClockBase += pt->dwClockRate != 0 ? pt->qwClockSamples * 1000 / pt->dwClockRate : 0;
        pt->qwClockSamples = 0;
        pt->dwClockRate = dwRate;
    }
    pt->qwClockSamples += dwSamples;
    if (pt->pfClock != nullptr) {
        // The whole count is divided, not each frame, so the lost fractions do not add up: 100
        // frames of 440 samples at 44100 Hz give 997 ms, where adding 9 ms a frame would give 900.
        const uint64_t qwClock = pt->qwClockBase + pt->qwClockSamples * 1000 / dwRate;
        pt->pfClock(static_cast<uint32_t>(qwClock), static_cast<uint32_t>(qwClock >> 32), pt->pClockContext);
    }
}

// With the device lock held, after a null frame at the end of the stream.
void DrainAndReport(TAPStream *pt, PFAPSleep pfSleep, void *pSleepContext)
{
    int nLeft = 1;
    int i = 0;
    // Ten queries with 10 ms after each unfinished one bound the wait to about 100 ms.
    for (; i < kDrainQueries; i++) {
        const int nRet = pt->pDev != nullptr && pt->ptOps != nullptr
                             ? pt->ptOps->pfQuery(pt->pDev, AP_QUERY_DRAIN, &nLeft)
                             : AP_ERR_NULL;
        // A device that cannot answer the query ends the wait at once, and the end of the stream
        // is still reported below.
        if (nRet != AP_OK) {
            RdxPrintLog(RDX_LOG_INFO, AP_LOG_MODULE, "[%d]in apstream,audio stream end, get hw buffer left failed\n",
                        pt->nPort);
            break;
        }
        RdxPrintLog(RDX_LOG_DEBUG, AP_LOG_MODULE, "[%d]in apstream,audio stream end,try get hw buffers left %d\n",
                    pt->nPort, nLeft);
        if (nLeft == 0) {
            break;
        }
        TaskSleep(pfSleep, pSleepContext, kDrainSleepMs);
    }
    // Both breaks leave i below kDrainQueries, even on the tenth query, so equality means that the
    // buffers were still not empty after the last wait.
    if (i == kDrainQueries) {
        RdxPrintLog(RDX_LOG_WARN, AP_LOG_MODULE,
                    "[%d]in apstream,audio stream end,try get hw buffer timeout buffers %d\n", pt->nPort, nLeft);
    }
    // Reported after a finished drain, a failed query and a time-out alike, on the play thread
    // with the device lock held. Clearing bEos afterwards keeps the next idle pass from reporting
    // the same end again.
    if (pt->pfEos != nullptr) {
        pt->pfEos(pt->pEosContext);
    }
    pt->bEos = 0;
}

} // namespace

// Needs the device lock, and AudPlayTask calls it before each frame it plays. The format travels
// as a pointer inside the intptr_t argument, so a device that wants to keep it has to copy it
// during the call.
int APSetDevParam(TAPStream *pt, const TAPDevFormat *ptFormat)
{
    if (pt->pDev == nullptr || pt->ptOps == nullptr || pt->ptOps->pfWrite == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, AP_LOG_MODULE, "[%d]APSetDevParam ERR :%d", pt->nPort, AP_ERR_NO_DEVICE_OPS);
        return AP_ERR_NO_DEVICE_OPS;
    }
    const int nRet = pt->ptOps->pfControl(pt->pDev, AP_CTRL_FORMAT, reinterpret_cast<intptr_t>(ptFormat));
    if (nRet != AP_OK) {
        RdxPrintLog(RDX_LOG_ERROR, AP_LOG_MODULE, "[%d]APSetDevParam ERR :%d", pt->nPort, nRet);
    }
    // Sent whatever the format call returned, and its own result is dropped. As this happens for
    // each frame, a changed wVolume reaches the device with the next one.
    pt->ptOps->pfControl(pt->pDev, AP_CTRL_VOLUME, pt->wVolume);
    return nRet;
}

// Offers the same frame again until the device takes it, refuses it with a result other than full
// or busy, or the stream is told to quit. It takes cDevLock itself for each try, so the caller
// must not hold it.
void APStreamWritePcm2Driver(TAPStream *pt, const uint8_t *pbyFrame, const TAPDevFormat *ptFormat)
{
    PFAPSleep pfSleep;
    void *pSleepContext;
    {
        CAutoLock tGuard(&pt->cStreamLock);
        pfSleep = pt->pfSleep;
        pSleepContext = pt->pSleepContext;
    }
    int nRet = AP_OK;
    for (;;) {
        int bQuit;
        {
            // Looked at before each try, so a device that stays full or busy cannot hold up the
            // thread's exit. The stream lock is let go before the device lock is taken.
            CAutoLock tGuard(&pt->cStreamLock);
            bQuit = pt->bQuit;
        }
        if (bQuit) {
            RdxPrintLog(RDX_LOG_ERROR, AP_LOG_MODULE, "[%d]APStreamWritePcm2Driver :%d", pt->nPort, nRet);
            return;
        }
        // Locked by hand because the full and busy branches must let go before they sleep, which
        // gives other threads a turn at the device.
        pt->cDevLock.Lock();
        nRet = pt->pDev != nullptr && pt->ptOps != nullptr && pt->ptOps->pfWrite != nullptr
                   ? pt->ptOps->pfWrite(pt->pDev, pbyFrame, ptFormat->dwFrameLen)
                   : AP_DEV_NONE;
        if (nRet == AP_DEV_FULL) {
            pt->cDevLock.Unlock();
            TaskSleep(pfSleep, pSleepContext, kFullSleepMs);
            RdxPrintLog(RDX_LOG_ERROR, AP_LOG_MODULE, "[%d]APStreamWritePcm2Driver full :%d", pt->nPort, nRet);
            continue;
        }
        if (nRet == AP_DEV_BUSY) {
            pt->cDevLock.Unlock();
            TaskSleep(pfSleep, pSleepContext, kBusySleepMs);
            RdxPrintLog(RDX_LOG_INFO, AP_LOG_MODULE, "[%d]APStreamWritePcm2Driver busy  :%d", pt->nPort, nRet);
            continue;
        }
        if (nRet == AP_OK) {
            if (pt->pfAec != nullptr) {
                // The record carries sound in picture fields: channels in wFrameRate, bits in
                // wWidth, rate in wHeight. pData points into the play thread's own buffer, which
                // the next frame overwrites, so a callback that needs the samples later has to
                // copy them.
                __tVXFrameInfo tFrame;
                memset(&tFrame, 0, sizeof(tFrame));
                tFrame.pData = const_cast<uint8_t *>(pbyFrame);
                tFrame.dwDataLen = ptFormat->dwFrameLen;
                tFrame.dwDataKind = RDX_DATA_PCM;
                tFrame.wFrameRate = static_cast<uint16_t>(ptFormat->dwChannels);
                tFrame.wWidth = static_cast<uint16_t>(ptFormat->dwBits);
                tFrame.wHeight = static_cast<uint16_t>(ptFormat->dwRate);
                pt->pfAec(&tFrame, pt->pAecContext);
            }
            pt->dwWrittenFrames++;
            RdxPrintLog(RDX_LOG_DEBUG, AP_LOG_MODULE, "[%d]in apstream,write to driver ok,framesize:%d,write count:%d",
                        pt->nPort, ptFormat->dwFrameLen, pt->dwWrittenFrames);
        }
        pt->cDevLock.Unlock();
        return;
    }
}

void *AudPlayTask(void *pParam)
{
    TAPStream *pt = static_cast<TAPStream *>(pParam);
    RdxPrintLog(RDX_LOG_WARN, AP_LOG_MODULE, "[%d]play loop enter ", pt->nPort);
    PFAPSleep pfSleep;
    void *pSleepContext;
    {
        CAutoLock tGuard(&pt->cStreamLock);
        pt->bQuit = 0;
        pfSleep = pt->pfSleep;
        pSleepContext = pt->pSleepContext;
    }
    std::vector<uint8_t> abyFrame;
    for (;;) {
        pt->cStreamLock.Lock();
        // Leaves the loop with cStreamLock still held; the unlock after the loop belongs to this
        // break.
        if (pt->bQuit) {
            break;
        }
        if (pt->dwPreRoll != 0) {
            const uint32_t dwHeld = APRingHeld(&pt->tRing);
            const uint32_t dwNeed = APStreamMsBytes(pt->dwPreRoll, pt->dwRate, pt->dwChannels, pt->dwBits);
            if (dwHeld < dwNeed) {
                pt->cStreamLock.Unlock();
                TaskSleep(pfSleep, pSleepContext, kIdleSleepMs);
                continue;
            }
            RdxPrintLog(RDX_LOG_WARN, AP_LOG_MODULE,
                        "[%d]start play,data len:%d,start play len:%d,start play timelen:%d", pt->nPort, dwHeld,
                        dwNeed, pt->dwPreRoll);
            // Zero opens the gate for good: a ring that later runs low gets null frames instead of
            // a new wait, until something sets dwPreRoll again.
            pt->dwPreRoll = 0;
        }
        // Whole milliseconds of samples: 44100 Hz gives 440 samples a frame.
        TAPDevFormat tFormat = {pt->dwRate, pt->dwChannels, pt->dwBits, 0};
        // The division comes first to drop the part of a millisecond: 44100 Hz, 16 bits, stereo
        // gives 44 * 2 * 2 * 10 = 1760 bytes, and 48000 Hz gives 1920. Device, writer and clock
        // all use this one copy of the format, so a change made after the unlock waits for the
        // next frame.
        tFormat.dwFrameLen = pt->dwRate / 1000 * (pt->dwBits / 8) * pt->dwChannels * 10;
        if (abyFrame.size() < tFormat.dwFrameLen) {
            abyFrame.resize(tFormat.dwFrameLen);
        }
        const bool bRead = APRingRead(&pt->tRing, abyFrame.data(), tFormat.dwFrameLen);
        if (!bRead) {
            RdxPrintLog(RDX_LOG_INFO, AP_LOG_MODULE, "[%d]read a frame failed,pcm data in buf:%d,want:%d", pt->nPort,
                        APRingHeld(&pt->tRing), tFormat.dwFrameLen);
        }
        const bool bPause = pt->bPause != 0;
        pt->cStreamLock.Unlock();

        if (bRead && !bPause) {
            {
                // The scope ends before the write, which has to be able to release the device lock
                // while it sleeps.
                CAutoLock tGuard(&pt->cDevLock);
                APSetDevParam(pt, &tFormat);
            }
            APStreamWritePcm2Driver(pt, abyFrame.data(), &tFormat);
            CAutoLock tGuard(&pt->cDevLock);
            // Bytes become samples per channel: 1760 / 4 = 440 for 16-bit stereo.
            AdvanceClock(pt, tFormat.dwFrameLen / APSampleBytes(tFormat.dwBits, tFormat.dwChannels), tFormat.dwRate);
            continue;
        }
        {
            CAutoLock tGuard(&pt->cDevLock);
            if (pt->pDev != nullptr && pt->ptOps != nullptr && pt->ptOps->pfWrite != nullptr) {
                pt->ptOps->pfWrite(pt->pDev, nullptr, tFormat.dwFrameLen);
            }
            // Reached without a pause only when the ring had no whole frame to give, so the end is
            // not reported while full frames are left.
            if (!bPause && pt->bEos) {
                DrainAndReport(pt, pfSleep, pSleepContext);
            }
        }
        TaskSleep(pfSleep, pSleepContext, kIdleSleepMs);
    }
    pt->cStreamLock.Unlock();
    RdxPrintLog(RDX_LOG_WARN, AP_LOG_MODULE, "AudPlayTask quit thread");
    RdxPrintLog(RDX_LOG_WARN, AP_LOG_MODULE, "[%d]play loop exit", pt->nPort);
    return nullptr;
}
