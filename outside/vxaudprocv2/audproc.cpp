// The audio processing library on libswresample. The callers ask each call
// for a length worked out from the ratios, which the converter's own delay
// and rounding do not meet exactly: the difference is held back or made up
// with silence in whole sample frames, and kept within a few of them.
#include <new>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "vxaudprocv2.h"

#define VXPROC_API extern "C" __attribute__((visibility("default")))

// The records without pointers keep the callers' sizes.
static_assert(sizeof(TAudProcParam) == 40 && sizeof(TAudProcResult) == 16, "record sizes");

namespace {
// Converted sample frames a handle may keep beyond what it was asked for.
const size_t kProcHeldFrames = 16;

struct TAudProc {
    SwrContext *pSwr = nullptr;
    size_t nInFrame = 0;
    size_t nOutFrame = 0;
    uint8_t bySilence = 0;
    std::vector<uint8_t> abyIn;    // input, with a partial sample frame left from the last call
    std::vector<uint8_t> abyHeld;  // converted, not yet handed out
    std::vector<uint8_t> abyConv;
    uint64_t qwTaken = 0;  // bytes handed out so far
};

bool IsProcRate(int n)
{
    return n == 8000 || n == 12000 || n == 16000 || n == 24000 || n == 32000 || n == 44100 || n == 48000;
}

AVSampleFormat ProcFormatOf(int nBits)
{
    return nBits == 8 ? AV_SAMPLE_FMT_U8 : (nBits == 16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S32);
}

void FreeProc(TAudProc *p)
{
    swr_free(&p->pSwr);
    delete p;
}

// Where whole sample frames can go in or out of the held bytes without
// splitting the frame whose first bytes the caller already has.
size_t FrameBoundary(const TAudProc *p)
{
    return static_cast<size_t>((p->nOutFrame - p->qwTaken % p->nOutFrame) % p->nOutFrame);
}
}  // namespace

VXPROC_API int AudProcOpen(void **ppHandle, TAudProcParam *ptParam, void *)
{
    if (ppHandle == nullptr || ptParam == nullptr) {
        return static_cast<int>(VXPROC_ERR_ARGUMENT);
    }
    *ppHandle = nullptr;
    const TAudProcParam &t = *ptParam;
    for (int nBits : {t.l32InBits, t.l32OutBits}) {
        if (nBits != 8 && nBits != 16 && nBits != 32) {
            return static_cast<int>(VXPROC_ERR_ARGUMENT);
        }
    }
    if (!IsProcRate(t.l32InRate) || !IsProcRate(t.l32OutRate) || t.l32InChannels < 1 || t.l32InChannels > 2 ||
        t.l32OutChannels < 1 || t.l32OutChannels > 2) {
        return static_cast<int>(VXPROC_ERR_ARGUMENT);
    }
    TAudProc *p = new (std::nothrow) TAudProc;
    if (p == nullptr) {
        return static_cast<int>(VXPROC_ERR_NO_MEMORY);
    }
    p->nInFrame = static_cast<size_t>(t.l32InChannels * t.l32InBits / 8);
    p->nOutFrame = static_cast<size_t>(t.l32OutChannels * t.l32OutBits / 8);
    p->bySilence = t.l32OutBits == 8 ? 0x80 : 0;
    AVChannelLayout tIn;
    AVChannelLayout tOut;
    av_channel_layout_default(&tIn, t.l32InChannels);
    av_channel_layout_default(&tOut, t.l32OutChannels);
    if (swr_alloc_set_opts2(&p->pSwr, &tOut, ProcFormatOf(t.l32OutBits), t.l32OutRate, &tIn,
                            ProcFormatOf(t.l32InBits), t.l32InRate, 0, nullptr) < 0 ||
        swr_init(p->pSwr) < 0) {
        FreeProc(p);
        return static_cast<int>(VXPROC_ERR_NO_MEMORY);
    }
    p->abyIn.reserve(32768 + 8);
    p->abyHeld.reserve(65536);
    *ppHandle = p;
    return 0;
}

