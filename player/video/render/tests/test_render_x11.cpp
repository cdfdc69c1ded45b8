// The window layer and the software renderer on a real X server (the test
// runs under xvfb-run, screen 1920 x 1080 x 24). Pictures are checked from
// outside: xwd screenshots converted by ImageMagick, and references scaled by
// ffmpeg. The screenshots stay in the build's test-artefacts folder.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <string>

#include "renderfixture.h"
#include "x11fixture.h"
#include "testpaths.h"
#include "video/render/ddrawshowrect.h"
#include "video/render/drawdibshowrect.h"
#include "x11image.h"

#include <X11/extensions/Xpresent.h>
#include <X11/extensions/Xrandr.h>

using namespace rendertest;

namespace {

// Opens real X windows, lets the window layer or a software renderer draw into them, and compares
// a screenshot with fixed colours or with a reference scaled by ffmpeg. The renderer tests share
// one path: a region structure, a renderer built on its address, Init on the window, then
// InputFrame once per picture. Because the renderer holds the region by pointer, a test can change
// a mode between two frames and the next InputFrame follows it. VPDDrawStartup comes before each
// CDDrawShowRect here. The shared-image switch outlives a single renderer, so the test that turns
// it off turns it on again.
TEST(X11WindowLayer, ReadsTheWindowTheScreenAndItsMonitor)
{
    CTestWindow window(50, 60, 320, 240);
    ASSERT_TRUE(window.Ok());
    CPortDisplay display;
    TPortRect rc;
    ASSERT_TRUE(display.GetClientRect(window.Wnd(), &rc));
    EXPECT_EQ(0, rc.nLeft);
    EXPECT_EQ(320, rc.nRight);
    EXPECT_EQ(240, rc.nBottom);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(display.GetScreenPos(window.Wnd(), &x, &y));
    EXPECT_EQ(50, x);
    EXPECT_EQ(60, y);
    ASSERT_TRUE(display.GetMonitorRect(window.Wnd(), &rc));
    EXPECT_EQ(1920, rc.nRight - rc.nLeft);
    EXPECT_EQ(1080, rc.nBottom - rc.nTop);
    int w = 0;
    int h = 0;
    ASSERT_TRUE(display.GetVirtualScreen(window.Wnd(), &w, &h));
    EXPECT_EQ(1920, w);
    EXPECT_EQ(1080, h);

    window.Move(3000, 2000);  // off every monitor
    EXPECT_FALSE(display.GetMonitorRect(window.Wnd(), &rc));
    TVPRegionParam region = MakeRegion();
    CShowRect base(&region, VX_RENDER_D3D);
    // The position query must still work for a window outside the monitors; only the monitor
    // lookup fails there.
    ASSERT_TRUE(display.GetScreenPos(window.Wnd(), &x, &y));
    // With no monitor to measure, iGetBackSize still returns 0 and falls back to the size of the
    // virtual screen.
    EXPECT_EQ(0, base.iGetBackSize(window.Wnd(), &w, &h));
    EXPECT_EQ(1920, w);  // the virtual screen

    window.Destroy();
    // This id belongs to no window of the test. Xlib's default error handler ends the process on a
    // bad window, so the layer has to catch the server's error and turn it into false.
    EXPECT_FALSE(display.GetClientRect(0x1234567, &rc));
    const uint32_t adwPixel[4] = {};
    // A 2 x 2 picture of 4-byte pixels has rows of 8 bytes, so the arguments are valid apart from
    // the window id.
    EXPECT_FALSE(display.PutImage(0x1234567, reinterpret_cast<const uint8_t *>(adwPixel), 2, 2, 8));
}

TEST(X11DrawDib, WindowDestroyedUnderTheRendererGivesNoClientRect)
{
    TFrame frame = I420Solid(64, 48, 235, 128, 128);
    TVPRegionParam region = MakeRegion();
    // The renderer is declared outside the block, so it outlives the window and is called again
    // after the window's destructor has run.
    CDrawDibShowRect render(&region);
    {
        CTestWindow window(0, 0, 64, 48);
        ASSERT_TRUE(window.Ok());
        ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 64, 48, 1));
        ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    }
    EXPECT_EQ(VX_SR_NO_CLIENT_RECT, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(VX_SR_NO_CLIENT_RECT, render.Refresh());
}

