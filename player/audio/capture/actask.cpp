// The capture thread: each captured frame is measured, brought to 16 kHz
// mono, cleaned of the loudspeaker's echo, noise-suppressed, levelled,
// brought to the encoder's format and handed out in the encoder's frames.
// The plain kind hands out what the render device played, unprocessed.
#include <math.h>
#include <string.h>

#include "audio/capture/acstream.h"
#include "audio/decode/admedia.h"
#include "audio/encode/vxaeapi.h"
#include "rdxlog.h"

namespace {
// Runs one of two loops, chosen once at thread start by bPlain, until the quit flag is seen or a
// processing step fails. Both loops get their frames through NextFrame, which holds the stream
// lock just for the device read, and both end in HandOut. In between, the resamplers act as
// queues, so the captured frame size and the encoder's frame size need not match. A device error
// is reported to the user and the read is tried again. The frames, resamplers and steps are used
// without the lock, so other threads must leave them alone while this one runs.
const uint32_t kIdleMs = 10;
const uint32_t kStatusMs = 1;
const uint32_t kLevelRate = 32000;
// 320 samples of 16-bit mono, which is 10 ms at kLevelRate and the block size that AudLevelDb
// reads.
const uint32_t kLevelBlockBytes = 640;
const uint32_t kProcRate = 16000;
// A failure code that a status frame's 16 bits cannot carry.
const uint16_t kStatusOther = 0xFFFF;

void Sleep(TACStream *pt, uint32_t dwMs)
{
    if (pt->pfSleep != nullptr) {
        pt->pfSleep(dwMs, pt->pSleepContext);
    } else {
        UlxOsSleep(dwMs);
    }
}

void SendStatus(TACStream *pt, int nCode)
{
    __tVXFrameInfo t;
    memset(&t, 0, sizeof(t));
    // Codes 1 to 65534 go through unchanged, such as 4010; zero, negative and larger ones, such as
    // -1 or 70000, become 0xFFFF.
    t.wAudCapStatus = nCode > 0 && nCode < kStatusOther ? (uint16_t)nCode : kStatusOther;
    if (pt->pfCallBack != nullptr) {
        pt->pfCallBack(&t, pt->pContext);
    }
}

// The chain cannot go on: the user hears of it once, then the thread ends.
void *EndOnFailure(TACStream *pt, int nCode)
{
    RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "capture thread ends on failure %d\n", nCode);
    SendStatus(pt, nCode != 0 ? nCode : -1);
    // The stream stays open without a running thread; ACStreamClose still has to wait for and
    // release the handle.
    return nullptr;
}

void MuteAndScale(TACStream *pt, TACapFrame *ptFrame)
{
    if (pt->bMute != 0) {
        memset(ptFrame->abyBuffer, 0, ptFrame->dwLength);
        return;
    }
    // Read once, so that the whole frame gets one scale even if the volume changes meanwhile.
    const int nScale = pt->nVolume;
    if (nScale == AC_FULL_SCALE || ptFrame->wBitWidth != 16) {
        return;
    }
    int16_t *ps = reinterpret_cast<int16_t *>(ptFrame->abyBuffer);
    for (uint32_t i = 0; i < ptFrame->dwLength / 2; i++) {
        // With scale 128, a sample of 10000 becomes 1280000 / 255 = 5019. Scales above 255 amplify
        // and need the clipping below: 20000 at 510 gives 40000, cut to 32767. Scales up to 65535
        // keep the product within 32 bits.
        int32_t n = (int32_t)ps[i] * nScale / AC_FULL_SCALE;
        n = n > 32767 ? 32767 : (n < -32768 ? -32768 : n);
        ps[i] = (int16_t)n;
    }
}

// The level of the held 10 ms blocks (the one of largest magnitude), or -1
// when no whole block is held.
int TakeLevel(TACStream *pt, CResample *pResample)
{
    bool bAny = false;
    double dBest = 0;
    // Drains the whole blocks and keeps the rest for the next call: of 1000 held bytes, 640 are
    // read and 360 stay.
    while (pResample->HeldBytes() >= kLevelBlockBytes &&
           pResample->ReadAFrame(&pt->tLevelFrame, kLevelBlockBytes) == 0) {
        const double d = AudLevelDb(reinterpret_cast<const int16_t *>(pt->tLevelFrame.abyBuffer));
        if (!bAny || fabs(d) > fabs(dBest)) {
            dBest = d;
        }
        bAny = true;
    }
    if (!bAny) {
        return -1;
    }
    // Moves the dB value up by 100 and rounds it: -21.02 becomes 79.48 and is returned as 79.
    // Silence is minus infinity and ends as 0.
    const double dLevel = dBest + 0.5 + 100;
    return dLevel > 0 ? (int)dLevel : 0;
}

