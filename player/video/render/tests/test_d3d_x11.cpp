// The OpenGL renderer on a real X server with Mesa's software device (the
// test runs under xvfb-run, screen 1920 x 1080 x 24). Pictures are checked
// from outside through xwd screenshots; the screenshots stay in the build's
// test-artefacts folder.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include "core/api/rdxsettings.h"
#include "renderfixture.h"
#include "standinvideo.h"
#include "video/render/d3dshowrect.h"
#include "x11fixture.h"

using namespace rendertest;

namespace {
// The video-memory stand-in lives beside the engine, where the binding finds it by bare name.
__attribute__((constructor)) void StandinOnSearchPath()
{
    // The constructor attribute makes this run before main, so before a fixture binds anything.
    // The dynamic loader reads its library search path when a process starts, so a later change
    // would not help bare-name lookups.
    RestartWithLibraryDir(BinaryPath("player"));
}

// The player module binds the GL entry points when it starts.
class GlRender : public ::testing::Test {
protected:
    // gtest calls this before each test. If the assertion at the end fails, the test body is
    // skipped, but TearDown still runs.
    void SetUp() override
    {
        // Mesa's driver stays loaded to the end, so that the leak checker
        // still sees the memory its globals hold.
        for (const char *szLib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
            // The handle is dropped on purpose: RTLD_NODELETE keeps the library mapped even if its
            // count falls to zero later. The result is not looked at, so a path absent on this
            // machine is simply passed over.
            dlopen(szLib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        }
        ASSERT_TRUE(VPD3DStartup());
    }
    // WindowsWithoutAContextFailDeviceCreation has already called the cleanup by the time this
    // runs, so it must stay callable twice in a row.
    void TearDown() override { VPD3DCleanup(); }
};

// Suites by theme, so that ctest runs them side by side.
class GlDevice : public GlRender {};
class GlSurface : public GlRender {};
class GlDirect : public GlRender {};

// The prefix keeps these pictures apart from other files in the artefacts folder.
// PictureMatchesFfmpegsBilinearScale calls Screenshot directly because its names already start
// with gl_.
TShot Shot(const CTestWindow &window, const std::string &strName, int w, int h)
{
    return Screenshot(window.Wnd(), "gl_" + strName, w, h);
}

// Used only in failure messages. to_string prints numbers where streaming a byte would print a
// character; red gives "255,0,0".
std::string Rgb(TRgb c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

TEST_F(GlDevice, ServerRendersWithMesasSoftwareDevice)
{
    // system() returns the status of the last command in the pipe, so 0 means that grep found
    // llvmpipe. If glxinfo fails there is no text to match and the test fails too.
    EXPECT_EQ(0, system("glxinfo -B | grep -i 'renderer string' | grep -q llvmpipe"));
}

TEST_F(GlDevice, CappedBackBufferIsStretchedIntoTheWholeWindow)
{
    CTestWindow window(0, 0, 1600, 900);
    ASSERT_TRUE(window.Ok());
    TVPRegionParam region = MakeRegion();
    // With this setting the back buffer is expected to stop at 1280 x 720 although the window is
    // 1600 x 900, which leaves a stretch of 1.25 in both directions. vb 1 is expected to give a
    // swap interval of 1.
    region.BackBufSize = 2;
    region.vb = 1;
    CD3DShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 320, 180, 1));
    EXPECT_FALSE(render.HasDevice());  // the first frame makes it
    TFrame frame = I420Halves(320, 180, 235, 16);
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(1280, render.BackWidth());
    EXPECT_EQ(720, render.BackHeight());
    EXPECT_EQ(1280, render.DrawRect().nRight);
    EXPECT_EQ(1, render.SwapInterval());
    EXPECT_EQ(VX_SURF_I420, render.SurfaceKind());
    const TShot shot = Shot(window, "capped_stretched", 1600, 900);
    ASSERT_FALSE(shot.vRgb.empty());
    // Without the stretch the picture would end at 1280 x 720.
    for (int x : {10, 800, 1590}) {
        EXPECT_TRUE(Near(shot.At(x, 20), TRgb{255, 255, 255}, 4)) << x << ": " << Rgb(shot.At(x, 20));
        EXPECT_TRUE(Near(shot.At(x, 430), TRgb{255, 255, 255}, 4)) << x << ": " << Rgb(shot.At(x, 430));
        EXPECT_TRUE(Near(shot.At(x, 470), TRgb{0, 0, 0}, 4)) << x << ": " << Rgb(shot.At(x, 470));
        EXPECT_TRUE(Near(shot.At(x, 890), TRgb{0, 0, 0}, 4)) << x << ": " << Rgb(shot.At(x, 890));
    }
}

TEST_F(GlDevice, WindowsWithoutAContextFailDeviceCreation)
{
    TVPRegionParam region = MakeRegion();
    TFrame frame = I420Solid(64, 48, 128, 128, 128);
    {
        CMemSurface surface(64, 48);  // no GLX drawable: the player falls back
        // The inner scope destroys this renderer while the entry points are still bound; the
        // cleanup below comes only after that.
        CD3DShowRect render(&region);
        // Init succeeds even without a usable drawable, because the device is made by the first
        // frame. The error therefore has to be looked for in InputFrame.
        ASSERT_EQ(0, render.Init(surface.Wnd(), nullptr, 0, 64, 48, 1));
        EXPECT_EQ(VX_SR_NO_MEMORY, render.InputFrame(&frame.tInfo, 0));
        EXPECT_FALSE(render.HasDevice());
    }
    VPD3DCleanup();  // entry points not bound
    CTestWindow window(0, 0, 64, 48);
    ASSERT_TRUE(window.Ok());
    CD3DShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 64, 48, 1));
    EXPECT_EQ(VX_SR_NO_ENTRY, render.InputFrame(&frame.tInfo, 0));
}

