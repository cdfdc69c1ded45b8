// The block processor. Products and sums that can pass 32 bits and that
// nothing narrows are formed in 64 bits; what the state keeps in 32 bits
// wraps as such (fixmath.h).
#include "audio/processing/nsxcore.h"

#include <string.h>

#include "audio/processing/fixmath.h"
#include "audio/processing/fxsignal.h"

namespace {
// Just under 512 in Q11 (512 x 2048 - 1). It caps the SNRs in NsxSnr and NsxGain and stands in
// where the noise divisor is zero.
const uint32_t kNsxSnrLimit = 1048575; // Q11
// The highest shift a 16-bit peak could need, so the first block that is not all zero sets
// nMinNorm, which can only fall after that.
const int32_t kNsxMinNormStart = 15;

// One suppression strength. nOverdrive is Q8 (256 is 1.0) and nDenoiseBound is the lowest gain in
// Q14 (8192 is 0.5). A row with nGainMap set must also name a noise table, because NsxLevelFactor
// reads pwNoiseLevel whenever the map is on.
struct TNsxModeRow {
    int32_t nOverdrive;
    int32_t nDenoiseBound;
    int32_t nGainMap;
    int nNoiseTable; // -1: none
};
const TNsxModeRow katNsxModes[NSX_MODES] = {
    {256, 8192, 0, -1}, {256, 4096, 1, 0}, {269, 2900, 1, 0}, {282, 2048, 1, 1}, {320, 1475, 1, 2}};

int NsxMin(int a, int b)
{
    return a < b ? a : b;
}

int NsxMax(int a, int b)
{
    return a > b ? a : b;
}

// Leading zeros of a 64-bit intermediate as if held in 32 bits (0 above).
int NsxLeadingZeros32(uint64_t v)
{
    return v > 0xffffffffu ? 0 : FxLeadingZeros(static_cast<uint32_t>(v));
}

// Per-block working values, kept off the state.
struct TNsxBlock {
    int16_t asWindowed[NSX_MAX_ANALYSIS] = {}; // zeroed: the compiler cannot see N > 0
    // Interleaved real and imaginary parts, used first for the forward transform and again for the
    // inverse.
    int16_t asSpectrum[2 * NSX_MAX_ANALYSIS];
    uint16_t awMagn[NS_MAX_BINS];
    uint32_t dwMagnSum;
    uint32_t dwMagnEnergy;
    // Changes scale within a block: Q(nQNoise) up to NsEstNoiseUpdate, Q(previous qNoise + 11)
    // after it.
    uint32_t adwNoise[NS_MAX_BINS];
    uint32_t adwPost[NS_MAX_BINS];
    uint32_t adwPrior[NS_MAX_BINS];
    // SNR carried over from the previous block's filtered magnitude, Q11. NsxSnr fills it and
    // NsxGain uses it again.
    uint32_t adwPrevNear[NS_MAX_BINS];
    // Q14, written only while the block index is below NSX_STARTUP_BLOCKS. NsxGain reads it under
    // the same test, so the two conditions must stay alike.
    uint16_t awFilterStart[NS_MAX_BINS];
    uint16_t awNonSpeech[NS_MAX_BINS];
};

// Drops the oldest nNew samples and appends the new ones; nNew must not exceed nLen. With 128 and
// 80, the last 48 samples move to the front and the new ones fill 48 to 127. The kept part can
// overlap its destination, hence memmove.
void NsxShiftIn(int16_t *ps, int nLen, const int16_t *psNew, int nNew)
{
    memmove(ps, ps + nNew, sizeof(int16_t) * static_cast<size_t>(nLen - nNew));
    memcpy(ps + nLen - nNew, psNew, sizeof(int16_t) * static_cast<size_t>(nNew));
}

// The first Bp samples of the synthesis buffer go out; it moves on by Bp.
void NsxSynthesisOut(TNsxCore *pt, int16_t *psOut)
{
    const int nBp = pt->nBlockLen;
    const int nN = pt->nAnaLen;
    memcpy(psOut, pt->asSynthesis, sizeof(int16_t) * static_cast<size_t>(nBp));
    memmove(pt->asSynthesis, pt->asSynthesis + nBp, sizeof(int16_t) * static_cast<size_t>(nN - nBp));
    // The freed tail must be zero, because the next frame is added onto it.
    memset(pt->asSynthesis + nN - nBp, 0, sizeof(int16_t) * static_cast<size_t>(nBp));
}

// Windowing, energy, normalisation and the forward transform into
// magnitudes. False for an all-zero frame.
bool NsxAnalysis(TNsxCore *pt, const int16_t *psIn, TNsxBlock *ptB)
{
    const int nN = pt->nAnaLen;
    NsxShiftIn(pt->asAnalysis, nN, psIn, pt->nBlockLen);
    for (int n = 0; n < nN; ++n) {
        ptB->asWindowed[n] = static_cast<int16_t>((pt->psWindow[n] * pt->asAnalysis[n] + 8192) >> 14);
    }
    // Measured after the window and before normalisation. NsxLevelFactor later compares the output
    // energy with this value and its scale.
    pt->nEnergyIn = FxEnergy(ptB->asWindowed, nN, &pt->nScaleEnergyIn);
    const int16_t sMax = FxMaxAbs16(ptB->asWindowed, nN);
    // Leaving here means a silent frame neither advances the block index nor feeds the estimators;
    // the caller still sends out the rest of the earlier overlap.
    if (sMax == 0) {
        pt->nZeroInput = 1;
        return false;
    }
    pt->nZeroInput = 0;
    // NsEstStartup needs the shift its sums were scaled by before this block, so it is saved
    // before nMinNorm may drop.
    const int nOldMinNorm = pt->nMinNorm;
    // Scales the frame up to use the 16-bit range in the transform. NsxSynthesis takes the same
    // shift off again.
    pt->nNormData = FxNorm16(sMax);
    pt->nMinNorm = NsxMin(pt->nMinNorm, pt->nNormData);

    int16_t *psX = ptB->asSpectrum;
    for (int n = 0; n < nN; ++n) {
        psX[2 * n] = static_cast<int16_t>(FxShl32(ptB->asWindowed[n], pt->nNormData));
        psX[2 * n + 1] = 0;
    }
    FxBitReverse(psX, pt->nStages);
    FxFft(psX, pt->nStages, 1);

    const int nHalf = pt->nAnaLen2;
    pt->asReal[0] = psX[0];
    pt->asReal[nHalf] = psX[2 * nHalf];
    pt->asImag[0] = 0;
    pt->asImag[nHalf] = 0;
    uint16_t *pwMagn = ptB->awMagn;
    pwMagn[0] = static_cast<uint16_t>(psX[0] < 0 ? -psX[0] : psX[0]);
    pwMagn[nHalf] = static_cast<uint16_t>(psX[2 * nHalf] < 0 ? -psX[2 * nHalf] : psX[2 * nHalf]);
    uint32_t dwEnergy = static_cast<uint32_t>(psX[0] * psX[0]) + static_cast<uint32_t>(psX[2 * nHalf] * psX[2 * nHalf]);
    uint32_t dwSum = static_cast<uint32_t>(pwMagn[0]) + pwMagn[nHalf];
    for (int i = 1; i < nHalf; ++i) {
        const int32_t nRe = psX[2 * i];
        const int32_t nIm = psX[2 * i + 1];
        pt->asReal[i] = static_cast<int16_t>(nRe);
        // The imaginary part is kept negated and NsxSynthesis negates it back. Saturation covers
        // -32768, whose negative does not fit 16 bits.
        pt->asImag[i] = FxSat16(-nIm);
        const int64_t nSq = static_cast<int64_t>(nRe) * nRe + static_cast<int64_t>(nIm) * nIm;
        // With both parts at -32768 the square sum is 2^31, one more than int32_t holds. It is
        // clamped to 2147483647, whose root 46340 still fits the unsigned magnitude.
        pwMagn[i] = static_cast<uint16_t>(FxSqrtFloor(nSq > INT32_MAX ? INT32_MAX : static_cast<int32_t>(nSq)));
        dwEnergy += static_cast<uint32_t>(nSq);
        dwSum += pwMagn[i];
    }
    ptB->dwMagnEnergy = dwEnergy;
    ptB->dwMagnSum = dwSum;
    // The block index has not been advanced yet, so the first block is seen here as -1. By the
    // time NsxStartupNoise runs at index i, i + 1 blocks are in the sums.
    if (pt->nBlockIndex < NSX_STARTUP_BLOCKS) {
        NsEstStartup(&pt->tEst, pwMagn, dwSum, pt->nNormData, nOldMinNorm, pt->nOverdrive);
    }
    return true;
}

// While the block index is below 50: the start-up filter from the
// parametric noise model, and the noise blended towards that model.
void NsxStartupNoise(TNsxCore *pt, TNsxBlock *ptB)
{
    TNsEstState *ptE = &pt->tEst;
    const int nIndex = pt->nBlockIndex;
    const int nStages = pt->nStages;
    // The coarser of the two scales, so that the tracked noise and the model are both only shifted
    // right to meet.
    const int q = NsxMin(ptE->nQNoise, pt->nMinNorm - nStages);
    const bool bPink = ptE->nPinkExp != 0;
    // The exponent averages at most 16384; the numerator needs 32 bits.
    const int16_t sPe = bPink ? FxDiv32By16To16(ptE->nPinkExp, static_cast<int16_t>(nIndex + 1)) : 0;
    const int32_t nPn = bPink ? FxDiv32By16(ptE->nPinkNum, static_cast<int16_t>(nIndex + 1)) : 0;
    for (int i = 0; i < pt->nBins; ++i) {
        uint32_t dwP = 0;
        uint32_t dwPa = 0;
        if (bPink) {
            // Bins below NS_PINK_FIRST_BIN take that bin's model level. If the model gives
            // nothing, both values stay 0 and a bin with a non-zero sum gets a fully open start
            // filter.
            NsEstParametric(NsxMax(NS_PINK_FIRST_BIN, i), sPe, nPn, pt->nMinNorm, nStages, nIndex, &dwP, &dwPa);
        } else {
            dwP = ptE->dwWhiteNoise;
            dwPa = dwP / static_cast<uint32_t>(nIndex + 1);
        }

        const uint64_t dwS = ptE->adwStartMagn[i];
        // The start filter is 1 - overdrive x model / sum in Q14. With overdrive 256, dwP 100 and
        // dwS 400, nNum is 76800, k is 6 and the result is 76800 x 64 / 400 = 12288, or 0.75. If
        // the sum is zero or the model reaches it, the bound stays.
        int32_t nFilter = pt->nDenoiseBound;
        const uint64_t nOver = static_cast<uint64_t>(pt->nOverdrive) * dwP;
        if (dwS != 0 && nOver < dwS * 256) {
            const uint64_t nNum = dwS * 256 - nOver;
            const int k = NsxMin(6, NsxLeadingZeros32(nNum));
            const uint64_t nDiv = NsxMax(1, static_cast<int>(dwS >> (6 - k)));
            const uint64_t nTmp = (nNum << k) / nDiv;
            nFilter = static_cast<int32_t>(nTmp > 16384 ? 16384 : nTmp);
            nFilter = NsxMax(pt->nDenoiseBound, nFilter);
        }
        ptB->awFilterStart[i] = static_cast<uint16_t>(nFilter);

        uint32_t a = FxShrU32(ptB->adwNoise[i], ptE->nQNoise - q);
        uint32_t b = FxShrU32(dwPa, pt->nMinNorm - nStages - q);
        int nBack = 0;
        // Both terms lose the same six bits to leave headroom for the weighting below, and nBack
        // restores them after the division.
        if (a >= (1u << 26)) {
            a >>= 6;
            b >>= 6;
            nBack = 6;
        }
        // The weights add up to NSX_STARTUP_BLOCKS: at index 0 the model alone counts, and the
        // tracked noise gains one part per block.
        const uint32_t dwMix = a * static_cast<uint32_t>(nIndex) + b * static_cast<uint32_t>(NSX_STARTUP_BLOCKS - nIndex);
        ptB->adwNoise[i] = FxShlU32(FxDivU32By16(dwMix, NSX_STARTUP_BLOCKS), nBack);
    }
    // Set only after the loop, since each bin's shift above still needs the old scale.
    ptE->nQNoise = q;
}

// Posterior and prior SNR per bin (Q11).
void NsxSnr(const TNsxCore *pt, int nQMagn, TNsxBlock *ptB)
{
    const int nQNoise = pt->tEst.nQNoise;
    for (int i = 0; i < pt->nBins; ++i) {
        const uint64_t nMagn6 = static_cast<uint64_t>(ptB->awMagn[i]) << 6;
        // Brings the noise to the scale of nMagn6, Q(nQMagn + 6). The magnitude shifted by 17 and
        // divided by it then gives Q11: magnitude 300 over noise 100 at equal scales is 300 x
        // 131072 / 6400 = 6144, or 3.0.
        const int s = 6 + nQMagn - nQNoise;
        const uint64_t d = s >= 0 ? (s >= 32 ? (ptB->adwNoise[i] != 0 ? UINT64_MAX : 0) : static_cast<uint64_t>(ptB->adwNoise[i]) << s)
                                  : FxShrU32(ptB->adwNoise[i], -s);
        // The posterior SNR never falls below 1.0, which the unsigned subtraction for the prior
        // relies on.
        uint64_t nPost = 2048;
        if (d < nMagn6) {
            nPost = d == 0 ? kNsxSnrLimit : (static_cast<uint64_t>(ptB->awMagn[i]) << 17) / d;
            nPost = nPost > kNsxSnrLimit ? kNsxSnrLimit : nPost;
        }
        uint64_t nPrevNear = kNsxSnrLimit;
        // adwPrevNoise is in Q(nPrevQNoise + 11); this moves it to Q(nPrevQMagn + 6). The old
        // magnitude times its Q14 gain times 8 is Q(nPrevQMagn + 17), so the quotient is Q11.
        // awFilter must still hold the previous block's gains here.
        const uint32_t v = FxShiftU32(pt->adwPrevNoise[i], -(5 - pt->nPrevQMagn + pt->nPrevQNoise));
        if (v != 0) {
            nPrevNear = static_cast<uint64_t>(pt->awPrevMagn[i]) * pt->awFilter[i] * 8 / v;
            nPrevNear = nPrevNear > kNsxSnrLimit ? kNsxSnrLimit : nPrevNear;
        }
        ptB->adwPost[i] = static_cast<uint32_t>(nPost);
        ptB->adwPrevNear[i] = static_cast<uint32_t>(nPrevNear);
        // This is 1 + 2 x (0.98 x previous + 0.02 x (posterior - 1)) in Q11. 83456 is 41 x 2048
        // less 512 for rounding, and nPost of at least 2048 keeps the sum from going below zero.
        // Previous 2048 and posterior 6144 give 4178 + 2048 = 6226.
        ptB->adwPrior[i] = static_cast<uint32_t>(((nPrevNear * 2007 + nPost * 41 - 83456) >> 10) + 2048);
    }
}

// The Wiener-type gain per bin from the current and the decision-directed SNR.
void NsxGain(TNsxCore *pt, int nQMagn, int nPrevQNoise, const TNsxBlock *ptB)
{
    // The updated noise is in Q(nPrevQNoise + 11), so n is the left shift that brings the
    // magnitude to it. Beyond 17 the remaining shift is taken off the noise instead.
    const int n = nPrevQNoise + 11 - nQMagn;
    const int nIndex = pt->nBlockIndex;
    for (int i = 0; i < pt->nBins; ++i) {
        const uint64_t nMagn = ptB->awMagn[i];
        const uint64_t nNoise = ptB->adwNoise[i];
        uint64_t m;
        uint64_t d;
        if (n < 0) {
            m = nMagn;
            d = -n >= 32 ? (nNoise != 0 ? UINT64_MAX : 0) : nNoise << -n;
        } else if (n > 17) {
            m = nMagn << 17;
            d = n - 17 >= 64 ? 0 : nNoise >> (n - 17);
        } else {
            m = nMagn << n;
            d = nNoise;
        }
        uint64_t c = 0;
        // Forms (magnitude - noise) / noise in Q11: the 11 fraction bits are split between
        // shifting the numerator up by k and the divisor down by 11 - k. A magnitude at or below
        // the noise leaves c at 0.
        if (m > d) {
            uint64_t t = m - d;
            const int k = NsxMin(11, NsxLeadingZeros32(t));
            t <<= k;
            const uint64_t q = d >> (11 - k);
            if (q != 0) {
                t /= q;
            }
            c = t > kNsxSnrLimit ? kNsxSnrLimit : t;
        }
        // The weights 2007 and 41 add up to 2048, so p is the mixed SNR in Q22. The gain is SNR /
        // (overdrive + SNR) in Q14: with both SNRs at 2048 and overdrive 256, p is 4194304, j is
        // 512 and g is 8192, or 0.5.
        const uint64_t p = static_cast<uint64_t>(ptB->adwPrevNear[i]) * 2007 + c * 41;
        const uint64_t j = static_cast<uint64_t>(pt->nOverdrive) + ((p + 8192) >> 14);
        const uint64_t g = (p + j / 2) / j;
        int32_t nFilter = g > 16384 ? 16384 : NsxMax(static_cast<int>(g), pt->nDenoiseBound);
        // Fades from the start filter alone at index 0 to the SNR gain, in equal steps per block.
        if (nIndex < NSX_STARTUP_BLOCKS) {
            nFilter = (nFilter * nIndex + ptB->awFilterStart[i] * (NSX_STARTUP_BLOCKS - nIndex)) / NSX_STARTUP_BLOCKS;
        }
        pt->awFilter[i] = static_cast<uint16_t>(nFilter);
    }
}

// The level factor (Q13) from how much energy the gain took out; 8192 while
// the gain map is off or still learning.
int NsxLevelFactor(const TNsxCore *pt, const int16_t *psTime, int32_t *pnFactor)
{
    *pnFactor = NSX_UNITY_LEVEL;
    if (pt->nGainMap == 0 || pt->nBlockIndex <= NSX_LEARN_BLOCKS || pt->nEnergyIn <= 0) {
        return 0;
    }
    int nScaleOut = 0;
    int32_t nOut = FxEnergy(psTime, pt->nAnaLen, &nScaleOut);
    int32_t nIn = pt->nEnergyIn;
    // Each energy carries its own scale, and the ratio is wanted in Q8. The shift goes left onto
    // the output energy if that was unscaled and has its top bits free, otherwise the opposite way
    // onto the input energy.
    const int nShift = 8 + nScaleOut - pt->nScaleEnergyIn;
    if (nScaleOut == 0 && (nOut & 0x7f800000) == 0) {
        nOut = FxShift32(nOut, nShift);
    } else {
        nIn = FxShift32(nIn, -nShift);
    }
    if (nIn < 1) {
        return NSX_ERR_ENERGY;
    }
    int64_t r = (static_cast<int64_t>(nOut) + nIn / 2) / nIn;
    // Keeps the table index within 0 to 256. An output with a quarter of the input energy, 250
    // against 1000 unscaled, gives 64500 / 1000 = 64.
    r = r < 0 ? 0 : r > 256 ? 256 : r;
    // The Q14 prior weighs the noise table and its complement the speech table.
    const int32_t nPrior = pt->tEst.sPriorNonSpeech;
    *pnFactor = (((16384 - nPrior) * NsxSpeechLevelTable()[r]) >> 14) + ((nPrior * pt->pwNoiseLevel[r]) >> 14);
    return 0;
}

// The gain applied, back to time, windowed, scaled and overlap-added.
int NsxSynthesis(TNsxCore *pt, TNsxBlock *ptB, int16_t *psOut)
{
    const int nN = pt->nAnaLen;
    const int nHalf = pt->nAnaLen2;
    for (int i = 0; i < pt->nBins; ++i) {
        // The gain is at most 16384, so the product never grows past the 16-bit input value.
        pt->asReal[i] = static_cast<int16_t>((pt->asReal[i] * pt->awFilter[i]) >> 14);
        pt->asImag[i] = static_cast<int16_t>((pt->asImag[i] * pt->awFilter[i]) >> 14);
    }
    int16_t *psX = ptB->asSpectrum;
    psX[0] = pt->asReal[0];
    psX[1] = FxSat16(-pt->asImag[0]);
    // The upper half is filled with the complex conjugate of the lower, which makes the inverse
    // transform real; only the real parts are read afterwards.
    for (int i = 1; i < nHalf; ++i) {
        psX[2 * i] = pt->asReal[i];
        psX[2 * i + 1] = FxSat16(-pt->asImag[i]);
        psX[2 * (nN - i)] = pt->asReal[i];
        psX[2 * (nN - i) + 1] = pt->asImag[i];
    }
    psX[2 * nHalf] = pt->asReal[nHalf];
    psX[2 * nHalf + 1] = FxSat16(-pt->asImag[nHalf]);
    FxBitReverse(psX, pt->nStages);
    const int nScale = FxIfft(psX, pt->nStages, 1);
    int16_t *psTime = ptB->asWindowed;
    for (int n = 0; n < nN; ++n) {
        // Undoes the block's normalisation together with the scaling that the inverse transform
        // reports.
        psTime[n] = FxSat16(static_cast<int64_t>(FxShift32(psX[2 * n], nScale - pt->nNormData)));
    }

    int32_t nFactor = NSX_UNITY_LEVEL;
    // The level is measured on the frame before the second window. On an error the function
    // returns before the overlap-add, leaving asSynthesis and psOut untouched.
    const int nRet = NsxLevelFactor(pt, psTime, &nFactor);
    if (nRet != 0) {
        return nRet;
    }
    pt->nLastLevelFactor = nFactor;
    for (int n = 0; n < nN; ++n) {
        const int32_t nWin = (pt->psWindow[n] * psTime[n] + 8192) >> 14;
        const int16_t v = FxSat16((static_cast<int64_t>(nWin) * nFactor + 4096) >> 13);
        pt->asSynthesis[n] = FxSat16(static_cast<int32_t>(pt->asSynthesis[n]) + v);
    }
    // Only the first nBlockLen samples are complete; the rest wait for the next frame to be added.
    NsxSynthesisOut(pt, psOut);
    return 0;
}

// Delays the high band through a line as long as the analysis frame and sends out its oldest
// block, matching the low band's delay. One gain covers the whole band; a null pwNonSpeech means a
// plain copy. It reads awFilter, so it must follow NsxGain.
void NsxHighBand(TNsxCore *pt, const int16_t *psHighIn, int16_t *psHighOut, const uint16_t *pwNonSpeech)
{
    const int nBp = pt->nBlockLen;
    NsxShiftIn(pt->asHighDelay, pt->nAnaLen, psHighIn, nBp);
    int32_t nGain = NSX_UNITY_GAIN;
    if (pwNonSpeech != nullptr) {
        nGain = NsxHighBandGain(pwNonSpeech, pt->awFilter, pt->nAnaLen, pt->nStages, pt->nDenoiseBound);
        for (int n = 0; n < nBp; ++n) {
            psHighOut[n] = static_cast<int16_t>((nGain * pt->asHighDelay[n]) >> 14);
        }
    } else {
        memcpy(psHighOut, pt->asHighDelay, sizeof(int16_t) * static_cast<size_t>(nBp));
    }
    pt->nLastHighGain = nGain;
}
}  // namespace

