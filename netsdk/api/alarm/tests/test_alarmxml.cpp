// The alarm builders against hand-written request texts, and the alarm parsers
// on tables of answers, malformed ones included. Records sit alone on the heap,
// so a parser that writes past one is caught by the address checker.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "api/alarm/alarmxml.h"
#include "apixmltest.h"
#include "core/memory/memmgr.h"
#include "core/settings/netsdkglobal.h"
#include "netsdkdetect.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Adds nothing to ApiXmlTest and exists to give these tests a suite name of their own.
class AlarmXml : public ApiXmlTest
{
};

// Makes one record with every byte zero, padding included, as the builders and parsers expect. It
// suits plain structs only, since memset would damage a type with constructors or virtual methods.
template <class T> std::unique_ptr<T> Zeroed()
{
    // "new T" without parentheses leaves a plain struct's fields undefined, so the memset below is
    // needed.
    std::unique_ptr<T> p(new T);
    memset(p.get(), 0, sizeof(T));
    return p;
}

// Builds a source with just the fields a case needs; the rest stay zero. pszDev must be at most 15
// characters, because strcpy does not check and szDevId keeps 15 plus the terminator.
TNetAlarmSrc Src(const char *pszDev, s32 eKind, s32 nAlmIn = 0, s32 eSmart = 0, s32 nUsrDef = 0)
{
    TNetAlarmSrc t;
    memset(&t, 0, sizeof(t));
    strcpy(t.szDevId, pszDev);
    t.eAlmSrcType = eKind;
    t.nAlmInNum = nAlmIn;
    t.eSmartType = eSmart;
    t.nUsrDefId = nUsrDef;
    return t;
}

// ---- requests ---------------------------------------------------------------------------------

TEST_F(AlarmXml, AlarmSourcesOnTheWire)
{
    // The rows cover the choices in writing a source: a user rule (2) wins over the smart kind and
    // gives "usrdef_2", smart kind 15 has no word and so no "Num", source type 9 has no word and
    // so no "Type", and "a&b" must be escaped.
    struct {
        TNetAlarmSrc tSrc;
        const char *pszGuardRead; // "AlmSrc" of the guard-time read (system sources admitted)
        const char *pszLinkRead;  // the same source in a linkage read (system sources not named)
    } atCases[] = {
        {Src("3", NET_ALMSRC_ALARMIN, 4), "<DevID>3</DevID>\n\t\t\t<Type>AlmIn</Type>\n\t\t\t<Num>4</Num>", nullptr},
        {Src("nvr", NET_ALMSRC_SMART, 0, NET_SMART_OBJECT_TAKEN),
         "<DevID>nvr</DevID>\n\t\t\t<Type>Smart</Type>\n\t\t\t<Num>TakeAway</Num>", nullptr},
        {Src("nvr", NET_ALMSRC_SMART, 0, NET_SMART_OBJECT_TAKEN, 2),
         "<DevID>nvr</DevID>\n\t\t\t<Type>Smart</Type>\n\t\t\t<Num>usrdef_2</Num>", nullptr},
        {Src("nvr", NET_ALMSRC_SMART, 0, 15), "<DevID>nvr</DevID>\n\t\t\t<Type>Smart</Type>", nullptr},
        {Src("5", NET_ALMSRC_VIDEO_LOST), "<DevID>5</DevID>\n\t\t\t<Type>VidLost</Type>", nullptr},
        {Src("5", NET_ALMSRC_MOTION), "<DevID>5</DevID>\n\t\t\t<Type>MovDetect</Type>", nullptr},
        {Src("a&b", NET_ALMSRC_ACCESS_PROTECT), "<DevID>a&amp;b</DevID>\n\t\t\t<Type>AccessProtect</Type>", nullptr},
        {Src("nvr", NET_ALMSRC_SYSTEM), "<DevID>nvr</DevID>\n\t\t\t<Type>Sys</Type>", "<DevID>nvr</DevID>"},
        {Src("nvr", 9), "<DevID>nvr</DevID>", nullptr},
    };
    for (const auto &t : atCases) {
        // Each row is built twice, first as a guard-time read, then as a linkage read, because the
        // two differ in whether a system source is named.
        TMsg tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) {
            return BuildXmlGetAlarmGuardTime(kBlock, psz, n, &t.tSrc);
        });
        // Stops the test at once, as comparing the text of a request that was not built would only
        // add noise.
        ASSERT_EQ(1, tMsg.nRet);
        EXPECT_EQ(std::string("<GetAlarmGuardTimeReq>\n\t<AlmSrcList num=\"1\">\n\t\t<AlmSrc>\n\t\t\t") +
                      t.pszGuardRead + "\n\t\t</AlmSrc>\n\t</AlmSrcList>\n</GetAlarmGuardTimeReq>\n",
                  tMsg.Request());
        EXPECT_TRUE(WellFormed(tMsg.Body()));
        // Uses the 40 KB class that kOpGetAlarmLinkCfg names, not the 8 KB one above.
        tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) {
            return BuildXmlGetAlarmLinkCfg(kBlock, psz, n, &t.tSrc);
        });
        // A null pszLinkRead means both requests carry the same source text. Only the system
        // source has a text of its own: the linkage read names its device and nothing else.
        EXPECT_EQ(std::string("<GetAlarmLinkParamReq>\n\t<AlmSrcList num=\"1\">\n\t\t<AlmSrc>\n\t\t\t") +
                      (t.pszLinkRead != nullptr ? t.pszLinkRead : t.pszGuardRead) +
                      "\n\t\t</AlmSrc>\n\t</AlmSrcList>\n</GetAlarmLinkParamReq>\n",
                  tMsg.Request());
        // Checks the path in the request line, which the body comparison above does not see.
        EXPECT_EQ("POST /nvrcgi/event/GetAlarmLinkParam HTTP/1.1", tMsg.Head());
    }
}

// Covers the two set requests, which share the list, and the two reads, which carry the wanted
// inputs as text. Counts are tried at 0 and just outside both limits.
TEST_F(AlarmXml, AlarmInputRequests)
{
    auto ptList = Zeroed<TNetAlarmInList>();
    // Three entries count although four are filled in below, so "never sent" would show up in the
    // text if the builder went past nNum.
    ptList->nNum = 3;
    ptList->atItems[0] = {1, NET_ALARMIN_OPEN, "", 1};
    // The record holds the name in GBK, while the expected request has it in UTF-8, so this entry
    // tests the conversion on the way out.
    strcpy(ptList->atItems[0].szName, Gbk("大门").c_str());
    // A name made of markup characters has to arrive as &lt;W&gt;, or the request would no longer
    // be well-formed.
    ptList->atItems[1] = {2, NET_ALARMIN_CLOSE, "<W>", 0};
    // Type 0 is neither open nor closed; the builder writes it as "close".
    ptList->atItems[2] = {3, 0, "Gate", 0};
    ptList->atItems[3] = {4, NET_ALARMIN_OPEN, "never sent", 0};
    // Shared by both set requests. It has no "Enable" element although the first entry has that
    // flag set, so the flag is not part of what is sent.
    const std::string strList =
        "\t<AlmInList num=\"3\">\n"
        "\t\t<AlmIn id=\"1\">\n\t\t\t<Type>open</Type>\n\t\t\t<Name>大门</Name>\n\t\t</AlmIn>\n"
        "\t\t<AlmIn id=\"2\">\n\t\t\t<Type>close</Type>\n\t\t\t<Name>&lt;W&gt;</Name>\n\t\t</AlmIn>\n"
        "\t\t<AlmIn id=\"3\">\n\t\t\t<Type>close</Type>\n\t\t\t<Name>Gate</Name>\n\t\t</AlmIn>\n"
        "\t</AlmInList>\n";
    TMsg tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) {
        return BuildXmlSetNvrAlarmInCfg(kBlock, psz, n, ptList.get());
    });
    EXPECT_EQ("<SetAlarmInBasicParamReq>\n" + strList + "</SetAlarmInBasicParamReq>\n", tMsg.Request());
    EXPECT_TRUE(WellFormed(tMsg.Body()));
    // The channel form differs in its root element and in the "NvrChnID" put ahead of the same
    // list.
    tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) {
        return BuildXmlSetChnAlarmInCfg(kBlock, psz, n, 7, ptList.get());
    });
    EXPECT_EQ("<SetAlarmInCfgReq>\n\t<NvrChnID>7</NvrChnID>\n" + strList + "</SetAlarmInCfgReq>\n", tMsg.Request());
    EXPECT_EQ("POST /nvrcgi/chnmange/SetAlarmInCfg HTTP/1.1", tMsg.Head());

    // An empty list is a valid request and goes out as an element with num="0" and no children.
    ptList->nNum = 0;
    tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) {
        return BuildXmlSetNvrAlarmInCfg(kBlock, psz, n, ptList.get());
    });
    EXPECT_EQ("<SetAlarmInBasicParamReq>\n\t<AlmInList num=\"0\"/>\n</SetAlarmInBasicParamReq>\n", tMsg.Request());
    // One below and one above the valid range: -1 and 21, as the array holds 20 entries.
    for (s32 nBad : {-1, NET_MAX_ALARMIN_NUM + 1}) {
        ptList->nNum = nBad;
        EXPECT_EQ(0, BuildXmlSetNvrAlarmInCfg(kBlock, tMsg.vBuf.data(), MEMTYPE_8K, ptList.get())) << nBad;
    }

    tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) {
        return BuildXmlGetChnAlarmInCfg(kBlock, psz, n, 2, "1,2");
    });
    EXPECT_EQ("<GetAlarmInCfgReq>\n\t<NvrChnID>2</NvrChnID>\n\t<AlmIns>1,2</AlmIns>\n</GetAlarmInCfgReq>\n",
              tMsg.Request());
    tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) {
        return BuildXmlGetNvrAlarmInCfg(kBlock, psz, n, "all");
    });
    EXPECT_EQ("<GetAlarmInBasicParamReq>\n\t<AlmIns>all</AlmIns>\n</GetAlarmInBasicParamReq>\n", tMsg.Request());
    // A null input list must give 0 in both reads. NET_GetChnAlarmInCfg depends on this, since it
    // does not test that pointer itself.
    EXPECT_EQ(0, BuildXmlGetChnAlarmInCfg(kBlock, tMsg.vBuf.data(), MEMTYPE_8K, 2, nullptr));
    EXPECT_EQ(0, BuildXmlGetNvrAlarmInCfg(kBlock, tMsg.vBuf.data(), MEMTYPE_8K, nullptr));
}

