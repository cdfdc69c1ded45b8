// The 2^k complex FFT on interleaved 16-bit values: radix-2 decimation in
// time over input in bit-reversed order, halving every forward stage, and an
// inverse that picks each stage's shift from the data.
#include <math.h>

#include "audio/processing/fixmath.h"
#include "audio/processing/fxsignal.h"

namespace {
const int kFftTable = 1024;

// S[i] = trunc(32767 sin(2 pi i / 1024)); the cosine is S[i + 256].
struct TFftSine {
    int16_t as[kFftTable];
    TFftSine()
    {
        for (int i = 0; i < kFftTable; ++i) {
            as[i] = static_cast<int16_t>(trunc(32767.0 * sin(2.0 * M_PI * i / kFftTable)));
        }
    }
};

const int16_t *FftSine()
{
    static const TFftSine tTable;
    return tTable.as;
}

// w x for 16-bit w and x: |w| |x| < 2^31, so the sums stay in 32 bits.
struct TFftProduct {
    int32_t nRe;
    int32_t nIm;
};

TFftProduct FftTwiddle(int32_t nWr, int32_t nWi, int32_t nRe, int32_t nIm)
{
    return {nWr * nRe - nWi * nIm, nWr * nIm + nWi * nRe};
}

// The forward transform halves every stage; the inverse shifts each stage by
// 0 to 2 as its largest value asks and returns the sum of the shifts.
int FftStages(int16_t *psData, int nOrder, int nMode, bool bInverse)
{
    if (nOrder < 0 || nOrder > FX_FFT_MAX_ORDER) {
        return -1;
    }
    const int16_t *psSin = FftSine();
    const int n = 1 << nOrder;
    int nScale = 0;
    for (int nLog = 0; (1 << nLog) < n; ++nLog) {
        int nShift = 1;
        if (bInverse) {
            // Headroom for this stage's growth (up to 1 + sqrt 2).
            const int16_t sPeak = FxMaxAbs16(psData, 2 * n);
            nShift = (sPeak > 13573 ? 1 : 0) + (sPeak > 27146 ? 1 : 0);
            nScale += nShift;
        }
        // High accuracy: (x << 14 -+ t + round) >> (14 + shift).
        const int32_t nRound = 8192 << nShift;
        const int l = 1 << nLog;
        for (int m = 0; m < l; ++m) {
            const int nIdx = m << (9 - nLog);
            const int32_t nWr = psSin[nIdx + 256];
            const int32_t nWi = bInverse ? psSin[nIdx] : -psSin[nIdx];
            for (int i = m; i < n; i += 2 * l) {
                int16_t *psI = psData + 2 * i;
                int16_t *psJ = psData + 2 * (i + l);
                const TFftProduct t = FftTwiddle(nWr, nWi, psJ[0], psJ[1]);
                if (nMode != 0) {
                    const int32_t nTr = (t.nRe + 1) >> 1;
                    const int32_t nTi = (t.nIm + 1) >> 1;
                    const int32_t nQr = FxShl32(psI[0], 14);
                    const int32_t nQi = FxShl32(psI[1], 14);
                    psJ[0] = FxLow16((nQr - nTr + nRound) >> (14 + nShift));
                    psJ[1] = FxLow16((nQi - nTi + nRound) >> (14 + nShift));
                    psI[0] = FxLow16((nQr + nTr + nRound) >> (14 + nShift));
                    psI[1] = FxLow16((nQi + nTi + nRound) >> (14 + nShift));
                } else {
                    const int32_t nTr = t.nRe >> 15;
                    const int32_t nTi = t.nIm >> 15;
                    psJ[0] = FxLow16((psI[0] - nTr) >> nShift);
                    psJ[1] = FxLow16((psI[1] - nTi) >> nShift);
                    psI[0] = FxLow16((psI[0] + nTr) >> nShift);
                    psI[1] = FxLow16((psI[1] + nTi) >> nShift);
                }
            }
        }
    }
    return nScale;
}
}  // namespace

int FxFft(int16_t *psData, int nOrder, int nMode)
{
    return FftStages(psData, nOrder, nMode, false) < 0 ? -1 : 0;
}

int FxIfft(int16_t *psData, int nOrder, int nMode)
{
    return FftStages(psData, nOrder, nMode, true);
}

int FxBitReverse(int16_t *psData, int nOrder)
{
    if (nOrder < 0 || nOrder > FX_FFT_MAX_ORDER) {
        return -1;
    }
    const int n = 1 << nOrder;
    for (int i = 0; i < n; ++i) {
        int j = 0;
        for (int b = 0; b < nOrder; ++b) {
            j |= ((i >> b) & 1) << (nOrder - 1 - b);
        }
        if (j > i) {
            for (int c = 0; c < 2; ++c) {
                const int16_t s = psData[2 * i + c];
                psData[2 * i + c] = psData[2 * j + c];
                psData[2 * j + c] = s;
            }
        }
    }
    return 0;
}
