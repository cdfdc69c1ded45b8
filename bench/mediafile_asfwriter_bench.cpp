// ASF recording throughput: ten minutes of 25 fps video (20 KB frames, a key
// frame every second) and 50 fps audio (160-byte frames) written through our
// ASF engine, beside libavformat's ASF muxer writing the same frames, in one
// run, the two taking turns at going first. Reports MB/s of both and their
// ratio (above 1: ours is faster), and the cost of one header rewrite (each
// AddStream rewrites the fixed-size header in place). The files go into the
// build tree's bench/data (SCENARA_BENCH_DIR names another folder).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "asf/asffile.h"
#include "benchpaths.h"
#include "benchvs.h"
#include "asf/asflib.h"
#include "ulx/ulxcore.h"

namespace {

// Builds one fixed list of sample descriptions and feeds it to two ASF writers, so both store the
// same payload under the same timestamps. The list holds only stream, time, key flag and size. The
// bytes come from a single shared buffer, which must be at least as long as the largest sample.
// Each writer run creates its file, writes the whole list, finalises and closes, and returns its
// seconds or -1, which the throughput benchmark turns into one success flag. A second benchmark
// times the header write alone on a file that holds no samples.
const u32 SECONDS = 600;
const u32 VIDEO_BYTES = 20000;
const u32 AUDIO_BYTES = 160;

struct TSample {
    // 1 is video and 2 is audio. These must match byStreamNumber in Video() and Audio(), and
    // RunLibav subtracts one to get its stream index.
    u8 byStream;
    // Milliseconds from the start of the recording.
    u32 dwTime;
    u32 bKey;
    u32 dwSize;
};

// Steps through time in 20 ms ticks: every tick gives an audio sample and every second one a video
// frame, placed before the audio of the same time. 600 s make 30000 ticks, so 15000 video and
// 30000 audio samples in ascending time order.
std::vector<TSample> Samples()
{
    std::vector<TSample> at;
    for (u32 dwMs = 0; dwMs < SECONDS * 1000; dwMs += 20) {
        if (dwMs % 40 == 0) {
            // 1000 is a multiple of 40, so the key flag falls on every 25th video frame: 0, 1000,
            // 2000 ms and so on.
            at.push_back({1, dwMs, dwMs % 1000 == 0, VIDEO_BYTES});
        }
        at.push_back({2, dwMs, 1, AUDIO_BYTES});
    }
    return at;
}

// Payload only, without container overhead: 15000 * 20000 + 30000 * 160 = 304,800,000 bytes.
u64 TotalBytes(const std::vector<TSample> &at)
{
    u64 qw = 0;
    for (const TSample &t : at) {
        qw += t.dwSize;
    }
    return qw;
}

TStreamProperty Video()
{
    TStreamProperty t = {};
    t.wStreamType = VXM_STREAM_VIDEO;
    t.byStreamNumber = 1;
    t.tVideoMediaInfo.dwEncodedImageWidth = t.tVideoMediaInfo.dwImageWidth = 1920;
    t.tVideoMediaInfo.dwEncodedImageHeight = t.tVideoMediaInfo.dwImageHeight = 1080;
    t.tVideoMediaInfo.dwFormatDataSize = t.tVideoMediaInfo.wFormatDataSize = 40;
    t.tVideoMediaInfo.dwCompressionID = 0x34485856; /* "VXH4" */
    return t;
}

TStreamProperty Audio()
{
    TStreamProperty t = {};
    t.wStreamType = VXM_STREAM_AUDIO;
    t.byStreamNumber = 2;
    t.tAudioMediaInfo.wCodecID_FormatTag = 7;
    t.tAudioMediaInfo.wNumberOfChannels = 1;
    t.tAudioMediaInfo.dwSamplesPerSecond = 8000;
    // Agrees with the samples: 160 bytes every 20 ms is 8000 bytes a second.
    t.tAudioMediaInfo.dwAverageNumberOfBytesPerSecond = 8000;
    t.tAudioMediaInfo.wBlockAlignment = 1;
    t.tAudioMediaInfo.wBitsPerSample = 8;
    return t;
}

double RunOurs(const std::vector<TSample> &at, const std::vector<u8> &aby, const std::string &strPath)
{
    auto tStart = std::chrono::steady_clock::now();
    CVxvASFFile f;
    TStreamProperty tv = Video(), ta = Audio();
    // The chain stops at the first call that fails, and the sample loop is then skipped. Both
    // streams are added before the header is written and writing begins.
    bool bOk = f.WriteOpen(strPath.c_str(), 900, nullptr) == 0 && f.AddStream(&tv) == 0 && f.AddStream(&ta) == 0 &&
               f.WriteHeadObject() == 0 && f.BeginWriting() == 0;
    for (size_t i = 0; bOk && i < at.size(); i++) {
        bOk = f.WriteSample(at[i].byStream, aby.data(), at[i].dwSize, at[i].bKey, at[i].dwTime, 20, nullptr) == 0;
    }
    bOk = bOk && f.EndWriting() == 0 && f.Close() == 0;
    double d = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    // A negative value marks failure, as the caller accepts only times above 0.
    return bOk ? d : -1;
}

double RunLibav(const std::vector<TSample> &at, const std::vector<u8> &aby, const std::string &strPath)
{
    auto tStart = std::chrono::steady_clock::now();
    AVFormatContext *pCtx = nullptr;
    if (avformat_alloc_output_context2(&pCtx, nullptr, "asf", strPath.c_str()) < 0) {
        return -1;
    }
    // Creation order fixes the indexes: video becomes stream 0 and audio stream 1.
    AVStream *pv = avformat_new_stream(pCtx, nullptr);
    pv->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    pv->codecpar->codec_id = AV_CODEC_ID_H264;
    pv->codecpar->width = 1920;
    pv->codecpar->height = 1080;
    pv->time_base = {1, 1000};
    AVStream *pa = avformat_new_stream(pCtx, nullptr);
    pa->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    pa->codecpar->codec_id = AV_CODEC_ID_PCM_MULAW;
    pa->codecpar->sample_rate = 8000;
    pa->codecpar->ch_layout.nb_channels = 1;
    pa->codecpar->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
    pa->codecpar->block_align = 1;
    pa->codecpar->bits_per_coded_sample = 8;
    pa->time_base = {1, 1000};
    bool bOk = avio_open(&pCtx->pb, strPath.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(pCtx, nullptr) >= 0;
    AVPacket *pkt = av_packet_alloc();
    for (size_t i = 0; bOk && i < at.size(); i++) {
        // Releases the previous turn's buffer before a new one is allocated; the last one goes
        // with av_packet_free.
        av_packet_unref(pkt);
        bOk = av_new_packet(pkt, (int)at[i].dwSize) >= 0;
        memcpy(pkt->data, aby.data(), at[i].dwSize);
        pkt->stream_index = at[i].byStream - 1;
        AVStream *ps = pCtx->streams[pkt->stream_index];
        // avformat_write_header may replace the requested time base, so times are converted to the
        // one the stream has now.
        pkt->pts = pkt->dts = av_rescale_q(at[i].dwTime, {1, 1000}, ps->time_base);
        pkt->duration = av_rescale_q(20, {1, 1000}, ps->time_base);
        pkt->flags = at[i].bKey ? AV_PKT_FLAG_KEY : 0;
        bOk = bOk && av_write_frame(pCtx, pkt) >= 0;
    }
    bOk = bOk && av_write_trailer(pCtx) >= 0;
    av_packet_free(&pkt);
    // avformat_free_context does not close the output, so this has to come first.
    avio_closep(&pCtx->pb);
    avformat_free_context(pCtx);
    double d = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    return bOk ? d : -1;
}

void BM_AsfWriteTenMinutes(benchmark::State &state)
{
    if (!IsUlxInitd()) {
        UlxInit(FALSE, 0, nullptr, 512, 1024);
    }
    AsfStartUp();
    std::vector<TSample> at = Samples();
    std::vector<u8> aby(VIDEO_BYTES, 0x5A);
    const std::string strOurs = benchpaths::DataDir() + "/asf-ours.asf";
    const std::string strLibav = benchpaths::DataDir() + "/asf-libav.asf";
    bool bOk = true;
    // Each run stands before bOk in its expression, so a past failure cannot short-circuit it and
    // leave an empty turn to be timed.
    benchvs::RunBeside(
        state, TotalBytes(at), "MBps", "libavformat", 1e6,
        [&] { bOk = RunOurs(at, aby, strOurs) > 0 && bOk; }, [&] { bOk = RunLibav(at, aby, strLibav) > 0 && bOk; }, benchvs::WallNow, 1);
    remove(strOurs.c_str());
    remove(strLibav.c_str());
    if (!bOk) {
        state.SkipWithError("a writer failed");
    }
}
BENCHMARK(BM_AsfWriteTenMinutes)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

// One rewrite of the header of a two-stream file in place.
void BM_AsfHeaderRewrite(benchmark::State &state)
{
    // Either benchmark may be run alone through a filter, so each does this setup itself, and the
    // check skips it when the other came first.
    if (!IsUlxInitd()) {
        UlxInit(FALSE, 0, nullptr, 512, 1024);
    }
    AsfStartUp();
    CVxvASFFile f;
    TStreamProperty tv = Video(), ta = Audio();
    const std::string strPath = benchpaths::DataDir() + "/asf-header.asf";
    if (f.WriteOpen(strPath.c_str(), 900, nullptr) != 0 || f.AddStream(&tv) != 0 ||
        f.AddStream(&ta) != 0) {
        state.SkipWithError("open failed");
        return;
    }
    // Opening and adding the streams stay outside the timed loop, so only WriteHeadObject is
    // measured.
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.WriteHeadObject());
    }
    f.Close();
    remove(strPath.c_str());
}
BENCHMARK(BM_AsfHeaderRewrite)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
