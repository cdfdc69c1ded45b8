// The time builders against hand-written request texts, and the time parsers on tables of
// answers, malformed ones included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "api/time/timexml.h"
#include "core/memory/memmgr.h"
#include "core/settings/netsdkglobal.h"
#include "apixmltest.h"
#include "netsdklogcapture.h"
#include "netsdktoolrun.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// Checks the requests the time API writes and the answers it reads, for three records: a channel's
// sync setting, the basic system time and its extended form. The write tests fill a record, run a
// builder through Build and compare the request with text put together by the helpers. The read
// tests hand answer text to a parser and compare the record, often after filling it with junk so
// that a field left unset shows. Tables hold the variations on a known good record or answer. The
// character set tests switch g_eCharacterEncode, a global that builders and parsers both depend
// on.
class TimeXml : public ApiXmlTest {};

// BasicTimeWrite spells out the request for this record in full, so a value changed here must
// change in that text too. The memset is needed because the fields are plain numbers and char
// arrays, which would otherwise hold whatever was on the stack.
TNetSystemTimeParam BasicParam()
{
    TNetSystemTimeParam t;
    memset(&t, 0, sizeof(t));
    t.eTimeZone = 27;
    t.bManualSync = 1;
    strcpy(t.achManualTime, "2024-02-29T23:59:58");
    // The members are the enable flag, the mask of offered offsets, the chosen offset, then begin
    // and end as month, week index, weekday and hour. Offset 2 goes out as 60min, while the mask
    // 0xF has no element in the request.
    t.tSummer = {1, 0xF, 2, {3, 5, 0, 2}, {10, 5, 0, 3}};
    t.bAutoSync = 1;
    strcpy(t.achSyncType, "ntp");
    strcpy(t.achServerIP, "pool.ntp.example");
    t.nServerPort = 123;
    t.nInterval = -1;
    return t;
}

// ExRequest and Priorities carry the values of this record as literals, among them the time, the
// lock time 45 and the NTP interval 60, so the three have to change together.
TNetSystemTimeParamEx ExParam()
{
    TNetSystemTimeParamEx t;
    memset(&t, 0, sizeof(t));
    // Code 23 is +05:45, which the extended form can send. The basic builder has no text for it
    // and leaves the element out.
    t.eTimeZone = 23;
    strcpy(t.achTime, "2024-02-29T23:59:58.250+05:45");
    t.tAutoSync.bEnable = 1;
    t.tAutoSync.dwSyncType = NET_SYNCTYPE_AUTO_ADAPT;
    // This mask, the lock time bounds below and the default block are filled although ExRequest
    // has no element for them. The exact comparison therefore also proves that the write request
    // leaves them out.
    t.tAutoSync.dwSyncTypeMask = 0x7FF;
    t.tAutoSync.dwSyncCurIndex = NET_SYNCTYPE_ONVIF;
    t.tAutoSync.nAdaptLockTime = 45;
    t.tAutoSync.nAdaptLockTimeMin = 1;
    t.tAutoSync.nAdaptLockTimeMax = 99;
    t.tAutoSync.nPriorityNum = 2;
    t.tAutoSync.atPriority[0] = {NET_SYNCTYPE_GPS, 1};
    t.tAutoSync.atPriority[1] = {NET_SYNCTYPE_PUBSEC2, 0};
    t.tAutoSyncDef.bEnable = 1;
    t.bNtpEnable = 1;
    strcpy(t.achNtpServerIP, "10.0.0.1");
    t.nNtpServerPort = 123;
    t.nNtpInterval = 60;
    t.tSummer = {0, 0xF, 8, {3, 5, 0, 2}, {10, 5, 0, 3}};
    return t;
}

// The summer time block that both write forms share. The first %s takes the text of Enable, the
// second a whole OffSet line with its tabs and newline. The dates are those of tSummer in
// BasicParam and ExParam.
const char kSummer[] =
    "\t<SummerParam>\n\t\t<Enable>%s</Enable>\n%s\t\t<Begin>\n\t\t\t<Month>3</Month>\n\t\t\t<WeekIndex>5</WeekIndex>\n"
    "\t\t\t<Weekday>0</Weekday>\n\t\t\t<Hour>2</Hour>\n\t\t</Begin>\n\t\t<End>\n\t\t\t<Month>10</Month>\n"
    "\t\t\t<WeekIndex>5</WeekIndex>\n\t\t\t<Weekday>0</Weekday>\n\t\t\t<Hour>3</Hour>\n\t\t</End>\n\t</SummerParam>\n";

std::string Summer(const char *pszEnable, const char *pszOffSet)
{
    // snprintf cuts silently, so a block that outgrows these 1024 bytes would show up as a
    // mismatch in the tests, not as an overrun.
    char ach[1024];
    snprintf(ach, sizeof(ach), kSummer, pszEnable, pszOffSet);
    return ach;
}

// ---- requests ---------------------------------------------------------------------------------

