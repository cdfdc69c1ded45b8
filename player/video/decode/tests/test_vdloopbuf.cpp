// The compressed frame loop buffer: records in and out, timestamps, the
// resend, resizing and the two-GOP play buffer.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "video/decode/vdloopbuf.h"

namespace {
// Checks the buffer by what comes out of it: every payload follows from the frame's id and size,
// so a reader can rebuild the expected bytes without keeping the input. Frames are put in, then
// peeked or taken, and the counts and sizes are compared with sums worked out by hand. A record
// takes its data plus 60 bytes of header, and most limits below rest on that. Taking a frame also
// feeds the play buffer, so the last tests take each frame as soon as it is stored.
struct TLoopFrame {
    std::vector<uint8_t> aby;
    tagRawData t{};
};

// Byte i is id + i modulo 256, so for id 250 byte 10 is 260 - 256 = 4. Neighbouring ids differ at
// every position, which exposes a shifted or mixed-up record.
TLoopFrame MakeFrame(uint32_t dwID, uint32_t dwSize, bool bKey = true, uint8_t byRate = 25)
{
    TLoopFrame f;
    f.aby.resize(dwSize);
    for (uint32_t i = 0; i < dwSize; ++i) {
        f.aby[i] = static_cast<uint8_t>(dwID + i);
    }
    f.t.pData = f.aby.empty() ? nullptr : f.aby.data();
    f.t.dwDataSize = dwSize;
    f.t.dwFrameID = dwID;
    f.t.dwTimeStamp = dwID * 40;
    f.t.qwRawTimeStamp = dwID * 40;
    f.t.byFrameType = bKey ? 0 : 1;
    f.t.byFrameRate = byRate;
    f.t.byMediaType = 106;
    return f;
}

// The frame is passed by value, so whatever the buffer writes back to it is lost. Tests that need
// the new time stamp call InputAFrame directly.
int Put(CVDVideoLoopBuf &t, TLoopFrame f) { return t.InputAFrame(&f.t); }

// The id taken (or peeked), with its payload checked against what was stored.
int Got(CVDVideoLoopBuf &t, int nMode)
{
    tagRawData tOut{};
    const int n = t.ReadAFrame(&tOut, nMode, 0);
    if (n != 0) {
        // Errors come back negated, so an empty buffer reads as -1105 and cannot be taken for an
        // id.
        return -n;
    }
    const TLoopFrame f = MakeFrame(tOut.dwFrameID, tOut.dwDataSize);
    if (tOut.dwDataSize > 0 && (tOut.pData == nullptr || !std::equal(f.aby.begin(), f.aby.end(), tOut.pData))) {
        return -1;
    }
    return static_cast<int>(tOut.dwFrameID);
}
}  // namespace

TEST(VDLoopBuf, RingTakesWholeRecordsOnly)
{
    struct TCase {
        uint32_t dwSize;
        // 940 + 60 fills the 1000 bytes to the last one, while 941 needs 1001 and is refused with
        // 11. Nothing is split or cut to fit.
        int nWant;
    } const atCase[] = {{900, 0}, {940, 0}, {941, 11}};
    for (const TCase &c : atCase) {
        CVDVideoLoopBuf t;
        ASSERT_EQ(0, t.Init(0, 1000, 0));
        EXPECT_EQ(c.nWant, Put(t, MakeFrame(1, c.dwSize))) << c.dwSize;
    }
    CVDVideoLoopBuf t;
    ASSERT_EQ(0, t.Init(0, 1000, 0));
    TLoopFrame f = MakeFrame(1, 10);
    f.t.pData = nullptr;
    EXPECT_EQ(36, t.InputAFrame(&f.t));
}

