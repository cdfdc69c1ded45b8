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
#include "testpaths.h"
#include "video/render/ddrawshowrect.h"
#include "video/render/drawdibshowrect.h"
#include "x11image.h"

#include <X11/extensions/Xpresent.h>
#include <X11/extensions/Xrandr.h>

using namespace rendertest;

namespace {

std::string ArtefactDir()
{
    const std::string strDir = BinaryPath("test-artefacts/rendix_render_x11");
    std::string strCmd = "mkdir -p '" + strDir + "'";
    EXPECT_EQ(0, system(strCmd.c_str()));
    return strDir;
}

std::string ReadFile(const std::string &strPath)
{
    std::ifstream file(strPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A mapped top-level window of the test's own connection.
class CTestWindow {
public:
    CTestWindow(int x, int y, int w, int h) : m_pDisplay(nullptr)
    {
        // xvfb-run may still be bringing its server up: two seconds of tries.
        for (int i = 0; i < 20 && m_pDisplay == nullptr; ++i) {
            m_pDisplay = XOpenDisplay(nullptr);
            if (m_pDisplay == nullptr) {
                poll(nullptr, 0, 100);
            }
        }
        if (m_pDisplay == nullptr) {
            return;
        }
        const int nScreen = DefaultScreen(m_pDisplay);
        m_wnd = XCreateSimpleWindow(m_pDisplay, RootWindow(m_pDisplay, nScreen), x, y, w, h, 0, 0,
                                    0x404040);
        XSizeHints hints;
        memset(&hints, 0, sizeof(hints));
        hints.flags = USPosition | USSize;
        hints.x = x;
        hints.y = y;
        XSetWMNormalHints(m_pDisplay, m_wnd, &hints);
        XSelectInput(m_pDisplay, m_wnd, StructureNotifyMask | ExposureMask);
        XMapWindow(m_pDisplay, m_wnd);
        m_bMapped = WaitFor(MapNotify);
    }
    ~CTestWindow()
    {
        if (m_pDisplay != nullptr) {
            Destroy();
            XCloseDisplay(m_pDisplay);
        }
    }
    bool Ok() const { return m_pDisplay != nullptr && m_bMapped; }
    TPortWnd Wnd() const { return m_wnd; }
    void Destroy()
    {
        if (m_wnd != 0) {
            XDestroyWindow(m_pDisplay, m_wnd);
            XSync(m_pDisplay, False);
            m_wnd = 0;
        }
    }
    void Move(int x, int y)
    {
        XMoveWindow(m_pDisplay, m_wnd, x, y);
        XSync(m_pDisplay, False);
    }

private:
    // Bounded: five seconds at most.
    bool WaitFor(int nType)
    {
        for (int i = 0; i < 100; ++i) {
            while (XPending(m_pDisplay) > 0) {
                XEvent ev;
                XNextEvent(m_pDisplay, &ev);
                if (ev.type == nType) {
                    return true;
                }
            }
            pollfd pfd = {ConnectionNumber(m_pDisplay), POLLIN, 0};
            poll(&pfd, 1, 50);
        }
        return false;
    }

    Display *m_pDisplay;
    Window m_wnd = 0;
    bool m_bMapped = false;
};

// The window's pixels as xwd saw them, through ImageMagick; a PNG copy is kept.
struct TShot {
    std::vector<uint8_t> vRgb;
    int nWidth = 0;
    int nHeight = 0;
    TRgb At(int x, int y) const
    {
        const uint8_t *p = &vRgb[(static_cast<size_t>(y) * nWidth + x) * 3];
        return TRgb{p[0], p[1], p[2]};
    }
};

TShot Screenshot(TPortWnd hWnd, const std::string &strName, int nWidth, int nHeight)
{
    const std::string strBase = ArtefactDir() + "/" + strName;
    const std::string strCmd = "xwd -silent -id " + std::to_string(hWnd) + " -out '" + strBase + ".xwd' && convert '" +
                               strBase + ".xwd' '" + strBase + ".png' && convert '" + strBase +
                               ".xwd' -depth 8 'rgb:" + strBase + ".rgb'";
    TShot t;
    if (system(strCmd.c_str()) != 0) {
        ADD_FAILURE() << "screenshot failed: " << strCmd;
        return t;
    }
    const std::string strRgb = ReadFile(strBase + ".rgb");
    t.vRgb.assign(strRgb.begin(), strRgb.end());
    t.nWidth = nWidth;
    t.nHeight = nHeight;
    EXPECT_EQ(static_cast<size_t>(nWidth) * nHeight * 3, t.vRgb.size()) << strName;
    std::cout << "screenshot: " << strBase << ".png\n";
    return t;
}

double Psnr(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    double dSum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        dSum += d * d;
    }
    const double dMse = dSum / static_cast<double>(a.size());
    return dMse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / dMse);
}

// Colour bars softened as a camera's optics soften them: scalers may differ
// on edges sharper than a pixel, not on what a picture holds.
TFrame SoftBarsFrame(const std::string &strPath)
{
    const std::string strCmd = "ffmpeg -v error -y -f lavfi -i smptehdbars=size=640x360:rate=1,gblur=sigma=1.5 "
                               "-frames:v 1 -pix_fmt yuv420p -f rawvideo '" + strPath + "'";
    EXPECT_EQ(0, system(strCmd.c_str()));
    const std::string strYuv = ReadFile(strPath);
    EXPECT_EQ(640u * 360 * 3 / 2, strYuv.size());
    TFrame frame(RDX_PIC_I420, 640, 360, 640 * 360 * 3 / 2);
    memcpy(frame.vData.data(), strYuv.data(), std::min(strYuv.size(), frame.vData.size()));
    return frame;
}

// The same picture scaled by ffmpeg to cx x cy, as RGB bytes.
std::vector<uint8_t> FfmpegScaled(const std::string &strSrc, const std::string &strRef, int cx, int cy)
{
    const std::string strCmd = "ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 640x360 -i '" + strSrc +
                               "' -vf scale=" + std::to_string(cx) + ":" + std::to_string(cy) +
                               " -pix_fmt rgb24 -f rawvideo '" + strRef + "'";
    EXPECT_EQ(0, system(strCmd.c_str()));
    const std::string strRgb = ReadFile(strRef);
    EXPECT_EQ(static_cast<size_t>(cx) * cy * 3, strRgb.size());
    return std::vector<uint8_t>(strRgb.begin(), strRgb.end());
}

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
    ASSERT_TRUE(display.GetScreenPos(window.Wnd(), &x, &y));
    EXPECT_EQ(0, base.iGetBackSize(window.Wnd(), &w, &h));
    EXPECT_EQ(1920, w);  // the virtual screen

