// The pre-record cache: set-up limits, which buffer a frame goes to, a new
// source emptying all three, the full-buffer rules and copy-out.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "core/proxy/proxycache.h"
#include "rdxlog.h"

namespace {
// Starts above 4294967295, the largest 32-bit value, so an arrival time cut to 32 bits would not
// match.
std::atomic<uint64_t> g_qwCacheNow{5000000000ull};

uint64_t CacheClock()
{
    return g_qwCacheNow.load();
}

// Plain values taken from a frame that was read back, so they stay usable after the ring they came
// from is released. Of the payload only the first byte is kept.
struct TCachedFrame {
    uint32_t dwId;
    uint32_t dwTs;
    uint64_t qwRaw;
    uint32_t dwSize;
    uint8_t byFirst;
};

class ProxyCache : public testing::Test {
protected:
    ProxyCache() : m_tCache(CacheClock) {}
    void SetUp() override { RdxConfigLog(RDX_LOG_OFF, 0, nullptr, 0, 0); }

    // The payload repeats the low byte of the frame id, so one byte is enough to recognise a frame
    // later. The default source 7 keeps successive frames from counting as a new source. The raw
    // timestamp 0x1234 is a decoy that the cache has to replace with its clock's time.
    int Feed(int nKind, int nIndex, uint32_t dwId, uint32_t dwTs, uint32_t dwSize, uint32_t dwSsrc = 7)
    {
        m_tPayload.assign(dwSize, static_cast<uint8_t>(dwId));
        tagRawData t = {};
        t.pData = m_tPayload.data();
        t.dwDataSize = dwSize;
        t.dwFrameID = dwId;
        t.dwTimeStamp = dwTs;
        t.dwSSRC = dwSsrc;
        t.qwRawTimeStamp = 0x1234;
        return m_tCache.Input(nKind, nIndex, &t);
    }

    // What a copy-out of one slot hands a recording.
    std::vector<TCachedFrame> CopyOut(int nSlot)
    {
        // At 4 MB the target holds the largest set read back here, six stored frames of 100,056
        // bytes, without dropping one. Only the slot asked for gets a target; the other two are
        // passed as null.
        CLoopBuf tOut;
        EXPECT_EQ(0, tOut.Init(4u << 20, 1u << 20));
        CLoopBuf *ap[RDX_CACHE_SLOTS] = {};
        ap[nSlot] = &tOut;
        EXPECT_EQ(0, m_tCache.CopyOut(ap[0], ap[1], ap[2]));
        std::vector<TCachedFrame> tFrames;
        tagRawData t;
        while (tOut.ReadAFrame(&t, 1) == 0) {
            // An empty frame gets 0 as its first byte, so pData is not read when there is no
            // payload.
            tFrames.push_back({t.dwFrameID, t.dwTimeStamp, t.qwRawTimeStamp, t.dwDataSize,
                               t.dwDataSize != 0 ? t.pData[0] : uint8_t(0)});
        }
        tOut.Uninit();
        return tFrames;
    }

    static std::vector<uint32_t> Ids(const std::vector<TCachedFrame> &t)
    {
        std::vector<uint32_t> tIds;
        for (const TCachedFrame &f : t) {
            tIds.push_back(f.dwId);
        }
        return tIds;
    }

    CProxyCache m_tCache;
    std::vector<uint8_t> m_tPayload;
};
}  // namespace

