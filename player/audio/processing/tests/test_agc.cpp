// The gain control's open and close rules, its gain table against a
// double-precision evaluation of the same curve, the digital path's gate and
// limiter, and the framing (late output, stereo, 32 kHz).
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <vector>

#include "audio/processing/agc.h"
#include "audio/processing/agccore.h"

namespace {
TAgcParam AgcParam(int nFrame, int nRate, int nChannels = 1, int nPreset = 0, int nBits = 16)
{
    TAgcParam t = {};
    t.nSize = sizeof(TAgcParam);
    t.nFrameLen = nFrame;
    t.nSampleRate = nRate;
    t.nBits = nBits;
    t.nChannels = nChannels;
    t.nPreset = nPreset;
    return t;
}

int s_nMem = 0;

// An open instance, closed at the end of the scope.
struct CAgcInst {
    TAgc *pt = nullptr;
    int nOpen;
    TAgcParam tParam;
    explicit CAgcInst(const TAgcParam &t) : tParam(t) { nOpen = AgcOpen(&pt, &tParam, &s_nMem); }
    ~CAgcInst()
    {
        if (pt != nullptr) {
            EXPECT_EQ(0, AgcClose(pt));
        }
    }
    // Runs the samples (frames x channels, interleaved) frame by frame.
    std::vector<int16_t> Run(const std::vector<int16_t> &as, int *pnRet = nullptr)
    {
        const size_t nStep = static_cast<size_t>(tParam.nFrameLen * tParam.nChannels);
        std::vector<int16_t> asOut(as.size());
        for (size_t n = 0; n + nStep <= as.size(); n += nStep) {
            TAgcFrame tFrame = {sizeof(TAgcFrame), &as[n], 0, &asOut[n], 0, 0};
            TAgcResult tRes = {};
            const int nRet = AgcProcess(pt, &tFrame, &tRes);
            if (pnRet != nullptr) {
                *pnRet = nRet;
            }
            if (nRet != 0) {
                break;
            }
            EXPECT_EQ(static_cast<int>(2 * nStep), tRes.nOutBytes);
            EXPECT_EQ(static_cast<int>(sizeof(TAgcResult)), tRes.nSize);
        }
        return asOut;
    }
};

// A tone whose amplitude steps through the given levels, one second each.
std::vector<int16_t> AgcTone(int nRate, double dHz, const std::vector<double> &adAmp, double dSeconds = 1.0)
{
    std::vector<int16_t> as;
    const int nPer = static_cast<int>(nRate * dSeconds);
    for (size_t s = 0; s < adAmp.size(); ++s) {
        for (int i = 0; i < nPer; ++i) {
            const double t = static_cast<double>(s * static_cast<size_t>(nPer) + static_cast<size_t>(i)) / nRate;
            as.push_back(static_cast<int16_t>(lrint(adAmp[s] * sin(2 * M_PI * dHz * t))));
        }
    }
    return as;
}

double AgcRms(const std::vector<int16_t> &as, size_t nFrom, size_t nTo, int nStride = 1, int nOffset = 0)
{
    double d = 0;
    size_t n = 0;
    for (size_t i = nFrom * nStride + nOffset; i < nTo * nStride; i += nStride, ++n) {
        d += static_cast<double>(as[i]) * as[i];
    }
    return n == 0 ? 0 : sqrt(d / n);
}

// 2^x with the table's own fit of the fraction: 2^f - 1 drawn as two
// straight lines meeting at f = 1/2.
double AgcPow2(double dX)
{
    const double dJ = floor(dX);
    const double dF = dX - dJ;
    const double dFit = dF >= 0.5 ? 1 - (1 - dF) * 9951.0 / 8192 : dF * 6433.0 / 8192;
    return pow(2, dJ) * (1 + dFit);
}

const int kaanPresets[AGC_PRESETS][2] = {{6, 6}, {9, 6}, {10, 6}, {12, 6}, {12, 9}};
}  // namespace

