/* The echo canceller's sub-block: analysis, band filters and their
 * adaptation, the convergence detector, residual-echo suppression with
 * comfort noise, delay estimation and synthesis. */
#include "audio/processing/aeccore.h"

#include <math.h>
#include <string.h>

#include "audio/processing/aecmath.h"
#include "audio/processing/fxsignal.h"

namespace {

// Takes 64 bits so that the lowest 32-bit value can be negated before the result is saturated.
int32_t Abs32Sat(int64_t v)
{
    return FxSat32(v < 0 ? -v : v);
}

// Two components of -32768 square and add to 2^31, one more than an int32_t holds, hence the
// saturating sum.
int32_t Power(const TAecCplx16 &t)
{
    return AecAddSat32(FxMul64(t.sRe, t.sRe), FxMul64(t.sIm, t.sIm));
}

// Scaled down by 512 in all, so an entry is at most 2^22 and 128 of them at most 2^29: the running
// sum over the ring stays within 32 bits.
int32_t RingEnergy(const TAecCplx16 &t)
{
    return ((FxMul64(t.sRe, t.sRe) >> 1) + (FxMul64(t.sIm, t.sIm) >> 1)) >> 8;
}

// sStep is what adaptation uses and may drop to 0; sStepSet keeps the value it is restored from.
// The fields not set here rely on the caller having zeroed the record.
void InitBand(TAecBand *pr, int32_t nThreshold, int32_t nStride)
{
    pr->nTaps = AEC_TAPS;
    pr->sStep = AEC_STEP;
    pr->sStepSet = AEC_STEP;
    pr->nThreshold = nThreshold;
    pr->nStride = nStride;
}

// The history one sub-block older: entry i moves to i + 32, the oldest 32 go.
void AgeHistory(int16_t *psHist)
{
    // Runs from the top down because source and target overlap; upwards it would copy entries
    // already overwritten.
    for (int i = AEC_WINDOW_LEN - 1; i >= AEC_SUB_BLOCK; --i) {
        psHist[i] = psHist[i - AEC_SUB_BLOCK];
    }
}

// Windows the last 320 samples, folds them onto 64 points, and turns those into 64 complex bins by
// twiddle, transform and twiddle. psHist carries the samples between calls, so far and near need
// one of their own.
void Analysis(int16_t *psHist, const int16_t *psIn, TAecCplx16 *ptSpec)
{
    AgeHistory(psHist);
    for (int j = 0; j < AEC_SUB_BLOCK; ++j) {
        // Newest first: psIn[31] lands at index 0, in step with AgeHistory.
        psHist[j] = psIn[AEC_SUB_BLOCK - 1 - j];
    }
    int32_t anAcc[AEC_FFT_LEN] = {};
    for (int i = 0; i < AEC_WINDOW_LEN; ++i) {
        // Five window positions share a point: 0, 64, 128, 192 and 256 all add into point 0.
        anAcc[i % AEC_FFT_LEN] = FxAddWrap32(anAcc[i % AEC_FFT_LEN],
                                             static_cast<int32_t>(AecQ15Mul(g_anAecWindow[i], psHist[i])));
    }
    int32_t anData[2 * AEC_FFT_LEN];
    for (int n = 0; n < AEC_FFT_LEN; ++n) {
        anData[2 * n] = AecQ15Mul32(anAcc[n], g_asAecPreTwiddle[2 * n]);
        anData[2 * n + 1] = AecQ15Mul32(anAcc[n], g_asAecPreTwiddle[2 * n + 1]);
    }
    // The conjugate transform here and the plain one in the synthesis put
    // bin k at (k + 0.5) 250 Hz with these twiddles.
    FxIfft64(anData);
    for (int k = 0; k < AEC_FFT_LEN; ++k) {
        const int64_t nRe = anData[2 * k], nIm = anData[2 * k + 1];
        const int64_t qRe = g_asAecPostTwiddle[2 * k], qIm = g_asAecPostTwiddle[2 * k + 1];
        const int64_t nZRe = AecQ15Mul(nRe, qRe) - AecQ15Mul(nIm, qIm);
        const int64_t nZIm = AecQ15Mul(nRe, qIm) + AecQ15Mul(nIm, qRe);
        // Adding 16384, half of 2^15, rounds to nearest before the 15 scaling bits are dropped.
        ptSpec[k].sRe = FxSat16((nZRe + 16384) >> 15);
        ptSpec[k].sIm = FxSat16((nZIm + 16384) >> 15);
    }
}

// Runs the analysis steps backwards, then overlap-adds the windowed result into psHist. A sample
// takes contributions from ten successive calls (320 / 32) before it is put out.
void Synthesis(int16_t *psHist, const TAecCplx16 *ptSpec, int16_t *psOut)
{
    int32_t anData[2 * AEC_FFT_LEN];
    for (int n = 0; n < AEC_FFT_LEN; ++n) {
        // Raises the bins by the 15 bits that Analysis took off.
        const int32_t nRe = FxShl32(ptSpec[n].sRe, 15), nIm = FxShl32(ptSpec[n].sIm, 15);
        const int32_t qRe = g_asAecPostTwiddle[2 * n], qIm = g_asAecPostTwiddle[2 * n + 1];
        // Multiplies by the conjugate of the post-twiddle, undoing the rotation made in the
        // analysis.
        anData[2 * n] = FxSat32(AecQ15Mul(nRe, qRe) + AecQ15Mul(nIm, qIm));
        anData[2 * n + 1] = FxSat32(AecQ15Mul(nIm, qRe) - AecQ15Mul(nRe, qIm));
    }
    FxFft64(anData);
    int32_t anReal[AEC_FFT_LEN];
    for (int n = 0; n < AEC_FFT_LEN; ++n) {
        // Only the real part of the product with the conjugate pre-twiddle is needed, as the
        // output is real.
        anReal[n] = FxSat32(AecQ15Mul(anData[2 * n], g_asAecPreTwiddle[2 * n]) +
                            AecQ15Mul(anData[2 * n + 1], g_asAecPreTwiddle[2 * n + 1]));
    }
    AgeHistory(psHist);
    // The 32 newest places still hold old sums after the shift and must start from zero, or
    // earlier output would be added again.
    memset(psHist, 0, AEC_SUB_BLOCK * sizeof(int16_t));
    for (int s = 0; s < AEC_WINDOW_LEN / AEC_FFT_LEN; ++s) {
        for (int n = 0; n < AEC_FFT_LEN; ++n) {
            const int32_t nW = g_anAecWindow[AEC_FFT_LEN * s + n];
            // Magnitudes are multiplied and the sign is put back afterwards, so both signs
            // truncate towards zero; shifting a negative product would round it downwards.
            const uint64_t dwMag = static_cast<uint64_t>(anReal[n] < 0 ? -static_cast<int64_t>(anReal[n]) : anReal[n]) *
                                   static_cast<uint64_t>(nW < 0 ? -static_cast<int64_t>(nW) : nW);
            const int32_t nPart = static_cast<int32_t>((dwMag >> 40) & 32767);
            const bool bNeg = (anReal[n] < 0) != (nW < 0);
            int16_t &rs = psHist[AEC_FFT_LEN * s + n];
            rs = FxSat16(static_cast<int32_t>(rs) + (bNeg ? -nPart : nPart));
        }
    }
    // The 32 oldest entries have had their last contribution; reading from index 319 down restores
    // time order.
    for (int j = 0; j < AEC_SUB_BLOCK; ++j) {
        psOut[j] = psHist[AEC_WINDOW_LEN - 1 - j];
    }
}

}  // namespace

