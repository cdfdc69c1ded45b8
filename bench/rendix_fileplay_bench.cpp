// The file reader's bounded lead: a 60-s MP4 (640x360 H.264 and an AAC tone,
// made with ffmpeg when the benchmark starts) plays through a port of the
// started engine with sound on an ALSA file device; every 10 ms the video
// (type 5) and sound (type 6) the port holds are sampled. Reported: the
// largest lead over its bound (threshold + 200 ms + one frame; 0 or less
// keeps to it), and the process CPU per second of media beside
// `ffmpeg -re -i file -f null -` on the same file in the same run.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>

#include "alsatestconf.h"
#include "benchpaths.h"
#include "core/ulxinit.h"
#include "rdxlog.h"
#include "rdxplay.h"

namespace {
const int kSeconds = 60;
const int kFrameMs = 40;
const int kMargin = 200;

double CpuMs(int nWho)
{
    struct rusage t;
    getrusage(nWho, &t);
    return (t.ru_utime.tv_sec + t.ru_stime.tv_sec) * 1000.0 + (t.ru_utime.tv_usec + t.ru_stime.tv_usec) / 1000.0;
}

std::atomic<int> g_nEnds{0};
void OnEnd(int, void *)
{
    g_nEnds++;
}

void BM_FilePlayLead(benchmark::State &state)
{
    char achDir[] = "/tmp/fileplaybench.XXXXXX";
    if (mkdtemp(achDir) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string sDir = achDir;
    const std::string sFile = sDir + "/f.mp4";
    const std::string sMake = "ffmpeg -v error -y -f lavfi -i testsrc2=size=640x360:rate=25 -f lavfi -i "
                              "sine=frequency=1000:sample_rate=48000 -t " +
                              std::to_string(kSeconds) +
                              " -pix_fmt yuv420p -c:v libx264 -preset ultrafast -g 25 -c:a aac '" + sFile + "'";
    if (system(sMake.c_str()) != 0) {
        state.SkipWithError("ffmpeg with libx264 is needed");
        return;
    }
    std::ofstream(sDir + "/asound.conf") << AlsaTestFilePcm(sDir, "!default", "the default sink");
    setenv("ALSA_CONFIG_PATH", (sDir + "/asound.conf").c_str(), 1);
    setenv("SCENARA_AUDIO", "alsa", 1);
    g_dwUlxQuitPauseMs = 0;
    PLAYVX_SetLogConfig(RDX_LOG_STDOUT, RDX_LOG_ERROR, nullptr, 0);
    int nVideoOver = -100000;
    int nAudioOver = -100000;
    double dOurs = 0.0;
    for (auto _ : state) {
        if (PLAYVX_Startup() != 1) {
            state.SkipWithError("engine start-up failed");
            break;
        }
        int nPort = -1;
        PLAYVX_GetPort(nullptr, 0, &nPort);
        PLAYVX_SetFileEndCB(nPort, OnEnd, nullptr);
        PLAYVX_SetDecodeDelay(nPort, 300, 0, 300);
        PLAYVX_OpenFile(nPort, sFile.c_str());
        const double dStart = CpuMs(RUSAGE_SELF);
        PLAYVX_PlaySound(nPort);
        PLAYVX_Play(nPort, 0);
        // The first second fills the pipeline to its start thresholds.
        for (int i = 0; i < (kSeconds + 20) * 100 && g_nEnds.load() == 0; ++i) {
            usleep(10000);
            if (i < 100) {
                continue;
            }
            nVideoOver = std::max(nVideoOver, PLAYVX_GetSourceBufferRemainEx(nPort, 5) - (300 + kMargin + kFrameMs));
            nAudioOver = std::max(nAudioOver, PLAYVX_GetSourceBufferRemainEx(nPort, 6) - (300 + kMargin + kFrameMs));
        }
        dOurs = CpuMs(RUSAGE_SELF) - dStart;
        PLAYVX_StopSound(nPort);
        PLAYVX_Stop(nPort);
        PLAYVX_CloseFile(nPort);
        PLAYVX_FreePort(nPort);
        PLAYVX_Cleanup();
    }
    const double dChildren = CpuMs(RUSAGE_CHILDREN);
    if (system(("ffmpeg -v error -re -i '" + sFile + "' -f null - ").c_str()) != 0) {
        state.SkipWithError("ffmpeg failed");
    }
    const double dTheirs = CpuMs(RUSAGE_CHILDREN) - dChildren;
    state.counters["video_over_bound_ms"] = nVideoOver;
    state.counters["sound_over_bound_ms"] = nAudioOver;
    state.counters["ours_cpu_ms_per_s"] = dOurs / kSeconds;
    state.counters["ffmpeg_cpu_ms_per_s"] = dTheirs / kSeconds;
    state.counters["ratio"] = dTheirs > 0 ? dOurs / dTheirs : 0;
    unsetenv("ALSA_CONFIG_PATH");
    unsetenv("SCENARA_AUDIO");
    if (system(("rm -rf '" + sDir + "'").c_str()) != 0) {
        fprintf(stderr, "%s stays\n", sDir.c_str());
    }
}
BENCHMARK(BM_FilePlayLead)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace

BENCHMARK_MAIN();
