// The element ring: the capacity-8 walk through writes, reads and the cache,
// reads in one and two pieces, moves bounded by the cache and the write
// position, peeks, refusals, a ring the caller made, and a long random run
// against a plain model.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "rdxringbuf.h"

namespace {
// Exercises a ring of equal-sized elements that holds, in ring order, elements already read but
// kept, then readable ones; the rest is free for writers. A read with move 1 turns readable
// elements into kept ones, moving the read pointer shifts them either way, and resetting the cache
// frees the kept ones. Small tests pin down single rules with traced positions, and a long random
// run compares the ring with two queues. Most rings are created, initialised and freed through the
// helpers here, while one test supplies its own record and storage.
struct TRingDeleter {
    void operator()(TRingBuffer *p) const { FreeBuffer(p); }
};
using TRingPtr = std::unique_ptr<TRingBuffer, TRingDeleter>;

// Creating and initialising are separate calls. A refused creation comes back as a null pointer
// and is not initialised.
TRingPtr NewRing(uint32_t dwCount, uint32_t dwElemSize)
{
    TRingPtr p(CreateBuffer(dwCount, dwElemSize));
    if (p != nullptr) {
        InitBuffer(p.get());
    }
    return p;
}

// Consecutive values, going from 255 back to 0, so a byte's value tells its place in the stream.
std::vector<uint8_t> Bytes(uint8_t byFirst, size_t n)
{
    std::vector<uint8_t> t(n);
    for (size_t i = 0; i < n; i++) {
        t[i] = static_cast<uint8_t>(byFirst + i);
    }
    return t;
}

TEST(RingBufferTest, CapacityEightWalk)
{
    enum EOp { kWrite, kRead, kReset };
    struct TStep {
        EOp eOp;
        uint32_t dwCount;
        uint32_t dwResult;
        uint32_t dwReadable, dwWritable, dwCached, dwWritePos, bWriteWrap;
    };
    // Readable, writable and cached add up to 8 after each step, for example 5 + 0 + 3 after the
    // first read. The wrap flag becomes 1 when the writer starts again at the front, and falls
    // back to 0 when the reader has passed the end as well.
    const TStep atSteps[] = {
        {kWrite, 8, 8, 8, 0, 0, 8, 0},  // full; write rests at the end
        {kWrite, 1, 0, 8, 0, 0, 8, 0},
        {kRead, 3, 3, 5, 0, 3, 8, 0},   // read data stays cached and blocks writers
        {kReset, 0, 0, 5, 3, 0, 8, 0},
        {kWrite, 5, 3, 8, 0, 0, 3, 1},  // cut to what fits, all at the start
        {kRead, 8, 8, 0, 0, 8, 3, 0},
        {kReset, 0, 0, 0, 8, 0, 3, 0},
    };
    TRingPtr pRing = NewRing(8, 1);
    ASSERT_NE(pRing, nullptr);
    uint8_t byNext = 0;
    std::deque<uint8_t> tExpect;
    int nStep = 0;
    for (const TStep &t : atSteps) {
        nStep++;
        uint32_t dwResult = 0;
        if (t.eOp == kWrite) {
            std::vector<uint8_t> tData = Bytes(byNext, t.dwCount);
            dwResult = WriteBuffer(pRing.get(), tData.data(), t.dwCount);
            for (uint32_t i = 0; i < dwResult; i++) {
                tExpect.push_back(tData[i]);
            }
            // Moves on only by what was accepted, so the two bytes cut from the write of 5 are not
            // taken as written.
            byNext = static_cast<uint8_t>(byNext + dwResult);
        } else if (t.eOp == kRead) {
            std::vector<uint8_t> tDst(t.dwCount);
            dwResult = ReadBuffer(pRing.get(), nullptr, tDst.data(), t.dwCount, 1);
            for (uint32_t i = 0; i < dwResult; i++) {
                EXPECT_EQ(tDst[i], tExpect.front()) << "step " << nStep;
                tExpect.pop_front();
            }
        } else {
            EXPECT_EQ(ResetCachePos(pRing.get()), pRing.get());
        }
        // A reset leaves the result at 0, which is why its rows expect 0.
        EXPECT_EQ(dwResult, t.dwResult) << "step " << nStep;
        EXPECT_EQ(AvailableRead(pRing.get()), t.dwReadable) << "step " << nStep;
        EXPECT_EQ(AvailableWrite(pRing.get()), t.dwWritable) << "step " << nStep;
        EXPECT_EQ(CacheBufSize(pRing.get()), t.dwCached) << "step " << nStep;
        EXPECT_EQ(pRing->dwWritePos, t.dwWritePos) << "step " << nStep;
        EXPECT_EQ(pRing->bWriteWrap, t.bWriteWrap) << "step " << nStep;
    }
}

TEST(RingBufferTest, ReadInTwoPiecesCopiesAndInOnePieceLendsTheStorage)
{
    TRingPtr pRing = NewRing(8, 2);
    // Element k of this data holds the bytes 2k + 1 and 2k + 2, so element 5 is 11, 12.
    std::vector<uint8_t> tData = Bytes(1, 16);
    std::vector<uint8_t> tSink(16);
    ASSERT_EQ(WriteBuffer(pRing.get(), tData.data(), 6), 6u);
    ASSERT_EQ(ReadBuffer(pRing.get(), nullptr, tSink.data(), 5, 1), 5u);
    // Frees the five elements just read; without it only two slots would be free and the second
    // write below would be refused.
    ResetCachePos(pRing.get());
    ASSERT_EQ(WriteBuffer(pRing.get(), tData.data() + 12, 2), 2u);  // elements 5..7
    ASSERT_EQ(WriteBuffer(pRing.get(), tData.data(), 2), 2u);       // wraps to 0..1

    // Elements 5..9 cross the end: copied to the destination, out = destination.
    std::vector<uint8_t> tDst(10, 0xEE);
    uint8_t *pbyOut = nullptr;
    // Move 0 leaves the read position alone, so the same five elements can be read again below.
    EXPECT_EQ(ReadBuffer(pRing.get(), &pbyOut, tDst.data(), 5, 0), 5u);
    EXPECT_EQ(pbyOut, tDst.data());
    const std::vector<uint8_t> tWant = {11, 12, 13, 14, 15, 16, 1, 2, 3, 4};
    EXPECT_EQ(tDst, tWant);

    // Without an out pointer the same read copies too.
    std::vector<uint8_t> tDst2(10, 0xEE);
    EXPECT_EQ(ReadBuffer(pRing.get(), nullptr, tDst2.data(), 5, 0), 5u);
    EXPECT_EQ(tDst2, tWant);

    // Two elements before the end lie in one piece: lent in place, nothing copied.
    std::vector<uint8_t> tDst3(4, 0xEE);
    // The caller must use the returned pointer here: the destination keeps its 0xEE filling.
    EXPECT_EQ(ReadBuffer(pRing.get(), &pbyOut, tDst3.data(), 2, 1), 2u);
    EXPECT_GE(pbyOut, pRing->pbyData);
    // The storage is 8 elements of 2 bytes, hence 16.
    EXPECT_LT(pbyOut, pRing->pbyData + 16);
    EXPECT_EQ(pbyOut[0], 11);
    EXPECT_EQ(pbyOut[3], 14);
    EXPECT_EQ(tDst3, std::vector<uint8_t>(4, 0xEE));

    // The kept elements, across the end, copied in order.
    ASSERT_EQ(ReadBuffer(pRing.get(), nullptr, tSink.data(), 3, 1), 3u);
    std::vector<uint8_t> tCache(10, 0);
    // The result counts elements, not bytes: the 2 lent and the 3 copied reads were both kept,
    // which makes 5.
    EXPECT_EQ(ReadCacheBuffer(pRing.get(), tCache.data()), 5u);
    EXPECT_EQ(tCache, tWant);
}

TEST(RingBufferTest, MovesStopAtTheCacheAndTheWritePosition)
{
    struct TCase {
        uint32_t dwWritten, dwRead;  // read with move 1, no cache reset
        int nMove, nMoved;
        uint32_t dwReadableAfter;
    };
    // The move is held between minus the cached count and the readable count. After 6 written and
    // 2 read these are 2 and 4, so -10 becomes -2 and 10 becomes 4.
    const TCase atCases[] = {
        {6, 2, -10, -2, 6},  // back over the 2 cached, no further
        {6, 2, 10, 4, 0},    // forward over the 4 readable, no further
        {6, 2, -1, -1, 5},
        {6, 0, -3, 0, 6},  // nothing cached: no move back
        {0, 0, 5, 0, 0},
    };
    for (const TCase &t : atCases) {
        // A new ring for each row, so that no position carries over.
        TRingPtr pRing = NewRing(8, 1);
        std::vector<uint8_t> tData = Bytes(0, 8);
        ASSERT_EQ(WriteBuffer(pRing.get(), tData.data(), t.dwWritten), t.dwWritten);
        ASSERT_EQ(ReadBuffer(pRing.get(), nullptr, tData.data(), t.dwRead, 1), t.dwRead);
        EXPECT_EQ(MoveReadPtr(pRing.get(), t.nMove), t.nMoved) << t.nMove;
        EXPECT_EQ(AvailableRead(pRing.get()), t.dwReadableAfter) << t.nMove;
    }
}

TEST(RingBufferTest, MovingBackAcrossTheStartRestoresTheData)
{
    TRingPtr pRing = NewRing(8, 1);
    std::vector<uint8_t> tData = Bytes(0, 8);
    std::vector<uint8_t> tDst(8);
    WriteBuffer(pRing.get(), tData.data(), 6);
    ReadBuffer(pRing.get(), nullptr, tDst.data(), 6, 1);
    ResetCachePos(pRing.get());
    // The temporary vector lives until the end of the statement, long enough for the write to copy
    // from it.
    WriteBuffer(pRing.get(), Bytes(6, 5).data(), 5);  // 6, 7 at the end, 8, 9, 10 at the start
    ASSERT_EQ(ReadBuffer(pRing.get(), nullptr, tDst.data(), 4, 1), 4u);  // read moves past the end
    // The four elements read were 6, 7, 8 and 9, which leaves the reader at slot 2. Three steps
    // back lead to slot 7, so the next value is 7.
    EXPECT_EQ(MoveReadPtr(pRing.get(), -3), -3);  // back across the start
    // One element was still unread, and the move gives back three.
    EXPECT_EQ(AvailableRead(pRing.get()), 4u);
    EXPECT_EQ(ReadBuffer(pRing.get(), nullptr, tDst.data(), 8, 1), 4u);
    EXPECT_EQ(std::vector<uint8_t>(tDst.begin(), tDst.begin() + 4), (std::vector<uint8_t>{7, 8, 9, 10}));
}

TEST(RingBufferTest, PeeksLeaveEverythingAsItWas)
{
    TRingPtr pRing = NewRing(8, 1);
    // Seven written, five read and released leave 5 and 6 readable; the four written below fill
    // slot 7 and slots 0 to 2, so a read of six has to cross the end.
    WriteBuffer(pRing.get(), Bytes(0, 7).data(), 7);
    std::vector<uint8_t> tSink(8);
    ReadBuffer(pRing.get(), nullptr, tSink.data(), 5, 1);
    ResetCachePos(pRing.get());
    WriteBuffer(pRing.get(), Bytes(7, 4).data(), 4);  // wraps
    const TRingBuffer tBefore = *pRing;
    // Only 1 takes elements out; other values, even a negative one, peek and do not move the
    // reader.
    for (int nMove : {0, 2, -1}) {
        std::vector<uint8_t> tFirst(6), tSecond(6);
        EXPECT_EQ(ReadBuffer(pRing.get(), nullptr, tFirst.data(), 6, nMove), 6u);
        EXPECT_EQ(ReadBuffer(pRing.get(), nullptr, tSecond.data(), 6, nMove), 6u);
        EXPECT_EQ(tFirst, tSecond);
        EXPECT_EQ(tFirst, (std::vector<uint8_t>{5, 6, 7, 8, 9, 10}));
        // Compares the whole record, so no position or flag may change, not even for a moment's
        // read across the end.
        EXPECT_EQ(memcmp(&tBefore, pRing.get(), sizeof(TRingBuffer)), 0) << nMove;
    }
}

TEST(RingBufferTest, RefusalsAndNullArguments)
{
    // A ring without elements or with elements of no size is refused with null.
    EXPECT_EQ(CreateBuffer(0, 4), nullptr);
    EXPECT_EQ(CreateBuffer(4, 0), nullptr);
    uint8_t ab[4] = {};
    // With a null ring, this call reports -1 while the counting calls report 0 and the cache reset
    // hands back null.
    EXPECT_EQ(InitBuffer(nullptr), -1);
    EXPECT_EQ(WriteBuffer(nullptr, ab, 4), 0u);
    EXPECT_EQ(ReadBuffer(nullptr, nullptr, ab, 4, 1), 0u);
    EXPECT_EQ(ReadCacheBuffer(nullptr, ab), 0u);
    EXPECT_EQ(MoveReadPtr(nullptr, 1), 0);
    EXPECT_EQ(ResetCachePos(nullptr), nullptr);
    EXPECT_EQ(CacheBufSize(nullptr), 0u);
    EXPECT_EQ(AvailableRead(nullptr), 0u);
    EXPECT_EQ(AvailableWrite(nullptr), 0u);
    FreeBuffer(nullptr);

    TRingPtr pRing = NewRing(4, 1);
    // Two readable elements make sure that the refusals below come from the null argument and not
    // from an empty ring.
    WriteBuffer(pRing.get(), ab, 2);
    EXPECT_EQ(WriteBuffer(pRing.get(), nullptr, 2), 0u);
    EXPECT_EQ(ReadBuffer(pRing.get(), nullptr, nullptr, 2, 1), 0u);
    uint8_t *pbyOut = nullptr;
    EXPECT_EQ(ReadBuffer(pRing.get(), &pbyOut, nullptr, 2, 1), 0u);  // a destination is always needed
    EXPECT_EQ(ReadCacheBuffer(pRing.get(), nullptr), 0u);
    // The refused calls neither added nor consumed anything.
    EXPECT_EQ(AvailableRead(pRing.get()), 2u);
}

TEST(RingBufferTest, RingMadeByTheCaller)
{
    // The audio capture keeps its ring record and storage itself.
    uint32_t adwStorage[5];
    // Storage and record are filled with junk to show that InitBuffer clears the first and sets
    // the positions in the second.
    memset(adwStorage, 0xAB, sizeof(adwStorage));
    TRingBuffer tRing;
    memset(&tRing, 0x5A, sizeof(tRing));
    // Capacity, element size and storage pointer are the caller's part and must be set before
    // InitBuffer.
    tRing.dwCapacity = 5;
    tRing.dwElemSize = sizeof(uint32_t);
    tRing.pbyData = reinterpret_cast<uint8_t *>(adwStorage);
    ASSERT_EQ(InitBuffer(&tRing), 0);
    for (uint32_t dw : adwStorage) {
        EXPECT_EQ(dw, 0u);
    }
    EXPECT_EQ(AvailableRead(&tRing), 0u);
    EXPECT_EQ(AvailableWrite(&tRing), 5u);
    const uint32_t adwIn[7] = {10, 11, 12, 13, 14, 15, 16};
    // Seven offered, five taken: 10 to 14.
    EXPECT_EQ(WriteBuffer(&tRing, adwIn, 7), 5u);
    uint32_t adwOut[5] = {};
    EXPECT_EQ(ReadBuffer(&tRing, nullptr, adwOut, 3, 1), 3u);
    EXPECT_EQ(adwOut[2], 12u);
    ResetCachePos(&tRing);
    // The reset freed the slots of 10, 11 and 12, so 15 and 16 fit behind 13 and 14.
    EXPECT_EQ(WriteBuffer(&tRing, adwIn + 5, 2), 2u);
    // Five asked for, but only 13 to 16 are there.
    EXPECT_EQ(ReadBuffer(&tRing, nullptr, adwOut, 5, 1), 4u);
    EXPECT_EQ(adwOut[0], 13u);
    EXPECT_EQ(adwOut[3], 16u);
}

// A plain model: the kept elements, then the readable ones, in ring order.
TEST(RingBufferTest, RandomRunAgainstAModel)
{
    const uint32_t kCapacity = 17, kElem = 3;
    TRingPtr pRing = NewRing(kCapacity, kElem);
    std::deque<uint32_t> tCached, tReadable;
    // The fixed seed repeats the same run each time, so the operation number in a failure message
    // leads back to the same state.
    std::mt19937 tRng(12345);
    uint32_t dwNext = 1;
    // Stores the low three bytes, lowest first. At most 19 new values in each of 20000 operations
    // stay far below the 2^24 that three bytes can hold.
    auto Elem = [](uint32_t dw) {
        return std::vector<uint8_t>{static_cast<uint8_t>(dw), static_cast<uint8_t>(dw >> 8),
                                    static_cast<uint8_t>(dw >> 16)};
    };
    auto Decode = [](const uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16); };
    for (int nOp = 0; nOp < 20000; nOp++) {
        // 0 to 19, so requests of nothing and requests above the capacity of 17 both occur.
        const uint32_t dwCount = tRng() % (kCapacity + 3);
        switch (tRng() % 6) {
        case 0:
        case 1: {
            std::vector<uint8_t> tSrc;
            for (uint32_t i = 0; i < dwCount; i++) {
                std::vector<uint8_t> e = Elem(dwNext + i);
                tSrc.insert(tSrc.end(), e.begin(), e.end());
            }
            // Kept elements take up room just as readable ones do.
            const uint32_t dwFit = kCapacity - static_cast<uint32_t>(tCached.size() + tReadable.size());
            const uint32_t dwWant = std::min(dwCount, dwFit);
            ASSERT_EQ(WriteBuffer(pRing.get(), tSrc.data(), dwCount), dwWant) << nOp;
            for (uint32_t i = 0; i < dwWant; i++) {
                // Refused values are not used up; the next write offers them again.
                tReadable.push_back(dwNext++);
            }
            break;
        }
        case 2: {
            const int nMove = static_cast<int>(tRng() % 3);  // 1 reads, 0 and 2 peek
            std::vector<uint8_t> tDst((kCapacity + 3) * kElem);
            uint8_t *pbyOut = nullptr;
            const bool bOut = tRng() % 2 == 0;
            const uint32_t dwWant = std::min<uint32_t>(dwCount, static_cast<uint32_t>(tReadable.size()));
            ASSERT_EQ(ReadBuffer(pRing.get(), bOut ? &pbyOut : nullptr, tDst.data(), dwCount, nMove), dwWant) << nOp;
            // With an out pointer the data may lie in the ring or in the destination, so the
            // pointer decides. When nothing is read, the loop below does not touch it.
            const uint8_t *pbyData = bOut ? pbyOut : tDst.data();
            for (uint32_t i = 0; i < dwWant; i++) {
                ASSERT_EQ(Decode(pbyData + i * kElem), tReadable[i]) << nOp;
            }
            if (nMove == 1) {
                for (uint32_t i = 0; i < dwWant; i++) {
                    tCached.push_back(tReadable.front());
                    tReadable.pop_front();
                }
            }
            break;
        }
        case 3: {
            // kCapacity / 2 is 8, so the moves run from -9 to 10 and go both ways.
            const int nMove = static_cast<int>(dwCount) - static_cast<int>(kCapacity / 2) - 1;
            int nWant = 0;
            if (nMove >= 0) {
                nWant = std::min<int>(nMove, static_cast<int>(tReadable.size()));
                for (int i = 0; i < nWant; i++) {
                    tCached.push_back(tReadable.front());
                    tReadable.pop_front();
                }
            } else {
                nWant = -std::min<int>(-nMove, static_cast<int>(tCached.size()));
                for (int i = 0; i < -nWant; i++) {
                    // The element read last comes back first, which keeps the order of the stream.
                    tReadable.push_front(tCached.back());
                    tCached.pop_back();
                }
            }
            ASSERT_EQ(MoveReadPtr(pRing.get(), nMove), nWant) << nOp;
            break;
        }
        case 4:
            ResetCachePos(pRing.get());
            tCached.clear();
            break;
        default: {
            std::vector<uint8_t> tDst(kCapacity * kElem);
            ASSERT_EQ(ReadCacheBuffer(pRing.get(), tDst.data()), tCached.size()) << nOp;
            for (size_t i = 0; i < tCached.size(); i++) {
                ASSERT_EQ(Decode(tDst.data() + i * kElem), tCached[i]) << nOp;
            }
            break;
        }
        }
        ASSERT_EQ(AvailableRead(pRing.get()), tReadable.size()) << nOp;
        ASSERT_EQ(CacheBufSize(pRing.get()), tCached.size()) << nOp;
        ASSERT_EQ(AvailableWrite(pRing.get()), kCapacity - tReadable.size() - tCached.size()) << nOp;
        // Equal to the capacity is allowed, because a position may rest at the end before it
        // wraps, as the write position 8 does in the capacity-8 walk.
        ASSERT_LE(pRing->dwReadPos, kCapacity);
        ASSERT_LE(pRing->dwWritePos, kCapacity);
        ASSERT_LE(pRing->dwCachePos, kCapacity);
    }
}
}  // namespace
