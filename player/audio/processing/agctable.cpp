// The function table and the gain table: the compression curve in dB, made
// of log2(1 + e^x) pieces, turned into Q16 gains by a piecewise 2^x.
#include "audio/processing/agccore.h"
#include "audio/processing/fixmath.h"
#include "audio/processing/fxsignal.h"

const int32_t g_anAgcFunc[AGC_FUNC_SIZE] = {
    256, 485, 786, 1126, 1484, 1849, 2217, 2586, 2955, 3324, 3693, 4063,
    4432, 4801, 5171, 5540, 5909, 6279, 6648, 7017, 7387, 7756, 8125, 8495,
    8864, 9233, 9603, 9972, 10341, 10711, 11080, 11449, 11819, 12188, 12557, 12927,
    13296, 13665, 14035, 14404, 14773, 15143, 15512, 15881, 16251, 16620, 16989, 17359,
    17728, 18097, 18466, 18836, 19205, 19574, 19944, 20313, 20682, 21052, 21421, 21790,
    22160, 22529, 22898, 23268, 23637, 24006, 24376, 24745, 25114, 25484, 25853, 26222,
    26592, 26961, 27330, 27700, 28069, 28438, 28808, 29177, 29546, 29916, 30285, 30654,
    31024, 31393, 31762, 32132, 32501, 32870, 33240, 33609, 33978, 34348, 34717, 35086,
    35456, 35825, 36194, 36564, 36933, 37302, 37672, 38041, 38410, 38780, 39149, 39518,
    39888, 40257, 40626, 40996, 41365, 41734, 42104, 42473, 42842, 43212, 43581, 43950,
    44320, 44689, 45058, 45428, 45797, 46166, 46536, 46905,
};

namespace {
const int32_t kLog2Ten = 54426;    // log2(10), Q14
const int32_t kLog2E = 23637;      // log2(e), Q14
const int32_t kTenLog10Two = 49321; // 10 log10(2), Q14: 3 dB per leading zero

// log2(1 + e^x) for x = nIn in Q14, in Q14; -1 when x leaves the table.
int32_t TableSoftPlus(int32_t nIn)
{
    const uint32_t dwV = static_cast<uint32_t>(nIn < 0 ? -static_cast<int64_t>(nIn) : nIn);
    const uint32_t dwJ = dwV >> 14;
    if (dwJ + 1 >= AGC_FUNC_SIZE) {
        return -1;
    }
    const uint32_t dwF = dwV & 16383u;
    // G rises with k, so the step is positive: all Q22 terms fit 32 bits.
    uint32_t dwL = static_cast<uint32_t>(g_anAgcFunc[dwJ]) * 16384u +
                   dwF * static_cast<uint32_t>(g_anAgcFunc[dwJ + 1] - g_anAgcFunc[dwJ]);
    if (nIn >= 0) {
        return static_cast<int32_t>(dwL >> 8);
    }
    // log2(1 + e^-v) = log2(1 + e^v) - v log2(e), scaled so v x log2(e) fits.
    const int nZ = FxLeadingZeros(dwV);
    uint32_t dwT;
    int nS = 0;
    if (nZ > 14) {
        dwT = (dwV * static_cast<uint32_t>(kLog2E)) >> 6;
    } else {
        dwT = (dwV >> (15 - nZ)) * static_cast<uint32_t>(kLog2E);
        if (nZ > 8) {
            dwT >>= nZ - 9;
        } else {
            nS = 9 - nZ;
            dwL >>= nS;
        }
    }
    return dwT < dwL ? static_cast<int32_t>((dwL - dwT) >> (8 - nS)) : 0;
}

// 2^(p / 2^14), Q0; the fraction's 2^f - 1 by two straight pieces.
int32_t TablePow2(int32_t nP)
{
    if (nP <= 0) {
        return 0;
    }
    const int nJ = nP >> 14;
    const int32_t nF = nP & 16383;
    const int32_t nG = nF >= 8192 ? 16384 - (((16384 - nF) * 9951) >> 13) : (nF * 6433) >> 13;
    return FxAddWrap32(FxShl32(1, nJ), FxShift32(nG, nJ - 14));
}
}  // namespace

int AgcGainTableCompute(int32_t anTable[AGC_TABLE_SIZE], int nTargetDb, int nCompressDb)
{
    const int32_t nT = nTargetDb;
    const int32_t nD = nCompressDb + nTargetDb;  // digital compression gain
    const int32_t nA = nD;                        // analog target
    int32_t nMaxGain = nA - nT + FxDiv32By16(2 * (nD - nA) + 1, 3);
    if (nMaxGain < nA - nT) {
        nMaxGain = nA - nT;
    }
    const int32_t nDiffGain = FxDiv32By16(2 * nD + 1, 3);
    if (nDiffGain < 0 || nDiffGain >= AGC_FUNC_SIZE) {
        return -1;
    }
    const int32_t nLimiterIdx = 2 + FxDiv32By16(FxShl32(nA, 13), 24660);
    const int32_t nC = g_anAgcFunc[nDiffGain];
    const int32_t nDen = 20 * nC;
    const int32_t nNum0 = FxShl32(nMaxGain * nC, 6);

    for (int i = 0; i < AGC_TABLE_SIZE; ++i) {
        const int32_t nIn = nDiffGain * 16384 - FxDiv32By16(2 * (i - 1) * kTenLog10Two + 1, 3);
        const int32_t nL = TableSoftPlus(nIn);
        if (nL < 0) {
            return -1;
        }
        // The gain in dB over 20, Q14, as a normalised quotient.
        const int32_t nNum = FxSubWrap32(nNum0, FxMulWrap32(nL, nDiffGain));
        const int nK = nNum > (nDen >> 8) ? FxNorm32(nNum) : FxNorm32(nDen) + 8;
        const int64_t nNumN = FxShl32(nNum, nK);
        const int64_t nDivisor = FxShift32(nDen, nK - 8);
        int32_t nY = 0;
        if (nDivisor != 0) {
            nY = static_cast<int32_t>(nNumN >= 0 ? (nNumN + nDivisor / 2) / nDivisor
                                                 : (nNumN - nDivisor / 2) / nDivisor);
        }
        if (i < nLimiterIdx) {
            // Above the knee the output is held at the target level.
            nY = FxDiv32By16((i - 1) * kTenLog10Two - nT * 16384 + 10, 20);
        }
        int32_t nP = nY > 39000 ? static_cast<int32_t>((static_cast<int64_t>(nY >> 1) * kLog2Ten + 4096) >> 13)
                                : static_cast<int32_t>((static_cast<int64_t>(nY) * kLog2Ten + 8192) >> 14);
        nP += 16 * 16384;
        anTable[i] = TablePow2(nP);
    }
    return 0;
}