TEST_F(TimeXml, TimeSyncRequests)
{
    TMsg tMsg = Build(MEMTYPE_1K, [](char *psz, int n) { return BuildXmlGetTimeSyncCfg(kBlock, psz, n, 3); });
    EXPECT_EQ("POST /nvrcgi/chnmange/GetTimeSyncCfg HTTP/1.1", tMsg.Head());
    EXPECT_EQ("<GetTimeSyncCfgReq>\n\t<NvrChnID>3</NvrChnID>\n</GetTimeSyncCfgReq>\n", tMsg.Request());
    // The sync types are single bits, so 3 means two choices at once and 0 means none. Neither has
    // a word, and the builder then drops SyncType but still sends the rest of the request.
    const struct {
        u32 eType;
        const char *pszCfg;
    } atCase[] = {
        {NET_TIMESYNC_UTCTIME, "\t\t<SyncType>utctime</SyncType>\n"},
        {NET_TIMESYNC_CLOSE, "\t\t<SyncType>close</SyncType>\n"},
        {3, ""},
        {0, ""},
    };
    for (const auto &t : atCase) {
        // The second member, the mask of supported types, is set to 0xF and has no place in the
        // expected text: it is something the device reports, not something that is written.
        const TNetTimeSyncCfg tCfg = {7, 0xF, t.eType, 1};
        tMsg = Build(MEMTYPE_1K, [&](char *psz, int n) { return BuildXmlSetTimeSyncCfg(kBlock, psz, n, &tCfg); });
        EXPECT_EQ(std::string("<SetTimeSyncCfgReq>\n\t<NvrChnID>7</NvrChnID>\n\t<Cfg>\n") + t.pszCfg +
                      "\t\t<SyncTimeZone>true</SyncTimeZone>\n\t</Cfg>\n</SetTimeSyncCfgReq>\n",
                  tMsg.Request())
            << t.eType;
    }
    // tMsg still holds the message of the last row, so the path and the well-formed body are
    // checked on a request that has no SyncType.
    EXPECT_EQ("POST /nvrcgi/chnmange/SetTimeSyncCfg HTTP/1.1", tMsg.Head());
    EXPECT_TRUE(WellFormed(tMsg.Body()));
}

TEST_F(TimeXml, SystemTimeReadRequestsAskWhatTheMaskSays)
{
    // Just the time zone is wanted. The other three blocks are still named in the request, with
    // false.
    const TNetSystemTimeNeedMask tMask = {1, 0, 0, 0};
    TMsg tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) { return BuildXmlGetSystemTimeParam(kBlock, psz, n, &tMask); });
    EXPECT_EQ("POST /nvrcgi/system/GetSysTimeInfo HTTP/1.1", tMsg.Head());
    EXPECT_EQ(
        "<GetSysTimeInfoReq>\n\t<NeedMask>\n\t\t<TimeZone>true</TimeZone>\n\t\t<ManualSyncParam>false</ManualSyncParam>\n"
        "\t\t<SummerParam>false</SummerParam>\n\t\t<AutoSyncParam>false</AutoSyncParam>\n\t</NeedMask>\n"
        "</GetSysTimeInfoReq>\n",
        tMsg.Request());
    // The extended read takes no mask and asks for its five blocks every time.
    tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) { return BuildXmlGetSystemTimeParamEx(kBlock, psz, n); });
    EXPECT_EQ(
        "<GetSysTimeInfoReq>\n\t<NeedMask>\n\t\t<TimeParam>true</TimeParam>\n\t\t<AutoSyncParam>true</AutoSyncParam>\n"
        "\t\t<AutoSyncDefParam>true</AutoSyncDefParam>\n\t\t<Ntp>true</Ntp>\n\t\t<SummerParam>true</SummerParam>\n"
        "\t</NeedMask>\n</GetSysTimeInfoReq>\n",
        tMsg.Request());
}

