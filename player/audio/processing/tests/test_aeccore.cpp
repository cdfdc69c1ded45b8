// The echo canceller core on fixtures the tests set up themselves: its
// notation, tables, filter bank, filter freezing, the suppressor's counters,
// the delay estimate and the long-silence attenuation.
#include <gtest/gtest.h>
#include <math.h>

#include <memory>
#include <vector>

#include "audio/processing/aeccore.h"
#include "audio/processing/aecmath.h"

namespace {
// Drives the canceller core in small steps and compares its state with figures worked out by hand.
// Tests take a fresh core from NewCore, write the band records or counters they need through Band,
// and call a single stage such as AecCoreSuppress or AecBandFilterStep. Two of the core tests
// instead push whole signals through RunCore and judge the result with DelayedSnr. State builds up
// inside a core from call to call, so the order of calls within a test is part of what it checks.
std::unique_ptr<TAecCore> NewCore()
{
    std::unique_ptr<TAecCore> p(new TAecCore);
    AecCoreInit(p.get());
    return p;
}

// The records in front of band 0 belong to the delay bands, so band b sits AEC_DELAY_BANDS further
// on. The reference is into the core itself: what a test writes here is what the next stage reads.
TAecBand &Band(TAecCore *pt, int b)
{
    return pt->atRec[AEC_DELAY_BANDS + b];
}

// Runs whole sub-blocks of far and near through the core; returns the output.
std::vector<int16_t> RunCore(TAecCore *pt, const std::vector<int16_t> &asFar, const std::vector<int16_t> &asNear,
                         std::vector<int16_t> *pnDelays = nullptr)
{
    std::vector<int16_t> asOut(asNear.size());
    int16_t sRestart = 0;
    for (size_t i = 0; i + AEC_SUB_BLOCK <= asNear.size(); i += AEC_SUB_BLOCK) {
        // Reset for each sub-block, so pnDelays gets one entry per sub-block, with AEC_NO_DELAY
        // where the core gave no value.
        int16_t sDelay = AEC_NO_DELAY;
        AecCoreProcess(pt, &asFar[i], &asNear[i], &asOut[i], &sDelay, &sRestart);
        if (pnDelays != nullptr) {
            pnDelays->push_back(sDelay);
        }
    }
    return asOut;
}

// Tones clear of the two bands at each edge, where the band smoothing sees
// fewer neighbours and keeps the gain below one.
std::vector<int16_t> Tones(size_t nLen, double dAmp)
{
    std::vector<int16_t> as(nLen);
    for (size_t n = 0; n < nLen; ++n) {
        const double t = static_cast<double>(n) / 16000;
        // The weights 0.5, 0.3 and 0.2 add up to 1, so the sum never exceeds dAmp and fits 16 bits
        // for the amplitudes used here.
        as[n] = static_cast<int16_t>(dAmp * (0.5 * sin(2 * M_PI * 700 * t) + 0.3 * sin(2 * M_PI * 1370 * t) +
                                             0.2 * sin(2 * M_PI * 3100 * t)));
    }
    return as;
}

// SNR in dB of out against in delayed by the lag that fits best (0 to 400).
double DelayedSnr(const std::vector<int16_t> &asIn, const std::vector<int16_t> &asOut, size_t nFrom, int *pnLag)
{
    double dBest = -1e9;
    // nFrom must be at least 400, or the largest lag would read before the start of the input.
    for (int nLag = 0; nLag <= 400; ++nLag) {
        double dSig = 0, dErr = 0;
        for (size_t n = nFrom; n < asOut.size(); ++n) {
            // The error is the plain difference, so a change of level counts against the result as
            // well as a change of shape.
            const double x = asIn[n - nLag], e = asOut[n] - x;
            dSig += x * x;
            dErr += e * e;
        }
        const double dSnr = 10 * log10(dSig / (dErr + 1e-9));
        if (dSnr > dBest) {
            dBest = dSnr;
            *pnLag = nLag;
        }
    }
    return dBest;
}
}  // namespace

