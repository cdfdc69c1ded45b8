// The pass-through calls against the demo recorder: size limits, output
// rules, answers that lack parts, the encoding setting, and what reached the
// recorder.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/settings/netsdkglobal.h"
#include "core/text/netsdkcodec.h"
#include "netsdk.h"
#include "recsim_session.h"
#include "recsim_suite.h"

namespace {

const char *const kProductTest = "/nvrcgi/system/ProductTest";
const char *const kGetCustomCfg = "/nvrcgi/system/GetCustomCfg";
const char *const kSetCustomCfg = "/nvrcgi/system/SetCustomCfg";
const char *const kSwitchSysTime = "/nvrcgi/system/SwitchSysTime";

class PassThrough : public CRecSimSuite<::testing::Test> {
protected:
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        tOptions.bLogSecrets = true;  // the custom settings' Key elements are read back
        s_bStarted = StartRecorder(tOptions) && NET_Init() == NET_OK;
    }
    static void TearDownTestSuite()
    {
        NET_Cleanup();
        StopRecorder();
    }

    void SetUp() override
    {
        ASSERT_TRUE(RecorderReady());
        ASSERT_EQ(NET_OK, RecSimOpenSession(s_pRec->Port(), "admin", "Demo@1234", &m_dwHandle));
        ASSERT_TRUE(s_pRec->ClearLog());
    }
    void TearDown() override
    {
        g_eCharacterEncode = CHARACTER_ENCODE_GBK;
    }

    static void Answer(const char *pszPath, const std::string &strBody)
    {
        ASSERT_TRUE(s_pRec->AddAnswer({{"method", "POST"}, {"path", pszPath}, {"auth", "session"}, {"body", strBody}}));
    }
    // The body bytes of the only request that reached that path.
    static std::string Body(const char *pszPath)
    {
        std::vector<nlohmann::json> v = s_pRec->Requests(pszPath);
        EXPECT_EQ(1u, v.size()) << pszPath;
        if (v.empty()) {
            return "";
        }
        if (v[0].contains("body") && v[0]["body"].is_string()) {
            return v[0]["body"].get<std::string>();
        }
        // a body that is not UTF-8 is logged in Base64
        const std::string strB64 = v[0].value("body_b64", "");
        u8 *pby = Base64DecodeAlloc(strB64.c_str(), strB64.size());
        std::string str(reinterpret_cast<char *>(pby));
        free(pby);
        return str;
    }

    u32 m_dwHandle = 0;
};

TEST_F(PassThrough, CgiCmdSizeLimitsAndOutputArea)
{
    std::string strIn(40959, 'x');
    char achOut[4096];
    int nOutLen = 0;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CgiCmd(m_dwHandle, "/nvrcgi/system/GetCurLang", strIn.c_str(), 40960,
                                                nullptr, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CgiCmd(m_dwHandle, "/nvrcgi/system/GetCurLang", "", -1, nullptr, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM,
              NET_CgiCmd(m_dwHandle, "/nvrcgi/system/GetCurLang", "", 0, achOut, &nOutLen));  // *pnOutLen 0
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CgiCmd(m_dwHandle, "/nvrcgi/system/GetCurLang", "", 0, achOut, nullptr));
    EXPECT_TRUE(s_pRec->Requests().empty());
    // 40959 proceeds: its text does not fit the request buffer beside the envelope
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM,
              NET_CgiCmd(m_dwHandle, "/nvrcgi/system/GetCurLang", strIn.c_str(), 40959, nullptr, nullptr));
    // a short text proceeds whatever its length says
    nOutLen = sizeof(achOut);
    EXPECT_EQ(NET_OK, NET_CgiCmd(m_dwHandle, "/nvrcgi/system/GetCurLang", "", 40959, achOut, &nOutLen));
    EXPECT_NE(nullptr, strstr(achOut, "<GetCurLangResp>"));
    EXPECT_EQ(static_cast<int>(strlen(achOut)), nOutLen);
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_CgiCmd(m_dwHandle + 1, "/nvrcgi/system/GetCurLang", "", 0, nullptr, nullptr));
}

TEST_F(PassThrough, CgiCmdRefusesPathsThatWouldChangeTheRequest)
{
    for (const char *pszUrl : {"", "nvrcgi/system/GetCurLang", "/nvrcgi/a b", "/nvrcgi/a\r\nX-Injected: 1",
                               "/nvrcgi/a\tb", "/nvrcgi/\x7f"}) {
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CgiCmd(m_dwHandle, pszUrl, "", 0, nullptr, nullptr)) << pszUrl;
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CgiCmd(m_dwHandle, nullptr, "", 0, nullptr, nullptr));
    EXPECT_TRUE(s_pRec->Requests().empty());
}

