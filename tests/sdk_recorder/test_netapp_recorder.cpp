// The position fix and the SNMP calls through NET_ against the demo recorder, which keeps secrets in its log so that the
// communities and v3 passwords that went over the wire can be checked: requests as received (element
// order, the v3 users only for version 3), settings written and read back, malformed answers, and no
// community or password in the SDK's own log at its most talkative level.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "sdkcallsuite.h"
#include "ulx/debuglog.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Both paths serve as keys into the recorder's log, and the read path is also where the tests put
// their own answers in place of the recorder's.
const char kGetSnmp[] = "/nvrcgi/network/GetSnmpParam";
const char kSetSnmp[] = "/nvrcgi/network/SetSnmpParam";

// The recorder is shared by all tests of this suite through the static s_pRec. Each test logs in
// for itself and gets its own handle, but what it writes or answers goes to that one recorder.
class NetAppRecorder : public CSdkCallSuite {
protected:
    static void SetUpTestSuite()
    {
        // The option has to be set before StartSuite, which receives the options when it brings
        // the recorder up. The outlines below compare real communities and passwords, so they
        // depend on it.
        TRecSimOptions tOptions;
        tOptions.bLogSecrets = true;  // the communities as the recorder received them
        StartSuite(tOptions);
    }
    static void TearDownTestSuite() { StopSuite(); }
    // An answer above the shipped one, which is bound to the recorder's device kind.
    static void AnswerNvr(const std::string &strPath, const std::string &strBody)
    {
        // Tests call this repeatedly for one path and expect the newest body to be the one served.
        // A rejected answer is reported here, but the test goes on.
        EXPECT_TRUE(s_pRec->AddAnswer(
            {{"method", "POST"}, {"path", strPath}, {"device", {"nvr"}}, {"auth", "none"}, {"body", strBody}}));
    }
};

// Every byte starts as 0x5A, neither zero nor a plausible setting, so a field the read call fails
// to write shows up. The same fill on both sides also lets two records be compared with memcmp,
// padding included.
TNetSnmpCfg SnmpFilled()
{
    TNetSnmpCfg t;
    memset(&t, 0x5A, sizeof(t));
    return t;
}

std::string SnmpAnswer(const std::string &strBody)
{
    return "<GetSnmpParamResp>" + strBody + "</GetSnmpParamResp>";
}

// The two users differ on purpose: md5 and des for reading, sha and aes for writing, so a mix-up
// of the two is visible. A table below cuts this text by position: it needs the seven-character
// Snmp3 tag in front and ReadParam before WriteParam.
const char kSnmpUsers[] =
    "<Snmp3><ReadParam><UserName>r</UserName><AuthenType opt=\"md5\">md5</AuthenType><AuthentPass>a</AuthentPass>"
    "<KeyAlgType opt=\"des\">des</KeyAlgType><PrivateKeyPass>p</PrivateKeyPass></ReadParam>"
    "<WriteParam><UserName>w</UserName><AuthenType opt=\"sha\">sha</AuthenType><AuthentPass>a</AuthentPass>"
    "<KeyAlgType opt=\"aes\">aes</KeyAlgType><PrivateKeyPass>p</PrivateKeyPass></WriteParam></Snmp3>";

