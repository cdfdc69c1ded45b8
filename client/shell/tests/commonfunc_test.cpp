// Address texts, address checks and the text helpers.
#include <arpa/inet.h>
#include <ctype.h>
#include <string.h>

#include <set>
#include <string>

#include <QString>
#include <gtest/gtest.h>

#include "clientlog.h"
#include "commonfunc.h"
#include "ulx/ulxlogtap.h"

namespace {
// One text with the answers expected of the IPv4 and the IPv6 check. No row is true for both.
struct TIpCase {
    const char *szText;
    bool bV4;
    bool bV6;
};

// A row's position becomes part of its test's name, so a row put in the middle renames the tests
// after it.
const TIpCase kIpCases[] = {
    {"10.0.0.1", true, false},
    {"192.0.2.5", true, false},
    {"1.2.3.4", true, false},
    {"223.255.255.254", true, false},
    {"0.1.2.3", false, false},        // first group 0
    {"00.1.2.3", false, false},       // first group 0, written with two digits
    {"224.0.0.1", false, false},      // class D
    {"239.255.255.250", false, false},
    {"240.0.0.1", false, false},      // class E
    {"255.255.255.255", false, false},
    {"1.2.3", false, false},
    {"1.2.3.4.5", false, false},
    {"01234.1.1.1", false, false},    // four digits
    {"010.001.002.003", true, false}, // leading zeros within three digits
    {"1.2.3.256", false, false},
    {"1..3.4", false, false},
    {"1.2.3.4 ", false, false},
    {" 1.2.3.4", false, false},
    {"1.2.3.-4", false, false},
    {"127.0.0.0", false, false},      // the five excluded addresses
    {"128.0.0.0", false, false},
    {"192.0.0.0", false, false},
    {"191.255.0.0", false, false},
    {"223.255.255.0", false, false},
    {"127.0.0.1", true, false},       // only the network address itself is excluded
    {"fe80::1", false, true},
    {"::1", false, true},
    {"2001:db8::64", false, true},
    {"2001:0db8:0000:0000:0000:0000:0000:0001", false, true},
    {"1::2::3", false, false},
    {"1:::2", false, false},
    {"12345::1", false, false},
    {"fe80::1%eth0", false, false},   // a zone is not an address character
    {"2001:db8::g", false, false},
    {"::ffff:1.2.3.4", false, false}, // "." is not an IPv6 address character
    {"abcd", false, false},
    {"", false, false},
};

class IpCheckTest : public ::testing::TestWithParam<TIpCase> {};
}  // namespace

TEST_P(IpCheckTest, ChecksAgree)
{
    const TIpCase &t = GetParam();
    EXPECT_EQ(IpV4ValidCheck(t.szText), t.bV4) << t.szText;
    EXPECT_EQ(IpV6ValidCheck(t.szText), t.bV6) << t.szText;
    // The combined check must accept just what one of the two family checks accepts.
    EXPECT_EQ(IpValidCheck(t.szText), t.bV4 || t.bV6) << t.szText;
}