TEST(VDLoopBuf, SynthesisedTimestamps)
{
    CVDVideoLoopBuf t;
    // The last argument, 1, makes the buffer write its own time stamps over the frame's.
    ASSERT_EQ(0, t.Init(0, 100000, 1));
    std::vector<uint64_t> aqw;
    for (uint32_t dwID : {10u, 11u, 12u, 14u, 15u}) {
        TLoopFrame f = MakeFrame(dwID, 8);
        f.t.qwRawTimeStamp = 777777;
        ASSERT_EQ(0, t.InputAFrame(&f.t));
        aqw.push_back(f.t.qwRawTimeStamp);
    }
    // Each step is 1000 / 25 = 40 ms. Id 14 does not follow 12, so the time restarts at 0 there.
    EXPECT_EQ((std::vector<uint64_t>{0, 40, 80, 0, 40}), aqw);
    TLoopFrame f = MakeFrame(16, 8);
    f.t.dwSSRC = 9;  // another source restarts too
    ASSERT_EQ(0, t.InputAFrame(&f.t));
    EXPECT_EQ(0u, f.t.qwRawTimeStamp);

    // A day of frames at one per second, then a restart.
    CVDVideoLoopBuf tDay;
    ASSERT_EQ(0, tDay.Init(0, 4096, 1));
    uint64_t qwLast = 0;
    for (uint32_t i = 0; i <= 86402; ++i) {
        TLoopFrame g = MakeFrame(100 + i, 4, true, 1);
        ASSERT_EQ(0, tDay.InputAFrame(&g.t));
        tagRawData tOut{};
        // Each record takes 64 bytes, so the 4096-byte ring would soon be full if frames were not
        // taken at once.
        ASSERT_EQ(0, tDay.ReadAFrame(&tOut, VD_READ_TAKE, 0));
        qwLast = g.t.qwRawTimeStamp;
        // A stamp of exactly 86,400,000 does not restart the time yet. The next frame gets
        // 86,401,000, and the one after it, the last of the loop, starts again at 0.
        if (i == 86400) {
            EXPECT_EQ(86400000u, qwLast);
        }
    }
    EXPECT_EQ(0u, qwLast);  // the time had passed 86,400,000 ms
}

TEST(VDLoopBuf, TimeLength)
{
    CVDVideoLoopBuf t;
    ASSERT_EQ(0, t.Init(0, 10000, 0));
    ASSERT_EQ(0, Put(t, MakeFrame(1, 8)));
    ASSERT_EQ(0, Put(t, MakeFrame(3, 8)));
    // Last stamp minus first: 120 - 40 = 80 ms.
    EXPECT_EQ(80u, t.GetTimeLen());
    t.SetTimeMarks(5000, 3000, 10, 25);  // the clock wrapped
    // With the last mark before the first the difference is no use, so the length comes from the
    // frame count: 10 * 1000 / 25 = 400 ms.
    EXPECT_EQ(400u, t.GetTimeLen());
}

TEST(VDLoopBuf, PeekTakeSkipAndResend)
{
    CVDVideoLoopBuf t;
    ASSERT_EQ(0, t.Init(0, 10000, 0));
    for (uint32_t i = 1; i <= 3; ++i) {
        ASSERT_EQ(0, Put(t, MakeFrame(i, 100 + i)));
    }
    EXPECT_EQ(1, Got(t, VD_READ_PEEK));
    EXPECT_EQ(1, Got(t, VD_READ_PEEK));
    EXPECT_EQ(1, Got(t, VD_READ_TAKE));
    EXPECT_EQ(2, Got(t, VD_READ_TAKE));
    // The record taken last keeps its place in the ring so that it can be resent; taking the next
    // one gives it up.
    EXPECT_EQ(102u + 60, t.GetCacheSize());  // exactly the record just taken
    EXPECT_EQ(1, t.GetFrameCount());
    // Steps back by that one record, so id 2 is counted and read a second time.
    ASSERT_EQ(0, t.ResendKeyFrame());
    EXPECT_EQ(2, t.GetFrameCount());
    EXPECT_EQ(2, Got(t, VD_READ_TAKE));
    EXPECT_EQ(3, Got(t, VD_READ_TAKE));
    EXPECT_EQ(-1105, Got(t, VD_READ_TAKE));

    ASSERT_EQ(0, Put(t, MakeFrame(4, 10, false)));
    ASSERT_EQ(0, Put(t, MakeFrame(5, 10, false)));
    ASSERT_EQ(0, Put(t, MakeFrame(6, 10, true)));
    tagRawData tOut{};
    // The last argument asks for a key frame. Ids 4 and 5 are removed on the way, not left for
    // later.
    ASSERT_EQ(0, t.ReadAFrame(&tOut, VD_READ_TAKE, 1));
    EXPECT_EQ(6u, tOut.dwFrameID);  // non-key frames skipped
    EXPECT_EQ(0, t.GetFrameCount());
}

