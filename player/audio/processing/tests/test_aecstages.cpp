// The stages after the echo canceller: the equaliser against a double-
// precision run of the same filters, and the gain and noise stages on
// signals whose level is known.
#include <gtest/gtest.h>
#include <math.h>

#include <memory>
#include <random>
#include <vector>

#include "audio/processing/aeccore.h"

namespace {
// Runs the equaliser, gain and noise stages in place, one AEC_BLOCK at a time, on tones and seeded
// noise, and compares levels or samples before and after. Each test first calls the Init of its
// stage, because the state set up there carries over from block to block. Level checks go through
// Rms and skip the start of the signal, so the stages have time to settle.
std::vector<int16_t> Tone(size_t nLen, double dHz, double dAmp)
{
    std::vector<int16_t> as(nLen);
    for (size_t n = 0; n < nLen; ++n) {
        as[n] = static_cast<int16_t>(lround(dAmp * sin(2 * M_PI * dHz * static_cast<double>(n) / 16000)));
    }
    return as;
}

// Works on its own copy, so the caller's signal is left for comparison. Samples after the last
// whole block come back unfiltered.
std::vector<int16_t> Equalise(TAecEq *pt, std::vector<int16_t> as)
{
    for (size_t i = 0; i + AEC_BLOCK <= as.size(); i += AEC_BLOCK) {
        AecEqStage(pt, &as[i]);
    }
    return as;
}

// nFrom must be less than the length, or there are no samples to average.
double Rms(const std::vector<int16_t> &as, size_t nFrom)
{
    double d = 0;
    for (size_t n = nFrom; n < as.size(); ++n) {
        d += static_cast<double>(as[n]) * as[n];
    }
    return sqrt(d / static_cast<double>(as.size() - nFrom));
}
}  // namespace

TEST(AecEq, AllBandsAtZeroDbLeaveBlocksUnchanged)
{
    TAecEq t;
    AecEqInit(&t);
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> dist(-32768, 32767);
    std::vector<int16_t> as(10 * AEC_BLOCK);
    for (auto &s : as) {
        s = static_cast<int16_t>(dist(gen));
    }
    EXPECT_EQ(as, Equalise(&t, as));
    // A band set and reset to 0 dB is passed over again.
    ASSERT_EQ(0, AecEqSetGain(&t, 4, 12));
    // The result is not needed: the run leaves past samples in band 4, which must have no effect
    // once its gain is back at 0.
    Equalise(&t, as);
    ASSERT_EQ(0, AecEqSetGain(&t, 4, 0));
    EXPECT_EQ(as, Equalise(&t, as));
}

TEST(AecEq, BandGainAtItsCentre)
{
    struct {
        int nBand;
        double dHz;
        int nDb;
    } const at[] = {{5, 1000, 6}, {5, 1000, -6}, {6, 2000, 6}, {7, 4000, 12}, {4, 500, -12}};
    for (const auto &c : at) {
        TAecEq t;
        AecEqInit(&t);
        ASSERT_EQ(0, AecEqSetGain(&t, c.nBand, c.nDb));
        // A boost of 12 dB is about a factor of 4 and takes 4000 to 16000, well inside 16 bits;
        // cuts start at 16000, so rounding stays small beside the result.
        const std::vector<int16_t> asIn = Tone(16000, c.dHz, c.nDb > 0 ? 4000 : 16000);
        const std::vector<int16_t> asOut = Equalise(&t, asIn);
        EXPECT_NEAR(c.nDb, 20 * log10(Rms(asOut, 8000) / Rms(asIn, 8000)), 0.5) << c.nBand << " " << c.nDb;
    }
}

