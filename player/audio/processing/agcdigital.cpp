// The voice-activity measure and the digital path of the gain control.
// Levels are squared sample values; the table is indexed by their leading
// zeros, 3 dB a step.
#include <string.h>

#include "audio/processing/agccore.h"
#include "audio/processing/fixmath.h"
#include "audio/processing/fxsignal.h"

namespace {
const int kVadMaxLen = 160;
const int kVadQuarter = 40;
const int16_t kVadCounterMax = 250;
const int32_t kAgcFastDecay = -1000;   // Q16 per subframe
const int32_t kAgcSlowAttack = 500;    // Q16 per subframe
const int32_t kAgcGainBig = 8388608;   // above it a gain is shifted before it is scaled
const int32_t kAgcLimitBig = 47453132; // above it (g >> 10 + 1)^2 leaves 31 bits

// Leading zeros of a level, 31 for 0 (the quietest table entry).
int AgcLevelZeros(int32_t nLevel)
{
    return nLevel == 0 ? 31 : FxLeadingZeros(static_cast<uint32_t>(nLevel));
}

// The level's bits below its top one, as a fraction of the next 3 dB step.
uint32_t AgcLevelFraction(int32_t nLevel, int nZ)
{
    return FxShlU32(static_cast<uint32_t>(nLevel), nZ) & 0x7fffffffu;
}

int32_t AgcScaleGain(int32_t nGain, int32_t nFactor)
{
    return nGain <= kAgcGainBig ? static_cast<int32_t>(FxMul64(nGain, nFactor) >> 8)
                                : FxMulWrap32(nGain >> 8, nFactor);
}

bool AgcOverLimit(int32_t nGain, int nShift, int32_t nEnv, int32_t nLimit)
{
    const int64_t nRoot = static_cast<int64_t>(nGain >> nShift) + 1;
    const int64_t nQ = nRoot * nRoot;
    const int64_t nE = (nEnv >> 12) + 1;
    return (nQ >> 13) * nE + (((nQ & 8191) * nE) >> 13) > nLimit;
}

// One band with the subframe gains interpolated sample by sample. Only the
// first subframe can start above its limit (it starts at the last block's
// gain), so only it clips; later ones stay within their limiter's bound.
void AgcApply(int16_t *ps, const int32_t anGains[AGC_SUBFRAMES + 1], int nSub, int nShift)
{
    for (int k = 0; k < AGC_SUBFRAMES; ++k) {
        // Q20 gain and its step per sample (the subframe spans 2^(4 - nShift)).
        int64_t nG = static_cast<int64_t>(anGains[k]) * 16;
        const int64_t nStep = (static_cast<int64_t>(anGains[k + 1]) - anGains[k]) * (int64_t{1} << nShift);
        int16_t *psSub = ps + k * nSub;
        for (int n = 0; n < nSub; ++n) {
            const int64_t nX = psSub[n];
            if (k == 0) {
                const int64_t nT = ((nG + 127) >> 7) * nX;
                psSub[n] = nT >= (1 << 28) ? 32767 : nT < -(1 << 28) ? -32768 : FxSat16((nX * (nG >> 4)) >> 16);
            } else {
                psSub[n] = FxSat16((nX * (nG >> 4)) >> 16);
            }
            nG += nStep;
        }
    }
}
}  // namespace

void AgcGainInit(TAgcGain *pt, const int32_t anTable[AGC_TABLE_SIZE])
{
    memset(pt, 0, sizeof(*pt));
    pt->nGain = AGC_UNITY_GAIN;
    memcpy(pt->anTable, anTable, sizeof(pt->anTable));
    TAgcVad *ptVad = &pt->tVad;
    ptVad->sCounter = 3;
    ptVad->sLongMean = 15360;
    ptVad->nLongVar = 128000;
    ptVad->sShortMean = 15360;
    ptVad->nShortVar = 128000;
}

