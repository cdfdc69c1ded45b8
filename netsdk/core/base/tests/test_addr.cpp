// Addresses: text forms, classes, masks and prefixes, checked against Python's ipaddress.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "appbase.h"
#include "apptesthelp.h"

namespace {
// Builds expected values with the system's inet_pton instead of the library under test. The result
// is not checked, so sz must be a valid dotted address; the bytes behind the first four stay 0.
TAppNetAddr V4(const char *sz)
{
    TAppNetAddr t{};
    t.dwIpType = APP_IP_V4;
    inet_pton(AF_INET, sz, t.abyAddr);
    return t;
}

std::string Hex(const uint8_t *pby, size_t n)
{
    std::string s;
    // Two hex digits and the terminator.
    char ach[3];
    for (size_t i = 0; i < n; i++) {
        snprintf(ach, sizeof(ach), "%02x", pby[i]);
        s += ach;
    }
    return s;
}
}  // namespace

TEST(AppAddr, ByteOrder)
{
    // Comparing with the system's functions keeps the test valid on either byte order.
    EXPECT_EQ(AppConvertHtonl(0x01020304u), htonl(0x01020304u));
    EXPECT_EQ(AppConvertNtohl(AppConvertHtonl(0xA1B2C3D4u)), 0xA1B2C3D4u);
    EXPECT_EQ(AppConvertHtons(0x1234), htons(0x1234));
    EXPECT_EQ(AppConvertNtohs(AppConvertHtons(0xBEEF)), 0xBEEF);
}

// Python prints version, packed bytes and compressed text for each address, and the loop reads
// them back in the same order. For "::1" that is 6, fifteen zero bytes followed by 01, and "::1".
TEST(AppAddr, TextRoundTripMatchesOracle)
{
    const std::vector<std::string> astr = {"192.168.1.20", "0.0.0.0", "255.255.255.255", "::1",
                                           "fe80::1:2",    "2001:db8::8a2e:370:7334"};
    std::string strScript = "import ipaddress\nfor s in [";
    for (const std::string &s : astr) {
        strScript += "'" + s + "',";
    }
    strScript += "]:\n  a=ipaddress.ip_address(s)\n  print(a.version, a.packed.hex(), a.compressed)\n";
    std::istringstream is(PyRun(strScript));
    for (const std::string &s : astr) {
        SCOPED_TRACE(s);
        int nVersion = 0;
        std::string strHex, strText;
        // Stops here if Python gave no output, instead of comparing with empty values.
        ASSERT_TRUE(is >> nVersion >> strHex >> strText);
        TAppNetAddr t;
        // The filler shows that the type and the address bytes are really written by the call and
        // not left over from zeroed memory.
        memset(&t, 0xEE, sizeof(t));
        ASSERT_EQ(AppConvertStrtoNet(s.c_str(), &t), 0u);
        EXPECT_EQ(t.dwIpType, nVersion == 4 ? 0u : 1u);
        EXPECT_EQ(Hex(t.abyAddr, nVersion == 4 ? 4 : 16), strHex);
        char ach[48];
        ASSERT_EQ(AppConvertNettoStr(&t, ach, sizeof(ach)), 0u);
        EXPECT_EQ(std::string(ach), strText);
    }
}

// Two kinds of refusal are told apart: 103 for missing arguments and text that is no address form
// at all, 101 for text that looks like an address but does not parse.
TEST(AppAddr, TextRefusals)
{
    TAppNetAddr t{};
    EXPECT_EQ(AppConvertStrtoNet(nullptr, &t), 103u);
    EXPECT_EQ(AppConvertStrtoNet("", &t), 103u);
    EXPECT_EQ(AppConvertStrtoNet("1.2.3.4", nullptr), 103u);
    EXPECT_EQ(AppConvertStrtoNet("localhost", &t), 103u);
    {
        CAppLogCapture tLog;
        // The type starts as the opposite of the expected one, which proves that the call sets it
        // even when it then fails. The next block does the same the other way round.
        t.dwIpType = 0;
        EXPECT_EQ(AppConvertStrtoNet("1:2:zz::", &t), 101u);
        EXPECT_EQ(t.dwIpType, 1u);
        // Text() ends the capture. Each capture has its own block because googletest allows only
        // one of standard output at a time.
        EXPECT_NE(tLog.Text().find("[AB ERR] _AppConvertStrtoNet: WSAStringToAddressA failed 1:2:zz::  "),
                  std::string::npos);
    }
    {
        CAppLogCapture tLog;
        t.dwIpType = 1;
        EXPECT_EQ(AppConvertStrtoNet("300.1.1.1", &t), 101u);
        EXPECT_EQ(t.dwIpType, 0u);
        EXPECT_NE(tLog.Text().find("WSAStringToAddressA failed 300.1.1.1 "), std::string::npos);
    }
    char ach[8];
    TAppNetAddr tBad = V4("1.2.3.4");
    tBad.dwIpType = 2;
    EXPECT_EQ(AppConvertNettoStr(&tBad, ach, sizeof(ach)), 103u);
    EXPECT_EQ(AppConvertNettoStr(nullptr, ach, sizeof(ach)), 103u);
    TAppNetAddr tLong = V4("123.123.123.123");
    CAppLogCapture tLog;
    EXPECT_EQ(AppConvertNettoStr(&tLong, ach, sizeof(ach)), 101u);
    EXPECT_NE(tLog.Text().find("[AB ERR] _AppConvertNettoStr: WSAAddressToStringA failed "), std::string::npos);
}

