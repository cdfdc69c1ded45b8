// Fisheye correction on a port of the play API, on a real X server: a
// 1920x1080 H.264 stream decoded by the port shows as four corrected views in
// windows of their own, each the crop ffmpeg makes of the same picture, with
// the other views' outlines drawn into view 0 in their colours; the view
// callback gets the views' records and a view's snapshot is a BMP. Also the
// port's own rules of the correction calls.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core/ulxinit.h"
#include "proxystream.h"
#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "rdxplay.h"
#include "testpaths.h"
#include "toolrun.h"
#include "video/player/vpfisheye.h"
#include "video/render/tests/x11fixture.h"

namespace {
const int kW = 1920, kH = 1080;
const int kMoving = 12, kStill = 12;  // the last pictures repeat, so late views show the same picture

struct TViews {
    std::mutex tLock;
    int anCalls[VP_FEC_VIEWS] = {};
    __tVXFrameInfo at[VP_FEC_VIEWS] = {};
    int anPoints0X[VP_FEC_VIEWS] = {};
    static void On(int nView, void *pFrame, void *pPoints, void *pUser)
    {
        TViews *p = static_cast<TViews *>(pUser);
        if (nView < 0 || nView >= VP_FEC_VIEWS || pFrame == nullptr) {
            return;
        }
        std::lock_guard<std::mutex> g(p->tLock);
        ++p->anCalls[nView];
        p->at[nView] = *static_cast<__tVXFrameInfo *>(pFrame);
        p->at[nView].pData = nullptr;  // the library's, only during the call
        p->anPoints0X[nView] = pPoints != nullptr ? static_cast<tagFECPoint *>(pPoints)->nX : -1;
    }
    int Least(int nViews)
    {
        std::lock_guard<std::mutex> g(tLock);
        int n = anCalls[0];
        for (int i = 1; i < nViews; ++i) {
            n = std::min(n, anCalls[i]);
        }
        return n;
    }
};

struct TPictures {
    std::mutex tLock;
    int nCount = 0;
    static void On(int, __tVXFrameInfo *, void *pUser)
    {
        TPictures *p = static_cast<TPictures *>(pUser);
        std::lock_guard<std::mutex> g(p->tLock);
        ++p->nCount;
    }
    int Count()
    {
        std::lock_guard<std::mutex> g(tLock);
        return nCount;
    }
};

// BT.601 studio range, as the renderer and ffmpeg show a sample.
void YuvToRgb(int y, int u, int v, int *pRgb)
{
    const double c = 1.164 * (y - 16), d = u - 128, e = v - 128;
    const double ad[3] = {c + 1.596 * e, c - 0.391 * d - 0.813 * e, c + 2.018 * d};
    for (int i = 0; i < 3; ++i) {
        pRgb[i] = ad[i] < 0 ? 0 : ad[i] > 255 ? 255 : static_cast<int>(ad[i] + 0.5);
    }
}

int Distance(const uint8_t *pRgb, const int *pRef)
{
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        n += (pRgb[i] - pRef[i]) * (pRgb[i] - pRef[i]);
    }
    return n;
}