TEST_F(TimeXml, BasicTimeWrite)
{
    // This record is changed step by step down the test, so later requests build on what earlier
    // steps left in it.
    TNetSystemTimeParam t = BasicParam();
    TMsg tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) { return BuildXmlSetSystemTimeParam(kBlock, psz, n, &t); });
    EXPECT_EQ("POST /nvrcgi/system/SetSysTimeInfo HTTP/1.1", tMsg.Head());
    EXPECT_EQ("<SetSysTimeInfoReq>\n\t<TimeZone>+08:00</TimeZone>\n\t<ManualSyncParam>\n\t\t<Sync>true</Sync>\n"
                  "\t\t<Time>2024-02-29T23:59:58</Time>\n\t</ManualSyncParam>\n" +
                  Summer("true", "\t\t<OffSet>60min</OffSet>\n") +
                  "\t<AutoSyncParam>\n\t\t<Enable>true</Enable>\n\t\t<Type>ntp</Type>\n"
                  "\t\t<ServerIP>pool.ntp.example</ServerIP>\n\t\t<ServerPort>123</ServerPort>\n"
                  "\t\t<Interval>-1</Interval>\n\t</AutoSyncParam>\n</SetSysTimeInfoReq>\n",
              tMsg.Request());
    EXPECT_TRUE(WellFormed(tMsg.Body()));

    // Time zones the basic form knows, offsets outside the table, texts that fill their fields.
    const struct {
        // Offsets are single bits, 1, 2, 4 and 8 for 30, 60, 90 and 120 minutes, so 3, 0 and 16
        // have no word. Zone 23 lies between +05:30 and +06:00 but has no text in the basic form,
        // and 34 is one past +13:00.
        u32 eZone;
        u32 dwOffSet;
        const char *pszZone;  // null: no element
        const char *pszOffSet;
    } atCase[] = {
        {0, 1, "-12:00", "30min"}, {22, 4, "+05:30", "90min"}, {23, 8, nullptr, "120min"},
        {24, 3, "+06:00", nullptr}, {33, 0, "+13:00", nullptr}, {34, 16, nullptr, nullptr},
    };
    for (const auto &c : atCase) {
        t.eTimeZone = c.eZone;
        t.tSummer.dwOffSet = c.dwOffSet;
        tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) { return BuildXmlSetSystemTimeParam(kBlock, psz, n, &t); });
        const std::string str = tMsg.Request();
        SCOPED_TRACE(c.eZone);
        if (c.pszZone != nullptr) {
            EXPECT_THAT(str, HasSubstr(std::string("<SetSysTimeInfoReq>\n\t<TimeZone>") + c.pszZone + "</TimeZone>\n"));
        } else {
            // The match spans the place where the element would stand, so it fails if a TimeZone
            // with whatever text is sent. The missing OffSet below is checked the same way.
            EXPECT_THAT(str, HasSubstr("<SetSysTimeInfoReq>\n\t<ManualSyncParam>"));
        }
        if (c.pszOffSet != nullptr) {
            EXPECT_THAT(str, HasSubstr(std::string("<Enable>true</Enable>\n\t\t<OffSet>") + c.pszOffSet + "</OffSet>"));
        } else {
            EXPECT_THAT(str, HasSubstr("<Enable>true</Enable>\n\t\t<Begin>"));
        }
    }
    // These fills leave no byte for a terminator, so the builder has to stop at the size of the
    // field. Exactly 32 and 16 characters must come out, with nothing of the field that follows.
    memset(t.achManualTime, '7', sizeof(t.achManualTime));
    memset(t.achSyncType, 'y', sizeof(t.achSyncType));
    // The five characters that XML reserves must go out as entities, or the server name would
    // break the body.
    strcpy(t.achServerIP, "a<b>&'\"");
    tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) { return BuildXmlSetSystemTimeParam(kBlock, psz, n, &t); });
    EXPECT_THAT(tMsg.Request(), HasSubstr("<Time>" + std::string(32, '7') + "</Time>"));
    EXPECT_THAT(tMsg.Request(), HasSubstr("<Type>" + std::string(16, 'y') + "</Type>"));
    EXPECT_THAT(tMsg.Request(), HasSubstr("<ServerIP>a&lt;b&gt;&amp;&apos;&quot;</ServerIP>"));
    EXPECT_TRUE(WellFormed(tMsg.Body()));
    EXPECT_EQ(0, BuildXmlSetSystemTimeParam(kBlock, tMsg.vBuf.data(), MEMTYPE_8K, nullptr));
    // The request does not fit into 400 bytes. The builder answers that with 0, as it does for a
    // null record, so a caller cannot tell the two apart by the result.
    EXPECT_EQ(0, BuildXmlSetSystemTimeParam(kBlock, tMsg.vBuf.data(), 400, &t));
}

// The request expected for ExParam, with just the zone and the content of AutoAdapt open to
// change. A null pszZone stands for a code without a text and leaves the TimeZone line out.
std::string ExRequest(const char *pszZone, const std::string &strAdapt)
{
    return std::string("<SetSysTimeInfoReq>\n\t<TimeParam>\n") +
           (pszZone != nullptr ? std::string("\t\t<TimeZone>") + pszZone + "</TimeZone>\n" : "") +
           "\t\t<Time>2024-02-29T23:59:58.250+05:45</Time>\n\t</TimeParam>\n\t<AutoSyncParam>\n"
           "\t\t<Enable>true</Enable>\n\t\t<AutoSyncType>auto_adapt</AutoSyncType>\n\t\t<AutoAdapt>\n" +
           strAdapt + "\t\t</AutoAdapt>\n\t</AutoSyncParam>\n\t<Ntp>\n\t\t<Enable>true</Enable>\n"
                      "\t\t<ServerIP>10.0.0.1</ServerIP>\n\t\t<ServerPort>123</ServerPort>\n\t\t<Interval>60</Interval>\n"
                      "\t</Ntp>\n" +
           Summer("false", "\t\t<OffSet>120min</OffSet>\n") + "</SetSysTimeInfoReq>\n";
}

// The content of AutoAdapt, where strEntries is the joined output of Entry. Without entries the
// list is still expected, as a single self-closing element. A null pszCur leaves SyncCurIndex out.
std::string Priorities(int nNum, const char *pszCur, const std::string &strEntries)
{
    return "\t\t\t<Num>" + std::to_string(nNum) + "</Num>\n" +
           (pszCur != nullptr ? std::string("\t\t\t<SyncCurIndex>") + pszCur + "</SyncCurIndex>\n" : "") +
           "\t\t\t<AdaptLockTime>45</AdaptLockTime>\n" +
           (strEntries.empty() ? "\t\t\t<PriorityList/>\n"
                               : "\t\t\t<PriorityList>\n" + strEntries + "\t\t\t</PriorityList>\n");
}

// One entry of the priority list. A null pszType drops Type and keeps Check, which is what the
// builder sends for a source code it has no word for.
std::string Entry(const char *pszType, const char *pszCheck)
{
    return std::string("\t\t\t\t<Index>\n") +
           (pszType != nullptr ? std::string("\t\t\t\t\t<Type>") + pszType + "</Type>\n" : "") + "\t\t\t\t\t<Check>" +
           pszCheck + "</Check>\n\t\t\t\t</Index>\n";
}

