// Recording and snapshot plans, advanced record options and holidays through
// NET_ against the demo recorder, which checks each request element by
// element: argument refusals, the schedule on the wire (checked by xmllint),
// round trips through the recorder's state, tables of malformed answers, the
// encoding setting on holiday names (checked by iconv) and the log lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "netsdk.h"
#include "netsdkrecplan.h"
#include "netsdktoolrun.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// The answer builders below put this declaration in front of the bodies they make. It stands apart
// from the inner XML so that a case can still vary the root, as "other root" and "the snapshot
// root" do further down.
const char kPlanXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const char kGetRecPath[] = "/nvrcgi/record/GetChnRecCfg";
const char kSetRecPath[] = "/nvrcgi/record/SetChnRecCfg";
const char kCopyRecPath[] = "/nvrcgi/record/CopyChnRecCfg";
const char kGetSnapPath[] = "/nvrcgi/record/GetChnSnapCfg";
const char kSetSnapPath[] = "/nvrcgi/record/SetChnSnapCfg";
const char kCopySnapPath[] = "/nvrcgi/record/CopyChnSnapCfg";
const char kGetAdvPath[] = "/nvrcgi/record/GetRecSnapAdvCfg";
const char kSetAdvPath[] = "/nvrcgi/record/SetRecSnapAdvCfg";
const char kGetHolPath[] = "/nvrcgi/record/GetHolidayCfg";
const char kSetHolPath[] = "/nvrcgi/record/SetHolidayCfg";
// The tail of a warning line, matched as a substring so that whatever the log puts in front of it
// does not matter, while the newline fixes its end. The text names the record path, yet
// SnapshotPlanRoundTripAndWarning expects the same words after NET_SetChnSnapPlan, so a change to
// this wording touches both tests.
const char kStartEqualsEnd[] = "/nvrcgi/record/SetChnRecCfg start == end\n";

// Drops line breaks and tabs, which lets a request be compared as one string whatever its layout.
// Spaces stay, so those between attributes still count in a comparison. A newline or tab inside a
// value is lost as well, which makes this unfit for checking such values.
std::string Flat(const std::string &str)
{
    std::string strOut;
    for (char c : str) {
        if (c != '\n' && c != '\t') {
            strOut += c;
        }
    }
    return strOut;
}

// What xmllint finds at an XPath of a logged request.
std::string XPath(const nlohmann::json &tReq, const std::string &strPath)
{
    // The path is placed between single quotes in the command, so string literals in an XPath must
    // use double quotes, as the callers' concat(…, " ", …) do. Error output is thrown away: a
    // malformed path or body shows up as an empty result and so as a failed comparison, not as a
    // message.
    std::string strOut = RunWithInput("xmllint --xpath '" + strPath + "' - 2>/dev/null", LoggedBody(tReq));
    // xmllint ends its output with a line break. Just one is taken off, so a value that itself
    // ends in a newline keeps its own.
    if (!strOut.empty() && strOut.back() == '\n') {
        strOut.pop_back();
    }
    return strOut;
}

// The warnings (level 4) of the SDK's module written to standard output too.
void ShowWarnings()
{
    TDebugLogModule *pt = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    // Standard output gets exactly level 4, whereas the record level is only raised to 4 and a
    // higher one is left alone. This function does not restore the earlier levels, so the setting
    // outlasts the call that needed it.
    pt->nStdoutLevel = 4;
    pt->nRecordLevel = pt->nRecordLevel > 4 ? pt->nRecordLevel : 4;
}

// Moves on by one character after a hit, so overlapping hits count too: "aa" is found twice in
// "aaa". The needle must not be empty, since an empty one matches at each position and once more
// at the end.
size_t Count(const std::string &strText, const std::string &strNeedle)
{
    size_t n = 0;
    for (size_t at = strText.find(strNeedle); at != std::string::npos; at = strText.find(strNeedle, at + 1)) {
        n++;
    }
    return n;
}

// A week of the same one section on each day, Monday to Sunday and the holiday entry.
void FillWeek(TNetPlanDay *atDay, u32 dwStart, u32 dwEnd)
{
    // Writes the first section of each day and leaves the others as they were, so the caller
    // should pass a zeroed record if it later compares whole days with memcmp. atDay must have
    // room for NET_PLAN_DAY_NUM entries. Times are seconds since midnight: 3600 and 7200 go out as
    // 01:00:00 and 02:00:00.
    for (int d = 0; d < NET_PLAN_DAY_NUM; d++) {
        // The array index doubles as the week code: Monday is 0, Tuesday 1, and the holiday entry
        // comes last at 7.
        atDay[d].eWeekDay = static_cast<u32>(d);
        atDay[d].wSegNum = 1;
        atDay[d].atSeg[0] = {dwStart, dwEnd};
    }
}

// The index attribute is fixed at 1, even where a caller strings ten of these together. The
// ten-section case still expects the eighth one in atSeg[7], so the read is held to go by the
// order in the document and not by this number.
std::string Seg(const char *pszBeg, const char *pszEnd)
{
    return std::string("<Seg index=\"1\"><Beg>") + pszBeg + "</Beg><End>" + pszEnd + "</End></Seg>";
}

// The Cfg id of 4 is the channel the table test asks for with RecPlan(4), and is what it then
// expects back in nChnId. The inner text follows unchecked, so a case can leave out or damage
// whatever it likes below Cfg.
std::string RecAnswer(const std::string &strCfgInner)
{
    return std::string(kPlanXmlHead) + "<GetChnRecCfgReqResp><CfgList num=\"1\"><Cfg id=\"4\">" + strCfgInner +
           "</Cfg></CfgList></GetChnRecCfgReqResp>";
}

// The opt list offers the main and the third stream but not the second, so the expected mask has a
// gap: NET_RECSTREAM_MAIN | NET_RECSTREAM_THIRD. The element's own text picks the third stream,
// which keeps the chosen stream and the offer distinguishable.
const char kModeAndStream[] = "<Mode>start</Mode><Stream opt=\"main_pri,3rd_pri\">3rd_pri</Stream>";

// The announced count and the real number of entries are separate arguments so that they can
// disagree. Days(3, 2, x) writes num="3" over two entries, which the SDK must refuse, while
// Days(0, 1, x) hides one entry behind a count of zero.
std::string Days(int nNum, int nTimes, const std::string &strTime)
{
    std::string str = "<TimeList num=\"" + std::to_string(nNum) + "\">";
    for (int i = 0; i < nTimes; i++) {
        str += strTime;
    }
    return str + "</TimeList>";
}

std::string AdvAnswer(const std::string &strInner)
{
    return std::string(kPlanXmlHead) + "<GetRecSnapAdvCfgResp>" + strInner + "</GetRecSnapAdvCfgResp>";
}

// Holds the elements an advanced-options answer cannot do without: the table below drops
// PicCoverPolicy, RecDelay or DownloadSpeed in turn and expects a parse failure. The speed offer
// has 256KB buried in "x256KBx", and the current speed, 512KB, is not on offer, so the mask and
// the chosen speed must be read independently.
const char kAdvHead[] = "<RecCoverPolicy>stop</RecCoverPolicy><PicCoverPolicy>cover</PicCoverPolicy>"
                        "<PreRecTime min=\"0\" max=\"30\">4</PreRecTime><RecDelay min=\"10\" max=\"300\">20</RecDelay>"
                        "<DownloadSpeed opt=\"x256KBx,1024KB\">512KB</DownloadSpeed>";

