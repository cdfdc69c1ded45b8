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
        {"<password/><name>n</name>", "<password/><name>n</name>"},
        {"plain text <b>ok</b>", "plain text <b>ok</b>"},
        {"<password>unterminated", "<password>***"},
    };
    for (const auto &t : atCases) {
        char achOut[256];
        EXPECT_STREQ(t.pszOut, LogMaskSecrets(t.pszIn, achOut, sizeof(achOut))) << t.pszIn;
    }
}

TEST(LogMaskTest, OutputIsBounded)
{
    char achOut[8];
    EXPECT_STREQ("<a>1234", LogMaskSecrets("<a>123456789</a>", achOut, sizeof(achOut)));
    EXPECT_STREQ("", LogMaskSecrets(nullptr, achOut, sizeof(achOut)));
}

}  // namespace
