// The sample tables of a track being written.
#include <gtest/gtest.h>

#include "mp4/mp4repair.h"
#include "mp4/writeindex.h"
#include "mp4_test_util.h"

namespace {

// Runs pfWrite on an 'stbl' in memory; the bytes after its header.
template <class F>
TBytes InStbl(F pfWrite, s32 *pnRet = nullptr)
{
    CMemAtom tMem;
    {
        CWriterAtom tStbl(&tMem, 0, 0, Mp4Type("stbl"), 0);
        s32 nRet = pfWrite(&tStbl);
        if (pnRet) {
            *pnRet = nRet;
        }
        tStbl.Close();
    }
    return TBytes(tMem.m_aby.begin() + 8, tMem.m_aby.end());
}

TBytes Table(const char *szType, u32 dwCount, const std::vector<u32> &adw)
{
    TBytes aby = Cat({U32(0), U32(dwCount)});
    for (u32 dw : adw) {
        aby = Cat({aby, U32(dw)});
    }
    return Box(szType, aby);
}

TEST(WriteIndexTest, SizesCommonAndListed)
{
    struct {
        std::vector<u32> adwSizes;
        TBytes abyWant;
    } atCases[] = {
        {{100, 100, 100, 200}, Box("stsz", Cat({U32(0), U32(0), U32(4), U32(100), U32(100), U32(100), U32(200)}))},
        {std::vector<u32>(1000, 512), Box("stsz", Cat({U32(0), U32(512), U32(1000)}))},
        {{7}, Box("stsz", Cat({U32(0), U32(7), U32(1)}))},
        {{}, Box("stsz", Cat({U32(0), U32(0), U32(0)}))},
        {{0, 0, 5}, Box("stsz", Cat({U32(0), U32(0), U32(3), U32(0), U32(0), U32(5)}))},
    };
    for (const auto &t : atCases) {
        CWriteIndexSize tSizes;
        for (u32 dw : t.adwSizes) {
            ASSERT_TRUE(tSizes.Reserve(dw));
            tSizes.Add(dw);
        }
        s32 nRet = -5;
        EXPECT_EQ(t.abyWant, InStbl([&](CWriterAtom *p) { return tSizes.Write(p); }, &nRet));
        EXPECT_EQ(0, nRet);
    }
}

TEST(WriteIndexTest, TimesRunLengthCoded)
{
    // A time scale of 10^7 makes media units equal to the 100-ns times.
    CWriteIndexTime tTimes(10000000);
    for (s64 llTime : {0, 3000, 6000, 9001, 12001}) {
        ASSERT_TRUE(tTimes.Reserve());
        tTimes.AddTime(llTime, llTime + 10000);
    }
    // The last sample lasts until the end the movie passes.
    TBytes aby = InStbl([&](CWriterAtom *p) { return tTimes.Write(p, true, 15001, tTimes.DecodeClock()); });
    EXPECT_EQ(Table("stts", 3, {2, 3000, 1, 3001, 2, 3000}), aby);

    // Equal times: the later sample still moves the clock by one unit; a
    // side copy closes the open run, so the next equal delta starts a pair.
    CWriteIndexTime tEqual(90000);
    tEqual.AddTime(10000000, 10010000); // 1 s: clock 90000
    tEqual.AddTime(10000000, 10010000);
    EXPECT_EQ(90001, tEqual.DecodeClock());
    tEqual.AddTime(10400000, 10410000); // 1.04 s = 93600
    EXPECT_EQ(Table("stts", 2, {1, 1, 1, 3599}),
              InStbl([&](CWriterAtom *p) { return tEqual.Write(p, false, 0, 0); }));
    tEqual.AddTime(10800000, 10810000);
    EXPECT_EQ(Table("stts", 3, {1, 1, 1, 3599, 1, 3600}),
              InStbl([&](CWriterAtom *p) { return tEqual.Write(p, false, 0, 0); }));
    EXPECT_EQ(4u, tEqual.SampleCount());

    // One sample: one entry of 1 ms in media units at the final write.
    CWriteIndexTime tOne(8000);
    tOne.AddTime(20000000, 20010000);
    EXPECT_EQ(Table("stts", 1, {1, 8}), InStbl([&](CWriterAtom *p) {
                  return tOne.Write(p, true, tOne.LastEnd() - tOne.FirstTime(),
                                    tOne.DecodeClock() - TimeToUnits(tOne.FirstTime(), 8000));
              }));
    // No sample: no box.
    CWriteIndexTime tNone(8000);
    EXPECT_TRUE(InStbl([&](CWriterAtom *p) { return tNone.Write(p, true, 0, 0); }).empty());
}

TEST(WriteIndexTest, TimeConversionDoesNotOverflow)
{
    EXPECT_EQ(3000, TimeToUnits(333334, 90000));
    // 2^31 ms at a very high scale.
    s64 llTime = 2147483647ll * 10000;
    EXPECT_EQ((s64)((__int128)llTime * 4000000000u / 10000000), TimeToUnits(llTime, 4000000000u));
}

TEST(WriteIndexTest, ChunksSyncAndOffsets)
{
    CWriteIndexChunk tChunks;
    EXPECT_EQ(Table("stsc", 0, {}), InStbl([&](CWriterAtom *p) { return tChunks.Write(p); }));
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(tChunks.Reserve());
        tChunks.AddChunk();
    }
    EXPECT_EQ(Table("stsc", 1, {1, 1, 1}), InStbl([&](CWriterAtom *p) { return tChunks.Write(p); }));