// The two type arguments are raw attribute text with their leading space, such as '
// type="byweek"', and an empty string leaves the attribute out altogether. The start has no
// WeekDay and the end has no Year, which lets HolidayAnswersTable check that a missing date part
// reads as 0.
std::string HolidayCfg(int nId, const char *pszStartType, const char *pszEndType, const std::string &strName = "Day")
{
    return "<Cfg id=\"" + std::to_string(nId) + "\"><Enable>true</Enable><Name>" + strName + "</Name><StartTime" +
           pszStartType + "><Year>2024</Year><Month>5</Month><Day>1</Day></StartTime><EndTime" + pszEndType +
           "><Month>5</Month><Day>3</Day><WeekDay>6</WeekDay></EndTime></Cfg>";
}

std::string HolidayAnswer(const std::string &strList)
{
    return std::string(kPlanXmlHead) + "<GetHolidayCfgResp>" + strList + "</GetHolidayCfgResp>";
}

class RecPlanRecorder : public CSdkCallSuite {
protected:
    static std::unique_ptr<TNetChnRecPlan> RecPlan(s32 nChnId)
    {
        // The parentheses matter: they value-initialise the record, so its fields start at zero.
        // The tests rely on this when they compare whole plans with memcmp, where leftover bytes
        // in unused sections would make equal plans look different.
        std::unique_ptr<TNetChnRecPlan> pt(new TNetChnRecPlan());
        pt->nChnId = nChnId;
        return pt;
    }
};

// ---- arguments --------------------------------------------------------------------------------------

TEST_F(RecPlanRecorder, RefusedArgumentsSendNothing)
{
    const u32 dwHandle = Login();
    // Login happens first and the log is cleared after it, so the requests that opened the session
    // cannot spoil the check for an empty log further down.
    ASSERT_TRUE(s_pRec->ClearLog());
    testing::internal::CaptureStdout();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnRecPlan(dwHandle, nullptr));
    // The temporary unique_ptr lives until the end of the full expression, so the raw pointer
    // stays valid for the length of the call. Channel 0 is refused because channel numbers start
    // at 1.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnRecPlan(dwHandle, RecPlan(0).get()));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetRecAdvanceOption(dwHandle, nullptr));
    const std::string strLog = testing::internal::GetCapturedStdout();
    const std::string strH = std::to_string(dwHandle);
    // Both refused calls, the null pointer and channel 0, still write their "begin" line, hence
    // two. The missing "end" checked below shows that a refusal on the arguments returns before
    // the closing log line, unlike a parse failure, which does log its end.
    EXPECT_EQ(2u, Count(strLog, "[NET_GetChnRecPlan] begin, dwHandle=" + strH + "\n"));
    EXPECT_EQ(1u, Count(strLog, "[NET_GetRecAdvanceOption] begin, dwHandle=" + strH + "\n"));
    EXPECT_THAT(strLog, Not(HasSubstr("] end")));

    TNetChnSnapPlan tSnap = {};
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnSnapPlan(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetChnSnapPlan(dwHandle, &tSnap));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetChnSnapPlan(dwHandle, tSnap));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetChnRecPlan(dwHandle, *RecPlan(-1)));
    TNetCopyChnPlan tCopy = {};
    // The source is valid here while the count is still zero from the initialiser, so the refusal
    // can only come from the missing destinations. The later case turns this round, with a count
    // of 1 and source channel 0, to pin the check on the source.
    tCopy.nSrcChnId = 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CopyChnRecPlan(dwHandle, tCopy));  // no destination
    tCopy.nDstNum = -3;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CopyChnSnapPlan(dwHandle, tCopy));
    tCopy.nSrcChnId = 0;
    tCopy.nDstNum = 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CopyChnRecPlan(dwHandle, tCopy));
    std::unique_ptr<TNetHolidayCfg> ptHol(new TNetHolidayCfg());
    // These values stand on both sides of the accepted range of 1 to 12: zero and a negative
    // below, 13 just past the top and 1000 far beyond. An unchecked count would make the SDK read
    // past the holiday array.
    for (s32 nNum : {0, -1, 13, 1000}) {
        ptHol->nNum = nNum;
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetHolidayCfg(dwHandle, *ptHol)) << nNum;
    }
    // One check covers the refusals above together. It must stay behind the last of them, or a
    // request sent by a later call would go unnoticed.
    EXPECT_TRUE(s_pRec->Requests().empty());

    // an unknown session after a good argument check
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetChnRecPlan(dwHandle + 1000, RecPlan(1).get()));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetHolidayCfg(dwHandle + 1000, ptHol.get()));
}

// ---- the schedule on the wire -------------------------------------------------------------------------