TEST_F(GlSurface, MultiRenderQueuesUpToTheDisplayBuffers)
{
    CTestWindow window(0, 0, 320, 180);
    ASSERT_TRUE(window.Ok());
    TVPRegionParam region = MakeRegion();
    // Three buffers mean that three frames can wait. With MutliRender set, InputFrame only queues
    // a frame and RenderAFrame takes the oldest one and shows it.
    region.nDispBufCount = 3;
    region.MutliRender = 1;
    CD3DShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 320, 180, 1));
    EXPECT_EQ(VX_SR_RING_EMPTY, render.RenderAFrame(1, 1));  // no device yet: nothing queued
    const uint8_t abyY[4] = {40, 90, 140, 200};
    std::vector<TFrame> frames;
    for (uint8_t by : abyY) {
        frames.push_back(I420Solid(320, 180, by, 128, 128));
    }
    for (int i = 0; i < 3; ++i) {
        // The vector may have moved its elements while it grew, so Point() is called only now that
        // it has its final size, just before tInfo is handed over.
        frames[i].Point();
        ASSERT_EQ(0, render.InputFrame(&frames[i].tInfo, 0)) << i;
    }
    frames[3].Point();
    // The fourth frame is refused, not swapped for a waiting one: the same frame is offered again
    // below, once a slot is free.
    EXPECT_EQ(VX_SR_RING_FULL, render.InputFrame(&frames[3].tInfo, 0));
    // The render thread takes them in order.
    ASSERT_EQ(0, render.RenderAFrame(1, 1));
    TShot shot = Shot(window, "multirender_first", 320, 180);
    ASSERT_FALSE(shot.vRgb.empty());
    // Limited-range luma 40 becomes (40 - 16) * 1.164 = 27.9, cut to 27. Chroma 128 is neutral, so
    // the green channel alone stands for the grey level.
    EXPECT_NEAR(static_cast<int>((40 - 16) * 1.164), shot.At(160, 90).g, 3);
    // One frame has been taken, so there is room again. The queue now holds lumas 90, 140 and 200,
    // and the three calls below empty it.
    EXPECT_EQ(0, render.InputFrame(&frames[3].tInfo, 0));
    ASSERT_EQ(0, render.RenderAFrame(1, 1));
    ASSERT_EQ(0, render.RenderAFrame(1, 1));
    ASSERT_EQ(0, render.RenderAFrame(1, 1));
    shot = Shot(window, "multirender_last", 320, 180);
    ASSERT_FALSE(shot.vRgb.empty());
    // The last of the three is luma 200: (200 - 16) * 1.164 = 214.2, cut to 214. Seeing it here
    // shows that the refused and repeated frame went to the end of the queue.
    EXPECT_NEAR(static_cast<int>((200 - 16) * 1.164), shot.At(160, 90).g, 3);
    EXPECT_EQ(VX_SR_RING_EMPTY, render.RenderAFrame(1, 1));
}

// One case for the reduction test; vSteps holds the widths of the intermediate pictures, empty
// when the frame is scaled in one go.
struct THalving {
    int nZoomSmooth;
    int nWindowWidth;
    std::vector<int> vSteps;
};

