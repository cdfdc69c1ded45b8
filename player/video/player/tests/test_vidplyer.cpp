// The video player object on memory surfaces: renderer choice and
// replacement, frames, settings, the OSD and the state dump.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "core/api/rdxsettings.h"
#include "core/ulxinit.h"
#include "testpaths.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxlogtap.h"
#include "video/codec/vxbasecodec.h"
#include "video/player/vidplyer.h"
#include "video/render/ddrawshowrect.h"
#include "video/render/drawdibshowrect.h"
#include "video/render/tests/renderfixture.h"

using namespace rendertest;

namespace {

// A GL renderer whose device is gone: it opens once, then every frame fails
// with 1 and it cannot be made again.
int g_nStubGlInits = 0;

// Stands in for the GL kind. Opening works once, so a player gets as far as its first frame before
// anything fails.
class CStubGL : public CShowRect {
public:
    explicit CStubGL(TVPRegionParam *pRegion) : CShowRect(pRegion, VX_RENDER_D3D) {}
    int Init(TPortWnd hWnd, const TPortRect *prcCrop, int nRegion, int nWidth, int nHeight, int bShow) override
    {
        // The counter belongs to the process, not to the object: the first Init sees 0 and goes
        // on, and each later one returns 2004 even on a newly made stub. The fixture sets it back
        // to 0 for each test.
        if (g_nStubGlInits++ > 0) {
            return 2004;
        }
        const int nRet = CShowRect::Init(hWnd, prcCrop, nRegion, nWidth, nHeight, bShow);
        // Set after the base Init, so that the stub reports the GL kind whatever the base class
        // stored there.
        m_nCurKind = VX_RENDER_D3D;
        return nRet;
    }
    int InputFrame(__tVXFrameInfo *, int) override { return 1; }
};

// The two software kinds are the real classes, so a replacement really draws and its pixels can be
// read back. Anything else, the GL kind included, gives the stub.
CShowRect *MakeWithStubGl(int nKind, TVPRegionParam *pRegion)
{
    if (nKind == VX_RENDER_DDRAW) {
        return new CDDrawShowRect(pRegion);
    }
    if (nKind == VX_RENDER_DRAWDIB) {
        return new CDrawDibShowRect(pRegion);
    }
    return new CStubGL(pRegion);
}

// Every kind opens, none takes a frame.
class CRefusingRender : public CShowRect {
public:
    // The kind is handed on to the base class, so that a test can read from CreateKind which kind
    // the player tried last.
    CRefusingRender(TVPRegionParam *pRegion, int nKind) : CShowRect(pRegion, nKind) {}
    int InputFrame(__tVXFrameInfo *, int) override { return 1; }
};

CShowRect *MakeRefusing(int nKind, TVPRegionParam *pRegion)
{
    return new CRefusingRender(pRegion, nKind);
}

// A BMP file image as SetOsdParam takes it: 54-byte header, 32-bit pixels.
std::vector<unsigned char> OsdBitmap(int nWidth, int nHeight, int nInfoSize = 40, int nBits = 32)
{
    // Four bytes per pixel whatever nBits says: 8 x 4 gives 54 + 128 = 182 bytes. A height of 0
    // leaves the 54 header bytes alone, so even an enormous width allocates no pixels.
    std::vector<unsigned char> v(54 + static_cast<size_t>(nWidth) * nHeight * 4, 0x7F);
    // BMP header fields are little-endian: the lowest byte goes to nAt, and the shift makes the
    // order independent of the host.
    auto put32 = [&v](size_t nAt, uint32_t dw) {
        for (int i = 0; i < 4; ++i) {
            v[nAt + i] = static_cast<unsigned char>(dw >> (8 * i));
        }
    };
    v[0] = 'B';
    v[1] = 'M';
    put32(2, static_cast<uint32_t>(v.size()));
    // Pixels start right behind the 14-byte file header and the 40-byte info header. The offset
    // stays 54 even when a test asks for another nInfoSize.
    put32(10, 54);
    put32(14, static_cast<uint32_t>(nInfoSize));
    put32(18, static_cast<uint32_t>(nWidth));
    put32(22, static_cast<uint32_t>(nHeight));
    v[26] = 1;
    v[27] = 0;
    v[28] = static_cast<unsigned char>(nBits);
    v[29] = 0;
    return v;
}

VX_OSD_MODECONFIG OsdText(const char *szText)
{
    VX_OSD_MODECONFIG t;
    // Zeroing leaves szFontPath null, so a text starts without a font file until the test sets
    // one.
    memset(&t, 0, sizeof(t));
    t.dwSize = VX_OSD_MODECONFIG_SIZE;
    t.dwMode = VX_OSD_MODE_SCREEN;
    t.nEnable = 1;
    t.dwColor = 0xFFFFFFFF;
    t.nFontSize = 16;
    t.nLayer = 1;
    snprintf(t.szText, sizeof(t.szText), "%s", szText);
    return t;
}

// A file that cannot be opened reads as an empty string, so comparing the result with a bitmap's
// bytes also proves that the file was written.
std::string FileText(const std::string &strPath)
{
    std::ifstream file(strPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// One player on a 64 x 32 memory surface. The draw mode and the renderer maker are static and
// shared by all players, so the fixture puts both back before and after each test; otherwise one
// test's choice would reach the next.
class VidPlyerTest : public ::testing::Test {
protected:
    VidPlyerTest() : m_surface(64, 32)
    {
        VPDDrawStartup();
        CVidPlyer::SetDrawModeAll(VX_RENDER_D3D);
        CVidPlyer::SetRendererMaker(nullptr);
        g_nStubGlInits = 0;
        // The number 3 comes back in the tests below: as nPlayerNo, in the name SaveOsdBuf3-...
        // and as PORT[3] in the state dump.
        EXPECT_EQ(0, m_player.Create(3));
    }
    ~VidPlyerTest() override
    {
        // The player goes while the surface still exists, since its renderers hold that surface's
        // handle.
        m_player.Delete();
        CVidPlyer::SetRendererMaker(nullptr);
        CVidPlyer::SetDrawModeAll(VX_RENDER_D3D);
    }
    // A debug-file folder of the test's own.
    std::string UseDebugDir(const std::string &strName)
    {
        const std::string strDir = BinaryPath("test-artefacts/rendix_vidplyer/" + strName);
        // Emptied first, because a test lists the folder and files of an earlier run would be
        // taken for its own.
        EXPECT_EQ(0, system(("rm -rf '" + strDir + "' && mkdir -p '" + strDir + "' && chmod 700 '" + strDir + "'")
                                .c_str()));
        RdxSetDebugDir(strDir.c_str());
        return strDir;
    }

    // Declared before the player so that it is destroyed after it.
    CMemSurface m_surface;
    CVidPlyer m_player;
};

TEST_F(VidPlyerTest, MemorySurfaceEndsOnTheFirstKindThatDrawsAndCountsTheFrame)
{
    ASSERT_EQ(0, m_player.Open(m_surface.Wnd(), 64, 32));
    ASSERT_NE(nullptr, m_player.Renderer(0));
    TFrame frame = I420Solid(64, 32, 235, 128, 128);
    // Played time counts from the first frame's stamp: 5000 gives 0, and 5040 below gives 40.
    frame.tInfo.qwTimeStamp = 5000;
    frame.tInfo.wFrameRate = 25;
    EXPECT_EQ(0, m_player.InputFrame(&frame.tInfo, 0));
    // No GL on a memory surface: the software renderer took the frame.
    ASSERT_NE(nullptr, m_player.Renderer(0));
    EXPECT_NE(VX_RENDER_D3D, m_player.Renderer(0)->CurrentKind());
    // Luma 235 with both chroma values at 128 is white in video range, which becomes 255 in RGB;
    // the 3 allows for rounding in the conversion.
    EXPECT_TRUE(Near(m_surface.Read().Rgb(32, 16), TRgb{255, 255, 255}, 3));
    int n = -1;
    EXPECT_EQ(0, m_player.GetPlayedTime(&n));
    EXPECT_EQ(0, n);
    EXPECT_EQ(0, m_player.GetCurrentFrameRate(&n));
    EXPECT_EQ(25, n);
    frame.tInfo.qwTimeStamp = 5040;
    EXPECT_EQ(0, m_player.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(0, m_player.GetPlayedTime(&n));
    EXPECT_EQ(40, n);
}

TEST_F(VidPlyerTest, OpenTakesTheDrawModeFirst)
{
    CVidPlyer::SetDrawModeAll(VX_RENDER_DRAWDIB);
    ASSERT_EQ(0, m_player.Open(m_surface.Wnd(), 64, 32));
    int nMode = -1;
    EXPECT_EQ(0, m_player.GetDrawMode(&nMode));
    EXPECT_EQ(VX_RENDER_DRAWDIB, nMode);
    // Opening on a null window fails, and the renderer of the Open before it is gone afterwards,
    // which is why GetDrawMode finds none.
    EXPECT_EQ(VP_NULL, m_player.Open(0, 64, 32));
    EXPECT_EQ(VP_NO_RENDERER, m_player.GetDrawMode(&nMode));
    // A window that is gone: every kind fails and no renderer is left.
    EXPECT_EQ(VX_SR_NO_CLIENT_RECT, m_player.Open(0x7FFFFF01, 64, 32));
    EXPECT_EQ(nullptr, m_player.Renderer(0));
}

// Open makes the stub and uses up its one good Init. The first frame then fails with 1, the second
// Init gives 2004, and DrawDib takes over and draws that same frame.
TEST_F(VidPlyerTest, FailingGlThatCannotBeRebuiltIsReplacedBySoftware)
{
    CVidPlyer::SetRendererMaker(MakeWithStubGl);
    ASSERT_EQ(0, m_player.Open(m_surface.Wnd(), 64, 32));
    ASSERT_EQ(VX_RENDER_D3D, m_player.Renderer(0)->CreateKind());
    TFrame frame = I420Solid(64, 32, 235, 128, 128);
    EXPECT_EQ(0, m_player.InputFrame(&frame.tInfo, 0));
    ASSERT_NE(nullptr, m_player.Renderer(0));
    EXPECT_EQ(VX_RENDER_DRAWDIB, m_player.Renderer(0)->CreateKind());
    EXPECT_EQ(2, g_nStubGlInits);  // GL was tried again first
    EXPECT_TRUE(Near(m_surface.Read().Rgb(10, 10), TRgb{255, 255, 255}, 3));
    // The replacing frame returns at once and is not counted as played.
    int nPlayed = -1;
    EXPECT_EQ(0, m_player.GetPlayedFrames(&nPlayed));
    EXPECT_EQ(0, nPlayed);
    // DrawDib is in place by now, so this frame takes the normal path and is the first to count.
    EXPECT_EQ(0, m_player.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(0, m_player.GetPlayedFrames(&nPlayed));
    EXPECT_EQ(1, nPlayed);
}

TEST_F(VidPlyerTest, NoKindTakingTheFrameGives34)
{
    CVidPlyer::SetRendererMaker(MakeRefusing);
    ASSERT_EQ(0, m_player.Open(m_surface.Wnd(), 64, 32));
    TFrame frame = I420Solid(64, 32, 235, 128, 128);
    // Unlike a failed Open, a frame that every kind refuses leaves a renderer behind: the last one
    // tried. DDraw is that last one, while the test above shows DrawDib being taken right after
    // GL.
    EXPECT_EQ(VP_NOT_SUPPORTED, m_player.InputFrame(&frame.tInfo, 0));
    ASSERT_NE(nullptr, m_player.Renderer(0));
    EXPECT_EQ(VX_RENDER_DDRAW, m_player.Renderer(0)->CreateKind());
}

// The region starts on DrawDib on purpose, so that finding GL at the end proves the frame's data
// kind caused the move.
TEST_F(VidPlyerTest, DecoderSurfacesMoveTheRegionToGlAndAreNeverGivenToSoftware)
{
    CVidPlyer::SetDrawModeAll(VX_RENDER_DRAWDIB);
    ASSERT_EQ(0, m_player.Open(m_surface.Wnd(), 64, 32));
    TVxSurfaceRecord tRecord;
    memset(&tRecord, 0, sizeof(tRecord));  // a surface the decoder lost
    // No picture bytes are allocated: pData points at the record instead, and dwDataLen is the
    // record's size. The record is a local that has to live until InputFrame returns.
    TFrame frame(RDX_PIC_NV12, 64, 32, 0);
    frame.tInfo.dwDataKind = RDX_DATA_SURFACE;
    frame.tInfo.pData = reinterpret_cast<uint8_t *>(&tRecord);
    frame.tInfo.dwDataLen = sizeof(tRecord);
    EXPECT_EQ(VP_NULL, m_player.InputFrame(&frame.tInfo, 0));
    ASSERT_NE(nullptr, m_player.Renderer(0));
    EXPECT_EQ(VX_RENDER_D3D, m_player.Renderer(0)->CreateKind());
    int nPlayed = -1;
    EXPECT_EQ(0, m_player.GetPlayedFrames(&nPlayed));
    EXPECT_EQ(0, nPlayed);
}

// Each case spoils one field of an otherwise good frame. The input counter still goes up for a
// refused frame, while the played counter stays at 0.
TEST_F(VidPlyerTest, FramesThePlayerCannotShowGiveOneAndAreNotPlayed)
{
    ASSERT_EQ(0, m_player.Open(m_surface.Wnd(), 64, 32));
    struct TCase {
        const char *szName;
        std::function<void(__tVXFrameInfo *)> fChange;
    };
    const TCase aCases[] = {
        {"pcm", [](__tVXFrameInfo *p) { p->dwDataKind = RDX_DATA_PCM; }},
        {"frame type 3", [](__tVXFrameInfo *p) { p->dwFrameType = 3; }},
        {"surface format", [](__tVXFrameInfo *p) { p->dwPicFormat = RDX_PIC_NV12_SURFACE; }},
        {"gat669 yuv", [](__tVXFrameInfo *p) { p->dwPicFormat = RDX_PIC_GAT669_YUV; }},
    };
    int nInput = 0;
    for (const TCase &c : aCases) {
        // Built anew for each case, so that the change of one case does not carry over into the
        // next.
        TFrame frame = I420Solid(64, 32, 235, 128, 128);
        c.fChange(&frame.tInfo);
        EXPECT_EQ(VP_BAD_VALUE, m_player.InputFrame(&frame.tInfo, 0)) << c.szName;
        EXPECT_EQ(++nInput, m_player.InputFrames()) << c.szName;
    }
    int nPlayed = -1;
    EXPECT_EQ(0, m_player.GetPlayedFrames(&nPlayed));
    EXPECT_EQ(0, nPlayed);
}

// Two buffers are set, but DDraw is the kind in use, so MutliRender stays 0. The second condition
// alone is not enough.
TEST_F(VidPlyerTest, MultiRenderOnlyForGlWithTwoBuffers)
{
    CVidPlyer::SetDrawModeAll(VX_RENDER_DDRAW);
    ASSERT_EQ(0, m_player.Open(m_surface.Wnd(), 64, 32));
    ASSERT_EQ(0, m_player.SetDisplayBuf(2));
    TFrame frame = I420Solid(64, 32, 235, 128, 128);
    ASSERT_EQ(0, m_player.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(VX_RENDER_DDRAW, m_player.Renderer(0)->CreateKind());
    EXPECT_EQ(0, m_player.Region(0)->MutliRender);
    EXPECT_EQ(0, m_player.MultiRender());
    // Frames are drawn as they come: the render thread's call does nothing.
    EXPECT_EQ(VP_NO_SURFACE, m_player.Render(1, 1));
    EXPECT_EQ(0, m_player.Render(0, 1));
}

TEST_F(VidPlyerTest, DisplayBuffersSetThePreBuffer)
{
    struct TCase {
        int nSet, nResult, nCount, nPre;
    };
    // The pre-buffer is the count less 2, but not below 0: 15 gives 13, and 1 gives 0. The range
    // is 1 to 15. The cases run in order on one player, so the refused 0 and 16 show the 2 of the
    // case before them.
    const TCase aCases[] = {{3, 0, 3, 1}, {15, 0, 15, 13}, {2, 0, 2, 0}, {0, 1, 2, 0}, {16, 1, 2, 0}, {1, 0, 1, 0}};
    for (const TCase &c : aCases) {
        EXPECT_EQ(c.nResult, m_player.SetDisplayBuf(c.nSet)) << c.nSet;
        for (int i = 0; i < VP_PICTURE_REGIONS; ++i) {
            EXPECT_EQ(c.nCount, m_player.Region(i)->nDispBufCount) << c.nSet << " region " << i;
            EXPECT_EQ(c.nPre, m_player.Region(i)->nPreBufCount) << c.nSet << " region " << i;
        }
        EXPECT_EQ(c.nPre, m_player.PreBufCount());
    }
    int nNum = 0;
    int nSurfaces = -1;
    EXPECT_EQ(0, m_player.GetDisplayBuf(&nNum, &nSurfaces));
    // The last accepted count, 1, is still there. No window was opened, so there are no surfaces;
    // the -1 set before shows that the 0 was written.
    EXPECT_EQ(1, nNum);
    EXPECT_EQ(0, nSurfaces);
}

TEST_F(VidPlyerTest, ReleaseByWindowDestroysOnlyThatWindowsRenderers)
{
    CMemSurface other(32, 32);
    ASSERT_EQ(0, m_player.Open(m_surface.Wnd(), 64, 32));
    ASSERT_EQ(0, m_player.SetShowRect(1, other.Wnd(), nullptr, 1));
    ASSERT_NE(nullptr, m_player.Renderer(1));
    // A null window is refused outright and does not match the regions that have no window of
    // their own.
    EXPECT_EQ(VP_NULL_WINDOW, m_player.ReleaseByWnd(0));
    EXPECT_EQ(0, m_player.ReleaseByWnd(m_surface.Wnd()));
    EXPECT_EQ(nullptr, m_player.Renderer(0));
    EXPECT_NE(nullptr, m_player.Renderer(1));
    // The next frame makes region 0 again on its window.
    TFrame frame = I420Solid(64, 32, 235, 128, 128);
    // Releasing destroys the renderer but leaves the region's window handle, which is what lets a
    // frame make the renderer again without another Open.
    EXPECT_EQ(0, m_player.InputFrame(&frame.tInfo, 0));
    EXPECT_NE(nullptr, m_player.Renderer(0));
}

// Two regions draw the same frame, one whole and one cropped. Hiding a region keeps its renderer
// object, so the test compares pointers and not just results.
TEST_F(VidPlyerTest, SecondRegionShowsTheCropAndHidesWithoutLosingItsRenderer)
{
    CMemSurface other(32, 16);
    CVidPlyer::SetDrawModeAll(VX_RENDER_DRAWDIB);
    ASSERT_EQ(0, m_player.Open(m_surface.Wnd(), 64, 32));
    ASSERT_EQ(0, m_player.VerticalSyncEnable(1));
    // The right half of the picture: white over black.
    const TPortRect rcRight = {32, 0, 64, 32};
    ASSERT_EQ(0, m_player.SetShowRect(1, other.Wnd(), &rcRight, 1));
    EXPECT_EQ(1, m_player.Region(1)->vb);
    EXPECT_EQ(64, m_player.Region(1)->rcSrcCap.nRight);
    TFrame frame(RDX_PIC_I420, 64, 32, 64 * 32 * 3 / 2);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            frame.vData[y * 64 + x] = x < 32 ? 16 : 235;
        }
    }
    // Both chroma planes together are half the luma size, 1024 bytes here; 128 is neutral, so the
    // picture is pure grey levels.
    memset(frame.vData.data() + 64 * 32, 128, 64 * 32 / 2);
    ASSERT_EQ(0, m_player.InputFrame(&frame.tInfo, 0));
    EXPECT_TRUE(Near(m_surface.Read().Rgb(8, 16), TRgb{0, 0, 0}, 3));
    // The 32 x 32 crop is shown on a 32 x 16 surface, so point (8, 8) comes from about column 32 +
    // 8 = 40 and row 16 of the picture, in the white half.
    EXPECT_TRUE(Near(other.Read().Rgb(8, 8), TRgb{255, 255, 255}, 3));
    CShowRect *pRegion1 = m_player.Renderer(1);
    // A null window is accepted for hiding, but gives VP_NULL further down when the region is to
    // be shown.
    EXPECT_EQ(0, m_player.SetShowRect(1, 0, nullptr, 0));
    EXPECT_EQ(pRegion1, m_player.Renderer(1));
    EXPECT_FALSE(pRegion1->IsShown());
    ASSERT_EQ(0, m_player.InputFrame(&frame.tInfo, 0));  // a hidden region does not stop the frame
    EXPECT_EQ(VP_NULL, m_player.SetShowRect(1, 0, nullptr, 1));
    // Showing it again on the same window keeps the renderer.
    EXPECT_EQ(0, m_player.SetShowRect(1, other.Wnd(), &rcRight, 1));
    EXPECT_EQ(pRegion1, m_player.Renderer(1));
    EXPECT_TRUE(pRegion1->IsShown());
}

TEST_F(VidPlyerTest, FreeSlotAndRegionChecksComeFirst)
{
    // Create is not called, so the slot is free. Many calls below also pass null pointers or a
    // meaningless window; getting VP_SLOT_FREE from all of them shows that the slot is checked
    // before the arguments.
    CVidPlyer free;
    int n = 0;
    const std::function<int(CVidPlyer &)> aCalls[] = {
        [](CVidPlyer &p) { return p.Open(1, 64, 32); },
        [](CVidPlyer &p) { return p.ResetRegions(); },
        [](CVidPlyer &p) { return p.UninitRenderers(); },
        [](CVidPlyer &p) { return p.Delete(); },
        [](CVidPlyer &p) { return p.Refresh(); },
        [](CVidPlyer &p) { return p.SetDisplayBuf(2); },
        [](CVidPlyer &p) { return p.SetRotateAngle(90); },
        [](CVidPlyer &p) { return p.ClearWindow(1); },
        [](CVidPlyer &p) { return p.Render(0, 0); },
        [&n](CVidPlyer &p) { return p.GetPlayedFrames(&n); },
        [&n](CVidPlyer &p) { return p.GetDrawMode(&n); },
        [](CVidPlyer &p) { return p.SetOsdParam(nullptr, 0); },
        [](CVidPlyer &p) { return p.ReleaseByWnd(1); },
        [](CVidPlyer &p) { return p.GetRefState(nullptr); },
    };
    for (size_t i = 0; i < sizeof(aCalls) / sizeof(aCalls[0]); ++i) {
        EXPECT_EQ(VP_SLOT_FREE, aCalls[i](free)) << "call " << i;
    }
    EXPECT_EQ(VP_SLOT_IN_USE, m_player.Create(4));
    EXPECT_EQ(VP_BAD_REGION, m_player.SetShowRect(15, m_surface.Wnd(), nullptr, 1));
    EXPECT_EQ(VP_BAD_REGION, m_player.SetColor(15, 64, 64, 64, 64));
    EXPECT_EQ(VP_BAD_REGION, m_player.GetSurSumNum(15));
    EXPECT_EQ(0, m_player.GetSurSumNum(9));  // fisheye views: logged, nothing prepared
}

TEST_F(VidPlyerTest, SettingsReachTheRegionsAndResetRestoresThem)
{
    ASSERT_EQ(VP_NULL, m_player.ClearWindow(2));  // no renderer yet
    CVidPlyer::SetDrawModeAll(VX_RENDER_DRAWDIB);
    ASSERT_EQ(0, m_player.Open(m_surface.Wnd(), 64, 32));
    int nColour[4] = {0, 0, 0, 0};
    // The software renderer has no colour control, yet the values are kept.
    EXPECT_EQ(VP_NOT_SUPPORTED, m_player.SetColor(0, 70, 80, 90, 100));
    EXPECT_EQ(70, m_player.Region(0)->nBrightness);
    EXPECT_EQ(100, m_player.Region(0)->nHue);
    EXPECT_EQ(0, m_player.GetColor(0, &nColour[0], &nColour[1], &nColour[2], &nColour[3]));
    EXPECT_EQ(70, nColour[0]);
    // Region 2 has no renderer, and reading colours needs one.
    EXPECT_EQ(VP_NULL, m_player.GetColor(2, &nColour[0], &nColour[1], &nColour[2], &nColour[3]));
    EXPECT_EQ(0, m_player.VerticalSyncEnable(0));
    EXPECT_EQ(0, m_player.GetVerticalSync());
    m_player.SetRotateAngle(180);
    // The argument is kept as ClrWndMode, checked below. The same call failed at the top of the
    // test because there was no renderer yet.
    EXPECT_EQ(0, m_player.ClearWindow(2));
    EXPECT_EQ(0, m_player.ConfigRenderState(0, 2));
    EXPECT_EQ(0, m_player.ConfigRenderState(1, 1));
    EXPECT_EQ(0, m_player.ConfigRenderState(2, 1));
    // 0, 1 and 2 set BackBufSize, Zoomsmooth and FourceLiner; 7 changes none of the values checked
    // here and still returns 0.
    EXPECT_EQ(0, m_player.ConfigRenderState(7, 1));
    int nUser = 0;
    EXPECT_EQ(0, m_player.SetDrawCallBack([](TVXDrawContext *, void *) {}, &nUser));
    for (int i = 0; i < VP_PICTURE_REGIONS; ++i) {
        const TVPRegionParam *r = m_player.Region(i);
        EXPECT_EQ(180, r->nRotateAngle) << i;
        EXPECT_EQ(2, r->BackBufSize) << i;
        EXPECT_EQ(1, r->Zoomsmooth) << i;
        EXPECT_EQ(1, r->FourceLiner) << i;
        EXPECT_EQ(3, r->nPlayerNo) << i;
    }
    // Picture settings stop at VP_PICTURE_REGIONS, so region 6 keeps its angle of 0. The draw
    // callback goes by another rule: regions 0 and 6 get it, region 1 does not.
    EXPECT_EQ(0, m_player.Region(6)->nRotateAngle);
    EXPECT_EQ(2, m_player.Region(0)->ClrWndMode);
    EXPECT_EQ(&nUser, m_player.Region(0)->pDrawUser);
    EXPECT_EQ(&nUser, m_player.Region(6)->pDrawUser);
    EXPECT_EQ(nullptr, m_player.Region(1)->pDrawUser);

    // Reset covers all VP_REGION_MAX regions, not just the picture ones, and drops the windows
    // too. The player number survives it.
    ASSERT_EQ(0, m_player.ResetRegions());
    for (int i = 0; i < VP_REGION_MAX; ++i) {
        const TVPRegionParam *r = m_player.Region(i);
        EXPECT_EQ(255, r->nResetValue) << i;
        EXPECT_EQ(64, r->nBrightness) << i;
        EXPECT_EQ(64, r->nHue) << i;
        EXPECT_EQ(0, r->nRotateAngle) << i;
        EXPECT_EQ(4, r->ClrWndMode) << i;
        EXPECT_EQ(2, r->vb) << i;
        EXPECT_EQ(1, r->nDispBufCount) << i;
        EXPECT_EQ(0, r->BackBufSize) << i;
        EXPECT_EQ(0, r->Zoomsmooth) << i;
        EXPECT_EQ(nullptr, r->pDrawUser) << i;
        EXPECT_EQ(0u, r->hWnd) << i;
    }
    EXPECT_EQ(3, m_player.Region(0)->nPlayerNo);
}

TEST_F(VidPlyerTest, BitmapAndTextOsdExcludeEachOther)
{
    std::vector<unsigned char> vBmp = OsdBitmap(8, 4);
    // Left, top, right, bottom: an 8 x 4 bitmap placed at (1, 2) ends at 1 + 8 = 9 and 2 + 4 = 6,
    // so nOsdPos[2] is 9.
    TVPOsdParam tParam = {{1, 2, 9, 6}, static_cast<int32_t>(vBmp.size()), vBmp.data()};
    ASSERT_EQ(0, m_player.SetOsdParam(&tParam, 1));
    EXPECT_EQ(1, m_player.Region(0)->nOsdType);
    EXPECT_EQ(9, m_player.Region(0)->nOsdPos[2]);
    EXPECT_EQ(1, m_player.Region(0)->nOsdReset);
    EXPECT_NE(vBmp.data(), m_player.Region(0)->pOsdBuf);  // a copy
    VX_OSD_MODECONFIG tText = OsdText("cam 1");
    EXPECT_EQ(VP_OSD_TYPE_TAKEN, m_player.SetOsdParamEx(&tText));
    // Switched off, the stored bitmap stays for the next switch on.
    ASSERT_EQ(0, m_player.SetOsdParam(nullptr, 0));
    EXPECT_EQ(0, m_player.Region(0)->nOsdType);
    // On with no parameter means the stored bitmap. It is switched off again right after, because
    // a bitmap that is on would block the text calls below.
    ASSERT_EQ(0, m_player.SetOsdParam(nullptr, 1));
    ASSERT_EQ(0, m_player.SetOsdParam(nullptr, 0));

    tText.dwSize = 168;
    EXPECT_EQ(VP_OSD_SIZE, m_player.SetOsdParamEx(&tText));
    tText.dwSize = VX_OSD_MODECONFIG_SIZE;
    // Snapshot alone is refused; the mode is accepted below once the screen bit is set beside it.
    tText.dwMode = VX_OSD_MODE_SNAPSHOT;
    EXPECT_EQ(VP_BAD_VALUE, m_player.SetOsdParamEx(&tText));
    tText.dwMode = VX_OSD_MODE_SCREEN | VX_OSD_MODE_SNAPSHOT;
    std::string strLong(513, 'f');
    tText.szFontPath = &strLong[0];
    EXPECT_EQ(VP_PATH_TOO_LONG, m_player.SetOsdParamEx(&tText));
    std::string strFont = "/usr/share/fonts/x.ttf";
    tText.szFontPath = &strFont[0];
    ASSERT_EQ(0, m_player.SetOsdParamEx(&tText));
    for (int i = 0; i < VP_PICTURE_REGIONS; ++i) {
        const TVPRegionParam *r = m_player.Region(i);
        EXPECT_EQ(2, r->nOsdType) << i;
        EXPECT_STREQ("cam 1", r->stOsdConfig.szText) << i;
        // The stored pointer leads to the region's own array, not to the caller's string, which
        // may be changed or freed after the call. Copying a region's record as plain bytes would
        // leave it pointing into the old one.
        EXPECT_EQ(r->szOsdFontPath, r->stOsdConfig.szFontPath) << i;
        EXPECT_STREQ(strFont.c_str(), r->szOsdFontPath) << i;
    }
    EXPECT_EQ(VP_OSD_TYPE_TAKEN, m_player.SetOsdParam(&tParam, 1));
    // Clearing nEnable frees the OSD type, so the bitmap that was refused a moment ago is
    // accepted.
    tText.nEnable = 0;
    ASSERT_EQ(0, m_player.SetOsdParamEx(&tText));
    EXPECT_EQ(0, m_player.Region(0)->nOsdType);
    EXPECT_EQ(0, m_player.SetOsdParam(&tParam, 1));
}

TEST_F(VidPlyerTest, OsdBitmapMustCoverWhatItsHeaderPromises)
{
    struct TCase {
        const char *szName;
        std::vector<unsigned char> vBmp;
        int nLenDelta;
        int nResult;
    };
    // The 8 x 4 bitmap has 182 bytes: -1 leaves 181, -128 exactly the 54 header bytes, and -140
    // just 42, too few to read the header. The 24-bit case has more bytes than it needs, so its
    // bit count is what fails.
    const TCase aCases[] = {
        {"whole", OsdBitmap(8, 4), 0, 0},
        {"one byte short", OsdBitmap(8, 4), -1, 1},
        {"core header", OsdBitmap(8, 4, 12), 0, 1},
        {"24 bits", OsdBitmap(8, 4, 40, 24), 0, 1},
        {"header only", OsdBitmap(8, 4), -128, 1},
        {"shorter than a header", OsdBitmap(8, 4), -140, 1},
        {"huge width", OsdBitmap(0x7FFFFFFF, 0), 0, 1},
    };
    for (const TCase &c : aCases) {
        std::vector<unsigned char> v = c.vBmp;
        TVPOsdParam tParam = {{0, 0, 8, 4}, static_cast<int32_t>(v.size()) + c.nLenDelta, v.data()};
        EXPECT_EQ(c.nResult, m_player.SetOsdParam(&tParam, 1)) << c.szName;
        if (c.nResult != 0) {
            EXPECT_EQ(0, m_player.Region(0)->nOsdType) << c.szName;
        }
        // Back to off, so that the type checked in the next case does not come from this one.
        m_player.SetOsdParam(nullptr, 0);
    }
    // Sizes whose product does not fit in 64 bits.
    std::vector<unsigned char> vHuge = OsdBitmap(8, 4);
    // Width and height both become 0x70037899, about 1.88e9. Their product is about 3.5e18 and
    // four bytes per pixel make it 1.4e19, beyond the 9.2e18 a signed 64-bit value holds, so a
    // wrapped size could look small enough.
    for (size_t nAt : {18u, 22u}) {
        vHuge[nAt] = 0x99;
        vHuge[nAt + 1] = 0x78;
        vHuge[nAt + 2] = 0x03;
        vHuge[nAt + 3] = 0x70;
    }
    TVPOsdParam tHuge = {{0, 0, 8, 4}, static_cast<int32_t>(vHuge.size()), vHuge.data()};
    EXPECT_EQ(VP_BAD_VALUE, m_player.SetOsdParam(&tHuge, 1));
    // Nothing stored and nothing given.
    CVidPlyer fresh;
    ASSERT_EQ(0, fresh.Create(5));
    EXPECT_EQ(VP_NULL, fresh.SetOsdParam(nullptr, 1));
    TVPOsdParam tEmpty = {{0, 0, 0, 0}, 0, nullptr};
    EXPECT_EQ(VP_NULL, fresh.SetOsdParam(&tEmpty, 1));
}

TEST_F(VidPlyerTest, OsdBitmapIsWrittenWhereAskedOrToTheDebugFolder)
{
    const std::string strDir = UseDebugDir("getosd");
    // Both start at 1, so the zeros below prove that the outputs are written even when the call
    // fails.
    TPortWnd hWnd = 1;
    int bOn = 1;
    EXPECT_EQ(VP_NULL, m_player.GetOsdParam(nullptr, &hWnd, &bOn));
    EXPECT_EQ(0u, hWnd);
    EXPECT_EQ(0, bOn);
    ASSERT_EQ(0, m_player.Open(m_surface.Wnd(), 64, 32));
    std::vector<unsigned char> vBmp = OsdBitmap(8, 4);
    TVPOsdParam tParam = {{0, 0, 8, 4}, static_cast<int32_t>(vBmp.size()), vBmp.data()};
    ASSERT_EQ(0, m_player.SetOsdParam(&tParam, 1));
    // A smaller bitmap reuses the buffer and is written at its own length.
    std::vector<unsigned char> vSmall = OsdBitmap(2, 2);
    TVPOsdParam tSmall = {{0, 0, 2, 2}, static_cast<int32_t>(vSmall.size()), vSmall.data()};
    ASSERT_EQ(0, m_player.SetOsdParam(&tSmall, 1));
    const std::string strWanted = strDir + "/given.bmp";
    ASSERT_EQ(0, m_player.GetOsdParam(strWanted.c_str(), &hWnd, &bOn));
    EXPECT_EQ(m_surface.Wnd(), hWnd);
    EXPECT_EQ(1, bOn);
    // The small bitmap has 54 + 16 = 70 bytes against 182 before it; an exact match shows that no
    // tail of the larger one is written.
    EXPECT_EQ(std::string(vSmall.begin(), vSmall.end()), FileText(strWanted));
    // No path, or one that cannot be made: the debug folder.
    ASSERT_EQ(0, m_player.GetOsdParam(nullptr, &hWnd, &bOn));
    ASSERT_EQ(0, m_player.GetOsdParam((strDir + "/missing/x.bmp").c_str(), nullptr, nullptr));
    // Named by player number and a millisecond clock value, neither of them negative.
    std::vector<std::string> asNames;
    for (const auto &tEntry : std::filesystem::directory_iterator(strDir)) {
        const std::string strName = tEntry.path().filename().string();
        if (strName.rfind("SaveOsdBuf", 0) == 0) {
            asNames.push_back(strName);
        }
    }
    // Two saves within the same millisecond share a name, so the number of files is not fixed and
    // the test asks for at least one.
    ASSERT_FALSE(asNames.empty());
    for (const std::string &strName : asNames) {
        EXPECT_TRUE(std::regex_match(strName, std::regex("SaveOsdBuf3-[0-9]+\\.bmp"))) << strName;
    }
    // A folder that cannot be one: a plain file is in its place.
    ASSERT_EQ(0, system(("touch '" + strDir + "/plain'").c_str()));
    RdxSetDebugDir((strDir + "/plain").c_str());
    EXPECT_EQ(VP_FILE_OPEN, m_player.GetOsdParam(nullptr, nullptr, nullptr));
}

TEST_F(VidPlyerTest, StateDumpPrintsEveryRegionAndSavesTheBitmap)
{
    const std::string strDir = UseDebugDir("refstate");
    ASSERT_EQ(0, m_player.Open(m_surface.Wnd(), 64, 32));
    // Region 1 has no renderer, so the result is not checked; the dump below shows that the values
    // were stored.
    m_player.SetColor(1, 10, 20, 30, 40);
    std::vector<unsigned char> vBmp = OsdBitmap(4, 4);
    TVPOsdParam tParam = {{0, 0, 4, 4}, static_cast<int32_t>(vBmp.size()), vBmp.data()};
    ASSERT_EQ(0, m_player.SetOsdParam(&tParam, 1));
    // The console's screen is the platform log's: it runs for the dump.
    g_dwUlxQuitPauseMs = 0;
    ASSERT_TRUE(UlxInit(FALSE, 0, "VPDUMP", 512, 1024));
    // Lines from the start of the log have to be out before the tap opens, or they would mix with
    // the dump.
    ASSERT_TRUE(UlxLogWaitIdle(5000));
    std::string strText;
    {
        // The inner block ends the tap before UlxQuit stops the log it listens to.
        CUlxScreenTap tap(true);
        tap.Text();
        EXPECT_EQ(0, m_player.GetRefState(nullptr));
        strText = tap.Text();
    }
    UlxQuit();
    EXPECT_NE(std::string::npos, strText.find("PORT[3]\nREGION[0]\nContrast: 64;Bright: 64; Sat: 64; Hue:64 \n"));
    // The dump prints contrast before brightness, the other way round from SetColor's arguments:
    // 10, 20 comes out as Contrast 20, Bright 10.
    EXPECT_NE(std::string::npos, strText.find("REGION[1]\nContrast: 20;Bright: 10; Sat: 30; Hue:40 \n"));
    EXPECT_NE(std::string::npos, strText.find("REGION[5]\n"));
    EXPECT_EQ(std::string::npos, strText.find("REGION[6]\n"));
    EXPECT_NE(std::string::npos, strText.find("vb: 2;\nMutliRender: 0;\nBackBufSize: 0;\n"));
    EXPECT_NE(std::string::npos, strText.find("[3]fec: 0; -1\n"));
    EXPECT_NE(std::string::npos, strText.find("ClrWndMode: 4;\nOSD: 1; Reset: 1, type: 1\n"));
    EXPECT_EQ(std::string(vBmp.begin(), vBmp.end()), FileText(strDir + "/videoplayosd.bmp"));
}

}  // namespace
