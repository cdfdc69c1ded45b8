// Guard times, alarm linkage and active alarms of a camera against the demo recorder in camera
// mode: event types of every source, week tables both ways, linkage read from each rule and
// written back into the rule whole, and alarm lists of every shape.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/ipcalmstate.h"
#include "camera/ipcarea.h"
#include "camera/ipcguard.h"
#include "camera/ipclink.h"
#include "camera/ipcsmart.h"
#include "camera_recsim_fixture.h"

namespace {

// Answers and codes are set for this path with single slashes, although the request line that the
// camera logs for the same operation has doubled ones.
const char kEventTime[] = "/vxsapi/event/time/1";

// Adds to the recorder fixture what the alarm cases share: sources, guard-time answers, a counter
// for printed elements and link records filled with a marker pattern.
class CameraAlarms : public CCameraRecSimTest {
protected:
    // The record is zeroed first, so a field that a case does not name is 0 or empty. The last
    // argument is the alarm input's number, which is separate from the text id in szDevId.
    static TNetAlarmSrc Src(u32 eAlmSrcType, u32 eSmart = 0, const char *pszDevId = "", s32 nAlmInId = 0)
    {
        TNetAlarmSrc t;
        memset(&t, 0, sizeof(t));
        SafeStrncpy(t.szDevId, pszDevId, sizeof(t.szDevId));
        t.eAlmSrcType = eAlmSrcType;
        t.eSmartType = eSmart;
        t.nAlmInNum = nAlmInId;
        return t;
    }

    // A guard-time answer: each week's spans as "start-end" texts, in order.
    static std::string GuardAnswer(const std::vector<std::vector<std::string>> &vWeeks, int nFirstIndex = 1)
    {
        std::string str = "<eventtimeinfo><timelist>";
        for (size_t w = 0; w < vWeeks.size(); w++) {
            // Week numbers count up from nFirstIndex: the default gives 1 to 7 for seven weeks,
            // while 9 gives 9 to 15, all outside a real week.
            str += "<week index=\"" + std::to_string(nFirstIndex + static_cast<int>(w)) + "\">";
            for (size_t t = 0; t < vWeeks[w].size(); t++) {
                const std::string &strSpan = vWeeks[w][t];
                // "08:30:00-17:00:00" splits at the dash into start and end. Text without a dash
                // becomes the start as a whole and leaves the end empty.
                const size_t nDash = strSpan.find('-');
                str += "<time index=\"" + std::to_string(t + 1) + "\"><enable>true</enable><starttime>" +
                       strSpan.substr(0, nDash) + "</starttime><endtime>" +
                       (nDash == std::string::npos ? std::string() : strSpan.substr(nDash + 1)) + "</endtime></time>";
            }
            str += "</week>";
        }
        return str + "</timelist></eventtimeinfo>";
    }

    // Seven equal weeks with nSpans copies of one span, so a case can look at the first and the
    // last day and know what lies between.
    static std::vector<std::vector<std::string>> Weeks(size_t nSpans, const std::string &strSpan)
    {
        return std::vector<std::vector<std::string>>(7, std::vector<std::string>(nSpans, strSpan));
    }

    // The search goes on one character after each hit. Callers pass a start tag with its trailing
    // blank, such as the one of "week", so end tags are not counted. The number comes back as text
    // and is compared with text.
    static std::string Count(const std::string &strText, const std::string &strWhat)
    {
        size_t n = 0;
        for (size_t i = strText.find(strWhat); i != std::string::npos; i = strText.find(strWhat, i + 1)) {
            n++;
        }
        return std::to_string(n);
    }

