// The play-port object on the engine's own decode and player modules: a real
// decode stream with its codec thread and a player slot are made, driven and
// given back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/proxy/vxdevproxy.h"
#include "proctally.h"
#include "vdfixture.h"
#include "video/player/vxvpapi.h"

namespace {
class DevProxyOnModules : public VDModule {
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

TEST_F(DevProxyOnModules, DrivesItsDecodeStreamFromOpenToTeardown)
{
    std::unique_ptr<CVXDevProxy> pProxy(new CVXDevProxy(0));
    IDevProxy *p = pProxy.get();
    p->SetPort(3);
    const int nVd = pProxy->DecodePort();
    ASSERT_NE(-1, nVd);
    CVDStream *ps = VXVD_StreamAt(nVd);
    ASSERT_NE(nullptr, ps);
    EXPECT_EQ(VD_STATUS_CREATED, ps->GetStatus());
    EXPECT_TRUE(ps->HasCodecThread());
    const int nVp = pProxy->PlayerPort();
    ASSERT_NE(-1, nVp);
    // The audio modules are not started: no audio stage, and no audio delay.
    EXPECT_EQ(-1, pProxy->AudioDecodePort());
    EXPECT_EQ(-1, pProxy->AudioPlayPort(0));

    ASSERT_EQ(1, p->SetDecodeDelay(300, 0, 200, 560));
    int nVideo = -1;
    int nAudio = -1;
    ASSERT_EQ(1, pProxy->GetDecodeDelay(&nVideo, &nAudio));
    EXPECT_EQ(300, nVideo);
    EXPECT_EQ(0, nAudio);
    // The stream refuses a delay above its limit, and the proxy passes its code on.
    EXPECT_EQ(0, p->SetDecodeDelay(1201, 0, -1, 0));
    EXPECT_EQ(1, p->GetLastError());

    ASSERT_EQ(1, p->SetStreamMode(1));
    ASSERT_EQ(1, p->OpenStream(nullptr, 0, 52427));
    EXPECT_EQ(1, ps->GetStreamMode());
    EXPECT_EQ(1, ps->GetRenderMode());
    ASSERT_EQ(1, p->PlayWndStart(0));
    // Nothing was shown yet.
    EXPECT_EQ(0, p->GetPlayedFrames());
    EXPECT_EQ(0, p->GetPlayTime());
    EXPECT_EQ(0, p->GetLastError());
    ASSERT_EQ(1, p->PlayWndStop());
    ASSERT_EQ(1, p->StopStream());

    pProxy.reset();
    EXPECT_EQ(VD_STATUS_CLOSED, ps->GetStatus());
    EXPECT_FALSE(ps->HasCodecThread());
    // The player slot was given back: the next one made takes it again.
    int nNext = -1;
    ASSERT_EQ(0, VXVP_Create(&nNext));
    EXPECT_EQ(nVp, nNext);
    VXVP_Delete(nNext);
}

// Without the player module the proxy is made without a player, and the
// player's queries answer 32.
TEST_F(DevProxyOnModules, WithoutThePlayerModuleThereIsNoPlayer)
{
    VXVP_Cleanup();
    CVXDevProxy tProxy(0);
    IDevProxy *p = &tProxy;
    EXPECT_EQ(-1, tProxy.PlayerPort());
    EXPECT_NE(-1, tProxy.DecodePort());
    EXPECT_EQ(-1, p->GetPlayedFrames());
    EXPECT_EQ(32, p->GetLastError());
    EXPECT_EQ(0, p->GetCurrentFrameRate());
    EXPECT_EQ(32, p->GetLastError());
}
}  // namespace

namespace {
// The codec thread of a proxy's decode stream.
uint32_t CodecThreadOf(const CVXDevProxy &t) { return VXVD_StreamAt(t.DecodePort())->GetCodecThreadId(); }

// Every cycle makes and ends a codec thread and a player slot: none may stay.
TEST_F(DevProxyOnModules, ManyLifeCyclesLeaveNoThreadOrDescriptor)
{
    // One warm-up cycle, so that threads made once per process (the log's) count in the baseline.
    std::unique_ptr<CVXDevProxy> pFirst(new CVXDevProxy(0));
    const uint32_t dwFirstThread = CodecThreadOf(*pFirst);
    pFirst.reset();
    ASSERT_TRUE(ProcTaskGone(dwFirstThread));
    const int nTasks = ProcEntries("/proc/self/task");
    const int nFds = ProcEntries("/proc/self/fd");
    std::vector<uint32_t> adwCodecThread;
    for (int i = 0; i < 50; i++) {
        std::unique_ptr<CVXDevProxy> pProxy(new CVXDevProxy(0));
        adwCodecThread.push_back(CodecThreadOf(*pProxy));
        IDevProxy *p = pProxy.get();
        p->SetPort(i % 256);
        ASSERT_EQ(1, p->OpenStream(nullptr, 0, 1 << 20));
        ASSERT_EQ(1, p->PlayWndStart(0x4200001));
        ASSERT_EQ(1, p->PlayWndStop());
        ASSERT_EQ(1, p->StopStream());
    }
    for (uint32_t dwTid : adwCodecThread) {
        ASSERT_TRUE(ProcTaskGone(dwTid)) << "codec thread " << dwTid;
    }
    EXPECT_EQ(nTasks, ProcEntries("/proc/self/task"));
    EXPECT_EQ(nFds, ProcEntries("/proc/self/fd"));
}
}  // namespace
