// The reader's sample tables over table boxes built byte by byte: sample
// offsets and sizes, key-frame look-ups, sample times with composition
// offsets and start delays, and boxes that say more than they hold.
#include <gtest/gtest.h>

#include "mp4/mp4bytes.h"
#include "mp4/sampletable.h"
#include "read_fixture.h"
#include "ulx/ulxlogtap.h"

namespace {

/* A tree whose only top-level box is a sample table with these children. */
struct TStblTree {
    explicit TStblTree(std::initializer_list<TBytes> at) : tTree(Box("stbl", Cat(at))) {}
    CReaderAtom *Stbl() { return tTree.Find("stbl"); }
    CBoxTree tTree;
};

TEST(SampleTableTest, OffsetsAndSizes)
{
    // Samples are numbered from 0, chunks in the boxes from 1. In the first case sample 3 is the
    // second one of chunk 2, so its offset is 5000 + 100. In "runs of chunks" samples 0-5 fill
    // chunks 1 and 2, so sample 5 lies behind sizes 4 and 5 in chunk 2, at 209. An offset of 0
    // means the sample can't be placed; its size is still reported if the size table has it.
    struct {
        const char *szName;
        TBytes abyStsz;
        TBytes abyStsc;
        TBytes abyChunks;
        u32 dwSample;
        u64 qwOffset;
        u32 dwSize;
    } atCases[] = {
        {"constant size, two per chunk", Stsz(100, {}, 6), Stsc({{1, 2, 1}}), Stco({1000, 5000, 9000}), 3, 5100, 100},
        {"per-sample sizes in one chunk", Stsz(0, {10, 20, 30}), Stsc({{1, 3, 1}}), Stco({400}), 2, 430, 30},
        {"co64 above 4 GiB", Stsz(0, {7, 8}), Stsc({{1, 1, 1}}), Co64({0x100000010ull, 0x200000000ull}), 1,
         0x200000000ull, 8},
        // Chunks 1-2 hold 3 samples each, chunks 3 on hold 1.
        {"runs of chunks", Stsz(0, {1, 2, 3, 4, 5, 6, 7, 8}), Stsc({{1, 3, 1}, {3, 1, 1}}),
         Stco({100, 200, 300, 400}), 5, 200 + 4 + 5, 6},
        {"sample in the last run", Stsz(0, {1, 2, 3, 4, 5, 6, 7, 8}), Stsc({{1, 3, 1}, {3, 1, 1}}),
         Stco({100, 200, 300, 400}), 7, 400, 8},
        {"no sample-to-chunk entries: one sample per chunk", Stsz(5, {}, 3), Stsc({}), Stco({10, 20, 30}), 2, 30, 5},
        {"chunk beyond the chunk table", Stsz(5, {}, 9), Stsc({{1, 2, 1}}), Stco({10, 20}), 4, 0, 5},
        {"last run with no samples per chunk", Stsz(5, {}, 4), Stsc({{1, 0, 1}}), Stco({10, 20}), 1, 0, 5},
        {"first chunk 0", Stsz(5, {}, 4), Stsc({{0, 1, 1}}), Stco({10, 20}), 1, 0, 5},
        {"sample beyond the size table", Stsz(0, {3, 4}), Stsc({{1, 1, 1}}), Stco({10, 20, 30}), 2, 0, 0},
    };
    for (const auto &t : atCases) {
        TStblTree tTree({t.abyStsz, t.abyStsc, t.abyChunks});
        CSampleTable tTable;
        // Read succeeds even for the inconsistent tables; the damage shows up only as a 0 from the
        // look-ups.
        ASSERT_TRUE(tTable.Read(tTree.Stbl())) << t.szName;
        EXPECT_EQ(t.qwOffset, tTable.GetSampleOffset(t.dwSample)) << t.szName;
        EXPECT_EQ(t.dwSize, tTable.GetSampleSize(t.dwSample)) << t.szName;
    }
}

TEST(SampleTableTest, LargestSizeComparesSigned)
{
    // 0x80000000 is negative as a signed 32-bit value, so it loses to 300. An unsigned comparison
    // would return it as the largest size.
    TStblTree tTree({Stsz(0, {10, 0x80000000u, 300, 20}), Stsc({{1, 1, 1}}), Stco({1, 2, 3, 4})});
    CSampleTable tTable;
    ASSERT_TRUE(tTable.Read(tTree.Stbl()));
    EXPECT_EQ(4, tTable.GetSampleCount());
    EXPECT_EQ(300u, tTable.GetMaxSampleSize());
}

TEST(SampleTableTest, CountsAreCutToTheirBox)
{
    // Each table claims a million entries and holds two or three.
    TStblTree tTree({Stsz(0, {10, 20, 30}, 1000000), Stsc({{1, 1, 1}}), Stco({100, 200}),
                     Stts({{3, 100}}, 1000000), Stss({1, 3}, 1000000)});
    CSampleTable tSizes;
    ASSERT_TRUE(tSizes.Read(tTree.Stbl()));
    EXPECT_EQ(3, tSizes.GetSampleCount());
    // With one sample per chunk, sample 1 is the start of chunk 2, the last offset present.
    EXPECT_EQ(200u, tSizes.GetSampleOffset(1));
    EXPECT_EQ(0u, tSizes.GetSampleOffset(2)); // its chunk is not in the box
    EXPECT_EQ(0u, tSizes.GetSampleOffset(999999));

    CSyncSampleTable tSync;
    // The key-frame table is given the stss box itself, whereas the size and time tables take the
    // enclosing stbl and find their boxes in it.
    ASSERT_TRUE(tSync.Read(tTree.tTree.Find("stbl/stss")));
    EXPECT_EQ(2, tSync.GetEntryCount());
    // The surviving entries are 1 and 3, counted from 1, so the last key frame is sample 2 counted
    // from 0. The claimed million entries must not be searched.
    EXPECT_EQ(2, tSync.KeyFrameAtOrBefore(500000));

    CTimeTable tTimes;
    ASSERT_TRUE(tTimes.Read(tTree.Stbl(), 1000, 0));
    // Three samples of 100 units make 300. The total stays in timescale units, while TimeForIndex
    // converts to 100 ns units. Index 3 is one past the last sample and gives 0.
    EXPECT_EQ(300u, tTimes.GetTotalDuration());
    EXPECT_EQ(0u, tTimes.TimeForIndex(3));
}

TEST(SampleTableTest, MissingOrBadBoxesFailWithTheirLine)
{
    // One valid box of each kind, so that every case below fails for a single reason.
    const TBytes abyStsz = Stsz(4, {}, 1);
    const TBytes abyStsc = Stsc({{1, 1, 1}});
    const TBytes abyStco = Stco({8});
    struct {
        TBytes abyStbl;
        const char *szLine;
    } atCases[] = {
        {Cat({abyStsc, abyStco}), "[mp4lib] can not find stsz atom!!!\n"},
        {Cat({FullBox("stsz", 1, Cat({U32(4), U32(1)})), abyStsc, abyStco}), "[mp4lib] stsz first byte must be 0!!!\n"},
        {Cat({Box("stsz", {0, 0, 0}), abyStsc, abyStco}), "[mp4lib] can not find stsz atom!!!\n"},
        {Cat({abyStsz, abyStco}), "[mp4lib] can not find stsc atom!!!\n"},
        {Cat({abyStsz, abyStsc}), "[mp4lib] can not find stco and c064 atom!!!\n"},
    };
    for (const auto &t : atCases) {
        CBoxTree tTree(Box("stbl", t.abyStbl));
        // A new tap for each case, so a line logged by an earlier case can't satisfy this one.
        CUlxScreenTap tTap;
        CSampleTable tTable;
        EXPECT_FALSE(tTable.Read(tTree.Find("stbl"))) << t.szLine;
        EXPECT_NE(std::string::npos, tTap.Text().find(t.szLine)) << t.szLine;
    }

    // The stss has version 1 and the stbl is empty, which gives one failure for the key-frame
    // table and one for the time table.
    CBoxTree tTree(Cat({FullBox("stss", 1, U32(0)), Box("stbl", {})}));
    CUlxScreenTap tTap;
    CSyncSampleTable tSync;
    EXPECT_FALSE(tSync.Read(tTree.Find("stss")));
    EXPECT_NE(std::string::npos, tTap.Text().find("[mp4lib] stss version must be 0!!!\n"));
    CTimeTable tTimes;
    EXPECT_FALSE(tTimes.Read(tTree.Find("stbl"), 90000, 0));
    EXPECT_NE(std::string::npos, tTap.Text().find("[mp4lib] can not find stts atom!!!\n"));
}

TEST(SampleTableTest, KeyFrameLookUps)
{
    // Entries count from 1 and answers from 0: with {1, 11}, sample 12 gives 10. A sample before
    // the first key frame gets that first one, so sample 0 with {3, 11} gives 2. Without entries
    // or without a box, video answers -1, and anything else treats each sample as its own key
    // frame.
    struct {
        std::vector<u32> adwEntries;
        bool bVideo;
        bool bBox;
        u32 dwSample;
        s32 nKey;
    } atCases[] = {
        {{1, 11}, true, true, 5, 0},   {{1, 11}, true, true, 12, 10}, {{1, 11}, true, true, 10, 10},
        {{3, 11}, true, true, 0, 2},   {{3, 11}, false, true, 0, 2},  {{}, true, true, 4, -1},
        {{}, false, true, 4, 4},       {{}, true, false, 7, -1},      {{}, false, false, 7, 7},
    };
    for (const auto &t : atCases) {
        CBoxTree tTree(Stss(t.adwEntries));
        CSyncSampleTable tSync;
        // A null box is accepted by Read and means that no key-frame list exists.
        ASSERT_TRUE(tSync.Read(t.bBox ? tTree.Find("stss") : nullptr));
        tSync.SetVideo(t.bVideo ? 1 : 0);
        EXPECT_EQ(t.nKey, tSync.KeyFrameAtOrBefore(t.dwSample))
            << t.adwEntries.size() << " entries, video " << t.bVideo << ", box " << t.bBox << ", sample " << t.dwSample;
    }
}

TEST(SampleTableTest, KeyFrameWalkGivesTheSameAnswerInAnyOrder)
{
    std::vector<u32> adwEntries;
    // Entries 1, 26, 51 and so on up to 976, which are samples 0, 25, 50 to 975.
    for (u32 i = 1; i < 1000; i += 25) {
        adwEntries.push_back(i);
    }
    CBoxTree tTree(Stss(adwEntries));
    CSyncSampleTable tSync;
    ASSERT_TRUE(tSync.Read(tTree.Find("stss")));
    tSync.SetVideo(1);
    // A plain scan of the whole list serves as the reference. It starts from the first key frame,
    // so it needs at least one entry, and it keeps no state between calls.
    auto Expected = [&adwEntries](u32 i) {
        s32 n = (s32)adwEntries[0] - 1;
        for (u32 e : adwEntries) {
            if (e - 1 <= i) {
                n = (s32)e - 1;
            }
        }
        return n;
    };
    // The jumps go back as well as forward, for example 500 then 24, and land on both sides of a
    // key frame: 24 gives 0, 25 gives 25. An answer that depended on the previous query would
    // differ here.
    for (u32 i : {0u, 30u, 31u, 500u, 24u, 999u, 2000u, 25u, 26u, 975u}) {
        EXPECT_EQ(Expected(i), tSync.KeyFrameAtOrBefore(i)) << i;
    }
    // A steady walk forward, continuing past the last key frame at 975, where the answer must
    // stay.
    for (u32 i = 0; i < 1100; i++) {
        ASSERT_EQ(Expected(i), tSync.KeyFrameAtOrBefore(i)) << i;
    }
}

TEST(SampleTableTest, SampleTimes)
{
    // 90 kHz, 3 samples of 3000 then 2 of 6000; ctts gives +6000 to the first two.
    CBoxTree tTree(Box("stbl", Cat({Stts({{3, 3000}, {2, 6000}}), Ctts({{2, 6000}, {3, 0}})})));
    CTimeTable tTimes;
    ASSERT_TRUE(tTimes.Read(tTree.Find("stbl"), 90000, 0));
    EXPECT_EQ(21000u, tTimes.GetTotalDuration());
    // Times are in 100 ns units and each delta is converted before it is multiplied: 3000 units
    // become 333333 and 6000 become 666666. Sample 4 is therefore 3 * 333333 + 666666 = 1666665,
    // one less than converting the sum of 15000 units would give. Sample 0 shows its composition
    // offset alone, and index 5 is past the end.
    const u64 aqwExpected[] = {666666, 999999, 666666, 999999, 1666665, 0};
    for (u32 i = 0; i < 6; i++) {
        EXPECT_EQ(aqwExpected[i], tTimes.TimeForIndex(i)) << i;
    }
    // Backwards resets the cursor.
    EXPECT_EQ(666666u, tTimes.TimeForIndex(2));
    EXPECT_EQ(666666u, tTimes.TimeForIndex(0));
    // A run ends at the start of the next plus that sample's composition offset.
    EXPECT_EQ(0u, tTimes.IndexForTime(0));
    EXPECT_EQ(1u, tTimes.IndexForTime(333333));
    // Look-ups go by start time without the composition offset: sample 3 starts at 999999, so
    // 1000000 falls in it. The last run ends at 999999 + 2 * 666666 = 2333331, which is why
    // 2400000 below finds nothing and gives 0.
    EXPECT_EQ(3u, tTimes.IndexForTime(1000000));
    EXPECT_EQ(4u, tTimes.IndexForTime(1700000));
    EXPECT_EQ(0u, tTimes.IndexForTime(2400000)); // past the last run
    EXPECT_EQ(1u, tTimes.IndexForTime(400000)); // back again
}

TEST(SampleTableTest, StartDelayAndTimescaleZero)
{
    CBoxTree tTree(Box("stbl", Stts({{4, 160}})));
    {
        CUlxScreenTap tTap;
        CTimeTable tTimes;
        // A timescale of 0 is replaced by 8000 and logged, so Read still succeeds. The delay of
        // 5000000 is half a second.
        ASSERT_TRUE(tTimes.Read(tTree.Find("stbl"), 0, 5000000));
        EXPECT_NE(std::string::npos, tTap.Text().find("[mp4lib] file tAudioMediaInfo.dwSamplesPerSecond is 0 \n"));
        // 160 units at 8000 Hz are 20 ms.
        EXPECT_EQ(5000000u, tTimes.TimeForIndex(0));
        // Three samples of 200000 after the delay: 5000000 + 600000. Going back, 5400000 lies
        // 400000 past the delay, which is sample 2, and times before the delay map to sample 0.
        EXPECT_EQ(5600000u, tTimes.TimeForIndex(3));
        EXPECT_EQ(0u, tTimes.IndexForTime(4999999));
        EXPECT_EQ(2u, tTimes.IndexForTime(5400000));
        EXPECT_EQ(0u, tTimes.IndexForTime(1000));
    }
}

TEST(SampleTableTest, OddDeltasAndOffsets)
{
    // All-ones deltas count as 0; a delta that converts to 0 still maps times.
    CBoxTree tTree(Box("stbl", Cat({Stts({{2, 0xFFFFFFFFu}, {3, 1}}), Ctts({{1, 0xFFFFFFFFu}, {4, 0}}, 1)})));
    CTimeTable tTimes;
    // At this timescale one unit is 10000000 / 4294967280 of a 100 ns step, which truncates to 0.
    // The time look-up must cope with that delta, since dividing by it would trap.
    ASSERT_TRUE(tTimes.Read(tTree.Find("stbl"), 0xFFFFFFF0u, 0));
    EXPECT_EQ(0u, tTimes.TimeForIndex(1));
    EXPECT_EQ(0u, tTimes.TimeForIndex(4));
    EXPECT_EQ(0u, tTimes.IndexForTime(0));
    // Negative (version 1) offsets move times back but not below 0.
    CBoxTree tNeg(Box("stbl", Cat({Stts({{3, 1000}}), Ctts({{3, (u32)-200}}, 1)})));
    CTimeTable tNegTimes;
    ASSERT_TRUE(tNegTimes.Read(tNeg.Find("stbl"), 1000, 0));
    EXPECT_EQ(0u, tNegTimes.TimeForIndex(0));
    // Sample 2 starts at 20000000 and the offset of -200 units takes off 2000000. For sample 0 the
    // same subtraction would go below 0, so it is held there.
    EXPECT_EQ(18000000u, tNegTimes.TimeForIndex(2));
    // The same object is read again, now with a delay of three seconds. The delay leaves room for
    // the negative offset, so sample 0 moves to 28000000 instead of being held at 0.
    ASSERT_TRUE(tNegTimes.Read(tNeg.Find("stbl"), 1000, 30000000));
    EXPECT_EQ(28000000u, tNegTimes.TimeForIndex(0));
    EXPECT_EQ(48000000u, tNegTimes.TimeForIndex(2));
    // Only the bound is checked: whatever the time, even the largest 64-bit value, the index may
    // not exceed the sample count of 3.
    for (u64 t : {0ull, 29000000ull, 30000000ull, 31000000ull, 33000000ull, ~0ull}) {
        EXPECT_LE(tNegTimes.IndexForTime(t), 3u) << t;
    }
}

} // namespace