TEST_F(GlSurface, LargeReductionsGoThroughHalvingSteps)
{
    // The source is 1920 wide. For a 400 window it is halved to 960 and 480; the next half, 240,
    // would be smaller than the window. For a 1000 window the first half, 960, is already too
    // small, so there are no steps. With smoothing off there are none either, however small the
    // window.
    const THalving aCases[] = {
        {1, 400, {960, 480}},
        {1, 1000, {}},
        {0, 400, {}},
    };
    TFrame frame = I420Halves(1920, 1080, 235, 16);
    for (const THalving &t : aCases) {
        // Integer division: 400 gives 225 lines, 1000 gives 562 (562.5 cut).
        const int nHeight = t.nWindowWidth * 9 / 16;
        CTestWindow window(0, 0, t.nWindowWidth, nHeight);
        ASSERT_TRUE(window.Ok());
        TVPRegionParam region = MakeRegion();
        region.Zoomsmooth = t.nZoomSmooth;
        CD3DShowRect render(&region);
        region.Zoomsmooth = 1 - t.nZoomSmooth;  // read at construction only
        ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 1920, 1080, 1));
        ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
        EXPECT_EQ(t.vSteps, render.LastSteps()) << t.nZoomSmooth << " " << t.nWindowWidth;
        EXPECT_EQ(t.nZoomSmooth == 1, render.ZoomSmooth());
        const TShot shot = Shot(window, "halving_" + std::to_string(t.nZoomSmooth) + "_" +
                                            std::to_string(t.nWindowWidth), t.nWindowWidth, nHeight);
        ASSERT_FALSE(shot.vRgb.empty());
        // A quarter and three quarters of the height lie in the middle of the white and black
        // halves, so the filtering at the edge cannot reach them.
        EXPECT_TRUE(Near(shot.At(t.nWindowWidth / 2, nHeight / 4), TRgb{255, 255, 255}, 4));
        EXPECT_TRUE(Near(shot.At(t.nWindowWidth / 2, nHeight * 3 / 4), TRgb{0, 0, 0}, 4));
    }
}

TEST_F(GlDevice, ClearModesAndKeepingTheLastPicture)
{
    const int w = 700;
    const int h = 200;
    CTestWindow window(100, 100, w, h);
    ASSERT_TRUE(window.Ok());
    TVPRegionParam region = MakeRegion();
    // The renderer keeps using the region after construction: the changes to ClrWndMode below take
    // effect at the next InputFrame. The region must therefore outlive it, which the order of
    // declaration ensures.
    CD3DShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 352, 288, 1));
    // Worked through: red is 1.164 * (81 - 16) + 1.596 * (240 - 128) = 254; green and blue come
    // out just below 0 and are clamped. Rounding is why tests of this colour allow a few levels of
    // difference.
    TFrame red = I420Solid(352, 288, 81, 90, 240);  // red in limited-range BT.601

    region.ClrWndMode = 0;  // no frame yet: black
    ASSERT_EQ(0, render.InputFrame(&red.tInfo, 0));
    TShot shot = Shot(window, "mode0_before", w, h);
    ASSERT_FALSE(shot.vRgb.empty());
    EXPECT_TRUE(Near(shot.At(w / 2, h / 2), TRgb{0, 0, 0}, 0)) << Rgb(shot.At(w / 2, h / 2));

    region.ClrWndMode = 1;
    ASSERT_EQ(0, render.InputFrame(&red.tInfo, 0));
    shot = Shot(window, "mode1_bars", w, h);
    ASSERT_FALSE(shot.vRgb.empty());
    // These colours are painted directly and do not pass through the YUV conversion, so they are
    // compared with no tolerance.
    const TRgb aBars[7] = {{255, 255, 255}, {255, 255, 0}, {255, 0, 0}, {0, 0, 255},
                           {0, 255, 255},   {0, 255, 0},   {255, 0, 255}};
    for (int k = 0; k < 7; ++k) {
        // The window is 700 wide, so a bar is exactly 100 pixels. The probe sits 2 pixels inside
        // the left edge: x = 2, 102, 202 up to 602. A bar that starts more than 2 pixels late
        // would show its neighbour's colour here.
        const TRgb got = shot.At(k * w / 7 + 2, h / 2);
        EXPECT_TRUE(Near(got, aBars[k], 0)) << "bar " << k << ": " << Rgb(got);
    }

    region.ClrWndMode = 2;
    ASSERT_EQ(0, render.InputFrame(&red.tInfo, 0));
    shot = Shot(window, "mode2_blue", w, h);
    ASSERT_FALSE(shot.vRgb.empty());
    EXPECT_TRUE(Near(shot.At(w / 2, h / 2), TRgb{0, 0, 255}, 0)) << Rgb(shot.At(w / 2, h / 2));

    region.ClrWndMode = 4;
    ASSERT_EQ(0, render.InputFrame(&red.tInfo, 0));
    // Black is now on the screen, so the red that mode 0 is expected to show below has to be drawn
    // anew and cannot be left over.
    region.ClrWndMode = 3;
    ASSERT_EQ(0, render.InputFrame(&red.tInfo, 0));
    shot = Shot(window, "mode3_black", w, h);
    ASSERT_FALSE(shot.vRgb.empty());
    EXPECT_TRUE(Near(shot.At(w / 2, h / 2), TRgb{0, 0, 0}, 0)) << Rgb(shot.At(w / 2, h / 2));

    region.ClrWndMode = 0;  // after frames: the last picture again, on each call
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(0, render.InputFrame(&red.tInfo, 0));
        shot = Shot(window, "mode0_after_" + std::to_string(i), w, h);
        ASSERT_FALSE(shot.vRgb.empty());
        EXPECT_TRUE(Near(shot.At(w / 2, h / 2), TRgb{255, 0, 0}, 4)) << Rgb(shot.At(w / 2, h / 2));
    }
    EXPECT_EQ(0, render.Refresh());
}

