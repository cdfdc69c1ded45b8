// A whole play port beside libavformat and libavcodec, in one run: the same
// 1080p H.264 program stream (made with ffmpeg and the tests' writer when the
// benchmark starts) goes through the stream input of a port (4 KB
// blocks, demultiplexer, timestamps, decode stream with one decoder thread,
// YUV callback), and through libavformat's mpegps demuxer plus one-thread
// libavcodec. The figure is process CPU time per frame, since the port
// decodes on its codec thread (counter "ratio" = ours / theirs).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "benchpaths.h"
#include "benchvs.h"
#include "core/proxy/vxdevproxy.h"
#include "rdxdllmanage.h"
#include "video/decode/vxvdapi.h"

namespace {
// Two seconds at 25 pictures a second; both sides must deliver all 50 for an iteration to count as
// complete.
const int kFrames = 50;
const size_t kBlock = 4096;

// The program stream in memory and the codec library's handle. The library stays loaded for the
// rest of the process.
struct TPsClip {
    std::vector<uint8_t> aby;
    void *hLib = nullptr;
    bool bOk = false;
};

// The stream writer of the vava tests in the source tree.
std::string PsWriter()
{
    return SourcePath("player/core/vava/tests/pswrite.py");
}

TPsClip &Clip()
{
    static TPsClip s_t = [] {
        TPsClip t;
        av_log_set_level(AV_LOG_ERROR);
        char achDir[] = "/tmp/proxybench.XXXXXX";
        if (mkdtemp(achDir) == nullptr) {
            return t;
        }
        const std::string sDir = achDir;
        const std::string sFf = "ffmpeg -v error -y ";
        // One encode feeds both outputs through tee, the raw H.264 and its framecrc list, so the
        // two describe the same pictures. The writer runs only if ffmpeg succeeded.
        const bool bMade =
            system((sFf + "-f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v " + std::to_string(kFrames) +
                    " -pix_fmt yuv420p -c:v libx264 -bf 0 -g 25 -sc_threshold 0 -map 0:v -f tee '[f=h264]" + sDir +
                    "/v.h264|[f=framecrc]" + sDir + "/v.crc'")
                       .c_str()) == 0 &&
            system(("/usr/bin/python3 " + PsWriter() + " " + sDir + "/x.ps --video " + sDir + "/v.h264 " + sDir +
                    "/v.crc 0x1b --split 8000")
                       .c_str()) == 0;
        if (bMade) {
            std::ifstream tIn(sDir + "/x.ps", std::ios::binary);
            t.aby.assign(std::istreambuf_iterator<char>(tIn), std::istreambuf_iterator<char>());
        }
        system(("rm -rf '" + sDir + "'").c_str());
        t.hLib = dlopen(benchpaths::CodecLib().c_str(), RTLD_NOW | RTLD_LOCAL);
        // The start-up calls need the loaded library, so without it they are skipped and bOk stays
        // false.
        if (t.hLib != nullptr) {
            Dll_StartUp(t.hLib);
            VXVD_Startup();
        }
        t.bOk = t.hLib != nullptr && t.aby.size() > kBlock;
        return t;
    }();
    return s_t;
}

// Atomic because the callback counts on the port's codec thread while ThroughThePort polls from
// the benchmark's thread.
std::atomic<int> s_nShown{0};

void OnYuv(int, __tVXFrameInfo *pFrame, void *)
{
    benchmark::DoNotOptimize(pFrame->pData[0]);
    s_nShown++;
}

// One stream on one port: open, every block in, the pictures out, close
// (the close hands over the decoder's last picture, and clears the callback).
void ThroughThePort(CVXDevProxy &tProxy, const TPsClip &t)
{
    IDevProxy *p = &tProxy;
    // Reset before the stream opens, so that no picture of this pass is lost from the count.
    s_nShown = 0;
    p->SetYUVDataCallback(reinterpret_cast<RDX_CALLBACK>(OnYuv), nullptr, 0);
    p->OpenStream(nullptr, 0, 16 * 1024 * 1024);
    VXVD_SetRenderMode(tProxy.DecodePort(), 0);
    p->PlayWndStart(0);
    int nSeq = 0;
    for (size_t nPos = 0; nPos < t.aby.size(); nPos += kBlock) {
        // The last block is shorter unless the stream is a multiple of 4096 bytes.
        const size_t nLen = std::min(kBlock, t.aby.size() - nPos);
        p->InputStreamData(t.aby.data() + nPos, static_cast<int>(nLen), ++nSeq);
    }
    // Waits for 49 of the 50 pictures, as the last one comes only with StopStream. It gives up
    // after 60000 naps of 1 ms, about a minute, and the sleeping adds hardly any CPU time to the
    // figure.
    for (int i = 0; i < 60000 && s_nShown.load() + 1 < kFrames; ++i) {
        usleep(1000);
    }
    p->StopStream();
}

// A read position over the clip's bytes, which it does not own. nPos never passes nLen, so the
// unsigned difference in ReadIo cannot wrap.
struct TMemIo {
    const uint8_t *pby;
    size_t nLen;
    size_t nPos;
};

int ReadIo(void *pOpaque, uint8_t *pbyBuf, int nSize)
{
    TMemIo *p = static_cast<TMemIo *>(pOpaque);
    const size_t n = std::min(static_cast<size_t>(nSize), p->nLen - p->nPos);
    // libavformat wants AVERROR_EOF at the end of the data, not a count of 0.
    if (n == 0) {
        return AVERROR_EOF;
    }
    memcpy(pbyBuf, p->pby + p->nPos, n);
    p->nPos += n;
    return static_cast<int>(n);
}

int ThroughLibav(const TPsClip &t)
{
    TMemIo tIo{t.aby.data(), t.aby.size(), 0};
    const int nIoSize = static_cast<int>(kBlock);
    // The buffer must come from av_malloc because libavformat may free it and put another in its
    // place. That is why the clean-up frees pIo->buffer and not pbyIo.
    uint8_t *pbyIo = static_cast<uint8_t *>(av_malloc(kBlock));
    AVIOContext *pIo = avio_alloc_context(pbyIo, nIoSize, 0, &tIo, ReadIo, nullptr, nullptr);
    AVFormatContext *pFmt = avformat_alloc_context();
    pFmt->pb = pIo;
    int nPictures = 0;
    // Naming the demuxer skips the guessing of the format; "mpeg" is libavformat's name for MPEG
    // program streams.
    if (avformat_open_input(&pFmt, nullptr, av_find_input_format("mpeg"), nullptr) == 0) {
        const AVCodec *pCodec = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecContext *c = avcodec_alloc_context3(pCodec);
        // One thread, to match the single decoder thread of the port.
        c->thread_count = 1;
        avcodec_open2(c, pCodec, nullptr);
        AVPacket *pk = av_packet_alloc();
        AVFrame *f = av_frame_alloc();
        while (av_read_frame(pFmt, pk) >= 0) {
            if (pFmt->streams[pk->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
                avcodec_send_packet(c, pk);
                while (avcodec_receive_frame(c, f) == 0) {
                    benchmark::DoNotOptimize(f->data[0][0]);
                    nPictures++;
                }
            }
            av_packet_unref(pk);
        }
        // A null packet tells the decoder that the stream has ended, and it then gives up the
        // pictures it still holds.
        avcodec_send_packet(c, nullptr);
        while (avcodec_receive_frame(c, f) == 0) {
            nPictures++;
        }
        av_packet_free(&pk);
        av_frame_free(&f);
        avcodec_free_context(&c);
        avformat_close_input(&pFmt);
    } else {
        avformat_free_context(pFmt);
    }
    // avformat_close_input leaves a caller's own I/O context alone, so the buffer and the context
    // are freed here, in that order.
    av_freep(&pIo->buffer);
    avio_context_free(&pIo);
    return nPictures;
}

void BM_PortProgramStream1080pH264(benchmark::State &state)
{
    TPsClip &t = Clip();
    if (!t.bOk) {
        state.SkipWithError("no stream or no libvxcodec.so (build the player's codec library)");
        return;
    }
    // One port serves all iterations: opening and closing the stream is part of the measured work,
    // building the port is not.
    CVXDevProxy tProxy(0);
    tProxy.SetPort(0);
    const int32_t anThreads[2] = {1, 1};
    tProxy.SetDecodeState(4, anThreads);
    double dOurs = 0;
    double dRef = 0;
    int nShort = 0;
    long long nTurn = 0;
    for (auto _ : state) {
        int nOurs = 0;
        int nTheirs = 0;
        // Process CPU time covers all threads, so the port's codec thread is counted.
        // ThroughThePort returns only after StopStream, which keeps its work within its own turn.
        state.SetIterationTime(benchvs::InTurn(
            nTurn++, benchvs::CpuNow,
            [&] {
                ThroughThePort(tProxy, t);
                nOurs = s_nShown.load();
            },
            [&] { nTheirs = ThroughLibav(t); }, &dOurs, &dRef));
        // A side that dropped pictures would look cheaper than it is, so one short pass is enough
        // to turn the whole result into an error after the loop.
        if (nOurs < kFrames || nTheirs < kFrames) {
            fprintf(stderr, "pictures: ours %d, libav %d of %d\n", nOurs, nTheirs, kFrames);
            nShort++;
        }
    }
    // For example, 1 s of CPU over 10 iterations is 500 frames, or 2 ms a frame. A ratio below 1
    // means the port used less CPU than libav.
    const double dFrames = static_cast<double>(kFrames) * static_cast<double>(state.iterations());
    state.counters["ours_cpu_ms_per_frame"] = dOurs * 1000 / dFrames;
    state.counters["libav_cpu_ms_per_frame"] = dRef * 1000 / dFrames;
    state.counters["ratio"] = dOurs / dRef;
    if (nShort != 0) {
        state.SkipWithError("a side delivered fewer pictures than the stream holds");
    }
}
BENCHMARK(BM_PortProgramStream1080pH264)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
}  // namespace

BENCHMARK_MAIN();
