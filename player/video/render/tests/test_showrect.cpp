// The renderer base: checks, crop, back-buffer cap, surface ring,
// conversions and the software OSD, on memory surfaces.
#include <gtest/gtest.h>

#include <libyuv.h>

#include "rdxfont2bmp.h"
#include "renderfixture.h"
#include "video/render/drawdibshowrect.h"
#include "video/render/showrect.h"

using namespace rendertest;

namespace {

// The base with its conversion set-up reachable.
class CBaseUnderTest : public CShowRect {
public:
    explicit CBaseUnderTest(TVPRegionParam *pRegion, int nKind = VX_RENDER_D3D) : CShowRect(pRegion, nKind) {}
    // Writes the three fields that the Convert methods work from, since those methods take only
    // buffers, a pitch and a flip flag. This replaces Init, so the conversion tests need neither a
    // window nor a frame.
    void Setup(int nTarget, int nWidth, int nHeight)
    {
        m_nTargetFormat = nTarget;
        m_nFrameWidth = nWidth;
        m_nFrameHeight = nHeight;
    }
};

TEST(ShowRectChecks, AfterUninitRegionSevenPassesTheCheckButNothingIsShown)
{
    CMemSurface surface(64, 48);
    TVPRegionParam region = MakeRegion();
    CDrawDibShowRect render(&region);
    // 7 is the id a renderer reports before Init, and it comes back after Uninit.
    EXPECT_EQ(7, render.RegionId());
    ASSERT_EQ(0, render.Init(surface.Wnd(), nullptr, 3, 64, 48, 1));
    EXPECT_EQ(3, render.RegionId());
    // Init also writes the window into the caller's region structure, so the region has to stay
    // alive as long as the renderer uses it.
    EXPECT_EQ(surface.Wnd(), region.hWnd);
    ASSERT_EQ(0, render.Uninit());
    EXPECT_EQ(7, render.RegionId());
    // Region 7 is in 0..14: the operations that check the region pass it.
    EXPECT_EQ(VX_SR_NOT_SUPPORTED, render.SetRotateAngle(90));
    TFrame frame = I420Solid(64, 48, 128, 128, 128);
    // The region check lets id 7 through, so InputFrame needs a separate test for being shown.
    // That test is what refuses the frame here.
    EXPECT_EQ(VX_SR_NOT_SHOWN, render.InputFrame(&frame.tInfo, 0));
}

TEST(ShowRectChecks, InitAndInputRefuseWhatTheyCannotUse)
{
    CMemSurface surface(64, 48);
    TVPRegionParam region = MakeRegion();
    CDrawDibShowRect render(&region);
    // Only the top edge is negative, which is already enough for Init to refuse the rectangle.
    const TPortRect rcNegative = {0, -1, 10, 10};
    EXPECT_EQ(VX_SR_BAD_VALUE, render.Init(surface.Wnd(), &rcNegative, 0, 64, 48, 1));
    EXPECT_EQ(VX_SR_NO_CLIENT_RECT, render.Init(0xE7654321ul, nullptr, 0, 64, 48, 1));

    // Init accepts region 20 although the valid range is 0..14. The error appears only in the
    // operations that check the region afterwards.
    ASSERT_EQ(0, render.Init(surface.Wnd(), nullptr, 20, 64, 48, 1));
    TFrame frame = I420Solid(64, 48, 128, 128, 128);
    EXPECT_EQ(VX_SR_BAD_REGION, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(VX_SR_BAD_REGION, render.SetClrWndMode(4));

    // A second Init without Uninit is allowed and replaces the bad region id with 0, so the
    // failures below have other causes.
    ASSERT_EQ(0, render.Init(surface.Wnd(), nullptr, 0, 64, 48, 1));
    EXPECT_EQ(VX_SR_NULL, render.InputFrame(nullptr, 0));
    // A frame without pixel data is refused with the same code as a missing frame.
    frame.tInfo.pData = nullptr;
    EXPECT_EQ(VX_SR_NULL, render.InputFrame(&frame.tInfo, 0));
    // Makes the frame valid again, so that the next refusal can only come from the window's size.
    frame.Point();
    // The window loses its width after Init. InputFrame has to read the size afresh for each frame
    // to notice, and one zero side makes the rectangle empty.
    PortMemSurfaceResize(surface.Wnd(), 0, 48);
    EXPECT_EQ(VX_SR_EMPTY_RECT, render.InputFrame(&frame.tInfo, 0));
}

TEST(ShowRectChecks, ClearModeSettingTakesOnlyFourAndNotTwice)
{
    CMemSurface surface(16, 16);
    TVPRegionParam region = MakeRegion();
    // Starts from a mode other than 4, because setting the current mode again is refused with
    // VX_SR_MODE_SAME.
    region.ClrWndMode = 0;
    CShowRect render(&region, VX_RENDER_DRAWDIB);
    ASSERT_EQ(0, render.Init(surface.Wnd(), nullptr, 0, 16, 16, 1));
    // The setter refuses 2, but the region field itself can hold other modes: the X11 tests write
    // 1 straight into it.
    EXPECT_EQ(VX_SR_NOT_SUPPORTED, render.SetClrWndMode(2));
    EXPECT_EQ(0, render.SetClrWndMode(4));
    EXPECT_EQ(4, region.ClrWndMode);
    EXPECT_EQ(VX_SR_MODE_SAME, render.SetClrWndMode(4));
}

TEST(ShowRectCrop, SourceCapBecomesFractionsOfTheFrame)
{
    // Each expected fraction is an edge divided by the frame's size: 480 / 1920 = 0.25 and 810 /
    // 1080 = 0.75. A rectangle that cannot be used gives the whole frame, 0 to 1, and not an
    // error.
    struct TCase {
        TVPRect rc;
        float l, t, r, b;
    } const aCases[] = {
        {{0, 0, 0, 0}, 0, 0, 1, 1},
        {{100, 50, 80, 400}, 0, 0, 1, 1},  // left beyond right
        {{0, 0, 3000, 2000}, 0, 0, 1, 1},  // beyond the frame
        {{480, 270, 1440, 810}, 0.25f, 0.25f, 0.75f, 0.75f},
        {{960, 0, 1920, 1080}, 0.5f, 0, 1, 1},
    };
    for (const TCase &c : aCases) {
        TVPRegionParam region = MakeRegion();
        region.rcSrcCap = c.rc;
        CShowRect render(&region, VX_RENDER_DRAWDIB);
        // Returns 0 for the unusable rectangles too, so a caller cannot tell from the result that
        // its crop was dropped.
        EXPECT_EQ(0, render.SetSrcCapRatio(1920, 1080));
        float l, t, r, b;
        render.GetSrcCap(&l, &t, &r, &b);
        EXPECT_FLOAT_EQ(c.l, l) << c.rc.nLeft << "," << c.rc.nTop << "," << c.rc.nRight << "," << c.rc.nBottom;
        EXPECT_FLOAT_EQ(c.t, t);
        EXPECT_FLOAT_EQ(c.r, r);
        EXPECT_FLOAT_EQ(c.b, b);
    }
}

TEST(ShowRectCrop, BackBufferCapAppliesToTheGpuKindsOnly)
{
    // In the first row only the width, 2000, is above the cap of 1920 x 1080. Both sides are
    // replaced all the same, so the height grows from 500 to 1080. The DrawDib and DDraw kinds
    // keep the window's size.
    struct TCase {
        int nKind;
        int nWidth, nHeight;
        int nWantRight, nWantBottom;
    } const aCases[] = {
        {VX_RENDER_D3D, 2000, 500, 1920, 1080},  // both replaced
        {VX_RENDER_D3D, 1280, 720, 1280, 720},
        {VX_RENDER_DRAWDIB, 2000, 500, 2000, 500},
        {VX_RENDER_DDRAW, 2000, 500, 2000, 500},
    };
    for (const TCase &c : aCases) {
        CMemSurface surface(c.nWidth, c.nHeight);
        TVPRegionParam region = MakeRegion();
        region.BackBufSize = 1;
        CShowRect render(&region, c.nKind);
        ASSERT_EQ(0, render.Init(surface.Wnd(), nullptr, 0, 640, 480, 1));
        TFrame frame = I420Solid(640, 480, 128, 128, 128);
        // The draw rectangle is read only after a frame has gone through, with the window's size
        // and the cap applied.
        ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
        EXPECT_EQ(c.nWantRight, render.DrawRect().nRight) << c.nKind << " " << c.nWidth;
        EXPECT_EQ(c.nWantBottom, render.DrawRect().nBottom) << c.nKind << " " << c.nWidth;
    }
}

TEST(ShowRectCrop, BackSizeIsTheMonitorOrTheVirtualScreen)
{
    TVPRegionParam region = MakeRegion();
    CShowRect render(&region, VX_RENDER_D3D);
    CMemSurface inside(800, 600);
    int nW = 0;
    int nH = 0;
    // The 800 x 600 window does not matter for the result: the size is that of the monitor it lies
    // on.
    EXPECT_EQ(0, render.iGetBackSize(inside.Wnd(), &nW, &nH));
    EXPECT_EQ(1920, nW);
    EXPECT_EQ(1080, nH);
    // The setting is read through the region pointer at each call, so it takes effect without a
    // new Init. Value 2 gives 1280 x 720 in place of the monitor's size.
    region.BackBufSize = 2;
    EXPECT_EQ(0, render.iGetBackSize(inside.Wnd(), &nW, &nH));
    EXPECT_EQ(1280, nW);
    EXPECT_EQ(720, nH);
}

TEST(ShowRectRing, FullAndEmptyRingsAreRefused)
{
    TVPRegionParam region = MakeRegion();
    CShowRect render(&region, VX_RENDER_D3D);
    // The Get calls only report the next slot or refuse; the Add calls move on. A writer therefore
    // asks, fills the slot and then adds.
    EXPECT_EQ(VX_SR_RING_EMPTY, render.GetSurReadId());
    EXPECT_EQ(0, render.GetSurWriteId());
    render.AddSurWriteId();
    render.AddSurWriteId();  // a second write without a read
    EXPECT_EQ(VX_SR_RING_FULL, render.GetSurWriteId());

    // Drops the two unread writes from above, so the larger ring starts empty at slot 0.
    render.ResetSurIds();
    render.SetRingSize(3);
    // All three slots can be filled; none is kept free. The next write and the next read are then
    // both at slot 0, just as in an empty ring, so the ids alone cannot tell full from empty.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(i, render.GetSurWriteId());
        render.AddSurWriteId();
    }
    EXPECT_EQ(VX_SR_RING_FULL, render.GetSurWriteId());
    EXPECT_EQ(0, render.GetSurReadId());
    // Finishing the read of slot 0 frees it, which lets the writer in again at 0 while the reader
    // goes on to 1.
    render.AddSurReadId();
    EXPECT_EQ(0, render.GetSurWriteId());  // wrapped
    EXPECT_EQ(1, render.GetSurReadId());
    // The shown surface is tracked apart from the read and write ids, and -1 means that none has
    // been set.
    EXPECT_EQ(-1, render.GetShownSurId());
    render.SetShownSurId(2);
    EXPECT_EQ(2, render.GetShownSurId());
}

TEST(ShowRectConvert, ArgbWithFlipPutsTheLastRowFirst)
{
    const int w = 4;
    const int h = 3;
    std::vector<uint32_t> vSrc(w * h);
    for (int i = 0; i < w * h; ++i) {
        // With w = 4, pixels 0 to 3 get 1, pixels 4 to 7 get 2 and pixels 8 to 11 get 3, each with
        // full alpha.
        vSrc[i] = 0xFF000000u | static_cast<uint32_t>(i / w + 1);  // the row number in blue
    }
    TVPRegionParam region = MakeRegion();
    CBaseUnderTest render(&region);
    render.Setup(VX_TARGET_ARGB, w, h);
    std::vector<uint32_t> vDst(w * h);
    ASSERT_EQ(0, render.ConvertARGB(reinterpret_cast<uint8_t *>(vDst.data()),
                                    reinterpret_cast<const uint8_t *>(vSrc.data()), w * 4, 1));
    for (int y = 0; y < h; ++y) {
        // With h = 3 the output rows must carry 3, 2, 1.
        EXPECT_EQ(static_cast<uint32_t>(h - y), vDst[y * w] & 0xFF) << "row " << y;
    }
    // Without the flip the same call must be an exact copy, alpha included. It overwrites the
    // flipped rows in vDst, so no leftover can pass the comparison.
    ASSERT_EQ(0, render.ConvertARGB(reinterpret_cast<uint8_t *>(vDst.data()),
                                    reinterpret_cast<const uint8_t *>(vSrc.data()), w * 4, 0));
    EXPECT_EQ(vSrc, vDst);
}

TEST(ShowRectConvert, EverySourceReachesEveryTargetAlike)
{
    // One picture in all five layouts (made by libyuv from one I420 picture)
    // must give the same packed 4:2:2 result; the RGB ones pass through
    // RGB and so may differ by rounding.
    const int w = 16;
    const int h = 8;
    TFrame i420(RDX_PIC_I420, w, h, w * h * 3 / 2);
    // Spreads values from 16 to 215 over all three planes, so swapped planes or shifted rows
    // change the result.
    for (size_t i = 0; i < i420.vData.size(); ++i) {
        i420.vData[i] = static_cast<uint8_t>(16 + (i * 7) % 200);
    }
    // The planes lie one after another: 128 bytes of Y, then 32 of U and 32 of V, 192 in all for
    // 16 x 8.
    const uint8_t *y = i420.vData.data();
    const uint8_t *u = y + w * h;
    const uint8_t *v = u + w * h / 4;
    std::vector<uint8_t> vNv12(w * h * 3 / 2), vYuy2(w * h * 2);
    memcpy(vNv12.data(), y, w * h);
    // NV12 keeps the Y plane and interleaves the chroma. Each of the 4 chroma rows holds 8 pairs
    // of two bytes, which is why its stride is w and not w / 2.
    libyuv::MergeUVPlane(u, w / 2, v, w / 2, vNv12.data() + w * h, w, w / 2, h / 2);
    // YUY2 has chroma on every row, so each I420 chroma row is used for two picture rows.
    libyuv::I420ToYUY2(y, w, u, w / 2, v, w / 2, vYuy2.data(), w * 2, w, h);

    TVPRegionParam region = MakeRegion();
    CBaseUnderTest render(&region);
    for (int nTarget : {VX_TARGET_UYVY, VX_TARGET_YUY2, VX_TARGET_ARGB}) {
        render.Setup(nTarget, w, h);
        // ARGB takes 4 bytes a pixel and the packed 4:2:2 formats 2, so a row is 64 or 32 bytes.
        const int nPitch = nTarget == VX_TARGET_ARGB ? w * 4 : w * 2;
        std::vector<uint8_t> vWant(nPitch * h), vGot(nPitch * h);
        // The I420 result serves as the reference for this target, and the other layouts are held
        // against it.
        ASSERT_EQ(0, render.ConvertI420(vWant.data(), y, nPitch, 0));
        ASSERT_EQ(0, render.ConvertNV12(vGot.data(), vNv12.data(), nPitch, 0));
        EXPECT_EQ(vWant, vGot) << "NV12 into " << nTarget;
        ASSERT_EQ(0, render.ConvertYUY2(vGot.data(), vYuy2.data(), nPitch, 0));
        if (nTarget != VX_TARGET_UYVY) {
            // YUY2's chroma rows are averaged into I420 on the way to UYVY.
            EXPECT_EQ(vWant, vGot) << "YUY2 into " << nTarget;
        }
    }
    // Without a target format both the YUV and the ARGB path must refuse the call instead of
    // guessing a layout.
    render.Setup(VX_TARGET_NONE, w, h);
    // Sized for 4 bytes a pixel, the widest of the targets used here.
    std::vector<uint8_t> vOut(w * h * 4);
    EXPECT_EQ(VX_SR_BAD_VALUE, render.ConvertI420(vOut.data(), y, w * 4, 0));
    EXPECT_EQ(VX_SR_BAD_VALUE, render.ConvertARGB(vOut.data(), vOut.data(), w * 4, 0));
}

TEST(ShowRectConvert, RgbSourcesToPackedYuvKeepTheirColour)
{
    const int w = 8;
    const int h = 4;
    std::vector<uint8_t> vRgb24(w * h * 3);
    // The bytes of a 24-bit pixel are stored in the order blue, green, red. A row is 8 * 3 = 24
    // bytes, already a multiple of four, so padding of rows plays no part.
    for (size_t i = 0; i < vRgb24.size(); i += 3) {
        vRgb24[i] = 0;        // blue
        vRgb24[i + 1] = 0;    // green
        vRgb24[i + 2] = 255;  // red
    }
    TVPRegionParam region = MakeRegion();
    CBaseUnderTest render(&region);
    render.Setup(VX_TARGET_YUY2, w, h);
    std::vector<uint8_t> vYuy2(w * h * 2);
    ASSERT_EQ(0, render.ConvertRGB24(vYuy2.data(), vRgb24.data(), w * 2, 0));
    // Red in limited-range BT.601: Y about 82, V about 240.
    EXPECT_NEAR(82, vYuy2[0], 2);
    // YUY2 stores two pixels as Y, U, Y, V, so byte 3 is the V they share.
    EXPECT_NEAR(240, vYuy2[3], 2);
}

TEST(ShowRectOsd, TextCanvasTilesTheTextOverTheWindow)
{
    TVPRegionParam region = MakeRegion();
    VX_OSD_MODECONFIG &cfg = region.stOsdConfig;
    cfg.dwSize = VX_OSD_MODECONFIG_SIZE;
    cfg.nEnable = 1;
    cfg.dwColor = 0xFFFFFFFFu;
    cfg.nFontSize = 16;
    strcpy(cfg.szText, "Gate 7");
    TFont2BmpImage text;
    memset(&text, 0, sizeof(text));
    // Renders the text once on its own with the same colour and font size. This gives both the
    // tile's size and the pixels that each tile must repeat.
    ASSERT_EQ(0, Font2Bmp(nullptr, cfg.szText, cfg.dwColor, cfg.nFontSize, 0, 0, &text));
    ASSERT_NE(nullptr, text.pData);
    const int tw = text.nWidth;
    const int th = text.nHeight;
    // The pixels are copied because FreeBmp releases the original before the canvas is compared.
    std::vector<uint8_t> vText(text.pData, text.pData + static_cast<size_t>(tw) * th * 4);
    FreeBmp(text.pData);

    // Like 100 x 20 text in 250 x 45: the canvas rounds up to 3 x 3 tiles.
    CShowRect render(&region, VX_RENDER_DRAWDIB);
    // The window is 2.5 texts wide and 2.25 texts high. Part of a tile still needs a whole one, so
    // the canvas becomes larger than the window.
    ASSERT_EQ(0, render.CreateOsd(&cfg, tw * 5 / 2, th * 9 / 4));
    ASSERT_EQ(3 * tw, render.OsdCanvasWidth());
    ASSERT_EQ(3 * th, render.OsdCanvasHeight());
    const uint8_t *pCanvas = render.OsdCanvas();
    EXPECT_EQ('B', pCanvas[0]);
    // The canvas is a complete BMP file image, with the width in little-endian order from byte 18.
    // Its two low bytes are enough for a width below 65536.
    EXPECT_EQ(static_cast<uint32_t>(3 * tw), pCanvas[18] | (pCanvas[19] << 8));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            for (int y = 0; y < th; ++y) {
                // Finds one text row inside a tile. With a text of 100 x 20, tile 1,2 and row 3,
                // that is (23 * 300 + 200) * 4 = 28400 bytes after the header.
                const uint8_t *pRow = pCanvas + VX_BMP_HEADER + ((r * th + y) * 3 * tw + c * tw) * 4;
                ASSERT_EQ(0, memcmp(pRow, &vText[static_cast<size_t>(y) * tw * 4], tw * 4))
                    << "tile " << r << "," << c << " row " << y;
            }
        }
    }
}

