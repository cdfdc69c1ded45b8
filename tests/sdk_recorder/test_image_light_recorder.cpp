// Focus, white balance, day/night switching, noise reduction and dynamic range through NET_ against the demo
// recorder: each Set checked by xmllint and read back into the recorder's state, whose next Get returns it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>

#include "netsdkimage.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Drives the focus, white balance, day/night, noise and dynamic range calls in round trips: log
// in, Get a group, change some fields, Set it, then Get into a new record and compare. Sets whose
// request matters go through LightSet, which isolates the one request in the recorder's log and
// hands its text back. The recorder behind s_pRec holds the state between calls, so the fixed
// numbers expected from the first Gets need it to start from its initial settings. The last tests
// cover a count that must be refused before sending and answers that must fail to parse.
const char kLightGetPath[] = "/nvrcgi/chnmange/GetIspCfg";
const char kLightSetPath[] = "/nvrcgi/chnmange/SetIspCfg";

class ImageLightRecorder : public CSdkCallSuite {
protected:
    // Clears the log directly before the call, so earlier Gets and Sets cannot be taken for the
    // request under test. The checks are EXPECT because gtest's ASSERT macros need a function
    // returning void; after a failure the method still returns what it found.
    std::string LightSet(const std::function<int()> &fnCall)
    {
        EXPECT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(NET_OK, fnCall());
        const std::string strReq = Request(Only(kLightSetPath));
        EXPECT_TRUE(WellFormed(strReq)) << strReq;
        return strReq;
    }
    // Starts from zero so that nTimeNum and bAllEnable hold no stray values when a test sends the
    // record without a Get first.
    static TNetIspDayNightSwitchCfg DayNight()
    {
        TNetIspDayNightSwitchCfg t;
        memset(&t, 0, sizeof(t));
        t.nChnId = 1;
        return t;
    }
};

