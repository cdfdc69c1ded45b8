// The noise suppressor's estimators: their tables against the formulas, the
// rules at their edges, and how they behave on synthetic spectra.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <random>
#include <vector>

#include "audio/processing/nsestim.h"

namespace {
class NsEstim : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, NsEstInit(&m_t, 16000)); }
    TNsEstState m_t;
};
}  // namespace

TEST(NsEstimTables, TablesFollowTheirFormulas)
{
    for (int k = 0; k <= 8; ++k) {
        EXPECT_EQ(lround(256 * k * log(2.0)), g_asNsKLog[k]) << k;
    }
    EXPECT_EQ(32767, g_asNsKDiv[0]);
    for (int c = 1; c <= 200; ++c) {
        EXPECT_EQ(lround(32768.0 / (c + 1)), g_asNsKDiv[c]) << c;
    }
    EXPECT_EQ(0, g_asNsKLogIdx[0]);
    for (int i = 1; i <= 128; ++i) {
        EXPECT_EQ(lround(4096 * log2(static_cast<double>(i))), g_asNsKLogIdx[i]) << i;
    }
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(lround(256 * log2(1 + i / 256.0)), NsLog2Frac(i)) << i;
    }
}

TEST(NsEstimTables, Log2IsExactAtPowersOfTwoAndCloseBetween)
{
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(static_cast<uint32_t>(k * 256), NsLog2Q8(1u << k)) << k;
    }
    for (uint32_t x = 1; x < 0xf0000000u; x += x / 7 + 1) {
        EXPECT_NEAR(256 * log2(static_cast<double>(x)), NsLog2Q8(x), 2.0) << x;
    }
}

TEST(NsEstimInit, RatesSetBinsAndThresholds)
{
    TNsEstState t;
    ASSERT_EQ(0, NsEstInit(&t, 8000));
    EXPECT_EQ(65, t.nBins);
    EXPECT_EQ(7, t.nStages);
    EXPECT_EQ(0x40000, t.nThreshLikeMax);
    EXPECT_EQ(52429, t.nThreshLikeMin);
    ASSERT_EQ(0, NsEstInit(&t, 16000));
    EXPECT_EQ(129, t.nBins);
    EXPECT_EQ(8, t.nStages);
    EXPECT_EQ((std::vector<int16_t>{66, 133, 200}), std::vector<int16_t>(t.asCounter, t.asCounter + 3));
    EXPECT_EQ(8192, t.sPriorNonSpeech);
    EXPECT_EQ(-1, NsEstInit(&t, 32000));
    EXPECT_EQ(-1, NsEstInit(&t, 44100));
}

TEST_F(NsEstim, FlatnessDecaysOnAZeroBinAndOtherwiseFollowsTheSpectrum)
{
    std::vector<uint16_t> aw(NS_MAX_BINS, 1024);
    const uint32_t dwSum = 1024u * NS_MAX_BINS;
    aw[40] = 0;
    NsEstFlatness(&m_t, aw.data(), dwSum - 1024);
    EXPECT_EQ(20480 - ((20480 * 4915) >> 14), m_t.nFeatFlat);

    // A flat spectrum has flatness 1 (1024 in Q10); a zero in bin 0 does not count.
    aw[40] = 1024;
    aw[0] = 0;
    for (int b = 0; b < 60; ++b) {
        NsEstFlatness(&m_t, aw.data(), dwSum - 1024);
    }
    EXPECT_NEAR(1024, m_t.nFeatFlat, 8);
    // A peak in a few bins over a low floor is far from flat.
    for (int i = 0; i < NS_MAX_BINS; ++i) {
        aw[i] = (i >= 30 && i < 33) ? 30000 : 20;
    }
    for (int b = 0; b < 60; ++b) {
        NsEstFlatness(&m_t, aw.data(), 3 * 30000 + 126 * 20);
    }
    EXPECT_LT(m_t.nFeatFlat, 200);
}