TEST(ShowRectOsd, TransferMapsFromDestinationToSource)
{
    TVPRegionParam region = MakeRegion();
    CShowRect render(&region, VX_RENDER_DRAWDIB);
    // Each edge is scaled by the source size over the destination size. In the first row 200 x 100
    // maps to 100 x 50, so 20, 10, 60, 40 becomes 10, 5, 30, 20. An empty rectangle among the
    // three inputs gives 1, which also keeps the division away from zero.
    struct TCase {
        TPortRect o, d, s;
        int nWant;
        TPortRect out;
    } const aCases[] = {
        {{20, 10, 60, 40}, {0, 0, 200, 100}, {0, 0, 100, 50}, 0, {10, 5, 30, 20}},
        {{20, 10, 60, 40}, {0, 0, 200, 100}, {0, 0, 200, 100}, 0, {20, 10, 60, 40}},
        {{20, 10, 20, 40}, {0, 0, 200, 100}, {0, 0, 200, 100}, 1, {}},  // empty OSD rectangle
        {{20, 10, 60, 40}, {0, 0, 0, 100}, {0, 0, 200, 100}, 1, {}},
        {{20, 10, 60, 40}, {0, 0, 200, 100}, {0, 50, 200, 50}, 1, {}},
        // Spans wider than an int: no overflow on the way.
        {{-2000000000, 0, 2000000000, 10}, {0, 0, 100, 10}, {0, 0, 100, 10}, 0, {-2000000000, 0, 2000000000, 10}},
    };
    for (const TCase &c : aCases) {
        // Filled with -1, a value that no expected result contains, so a call that reports success
        // without writing is noticed.
        TPortRect out = {-1, -1, -1, -1};
        ASSERT_EQ(c.nWant, render.TransferOsdRect(&c.o, &out, &c.d, &c.s));
        // The output is compared only on success; after a refusal its content is not part of what
        // is checked.
        if (c.nWant == 0) {
            EXPECT_EQ(c.out.nLeft, out.nLeft);
            EXPECT_EQ(c.out.nTop, out.nTop);
            EXPECT_EQ(c.out.nRight, out.nRight);
            EXPECT_EQ(c.out.nBottom, out.nBottom);
        }
    }
    TPortRect out;
    EXPECT_EQ(VX_SR_NULL, render.TransferOsdRect(nullptr, &out, &aCases[0].d, &aCases[0].s));
}

