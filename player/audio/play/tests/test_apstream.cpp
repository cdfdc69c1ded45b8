// The play stream without its thread: frame checks, format changes, the
// trim of a full buffer, delays and the audio clock set by input frames.
#include <gtest/gtest.h>

#include <stdint.h>

#include <vector>

#include "aptesthelp.h"
#include "audio/play/apstream.h"

namespace {

// Feeds frames straight into a stream whose play thread is never started, so whatever input
// accepts stays in the ring until a test reads it. Input builds one frame and returns the stream's
// answer, Take pulls bytes back out of the ring, and the rest is checked through the held bytes,
// the clock and counted log lines. Byte patterns are generated from a running offset, so the bytes
// at the head of the ring tell exactly how much audio was dropped. Each test gets a new stream
// numbered 7, the number in the log lines it looks for.
class APStreamInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pt = APStreamCreate(7);
        ASSERT_NE(nullptr, m_pt);
    }
    void TearDown() override { APStreamFree(m_pt); }

    int Input(std::vector<uint8_t> &aby, uint32_t dwRate, uint16_t wChannels, uint16_t wBits, int32_t nId = 0,
              uint64_t qwTs = 0)
    {
        __tVXFrameInfo t = APTestFrame(aby, dwRate, wChannels, wBits, nId, qwTs);
        return APStreamInputFrame(m_pt, &t);
    }
    std::vector<uint8_t> Take(uint32_t dwBytes)
    {
        // Reading consumes: the ring's read index moves on, so a second call returns the bytes
        // that follow. The check is an EXPECT because gtest's ASSERT macros can't be used in a
        // function that returns a value.
        std::vector<uint8_t> aby(dwBytes);
        EXPECT_TRUE(APRingRead(&m_pt->tRing, aby.data(), dwBytes));
        return aby;
    }

    TAPStream *m_pt = nullptr;
    CAPTestLog m_tLog;
};

TEST_F(APStreamInput, FramesOfABadSizeOrLengthAreRefused)
{
    // At 48 kHz, 16-bit stereo a millisecond is 192 bytes and a sample frame 4, so 384 bytes are
    // the smallest frame taken; 380 are 95 whole sample frames but too short. 6 bytes break both
    // rules, and the size message is the one expected. 49153 bytes of 8-bit mono are whole
    // samples, so only the upper limit can refuse them.
    struct {
        uint32_t dwLen;
        uint32_t dwRate;
        uint16_t wChannels;
        uint16_t wBits;
        int nWant;
        const char *szLog;
    } atCases[] = {
        {6, 48000, 2, 16, AP_ERR_PARAM, "frame size error"},    // below 2 ms
        {8190, 48000, 2, 16, AP_ERR_PARAM, "frame len error"},  // not whole samples
        {49153, 8000, 1, 8, AP_ERR_PARAM, "frame size error"},  // above 49152 bytes
        {49152, 48000, 2, 16, AP_OK, nullptr},
        {384, 48000, 2, 16, AP_OK, nullptr},                    // 2 ms exactly
        {380, 48000, 2, 16, AP_ERR_PARAM, "frame size error"},
        {16, 8000, 1, 8, AP_OK, nullptr},
        {100, 8000, 1, 0, AP_ERR_PARAM, "frame size error"},    // no division by a zero width
    };
    for (const auto &c : atCases) {
        SCOPED_TRACE(std::to_string(c.dwLen) + " bytes at " + std::to_string(c.dwRate));
        // The log runs on through the whole table and several cases share a message, so each case
        // looks for one more line than before it.
        const size_t nBefore = c.szLog != nullptr ? m_tLog.Count(c.szLog) : 0;
        std::vector<uint8_t> aby(c.dwLen, 1);
        EXPECT_EQ(c.nWant, Input(aby, c.dwRate, c.wChannels, c.wBits));
        if (c.szLog != nullptr) {
            EXPECT_EQ(nBefore + 1, m_tLog.Count(c.szLog));
        }
    }
    EXPECT_EQ(AP_ERR_NULL, APStreamInputFrame(m_pt, nullptr));
    EXPECT_EQ(1u, m_tLog.Count("[7]frame len error.FrameId:0,FrameLen:8190,bitwidth:16,samplerate:48000,channels:2"));

    // Disabling twice is refused the second time. The 16 bytes accepted from the 8 kHz case were
    // still in the ring, so the 0 held below also needs the ring to have been emptied.
    ASSERT_EQ(AP_OK, APStreamEnableOutput(m_pt, 0));
    EXPECT_EQ(AP_ERR_PARAM, APStreamEnableOutput(m_pt, 0));
    std::vector<uint8_t> aby(1920, 1);
    EXPECT_EQ(AP_ERR_DISABLED, Input(aby, 48000, 2, 16));
    EXPECT_EQ(0u, APStreamHeldBytes(m_pt));
    ASSERT_EQ(AP_OK, APStreamEnableOutput(m_pt, 1));
    EXPECT_EQ(AP_OK, Input(aby, 48000, 2, 16));
}

