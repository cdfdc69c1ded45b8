// The transforms against FFTW's double-precision DFT of the same input, and
// forward then inverse against the input.
#include <fftw3.h>
#include <gtest/gtest.h>
#include <math.h>

#include <complex>
#include <random>
#include <vector>

#include "audio/processing/fxsignal.h"

namespace {
// Runs the fixed-point transforms on random data and compares each result with a double-precision
// DFT of the same values. Samples are interleaved as real, imaginary; AsComplex turns them into
// input for Reference, and WorstError scales that result to the fixed-point output's size before
// comparing. The 16-bit transforms work in place on bit-reversed data, so FxBitReverse has to run
// before each FxFft or FxIfft on a spectrum or signal in natural order. The 64-point pair works on
// 32-bit data and needs no such call.
typedef std::vector<std::complex<double>> TSpectrum;

// FFTW's unnormalised transform; nSign -1 forward, +1 inverse.
TSpectrum Reference(const TSpectrum &atIn, int nSign)
{
    const int n = static_cast<int>(atIn.size());
    fftw_complex *pIn = fftw_alloc_complex(n);
    fftw_complex *pOut = fftw_alloc_complex(n);
    // The plan is made before the input is filled in because FFTW planning may overwrite its
    // arrays with flags other than FFTW_ESTIMATE.
    fftw_plan tPlan = fftw_plan_dft_1d(n, pIn, pOut, nSign, FFTW_ESTIMATE);
    for (int i = 0; i < n; ++i) {
        pIn[i][0] = atIn[i].real();
        pIn[i][1] = atIn[i].imag();
    }
    fftw_execute(tPlan);
    TSpectrum atOut(n);
    for (int i = 0; i < n; ++i) {
        atOut[i] = {pOut[i][0], pOut[i][1]};
    }
    fftw_destroy_plan(tPlan);
    fftw_free(pIn);
    fftw_free(pOut);
    return atOut;
}

// nCount counts single values, not complex points, so callers pass twice the transform length. The
// fixed seed makes a failure repeatable, and nAmp has to stay within the int16_t range for the
// cast to keep the value.
std::vector<int16_t> Random16(int nCount, int nAmp, unsigned uSeed)
{
    std::mt19937 tGen(uSeed);
    std::uniform_int_distribution<int> tDist(-nAmp, nAmp);
    std::vector<int16_t> as(nCount);
    for (int16_t &s : as) {
        s = static_cast<int16_t>(tDist(tGen));
    }
    return as;
}

TSpectrum AsComplex(const std::vector<int16_t> &as)
{
    TSpectrum at(as.size() / 2);
    for (size_t i = 0; i < at.size(); ++i) {
        at[i] = {static_cast<double>(as[2 * i]), static_cast<double>(as[2 * i + 1])};
    }
    return at;
}

// Largest difference of any part, in output steps.
double WorstError(const std::vector<int16_t> &asGot, const TSpectrum &atWant, double dScale)
{
    double dWorst = 0;
    for (size_t i = 0; i < atWant.size(); ++i) {
        // Real and imaginary parts are judged separately, not as a modulus. asGot must hold two
        // values for each entry of atWant.
        dWorst = std::max(dWorst, fabs(asGot[2 * i] - atWant[i].real() * dScale));
        dWorst = std::max(dWorst, fabs(asGot[2 * i + 1] - atWant[i].imag() * dScale));
    }
    return dWorst;
}
}  // namespace

TEST(FxFft, ForwardAndInverseMatchTheDoublePrecisionTransform)
{
    const struct {
        // Mode 1 is held to tighter limits than mode 0: 2 steps against 6 forward, 5 against 20
        // inverse, and 10 dB more round-trip SNR.
        int nOrder;
        int nMode;
        double dForwardBound;  // in output steps
        double dInverseBound;
        double dRoundTripSnr;  // dB
    } atCase[] = {{7, 1, 2.0, 5.0, 55.0}, {8, 1, 2.0, 5.0, 55.0}, {7, 0, 6.0, 20.0, 45.0}, {8, 0, 6.0, 20.0, 45.0}};
    for (const auto &t : atCase) {
        SCOPED_TRACE("order " + std::to_string(t.nOrder) + " mode " + std::to_string(t.nMode));
        const int n = 1 << t.nOrder;
        // The seed depends on the order alone, so both modes of one order see identical input.
        const std::vector<int16_t> asIn = Random16(2 * n, 12000, 7 + t.nOrder);

        std::vector<int16_t> as = asIn;
        ASSERT_EQ(0, FxBitReverse(as.data(), t.nOrder));
        ASSERT_EQ(0, FxFft(as.data(), t.nOrder, t.nMode));
        // The forward transform is scaled by 1 / n.
        EXPECT_LE(WorstError(as, Reference(AsComplex(asIn), FFTW_FORWARD), 1.0 / n), t.dForwardBound);

        // An inverse of a full-scale spectrum: each stage picks its own shift.
        std::vector<int16_t> asSpec = Random16(2 * n, 30000, 99 + t.nOrder);
        // The reference must be taken here, since the next call reorders asSpec in place.
        const TSpectrum atWant = Reference(AsComplex(asSpec), FFTW_BACKWARD);
        ASSERT_EQ(0, FxBitReverse(asSpec.data(), t.nOrder));
        const int nScale = FxIfft(asSpec.data(), t.nOrder, t.nMode);
        ASSERT_GT(nScale, 0);
        // The return value counts the halvings done, so a result of 4 means the reference is
        // divided by 16.
        EXPECT_LE(WorstError(asSpec, atWant, 1.0 / (1 << nScale)), t.dInverseBound) << "scaling " << nScale;

        // Forward then inverse gives the input back once the scaling is undone.
        ASSERT_EQ(0, FxBitReverse(as.data(), t.nOrder));
        // The 1 / n of the forward pass cancels the gain n of the unnormalised inverse. Only the
        // inverse's own shifts remain, and with nBack 3 an output of 1500 stands for an input of
        // 12000.
        const int nBack = FxIfft(as.data(), t.nOrder, t.nMode);
        ASSERT_GE(nBack, 0);
        double dSignal = 0, dError = 0;
        for (int i = 0; i < 2 * n; ++i) {
            const double dErr = static_cast<double>(as[i]) * (1 << nBack) - asIn[i];
            dSignal += static_cast<double>(asIn[i]) * asIn[i];
            dError += dErr * dErr;
        }
        EXPECT_GT(10 * log10(dSignal / dError), t.dRoundTripSnr) << "scaling " << nBack;
    }
}

