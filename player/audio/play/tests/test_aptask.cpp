// The play thread against the scriptable device: pre-roll, frame size and
// order, retries, the echo reference, pause, the end of a stream, the clock.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "aptestdev.h"
#include "aptesthelp.h"
#include "audio/play/apstream.h"

namespace {

// Runs the real play thread against a device that records what it is given and answers writes and
// queries from a script. Feed puts numbered, patterned frames into the ring; the thread takes them
// out in 10 ms pieces, writes them to the device and calls back, and the tests compare both ends.
// The device operations must be set before Start. The callbacks run while the test is running too,
// so what they record is kept under a lock or in atomics, and the tests wait for counts to be
// reached instead of for fixed times.
struct TAPTaskEcho {
    std::mutex tLock;
    std::vector<std::vector<uint8_t>> aaby;
    std::vector<__tVXFrameInfo> atFrames;
};
// The bytes are copied here because the stored frame info keeps only a pointer to them. Tests
// compare aaby, not the data behind atFrames. Both lists grow under one lock, so an index means
// the same frame in each.
void TaskEchoCB(__tVXFrameInfo *pt, void *pContext)
{
    TAPTaskEcho *p = static_cast<TAPTaskEcho *>(pContext);
    std::lock_guard<std::mutex> tGuard(p->tLock);
    p->aaby.emplace_back(pt->pData, pt->pData + pt->dwDataLen);
    p->atFrames.push_back(*pt);
}

struct TAPTaskClock {
    std::mutex tLock;
    std::vector<uint64_t> aqw;
};
// Joins the two halves of the clock. The high half is widened before the shift, since shifting a
// 32-bit value by 32 bits is undefined.
void TaskClockCB(uint32_t dwLow, uint32_t dwHigh, void *pContext)
{
    TAPTaskClock *p = static_cast<TAPTaskClock *>(pContext);
    std::lock_guard<std::mutex> tGuard(p->tLock);
    p->aqw.push_back(static_cast<uint64_t>(dwHigh) << 32 | dwLow);
}

// The test thread polls these counters without a lock, so they are atomic. pDev must be set before
// the callback can run, which uses it unchecked.
struct TAPTaskEos {
    std::atomic<int> nCalls{0};
    std::atomic<size_t> nPlayedAtCall{0}; // frames of PCM
    CAPTestDevice *pDev = nullptr;
};
void TaskEosCB(void *pContext)
{
    TAPTaskEos *p = static_cast<TAPTaskEos *>(pContext);
    // Stored before nCalls goes up: a test waits for nCalls and then reads this value. The
    // division counts frames of 1920 bytes, so it only fits 10 ms of 48 kHz 16-bit stereo.
    p->nPlayedAtCall = p->pDev->PlayedBytes().size() / 1920;
    p->nCalls++;
}

const uint32_t kWait = 10000; // ms; only a stuck thread takes that long

class APPlayTask : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pt = APStreamCreate(4);
        ASSERT_NE(nullptr, m_pt);
        // Setting the operations already creates the device, before any thread runs. The sleep
        // counter goes in before Start, so it sees the thread's waits from the first one on.
        ASSERT_EQ(AP_OK, APStreamSetDevOps(m_pt, CAPTestDevice::Ops(), AP_DEV_WAVEOUT));
        m_tSleeps.Install(m_pt);
    }
    void TearDown() override
    {
        APStreamFree(m_pt);
        // Checked after every test: freeing the stream must also have freed its device.
        EXPECT_FALSE(m_tDev.Created());
    }
    void Start(int bUnlimited = 1) { ASSERT_EQ(AP_OK, APStreamInit(m_pt, bUnlimited)); }
    // Frames of 10 ms, 48 kHz 16-bit stereo, numbered on from the last.
    std::vector<uint8_t> Feed(int nFrames, uint32_t dwFrame = 1920, uint32_t dwRate = 48000)
    {
        std::vector<uint8_t> abyAll;
        for (int i = 0; i < nFrames; i++) {
            // The pattern goes on where the last frame ended, so a lost or repeated frame shows up
            // as a mismatch. Ids rise by one and timestamps start at 1000, so the clock is set
            // once, to 1000, and never by a jump.
            std::vector<uint8_t> aby = APTestPattern(dwFrame, m_nFed);
            __tVXFrameInfo t = APTestFrame(aby, dwRate, 2, 16, m_nId, 1000 + m_nId * 10);
            EXPECT_EQ(AP_OK, APStreamInputFrame(m_pt, &t));
            m_nFed += dwFrame;
            m_nId++;
            abyAll.insert(abyAll.end(), aby.begin(), aby.end());
        }
        return abyAll;
    }

    // Callback contexts outlive the stream, which the tear-down stops.
    TAPTaskEcho m_tEcho;
    TAPTaskClock m_tClock;
    TAPTaskEos m_tEos;
    CAPTestDevice m_tDev;
    CAPTestSleeps m_tSleeps;
    CAPTestLog m_tLog;
    TAPStream *m_pt = nullptr;
    // Bytes fed so far, which is also the offset of the next pattern.
    size_t m_nFed = 0;
    int32_t m_nId = 0;
};

