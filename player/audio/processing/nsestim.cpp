// The noise suppressor's estimators. Sums and products that the state gives
// 32 bits wrap as such (fixmath.h); intermediates that can pass 32 bits and
// that nothing narrows are kept in 64 bits.
#include "audio/processing/nsestim.h"

#include <string.h>

#include "audio/processing/fixmath.h"
#include "audio/processing/fxsignal.h"

namespace {
// Estimates, block by block, the noise in a magnitude spectrum and how likely each bin holds no
// speech. After NsEstInit everything is kept in the caller's TNsEstState. NsEstQuantile and the
// start-up fit give early noise estimates; NsEstFlatness and NsEstSpectralDiff smooth two
// features, which NsEstSpeechProb joins with a likelihood ratio into a probability per bin.
// NsEstNoiseUpdate uses those probabilities to move the noise and the paused average, which the
// next NsEstSpectralDiff reads. NsEstFeatureStats collects the features in histograms and from
// time to time derives new thresholds and weights from them.
const int32_t kNsThreshLikeMax16k = 0x80000;
const int32_t kNsThreshLikeMin16k = 104858;
const int32_t kNsThreshLikeStart16k = 212644;
const int32_t kNsThreshLikeMax8k = 0x40000;
const int32_t kNsThreshLikeMin8k = 52429;
const int32_t kNsThreshLikeStart8k = 0x20000;
const int32_t kNsFeatFlatStart = 20480;
const int32_t kNsThreshFlatStart = 20480;
const uint32_t kNsFeatDiffStart = 50;
const int32_t kNsThreshDiffStart = 50;
const int16_t kNsPriorStart = 8192;
const int16_t kNsLogQuantStart = 2048;
const int16_t kNsDensityStart = 153;
// Staggered by about a third of the 200-block cycle, so the three estimators finish in turn, 66 or
// 67 blocks apart, rather than together.
const int16_t kasNsCounterStart[NS_QUANTILES] = {66, 133, 200};
// Divisible by 1, 2 and 3, so the weight splits evenly over however many features are in use.
const int kNsFeatureWeightTotal = 6;
const int kNsPeakWeightMin = 154;
const int32_t kNsLikeAvgMax = 65300;

int NsMin(int a, int b)
{
    return a < b ? a : b;
}

int NsMax(int a, int b)
{
    return a > b ? a : b;
}

// Takes 64 bits so that a caller's product is compared before it is narrowed.
int32_t NsClamp(int64_t v, int32_t nLo, int32_t nHi)
{
    return static_cast<int32_t>(v < nLo ? nLo : v > nHi ? nHi : v);
}

// The noise quantile and qNoise from estimator s: 2^(log-quantile / ln 2) by
// a linear mantissa, scaled so the largest fits in Q14.
void NsQuantileToNoise(TNsEstState *pt, int s)
{
    int32_t nMaxLog = pt->aasLogQuant[s][0];
    for (int i = 1; i < pt->nBins; ++i) {
        nMaxLog = pt->aasLogQuant[s][i] > nMaxLog ? pt->aasLogQuant[s][i] : nMaxLog;
    }
    // The log quantiles are natural logs in Q8 and 11819 is 1 / ln 2 in Q13, so the product is a
    // log2 in Q21, rounded here to a whole power. The largest bin then lands between 12288 and
    // 24576. For 2048 (ln = 8) the power is 12 and the Q is 2.
    pt->nQNoise = 14 - ((nMaxLog * 11819 + (1 << 20)) >> 21);
    for (int i = 0; i < pt->nBins; ++i) {
        const int32_t y = pt->aasLogQuant[s][i] * 11819;
        // The fraction of the log2 is used directly as the mantissa: for 2048 in Q2 this gives
        // 12631, where the exact e^8 would be 11923.
        const int64_t nMant = (1 << 21) | (y & ((1 << 21) - 1));
        const int nShift = (y >> 21) - 21 + pt->nQNoise;
        // A mantissa of 2^21 shifted left is above 16 bits however far it goes.
        pt->asNoiseQuant[i] = nShift >= 0 ? INT16_MAX : FxSat16(nMant >> (nShift < -62 ? 62 : -nShift));
    }
}

// The highest and second-highest histogram bins (positions 2j + 1), merged
// when close and comparable. Gives the weight and position of the peak.
void NsHistPeak(const uint16_t *pwHist, int32_t *pnWeight, int32_t *pnPos)
{
    int32_t nW1 = 0, nP1 = 0, nW2 = 0, nP2 = 0;
    for (int j = 0; j < NS_HIST_BINS; ++j) {
        const int32_t nPos = 2 * j + 1;
        if (pwHist[j] > nW1) {
            nW2 = nW1;
            nP2 = nP1;
            nW1 = pwHist[j];
            nP1 = nPos;
        } else if (pwHist[j] > nW2) {
            nW2 = pwHist[j];
            nP2 = nPos;
        }
    }
    const int32_t nApart = nP1 > nP2 ? nP1 - nP2 : nP2 - nP1;
    // Positions step by 2, so this accepts neighbouring bins alone. Counts of 100 at position 21
    // and 60 at 23 become weight 160 at position 22. An empty histogram gives weight 0 and
    // position 0.
    if (nApart < 4 && 2 * nW2 > nW1) {
        nW1 += nW2;
        nP1 = (nP1 + nP2) >> 1;
    }
    *pnWeight = nW1;
    *pnPos = nP1;
}

void NsHistCount(uint16_t *pwHist, int64_t nValue)
{
    // Values outside the histogram are dropped, not put into the end bins, so the counts may add
    // up to less than the number of blocks.
    if (nValue >= 0 && nValue < NS_HIST_BINS) {
        ++pwHist[nValue];
    }
}

// Threshold and weights from the histograms, every 512 blocks.
void NsExtractThresholds(TNsEstState *pt)
{
    const uint16_t *pwLike = pt->aawHist[NS_FEAT_LIKE];
    int64_t n = 0, nS10 = 0, nS = 0, nQ = 0;
    for (int j = 0; j < NS_HIST_BINS; ++j) {
        const int64_t x = 2 * j + 1;
        const int64_t h = pwLike[j];
        // The mean of the likelihood feature is taken over the ten lowest bins, while nS and nQ
        // run over all of them to measure the fluctuation.
        if (j < 10) {
            n += h;
            nS10 += h * x;
        }
        nS += h * x;
        nQ += h * x * x;
    }
    const int64_t nFluct = nQ * n - nS10 * nS;
    bool bUseDiff = nFluct >= 10240 * n;
    // Little fluctuation, no low counts or a high mean select the upper limit; testing n for 0
    // also guards the division below.
    if (nFluct < 10240 * n || n == 0 || 6 * nS10 > 100 * n) {
        pt->nThreshLike = pt->nThreshLikeMax;
    } else {
        // Sets the threshold at 1.2 times the low-bin mean. A mean position of 5 at 16 kHz gives 6
        // * 5 * 2^17 / 25 = 157286, inside the limits.
        pt->nThreshLike = NsClamp(((6 * nS10) << (9 + pt->nStages)) / n / 25, pt->nThreshLikeMin, pt->nThreshLikeMax);
    }

    int32_t nWeight = 0, nPos = 0;
    NsHistPeak(pt->aawHist[NS_FEAT_FLAT], &nWeight, &nPos);
    // A peak that is too weak or too low switches the feature off for the next period and leaves
    // its old threshold standing.
    const bool bUseFlat = nWeight >= kNsPeakWeightMin && nPos >= 24;
    if (bUseFlat) {
        pt->nThreshFlat = NsClamp(922 * nPos, 4096, 38912);
    }
    if (bUseDiff) {
        NsHistPeak(pt->aawHist[NS_FEAT_DIFF], &nWeight, &nPos);
        bUseDiff = nWeight >= kNsPeakWeightMin;
        if (bUseDiff) {
            pt->nThreshDiff = NsClamp(6 * nPos, 16, 100);
        }
    }

    // One, two or three active features get 6, 3 or 2 each, so the weights still total 6.
    const int16_t sShare = static_cast<int16_t>(kNsFeatureWeightTotal / (1 + (bUseFlat ? 1 : 0) + (bUseDiff ? 1 : 0)));
    pt->asWeight[NS_FEAT_LIKE] = sShare;
    pt->asWeight[NS_FEAT_FLAT] = bUseFlat ? sShare : 0;
    pt->asWeight[NS_FEAT_DIFF] = bUseDiff ? sShare : 0;
    memset(pt->aawHist, 0, sizeof(pt->aawHist));

    // The time average follows the last period's; the difference feature is
    // rescaled with it so that their ratio holds.
    const uint32_t dwNew = ((pt->dwMagnAvgCur >> 9) + pt->dwMagnAvgTime + 1) >> 1;
    // Multiplies the feature by new average over old: 40 with the average falling from 100 to 50
    // becomes 20. A zero average or feature has no ratio to keep.
    if (dwNew != pt->dwMagnAvgTime && pt->dwFeatDiff != 0 && pt->dwMagnAvgTime != 0) {
        uint32_t dwT = dwNew;
        uint32_t dwF = pt->dwFeatDiff;
        int nShift = 0;
        // Both factors are cut to 16 bits so that their product fits in 32; nShift counts the bits
        // dropped and is put back after the division.
        for (; dwT > 0xffff; dwT >>= 1) {
            ++nShift;
        }
        for (; dwF > 0xffff; dwF >>= 1) {
            ++nShift;
        }
        const uint32_t dwW = dwT * dwF / pt->dwMagnAvgTime;
        // Shifting back would push set bits out of the word, so the cap is taken directly.
        if (FxLeadingZeros(dwW) < nShift) {
            pt->dwFeatDiff = 0x7fffff;
        } else {
            const uint32_t dwBack = FxShlU32(dwW, nShift);
            pt->dwFeatDiff = dwBack < 0x7fffff ? dwBack : 0x7fffff;
        }
    }
    pt->dwMagnAvgTime = dwNew;
    pt->dwMagnAvgCur = 0;
}

// 8192 -+ the sigmoid of a (Q14 steps of the table), plus for positive values.
int32_t NsIndicator(uint32_t dwA, bool bPositive, bool bRound)
{
    // The bits above 14 pick a table entry and the low 14 interpolate to the next: 24576 lies
    // halfway between entries 1 and 2. Index j + 1 reaches 16, so the table needs 17 entries.
    const uint32_t j = dwA >> 14;
    if (j > 15) {
        return bPositive ? 16384 : 0;
    }
    const int32_t nStep = (g_asNsIndicator[j + 1] - g_asNsIndicator[j]) * static_cast<int32_t>(dwA & 16383);
    const int32_t nT = g_asNsIndicator[j] + ((nStep + (bRound ? 8192 : 0)) >> 14);
    return bPositive ? 8192 + nT : 8192 - nT;
}

uint32_t NsAbs(int32_t v)
{
    // Negating in unsigned arithmetic gives 2^31 for the most negative value, where a signed
    // negation would overflow.
    return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

// The weighted sum of the three indicators (Q14 each).
int32_t NsIndicatorSum(const TNsEstState *pt, int32_t nK)
{
    const int nStages = pt->nStages;
    int32_t nSum = 0;
    {
        // In each of the three indicators a negative distance is scaled twice as much as a
        // positive one, so the result falls faster on the noise side than it rises on the speech
        // side.
        const int32_t v = FxSubWrap32(nK, pt->nThreshLike);
        const int s = 7 - nStages + (v < 0 ? 1 : 0);
        nSum += pt->asWeight[NS_FEAT_LIKE] * NsIndicator(FxShiftU32(NsAbs(v), s), v > 0, false);
    }
    if (pt->asWeight[NS_FEAT_FLAT] != 0) {
        // The order is reversed here: a spectrum less flat than the threshold gives a positive
        // distance, which counts towards speech.
        const int32_t v = FxSubWrap32(pt->nThreshFlat, FxMulWrap32(400, pt->nFeatFlat));
        const uint32_t dwA = FxShlU32(NsAbs(v), v < 0 ? 5 : 4) / 25;
        nSum += pt->asWeight[NS_FEAT_FLAT] * NsIndicator(dwA, v > 0, false);
    }
    if (pt->asWeight[NS_FEAT_DIFF] != 0) {
        uint32_t dwR = 0;
        if (pt->dwFeatDiff != 0) {
            // Forms the feature over the time average, scaled by 2^(20 - nStages). The feature
            // takes as many of those bits as it has room for and the divisor gives up the rest; a
            // divisor of 0 counts as a very large ratio.
            const int k = NsMin(20 - nStages, FxLeadingZeros(pt->dwFeatDiff));
            const uint32_t dwDiv = FxShrU32(pt->dwMagnAvgTime, 20 - nStages - k);
            dwR = dwDiv == 0 ? 0x7fffffffu : FxShlU32(pt->dwFeatDiff, k) / dwDiv;
        }
        const int32_t nG = (pt->nThreshDiff << 17) / 25;
        const int32_t v = FxSubWrap32(static_cast<int32_t>(dwR), nG);
        nSum += pt->asWeight[NS_FEAT_DIFF] * NsIndicator(NsAbs(v) >> (v > 0 ? 1 : 0), v > 0, true);
    }
    return nSum;
}

// Non-speech probability (Q8) of a bin from its likelihood average and the
// prior non-speech probability (Q14).
uint16_t NsBinNonSpeech(int32_t nAvg, int32_t nPrior)
{
    // The limit also protects the shift below: 65299 * 23637 is just under 23 * 2^26, so i stays
    // at 22 or less and 1 << (i + 8) at 2^30 or less.
    if (nPrior <= 0 || nAvg >= kNsLikeAvgMax) {
        return 0;
    }
    // The likelihood ratio exp(avg) in Q8: 2^(avg log2 e) by a quadratic mantissa.
    const int32_t x = FxMulWrap32(nAvg, 23637);
    // x is a log2 in Q26. The floor of -8 keeps the shift count i + 8 from going negative.
    const int i = NsMax(-8, x >> 26);
    const int32_t f = (x >> 14) & 4095;
    const int32_t e = ((f * 84) >> 7) + ((f * 44 * f) >> 19);
    const int32_t nL = FxAddWrap32(1 << (i + 8), FxShift32(e, i - 4));
    const int32_t nRest = 16384 - nPrior;
    const int w = FxNorm32(nL) + FxNorm16(static_cast<int16_t>(nRest));
    int64_t nLp;
    // w counts the spare bits of both factors. With more than 14 the product is taken whole;
    // otherwise nL first loses 15 - w bits and the later shift brings the total back to 8.
    if (w > 14) {
        nLp = (static_cast<int64_t>(nL) * nRest) >> 8;
    } else {
        const int64_t nProd = static_cast<int64_t>(nL >> (15 - w)) * nRest;
        nLp = 7 - w >= 0 ? nProd << (7 - w) : nProd >> (w - 7);
    }
    // The ratio is so large here that the probability is taken as 0.
    if (w <= 6) {
        return 0;
    }
    // This is prior / (prior + (1 - prior) * ratio). An average of 0 gives a ratio of 256 (1.0),
    // and with a prior of 8192 the result is 8192 * 256 / 16384 = 128, one half. The prior is
    // above 0 here, so the divisor is too.
    return static_cast<uint16_t>((static_cast<int64_t>(nPrior) * 256) / (nPrior + nLp));
}

// The noise of a bin moved by d towards the magnitude, d from the distance,
// the non-speech probability and the step gamma (Q8).
uint32_t NsNoiseStep(uint32_t dwNoise, uint32_t dwMagn, uint32_t dwPrev16, uint32_t dwProb, uint32_t dwGamma)
{
    const uint32_t k = dwMagn > dwPrev16 ? dwMagn - dwPrev16 : dwPrev16 - dwMagn;
    if (k == 0 || dwProb == 0) {
        return dwNoise;
    }
    const uint32_t t = k * dwProb;
    // The noise has 11 more fraction bits than the magnitudes, hence the shift by 5 after two Q8
    // factors. The step is at most 26, below 2^5, so a t under 2^26 can be multiplied first; a
    // larger one is shifted first. A distance of 100 at probability 256 and step 26 gives 20800,
    // about 10 magnitude units.
    const uint32_t d = (t & 0x7c000000u) != 0 ? (t >> 5) * dwGamma : (t * dwGamma) >> 5;
    return dwMagn > dwPrev16 ? dwNoise + d : dwNoise - d;
}
}  // namespace

int NsEstInit(TNsEstState *pt, int32_t nRate)
{
    if (pt == nullptr || (nRate != 8000 && nRate != 16000)) {
        return -1;
    }
    memset(pt, 0, sizeof(*pt));
    const bool b16k = nRate == 16000;
    // The bin count is 2^(nStages - 1) + 1, and the later shifts by nStages - 1 rely on this when
    // they divide by the number of bins.
    pt->nBins = b16k ? 129 : 65;
    pt->nStages = b16k ? 8 : 7;
    for (int s = 0; s < NS_QUANTILES; ++s) {
        for (int i = 0; i < NS_MAX_BINS; ++i) {
            pt->aasLogQuant[s][i] = kNsLogQuantStart;
            pt->aasDensity[s][i] = kNsDensityStart;
        }
        pt->asCounter[s] = kasNsCounterStart[s];
    }
    // The 16 kHz limits are twice the 8 kHz ones because they are compared with a sum over about
    // twice as many bins.
    pt->nThreshLikeMax = b16k ? kNsThreshLikeMax16k : kNsThreshLikeMax8k;
    pt->nThreshLikeMin = b16k ? kNsThreshLikeMin16k : kNsThreshLikeMin8k;
    pt->nThreshLike = b16k ? kNsThreshLikeStart16k : kNsThreshLikeStart8k;
    pt->nFeatLike = pt->nThreshLike;
    pt->nFeatFlat = kNsFeatFlatStart;
    pt->dwFeatDiff = kNsFeatDiffStart;
    pt->nThreshFlat = kNsThreshFlatStart;
    pt->nThreshDiff = kNsThreshDiffStart;
    pt->asWeight[NS_FEAT_LIKE] = kNsFeatureWeightTotal;
    pt->sPriorNonSpeech = kNsPriorStart;
    return 0;
}

void NsEstStartup(TNsEstState *pt, const uint16_t *pwMagn, uint32_t dwMagnSum, int nNormData, int nOldMinNorm,
                  int nOverdrive)
{
    // At most one of r and u is non-zero. The sums stay at the smallest norm seen: with an old
    // minimum of 5, a block at norm 3 shifts the sums right by 2, and a block at norm 7 is itself
    // shifted right by 2.
    const int r = NsMax(0, nOldMinNorm - nNormData);
    const int u = NsMax(0, nNormData - nOldMinNorm);
    const int nStages = pt->nStages;
    const int nBins = pt->nBins;
    for (int i = 0; i < nBins; ++i) {
        pt->adwStartMagn[i] = FxShrU32(pt->adwStartMagn[i], r) + FxShrU32(pwMagn[i], u);
    }
    pt->dwWhiteNoise = FxShrU32(pt->dwWhiteNoise, r) +
                       FxShrU32((dwMagnSum * static_cast<uint32_t>(nOverdrive)) >> (nStages + 8), u);

    // Least-squares fit of log magnitude against log frequency.
    uint32_t dwA = 0;
    uint32_t dwB = 0;
    for (int i = NS_PINK_FIRST_BIN; i < nBins; ++i) {
        const uint32_t dwL = NsLog2Q8(pwMagn[i]);
        dwA += dwL;
        dwB += (dwL * static_cast<uint32_t>(g_asNsKLogIdx[i])) >> 3;
    }
    const bool b16k = nStages == 8;
    // These take the place of the sums over log frequency and the determinant in the least-squares
    // formulas, so they hold for one range of bins each; changing the bins of the fit means
    // changing them.
    const int32_t s1 = b16k ? 22770 : 9325;
    const int32_t s2 = b16k ? 16929 : 5875;
    const int32_t nD = b16k ? 18469 : 3198;
    // z makes 2 * dwA fit in 16 bits. The divisor is shifted by the same z, so the quotients keep
    // their scale.
    const int z = NsMax(0, 16 - FxNorm32(static_cast<int32_t>(dwA)));
    const uint16_t wA16 = static_cast<uint16_t>((2 * dwA) >> z);
    const uint32_t c = dwB / 4096;
    const int16_t sDiv = FxLow16(nD >> z);

    // Whichever factor is larger loses the z bits, which costs the least precision.
    const uint32_t dwSub = s1 > static_cast<int32_t>(c) ? c * static_cast<uint32_t>((2 * s1) >> z)
                                                        : (c >> z) * static_cast<uint32_t>(2 * s1);
    int32_t nNum = FxSubWrap32(s2 * wA16, static_cast<int32_t>(dwSub));
    nNum = FxDiv32By16(nNum, sDiv);
    // Adds this block's level as a log2 in Q11, with the block's norm taken out; a negative level
    // adds nothing.
    pt->nPinkNum = FxAddWrap32(pt->nPinkNum, NsMax(0, FxAddWrap32((nStages - nNormData) * 2048, nNum)));

    const int32_t nExp = FxAddWrap32(s1 * wA16, FxMulWrap32(5 - nBins, static_cast<int32_t>(dwB >> (z + 3))));
    // The exponent is the falling slope of the spectrum. A rising one adds nothing, and a single
    // block adds at most 16384.
    if (nExp > 0) {
        const int32_t nStep = FxDiv32By16(nExp, sDiv);
        pt->nPinkExp = FxAddWrap32(pt->nPinkExp, NsMin(16384, NsMax(0, nStep)));
    }
}

int NsEstParametric(int nBin, int16_t sPinkExp, int32_t nPinkNum, int nMinNorm, int nStages, int nBlockIndex,
                    uint32_t *pdwEstimate, uint32_t *pdwAverage)
{
    const int32_t x = (nMinNorm - nStages) * 2048 + nPinkNum - ((g_asNsKLogIdx[nBin] * sPinkExp) >> 15);
    // The modelled level is at or below 1, so both outputs are left unwritten and the caller must
    // check the result.
    if (x <= 0) {
        return 0;
    }
    const int j = x >> 11;
    const int32_t f = x & 2047;
    // 2^(f / 2048) - 1 in Q11 by two lines.
    const int32_t b = f >= 1024 ? 2048 - (((2048 - f) * 1244) >> 10) : (f * 804) >> 10;
    // For x = 23552 (11.5 in Q11), j is 11 and b is 804, giving 2852 where 2^11.5 is about 2896.
    const uint32_t dwAvg = FxShlU32(1, j) + FxShiftU32(static_cast<uint32_t>(b), j - 11);
    *pdwAverage = dwAvg;
    *pdwEstimate = dwAvg * static_cast<uint32_t>(nBlockIndex + 1);
    return 1;
}

void NsEstQuantile(TNsEstState *pt, const uint16_t *pwMagn, int nNormData, int nBlockIndex)
{
    const int t = pt->nStages - nNormData;
    const int nAbsT = NsMin(8, t < 0 ? -t : t);
    // The block's scaling as a log offset. It stands in for empty bins, whose log does not exist,
    // and is the floor of the quantile further down.
    const int32_t o = t < 0 ? -g_asNsKLog[nAbsT] : g_asNsKLog[nAbsT];
    int32_t anLogMagn[NS_MAX_BINS];
    for (int i = 0; i < pt->nBins; ++i) {
        anLogMagn[i] = pwMagn[i] > 0 ? o + ((static_cast<int32_t>(NsLog2Q8(pwMagn[i])) * 22713) >> 15) : o;
    }
    for (int s = 0; s < NS_QUANTILES; ++s) {
        const int nCounter = NsMin(200, NsMax(0, pt->asCounter[s]));
        const int32_t d = g_asNsKDiv[nCounter];
        const int32_t p = nCounter * d;
        for (int i = 0; i < pt->nBins; ++i) {
            const int16_t sDensity = pt->aasDensity[s][i];
            int32_t nDelta;
            if (sDensity > 512) {
                // The denser the magnitudes lie around the quantile, the smaller the step: a
                // density of 1024 gives 2560, one of 2048 gives 1280.
                nDelta = 0x280000 >> (14 - FxNorm16(sDensity));
            } else {
                nDelta = nBlockIndex < NS_QUANTILE_BLOCKS ? 1024 : 5120;
            }
            const int32_t v = (nDelta * d) >> 14;
            int32_t nLogQ = pt->aasLogQuant[s][i];
            // Rises by a quarter of v but falls by three quarters, so the value settles where
            // about one magnitude in four lies below it. With v = 40 the steps are 10 up and 30
            // down.
            if (anLogMagn[i] > nLogQ) {
                nLogQ += (v + 2) >> 2;
            } else {
                nLogQ -= (((v + 1) >> 1) * 3) >> 1;
                nLogQ = nLogQ < o ? o : nLogQ;
            }
            pt->aasLogQuant[s][i] = FxLow16(nLogQ);
            const int32_t nGap = anLogMagn[i] - pt->aasLogQuant[s][i];
            // The density is updated when the magnitude falls within 2 of the new quantile;
            // otherwise it keeps its value.
            if (nGap < 3 && nGap > -3) {
                pt->aasDensity[s][i] = FxLow16(((sDensity * p + 16384) >> 15) + ((d * 21845 + 16384) >> 15));
            }
        }
        // The end of this estimator's cycle. Restarting the counter gives new magnitudes their
        // full influence again; the quantiles themselves are kept.
        if (pt->asCounter[s] >= 200) {
            pt->asCounter[s] = 0;
            if (nBlockIndex >= NS_QUANTILE_BLOCKS) {
                NsQuantileToNoise(pt, s);
            }
        }
        ++pt->asCounter[s];
    }
    // Early on, a noise estimate is needed in every block, so the last estimator is read out each
    // time. Its counter starts at 200 and therefore restarts in the very first block.
    if (nBlockIndex < NS_QUANTILE_BLOCKS) {
        NsQuantileToNoise(pt, NS_QUANTILES - 1);
    }
}

void NsEstFlatness(TNsEstState *pt, const uint16_t *pwMagn, uint32_t dwMagnSum)
{
    const int nStages = pt->nStages;
    int32_t nNum = 0;
    for (int i = 1; i < pt->nBins; ++i) {
        // One empty bin makes the geometric mean 0, so the feature moves three tenths of the way
        // to 0: 20480 becomes 14337.
        if (pwMagn[i] == 0) {
            pt->nFeatFlat -= (pt->nFeatFlat * 4915) >> 14;
            return;
        }
        nNum += static_cast<int32_t>(NsLog2Q8(pwMagn[i]));
    }
    // Bin 0 is left out of both means; dwMagnSum must therefore include it. In a perfectly flat
    // spectrum the two logs cancel, c is 0 and nCurrent is 1024, which is 1.0.
    const int32_t nDen = static_cast<int32_t>(NsLog2Q8(dwMagnSum - pwMagn[0]));
    // log2 of geometric over arithmetic mean in Q17, then 2^that in Q10.
    const int32_t c =
        FxShl32((nNum + (nStages - 1) * (1 << (nStages + 7))) - nDen * (1 << (nStages - 1)), 10 - nStages);
    const int32_t nInt = c >> 17;
    const int32_t h = static_cast<int32_t>((NsAbs(c) & 0x1ffff) | 0x20000);
    const int32_t nCurrent = nInt < 7 ? FxShr32(h, 7 - nInt) : FxShl32(h, nInt - 7);
    pt->nFeatFlat += ((nCurrent - pt->nFeatFlat) * 4915) >> 14;
}

void NsEstSpectralDiff(TNsEstState *pt, const uint16_t *pwMagn, uint32_t dwMagnSum, uint32_t dwMagnEnergy,
                       int nNormData)
{
    const int nStages = pt->nStages;
    const int nBins = pt->nBins;
    int32_t nSumP = 0;
    int32_t nMaxP = pt->anPausedMagn[0];
    int32_t nMinP = pt->anPausedMagn[0];
    for (int i = 0; i < nBins; ++i) {
        const int32_t nP = pt->anPausedMagn[i];
        nSumP = FxAddWrap32(nSumP, nP);
        nMaxP = nP > nMaxP ? nP : nMaxP;
        nMinP = nP < nMinP ? nP : nMinP;
    }
    const int32_t nMeanP = nSumP >> (nStages - 1);
    const uint32_t dwMeanMagn = dwMagnSum >> (nStages - 1);
    const int32_t nDev = NsMax(FxSubWrap32(nMaxP, nMeanP), FxSubWrap32(nMeanP, nMinP));
    // k drops low bits from the paused deviations before they are squared, to hold the 32-bit sum
    // down; it is accounted for again in the division below.
    int k = NsMax(0, 10 + nStages - FxNorm32(nDev));

    int32_t nCov = 0;
    uint32_t dwVarP = 0;
    uint32_t dwVarM = 0;
    for (int i = 0; i < nBins; ++i) {
        const int32_t w = FxLow16(static_cast<int32_t>(pwMagn[i] - dwMeanMagn));
        const int32_t a = FxSubWrap32(pt->anPausedMagn[i], nMeanP);
        nCov = FxAddWrap32(nCov, FxMulWrap32(w, a));
        const int32_t aScaled = a >> k;
        dwVarP += static_cast<uint32_t>(aScaled) * static_cast<uint32_t>(aScaled);
        dwVarM += static_cast<uint32_t>(w * w);
    }
    // Takes the block's normalisation out, doubled because energy is a square, and adds the mean
    // energy to the sum that NsExtractThresholds averages.
    pt->dwMagnAvgCur += FxShrU32(dwMagnEnergy, 2 * nNormData + nStages - 1);

    // Variance of the magnitudes less what the paused average explains.
    uint32_t dwDiff = dwVarM;
    if (dwVarP != 0 && nCov != 0) {
        const uint32_t dwCov = NsAbs(nCov);
        const int z = FxLeadingZeros(dwCov);
        const uint32_t m = FxShiftU32(dwCov, z - 16);
        const uint32_t q = m * m;
        // The explained part is covariance squared over paused variance. m is the covariance
        // normalised to 16 bits so that its square fits in 32; k now gathers the bits owed by both
        // scalings, and if it is negative the divisor is shifted instead.
        k = 2 * (k + z - 16);
        if (k < 0) {
            dwVarP = FxShrU32(dwVarP, -k);
            k = 0;
        }
        if (dwVarP > 0) {
            const uint32_t dwExplained = FxShrU32(q / dwVarP, k);
            dwDiff -= dwExplained < dwDiff ? dwExplained : dwDiff;
        } else {
            dwDiff = 0;
        }
    }
    dwDiff = FxShrU32(dwDiff, 2 * nNormData);
    const uint32_t dwFeat = pt->dwFeatDiff;
    // Two branches keep the unsigned difference from going below 0. The feature moves by 77 / 256,
    // about 0.3: from 50 towards 306 it goes to 127.
    if (dwDiff > dwFeat) {
        pt->dwFeatDiff = dwFeat + static_cast<uint32_t>((static_cast<uint64_t>(dwDiff - dwFeat) * 77) / 256);
    } else {
        pt->dwFeatDiff = dwFeat - static_cast<uint32_t>((static_cast<uint64_t>(dwFeat - dwDiff) * 77) / 256);
    }
}

void NsEstFeatureStats(TNsEstState *pt)
{
    // The block that completes the period triggers the extraction and is not counted in the fresh
    // histograms.
    if (++pt->nUpdateCount >= NS_UPDATE_PERIOD) {
        NsExtractThresholds(pt);
        pt->nUpdateCount = 0;
        return;
    }
    NsHistCount(pt->aawHist[NS_FEAT_LIKE], pt->nFeatLike);
    NsHistCount(pt->aawHist[NS_FEAT_FLAT], (static_cast<int64_t>(pt->nFeatFlat) * 5) >> 8);
    // The average stays 0 until the first extraction, so the difference feature is not counted
    // before then and the division has a non-zero divisor.
    if (pt->dwMagnAvgTime > 0) {
        NsHistCount(pt->aawHist[NS_FEAT_DIFF],
                    ((static_cast<uint64_t>(pt->dwFeatDiff) * 5) >> pt->nStages) / pt->dwMagnAvgTime);
    }
}

void NsEstSpeechProb(TNsEstState *pt, const uint32_t *pdwPrior, const uint32_t *pdwPost, uint16_t *pwNonSpeech)
{
    const int nBins = pt->nBins;
    int32_t nK = 0;
    for (int i = 0; i < nBins; ++i) {
        const uint32_t dwPost = pdwPost[i];
        const uint32_t dwPrior = pdwPrior[i];
        // post - post / prior, in Q11
        const int n = FxLeadingZeros(dwPost);
        // Shifting post up fully keeps the most quotient bits. With both ratios at 4096 (2.0),
        // 2^31 / 2^20 is 2048 and nBessel is 2048: 2 - 2 / 2 = 1.0.
        const uint32_t dwNum = FxShlU32(dwPost, n);
        const uint32_t dwDiv = FxShiftU32(dwPrior, n - 11);
        const int32_t nBessel = static_cast<int32_t>(dwPost - (dwDiv != 0 ? dwNum / dwDiv : dwNum));
        // ln prior in Q12 from a quadratic log2 mantissa
        const int z = FxLeadingZeros(dwPrior);
        const int32_t f = static_cast<int32_t>((FxShlU32(dwPrior, z) & 0x7fffffffu) >> 19);
        const int32_t nLog = ((((f * f * -43) >> 19) + ((f * 5412) >> 12) + 37 + (20 - z) * 4096) * 178) >> 8;
        const int32_t nAvg = pt->anLikeAvg[i];
        // Halves the old average and adds half the new log ratio; nBessel in Q11 already reads as
        // a half in Q12. From 0, with nBessel 2048 and nLog 2873, the average becomes 612.
        pt->anLikeAvg[i] = FxAddWrap32(nAvg, FxSubWrap32(nBessel, FxAddWrap32(nAvg, nLog) >> 1));
        nK = FxAddWrap32(nK, pt->anLikeAvg[i]);
    }
    // Scales the mean over the bins so that one histogram bin is a tenth.
    pt->nFeatLike = FxMulWrap32(nK, 5) >> (pt->nStages + 10);

    const int32_t nSum = NsIndicatorSum(pt, nK);
    // The weights total 6, so this is 1 minus the mean indicator in Q14, with 3 added for
    // rounding. A sum of 49152 gives 8192.
    const int16_t sP = FxLow16((98307 - nSum) / 6);
    // Moves a tenth of the way: from 8192 towards 16384 the prior goes to 9011.
    pt->sPriorNonSpeech = FxLow16(pt->sPriorNonSpeech + (((sP - pt->sPriorNonSpeech) * 1638) >> 14));

    // Needs its own loop, because the prior depends on the likelihood sum over all bins.
    for (int i = 0; i < nBins; ++i) {
        pwNonSpeech[i] = NsBinNonSpeech(pt->anLikeAvg[i], pt->sPriorNonSpeech);
    }
}

// Moves each bin's noise towards its magnitude, updates the paused average and returns the noise's
// next Q. A largest value with its top bit at 26 leaves the Q as it was; one with its top bit at
// 20 raises it by 6. The caller must pass the Qs the previous noise and magnitudes were stored in.
int NsEstNoiseUpdate(TNsEstState *pt, const uint16_t *pwMagn, const uint16_t *pwNonSpeech, int nQMagn,
                     int nPrevQMagn, int nPrevQNoise, const uint32_t *pdwPrevNoise, uint32_t *pdwNoise)
{
    uint32_t dwGamma = 26;
    uint32_t dwMax = 0;
    const int s = nPrevQMagn - nQMagn;
    for (int i = 0; i < pt->nBins; ++i) {
        // Brings the magnitude to the Q of the previous noise, so the two can be compared.
        const uint32_t dwMagn = FxShiftU32(pwMagn[i], nPrevQNoise - nQMagn);
        const uint32_t dwPrev16 = pdwPrevNoise[i] >> 11;
        const uint32_t dwProb = pwNonSpeech[i];
        uint32_t dwNoise = NsNoiseStep(pdwPrevNoise[i], dwMagn, dwPrev16, dwProb, dwGamma);
        const uint32_t dwBinGamma = dwProb >= 205 ? 26 : 3;
        // dwGamma still holds the step of the bin before. Where it changes, both steps are tried
        // and the lower noise wins, which keeps speech at the edge of a noisy region from lifting
        // the estimate.
        if (dwBinGamma != dwGamma) {
            const uint32_t dwOther = NsNoiseStep(pdwPrevNoise[i], dwMagn, dwPrev16, dwProb, dwBinGamma);
            dwNoise = dwOther < dwNoise ? dwOther : dwNoise;
            dwGamma = dwBinGamma;
        }
        // Written after the last read of pdwPrevNoise[i], so both pointers may name the same
        // array.
        pdwNoise[i] = dwNoise;
        dwMax = dwNoise > dwMax ? dwNoise : dwMax;

        // The magnitudes while speech is unlikely, averaged in Q(qMagn).
        const int64_t nP = pt->anPausedMagn[i];
        int64_t nPn = s >= 0 ? nP >> s : nP << -s;
        if (dwProb > 205) {
            // When bits are to be dropped, the average is worked out in the finer old Q first.
            // With s = 0, an average of 1000 and a magnitude of 2000 give 1051, a step of about a
            // twentieth.
            if (s >= 0) {
                nPn += (((static_cast<int64_t>(pwMagn[i]) << s) - nP) * 13 + (128LL << s)) >> (s + 8);
            } else {
                nPn += ((pwMagn[i] - nPn) * 13 + 128) >> 8;
            }
        }
        pt->anPausedMagn[i] = static_cast<int32_t>(nPn);
    }
    // An all-zero noise keeps its Q: moving it by the 32 (or 0) leading zeros
    // of zero would shift the next magnitudes out of range, and the noise
    // could then never leave zero.
    return dwMax == 0 ? nPrevQNoise : nPrevQNoise + FxLeadingZeros(dwMax) - 5;
}