TEST_F(TimeXml, ExtendedTimeWrite)
{
    TNetSystemTimeParamEx t = ExParam();
    TMsg tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) { return BuildXmlSetSystemTimeParamEx(kBlock, psz, n, &t); });
    EXPECT_EQ(ExRequest("+05:45", Priorities(2, "onvif", Entry("gps", "true") + Entry("pubsec2", "false"))),
              tMsg.Request());
    EXPECT_TRUE(WellFormed(tMsg.Body()));

    const struct {
        const char *pszCase;
        // Applied to a fresh ExParam for each row, so rows do not affect one another, and the
        // whole request is compared, not just the part that changed.
        std::function<void(TNetSystemTimeParamEx &)> fnChange;
        std::string strExpected;
    } atCase[] = {
        {"zone 27", [](TNetSystemTimeParamEx &x) { x.eTimeZone = 27; },
         ExRequest("+08:00", Priorities(2, "onvif", Entry("gps", "true") + Entry("pubsec2", "false")))},
        {"zone 34", [](TNetSystemTimeParamEx &x) { x.eTimeZone = 34; },
         ExRequest(nullptr, Priorities(2, "onvif", Entry("gps", "true") + Entry("pubsec2", "false")))},
        {"no priorities", [](TNetSystemTimeParamEx &x) { x.tAutoSync.nPriorityNum = 0; },
         ExRequest("+05:45", Priorities(0, "onvif", ""))},
        {"a negative count sends none", [](TNetSystemTimeParamEx &x) { x.tAutoSync.nPriorityNum = -5; },
         ExRequest("+05:45", Priorities(0, "onvif", ""))},
        {"an unknown source", [](TNetSystemTimeParamEx &x) {
             // 3 is two source bits at once, and 0x800 lies just above the mask 0x7FF. The entry
             // is sent all the same, without its Type, so Num stays 2 and still agrees with the
             // number of entries.
             x.tAutoSync.dwSyncCurIndex = 3;
             x.tAutoSync.atPriority[0].dwSyncType = 0x800;
         },
         ExRequest("+05:45", Priorities(2, nullptr, Entry(nullptr, "true") + Entry("pubsec2", "false")))},
    };
    for (const auto &c : atCase) {
        TNetSystemTimeParamEx x = ExParam();
        c.fnChange(x);
        tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) { return BuildXmlSetSystemTimeParamEx(kBlock, psz, n, &x); });
        EXPECT_EQ(c.strExpected, tMsg.Request()) << c.pszCase;
    }

    // A count above the list is sent as the list's 16 entries.
    for (int i = 0; i < NET_MAX_SYNC_PRIORITY_NUM; i++) {
        // Every slot gets a valid entry, so the capped count of 16 has real data behind it. Taken
        // as it stands, the count 1000 set below would lead the builder far past the end of
        // atPriority.
        t.tAutoSync.atPriority[i] = {NET_SYNCTYPE_NTP, 1};
    }
    t.tAutoSync.nPriorityNum = 1000;
    tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) { return BuildXmlSetSystemTimeParamEx(kBlock, psz, n, &t); });
    std::string strEntries;
    for (int i = 0; i < NET_MAX_SYNC_PRIORITY_NUM; i++) {
        strEntries += Entry("ntp", "true");
    }
    EXPECT_EQ(ExRequest("+05:45", Priorities(16, "onvif", strEntries)), tMsg.Request());
    EXPECT_EQ(0, BuildXmlSetSystemTimeParamEx(kBlock, tMsg.vBuf.data(), MEMTYPE_8K, nullptr));
    // A null first argument, where the other calls pass kBlock, gives 0 as well.
    EXPECT_EQ(0, BuildXmlSetSystemTimeParamEx(nullptr, tMsg.vBuf.data(), MEMTYPE_8K, &t));
}

TEST_F(TimeXml, ServerNamesGoAsUtf8OnlyWhenTheSettingIsGbk)
{
    const std::string strName = "时间服务器";
    TNetSystemTimeParamEx tEx = ExParam();
    TNetSystemTimeParam tBasic = BasicParam();
    strcpy(tEx.achNtpServerIP, Gbk(strName).c_str());
    strcpy(tBasic.achServerIP, Gbk(strName).c_str());
    for (int eSetting : {CHARACTER_ENCODE_GBK, CHARACTER_ENCODE_UTF8}) {
        // Set before the builders run, because the same stored bytes must give a different request
        // in each round.
        g_eCharacterEncode = eSetting;
        // The fields hold GBK bytes in both rounds. Under the GBK setting the builder converts
        // them, so the request has the UTF-8 name. Under the UTF-8 setting the bytes count as
        // UTF-8 already and go out untouched, so the expected text is the GBK bytes themselves.
        const std::string strSent = eSetting == CHARACTER_ENCODE_GBK ? strName : Gbk(strName);
        TMsg tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) { return BuildXmlSetSystemTimeParamEx(kBlock, psz, n, &tEx); });
        EXPECT_THAT(tMsg.Request(), HasSubstr("<ServerIP>" + strSent + "</ServerIP>")) << eSetting;
        tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) { return BuildXmlSetSystemTimeParam(kBlock, psz, n, &tBasic); });
        EXPECT_THAT(tMsg.Request(), HasSubstr("<ServerIP>" + strSent + "</ServerIP>")) << eSetting;
    }
}

// ---- answers ----------------------------------------------------------------------------------

