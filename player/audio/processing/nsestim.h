/* The noise suppressor's estimators: the quantile noise tracker, the
 * start-up pink-noise model, the speech features (likelihood ratio, spectral
 * flatness, spectral difference) with their self-adjusting thresholds, the
 * speech-presence probability and the probability-weighted noise update.
 * Fixed point; Qn is a value scaled by 2^n. The block processor embeds one
 * TNsEstState and calls these once per 10 ms block in its own order.
 * M is the number of bins (65 or 129), stages 7 or 8, normData the block's
 * normalisation shift and qMagn = normData - stages the Q of its magnitudes. */
#ifndef RENDIX_AUDIO_PROCESSING_NSESTIM_H
#define RENDIX_AUDIO_PROCESSING_NSESTIM_H

#include <stdint.h>

#define NS_MAX_BINS 129
#define NS_QUANTILES 3
#define NS_HIST_BINS 1000
#define NS_UPDATE_PERIOD 512
#define NS_STARTUP_BLOCKS 50
#define NS_QUANTILE_BLOCKS 200
#define NS_PINK_FIRST_BIN 5

/* The three features, as aawHist and asWeight index them. */
enum { NS_FEAT_LIKE = 0, NS_FEAT_FLAT = 1, NS_FEAT_DIFF = 2 };

typedef struct TNsEstState {
    int32_t nBins;   /* M */
    int32_t nStages;

    /* three interleaved quantile estimators */
    int16_t aasLogQuant[NS_QUANTILES][NS_MAX_BINS]; /* natural log, Q8 */
    int16_t aasDensity[NS_QUANTILES][NS_MAX_BINS];  /* Q9 */
    int16_t asCounter[NS_QUANTILES];
    int16_t asNoiseQuant[NS_MAX_BINS];              /* Q(nQNoise) */
    int32_t nQNoise;

    /* start-up sums */
    uint32_t adwStartMagn[NS_MAX_BINS];
    uint32_t dwWhiteNoise;
    int32_t nPinkNum; /* Q11 */
    int32_t nPinkExp; /* Q14 */

    int32_t anLikeAvg[NS_MAX_BINS]; /* Q12 */

    /* features and thresholds */
    int32_t nFeatLike;
    int32_t nFeatFlat; /* Q10 */
    uint32_t dwFeatDiff;
    int32_t nThreshLike;
    int32_t nThreshLikeMax;
    int32_t nThreshLikeMin;
    int32_t nThreshFlat;
    int32_t nThreshDiff;
    int16_t asWeight[3];

    uint16_t aawHist[3][NS_HIST_BINS];
    int32_t nUpdateCount;

    /* magnitude-average learning */
    uint32_t dwMagnAvgCur;
    uint32_t dwMagnAvgTime;

    int32_t anPausedMagn[NS_MAX_BINS]; /* Q(prevQMagn) */
    int16_t sPriorNonSpeech;           /* Q14 */
} TNsEstState;

/* K_log[k]: ln 2^k in Q8, k = 0..8. */
extern const int16_t g_asNsKLog[9];
/* K_div[c]: 32768 / (c + 1) in Q15, K_div[0] = 32767, c = 0..200. */
extern const int16_t g_asNsKDiv[201];
/* K_logidx[i]: 4096 log2 i, K_logidx[0] = 0, i = 0..128. */
extern const int16_t g_asNsKLogIdx[129];
/* The indicator's sigmoid in Q13. */
extern const int16_t g_asNsIndicator[17];

/* Sets the starting state for 8000 or 16000 Hz (32000 Hz runs its lower band
 * at 16000). 0, or -1 for another rate. */
int NsEstInit(TNsEstState *pt, int32_t nRate);

/* log2 in Q8 of x > 0: (31 - z) x 256 + F[top eight bits after the leading one]. */
uint32_t NsLog2Q8(uint32_t dwX);
/* F[i] = round(256 log2(1 + i / 256)). */
uint16_t NsLog2Frac(int i);

/* Start-up accumulation of one block (called while the block index is below
 * 50); nOldMinNorm is minNorm before this block's update. */
void NsEstStartup(TNsEstState *pt, const uint16_t *pwMagn, uint32_t dwMagnSum, int nNormData, int nOldMinNorm,
                  int nOverdrive);
/* The parametric (pink) noise estimate of bin i from the averaged exponent
 * pe and numerator pn (Q11: a level of 2^16 or more does not fit 16 bits); leaves *pdwEstimate and *pdwAverage as they were and
 * returns 0 when the model gives nothing for the bin, else 1. */
int NsEstParametric(int nBin, int16_t sPinkExp, int32_t nPinkNum, int nMinNorm, int nStages, int nBlockIndex,
                    uint32_t *pdwEstimate, uint32_t *pdwAverage);

/* One block of the three quantile trackers; the noise quantile and nQNoise
 * follow them. */
void NsEstQuantile(TNsEstState *pt, const uint16_t *pwMagn, int nNormData, int nBlockIndex);
void NsEstFlatness(TNsEstState *pt, const uint16_t *pwMagn, uint32_t dwMagnSum);
void NsEstSpectralDiff(TNsEstState *pt, const uint16_t *pwMagn, uint32_t dwMagnSum, uint32_t dwMagnEnergy,
                       int nNormData);
/* Counts the features, or every 512th block sets thresholds and weights. */
void NsEstFeatureStats(TNsEstState *pt);
/* Per-bin non-speech probability (Q8) from prior and posterior SNR (Q11). */
void NsEstSpeechProb(TNsEstState *pt, const uint32_t *pdwPrior, const uint32_t *pdwPost, uint16_t *pwNonSpeech);
/* Moves the noise (Q(prevQNoise + 11)) towards the magnitudes where speech is
 * unlikely and updates the paused magnitudes; returns the new qNoise. */
int NsEstNoiseUpdate(TNsEstState *pt, const uint16_t *pwMagn, const uint16_t *pwNonSpeech, int nQMagn,
                     int nPrevQMagn, int nPrevQNoise, const uint32_t *pdwPrevNoise, uint32_t *pdwNoise);

#endif
