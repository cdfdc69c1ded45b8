// The probe and the reply reader without a network: every cut of a reply is
// dropped without reading past its end (ASan checks the reads).
#include <arpa/inet.h>
#include <string.h>

#include <QByteArray>
#include <gtest/gtest.h>

#include "searchdevhelper.h"

namespace {
QByteArray ExpectedProbe(const QByteArray &byteMac)
{
    return "NDT1" + byteMac + QByteArray(6, '\0') + QByteArray("\x00\x01", 2) + QByteArray("1.3.0.0\0", 8) +
           QByteArray(8, '\0');
}

// A 0xF7F8 reply with name, model and block, IPv4 192.0.2.64, IPv6 2001:db8::64.
QByteArray FullReply()
{
    QByteArray byte(120, '\0');
    memcpy(byte.data(), "NDT2", 4);
    byte[17] = 2;
    in_addr tV4{};
    inet_pton(AF_INET, "192.0.2.64", &tV4);
    memcpy(byte.data() + 20, &tV4, 4);
    byte[112] = 2;
    byte[113] = 1;
    byte[115] = 1;
    byte += QByteArray("NVR-lobby").leftJustified(44, '\0');
    byte += QByteArray("NVR-3016").leftJustified(33, '\0');
    byte += QByteArray(15, '\x5A');
    const int nPos = byte.size();
    byte += QByteArray(238, '\0');
    byte[nPos] = '\xF7';
    byte[nPos + 1] = '\xF8';
    memcpy(byte.data() + nPos + 2, "V8.1.7", 6);
    byte[nPos + 67] = 1;
    memcpy(byte.data() + nPos + 100, "1.3.0.0", 7);
    in6_addr tV6{};
    inet_pton(AF_INET6, "2001:db8::64", &tV6);
    memcpy(byte.data() + nPos + 182, &tV6, 16);
    return byte;
}
}  // namespace

TEST(SearchDevProbeTest, FromTheHardwareAddressText)
{
    const QByteArray byteMac = QByteArray::fromHex("0242c00002fe");
    EXPECT_EQ(CSearchDevHelper::BuildProbe("02:42:C0:00:02:FE"), ExpectedProbe(byteMac));
    EXPECT_EQ(CSearchDevHelper::BuildProbe("02-42-c0-00-02-fe"), ExpectedProbe(byteMac));
    for (const char *sz : {"", "02:42:c0:00:02", "02:42:c0:00:02:fe:01", "no address"}) {
        EXPECT_EQ(CSearchDevHelper::BuildProbe(sz), QByteArray(34, '\0')) << sz;
    }
}

TEST(SearchDevReplyTest, FullReplyBothFamilies)
{
    TSearchDevInfo tInfo;
    ASSERT_TRUE(CSearchDevHelper::ParseReply(FullReply(), true, &tInfo));
    EXPECT_STREQ(tInfo.szDevName, "NVR-lobby");
    EXPECT_STREQ(tInfo.szDevModel, "NVR-3016");
    EXPECT_STREQ(tInfo.szSoftVer, "V8.1.7");
    EXPECT_EQ(tInfo.dwActiveState, static_cast<uint32_t>(SEARCHDEV_ACTIVATED));
    EXPECT_EQ(tInfo.tIpAddr.dwIPv4, inet_addr("192.0.2.64"));
    EXPECT_EQ(tInfo.tIpAddr.dwReserved, 0u);
    EXPECT_EQ(tInfo.dwReserved, 0u);

    ASSERT_TRUE(CSearchDevHelper::ParseReply(FullReply(), false, &tInfo));
    EXPECT_EQ(tInfo.tIpAddr.eIpVersion, 1u);
    in6_addr tV6{};
    inet_pton(AF_INET6, "2001:db8::64", &tV6);
    EXPECT_EQ(memcmp(tInfo.tIpAddr.abyIPv6, &tV6, 16), 0);
}

TEST(SearchDevReplyTest, EveryCutIsDropped)
{
    const QByteArray byteFull = FullReply();
    for (bool bIpv4 : {true, false}) {
        for (int nLen = 0; nLen < byteFull.size(); nLen++) {
            // A copy of exactly nLen bytes, so a read past it is a heap overflow.
            QByteArray byteCut(byteFull.constData(), nLen);
            TSearchDevInfo tInfo;
            EXPECT_FALSE(CSearchDevHelper::ParseReply(byteCut, bIpv4, &tInfo)) << nLen;
        }
    }
}

TEST(SearchDevReplyTest, TextsEndAtTheirFieldsEvenWithoutZero)
{
    QByteArray byte = FullReply();
    memset(byte.data() + 120, 'N', 32);         // name fills its field
    memset(byte.data() + 164, 'M', 33);         // model and the byte after it
    TSearchDevInfo tInfo;
    ASSERT_TRUE(CSearchDevHelper::ParseReply(byte, true, &tInfo));
    EXPECT_EQ(strlen(tInfo.szDevName), 32u);
    EXPECT_EQ(strlen(tInfo.szDevModel), 32u);
}