TEST_F(ProxyCache, SetUpTakesOneToSixtyMinutesOnceAndZeroFreesIt)
{
    struct {
        int nSpan;
        int nResult;
    } const atCase[] = {{999, 1}, {3600001, 1}, {-1, 1}, {1000, 0}, {3600000, 2}, {1000, 2}};
    // The order matters: the three bad spans are refused with 1 while nothing is set up, 1000 then
    // succeeds, and from there even valid spans get 2 until the cache is freed.
    for (const auto &c : atCase) {
        EXPECT_EQ(c.nResult, m_tCache.Setup(c.nSpan, 4096)) << c.nSpan;
    }
    EXPECT_EQ(0x300000u, m_tCache.RingSize(RDX_CACHE_SLOT_VIDEO));
    EXPECT_EQ(0x80000u, m_tCache.RingSize(RDX_CACHE_SLOT_AUDIO1));
    EXPECT_EQ(0x80000u, m_tCache.RingSize(RDX_CACHE_SLOT_AUDIO2));
    // The refused span of 3600000 must not have replaced the first one.
    EXPECT_EQ(1000, m_tCache.TimeLen());
    ASSERT_EQ(0, Feed(RDX_CACHE_VIDEO, 0, 1, 0, 100));
    // Each stored frame takes 56 bytes beyond its payload: 100 + 56.
    EXPECT_EQ(156u, m_tCache.HeldBytes(RDX_CACHE_SLOT_VIDEO));

    EXPECT_EQ(0, m_tCache.Setup(0, 0));
    EXPECT_FALSE(m_tCache.IsSetUp());
    for (int i = 0; i < RDX_CACHE_SLOTS; i++) {
        EXPECT_EQ(0u, m_tCache.RingSize(i));
        EXPECT_EQ(0u, m_tCache.HeldBytes(i));
    }
    // Once freed, input is refused with 2, just as before the first set-up.
    EXPECT_EQ(2, Feed(RDX_CACHE_VIDEO, 0, 2, 0, 100));
    EXPECT_EQ(0, m_tCache.Setup(0, 0)); // freeing twice is harmless
    EXPECT_EQ(0, m_tCache.Setup(2000, 0));
    EXPECT_EQ(0, Feed(RDX_CACHE_VIDEO, 0, 3, 0, 100));
}

TEST_F(ProxyCache, FramesGoToTheirKindsBufferWithTheArrivalTimeAsRawTimestamp)
{
    EXPECT_EQ(2, Feed(RDX_CACHE_VIDEO, 0, 1, 0, 10)); // not set up
    ASSERT_EQ(0, m_tCache.Setup(5000, 0));
    struct {
        int nKind;
        int nIndex;
        int nResult;
        int nSlot;
    } const atCase[] = {{RDX_CACHE_VIDEO, 0, 0, RDX_CACHE_SLOT_VIDEO}, {RDX_CACHE_AUDIO, 1, 0, RDX_CACHE_SLOT_AUDIO1},
                        {RDX_CACHE_AUDIO, 2, 0, RDX_CACHE_SLOT_AUDIO2}, {RDX_CACHE_VIDEO, 1, 1, -1},
                        {RDX_CACHE_AUDIO, 0, 1, -1},                    {RDX_CACHE_AUDIO, 3, 1, -1},
                        {2, 0, 1, -1}};
    uint32_t dwId = 10;
    for (const auto &c : atCase) {
        dwId++;
        // Each case gets its own arrival time, so a raw timestamp left from an earlier frame would
        // be noticed: the first case has id 11 and time 7000000011.
        g_qwCacheNow = 7000000000ull + dwId;
        EXPECT_EQ(c.nResult, Feed(c.nKind, c.nIndex, dwId, 40, 20)) << c.nKind << "/" << c.nIndex;
        // A refused frame has no slot to read back.
        if (c.nSlot < 0) {
            continue;
        }
        std::vector<TCachedFrame> t = CopyOut(c.nSlot);
        ASSERT_EQ(1u, t.size());
        EXPECT_EQ(dwId, t[0].dwId);
        EXPECT_EQ(40u, t[0].dwTs);
        EXPECT_EQ(7000000000ull + dwId, t[0].qwRaw);
        EXPECT_EQ(20u, t[0].dwSize);
        EXPECT_EQ(static_cast<uint8_t>(dwId), t[0].byFirst);
    }
    EXPECT_EQ(1, m_tCache.Input(RDX_CACHE_VIDEO, 0, nullptr));
}