TEST_F(PassThrough, CgiCmdSendsTheTextBehindTheBlockAndReturnsAnyBody)
{
    // an answer with an error status comes back as it is
    char achOut[1024];
    int nOutLen = sizeof(achOut);
    ASSERT_EQ(NET_OK, NET_CgiCmd(m_dwHandle, "/nvrcgi/system/NoSuchCall", "<NoSuchCallReq><A>1</A></NoSuchCallReq>",
                                 40, achOut, &nOutLen));
    EXPECT_NE(nullptr, strstr(achOut, "<statuscode>210</statuscode>")) << achOut;
    EXPECT_EQ(static_cast<int>(strlen(achOut)), nOutLen);
    std::vector<nlohmann::json> v = s_pRec->Requests("/nvrcgi/system/NoSuchCall");
    ASSERT_EQ(1u, v.size());
    EXPECT_EQ("session", v[0]["auth"]["result"]);
    EXPECT_EQ("NoSuchCallReq", v[0]["element"]);
    const std::string strBody = v[0]["body"];
    EXPECT_LT(strBody.find("</authenticationinfo>"), strBody.find("<NoSuchCallReq><A>1</A></NoSuchCallReq>"));

    // too long for the caller's area, then an empty body
    Answer("/nvrcgi/system/Short", "0123456789");
    nOutLen = 10;
    EXPECT_EQ(ERR_NET_RECV_OUT_MEM, NET_CgiCmd(m_dwHandle, "/nvrcgi/system/Short", "", 0, achOut, &nOutLen));
    nOutLen = 11;
    EXPECT_EQ(NET_OK, NET_CgiCmd(m_dwHandle, "/nvrcgi/system/Short", "", 0, achOut, &nOutLen));
    EXPECT_EQ(10, nOutLen);
    EXPECT_STREQ("0123456789", achOut);
    Answer("/nvrcgi/system/Empty", "");
    memset(achOut, 'z', sizeof(achOut));
    nOutLen = 16;
    EXPECT_EQ(NET_OK, NET_CgiCmd(m_dwHandle, "/nvrcgi/system/Empty", "", 0, achOut, &nOutLen));
    EXPECT_EQ(0, nOutLen);
    EXPECT_EQ(std::string(16, '\0'), std::string(achOut, 16));
    EXPECT_EQ('z', achOut[16]);
}

TEST_F(PassThrough, TransparentChnSplitsCdataAndReadsTheFirstChild)
{
    Answer(kProductTest,
           "<ProductTestResp><OutPTData><![CDATA[result <ok>]]></OutPTData></ProductTestResp>");
    char achOut[64];
    int nOutLen = sizeof(achOut);
    ASSERT_EQ(NET_OK, NET_TransparentChn(m_dwHandle, "cmd a]]>b<c>", 12, achOut, &nOutLen));
    EXPECT_STREQ("result <ok>", achOut);
    EXPECT_EQ(11, nOutLen);
    const std::string strBody = Body(kProductTest);
    EXPECT_NE(std::string::npos, strBody.find("<InPTData><![CDATA[cmd a]]]]><![CDATA[>b<c>]]></InPTData>")) << strBody;
    // no output area: nothing is copied
    EXPECT_EQ(NET_OK, NET_TransparentChn(m_dwHandle, "x", 1, nullptr, nullptr));

    struct {
        const char *pszIn;
        int nLen;
        int nOut;
    } atBad[] = {{nullptr, 1, 64}, {"x", 0, 64}, {"x", 40960, 64}, {"x", 1, 0}};
    for (const auto &t : atBad) {
        nOutLen = t.nOut;
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_TransparentChn(m_dwHandle, t.pszIn, t.nLen, achOut, &nOutLen)) << t.nLen;
    }
}

TEST_F(PassThrough, TransparentChnAnswersWithoutTheirPartsFailToParse)
{
    char achOut[64];
    for (const char *pszBody : {"<Other/>", "<ProductTestResp/>", "<ProductTestResp><OutPTData/></ProductTestResp>",
                                "<ProductTestResp><OutPTData>"}) {
        Answer(kProductTest, pszBody);  // the answer added last wins
        int nOutLen = sizeof(achOut);
        EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_TransparentChn(m_dwHandle, "x", 1, achOut, &nOutLen)) << pszBody;
    }
}

