// A 1080p JPEG snapshot of the best quality kind through the snapshot file
// writer (encoder handle and buffers reused from one snapshot to the next),
// beside ffmpeg's mjpeg encoder on the same picture at -q:v 2, each writing
// its file.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "benchpaths.h"
#include "benchvs.h"
#include "rdxdllmanage.h"
#include "video/snap/snapfile.h"

namespace {
const int kSjW = 1920;
const int kSjH = 1080;

void BM_Jpeg1080pSnapshot(benchmark::State &state)
{
    void *hCodec = dlopen(benchpaths::CodecLib().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (hCodec == nullptr) {
        state.SkipWithError("no codec library");
        return;
    }
    Dll_StartUp(hCodec);
    const std::string sDir = benchpaths::DataDir();
    const std::string sYuv = sDir + "/snap1080.yuv";
    system(("ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=1 -frames:v 1 -f rawvideo -pix_fmt yuv420p " +
            sYuv)
               .c_str());
    std::ifstream f(sYuv, std::ios::binary);
    const std::vector<uint8_t> vPic((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (vPic.size() != size_t(kSjW * kSjH * 3 / 2)) {
        state.SkipWithError("ffmpeg could not make the picture");
        return;
    }
    CSnapFile tWriter;
    std::vector<uint8_t> vConv;
    const std::string sOurs = sDir + "/snap1080_ours.jpg";
    const std::string sRef = "ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 1920x1080 -i " + sYuv +
                             " -q:v 2 -f mjpeg " + sDir + "/snap1080_ffmpeg.jpg";
    const TSnapPicture tPic{vPic.data(), kSjW, kSjH, 112};
    int nErr = 0;
    benchvs::RunBeside(
        state, 1, "pictures", "ffmpeg", 1, [&] { nErr |= tWriter.EncodeJPEG(vConv, tPic, 1, sOurs.c_str()); },
        [&] { nErr |= system(sRef.c_str()); });
    if (nErr != 0) {
        state.SkipWithError("a snapshot failed");
    }
    Dll_CleanUp();
}
BENCHMARK(BM_Jpeg1080pSnapshot)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