TEST_F(NetAppRecorder, GpsFixReadWithItsLogLinesAndMissingFieldsZero)
{
    const u32 dwHandle = Login();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetGpsInfo(dwHandle, nullptr));
    TNetGpsInfo t;
    // Filled with a pattern so that the values checked below can only have come from the call.
    memset(&t, 0x5A, sizeof(t));
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetGpsInfo(dwHandle, &t));
    const std::string strLog = GetCapturedStdout();
    // The begin line is matched with the real handle and its line end, so a truncated or
    // differently worded line fails.
    EXPECT_THAT(strLog, HasSubstr("[NET_GetGpsInfo] begin, dwHandle=" + std::to_string(dwHandle) + "\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetGpsInfo] end, nRet=0\n"));
    EXPECT_EQ(9, t.nSATNum);
    EXPECT_EQ(1u, t.bAvailable);
    EXPECT_STREQ("2026-12-17T08:30:05", t.szTime);
    EXPECT_DOUBLE_EQ(31.230416, t.dLatitude);
    EXPECT_DOUBLE_EQ(121.473701, t.dLongitude);
    EXPECT_DOUBLE_EQ(87.5, t.dDirection);
    EXPECT_DOUBLE_EQ(12.25, t.dAltitude);
    EXPECT_DOUBLE_EQ(36.75, t.dSpeed);

    // a sparse fix: what is missing reads 0; an over-long time is cut to 31 bytes
    AnswerNvr("/nvrcgi/network/GetGpsInfo",
              "<GetGpsInfoResp><SATNum>-2</SATNum><Available>yes</Available><Time>" + std::string(40, '7') +
                  "</Time><Speed>-1.5</Speed></GetGpsInfoResp>");
    // Filled again because the first fix left good values behind: a latitude of 31.230416 must not
    // survive into an answer that has none.
    memset(&t, 0x5A, sizeof(t));
    ASSERT_EQ(NET_OK, NET_GetGpsInfo(dwHandle, &t));
    EXPECT_EQ(-2, t.nSATNum);
    // The answer says yes, which does not count as true; the flag becomes 0 and the call still
    // succeeds.
    EXPECT_EQ(0u, t.bAvailable);
    EXPECT_EQ(std::string(31, '7'), t.szTime);
    EXPECT_EQ(0.0, t.dLatitude);
    EXPECT_EQ(0.0, t.dAltitude);
    EXPECT_DOUBLE_EQ(-1.5, t.dSpeed);
    AnswerNvr("/nvrcgi/network/GetGpsInfo", "<OtherResp/>");
    // The exchange itself works here, but the root element is not the expected one, and that alone
    // makes the read fail.
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetGpsInfo(dwHandle, &t));
}

