// The positioning and mail calls through NET_ against the demo recorder: requests as the recorder received
// them (it checks element names, order, counts and the Base64 password too), settings written and read back,
// the mail test task from start to done and stopped half-way, and a level-5 log of the mail exchanges that
// holds no password.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Common start of the paths in this file; NetPath adds the rest, which for the mail test includes
// the task number.
const char kNet[] = "/nvrcgi/network/";

// One recorder serves the suite and keeps what is written to it. The tests use this to check a
// write twice: in the request the recorder logged and in what a later read returns.
class NetMailRecorder : public CSdkCallSuite {
protected:
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        // Set before StartSuite receives the options; the password checks on the logged outline
        // need the real text.
        tOptions.bLogSecrets = true;  // the password as the recorder received it
        StartSuite(tOptions);
    }
    static void TearDownTestSuite() { StopSuite(); }
};

std::string NetPath(const std::string &strRest)
{
    return kNet + strRest;
}

TEST_F(NetMailRecorder, PositioningWrittenAndReadBack)
{
    const u32 dwHandle = Login();
    TNetGeoCfg t;
    memset(&t, 0, sizeof(t));
    // The capture covers every exchange up to the end of the loop, for the check that the
    // positioning calls log nothing.
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetGeoCfg(dwHandle, &t));
    EXPECT_EQ(1u, t.bPosSupport);
    EXPECT_EQ(static_cast<u32>(GEOPOS_GPS_AND_BEIDOU), t.ePosType);
    // 135 is 128 + 4 + 2 + 1, one bit for each of the four words.
    EXPECT_EQ(135u, t.dwPosTypeSupport);  // split at commas: four whole words
    EXPECT_EQ(3u, t.dwSpeedUnitSupport);
    ASSERT_EQ(2, t.nInfoSendNum);
    EXPECT_EQ(static_cast<u32>(GEOPLAT_POS_SERVER), t.atInfoSend[1].ePlatType);
    EXPECT_EQ(static_cast<u32>(GEOSEND_TIME_AND_DIS), t.atInfoSend[1].eSendType);
    // 63 is 1 + 2 + 4 + 8 + 16 + 32, so six ways of sending are offered.
    EXPECT_EQ(63u, t.atInfoSend[1].dwSendTypeSupport);
    EXPECT_EQ(3600, t.atInfoSend[1].nIntervalTimeMax);

    // The order of the cases matters: the second sends no PosType and expects the baidu that the
    // first one wrote. It also asks for nine destinations, more than the array holds.
    const struct {
        u32 ePosType;
        s32 nInfoSendNum;
        const char *pszPos;
        size_t nInfos;
        u32 eAfter;
    } atCase[] = {
        {GEOPOS_BAIDU, 2, "Pos(Enable=false,PosType=baidu,SpeedUnit=mile,AGPSEnable=true)", 2, GEOPOS_BAIDU},
        // no word: no PosType, the recorder keeps its own; nine destinations are six
        {3, 9, "Pos(Enable=false,SpeedUnit=mile,AGPSEnable=true)", 6, GEOPOS_BAIDU},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.ePosType);
        // Each round writes once, and the lookups through Only() must find that write alone.
        ASSERT_TRUE(s_pRec->ClearLog());
        t.bPosEnable = 0;
        t.ePosType = c.ePosType;
        t.eSpeedUnit = SPEEDUNIT_MILE;
        t.bAgpsEnable = 1;
        t.nInfoSendNum = c.nInfoSendNum;
        // All slots are filled whatever count the case uses, so each entry sent has a known value:
        // slot i has interval 10 + i and distance 20 + i.
        for (int i = 0; i < NET_MAX_GEO_INFOSEND_NUM; i++) {
            t.atInfoSend[i].ePlatType = GEOPLAT_CAMERA;
            t.atInfoSend[i].eSendType = GEOSEND_SMART;
            t.atInfoSend[i].nIntervalTime = 10 + i;
            t.atInfoSend[i].nIntervalDistance = 20 + i;
        }
        ASSERT_EQ(NET_OK, NET_SetGeoCfg(dwHandle, t));
        const std::string strOutline = LoggedOutline(Only(NetPath("SetGeoCfg")));
        EXPECT_THAT(strOutline, HasSubstr(std::string("SetGeoCfgReq(") + c.pszPos + ",InfoSend(InfoSendList("));
        EXPECT_THAT(strOutline, HasSubstr("InfoSendInfo(PlatType=camera,SendType=smart,IntervalTime=10,"
                                          "IntervalDistance=20)"));
        // The outline shows elements and texts but no attributes, so num is looked up in the raw
        // request: 2 in the first case, 6 in the second.
        EXPECT_THAT(Request(Only(NetPath("SetGeoCfg"))), HasSubstr("<InfoSendList num=\"" + std::to_string(c.nInfos) + "\">"));
        TNetGeoCfg tBack;
        memset(&tBack, 0, sizeof(tBack));
        ASSERT_EQ(NET_OK, NET_GetGeoCfg(dwHandle, &tBack));
        EXPECT_EQ(c.eAfter, tBack.ePosType);
        EXPECT_EQ(0u, tBack.bPosEnable);
        EXPECT_EQ(1u, tBack.bAgpsEnable);
        ASSERT_EQ(static_cast<s32>(c.nInfos), tBack.nInfoSendNum);
        // The last entry kept proves that the list was neither shortened nor shifted: 10 + 2 - 1 =
        // 11 in the first case, 10 + 6 - 1 = 15 in the second.
        EXPECT_EQ(static_cast<s32>(10 + c.nInfos - 1), tBack.atInfoSend[c.nInfos - 1].nIntervalTime);
    }
    EXPECT_THAT(GetCapturedStdout(), Not(HasSubstr("NET_")));  // these calls write no log line
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetGeoCfg(dwHandle, nullptr));
}