TEST_F(GlDevice, LargerMonitorOrNewVbRemakesTheDevice)
{
    CTestWindow window(0, 0, 320, 180);
    ASSERT_TRUE(window.Ok());
    TVPRegionParam region = MakeRegion();
    region.vb = 0;
    CD3DShowRect render(&region);
    // Takes the place of the real monitor size. The back buffer follows this value and not the 320
    // x 180 window, as the width of 1280 below shows.
    render.SetMonitorSeam(1280, 720);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 320, 180, 1));
    TFrame frame = I420Solid(320, 180, 128, 128, 128);
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(1, render.DeviceBuilds());
    EXPECT_EQ(1280, render.BackWidth());
    EXPECT_EQ(0, render.SwapInterval());

    render.SetMonitorSeam(1024, 600);  // a smaller one never shrinks it
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(1, render.DeviceBuilds());
    // Larger than the size the device was built for, so the next frame builds a second device with
    // a 1920 x 1080 back buffer.
    render.SetMonitorSeam(1920, 1080);
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(2, render.DeviceBuilds());
    EXPECT_EQ(1920, render.BackWidth());
    EXPECT_EQ(1080, render.BackHeight());

    // Changing the field between two frames is enough; the next InputFrame notices it and builds
    // again. A device built afresh turns vb 2 into interval 1, whereas the reset in
    // LostContextIsReportedAndRecovers turns the same value into 0.
    region.vb = 2;
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(3, render.DeviceBuilds());
    EXPECT_EQ(1, render.SwapInterval());
}

TEST_F(GlDevice, LostContextIsReportedAndRecovers)
{
    CTestWindow window(0, 0, 320, 180);
    ASSERT_TRUE(window.Ok());
    TVPRegionParam region = MakeRegion();
    region.vb = 2;
    CD3DShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 320, 180, 1));
    TFrame grey = I420Solid(320, 180, 128, 128, 128);
    ASSERT_EQ(0, render.InputFrame(&grey.tInfo, 0));
    render.SimulateContextLoss();
    // The call that meets the loss returns the error and also rebuilds, so the count is already 2
    // when it returns. The caller needs no extra step: the next frame is drawn normally.
    EXPECT_EQ(VX_SR_DEVICE_LOST, render.InputFrame(&grey.tInfo, 0));
    EXPECT_EQ(2, render.DeviceBuilds());
    EXPECT_EQ(0, render.SwapInterval());  // a reset reads vb 2 as immediate
    // A different colour from the frame before the loss, so the screenshot proves that the new
    // device draws and that the old picture is not still standing.
    TFrame red = I420Solid(320, 180, 81, 90, 240);
    ASSERT_EQ(0, render.InputFrame(&red.tInfo, 0));
    const TShot shot = Shot(window, "after_loss", 320, 180);
    ASSERT_FALSE(shot.vRgb.empty());
    EXPECT_TRUE(Near(shot.At(160, 90), TRgb{255, 0, 0}, 4)) << Rgb(shot.At(160, 90));
}

TEST_F(GlDevice, HiddenWindowIsNotAnError)
{
    CTestWindow window(0, 0, 320, 180);
    ASSERT_TRUE(window.Ok());
    TVPRegionParam region = MakeRegion();
    CD3DShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 320, 180, 1));
    window.Unmap();
    TFrame frame = I420Solid(320, 180, 128, 128, 128);
    EXPECT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    // Both frames count as shown although the window is unmapped, so a caller sees no difference
    // between a hidden and a visible window.
    EXPECT_EQ(2, render.FramesShown());
}

TEST_F(GlSurface, PictureMatchesFfmpegsBilinearScale)
{
    const std::string strDir = ArtefactDir();
    const std::string strSrc = strDir + "/gl_scale_src.yuv";
    // This has to come before the loop: ffmpeg reads its source from the same path, so both
    // scalers start from the same picture.
    TFrame frame = SoftBarsFrame(strSrc);
    // The source is 640 x 360, so the two sizes cover a reduction to one half and an enlargement
    // by 1.5.
    for (const std::pair<int, int> &size : {std::make_pair(320, 180), std::make_pair(960, 540)}) {
        const int cx = size.first;
        const int cy = size.second;
        const std::string strName = "gl_scaled_" + std::to_string(cx) + "x" + std::to_string(cy);
        const std::vector<uint8_t> vRef =
            FfmpegScaled(strSrc, strDir + "/" + strName + "_ffmpeg.rgb", cx, cy, ":flags=bilinear");
        CTestWindow window(200, 150, cx, cy);
        ASSERT_TRUE(window.Ok());
        TVPRegionParam region = MakeRegion();
        CD3DShowRect render(&region);
        ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 640, 360, 1));
        ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
        const TShot shot = Screenshot(window.Wnd(), strName, cx, cy);
        // PSNR compares the two buffers byte by byte, so the sizes must agree first. This also
        // catches an empty screenshot.
        ASSERT_EQ(vRef.size(), shot.vRgb.size());
        const double dPsnr = Psnr(shot.vRgb, vRef);
        std::cout << strName << ": PSNR against ffmpeg's bilinear scale " << dPsnr << " dB\n";
        // For 8-bit samples 35 dB means a mean squared error of 255 * 255 / 10^3.5, about 20.6, or
        // some 4.5 levels root mean square.
        EXPECT_GE(dPsnr, 35.0) << strName;
    }
}

