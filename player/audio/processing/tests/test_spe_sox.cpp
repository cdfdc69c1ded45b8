// The suppressor on speech and noise that espeak-ng and sox make, measured
// by sox on the WAV files it writes: noise in the pauses goes down by 10 dB
// or more while speech keeps its level, stronger modes lower the floor
// further, steady noise stays down and silence stays silence.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/processing/spe.h"
#include "toolrun.h"

namespace {
// A stretch of a recording in seconds, given as start and length, not start and end, because that
// is what sox trim takes.
struct TSpan {
    double dFrom;
    double dLen;
};

// The tests share one temporary directory and one spoken sentence. The helpers write to fixed file
// names and overwrite them on each pass, so a file must be measured before the next rate or noise
// is made.
class SpeSox : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array.
        char achDir[] = "/tmp/rdxspe.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(achDir));
        s_strDir = achDir;
        RunTool("espeak-ng -w '" + s_strDir +
                "/speech.wav' 'The quick brown fox jumps over the lazy dog near the river bank.' 2>&1");
        // Leading and trailing silence off, so the speech spans are known.
        RunTool("sox '" + s_strDir + "/speech.wav' '" + s_strDir +
                "/trimmed.wav' silence 1 0.05 0.5% reverse silence 1 0.05 0.5% reverse 2>&1");
        // If a tool is missing, the text does not start with a number and atof gives 0. The first
        // test then stops on its check of the speech length.
        s_dSpeech = atof(RunTool("sox --i -D '" + s_strDir + "/trimmed.wav' 2>&1").c_str());
    }
    static void TearDownTestSuite() { RunTool("rm -rf '" + s_strDir + "'"); }

    // The quotes are for the shell. ReadRaw and WriteWav open files themselves and therefore build
    // the path without them.
    static std::string Path(const std::string &strName) { return "'" + s_strDir + "/" + strName + "'"; }
    // A raw file has no header, so sox needs the format spelled out. The options apply to the file
    // name that follows, so this text goes directly before the raw file, whether that is input or
    // output.
    static std::string Raw(int nRate)
    {
        return " -t raw -r " + std::to_string(nRate) + " -b 16 -c 1 -e signed-integer ";
    }

    // A file that cannot be opened gives an empty vector, which the callers catch by checking the
    // size.
    static std::vector<int16_t> ReadRaw(const std::string &strName)
    {
        std::ifstream f(s_strDir + "/" + strName, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<char> ach((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::vector<int16_t> as(ach.size() / 2);
        for (size_t i = 0; i < as.size(); ++i) {
            // The low byte comes first. Both go through uint8_t, as a negative char would
            // otherwise spread its sign over the other byte: 0x18 and 0xfc give 0xfc18, which is
            // -1000.
            as[i] = static_cast<int16_t>(static_cast<uint8_t>(ach[2 * i]) |
                                         (static_cast<uint8_t>(ach[2 * i + 1]) << 8));
        }
        return as;
    }

    static void WriteWav(const std::vector<int16_t> &as, int nRate, const std::string &strName)
    {
        {
            // The inner scope closes the stream, so all samples are on disk before sox reads the
            // file.
            std::ofstream f(s_strDir + "/out.raw", std::ios::binary);
            for (int16_t s : as) {
                const char ach[2] = {static_cast<char>(s & 0xff), static_cast<char>((s >> 8) & 0xff)};
                f.write(ach, 2);
            }
        }
        RunTool("sox" + Raw(nRate) + Path("out.raw") + " " + Path(strName) + " 2>&1");
    }

    // Noise of the kind given at -30 dBFS RMS, measured by sox.
    static void MakeNoise(int nRate, const std::string &strNoise, double dLen, const std::string &strName)
    {
        const std::string strRate = " -r " + std::to_string(nRate) + " -b 16 -c 1 ";
        RunTool("sox -R -n" + strRate + Path("raw-noise.wav") + " synth " + std::to_string(dLen) + " " + strNoise +
                " vol 0.1 2>&1");
        // White and pink noise differ in RMS at the same volume, so the level is measured first
        // and then scaled. The target 10^-1.5 = 0.0316 is -30 dB; a measured 0.05 would give a
        // factor of 0.632. A measurement of 0 leaves the volume alone instead of dividing by it.
        const double dRms = sqrt(Power("raw-noise.wav", {{0, dLen}}));
        RunTool("sox " + Path("raw-noise.wav") + " " + Path(strName) + " vol " +
                std::to_string(dRms > 0 ? pow(10, -1.5) / dRms : 1) + " 2>&1");
    }

    // Speech, 1 s apart with 2.5 s of lead, twice, at nRate; noise of the
    // given kind added at about -30 dBFS RMS.
    static void MakeNoisySpeech(int nRate, const std::string &strNoise)
    {
        const std::string strRate = " -r " + std::to_string(nRate) + " -b 16 -c 1 ";
        // The padding goes on before the repeat, so both copies have 2.5 s in front and 1 s
        // behind. Spans computes its times from these numbers, and the two must change together.
        RunTool("sox " + Path("trimmed.wav") + strRate + Path("clean.wav") + " norm -2 pad 2.5 1 repeat 1 2>&1");
        const double dLen = atof(RunTool("sox --i -D " + Path("clean.wav") + " 2>&1").c_str());
        MakeNoise(nRate, strNoise, dLen, "noise.wav");
        // Without an explicit -v, sox scales each input of a mix by the number of inputs, which
        // would put the noise 6 dB too low.
        RunTool("sox -m -v 1 " + Path("clean.wav") + " -v 1 " + Path("noise.wav") + Raw(nRate) + Path("noisy.raw") +
                " 2>&1");
        // The WAV is made from the raw file, so the levels are measured on the very samples the
        // suppressor receives.
        RunTool("sox" + Raw(nRate) + Path("noisy.raw") + " " + Path("noisy.wav") + " 2>&1");
    }

    static std::vector<int16_t> Suppress(const std::vector<int16_t> &asIn, int nRate, int nMode)
    {
        // Frames of 10 ms are whole blocks, so the output has no leading block of zeros and stays
        // lined up with the input spans.
        const int nF = nRate / 100;
        TSpeParam tParam = {sizeof(TSpeParam), nF, nRate, 16, 1, 0};
        TSpe *pt = nullptr;
        int nReserved = 0;
        EXPECT_EQ(0, SpeOpen(&pt, &tParam, &nReserved));
        // Rounded down to whole frames: at 16 kHz, 1000 samples give 6 x 160 = 960 and the last 40
        // are dropped.
        std::vector<int16_t> asOut(asIn.size() / static_cast<size_t>(nF) * static_cast<size_t>(nF));
        for (size_t nAt = 0; pt != nullptr && nAt < asOut.size(); nAt += static_cast<size_t>(nF)) {
            TSpeFrame tFrame = {sizeof(TSpeFrame), &asIn[nAt], 2 * nF, &asOut[nAt], 2 * nF, nMode, 0};
            TSpeResult tResult = {sizeof(TSpeResult), 0};
            EXPECT_EQ(0, SpeProcess(pt, &tFrame, &tResult));
        }
        EXPECT_EQ(0, SpeClose(pt));
        return asOut;
    }

    // RMS power over the spans, from sox's own statistics.
    static double Power(const std::string &strWav, const std::vector<TSpan> &atSpans)
    {
        // Squares are averaged, weighted by time, rather than decibels: an RMS of 0.1 for 1 s and
        // 0.2 for 3 s gives (0.01 + 0.12) / 4 = 0.0325.
        double dSum = 0;
        double dTime = 0;
        for (const TSpan &t : atSpans) {
            // The -n discards the audio. The statistics go to standard error, hence the
            // redirection.
            const std::string strStat = RunTool("sox " + Path(strWav) + " -n trim " + std::to_string(t.dFrom) + " " +
                                                std::to_string(t.dLen) + " stat 2>&1");
            const size_t nAt = strStat.find("RMS     amplitude:");
            EXPECT_NE(std::string::npos, nAt) << strStat;
            if (nAt == std::string::npos) {
                return 0;
            }
            // The label is 18 characters long, its five blanks included; atof skips the blanks
            // before the number.
            const double dRms = atof(strStat.c_str() + nAt + 18);
            dSum += dRms * dRms * t.dLen;
            dTime += t.dLen;
        }
        return dSum / dTime;
    }

    // Takes powers, not amplitudes, hence the factor 10. With an input power of 1 the result is
    // the level against full scale.
    static double Db(double dPowerOut, double dPowerIn) { return 10 * log10(dPowerOut / dPowerIn); }

    // Speech spans, and the pauses after the first 2 s, kept 0.15 s clear of
    // the speech on either side.
    static void Spans(std::vector<TSpan> *patSpeech, std::vector<TSpan> *patPause)
    {
        // One copy lasts 2.5 + speech + 1 s. With 3 s of speech the unit is 6.5 s and speech
        // starts at 2.5 and 9.0 s.
        const double dUnit = 3.5 + s_dSpeech;
        for (int u = 0; u < 2; ++u) {
            patSpeech->push_back({u * dUnit + 2.5, s_dSpeech});
        }
        patPause->push_back({2.0, 0.35});
        // Between the two copies lie 1 + 2.5 = 3.5 s, less 0.15 s at each end. With 3 s of speech
        // this pause runs from 5.65 to 8.85 s, and the last one from 12.15 to 12.85 s of 13 s.
        patPause->push_back({2.5 + s_dSpeech + 0.15, 3.2});
        patPause->push_back({dUnit + 2.5 + s_dSpeech + 0.15, 0.7});
    }

    // Static because gtest builds a new fixture object for each test, while the directory and the
    // speech length are set only once.
    static std::string s_strDir;
    static double s_dSpeech;
};
std::string SpeSox::s_strDir;
double SpeSox::s_dSpeech = 0;
}  // namespace

TEST_F(SpeSox, NoiseInPausesDropsWhileSpeechKeepsItsLevel)
{
    ASSERT_GT(s_dSpeech, 1.0) << "espeak-ng and sox are needed (scripts/install-deps)";
    std::vector<TSpan> atSpeech, atPause;
    Spans(&atSpeech, &atPause);
    for (const char *szNoise : {"whitenoise", "pinknoise"}) {
        for (int nRate : {8000, 16000, 32000}) {
            SCOPED_TRACE(std::string(szNoise) + " at " + std::to_string(nRate) + " Hz");
            MakeNoisySpeech(nRate, szNoise);
            const std::vector<int16_t> asIn = ReadRaw("noisy.raw");
            // The mix lasts twice 3.5 s plus speech, so more than 10 s also means that the
            // sentence is longer than 1.5 s. A missing file fails here as well.
            ASSERT_GT(asIn.size(), static_cast<size_t>(nRate * 10));
            const double dPauseIn = Power("noisy.wav", atPause);
            const double dSpeechIn = Power("noisy.wav", atSpeech);
            EXPECT_NEAR(-30, Db(dPauseIn, 1), 2) << "the noise is at -30 dBFS";

            // Starting from the input level makes mode 1 beat the untreated noise. After that each
            // mode must beat the one before, so the modes have to run in rising order.
            double dLastFloor = dPauseIn;
            for (int nMode = 1; nMode <= 4; ++nMode) {
                const std::string strOut = "mode" + std::to_string(nMode) + ".wav";
                WriteWav(Suppress(asIn, nRate, nMode), nRate, strOut);
                const double dFloor = Power(strOut, atPause);
                EXPECT_LT(dFloor, dLastFloor) << "mode " << nMode << " lowers the floor further";
                dLastFloor = dFloor;
                const double dSpeechChange = Db(Power(strOut, atSpeech), dSpeechIn);
                printf("%s %d Hz mode %d: pause noise %+.1f dB, speech %+.1f dB\n", szNoise, nRate, nMode,
                       Db(dFloor, dPauseIn), dSpeechChange);
                // Absolute limits hold for mode 3 alone; the other modes are held only to the
                // falling order of their floors.
                if (nMode == 3) {
                    EXPECT_LE(Db(dFloor, dPauseIn), -10) << "pause noise, mode 3";
                    EXPECT_LT(fabs(dSpeechChange), 3) << "speech level, mode 3";
                }
            }
        }
    }
}

TEST_F(SpeSox, SteadyNoiseFallsAndStaysDown)
{
    for (int nRate : {8000, 16000, 32000}) {
        SCOPED_TRACE(std::to_string(nRate) + " Hz");
        MakeNoise(nRate, "whitenoise", 8, "steady.wav");
        RunTool("sox " + Path("steady.wav") + Raw(nRate) + Path("steady.raw") + " 2>&1");
        const std::vector<int16_t> asIn = ReadRaw("steady.raw");
        ASSERT_EQ(static_cast<size_t>(8 * nRate), asIn.size()) << "sox is needed (scripts/install-deps)";
        WriteWav(Suppress(asIn, nRate, 3), nRate, "steady-out.wav");
        // Twelve windows of half a second, from 2.0 to 7.5 s, are each judged alone, so noise that
        // comes back late cannot hide in an average over the whole file.
        for (double dAt = 2.0; dAt < 8.0; dAt += 0.5) {
            const std::vector<TSpan> at = {{dAt, 0.5}};
            EXPECT_LE(Db(Power("steady-out.wav", at), Power("steady.wav", at)), -10) << "at " << dAt << " s";
        }
    }
}

TEST_F(SpeSox, SilenceStaysSilence)
{
    for (int nRate : {8000, 16000, 32000}) {
        for (int nMode = 0; nMode <= 4; ++nMode) {
            // The input is a plain zeroed vector, not a sox file, and the output must be exactly
            // zero, not merely quiet, in every mode.
            const std::vector<int16_t> asOut = Suppress(std::vector<int16_t>(static_cast<size_t>(3 * nRate), 0),
                                                        nRate, nMode);
            size_t nNonZero = 0;
            for (int16_t s : asOut) {
                nNonZero += s != 0 ? 1 : 0;
            }
            EXPECT_EQ(0u, nNonZero) << nRate << " Hz, mode " << nMode;
        }
    }
}
