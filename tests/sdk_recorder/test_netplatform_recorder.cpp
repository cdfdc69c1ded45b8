// The platform-access calls through NET_ against the demo recorder, which checks every write and keeps
// it per platform: Trel, the GB28181 application (a full set of 260 video and 256 alarm channels with
// long GBK texts read back whole), the GB28181 client and ONVIF; requests in the device's order and
// checked by xmllint, malformed answers, and no password in any log line even at the highest level.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>

#include "netsdkplatform.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Start of the answers written by hand in this file, with the encoding stated as UTF-8.
const char kPlatHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The SDK indents its requests with newlines and tabs. Without them a request can be compared with
// a one-line text. They are removed everywhere, so a tab or newline inside a value would disappear
// too. The argument is a copy and the caller's text stays as it is.
std::string Flat(std::string str)
{
    str.erase(std::remove_if(str.begin(), str.end(), [](char c) { return c == '\n' || c == '\t'; }), str.end());
    return str;
}

// Repeats whole texts, not bytes: two Chinese characters repeated 128 times make 256 characters. A
// count of zero gives an empty text.
std::string Times(const std::string &str, int n)
{
    std::string strOut;
    for (int i = 0; i < n; i++) {
        strOut += str;
    }
    return strOut;
}

// The recorder is shared by the suite but put back after each test. This is what lets each test
// start from the same stored settings: one changes the Trel password, and another expects to read
// the original one.
class PlatformRecorder : public CSdkCallSuite {
protected:
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        tOptions.bLogSecrets = true;  // the tests read the passwords as the recorder received them
        StartSuite(tOptions);
    }
    static void TearDownTestSuite() { StopSuite(); }
    void TearDown() override
    {
        // The sessions are ended before the recorder is reset, and the base class finishes last.
        // The reset drops written settings and answers set by a test, which would otherwise reach
        // the next one.
        EndSessions();
        EXPECT_TRUE(s_pRec->Reset());
        CSdkCallSuite::TearDown();
    }
    // Runs one call and returns the request it caused. Clearing the log first makes that request
    // the only one for its path. The checks are EXPECT and not ASSERT because the function returns
    // a value, and ASSERT only works in functions returning void.
    std::string Sent(const std::string &strPath, const std::function<int()> &fnCall, int nWant = NET_OK)
    {
        EXPECT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(nWant, fnCall()) << strPath;
        const std::string strReq = Request(Only(strPath));
        // Checked on the raw text, before Flat removes the layout.
        EXPECT_TRUE(WellFormed(strReq)) << strReq;
        return Flat(strReq);
    }
};

// ---- Trel -----------------------------------------------------------------------------------------

TEST_F(PlatformRecorder, TrelWrittenInOrderWithItsPlainPasswordAndReadBack)
{
    const u32 dwHandle = Login();
    TNetTrelCfg t;
    ASSERT_EQ(NET_OK, NET_GetNetTrel(dwHandle, &t));
    EXPECT_STREQ("uuid-0001", t.szUUID);
    EXPECT_STREQ("trel-pass", t.szPassword);
    EXPECT_EQ(65535, t.nPlatPortMax);
    t.bEnable = 1;
    t.bReportZeroChn = 1;
    t.nPlatPort = 9100;
    strcpy(t.szPlatDomain, "plat.example");
    strcpy(t.szPassword, "Trel#New1");
    const std::string strReq = Sent("/nvrcgi/network/SetTrelAppCfg", [&] { return NET_SetNetTrel(dwHandle, t); });
    // The full text is compared, since the order of elements is part of what the device expects.
    // The password stands here in plain text, and the port limits that were read are not sent.
    EXPECT_EQ("<SetTrelAppCfgReq><Enable>true</Enable><AddressType>ip</AddressType><PlatAddr>10.1.1.1</PlatAddr>"
              "<PlatDomain>plat.example</PlatDomain><PlatPort>9100</PlatPort><SendNatPack>true</SendNatPack>"
              "<UUID>uuid-0001</UUID><Password>Trel#New1</Password><ReportSlaveChn>false</ReportSlaveChn>"
              "<ReportZeroChn>true</ReportZeroChn></SetTrelAppCfgReq>",
              strReq);
    TNetTrelCfg tBack;
    // The two records start out different, t unset and tBack filled with 0x5A, so the memcmp can
    // only succeed if the read call sets every byte, unused ones included.
    memset(&tBack, 0x5A, sizeof(tBack));
    ASSERT_EQ(NET_OK, NET_GetNetTrel(dwHandle, &tBack));
    EXPECT_EQ(0, memcmp(&t, &tBack, sizeof(t)));
}

