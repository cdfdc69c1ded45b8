// Stream addresses with their host replaced by the login's, and their
// credentials kept out of logs.
#include <arpa/inet.h>
#include <string.h>

#include <gtest/gtest.h>

#include "netsdklogin.h"
#include "rtspurl.h"

namespace {

TEST(RtspUrl, OnlyTheHostIsReplaced)
{
    const struct {
        const char *pszUrl;
        const char *pszHost;
        const char *pszWant;
    } atCase[] = {
        // the usual answer: port and path, no later ":"
        {"rtsp://192.0.2.5:554/live/chn2/enc1", "127.0.0.1", "rtsp://127.0.0.1:554/live/chn2/enc1"},
        {"rtsp://192.0.2.5/live/chn2/enc1", "127.0.0.1", "rtsp://127.0.0.1/live/chn2/enc1"},
        {"rtsp://192.0.2.5:554/live/chn2/enc1", "[::1]", "rtsp://[::1]:554/live/chn2/enc1"},
        {"rtsp://[fe80::1]:8554/live/chn1/enc1", "127.0.0.1", "rtsp://127.0.0.1:8554/live/chn1/enc1"},
        {"rtsp://[fe80::1]/live", "[::1]", "rtsp://[::1]/live"},
        {"rtsp://h:554/a:b/c?t=10:20", "10.0.0.1", "rtsp://10.0.0.1:554/a:b/c?t=10:20"},
        {"rtsp://h/a?t=10:20", "10.0.0.1", "rtsp://10.0.0.1/a?t=10:20"},
        {"rtsp://u:p@h:554/x", "10.0.0.1", "rtsp://u:p@10.0.0.1:554/x"},
        {"rtsp://u:p@w@h/x", "10.0.0.1", "rtsp://u:p@w@10.0.0.1/x"},
        {"h:554/x", "10.0.0.1", "rtsp://10.0.0.1:554/x"},
        {"rtsp://h:554", "10.0.0.1", "rtsp://10.0.0.1:554"},
        // nothing to replace: unchanged
        {"", "10.0.0.1", ""},
        {"rtsp:///x", "10.0.0.1", "rtsp:///x"},
        {"rtsp://[fe80::1/x", "10.0.0.1", "rtsp://[fe80::1/x"},
    };
    for (const auto &t : atCase) {
        EXPECT_EQ(t.pszWant, ReplaceUrlHost(t.pszUrl, t.pszHost).toStdString()) << t.pszUrl;
    }
}

TEST(RtspUrl, LogsShowNoUserInformation)
{
    EXPECT_EQ("rtsp://h:554/x", UrlForLog("rtsp://admin:Demo@1234@h:554/x").toStdString());
    EXPECT_EQ("rtsp://h/x", UrlForLog("rtsp://h/x").toStdString());
    EXPECT_EQ("rtsp://x", UrlForLog("rtsp://admin:secret@[broken@x").toStdString());
    EXPECT_EQ("h", UrlForLog("admin:pw@h").toStdString().substr(7));
}

TEST(RtspUrl, HostComparisonAndLoginText)
{
    EXPECT_TRUE(UrlHostIs("rtsp://u:p@127.0.0.1:554/x", "127.0.0.1"));
    EXPECT_FALSE(UrlHostIs("rtsp://127.0.0.2:554/x", "127.0.0.1"));
    EXPECT_TRUE(UrlHostIs("rtsp://[FE80::1]/x", "[fe80::1]"));
    EXPECT_FALSE(UrlHostIs("rtsp://127.0.0.1.evil/x", "127.0.0.1"));
    EXPECT_FALSE(UrlHostIs("rtsp://h/x", ""));

    TNetLoginInfo tLogin;
    memset(&tLogin, 0, sizeof(tLogin));
    tLogin.dwIPv4 = htonl(0x7f000001);
    EXPECT_EQ("127.0.0.1", LoginHostText(tLogin).toStdString());
    tLogin.eIpVersion = 1;
    tLogin.abyIPv6[15] = 1;
    EXPECT_EQ("[::1]", LoginHostText(tLogin).toStdString());
}

}  // namespace
