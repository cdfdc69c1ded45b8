// The gain control's instance: open, the framing of caller frames into 10 ms
// blocks through linear buffers, stereo through one gain state, and 32 kHz
// through the two-band split and join.
#include "audio/processing/agc.h"

#include <string.h>

#include "audio/processing/agccore.h"
#include "audio/processing/fxsignal.h"
#include "audio/processing/videomanage.h"

namespace {
const int32_t kAgcArenaSize = 71680;
const char *const kszAgcTag = "agc_core";
const int kAgcLineLen = 5120;
const int kAgcMaxChannels = 2;

// Target level and compression gain in dB.
const int kaanAgcPresets[AGC_PRESETS][2] = {{6, 6}, {9, 6}, {10, 6}, {12, 6}, {12, 9}};

int32_t s_nArenaSizeForTest = 0;

// A linear buffer: appends at the write position, reads at the read
// position; the unread part moves back to the start when the tail is short.
struct TAgcLine {
    int16_t as[kAgcLineLen];
    int nRead;
    int nWrite;
};

struct TAgcBands {
    int32_t aanSplit[2][6];
    int32_t aanJoin[2][6];
};
}  // namespace

struct TAgc {
    int32_t nFrameLen;
    int32_t nFrameMs;
    int32_t nBlockLen;
    int32_t nRate;
    int32_t nBits;
    int32_t nChannels;
    int32_t nPreset;
    TAgcLine atIn[kAgcMaxChannels];
    TAgcLine atOut[kAgcMaxChannels];
    TAgcBands atBands[kAgcMaxChannels];
    TAgcGain tGain;
    TVideoManage *ptArena;
};

namespace {
int AgcLineUnread(const TAgcLine *pt)
{
    return pt->nWrite - pt->nRead;
}

// Room for n more samples behind the write position (n <= kAgcLineLen minus
// what is unread, which the frame and block bounds keep).
void AgcLineReserve(TAgcLine *pt, int n)
{
    if (pt->nWrite + n <= kAgcLineLen) {
        return;
    }
    const int nUnread = AgcLineUnread(pt);
    memmove(pt->as, pt->as + pt->nRead, sizeof(int16_t) * static_cast<size_t>(nUnread));
    pt->nRead = 0;
    pt->nWrite = nUnread;
}

// Channel c of an interleaved frame into its input buffer.
void AgcLineAppend(TAgcLine *pt, const int16_t *psFrame, int nLen, int nChannels, int c)
{
    AgcLineReserve(pt, nLen);
    int16_t *ps = pt->as + pt->nWrite;
    for (int i = 0; i < nLen; ++i) {
        ps[i] = psFrame[i * nChannels + c];
    }
    pt->nWrite += nLen;
}

// One block of channel c from its input buffer into its output buffer.
int AgcRunBlock(TAgc *pt, int c)
{
    TAgcLine *ptIn = &pt->atIn[c];
    TAgcLine *ptOut = &pt->atOut[c];
    const int16_t *psIn = ptIn->as + ptIn->nRead;
    int16_t *psOut = ptOut->as + ptOut->nWrite;
    int nRet;
    if (pt->nRate == 32000) {
        int16_t asLow[FX_BAND_HALF];
        int16_t asHigh[FX_BAND_HALF];
        TAgcBands *ptBands = &pt->atBands[c];
        FxSplitBands(psIn, asLow, asHigh, ptBands->aanSplit[0], ptBands->aanSplit[1]);
        nRet = AgcDigitalProcess(&pt->tGain, asLow, asHigh, pt->nRate, nullptr);
        if (nRet == 0) {
            FxJoinBands(asLow, asHigh, psOut, ptBands->aanJoin[0], ptBands->aanJoin[1]);
        }
    } else {
        memcpy(psOut, psIn, sizeof(int16_t) * static_cast<size_t>(pt->nBlockLen));
        nRet = AgcDigitalProcess(&pt->tGain, psOut, nullptr, pt->nRate, nullptr);
    }
    return nRet == 0 ? 0 : AGC_ERR_BLOCK;
}

int AgcCheckParam(const TAgcParam *pt)
{
    if (pt->nBits != 16 || pt->nChannels < 1 || pt->nChannels > kAgcMaxChannels) {
        return AGC_ERR_FORMAT;
    }
    // A frame of no sample would turn into a negative copy count.
    if (pt->nFrameLen < 1 ||
        static_cast<int64_t>(pt->nFrameLen) * 1000 > static_cast<int64_t>(AGC_MAX_FRAME_MS) * pt->nSampleRate) {
        return AGC_ERR_FRAME;
    }
    if (pt->nPreset < 0 || pt->nPreset >= AGC_PRESETS) {
        return AGC_ERR_PRESET;
    }
    return 0;
}

int AgcFail(TVideoManage *ptArena, TAgc *ptAgc, int nCode)
{
    if (ptAgc != nullptr) {
        VideoManageFree(ptArena, ptAgc, 0, kszAgcTag, __LINE__);
    }
    VideoManageDestroy(ptArena);
    return nCode;
}
}  // namespace