TEST_F(NetAppRecorder, SnmpWrittenAndReadBackWithTheV3UsersOnlyForVersion3)
{
    const u32 dwHandle = Login();
    TDebugLogModule *ptMod = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    // Both levels are raised before the capture starts, so the packets of every exchange in this
    // test end up in strLog.
    ptMod->nStdoutLevel = 5;  // received packets too
    ptMod->nRecordLevel = 5;
    CaptureStdout();
    TNetSnmpCfg t = SnmpFilled();
    ASSERT_EQ(NET_OK, NET_GetSnmpCfg(dwHandle, &t));
    EXPECT_EQ(0u, t.bSnmpEnable);
    EXPECT_EQ(static_cast<u32>(SNMPVER_V1V2), t.eSnmpVer);
    EXPECT_EQ(3u, t.dwSnmpVerSupport);
    EXPECT_STREQ("public", t.szReadUnionName);
    EXPECT_STREQ("private", t.szWriteUnionName);
    EXPECT_EQ(1, t.nReadUnionNameMin);
    EXPECT_EQ(32, t.nReadUnionNameMax);
    EXPECT_EQ(161, t.nSnmpPort);
    EXPECT_EQ(65535, t.nTrapPortMax);
    EXPECT_STREQ("192.0.2.50", t.szTrapAddr);
    EXPECT_STREQ("trapcomm", t.szTrapName);
    EXPECT_STREQ("recorder-01", t.szPuId);
    EXPECT_STREQ("writer", t.tWriteParam.szUserName);
    EXPECT_EQ(static_cast<u32>(SNMPAUTH_SHA), t.tWriteParam.eAuthenType);
    // Support fields are bit masks: 3 is 1 + 2, both authentication types. The answer in the next
    // test that lists md5 alone gives 1.
    EXPECT_EQ(3u, t.tWriteParam.dwAuthenTypeSupport);
    EXPECT_EQ(static_cast<u32>(SNMPPRIV_AES), t.tWriteParam.eKeyAlgType);
    EXPECT_STREQ("Rd-priv-Secret", t.tReadParam.szPrivateKeyPass);
    EXPECT_EQ(8, t.tReadParam.nAuthentPassMin);

    // version 1: no v3 users go out
    t.bSnmpEnable = 1;
    // Both new names are longer than the ones they replace, 13 characters over the 6 of public and
    // 15 over the 8 of trapcomm. A shorter one would leave old bytes behind its terminator, and
    // the memcmp below would see them.
    strcpy(t.szReadUnionName, "Ro-Community7");
    strcpy(t.szTrapName, "Trap-Community9");
    ASSERT_EQ(NET_OK, NET_SetSnmpCfg(dwHandle, t));
    // The whole outline is compared, not a part of it, so an Snmp3 block, a limit or a changed
    // element order would all fail.
    EXPECT_EQ("SetSnmpParamReq(SnmpEnable=true,SnmpVer=snmp_v1v2,ReadUnionName=Ro-Community7,WriteUnionName=private,"
              "SnmpPort=161,TrapAddr=192.0.2.50,TrapPort=162,TrapName=Trap-Community9,PuId=recorder-01)",
              LoggedOutline(Only(kSetSnmp)));
    TNetSnmpCfg tBack = SnmpFilled();
    ASSERT_EQ(NET_OK, NET_GetSnmpCfg(dwHandle, &tBack));
    // Limits, support masks, the v3 users and unused bytes are compared too. The users were not
    // sent in this write, so equality also shows that the recorder kept its own.
    EXPECT_EQ(0, memcmp(&t, &tBack, sizeof(t)));

    // version 3: both users, also with empty names; a word outside the table is left out
    ASSERT_TRUE(s_pRec->ClearLog());
    // The log was cleared just before, because Only() looks up a single request for the path and
    // the version 1 write had already left one there.
    t.eSnmpVer = SNMPVER_V3;
    t.tReadParam.szUserName[0] = '\0';
    t.tWriteParam.szUserName[0] = '\0';
    // No authentication type has the value 7. The outline below therefore has no AuthenType in
    // WriteParam, while ReadParam still carries md5.
    t.tWriteParam.eAuthenType = 7;
    strcpy(t.tWriteParam.szAuthentPass, "V3-auth-Secret5");
    ASSERT_EQ(NET_OK, NET_SetSnmpCfg(dwHandle, t));
    EXPECT_THAT(LoggedOutline(Only(kSetSnmp)),
                HasSubstr("PuId=recorder-01,Snmp3(ReadParam(UserName=,AuthenType=md5,AuthentPass=Rd-auth-Secret,"
                          "KeyAlgType=des,PrivateKeyPass=Rd-priv-Secret),WriteParam(UserName=,"
                          "AuthentPass=V3-auth-Secret5,KeyAlgType=aes,PrivateKeyPass=Wr-priv-Secret)))"));
    ASSERT_EQ(NET_OK, NET_GetSnmpCfg(dwHandle, &tBack));
    EXPECT_EQ(static_cast<u32>(SNMPVER_V3), tBack.eSnmpVer);
    EXPECT_STREQ("", tBack.tWriteParam.szUserName);
    EXPECT_EQ(static_cast<u32>(SNMPAUTH_SHA), tBack.tWriteParam.eAuthenType);  // the recorder kept its own
    EXPECT_STREQ("V3-auth-Secret5", tBack.tWriteParam.szAuthentPass);

    // The capture ends before the checks, so a failure message that quotes a password cannot land
    // in the text being searched.
    const std::string strLog = GetCapturedStdout();
    // The levels belong to the module and not to this test, so they are lowered here before
    // anything else is checked.
    ptMod->nStdoutLevel = 2;
    ptMod->nRecordLevel = 2;
    EXPECT_THAT(strLog, HasSubstr("GetSnmpParamResp"));  // the level lets the packets through
    for (const char *psz : {"public", "private", "trapcomm", "Ro-Community7", "Trap-Community9", "Rd-auth-Secret",
                            "Wr-priv-Secret", "V3-auth-Secret5"}) {
        // The words are searched as the complete text of an element, between the closing and the
        // opening bracket. Bare words such as public or private could turn up in a log for other
        // reasons.
        EXPECT_THAT(strLog, Not(HasSubstr(std::string(">") + psz + "<")));
    }
}

