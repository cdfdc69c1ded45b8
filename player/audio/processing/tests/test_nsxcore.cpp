// The block processor: its tables, the zero-input path, the start-up phases
// of the block index, the modes' level factor and the upper band's gain.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <random>
#include <vector>

#include "audio/processing/nsxcore.h"

namespace {
// Blocks of noise with a louder tone in every other second.
class NsxBlocks {
public:
    // The fixed seed makes each new object deliver the same noise, so runs that each build their
    // own source, such as the per-mode loop below, hear identical input.
    explicit NsxBlocks(int nRate) : m_nRate(nRate), m_tGen(11), m_tNoise(0, 500) {}
    // Writes the next n samples. The position m_nAt and the generator carry on between calls, so
    // the tone's phase runs on unbroken from block to block.
    void Next(int16_t *ps, int n)
    {
        for (int i = 0; i < n; ++i, ++m_nAt) {
            const double t = static_cast<double>(m_nAt) / m_nRate;
            // The tone sounds in the odd seconds only: at 16 kHz that is samples 16000 to 31999,
            // or blocks 100 to 199 of 160. Its peak of 5000 plus noise of deviation 500 stays far
            // inside the 16-bit range.
            const double dTone = static_cast<int>(t) % 2 == 1 ? 5000 * sin(2 * M_PI * 440 * t) : 0;
            ps[i] = static_cast<int16_t>(dTone + m_tNoise(m_tGen));
        }
    }

private:
    int m_nRate;
    long m_nAt = 0;
    std::mt19937 m_tGen;
    std::normal_distribution<double> m_tNoise;
};
}  // namespace

TEST(NsxTables, WindowsFollowTheirFormula)
{
    for (int nN : {128, 256}) {
        const int16_t *ps = NsxWindow(nN);
        // The sine rise covers 3/8 of the window, the flat top 2/8 and the fall 3/8. For 256 that
        // means a rise below 96, 16384 from 96 to 160, then the fall. The rise is as long as the
        // overlap 256 - 160 of two frames, and rise and fall squared add up to 16384 squared,
        // apart from rounding.
        const int nRise = 3 * nN / 8;
        for (int n = 0; n < nN; ++n) {
            long nExpected = 16384;
            if (n < nRise) {
                nExpected = lround(16384 * sin(M_PI * n / (2.0 * nRise)));
            } else if (n > 5 * nN / 8) {
                // The fall mirrors the rise: for 256, entry 161 must equal entry 95. That entry
                // was already checked against the sine earlier in this loop, so the table is not
                // merely compared with itself.
                nExpected = ps[nN - n];
            }
            EXPECT_EQ(nExpected, ps[n]) << nN << " at " << n;
        }
        EXPECT_EQ(0, ps[0]);
        EXPECT_EQ(16384, ps[5 * nN / 8]);
    }
}

