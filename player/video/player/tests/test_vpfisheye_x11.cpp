// Fisheye correction on a real X server: four corrected views of a 1920x1080
// picture drawn into their own windows match ffmpeg's crop and scale of the
// same picture, and a view's snapshot is a BMP that ffprobe reads.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "core/ulxinit.h"
#include "rdxdllmanage.h"
#include "testpaths.h"
#include "video/player/vxvpapi.h"
#include "video/render/tests/x11fixture.h"

using namespace rendertest;

namespace {
// Guards the counts, which the callback raises while the test thread reads them.
std::mutex g_mtxViews;
int g_anViews[VP_FEC_VIEWS];

// Counts the call and ignores the picture, since the windows themselves are compared later.
void OnView(int nView, __tVXFrameInfo *, void *, void *)
{
    std::lock_guard<std::mutex> lk(g_mtxViews);
    ++g_anViews[nView];
}

// Polls every 5 ms for up to 10 s until the four views have reached nCalls. The lock is given up
// before the sleep, or OnView could not count. Counts add up over the pictures.
bool ViewsArrived(int nCalls)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        {
            std::lock_guard<std::mutex> lk(g_mtxViews);
            if (g_anViews[0] >= nCalls && g_anViews[1] >= nCalls && g_anViews[2] >= nCalls && g_anViews[3] >= nCalls) {
                return true;
            }
        }
        if (std::chrono::steady_clock::now() > tEnd) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
}  // namespace

TEST(VpFisheyeX11, FourViewsInTheirWindowsAreTheCropsOfThePicture)
{
    // Loaded ahead of the module and, through RTLD_NODELETE, kept until the process ends. The
    // results are ignored, so a library that is not installed is passed over here.
    for (const char *szLib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        dlopen(szLib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    }
    g_dwUlxQuitPauseMs = 0;
    void *h = dlopen(BinaryPath("player/libfisheye.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, h) << dlerror();
    Dll_StartUp(h);
    ASSERT_EQ(VXVP_OK, VXVP_Startup());

    const std::string sDir = ArtefactDir();
    const std::string sSrc = sDir + "/fisheye_src.yuv";
    ASSERT_EQ(0, system(("ffmpeg -v error -y -f lavfi -i smptehdbars=size=1920x1080:rate=1,gblur=sigma=3 "
                         "-frames:v 1 -pix_fmt yuv420p -f rawvideo '" + sSrc + "'").c_str()));
    const std::string sYuv = ReadFile(sSrc);
    // One 4:2:0 picture is 3110400 bytes; another size would mean that ffmpeg wrote something else
    // than a single frame.
    ASSERT_EQ(1920u * 1080 * 3 / 2, sYuv.size());

    CTestWindow main(0, 0, 320, 180);
    // The windows leave gaps (330 + 320 = 650, the next starts at 660), so none covers another
    // when it is captured.
    CTestWindow aView[4] = {{330, 0, 320, 180}, {660, 0, 320, 180}, {330, 200, 320, 180}, {660, 200, 320, 180}};
    ASSERT_TRUE(main.Ok());
    int n = -1;
    ASSERT_EQ(VXVP_OK, VXVP_Create(&n));
    ASSERT_EQ(VXVP_OK, VXVP_Open(n, main.Wnd(), 1920, 1080));
    TFECParam p = {};
    p.nInstallType = 0;
    p.nDisplayType = 5;
    p.nWndNum = 4;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(aView[i].Ok());
        p.ahWnd[i] = aView[i].Wnd();
    }
    ASSERT_EQ(VXVP_OK, VXVP_FECCallBack(n, OnView, nullptr));
    ASSERT_EQ(VXVP_OK, VXVP_FECOpen(n, &p, nullptr));

    // The first picture starts the views; the next one shows them.
    for (int nFrame = 1; nFrame <= 3; ++nFrame) {
        TFrame frame(RDX_PIC_I420, 1920, 1080, sYuv.size());
        memcpy(frame.vData.data(), sYuv.data(), sYuv.size());
        frame.tInfo.pData = frame.vData.data();
        frame.tInfo.dwDataLen = static_cast<uint32_t>(sYuv.size());
        ASSERT_EQ(VXVP_OK, VXVP_InputVideoData(n, &frame.tInfo, 0));
        // Waits for the picture's four views before sending the next, so pictures do not pile up.
        ASSERT_TRUE(ViewsArrived(nFrame));
    }

    for (int i = 0; i < 4; ++i) {
        const std::string sName = "fisheye_view" + std::to_string(i);
        const TShot shot = Screenshot(aView[i].Wnd(), sName, 320, 180);
        ASSERT_FALSE(shot.vRgb.empty());
        const std::string sRef = sDir + "/" + sName + "_ref.rgb";
        // Builds the reference from the same source: view 3 gives 1 x 960 and 1 x 540, the lower
        // right quarter, scaled to the window's 320x180.
        const std::string sCmd = "ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 1920x1080 -i '" + sSrc +
                                 "' -vf crop=960:540:" + std::to_string((i % 2) * 960) + ":" +
                                 std::to_string((i / 2) * 540) + ",scale=320:180 -pix_fmt rgb24 -f rawvideo '" +
                                 sRef + "'";
        ASSERT_EQ(0, system(sCmd.c_str()));
        const std::string sRgb = ReadFile(sRef);
        const double d = Psnr(shot.vRgb, std::vector<uint8_t>(sRgb.begin(), sRgb.end()));
        std::cout << "view " << i << " PSNR " << d << " dB\n";
        // A threshold and not equality, because the window and ffmpeg scale with different code.
        EXPECT_GE(d, 30.0) << i;
    }

    const std::string sBmp = sDir + "/fisheye_view2.bmp";
    ASSERT_EQ(VXVP_OK, VXVP_FECSnap(n, 2, sBmp.c_str()));
    const std::string sProbe = sDir + "/fisheye_view2.probe";
    ASSERT_EQ(0, system(("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 '" + sBmp +
                         "' > '" + sProbe + "'").c_str()));
    // The snapshot has the view's own size, 960x540, and not that of the 320x180 window.
    EXPECT_EQ("bmp,960,540\n", ReadFile(sProbe));

    EXPECT_EQ(VXVP_OK, VXVP_FECClose(n));
    VXVP_Cleanup();
}