class ProxyFisheyeX11 : public testing::Test {
protected:
    void SetUp() override
    {
        // Mesa's driver stays loaded to the end, so that the leak checker
        // still sees the memory its globals hold.
        for (const char *szLib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
            dlopen(szLib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        }
        g_dwUlxQuitPauseMs = 0;
        PLAYVX_SetLogConfig(RDX_LOG_CONSOLE, RDX_LOG_ERROR | RDX_LOG_WARN, nullptr, 0);
        ASSERT_EQ(1, PLAYVX_Startup());
        // The codec and the correction library live in the engine's folder,
        // which for this program is not its own. Both stay loaded, so that
        // the leak checker still sees what their libraries' globals hold.
        for (const char *szLib : {"player/libvxcodec.so", "player/libfisheye.so"}) {
            void *h = dlopen(BinaryPath(szLib).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
            ASSERT_NE(nullptr, h) << dlerror();
            Dll_StartUp(h);
        }
    }
    void TearDown() override
    {
        PLAYVX_Cleanup();
        if (!m_sDir.empty()) {
            RunTool("rm -rf '" + m_sDir + "'");
        }
    }

    // The stream: moving pictures, then still ones, as single frames.
    void MakeClip()
    {
        char achDir[] = "/tmp/rdxfec.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(achDir));
        m_sDir = achDir;
        m_sClip = m_sDir + "/clip.h264";
        // Softened, so that a view scaled by the renderer and by ffmpeg differ by little.
        ASSERT_EQ("", RunTool("ffmpeg -v error -y -f lavfi -i 'testsrc2=size=1920x1080:rate=25:duration=" +
                              std::to_string(kMoving / 25.0) + ",gblur=sigma=3,tpad=stop_mode=clone:stop=" +
                              std::to_string(kStill) +
                              "' -pix_fmt yuv420p -c:v libx264 -preset ultrafast -bf 0 -g 25 -threads 1 -f h264 '" +
                              m_sClip + "' 2>&1"));
        std::ifstream tIn(m_sClip, std::ios::binary);
        m_abyClip.assign(std::istreambuf_iterator<char>(tIn), std::istreambuf_iterator<char>());
        m_atPkt = ProbePackets(m_sClip);
        ASSERT_EQ(static_cast<size_t>(kMoving + kStill), m_atPkt.size());
    }

    // A port playing the stream into hPlay with correction open on tParam,
    // outlines on; returns once the views stop coming.
    void Play(RDX_HWND hPlay, TFECParam tParam, TViews *pViews, int nViews, int *pnPort)
    {
        MakeClip();
        if (HasFatalFailure()) {
            return;
        }
        TFECPtzParam tPtz = {};
        tPtz.nDrawPoint = 1;
        int nPort = -1;
        ASSERT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nPort));
        *pnPort = nPort;
        ASSERT_EQ(1, PLAYVX_SetYUVDataCallback(nPort, TPictures::On, &m_tPictures));
        ASSERT_EQ(1, PLAYVX_OpenStream(nPort, nullptr, 0, 16 * 1024 * 1024));
        // The whole stream comes at once: show each picture as it is decoded.
        ASSERT_EQ(1, PLAYVX_SetDecoderMode(nPort, 0));
        ASSERT_EQ(1, PLAYVX_Play(nPort, hPlay));
        ASSERT_EQ(1, PLAYVX_FEC_Open(nPort, &tParam, &tPtz)) << PLAYVX_GetLastError(nPort);
        ASSERT_EQ(1, PLAYVX_FEC_CallBack(nPort, TViews::On, pViews));
        uint32_t dwId = 0;
        for (const TEsPacket &tPkt : m_atPkt) {
            ASSERT_LE(tPkt.nPos + tPkt.nSize, m_abyClip.size());
            tagRawData t{};
            t.pData = m_abyClip.data() + tPkt.nPos;
            t.dwDataSize = static_cast<uint32_t>(tPkt.nSize);
            t.byMediaType = RDX_MEDIA_H264;
            t.byFrameType = tPkt.bKey ? 0 : 1;
            t.dwFrameID = ++dwId;
            t.dwTimeStamp = dwId * 40;
            t.byFrameRate = 25;
            t.wWidth = kW;
            t.wHeight = kH;
            ASSERT_EQ(1, PLAYVX_InputVideoData(nPort, &t)) << dwId;
        }
        // The decoder keeps its last picture until the stream stops.
        for (int i = 0; i < 6000 && m_tPictures.Count() + 1 < kMoving + kStill; ++i) {
            usleep(10000);
        }
        ASSERT_GE(m_tPictures.Count() + 1, kMoving + kStill);
        for (int i = 0, nSame = 0, nLast = -1; i < 200 && nSame < 3; ++i) {
            usleep(100000);
            const int n = pViews->Least(nViews);
            nSame = n == nLast && n > 0 ? nSame + 1 : 0;
            nLast = n;
        }
        ASSERT_GE(pViews->Least(nViews), 2) << "views of several pictures";
    }

