/*
 * Sets up and clears the SDK's process-wide state around each login test, and builds or looks up
 * the records those tests compare.
 */
#include "login_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>

#include "core/http/httpapp.h"
#include "core/memory/memmgr.h"
#include "core/settings/netsdkglobal.h"

void LoginTest::SetUp()
{
    ASSERT_TRUE(CMemMgr::GetInstance()->Init());
    ASSERT_TRUE(CHttpApp::Init());
}

void LoginTest::TearDown()
{
    CNetSdkData::GetInstance()->Clear();
    CMemMgr::GetInstance()->UnInit();
    // The encoding is a global, so a value changed by one test would carry over to the next.
    g_eCharacterEncode = CHARACTER_ENCODE_GBK;
}

TNetLoginInfo LoginTest::Info(uint16_t wPort, const char *pszUser, const char *pszPwd, bool bHttps,
                              uint32_t eUserPwdType)
{
    TNetLoginInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    tInfo.dwIPv4 = htonl(INADDR_LOOPBACK);
    tInfo.wPort = htons(wPort);
    // Copying one byte less than the field into a zeroed record cuts a long name but keeps it
    // terminated.
    strncpy(tInfo.szUserName, pszUser, sizeof(tInfo.szUserName) - 1);
    strncpy(tInfo.szPassword, pszPwd, sizeof(tInfo.szPassword) - 1);
    tInfo.eLanguage = 4;
    tInfo.bEnableHttps = bHttps ? 1 : 0;
    tInfo.eUserPwdType = eUserPwdType;
    return tInfo;
}

TNetHandleInfo LoginTest::Session(uint32_t dwHandle)
{
    TNetHandleInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    EXPECT_TRUE(CNetSdkData::GetInstance()->GetHandle(dwHandle, &tInfo)) << dwHandle;
    return tInfo;
}

// The marker for a missing header differs from the empty string, which a header may really carry.
std::string LoginTest::Header(const nlohmann::json &tReq, const std::string &strName)
{
    for (const auto &tPair : tReq["headers"]) {
        if (tPair[0] == strName) {
            return tPair[1];
        }
    }
    return "<none>";
}
