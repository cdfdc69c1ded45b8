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
#include "video/player/vxvpapi.h"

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

namespace {
int g_nFileEnds = 0;
void OnStreamEnd(int, void *)
{
    ++g_nFileEnds;
}

// With the player module: a port without a player ends each picture's
// handling before its end-of-stream check.
class ProxyFrames : public VDModule {
protected:
    void SetUp() override
    {
        VDModule::SetUp();
        ASSERT_EQ(0, VXVP_Startup());
    }
    void TearDown() override
    {
        VXVP_Cleanup();
        VDModule::TearDown();
    }
};

// Single frames, the last one typed 0x81: it is decoded, the end-of-stream
// marker after it drains the decoder, every picture arrives without a stop,
// and the file-end callback comes once.
TEST_F(ProxyFrames, EndOfStreamFrameDrainsTheDecoderAndEndsOnce)
{
    TStreamClip tClip;
    MakeStreamClip(kH264Stream, &tClip);
    if (HasFatalFailure()) {
        return;
    }
    std::ifstream tIn(tClip.sEs, std::ios::binary);
    const std::vector<uint8_t> abyEs((std::istreambuf_iterator<char>(tIn)), std::istreambuf_iterator<char>());
    const std::vector<TEsPacket> atPackets = ProbePackets(tClip.sEs);
    ASSERT_EQ(tClip.asMd5.size(), atPackets.size());
    void *h = dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, h) << dlerror();
    Dll_StartUp(h);
    TYuvPictures tGot;
    g_nFileEnds = 0;
    {
        CVXDevProxy tProxy(0);
        IDevProxy *p = &tProxy;
        p->SetPort(6);
        ASSERT_NE(-1, tProxy.PlayerPort());
        ASSERT_EQ(1, p->SetYUVDataCallback(reinterpret_cast<RDX_CALLBACK>(TYuvPictures::OnPicture), &tGot, 0));
        ASSERT_EQ(1, p->SetFileEndCB(reinterpret_cast<RDX_CALLBACK>(OnStreamEnd), nullptr));
        ASSERT_EQ(1, p->OpenStream(nullptr, 0, 8 * 1024 * 1024));
        ASSERT_EQ(0, VXVD_SetRenderMode(tProxy.DecodePort(), 0));
        ASSERT_EQ(1, p->PlayWndStart(0));
        ASSERT_NO_FATAL_FAILURE(FeedFrames(p, abyEs, atPackets, true));
        for (int i = 0; i < 3000 && (tGot.Count() < tClip.asMd5.size() || g_nFileEnds == 0); ++i) {
            usleep(10000);
        }
        EXPECT_EQ(tClip.asMd5.size(), tGot.Count()) << "all pictures before the stop";
        EXPECT_EQ(1, g_nFileEnds);
        ASSERT_EQ(1, p->StopStream());
    }
    Dll_CleanUp();
    (void)h;
    EXPECT_EQ(1, g_nFileEnds);
    std::lock_guard<std::mutex> g(tGot.tLock);
    ASSERT_EQ(tClip.asMd5.size(), tGot.asMd5.size());
    for (size_t i = 0; i < tClip.asMd5.size(); ++i) {
        EXPECT_EQ(tClip.asMd5[i], tGot.asMd5[i]) << "picture " << i;
    }
}
}  // namespace
