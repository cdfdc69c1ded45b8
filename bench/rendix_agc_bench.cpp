// The gain control beside SpeexDSP's automatic gain control (its
// preprocessor with the gain control on and the denoiser and dereverberation
// off; its voice detector is off by default), in one run on the same speech: espeak-ng speech at
// -30 dBFS, made once by espeak-ng and sox, in 10 ms blocks at 16 and 32 kHz.
// The counters give microseconds of CPU per block for each, their ratio
// (above 1: ours is faster), and the heap calls made by our instance in its
// open and after it, over the whole clip (there must be none after).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <speex/speex_preprocess.h>

#include <atomic>
#include <string>
#include <vector>

#include "audio/processing/agc.h"
#include "benchspeech.h"
#include "benchvs.h"

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
}

namespace {
// Heap calls while counting is on (the instance's arena comes from malloc).
std::atomic<bool> s_bCountHeap{false};
std::atomic<long> s_nHeapCalls{0};

void AgcBenchCount()
{
    if (s_bCountHeap.load(std::memory_order_relaxed)) {
        s_nHeapCalls++;
    }
}
}  // namespace

extern "C" void *malloc(size_t n)
{
    AgcBenchCount();
    return __libc_malloc(n);
}

extern "C" void *calloc(size_t n, size_t nSize)
{
    AgcBenchCount();
    return __libc_calloc(n, nSize);
}

extern "C" void *realloc(void *p, size_t n)
{
    AgcBenchCount();
    return __libc_realloc(p, n);
}

namespace {
std::vector<int16_t> AgcBenchSpeech(int nRate)
{
    return BenchSpeech("agc_speech",
                       "The quick brown fox jumps over the lazy dog. Please check the camera at the north gate, and "
                       "call the operator when the recording stops. Five, four, three, two, one.",
                       150, nRate, -30);
}

void AgcBenchBlocks(benchmark::State &state, int nRate)
{
    const std::vector<int16_t> asIn = AgcBenchSpeech(nRate);
    const int nBlock = nRate / 100;
    const size_t nBlocks = asIn.size() / static_cast<size_t>(nBlock);
    if (nBlocks == 0) {
        state.SkipWithError("espeak-ng and sox could not make the speech");
        return;
    }
    TAgcParam tParam = {sizeof(TAgcParam), nBlock, nRate, 16, 1, 3, 0};
    TAgc *ptAgc = nullptr;
    int nMem = 0;
    // The counter is live: the open itself takes the arena from the heap.
    s_nHeapCalls = 0;
    s_bCountHeap = true;
    const int nOpen = AgcOpen(&ptAgc, &tParam, &nMem);
    s_bCountHeap = false;
    const long nHeapInOpen = s_nHeapCalls.load();
    if (nOpen != 0) {
        state.SkipWithError("AgcOpen failed");
        return;
    }
    SpeexPreprocessState *ptSpx = speex_preprocess_state_init(nBlock, nRate);
    int nOff = 0;
    int nOn = 1;
    float fLevel = 8000.0f;
    speex_preprocess_ctl(ptSpx, SPEEX_PREPROCESS_SET_DENOISE, &nOff);
    speex_preprocess_ctl(ptSpx, SPEEX_PREPROCESS_SET_DEREVERB, &nOff);
    speex_preprocess_ctl(ptSpx, SPEEX_PREPROCESS_SET_AGC, &nOn);
    speex_preprocess_ctl(ptSpx, SPEEX_PREPROCESS_SET_AGC_LEVEL, &fLevel);

    std::vector<int16_t> asOut(static_cast<size_t>(nBlock));
    std::vector<int16_t> asSpx(static_cast<size_t>(nBlock));
    int nFailed = 0;
    auto Ours = [&] {
        for (size_t b = 0; b < nBlocks; ++b) {
            TAgcFrame tFrame = {sizeof(TAgcFrame), &asIn[b * static_cast<size_t>(nBlock)], 0, asOut.data(), 0, 0};
            TAgcResult tRes = {};
            nFailed += AgcProcess(ptAgc, &tFrame, &tRes) != 0;
        }
    };
    auto Ref = [&] {
        for (size_t b = 0; b < nBlocks; ++b) {
            std::copy(asIn.begin() + static_cast<long>(b) * nBlock, asIn.begin() + static_cast<long>(b + 1) * nBlock,
                      asSpx.begin());
            speex_preprocess_run(ptSpx, asSpx.data());
        }
    };
    // One untimed pass of ours with the heap counter on.
    s_nHeapCalls = 0;
    s_bCountHeap = true;
    Ours();
    s_bCountHeap = false;
    const long nHeapAfterOpen = s_nHeapCalls.load();

    benchvs::RunBeside(state, static_cast<double>(nBlocks), "blocks", "speexdsp", 1.0, Ours, Ref, benchvs::CpuNow, 2);
    state.counters["ours_us_per_block"] = 1e6 / state.counters["ours_blocks"];
    state.counters["speexdsp_us_per_block"] = 1e6 / state.counters["speexdsp_blocks"];
    state.counters["heap_calls_in_open"] = static_cast<double>(nHeapInOpen);
    state.counters["heap_calls_after_open"] = static_cast<double>(nHeapAfterOpen);
    state.counters["failed_blocks"] = nFailed;
    speex_preprocess_state_destroy(ptSpx);
    AgcClose(ptAgc);
}

void BM_AgcBlock16k(benchmark::State &state)
{
    AgcBenchBlocks(state, 16000);
}

void BM_AgcBlock32k(benchmark::State &state)
{
    AgcBenchBlocks(state, 32000);
}
}  // namespace

BENCHMARK(BM_AgcBlock16k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgcBlock32k)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
