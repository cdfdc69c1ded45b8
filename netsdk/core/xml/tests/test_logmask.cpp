/*
 * Checks that secrets are cut out of text before it is logged: the content of password-like
 * elements, and the token, query and login in access URLs. Tables pair an input with the exact
 * masked text, and the masking functions write into a buffer of the caller and return a string
 * that is compared directly. The last test covers a small buffer and a null input.
 */
#include <gtest/gtest.h>

#include "core/xml/logmask.h"

namespace {

TEST(LogMaskTest, PasswordLikeElementsAreMasked)
{
    struct {
        const char *pszIn;
        const char *pszOut;
    } const atCases[] = {
        {"<a><password>secret1</password><username>bob</username></a>",
         "<a><password>***</password><username>bob</username></a>"},
        {"<AdminPwd>x</AdminPwd><Key attr=\"1\">k</Key><community>public</community>",
         "<AdminPwd>***</AdminPwd><Key attr=\"1\">***</Key><community>***</community>"},
        {"<pwd><![CDATA[a<b]]></pwd>", "<pwd>***</pwd>"},
        {"<ReadUnionName min=\"1\">pub</ReadUnionName><WriteUnionName>priv</WriteUnionName><TrapName>t</TrapName>"
         "<TrapAddr>1.2.3.4</TrapAddr>",
         "<ReadUnionName min=\"1\">***</ReadUnionName><WriteUnionName>***</WriteUnionName><TrapName>***</TrapName>"
         "<TrapAddr>1.2.3.4</TrapAddr>"},
        {"<password/><name>n</name>", "<password/><name>n</name>"},
        {"plain text <b>ok</b>", "plain text <b>ok</b>"},
        {"<password>unterminated", "<password>***"},
    };
    for (const auto &t : atCases) {
        char achOut[256];
        EXPECT_STREQ(t.pszOut, LogMaskSecrets(t.pszIn, achOut, sizeof(achOut))) << t.pszIn;
    }
}

TEST(LogMaskTest, AccessUrlsLoseTheirToken)
{
    struct {
        const char *pszIn;
        const char *pszOut;
    } const atUrls[] = {
        {"ws://127.0.0.1:8081/websocket/9f2c6a1d", "ws://127.0.0.1:8081/websocket/***"},
        {"wss://[::1]:8443/ws/push?token=abc#x", "wss://[::1]:8443/ws/***"},
        {"ws://admin:Secret1@10.0.0.2:80/a/b", "ws://10.0.0.2:80/a/***"},
        {"ws://10.0.0.2:80", "ws://10.0.0.2:80"},
        {"ws://10.0.0.2:80/", "ws://10.0.0.2:80/"},
        {"/websocket/9f2c6a1d", "/websocket/***"},
        {"9f2c6a1d", "***"},
        {"", ""},
    };
    for (const auto &t : atUrls) {
        char achOut[128];
        EXPECT_STREQ(t.pszOut, LogMaskAccessUrl(t.pszIn, achOut, sizeof(achOut))) << t.pszIn;
    }
    // In a logged answer: the access Url's token goes, other Urls and texts stay.
    char achOut[256];
    EXPECT_STREQ("<GetWebsocketAccessResp><Url>wss://1.2.3.4:9/websocket/***</Url><ProtoName>tessel-cgi</ProtoName>"
                 "</GetWebsocketAccessResp><url>http://1.2.3.4/x</url>",
                 LogMaskSecrets("<GetWebsocketAccessResp><Url>wss://1.2.3.4:9/websocket/abcdef</Url>"
                                "<ProtoName>tessel-cgi</ProtoName></GetWebsocketAccessResp><url>http://1.2.3.4/x</url>",
                                achOut, sizeof(achOut)));
}

TEST(LogMaskTest, OutputIsBounded)
{
    char achOut[8];
    // Seven characters and the terminator fill the 8 bytes, so "<a>123456789</a>" ends after
    // "1234".
    EXPECT_STREQ("<a>1234", LogMaskSecrets("<a>123456789</a>", achOut, sizeof(achOut)));
    EXPECT_STREQ("", LogMaskSecrets(nullptr, achOut, sizeof(achOut)));
}

}  // namespace