TEST_F(AlarmXml, OutputSoundTestAndSystemAlarmRequests)
{
    // In order: number 3, supported, delay 30, range 0 to 600. The expected text has just the
    // number and the delay, so support flag and range are read-only facts.
    TNetAlarmOutCfg tOut = {3, 1, 30, 0, 600};
    TMsg tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) {
        return BuildXmlSetAlarmOutCfg(kBlock, psz, n, &tOut);
    });
    EXPECT_EQ("<SetNvrAlarmOutParamReq>\n\t<DevID>3</DevID>\n\t<AlarmOutDelayTime>30</AlarmOutDelayTime>\n"
              "</SetNvrAlarmOutParamReq>\n",
              tMsg.Request());
    // NET_GetAlarmOutCfg passes its pointer on without a Check, so the builder has to refuse null.
    EXPECT_EQ(0, BuildXmlGetAlarmOutCfg(kBlock, tMsg.vBuf.data(), MEMTYPE_8K, nullptr));

    // Sound codes act as single bits: 2 is "tts" and 4 is "file", while 3 is a mix without a word
    // and leaves "SoundSelect" out. The text goes out in all three cases.
    for (const auto &t : {std::make_pair(3, ""), std::make_pair(2, "\t<SoundSelect>tts</SoundSelect>\n"),
                          std::make_pair(4, "\t<SoundSelect>file</SoundSelect>\n")}) {
        TNetAlarmSoundTest tTest = {t.first, "Fire & exit"};
        tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) {
            return BuildXmlAlarmSoundTest(kBlock, psz, n, &tTest);
        });
        EXPECT_EQ(std::string("<AlarmSoundTestReq>\n") + t.second +
                      "\t<Text>Fire &amp; exit</Text>\n</AlarmSoundTestReq>\n",
                  tMsg.Request());
    }

    tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) {
        // Takes no record, and the expected request names no alarm types.
        return BuildXmlGetSysAlarmCfg(kBlock, psz, n);
    });
    EXPECT_EQ("<GetSysAlarmParamReq>\n\t<SysAlmTypes/>\n</GetSysAlarmParamReq>\n", tMsg.Request());

    auto ptSys = Zeroed<TNetSysAlarmCfg>();
    ptSys->nNum = 2;
    // The flags come in the order audio, mail, light, beep, sound out, followed by sound, text,
    // times and interval. Alternating values would reveal two swapped fields in the expected text.
    ptSys->atItems[0] = {NET_SYSALM_DISK_FAULT, 1, 0, 1, 1, 0, NET_SOUND_TTS, "", 3, 10};
    strcpy(ptSys->atItems[0].szText, Gbk("磁盘").c_str());
    // Sound 3 again: the second entry must come out without "SoundSelect", but with its text,
    // times and interval.
    ptSys->atItems[1] = {NET_SYSALM_RAID_DEGRADE, 0, 1, 0, 0, 1, 3, "x", 1, 5};
    tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) {
        return BuildXmlSetSysAlarmCfg(kBlock, psz, n, ptSys.get());
    });
    EXPECT_EQ("<SetSysAlarmParamReq>\n\t<AlmParList num=\"2\">\n"
              "\t\t<AlmPar type=\"DiskFault\">\n\t\t\t<AudAlm>true</AudAlm>\n\t\t\t<Mail>false</Mail>\n"
              "\t\t\t<Light>true</Light>\n\t\t\t<AlarmSound>\n\t\t\t\t<Beep>true</Beep>\n"
              "\t\t\t\t<SoundOut>false</SoundOut>\n\t\t\t\t<SoundSelect>tts</SoundSelect>\n\t\t\t\t<Text>磁盘</Text>\n"
              "\t\t\t\t<AlarmTimes>3</AlarmTimes>\n\t\t\t\t<AlarmInterval>10</AlarmInterval>\n\t\t\t</AlarmSound>\n"
              "\t\t</AlmPar>\n"
              "\t\t<AlmPar type=\"RaidDegrade\">\n\t\t\t<AudAlm>false</AudAlm>\n\t\t\t<Mail>true</Mail>\n"
              "\t\t\t<Light>false</Light>\n\t\t\t<AlarmSound>\n\t\t\t\t<Beep>false</Beep>\n"
              "\t\t\t\t<SoundOut>true</SoundOut>\n\t\t\t\t<Text>x</Text>\n"
              "\t\t\t\t<AlarmTimes>1</AlarmTimes>\n\t\t\t\t<AlarmInterval>5</AlarmInterval>\n\t\t\t</AlarmSound>\n"
              "\t\t</AlmPar>\n\t</AlmParList>\n</SetSysAlarmParamReq>\n",
              tMsg.Request());
    EXPECT_TRUE(WellFormed(tMsg.Body()));
    // a type that is not one system alarm has no word for "type"
    ptSys->atItems[1].dwSysAlmType = NET_SYSALM_DISK_FAULT | NET_SYSALM_REC_FULL;
    // The first entry is still valid, so this shows that one bad entry refuses the whole request.
    EXPECT_EQ(0, BuildXmlSetSysAlarmCfg(kBlock, tMsg.vBuf.data(), MEMTYPE_8K, ptSys.get()));
    // One more than the array holds; the builder must return 0 without reading atItems[32].
    ptSys->nNum = NET_MAX_SYS_ALARM_NUM + 1;
    EXPECT_EQ(0, BuildXmlSetSysAlarmCfg(kBlock, tMsg.vBuf.data(), MEMTYPE_8K, ptSys.get()));
}

// Follows seconds into clock texts, then the refusals for counts and week days, and last the copy
// request from no destinations to a full array.
TEST_F(AlarmXml, GuardTimeAndCopyRequests)
{
    auto ptTime = Zeroed<TNetAlarmGuardTime>();
    // User rule 5 has to appear as "usrdef_5" under "Num".
    ptTime->tAlmSrc = Src("2", NET_ALMSRC_SMART, 0, 0, 5);
    ptTime->nDayNum = 2;
    // Week day 2 is written as "Tues"; the holiday below has a code and a word of its own.
    ptTime->atDays[0].eWeekDay = 2;
    ptTime->atDays[0].nSegNum = 2;
    // 3600 seconds is one hour, so the end is written as 01:00:00.
    ptTime->atDays[0].atSegs[0] = {0, 3600};
    // 43200 is 12:00:00. The end 86400 would be 24:00:00 and is written as 23:59:59, the last
    // second of the day.
    ptTime->atDays[0].atSegs[1] = {43200, 86400};
    ptTime->atDays[1].eWeekDay = NET_GUARD_HOLIDAY;
    ptTime->atDays[1].nSegNum = 1;
    ptTime->atDays[1].atSegs[0] = {90000, 100000};
    TMsg tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) {
        return BuildXmlSetAlarmGuardTime(kBlock, psz, n, ptTime.get());
    });
    EXPECT_EQ("<SetAlarmGuardTimeReq>\n\t<CfgList num=\"1\">\n\t\t<Cfg>\n\t\t\t<AlmSrc>\n"
              "\t\t\t\t<DevID>2</DevID>\n\t\t\t\t<Type>Smart</Type>\n\t\t\t\t<Num>usrdef_5</Num>\n\t\t\t</AlmSrc>\n"
              "\t\t\t<TimeList num=\"2\">\n"
              "\t\t\t\t<Time num=\"2\" week=\"Tues\">\n"
              "\t\t\t\t\t<Seg>\n\t\t\t\t\t\t<Beg>00:00:00</Beg>\n\t\t\t\t\t\t<End>01:00:00</End>\n\t\t\t\t\t</Seg>\n"
              "\t\t\t\t\t<Seg>\n\t\t\t\t\t\t<Beg>12:00:00</Beg>\n\t\t\t\t\t\t<End>23:59:59</End>\n\t\t\t\t\t</Seg>\n"
              "\t\t\t\t</Time>\n"
              "\t\t\t\t<Time num=\"1\" week=\"Holiday\">\n"
              "\t\t\t\t\t<Seg>\n\t\t\t\t\t\t<Beg>25:00:00</Beg>\n\t\t\t\t\t\t<End>23:59:59</End>\n\t\t\t\t\t</Seg>\n"
              "\t\t\t\t</Time>\n"
              "\t\t\t</TimeList>\n\t\t</Cfg>\n\t</CfgList>\n</SetAlarmGuardTimeReq>\n",
              tMsg.Request());
    EXPECT_TRUE(WellFormed(tMsg.Body()));
    // a system source is written with its device alone here
    ptTime->tAlmSrc = Src("nvr", NET_ALMSRC_SYSTEM);
    // No days at all is allowed, and the list then goes out as <TimeList num="0"/>.
    ptTime->nDayNum = 0;
    tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) {
        return BuildXmlSetAlarmGuardTime(kBlock, psz, n, ptTime.get());
    });
    EXPECT_THAT(tMsg.Request(), HasSubstr("<AlmSrc>\n\t\t\t\t<DevID>nvr</DevID>\n\t\t\t</AlmSrc>\n"
                                          "\t\t\t<TimeList num=\"0\"/>"));
    // counts above the arrays and days without a week word are never read
    ptTime->nDayNum = 1;
    // Both values lie outside the week-day words. The count is valid, so the refusal can come only
    // from the day itself.
    for (s32 eDay : {0, 9}) {
        ptTime->atDays[0].eWeekDay = eDay;
        EXPECT_EQ(0, BuildXmlSetAlarmGuardTime(kBlock, tMsg.vBuf.data(), MEMTYPE_8K, ptTime.get())) << eDay;
    }
    ptTime->atDays[0].eWeekDay = 1;
    // Day 1 has a word, so it is the ninth segment that must be refused here.
    ptTime->atDays[0].nSegNum = NET_MAX_GUARD_SEG_NUM + 1;
    EXPECT_EQ(0, BuildXmlSetAlarmGuardTime(kBlock, tMsg.vBuf.data(), MEMTYPE_8K, ptTime.get()));
    ptTime->nDayNum = NET_MAX_GUARD_DAY_NUM + 1;
    EXPECT_EQ(0, BuildXmlSetAlarmGuardTime(kBlock, tMsg.vBuf.data(), MEMTYPE_8K, ptTime.get()));

    // Zero destinations first: the source is still written and the list is empty but present.
    auto ptCopy = Zeroed<TNetAlarmInCopy>();
    strcpy(ptCopy->szDevId, "nvr");
    // The record has no source type to set. The request writes "AlmIn" by itself, for the source
    // and for each destination.
    ptCopy->nAlmInNum = 1;
    tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) {
        return BuildXmlAlarmInCopy(kBlock, psz, n, ptCopy.get());
    });
    EXPECT_EQ("<AlarmParamCopyReq>\n\t<AlmSrc>\n\t\t<DevID>nvr</DevID>\n\t\t<Type>AlmIn</Type>\n\t\t<Num>1</Num>\n"
              "\t</AlmSrc>\n\t<CpyDstList num=\"0\"/>\n</AlarmParamCopyReq>\n",
              tMsg.Request());
    // Fills the array to its limit to show that 64 destinations fit the 40 KB class.
    ptCopy->nDstNum = NET_MAX_ALARM_COPY_DST_NUM;
    for (int i = 0; i < NET_MAX_ALARM_COPY_DST_NUM; i++) {
        // Numbers the devices from 1 to 64, so the first and the last can be told apart in the
        // text.
        snprintf(ptCopy->atDst[i].szDevId, sizeof(ptCopy->atDst[i].szDevId), "%d", i + 1);
        ptCopy->atDst[i].nAlmInNum = 2;
    }
    tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) {
        return BuildXmlAlarmInCopy(kBlock, psz, n, ptCopy.get());
    });
    ASSERT_EQ(1, tMsg.nRet);
    EXPECT_THAT(tMsg.Request(), HasSubstr("<CpyDstList num=\"64\">\n\t\t<AlmSrc>\n\t\t\t<DevID>1</DevID>\n"
                                          "\t\t\t<Type>AlmIn</Type>\n\t\t\t<Num>2</Num>\n\t\t</AlmSrc>\n"));
    // Shows that the loop reached the last destination and the text was not cut short.
    EXPECT_THAT(tMsg.Request(), HasSubstr("<DevID>64</DevID>"));
    EXPECT_TRUE(WellFormed(tMsg.Body()));
    ptCopy->nDstNum = NET_MAX_ALARM_COPY_DST_NUM + 1;
    EXPECT_EQ(0, BuildXmlAlarmInCopy(kBlock, tMsg.vBuf.data(), MEMTYPE_40K, ptCopy.get()));
}