TEST(NsxTables, LevelFactorsHoldTheirRowsAndJoinThemSmoothly)
{
    const uint16_t *pwS = NsxSpeechLevelTable();
    const int anRows[][2] = {{96, 9388},   {128, 10397}, {145, 10882}, {160, 10362},
                             {192, 9459},  {224, 8757},  {255, 8208},  {256, 8192}};
    for (int i = 0; i <= 64; ++i) {
        EXPECT_EQ(8192, pwS[i]) << i;
    }
    for (const auto &r : anRows) {
        EXPECT_EQ(r[1], pwS[r[0]]) << r[0];
    }
    for (int i = 64; i < 256; ++i) {
        // Entry 145 is the peak, so the pair 144 and 145 is the last that may rise, and 145 and
        // 146 the first that may fall.
        if (i < 145) {
            EXPECT_LE(pwS[i], pwS[i + 1]) << "rising at " << i;
        } else {
            EXPECT_GE(pwS[i], pwS[i + 1]) << "falling at " << i;
        }
        // Straight lines between the rows climb or fall by at most about 37 a step (from 8192 at
        // 64 to 9388 at 96). A limit of 60 leaves room for a curve but catches a break where two
        // pieces meet.
        EXPECT_LE(abs(pwS[i + 1] - pwS[i]), 60) << "no jump at " << i;
    }

    const uint16_t *pwA = NsxNoiseLevelTable(0);
    const uint16_t *pwB = NsxNoiseLevelTable(1);
    const uint16_t *pwC = NsxNoiseLevelTable(2);
    for (int i = 0; i <= 16; ++i) {
        EXPECT_EQ(7577, pwA[i]) << i;
    }
    for (int i = 0; i <= 4; ++i) {
        EXPECT_EQ(7270, pwB[i]) << i;
    }
    for (int i = 0; i <= 2; ++i) {
        EXPECT_EQ(7184, pwC[i]) << i;
    }
    EXPECT_EQ(7832, pwA[32]);
    EXPECT_EQ(8027, pwA[48]);
    for (int i = 0; i < NSX_LEVEL_TABLE; ++i) {
        // The three noise tables differ only below entry 16. The second and third start lower, at
        // 7270 and 7184, and must have climbed to the shared 7577 by entry 16.
        if (i >= 16) {
            EXPECT_EQ(pwA[i], pwB[i]) << i;
            EXPECT_EQ(pwA[i], pwC[i]) << i;
        }
        if (i >= 64) {
            EXPECT_EQ(8192, pwA[i]) << i;
        }
        if (i > 0) {
            EXPECT_LE(pwA[i - 1], pwA[i]) << i;
            EXPECT_LE(pwB[i - 1], pwB[i]) << i;
            EXPECT_LE(pwC[i - 1], pwC[i]) << i;
        }
    }
}

TEST(NsxCore, RefusesOtherRatesModesAndAMissingUpperBand)
{
    TNsxCore t;
    EXPECT_EQ(NSX_ERR_RATE, NsxInit(&t, 44100));
    EXPECT_EQ(NSX_ERR_RATE, NsxInit(nullptr, 16000));
    ASSERT_EQ(0, NsxInit(&t, 32000));
    EXPECT_EQ(NSX_ERR_MODE, NsxSetMode(&t, 5));
    EXPECT_EQ(NSX_ERR_MODE, NsxSetMode(&t, -1));
    int16_t as[160] = {};
    int16_t asOut[160];
    // The low band has both its buffers here, so the refusal can only come from the upper band's
    // null pointers, which 32 kHz does not allow.
    EXPECT_EQ(NSX_ERR_ARG, NsxProcessBlock(&t, as, nullptr, asOut, nullptr));
    EXPECT_EQ(0, NsxProcessBlock(&t, as, as, asOut, asOut));
}

