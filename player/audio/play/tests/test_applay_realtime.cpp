// The play stream in real time: the file back-end paced by the wall clock
// plays two seconds of audio in two seconds, with a clock callback about
// every 10 ms (generous margins, for a loaded machine).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "aptesthelp.h"
#include "audio/play/apstream.h"
#include "audiodev.h"
#include "toolrun.h"

namespace {

uint64_t RealTimeMs()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

struct TRealTimeRun {
    std::mutex tLock;
    std::vector<uint64_t> aqwCallbackMs;
    std::atomic<uint64_t> qwEosMs{0};
};

void RealTimeClockCB(uint32_t, uint32_t, void *pContext)
{
    TRealTimeRun *p = static_cast<TRealTimeRun *>(pContext);
    std::lock_guard<std::mutex> tGuard(p->tLock);
    p->aqwCallbackMs.push_back(RealTimeMs());
}

void RealTimeEosCB(void *pContext)
{
    static_cast<TRealTimeRun *>(pContext)->qwEosMs = RealTimeMs();
}

TEST(APPlayRealTime, TwoSecondsOfAudioTakeTwoSecondsWithAClockCallbackEveryTenMilliseconds)
{
    char ach[] = "/tmp/applayrt.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(ach));
    const std::string strDir = ach;
    setenv("SCENARA_AUDIO", ("file:" + strDir).c_str(), 1);
    AudDevSetClock(RealTimeMs);

    TRealTimeRun tRun;
    TAPStream *pt = APStreamCreate(1);
    ASSERT_NE(nullptr, pt);
    ASSERT_EQ(AP_OK, APStreamSetDevKind(pt, AP_DEV_DSOUND, nullptr));
    APStreamSetClockCB(pt, RealTimeClockCB, &tRun);
    APStreamSetEosCB(pt, RealTimeEosCB, &tRun);
    ASSERT_EQ(AP_OK, APStreamInit(pt, 1));
    const uint64_t qwStart = RealTimeMs();
    for (int i = 0; i < 200; i++) {
        std::vector<uint8_t> aby = APTestPattern(1920, i * 1920);
        __tVXFrameInfo t = APTestFrame(aby, 48000, 2, 16, i, 10 * i);
        ASSERT_EQ(AP_OK, APStreamInputFrame(pt, &t));
    }
    APStreamSetEos(pt);
    EXPECT_TRUE(APTestWaitFor([&] { return tRun.qwEosMs.load() != 0; }, 10000));
    APStreamFree(pt);
    AudDevSetClock(nullptr);
    unsetenv("SCENARA_AUDIO");

    const uint64_t qwTook = tRun.qwEosMs.load() - qwStart;
    EXPECT_GE(qwTook, 1900u);
    EXPECT_LE(qwTook, 2600u);
    std::lock_guard<std::mutex> tGuard(tRun.tLock);
    ASSERT_EQ(200u, tRun.aqwCallbackMs.size());
    // The first frames fill the device's buffer at once; after that the device sets the pace.
    const double dMeanMs = static_cast<double>(tRun.aqwCallbackMs[199] - tRun.aqwCallbackMs[10]) / 189.0;
    EXPECT_GE(dMeanMs, 9.0);
    EXPECT_LE(dMeanMs, 13.0);
    const std::string strSize = RunTool("stat -c %s '" + strDir + "/default.pcm'");
    EXPECT_GE(atol(strSize.c_str()), 200 * 1920);
    RunTool("rm -rf '" + strDir + "'");
}

} // namespace