TEST_F(TimeXml, TimeSyncAnswers)
{
    const struct {
        const char *pszAnswer;
        int nRet;
        // dwSup adds up the words in opt, with close 1, timeandzone 2, localtime 4 and utctime 8:
        // the first row gives 1 + 2 + 8 = 11, the second 4 + 2 = 6, its words parted by a space.
        // Values match by case, so UTCTIME leaves the type 0 and TRUE leaves the flag 0, yet both
        // answers succeed. A missing SyncType, a nested root or an unclosed one fails.
        u32 dwSup, eType, bZone;
    } atCase[] = {
        {"<GetTimeSyncCfgResp><SyncType opt=\"close,timeandzone,utctime\">utctime</SyncType>"
         "<SyncTimeZone>true</SyncTimeZone></GetTimeSyncCfgResp>",
         1, 11, 8, 1},
        {"<GetTimeSyncCfgResp><SyncType opt=\"localtime timeandzone\">UTCTIME</SyncType></GetTimeSyncCfgResp>", 1, 6, 0,
         0},
        {"<GetTimeSyncCfgResp><SyncType>close</SyncType><SyncTimeZone>TRUE</SyncTimeZone></GetTimeSyncCfgResp>", 1, 0,
         1, 0},
        {"<GetTimeSyncCfgResp><SyncTimeZone>true</SyncTimeZone></GetTimeSyncCfgResp>", 0, 0, 0, 0},
        {"<a><GetTimeSyncCfgResp><SyncType>close</SyncType></GetTimeSyncCfgResp></a>", 0, 0, 0, 0},
        {"<GetTimeSyncCfgResp><SyncType>close</SyncType>", 0, 0, 0, 0},
    };
    for (const auto &c : atCase) {
        // Junk in every member, so the zeros expected of the failing rows prove that the record is
        // cleared even when nothing can be read.
        TNetTimeSyncCfg tCfg = {5, 0xFF, 0xFF, 0xFF};
        EXPECT_EQ(c.nRet, ParseXmlGetTimeSyncCfg(Text(c.pszAnswer), &tCfg)) << c.pszAnswer;
        // The whole record is cleared, the channel with it.
        EXPECT_EQ(0, tCfg.nChnId);
        EXPECT_EQ(c.dwSup, tCfg.dwSyncTypeSup) << c.pszAnswer;
        EXPECT_EQ(c.eType, tCfg.eSyncType) << c.pszAnswer;
        EXPECT_EQ(c.bZone, tCfg.bSyncTimeZone) << c.pszAnswer;
    }
    EXPECT_EQ(0, ParseXmlGetTimeSyncCfg(nullptr, nullptr));
}

// This root ends in Rsp, while the time sync answer ends in Resp, and BasicTimeAnswers checks that
// the other ending is refused. The XML declaration and its newline are 39 characters long, a
// number the nested root case uses to cut them off, so adjust both together.
std::string Rsp(const std::string &strInner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GetSysTimeInfoRsp>" + strInner + "</GetSysTimeInfoRsp>\n";
}

TEST_F(TimeXml, BasicTimeAnswers)
{
    // The offset word is found inside a longer text, so "the 120min step" gives 8, even though opt
    // offers just 30min and 60min, mask 3. A Weekday that is no number reads as 0, and the missing
    // End leaves its fields at 0. None of this fails the parse.
    const std::string strSummer =
        "<SummerParam><Enable>true</Enable><OffSet opt=\"30min,60min\">the 120min step</OffSet>"
        "<Begin><Month>3</Month><WeekIndex>-1</WeekIndex><Weekday>x</Weekday><Hour>2</Hour></Begin></SummerParam>";
    const std::string strSync = "<AutoSyncParam><Enable>true</Enable><Type>gps</Type><ServerIP>" + std::string(40, 's') +
                                "</ServerIP><ServerPort>123</ServerPort><Interval>60</Interval></AutoSyncParam>";
    TNetSystemTimeParam t;
    // 0x5A in every byte makes a field that the parser neither clears nor fills stand out.
    memset(&t, 0x5A, sizeof(t));
    ASSERT_EQ(1, ParseXmlGetSystemTimeParam(Text(Rsp("<TimeZone>+06:00</TimeZone><ManualSyncParam><Sync>yes</Sync>"
                                                     "<Time>" + std::string(40, '9') + "</Time></ManualSyncParam>" +
                                                     strSummer + strSync)),
                                            &t));
    EXPECT_EQ(24u, t.eTimeZone);
    // The answer said yes. A word other than true reads as 0 and is no error.
    EXPECT_EQ(0u, t.bManualSync);
    // Of 40 characters 31 are kept, which leaves the last of the field's 32 bytes for the
    // terminator.
    EXPECT_EQ(std::string(31, '9'), t.achManualTime);
    EXPECT_EQ(1u, t.tSummer.bEnable);
    EXPECT_EQ(3u, t.tSummer.dwOffSetMask);
    EXPECT_EQ(8u, t.tSummer.dwOffSet);
    EXPECT_EQ(3, t.tSummer.tBegin.nMonth);
    EXPECT_EQ(-1, t.tSummer.tBegin.nWeekIndex);
    EXPECT_EQ(0, t.tSummer.tBegin.nWeekday);
    EXPECT_EQ(0, t.tSummer.tEnd.nMonth);
    EXPECT_STREQ("gps", t.achSyncType);
    // Of 40 characters 32 are kept and terminated. A longer name is shortened without failing the
    // parse.
    EXPECT_EQ(std::string(32, 's'), t.achServerIP);
    EXPECT_EQ(123, t.nServerPort);
    EXPECT_EQ(60, t.nInterval);

    const struct {
        std::string strInner;
        int nRet;
        // 0 is the code of -12:00 and also what an unknown or missing zone leaves, so the record
        // alone does not tell them apart. The text must match as a whole: one trailing space loses
        // +08:00. The last row fails because its AutoSyncParam has no ServerIP, but the zone read
        // before that stays in the record.
        u32 eZone;
    } atCase[] = {
        {"<TimeZone>+05:45</TimeZone>", 1, 0},  // no text of the basic form
        {"<TimeZone>+14:00</TimeZone>", 1, 0},
        {"<TimeZone>-12:00</TimeZone>", 1, 0},
        {"<TimeZone>+13:00</TimeZone>", 1, 33},
        {"<TimeZone>+08:00 </TimeZone>", 1, 0},
        {"", 1, 0},
        {"<TimeZone>+08:00</TimeZone><AutoSyncParam><Enable>true</Enable></AutoSyncParam>", 0, 27},
    };
    for (const auto &c : atCase) {
        memset(&t, 0x5A, sizeof(t));
        EXPECT_EQ(c.nRet, ParseXmlGetSystemTimeParam(Text(Rsp(c.strInner)), &t)) << c.strInner;
        EXPECT_EQ(c.eZone, t.eTimeZone) << c.strInner;
        // No row has a summer block, so 0 here shows that the fill was cleared, in the failing row
        // too.
        EXPECT_EQ(0u, t.tSummer.dwOffSet);
    }
    EXPECT_EQ(0, ParseXmlGetSystemTimeParam(Text("<GetSysTimeInfoResp/>"), &t));
    EXPECT_EQ(0, ParseXmlGetSystemTimeParam(Text("<GetSysTimeInfoRsp>"), &t));
}

