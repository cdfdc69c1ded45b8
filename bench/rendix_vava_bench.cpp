// The stream library's program stream reader against libavformat's mpegps
// demuxer, in one run: the same ~100 MB program stream (720p H.264 and A-law,
// made with ffmpeg and the tests' writer when the benchmark starts) read from
// memory, ours fed in 64 KB blocks as a port receives them, libavformat
// through a memory AVIOContext and an av_read_frame loop. Both rates in MB/s,
// and the allocations each made after opening (ours must make none).
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "benchvs.h"
#include "core/vava/vavaread.h"
#include "testpaths.h"

// Every malloc of the process is counted while the flag is up.
namespace {
// Compares two demuxers on one in-memory stream, for speed and for heap calls. The stream is built
// on first use and kept for the process. Each side opens its reader, clears the counter, raises
// the flag, reads to the end and lowers the flag before closing, so setup and teardown stay out of
// the count. The replaced allocation functions below see calls from the whole process, which is
// why the flag must be up only around the read loops.
std::atomic<bool> g_bCount{false};
std::atomic<unsigned long> g_nAllocs{0};
}  // namespace

// These are glibc's own entry points. The replacements must forward to them, since calling malloc
// from within malloc would recurse without end.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void *malloc(size_t n)
{
    if (g_bCount.load(std::memory_order_relaxed)) {
        // Relaxed order is enough, as the counter guards no other data.
        g_nAllocs.fetch_add(1, std::memory_order_relaxed);
    }
    return __libc_malloc(n);
}
extern "C" void *calloc(size_t n, size_t m)
{
    if (g_bCount.load(std::memory_order_relaxed)) {
        g_nAllocs.fetch_add(1, std::memory_order_relaxed);
    }
    return __libc_calloc(n, m);
}
// Counts one per call, whether the block moves or grows in place.
extern "C" void *realloc(void *p, size_t n)
{
    if (g_bCount.load(std::memory_order_relaxed)) {
        g_nAllocs.fetch_add(1, std::memory_order_relaxed);
    }
    return __libc_realloc(p, n);
}

