// The echo canceller's instance: three linear sample buffers in front of and
// behind the core, the delay compensation that shifts the reference, and the
// block loop through the core and the stages.
#include "audio/processing/aecm.h"

#include <atomic>
#include <stdio.h>
#include <string.h>

#include "audio/processing/aeccore.h"
#include "audio/processing/videomanage.h"

namespace {
// Linear buffer: appended at nWrite, consumed at nRead (offsets from the
// base), the unread part moved back to the base when the tail is short.
struct TAecmBuf {
    int16_t *psBase;
    int32_t nWrite;
    int32_t nRead;
};
}  // namespace

struct TAecm {
    TAecmBuf tFar;
    TAecmBuf tNear;
    TAecmBuf tOut;
    int32_t nCaptureLen;
    int32_t nReferenceLen;
    int16_t sCaptureMs;
    int16_t sReferenceMs;
    int32_t nRateKhz;
    int32_t nNearSilent;
    int32_t nFirstFar;
    TAecCore *ptCore;
    int32_t nBlockLen;
    int16_t sEstimate;
    int16_t sApplied;
    int16_t sConfirm;
    int16_t sRestart;
    int16_t asHistory[AECM_DELAY_HISTORY];
    TAecmStatus tStatus;
    int32_t nNoiseResets;
    TAecStages tStages;
    TVideoManage *ptArena;
};