// Must run before AecBandAdaptStep, which uses the ring position, error, energy and step left
// here.
void AecBandFilterStep(TAecBand *pr, TAecCplx16 tX, TAecCplx16 tD)
{
    TAecCplx16 &rOld = pr->atRing[pr->nPos];
    // The energy is kept as a running sum: the leaving entry's share is recomputed and subtracted
    // before the entry is overwritten.
    pr->nFarEnergy = FxAddWrap32(FxSubWrap32(pr->nFarEnergy, RingEnergy(rOld)), RingEnergy(tX));
    rOld = tX;
    pr->nPos = (pr->nPos + 1) % AEC_TAPS;
    pr->tNear = tD;
    int32_t nSumRe = 0, nSumIm = 0;
    for (int t = 0; t < AEC_TAPS; ++t) {
        // nPos has already moved on, so tap 0 meets the oldest entry and tap 127 the bin just
        // stored.
        const TAecCplx16 &x = pr->atRing[(pr->nPos + t) % AEC_TAPS];
        const int32_t wRe = pr->anCoefRe[t], wIm = pr->anCoefIm[t];
        // The estimate sums x times the conjugate of the tap; the signs of the update in
        // AecBandAdaptStep depend on this form.
        nSumRe = FxAddWrap32(nSumRe, static_cast<int32_t>(AecQ15Mul(x.sRe, wRe) + AecQ15Mul(x.sIm, wIm)));
        nSumIm = FxAddWrap32(nSumIm, static_cast<int32_t>(AecQ15Mul(x.sIm, wRe) - AecQ15Mul(x.sRe, wIm)));
    }
    // Brings the near value up 9 bits to the scale of the sum, subtracts, and scales back. The
    // result is limited to -32767 to 32767, so it can be negated within 16 bits.
    auto Err = [](int32_t nD, int32_t nSum) {
        const int32_t v = FxSubWrap32(nD * 512, nSum);
        if (v < -16776192) {
            return static_cast<int16_t>(-32767);
        }
        const int32_t s = v >> 9;
        return static_cast<int16_t>(s > 32767 ? 32767 : s);
    };
    pr->tErr.sRe = Err(tD.sRe, nSumRe);
    pr->tErr.sIm = Err(tD.sIm, nSumIm);
    pr->sStep = pr->nFarEnergy < pr->nThreshold ? 0 : pr->sStepSet;
}

