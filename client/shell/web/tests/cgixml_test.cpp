// The bridge's XML helpers alone: what the log may show of a message, and
// the login record read from a request.
#include <string.h>

#include <gtest/gtest.h>

#include "bridgepeer.h"
#include "cgixml.h"

namespace {

TEST(CgiMaskSecrets, HidesKeyAndPasswordTextsOnly)
{
    struct {
        const char *szIn;
        const char *szOut;
    } atCases[] = {
        {"<A><Pwd>key</Pwd><SessionId>c2Vj</SessionId></A>", "<A><Pwd>***</Pwd><SessionId>***</SessionId></A>"},
        {"<Pwd a=\"1\">k</Pwd><Pwd>k2</Pwd>", "<Pwd a=\"1\">***</Pwd><Pwd>***</Pwd>"},
        {"<PwdHint>visible</PwdHint><Pwd/>", "<PwdHint>visible</PwdHint><Pwd/>"},
        {"<SessionId>runs to the end", "<SessionId>***"},
        {"<Pwd", "<Pwd"},
        {"<Pwd x=\"a", "<Pwd ***"},
        {"no secrets here", "no secrets here"},
    };
    for (const auto &t : atCases) {
        EXPECT_EQ(t.szOut, Cgi::MaskSecrets(t.szIn)) << t.szIn;
    }
}

TEST(CgiParseXml, ReadsTheLoginRecord)
{
    TLoginReq tReq;
    tReq.strIpAddr = "10.1.2.3";
    tReq.nPort = 8080;
    tReq.strUser = "viewer";
    tReq.strPassword = "Pa55word";
    TNetLoginInfo tInfo;
    std::string strIpAddr;
    ASSERT_TRUE(Cgi::ParseXml(LoginDoc(tReq).c_str(), &tInfo, &strIpAddr));
    EXPECT_EQ("10.1.2.3", strIpAddr);
    EXPECT_EQ(0u, tInfo.eIpVersion);
    EXPECT_EQ(0x0302010au, tInfo.dwIPv4);
    EXPECT_EQ(0x901fu, tInfo.wPort);
    EXPECT_EQ(0u, tInfo.bEnableHttps);
    EXPECT_STREQ("viewer", tInfo.szUserName);
    EXPECT_STREQ("Pa55word", tInfo.szPassword);
}

// A SessionId that does not decrypt leaves the password empty; the request
// still parses (the login then fails at the recorder).
TEST(CgiParseXml, UndecryptableSessionLeavesThePasswordEmpty)
{
    const char *szDoc =
        "<SetLoginInfoReq><IpAddr>10.0.0.1</IpAddr><UserName>admin</UserName>"
        "<Pwd>0123456789abcdefXYZ</Pwd><SessionId>bm90IGEgY2lwaGVy</SessionId></SetLoginInfoReq>";
    TNetLoginInfo tInfo;
    memset(&tInfo, 0x5a, sizeof(tInfo));
    ASSERT_TRUE(Cgi::ParseXml(szDoc, &tInfo));
    EXPECT_STREQ("", tInfo.szPassword);
    EXPECT_STREQ("admin", tInfo.szUserName);
    EXPECT_EQ(0, tInfo.wPort) << "a missing element leaves its field zero";
}

}  // namespace
