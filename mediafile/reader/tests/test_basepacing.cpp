// Paced delivery: which frames go out in which pass of the file timer, by
// the fake clock; then the same against the monotonic clock.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "scripted_reader.h"
#include "timer/vxmtimermgr.h"
#include "timer_fixture.h"

namespace {

class PacingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pMgr.reset(new CVxmTimerMgr());
        m_pMgr->SetTickSource(TFakeClock::Tick, &m_tClock);
        ASSERT_TRUE(m_pMgr->Create());
        m_tLog.pMgr = m_pMgr.get();
    }
    std::unique_ptr<CScriptedReader> NewReader(std::vector<u32> adw)
    {
        std::unique_ptr<CScriptedReader> p(new CScriptedReader(m_pMgr.get(), std::move(adw)));
        p->SetFrameCallback(&m_tLog, TDeliveryLog::Callback);
        return p;
    }
    // Runs the timer passes in fake time, jumping the clock to each due time.
    void Drive(u32 dwUntil = 100000)
    {
        for (int n = 0; n < 10000; n++) {
            while (TimerSockWait(m_pMgr->GetControlSocket(), 0) == 1) {
                m_pMgr->Poll(); // takes the posted commands
            }
            u32 dwWait = m_pMgr->GetWaitMs();
            if (dwWait == ULX_WAIT_FOREVER || m_pMgr->Elapsed() + dwWait > dwUntil) {
                return;
            }
            m_tClock.dwNow += dwWait;
            m_pMgr->Poll();
        }
    }
    // (time stamp, tick) of each delivery; the final end-of-file call as time 0xFFFFFFFF.
    std::vector<std::pair<u32, u32>> Seen()
    {
        std::vector<std::pair<u32, u32>> at;
        for (const TDelivery &t : m_tLog.Take()) {
            at.push_back({t.dwState == VXM_PLAY_RUNNING ? t.dwTime : 0xFFFFFFFFu, t.dwTick});
        }
        return at;
    }

    TFakeClock m_tClock;
    std::unique_ptr<CVxmTimerMgr> m_pMgr;
    TDeliveryLog m_tLog;
};

const u32 END = 0xFFFFFFFFu;

TEST_F(PacingTest, FramesDueWithinFiveMsGoOutInOnePass)
{
    auto p = NewReader({0, 3, 6, 11, 20});
    ASSERT_EQ(MF_OK, p->Start(0, TRUE, FALSE));
    Drive();
    std::vector<std::pair<u32, u32>> atWant = {{0, 0}, {3, 0}, {6, 6}, {11, 6}, {20, 20}, {END, 20}};
    EXPECT_EQ(atWant, Seen());
    EXPECT_EQ(VXM_PLAY_END, p->GetPlayState());
}

TEST_F(PacingTest, ALowerTimeStampGoesOutAtOnce)
{
    auto p = NewReader({0, 100, 50, 200});
    ASSERT_EQ(MF_OK, p->Start(0, TRUE, FALSE));
    Drive();
    std::vector<std::pair<u32, u32>> atWant = {{0, 0}, {100, 100}, {50, 100}, {200, 200}, {END, 200}};
    EXPECT_EQ(atWant, Seen());
}

TEST_F(PacingTest, RateModesScaleTheSleeps)
{
    struct {
        u32 dwMode, dwFactor;
        std::vector<u32> adwTicks; // of the frames at 0, 100, 300
    } atCase[] = {
        {0, 1, {0, 100, 300}},
        {1, 2, {0, 50, 150}},
        {1, 3, {0, 33, 100}},
        {2, 2, {0, 200, 600}},
        {3, 2, {0, 0, 0}},
    };
    for (const auto &t : atCase) {
        m_tLog.Take();
        m_tLog.at.clear();
        m_tClock.dwNow = 5000;
        m_pMgr->SetTickSource(TFakeClock::Tick, &m_tClock);
        auto p = NewReader({0, 100, 300});
        p->SetPlayRate(t.dwMode, t.dwFactor);
        ASSERT_EQ(MF_OK, p->Start(0, TRUE, FALSE));
        Drive();
        std::vector<u32> adw;
        for (auto &tSeen : Seen()) {
            if (tSeen.first != END) {
                adw.push_back(tSeen.second);
            }
        }
        EXPECT_EQ(t.adwTicks, adw) << "mode " << t.dwMode << " factor " << t.dwFactor;
    }
}

TEST_F(PacingTest, PauseResumeAndARateChangeRestartThePacing)
{
    auto p = NewReader({1000, 1100, 1200, 1300});
    ASSERT_EQ(MF_OK, p->Start(0, TRUE, FALSE));
    Drive(150); // 1000 at 0, 1100 at 100
    p->Pause();
    Drive(); // nothing while paused
    m_tClock.dwNow += 5000;
    p->Resume(); // the next frame at once, the one after 100 ms later
    Drive();
    auto at = Seen();
    ASSERT_EQ(5u, at.size());
    EXPECT_EQ(1100u, at[1].first);
    EXPECT_EQ(1200u, at[2].first);
    EXPECT_EQ(at[2].second + 100, at[3].second);
    EXPECT_EQ(END, at[4].first);
}

