// Shared pieces of the renderer tests on a real X server: a mapped window,
// xwd screenshots through ImageMagick, PSNR, and ffmpeg's references. The
// screenshots stay in the build's test-artefacts folder.
#ifndef RENDIX_RENDER_TESTS_X11FIXTURE_H
#define RENDIX_RENDER_TESTS_X11FIXTURE_H

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <string>

#include "renderfixture.h"
#include "testpaths.h"

namespace rendertest {

// Gives the renderer tests a real X window and the means to compare what it shows with ffmpeg's
// picture. CTestWindow opens its own connection and waits until the window is mapped. Screenshot
// then runs xwd and ImageMagick as separate processes and reads the raw RGB back into a TShot.
// SoftBarsFrame writes the source picture to a file, FfmpegScaled scales that same file, and Psnr
// compares two byte arrays. The helpers talk to the tools through files and the shell, so paths
// stand in single quotes, and a failing command is recorded as a test failure without stopping the
// test.
inline std::string ArtefactDir()
{
    const std::string strDir = BinaryPath("test-artefacts/rendix_render_x11");
    std::string strCmd = "mkdir -p '" + strDir + "'";
    EXPECT_EQ(0, system(strCmd.c_str()));
    return strDir;
}

inline std::string ReadFile(const std::string &strPath)
{
    // A file that can't be opened reads as an empty string, so callers detect it by checking the
    // size.
    std::ifstream file(strPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A mapped top-level window of the test's own connection.
class CTestWindow {
public:
    // On failure the display stays null or m_bMapped stays false, so a test has to check Ok()
    // before it uses the window.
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
        // USPosition and USSize mark the geometry as the user's own wish, which window managers
        // usually honour instead of placing the window themselves.
        hints.flags = USPosition | USSize;
        hints.x = x;
        hints.y = y;
        XSetWMNormalHints(m_pDisplay, m_wnd, &hints);
        // Selected before the map request: without StructureNotifyMask the server sends no
        // MapNotify and WaitFor would run into its limit.
        XSelectInput(m_pDisplay, m_wnd, StructureNotifyMask | ExposureMask);
        XMapWindow(m_pDisplay, m_wnd);
        m_bMapped = WaitFor(MapNotify);
    }
    ~CTestWindow()
    {
        if (m_pDisplay != nullptr) {
            // The window goes first because destroying it needs the connection that is closed
            // next.
            Destroy();
            XCloseDisplay(m_pDisplay);
        }
    }
    bool Ok() const { return m_pDisplay != nullptr && m_bMapped; }
    TPortWnd Wnd() const { return m_wnd; }
    void Destroy()
    {
        // Zeroing m_wnd makes a second call do nothing, so a test may destroy the window early and
        // the destructor still runs correctly.
        if (m_wnd != 0) {
            XDestroyWindow(m_pDisplay, m_wnd);
            XSync(m_pDisplay, False);
            m_wnd = 0;
        }
    }
    void Move(int x, int y)
    {
        XMoveWindow(m_pDisplay, m_wnd, x, y);
        // XSync returns once the server has processed the request, so another client such as xwd
        // doesn't run ahead of it.
        XSync(m_pDisplay, False);
    }
    void Unmap()
    {
        XUnmapWindow(m_pDisplay, m_wnd);
        XSync(m_pDisplay, False);
    }

private:
    // Bounded: five seconds at most.
    bool WaitFor(int nType)
    {
        for (int i = 0; i < 100; ++i) {
            // XPending also flushes queued requests, which is what sends the map request out.
            // Events of other types are taken off the queue and dropped.
            while (XPending(m_pDisplay) > 0) {
                XEvent ev;
                XNextEvent(m_pDisplay, &ev);
                if (ev.type == nType) {
                    return true;
                }
            }
            // Sleeps on the connection's socket, so an arriving event ends the wait early; 100
            // rounds of 50 ms give the limit.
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
        // Three bytes a pixel, rows from the top: at width 640, pixel (2, 1) starts at byte (640 +
        // 2) * 3 = 1926.
        const uint8_t *p = &vRgb[(static_cast<size_t>(y) * nWidth + x) * 3];
        return TRgb{p[0], p[1], p[2]};
    }
};

inline TShot Screenshot(TPortWnd hWnd, const std::string &strName, int nWidth, int nHeight)
{
    const std::string strBase = ArtefactDir() + "/" + strName;
    // The commands are chained with &&, so one failure skips the rest and gives a nonzero status.
    // A depth of 8 makes the raw file one byte per channel, as TShot expects.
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
    // The raw file carries no dimensions; its length is the only check on the size the caller
    // passed.
    EXPECT_EQ(static_cast<size_t>(nWidth) * nHeight * 3, t.vRgb.size()) << strName;
    std::cout << "screenshot: " << strBase << ".png\n";
    return t;
}

inline double Psnr(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    double dSum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        dSum += d * d;
    }
    const double dMse = dSum / static_cast<double>(a.size());
    // Equal pictures would divide by zero, so they get 99. If every byte is off by one, the mean
    // square error is 1 and the result about 48.1 dB.
    return dMse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / dMse);
}

// Colour bars softened as a camera's optics soften them: scalers may differ
// on edges sharper than a pixel, not on what a picture holds.
inline TFrame SoftBarsFrame(const std::string &strPath)
{
    const std::string strCmd = "ffmpeg -v error -y -f lavfi -i smptehdbars=size=640x360:rate=1,gblur=sigma=1.5 "
                               "-frames:v 1 -pix_fmt yuv420p -f rawvideo '" + strPath + "'";
    EXPECT_EQ(0, system(strCmd.c_str()));
    const std::string strYuv = ReadFile(strPath);
    EXPECT_EQ(640u * 360 * 3 / 2, strYuv.size());
    TFrame frame(RDX_PIC_I420, 640, 360, 640 * 360 * 3 / 2);
    // The EXPECT above doesn't return, so the copy is limited to the shorter of the two when
    // ffmpeg wrote too little.
    memcpy(frame.vData.data(), strYuv.data(), std::min(strYuv.size(), frame.vData.size()));
    return frame;
}

// The same picture scaled by ffmpeg to cx x cy, as RGB bytes.
inline std::vector<uint8_t> FfmpegScaled(const std::string &strSrc, const std::string &strRef, int cx, int cy,
                                         const std::string &strFlags = "")
{
    // The flags are glued to the end of the scale filter, so a nonempty strFlags has to bring its
    // own leading colon. The input size is fixed and matches the file SoftBarsFrame writes.
    const std::string strCmd = "ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 640x360 -i '" + strSrc +
                               "' -vf scale=" + std::to_string(cx) + ":" + std::to_string(cy) + strFlags +
                               " -pix_fmt rgb24 -f rawvideo '" + strRef + "'";
    EXPECT_EQ(0, system(strCmd.c_str()));
    const std::string strRgb = ReadFile(strRef);
    EXPECT_EQ(static_cast<size_t>(cx) * cy * 3, strRgb.size());
    return std::vector<uint8_t>(strRgb.begin(), strRgb.end());
}

}  // namespace rendertest

#endif
