// The time calls through NET_ against the demo recorder: the requests as the recorder received
// them (hand-written expectations, xmllint), what comes back into the records, times written and
// read in every style with Python's datetime as the judge of the instants, the argument checks
// that send nothing, the camera form, and that no credential reaches the log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The extended and the basic form of the time calls share these two paths. The path alone does not
// tell which form went out, so the tests compare the whole request body as well.
const char kGetTime[] = "/nvrcgi/system/GetSysTimeInfo";
const char kSetTime[] = "/nvrcgi/system/SetSysTimeInfo";
const char kGetSync[] = "/nvrcgi/chnmange/GetTimeSyncCfg";
const char kSetSync[] = "/nvrcgi/chnmange/SetTimeSyncCfg";

// Adds nothing to the suite; it only groups these tests under a name of their own. The login, the
// recorder handle s_pRec and the request helpers come with sdkcallsuite.h.
class TimeRecorder : public CSdkCallSuite {};

// Seconds from the written time to the time read back, both read by Python's datetime; a text
// without a zone is a time in the recorder's zone. "bad" when either is no ISO time.
std::string SecondsBetween(const std::string &strSent, const char *pszZone, const std::string &strBack)
{
    // The three texts travel over stdin joined by "|", so none of them may hold a bar, and the
    // script sits in single quotes for the shell, so it may hold no apostrophe. The zone is cut by
    // position: "-03:30" gives 3 hours and 30 minutes, with the sign applied to both. int() cuts
    // towards zero, so a time read back less than a second early also counts as 0. print adds a
    // newline, which is why callers compare with "0\n".
    return RunWithInput(
        "/usr/bin/python3 -c '\n"
        "import sys, datetime as d\n"
        "sent, zone, back = sys.stdin.read().split(\"|\")\n"
        "sign = -1 if zone[0] == \"-\" else 1\n"
        "tz = d.timezone(sign * d.timedelta(hours=int(zone[1:3]), minutes=int(zone[4:6])))\n"
        "def read(t):\n"
        "    v = d.datetime.fromisoformat(t)\n"
        "    return v if v.tzinfo else v.replace(tzinfo=tz)\n"
        "try:\n"
        "    print(int((read(back) - read(sent)).total_seconds()))\n"
        "except ValueError:\n"
        "    print(\"bad\")\n"
        "'",
        strSent + "|" + pszZone + "|" + strBack);
}

// Reads the whole extended record for the tests to check, or to change and write back. EXPECT is
// used because an ASSERT returns without a value, which does not compile in a function that
// returns a record. After a failed call the test is marked failed and goes on with whatever the
// record then holds.
TNetSystemTimeParamEx ReadEx(u32 dwHandle)
{
    TNetSystemTimeParamEx t;
    // The fill makes a field the call did not write show up as 0x5A5A5A5A, where a zero could pass
    // for an answer.
    memset(&t, 0x5A, sizeof(t));
    EXPECT_EQ(NET_OK, NET_GetSystemTimeParamEx(dwHandle, &t));
    return t;
}