TEST_F(RecPlanRecorder, ScheduleWrittenAndReadBack)
{
    const u32 dwHandle = Login();
    std::unique_ptr<TNetChnRecPlan> pt = RecPlan(2);
    FillWeek(pt->atDayPlan, 3600, 7200);
    pt->eRecMode = 3;  // no mode word: the element stays out and the recorder keeps its mode
    pt->eStreamType = NET_RECSTREAM_ASSIST;
    // More stream bits than the recorder offers, to show that the mask is not sent: the request
    // has no opt attribute and the read below returns 7, the recorder's own offer.
    pt->dwStreamMask = 0xFF;
    // A flag is true for any non-zero value. This 7 goes out as the word "true" and reads back as
    // 1, so the caller's original number is not preserved.
    pt->bRecAud = 7;
    pt->nOverTime = -5;
    // Monday: the first of two sections is empty, the second the whole day
    pt->atDayPlan[0].wSegNum = 2;
    // Start equals end, so the section is left out of the request and causes the one warning
    // counted below. The second section keeps index 2 from its place in the record, while the
    // day's num falls to 1 because it counts the sections really sent.
    pt->atDayPlan[0].atSeg[0] = {600, 600};
    pt->atDayPlan[0].atSeg[1] = {0, NET_PLAN_DAY_END};
    // Tuesday: nothing; Sunday: more sections announced than the day holds
    pt->atDayPlan[1].wSegNum = 0;
    // The count of 40 is cut to the 8 sections a day can hold. The loop below fills those 8 with
    // distinct times, s * 100 to s * 100 + 50, none of them empty, so none is dropped and the last
    // one runs from 700 to 750.
    pt->atDayPlan[6].wSegNum = 40;
    for (int s = 0; s < NET_PLAN_SEG_NUM; s++) {
        pt->atDayPlan[6].atSeg[s] = {static_cast<u32>(s * 100), static_cast<u32>(s * 100 + 50)};
    }

    ASSERT_TRUE(s_pRec->ClearLog());
    // Without this the warning might not reach standard output. It has to come before the set call
    // whose output is captured.
    ShowWarnings();
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_SetChnRecPlan(dwHandle, *pt));
    const std::string strLog = testing::internal::GetCapturedStdout();
    // Exactly one, for Monday's empty section. Tuesday has a count of zero and so has no section
    // to warn about. The next check shows that the set call, unlike the get call, writes no begin
    // or end line.
    EXPECT_EQ(1u, Count(strLog, kStartEqualsEnd));
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_SetChnRecPlan]")));

    const nlohmann::json tReq = Only(kSetRecPath);
    EXPECT_TRUE(WellFormed(Body(tReq)));
    EXPECT_EQ("1", XPath(tReq, "string(//SetChnRecCfgReq/CfgList/@num)"));
    EXPECT_EQ("2", XPath(tReq, "string(//CfgList/Cfg/@id)"));
    // Mode 3 has no word in the SDK's table. Leaving the element out is what lets the recorder
    // keep its earlier mode, which the read-back further down confirms as NET_RECMODE_AUTO.
    EXPECT_EQ("0", XPath(tReq, "count(//Mode)"));
    EXPECT_EQ("2nd_pri", XPath(tReq, "string(//Cfg/Stream)"));
    EXPECT_EQ("true", XPath(tReq, "string(//Cfg/RecAud)"));
    EXPECT_EQ("-5", XPath(tReq, "string(//Cfg/OverTime)"));
    EXPECT_EQ("8", XPath(tReq, "string(//TimeList/@num)"));
    // Compared with @num as well as on its own, because a reader that trusts the announced count
    // would fail on a list that is too short. Tuesday is part of the eight although it has no
    // sections.
    EXPECT_EQ("8", XPath(tReq, "count(//TimeList/Time)"));
    EXPECT_EQ("Mon 1", XPath(tReq, "concat(//Time[1]/@week, \" \", //Time[1]/@num)"));
    EXPECT_EQ("2", XPath(tReq, "string(//Time[1]/Seg/@index)"));
    EXPECT_EQ("00:00:00 23:59:59", XPath(tReq, "concat(//Time[1]/Seg/Beg, \" \", //Time[1]/Seg/End)"));
    EXPECT_EQ("Tues 0 0", XPath(tReq, "concat(//Time[2]/@week, \" \", //Time[2]/@num, \" \", count(//Time[2]/Seg))"));
    EXPECT_EQ("Holiday", XPath(tReq, "string(//Time[8]/@week)"));
    EXPECT_EQ("8 8", XPath(tReq, "concat(//Time[7]/@num, \" \", count(//Time[7]/Seg))"));
    EXPECT_EQ("01:00:00 02:00:00", XPath(tReq, "concat(//Time[3]/Seg/Beg, \" \", //Time[3]/Seg/End)"));
    // Limits, offers and support flags are attributes the recorder sends and the SDK reads. A set
    // request must carry the plain values without them.
    EXPECT_EQ("0", XPath(tReq, "count(//@min | //@max | //@opt | //@support)"));
    // Sections follow the element order the recorder checks; attributes stand as week, then num.
    EXPECT_THAT(Flat(Request(tReq)), HasSubstr("<Time week=\"Mon\" num=\"1\"><Seg index=\"2\"><Beg>00:00:00</Beg>"
                                               "<End>23:59:59</End></Seg></Time>"));

    std::unique_ptr<TNetChnRecPlan> ptBack = RecPlan(2);
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetChnRecPlan(dwHandle, ptBack.get()));
    const std::string strGetLog = testing::internal::GetCapturedStdout();
    EXPECT_THAT(strGetLog, HasSubstr("[NET_GetChnRecPlan] begin, dwHandle=" + std::to_string(dwHandle) + "\n"));
    EXPECT_THAT(strGetLog, HasSubstr("[NET_GetChnRecPlan] end, nRet=0\n"));
    // One channel is asked for by giving it as both the start and the end of the range.
    EXPECT_EQ("<GetChnRecCfgReq><ChnIDStart>2</ChnIDStart><ChnIDEnd>2</ChnIDEnd></GetChnRecCfgReq>",
              Flat(Request(Only(kGetRecPath))));
    EXPECT_EQ(2, ptBack->nChnId);
    EXPECT_EQ(static_cast<u32>(NET_RECMODE_AUTO), ptBack->eRecMode);  // kept from before
    EXPECT_EQ(static_cast<u32>(NET_RECSTREAM_ASSIST), ptBack->eStreamType);
    EXPECT_EQ(7u, ptBack->dwStreamMask);
    EXPECT_EQ(1u, ptBack->bRecAud);
    EXPECT_EQ(-5, ptBack->nOverTime);
    // Monday was sent with a single section of index 2, and it comes back in atSeg[0]. A plan with
    // an empty section in the middle therefore does not read back in the same slots.
    EXPECT_EQ(1, ptBack->atDayPlan[0].wSegNum);
    EXPECT_EQ(0u, ptBack->atDayPlan[0].atSeg[0].dwStart);
    EXPECT_EQ(static_cast<u32>(NET_PLAN_DAY_END), ptBack->atDayPlan[0].atSeg[0].dwEnd);
    EXPECT_EQ(0, ptBack->atDayPlan[1].wSegNum);
    EXPECT_EQ(static_cast<u32>(NET_PLAN_TUES), ptBack->atDayPlan[1].eWeekDay);
    EXPECT_EQ(8, ptBack->atDayPlan[6].wSegNum);
    EXPECT_EQ(750u, ptBack->atDayPlan[6].atSeg[7].dwEnd);
    EXPECT_EQ(static_cast<u32>(NET_PLAN_HOLIDAY), ptBack->atDayPlan[7].eWeekDay);
    // Wednesday to Saturday and the holiday entry still hold the section from FillWeek. Sunday,
    // index 6, is skipped because it was given its own sections and is checked above.
    for (int d = 2; d < NET_PLAN_DAY_NUM; d++) {
        if (d != 6) {
            EXPECT_EQ(3600u, ptBack->atDayPlan[d].atSeg[0].dwStart) << d;
            EXPECT_EQ(7200u, ptBack->atDayPlan[d].atSeg[0].dwEnd) << d;
        }
    }
}

TEST_F(RecPlanRecorder, SnapshotPlanRoundTripAndWarning)
{
    const u32 dwHandle = Login();
    TNetChnSnapPlan tPlan = {};
    tPlan.nChnId = 5;
    tPlan.eSnapMode = NET_SNAPMODE_STOP;
    tPlan.nAlarmInterval = 9;
    tPlan.nTimerInterval = 300;
    tPlan.nAlarmIntervalMax = 99999;  // never sent
    FillWeek(tPlan.atDayPlan, 0, NET_PLAN_DAY_END);
    tPlan.atDayPlan[4].wSegNum = 3;
    tPlan.atDayPlan[4].atSeg[0] = {100, 200};
    // An empty section between two good ones. The survivors go out with indexes 1 and 3, so the
    // gap stays visible on the wire, and read back as two sections in the first two slots.
    tPlan.atDayPlan[4].atSeg[1] = {300, 300};
    // 86399 seconds is 23 * 3600 + 59 * 60 + 59, so it goes out as 23:59:59, the same clock text
    // that NET_PLAN_DAY_END gives. The read cannot tell the two apart and returns
    // NET_PLAN_DAY_END.
    tPlan.atDayPlan[4].atSeg[2] = {400, 86399};
    ASSERT_TRUE(s_pRec->ClearLog());
    ShowWarnings();
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_SetChnSnapPlan(dwHandle, tPlan));
    EXPECT_EQ(1u, Count(testing::internal::GetCapturedStdout(), kStartEqualsEnd));
    const nlohmann::json tReq = Only(kSetSnapPath);
    EXPECT_EQ("stop", XPath(tReq, "string(//Cfg/SnapMode)"));
    EXPECT_EQ("9 300", XPath(tReq, "concat(//SnapInterval/Alarm, \" \", //SnapInterval/Timer)"));
    EXPECT_EQ("1 3", XPath(tReq, "concat(//Time[5]/Seg[1]/@index, \" \", //Time[5]/Seg[2]/@index)"));
    EXPECT_EQ("0", XPath(tReq, "count(//@min | //@max | //@support)"));

    TNetChnSnapPlan tBack = {};
    tBack.nChnId = 5;
    ASSERT_EQ(NET_OK, NET_GetChnSnapPlan(dwHandle, &tBack));
    EXPECT_EQ(static_cast<u32>(NET_SNAPMODE_STOP), tBack.eSnapMode);
    EXPECT_EQ(9, tBack.nAlarmInterval);
    EXPECT_EQ(1, tBack.nAlarmIntervalMin);
    // The recorder's own limit, not the 99999 the caller put in the record before the set call.
    EXPECT_EQ(60, tBack.nAlarmIntervalMax);
    EXPECT_EQ(1u, tBack.bTimerSupport);
    EXPECT_EQ(300, tBack.nTimerInterval);
    EXPECT_EQ(86400, tBack.nTimerIntervalMax);
    // an end of 23:59:59 sent by the caller reads back as the end of the day
    EXPECT_EQ(2, tBack.atDayPlan[4].wSegNum);
    EXPECT_EQ(static_cast<u32>(NET_PLAN_DAY_END), tBack.atDayPlan[4].atSeg[1].dwEnd);
    // Holds byte for byte because both records began zeroed and Monday's one section, midnight to
    // NET_PLAN_DAY_END, survives the trip unchanged.
    EXPECT_EQ(0, memcmp(&tPlan.atDayPlan[0], &tBack.atDayPlan[0], sizeof(TNetPlanDay)));

    // a mode outside the table leaves the element out; an interval outside the recorder's limits is refused
    tPlan.eSnapMode = 4;
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(NET_OK, NET_SetChnSnapPlan(dwHandle, tPlan));
    EXPECT_EQ("0", XPath(Only(kSetSnapPath), "count(//SnapMode)"));
    // One past the maximum of 60 that was read above. The SDK sends it without a check of its own
    // and hands back the recorder's refusal, 201. The interval is set back to 9 afterwards so that
    // the next refusal can only be due to the week code.
    tPlan.nAlarmInterval = 61;
    EXPECT_EQ(201, NET_SetChnSnapPlan(dwHandle, tPlan));
    // a day whose code has no week name goes with an empty one (which this recorder refuses)
    tPlan.nAlarmInterval = 9;
    tPlan.atDayPlan[3].eWeekDay = 8;
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(201, NET_SetChnSnapPlan(dwHandle, tPlan));
    // XPath counts from 1, so Time[4] is atDayPlan[3]. The code 8 lies one past the holiday entry,
    // the last code with a name.
    EXPECT_EQ("1", XPath(Only(kSetSnapPath), "count(//Time[4][@week=\"\"])"));
}

