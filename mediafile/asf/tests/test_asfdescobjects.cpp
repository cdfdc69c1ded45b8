// Content description, header extension, index parameters, padding, the
// private user info object and the simple index.
#include <gtest/gtest.h>

#include <string.h>

#include "asf/asfbytes.h"
#include "asf/asfdescobjects.h"
#include "asf/asfsimpleindex.h"
#include "asf_fixture.h"
#include "disc_fixture.h"
#include "ulx/ulxlogtap.h"

namespace {

// Checks that small ASF objects write the exact bytes expected and read them back, refusing
// lengths and counts that their own size cannot hold. A write test fills an object with its Set
// method, has Serialise run the writer into a buffer of the expected size, and compares that with
// bytes built by Obj and Cat. A read test calls SetObjectBuffer first, since ReadObject takes its
// input from there. The simple index goes through a FILE instead, in files under m_tDir.
class AsfDescTest : public ::testing::Test {
protected:
    void SetUp() override { AsfTestPlatform(); }
    CTempDir m_tDir;
};

// The buffer has exactly the expected size and the cursor must finish at its end, so both a writer
// that stops short and a wrong size show. A failed step gives an empty vector, which then fails
// the caller's comparison.
template <class T, class W> TBytes Serialise(T &t, W pfWrite, u64 qwSize)
{
    TBytes aby(qwSize);
    if (!t.SetObjectBuffer(aby.data(), 0, aby.size()) || !(t.*pfWrite)() || t.GetCursorOffset() != aby.size()) {
        return TBytes();
    }
    return aby;
}

TEST_F(AsfDescTest, ContentDescriptionSizesAndOrder)
{
    CVxvASFContentDescriptionObject t;
    EXPECT_EQ(0, t.SetASFContentDescriptionObject(nullptr));
    TContentDescription tEmpty;
    memset(&tEmpty, 0, sizeof(tEmpty));
    ASSERT_EQ(1, t.SetASFContentDescriptionObject(&tEmpty));
    EXPECT_EQ(34u, t.m_qwObjectSize);
    EXPECT_EQ(34u, Serialise(t, &CVxvASFContentDescriptionObject::WriteASFContentDescriptionObject, 34).size());

    u16 awTitle[5] = {'T', 'i', 't', 'l', 'e'};
    u16 awAuthor[3] = {'A', 'u', 'v'};
    TContentDescription tRecord;
    memset(&tRecord, 0, sizeof(tRecord));
    // Lengths count bytes, so five 16-bit letters are 10 and three are 6. With the 24-byte object
    // head and five 16-bit lengths, 34 in sum, the object takes 34 + 10 + 6 = 50 bytes.
    tRecord.wTitleLength = 10;
    tRecord.pwTitle = awTitle;
    tRecord.wAuthorLength = 6;
    tRecord.pwAuthor = awAuthor;
    ASSERT_EQ(1, t.SetASFContentDescriptionObject(&tRecord));
    EXPECT_EQ(50u, t.m_qwObjectSize);
    TBytes aby = Serialise(t, &CVxvASFContentDescriptionObject::WriteASFContentDescriptionObject, 50);
    ASSERT_EQ(50u, aby.size());
    EXPECT_EQ(Cat({Le16(10), Le16(6), Le16(0), Le16(0), Le16(0), {'T', 0, 'i', 0, 't', 0, 'l', 0, 'e', 0},
                   {'A', 0, 'u', 0, 'v', 0}}),
              TBytes(aby.begin() + 24, aby.end()));

    CVxvASFContentDescriptionObject tRead;
    ASSERT_EQ(1, tRead.SetObjectBuffer(aby.data(), 0, aby.size()));
    ASSERT_EQ(1, tRead.ReadObject());
    EXPECT_EQ(6, tRead.AuthorLength);
    EXPECT_EQ(0, memcmp(tRead.m_pbyAuthor, awAuthor, 6));
    EXPECT_EQ(0, tRead.m_pbyAuthor[6]);  // two spare zero bytes
    // A length beyond the object.
    TBytes abyBad = aby;
    // Offset 26 is the author length. With 40 there the object would need 34 + 10 + 40 = 84 bytes
    // while it still claims 50. The buffer grows to 200 so that the refusal has to come from the
    // object size and not from the end of the buffer.
    AsfPutU16(&abyBad[26], 40);
    abyBad.resize(200, 0);
    ASSERT_EQ(1, tRead.SetObjectBuffer(abyBad.data(), 0, abyBad.size()));
    EXPECT_EQ(0, tRead.ReadObject());
}

TEST_F(AsfDescTest, HeaderExtensionIsWrittenEmpty)
{
    CVxvASFHeaderExtensionObject t;
    ASSERT_EQ(1, t.SetASFHeaderExtensionObject());
    TBytes aby = Serialise(t, &CVxvASFHeaderExtensionObject::WriteASFHeaderExtensionObject, 46);
    EXPECT_EQ(Obj(ASF_GUID_HEADER_EXTENSION, Cat({GuidBytes(ASF_GUID_RESERVED_1), Le16(6), Le32(0)})), aby);
    // Reading keeps the data as bytes, whatever the reserved fields say.
    TBytes abyIn = Obj(ASF_GUID_HEADER_EXTENSION, Cat({GuidBytes(ASF_GUID_PADDING), Le16(99), Le32(3), {1, 2, 3}}));
    ASSERT_EQ(1, t.SetObjectBuffer(abyIn.data(), 0, abyIn.size()));
    ASSERT_EQ(1, t.ReadObject());
    EXPECT_EQ(3u, t.HeaderExtensionDataSize);
    EXPECT_EQ(3, t.m_pbyData[2]);
}

TEST_F(AsfDescTest, IndexParameters)
{
    CVxvIndexParameterObject t;
    EXPECT_EQ(0, t.SetIndexParameterObject(1, nullptr));
    TAsfIndexSpecifier at[2] = {{2, 2}, {5, 2}};
    ASSERT_EQ(1, t.SetIndexParameterObject(2, at));
    EXPECT_EQ(38u, t.m_qwIndexObjectSize);
    TBytes aby = Serialise(t, &CVxvIndexParameterObject::WriteIndexParameterObject, 38);
    EXPECT_EQ(Obj(ASF_GUID_INDEX_PARAMETERS, Cat({Le32(1000), Le16(2), Le16(2), Le16(2), Le16(5), Le16(2)})), aby);

    // 300 specifiers: the interval and the count are kept.
    TBytes abyMany = Cat({Le32(2000), Le16(300)});
    for (int i = 0; i < 300; i++) {
        abyMany = Cat({abyMany, Le16((u16)(i % 127 + 1)), Le16(2)});
    }
    TBytes abyObj = Obj(ASF_GUID_INDEX_PARAMETERS, abyMany);
    CVxvIndexParameterObject tRead;
    ASSERT_EQ(1, tRead.SetObjectBuffer(abyObj.data(), 0, abyObj.size()));
    ASSERT_EQ(1, tRead.ReadIndexParameterObject());
    EXPECT_EQ(2000u, tRead.IndexEntryTimeInterval);
    // 300 does not fit in 8 bits, so a count cut down to one byte would show here as 44.
    EXPECT_EQ(300, tRead.IndexSpecifiersCount);
    EXPECT_EQ(1, tRead.ReadObject());  // the base's: reads nothing
}

TEST_F(AsfDescTest, PaddingShrinksByTheGrowth)
{
    struct TCase {
        // The size is 1024 - nGrowth and must leave room for the 24-byte head: 1000 gives 24, 1001
        // would give 23 and is refused, and -16 gives 1040.
        s32 nGrowth;
        u16 wResult;
        u64 qwSize;
    } at[] = {{0, 1, 1024}, {40, 1, 984}, {1000, 1, 24}, {1001, 0, 0}, {-16, 1, 1040}};
    for (const TCase &c : at) {
        CVxvASFPaddingObject t;
        EXPECT_EQ(c.wResult, t.SetASFPaddingObject(c.nGrowth)) << c.nGrowth;
        if (!c.wResult) {
            continue;
        }
        EXPECT_EQ(c.qwSize, t.m_qwObjectSize) << c.nGrowth;
        TBytes aby = Serialise(t, &CVxvASFPaddingObject::WriteASFPaddingObject, c.qwSize);
        EXPECT_EQ(Obj(ASF_GUID_PADDING, TBytes(c.qwSize - 24, 0)), aby) << c.nGrowth;
        CVxvASFPaddingObject tRead;
        ASSERT_EQ(1, tRead.SetObjectBuffer(aby.data(), 0, aby.size()));
        EXPECT_EQ(1, tRead.ReadObject()) << c.nGrowth;
    }
    // A padding that claims more than the header holds, or less than its head.
    for (u64 qwClaim : {2000ull, 10ull}) {
        // The object really takes 24 + 100 = 124 bytes. The third argument puts another size into
        // its head: 2000 runs past the buffer, 10 is less than the head itself.
        TBytes aby = Obj(ASF_GUID_PADDING, TBytes(100, 0), qwClaim);
        CVxvASFPaddingObject tRead;
        ASSERT_EQ(1, tRead.SetObjectBuffer(aby.data(), 0, aby.size()));
        EXPECT_EQ(0, tRead.ReadObject()) << qwClaim;
    }
}

TEST_F(AsfDescTest, UserInfoVersionsAndLookups)
{
    ASFUserFrameInfo at[2] = {{1, 25, 750}, {2, 0, 1400}};
    CVxvASFUserInfoObject t;
    ASSERT_EQ(1, t.SetASFUserInfoObject(at, 2));
    EXPECT_EQ(56u, t.m_qwObjectSize);
    TBytes aby = Serialise(t, &CVxvASFUserInfoObject::WriteASFUserInfoObject, 56);
    EXPECT_EQ(Obj(AsfGuid(ASF_GUID_USER_INFO),
                  Cat({Le32(2), Le32(2), Le32(1), Le32(25), Le32(750), Le32(2), Le32(0), Le32(1400)})),
              aby);
    CVxvASFUserInfoObject tRead;
    ASSERT_EQ(1, tRead.SetObjectBuffer(aby.data(), 0, aby.size()));
    ASSERT_EQ(1, tRead.ReadObject());
    EXPECT_EQ(25u, tRead.GetFrameRate(1));
    EXPECT_EQ(1400u, tRead.GetFrameCount(2));
    // Stream 3 is not in the table and both lookups answer 0 for it. Stream 2 has a stored rate of
    // 0, so a 0 alone does not tell that a stream is unknown.
    EXPECT_EQ(0u, tRead.GetFrameRate(3));
    EXPECT_EQ(0u, tRead.GetFrameCount(3));

    // Version 1 entries hold 8 bytes, a stream number and a rate, so the count lookup gives 0 for
    // a stream whose rate is known. Version 2 entries take 12 bytes.
    TBytes abyV1 = Obj(AsfGuid(ASF_GUID_USER_INFO), Cat({Le32(1), Le32(1), Le32(4), Le32(30)}));
    ASSERT_EQ(1, tRead.SetObjectBuffer(abyV1.data(), 0, abyV1.size()));
    ASSERT_EQ(1, tRead.ReadObject());
    EXPECT_EQ(30u, tRead.GetFrameRate(4));
    EXPECT_EQ(0u, tRead.GetFrameCount(4));

    // A count the object cannot hold fails and keeps nothing.
    TBytes abyBad = Obj(AsfGuid(ASF_GUID_USER_INFO), Cat({Le32(2), Le32(1000000), Le32(4), Le32(30), Le32(0)}));
    abyBad.resize(abyBad.size() + 64, 0);
    ASSERT_EQ(1, tRead.SetObjectBuffer(abyBad.data(), 0, abyBad.size()));
    EXPECT_EQ(0, tRead.ReadObject());
    // Stream 4 had the rate 30 from the version 1 read, so 0 shows that the failed read dropped
    // the old table as well.
    EXPECT_EQ(0u, tRead.GetFrameRate(4));

    ASSERT_EQ(1, t.SetASFUserInfoObject(nullptr, 3));
    EXPECT_EQ(32u, t.m_qwObjectSize);
    EXPECT_EQ(0u, t.dwFrameRateCount);
}

// A Simple Index Object with entry i = packet 10 * i, count 1.
TBytes SimpleIndex(u32 dwEntries, u32 dwDeclared)
{
    // An entry is a 32-bit packet number and a 16-bit packet count. dwDeclared goes into the count
    // field on its own, so a test can claim more entries than it supplies.
    TBytes abyEntries(6 * (size_t)dwEntries);
    for (u32 i = 0; i < dwEntries; i++) {
        AsfPutU32(&abyEntries[6 * i], 10 * i);
        AsfPutU16(&abyEntries[6 * i + 4], 1);
    }
    return Obj(ASF_GUID_SIMPLE_INDEX,
               Cat({GuidBytes(ASF_GUID_UNKNOWN), Le64(10000000), Le32(3), Le32(dwDeclared), abyEntries}));
}

TEST_F(AsfDescTest, SimpleIndexReadAndLookup)
{
    struct TCase {
        const char *szName;
        TBytes aby;
        u32 dwResult;
    } at[] = {
        {"four entries", Cat({{0xEE, 0xEE}, SimpleIndex(4, 4)}), 0},
        // Larger than the first image buffer: read into one of its own size.
        {"large", Cat({{0xEE, 0xEE}, SimpleIndex(30000, 30000)}), 0},
        {"not a simple index", Cat({{0xEE, 0xEE}, Obj(ASF_GUID_PADDING, TBytes(40, 0))}), 9},
        {"file ends where it should begin", {0xEE, 0xEE}, 9},
        {"entry count beyond the object", Cat({{0xEE, 0xEE}, SimpleIndex(4, 5), TBytes(100, 0)}), 10},
        {"cut short", Cat({{0xEE, 0xEE}, SimpleIndex(4, 4)}), 10},
    };
    // Cuts the last case, at[5], in the middle of its final 6-byte entry; the index must follow
    // the order of the table.
    at[5].aby.resize(at[5].aby.size() - 3);
    // Where five entries are declared and four stored, the 100 bytes behind the object would let
    // the file supply a fifth, so the result 10 has to come from the object's size.
    for (const TCase &c : at) {
        std::string strPath = m_tDir / "i.asf";
        WriteFileBytes(strPath, c.aby);
        FILE *pf = fopen(strPath.c_str(), "rb");
        ASSERT_TRUE(pf);
        CVxvASFSimpleIndexObject t;
        ASSERT_EQ(1, t.SetReadFile(pf, 2));
        EXPECT_EQ(c.dwResult, t.ReadSimpleIndexObject(2)) << c.szName;
        if (c.dwResult == 0) {
            u32 dwPacket = 99;
            EXPECT_EQ(0u, t.GetPacketByTime(2500, &dwPacket)) << c.szName;
            // Entries are one second apart, 10000000 units of 100 ns, so 2500 ms falls on entry 2,
            // which holds packet 20.
            EXPECT_EQ(20u, dwPacket) << c.szName;
            EXPECT_EQ(0u, t.GetPacketByTime(1000000000, &dwPacket));
            // A time far past the index gives the last entry: 30 with four entries, 299990 with
            // 30000.
            EXPECT_EQ(10 * (t.IndexEntriesCount - 1), dwPacket) << c.szName;
            EXPECT_EQ(3u, t.MaximumPacketCount);
        }
        fclose(pf);
    }
    CUlxScreenTap tTap;
    tTap.Text();  // lines the log still held from before
    CVxvASFSimpleIndexObject tEmpty;
    u32 dwPacket = 7;
    EXPECT_EQ(3u, tEmpty.GetPacketByTime(0, &dwPacket));
    EXPECT_EQ(0u, dwPacket);
    EXPECT_EQ("No Index.\n", tTap.Text());
}

TEST_F(AsfDescTest, SimpleIndexWriteBorrowsTheEntries)
{
    CUlxScreenTap tTap;
    tTap.Text();  // lines the log still held from before
    TBytes abyEntries = Cat({Le32(0), Le16(2), Le32(3), Le16(1)});
    CVxvASFSimpleIndexObject t;
    // 60 bytes are ten entries of 6, not the nine claimed. Both refusals return 0, and the log
    // line tells them apart.
    EXPECT_EQ(0, t.SetASFSimpleIndexObject(nullptr, 60, 9, 2, abyEntries.data()));
    EXPECT_EQ("[asfsimpleindex]indexcount not equal to indexlen/6 \n", tTap.Text());
    EXPECT_EQ(0, t.SetASFSimpleIndexObject(nullptr, 12, 2, 2, nullptr));
    EXPECT_EQ("[asfsimpleindex]indexentry is null\n", tTap.Text());
    TAsfGuid tFileId = AsfGuid(ASF_GUID_UNKNOWN);
    ASSERT_EQ(1, t.SetASFSimpleIndexObject(&tFileId, 12, 2, 2, abyEntries.data()));
    EXPECT_EQ(68u, t.m_qwObjectSize);
    // The object keeps the caller's pointer and makes no copy, so abyEntries has to outlive its
    // use, here up to the write and the reset.
    EXPECT_EQ(abyEntries.data(), t.m_pbyEntries);

    std::string strPath = m_tDir / "w.asf";
    FILE *pf = fopen(strPath.c_str(), "wb");
    ASSERT_TRUE(pf);
    ASSERT_EQ(1, t.SetWriteFile(pf, 0));
    EXPECT_EQ(1, t.WriteASFSimpleIndexObject());
    fclose(pf);
    EXPECT_EQ(Obj(ASF_GUID_SIMPLE_INDEX, Cat({GuidBytes(tFileId), Le64(10000000), Le32(2), Le32(2), abyEntries})),
              ReadFileBytes(strPath));
    t.ResetObject();  // borrowed entries are not freed
    EXPECT_EQ(0u, abyEntries[0]);
}

}  // namespace