TEST_F(ImageLightRecorder, FocusWhiteBalanceNoiseAndRange)
{
    const u32 dwHandle = Login();
    TNetIspFocusCfg tFocus;
    memset(&tFocus, 0, sizeof(tFocus));
    tFocus.nChnId = 1;
    ASSERT_EQ(NET_OK, NET_GetIspFocusCfg(dwHandle, &tFocus));
    EXPECT_EQ(1u, tFocus.bFocusRoiAreaSup);
    EXPECT_EQ(static_cast<u32>(NET_FOCUSAREA_CENTRE), tFocus.eFocusRoiArea);
    EXPECT_EQ(100, tFocus.tFocusRoi.nWidth);
    tFocus.eFocusRoiArea = NET_FOCUSAREA_CUSTOMIZED;
    // The order is X, Y, width, height, while the document puts H before W: 300 must come out as W
    // and 200 as H. Unequal sides make a swap visible.
    tFocus.tFocusRoi = {10, 20, 300, 200};
    EXPECT_THAT(LightSet([&] { return NET_SetIspFocusCfg(dwHandle, tFocus); }),
                HasSubstr("<FocusRoi>\n\t\t\t<X>10</X>\n\t\t\t<Y>20</Y>\n\t\t\t<H>200</H>\n\t\t\t<W>300</W>"));
    // Reading into a new zeroed record proves that the values come from the recorder and are not
    // left over from tFocus.
    TNetIspFocusCfg tFocusBack;
    memset(&tFocusBack, 0, sizeof(tFocusBack));
    tFocusBack.nChnId = 1;
    ASSERT_EQ(NET_OK, NET_GetIspFocusCfg(dwHandle, &tFocusBack));
    EXPECT_EQ(static_cast<u32>(NET_FOCUSAREA_CUSTOMIZED), tFocusBack.eFocusRoiArea);
    EXPECT_EQ(300, tFocusBack.tFocusRoi.nWidth);
    EXPECT_EQ(200, tFocusBack.tFocusRoi.nHeight);

    TNetIspWhiteBalanceCfg tWb = {1, 0, 0, 0, 0};
    ASSERT_EQ(NET_OK, NET_GetIspWhiteBalanceCfg(dwHandle, &tWb));
    EXPECT_EQ(static_cast<u32>(NET_WB_AUTO1), tWb.eMode);
    tWb.eMode = NET_WB_SUNLIGHT;
    // A negative value checks that the sign survives both the writing and the reading.
    tWb.nWBalanceRed = -7;
    // The returned text is not needed here, but LightSet still checks the result code and the form
    // of the request.
    LightSet([&] { return NET_SetIspWhiteBalanceCfg(dwHandle, tWb); });
    TNetIspWhiteBalanceCfg tWbBack = {1, 0, 0, 0, 0};
    ASSERT_EQ(NET_OK, NET_GetIspWhiteBalanceCfg(dwHandle, &tWbBack));
    EXPECT_EQ(static_cast<u32>(NET_WB_SUNLIGHT), tWbBack.eMode);
    EXPECT_EQ(-7, tWbBack.nWBalanceRed);

    TNetIspDenoise3DCfg t3d = {1, 0, 0, 0};
    ASSERT_EQ(NET_OK, NET_GetIspDenoise3DCfg(dwHandle, &t3d));
    EXPECT_EQ(static_cast<u32>(NET_DENOISE_AUTO), t3d.eMode);
    // The record goes back as it was read, so this checks that the enum value for auto is written
    // as the word the document uses.
    EXPECT_THAT(LightSet([&] { return NET_SetIspDenoise3DCfg(dwHandle, t3d); }), HasSubstr("<Mode3D>auto</Mode3D>"));
    TNetIspDenoise2DCfg t2d = {1, 0, 0, 0};
    // The capture must end before any ASSERT can leave the test, since gtest allows one stdout
    // capture at a time. That is why the result is kept in n2d and checked only after the log has
    // been fetched.
    CaptureStdout();
    const int n2d = NET_GetIspDenoise2DCfg(dwHandle, &t2d);
    const std::string strLog = GetCapturedStdout();
    ASSERT_EQ(NET_OK, n2d);
    // The logged name differs from the name of the function called. The test pins the text as it
    // is printed, so a change to that log string has to be made here too.
    EXPECT_THAT(strLog, HasSubstr("[NET_GetIspTNetIspDenoise2DCfg] begin, dwHandle="));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetIspTNetIspDenoise2DCfg] end, nRet=0"));
    EXPECT_EQ(50, t2d.nLevel);

    TNetIspDynamicRegulateCfg tDr;
    memset(&tDr, 0, sizeof(tDr));
    tDr.nChnId = 1;
    ASSERT_EQ(NET_OK, NET_GetIspDynamicRegulateCfg(dwHandle, &tDr));
    EXPECT_EQ(static_cast<u32>(NET_BLC_CENTER), tDr.eBlcRegionType);
    EXPECT_EQ(4, tDr.tBlcRegion.nHeight);
    tDr.eMode = NET_DR_REGION;
    tDr.eBlcRegionType = NET_BLC_CUSTOM;
    // Width 70 and height 80 differ from each other and from the height of 4 read above, so
    // neither a swap nor an ignored write can pass.
    tDr.tBlcRegion = {5, 6, 70, 80};
    LightSet([&] { return NET_SetIspDynamicRegulateCfg(dwHandle, tDr); });
    TNetIspDynamicRegulateCfg tDrBack;
    memset(&tDrBack, 0, sizeof(tDrBack));
    tDrBack.nChnId = 1;
    ASSERT_EQ(NET_OK, NET_GetIspDynamicRegulateCfg(dwHandle, &tDrBack));
    EXPECT_EQ(static_cast<u32>(NET_DR_REGION), tDrBack.eMode);
    EXPECT_EQ(70, tDrBack.tBlcRegion.nWidth);
    EXPECT_EQ(80, tDrBack.tBlcRegion.nHeight);
}

