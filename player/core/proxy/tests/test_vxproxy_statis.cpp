// A port on the engine's modules fed single frames: its statistics count
// them, and its compressed-video dump keeps them with their sizes and headers.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "audio/decode/vxadapi.h"
#include "core/api/rdxsettings.h"
#include "core/proxy/vxdevproxy.h"
#include "proxystream.h"
#include "rdxdllmanage.h"
#include "rdxstatis.h"
#include "vdfixture.h"
#include "video/player/vxvpapi.h"

namespace {
// Sends one H.264 clip, packet by packet, through a port and checks two records of it: the decoder
// statistics, read while the port is still open, and the dump files, read after the port is gone.
// The fixture starts VXVP and VXAD after the base class's set-up and cleans them up in reverse
// order before its tear-down. The dump has to be switched on before the first frame goes in,
// because the checks expect one entry for each probed packet.
class ProxyStatis : public VDModule {
protected:
    void SetUp() override
    {
        VDModule::SetUp();
        ASSERT_EQ(0, VXVP_Startup());
        ASSERT_EQ(0, VXAD_Startup(VXAD_MODE_DIRECT));
    }
    void TearDown() override
    {
        VXAD_Cleanup();
        VXVP_Cleanup();
        VDModule::TearDown();
    }
};

// Gives -1 when stat fails, so a missing dump file can't match an expected size, not even an
// expected size of 0.
long FileSize(const std::string &s)
{
    struct stat st;
    return stat(s.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

TEST_F(ProxyStatis, FedFramesAreCountedAndDumped)
{
    TStreamClip tClip;
    MakeStreamClip(kH264Stream, &tClip);
    // A fatal assertion inside a helper returns from the helper alone, so the test has to look for
    // it and leave by itself.
    if (HasFatalFailure()) {
        return;
    }
    std::ifstream tIn(tClip.sEs, std::ios::binary);
    const std::vector<uint8_t> abyEs((std::istreambuf_iterator<char>(tIn)), std::istreambuf_iterator<char>());
    const std::vector<TEsPacket> atPackets = ProbePackets(tClip.sEs);
    ASSERT_FALSE(atPackets.empty());
    char achDir[] = "/tmp/rdxstatisXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achDir));
    RdxSetDebugDir(achDir);
    void *h = dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, h) << dlerror();
    Dll_StartUp(h);
    // Declared outside the block so that it outlives the port, which is given its address for the
    // callback. The block also destroys the port before Dll_CleanUp runs.
    TYuvPictures tGot;
    {
        CVXDevProxy tProxy(0);
        IDevProxy *p = &tProxy;
        p->SetPort(8);
        ASSERT_NE(-1, tProxy.AudioDecodePort());
        ASSERT_EQ(1, p->SetYUVDataCallback(reinterpret_cast<RDX_CALLBACK>(TYuvPictures::OnPicture), &tGot, 0));
        ASSERT_EQ(1, p->OpenStream(nullptr, 0, 8 * 1024 * 1024));
        ASSERT_EQ(0, VXVD_SetRenderMode(tProxy.DecodePort(), 0));
        ASSERT_EQ(1, p->PlayWndStart(0));
        ASSERT_EQ(0, tProxy.SwitchDump(RDX_DUMP_VIDEO_IN, "vin", 1, 0, 1000));
        ASSERT_NO_FATAL_FAILURE(FeedFrames(p, abyEs, atPackets, false));
        WaitForPictures(tGot, atPackets.size());
        PLAYVX_DEC_STATIS_EX t = {};
        t.dwSize = PLAYVX_STATIS_EX_SIZE;
        ASSERT_EQ(1, p->GetDecoderStatisEx(&t));
        EXPECT_EQ(96u, t.dwSize);
        EXPECT_EQ(atPackets.size(), t.dwVideoRecvFrame);
        EXPECT_EQ(0u, t.dwVideoLoseFrame);
        // Without a window the player has no renderer to name: the record says 0.
        int nMode = 0;
        tProxy.GetDrawMode(&nMode);
        EXPECT_EQ(static_cast<uint32_t>(nMode), t.dwDrawMode);
        int nSync = -1;
        ASSERT_EQ(1, tProxy.GetVerticalSync(static_cast<int>(t.dwCodecKind), &nSync));
        EXPECT_EQ(static_cast<uint32_t>(nSync), t.dwVerticalSync);
        ASSERT_EQ(0, tProxy.SwitchDump(RDX_DUMP_VIDEO_IN, nullptr, 0, 0, 0));
        ASSERT_EQ(1, p->StopStream());
    }
    Dll_CleanUp();
    (void)h;
    RdxSetDebugDir(nullptr);
    const std::string sBase = std::string(achDir) + "/vin";
    std::ifstream tSizes(sBase + ".txt");
    long nSum = 0;
    size_t nLines = 0;
    // The .txt file holds one size per frame. Two frames of 700 and 300 bytes would need two
    // lines, a .dat of 1000 bytes and an .info of 2 * 56 = 112 bytes.
    for (long n; tSizes >> n;) {
        nSum += n;
        nLines++;
    }
    EXPECT_EQ(atPackets.size(), nLines);
    EXPECT_EQ(nSum, FileSize(sBase + ".dat"));
    EXPECT_EQ(static_cast<long>(56 * atPackets.size()), FileSize(sBase + ".info"));
    EXPECT_EQ(0, system((std::string("rm -rf ") + achDir).c_str()));
}
}  // namespace