TEST(NsxCore, ZeroBlocksPlayOutTheSynthesisTailWithoutCounting)
{
    for (int nRate : {8000, 16000}) {
        TNsxCore t;
        ASSERT_EQ(0, NsxInit(&t, nRate));
        const int nBp = t.nBlockLen;
        NsxBlocks tSource(nRate);
        std::vector<int16_t> asIn(static_cast<size_t>(nBp)), asOut(static_cast<size_t>(nBp));
        for (int b = 0; b < 30; ++b) {
            tSource.Next(asIn.data(), nBp);
            ASSERT_EQ(0, NsxProcessBlock(&t, asIn.data(), nullptr, asOut.data(), nullptr));
        }
        // The index starts at -1 and each block with signal adds one, so 30 blocks end at 29.
        EXPECT_EQ(29, t.nBlockIndex);

        // The analysis buffer still holds signal for N / Bp blocks; after
        // that the frame is all zero.
        const std::vector<int16_t> asZero(static_cast<size_t>(nBp), 0);
        int nZeroBlocks = 0;
        for (int b = 0; b < 6 && nZeroBlocks < 3; ++b) {
            int16_t asTail[NSX_MAX_ANALYSIS];
            // The copy has to be taken before the call, because the call plays out the front of
            // this buffer and moves the rest up.
            memcpy(asTail, t.asSynthesis, sizeof(asTail));
            const int nIndex = t.nBlockIndex;
            ASSERT_EQ(0, NsxProcessBlock(&t, asZero.data(), nullptr, asOut.data(), nullptr));
            // Blocks whose frame still holds old signal take the normal path and are not judged.
            // Up to six blocks are fed to collect three that are flagged as zero input.
            if (t.nZeroInput == 0) {
                continue;
            }
            ++nZeroBlocks;
            EXPECT_EQ(nIndex, t.nBlockIndex) << nRate;
            // With an all-zero frame nothing new is overlapped, so the output must be the front of
            // the old synthesis buffer, bit for bit.
            EXPECT_EQ(0, memcmp(asTail, asOut.data(), sizeof(int16_t) * static_cast<size_t>(nBp))) << nRate;
        }
        ASSERT_EQ(3, nZeroBlocks) << nRate;
        for (int16_t s : asOut) {
            ASSERT_EQ(0, s) << nRate << ": silence once the tail is out";
        }
    }
}

TEST(NsxCore, BlockIndexStopsAt201)
{
    TNsxCore t;
    ASSERT_EQ(0, NsxInit(&t, 16000));
    EXPECT_EQ(-1, t.nBlockIndex);
    NsxBlocks tSource(16000);
    int16_t asIn[160], asOut[160];
    for (int b = 0; b < 260; ++b) {
        // The input has to be noise: all-zero frames would not advance the index.
        tSource.Next(asIn, 160);
        ASSERT_EQ(0, NsxProcessBlock(&t, asIn, nullptr, asOut, nullptr));
        ASSERT_EQ(b < NSX_LAST_INDEX ? b : NSX_LAST_INDEX, t.nBlockIndex);
    }
}

// Mode 0 keeps the level factor at one; the others apply it once learning
// is over, and never before.
TEST(NsxCore, LevelFactorOnlyWithTheGainMapAndAfterLearning)
{
    for (int nMode = 0; nMode < NSX_MODES; ++nMode) {
        TNsxCore t;
        ASSERT_EQ(0, NsxInit(&t, 16000));
        ASSERT_EQ(0, NsxSetMode(&t, nMode));
        NsxBlocks tSource(16000);
        int16_t asIn[160], asOut[160];
        int nChanged = 0;
        for (int b = 0; b < 500; ++b) {
            tSource.Next(asIn, 160);
            ASSERT_EQ(0, NsxProcessBlock(&t, asIn, nullptr, asOut, nullptr));
            if (t.nLastLevelFactor != NSX_UNITY_LEVEL) {
                // This check alone would also pass if the factor never left unity, so the changed
                // blocks are counted too and must exceed 100 of the 500 in the modes that use the
                // factor.
                ASSERT_GT(b, NSX_LEARN_BLOCKS) << nMode;
                ++nChanged;
            }
        }
        if (nMode == 0) {
            EXPECT_EQ(0, nChanged);
        } else {
            EXPECT_GT(nChanged, 100) << nMode;
        }
    }
}