// ---- copies --------------------------------------------------------------------------------------

TEST_F(RecPlanRecorder, CopiesCarryTheDestinations)
{
    const u32 dwHandle = Login();
    std::unique_ptr<TNetChnRecPlan> pt = RecPlan(1);
    FillWeek(pt->atDayPlan, 1800, 3600);
    // Stop differs from the mode NET_RECMODE_AUTO that channel 9 is found in below, so a channel
    // that did receive the copy can be told from one that did not.
    pt->eRecMode = NET_RECMODE_STOP;
    pt->eStreamType = NET_RECSTREAM_MAIN;
    ASSERT_EQ(NET_OK, NET_SetChnRecPlan(dwHandle, *pt));

    TNetCopyChnPlan tCopy = {};
    tCopy.nSrcChnId = 1;
    tCopy.nDstNum = 3;
    tCopy.anDstChnId[0] = 3;
    tCopy.anDstChnId[1] = 4;
    tCopy.anDstChnId[2] = 16;
    tCopy.anDstChnId[3] = 9;  // past the count: not sent
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_CopyChnRecPlan(dwHandle, tCopy));
    EXPECT_EQ("<CopyChnRecCfgReq><NvrChnID>1</NvrChnID><CopyDstList num=\"3\"><ID>3</ID><ID>4</ID><ID>16</ID>"
              "</CopyDstList></CopyChnRecCfgReq>",
              Flat(Request(Only(kCopyRecPath))));
    for (s32 nChn : {3, 4, 16}) {
        std::unique_ptr<TNetChnRecPlan> ptBack = RecPlan(nChn);
        ASSERT_EQ(NET_OK, NET_GetChnRecPlan(dwHandle, ptBack.get()));
        EXPECT_EQ(nChn, ptBack->nChnId);
        EXPECT_EQ(static_cast<u32>(NET_RECMODE_STOP), ptBack->eRecMode);
        // The whole week is compared as raw bytes, which works because both records come zeroed
        // from RecPlan and FillWeek sets just the first section of each day.
        EXPECT_EQ(0, memcmp(pt->atDayPlan, ptBack->atDayPlan, sizeof(pt->atDayPlan))) << nChn;
    }
    // Channel 9 stood in the fourth slot with a count of three. Its mode is unchanged, which shows
    // on the recorder's side that the slot past the count had no effect.
    std::unique_ptr<TNetChnRecPlan> ptNine = RecPlan(9);
    ASSERT_EQ(NET_OK, NET_GetChnRecPlan(dwHandle, ptNine.get()));
    EXPECT_EQ(static_cast<u32>(NET_RECMODE_AUTO), ptNine->eRecMode);

    // more destinations than the record holds: 256 go; the snapshot copy differs in its root alone
    tCopy.nDstNum = 300;
    for (int i = 0; i < NET_MAX_COPY_CHN_NUM; i++) {
        tCopy.anDstChnId[i] = i + 1;
    }
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(201, NET_CopyChnSnapPlan(dwHandle, tCopy));  // channels past 16 are unknown to this recorder
    const nlohmann::json tReq = Only(kCopySnapPath);
    EXPECT_EQ("256 256 256", XPath(tReq, "concat(//CopyChnSnapCfgReq/CopyDstList/@num, \" \", count(//ID), \" \", "
                                         "//ID[last()])"));
}

// ---- malformed plan answers ----------------------------------------------------------------------