    // Filling the record with 0x5A makes an untouched 32-bit field read 0x5A5A5A5A, so a test can
    // tell "left alone" from "set to 0". Only the source is set afterwards; texts have no
    // terminator and counts are huge until the call or the test writes them.
    static std::unique_ptr<TNetAlarmLinkCfg> LinkCfg(const TNetAlarmSrc &tSrc)
    {
        std::unique_ptr<TNetAlarmLinkCfg> p(new TNetAlarmLinkCfg);
        memset(p.get(), 0x5A, sizeof(*p));
        p->tAlmSrc = tSrc;
        return p;
    }
};

// The event type and its number depend on the source. An alarm input sends nAlmInNum and not its
// device id, motion sends no number, and some smart kinds send the device id as the rule's index.
TEST_F(CameraAlarms, GuardTimeEventTypeOfEverySource)
{
    const TNetHandleInfo tHandle = Login();
    // Kinds without a word of their own still send the request, with an empty event type. The
    // system source carries a smart kind on purpose of comparison: it too gives an empty type, so
    // the kind counts only for smart sources. "x&y" checks that the index is escaped when printed.
    const struct {
        TNetAlarmSrc tSrc;
        std::string strChildren; // of "eventtimeparam"
    } atCase[] = {
        {Src(NET_ALMSRC_ALARMIN, 0, "9", 2), "\t\t<eventtype>alarmin</eventtype>\n\t\t<alarmnum>2</alarmnum>\n"},
        {Src(NET_ALMSRC_MOTION, 0, "9"), "\t\t<eventtype>detect</eventtype>\n"},
        {Src(NET_ALMSRC_SMART, NET_SMART_WARNING_LINE, "3"),
         "\t\t<eventtype>warningline</eventtype>\n\t\t<index>3</index>\n"},
        {Src(NET_ALMSRC_SMART, NET_SMART_AREA_INVASION, "1"),
         "\t\t<eventtype>areadetect</eventtype>\n\t\t<index>1</index>\n"},
        {Src(NET_ALMSRC_SMART, NET_SMART_AREA_ENTER, "2"),
         "\t\t<eventtype>areadetectenter</eventtype>\n\t\t<index>2</index>\n"},
        {Src(NET_ALMSRC_SMART, NET_SMART_AREA_LEAVE, "x&y"),
         "\t\t<eventtype>areadetectout</eventtype>\n\t\t<index>x&amp;y</index>\n"},
        {Src(NET_ALMSRC_SMART, NET_SMART_SHIELD, "4"), "\t\t<eventtype>shield</eventtype>\n"},
        {Src(NET_ALMSRC_SMART, NET_SMART_OBJECT_TAKEN, "5"),
         "\t\t<eventtype>thingstake</eventtype>\n\t\t<index>5</index>\n"},
        {Src(NET_ALMSRC_SMART, NET_SMART_OBJECT_LEFT, "6"),
         "\t\t<eventtype>thingsleaveover</eventtype>\n\t\t<index>6</index>\n"},
        {Src(NET_ALMSRC_SMART, NET_SMART_VIRTUAL_FOCUS, "1"), "\t\t<eventtype/>\n"},
        {Src(NET_ALMSRC_SMART, NET_SMART_PEOPLE_GATHER, "7"),
         "\t\t<eventtype>aggregate</eventtype>\n\t\t<index>7</index>\n"},
        {Src(NET_ALMSRC_SMART, NET_SMART_SCENE_CHANGE, "1"), "\t\t<eventtype>sightchange</eventtype>\n"},
        {Src(NET_ALMSRC_SMART, NET_SMART_AUDIO_EXCEPTION, "1"), "\t\t<eventtype>audioexception</eventtype>\n"},
        {Src(NET_ALMSRC_SMART, NET_SMART_FACE_DETECT, "1"), "\t\t<eventtype>facedetect</eventtype>\n"},
        {Src(NET_ALMSRC_SMART, NET_SMART_HUMAN_DETECT, "1"), "\t\t<eventtype/>\n"},
        {Src(NET_ALMSRC_VIDEO_LOST, 0, "1", 3), "\t\t<eventtype/>\n"},
        {Src(NET_ALMSRC_SYSTEM, NET_SMART_WARNING_LINE, "1"), "\t\t<eventtype/>\n"},
    };
    TNetAlarmGuardTime tTime;
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.strChildren);
        // Empties the log, so that the single request found after the call belongs to this case.
        Take();
        ASSERT_EQ(NET_OK, IPC_GetAlarmGuardTime(tHandle, t.tSrc, &tTime));
        const auto vReqs = Take();
        ASSERT_EQ(1u, vReqs.size());
        EXPECT_EQ("POST //vxsapi//event//time//1 HTTP/1.1", vReqs[0]["request_line"]);
        // The whole parameter element is compared, so an extra child, such as an index after
        // "shield", fails the case as well as a missing one.
        EXPECT_EQ(Open("eventtimeparam") + t.strChildren + "\t</eventtimeparam>\n", Param(vReqs[0]));
    }
    // A rule number that fills its field is sent whole, without reading past it.
    TNetAlarmSrc tFull = Src(NET_ALMSRC_SMART, NET_SMART_WARNING_LINE);
    // The memset overwrites the terminator too. The expected index is exactly sixteen characters,
    // so the copy has to be bounded by the field and not by a terminating zero.
    memset(tFull.szDevId, '7', sizeof(tFull.szDevId));
    Take();
    ASSERT_EQ(NET_OK, IPC_GetAlarmGuardTime(tHandle, tFull, &tTime));
    EXPECT_NE(std::string::npos, Param(Take()[0]).find("<index>" + std::string(16, '7') + "</index>"));
    // A missing output record is refused as an invalid parameter.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetAlarmGuardTime(tHandle, tFull, nullptr));
}

// First reads the table the recorder starts with, then set answers that are odd or broken, and
// checks for each how far the output record was filled.
TEST_F(CameraAlarms, GuardTimeRead)
{
    const TNetHandleInfo tHandle = Login();
    TNetAlarmGuardTime tTime;
    // The pattern makes visible which parts of the record the read leaves alone; the day after the
    // seventh is checked for it below.
    memset(&tTime, 0x5A, sizeof(tTime));
    const TNetAlarmSrc tSrc = Src(NET_ALMSRC_MOTION, 0, "1");
    ASSERT_EQ(NET_OK, IPC_GetAlarmGuardTime(tHandle, tSrc, &tTime));
    // The day count and the source come back in the record along with the table, so the result can
    // be handed to the write operation as it is.
    EXPECT_EQ(7, tTime.nDayNum);
    EXPECT_EQ(NET_ALMSRC_MOTION, tTime.tAlmSrc.eAlmSrcType);
    EXPECT_STREQ("1", tTime.tAlmSrc.szDevId);
    for (int d = 0; d < 7; d++) {
        SCOPED_TRACE(d);
        EXPECT_EQ(static_cast<u32>(d + 1), tTime.atDays[d].eWeekDay);
        // Eight spans are reported for a day even when fewer are in use; an unused one reads as 0
        // to 0.
        EXPECT_EQ(8, tTime.atDays[d].nSegNum);
        // Times are seconds of the day. The first five days run from 08:30:00 to 17:00:00, which
        // is 8 * 3600 + 30 * 60 = 30600 to 17 * 3600 = 61200; the other two run from 0 to
        // 23:59:59, which is 86399.
        EXPECT_EQ(d < 5 ? 30600u : 0u, tTime.atDays[d].atSegs[0].dwBegin); // 08:30:00
        EXPECT_EQ(d < 5 ? 61200u : 86399u, tTime.atDays[d].atSegs[0].dwEnd);
        EXPECT_EQ(0u, tTime.atDays[d].atSegs[7].dwEnd);
    }
    EXPECT_EQ(0x5A5A5A5Au, tTime.atDays[7].eWeekDay); // the holiday is not touched

    // Each case looks at three places: the first span of the first day, the last span of the last
    // day, and the first day's week number. Together they show whether the read finished, stopped
    // on the way or never began. 0x5A5A5A5A stands for a field not written.
    const struct {
        const char *pszCase;
        std::string strAnswer;
        s32 nRet;
        // "8:5:3" gives 8 * 3600 + 5 * 60 + 3 = 29103, and "1:1:1" gives 3661. In the case with a
        // bad time this stays at the pattern although the day number is already 1, so the number
        // is written before the spans.
        u32 dwFirstStart; // day 0, span 0
        // With seven spans the read already stops at the first day's missing eighth, and with six
        // weeks at the missing seventh, so this place keeps the pattern in both.
        u32 dwEighthEnd;  // day 6, span 7
        // Week numbers 9 to 15 leave this at the pattern while the spans are still stored: days
        // are filled by their position in the answer, not by their number.
        u32 eDay0;
    } atCase[] = {
        {"digits without leading zeros", GuardAnswer(Weeks(8, "8:5:3-23:59:59")), NET_OK, 29103, 86399, 1},
        {"ten spans, eight taken", GuardAnswer(Weeks(10, "01:00:00-02:00:00")), NET_OK, 3600, 7200, 1},
        {"week numbers outside 1 to 7 leave the day", GuardAnswer(Weeks(8, "00:00:01-00:00:02"), 9), NET_OK, 1, 2,
         0x5A5A5A5A},
        {"a time without its two colons", GuardAnswer(Weeks(8, "08:30-17:00")), ERR_NET_PARSE_FAILED, 0x5A5A5A5A,
         0x5A5A5A5A, 1},
        {"seven spans: the eighth is empty", GuardAnswer(Weeks(7, "08:30:00-17:00:00")), ERR_NET_PARSE_FAILED, 30600,
         0x5A5A5A5A, 1},
        {"six weeks", GuardAnswer(std::vector<std::vector<std::string>>(6, std::vector<std::string>(8, "1:1:1-2:2:2"))),
         ERR_NET_PARSE_FAILED, 3661, 0x5A5A5A5A, 1},
        {"no closing tag", "<eventtimeinfo><timelist/>", ERR_NET_PARSE_FAILED, 0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A},
        {"another root", "<eventtime></eventtimeinfo>", ERR_NET_PARSE_FAILED, 0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszCase);
        // The answer is used up by the one read below, so it cannot leak into the next case.
        AnswerOnce(kEventTime, t.strAnswer);
        // Filled anew for each case; values left from the case before would pass for written ones.
        memset(&tTime, 0x5A, sizeof(tTime));
        ASSERT_EQ(t.nRet, IPC_GetAlarmGuardTime(tHandle, tSrc, &tTime));
        // A time that cannot be read ends the operation; what was written before stays.
        EXPECT_EQ(t.dwFirstStart, tTime.atDays[0].atSegs[0].dwBegin);
        EXPECT_EQ(t.dwEighthEnd, tTime.atDays[6].atSegs[7].dwEnd);
        EXPECT_EQ(t.eDay0, tTime.atDays[0].eWeekDay);
    }
}