namespace {
const char *const kszAecmTag = "aec_pack";
const int kAecmAlign = 64;
const uint8_t kAecmGuard = 0xDC;
const int32_t kAecmBufBytes = AECM_BUF_SAMPLES * static_cast<int32_t>(sizeof(int16_t));
std::atomic<int32_t> g_nAecmArenaSize(0);

// Sizes of the allocations in the order AecmOpen makes them.
const int32_t kanAecmAllocs[] = {
    static_cast<int32_t>(sizeof(TAecm)), kAecmBufBytes, kAecmBufBytes, kAecmBufBytes,
    static_cast<int32_t>(sizeof(TAecCore)),
};

void *AecmAlloc(TVideoManage *ptArena, int32_t nSize, int nLine)
{
    return VideoManageAlloc(ptArena, nSize, kAecmAlign, kAecmGuard, kszAecmTag, nLine);
}

int AecmFree(TVideoManage *ptArena, void *p, int nLine)
{
    return VideoManageFree(ptArena, p, 0, kszAecmTag, nLine);
}

int32_t Unread(const TAecmBuf &b)
{
    return b.nWrite - b.nRead;
}

void Compact(TAecmBuf *pb)
{
    const int32_t nUnread = Unread(*pb);
    memmove(pb->psBase, pb->psBase + pb->nRead, sizeof(int16_t) * static_cast<size_t>(nUnread));
    pb->nRead = 0;
    pb->nWrite = nUnread;
}

// Appends nZeros zero samples and then n samples. When the tail is short the
// buffer is compacted, first dropping the oldest nZeros + n samples if the
// unread part would not leave room for them. True when samples were dropped.
bool Append(TAecmBuf *pb, int32_t nZeros, const int16_t *ps, int32_t n)
{
    bool bDropped = false;
    if (AECM_BUF_SAMPLES - pb->nWrite < nZeros + n) {
        if (Unread(*pb) > AECM_BUF_SAMPLES - nZeros - n) {
            pb->nRead += nZeros + n;
            bDropped = true;
        }
        Compact(pb);
    }
    memset(pb->psBase + pb->nWrite, 0, sizeof(int16_t) * static_cast<size_t>(nZeros));
    pb->nWrite += nZeros;
    memcpy(pb->psBase + pb->nWrite, ps, sizeof(int16_t) * static_cast<size_t>(n));
    pb->nWrite += n;
    return bDropped;
}

void ClearHistory(TAecm *pt)
{
    memset(pt->asHistory, 0, sizeof(pt->asHistory));
}

// The zeros to put in front of this reference frame so that the reference
// lines up with the echo the core sees.
int32_t DelayZeros(TAecm *pt)
{
    const int16_t sEst = pt->sEstimate;
    if (sEst <= 8) {
        return 0;
    }
    int32_t nZeros = 0;
    if (pt->sConfirm <= 0) {
        ++pt->sConfirm;
    } else {
        const int nDiff = pt->sApplied > sEst ? pt->sApplied - sEst : sEst - pt->sApplied;
        if (!(pt->sApplied > 0 && nDiff < 4)) {
            nZeros = sEst * 128 - 640;
            pt->sApplied = sEst;
            AecCoreResetAdaptation(pt->ptCore);
        }
    }
    pt->sRestart = 1;
    ClearHistory(pt);
    // An estimate beyond what the core gives would not fit the buffer.
    const int32_t nMax = AECM_BUF_SAMPLES - 2 * pt->nReferenceLen;
    return nZeros > nMax ? nMax : nZeros;
}

bool NearSilent(const int16_t *ps)
{
    int32_t nSum = 0;
    for (int n = 1; n < AEC_BLOCK; ++n) {
        nSum += ps[n] < 0 ? -ps[n] : ps[n];
    }
    return nSum == 0;
}

int Block(TAecm *pt, const int16_t *psFar, const int16_t *psNear, int16_t *psOut)
{
    if (NearSilent(psNear)) {
        pt->nNearSilent = 1;
    } else if (pt->nNearSilent != 0) {
        pt->nNearSilent = 0;
        AecCoreResetNoise(pt->ptCore);
        ++pt->nNoiseResets;
    }
    if (pt->tStatus.sEcho != 0) {
        for (int k = 0; k < AEC_BLOCK / AEC_SUB_BLOCK; ++k) {
            int16_t sDelay = AEC_NO_DELAY;
            const int nAt = AEC_SUB_BLOCK * k;
            AecCoreProcess(pt->ptCore, psFar + nAt, psNear + nAt, psOut + nAt, &sDelay, &pt->sRestart);
            if (sDelay >= 0) {
                memmove(pt->asHistory + 1, pt->asHistory, sizeof(int16_t) * (AECM_DELAY_HISTORY - 1));
                pt->asHistory[0] = sDelay;
            }
        }
        int16_t sMin = pt->asHistory[0];
        for (int i = 1; i < AECM_DELAY_HISTORY; ++i) {
            sMin = pt->asHistory[i] < sMin ? pt->asHistory[i] : sMin;
        }
        pt->sEstimate = sMin;
    } else {
        memcpy(psOut, psNear, sizeof(int16_t) * AEC_BLOCK);
    }
    if (pt->tStatus.sNs != 0) {
        const int nRet = AecNsStage(&pt->tStages, psOut, pt->tStatus.sNsMode);
        if (nRet != 0) {
            return nRet;
        }
    }
    if (pt->tStatus.sGain != 0 && AecGainStage(&pt->tStages, psOut) != 0) {
        return AECM_ERR_GAIN;
    }
    if (pt->tStatus.sEq != 0) {
        AecEqStage(&pt->tStages.tEq, psOut);
    }
    return 0;
}

void Output(TAecm *pt, int16_t *psOut)
{
    const int32_t nF = pt->nCaptureLen;
    const int32_t nK = Unread(pt->tOut) < nF ? Unread(pt->tOut) : nF;
    memcpy(psOut, pt->tOut.psBase + pt->tOut.nRead, sizeof(int16_t) * static_cast<size_t>(nK));
    pt->tOut.nRead += nK;
    const int32_t nL = nF - nK;
    if (nL == 0) {
        return;
    }
    const int32_t nNear = Unread(pt->tNear);
    if (nNear > AEC_BLOCK && nNear >= nL) {
        memcpy(psOut + nK, pt->tNear.psBase + pt->tNear.nRead, sizeof(int16_t) * static_cast<size_t>(nL));
        pt->tNear.nRead += nL;
    } else {
        memset(psOut + nK, 0, sizeof(int16_t) * static_cast<size_t>(nL));
    }
}

bool BadMs(int16_t sMs)
{
    // A length of 0 or less would become a negative copy count.
    return sMs <= 0 || sMs > AECM_MAX_FRAME_MS;
}

// Frees the buffers taken so far, output first, and destroys the arena; the
// code of the first step that fails, else nCode.
int Unwind(TAecm *pt, TVideoManage *ptArena, int nCode)
{
    struct {
        int16_t *ps;
        int nErr;
    } const atSteps[] = {
        {pt->tOut.psBase, AECM_ERR_UNWIND_OUT},
        {pt->tNear.psBase, AECM_ERR_UNWIND_NEAR},
        {pt->tFar.psBase, AECM_ERR_UNWIND_FAR},
    };
    for (const auto &t : atSteps) {
        if (t.ps != nullptr && AecmFree(ptArena, t.ps, __LINE__) != 0) {
            VideoManageDestroy(ptArena);
            return t.nErr;
        }
    }
    return VideoManageDestroy(ptArena) == 0 ? nCode : AECM_ERR_UNWIND_ARENA;
}
}  // namespace