TEST(AgcOpen, ErrorTable)
{
    struct TCase {
        const char *szWhat;
        TAgcParam tParam;
        int nExpect;
    };
    const TCase atCases[] = {
        {"64 ms at 8 kHz", AgcParam(512, 8000), 0},
        {"64 ms at 16 kHz", AgcParam(1024, 16000), 0},
        {"64 ms at 32 kHz stereo", AgcParam(2048, 32000, 2), 0},
        {"preset 4", AgcParam(160, 16000, 1, 4), 0},
        {"11025 Hz opens", AgcParam(110, 11025), 0},
        {"preset 5", AgcParam(160, 16000, 1, 5), AGC_ERR_PRESET},
        {"preset -1", AgcParam(160, 16000, 1, -1), AGC_ERR_PRESET},
        {"8 bits", AgcParam(160, 16000, 1, 0, 8), AGC_ERR_FORMAT},
        {"24 bits", AgcParam(160, 16000, 1, 0, 24), AGC_ERR_FORMAT},
        {"no channel", AgcParam(160, 16000, 0), AGC_ERR_FORMAT},
        {"three channels", AgcParam(160, 16000, 3), AGC_ERR_FORMAT},
        {"65 ms", AgcParam(1040, 16000), AGC_ERR_FRAME},
        {"64 ms and a sample", AgcParam(2049, 32000), AGC_ERR_FRAME},
        {"0 samples", AgcParam(0, 16000), AGC_ERR_FRAME},
        {"-1 samples", AgcParam(-1, 16000), AGC_ERR_FRAME},
        {"rate 0", AgcParam(1, 0), AGC_ERR_FRAME},
    };
    for (const TCase &t : atCases) {
        TAgc *pt = nullptr;
        EXPECT_EQ(t.nExpect, AgcOpen(&pt, &t.tParam, &s_nMem)) << t.szWhat;
        EXPECT_EQ(t.nExpect == 0, pt != nullptr) << t.szWhat;
        if (pt != nullptr) {
            EXPECT_EQ(0, AgcClose(pt));
        }
    }
    const TAgcParam tGood = AgcParam(160, 16000);
    TAgc *pt = nullptr;
    EXPECT_EQ(AGC_ERR_OPEN_ARG, AgcOpen(nullptr, &tGood, &s_nMem));
    EXPECT_EQ(AGC_ERR_OPEN_ARG, AgcOpen(&pt, nullptr, &s_nMem));
    EXPECT_EQ(AGC_ERR_OPEN_ARG, AgcOpen(&pt, &tGood, nullptr));
    EXPECT_EQ(nullptr, pt);
}

// The leak check of the sanitizer run shows that a failed open keeps nothing.
TEST(AgcOpen, FailedArenaOrAllocationKeepsNothing)
{
    const TAgcParam tGood = AgcParam(160, 16000);
    TAgc *pt = nullptr;
    AgcSetArenaSizeForTest(-1);
    EXPECT_EQ(AGC_ERR_ARENA, AgcOpen(&pt, &tGood, &s_nMem));
    AgcSetArenaSizeForTest(4096);
    EXPECT_EQ(AGC_ERR_ALLOC, AgcOpen(&pt, &tGood, &s_nMem));
    AgcSetArenaSizeForTest(0);
    EXPECT_EQ(nullptr, pt);
    EXPECT_EQ(0, AgcOpen(&pt, &tGood, &s_nMem));
    EXPECT_EQ(0, AgcClose(pt));
}

TEST(AgcProcess, NullArgumentsAndUnknownRate)
{
    CAgcInst tAgc(AgcParam(160, 16000));
    ASSERT_EQ(0, tAgc.nOpen);
    int16_t as[160] = {};
    TAgcFrame tFrame = {sizeof(TAgcFrame), as, 320, as, 320, 0};
    TAgcResult tRes = {};
    EXPECT_EQ(AGC_ERR_PROCESS_ARG, AgcProcess(nullptr, &tFrame, &tRes));
    EXPECT_EQ(AGC_ERR_PROCESS_ARG, AgcProcess(tAgc.pt, nullptr, &tRes));
    EXPECT_EQ(AGC_ERR_PROCESS_ARG, AgcProcess(tAgc.pt, &tFrame, nullptr));
    EXPECT_EQ(AGC_ERR_CLOSE_ARG, AgcClose(nullptr));

    CAgcInst tOdd(AgcParam(110, 11025));
    ASSERT_EQ(0, tOdd.nOpen);
    int nRet = 0;
    tOdd.Run(std::vector<int16_t>(110, 1000), &nRet);
    EXPECT_EQ(AGC_ERR_BLOCK, nRet);
}

