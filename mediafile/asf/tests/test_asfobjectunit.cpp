// The ASF object base: the GUID table, bounded buffer readers and writers,
// file binding and writes, and the 30-byte head of the Header Object.
#include <gtest/gtest.h>

#include <string.h>

#include "asf/asfobjectunit.h"
#include "asf/asftopheader.h"
#include "asf_fixture.h"
#include "disc_fixture.h"
#include "ulx/ulxlogtap.h"

namespace {

// Checks the ASF object base class from the bottom up: GUID lookup, cursor-based reads and writes
// over a memory buffer, reads and writes through a bound stdio file, log and dump output, and the
// 30-byte Header Object built on that class. An object is first given a buffer or a file; its
// reads and writes then advance its own cursor or the file position. Buffer and file calls answer
// 1 for success and 0 for refusal. The fixture prepares the test platform before each test and
// gives it a temporary directory for the files it needs.
class AsfUnitTest : public ::testing::Test {
protected:
    void SetUp() override { AsfTestPlatform(); }
    CTempDir m_tDir;
};

TEST(AsfGuidTest, LookupByValue)
{
    // Every entry finds itself; the private placeholder is an entry of its own.
    for (s32 i = 0; i < ASF_GUID_COUNT; i++) {
        // -5 is no table index, so a lookup that forgot to store its result would show up in the
        // second check.
        s32 nOut = -5;
        EXPECT_EQ(i, LookupGUID(&g_atAsfGuidTable[i].tGuid, &nOut)) << g_atAsfGuidTable[i].szName;
        EXPECT_EQ(i, nOut);
    }
    EXPECT_STREQ("ASF_User_Info", g_atAsfGuidTable[ASF_GUID_USER_INFO].szName);
    EXPECT_EQ(ASF_GUID_UNKNOWN, LookupGUID(&AsfGuid(ASF_GUID_UNKNOWN)));
    TAsfGuid tOther = AsfGuid(ASF_GUID_HEADER);
    tOther.Data4[7] ^= 1;
    s32 nOut = 0;
    // A GUID that differs from an entry in a single bit is unknown, and both the return value and
    // the out parameter then say 61.
    EXPECT_EQ(61, LookupGUID(&tOther, &nOut));
    EXPECT_EQ(61, nOut);
    nOut = 7;
    EXPECT_EQ(-1, LookupGUID(nullptr, &nOut));
    // For a null GUID the out value is 0, which is also the index of a real entry. Only the return
    // value of -1 tells the two apart.
    EXPECT_EQ(0, nOut);
}

TEST(AsfGuidTest, FileByteOrder)
{
    // The standard's Header Object GUID as every ASF file starts.
    const u8 abyHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                              0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    TAsfGuid t = AsfGuidFromBytes(abyHeader);
    // The lookup compares against the table, and the next line turns the value back into bytes. A
    // byte-order mistake made the same way in both conversions would still fail here.
    EXPECT_EQ(ASF_GUID_HEADER, LookupGUID(&t));
    EXPECT_EQ(TBytes(abyHeader, abyHeader + 16), GuidBytes(t));
}

TEST_F(AsfUnitTest, ReadersAreBoundedByTheBufferAndTheObject)
{
    TBytes aby = Cat({Le16(0x1122), Le32(0x33445566), Le64(0x0102030405060708ull), {0xAB}});
    CVxvASFObjectUnit t;
    ASSERT_EQ(1, t.SetObjectBuffer(aby.data(), 0, aby.size()));
    u16 w = 0;
    u32 dw = 0;
    u64 qw = 0;
    u8 by = 0;
    EXPECT_EQ(1, t.ReadU16(&w));
    EXPECT_EQ(0x1122, w);
    EXPECT_EQ(1, t.ReadU32(&dw));
    EXPECT_EQ(0x33445566u, dw);
    EXPECT_EQ(1, t.ReadU64(&qw));
    EXPECT_EQ(0x0102030405060708ull, qw);
    // One byte left: a wider read fails and moves nothing.
    EXPECT_EQ(0, t.ReadU16(&w));
    // 2 + 4 + 8 = 14 bytes are consumed. The refused two-byte read must leave the cursor there, or
    // the last byte could not be read below.
    EXPECT_EQ(14u, t.GetCursorOffset());
    EXPECT_EQ(1, t.ReadU8(&by));
    EXPECT_EQ(0xAB, by);
    EXPECT_EQ(0, t.ReadU8(&by));
    EXPECT_EQ(0, t.ReadU8(nullptr));

    // ReadBytes and ReadGUID: offset 0 reads at the cursor, another offset from the start.
    TBytes abyBuf(40);
    for (size_t i = 0; i < abyBuf.size(); i++) {
        abyBuf[i] = (u8)i;
    }
    ASSERT_EQ(1, t.SetObjectBuffer(abyBuf.data(), 10, abyBuf.size()));
    u8 ab[3] = {};
    EXPECT_EQ(1, t.ReadBytes(ab, 3, 0));
    EXPECT_EQ(10, ab[0]);
    EXPECT_EQ(1, t.ReadBytes(ab, 3, 5));
    EXPECT_EQ(5, ab[0]);
    // A read at an explicit offset also moves the cursor: it ends at 5 + 3 = 8, not at the 13 that
    // the previous read had reached.
    EXPECT_EQ(8u, t.GetCursorOffset());
    // 38 + 3 = 41 is beyond the 40 bytes of the buffer.
    EXPECT_EQ(0, t.ReadBytes(ab, 3, 38));
    EXPECT_EQ(0, t.SetObjectBuffer(nullptr, 0, 10));

    // An object of 30 bytes inside a 40-byte buffer ends the reads at 30.
    TBytes abyObj = Cat({Obj(ASF_GUID_PADDING, TBytes(6, 0)), TBytes(10, 0xEE)});
    ASSERT_EQ(1, t.SetObjectBuffer(abyObj.data(), 0, abyObj.size()));
    TAsfGuid tId;
    ASSERT_EQ(1, t.ReadGUID(&tId, 0));
    ASSERT_EQ(1, t.ReadU64(&qw));
    // The GUID and the size field have used 24 bytes, so limiting the reads to the stated 30
    // leaves 6, although 16 bytes of the buffer remain.
    t.LimitToObject(0, qw);
    EXPECT_EQ(6u, t.GetRemaining());
    // The refused skip must not move the cursor, otherwise the skip of exactly 6 would fail as
    // well.
    EXPECT_EQ(0, t.Skip(7));
    EXPECT_EQ(1, t.Skip(6));
}

TEST_F(AsfUnitTest, WritersAreBoundedAndLittleEndian)
{
    TBytes aby(14, 0);
    CVxvASFObjectUnit t;
    ASSERT_EQ(1, t.SetObjectBuffer(aby.data(), 0, aby.size()));
    // The values are chosen so that their little-endian bytes count up from 1 to 14 and fill the
    // buffer exactly. The ninth-to-last step of any swapped field would break the count, and the
    // extra byte has no room.
    u16 w = 0x0201;
    u32 dw = 0x06050403;
    u64 qw = 0x0E0D0C0B0A090807ull;
    u8 by = 0x0F;
    EXPECT_EQ(1, t.WriteU16(&w));
    EXPECT_EQ(1, t.WriteU32(&dw));
    EXPECT_EQ(1, t.WriteU64(&qw));
    EXPECT_EQ(0, t.WriteU8(&by));
    for (u8 i = 0; i < 14; i++) {
        EXPECT_EQ(i + 1, aby[i]);
    }
    EXPECT_EQ(0, t.WriteBytes(nullptr, 1));
}

TEST_F(AsfUnitTest, FileBindingAndReads)
{
    std::string strPath = m_tDir / "f.bin";
    WriteFileBytes(strPath, {1, 2, 3, 4, 5});
    FILE *pf = fopen(strPath.c_str(), "rb");
    ASSERT_TRUE(pf);
    CVxvASFObjectUnit t;
    u8 ab[8] = {};
    EXPECT_EQ(0, t.ReadFromFile(ab, 1));  // nothing bound
    EXPECT_EQ(0, t.SetReadFile(nullptr, 0));
    EXPECT_EQ(1, t.SetReadFile(pf, 2));
    EXPECT_EQ(2u, t.GetCurrentFilePos());
    EXPECT_EQ(1, t.ReadFromFile(ab, 2));
    EXPECT_EQ(3, ab[0]);
    EXPECT_EQ(4u, t.GetCurrentFilePos());
    // Past the end: what is there, and the call still succeeds.
    EXPECT_EQ(1, t.ReadFromFile(ab, 8));
    EXPECT_EQ(5, ab[0]);
    // The position is the sign of a short read: 5 instead of 4 + 8 = 12. A caller that needs all
    // its bytes cannot rely on the return value.
    EXPECT_EQ(5u, t.GetCurrentFilePos());
    EXPECT_EQ(1, t.SeekReadFile(1));
    EXPECT_EQ(1u, t.GetCurrentFilePos());
    t.SetStartPosition(3);
    EXPECT_EQ(1, t.SeekToStart());
    EXPECT_EQ(3u, t.GetCurrentFilePos());
    // The object only borrows the stream; whoever opened it closes it.
    fclose(pf);
}

TEST_F(AsfUnitTest, WriteFileKeepsTheFirstBinding)
{
    std::string strA = m_tDir / "a.bin", strB = m_tDir / "b.bin";
    FILE *pfA = fopen(strA.c_str(), "wb");
    FILE *pfB = fopen(strB.c_str(), "wb");
    ASSERT_TRUE(pfA && pfB);
    CVxvASFObjectUnit t;
    const u8 ab[4] = {9, 8, 7, 6};
    EXPECT_EQ(1, t.SetWriteFile(pfA, 0));
    EXPECT_EQ(1, t.WriteDataToFile(ab, 4));
    EXPECT_EQ(1, t.SetWriteFile(pfB, 2));  // pfB is ignored, pfA is sought to 2
    EXPECT_EQ(1, t.WriteDataToFile(ab, 1));
    // The second binding moved the file to 2 and one byte was written, so the content goes from 9
    // 8 7 6 to 9 8 9 6.
    EXPECT_EQ(3u, t.GetCurrentFilePos());
    fclose(pfA);
    fclose(pfB);
    EXPECT_EQ(TBytes({9, 8, 9, 6}), ReadFileBytes(strA));
    EXPECT_TRUE(ReadFileBytes(strB).empty());
}

TEST_F(AsfUnitTest, WriteFailures)
{
    CUlxScreenTap tTap;
    tTap.Text();  // lines the log still held from before
    CVxvASFObjectUnit tUnbound;
    // Both causes apply, and both must be logged: the check does not stop at the missing file.
    EXPECT_EQ(0, tUnbound.WriteDataToFile(nullptr, 4));
    std::string str = tTap.Text();
    EXPECT_NE(std::string::npos, str.find("m_fileforwrite is null\n"));
    EXPECT_NE(std::string::npos, str.find("data buf for write is null\n"));

    // A disk that takes nothing: the buffered stream fails at its first flush.
    FILE *pf = fopen("/dev/full", "wb");
    ASSERT_TRUE(pf);
    // Without a stdio buffer the write reaches the device at once and reports 0 bytes. With one,
    // the 100 bytes would be accepted and the error would surface only at a later flush. On Linux,
    // errno 28 is "no space left on device".
    setvbuf(pf, nullptr, _IONBF, 0);
    CVxvASFObjectUnit t;
    ASSERT_EQ(1, t.SetWriteFile(pf, 0));
    TBytes aby(100, 1);
    EXPECT_EQ(0, t.WriteDataToFile(aby.data(), (u32)aby.size()));
    str = tTap.Text();
    EXPECT_NE(std::string::npos, str.find("[FILE]WriteFile need write 100 bytes just write 0 bytes, errno=28"));
    EXPECT_NE(std::string::npos, str.find("[asfunitobject]writedatatofile: write data to file length != want to "
                                          "write,inlength is [100],return is[0]"));
    fclose(pf);
}

TEST_F(AsfUnitTest, HexAndDumpPrints)
{
    CUlxScreenTap tTap;
    tTap.Text();  // lines the log still held from before
    const u8 ab[18] = {0x01, 0xAB, 2, 3, 4, 5, 6, 7, 0xF0, 9, 10, 11, 12, 13, 14, 15, 16, 0xFF};
    AsfPrintHex(ab, sizeof(ab));
    // Sixteen bytes go on a row, with "--" after the eighth. The 10 that opens the second row is
    // the byte value 16, not an offset.
    EXPECT_EQ("\n01  ab  02  03  04  05  06  07  --  f0  09  0a  0b  0c  0d  0e  0f  \n10  ff  \n", tTap.Text());
    CVxvASFObjectUnit t;
    t.DumpObject();
    // Until the dump flag is set, dumping prints nothing.
    EXPECT_EQ("", tTap.Text());
    t.SetDumpFlag(1);
    t.DumpPrint("%s", std::string(300, 'x').c_str());
    // An overlong line is cut, not refused: 253 characters and the line ending make 255.
    EXPECT_EQ(std::string(253, 'x') + "\r\n", tTap.Text());
    // Bytes from a file are printed, never used as a format.
    t.DumpPrint("%s", "100%s%n");
    EXPECT_EQ("100%s%n\r\n", tTap.Text());
}

TEST_F(AsfUnitTest, TopHeaderReadsWhatItFindsAndWritesThirtyBytes)
{
    struct TCase {
        const char *szName;
        TBytes aby;
        u64 qwSize;
        u32 dwCount;
        u8 byRes1, byRes2;
    } at[] = {
        {"plain", Cat({GuidBytes(ASF_GUID_HEADER), Le64(5000), Le32(7), {1, 2}}), 5000, 7, 1, 2},
        // Reserved values are the engine's to refuse, not the object's.
        {"reserved swapped", Cat({GuidBytes(ASF_GUID_HEADER), Le64(30), Le32(1), {2, 1}}), 30, 1, 2, 1},
        // A file shorter than the head leaves the rest 0.
        {"short", Cat({GuidBytes(ASF_GUID_HEADER), {0x10, 0x27}}), 10000, 0, 0, 0},
    };
    for (const TCase &c : at) {
        std::string strPath = m_tDir / "h.asf";
        WriteFileBytes(strPath, c.aby);
        FILE *pf = fopen(strPath.c_str(), "rb");
        ASSERT_TRUE(pf);
        CVxvASFTopHeaderObject t;
        ASSERT_EQ(1, t.SetReadFile(pf, 0));
        // A read succeeds even when the file is short or the stated size exceeds it. In the short
        // case only two bytes of the size are present, 0x10 and 0x27, giving 0x2710 = 10000.
        EXPECT_EQ(1, t.ReadObject()) << c.szName;
        EXPECT_EQ(ASF_GUID_HEADER, LookupGUID(&t.m_tObjectID)) << c.szName;
        EXPECT_EQ(c.qwSize, t.m_qwObjectSize) << c.szName;
        EXPECT_EQ(c.dwCount, t.m_dwNumberOfHeaderObjects) << c.szName;
        EXPECT_EQ(c.byRes1, t.m_byReserved1) << c.szName;
        EXPECT_EQ(c.byRes2, t.m_byReserved2) << c.szName;
        fclose(pf);
    }

    CVxvASFTopHeaderObject t;
    EXPECT_EQ(1, t.SetASFHeaderObject(9, 2000));
    // A count of zero is refused before anything is stored, so the values 9 and 2000 survive.
    EXPECT_EQ(0, t.SetASFHeaderObject(0, 77));
    EXPECT_EQ(9u, t.m_dwNumberOfHeaderObjects);
    EXPECT_EQ(2000u, t.m_qwObjectSize);
    TBytes aby(30);
    ASSERT_EQ(1, t.SetObjectBuffer(aby.data(), 0, aby.size()));
    EXPECT_EQ(1, t.WriteASFHeaderObject());
    EXPECT_EQ(Cat({GuidBytes(ASF_GUID_HEADER), Le64(2000), Le32(9), {1, 2}}), aby);
    // One byte less than the head needs makes the write fail.
    TBytes abyShort(29);
    ASSERT_EQ(1, t.SetObjectBuffer(abyShort.data(), 0, abyShort.size()));
    EXPECT_EQ(0, t.WriteASFHeaderObject());
}

}  // namespace
