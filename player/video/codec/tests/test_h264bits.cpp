// The slice parser's bit reader and the access-unit framing helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "h264writer.h"
#include "video/codec/h264bits.h"
#include "video/codec/h264codes.h"
#include "video/codec/h264nal.h"

namespace {

// One field of the round trip. nBits counts for kind 'u' alone, since the two code kinds carry
// their own length, and nValue is 64 bits wide so that it holds both 4294967294 and negative
// values.
struct TField {
    char cKind; // 'u' bits, 'e' ue, 's' se
    unsigned nBits;
    int64_t nValue;
};

}  // namespace

// Codes of every length, fixed-width fields up to 32 bits and the window's
// refills between them, read back as written.
TEST(H264Bits, ReadsWhatTheWriterWrote)
{
    // The hand-picked entries are the ends of the ranges. A ue of 4294967294 is coded as 31 zeros
    // and the 32-bit number 4294967295, and an se of -2147483647 maps to that same longest code,
    // while a ue of 0 is a single bit.
    std::vector<TField> atField = {{'e', 0, 0},          {'e', 0, 1},          {'e', 0, 2},
                                   {'e', 0, 7},          {'e', 0, 255},        {'e', 0, 65534},
                                   {'e', 0, 4294967294}, {'s', 0, 0},          {'s', 0, 1},
                                   {'s', 0, -1},         {'s', 0, 2147483647}, {'s', 0, -2147483647},
                                   {'u', 32, 0xDEADBEEF}, {'u', 1, 1},         {'u', 31, 0x12345678}};
    std::mt19937 tRand(7);
    for (int i = 0; i < 500; ++i) {
        const unsigned nKind = tRand() % 3;
        if (nKind == 0) {
            const unsigned nBits = 1 + tRand() % 32;
            // The 1 has to be 64 bits wide: at nBits 32 the mask is 0xFFFFFFFF, where shifting a
            // 32-bit 1 by 32 would be undefined.
            atField.push_back({'u', nBits, static_cast<int64_t>(tRand() & ((1ull << nBits) - 1))});
        } else if (nKind == 1) {
            // The second draw shifts the first by 0 to 31 places, which spreads the code lengths;
            // unshifted draws would nearly all be long codes.
            atField.push_back({'e', 0, static_cast<int64_t>(tRand() >> (tRand() % 32))});
        } else {
            atField.push_back({'s', 0, static_cast<int64_t>(static_cast<int32_t>(tRand()) >> (tRand() % 31))});
        }
    }
    CTestBitWriter w;
    for (const TField &t : atField) {
        if (t.cKind == 'u') {
            w.U(t.nBits, static_cast<uint64_t>(t.nValue));
        } else if (t.cKind == 'e') {
            w.Ue(static_cast<uint64_t>(t.nValue));
        } else {
            w.Se(t.nValue);
        }
    }
    // Taken before Trailing() adds the stop bit, because the reader's Bits() counts data without
    // it.
    const size_t nBits = w.Bits();
    w.Trailing();
    CH264Bits r;
    r.Init(w.Bytes().data(), static_cast<uint32_t>(w.Bytes().size()));
    EXPECT_EQ(nBits, r.Bits());
    // The stream holds no kinds or widths, so the fields must be read in the order written. One
    // wrong length shifts everything behind it, hence the ASSERT that stops at the first mismatch.
    for (size_t i = 0; i < atField.size(); ++i) {
        const TField &t = atField[i];
        int64_t nGot;
        if (t.cKind == 'u') {
            nGot = r.U(t.nBits);
        } else if (t.cKind == 'e') {
            nGot = r.Ue();
        } else {
            nGot = r.Se();
        }
        ASSERT_EQ(t.nValue, nGot) << "field " << i;
    }
    // Reading up to the last data bit is not yet a failure: the reader stands on the stop bit,
    // with nothing more to read.
    EXPECT_FALSE(r.Failed());
    EXPECT_FALSE(r.MoreData());
    EXPECT_EQ(nBits, r.Pos());
}

