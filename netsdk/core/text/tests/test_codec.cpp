// Base64 and MD5, checked against the coreutils tools on the same bytes.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "core/text/netsdkcodec.h"
#include "netsdktoolrun.h"

namespace {

// Encodes into a buffer prefilled with 'Z' and reads the result back as a C string, so the encoder
// has to write its own terminator. The size is four characters per started group of three bytes
// plus one: 4 bytes of data need 8 characters and a buffer of 9.
std::string Encode(const std::string &strData)
{
    std::vector<char> ach(4 * ((strData.size() + 2) / 3) + 1, 'Z');
    Base64Encode(ach.data(), reinterpret_cast<const u8 *>(strData.data()), strData.size());
    return std::string(ach.data());
}

TEST(Base64, AgreesWithCoreutilsBothWays)
{
    // The fixed seed makes each run test the same bytes, so a failure can be repeated.
    std::mt19937 tRand(11);
    // Lengths around the group boundaries, and one above 65,535 characters of text.
    for (size_t nLen : {0u, 1u, 2u, 3u, 4u, 5u, 57u, 1000u, 70000u}) {
        std::string strData(nLen, '\0');
        for (auto &ch : strData) {
            ch = static_cast<char>(tRand());
        }
        const std::string strText = Encode(strData);
        // The -w0 option turns off line wrapping, which base64 otherwise does after 76 characters,
        // the text of exactly 57 bytes.
        EXPECT_EQ(strText, RunWithInput("base64 -w0", strData)) << nLen;

        std::vector<u8> aby(3 * strText.size() / 4 + 1, 0xEE);
        ASSERT_EQ(Base64Decode(aby.data(), aby.size(), strText.c_str(), strText.size()), 0) << nLen;
        if (nLen > 0) {
            // Only the first nLen bytes are compared, because a padded last group decodes to more
            // bytes than went in.
            EXPECT_EQ(std::string(reinterpret_cast<char *>(aby.data()), nLen), strData) << nLen;
        }
        u8 *pbyAlloc = Base64DecodeAlloc(strText.c_str(), strText.size());
        ASSERT_NE(pbyAlloc, nullptr);
        EXPECT_EQ(memcmp(pbyAlloc, strData.data(), nLen), 0) << nLen;
        free(pbyAlloc);
    }
}

TEST(Base64, EdgeCases)
{
    // One byte becomes four characters and a terminator. The sixth character must keep its 'Z',
    // which shows that nothing is written past the terminator.
    char achOne[8];
    memset(achOne, 'Z', sizeof(achOne));
    const u8 byOne = 'M';
    Base64Encode(achOne, &byOne, 1);
    EXPECT_EQ(std::string(achOne, 5), std::string("TQ==\0", 5));
    EXPECT_EQ(achOne[5], 'Z');

    // A padded group still writes three bytes, with zeros for the missing ones, and the fourth
    // byte is expected to be zero too.
    u8 aby4[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(Base64Decode(aby4, sizeof(aby4), "TQ==", 4), 0);
    EXPECT_EQ(aby4[0], 'M');
    EXPECT_EQ(aby4[1], 0);
    EXPECT_EQ(aby4[2], 0);
    EXPECT_EQ(aby4[3], 0);

    u8 aby2[2] = {0xEE, 0xEE};
    // Two bytes cannot take the group's three, although only one carries data. The call fails
    // before it touches the destination.
    EXPECT_EQ(Base64Decode(aby2, sizeof(aby2), "TQ==", 4), -1);
    EXPECT_EQ(aby2[0], 0xEE);
    EXPECT_EQ(aby2[1], 0xEE);

    // Below four characters: success without writing.
    EXPECT_EQ(Base64Decode(aby2, sizeof(aby2), "TQ=", 3), 0);
    EXPECT_EQ(aby2[0], 0xEE);
    EXPECT_EQ(Base64Decode(nullptr, 4, "TQ==", 4), -1);
    EXPECT_EQ(Base64Decode(aby4, 4, nullptr, 4), -1);

    u8 *pby = Base64DecodeAlloc("", 0);
    ASSERT_NE(pby, nullptr);
    EXPECT_EQ(pby[0], 0);
    free(pby);
}

// Text that is not standard Base64 is refused by both decoders, and Base64Decode leaves the destination
// as it was; padding may only end a group.
TEST(Base64, DecodeRefusesWhatIsNotBase64)
{
    // "@@@" is refused although "TQ=" succeeds in EdgeCases, so characters are checked even where
    // no full group exists.
    const struct {
        const char *pszText;
        int nRet;
        std::string strBytes;  // when accepted: the decoded bytes, up to the group's end
    } atCase[] = {
        {"@@@@", -1, ""},
        {"@@@", -1, ""},
        {"TW@u", -1, ""},
        {"TWFuTQ@=", -1, ""},
        {"TWFu\n", -1, ""},
        {"TW Fu", -1, ""},
        {"-_-_", -1, ""},
        {"====", -1, ""},
        {"T===", -1, ""},
        {"TQ=A", -1, ""},
        {"TWFu=", -1, ""},
        {"TWFu", 0, "Man"},
        {"TWE=", 0, std::string("Ma\0", 3)},
        {"TQ==", 0, std::string("M\0\0", 3)},
        {"+/+/", 0, "\xFB\xFF\xBF"},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszText);
        u8 aby[8];
        memset(aby, 0xEE, sizeof(aby));
        EXPECT_EQ(c.nRet, Base64Decode(aby, sizeof(aby), c.pszText, strlen(c.pszText)));
        if (c.nRet != 0) {
            // All eight bytes are compared, so a partial write before the refusal would show, as
            // in "TWFuTQ@=" with its valid first group.
            EXPECT_EQ(std::string(8, '\xEE'), std::string(reinterpret_cast<char *>(aby), sizeof(aby)));
        } else {
            EXPECT_EQ(c.strBytes, std::string(reinterpret_cast<char *>(aby), c.strBytes.size()));
        }
        u8 *pbyAlloc = Base64DecodeAlloc(c.pszText, strlen(c.pszText));
        EXPECT_EQ(c.nRet == 0, pbyAlloc != nullptr);
        if (pbyAlloc != nullptr) {
            EXPECT_EQ(c.strBytes, std::string(reinterpret_cast<char *>(pbyAlloc), c.strBytes.size()));
        }
        free(pbyAlloc);
    }
}

TEST(Md5, AgreesWithMd5sum)
{
    char ach[33];
    MD5HexString("", ach);
    EXPECT_STREQ(ach, "d41d8cd98f00b204e9800998ecf8427e");
    for (const char *psz : {"admin", "The quick brown fox", "\xD6\xD0\xCE\xC4 text"}) {
        MD5HexString(psz, ach);
        // md5sum prints the digest, two spaces, a dash for standard input and a newline.
        EXPECT_EQ(std::string(ach) + "  -\n", RunWithInput("md5sum", psz)) << psz;
    }
}

}  // namespace