    CWriteIndexSync tVideo(true);
    EXPECT_TRUE(InStbl([&](CWriterAtom *p) { return tVideo.Write(p); }).empty());
    for (bool bKey : {true, false, false, true, false}) {
        tVideo.Add(bKey);
    }
    EXPECT_EQ(Table("stss", 2, {1, 4}), InStbl([&](CWriterAtom *p) { return tVideo.Write(p); }));
    CWriteIndexSync tNoKeys(true);
    tNoKeys.Add(false);
    EXPECT_EQ(Table("stss", 0, {}), InStbl([&](CWriterAtom *p) { return tNoKeys.Write(p); }));
    CWriteIndexSync tAudio(false);
    tAudio.Add(true);
    tAudio.Add(false);
    EXPECT_TRUE(InStbl([&](CWriterAtom *p) { return tAudio.Write(p); }).empty());

    CWriteIndexOffset tSmall;
    EXPECT_TRUE(InStbl([&](CWriterAtom *p) { return tSmall.Write(p); }).empty());
    tSmall.Add(32);
    tSmall.Add(0x7FFFFFFF);
    EXPECT_EQ(Table("stco", 2, {32, 0x7FFFFFFF}), InStbl([&](CWriterAtom *p) { return tSmall.Write(p); }));

    // From the first offset at 2 GiB on, every offset is 64-bit, also the earlier ones.
    CWriteIndexOffset tLarge;
    tLarge.Add(41);
    tLarge.Add(0x80000000ull);
    tLarge.Add(100); // after the switch even a small one goes to the wide list
    tLarge.Add(0x123456789ull);
    EXPECT_EQ(Box("co64", Cat({U32(0), U32(4), U32(0), U32(41), U32(0), U32(0x80000000), U32(0), U32(100), U32(1),
                               U32(0x23456789)})),
              InStbl([&](CWriterAtom *p) { return tLarge.Write(p); }));
}

// A parent that records the size of every write it gets.
class CPieceParent : public CMemAtom {
public:
    s32 Write(const u8 *pby, u32 dw) override
    {
        m_adwPieces.push_back(dw);
        return CMemAtom::Write(pby, dw);
    }
    std::vector<u32> m_adwPieces;
};

TEST(WriteIndexTest, BlockBoundary)
{
    CWriteIndexBlocks tBlocks(4);
    EXPECT_EQ(1u, tBlocks.BlockCount()); // allocated with the list
    for (u32 i = 0; i < 262144; i++) {
        ASSERT_TRUE(tBlocks.Append32(i));
    }
    EXPECT_EQ(1u, tBlocks.BlockCount());
    ASSERT_TRUE(tBlocks.Append32(0xABCDEF01));
    EXPECT_EQ(2u, tBlocks.BlockCount());
    EXPECT_EQ(262145u, tBlocks.Count());
    EXPECT_EQ(262143u, tBlocks.Get32(262143));
    EXPECT_EQ(0xABCDEF01u, tBlocks.Get32(262144));
    EXPECT_EQ(0u, tBlocks.Get32(262145));
    CPieceParent tParent;
    EXPECT_EQ(0, tBlocks.WriteAll(&tParent));
    EXPECT_EQ((std::vector<u32>{0x100000, 4}), tParent.m_adwPieces);
    EXPECT_EQ((TBytes{0, 0, 0, 5}), TBytes(tParent.m_aby.begin() + 20, tParent.m_aby.begin() + 24));
    EXPECT_EQ((TBytes{0xAB, 0xCD, 0xEF, 0x01}), TBytes(tParent.m_aby.end() - 4, tParent.m_aby.end()));

    // Eight-byte entries: 131072 to a block.
    CWriteIndexBlocks tWide(8);
    for (u32 i = 0; i < 131073; i++) {
        ASSERT_TRUE(tWide.Append64((u64)i << 32));
    }
    EXPECT_EQ(2u, tWide.BlockCount());
    EXPECT_EQ((u64)131072 << 32, tWide.Get64(131072));
    // An empty list writes nothing.
    CWriteIndexBlocks tEmpty(4);
    CPieceParent tNone;
    EXPECT_EQ(0, tEmpty.WriteAll(&tNone));
    EXPECT_TRUE(tNone.m_adwPieces.empty());
}

u8 *NoBlock(size_t)
{
    return nullptr;
}