// An extended answer: the blocks given, each replaceable.
struct TExAnswer {
    // ExtendedTimeAnswer shows that these defaults parse in full, so a case that replaces one
    // block tests that block alone. The initialisers may call Sync, declared further down, because
    // the class counts as complete inside them.
    std::string strTime = "<TimeParam><TimeZone>+05:45</TimeZone><Time>2024-02-29T23:59:58.250</Time></TimeParam>";
    std::string strSync = Sync("AutoSyncParam", "ntp", "2", "<Index><Type>gps</Type><Check>true</Check></Index>"
                                                            "<Index><Type>trel</Type><Check>no</Check></Index>");
    std::string strDef = Sync("AutoSyncDefParam", "pubsec1", "1",
                              "<Index><Type>pubsec2</Type><Check>true</Check></Index>");
    std::string strNtp = "<Ntp><Enable>true</Enable><ServerIP>ntp.example</ServerIP><ServerPort>123</ServerPort>"
                         "<Interval>1440</Interval></Ntp>";
    std::string strSummer = "<SummerParam><Enable>true</Enable><OffSet opt=\"60min,120min\">60min</OffSet></SummerParam>";

    // pszNum is passed separately and not counted from strList, which lets a case announce 3
    // entries and deliver 2, or announce -4.
    static std::string Sync(const char *pszTag, const char *pszType, const char *pszNum, const std::string &strList)
    {
        return std::string("<") + pszTag + "><Enable>true</Enable><AutoSyncType opt=\"ntp,gps,pubsec1,pubsec2\">" +
               pszType + "</AutoSyncType><AutoAdapt><Num>" + pszNum +
               "</Num><SyncCurIndex>gps</SyncCurIndex><AdaptLockTime min=\"10\" max=\"600\">30</AdaptLockTime>"
               "<PriorityList>" + strList + "</PriorityList></AutoAdapt></" + pszTag + ">";
    }
    std::string Text() const { return Rsp(strTime + strSync + strDef + strNtp + strSummer); }
};

TEST_F(TimeXml, ExtendedTimeAnswer)
{
    TNetSystemTimeParamEx t;
    memset(&t, 0x5A, sizeof(t));
    // The inner Text joins the blocks into one answer. The outer one belongs to the fixture and
    // supplies the argument the parser takes.
    ASSERT_EQ(1, ParseXmlGetSystemTimeParamEx(Text(TExAnswer().Text()), &t));
    EXPECT_EQ(23u, t.eTimeZone);
    EXPECT_STREQ("2024-02-29T23:59:58.250", t.achTime);
    EXPECT_EQ(1u, t.tAutoSync.bEnable);
    EXPECT_EQ(static_cast<u32>(NET_SYNCTYPE_NTP), t.tAutoSync.dwSyncType);
    // opt offers four words, so four bits are set: 0x400, 0x200, 0x40 and 0x1.
    EXPECT_EQ(0x641u, t.tAutoSync.dwSyncTypeMask);
    EXPECT_EQ(static_cast<u32>(NET_SYNCTYPE_GPS), t.tAutoSync.dwSyncCurIndex);
    EXPECT_EQ(30, t.tAutoSync.nAdaptLockTime);
    // The bounds come from the attributes min and max, the lock time itself from the element's
    // text.
    EXPECT_EQ(10, t.tAutoSync.nAdaptLockTimeMin);
    EXPECT_EQ(600, t.tAutoSync.nAdaptLockTimeMax);
    EXPECT_EQ(2, t.tAutoSync.nPriorityNum);
    EXPECT_EQ(static_cast<u32>(NET_SYNCTYPE_GPS), t.tAutoSync.atPriority[0].dwSyncType);
    EXPECT_EQ(1u, t.tAutoSync.atPriority[0].bCheck);
    EXPECT_EQ(static_cast<u32>(NET_SYNCTYPE_TREL), t.tAutoSync.atPriority[1].dwSyncType);
    EXPECT_EQ(0u, t.tAutoSync.atPriority[1].bCheck);
    // Two entries were announced, so the slot after them must be cleared and not keep the fill.
    EXPECT_EQ(0u, t.tAutoSync.atPriority[2].dwSyncType);
    // the default block's pubsec words land in its own fields
    EXPECT_EQ(static_cast<u32>(NET_SYNCTYPE_PUBSEC1), t.tAutoSyncDef.dwSyncType);
    EXPECT_EQ(static_cast<u32>(NET_SYNCTYPE_PUBSEC2), t.tAutoSyncDef.atPriority[0].dwSyncType);
    EXPECT_EQ(1, t.tAutoSyncDef.nPriorityNum);
    EXPECT_EQ(1u, t.bNtpEnable);
    EXPECT_STREQ("ntp.example", t.achNtpServerIP);
    EXPECT_EQ(1440, t.nNtpInterval);
    // 60min is 2 and 120min is 8, together 0xA.
    EXPECT_EQ(0xAu, t.tSummer.dwOffSetMask);
    EXPECT_EQ(2u, t.tSummer.dwOffSet);
}