// Derives the high band's gain from the top quarter of the low band's bins below the last: 96 to
// 127 for a 256 frame, 48 to 63 for 128. The shifts by nStages turn the 32 or 16 summed bins into
// means.
int32_t NsxHighBandGain(const uint16_t *pwNonSpeech, const uint16_t *pwFilter, int nAnaLen, int nStages,
                        int32_t nDenoiseBound)
{
    int32_t nP = 0;
    int32_t nG = 0;
    for (int i = nAnaLen / 2 - nAnaLen / 8; i < nAnaLen / 2; ++i) {
        nP += pwNonSpeech[i];
        nG += pwFilter[i];
    }
    const int32_t nPs = 4096 - (nP >> (nStages - 7)); // speech probability, Q12
    const int32_t nGm = nPs < 3607 ? nPs : 3607;
    const int32_t nGf = nG >> (nStages - 3); // mean filter, Q14
    // In Q14, nGm counts as a quarter and 2 x nGm as a half. Unlikely speech weighs probability
    // and filter equally, likely speech leans three quarters on the filter. Certain speech with an
    // open filter gives 3607 + 12288 = 15895.
    int32_t nGain = nPs < 2048 ? (nGf >> 1) + 2 * nGm : nGm + ((3 * nGf) >> 2);
    nGain = nGain < nDenoiseBound ? nDenoiseBound : nGain;
    return nGain > NSX_UNITY_GAIN ? NSX_UNITY_GAIN : nGain;
}