// A BMP file image of w x h 32-bit pixels, bottom row first, all in one colour
// except the first stored pixel, which is black.
std::vector<uint8_t> OsdBitmap(int w, int h, uint32_t dwColour, int nBits = 32)
{
    // The headers take 14 + 40 = 54 bytes. The pixel area is reserved at 4 bytes a pixel whatever
    // nBits says, so a 24-bit image here differs only in its header.
    std::vector<uint8_t> v(54 + static_cast<size_t>(w) * h * 4, 0);
    v[0] = 'B';
    v[1] = 'M';
    v[10] = 54;
    v[14] = 40;
    memcpy(&v[18], &w, 4);
    // A positive height means bottom row first in a BMP.
    memcpy(&v[22], &h, 4);
    v[26] = 1;
    v[28] = static_cast<uint8_t>(nBits);
    // Starts at 1, which leaves the first stored pixel at zero. Being stored first, it is the left
    // pixel of the bottom row on screen.
    for (int i = 1; i < w * h; ++i) {
        memcpy(&v[54 + i * 4], &dwColour, 4);
    }
    return v;
}

// Gives each test a fresh 40 x 30 canvas in one known colour, a draw context that points into it
// and a renderer already set up. Tests fill in the OSD fields of m_region, call Blend and look at
// the canvas.
class ShowRectBlend : public ::testing::Test {
protected:
    ShowRectBlend() : m_surface(40, 30), m_region(MakeRegion()), m_render(&m_region, VX_RENDER_DRAWDIB)
    {
        m_vCanvas.assign(40 * 30, 0xFF102030u);
        // The pitch is 40 * 4 = 160 bytes. The context keeps a raw pointer into m_vCanvas, so the
        // vector must not be resized after this.
        m_tCtx = {reinterpret_cast<uint8_t *>(m_vCanvas.data()), 40, 30, 160, m_surface.Wnd(), VX_RENDER_DRAWDIB};
        m_rcWnd = {0, 0, 40, 30};
        m_render.Init(m_surface.Wnd(), nullptr, 0, 40, 30, 1);
    }
    // Passes the same rectangle twice, so OSD positions are not scaled and equal canvas pixels.
    int Blend() { return m_render.OsdModeAlpha(&m_tCtx, &m_rcWnd, &m_rcWnd); }
    // Compares whole pixels, alpha included, so a change to a single byte counts as drawing.
    bool Untouched() const
    {
        return std::all_of(m_vCanvas.begin(), m_vCanvas.end(), [](uint32_t dw) { return dw == 0xFF102030u; });
    }