TEST_F(NsEstim, HistogramsIgnoreValuesOfOneThousandAndAbove)
{
    const struct {
        int32_t nLike;
        int32_t nFlat;
        uint32_t dwDiff;
        int nLikeBin;
        int nFlatBin;
        int nDiffBin;
    } atCase[] = {
        {999, 51149, 999, 999, 999, 999},
        {1000, 51200, 1000, -1, -1, -1},
        {-1, 0, 0, -1, 0, 0},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.nLike);
        ASSERT_EQ(0, NsEstInit(&m_t, 16000));
        m_t.nFeatLike = c.nLike;
        m_t.nFeatFlat = c.nFlat;
        // difference bin = ((feature * 5) >> stages) / time average
        m_t.dwFeatDiff = c.dwDiff * 256 / 5 + 1;
        m_t.dwMagnAvgTime = 1;
        NsEstFeatureStats(&m_t);
        const int anBin[3] = {c.nLikeBin, c.nFlatBin, c.nDiffBin};
        for (int f = 0; f < 3; ++f) {
            int nTotal = 0;
            for (int j = 0; j < NS_HIST_BINS; ++j) {
                nTotal += m_t.aawHist[f][j];
            }
            EXPECT_EQ(anBin[f] < 0 ? 0 : 1, nTotal) << "feature " << f;
            if (anBin[f] >= 0) {
                EXPECT_EQ(1, m_t.aawHist[f][anBin[f]]) << "feature " << f;
            }
        }
    }
}

TEST_F(NsEstim, EmptyHistogramsLeaveLikelihoodAloneAtItsMaximum)
{
    m_t.nUpdateCount = NS_UPDATE_PERIOD - 1;
    NsEstFeatureStats(&m_t);
    EXPECT_EQ(0, m_t.nUpdateCount);
    EXPECT_EQ(m_t.nThreshLikeMax, m_t.nThreshLike);
    EXPECT_EQ((std::vector<int16_t>{6, 0, 0}), std::vector<int16_t>(m_t.asWeight, m_t.asWeight + 3));
}

TEST_F(NsEstim, ThreeUsableFeaturesShareTheWeightsAndSetTheirThresholds)
{
    // Likelihood: half the values low (bin 5), half far away: enough spread.
    m_t.aawHist[NS_FEAT_LIKE][5] = 100;
    m_t.aawHist[NS_FEAT_LIKE][500] = 100;
    // Flatness: two neighbouring peaks that only count together (100 + 90 >= 154).
    m_t.aawHist[NS_FEAT_FLAT][20] = 100;
    m_t.aawHist[NS_FEAT_FLAT][21] = 90;
    m_t.aawHist[NS_FEAT_DIFF][10] = 160;
    m_t.nUpdateCount = NS_UPDATE_PERIOD - 1;
    NsEstFeatureStats(&m_t);
    EXPECT_EQ((6 * 1100 << 17) / 100 / 25, m_t.nThreshLike);
    EXPECT_EQ(922 * 42, m_t.nThreshFlat);
    EXPECT_EQ(100, m_t.nThreshDiff);
    EXPECT_EQ((std::vector<int16_t>{2, 2, 2}), std::vector<int16_t>(m_t.asWeight, m_t.asWeight + 3));
    for (int f = 0; f < 3; ++f) {
        for (int j = 0; j < NS_HIST_BINS; ++j) {
            ASSERT_EQ(0, m_t.aawHist[f][j]);
        }
    }
}