// The filters keep their past samples across blocks: the blocked output
// matches one double-precision run of the same coefficients over the whole
// signal, block edges included.
TEST(AecEq, MatchesAContinuousReferenceAcrossBlocks)
{
    TAecEq t;
    AecEqInit(&t);
    ASSERT_EQ(0, AecEqSetGain(&t, 3, 9));
    ASSERT_EQ(0, AecEqSetGain(&t, 6, -6));
    std::vector<int16_t> asIn = Tone(8000, 260, 6000);
    const std::vector<int16_t> asHigh = Tone(8000, 1900, 3000);
    for (size_t n = 0; n < asIn.size(); ++n) {
        asIn[n] = static_cast<int16_t>(asIn[n] + asHigh[n]);
    }
    const std::vector<int16_t> asOut = Equalise(&t, asIn);
    std::vector<double> ad(asIn.begin(), asIn.end());
    for (int b : {3, 6}) {
        const TAecEqBand &r = t.atBand[b];
        // The coefficients are integers in which 1 << 24 stands for 1.0.
        const double s = 1.0 / (1 << 24);
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double &v : ad) {
            const double y = s * (r.nB0 * v + r.nB1 * x1 + r.nB2 * x2 - r.nA1 * y1 - r.nA2 * y2);
            // The order matters: x2 takes the old x1, and x1 takes v before v is overwritten with
            // the output that the next band reads.
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
    double dMaxErr = 0;
    for (size_t n = 0; n < asOut.size(); ++n) {
        dMaxErr = std::max(dMaxErr, fabs(asOut[n] - ad[n]));
    }
    EXPECT_LT(dMaxErr, 3.0);
}

TEST(AecEq, RefusesBandsAndGainsOutsideTheTable)
{
    TAecEq t;
    AecEqInit(&t);
    EXPECT_EQ(-1, AecEqSetGain(&t, 9, 0));
    EXPECT_EQ(-1, AecEqSetGain(&t, -1, 0));
    EXPECT_EQ(-1, AecEqSetGain(&t, 0, 19));
    EXPECT_EQ(-1, AecEqSetGain(&t, 0, -19));
    // The last band at the lowest gain is still accepted; the calls above go one step further and
    // are refused.
    EXPECT_EQ(0, AecEqSetGain(&t, 8, -18));
}

TEST(AecStages, GainStageRaisesQuietSpeechLevels)
{
    std::unique_ptr<TAecStages> p(new TAecStages);
    ASSERT_EQ(0, AecStagesInit(p.get()));
    EXPECT_EQ(11480, p->tGain.anTable[0]);
    EXPECT_EQ(130796, p->tGain.anTable[31]);
    std::vector<int16_t> as = Tone(2 * 16000, 300, 300);
    const std::vector<int16_t> asIn = as;
    for (size_t i = 0; i < as.size(); i += AEC_BLOCK) {
        ASSERT_EQ(0, AecGainStage(p.get(), &as[i]));
    }
    EXPECT_GT(20 * log10(Rms(as, 16000) / Rms(asIn, 16000)), 3.0);
}

TEST(AecStages, NoiseStageLowersSteadyNoise)
{
    std::unique_ptr<TAecStages> p(new TAecStages);
    ASSERT_EQ(0, AecStagesInit(p.get()));
    std::mt19937 gen(3);
    std::normal_distribution<double> dist(0, 1000);
    std::vector<int16_t> as(4 * 16000);
    for (auto &s : as) {
        s = static_cast<int16_t>(lround(dist(gen)));
    }
    const std::vector<int16_t> asIn = as;
    for (size_t i = 0; i < as.size(); i += AEC_BLOCK) {
        ASSERT_EQ(0, AecNsStage(p.get(), &as[i], 3));
    }
    EXPECT_EQ(3, p->tNs.nMode);
    // Measures the last of the four seconds, when the suppressor has had three to adapt; -6 dB is
    // about half the amplitude.
    EXPECT_LT(20 * log10(Rms(as, 3 * 16000) / Rms(asIn, 3 * 16000)), -6.0);
    // A mode the suppressor refuses leaves the one it has.
    ASSERT_EQ(0, AecNsStage(p.get(), &as[0], 7));
    // The call returned 0 all the same, so a refused mode shows only in nMode.
    EXPECT_EQ(3, p->tNs.nMode);
}
