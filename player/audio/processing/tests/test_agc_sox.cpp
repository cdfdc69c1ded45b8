// The gain control on real speech and noise: espeak-ng speech and sox noise
// at known levels go through it, and sox `stat` measures the WAV files of
// input and output.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "audio/processing/agc.h"
#include "pcmfile.h"
#include "toolrun.h"

namespace {
// Measures what the gain control does to synthesized speech and noise, with command-line tools
// making the signals and judging the results. One speech recording is made for the whole suite in
// a temporary directory, and each test has sox resample and level it into raw samples. Those
// samples pass through a fresh instance in Process, and Stat has sox measure the input and the
// output. The checks compare the two in dB. All the helpers build paths from the shared directory,
// so the suite setup must have run before them.
const char *const kszAgcText =
    "The quick brown fox jumps over the lazy dog. Please check the camera at the north gate, "
    "and call the operator when the recording stops.";

struct TAgcStat {
    double dRms = 0;
    double dMax = 0;  // largest magnitude, 0 to 1
};

class AgcSox : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp overwrites the trailing X characters in place, so this has to be a writable
        // array and not a string literal.
        char achDir[] = "/tmp/rdxagc.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(achDir));
        s_strDir = achDir;
        // The text sits between single quotes in the shell command, so an apostrophe in kszAgcText
        // would end the argument early.
        RunTool("espeak-ng -s 150 -w '" + s_strDir + "/speech.wav' '" + std::string(kszAgcText) + "' 2>&1");
    }
    static void TearDownTestSuite() { RunTool("rm -rf '" + s_strDir + "'"); }

    static std::string Path(const std::string &strName) { return s_strDir + "/" + strName; }

    // The speech at nRate, mono, its peak at dPeakDb dBFS.
    static std::vector<int16_t> Speech(int nRate, double dPeakDb)
    {
        const std::string strRaw = Path("speech_" + std::to_string(nRate) + ".raw");
        // gain -n normalizes the peak to the requested level whatever the recording's own level
        // was, and -R makes sox's random numbers, such as dither, repeat between runs.
        RunTool("sox -R '" + Path("speech.wav") + "' -t raw -r " + std::to_string(nRate) +
                " -b 16 -c 1 -e signed-integer '" + strRaw + "' gain -n " + std::to_string(dPeakDb) + " 2>&1");
        return ReadPcm(strRaw);
    }

    // Ten seconds of white noise at nRate, its RMS at dRmsDb dBFS.
    static std::vector<int16_t> Noise(int nRate, double dRmsDb)
    {
        // Each call overwrites the same file, which works because the samples are read into memory
        // before the next call.
        const std::string strRaw = Path("noise.raw");
        // Uniform noise has an RMS 4.77 dB below its peak.
        RunTool("sox -R -n -t raw -r " + std::to_string(nRate) + " -b 16 -c 1 -e signed-integer '" + strRaw +
                "' synth 10 whitenoise gain -n " + std::to_string(dRmsDb + 4.77) + " 2>&1");
        return ReadPcm(strRaw);
    }

    // sox `stat` of the samples, from a WAV file written for it.
    static TAgcStat Stat(const std::string &strName, const std::vector<int16_t> &as, int nRate)
    {
        const std::string strWav = Path(strName + ".wav");
        EXPECT_TRUE(WriteWavMono(strWav, as, nRate));
        // sox writes the stat report to stderr, so without the redirection the captured string
        // would hold no figures.
        const std::string strOut = RunTool("sox '" + strWav + "' -n stat 2>&1");
        TAgcStat t;
        double dMin = 0;
        double dMax = 0;
        for (size_t nAt = 0; nAt < strOut.size();) {
            const size_t nEnd = strOut.find('\n', nAt);
            // A last line without a newline gives npos, and then the rest of the string is taken.
            const std::string strLine = strOut.substr(nAt, nEnd == std::string::npos ? std::string::npos : nEnd - nAt);
            const size_t nColon = strLine.find(':');
            if (nColon != std::string::npos) {
                const std::string strKey = strLine.substr(0, nColon);
                const double dValue = atof(strLine.c_str() + nColon + 1);
                // The key is matched in two pieces because sox pads it with spaces, and the second
                // piece keeps out the "RMS delta" line.
                if (strKey.find("RMS") == 0 && strKey.find("amplitude") != std::string::npos) {
                    t.dRms = dValue;
                } else if (strKey.find("Maximum amplitude") == 0) {
                    dMax = dValue;
                } else if (strKey.find("Minimum amplitude") == 0) {
                    dMin = dValue;
                }
            }
            nAt = nEnd == std::string::npos ? strOut.size() : nEnd + 1;
        }
        // The peak may lie on either side of zero: a maximum of 0.5 with a minimum of -0.7 gives
        // 0.7.
        t.dMax = std::max(dMax, -dMin);
        return t;
    }

    // The samples through one instance in 10 ms frames.
    static std::vector<int16_t> Process(const std::vector<int16_t> &asIn, int nRate, int nPreset)
    {
        // A hundredth of the rate is 10 ms: 160 samples at 16 kHz, 320 at 32 kHz.
        TAgcParam tParam = {sizeof(TAgcParam), nRate / 100, nRate, 16, 1, nPreset, 0};
        TAgc *pt = nullptr;
        int nMem = 0;
        // Starts as zeros, and a tail shorter than a frame stays so: of 16090 samples at 16 kHz,
        // the last 90 are not processed.
        std::vector<int16_t> asOut(asIn.size());
        EXPECT_EQ(0, AgcOpen(&pt, &tParam, &nMem));
        if (pt == nullptr) {
            return asOut;
        }
        const size_t nFrame = static_cast<size_t>(tParam.nFrameLen);
        for (size_t n = 0; n + nFrame <= asIn.size(); n += nFrame) {
            TAgcFrame tFrame = {sizeof(TAgcFrame), &asIn[n], 0, &asOut[n], 0, 0};
            TAgcResult tRes = {};
            EXPECT_EQ(0, AgcProcess(pt, &tFrame, &tRes));
        }
        EXPECT_EQ(0, AgcClose(pt));
        return asOut;
    }

    // For amplitude ratios, not powers: 2 gives about 6.02 dB, and 0 gives minus infinity.
    static double Db(double d) { return 20 * log10(d); }

    static std::string s_strDir;
};

