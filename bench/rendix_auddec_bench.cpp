// The audio decode module in direct mode beside plain libavcodec, in one
// run: a minute of G.711 A-law (160-byte frames at 8000 Hz) and a minute of
// AAC-LC (ADTS frames at 48000 Hz) go through VXAD_InputAudioData to the PCM
// callback, and the same frames through one AVCodecContext kept for the run,
// as the port keeps its codec. The counters give seconds of audio decoded a
// second by each and their ratio (above 1: ours is faster).
#include <benchmark/benchmark.h>
#include <stdlib.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <string>
#include <vector>

#include "audcodecbench.h"
#include "audio/decode/vxadapi.h"
#include "benchpaths.h"
#include "benchvs.h"
#include "filebytes.h"

namespace {
struct TAdBenchClip {
    std::vector<std::vector<uint8_t>> aaby;
    bool bOk = false;
};

// A minute of the tone, made once by ffmpeg and cut into its frames.
TAdBenchClip MakeClip(bool bAac)
{
    TAdBenchClip t;
    const std::string sFile = benchpaths::DataDir() + (bAac ? "/auddec_minute.aac" : "/auddec_minute.alaw");
    const std::string sCmd = bAac ? "ffmpeg -v error -y -f lavfi -i 'sine=f=1000:sample_rate=48000' -t 60 -c:a aac "
                                    "-b:a 64k -f adts '" + sFile + "'"
                                  : "ffmpeg -v error -y -f lavfi -i 'sine=f=1000:sample_rate=8000' -t 60 -c:a "
                                    "pcm_alaw -f alaw '" + sFile + "'";
    if (system(sCmd.c_str()) != 0) {
        return t;
    }
    const std::vector<uint8_t> aby = ReadFileBytes(sFile);
    size_t nAt = 0;
    while (nAt < aby.size()) {
        size_t nLen = 160;
        if (bAac) {
            if (nAt + 7 > aby.size() || aby[nAt] != 0xff) {
                return t;
            }
            nLen = static_cast<size_t>((aby[nAt + 3] & 3) << 11 | aby[nAt + 4] << 3 | aby[nAt + 5] >> 5);
        }
        nLen = std::min(nLen, aby.size() - nAt);
        t.aaby.emplace_back(aby.begin() + static_cast<long>(nAt), aby.begin() + static_cast<long>(nAt + nLen));
        nAt += nLen;
    }
    t.bOk = !t.aaby.empty();
    return t;
}

void RunMinute(benchmark::State &state, bool bAac)
{
    static TAdBenchClip s_atClip[2] = {MakeClip(false), MakeClip(true)};
    const TAdBenchClip &tClip = s_atClip[bAac ? 1 : 0];
    if (!tClip.bOk) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    void *hLib = AudBenchLoadCodec(state);
    if (hLib == nullptr) {
        return;
    }
    VXAD_Startup(VXAD_MODE_DIRECT);
    TAudBenchSink tSink;
    int nPort = -1;
    VXAD_Create(&nPort);
    VXAD_OpenAudio(nPort);
    VXAD_SetAudioCallBack(nPort, TAudBenchSink::OnFrame, &tSink);

    const AVCodec *pCodec = avcodec_find_decoder(bAac ? AV_CODEC_ID_AAC : AV_CODEC_ID_PCM_ALAW);
    AVCodecContext *pCtx = avcodec_alloc_context3(pCodec);
    pCtx->thread_count = 1;
    pCtx->sample_rate = bAac ? 48000 : 8000;
    av_channel_layout_default(&pCtx->ch_layout, 1);
    avcodec_open2(pCtx, pCodec, nullptr);
    AVPacket *pPkt = av_packet_alloc();
    AVFrame *pFrame = av_frame_alloc();
    uint64_t qwRefSamples = 0;
    int nFailed = 0;

    uint32_t dwId = 0;
    auto Ours = [&] {
        for (const std::vector<uint8_t> &aby : tClip.aaby) {
            tagRawData t{};
            t.pData = const_cast<uint8_t *>(aby.data());
            t.dwDataSize = static_cast<uint32_t>(aby.size());
            t.byMediaType = bAac ? 102 : 8;
            t.dwFrameID = ++dwId;
            t.byFrameType = 1;
            t.wWidth = static_cast<uint16_t>(bAac ? 48000 : 8000);
            t.wHeight = 16;
            nFailed += VXAD_InputAudioData(nPort, &t) != 0;
        }
    };
    auto Ref = [&] {
        for (const std::vector<uint8_t> &aby : tClip.aaby) {
            pPkt->data = const_cast<uint8_t *>(aby.data());
            pPkt->size = static_cast<int>(aby.size());
            if (avcodec_send_packet(pCtx, pPkt) == 0) {
                while (avcodec_receive_frame(pCtx, pFrame) == 0) {
                    qwRefSamples += static_cast<uint64_t>(pFrame->nb_samples);
                    av_frame_unref(pFrame);
                }
            }
        }
    };
    benchvs::RunBeside(state, 60.0, "audio_s", "libavcodec", 1.0, Ours, Ref);
    AudBenchCount(state, nFailed, tClip.aaby.size(), tSink.qwBytes, qwRefSamples);

    pPkt->data = nullptr;
    pPkt->size = 0;
    av_packet_free(&pPkt);
    av_frame_free(&pFrame);
    avcodec_free_context(&pCtx);
    VXAD_Cleanup();
    AudBenchUnloadCodec(hLib);
}

void BM_AudDecG711AlawMinute(benchmark::State &state) { RunMinute(state, false); }
void BM_AudDecAacMinute(benchmark::State &state) { RunMinute(state, true); }
}  // namespace

BENCHMARK(BM_AudDecG711AlawMinute)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_AudDecAacMinute)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
