// A program stream through a port that shows it in a window on a real X
// server (under xvfb-run, Mesa's software GL): every picture reaches the YUV
// callback as ffmpeg decodes it, and the window's last picture is the last
// one decoded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "core/proxy/vxdevproxy.h"
#include "proxystream.h"
#include "rdxdllmanage.h"
#include "vdfixture.h"
#include "video/player/vxvpapi.h"
#include "video/render/tests/x11fixture.h"

namespace {
class ProxyWindow : public VDModule {
protected:
    void SetUp() override
    {
        // Mesa's driver stays loaded to the end, so that the leak checker
        // still sees the memory its globals hold.
        for (const char *szLib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
            dlopen(szLib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        }
        VDModule::SetUp();
        ASSERT_EQ(0, VXVP_Startup());
    }
    void TearDown() override
    {
        VXVP_Cleanup();
        VDModule::TearDown();
    }
};

TEST_F(ProxyWindow, WindowShowsTheLastPictureDecoded)
{
    TStreamClip tClip;
    MakeStreamClip(kH264Stream, &tClip);
    if (HasFatalFailure()) {
        return;
    }
    rendertest::CTestWindow tWindow(0, 0, 320, 240);
    ASSERT_TRUE(tWindow.Ok());
    void *h = dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, h) << dlerror();
    Dll_StartUp(h);
    TYuvPictures tGot;
    rendertest::TShot tShot;
    size_t nShown = 0;
    {
        CVXDevProxy tProxy(0);
        IDevProxy *p = &tProxy;
        p->SetPort(5);
        ASSERT_NE(-1, tProxy.PlayerPort());
        ASSERT_EQ(1, p->SetYUVDataCallback(reinterpret_cast<RDX_CALLBACK>(TYuvPictures::OnPicture), &tGot, 0));
        ASSERT_EQ(1, p->OpenStream(nullptr, 0, 8 * 1024 * 1024));
        ASSERT_EQ(0, VXVD_SetRenderMode(tProxy.DecodePort(), 0));
        ASSERT_EQ(1, p->PlayWndStart(tWindow.Wnd()));
        FeedStream(p, tClip.abyPs);
        WaitForPictures(tGot, tClip.asMd5.size());
        // Drawn once the player's count stops moving.
        int nLast = -1;
        for (int i = 0, nSame = 0; i < 100 && nSame < 3; ++i) {
            usleep(100000);
            const int nPlayed = p->GetPlayedFrames();
            nSame = nPlayed == nLast && nPlayed > 0 ? nSame + 1 : 0;
            nLast = nPlayed;
        }
        EXPECT_EQ(1, tProxy.PlayerOpened());
        nShown = tGot.Count();
        tShot = rendertest::Screenshot(tWindow.Wnd(), "proxy_stream_last_picture", 320, 240);
        ASSERT_EQ(1, p->StopStream());
    }
    Dll_CleanUp();
    (void)h;

    ASSERT_GE(nShown, 1u);
    const std::string sRef = tClip.sDir + "/ref.rgb";
    ASSERT_EQ("", RunTool("ffmpeg -v error -y -i '" + tClip.sEs + "' -vf 'select=eq(n\\," + std::to_string(nShown - 1) +
                          ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + sRef + "' 2>&1"));
    const std::string sRgb = rendertest::ReadFile(sRef);
    const std::vector<uint8_t> abyRef(sRgb.begin(), sRgb.end());
    ASSERT_EQ(tShot.vRgb.size(), abyRef.size());
    EXPECT_GE(rendertest::Psnr(tShot.vRgb, abyRef), 35.0) << "picture " << nShown - 1;

    std::lock_guard<std::mutex> g(tGot.tLock);
    ASSERT_EQ(tClip.asMd5.size(), tGot.asMd5.size());
    for (size_t i = 0; i < tClip.asMd5.size(); ++i) {
        EXPECT_EQ(tClip.asMd5[i], tGot.asMd5[i]) << "picture " << i;
    }
}
}  // namespace