TEST_F(AlarmXml, LinkageRequest)
{
    struct {
        // The bits given to the builder; the other columns are what they must turn into.
        u32 dwRegular;
        // One letter for each flag, "t" for true, in the order the comment names.
        const char *pszFlags; // AudAlm, Mail, Center, CloudSrv, Osd
        const char *pszHdmi;
        const char *pszVga;
    } atCases[] = {
        {0, "fffff", "\t\t\t\t\t<HDMI/>\n", "\t\t\t\t\t<VGA/>\n"},
        {NET_ALARMLINK_HDMI1, "fffff", "\t\t\t\t\t<HDMI>1</HDMI>\n", "\t\t\t\t\t<VGA/>\n"},
        {NET_ALARMLINK_HDMI2, "fffff", "\t\t\t\t\t<HDMI>2</HDMI>\n", "\t\t\t\t\t<VGA/>\n"},
        {0x18, "fffff", "\t\t\t\t\t<HDMI>1,2</HDMI>\n", "\t\t\t\t\t<VGA/>\n"},
        {NET_ALARMLINK_HDMI1 | NET_ALARMLINK_VGA, "fffff", "\t\t\t\t\t<HDMI>1</HDMI>\n", "\t\t\t\t\t<VGA>1</VGA>\n"},
        {0x1C7, "ttttt", "\t\t\t\t\t<HDMI/>\n", "\t\t\t\t\t<VGA/>\n"},
        {NET_ALARMLINK_MAIL | NET_ALARMLINK_OSD, "ftfft", "\t\t\t\t\t<HDMI/>\n", "\t\t\t\t\t<VGA/>\n"},
    };
    // One record serves all rows. Only dwRegular changes between them, so the counts stay 0 and no
    // outputs or PTZ entries are written.
    auto ptCfg = Zeroed<TNetAlarmLinkCfg>();
    ptCfg->tAlmSrc = Src("4", NET_ALMSRC_MOTION);
    // The row 0x18 has both HDMI bits and expects "1,2". The row 0x1C7 leaves out bits 3, 4 and 5
    // and expects five true flags with empty HDMI and VGA elements.
    for (const auto &t : atCases) {
        ptCfg->dwRegular = t.dwRegular;
        const TMsg tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) {
            return BuildXmlSetAlarmLinkCfg(kBlock, psz, n, ptCfg.get());
        });
        std::string strFlags;
        // Must stay in the order of kRegularFlags, since the expected block is compared as one
        // piece of text.
        const char *apszNames[] = {"AudAlm", "Mail", "Center", "CloudSrv", "Osd"};
        for (int i = 0; i < 5; i++) {
            strFlags += std::string("\t\t\t\t\t<") + apszNames[i] + ">" + (t.pszFlags[i] == 't' ? "true" : "false") +
                        "</" + apszNames[i] + ">\n";
        }
        EXPECT_THAT(tMsg.Request(),
                    HasSubstr("\t\t\t\t<Regular>\n" + strFlags + t.pszHdmi + t.pszVga + "\t\t\t\t</Regular>\n"))
            << t.dwRegular;
    }

    // From here on the whole request is compared, so the bits left by the last row are cleared
    // first.
    ptCfg->dwRegular = 0;
    ptCfg->nAlarmLinkOutNum = 2;
    ptCfg->atLinkOut[0] = {"1", "nvr:1"};
    // The id holds a double quote, so the attribute is expected in single quotes, and the "<" in
    // the text has to be escaped.
    ptCfg->atLinkOut[1] = {"a\"b", "x<y"};
    strcpy(ptCfg->szRec, "1,2,3");
    strcpy(ptCfg->szSnap, "4");
    // Three entries, the middle one without a type. The request must contain ids 1 and 3 only.
    ptCfg->nAlarmLinkPtzNum = 3;
    ptCfg->atLinkPtz[0] = {1, NET_ALARMLINK_PTZ_PRESET, 7};
    ptCfg->atLinkPtz[1] = {2, NET_ALARMLINK_PTZ_NONE, 8};
    ptCfg->atLinkPtz[2] = {3, NET_ALARMLINK_PTZ_CRUISE, 9};
    ptCfg->eSoundSelect = NET_SOUND_DEFAULT;
    // The builder's debug line goes to standard output, so it is caught around this one build and
    // checked below.
    CaptureStdout();
    TMsg tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) {
        return BuildXmlSetAlarmLinkCfg(kBlock, psz, n, ptCfg.get());
    });
    const std::string strLog = GetCapturedStdout();
    EXPECT_EQ("<SetAlarmLinkParamReq>\n\t<CfgList num=\"1\">\n\t\t<Cfg>\n\t\t\t<AlmSrc>\n"
              "\t\t\t\t<DevID>4</DevID>\n\t\t\t\t<Type>MovDetect</Type>\n\t\t\t</AlmSrc>\n\t\t\t<LinkPar>\n"
              "\t\t\t\t<Regular>\n\t\t\t\t\t<AudAlm>false</AudAlm>\n\t\t\t\t\t<Mail>false</Mail>\n"
              "\t\t\t\t\t<Center>false</Center>\n\t\t\t\t\t<CloudSrv>false</CloudSrv>\n\t\t\t\t\t<Osd>false</Osd>\n"
              "\t\t\t\t\t<HDMI/>\n\t\t\t\t\t<VGA/>\n\t\t\t\t</Regular>\n"
              "\t\t\t\t<OutList>\n\t\t\t\t\t<Out id=\"1\">nvr:1</Out>\n\t\t\t\t\t<Out id='a\"b'>x&lt;y</Out>\n"
              "\t\t\t\t</OutList>\n"
              "\t\t\t\t<Rec>1,2,3</Rec>\n\t\t\t\t<Snap>4</Snap>\n"
              "\t\t\t\t<PtzList>\n"
              "\t\t\t\t\t<Ptz id=\"1\">\n\t\t\t\t\t\t<Type>preset</Type>\n\t\t\t\t\t\t<Num>7</Num>\n\t\t\t\t\t</Ptz>\n"
              "\t\t\t\t\t<Ptz id=\"3\">\n\t\t\t\t\t\t<Type>cruise</Type>\n\t\t\t\t\t\t<Num>9</Num>\n\t\t\t\t\t</Ptz>\n"
              "\t\t\t\t</PtzList>\n"
              "\t\t\t\t<AlarmSound>\n\t\t\t\t\t<Beep>false</Beep>\n\t\t\t\t\t<SoundOut>false</SoundOut>\n"
              "\t\t\t\t\t<SoundSelect>default</SoundSelect>\n\t\t\t\t\t<Text/>\n"
              "\t\t\t\t\t<AlarmTimes>0</AlarmTimes>\n\t\t\t\t\t<AlarmInterval>0</AlarmInterval>\n"
              "\t\t\t\t</AlarmSound>\n\t\t\t</LinkPar>\n\t\t</Cfg>\n\t</CfgList>\n</SetAlarmLinkParamReq>\n",
              tMsg.Request());
    EXPECT_TRUE(WellFormed(tMsg.Body()));
    // The line reports the record's counts, so it says 3 PTZ entries although two are written.
    const std::string strLine = "tAlarmLinkCfg.nAlarmLinkOutNum = 2, tAlarmLinkCfg.nAlarmLinkPtzNum = 3\n";
    size_t nLines = 0;
    // Counts how often the line occurs, searching on from one character past each hit.
    for (size_t n = strLog.find(strLine); n != std::string::npos; n = strLog.find(strLine, n + 1)) {
        nLines++;
    }
    // One line for each PTZ entry written: three entries less the one without a type.
    EXPECT_EQ(2u, nLines) << strLog;
    EXPECT_THAT(strLog, HasSubstr("[CgiSysMgr::BuildXml]["));

    // every output in use does not fit the 8 KB class: refused, nothing past the buffer
    ptCfg->nAlarmLinkOutNum = NET_MAX_ALARM_LINK_OUT_NUM;
    // Each output brings a 7-character id and a long text. With 63 characters of text, 256 outputs
    // need at least 256 * 70 = 17920 bytes before any markup, far above 8 KB.
    for (auto &t : ptCfg->atLinkOut) {
        strcpy(t.szId, "1234567");
        // Leaves the last byte alone; it is still zero from Zeroed and ends the string.
        memset(t.szOut, 'o', sizeof(t.szOut) - 1);
    }
    EXPECT_EQ(0, BuildXmlSetAlarmLinkCfg(kBlock, tMsg.vBuf.data(), MEMTYPE_8K, ptCfg.get()));
    ptCfg->nAlarmLinkOutNum = NET_MAX_ALARM_LINK_OUT_NUM + 1;
    // Given the larger size, so a lack of room cannot be the reason: the count 257 itself must be
    // refused.
    EXPECT_EQ(0, BuildXmlSetAlarmLinkCfg(kBlock, tMsg.vBuf.data(), MEMTYPE_40K, ptCfg.get()));
}

