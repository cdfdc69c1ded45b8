// The band filters on signals that sox and espeak-ng make: split then join
// gives speech back, each band holds its own tones, and the down-sampler
// keeps what fits below its new Nyquist frequency.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/processing/fxsignal.h"
#include "toolrun.h"

namespace {
// Feeds generated speech and tones through the band splitter, the joiner and the down-sampler, and
// judges the results by signal energy. The fixture keeps one temporary directory for the whole
// suite, and Sox writes a raw file there, reads it back as samples and deletes it. Split drives
// the splitter block by block, and Rms measures levels once the filters have settled. Every Sox
// call uses the same file name, so calls must follow one another and not overlap.
class FxFilterSox : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char achDir[] = "/tmp/rdxband.XXXXXX";
        // mkdtemp writes the final name over the X characters, which is why the path is a writable
        // array and is copied only afterwards.
        ASSERT_NE(nullptr, mkdtemp(achDir));
        s_strDir = achDir;
    }
    static void TearDownTestSuite() { RunTool("rm -rf '" + s_strDir + "'"); }

    // sox's output as 16-bit mono at the given rate; the effect chain makes it.
    static std::vector<int16_t> Sox(const std::string &strInput, int nRate, const std::string &strEffects)
    {
        const std::string strPath = s_strDir + "/out.raw";
        RunTool("sox " + strInput + " -t raw -r " + std::to_string(nRate) + " -b 16 -c 1 -e signed-integer '" +
                strPath + "' " + strEffects + " 2>&1");
        std::ifstream f(strPath, std::ios::binary);
        // If the tool wrote no file, the stream fails to open and the result is an empty vector.
        // The tests catch that with their size assertions.
        const std::vector<char> ach((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::vector<int16_t> as(ach.size() / 2);
        for (size_t i = 0; i < as.size(); ++i) {
            // The low byte comes first. Both bytes go through uint8_t because a sign-extended low
            // byte would fill the upper half: 0x80 0x01 has to give 0x0180, not 0xff80.
            as[i] = static_cast<int16_t>(static_cast<uint8_t>(ach[2 * i]) |
                                         (static_cast<uint8_t>(ach[2 * i + 1]) << 8));
        }
        // Removing the file keeps a later failed run from handing back the previous signal.
        unlink(strPath.c_str());
        return as;
    }

    static std::vector<int16_t> Tone(int nHz, int nRate)
    {
        // One second of sound, so the result has exactly nRate samples, which the callers assert.
        return Sox("-n", nRate, "synth 1 sine " + std::to_string(nHz) + " vol 0.5");
    }

    static std::string s_strDir;
};
std::string FxFilterSox::s_strDir;

// Skips the first nFrom samples, where a filter starting from zero state is still settling. nFrom
// must be below the size, because the mean divides by the number of samples left.
double Rms(const std::vector<int16_t> &as, size_t nFrom)
{
    double d = 0;
    for (size_t i = nFrom; i < as.size(); ++i) {
        d += static_cast<double>(as[i]) * as[i];
    }
    return sqrt(d / static_cast<double>(as.size() - nFrom));
}

struct TBands {
    std::vector<int16_t> asLow;
    std::vector<int16_t> asHigh;
};

TBands Split(const std::vector<int16_t> &asIn)
{
    TBands t;
    // The states start at zero and live across all blocks. Clearing them inside the loop would
    // restart the filters at each block edge.
    int32_t anState1[6] = {}, anState2[6] = {};
    // Only whole blocks are processed; a shorter rest at the end is dropped.
    const size_t nBlocks = asIn.size() / FX_BAND_BLOCK;
    t.asLow.resize(nBlocks * FX_BAND_HALF);
    t.asHigh.resize(nBlocks * FX_BAND_HALF);
    for (size_t b = 0; b < nBlocks; ++b) {
        FxSplitBands(&asIn[b * FX_BAND_BLOCK], &t.asLow[b * FX_BAND_HALF], &t.asHigh[b * FX_BAND_HALF], anState1,
                     anState2);
    }
    return t;
}
}  // namespace

