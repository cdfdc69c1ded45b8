// One hour of a recording: 25 fps H.264 and 50 fps Opus (20 ms frames),
// written through the MP4 movie writer with a side copy of the movie box
// every 250 samples, beside ffmpeg muxing the same elementary streams with
// "-c copy" into MP4. Reports wall time and peak memory of both, and ratios.
//
// The inputs are made once by ffmpeg into $SCENARA_BENCH_DIR (default
// /tmp/scenara-mp4bench) and reused.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "mp4/writermovie.h"
#include "mp4_test_util.h"

namespace {

const int SECONDS = 3600;
const u32 SIDE_COPY_PERIOD = 250;

std::string BenchDir()
{
    const char *sz = getenv("SCENARA_BENCH_DIR");
    std::string str = sz && *sz ? sz : "/tmp/scenara-mp4bench";
    mkdir(str.c_str(), 0755);
    return str;
}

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

// Our writer in a child process: inputs are loaded first, then the peak is
// reset, so the resident memory reported is what the writer adds.
TResult RunOurs(const std::string &strDir, const std::vector<TBytes> &aVideo, const TMp4Track &tAudio)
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
        bool bOk = tMovie.Open((strDir + "/ours.mp4").c_str(), false) == 0 && tMovie.AddTrack(&tV) &&
                   tMovie.AddTrack(&tA);
        size_t v = 0, a = 0;
        u32 dwCount = 0;
        while (bOk && (v < aVideo.size() || a < tAudio.aPackets.size())) {
            s32 nVideoMs = (s32)(v * 40);
            s32 nAudioMs = a < tAudio.aPackets.size() ? (s32)(tAudio.aPackets[a].qwDts * 1000 / 48000) : 0;
            TMp4Sample t;
            if (a >= tAudio.aPackets.size() || (v < aVideo.size() && nVideoMs <= nAudioMs)) {
                t = {v % 50 == 0 ? 1u : 0u, nVideoMs, (u32)aVideo[v].size(), aVideo[v].data(), 1};
                v++;
            } else {
                const TBytes &aby = tAudio.aPackets[a].aby;
                t = {1, nAudioMs, (u32)aby.size(), aby.data(), 2};
                a++;
            }
            bOk = tMovie.WriteTrack(t.byStreamNumber, t) == 0;
            if (bOk && ++dwCount == SIDE_COPY_PERIOD) {
                dwCount = 0;
                bOk = tMovie.UpdateIndex() == 0;
            }
        }
        bOk = bOk && tMovie.EndWriting() == 0;
        long nHeld = RssKiB(); /* the tables are still alive */
        tMovie.Close();
        long nPeak = PeakKiB();
        double d[3] = {std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count(),
                       ((nPeak > nHeld ? nPeak : nHeld) - nBase) / 1024.0, g_nIndexBytes / 1048576.0};
        if (!bOk) {
            d[0] = -1;
        }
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

TResult RunFfmpeg(const std::string &strDir)
{
    auto tStart = std::chrono::steady_clock::now();
    pid_t nPid = fork();
    if (nPid == 0) {
        std::string strVideo = strDir + "/hour.264";
        std::string strAudio = strDir + "/hour-opus.mp4";
        std::string strOut = strDir + "/ffmpeg.mp4";
        execlp("ffmpeg", "ffmpeg", "-v", "error", "-y", "-r", "25", "-i", strVideo.c_str(), "-i", strAudio.c_str(),
               "-map", "0:v", "-map", "1:a", "-c", "copy", strOut.c_str(), (char *)nullptr);
        _exit(127);
    }
    int nStatus = 0;
    struct rusage tUsage = {};
    wait4(nPid, &nStatus, 0, &tUsage);
    TResult t;
    t.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    t.dMemMiB = tUsage.ru_maxrss / 1024.0;
    t.bOk = WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
    return t;
}

void BM_HourOfRecording(benchmark::State &state)
{
    std::string strDir = BenchDir();
    if (!MakeInputs(strDir)) {
        state.SkipWithError("ffmpeg could not make the inputs");
        return;
    }
    std::vector<TBytes> aVideo = SplitAccessUnits(ReadBytes(strDir + "/hour.264"), IsH264Aud);
    TMp4Track tAudio = ReadMp4Track(ReadBytes(strDir + "/hour-opus.mp4"), 0);
    TResult tOurs, tRef;
    for (auto _ : state) {
        tOurs = RunOurs(strDir, aVideo, tAudio);
        tRef = RunFfmpeg(strDir);
        state.SetIterationTime(tOurs.dSeconds);
    }
    if (!tOurs.bOk || !tRef.bOk) {
        state.SkipWithError("a writer failed");
        return;
    }
    state.counters["samples"] = (double)(aVideo.size() + tAudio.aPackets.size());
    state.counters["ours_s"] = tOurs.dSeconds;
    state.counters["ffmpeg_s"] = tRef.dSeconds;
    state.counters["time_ratio"] = tOurs.dSeconds / tRef.dSeconds;
    // Resident growth undercounts (freed heap pages are reused); the index
    // blocks are what the tables allocate.
    state.counters["ours_rss_growth_MiB"] = tOurs.dMemMiB;
    state.counters["ours_index_MiB"] = tOurs.dIndexMiB;
    state.counters["ffmpeg_peak_MiB"] = tRef.dMemMiB;
}
BENCHMARK(BM_HourOfRecording)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