TEST(X11DrawDib, ColourBarsAndSolidRedAsXwdSeesThem)
{
    // 700 pixels give each of the seven bars exactly 100.
    CTestWindow window(100, 100, 700, 200);
    ASSERT_TRUE(window.Ok());
    TVPRegionParam region = MakeRegion();
    CDrawDibShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 352, 288, 1));
    region.ClrWndMode = 1;
    // Luma 16 is black in limited range, so the colours found below can only come from the bar
    // mode and not from the picture.
    TFrame frame = I420Solid(352, 288, 16, 128, 128);
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    const TShot bars = Screenshot(window.Wnd(), "drawdib_bars", 700, 200);
    ASSERT_FALSE(bars.vRgb.empty());
    const TRgb aWant[7] = {{255, 255, 255}, {255, 255, 0}, {255, 0, 0}, {0, 0, 255},
                           {0, 255, 255},   {0, 255, 0},   {255, 0, 255}};
    for (int k = 0; k < 7; ++k) {
        // Samples the middle of each bar, away from its edges: for k = 2 that is 200 + 50 = 250,
        // inside the red bar at 200 to 299.
        const TRgb got = bars.At(k * 700 / 7 + 700 / 14, 100);
        // libyuv's vector scaler weighs neighbours in 127ths: 255 may land on 253.
        EXPECT_TRUE(Near(got, aWant[k], 3)) << "bar " << k << ": " << got.r << "," << got.g << "," << got.b;
    }

    // Mode 4 is written straight into the region, and the same renderer goes back from the bars to
    // showing the frame.
    region.ClrWndMode = 4;
    TFrame red = I420Solid(352, 288, 81, 90, 240);  // red in limited-range BT.601
    ASSERT_EQ(0, render.InputFrame(&red.tInfo, 0));
    const TShot shot = Screenshot(window.Wnd(), "drawdib_red", 700, 200);
    ASSERT_FALSE(shot.vRgb.empty());
    // First, middle and last rows and columns are sampled, so a picture that stops one pixel short
    // of the window's edge fails.
    for (int y : {0, 100, 199}) {
        for (int x : {0, 350, 699}) {
            const TRgb got = shot.At(x, y);
            EXPECT_TRUE(Near(got, TRgb{255, 0, 0}, 3)) << x << "," << y << ": " << got.r << "," << got.g << "," << got.b;
        }
    }
}

TEST(X11DrawDib, ScaledPictureMatchesFfmpegsScale)
{
    const std::string strDir = ArtefactDir();
    const std::string strSrc = strDir + "/scale_src.yuv";
    TFrame frame = SoftBarsFrame(strSrc);
    // The 640 x 360 source is once halved and once enlarged by 1.5, so both directions of scaling
    // are covered with the aspect ratio kept.
    for (const std::pair<int, int> &size : {std::make_pair(320, 180), std::make_pair(960, 540)}) {
        const int cx = size.first;
        const int cy = size.second;
        const std::string strName = "drawdib_scaled_" + std::to_string(cx) + "x" + std::to_string(cy);
        const std::vector<uint8_t> vRef = FfmpegScaled(strSrc, strDir + "/" + strName + "_ffmpeg.rgb", cx, cy);
        CTestWindow window(200, 150, cx, cy);
        ASSERT_TRUE(window.Ok());
        TVPRegionParam region = MakeRegion();
        CDrawDibShowRect render(&region);
        ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 640, 360, 1));
        ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
        const TShot shot = Screenshot(window.Wnd(), strName, cx, cy);
        // The byte counts must agree before the two pictures can be compared byte by byte; a
        // failed screenshot also stops here.
        ASSERT_EQ(vRef.size(), shot.vRgb.size());
        const double dPsnr = Psnr(shot.vRgb, vRef);
        std::cout << strName << ": PSNR against ffmpeg's scale " << dPsnr << " dB\n";
        // The two scalers filter and round differently, so equality is not asked for. With the
        // usual peak of 255, 35 dB is a mean squared error of about 20.6, or roughly 4.5 levels
        // per byte.
        EXPECT_GE(dPsnr, 35.0) << strName;
    }
}

