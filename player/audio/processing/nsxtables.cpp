// The block processor's windows and level-factor tables, built once.
#include <math.h>

#include "audio/processing/nsxcore.h"

namespace {
// w[n] = round(16384 sin(pi n / (3N / 4))) on the rising quarter and a half
// of the frame, flat in the middle, mirrored at the end.
template <int N>
struct TNsxWindow {
    int16_t as[N];
    TNsxWindow()
    {
        const int nRise = 3 * N / 8;
        for (int n = 0; n < N; ++n) {
            const int m = n > 5 * N / 8 ? N - n : n;
            as[n] = m < nRise ? static_cast<int16_t>(lround(16384.0 * sin(M_PI * m / (2.0 * nRise)))) : 16384;
        }
    }
};

struct TNsxKnot {
    int nAt;
    double dValue;
};

// The level-factor tables hold fixed rows; between them they follow a
// monotone cubic (Fritsch-Carlson): slopes are the harmonic mean of the
// neighbouring secants, zero where the curve turns or flattens and at both
// ends, so no value overshoots its rows and a peak row stays the peak.
void NsxCurve(const TNsxKnot *pt, int nKnots, uint16_t *pw, int nFrom, int nTo)
{
    double adSlope[16] = {};
    for (int k = 1; k + 1 < nKnots; ++k) {
        const double d0 = (pt[k].dValue - pt[k - 1].dValue) / (pt[k].nAt - pt[k - 1].nAt);
        const double d1 = (pt[k + 1].dValue - pt[k].dValue) / (pt[k + 1].nAt - pt[k].nAt);
        adSlope[k] = d0 * d1 <= 0 ? 0 : 2 * d0 * d1 / (d0 + d1);
    }
    for (int i = nFrom; i <= nTo; ++i) {
        int k = 0;
        while (k + 2 < nKnots && i > pt[k + 1].nAt) {
            ++k;
        }
        const double h = pt[k + 1].nAt - pt[k].nAt;
        const double t = (i - pt[k].nAt) / h;
        const double h00 = (1 + 2 * t) * (1 - t) * (1 - t);
        const double h10 = t * (1 - t) * (1 - t);
        const double h01 = t * t * (3 - 2 * t);
        const double h11 = t * t * (t - 1);
        const double v = h00 * pt[k].dValue + h10 * h * adSlope[k] + h01 * pt[k + 1].dValue + h11 * h * adSlope[k + 1];
        pw[i] = static_cast<uint16_t>(lround(v));
    }
}

struct TNsxLevelTables {
    uint16_t awSpeech[NSX_LEVEL_TABLE];
    uint16_t aawNoise[3][NSX_LEVEL_TABLE];
    TNsxLevelTables()
    {
        static const TNsxKnot atSpeech[] = {{0, 8192},    {64, 8192},   {96, 9388},  {128, 10397}, {145, 10882},
                                            {160, 10362}, {192, 9459},  {224, 8757}, {255, 8208},  {256, 8192}};
        NsxCurve(atSpeech, sizeof(atSpeech) / sizeof(atSpeech[0]), awSpeech, 0, 256);
        static const TNsxKnot atA[] = {{0, 7577}, {16, 7577}, {32, 7832}, {48, 8027}, {64, 8192}, {256, 8192}};
        NsxCurve(atA, sizeof(atA) / sizeof(atA[0]), aawNoise[0], 0, 256);
        // B and C are A from index 16 on; A is flat at 16, so a curve flat at
        // both ends joins them smoothly.
        static const TNsxKnot atB[] = {{0, 7270}, {4, 7270}, {16, 7577}};
        static const TNsxKnot atC[] = {{0, 7184}, {2, 7184}, {16, 7577}};
        for (int w = 1; w < 3; ++w) {
            for (int i = 0; i < NSX_LEVEL_TABLE; ++i) {
                aawNoise[w][i] = aawNoise[0][i];
            }
        }
        NsxCurve(atB, 3, aawNoise[1], 0, 16);
        NsxCurve(atC, 3, aawNoise[2], 0, 16);
    }
};

const TNsxLevelTables &NsxLevelTables()
{
    static const TNsxLevelTables t;
    return t;
}
}  // namespace

const int16_t *NsxWindow(int nAnaLen)
{
    static const TNsxWindow<128> t128;
    static const TNsxWindow<256> t256;
    return nAnaLen == 128 ? t128.as : t256.as;
}

const uint16_t *NsxSpeechLevelTable()
{
    return NsxLevelTables().awSpeech;
}

const uint16_t *NsxNoiseLevelTable(int nWhich)
{
    return NsxLevelTables().aawNoise[nWhich < 0 ? 0 : nWhich > 2 ? 2 : nWhich];
}
