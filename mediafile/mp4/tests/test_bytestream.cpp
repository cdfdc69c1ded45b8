// Start codes, NAL cutting, emulation prevention, Exp-Golomb, the parameter
// set store and descriptors.
#include <gtest/gtest.h>

#include "mp4/bytestream.h"
#include "mp4_test_util.h"

namespace {

struct TStartCase {
    const char *szName;
    TBytes aby;
    bool bFound;
    long nStart;   // index of the code's first byte
    long nAdvance; // where the data pointer ends up
};

TEST(ByteStreamTest, FindStartCodeCases)
{
    const TStartCase atCases[] = {
        {"three-byte", {0x00, 0x00, 0x01, 0x65}, true, 0, 3},
        {"four-byte", {0x00, 0x00, 0x00, 0x01, 0x65}, true, 0, 4},
        {"after garbage", {0x12, 0x00, 0x00, 0x01}, true, 1, 4},
        {"at the very end", {0x55, 0x00, 0x00, 0x01}, true, 1, 4},
        {"only the code", {0x00, 0x00, 0x01}, true, 0, 3},
        {"five zeros then 1", {0x00, 0x00, 0x00, 0x00, 0x01, 0x65}, true, 1, 5},
        {"zeros only", {0x00, 0x00, 0x00, 0x00}, false, -1, 0},
        {"too short", {0x00, 0x01}, false, -1, 0},
        {"empty", {}, false, -1, 0},
        {"00 01 00 01", {0x00, 0x01, 0x00, 0x01}, false, -1, 0},
    };
    for (const TStartCase &t : atCases) {
        SCOPED_TRACE(t.szName);
        const u8 *p = t.aby.data();
        u32 dwLeft = (u32)t.aby.size();
        const u8 *pStart = (const u8 *)1;
        EXPECT_EQ(t.bFound, FindStartCode(&p, &dwLeft, &pStart));
        EXPECT_EQ(t.bFound ? t.aby.data() + t.nStart : nullptr, pStart);
        EXPECT_EQ(t.aby.data() + t.nAdvance, p);
        EXPECT_EQ(t.aby.size() - (size_t)t.nAdvance, dwLeft);
    }
}

// The search, byte by byte: a four-byte code at a position before a three-byte one.
bool PlainStartCode(const u8 **ppData, u32 *pdwRemain, const u8 **ppStart)
{
    *ppStart = nullptr;
    for (u32 i = 0; i + 3 <= *pdwRemain; i++) {
        const u8 *p = *ppData + i;
        u32 dwCode = 0;
        if (i + 4 <= *pdwRemain && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1) {
            dwCode = 4;
        } else if (p[0] == 0 && p[1] == 0 && p[2] == 1) {
            dwCode = 3;
        }
        if (dwCode) {
            *ppStart = p;
            *ppData = p + dwCode;
            *pdwRemain -= i + dwCode;
            return true;
        }
    }
    return false;
}

// Streams dense in zeros and ones, searched again from each code to the end,
// give the same codes as the plain search.
TEST(ByteStreamTest, FindStartCodeMatchesThePlainSearch)
{
    u32 dwSeed = 12345;
    for (int nRun = 0; nRun < 400; nRun++) {
        TBytes aby((size_t)(nRun % 97));
        for (u8 &b : aby) {
            dwSeed = dwSeed * 1103515245u + 12345u;
            u32 r = (dwSeed >> 16) % 8;
            b = r < 4 ? 0 : r < 6 ? 1 : (u8)(dwSeed >> 8);
        }
        const u8 *p = aby.data(), *q = aby.data();
        u32 dwP = (u32)aby.size(), dwQ = dwP;
        for (;;) {
            const u8 *pStart = nullptr, *qStart = nullptr;
            bool bFound = FindStartCode(&p, &dwP, &pStart);
            ASSERT_EQ(PlainStartCode(&q, &dwQ, &qStart), bFound) << nRun;
            ASSERT_EQ(qStart, pStart) << nRun;
            ASSERT_EQ(q, p) << nRun;
            ASSERT_EQ(dwQ, dwP) << nRun;
            if (!bFound) {
                break;
            }
        }
    }
}

std::vector<TBytes> Cut(const TBytes &aby)
{
    std::vector<TBytes> aUnits;
    CNalCutter tCutter(aby.data(), (u32)aby.size());
    const u8 *p;
    u32 dw;
    while (tCutter.Next(&p, &dw)) {
        aUnits.push_back(TBytes(p, p + dw));
    }
    return aUnits;
}

TEST(ByteStreamTest, CuttingAccessUnits)
{
    // Bytes before the first code are skipped; leading zeros too.
    EXPECT_EQ((std::vector<TBytes>{{0x65, 0x88}}), Cut({0x00, 0x00, 0x00, 0x00, 0x01, 0x65, 0x88}));
    EXPECT_EQ((std::vector<TBytes>{{0x65}}), Cut({0xAA, 0xBB, 0x00, 0x00, 0x01, 0x65}));
    // A code at the very end gives an empty last unit.
    EXPECT_EQ((std::vector<TBytes>{{0x67, 0x42}, {}}), Cut({0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x00, 0x01}));
    // More than three zeros before a 1: the extra zeros end the unit before.
    EXPECT_EQ((std::vector<TBytes>{{0x67, 0x00}, {0x68}}),
              Cut({0x00, 0x00, 0x01, 0x67, 0x00, 0x00, 0x00, 0x00, 0x01, 0x68}));
    // Three- and four-byte codes mixed.
    EXPECT_EQ((std::vector<TBytes>{{0x67, 1}, {0x68, 2}, {0x65, 3}}),
              Cut({0, 0, 0, 1, 0x67, 1, 0, 0, 0, 1, 0x68, 2, 0, 0, 1, 0x65, 3}));
    EXPECT_TRUE(Cut({0, 0, 0, 0, 0, 0}).empty());
    EXPECT_TRUE(Cut({0, 0}).empty());
}

TEST(ByteStreamTest, NalUnitDropsEmulationPrevention)
{
    const TBytes aby = {0x67, 0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x03};
    NALUnit tUnit(aby.data(), (u32)aby.size());
    tUnit.Skip(8);
    EXPECT_EQ(0x00, tUnit.ReadU8());
    EXPECT_EQ(0x00, tUnit.ReadU8());
    EXPECT_EQ(0x01, tUnit.ReadU8()); // the 03 was skipped
    EXPECT_EQ(0x00, tUnit.ReadU8());
    EXPECT_EQ(0x00, tUnit.ReadU8());
    EXPECT_EQ(0x00, tUnit.ReadU8()); // the trailing 03 is skipped too; past the end reads 0
    // Not byte aligned: bits across bytes.
    const TBytes abyBits = {0xA5, 0x5A};
    NALUnit tBits(abyBits.data(), 2);
    EXPECT_EQ(0x5u, tBits.ReadBits(3));
    EXPECT_EQ(0x55Au, tBits.ReadBits(13));
}

TEST(ByteStreamTest, MakeRbsp)
{
    struct {
        TBytes aby;
        TBytes abyWant;
    } atCases[] = {
        {{0x40, 0x01, 0x00, 0x00, 0x03, 0x01}, {0x40, 0x01, 0x00, 0x00, 0x01}},
        {{0x00, 0x00, 0x03, 0x01}, {0x00, 0x00, 0x03, 0x01}},
        {{0x42, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03}, {0x42, 0x01, 0x00, 0x00, 0x00, 0x00}},
        // The pattern is looked for from the third byte on only.
        {{0x42, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03}, {0x42, 0x00, 0x00, 0x03, 0x00, 0x00}},
        {{0x42}, {0x42}},
        {{}, {}},
    };
    for (const auto &t : atCases) {
        TRbspReader tReader;
        ASSERT_TRUE(MakeRbsp(t.aby.data(), (u32)t.aby.size(), &tReader));
        EXPECT_EQ(t.abyWant, TBytes(tReader.pbyBytes, tReader.pbyBytes + tReader.dwByteLength));
        EXPECT_EQ(t.abyWant.size() * 8, tReader.dwBitLength);
        EXPECT_EQ(0u, tReader.dwBitPosition);
    }
}

TEST(ByteStreamTest, BitReadsAndExpGolomb)
{
    struct {
        u8 byFirst;
        u32 dwValue;
        u32 dwBits;
    } atCases[] = {
        {0x80, 0, 1}, // 1
        {0x40, 1, 3}, // 010
        {0x60, 2, 3}, // 011
        {0x38, 6, 5}, // 00111
        {0x08, 15, 9}, // 0000 1000 0 = z 4, value 10000 - 1
    };
    for (const auto &t : atCases) {
        TBytes aby(8, 0xFF);
        aby[0] = t.byFirst;
        if (t.dwBits > 8) {
            aby[1] = 0x00 | 0x7F; // ninth bit 0, then ones
        }
        TRbspReader tReader;
        ASSERT_TRUE(MakeRbsp(aby.data(), (u32)aby.size(), &tReader));
        EXPECT_EQ(t.dwValue, ReadUE(&tReader));
        EXPECT_EQ(t.dwBits, tReader.dwBitPosition);
    }

    const TBytes aby = {0xA5, 0x5A, 0xFF, 0x00, 0x12};
    TRbspReader tReader;
    ASSERT_TRUE(MakeRbsp(aby.data(), (u32)aby.size(), &tReader));
    EXPECT_EQ(0u, ReadBits(&tReader, 0));
    EXPECT_EQ(0u, ReadBits(&tReader, 33));
    EXPECT_EQ(0xA55AFF00u, ReadBits(&tReader, 32)); // a peek: nothing consumed
    EXPECT_EQ(0xA5u, TakeBits(&tReader, 8));
    EXPECT_EQ(0x5A, (int)TakeBits(&tReader, 8));
    // Reads that would reach the end yield 0 and leave the position.
    EXPECT_EQ(0u, TakeBits(&tReader, 24));
    EXPECT_EQ(16u, tReader.dwBitPosition);
    EXPECT_EQ(0xFF001u, TakeBits(&tReader, 20));
    EXPECT_EQ(36u, tReader.dwBitPosition);
}

TEST(ByteStreamTest, ParamSetBufferGrowsIn64KiBSteps)
{
    TParamSetBuffer t;
    EXPECT_FALSE(t.Append(nullptr, 4));
    EXPECT_EQ(0u, t.dwCapacity);
    const u8 abyOne[1] = {0x67};
    ASSERT_TRUE(t.Append(abyOne, 1));
    EXPECT_EQ(65536u, t.dwCapacity);
    TBytes abyBig(65536, 0x11);
    ASSERT_TRUE(t.Append(abyBig.data(), (u32)abyBig.size()));
    EXPECT_EQ(131072u, t.dwCapacity);
    EXPECT_EQ(65537u, t.dwLength);
    EXPECT_EQ(0x67, t.pbyBytes[0]);
    EXPECT_EQ(0x11, t.pbyBytes[65536]);
    TBytes abyMore(131072 - 65537 + 1, 0x22);
    ASSERT_TRUE(t.Append(abyMore.data(), (u32)abyMore.size()));
    EXPECT_EQ(196608u, t.dwCapacity);
}

TEST(ByteStreamTest, DescriptorsAlwaysUseFourSizeBytes)
{
    TDescriptorBuilder tSmall(5);
    ASSERT_TRUE(tSmall.Append("\x01\x02\x03", 3));
    CMemAtom tMem;
    EXPECT_EQ(0, tSmall.WriteTo(&tMem));
    EXPECT_EQ((TBytes{0x05, 0x80, 0x80, 0x80, 0x03, 0x01, 0x02, 0x03}), tMem.m_aby);

    // Sizes above 127 spread over the 7-bit groups.
    u8 aby[4];
    PutDescriptorSize(aby, 0x0FFFFFFF);
    EXPECT_EQ((TBytes{0xFF, 0xFF, 0xFF, 0x7F}), TBytes(aby, aby + 4));
    PutDescriptorSize(aby, 300);
    EXPECT_EQ((TBytes{0x80, 0x80, 0x82, 0x2C}), TBytes(aby, aby + 4));

    // A child goes in with its tag and size; the parent grows in 128-byte steps.
    TDescriptorBuilder tParent(3);
    TBytes abyBody(200, 0xAB);
    TDescriptorBuilder tChild(4);
    ASSERT_TRUE(tChild.Append(abyBody.data(), (u32)abyBody.size()));
    ASSERT_TRUE(tParent.AppendU16(0x0102));
    ASSERT_TRUE(tParent.AppendChild(tChild));
    EXPECT_EQ(2u + 5u + 200u, tParent.Length());
    EXPECT_EQ(TBytes({0x01, 0x02, 0x04, 0x80, 0x80, 0x81, 0x48}), TBytes(tParent.Payload(), tParent.Payload() + 7));
    // An empty child still has its tag and a zero size.
    TDescriptorBuilder tEmpty(5);
    TDescriptorBuilder tHolder(4);
    ASSERT_TRUE(tHolder.AppendChild(tEmpty));
    EXPECT_EQ(TBytes({0x05, 0x80, 0x80, 0x80, 0x00}), TBytes(tHolder.Payload(), tHolder.Payload() + 5));
}

} // namespace
