// One hour of a recording: 25 fps H.264 and 50 fps Opus (20 ms frames),
// written through the MP4 movie writer beside libavformat's MP4 muxer fed the
// same samples from memory (av_interleaved_write_frame) into a file in the
// same folder. Each side runs in a child process of its own with the samples
// already loaded, the two taking turns at going first after one untimed turn
// each. Reports the wall time of both, their ratio (above 1: ours is faster)
// over all turns and as the median of the turns' own ratios, and the memory
// each adds.
//
// The argument is the writer's side-copy period in samples: 0, the default,
// is the same work as the muxer's; with 250 ours also rewrites the whole
// movie box into a side file every 250 samples, which the muxer never does,
// so that row shows what the side copies cost.
//
// The inputs are made once by ffmpeg into the build tree's bench/data
// (SCENARA_BENCH_DIR names another folder) and reused.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "benchpaths.h"
#include "benchvs.h"
#include "mp4/writermovie.h"
#include "mp4_test_util.h"

namespace {

const int SECONDS = 3600;

bool Exists(const std::string &str)
{
    struct stat st;
    return stat(str.c_str(), &st) == 0 && st.st_size > 0;
}

bool MakeInputs(const std::string &strDir)
{
    std::string strVideo = strDir + "/hour.264";
    std::string strAudio = strDir + "/hour-opus.mp4";
    if (!Exists(strVideo) &&
        system(("ffmpeg -v error -y -f lavfi -i testsrc=size=96x64:rate=25 -t " + std::to_string(SECONDS) +
                " -pix_fmt yuv420p -c:v libx264 -preset ultrafast -g 50 -bf 0 -bsf:v h264_metadata=aud=insert "
                "-f h264 " + strVideo)
                   .c_str()) != 0) {
        return false;
    }
    if (!Exists(strAudio) &&
        system(("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000 -t " + std::to_string(SECONDS) +
                " -c:a libopus -b:a 16k " + strAudio)
                   .c_str()) != 0) {
        return false;
    }
    return true;
}

// Peak resident memory of this process in KiB since the last reset.
long PeakKiB()
{
    FILE *pf = fopen("/proc/self/status", "r");
    char sz[256];
    long n = 0;
    while (pf && fgets(sz, sizeof(sz), pf)) {
        if (sscanf(sz, "VmHWM: %ld", &n) == 1) {
            break;
        }
    }
    if (pf) {
        fclose(pf);
    }
    return n;
}

long RssKiB()
{
    FILE *pf = fopen("/proc/self/status", "r");
    char sz[256];
    long n = 0;
    while (pf && fgets(sz, sizeof(sz), pf)) {
        if (sscanf(sz, "VmRSS: %ld", &n) == 1) {
            break;
        }
    }
    if (pf) {
        fclose(pf);
    }
    return n;
}

struct TResult {
    double dSeconds = 0;
    double dMemMiB = 0;
    double dIndexMiB = 0;
    bool bOk = false;
};

/* The tables' blocks, counted; they live until the movie closes. */
size_t g_nIndexBytes = 0;
u8 *CountingBlock(size_t n)
{
    g_nIndexBytes += n;
    return new u8[n];
}

// The samples in writing order: video and audio interleaved by time.
struct TOrdered {
    bool bVideo;
    size_t nIndex;
    s32 nMs;
};
std::vector<TOrdered> InterleavedOrder(const std::vector<TBytes> &aVideo, const TMp4Track &tAudio)
{
    std::vector<TOrdered> a;
    size_t v = 0, n = 0;
    while (v < aVideo.size() || n < tAudio.aPackets.size()) {
        s32 nVideoMs = (s32)(v * 40);
        s32 nAudioMs = n < tAudio.aPackets.size() ? (s32)(tAudio.aPackets[n].qwDts * 1000 / 48000) : 0;
        if (n >= tAudio.aPackets.size() || (v < aVideo.size() && nVideoMs <= nAudioMs)) {
            a.push_back({true, v++, nVideoMs});
        } else {
            a.push_back({false, n++, nAudioMs});
        }
    }
    return a;
}

// fnWrite in a child process: the samples are loaded before, then the peak is
// reset, so the resident memory reported is what the writer adds. fnWrite
// gives its seconds (below 0: it failed) and the resident KiB while its
// tables were still alive.
TResult InChild(const std::function<double(long *)> &fnWrite)
{
    int afd[2];
    if (pipe(afd) != 0) {
        return {};
    }
    pid_t nPid = fork();
    if (nPid == 0) {
        close(afd[0]);
        FILE *pf = fopen("/proc/self/clear_refs", "w");
        if (pf) {
            fputs("5", pf);
            fclose(pf);
        }
        long nBase = RssKiB();
        long nHeld = 0;
        const double dSeconds = fnWrite(&nHeld);
        long nPeak = PeakKiB();
        double d[3] = {dSeconds, ((nPeak > nHeld ? nPeak : nHeld) - nBase) / 1024.0, g_nIndexBytes / 1048576.0};
        ssize_t n = write(afd[1], d, sizeof(d));
        (void)n;
        _exit(0);
    }
    close(afd[1]);
    double d[3] = {-1, 0, 0};
    ssize_t n = read(afd[0], d, sizeof(d));
    close(afd[0]);
    waitpid(nPid, nullptr, 0);
    TResult t;
    t.bOk = n == (ssize_t)sizeof(d) && d[0] >= 0;
    t.dSeconds = d[0];
    t.dMemMiB = d[1];
    t.dIndexMiB = d[2];
    return t;
}

double WriteOurs(const std::string &strPath, const std::vector<TBytes> &aVideo, const TMp4Track &tAudio,
                 const std::vector<TOrdered> &aOrder, u32 dwSideCopyPeriod, long *pnHeld)
{
    SetIndexBlockAllocator(CountingBlock);
    auto tStart = std::chrono::steady_clock::now();
    CWriterMovie tMovie;
    TStreamProperty tV = {};
    tV.wStreamType = VXM_STREAM_VIDEO;
    tV.byStreamNumber = 1;
    tV.tVideoMediaInfo.dwCompressionID = FourCCLE("H264");
    tV.tVideoMediaInfo.dwImageWidth = 96;
    tV.tVideoMediaInfo.dwImageHeight = 64;
    TStreamProperty tA = {};
    tA.wStreamType = VXM_STREAM_AUDIO;
    tA.byStreamNumber = 2;
    tA.tAudioMediaInfo.wCodecID_FormatTag = 240;
    tA.tAudioMediaInfo.dwSamplesPerSecond = 48000;
    tA.tAudioMediaInfo.wNumberOfChannels = 1;
    bool bOk = tMovie.Open(strPath.c_str(), false) == 0 && tMovie.AddTrack(&tV) && tMovie.AddTrack(&tA);
    u32 dwCount = 0;
    for (size_t i = 0; bOk && i < aOrder.size(); ++i) {
        const TOrdered &o = aOrder[i];
        TMp4Sample t;
        if (o.bVideo) {
            t = {o.nIndex % 50 == 0 ? 1u : 0u, o.nMs, (u32)aVideo[o.nIndex].size(), aVideo[o.nIndex].data(), 1};
        } else {
            const TBytes &aby = tAudio.aPackets[o.nIndex].aby;
            t = {1, o.nMs, (u32)aby.size(), aby.data(), 2};
        }
        bOk = tMovie.WriteTrack(t.byStreamNumber, t) == 0;
        if (bOk && dwSideCopyPeriod != 0 && ++dwCount == dwSideCopyPeriod) {
            dwCount = 0;
            bOk = tMovie.UpdateIndex() == 0;
        }
    }
    bOk = bOk && tMovie.EndWriting() == 0;
    *pnHeld = RssKiB(); /* the tables are still alive */
    tMovie.Close();
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    return bOk ? dSeconds : -1;
}

// The SPS and PPS units of an Annex B access unit, with their start codes.
TBytes ParameterSets(const TBytes &abyUnit)
{
    TBytes aby;
    for (const TBytes &nal : SplitNalUnits(abyUnit)) {
        const size_t nCode = nal.size() > 3 && nal[2] == 1 ? 3 : 4;
        const u8 byType = nal.size() > nCode ? (nal[nCode] & 0x1f) : 0;
        if (byType == 7 || byType == 8) {
            aby.insert(aby.end(), nal.begin(), nal.end());
        }
    }
    return aby;
}

// libavformat's MP4 muxer on the same samples, written as they come.
double WriteLibav(const std::string &strPath, const std::vector<TBytes> &aVideo, const TMp4Track &tAudio,
                  const std::vector<TOrdered> &aOrder, const AVCodecParameters *pAudioPar, long *pnHeld)
{
    const TBytes abySets = ParameterSets(aVideo.front());
    auto tStart = std::chrono::steady_clock::now();
    AVFormatContext *pOut = nullptr;
    if (avformat_alloc_output_context2(&pOut, nullptr, "mp4", strPath.c_str()) < 0) {
        return -1;
    }
    AVStream *pV = avformat_new_stream(pOut, nullptr);
    pV->time_base = {1, 1000};
    pV->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    pV->codecpar->codec_id = AV_CODEC_ID_H264;
    pV->codecpar->width = 96;
    pV->codecpar->height = 64;
    pV->codecpar->extradata = static_cast<uint8_t *>(av_mallocz(abySets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    memcpy(pV->codecpar->extradata, abySets.data(), abySets.size());
    pV->codecpar->extradata_size = static_cast<int>(abySets.size());
    AVStream *pA = avformat_new_stream(pOut, nullptr);
    avcodec_parameters_copy(pA->codecpar, pAudioPar);
    pA->time_base = {1, 48000};
    bool bOk = avio_open(&pOut->pb, strPath.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(pOut, nullptr) >= 0;
    AVPacket *pk = av_packet_alloc();
    for (size_t i = 0; bOk && i < aOrder.size(); ++i) {
        const TOrdered &o = aOrder[i];
        const TBytes &aby = o.bVideo ? aVideo[o.nIndex] : tAudio.aPackets[o.nIndex].aby;
        pk->data = const_cast<uint8_t *>(aby.data());
        pk->size = static_cast<int>(aby.size());
        pk->stream_index = o.bVideo ? 0 : 1;
        if (o.bVideo) {
            pk->pts = pk->dts = av_rescale_q(o.nMs, {1, 1000}, pV->time_base);
            pk->duration = av_rescale_q(40, {1, 1000}, pV->time_base);
            pk->flags = o.nIndex % 50 == 0 ? AV_PKT_FLAG_KEY : 0;
        } else {
            pk->pts = pk->dts = av_rescale_q(static_cast<int64_t>(tAudio.aPackets[o.nIndex].qwDts), {1, 48000},
                                             pA->time_base);
            pk->duration = av_rescale_q(960, {1, 48000}, pA->time_base);
            pk->flags = AV_PKT_FLAG_KEY;
        }
        bOk = av_interleaved_write_frame(pOut, pk) >= 0;
    }
    pk->data = nullptr;
    pk->size = 0;
    av_packet_free(&pk);
    bOk = bOk && av_write_trailer(pOut) >= 0;
    *pnHeld = RssKiB();
    avio_closep(&pOut->pb);
    avformat_free_context(pOut);
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    return bOk ? dSeconds : -1;
}

void BM_HourOfRecording(benchmark::State &state)
{
    std::string strDir = benchpaths::DataDir();
    if (!MakeInputs(strDir)) {
        state.SkipWithError("ffmpeg could not make the inputs");
        return;
    }
    std::vector<TBytes> aVideo = SplitAccessUnits(ReadBytes(strDir + "/hour.264"), IsH264Aud);
    TMp4Track tAudio = ReadMp4Track(ReadBytes(strDir + "/hour-opus.mp4"), 0);
    // The muxer takes the audio's codec parameters from the same file.
    AVFormatContext *pIn = nullptr;
    if (aVideo.empty() || avformat_open_input(&pIn, (strDir + "/hour-opus.mp4").c_str(), nullptr, nullptr) != 0 ||
        avformat_find_stream_info(pIn, nullptr) < 0) {
        state.SkipWithError("no inputs");
        return;
    }
    const std::vector<TOrdered> aOrder = InterleavedOrder(aVideo, tAudio);
    const u32 dwPeriod = (u32)state.range(0);
    TResult tOurs, tRef;
    double dOurs = 0, dRef = 0, dOursMem = 0, dRefMem = 0;
    bool bOk = true;
    long long nTurn = 0;
    auto fOurs = [&] {
        tOurs = InChild(
            [&](long *pnHeld) { return WriteOurs(strDir + "/ours.mp4", aVideo, tAudio, aOrder, dwPeriod, pnHeld); });
    };
    auto fRef = [&] {
        tRef = InChild([&](long *pnHeld) {
            return WriteLibav(strDir + "/libav.mp4", aVideo, tAudio, aOrder, pIn->streams[0]->codecpar, pnHeld);
        });
    };
    // The first turn makes the output files; later ones replace them.
    benchvs::WarmUp(1, fOurs, fRef);
    benchvs::CTurnRatios tRatios;
    for (auto _ : state) {
        if (nTurn++ % 2 == 0) {
            fOurs();
            fRef();
        } else {
            fRef();
            fOurs();
        }
        bOk = bOk && tOurs.bOk && tRef.bOk;
        dOurs += tOurs.dSeconds;
        dRef += tRef.dSeconds;
        tRatios.Add(tOurs.dSeconds, tRef.dSeconds);
        dOursMem = std::max(dOursMem, tOurs.dMemMiB);
        dRefMem = std::max(dRefMem, tRef.dMemMiB);
        state.SetIterationTime(tOurs.dSeconds);
    }
    avformat_close_input(&pIn);
    if (!bOk) {
        state.SkipWithError("a writer failed");
        return;
    }
    const double dIter = static_cast<double>(state.iterations());
    state.counters["samples"] = (double)aOrder.size();
    state.counters["ours_s"] = dOurs / dIter;
    state.counters["libav_s"] = dRef / dIter;
    state.counters["ratio"] = dRef / dOurs;
    state.counters["ratio_median"] = tRatios.Median();
    // Resident growth undercounts (freed heap pages are reused); the index
    // blocks are what the tables allocate.
    state.counters["ours_rss_growth_MiB"] = dOursMem;
    state.counters["ours_index_MiB"] = tOurs.dIndexMiB;
    state.counters["libav_rss_growth_MiB"] = dRefMem;
}
BENCHMARK(BM_HourOfRecording)->Arg(0)->Arg(250)->Iterations(6)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