TEST_F(PlatformRecorder, RegistrationStatesComeFromTheRecorder)
{
    const u32 dwHandle = Login();
    // 7 is neither of the two states, so the first check fails if the call leaves the variable
    // alone.
    u32 bReg = 7;
    EXPECT_EQ(NET_OK, NET_GetTrelRegStatus(dwHandle, &bReg));
    EXPECT_EQ(0u, bReg);  // "reg_fail"
    // The platform number passed by the caller goes out as PlatIndex. The recorder has platform 1
    // registered and platform 2 not, so the two answers must differ.
    EXPECT_EQ("<GetGb28181AppRegStatusReq><PlatIndex>1</PlatIndex></GetGb28181AppRegStatusReq>",
              Sent("/nvrcgi/network/GetGb28181AppRegStatus", [&] { return NET_GetGB28181RegStatus(dwHandle, 1, &bReg); }));
    EXPECT_EQ(1u, bReg);
    EXPECT_EQ(NET_OK, NET_GetGB28181RegStatus(dwHandle, 2, &bReg));
    EXPECT_EQ(0u, bReg);
    Answer("/nvrcgi/network/GetTrelAppRegStatus",
           std::string(kPlatHead) + "<GetTrelAppRegStatusResp><State>reg_success</State></GetTrelAppRegStatusResp>");
    // The answer is well-formed XML with the right root, yet the call reports a failure instead of
    // passing it off as not registered.
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetTrelRegStatus(dwHandle, &bReg));
    // Cleared so that the empty log below proves that the three null pointers were refused without
    // any request.
    EXPECT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetTrelRegStatus(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetNetGB28181(dwHandle, 1, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetNetOnvif(dwHandle, nullptr));
    EXPECT_TRUE(s_pRec->Requests().empty());
    TNetTrelCfg tTrel;
    // No login returned this handle, so the call ends with the handle error and not with a
    // connection or parse error.
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetNetTrel(dwHandle + 1000, &tTrel));
}

// ---- GB28181 application ----------------------------------------------------------------------------