TEST_F(GlSurface, PackedAndSemiPlanarFramesShowTheSameColour)
{
    CTestWindow window(0, 0, 64, 48);
    ASSERT_TRUE(window.Ok());
    TVPRegionParam region = MakeRegion();
    CD3DShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 64, 48, 1));
    const size_t n = 64 * 48;
    // 4608 bytes: 3072 of luma, then 1536 of interleaved chroma, with one U and V pair for each 2
    // x 2 block. The loop below therefore steps by two and starts at offset n.
    TFrame nv12(RDX_PIC_NV12, 64, 48, n * 3 / 2);
    memset(nv12.vData.data(), 81, n);
    for (size_t i = 0; i < n / 2; i += 2) {
        nv12.vData[n + i] = 90;
        nv12.vData[n + i + 1] = 240;
    }
    TFrame argb(RDX_PIC_RGB32, 64, 48, n * 4);
    for (size_t i = 0; i < n; ++i) {
        argb.vData[i * 4 + 2] = 255;  // bytes blue, green, red, alpha
        argb.vData[i * 4 + 3] = 255;
    }
    TFrame yuy2(RDX_PIC_YUY2, 64, 48, n * 2);
    // Four bytes describe two pixels, in the order Y, U, Y, V; the two pixels share one chroma
    // pair.
    for (size_t i = 0; i < n * 2; i += 4) {
        yuy2.vData[i] = yuy2.vData[i + 2] = 81;
        yuy2.vData[i + 1] = 90;
        yuy2.vData[i + 3] = 240;
    }
    struct TCase {
        TFrame *pFrame;
        int nKind;
        // NV12 keeps a surface of its own kind, while RGB32 and YUY2 are expected to end up in an
        // I420 surface. One renderer takes the three formats in turn, so the switch between
        // surface kinds is tested as well.
        const char *szName;
    } aCases[] = {{&nv12, VX_SURF_NV12, "nv12"}, {&argb, VX_SURF_I420, "argb"}, {&yuy2, VX_SURF_I420, "yuy2"}};
    for (const TCase &t : aCases) {
        ASSERT_EQ(0, render.InputFrame(&t.pFrame->tInfo, 0)) << t.szName;
        EXPECT_EQ(t.nKind, render.SurfaceKind()) << t.szName;
        const TShot shot = Shot(window, std::string("format_") + t.szName, 64, 48);
        ASSERT_FALSE(shot.vRgb.empty());
        EXPECT_TRUE(Near(shot.At(32, 24), TRgb{255, 0, 0}, 6)) << t.szName << ": " << Rgb(shot.At(32, 24));
    }
    // Same size and same renderer as the frames that worked, so the format alone causes the
    // failure.
    TFrame odd(RDX_PIC_GAT669_YUV, 64, 48, n * 3 / 2);
    EXPECT_EQ(VX_SR_BUILD_FAILED, render.InputFrame(&odd.tInfo, 0));
}

TEST_F(GlSurface, OversizedFramesFailWithTheirCodes)
{
    CTestWindow window(0, 0, 320, 180);
    ASSERT_TRUE(window.Ok());
    const struct {
        int nWidth;
        int nWant;
    } aCases[] = {
        {8000, VX_SR_EMPTY_RECT},      // wider than a stretch may read
        {20000, VX_SR_BUILD_FAILED},   // wider than any texture
        {6112, VX_SR_OK},
    };
    // A new renderer for each width, so that a failed case leaves nothing behind for the next.
    // Sixteen lines keep the buffers small: even at 20000 wide a frame takes 480000 bytes.
    for (const auto &t : aCases) {
        TVPRegionParam region = MakeRegion();
        CD3DShowRect render(&region);
        // Init accepts even the widths that cannot be drawn; the error codes come from the first
        // frame.
        ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, t.nWidth, 16, 1));
        TFrame frame = I420Solid(t.nWidth, 16, 128, 128, 128);
        EXPECT_EQ(t.nWant, render.InputFrame(&frame.tInfo, 0)) << t.nWidth;
    }
}