TEST_F(NetMailRecorder, MailAccountWrittenAndReadBackWithThePasswordOnlyOnTheWire)
{
    const u32 dwHandle = Login();
    TDebugLogModule *ptMod = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    // Raised before the capture, so that the packets holding the account would show a password if
    // it were not masked.
    ptMod->nStdoutLevel = 5;  // sent and received packets too
    ptMod->nRecordLevel = 5;
    CaptureStdout();
    TNetSmtpCfgInfo tInfo;
    memset(&tInfo, 0x5A, sizeof(tInfo));
    ASSERT_EQ(NET_OK, NET_GetSmtpCfg(dwHandle, &tInfo));
    EXPECT_STREQ("smtp.example.net", tInfo.tCfg.szServer);
    EXPECT_EQ(465, tInfo.tCfg.wPort);
    EXPECT_STREQ("M4il-Secret", tInfo.tCfg.szPassword);  // the recorder answers it plain
    // One call returns the settings in tCfg and their limits in tLimit; only tCfg is handed back
    // when writing.
    EXPECT_EQ(63, tInfo.tLimit.nPasswordMax);
    EXPECT_EQ(65535, tInfo.tLimit.wPortMax);
    EXPECT_EQ(8, tInfo.tLimit.nRecverMaxNum);
    ASSERT_EQ(1, tInfo.tCfg.nRecverNum);
    EXPECT_STREQ("duty@example.net", tInfo.tCfg.atRecver[0].szEmail);
    EXPECT_EQ(32, tInfo.tLimit.nRecverNameMax);

    // a new password and twelve recipients: the password Base64, eight recipients
    TNetSmtpCfg t = tInfo.tCfg;
    // The record is a copy of what was just read, so everything not changed here goes back as it
    // came, which the outline below relies on.
    strcpy(t.szPassword, "N3w-Mail#Pwd");
    t.wPort = 587;
    // The count is deliberately above the limit of 8 that was read. The loop fills the slots the
    // array really has, and the write must not go past them.
    t.nRecverNum = 12;
    for (int i = 0; i < NET_MAX_SMTP_RECVER_NUM; i++) {
        snprintf(t.atRecver[i].szName, sizeof(t.atRecver[i].szName), "Guard %d", i);
        snprintf(t.atRecver[i].szEmail, sizeof(t.atRecver[i].szEmail), "guard%d@example.net", i);
    }
    ASSERT_EQ(NET_OK, NET_SetSmtpCfg(dwHandle, t));
    const std::string strReq = Request(Only(NetPath("SetSmtpCfg")));
    // Twelve password bytes become exactly 16 Base64 characters, 12 / 3 * 4, so there is no
    // padding at the end.
    EXPECT_THAT(strReq, HasSubstr("<Password>TjO1TK1xfRtpQHja</Password>"));
    EXPECT_THAT(strReq, HasSubstr("<RecverList num=\"8\">"));
    EXPECT_THAT(LoggedOutline(Only(NetPath("SetSmtpCfg"))),
                HasSubstr("SetSmtpCfgReq(Server=smtp.example.net,Port=587,Username=alarm@example.net,"
                          "Password=TjO1TK1xfRtpQHja,SenderName=Recorder,SenderEmail=alarm@example.net,Ssl=true,"
                          "AttachPic=false,RecverList(Recver(Name=Guard 0,Email=guard0@example.net),"));
    // The text is decoded by Python and not by the SDK, so an encoder and decoder that share a
    // mistake cannot agree with each other here. With validate=True any character outside the
    // Base64 alphabet is an error.
    EXPECT_EQ("N3w-Mail#Pwd", RunWithInput("/usr/bin/python3 -c 'import sys, base64; sys.stdout.write("
                                           "base64.b64decode(sys.stdin.read().strip(), validate=True).decode())'",
                                           "TjO1TK1xfRtpQHja"));
    // The pattern wipes the first answer, so the new password and the eight recipients must come
    // from this read.
    memset(&tInfo, 0x5A, sizeof(tInfo));
    ASSERT_EQ(NET_OK, NET_GetSmtpCfg(dwHandle, &tInfo));
    EXPECT_STREQ("N3w-Mail#Pwd", tInfo.tCfg.szPassword);
    ASSERT_EQ(8, tInfo.tCfg.nRecverNum);
    // Index 7 is the last of the eight recipients kept; Guard 8 and later were never stored.
    EXPECT_STREQ("Guard 7", tInfo.tCfg.atRecver[7].szName);

    // no password: no element, the recorder keeps the one it has
    ASSERT_TRUE(s_pRec->ClearLog());
    // The two empty values mean different things. An empty password is left out and changes
    // nothing, while an empty recipient list is sent as such and removes all recipients.
    t.szPassword[0] = '\0';
    t.nRecverNum = 0;
    ASSERT_EQ(NET_OK, NET_SetSmtpCfg(dwHandle, t));
    EXPECT_THAT(Request(Only(NetPath("SetSmtpCfg"))), Not(HasSubstr("Password")));
    EXPECT_THAT(Request(Only(NetPath("SetSmtpCfg"))), HasSubstr("<RecverList num=\"0\"/>"));
    ASSERT_EQ(NET_OK, NET_GetSmtpCfg(dwHandle, &tInfo));
    // Taken after the last read, so the log covers both writes and all three reads of the account.
    const std::string strLog = GetCapturedStdout();
    ptMod->nStdoutLevel = 2;
    ptMod->nRecordLevel = 2;
    EXPECT_STREQ("N3w-Mail#Pwd", tInfo.tCfg.szPassword);
    EXPECT_EQ(0, tInfo.tCfg.nRecverNum);

    EXPECT_THAT(strLog, HasSubstr("GetSmtpCfgResp"));  // the level lets the answers through
    // The new password is searched in both forms, plain and as the Base64 text that went over the
    // wire.
    for (const char *psz : {"M4il-Secret", "TTGtbQ2DBMGmPHG=", "N3w-Mail#Pwd", "TjO1TK1xfRtpQHja"}) {
        EXPECT_THAT(strLog, Not(HasSubstr(psz)));
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetSmtpCfg(dwHandle, nullptr));
}