TEST_F(PlatformRecorder, FullGbSettingsFitTheirBlockAndComeBackWhole)
{
    const u32 dwHandle = Login();
    // The record has room for 260 video and 256 alarm channels with their texts, so it is kept on
    // the heap.
    std::unique_ptr<TNetGb28181Cfg> pt(new TNetGb28181Cfg);
    ASSERT_EQ(NET_OK, NET_GetNetGB28181(dwHandle, 2, pt.get()));
    // Texts in the record are GBK, while this source and the requests are UTF-8. Gbk() converts
    // the expected text before the comparison.
    EXPECT_EQ(Gbk("录像机"), pt->szDevName);
    EXPECT_STREQ("gb@1234", pt->szPassword);
    EXPECT_EQ(260, pt->nEncChnMax);
    // 256 GBK characters fill a 769-byte text to 512 bytes; as UTF-8 they take 768.
    const std::string strOwner = Gbk(Times("监控", 128));
    strcpy(pt->szOwner, strOwner.c_str());
    strcpy(pt->szSetupAddress, Gbk(Times("地址", 128)).c_str());
    // 300 characters are 600 bytes in GBK and 900 in UTF-8, so this text grows by half on its way
    // into the request.
    strcpy(pt->szExtendCfg, Gbk(Times("扩", 300)).c_str());
    strcpy(pt->szPassword, "Gb#Secret2");
    const std::string strChnName = Gbk(Times("通道", 8));
    const std::string strAlmName = Gbk(Times("告警", 8));
    pt->nEncChnNum = 260;
    for (int i = 0; i < 260; i++) {
        // The 13-digit start and seven padded digits make a 20-digit number, a different one for
        // each channel: i = 259 ends in 0000259.
        snprintf(pt->atEncChn[i].szID, sizeof(pt->atEncChn[i].szID), "3402000000131%07d", i);
        strcpy(pt->atEncChn[i].szName, strChnName.c_str());
        // Numbers count from 1 while the array counts from 0, so slot 0 holds 1 and slot 259 holds
        // 260.
        pt->atEncChn[i].nEncID = i + 1;
        pt->atEncChn[i].nChnID = i + 1;
    }
    pt->nAlmChnNum = 256;
    for (int i = 0; i < 256; i++) {
        snprintf(pt->atAlmChn[i].szID, sizeof(pt->atAlmChn[i].szID), "3402000000134%07d", i);
        strcpy(pt->atAlmChn[i].szName, strAlmName.c_str());
        strcpy(pt->atAlmChn[i].szSource, "local");
        pt->atAlmChn[i].nAlarmNum = i + 1;
    }
    pt->eSecurityLev = GBSECLEV_CLASS_A;
    const std::string strReq =
        Sent("/nvrcgi/network/SetGb28181AppCfg", [&] { return NET_SetNetGB28181(dwHandle, 2, pt.get()); });
    // Compared at position 0, so the platform number must come first and stand outside the Cfg
    // block.
    EXPECT_EQ(0u, strReq.find("<SetGb28181AppCfgReq><PlatIndex>2</PlatIndex><Cfg><Enable>"));
    // The expected text is not passed through Gbk(): the request must hold UTF-8, although the
    // record it came from holds GBK.
    EXPECT_THAT(strReq, HasSubstr("<Owner>" + Times("监控", 128) + "</Owner>"));
    EXPECT_GT(strReq.size(), 40960u);  // beyond every pooled class but the largest
    std::unique_ptr<TNetGb28181Cfg> ptBack(new TNetGb28181Cfg);
    // Filled with the pattern, so nothing in ptBack can look right by chance before the read.
    memset(ptBack.get(), 0x5A, sizeof(*ptBack));
    ASSERT_EQ(NET_OK, NET_GetNetGB28181(dwHandle, 2, ptBack.get()));
    EXPECT_EQ(strOwner, ptBack->szOwner);
    EXPECT_STREQ(pt->szSetupAddress, ptBack->szSetupAddress);
    EXPECT_STREQ(pt->szExtendCfg, ptBack->szExtendCfg);
    EXPECT_STREQ("Gb#Secret2", ptBack->szPassword);
    ASSERT_EQ(260, ptBack->nEncChnNum);
    ASSERT_EQ(256, ptBack->nAlmChnNum);
    for (int i = 0; i < 260; i++) {
        // Whole slots are compared, including the bytes behind each terminator. strcpy leaves
        // those alone, so this relies on the earlier read having left both records with the same
        // unused bytes.
        EXPECT_EQ(0, memcmp(&pt->atEncChn[i], &ptBack->atEncChn[i], sizeof(TNetGbEncChn))) << i;
    }
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(0, memcmp(&pt->atAlmChn[i], &ptBack->atAlmChn[i], sizeof(TNetGbAlmChn))) << i;
    }
    EXPECT_EQ(GBSECLEV_CLASS_A, ptBack->eSecurityLev);
    // 15 is 1 + 2 + 4 + 8, so four security levels are on offer.
    EXPECT_EQ(15u, ptBack->dwSecurityLevOpt);
    // the other platform kept its own settings
    ASSERT_EQ(NET_OK, NET_GetNetGB28181(dwHandle, 1, ptBack.get()));
    // Platform 1 still has its single channel after 260 were written to platform 2, so the index
    // really selects the settings.
    EXPECT_EQ(1, ptBack->nEncChnNum);
    EXPECT_EQ(Gbk("大门"), ptBack->atEncChn[0].szName);
}

TEST_F(PlatformRecorder, GbWriteBoundsItsListsAndLeavesAnUnknownLevelOut)
{
    const u32 dwHandle = Login();
    std::unique_ptr<TNetGb28181Cfg> pt(new TNetGb28181Cfg);
    ASSERT_EQ(NET_OK, NET_GetNetGB28181(dwHandle, 1, pt.get()));
    // More than the 260 slots of the array. The count goes out as the caller gave it, but the
    // entries must stop at the array's end.
    pt->nEncChnNum = 300;
    // 3 is not one of the levels that have a word. The element is then left out altogether instead
    // of being sent empty or with a guessed value.
    pt->eSecurityLev = static_cast<ENetGbSecurityLev>(3);
    const std::string strReq =
        Sent("/nvrcgi/network/SetGb28181AppCfg", [&] { return NET_SetNetGB28181(dwHandle, 1, pt.get()); });
    EXPECT_THAT(strReq, HasSubstr("<EncChns num=\"300\">"));
    EXPECT_THAT(strReq, Not(HasSubstr("SecurityLev")));
    EXPECT_THAT(strReq, HasSubstr("<GbOrder>gb2016</GbOrder></Cfg>"));
    std::unique_ptr<TNetGb28181Cfg> ptBack(new TNetGb28181Cfg);
    ASSERT_EQ(NET_OK, NET_GetNetGB28181(dwHandle, 1, ptBack.get()));
    EXPECT_EQ(260, ptBack->nEncChnNum);  // the recorder announces 300 and holds 260
}