TEST_F(RecPlanRecorder, PlanAnswersTable)
{
    const u32 dwHandle = Login();
    const std::string strWholeDay = "<Time week=\"Wed\" num=\"1\">" + Seg("00:00:00", "23:59:59") + "</Time>";
    std::string strTenSegs = "<Time week=\"Holiday\" num=\"10\">";
    for (int i = 0; i < 10; i++) {
        // Building the hour as "0" plus the digit gives a valid clock text only while i is below
        // 10. The sections run from 00:00:00 to 09:30:00, so the start hour tells which section
        // was read.
        strTenSegs += Seg(("0" + std::to_string(i) + ":00:00").c_str(), ("0" + std::to_string(i) + ":30:00").c_str());
    }
    strTenSegs += "</Time>";
    // The cases show where the read is lenient and where it is strict. Extra days or sections are
    // cut to eight, and an unknown or missing week name reads as Monday. A missing element, a
    // count larger than what is there, or a clock text not in full HH:MM:SS form fails the whole
    // call.
    struct TCase {
        const char *pszName;
        std::string strBody;
        int nRet;
        int nDays;      // wSegNum of the first day (-1: not checked)
        u32 dwWeekDay;  // of the first day
    } atCase[] = {
        {"nine days announced", RecAnswer(kModeAndStream + Days(9, 9, strWholeDay)), NET_OK, 1, NET_PLAN_WED},
        {"ten sections", RecAnswer(kModeAndStream + Days(1, 1, strTenSegs)), NET_OK, 8, NET_PLAN_HOLIDAY},
        {"week name in lower case",
         RecAnswer(kModeAndStream + Days(1, 1, "<Time week=\"holiday\" num=\"0\"/>")), NET_OK, 0, NET_PLAN_MON},
        {"no week", RecAnswer(kModeAndStream + Days(1, 1, "<Time num=\"0\"/>")), NET_OK, 0, NET_PLAN_MON},
        {"count 0 without Time", RecAnswer(kModeAndStream + Days(0, 0, "")), ERR_NET_PARSE_FAILED, -1, 0},
        {"clock without seconds",
         RecAnswer(kModeAndStream + Days(1, 1, "<Time week=\"Mon\" num=\"1\">" + Seg("10:00", "11:00:00") + "</Time>")),
         ERR_NET_PARSE_FAILED, -1, 0},
        {"empty End",
         RecAnswer(kModeAndStream + Days(1, 1, "<Time week=\"Mon\" num=\"1\">" + Seg("10:00:00", "") + "</Time>")),
         ERR_NET_PARSE_FAILED, -1, 0},
        {"fewer sections than announced",
         RecAnswer(kModeAndStream + Days(1, 1, "<Time week=\"Mon\" num=\"2\">" + Seg("01:00:00", "02:00:00") + "</Time>")),
         ERR_NET_PARSE_FAILED, -1, 0},
        {"sections announced, none there", RecAnswer(kModeAndStream + Days(1, 1, "<Time week=\"Mon\" num=\"1\"/>")),
         ERR_NET_PARSE_FAILED, -1, 0},
        {"fewer days than announced", RecAnswer(kModeAndStream + Days(3, 2, strWholeDay)), ERR_NET_PARSE_FAILED, -1, 0},
        {"Time without num", RecAnswer(kModeAndStream + Days(1, 1, "<Time week=\"Mon\"/>")), ERR_NET_PARSE_FAILED, -1, 0},
        {"TimeList without num", RecAnswer(kModeAndStream + std::string("<TimeList>") + strWholeDay + "</TimeList>"),
         ERR_NET_PARSE_FAILED, -1, 0},
        {"no TimeList", RecAnswer(kModeAndStream), ERR_NET_PARSE_FAILED, -1, 0},
        {"no Mode", RecAnswer("<Stream>main_pri</Stream>" + Days(1, 1, strWholeDay)), ERR_NET_PARSE_FAILED, -1, 0},
        {"no Stream", RecAnswer("<Mode>auto</Mode>" + Days(1, 1, strWholeDay)), ERR_NET_PARSE_FAILED, -1, 0},
        {"no Cfg", std::string(kPlanXmlHead) + "<GetChnRecCfgReqResp><CfgList num=\"1\"/></GetChnRecCfgReqResp>",
         ERR_NET_PARSE_FAILED, -1, 0},
        {"the snapshot root", std::string(kPlanXmlHead) + "<GetChnRecCfgResp/>", ERR_NET_PARSE_FAILED, -1, 0},
        {"not XML", "GetChnRecCfgReqResp <Cfg", ERR_NET_PARSE_FAILED, -1, 0},
    };
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.pszName);
        Answer(kGetRecPath, t.strBody, "GetChnRecCfgReq");
        std::unique_ptr<TNetChnRecPlan> pt = RecPlan(4);
        // Filled with a non-zero pattern, so a day that the answer does not cover must have been
        // cleared by the read for its section count to come out as 0.
        memset(pt->atDayPlan, 0x5A, sizeof(pt->atDayPlan));
        ASSERT_EQ(t.nRet, NET_GetChnRecPlan(dwHandle, pt.get()));
        // On a failure just the return code is checked, so the test promises nothing about what
        // the record then holds.
        if (t.nRet != NET_OK) {
            continue;
        }
        EXPECT_EQ(4, pt->nChnId);
        EXPECT_EQ(static_cast<u32>(NET_RECMODE_START), pt->eRecMode);
        EXPECT_EQ(static_cast<u32>(NET_RECSTREAM_THIRD), pt->eStreamType);
        EXPECT_EQ(static_cast<u32>(NET_RECSTREAM_MAIN | NET_RECSTREAM_THIRD), pt->dwStreamMask);
        EXPECT_EQ(t.nDays, pt->atDayPlan[0].wSegNum);
        EXPECT_EQ(t.dwWeekDay, pt->atDayPlan[0].eWeekDay);
        // eight of the nine days read; past a smaller count the days stay cleared
        EXPECT_EQ(strcmp(t.pszName, "nine days announced") == 0 ? 1 : 0, pt->atDayPlan[NET_PLAN_DAY_NUM - 1].wSegNum);
    }
    // the ten-section day reads its first eight; a Cfg without id reads channel 0
    Answer(kGetRecPath, RecAnswer(kModeAndStream + Days(1, 1, strTenSegs)), "GetChnRecCfgReq");
    std::unique_ptr<TNetChnRecPlan> pt = RecPlan(4);
    ASSERT_EQ(NET_OK, NET_GetChnRecPlan(dwHandle, pt.get()));
    // The eighth section starts at 07:00:00, which is 7 * 3600 = 25200 seconds. It also shows that
    // sections nine and ten were dropped from the end and not from the front.
    EXPECT_EQ(7u * 3600, pt->atDayPlan[0].atSeg[7].dwStart);
    // A count of 0 is accepted as long as one Time element exists, and that element may lack its
    // week and num because its contents are not needed. Without the element the same count fails,
    // as the case "count 0 without Time" shows.
    Answer(kGetRecPath, std::string(kPlanXmlHead) + "<GetChnRecCfgReqResp><CfgList num=\"1\"><Cfg>" + kModeAndStream +
                            Days(0, 1, "<Time/>") + "</Cfg></CfgList></GetChnRecCfgReqResp>",
           "GetChnRecCfgReq");
    ASSERT_EQ(NET_OK, NET_GetChnRecPlan(dwHandle, pt.get()));
    // The record asked for channel 4, so the missing id has overwritten the caller's number with
    // 0. Reusing this record for another call would then be refused as channel 0.
    EXPECT_EQ(0, pt->nChnId);

    // snapshot plans: Alarm and Timer are required, their limits are not
    const std::string strSnapDays = Days(1, 1, strWholeDay);
    struct {
        const char *pszInterval;
        int nRet;
    } atSnap[] = {
        {"<SnapInterval><Alarm>3</Alarm><Timer>4</Timer></SnapInterval>", NET_OK},
        {"<SnapInterval><Alarm>3</Alarm></SnapInterval>", ERR_NET_PARSE_FAILED},
        {"<SnapInterval><Timer>4</Timer></SnapInterval>", ERR_NET_PARSE_FAILED},
        {"", ERR_NET_PARSE_FAILED},
    };
    for (const auto &t : atSnap) {
        SCOPED_TRACE(t.pszInterval);
        Answer(kGetSnapPath, std::string(kPlanXmlHead) + "<GetChnSnapCfgResp><CfgList num=\"1\"><Cfg id=\"2\">"
                                 "<SnapMode>other</SnapMode>" + t.pszInterval + strSnapDays +
                                 "</Cfg></CfgList></GetChnSnapCfgResp>",
               "GetChnSnapCfgReq");
        TNetChnSnapPlan tSnap = {};
        tSnap.nChnId = 2;
        // Set beforehand so that the 0 expected below proves the read cleared it, since the answer
        // has no support attribute on Timer.
        tSnap.bTimerSupport = 1;
        ASSERT_EQ(t.nRet, NET_GetChnSnapPlan(dwHandle, &tSnap));
        if (t.nRet == NET_OK) {
            // "other" is not a mode word, and it reads as 0 without failing the call. The element
            // has to be there, but its text need not be known.
            EXPECT_EQ(0u, tSnap.eSnapMode);
            EXPECT_EQ(0u, tSnap.bTimerSupport);
            EXPECT_EQ(0, tSnap.nAlarmIntervalMin);
            EXPECT_EQ(3, tSnap.nAlarmInterval);
            EXPECT_EQ(4, tSnap.nTimerInterval);
        }
    }
}

// ---- advanced options ----------------------------------------------------------------------------

