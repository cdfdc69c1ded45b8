// The OSD module over the real image library: port and region bookkeeping,
// refused bitmaps, blending (I420 and RGB32 pictures, checked against ffmpeg's
// conversion) and the console's port listing.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rdxdllmanage.h"
#include "testpaths.h"
#include "toolrun.h"
#include "core/ulxinit.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxlogtap.h"
#include "video/osd/vxosdapi.h"

namespace {

// Writes the low byte first, as BMP headers need: 54 becomes 36 00 00 00 in hex. The four bytes
// from nAt must already exist in the vector.
void PutLe32(std::vector<uint8_t> &v, size_t nAt, uint32_t u)
{
    for (int i = 0; i < 4; ++i) {
        v[nAt + size_t(i)] = uint8_t(u >> (8 * i));
    }
}

// A bottom-up 32-bit BMP of one colour, behind the two bytes callers keep in
// front. Bmp() is the address handed to the module.
struct TOsdBmp {
    // Two lead bytes, a 54-byte header, then four bytes per pixel. Every header offset below is
    // therefore written as 2 plus its place in the BMP.
    std::vector<uint8_t> v;
    TOsdBmp(int nW, int nH, uint8_t b, uint8_t g, uint8_t r, uint8_t a)
        : v(2 + 54 + size_t(nW) * size_t(nH) * 4, 0)
    {
        v[2] = 'B';
        v[3] = 'M';
        // File size, without the two lead bytes. The fields that follow are the pixel offset (14 +
        // 40 = 54), the info header's size, width, height, one plane and 32 bits per pixel.
        PutLe32(v, 2 + 2, uint32_t(v.size() - 2));
        PutLe32(v, 2 + 10, 54);
        PutLe32(v, 2 + 14, 40);
        PutLe32(v, 2 + 18, uint32_t(nW));
        // A positive height means the rows run bottom-up; the "top-down" case further on patches
        // in a negative one.
        PutLe32(v, 2 + 22, uint32_t(nH));
        v[2 + 26] = 1;
        v[2 + 28] = 32;
        for (size_t i = 2 + 54; i < v.size(); i += 4) {
            v[i] = b;
            v[i + 1] = g;
            v[i + 2] = r;
            v[i + 3] = a;
        }
    }
    uint8_t *Bmp() { return v.data() + 2; }
    int Len() const { return int(v.size() - 2); }
};

// Peak signal-to-noise ratio in dB over n bytes. Equal buffers answer 99, which avoids a division
// by zero; a difference of 1 in every byte gives about 48.
double Psnr(const uint8_t *pA, const uint8_t *pB, size_t n)
{
    double dSum = 0;
    for (size_t i = 0; i < n; i++) {
        const double d = double(pA[i]) - double(pB[i]);
        dSum += d * d;
    }
    return dSum == 0 ? 99.0 : 10 * log10(255.0 * 255.0 * double(n) / dSum);
}

// The image library is loaded once for the suite, and its handle is given to Dll_StartUp before
// the module first starts. Each test then has its own startup and cleanup, so port numbers begin
// at 0 again.
class VxOsd : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_hImg = dlopen(BinaryPath("player/libvximg.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, s_hImg) << dlerror();
        Dll_StartUp(s_hImg);
    }
    static void TearDownTestSuite()
    {
        // Runs before dlclose, while the handle passed to Dll_StartUp is still valid.
        Dll_CleanUp();
        dlclose(s_hImg);
    }
    void SetUp() override { ASSERT_EQ(0, VX_OSD_Startup()); }
    void TearDown() override { EXPECT_EQ(0, VX_OSD_Cleanup()); }
    static void *s_hImg;
};
void *VxOsd::s_hImg = nullptr;

TEST_F(VxOsd, PortsAndRegionsFollowTheirLimits)
{
    // SetUp has already started the module, so a second start is refused.
    EXPECT_EQ(39, VX_OSD_Startup());
    unsigned n = 0;
    EXPECT_EQ(36, VX_OSD_SetBackgroundSize(nullptr, 64, 48, 420));
    EXPECT_EQ(47, VX_OSD_SetBackgroundSize(&n, 64, 48, 422));
    for (unsigned i = 0; i < VX_OSD_MAX_PORTS; i++) {
        // Port 0 alone is created with type 24. Below, an update to 24 is refused with 47 and one
        // to 32 is accepted: creation and update do not take the same types.
        ASSERT_EQ(0, VX_OSD_SetBackgroundSize(&n, 64, 48, i == 0 ? 24 : 420));
        ASSERT_EQ(i, n);
    }
    // With every port taken the answer is 32. Once port 5 is freed, it is the number handed out
    // next.
    EXPECT_EQ(32, VX_OSD_SetBackgroundSize(&n, 64, 48, 420));
    EXPECT_EQ(0, VX_OSD_DestroyBackgroundSize(5));
    ASSERT_EQ(0, VX_OSD_SetBackgroundSize(&n, 64, 48, 420));
    EXPECT_EQ(5u, n);
    EXPECT_EQ(47, VX_OSD_UpdateBackgroundSize(0, 64, 48, 24));
    EXPECT_EQ(0, VX_OSD_UpdateBackgroundSize(0, 64, 48, 32));
    EXPECT_EQ(8, VX_OSD_UpdateBackgroundSize(256, 64, 48, 420));

    TOsdBmp tLogo(8, 4, 0, 0, 0, 255);
    // Regions fill their slots in order, and a full port answers -2. Slot 3 is then freed and
    // reused. An empty slot answers 2, whereas index 10 lies outside the range and answers 33.
    for (int i = 0; i < VX_OSD_MAX_REGIONS; i++) {
        ASSERT_EQ(i, VX_OSD_CreateRegion(1, tLogo.Bmp(), tLogo.Len(), 0, 0));
    }
    EXPECT_EQ(-2, VX_OSD_CreateRegion(1, tLogo.Bmp(), tLogo.Len(), 0, 0));
    EXPECT_EQ(0, VX_OSD_DestroyRegion(1, 3));
    EXPECT_EQ(2, VX_OSD_DestroyRegion(1, 3));
    EXPECT_EQ(3, VX_OSD_CreateRegion(1, tLogo.Bmp(), tLogo.Len(), 0, 0));
    EXPECT_EQ(33, VX_OSD_DestroyRegion(1, 10));
    EXPECT_EQ(33, VX_OSD_UpdateRegion(1, 10, tLogo.Bmp(), tLogo.Len(), 0, 0));
    EXPECT_EQ(2, VX_OSD_UpdateRegion(2, 0, tLogo.Bmp(), tLogo.Len(), 0, 0));
    EXPECT_EQ(-4, VX_OSD_CreateRegion(300, tLogo.Bmp(), tLogo.Len(), 0, 0));
    // Destroying the port frees its regions with it.
    EXPECT_EQ(0, VX_OSD_DestroyBackgroundSize(1));
    EXPECT_EQ(8, VX_OSD_DestroyRegion(1, 0));
    // Port 1 is the lowest free number, so it comes back; its first region gets index 0, which
    // shows that none of the earlier regions stayed.
    ASSERT_EQ(0, VX_OSD_SetBackgroundSize(&n, 64, 48, 420));
    EXPECT_EQ(1u, n);
    EXPECT_EQ(0, VX_OSD_CreateRegion(1, tLogo.Bmp(), tLogo.Len(), 0, 0));
    // A port without a size takes no region.
    ASSERT_EQ(0, VX_OSD_UpdateBackgroundSize(2, 0, 48, 420));
    EXPECT_EQ(-1, VX_OSD_CreateRegion(2, tLogo.Bmp(), tLogo.Len(), 0, 0));
}

TEST_F(VxOsd, RefusesBitmapsThatAreTooLargeOrNotWhole)
{
    unsigned nPort = 0;
    ASSERT_EQ(0, VX_OSD_SetBackgroundSize(&nPort, 64, 48, 420));
    // Each case builds a whole bitmap and then spoils at most one thing: a header field at nAt, or
    // the length passed in. An nWant of 0 is the region index, not just success.
    struct TCase {
        const char *pszName;
        int nW, nH;
        size_t nAt; // byte of the BMP to patch (0: none)
        uint32_t u32;
        int nShort; // bytes taken off the length
        int nWant;
    } aCases[] = {
        {"widest", 12224, 2, 0, 0, 0, 0},
        {"one wider", 12225, 2, 0, 0, 0, -1},
        {"one row too many", 2, 4353, 0, 0, 0, -1},
        {"one byte short", 8, 4, 0, 0, 1, -1},
        {"core header", 8, 4, 14, 12, 0, -1},
        {"24 bits", 8, 4, 28, 24, 0, -1},
        {"size past the length", 8, 4, 22, 4352, 0, -1},
        {"top-down", 8, 4, 22, uint32_t(-4), 0, -1},
    };
    // "size past the length" claims 4352 rows, which need 8 * 4352 * 4 = 139264 pixel bytes where
    // the buffer has 128. That height is one below the refused 4353, so the case tests the length
    // check rather than the row limit.
    for (const TCase &c : aCases) {
        SCOPED_TRACE(c.pszName);
        TOsdBmp t(c.nW, c.nH, 1, 2, 3, 255);
        if (c.nAt != 0) {
            PutLe32(t.v, 2 + c.nAt, c.u32);
        }
        const int nRet = VX_OSD_CreateRegion(nPort, t.Bmp(), t.Len() - c.nShort, 0, 0);
        EXPECT_EQ(c.nWant, nRet);
        if (nRet >= 0) {
            // Frees the slot, because the code after the loop expects its region at index 0.
            EXPECT_EQ(0, VX_OSD_DestroyRegion(nPort, unsigned(nRet)));
        }
    }
    // An update with a bitmap that is not whole answers 1 and keeps the region.
    TOsdBmp tGood(8, 4, 255, 255, 255, 255);
    ASSERT_EQ(0, VX_OSD_CreateRegion(nPort, tGood.Bmp(), tGood.Len(), 0, 0));
    EXPECT_EQ(1, VX_OSD_UpdateRegion(nPort, 0, tGood.Bmp(), tGood.Len() - 1, 0, 0));
    // Luma starts at 16, video black. Only the opaque white region that is still in place can
    // raise the first pixel to 235, video white.
    std::vector<uint8_t> vPic(64 * 48 * 3 / 2, 16);
    TVEncFrame tFrame{};
    tFrame.pbyData = vPic.data();
    tFrame.u32PixelType = VX_PIX_I420;
    ASSERT_EQ(0, VX_OSD_Process(nPort, &tFrame));
    EXPECT_NEAR(235, vPic[0], 1);
}

// A white logo at alpha 128 into a grey I420 picture, with and without a
// transparency; then moved by an update.
TEST_F(VxOsd, BlendsAlphaTimesTransparencyWhereTheRegionLies)
{
    const int nW = 64, nH = 48;
    unsigned nPort = 0;
    ASSERT_EQ(0, VX_OSD_SetBackgroundSize(&nPort, nW, nH, 420));
    // Transparency 255 and 0 both leave the bitmap's own alpha as it is, while 127 scales it by a
    // further 128/255. The expected luma, 235 * alpha + 100 * (1 - alpha), is about 168 for the
    // first and last cases and 134 for the middle one.
    struct TCase {
        int nTransparency;
        double dAlpha;
    } aCases[] = {{255, 128.0 / 255}, {127, 128.0 / 255 * 128 / 255}, {0, 128.0 / 255}};
    for (const TCase &c : aCases) {
        SCOPED_TRACE(c.nTransparency);
        TOsdBmp tLogo(16, 8, 255, 255, 255, 128);
        // The position is given top first, then left: 10, 20 covers rows 10 to 17 and columns 20
        // to 35, as bIn checks below.
        const int nRegion = VX_OSD_CreateRegionEx(nPort, tLogo.Bmp(), tLogo.Len(), 10, 20, c.nTransparency);
        ASSERT_EQ(0, nRegion);
        std::vector<uint8_t> vPic(size_t(nW * nH * 3 / 2), 100);
        TVEncFrame tFrame{};
        tFrame.pbyData = vPic.data();
        tFrame.u32PixelType = VX_PIX_I420;
        ASSERT_EQ(0, VX_OSD_Process(nPort, &tFrame));
        // An I420 picture is blended in place, so the frame keeps its buffer, unlike the RGB32
        // picture in the next test.
        EXPECT_EQ(vPic.data(), tFrame.pbyData);
        const double dMix = 235 * c.dAlpha + 100 * (1 - c.dAlpha);
        for (int y = 0; y < nH; y++) {
            for (int x = 0; x < nW; x++) {
                const bool bIn = x >= 20 && x < 36 && y >= 10 && y < 18;
                ASSERT_NEAR(bIn ? dMix : 100, vPic[size_t(y * nW + x)], 2) << x << "," << y;
            }
        }
        // Moved: the old place stays grey.
        std::fill(vPic.begin(), vPic.end(), 100);
        // The update has no transparency argument, yet dMix is still expected: the value given at
        // creation stays with the region.
        ASSERT_EQ(0, VX_OSD_UpdateRegion(nPort, 0, tLogo.Bmp(), tLogo.Len(), 30, 40));
        ASSERT_EQ(0, VX_OSD_Process(nPort, &tFrame));
        EXPECT_EQ(100, vPic[size_t(10 * nW + 20)]);
        EXPECT_NEAR(dMix, vPic[size_t(30 * nW + 40)], 2);
        // The next case expects index 0 again.
        ASSERT_EQ(0, VX_OSD_DestroyRegion(nPort, 0));
    }
}

// ffmpeg's picture as BGRA and as yuv420p; the module takes the BGRA bottom-up
// and hands back its own I420 copy.
TEST_F(VxOsd, Rgb32PictureComesBackAsI420OfType112)
{
    const int nW = 160, nH = 96;
    char achDir[] = "/tmp/vxosd.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achDir));
    const std::string sDir = achDir;
    // Both files come from the same generated picture, so ffmpeg's own yuv420p output is the
    // reference for the module's conversion.
    const std::string sGen = "ffmpeg -v error -y -f lavfi -i testsrc2=size=160x96:rate=1 -frames:v 1 -f rawvideo ";
    RunTool(sGen + "-pix_fmt bgra " + sDir + "/p.bgra");
    RunTool(sGen + "-pix_fmt yuv420p " + sDir + "/p.yuv");
    std::ifstream fBgra(sDir + "/p.bgra", std::ios::binary), fYuv(sDir + "/p.yuv", std::ios::binary);
    std::vector<uint8_t> vBgra((std::istreambuf_iterator<char>(fBgra)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> vYuv((std::istreambuf_iterator<char>(fYuv)), std::istreambuf_iterator<char>());
    RunTool("rm -rf " + sDir);
    // The results of RunTool are not looked at, so these sizes (61440 and 23040 bytes) are what
    // catches a failed ffmpeg run before the buffers are read.
    ASSERT_EQ(size_t(nW * nH * 4), vBgra.size());
    ASSERT_EQ(size_t(nW * nH * 3 / 2), vYuv.size());
    std::vector<uint8_t> vUp(vBgra.size());
    for (int y = 0; y < nH; y++) {
        // Row 0 of ffmpeg's top-down picture goes to row 95, and so on, giving the bottom-up order
        // the module expects.
        memcpy(&vUp[size_t((nH - 1 - y) * nW * 4)], &vBgra[size_t(y * nW * 4)], size_t(nW * 4));
    }
    unsigned nPort = 0;
    ASSERT_EQ(0, VX_OSD_SetBackgroundSize(&nPort, nW, nH, 32));
    TOsdBmp tClear(8, 8, 0, 0, 255, 0); // fully transparent: the picture shows through
    ASSERT_EQ(0, VX_OSD_CreateRegion(nPort, tClear.Bmp(), tClear.Len(), 0, 0));
    TVEncFrame tFrame{};
    tFrame.pbyData = vUp.data();
    tFrame.l32Width = nW;
    tFrame.l32Height = nH;
    tFrame.u32PixelType = VX_PIX_RGB32;
    ASSERT_EQ(0, VX_OSD_Process(nPort, &tFrame));
    EXPECT_EQ(uint32_t(VX_PIX_I420), tFrame.u32PixelType);
    // The converted picture lies in another buffer, which the test reads before TearDown and does
    // not free.
    ASSERT_NE(vUp.data(), tFrame.pbyData);
    // 40 dB allows a mean squared error of about 6.5, which leaves room for rounding differences
    // between the two converters.
    EXPECT_GE(Psnr(tFrame.pbyData, vYuv.data(), vYuv.size()), 40.0);
}

TEST_F(VxOsd, ConsoleListsPortsAndRegions)
{
    unsigned nPort = 0;
    ASSERT_EQ(0, VX_OSD_SetBackgroundSize(&nPort, 352, 288, 42012));
    TOsdBmp tLogo(16, 8, 0, 0, 0, 255);
    // Created with top 6 and left 4; the listing prints left first, hence logo:(4,6).
    ASSERT_EQ(0, VX_OSD_CreateRegion(nPort, tLogo.Bmp(), tLogo.Len(), 6, 4));
    // The console's screen is the platform log's: it runs for the listing.
    g_dwUlxQuitPauseMs = 0;
    ASSERT_TRUE(UlxInit(FALSE, 0, "OSDALL", 512, 1024));
    ASSERT_TRUE(UlxLogWaitIdle(5000));
    std::string s;
    {
        CUlxScreenTap tap(true);
        // This first text is dropped; the checks use what is read after the two console calls.
        tap.Text();
        EXPECT_EQ(0, rdxosdall());
        EXPECT_EQ(0, rdxosdhelp());
        s = tap.Text();
    }
    // The tap has gone out of scope by now, and s keeps the text for the checks.
    UlxQuit();
    EXPECT_NE(std::string::npos, s.find("[0]back: 352*288; type: 42012; rgb: 42012\n\t index: 0, handle:0X")) << s;
    // Unused ports are listed too, with a size of 0*0, up to number 255.
    EXPECT_NE(std::string::npos, s.find(" logo:(4,6)(16,8)\n[1]back: 0*0;")) << s;
    EXPECT_NE(std::string::npos, s.find("[255]back: ")) << s;
    EXPECT_NE(std::string::npos, s.find("rdxosdall() -- ")) << s;
}

} // namespace