TEST_F(APStreamInput, AFormatChangeEmptiesTheRing)
{
    std::vector<uint8_t> aby = APTestPattern(1920);
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(AP_OK, Input(aby, 48000, 2, 16, i));
    }
    EXPECT_EQ(3u * 1920, APStreamHeldBytes(m_pt));
    EXPECT_EQ(30u, APStreamBufferedMs(m_pt));
    // Each of the first three entries changes one field only: channels, then bits, then rate. Any
    // one of them must leave just the new 320 bytes. The fourth repeats the format, so its frame
    // is added: 640.
    struct {
        uint32_t dwRate;
        uint16_t wChannels;
        uint16_t wBits;
        uint32_t dwHeld;
    } atChanges[] = {{48000, 1, 16, 320}, {48000, 1, 8, 320}, {16000, 1, 8, 320}, {16000, 1, 8, 640}};
    for (const auto &c : atChanges) {
        std::vector<uint8_t> abyNew = APTestPattern(320, 5);
        ASSERT_EQ(AP_OK, Input(abyNew, c.dwRate, c.wChannels, c.wBits));
        EXPECT_EQ(c.dwHeld, APStreamHeldBytes(m_pt)) << c.dwRate << " Hz, " << c.wBits << " bits";
    }
    // Old audio left in the ring would come out ahead of the new frame and break this match.
    EXPECT_EQ(APTestPattern(320, 5), Take(320));
    EXPECT_EQ(16000u, m_pt->dwRate);
    EXPECT_EQ(1u, m_pt->dwChannels);
    EXPECT_EQ(8u, m_pt->dwBits);
}

// With a 560 ms maximum the frame that would reach it first drops the oldest
// audio down to 60 ms, by whole sample frames.
TEST_F(APStreamInput, AFullBufferDropsTheOldestDownToSixtyMilliseconds)
{
    // The limit takes effect when held and new audio together reach 560 ms, not only above it: 55
    // frames make 550 ms and pass, and the 56th brings the sum to exactly 560.
    ASSERT_EQ(AP_OK, APStreamSetDelay(m_pt, 200, AP_LIMITED_BUFFER_MS));
    const uint32_t dwFrame = 1764; // 10 ms at 44100 Hz, 16-bit stereo
    size_t nIn = 0;
    for (int i = 0; i < 55; i++) {
        std::vector<uint8_t> aby = APTestPattern(dwFrame, nIn);
        ASSERT_EQ(AP_OK, Input(aby, 44100, 2, 16, i));
        nIn += dwFrame;
    }
    EXPECT_EQ(550u, APStreamBufferedMs(m_pt));
    EXPECT_EQ(0u, m_tLog.Count("recv buf is full"));
    std::vector<uint8_t> aby = APTestPattern(dwFrame, nIn);
    ASSERT_EQ(AP_OK, Input(aby, 44100, 2, 16, 55));
    nIn += dwFrame;
    EXPECT_EQ(1u, m_tLog.Count("recv buf is full"));
    // 490 ms are 86436 bytes: 60 ms stay, then the new frame.
    EXPECT_EQ(10584u + dwFrame, APStreamHeldBytes(m_pt));
    EXPECT_EQ(70u, APStreamBufferedMs(m_pt));
    // The first byte left is number 86436 of all that was fed, which proves that the oldest audio
    // went and not the newest: 97020 - 86436 = 10584 bytes, or 60 ms.
    EXPECT_EQ(APTestPattern(64, 86436), Take(64));
}

