// A whole program stream through a port on the engine's own decode module:
// the port takes the stream in 4 KB blocks with sequence numbers, and the YUV
// callback's pictures equal ffmpeg's decoding of the elementary stream, in
// number and content. The pictures are handed over as decoded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "core/proxy/vxdevproxy.h"
#include "proxystream.h"
#include "rdxdllmanage.h"
#include "vdfixture.h"

namespace {
class ProxyStream : public VDModule, public testing::WithParamInterface<TStreamCase> {};

TEST_P(ProxyStream, YuvCallbackPicturesEqualFfmpegs)
{
    TStreamClip tClip;
    MakeStreamClip(GetParam(), &tClip);
    if (HasFatalFailure()) {
        return;
    }
    void *h = dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, h) << dlerror();
    Dll_StartUp(h);
    TYuvPictures tGot;
    {
        CVXDevProxy tProxy(0);
        IDevProxy *p = &tProxy;
        p->SetPort(4);
        ASSERT_EQ(1, p->SetYUVDataCallback(reinterpret_cast<RDX_CALLBACK>(TYuvPictures::OnPicture), &tGot, 0));
        ASSERT_EQ(1, p->OpenStream(nullptr, 0, 8 * 1024 * 1024));
        // A live stream's pacing would drop pictures to catch up with a
        // stream that arrives all at once.
        ASSERT_EQ(0, VXVD_SetRenderMode(tProxy.DecodePort(), 0));
        ASSERT_EQ(1, p->PlayWndStart(0));
        FeedStream(p, tClip.abyPs);
        WaitForPictures(tGot, tClip.asMd5.size());
        ASSERT_EQ(1, p->StopStream());
    }
    Dll_CleanUp();
    (void)h;

    std::lock_guard<std::mutex> g(tGot.tLock);
    ASSERT_EQ(tClip.asMd5.size(), tGot.asMd5.size());
    for (size_t i = 0; i < tClip.asMd5.size(); ++i) {
        EXPECT_EQ(tClip.asMd5[i], tGot.asMd5[i]) << "picture " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, ProxyStream, testing::Values(kH264Stream, kH265Stream),
                         [](const testing::TestParamInfo<TStreamCase> &i) { return std::string(i.param.szName); });
}  // namespace