// The data ends at the stop bit: reading it, or anything after, fails for good.
TEST(H264Bits, EndsAtTheStopBitAndFailsPastIt)
{
    struct TCase {
        std::vector<uint8_t> aby;
        uint32_t dwBits;
    };
    // dwBits is the position of the last 1 bit. 0xA0 is 1010 0000, whose last 1 has two bits
    // before it; in 00 01 it has fifteen. Input without a 1 bit has no stop bit and counts as
    // empty.
    const TCase atCase[] = {
        {{0xA0}, 2},              // 1 0 | stop
        {{0xFF, 0x80, 0, 0}, 8},  // trailing zero bytes are not data
        {{0x00, 0x01}, 15},
        {{0, 0, 0}, 0},
        {{}, 0},
    };
    for (const TCase &t : atCase) {
        CH264Bits r;
        r.Init(t.aby.data(), static_cast<uint32_t>(t.aby.size()));
        EXPECT_EQ(t.dwBits, r.Bits());
        // Takes all the data in one read, which for the empty cases is a read of 0 bits that must
        // not fail. The next U(1) meets the stop bit, and returns 0 although the bit there is 1.
        r.U(t.dwBits > 32 ? 32 : t.dwBits);
        EXPECT_FALSE(r.Failed());
        EXPECT_EQ(0u, r.U(1));
        EXPECT_TRUE(r.Failed());
        EXPECT_EQ(0u, r.Ue());
        EXPECT_TRUE(r.Failed());
    }
    // A code of 32 leading zeros is no value of any field.
    const uint8_t aby[] = {0, 0, 0, 0, 0x80, 0, 0, 0, 0x01};
    // The 9 bytes hold 71 data bits, and a code of 32 zeros, a 1 and 32 more bits would take 65.
    // The failure thus comes from the code's length and not from running out of data.
    CH264Bits r;
    r.Init(aby, sizeof(aby));
    EXPECT_EQ(0u, r.Ue());
    EXPECT_TRUE(r.Failed());
}

TEST(H264Nal, RemovesEmulationPreventionBytes)
{
    struct TCase {
        std::vector<uint8_t> abyIn;
        std::vector<uint8_t> abyOut;
    };
    // A 3 is dropped when two zeros stand before it, also as the last byte. The count of zeros
    // starts again after it, so in 0 0 3 3 the second 3 stays.
    const TCase atCase[] = {
        {{0x65, 0, 0, 3, 1, 0x22}, {0x65, 0, 0, 1, 0x22}},
        {{0, 0, 3, 0, 0, 3, 0}, {0, 0, 0, 0, 0}},
        {{0x11, 0, 0, 3}, {0x11, 0, 0}},
        {{0, 3, 0, 0, 4, 3}, {0, 3, 0, 0, 4, 3}},
        {{0, 0, 3, 3}, {0, 0, 3}},
        {{7}, {7}},
    };
    for (const TCase &t : atCase) {
        // Dropping bytes cannot make a unit longer, so the input's size is enough for the output;
        // the returned length then trims it.
        std::vector<uint8_t> aby(t.abyIn.size());
        aby.resize(H264Unescape(t.abyIn.data(), static_cast<uint32_t>(t.abyIn.size()), aby.data()));
        EXPECT_EQ(t.abyOut, aby);
    }
}

TEST(H264Nal, FindsStartCodesAndTheStopUnit)
{
    // The start code found is the 3-byte one: the zero at index 3 is passed over and 4 is
    // returned. A search from 5 skips 0 0 2 and stops at 11, and one from 12 finds nothing and
    // returns the size, 14.
    const std::vector<uint8_t> aby = {0x01, 0, 1, 0, 0, 0, 1, 0x67, 0, 0, 2, 0, 0, 1};
    EXPECT_EQ(4u, H264FindStartCode(aby.data(), 0, static_cast<uint32_t>(aby.size())));
    EXPECT_EQ(4u, H264FindStartCode(aby.data(), 4, static_cast<uint32_t>(aby.size())));
    EXPECT_EQ(11u, H264FindStartCode(aby.data(), 5, static_cast<uint32_t>(aby.size())));
    EXPECT_EQ(14u, H264FindStartCode(aby.data(), 12, static_cast<uint32_t>(aby.size())));
    EXPECT_FALSE(H264HasStopUnit(aby.data(), static_cast<uint32_t>(aby.size())));
    // The second start code has its zeros at 6 to 8 and its 1 at 9. Starting at offset 7 cuts off
    // the first of these zeros and leaves the same unit behind a 3-byte code.
    const std::vector<uint8_t> abyStop = {0, 0, 0, 1, 0x65, 0x88, 0, 0, 0, 1, 0x1E, 0x80};
    EXPECT_TRUE(H264HasStopUnit(abyStop.data(), static_cast<uint32_t>(abyStop.size())));
    // Behind a 3-byte start code it does not count.
    EXPECT_FALSE(H264HasStopUnit(abyStop.data() + 7, static_cast<uint32_t>(abyStop.size() - 7)));
}