TEST_F(RecPlanRecorder, AdvanceOptionsWrittenAndRead)
{
    const u32 dwHandle = Login();
    TNetRecAdvanceOption tOpt = {};
    // Another non-zero flag: 5 goes out as "stop" and comes back as 1. The picture policy stays 0
    // from the initialiser and goes out as "cover".
    tOpt.dwRecCoverPolicy = 5;
    tOpt.nPreRecTime = 7;
    tOpt.nPreRecTimeMax = 1000;  // read only: never sent
    tOpt.nRecDelay = 40;
    // No speed word belongs to 3, so DownloadSpeed is left out of the request and the recorder
    // keeps the 1024KB it had.
    tOpt.eDownloadSpeed = 3;
    tOpt.bStartAnr = 1;
    tOpt.bOverTimeRecord = 1;
    tOpt.nOverRecTime = 45;
    // Not among the elements of the expected request. The read gives the recorder's own 10, so
    // setting this field has no effect.
    tOpt.nFreeRecTime = 99;
    tOpt.nSmallVideoPreTime = 2;
    tOpt.nSmallVideoOverTime = 20;
    tOpt.nNoRecDays = 12;
    tOpt.nNoRecCheckHour = 23;
    tOpt.nNoRecCheckMin = 15;
    tOpt.nNoRecCheckSec = 30;
    ASSERT_TRUE(s_pRec->ClearLog());
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_SetRecAdvanceOption(dwHandle, tOpt));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), Not(HasSubstr("NET_SetRecAdvanceOption")));
    const nlohmann::json tReq = Only(kSetAdvPath);
    EXPECT_TRUE(WellFormed(Body(tReq)));
    // The full text is compared, which pins the order of the elements as well as their values.
    // Neither DownloadSpeed nor a free recording time appears, and no limit attribute is sent.
    EXPECT_EQ("<SetRecSnapAdvCfgReq><RecCoverPolicy>stop</RecCoverPolicy><PicCoverPolicy>cover</PicCoverPolicy>"
              "<PreRecTime>7</PreRecTime><RecDelay>40</RecDelay><StartAnr>true</StartAnr>"
              "<OverTimeRecord><Enable>true</Enable><OverRecTime>45</OverRecTime></OverTimeRecord>"
              "<SmallVideoPreTime>2</SmallVideoPreTime><SmallVideoOverTime>20</SmallVideoOverTime>"
              "<NoRecCheckParam><NoRecDays>12</NoRecDays><Hour>23</Hour><Min>15</Min><Sec>30</Sec></NoRecCheckParam>"
              "</SetRecSnapAdvCfgReq>",
              Flat(Request(tReq)));

    TNetRecAdvanceOption tBack;
    // The pattern makes a field that the read fails to write stand out, where a zeroed record
    // could hide it behind an expected 0.
    memset(&tBack, 0x5A, sizeof(tBack));
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetRecAdvanceOption(dwHandle, &tBack));
    const std::string strLog = testing::internal::GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_GetRecAdvanceOption] begin, dwHandle=" + std::to_string(dwHandle) + "\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetRecAdvanceOption] end, nRet=0\n"));
    EXPECT_EQ("", Request(Only(kGetAdvPath)));  // the envelope alone
    EXPECT_EQ(1u, tBack.dwRecCoverPolicy);
    EXPECT_EQ(0u, tBack.dwPicCoverPolicy);
    EXPECT_EQ(7, tBack.nPreRecTime);
    EXPECT_EQ(30, tBack.nPreRecTimeMax);
    EXPECT_EQ(40, tBack.nRecDelay);
    EXPECT_EQ(10, tBack.nRecDelayMin);
    EXPECT_EQ(static_cast<u32>(NET_DOWNLOAD_SPEED_1024KB), tBack.eDownloadSpeed);  // kept: none was sent
    EXPECT_EQ(0xFu, tBack.dwDownloadSpeedMask);
    EXPECT_EQ(1u, tBack.bStartAnr);
    EXPECT_EQ(1u, tBack.bOverTimeRecord);
    EXPECT_EQ(45, tBack.nOverRecTime);
    EXPECT_EQ(10, tBack.nFreeRecTime);
    EXPECT_EQ(2, tBack.nSmallVideoPreTime);
    EXPECT_EQ(10, tBack.nSmallVideoPreTimeMax);
    EXPECT_EQ(20, tBack.nSmallVideoOverTime);
    EXPECT_EQ(1u, tBack.bNoRecCheckSupport);
    EXPECT_EQ(12, tBack.nNoRecDays);
    EXPECT_EQ(30, tBack.nNoRecDaysMax);
    EXPECT_EQ(23, tBack.nNoRecCheckHour);
    EXPECT_EQ(30, tBack.nNoRecCheckSec);

    // a speed the recorder offers is sent; a value past its limits is refused and nothing changes
    tOpt.eDownloadSpeed = NET_DOWNLOAD_SPEED_256KB;
    // The recorder allows at most 30 days, as read above, so 31 is refused and 30, the limit
    // itself, goes through. The speed in this record is sent with both calls.
    tOpt.nNoRecDays = 31;
    EXPECT_EQ(201, NET_SetRecAdvanceOption(dwHandle, tOpt));
    tOpt.nNoRecDays = 30;
    ASSERT_EQ(NET_OK, NET_SetRecAdvanceOption(dwHandle, tOpt));
    ASSERT_EQ(NET_OK, NET_GetRecAdvanceOption(dwHandle, &tBack));
    EXPECT_EQ(static_cast<u32>(NET_DOWNLOAD_SPEED_256KB), tBack.eDownloadSpeed);
    EXPECT_EQ(30, tBack.nNoRecDays);
}

