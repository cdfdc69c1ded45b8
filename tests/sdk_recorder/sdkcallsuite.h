/*
 * Exported SDK calls against one demo recorder per suite: sessions of "admin"
 * over HTTP (or as a camera), the requests as the recorder received them, the
 * request element cut out of the envelope, and xmllint's verdict on a body.
 */
#ifndef TESTS_SDK_RECORDER_SDKCALLSUITE_H
#define TESTS_SDK_RECORDER_SDKCALLSUITE_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text/netsdkcodec.h"
#include "netsdk.h"
#include "netsdklogcapture.h"
#include "netsdktoolrun.h"
#include "recsim_suite.h"

class CSdkCallSuite : public CRecSimSuite<NetSdkLogTest> {
protected:
    static void SetUpTestSuite() { s_bStarted = StartRecorder() && NET_Init() == NET_OK; }
    static void TearDownTestSuite()
    {
        NET_Cleanup();
        StopRecorder();
    }
    void SetUp() override
    {
        NetSdkLogTest::SetUp();
        ASSERT_TRUE(RecorderReady());
    }
    void TearDown() override
    {
        for (u32 dwHandle : m_vecHandles) {
            NET_Logout(dwHandle);
        }
        NET_SetCharacterEncoding(CHARACTER_ENCODE_GBK);
        NetSdkLogTest::TearDown();
    }

    // A session of "admin"; the recorder plays a camera when its state says so. The log is emptied behind it.
    u32 Login()
    {
        TNetLoginInfo tInfo;
        memset(&tInfo, 0, sizeof(tInfo));
        tInfo.dwIPv4 = htonl(INADDR_LOOPBACK);
        tInfo.wPort = htons(s_pRec->Port());
        strcpy(tInfo.szUserName, "admin");
        strcpy(tInfo.szPassword, "Demo@1234");
        tInfo.eLanguage = 4;
        u32 dwHandle = 0;
        EXPECT_EQ(NET_OK, NET_LoginEx(tInfo, &dwHandle, nullptr));
        m_vecHandles.push_back(dwHandle);
        EXPECT_TRUE(s_pRec->ClearLog());
        return dwHandle;
    }

    // The only request that reached that path.
    static nlohmann::json Only(const char *pszPath)
    {
        const std::vector<nlohmann::json> v = s_pRec->Requests(pszPath);
        EXPECT_EQ(1u, v.size()) << pszPath;
        return v.empty() ? nlohmann::json::object() : v[0];
    }

    // The body of a logged request as it was sent.
    static std::string Body(const nlohmann::json &tReq)
    {
        if (tReq.contains("body") && tReq["body"].is_string()) {
            return tReq["body"].get<std::string>();
        }
        const std::string strB64 = tReq.value("body_b64", "");
        u8 *pby = Base64DecodeAlloc(strB64.c_str(), strB64.size());
        std::string str(pby != nullptr ? reinterpret_cast<char *>(pby) : "");
        free(pby);
        return str;
    }

    // The request element of a logged body: what follows the session's block.
    static std::string Request(const nlohmann::json &tReq)
    {
        const std::string str = Body(tReq);
        size_t nStart = str.find("</authenticationinfo>");
        const size_t nEnd = str.rfind("</contentroot>");
        if (nStart == std::string::npos || nEnd == std::string::npos) {
            return "<no envelope>";
        }
        nStart += strlen("</authenticationinfo>");
        while (nStart < nEnd && str[nStart] == '\n') {
            nStart++;
        }
        return str.substr(nStart, nEnd - nStart);
    }

    static bool WellFormed(const std::string &strXml)
    {
        return RunWithInput("sh -c 'xmllint --noout - 2>/dev/null && echo OK'", strXml) == "OK\n";
    }

    std::vector<u32> m_vecHandles;
};

#endif
