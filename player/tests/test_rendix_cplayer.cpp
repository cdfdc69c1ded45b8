// librendix.so as a C program uses it (cplayer.c, built against player/include
// alone): a program stream in 4 KB blocks through the play API into a window
// turned a quarter, on an X server of its own. Every picture the YUV callback
// received equals ffmpeg's decoding of the stream; the window shows the last
// picture drawn turned as ffmpeg's transpose turns it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/proxy/tests/proxystream.h"
#include "testpaths.h"
#include "toolrun.h"

namespace {
std::string ReadFile(const std::string &sPath)
{
    std::ifstream t(sPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(t), std::istreambuf_iterator<char>());
}

// The number after "<key>: " in the program's output, or -1.
int Figure(const std::string &sOut, const std::string &sKey, int nIndex = 0)
{
    const size_t n = sOut.find(sKey + ": ");
    if (n == std::string::npos) {
        return -1;
    }
    std::istringstream ss(sOut.substr(n + sKey.size() + 2));
    int nValue = -1;
    for (int i = 0; i <= nIndex; ++i) {
        ss >> nValue;
    }
    return nValue;
}

// A rotated picture takes the renderer's texture path, whose colour step reads
// the samples as Y'UV (R = Y + 1.13983 V ...) with the chroma planes sampled
// bilinearly; the reference goes through the same step.
std::string TexturePathRgb(const std::string &sYuv, int nWidth, int nHeight)
{
    const int nCw = nWidth / 2;
    const int nCh = nHeight / 2;
    auto Chroma = [&](size_t nOff, int x, int y) {
        const double fx = (x + 0.5) / 2 - 0.5;
        const double fy = (y + 0.5) / 2 - 0.5;
        const int x0 = static_cast<int>(std::floor(fx));
        const int y0 = static_cast<int>(std::floor(fy));
        const double ax = fx - x0;
        const double ay = fy - y0;
        auto At = [&](int i, int j) {
            i = std::min(std::max(i, 0), nCw - 1);
            j = std::min(std::max(j, 0), nCh - 1);
            return static_cast<uint8_t>(sYuv[nOff + static_cast<size_t>(j) * nCw + i]) / 255.0;
        };
        return (1 - ax) * (1 - ay) * At(x0, y0) + ax * (1 - ay) * At(x0 + 1, y0) + (1 - ax) * ay * At(x0, y0 + 1) +
               ax * ay * At(x0 + 1, y0 + 1);
    };
    auto Byte = [](double d) { return static_cast<char>(std::lround(std::min(std::max(d, 0.0), 1.0) * 255)); };
    const size_t nLuma = static_cast<size_t>(nWidth) * nHeight;
    std::string sRgb;
    for (int y = 0; y < nHeight; ++y) {
        for (int x = 0; x < nWidth; ++x) {
            const double Y = static_cast<uint8_t>(sYuv[static_cast<size_t>(y) * nWidth + x]) / 255.0;
            const double U = std::min(std::max(Chroma(nLuma, x, y) - 0.5, -0.436), 0.436);
            const double V = std::min(std::max(Chroma(nLuma + nLuma / 4, x, y) - 0.5, -0.615), 0.615);
            sRgb += Byte(Y + 1.13983 * V);
            sRgb += Byte(Y - 0.39465 * U - 0.5806 * V);
            sRgb += Byte(Y + 2.03211 * U);
        }
    }
    return sRgb;
}

double Psnr(const std::string &a, const std::string &b)
{
    double dSum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(static_cast<uint8_t>(a[i])) - static_cast<uint8_t>(b[i]);
        dSum += d * d;
    }
    const double dMse = dSum / static_cast<double>(a.size());
    return dMse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / dMse);
}