TEST(VDLoopBuf, EmptyRecordsReachTheReader)
{
    CVDVideoLoopBuf t;
    ASSERT_EQ(0, t.Init(0, 1000, 0));
    TLoopFrame f = MakeFrame(7, 0);
    // Only this type allows a record without data; with type 0 the same empty frame is refused
    // with 36.
    f.t.byFrameType = 0x80;  // end of stream: no data
    ASSERT_EQ(0, t.InputAFrame(&f.t));
    EXPECT_EQ(60u, t.GetAvailableRead());
    tagRawData tOut{};
    // Set to a non-null value first, so the null check proves that the reader clears the pointer.
    tOut.pData = reinterpret_cast<uint8_t *>(0x1);
    ASSERT_EQ(0, t.ReadAFrame(&tOut, VD_READ_TAKE, 0));
    EXPECT_EQ(7u, tOut.dwFrameID);
    EXPECT_EQ(0x80, tOut.byFrameType);
    EXPECT_EQ(nullptr, tOut.pData);
    TLoopFrame g = MakeFrame(8, 0);  // a data-less frame that is no marker
    EXPECT_EQ(36, t.InputAFrame(&g.t));
}

TEST(VDLoopBuf, ResizeKeepsEveryRecord)
{
    CVDVideoLoopBuf t;
    ASSERT_EQ(0, t.Init(0, 1000, 0));
    for (uint32_t i = 1; i <= 4; ++i) {
        ASSERT_EQ(0, Put(t, MakeFrame(i, 150 + i)));
    }
    EXPECT_EQ(1, Got(t, VD_READ_TAKE));
    EXPECT_EQ(2, Got(t, VD_READ_TAKE));  // wraps the ring on the next writes
    // Ids 1 to 4 use 850 bytes, which leaves 150 at the end of the ring. This record needs 260, so
    // it also uses the 211 bytes that id 1 gave up.
    ASSERT_EQ(0, Put(t, MakeFrame(5, 200)));
    ASSERT_EQ(0, t.Resize(5000));
    EXPECT_EQ(5000u - t.GetAvailableRead() - t.GetCacheSize(), t.GetAvailableWrite());
    // The record kept for a resend counts as held: 212 + 213 + 214 + 260 = 899 bytes. A size of
    // 898 is refused and 899 leaves no room to write.
    const uint32_t dwHeld = t.GetAvailableRead() + t.GetCacheSize();
    EXPECT_EQ(6, t.Resize(dwHeld - 1));  // would lose a record
    ASSERT_EQ(0, t.Resize(dwHeld));
    EXPECT_EQ(0u, t.GetAvailableWrite());
    // Succeeds only if the resizes carried over the taken record 2 as well as the unread ones.
    ASSERT_EQ(0, t.ResendKeyFrame());
    for (int n : {2, 3, 4, 5}) {
        EXPECT_EQ(n, Got(t, VD_READ_TAKE));
    }
    EXPECT_EQ(-1105, Got(t, VD_READ_TAKE));
}

