/* The echo canceller's fixed-point notation: the rounded Q15 product and the
 * Q15 quotient, the first-order smoother and the saturating sum of powers.
 * Arithmetic after fixmath.h. */
#ifndef RENDIX_AUDIO_PROCESSING_AECMATH_H
#define RENDIX_AUDIO_PROCESSING_AECMATH_H

#include <stdint.h>

#include "audio/processing/fixmath.h"

/* (a b + 2^14) >> 15 formed in 64 bits. */
inline int64_t AecQ15Mul(int64_t a, int64_t b)
{
    return (a * b + 16384) >> 15;
}

inline int32_t AecQ15Mul32(int64_t a, int64_t b)
{
    return FxSat32(AecQ15Mul(a, b));
}

/* a / b in Q15 for 0 <= a, kept below 1: 32767 from a >= b on, and one less
 * than an exact quotient. */
inline int32_t AecQ15Div(int32_t a, int32_t b)
{
    if (a >= b) {
        return 32767;
    }
    if (a <= 0) {
        return 0;
    }
    const int64_t n = static_cast<int64_t>(a) * 32768;
    const int64_t q = n / b;
    return static_cast<int32_t>(n % b == 0 ? q - 1 : q);
}

inline int32_t AecAddSat32(int64_t a, int64_t b)
{
    return FxSat32(a + b);
}

/* s k + x (1 - k), k in Q15. */
inline int32_t AecSmooth(int32_t s, int64_t x, int32_t k)
{
    return AecAddSat32(AecQ15Mul(k, s), AecQ15Mul(32768 - k, x));
}

#endif
