// The audio encode module beside plain libavcodec, in one run: a minute of a
// tone as G.711 A-law (480-byte PCM frames at 8000 Hz) and as AAC-LC
// (2048-byte frames at 16000 Hz) goes through VXAE_InputAudioData to the
// encoded-frame callback, and the same PCM through one encoder context kept
// for the run. The counters give seconds of audio encoded a second by each
// and their ratio (above 1: ours is faster).
#include <benchmark/benchmark.h>
#include <math.h>
#include <string.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <vector>

#include "audcodecbench.h"
#include "audio/encode/vxaeapi.h"
#include "benchvs.h"

namespace {
// A minute of a 1 kHz tone, 16-bit mono.
std::vector<int16_t> AeBenchTone(int nRate)
{
    std::vector<int16_t> as(static_cast<size_t>(nRate) * 60);
    for (size_t i = 0; i < as.size(); i++) {
        // The peak of 12000 fits 16 bits. At 8000 Hz a period is 8 samples, so sample 1 is 12000 *
        // sin(45 degrees), rounded to 8485, and sample 2 is 12000.
        as[i] = static_cast<int16_t>(lrint(12000 * sin(2 * M_PI * 1000.0 * static_cast<double>(i) / nRate)));
    }
    return as;
}

void RunMinute(benchmark::State &state, bool bAac)
{
    const int nRate = bAac ? 16000 : 8000;
    // Bytes, not samples: 2048 is 1024 samples, the AAC-LC frame length, and 480 is 240 samples,
    // or 30 ms at 8000 Hz.
    const uint32_t dwFrame = bAac ? 2048 : 480;
    const std::vector<int16_t> asPcm = AeBenchTone(nRate);
    void *hLib = AudBenchLoadCodec(state);
    if (hLib == nullptr) {
        return;
    }
    VXAE_Startup(VXAE_MODE_DIRECT);
    TAudBenchSink tSink;
    int nIndex = -1;
    VXAE_OpenAudio(&nIndex);
    // The module is given a pointer to this local sink, so the sink has to outlive the input calls
    // and VXAE_Cleanup.
    VXAE_SetAudioCallBack(nIndex, TAudBenchSink::OnFrame, &tSink);

    const AVCodec *pCodec = avcodec_find_encoder(bAac ? AV_CODEC_ID_AAC : AV_CODEC_ID_PCM_ALAW);
    AVCodecContext *pCtx = avcodec_alloc_context3(pCodec);
    pCtx->thread_count = 1;
    pCtx->sample_rate = nRate;
    pCtx->time_base = AVRational{1, nRate};
    // The encoder's first listed format decides what Ref must write: planar float for AAC, 16-bit
    // integers for A-law.
    pCtx->sample_fmt = pCodec->sample_fmts[0];
    pCtx->bit_rate = bAac ? 48000 : 64000;
    av_channel_layout_default(&pCtx->ch_layout, 1);
    avcodec_open2(pCtx, pCodec, nullptr);
    AVPacket *pPkt = av_packet_alloc();
    AVFrame *pFrame = av_frame_alloc();
    pFrame->format = pCtx->sample_fmt;
    pFrame->nb_samples = static_cast<int>(dwFrame / 2);
    pFrame->sample_rate = nRate;
    av_channel_layout_copy(&pFrame->ch_layout, &pCtx->ch_layout);
    // The buffer size is worked out from the format, sample count and channel layout, so those
    // must be set first.
    av_frame_get_buffer(pFrame, 0);
    uint64_t qwRefBytes = 0;
    int nFailed = 0;
    // Whole frames only: A-law gives 960000 / 480 = 2000, AAC 1920000 / 2048 = 937 with the half
    // frame left over dropped. Both sides loop over this count.
    const size_t nFrames = asPcm.size() * 2 / dwFrame;

    auto Ours = [&] {
        for (size_t i = 0; i < nFrames; i++) {
            __tVXFrameInfo t{};
            // The offset is added after the cast to a byte pointer, so it counts bytes.
            t.pData = reinterpret_cast<uint8_t *>(const_cast<int16_t *>(asPcm.data())) + i * dwFrame;
            t.dwDataLen = dwFrame;
            t.dwPicFormat = bAac ? 102 : 8;
            t.nFrameID = static_cast<int32_t>(i);
            t.wFrameRate = 1;
            t.wWidth = 16;
            // wHeight carries the sample rate here; 8000 and 16000 both fit its 16 bits.
            t.wHeight = static_cast<uint16_t>(nRate);
            nFailed += VXAE_InputAudioData(nIndex, &t) != 0;
        }
    };
    // Kept outside Ref because the context lives on between passes and its timestamps must keep
    // rising. With a time base of 1 / nRate, a tick is one sample.
    int64_t llPts = 0;
    auto Ref = [&] {
        const int nSamples = static_cast<int>(dwFrame / 2);
        for (size_t i = 0; i < nFrames; i++) {
            // The encoder may still hold a reference to the last frame's buffer; this gives the
            // frame a buffer of its own before it is overwritten.
            av_frame_make_writable(pFrame);
            const int16_t *ps = asPcm.data() + i * static_cast<size_t>(nSamples);
            if (bAac) {
                float *pf = reinterpret_cast<float *>(pFrame->data[0]);
                for (int k = 0; k < nSamples; k++) {
                    // Scales to the range -1 to 1, so the peak of 12000 becomes about 0.366. Mono
                    // has a single plane, data[0].
                    pf[k] = ps[k] / 32768.0f;
                }
            } else {
                memcpy(pFrame->data[0], ps, dwFrame);
            }
            pFrame->pts = llPts;
            llPts += nSamples;
            if (avcodec_send_frame(pCtx, pFrame) == 0) {
                // Takes what is ready, which may be nothing for a given frame. No flush is sent,
                // since a drained encoder would refuse the next pass's frames.
                while (avcodec_receive_packet(pCtx, pPkt) == 0) {
                    qwRefBytes += static_cast<uint64_t>(pPkt->size);
                    av_packet_unref(pPkt);
                }
            }
        }
    };
    benchvs::RunBeside(state, 60.0, "audio_s", "libavcodec", 1.0, Ours, Ref);
    AudBenchCount(state, nFailed, nFrames, tSink.qwBytes, qwRefBytes);

    av_packet_free(&pPkt);
    av_frame_free(&pFrame);
    avcodec_free_context(&pCtx);
    // Cleanup comes before the codec library it was started with is unloaded.
    VXAE_Cleanup();
    AudBenchUnloadCodec(hLib);
}

void BM_AudEncG711AlawMinute(benchmark::State &state) { RunMinute(state, false); }
void BM_AudEncAacMinute(benchmark::State &state) { RunMinute(state, true); }
}  // namespace

BENCHMARK(BM_AudEncG711AlawMinute)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_AudEncAacMinute)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