// The write takes days and spans by position. The counts and week numbers in the record are set to
// misleading values to show that they do not change what is sent.
TEST_F(CameraAlarms, GuardTimeWriteSendsSevenDaysOfEightSpans)
{
    const TNetHandleInfo tHandle = Login();
    TNetAlarmGuardTime tTime;
    memset(&tTime, 0, sizeof(tTime));
    tTime.tAlmSrc = Src(NET_ALMSRC_SMART, NET_SMART_PEOPLE_GATHER, "2");
    // Two days are announced, yet seven weeks are expected in the request.
    tTime.nDayNum = 2;
    for (int d = 0; d < 8; d++) {
        // Numbers run backwards from 8 to 1, while the weeks sent are still numbered from 1
        // upwards.
        tTime.atDays[d].eWeekDay = 8 - d; // not looked at
        tTime.atDays[d].nSegNum = 1;
    }
    // The end 86400 lies one second past the last time of day and is sent as 23:59:59. So is 90000
    // below. The start 3723 is 3600 + 2 * 60 + 3, sent as 01:02:03.
    tTime.atDays[0].atSegs[0] = TNetGuardSeg{0, 86400};
    tTime.atDays[0].atSegs[1] = TNetGuardSeg{30600, 61200};
    tTime.atDays[1].atSegs[7] = TNetGuardSeg{3723, 90000};
    tTime.atDays[7].atSegs[0] = TNetGuardSeg{100, 200}; // the holiday is never sent
    Take();
    ASSERT_EQ(NET_OK, IPC_SetAlarmGuardTime(tHandle, tTime));
    auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//event//time//1 HTTP/1.1", vReqs[0]["request_line"]);
    const std::string strParam = Param(vReqs[0]);
    // One span as printed, with the tabs of its depth. The enable word is given by the case: a
    // span of 0 to 0 is expected as "false", the others as "true".
    auto Span = [](int nIndex, const char *pszEnable, const char *pszStart, const char *pszEnd) {
        return "\t\t\t\t<time index=\"" + std::to_string(nIndex) + "\">\n\t\t\t\t\t<enable>" + pszEnable +
               "</enable>\n\t\t\t\t\t<starttime>" + pszStart + "</starttime>\n\t\t\t\t\t<endtime>" + pszEnd +
               "</endtime>\n\t\t\t\t</time>\n";
    };
    // A position of 0 means that the element begins with this text. The second span is sent
    // although the record announces one span for the day.
    EXPECT_EQ(0u, strParam.find(Open("eventtimeinfo") + "\t\t<eventtype>aggregate</eventtype>\n\t\t<index>2</index>\n"
                                "\t\t<timelist>\n\t\t\t<week index=\"1\">\n" +
                                Span(1, "true", "00:00:00", "23:59:59") + Span(2, "true", "08:30:00", "17:00:00") +
                                Span(3, "false", "00:00:00", "00:00:00")))
        << strParam;
    // The eighth span of the second day has to be followed directly by the third week, which shows
    // both that no span is dropped and that the days past nDayNum are sent.
    EXPECT_NE(std::string::npos, strParam.find(Span(8, "true", "01:02:03", "23:59:59") + "\t\t\t</week>\n"
                                                                                          "\t\t\t<week index=\"3\">\n"));
    // Seven weeks of eight spans make 56 time elements. The holiday, the record's eighth day,
    // would raise both counts.
    EXPECT_EQ("7", Count(strParam, "<week "));
    EXPECT_EQ("56", Count(strParam, "<time "));
    EXPECT_EQ("0", Count(strParam, "information")); // weeks with spans print no text
    // 00:01:40 is the holiday's start of 100 seconds, so finding it would mean that the eighth day
    // was sent.
    EXPECT_EQ("0", Count(strParam, "00:01:40"));

    // The table comes back as written, the end of the day as the last second.
    TNetAlarmGuardTime tBack;
    memset(&tBack, 0, sizeof(tBack));
    // Reads the table back from the recorder: 86400 has become 86399, and the first day's number
    // is 1 although 8 was in the record that was written.
    ASSERT_EQ(NET_OK, IPC_GetAlarmGuardTime(tHandle, tTime.tAlmSrc, &tBack));
    EXPECT_EQ(86399u, tBack.atDays[0].atSegs[0].dwEnd);
    EXPECT_EQ(61200u, tBack.atDays[0].atSegs[1].dwEnd);
    EXPECT_EQ(3723u, tBack.atDays[1].atSegs[7].dwBegin);
    EXPECT_EQ(1u, tBack.atDays[0].eWeekDay);
    // A status code from the camera is handed to the caller unchanged.
    CodeOnce(kEventTime, 7);
    EXPECT_EQ(7, IPC_SetAlarmGuardTime(tHandle, tTime));
}