TEST_F(TimeRecorder, ChannelTimeSyncWrittenAndReadBack)
{
    const u32 dwHandle = Login();
    TNetTimeSyncCfg t = {2, 0, 0, 0};
    ASSERT_EQ(NET_OK, NET_GetTimeSyncCfg(dwHandle, &t));
    // The channel is input only: 2 goes in and 0 comes out, because the read overwrites it. A
    // record used again for another read needs its channel set again, as is done further down.
    EXPECT_EQ(0, t.nChnId);
    EXPECT_EQ(15u, t.dwSyncTypeSup);
    EXPECT_EQ(static_cast<u32>(NET_TIMESYNC_TIMEANDZONE), t.eSyncType);
    EXPECT_EQ(1u, t.bSyncTimeZone);
    nlohmann::json tReq = Only(kGetSync);
    EXPECT_EQ("session", tReq["auth"]["result"]);
    EXPECT_EQ("<GetTimeSyncCfgReq>\n\t<NvrChnID>2</NvrChnID>\n</GetTimeSyncCfgReq>\n", Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));

    // The record's second field has no element in the expected request; only the channel, the type
    // word and the zone flag go out.
    ASSERT_EQ(NET_OK, NET_SetTimeSyncCfg(dwHandle, {2, 0, NET_TIMESYNC_UTCTIME, 0}));
    tReq = Only(kSetSync);
    EXPECT_EQ("<SetTimeSyncCfgReq>\n\t<NvrChnID>2</NvrChnID>\n\t<Cfg>\n\t\t<SyncType>utctime</SyncType>\n"
              "\t\t<SyncTimeZone>false</SyncTimeZone>\n\t</Cfg>\n</SetTimeSyncCfgReq>\n",
              Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    // a type that is no code leaves the recorder's type as it is
    ASSERT_EQ(NET_OK, NET_SetTimeSyncCfg(dwHandle, {2, 0, 3, 1}));
    t = {2, 0, 0, 0};
    ASSERT_EQ(NET_OK, NET_GetTimeSyncCfg(dwHandle, &t));
    // The write before this sent type 3 with the zone flag at 1. The type is still the utctime of
    // the earlier write, while the flag went from 0 to 1, so an unknown type drops only its own
    // element and not the whole write.
    EXPECT_EQ(static_cast<u32>(NET_TIMESYNC_UTCTIME), t.eSyncType);
    EXPECT_EQ(1u, t.bSyncTimeZone);
    // a channel the recorder does not have: its code
    t = {99, 0, 0, 0};
    // 201 is the recorder's own code handed on to the caller, unlike the ERR_NET_ values below,
    // which are returned without a request.
    EXPECT_EQ(201, NET_GetTimeSyncCfg(dwHandle, &t));
    EXPECT_EQ(201, NET_SetTimeSyncCfg(dwHandle, {99, 0, NET_TIMESYNC_CLOSE, 1}));

    // refused before anything is sent
    ASSERT_TRUE(s_pRec->ClearLog());
    // Channel numbers start at 1: the read refuses 0 here and the write refuses -1 below.
    t = {0, 0, 0, 0};
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetTimeSyncCfg(dwHandle, &t));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetTimeSyncCfg(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetTimeSyncCfg(dwHandle, {-1, 0, NET_TIMESYNC_CLOSE, 1}));
    // The channel and type are valid here, so the unknown handle is the one thing left to refuse.
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_SetTimeSyncCfg(dwHandle + 100, {1, 0, NET_TIMESYNC_CLOSE, 1}));
    // The log was cleared before the four calls, so an empty log shows that none of them reached
    // the recorder.
    EXPECT_TRUE(s_pRec->Requests().empty());
}

