// The capture stream's whole chain at 16 kHz mono, every step on (levels,
// echo cancellation, noise suppression, gain control, resampling to 8 kHz
// and G.711 A-law), run by its capture thread as fast as a device can hand
// out 10 ms frames, beside SpeexDSP's echo canceller and preprocessor
// (denoise and AGC) on the same capture and reference in the same run. The
// device hands out espeak-ng speech through a synthetic room as capture and
// the speech itself as reference, as the file back-end's input and loopback
// would, without its clock. The counters give CPU microseconds per 10 ms of
// each, their ratio (above 1: ours is faster), and the heap calls of the
// process while our chain ran its frames after the first 20 (the instances
// are open by then).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>
#include <string.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/capture/acstream.h"
#include "audio/encode/vxaeapi.h"
#include "benchheapcalls.h"
#include "benchpaths.h"
#include "benchvs.h"
#include "echopath.h"
#include "rdxdllmanage.h"
#include "rdxlog.h"

namespace {
const size_t kBlock = 160;
const int kSettleFrames = 20;

// Hands out the next 10 ms of capture and reference on every call, then
// says the run is over.
class CChainDevice : public CBaseAudioCapture {
public:
    CChainDevice(const std::vector<int16_t> &asCap, const std::vector<int16_t> &asRef) : m_asCap(asCap), m_asRef(asRef)
    {
    }
    int Close() override { return 0; }
    int CaptureAFrame(TACapFrame *ptCap, TACapFrame *ptRef) override
    {
        if (m_nFrame == kSettleFrames) {
            m_nHeapAtSettle = g_nHeapCalls.load();
        }
        if ((m_nFrame + 1) * kBlock > m_asCap.size()) {
            if (!m_bDone) {
                m_nHeapAfter = g_nHeapCalls.load() - m_nHeapAtSettle;
                std::lock_guard<std::mutex> tGuard(m_tLock);
                m_bDone = true;
                m_tDone.notify_all();
            }
            return AC_ERR_NOT_ENOUGH;
        }
        Put(ptCap, &m_asCap[m_nFrame * kBlock]);
        Put(ptRef, &m_asRef[m_nFrame * kBlock]);
        m_nFrame++;
        return 0;
    }
    void Wait()
    {
        std::unique_lock<std::mutex> tGuard(m_tLock);
        m_tDone.wait(tGuard, [this] { return m_bDone; });
    }
    long HeapCallsAfterSettle() const { return m_nHeapAfter; }

private:
    static void Put(TACapFrame *pt, const int16_t *ps)
    {
        pt->dwSampleRate = 16000;
        pt->wChannels = 1;
        pt->wBitWidth = 16;
        memcpy(pt->abyBuffer + pt->dwLength, ps, kBlock * 2);
        pt->dwLength += kBlock * 2;
    }
    const std::vector<int16_t> &m_asCap;
    const std::vector<int16_t> &m_asRef;
    size_t m_nFrame = 0;
    long m_nHeapAtSettle = 0;
    long m_nHeapAfter = 0;
    std::mutex m_tLock;
    std::condition_variable m_tDone;
    bool m_bDone = false;
};

void OnFrame(__tVXFrameInfo *, void *pContext)
{
    ++*static_cast<long *>(pContext);
}

// The thread's idle waits are short, so the chain runs at the device's pace.
void NoSleep(uint32_t, void *)
{
    sched_yield();
}

void BM_CapChain16k(benchmark::State &state)
{
    RdxConfigLog(RDX_LOG_STDOUT, RDX_LOG_ERROR, nullptr, 5120, 32);
    static void *s_hLib = dlopen(BinaryPath("player/libvxaudcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (s_hLib == nullptr) {
        state.SkipWithError("the codec library is not built");
        return;
    }
    Dll_StartUp(s_hLib);
    VXAE_Startup(VXAE_MODE_DIRECT);
    const std::vector<int16_t> asFar = EchoSpeech(
        benchpaths::DataDir(), "capchain_speech", "en",
        "Camera four at the loading bay has lost its signal. Please check the cable and the power supply.", -6);
    if (asFar.size() < 16000) {
        state.SkipWithError("espeak-ng and sox could not make the speech");
        return;
    }
    const std::vector<int16_t> asCap = EchoRoom(asFar, 320);
    const size_t nBlocks = asCap.size() / kBlock;

    std::unique_ptr<TACStream> pStream(new TACStream());
    ACStreamSetSleep(pStream.get(), NoSleep, nullptr);
    TACEncParam tParam;
    memset(&tParam, 0, sizeof(tParam));
    tParam.dwPicFormat = 8;
    tParam.wHeight = 8000;
    tParam.wFrameRate = 1;
    tParam.wWidth = 16;
    tParam.dwDataLen = 480;
    long nFrames = 0;
    long nHeapAfterSettle = -1;
    bool bOpened = true;
    auto Ours = [&] {
        CChainDevice *pDevice = new CChainDevice(asCap, asFar);
        pStream->pGivenDevice = pDevice;
        if (ACStreamOpen(&tParam, pStream.get(), OnFrame, &nFrames, "", "") != 0) {
            bOpened = false;
            ACStreamClose(pStream.get());
            return;
        }
        pDevice->Wait();
        const long n = pDevice->HeapCallsAfterSettle();
        nHeapAfterSettle = n > nHeapAfterSettle ? n : nHeapAfterSettle;
        ACStreamClose(pStream.get());
    };

    SpeexEchoState *ptEcho = speex_echo_state_init((int)kBlock, 1600);
    SpeexPreprocessState *ptPre = speex_preprocess_state_init((int)kBlock, 16000);
    int nRate = 16000;
    int nOn = 1;
    speex_echo_ctl(ptEcho, SPEEX_ECHO_SET_SAMPLING_RATE, &nRate);
    speex_preprocess_ctl(ptPre, SPEEX_PREPROCESS_SET_ECHO_STATE, ptEcho);
    speex_preprocess_ctl(ptPre, SPEEX_PREPROCESS_SET_DENOISE, &nOn);
    speex_preprocess_ctl(ptPre, SPEEX_PREPROCESS_SET_AGC, &nOn);
    std::vector<int16_t> asSpx(asCap.size());
    auto Ref = [&] {
        speex_echo_state_reset(ptEcho);
        for (size_t b = 0; b < nBlocks; ++b) {
            speex_echo_cancellation(ptEcho, &asCap[b * kBlock], &asFar[b * kBlock], &asSpx[b * kBlock]);
            speex_preprocess_run(ptPre, &asSpx[b * kBlock]);
        }
    };
    benchvs::RunBeside(state, static_cast<double>(nBlocks), "blocks", "speexdsp", 1.0, Ours, Ref, benchvs::CpuNow, 1);
    if (!bOpened) {
        state.SkipWithError("the capture stream did not open");
    }
    state.counters["ours_us_per_10ms"] = 1e6 / state.counters["ours_blocks"];
    state.counters["speexdsp_us_per_10ms"] = 1e6 / state.counters["speexdsp_blocks"];
    state.counters["ours_cpu_percent_of_real_time"] = state.counters["ours_us_per_10ms"] / 100.0;
    state.counters["ours_heap_calls_after_open"] = static_cast<double>(nHeapAfterSettle);
    state.counters["ours_alaw_frames"] = static_cast<double>(nFrames);
    speex_preprocess_state_destroy(ptPre);
    speex_echo_state_destroy(ptEcho);
}
}  // namespace

BENCHMARK(BM_CapChain16k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

BENCHMARK_MAIN();
