// The video player object on a real X server (the test runs under xvfb-run,
// screen 1920 x 1080 x 24) with Mesa's software GL: renderer choice with and
// without a GL driver, tick rendering, and two players with a second region
// checked from outside through xwd screenshots against ffmpeg's pictures.
// The screenshots stay in the build's test-artefacts folder.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include "video/player/vidplyer.h"
#include "video/render/d3dshowrect.h"
#include "video/render/ddrawshowrect.h"
#include "video/render/tests/x11fixture.h"

using namespace rendertest;

namespace {

class PlayerX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Mesa's driver stays loaded to the end, so that the leak checker
        // still sees the memory its globals hold.
        if (getenv("LIBGL_DRIVERS_PATH") == nullptr) {
            for (const char *szLib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
                dlopen(szLib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
            }
        }
        ASSERT_TRUE(VPD3DStartup());
        VPDDrawStartup();
        CVidPlyer::SetDrawModeAll(VX_RENDER_D3D);
    }
    void TearDown() override
    {
        CVidPlyer::SetDrawModeAll(VX_RENDER_D3D);
        VPD3DCleanup();
    }
};

// Each suite runs in a process of its own: this one hides the GL driver.
class PlayerX11NoDriver : public PlayerX11 {
protected:
    void SetUp() override
    {
        // Before the first GL call of this process, so that no driver loads.
        setenv("LIBGL_DRIVERS_PATH", "/nonexistent/dri", 1);
        PlayerX11::SetUp();
    }
};

// A 640 x 360 I420 picture from one of ffmpeg's sources, kept as a file too.
TFrame LavfiFrame(const std::string &strSource, const std::string &strPath)
{
    const std::string strCmd = "ffmpeg -v error -y -f lavfi -i '" + strSource +
                               "' -frames:v 1 -pix_fmt yuv420p -f rawvideo '" + strPath + "'";
    EXPECT_EQ(0, system(strCmd.c_str()));
    const std::string strYuv = ReadFile(strPath);
    EXPECT_EQ(640u * 360 * 3 / 2, strYuv.size());
    TFrame frame(RDX_PIC_I420, 640, 360, 640 * 360 * 3 / 2);
    memcpy(frame.vData.data(), strYuv.data(), std::min(strYuv.size(), frame.vData.size()));
    return frame;
}

// ffmpeg's picture of the source through a filter chain, as RGB bytes.
std::vector<uint8_t> FfmpegRgb(const std::string &strSrc, const std::string &strFilter, const std::string &strRef,
                               size_t nBytes)
{
    const std::string strCmd = "ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 640x360 -i '" + strSrc +
                               "' -vf '" + strFilter + "' -pix_fmt rgb24 -f rawvideo '" + strRef + "'";
    EXPECT_EQ(0, system(strCmd.c_str()));
    const std::string strRgb = ReadFile(strRef);
    EXPECT_EQ(nBytes, strRgb.size());
    return std::vector<uint8_t>(strRgb.begin(), strRgb.end());
}

