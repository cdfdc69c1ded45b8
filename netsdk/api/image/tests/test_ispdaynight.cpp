// The day/night group through its table: ranged values, the whole-week time or the weekday entries with
// their own day numbering, both ways.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>

#include "api/image/ispgroups.h"
#include "apixmltest.h"
#include "core/memory/memmgr.h"

namespace {

// Runs the group's table in both directions on one shared record: DnRequest writes m_tDn out,
// DnParse reads an answer into it. Neither resets the record, so a test can preset fields and see
// which ones survive.
class IspDayNight : public ApiXmlTest {
protected:
    // Also called by hand for each table row. The channel has to be set after the memset, and it
    // reappears as NvrChnID in the requests.
    void SetUp() override
    {
        ApiXmlTest::SetUp();
        memset(&m_tDn, 0, sizeof(m_tDn));
        m_tDn.nChnId = 4;
    }
    // Builds the request, expects success and well-formed XML, and returns the text for
    // comparison. A failed expectation is reported, but the test goes on.
    std::string DnRequest()
    {
        const TMsg t = Build(MEMTYPE_4K, [&](char *p, int n) {
            return BuildXmlSetIspGroupCfg(kIspDayNightSwitch, kBlock, p, n, &m_tDn);
        });
        EXPECT_EQ(1, t.nRet);
        EXPECT_TRUE(WellFormed(t.Body())) << t.Body();
        return t.Request();
    }
    // Returns the parser's result unchecked, because many rows expect 0.
    int DnParse(const std::string &strInner)
    {
        return ParseXmlGetIspGroupCfg(
            kIspDayNightSwitch, Text("<GetIspCfgResp><DayNightSwitch>" + strInner + "</DayNightSwitch></GetIspCfgResp>"),
            &m_tDn);
    }
    TNetIspDayNightSwitchCfg m_tDn;
};

// Everything the parser needs ahead of fixedtime, with valid ranges, so that a row using it can
// fail only through its fixedtime part.
const std::string kDnHead =
    "<Mode opt=\"day,night,time\">time</Mode><Trigger opt=\"day,auto_ladr\">auto_ladr</Trigger>"
    "<SensLevel min=\"0\" max=\"10\">5</SensLevel><GainThreshold min=\"1\" max=\"99\">40</GainThreshold>"
    "<DelayTime min=\"3\" max=\"120\">7</DelayTime><LightSens min=\"0\" max=\"100\">50</LightSens>"
    "<LightThr min=\"-5\" max=\"5\">2</LightThr>";

// Makes entries with index 0 upward, even ones enabled, odd ones "no", each starting at the hour
// of its index. EndTime is left out on purpose for the checks that the old text stays. Hours have
// two digits up to nCount 10.
std::string Weekdays(int nCount)
{
    std::string str;
    for (int i = 0; i < nCount; i++) {
        str += "<weekday index=\"" + std::to_string(i) + "\" enable=\"" + (i % 2 == 0 ? "true" : "no") +
               "\"><StartTime>0" + std::to_string(i) + ":00:00</StartTime></weekday>";
    }
    return str;
}

// fnCheck may be null for rows where the return value says enough.
struct TDnGetRow {
    const char *pszName;
    std::string strAnswer;
    int nRet;
    std::function<void(const TNetIspDayNightSwitchCfg &)> fnCheck;
};

TEST_F(IspDayNight, Answers)
{
    const TDnGetRow atRows[] = {
        {"modes and ranges",
         kDnHead + "<fixedtime><All enable=\"true\"><StartTime>18:00:00</StartTime></All></fixedtime>", 1,
         [](const TNetIspDayNightSwitchCfg &t) {
             // Three offered modes give three bits: 1 + 2 + 8 = 11.
             EXPECT_EQ(11u, t.dwModeOpt);
             EXPECT_EQ(static_cast<u32>(NET_DAYNIGHT_TIME), t.eMode);
             // Two offered triggers: 1 + 32 = 33.
             EXPECT_EQ(33u, t.dwTriggerOpt);
             EXPECT_EQ(static_cast<u32>(NET_DAYNIGHT_AUTO_LADR), t.eTrigger);
             EXPECT_EQ(5, t.nSensLevel);
             EXPECT_EQ(10, t.nSensLevelMax);
             EXPECT_EQ(1, t.nGainThresholdMin);
             EXPECT_EQ(120, t.nDelayTimeMax);
             EXPECT_EQ(-5, t.nLightThrMin);
             EXPECT_EQ(2, t.nLightThr);
             EXPECT_EQ(1u, t.bAllEnable);
             EXPECT_STREQ("18:00:00", t.achAllStartTime);
             // The answer has no EndTime, so the preset text is still there.
             EXPECT_STREQ("end", t.achAllEndTime);
             EXPECT_EQ(5, t.nTimeNum);
         }},
        {"whole week disabled keeps the weekday count",
         kDnHead + "<fixedtime><All enable=\"false\"/>" + Weekdays(2) + "</fixedtime>", 1,
         [](const TNetIspDayNightSwitchCfg &t) {
             // The presence of All decides, not its flag: even when disabled it keeps the two
             // weekday entries from being read, and count and day hold their presets 5 and 9.
             EXPECT_EQ(0u, t.bAllEnable);
             EXPECT_EQ(5, t.nTimeNum);
             EXPECT_EQ(9u, t.atTime[0].dwWeekDay);
         }},
        {"ten weekdays give 8, index 0 is day 7, index 7 keeps the day",
         kDnHead + "<fixedtime num=\"10\">" + Weekdays(10) + "</fixedtime>", 1,
         [](const TNetIspDayNightSwitchCfg &t) {
             // Ten entries arrive, and eight are kept.
             EXPECT_EQ(8, t.nTimeNum);
             EXPECT_EQ(7u, t.atTime[0].dwWeekDay);
             EXPECT_EQ(1u, t.atTime[0].bEnable);
             EXPECT_STREQ("00:00:00", t.atTime[0].achStartTime);
             EXPECT_STREQ("end", t.atTime[0].achEndTime);
             EXPECT_EQ(6u, t.atTime[6].dwWeekDay);
             // Index 7 names no day, so the preset 9 stays, while the rest of the entry is read as
             // usual.
             EXPECT_EQ(9u, t.atTime[7].dwWeekDay);
             EXPECT_EQ(0u, t.atTime[7].bEnable);
             EXPECT_STREQ("07:00:00", t.atTime[7].achStartTime);
         }},
        {"entries follow the first weekday whatever their names",
         kDnHead + "<fixedtime><x index=\"3\" enable=\"true\"/><weekday index=\"2\" enable=\"true\"/>"
                   "<day index=\"1\" enable=\"true\"/></fixedtime>",
         1,
         [](const TNetIspDayNightSwitchCfg &t) {
             // The element x comes before the first weekday and is skipped; after that weekday any
             // name counts, which makes two entries.
             EXPECT_EQ(2, t.nTimeNum);
             EXPECT_EQ(2u, t.atTime[0].dwWeekDay);
             EXPECT_EQ(1u, t.atTime[1].dwWeekDay);
         }},
        {"no weekday: none", kDnHead + "<fixedtime num=\"3\"/>", 1,
         [](const TNetIspDayNightSwitchCfg &t) { EXPECT_EQ(0, t.nTimeNum); }},
        {"a weekday without enable",
         kDnHead + "<fixedtime>" + Weekdays(1) + "<weekday index=\"2\"/></fixedtime>", 0,
         [](const TNetIspDayNightSwitchCfg &t) {
             // The incomplete entry is not counted, yet its day is already stored, because index
             // is read before enable.
             EXPECT_EQ(1, t.nTimeNum);
             EXPECT_EQ(2u, t.atTime[1].dwWeekDay);
         }},
        {"a weekday without index", kDnHead + "<fixedtime><weekday enable=\"true\"/></fixedtime>", 0, nullptr},
        {"All without enable", kDnHead + "<fixedtime><All/></fixedtime>", 0,
         [](const TNetIspDayNightSwitchCfg &t) { EXPECT_EQ(3u, t.bAllEnable); }},
        {"no fixedtime", kDnHead, 0, nullptr},
        {"DelayTime without max",
         "<Mode opt=\"day\">day</Mode><Trigger opt=\"day\">day</Trigger><SensLevel min=\"0\" max=\"10\">5</SensLevel>"
         "<GainThreshold min=\"1\" max=\"99\">40</GainThreshold><DelayTime min=\"3\">7</DelayTime>",
         0,
         [](const TNetIspDayNightSwitchCfg &t) {
             // Fields are stored one by one: the threshold before the bad element, then the delay
             // and its minimum, are in the record when the missing max ends the parse. The maximum
             // is still 0 from SetUp.
             EXPECT_EQ(40, t.nGainThreshold);
             EXPECT_EQ(7, t.nDelayTime);
             EXPECT_EQ(3, t.nDelayTimeMin);
             EXPECT_EQ(0, t.nDelayTimeMax);
         }},
        {"no trigger", "<Mode opt=\"day\">day</Mode>", 0, nullptr},
    };
    for (const TDnGetRow &r : atRows) {
        // Every row starts from a cleared record, then gets presets its answer does not contain
        // (3, 5, 9, "end"), so an untouched field can be told from one that was written.
        SetUp();
        m_tDn.bAllEnable = 3;
        m_tDn.nTimeNum = 5;
        strcpy(m_tDn.achAllEndTime, "end");
        for (TNetIspDayNightTime &tTime : m_tDn.atTime) {
            tTime.dwWeekDay = 9;
            strcpy(tTime.achEndTime, "end");
        }
        EXPECT_EQ(r.nRet, DnParse(r.strAnswer)) << r.pszName;
        if (r.fnCheck) {
            SCOPED_TRACE(r.pszName);
            r.fnCheck(m_tDn);
        }
    }
}

TEST_F(IspDayNight, Requests)
{
    m_tDn.eMode = NET_DAYNIGHT_TRIGGER;
    // 3 has no trigger word, so the expected request has no Trigger element.
    m_tDn.eTrigger = 3;
    m_tDn.nSensLevel = 1;
    // The limits contradict the values on purpose: SensLevel 1 lies below its minimum of 100 and
    // is still sent, and no limit appears in the request.
    m_tDn.nSensLevelMin = 100;
    m_tDn.nGainThreshold = 2;
    m_tDn.nDelayTime = 3;
    m_tDn.nLightSens = 4;
    m_tDn.nLightThr = -5;
    m_tDn.nLightThrMax = 100;
    m_tDn.bAllEnable = 2;
    strcpy(m_tDn.achAllStartTime, "20:00:00");
    strcpy(m_tDn.achAllEndTime, "05:00:00");
    // Ignored while the whole-week time is enabled: the expected fixedtime holds All and no
    // weekday entries.
    m_tDn.nTimeNum = 3;
    EXPECT_EQ("<SetIspCfgReq>\n\t<NvrChnID>4</NvrChnID>\n\t<DayNightSwitch>\n\t\t<Mode>trigger</Mode>\n"
              "\t\t<SensLevel>1</SensLevel>\n\t\t<GainThreshold>2</GainThreshold>\n\t\t<DelayTime>3</DelayTime>\n"
              "\t\t<LightSens>4</LightSens>\n\t\t<LightThr>-5</LightThr>\n\t\t<fixedtime>\n"
              "\t\t\t<All enable=\"true\">\n\t\t\t\t<StartTime>20:00:00</StartTime>\n"
              "\t\t\t\t<EndTime>05:00:00</EndTime>\n\t\t\t</All>\n\t\t</fixedtime>\n\t</DayNightSwitch>\n"
              "</SetIspCfgReq>\n",
              DnRequest());

    m_tDn.bAllEnable = 0;
    m_tDn.nTimeNum = 2;
    // Day 7 goes out as index 0 and day 3 as index 3. The second entry shows that an empty time
    // gives an empty element and that the text "x" is sent without a format check.
    m_tDn.atTime[0] = {7, 1, "18:00:00", "06:00:00"};
    m_tDn.atTime[1] = {3, 0, "", "x"};
    const std::string strWeek = DnRequest();
    EXPECT_NE(std::string::npos,
              strWeek.find("\t\t<fixedtime num=\"2\">\n\t\t\t<weekday index=\"0\" enable=\"true\">\n"
                           "\t\t\t\t<StartTime>18:00:00</StartTime>\n\t\t\t\t<EndTime>06:00:00</EndTime>\n"
                           "\t\t\t</weekday>\n\t\t\t<weekday index=\"3\" enable=\"false\">\n"
                           "\t\t\t\t<StartTime/>\n\t\t\t\t<EndTime>x</EndTime>\n\t\t\t</weekday>\n"
                           "\t\t</fixedtime>\n"))
        << strWeek;
    // Searches the whole request, so a limit sent with any of the ranged values would be found.
    EXPECT_EQ(std::string::npos, strWeek.find("min"));

    // A count of 0 or less writes no entries, but the number itself is sent as it is, even -3.
    for (s32 nNone : {0, -3}) {
        m_tDn.nTimeNum = nNone;
        EXPECT_NE(std::string::npos, DnRequest().find("<fixedtime num=\"" + std::to_string(nNone) + "\"/>"));
    }
}

}  // namespace
