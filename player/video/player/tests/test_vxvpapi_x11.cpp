// The video player module on a real X server (under xvfb-run) with Mesa's
// software GL: a player with two display buffers queues its frames, and only
// the module's render thread, woken by the video timer, draws them.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "core/ulxinit.h"
#include "video/player/vpmgr.h"
#include "video/player/vxvpapi.h"
#include "video/render/tests/x11fixture.h"

using namespace rendertest;

namespace {
bool WaitUntil(const std::function<bool()> &fn)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fn()) {
        if (std::chrono::steady_clock::now() > tEnd) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class VideoPlayerModuleX11 : public testing::Test {
protected:
    void SetUp() override
    {
        // Mesa's driver stays loaded to the end, so that the leak checker
        // still sees the memory its globals hold.
        for (const char *szLib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
            dlopen(szLib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        }
        g_dwUlxQuitPauseMs = 0;
        ASSERT_EQ(VXVP_OK, VXVP_Startup());
    }
    void TearDown() override { VXVP_Cleanup(); }
};
}  // namespace

TEST_F(VideoPlayerModuleX11, TheRenderThreadDrawsQueuedFramesOnTicks)
{
    CTestWindow window(0, 0, 320, 180);
    ASSERT_TRUE(window.Ok());
    int n = -1;
    ASSERT_EQ(VXVP_OK, VXVP_Create(&n));
    ASSERT_EQ(VXVP_OK, VXVP_SetDisplayBuf(n, 2));
    ASSERT_EQ(VXVP_OK, VXVP_Open(n, window.Wnd(), 320, 180));
    int nMode = -1;
    ASSERT_EQ(VXVP_OK, VXVP_GetDrawMode(n, &nMode));
    ASSERT_EQ(VXVP_DRAW_D3D, nMode);

    TVPThreadInfo *pt = g_cVPMgr.ThreadInfo(n);
    const int nEmptyBefore = pt->nEmptyRender.load();
    TFrame frame = I420Halves(320, 180, 235, 16);
    frame.tInfo.wFrameRate = 25;
    ASSERT_EQ(VXVP_OK, VXVP_InputVideoData(n, &frame.tInfo, 0));
    // Drawn by a tick, after which the next tick finds the queue empty.
    ASSERT_TRUE(WaitUntil([&] { return pt->nEmptyRender.load() > nEmptyBefore; }));
    EXPECT_EQ(0, pt->nState.load());
    const TShot shot = Screenshot(window.Wnd(), "vxvp_render_thread", 320, 180);
    ASSERT_FALSE(shot.vRgb.empty());
    EXPECT_TRUE(Near(shot.At(160, 20), TRgb{255, 255, 255}, 4));
    EXPECT_TRUE(Near(shot.At(160, 160), TRgb{0, 0, 0}, 4));

    // Closed, the thread stays idle and draws nothing more.
    ASSERT_EQ(VXVP_OK, VXVP_Close(n));
    EXPECT_TRUE(WaitUntil([&] { return pt->nState.load() == 1; }));
    EXPECT_NE(0u, VPRenderThreadId(n));
}