// Draw callback that first stores the middle pixel through pUser and then paints a green block of
// 30 x 20 in the top left corner. Reading first shows whether the video was already there. The
// loops do not check the size, so the picture must be at least 30 x 20.
void PaintCorner(TVXDrawContext *pCtx, void *pUser)
{
    uint32_t *pSeen = static_cast<uint32_t *>(pUser);
    *pSeen = *reinterpret_cast<uint32_t *>(pCtx->pPixels + pCtx->nStride * (pCtx->nHeight / 2) + pCtx->nWidth / 2 * 4);
    for (int y = 0; y < 20; ++y) {
        // nStride counts bytes, so the row is found on the byte pointer and only then treated as
        // 32-bit pixels. For the middle of a 320 x 180 picture that is row 90 plus 640 bytes.
        uint32_t *pRow = reinterpret_cast<uint32_t *>(pCtx->pPixels + y * pCtx->nStride);
        for (int x = 0; x < 30; ++x) {
            pRow[x] = 0xFF00FF00u;
        }
    }
}

TEST_F(GlSurface, DrawCallbackDrawsOnThePictureBeforeItIsShown)
{
    CTestWindow window(0, 0, 320, 180);
    ASSERT_TRUE(window.Ok());
    TVPRegionParam region = MakeRegion();
    CD3DShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 320, 180, 1));
    uint32_t dwSeen = 0;
    ASSERT_EQ(0, render.SetDrawCallBack(PaintCorner, &dwSeen));
    TFrame red = I420Solid(320, 180, 81, 90, 240);
    ASSERT_EQ(0, render.InputFrame(&red.tInfo, 0));
    // Red here means that the callback ran after the frame had been drawn. The screenshot below
    // then shows that its green reached the window as well.
    EXPECT_TRUE(Near(FromPixel(dwSeen), TRgb{255, 0, 0}, 4)) << std::hex << dwSeen;
    const TShot shot = Shot(window, "draw_callback", 320, 180);
    ASSERT_FALSE(shot.vRgb.empty());
    // (5, 5) lies inside the 30 x 20 block and the middle lies outside it: the callback changes
    // only what it paints.
    EXPECT_TRUE(Near(shot.At(5, 5), TRgb{0, 255, 0}, 0)) << Rgb(shot.At(5, 5));
    EXPECT_TRUE(Near(shot.At(160, 90), TRgb{255, 0, 0}, 4)) << Rgb(shot.At(160, 90));
}

TEST_F(GlSurface, SaveRequestsWriteBitmaps)
{
    // A writable array and not a literal, because mkdtemp puts the real name in place of the X
    // characters.
    char szDir[] = "/tmp/rdxglsaveXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(szDir));
    RdxSetDebugDir(szDir);
    CTestWindow window(0, 0, 64, 48);
    ASSERT_TRUE(window.Ok());
    TVPRegionParam region = MakeRegion();
    CD3DShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 64, 48, 1));
    TFrame frame = I420Solid(64, 48, 81, 90, 240);
    const struct {
        int nReq;
        const char *szFile;
    } aCases[] = {{VX_SR_SAVE_BACK, "backsurface.bmp"}, {VX_SR_SAVE_IN_SURFACE, "inSurface.bmp"},
                  {VX_SR_SAVE_TRANS, "TransSurface.bmp"}};
    for (const auto &t : aCases) {
        // The request is made through the region and holds for one frame: the renderer sets the
        // field back to 0 once it has handled it, which the check below relies on.
        region.nFecSaveReq = t.nReq;
        ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
        EXPECT_EQ(0, region.nFecSaveReq);
        const std::string strPath = std::string(szDir) + "/" + t.szFile;
        // identify prints the format and the width, such as "BMP 64" or "BMP3 64"; the pattern
        // accepts both spellings. Only the format is compared. The exit status is that of grep, so
        // a file that was not written fails too.
        const std::string strCmd = "identify -format '%m %w' '" + strPath + "' | grep -q '^BMP3\\? '";
        EXPECT_EQ(0, system(strCmd.c_str())) << t.szFile;
        unlink(strPath.c_str());
    }
    // rmdir removes only an empty directory, which is why the loop deletes each bitmap after its
    // check.
    rmdir(szDir);
    // The debug folder is a setting outside the renderer and would outlast this test, so it is
    // cleared along with the directory it named.
    RdxSetDebugDir(nullptr);
}

// A decoder's NV12 surface of 1920 x 1088 holding a 1080-line picture: white
// above line 540, black below, the padding lines grey.
struct TDirectFrame {
    // The parts form a chain: tInfo.pData points to tRecord, which points to tDesc, and both of
    // these name the surface. The frame releases the surface in its destructor but takes no
    // reference on the device.
    IRdxSurface9 *pSurface;
    TVxDisplayDesc tDesc;
    TVxSurfaceRecord tRecord;
    __tVXFrameInfo tInfo;

