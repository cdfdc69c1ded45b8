// The software renderer on memory surfaces: orientation, clear-window modes,
// the draw callback, the crop and the debug save.
#include <gtest/gtest.h>

#include <fstream>

#include "core/api/rdxsettings.h"
#include "renderfixture.h"
#include "video/render/drawdibshowrect.h"

using namespace rendertest;

namespace {

// Runs CDrawDibShowRect on memory windows and compares the pixels that arrive with known frames.
// Open ties the fixture's renderer to a window and a frame size, and InputFrame then carries a
// frame through crop, scaling, text and callback to a single put. Tests steer it through the
// shared region, changing fields between Open and InputFrame. Refresh works from the picture kept
// by the last frame, so it needs one first.
class DrawDibTest : public ::testing::Test {
protected:
    DrawDibTest() : m_region(MakeRegion()), m_render(&m_region) {}
    // The width and height are the frame's, which may differ from the window's. A failed ASSERT
    // here leaves only this helper, not the calling test.
    void Open(const CMemSurface &surface, int w, int h) { ASSERT_EQ(0, m_render.Init(surface.Wnd(), nullptr, 0, w, h, 1)); }

    TVPRegionParam m_region;
    CDrawDibShowRect m_render;
};

TEST_F(DrawDibTest, I420IsShownUpright)
{
    CMemSurface surface(64, 48);
    Open(surface, 64, 48);
    TFrame frame = I420Halves(64, 48, 235, 16);  // white over black
    ASSERT_EQ(0, m_render.InputFrame(&frame.tInfo, 0));
    const TSurfacePixels px = surface.Read();
    EXPECT_TRUE(Near(px.Rgb(10, 2), TRgb{255, 255, 255}, 3));
    EXPECT_TRUE(Near(px.Rgb(10, 45), TRgb{0, 0, 0}, 3));
    EXPECT_EQ(1, m_render.FramesShown());
    EXPECT_EQ(VX_RENDER_DRAWDIB, m_render.CurrentKind());
    EXPECT_EQ(VX_TARGET_ARGB, m_render.TargetFormat());
    // The kept picture runs bottom-up: its first row is the frame's last.
    const std::vector<uint8_t> &pic = m_render.Picture();
    // Four bytes a pixel: index 0 is the blue of the first stored pixel and size - 4 the blue of
    // the last. The margins of 8 leave room for rounding in the colour conversion.
    EXPECT_LT(pic[0], 8);
    EXPECT_GT(pic[pic.size() - 4], 248);
}

TEST_F(DrawDibTest, Rgb24IsCopiedWithoutFlip)
{
    CMemSurface surface(8, 4);
    Open(surface, 8, 4);
    // A row is 8 * 3 = 24 bytes, already a multiple of four, so no padding is needed between rows.
    TFrame frame(RDX_PIC_RGB24, 8, 4, 8 * 4 * 3);
    for (int i = 0; i < 8 * 4; ++i) {
        // The first stored row (the picture's bottom) red, the rest blue.
        frame.vData[i * 3 + (i < 8 ? 2 : 0)] = 255;
    }
    ASSERT_EQ(0, m_render.InputFrame(&frame.tInfo, 0));
    const TSurfacePixels px = surface.Read();
    EXPECT_TRUE(Near(px.Rgb(3, 3), TRgb{255, 0, 0}, 0));
    EXPECT_TRUE(Near(px.Rgb(3, 0), TRgb{0, 0, 255}, 0));
}

TEST_F(DrawDibTest, ClearWindowModesFillOrKeep)
{
    // Mode 0 depends on history: it repeats the last picture if there is one and is black
    // otherwise. Modes 2 and 5 both give blue, and 3 gives black even after a frame.
    struct TCase {
        int nMode;
        bool bFrameBefore;
        TRgb want;
    } const aCases[] = {
        {0, true, TRgb{255, 255, 255}},  // the last picture again
        {0, false, TRgb{0, 0, 0}},       // nothing shown yet: black
        {3, true, TRgb{0, 0, 0}},
        {2, true, TRgb{0, 0, 255}},
        {5, true, TRgb{0, 0, 255}},
    };
    for (const TCase &c : aCases) {
        CMemSurface surface(32, 16);
        TVPRegionParam region = MakeRegion();
        CDrawDibShowRect render(&region);
        ASSERT_EQ(0, render.Init(surface.Wnd(), nullptr, 0, 32, 16, 1));
        TFrame white = I420Solid(32, 16, 235, 128, 128);
        if (c.bFrameBefore) {
            ASSERT_EQ(0, render.InputFrame(&white.tInfo, 0));
        }
        region.ClrWndMode = c.nMode;
        // Grey matches none of the wanted colours, so the check fails if this frame is drawn
        // instead of the mode's fill or the kept picture.
        TFrame grey = I420Solid(32, 16, 100, 128, 128);
        ASSERT_EQ(0, render.InputFrame(&grey.tInfo, 0));
        const TSurfacePixels px = surface.Read();
        EXPECT_TRUE(Near(px.Rgb(16, 8), c.want, 3)) << "mode " << c.nMode << " frame before " << c.bFrameBefore;
    }
}

TEST_F(DrawDibTest, ColourBarsInTheirOrder)
{
    CMemSurface surface(70, 10);
    Open(surface, 70, 10);
    m_region.ClrWndMode = 1;
    TFrame frame = I420Solid(70, 10, 16, 128, 128);
    ASSERT_EQ(0, m_render.InputFrame(&frame.tInfo, 0));
    const TRgb aWant[7] = {{255, 255, 255}, {255, 255, 0}, {255, 0, 0}, {0, 0, 255},
                           {0, 255, 255},   {0, 255, 0},   {255, 0, 255}};
    const TSurfacePixels px = surface.Read();
    for (int k = 0; k < 7; ++k) {
        // Row 9 is the window's last, so the bars must reach the bottom edge.
        EXPECT_TRUE(Near(px.Rgb(k * 10 + 5, 9), aWant[k], 0)) << "bar " << k;
    }
}

// Carries what the callback saw back to the test. The put count starts at -1 so that a callback
// that never ran cannot pass for one that saw zero puts.
struct TCallbackSeen {
    int nCalls = 0;
    TVXDrawContext ctx = {};
    int nPutsBefore = -1;
};

void MarkCorner(TVXDrawContext *pCtx, void *pUser)
{
    TCallbackSeen *p = static_cast<TCallbackSeen *>(pUser);
    ++p->nCalls;
    p->ctx = *pCtx;
    p->nPutsBefore = PortMemSurfacePuts(pCtx->hWnd);
    for (int y = 0; y < 4; ++y) {
        // The stride is in bytes, so the row address is worked out on the byte pointer before the
        // cast to pixels.
        uint32_t *pRow = reinterpret_cast<uint32_t *>(pCtx->pPixels + y * pCtx->nStride);
        for (int x = 0; x < 4; ++x) {
            pRow[x] = 0xFF00FF00u;
        }
    }
}

TEST_F(DrawDibTest, CallbackDrawsOnThePictureBeforeItsOnePut)
{
    CMemSurface surface(50, 30);
    // The frame is twice the window's size each way. The context must report 50 by 30 with a
    // stride of 50 * 4 = 200, which shows that the callback gets the picture already scaled.
    Open(surface, 100, 60);
    TCallbackSeen seen;
    ASSERT_EQ(0, m_render.SetDrawCallBack(MarkCorner, &seen));
    TFrame frame = I420Solid(100, 60, 235, 128, 128);
    for (int i = 1; i <= 2; ++i) {
        ASSERT_EQ(0, m_render.InputFrame(&frame.tInfo, 0));
        EXPECT_EQ(i, seen.nCalls);
        // During frame i only the earlier i - 1 puts have happened, so the drawing comes before
        // this frame's put.
        EXPECT_EQ(i - 1, seen.nPutsBefore);
        EXPECT_EQ(i, PortMemSurfacePuts(surface.Wnd()));  // one put a frame
    }
    EXPECT_EQ(50, seen.ctx.nWidth);
    EXPECT_EQ(30, seen.ctx.nHeight);
    EXPECT_EQ(200, seen.ctx.nStride);
    EXPECT_EQ(surface.Wnd(), seen.ctx.hWnd);
    EXPECT_EQ(VX_RENDER_DRAWDIB, seen.ctx.nKind);
    const TSurfacePixels px = surface.Read();
    // Column 1, row 1 lies inside the 4 by 4 mark, so the context's first row is the window's top
    // one.
    EXPECT_TRUE(Near(px.Rgb(1, 1), TRgb{0, 255, 0}, 0));
    EXPECT_TRUE(Near(px.Rgb(20, 20), TRgb{255, 255, 255}, 3));
}

TEST_F(DrawDibTest, RightHalfCropFillsTheWindow)
{
    const int w = 1920;
    const int h = 1080;
    TFrame frame(RDX_PIC_RGB32, w, h, static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        uint32_t *pRow = reinterpret_cast<uint32_t *>(frame.vData.data()) + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            // Each pixel stores its own column, high part in green and low byte in blue: column
            // 1000 gives 3 and 232, and 3 * 256 + 232 = 1000.
            pRow[x] = 0xFF000000u | (static_cast<uint32_t>(x >> 8) << 8) | static_cast<uint32_t>(x & 0xFF);
        }
    }
    CMemSurface surface(960, 540);
    Open(surface, w, h);
    // The crop is 960 columns wide, like the window, so column x must show source column 960 + x
    // exactly. Height is halved, but all rows are alike, so that scaling cannot alter the values.
    m_region.rcSrcCap = {960, 0, 1920, 1080};
    ASSERT_EQ(0, m_render.InputFrame(&frame.tInfo, 0));
    const TSurfacePixels px = surface.Read();
    // Steps of 7 reach 7 * 137 = 959, so both edge columns are checked.
    for (int x = 0; x < 960; x += 7) {
        const uint32_t dw = px.At(x, 270);
        EXPECT_EQ(960 + x, static_cast<int>(((dw >> 8) & 0xFF) * 256 + (dw & 0xFF))) << "window column " << x;
    }
}

