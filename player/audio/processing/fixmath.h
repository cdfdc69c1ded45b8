/* The arithmetic rule of the audio cores (mixer, noise suppressor, gain
 * control, echo canceller), in one place.
 * - Two's complement throughout; ">>" of a negative value is an arithmetic
 *   shift (g++ guarantees it).
 * - A product that a core defines as formed in 64 bits is formed with
 *   FxMul64; intermediates that a core gives no width and that can pass 32
 *   bits are kept in int64_t.
 * - A 32-bit step that a core lets wrap goes through the Wrap helpers, so the
 *   result is the wrapping machine's and no signed overflow happens.
 * - Left shifts of signed values, and shifts whose count comes from data, go
 *   through FxShl32/FxShift32: a count of 32 or more gives what the shift
 *   means arithmetically (0, or the sign for a right shift) instead of an
 *   undefined result. */
#ifndef RENDIX_AUDIO_PROCESSING_FIXMATH_H
#define RENDIX_AUDIO_PROCESSING_FIXMATH_H

#include <stdint.h>

inline int32_t FxAddWrap32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t FxSubWrap32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline int32_t FxMulWrap32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

inline int64_t FxMul64(int32_t a, int32_t b)
{
    return static_cast<int64_t>(a) * b;
}

/* a << s for s >= 0, bits above bit 31 dropped; 0 from s = 32 on. */
inline int32_t FxShl32(int32_t a, int s)
{
    return s >= 32 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(a) << s);
}

inline uint32_t FxShlU32(uint32_t a, int s)
{
    return s >= 32 ? 0 : a << s;
}

/* Arithmetic a >> s for s >= 0; from s = 32 on, the sign (0 or -1). */
inline int32_t FxShr32(int32_t a, int s)
{
    return a >> (s >= 31 ? 31 : s);
}

inline uint32_t FxShrU32(uint32_t a, int s)
{
    return s >= 32 ? 0 : a >> s;
}

/* "Shifted by s": left when s is positive, arithmetic right when negative. */
inline int32_t FxShift32(int32_t a, int s)
{
    return s >= 0 ? FxShl32(a, s) : FxShr32(a, -s);
}

inline uint32_t FxShiftU32(uint32_t a, int s)
{
    return s >= 0 ? FxShlU32(a, s) : FxShrU32(a, -s);
}

inline int16_t FxSat16(int64_t v)
{
    return static_cast<int16_t>(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v);
}

inline int32_t FxSat32(int64_t v)
{
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

/* The low 16 bits as a signed value (a store into a 16-bit field). */
inline int16_t FxLow16(int32_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xffffu));
}

#endif