    // ffmpeg's RGB of the last picture, cropped (w x h at x, y) and scaled to cx x cy.
    std::vector<uint8_t> Reference(const std::string &sName, int w, int h, int x, int y, int cx, int cy)
    {
        const std::string sRef = m_sDir + "/" + sName + ".rgb";
        EXPECT_EQ("", RunTool("ffmpeg -v error -y -i '" + m_sClip + "' -vf 'select=eq(n\\," +
                              std::to_string(kMoving + kStill - 1) + "),crop=" + std::to_string(w) + ":" +
                              std::to_string(h) + ":" + std::to_string(x) + ":" + std::to_string(y) +
                              ",scale=" + std::to_string(cx) + ":" + std::to_string(cy) +
                              "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + sRef + "' 2>&1"));
        const std::string sRgb = rendertest::ReadFile(sRef);
        return std::vector<uint8_t>(sRgb.begin(), sRgb.end());
    }

    std::string m_sDir, m_sClip;
    std::vector<uint8_t> m_abyClip;
    std::vector<TEsPacket> m_atPkt;
    TPictures m_tPictures;
};

struct TCorner {
    int x, y, nView;
};

// Each outline corner in the screenshot of a picture is nearer its view's
// colour than to the picture there or to the other views' colours.
void ExpectCorners(const rendertest::TShot &tShot, const std::vector<uint8_t> &vRef, int nWidth,
                   const std::vector<TCorner> &vCorner)
{
    const int anYuv[4][3] = {{0, 0, 0}, {75, 85, 255}, {150, 41, 18}, {29, 255, 107}};
    int anColour[4][3];
    for (int k = 0; k < 4; ++k) {
        YuvToRgb(anYuv[k][0], anYuv[k][1], anYuv[k][2], anColour[k]);
    }
    for (const TCorner &c : vCorner) {
        const size_t nAt = (static_cast<size_t>(c.y) * nWidth + c.x) * 3;
        const uint8_t *pShot = &tShot.vRgb[nAt];
        const int anPicture[3] = {vRef[nAt], vRef[nAt + 1], vRef[nAt + 2]};
        int nNearest = -1;
        int nBest = Distance(pShot, anPicture);
        for (int k = 0; k < 4; ++k) {
            const int d = Distance(pShot, anColour[k]);
            if (d < nBest) {
                nBest = d;
                nNearest = k;
            }
        }
        EXPECT_EQ(c.nView, nNearest) << "at " << c.x << "," << c.y << ": " << int(pShot[0]) << " " << int(pShot[1])
                                     << " " << int(pShot[2]) << " on " << anPicture[0] << " " << anPicture[1] << " "
                                     << anPicture[2];
    }
}

TEST_F(ProxyFisheyeX11, DecodedStreamShowsAsFourCorrectedViewsWithOutlines)
{
    // Four views of 960x540, each in a window of its size; the port's own
    // window below them stays dark, as display type 5 has no main view.
    rendertest::CTestWindow tMain(0, 1090, 320, 100);
    rendertest::CTestWindow atView[4] = {
        {0, 0, 960, 540}, {960, 0, 960, 540}, {0, 540, 960, 540}, {960, 540, 960, 540}};
    ASSERT_TRUE(tMain.Ok());
    TFECParam tParam = {};
    tParam.nInstallType = 0;
    tParam.nDisplayType = 5;
    tParam.nWndNum = 4;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(atView[i].Ok());
        tParam.ahWnd[i] = atView[i].Wnd();
    }
    TViews tViews;
    int nPort = -1;
    Play(tMain.Wnd(), tParam, &tViews, 4, &nPort);
    if (HasFatalFailure()) {
        PLAYVX_FreePort(nPort);
        return;
    }
    {
        std::lock_guard<std::mutex> g(tViews.tLock);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(static_cast<uint32_t>(RDX_PIC_I420), tViews.at[i].dwPicFormat) << i;
            EXPECT_EQ(960, tViews.at[i].wWidth) << i;
            EXPECT_EQ(540, tViews.at[i].wHeight) << i;
            EXPECT_EQ(960u * 540 * 3 / 2, tViews.at[i].dwDataLen) << i;
            EXPECT_EQ(25, tViews.at[i].wFrameRate) << i;
            EXPECT_EQ(i % 2 * 5000, tViews.anPoints0X[i]) << "view " << i << "'s outline starts at its crop";
        }
        EXPECT_EQ(0, tViews.anCalls[4]);
    }
    rendertest::TShot atShot[4];
    for (int i = 0; i < 4; ++i) {
        atShot[i] = rendertest::Screenshot(atView[i].Wnd(), "proxy_fisheye_view" + std::to_string(i), 960, 540);
        ASSERT_EQ(960u * 540 * 3, atShot[i].vRgb.size()) << i;
    }
    const std::string sBmp = rendertest::ArtefactDir() + "/proxy_fisheye_view2.bmp";
    EXPECT_EQ(1, PLAYVX_FEC_Snap(nPort, 2, sBmp.c_str())) << PLAYVX_GetLastError(nPort);
    EXPECT_EQ(1, PLAYVX_FEC_Close(nPort));
    EXPECT_EQ(1, PLAYVX_Stop(nPort));
    EXPECT_EQ(1, PLAYVX_CloseStream(nPort));
    PLAYVX_FreePort(nPort);

