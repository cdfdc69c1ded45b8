// Normalisation counts, divisions, square roots, energy, maxima and fill.
#include "audio/processing/fixmath.h"
#include "audio/processing/fxsignal.h"

// Keeps fixed-point values within 16 and 32 bits. The leading-zero count is the base of the
// normalisation counts; these scale the square root's operand and pick the shift that lets a sum
// of squares fit 32 bits. A zero divisor yields a fixed value instead of trapping. No function
// holds state, so calls need no set order.
int FxLeadingZeros(uint32_t dwValue)
{
    // __builtin_clz is undefined for zero, hence the explicit 32.
    return dwValue == 0 ? 32 : __builtin_clz(dwValue);
}

// Counts the left shifts that keep the sign and fill bit 30: 1 gives 30, -1 gives 31.
int FxNorm32(int32_t nValue)
{
    if (nValue == 0) {
        return 0;
    }
    const uint32_t dw = static_cast<uint32_t>(nValue < 0 ? ~nValue : nValue);
    return dw == 0 ? 31 : FxLeadingZeros(dw) - 1;
}

int FxNormU32(uint32_t dwValue)
{
    return dwValue == 0 ? 0 : FxLeadingZeros(dwValue);
}

int FxNorm16(int16_t sValue)
{
    if (sValue == 0) {
        return 0;
    }
    const uint32_t dw = static_cast<uint32_t>(sValue < 0 ? ~sValue : sValue);
    return dw == 0 ? 15 : FxLeadingZeros(dw) - 17;
}

int32_t FxDiv32By16(int32_t nA, int16_t sB)
{
    // The sign of nA is ignored here; a zero deviation in AgcVoiceActivity thus drives the ratio
    // to its upper clamp.
    if (sB == 0) {
        return 0x7fffffff;
    }
    // Only -2^31 / -1 leaves 32 bits; it wraps as the machine's division would.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(nA) / sB));
}

// The quotient is cut to its low 16 bits, not saturated: 70000 / 2 gives -30536.
int16_t FxDiv32By16To16(int32_t nA, int16_t sB)
{
    if (sB == 0) {
        return 0x7fff;
    }
    return FxLow16(static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(nA) / sB)));
}

uint32_t FxDivU32By16(uint32_t dwA, uint16_t wB)
{
    return wB == 0 ? 0xffffffffu : dwA / wB;
}

int32_t FxSqrt(int32_t nValue)
{
    if (nValue == 0) {
        return 0;
    }
    int32_t nA = nValue;
    // A negative input yields the root of its magnitude.
    if (nA < 0) {
        nA = nA == INT32_MIN ? 0x7fffffff : -nA;
    }
    const int s = FxNorm32(nA);
    nA <<= s;  // positive with its top bit at 30: no overflow
    nA = nA < 0x7fff8000 ? nA + 32768 : 0x7fffffff;
    const int32_t nX = nA >> 16;  // 16384 ... 32767

    // sqrt(1 + u) by its series, u = 2e and e = h / 2^15 in [-1/4, 0).
    const int32_t nHalf = (nX << 16) >> 1;
    const int16_t sH = static_cast<int16_t>((nHalf - 0x40000000) >> 16);
    int32_t nB = nHalf + 0x40000000;
    const int32_t nQ = sH * sH * 2;
    // In Q31, nB gathers 1 + e - e^2/2 - 5e^4/8 + 7e^5/8 + e^3/2, in that order.
    nB += (-nQ) >> 1;
    int32_t nT = (-nQ) >> 16;
    nT = (nT * nT * 2) >> 16;
    nB -= 40960 * nT;
    nT = (sH * nT * 2) >> 16;
    nB += 57344 * nT;
    nT = nQ >> 16;
    nB += (sH * nT * 2) >> 1;
    nB += 32768;

    // An even count leaves a factor sqrt(2) (11585 in Q13) for the root.
    const int32_t nR = (s & 1) == 0 ? ((((nB >> 16) * 11585) >> 13) + 1) & 0xfffe : nB >> 16;
    // Normalising by s scaled the root by 2^(s/2). For 4, s is 28 and 32792 >> 14 gives 2.
    return nR >> (s / 2);
}

int32_t FxSqrtFloor(int32_t nValue)
{
    if (nValue <= 0) {
        return 0;
    }
    uint32_t dwRest = static_cast<uint32_t>(nValue);
    uint32_t dwRoot = 0;
    // Settles one root bit per pass; for 10, bits 4 and 1 are both taken, giving 3.
    for (uint32_t dwBit = 1u << 30; dwBit != 0; dwBit >>= 2) {
        if (dwRest >= dwRoot + dwBit) {
            dwRest -= dwRoot + dwBit;
            dwRoot = (dwRoot >> 1) + dwBit;
        } else {
            dwRoot >>= 1;
        }
    }
    return static_cast<int32_t>(dwRoot);
}

int FxScalingForSquares(const int16_t *psVec, int nLen, int nTimes)
{
    int32_t nMax = 0;
    for (int i = 0; i < nLen; ++i) {
        const int32_t n = psVec[i] < 0 ? -psVec[i] : psVec[i];
        nMax = n > nMax ? n : nMax;
    }
    if (nMax == 0) {
        return 0;
    }
    // 32768 squared is 2^30 as well, as -32768 kept in 16 bits would give.
    const int nBits = nTimes <= 0 ? 0 : 32 - FxLeadingZeros(static_cast<uint32_t>(nTimes));
    const int t = FxNorm32(nMax * nMax);
    // Each square is below 2^(31 - t) and nTimes below 2^nBits, so the shifted sum stays below
    // 2^31. Peak 32767 over 160 samples gives 8 - 1 = 7.
    return t >= nBits ? 0 : nBits - t;
}

int32_t FxEnergy(const int16_t *psVec, int nLen, int *pnScale)
{
    const int s = FxScalingForSquares(psVec, nLen, nLen);
    int32_t nSum = 0;
    for (int i = 0; i < nLen; ++i) {
        nSum = FxAddWrap32(nSum, (psVec[i] * psVec[i]) >> s);
    }
    if (pnScale != nullptr) {
        *pnScale = s;
    }
    return nSum;
}

int16_t FxMaxAbs16(const int16_t *psVec, int nLen)
{
    if (psVec == nullptr || nLen <= 0) {
        return -1;
    }
    int32_t nMax = 0;
    for (int i = 0; i < nLen; ++i) {
        const int32_t n = psVec[i] < 0 ? -psVec[i] : psVec[i];
        nMax = n > nMax ? n : nMax;
    }
    // The magnitude of -32768 does not fit 16 bits and becomes 32767.
    return static_cast<int16_t>(nMax > INT16_MAX ? INT16_MAX : nMax);
}

int16_t FxMax16(const int16_t *psVec, int nLen)
{
    // Also the result for a null or empty vector.
    int16_t sMax = INT16_MIN;
    for (int i = 0; psVec != nullptr && i < nLen; ++i) {
        sMax = psVec[i] > sMax ? psVec[i] : sMax;
    }
    return sMax;
}

void FxFill16(int16_t *psVec, int16_t sValue, int nLen)
{
    for (int i = 0; psVec != nullptr && i < nLen; ++i) {
        psVec[i] = sValue;
    }
}
