// The BMP writer: header bytes, its answers for bad paths and a full disk,
// and what outside tools make of its file.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rdxdllmanage.h"
#include "toolrun.h"

// Writes a 2 x 2 picture with SaveBmpFile and checks the result twice, byte by byte and through
// the file and ffprobe tools. A second test runs a table of calls that must fail and compares the
// code each one returns.
TEST(SaveBmp, TwoByTwoFileAndItsReaders)
{
    char achDir[] = "/tmp/rdxbmp.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achDir));
    const std::string sPath = std::string(achDir) + "/p.bmp";
    unsigned char abyPixels[16];
    for (int i = 0; i < 16; i++) {
        // The values run from 0 to 240 in steps of 16, so all sixteen bytes differ and a swapped
        // row or channel would show.
        abyPixels[i] = static_cast<unsigned char>(i * 16);
    }
    ASSERT_EQ(1, SaveBmpFile(abyPixels, sPath.c_str(), 0, 2, 2));
    std::ifstream t(sPath, std::ios::binary);
    std::vector<unsigned char> aby((std::istreambuf_iterator<char>(t)), std::istreambuf_iterator<char>());
    // 54 header bytes plus 2 * 2 pixels of 4 bytes make 70.
    ASSERT_EQ(70u, aby.size());
    // Numbers are little-endian: file size 70, pixel offset 54, info header size 40, width 2,
    // height 2, 1 plane, 32 bits a pixel, 16 bytes of pixels.
    const unsigned char abyHead[54] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0,
                                       0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 16, 0, 0, 0};
    EXPECT_EQ(0, memcmp(abyHead, aby.data(), 54));
    // The pixels must follow in the order given, with no row flipped.
    EXPECT_EQ(0, memcmp(abyPixels, aby.data() + 54, 16));

    EXPECT_NE(std::string::npos, RunTool("file -b '" + sPath + "'").find("PC bitmap, Windows 3.x format, 2 x 2 x 32"));
    const std::string sProbe = RunTool("ffprobe -v error -show_entries stream=width,height,pix_fmt -of default=nw=1 '" +
                                   sPath + "' 2>&1");
    EXPECT_NE(std::string::npos, sProbe.find("width=2")) << sProbe;
    EXPECT_NE(std::string::npos, sProbe.find("height=2")) << sProbe;
    EXPECT_NE(std::string::npos, sProbe.find("pix_fmt=bgra")) << sProbe;
    EXPECT_EQ(0, system(("rm -rf '" + std::string(achDir) + "'").c_str()));
}

TEST(SaveBmp, RefusalsAndFailures)
{
    unsigned char aby[16] = {0};
    struct TCase {
        unsigned char *pPixels;
        const char *szPath;
        int nWidth;
        int nHeight;
        int nWant;
    } const atCase[] = {
        {aby, nullptr, 2, 2, 36},
        {nullptr, "/tmp/never.bmp", 2, 2, 36},
        {aby, "/nonexistent-dir/x.bmp", 2, 2, 13},
        {aby, "/dev/full", 2, 2, 35},
        {aby, "/dev/full", 2, -2, 35},
    };
    for (const TCase &t : atCase) {
        // The path is streamed only when it is not null, as the first row passes a null one.
        EXPECT_EQ(t.nWant, SaveBmpFile(t.pPixels, t.szPath, 0, t.nWidth, t.nHeight))
            << (t.szPath != nullptr ? t.szPath : "null");
    }
}
