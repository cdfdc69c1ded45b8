/* The echo canceller's core: one 32-sample sub-block at 16 kHz through a
 * 64-bin filter bank, a 128-tap adaptive filter per band, residual-echo
 * suppression with comfort noise, and the delay estimate from the filters'
 * tap energies; and the three stages that follow it on each 160-sample
 * block (noise suppressor, digital gain, nine-band equaliser). The state
 * lives in the caller's arena; nothing here allocates. Fixed point after
 * fixmath.h and aecmath.h, except the comfort noise, which is float. */
#ifndef RENDIX_AUDIO_PROCESSING_AECCORE_H
#define RENDIX_AUDIO_PROCESSING_AECCORE_H

#include <stdint.h>

#include "audio/processing/agccore.h"
#include "audio/processing/nsxcore.h"

#define AEC_SUB_BLOCK 32
#define AEC_BLOCK 160
#define AEC_WINDOW_LEN 320
#define AEC_FFT_LEN 64
#define AEC_BANDS 32
#define AEC_DELAY_BANDS 3
#define AEC_FIRST_DELAY_BAND 3
#define AEC_RECORDS (AEC_DELAY_BANDS + AEC_BANDS)
#define AEC_TAPS 128
#define AEC_STEP 15400
#define AEC_SUB_WINDOWS 4
#define AEC_DELAY_WATCH 12
#define AEC_EQ_BANDS 9
#define AEC_EQ_MAX_DB 18
#define AEC_EQ_GAIN_STEPS (2 * AEC_EQ_MAX_DB + 1)
#define AEC_NO_DELAY (-1)

/* Window (320), pre- and post-twiddles (64 complex, re then im, Q15), the
 * equaliser's gains from -18 to 18 dB (Q12). */
extern const int32_t g_anAecWindow[AEC_WINDOW_LEN];
extern const int16_t g_asAecPreTwiddle[2 * AEC_FFT_LEN];
extern const int16_t g_asAecPostTwiddle[2 * AEC_FFT_LEN];
extern const int16_t g_asAecEqGain[AEC_EQ_GAIN_STEPS];
/* The digital gain stage's fixed table (Q16). */
extern const int32_t g_anAecGainTable[AGC_TABLE_SIZE];

typedef struct TAecCplx16 {
    int16_t sRe;
    int16_t sIm;
} TAecCplx16;

typedef struct TAecBand {
    int32_t nPos; /* oldest ring entry, written next */
    int16_t sStep;
    int16_t sStepSet;
    int32_t nFarEnergy;
    int32_t nThreshold;
    TAecCplx16 tNear;
    TAecCplx16 tErr;
    TAecCplx16 tOut;
    TAecCplx16 atRing[AEC_TAPS];
    int32_t anCoefRe[AEC_TAPS]; /* tap t pairs with ring entry (nPos + t) % 128 */
    int32_t anCoefIm[AEC_TAPS];
    int32_t nTaps;
    int32_t nStride;
    int32_t nPhase;
    int32_t nAdaptMag;
} TAecBand;

/* A small generator of the C library's kind, private to an instance so that
 * runs repeat and instances do not disturb each other. */
typedef struct TAecRand {
    uint32_t dwState;
} TAecRand;