TEST_F(PlatformRecorder, MalformedGbAnswersFailOrKeepWhatTheyHold)
{
    const u32 dwHandle = Login();
    // The 32 nines exceed both the announced maximum of 20 and the field. The stated maximum does
    // not matter here: 31 characters are kept in each case, whether the read as a whole succeeds
    // or not.
    const std::string strHead = std::string(kPlatHead) +
                                "<GetGb28181AppCfgResp><DevID max=\"20\">" + std::string(32, '9') +
                                "</DevID><DevName>d</DevName><PlatID>p</PlatID><PlatIP>i</PlatIP><UserName>u</UserName>";
    const std::string strTail =
        "<ReletSpan>1</ReletSpan><KplvSpan>2</KplvSpan><KplvTimeOutMaxTimes>3</KplvTimeOutMaxTimes><Owner/>"
        "<CivilCode/><PoliceRgn/><SetupAddress/><ExtendCfg/><GbOrder/></GetGb28181AppCfgResp>";
    // The middle part is what varies. 92 Base64 characters stand for 92 / 4 * 3 = 69 bytes, and a
    // password that long is an error, whereas an over-long DevID is merely cut. For channels the
    // entries found decide, not num: 5 announced with 3 present gives 3, and 300 present are cut
    // to 260. An empty AlmChns is accepted, a missing one is not.
    struct {
        const char *pszWhat;
        std::string strMiddle;
        int nRet;
        s32 nEnc;
    } atCases[] = {
        {"92 Base64 characters", "<Password>" + Times("QUJD", 23) + "</Password><EncChns num=\"0\"/><AlmChns/>",
         ERR_NET_PARSE_FAILED, 0},
        {"num 5 with 3", "<Password/><EncChns num=\"5\">" + Times("<Chn><ID>x</ID></Chn>", 3) + "</EncChns><AlmChns/>",
         NET_OK, 3},
        {"300 with 300", "<Password/><EncChns num=\"300\">" + Times("<Chn><ID>x</ID></Chn>", 300) + "</EncChns><AlmChns/>",
         NET_OK, 260},
        {"no AlmChns", "<Password/><EncChns/>", ERR_NET_PARSE_FAILED, 0},
    };
    for (const auto &t : atCases) {
        Answer("/nvrcgi/network/GetGb28181AppCfg", strHead + t.strMiddle + strTail, "GetGb28181AppCfgReq");
        // A fresh record for each case, not set to zero here, so the count of 0 expected after a
        // failure has to come from the call itself.
        std::unique_ptr<TNetGb28181Cfg> pt(new TNetGb28181Cfg);
        EXPECT_EQ(t.nRet, NET_GetNetGB28181(dwHandle, 1, pt.get())) << t.pszWhat;
        EXPECT_EQ(t.nEnc, pt->nEncChnNum) << t.pszWhat;
        // Checked for the failing cases too: what was read before the error stays in the record.
        EXPECT_EQ(std::string(31, '9'), pt->szDevID) << t.pszWhat;
    }
}

// ---- ONVIF and the GB28181 client ---------------------------------------------------------------

TEST_F(PlatformRecorder, OnvifSendsAuthOnlyForItsModes)
{
    const u32 dwHandle = Login();
    TNetOnvifCfg t;
    ASSERT_EQ(NET_OK, NET_GetNetOnvif(dwHandle, &t));
    EXPECT_EQ(ONVIFAUTH_DIGEST, t.eAuth);
    EXPECT_THAT(t.szUrl, HasSubstr("/onvif/device_service"));
    t.bEnable = 0;
    // 0 is no mode at all and has no word, so the request carries only Enable. ONVIFAUTH_NONE
    // below is a real mode and is sent as none.
    t.eAuth = static_cast<ENetOnvifAuth>(0);
    EXPECT_EQ("<SetOnvifAppCfgReq><Enable>false</Enable></SetOnvifAppCfgReq>",
              Sent("/nvrcgi/network/SetOnvifAppCfg", [&] { return NET_SetNetOnvif(dwHandle, t); }));
    t.eAuth = ONVIFAUTH_NONE;
    EXPECT_EQ("<SetOnvifAppCfgReq><Enable>false</Enable><Auth>none</Auth></SetOnvifAppCfgReq>",
              Sent("/nvrcgi/network/SetOnvifAppCfg", [&] { return NET_SetNetOnvif(dwHandle, t); }));
    TNetOnvifCfg tBack;
    ASSERT_EQ(NET_OK, NET_GetNetOnvif(dwHandle, &tBack));
    EXPECT_EQ(0u, tBack.bEnable);
    EXPECT_EQ(ONVIFAUTH_NONE, tBack.eAuth);
    Answer("/nvrcgi/network/GetOnvifAppCfg",
           std::string(kPlatHead) + "<GetOnvifAppCfgResp><Enable>true</Enable><Auth>basic</Auth></GetOnvifAppCfgResp>");
    ASSERT_EQ(NET_OK, NET_GetNetOnvif(dwHandle, &tBack));
    // A word the SDK does not know gives 0 and the read still succeeds. Writing such a record back
    // would send no Auth, as the first request above shows.
    EXPECT_EQ(0, tBack.eAuth);
}