// On the early return the taps, nPhase and nAdaptMag all stay as they were, so the detectors go on
// seeing the last magnitude.
void AecBandAdaptStep(TAecBand *pr)
{
    if (pr->sStep <= 0 || pr->nFarEnergy <= 0) {
        return;
    }
    // Dividing by the far energy makes the step independent of loudness. With step 15400 and
    // energy 100, g is 5046272 and an error of 1 gives c = 154.
    const int64_t g = (static_cast<int64_t>(pr->sStep) << 15) / pr->nFarEnergy;
    // The limit of 4096 keeps c * x.sRe within 2^27, so the products below fit in 32 bits. In the
    // example above it takes hold from an error of 27.
    auto Lim = [](int64_t v) { return static_cast<int32_t>(v < -4096 ? -4096 : v > 4096 ? 4096 : v); };
    const int32_t c = Lim(AecQ15Mul(g, pr->tErr.sRe));
    const int32_t s = Lim(AecQ15Mul(g, pr->tErr.sIm));
    pr->nAdaptMag = c < 0 ? -c : c;
    for (int t = pr->nPhase; t < AEC_TAPS; t += pr->nStride) {
        const TAecCplx16 &x = pr->atRing[(pr->nPos + t) % AEC_TAPS];
        pr->anCoefRe[t] = FxAddWrap32(pr->anCoefRe[t], FxAddWrap32(c * x.sRe, s * x.sIm));
        pr->anCoefIm[t] = FxAddWrap32(pr->anCoefIm[t], FxSubWrap32(c * x.sIm, s * x.sRe));
    }
    // With stride 1 the phase stays 0 and every tap moves; with stride 2 it alternates between 0
    // and 1.
    pr->nPhase = (pr->nPhase + 1) % pr->nStride;
}