VXPROC_API int AudProcess(void *hHandle, TAudProcFrame *ptIn, TAudProcResult *ptOut)
{
    TAudProc *p = static_cast<TAudProc *>(hHandle);
    if (p == nullptr || ptIn == nullptr || ptOut == nullptr || (ptIn->pu8In == nullptr && ptIn->u32InLen != 0) ||
        (ptIn->pu8Out == nullptr && ptIn->u32OutLen != 0) || ptIn->u32InLen > 1048576 ||
        ptIn->u32OutLen > 1048576) {
        return static_cast<int>(VXPROC_ERR_ARGUMENT);
    }
    ptOut->u32OutLen = 0;
    ptOut->l32Padded = 0;
    if (ptIn->u32InLen != 0) {
        p->abyIn.insert(p->abyIn.end(), ptIn->pu8In, ptIn->pu8In + ptIn->u32InLen);
    }
    const int nIn = static_cast<int>(p->abyIn.size() / p->nInFrame);
    const int nRoom = swr_get_out_samples(p->pSwr, nIn);
    if (nRoom < 0) {
        return static_cast<int>(VXPROC_ERR_CONVERT);
    }
    p->abyConv.resize(static_cast<size_t>(nRoom) * p->nOutFrame + p->nOutFrame);
    uint8_t *pbyConv = p->abyConv.data();
    const uint8_t *pbyIn = p->abyIn.data();
    const int nMade = swr_convert(p->pSwr, &pbyConv, nRoom, &pbyIn, nIn);
    if (nMade < 0) {
        p->abyIn.clear();
        return static_cast<int>(VXPROC_ERR_CONVERT);
    }
    p->abyIn.erase(p->abyIn.begin(), p->abyIn.begin() + static_cast<long>(static_cast<size_t>(nIn) * p->nInFrame));
    p->abyHeld.insert(p->abyHeld.end(), pbyConv, pbyConv + static_cast<size_t>(nMade) * p->nOutFrame);

    const size_t nWant = ptIn->u32OutLen;
    if (p->abyHeld.size() < nWant) {
        // Short (the converter's delay at the start, or rounding): silence goes
        // in before the held data, at a frame boundary, as a small delay would.
        const size_t nFrames = (nWant - p->abyHeld.size() + p->nOutFrame - 1) / p->nOutFrame;
        const size_t nAt = FrameBoundary(p);
        p->abyHeld.insert(p->abyHeld.begin() + static_cast<long>(nAt), nFrames * p->nOutFrame, p->bySilence);
        ptOut->l32Padded = static_cast<int32_t>(nFrames * p->nOutFrame);
    }
    memcpy(ptIn->pu8Out, p->abyHeld.data(), nWant);
    p->abyHeld.erase(p->abyHeld.begin(), p->abyHeld.begin() + static_cast<long>(nWant));
    p->qwTaken += nWant;
    const size_t nMax = kProcHeldFrames * p->nOutFrame;
    if (p->abyHeld.size() > nMax + p->nOutFrame) {
        // Lengths cut to whole bytes leave a little over each call: drop whole
        // frames so that it cannot grow.
        const size_t nAt = FrameBoundary(p);
        const size_t nDrop = (p->abyHeld.size() - nMax - nAt) / p->nOutFrame * p->nOutFrame;
        p->abyHeld.erase(p->abyHeld.begin() + static_cast<long>(nAt),
                         p->abyHeld.begin() + static_cast<long>(nAt + nDrop));
    }
    ptOut->u32OutLen = static_cast<uint32_t>(nWant);
    ptOut->l32HeldBytes = static_cast<int32_t>(p->abyHeld.size());
    return 0;
}

VXPROC_API int AudProcClose(void *hHandle)
{
    if (hHandle == nullptr) {
        return static_cast<int>(VXPROC_ERR_ARGUMENT);
    }
    FreeProc(static_cast<TAudProc *>(hHandle));
    return 0;
}