TEST_F(NsEstim, ALikelihoodAverageOf65300OrMoreGivesNoNonSpeechProbability)
{
    // With prior and posterior SNR 1 the average a becomes a - ((a + 25) >> 1).
    const struct {
        int32_t nStart;
        int32_t nAverage;
        bool bZero;
    } atCase[] = {
        {130625, 65300, true},
        {200000, 99988, true},
        {1000000000, 500000000 - 12, true},
        {25, 0, false},
        {-40000, -20012, false},
    };
    std::vector<uint32_t> adwSnr(NS_MAX_BINS, 2048);
    for (size_t i = 0; i < sizeof(atCase) / sizeof(atCase[0]); ++i) {
        m_t.anLikeAvg[i] = atCase[i].nStart;
    }
    std::vector<uint16_t> awProb(NS_MAX_BINS, 0xffff);
    NsEstSpeechProb(&m_t, adwSnr.data(), adwSnr.data(), awProb.data());
    ASSERT_GT(m_t.sPriorNonSpeech, 0);
    for (size_t i = 0; i < sizeof(atCase) / sizeof(atCase[0]); ++i) {
        SCOPED_TRACE(atCase[i].nStart);
        EXPECT_EQ(atCase[i].nAverage, m_t.anLikeAvg[i]);
        if (atCase[i].bZero) {
            EXPECT_EQ(0, awProb[i]);
        }
    }
    // A likelihood ratio of 1 leaves the prior; one near 0 gives certainty.
    EXPECT_NEAR(m_t.sPriorNonSpeech / 64.0, awProb[3], 1.0);
    EXPECT_GE(awProb[4], 250);
}

TEST_F(NsEstim, QuantileSettlesAtStationaryNoise)
{
    // Rayleigh magnitudes of a fixed scale in every bin; normData = stages, so
    // qMagn = 0. The trackers step down three times as far as up: they settle
    // at the lower quartile.
    std::mt19937 tGen(5);
    std::normal_distribution<double> tNormal(0.0, 1000.0);
    const double dQuartile = 1000.0 * sqrt(-2.0 * log(0.75));
    std::vector<uint16_t> aw(NS_MAX_BINS);
    for (int nBlock = 0; nBlock < 200; ++nBlock) {
        for (uint16_t &w : aw) {
            const double dRe = tNormal(tGen), dIm = tNormal(tGen);
            w = static_cast<uint16_t>(sqrt(dRe * dRe + dIm * dIm));
        }
        NsEstQuantile(&m_t, aw.data(), m_t.nStages, nBlock);
    }
    double dLogErr = 0;
    for (int i = 0; i < m_t.nBins; ++i) {
        const double dNoise = ldexp(m_t.asNoiseQuant[i], -m_t.nQNoise);
        dLogErr += fabs(log(dNoise / dQuartile));
    }
    dLogErr /= m_t.nBins;
    // Within about 20 % of the quartile on average over the bins.
    EXPECT_LT(dLogErr, log(1.2)) << "qNoise " << m_t.nQNoise << " bin 10 " << m_t.asNoiseQuant[10];
}

TEST_F(NsEstim, AToneIsSpeechInItsBinsAndTheRestIsNot)
{
    // Noise-only bins: posterior 1, prior as the decision-directed rule gives
    // for it; three tone bins at an SNR of 20.
    std::vector<uint32_t> adwPost(NS_MAX_BINS, 2048);
    std::vector<uint32_t> adwPrior(NS_MAX_BINS, 6062);
    for (int i = 40; i < 43; ++i) {
        adwPost[i] = 20 * 2048;
        adwPrior[i] = 20 * 2048;
    }
    std::vector<uint16_t> awProb(NS_MAX_BINS);
    for (int nBlock = 0; nBlock < 50; ++nBlock) {
        NsEstSpeechProb(&m_t, adwPrior.data(), adwPost.data(), awProb.data());
    }
    for (int i = 0; i < m_t.nBins; ++i) {
        if (i >= 40 && i < 43) {
            EXPECT_LT(awProb[i], 26) << i;  // below 0.1
        } else {
            EXPECT_GT(awProb[i], 153) << i;  // above 0.6
        }
    }
}