namespace {
// Works on the three delay bands only. sConvCount stays at 900 or below until the filters have
// settled, then jumps to 2000, and from there on only nNotConverged is updated.
void Convergence(TAecCore *pt)
{
    int nSmall = 0, nReduced = 0;
    for (int k = AEC_DELAY_BANDS - 1; k >= 0; --k) {
        const TAecBand &r = pt->atRec[k];
        pt->anConvErr[k] = AecSmooth(pt->anConvErr[k], Power(r.tErr), 29491);
        pt->anConvNear[k] = AecSmooth(pt->anConvNear[k], Power(r.tNear), 29491);
        nSmall += r.nAdaptMag < 40;
        // 49151 is about 1.5 in Q15: against a near power of 300, an error power of 180 counts as
        // reduced and 220 does not.
        nReduced += AecQ15Mul(pt->anConvErr[k], 49151) < pt->anConvNear[k];
    }
    if (pt->sConvCount >= 1000) {
        pt->nNotConverged = (nReduced < 2 || pt->nFarActivity <= 600) ? 1 : 0;
        return;
    }
    pt->nNotConverged = 0;
    // Once all three bands have been reduced together, the count advances on each later sub-block,
    // even if they do not stay reduced.
    if (pt->sAllReduced) {
        ++pt->sConvCount;
    }
    // The cap holds the count above 800, ready for the jump, but below the 1000 that means
    // converged.
    if (pt->sConvCount > 900) {
        pt->sConvCount = 900;
    }
    if (nReduced == AEC_DELAY_BANDS) {
        pt->sAllReduced = 1;
        if (pt->sConvCount > 800 && nSmall == AEC_DELAY_BANDS) {
            pt->sConvCount = 2000;
        }
    }
}

}  // namespace