typedef struct TAecCore {
    TAecBand atRec[AEC_RECORDS]; /* delay bands 3, 4, 5, then bands 0 to 31 */

    TAecCplx16 atFar[AEC_FFT_LEN];
    TAecCplx16 atNear[AEC_FFT_LEN];
    TAecCplx16 atOut[AEC_FFT_LEN];
    int16_t asFarHist[AEC_WINDOW_LEN];
    int16_t asNearHist[AEC_WINDOW_LEN];
    int16_t asSynHist[AEC_WINDOW_LEN];
    int32_t nFarActivity; /* A of the last sub-block */

    /* Convergence detector. */
    int32_t nNotConverged;
    int32_t anConvErr[AEC_DELAY_BANDS];
    int32_t anConvNear[AEC_DELAY_BANDS];
    int16_t sConvCount;
    int16_t sAllReduced;
    int16_t sRestartCount;
    int16_t sRestartPending;

    /* Delay estimation over the band records 1 to 12. */
    int32_t anDelayNear[AEC_DELAY_WATCH];
    int32_t anDelayErr[AEC_DELAY_WATCH];

    /* Residual-echo suppression. */
    int32_t nSubWindow;
    int32_t aanMin[AEC_BANDS][AEC_SUB_WINDOWS]; /* [b][0] is the newest */
    int32_t anSee[AEC_BANDS];
    int32_t anSde[AEC_BANDS];
    int32_t anSyy[AEC_BANDS];
    int32_t anFloor[AEC_BANDS];
    int32_t anGain[AEC_BANDS]; /* G, Q15 */
    int32_t nNearTotal;
    int32_t nCrossTotal;
    int16_t sJ;
    int16_t sFarSilent;
    int16_t sFarActive;
    int16_t sLowOut;
    int16_t sHighOut;

    /* Comfort noise. */
    float afCnPower[AEC_BANDS];
    float afCnMin[AEC_BANDS];
    float afCnMagn[AEC_BANDS];
    int32_t nCnWarmUp;
    float afRandRe[AEC_BANDS];
    float afRandIm[AEC_BANDS];
    TAecRand tRand;

    /* Test seam: the band outputs are the filter errors as they are. */
    int32_t nBypassSuppression;
} TAecCore;

typedef struct TAecEqBand {
    int32_t nCentre; /* b, Q24 */
    int32_t nWidth;  /* c, Q24 */
    int32_t nDb;
    int32_t nMadeForDb; /* gain the coefficients were made for */
    int32_t nB0, nB1, nB2, nA1, nA2; /* Q24 */
    int32_t anX[2], anY[2]; /* past inputs and outputs, Q11, newest first */
} TAecEqBand;

typedef struct TAecEq {
    TAecEqBand atBand[AEC_EQ_BANDS];
} TAecEq;

typedef struct TAecStages {
    TNsxCore tNs;
    TAgcGain tGain;
    TAecEq tEq;
} TAecStages;

int AecRand(TAecRand *pt); /* 0 to 32767 */

/* Zeroes and initialises the state, the random table included. */
void AecCoreInit(TAecCore *pt);
/* One sub-block: 32 far, 32 near samples in, 32 out. *pnDelay stays as the
 * caller preset it (-1) unless an estimate is made (0 to 30, 128-sample
 * units); *psRestart is the instance's restart flag, cleared here when the
 * restart has settled. */
void AecCoreProcess(TAecCore *pt, const int16_t *psFar, const int16_t *psNear, int16_t *psOut, int16_t *pnDelay,
                    int16_t *psRestart);
/* The comfort-noise estimator back to its start (tracked minima 1e15). */
void AecCoreResetNoise(TAecCore *pt);
/* The convergence counter to 0, as when the reference is shifted. */
void AecCoreResetAdaptation(TAecCore *pt);

/* One band filter: the far bin x into the ring, the near bin d, the error
 * d - estimate, and the step (0 while the far energy is below the
 * threshold). */
void AecBandFilterStep(TAecBand *pr, TAecCplx16 tX, TAecCplx16 tD);
/* The normalised update of the taps from the error; records of stride 2
 * update the even and the odd taps in turn. */
void AecBandAdaptStep(TAecBand *pr);

/* Steps of the sub-block on the band records as they stand, for tests that
 * set the records and the far activity themselves: the residual-echo
 * suppression with comfort noise, and the delay estimation. */
void AecCoreSuppress(TAecCore *pt);
void AecCoreEstimateDelay(TAecCore *pt, int16_t *pnDelay);

/* Nine bands at 0 dB, 16 kHz noise suppressor in mode 0, digital gain with
 * the fixed table. 0, or the suppressor's failure. */
int AecStagesInit(TAecStages *pt);
/* Each on one 160-sample block in place. */
int AecNsStage(TAecStages *pt, int16_t *psBlock, int nMode);
int AecGainStage(TAecStages *pt, int16_t *psBlock); /* 0, or -1 */
void AecEqStage(TAecEq *pt, int16_t *psBlock);
/* Band 0 to 8, -18 to 18 dB; -1 outside. Applies from the next block. */
int AecEqSetGain(TAecEq *pt, int nBand, int nDb);
void AecEqInit(TAecEq *pt);

#endif
