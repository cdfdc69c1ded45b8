// Reverse play at 1080p beside forward play of the same GOPs, in one run.
// Four closed GOPs of 50 pictures go through VXVD_InputVideoData forwards
// (render mode 0, one decoder thread), then the stream is switched to reverse
// and fed its two earlier GOPs backwards; the pacing clock is the bench's own,
// so pictures are shown as soon as they are decoded. Reverse play follows
// forward play on the same port by its nature, so the two cannot swap turns;
// one untimed run first and four timed runs keep first-use costs off both.
// Figures: process CPU time per picture handed over, reverse and forward;
// the rise of the peak resident set during reverse play beside the bound of
// the picture list (2 x 90 pictures of 1920 x 1080, about 560 MB); and
// allocations per picture after the first picture was shown backwards,
// beside those of forward decoding and of plain libavcodec decoding the same
// packets (counted by a malloc hook).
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
}

#include <atomic>
#include <string>
#include <vector>

#include "benchpaths.h"
#include "rdxdllmanage.h"
#include "video/decode/vxvdapi.h"

// Every allocation of the process is counted.
namespace {
std::atomic<uint64_t> g_qwAllocs{0};
}

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);

void *malloc(size_t n)
{
    g_qwAllocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void *calloc(size_t n, size_t m)
{
    g_qwAllocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, m);
}
void *realloc(void *p, size_t n)
{
    g_qwAllocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void *memalign(size_t a, size_t n)
{
    g_qwAllocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(a, n);
}
void *aligned_alloc(size_t a, size_t n)
{
    g_qwAllocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(a, n);
}
int posix_memalign(void **pp, size_t a, size_t n)
{
    g_qwAllocs.fetch_add(1, std::memory_order_relaxed);
    void *p = __libc_memalign(a, n);
    if (p == nullptr) {
        return 12;
    }
    *pp = p;
    return 0;
}
}