// 283 ms held and a frame of 277 ms: 223 ms are 39337.2 bytes, of which the
// whole samples are 39336; the next sample starts where it did.
TEST_F(APStreamInput, TheDropKeepsSamplesWhole)
{
    ASSERT_EQ(AP_OK, APStreamSetDelay(m_pt, 200, AP_LIMITED_BUFFER_MS));
    // 28 frames of 1764 bytes and a tail of 532 make 49924 bytes, 283 ms at 176.4 bytes a
    // millisecond. The big frame's 277 ms bring the sum to exactly 560, which sets off the drop.
    size_t nIn = 0;
    for (int i = 0; i < 28; i++) {
        std::vector<uint8_t> aby = APTestPattern(1764, nIn);
        ASSERT_EQ(AP_OK, Input(aby, 44100, 2, 16, i));
        nIn += 1764;
    }
    std::vector<uint8_t> abyTail = APTestPattern(532, nIn);
    ASSERT_EQ(AP_OK, Input(abyTail, 44100, 2, 16, 28));
    nIn += 532;
    ASSERT_EQ(49924u, APStreamHeldBytes(m_pt));
    ASSERT_EQ(283u, APStreamBufferedMs(m_pt));
    std::vector<uint8_t> abyBig = APTestPattern(48864, nIn);
    ASSERT_EQ(AP_OK, Input(abyBig, 44100, 2, 16, 29));
    EXPECT_EQ(49924u - 39336u + 48864u, APStreamHeldBytes(m_pt));
    EXPECT_EQ(0u, APStreamHeldBytes(m_pt) % 4);
    // 39336 is 9834 sample frames of 4 bytes. A drop of 39337 bytes would shift each later sample
    // by one byte and turn the sound to noise.
    EXPECT_EQ(APTestPattern(16, 39336), Take(16));
}

TEST_F(APStreamInput, AnUnsetMaximumOnlyTrimsWhenTheRingIsFull)
{
    // 48 kHz stereo 16-bit: the 1474559 bytes the ring holds are 7679 ms.
    std::vector<uint8_t> aby(49152);
    int i = 0;
    // The ring keeps one byte free, so 29 of these frames fit, 1425408 bytes or 7424 ms. A 30th
    // would need 1474560 bytes, one more than the ring can hold, and so causes the trim.
    for (; APStreamHeldBytes(m_pt) + 49152 <= AP_RING_SIZE - 1; i++) {
        ASSERT_EQ(AP_OK, Input(aby, 48000, 2, 16, i));
    }
    EXPECT_EQ(0u, m_tLog.Count("recv buf is full"));
    const uint32_t dwHeldMs = APStreamBufferedMs(m_pt);
    EXPECT_GT(dwHeldMs, 7000u);
    ASSERT_EQ(AP_OK, Input(aby, 48000, 2, 16, i));
    EXPECT_EQ(1u, m_tLog.Count("recv buf is full"));
    EXPECT_EQ(60u * 192 + 49152, APStreamHeldBytes(m_pt));
}