// Checks how each kind of state is named when it is removed, then the channel range of the state
// read.
TEST_F(AlarmXml, RemovalAndChannelStateRequests)
{
    auto ptList = Zeroed<TNetAlarmStateList>();
    ptList->nNum = 4;
    // This entry has parameter 3, a name and a time, yet the expected text carries none of them:
    // for "HddDone" just the source is sent.
    ptList->atItems[0] = {"nvr", NET_ALMSRC_SYSTEM, 0, 0, NET_SYSALM_HDD_DONE, 3, "Disk 3", "t", 0};
    // For "DiskFault" the parameter does go out, as <SysAlmParam>2</SysAlmParam>. Compare the
    // entry above.
    ptList->atItems[1] = {"nvr", NET_ALMSRC_SYSTEM, 0, 0, NET_SYSALM_DISK_FAULT, 2, "", "", 0};
    // Has a smart kind and user rule 4. The rule wins, as in the source table at the top, and
    // gives "usrdef_4".
    ptList->atItems[2] = {"5", NET_ALMSRC_SMART, 0, NET_SMART_FACE_DETECT, 0, 0, "", "", 4};
    ptList->atItems[3] = {"5", NET_ALMSRC_ALARMIN, 2, 0, 0, 0, "", "", 0};
    const TMsg tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) {
        return BuildXmlAlarmRemove(kBlock, psz, n, ptList.get());
    });
    EXPECT_EQ("<AlarmRemoveReq>\n\t<AlarmList num=\"4\">\n"
              "\t\t<Alarm>\n\t\t\t<AlmSrc>\n\t\t\t\t<DevID>nvr</DevID>\n\t\t\t\t<Type>Sys</Type>\n"
              "\t\t\t\t<Num>HddDone</Num>\n\t\t\t</AlmSrc>\n\t\t</Alarm>\n"
              "\t\t<Alarm>\n\t\t\t<AlmSrc>\n\t\t\t\t<DevID>nvr</DevID>\n\t\t\t\t<Type>Sys</Type>\n"
              "\t\t\t\t<Num>DiskFault</Num>\n\t\t\t</AlmSrc>\n\t\t\t<SysAlmParam>2</SysAlmParam>\n\t\t</Alarm>\n"
              "\t\t<Alarm>\n\t\t\t<AlmSrc>\n\t\t\t\t<DevID>5</DevID>\n\t\t\t\t<Type>Smart</Type>\n"
              "\t\t\t\t<Num>usrdef_4</Num>\n\t\t\t</AlmSrc>\n\t\t</Alarm>\n"
              "\t\t<Alarm>\n\t\t\t<AlmSrc>\n\t\t\t\t<DevID>5</DevID>\n\t\t\t\t<Type>AlmIn</Type>\n"
              "\t\t\t\t<Num>2</Num>\n\t\t\t</AlmSrc>\n\t\t</Alarm>\n"
              "\t</AlarmList>\n</AlarmRemoveReq>\n",
              tMsg.Request());
    EXPECT_TRUE(WellFormed(tMsg.Body()));
    ptList->nNum = NET_MAX_ALARM_STATE_NUM + 1;
    // tMsg is const here and the builder wants a writable buffer, hence the cast. The count of 129
    // is what must be refused.
    EXPECT_EQ(0, BuildXmlAlarmRemove(kBlock, const_cast<char *>(tMsg.vBuf.data()), MEMTYPE_40K, ptList.get()));

    // Both ends of the range are written as given, 1 and 16.
    const TMsg tState = Build(MEMTYPE_40K, [&](char *psz, int n) {
        return BuildXmlGetChnAlarmState(kBlock, psz, n, 1, 16);
    });
    EXPECT_EQ("<GetChnAlarmStateReq>\n\t<ChnIDStart>1</ChnIDStart>\n\t<ChnIDEnd>16</ChnIDEnd>\n"
              "</GetChnAlarmStateReq>\n",
              tState.Request());
}

// ---- answers --------------------------------------------------------------------------------

std::string AlarmInAnswer(const char *pszRoot, const std::string &strList)
{
    // The root is a parameter because the recorder and channel parsers expect different ones
    // around the same list.
    return std::string("<") + pszRoot + ">" + strList + "</" + pszRoot + ">";
}

// Makes nCount inputs with ids 1 to nCount, so an entry's id also tells its place in the list.
// "Enable" is always true, which lets a test see which parser reads it.
std::string AlmIns(int nCount, const char *pszType = "open", const char *pszName = "In")
{
    std::string str;
    for (int i = 1; i <= nCount; i++) {
        str += "<AlmIn id=\"" + std::to_string(i) + "\"><Type>" + pszType + "</Type><Name>" + pszName + "</Name>" +
               "<Enable>true</Enable></AlmIn>";
    }
    return str;
}

TEST_F(AlarmXml, AlarmInputAnswers)
{
    // The rows pair a "num" with a number of entries. 25 of 25 is cut to 20, two where three are
    // announced is refused, none where four are announced succeeds with zero entries, and -3
    // counts as 0. Only the exact word "open" gives the open type; "Close" and an empty text read
    // as closed.
    struct {
        std::string strList;
        int nRet;
        // The expected count even for refused answers: with "num" 3 and two entries the parser
        // returns 0 but nNum is already 3.
        s32 nNum;
        // Zero means the first entry's type was not stored, because it is missing or reading
        // stopped before it.
        s32 eFirstType;
    } atCases[] = {
        {"<AlmInList num=\"25\">" + AlmIns(25) + "</AlmInList>", 1, 20, NET_ALARMIN_OPEN},
        {"<AlmInList num=\"3\">" + AlmIns(2) + "</AlmInList>", 0, 3, NET_ALARMIN_OPEN},
        {"<AlmInList num=\"1\">" + AlmIns(3, "close") + "</AlmInList>", 1, 1, NET_ALARMIN_CLOSE},
        {"<AlmInList num=\"1\">" + AlmIns(1, "Close") + "</AlmInList>", 1, 1, NET_ALARMIN_CLOSE},
        {"<AlmInList num=\"1\">" + AlmIns(1, "") + "</AlmInList>", 1, 1, NET_ALARMIN_CLOSE},
        {"<AlmInList num=\"4\"></AlmInList>", 1, 4, 0},
        {"<AlmInList num=\"-3\"/>", 1, 0, 0},
        {"<AlmInList>" + AlmIns(1) + "</AlmInList>", 0, 0, 0},
        {"<AlmInList num=\"1\"><AlmIn id=\"1\"><Name>x</Name></AlmIn></AlmInList>", 0, 1, 0},
        {"<AlmInList num=\"1\"><AlmIn id=\"1\"><Type>open</Type></AlmIn></AlmInList>", 0, 1, 0},
        {"", 0, 0, 0},
    };
    for (const auto &t : atCases) {
        // Each row goes through both parsers, which must agree on everything but "Enable".
        for (bool bChn : {false, true}) {
            auto ptList = Zeroed<TNetAlarmInList>();
            // Overwrites the zeroes with a pattern on purpose: the zero values expected below can
            // then come only from the parser clearing the record itself.
            memset(ptList.get(), 0x5A, sizeof(*ptList));
            const std::string strAnswer =
                AlarmInAnswer(bChn ? "GetAlarmInCfgResp" : "GetAlarmInBasicParamResp", t.strList);
            const int nRet = bChn ? ParseXmlGetChnAlarmInCfg(Text(strAnswer), ptList.get())
                                  : ParseXmlGetNvrAlarmInCfg(Text(strAnswer), ptList.get());
            EXPECT_EQ(t.nRet, nRet) << strAnswer;
            EXPECT_EQ(t.nNum, ptList->nNum) << strAnswer;
            EXPECT_EQ(t.eFirstType, ptList->atItems[0].eType) << strAnswer;
            // Looks at single entries only where the answer was accepted and really held some; the
            // row with "num" 4 and no entries is left out by its type 0.
            if (t.nRet == 1 && t.nNum > 0 && t.eFirstType != 0) {
                // AlmIns counts ids from 1, so the last entry's id equals the count.
                EXPECT_EQ(t.nNum, ptList->atItems[t.nNum - 1].nId);
                // The answer says true for both parsers, but only the channel parser takes the
                // flag over; the recorder one leaves it 0.
                EXPECT_EQ(bChn ? 1u : 0u, ptList->atItems[0].bEnable);
            }
            // entries past the count stay zero
            EXPECT_EQ(0, ptList->atItems[NET_MAX_ALARMIN_NUM - 1].nId + (t.nNum == 20 ? -20 : 0));
        }
    }
    // a 60-character name arrives as its first 48; the roots are not interchangeable
    const std::string strLong =
        AlarmInAnswer("GetAlarmInBasicParamResp",
                      "<AlmInList num=\"1\">" + AlmIns(1, "open", std::string(60, 'n').c_str()) + "</AlmInList>");
    auto ptList = Zeroed<TNetAlarmInList>();
    ASSERT_EQ(1, ParseXmlGetNvrAlarmInCfg(Text(strLong), ptList.get()));
    EXPECT_EQ(std::string(48, 'n'), ptList->atItems[0].szName);
    // Same list under the recorder's root, so the root name alone makes the channel parser refuse
    // it.
    EXPECT_EQ(0, ParseXmlGetChnAlarmInCfg(Text(strLong), ptList.get()));
}