TEST_F(PlatformRecorder, GbClientRoundTrips)
{
    const u32 dwHandle = Login();
    TNetGb28181CltCfg t;
    ASSERT_EQ(NET_OK, NET_GetGB28181CtlInfo(dwHandle, &t));
    EXPECT_EQ(20, t.nGbIDMin);
    EXPECT_EQ(255, t.nKplvTimeOutMaxTimesMax);
    // Exactly 20 digits, the minimum length that was just read.
    strcpy(t.szGbID, "34020000001180000009");
    t.nLocalPort = 5099;
    t.nKplvSpan = 45;
    t.nKplvTimeOutMaxTimes = 4;
    // Only the four settings go out; the limits in the same record stay behind.
    EXPECT_EQ("<SetGb28181CltCfgReq><GbID>34020000001180000009</GbID><LocalPort>5099</LocalPort>"
              "<KplvSpan>45</KplvSpan><KplvTimeOutMaxTimes>4</KplvTimeOutMaxTimes></SetGb28181CltCfgReq>",
              Sent("/nvrcgi/network/SetGb28181CltCfg", [&] { return NET_SetGB28181CtlInfo(dwHandle, t); }));
    TNetGb28181CltCfg tBack;
    ASSERT_EQ(NET_OK, NET_GetGB28181CtlInfo(dwHandle, &tBack));
    // The limits are compared as well; they come from the recorder in both reads and must be
    // unchanged by the write.
    EXPECT_EQ(0, memcmp(&t, &tBack, sizeof(t)));
}

// ---- log lines -----------------------------------------------------------------------------------

TEST_F(PlatformRecorder, NoLinesAndNoPasswordEvenAtTheHighestLevel)
{
    TDebugLogModule *ptLog = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    // Set before the login and the capture, so every exchange below runs at this level.
    ptLog->nStdoutLevel = 6;
    ptLog->nRecordLevel = 6;
    const u32 dwHandle = Login();
    TNetTrelCfg tTrel;
    std::unique_ptr<TNetGb28181Cfg> pt(new TNetGb28181Cfg);
    CaptureStdout();
    EXPECT_EQ(NET_OK, NET_GetNetTrel(dwHandle, &tTrel));
    // What was read is written back unchanged, so each password passes through the log code in
    // both directions, in an answer and in a request.
    EXPECT_EQ(NET_OK, NET_SetNetTrel(dwHandle, tTrel));
    EXPECT_EQ(NET_OK, NET_GetNetGB28181(dwHandle, 1, pt.get()));
    EXPECT_EQ(NET_OK, NET_SetNetGB28181(dwHandle, 1, pt.get()));
    // a failed exchange leaves the request in the buffer: still nothing of it in the log
    const bool bMisbehave =
        s_pRec->Misbehave("/nvrcgi/network/SetTrelAppCfg", "close_early", {{"close_after", "head"}, {"times", 1}}) != 0;
    // Any error will do here. What matters is that the exchange breaks off with the password still
    // in the request buffer.
    EXPECT_NE(NET_OK, NET_SetNetTrel(dwHandle, tTrel));
    const std::string strLog = GetCapturedStdout();
    // Checked only after the capture has ended, so that a message about it reaches the console and
    // not strLog. Without the misbehaviour the failed exchange would not have been tested.
    EXPECT_TRUE(bMisbehave);
    // One read and one write stand for the group: calls that log themselves put their name in
    // square brackets.
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_GetNetTrel]")));
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_SetNetGB28181]")));
    EXPECT_THAT(strLog, Not(HasSubstr("trel-pass")));
    EXPECT_THAT(strLog, Not(HasSubstr("gb@1234")));
    EXPECT_THAT(strLog, Not(HasSubstr("Z2JAMTIzNA==")));  // its Base64 text
}

}  // namespace