int16_t AgcVoiceActivity(TAgcVad *pt, const int16_t *psBlock, int nLen)
{
    // Down to 4 kHz (pairs averaged first at 16 kHz), then a first-order
    // high-pass before the energy.
    int16_t asHalf[kVadMaxLen / 2];
    const int16_t *ps = psBlock;
    int n = nLen;
    if (nLen == kVadMaxLen) {
        for (int i = 0; i < kVadMaxLen / 2; ++i) {
            asHalf[i] = static_cast<int16_t>((psBlock[2 * i] + psBlock[2 * i + 1]) >> 1);
        }
        ps = asHalf;
        n = kVadMaxLen / 2;
    }
    int16_t asQuarter[kVadQuarter];
    FxDownsampleHalf(ps, n, asQuarter, pt->anDownState);
    uint64_t qwEnergy = 0;
    for (int i = 0; i < n / 2; ++i) {
        const int32_t nO = asQuarter[i] + pt->sHighPass;
        pt->sHighPass = FxLow16(((600 * nO) >> 10) - asQuarter[i]);
        qwEnergy += static_cast<uint64_t>(FxMul64(nO, nO) >> 6);
    }
    const uint32_t dwEnergy = qwEnergy > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(qwEnergy);
    const int32_t nDb = (15 - (dwEnergy == 0 ? 31 : FxLeadingZeros(dwEnergy))) * 2048;
    const int32_t nDbSq = (nDb * nDb) >> 12;

    if (pt->sCounter < kVadCounterMax) {
        pt->sCounter++;
    }
    const int32_t nCount = pt->sCounter;

    pt->sShortMean = FxLow16((15 * pt->sShortMean + nDb) >> 4);
    pt->nShortVar = (nDbSq + 15 * pt->nShortVar) >> 4;
    pt->sShortDev = FxSat16(FxSqrt(FxSat32(static_cast<int64_t>(pt->nShortVar) * 4096 -
                                           FxMul64(pt->sShortMean, pt->sShortMean))));

    pt->sLongMean = FxDiv32By16To16(pt->sLongMean * nCount + nDb, static_cast<int16_t>(nCount + 1));
    pt->nLongVar = FxDiv32By16(nDbSq + nCount * pt->nLongVar, static_cast<int16_t>(nCount + 1));
    pt->sLongDev = FxSat16(FxSqrt(FxSat32(static_cast<int64_t>(pt->nLongVar) * 4096 -
                                          FxMul64(pt->sLongMean, pt->sLongMean))));

    const int32_t nR = FxDiv32By16(FxLow16(nDb - pt->sLongMean) * 12288, pt->sLongDev);
    int64_t nRatio = (52 * static_cast<int64_t>(pt->sRatio) + nR) >> 6;
    nRatio = nRatio > 2048 ? 2048 : nRatio < -2048 ? -2048 : nRatio;
    pt->sRatio = static_cast<int16_t>(nRatio);
    return pt->sRatio;
}