// Runs through three states on one record: the recorder's initial entries, one time for the whole
// week, and a single weekday entry. tDn is reused throughout, so each step starts with the fields
// the previous one left.
TEST_F(ImageLightRecorder, DayNightTimesRoundTrip)
{
    const u32 dwHandle = Login();
    TNetIspDayNightSwitchCfg tDn = DayNight();
    ASSERT_EQ(NET_OK, NET_GetIspDayNightSwitchCfg(dwHandle, &tDn));
    EXPECT_EQ(120, tDn.nDelayTimeMax);
    // Fatal on purpose: the checks below read entries 0 and 1, which mean nothing unless two were
    // filled.
    ASSERT_EQ(2, tDn.nTimeNum);
    EXPECT_EQ(7u, tDn.atTime[0].dwWeekDay);
    EXPECT_EQ(1u, tDn.atTime[0].bEnable);
    EXPECT_EQ(1u, tDn.atTime[1].dwWeekDay);
    EXPECT_STREQ("07:00:00", tDn.atTime[1].achEndTime);

    // one time for the whole week, then weekday entries again: each replaces the other at the recorder
    tDn.bAllEnable = 1;
    strcpy(tDn.achAllStartTime, "19:30:00");
    strcpy(tDn.achAllEndTime, "06:30:00");
    tDn.nDelayTime = 9;
    const std::string strAll = LightSet([&] { return NET_SetIspDayNightSwitchCfg(dwHandle, tDn); });
    EXPECT_THAT(strAll, HasSubstr("<All enable=\"true\">"));
    // The entry count and the upper limits come with a Get and must not be sent back in a Set.
    EXPECT_THAT(strAll, Not(HasSubstr("num=")));
    EXPECT_THAT(strAll, Not(HasSubstr("max=")));
    TNetIspDayNightSwitchCfg tAll = DayNight();
    ASSERT_EQ(NET_OK, NET_GetIspDayNightSwitchCfg(dwHandle, &tAll));
    EXPECT_EQ(1u, tAll.bAllEnable);
    EXPECT_STREQ("19:30:00", tAll.achAllStartTime);
    EXPECT_EQ(9, tAll.nDelayTime);
    // The limit was not in the request, so 120 here shows that the recorder kept its own and
    // changed just the delay to 9.
    EXPECT_EQ(120, tAll.nDelayTimeMax);

    tDn.bAllEnable = 0;
    // The first Get left two entries in tDn. With the count at 1 the old second entry is still in
    // the array but must not be sent.
    tDn.nTimeNum = 1;
    // Weekday 5 with its enable flag at 0: a disabled entry has to be stored and returned, not
    // dropped.
    tDn.atTime[0] = {5, 0, "21:00:00", "05:00:00"};
    LightSet([&] { return NET_SetIspDayNightSwitchCfg(dwHandle, tDn); });
    TNetIspDayNightSwitchCfg tWeek = DayNight();
    ASSERT_EQ(NET_OK, NET_GetIspDayNightSwitchCfg(dwHandle, &tWeek));
    EXPECT_EQ(0u, tWeek.bAllEnable);
    ASSERT_EQ(1, tWeek.nTimeNum);
    EXPECT_EQ(5u, tWeek.atTime[0].dwWeekDay);
    EXPECT_EQ(0u, tWeek.atTime[0].bEnable);
    EXPECT_STREQ("21:00:00", tWeek.atTime[0].achStartTime);
}

TEST_F(ImageLightRecorder, DayNightCountBeyondTheRecordSendsNothing)
{
    const u32 dwHandle = Login();
    TNetIspDayNightSwitchCfg tDn = DayNight();
    tDn.nTimeNum = 9;
    // The log is emptied after the login, so an empty list of Set requests below speaks for this
    // call alone.
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetIspDayNightSwitchCfg(dwHandle, tDn));
    EXPECT_TRUE(s_pRec->Requests(kLightSetPath).empty());
    // with the whole-week time the entries are not sent, so their count does not matter
    tDn.bAllEnable = 1;
    // nTimeNum is still 9, so bAllEnable alone turns the refusal into NET_OK.
    EXPECT_EQ(NET_OK, NET_SetIspDayNightSwitchCfg(dwHandle, tDn));
}

TEST_F(ImageLightRecorder, AnswersTheReadersRefuse)
{
    const u32 dwHandle = Login();
    // The first body is well-formed, but DelayTime has a min and no max, Focus has no FocusRoi,
    // and BlcRegionType has no opt. The second never closes DayNightSwitch and lacks the other two
    // groups.
    const std::string astrBodies[] = {
        "<GetIspCfgResp><DayNightSwitch><Mode opt=\"day\">day</Mode><Trigger opt=\"day\">day</Trigger>"
        "<SensLevel min=\"0\" max=\"1\">1</SensLevel><GainThreshold min=\"0\" max=\"1\">1</GainThreshold>"
        "<DelayTime min=\"0\">1</DelayTime></DayNightSwitch><Focus><Mode opt=\"lock\">lock</Mode>"
        "<FocusMin opt=\"1m\">1m</FocusMin><FocusRoiArea opt=\"centre\">centre</FocusRoiArea></Focus>"
        "<DynamicRegulate><Mode opt=\"close\">close</Mode><BlcRegionType>up</BlcRegionType></DynamicRegulate>"
        "</GetIspCfgResp>",
        "<GetIspCfgResp><DayNightSwitch><Mode opt=\"day\">day</Mode></GetIspCfgResp>",
    };
    for (const std::string &strBody : astrBodies) {
        // One prepared answer serves the three Gets below, since they all ask the same path and
        // each reads its own group from the document.
        Answer(kLightGetPath, strBody, "GetIspCfgReq");
        TNetIspDayNightSwitchCfg tDn = DayNight();
        TNetIspFocusCfg tFocus;
        memset(&tFocus, 0, sizeof(tFocus));
        TNetIspDynamicRegulateCfg tDr;
        memset(&tDr, 0, sizeof(tDr));
        // The body is printed on failure because the loop gives no other sign of which answer was
        // accepted.
        EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetIspDayNightSwitchCfg(dwHandle, &tDn)) << strBody;
        EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetIspFocusCfg(dwHandle, &tFocus)) << strBody;
        EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetIspDynamicRegulateCfg(dwHandle, &tDr)) << strBody;
    }
}

}  // namespace