    EXPECT_EQ("bmp,960,540\n",
              RunTool("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 '" + sBmp + "'"));
    // Every view shown is a crop of one of the repeated last pictures.
    std::vector<uint8_t> vRef0;
    for (int i = 0; i < 4; ++i) {
        const std::vector<uint8_t> vRef =
            Reference("view" + std::to_string(i), 960, 540, i % 2 * 960, i / 2 * 540, 960, 540);
        ASSERT_EQ(atShot[i].vRgb.size(), vRef.size()) << i;
        const double d = rendertest::Psnr(atShot[i].vRgb, vRef);
        std::cout << "view " << i << " PSNR " << d << " dB\n";
        EXPECT_GE(d, 30.0) << "view " << i;
        if (i == 0) {
            vRef0 = vRef;
        }
    }

    // Without a main view the outlines of views 1..3 go into view 0: a corner
    // (x, y) in 1/10000 lands at column 960x/10000 - 1 and row 540y/10000 - 1,
    // each at least 0 and at most the size less 2; where corners of two views
    // meet, the later view's colour stays.
    ExpectCorners(atShot[0], vRef0, 960,
                  {{479, 0, 1}, {958, 0, 1}, {0, 269, 2}, {0, 538, 2},
                   {479, 269, 3}, {958, 269, 3}, {479, 538, 3}, {958, 538, 3}});
}

// With the main view (display type 6) the picture moves to the first window
// and carries the outlines of views 0..2; the views follow in windows 1..3.
TEST_F(ProxyFisheyeX11, MainViewCarriesTheOutlinesOfAllViews)
{
    rendertest::CTestWindow tMain(0, 0, kW, kH);
    rendertest::CTestWindow atView[3] = {{0, 1090, 320, 180}, {330, 1090, 320, 180}, {660, 1090, 320, 180}};
    ASSERT_TRUE(tMain.Ok());
    TFECParam tParam = {};
    tParam.nInstallType = 0;
    tParam.nDisplayType = 6;
    tParam.nWndNum = 4;
    tParam.ahWnd[0] = tMain.Wnd();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(atView[i].Ok());
        tParam.ahWnd[i + 1] = atView[i].Wnd();
    }
    TViews tViews;
    int nPort = -1;
    Play(tMain.Wnd(), tParam, &tViews, 3, &nPort);
    if (HasFatalFailure()) {
        PLAYVX_FreePort(nPort);
        return;
    }
    // The main picture is drawn with each frame; let the last one settle.
    for (int i = 0, nSame = 0, nLast = -1; i < 100 && nSame < 3; ++i) {
        usleep(100000);
        const int nPlayed = PLAYVX_GetPlayedFrames(nPort);
        nSame = nPlayed == nLast && nPlayed > 0 ? nSame + 1 : 0;
        nLast = nPlayed;
    }
    const rendertest::TShot tMainShot = rendertest::Screenshot(tMain.Wnd(), "proxy_fisheye_main", kW, kH);
    rendertest::TShot atShot[3];
    for (int i = 0; i < 3; ++i) {
        atShot[i] = rendertest::Screenshot(atView[i].Wnd(), "proxy_fisheye_main_view" + std::to_string(i), 320, 180);
    }
    EXPECT_EQ(1, PLAYVX_FEC_Close(nPort));
    EXPECT_EQ(1, PLAYVX_Stop(nPort));
    EXPECT_EQ(1, PLAYVX_CloseStream(nPort));
    PLAYVX_FreePort(nPort);

    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> vRef =
            Reference("main_view" + std::to_string(i), 960, 540, i % 2 * 960, i / 2 * 540, 320, 180);
        ASSERT_EQ(atShot[i].vRgb.size(), vRef.size()) << i;
        const double d = rendertest::Psnr(atShot[i].vRgb, vRef);
        std::cout << "view " << i << " PSNR " << d << " dB\n";
        EXPECT_GE(d, 30.0) << "view " << i;
    }
    const std::vector<uint8_t> vRef = Reference("main", kW, kH, 0, 0, kW, kH);
    ASSERT_EQ(tMainShot.vRgb.size(), vRef.size());
    const double d = rendertest::Psnr(tMainShot.vRgb, vRef);
    std::cout << "main PSNR " << d << " dB\n";
    EXPECT_GE(d, 30.0);
    // Views 0..2 in colours 0..2 on the 1920x1080 picture; a later view's
    // colour stays where corners meet.
    ExpectCorners(tMainShot, vRef, kW,
                  {{0, 0, 0}, {959, 0, 1}, {1918, 0, 1}, {1918, 539, 1},
                   {959, 539, 2}, {0, 539, 2}, {959, 1078, 2}, {0, 1078, 2}});
}