TEST(FxFft, InverseScalingFollowsTheData)
{
    std::vector<int16_t> as(2 * 256, 0);
    EXPECT_EQ(0, FxIfft(as.data(), 8, 1));
    EXPECT_EQ(std::vector<int16_t>(2 * 256, 0), as);

    // A DC value of 32767 (bin 0 stays first in bit-reversed order): the first
    // stage shifts by 2, and what is left never needs another shift.
    for (int nMode : {0, 1}) {
        std::vector<int16_t> asDc(2 * 256, 0);
        asDc[0] = 32767;
        EXPECT_EQ(2, FxIfft(asDc.data(), 8, nMode)) << nMode;
        for (int i = 0; i < 256; ++i) {
            // A lone bin 0 gives the same value at every output point, here 32767 / 4 = 8191 after
            // truncation; the tolerance of 1 also admits 8192.
            ASSERT_NEAR(32767 / 4, asDc[2 * i], 1) << i;
            ASSERT_EQ(0, asDc[2 * i + 1]) << i;
        }
    }
    // The buffer really holds 2048 complex points, so the refusal concerns the order and not the
    // memory behind it.
    std::vector<int16_t> asBig(2 * 2048, 0);
    EXPECT_EQ(-1, FxFft(asBig.data(), 11, 1));
    EXPECT_EQ(-1, FxIfft(asBig.data(), 11, 1));
    EXPECT_EQ(-1, FxBitReverse(asBig.data(), 11));
}

TEST(FxFft64, ForwardAndInverseMatchTheDoublePrecisionTransform)
{
    std::mt19937 tGen(64);
    // A part of an unscaled 64-point sum reaches at most 64 x 2^24 x sqrt(2), about 1.52e9, which
    // still fits in 32 bits.
    std::uniform_int_distribution<int32_t> tDist(-(1 << 24), 1 << 24);
    std::vector<int32_t> anIn(2 * FX_FFT64_POINTS);
    for (int32_t &n : anIn) {
        n = tDist(tGen);
    }
    TSpectrum atIn(FX_FFT64_POINTS);
    for (int i = 0; i < FX_FFT64_POINTS; ++i) {
        atIn[i] = {static_cast<double>(anIn[2 * i]), static_cast<double>(anIn[2 * i + 1])};
    }
    for (int nSign : {FFTW_FORWARD, FFTW_BACKWARD}) {
        SCOPED_TRACE(nSign == FFTW_FORWARD ? "forward" : "inverse");
        std::vector<int32_t> an = anIn;
        if (nSign == FFTW_FORWARD) {
            FxFft64(an.data());
        } else {
            FxIfft64(an.data());
        }
        const TSpectrum atWant = Reference(atIn, nSign);
        double dWorst = 0;
        for (int i = 0; i < FX_FFT64_POINTS; ++i) {
            dWorst = std::max(dWorst, fabs(an[2 * i] - atWant[i].real()));
            dWorst = std::max(dWorst, fabs(an[2 * i + 1] - atWant[i].imag()));
        }
        EXPECT_LE(dWorst, 8.0);
    }
    std::vector<int32_t> an = anIn;
    FxFft64(an.data());
    FxIfft64(an.data());
    for (int i = 0; i < 2 * FX_FFT64_POINTS; ++i) {
        // Neither direction scales, so the round trip multiplies by 64, and a tolerance of 64
        // equals one step of the input.
        ASSERT_NEAR(64.0 * anIn[i], an[i], 64.0) << i;
    }
}
