// The scoped timer on an injected counter: when an object is active, the
// bound rules of the destructor (at least the upper bound) and of a lap
// (above it), and the rate window that advances in 5000 ms steps.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/util/rdxclock.h"
#include "logcapture.h"
#include "rdxfreq.h"
#include "rdxlog.h"

namespace {
int64_t g_llNowNs = 0;
int64_t FakeCounter()
{
    return g_llNowNs;
}
void AdvanceMs(double dfMs)
{
    g_llNowNs += static_cast<int64_t>(dfMs * 1e6);
}

class RdxFreqTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_llNowNs = 1000000000;
        RdxSetPerfCounter(FakeCounter);
        RdxConfigTimer(0);
        ASSERT_EQ(RdxConfigLog(RDX_LOG_STDOUT, 15, nullptr, 0, 0), 0);
    }
    void TearDown() override
    {
        RdxSetPerfCounter(nullptr);
        RdxConfigTimer(0);
        RdxUnConfigLog();
    }
};

TEST_F(RdxFreqTest, InactiveUnlessItsLevelIsWithinThePrintLevel)
{
    std::string sOut = StdoutOf([] {
        CMfxDecFrequency tActiveFirst("Active::First", 0, 1, 0, 20, 0);  // sets the class-wide frequency
        CMfxDecFrequency tTimer("Inactive::Step", 1, 10, 1, 20, 0);
        AdvanceMs(500);
        EXPECT_EQ(tTimer.GetInsertInter(1), 0.0);  // measures nothing, no rate either
        AdvanceMs(6000);
        EXPECT_EQ(tTimer.GetInsertInter(1), 0.0);
    });
    EXPECT_EQ(sOut.find("Inactive::Step"), std::string::npos) << sOut;

    EXPECT_EQ(RdxConfigTimer(1), 0);
    EXPECT_EQ(CMfxDecFrequency::dwPrintLevel, 1);
    sOut = StdoutOf([] {
        CMfxDecFrequency tTimer("Active::Step", 7, 42, 1, 20, 0);
        AdvanceMs(25);
        RdxConfigTimer(0);  // later changes leave a built object alone
    });
    EXPECT_NE(sOut.find("Rendix->Active::Step[warn] "), std::string::npos) << sOut;
    EXPECT_NE(sOut.find("] [7]<outtime>line:42 num: 1; time: 25.000000; interval: 25.000000"), std::string::npos)
        << sOut;
}

TEST_F(RdxFreqTest, BoundsOfTheDestructorAndOfALap)
{
    struct TCase {
        double dfIntervalMs;
        int nUpper, nLower;
        bool bAtEnd;  // reported by the destructor
        bool bAtLap;  // reported by GetInsertInter
    };
    const TCase atCases[] = {
        {20, 20, 0, true, false},  // equal to the upper bound
        {21, 20, 0, true, true},   {19, 20, 0, false, false},
        {3, 20, 5, true, true},    // below the lower bound
        {5, 20, 5, false, false},  {0, 20, 5, false, false},  // no time passed: never
    };
    for (const TCase &t : atCases) {
        std::string sEnd = StdoutOf([&] {
            CMfxDecFrequency tTimer("Bound::End", 0, 1, 0, t.nUpper, t.nLower);
            AdvanceMs(t.dfIntervalMs);
        });
        EXPECT_EQ(sEnd.find("<outtime>") != std::string::npos, t.bAtEnd) << t.dfIntervalMs << ": " << sEnd;

        std::string sLap = StdoutOf([&] {
            CMfxDecFrequency tTimer("Bound::Lap", 0, 1, 0, t.nUpper, t.nLower);
            AdvanceMs(t.dfIntervalMs);
            EXPECT_DOUBLE_EQ(tTimer.GetInsertInter(0), t.dfIntervalMs);
            // the destructor's own interval is 0: it reports nothing
        });
        EXPECT_EQ(sLap.find("<intertime>") != std::string::npos, t.bAtLap) << t.dfIntervalMs << ": " << sLap;
        EXPECT_EQ(sLap.find("<outtime>"), std::string::npos) << sLap;
    }
}

TEST_F(RdxFreqTest, RateWindowAdvancesInFiveSecondSteps)
{
    COutputOrder tLines;
    {
        CMfxDecFrequency tTimer("Rate::Step", 3, 9, 0, 100000, 0);
        for (int i = 0; i < 51; i++) {  // laps at 100 .. 5100 ms
            AdvanceMs(100);
            tTimer.GetInsertInter(1);
        }
        for (int i = 0; i < 49; i++) {  // laps at 5200 .. 10000 ms: still in the second window
            AdvanceMs(100);
            tTimer.GetInsertInter(1);
        }
        AdvanceMs(100);
        tTimer.GetInsertInter(1);  // 10100 ms
        AdvanceMs(19900);
        tTimer.GetInsertInter(1);  // 30000 ms: the window moves by one step only, to 15000
        AdvanceMs(1);
        EXPECT_DOUBLE_EQ(tTimer.GetInsertInter(1), 30001.0);  // so 1 ms later it fires again
        AdvanceMs(1);
        tTimer.GetInsertInter(0);  // computed, not printed
    }
    std::vector<std::string> tRates;
    for (const std::string &sLine : tLines.m_tLines) {
        size_t n = sLine.find("[3]<framerate>");
        if (n != std::string::npos) {
            EXPECT_NE(sLine.find("Rendix->Rate::Step[error] "), std::string::npos) << sLine;
            tRates.push_back(sLine.substr(n + 3));
        }
    }
    const std::vector<std::string> tExpected = {
        "<framerate>10 line:9 num: 51; time: 5100.000000",
        "<framerate>10 line:9 num: 101; time: 10100.000000",
        "<framerate>0 line:9 num: 102; time: 30000.000000",
        "<framerate>1000 line:9 num: 103; time: 30001.000000",
    };
    EXPECT_EQ(tRates, tExpected);
}
// On the real monotonic clock: milliseconds, measured from construction.
TEST(RdxFreqClockTest, StepLongerThanTheBoundIsLoggedRealTime)
{
    ASSERT_EQ(RdxConfigLog(RDX_LOG_STDOUT, 15, nullptr, 0, 0), 0);
    double dfLap = 0;
    std::string sOut = StdoutOf([&] {
        CMfxDecFrequency tTimer("Real::Step", 0, 1, 0, 20, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        dfLap = tTimer.GetInsertInter(0);
    });
    RdxUnConfigLog();
    EXPECT_GE(dfLap, 50.0);
    EXPECT_LT(dfLap, 5000.0);
    EXPECT_NE(sOut.find("<intertime>line:1 num: 1; time: "), std::string::npos) << sOut;
}
}  // namespace
