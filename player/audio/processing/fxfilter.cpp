// The halving down-sampler and the two-band split and join: polyphase pairs
// of first-order all-pass chains in Q10.
#include "audio/processing/fixmath.h"
#include "audio/processing/fxsignal.h"

namespace {
const uint16_t kawDownA[3] = {12199, 37471, 60255};
const uint16_t kawDownB[3] = {3284, 24441, 49528};
const uint16_t kawBandOdd[3] = {6418, 36982, 57261};
const uint16_t kawBandEven[3] = {21333, 49062, 63010};

// (d * c) >> 16 with the product exact, as a 16 x 32 multiply gives it.
int32_t FiltMulQ16(int32_t nDiff, uint16_t wCoef)
{
    return static_cast<int32_t>((static_cast<int64_t>(nDiff) * wCoef) >> 16);
}

// One sample through three sections whose states are chained: the output of
// a section is the next one's input (4 states).
int32_t FiltChainSample(int32_t nIn, const uint16_t awCoef[3], int32_t anState[4])
{
    int32_t nX = nIn;
    for (int k = 0; k < 3; ++k) {
        const int32_t nY = FxAddWrap32(anState[k], FiltMulQ16(FxSubWrap32(nX, anState[k + 1]), awCoef[k]));
        anState[k] = nX;
        nX = nY;
    }
    anState[3] = nX;
    return nX;
}

// A block through three sections, one section at a time; each section keeps
// its last input and output (6 states).
void FiltCascadeBlock(int32_t *pnData, int nLen, const uint16_t awCoef[3], int32_t anState[6])
{
    for (int k = 0; k < 3; ++k) {
        int32_t nPrevIn = anState[2 * k];
        int32_t nPrevOut = anState[2 * k + 1];
        for (int n = 0; n < nLen; ++n) {
            const int32_t nDiff = FxSat32(static_cast<int64_t>(pnData[n]) - nPrevOut);
            const int32_t nY = FxAddWrap32(nPrevIn, FiltMulQ16(nDiff, awCoef[k]));
            nPrevIn = pnData[n];
            nPrevOut = nY;
            pnData[n] = nY;
        }
        anState[2 * k] = nPrevIn;
        anState[2 * k + 1] = nPrevOut;
    }
}
}  // namespace

void FxDownsampleHalf(const int16_t *psIn, int nLen, int16_t *psOut, int32_t anState[8])
{
    for (int i = 0; i + 1 < nLen; i += 2) {
        const int32_t nA = FiltChainSample(FxShl32(psIn[i], 10), kawDownA, anState);
        const int32_t nB = FiltChainSample(FxShl32(psIn[i + 1], 10), kawDownB, anState + 4);
        psOut[i / 2] = FxSat16((static_cast<int64_t>(nA) + nB + 1024) >> 11);
    }
}

void FxSplitBands(const int16_t *psIn, int16_t *psLow, int16_t *psHigh, int32_t anState1[6], int32_t anState2[6])
{
    int32_t anOdd[FX_BAND_HALF];
    int32_t anEven[FX_BAND_HALF];
    for (int i = 0; i < FX_BAND_HALF; ++i) {
        anOdd[i] = FxShl32(psIn[2 * i + 1], 10);
        anEven[i] = FxShl32(psIn[2 * i], 10);
    }
    FiltCascadeBlock(anOdd, FX_BAND_HALF, kawBandOdd, anState1);
    FiltCascadeBlock(anEven, FX_BAND_HALF, kawBandEven, anState2);
    for (int i = 0; i < FX_BAND_HALF; ++i) {
        psLow[i] = FxSat16((static_cast<int64_t>(anOdd[i]) + anEven[i] + 1024) >> 11);
        psHigh[i] = FxSat16((static_cast<int64_t>(anOdd[i]) - anEven[i] + 1024) >> 11);
    }
}

void FxJoinBands(const int16_t *psLow, const int16_t *psHigh, int16_t *psOut, int32_t anState1[6],
                 int32_t anState2[6])
{
    int32_t anSum[FX_BAND_HALF];
    int32_t anDiff[FX_BAND_HALF];
    for (int i = 0; i < FX_BAND_HALF; ++i) {
        anSum[i] = FxShl32(psLow[i] + psHigh[i], 10);
        anDiff[i] = FxShl32(psLow[i] - psHigh[i], 10);
    }
    FiltCascadeBlock(anSum, FX_BAND_HALF, kawBandEven, anState1);
    FiltCascadeBlock(anDiff, FX_BAND_HALF, kawBandOdd, anState2);
    for (int i = 0; i < FX_BAND_HALF; ++i) {
        psOut[2 * i] = FxSat16((static_cast<int64_t>(anDiff[i]) + 512) >> 10);
        psOut[2 * i + 1] = FxSat16((static_cast<int64_t>(anSum[i]) + 512) >> 10);
    }
}