TEST(WriteIndexTest, BlockThatCannotBeAllocated)
{
    SetIndexBlockAllocator(NoBlock);
    CWriteIndexBlocks tBlocks(4);
    EXPECT_EQ(0u, tBlocks.BlockCount());
    EXPECT_FALSE(tBlocks.Reserve(1));
    EXPECT_FALSE(tBlocks.Append32(5));
    EXPECT_EQ(0u, tBlocks.Count());

    // A run of equal sizes needs its whole length once a different size comes.
    CWriteIndexSize tSizes;
    EXPECT_TRUE(tSizes.Reserve(9));
    tSizes.Add(9);
    EXPECT_TRUE(tSizes.Reserve(9));
    tSizes.Add(9);
    EXPECT_FALSE(tSizes.Reserve(10));
    CWriteIndexTime tTimes(1000);
    EXPECT_FALSE(tTimes.Reserve());
    CWriteIndexSync tVideo(true);
    EXPECT_FALSE(tVideo.Reserve());
    CWriteIndexSync tAudio(false);
    EXPECT_TRUE(tAudio.Reserve());
    SetIndexBlockAllocator(nullptr);

    // Once blocks come again, the tables go on.
    EXPECT_TRUE(tSizes.Reserve(10));
    tSizes.Add(10);
    EXPECT_EQ(Box("stsz", Cat({U32(0), U32(0), U32(3), U32(9), U32(9), U32(10)})),
              InStbl([&](CWriterAtom *p) { return tSizes.Write(p); }));
}

TEST(WriteIndexTest, WriteFailuresAreReported)
{
    CWriteIndexSize tSizes;
    tSizes.Add(1);
    tSizes.Add(2);
    CWriteIndexTime tTimes(1000);
    tTimes.AddTime(0, 10000);
    CWriteIndexOffset tOffsets;
    tOffsets.Add(8);
    CMemAtom tMem;
    CWriterAtom tStbl(&tMem, 0, 0, Mp4Type("stbl"), 0);
    tMem.m_nResult = 21;
    EXPECT_EQ(21, tSizes.Write(&tStbl));
    EXPECT_EQ(21, tTimes.Write(&tStbl, true, 10000, 0));
    EXPECT_EQ(21, tOffsets.Write(&tStbl));
}

} // namespace

// Whatever size the blocks have, a movie box built from the same samples is
// the same byte for byte: runs that cross block bounds, the switch to 64-bit
// offsets, listed sizes, key frames and time runs of two tracks.
TEST(WriteIndexTest, BlockSizeDoesNotChangeTheMovieBox)
{
    TRepairMovie tMovie;
    tMovie.qwCreationTime = 3786825600ull;
    TRepairTrack tVideo;
    tVideo.byStreamNumber = 1;
    tVideo.dwHandlerType = Mp4Type("vide");
    tVideo.dwTimeScale = 90000;
    tVideo.dwWidth = 352;
    tVideo.dwHeight = 288;
    tVideo.abyEntry = Box("avc1", TBytes(78, 0));
    TRepairTrack tAudio;
    tAudio.byStreamNumber = 2;
    tAudio.dwHandlerType = Mp4Type("soun");
    tAudio.dwTimeScale = 8000;
    tAudio.abyEntry = Box("alaw", TBytes(28, 0));
    u64 qwOffset = 48;
    for (int i = 0; i < 300; i++) {
        u32 dwSize = i % 7 == 3 ? 9000 : 1200 + (u32)(i % 5) * 10;
        // Offsets pass 2 GiB two thirds of the way through.
        if (i == 200) {
            qwOffset = 0x80000000ull - 100;
        }
        tVideo.aSamples.push_back(TRepairSample{qwOffset, dwSize, i * 40 + (i > 150 ? 1 : 0), i % 25 == 0});
        qwOffset += dwSize;
        tAudio.aSamples.push_back(TRepairSample{qwOffset, 320, i * 40, true});
        qwOffset += 320;
    }
    tMovie.aTracks = {tVideo, tAudio};

    std::vector<u8> abyWant;
    ASSERT_TRUE(BuildRepairMoov(tMovie, &abyWant));
    for (u32 dwBlock : {8u, 24u, 64u, 4096u}) {
        SetIndexBlockSize(dwBlock);
        std::vector<u8> aby;
        EXPECT_TRUE(BuildRepairMoov(tMovie, &aby)) << dwBlock;
        EXPECT_TRUE(aby == abyWant) << "blocks of " << dwBlock << " bytes";
    }
    SetIndexBlockSize(0);

    // The size set is the size each table's blocks take.
    SetIndexBlockSize(24);
    CWriteIndexBlocks tNarrow(8);
    for (u64 i = 0; i < 7; i++) {
        ASSERT_TRUE(tNarrow.Append64(i << 40));
    }
    SetIndexBlockSize(0);
    EXPECT_EQ(3u, tNarrow.BlockCount());
    EXPECT_EQ((u64)6 << 40, tNarrow.Get64(6));
    CPieceParent tPieces;
    EXPECT_EQ(0, tNarrow.WriteAll(&tPieces));
    EXPECT_EQ((std::vector<u32>{24, 24, 8}), tPieces.m_adwPieces);
}
