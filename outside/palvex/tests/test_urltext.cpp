// Stream addresses: which a start call takes, the credentials put into them,
// and what the trace and FFmpeg's log may show of them.
#include <gtest/gtest.h>

#include "urltext.h"

using namespace palvex;

namespace {

TEST(PalvexUrl, TakesRtspAddressesOnly)
{
    const struct {
        const char *pszUrl;
        bool bOk;
    } atCase[] = {
        {"rtsp://127.0.0.1:554/live/chn1/enc1", true},
        {"RTSP://127.0.0.1/live", true},
        {"rtsp://[::1]:8554/replay/task3/chn1", true},
        {"rtsp://recorder.local", true},
        {"rtsp://admin@127.0.0.1:554/x", true},
        {"rtsp://", false},
        {"rtsp:///path", false},
        {"rtsp://:554/path", false},
        {"http://127.0.0.1/live", false},
        {"127.0.0.1:554/live", false},
        {"rtsp://127.0.0.1:65536/x", false},
        {"rtsp://127.0.0.1:55a/x", false},
        {"rtsp://127.0.0.1:/x", false},
        {"rtsp://[::1/x", false},
        {"rtsp://[::1]x/y", false},
        {"rtsp://127.0.0.1/a b", false},
        {"rtsp://127.0.0.1/a\r\nInjected: 1", false},
        {"rtsp://127.0.0.1/\"", false},
    };
    for (const auto &t : atCase) {
        EXPECT_EQ(t.bOk, IsRtspUrl(t.pszUrl)) << t.pszUrl;
    }
}

TEST(PalvexUrl, CredentialsGoIntoTheAddressEncoded)
{
    const struct {
        const char *pszUrl;
        const char *pszUser;
        const char *pszPassword;
        const char *pszWant;
    } atCase[] = {
        {"rtsp://127.0.0.1:554/live", "admin", "Demo@1234", "rtsp://admin:Demo%401234@127.0.0.1:554/live"},
        {"rtsp://h/p", "a:b", "x/y?#%", "rtsp://a%3Ab:x%2Fy%3F%23%25@h/p"},
        {"rtsp://old:pw@h/p", "new", "", "rtsp://new:@h/p"},
        // no user of its own: the address keeps the one it names
        {"rtsp://old:pw@h/p", "", "ignored", "rtsp://old:pw@h/p"},
        {"rtsp://h/p@q", "u", "p", "rtsp://u:p@h/p@q"},
    };
    for (const auto &t : atCase) {
        EXPECT_EQ(t.pszWant, UrlWithCredentials(t.pszUrl, t.pszUser, t.pszPassword)) << t.pszUrl;
    }
}

TEST(PalvexUrl, MaskingLeavesNoSecret)
{
    const struct {
        const char *pszText;
        const char *pszWant;
    } atCase[] = {
        {"open rtsp://admin:Demo%401234@127.0.0.1:554/live now", "open rtsp://127.0.0.1:554/live now"},
        {"szUrl=\"rtsp://u:p@h/x\", next", "szUrl=\"rtsp://h/x\", next"},
        // a password written unencoded, '/' and '@' included
        {"rtsp://u:pa/ss@w@h/x y", "rtsp://h/x y"},
        {"two rtsp://a:b@h1/x and http://c:d@h2/", "two rtsp://h1/x and http://h2/"},
        {"Authorization: Basic YWRtaW46RGVtb0AxMjM0\r\nCSeq: 3", "Authorization: ***\r\nCSeq: 3"},
        {"authorization: Digest username=\"admin\", response=\"abc\"", "Authorization: ***"},
        {"rtsp://127.0.0.1/live", "rtsp://127.0.0.1/live"},
        {"nothing here", "nothing here"},
    };
    for (const auto &t : atCase) {
        EXPECT_EQ(t.pszWant, MaskSecrets(t.pszText)) << t.pszText;
    }
}

TEST(PalvexUrl, FieldsMustEndInside)
{
    std::string str;
    const char achFull[4] = {'a', 'b', 'c', 'd'};
    EXPECT_FALSE(FieldText(achFull, sizeof(achFull), &str));
    const char achOk[4] = {'a', 'b', 'c', '\0'};
    ASSERT_TRUE(FieldText(achOk, sizeof(achOk), &str));
    EXPECT_EQ("abc", str);
}

}  // namespace