TEST_F(APPlayTask, NothingIsWrittenBeforeTheStartDelayIsBuffered)
{
    Start();
    EXPECT_NE(-1, m_pt->nThreadId);
    // 19 frames are 190 ms or 36480 bytes, one frame short of the default start delay of 200 ms,
    // 38400 bytes.
    std::vector<uint8_t> aby = Feed(19);
    // The thread has looked at the ring a few times and found it short.
    ASSERT_TRUE(APTestWaitFor([&] { return m_tSleeps.Count(5) >= 5; }, kWait));
    EXPECT_EQ(0u, m_tDev.Writes());
    EXPECT_TRUE(m_tDev.Controls().empty());
    std::vector<uint8_t> abyLast = Feed(1);
    aby.insert(aby.end(), abyLast.begin(), abyLast.end());
    ASSERT_TRUE(m_tDev.WaitFrames(20, kWait));
    const std::vector<uint8_t> abyPlayed = m_tDev.PlayedBytes();
    ASSERT_GE(abyPlayed.size(), aby.size());
    EXPECT_EQ(aby, std::vector<uint8_t>(abyPlayed.begin(), abyPlayed.begin() + aby.size()));
    const std::vector<TAPTestFrame> atFrames = m_tDev.Frames();
    // With the whole delay buffered before the start, the first 20 frames must come without a null
    // frame between them.
    for (size_t i = 0; i < 20; i++) {
        EXPECT_FALSE(atFrames[i].bNull) << i;
        EXPECT_EQ(1920u, atFrames[i].dwLen) << i;
    }
    // Each frame sets the format and the volume first.
    const std::vector<TAPTestControl> atControls = m_tDev.Controls();
    ASSERT_GE(atControls.size(), 2u);
    EXPECT_EQ(AP_CTRL_FORMAT, atControls[0].nCode);
    EXPECT_EQ(48000u, atControls[0].tFormat.dwRate);
    EXPECT_EQ(2u, atControls[0].tFormat.dwChannels);
    EXPECT_EQ(16u, atControls[0].tFormat.dwBits);
    EXPECT_EQ(1920u, atControls[0].tFormat.dwFrameLen);
    EXPECT_EQ(AP_CTRL_VOLUME, atControls[1].nCode);
    EXPECT_EQ(65535, atControls[1].nValue);
    EXPECT_EQ(1u, m_tLog.Count("[4]start play,data len:38400,start play len:38400,start play timelen:200"));
    // Short of a frame: null frames, and the wait of 5 ms between them.
    ASSERT_TRUE(m_tDev.WaitFrames(23, kWait, true));
    EXPECT_TRUE(m_tDev.Frames()[21].bNull);
    EXPECT_EQ(1920u, m_tDev.Frames()[21].dwLen);
    EXPECT_GE(m_tLog.Count("[4]read a frame failed,pcm data in buf:0,want:1920"), 2u);
}