TEST_F(PassThrough, CustomCfgRequestsAndTheCountOfTheList)
{
    Answer(kGetCustomCfg, "<GetCustomCfgResp><CfgList num=\"1\"><Cfg><Key>k</Key><Value>value-1</Value></Cfg>"
                          "</CfgList></GetCustomCfgResp>");
    char achValue[6];
    ASSERT_EQ(NET_OK, NET_GetCustomCfg(m_dwHandle, "k", achValue, sizeof(achValue)));
    EXPECT_STREQ("value", achValue);  // cut to the area
    const std::string strBody = Body(kGetCustomCfg);
    EXPECT_NE(std::string::npos, strBody.find("<CfgList num=\"1\">")) << strBody;
    EXPECT_NE(std::string::npos, strBody.find("<Key>k</Key>")) << strBody;

    ASSERT_TRUE(s_pRec->ClearLog());
    Answer(kGetCustomCfg, "<GetCustomCfgResp><CfgList num=\"2\"><Cfg><Key>k</Key><Value>v</Value></Cfg>"
                          "</CfgList></GetCustomCfgResp>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetCustomCfg(m_dwHandle, "k", achValue, sizeof(achValue)));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetCustomCfg(m_dwHandle, "k", achValue, 0));

    ASSERT_TRUE(s_pRec->ClearLog());
    Answer(kSetCustomCfg, "<?xml version=\"1.0\"?><responsestatus><statuscode>0</statuscode></responsestatus>");
    EXPECT_EQ(NET_OK, NET_SetCustomCfg(m_dwHandle, "key<1>", "v&2"));
    const std::string strSet = Body(kSetCustomCfg);
    EXPECT_NE(std::string::npos, strSet.find("<Key>key&lt;1&gt;</Key>")) << strSet;
    EXPECT_NE(std::string::npos, strSet.find("<Value>v&amp;2</Value>")) << strSet;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetCustomCfg(m_dwHandle, nullptr, "v"));
    // a recorder that refuses the path without a status document kept nothing: no success
    ASSERT_GT(s_pRec->Misbehave(kSetCustomCfg, "status", {{"status", 404}, {"times", 1}}), 0);
    EXPECT_EQ(ERR_NET_URL_NO_SUPPORT, NET_SetCustomCfg(m_dwHandle, "k", "v"));
}

TEST_F(PassThrough, OnlyEncodingOneConvertsCallerText)
{
    Answer(kSetCustomCfg, "<?xml version=\"1.0\"?><responsestatus><statuscode>0</statuscode></responsestatus>");
    const char achGbk[] = "\xD6\xD0";    // one character in GBK
    const char achUtf8[] = "\xE4\xB8\xAD";  // the same in UTF-8
    struct {
        int eEncode;
        const char *pszWire;
    } atCase[] = {{1, achUtf8}, {2, achGbk}, {7, achGbk}};
    for (const auto &t : atCase) {
        ASSERT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(NET_OK, NET_SetCharacterEncoding(t.eEncode));
        EXPECT_EQ(t.eEncode, g_eCharacterEncode);
        // the recorder cannot read a body that is not UTF-8: only the bytes matter here
        NET_SetCustomCfg(m_dwHandle, achGbk, "v");
        const std::string strWire = std::string("<Key>") + t.pszWire + "</Key>";
        EXPECT_NE(std::string::npos, Body(kSetCustomCfg).find(strWire)) << t.eEncode;
    }
}

TEST_F(PassThrough, LocalTimeToUtcBothForms)
{
    Answer(kSwitchSysTime, "<SwitchSysTimeRsp><Time>2024-05-01T02:20:30Z</Time><TimeStamp>1714530030</TimeStamp>"
                           "</SwitchSysTimeRsp>");
    char achUtc[8];
    ASSERT_EQ(NET_OK, NET_LocalTimeToUtc(m_dwHandle, "2024-05-01T10:20:30", achUtc, sizeof(achUtc)));
    EXPECT_STREQ("2024-05", achUtc);
    const std::string strBody = Body(kSwitchSysTime);
    EXPECT_NE(std::string::npos, strBody.find("<SwitchMode>local2utc</SwitchMode>")) << strBody;
    EXPECT_NE(std::string::npos, strBody.find("<Time>2024-05-01T10:20:30</Time>")) << strBody;
    TNetUtcTime tUtc;
    memset(&tUtc, 0, sizeof(tUtc));
    ASSERT_EQ(NET_OK, NET_LocalTimeToUtcEx(m_dwHandle, "2024-05-01T10:20:30", &tUtc));
    EXPECT_STREQ("2024-05-01T02:20:30Z", tUtc.szUtcTime);
    EXPECT_EQ(1714530030u, tUtc.dwTimeStamp);

    // missing parts leave the outputs as they were; a missing root fails
    ASSERT_TRUE(s_pRec->ClearLog());
    Answer(kSwitchSysTime, "<SwitchSysTimeRsp/>");
    strcpy(achUtc, "keep");
    EXPECT_EQ(NET_OK, NET_LocalTimeToUtc(m_dwHandle, "t", achUtc, sizeof(achUtc)));
    EXPECT_STREQ("keep", achUtc);
    tUtc.dwTimeStamp = 77;
    EXPECT_EQ(NET_OK, NET_LocalTimeToUtcEx(m_dwHandle, "t", &tUtc));
    EXPECT_EQ(77u, tUtc.dwTimeStamp);
    ASSERT_TRUE(s_pRec->ClearLog());
    Answer(kSwitchSysTime, "<Other/>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_LocalTimeToUtcEx(m_dwHandle, "t", &tUtc));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_LocalTimeToUtc(m_dwHandle, "t", achUtc, 0));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_LocalTimeToUtcEx(m_dwHandle, nullptr, &tUtc));
}

}  // namespace
