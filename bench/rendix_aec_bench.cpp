// The echo canceller core beside SpeexDSP's echo canceller (100 ms filter,
// 10 ms frames), in one run on the same signals: espeak-ng speech as the far
// end, the near end that speech 20 ms late through a decaying random tail
// at -6 dB. The counters give microseconds of CPU per 10 ms block for each,
// their ratio (above 1: ours is faster), our real-time factor, and the echo
// reduction (ERLE, dB) each reaches over the far-active part after 5 s.
#include <benchmark/benchmark.h>
#include <math.h>
#include <speex/speex_echo.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/processing/aeccore.h"
#include "benchspeech.h"
#include "benchvs.h"
#include "echopath.h"

namespace {
const int kBlock = 160;

std::vector<int16_t> AecBenchSpeech()
{
    return BenchSpeech("aec_speech",
                       "Camera four at the loading bay has lost its signal. Please check the cable and the power "
                       "supply, then restart the recorder. The north gate camera shows a delivery van waiting.",
                       160, 16000, -6);
}

double AecBenchErle(const std::vector<int16_t> &asFar, const std::vector<int16_t> &asNear,
                    const std::vector<int16_t> &asOut)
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
        if (Energy(asFar, n - 320, 320) > 0.3 * dMean) {
            dNear += Energy(asNear, n, 320);
            dOut += Energy(asOut, n, 320);
        }
    }
    return 10 * log10((dNear + 1) / (dOut + 1));
}

void BM_AecBlock16k(benchmark::State &state)
{
    const std::vector<int16_t> asFar = AecBenchSpeech();
    const size_t nBlocks = asFar.size() / kBlock;
    if (nBlocks == 0) {
        state.SkipWithError("espeak-ng and sox could not make the speech");
        return;
    }
    const std::vector<int16_t> asNear = EchoPath(asFar);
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
}  // namespace

BENCHMARK(BM_AecBlock16k)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
