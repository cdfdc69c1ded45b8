// The frame loop buffer: initialisation, whole-or-nothing writes, time length,
// frames across the end of the ring, oversized frames, small and empty
// payloads, peeks, and a writer and a reader thread passing many frames.
#include <gtest/gtest.h>

#include <stddef.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "logcapture.h"
#include "rdxlog.h"
#include "rdxloopbuf.h"

namespace {
// A source frame whose payload and record are derived from its id, so a test can compare what it
// reads with what it wrote. The record points into the vector the object owns: keep the CFrame
// alive while its Rec() is in use, and walk arrays of them by reference.
class CFrame {
public:
    CFrame(uint32_t dwId, uint32_t dwTs, uint32_t dwSize) : m_tPayload(dwSize)
    {
        // The cast keeps the low byte: id 2 gives 62, 69, 76 and so on. Frames with ids 1 and 2
        // differ by 31 at each index, so a payload delivered with the wrong record shows up.
        for (uint32_t i = 0; i < dwSize; i++) {
            m_tPayload[i] = static_cast<uint8_t>(dwId * 31 + i * 7);
        }
        // Must come before the assignments: it zeroes the whole record, including bytes no field
        // below sets.
        memset(&m_tRec, 0, sizeof(m_tRec));
        // data() of an empty vector may or may not be null, so an empty payload is fixed as a null
        // pointer with size 0.
        m_tRec.pData = m_tPayload.empty() ? nullptr : m_tPayload.data();
        m_tRec.byMediaType = 106;
        m_tRec.dwDataSize = dwSize;
        m_tRec.dwFrameID = dwId;
        m_tRec.dwTimeStamp = dwTs;
        m_tRec.dwSSRC = 0x12345678;
        // The eight bytes all differ, so a copy that shifts or truncates the 64-bit value cannot
        // compare equal.
        m_tRec.qwRawTimeStamp = 0x0102030405060708ULL + dwId;
        m_tRec.byFrameType = 0x20;
        m_tRec.byFrameRate = 25;
        m_tRec.wWidth = 1920;
        m_tRec.wHeight = 1080;
        m_tRec.wReserved0 = 240;
        m_tRec.wReserved1 = 2;
        m_tRec.wRawPicType = 112;
    }
    tagRawData *Rec() { return &m_tRec; }
    // The record read back carries every field and the same payload.
    void ExpectSame(const tagRawData &tOut, const char *szWhat) const
    {
        EXPECT_EQ(tOut.dwFrameID, m_tRec.dwFrameID) << szWhat;
        EXPECT_EQ(tOut.dwTimeStamp, m_tRec.dwTimeStamp) << szWhat;
        EXPECT_EQ(tOut.dwDataSize, m_tRec.dwDataSize) << szWhat;
        EXPECT_EQ(tOut.byMediaType, m_tRec.byMediaType) << szWhat;
        EXPECT_EQ(tOut.dwSSRC, m_tRec.dwSSRC) << szWhat;
        EXPECT_EQ(tOut.qwRawTimeStamp, m_tRec.qwRawTimeStamp) << szWhat;
        EXPECT_EQ(tOut.byFrameType, m_tRec.byFrameType) << szWhat;
        EXPECT_EQ(tOut.byFrameRate, m_tRec.byFrameRate) << szWhat;
        EXPECT_EQ(tOut.wWidth, m_tRec.wWidth) << szWhat;
        EXPECT_EQ(tOut.wHeight, m_tRec.wHeight) << szWhat;
        EXPECT_EQ(tOut.wReserved0, m_tRec.wReserved0) << szWhat;
        EXPECT_EQ(tOut.wReserved1, m_tRec.wReserved1) << szWhat;
        EXPECT_EQ(tOut.wRawPicType, m_tRec.wRawPicType) << szWhat;
        // Required even for an empty payload, which goes in with a null pointer. ASSERT leaves
        // only this helper, which protects the comparison below; the calling test carries on.
        ASSERT_NE(tOut.pData, nullptr) << szWhat;
        EXPECT_TRUE(std::equal(m_tPayload.begin(), m_tPayload.end(), tOut.pData)) << szWhat;
    }

private:
    std::vector<uint8_t> m_tPayload;
    tagRawData m_tRec;
};

// Fixture for the buffer tests, which pin these results: 0 done, 6 no storage, 11 no room, 36 bad
// argument, 39 already initialised, 40 nothing to read, 45 payload larger than the frame area.
class LoopBufTest : public testing::Test {
protected:
    // Runs after each test of the fixture, also when an ASSERT ended it early, so stdout logging
    // switched on by one test does not reach the next.
    void TearDown() override
    {
        m_tBuf.Uninit();
        RdxUnConfigLog();
    }
    // googletest builds a new fixture object for each test, so a test starts with a buffer that
    // has not had Init called.
    CLoopBuf m_tBuf;
};

TEST(TagRawDataTest, LayoutKeepsTheRecordOffsets)
{
    // The ring arithmetic in the tests below relies on this size: a frame occupies 56 bytes plus
    // its payload.
    EXPECT_EQ(sizeof(tagRawData), 56u);
    EXPECT_EQ(offsetof(tagRawData, byMediaType), 8u);
    EXPECT_EQ(offsetof(tagRawData, dwDataSize), 12u);
    EXPECT_EQ(offsetof(tagRawData, dwFrameID), 16u);
    EXPECT_EQ(offsetof(tagRawData, dwTimeStamp), 20u);
    EXPECT_EQ(offsetof(tagRawData, dwSSRC), 24u);
    // dwSSRC ends at 28; the 64-bit field starts at the next multiple of 8.
    EXPECT_EQ(offsetof(tagRawData, qwRawTimeStamp), 32u);
    EXPECT_EQ(offsetof(tagRawData, byFrameType), 40u);
    EXPECT_EQ(offsetof(tagRawData, byFrameRate), 41u);
    EXPECT_EQ(offsetof(tagRawData, wWidth), 42u);
    EXPECT_EQ(offsetof(tagRawData, wHeight), 44u);
    EXPECT_EQ(offsetof(tagRawData, wReserved0), 46u);
    EXPECT_EQ(offsetof(tagRawData, wReserved1), 48u);
    EXPECT_EQ(offsetof(tagRawData, wRawPicType), 50u);
}

TEST_F(LoopBufTest, InitOnceUntilUninit)
{
    EXPECT_EQ(m_tBuf.Init(3145728, 2097152), 0);
    // A second Init is refused even with the same sizes. After Uninit, different sizes are
    // accepted.
    EXPECT_EQ(m_tBuf.Init(3145728, 2097152), 39);
    EXPECT_EQ(m_tBuf.Uninit(), 0);
    EXPECT_EQ(m_tBuf.Init(1024, 512), 0);
    CFrame tFrame(1, 10, 100);
    EXPECT_EQ(m_tBuf.InputAFrame(tFrame.Rec(), nullptr), 0);
}

TEST_F(LoopBufTest, FailedInitLeavesItUninitialised)
{
    // Logging has to go to stdout before the capture starts, or the message checked below would
    // not be in sOut.
    ASSERT_EQ(RdxConfigLog(RDX_LOG_STDOUT, 15, nullptr, 0, 0), 0);
    int nResult = 0;
    std::string sOut = StdoutOf([&] { nResult = m_tBuf.Init(0, 512); });
    EXPECT_EQ(nResult, 6);
    EXPECT_NE(sOut.find("<CLoopBuf::Init> CreateBuffer malloc:0 fail\n"), std::string::npos) << sOut;
    EXPECT_NE(sOut.find("Rendix->CLoopBuf[error] "), std::string::npos) << sOut;
    CFrame tFrame(1, 10, 100);
    // Without storage a write reports 6, while a read gives 40, the same result as for an empty
    // buffer.
    EXPECT_EQ(m_tBuf.InputAFrame(tFrame.Rec(), nullptr), 6);
    tagRawData tOut;
    EXPECT_EQ(m_tBuf.ReadAFrame(&tOut, 1), 40);
    EXPECT_EQ(m_tBuf.GetAvailableRead(), 0u);
    EXPECT_EQ(m_tBuf.Init(1024, 512), 0);  // a later Init may succeed
}

TEST_F(LoopBufTest, FrameIsStoredWholeOrRefused)
{
    // The frame area of 2000 exceeds both payloads, so only the ring size of 1055 decides what
    // fits.
    ASSERT_EQ(m_tBuf.Init(1055, 2000), 0);
    ASSERT_EQ(RdxConfigLog(RDX_LOG_STDOUT, 15, nullptr, 0, 0), 0);
    CFrame tTooBig(1, 100, 1000);  // needs 1056
    int nResult = 0;
    std::string sOut = StdoutOf([&] { nResult = m_tBuf.InputAFrame(tTooBig.Rec(), nullptr); });
    EXPECT_EQ(nResult, 11);
    EXPECT_NE(sOut.find("buf full,canwrite:1055,read:0,num:0,ts:0-0\n"), std::string::npos) << sOut;
    EXPECT_EQ(m_tBuf.GetFrameNums(), 0u);
    EXPECT_EQ(m_tBuf.GetTimeLen(), 0u);
    EXPECT_EQ(m_tBuf.GetAvailableRead(), 0u);

    // 999 + 56 = 1055 fills the ring to the last byte, so full and empty must stay
    // distinguishable.
    CFrame tFits(2, 200, 999);  // exactly the room
    EXPECT_EQ(m_tBuf.InputAFrame(tFits.Rec(), nullptr), 0);
    EXPECT_EQ(m_tBuf.GetFrameNums(), 1u);
    EXPECT_EQ(m_tBuf.GetAvailableRead(), 1055u);
    tagRawData tOut;
    ASSERT_EQ(m_tBuf.ReadAFrame(&tOut, 1), 0);
    tFits.ExpectSame(tOut, "frame that filled the ring");
    EXPECT_EQ(m_tBuf.GetAvailableRead(), 0u);
    EXPECT_EQ(m_tBuf.InputAFrame(tFits.Rec(), nullptr), 0);  // the room came back at once
}

TEST_F(LoopBufTest, TimeLengthFollowsTheFrameReadLast)
{
    ASSERT_EQ(m_tBuf.Init(4096, 1024), 0);
    CFrame atFrames[] = {{1, 100, 10}, {2, 140, 10}, {3, 180, 10}};
    for (CFrame &t : atFrames) {
        ASSERT_EQ(m_tBuf.InputAFrame(t.Rec(), nullptr), 0);
    }
    // Newest timestamp minus first: 180 - 100 = 80.
    EXPECT_EQ(m_tBuf.GetTimeLen(), 80u);
    EXPECT_EQ(m_tBuf.GetFrameNums(), 3u);
    tagRawData tOut;
    ASSERT_EQ(m_tBuf.ReadAFrame(&tOut, 1), 0);
    EXPECT_EQ(m_tBuf.GetTimeLen(), 80u);  // the first timestamp is now the one read: 100
    ASSERT_EQ(m_tBuf.ReadAFrame(&tOut, 1), 0);
    // The second read moves the first timestamp to 140, so 180 - 140 = 40 although a single frame
    // is left.
    EXPECT_EQ(m_tBuf.GetTimeLen(), 40u);
    EXPECT_EQ(m_tBuf.GetFrameNums(), 1u);
    EXPECT_EQ(m_tBuf.ClearAll(), 0);
    EXPECT_EQ(m_tBuf.GetFrameNums(), 0u);
    EXPECT_EQ(m_tBuf.GetTimeLen(), 0u);
    EXPECT_EQ(m_tBuf.ReadAFrame(&tOut, 1), 40);
}

TEST_F(LoopBufTest, RecordAndPayloadWrapAcrossTheEnd)
{
    struct TCase {
        uint32_t dwFirstSize;  // moves the positions before the frame under test
        uint32_t dwSize;
        const char *szWhat;
    };
    const TCase atCases[] = {
        {100, 60, "record wraps"},          // record from 156: 44 bytes before the end, 12 after
        {40, 100, "payload wraps"},         // record 96..151, payload across the end
        {88, 60, "record ends at the end"}, // record 144..199, payload at the start
    };
    // A new buffer for each case puts the positions back at 0; the first frame then moves them to
    // 56 + dwFirstSize. In the second case the payload starts at 152, with 48 bytes before the end
    // and 52 after.
    for (const TCase &t : atCases) {
        CLoopBuf tBuf;
        ASSERT_EQ(tBuf.Init(200, 200), 0);
        CFrame tFirst(1, 10, t.dwFirstSize), tFrame(2, 20, t.dwSize);
        tagRawData tOut;
        ASSERT_EQ(tBuf.InputAFrame(tFirst.Rec(), nullptr), 0) << t.szWhat;
        ASSERT_EQ(tBuf.ReadAFrame(&tOut, 1), 0) << t.szWhat;
        ASSERT_EQ(tBuf.InputAFrame(tFrame.Rec(), nullptr), 0) << t.szWhat;
        // The peek has to cross the end as well and leave the position alone, or the read after it
        // would find nothing.
        ASSERT_EQ(tBuf.ReadAFrame(&tOut, 0), 0) << t.szWhat;
        tFrame.ExpectSame(tOut, t.szWhat);
        ASSERT_EQ(tBuf.ReadAFrame(&tOut, 1), 0) << t.szWhat;
        tFrame.ExpectSame(tOut, t.szWhat);
        EXPECT_EQ(tBuf.GetAvailableRead(), 0u) << t.szWhat;
        tBuf.Uninit();
    }
}

TEST_F(LoopBufTest, FrameLargerThanTheFrameAreaIsDroppedWhole)
{
    ASSERT_EQ(m_tBuf.Init(3145728, 2097152), 0);
    // The huge payload exceeds the 2097152-byte frame area, yet with its record takes 2621496
    // bytes of the 3145728-byte ring. The write therefore succeeds and the size is only refused on
    // reading.
    CFrame tHuge(1, 100, 2621440), tNext(2, 140, 5000);
    ASSERT_EQ(m_tBuf.InputAFrame(tHuge.Rec(), nullptr), 0);
    ASSERT_EQ(m_tBuf.InputAFrame(tNext.Rec(), nullptr), 0);
    tagRawData tOut;
    EXPECT_EQ(m_tBuf.ReadAFrame(&tOut, 0), 45);  // a peek leaves it
    EXPECT_EQ(m_tBuf.GetFrameNums(), 2u);
    // The record is still filled in, so the caller learns which frame was lost, and the position
    // passes the whole payload so that the next read starts at a record.
    EXPECT_EQ(m_tBuf.ReadAFrame(&tOut, 1), 45);
    EXPECT_EQ(tOut.dwFrameID, 1u);
    EXPECT_EQ(tOut.dwDataSize, 2621440u);
    EXPECT_EQ(tOut.pData, nullptr);  // no payload was delivered
    EXPECT_EQ(m_tBuf.GetFrameNums(), 1u);
    ASSERT_EQ(m_tBuf.ReadAFrame(&tOut, 1), 0);
    tNext.ExpectSame(tOut, "frame after the dropped one");
    EXPECT_EQ(m_tBuf.GetFrameNums(), 0u);
    EXPECT_EQ(m_tBuf.GetAvailableRead(), 0u);
}

TEST_F(LoopBufTest, EmptyBufferTouchesNothing)
{
    ASSERT_EQ(m_tBuf.Init(1024, 512), 0);
    tagRawData tOut, tUnchanged;
    memset(&tOut, 0xA5, sizeof(tOut));
    // Copying the bytes, not the fields, keeps any padding equal too, so memcmp can cover the
    // whole struct.
    memcpy(&tUnchanged, &tOut, sizeof(tOut));
    for (int nMove : {1, 0}) {
        EXPECT_EQ(m_tBuf.ReadAFrame(&tOut, nMove), 40);
        EXPECT_EQ(memcmp(&tOut, &tUnchanged, sizeof(tOut)), 0);
    }
    EXPECT_EQ(m_tBuf.GetFrameNums(), 0u);
    // The null check wins over the empty result: 36, not 40.
    EXPECT_EQ(m_tBuf.ReadAFrame(nullptr, 1), 36);
    EXPECT_EQ(m_tBuf.InputAFrame(nullptr, nullptr), 36);
    tagRawData tNoData = {};
    tNoData.dwDataSize = 10;  // a size without data
    EXPECT_EQ(m_tBuf.InputAFrame(&tNoData, nullptr), 36);
    EXPECT_EQ(m_tBuf.GetAvailableRead(), 0u);
}

TEST_F(LoopBufTest, SmallAndEmptyPayloadsAreDelivered)
{
    ASSERT_EQ(m_tBuf.Init(1024, 512), 0);
    // Size 0 checks that a null pointer is accepted when there is no data, in contrast to the size
    // without data above.
    for (uint32_t dwSize : {0u, 1u, 4u, 5u}) {
        CFrame tFrame(dwSize + 1, 10 * dwSize, dwSize);
        ASSERT_EQ(m_tBuf.InputAFrame(tFrame.Rec(), nullptr), 0);
        tagRawData tOut;
        ASSERT_EQ(m_tBuf.ReadAFrame(&tOut, 1), 0) << dwSize;  // the only frame: nothing follows it
        tFrame.ExpectSame(tOut, "small frame");
        EXPECT_EQ(m_tBuf.GetFrameNums(), 0u);
        EXPECT_EQ(m_tBuf.GetAvailableRead(), 0u);
    }
}

TEST_F(LoopBufTest, PeekDeliversThePayloadAndChangesNothing)
{
    ASSERT_EQ(m_tBuf.Init(1024, 512), 0);
    CFrame tA(1, 100, 300), tB(2, 150, 20);
    ASSERT_EQ(m_tBuf.InputAFrame(tA.Rec(), nullptr), 0);
    ASSERT_EQ(m_tBuf.InputAFrame(tB.Rec(), nullptr), 0);
    // Records count as well as payloads: 356 + 76 = 432 bytes.
    const uint32_t dwReadable = m_tBuf.GetAvailableRead();
    // Only 1 consumes a frame; 2 and -1 peek just as 0 does.
    for (int nMove : {0, 2, -1, 0}) {
        tagRawData tOut;
        ASSERT_EQ(m_tBuf.ReadAFrame(&tOut, nMove), 0) << nMove;
        tA.ExpectSame(tOut, "peek");  // the payload, not the record's own bytes
        EXPECT_EQ(m_tBuf.GetFrameNums(), 2u);
        EXPECT_EQ(m_tBuf.GetTimeLen(), 50u);
        EXPECT_EQ(m_tBuf.GetAvailableRead(), dwReadable);
    }
    tagRawData tOut;
    ASSERT_EQ(m_tBuf.ReadAFrame(&tOut, 1), 0);
    tA.ExpectSame(tOut, "read after the peeks");
    ASSERT_EQ(m_tBuf.ReadAFrame(&tOut, 1), 0);
    tB.ExpectSame(tOut, "second frame");
}

// Each payload is a slice of one random pool, named in the record: a frame
// that arrives with other bytes was corrupted or misplaced.
TEST_F(LoopBufTest, WriterAndReaderThreadsPassEveryFrameIntact)
{
    // The largest frame takes 8248 bytes, so the ring holds at least 31 frames, and the run laps
    // it many times with wraps at varying places.
    const uint32_t kFrames = 100000, kMaxSize = 8192;
    ASSERT_EQ(m_tBuf.Init(262144, kMaxSize), 0);
    std::mt19937 tPoolRng(3);
    // Twice the maximum size, because a slice may start at 8191 and run for 8192 bytes, ending at
    // 16383. The pool is filled before the writer starts and only read afterwards, so it needs no
    // lock.
    std::vector<uint8_t> tPool(2 * kMaxSize);
    for (uint8_t &by : tPool) {
        by = static_cast<uint8_t>(tPoolRng());
    }
    // Set by either thread and tested in both frame loops, hence atomic.
    std::atomic<bool> bFailed{false};
    std::thread tWriter([&] {
        std::mt19937 tRng(7);
        for (uint32_t dwId = 0; dwId < kFrames && !bFailed; dwId++) {
            const uint32_t dwOffset = tRng() % kMaxSize;
            tagRawData tRec = {};
            tRec.pData = tPool.data() + dwOffset;
            tRec.dwDataSize = tRng() % (kMaxSize + 1);
            tRec.dwFrameID = dwId;
            tRec.dwTimeStamp = dwId * 40;
            // Carries the slice's offset to the reader, which needs no other channel to find the
            // expected bytes.
            tRec.dwSSRC = dwOffset;
            int nResult;
            // 11 means the ring is full for now; the same record is offered again, so no id is
            // skipped. Other nonzero results end the loop as a failure.
            while ((nResult = m_tBuf.InputAFrame(&tRec, nullptr)) == 11) {
                std::this_thread::yield();
            }
            if (nResult != 0) {
                bFailed = true;
            }
        }
    });
    uint32_t dwNext = 0;
    uint64_t qwBytes = 0;
    while (dwNext < kFrames && !bFailed) {
        tagRawData tOut;
        int nResult = m_tBuf.ReadAFrame(&tOut, 1);
        // The reader has caught up with the writer. dwNext stays, as no frame was taken.
        if (nResult == 40) {
            std::this_thread::yield();
            continue;
        }
        // The writer must be joined before the test ends: stop at the first fault.
        const bool bIntact = nResult == 0 && tOut.dwFrameID == dwNext && tOut.dwTimeStamp == dwNext * 40 &&
                             tOut.dwSSRC < kMaxSize &&
                             memcmp(tOut.pData, tPool.data() + tOut.dwSSRC, tOut.dwDataSize) == 0;
        // The && order matters: the result is tested before the record, and the offset before it
        // indexes the pool. The payload is compared after the read gave its ring room back, so
        // pData must not refer to bytes the writer can overwrite.
        if (!bIntact) {
            // ADD_FAILURE records the fault without returning, so control still gets to the join;
            // destroying a joinable std::thread would terminate the process.
            ADD_FAILURE() << "frame " << dwNext << ": result " << nResult << ", id " << tOut.dwFrameID
                          << " (lost, reordered or corrupted)";
            bFailed = true;
            break;
        }
        qwBytes += tOut.dwDataSize;
        dwNext++;
    }
    tWriter.join();
    EXPECT_FALSE(bFailed);
    EXPECT_EQ(dwNext, kFrames);
    // Guards against a run in which the payloads were all empty and the comparisons proved
    // nothing.
    EXPECT_GT(qwBytes, 0u);
    // Checked after the join, when no writer can add a frame.
    EXPECT_EQ(m_tBuf.GetFrameNums(), 0u);
    EXPECT_EQ(m_tBuf.GetAvailableRead(), 0u);
}
}  // namespace