TEST(X11DDraw, ServerOffersSharedMemory)
{
    // The exit status of grep is 0 when the extension is listed. This asks the server
    // independently of the port layer, whose own answer is checked next.
    EXPECT_EQ(0, system("xdpyinfo | grep -q MIT-SHM"));
    CPortDisplay display;
    EXPECT_TRUE(PortShmOffered(&display));
}

TEST(X11DDraw, SharedAndPlainImagesShowTheSameScaledPicture)
{
    const std::string strDir = ArtefactDir();
    const std::string strSrc = strDir + "/ddraw_src.yuv";
    TFrame frame = SoftBarsFrame(strSrc);
    const int cx = 480;
    const int cy = 270;
    const std::vector<uint8_t> vRef = FfmpegScaled(strSrc, strDir + "/ddraw_scaled_ffmpeg.rgb", cx, cy);
    VPDDrawStartup();
    TShot aShots[2];
    for (int i = 0; i < 2; ++i) {
        const bool bShared = i == 0;
        // The switch is set before the renderer exists, so that its surfaces are made under the
        // wanted setting.
        PortAllowSharedImages(bShared);
        CTestWindow window(300, 200, cx, cy);
        ASSERT_TRUE(window.Ok());
        TVPRegionParam region = MakeRegion();
        CDDrawShowRect render(&region);
        ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 640, 360, 1));
        ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
        // Proves that the pass really used the intended kind of image. Without it both passes
        // could take the same path and the comparison at the end would show nothing.
        EXPECT_EQ(bShared, render.WindowSurfaceShared());
        aShots[i] = Screenshot(window.Wnd(), bShared ? "ddraw_shared" : "ddraw_plain", cx, cy);
        ASSERT_EQ(vRef.size(), aShots[i].vRgb.size());
        if (bShared) {
            // The bars are drawn only after the scaled picture has been captured, so aShots[0]
            // still holds the picture for the comparison.
            region.ClrWndMode = 1;
            ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
            const TShot bars = Screenshot(window.Wnd(), "ddraw_bars", cx, cy);
            ASSERT_FALSE(bars.vRgb.empty());
            const TRgb aWant[7] = {{255, 255, 255}, {255, 255, 0}, {255, 0, 0}, {0, 0, 255},
                                   {0, 255, 255},   {0, 255, 0},   {255, 0, 255}};
            for (int k = 0; k < 7; ++k) {
                // Here the width does not divide by seven: for k = 6 the sample is at 411 + 34 =
                // 445, well inside the last bar.
                const TRgb got = bars.At(k * cx / 7 + cx / 14, cy / 2);
                EXPECT_TRUE(Near(got, aWant[k], 3)) << "bar " << k << ": " << got.r << "," << got.g << "," << got.b;
            }
        }
    }
    // Later tests in the same process expect shared images again, among them the one that destroys
    // the window.
    PortAllowSharedImages(true);
    // The two passes differ only in how pixels reach the server, so the pictures must match
    // exactly, with no tolerance.
    EXPECT_TRUE(aShots[0].vRgb == aShots[1].vRgb);
    const double dPsnr = Psnr(aShots[0].vRgb, vRef);
    std::cout << "ddraw: PSNR against ffmpeg's scale " << dPsnr << " dB\n";
    EXPECT_GE(dPsnr, 35.0);
}

TEST(X11DDraw, VerticalBlankWaitWhereTheServerReportsIt)
{
    CTestWindow window(0, 0, 64, 48);
    ASSERT_TRUE(window.Ok());
    // A separate connection asks the server about the Present extension, so the expected value
    // does not come from the renderer.
    Display *pDisplay = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, pDisplay);
    int nOpcode = 0;
    int nEvent = 0;
    int nError = 0;
    const bool bPresent = XPresentQueryExtension(pDisplay, &nOpcode, &nEvent, &nError);
    XCloseDisplay(pDisplay);
    VPDDrawStartup();
    TVPRegionParam region = MakeRegion();
    region.vb = 1;
    CDDrawShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 64, 48, 1));
    TFrame frame = I420Solid(64, 48, 235, 128, 128);
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    std::cout << "Present extension: " << bPresent << "\n";
    // The expectation follows the server: 1 where Present is offered, 0 where it is not. The test
    // can thus pass on both kinds of server.
    EXPECT_EQ(bPresent ? 1 : 0, render.LastVBlank());
}