TEST(AgcTable, FunctionTableIsSoftPlusInQ8)
{
    EXPECT_EQ(256, g_anAgcFunc[0]);
    EXPECT_EQ(485, g_anAgcFunc[1]);
    EXPECT_EQ(786, g_anAgcFunc[2]);
    for (int k = 0; k < AGC_FUNC_SIZE; ++k) {
        EXPECT_EQ(lround(256 * log2(1 + exp(k))), g_anAgcFunc[k]) << k;
    }
}

// The curve the table samples: above the knee the output is held at the
// target level; below it the gain rises along log2(1 + e^x) toward the
// maximum gain. Integer steps come from the dB figures alone.
TEST(AgcTable, EachPresetFollowsItsCurve)
{
    for (int p = 0; p < AGC_PRESETS; ++p) {
        const int nT = kaanPresets[p][0];
        const int nD = kaanPresets[p][1] + nT;
        const int nMax = nD - nT;  // the analog target equals the digital gain
        const int nDiff = (2 * nD + 1) / 3;
        const int nKnee = 2 + (nD << 13) / 24660;
        int32_t anTable[AGC_TABLE_SIZE];
        ASSERT_EQ(0, AgcGainTableCompute(anTable, nT, nD - nT));
        const double dStep = 10 * log10(2.0);
        const double dC = log2(1 + exp(nDiff));
        for (int i = 0; i < AGC_TABLE_SIZE; ++i) {
            double dDb;
            if (i < nKnee) {
                dDb = (i - 1) * dStep - nT;
            } else {
                const double dIn = nDiff - 2.0 * (i - 1) * dStep / 3;
                dDb = (nMax * dC - nDiff * log2(1 + exp(dIn))) / dC;
            }
            const double dGain = AgcPow2(16 + dDb / 20 * log2(10.0));
            EXPECT_NEAR(dGain, anTable[i], dGain * 0.003 + 2) << "preset " << p << " entry " << i;
        }
        // Quiet levels get the maximum gain; the loudest entry attenuates.
        EXPECT_NEAR(65536 * pow(10, nMax / 20.0), anTable[31], 65536 * pow(10, nMax / 20.0) * 0.02);
        EXPECT_LT(anTable[0], 65536);
    }
}

TEST(AgcDigital, SilenceKeepsLevelsAtZeroAndTakesTheQuietestEntry)
{
    int32_t anTable[AGC_TABLE_SIZE];
    ASSERT_EQ(0, AgcGainTableCompute(anTable, 12, 6));
    TAgcGain tGain;
    AgcGainInit(&tGain, anTable);
    for (int b = 0; b < 50; ++b) {
        int16_t as[160] = {};
        TAgcBlockTrace tTrace;
        ASSERT_EQ(0, AgcDigitalProcess(&tGain, as, nullptr, 16000, &tTrace));
        EXPECT_EQ(0, tGain.nFastLevel);
        EXPECT_EQ(0, tGain.nSlowLevel);
        for (int k = 1; k <= AGC_SUBFRAMES; ++k) {
            ASSERT_EQ(anTable[31], tTrace.anTableGain[k]) << "block " << b << " subframe " << k;
        }
        EXPECT_EQ(0, tTrace.nLimiterSteps);
        EXPECT_TRUE(std::all_of(as, as + 160, [](int16_t s) { return s == 0; }));
    }
    EXPECT_EQ(-1, AgcDigitalProcess(&tGain, nullptr, nullptr, 11025, nullptr));
}