// Follows the link settings from a rule's XML into the record: the mask of regular actions, alarm
// outputs, presets, recording, snapshot and sound. After that comes the request path of each
// source.
TEST_F(CameraAlarms, LinkageReadFromEachRule)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    // Starts from a record full of the pattern, so an exact mask after the read proves that the
    // old bits were replaced and not merely added to.
    auto pCfg = LinkCfg(Src(NET_ALMSRC_MOTION, 0, "1"));
    ASSERT_EQ(NET_OK, IPC_GetAlarmLinkCfg(tHandle, pCfg.get()));
    // An audible alarm stands for the whole mask; mail and upload are added to it.
    EXPECT_EQ(NET_ALARMLINK_AUDIO | NET_ALARMLINK_MAIL | NET_ALARMLINK_CENTER, pCfg->dwRegular);
    // An output is listed because the rule names it, not because its switch is on; its number goes
    // into both the id and the output text.
    EXPECT_EQ(2, pCfg->nAlarmLinkOutNum);
    EXPECT_STREQ("1", pCfg->atLinkOut[0].szId);
    EXPECT_STREQ("2", pCfg->atLinkOut[1].szOut); // whatever its switch says
    EXPECT_EQ(2, pCfg->nAlarmLinkPtzNum);
    // The rule gives only a preset number. The type and the count of each entry are expected to be
    // cleared, not left at the pattern.
    EXPECT_EQ(7, pCfg->atLinkPtz[1].nId);
    EXPECT_EQ(0u, pCfg->atLinkPtz[1].ePtzType);
    EXPECT_EQ(0, pCfg->atLinkPtz[1].nNum);
    EXPECT_STREQ("1", pCfg->szRec);
    EXPECT_STREQ("1", pCfg->szSnap);
    EXPECT_EQ(1u, pCfg->bSoundOut);
    EXPECT_EQ(static_cast<u32>(NET_SOUND_DEFAULT), pCfg->eSoundSelect);
    EXPECT_EQ(3, pCfg->nAlarmTimes);
    EXPECT_EQ(0x5A5A5A5Au, pCfg->bBeep); // not a camera's
    EXPECT_EQ(NET_ALMSRC_MOTION, pCfg->tAlmSrc.eAlmSrcType);
    auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//event//detect//1 HTTP/1.1", vReqs[0]["request_line"]);

    // Without an audible alarm the bits are added to what the caller had.
    pCfg = LinkCfg(Src(NET_ALMSRC_SMART, NET_SMART_SHIELD));
    // One bit is set beforehand. The rule adds its own to it, so callers that want only the
    // camera's bits must clear the mask before the read.
    pCfg->dwRegular = NET_ALARMLINK_HDMI1;
    ASSERT_EQ(NET_OK, IPC_GetAlarmLinkCfg(tHandle, pCfg.get()));
    EXPECT_EQ(NET_ALARMLINK_HDMI1 | NET_ALARMLINK_OSD, pCfg->dwRegular);
    EXPECT_EQ(static_cast<u32>(NET_SOUND_TTS), pCfg->eSoundSelect); // "custom"
    EXPECT_STREQ("QUJD", pCfg->szText);

    // A smaller rule: the outputs have no switch, there is a bare preset number, and the sound
    // type is a word with no counterpart in the record.
    AnswerOnce("/vxsapi/event/detect/1",
               "<detectinfo><linkmodes><audioout>1</audioout><smtp>0</smtp></linkmodes><otherlinkmode>"
               "<a1list size=\"2\"><a1><index>1</index></a1><a1><index>3</index></a1></a1list><preset>9</preset>"
               "</otherlinkmode><alarmaudio><type>beep</type></alarmaudio></detectinfo>");
    pCfg = LinkCfg(Src(NET_ALMSRC_MOTION));
    // Set to a known value so that the unknown word "beep" can be seen to leave it alone.
    pCfg->eSoundSelect = 4;
    ASSERT_EQ(NET_OK, IPC_GetAlarmLinkCfg(tHandle, pCfg.get()));
    // The audible alarm makes the mask exactly the audio bit. The pattern is gone, and mail, which
    // the rule turns off, is not in it.
    EXPECT_EQ(static_cast<u32>(NET_ALARMLINK_AUDIO), pCfg->dwRegular);
    EXPECT_STREQ("3", pCfg->atLinkOut[1].szOut);
    EXPECT_EQ(9, pCfg->atLinkPtz[0].nId);
    EXPECT_EQ(4u, pCfg->eSoundSelect); // another sound word leaves it

    // Each source reads its own rule.
    const struct {
        // A smart rule's number comes from the device id and ends the path; with an empty id the
        // path stops at the rule's name. An alarm input uses its input number instead. Some kinds
        // have one rule per camera and no number at all.
        TNetAlarmSrc tSrc;
        const char *pszRequest;
    } atCase[] = {
        {Src(NET_ALMSRC_ALARMIN, 0, "", 1), "POST //vxsapi//event//alarmin//1 HTTP/1.1"},
        {Src(NET_ALMSRC_SMART, NET_SMART_WARNING_LINE, "2"), "POST //vxsapi//event//1//warningline//2 HTTP/1.1"},
        {Src(NET_ALMSRC_SMART, NET_SMART_WARNING_LINE, ""), "POST //vxsapi//event//1//warningline HTTP/1.1"},
        {Src(NET_ALMSRC_SMART, NET_SMART_AREA_INVASION, "1"), "POST //vxsapi//event//1//areadetectenter//1 HTTP/1.1"},
        {Src(NET_ALMSRC_SMART, NET_SMART_AREA_ENTER, "1"), "POST //vxsapi//event//1//areadetect//1 HTTP/1.1"},
        {Src(NET_ALMSRC_SMART, NET_SMART_AREA_LEAVE, "2"), "POST //vxsapi//event//1//areadetectout//2 HTTP/1.1"},
        {Src(NET_ALMSRC_SMART, NET_SMART_OBJECT_TAKEN, "1"), "POST //vxsapi//event//1//thingsevt//take//1 HTTP/1.1"},
        {Src(NET_ALMSRC_SMART, NET_SMART_OBJECT_LEFT, "1"),
         "POST //vxsapi//event//1//thingsevt//leaveover//1 HTTP/1.1"},
        {Src(NET_ALMSRC_SMART, NET_SMART_SHIELD, "1"), "POST //vxsapi//event//shieldalarm//1 HTTP/1.1"},
        {Src(NET_ALMSRC_SMART, NET_SMART_VIRTUAL_FOCUS), "POST //vxsapi//event//1//virtualfocus HTTP/1.1"},
        {Src(NET_ALMSRC_SMART, NET_SMART_PEOPLE_GATHER, "1"),
         "POST //vxsapi//event//1//personevt//aggregate//1 HTTP/1.1"},
        {Src(NET_ALMSRC_SMART, NET_SMART_SCENE_CHANGE), "POST //vxsapi//event//1//sightchange HTTP/1.1"},
        {Src(NET_ALMSRC_SMART, NET_SMART_AUDIO_EXCEPTION), "POST //vxsapi//event//1//audioexception HTTP/1.1"},
    };
    Take();
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszRequest);
        pCfg = LinkCfg(t.tSrc);
        // Checks the path and also that the answer was understood: the recording entry is read
        // from each of these rules, so a wrong root or nesting shows up here.
        ASSERT_EQ(NET_OK, IPC_GetAlarmLinkCfg(tHandle, pCfg.get()));
        EXPECT_STREQ("1", pCfg->szRec);
        vReqs = Take();
        ASSERT_EQ(1u, vReqs.size());
        EXPECT_EQ(t.pszRequest, vReqs[0]["request_line"]);
    }
    // The line in this answer is empty and has no link settings. The read reports a parse failure
    // and leaves the mask as the caller had it.
    AnswerOnce("/vxsapi/event/1/warningline/2", "<warninglineinfo><linelist max=\"4\" select=\"40\"><line/></linelist>"
                                                "</warninglineinfo>");
    pCfg = LinkCfg(Src(NET_ALMSRC_SMART, NET_SMART_WARNING_LINE, "2"));
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetAlarmLinkCfg(tHandle, pCfg.get()));
    EXPECT_EQ(0x5A5A5A5Au, pCfg->dwRegular);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetAlarmLinkCfg(tHandle, nullptr));
}

