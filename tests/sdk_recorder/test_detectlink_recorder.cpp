// Detection schedules and alarm linkage through NET_ against the demo
// recorder, which checks each request (element order, words, counts, times
// that Python's strptime("%H:%M:%S") accepts) and keeps what each setter sent
// per channel and per rule: round trips of both twins, requests refused
// before sending, the setters' log texts and malformed answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "netsdk.h"
#include "netsdkdetectlink.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;

namespace {

// The link and time setters' requests are picked out of the recorder's log by these paths. On the
// wire a compare rule is just a "Rule", so NET_SetCompareRuleLinkMode ends up at SetRuleLinkMode.
const char kPersonTimePath[] = "/nvrcgi/ais/SetPersonDetectTime";
const char kPersonLinkPath[] = "/nvrcgi/ais/SetPersonDetectLinkMode";
const char kRuleLinkPath[] = "/nvrcgi/ais/SetRuleLinkMode";

class DetectLinkRecorder : public CSdkCallSuite {
protected:
    void SetUp() override
    {
        // The base class goes first: the recorder behind s_pRec is used further down.
        CSdkCallSuite::SetUp();
        TDebugLogModule *ptLog = DebugLogModule(DEBUGLOG_MOD_NETSDK);  // the setters log at level 4
        ptLog->nStdoutLevel = 4;
        // The record level is raised to 4 if it is lower and otherwise left alone, while the
        // stdout level is set to exactly 4 because the tests capture stdout.
        ptLog->nRecordLevel = ptLog->nRecordLevel > 4 ? ptLog->nRecordLevel : 4;
        // Schedules and linkages stay in the recorder once set, so it is reset before each test.
        // The check that channel 3 still has its default depends on this.
        ASSERT_TRUE(s_pRec->Reset());
    }
};

// Builds a two-day schedule that callers may change. The record is zeroed first, so the days and
// segments not filled in here are 0.
std::unique_ptr<TNetDetectTimeList> Schedule()
{
    std::unique_ptr<TNetDetectTimeList> p(new TNetDetectTimeList);
    memset(p.get(), 0, sizeof(*p));
    p->nNum = 2;
    // The end 86400 is one past the last second of a day. It has no %H:%M:%S form, so the setter
    // sends 23:59:59, and ExpectSameSchedule allows for that.
    p->atDayTime[0] = {NET_WEEKDAY_HOLIDAY, 1, {{0, 86400}}};
    // Times are seconds since midnight: 3600 to 7200 is 01:00:00 to 02:00:00, and 30600 to 61200
    // is 08:30:00 to 17:00:00.
    p->atDayTime[1] = {NET_WEEKDAY_MON, 2, {{3600, 7200}, {30600, 61200}}};
    return p;
}

// Compares the days and segments in use, not the bytes, so filler behind the counts does not
// matter. A failed ASSERT in here leaves this helper but not the calling test, which goes on with
// its next statement.
void ExpectSameSchedule(const TNetDetectTimeList &tWant, const TNetDetectTimeList &tGot)
{
    // The counts must match before the loops run, since they index both records by the wanted
    // count.
    ASSERT_EQ(tWant.nNum, tGot.nNum);
    for (int d = 0; d < tWant.nNum; d++) {
        const TNetDetectDayTime &tW = tWant.atDayTime[d];
        const TNetDetectDayTime &tG = tGot.atDayTime[d];
        EXPECT_EQ(tW.nWeekDay, tG.nWeekDay) << d;
        ASSERT_EQ(tW.nSegNum, tG.nSegNum) << d;
        for (int s = 0; s < tW.nSegNum; s++) {
            EXPECT_EQ(tW.atSeg[s].dwBeg, tG.atSeg[s].dwBeg) << d << "/" << s;
            // An end beyond 86399 is expected back as 86399: the 86400 of Schedule() travels as
            // 23:59:59 and is read as 23 * 3600 + 59 * 60 + 59.
            EXPECT_EQ(tW.atSeg[s].dwEnd > 86399 ? 86399u : tW.atSeg[s].dwEnd, tG.atSeg[s].dwEnd) << d << "/" << s;
        }
    }
}

TEST_F(DetectLinkRecorder, SchedulesRoundTripPerChannelAndRule)
{
    const u32 dwHandle = Login();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetPersonDetectTime(dwHandle, 1, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetCompareRuleTime(dwHandle, 1, nullptr));
    // A null record is refused before anything is sent, so the recorder has logged no request at
    // this point.
    EXPECT_TRUE(s_pRec->Requests().empty());

    std::unique_ptr<TNetDetectTimeList> pPerson = Schedule();
    // The setter logs to stdout while it runs, so the capture has to start before the call and be
    // fetched after it.
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_SetPersonDetectTime(dwHandle, 2, *pPerson));
    const std::string strLog = testing::internal::GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_SetPersonDetectTime] begin, dwHandle=" + std::to_string(dwHandle)));
    EXPECT_THAT(strLog, HasSubstr("[NET_SetPersonDetectTime] end, nRet=0\n"));
    // The outline shows element order and texts but no attributes. The num and week attributes are
    // therefore looked up in the raw body below.
    EXPECT_EQ("SetPersonDetectTimeReq(ChnId=2,TimeList(Time(Seg(Beg=00:00:00,End=23:59:59)),"
              "Time(Seg(Beg=01:00:00,End=02:00:00),Seg(Beg=08:30:00,End=17:00:00))))",
              LoggedOutline(Only(kPersonTimePath)));
    const std::string strBody = Body(Only(kPersonTimePath));
    EXPECT_THAT(strBody, HasSubstr("<TimeList num=\"2\">"));
    // The days are numbered from 1 in the order of the array, not of the week: the holiday stands
    // first because it is atDayTime[0].
    EXPECT_LT(strBody.find("<Time num=\"1\" week=\"Holiday\">"), strBody.find("<Time num=\"2\" week=\"Mon\">"));

    std::unique_ptr<TNetDetectTimeList> pRule = Schedule();
    // Rule 2 gets a schedule unlike the one of channel 2. If the recorder or the SDK mixed up the
    // two kinds, the reads below would show the wrong one.
    pRule->nNum = 1;
    pRule->atDayTime[0] = {NET_WEEKDAY_SUN, 1, {{100, 200}}};
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_SetCompareRuleTime(dwHandle, 2, *pRule));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[NET_SetCompareRuleTime] end, nRet=0\n"));

    // Each kind keeps its own: the rule 2 did not overwrite channel 2, and channel 3 has the default.
    std::unique_ptr<TNetDetectTimeList> pGot(new TNetDetectTimeList);
    // The filler makes a count or time that the getter fails to write stand out. The same record
    // then serves the following reads, so each must replace what the one before left.
    memset(pGot.get(), 0x5A, sizeof(*pGot));
    ASSERT_EQ(NET_OK, NET_GetPersonDetectTime(dwHandle, 2, pGot.get()));
    ExpectSameSchedule(*pPerson, *pGot);
    ASSERT_EQ(NET_OK, NET_GetCompareRuleTime(dwHandle, 2, pGot.get()));
    ExpectSameSchedule(*pRule, *pGot);
    ASSERT_EQ(NET_OK, NET_GetPersonDetectTime(dwHandle, 3, pGot.get()));
    // The record still holds the one day of rule 2 here, so a count of 0 shows that the getter
    // wrote it.
    EXPECT_EQ(0, pGot->nNum);
    // Channels 2 and 3 make two requests. The null call at the start of the test adds none.
    EXPECT_EQ(2u, s_pRec->Requests("/nvrcgi/ais/GetPersonDetectTime").size());

    // The recorder's own reading of the times refuses what strptime does not take (a 25th hour at the start),
    // and a day without a week word; the stored schedule stays.
    pRule->atDayTime[0].atSeg[0].dwBeg = 25 * 3600;
    // The SDK does not stop this start time itself; 201 is the recorder's own code, handed through
    // unchanged.
    EXPECT_EQ(201, NET_SetCompareRuleTime(dwHandle, 2, *pRule));
    // Weekday 9 lies outside the days 1 to 8 that the full schedule test uses, and the day has no
    // segments.
    pRule->atDayTime[0] = {9, 0, {}};
    EXPECT_EQ(201, NET_SetCompareRuleTime(dwHandle, 2, *pRule));
    ASSERT_EQ(NET_OK, NET_GetCompareRuleTime(dwHandle, 2, pGot.get()));
    // 100 is the start from the accepted write, so neither of the two refused writes has replaced
    // it.
    EXPECT_EQ(100u, pGot->atDayTime[0].atSeg[0].dwBeg);
}