TEST(VDLoopBuf, PlayBufferKeepsTheLastTwoGops)
{
    CVDVideoLoopBuf t;
    ASSERT_EQ(0, t.Init(0, 100000, 0));
    uint32_t dwID = 1;
    uint32_t dwThirdKeyTs = 0;
    std::vector<uint32_t> adwA, adwB;
    for (int nGop = 1; nGop <= 4; ++nGop) {
        for (int i = 0; i < 3; ++i, ++dwID) {
            if (nGop == 3 && i == 0) {
                dwThirdKeyTs = dwID * 40;
            }
            (nGop == 3 ? adwA : nGop == 4 ? adwB : adwA).push_back(dwID);
            ASSERT_EQ(0, Put(t, MakeFrame(dwID, 50 + dwID, i == 0)));
            EXPECT_EQ(static_cast<int>(dwID), Got(t, VD_READ_TAKE));
        }
        // The first two GOPs will have been dropped by the end, so their ids are not expected.
        if (nGop < 3) {
            adwA.clear();
        }
    }
    EXPECT_EQ(2, t.GetGopCount());
    // This is the stamp of the older kept GOP's key frame, id 7, so 280 ms.
    EXPECT_EQ(dwThirdKeyTs, t.GetReversePlayTs());
    std::vector<uint32_t> adwRead;
    tagRawData tOut{};
    int n = 0;
    while ((n = t.ReadPlayBuf(&tOut)) == 0) {
        const TLoopFrame f = MakeFrame(tOut.dwFrameID, tOut.dwDataSize);
        EXPECT_TRUE(std::equal(f.aby.begin(), f.aby.end(), tOut.pData)) << tOut.dwFrameID;
        adwRead.push_back(tOut.dwFrameID);
    }
    EXPECT_EQ(1105, n);
    // The newer GOP is read first but each runs forwards: 10, 11, 12, then 7, 8, 9.
    std::vector<uint32_t> adwWant = adwB;
    adwWant.insert(adwWant.end(), adwA.begin(), adwA.end());
    EXPECT_EQ(adwWant, adwRead);
    // At the end the reader stays there and does not start over.
    EXPECT_EQ(1105, t.ReadPlayBuf(&tOut));
}

// Frames large enough that the play buffer grows while it also drops older
// GOPs and wraps around: after every growth each kept record still reads back
// byte for byte, newer GOP first.
TEST(VDLoopBuf, PlayBufferGrowsAndKeepsEveryByte)
{
    const uint32_t adwSize[] = {400000, 150000, 250000, 90000, 310000};
    for (int nFrames : {3, 4, 5}) {
        SCOPED_TRACE(nFrames);
        CVDVideoLoopBuf t;
        ASSERT_EQ(0, t.Init(0, 4000000, 0));
        uint32_t dwID = 1;
        std::vector<uint32_t> adwOlder, adwNewer;
        for (int nGop = 1; nGop <= 6; ++nGop) {
            // What was the newest GOP becomes the older one, so after the loop the two lists name
            // the last two GOPs.
            adwOlder = adwNewer;
            adwNewer.clear();
            for (int i = 0; i < nFrames; ++i, ++dwID) {
                adwNewer.push_back(dwID);
                // Adding the GOP number shifts the size pattern from one GOP to the next, and
                // adding the id makes the lengths uneven. With five frames a GOP uses all five
                // sizes, about 1.2 million bytes.
                ASSERT_EQ(0, Put(t, MakeFrame(dwID, adwSize[(dwID + nGop) % 5] + dwID, i == 0)));
                ASSERT_EQ(static_cast<int>(dwID), Got(t, VD_READ_TAKE));
            }
        }
        std::vector<uint32_t> adwRead;
        tagRawData tOut{};
        while (t.ReadPlayBuf(&tOut) == 0) {
            const TLoopFrame f = MakeFrame(tOut.dwFrameID, tOut.dwDataSize);
            ASSERT_TRUE(std::equal(f.aby.begin(), f.aby.end(), tOut.pData)) << tOut.dwFrameID;
            adwRead.push_back(tOut.dwFrameID);
        }
        std::vector<uint32_t> adwWant = adwNewer;
        adwWant.insert(adwWant.end(), adwOlder.begin(), adwOlder.end());
        EXPECT_EQ(adwWant, adwRead);
    }
}