namespace {
const int kGop = 50;
const int kGops = 4;
const int kW = 1920;
const int kH = 1080;

struct TRvPacket {
    std::vector<uint8_t> aby;
    bool bKey;
};

struct TRvClip {
    std::vector<TRvPacket> at;
    bool bOk = false;
};

TRvClip &RvClip()
{
    static TRvClip s_t = [] {
        TRvClip t;
        av_log_set_level(AV_LOG_ERROR);
        char achDir[] = "/tmp/vdrevbench.XXXXXX";
        if (mkdtemp(achDir) == nullptr) {
            return t;
        }
        const std::string sClip = std::string(achDir) + "/c.ts";
        const std::string sCmd = "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v " +
                                 std::to_string(kGop * kGops) +
                                 " -c:v libx264 -preset ultrafast -bf 0 -g 50 -sc_threshold 0 -f mpegts '" + sClip +
                                 "'";
        if (system(sCmd.c_str()) != 0) {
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
        void *h = dlopen(benchpaths::CodecLib().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (h != nullptr) {
            Dll_StartUp(h);
            VXVD_Startup();
        }
        t.bOk = h != nullptr && t.at.size() == static_cast<size_t>(kGop * kGops);
        for (size_t i = 0; t.bOk && i < t.at.size(); ++i) {
            t.bOk = t.at[i].bKey == (i % kGop == 0);
        }
        return t;
    }();
    return s_t;
}

double CpuSeconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A kB line of /proc/self/status, in MB.
double StatusMB(const char *szKey)
{
    FILE *pf = fopen("/proc/self/status", "r");
    if (pf == nullptr) {
        return 0;
    }
    char ach[256];
    long n = 0;
    const size_t nKey = strlen(szKey);
    while (fgets(ach, sizeof(ach), pf) != nullptr) {
        if (strncmp(ach, szKey, nKey) == 0) {
            n = atol(ach + nKey);
        }
    }
    fclose(pf);
    return static_cast<double>(n) * 1024.0 / 1e6;
}

// The peak resident set starts again from the current one.
void ResetPeak()
{
    FILE *pf = fopen("/proc/self/clear_refs", "w");
    if (pf != nullptr) {
        fputs("5", pf);
        fclose(pf);
    }
}

// Pacing sees time pass by a second at every look: nothing waits.
std::atomic<uint64_t> g_qwRvClock{1000};
uint64_t RvClock() { return g_qwRvClock.fetch_add(1000); }

std::atomic<int> g_nShown{0};
std::atomic<uint64_t> g_qwAllocsAtFirst{0};

void OnRvPicture(int nPort, __tVXFrameInfo *pFrame, void *)
{
    if (nPort < 0 || pFrame == nullptr) {
        return;
    }
    benchmark::DoNotOptimize(pFrame->pData[0]);
    if (g_nShown.fetch_add(1) == 0) {
        g_qwAllocsAtFirst = g_qwAllocs.load();
    }
}

tagRawData Frame(const TRvClip &t, size_t i)
{
    tagRawData r{};
    r.pData = const_cast<uint8_t *>(t.at[i].aby.data());
    r.dwDataSize = static_cast<uint32_t>(t.at[i].aby.size());
    r.byMediaType = RDX_MEDIA_H264;
    r.byFrameType = t.at[i].bKey ? 0 : 1;
    r.dwFrameID = static_cast<uint32_t>(i + 1);
    r.dwTimeStamp = r.dwFrameID * 40;
    r.qwRawTimeStamp = r.dwTimeStamp;
    r.byFrameRate = 25;
    r.wWidth = kW;
    r.wHeight = kH;
    return r;
}

bool WaitShown(int n)
{
    for (int i = 0; i < 120000 && g_nShown.load() < n; ++i) {
        usleep(500);
    }
    return g_nShown.load() >= n;
}

struct TRvRun {
    double dFwdCpu = 0, dRevCpu = 0;
    int nFwd = 0, nRev = 0;
    uint64_t qwFwdAllocs = 0, qwRevAllocs = 0;
    int nRevAfterFirst = 0;
    double dPeakRiseMB = 0;
    bool bOk = false;
};

TRvRun OneRun(const TRvClip &t)
{
    TRvRun r;
    int nPort = -1;
    if (VXVD_Create(0, &nPort) != 0) {
        return r;
    }
    const int32_t anThreads[2] = {1, 1};
    VXVD_SetDecodeState(nPort, anThreads, 4);
    VXVD_SetRenderMode(nPort, 0);
    size_t nBytes = 0;
    for (const TRvPacket &tp : t.at) {
        nBytes += tp.aby.size() + VD_LOOP_PREFIX;
    }
    VXVD_Open(nPort, static_cast<uint32_t>(nBytes + 1024 * 1024));
    VXVD_SetDecCallBack(nPort, OnRvPicture, nullptr);
    VXVD_StartVideoDec(nPort);

    // Forwards: the decoder keeps its last picture until the switch drops it.
    g_nShown = 0;
    const double d0 = CpuSeconds();
    for (size_t i = 0; i < t.at.size(); ++i) {
        tagRawData f = Frame(t, i);
        VXVD_InputVideoData(nPort, &f);
    }
    const int nFwdWant = static_cast<int>(t.at.size()) - 1;
    const bool bFwd = WaitShown(nFwdWant);
    r.dFwdCpu = CpuSeconds() - d0;
    r.nFwd = g_nShown.load();
    r.qwFwdAllocs = g_qwAllocs.load() - g_qwAllocsAtFirst.load();
    const int nFwdAfterFirst = r.nFwd - 1;

    // Backwards: the play buffer's two GOPs, then the two earlier ones, each forwards.
    const double dRss0 = StatusMB("VmRSS:");
    ResetPeak();
    g_nShown = 0;
    const double d1 = CpuSeconds();
    uint32_t dwTs = 0;
    const int nSwitch = VXVD_SetReversePlay(nPort, 1, &dwTs, 0);
    for (int nGop = kGops - 3; nGop >= 0; --nGop) {
        for (int i = 0; i < kGop; ++i) {
            tagRawData f = Frame(t, static_cast<size_t>(nGop * kGop + i));
            VXVD_InputVideoData(nPort, &f);
        }
    }
    tagRawData tEos{};
    tEos.byMediaType = RDX_MEDIA_H264;
    tEos.byFrameType = RDX_FRAME_DRAIN;
    VXVD_InputVideoData(nPort, &tEos);
    const bool bRev = WaitShown(static_cast<int>(t.at.size()));
    r.dRevCpu = CpuSeconds() - d1;
    r.nRev = g_nShown.load();
    r.qwRevAllocs = g_qwAllocs.load() - g_qwAllocsAtFirst.load();
    r.nRevAfterFirst = r.nRev - 1;
    r.dPeakRiseMB = StatusMB("VmHWM:") - dRss0;
    VXVD_StopVideoDec(nPort);
    VXVD_Close(nPort);
    VXVD_Delete(nPort);
    r.bOk = nSwitch == 0 && bFwd && bRev;
    r.qwFwdAllocs = nFwdAfterFirst > 0 ? r.qwFwdAllocs : 0;
    return r;
}

// Allocations of plain libavcodec (one thread) per picture after its first.
double PlainAllocsPerPicture(const TRvClip &t)
{
    const AVCodec *pCodec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *c = avcodec_alloc_context3(pCodec);
    c->thread_count = 1;
    avcodec_open2(c, pCodec, nullptr);
    AVPacket *p = av_packet_alloc();
    AVFrame *f = av_frame_alloc();
    uint64_t qwFirst = 0;
    int nPictures = 0;
    auto Drain = [&] {
        while (avcodec_receive_frame(c, f) == 0) {
            benchmark::DoNotOptimize(f->data[0][0]);
            if (nPictures++ == 0) {
                qwFirst = g_qwAllocs.load();
            }
        }
    };
    for (const TRvPacket &tp : t.at) {
        p->data = const_cast<uint8_t *>(tp.aby.data());
        p->size = static_cast<int>(tp.aby.size());
        avcodec_send_packet(c, p);
        Drain();
    }
    avcodec_send_packet(c, nullptr);
    Drain();
    const uint64_t qwAllocs = g_qwAllocs.load() - qwFirst;
    p->data = nullptr;
    p->size = 0;
    av_packet_free(&p);
    av_frame_free(&f);
    avcodec_free_context(&c);
    return nPictures > 1 ? static_cast<double>(qwAllocs) / (nPictures - 1) : 0;
}

void BM_ReversePlay1080p(benchmark::State &state)
{
    TRvClip &t = RvClip();
    if (!t.bOk) {
        state.SkipWithError("no clip or no libvxcodec.so (build the player's codec library)");
        return;
    }
    VDSetNow(RvClock);
    // One run untimed: the decoder's and the allocator's first-use costs fall on no figure.
    OneRun(t);
    double dFwd = 0, dRev = 0, dPeak = 0, dFwdAllocs = 0, dRevAllocs = 0;
    double nFwd = 0, nRev = 0, nFwdAfter = 0, nRevAfter = 0;
    bool bOk = true;
    for (auto _ : state) {
        const TRvRun r = OneRun(t);
        bOk = bOk && r.bOk;
        dFwd += r.dFwdCpu;
        dRev += r.dRevCpu;
        nFwd += r.nFwd;
        nRev += r.nRev;
        nFwdAfter += r.nFwd - 1;
        nRevAfter += r.nRevAfterFirst;
        dFwdAllocs += static_cast<double>(r.qwFwdAllocs);
        dRevAllocs += static_cast<double>(r.qwRevAllocs);
        dPeak = r.dPeakRiseMB > dPeak ? r.dPeakRiseMB : dPeak;
        state.SetIterationTime(r.dRevCpu);
    }
    VDSetNow(nullptr);
    state.counters["rev_cpu_ms_per_picture"] = dRev * 1000 / nRev;
    state.counters["fwd_cpu_ms_per_picture"] = dFwd * 1000 / nFwd;
    state.counters["ratio"] = (dRev / nRev) / (dFwd / nFwd);
    state.counters["rev_peak_rise_MB"] = dPeak;
    state.counters["list_bound_MB"] = 2.0 * 90 * (kW * kH * 3 / 2 + 40) / 1e6;
    state.counters["rev_allocs_per_picture"] = dRevAllocs / nRevAfter;
    state.counters["fwd_allocs_per_picture"] = dFwdAllocs / nFwdAfter;
    state.counters["libavcodec_allocs_per_picture"] = PlainAllocsPerPicture(t);
    if (!bOk) {
        state.SkipWithError("a run did not hand over every picture");
    }
}
BENCHMARK(BM_ReversePlay1080p)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
}  // namespace

BENCHMARK_MAIN();