int AgcDigitalProcess(TAgcGain *pt, int16_t *psLow, int16_t *psHigh, int nRate, TAgcBlockTrace *ptTrace)
{
    int nSub;
    int nShift;
    if (nRate == 8000) {
        nSub = 8;
        nShift = 1;
    } else if (nRate == 16000 || nRate == 32000) {
        nSub = 16;
        nShift = 0;
    } else {
        return -1;
    }
    const int32_t *pnTable = pt->anTable;

    const int16_t sActivity = AgcVoiceActivity(&pt->tVad, psLow, AGC_SUBFRAMES * nSub);
    const int32_t nDecay = sActivity > 1024 ? -65 : sActivity < 0 ? 0 : (-sActivity * 65) >> 10;

    int32_t anEnv[AGC_SUBFRAMES];
    for (int k = 0; k < AGC_SUBFRAMES; ++k) {
        int32_t nMax = 0;
        for (int n = 0; n < nSub; ++n) {
            const int32_t nX = psLow[k * nSub + n];
            nMax = nX * nX > nMax ? nX * nX : nMax;
        }
        anEnv[k] = nMax;
    }

    // Fast and slow followers; the louder one picks the gain.
    int32_t anGains[AGC_SUBFRAMES + 1];
    anGains[0] = pt->nGain;
    int nZ = 31;
    uint32_t dwFrac = 0;
    for (int k = 0; k < AGC_SUBFRAMES; ++k) {
        pt->nFastLevel += static_cast<int32_t>(FxMul64(pt->nFastLevel, kAgcFastDecay) >> 16);
        if (anEnv[k] > pt->nFastLevel) {
            pt->nFastLevel = anEnv[k];
        }
        if (anEnv[k] > pt->nSlowLevel) {
            pt->nSlowLevel += static_cast<int32_t>(FxMul64(anEnv[k] - pt->nSlowLevel, kAgcSlowAttack) >> 16);
        } else {
            pt->nSlowLevel += static_cast<int32_t>(FxMul64(pt->nSlowLevel, nDecay) >> 16);
        }
        const int32_t nCur = pt->nFastLevel > pt->nSlowLevel ? pt->nFastLevel : pt->nSlowLevel;
        nZ = AgcLevelZeros(nCur);
        dwFrac = AgcLevelFraction(nCur, nZ) >> 19;  // Q12
        const int nUp = nZ > 0 ? nZ - 1 : 0;
        anGains[k + 1] = FxSat32(pnTable[nZ] + ((FxMul64(pnTable[nUp] - pnTable[nZ], static_cast<int32_t>(dwFrac))) >> 12));
    }
    if (ptTrace != nullptr) {
        memcpy(ptTrace->anTableGain, anGains, sizeof(anGains));
    }

    // Gate: a steady level (fast close to slow, little short-term spread)
    // is noise, and its gain is pulled toward the loudest entry's.
    const int nZFast = AgcLevelZeros(pt->nFastLevel);
    const int32_t nMeasureFast =
        (nZFast << 9) - static_cast<int32_t>(AgcLevelFraction(pt->nFastLevel, nZFast) >> 22);
    const int32_t nMeasureCur = (nZ << 9) - static_cast<int32_t>(dwFrac >> 3);
    int32_t nGate = 1000 + nMeasureFast - nMeasureCur - pt->tVad.sShortDev;
    if (nGate < 0) {
        pt->sPrevGate = 0;
    } else {
        nGate = (nGate + 7 * pt->sPrevGate) >> 3;
        pt->sPrevGate = FxLow16(nGate);
        if (nGate > 0) {
            const int32_t nAdj = nGate < 2500 ? (2500 - nGate) >> 5 : 0;
            for (int k = 0; k < AGC_SUBFRAMES; ++k) {
                anGains[k + 1] = pnTable[0] + AgcScaleGain(anGains[k + 1] - pnTable[0], 178 + nAdj);
            }
        }
    }
    if (ptTrace != nullptr) {
        memcpy(ptTrace->anGated, anGains, sizeof(anGains));
        ptTrace->nLimiterSteps = 0;
    }

    // Limiter: the squared gain times the subframe's peak must fit.
    for (int k = 0; k < AGC_SUBFRAMES; ++k) {
        int32_t nG = anGains[k + 1];
        const int nS = nG > kAgcLimitBig ? 16 - FxNorm32(nG) : 10;
        const int32_t nLimit = FxShift32(32767, 22 - 2 * nS);
        while (nG > 0 && AgcOverLimit(nG, nS, anEnv[k], nLimit)) {
            nG = nG < kAgcGainBig ? static_cast<int32_t>(FxMul64(nG, 253) >> 8) : (nG >> 8) * 253;
            if (ptTrace != nullptr) {
                ptTrace->nLimiterSteps++;
            }
        }
        anGains[k + 1] = nG;
    }
    // A subframe starts no higher than its own limited end, so a loud one is
    // never entered at the gain of the quieter one before it.
    for (int k = 1; k < AGC_SUBFRAMES; ++k) {
        anGains[k] = anGains[k] < anGains[k + 1] ? anGains[k] : anGains[k + 1];
    }
    pt->nGain = anGains[AGC_SUBFRAMES];
    if (ptTrace != nullptr) {
        memcpy(ptTrace->anFinal, anGains, sizeof(anGains));
    }

    AgcApply(psLow, anGains, nSub, nShift);
    if (nRate == 32000 && psHigh != nullptr) {
        AgcApply(psHigh, anGains, nSub, nShift);
    }
    return 0;
}