void AecmTestSetArenaSize(int32_t nSize)
{
    g_nAecmArenaSize = nSize;
}

int32_t AecmTestArenaNeed(int nAllocs)
{
    int32_t nNeed = 0;
    for (int i = 0; i < nAllocs && i < static_cast<int>(sizeof(kanAecmAllocs) / sizeof(kanAecmAllocs[0])); ++i) {
        nNeed += kanAecmAllocs[i] + kAecmAlign;
    }
    return nNeed;
}

int AecmOpen(TAecm **pptAecm, const TAecmParam *ptParam, void *pMem)
{
    if (pptAecm == nullptr || ptParam == nullptr || pMem == nullptr) {
        return AECM_ERR_OPEN_ARG;
    }
    if (ptParam->nRateKhz != AECM_RATE_KHZ) {
        return AECM_ERR_RATE;
    }
    if (BadMs(ptParam->sCaptureMs) || BadMs(ptParam->sReferenceMs)) {
        return AECM_ERR_FRAME;
    }
    TVideoManageParam tArena = {};
    const int32_t nTestSize = g_nAecmArenaSize;
    tArena.nSize = nTestSize != 0 ? nTestSize : AECM_ARENA_SIZE;
    TVideoManage *ptArena = nullptr;
    if (VideoManageCreate(&ptArena, &tArena) != 0) {
        return AECM_ERR_ARENA;
    }
    TAecm *pt = static_cast<TAecm *>(AecmAlloc(ptArena, kanAecmAllocs[0], __LINE__));
    if (pt == nullptr) {
        VideoManageDestroy(ptArena);
        return AECM_ERR_ALLOC_INSTANCE;
    }
    memset(pt, 0, sizeof(*pt));
    pt->ptArena = ptArena;
    TAecmBuf *const aptBufs[] = {&pt->tFar, &pt->tNear, &pt->tOut};
    const int anBufErr[] = {AECM_ERR_ALLOC_FAR, AECM_ERR_ALLOC_NEAR, AECM_ERR_ALLOC_OUT};
    for (int i = 0; i < 3; ++i) {
        aptBufs[i]->psBase = static_cast<int16_t *>(AecmAlloc(ptArena, kAecmBufBytes, __LINE__));
        if (aptBufs[i]->psBase == nullptr) {
            return Unwind(pt, ptArena, anBufErr[i]);
        }
        memset(aptBufs[i]->psBase, 0, static_cast<size_t>(kAecmBufBytes));
    }
    pt->sCaptureMs = ptParam->sCaptureMs;
    pt->sReferenceMs = ptParam->sReferenceMs;
    pt->nRateKhz = ptParam->nRateKhz;
    pt->nCaptureLen = pt->sCaptureMs * pt->nRateKhz;
    pt->nReferenceLen = pt->sReferenceMs * pt->nRateKhz;
    pt->nBlockLen = AEC_BLOCK;
    pt->nFirstFar = 1;
    pt->tStatus.sEcho = 1;
    pt->tStatus.sNs = 1;
    pt->tStatus.sLevel = 1;
    const int nStages = AecStagesInit(&pt->tStages);
    if (nStages != 0) {
        return Unwind(pt, ptArena, nStages);
    }
    pt->ptCore = static_cast<TAecCore *>(AecmAlloc(ptArena, kanAecmAllocs[4], __LINE__));
    if (pt->ptCore == nullptr) {
        return Unwind(pt, ptArena, AECM_ERR_ALLOC_CORE);
    }
    // Also fills the comfort noise's random table.
    AecCoreInit(pt->ptCore);
    *pptAecm = pt;
    return 0;
}