// The expected values follow from adding half a unit, 16384, before the shift by 15. 3 x 5461 =
// 16383 gives 0 and 3 x 5462 = 16386 gives 1; -1 x 16384 is a tie and rounds up to 0. The last two
// products need 47 bits.
TEST(AecNotation, Q15ProductRoundsIn64Bits)
{
    struct {
        int64_t a, b, r;
    } const at[] = {
        {16384, 16384, 8192}, {1, 16384, 1}, {-1, 16384, 0}, {3, 5461, 0}, {3, 5462, 1},
        {2147483647, 32767, 2147418111}, {-2147483647 - 1, 32767, -2147418112},
    };
    for (const auto &t : at) {
        EXPECT_EQ(t.r, AecQ15Mul(t.a, t.b)) << t.a << " x " << t.b;
    }
}

// The quotient is scaled by 32767 and truncated: 1 / 4 is 8191.75 and gives 8191, not 8192.
// Numerators equal to or above the denominator are held at 32767.
TEST(AecNotation, Q15QuotientStaysBelowOne)
{
    struct {
        int32_t a, b, r;
    } const at[] = {
        {5, 5, 32767}, {6, 5, 32767}, {0, 5, 0}, {1, 2, 16383}, {1, 3, 10922}, {1, 4, 8191}, {100, 300, 10922},
    };
    for (const auto &t : at) {
        EXPECT_EQ(t.r, AecQ15Div(t.a, t.b)) << t.a << " / " << t.b;
    }
}

TEST(AecNotation, SmoothAndSaturatingSums)
{
    // 29491 is about 0.9 in Q15 and weights the old value; the new one gets the remaining 0.1.
    EXPECT_EQ(900 + 100, AecSmooth(1000, 1000, 29491));
    EXPECT_EQ(29491, AecSmooth(32768, 0, 29491));
    // The new value is wider than 32 bits and has most of the weight here, so the sum passes
    // INT32_MAX and must be held there.
    EXPECT_EQ(INT32_MAX, AecSmooth(INT32_MAX, 4000000000LL, 3000));
    EXPECT_EQ(INT32_MAX, AecAddSat32(INT32_MAX, 1));
    EXPECT_EQ(INT32_MIN, AecAddSat32(INT32_MIN, -1));
}

TEST(AecTables, WindowRowsSymmetryAndSigns)
{
    struct {
        int n;
        int32_t v;
    } const at[] = {{0, 20195}, {63, -781122}, {64, 860654}, {127, -8949211}, {128, 9448249}, {159, 19646886}};
    for (const auto &t : at) {
        EXPECT_EQ(t.v, g_anAecWindow[t.n]) << t.n;
    }
    int32_t nMax = 0;
    for (int n = 0; n < AEC_WINDOW_LEN; ++n) {
        EXPECT_EQ(g_anAecWindow[n], g_anAecWindow[AEC_WINDOW_LEN - 1 - n]) << n;
        nMax = std::max(nMax, std::abs(g_anAecWindow[n]));
    }
    EXPECT_EQ(19646886, nMax);
    // The sign flips at every block edge; the centre block is positive.
    for (int b = 1; b < 5; ++b) {
        // Products of neighbouring entries reach about 8.5e13, far beyond 32 bits, hence the cast.
        EXPECT_LT(static_cast<int64_t>(g_anAecWindow[64 * b - 1]) * g_anAecWindow[64 * b], 0) << b;
    }
    for (int n = 128; n < 192; ++n) {
        EXPECT_GT(g_anAecWindow[n], 0) << n;
    }
}