    explicit TDirectFrame(IRdxDevice9Ex *pDevice)
        : pSurface(StandinNv12(pDevice, 1920, 1088, [](uint8_t *pY, uint8_t *pUV, int nPitch) {
              for (int y = 0; y < 1088; ++y) {
                  memset(pY + static_cast<size_t>(y) * nPitch, y < 540 ? 235 : y < 1080 ? 16 : 128, 1920);
              }
              // Chroma has half as many rows, 1088 / 2 = 544, but still 1920 bytes in each, since
              // U and V alternate. The value 128 leaves the picture without colour.
              for (int y = 0; y < 544; ++y) {
                  memset(pUV + static_cast<size_t>(y) * nPitch, 128, 1920);
              }
          }))
    {
        memset(&tDesc, 0, sizeof(tDesc));
        tDesc.pSurface = pSurface;
        // The right and bottom edges give the visible picture, 1920 x 1080; the surface height of
        // 1088 is given separately. The difference is the 8 padding lines.
        tDesc.nRight = 1920;
        tDesc.nBottom = 1080;
        tDesc.nSurfaceWidth = 1920;
        tDesc.nSurfaceHeight = 1088;
        memset(&tRecord, 0, sizeof(tRecord));
        tRecord.pSurface = pSurface;
        tRecord.pDevice = pDevice;
        tRecord.pDesc = &tDesc;
        memset(&tInfo, 0, sizeof(tInfo));
        // No pixels travel in this frame: the data is the record itself, and dwDataKind tells the
        // renderer to read it that way.
        tInfo.pData = reinterpret_cast<uint8_t *>(&tRecord);
        tInfo.dwDataLen = sizeof(tRecord);
        tInfo.dwDataKind = RDX_DATA_SURFACE;
        tInfo.dwPicFormat = RDX_PIC_NV12_SURFACE;
        tInfo.wWidth = 1920;
        tInfo.wHeight = 1080;
    }
    ~TDirectFrame()
    {
        // The surface is null if it could not be made; the tests check for that right after
        // construction.
        if (pSurface != nullptr) {
            pSurface->Release();
        }
    }
    // A copy would point into the members of the original and release the same surface a second
    // time.
    TDirectFrame(const TDirectFrame &) = delete;
    TDirectFrame &operator=(const TDirectFrame &) = delete;
};

TEST_F(GlDirect, DecoderDeviceDecidesTheDirectSetUp)
{
    CTestWindow window(0, 0, 480, 270);
    ASSERT_TRUE(window.Ok());
    TVPRegionParam region = MakeRegion();
    CD3DShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 1920, 1080, 1));
    CStandinDevice devA;
    CStandinDevice devB;
    IRdxDevice9Ex *pDevA = devA.Device();
    IRdxDevice9Ex *pDevB = devB.Device();
    ASSERT_NE(nullptr, pDevA);
    ASSERT_NE(nullptr, pDevB);
    TDirectFrame frame(pDevA);
    ASSERT_NE(nullptr, frame.pSurface);
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(VX_RENDER_D3D_DIRECT, render.CurrentKind());
    EXPECT_EQ(pDevA, render.Device());
    // Taken as a starting point so that the checks below count only the builds caused by a change
    // of device.
    const int nBuilds = render.DeviceBuilds();
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(nBuilds, render.DeviceBuilds());  // same device: kept
    TShot shot = Shot(window, "direct_device_a", 480, 270);
    ASSERT_FALSE(shot.vRgb.empty());
    EXPECT_TRUE(Near(shot.At(240, 60), TRgb{255, 255, 255}, 4)) << Rgb(shot.At(240, 60));
    EXPECT_TRUE(Near(shot.At(240, 260), TRgb{0, 0, 0}, 4)) << Rgb(shot.At(240, 260));  // no padding lines shown

    // Only the device named in the record changes, the surface stays the same. The renderer goes
    // by the record, so this alone makes it build once more.
    frame.tRecord.pDevice = pDevB;
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(pDevB, render.Device());
    EXPECT_EQ(nBuilds + 1, render.DeviceBuilds());
    EXPECT_EQ(0, render.Refresh());

    TFrame grey = I420Solid(320, 180, 128, 128, 128);  // a frame in memory turns it back
    ASSERT_EQ(0, render.InputFrame(&grey.tInfo, 0));
    EXPECT_EQ(VX_RENDER_D3D, render.CurrentKind());
    // Leaving direct drawing also lets go of the decoder's device.
    EXPECT_EQ(nullptr, render.Device());

    // A surface frame without a device is refused with an error; it is not drawn in the ordinary
    // way instead.
    frame.tRecord.pDevice = nullptr;
    EXPECT_EQ(VX_SR_NULL, render.InputFrame(&frame.tInfo, 0));
}

