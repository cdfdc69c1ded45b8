// What the login tests share: the SDK's pools and HTTP client up, a login record for a loopback
// port, and the session table emptied after each test.
#ifndef TESTS_SDK_LOGIN_LOGIN_FIXTURE_H
#define TESTS_SDK_LOGIN_LOGIN_FIXTURE_H

#include <string>

#include <gtest/gtest.h>

#include "core/session/netsdkdata.h"
#include "netsdk.h"
#include "recsim_fixture.h"

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /* A login record for 127.0.0.1:wPort (host order), English. */
    static TNetLoginInfo Info(uint16_t wPort, const char *pszUser, const char *pszPwd, bool bHttps = false,
                              uint32_t eUserPwdType = 0);
    /* The session's record; fails the test when there is none. */
    static TNetHandleInfo Session(uint32_t dwHandle);
    static std::string Header(const nlohmann::json &tReq, const std::string &strName);
};

#endif