std::unique_ptr<TNetDetectLinkMode> Linkage()
{
    std::unique_ptr<TNetDetectLinkMode> p(new TNetDetectLinkMode);
    memset(p.get(), 0, sizeof(*p));
    // The setter spreads this mask over separate elements: Mail and CloudSrv become true, HDMI
    // becomes 2 and VGA becomes 1, while the flags not set here go out as false.
    p->dwLinkMask = LINK_MAIL | LINK_HDMI2 | LINK_VGA | LINK_CLOUDSRV;
    p->nUploadNum = 2;
    // The two uploads differ in switch, type, picture mode and picture type, so a swapped entry or
    // a field taken from the wrong one shows up.
    p->atUpload[0] = {1, UPLOADTYPE_PUBSEC1, UPLOADPICMODE_ALARM_ONLY, UPLOADPIC_BODY};
    p->atUpload[1] = {0, UPLOADTYPE_PUBSEC2, UPLOADPICMODE_ALL, UPLOADPIC_SMALL};
    p->nOutNum = 2;
    strcpy(p->atOut[0].szId, "1");
    strcpy(p->atOut[0].szName, "gate");
    strcpy(p->atOut[1].szId, "B2");
    strcpy(p->atOut[1].szName, "siren");
    strcpy(p->szRec, "1,3");
    p->nPtzNum = 3;
    p->atPtz[0] = {4, LINKPTZ_CRUISE, 2};
    // An action of type none in the middle is left out of the request. Three actions here become
    // two on the wire, and the one with id 6 moves from index 2 to index 1 when read back.
    p->atPtz[1] = {5, LINKPTZ_NONE, 9};
    p->atPtz[2] = {6, LINKPTZ_PRESET, 7};
    p->bBeep = 1;
    p->eSoundSelect = SOUNDSELECT_DEFAULT;
    strcpy(p->szText, "alarm");
    p->nAlarmTimes = 3;
    // The interval is sent for a rule but not for a person linkage, which is why the two read back
    // differently.
    p->nAlarmInterval = 15;
    return p;
}