// 44100 Hz counts 44 samples a millisecond: frames of 440 samples.
TEST_F(APPlayTask, FramesAreTenMillisecondsOfWholeMilliseconds)
{
    // Samples per whole millisecond, times 10, times the bytes of a sample frame: 44 * 10 * 4 =
    // 1760 and 32 * 10 * 8 = 2560. Each length differs, which lets the loop below pick out its own
    // case's frames.
    struct {
        uint32_t dwRate;
        uint16_t wChannels;
        uint16_t wBits;
        uint32_t dwFrame;
    } atCases[] = {{44100, 2, 16, 1760}, {8000, 1, 8, 80}, {16000, 1, 16, 320}, {32000, 2, 32, 2560},
                   {12000, 2, 8, 240}};
    // Three frames are about 30 ms and would never reach the default start delay of 200 ms.
    ASSERT_EQ(AP_OK, APStreamSetDelay(m_pt, 0, AP_UNSET_BUFFER_MS));
    Start();
    size_t nFrames = 0;
    for (const auto &c : atCases) {
        SCOPED_TRACE(std::to_string(c.dwRate) + " Hz");
        std::vector<uint8_t> aby = APTestPattern(c.dwFrame * 3);
        __tVXFrameInfo t = APTestFrame(aby, c.dwRate, c.wChannels, c.wBits, m_nId++);
        ASSERT_EQ(AP_OK, APStreamInputFrame(m_pt, &t));
        nFrames += 3;
        // All three frames must be out before the next case, because a change of format empties
        // the ring and would drop what is left.
        ASSERT_TRUE(m_tDev.WaitFrames(nFrames, kWait));
        std::vector<TAPTestFrame> atFrames = m_tDev.Frames();
        std::vector<uint8_t> abyPlayed;
        for (const TAPTestFrame &f : atFrames) {
            if (!f.bNull && f.dwLen == c.dwFrame) {
                abyPlayed.insert(abyPlayed.end(), f.aby.begin(), f.aby.end());
            }
        }
        EXPECT_EQ(aby, abyPlayed);
    }
}

TEST_F(APPlayTask, RetriesWaitAndEndWhenTheThreadQuits)
{
    m_tDev.SetWriteDefault(AP_DEV_FULL);
    Start();
    Feed(25);
    ASSERT_TRUE(APTestWaitFor([&] { return m_tLog.Count("[4]APStreamWritePcm2Driver full :6010") >= 4; }, kWait));
    m_tDev.SetWriteDefault(AP_DEV_BUSY);
    ASSERT_TRUE(APTestWaitFor([&] { return m_tLog.Count("[4]APStreamWritePcm2Driver busy  :6013") >= 4; }, kWait));
    // Refused writes are counted in Writes() but leave no entry in Frames().
    EXPECT_TRUE(m_tDev.Frames().empty());
    // A full device is asked again after 3 ms, a busy one after 1 ms.
    EXPECT_GE(m_tSleeps.Count(3), 4u);
    EXPECT_GE(m_tSleeps.Count(1), 4u);
    // One frame is retried over and over: the clock has not moved.
    EXPECT_EQ(1000u, APStreamGetClock(m_pt));
    // The device still answers busy, so the stop has to break into the retry of a frame that would
    // never get through.
    ASSERT_EQ(AP_OK, APStreamDelete(m_pt));
    EXPECT_EQ(1u, m_tLog.Count("[4]APStreamWritePcm2Driver :6013"));
    EXPECT_EQ(1u, m_tLog.Count("end quit AudPlayTask,port:4"));
    EXPECT_EQ(1u, m_tLog.Count("[4]play loop exit"));
    // The thread must be gone once the stop returns, so 20 ms later there may be no further write.
    const size_t nWrites = m_tDev.Writes();
    usleep(20000);
    EXPECT_EQ(nWrites, m_tDev.Writes());
    EXPECT_FALSE(m_tDev.Created());
    EXPECT_EQ(-1, m_pt->nThreadId);
    // The ring's bytes are zeroed; what it held stays counted.
    EXPECT_EQ(0, m_pt->tRing.pbyData[100]);
    EXPECT_EQ(0, m_pt->tRing.pbyData[40000]);
    EXPECT_EQ(AP_OK, APStreamDelete(m_pt));
    EXPECT_EQ(1u, m_tLog.Count("astream delete once"));
}

