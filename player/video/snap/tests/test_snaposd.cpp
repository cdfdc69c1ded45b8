// The snapshot writer's OSD text: off leaves the picture as it was; on, only
// pixels under the tiled text (or sharing its chroma) change.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rdxdllmanage.h"
#include "rdxfont2bmp.h"
#include "testpaths.h"
#include "video/osd/vxosdapi.h"
#include "video/snap/snapfile.h"

namespace {
// Checks the text CSnapFile burns into snapshots by comparing 32-bit BMPs of one synthetic
// picture. Snap writes the picture and returns the pixels without headers, and Config supplies the
// OSD settings. A plain writer gives the reference, one with the text disabled must equal it, and
// one with the text enabled may differ only where a separately rendered mask allows. The suite
// setup has to load the image library and start the OSD before a writer uses it.
const int kSoW = 160;
const int kSoH = 96;

std::vector<uint8_t> SoRead(const std::string &s)
{
    std::ifstream f(s, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class SnapOsd : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_hImg = dlopen(BinaryPath("player/libvximg.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, s_hImg) << dlerror();
        Dll_StartUp(s_hImg);
        ASSERT_EQ(0, VX_OSD_Startup());
        char ach[] = "/tmp/snaposd.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(ach));
        s_sDir = ach;
    }
    static void TearDownTestSuite()
    {
        // Undone in the reverse order of the setup. The writers are local to the tests, so their
        // OSD ports are gone by now.
        VX_OSD_Cleanup();
        Dll_CleanUp();
        dlclose(s_hImg);
        system(("rm -rf " + s_sDir).c_str());
    }
    // A grey picture with a gradient, written as a 32-bit BMP; its pixels.
    static std::vector<uint8_t> Snap(CSnapFile &tFile, const char *szName)
    {
        // 128 in both chroma planes means grey. The luma is then overwritten with 60 to 219 from
        // left to right, so a shifted picture would show.
        std::vector<uint8_t> vPic(size_t(kSoW * kSoH * 3 / 2), 128);
        for (int i = 0; i < kSoW * kSoH; i++) {
            vPic[size_t(i)] = uint8_t(60 + i % kSoW);
        }
        std::vector<uint8_t> vConv;
        const std::string sFile = s_sDir + "/" + szName;
        EXPECT_EQ(0, tFile.EncodeBMP(sFile.c_str(), vConv, TSnapPicture{vPic.data(), kSoW, kSoH, 112}, 0));
        std::vector<uint8_t> v = SoRead(sFile);
        // Drops the 54 header bytes; a shorter file is returned as it is and fails the size
        // checks.
        return v.size() > 54 ? std::vector<uint8_t>(v.begin() + 54, v.end()) : v;
    }
    static VX_OSD_MODECONFIG Config(int nEnable)
    {
        VX_OSD_MODECONFIG t = {};
        t.dwSize = VX_OSD_MODECONFIG_SIZE;
        t.dwMode = VX_OSD_MODE_SNAPSHOT;
        t.nEnable = nEnable;
        // The text is opaque red on a grey picture, so it changes luma as well as chroma.
        t.dwColor = 0xFFFF0000u;
        t.nFontSize = 12;
        t.nLayer = 1;
        snprintf(t.szText, sizeof(t.szText), "%s", "OSD 42");
        return t;
    }
    static void *s_hImg;
    static std::string s_sDir;
};
void *SnapOsd::s_hImg = nullptr;
std::string SnapOsd::s_sDir;

TEST_F(SnapOsd, SetterRefusesOtherRecords)
{
    CSnapFile tFile;
    VX_OSD_MODECONFIG t = Config(1);
    t.dwSize = 1;
    EXPECT_EQ(54, tFile.SetOsd(&t));
    t = Config(1);
    t.dwMode = VX_OSD_MODE_ENCODE;
    EXPECT_EQ(1, tFile.SetOsd(&t));
    // One character over the limit, the shortest path that has to be refused.
    std::string sLong(VX_OSD_FONTPATH_MAX + 1, 'f');
    t = Config(1);
    t.szFontPath = &sLong[0];
    EXPECT_EQ(11, tFile.SetOsd(&t));
}

TEST_F(SnapOsd, OnlyPixelsUnderTheTiledTextChange)
{
    CSnapFile tPlain;
    const std::vector<uint8_t> vPlain = Snap(tPlain, "plain.bmp");
    ASSERT_EQ(size_t(kSoW * kSoH * 4), vPlain.size());

    CSnapFile tOff;
    VX_OSD_MODECONFIG t = Config(0);
    ASSERT_EQ(0, tOff.SetOsd(&t));
    EXPECT_EQ(vPlain, Snap(tOff, "off.bmp"));

    CSnapFile tOn;
    t = Config(1);
    ASSERT_EQ(0, tOn.SetOsd(&t));
    const std::vector<uint8_t> vOn = Snap(tOn, "on.bmp");
    ASSERT_EQ(vPlain.size(), vOn.size());
    // The mask: the same text, tiled from the picture's top left corner.
    TFont2BmpImage tText = {};
    // Rendered with the arguments CreateOsd uses for this configuration: no font path, and a dpi
    // of 0 because automatic sizing is off.
    ASSERT_EQ(0, Font2Bmp(nullptr, t.szText, t.dwColor, t.nFontSize, 0, 0, &tText));
    ASSERT_NE(nullptr, tText.pData);
    auto fnAlpha = [&](int x, int y) { // y from the top
        const int nTy = y % tText.nHeight;
        // The text's rows are stored bottom-up, so y = 0 reads the last row. The remainders repeat
        // the tile, and byte 3 of a pixel is its alpha.
        return tText.pData[(size_t(tText.nHeight - 1 - nTy) * size_t(tText.nWidth) + size_t(x % tText.nWidth)) * 4 + 3];
    };
    int nChanged = 0;
    for (int y = 0; y < kSoH; y++) {
        for (int x = 0; x < kSoW; x++) {
            // Picture row 0 is stored last: (0, 0) lies at 95 * 160 * 4 = 60800.
            const size_t uAt = (size_t(kSoH - 1 - y) * kSoW + size_t(x)) * 4; // BMP rows bottom-up
            if (memcmp(&vOn[uAt], &vPlain[uAt], 4) == 0) {
                continue;
            }
            nChanged++;
            // Four pixels share one chroma sample in 4:2:0, so text on any of them may tint the
            // others. Pixel (5, 7) belongs to the block at (4, 6).
            const int x0 = x & ~1, y0 = y & ~1;
            ASSERT_TRUE(fnAlpha(x0, y0) || fnAlpha(x0 + 1, y0) || fnAlpha(x0, y0 + 1) || fnAlpha(x0 + 1, y0 + 1))
                << x << "," << y;
        }
    }
    FreeBmp(tText.pData);
    // Without this a writer that drew no text at all would pass the loop above.
    EXPECT_GT(nChanged, 20);
    // The second snapshot reuses the region and gives the same picture.
    EXPECT_EQ(vOn, Snap(tOn, "on2.bmp"));
}

} // namespace
