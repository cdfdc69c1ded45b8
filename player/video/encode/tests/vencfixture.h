// Shared by the encoder tests over the real codec and image libraries: the
// libraries bound as the engine's, a scratch folder, raw pictures made by
// ffmpeg, and the picture comparison.
#ifndef RENDIX_VIDEO_ENCODE_TESTS_VENCFIXTURE_H
#define RENDIX_VIDEO_ENCODE_TESTS_VENCFIXTURE_H

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rdxdllmanage.h"
#include "testpaths.h"
#include "toolrun.h"
#include "video/osd/vxosdapi.h"

inline std::vector<uint8_t> VeRead(const std::string &s)
{
    std::ifstream f(s, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void VeWrite(const std::string &s, const std::vector<uint8_t> &v)
{
    std::ofstream f(s, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(v.data()), std::streamsize(v.size()));
}

inline double VePsnr(const uint8_t *a, const uint8_t *b, size_t n)
{
    double d = 0;
    for (size_t i = 0; i < n; i++) {
        d += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    }
    return d == 0 ? 99 : 10 * log10(255.0 * 255.0 * double(n) / d);
}

class VencLibs : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The codec library stays loaded: what its own libraries keep for the
        // process would read as leaks once it is unloaded.
        s_hCodec = dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, s_hCodec) << dlerror();
        Dll_StartUp(s_hCodec);
        ASSERT_EQ(0, VX_OSD_Startup());
        char ach[] = "/tmp/rdxvenc.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(ach));
        s_sDir = ach;
    }
    static void TearDownTestSuite()
    {
        VX_OSD_Cleanup();
        Dll_CleanUp();
        RunTool("rm -rf " + s_sDir);
    }
    // ffmpeg's test picture, nFrames at W x H, in one of its pixel formats
    // (RGB ones bottom-up, as the encoder takes them).
    static std::string Source(int nW, int nH, int nFrames, const std::string &sFmt)
    {
        const std::string sSize = std::to_string(nW) + "x" + std::to_string(nH);
        const std::string sMaster = s_sDir + "/src-" + sSize + "-" + std::to_string(nFrames) + ".yuv420p";
        if (VeRead(sMaster).empty()) {
            RunTool("ffmpeg -v error -y -f lavfi -i testsrc2=size=" + sSize + ":rate=25 -frames:v " +
                    std::to_string(nFrames) + " -f rawvideo -pix_fmt yuv420p " + sMaster);
        }
        if (sFmt == "yuv420p") {
            return sMaster;
        }
        const std::string sOut = sMaster + "." + sFmt;
        const bool bRgb = sFmt == "bgra" || sFmt == "bgr24";
        RunTool("ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s " + sSize + " -i " + sMaster +
                (bRgb ? " -vf vflip" : "") + " -f rawvideo -pix_fmt " + sFmt + " " + sOut);
        return sOut;
    }
    static inline void *s_hCodec = nullptr;
    static inline std::string s_sDir;
};

#endif
