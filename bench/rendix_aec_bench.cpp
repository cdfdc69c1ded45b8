// The echo canceller core beside SpeexDSP's echo canceller (100 ms filter,
// 10 ms frames), in one run on the same signals: espeak-ng speech as the far
// end, the near end that speech 20 ms late through a decaying random tail
// at -6 dB. The counters give microseconds of CPU per 10 ms block for each,
// their ratio (above 1: ours is faster), our real-time factor, and the echo
// reduction (ERLE, dB) each reaches over the far-active part after 5 s.
// The second benchmark runs the whole canceller through its interface
// beside SpeexDSP's canceller with residual-echo suppression, with a span
// of double talk.
#include <benchmark/benchmark.h>
#include <math.h>
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "audio/processing/aeccore.h"
#include "audio/processing/aecm.h"
#include "benchpaths.h"
#include "benchvs.h"

namespace {
const int kBlock = 160;

std::vector<int16_t> AecBenchSpeech(const std::string &strName, const std::string &strVoice,
                                    const std::string &strText)
{
    const std::string strDir = benchpaths::DataDir();
    const std::string strWav = strDir + "/" + strName + ".wav";
    const std::string strRaw = strDir + "/" + strName + ".raw";
    const std::string strCmd = "espeak-ng -v " + strVoice + " -s 160 -w '" + strWav + "' '" + strText +
                               "' && sox -R '" + strWav + "' -t raw -r 16000 -b 16 -c 1 -e signed-integer '" +
                               strRaw + "' gain -n -6";
    if (system(strCmd.c_str()) != 0) {
        return {};
    }
    std::ifstream f(strRaw, std::ios::binary);
    const std::vector<char> ach((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int16_t> as(ach.size() / 2);
    for (size_t i = 0; i < as.size(); ++i) {
        as[i] = static_cast<int16_t>(static_cast<uint8_t>(ach[2 * i]) | (static_cast<uint8_t>(ach[2 * i + 1]) << 8));
    }
    return as;
}

const char *const kszAecBenchFarText =
    "Camera four at the loading bay has lost its signal. Please check the cable and the power supply, then restart "
    "the recorder. The north gate camera shows a delivery van waiting.";

std::vector<int16_t> AecBenchEcho(const std::vector<int16_t> &asFar)
{
    std::mt19937 gen(11);
    std::normal_distribution<double> dist(0, 1);
    std::vector<double> adTail(1600);
    double dEnergy = 0;
    for (size_t n = 0; n < adTail.size(); ++n) {
        adTail[n] = dist(gen) * exp(-static_cast<double>(n) / 320.0);
        dEnergy += adTail[n] * adTail[n];
    }
    std::vector<int16_t> as(asFar.size());
    for (size_t n = 0; n < as.size(); ++n) {
        double d = 10 * dist(gen);
        for (size_t t = 0; t < adTail.size() && t + 320 <= n; ++t) {
            d += adTail[t] * sqrt(0.25 / dEnergy) * asFar[n - 320 - t];
        }
        as[n] = static_cast<int16_t>(lround(d > 32767 ? 32767 : d < -32768 ? -32768 : d));
    }
    return as;
}

// ERLE over the 20 ms frames after 5 s whose far end speaks, leaving out
// the frames in [nSkipFrom, nSkipEnd).
double AecBenchErle(const std::vector<int16_t> &asFar, const std::vector<int16_t> &asNear,
                    const std::vector<int16_t> &asOut, size_t nSkipFrom = 0, size_t nSkipEnd = 0)
{
    auto Energy = [](const std::vector<int16_t> &as, size_t n0, size_t nLen) {
        double d = 0;
        for (size_t n = n0; n < n0 + nLen && n < as.size(); ++n) {
            d += static_cast<double>(as[n]) * as[n];
        }
        return d;
    };
    const double dMean = Energy(asFar, 0, asFar.size()) / static_cast<double>(asFar.size()) * 320;
    double dNear = 0, dOut = 0;
    for (size_t n = 5 * 16000; n + 320 <= asOut.size(); n += 320) {
        const bool bSkipped = n + 320 > nSkipFrom && n < nSkipEnd;
        if (!bSkipped && Energy(asFar, n - 320, 320) > 0.3 * dMean) {
            dNear += Energy(asNear, n, 320);
            dOut += Energy(asOut, n, 320);
        }
    }
    return 10 * log10((dNear + 1) / (dOut + 1));
}

// Correlation of y with x delayed by the best lag up to 400 samples, over
// [nFrom, nEnd).
double AecBenchCorrelation(const std::vector<int16_t> &asX, const std::vector<int16_t> &asY, size_t nFrom,
                           size_t nEnd)
{
    double dBest = 0;
    for (size_t nLag = 0; nLag <= 400; ++nLag) {
        double dXY = 0, dXX = 0, dYY = 0;
        for (size_t n = nFrom + nLag; n < nEnd; ++n) {
            const double x = asX[n - nLag], y = asY[n];
            dXY += x * y;
            dXX += x * x;
            dYY += y * y;
        }
        dBest = std::max(dBest, dXY / sqrt(dXX * dYY + 1));
    }
    return dBest;
}

void BM_AecBlock16k(benchmark::State &state)
{
    const std::vector<int16_t> asFar = AecBenchSpeech("aec_speech", "en", kszAecBenchFarText);
    const size_t nBlocks = asFar.size() / kBlock;
    if (nBlocks == 0) {
        state.SkipWithError("espeak-ng and sox could not make the speech");
        return;
    }
    const std::vector<int16_t> asNear = AecBenchEcho(asFar);
    std::unique_ptr<TAecCore> pCore(new TAecCore);
    std::vector<int16_t> asOurs(asNear.size()), asSpx(asNear.size());
    SpeexEchoState *ptSpx = speex_echo_state_init(kBlock, 1600);
    int nRate = 16000;
    speex_echo_ctl(ptSpx, SPEEX_ECHO_SET_SAMPLING_RATE, &nRate);
    auto Ours = [&] {
        AecCoreInit(pCore.get());
        int16_t sRestart = 0;
        for (size_t i = 0; i + AEC_SUB_BLOCK <= nBlocks * kBlock; i += AEC_SUB_BLOCK) {
            int16_t sDelay = AEC_NO_DELAY;
            AecCoreProcess(pCore.get(), &asFar[i], &asNear[i], &asOurs[i], &sDelay, &sRestart);
        }
    };
    auto Ref = [&] {
        speex_echo_state_reset(ptSpx);
        for (size_t b = 0; b < nBlocks; ++b) {
            speex_echo_cancellation(ptSpx, &asNear[b * kBlock], &asFar[b * kBlock], &asSpx[b * kBlock]);
        }
    };
    benchvs::RunBeside(state, static_cast<double>(nBlocks), "blocks", "speexdsp", 1.0, Ours, Ref, benchvs::CpuNow, 1);
    state.counters["ours_us_per_block"] = 1e6 / state.counters["ours_blocks"];
    state.counters["speexdsp_us_per_block"] = 1e6 / state.counters["speexdsp_blocks"];
    state.counters["ours_real_time_factor"] = 10000.0 / state.counters["ours_us_per_block"];
    state.counters["ours_erle_db"] = AecBenchErle(asFar, asNear, asOurs);
    state.counters["speexdsp_erle_db"] = AecBenchErle(asFar, asNear, asSpx);
    speex_echo_state_destroy(ptSpx);
}

// The whole canceller through its interface, 10 ms frames called as the
// capture stream calls it, beside SpeexDSP's canceller (256 ms filter) with
// its preprocessor's residual-echo suppression. A second voice talks over
// the far end from 6 s on.
void BM_AecmFrame16k(benchmark::State &state)
{
    // The far text twice over, so the double talk ends well before it.
    const std::vector<int16_t> asOnce = AecBenchSpeech("aec_speech", "en", kszAecBenchFarText);
    std::vector<int16_t> asFar = asOnce;
    asFar.insert(asFar.end(), asOnce.begin(), asOnce.end());
    const std::vector<int16_t> asTalk = AecBenchSpeech(
        "aec_talker", "en+f3",
        "Hello, this is the night guard. I can see the van from here, and the driver is walking to the desk now.");
    const size_t nTalkFrom = 6 * 16000;
    const size_t nFrames = asFar.size() / kBlock;
    if (asTalk.empty() || nFrames * kBlock < nTalkFrom + asTalk.size()) {
        state.SkipWithError("espeak-ng and sox could not make the speech");
        return;
    }
    const size_t nTalkEnd = nTalkFrom + asTalk.size();
    const std::vector<int16_t> asEcho = AecBenchEcho(asFar);
    std::vector<int16_t> asTalker(asEcho.size(), 0), asNear = asEcho;
    for (size_t n = 0; n < asTalk.size(); ++n) {
        asTalker[nTalkFrom + n] = asTalk[n];
        asNear[nTalkFrom + n] = static_cast<int16_t>(
            std::max(-32768, std::min(32767, static_cast<int>(asNear[nTalkFrom + n]) + asTalk[n])));
    }
    std::vector<int16_t> asOurs(nFrames * kBlock), asSpx(nFrames * kBlock);
    int nRate = 16000;
    SpeexEchoState *ptEcho = speex_echo_state_init(kBlock, 4096);
    speex_echo_ctl(ptEcho, SPEEX_ECHO_SET_SAMPLING_RATE, &nRate);
    SpeexPreprocessState *ptPre = speex_preprocess_state_init(kBlock, nRate);
    speex_preprocess_ctl(ptPre, SPEEX_PREPROCESS_SET_ECHO_STATE, ptEcho);
    bool bFailed = false;
    auto Ours = [&] {
        TAecmStatus tStatus = {};
        TAecmParam tParam = {10, 10, AECM_RATE_KHZ, &tStatus};
        TAecm *pt = nullptr;
        int nMem = 0;
        if (AecmOpen(&pt, &tParam, &nMem) != 0) {
            bFailed = true;
            return;
        }
        tStatus = {1, 0, 0, 0, 0, 0, 0, 1};
        bFailed = bFailed || AecmSetStatus(pt, &tParam) != 0;
        for (size_t i = 0; i < nFrames; ++i) {
            TAecmPlaySig tSig = {&asFar[i * kBlock], 4 * 2 * kBlock, 0, 0, 0};
            TAecmFrame tFrame = {&asNear[i * kBlock], 4 * 2 * kBlock, &asOurs[i * kBlock]};
            bFailed = bFailed || AecmPlaySigSet(pt, &tSig) != 0 || AecmProcess(pt, &tFrame) != 0;
        }
        AecmClose(pt);
    };
    auto Ref = [&] {
        speex_echo_state_reset(ptEcho);
        for (size_t i = 0; i < nFrames; ++i) {
            speex_echo_cancellation(ptEcho, &asNear[i * kBlock], &asFar[i * kBlock], &asSpx[i * kBlock]);
            speex_preprocess_run(ptPre, &asSpx[i * kBlock]);
        }
    };
    benchvs::RunBeside(state, static_cast<double>(nFrames), "frames", "speexdsp", 1.0, Ours, Ref, benchvs::CpuNow, 1);
    if (bFailed) {
        state.SkipWithError("the echo canceller failed");
    }
    state.counters["ours_ns_per_frame"] = 1e9 / state.counters["ours_frames"];
    state.counters["speexdsp_ns_per_frame"] = 1e9 / state.counters["speexdsp_frames"];
    state.counters["ours_erle_db"] = AecBenchErle(asFar, asNear, asOurs, nTalkFrom, nTalkEnd);
    state.counters["speexdsp_erle_db"] = AecBenchErle(asFar, asNear, asSpx, nTalkFrom, nTalkEnd);
    state.counters["ours_talker_corr"] = AecBenchCorrelation(asTalker, asOurs, nTalkFrom, nTalkEnd);
    state.counters["speexdsp_talker_corr"] = AecBenchCorrelation(asTalker, asSpx, nTalkFrom, nTalkEnd);
    speex_preprocess_state_destroy(ptPre);
    speex_echo_state_destroy(ptEcho);
}
}  // namespace

BENCHMARK(BM_AecBlock16k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AecmFrame16k)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