namespace {
const size_t kBlock = 64 * 1024;
const int kRepeats = 10;

struct TStream {
    std::vector<uint8_t> aby;
    bool bOk = false;
};

// The stream writer of the vava tests in the source tree.
std::string Writer()
{
    return SourcePath("player/core/vava/tests/pswrite.py");
}

// The static lambda runs once, so later calls return the same stream. On failure bOk stays false
// and the caller skips the benchmark.
TStream &Stream()
{
    static TStream s_t = [] {
        TStream t;
        char achDir[] = "/tmp/vavabench.XXXXXX";
        if (mkdtemp(achDir) == nullptr) {
            return t;
        }
        const std::string sDir = achDir;
        const std::string sFf = "ffmpeg -v error -y ";
        // Each command runs only if the one before it succeeded. The framecrc files list the
        // packets of the raw streams and go to the writer beside them. Both streams last 6 s: 150
        // frames at 25 per second, and -t 6 for the audio.
        const bool bMade =
            system((sFf + "-f lavfi -i testsrc2=size=1280x720:rate=25 -frames:v 150 -pix_fmt yuv420p -c:v libx264 "
                          "-preset ultrafast -qp 4 -g 25 -map 0:v -f tee '[f=h264]" +
                    sDir + "/v.h264|[f=framecrc]" + sDir + "/v.crc'")
                       .c_str()) == 0 &&
            system((sFf + "-f lavfi -i sine=sample_rate=8000:samples_per_frame=320 -t 6 -c:a pcm_alaw -map 0:a "
                          "-f tee '[f=alaw]" +
                    sDir + "/a.alaw|[f=framecrc]" + sDir + "/a.crc'")
                       .c_str()) == 0 &&
            system(("/usr/bin/python3 " + Writer() + " " + sDir + "/x.ps --video " + sDir + "/v.h264 " + sDir +
                    "/v.crc 0x1b --audio " + sDir + "/a.alaw " + sDir + "/a.crc 0x90 --split 8000")
                       .c_str()) == 0;
        if (bMade) {
            std::ifstream tIn(sDir + "/x.ps", std::ios::binary);
            std::vector<uint8_t> aby((std::istreambuf_iterator<char>(tIn)), std::istreambuf_iterator<char>());
            // The same stream is appended ten times end to end, which gives a long input from a
            // short encode.
            for (int i = 0; i < kRepeats; ++i) {
                t.aby.insert(t.aby.end(), aby.begin(), aby.end());
            }
        }
        system(("rm -rf '" + sDir + "'").c_str());
        // Also catches a missing or nearly empty x.ps: one copy must be over 100000 bytes to pass.
        t.bOk = t.aby.size() > 1000000;
        return t;
    }();
    return s_t;
}

struct TSink {
    uint64_t qwBytes = 0;
    uint64_t qwFrames = 0;
};

// pContext is the TSink given to VavaReadOpen. Frames are only counted, so the callback adds
// almost nothing to the time.
void OnFrame(const TVavaFrame *pt, void *pContext)
{
    TSink *p = static_cast<TSink *>(pContext);
    p->qwBytes += pt->dwSize;
    p->qwFrames++;
}

struct TMemRead {
    const uint8_t *pby;
    size_t nLen;
    size_t nPos;
};

// Hands out what is left, up to nSize: with 100 bytes remaining, a request for 65536 returns 100
// and the next one AVERROR_EOF. libavformat expects that code at the end rather than 0.
int ReadMem(void *pOpaque, uint8_t *pbyBuf, int nSize)
{
    TMemRead *p = static_cast<TMemRead *>(pOpaque);
    size_t n = std::min(static_cast<size_t>(nSize), p->nLen - p->nPos);
    if (n == 0) {
        return AVERROR_EOF;
    }
    memcpy(pbyBuf, p->pby + p->nPos, n);
    p->nPos += n;
    return static_cast<int>(n);
}

void BM_DemuxProgramStream(benchmark::State &state)
{
    TStream &t = Stream();
    if (!t.bOk) {
        state.SkipWithError("could not make the program stream (ffmpeg, python3 and the source tree are needed)");
        return;
    }
    av_log_set_level(AV_LOG_QUIET);
    unsigned long nOursAllocs = 0;
    unsigned long nLavfAllocs = 0;
    TSink tOurs;
    uint64_t qwLavfFrames = 0;
    benchvs::RunBeside(
        state, static_cast<double>(t.aby.size()), "MB/s", "libavformat", 1e6,
        [&] {
            // The lambda runs many times, so the sink starts afresh and the counters show the last
            // run, not a sum.
            tOurs = TSink();
            HVavaRead hRead = VavaReadOpen(OnFrame, &tOurs);
            g_nAllocs = 0;
            g_bCount = true;
            // The last block is cut to what remains: 150000 bytes would go in as 65536, 65536 and
            // 18928.
            for (size_t n = 0; n < t.aby.size(); n += kBlock) {
                VavaReadInputStream(t.aby.data() + n, static_cast<uint32_t>(std::min(kBlock, t.aby.size() - n)),
                                    hRead);
            }
            g_bCount = false;
            nOursAllocs = g_nAllocs;
            VavaReadClose(hRead);
        },
        [&] {
            TMemRead tMem = {t.aby.data(), t.aby.size(), 0};
            // The buffer must come from av_malloc, because libavformat may free or replace it.
            uint8_t *pbyIo = static_cast<uint8_t *>(av_malloc(kBlock));
            AVIOContext *pIo = avio_alloc_context(pbyIo, kBlock, 0, &tMem, ReadMem, nullptr, nullptr);
            AVFormatContext *pFmt = avformat_alloc_context();
            pFmt->pb = pIo;
            qwLavfFrames = 0;
            // Naming the format skips the choice by probing. If the open fails, libavformat frees
            // pFmt itself, so it is closed only inside this branch.
            if (avformat_open_input(&pFmt, nullptr, av_find_input_format("mpeg"), nullptr) == 0) {
                AVPacket *pPkt = av_packet_alloc();
                g_nAllocs = 0;
                g_bCount = true;
                while (av_read_frame(pFmt, pPkt) >= 0) {
                    qwLavfFrames++;
                    av_packet_unref(pPkt);
                }
                g_bCount = false;
                nLavfAllocs = g_nAllocs;
                av_packet_free(&pPkt);
                avformat_close_input(&pFmt);
            }
            // Closing the input leaves a caller's AVIOContext alone, so it is freed here. The
            // buffer is taken from pIo and not from pbyIo, which may be stale by now.
            av_freep(&pIo->buffer);
            avio_context_free(&pIo);
        });
    // Both frame counts are shown so that a reader that skips part of the stream does not just
    // look fast.
    state.counters["ours_frames"] = static_cast<double>(tOurs.qwFrames);
    state.counters["libavformat_frames"] = static_cast<double>(qwLavfFrames);
    state.counters["ours_allocs_after_open"] = static_cast<double>(nOursAllocs);
    state.counters["libavformat_allocs"] = static_cast<double>(nLavfAllocs);
    state.counters["stream_MB"] = static_cast<double>(t.aby.size()) / 1e6;
}
BENCHMARK(BM_DemuxProgramStream)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
}  // namespace

BENCHMARK_MAIN();