TEST_F(TimeRecorder, ExtendedTimeOfTheRecorder)
{
    const u32 dwHandle = Login();
    TNetSystemTimeParamEx t = ReadEx(dwHandle);
    EXPECT_EQ(27u, t.eTimeZone);
    // The time is compared with itself, so this checks its form and not the clock: the result is
    // "0\n" for a text Python can read and "bad\n" for one it cannot.
    EXPECT_EQ("0\n", SecondsBetween(t.achTime, "+08:00", t.achTime));
    EXPECT_EQ(1u, t.tAutoSync.bEnable);
    EXPECT_EQ(static_cast<u32>(NET_SYNCTYPE_NTP), t.tAutoSync.dwSyncType);
    EXPECT_EQ(0x15Fu, t.tAutoSync.dwSyncTypeMask);
    EXPECT_EQ(2, t.tAutoSync.nPriorityNum);
    EXPECT_EQ(static_cast<u32>(NET_SYNCTYPE_GPS), t.tAutoSync.atPriority[1].dwSyncType);
    EXPECT_EQ(static_cast<u32>(NET_SYNCTYPE_PUBSEC1), t.tAutoSyncDef.dwSyncCurIndex);
    EXPECT_EQ(static_cast<u32>(NET_SYNCTYPE_PUBSEC2), t.tAutoSyncDef.atPriority[1].dwSyncType);
    EXPECT_EQ(600, t.tAutoSyncDef.nAdaptLockTimeMax);
    EXPECT_STREQ("ntp.scenara.example", t.achNtpServerIP);
    EXPECT_EQ(15u, t.tSummer.dwOffSetMask);
    EXPECT_EQ(static_cast<u32>(NET_SUMMER_OFFSET_60MIN), t.tSummer.dwOffSet);
    EXPECT_EQ(10, t.tSummer.tEnd.nMonth);
    // The extended read takes no choice of parts from the caller; it asks for all five with true.
    // The basic read sends the caller's own flags instead.
    EXPECT_EQ(
        "<GetSysTimeInfoReq>\n\t<NeedMask>\n\t\t<TimeParam>true</TimeParam>\n\t\t<AutoSyncParam>true</AutoSyncParam>\n"
        "\t\t<AutoSyncDefParam>true</AutoSyncDefParam>\n\t\t<Ntp>true</Ntp>\n\t\t<SummerParam>true</SummerParam>\n"
        "\t</NeedMask>\n</GetSysTimeInfoReq>\n",
        Request(Only(kGetTime)));

    // Written back changed: the time zone "+05:45", a new priority list, NTP and summer time.
    t.eTimeZone = NET_TIMEZONE_0545;
    // An empty time goes out as an empty Time element, so the new zone is written without a new
    // clock time.
    t.achTime[0] = '\0';
    t.tAutoSync.dwSyncType = NET_SYNCTYPE_AUTO_ADAPT;
    t.tAutoSync.dwSyncCurIndex = NET_SYNCTYPE_ONVIF;
    t.tAutoSync.nAdaptLockTime = 90;
    // The count decides how much of the list is sent. The record still holds the second entry from
    // the read, but with a count of 1 the request carries a single Index.
    t.tAutoSync.nPriorityNum = 1;
    t.tAutoSync.atPriority[0] = {NET_SYNCTYPE_GB2, 0};
    // Only the switch and the address of NTP are changed. The port 123 and the interval 1440 in
    // the expected request are the values read before, which is why the write starts from a record
    // that was read and not from an empty one.
    t.bNtpEnable = 0;
    strcpy(t.achNtpServerIP, "10.0.0.1");
    // The two points are given as month, week, weekday and hour: {4, 1, 0, 2} goes out as Month 4,
    // WeekIndex 1, Weekday 0, Hour 2.
    t.tSummer = {1, 0, NET_SUMMER_OFFSET_30MIN, {4, 1, 0, 2}, {9, 5, 6, 3}};
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetSystemTimeParamEx(dwHandle, t));
    const nlohmann::json tReq = Only(kSetTime);
    // The default sync settings in tAutoSyncDef and the masks of supported types and offsets have
    // no element here. They can be read, but this call does not write them.
    EXPECT_EQ("<SetSysTimeInfoReq>\n\t<TimeParam>\n\t\t<TimeZone>+05:45</TimeZone>\n\t\t<Time/>\n\t</TimeParam>\n"
              "\t<AutoSyncParam>\n\t\t<Enable>true</Enable>\n\t\t<AutoSyncType>auto_adapt</AutoSyncType>\n"
              "\t\t<AutoAdapt>\n\t\t\t<Num>1</Num>\n\t\t\t<SyncCurIndex>onvif</SyncCurIndex>\n"
              "\t\t\t<AdaptLockTime>90</AdaptLockTime>\n\t\t\t<PriorityList>\n\t\t\t\t<Index>\n"
              "\t\t\t\t\t<Type>gb2</Type>\n\t\t\t\t\t<Check>false</Check>\n\t\t\t\t</Index>\n\t\t\t</PriorityList>\n"
              "\t\t</AutoAdapt>\n\t</AutoSyncParam>\n\t<Ntp>\n\t\t<Enable>false</Enable>\n"
              "\t\t<ServerIP>10.0.0.1</ServerIP>\n\t\t<ServerPort>123</ServerPort>\n\t\t<Interval>1440</Interval>\n"
              "\t</Ntp>\n\t<SummerParam>\n\t\t<Enable>true</Enable>\n\t\t<OffSet>30min</OffSet>\n\t\t<Begin>\n"
              "\t\t\t<Month>4</Month>\n\t\t\t<WeekIndex>1</WeekIndex>\n\t\t\t<Weekday>0</Weekday>\n"
              "\t\t\t<Hour>2</Hour>\n\t\t</Begin>\n\t\t<End>\n\t\t\t<Month>9</Month>\n\t\t\t<WeekIndex>5</WeekIndex>\n"
              "\t\t\t<Weekday>6</Weekday>\n\t\t\t<Hour>3</Hour>\n\t\t</End>\n\t</SummerParam>\n</SetSysTimeInfoReq>\n",
              Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    const TNetSystemTimeParamEx tBack = ReadEx(dwHandle);
    // Index 23 stands for "+05:45". The index follows the extended form's zone list, in which
    // these tests also meet 0 for "-12:00", 10 for "-03:30", 24 for "+06:00" and 27 for "+08:00".
    EXPECT_EQ(23u, tBack.eTimeZone);
    EXPECT_THAT(tBack.achTime, Not(HasSubstr("+")));
    EXPECT_EQ(static_cast<u32>(NET_SYNCTYPE_AUTO_ADAPT), tBack.tAutoSync.dwSyncType);
    EXPECT_EQ(static_cast<u32>(NET_SYNCTYPE_ONVIF), tBack.tAutoSync.dwSyncCurIndex);
    EXPECT_EQ(90, tBack.tAutoSync.nAdaptLockTime);
    EXPECT_EQ(1, tBack.tAutoSync.nPriorityNum);
    EXPECT_EQ(static_cast<u32>(NET_SYNCTYPE_GB2), tBack.tAutoSync.atPriority[0].dwSyncType);
    EXPECT_EQ(0u, tBack.bNtpEnable);
    EXPECT_STREQ("10.0.0.1", tBack.achNtpServerIP);
    // One comparison covers both tBegin and tEnd. It relies on the two points lying side by side
    // in the record, tBegin first.
    EXPECT_EQ(0, memcmp(&t.tSummer.tBegin, &tBack.tSummer.tBegin, 2 * sizeof(TNetSummerPoint)));
    EXPECT_EQ(static_cast<u32>(NET_SUMMER_OFFSET_30MIN), tBack.tSummer.dwOffSet);
    // the basic form knows no "+05:45": it reads index 0
    TNetSystemTimeParam tBasic;
    ASSERT_EQ(NET_OK, NET_GetSystemTimeParam(dwHandle, {1, 0, 0, 0}, &tBasic));
    EXPECT_EQ(0u, tBasic.eTimeZone);
}