TEST_F(TimeXml, ExtendedTimeAnswersMalformedAndAtTheLimits)
{
    std::string strTwenty;
    for (int i = 0; i < 20; i++) {
        strTwenty += "<Index><Type>gb1</Type><Check>true</Check></Index>";
    }
    // Builds the default answer, lets the case alter it and returns the text.
    const auto fnWith = [](std::function<void(TExAnswer &)> fn) {
        TExAnswer t;
        fn(t);
        return t.Text();
    };
    const struct {
        const char *pszCase;
        // Num is held against the list. Fewer entries than announced fail, and so does a list
        // padded with elements of another name. A list without entries passes, and the announced 3
        // then stays in nPriorityNum.
        std::string strAnswer;
        // A block that is missing altogether does not fail the answer, but one that is present
        // must have its required parts: the zone in TimeParam, the server in Ntp, and the sync
        // type, the adaptation and its members in a sync block. Values with no known word or zone
        // are accepted and read as 0.
        int nRet;
        // Null where the result is all that matters. For some failing rows it checks what was read
        // before the failure, since the parser does not clear the record again.
        std::function<void(const TNetSystemTimeParamEx &)> fnCheck;
    } atCase[] = {
        {"20 announced and present: 16", fnWith([&](TExAnswer &a) { a.strSync = TExAnswer::Sync("AutoSyncParam", "ntp", "20", strTwenty); }), 1,
         [](const TNetSystemTimeParamEx &t) {
             // 20 entries are cut to the 16 slots, and the surplus is no error.
             EXPECT_EQ(16, t.tAutoSync.nPriorityNum);
             EXPECT_EQ(static_cast<u32>(NET_SYNCTYPE_GB1), t.tAutoSync.atPriority[15].dwSyncType);
         }},
        {"3 announced, 2 present", fnWith([](TExAnswer &a) { a.strSync = TExAnswer::Sync("AutoSyncParam", "ntp", "3",
             "<Index><Type>gps</Type></Index><Index><Type>ntp</Type></Index>"); }), 0,
         [](const TNetSystemTimeParamEx &t) { EXPECT_EQ(static_cast<u32>(NET_SYNCTYPE_NTP), t.tAutoSync.atPriority[1].dwSyncType); }},
        {"3 announced, list without entries", fnWith([](TExAnswer &a) { a.strSync = TExAnswer::Sync("AutoSyncParam", "ntp", "3", ""); }), 1,
         [](const TNetSystemTimeParamEx &t) { EXPECT_EQ(3, t.tAutoSync.nPriorityNum); }},
        {"a negative count reads none", fnWith([](TExAnswer &a) { a.strSync = TExAnswer::Sync("AutoSyncParam", "ntp", "-4",
             "<Index><Type>gps</Type></Index>"); }), 1,
         [](const TNetSystemTimeParamEx &t) {
             // -4 becomes 0, so a loop over the count is harmless, and the entry that is there is
             // not read.
             EXPECT_EQ(0, t.tAutoSync.nPriorityNum);
             EXPECT_EQ(0u, t.tAutoSync.atPriority[0].dwSyncType);
         }},
        {"entries of other names are no entries", fnWith([](TExAnswer &a) { a.strSync = TExAnswer::Sync("AutoSyncParam", "ntp", "2",
             "<Index><Type>gps</Type></Index><Item><Type>ntp</Type></Item>"); }), 0, nullptr},
        {"an entry without its type", fnWith([](TExAnswer &a) { a.strSync = TExAnswer::Sync("AutoSyncParam", "ntp", "1",
             "<Index><Check>true</Check></Index>"); }), 0, nullptr},
        {"no time block", fnWith([](TExAnswer &a) { a.strTime.clear(); }), 1,
         [](const TNetSystemTimeParamEx &t) {
             // Without the block its fields stay at zero, and the blocks after it are still read.
             EXPECT_EQ(0u, t.eTimeZone);
             EXPECT_STREQ("", t.achTime);
             EXPECT_EQ(1u, t.bNtpEnable);
         }},
        {"a time block without its zone", fnWith([](TExAnswer &a) { a.strTime = "<TimeParam><Time>x</Time></TimeParam>"; }), 0, nullptr},
        {"a zone outside the table", fnWith([](TExAnswer &a) { a.strTime = "<TimeParam><TimeZone>+14:00</TimeZone></TimeParam>"; }), 1,
         [](const TNetSystemTimeParamEx &t) { EXPECT_EQ(0u, t.eTimeZone); }},
        {"an over-long time", fnWith([](TExAnswer &a) { a.strTime = "<TimeParam><TimeZone>+13:00</TimeZone><Time>" + std::string(100, '1') + "</Time></TimeParam>"; }), 1,
         [](const TNetSystemTimeParamEx &t) {
             EXPECT_EQ(33u, t.eTimeZone);
             EXPECT_EQ(std::string(31, '1'), t.achTime);
         }},
        {"no sync type", fnWith([](TExAnswer &a) { a.strDef = "<AutoSyncDefParam><AutoAdapt/></AutoSyncDefParam>"; }), 0, nullptr},
        {"no adaptation", fnWith([](TExAnswer &a) { a.strDef = "<AutoSyncDefParam><AutoSyncType>gps</AutoSyncType></AutoSyncDefParam>"; }), 0,
         [](const TNetSystemTimeParamEx &t) { EXPECT_EQ(static_cast<u32>(NET_SYNCTYPE_GPS), t.tAutoSyncDef.dwSyncType); }},
        {"no current source", fnWith([](TExAnswer &a) {
             // This case and the next two each leave one member of AutoAdapt out and keep the
             // others, so a failure has a single cause: first SyncCurIndex, then AdaptLockTime,
             // then PriorityList.
             a.strDef = "<AutoSyncDefParam><AutoSyncType>gps</AutoSyncType><AutoAdapt><Num>0</Num><AdaptLockTime>1</AdaptLockTime>"
                        "<PriorityList/></AutoAdapt></AutoSyncDefParam>"; }), 0, nullptr},
        {"no lock time", fnWith([](TExAnswer &a) {
             a.strDef = "<AutoSyncDefParam><AutoSyncType>gps</AutoSyncType><AutoAdapt><Num>0</Num><SyncCurIndex>x</SyncCurIndex>"
                        "<PriorityList/></AutoAdapt></AutoSyncDefParam>"; }), 0, nullptr},
        {"no priority list", fnWith([](TExAnswer &a) {
             a.strDef = "<AutoSyncDefParam><AutoSyncType>gps</AutoSyncType><AutoAdapt><Num>0</Num><SyncCurIndex>x</SyncCurIndex>"
                        "<AdaptLockTime>7</AdaptLockTime></AutoAdapt></AutoSyncDefParam>"; }), 0, nullptr},
        {"lock time without bounds, unknown words", fnWith([](TExAnswer &a) {
             // Every required member is present here, so the unknown words GPS, wrong by its case,
             // and x do not fail the answer. The lock time needs no bounds and leaves them at 0.
             a.strDef = "<AutoSyncDefParam><AutoSyncType>GPS</AutoSyncType><AutoAdapt><Num>0</Num><SyncCurIndex>x</SyncCurIndex>"
                        "<AdaptLockTime>7</AdaptLockTime><PriorityList/></AutoAdapt></AutoSyncDefParam>"; }), 1,
         [](const TNetSystemTimeParamEx &t) {
             EXPECT_EQ(0u, t.tAutoSyncDef.dwSyncType);
             EXPECT_EQ(0u, t.tAutoSyncDef.dwSyncCurIndex);
             EXPECT_EQ(7, t.tAutoSyncDef.nAdaptLockTime);
             EXPECT_EQ(0, t.tAutoSyncDef.nAdaptLockTimeMin);
         }},
        {"NTP without its server", fnWith([](TExAnswer &a) { a.strNtp = "<Ntp><Enable>true</Enable></Ntp>"; }), 0, nullptr},
        {"an over-long server", fnWith([](TExAnswer &a) { a.strNtp = "<Ntp><ServerIP>" + std::string(80, 'n') + "</ServerIP></Ntp>"; }), 1,
         [](const TNetSystemTimeParamEx &t) { EXPECT_EQ(std::string(64, 'n'), t.achNtpServerIP); }},
        {"only the root", Rsp(""), 1, [](const TNetSystemTimeParamEx &t) { EXPECT_EQ(0u, t.tAutoSync.bEnable); }},
        {"the root nested", "<x>" + TExAnswer().Text().substr(39) + "</x>", 0, nullptr},
        {"no XML", "GetSysTimeInfoRsp", 0, nullptr},
    };
    for (const auto &c : atCase) {
        SCOPED_TRACE(c.pszCase);
        TNetSystemTimeParamEx t;
        memset(&t, 0x5A, sizeof(t));
        EXPECT_EQ(c.nRet, ParseXmlGetSystemTimeParamEx(Text(c.strAnswer), &t));
        // Calling an empty std::function throws, so rows with a null check must be skipped.
        if (c.fnCheck) {
            c.fnCheck(t);
        }
    }
}