// A preset's table already holds loud levels at the target, so the limiter
// is the guard for a table that would not: a flat 12 dB one here. After
// silence a near full-scale burst must be brought down in 253/256 steps to
// the first gain whose product with the peak fits, and nothing clips.
TEST(AgcDigital, LoudOnsetIsLimitedInSteps)
{
    int32_t anPreset[AGC_TABLE_SIZE];
    ASSERT_EQ(0, AgcGainTableCompute(anPreset, 6, 6));
    int32_t anFlat[AGC_TABLE_SIZE];
    std::fill(anFlat, anFlat + AGC_TABLE_SIZE, 4 * AGC_UNITY_GAIN);
    for (int nRate : {8000, 16000}) {
        for (const int32_t *pnTable : {anFlat, anPreset}) {
            TAgcGain tGain;
            AgcGainInit(&tGain, pnTable);
            const int nLen = nRate / 100;
            std::vector<int16_t> as(static_cast<size_t>(nLen), 0);
            for (int b = 0; b < 20; ++b) {
                std::fill(as.begin(), as.end(), 0);
                ASSERT_EQ(0, AgcDigitalProcess(&tGain, as.data(), nullptr, nRate, nullptr));
            }
            // Quiet for half the block, then a square wave near full scale.
            for (int i = 0; i < nLen; ++i) {
                as[static_cast<size_t>(i)] = i < nLen / 2 ? 0 : (i % 2 ? 32000 : -32000);
            }
            TAgcBlockTrace tTrace;
            ASSERT_EQ(0, AgcDigitalProcess(&tGain, as.data(), nullptr, nRate, &tTrace));
            for (size_t i = 0; i < as.size(); ++i) {
                ASSERT_LT(abs(as[i]), 32767) << nRate << " sample " << i;
            }
            if (pnTable == anPreset) {
                EXPECT_EQ(0, tTrace.nLimiterSteps);
                continue;
            }
            EXPECT_GT(tTrace.nLimiterSteps, 0);
            const double dPeak = 32000;
            for (int k = AGC_SUBFRAMES / 2; k < AGC_SUBFRAMES; ++k) {
                int32_t nG = tTrace.anGated[k + 1];
                int32_t nPrev = nG;
                int nSteps = 0;
                while (dPeak * nG / 65536 > 32767 * 0.999) {
                    nPrev = nG;
                    nG = static_cast<int32_t>((static_cast<int64_t>(nG) * 253) >> 8);
                    ++nSteps;
                }
                EXPECT_GT(nSteps, 50) << k;
                const int32_t nFinal = tTrace.anFinal[k + 1];
                EXPECT_LE(dPeak * nFinal / 65536, 32767.0) << k;
                EXPECT_GT(dPeak * nPrev / 65536, 32767.0 * 0.98) << k;
                EXPECT_NEAR(nG, nFinal, nG * 0.025 + 1) << k;
            }
            // The quiet half ends at the loud half's gain, not above it.
            EXPECT_LE(tTrace.anFinal[AGC_SUBFRAMES / 2], tTrace.anFinal[AGC_SUBFRAMES / 2 + 1]);
        }
    }
}

TEST(AgcDigital, EchoCancellerStageStartsAtUnityWithItsTable)
{
    const int32_t anFixed[AGC_TABLE_SIZE] = {11480,  16475,  22960,  32950,  45916,  65888,  91820,  121836,
                                             129148, 130572, 130764, 130784, 130796, 130796, 130784, 130796,
                                             130796, 130784, 130796, 130796, 130784, 130796, 130796, 130784,
                                             130796, 130796, 130784, 130796, 130796, 130784, 130796, 130796};
    TAgcGain tGain;
    AgcGainInit(&tGain, anFixed);
    EXPECT_EQ(0, tGain.nFastLevel);
    EXPECT_EQ(0, tGain.nSlowLevel);
    EXPECT_EQ(AGC_UNITY_GAIN, tGain.nGain);
    // A quiet tone is raised by about 6 dB (the table's quiet entries).
    std::vector<int16_t> as = AgcTone(16000, 300, {300.0});
    const std::vector<int16_t> asIn = as;
    TAgcBlockTrace tTrace;
    for (size_t n = 0; n + 160 <= as.size(); n += 160) {
        ASSERT_EQ(0, AgcDigitalProcess(&tGain, &as[n], nullptr, 16000, &tTrace));
        if (n == 0) {
            EXPECT_EQ(AGC_UNITY_GAIN, tTrace.anFinal[0]);
        }
    }
    const double dGain = 20 * log10(AgcRms(as, 8000, 16000) / AgcRms(asIn, 8000, 16000));
    EXPECT_GT(dGain, 4.5);
    EXPECT_LT(dGain, 6.1);
}

