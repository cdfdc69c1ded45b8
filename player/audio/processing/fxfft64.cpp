// The echo canceller's 64-point transform: radix-4 decimation in frequency in
// three stages on 32-bit complex values, twiddles in Q31, no scaling.
#include <math.h>

#include "audio/processing/fixmath.h"
#include "audio/processing/fxsignal.h"

namespace {
// Computes a 64-point complex transform in place, forward or inverse, behind two entry points that
// differ in one direction flag. F64Transform runs butterflies over spans of 64, 16 and 4, has
// F64Rotate turn three of the four results, then copies everything through a local array into
// natural order. Cosines, sines and the output order come from one table that is built on first
// use and not changed afterwards.
struct TF64Twiddle {
    int32_t anCos[FX_FFT64_POINTS];
    int32_t anSin[FX_FFT64_POINTS];
    int anOrder[FX_FFT64_POINTS];  // where each position of the last stage belongs
    TF64Twiddle()
    {
        for (int k = 0; k < FX_FFT64_POINTS; ++k) {
            const double dAngle = 2.0 * M_PI * k / FX_FFT64_POINTS;
            // At k = 0 the cosine scales to 2^31, one more than int32_t holds, so it is clamped to
            // 2^31 - 1. The sine at k = 16 meets the same limit.
            anCos[k] = FxSat32(llround(cos(dAngle) * 2147483648.0));
            anSin[k] = FxSat32(llround(sin(dAngle) * 2147483648.0));
            // Swaps the outer two base-4 digits and keeps the middle one: 6 is 012 in base 4 and
            // becomes 210, which is 36.
            anOrder[k] = ((k & 3) << 4) | (k & 12) | ((k >> 4) & 3);
        }
    }
};

const TF64Twiddle &F64Table()
{
    static const TF64Twiddle tTable;
    return tTable;
}

int32_t F64MulQ31(int32_t nA, int32_t nQ31)
{
    return static_cast<int32_t>((FxMul64(nA, nQ31) + (1LL << 30)) >> 31);
}

// (re + j im) times exp(-+j 2 pi p / 64), exp(-...) forward.
void F64Rotate(int32_t *pn, int p, bool bInverse)
{
    // Leaving p = 0 out keeps those values exact, since the table's cosine there is just under 1.
    // At span 4 this covers all the rotations.
    if (p == 0) {
        return;
    }
    const TF64Twiddle &t = F64Table();
    const int32_t nC = t.anCos[p];
    // p reaches at most 45 (3 * 15 at span 64), so entry 48, whose sine of -2^31 has no 32-bit
    // negative, is not used here.
    const int32_t nS = bInverse ? -t.anSin[p] : t.anSin[p];
    const int32_t nRe = pn[0];
    const int32_t nIm = pn[1];
    pn[0] = FxAddWrap32(F64MulQ31(nRe, nC), F64MulQ31(nIm, nS));
    pn[1] = FxSubWrap32(F64MulQ31(nIm, nC), F64MulQ31(nRe, nS));
}

void F64Transform(int32_t *pnData, bool bInverse)
{
    // The sums wrap and nothing is scaled down, so the caller must leave headroom for a growth of
    // 64: a constant input of 1000 puts 64000 into output 0.
    for (int nSpan = FX_FFT64_POINTS; nSpan >= 4; nSpan /= 4) {
        const int q = nSpan / 4;
        const int nStep = FX_FFT64_POINTS / nSpan;  // twiddle index step at this span
        for (int nBase = 0; nBase < FX_FFT64_POINTS; nBase += nSpan) {
            for (int k = 0; k < q; ++k) {
                int32_t *pnA = pnData + 2 * (nBase + k);
                int32_t *pnB = pnA + 2 * q;
                int32_t *pnC = pnB + 2 * q;
                int32_t *pnD = pnC + 2 * q;
                const int32_t nT0r = FxAddWrap32(pnA[0], pnC[0]), nT0i = FxAddWrap32(pnA[1], pnC[1]);
                const int32_t nT1r = FxSubWrap32(pnA[0], pnC[0]), nT1i = FxSubWrap32(pnA[1], pnC[1]);
                const int32_t nT2r = FxAddWrap32(pnB[0], pnD[0]), nT2i = FxAddWrap32(pnB[1], pnD[1]);
                // -j (b - d) forward, +j (b - d) inverse
                int32_t nT3r = FxSubWrap32(pnB[1], pnD[1]);
                int32_t nT3i = FxSubWrap32(pnD[0], pnB[0]);
                if (bInverse) {
                    nT3r = FxSubWrap32(0, nT3r);
                    nT3i = FxSubWrap32(0, nT3i);
                }
                pnA[0] = FxAddWrap32(nT0r, nT2r);
                pnA[1] = FxAddWrap32(nT0i, nT2i);
                pnB[0] = FxAddWrap32(nT1r, nT3r);
                pnB[1] = FxAddWrap32(nT1i, nT3i);
                pnC[0] = FxSubWrap32(nT0r, nT2r);
                pnC[1] = FxSubWrap32(nT0i, nT2i);
                pnD[0] = FxSubWrap32(nT1r, nT3r);
                pnD[1] = FxSubWrap32(nT1i, nT3i);
                F64Rotate(pnB, k * nStep, bInverse);
                F64Rotate(pnC, 2 * k * nStep, bInverse);
                F64Rotate(pnD, 3 * k * nStep, bInverse);
            }
        }
    }
    // The stages leave the outputs in base-4 digit-reversed order.
    int32_t anOut[2 * FX_FFT64_POINTS];
    const TF64Twiddle &t = F64Table();
    for (int i = 0; i < FX_FFT64_POINTS; ++i) {
        anOut[2 * t.anOrder[i]] = pnData[2 * i];
        anOut[2 * t.anOrder[i] + 1] = pnData[2 * i + 1];
    }
    for (int i = 0; i < 2 * FX_FFT64_POINTS; ++i) {
        pnData[i] = anOut[i];
    }
}
}  // namespace

void FxFft64(int32_t *pnData)
{
    F64Transform(pnData, false);
}

void FxIfft64(int32_t *pnData)
{
    F64Transform(pnData, true);
}