// Wipes the whole state, so a running stream loses its learned noise. 32000 Hz uses the 16000 Hz
// sizes, as only the lower band is analysed.
int NsxInit(TNsxCore *pt, int32_t nRate)
{
    if (pt == nullptr || (nRate != 8000 && nRate != 16000 && nRate != 32000)) {
        return NSX_ERR_RATE;
    }
    memset(pt, 0, sizeof(*pt));
    const bool b8k = nRate == 8000;
    pt->nRate = nRate;
    pt->nBlockLen = b8k ? 80 : NSX_MAX_BLOCK;
    pt->nAnaLen = b8k ? 128 : NSX_MAX_ANALYSIS;
    pt->nAnaLen2 = pt->nAnaLen / 2;
    pt->nBins = pt->nAnaLen2 + 1;
    pt->nStages = b8k ? 7 : 8;
    pt->psWindow = NsxWindow(pt->nAnaLen);
    pt->nMinNorm = kNsxMinNormStart;
    // The first block that is not silent raises this to 0.
    pt->nBlockIndex = -1;
    for (int i = 0; i < NS_MAX_BINS; ++i) {
        pt->awFilter[i] = NSX_UNITY_GAIN;
    }
    NsEstInit(&pt->tEst, b8k ? 8000 : 16000);
    pt->nLastLevelFactor = NSX_UNITY_LEVEL;
    pt->nLastHighGain = NSX_UNITY_GAIN;
    NsxSetMode(pt, 0);
    NsxSpeechLevelTable(); // builds the tables now, not in the first blocks
    return 0;
}