TEST(AecTables, TwiddlesAndEqualiserGains)
{
    EXPECT_EQ(804, g_asAecPreTwiddle[0]);
    EXPECT_EQ(-32757, g_asAecPreTwiddle[1]);
    EXPECT_EQ(32767, g_asAecPostTwiddle[0]);
    EXPECT_EQ(0, g_asAecPostTwiddle[1]);
    // The table is centred on 0 dB, where 4096 is unity. Its ends lie 18 dB either way: 4096 x
    // 7.943 = 32536 and 4096 x 0.1259 = 516.
    EXPECT_EQ(4096, g_asAecEqGain[AEC_EQ_MAX_DB]);
    EXPECT_EQ(32536, g_asAecEqGain[2 * AEC_EQ_MAX_DB]);
    EXPECT_EQ(516, g_asAecEqGain[0]);
}

TEST(AecCore, InitialValues)
{
    auto p = NewCore();
    for (int r = 0; r < AEC_RECORDS; ++r) {
        const TAecBand &t = p->atRec[r];
        // b is negative for the delay-band records, so they are expected to have the threshold and
        // stride of the lower bands.
        const int b = r - AEC_DELAY_BANDS;
        EXPECT_EQ(AEC_TAPS, t.nTaps);
        EXPECT_EQ(15400, t.sStep);
        EXPECT_EQ(15400, t.sStepSet);
        EXPECT_EQ(b >= 16 ? 50 : 100, t.nThreshold) << r;
        EXPECT_EQ(b >= 16 ? 2 : 1, t.nStride) << r;
    }
    EXPECT_FLOAT_EQ(100663296.0f, p->afCnMin[0]);
    for (int i = 0; i < AEC_BANDS; ++i) {
        // The table holds vectors of length 2 that differ only in angle, so the pair is checked by
        // its length and not by its values.
        EXPECT_NEAR(2.0, hypot(p->afRandRe[i], p->afRandIm[i]), 1e-5);
    }
    // Each open fills the same table.
    auto p2 = NewCore();
    EXPECT_EQ(0, memcmp(p->afRandRe, p2->afRandRe, sizeof(p->afRandRe)));
}

TEST(AecCore, BankGivesBackTheInputDelayed)
{
    auto p = NewCore();
    // With the suppressor bypassed and a silent far end, what remains to be measured is the filter
    // bank's own analysis and synthesis.
    p->nBypassSuppression = 1;
    const std::vector<int16_t> asNear = Tones(16000, 8000);
    const std::vector<int16_t> asFar(asNear.size(), 0);
    const std::vector<int16_t> asOut = RunCore(p.get(), asFar, asNear);
    int nLag = 0;
    // The first 2000 samples are left out because the bank is still filling. 30 dB allows an error
    // of one thousandth of the signal's energy.
    const double dSnr = DelayedSnr(asNear, asOut, 2000, &nLag);
    EXPECT_GT(dSnr, 30.0) << "lag " << nLag;
}

TEST(AecCore, SilentFarFreezesFiltersAndPassesNear)
{
    auto p = NewCore();
    const std::vector<int16_t> asNear = Tones(3 * 16000, 6000);
    const std::vector<int16_t> asFar(asNear.size(), 0);
    const std::vector<int16_t> asOut = RunCore(p.get(), asFar, asNear);
    for (int r = 0; r < AEC_RECORDS; ++r) {
        // A step of 0 stops adaptation. The taps must then still be exactly zero, or the near
        // signal would have leaked into the echo estimate.
        EXPECT_EQ(0, p->atRec[r].sStep) << r;
        for (int t = 0; t < AEC_TAPS; ++t) {
            ASSERT_EQ(0, p->atRec[r].anCoefRe[t]) << r;
            ASSERT_EQ(0, p->atRec[r].anCoefIm[t]) << r;
        }
    }
    EXPECT_GT(p->sFarSilent, 999);
    int nLag = 0;
    // Only the last half second is measured, after the far end has counted as silent for long
    // enough. The suppressor is active here, so the limit is looser than for the bank alone.
    EXPECT_GT(DelayedSnr(asNear, asOut, asOut.size() - 8000, &nLag), 15.0) << "lag " << nLag;
}