TEST_F(TimeRecorder, TimesWrittenInEveryStyleComeBackAsTheSameInstant)
{
    const u32 dwHandle = Login();
    // Each row holds the time to write, the index of the zone written with it, and that zone's
    // text, so the last two must name the same zone. The third row gives the time an offset other
    // than its zone: 23:59:58+05:45 is 18:14:58 UTC, and in "+08:00" that is 02:14:58 on 1 March.
    // The time has to come back with the record's zone and still be the same instant.
    const struct {
        const char *pszTime;
        u32 eZone;
        const char *pszZone;
    } atCase[] = {
        {"2024-02-29T23:59:58", 27, "+08:00"},
        {"2024-02-29T23:59:58.250", 23, "+05:45"},
        {"2024-02-29T23:59:58+05:45", 27, "+08:00"},
        {"1999-12-31T23:59:59.5-03:30", 10, "-03:30"},
        {"2030-06-30T12:00:00Z", 0, "-12:00"},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszTime);
        // Every round starts from a fresh read, so the other settings go back as the recorder has
        // them and only the zone and the time change.
        TNetSystemTimeParamEx t = ReadEx(dwHandle);
        t.eTimeZone = c.eZone;
        strcpy(t.achTime, c.pszTime);
        ASSERT_EQ(NET_OK, NET_SetSystemTimeParamEx(dwHandle, t));
        const TNetSystemTimeParamEx tBack = ReadEx(dwHandle);
        EXPECT_EQ(c.eZone, tBack.eTimeZone);
        // the recorder's clock runs on from the written instant, in the style it was written in
        const std::string strSeconds = SecondsBetween(c.pszTime, c.pszZone, tBack.achTime);
        EXPECT_TRUE(strSeconds == "0\n" || strSeconds == "1\n" || strSeconds == "2\n") << tBack.achTime << " " << strSeconds;
        // A fraction comes back exactly when one was written: ".250" and ".5-03:30" bring a dot,
        // the other rows none.
        EXPECT_EQ(strchr(c.pszTime, '.') != nullptr, strchr(tBack.achTime, '.') != nullptr) << tBack.achTime;
        // 19 is the length of "2024-02-29T23:59:58". The search for a sign starts behind it,
        // because the date has dashes of its own that would make every row look zoned.
        const bool bZoned = strlen(c.pszTime) > 19 && strpbrk(c.pszTime + 19, "+-Z") != nullptr;
        // A zoned time has to end in the six characters of the record's zone, even if it was
        // written with "Z": 12:00:00Z in zone index 0 ends in "-12:00". The size check must come
        // first, since size() - 6 wraps round for a shorter text and substr() would throw.
        EXPECT_EQ(bZoned, std::string(tBack.achTime).size() > 6 &&
                              std::string(tBack.achTime).substr(std::string(tBack.achTime).size() - 6) == c.pszZone)
            << tBack.achTime;
    }
    // the basic form sets the clock by hand, in its own zone
    TNetSystemTimeParam tBasic;
    memset(&tBasic, 0, sizeof(tBasic));
    tBasic.eTimeZone = 27;
    tBasic.bManualSync = 1;
    strcpy(tBasic.achManualTime, "2010-01-01T00:00:00.000");
    strcpy(tBasic.achSyncType, "ntp");
    strcpy(tBasic.achServerIP, "pool.ntp.example");
    ASSERT_EQ(NET_OK, NET_SetSystemTimeParam(dwHandle, tBasic));
    // The record is filled again so that the values checked below come from the answer and are not
    // left over from the write.
    memset(&tBasic, 0x5A, sizeof(tBasic));
    ASSERT_EQ(NET_OK, NET_GetSystemTimeParam(dwHandle, {1, 1, 1, 1}, &tBasic));
    EXPECT_EQ(27u, tBasic.eTimeZone);
    const std::string strSeconds = SecondsBetween("2010-01-01T00:00:00.000", "+08:00", tBasic.achManualTime);
    EXPECT_TRUE(strSeconds == "0\n" || strSeconds == "1\n" || strSeconds == "2\n") << tBasic.achManualTime;
    EXPECT_EQ(1u, tBasic.bManualSync);
    EXPECT_STREQ("pool.ntp.example", tBasic.achServerIP);

    // texts Python's datetime does not take are refused by the recorder, whose code comes back
    for (const char *pszBad : {"2024-02-30T00:00:00", "yesterday"}) {
        EXPECT_EQ("bad\n", SecondsBetween(pszBad, "+08:00", pszBad)) << pszBad;
    }
    // The third text has a space in place of the "T". Python's datetime accepts that, so it is not
    // in the loop above, but the recorder refuses it like the other two.
    for (const char *pszBad : {"2024-02-30T00:00:00", "yesterday", "2024-02-29 23:59:58"}) {
        TNetSystemTimeParamEx t = ReadEx(dwHandle);
        strcpy(t.achTime, pszBad);
        EXPECT_EQ(201, NET_SetSystemTimeParamEx(dwHandle, t)) << pszBad;
    }
}

