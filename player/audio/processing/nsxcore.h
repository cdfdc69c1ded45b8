/* The noise suppressor's block processor: one 10 ms block at a time (80
 * samples at 8000 Hz, 160 otherwise), windowed into a 128- or 256-point
 * frame, a Wiener-type gain per bin from the estimators of nsestim.h,
 * overlap-added back. At 32000 Hz it runs on the lower band as 16000 Hz and
 * gives the upper band a time-domain gain derived from the lower band's top
 * bins. The flat suppressor (spe.h) embeds one; the echo canceller holds a
 * 16000 Hz one of its own. Fixed point (fixmath.h); allocates nothing. */
#ifndef RENDIX_AUDIO_PROCESSING_NSXCORE_H
#define RENDIX_AUDIO_PROCESSING_NSXCORE_H

#include <stdint.h>

#include "audio/processing/nsestim.h"

#define NSX_MAX_ANALYSIS 256
#define NSX_MAX_BLOCK 160
#define NSX_STARTUP_BLOCKS 50
#define NSX_LEARN_BLOCKS 200
#define NSX_LAST_INDEX 201
#define NSX_LEVEL_TABLE 257
#define NSX_MODES 5
/* Unity gain of the filter and the upper band (Q14); unity level factor (Q13). */
#define NSX_UNITY_GAIN 16384
#define NSX_UNITY_LEVEL 8192

#define NSX_ERR_RATE (-1)
#define NSX_ERR_MODE (-2)
#define NSX_ERR_ARG (-3)
/* The input energy fell below 1 after rescaling for the level factor. */
#define NSX_ERR_ENERGY 0x08800027

typedef struct TNsxCore {
    int32_t nRate;
    int32_t nBlockLen; /* Bp */
    int32_t nAnaLen;   /* N */
    int32_t nAnaLen2;
    int32_t nBins; /* M = N / 2 + 1 */
    int32_t nStages;
    const int16_t *psWindow; /* N values, Q14 */

    int16_t asAnalysis[NSX_MAX_ANALYSIS];
    int16_t asSynthesis[NSX_MAX_ANALYSIS];
    int16_t asHighDelay[NSX_MAX_ANALYSIS];
    int16_t asReal[NSX_MAX_ANALYSIS];
    int16_t asImag[NSX_MAX_ANALYSIS]; /* stored negated */

    int32_t nNormData;
    int32_t nMinNorm;
    int32_t nEnergyIn;
    int32_t nScaleEnergyIn;
    int32_t nZeroInput;
    int32_t nBlockIndex; /* -1 at start, stops at 201 */

    uint16_t awFilter[NS_MAX_BINS]; /* Q14 */
    uint16_t awPrevMagn[NS_MAX_BINS];
    uint32_t adwPrevNoise[NS_MAX_BINS]; /* Q(prevQNoise + 11) */
    int32_t nPrevQMagn;
    int32_t nPrevQNoise;

    TNsEstState tEst;
    uint32_t dwEnergyAcc; /* magnitude energy summed while learning */

    int32_t nMode;
    int32_t nOverdrive;    /* Q8 */
    int32_t nDenoiseBound; /* Q14 */
    int32_t nGainMap;
    const uint16_t *pwNoiseLevel; /* the mode's noise-level factor table, Q13 */

    /* What the last block applied, for those who watch it work. */
    int32_t nLastLevelFactor; /* Q13 */
    int32_t nLastHighGain;    /* Q14 */
} TNsxCore;

/* Starting state for 8000, 16000 or 32000 Hz, mode 0. 0 or NSX_ERR_RATE. */
int NsxInit(TNsxCore *pt, int32_t nRate);
/* Mode 0 to 4 (later modes suppress harder); 0 or NSX_ERR_MODE. */
int NsxSetMode(TNsxCore *pt, int32_t nMode);
/* One block of nBlockLen samples. psHighIn and psHighOut carry the upper
 * band at 32000 Hz and may be null otherwise. 0, NSX_ERR_ARG or
 * NSX_ERR_ENERGY. */
int NsxProcessBlock(TNsxCore *pt, const int16_t *psLowIn, const int16_t *psHighIn, int16_t *psLowOut,
                    int16_t *psHighOut);

/* The upper band's gain (Q14) from the non-speech probabilities (Q8) and
 * filter (Q14) of the lower band's top eighth of bins. */
int32_t NsxHighBandGain(const uint16_t *pwNonSpeech, const uint16_t *pwFilter, int nAnaLen, int nStages,
                        int32_t nDenoiseBound);

/* Q14 analysis windows of 128 and 256 points. */
const int16_t *NsxWindow(int nAnaLen);
/* Level factors (Q13) by the output/input energy ratio 0 to 256: the speech
 * table, and the noise tables of the modes 1 to 4 (A, A, B, C). */
const uint16_t *NsxSpeechLevelTable();
const uint16_t *NsxNoiseLevelTable(int nWhich); /* 0: A, 1: B, 2: C */

#endif