// The port's rules around the player's: no player needed to close an unopened
// correction, one open per port, hardware decoding refused, and the codes as
// the last error.
TEST_F(ProxyFisheyeX11, PortCallsKeepTheirOwnRules)
{
    int nPort = -1;
    ASSERT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nPort));
    TFECParam tGood = {};
    tGood.nInstallType = 1;
    tGood.nDisplayType = 8;
    tGood.nWndNum = 4;
    TFECParam tParamOnly = {};
    tParamOnly.nInstallType = 1;
    tParamOnly.nDisplayType = 2;
    tParamOnly.nWndNum = 1;
    TFECParam tGot = {};
    TFECPtzParam tPtz = {};

    EXPECT_EQ(1, PLAYVX_FEC_Close(nPort)) << "not open: nothing to do";
    const struct {
        const char *szWhat;
        int (*pf)(int, void *, void *, void *);
        void *pParam;
        int nLastError;
    } at[] = {
        {"get before open", [](int n, void *p, void *q, void *) { return PLAYVX_FEC_GetParam(n, p, q); }, &tGot, 2},
        {"set before open", [](int n, void *p, void *q, void *) { return PLAYVX_FEC_SetParam(n, p, q); }, &tGood, 2},
        {"call back before open",
         [](int n, void *, void *, void *) { return PLAYVX_FEC_CallBack(n, nullptr, nullptr); }, nullptr, 2},
        {"open without a parameter", [](int n, void *, void *q, void *) { return PLAYVX_FEC_Open(n, nullptr, q); },
         nullptr, 36},
        {"open install 1 display 2", [](int n, void *p, void *q, void *) { return PLAYVX_FEC_Open(n, p, q); },
         &tParamOnly, 1},
        {"snap without a path", [](int n, void *, void *, void *) { return PLAYVX_FEC_Snap(n, 0, nullptr); }, nullptr,
         36},
    };
    for (const auto &c : at) {
        EXPECT_EQ(0, c.pf(nPort, c.pParam, &tPtz, nullptr)) << c.szWhat;
        EXPECT_EQ(c.nLastError, PLAYVX_GetLastError(nPort)) << c.szWhat;
    }

    ASSERT_EQ(1, PLAYVX_FEC_Open(nPort, &tGood, nullptr)) << PLAYVX_GetLastError(nPort);
    EXPECT_EQ(0, PLAYVX_FEC_Open(nPort, &tGood, nullptr));
    EXPECT_EQ(2, PLAYVX_GetLastError(nPort)) << "one open per port";
    EXPECT_EQ(0, PLAYVX_FEC_SetParam(nPort, nullptr, &tPtz));
    EXPECT_EQ(36, PLAYVX_GetLastError(nPort));
    ASSERT_EQ(1, PLAYVX_FEC_GetParam(nPort, &tGot, nullptr));
    EXPECT_EQ(0, memcmp(&tGood, &tGot, sizeof(tGot)));
    EXPECT_EQ(1, PLAYVX_FEC_Close(nPort));
    EXPECT_EQ(0, PLAYVX_FEC_GetParam(nPort, &tGot, nullptr));
    EXPECT_EQ(2, PLAYVX_GetLastError(nPort)) << "closed again";

    ASSERT_EQ(1, PLAYVX_EnableHwAcceleration(nPort, 1));
    EXPECT_EQ(0, PLAYVX_FEC_Open(nPort, &tGood, nullptr));
    EXPECT_EQ(2, PLAYVX_GetLastError(nPort)) << "hardware decoding";
    ASSERT_EQ(1, PLAYVX_EnableHwAcceleration(nPort, 0));
    EXPECT_EQ(1, PLAYVX_FEC_Open(nPort, &tGood, nullptr));
    // Freeing the port closes what it opened.
    PLAYVX_FreePort(nPort);
}
}  // namespace