namespace {

// Builds length-prefixed input: a table of fixed size, then the units without start codes. Entries
// not given stay 0, which ends the table. The table given must fit in H264_LP_TABLE_BYTES, as no
// size is checked here.
std::vector<uint8_t> LengthPrefixed(const std::vector<uint32_t> &adwTable, const std::vector<uint8_t> &abyUnits)
{
    std::vector<uint8_t> aby(H264_LP_TABLE_BYTES, 0);
    for (size_t i = 0; i < adwTable.size(); ++i) {
        for (int k = 0; k < 4; ++k) {
            // Lowest byte first, so 0x80000003 becomes 03 00 00 80 whatever the host's byte order.
            aby[i * 4 + k] = static_cast<uint8_t>(adwTable[i] >> (8 * k));
        }
    }
    aby.insert(aby.end(), abyUnits.begin(), abyUnits.end());
    return aby;
}

}  // namespace

// Each length is held against the input that is left as well as against the
// buffer; the first length decides between an error and a shorter table.
TEST(H264Nal, LengthPrefixedTableToByteStream)
{
    std::vector<uint8_t> abyOut(H264_LP_BUFFER_BYTES);
    uint32_t dwOut = 0;
    const std::vector<uint8_t> abyUnits = {0x67, 1, 2, 0x68, 3, 0x65, 4, 5, 6};
    ASSERT_EQ(H264_OK, H264LengthPrefixedToStream(LengthPrefixed({3, 2, 4, 0}, abyUnits).data(),
                                                  H264_LP_TABLE_BYTES + 9, abyOut.data(), &dwOut));
    // Each unit gains a 4-byte start code and the stream ends in 0 0 1, so 9 bytes in three units
    // become 9 + 12 + 3 = 24.
    const std::vector<uint8_t> abyWant = {0, 0, 0, 1, 0x67, 1, 2, 0, 0, 0, 1, 0x68, 3, 0, 0, 0, 1, 0x65, 4, 5, 6, 0, 0, 1};
    EXPECT_EQ(abyWant, std::vector<uint8_t>(abyOut.begin(), abyOut.begin() + dwOut));

    struct TCase {
        const char *szWhat;
        std::vector<uint32_t> adwTable;
        size_t nInput;
        int nResult;
    };
    // A first unit needs 4 bytes before it and 3 behind it, so a length of H264_LP_BUFFER_BYTES -
    // 7 fills the buffer exactly and one more is refused.
    const TCase atCase[] = {
        {"first length 0", {0, 3}, 9, H264_ERR_LP_FIRST_ENDS},
        {"first length with bit 31", {0x80000003u}, 9, H264_ERR_LP_FIRST_ENDS},
        {"first unit past the input", {10}, 9, H264_ERR_LP_FIRST_TOO_LARGE},
        {"first unit beyond the buffer", {H264_LP_BUFFER_BYTES - 6}, H264_LP_BUFFER_BYTES, H264_ERR_LP_FIRST_TOO_LARGE},
        {"first unit that just fits", {H264_LP_BUFFER_BYTES - 7}, H264_LP_BUFFER_BYTES, H264_OK},
        {"a later length past the input ends the table", {3, 0x7FFFFFF0}, 9, H264_OK},
        {"a later length with bit 31 ends the table", {3, 0xFFFFFFFFu, 2}, 9, H264_OK},
        {"no room for the table", {3}, 0, H264_ERR_LP_FIRST_ENDS},
    };
    for (const TCase &t : atCase) {
        std::vector<uint8_t> abyBody = abyUnits;
        abyBody.resize(std::max<size_t>(t.nInput, abyUnits.size()), 0x55);
        const std::vector<uint8_t> aby = LengthPrefixed(t.adwTable, abyBody);
        // An nInput of 0 stands for a table that is one byte short, not for a full table with no
        // units behind it.
        const uint32_t dwLen =
            t.nInput == 0 ? H264_LP_TABLE_BYTES - 1 : static_cast<uint32_t>(H264_LP_TABLE_BYTES + t.nInput);
        // Exactly the bytes handed in, so that a read past them is seen.
        std::vector<uint8_t> abyIn(aby.begin(), aby.begin() + dwLen);
        dwOut = 0;
        EXPECT_EQ(t.nResult, H264LengthPrefixedToStream(abyIn.data(), dwLen, abyOut.data(), &dwOut)) << t.szWhat;
        // A later length that is refused ends the table without an error: {3, 0xFFFFFFFF, 2} gives
        // 4 + 3 + 3 = 10 bytes, and the 2 is not used.
        if (t.nResult == H264_OK) {
            // Only the first unit came through.
            EXPECT_EQ(4 + t.adwTable[0] + 3, dwOut) << t.szWhat;
        }
    }
}