// Weighs each band's filter error by how much of it looks like near signal rather than leftover
// echo, then fills what was removed with comfort noise. Needs tNear and tErr of the current
// sub-block and its nFarActivity.
void AecCoreSuppress(TAecCore *pt)
{
    TAecBand *ptBand = pt->atRec + AEC_DELAY_BANDS;
    pt->nSubWindow = (pt->nSubWindow + 1) % 48;
    int32_t nNearTotal = 0, nCrossTotal = 0;
    for (int b = 0; b < AEC_BANDS; ++b) {
        const TAecCplx16 d = ptBand[b].tNear, e = ptBand[b].tErr;
        // Near minus error gives back the filter's echo estimate.
        const int32_t yRe = FxLow16(d.sRe - e.sRe), yIm = FxLow16(d.sIm - e.sIm);
        pt->anSee[b] = AecSmooth(pt->anSee[b], Power(e), 30146);
        pt->anSde[b] = AecSmooth(pt->anSde[b], FxMul64(e.sRe, d.sRe), 22936);
        const int32_t nD = AecAddSat32(FxMul64(yRe, yRe), FxMul64(yIm, yIm));
        pt->anSyy[b] = AecSmooth(pt->anSyy[b], nD, nD < pt->anSyy[b] ? 30473 : 22936);
        nNearTotal = AecAddSat32(nNearTotal, Power(d));
        nCrossTotal = AecAddSat32(nCrossTotal, FxMul64(e.sRe, d.sRe) + FxMul64(e.sIm, d.sIm));
    }
    pt->nNearTotal = AecSmooth(pt->nNearTotal, nNearTotal, 22936);
    pt->nCrossTotal = AecSmooth(pt->nCrossTotal, nCrossTotal, 22936);

    for (int b = 0; b < AEC_BANDS; ++b) {
        int32_t *pn = pt->aanMin[b];
        if (pt->nSubWindow == 0) {
            memmove(pn + 1, pn, (AEC_SUB_WINDOWS - 1) * sizeof(int32_t));
            pn[0] = pt->anSee[b];
        } else if (pt->anSee[b] < pn[0]) {
            pn[0] = pt->anSee[b];
        }
        int32_t nFloor = pn[0];
        for (int i = 1; i < AEC_SUB_WINDOWS; ++i) {
            nFloor = pn[i] < nFloor ? pn[i] : nFloor;
        }
        pt->anFloor[b] = nFloor > 200 ? 200 : nFloor;
    }

    // The first 200 sub-blocks only smooth the power, the next 200 also track its minimum, and
    // after that the noise has a magnitude.
    const bool bTrack = pt->nCnWarmUp >= 200, bMagn = pt->nCnWarmUp >= 400;
    for (int b = 0; b < AEC_BANDS; ++b) {
        const float fP = static_cast<float>(Power(ptBand[b].tNear));
        pt->afCnPower[b] = 0.9f * pt->afCnPower[b] + 0.1f * fP;
        // The minimum falls quickly and creeps up. From 100, a power of 50 takes it to about 65,
        // while a power of 200 only lifts it to 100.03.
        const double m = pt->afCnPower[b] < pt->afCnMin[b] ? pt->afCnPower[b] : pt->afCnMin[b];
        if (bTrack) {
            pt->afCnMin[b] = static_cast<float>((m + 0.3 * (pt->afCnMin[b] - m)) * 1.0003);
        }
        if (bMagn) {
            pt->afCnMagn[b] = sqrtf(pt->afCnMin[b]);
        }
    }
    if (!bMagn) {
        ++pt->nCnWarmUp;
    }

    const int32_t A = pt->nFarActivity;
    if (A < 150) {
        ++pt->sFarSilent;
        pt->sFarActive = 0;
    } else if (A >= 151 && A <= 299) {
        // Moderate far activity must last 31 sub-blocks to end the silence, whereas 300 or more
        // ends it at once.
        if (++pt->sFarActive > 30) {
            pt->sFarSilent = 0;
            pt->sFarActive = 31;
        }
    } else {
        pt->sFarSilent = 0;
        pt->sFarActive = 0;
    }
    // Holding the count at 1001 keeps the 16-bit counter from overflowing during long silence.
    if (pt->sFarSilent >= 1000) {
        pt->sFarSilent = 1001;
    }
    const bool bFarSilent = pt->sFarSilent >= 1000;

    int32_t anG[AEC_BANDS];
    for (int b = 0; b < AEC_BANDS; ++b) {
        const int32_t h = Abs32Sat(pt->anSde[b]);
        // The half-sum is rounded: truncated, a band holding h = 1 and no
        // echo would get o = 0 and so a gain of 0 instead of 1.
        const int32_t o = bFarSilent ? static_cast<int32_t>((static_cast<int64_t>(pt->anSyy[b]) + h + 1) >> 1)
                                     : AecAddSat32(h, static_cast<int64_t>(pt->sJ) * pt->anSyy[b]);
        // With h = 1000, an echo power of 100 and sJ = 16, o is 2600 and the gain about 0.38; with
        // sJ = 4 it is about 0.71. An empty band gets 0 instead of a division by zero.
        anG[b] = o == 0 ? 0 : AecQ15Div(h, o);
    }
    int32_t nMagn = 0;
    for (int b = 0; b < AEC_BANDS; ++b) {
        int64_t nSum = 0;
        for (int i = b - 2; i <= b + 2; ++i) {
            if (i >= 0 && i < AEC_BANDS) {
                nSum += anG[i];
            }
        }
        // A fifth of the sum over five neighbours. Missing neighbours count as 0, so band 0
        // reaches only 0.6 when all gains are 1.
        const int32_t s = static_cast<int32_t>(AecQ15Mul(6554, nSum));
        pt->anGain[b] = static_cast<int32_t>(AecQ15Mul(29491, pt->anGain[b]) + AecQ15Mul(3276, s));
        TAecCplx16 &o = ptBand[b].tOut;
        o.sRe = FxLow16(static_cast<int32_t>(AecQ15Mul(ptBand[b].tErr.sRe, pt->anGain[b])));
        o.sIm = FxLow16(static_cast<int32_t>(AecQ15Mul(ptBand[b].tErr.sIm, pt->anGain[b])));
        nMagn = AecAddSat32(nMagn, static_cast<int64_t>(o.sRe < 0 ? -o.sRe : o.sRe) + (o.sIm < 0 ? -o.sIm : o.sIm));
    }
    // Takes effect in the next sub-block, as the gains above are already made. A near total of
    // 1000 with a cross total of 600 gives the mild 4, with 400 the strong 16.
    pt->sJ = ((static_cast<int64_t>(pt->nNearTotal) + 1) >> 1) < pt->nCrossTotal ? 4 : 16;

    int32_t anWeight[AEC_BANDS];
    // A copy, because anGain is carried into the next sub-block's smoothing and the halving below
    // must not feed back into it.
    memcpy(anWeight, pt->anGain, sizeof(anWeight));
    if (!bFarSilent) {
        if (nMagn >= 100) {
            ++pt->sHighOut;
        } else {
            ++pt->sLowOut;
            pt->sHighOut = 0;
        }
        if (pt->sLowOut >= 1000) {
            // Staying at 999 makes the next quiet sub-block halve again, until ten loud ones in a
            // row clear the count.
            pt->sLowOut = 999;
            for (int b = 0; b < AEC_BANDS; ++b) {
                ptBand[b].tOut.sRe = static_cast<int16_t>(ptBand[b].tOut.sRe >> 1);
                ptBand[b].tOut.sIm = static_cast<int16_t>(ptBand[b].tOut.sIm >> 1);
                anWeight[b] = pt->anGain[b] / 2;
            }
        }
        if (pt->sHighOut >= 10) {
            pt->sLowOut = 0;
            pt->sHighOut = 0;
        }
    }

    const int nStart = AecRand(&pt->tRand) & 31;
    for (int b = 0; b < AEC_BANDS; ++b) {
        const int r = (nStart + b) % AEC_BANDS;
        // The noise complements the gain: a weight of 32767 adds none, a weight of 0 adds the full
        // magnitude.
        const float w = 1.0f - static_cast<float>(anWeight[b]) / 32767.0f;
        TAecCplx16 &o = ptBand[b].tOut;
        o.sRe = FxLow16(o.sRe + static_cast<int32_t>(pt->afCnMagn[b] * pt->afRandRe[r] * w));
        o.sIm = FxLow16(o.sIm + static_cast<int32_t>(pt->afCnMagn[b] * pt->afRandIm[r] * w));
    }
}

