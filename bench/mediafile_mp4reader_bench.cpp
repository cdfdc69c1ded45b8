// One hour of a recording read to its end: our MP4 file reader (open, start
// in pull mode, every frame through GetNextFrame) beside libavformat opening
// the same file and reading every packet (av_read_frame), in the same run,
// the two taking turns at going first after one untimed turn each. Reports
// both times, the time per frame and the ratio (above 1: ours is faster),
// over all turns and as the median of the turns' own ratios.
//
// The file is ffmpeg's own muxing of one hour of 25 fps H.264 and 50 fps
// Opus (many chunks, so many sample-to-chunk entries). It is made once into
// the build tree's bench/data (SCENARA_BENCH_DIR names another folder) and
// reused.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "benchpaths.h"
#include "benchvs.h"
#include "mediafile/mfcodes.h"
#include "mp4/vxmmp4reader.h"

namespace {

const int SECONDS = 3600;

bool Exists(const std::string &str)
{
    struct stat st;
    return stat(str.c_str(), &st) == 0 && st.st_size > 0;
}

bool MakeHour(const std::string &strDir, std::string *pstrPath)
{
    std::string strVideo = strDir + "/hour.264";
    std::string strAudio = strDir + "/hour-opus.mp4";
    *pstrPath = strDir + "/hour-read.mp4";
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
    if (!Exists(*pstrPath) &&
        system(("ffmpeg -v error -y -r 25 -i " + strVideo + " -i " + strAudio + " -map 0:v -map 1:a -c copy " +
                *pstrPath)
                   .c_str()) != 0) {
        return false;
    }
    return true;
}

struct TRun {
    double dSeconds = -1;
    u64 qwFrames = 0;
    u64 qwBytes = 0;
};

TRun ReadOurs(const std::string &strPath)
{
    TRun t;
    auto tStart = std::chrono::steady_clock::now();
    CVxmMp4FileReader tReader;
    if (tReader.Open(strPath.c_str(), nullptr, nullptr, nullptr) != MF_OK ||
        tReader.Start(0, FALSE, FALSE) != MF_OK) {
        return t;
    }
    for (;;) {
        u16 wState = 0;
        TFrameData *pt = nullptr;
        if (tReader.GetNextFrame(&wState, &pt) != MF_OK) {
            return t;
        }
        t.qwFrames++;
        t.qwBytes += pt->dwFrameSize;
        if (wState == VXM_PLAY_END) {
            break;
        }
    }
    tReader.Close();
    t.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    return t;
}

TRun ReadLibav(const std::string &strPath)
{
    TRun t;
    auto tStart = std::chrono::steady_clock::now();
    AVFormatContext *pContext = nullptr;
    if (avformat_open_input(&pContext, strPath.c_str(), nullptr, nullptr) != 0) {
        return t;
    }
    AVPacket *pPacket = av_packet_alloc();
    while (av_read_frame(pContext, pPacket) == 0) {
        t.qwFrames++;
        t.qwBytes += (u64)pPacket->size;
        av_packet_unref(pPacket);
    }
    av_packet_free(&pPacket);
    avformat_close_input(&pContext);
    t.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    return t;
}

void ReadBeside(benchmark::State &state, const std::string &strPath)
{
    TRun tOurs, tRef;
    double dOurs = 0, dRef = 0;
    bool bOk = true;
    long long nTurn = 0;
    auto fOurs = [&] { tOurs = ReadOurs(strPath); };
    auto fRef = [&] { tRef = ReadLibav(strPath); };
    benchvs::WarmUp(1, fOurs, fRef);
    benchvs::CTurnRatios tRatios;
    for (auto _ : state) {
        const double dRefBefore = dRef;
        const double dTurn = benchvs::InTurn(nTurn++, benchvs::WallNow, fOurs, fRef, &dOurs, &dRef);
        tRatios.Add(dTurn, dRef - dRefBefore);
        state.SetIterationTime(dTurn);
        bOk = bOk && tOurs.dSeconds >= 0 && tRef.dSeconds >= 0;
    }
    if (!bOk) {
        state.SkipWithError("a reader failed");
        return;
    }
    const double dIter = static_cast<double>(state.iterations());
    state.counters["frames"] = (double)tOurs.qwFrames;
    state.counters["libav_packets"] = (double)tRef.qwFrames;
    state.counters["ours_s"] = dOurs / dIter;
    state.counters["libav_s"] = dRef / dIter;
    state.counters["ours_ns_per_frame"] = dOurs * 1e9 / dIter / (double)tOurs.qwFrames;
    state.counters["libav_ns_per_packet"] = dRef * 1e9 / dIter / (double)tRef.qwFrames;
    state.counters["ratio"] = dRef / dOurs;
    state.counters["ratio_median"] = tRatios.Median();
}
void BM_ReadHourOfRecording(benchmark::State &state)
{
    std::string strPath;
    if (!MakeHour(benchpaths::DataDir(), &strPath)) {
        state.SkipWithError("ffmpeg could not make the file");
        return;
    }
    ReadBeside(state, strPath);
}
BENCHMARK(BM_ReadHourOfRecording)->Iterations(6)->UseManualTime()->Unit(benchmark::kSecond);

// A minute of 1080p at the argument's Mbit/s with AAC: most video samples
// larger than the reads the reader's buffer serves, so these go to the file
// layer past it.
bool MakeMinute1080p(const std::string &strDir, int nMbps, std::string *pstrPath)
{
    *pstrPath = strDir + "/minute-1080p-" + std::to_string(nMbps) + "M.mp4";
    const std::string strRate = std::to_string(nMbps) + "M";
    return Exists(*pstrPath) ||
           system(("ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -f lavfi -i "
                   "sine=frequency=440:sample_rate=48000 -t 60 -pix_fmt yuv420p -c:v libx264 -preset ultrafast "
                   "-b:v " + strRate + " -maxrate " + strRate + " -bufsize " + strRate +
                   " -g 50 -bf 0 -c:a aac -b:a 64k " + *pstrPath)
                      .c_str()) == 0;
}

void BM_ReadMinuteOf1080p(benchmark::State &state)
{
    std::string strPath;
    if (!MakeMinute1080p(benchpaths::DataDir(), (int)state.range(0), &strPath)) {
        state.SkipWithError("ffmpeg could not make the file");
        return;
    }
    ReadBeside(state, strPath);
}
BENCHMARK(BM_ReadMinuteOf1080p)->Arg(8)->Arg(24)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
