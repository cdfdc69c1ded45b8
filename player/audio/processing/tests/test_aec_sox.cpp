// The echo canceller core on a synthetic echo path: espeak-ng speech as the
// far end, the near end that speech through a 20 ms bulk delay and a
// decaying random tail, plus low noise and, for double talk, a second voice.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/processing/aeccore.h"
#include "echopath.h"
#include "pcmfile.h"
#include "toolrun.h"

namespace {
// Measures how much echo the canceller removes and how much of a near talker survives it. The
// suite synthesises both voices and the echo once, and the tests share these signals without
// changing them. Each run goes through Cancel, which starts a fresh core, so no test depends on
// what another left behind. The two quality tests then judge the output from kSettle on, by energy
// ratio or by correlation; the last one only compares two runs over the first 3 s.
const int kRate = 16000;
const size_t kBulk = 320; // 20 ms
const size_t kSettle = 5 * kRate;

class AecSox : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array.
        char achDir[] = "/tmp/rdxaec.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(achDir));
        // Speech builds its paths from s_strDir, so the directory must be set before the first
        // call.
        s_strDir = achDir;
        s_asFar = Speech("far", "en",
                         "Camera four at the loading bay has lost its signal. Please check the cable and the power "
                         "supply, then restart the recorder. The north gate camera shows a delivery van waiting. "
                         "Open the barrier when the driver has signed in at the desk.",
                         -6);
        s_asTalker = Speech("near", "en+f3",
                            "Hello, this is the night guard. I can see the van from here, and the driver is walking "
                            "to the desk now. I will call you back when the barrier is open.",
                            -6);
        s_asEcho = EchoPath(s_asFar);
    }
    static void TearDownTestSuite() { RunTool("rm -rf '" + s_strDir + "'"); }

    // espeak-ng writes a WAV file at its own rate; sox turns it into headerless 16 kHz mono and
    // normalises the peak to nPeakDb below full scale. -R keeps sox's dither the same from run to
    // run. The text goes to the shell in single quotes, so it must not contain an apostrophe.
    static std::vector<int16_t> Speech(const std::string &strName, const std::string &strVoice,
                                       const std::string &strText, int nPeakDb)
    {
        const std::string strWav = s_strDir + "/" + strName + ".wav";
        const std::string strRaw = s_strDir + "/" + strName + ".raw";
        RunTool("espeak-ng -v " + strVoice + " -s 160 -w '" + strWav + "' '" + strText + "' 2>&1");
        RunTool("sox -R '" + strWav + "' -t raw -r 16000 -b 16 -c 1 -e signed-integer '" + strRaw + "' gain -n " +
                std::to_string(nPeakDb) + " 2>&1");
        return ReadPcm(strRaw);
    }

    // The core over the whole signal; the delay values it gave, and whether
    // one came while the convergence counter was 1000 or less.
    static std::vector<int16_t> Cancel(const std::vector<int16_t> &asFar, const std::vector<int16_t> &asNear,
                                       std::vector<int16_t> *pnDelays, bool *pbEarly)
    {
        std::unique_ptr<TAecCore> p(new TAecCore);
        AecCoreInit(p.get());
        std::vector<int16_t> asOut(asNear.size());
        int16_t sRestart = 0;
        *pbEarly = false;
        // Only the near length bounds the loop, so the far signal must be at least as long. A last
        // piece shorter than a sub-block is not processed and stays zero in the output.
        for (size_t i = 0; i + AEC_SUB_BLOCK <= asNear.size(); i += AEC_SUB_BLOCK) {
            // Reset before each call, so that any other value afterwards was delivered by this
            // call.
            int16_t sDelay = AEC_NO_DELAY;
            AecCoreProcess(p.get(), &asFar[i], &asNear[i], &asOut[i], &sDelay, &sRestart);
            if (sDelay != AEC_NO_DELAY) {
                pnDelays->push_back(sDelay);
                *pbEarly = *pbEarly || p->sConvCount <= 1000;
            }
        }
        return asOut;
    }

    static std::string s_strDir;
    static std::vector<int16_t> s_asFar;
    static std::vector<int16_t> s_asTalker;
    static std::vector<int16_t> s_asEcho;
};

std::string AecSox::s_strDir;
std::vector<int16_t> AecSox::s_asFar;
std::vector<int16_t> AecSox::s_asTalker;
std::vector<int16_t> AecSox::s_asEcho;

double Energy(const std::vector<int16_t> &as, size_t nFrom, size_t nLen)
{
    double d = 0;
    for (size_t n = nFrom; n < nFrom + nLen && n < as.size(); ++n) {
        d += static_cast<double>(as[n]) * as[n];
    }
    return d;
}
// Correlation of y with x delayed by the lag that fits best (the bank's
// delay lies within 400 samples), over [nFrom, nEnd).
double BestCorrelation(const std::vector<int16_t> &asX, const std::vector<int16_t> &asY, size_t nFrom, size_t nEnd)
{
    // Starting from 0 means that a signal which only correlates negatively scores 0.
    double dBest = 0;
    for (size_t nLag = 0; nLag <= 400; ++nLag) {
        double dXY = 0, dXX = 0, dYY = 0;
        // Starting at nFrom + nLag makes x begin at nFrom for every lag, so nothing before the
        // range is read.
        for (size_t n = nFrom + nLag; n < nEnd; ++n) {
            const double x = asX[n - nLag], y = asY[n];
            dXY += x * y;
            dXX += x * x;
            dYY += y * y;
        }
        // The added 1 avoids 0 / 0 when either signal is silent.
        dBest = std::max(dBest, dXY / sqrt(dXX * dYY + 1));
    }
    return dBest;
}
}  // namespace