TEST_F(ProxyCache, ANewSourceEmptiesAllThreeAndRestoresTheirSizes)
{
    ASSERT_EQ(0, m_tCache.Setup(5000, 0));
    // Each buffer starts without a source, so each first frame empties the
    // others once (the video frame 0 and audio 1 frame 0 go); after that they
    // fill side by side.
    for (uint32_t i = 0; i < 3; i++) {
        ASSERT_EQ(0, Feed(RDX_CACHE_VIDEO, 0, i, i * 200, 400000));
        ASSERT_EQ(0, Feed(RDX_CACHE_AUDIO, 1, i, i * 200, 100));
        ASSERT_EQ(0, Feed(RDX_CACHE_AUDIO, 2, i, i * 200, 100));
    }
    // Eight 400 KB frames fill the 3 MB video ring and grow it.
    for (uint32_t i = 3; i < 12; i++) {
        ASSERT_EQ(0, Feed(RDX_CACHE_VIDEO, 0, i, i * 200, 400000));
    }
    // Frame 0 was emptied away by the first audio frames, which leaves 1 to 11. Seven stored
    // frames of 400,056 bytes fit the first ring; the eighth finds it full with only 1200 of the
    // wanted 5000 ms held, so the ring grows.
    EXPECT_EQ(11u, m_tCache.FrameCount(RDX_CACHE_SLOT_VIDEO));
    EXPECT_GT(m_tCache.RingSize(RDX_CACHE_SLOT_VIDEO), 0x300000u);
    EXPECT_EQ(2u, m_tCache.FrameCount(RDX_CACHE_SLOT_AUDIO1));
    EXPECT_EQ(3u, m_tCache.FrameCount(RDX_CACHE_SLOT_AUDIO2));

    // Only audio 2 changes its source, yet all three buffers are emptied and the grown video ring
    // returns to its first size. The other buffers keep their own source number, 7 for video.
    ASSERT_EQ(0, Feed(RDX_CACHE_AUDIO, 2, 50, 2400, 100, 8));
    EXPECT_EQ(8u, m_tCache.Ssrc(RDX_CACHE_SLOT_AUDIO2));
    EXPECT_EQ(7u, m_tCache.Ssrc(RDX_CACHE_SLOT_VIDEO));
    EXPECT_EQ(0u, m_tCache.FrameCount(RDX_CACHE_SLOT_VIDEO));
    EXPECT_EQ(0u, m_tCache.FrameCount(RDX_CACHE_SLOT_AUDIO1));
    EXPECT_EQ(1u, m_tCache.FrameCount(RDX_CACHE_SLOT_AUDIO2));
    EXPECT_EQ(0x300000u, m_tCache.RingSize(RDX_CACHE_SLOT_VIDEO));
    // The video buffer still holds source 7: its frames stay.
    ASSERT_EQ(0, Feed(RDX_CACHE_VIDEO, 0, 51, 2440, 100));
    EXPECT_EQ(1u, m_tCache.FrameCount(RDX_CACHE_SLOT_AUDIO2));
}

// Audio buffer: 512 KB, so five frames of 100,000 bytes (100,056 stored) fit
// and the sixth finds it full.
TEST_F(ProxyCache, AFullBufferWithoutSpanRefusesWith53)
{
    ASSERT_EQ(0, m_tCache.Setup(1000, 0));
    for (uint32_t i = 0; i < 5; i++) {
        // Equal timestamps make the held span 0, so the full buffer is neither grown nor relieved
        // of old frames. The refused sixth frame must leave the five held ones as they were.
        ASSERT_EQ(0, Feed(RDX_CACHE_AUDIO, 1, i, 700, 100000));
    }
    EXPECT_EQ(53, Feed(RDX_CACHE_AUDIO, 1, 5, 700, 100000));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4}), Ids(CopyOut(RDX_CACHE_SLOT_AUDIO1)));
}