// The bytes that each handed-out frame takes: the encoder's frame, or the
// completed frame length of a PCM stream.
uint32_t FrameBytes(const TACStream *pt)
{
    if (pt->dwMediaType == AC_MEDIA_PCM) {
        return pt->dwEncFrameLen;
    }
    return ACEncFrameBytes(pt->dwMediaType, pt->wEncBits, pt->wEncChannels, pt->dwEncRate);
}

// Every whole frame that the encoder resampler holds goes out.
void HandOut(TACStream *pt, uint32_t dwFrame, uint16_t wCapLevel, uint16_t wRefLevel)
{
    // With a length of 0 the loop condition below would hold even with nothing left to read.
    if (dwFrame == 0) {
        return;
    }
    while (pt->tEncResample.HeldBytes() >= dwFrame) {
        if (pt->tEncResample.ReadAFrame(&pt->tEncFrame, dwFrame) != 0) {
            return;
        }
        // Counts samples per channel and moves on before the frame is stamped, so a frame carries
        // the time of its end: 640 bytes of 16-bit mono add 320.
        pt->qwTimeStamp += dwFrame / ACSampleBytes(pt->wEncBits, pt->wEncChannels);
        __tVXFrameInfo t;
        memset(&t, 0, sizeof(t));
        // Points into the stream's own buffer, which the next round overwrites, so a PCM callback
        // must copy what it wants to keep.
        t.pData = pt->tEncFrame.abyBuffer;
        t.dwDataLen = dwFrame;
        t.dwDataKind = RDX_DATA_PCM;
        t.nFrameID = (int32_t)pt->dwFrameId;
        t.qwTimeStamp = pt->qwTimeStamp;
        t.dwPicFormat = pt->dwMediaType;
        t.wFrameRate = pt->wEncChannels;
        t.wWidth = pt->wEncBits;
        t.wHeight = (uint16_t)pt->dwEncRate;
        t.wAudBitrate = pt->wEncBitrate;
        t.wAudCapLevel = wCapLevel;
        t.wAudRefLevel = wRefLevel;
        pt->dwFrameId++;
        pt->tEncDump.Write(pt->bSavePcm, t.pData, t.dwDataLen);
        if (pt->dwMediaType == AC_MEDIA_PCM) {
            if (pt->pfCallBack != nullptr) {
                pt->pfCallBack(&t, pt->pContext);
            }
            continue;
        }
        // A refused frame is logged and lost, but the stream goes on; its frame number and time
        // are already used up.
        const int nRet = VXAE_InputAudioData(pt->nEncIndex, &t);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_WARN, AC_LOG_MODULE, "audio encode data failed %d\n", nRet);
        }
    }
}

// 0 for a frame, 1 to ask again, -1 when the thread is to end.
int TakeFrame(TACStream *pt, int *pnResult)
{
    // Held during the device read as well, so ACStreamClose cannot delete the device in the middle
    // of it.
    CAutoLock tGuard(&pt->tLock);
    if (pt->bQuit != 0) {
        return -1;
    }
    if (pt->pDevice == nullptr || pt->bDeviceReady == 0) {
        return 1;
    }
    *pnResult = pt->pDevice->CaptureAFrame(&pt->tCapFrame, &pt->tRefFrame);
    return 0;
}

// Steps 1 and 2 of both loops: true with a frame to work on.
bool NextFrame(TACStream *pt, bool bReportSilentRef, bool *pbQuit)
{
    int nResult = 0;
    const int nTake = TakeFrame(pt, &nResult);
    if (nTake != 0) {
        *pbQuit = nTake < 0;
        if (nTake > 0) {
            Sleep(pt, kIdleMs);
        }
        return false;
    }
    // In the processing loop a silent reference still lets the captured frame through, but drops
    // older reference samples so that they are not paired with newer sound. The plain loop has
    // nothing else to hand out and reports it as a status. AC_ERR_NOT_ENOUGH also passes as a
    // frame, so the callers must check the lengths.
    if (nResult == AC_ERR_REF_SILENT && !bReportSilentRef) {
        pt->tRenderResample.Empty();
    } else if (nResult != 0 && nResult != AC_ERR_NOT_ENOUGH) {
        SendStatus(pt, nResult);
        Sleep(pt, kStatusMs);
        return false;
    }
    return true;
}

// Noise suppression then gain control of the 16 kHz frame; 0 or the code.
int SuppressAndLevel(TACStream *pt, const TACapFrame *ptIn, const char *szSpeFailed)
{
    int nRet = pt->tSpe.Process(ptIn, pt->bSpeOn, pt->nSpeLevel);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "%s", szSpeFailed);
        return nRet;
    }
    // The suppressor's output is filled even when it is switched off, because Process then copies
    // the frame through.
    nRet = pt->tAgc.Process(&pt->tSpe.m_tOut, pt->bAgcOn, pt->nAgcLevel);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "AGC failed");
    }
    return nRet;
}