TEST_F(AlarmXml, AlarmOutputAnswers)
{
    struct {
        // The one element of the answer. Its text is the delay, its attributes the support flag
        // and the range.
        const char *pszDelay;
        int nRet;
        // Number, support flag, delay, minimum and maximum. 77 marks a field the parser must leave
        // as it was.
        TNetAlarmOutCfg tWant;
    } atCases[] = {
        {"<AlarmOutDelayTime support=\"true\" min=\"0\" max=\"600\">30</AlarmOutDelayTime>", 1, {3, 1, 30, 0, 600}},
        {"<AlarmOutDelayTime support=\"yes\" min=\"5\" max=\"60\">x</AlarmOutDelayTime>", 1, {3, 0, 0, 5, 60}},
        {"<AlarmOutDelayTime min=\"1\" max=\"9\">4</AlarmOutDelayTime>", 1, {3, 77, 4, 1, 9}},
        {"<AlarmOutDelayTime support=\"true\" min=\"1\">4</AlarmOutDelayTime>", 0, {3, 77, 4, 1, 77}},
        {"<AlarmOutDelayTime max=\"1\">4</AlarmOutDelayTime>", 0, {3, 77, 4, 77, 77}},
        {"", 0, {3, 77, 77, 77, 77}},
    };
    for (const auto &t : atCases) {
        // The parser does not clear this record, unlike the list parsers. The number 3 is the
        // caller's and stays in every row, and the 77s show how far the parser got.
        TNetAlarmOutCfg tCfg = {3, 77, 77, 77, 77};
        const std::string str = std::string("<GetNvrAlarmOutParamResp>") + t.pszDelay + "</GetNvrAlarmOutParamResp>";
        // When "max" is missing, the delay and the minimum are already stored but the support flag
        // is not, though the answer says "true": the order of reading shows in the record. An
        // unreadable delay such as "x" gives 0 and is no error.
        EXPECT_EQ(t.nRet, ParseXmlGetAlarmOutCfg(Text(str), &tCfg)) << str;
        EXPECT_EQ(0, memcmp(&t.tWant, &tCfg, sizeof(tCfg))) << str;
    }
}

// Adds just the root element, so rows can supply a broken or missing "CfgList" themselves.
std::string GuardAnswer(const std::string &strCfgList)
{
    return "<GetAlarmGuardTimeResp>" + strCfgList + "</GetAlarmGuardTimeResp>";
}

// Wraps one source and its time list in a list of exactly one entry, the only count the parser
// accepts.
std::string GuardCfg(const std::string &strSrc, const std::string &strTimes)
{
    return "<CfgList num=\"1\"><Cfg><AlmSrc>" + strSrc + "</AlmSrc>" + strTimes + "</Cfg></CfgList>";
}

// Starts with a table of accepted and refused shapes, then looks at the values, the limits of the
// arrays and the names of smart sources.
TEST_F(AlarmXml, GuardTimeAnswers)
{
    const std::string strSrc = "<DevID>3</DevID><Type>AlmIn</Type><Num>2</Num>";
    // The begin time has no leading zeroes on purpose; one digit for each part must be enough.
    const std::string strSat = "<TimeList num=\"1\"><Time num=\"1\" week=\"Sat\"><Seg><Beg>7:5:9</Beg>"
                               "<End>23:59:59</End></Seg></Time></TimeList>";
    // Some rows differ by very little. "num" 0 on a "Time" passes if a "Seg" is there and fails
    // without one; "07:05" fails for want of seconds; an empty time list fails if "num" is 1; a
    // source other than a system one needs its "Num" here, so "VidLost" without it is refused.
    struct {
        std::string strAnswer;
        int nRet;
    } atCases[] = {
        {GuardAnswer(GuardCfg(strSrc, strSat)), 1},
        {GuardAnswer("<CfgList num=\"2\"><Cfg><AlmSrc>" + strSrc + "</AlmSrc>" + strSat + "</Cfg><Cfg><AlmSrc>" +
                     strSrc + "</AlmSrc>" + strSat + "</Cfg></CfgList>"),
         0},
        {GuardAnswer("<CfgList><Cfg/></CfgList>"), 0},
        {GuardAnswer("<CfgList num=\"1\"/>"), 1},
        {GuardAnswer(GuardCfg(strSrc, "<TimeList num=\"1\"><Time num=\"0\" week=\"Sat\"><Seg/></Time></TimeList>")), 1},
        {GuardAnswer(GuardCfg(strSrc, "<TimeList num=\"1\"><Time num=\"0\" week=\"Sat\"/></TimeList>")), 0},
        {GuardAnswer(GuardCfg(strSrc, "<TimeList num=\"1\"><Time num=\"1\" week=\"Sat\"><Seg><Beg>07:05</Beg>"
                                      "<End>08:00:00</End></Seg></Time></TimeList>")),
         0},
        {GuardAnswer(GuardCfg(strSrc, "<TimeList num=\"1\"><Time num=\"1\" week=\"Sat\"><Seg><Beg></Beg>"
                                      "<End>08:00:00</End></Seg></Time></TimeList>")),
         0},
        {GuardAnswer(GuardCfg(strSrc, "<TimeList num=\"1\"><Time num=\"1\" week=\"Sat\"><Seg><Beg>1:0:0</Beg>"
                                      "</Seg></Time></TimeList>")),
         0},
        {GuardAnswer(GuardCfg(strSrc, "<TimeList num=\"2\"><Time num=\"1\" week=\"Sat\"><Seg><Beg>1:0:0</Beg>"
                                      "<End>2:0:0</End></Seg></Time></TimeList>")),
         0},
        {GuardAnswer(GuardCfg(strSrc, "<TimeList num=\"1\"><Time week=\"Sat\"><Seg/></Time></TimeList>")), 0},
        {GuardAnswer(GuardCfg(strSrc, "<TimeList num=\"1\"><Time num=\"0\"><Seg/></Time></TimeList>")), 0},
        {GuardAnswer(GuardCfg(strSrc, "<TimeList><Time num=\"0\" week=\"Sat\"><Seg/></Time></TimeList>")), 0},
        {GuardAnswer(GuardCfg(strSrc, "<TimeList num=\"1\"/>")), 0},
        {GuardAnswer(GuardCfg("<DevID>3</DevID><Type>VidLost</Type>", strSat)), 0},
        {GuardAnswer(GuardCfg("<DevID>3</DevID><Num>1</Num>", strSat)), 0},
        {GuardAnswer(GuardCfg(strSrc, "")), 0},
    };
    for (const auto &t : atCases) {
        // A fresh record for each row, so values from an accepted answer cannot help the next one.
        auto ptTime = Zeroed<TNetAlarmGuardTime>();
        EXPECT_EQ(t.nRet, ParseXmlGetAlarmGuardTime(Text(t.strAnswer), ptTime.get())) << t.strAnswer;
    }
    auto ptTime = Zeroed<TNetAlarmGuardTime>();
    // Parses the first row again, the complete answer, to look at the values it gives.
    ASSERT_EQ(1, ParseXmlGetAlarmGuardTime(Text(atCases[0].strAnswer), ptTime.get()));
    EXPECT_STREQ("3", ptTime->tAlmSrc.szDevId);
    EXPECT_EQ(NET_ALMSRC_ALARMIN, ptTime->tAlmSrc.eAlmSrcType);
    EXPECT_EQ(2, ptTime->tAlmSrc.nAlmInNum);
    EXPECT_EQ(1, ptTime->nDayNum);
    // "Sat" is day 6, which fits Tuesday being day 2 in the request test.
    EXPECT_EQ(6, ptTime->atDays[0].eWeekDay);
    // 7:5:9 is 7 * 3600 + 5 * 60 + 9 = 25509 seconds.
    EXPECT_EQ(25509u, ptTime->atDays[0].atSegs[0].dwBegin);
    EXPECT_EQ(86399u, ptTime->atDays[0].atSegs[0].dwEnd);

    // counts above the arrays are cut to them; the entries past them are not read
    std::string strDays;
    // Twelve days of twelve segments, against room for eight of each.
    for (int d = 0; d < 12; d++) {
        std::string strSegs;
        for (int s = 0; s < 12; s++) {
            // The begin second equals the segment's index, so a stored segment shows which one it
            // was.
            strSegs += "<Seg><Beg>0:0:" + std::to_string(s) + "</Beg><End>1:0:0</End></Seg>";
        }
        strDays += "<Time num=\"12\" week=\"Holiday\">" + strSegs + "</Time>";
    }
    ASSERT_EQ(
        1, ParseXmlGetAlarmGuardTime(
               Text(GuardAnswer(GuardCfg(strSrc, "<TimeList num=\"12\">" + strDays + "</TimeList>"))), ptTime.get()));
    // Both counts must come back as 8, with the eighth day and its eighth segment filled from the
    // matching entries: begin second 7 is index 7.
    EXPECT_EQ(8, ptTime->nDayNum);
    EXPECT_EQ(8, ptTime->atDays[7].nSegNum);
    EXPECT_EQ(7u, ptTime->atDays[7].atSegs[7].dwBegin);
    EXPECT_EQ(NET_GUARD_HOLIDAY, ptTime->atDays[7].eWeekDay);

    // smart sources: a user rule in range, out of range, and the kinds of the table
    struct {
        // The text under "Num", either a user rule or the name of a smart kind.
        const char *pszNum;
        s32 eSmart;
        s32 nUsrDef;
    } atSmart[] = {{"usrdef_5", 0, 5},     {"usrdef_17", 0, 0}, {"usrdef_0", 0, 0},
                   {"HumanDetect", 14, 0}, {"TakeAway", 6, 0},  {"takeaway", 0, 0}};
    // None of these names refuses the answer. User rule 5 is taken, 0 and 17 lie outside the range
    // and read as no rule, and "takeaway" differs from "TakeAway" in case and gives kind 0.
    for (const auto &t : atSmart) {
        const std::string str =
            GuardAnswer(GuardCfg(std::string("<DevID>1</DevID><Type>Smart</Type><Num>") + t.pszNum + "</Num>", strSat));
        ASSERT_EQ(1, ParseXmlGetAlarmGuardTime(Text(str), ptTime.get())) << str;
        EXPECT_EQ(NET_ALMSRC_SMART, ptTime->tAlmSrc.eAlmSrcType);
        EXPECT_EQ(t.eSmart, ptTime->tAlmSrc.eSmartType) << t.pszNum;
        EXPECT_EQ(t.nUsrDef, ptTime->tAlmSrc.nUsrDefId) << t.pszNum;
    }
    // a device name longer than its field
    const std::string strLongDev =
        GuardAnswer(GuardCfg("<DevID>" + std::string(40, 'd') + "</DevID><Type>Sys</Type><Num>x</Num>", strSat));
    // The system source also has a "Num" that is no known alarm, and the answer is still accepted.
    ASSERT_EQ(1, ParseXmlGetAlarmGuardTime(Text(strLongDev), ptTime.get()));
    // 40 characters are cut to 15, which leaves room for the terminator.
    EXPECT_EQ(std::string(15, 'd'), ptTime->tAlmSrc.szDevId);
    EXPECT_EQ(NET_ALMSRC_SYSTEM, ptTime->tAlmSrc.eAlmSrcType);
}

