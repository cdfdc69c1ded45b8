// Address texts and host names into a login record. No lookup leaves the
// machine: names resolve from the hosts file, or inside a network namespace
// that holds nothing but loopback.
#include <arpa/inet.h>
#include <sched.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "clienttestenv.h"
#include "commonfunc.h"
#include "netsdklogin.h"

namespace {
const int kNoPrivilege = 77;

TNetLoginInfo Filled()
{
    TNetLoginInfo t;
    memset(&t, 0xEE, sizeof(t));
    return t;
}
}  // namespace

TEST(DomainNameToIpTest, AddressTexts)
{
    TNetLoginInfo t = Filled();
    ASSERT_TRUE(DomainNameToIp("198.51.100.20", &t));
    EXPECT_EQ(t.eIpVersion, 0u);
    EXPECT_EQ(t.dwIPv4, inet_addr("198.51.100.20"));

    // A group with a leading zero is read as the check reads it: decimal.
    t = Filled();
    ASSERT_TRUE(DomainNameToIp("010.001.002.003", &t));
    EXPECT_EQ(t.dwIPv4, inet_addr("10.1.2.3"));

    t = Filled();
    ASSERT_TRUE(DomainNameToIp("2001:db8::64", &t));
    EXPECT_EQ(t.eIpVersion, 1u);
    in6_addr tExpect{};
    inet_pton(AF_INET6, "2001:db8::64", &tExpect);
    EXPECT_EQ(memcmp(t.abyIPv6, &tExpect, 16), 0);

    // Passes the check (the group count is not tested) but is no address:
    // IPv6 with a zero address.
    t = Filled();
    ASSERT_TRUE(DomainNameToIp("1:2:3:4:5:6:7:8:9", &t));
    EXPECT_EQ(t.eIpVersion, 1u);
    static const uint8_t s_abyZero[16] = {};
    EXPECT_EQ(memcmp(t.abyIPv6, s_abyZero, 16), 0);

    EXPECT_FALSE(DomainNameToIp(nullptr, &t));
    EXPECT_FALSE(DomainNameToIp("localhost", nullptr));
}

TEST(DomainNameToIpTest, LocalhostTakesTheResolversFirstAddress)
{
    QString strOut;
    ASSERT_EQ(RunCommand("getent ahosts localhost", &strOut), 0);
    QStringList listLines = strOut.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(listLines.isEmpty());
    QString strFirst = listLines.first().section(' ', 0, 0, QString::SectionSkipEmpty);

    TNetLoginInfo t = Filled();
    ASSERT_TRUE(DomainNameToIp("localhost", &t));
    char achText[64] = "";
    if (strFirst.contains(':')) {
        EXPECT_EQ(t.eIpVersion, 1u);
        inet_ntop(AF_INET6, t.abyIPv6, achText, sizeof(achText));
    } else {
        EXPECT_EQ(t.eIpVersion, 0u);
        inet_ntop(AF_INET, &t.dwIPv4, achText, sizeof(achText));
    }
    EXPECT_EQ(QString(achText), strFirst) << qPrintable(strOut);
}

TEST(DomainNameToIpTest, UnresolvableNameInAnIsolatedNamespace)
{
    pid_t nPid = fork();
    ASSERT_GE(nPid, 0);
    if (nPid == 0) {
        if (unshare(CLONE_NEWNET) != 0) {
            _exit(kNoPrivilege);
        }
        // Only a down loopback interface here: the resolver reaches no server.
        TNetLoginInfo t = Filled();
        _exit(DomainNameToIp("no-such-recorder.invalid", &t) ? 1 : 0);
    }
    int nStatus = 0;
    ASSERT_EQ(waitpid(nPid, &nStatus, 0), nPid);
    ASSERT_TRUE(WIFEXITED(nStatus));
    if (WEXITSTATUS(nStatus) == kNoPrivilege) {
        GTEST_SKIP() << "no privilege to make a network namespace (CAP_SYS_ADMIN)";
    }
    EXPECT_EQ(WEXITSTATUS(nStatus), 0) << "the name resolved";
}