TEST_F(NsEstim, NoiseMovesTowardsMagnitudesWhereSpeechIsUnlikely)
{
    // qMagn = prevQMagn = prevQNoise = 0: magnitudes and noise >> 11 compare directly.
    std::vector<uint16_t> awMagn(NS_MAX_BINS, 1000);
    std::vector<uint16_t> awProb(NS_MAX_BINS, 256);
    std::vector<uint32_t> adwPrev(NS_MAX_BINS, 2000u << 11);
    awMagn[1] = 3000;
    awProb[2] = 0;
    awProb[3] = 100;  // speech likely: the smaller step
    std::vector<uint32_t> adwNoise(NS_MAX_BINS);
    for (int i = 0; i < m_t.nBins; ++i) {
        m_t.anPausedMagn[i] = 500;
    }
    const int nQ = NsEstNoiseUpdate(&m_t, awMagn.data(), awProb.data(), 0, 0, 0, adwPrev.data(), adwNoise.data());
    EXPECT_EQ((2000u << 11) - 1000 * 256 * 26 / 32, adwNoise[0]);
    EXPECT_EQ((2000u << 11) + 1000 * 256 * 26 / 32, adwNoise[1]);
    EXPECT_EQ(2000u << 11, adwNoise[2]);
    EXPECT_EQ((2000u << 11) - 1000 * 100 * 3 / 32, adwNoise[3]);
    EXPECT_EQ(__builtin_clz(adwNoise[1]) - 5, nQ);
    // Paused magnitudes move 13/256 of the way where speech is unlikely only.
    EXPECT_EQ(500 + ((1000 - 500) * 13 + 128) / 256, m_t.anPausedMagn[0]);
    EXPECT_EQ(500, m_t.anPausedMagn[2]);
}

// A noise of zeros (speech everywhere in the first block) keeps its Q, so
// the next block's magnitudes still reach it and the noise can leave zero.
TEST_F(NsEstim, ZeroNoiseKeepsItsQAndCanGrowAgain)
{
    std::vector<uint16_t> awMagn(NS_MAX_BINS, 1000);
    std::vector<uint16_t> awProb(NS_MAX_BINS, 0);
    std::vector<uint32_t> adwPrev(NS_MAX_BINS, 0);
    std::vector<uint32_t> adwNoise(NS_MAX_BINS);
    EXPECT_EQ(-4, NsEstNoiseUpdate(&m_t, awMagn.data(), awProb.data(), -4, -4, -4, adwPrev.data(), adwNoise.data()));
    EXPECT_EQ(0u, adwNoise[10]);
    awProb.assign(NS_MAX_BINS, 256);
    EXPECT_EQ(-4 + __builtin_clz(1000u * 256 * 26 / 32) - 5,
              NsEstNoiseUpdate(&m_t, awMagn.data(), awProb.data(), -4, -4, -4, adwPrev.data(), adwNoise.data()));
    EXPECT_EQ(1000u * 256 * 26 / 32, adwNoise[10]);
}

// Levels of 2^16 and more (Q11 numerators above 32767) are usual for loud
// pink noise at a small normalisation shift.
TEST(NsEstimPink, NumeratorsAbove16BitsGiveTheirLevel)
{
    uint32_t dwEstimate = 0, dwAverage = 0;
    ASSERT_EQ(1, NsEstParametric(5, 0, 17 * 2048, 8, 8, 0, &dwEstimate, &dwAverage));
    EXPECT_EQ(1u << 17, dwAverage);
}

TEST(NsEstimPink, ParametricEstimateIsTwoToTheLogWithALinearMantissa)
{
    const struct {
        int16_t sNum;  // Q11 log2
        int16_t sExp;  // Q14 slope
        int nBin;
        uint32_t dwAverage;  // 0: no estimate
    } atCase[] = {
        {3 * 2048, 0, 10, 8},
        {3 * 2048 + 1024, 0, 10, 8 + (804 >> 8)},
        {3 * 2048 + 512, 0, 10, 8 + ((512 * 804 >> 10) >> 8)},
        {12 * 2048, 16384, 8, 1 << 9},  // slope 1: 2^12 / 8
        {0, 16384, 8, 0},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.sNum);
        uint32_t dwEstimate = 77, dwAverage = 77;
        const int nGiven = NsEstParametric(c.nBin, c.sExp, c.sNum, 8, 8, 4, &dwEstimate, &dwAverage);
        EXPECT_EQ(c.dwAverage == 0 ? 0 : 1, nGiven);
        EXPECT_EQ(c.dwAverage == 0 ? 77u : c.dwAverage, dwAverage);
        EXPECT_EQ(c.dwAverage == 0 ? 77u : c.dwAverage * 5, dwEstimate);
    }
}