TEST(X11DDraw, WindowLeftOfTheScreenDrawsNothingUntilBack)
{
    // At x = -10 the window spans -10 to 54, so most of it is visible. Crossing the left edge is
    // already enough for the renderer to skip drawing.
    CTestWindow window(-10, 50, 64, 48);
    ASSERT_TRUE(window.Ok());
    VPDDrawStartup();
    TVPRegionParam region = MakeRegion();
    CDDrawShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 64, 48, 1));
    TFrame frame = I420Solid(64, 48, 235, 128, 128);
    // A skipped drawing is not an error: the call still returns 0.
    EXPECT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    window.Move(10, 50);
    // Taken after the move but before another frame, so it shows what the first InputFrame left in
    // the window.
    const TShot before = Screenshot(window.Wnd(), "ddraw_offscreen_before", 64, 48);
    ASSERT_FALSE(before.vRgb.empty());
    EXPECT_TRUE(Near(before.At(32, 24), TRgb{0x40, 0x40, 0x40}, 0));  // the window's own background
    EXPECT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    const TShot after = Screenshot(window.Wnd(), "ddraw_offscreen_after", 64, 48);
    ASSERT_FALSE(after.vRgb.empty());
    EXPECT_TRUE(Near(after.At(32, 24), TRgb{255, 255, 255}, 3));
}

TEST(X11DDraw, WindowDestroyedUnderTheRendererGivesNoClientRect)
{
    VPDDrawStartup();
    TFrame frame = I420Solid(64, 48, 235, 128, 128);
    TVPRegionParam region = MakeRegion();
    CDDrawShowRect render(&region);
    {
        CTestWindow window(0, 0, 64, 48);
        ASSERT_TRUE(window.Ok());
        ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 64, 48, 1));
        ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
        // Makes sure that a shared image is in use when the window disappears, so the failing
        // calls below run with one attached.
        EXPECT_TRUE(render.WindowSurfaceShared());
    }
    EXPECT_EQ(VX_SR_NO_CLIENT_RECT, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(VX_SR_NO_CLIENT_RECT, render.Refresh());
}

// Its own suite, so that ctest gives it an X server of its own: it shrinks
// the screen.
TEST(X11DDrawScreenChange, ScreenChangeMakesTheDisplayAgain)
{
    CTestWindow window(0, 0, 64, 48);
    ASSERT_TRUE(window.Ok());
    VPDDrawStartup();
    TVPRegionParam region = MakeRegion();
    CDDrawShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 64, 48, 1));
    TFrame frame = I420Solid(64, 48, 235, 128, 128);
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    // A second frame of the same size must reuse the surfaces, which keeps the build count at 1.
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(1, render.VideoSurfaceBuilds());

    Display *pDisplay = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, pDisplay);
    const Window wRoot = DefaultRootWindow(pDisplay);
    XRRScreenResources *pRes = XRRGetScreenResourcesCurrent(pDisplay, wRoot);
    ASSERT_NE(nullptr, pRes);
    ASSERT_GE(pRes->ncrtc, 1);
    // The monitor off, then a smaller screen.
    EXPECT_EQ(0, XRRSetCrtcConfig(pDisplay, pRes, pRes->crtcs[0], CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0));
    // RandR refuses a screen size that does not contain the active CRTCs, so the CRTC has to be
    // switched off first. The last two numbers are the size in millimetres.
    XRRSetScreenSize(pDisplay, wRoot, 1600, 900, 400, 300);
    // Waits until the server has handled the requests, so the change is in place before the next
    // frame is drawn.
    XSync(pDisplay, False);
    XRRFreeScreenResources(pRes);
    XCloseDisplay(pDisplay);

    // The frame that meets the change must itself succeed: the rebuild happens inside this call
    // and the caller does not have to retry.
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(2, render.VideoSurfaceBuilds());  // the surfaces were made again
    // One screen change costs one rebuild; the next frame finds the new surfaces usable.
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(2, render.VideoSurfaceBuilds());
}

}  // namespace