void AgcSetArenaSizeForTest(int32_t nSize)
{
    s_nArenaSizeForTest = nSize;
}

int AgcOpen(TAgc **pptAgc, const TAgcParam *ptParam, void *pMem)
{
    if (pptAgc == nullptr || ptParam == nullptr || pMem == nullptr) {
        return AGC_ERR_OPEN_ARG;
    }
    TVideoManageParam tArena = {};
    tArena.nSize = s_nArenaSizeForTest != 0 ? s_nArenaSizeForTest : kAgcArenaSize;
    TVideoManage *ptArena = nullptr;
    if (VideoManageCreate(&ptArena, &tArena) != 0) {
        return AGC_ERR_ARENA;
    }
    TAgc *pt = static_cast<TAgc *>(
        VideoManageAlloc(ptArena, static_cast<int32_t>(sizeof(TAgc)), 64, 0xDC, kszAgcTag, __LINE__));
    if (pt == nullptr) {
        return AgcFail(ptArena, nullptr, AGC_ERR_ALLOC);
    }
    memset(pt, 0, sizeof(*pt));
    pt->ptArena = ptArena;
    const int nCheck = AgcCheckParam(ptParam);
    if (nCheck != 0) {
        return AgcFail(ptArena, pt, nCheck);
    }
    pt->nFrameLen = ptParam->nFrameLen;
    pt->nRate = ptParam->nSampleRate;
    pt->nFrameMs = static_cast<int32_t>(static_cast<int64_t>(pt->nFrameLen) * 1000 / pt->nRate);
    // A rate below 100 Hz keeps one-sample blocks, so its first one fails
    // as every block of an unknown rate does.
    pt->nBlockLen = pt->nRate / 100 > 0 ? pt->nRate / 100 : 1;
    pt->nBits = ptParam->nBits;
    pt->nChannels = ptParam->nChannels;
    pt->nPreset = ptParam->nPreset;

    // A frame that is not whole blocks leaves the first block short of
    // output: one block of silence in front covers it.
    const int nLead = pt->nFrameLen % pt->nBlockLen != 0 ? pt->nBlockLen : 0;
    for (int c = 0; c < kAgcMaxChannels; ++c) {
        pt->atOut[c].nWrite = nLead;
    }

    int32_t anTable[AGC_TABLE_SIZE];
    const int *pnPreset = kaanAgcPresets[pt->nPreset];
    if (AgcGainTableCompute(anTable, pnPreset[0], pnPreset[1]) != 0) {
        return AgcFail(ptArena, pt, AGC_ERR_PRESET);
    }
    AgcGainInit(&pt->tGain, anTable);
    *pptAgc = pt;
    return 0;
}

int AgcProcess(TAgc *pt, const TAgcFrame *ptFrame, TAgcResult *ptResult)
{
    if (pt == nullptr || ptFrame == nullptr || ptResult == nullptr || ptFrame->psInput == nullptr ||
        ptFrame->psOutput == nullptr) {
        return AGC_ERR_PROCESS_ARG;
    }
    const int nLen = pt->nFrameLen;
    const int nBlock = pt->nBlockLen;
    const int nChannels = pt->nChannels;
    for (int c = 0; c < nChannels; ++c) {
        AgcLineAppend(&pt->atIn[c], ptFrame->psInput, nLen, nChannels, c);
    }
    const int nBlocks = AgcLineUnread(&pt->atIn[0]) / nBlock;
    if (nBlocks > 0) {
        for (int c = 0; c < nChannels; ++c) {
            AgcLineReserve(&pt->atOut[c], nBlocks * nBlock);
        }
        for (int b = 0; b < nBlocks; ++b) {
            // Left, then right, through the one gain state.
            for (int c = 0; c < nChannels; ++c) {
                const int nRet = AgcRunBlock(pt, c);
                if (nRet != 0) {
                    return nRet;
                }
                pt->atIn[c].nRead += nBlock;
                pt->atOut[c].nWrite += nBlock;
            }
        }
    }
    for (int c = 0; c < nChannels; ++c) {
        TAgcLine *ptOut = &pt->atOut[c];
        const int16_t *ps = ptOut->as + ptOut->nRead;
        for (int i = 0; i < nLen; ++i) {
            ptFrame->psOutput[i * nChannels + c] = ps[i];
        }
        ptOut->nRead += nLen;
    }
    ptResult->nSize = static_cast<int32_t>(sizeof(TAgcResult));
    ptResult->nOutBytes = 2 * nLen * nChannels;
    return 0;
}

int AgcClose(TAgc *pt)
{
    if (pt == nullptr) {
        return AGC_ERR_CLOSE_ARG;
    }
    TVideoManage *ptArena = pt->ptArena;
    if (VideoManageFree(ptArena, pt, 0, kszAgcTag, __LINE__) != 0) {
        return AGC_ERR_FREE;
    }
    return VideoManageDestroy(ptArena) == 0 ? 0 : AGC_ERR_DESTROY;
}