// Replaces only the mode's own settings and keeps the learned noise, so it can be called between
// blocks. A bad mode changes nothing.
int NsxSetMode(TNsxCore *pt, int32_t nMode)
{
    if (pt == nullptr || nMode < 0 || nMode >= NSX_MODES) {
        return NSX_ERR_MODE;
    }
    const TNsxModeRow &tRow = katNsxModes[nMode];
    pt->nMode = nMode;
    pt->nOverdrive = tRow.nOverdrive;
    pt->nDenoiseBound = tRow.nDenoiseBound;
    pt->nGainMap = tRow.nGainMap;
    pt->pwNoiseLevel = tRow.nNoiseTable < 0 ? nullptr : NsxNoiseLevelTable(tRow.nNoiseTable);
    return 0;
}

int NsxProcessBlock(TNsxCore *pt, const int16_t *psLowIn, const int16_t *psHighIn, int16_t *psLowOut,
                    int16_t *psHighOut)
{
    if (pt == nullptr || psLowIn == nullptr || psLowOut == nullptr) {
        return NSX_ERR_ARG;
    }
    // The high-band pointers matter only at 32000 Hz, and all argument checks come before any
    // state changes.
    const bool bHigh = pt->nRate == 32000;
    if (bHigh && (psHighIn == nullptr || psHighOut == nullptr)) {
        return NSX_ERR_ARG;
    }
    TNsxBlock tB;
    if (!NsxAnalysis(pt, psLowIn, &tB)) {
        NsxSynthesisOut(pt, psLowOut);
        if (bHigh) {
            NsxHighBand(pt, psHighIn, psHighOut, nullptr);
        }
        return 0;
    }
    TNsEstState *ptE = &pt->tEst;
    // Stops at NSX_LAST_INDEX instead of overflowing on long streams.
    pt->nBlockIndex = NsxMin(NSX_LAST_INDEX, pt->nBlockIndex + 1);
    const int nQMagn = pt->nNormData - pt->nStages;

    NsEstFlatness(ptE, tB.awMagn, tB.dwMagnSum);
    NsEstQuantile(ptE, tB.awMagn, pt->nNormData, pt->nBlockIndex);
    for (int i = 0; i < pt->nBins; ++i) {
        tB.adwNoise[i] = static_cast<uint16_t>(ptE->asNoiseQuant[i]);
    }
    if (pt->nBlockIndex < NSX_STARTUP_BLOCKS) {
        NsxStartupNoise(pt, &tB);
    }
    if (pt->nBlockIndex < NSX_LEARN_BLOCKS) {
        // Takes the normalisation, doubled because energy is squared, and the transform length off
        // the energy, so that blocks with different shifts can be summed.
        pt->dwEnergyAcc += FxShrU32(tB.dwMagnEnergy, 2 * pt->nNormData + pt->nStages - 1);
        ptE->dwMagnAvgTime = pt->dwEnergyAcc / static_cast<uint32_t>(pt->nBlockIndex + 1);
    }

    // Must run before NsEstNoiseUpdate rescales adwNoise and before NsxGain overwrites the
    // previous gains it reads.
    NsxSnr(pt, nQMagn, &tB);
    NsEstSpectralDiff(ptE, tB.awMagn, tB.dwMagnSum, tB.dwMagnEnergy, pt->nNormData);
    NsEstFeatureStats(ptE);
    NsEstSpeechProb(ptE, tB.adwPrior, tB.adwPost, tB.awNonSpeech);
    // Kept because the updated noise is still relative to the old scale, which both NsxGain and
    // the shift below need.
    const int nPrevQNoise = pt->nPrevQNoise;
    const int nQNoise = NsEstNoiseUpdate(ptE, tB.awMagn, tB.awNonSpeech, nQMagn, pt->nPrevQMagn, nPrevQNoise,
                                         pt->adwPrevNoise, tB.adwNoise);
    NsxGain(pt, nQMagn, nPrevQNoise, &tB);

    const int nNoiseShift = nQNoise - nPrevQNoise; // the noise follows its new Q
    for (int i = 0; i < pt->nBins; ++i) {
        // Moves the noise to Q(nQNoise + 11) for the next block: going from 3 to 5 shifts it left
        // by two. It has to follow NsxGain, which expects the old scale.
        pt->adwPrevNoise[i] = FxShiftU32(tB.adwNoise[i], nNoiseShift);
        pt->awPrevMagn[i] = tB.awMagn[i];
    }
    pt->nPrevQNoise = nQNoise;
    pt->nPrevQMagn = nQMagn;

    const int nRet = NsxSynthesis(pt, &tB, psLowOut);
    if (nRet != 0) {
        return nRet;
    }
    if (bHigh) {
        NsxHighBand(pt, psHighIn, psHighOut, tB.awNonSpeech);
    }
    return 0;
}