TEST_F(RecPlanRecorder, AdvanceOptionAnswersTable)
{
    const u32 dwHandle = Login();
    // Min and Sec are missing on purpose, and both must read as 0. The upper limit of 9 differs
    // from the recorder's usual 30, so the value can be seen to come from this answer.
    const std::string strCheck = "<NoRecCheckParam support=\"true\"><NoRecDays min=\"1\" max=\"9\">5</NoRecDays>"
                                 "<Hour>3</Hour></NoRecCheckParam>";
    // NoRecCheckParam as a whole may be missing, but once it is there its support attribute,
    // NoRecDays and the max on NoRecDays are required. That holds even with support="false", as
    // the case "check without days" shows.
    struct TCase {
        const char *pszName;
        std::string strBody;
        int nRet;
    } atCase[] = {
        {"all there", AdvAnswer(kAdvHead + std::string("<SmallVideoPreTime min=\"1\" max=\"8\">6</SmallVideoPreTime>") +
                                strCheck),
         NET_OK},
        {"no check, no short video", AdvAnswer(kAdvHead), NET_OK},
        {"check without support",
         AdvAnswer(kAdvHead + std::string("<NoRecCheckParam><NoRecDays min=\"1\" max=\"9\">5</NoRecDays>"
                                          "</NoRecCheckParam>")),
         ERR_NET_PARSE_FAILED},
        {"days without max",
         AdvAnswer(kAdvHead + std::string("<NoRecCheckParam support=\"true\"><NoRecDays min=\"1\">5</NoRecDays>"
                                          "</NoRecCheckParam>")),
         ERR_NET_PARSE_FAILED},
        {"check without days", AdvAnswer(kAdvHead + std::string("<NoRecCheckParam support=\"false\"/>")),
         ERR_NET_PARSE_FAILED},
        {"no DownloadSpeed", AdvAnswer("<RecCoverPolicy>stop</RecCoverPolicy><PicCoverPolicy>cover</PicCoverPolicy>"
                                       "<PreRecTime>4</PreRecTime><RecDelay>20</RecDelay>"),
         ERR_NET_PARSE_FAILED},
        {"no PicCoverPolicy", AdvAnswer("<RecCoverPolicy>stop</RecCoverPolicy><PreRecTime>4</PreRecTime>"
                                        "<RecDelay>20</RecDelay><DownloadSpeed>128KB</DownloadSpeed>"),
         ERR_NET_PARSE_FAILED},
        {"no RecDelay", AdvAnswer("<RecCoverPolicy>stop</RecCoverPolicy><PicCoverPolicy>cover</PicCoverPolicy>"
                                  "<PreRecTime>4</PreRecTime><DownloadSpeed>128KB</DownloadSpeed>"),
         ERR_NET_PARSE_FAILED},
        {"other root", std::string(kPlanXmlHead) + "<GetRecSnapAdvCfgRsp>" + kAdvHead + "</GetRecSnapAdvCfgRsp>",
         ERR_NET_PARSE_FAILED},
    };
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.pszName);
        Answer(kGetAdvPath, t.strBody);
        TNetRecAdvanceOption tOpt;
        memset(&tOpt, 0x5A, sizeof(tOpt));
        testing::internal::CaptureStdout();
        ASSERT_EQ(t.nRet, NET_GetRecAdvanceOption(dwHandle, &tOpt));
        // The end line is written for parse failures too and carries the same code the caller
        // gets.
        EXPECT_THAT(testing::internal::GetCapturedStdout(),
                    HasSubstr("[NET_GetRecAdvanceOption] end, nRet=" + std::to_string(t.nRet) + "\n"));
        if (t.nRet != NET_OK) {
            continue;
        }
        // These checks run for both successful cases, so they cover just what the two answers
        // share. The short video pre-time and the check fields differ between them and are looked
        // at after the loop.
        EXPECT_EQ(1u, tOpt.dwRecCoverPolicy);
        EXPECT_EQ(static_cast<u32>(NET_DOWNLOAD_SPEED_512KB), tOpt.eDownloadSpeed);
        // offer words count inside longer words
        EXPECT_EQ(static_cast<u32>(NET_DOWNLOAD_SPEED_256KB | NET_DOWNLOAD_SPEED_1024KB), tOpt.dwDownloadSpeedMask);
        EXPECT_EQ(0u, tOpt.bStartAnr);
        EXPECT_EQ(0u, tOpt.bOverTimeRecord);
        EXPECT_EQ(0, tOpt.nSmallVideoOverTime);
        EXPECT_EQ(0, tOpt.nSmallVideoOverTimeMin);
        EXPECT_EQ(0, tOpt.nSmallVideoOverTimeMax);
        EXPECT_EQ(0, tOpt.nNoRecCheckMin);
        EXPECT_EQ(0, tOpt.nNoRecCheckSec);
    }
    // the second case: no check and no short video, each field 0
    Answer(kGetAdvPath, AdvAnswer(kAdvHead));
    TNetRecAdvanceOption tOpt;
    // Filled again, because the zeros below mean something only if the read wrote them over the
    // pattern.
    memset(&tOpt, 0x5A, sizeof(tOpt));
    ASSERT_EQ(NET_OK, NET_GetRecAdvanceOption(dwHandle, &tOpt));
    EXPECT_EQ(0, tOpt.nSmallVideoPreTime);
    EXPECT_EQ(0, tOpt.nSmallVideoPreTimeMin);
    EXPECT_EQ(0, tOpt.nSmallVideoPreTimeMax);
    EXPECT_EQ(0u, tOpt.bNoRecCheckSupport);
    EXPECT_EQ(0, tOpt.nNoRecDays);
    EXPECT_EQ(0, tOpt.nNoRecDaysMax);
    EXPECT_EQ(0, tOpt.nNoRecCheckHour);
    Answer(kGetAdvPath, AdvAnswer(kAdvHead + strCheck));
    ASSERT_EQ(NET_OK, NET_GetRecAdvanceOption(dwHandle, &tOpt));
    EXPECT_EQ(1u, tOpt.bNoRecCheckSupport);
    EXPECT_EQ(5, tOpt.nNoRecDays);
    EXPECT_EQ(9, tOpt.nNoRecDaysMax);
    EXPECT_EQ(3, tOpt.nNoRecCheckHour);
}

// ---- holidays ----------------------------------------------------------------------------------------

TEST_F(RecPlanRecorder, HolidaysRoundTripThroughTheEncodingSetting)
{
    const u32 dwHandle = Login();
    const std::string strUtf8 = "\xe5\x8a\xb3\xe5\x8a\xa8\xe8\x8a\x82";  // three CJK characters
    const std::string strGbk = Gbk(strUtf8);
    // Each of the three characters takes two bytes in GBK against three in UTF-8. This stops the
    // test early if the conversion helper gave something else, since the checks below would then
    // compare the wrong bytes.
    ASSERT_EQ(6u, strGbk.size());
    std::unique_ptr<TNetHolidayCfg> pt(new TNetHolidayCfg());
    pt->nNum = 2;
    pt->atHoliday[0] = {3, 1, "", NET_HOLIDAY_BYDATE, {2024, 5, 1, 0, 0}, {2024, 5, 5, 0, 0}};
    // Copies no terminator. The record was zeroed and the entry was assigned with an empty name,
    // so the bytes after the six are already 0.
    memcpy(pt->atHoliday[0].szName, strGbk.data(), strGbk.size());
    // The name holds an ampersand and angle brackets, which must be escaped on the wire for the
    // body to be well formed and turned back on the read. The year of 0 is still sent, as the
    // check on StartTime below shows.
    pt->atHoliday[1] = {7, 0, "Harvest & <moon>", NET_HOLIDAY_BYMONTH, {0, 9, 17, 0, 0}, {0, 9, 18, 0, 0}};
    pt->atHoliday[2] = {9, 1, "not sent", NET_HOLIDAY_BYWEEK, {}, {}};

    // The setting belongs to the SDK as a whole and is not passed with each call, so it must be in
    // place before the set. It also governs the read further down, which has to turn the UTF-8
    // name back into GBK for the byte comparison to hold.
    NET_SetCharacterEncoding(CHARACTER_ENCODE_GBK);
    ASSERT_TRUE(s_pRec->ClearLog());
    const int nSet = NET_SetHolidayCfg(dwHandle, *pt);
    const nlohmann::json tReq = Only(kSetHolPath);
    ASSERT_EQ(NET_OK, nSet);
    EXPECT_TRUE(WellFormed(Body(tReq)));
    EXPECT_EQ("2 2", XPath(tReq, "concat(//SetHolidayCfgReq/CfgList/@num, \" \", count(//Cfg))"));
    EXPECT_EQ("3 true bydate bydate 2024 5 5", XPath(tReq, "concat(//Cfg[1]/@id, \" \", //Cfg[1]/Enable, \" \", "
                                                           "//Cfg[1]/StartTime/@type, \" \", //Cfg[1]/EndTime/@type, "
                                                           "\" \", //Cfg[1]/StartTime/Year, \" \", "
                                                           "//Cfg[1]/StartTime/Month, \" \", //Cfg[1]/EndTime/Day)"));
    EXPECT_THAT(Flat(Request(tReq)), HasSubstr("<StartTime type=\"bymonth\"><Year>0</Year><Month>9</Month><Day>17</Day>"
                                               "<Index>0</Index><WeekDay>0</WeekDay></StartTime>"));
    // the name went as UTF-8: iconv turns what was captured back into the caller's GBK bytes
    const std::string strSent = XPath(tReq, "string(//Cfg[1]/Name)");
    EXPECT_EQ(strUtf8, strSent);
    EXPECT_EQ(strGbk, RunWithInput("iconv -f UTF-8 -t GBK", strSent));

    std::unique_ptr<TNetHolidayCfg> ptBack(new TNetHolidayCfg());
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_GetHolidayCfg(dwHandle, ptBack.get()));
    EXPECT_EQ("<GetHolidayCfgReq><HolIDStart>1</HolIDStart><HolIDEnd>12</HolIDEnd></GetHolidayCfgReq>",
              Flat(Request(Only(kGetHolPath))));
    ASSERT_EQ(4, ptBack->nNum);  // the recorder's own two and the two written
    const TNetHolidayItem *ptMay = nullptr;
    const TNetHolidayItem *ptMoon = nullptr;
    // The written entries are looked up by id because the recorder mixes them with its own. If an
    // id does not occur, its pointer stays null and the assertion below stops the test before it
    // is used.
    for (int i = 0; i < ptBack->nNum; i++) {
        ptMay = ptBack->atHoliday[i].nId == 3 ? &ptBack->atHoliday[i] : ptMay;
        ptMoon = ptBack->atHoliday[i].nId == 7 ? &ptBack->atHoliday[i] : ptMoon;
    }
    ASSERT_TRUE(ptMay != nullptr && ptMoon != nullptr);
    // Compares the entire item, including the name buffer past its terminator, so the read must
    // leave the unused bytes at zero and convert the name back exactly.
    EXPECT_EQ(0, memcmp(&pt->atHoliday[0], ptMay, sizeof(TNetHolidayItem)));
    EXPECT_EQ(0, memcmp(&pt->atHoliday[1], ptMoon, sizeof(TNetHolidayItem)));

    // under UTF-8 the names pass unchanged both ways
    NET_SetCharacterEncoding(CHARACTER_ENCODE_UTF8);
    // The whole buffer is cleared before the longer UTF-8 name, nine bytes, goes in, which
    // guarantees a terminator after it.
    memset(pt->atHoliday[0].szName, 0, sizeof(pt->atHoliday[0].szName));
    memcpy(pt->atHoliday[0].szName, strUtf8.data(), strUtf8.size());
    pt->nNum = 1;
    ASSERT_EQ(NET_OK, NET_SetHolidayCfg(dwHandle, *pt));
    ASSERT_EQ(NET_OK, NET_GetHolidayCfg(dwHandle, ptBack.get()));
    // Relies on the position in the recorder's list: the holiday with id 3 is expected in the
    // third place.
    EXPECT_EQ(strUtf8, ptBack->atHoliday[2].szName);

    // a type outside the table goes with empty type attributes (refused by this recorder)
    pt->atHoliday[0].eType = 3;
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(201, NET_SetHolidayCfg(dwHandle, *pt));
    // Counts the StartTime and the EndTime of the one entry sent. Both carry the same type word,
    // so a type without a word leaves both attributes empty.
    EXPECT_EQ("2", XPath(Only(kSetHolPath), "count(//Cfg/*[@type=\"\"])"));
}