TEST_F(PlayerX11, TwoBuffersOnGlDrawOnTicksAndTheSharedMemoryKindDoesNot)
{
    CTestWindow window(0, 0, 320, 180);
    ASSERT_TRUE(window.Ok());
    CVidPlyer player;
    ASSERT_EQ(0, player.Create(0));
    ASSERT_EQ(0, player.SetDisplayBuf(2));
    ASSERT_EQ(0, player.Open(window.Wnd(), 320, 180));
    TFrame frame = I420Halves(320, 180, 235, 16);
    ASSERT_EQ(0, player.InputFrame(&frame.tInfo, 0));
    ASSERT_EQ(VX_RENDER_D3D, player.Renderer(0)->CurrentKind());
    EXPECT_EQ(1, player.Region(0)->MutliRender);
    EXPECT_EQ(1, player.MultiRender());
    EXPECT_EQ(1, player.GetSurSumNum(0));
    // The render thread's tick draws the queued frame.
    EXPECT_EQ(0, player.Render(1, 1));
    EXPECT_EQ(VP_NO_SURFACE, player.Render(1, 1));
    const TShot shot = Screenshot(window.Wnd(), "player_gl_ticks", 320, 180);
    ASSERT_FALSE(shot.vRgb.empty());
    EXPECT_TRUE(Near(shot.At(160, 20), TRgb{255, 255, 255}, 4));
    EXPECT_TRUE(Near(shot.At(160, 160), TRgb{0, 0, 0}, 4));
    ASSERT_EQ(0, player.Delete());

    CVidPlyer::SetDrawModeAll(VX_RENDER_DDRAW);
    ASSERT_EQ(0, player.Create(0));
    ASSERT_EQ(0, player.SetDisplayBuf(2));
    ASSERT_EQ(0, player.Open(window.Wnd(), 320, 180));
    ASSERT_EQ(0, player.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(VX_RENDER_DDRAW, player.Renderer(0)->CurrentKind());
    EXPECT_EQ(0, player.Region(0)->MutliRender);
    EXPECT_EQ(0, player.MultiRender());
}

TEST_F(PlayerX11NoDriver, FirstFrameMovesToSoftware)
{
    CTestWindow window(0, 0, 320, 180);
    ASSERT_TRUE(window.Ok());
    CVidPlyer player;
    ASSERT_EQ(0, player.Create(1));
    ASSERT_EQ(0, player.Open(window.Wnd(), 320, 180));
    TFrame frame = I420Halves(320, 180, 16, 235);
    ASSERT_EQ(0, player.InputFrame(&frame.tInfo, 0));
    ASSERT_NE(nullptr, player.Renderer(0));
    EXPECT_EQ(VX_RENDER_DRAWDIB, player.Renderer(0)->CurrentKind());
    ASSERT_EQ(0, player.InputFrame(&frame.tInfo, 0));
    int nPlayed = 0;
    EXPECT_EQ(0, player.GetPlayedFrames(&nPlayed));
    EXPECT_EQ(1, nPlayed);
    const TShot shot = Screenshot(window.Wnd(), "player_no_gl_driver", 320, 180);
    ASSERT_FALSE(shot.vRgb.empty());
    EXPECT_TRUE(Near(shot.At(160, 20), TRgb{0, 0, 0}, 4));
    EXPECT_TRUE(Near(shot.At(160, 160), TRgb{255, 255, 255}, 4));
}

TEST_F(PlayerX11, TwoPlayersAndASecondRegionShowTheirPictures)
{
    const std::string strDir = ArtefactDir();
    const std::string strSrcA = strDir + "/player_a_src.yuv";
    const std::string strSrcB = strDir + "/player_b_src.yuv";
    TFrame frameA = LavfiFrame("smptehdbars=size=640x360:rate=1,gblur=sigma=1.5", strSrcA);
    TFrame frameB = LavfiFrame("smptehdbars=size=640x360:rate=1,hflip,vflip,gblur=sigma=1.5", strSrcB);
    // Apart on the screen: xwd reads what the server shows.
    CTestWindow windowA(0, 0, 640, 360);
    CTestWindow windowB(700, 0, 480, 270);
    CTestWindow windowCrop(0, 420, 320, 360);
    ASSERT_TRUE(windowA.Ok() && windowB.Ok() && windowCrop.Ok());
    CVidPlyer playerA;
    CVidPlyer playerB;
    ASSERT_EQ(0, playerA.Create(0));
    ASSERT_EQ(0, playerB.Create(1));
    ASSERT_EQ(0, playerA.Open(windowA.Wnd(), 640, 360));
    ASSERT_EQ(0, playerB.Open(windowB.Wnd(), 640, 360));
    const TPortRect rcLeft = {0, 0, 320, 360};
    ASSERT_EQ(0, playerA.SetShowRect(1, windowCrop.Wnd(), &rcLeft, 1));
    ASSERT_EQ(0, playerA.InputFrame(&frameA.tInfo, 0));
    ASSERT_EQ(0, playerB.InputFrame(&frameB.tInfo, 0));
    for (int i : {0, 1}) {
        ASSERT_EQ(VX_RENDER_D3D, playerA.Renderer(i)->CurrentKind()) << i;
    }
    ASSERT_EQ(VX_RENDER_D3D, playerB.Renderer(0)->CurrentKind());

    struct TCase {
        const char *szName;
        TPortWnd hWnd;
        int cx, cy;
        std::string strSrc, strFilter;
    };
    const TCase aCases[] = {
        {"player_a", windowA.Wnd(), 640, 360, strSrcA, "null"},
        {"player_b", windowB.Wnd(), 480, 270, strSrcB, "scale=480:270:flags=bilinear"},
        {"player_a_region1", windowCrop.Wnd(), 320, 360, strSrcA, "crop=320:360:0:0"},
    };
    for (const TCase &c : aCases) {
        const size_t nBytes = static_cast<size_t>(c.cx) * c.cy * 3;
        const std::vector<uint8_t> vRef =
            FfmpegRgb(c.strSrc, c.strFilter, strDir + "/" + c.szName + "_ffmpeg.rgb", nBytes);
        const TShot shot = Screenshot(c.hWnd, c.szName, c.cx, c.cy);
        ASSERT_EQ(vRef.size(), shot.vRgb.size()) << c.szName;
        const double dPsnr = Psnr(shot.vRgb, vRef);
        std::cout << c.szName << ": PSNR against ffmpeg " << dPsnr << " dB\n";
        EXPECT_GE(dPsnr, 35.0) << c.szName;
    }
    // Opening B on A's window takes it over: A lets go of it first, as the
    // module's sweep does.
    ASSERT_EQ(0, playerA.ReleaseByWnd(windowA.Wnd()));
    ASSERT_EQ(0, playerB.Open(windowA.Wnd(), 640, 360));
    EXPECT_EQ(nullptr, playerA.Renderer(0));
    EXPECT_NE(nullptr, playerA.Renderer(1));
    ASSERT_EQ(0, playerB.InputFrame(&frameB.tInfo, 0));
    const std::vector<uint8_t> vRefB =
        FfmpegRgb(strSrcB, "null", strDir + "/player_b_moved_ffmpeg.rgb", 640u * 360 * 3);
    const TShot shot = Screenshot(windowA.Wnd(), "player_b_moved", 640, 360);
    ASSERT_EQ(vRefB.size(), shot.vRgb.size());
    EXPECT_GE(Psnr(shot.vRgb, vRefB), 35.0);
}

}  // namespace