TEST(AecSuppress, FarActivityCounters)
{
    struct {
        int32_t nA;
        int16_t sSilent, sActive;
    } const at[] = {
        {149, 6, 0}, {150, 0, 0}, {151, 5, 1}, {299, 5, 1}, {300, 0, 0}, {0, 6, 0},
    };
    for (const auto &t : at) {
        // Each row needs its own core because the counters carry over from call to call. Starting
        // at 5 separates the three outcomes: silence counted on to 6, left at 5, or cleared to 0.
        auto p = NewCore();
        p->sFarSilent = 5;
        p->nFarActivity = t.nA;
        AecCoreSuppress(p.get());
        EXPECT_EQ(t.sSilent, p->sFarSilent) << t.nA;
        EXPECT_EQ(t.sActive, p->sFarActive) << t.nA;
    }
    // More than 30 moderately active sub-blocks end the silence.
    auto p = NewCore();
    p->sFarSilent = 500;
    p->nFarActivity = 200;
    for (int i = 0; i < 31; ++i) {
        AecCoreSuppress(p.get());
    }
    EXPECT_EQ(0, p->sFarSilent);
    EXPECT_EQ(31, p->sFarActive);
}

TEST(AecSuppress, LongFarSilenceSwitchesToHalfSum)
{
    auto p = NewCore();
    for (int b = 0; b < AEC_BANDS; ++b) {
        Band(p.get(), b).tNear = {1000, 0};
        Band(p.get(), b).tErr = {500, 0};
    }
    p->nFarActivity = 0;
    // An activity of 0 adds one to the silence count per call, so this stops one short of 1000.
    for (int i = 0; i < 999; ++i) {
        AecCoreSuppress(p.get());
    }
    // h / (h + J S_yy) with S_de = 500000 and S_yy = 250000: well below one.
    EXPECT_LT(p->anGain[10], 6000);
    for (int i = 0; i < 100; ++i) {
        AecCoreSuppress(p.get());
    }
    // After 1099 silent calls the counter stands at 1001: it stops there and cannot overflow in a
    // long silence.
    EXPECT_EQ(1001, p->sFarSilent);
    // (S_yy + h) / 2 lies below h: the gain goes to one.
    EXPECT_GT(p->anGain[10], 32000);
}

TEST(AecSuppress, LongLowOutputIsHalvedUntilTenHighOnes)
{
    auto p = NewCore();
    // An activity of 1000 keeps clearing the silence count, so the long-silence rule of the test
    // above stays out of this one.
    p->nFarActivity = 1000;
    auto Step = [&p](int16_t sErr) {
        for (int b = 0; b < AEC_BANDS; ++b) {
            Band(p.get(), b).tNear = {sErr, 0};
            Band(p.get(), b).tErr = {sErr, 0};
        }
        p->nCnWarmUp = 0; // keeps the comfort noise out of the figures
        AecCoreSuppress(p.get());
        // All bands get the same input, so the real part of one band stands for the rest.
        return Band(p.get(), 16).tOut.sRe;
    };
    int16_t sOut = 0;
    for (int i = 0; i < 999; ++i) {
        sOut = Step(2);
    }
    EXPECT_EQ(2, sOut);
    EXPECT_EQ(1, Step(2)) << "the 1000th low sub-block is halved";
    EXPECT_EQ(1, Step(2));
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(40, Step(40)) << "high output is never halved";
    }
    EXPECT_EQ(1, Step(2)) << "nine high ones do not end it";
    for (int i = 0; i < 10; ++i) {
        Step(40);
    }
    EXPECT_EQ(2, Step(2)) << "ten high ones end it";
}