TEST_F(APPlayTask, AnyOtherAnswerDropsTheFrame)
{
    // Four answers for three frames: the first two are each given up after one write, and the
    // third is busy once and then taken. So 22 frames fed make 20 played.
    m_tDev.ForceWrites({AP_DEV_NONE, AP_ERR_NULL, AP_DEV_BUSY, AP_OK});
    Start();
    std::vector<uint8_t> aby = Feed(22);
    ASSERT_TRUE(m_tDev.WaitFrames(20, kWait));
    // The first two frames went nowhere; the third got through on its retry.
    std::vector<uint8_t> abyPlayed = m_tDev.PlayedBytes();
    EXPECT_EQ(std::vector<uint8_t>(aby.begin() + 2 * 1920, aby.begin() + 22 * 1920), abyPlayed);
}

TEST_F(APPlayTask, TheEchoReferenceGetsEachFrameWritten)
{
    TAPTaskEcho &tEcho = m_tEcho;
    ASSERT_EQ(AP_OK, APStreamSetAecCB(m_pt, TaskEchoCB, &tEcho));
    // Two frames are written twice. Still 30 echoes are expected, not 32: a frame is echoed once,
    // however many tries it takes.
    m_tDev.ForceWrites({AP_DEV_BUSY, AP_OK, AP_DEV_FULL, AP_OK});
    Start();
    Feed(30);
    ASSERT_TRUE(m_tDev.WaitFrames(30, kWait));
    ASSERT_TRUE(m_tDev.WaitFrames(31, kWait, true));
    // Null frames come wherever the input falls behind; none is echoed.
    std::vector<TAPTestFrame> atFrames;
    for (const TAPTestFrame &t : m_tDev.Frames()) {
        if (!t.bNull) {
            atFrames.push_back(t);
        }
    }
    std::lock_guard<std::mutex> tGuard(tEcho.tLock);
    ASSERT_EQ(30u, tEcho.aaby.size());
    ASSERT_EQ(30u, atFrames.size());
    for (size_t i = 0; i < 30; i++) {
        EXPECT_EQ(atFrames[i].aby, tEcho.aaby[i]) << i;
        // The audio format travels in video fields: wFrameRate holds the channels, wWidth the bits
        // per sample and wHeight the sample rate.
        EXPECT_EQ(2, tEcho.atFrames[i].wFrameRate);
        EXPECT_EQ(16, tEcho.atFrames[i].wWidth);
        EXPECT_EQ(48000, tEcho.atFrames[i].wHeight);
        EXPECT_EQ(1920u, tEcho.atFrames[i].dwDataLen);
    }
}

TEST_F(APPlayTask, PauseWritesNullFramesAndDropsWhatItReads)
{
    Start();
    Feed(20);
    ASSERT_TRUE(m_tDev.WaitFrames(20, kWait));
    APStreamSetPause(m_pt, 1);
    // Gives a write already under way when the pause was set time to finish, so that it falls
    // before the count taken next.
    usleep(2000);
    const size_t nBefore = m_tDev.Frames().size();
    Feed(10);
    ASSERT_TRUE(APTestWaitFor([&] { return APStreamHeldBytes(m_pt) == 0; }, kWait));
    ASSERT_TRUE(m_tDev.WaitFrames(nBefore + 10, kWait, true));
    std::vector<TAPTestFrame> atFrames = m_tDev.Frames();
    size_t nPcm = 0;
    for (size_t i = nBefore; i < atFrames.size(); i++) {
        nPcm += atFrames[i].bNull ? 0 : 1;
    }
    EXPECT_EQ(0u, nPcm);
    // Played on after the pause: the dropped frames never come.
    APStreamSetPause(m_pt, 0);
    std::vector<uint8_t> aby = Feed(3);
    // Three frames are only 30 ms, so playing on after a pause must not wait for the start delay
    // again. 23 is the 20 from before the pause and these 3.
    ASSERT_TRUE(m_tDev.WaitFrames(23, kWait));
    std::vector<uint8_t> abyPlayed = m_tDev.PlayedBytes();
    EXPECT_EQ(aby, std::vector<uint8_t>(abyPlayed.end() - 3 * 1920, abyPlayed.end()));
}