TEST_F(PacingTest, DeliveryFailuresAndTheFinalCallback)
{
    // A failing frame read ends the pass quietly: state stays 1, nothing pending.
    auto p = NewReader({0, 10, 20});
    p->m_nFailDataAt = 1;
    ASSERT_EQ(MF_OK, p->Start(0, TRUE, FALSE));
    Drive();
    EXPECT_EQ(1u, m_tLog.Take().size());
    EXPECT_EQ(VXM_PLAY_RUNNING, p->GetPlayState());
    EXPECT_EQ(0u, m_pMgr->GetLiveCount());

    // A failing time read tells the callback with state 0.
    m_tLog.at.clear();
    auto q = NewReader({0, 10, 20});
    q->m_nFailTimeAt = 2;
    ASSERT_EQ(MF_OK, q->Start(0, TRUE, FALSE));
    Drive();
    auto at = m_tLog.Take();
    ASSERT_EQ(3u, at.size());
    EXPECT_EQ(0u, at[2].dwState);
    EXPECT_EQ(1u, at[2].dwFrameId); // with the last frame's record
}

TEST(PacingThreadTest, RealTimeFramesFollowTheirTimeStamps)
{
    CVxmTimerMgr tMgr;
    ASSERT_TRUE(tMgr.Create());
    ASSERT_TRUE(tMgr.StartThread());
    struct TStamps {
        std::mutex tLock;
        std::vector<std::chrono::steady_clock::time_point> at;
        static void Callback(void *pUser, u32 dwState, u32, TFrameData *)
        {
            TStamps *pt = static_cast<TStamps *>(pUser);
            if (dwState == VXM_PLAY_RUNNING) {
                std::lock_guard<std::mutex> t(pt->tLock);
                pt->at.push_back(std::chrono::steady_clock::now());
            }
        }
    };
    std::vector<u32> adw;
    for (u32 i = 0; i < 10; i++) {
        adw.push_back(5000 + i * 40);
    }
    for (u32 dwFactor : {1u, 2u}) {
        TStamps tStamps;
        CScriptedReader tReader(&tMgr, adw);
        tReader.SetFrameCallback(&tStamps, TStamps::Callback);
        tReader.SetPlayRate(1, dwFactor);
        // Pacing counts from the start: a first delivery that a busy machine
        // delays is caught up with, so the span is measured from there.
        auto tStart = std::chrono::steady_clock::now();
        ASSERT_EQ(MF_OK, tReader.Start(0, TRUE, FALSE));
        for (int i = 0; i < 1000 && tReader.GetPlayState() == VXM_PLAY_RUNNING; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(VXM_PLAY_END, tReader.GetPlayState());
        std::lock_guard<std::mutex> t(tStamps.tLock);
        ASSERT_EQ(10u, tStamps.at.size());
        auto nMs = std::chrono::duration_cast<std::chrono::milliseconds>(tStamps.at.back() - tStart).count();
        u32 dwWant = 360 / dwFactor;
        EXPECT_GE(nMs, (long)dwWant - 10) << "factor " << dwFactor;
        EXPECT_LT(nMs, (long)dwWant + 400) << "factor " << dwFactor;
    }
    tMgr.StopThread(5000);
}

// Close from another thread while frames are being delivered: when it
// returns no delivery of the reader runs, so the reader can go.
TEST(PacingThreadTest, CloseDuringDeliveryLeavesNothingRunning)
{
    CVxmTimerMgr tMgr;
    ASSERT_TRUE(tMgr.Create());
    ASSERT_TRUE(tMgr.StartThread());
    struct TCount {
        std::atomic<u32> dwCalls{0};
        static void Callback(void *pUser, u32, u32, TFrameData *)
        {
            static_cast<TCount *>(pUser)->dwCalls++;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    };
    std::vector<u32> adw;
    for (u32 i = 0; i < 100000; i++) {
        adw.push_back(i / 8 * 6); // passes of several frames, timers of 6 ms between them
    }
    for (int nRound = 0; nRound < 15; nRound++) {
        TCount tCount;
        std::unique_ptr<CScriptedReader> p(new CScriptedReader(&tMgr, adw));
        p->SetFrameCallback(&tCount, TCount::Callback);
        ASSERT_EQ(MF_OK, p->Start(0, TRUE, FALSE));
        while (tCount.dwCalls < (u32)(5 + nRound * 3)) {
            std::this_thread::yield();
        }
        if (nRound % 2) {
            p->Close();
        } else {
            p->Stop();
        }
        u32 dwAtClose = tCount.dwCalls;
        p.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(dwAtClose, tCount.dwCalls.load()) << nRound;
    }
    EXPECT_EQ(0u, tMgr.GetLiveCount());
    tMgr.StopThread(5000);
}

} // namespace