// A record that holds flags, outputs and actions of an earlier call.
std::unique_ptr<TNetDetectLinkMode> StaleLinkage(s32 nIndex)
{
    std::unique_ptr<TNetDetectLinkMode> p(new TNetDetectLinkMode);
    // Each 32-bit field that a getter leaves alone reads 0x5A5A5A5A afterwards, which the round
    // trip test uses to tell kept fields from written ones.
    memset(p.get(), 0x5A, sizeof(*p));
    // The rule getter has no index argument and takes the rule from the record, so this one field
    // must be valid before the call.
    p->nIndex = nIndex;
    // None of these flags is set in Linkage(), so a getter that merely adds bits to the mask would
    // leave them behind and fail the comparison.
    p->dwLinkMask = LINK_AUDALM | LINK_OSD | LINK_HDMI1;
    p->nOutNum = 200;
    p->nPtzNum = 200;
    return p;
}

TEST_F(DetectLinkRecorder, LinkageRoundTripsOfBothTwins)
{
    const u32 dwHandle = Login();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetPersonDetectLinkMode(dwHandle, 1, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetCompareRuleLinkMode(dwHandle, nullptr));

    std::unique_ptr<TNetDetectLinkMode> pSet = Linkage();
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_SetPersonDetectLinkMode(dwHandle, 5, *pSet));
    const std::string strLog = testing::internal::GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_SetPersonDetectLinkMode] begin, dwHandle="));
    EXPECT_THAT(strLog, HasSubstr("[NET_SetPersonDetectLinkMode] end, nRet=0\n"));
    // The person request sends "all" and "face_background" for both uploads, whatever the record
    // holds. The empty szSnap still goes out as an empty element, the action of type none is
    // missing, and there is no AlarmInterval.
    EXPECT_EQ("SetPersonDetectLinkModeReq(ChnId=5,Regular(AudAlm=false,Mail=true,Center=false,CloudSrv=true,"
              "Osd=false,HDMI=2,VGA=1),UploadList(Upload(Enable=true,Mode=pubsec1,PicMode=all,"
              "PicType=face_background),Upload(Enable=false,Mode=pubsec2,PicMode=all,PicType=face_background)),"
              "OutList(Out=gate,Out=siren),Rec=1,3,Snap=,PtzList(Ptz(Type=cruise,Num=2),Ptz(Type=preset,Num=7)),"
              "AlarmSound(Beep=true,SoundOut=false,SoundSelect=default,Text=alarm,AlarmTimes=3))",
              LoggedOutline(Only(kPersonLinkPath)));
    // The output id is an attribute, which the outline leaves out, so the body is checked for it.
    EXPECT_THAT(Body(Only(kPersonLinkPath)), HasSubstr("<Out id=\"B2\">siren</Out>"));

    // The rule setter takes its target from nIndex, whereas the person setter was given channel 5
    // as an argument.
    pSet->nIndex = 8;
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_SetCompareRuleLinkMode(dwHandle, *pSet));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[NET_SetCompareRuleLinkMode] end, nRet=0\n"));
    const std::string strRule = LoggedOutline(Only(kRuleLinkPath));
    // Position 0 means that the outline starts with this text, so Index comes first and Regular
    // follows it.
    EXPECT_EQ(0u, strRule.find("SetRuleLinkModeReq(Index=8,Regular("));
    EXPECT_THAT(strRule, HasSubstr("Upload(Enable=true,Mode=pubsec1,PicMode=alarm_only,PicType=body)"));
    EXPECT_THAT(strRule, HasSubstr(",AlarmTimes=3,AlarmInterval=15))"));

    // Read back into records that still hold an earlier call's flags, outputs and actions.
    for (bool bRule : {false, true}) {
        SCOPED_TRACE(bRule ? "rule" : "person");
        // Index 8 addresses the rule in one pass. In the other pass the channel is the argument 5,
        // and the 8 must merely survive.
        std::unique_ptr<TNetDetectLinkMode> pGot = StaleLinkage(8);
        ASSERT_EQ(NET_OK, bRule ? NET_GetCompareRuleLinkMode(dwHandle, pGot.get())
                                : NET_GetPersonDetectLinkMode(dwHandle, 5, pGot.get()));
        EXPECT_EQ(8, pGot->nIndex);
        // Equality of the whole mask proves both halves: the flags sent are set, and the stale
        // ones are cleared.
        EXPECT_EQ(pSet->dwLinkMask, pGot->dwLinkMask);
        ASSERT_EQ(2, pGot->nUploadNum);
        EXPECT_EQ(UPLOADTYPE_PUBSEC2, pGot->atUpload[1].eType);
        EXPECT_EQ(0u, pGot->atUpload[1].bEnable);
        // The person request sent "all"/"face_background"; the latter is no upload word and keeps the field.
        EXPECT_EQ(bRule ? static_cast<u32>(UPLOADPICMODE_ALARM_ONLY) : static_cast<u32>(UPLOADPICMODE_ALL),
                  pGot->atUpload[0].ePicMode);
        // For the person linkage the field still has its filler, since "face_background" matches
        // no picture type known to the getter.
        EXPECT_EQ(bRule ? static_cast<u32>(UPLOADPIC_BODY) : 0x5A5A5A5Au, pGot->atUpload[0].dwPicType);
        ASSERT_EQ(2, pGot->nOutNum);
        EXPECT_STREQ("B2", pGot->atOut[1].szId);
        EXPECT_STREQ("siren", pGot->atOut[1].szName);
        EXPECT_STREQ("1,3", pGot->szRec);
        EXPECT_STREQ("", pGot->szSnap);
        // Two of the three actions come back. The stale count was 200, so it has been replaced and
        // not added to.
        ASSERT_EQ(2, pGot->nPtzNum);
        EXPECT_EQ(4, pGot->atPtz[0].nId);
        EXPECT_EQ(LINKPTZ_CRUISE, pGot->atPtz[0].eType);
        EXPECT_EQ(6, pGot->atPtz[1].nId);
        EXPECT_EQ(7, pGot->atPtz[1].nNum);
        EXPECT_EQ(1u, pGot->bBeep);
        EXPECT_EQ(0u, pGot->bSoundOut);
        EXPECT_EQ(SOUNDSELECT_DEFAULT, pGot->eSoundSelect);
        EXPECT_STREQ("alarm", pGot->szText);
        EXPECT_EQ(3, pGot->nAlarmTimes);
        // The person request carried no interval, so there is none to read back and the filler
        // stays.
        EXPECT_EQ(bRule ? 15 : 0x5A5A5A5A, pGot->nAlarmInterval);
    }
}

