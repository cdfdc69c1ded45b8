// The found-device table's address order and the old password scrambler.
#include <QString>
#include <gtest/gtest.h>

#include "pwdscramble.h"
#include "tablewidgetipitem.h"

TEST(TableIpItemOrder, AsATable)
{
    struct TCase {
        const char *szLeft;
        bool bLeftV4;
        const char *szRight;
        bool bRightV4;
        bool bLess;
    };
    const TCase atCases[] = {
        {"192.168.1.9", true, "192.168.1.10", true, true},    // numbers, not texts
        {"192.168.1.10", true, "192.168.1.9", true, false},
        {"10.0.0.1", true, "9.255.255.255", true, false},
        {"192.168.1.5", true, "192.168.1.5", true, false},
        {"255.255.255.255", true, "fe80::1", false, true},    // IPv4 before IPv6
        {"fe80::1", false, "1.1.1.1", true, false},
        {"fe80::1", false, "2001:db8::1", false, true},       // the greater IPv6 text first
        {"2001:db8::1", false, "fe80::1", false, false},
        {"FE80::1", false, "fe80::1", false, false},          // case-sensitive
        {"1.2.3", true, "1.2.3.4", true, true},               // fewer parts first
        {"1.2.3.4.5", true, "1.2.3.4", true, false},
    };
    for (const TCase &t : atCases) {
        CTableWidgetIPItem tLeft(t.szLeft, t.bLeftV4);
        CTableWidgetIPItem tRight(t.szRight, t.bRightV4);
        EXPECT_EQ(t.bLess, tLeft < tRight) << t.szLeft << " < " << t.szRight;
    }
    // No port is passed to the constructor, so 80 is the value an item carries by default.
    CTableWidgetIPItem tItem("192.0.2.64", true);
    EXPECT_EQ(80, tItem.data(IPITEM_ROLE_PORT).toInt());
    EXPECT_EQ("192.0.2.64", tItem.data(IPITEM_ROLE_ADDR).toString());
    EXPECT_TRUE(tItem.data(IPITEM_ROLE_ISIPV4).toBool());
}

TEST(ScramblePwdTest, ItIsItsOwnInverse)
{
    const QString astrPasswords[] = {
        "Demo@1234",
        "0123456789abcdef",
        QString::fromLatin1("p\xE4ssw\xF6rd\xFF\xA0"),  // bytes at and above 0x80
        QString(),
        QString::fromLatin1("Sc3n@raPr0-Key16ScenaraPro.Client.Login.Key.32ch"),
    };
    for (const QString &strPwd : astrPasswords) {
        const QString strScrambled = ScramblePwd(strPwd);
        EXPECT_EQ(strPwd.size(), strScrambled.size());
        // An empty password scrambles to a text of the same length, which is the empty text again,
        // so it cannot differ from its input.
        if (!strPwd.isEmpty()) {
            EXPECT_NE(strPwd, strScrambled);
        }
        // Scrambling twice must give the input back, so one function serves both directions. The
        // Latin-1 entry checks this for characters outside ASCII too.
        EXPECT_EQ(strPwd, ScramblePwd(strScrambled)) << strPwd.toStdString();
    }
}