TEST_F(ProxyCache, AFullBufferSpanningLessThanWantedGrowsAndKeepsItsFrames)
{
    ASSERT_EQ(0, m_tCache.Setup(10000, 0));
    for (uint32_t i = 0; i < 6; i++) {
        // When frame 5 arrives, frames 0 to 4 span 400 ms, far below the wanted 10000, so growing
        // is chosen over dropping. The new size is 30 times the old one, and frame 5 is stored
        // after the growth.
        ASSERT_EQ(0, Feed(RDX_CACHE_AUDIO, 1, i, i * 100, 100000));
    }
    // (10000 + 2000) x 524288 / 400
    EXPECT_EQ(15728640u, m_tCache.RingSize(RDX_CACHE_SLOT_AUDIO1));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4, 5}), Ids(CopyOut(RDX_CACHE_SLOT_AUDIO1)));
}

TEST_F(ProxyCache, AFullBufferSpanningTheWantedTimeDropsItsThreeOldest)
{
    ASSERT_EQ(0, m_tCache.Setup(1000, 0));
    for (uint32_t i = 0; i < 6; i++) {
        // Frames 0 to 4 span 2000 ms, more than the wanted 1000, so frame 5 gets its room by
        // dropping 0, 1 and 2 while the ring keeps its size.
        ASSERT_EQ(0, Feed(RDX_CACHE_AUDIO, 1, i, i * 500, 100000));
    }
    EXPECT_EQ(0x80000u, m_tCache.RingSize(RDX_CACHE_SLOT_AUDIO1));
    EXPECT_EQ((std::vector<uint32_t>{3, 4, 5}), Ids(CopyOut(RDX_CACHE_SLOT_AUDIO1)));
}

TEST_F(ProxyCache, CopyOutGivesTheWantedSpanAndKeepsTheCacheWorking)
{
    ASSERT_EQ(0, m_tCache.Setup(1000, 0));
    for (uint32_t i = 0; i < 5; i++) {
        ASSERT_EQ(0, Feed(RDX_CACHE_AUDIO, 1, i, i * 500, 100000));
    }
    // Frames at 1000, 1500 and 2000 lie within a second of the newest.
    EXPECT_EQ((std::vector<uint32_t>{2, 3, 4}), Ids(CopyOut(RDX_CACHE_SLOT_AUDIO1)));
    // The same result again: copying out does not use up the frames, and the two older ones
    // outside the span also stay in the cache.
    EXPECT_EQ((std::vector<uint32_t>{2, 3, 4}), Ids(CopyOut(RDX_CACHE_SLOT_AUDIO1)));
    EXPECT_EQ(5u, m_tCache.FrameCount(RDX_CACHE_SLOT_AUDIO1));
    // The cache still measures its span from its oldest frame: full again, it
    // drops the three oldest instead of refusing everything from now on.
    EXPECT_EQ(0, Feed(RDX_CACHE_AUDIO, 1, 5, 2500, 100000));
    EXPECT_EQ((std::vector<uint32_t>{3, 4, 5}), Ids(CopyOut(RDX_CACHE_SLOT_AUDIO1)));
}

TEST_F(ProxyCache, CopyOutDropsTheTargetsOldestWhileItIsFull)
{
    // All four frames lie within 120 ms, well inside the wanted minute, so what is missing from
    // the target was dropped for room and not for age.
    ASSERT_EQ(0, m_tCache.Setup(60000, 0));
    for (uint32_t i = 0; i < 4; i++) {
        ASSERT_EQ(0, Feed(RDX_CACHE_VIDEO, 0, i, i * 40, 1000));
    }
    CLoopBuf tSmall;
    // Room for exactly two stored frames of 1000 + 56 bytes. Frames 0 and 1 go in first and have
    // to give way to 2 and 3, and the copy still reports success.
    ASSERT_EQ(0, tSmall.Init(2 * 1056, 4096));
    ASSERT_EQ(0, m_tCache.CopyOut(&tSmall, nullptr, nullptr));
    tagRawData t;
    std::vector<uint32_t> tIds;
    while (tSmall.ReadAFrame(&t, 1) == 0) {
        tIds.push_back(t.dwFrameID);
    }
    EXPECT_EQ((std::vector<uint32_t>{2, 3}), tIds);
    tSmall.Uninit();
}