// Wraps the parts of "LinkPar" in an answer with one entry. The default source is a motion alarm,
// which needs no "Num"; rows that test the source pass their own.
std::string LinkAnswer(const std::string &strPar, const char *pszSrc = "<DevID>4</DevID><Type>MovDetect</Type>")
{
    return std::string("<GetAlarmLinkParamResp><CfgList num=\"1\"><Cfg><AlmSrc>") + pszSrc + "</AlmSrc><LinkPar>" +
           strPar + "</LinkPar></Cfg></CfgList></GetAlarmLinkParamResp>";
}

TEST_F(AlarmXml, LinkageAnswers)
{
    // "Mail" is in capitals to show that "TRUE" is not accepted, "HDMI" has its digits reversed,
    // and "VGA" has a text other than "1".
    const std::string strRegular = "<Regular><AudAlm>true</AudAlm><Mail>TRUE</Mail><Center>true</Center>"
                                   "<CloudSrv>true</CloudSrv><Osd>false</Osd><HDMI>2,1</HDMI><VGA>x</VGA></Regular>";
    // Three entries that each test something: a complete one, one with another element name and no
    // "Num", and one with an unknown type.
    const std::string strPtz =
        "<PtzList><Ptz id=\"2\"><Type>preset</Type><Num>5</Num></Ptz>"
        "<Other id=\"3\"><Type>cruise</Type></Other><Ptz id=\"4\"><Type>x</Type></Ptz></PtzList>";
    const std::string strSound = "<AlarmSound><Beep>true</Beep><SoundOut>false</SoundOut><SoundSelect>tts"
                                 "</SoundSelect><Text>" +
                                 std::string(200, 't') +
                                 "</Text><AlarmTimes>3</AlarmTimes>"
                                 "<AlarmInterval>9</AlarmInterval></AlarmSound>";
    std::string strOuts = "<OutList>";
    // More outputs than the 256 the record holds, each with a text longer than its field.
    for (int i = 0; i < 300; i++) {
        strOuts += "<Out id=\"" + std::to_string(i) + "\">" + std::string(70, 'o') + "</Out>";
    }
    strOuts += "</OutList>";
    auto ptCfg = Zeroed<TNetAlarmLinkCfg>();
    // One answer with nearly every part too long or too many, to check that all of it is cut and
    // none of it refused.
    ASSERT_EQ(1, ParseXmlGetAlarmLinkCfg(Text(LinkAnswer(strRegular + strOuts + "<Rec>1,2</Rec><Snap>" +
                                                         std::string(600, 's') + "</Snap>" + strPtz + strSound)),
                                         ptCfg.get()));
    EXPECT_EQ(NET_ALMSRC_MOTION, ptCfg->tAlmSrc.eAlmSrcType);
    // The mail bit is absent because of the capitals, and 0x18 is the two HDMI bits together.
    EXPECT_EQ(
        static_cast<u32>(NET_ALARMLINK_AUDIO | NET_ALARMLINK_CENTER | NET_ALARMLINK_CLOUD | 0x18 | NET_ALARMLINK_VGA),
        ptCfg->dwRegular);
    EXPECT_EQ(256, ptCfg->nAlarmLinkOutNum);
    // Output ids start at 0 here, so the last one kept is 255, not 256.
    EXPECT_STREQ("255", ptCfg->atLinkOut[255].szId);
    EXPECT_EQ(std::string(63, 'o'), ptCfg->atLinkOut[255].szOut);
    EXPECT_STREQ("1,2", ptCfg->szRec);
    EXPECT_EQ(std::string(511, 's'), ptCfg->szSnap);
    // Three, so the element called "Other" was counted as well.
    ASSERT_EQ(3, ptCfg->nAlarmLinkPtzNum);
    EXPECT_EQ(2, ptCfg->atLinkPtz[0].nId);
    EXPECT_EQ(NET_ALARMLINK_PTZ_PRESET, ptCfg->atLinkPtz[0].ePtzType);
    EXPECT_EQ(5, ptCfg->atLinkPtz[0].nNum);
    EXPECT_EQ(NET_ALARMLINK_PTZ_CRUISE, ptCfg->atLinkPtz[1].ePtzType);
    // This entry had no "Num"; the number stays 0 and the entry is kept.
    EXPECT_EQ(0, ptCfg->atLinkPtz[1].nNum);
    // An unknown type keeps its entry and reads as none.
    EXPECT_EQ(NET_ALARMLINK_PTZ_NONE, ptCfg->atLinkPtz[2].ePtzType);
    EXPECT_EQ(1u, ptCfg->bBeep);
    EXPECT_EQ(NET_SOUND_TTS, ptCfg->eSoundSelect);
    // The text is cut to 127 bytes, although ReadSound's parameter has room for 129.
    EXPECT_EQ(std::string(127, 't'), ptCfg->szText);
    EXPECT_EQ(3, ptCfg->nAlarmTimes);
    EXPECT_EQ(9, ptCfg->nAlarmInterval);

    // Apart from the two accepted rows, each answer lacks one thing the parser needs: "PtzList",
    // "Regular", an "id", a PTZ "Type", "SoundSelect", a smart source's "Num", the source's
    // "Type", "LinkPar", or a count of 1. A list with count 1 and no entry is accepted.
    struct {
        std::string strAnswer;
        int nRet;
    } atCases[] = {
        {LinkAnswer(strRegular + "<Rec/><Snap/>" + strPtz), 1},
        {LinkAnswer(strRegular + strOuts + "<Rec/><Snap/>" + strSound), 0},
        {LinkAnswer("<OutList/><PtzList/>"), 0},
        {LinkAnswer(strRegular + "<OutList><Out>1</Out></OutList><PtzList/>"), 0},
        {LinkAnswer(strRegular + "<PtzList><Ptz><Type>preset</Type></Ptz></PtzList>"), 0},
        {LinkAnswer(strRegular + "<PtzList><Ptz id=\"1\"><Num>2</Num></Ptz></PtzList>"), 0},
        {LinkAnswer(strRegular + "<PtzList/><AlarmSound><Beep>true</Beep></AlarmSound>"), 0},
        {LinkAnswer(strRegular + "<PtzList/>", "<DevID>1</DevID><Type>Smart</Type>"), 0},
        {LinkAnswer(strRegular + "<PtzList/>", "<DevID>1</DevID><Num>2</Num>"), 0},
        {"<GetAlarmLinkParamResp><CfgList num=\"1\"><Cfg><AlmSrc><DevID>1</DevID><Type>VidLost</Type></AlmSrc>"
         "</Cfg></CfgList></GetAlarmLinkParamResp>",
         0},
        {"<GetAlarmLinkParamResp><CfgList num=\"1\"/></GetAlarmLinkParamResp>", 1},
        {"<GetAlarmLinkParamResp><CfgList num=\"3\"/></GetAlarmLinkParamResp>", 0},
        {"<GetAlarmLinkParamResp/>", 0},
    };
    for (const auto &t : atCases) {
        // The record is reused between rows without clearing, since the parser wipes it at the
        // start of each call.
        EXPECT_EQ(t.nRet, ParseXmlGetAlarmLinkCfg(Text(t.strAnswer), ptCfg.get())) << t.strAnswer;
    }
    // a system source is not one a linkage knows
    ASSERT_EQ(1, ParseXmlGetAlarmLinkCfg(Text(LinkAnswer(strRegular + "<PtzList/>",
                                                         "<DevID>1</DevID><Type>Sys</Type><Num>DiskFault</Num>")),
                                         ptCfg.get()));
    // The answer as a whole is accepted; just the type reads as 0. The guard-time parser, by
    // contrast, takes the same kind of source as NET_ALMSRC_SYSTEM.
    EXPECT_EQ(0, ptCfg->tAlmSrc.eAlmSrcType);
}

