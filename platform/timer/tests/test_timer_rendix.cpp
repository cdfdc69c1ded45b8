// The timers of the player engine's copy: the pool that start-up makes, the
// 3 ms loop, the index of queued blocks, the pending list of an instance whose
// queue is full, its show text, and the commands it does not have.
#include <string.h>

#include <atomic>
#include <regex>
#include <string>

#include "app_fixture.h"
#include "core/ulxinit.h"
#include "timer/ulxtimer.h"
#include "ulx/ulxcmd.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxlogtap.h"
#include "ulx/ulxnode.h"

using namespace apptest;

namespace {
const u16 kRdxApp = 72;
std::atomic<u32> g_dwRdxTick{0};

u32 RdxFakeTick(void *)
{
    return g_dwRdxTick.load();
}

class RendixTimerTest : public CUlxFixture {
protected:
    void SetUp() override
    {
        CUlxFixture::SetUp();
        g_dwRdxTick = UlxOsTick32();
        UlxOsSetTickSource(RdxFakeTick, nullptr);
        ASSERT_EQ(TimerModuleStart(FALSE), 0);
    }
    void TearDown() override
    {
        Rec().Open();
        CUlxFixture::TearDown();
        UlxTimerQuit();
        TimerModuleShutdown();
        UlxOsSetTickSource(nullptr, nullptr);
    }
    void Pass(u32 dwAdvance)
    {
        g_dwRdxTick += dwAdvance;
        TimerTaskPass();
    }
};
}  // namespace

TEST_F(RendixTimerTest, IndexTracksAtMostTwoHundredFiftyFiveBlocks)
{
    for (u16 i = 0; i < 300; i++) {
        ASSERT_NE(nullptr, SetQueTimer(kRdxApp, 1, i, 100000));
    }
    EXPECT_EQ(255u, TimerIndexCount());
    for (u16 i = 0; i < 50; i++) {
        KillQueTimer(kRdxApp, 1, i);
    }
    EXPECT_EQ(205u, TimerIndexCount());
    ASSERT_NE(nullptr, SetAbsQueTimer(kRdxApp, 2, 1, 4102444800));  // absolute timers count too
    EXPECT_EQ(206u, TimerIndexCount());
    EXPECT_TRUE(KillAbsQueTimer(kRdxApp, 2, 1));
    EXPECT_EQ(205u, TimerIndexCount());
}

TEST_F(RendixTimerTest, UndeliveredExpiryIsPendingUntilItGetsThrough)
{
    CTestApp3 *pFull = NewApp<CTestApp3>("full", kRdxApp + 1, 100, 1);
    ASSERT_NE(pFull, nullptr);
    ASSERT_EQ(UlxPost(ULX_MAKEID(kRdxApp + 1, 1), kEvBlock, nullptr, 0, 0, 0, 0), 0);
    ASSERT_TRUE(WaitProcessed(*pFull, 1));  // the task waits at the gate now
    ASSERT_EQ(UlxPost(ULX_MAKEID(kRdxApp + 1, 1), kEvOther, nullptr, 0, 0, 0, 0), 0);  // queue now full
    CInstance *pIns = pFull->GetInstance(2);
    ASSERT_EQ(pIns->SetTimer(9, 0), 0);
    ASSERT_EQ(pIns->SetTimer(10, 0), 0);
    for (int i = 0; i < 5; i++) {
        Pass(100);
    }
    TTimerCounters t;
    TimerGetCounters(&t);
    EXPECT_GE(t.dwReorder, 2u);
    EXPECT_EQ(2u, pIns->PendingTimerCount());  // each number once, however often it failed

    // One message fits at a time: each pass delivers what the queue can take.
    Rec().Open();
    for (int n = 0; n < 50 && pIns->PendingTimerCount() > 0; n++) {
        for (int i = 0; i < 400 && pFull->WaitingCount() > 0; i++) {
            UlxOsSleep(5);
        }
        Pass(100);
    }
    EXPECT_EQ(0u, pIns->PendingTimerCount());
}

TEST(RendixTimerCommands, NoFullShowNoDebugSwitch)
{
    UlxCmdRegisterPlatform();
    EXPECT_NE(nullptr, UlxCmdFind(nullptr, "UlxTimerShow"));
    EXPECT_EQ(nullptr, UlxCmdFind(nullptr, "TimerShowAll"));
    EXPECT_EQ(nullptr, UlxCmdFind(nullptr, "UlxTimerDebug"));
}

// Start-up makes the block pool and quit destroys it; in between the task
// loops every 3 ms (a 20 ms loop would make a third of the loops asked here).
TEST(RendixTimerTask, PoolFromStartUpAndThreeMillisecondLoopRealTime)
{
    g_dwUlxQuitPauseMs = 0;
    ASSERT_TRUE(UlxInit(FALSE, 0, "RDXTIMER", 512, 1024));
    EXPECT_EQ(static_cast<u32>(TIMERMODULE_RUNNING), TimerModuleState());
    const u32 dwBefore = TimerLoopCount();
    UlxOsSleep(900);
    const u32 dwLoops = TimerLoopCount() - dwBefore;
    EXPECT_GE(dwLoops, 90u) << dwLoops;
    ASSERT_NE(nullptr, SetQueTimer(kRdxApp, 1, 1, 100000));
    {
        ASSERT_TRUE(UlxLogWaitIdle(5000));
        CUlxScreenTap tTap;
        tTap.Text();
        UlxTimerShow();
        const std::string s = tTap.Text();
        EXPECT_NE(std::string::npos, s.find(" \ntotal free timer ")) << s;
        EXPECT_EQ(std::string::npos, s.find("no callback")) << s;
    }
    UlxQuit();
    EXPECT_EQ(static_cast<u32>(TIMERMODULE_STOPPED), TimerModuleState());
    EXPECT_EQ(0u, TimerFreeBlocks());  // the pool is gone
    ASSERT_TRUE(UlxInit(FALSE, 0, "RDXTIMER", 512, 1024));  // and a new start makes it again
    EXPECT_EQ(static_cast<u32>(TIMERMODULE_RUNNING), TimerModuleState());
    UlxQuit();
}

// The older copy's node show and dispatch texts.
TEST(RendixPlatformTexts, NodeShowAndDispatchEnd)
{
    g_dwUlxQuitPauseMs = 0;
    ASSERT_TRUE(UlxInit(FALSE, 0, "RDXNODE", 512, 1024));
    ASSERT_TRUE(UlxLogWaitIdle(5000));
    {
        CUlxScreenTap tTap;
        tTap.Text();
        UlxNodeShow();
        const std::string s = tTap.Text();
        // The dispatch task may raise the figure between the show and this read.
        EXPECT_TRUE(std::regex_search(s, std::regex("current max instance interval [0-9]+\nNode reg clean 0\n"))) << s;
        EXPECT_NE(std::string::npos, s.find("current max fdset size = 512\n")) << s;
    }
    testing::internal::CaptureStdout();
    UlxQuit();
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("DispatchTask exit\n"));
}