// Steps 5 to 10 for one captured frame; 0 or the failure's code.
int ProcessFrame(TACStream *pt)
{
    // The level is taken after mute and volume but before echo, noise and gain processing, through
    // a resampler of its own that leaves the main path's samples untouched.
    int nRet = pt->tCapLevelResample.ProceAFrame(&pt->tCapFrame, kLevelRate, 16, 1);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "m_tCapLevelResample.ProceAFrame failed");
        return nRet;
    }
    const int nCapLevel = TakeLevel(pt, &pt->tCapLevelResample);
    int nRefLevel = 0;
    if (pt->tRefFrame.dwLength > 0) {
        nRet = pt->tRenLevelResample.ProceAFrame(&pt->tRefFrame, kLevelRate, 16, 1);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "m_tRenLevelResample.ProceAFrame failed");
            return nRet;
        }
        if (pt->tRenLevelResample.HeldMs() >= 10) {
            nRefLevel = TakeLevel(pt, &pt->tRenLevelResample);
            RdxPrintLog(RDX_LOG_DEBUG, AC_LOG_MODULE, "DB callback %f,revers0:%d,reverse2:%d\n",
                        (double)nRefLevel - 100, nCapLevel, nRefLevel);
        }
    }
    const uint16_t wCapLevel = (uint16_t)(nCapLevel > 0 ? nCapLevel : 0);
    const uint16_t wRefLevel = (uint16_t)(nRefLevel > 0 ? nRefLevel : 0);

    TACapFrame *ptCap = &pt->tCapFrame;
    nRet = pt->tCapResample.ProceAFrame(ptCap, kProcRate, 16, 1);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "m_tCapResample.ProceAFrame failed");
        return nRet;
    }
    // Multiplied out first: 16 / B is 0 for 32-bit samples.
    const uint64_t qwDiv = (uint64_t)ptCap->wBitWidth * ptCap->wChannels * ptCap->dwSampleRate;
    // The bytes this frame makes at 16 kHz mono 16-bit: 1920 bytes of 48000 Hz 16-bit stereo give
    // 1920 * 16 * 16000 / 1536000 = 320.
    uint32_t dwConverted = qwDiv != 0 ? (uint32_t)((uint64_t)ptCap->dwLength * 16 * kProcRate / qwDiv) : 0;
    // Rounded down to whole 16-bit samples; 321 becomes 320.
    dwConverted &= ~1u;
    nRet = pt->tCapResample.ReadAFrame(&pt->tCap16k, dwConverted);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "m_tCapResample.ReadAFrame failed");
        return nRet;
    }
    pt->tCapDump.Write(pt->bSavePcm, pt->tCap16k.abyBuffer, pt->tCap16k.dwLength);
    // Marks the frame as used, so that a next read which puts nothing in it is seen as empty by
    // ProcessLoop.
    ptCap->dwLength = 0;

    if (pt->bAecOn == 0) {
        pt->tRefFrame.dwLength = 0;
        nRet = SuppressAndLevel(pt, &pt->tCap16k, "SPE failed");
    } else {
        if (pt->tRefFrame.dwLength > 0) {
            nRet = pt->tRenderResample.ProceAFrame(&pt->tRefFrame, kProcRate, 16, 1);
            pt->tRefFrame.dwLength = 0;
            if (nRet != 0) {
                RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "m_tRenderResample ProceAFrame failed");
                return nRet;
            }
        }
        // With too little reference the frame skips echo cancelling and the reference stays held.
        // For a 320-byte capture, 200 held bytes are not enough; once another 320 arrive, 320 of
        // the 520 are read.
        if (pt->tRenderResample.HeldBytes() < pt->tCap16k.dwLength) {
            nRet = SuppressAndLevel(pt, &pt->tCap16k, "SPE ProceAFrame failed");
        } else {
            nRet = pt->tRenderResample.ReadAFrame(&pt->tRef16k, pt->tCap16k.dwLength);
            if (nRet != 0) {
                RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "m_tRenderResample.ReadAFrame failed");
                return nRet;
            }
            pt->tRenDump.Write(pt->bSavePcm, pt->tRef16k.abyBuffer, pt->tRef16k.dwLength);
            nRet = pt->tAec.Process(&pt->tRef16k, &pt->tCap16k);
            if (nRet != 0) {
                RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "AEC failed");
                return nRet;
            }
            nRet = SuppressAndLevel(pt, &pt->tAec.m_tOut, "SPE ProceAFrame failed");
        }
    }
    if (nRet != 0) {
        return nRet;
    }
    nRet = pt->tEncResample.ProceAFrame(&pt->tAgc.m_tOut, pt->dwEncRate, pt->wEncBits, pt->wEncChannels);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "m_tEncResample.ProceAFrame failed");
        return nRet;
    }
    HandOut(pt, FrameBytes(pt), wCapLevel, wRefLevel);
    return 0;
}