TEST_F(FxFilterSox, SplitThenJoinGivesSpeechBackThroughTheAllPass)
{
    const std::string strWav = s_strDir + "/speech.wav";
    RunTool("espeak-ng -w '" + strWav + "' 'The camera on the north gate records the car park every night.' 2>&1");
    const std::vector<int16_t> asIn = Sox("'" + strWav + "'", 32000, "");
    ASSERT_GT(asIn.size(), 32000u) << "espeak-ng and sox are needed (scripts/install-deps)";
    const TBands t = Split(asIn);
    std::vector<int16_t> asOut(t.asLow.size() * 2);
    int32_t anState1[6] = {}, anState2[6] = {};
    for (size_t b = 0; b < t.asLow.size() / FX_BAND_HALF; ++b) {
        FxJoinBands(&t.asLow[b * FX_BAND_HALF], &t.asHigh[b * FX_BAND_HALF], &asOut[b * FX_BAND_BLOCK], anState1,
                    anState2);
    }
    // Both bands pass all six all-pass sections at half the rate: the pair
    // gives the input back through that all-pass (a delay of 3.7 samples at low
    // frequencies, 4.2 at 4 kHz), here in double precision at the full rate.
    std::vector<double> adRef(asIn.begin(), asIn.end());
    for (int nCoef : {6418, 36982, 57261, 21333, 49062, 63010}) {
        // The coefficients are fractions of 65536, so 6418 is about 0.098. Each pass computes y[i]
        // = x[i-2] + c * (x[i] - y[i-2]), which changes phase but not magnitude; the step of two
        // samples equals one sample at the band rate.
        const double c = nCoef / 65536.0;
        // The recursion needs the old x[i-2] next to the new y[i-2], so the section's input is
        // copied before adRef is overwritten.
        std::vector<double> adIn = adRef;
        for (size_t i = 0; i < adRef.size(); ++i) {
            const double dIn2 = i >= 2 ? adIn[i - 2] : 0.0;
            const double dOut2 = i >= 2 ? adRef[i - 2] : 0.0;
            adRef[i] = dIn2 + c * (adIn[i] - dOut2);
        }
    }
    double dSignal = 0, dError = 0;
    for (size_t i = 0; i < asOut.size(); ++i) {
        dSignal += adRef[i] * adRef[i];
        dError += (asOut[i] - adRef[i]) * (asOut[i] - adRef[i]);
    }
    // The floor of 1 avoids a division by zero on an exact match.
    const double dSnr = 10 * log10(dSignal / std::max(dError, 1.0));
    EXPECT_GT(dSnr, 40.0);
}

TEST_F(FxFilterSox, EachBandHoldsItsOwnTones)
{
    const struct {
        int nHz;
        bool bLow;
    } atCase[] = {{1000, true}, {3000, true}, {12000, false}, {14000, false}};
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.nHz);
        const std::vector<int16_t> asIn = Tone(c.nHz, 32000);
        ASSERT_EQ(32000u, asIn.size());
        const TBands t = Split(asIn);
        // 800 band samples cover the same 50 ms as 1600 input samples, so the levels compare equal
        // stretches.
        const double dLow = Rms(t.asLow, 800);
        const double dHigh = Rms(t.asHigh, 800);
        const double dKept = c.bLow ? dLow : dHigh;
        const double dLeaked = c.bLow ? dHigh : dLow;
        EXPECT_NEAR(Rms(asIn, 1600), dKept, Rms(asIn, 1600) * 0.05);
        EXPECT_GT(20 * log10(dKept / std::max(dLeaked, 1.0)), 30.0);
    }
}

TEST_F(FxFilterSox, HalvingKeepsALowToneAndRejectsOneAboveTheNewNyquist)
{
    const struct {
        // After halving to 8000 Hz the limit is 4000 Hz, so an unfiltered 6000 Hz tone would fold
        // back to 2000 Hz.
        int nHz;
        double dMinGainDb;
        double dMaxGainDb;
    } atCase[] = {{1000, -0.5, 0.5}, {6000, -200, -30}};
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.nHz);
        const std::vector<int16_t> asIn = Tone(c.nHz, 16000);
        ASSERT_EQ(16000u, asIn.size());
        std::vector<int16_t> asOut(asIn.size() / 2);
        int32_t anState[8] = {};
        // In 10 ms pieces, as the gain control feeds it.
        for (size_t i = 0; i < asIn.size(); i += 160) {
            FxDownsampleHalf(&asIn[i], 160, &asOut[i / 2], anState);
        }
        // The 0.01 floor keeps the logarithm finite for silent output. Against a sine of RMS about
        // 11585 it gives roughly -121 dB, inside the -200 limit.
        const double dGainDb = 20 * log10(std::max(Rms(asOut, 400), 0.01) / Rms(asIn, 800));
        EXPECT_GE(dGainDb, c.dMinGainDb);
        EXPECT_LE(dGainDb, c.dMaxGainDb);
    }
}
