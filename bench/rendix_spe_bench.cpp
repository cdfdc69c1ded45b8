// The noise suppressor (mode 3, 10 ms frames) beside SpeexDSP's preprocessor
// denoiser (its default -15 dB suppression, nothing else on) on the same
// noisy speech in one run, at 8000, 16000 and 32000 Hz: espeak-ng speech
// made by sox, white noise at -30 dBFS RMS added here. The counters give the
// CPU time per 10 ms block of each, how far each lowers the noise in the
// speech pauses after the first 2 s and how much each changes the speech
// segments' level, and the heap calls each makes after its open.
#include <benchmark/benchmark.h>
#include <math.h>
#include <speex/speex_preprocess.h>
#include <stdlib.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "audio/processing/spe.h"
#include "benchheapcalls.h"
#include "benchpaths.h"
#include "benchvs.h"

namespace {
struct TSpeBenchClip {
    std::vector<int16_t> asClean;
    std::vector<int16_t> asNoisy;
    bool bOk = false;
};

// Twice the sentence, 2.5 s of lead and 1 s after each, made once by
// espeak-ng and sox; the noise is added here with a fixed seed.
TSpeBenchClip SpeBenchClip(int nRate)
{
    TSpeBenchClip t;
    const std::string strDir = benchpaths::DataDir();
    const std::string strRaw = strDir + "/spe_speech_" + std::to_string(nRate) + ".raw";
    const std::string strCmd = "espeak-ng -w '" + strDir + "/spe_speech.wav' "
                               "'The quick brown fox jumps over the lazy dog near the river bank.' && "
                               "sox '" + strDir + "/spe_speech.wav' -D -r " + std::to_string(nRate) +
                               " -b 16 -c 1 -e signed-integer -t raw '" + strRaw +
                               "' silence 1 0.05 0.5% reverse silence 1 0.05 0.5% reverse norm -2 "
                               "pad 2.5 1 repeat 1";
    if (system(strCmd.c_str()) != 0) {
        return t;
    }
    std::ifstream f(strRaw, std::ios::binary);
    const std::vector<char> ach((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    t.asClean.resize(ach.size() / 2);
    for (size_t i = 0; i < t.asClean.size(); ++i) {
        t.asClean[i] = static_cast<int16_t>(static_cast<uint8_t>(ach[2 * i]) |
                                            (static_cast<uint8_t>(ach[2 * i + 1]) << 8));
    }
    std::mt19937 tGen(3);
    std::normal_distribution<double> tNoise(0, 32768 * pow(10, -1.5));
    t.asNoisy.resize(t.asClean.size());
    for (size_t i = 0; i < t.asClean.size(); ++i) {
        const double d = t.asClean[i] + tNoise(tGen);
        t.asNoisy[i] = static_cast<int16_t>(d > 32767 ? 32767 : d < -32768 ? -32768 : d);
    }
    t.bOk = t.asClean.size() > static_cast<size_t>(10 * nRate);
    return t;
}

// Pause and speech power of the output beside the input's, by 10 ms blocks:
// pauses are blocks 150 ms or more from any speech after the first 2 s,
// speech blocks those whose clean signal is above -50 dBFS.
struct TSpeBenchLevels {
    double dNoiseDb = 0;
    double dSpeechDb = 0;
};

TSpeBenchLevels SpeBenchLevels(const TSpeBenchClip &tClip, const std::vector<int16_t> &asOut, int nRate)
{
    const size_t nB = static_cast<size_t>(nRate / 100);
    const size_t nBlocks = asOut.size() / nB;
    std::vector<double> adClean(nBlocks), adIn(nBlocks), adOut(nBlocks);
    for (size_t b = 0; b < nBlocks; ++b) {
        for (size_t i = b * nB; i < (b + 1) * nB; ++i) {
            adClean[b] += static_cast<double>(tClip.asClean[i]) * tClip.asClean[i];
            adIn[b] += static_cast<double>(tClip.asNoisy[i]) * tClip.asNoisy[i];
            adOut[b] += static_cast<double>(asOut[i]) * asOut[i];
        }
    }
    const double dSpeechFloor = static_cast<double>(nB) * pow(32768 * pow(10, -2.5), 2);
    double dPauseIn = 0, dPauseOut = 0, dSpeechIn = 0, dSpeechOut = 0;
    for (size_t b = 200; b < nBlocks; ++b) {
        bool bQuiet = true;
        for (size_t k = b >= 15 ? b - 15 : 0; k < nBlocks && k <= b + 15; ++k) {
            bQuiet = bQuiet && adClean[k] == 0;
        }
        if (bQuiet) {
            dPauseIn += adIn[b];
            dPauseOut += adOut[b];
        } else if (adClean[b] > dSpeechFloor) {
            dSpeechIn += adIn[b];
            dSpeechOut += adOut[b];
        }
    }
    return {10 * log10(dPauseOut / dPauseIn), 10 * log10(dSpeechOut / dSpeechIn)};
}

class CSpeBenchOurs {
public:
    explicit CSpeBenchOurs(int nRate) : m_nF(nRate / 100)
    {
        const TSpeParam tParam = {sizeof(TSpeParam), m_nF, nRate, 16, 1, 0};
        int nReserved = 0;
        m_bOk = SpeOpen(&m_pt, &tParam, &nReserved) == 0;
    }
    ~CSpeBenchOurs()
    {
        if (m_bOk) {
            SpeClose(m_pt);
        }
    }
    bool Ok() const { return m_bOk; }
    void Run(const std::vector<int16_t> &asIn, std::vector<int16_t> *pasOut)
    {
        for (size_t nAt = 0; nAt + static_cast<size_t>(m_nF) <= asIn.size(); nAt += static_cast<size_t>(m_nF)) {
            TSpeFrame tFrame = {sizeof(TSpeFrame), &asIn[nAt], 2 * m_nF, &(*pasOut)[nAt], 2 * m_nF, 3, 0};
            TSpeResult tResult = {sizeof(TSpeResult), 0};
            m_nFailed += SpeProcess(m_pt, &tFrame, &tResult) != 0;
        }
    }
    int Failed() const { return m_nFailed; }

private:
    int m_nF;
    TSpe *m_pt = nullptr;
    bool m_bOk = false;
    int m_nFailed = 0;
};

class CSpeBenchSpeex {
public:
    explicit CSpeBenchSpeex(int nRate) : m_nF(nRate / 100), m_pt(speex_preprocess_state_init(m_nF, nRate))
    {
        int nOn = 1;
        speex_preprocess_ctl(m_pt, SPEEX_PREPROCESS_SET_DENOISE, &nOn);
    }
    ~CSpeBenchSpeex() { speex_preprocess_state_destroy(m_pt); }
    void Run(const std::vector<int16_t> &asIn, std::vector<int16_t> *pasOut)
    {
        *pasOut = asIn;
        for (size_t nAt = 0; nAt + static_cast<size_t>(m_nF) <= asIn.size(); nAt += static_cast<size_t>(m_nF)) {
            speex_preprocess_run(m_pt, &(*pasOut)[nAt]);
        }
    }

private:
    int m_nF;
    SpeexPreprocessState *m_pt;
};

void BM_SpeBeside(benchmark::State &state)
{
    const int nRate = static_cast<int>(state.range(0));
    const TSpeBenchClip tClip = SpeBenchClip(nRate);
    if (!tClip.bOk) {
        state.SkipWithError("espeak-ng and sox could not make the speech");
        return;
    }
    const double dBlocks = static_cast<double>(tClip.asNoisy.size() / static_cast<size_t>(nRate / 100));
    std::vector<int16_t> asOurs(tClip.asNoisy.size()), asRef(tClip.asNoisy.size());

    // Levels and heap calls from fresh instances over the clip once.
    long nOursHeap = 0, nRefHeap = 0;
    TSpeBenchLevels tOursLevels, tRefLevels;
    long nOursOpenHeap = 0;
    {
        const long nBeforeOpen = g_nHeapCalls.load();
        CSpeBenchOurs tOurs(nRate);
        nOursOpenHeap = g_nHeapCalls.load() - nBeforeOpen;
        if (!tOurs.Ok()) {
            state.SkipWithError("SpeOpen failed");
            return;
        }
        const long n0 = g_nHeapCalls.load();
        tOurs.Run(tClip.asNoisy, &asOurs);
        nOursHeap = g_nHeapCalls.load() - n0;
        tOursLevels = SpeBenchLevels(tClip, asOurs, nRate);
        CSpeBenchSpeex tRef(nRate);
        const long n1 = g_nHeapCalls.load();
        tRef.Run(tClip.asNoisy, &asRef);
        nRefHeap = g_nHeapCalls.load() - n1;
        tRefLevels = SpeBenchLevels(tClip, asRef, nRate);
    }

    CSpeBenchOurs tOurs(nRate);
    CSpeBenchSpeex tRef(nRate);
    benchvs::RunBeside(
        state, dBlocks, "blocks_per_s", "speexdsp", 1.0, [&] { tOurs.Run(tClip.asNoisy, &asOurs); },
        [&] { tRef.Run(tClip.asNoisy, &asRef); }, benchvs::CpuNow, 1);
    state.counters["ours_us_per_block"] = 1e6 / state.counters["ours_blocks_per_s"];
    state.counters["speexdsp_us_per_block"] = 1e6 / state.counters["speexdsp_blocks_per_s"];
    state.counters["ours_noise_dB"] = tOursLevels.dNoiseDb;
    state.counters["speexdsp_noise_dB"] = tRefLevels.dNoiseDb;
    state.counters["ours_speech_dB"] = tOursLevels.dSpeechDb;
    state.counters["speexdsp_speech_dB"] = tRefLevels.dSpeechDb;
    state.counters["ours_heap_calls_at_open"] = static_cast<double>(nOursOpenHeap);  // shows the count works
    state.counters["ours_heap_calls_after_open"] = static_cast<double>(nOursHeap);
    state.counters["speexdsp_heap_calls_after_init"] = static_cast<double>(nRefHeap);
    state.counters["ours_failed_frames"] = tOurs.Failed();
}
}  // namespace

BENCHMARK(BM_SpeBeside)->Arg(8000)->Arg(16000)->Arg(32000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