// Two kinds of "nothing to do" are kept apart here: some sources succeed without effect, while
// face detection is refused. In neither case does the camera get a request.
TEST_F(CameraAlarms, LinkageOfSourcesWithoutLinkSettings)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    for (const TNetAlarmSrc &tSrc : {Src(NET_ALMSRC_VIDEO_LOST, 0, "1"), Src(NET_ALMSRC_ACCESS_PROTECT),
                                     Src(NET_ALMSRC_SMART, NET_SMART_PTZ_TRACK), Src(9)}) {
        // With the pattern in the record, a success that quietly cleared or filled the mask would
        // be noticed. The write is then given the same record and has to succeed as well.
        auto pCfg = LinkCfg(tSrc);
        EXPECT_EQ(NET_OK, IPC_GetAlarmLinkCfg(tHandle, pCfg.get()));
        EXPECT_EQ(0x5A5A5A5Au, pCfg->dwRegular); // unchanged
        EXPECT_EQ(NET_OK, IPC_SetAlarmLinkCfg(tHandle, *pCfg));
    }
    auto pFace = LinkCfg(Src(NET_ALMSRC_SMART, NET_SMART_FACE_DETECT, "1"));
    // Refused with an error of its own rather than as an invalid parameter, for the read and for
    // the write.
    EXPECT_EQ(ERR_NET_HANDLE_NOT_IPC, IPC_GetAlarmLinkCfg(tHandle, pFace.get()));
    EXPECT_EQ(ERR_NET_HANDLE_NOT_IPC, IPC_SetAlarmLinkCfg(tHandle, *pFace));
    // The log was emptied before the first call, so this one check covers all reads and writes
    // above.
    EXPECT_TRUE(Take().empty()); // nothing was sent
}