std::string AgcSox::s_strDir;
// Indexed by preset, in dB below full scale; stored positive, so the tests negate it to compare
// with a measured peak.
const int kanAgcTarget[AGC_PRESETS] = {6, 9, 10, 12, 12};
// The gain in dB that each preset should give quiet input, in the same preset order as the
// targets.
const int kanAgcCompress[AGC_PRESETS] = {6, 6, 6, 6, 9};
}  // namespace

// The input is quiet enough that the target does not get in the way: a -35 dBFS peak raised by
// preset 4's 9 dB reaches -26, well under its -12 target.
TEST_F(AgcSox, QuietSpeechGainsTheCompressionGain)
{
    const std::vector<int16_t> asIn = Speech(16000, -35);
    ASSERT_GT(asIn.size(), 16000u) << "espeak-ng and sox are needed (scripts/install-deps)";
    const TAgcStat tIn = Stat("quiet_in", asIn, 16000);
    for (int p = 0; p < AGC_PRESETS; ++p) {
        const TAgcStat tOut = Stat("quiet_out" + std::to_string(p), Process(asIn, 16000, p), 16000);
        const double dGain = Db(tOut.dRms / tIn.dRms);
        printf("preset %d: in %.1f dB out %.1f dB gain %.2f dB\n", p, Db(tIn.dRms), Db(tOut.dRms), dGain);
        // Speech has pauses and varying levels, so the range is wide: 3 to 9 dB passes for the 6
        // dB presets, 6 to 12 dB for preset 4.
        EXPECT_NEAR(kanAgcCompress[p], dGain, 3.0) << "preset " << p;
    }
}

