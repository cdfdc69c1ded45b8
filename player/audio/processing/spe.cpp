// The suppressor's framing: caller frames into 10 ms blocks through an input
// ring, processed blocks out through an output ring.
#include "audio/processing/spe.h"

#include <atomic>
#include <string.h>

#include "audio/processing/fxsignal.h"
#include "audio/processing/nsxcore.h"
#include "audio/processing/videomanage.h"

// Gathers caller frames into 10 ms blocks, runs them through the suppressor core and hands back as
// many samples as came in. SpeOpen builds the instance inside an arena of its own. SpeProcess
// writes the frame to the input ring, lets SpeBlock work through the whole blocks there, and reads
// one frame from the output ring. At 32000 Hz SpeBlock splits a block into two bands and joins
// them afterwards. The ring positions carry over between calls, so frames must arrive in order.
struct TSpe {
    int32_t nFrameLen;
    int32_t nBlockLen;
    int32_t nRate;
    int32_t nBits;
    int32_t nChannels;
    int32_t nMode;
    int16_t asInRing[SPE_RING_SAMPLES];
    int16_t asOutRing[SPE_RING_SAMPLES];
    int32_t nInRead;
    int32_t nInWrite;
    int32_t nOutRead;
    int32_t nOutWrite;
    int16_t asLowIn[FX_BAND_HALF];
    int16_t asHighIn[FX_BAND_HALF];
    int16_t asLowOut[FX_BAND_HALF];
    int16_t asHighOut[FX_BAND_HALF];
    int32_t aanSplit[2][6];
    int32_t aanJoin[2][6];
    TNsxCore tCore;
    TVideoManage *ptArena;
};

namespace {
const char *const kszSpeTag = "spe_nsx";
std::atomic<int32_t> g_nSpeArenaSize(0);

// The rate is tested first because the frame limit is computed from it: 64 ms is 512 samples at
// 8000 Hz and 2048 at 32000 Hz. That limit also keeps a frame plus a partial block, at most 2048 +
// 319 samples, inside a ring of 2560.
int SpeCheck(const TSpe *pt)
{
    if (pt->nRate != 8000 && pt->nRate != 16000 && pt->nRate != 32000) {
        return SPE_ERR_RATE;
    }
    if (pt->nBits != 16 || pt->nChannels != 1) {
        return SPE_ERR_FORMAT;
    }
    // A length below one sample would turn into a negative copy count.
    if (pt->nFrameLen < 1 || pt->nFrameLen > pt->nRate * SPE_MAX_FRAME_MS / 1000) {
        return SPE_ERR_FRAME;
    }
    return 0;
}

// Copies n samples into or out of a ring from position nAt, wrapping.
void SpeRingWrite(int16_t *psRing, int32_t nAt, const int16_t *ps, int32_t n)
{
    // nFirst is the part that fits before the ring's end; the rest goes to its start. 100 samples
    // at position 2500 are copied as 60 and 40. n must not exceed the ring.
    const int32_t nFirst = n < SPE_RING_SAMPLES - nAt ? n : SPE_RING_SAMPLES - nAt;
    memcpy(psRing + nAt, ps, sizeof(int16_t) * static_cast<size_t>(nFirst));
    memcpy(psRing, ps + nFirst, sizeof(int16_t) * static_cast<size_t>(n - nFirst));
}

void SpeRingRead(const int16_t *psRing, int32_t nAt, int16_t *ps, int32_t n)
{
    const int32_t nFirst = n < SPE_RING_SAMPLES - nAt ? n : SPE_RING_SAMPLES - nAt;
    memcpy(ps, psRing + nAt, sizeof(int16_t) * static_cast<size_t>(nFirst));
    memcpy(ps + nFirst, psRing, sizeof(int16_t) * static_cast<size_t>(n - nFirst));
}

int SpeBlock(TSpe *pt, const int16_t *psIn, int16_t *psOut)
{
    if (pt->nRate != 32000) {
        return NsxProcessBlock(&pt->tCore, psIn, nullptr, psOut, nullptr);
    }
    FxSplitBands(psIn, pt->asLowIn, pt->asHighIn, pt->aanSplit[0], pt->aanSplit[1]);
    const int nRet = NsxProcessBlock(&pt->tCore, pt->asLowIn, pt->asHighIn, pt->asLowOut, pt->asHighOut);
    if (nRet == 0) {
        FxJoinBands(pt->asLowOut, pt->asHighOut, psOut, pt->aanJoin[0], pt->aanJoin[1]);
    }
    return nRet;
}
}  // namespace

void SpeTestSetArenaSize(int32_t nSize)
{
    g_nSpeArenaSize = nSize;
}

