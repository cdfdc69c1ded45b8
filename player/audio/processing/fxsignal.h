/* Fixed-point signal routines shared by the noise suppressor, gain control
 * and echo canceller. Free functions without state of their own; filter
 * states are the caller's. Arithmetic follows fixmath.h. */
#ifndef RENDIX_AUDIO_PROCESSING_FXSIGNAL_H
#define RENDIX_AUDIO_PROCESSING_FXSIGNAL_H

#include <stdint.h>

/* Left shifts that bring the top non-sign bit to bit 30 (0 for 0, 31 for -1). */
int FxNorm32(int32_t nValue);
/* Leading zero bits (0 for 0). */
int FxNormU32(uint32_t dwValue);
/* Left shifts that bring the top non-sign bit to bit 14 (0 for 0, 15 for -1). */
int FxNorm16(int16_t sValue);
/* Leading zero bits of a non-zero value; 32 for 0. */
int FxLeadingZeros(uint32_t dwValue);

/* a / b truncated; 0x7fffffff when b is 0. */
int32_t FxDiv32By16(int32_t nA, int16_t sB);
/* a / b kept to 16 bits; 0x7fff when b is 0. */
int16_t FxDiv32By16To16(int32_t nA, int16_t sB);
/* a / b unsigned; 0xffffffff when b is 0. */
uint32_t FxDivU32By16(uint32_t dwA, uint16_t wB);

/* 16-bit root by a short series (approximate near the top of the range);
 * negative values use their magnitude. */
int32_t FxSqrt(int32_t nValue);
/* floor(sqrt(value)) for 0 <= value < 2^31, exact. */
int32_t FxSqrtFloor(int32_t nValue);

/* Right shift s so that nTimes squares of the vector's largest magnitude fit
 * in 31 bits. */
int FxScalingForSquares(const int16_t *psVec, int nLen, int nTimes);
/* Sum of (x * x) >> s over the vector; s in *pnScale. */
int32_t FxEnergy(const int16_t *psVec, int nLen, int *pnScale);
/* Largest |x|, at most 32767; -1 without a vector. */
int16_t FxMaxAbs16(const int16_t *psVec, int nLen);
/* Largest x; -32768 without a vector. */
int16_t FxMax16(const int16_t *psVec, int nLen);
void FxFill16(int16_t *psVec, int16_t sValue, int nLen);

/* Halves the rate of nLen samples (nLen even) into nLen / 2; 8 states. */
void FxDownsampleHalf(const int16_t *psIn, int nLen, int16_t *psOut, int32_t anState[8]);

#define FX_BAND_BLOCK 320
#define FX_BAND_HALF 160
/* 320 samples into a 160-sample lower and upper band; 6 + 6 states. */
void FxSplitBands(const int16_t *psIn, int16_t *psLow, int16_t *psHigh, int32_t anState1[6], int32_t anState2[6]);
/* The two bands back into 320 samples; 6 + 6 states of its own. */
void FxJoinBands(const int16_t *psLow, const int16_t *psHigh, int16_t *psOut, int32_t anState1[6],
                 int32_t anState2[6]);

#define FX_FFT_MAX_ORDER 10
/* Swaps each complex value (interleaved re, im) of 2^k with the one at its
 * bit-reversed index, as the transforms expect their input. -1 for k > 10. */
int FxBitReverse(int16_t *psData, int nOrder);
/* In-place complex FFT of 2^k points in bit-reversed order, scaled by 2^-k.
 * nMode 1: rounded (high accuracy); 0: truncated. 0, or -1 for k > 10. */
int FxFft(int16_t *psData, int nOrder, int nMode);
/* In-place inverse with a scaling chosen per stage from the data; returns the
 * total right shift (the output times 2^result is the unscaled inverse), or
 * -1 for k > 10. */
int FxIfft(int16_t *psData, int nOrder, int nMode);

#define FX_FFT64_POINTS 64
/* 64-point complex transform of 32-bit values (interleaved re, im), in place,
 * natural order in and out, without scaling: the inverse of the forward is
 * the input times 64. */
void FxFft64(int32_t *pnData);
void FxIfft64(int32_t *pnData);

#endif