TEST_F(NetAppRecorder, SnmpAnswersThatFailOrSucceedInPart)
{
    const u32 dwHandle = Login();
    TNetSnmpCfg t = SnmpFilled();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetSnmpCfg(dwHandle, nullptr));
    // The null pointer is refused before anything is sent; the recorder has no request for the
    // path.
    EXPECT_TRUE(s_pRec->Requests(kGetSnmp).empty());

    // TrapPort is 162 with a maximum of 9 and no minimum. The read accepts this: limits are handed
    // to the caller, not applied to the value.
    const std::string strHead = "<SnmpEnable>true</SnmpEnable><SnmpVer opt=\"snmp_v1v2,snmp_v3\">snmp_v3</SnmpVer>"
                                "<ReadUnionName min=\"1\" max=\"32\">ro</ReadUnionName><WriteUnionName>rw</WriteUnionName>"
                                "<SnmpPort>161</SnmpPort><TrapPort max=\"9\">162</TrapPort>";
    // without TrapName: a failure, after the record was cleared
    AnswerNvr(kGetSnmp, SnmpAnswer(strHead + kSnmpUsers));
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetSnmpCfg(dwHandle, &t));
    // After a failure the record is only partly filled: the community was already read, while the
    // trap port is 0 although the answer held 162. Callers must go by the return code.
    EXPECT_STREQ("ro", t.szReadUnionName);
    EXPECT_EQ(0, t.nTrapPort);
    EXPECT_STREQ("", t.szPuId);

    // The first case must stay first, since it is used again by index after the loop. The last one
    // keeps ReadParam by cutting kSnmpUsers from position 7, just behind the Snmp3 tag, up to
    // WriteParam, and then adds a WriteParam whose KeyAlgType has no opt.
    struct {
        const char *pszCase;
        std::string strBody;
        int nRet;
    } const atCases[] = {
        {"no TrapAddr, no PuId, no limits", strHead + "<TrapName>tc</TrapName>" + kSnmpUsers, NET_OK},
        {"SnmpVer without opt",
         "<SnmpVer>snmp_v3</SnmpVer><ReadUnionName/><WriteUnionName/><SnmpPort/><TrapPort/><TrapName/>" +
             std::string(kSnmpUsers),
         ERR_NET_PARSE_FAILED},
        {"no Snmp3", strHead + "<TrapName>tc</TrapName>", ERR_NET_PARSE_FAILED},
        {"WriteParam without its KeyAlgType opt",
         strHead + "<TrapName>tc</TrapName><Snmp3>" +
             std::string(kSnmpUsers).substr(7, std::string(kSnmpUsers).find("<WriteParam>") - 7) +
             "<WriteParam><UserName/><AuthenType opt=\"md5\"/><AuthentPass/><KeyAlgType>aes</KeyAlgType>"
             "<PrivateKeyPass/></WriteParam></Snmp3>",
         ERR_NET_PARSE_FAILED},
    };
    for (const auto &c : atCases) {
        AnswerNvr(kGetSnmp, SnmpAnswer(c.strBody));
        // Each case starts from the pattern, so none can profit from what the case before it left.
        t = SnmpFilled();
        EXPECT_EQ(c.nRet, NET_GetSnmpCfg(dwHandle, &t)) << c.pszCase;
    }
    // the first case succeeded: missing texts are empty, missing limits 0
    AnswerNvr(kGetSnmp, SnmpAnswer(atCases[0].strBody));
    ASSERT_EQ(NET_OK, NET_GetSnmpCfg(dwHandle, &t));
    // TrapAddr may be absent, unlike TrapName, whose absence made the read fail above.
    EXPECT_STREQ("", t.szTrapAddr);
    EXPECT_EQ(0, t.nWriteUnionNameMax);
    EXPECT_EQ(0, t.nTrapPortMin);
    EXPECT_EQ(9, t.nTrapPortMax);
    EXPECT_EQ(1u, t.tReadParam.dwAuthenTypeSupport);
    EXPECT_EQ(static_cast<u32>(SNMPPRIV_AES), t.tWriteParam.eKeyAlgType);

    // a long community is cut before the character that would not fit in 64 bytes
    const std::string strLong = std::string(63, 'c') + "\xC3\xA9" + "tail";
    AnswerNvr(kGetSnmp, SnmpAnswer(strHead + "<TrapName>" + strLong + "</TrapName>" + kSnmpUsers));
    ASSERT_EQ(NET_OK, NET_GetSnmpCfg(dwHandle, &t));
    EXPECT_EQ(std::string(63, 'c'), t.szTrapName);
}

}  // namespace