TEST_F(RecPlanRecorder, HolidayAnswersTable)
{
    const u32 dwHandle = Login();
    std::string strTwenty;
    for (int i = 1; i <= 20; i++) {
        strTwenty += HolidayCfg(i, " type=\"byweek\"", " type=\"byweek\"");
    }
    // Longer than the 96 bytes of a name that the read keeps, so the cut can be checked after the
    // table.
    const std::string strLong(120, 'n');
    // The start and end types must agree: two different words, or one present and one missing,
    // fail the read, while two missing ones pass. As with days, a count above the limit is cut,
    // here to 12, and a count of 0 passes only if an entry is there.
    struct TCase {
        const char *pszName;
        std::string strBody;
        int nRet;
        int nNum;
    } atCase[] = {
        {"twenty announced and there", HolidayAnswer("<CfgList num=\"20\">" + strTwenty + "</CfgList>"), NET_OK, 12},
        {"a long name", HolidayAnswer("<CfgList num=\"1\">" + HolidayCfg(1, "", "", strLong) + "</CfgList>"), NET_OK,
         1},
        {"count 0 with an entry", HolidayAnswer("<CfgList num=\"0\">" + HolidayCfg(1, "", "") + "</CfgList>"), NET_OK, 0},
        {"count 0 without an entry", HolidayAnswer("<CfgList num=\"0\"/>"), ERR_NET_PARSE_FAILED, 0},
        {"mixed types",
         HolidayAnswer("<CfgList num=\"1\">" + HolidayCfg(1, " type=\"bydate\"", " type=\"byweek\"") + "</CfgList>"),
         ERR_NET_PARSE_FAILED, 0},
        {"one type missing", HolidayAnswer("<CfgList num=\"1\">" + HolidayCfg(1, " type=\"bydate\"", "") + "</CfgList>"),
         ERR_NET_PARSE_FAILED, 0},
        {"fewer than announced",
         HolidayAnswer("<CfgList num=\"3\">" + HolidayCfg(1, "", "") + HolidayCfg(2, "", "") + "</CfgList>"),
         ERR_NET_PARSE_FAILED, 0},
        {"no num", HolidayAnswer("<CfgList>" + HolidayCfg(1, "", "") + "</CfgList>"), ERR_NET_PARSE_FAILED, 0},
        {"no Name",
         HolidayAnswer("<CfgList num=\"1\"><Cfg id=\"1\"><StartTime/><EndTime/></Cfg></CfgList>"),
         ERR_NET_PARSE_FAILED, 0},
        {"no EndTime", HolidayAnswer("<CfgList num=\"1\"><Cfg id=\"1\"><Name>x</Name><StartTime/></Cfg></CfgList>"),
         ERR_NET_PARSE_FAILED, 0},
        {"no CfgList", HolidayAnswer(""), ERR_NET_PARSE_FAILED, 0},
    };
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.pszName);
        Answer(kGetHolPath, t.strBody, "GetHolidayCfgReq");
        std::unique_ptr<TNetHolidayCfg> pt(new TNetHolidayCfg());
        memset(pt.get(), 0x5A, sizeof(*pt));
        ASSERT_EQ(t.nRet, NET_GetHolidayCfg(dwHandle, pt.get()));
        if (t.nRet == NET_OK) {
            EXPECT_EQ(t.nNum, pt->nNum);
        }
    }
    // what the entries read: types, dates (absent parts 0), a name cut to 96 bytes
    Answer(kGetHolPath, HolidayAnswer("<CfgList num=\"20\">" + strTwenty + "</CfgList>"), "GetHolidayCfgReq");
    std::unique_ptr<TNetHolidayCfg> pt(new TNetHolidayCfg());
    ASSERT_EQ(NET_OK, NET_GetHolidayCfg(dwHandle, pt.get()));
    // The twelfth entry is the last one kept, so its id shows that the first twelve of the twenty
    // were taken, in order.
    EXPECT_EQ(12, pt->atHoliday[11].nId);
    EXPECT_EQ(1u, pt->atHoliday[11].bEnable);
    EXPECT_EQ(static_cast<u32>(NET_HOLIDAY_BYWEEK), pt->atHoliday[11].eType);
    EXPECT_EQ(2024, pt->atHoliday[0].tStart.nYear);
    EXPECT_EQ(0, pt->atHoliday[0].tStart.nWeekDay);
    EXPECT_EQ(0, pt->atHoliday[0].tEnd.nYear);
    EXPECT_EQ(6, pt->atHoliday[0].tEnd.nWeekDay);
    Answer(kGetHolPath, HolidayAnswer("<CfgList num=\"1\">" + HolidayCfg(1, " type=\"odd\"", " type=\"odd\"", strLong) +
                                      "</CfgList>"), "GetHolidayCfgReq");
    ASSERT_EQ(NET_OK, NET_GetHolidayCfg(dwHandle, pt.get()));
    // The 120 letters are cut to 96, and building a string from szName needs a terminator straight
    // after them, so the cut must leave one. The same answer uses the unknown type word "odd" on
    // both dates: as they agree, the read succeeds and the type is 0.
    EXPECT_EQ(std::string(96, 'n'), pt->atHoliday[0].szName);
    EXPECT_EQ(0u, pt->atHoliday[0].eType);

    // a null record still sends its request and fails on the read
    ASSERT_TRUE(s_pRec->ClearLog());
    // Unlike the plan and option reads, this call does not refuse a null pointer as a bad
    // argument. A caller sees ERR_NET_PARSE_FAILED after a full exchange with the recorder, which
    // the single logged request confirms.
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetHolidayCfg(dwHandle, nullptr));
    EXPECT_EQ(1u, s_pRec->Requests(kGetHolPath).size());
}

}  // namespace