TEST_F(DetectLinkRecorder, SpokenTextTravelsAsUtf8AndComesBackInGbk)
{
    const u32 dwHandle = Login();
    std::string strUtf8;
    for (int i = 0; i < 40; i++) {
        // One Chinese character, three bytes in UTF-8 and two in GBK. Forty of them make 120 bytes
        // on the wire and 80 in the record.
        strUtf8 += "\xe4\xb8\xad";
    }
    const std::string strGbk = Gbk(strUtf8);
    ASSERT_EQ(80u, strGbk.size());
    std::unique_ptr<TNetDetectLinkMode> pSet = Linkage();
    pSet->nIndex = 3;
    strcpy(pSet->szText, strGbk.c_str());
    // The encoding must be set before the setter runs, because it decides how the bytes of szText
    // are read. The getter converts back to the same encoding.
    ASSERT_EQ(NET_OK, NET_SetCharacterEncoding(CHARACTER_ENCODE_GBK));
    ASSERT_EQ(NET_OK, NET_SetCompareRuleLinkMode(dwHandle, *pSet));
    EXPECT_THAT(Body(Only(kRuleLinkPath)), HasSubstr("<Text>" + strUtf8 + "</Text>"));
    std::unique_ptr<TNetDetectLinkMode> pGot = StaleLinkage(3);
    ASSERT_EQ(NET_OK, NET_GetCompareRuleLinkMode(dwHandle, pGot.get()));
    EXPECT_EQ(strGbk, pGot->szText);
}