TEST(AecDelay, PeakTapGivesTheDelay)
{
    // Every tap starts from a small background of 100 and -100, and the peak is put in as a
    // negative real part, so it is found only if the search goes by magnitude. The error is a
    // hundredth of the near bin, as with converged filters.
    auto Estimate = [](int nPeak, int nSecond, int32_t nA) {
        auto p = NewCore();
        p->nFarActivity = nA;
        for (int b = 0; b < AEC_BANDS; ++b) {
            TAecBand &r = Band(p.get(), b);
            r.tNear = {1000, 0};
            r.tErr = {10, 0};
            for (int t = 0; t < AEC_TAPS; ++t) {
                r.anCoefRe[t] = 100;
                r.anCoefIm[t] = -100;
            }
            if (nPeak >= 0) {
                r.anCoefRe[nPeak] = -5000;
            }
            if (nSecond >= 0) {
                r.anCoefIm[nSecond] = 5000;
                r.anCoefRe[nSecond] = 100;
            }
            // Taps below 6 are never looked at.
            r.anCoefRe[2] = 900000;
        }
        int16_t sDelay = AEC_NO_DELAY;
        AecCoreEstimateDelay(p.get(), &sDelay);
        return sDelay;
    };
    // The expected value is (127 - tap) / 4, truncated: tap 117 gives 10 / 4 = 2 and tap 6 gives
    // 121 / 4 = 30. Taps 40 and 90 have equal magnitude and the lower one wins in either order: 87
    // / 4 = 21. In the last row the far end is too quiet for an estimate.
    struct {
        int nPeak, nSecond;
        int32_t nA;
        int16_t sDelay;
    } const at[] = {
        {6, -1, 1000, 30}, {127, -1, 1000, 0}, {124, -1, 1000, 0}, {123, -1, 1000, 1},
        {117, -1, 1000, 2}, {90, 40, 1000, 21}, {40, 90, 1000, 21}, {6, -1, 500, AEC_NO_DELAY},
    };
    for (const auto &t : at) {
        EXPECT_EQ(t.sDelay, Estimate(t.nPeak, t.nSecond, t.nA)) << t.nPeak << " " << t.nSecond;
    }
}

TEST(AecDelay, ZeroTapsGiveZeroAndBusyFiltersGiveNone)
{
    auto p = NewCore();
    p->nFarActivity = 1000;
    for (int b = 0; b < AEC_BANDS; ++b) {
        Band(p.get(), b).tNear = {1000, 0};
    }
    int16_t sDelay = AEC_NO_DELAY;
    AecCoreEstimateDelay(p.get(), &sDelay);
    // Filters without any peak count as delay 0, not as the 30 that the lowest searched tap would
    // give.
    EXPECT_EQ(0, sDelay);
    // Filters still adapting hard: no estimate.
    for (int b = 1; b <= 12; ++b) {
        // Loading bands 1 to 12 alone is enough to hold the estimate back.
        Band(p.get(), b).nAdaptMag = 200;
    }
    sDelay = AEC_NO_DELAY;
    AecCoreEstimateDelay(p.get(), &sDelay);
    EXPECT_EQ(AEC_NO_DELAY, sDelay);
}