// A write first fetches the rule, replaces only its link settings and sends the whole rule back,
// because the camera's write takes the rule as a unit. The test looks at the request itself and
// then at the stored result through other operations.
TEST_F(CameraAlarms, LinkageWriteKeepsTheRule)
{
    const TNetHandleInfo tHandle = Login();
    auto pCfg = LinkCfg(Src(NET_ALMSRC_SMART, NET_SMART_WARNING_LINE, "1"));
    // Mail and on-screen text have a place in this rule. The VGA bit has none: it appears in no
    // child of the request and is missing when the rule is read back.
    pCfg->dwRegular = NET_ALARMLINK_MAIL | NET_ALARMLINK_OSD | NET_ALARMLINK_VGA;
    // Only one output is expected in the request, with size="1": the rule that was read sets the
    // limit, not the caller's count.
    pCfg->nAlarmLinkOutNum = 3; // the camera has one output
    SafeStrncpy(pCfg->atLinkOut[0].szOut, "4", sizeof(pCfg->atLinkOut[0].szOut));
    pCfg->eSoundSelect = NET_SOUND_FILE;
    // The text fills its whole field. The request is expected to hold 128 characters of it, so the
    // write has to stop by length and not at a terminator.
    memset(pCfg->szText, 't', sizeof(pCfg->szText)); // no terminator
    pCfg->nAlarmTimes = 6;
    Take();
    ASSERT_EQ(NET_OK, IPC_SetAlarmLinkCfg(tHandle, *pCfg));
    auto vReqs = Take();
    ASSERT_EQ(2u, vReqs.size()); // the rule is read, then written back
    // The read names the rule's number in its path, while the write for lines goes to the path
    // without it and carries the lines in the body.
    EXPECT_EQ("POST //vxsapi//event//1//warningline//1 HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ("POST //vxsapi//event//1//warningline HTTP/1.1", vReqs[1]["request_line"]);
    const std::string strParam = Param(vReqs[1]);
    // The line's own settings as the camera had them, the link settings under the line, its sound under the root.
    EXPECT_NE(std::string::npos, strParam.find("\t\t\t\t<level>50</level>\n\t\t\t\t<mediamode >hor</mediamode >\n"
                                               "\t\t\t\t<ratio>30</ratio>\n"))
        << strParam;
    // The blank inside this element name came with the camera's answer and has to go back
    // unchanged; a cleaned-up name would be a different element.
    EXPECT_NE(std::string::npos, strParam.find("\t\t\t\t<direction >ab</direction >\n"));
    // One long match fixes order and place together: modes, then outputs inside the line, then the
    // end of the line list, then the sound under the root. The file sound is expected as an empty
    // type, with the text and the repeat count still sent.
    EXPECT_NE(std::string::npos,
              strParam.find("\t\t\t\t<linkmodes>\n\t\t\t\t\t<uploadcenter>false</uploadcenter>\n"
                            "\t\t\t\t\t<showosd>true</showosd>\n\t\t\t\t\t<audioout>false</audioout>\n"
                            "\t\t\t\t\t<rec>false</rec>\n\t\t\t\t\t<snap>false</snap>\n\t\t\t\t\t<smtp>true</smtp>\n"
                            "\t\t\t\t</linkmodes>\n\t\t\t\t<otherlinkmode>\n\t\t\t\t\t<a1list size=\"1\">\n"
                            "\t\t\t\t\t\t<a1>\n\t\t\t\t\t\t\t<enable>true</enable>\n\t\t\t\t\t\t\t<index>4</index>\n"
                            "\t\t\t\t\t\t</a1>\n\t\t\t\t\t</a1list>\n\t\t\t\t</otherlinkmode>\n\t\t\t</line>\n"
                            "\t\t</linelist>\n\t\t<alarmaudio>\n\t\t\t<type/>\n\t\t\t<customdata>" +
                            std::string(128, 't') +
                            "</customdata>\n\t\t\t<playtimesbeforealarmcancle>6</playtimesbeforealarmcancle>\n"
                            "\t\t</alarmaudio>\n\t</warninglineinfo>\n"))
        << strParam;
    // Reads the line through its own operation, to show that its level, direction and points
    // survived a write that was only about linkage.
    TNetCordonCfg tLine;
    ASSERT_EQ(NET_OK, IPC_GetCordonCfg(tHandle, 1, &tLine));
    EXPECT_EQ(50, tLine.nSensi);
    EXPECT_EQ(NET_CORDON_A_TO_B, tLine.eCordonType);
    EXPECT_EQ(100, tLine.tStartPoint.nX);
    auto pBack = LinkCfg(pCfg->tAlmSrc);
    // Without an audible alarm the read adds bits to the mask it finds, so it has to start at 0
    // for the comparison below.
    pBack->dwRegular = 0;
    ASSERT_EQ(NET_OK, IPC_GetAlarmLinkCfg(tHandle, pBack.get()));
    EXPECT_EQ(NET_ALARMLINK_MAIL | NET_ALARMLINK_OSD, pBack->dwRegular);
    EXPECT_STREQ("4", pBack->atLinkOut[0].szOut);
    EXPECT_EQ(6, pBack->nAlarmTimes);

    // "custom" goes out for text to speech and reads back as it.
    pCfg = LinkCfg(Src(NET_ALMSRC_SMART, NET_SMART_AUDIO_EXCEPTION));
    pCfg->eSoundSelect = NET_SOUND_TTS;
    // The count would otherwise still hold the pattern. With 0 this write concerns the sound
    // alone.
    pCfg->nAlarmLinkOutNum = 0;
    SafeStrncpy(pCfg->szText, "hello", sizeof(pCfg->szText));
    ASSERT_EQ(NET_OK, IPC_SetAlarmLinkCfg(tHandle, *pCfg));
    pBack = LinkCfg(pCfg->tAlmSrc);
    ASSERT_EQ(NET_OK, IPC_GetAlarmLinkCfg(tHandle, pBack.get()));
    EXPECT_EQ(static_cast<u32>(NET_SOUND_TTS), pBack->eSoundSelect);
    EXPECT_STREQ("hello", pBack->szText);
    // The threshold and the switch belong to the rule itself and are not part of the link record,
    // so they must come through the write untouched.
    TNetAudioAbnormalCfg tAudio;
    ASSERT_EQ(NET_OK, IPC_GetAudioAbnormalCfg(tHandle, &tAudio));
    EXPECT_EQ(70, tAudio.nThreshold); // the rule's own values stay
    EXPECT_EQ(1, tAudio.bEnable);

    // A read that fails sends no write.
    Take();
    // The code answers the first request, which is the read. It comes back as the result, and the
    // single logged request shows that nothing was written over a rule that could not be read.
    CodeOnce("/vxsapi/event/1/sightchange", 201);
    pCfg = LinkCfg(Src(NET_ALMSRC_SMART, NET_SMART_SCENE_CHANGE));
    EXPECT_EQ(201, IPC_SetAlarmLinkCfg(tHandle, *pCfg));
    EXPECT_EQ(1u, Take().size());
}

// Runs the read and the write for the different shapes of rule. They differ in where the link
// settings sit: under the root, or inside the first area with the sound either beside them or
// under the root.
TEST_F(CameraAlarms, LinkageWritesOfEveryKind)
{
    const TNetHandleInfo tHandle = Login();
    const struct {
        TNetAlarmSrc tSrc;
        // The path of the second request, the write. It is compared literally, including places
        // where a slash is single and not doubled.
        const char *pszWrite;
        // The tabs are part of the text, so the setting must also be at its old depth.
        std::string strInRule;  // the rule's own setting, kept
        std::string strLinkEnd; // where the link settings end
    } atCase[] = {
        {Src(NET_ALMSRC_ALARMIN, 0, "", 1), "POST //vxsapi//event//alarmin//1 HTTP/1.1",
         "\t\t<alarmname>Door</alarmname>\n\t\t<alarmtype>open</alarmtype>\n",
         "\t\t<linkmodes>\n\t\t\t<uploadcenter>true</uploadcenter>\n\t\t\t<audioout>false</audioout>\n"
         "\t\t\t<snap>true</snap>\n\t\t\t<showosd>true</showosd>\n\t\t\t<rec>true</rec>\n\t\t</linkmodes>\n"},
        {Src(NET_ALMSRC_MOTION), "POST //vxsapi//event/detect//1 HTTP/1.1", "\t\t<alllevel>50</alllevel>\n",
         "\t\t</alarmaudio>\n\t</detectinfo>\n"},
        {Src(NET_ALMSRC_SMART, NET_SMART_AREA_ENTER, "1"), "POST //vxsapi//event//1//areadetect//1 HTTP/1.1",
         "\t\t\t\t<level>40</level>\n", "\t\t\t\t</alarmaudio>\n\t\t\t</area>\n\t\t</areas>\n\t</areadetectinfo>\n"},
        {Src(NET_ALMSRC_SMART, NET_SMART_OBJECT_LEFT, "1"), "POST //vxsapi//event//1//thingsevt//leaveover//1 HTTP/1.1",
         "\t\t\t\t<threshold>5</threshold>\n",
         "\t\t\t\t</otherlinkmode>\n\t\t\t</area>\n\t\t</areas>\n\t\t<alarmaudio>\n"},
        {Src(NET_ALMSRC_SMART, NET_SMART_PEOPLE_GATHER, "1"),
         "POST //vxsapi//event//1//personevt//aggregate//1 HTTP/1.1", "\t\t\t\t<ratio>8</ratio>\n",
         "\t\t\t\t</otherlinkmode>\n\t\t\t</area>\n\t\t</areas>\n\t\t<alarmaudio>\n"},
        {Src(NET_ALMSRC_SMART, NET_SMART_VIRTUAL_FOCUS), "POST //vxsapi//event//1//virtualfocus HTTP/1.1",
         "\t\t<level>3</level>\n", "\t\t</alarmaudio>\n\t</virtualfocusinfo>\n"},
        {Src(NET_ALMSRC_SMART, NET_SMART_SCENE_CHANGE), "POST //vxsapi//event//1//sightchange HTTP/1.1",
         "\t\t<chkmode>software</chkmode>\n", "\t\t</alarmaudio>\n\t</sightchangeinfo>\n"},
        {Src(NET_ALMSRC_SMART, NET_SMART_SHIELD), "POST //vxsapi//event//shieldalarm//1 HTTP/1.1",
         "\t\t<alllevel>30</alllevel>\n", "\t\t</alarmaudio>\n\t</shieldalarminfo>\n"},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszWrite);
        auto pCfg = LinkCfg(t.tSrc);
        // Cleared because the read may add to the mask; the bits written back are then those the
        // rule had.
        pCfg->dwRegular = 0;
        // Read, then written back with the longest alarm sound text the camera keeps.
        ASSERT_EQ(NET_OK, IPC_GetAlarmLinkCfg(tHandle, pCfg.get()));
        // 128 characters followed by a terminator, so the text arrives whole and the last check
        // can look for its full length.
        memset(pCfg->szText, 'x', 128);
        pCfg->szText[128] = '\0';
        Take();
        ASSERT_EQ(NET_OK, IPC_SetAlarmLinkCfg(tHandle, *pCfg));
        const auto vReqs = Take();
        // The first request is the read inside the write operation; the second carries the changed
        // rule.
        ASSERT_EQ(2u, vReqs.size());
        EXPECT_EQ(t.pszWrite, vReqs[1]["request_line"]);
        const std::string strParam = Param(vReqs[1]);
        EXPECT_NE(std::string::npos, strParam.find(t.strInRule)) << strParam;
        EXPECT_NE(std::string::npos, strParam.find(t.strLinkEnd)) << strParam;
        EXPECT_NE(std::string::npos, strParam.find(std::string(128, 'x')));
    }
}