TEST(AppAddr, Ipv4ClassTable)
{
    struct Case {
        const char *szAddr;
        const char *szMask;
        uint32_t dwClass;
    } at[] = {
        {"192.168.1.255", "255.255.255.0", 7}, {"192.168.1.0", "255.255.255.0", 8}, {"0.1.2.3", nullptr, 0},
        {"0.0.0.0", nullptr, 8},               {"255.255.255.255", nullptr, 7},     {"127.0.0.1", nullptr, 6},
        {"240.0.0.1", nullptr, 5},             {"255.1.1.1", nullptr, 5},           {"224.0.0.1", nullptr, 4},
        {"239.255.255.1", nullptr, 4},         {"192.0.0.1", nullptr, 3},           {"223.1.1.1", nullptr, 3},
        {"128.0.0.1", nullptr, 2},             {"191.1.1.1", nullptr, 2},           {"1.1.1.1", nullptr, 1},
        {"126.1.1.1", nullptr, 1},             {"10.1.2.3", "255.0.0.0", 1},        {"127.0.0.0", "255.0.0.0", 8},
    };
    for (const Case &c : at) {
        SCOPED_TRACE(std::string(c.szAddr) + " / " + (c.szMask ? c.szMask : "-"));
        TAppNetAddr tAddr = V4(c.szAddr);
        TAppNetAddr tMask = c.szMask ? V4(c.szMask) : TAppNetAddr{};
        EXPECT_EQ(AppCheckIpv4Class(&tAddr, c.szMask ? &tMask : nullptr), c.dwClass);
    }
    TAppNetAddr tAddr = V4("10.1.1.1");
    TAppNetAddr tMask6{};
    tMask6.dwIpType = 1;
    // The table gives 1 for a first byte of 10 with an IPv4 mask, so the 0 here comes from the
    // mask's type alone.
    EXPECT_EQ(AppCheckIpv4Class(&tAddr, &tMask6), 0u);
    EXPECT_EQ(AppCheckIpv4Class(nullptr, nullptr), 0u);
}

TEST(AppAddr, PrefixAndMaskMatchOracle)
{
    std::istringstream is(PyRun(
        "import ipaddress\n"
        "for n in range(0, 33):\n  print(ipaddress.IPv4Network('0.0.0.0/%d' % n).netmask)\n"));
    for (int32_t n = 0; n <= 32; n++) {
        std::string strMask;
        ASSERT_TRUE(is >> strMask);
        TAppNetAddr t{};
        // With the filler, length 0 passes only if the call clears the four bytes itself.
        memset(t.abyAddr, 0xAB, sizeof(t.abyAddr));
        t.dwIpType = 0;
        AppConvertPrefixLengthtoSubnetMask(n, &t);
        EXPECT_EQ(memcmp(t.abyAddr, V4(strMask.c_str()).abyAddr, 4), 0) << n;
        // The same mask is turned back, so each length from 0 to 32 is checked in both directions.
        EXPECT_EQ(AppConvertSubnetMasktoPrefixLength(&t), n);
    }
    // Lengths outside the range are limited to its ends: -3 acts as 0 and 40 as 32.
    struct Case {
        int32_t nLen;
        const char *szMask;
    } at[] = {{-3, "0.0.0.0"}, {40, "255.255.255.255"}, {24, "255.255.255.0"}};
    for (const Case &c : at) {
        TAppNetAddr t{};
        AppConvertPrefixLengthtoSubnetMask(c.nLen, &t);
        EXPECT_EQ(memcmp(t.abyAddr, V4(c.szMask).abyAddr, 4), 0) << c.nLen;
    }
    TAppNetAddr t6{};
    t6.dwIpType = 1;
    AppConvertPrefixLengthtoSubnetMask(24, &t6);
    // A length of 24 would have made this byte 255.
    EXPECT_EQ(t6.abyAddr[0], 0);  // other types stay as they are
    AppConvertPrefixLengthtoSubnetMask(24, nullptr);

    // The first two have a gap in their one bits and are refused; the others are the lengths 31
    // and 1. Python decides which are valid, so the expected results are not written out here.
    const char *aszMasks[] = {"255.0.255.0", "255.255.0.255", "255.255.255.254", "128.0.0.0"};
    std::string strScript = "import ipaddress\nfor m in [";
    for (const char *sz : aszMasks) {
        strScript += std::string("'") + sz + "',";
    }
    strScript +=
        "]:\n  try:\n    ipaddress.IPv4Network('0.0.0.0/' + m)\n    print(1)\n"
        "  except ValueError:\n    print(0)\n";
    std::istringstream isValid(PyRun(strScript));
    for (const char *sz : aszMasks) {
        int bValid = -1;
        ASSERT_TRUE(isValid >> bValid);
        TAppNetAddr t = V4(sz);
        // Only acceptance is compared: a length of 0 or more must go with a mask that Python
        // takes, and a negative result with one it refuses.
        EXPECT_EQ(AppConvertSubnetMasktoPrefixLength(&t) >= 0, bValid == 1) << sz;
    }
    EXPECT_EQ(AppConvertSubnetMasktoPrefixLength(&t6), -1);
    EXPECT_EQ(AppConvertSubnetMasktoPrefixLength(nullptr), -1);
}
