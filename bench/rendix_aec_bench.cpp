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

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "audio/processing/aeccore.h"
#include "audio/processing/aecm.h"
#include "benchpaths.h"
#include "benchvs.h"
#include "echopath.h"

namespace {
const int kBlock = 160;

const char *const kszAecBenchFarText =
    "Camera four at the loading bay has lost its signal. Please check the cable and the power supply, then restart "
    "the recorder. The north gate camera shows a delivery van waiting.";

void BM_AecBlock16k(benchmark::State &state)
{
    const std::vector<int16_t> asFar = EchoSpeech(benchpaths::DataDir(), "aec_speech", "en", kszAecBenchFarText, -6);
    const size_t nBlocks = asFar.size() / kBlock;
    if (nBlocks == 0) {
        state.SkipWithError("espeak-ng and sox could not make the speech");
        return;
    }
    const std::vector<int16_t> asNear = EchoRoom(asFar, 320);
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
    state.counters["ours_erle_db"] = EchoErle(asFar, asNear, asOurs, 320, 5 * 16000);
    state.counters["speexdsp_erle_db"] = EchoErle(asFar, asNear, asSpx, 320, 5 * 16000);
    speex_echo_state_destroy(ptSpx);
}

// The whole canceller through its interface, 10 ms frames called as the
// capture stream calls it, beside SpeexDSP's canceller (256 ms filter) with
// its preprocessor's residual-echo suppression. A second voice talks over
// the far end from 6 s on.
void BM_AecmFrame16k(benchmark::State &state)
{
    // The far text twice over, so the double talk ends well before it.
    const std::vector<int16_t> asOnce = EchoSpeech(benchpaths::DataDir(), "aec_speech", "en", kszAecBenchFarText, -6);
    std::vector<int16_t> asFar = asOnce;
    asFar.insert(asFar.end(), asOnce.begin(), asOnce.end());
    const std::vector<int16_t> asTalk = EchoSpeech(
        benchpaths::DataDir(), "aec_talker", "en+f3",
        "Hello, this is the night guard. I can see the van from here, and the driver is walking to the desk now.",
        -6);
    const size_t nTalkFrom = 6 * 16000;
    const size_t nFrames = asFar.size() / kBlock;
    if (asTalk.empty() || nFrames * kBlock < nTalkFrom + asTalk.size()) {
        state.SkipWithError("espeak-ng and sox could not make the speech");
        return;
    }
    const size_t nTalkEnd = nTalkFrom + asTalk.size();
    const std::vector<int16_t> asEcho = EchoRoom(asFar, 320);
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
    state.counters["ours_erle_db"] = EchoErle(asFar, asNear, asOurs, 320, 5 * 16000, nTalkFrom, nTalkEnd);
    state.counters["speexdsp_erle_db"] = EchoErle(asFar, asNear, asSpx, 320, 5 * 16000, nTalkFrom, nTalkEnd);
    state.counters["ours_talker_corr"] = EchoCorrelation(asTalker, asOurs, nTalkFrom, nTalkEnd);
    state.counters["speexdsp_talker_corr"] = EchoCorrelation(asTalker, asSpx, nTalkFrom, nTalkEnd);
    speex_preprocess_state_destroy(ptPre);
    speex_echo_state_destroy(ptEcho);
}
}  // namespace

BENCHMARK(BM_AecBlock16k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AecmFrame16k)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