TEST_F(TimeRecorder, BasicTimeOfTheRecorder)
{
    const u32 dwHandle = Login();
    TNetSystemTimeParam t;
    memset(&t, 0x5A, sizeof(t));
    // The four flags choose the time zone, manual sync, summer time and auto sync, in that order.
    // Here only the zone is asked for.
    ASSERT_EQ(NET_OK, NET_GetSystemTimeParam(dwHandle, {1, 0, 0, 0}, &t));
    EXPECT_EQ(27u, t.eTimeZone);
    // Manual sync and auto sync were not asked for, yet their texts are empty and not full of
    // 0x5A: the basic read clears the record before it fills in the answer.
    EXPECT_STREQ("", t.achManualTime);
    EXPECT_STREQ("", t.achServerIP);
    EXPECT_EQ("<GetSysTimeInfoReq>\n\t<NeedMask>\n\t\t<TimeZone>true</TimeZone>\n"
              "\t\t<ManualSyncParam>false</ManualSyncParam>\n\t\t<SummerParam>false</SummerParam>\n"
              "\t\t<AutoSyncParam>false</AutoSyncParam>\n\t</NeedMask>\n</GetSysTimeInfoReq>\n",
              Request(Only(kGetTime)));

    // "+05:45" has no text in the basic form: the written zone stays as the recorder had it
    t.eTimeZone = NET_TIMEZONE_0545;
    t.bManualSync = 0;
    t.tSummer.dwOffSet = 3;
    strcpy(t.achManualTime, "");
    strcpy(t.achSyncType, "gps");
    strcpy(t.achServerIP, "ntp.example");
    t.nServerPort = 1123;
    t.nInterval = 30;
    // The offset 3 goes nowhere, as the basic form sends no OffSet element. The 60 minutes read
    // back below are the recorder's own value.
    t.tSummer = {1, 0, 3, {3, 5, 0, 2}, {10, 5, 0, 3}};
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_SetSystemTimeParam(dwHandle, t));
    const nlohmann::json tReq = Only(kSetTime);
    EXPECT_EQ("<SetSysTimeInfoReq>\n\t<ManualSyncParam>\n\t\t<Sync>false</Sync>\n\t\t<Time/>\n"
              "\t</ManualSyncParam>\n\t<SummerParam>\n\t\t<Enable>true</Enable>\n\t\t<Begin>\n\t\t\t<Month>3</Month>\n"
              "\t\t\t<WeekIndex>5</WeekIndex>\n\t\t\t<Weekday>0</Weekday>\n\t\t\t<Hour>2</Hour>\n\t\t</Begin>\n"
              "\t\t<End>\n\t\t\t<Month>10</Month>\n\t\t\t<WeekIndex>5</WeekIndex>\n\t\t\t<Weekday>0</Weekday>\n"
              "\t\t\t<Hour>3</Hour>\n\t\t</End>\n\t</SummerParam>\n\t<AutoSyncParam>\n\t\t<Enable>false</Enable>\n"
              "\t\t<Type>gps</Type>\n\t\t<ServerIP>ntp.example</ServerIP>\n\t\t<ServerPort>1123</ServerPort>\n"
              "\t\t<Interval>30</Interval>\n\t</AutoSyncParam>\n</SetSysTimeInfoReq>\n",
              Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    memset(&t, 0x5A, sizeof(t));
    ASSERT_EQ(NET_OK, NET_GetSystemTimeParam(dwHandle, {1, 0, 1, 1}, &t));
    EXPECT_EQ(27u, t.eTimeZone);
    EXPECT_STREQ("gps", t.achSyncType);
    EXPECT_STREQ("ntp.example", t.achServerIP);
    EXPECT_EQ(1123, t.nServerPort);
    EXPECT_EQ(1u, t.tSummer.bEnable);
    EXPECT_EQ(static_cast<u32>(NET_SUMMER_OFFSET_60MIN), t.tSummer.dwOffSet);

    // refusals: no record, an unknown session, a recorder that does not know the path
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetSystemTimeParam(dwHandle, {1, 1, 1, 1}, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetSystemTimeParamEx(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetSystemTimeParam(dwHandle + 100, {1, 1, 1, 1}, &t));
    EXPECT_TRUE(s_pRec->Requests().empty());
    // The fault applies to one request only, so later calls on this path are answered normally
    // again. A 404 is reported as a path the recorder does not support.
    ASSERT_GT(s_pRec->Misbehave(kSetTime, "status", {{"status", 404}, {"body", "<html/>"}, {"times", 1}}), 0);
    EXPECT_EQ(ERR_NET_URL_NO_SUPPORT, NET_SetSystemTimeParam(dwHandle, t));
    // HTTP status 200 is not enough for success: an answer without the expected parts ends in a
    // parse error.
    ASSERT_GT(s_pRec->Misbehave(kGetTime, "status", {{"status", 200}, {"body", "<GetSysTimeInfoResp/>"}, {"times", 1}}),
              0);
    TNetSystemTimeParamEx tEx;
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetSystemTimeParamEx(dwHandle, &tEx));
}