// Takes the tap with the most weight over all bands as the echo's position. *pnDelay is left
// untouched unless the filters look settled and the far end is active.
void AecCoreEstimateDelay(TAecCore *pt, int16_t *pnDelay)
{
    const TAecBand *ptBand = pt->atRec + AEC_DELAY_BANDS;
    int nReduced = 0, nSmall = 0;
    int32_t nSum = 0;
    for (int i = 0; i < AEC_DELAY_WATCH; ++i) {
        // Band 0 is left out; the watch covers bands 1 to 12.
        const TAecBand &r = ptBand[i + 1];
        pt->anDelayNear[i] = AecSmooth(pt->anDelayNear[i], Power(r.tNear), 29491);
        pt->anDelayErr[i] = AecSmooth(pt->anDelayErr[i], Power(r.tErr), 29491);
        const int64_t nErr = pt->anDelayErr[i];
        nReduced += nErr + ((nErr + 1) >> 1) < pt->anDelayNear[i];
        nSmall += r.nAdaptMag < 80;
        nSum = AecAddSat32(nSum, r.nAdaptMag);
    }
    if (pt->nFarActivity <= 500 || nReduced < 10 || nSmall < 9 || nSum >= 2000) {
        return;
    }
    int nBest = AEC_TAPS - 1;
    int32_t nBestE = 0;
    for (int t = 6; t < AEC_TAPS; ++t) {
        int32_t nE = 0;
        for (int b = 0; b < AEC_BANDS; ++b) {
            nE = AecAddSat32(nE, static_cast<int64_t>(Abs32Sat(ptBand[b].anCoefRe[t])) + Abs32Sat(ptBand[b].anCoefIm[t]));
        }
        // A tie keeps the lower tap, which is the longer delay. If all the taps searched are 0,
        // nBest stays 127 and the delay comes out as 0.
        if (nE > nBestE) {
            nBestE = nE;
            nBest = t;
        }
    }
    *pnDelay = static_cast<int16_t>((AEC_TAPS - 1 - nBest) >> 2);
}

int AecRand(TAecRand *pt)
{
    // Relies on unsigned wrap-around. From state 1 the first value returned is 41.
    pt->dwState = pt->dwState * 214013u + 2531011u;
    return static_cast<int>((pt->dwState >> 16) & 0x7fff);
}

void AecCoreInit(TAecCore *pt)
{
    // Must come first: InitBand and the lines below set only the values that are not zero.
    memset(pt, 0, sizeof(*pt));
    for (int k = 0; k < AEC_DELAY_BANDS; ++k) {
        InitBand(&pt->atRec[k], 100, 1);
    }
    for (int b = 0; b < AEC_BANDS; ++b) {
        // Bands 16 and up adapt half of their taps per call and from a lower far energy.
        InitBand(&pt->atRec[AEC_DELAY_BANDS + b], b < 16 ? 100 : 50, b < 16 ? 1 : 2);
        pt->afCnMin[b] = 100663296.0f;
    }
    pt->tRand.dwState = 1;
    for (int i = 0; i < AEC_BANDS; ++i) {
        // 255 * 0.0246 is 6.27, just short of a full turn, so the phases cover the circle.
        const float fPhase = static_cast<float>(AecRand(&pt->tRand) & 0xff) * 0.0246f;
        pt->afRandRe[i] = 2.0f * cosf(fPhase);
        pt->afRandIm[i] = 2.0f * sinf(fPhase);
    }
}