TEST(AecBand, FilterStepKeepsTheFarEnergyAndSubtractsTheEstimate)
{
    auto p = NewCore();
    TAecBand &r = Band(p.get(), 0);
    const TAecCplx16 tX = {1000, -500};
    // Two steps more than the ring has entries: the position wraps to 2, and the energy stays at
    // 128 entries only if the overwritten ones are taken out of the sum.
    for (int i = 0; i < 130; ++i) {
        AecBandFilterStep(&r, tX, {0, 0});
    }
    // ((1000^2 >> 1) + (500^2 >> 1)) >> 8 per entry, the ring full of them.
    EXPECT_EQ(128 * 2441, r.nFarEnergy);
    EXPECT_EQ(2, r.nPos);
    EXPECT_EQ(AEC_STEP, r.sStep);
    // Tap 127 (the newest entry) at unity, 2^24, cancels an equal near bin.
    r.anCoefRe[127] = 1 << 24;
    // The estimate is (1000, -500) in every row, since each step puts the same far bin in as the
    // newest entry. The last two rows pass the 16-bit range: -32768 - 1000 is held at -32767 and
    // 32767 + 500 at 32767.
    struct {
        TAecCplx16 tD, tErr;
    } const at[] = {
        {{1000, -500}, {0, 0}},
        {{1200, -400}, {200, 100}},
        {{-32768, -32768}, {-32767, -32268}},
        {{32767, 32767}, {31767, 32767}},
    };
    for (const auto &t : at) {
        AecBandFilterStep(&r, tX, t.tD);
        EXPECT_EQ(t.tErr.sRe, r.tErr.sRe) << t.tD.sRe;
        EXPECT_EQ(t.tErr.sIm, r.tErr.sIm) << t.tD.sRe;
    }
    // Tap 126 pairs with the entry before the newest.
    r.anCoefRe[127] = 0;
    r.anCoefRe[126] = 1 << 24;
    // The zero far bin becomes the newest entry and moves the old one to tap 126. With a near bin
    // of 0, the error is the estimate negated.
    AecBandFilterStep(&r, {0, 0}, {0, 0});
    EXPECT_EQ(-1000, r.tErr.sRe);
    EXPECT_EQ(500, r.tErr.sIm);
    // A ring too quiet for the threshold stops the adaptation.
    for (int i = 0; i < 128; ++i) {
        // Each entry adds (400 >> 1) >> 8 = 0, so the sum falls to exactly 0 once the loud entries
        // have left the ring.
        AecBandFilterStep(&r, {20, 0}, {0, 0});
    }
    EXPECT_EQ(0, r.nFarEnergy);
    EXPECT_EQ(0, r.sStep);
}

TEST(AecBand, AdaptationStepsAndStrides)
{
    auto p = NewCore();
    TAecBand &r = Band(p.get(), 20); // stride 2
    for (int i = 0; i < 128; ++i) {
        // The taps are still zero, so the error equals the near bin of 1000.
        AecBandFilterStep(&r, {1000, 0}, {1000, 0});
    }
    ASSERT_EQ(1000, r.tErr.sRe);
    // g = (15400 << 15) / (128 x 1953) = 2018; c = Q15(2018, 1000) = 62.
    AecBandAdaptStep(&r);
    EXPECT_EQ(62, r.nAdaptMag);
    // The tap moves by c times the far entry, 62 x 1000. With stride 2 the first call updates the
    // even taps and the second the odd ones, after which the phase is back at 0.
    EXPECT_EQ(62000, r.anCoefRe[0]);
    EXPECT_EQ(0, r.anCoefRe[1]);
    EXPECT_EQ(0, r.anCoefIm[0]);
    AecBandAdaptStep(&r);
    EXPECT_EQ(62000, r.anCoefRe[1]);
    EXPECT_EQ(62000, r.anCoefRe[2]) << "the even taps wait their turn";
    EXPECT_EQ(0, r.nPhase);

    // A step of 0 changes nothing; a large error is limited to 4096.
    TAecBand &q = Band(p.get(), 3); // stride 1
    for (int i = 0; i < 128; ++i) {
        AecBandFilterStep(&q, {120, 0}, {30000, 0});
    }
    // Set after the filter steps because AecBandFilterStep writes sStep itself.
    q.sStep = 0;
    AecBandAdaptStep(&q);
    EXPECT_EQ(0, q.anCoefRe[5]);
    q.sStep = AEC_STEP;
    AecBandAdaptStep(&q);
    // Unlimited, the value would be far larger: an entry adds 7200 >> 8 = 28, g is (15400 << 15) /
    // 3584 = 140800, and times the error of 30000 in Q15 that is about 128906.
    EXPECT_EQ(4096, q.nAdaptMag);
    EXPECT_EQ(4096 * 120, q.anCoefRe[5]);
    // Neighbouring taps 5 and 6 both move in a single call, which is what stride 1 means.
    EXPECT_EQ(4096 * 120, q.anCoefRe[6]);
}