// The callback comes once the ring is empty and the device drained, or
// after ten queries 10 ms apart; it comes once per signal.
TEST_F(APPlayTask, EndOfStreamWaitsForTheDrainAtMostTenQueries)
{
    // The first script reports a drained device on the third query. The second has 12 answers,
    // more than the limit of ten, so the limit ends the wait and not the end of the script.
    struct {
        const char *szName;
        std::vector<int> anDrain;
        int nQueryFails;
        size_t nQueries;
        const char *szLog;
    } atCases[] = {
        {"drained", {1, 1, 0}, AP_OK, 3, "audio stream end,try get hw buffers left 0"},
        {"never drains", std::vector<int>(12, 1), AP_OK, 10, "try get hw buffer timeout buffers 1"},
        {"query fails", {}, AP_ERR_PARAM, 0, "audio stream end, get hw buffer left failed"},
    };
    TAPTaskEos &tEos = m_tEos;
    tEos.pDev = &m_tDev;
    APStreamSetEosCB(m_pt, TaskEosCB, &tEos);
    Start();
    int nCalls = 0;
    for (const auto &c : atCases) {
        SCOPED_TRACE(c.szName);
        m_tDev.ForceDrain(c.anDrain);
        m_tDev.SetQueryAnswer(AP_QUERY_DRAIN, c.nQueryFails);
        const size_t nQueries = m_tDev.DrainQueries();
        const size_t nWaits = m_tSleeps.Count(10);
        // 250 ms, enough to pass the start delay of 200 ms in whatever state the previous case
        // left the stream.
        Feed(25);
        APStreamSetEos(m_pt);
        ASSERT_TRUE(APTestWaitFor([&] { return tEos.nCalls == nCalls + 1; }, kWait));
        nCalls++;
        EXPECT_EQ(static_cast<size_t>(25 * nCalls), tEos.nPlayedAtCall.load()); // the ring played out first
        EXPECT_EQ(nQueries + c.nQueries, m_tDev.DrainQueries());
        // A wait of 10 ms after each answer that the device still plays.
        const size_t nStillPlaying = c.nQueries == 10 ? 10 : c.nQueries > 0 ? c.nQueries - 1 : 0;
        EXPECT_EQ(nWaits + nStillPlaying, m_tSleeps.Count(10));
        EXPECT_GE(m_tLog.Count(c.szLog), 1u);
        // Time for a second callback to show itself, if one signal were to cause two.
        usleep(20000);
        EXPECT_EQ(nCalls, tEos.nCalls.load());
        m_tDev.SetQueryAnswer(AP_QUERY_DRAIN, AP_OK);
    }
}

TEST_F(APPlayTask, TheClockAdvancesByTheTrueDurationOfEachFrame)
{
    TAPTaskClock &tClock = m_tClock;
    APStreamSetClockCB(m_pt, TaskClockCB, &tClock);
    Start();
    // 1000 frames of 440 samples at 44100 Hz are 9977.3 ms, not 10 s.
    for (int i = 0; i < 1000; i++) {
        Feed(1, 1760, 44100);
        // The 1000 frames are 1760000 bytes, more than the ring's 1474559, so feeding them
        // unchecked would make the stream drop audio. 400 ms is above the start delay, so the
        // thread does get going.
        ASSERT_TRUE(APTestWaitFor([&] { return APStreamBufferedMs(m_pt) < 400; }, kWait));
    }
    ASSERT_TRUE(m_tDev.WaitFrames(1000, kWait));
    std::lock_guard<std::mutex> tGuard(tClock.tLock);
    ASSERT_GE(tClock.aqw.size(), 1000u);
    // 440 / 44100 s is 9.977 ms. Counting each frame as 10 ms would end at 11000, and cutting each
    // to 9 ms at 10000; only a clock that carries the fraction gets to 10977.
    EXPECT_EQ(1000u + 9977u, tClock.aqw[999]);
    for (size_t i = 1; i < 1000; i++) {
        const uint64_t qwStep = tClock.aqw[i] - tClock.aqw[i - 1];
        EXPECT_TRUE(qwStep == 9 || qwStep == 10) << i << ": " << qwStep;
    }
}