// No comfort noise is added for the 400 sub-blocks after this, until the magnitudes are made anew.
void AecCoreResetNoise(TAecCore *pt)
{
    for (int b = 0; b < AEC_BANDS; ++b) {
        pt->afCnPower[b] = 0;
        pt->afCnMin[b] = 1e15f;
        pt->afCnMagn[b] = 0;
    }
    pt->nCnWarmUp = 0;
}

// The taps and sAllReduced stay, so counting resumes with the next sub-block, and delay estimates
// wait at least 801 sub-blocks.
void AecCoreResetAdaptation(TAecCore *pt)
{
    pt->sConvCount = 0;
}

// The order matters: both spectra, then the filters, then the far activity that Convergence and
// the suppression read, and synthesis last, from the tOut values.
void AecCoreProcess(TAecCore *pt, const int16_t *psFar, const int16_t *psNear, int16_t *psOut, int16_t *pnDelay,
                    int16_t *psRestart)
{
    Analysis(pt->asFarHist, psFar, pt->atFar);
    Analysis(pt->asNearHist, psNear, pt->atNear);
    // Bands 3 to 5 have a second set of records here for the convergence detector; the output is
    // made from the 32 records that follow.
    for (int k = 0; k < AEC_DELAY_BANDS; ++k) {
        const int b = AEC_FIRST_DELAY_BAND + k;
        AecBandFilterStep(&pt->atRec[k], pt->atFar[b], pt->atNear[b]);
        AecBandAdaptStep(&pt->atRec[k]);
    }
    int32_t nA = 0;
    for (int b = 0; b < AEC_BANDS; ++b) {
        AecBandFilterStep(&pt->atRec[AEC_DELAY_BANDS + b], pt->atFar[b], pt->atNear[b]);
        nA += (pt->atFar[b].sRe < 0 ? -pt->atFar[b].sRe : pt->atFar[b].sRe) +
              (pt->atFar[b].sIm < 0 ? -pt->atFar[b].sIm : pt->atFar[b].sIm);
    }
    pt->nFarActivity = nA;
    Convergence(pt);
    if (pt->nBypassSuppression) {
        for (int b = 0; b < AEC_BANDS; ++b) {
            pt->atRec[AEC_DELAY_BANDS + b].tOut = pt->atRec[AEC_DELAY_BANDS + b].tErr;
        }
    } else {
        AecCoreSuppress(pt);
    }
    for (int b = 0; b < AEC_BANDS; ++b) {
        AecBandAdaptStep(&pt->atRec[AEC_DELAY_BANDS + b]);
    }
    if (*psRestart == 1) {
        pt->sRestartPending = 1;
    }
    // The count advances only in sub-blocks with nNotConverged at 0 and otherwise holds, so the
    // flag is cleared at the 601st such sub-block, about 1.2 s at 2 ms each.
    if (pt->sRestartPending && pt->nNotConverged == 0 && ++pt->sRestartCount > 600) {
        pt->sRestartCount = 0;
        pt->sRestartPending = 0;
        *psRestart = 0;
    }
    // Only the jump to 2000 in Convergence gets the count past 1000.
    if (*psRestart == 0 && pt->sConvCount > 1000) {
        AecCoreEstimateDelay(pt, pnDelay);
    }
    for (int k = 0; k < AEC_BANDS; ++k) {
        const TAecCplx16 o = pt->atRec[AEC_DELAY_BANDS + k].tOut;
        pt->atOut[k] = o;
        // The upper half mirrors the lower, bin 0 into bin 63, with the real part negated and the
        // imaginary part kept.
        pt->atOut[AEC_FFT_LEN - 1 - k].sRe = FxLow16(-o.sRe);
        pt->atOut[AEC_FFT_LEN - 1 - k].sIm = o.sIm;
    }
    Synthesis(pt->asSynHist, pt->atOut, psOut);
}
