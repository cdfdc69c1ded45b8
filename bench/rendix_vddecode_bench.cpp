// The decode module's pipeline beside plain libavcodec, in one run: the same
// 1080p H.264 packets go through VXVD_InputVideoData to the decode callback
// (render mode 0, one decoder thread), and straight through an
// AVCodecContext with one thread, kept for the whole run as the port keeps
// its decoder; the two take turns at going first. The figure is process CPU
// time per frame, since the pipeline decodes on its codec thread. Goal: at most 1.1 times
// libavcodec's (counter "ratio" = ours / libavcodec).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "benchpaths.h"
#include "benchvs.h"
#include "rdxdllmanage.h"
#include "video/decode/vxvdapi.h"

namespace {
struct TVdPacket {
    std::vector<uint8_t> aby;
    bool bKey;
};

struct TVdClip {
    std::vector<TVdPacket> at;
    void *hLib = nullptr;
    bool bOk = false;
};

TVdClip &VdClip()
{
    static TVdClip s_t = [] {
        TVdClip t;
        av_log_set_level(AV_LOG_ERROR);
        char achDir[] = "/tmp/vdbench.XXXXXX";
        if (mkdtemp(achDir) == nullptr) {
            return t;
        }
        const std::string sClip = std::string(achDir) + "/c.ts";
        if (system(("ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 50 -c:v libx264 "
                    "-bf 3 -g 25 -f mpegts '" + sClip + "'").c_str()) != 0) {
            return t;
        }
        AVFormatContext *pFmt = nullptr;
        if (avformat_open_input(&pFmt, sClip.c_str(), nullptr, nullptr) == 0) {
            AVPacket *p = av_packet_alloc();
            while (av_read_frame(pFmt, p) >= 0) {
                t.at.push_back({std::vector<uint8_t>(p->data, p->data + p->size), (p->flags & AV_PKT_FLAG_KEY) != 0});
                av_packet_unref(p);
            }
            av_packet_free(&p);
            avformat_close_input(&pFmt);
        }
        system(("rm -rf '" + std::string(achDir) + "'").c_str());
        t.hLib = dlopen(benchpaths::CodecLib().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (t.hLib != nullptr) {
            Dll_StartUp(t.hLib);
            VXVD_Startup();
        }
        t.bOk = t.hLib != nullptr && !t.at.empty();
        return t;
    }();
    return s_t;
}

std::atomic<int> s_nPictures{0};
// The run's waiter sleeps until the last picture: no polling charged to the pipeline.
std::mutex s_tDoneLock;
std::condition_variable s_tDone;
int s_nWanted = 0;

void OnBenchPicture(int nPort, __tVXFrameInfo *pFrame, void *)
{
    if (nPort >= 0 && pFrame != nullptr) {
        benchmark::DoNotOptimize(pFrame->pData[0]);
        if (++s_nPictures >= s_nWanted) {
            std::lock_guard<std::mutex> g(s_tDoneLock);
            s_tDone.notify_all();
        }
    }
}

// One stream, made once: its loop buffer is allocated and zeroed at open,
// which is no part of the per-frame cost.
int BenchPort(const TVdClip &t)
{
    static int s_nPort = [&t] {
        size_t nBytes = 0;
        for (const TVdPacket &tp : t.at) {
            nBytes += tp.aby.size() + VD_LOOP_PREFIX;
        }
        int nPort = -1;
        if (VXVD_Create(0, &nPort) != 0) {
            return -1;
        }
        const int32_t anThreads[2] = {1, 1};
        VXVD_SetDecodeState(nPort, anThreads, 4);
        VXVD_SetRenderMode(nPort, 0);
        VXVD_Open(nPort, static_cast<uint32_t>(nBytes + 1024 * 1024));
        VXVD_SetDecCallBack(nPort, OnBenchPicture, nullptr);
        return nPort;
    }();
    return s_nPort;
}

// One run: every packet in, the end marker, every picture out.
void ThroughTheModule(const TVdClip &t)
{
    const int nPort = BenchPort(t);
    s_nPictures = 0;
    s_nWanted = static_cast<int>(t.at.size());
    VXVD_StartVideoDec(nPort);
    uint32_t dwID = 0;
    for (const TVdPacket &tp : t.at) {
        tagRawData r{};
        r.pData = const_cast<uint8_t *>(tp.aby.data());
        r.dwDataSize = static_cast<uint32_t>(tp.aby.size());
        r.byMediaType = RDX_MEDIA_H264;
        r.byFrameType = tp.bKey ? 0 : 1;
        r.dwFrameID = ++dwID;
        r.dwTimeStamp = dwID * 40;
        r.byFrameRate = 25;
        r.wWidth = 1920;
        r.wHeight = 1080;
        VXVD_InputVideoData(nPort, &r);
    }
    tagRawData tEos{};
    tEos.byMediaType = RDX_MEDIA_H264;
    tEos.byFrameType = RDX_FRAME_DRAIN;
    VXVD_InputVideoData(nPort, &tEos);
    {
        std::unique_lock<std::mutex> g(s_tDoneLock);
        s_tDone.wait_for(g, std::chrono::seconds(60), [&] { return s_nPictures.load() >= s_nWanted; });
    }
    VXVD_StopVideoDec(nPort);
}

// Plain libavcodec with one decoder context for the whole benchmark, as the
// port keeps its decoder: each run drains it, then flushes it for the next.
class CPlainDecoder {
public:
    CPlainDecoder()
    {
        const AVCodec *pCodec = avcodec_find_decoder(AV_CODEC_ID_H264);
        m_pCtx = avcodec_alloc_context3(pCodec);
        m_pCtx->thread_count = 1;
        avcodec_open2(m_pCtx, pCodec, nullptr);
        m_pPacket = av_packet_alloc();
        m_pFrame = av_frame_alloc();
    }
    ~CPlainDecoder()
    {
        av_packet_free(&m_pPacket);
        av_frame_free(&m_pFrame);
        avcodec_free_context(&m_pCtx);
    }
    // The pictures it handed out.
    int Run(const TVdClip &t)
    {
        int nPictures = 0;
        for (const TVdPacket &tp : t.at) {
            m_pPacket->data = const_cast<uint8_t *>(tp.aby.data());
            m_pPacket->size = static_cast<int>(tp.aby.size());
            avcodec_send_packet(m_pCtx, m_pPacket);
            nPictures += Drain();
        }
        avcodec_send_packet(m_pCtx, nullptr);
        nPictures += Drain();
        avcodec_flush_buffers(m_pCtx);
        return nPictures;
    }

private:
    int Drain()
    {
        int n = 0;
        while (avcodec_receive_frame(m_pCtx, m_pFrame) == 0) {
            benchmark::DoNotOptimize(m_pFrame->data[0][0]);
            n++;
        }
        return n;
    }
    AVCodecContext *m_pCtx = nullptr;
    AVPacket *m_pPacket = nullptr;
    AVFrame *m_pFrame = nullptr;
};

void BM_DecodePipeline1080pH264(benchmark::State &state)
{
    TVdClip &t = VdClip();
    if (!t.bOk) {
        state.SkipWithError("no clip or no libvxcodec.so (build the player's codec library)");
        return;
    }
    if (BenchPort(t) < 0) {
        state.SkipWithError("no decode port");
        return;
    }
    CPlainDecoder tPlain;
    double dOurs = 0;
    double dRef = 0;
    int nShort = 0;
    long long nTurn = 0;
    for (auto _ : state) {
        int nOurs = 0;
        int nTheirs = 0;
        state.SetIterationTime(benchvs::InTurn(
            nTurn++, benchvs::CpuNow,
            [&] {
                ThroughTheModule(t);
                nOurs = s_nPictures.load();
            },
            [&] { nTheirs = tPlain.Run(t); }, &dOurs, &dRef));
        nShort += nOurs < static_cast<int>(t.at.size()) || nTheirs < static_cast<int>(t.at.size()) ? 1 : 0;
    }
    const double dFrames = static_cast<double>(t.at.size() * state.iterations());
    state.counters["ours_cpu_ms_per_frame"] = dOurs * 1000 / dFrames;
    state.counters["libavcodec_cpu_ms_per_frame"] = dRef * 1000 / dFrames;
    state.counters["ratio"] = dOurs / dRef;
    if (nShort != 0) {
        state.SkipWithError("a side delivered fewer pictures than packets");
    }
}
BENCHMARK(BM_DecodePipeline1080pH264)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
}  // namespace

BENCHMARK_MAIN();