// Reads the alarms the recorder starts with: an alarm input, a smart alarm and a user-defined
// rule, which fill different fields of an entry.
TEST_F(CameraAlarms, ActiveAlarms)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    auto *ptList = new TNetAlarmStateList;
    // As the record is not cleared by the caller here, the checks below can tell which fields an
    // entry leaves alone.
    memset(ptList, 0x5A, sizeof(*ptList));
    ASSERT_EQ(NET_OK, IPC_GetChnAlarmState(tHandle, ptList));
    const auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("GET //vxsapi//event//GetChnAlarmState HTTP/1.1", vReqs[0]["request_line"]);
    // This operation is a GET with an empty body, so no credential document goes along as it does
    // in the other requests.
    EXPECT_EQ(0, vReqs[0]["length"]);
    ASSERT_EQ(3, ptList->nNum);
    const TNetAlarmStateItem &tIn = ptList->atItems[0];
    EXPECT_STREQ("1", tIn.szDevId);
    EXPECT_EQ(NET_ALMSRC_ALARMIN, tIn.eAlmSrcType);
    EXPECT_EQ(1, tIn.nAlmInNum);
    // The camera separates date and time with a "T"; the record gets a blank in its place and no
    // milliseconds.
    EXPECT_STREQ("2024-05-01 08:30:15", tIn.szTime);
    EXPECT_EQ(0x5A5A5A5Au, tIn.dwSysAlmType); // not reported by a camera
    EXPECT_EQ(NET_SMART_WARNING_LINE, ptList->atItems[1].eSmartType);
    EXPECT_EQ(NET_ALMSRC_SMART, ptList->atItems[1].eAlmSrcType);
    // A user-defined rule is known by its number only, so the smart kind next to it stays as it
    // was.
    EXPECT_EQ(5, ptList->atItems[2].nUsrDefId);
    EXPECT_EQ(0x5A5A5A5Au, ptList->atItems[2].eSmartType); // a user rule leaves the kind
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetChnAlarmState(tHandle, nullptr));
    delete ptList;
}