TEST(NsxHighBand, GainFollowsItsTwoBranches)
{
    // The last case by numbers: 200 non-speech gives ps = 4096 - 16 x 200 = 896, below the switch
    // at 2048, so the gain is 16384 / 2 + 2 x 896 = 9984. That lies above the bound of 1475 and is
    // returned unchanged.
    struct TCase {
        uint16_t wNonSpeech; // Q8, every top bin
        uint16_t wFilter;    // Q14, every top bin
        int32_t nBound;
        int32_t nExpected;
    };
    // 32 bins: ps = 4096 - 16 x non-speech; the mean filter is the filter.
    const TCase atCases[] = {
        {128, 8000, 2048, 2048 + 6000},        // ps = 2048: g_m + 3/4 filter
        {129, 8000, 2048, 4000 + 2 * 2032},    // ps just below: filter / 2 + 2 g_m
        {0, 16384, 2048, 3607 + 12288},        // ps 4096: g_m stops at 3607
        {0, 8192, 8192, 3607 + 6144},          // above the bound
        {256, 1000, 2048, 2048},               // ps 0: held at the bound
        {200, 16384, 1475, 8192 + 2 * 896},    // ps 896
    };
    for (const TCase &c : atCases) {
        uint16_t awNonSpeech[NS_MAX_BINS];
        uint16_t awFilter[NS_MAX_BINS];
        for (int i = 0; i < NS_MAX_BINS; ++i) {
            // The mean runs over bins 96 to 127, the top quarter of the 128 bins below 256 / 2.
            // The filler values outside would shift the result if the range slipped.
            const bool bTop = i >= 96 && i < 128;
            awNonSpeech[i] = bTop ? c.wNonSpeech : 77; // other bins must not count
            awFilter[i] = bTop ? c.wFilter : 333;
        }
        EXPECT_EQ(c.nExpected, NsxHighBandGain(awNonSpeech, awFilter, 256, 8, c.nBound))
            << c.wNonSpeech << " " << c.wFilter;
    }
}

// At 32 kHz the upper band comes out as its own input delayed by N - Bp and
// scaled by the block's gain.
TEST(NsxHighBand, UpperBandIsTheDelayedInputTimesTheGain)
{
    TNsxCore t;
    ASSERT_EQ(0, NsxInit(&t, 32000));
    ASSERT_EQ(0, NsxSetMode(&t, 3));
    // The low band runs at half the 32 kHz rate, so a 10 ms block has 160 samples in each band.
    NsxBlocks tLow(16000);
    std::mt19937 tGen(5);
    std::uniform_int_distribution<int> tHigh(-3000, 3000);
    std::vector<int16_t> asHighAll;
    int16_t asLow[160], asHigh[160], asLowOut[160], asHighOut[160];
    const int nDelay = 256 - 160;
    int nBelowUnity = 0;
    for (int b = 0; b < 300; ++b) {
        tLow.Next(asLow, 160);
        for (int16_t &s : asHigh) {
            s = static_cast<int16_t>(tHigh(tGen));
        }
        // The whole upper-band input is kept, since the start of each output block comes from the
        // block before.
        asHighAll.insert(asHighAll.end(), asHigh, asHigh + 160);
        ASSERT_EQ(0, NsxProcessBlock(&t, asLow, asHigh, asLowOut, asHighOut));
        const int32_t nGain = t.nLastHighGain;
        ASSERT_GE(nGain, t.nDenoiseBound);
        ASSERT_LE(nGain, NSX_UNITY_GAIN);
        nBelowUnity += nGain < NSX_UNITY_GAIN ? 1 : 0;
        for (int n = 0; n < 160; ++n) {
            // Block 0, sample 0 maps to -96, before the stream, so the first 96 outputs must be 0.
            // Block 1, sample 0 maps to 160 - 96 = 64.
            const long nSrc = static_cast<long>(b) * 160 + n - nDelay;
            const int32_t nIn = nSrc < 0 ? 0 : asHighAll[static_cast<size_t>(nSrc)];
            // The shift rounds down, not towards zero: a gain of 8192 on -3 gives -24576 >> 14 =
            // -2. The product stays below 16384 x 3000, about 49 million, and fits 32 bits.
            ASSERT_EQ(static_cast<int16_t>((nGain * nIn) >> 14), asHighOut[n]) << b << " " << n;
        }
    }
    // At unity gain the comparison above would prove only the delay, so most blocks must really
    // have been scaled.
    EXPECT_GT(nBelowUnity, 200);
}