TEST_F(AecSox, EchoIsCancelledAndTheDelayFound)
{
    // Five seconds to settle and three to measure: more than 128000 samples.
    ASSERT_GT(s_asFar.size(), kSettle + 3 * kRate) << "espeak-ng or sox gave too little speech";
    std::vector<int16_t> anDelays;
    bool bEarly = false;
    const std::vector<int16_t> asOut = Cancel(s_asFar, s_asEcho, &anDelays, &bEarly);
    ASSERT_TRUE(WriteWavMono(s_strDir + "/out.wav", asOut, kRate));

    // ERLE over the 20 ms frames after the first 5 s where the far end speaks.
    const size_t nFrame = 320;
    const double dFarMean = Energy(s_asFar, 0, s_asFar.size()) / static_cast<double>(s_asFar.size()) * nFrame;
    double dNear = 0, dOut = 0;
    for (size_t n = kSettle; n + nFrame <= asOut.size(); n += nFrame) {
        // The echo trails the far end by kBulk, so the far frame is taken 320 samples earlier.
        // Frames below 0.3 of the mean far energy are pauses, where the near signal is mostly
        // noise and would blur the ratio.
        if (Energy(s_asFar, n - kBulk, nFrame) > 0.3 * dFarMean) {
            dNear += Energy(s_asEcho, n, nFrame);
            dOut += Energy(asOut, n, nFrame);
        }
    }
    ASSERT_GT(dNear, 0.0);
    // 15 dB means the output holds about 1/32 of the echo's energy.
    const double dErle = 10 * log10(dNear / (dOut + 1));
    RecordProperty("erle_db", std::to_string(dErle));
    EXPECT_GE(dErle, 15.0);

    EXPECT_FALSE(bEarly) << "a delay value before the filters had converged";
    ASSERT_GE(anDelays.size(), 10u);
    int nTwo = 0;
    // Only the second half of the values is judged, which leaves out those from early convergence.
    // 20 ms is 2.5 units of 8 ms and truncates to 2.
    const size_t nLast = anDelays.size() / 2;
    for (size_t i = nLast; i < anDelays.size(); ++i) {
        nTwo += anDelays[i] == 2;
    }
    EXPECT_GE(nTwo, static_cast<int>(0.9 * static_cast<double>(anDelays.size() - nLast)))
        << "the later delay values settle at 20 ms in 8 ms units";
}

TEST_F(AecSox, DoubleTalkKeepsTheNearTalker)
{
    // The second voice starts once the filters have settled.
    std::vector<int16_t> asNear = s_asEcho;
    // The talker is kept on the same time line as the near signal, with zeros before kSettle, so
    // both can be correlated over the same range.
    std::vector<int16_t> asTalker(asNear.size(), 0);
    for (size_t n = 0; n < s_asTalker.size() && kSettle + n < asNear.size(); ++n) {
        asTalker[kSettle + n] = s_asTalker[n];
        asNear[kSettle + n] = static_cast<int16_t>(asNear[kSettle + n] + s_asTalker[n]);
    }
    std::vector<int16_t> anDelays;
    bool bEarly = false;
    const std::vector<int16_t> asOut = Cancel(s_asFar, asNear, &anDelays, &bEarly);
    ASSERT_TRUE(WriteWavMono(s_strDir + "/doubletalk.wav", asOut, kRate));

    const size_t nEnd = std::min(asOut.size(), kSettle + s_asTalker.size());
    const double dKept = BestCorrelation(asTalker, asOut, kSettle, nEnd);
    RecordProperty("talker_correlation", std::to_string(dKept));
    // The suppressor takes some of the talker while the far end speaks too
    // (0.68 on these voices); alone, it passes nearly all of it.
    EXPECT_GE(dKept, 0.65);
    std::vector<int16_t> anNone;
    // The silent far end has the near signal's length because Cancel indexes both alike.
    const std::vector<int16_t> asAlone = Cancel(std::vector<int16_t>(asNear.size(), 0), asTalker, &anNone, &bEarly);
    EXPECT_GE(BestCorrelation(asTalker, asAlone, kSettle, nEnd), 0.95);
}

TEST_F(AecSox, TwoRunsGiveTheSameOutput)
{
    std::vector<int16_t> an1, an2;
    bool b = false;
    const size_t nLen = std::min<size_t>(s_asFar.size(), 3 * kRate);
    const std::vector<int16_t> asFar(s_asFar.begin(), s_asFar.begin() + static_cast<long>(nLen));
    const std::vector<int16_t> asNear(s_asEcho.begin(), s_asEcho.begin() + static_cast<long>(nLen));
    // Both the samples and the delay values must repeat exactly, so any state shared between cores
    // or left uninitialised could show up here.
    EXPECT_EQ(Cancel(asFar, asNear, &an1, &b), Cancel(asFar, asNear, &an2, &b));
    EXPECT_EQ(an1, an2);
}