TEST_F(APPlayTask, AClockPastThirtyTwoBitsReachesTheCallbackWhole)
{
    TAPTaskClock &tClock = m_tClock;
    APStreamSetClockCB(m_pt, TaskClockCB, &tClock);
    ASSERT_EQ(AP_OK, APStreamSetDelay(m_pt, 0, AP_UNSET_BUFFER_MS));
    Start();
    std::vector<uint8_t> aby(1920 * 2);
    // The timestamp needs 33 bits: 1 in the high half, 0x23456789 in the low one. One input of
    // 3840 bytes is played as two frames.
    __tVXFrameInfo t = APTestFrame(aby, 48000, 2, 16, 9, 0x123456789ull);
    ASSERT_EQ(AP_OK, APStreamInputFrame(m_pt, &t));
    ASSERT_TRUE(m_tDev.WaitFrames(2, kWait));
    // The device can have a frame before its callback has run, so the callbacks are waited for
    // separately. The lock is let go between tries, or the callback could never add its value.
    ASSERT_TRUE(APTestWaitFor([&] {
        std::lock_guard<std::mutex> tGuard(tClock.tLock);
        return tClock.aqw.size() >= 2;
    }, kWait));
    std::lock_guard<std::mutex> tGuard(tClock.tLock);
    // The callback gets the clock after the frame was added, so the first value is already 10 ms
    // past the timestamp.
    EXPECT_EQ(0x123456789ull + 10, tClock.aqw[0]);
    EXPECT_EQ(0x123456789ull + 20, tClock.aqw[1]);
}

TEST_F(APPlayTask, AStreamCreatesItsDeviceWithItsVolumeAndStartsAgainAfterAStop)
{
    EXPECT_EQ(65535, m_tDev.CreatedVolume());
    ASSERT_EQ(AP_OK, APStreamSetVolume(m_pt, 1234));
    uint16_t wVolume = 0;
    ASSERT_EQ(AP_OK, APStreamGetVolume(m_pt, &wVolume));
    EXPECT_EQ(1234, wVolume);
    Start(0);
    EXPECT_EQ(AP_LIMITED_BUFFER_MS, m_pt->dwMaxBufferMs);
    ASSERT_EQ(AP_OK, APStreamDelete(m_pt));
    EXPECT_FALSE(m_tDev.Created());
    // Without a device the new volume is refused and not remembered either: the device made next
    // still starts with 1234.
    EXPECT_EQ(AP_ERR_NULL, APStreamSetVolume(m_pt, 1));
    ASSERT_EQ(AP_OK, APStreamSetDevOps(m_pt, CAPTestDevice::Ops(), AP_DEV_DSOUND));
    EXPECT_EQ(1234, m_tDev.CreatedVolume());
    EXPECT_EQ(AP_DEV_DSOUND, APStreamGetDevKind(m_pt));
    Start();
    Feed(20);
    ASSERT_TRUE(m_tDev.WaitFrames(20, kWait));
    // Disabling frees the device; enabling makes it again.
    ASSERT_EQ(AP_OK, APStreamEnableOutput(m_pt, 0));
    EXPECT_FALSE(m_tDev.Created());
    ASSERT_EQ(AP_OK, APStreamEnableOutput(m_pt, 1));
    EXPECT_TRUE(m_tDev.Created());
}

} // namespace