TEST_F(TimeRecorder, CameraSessionReadsTheCamerasTimeZoneOnly)
{
    // The device kind is set before Login(), so that the session is opened against a camera.
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}, {"camera", {{"timezone", "+06:00"}}}}));
    const u32 dwHandle = Login();
    TNetSystemTimeParamEx t;
    memset(&t, 0x5A, sizeof(t));
    ASSERT_EQ(NET_OK, NET_GetSystemTimeParamEx(dwHandle, &t));
    EXPECT_EQ(24u, t.eTimeZone);
    // The camera form does not clear the record first: a field the camera gives no answer for
    // keeps what the caller had in it. Callers should not take such fields for the camera's
    // settings.
    EXPECT_EQ(0x5A5A5A5Au, t.bNtpEnable);
    EXPECT_EQ(1u, s_pRec->Requests("/vxsapi/system/time/info").size());
    EXPECT_TRUE(s_pRec->Requests(kGetTime).empty());
    // "+05:45" is no zone of a camera
    ASSERT_TRUE(s_pRec->SetState({{"camera", {{"timezone", "+05:45"}}}}));
    ASSERT_EQ(NET_OK, NET_GetSystemTimeParamEx(dwHandle, &t));
    // The call still returns NET_OK and the 24 of the previous read stays in place, so the return
    // value does not show that the zone was not understood. The same text is index 23 when it
    // comes from a recorder.
    EXPECT_EQ(24u, t.eTimeZone);
    // the calls without a camera path speak the recorder's form, which a camera does not know
    TNetSystemTimeParam tBasic;
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetSystemTimeParam(dwHandle, {1, 1, 1, 1}, &tBasic));
    EXPECT_EQ(ERR_NET_URL_NO_SUPPORT, NET_SetSystemTimeParamEx(dwHandle, t));
}