int AecmGetStatus(const TAecm *pt, TAecmParam *ptParam)
{
    if (pt == nullptr || ptParam == nullptr || ptParam->ptStatus == nullptr) {
        return AECM_ERR_GET_STATUS_ARG;
    }
    ptParam->sCaptureMs = pt->sCaptureMs;
    ptParam->sReferenceMs = pt->sReferenceMs;
    ptParam->nRateKhz = pt->nRateKhz;
    TAecmStatus *ps = ptParam->ptStatus;
    ps->sEcho = pt->tStatus.sEcho;
    ps->sNs = pt->tStatus.sNs;
    ps->sGain = pt->tStatus.sGain;
    ps->sEq = pt->tStatus.sEq;
    ps->sDelayComp = pt->tStatus.sDelayComp;
    ps->sNsMode = pt->tStatus.sNsMode;
    ps->sLevel = pt->tStatus.sLevel;
    return 0;
}

int AecmGetVersion(char *pchBuf, uint32_t dwBufLen, uint32_t *pdwTextLen, int32_t nRateKhz)
{
    if (nRateKhz != AECM_RATE_KHZ) {
        return AECM_ERR_VERSION_RATE;
    }
    if (pchBuf == nullptr || pdwTextLen == nullptr || dwBufLen < AECM_VERSION_MIN) {
        return AECM_ERR_VERSION_BUFFER;
    }
    const int n = snprintf(pchBuf, dwBufLen, "AEC Version: audio.aec16k_v200.001, Compile time: %s %s.\n", __DATE__,
                           __TIME__);
    *pdwTextLen = static_cast<uint32_t>(n);
    return 0;
}

int AecmSetStatus(TAecm *pt, const TAecmParam *ptParam)
{
    if (pt == nullptr || ptParam == nullptr || ptParam->ptStatus == nullptr) {
        return AECM_ERR_SET_STATUS_ARG;
    }
    const TAecmStatus &s = *ptParam->ptStatus;
    int16_t TAecmStatus::*const apSwitches[] = {&TAecmStatus::sEcho, &TAecmStatus::sNs, &TAecmStatus::sGain,
                                                &TAecmStatus::sEq, &TAecmStatus::sDelayComp};
    for (int i = 0; i < 5; ++i) {
        const int16_t sValue = s.*apSwitches[i];
        if (sValue != 0 && sValue != 1) {
            return AECM_ERR_SWITCH + i;
        }
        pt->tStatus.*apSwitches[i] = sValue;
    }
    if (s.sNsMode < 0 || s.sNsMode > 3) {
        return AECM_ERR_NS_MODE;
    }
    pt->tStatus.sNsMode = s.sNsMode;
    if (s.sLevel < 0 || s.sLevel > 3) {
        return AECM_ERR_LEVEL;
    }
    pt->tStatus.sLevel = s.sLevel;
    return 0;
}