    CMemSurface m_surface;
    // Must stay declared before m_render: members are built in this order, and the renderer takes
    // the region's address.
    TVPRegionParam m_region;
    CShowRect m_render;
    std::vector<uint32_t> m_vCanvas;
    TVXDrawContext m_tCtx;
    TPortRect m_rcWnd;
};

TEST_F(ShowRectBlend, BitmapOsdReplacesAllButBlack)
{
    std::vector<uint8_t> vBmp = OsdBitmap(4, 2, 0xFF00FF00u);
    m_region.nOsdType = 1;
    m_region.nOsdOn = 1;
    m_region.pOsdBmp = vBmp.data();
    m_region.nOsdBufCap = static_cast<int32_t>(vBmp.size());
    // The four positions are left, top, right and bottom: 10, 5, 18, 7 is an area of 8 x 2 for a
    // bitmap of 4 x 2, so each bitmap column covers two canvas columns.
    m_region.nOsdPos[0] = 10;
    m_region.nOsdPos[1] = 5;
    m_region.nOsdPos[2] = 18;  // stretched twice as wide
    m_region.nOsdPos[3] = 7;
    ASSERT_EQ(0, Blend());
    auto at = [this](int x, int y) { return m_vCanvas[y * 40 + x]; };
    // One pixel left of the area must keep the background.
    EXPECT_EQ(0xFF102030u, at(9, 5));
    EXPECT_EQ(0xFF00FF00u, at(12, 5));
    EXPECT_EQ(0xFF00FF00u, at(17, 6) );
    // The black pixel is the bottom row's first, stretched over two columns.
    EXPECT_EQ(0xFF102030u, at(10, 6));
    EXPECT_EQ(0xFF102030u, at(11, 6));
    // Right and bottom are exclusive: column 18 and row 7 are the first ones outside.
    EXPECT_EQ(0xFF102030u, at(18, 6));
    EXPECT_EQ(0xFF102030u, at(12, 7));
}

