// Redirect parsing on its own; the redirect table runs against the demo recorder.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <string.h>

#include "core/http/httpapp.h"
#include "httppeer.h"
#include "netsdkerrno.h"

namespace {

TEST(HttpRedirectTest, LocationWithoutLineEndKeepsTheTarget)
{
    CHttpApp tHttp;
    tHttp.m_tConnectParm.tIpAddr.wPort = htons(81);
    tHttp.m_tConnectParm.bEnableHttps = 0;
    EXPECT_TRUE(tHttp.ParseRedirect("HTTP/1.1 302 Found\r\nLocation: https://x:9"));
    EXPECT_EQ(htons(81), tHttp.m_tRedirectParm.tIpAddr.wPort);
    EXPECT_EQ(0u, tHttp.m_tRedirectParm.bEnableHttps);
    EXPECT_FALSE(tHttp.ParseRedirect(nullptr));
}

}  // namespace