TEST(RendixCProgram, PlaysAStreamIntoAWindowTurnedAQuarter)
{
    TStreamClip tClip;
    MakeStreamClip(kH264Stream, &tClip);
    if (HasFatalFailure()) {
        return;
    }
    const std::string sArt = BinaryPath("test-artefacts/rendix_cplayer");
    ASSERT_EQ(0, system(("mkdir -p '" + sArt + "'").c_str()));
    const std::string sYuv = tClip.sDir + "/pictures.yuv";
    const std::string sShot = sArt + "/cplayer_rotated";
    const std::string sSnaps = tClip.sDir + "/snaps";
    ASSERT_EQ(0, system(("mkdir -p '" + sSnaps + "'").c_str()));
    // Mesa's driver, unloaded when the renderer lets its display go, leaves
    // its globals behind as leaks of an unknown module; the engine's own
    // leaks are the port-life tests' to find.
    const std::string sOut =
        RunTool("ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" '" + BinaryPath("player/tests/rendix_cplayer") +
                "' '" + tClip.sDir + "/s.ps' '" + sYuv + "' '" + sShot + ".xwd' 50 '" + sSnaps + "' 2>&1; echo exit: $?");
    ASSERT_EQ(0, Figure(sOut, "exit")) << sOut;
    EXPECT_EQ(320, Figure(sOut, "picture size", 0));
    EXPECT_EQ(240, Figure(sOut, "picture size", 1));
    EXPECT_EQ(50, Figure(sOut, "pictures"));

    // The pictures, as ffmpeg sums them.
    std::istringstream ss(
        RunTool("ffmpeg -v error -f rawvideo -pix_fmt yuv420p -s 320x240 -i '" + sYuv + "' -f framemd5 -"));
    std::vector<std::string> asMd5;
    for (std::string sLine; std::getline(ss, sLine);) {
        if (!sLine.empty() && sLine[0] != '#') {
            asMd5.push_back(sLine.substr(sLine.rfind(' ') + 1));
        }
    }
    ASSERT_EQ(tClip.asMd5.size(), asMd5.size());
    for (size_t i = 0; i < asMd5.size(); ++i) {
        EXPECT_EQ(tClip.asMd5[i], asMd5[i]) << "picture " << i;
    }

    // The window: the last picture drawn, turned a quarter counter-clockwise.
    const int nShown = Figure(sOut, "pictures at screenshot");
    ASSERT_GE(nShown, 1);
    ASSERT_EQ("", RunTool("convert '" + sShot + ".xwd' '" + sShot + ".png' 2>&1 && convert '" + sShot +
                          ".xwd' -depth 8 'rgb:" + sShot + ".rgb' 2>&1"));
    const std::string sRef = tClip.sDir + "/ref.yuv";
    ASSERT_EQ("", RunTool("ffmpeg -v error -y -i '" + tClip.sEs + "' -vf 'select=eq(n\\," + std::to_string(nShown - 1) +
                          "),transpose=cclock' -frames:v 1 -f rawvideo -pix_fmt yuv420p '" + sRef + "' 2>&1"));
    const std::string sRefYuv = ReadFile(sRef);
    ASSERT_EQ(240u * 320 * 3 / 2, sRefYuv.size());
    const std::string sGot = ReadFile(sShot + ".rgb");
    const std::string sWant = TexturePathRgb(sRefYuv, 240, 320);
    ASSERT_EQ(sWant.size(), sGot.size());
    const double dPsnr = Psnr(sGot, sWant);
    std::cout << "window against ffmpeg's picture " << nShown - 1 << " turned: " << dPsnr << " dB\n";
    EXPECT_GE(dPsnr, 25.0) << "picture " << nShown - 1 << ", screenshot " << sShot << ".png";

    // Snapshots through the exported calls: the picture the port held then,
    // the worker's file reported as run-time mode 13, the worker gone with
    // the last clean-up.
    auto Probe = [](const std::string &sFile) {
        return RunTool("ffprobe -v error -show_entries stream=codec_name,width,height,pix_fmt -of csv=p=0 '" + sFile +
                       "'");
    };
    EXPECT_EQ("mjpeg,320,240,yuvj420p\n", Probe(sSnaps + "/sync.jpg"));
    EXPECT_EQ("bmp,160,120,bgra\n", Probe(sSnaps + "/small.bmp"));
    EXPECT_EQ("bmp,320,240,bgra\n", Probe(sSnaps + "/getbmp.bmp"));
    EXPECT_EQ("bmp,320,240,bgr24\n", Probe(sSnaps + "/async.bmp"));
    EXPECT_EQ(13, Figure(sOut, "async report", 0));
    EXPECT_EQ(1, Figure(sOut, "async report", 1));
    EXPECT_EQ(0, Figure(sOut, "async report", 2));
    EXPECT_EQ(1, Figure(sOut, "snapshot worker before cleanup"));
    EXPECT_EQ(0, Figure(sOut, "snapshot worker after cleanup"));
    const int nAtSnap = Figure(sOut, "pictures at snapshot");
    ASSERT_GE(nAtSnap, 1);
    const std::string sHeld = tClip.sDir + "/held.rgb";
    ASSERT_EQ("", RunTool("ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 320x240 -i '" + sYuv +
                          "' -vf 'select=eq(n\\," + std::to_string(nAtSnap - 1) +
                          ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + sHeld + "' 2>&1"));
    ASSERT_EQ("", RunTool("ffmpeg -v error -y -i '" + sSnaps + "/getbmp.bmp' -f rawvideo -pix_fmt rgb24 '" + sHeld +
                          ".bmp' 2>&1"));
    const std::string sHeldRgb = ReadFile(sHeld);
    ASSERT_EQ(320u * 240 * 3, sHeldRgb.size());
    ASSERT_EQ(sHeldRgb.size(), ReadFile(sHeld + ".bmp").size());
    EXPECT_GE(Psnr(ReadFile(sHeld + ".bmp"), sHeldRgb), 40.0) << "picture " << nAtSnap - 1;
}
}  // namespace