TEST_F(ShowRectBlend, HugePlacementIsClippedToTheCanvas)
{
    std::vector<uint8_t> vBmp = OsdBitmap(4, 2, 0xFF00FF00u);
    m_region.nOsdType = 1;
    m_region.nOsdOn = 1;
    m_region.pOsdBmp = vBmp.data();
    m_region.nOsdBufCap = static_cast<int32_t>(vBmp.size());
    // The width is 4000000000, more than an int can hold, so both the scaling and the clipping
    // need wider arithmetic.
    m_region.nOsdPos[0] = -2000000000;
    m_region.nOsdPos[1] = -5;
    m_region.nOsdPos[2] = 2000000000;
    m_region.nOsdPos[3] = 100;
    ASSERT_EQ(0, Blend());
    // The bitmap's black pixel would cover the columns from -2000000000 to -1000000000, far off
    // the canvas, so the visible part is green.
    EXPECT_EQ(0xFF00FF00u, m_vCanvas[5 * 40 + 20]);
}

TEST_F(ShowRectBlend, OsdOffOrWrongBitmapsDrawNothing)
{
    std::vector<uint8_t> vBmp = OsdBitmap(4, 2, 0xFF00FF00u);
    std::vector<uint8_t> v24 = OsdBitmap(4, 2, 0xFF00FF00u, 24);
    m_region.nOsdType = 1;
    m_region.nOsdPos[2] = 8;
    m_region.nOsdPos[3] = 8;
    m_region.pOsdBmp = vBmp.data();
    m_region.nOsdBufCap = static_cast<int32_t>(vBmp.size());
    // A switched-off OSD counts as success, even with a valid bitmap in place.
    EXPECT_EQ(0, Blend());  // OSD off
    m_region.nOsdOn = 1;
    // The 4 x 2 bitmap needs 54 + 32 = 86 bytes, so 85 is one too few and must be refused before
    // pixels are read.
    m_region.nOsdBufCap = static_cast<int32_t>(vBmp.size() - 1);  // shorter than its header says
    EXPECT_EQ(VX_SR_OSD_BMP_INVALID, Blend());
    // 20 bytes do not even hold the headers, so the size has to be checked before width and height
    // are read from them.
    m_region.nOsdBufCap = 20;
    EXPECT_EQ(VX_SR_OSD_BMP_INVALID, Blend());
    m_region.pOsdBmp = v24.data();
    // The size is correct again, which leaves the depth of 24 bits as the only reason to refuse.
    m_region.nOsdBufCap = static_cast<int32_t>(v24.size());
    EXPECT_EQ(VX_SR_OSD_BMP_INVALID, Blend());
    m_region.nOsdType = 3;
    EXPECT_EQ(VX_SR_NULL, Blend());
    // The canvas is not refilled between the five calls, so a single look at the end catches a
    // write by an earlier one.
    EXPECT_TRUE(Untouched());
}