INSTANTIATE_TEST_SUITE_P(Table, IpCheckTest, ::testing::ValuesIn(kIpCases),
                         [](const ::testing::TestParamInfo<TIpCase> &tInfo) {
                             // Test names must be unique and may hold only letters, digits and
                             // underscores. The index keeps texts apart that differ only in
                             // replaced characters, and gives the empty text a name: "1.2.3" at
                             // index 10 becomes "10_1_2_3".
                             std::string strName = std::to_string(tInfo.index) + "_";
                             for (const char *p = tInfo.param.szText; *p != '\0'; p++) {
                                 // isalnum is undefined for negative values other than EOF, hence
                                 // the cast.
                                 strName += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return strName;
                         });

TEST(IpCheckNullTest, NullIsInvalid)
{
    EXPECT_FALSE(IpV4ValidCheck(nullptr));
    EXPECT_FALSE(IpV6ValidCheck(nullptr));
    EXPECT_FALSE(IpValidCheck(nullptr));
}

TEST(AddrTextTest, NtopBothFamiliesAndSizes)
{
    uint8_t abyV4[4] = {192, 0, 2, 5};
    char achOut[64];
    EXPECT_STREQ(inet_ntop_ex(ADDR_FAMILY_IPV4, abyV4, achOut, sizeof(achOut)), "192.0.2.5");
    // The text has 9 characters, so 10 bytes just do and 9 are refused. On success the function
    // returns the caller's buffer, which is why the pointers are compared.
    EXPECT_EQ(inet_ntop_ex(ADDR_FAMILY_IPV4, abyV4, achOut, 10), achOut);  // exactly the text and its zero
    EXPECT_EQ(inet_ntop_ex(ADDR_FAMILY_IPV4, abyV4, achOut, 9), nullptr);

    in6_addr tLinkLocal{};
    ASSERT_EQ(inet_pton(AF_INET6, "fe80::1:2", &tLinkLocal), 1);
    // A link-local address comes out without zone, brackets or port, by the
    // API's family value and by Linux's.
    EXPECT_STREQ(inet_ntop_ex(ADDR_FAMILY_IPV6, &tLinkLocal, achOut, sizeof(achOut)), "fe80::1:2");
    // Cleared, so that the equal text of the call before cannot pass for this call's result.
    memset(achOut, 0, sizeof(achOut));
    EXPECT_STREQ(inet_ntop_ex(AF_INET6, &tLinkLocal, achOut, sizeof(achOut)), "fe80::1:2");
    EXPECT_EQ(inet_ntop_ex(ADDR_FAMILY_IPV6, &tLinkLocal, achOut, 9), nullptr);

    // An unknown family, a null address, a null buffer and a size of zero each give null.
    EXPECT_EQ(inet_ntop_ex(3, abyV4, achOut, sizeof(achOut)), nullptr);
    EXPECT_EQ(inet_ntop_ex(ADDR_FAMILY_IPV4, nullptr, achOut, sizeof(achOut)), nullptr);
    EXPECT_EQ(inet_ntop_ex(ADDR_FAMILY_IPV4, abyV4, nullptr, 16), nullptr);
    EXPECT_EQ(inet_ntop_ex(ADDR_FAMILY_IPV4, abyV4, achOut, 0), nullptr);
}

TEST(AddrTextTest, PtonBothFamiliesAndForms)
{
    // Sixteen bytes, to take an address of either family.
    uint8_t abyOut[16] = {};
    ASSERT_EQ(inet_pton_ex(ADDR_FAMILY_IPV4, "198.51.100.20", abyOut), 1);
    EXPECT_EQ(abyOut[0], 198);
    EXPECT_EQ(abyOut[3], 20);
    // Text that cannot be read gives -1 here, where the standard inet_pton gives 0.
    EXPECT_EQ(inet_pton_ex(ADDR_FAMILY_IPV4, "198.51.100", abyOut), -1);
    EXPECT_EQ(inet_pton_ex(ADDR_FAMILY_IPV4, "fe80::1", abyOut), -1);

    in6_addr tExpect{};
    ASSERT_EQ(inet_pton(AF_INET6, "fe80::1", &tExpect), 1);
    // Brackets and zone are accepted and dropped: all four forms give the same 16 bytes.
    for (const char *sz : {"fe80::1", "[fe80::1]", "fe80::1%2", "[fe80::1%eth0]"}) {
        // The filling removes the result of the pass before. It also shows that the zero bytes in
        // the middle of the address are really written.
        memset(abyOut, 0xAA, sizeof(abyOut));
        EXPECT_EQ(inet_pton_ex(ADDR_FAMILY_IPV6, sz, abyOut), 1) << sz;
        EXPECT_EQ(memcmp(abyOut, &tExpect, 16), 0) << sz;
    }
    EXPECT_EQ(inet_pton_ex(AF_INET6, "2001:db8::1", abyOut), 1);
    EXPECT_EQ(inet_pton_ex(ADDR_FAMILY_IPV6, "1::2::3", abyOut), -1);
    EXPECT_EQ(inet_pton_ex(ADDR_FAMILY_IPV6, "192.0.2.1", abyOut), -1);
    EXPECT_EQ(inet_pton_ex(7, "192.0.2.1", abyOut), -1);
    EXPECT_EQ(inet_pton_ex(ADDR_FAMILY_IPV4, nullptr, abyOut), -1);
}

TEST(AddrTextTest, IpV4ToStringReadsNetworkOrderAndKeepsItsZero)
{
    std::string str;
    // inet_addr gives network order. This is the one call that would show a wrong byte order, as
    // the two values below read the same from either end.
    IpV4ToString(str, inet_addr("198.51.100.7"));
    // The string's length includes a terminating zero: 12 characters make a size of 13. A caller
    // that appends to the string or compares it has to reckon with that; c_str() hides it.
    EXPECT_EQ(str, std::string("198.51.100.7\0", 13));
    EXPECT_STREQ(str.c_str(), "198.51.100.7");
    IpV4ToString(str, 0);
    EXPECT_EQ(str, std::string("0.0.0.0\0", 8));
    IpV4ToString(str, 0xFFFFFFFFu);
    EXPECT_STREQ(str.c_str(), "255.255.255.255");
}

TEST(TextFuncTest, TrimIsoTime)
{
    char achDst[64];
    // With a fraction, everything from the dot on goes, the zone included. Without one, as in the
    // next case, the zone stays.
    EXPECT_STREQ(TrimIsoTime("2023-07-15T09:30:00.000+08:00", achDst), "2023-07-15 09:30:00");
    EXPECT_STREQ(TrimIsoTime("2023-07-15T09:30:00+08:00", achDst), "2023-07-15 09:30:00+08:00");
    // Without "T": null, and the destination holds the plain copy.
    EXPECT_EQ(TrimIsoTime("2023-07-15 09:30:00.5", achDst), nullptr);
    EXPECT_STREQ(achDst, "2023-07-15 09:30:00.5");
    EXPECT_EQ(TrimIsoTime(nullptr, achDst), nullptr);
    EXPECT_EQ(TrimIsoTime("2023-07-15T09:30:00", nullptr), nullptr);
}

TEST(TextFuncTest, StrCopyNBounds)
{
    char achDst[8];
    memset(achDst, 'x', sizeof(achDst));
    // The size counts the terminator, so a size of 1 leaves room for an empty text only. That is a
    // success with 0 characters copied.
    EXPECT_EQ(StrCopyN(achDst, 1, "abc"), 0);
    EXPECT_EQ(achDst[0], '\0');
    EXPECT_EQ(achDst[1], 'x');  // nothing past the terminator

    memset(achDst, 'x', sizeof(achDst));
    // With no room even for the terminator the call fails and the destination stays as it was.
    EXPECT_EQ(StrCopyN(achDst, 0, "abc"), -1);
    EXPECT_EQ(achDst[0], 'x');
    EXPECT_EQ(StrCopyN(achDst, -3, "abc"), -1);
    EXPECT_EQ(StrCopyN(nullptr, 8, "abc"), -1);
    EXPECT_EQ(StrCopyN(achDst, 8, nullptr), -1);

    EXPECT_EQ(StrCopyN(achDst, 8, "abc"), 3);
    EXPECT_STREQ(achDst, "abc");
    // The result is the number of characters copied, 7 of 10 here, and not the length of the
    // source as snprintf would report it.
    EXPECT_EQ(StrCopyN(achDst, 8, "abcdefghij"), 7);
    EXPECT_STREQ(achDst, "abcdefg");
}

TEST(TextFuncTest, RandomStringsKeepTheirFormAndDiffer)
{
    std::set<QString> setSeen;
    // A generator seeded anew from a millisecond clock would repeat itself in this loop. The set
    // keeps equal texts once, so a size of 50 means that no text came twice.
    for (int i = 0; i < 50; i++) {  // well inside one millisecond apart
        QString str;
        GetRandomString(str, 24);
        ASSERT_EQ(str.size(), 24);
        for (QChar c : str) {
            ASSERT_TRUE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << qPrintable(str);
        }
        setSeen.insert(str);
    }
    EXPECT_EQ(setSeen.size(), 50u);

    // Starts with a text, to show that a length of 0 empties the string and does not just leave it
    // alone.
    QString str = "old";
    GetRandomString(str, 0);
    EXPECT_TRUE(str.isEmpty());
}

TEST(TextFuncTest, RandomStringLeavesTheCRandomSequenceAlone)
{
    srand(1234);
    int nFirst = rand();
    // The same seed again: the next rand() must give nFirst, unless GetRandomString has drawn from
    // the C generator or seeded it in between.
    srand(1234);
    QString str;
    GetRandomString(str, 16);
    EXPECT_EQ(rand(), nFirst);
}

TEST(ClientLogTest, LinesCarryClassMethodAndLine)
{
    char achName[128];
    // Signatures as the compiler spells them, and the name the log should show. Return type,
    // arguments and the scn namespace go; the class stays. The std::map row has spaces inside its
    // return type, so the name does not simply start after the first space.
    struct TCase {
        const char *szPretty;
        const char *szName;
    } aCases[] = {
        {"void CPortManager::Stop()", "CPortManager::Stop"},
        {"bool IpV6ValidCheck(const char*)", "IpV6ValidCheck"},
        {"static QString CLocalCfgDataMgr::GetCfgDirPath()", "CLocalCfgDataMgr::GetCfgDirPath"},
        {"std::map<int, std::vector<int> > scn::CFoo::Bar(int)", "CFoo::Bar"},
        {"const char* {anonymous}::Name(int)", "{anonymous}::Name"},
        {"CSearchDevHelper::CSearchDevHelper(QObject*)", "CSearchDevHelper::CSearchDevHelper"},
    };
    for (const TCase &t : aCases) {
        EXPECT_STREQ(ScenaraLogFuncName(t.szPretty, achName, sizeof(achName)), t.szName) << t.szPretty;
    }
    // A size of 8 leaves 7 characters and the terminator.
    EXPECT_STREQ(ScenaraLogFuncName("void CPortManager::Stop()", achName, 8), "CPortMa");

    DebugLogRegist(DEBUGLOG_MOD_SCENARA, "scenara", "scenaralog");
    // The tap has to exist before the call whose log line it should catch.
    CUlxScreenTap tTap;
    EXPECT_FALSE(IpV6ValidCheck("fe80::zz"));
    std::string strText = tTap.Text();
    // The line is matched in two parts because the source line number stands between them; this
    // way the test does not depend on where the checked function logs.
    EXPECT_NE(strText.find("scenara: [IpV6ValidCheck][L:"), std::string::npos) << strText;
    EXPECT_NE(strText.find("] [IpV6ValidCheck] Invalid ipv6 addr[fe80::zz]!\n"), std::string::npos) << strText;
}