void *ProcessLoop(TACStream *pt)
{
    for (;;) {
        bool bQuit = false;
        if (!NextFrame(pt, false, &bQuit)) {
            if (bQuit) {
                return nullptr;
            }
            continue;
        }
        if (pt->tCapFrame.dwLength == 0) {
            Sleep(pt, kIdleMs);
            continue;
        }
        MuteAndScale(pt, &pt->tCapFrame);
        MuteAndScale(pt, &pt->tRefFrame);
        const int nRet = ProcessFrame(pt);
        if (nRet != 0) {
            return EndOnFailure(pt, nRet);
        }
    }
}

void *PlainLoop(TACStream *pt)
{
    for (;;) {
        bool bQuit = false;
        if (!NextFrame(pt, true, &bQuit)) {
            if (bQuit) {
                return nullptr;
            }
            continue;
        }
        if (pt->tRefFrame.dwLength == 0) {
            Sleep(pt, kIdleMs);
            continue;
        }
        MuteAndScale(pt, &pt->tRefFrame);
        const int nRet = pt->tEncResample.ProceAFrame(&pt->tRefFrame, pt->dwEncRate, pt->wEncBits, pt->wEncChannels);
        // Cleared before the result is checked, so the same sound is not handed out twice.
        pt->tRefFrame.dwLength = 0;
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "m_tEncResample.ProceAFrame failed");
            return EndOnFailure(pt, nRet);
        }
        HandOut(pt, FrameBytes(pt), 0, 0);
    }
}
} // namespace

uint32_t ACSampleBytes(uint32_t dwBits, uint32_t dwChannels)
{
    const uint32_t dw = dwBits / 8 * dwChannels;
    // HandOut divides by this value, so it must not be 0.
    return dw != 0 ? dw : 1;
}

// The sizes come from samples per frame: 240 samples of 16 bits are 480 bytes. The 32 for ADPCM is
// 256 samples / 8, the 128 for AAC-LC is 1024 / 8, so 16-bit stereo AAC-LC takes 4096 bytes. Only
// the AAC-LC and Opus cases count the channels.
uint32_t ACEncFrameBytes(uint32_t dwMediaType, uint32_t dwBits, uint32_t dwChannels, uint32_t dwRate)
{
    switch (dwMediaType) {
    case AUD_MEDIA_PCMU:
    case AUD_MEDIA_PCMA:
    case AUD_MEDIA_G726_16:
    case AUD_MEDIA_G726_24:
    case AUD_MEDIA_G726_32:
    case AUD_MEDIA_G726_40:
        return dwBits * 240 / 8;
    case AUD_MEDIA_ADPCM:
        return dwBits * 32;
    case AUD_MEDIA_G722:
        return dwBits * 576 / 8;
    case AUD_MEDIA_G728:
        return dwBits * 80 / 8;
    case AUD_MEDIA_G7221C:
        return dwBits * 640 / 8;
    case AUD_MEDIA_AACLC:
        return dwBits * 128 * dwChannels;
    case AUD_MEDIA_AMR:
        return dwBits * 160 / 8;
    case AUD_MEDIA_OPUS:
        // 160 / 64000 is 20 ms divided by 8 bits: 16-bit mono at 48000 Hz gives 1920 bytes, or 960
        // samples. The product is built in 64 bits to leave room for high rates and many channels.
        return (uint32_t)((uint64_t)dwBits * dwRate * dwChannels * 160 / 64000);
    default:
        return 0;
    }
}

double AudLevelDb(const int16_t *psBlock)
{
    int nPeak = 0;
    for (int i = 0; i < 320; i++) {
        // Negated as an int, because 32768, the magnitude of the lowest sample, does not fit 16
        // bits.
        const int n = psBlock[i] < 0 ? -(int)psBlock[i] : psBlock[i];
        nPeak = n > nPeak ? n : nPeak;
    }
    if (nPeak == 0) {
        return -INFINITY;
    }
    // The factor keeps the result below zero even at full scale: a peak of 32768 gives about -1.02
    // dB, a peak of 3277 about -21.02.
    return 20.0 * log10(0.8892 * nPeak / 32768.0);
}

void *AudCapTask(void *pParam)
{
    TACStream *pt = static_cast<TACStream *>(pParam);
    {
        CAutoLock tGuard(&pt->tLock);
        // Releases ACStreamOpen from its wait. It must come before the loop, where a set flag
        // would end the thread at once.
        pt->bQuit = 0;
    }
    return pt->bPlain != 0 ? PlainLoop(pt) : ProcessLoop(pt);
}