// A full schedule, eight days of eight segments, outgrows the setter's 4 KB class: it is valid, so it
// goes out whole in the next class and reads back the same.
TEST_F(DetectLinkRecorder, AFullScheduleIsSentWhole)
{
    const u32 dwHandle = Login();
    std::unique_ptr<TNetDetectTimeList> pFull = Schedule();
    // Eight days of eight segments make 64 Seg elements, enough to push the body over 4096 bytes.
    pFull->nNum = NET_MAX_DETECT_DAY_NUM;
    for (int d = 0; d < NET_MAX_DETECT_DAY_NUM; d++) {
        TNetDetectDayTime &t = pFull->atDayTime[d];
        t.nWeekDay = d + 1;
        t.nSegNum = NET_MAX_DETECT_SEG_NUM;
        for (int i = 0; i < NET_MAX_DETECT_SEG_NUM; i++) {
            // Segments start every three hours and last one hour plus d seconds, so days differ
            // from each other. The last one runs from 75600 to 79207 at most, which stays below
            // 86399 and needs no clamping.
            t.atSeg[i] = {static_cast<u32>(i * 10800), static_cast<u32>(i * 10800 + 3600 + d)};
        }
    }
    ASSERT_EQ(NET_OK, NET_SetPersonDetectTime(dwHandle, 1, *pFull));
    // Confirms that the body really passes the 4 KB mark; a shorter one would leave the larger
    // class untested.
    EXPECT_GT(Body(Only(kPersonTimePath)).size(), 4096u);
    std::unique_ptr<TNetDetectTimeList> pGot(new TNetDetectTimeList);
    memset(pGot.get(), 0, sizeof(*pGot));
    ASSERT_EQ(NET_OK, NET_GetPersonDetectTime(dwHandle, 1, pGot.get()));
    ExpectSameSchedule(*pFull, *pGot);
}