// Frames of any length give the blocks' output stream; those that are not
// whole blocks give it one block late, behind zeros.
TEST(AgcFraming, FrameLengthsShiftTheStreamByOneBlockAtMost)
{
    const std::vector<int16_t> asIn = AgcTone(16000, 440, {200.0, 3000.0, 20000.0}, 0.6);
    CAgcInst tRef(AgcParam(160, 16000));
    ASSERT_EQ(0, tRef.nOpen);
    const std::vector<int16_t> asRef = tRef.Run(asIn);
    for (int nFrame : {80, 240, 320, 1024, 161, 17}) {
        CAgcInst tAgc(AgcParam(nFrame, 16000));
        ASSERT_EQ(0, tAgc.nOpen);
        const std::vector<int16_t> asOut = tAgc.Run(asIn);
        const size_t nDone = asIn.size() / static_cast<size_t>(nFrame) * static_cast<size_t>(nFrame);
        const size_t nLead = nFrame % 160 != 0 ? 160 : 0;
        if (nFrame == 80) {
            EXPECT_TRUE(std::all_of(asOut.begin(), asOut.begin() + 80, [](int16_t s) { return s == 0; }));
        }
        for (size_t i = 0; i < nLead; ++i) {
            ASSERT_EQ(0, asOut[i]) << nFrame;
        }
        for (size_t i = nLead; i < nDone; ++i) {
            ASSERT_EQ(asRef[i - nLead], asOut[i]) << "frame " << nFrame << " sample " << i;
        }
    }
}

TEST(AgcFraming, StereoRunsBothChannelsThroughOneGainState)
{
    for (int nRate : {16000, 32000}) {
        const std::vector<int16_t> asQuiet = AgcTone(nRate, 300, {1500.0}, 1.0);
        const std::vector<int16_t> asLoud = AgcTone(nRate, 500, {26000.0}, 1.0);
        auto Interleave = [](const std::vector<int16_t> &asL, const std::vector<int16_t> &asR) {
            std::vector<int16_t> as;
            for (size_t i = 0; i < asL.size(); ++i) {
                as.push_back(asL[i]);
                as.push_back(asR[i]);
            }
            return as;
        };
        const int nFrame = nRate / 50;
        CAgcInst tSame(AgcParam(nFrame, nRate, 2));
        ASSERT_EQ(0, tSame.nOpen);
        const std::vector<int16_t> asSame = tSame.Run(Interleave(asQuiet, asQuiet));
        // The right channel starts each block where the left one left the
        // gain: block by block they agree within a tenth of a dB once it
        // has settled.
        const size_t nBlock = static_cast<size_t>(nRate / 100);
        double dWorst = 0;
        for (size_t b = asQuiet.size() / 4; b + nBlock <= asQuiet.size(); b += nBlock) {
            const double dL = AgcRms(asSame, b, b + nBlock, 2, 0);
            const double dR = AgcRms(asSame, b, b + nBlock, 2, 1);
            dWorst = std::max(dWorst, fabs(20 * log10(dR / dL)));
        }
        EXPECT_LT(dWorst, 0.1) << nRate;
        const size_t nHalf = asQuiet.size() / 2;
        const size_t nEnd = asQuiet.size();
        CAgcInst tMixed(AgcParam(nFrame, nRate, 2));
        ASSERT_EQ(0, tMixed.nOpen);
        const std::vector<int16_t> asMixed = tMixed.Run(Interleave(asLoud, asQuiet));
        const double dAlone = AgcRms(asSame, nHalf, nEnd, 2, 1);
        const double dBeside = AgcRms(asMixed, nHalf, nEnd, 2, 1);
        EXPECT_LT(20 * log10(dBeside / dAlone), -3.0) << nRate;

        // Each channel has its own band filters: a silent right channel
        // stays exactly silent beside a loud left one.
        CAgcInst tOneSided(AgcParam(nFrame, nRate, 2));
        ASSERT_EQ(0, tOneSided.nOpen);
        const std::vector<int16_t> asOneSided =
            tOneSided.Run(Interleave(asLoud, std::vector<int16_t>(asLoud.size(), 0)));
        EXPECT_GT(AgcRms(asOneSided, 0, nEnd, 2, 0), 1000.0) << nRate;
        EXPECT_EQ(0.0, AgcRms(asOneSided, 0, nEnd, 2, 1)) << nRate;
    }
}