TEST_F(TimeXml, ServerNamesComeBackInGbkOnlyWhenTheSettingIsGbk)
{
    const std::string strName = "时间服务器";
    for (int eSetting : {CHARACTER_ENCODE_GBK, CHARACTER_ENCODE_UTF8}) {
        g_eCharacterEncode = eSetting;
        // The answer is UTF-8 in both rounds. The GBK setting has the parser store the name
        // converted, the UTF-8 setting has it stored as received, the reverse of what the builders
        // do.
        const std::string strStored = eSetting == CHARACTER_ENCODE_GBK ? Gbk(strName) : strName;
        TNetSystemTimeParamEx tEx;
        // The record is not filled beforehand, since the parser clears it. A block with nothing
        // but its ServerIP is enough to succeed.
        ASSERT_EQ(1, ParseXmlGetSystemTimeParamEx(Text(Rsp("<Ntp><ServerIP>" + strName + "</ServerIP></Ntp>")), &tEx));
        EXPECT_EQ(strStored, tEx.achNtpServerIP) << eSetting;
        TNetSystemTimeParam tBasic;
        ASSERT_EQ(1, ParseXmlGetSystemTimeParam(
                         Text(Rsp("<AutoSyncParam><ServerIP>" + strName + "</ServerIP></AutoSyncParam>")), &tBasic));
        EXPECT_EQ(strStored, tBasic.achServerIP) << eSetting;
    }
}

}  // namespace