TEST_F(ShowRectBlend, TextOsdOffGivesZeroAndEmptyTextSixtyFour)
{
    m_region.nOsdType = 2;
    m_region.stOsdConfig.dwSize = VX_OSD_MODECONFIG_SIZE;
    m_region.stOsdConfig.nFontSize = 12;
    m_region.stOsdConfig.dwColor = 0xFFFF0000u;
    // Type 2 has its own switch, nEnable in the text settings; while that is off the call succeeds
    // and draws nothing.
    EXPECT_EQ(0, Blend());
    m_region.stOsdConfig.nEnable = 1;
    EXPECT_EQ(VX_SR_OSD_EMPTY, Blend());
    EXPECT_TRUE(Untouched());

    strcpy(m_region.stOsdConfig.szText, "X");
    // Raised together with the new text. The blend clears it again, as checked below, so it works
    // as a request for one call and has to be raised anew for the next change.
    m_region.nOsdReset = 1;
    ASSERT_EQ(0, Blend());
    EXPECT_EQ(0, m_region.nOsdReset);
    // Looks for a pixel in exactly the text colour without fixing where it lies, so the test does
    // not depend on the shape of the glyph.
    EXPECT_TRUE(std::any_of(m_vCanvas.begin(), m_vCanvas.end(),
                            [](uint32_t dw) { return Near(FromPixel(dw), TRgb{255, 0, 0}, 0); }));
    EXPECT_FALSE(Untouched());
}

}  // namespace
