/* The gain control's core, which the echo canceller also runs on its own
 * (16 kHz blocks, a fixed table of its own): the 32-entry gain table, the
 * voice-activity measure and the digital path on one 10 ms block.
 * Fixed point after fixmath.h; Qn is a value scaled by 2^n. */
#ifndef RENDIX_AUDIO_PROCESSING_AGCCORE_H
#define RENDIX_AUDIO_PROCESSING_AGCCORE_H

#include <stdint.h>

#define AGC_TABLE_SIZE 32
#define AGC_FUNC_SIZE 128
#define AGC_SUBFRAMES 10
#define AGC_UNITY_GAIN 65536

/* round(256 log2(1 + e^k)), Q8. */
extern const int32_t g_anAgcFunc[AGC_FUNC_SIZE];

typedef struct TAgcVad {
    int32_t anDownState[8];
    int16_t sHighPass;
    int16_t sCounter;
    int16_t sRatio;       /* Q10, the measure's result */
    int16_t sLongMean;    /* Q10 */
    int32_t nLongVar;     /* Q8 */
    int16_t sLongDev;
    int16_t sShortMean;
    int32_t nShortVar;
    int16_t sShortDev;
} TAgcVad;

typedef struct TAgcGain {
    int32_t nSlowLevel;
    int32_t nFastLevel;
    int32_t nGain;                        /* Q16 */
    int32_t anTable[AGC_TABLE_SIZE];      /* Q16, by leading zeros of the level */
    int16_t sPrevGate;
    TAgcVad tVad;
} TAgcGain;

/* The table for a target level and compression gain in dB with the limiter
 * on; 0, or -1 when the values leave the function table. */
int AgcGainTableCompute(int32_t anTable[AGC_TABLE_SIZE], int nTargetDb, int nCompressDb);

/* Levels 0, unity gain, statistics at their start values, the given table. */
void AgcGainInit(TAgcGain *pt, const int32_t anTable[AGC_TABLE_SIZE]);

/* Updates the statistics from one 10 ms block of 80 or 160 samples and
 * returns the activity ratio (Q10, -2048 to 2048). */
int16_t AgcVoiceActivity(TAgcVad *pt, const int16_t *psBlock, int nLen);

/* Subframe gains of one block before they are applied (after gate, limiter
 * and smoothing), for inspection; filled by AgcDigitalProcess when not null. */
typedef struct TAgcBlockTrace {
    int32_t anTableGain[AGC_SUBFRAMES + 1]; /* after the table look-up */
    int32_t anGated[AGC_SUBFRAMES + 1];     /* after the gate */
    int32_t anFinal[AGC_SUBFRAMES + 1];     /* as applied */
    int32_t nLimiterSteps;
} TAgcBlockTrace;

/* One 10 ms block in place: nRate 8000 (80 samples) or 16000 (160), or
 * 32000 with the lower band in psLow and the upper one in psHigh (160 each,
 * the upper band taking the lower one's gains). psHigh is null below 32000.
 * 0, or -1 for any other rate. */
int AgcDigitalProcess(TAgcGain *pt, int16_t *psLow, int16_t *psHigh, int nRate, TAgcBlockTrace *ptTrace);

/* Test hook: the arena size of the next opens (0: the normal size). */
void AgcSetArenaSizeForTest(int32_t nSize);

#endif