TEST_F(APStreamInput, DelaysAreCheckedAndSet)
{
    // The delay may be 1200 ms at most and must be below the maximum; equal values are refused.
    struct {
        uint32_t dwDelay;
        uint32_t dwMax;
        int nWant;
    } atCases[] = {
        {1201, 2000, AP_ERR_PARAM}, {500, 500, AP_ERR_PARAM}, {600, 560, AP_ERR_PARAM},
        {1200, 1201, AP_OK},        {0, 1, AP_OK},            {300, AP_UNSET_BUFFER_MS, AP_OK},
    };
    EXPECT_EQ(200u, APStreamGetDelay(m_pt));
    for (const auto &c : atCases) {
        SCOPED_TRACE(std::to_string(c.dwDelay) + " of " + std::to_string(c.dwMax));
        const uint32_t dwBefore = APStreamGetDelay(m_pt);
        EXPECT_EQ(c.nWant, APStreamSetDelay(m_pt, c.dwDelay, c.dwMax));
        // A refused call must leave the delay from the last accepted one in place.
        EXPECT_EQ(c.nWant == AP_OK ? c.dwDelay : dwBefore, APStreamGetDelay(m_pt));
        if (c.nWant == AP_OK) {
            EXPECT_EQ(c.dwDelay, m_pt->dwPreRoll);
            EXPECT_EQ(c.dwMax, m_pt->dwMaxBufferMs);
        }
    }
}

TEST_F(APStreamInput, TheClockStartsAtTheFirstTimestampAndFollowsFrameIdJumps)
{
    std::vector<uint8_t> aby(1920);
    EXPECT_EQ(0u, APStreamGetClock(m_pt));
    ASSERT_EQ(AP_OK, Input(aby, 48000, 2, 16, 40, 5000));
    EXPECT_EQ(5000u, APStreamGetClock(m_pt));
    ASSERT_EQ(AP_OK, Input(aby, 48000, 2, 16, 41, 5010));
    ASSERT_EQ(AP_OK, Input(aby, 48000, 2, 16, 42, 5020));
    EXPECT_EQ(5000u, APStreamGetClock(m_pt)); // the play thread moves it, not the input
    // Id 50 after 42 is a jump, so the clock takes this frame's timestamp, all 64 bits of it. The
    // log line checked below shows only the low 32 bits, 7000.
    ASSERT_EQ(AP_OK, Input(aby, 48000, 2, 16, 50, 0x100000000ull + 7000));
    EXPECT_EQ(0x100000000ull + 7000, APStreamGetClock(m_pt));
    EXPECT_EQ(1u, m_tLog.Count("[7] first Clock Time, frame ts 5000,id:40"));
    EXPECT_EQ(1u, m_tLog.Count("[7] frame id jump, ts 7000,id:50"));
    // Frame ids run on across the top of their range.
    ASSERT_EQ(AP_OK, Input(aby, 48000, 2, 16, INT32_MAX, 8000));
    // INT32_MIN counts as the id after INT32_MAX, so there is no jump and 8010 is not taken over.
    // INT32_MAX itself was a jump from 50 and set 8000.
    ASSERT_EQ(AP_OK, Input(aby, 48000, 2, 16, INT32_MIN, 8010));
    EXPECT_EQ(8000u, APStreamGetClock(m_pt));
    // Setting the clock callback clears the clock: the next frame sets it again.
    APStreamSetClockCB(m_pt, nullptr, nullptr);
    EXPECT_EQ(0u, APStreamGetClock(m_pt));
    ASSERT_EQ(AP_OK, Input(aby, 48000, 2, 16, 51, 9000));
    EXPECT_EQ(9000u, APStreamGetClock(m_pt));
}

TEST_F(APStreamInput, VolumeAndDumpNeedADevice)
{
    uint16_t wVolume = 0;
    EXPECT_EQ(AP_ERR_NULL, APStreamSetVolume(m_pt, 100));
    EXPECT_EQ(AP_ERR_NULL, APStreamGetVolume(m_pt, &wVolume));
    EXPECT_EQ(AP_ERR_NULL, APStreamSavePcm(m_pt, "/tmp/nowhere.pcm"));
    // A refused kind must not be stored: the stream still reports that it has none.
    EXPECT_EQ(AP_ERR_PARAM, APStreamSetDevKind(m_pt, 1));
    EXPECT_EQ(AP_DEV_KIND_NONE, APStreamGetDevKind(m_pt));
    EXPECT_EQ(AP_ERR_NULL, APStreamSetAecCB(m_pt, nullptr, nullptr));
    // Stopping a stream that never started.
    EXPECT_EQ(AP_OK, APStreamDelete(m_pt));
    EXPECT_EQ(1u, m_tLog.Count("astream delete once"));
}

} // namespace