// A camera picture of 1080 lines in a padded 1920 x 1088 surface of the
// video-memory stand-in, as a hardware decoder hands it over, drawn at half
// size: the same as ffmpeg's scaling of the picture.
TEST_F(GlDirect, StandinSurfaceDrawsAsFfmpegScalesIt)
{
    const std::string strDir = ArtefactDir();
    const std::string strNv12 = strDir + "/direct_1080.nv12";
    // The blur softens the hard edges of the bars, where two scalers would differ most.
    const std::string strMake = "ffmpeg -v error -y -f lavfi -i smptehdbars=size=1920x1080:rate=1,gblur=sigma=3 "
                                "-frames:v 1 -pix_fmt nv12 -f rawvideo '" + strNv12 + "'";
    ASSERT_EQ(0, system(strMake.c_str()));
    const std::string strPic = ReadFile(strNv12);
    ASSERT_EQ(1920u * 1080 * 3 / 2, strPic.size());
    CStandinDevice dev;
    TDirectFrame frame(dev.Device());
    ASSERT_NE(nullptr, frame.pSurface);
    TRdxLockedRect tLock;
    ASSERT_EQ(0, frame.pSurface->LockRect(&tLock, nullptr, 0));
    uint8_t *pY = static_cast<uint8_t *>(tLock.pBits);
    // The chroma plane starts after all 1088 surface lines, not after the 1080 picture lines, and
    // the pitch may be wider than 1920. That is why the rows are copied one at a time.
    uint8_t *pUV = pY + static_cast<size_t>(tLock.nPitch) * 1088;
    for (int y = 0; y < 1080; ++y) {
        memcpy(pY + static_cast<size_t>(y) * tLock.nPitch, &strPic[static_cast<size_t>(y) * 1920], 1920);
    }
    for (int y = 0; y < 540; ++y) {
        // In the file chroma follows directly after 1920 * 1080 = 2073600 bytes of luma, without
        // padding, so the source and target offsets differ.
        memcpy(pUV + static_cast<size_t>(y) * tLock.nPitch, &strPic[1920u * 1080 + static_cast<size_t>(y) * 1920],
               1920);
    }
    ASSERT_EQ(0, frame.pSurface->UnlockRect());

    CTestWindow window(0, 0, 960, 540);
    ASSERT_TRUE(window.Ok());
    TVPRegionParam region = MakeRegion();
    CD3DShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 1920, 1080, 1));
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(VX_RENDER_D3D_DIRECT, render.CurrentKind());
    const TShot shot = Shot(window, "direct_standin_1080", 960, 540);
    ASSERT_FALSE(shot.vRgb.empty());
    const std::string strRef = strDir + "/direct_1080_ref.rgb";
    // The reference is made from the same file that filled the surface, at the window's size, so
    // only the scaling and the colour conversion are compared.
    const std::string strScale = "ffmpeg -v error -y -f rawvideo -pix_fmt nv12 -s 1920x1080 -i '" + strNv12 +
                                 "' -vf scale=960:540 -pix_fmt rgb24 -f rawvideo '" + strRef + "'";
    ASSERT_EQ(0, system(strScale.c_str()));
    const std::string strRgb = ReadFile(strRef);
    ASSERT_EQ(shot.vRgb.size(), strRgb.size());
    const double dPsnr = Psnr(shot.vRgb, std::vector<uint8_t>(strRgb.begin(), strRgb.end()));
    std::cout << "direct video PSNR " << dPsnr << " dB\n";
    EXPECT_GE(dPsnr, 35.0);
}

// One case for the filter test; nWantLinear is 1 for the linear filter and 0 for the point filter.
struct TFilterCase {
    int nWindowHeight;
    int nForceLinear;
    int nWantLinear;
};

TEST_F(GlDirect, PaddedSurfaceKeepsPointFilterOnlyAboveHalfSize)
{
    // The picture has 1080 lines. At full height the point filter stays; 450 lines is a scale of
    // 0.42, below one half, so linear is chosen; in the last case FourceLiner asks for linear even
    // at full height.
    const TFilterCase aCases[] = {{1080, 0, 0}, {450, 0, 1}, {1080, 1, 1}};
    CStandinDevice dev;
    TDirectFrame frame(dev.Device());
    ASSERT_NE(nullptr, frame.pSurface);
    for (const TFilterCase &t : aCases) {
        // Keeps the picture's 16:9 shape: 1080 lines give 1920 columns and 450 give 800.
        const int nWidth = t.nWindowHeight * 16 / 9;
        CTestWindow window(0, 0, nWidth, t.nWindowHeight);
        ASSERT_TRUE(window.Ok());
        TVPRegionParam region = MakeRegion();
        region.FourceLiner = t.nForceLinear;
        CD3DShowRect render(&region);
        region.FourceLiner = 1 - t.nForceLinear;  // read at construction only
        ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 1920, 1080, 1));
        ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
        EXPECT_EQ(t.nWantLinear, render.LastFilter()) << t.nWindowHeight << " " << t.nForceLinear;
        EXPECT_EQ(t.nForceLinear == 1, render.ForceLinear());
    }
}

}  // namespace