TEST_F(DrawDibTest, RefreshShowsTheLastPictureAgain)
{
    CMemSurface surface(32, 16);
    Open(surface, 32, 16);
    // The window is there but no picture has been kept yet.
    EXPECT_EQ(VX_SR_NULL, m_render.Refresh());
    TFrame frame = I420Solid(32, 16, 235, 128, 128);
    ASSERT_EQ(0, m_render.InputFrame(&frame.tInfo, 0));
    PortMemSurfaceResize(surface.Wnd(), 16, 8);  // cleared
    ASSERT_EQ(0, m_render.Refresh());
    EXPECT_TRUE(Near(surface.Read().Rgb(8, 4), TRgb{255, 255, 255}, 3));
}

TEST_F(DrawDibTest, VanishedWindowGivesNoClientRect)
{
    TFrame frame = I420Solid(32, 16, 235, 128, 128);
    {
        CMemSurface surface(32, 16);
        Open(surface, 32, 16);
        ASSERT_EQ(0, m_render.InputFrame(&frame.tInfo, 0));
    }
    EXPECT_EQ(VX_SR_NO_CLIENT_RECT, m_render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(VX_SR_NO_CLIENT_RECT, m_render.Refresh());
}

TEST_F(DrawDibTest, BlendSaveRequestWritesTheDebugFile)
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char szDir[] = "/tmp/rdxsaveXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(szDir));
    RdxSetDebugDir(szDir);
    CMemSurface surface(32, 16);
    Open(surface, 32, 16);
    m_region.nOsdType = 2;
    m_region.stOsdConfig.dwSize = VX_OSD_MODECONFIG_SIZE;
    m_region.stOsdConfig.nEnable = 1;
    m_region.stOsdConfig.nFontSize = 10;
    m_region.stOsdConfig.dwColor = 0xFFFFFF00u;
    strcpy(m_region.stOsdConfig.szText, "7");
    // The request is served once: the frame that writes the file also sets the field back to 0.
    m_region.nFecSaveReq = VX_SR_SAVE_OSD_BLEND;
    TFrame frame = I420Solid(32, 16, 16, 128, 128);
    ASSERT_EQ(0, m_render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(0, m_region.nFecSaveReq);
    const std::string strPath = std::string(szDir) + "/osdexbland.bmp";
    std::ifstream file(strPath, std::ios::binary);
    std::string strBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GE(strBytes.size(), 54u);
    EXPECT_EQ("BM", strBytes.substr(0, 2));
    // A bitmap starts with a 14-byte file header and a 40-byte info header, 54 in all. Pixels of
    // four bytes need no row padding, so the rest is width * height * 4.
    const size_t nWant = 54 + static_cast<size_t>(m_render.OsdCanvasWidth()) * m_render.OsdCanvasHeight() * 4;
    EXPECT_EQ(nWant, strBytes.size());
    // The text shows over the black picture.
    const TSurfacePixels px = surface.Read();
    // The mask drops alpha, and the frame itself is black, so any colour left comes from the text.
    EXPECT_TRUE(std::any_of(px.v.begin(), px.v.end(), [](uint32_t dw) { return (dw & 0xFFFFFF) != 0; }));
    // The file goes first because rmdir removes only an empty directory; the setting is then
    // cleared so that it no longer names a removed path.
    unlink(strPath.c_str());
    rmdir(szDir);
    RdxSetDebugDir(nullptr);
}

}  // namespace
