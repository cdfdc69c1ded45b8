// The image renderer on memory surfaces: windows off the screen, video image
// rebuilds, clear-window modes, refresh and the missing vertical blank.
#include <gtest/gtest.h>

#include "renderfixture.h"
#include "video/render/ddrawshowrect.h"

using namespace rendertest;

namespace {

// Runs CDDrawShowRect against windows held in memory and checks what reaches them. A case builds a
// CMemSurface, hands its window to Init, feeds a made-up I420 frame through InputFrame, then reads
// back the window's pixels or the renderer's own counters and video image. The renderer keeps a
// pointer to the region, so a mode set there after Init takes effect at the next InputFrame. Init
// depends on VPDDrawStartup having run, which is why the constructor calls it.
class DDrawTest : public ::testing::Test {
protected:
    DDrawTest() : m_region(MakeRegion()) { VPDDrawStartup(); }

    TVPRegionParam m_region;
};

TEST_F(DDrawTest, WithoutTheImageLayerNothingStarts)
{
    CMemSurface surface(32, 16);
    CDDrawShowRect render(&m_region);
    // The fixture has already started the layer, so it must be taken down to reach the refusing
    // state. The same object is tried again below: a failed Init does not spoil it for a later
    // one.
    VPDDrawCleanup();
    EXPECT_EQ(VX_SR_NO_ENTRY, render.Init(surface.Wnd(), nullptr, 0, 32, 16, 1));
    VPDDrawStartup();
    EXPECT_EQ(0, render.Init(surface.Wnd(), nullptr, 0, 32, 16, 1));
    EXPECT_EQ(VX_RENDER_DDRAW, render.CurrentKind());
    EXPECT_EQ(49, render.Refresh());  // no display before the first frame
}

TEST_F(DDrawTest, WindowLeftOfTheScreenIsNotDrawnUntilItComesBack)
{
    CMemSurface surface(32, 16);
    CDDrawShowRect render(&m_region);
    ASSERT_EQ(0, render.Init(surface.Wnd(), nullptr, 0, 32, 16, 1));
    TFrame frame = I420Solid(32, 16, 235, 128, 128);
    // At x = -10 a 32-pixel window still has 22 columns on the screen, yet nothing is put. The
    // skipped frame returns 0, not an error.
    PortMemSurfaceMove(surface.Wnd(), -10, 40);
    EXPECT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(0, PortMemSurfacePuts(surface.Wnd()));
    // A top edge of -1 is enough as well, even with the left edge back on the screen.
    PortMemSurfaceMove(surface.Wnd(), 40, -1);
    EXPECT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(0, PortMemSurfacePuts(surface.Wnd()));
    PortMemSurfaceMove(surface.Wnd(), 10, 40);
    EXPECT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    // The count runs over the surface's whole life, so 1 also proves that the two earlier frames
    // put nothing.
    EXPECT_EQ(1, PortMemSurfacePuts(surface.Wnd()));
    EXPECT_TRUE(Near(surface.Read().Rgb(16, 8), TRgb{255, 255, 255}, 3));
}

TEST_F(DDrawTest, FrameSizeChangeMakesTheVideoImageAgain)
{
    CMemSurface surface(64, 32);
    CDDrawShowRect render(&m_region);
    ASSERT_EQ(0, render.Init(surface.Wnd(), nullptr, 0, 64, 32, 1));
    TFrame small = I420Halves(32, 16, 235, 16);
    // The halves are swapped against the small frame, so a stale image would show the wrong colour
    // at both sampled rows.
    TFrame large = I420Halves(64, 32, 16, 235);
    ASSERT_EQ(0, render.InputFrame(&small.tInfo, 0));
    ASSERT_EQ(0, render.InputFrame(&small.tInfo, 0));
    // Two frames of one size share a single build; only the new size below adds another.
    EXPECT_EQ(1, render.VideoSurfaceBuilds());
    EXPECT_EQ(VX_TARGET_ARGB, render.TargetFormat());
    ASSERT_EQ(0, render.InputFrame(&large.tInfo, 0));
    EXPECT_EQ(2, render.VideoSurfaceBuilds());
    EXPECT_EQ(64u * 32 * 4, render.VideoSurface().size());
    EXPECT_EQ(VX_TARGET_ARGB, render.TargetFormat());
    // Upright: the large frame is black over white.
    EXPECT_TRUE(Near(surface.Read().Rgb(5, 2), TRgb{0, 0, 0}, 3));
    EXPECT_TRUE(Near(surface.Read().Rgb(5, 30), TRgb{255, 255, 255}, 3));
}

TEST_F(DDrawTest, ClearWindowModesFillTheVideoImage)
{
    struct TCase {
        int nMode;
        bool bFrameBefore;
        uint32_t dwRaw;  // the video image's pixels
        TRgb want;       // as the window shows them
    } const aCases[] = {
        {0, true, 255u, TRgb{0, 0, 255}},  // 255 is blue on 32-bit RGB, not the last picture
        {0, false, 0u, TRgb{0, 0, 0}},
        {3, true, 0u, TRgb{0, 0, 0}},
        {2, true, 255u, TRgb{0, 0, 255}},
    };
    for (const TCase &c : aCases) {
        CMemSurface surface(32, 16);
        // Each case has its own region, declared before the renderer that points to it, so no mode
        // carries over.
        TVPRegionParam region = MakeRegion();
        CDDrawShowRect render(&region);
        ASSERT_EQ(0, render.Init(surface.Wnd(), nullptr, 0, 32, 16, 1));
        TFrame white = I420Solid(32, 16, 235, 128, 128);
        if (c.bFrameBefore) {
            ASSERT_EQ(0, render.InputFrame(&white.tInfo, 0));
        }
        region.ClrWndMode = c.nMode;
        ASSERT_EQ(0, render.InputFrame(&white.tInfo, 0));
        const uint32_t *p = reinterpret_cast<const uint32_t *>(render.VideoSurface().data());
        // With 32 pixels a row, index 100 is column 4 of row 3, well inside the fill.
        EXPECT_EQ(c.dwRaw, p[100]) << "mode " << c.nMode;
        EXPECT_TRUE(Near(surface.Read().Rgb(16, 8), c.want, 0)) << "mode " << c.nMode;
    }
}

TEST_F(DDrawTest, ColourBarsAsThirtyTwoBitFills)
{
    // Seven bars over 70 columns are ten pixels each, so k * 10 + 5 samples a bar's middle: bar 3
    // at column 35.
    CMemSurface surface(70, 10);
    CDDrawShowRect render(&m_region);
    ASSERT_EQ(0, render.Init(surface.Wnd(), nullptr, 0, 70, 10, 1));
    m_region.ClrWndMode = 1;
    TFrame frame = I420Solid(70, 10, 16, 128, 128);
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    const TRgb aWant[7] = {{255, 255, 255}, {255, 255, 0}, {255, 0, 0}, {0, 0, 255},
                           {0, 255, 255},   {0, 255, 0},   {255, 0, 255}};
    const TSurfacePixels px = surface.Read();
    for (int k = 0; k < 7; ++k) {
        EXPECT_TRUE(Near(px.Rgb(k * 10 + 5, 5), aWant[k], 0)) << "bar " << k;
    }
}

TEST_F(DDrawTest, RefreshShowsTheLastPictureAndVanishedWindowsGiveNoClientRect)
{
    TFrame frame = I420Solid(32, 16, 235, 128, 128);
    // Declared outside the inner block so that it outlives the window and still holds its handle
    // afterwards.
    CDDrawShowRect render(&m_region);
    {
        CMemSurface surface(32, 16);
        ASSERT_EQ(0, render.Init(surface.Wnd(), nullptr, 0, 32, 16, 1));
        ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
        PortMemSurfaceResize(surface.Wnd(), 16, 8);  // cleared
        ASSERT_EQ(0, render.Refresh());
        EXPECT_TRUE(Near(surface.Read().Rgb(8, 4), TRgb{255, 255, 255}, 3));
    }
    EXPECT_EQ(VX_SR_NO_CLIENT_RECT, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(VX_SR_NO_CLIENT_RECT, render.Refresh());
}

TEST_F(DDrawTest, VerticalBlankMissingMeansNoWait)
{
    CMemSurface surface(32, 16);
    CDDrawShowRect render(&m_region);
    ASSERT_EQ(0, render.Init(surface.Wnd(), nullptr, 0, 32, 16, 1));
    TFrame frame = I420Solid(32, 16, 235, 128, 128);
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    // The frame was shown without a wait being asked for, and the value stays at -1; with vb set
    // it becomes 0.
    EXPECT_EQ(-1, render.LastVBlank());
    m_region.vb = 1;
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(0, render.LastVBlank());  // memory surfaces have no display to wait for
}

}  // namespace