TEST_F(NetMailRecorder, MailTestRunsToDoneOrIsStopped)
{
    const u32 dwHandle = Login();
    // With three polls set, three answered polls report running and the fourth reports done with
    // 535. The polls below are counted against this.
    ASSERT_TRUE(s_pRec->SetState({{"netmail", {{"test_ret", 535}, {"test_polls", 3}}}}));
    TNetSmtpCfgInfo tInfo;
    ASSERT_EQ(NET_OK, NET_GetSmtpCfg(dwHandle, &tInfo));
    TNetSmtpCfg t = tInfo.tCfg;
    strcpy(t.szPassword, "Test-Pwd");

    // no place for the task's number, or for the state: nothing is sent
    ASSERT_TRUE(s_pRec->ClearLog());
    // Both variables start with values that a running test does not give, so a call that wrote
    // nothing would be noticed.
    ENetSmtpTestStatus eStatus = SMTPTEST_DONE;
    s32 nResult = 7;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_StartSmtpTest(dwHandle, t, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetSmtpTestStatus(dwHandle, 1, nullptr, &nResult));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetSmtpTestStatus(dwHandle, 1, &eStatus, nullptr));
    // Asked without a path, so this covers the start and the status calls at once.
    EXPECT_TRUE(s_pRec->Requests().empty());

    s32 nTask = 0;
    ASSERT_EQ(NET_OK, NET_StartSmtpTest(dwHandle, t, &nTask));
    // The account goes out with the start request itself, directly below its root element; the
    // test password is never written to the settings.
    EXPECT_THAT(Request(Only(NetPath("SmtpTest/Start"))), HasSubstr("<SmtpTestStartReq>\n\t<Server>smtp.example.net"));
    // The task number is part of the path, so the path can only be built once the start call has
    // returned it.
    const std::string strResult = NetPath("SmtpTest/Result/" + std::to_string(nTask));
    for (int i = 0; i < 2; i++) {
        // Set back in each round, so the second poll has to write both values again.
        eStatus = SMTPTEST_DONE;
        nResult = 7;
        ASSERT_EQ(NET_OK, NET_GetSmtpTestStatus(dwHandle, nTask, &eStatus, &nResult));
        EXPECT_EQ(SMTPTEST_RUNNING, eStatus);
        EXPECT_EQ(-1, nResult);  // the recorder's TestRet counts only once done
    }
    // a dropped poll (the recorder keeps nothing of it): the transport's code, the caller's values untouched
    ASSERT_NE(0, s_pRec->Misbehave(strResult, "close_early", {{"times", 1}}));
    // The misbehaviour applies to one request only, so the polls that follow are answered
    // normally.
    EXPECT_EQ(ERR_NET_CONNECT_CLOSED, NET_GetSmtpTestStatus(dwHandle, nTask, &eStatus, &nResult));
    EXPECT_EQ(SMTPTEST_RUNNING, eStatus);
    EXPECT_EQ(-1, nResult);
    ASSERT_EQ(NET_OK, NET_GetSmtpTestStatus(dwHandle, nTask, &eStatus, &nResult));
    // This is the third answered poll; the dropped one did not count, otherwise the test would be
    // done here.
    EXPECT_EQ(SMTPTEST_RUNNING, eStatus);
    ASSERT_EQ(NET_OK, NET_GetSmtpTestStatus(dwHandle, nTask, &eStatus, &nResult));
    EXPECT_EQ(SMTPTEST_DONE, eStatus);
    EXPECT_EQ(535, nResult);
    EXPECT_EQ(201, NET_GetSmtpTestStatus(dwHandle, nTask, &eStatus, &nResult));  // ended
    // Two polls in the loop, the dropped one, one running, one done and one after the end make
    // six. The dropped request is logged even though it got no answer.
    EXPECT_EQ(s_pRec->Requests(strResult).size(), 6u);

    // another run, stopped half-way
    s32 nSecond = 0;
    // Same account, new task: the number must differ, so a late poll for the old task cannot be
    // taken for the new one.
    ASSERT_EQ(NET_OK, NET_StartSmtpTest(dwHandle, t, &nSecond));
    EXPECT_NE(nTask, nSecond);
    ASSERT_EQ(NET_OK, NET_GetSmtpTestStatus(dwHandle, nSecond, &eStatus, &nResult));
    EXPECT_EQ(SMTPTEST_RUNNING, eStatus);
    ASSERT_EQ(NET_OK, NET_StopSmtpTest(dwHandle, nSecond));
    // After the stop the task is gone for polling and for a second stop alike; both return 201, as
    // a poll after a completed test did.
    EXPECT_EQ(201, NET_GetSmtpTestStatus(dwHandle, nSecond, &eStatus, &nResult));
    EXPECT_EQ(201, NET_StopSmtpTest(dwHandle, nSecond));

    // a negative number goes into the path with its sign
    ASSERT_TRUE(s_pRec->ClearLog());
    // The number is passed on unchecked, so it is the recorder that turns down a task it does not
    // know, with the same 201.
    EXPECT_EQ(201, NET_StopSmtpTest(dwHandle, -5));
    EXPECT_EQ(1u, s_pRec->Requests(NetPath("SmtpTest/Stop/-5")).size());
}

}  // namespace