// A -3 dBFS peak lies above every preset's target, from -6 down to -12, so each preset has to
// bring the peaks down.
TEST_F(AgcSox, LoudSpeechIsCompressedTowardTheTargetWithoutClipping)
{
    const std::vector<int16_t> asIn = Speech(16000, -3);
    ASSERT_GT(asIn.size(), 16000u);
    const TAgcStat tIn = Stat("loud_in", asIn, 16000);
    for (int p = 0; p < AGC_PRESETS; ++p) {
        const std::vector<int16_t> asOut = Process(asIn, 16000, p);
        const TAgcStat tOut = Stat("loud_out" + std::to_string(p), asOut, 16000);
        printf("preset %d: in peak %.1f rms %.1f, out peak %.1f rms %.1f\n", p, Db(tIn.dMax), Db(tIn.dRms),
               Db(tOut.dMax), Db(tOut.dRms));
        EXPECT_NEAR(-kanAgcTarget[p], Db(tOut.dMax), 3.0) << "preset " << p;
        // Compressed: the peaks come down further than the body of the speech.
        EXPECT_LT(Db(tOut.dMax / tOut.dRms), Db(tIn.dMax / tIn.dRms) - 2.0) << "preset " << p;
        int nClipped = 0;
        for (int16_t s : asOut) {
            // Saturated samples would sit at one of the two 16-bit limits; each comparison adds 0
            // or 1.
            nClipped += s == 32767 || s == -32768;
        }
        EXPECT_EQ(0, nClipped) << "preset " << p;
    }
}

// Steady noise has little short-term spread, so once the statistics have
// left their start values the gate opens and pulls its gain below the
// speech's; it is never lifted toward the target.
TEST_F(AgcSox, NoiseIsHeldDownAndSilenceStaysSilent)
{
    const double dSpeechGain = kanAgcCompress[0];
    for (double dLevel : {-50.0, -40.0}) {
        const std::vector<int16_t> asIn = Noise(16000, dLevel);
        ASSERT_GT(asIn.size(), 3 * 16000u);
        const std::vector<int16_t> asOut = Process(asIn, 16000, 0);
        // Only the second half is measured, with input and output cut at the same index, so the
        // settling phase does not affect the gain.
        const size_t nSettled = asIn.size() / 2;
        const TAgcStat tIn = Stat("noise_in", std::vector<int16_t>(asIn.begin() + nSettled, asIn.end()), 16000);
        const TAgcStat tOut = Stat("noise_out", std::vector<int16_t>(asOut.begin() + nSettled, asOut.end()), 16000);
        const double dGain = Db(tOut.dRms / tIn.dRms);
        printf("noise at %.0f dBFS: out %.1f dBFS, gain %.2f dB\n", dLevel, Db(tOut.dRms), dGain);
        EXPECT_LT(dGain, dSpeechGain - 0.2) << dLevel;
        EXPECT_LT(Db(tOut.dRms), dLevel + dSpeechGain) << dLevel;
        // With preset 0's target of 6 this bound is -26 dBFS, for both noise levels.
        EXPECT_LT(Db(tOut.dRms), -kanAgcTarget[0] - 20.0) << dLevel;
    }
    // Two seconds of zeros must come back identical, so even an offset of one step would fail.
    const std::vector<int16_t> asSilence(32000, 0);
    EXPECT_EQ(asSilence, Process(asSilence, 16000, 3));
}

// The upper band takes the lower band's gains, so speech that lives below
// 8 kHz is treated at 32 kHz as at 16 kHz.
TEST_F(AgcSox, At32kHzTheLowerBandBehavesAsAt16kHz)
{
    // The quiet level exercises the full gain, the loud one the compression.
    for (double dPeak : {-35.0, -3.0}) {
        const std::vector<int16_t> as16 = Speech(16000, dPeak);
        const std::vector<int16_t> as32 = Speech(32000, dPeak);
        ASSERT_GT(as32.size(), 32000u);
        const TAgcStat tIn16 = Stat("in16", as16, 16000);
        const TAgcStat tIn32 = Stat("in32", as32, 32000);
        const TAgcStat tOut16 = Stat("out16", Process(as16, 16000, 3), 16000);
        const TAgcStat tOut32 = Stat("out32", Process(as32, 32000, 3), 32000);
        // Each rate is compared with its own input, so a level difference left by resampling
        // cancels out.
        const double dGain16 = Db(tOut16.dRms / tIn16.dRms);
        const double dGain32 = Db(tOut32.dRms / tIn32.dRms);
        printf("peak %.0f: gain 16k %.2f 32k %.2f; peak out 16k %.1f 32k %.1f\n", dPeak, dGain16, dGain32,
               Db(tOut16.dMax), Db(tOut32.dMax));
        EXPECT_NEAR(dGain16, dGain32, 1.0) << dPeak;
        EXPECT_NEAR(Db(tOut16.dMax), Db(tOut32.dMax), 1.5) << dPeak;
    }
}
