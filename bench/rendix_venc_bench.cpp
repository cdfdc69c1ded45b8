// The software video encoder at 1080p, 4000 kbit/s, a key frame every 75:
// frames per second through the encoder's ring and the codec library beside
// ffmpeg's libx264 on the same frames; and the RGB32 to I420 conversion of one
// frame beside swscale's.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "benchpaths.h"
#include "benchvs.h"
#include "rdxdllmanage.h"
#include "video/encode/vxsoftenc.h"

namespace {
// The ffmpeg commands below spell out 1920x1080 as text, so a change of these constants alone
// makes the byte count in VbFrames fail.
const int kVbW = 1920;
const int kVbH = 1080;
const int kVbFrames = 50;

// The byte count decides success: 50 yuv420p pictures must give 50 x 3,110,400 = 155,520,000
// bytes, and a short or missing file gives an empty vector, which callers test for. The file stays
// on disk because the ffmpeg side of the encode benchmark reads it again.
std::vector<uint8_t> VbFrames(const std::string &sFile, const char *szFmt, int nFrames, size_t uFrame)
{
    system(("ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v " + std::to_string(nFrames) +
            " -f rawvideo -pix_fmt " + szFmt + " " + sFile)
               .c_str());
    std::ifstream f(sFile, std::ios::binary);
    std::vector<uint8_t> v((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return v.size() == uFrame * size_t(nFrames) ? v : std::vector<uint8_t>();
}

void VbCount(TVEncOutFrame *pt, void *p) { *static_cast<size_t *>(p) += pt->u32Size; }

void BM_SoftEncode1080p(benchmark::State &state)
{
    void *hCodec = dlopen(benchpaths::CodecLib().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (hCodec == nullptr) {
        state.SkipWithError("no codec library");
        return;
    }
    Dll_StartUp(hCodec);
    const size_t uFrame = size_t(kVbW) * kVbH * 3 / 2;
    const std::string sYuv = benchpaths::DataDir() + "/venc1080.yuv";
    std::vector<uint8_t> v = VbFrames(sYuv, "yuv420p", kVbFrames, uFrame);
    if (v.empty()) {
        state.SkipWithError("ffmpeg could not make the frames");
        return;
    }
    TVEncParam tParam = {25, 25, 4000, kVbW, kVbH, 0, 75, 100, 0, 0, VX_ENC_TYPE_H264, 0};
    // Never set back to zero between runs, so it holds the output of all of them; ours_kbps
    // divides accordingly.
    size_t uBytes = 0;
    int nErr = 0;
    // Rate, bit rate and key frame distance must match tParam, or the two sides do different work.
    const std::string sRef = "ffmpeg -v error -f rawvideo -pix_fmt yuv420p -s 1920x1080 -r 25 -i " + sYuv +
                             " -c:v libx264 -b:v 4000k -g 75 -f null -";
    benchvs::RunBeside(
        state, kVbFrames, "fps", "ffmpeg", 1,
        [&] {
            // A new encoder for each run, so no state carries over. The owner is declared first
            // and so outlives the encoder that points to it.
            TVEncOwner tOwner = {};
            CVxSoftEnc tEnc;
            tEnc.m_ptOwner = &tOwner;
            tEnc.SetCallBack(&VbCount, &uBytes);
            for (int i = 0; i < kVbFrames; i++) {
                TVEncFrame f = {v.data() + size_t(i) * uFrame, uint32_t(uFrame), kVbW, kVbH, 0, 0, uint32_t(i),
                                VX_PIX_I420, 0, 25};
                // Write and Run alternate on this thread, one Run for each picture put in. Results
                // are OR-ed, so one failure anywhere shows after the loop.
                nErr |= tEnc.VideoFrameWrite(&f, &tParam);
                nErr |= tEnc.Run();
            }
        },
        [&] { nErr |= system(sRef.c_str()); });
    // Assumes one encoder pass per iteration: 4 iterations x 50 / 25 are 8 seconds of video, so
    // 4,000,000 bytes give 32,000 kbit / 8 = 4000.
    state.counters["ours_kbps"] =
        double(uBytes) * 8 / 1000 / (double(state.iterations()) * kVbFrames / 25.0);
    if (nErr != 0) {
        state.SkipWithError("an encode failed");
    }
    Dll_CleanUp();
}
BENCHMARK(BM_SoftEncode1080p)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Rgb32ToI4201080p(benchmark::State &state)
{
    const size_t uRgb = size_t(kVbW) * kVbH * 4;
    std::vector<uint8_t> vRgb = VbFrames(benchpaths::DataDir() + "/venc1080.bgra", "bgra", 1, uRgb);
    if (vRgb.empty()) {
        state.SkipWithError("ffmpeg could not make the picture");
        return;
    }
    std::vector<uint8_t> vOurs(size_t(kVbW) * kVbH * 3 / 2), vRef(vOurs.size());
    CVxBaseEnc tEnc;
    const TVEncPlanes tSrc = {{vRgb.data(), nullptr, nullptr}};
    // I420 planes lie back to back: Y at 0, U at 2,073,600, V at 2,592,000, ending at 3,110,400,
    // the size of vOurs.
    const TVEncPlanes tDst = {{vOurs.data(), vOurs.data() + kVbW * kVbH, vOurs.data() + kVbW * kVbH * 5 / 4}};
    // Source and target sizes are equal, so swscale converts the format without resizing the
    // picture. The context is built once, outside the measured call.
    SwsContext *pSws = sws_getContext(kVbW, kVbH, AV_PIX_FMT_BGRA, kVbW, kVbH, AV_PIX_FMT_YUV420P, SWS_POINT,
                                      nullptr, nullptr, nullptr);
    // Bottom-up, as the encoder takes RGB pictures: swscale reads from the last row up.
    const uint8_t *apbySrc[1] = {vRgb.data() + uRgb - size_t(kVbW) * 4};
    // From offset 8,286,720 each row steps back 7680 bytes, so row 1079 lands on offset 0 and
    // reading stays inside vRgb.
    const int anSrcStride[1] = {-kVbW * 4};
    uint8_t *apbyDst[3] = {vRef.data(), vRef.data() + kVbW * kVbH, vRef.data() + kVbW * kVbH * 5 / 4};
    const int anDstStride[3] = {kVbW, kVbW / 2, kVbW / 2};
    int nErr = 0;
    benchvs::RunBeside(
        state, 1, "frames", "swscale", 1,
        [&] { nErr |= tEnc.VideoTypeConvert(kVbW * 4, kVbH, VX_PIX_RGB32, tSrc, kVbW, VX_PIX_I420, tDst, kVbW, kVbW, kVbH); },
        [&] { sws_scale(pSws, apbySrc, anSrcStride, 0, kVbH, apbyDst, anDstStride); });
    sws_freeContext(pSws);
    if (nErr != 0) {
        state.SkipWithError("a conversion failed");
    }
}
// Manual time needs an iteration time set by hand; the function sets none itself and leaves that
// to RunBeside.
BENCHMARK(BM_Rgb32ToI4201080p)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