    window.Destroy();
    EXPECT_FALSE(display.GetClientRect(0x1234567, &rc));
    const uint32_t adwPixel[4] = {};
    EXPECT_FALSE(display.PutImage(0x1234567, reinterpret_cast<const uint8_t *>(adwPixel), 2, 2, 8));
}

TEST(X11DrawDib, WindowDestroyedUnderTheRendererGivesNoClientRect)
{
    TFrame frame = I420Solid(64, 48, 235, 128, 128);
    TVPRegionParam region = MakeRegion();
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
    CTestWindow window(100, 100, 700, 200);
    ASSERT_TRUE(window.Ok());
    TVPRegionParam region = MakeRegion();
    CDrawDibShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 352, 288, 1));
    region.ClrWndMode = 1;
    TFrame frame = I420Solid(352, 288, 16, 128, 128);
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    const TShot bars = Screenshot(window.Wnd(), "drawdib_bars", 700, 200);
    ASSERT_FALSE(bars.vRgb.empty());
    const TRgb aWant[7] = {{255, 255, 255}, {255, 255, 0}, {255, 0, 0}, {0, 0, 255},
                           {0, 255, 255},   {0, 255, 0},   {255, 0, 255}};
    for (int k = 0; k < 7; ++k) {
        const TRgb got = bars.At(k * 700 / 7 + 700 / 14, 100);
        // libyuv's vector scaler weighs neighbours in 127ths: 255 may land on 253.
        EXPECT_TRUE(Near(got, aWant[k], 3)) << "bar " << k << ": " << got.r << "," << got.g << "," << got.b;
    }

    region.ClrWndMode = 4;
    TFrame red = I420Solid(352, 288, 81, 90, 240);  // red in limited-range BT.601
    ASSERT_EQ(0, render.InputFrame(&red.tInfo, 0));
    const TShot shot = Screenshot(window.Wnd(), "drawdib_red", 700, 200);
    ASSERT_FALSE(shot.vRgb.empty());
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
        ASSERT_EQ(vRef.size(), shot.vRgb.size());
        const double dPsnr = Psnr(shot.vRgb, vRef);
        std::cout << strName << ": PSNR against ffmpeg's scale " << dPsnr << " dB\n";
        EXPECT_GE(dPsnr, 35.0) << strName;
    }
}