// Broken and unusual lists never fail the operation. It returns what could be read up to the first
// bad entry, or leaves the record alone when there is no usable list, so callers must go by nNum
// and not by the return value.
TEST_F(CameraAlarms, ActiveAlarmAnswers)
{
    const TNetHandleInfo tHandle = Login();
    // Builds one alarm of device "7". An empty strNum leaves the whole element out, which is not
    // the same as sending an empty one.
    auto Alm = [](const std::string &strType, const std::string &strNum, const std::string &strTime) {
        return "<Alm><AlmSrc><DevID>7</DevID><Type>" + strType + "</Type>" +
               (strNum.empty() ? "" : "<Num>" + strNum + "</Num>") + "</AlmSrc><Time>" + strTime + "</Time></Alm>";
    };
    std::string strMany;
    for (int i = 0; i < 130; i++) {
        // Seconds run from 10 to 59 and start over, so they always have two digits. The last entry
        // kept is number 127, and 10 + 127 % 50 gives 37, the time the first case expects.
        strMany += Alm("MovDetect", "", "2024-05-01T00:00:" + std::to_string(10 + i % 50) + ".000");
    }
    const std::string strTime = "2024-05-01T08:30:15.000";
    const struct {
        const char *pszCase;
        std::string strAnswer;
        // The count is of entries really filled: 300 announced and 130 present give 128, the
        // record's limit, and three announced with two present give 2.
        s32 nNum;           // 0x5A5A5A5A: the record untouched
        // A "T" after the date becomes a blank and the four characters ".000" are dropped. From
        // the long time 19 characters are kept before that gap and 8 after it, which makes 27; a
        // text as short as "08:30" is taken as it is.
        std::string strTime; // of the last entry filled
        // Stays at the pattern unless the last entry names a known smart kind, as "LeaveBehind"
        // does.
        u32 eSmart;          // of the last entry
        // "usrdef_16" is found even inside other text and gives 16. "usrdef_17" gives no number,
        // yet its entry still counts.
        s32 nUsrDefId;
    } atCase[] = {
        {"300 announced, 130 present", "<GetChnAlarmStateResp><AlmList num=\"300\">" + strMany + "</AlmList>"
                                       "</GetChnAlarmStateResp>",
         128, "2024-05-01 00:00:37", 0x5A5A5A5A, 0x5A5A5A5A},
        {"three announced, two present", "<GetChnAlarmStateResp><AlmList num=\"3\">" +
                                             Alm("Smart", "TakeAway", strTime) + Alm("Smart", "usrdef_17", strTime) +
                                             "</AlmList></GetChnAlarmStateResp>",
         2, "2024-05-01 08:30:15", 0x5A5A5A5A, 0x5A5A5A5A},
        {"a smart alarm without Num ends the list", "<GetChnAlarmStateResp><AlmList num=\"3\">" +
                                                        Alm("Smart", "LeaveBehind", strTime) +
                                                        Alm("Smart", "", strTime) + "</AlmList></GetChnAlarmStateResp>",
         1, "2024-05-01 08:30:15", NET_SMART_OBJECT_LEFT, 0x5A5A5A5A},
        {"an Alm without AlmSrc ends the list", "<GetChnAlarmStateResp><AlmList num=\"2\">" +
                                                    Alm("AlmIn", "2", strTime) + "<Alm><Time>x</Time></Alm>" +
                                                    "</AlmList></GetChnAlarmStateResp>",
         1, "2024-05-01 08:30:15", 0x5A5A5A5A, 0x5A5A5A5A},
        {"short and odd times", "<GetChnAlarmStateResp><AlmList num=\"1\">" + Alm("VidLost", "", "08:30") +
                                    "</AlmList></GetChnAlarmStateResp>",
         1, "08:30", 0x5A5A5A5A, 0x5A5A5A5A},
        {"a time of exactly 19 characters", "<GetChnAlarmStateResp><AlmList num=\"1\">" +
                                                Alm("Sys", "", "2024-05-01T08:30:15") +
                                                "</AlmList></GetChnAlarmStateResp>",
         1, "2024-05-01 08:30:15", 0x5A5A5A5A, 0x5A5A5A5A},
        {"a long time", "<GetChnAlarmStateResp><AlmList num=\"1\">" +
                            Alm("MovDetect", "", "2024-05-01T08:30:15.000+08:00-extra-long-text") +
                            "</AlmList></GetChnAlarmStateResp>",
         1, "2024-05-01 08:30:15+08:00-e", 0x5A5A5A5A, 0x5A5A5A5A},
        {"a usrdef rule inside other text", "<GetChnAlarmStateResp><AlmList num=\"1\">" +
                                                Alm("Smart", "x_usrdef_16", strTime) + "</AlmList></GetChnAlarmStateResp>",
         1, "2024-05-01 08:30:15", 0x5A5A5A5A, 16},
        {"no num", "<GetChnAlarmStateResp><AlmList>" + Alm("AlmIn", "1", strTime) + "</AlmList></GetChnAlarmStateResp>",
         0x5A5A5A5A, "", 0, 0},
        {"no root", "<StateResp/>", 0x5A5A5A5A, "", 0, 0},
        {"not XML", "<GetChnAlarmStateResp><AlmList num=\"1\">", 0x5A5A5A5A, "", 0, 0},
    };
    auto *ptList = new TNetAlarmStateList;
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszCase);
        AnswerOnce("/vxsapi/event/GetChnAlarmState", t.strAnswer);
        // The same list serves all cases, so it gets the pattern back each time; otherwise an
        // entry from an earlier case could pass for a new one.
        memset(ptList, 0x5A, sizeof(*ptList));
        ASSERT_EQ(NET_OK, IPC_GetChnAlarmState(tHandle, ptList)); // never a parse failure
        ASSERT_EQ(t.nNum, ptList->nNum);
        // There is no last entry to look at when the record was left alone, and the pattern used
        // as a count would index far outside the list. One byte of the first entry is checked
        // instead.
        if (t.nNum == 0x5A5A5A5A) {
            EXPECT_EQ(0x5A, static_cast<unsigned char>(ptList->atItems[0].szDevId[0]));
            continue;
        }
        const TNetAlarmStateItem &tLast = ptList->atItems[t.nNum - 1];
        EXPECT_STREQ("7", tLast.szDevId);
        EXPECT_EQ(t.strTime, tLast.szTime);
        EXPECT_EQ(t.eSmart, tLast.eSmartType);
        EXPECT_EQ(t.nUsrDefId, tLast.nUsrDefId);
        // Entries after those filled are the caller's.
        if (t.nNum < NET_MAX_ALARM_STATE_NUM) {
            // Reached only when fewer entries than the maximum were filled, since after a full
            // list there is no next entry to look at.
            EXPECT_EQ(0x5A5A5A5Au, ptList->atItems[t.nNum].eAlmSrcType);
        }
    }
    delete ptList;
}

}  // namespace