TEST(NsEstimPink, StartUpFitRecoversAPinkSpectrum)
{
    // Magnitudes 2^14 / sqrt(i): a slope of 1/2 in log2 against log2 of the bin.
    TNsEstState t;
    ASSERT_EQ(0, NsEstInit(&t, 16000));
    std::vector<uint16_t> aw(NS_MAX_BINS);
    uint32_t dwSum = 0;
    for (int i = 0; i < t.nBins; ++i) {
        aw[i] = static_cast<uint16_t>(16384.0 / sqrt(std::max(i, 1)));
        dwSum += aw[i];
    }
    const int nBlocks = 10;
    for (int b = 0; b < nBlocks; ++b) {
        NsEstStartup(&t, aw.data(), dwSum, t.nStages, t.nStages, 256);
    }
    // overdrive 1.0 (256): the white level sums the magnitudes over 2^stages bins
    EXPECT_EQ(((dwSum * 256) >> 16) * nBlocks, t.dwWhiteNoise);
    EXPECT_EQ(aw[20] * nBlocks, t.adwStartMagn[20]);
    const int16_t sExp = static_cast<int16_t>(t.nPinkExp / nBlocks);
    const int16_t sNum = static_cast<int16_t>(t.nPinkNum / nBlocks);
    EXPECT_NEAR(8192, sExp, 8192 * 0.1);
    for (int i = 5; i < t.nBins; i += 17) {
        uint32_t dwEstimate = 0, dwAverage = 0;
        ASSERT_EQ(1, NsEstParametric(i, sExp, sNum, t.nStages, t.nStages, 0, &dwEstimate, &dwAverage));
        EXPECT_NEAR(aw[i], dwAverage, aw[i] * 0.25) << i;
    }
}

TEST_F(NsEstim, SpectralDifferenceRemovesWhatThePausedShapeExplains)
{
    std::vector<uint16_t> aw(NS_MAX_BINS);
    uint32_t dwSum = 0;
    for (int i = 0; i < m_t.nBins; ++i) {
        aw[i] = static_cast<uint16_t>(1000 + 900 * sin(i * 0.3));
        dwSum += aw[i];
    }
    // Paused magnitudes of the same shape: almost nothing is left.
    for (int i = 0; i < m_t.nBins; ++i) {
        m_t.anPausedMagn[i] = 2 * aw[i];
    }
    for (int b = 0; b < 20; ++b) {
        NsEstSpectralDiff(&m_t, aw.data(), dwSum, 0, 0);
    }
    const uint32_t dwExplained = m_t.dwFeatDiff;
    // Flat paused magnitudes explain nothing: the feature nears the variance.
    for (int i = 0; i < m_t.nBins; ++i) {
        m_t.anPausedMagn[i] = 0;
    }
    for (int b = 0; b < 40; ++b) {
        NsEstSpectralDiff(&m_t, aw.data(), dwSum, 0, 0);
    }
    double dVar = 0;
    const double dMean = static_cast<double>(dwSum >> (m_t.nStages - 1));
    for (int i = 0; i < m_t.nBins; ++i) {
        dVar += (aw[i] - dMean) * (aw[i] - dMean);
    }
    EXPECT_LT(dwExplained, dVar * 0.01);
    EXPECT_NEAR(dVar, m_t.dwFeatDiff, dVar * 0.02);
}