TEST_F(AlarmXml, SystemAlarmAnswers)
{
    // Writes one system alarm. Without bSound the "AlarmSound" element is missing altogether,
    // which the parser must allow.
    const auto fnPar = [](const char *pszType, bool bSound) {
        return std::string("<AlmPar type=\"") + pszType + "\"><AudAlm>true</AudAlm><Mail>false</Mail>" +
               "<Light>true</Light>" +
               (bSound ? "<AlarmSound><Beep>true</Beep><SoundOut>true</SoundOut><SoundSelect>file</SoundSelect>"
                         "<Text>bell</Text><AlarmTimes>2</AlarmTimes><AlarmInterval>4</AlarmInterval></AlarmSound>"
                       : "") +
               "</AlmPar>";
    };
    const auto fnAnswer = [](const std::string &strList) {
        return "<GetSysAlarmParamResp>" + strList + "</GetSysAlarmParamResp>";
    };
    std::string str40;
    // Eight more than the record's 32 entries.
    for (int i = 0; i < 40; i++) {
        str40 += fnPar("NoRec", true);
    }
    auto ptCfg = Zeroed<TNetSysAlarmCfg>();
    ASSERT_EQ(1,
              ParseXmlGetSysAlarmCfg(Text(fnAnswer("<AlmParList num=\"40\">" + str40 + "</AlmParList>")), ptCfg.get()));
    // Cut to the array without an error, and the last entry must be completely read, sound and
    // text included.
    EXPECT_EQ(32, ptCfg->nNum);
    EXPECT_EQ(static_cast<u32>(NET_SYSALM_NO_REC), ptCfg->atItems[31].dwSysAlmType);
    EXPECT_EQ(NET_SOUND_FILE, ptCfg->atItems[31].eSoundSelect);
    EXPECT_STREQ("bell", ptCfg->atItems[31].szText);

    // Pairs a type the table does not know with one it does, to show that the first does not stop
    // the second from being read.
    ASSERT_EQ(1, ParseXmlGetSysAlarmCfg(Text(fnAnswer("<AlmParList num=\"2\">" + fnPar("Unknown", false) +
                                                      fnPar("RaidDegrade", true) + "</AlmParList>")),
                                        ptCfg.get()));
    EXPECT_EQ(0u, ptCfg->atItems[0].dwSysAlmType);
    EXPECT_EQ(1u, ptCfg->atItems[0].bLight);
    // Zero because the entry came without "AlarmSound" and the record was cleared beforehand,
    // though the previous answer had set this flag.
    EXPECT_EQ(0u, ptCfg->atItems[0].bBeep);
    EXPECT_EQ(static_cast<u32>(NET_SYSALM_RAID_DEGRADE), ptCfg->atItems[1].dwSysAlmType);

    // In turn: fewer entries than announced, no count, no type, a sound without "SoundSelect", no
    // list, and a root tag that is cut off.
    for (const std::string &strBad :
         {fnAnswer("<AlmParList num=\"3\">" + fnPar("NoRec", false) + fnPar("NoRec", false) + "</AlmParList>"),
          fnAnswer("<AlmParList>" + fnPar("NoRec", false) + "</AlmParList>"),
          fnAnswer("<AlmParList num=\"1\"><AlmPar><AudAlm>true</AudAlm></AlmPar></AlmParList>"),
          fnAnswer("<AlmParList num=\"1\"><AlmPar type=\"NoRec\"><AlarmSound><Beep>true</Beep></AlarmSound>"
                   "</AlmPar></AlmParList>"),
          fnAnswer(""), std::string("<GetSysAlarmParamResp")}) {
        EXPECT_EQ(0, ParseXmlGetSysAlarmCfg(Text(strBad), ptCfg.get())) << strBad;
    }
    EXPECT_EQ(1, ParseXmlGetSysAlarmCfg(Text(fnAnswer("<AlmParList num=\"5\"/>")), ptCfg.get()));
    // An empty list is accepted and the announced 5 is kept, so a caller can meet entries that are
    // all zero, type included.
    EXPECT_EQ(5, ptCfg->nNum);
}

TEST_F(AlarmXml, LinkCapabilityAnswers)
{
    // Leaves out "Beep", "SoundOut" and "AlarmInterval" to show that the optional elements may be
    // absent. The upload types stand in reverse order.
    const std::string strNvr = "<NvrLinkInfo><AudAlm>true</AudAlm><Mail>false</Mail><Center>true</Center>"
                               "<AlmOuts>1,2,3</AlmOuts><HDMI>1,2</HDMI><VGA>1</VGA><CloudSrv>true</CloudSrv>"
                               "<UploadType>pubsec2,pubsec1</UploadType><AlarmSound>true</AlarmSound>"
                               "<SoundSelect opt=\"default,file\">true</SoundSelect>"
                               "<AlarmTimes min=\"1\" max=\"10\">true</AlarmTimes></NvrLinkInfo>";
    // "Snap" is absent, which is allowed, whereas both number ranges must be there. The cruise
    // flag uses the spelling ReadCap looks for.
    const std::string strChn = "<ChnLinkInfo><Rec>true</Rec><Preset>true</Preset><PresetNum min=\"1\" max=\"255\"/>"
                               "<Curise>true</Curise><CruiseNum min=\"1\" max=\"8\"/></ChnLinkInfo>";
    const std::string strSys = "<SysAlmInfo><Light>true</Light><SoundSelect opt=\"tts\">true</SoundSelect>"
                               "<AlarmInterval min=\"2\" max=\"30\">true</AlarmInterval></SysAlmInfo>";
    const std::string strTypes = "<SysAlmType opt=\"DiskFault,RecFull,RaidDegrade\"/>";
    const auto fnAnswer = [](const std::string &str) {
        return "<GetAlarmCapResp>" + str + "</GetAlarmCapResp>";
    };
    auto ptCap = Zeroed<TNetAlarmLinkCap>();
    ASSERT_EQ(1, ParseXmlGetAlarmLinkCap(Text(fnAnswer(strNvr + strChn + strSys + strTypes)), ptCap.get()));
    // The three words have the bits 0x001, 0x004 and 0x800 between them, which add up to 0x805.
    EXPECT_EQ(0x805u, ptCap->dwSysAlmTypes);
    EXPECT_EQ(1u, ptCap->bAudAlm);
    EXPECT_EQ(0u, ptCap->bMail);
    EXPECT_STREQ("1,2,3", ptCap->szAlmOuts);
    // Both upload types are found although the text names the second one first.
    EXPECT_EQ(3u, ptCap->dwUploadType);
    EXPECT_EQ(static_cast<u32>(NET_SOUND_DEFAULT | NET_SOUND_FILE), ptCap->dwSoundSelect);
    EXPECT_EQ(1u, ptCap->bSoundSelect);
    EXPECT_EQ(10, ptCap->nAlarmTimesMax);
    // The element was not in the answer, and that reads as not supported.
    EXPECT_EQ(0u, ptCap->bAlarmInterval);
    EXPECT_EQ(255, ptCap->nPresetNumMax);
    EXPECT_EQ(1u, ptCap->bCruise);
    EXPECT_EQ(8, ptCap->nCruiseNumMax);
    // The system alarms' set must come from their own part and not be mixed up with the recorder's
    // "default,file".
    EXPECT_EQ(static_cast<u32>(NET_SOUND_TTS), ptCap->dwSysSoundSelect);
    EXPECT_EQ(30, ptCap->nSysAlarmIntervalMax);
    EXPECT_EQ(1u, ptCap->bSysLight);

    // First the four parts missing one at a time and a type list without its attribute, then a
    // sound set without its attribute, ranges with one bound, and channel parts with just one of
    // the two number ranges.
    for (const std::string &strBad : {
             fnAnswer(strChn + strSys + strTypes),
             fnAnswer(strNvr + strSys + strTypes),
             fnAnswer(strNvr + strChn + strTypes),
             fnAnswer(strNvr + strChn + strSys),
             fnAnswer(strNvr + strChn + strSys + "<SysAlmType/>"),
             fnAnswer("<NvrLinkInfo><SoundSelect>true</SoundSelect></NvrLinkInfo>" + strChn + strSys + strTypes),
             fnAnswer("<NvrLinkInfo><AlarmTimes min=\"1\">true</AlarmTimes></NvrLinkInfo>" + strChn + strSys +
                      strTypes),
             fnAnswer(strNvr + "<ChnLinkInfo><CruiseNum min=\"1\" max=\"8\"/></ChnLinkInfo>" + strSys + strTypes),
             fnAnswer(strNvr + "<ChnLinkInfo><PresetNum min=\"1\" max=\"8\"/></ChnLinkInfo>" + strSys + strTypes),
             fnAnswer(strNvr + strChn + "<SysAlmInfo><AlarmInterval max=\"3\"/></SysAlmInfo>" + strTypes),
         }) {
        EXPECT_EQ(0, ParseXmlGetAlarmLinkCap(Text(strBad), ptCap.get())) << strBad;
    }
}

// One active alarm: its source, followed by whatever else the case needs, such as a time or a
// parameter.
std::string Alm(const std::string &strSrc, const std::string &strRest = "")
{
    return "<Alm><AlmSrc>" + strSrc + "</AlmSrc>" + strRest + "</Alm>";
}