int SpeOpen(TSpe **pptSpe, const TSpeParam *ptParam, void *pReserved)
{
    if (pptSpe == nullptr || ptParam == nullptr || pReserved == nullptr) {
        return SPE_ERR_OPEN_ARG;
    }
    TVideoManageParam tArena = {};
    const int32_t nTestSize = g_nSpeArenaSize;
    tArena.nSize = nTestSize != 0 ? nTestSize : SPE_ARENA_SIZE;
    TVideoManage *ptArena = nullptr;
    if (VideoManageCreate(&ptArena, &tArena) != 0) {
        return SPE_ERR_ARENA;
    }
    TSpe *pt = static_cast<TSpe *>(
        VideoManageAlloc(ptArena, static_cast<int32_t>(sizeof(TSpe)), 64, 0xDC, kszSpeTag, __LINE__));
    if (pt == nullptr) {
        VideoManageDestroy(ptArena);
        return SPE_ERR_ALLOC;
    }
    // The lead block set up below is read before anything is written to it; this clearing is what
    // makes it silence.
    memset(pt, 0, sizeof(*pt));
    pt->ptArena = ptArena;
    pt->nFrameLen = ptParam->nFrameLen;
    pt->nRate = ptParam->nSampleRate;
    pt->nBits = ptParam->nBits;
    pt->nChannels = ptParam->nChannels;
    int nRet = SpeCheck(pt);
    if (nRet == 0) {
        // The divisions by the rate and the block length wait until SpeCheck has ruled out a rate
        // of 0.
        pt->nBlockLen = pt->nRate / 100;
        // Frames that are not whole blocks get one block of lead, so every
        // call finds a full frame of output.
        if (pt->nFrameLen * 1000 / pt->nRate % 10 != 0 || pt->nFrameLen % pt->nBlockLen != 0) {
            // Frames of 100 samples at 8000 Hz complete 1, 1, 1 and 2 blocks in four calls.
            // Without the lead the first call would have 80 samples to fill a frame of 100.
            pt->nOutWrite = pt->nBlockLen;
        }
        nRet = NsxInit(&pt->tCore, pt->nRate == 32000 ? 16000 : pt->nRate) == 0 ? 0 : SPE_ERR_RATE;
    }
    if (nRet != 0) {
        VideoManageFree(ptArena, pt, 0, kszSpeTag, __LINE__);
        VideoManageDestroy(ptArena);
        return nRet;
    }
    *pptSpe = pt;
    return 0;
}

int SpeProcess(TSpe *pt, const TSpeFrame *ptFrame, TSpeResult *ptResult)
{
    if (pt == nullptr || ptFrame == nullptr || ptResult == nullptr || ptFrame->psIn == nullptr ||
        ptFrame->psOut == nullptr) {
        return SPE_ERR_PROCESS_ARG;
    }
    pt->nMode = ptFrame->nMode;
    // A wrong mode returns before the frame enters the ring, so the ring positions stay as the
    // last call left them.
    if (NsxSetMode(&pt->tCore, ptFrame->nMode) != 0) {
        return SPE_ERR_MODE;
    }
    const int32_t nF = pt->nFrameLen;
    const int32_t nB = pt->nBlockLen;
    SpeRingWrite(pt->asInRing, pt->nInWrite, ptFrame->psIn, nF);
    pt->nInWrite = (pt->nInWrite + nF) % SPE_RING_SAMPLES;
    int32_t nUnread = (pt->nInWrite - pt->nInRead + SPE_RING_SAMPLES) % SPE_RING_SAMPLES;
    nUnread = nUnread == 0 ? SPE_RING_SAMPLES : nUnread;
    for (; nUnread >= nB; nUnread -= nB) {
        // SpeBlock works directly in the rings and needs each block in one piece. It gets that
        // because 2560 is a multiple of 80, 160 and 320 and both positions move by whole blocks
        // from a block boundary.
        pt->nInRead = pt->nInRead + nB > SPE_RING_SAMPLES ? 0 : pt->nInRead;
        pt->nOutWrite = pt->nOutWrite + nB > SPE_RING_SAMPLES ? 0 : pt->nOutWrite;
        if (SpeBlock(pt, pt->asInRing + pt->nInRead, pt->asOutRing + pt->nOutWrite) != 0) {
            return SPE_ERR_BLOCK;
        }
        pt->nInRead = (pt->nInRead + nB) % SPE_RING_SAMPLES;
        pt->nOutWrite = (pt->nOutWrite + nB) % SPE_RING_SAMPLES;
    }
    SpeRingRead(pt->asOutRing, pt->nOutRead, ptFrame->psOut, nF);
    pt->nOutRead = (pt->nOutRead + nF) % SPE_RING_SAMPLES;
    ptResult->nOutBytes = 2 * nF;
    return 0;
}

int SpeClose(TSpe *pt)
{
    if (pt == nullptr) {
        return SPE_ERR_CLOSE_ARG;
    }
    // The arena pointer lives in the memory about to be freed, so it is copied out first.
    TVideoManage *ptArena = pt->ptArena;
    if (VideoManageFree(ptArena, pt, 0, kszSpeTag, __LINE__) != 0) {
        return SPE_ERR_CLOSE_FREE;
    }
    return VideoManageDestroy(ptArena) == 0 ? 0 : SPE_ERR_CLOSE_ARENA;
}