TEST(X11DDraw, ServerOffersSharedMemory)
{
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
        PortAllowSharedImages(bShared);
        CTestWindow window(300, 200, cx, cy);
        ASSERT_TRUE(window.Ok());
        TVPRegionParam region = MakeRegion();
        CDDrawShowRect render(&region);
        ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 640, 360, 1));
        ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
        EXPECT_EQ(bShared, render.WindowSurfaceShared());
        aShots[i] = Screenshot(window.Wnd(), bShared ? "ddraw_shared" : "ddraw_plain", cx, cy);
        ASSERT_EQ(vRef.size(), aShots[i].vRgb.size());
        if (bShared) {
            region.ClrWndMode = 1;
            ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
            const TShot bars = Screenshot(window.Wnd(), "ddraw_bars", cx, cy);
            ASSERT_FALSE(bars.vRgb.empty());
            const TRgb aWant[7] = {{255, 255, 255}, {255, 255, 0}, {255, 0, 0}, {0, 0, 255},
                                   {0, 255, 255},   {0, 255, 0},   {255, 0, 255}};
            for (int k = 0; k < 7; ++k) {
                const TRgb got = bars.At(k * cx / 7 + cx / 14, cy / 2);
                EXPECT_TRUE(Near(got, aWant[k], 3)) << "bar " << k << ": " << got.r << "," << got.g << "," << got.b;
            }
        }
    }
    PortAllowSharedImages(true);
    EXPECT_TRUE(aShots[0].vRgb == aShots[1].vRgb);
    const double dPsnr = Psnr(aShots[0].vRgb, vRef);
    std::cout << "ddraw: PSNR against ffmpeg's scale " << dPsnr << " dB\n";
    EXPECT_GE(dPsnr, 35.0);
}

TEST(X11DDraw, VerticalBlankWaitWhereTheServerReportsIt)
{
    CTestWindow window(0, 0, 64, 48);
    ASSERT_TRUE(window.Ok());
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
    EXPECT_EQ(bPresent ? 1 : 0, render.LastVBlank());
}

TEST(X11DDraw, WindowLeftOfTheScreenDrawsNothingUntilBack)
{
    CTestWindow window(-10, 50, 64, 48);
    ASSERT_TRUE(window.Ok());
    VPDDrawStartup();
    TVPRegionParam region = MakeRegion();
    CDDrawShowRect render(&region);
    ASSERT_EQ(0, render.Init(window.Wnd(), nullptr, 0, 64, 48, 1));
    TFrame frame = I420Solid(64, 48, 235, 128, 128);
    EXPECT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    window.Move(10, 50);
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
    XRRSetScreenSize(pDisplay, wRoot, 1600, 900, 400, 300);
    XSync(pDisplay, False);
    XRRFreeScreenResources(pRes);
    XCloseDisplay(pDisplay);

    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(2, render.VideoSurfaceBuilds());  // the surfaces were made again
    ASSERT_EQ(0, render.InputFrame(&frame.tInfo, 0));
    EXPECT_EQ(2, render.VideoSurfaceBuilds());
}

}  // namespace