int AecmPlaySigSet(TAecm *pt, TAecmPlaySig *ptSig)
{
    if (pt == nullptr || ptSig == nullptr || ptSig->psFar == nullptr) {
        return AECM_ERR_PLAY_ARG;
    }
    const int32_t nF = pt->nReferenceLen;
    if (pt->nFirstFar != 0) {
        pt->nFirstFar = 0;
        const int64_t nD = static_cast<int64_t>(ptSig->nPreDelay) + ptSig->nPreDelayExtra;
        if (nD > AECM_BUF_SAMPLES - nF) {
            return AECM_ERR_PRE_DELAY;
        }
        if (nD > 0) {
            memset(pt->tFar.psBase, 0, sizeof(int16_t) * static_cast<size_t>(nD));
            pt->tFar.nWrite = static_cast<int32_t>(nD);
        }
    }
    const int32_t nZeros = pt->tStatus.sDelayComp != 0 ? DelayZeros(pt) : 0;
    if (Append(&pt->tFar, nZeros, ptSig->psFar, nF)) {
        ptSig->nOverflow = AECM_OVERFLOW;
    }
    return 0;
}

int AecmProcess(TAecm *pt, const TAecmFrame *ptFrame)
{
    if (pt == nullptr || ptFrame == nullptr || ptFrame->psIn == nullptr || ptFrame->psOut == nullptr) {
        return AECM_ERR_PROCESS_ARG;
    }
    Append(&pt->tNear, 0, ptFrame->psIn, pt->nCaptureLen);
    const int32_t nN = Unread(pt->tNear) / AEC_BLOCK * AEC_BLOCK;
    if (Unread(pt->tFar) >= nN) {
        if (AECM_BUF_SAMPLES - pt->tOut.nWrite < nN) {
            if (Unread(pt->tOut) > AECM_BUF_SAMPLES - nN) {
                pt->tOut.nRead += nN;
            }
            Compact(&pt->tOut);
        }
        for (int32_t n = 0; n < nN; n += AEC_BLOCK) {
            const int nRet = Block(pt, pt->tFar.psBase + pt->tFar.nRead, pt->tNear.psBase + pt->tNear.nRead,
                                   pt->tOut.psBase + pt->tOut.nWrite);
            if (nRet != 0) {
                return nRet;
            }
            pt->tFar.nRead += AEC_BLOCK;
            pt->tNear.nRead += AEC_BLOCK;
            pt->tOut.nWrite += AEC_BLOCK;
        }
    }
    Output(pt, ptFrame->psOut);
    return 0;
}

int AecmClose(TAecm *pt)
{
    if (pt == nullptr) {
        return AECM_ERR_CLOSE_ARG;
    }
    TVideoManage *ptArena = pt->ptArena;
    struct {
        void *p;
        int nErr;
    } const atSteps[] = {
        {pt->ptCore, AECM_ERR_CLOSE_CORE},
        {pt->tOut.psBase, AECM_ERR_CLOSE_OUT},
        {pt->tNear.psBase, AECM_ERR_CLOSE_NEAR},
        {pt->tFar.psBase, AECM_ERR_CLOSE_FAR},
    };
    for (const auto &t : atSteps) {
        if (AecmFree(ptArena, t.p, __LINE__) != 0) {
            return VideoManageDestroy(ptArena) == 0 ? t.nErr : AECM_ERR_CLOSE_ARENA;
        }
    }
    // The instance record goes with the arena.
    return VideoManageDestroy(ptArena) == 0 ? 0 : AECM_ERR_CLOSE_ARENA;
}

void AecmTestSetDelayEstimate(TAecm *pt, int16_t sEstimate)
{
    pt->sEstimate = sEstimate;
}

void AecmTestInspect(const TAecm *pt, TAecmTestView *ptView)
{
    ptView->nFarUnread = Unread(pt->tFar);
    ptView->nNearUnread = Unread(pt->tNear);
    ptView->nOutUnread = Unread(pt->tOut);
    ptView->nNoiseResets = pt->nNoiseResets;
    ptView->sEstimate = pt->sEstimate;
    ptView->sApplied = pt->sApplied;
    ptView->sConfirm = pt->sConfirm;
    ptView->sRestart = pt->sRestart;
    memcpy(ptView->asHistory, pt->asHistory, sizeof(pt->asHistory));
    ptView->sAdaptCount = pt->ptCore->sConvCount;
}

TAecCore *AecmTestCore(TAecm *pt)
{
    return pt->ptCore;
}