// A linkage with a hundred long-named outputs outgrows the setter's 4 KB class: valid, it goes out whole
// in a larger one.
TEST_F(DetectLinkRecorder, ALinkageBeyondItsClassGoesOutWhole)
{
    const u32 dwHandle = Login();
    std::unique_ptr<TNetDetectLinkMode> pSet = Linkage();
    pSet->nOutNum = 100;
    // The loop fills the whole array; nOutNum says how many entries count.
    for (TNetLinkOut &tOut : pSet->atOut) {
        strcpy(tOut.szId, "7");
        // The last byte is left at the 0 that Linkage() put there, so the name stays terminated.
        // The same holds for szRec and szSnap below.
        memset(tOut.szName, 'x', sizeof(tOut.szName) - 1);
    }
    memset(pSet->szRec, 'r', sizeof(pSet->szRec) - 1);
    memset(pSet->szSnap, 's', sizeof(pSet->szSnap) - 1);
    // What matters is that the buffer sufficed. Whether the recorder accepts such long values is
    // left open, so another return code would pass too.
    EXPECT_NE(ERR_NET_SEND_OUT_MEM, NET_SetPersonDetectLinkMode(dwHandle, 1, *pSet));
    EXPECT_NE(ERR_NET_SEND_OUT_MEM, NET_SetCompareRuleLinkMode(dwHandle, *pSet));
    EXPECT_GT(Body(Only("/nvrcgi/ais/SetPersonDetectLinkMode")).size(), 4096u);
    EXPECT_GT(Body(Only("/nvrcgi/ais/SetRuleLinkMode")).size(), 4096u);
}

TEST_F(DetectLinkRecorder, MalformedAnswersFailTheCall)
{
    const u32 dwHandle = Login();
    struct TCase {
        const char *pszPath;
        std::string strBody;
        int nRet;
    };
    const std::string strDays = "<Time num=\"0\" week=\"Mon\"/>";
    std::string strTen;
    for (int i = 0; i < 10; i++) {
        strTen += strDays;
    }
    // In order: a linkage without PtzList, one whose AlarmSound has just Beep, one without
    // Regular, ten empty days, a list of no days, and a day that announces two segments but has
    // one. Ten days are more than the record holds and are the one case that succeeds.
    const std::vector<TCase> vCases = {
        {"/nvrcgi/ais/GetRuleLinkMode", "<GetRuleLinkModeResp><Regular/></GetRuleLinkModeResp>", ERR_NET_PARSE_FAILED},
        {"/nvrcgi/ais/GetRuleLinkMode",
         "<GetRuleLinkModeResp><Regular/><PtzList/><AlarmSound><Beep>true</Beep></AlarmSound></GetRuleLinkModeResp>",
         ERR_NET_PARSE_FAILED},
        {"/nvrcgi/ais/GetRuleLinkMode", "<GetRuleLinkModeResp><PtzList/></GetRuleLinkModeResp>", ERR_NET_PARSE_FAILED},
        {"/nvrcgi/ais/GetRuleTime", "<GetRuleTimeResp><TimeList num=\"10\">" + strTen + "</TimeList></GetRuleTimeResp>",
         NET_OK},
        {"/nvrcgi/ais/GetRuleTime", "<GetRuleTimeResp><TimeList num=\"0\"/></GetRuleTimeResp>", ERR_NET_PARSE_FAILED},
        {"/nvrcgi/ais/GetRuleTime",
         "<GetRuleTimeResp><TimeList num=\"1\"><Time num=\"2\" week=\"Sat\"><Seg><Beg>01:00:00</Beg>"
         "<End>02:00:00</End></Seg></Time></TimeList></GetRuleTimeResp>",
         ERR_NET_PARSE_FAILED},
    };
    for (const TCase &t : vCases) {
        SCOPED_TRACE(t.strBody);
        Answer(t.pszPath, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + t.strBody + "\n");
        std::unique_ptr<TNetDetectLinkMode> pLink = StaleLinkage(1);
        std::unique_ptr<TNetDetectTimeList> pTime(new TNetDetectTimeList);
        // Zeroed so that nNum has a defined value for the check at the end even if a failing call
        // writes nothing, or the linkage getter is the one called.
        memset(pTime.get(), 0, sizeof(*pTime));
        // The path selects the getter: "GetRuleTime" contains "Time", "GetRuleLinkMode" does not.
        const int nRet = strstr(t.pszPath, "Time") != nullptr ? NET_GetCompareRuleTime(dwHandle, 1, pTime.get())
                                                               : NET_GetCompareRuleLinkMode(dwHandle, pLink.get());
        EXPECT_EQ(t.nRet, nRet);
        // For the ten-day answer this is the check that counts: the getter has to stop at the size
        // of atDayTime instead of taking over the 10.
        EXPECT_LE(pTime->nNum, NET_MAX_DETECT_DAY_NUM);
    }
}

}  // namespace