TEST_F(TimeRecorder, NoCredentialReachesTheLog)
{
    const u32 dwHandle = Login();
    // The capture starts after Login(), so the text checked below is that of the time calls alone.
    CaptureStdout();
    TNetSystemTimeParamEx t = ReadEx(dwHandle);
    EXPECT_EQ(NET_OK, NET_SetSystemTimeParamEx(dwHandle, t));
    TNetTimeSyncCfg tSync = {1, 0, 0, 0};
    EXPECT_EQ(NET_OK, NET_GetTimeSyncCfg(dwHandle, &tSync));
    // The connection breaks after the response head, which brings the log lines of a failed call
    // into the captured text too. Which error comes back does not matter here.
    ASSERT_GT(s_pRec->Misbehave(kGetTime, "close_early", {{"close_after", "head"}, {"times", 1}}), 0);
    EXPECT_NE(NET_OK, NET_GetSystemTimeParamEx(dwHandle, &t));
    // This ends the capture, so a call whose log lines are to be checked has to stand above it.
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, Not(HasSubstr("Demo@1234")));
    EXPECT_THAT(strLog, Not(HasSubstr("<password>")));
    // Without the opening bracket the text matches a start tag as well as an end tag.
    EXPECT_THAT(strLog, Not(HasSubstr("authenticationid>")));
}

}  // namespace
