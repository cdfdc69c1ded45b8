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

std::string Field(const std::string &sLine, const std::string &sKey)
{
    const size_t n = ("|" + sLine).find("|" + sKey + "=");
    if (n == std::string::npos) {
        return "";
    }
    const size_t nStart = n + sKey.size() + 1;
    return sLine.substr(nStart, sLine.find('|', nStart) - nStart);
}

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
    void TearDown() override { PLAYVX_Cleanup(); }
};

TEST_F(ProxyFisheyeX11, DecodedStreamShowsAsFourCorrectedViewsWithOutlines)
{
    char achDir[] = "/tmp/rdxfec.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achDir));
    const std::string sDir = achDir;
    const std::string sClip = sDir + "/clip.h264";
    ASSERT_EQ("", RunTool("ffmpeg -v error -y -f lavfi -i 'testsrc2=size=1920x1080:rate=25:duration=" +
                          std::to_string(kMoving / 25.0) + ",tpad=stop_mode=clone:stop=" + std::to_string(kStill) +
                          "' -pix_fmt yuv420p -c:v libx264 -preset ultrafast -bf 0 -g 25 -threads 1 -f h264 '" +
                          sClip + "' 2>&1"));
    std::ifstream tIn(sClip, std::ios::binary);
    const std::vector<uint8_t> abyClip((std::istreambuf_iterator<char>(tIn)), std::istreambuf_iterator<char>());
    std::vector<std::string> asPkt;
    std::istringstream ss(RunTool("ffprobe -v error -show_packets -show_entries packet=pos,size,flags -of compact=p=0 '" +
                                  sClip + "'"));
    for (std::string s; std::getline(ss, s);) {
        if (!s.empty()) {
            asPkt.push_back(s);
        }
    }
    ASSERT_EQ(static_cast<size_t>(kMoving + kStill), asPkt.size());

    // Four views of 960x540, each in a window of its size; the port's own
    // window below them stays dark, as display type 5 has no main view.
    rendertest::CTestWindow tMain(0, 1090, 320, 100);
    rendertest::CTestWindow atView[4] = {{0, 0, 960, 540}, {960, 0, 960, 540}, {0, 540, 960, 540}, {960, 540, 960, 540}};
    ASSERT_TRUE(tMain.Ok());
    TFECParam tParam = {};
    tParam.nInstallType = 0;
    tParam.nDisplayType = 5;
    tParam.nWndNum = 4;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(atView[i].Ok());
        tParam.ahWnd[i] = atView[i].Wnd();
    }
    TFECPtzParam tPtz = {};
    tPtz.nDrawPoint = 1;

    int nPort = -1;
    ASSERT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nPort));
    TPictures tPictures;
    TViews tViews;
    ASSERT_EQ(1, PLAYVX_SetYUVDataCallback(nPort, TPictures::On, &tPictures));
    ASSERT_EQ(1, PLAYVX_OpenStream(nPort, nullptr, 0, 16 * 1024 * 1024));
    // The whole stream comes at once: show each picture as it is decoded.
    ASSERT_EQ(1, PLAYVX_SetDecoderMode(nPort, 0));
    ASSERT_EQ(1, PLAYVX_Play(nPort, tMain.Wnd()));
    ASSERT_EQ(1, PLAYVX_FEC_Open(nPort, &tParam, &tPtz)) << PLAYVX_GetLastError(nPort);
    ASSERT_EQ(1, PLAYVX_FEC_CallBack(nPort, TViews::On, &tViews));
    uint32_t dwId = 0;
    for (const std::string &s : asPkt) {
        tagRawData t{};
        t.pData = const_cast<uint8_t *>(abyClip.data() + atoll(Field(s, "pos").c_str()));
        t.dwDataSize = static_cast<uint32_t>(atoll(Field(s, "size").c_str()));
        t.byMediaType = RDX_MEDIA_H264;
        t.byFrameType = Field(s, "flags").find('K') != std::string::npos ? 0 : 1;
        t.dwFrameID = ++dwId;
        t.dwTimeStamp = dwId * 40;
        t.byFrameRate = 25;
        t.wWidth = kW;
        t.wHeight = kH;
        ASSERT_EQ(1, PLAYVX_InputVideoData(nPort, &t)) << dwId;
    }
    // The decoder keeps its last picture until the stream stops.
    for (int i = 0; i < 6000 && tPictures.Count() + 1 < kMoving + kStill; ++i) {
        usleep(10000);
    }
    ASSERT_GE(tPictures.Count() + 1, kMoving + kStill);
    // Shown once the views stop coming.
    for (int i = 0, nSame = 0, nLast = -1; i < 200 && nSame < 3; ++i) {
        usleep(100000);
        const int n = tViews.Least(4);
        nSame = n == nLast && n > 0 ? nSame + 1 : 0;
        nLast = n;
    }
    ASSERT_GE(tViews.Least(4), 2) << "views of several pictures";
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
    std::vector<std::vector<uint8_t>> avRef(4);
    for (int i = 0; i < 4; ++i) {
        const std::string sRef = sDir + "/ref" + std::to_string(i) + ".rgb";
        ASSERT_EQ("", RunTool("ffmpeg -v error -y -i '" + sClip + "' -vf 'select=eq(n\\," +
                              std::to_string(kMoving + kStill - 1) + "),crop=960:540:" + std::to_string(i % 2 * 960) +
                              ":" + std::to_string(i / 2 * 540) + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" +
                              sRef + "' 2>&1"));
        const std::string sRgb = rendertest::ReadFile(sRef);
        avRef[i].assign(sRgb.begin(), sRgb.end());
        ASSERT_EQ(atShot[i].vRgb.size(), avRef[i].size()) << i;
        const double d = rendertest::Psnr(atShot[i].vRgb, avRef[i]);
        std::cout << "view " << i << " PSNR " << d << " dB\n";
        EXPECT_GE(d, 30.0) << "view " << i;
    }

    // Without a main view the outlines of views 1..3 go into view 0: a corner
    // (x, y) in 1/10000 lands at column 960x/10000 - 1 and row 540y/10000 - 1,
    // each at least 0 and at most the size less 2; where corners of two views
    // meet, the later view's colour stays.
    const struct {
        int x, y, nView;
    } atCorner[] = {
        {479, 0, 1}, {958, 0, 1}, {0, 269, 2}, {0, 538, 2},
        {479, 269, 3}, {958, 269, 3}, {479, 538, 3}, {958, 538, 3},
    };
    const int anYuv[4][3] = {{0, 0, 0}, {75, 85, 255}, {150, 41, 18}, {29, 255, 107}};
    int anColour[4][3];
    for (int k = 1; k < 4; ++k) {
        YuvToRgb(anYuv[k][0], anYuv[k][1], anYuv[k][2], anColour[k]);
    }
    for (const auto &c : atCorner) {
        const size_t nAt = (static_cast<size_t>(c.y) * 960 + c.x) * 3;
        const uint8_t *pShot = &atShot[0].vRgb[nAt];
        const int anPicture[3] = {avRef[0][nAt], avRef[0][nAt + 1], avRef[0][nAt + 2]};
        // The mark is nearer its view's colour than to the picture or the other colours.
        int nNearest = 0;
        int nBest = Distance(pShot, anPicture);
        for (int k = 1; k < 4; ++k) {
            const int d = Distance(pShot, anColour[k]);
            if (d < nBest) {
                nBest = d;
                nNearest = k;
            }
        }
        EXPECT_EQ(c.nView, nNearest) << "at " << c.x << "," << c.y << ": " << int(pShot[0]) << " " << int(pShot[1])
                                     << " " << int(pShot[2]);
    }
    RunTool("rm -rf '" + sDir + "'");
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
