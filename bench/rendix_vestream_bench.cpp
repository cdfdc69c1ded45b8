// 1080p I420 at 4000 kbit/s through the encoder module's frame input: frames
// per second end to end (hand-off to the port's worker, encode, callback)
// beside ffmpeg's libx264 at -b:v 4000k on the same frames.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "benchpaths.h"
#include "benchvs.h"
#include "rdxdllmanage.h"
#include "vxveapi.h"

namespace {
const int kVsbW = 1920;
const int kVsbH = 1080;
const int kVsbFrames = 50;

// Only calls are counted, not bytes. The counter is atomic because the port's worker adds to it
// while the benchmark thread polls it.
void VsbCount(TVEncOutFrame *, TVEncMD5Info *, void *p) { static_cast<std::atomic<int> *>(p)->fetch_add(1); }

void BM_EncoderPort1080p(benchmark::State &state)
{
    void *hCodec = dlopen(benchpaths::CodecLib().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (hCodec == nullptr) {
        state.SkipWithError("no codec library");
        return;
    }
    Dll_StartUp(hCodec);
    const size_t uFrame = size_t(kVsbW) * kVsbH * 3 / 2;
    const std::string sYuv = benchpaths::DataDir() + "/vestream1080.yuv";
    system(("ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v " + std::to_string(kVsbFrames) +
            " -f rawvideo -pix_fmt yuv420p " + sYuv)
               .c_str());
    std::ifstream tIn(sYuv, std::ios::binary);
    std::vector<uint8_t> v((std::istreambuf_iterator<char>(tIn)), std::istreambuf_iterator<char>());
    // Guards the frame loop, which indexes v up to its last byte without further checks.
    if (v.size() != uFrame * kVsbFrames) {
        state.SkipWithError("ffmpeg could not make the frames");
        return;
    }
    std::atomic<int> nDone{0};
    unsigned nPort = 0;
    // Port and callback are set up once and serve all runs; only start and stop belong to a run.
    // nDone is handed over by address, so it must live as long as callbacks can come.
    if (VXVE_Create(&nPort) != 0 || VXVE_SetEncodeCallback(nPort, VsbCount, &nDone) != 0) {
        state.SkipWithError("no encoder port");
        return;
    }
    TVEncParam tParam = {25, 25, 4000, kVsbW, kVsbH, 0, 75, 100, 0, 0, VX_ENC_TYPE_H264, 0};
    int nErr = 0;
    const std::string sRef = "ffmpeg -v error -f rawvideo -pix_fmt yuv420p -s 1920x1080 -r 25 -i " + sYuv +
                             " -c:v libx264 -b:v 4000k -g 75 -f null -";
    benchvs::RunBeside(
        state, kVsbFrames, "fps", "ffmpeg", 1,
        [&] {
            // Without this reset a second run would begin at 50 and the wait below would end at
            // once.
            nDone = 0;
            nErr |= VXVE_StartEncode(nPort, &tParam);
            for (int i = 0; i < kVsbFrames; i++) {
                TVEncFrame f = {v.data() + size_t(i) * uFrame, uint32_t(uFrame), kVsbW, kVsbH, 0, 0, uint32_t(i),
                                VX_PIX_I420, 0, 25};
                // Only 11 is retried, with the same picture; any other result ends the loop and is
                // kept in nErr, so a full ring does not count as a failure.
                int n = 0;
                // A full ring waits for the worker, as a live caller would.
                while ((n = VXVE_InputVideoData(nPort, &f)) == 11) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                nErr |= n;
            }
            // Input returns before the picture is encoded, so the run lasts until all 50 callbacks
            // have come. The nErr test ends the wait after a failure, when a refused picture would
            // never be counted; nErr is not cleared, so later runs do not wait either.
            while (nDone.load() < kVsbFrames && nErr == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            nErr |= VXVE_StopEncode(nPort);
        },
        [&] { nErr |= system(sRef.c_str()); });
    if (nErr != 0) {
        state.SkipWithError("an encode failed");
    }
    // Taken down in reverse order of set-up: the encoder module first, then the codec library's
    // functions.
    VXVE_Cleanup();
    Dll_CleanUp();
}
BENCHMARK(BM_EncoderPort1080p)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