// Runs one list through the recorder and the channel parser to pin down where they differ, then
// checks the limit on entries and the malformed answers.
TEST_F(AlarmXml, AlarmStateAnswers)
{
    // The parameter's name is an attribute and its number the text. The time has a fraction, the
    // other two do not.
    const std::string strSys =
        Alm("<DevID>nvr</DevID><Type>Sys</Type><Num>RaidDegrade</Num>", "<SysAlmParam name=\"Array 1\">7</SysAlmParam>"
                                                                        "<Time>2023-07-01T12:34:56.000+08:00</Time>");
    const std::string strHuman =
        Alm("<DevID>2</DevID><Type>Smart</Type><Num>HumanDetect</Num>", "<Time>2023-07-01T12:34:56+08:00</Time>");
    const std::string strAccess = Alm("<DevID>3</DevID><Type>AccessProtect</Type>", "<Time>2023-07-01</Time>");
    const std::string strList = "<AlmList num=\"3\">" + strSys + strHuman + strAccess + "</AlmList>";
    // The same three alarms for both parsers; only the root element changes.
    for (bool bNvr : {true, false}) {
        const char *pszRoot = bNvr ? "GetNvrAlarmStateResp" : "GetChnAlarmStateResp";
        const std::string str = std::string("<") + pszRoot + ">" + strList + "</" + pszRoot + ">";
        auto ptList = Zeroed<TNetAlarmStateList>();
        ASSERT_EQ(1, bNvr ? ParseXmlGetNvrAlarmState(Text(str), ptList.get())
                          : ParseXmlGetChnAlarmState(Text(str), ptList.get()));
        ASSERT_EQ(3, ptList->nNum);
        const TNetAlarmStateItem &tSys = ptList->atItems[0];
        // Only the recorder parser knows system alarms. For the channel one the source type, alarm
        // type, parameter and name all stay empty, yet the entry is kept and its time is read.
        EXPECT_EQ(bNvr ? NET_ALMSRC_SYSTEM : 0, tSys.eAlmSrcType);
        EXPECT_EQ(bNvr ? static_cast<u32>(NET_SYSALM_RAID_DEGRADE) : 0u, tSys.dwSysAlmType);
        EXPECT_EQ(bNvr ? 7 : 0, tSys.nSysAlmParam);
        EXPECT_STREQ(bNvr ? "Array 1" : "", tSys.szSysAlmParamName);
        EXPECT_STREQ("2023-07-01 12:34:56+08:00", tSys.szTime);
        EXPECT_EQ(NET_ALMSRC_SMART, ptList->atItems[1].eAlmSrcType);
        // "HumanDetect" gives no kind in a state list, for either parser, while a guard-time
        // answer reads the same word as kind 14.
        EXPECT_EQ(0, ptList->atItems[1].eSmartType);
        // without a fraction the zone stays whole
        EXPECT_STREQ("2023-07-01 12:34:56+08:00", ptList->atItems[1].szTime);
        // The other way round: access protection is known to the channel parser only.
        EXPECT_EQ(bNvr ? 0 : NET_ALMSRC_ACCESS_PROTECT, ptList->atItems[2].eAlmSrcType);
        EXPECT_STREQ("2023-07-01", ptList->atItems[2].szTime);
    }

    std::string str200;
    // More alarms than the 128 a record holds, each with its index as the device, so the last one
    // kept can be recognised.
    for (int i = 0; i < 200; i++) {
        str200 += Alm("<DevID>" + std::to_string(i) + "</DevID><Type>AlmIn</Type><Num>1</Num>");
    }
    auto ptList = Zeroed<TNetAlarmStateList>();
    ASSERT_EQ(1, ParseXmlGetChnAlarmState(
                     Text("<GetChnAlarmStateResp><AlmList num=\"200\">" + str200 + "</AlmList></GetChnAlarmStateResp>"),
                     ptList.get()));
    EXPECT_EQ(128, ptList->nNum);
    // The index starts at 0, so entry 127 is device "127" and the order was kept.
    EXPECT_STREQ("127", ptList->atItems[127].szDevId);

    // Too few entries, a missing count under either root, an alarm without a source, sources
    // without a type or without the number their type needs, and an answer with no list.
    for (const std::string &strBad : {
             std::string("<GetNvrAlarmStateResp><AlmList num=\"2\">") + strHuman + "</AlmList></GetNvrAlarmStateResp>",
             std::string("<GetNvrAlarmStateResp><AlmList>") + strHuman + "</AlmList></GetNvrAlarmStateResp>",
             std::string("<GetChnAlarmStateResp><AlmList>") + strHuman + "</AlmList></GetChnAlarmStateResp>",
             std::string("<GetNvrAlarmStateResp><AlmList num=\"1\"><Alm><Time>x</Time></Alm></AlmList>"
                         "</GetNvrAlarmStateResp>"),
             "<GetNvrAlarmStateResp><AlmList num=\"1\">" + Alm("<DevID>1</DevID>") +
                 "</AlmList></GetNvrAlarmStateResp>",
             "<GetNvrAlarmStateResp><AlmList num=\"1\">" + Alm("<Type>Sys</Type>") +
                 "</AlmList></GetNvrAlarmStateResp>",
             "<GetNvrAlarmStateResp><AlmList num=\"1\">" + Alm("<Type>Smart</Type>") +
                 "</AlmList></GetNvrAlarmStateResp>",
             std::string("<GetNvrAlarmStateResp/>"),
         }) {
        // Adds up the results of both parsers, so 0 means that both refused the text. One of them
        // refuses by the root name alone, which lets rows for either root share the loop.
        EXPECT_EQ(0, ParseXmlGetNvrAlarmState(Text(strBad), ptList.get()) +
                         ParseXmlGetChnAlarmState(Text(strBad), ptList.get()))
            << strBad;
    }
    // a system alarm without its parameter reads as parameter 0
    ASSERT_EQ(1, ParseXmlGetNvrAlarmState(Text("<GetNvrAlarmStateResp><AlmList num=\"1\">" +
                                               Alm("<Type>Sys</Type><Num>HddDone</Num>") +
                                               "</AlmList></GetNvrAlarmStateResp>"),
                                          ptList.get()));
    EXPECT_EQ(static_cast<u32>(NET_SYSALM_HDD_DONE), ptList->atItems[0].dwSysAlmType);
    EXPECT_EQ(0, ptList->atItems[0].nSysAlmParam);
}

TEST_F(AlarmXml, AlarmTimeTexts)
{
    // The fraction is dropped and the "T" becomes a space only when the "T" stands between date
    // and time: "12:34T" stays as it is. With a space in place of the "T" the text is copied
    // unchanged, fraction included.
    struct {
        const char *pszIn;
        const char *pszOut;
    } atCases[] = {
        {"2023-07-01T12:34:56.000+08:00", "2023-07-01 12:34:56+08:00"},
        {"2023-07-01T12:34:56+08:00", "2023-07-01 12:34:56+08:00"},
        {"2023-07-01T12:34:56.123456-05:30", "2023-07-01 12:34:56-05:30"},
        {"2023-07-01T12:34:56.5Z", "2023-07-01 12:34:56Z"},
        {"2023-07-01T12:34:56", "2023-07-01 12:34:56"},
        {"2023-07-01 12:34:56.000", "2023-07-01 12:34:56.000"},
        {"12:34T", "12:34T"},
        {"", ""},
        {"2023-07-01T12:34:56+08:00 and a lot more text after it", "2023-07-01 12:34:56+08:00 and a"},
    };
    for (const auto &t : atCases) {
        // Sets the limit for the last row: 32 bytes hold 31 characters, so its text ends at "and
        // a".
        char achOut[32];
        // Filled with "x" so that a missing terminator would show up as trailing characters in the
        // comparison.
        memset(achOut, 'x', sizeof(achOut));
        AlarmTimeText(t.pszIn, achOut, sizeof(achOut));
        EXPECT_STREQ(t.pszOut, achOut) << t.pszIn;
    }
}

TEST_F(AlarmXml, TextsKeepTheirBytesInUtf8Setting)
{
    // A global setting that the text conversion goes by. It outlasts this statement, so it is
    // switched back further down.
    g_eCharacterEncode = CHARACTER_ENCODE_UTF8;
    TNetAlarmSoundTest tTest = {NET_SOUND_TTS, ""};
    // The name is put in as the UTF-8 bytes of the source text, not passed through Gbk as in the
    // other tests.
    strcpy(tTest.szText, "火警");
    const TMsg tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) {
        return BuildXmlAlarmSoundTest(kBlock, psz, n, &tTest);
    });
    // Under this setting the bytes have to reach the request unconverted.
    EXPECT_THAT(tMsg.Request(), HasSubstr("<Text>火警</Text>"));
    auto ptList = Zeroed<TNetAlarmInList>();
    ASSERT_EQ(1, ParseXmlGetNvrAlarmInCfg(Text("<GetAlarmInBasicParamResp><AlmInList num=\"1\">" +
                                               AlmIns(1, "open", "门") + "</AlmInList></GetAlarmInBasicParamResp>"),
                                          ptList.get()));
    // The same holds on the way in: the answer's UTF-8 name is stored as it came.
    EXPECT_STREQ("门", ptList->atItems[0].szName);
    g_eCharacterEncode = CHARACTER_ENCODE_GBK;
    // The same answer once more under the GBK setting. Now the name must arrive converted, which
    // shows that the setting is looked up on each call.
    ASSERT_EQ(1, ParseXmlGetNvrAlarmInCfg(Text("<GetAlarmInBasicParamResp><AlmInList num=\"1\">" +
                                               AlmIns(1, "open", "门") + "</AlmInList></GetAlarmInBasicParamResp>"),
                                          ptList.get()));
    EXPECT_EQ(Gbk("门"), ptList->atItems[0].szName);
}

} // namespace
