// The schedule and linkage writers and readers on their own: time texts both
// ways, requests with counts beyond the arrays, tables of malformed answers
// (records on the heap, so the sanitizer build sees any write past them),
// and linkage answers that must replace what the caller's record held.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "api/analysis/detectxml.h"
#include "apixmltest.h"
#include "core/memory/memmgr.h"

namespace {

// Runs the writers through Build with a buffer size the test picks, then checks nRet and the
// flattened request; runs the readers on answer text against records preloaded with marker values.
// The bool passed to both sides picks the twin: true for the rule messages, which carry Index,
// false for the person messages, which carry ChnId. The two twins share most of their body but
// differ in the upload pictures and the alarm interval.
class DetectLinkXml : public ApiXmlTest {
};

// The request without the printer's indentation.
std::string DetectFlat(const TMsg &tMsg)
{
    std::string str = tMsg.Request();
    // remove_if only moves the kept characters forward, so the erase is needed to drop the
    // leftover tail. Spaces stay, which keeps attributes intact for the comparisons.
    str.erase(std::remove_if(str.begin(), str.end(), [](char c) { return c == '\n' || c == '\t'; }), str.end());
    return str;
}

TEST_F(DetectLinkXml, TimeTextsBothWays)
{
    struct TCase {
        u32 dwSeconds;
        bool bEnd;
        const char *pszText;
    };
    // 3723 is 1 * 3600 + 2 * 60 + 3. An end time of 86400 or more is written as 23:59:59, while
    // the same value as a begin time comes out as 24:00:00.
    const TCase aCases[] = {
        {0, false, "00:00:00"},   {0, true, "00:00:00"},       {3723, false, "01:02:03"}, {86399, true, "23:59:59"},
        {86400, true, "23:59:59"}, {86400, false, "24:00:00"}, {200000, true, "23:59:59"},
    };
    for (const TCase &t : aCases) {
        char achText[16];
        AnaTimeText(t.dwSeconds, t.bEnd, achText);
        EXPECT_STREQ(t.pszText, achText) << t.dwSeconds << (t.bEnd ? " end" : " begin");
    }
    struct TParse {
        const char *pszText;
        bool bOk;
        u32 dwSeconds;
    };
    // Single digits are accepted, but all three parts must be there. 24:00:00 reads as 86400,
    // whereas an end of 86400 is written as 23:59:59 and reads back as 86399, so a full day does
    // not survive the round trip to the second.
    const TParse aParse[] = {
        {"23:59:59", true, 86399}, {"1:2:3", true, 3723}, {"00:00:00", true, 0}, {"0830", false, 7},
        {"08:30", false, 7},       {"", false, 7},         {"24:00:00", true, 86400},
    };
    for (const TParse &t : aParse) {
        // 7 is the caller's value; a refused text must leave it alone.
        u32 dw = 7;
        EXPECT_EQ(t.bOk, AnaParseTime(t.pszText, &dw)) << t.pszText;
        EXPECT_EQ(t.dwSeconds, dw) << t.pszText;
    }
}

TEST_F(DetectLinkXml, ScheduleRequestKeepsDayOrderAndHoldsCounts)
{
    std::unique_ptr<TNetDetectTimeList> p(new TNetDetectTimeList);
    memset(p.get(), 0, sizeof(*p));
    p->nNum = 2;
    // Holiday stands before Monday so that a writer sorting by weekday would fail the comparison.
    // Segments not listed here are zeroed by the initializer and are not written, because only
    // nSegNum of them count.
    p->atDayTime[0] = {NET_WEEKDAY_HOLIDAY, 1, {{0, 86400}}};
    p->atDayTime[1] = {NET_WEEKDAY_MON, 2, {{3600, 7200}, {30600, 61200}}};
    TMsg tMsg = Build(MEMTYPE_4K, [&](char *pszBuf, int nLen) {
        return BuildXmlSetDetectTime(kBlock, pszBuf, nLen, false, 3, *p);
    });
    ASSERT_EQ(1, tMsg.nRet);
    EXPECT_TRUE(WellFormed(tMsg.Body()));
    // The num of TimeList counts days, while the num of Time counts that day's segments, not its
    // position. 30600 seconds come out as 08:30:00 and 61200 as 17:00:00.
    EXPECT_EQ("<SetPersonDetectTimeReq><ChnId>3</ChnId><TimeList num=\"2\">"
              "<Time num=\"1\" week=\"Holiday\"><Seg><Beg>00:00:00</Beg><End>23:59:59</End></Seg></Time>"
              "<Time num=\"2\" week=\"Mon\"><Seg><Beg>01:00:00</Beg><End>02:00:00</End></Seg>"
              "<Seg><Beg>08:30:00</Beg><End>17:00:00</End></Seg></Time></TimeList></SetPersonDetectTimeReq>",
              DetectFlat(tMsg));

    // Counts beyond the arrays are held to them; the rule twin sends Index.
    p->nNum = 12;
    // The loop covers the whole array, so the days reached through the oversized nNum all hold a
    // valid weekday and the same oversized segment count.
    for (TNetDetectDayTime &tDay : p->atDayTime) {
        tDay.nWeekDay = NET_WEEKDAY_SUN;
        tDay.nSegNum = 20;
    }
    // Eight full days, indented as printed, do not fit the setters' 4 KB; a larger buffer shows the counts.
    tMsg = Build(MEMTYPE_4K, [&](char *pszBuf, int nLen) {
        return BuildXmlSetDetectTime(kBlock, pszBuf, nLen, true, 5, *p);
    });
    // A request that does not fit returns 0 instead of being sent cut short.
    EXPECT_EQ(0, tMsg.nRet);
    tMsg = Build(4 * MEMTYPE_4K, [&](char *pszBuf, int nLen) {
        return BuildXmlSetDetectTime(kBlock, pszBuf, nLen, true, 5, *p);
    });
    ASSERT_EQ(1, tMsg.nRet);
    const std::string strReq = DetectFlat(tMsg);
    // Comparing the position with 0 checks that the request starts with this text: Index in place
    // of ChnId, and 12 days cut to 8.
    EXPECT_EQ(0u, strReq.find("<SetRuleTimeReq><Index>5</Index><TimeList num=\"8\">"));
    size_t nTimes = 0;
    size_t nSegs = 0;
    // The space after the name keeps TimeList from being counted.
    for (size_t n = strReq.find("<Time "); n != std::string::npos; n = strReq.find("<Time ", n + 1)) {
        nTimes++;
    }
    for (size_t n = strReq.find("<Seg>"); n != std::string::npos; n = strReq.find("<Seg>", n + 1)) {
        nSegs++;
    }
    EXPECT_EQ(8u, nTimes);
    // 8 days with 20 segments asked for are held to 8 segments per day, which makes 64.
    EXPECT_EQ(64u, nSegs);
    // The last day announces 8, so the attribute is written from the held count and agrees with
    // the segments that follow.
    EXPECT_NE(std::string::npos, strReq.find("<Time num=\"8\" week=\"Sun\">"));
}

// Uses the rule root, so these answers go with true as the parser's second argument.
std::string TimeAnswer(const std::string &strInner)
{
    return "<GetRuleTimeResp>" + strInner + "</GetRuleTimeResp>";
}

// pszAttrs needs its own leading space. Its num is independent of nSegs, which lets a day announce
// more segments than it has.
std::string Day(const char *pszAttrs, int nSegs)
{
    std::string str = std::string("<Time") + pszAttrs + ">";
    for (int i = 0; i < nSegs; i++) {
        str += "<Seg><Beg>08:00:00</Beg><End>09:30:15</End></Seg>";
    }
    return str + "</Time>";
}

TEST_F(DetectLinkXml, ScheduleAnswers)
{
    std::string strTen;
    for (int i = 0; i < 10; i++) {
        strTen += Day(" num=\"1\" week=\"Tues\"", 1);
    }
    struct TCase {
        const char *pszName;
        std::string strAnswer;
        int nRet;
        s32 nNum; /* days stored */
    };
    // nNum shows where the reader stopped. It stays -1 when the root, the TimeList or its num is
    // missing, and otherwise holds the announced count, cut to 8, even if a later day is refused.
    // At least one Time is required: an empty list with num 0 fails, although a day with no
    // segments is fine.
    const std::vector<TCase> vCases = {
        {"holiday then monday", TimeAnswer("<TimeList num=\"2\">" + Day(" num=\"1\" week=\"Holiday\"", 1) +
                                           Day(" num=\"0\" week=\"Mon\"", 0) + "</TimeList>"),
         1, 2},
        {"ten days", TimeAnswer("<TimeList num=\"10\">" + strTen + "</TimeList>"), 1, 8},
        {"two segments announced, one there",
         TimeAnswer("<TimeList num=\"1\">" + Day(" num=\"2\" week=\"Wed\"", 1) + "</TimeList>"), 0, 1},
        {"no Time, num 0", TimeAnswer("<TimeList num=\"0\"></TimeList>"), 0, 0},
        {"days ending early", TimeAnswer("<TimeList num=\"3\">" + Day(" num=\"1\" week=\"Wed\"", 1) + "</TimeList>"), 0,
         3},
        {"no TimeList", TimeAnswer(""), 0, -1},
        {"first entry no Time", TimeAnswer("<TimeList num=\"1\"><Day num=\"0\" week=\"Mon\"/></TimeList>"), 0, 1},
        {"TimeList without num", TimeAnswer("<TimeList>" + Day(" num=\"1\" week=\"Wed\"", 1) + "</TimeList>"), 0, -1},
        {"Time without num", TimeAnswer("<TimeList num=\"1\">" + Day(" week=\"Wed\"", 1) + "</TimeList>"), 0, 1},
        {"Time without week", TimeAnswer("<TimeList num=\"1\">" + Day(" num=\"1\"", 1) + "</TimeList>"), 0, 1},
        {"0830 as a time", TimeAnswer("<TimeList num=\"1\"><Time num=\"1\" week=\"Fri\"><Seg><Beg>0830</Beg>"
                                      "<End>09:00:00</End></Seg></Time></TimeList>"),
         0, 1},
        {"segment without End", TimeAnswer("<TimeList num=\"1\"><Time num=\"1\" week=\"Fri\"><Seg><Beg>08:30:00</Beg>"
                                           "</Seg></Time></TimeList>"),
         0, 1},
        {"empty Beg", TimeAnswer("<TimeList num=\"1\"><Time num=\"1\" week=\"Fri\"><Seg><Beg/><End>09:00:00</End>"
                                 "</Seg></Time></TimeList>"),
         0, 1},
        {"wrong root", "<GetPersonDetectTimeResp><TimeList num=\"0\"><Time num=\"0\" week=\"Mon\"/></TimeList>"
                       "</GetPersonDetectTimeResp>",
         0, -1},
    };
    for (const TCase &t : vCases) {
        SCOPED_TRACE(t.pszName);
        std::unique_ptr<TNetDetectTimeList> p(new TNetDetectTimeList);
        memset(p.get(), 0, sizeof(*p));
        // -1 cannot be mistaken for a stored count, since 0 is a result one of the cases expects.
        p->nNum = -1;
        EXPECT_EQ(t.nRet, ParseXmlGetDetectTime(Text(t.strAnswer), true, p.get()));
        EXPECT_EQ(t.nNum, p->nNum);
    }

    std::unique_ptr<TNetDetectTimeList> p(new TNetDetectTimeList);
    memset(p.get(), 0, sizeof(*p));
    p->atDayTime[1].nWeekDay = 77;  // a word outside the table keeps the caller's code
    // The person root with false as the flag is the counterpart of the "wrong root" case above,
    // where this root meets true and is refused.
    const std::string strAnswer = "<GetPersonDetectTimeResp><TimeList num=\"2\">" +
                                  Day(" num=\"1\" week=\"Holiday\"", 1) + Day(" num=\"0\" week=\"Someday\"", 0) +
                                  "</TimeList></GetPersonDetectTimeResp>";
    ASSERT_EQ(1, ParseXmlGetDetectTime(Text(strAnswer), false, p.get()));
    EXPECT_EQ(NET_WEEKDAY_HOLIDAY, p->atDayTime[0].nWeekDay);
    EXPECT_EQ(1, p->atDayTime[0].nSegNum);
    EXPECT_EQ(8u * 3600, p->atDayTime[0].atSeg[0].dwBeg);
    // 09:30:15 is 34215 seconds after midnight, and the begin of 08:00:00 is 28800.
    EXPECT_EQ(9u * 3600 + 30 * 60 + 15, p->atDayTime[0].atSeg[0].dwEnd);
    EXPECT_EQ(77, p->atDayTime[1].nWeekDay);
}

// Starts from all zero, so texts are empty and counts are 0 until a test sets them.
std::unique_ptr<TNetDetectLinkMode> NewLink()
{
    std::unique_ptr<TNetDetectLinkMode> p(new TNetDetectLinkMode);
    memset(p.get(), 0, sizeof(*p));
    return p;
}

TEST_F(DetectLinkXml, LinkageRequestsOfBothTwins)
{
    std::unique_ptr<TNetDetectLinkMode> p = NewLink();
    p->nIndex = 6;
    // The extra 64 leaves no trace in the expected text: Mail and CloudSrv are still written as
    // false and VGA stays empty.
    p->dwLinkMask = LINK_AUDALM | LINK_CENTER | LINK_HDMI1 | LINK_HDMI2 | LINK_OSD | 64;
    p->nUploadNum = 5;  // held to 2
    // The values are, in order, enable, destination, picture mode and picture kind, as the
    // expected Upload element below shows.
    p->atUpload[0] = {1, UPLOADTYPE_PUBSEC2, UPLOADPICMODE_ALARM_ONLY, UPLOADPIC_BACKGROUND};
    p->atUpload[1] = {0, UPLOADTYPE_FTP, 9, 3};  // words outside the tables are left out
    p->nOutNum = 1;
    strcpy(p->atOut[0].szId, "2");
    strcpy(p->atOut[0].szName, "door");
    strcpy(p->szSnap, "1,2");
    p->nPtzNum = 3;
    // The first action is of kind none and is skipped, so three entries give two Ptz elements. The
    // undefined kind 7 is written as cruise.
    p->atPtz[0] = {1, LINKPTZ_NONE, 4};
    p->atPtz[1] = {2, LINKPTZ_PRESET, 5};
    p->atPtz[2] = {3, static_cast<ENetLinkPtzType>(7), 6};
    p->bSoundOut = 1;
    p->eSoundSelect = SOUNDSELECT_TTS;
    strcpy(p->szText, "hi");
    p->nAlarmTimes = 3;
    p->nAlarmInterval = 10;
    // Both twins share this part. Flags that are off are written as false, while a display list
    // with nothing set becomes an empty element.
    const std::string strMiddle =
        "<Regular><AudAlm>true</AudAlm><Mail>false</Mail><Center>true</Center><CloudSrv>false</CloudSrv>"
        "<Osd>true</Osd><HDMI>1,2</HDMI><VGA/></Regular><UploadList num=\"2\">";
    // Ends before AlarmInterval because only the rule request writes it; the two expectations
    // below close AlarmSound themselves.
    const std::string strTail =
        "<OutList><Out id=\"2\">door</Out></OutList><Rec/><Snap>1,2</Snap><PtzList>"
        "<Ptz id=\"2\"><Type>preset</Type><Num>5</Num></Ptz><Ptz id=\"3\"><Type>cruise</Type><Num>6</Num></Ptz>"
        "</PtzList><AlarmSound><Beep>false</Beep><SoundOut>true</SoundOut><SoundSelect>tts</SoundSelect>"
        "<Text>hi</Text><AlarmTimes>3</AlarmTimes>";
    TMsg tMsg = Build(MEMTYPE_4K, [&](char *pszBuf, int nLen) {
        return BuildXmlSetLinkMode(kBlock, pszBuf, nLen, true, p->nIndex, *p);
    });
    ASSERT_EQ(1, tMsg.nRet);
    EXPECT_TRUE(WellFormed(tMsg.Body()));
    // The rule request takes picture mode and kind from the record. For the second upload the
    // destination, mode and kind have no word, so only Enable remains.
    EXPECT_EQ("<SetRuleLinkModeReq><Index>6</Index>" + strMiddle +
                  "<Upload><Enable>true</Enable><Mode>pubsec2</Mode><PicMode>alarm_only</PicMode>"
                  "<PicType>background</PicType></Upload><Upload><Enable>false</Enable></Upload></UploadList>" +
                  strTail + "<AlarmInterval>10</AlarmInterval></AlarmSound></SetRuleLinkModeReq>",
              DetectFlat(tMsg));

    tMsg = Build(MEMTYPE_4K, [&](char *pszBuf, int nLen) {
        return BuildXmlSetLinkMode(kBlock, pszBuf, nLen, false, 9, *p);
    });
    ASSERT_EQ(1, tMsg.nRet);
    // The person request ignores the stored picture settings: both uploads say "all" and
    // "face_background", even the one whose own codes have no word. The 9 comes from the argument
    // and not from nIndex, which is still 6.
    EXPECT_EQ("<SetPersonDetectLinkModeReq><ChnId>9</ChnId>" + strMiddle +
                  "<Upload><Enable>true</Enable><Mode>pubsec2</Mode><PicMode>all</PicMode>"
                  "<PicType>face_background</PicType></Upload><Upload><Enable>false</Enable><PicMode>all</PicMode>"
                  "<PicType>face_background</PicType></Upload></UploadList>" +
                  strTail + "</AlarmSound></SetPersonDetectLinkModeReq>",
              DetectFlat(tMsg));
}

TEST_F(DetectLinkXml, LinkageRequestThatDoesNotFitIsRefused)
{
    std::unique_ptr<TNetDetectLinkMode> p = NewLink();
    // The loop below fills the whole output array, so the 256 entries that may be written all have
    // an id and a name.
    p->nOutNum = 300;  // held to 256
    for (TNetLinkOut &tOut : p->atOut) {
        strcpy(tOut.szId, "1234567");
        memset(tOut.szName, 'n', sizeof(tOut.szName));  // no terminator: 63 characters go
    }
    // One output takes 18 + 63 + 6 = 87 characters, so 256 of them need 22272 even without
    // indentation. That fits 64 KB and is far beyond the 4 KB tried at the end.
    TMsg tMsg = Build(64 * 1024, [&](char *pszBuf, int nLen) {
        return BuildXmlSetLinkMode(kBlock, pszBuf, nLen, true, 1, *p);
    });
    ASSERT_EQ(1, tMsg.nRet);
    const std::string strReq = DetectFlat(tMsg);
    size_t nOuts = 0;
    // The trailing space keeps OutList out of the count.
    for (size_t n = strReq.find("<Out "); n != std::string::npos; n = strReq.find("<Out ", n + 1)) {
        nOuts++;
    }
    EXPECT_EQ(256u, nOuts);
    EXPECT_NE(std::string::npos, strReq.find("<Out id=\"1234567\">" + std::string(63, 'n') + "</Out>"));
    // The same record that was written in full above is refused as a whole in the smaller buffer.
    tMsg = Build(MEMTYPE_4K, [&](char *pszBuf, int nLen) {
        return BuildXmlSetLinkMode(kBlock, pszBuf, nLen, true, 1, *p);
    });
    EXPECT_EQ(0, tMsg.nRet);
}

// The rule root again, so it belongs with true in ParseXmlGetLinkMode.
std::string LinkAnswer(const std::string &strInner)
{
    return "<GetRuleLinkModeResp>" + strInner + "</GetRuleLinkModeResp>";
}

const char kSound[] = "<AlarmSound><Beep>true</Beep><SoundOut>false</SoundOut><SoundSelect>file</SoundSelect>"
                      "<Text>ring</Text><AlarmTimes>4</AlarmTimes><AlarmInterval>12</AlarmInterval></AlarmSound>";

TEST_F(DetectLinkXml, LinkageAnswers)
{
    // 300 entries of both lists go past the 256 the record can hold, so a reader that trusts the
    // answer would write beyond the arrays.
    std::string strMany;
    for (int i = 0; i < 300; i++) {
        strMany += "<Out id=\"" + std::to_string(i) + "\">o</Out>";
    }
    std::string strManyPtz;
    for (int i = 0; i < 300; i++) {
        strManyPtz += "<Ptz id=\"" + std::to_string(i) + "\"><Type>preset</Type><Num>1</Num></Ptz>";
    }
    const std::string strUpload = "<Upload><Enable>true</Enable><Mode>pubsec1</Mode><PicMode>all</PicMode>"
                                  "<PicType>small</PicType></Upload>";
    struct TCase {
        const char *pszName;
        std::string strAnswer;
        int nRet;
        s32 nOutNum;
        s32 nUploadNum;
        s32 nPtzNum;
    };
    // Once Regular is found, the output and action counts restart from 0, while the upload count
    // changes only when an UploadList with num is read; otherwise the caller's 9 stays. PtzList is
    // required but may be empty. AlarmSound may be absent, but if present it needs SoundSelect. An
    // Upload needs its Mode, while an Out may lack its id.
    const std::vector<TCase> vCases = {
        {"complete", LinkAnswer("<Regular/><UploadList num=\"1\">" + strUpload +
                                "</UploadList><OutList><Out id=\"1\">a</Out></OutList><PtzList>"
                                "<Ptz id=\"3\"><Type>cruise</Type><Num>2</Num></Ptz></PtzList>" +
                                kSound),
         1, 1, 1, 1},
        {"no PtzList", LinkAnswer("<Regular/><OutList><Out id=\"1\">a</Out></OutList>"), 0, 1, 9, 0},
        {"no Regular", LinkAnswer("<PtzList/>"), 0, 77, 9, 77},
        {"no SoundSelect", LinkAnswer("<Regular/><PtzList/><AlarmSound><Beep>true</Beep></AlarmSound>"), 0, 0, 9, 0},
        {"no AlarmSound", LinkAnswer("<Regular/><PtzList/>"), 1, 0, 9, 0},
        {"UploadList without num", LinkAnswer("<Regular/><UploadList>" + strUpload + "</UploadList><PtzList/>"), 0, 0,
         9, 0},
        {"uploads ending early",
         LinkAnswer("<Regular/><UploadList num=\"2\">" + strUpload + "</UploadList><PtzList/>"), 0, 0, 2, 0},
        {"upload without Mode",
         LinkAnswer("<Regular/><UploadList num=\"1\"><Upload><PicMode>all</PicMode><PicType>small</PicType></Upload>"
                    "</UploadList><PtzList/>"),
         0, 0, 1, 0},
        {"upload list announcing 5 with none", LinkAnswer("<Regular/><UploadList num=\"5\"/><PtzList/>"), 1, 0, 0, 0},
        {"300 outputs and actions", LinkAnswer("<Regular/><OutList>" + strMany + "</OutList><PtzList>" + strManyPtz +
                                               "</PtzList>"),
         1, 256, 9, 256},
        {"output without id", LinkAnswer("<Regular/><OutList><Out>x</Out></OutList><PtzList/>"), 1, 1, 9, 0},
        {"wrong root", "<GetPersonDetectLinkModeResp><Regular/><PtzList/></GetPersonDetectLinkModeResp>", 0, 77, 9,
         77},
    };
    for (const TCase &t : vCases) {
        SCOPED_TRACE(t.pszName);
        std::unique_ptr<TNetDetectLinkMode> p = NewLink();
        // The markers differ from the expected results, so an untouched count can be told from one
        // that was read: 77 for outputs and actions, 9 for uploads.
        p->nIndex = 42;
        p->nOutNum = 77;
        p->nPtzNum = 77;
        p->nUploadNum = 9;
        p->dwLinkMask = 0xFFFF;
        EXPECT_EQ(t.nRet, ParseXmlGetLinkMode(Text(t.strAnswer), true, p.get()));
        EXPECT_EQ(t.nOutNum, p->nOutNum);
        EXPECT_EQ(t.nUploadNum, p->nUploadNum);
        EXPECT_EQ(t.nPtzNum, p->nPtzNum);
        // The answer carries no index, so the caller's value has to survive both success and
        // refusal.
        EXPECT_EQ(42, p->nIndex);
        // An output count still at 77 marks the two answers refused before anything was read, the
        // missing Regular and the wrong root. Only for those must the old mask remain.
        EXPECT_EQ(t.nOutNum == 77 ? 0xFFFFu : 0u, p->dwLinkMask);  // an answer read starts the mask afresh
    }
    std::unique_ptr<TNetDetectLinkMode> p = NewLink();
    // The Out below has no id, so a reader that merely skipped the missing attribute would leave
    // "old" beside the new name.
    strcpy(p->atOut[0].szId, "old");
    ASSERT_EQ(1, ParseXmlGetLinkMode(Text(LinkAnswer("<Regular/><OutList><Out>x</Out></OutList><PtzList/>")), true,
                                     p.get()));
    EXPECT_STREQ("", p->atOut[0].szId);
    EXPECT_STREQ("x", p->atOut[0].szName);
}

TEST_F(DetectLinkXml, LinkageFlagsAndFields)
{
    struct TCase {
        const char *pszRegular;
        u32 dwMask;
    };
    // The order inside the HDMI list does not matter. Only the exact word "true" sets a flag, so
    // "TRUE" for Mail and "1" for Osd leave theirs off.
    const TCase aCases[] = {
        {"<HDMI>2,1</HDMI>", LINK_HDMI1 | LINK_HDMI2},
        {"<HDMI>2</HDMI><VGA>0</VGA>", LINK_HDMI2 | LINK_VGA},
        {"<VGA></VGA><HDMI></HDMI>", 0},
        {"<AudAlm>true</AudAlm><Mail>TRUE</Mail><Center>true</Center><CloudSrv>true</CloudSrv><Osd>1</Osd>",
         LINK_AUDALM | LINK_CENTER | LINK_CLOUDSRV},
    };
    for (const TCase &t : aCases) {
        std::unique_ptr<TNetDetectLinkMode> p = NewLink();
        // Neither flag is expected in any case, so one that remains shows that the reader added to
        // the old mask.
        p->dwLinkMask = LINK_OSD | LINK_MAIL;
        const std::string strAnswer = LinkAnswer(std::string("<Regular>") + t.pszRegular + "</Regular><PtzList/>");
        ASSERT_EQ(1, ParseXmlGetLinkMode(Text(strAnswer), true, p.get())) << t.pszRegular;
        EXPECT_EQ(t.dwMask, p->dwLinkMask) << t.pszRegular;
    }

    // A person answer echoing "face_background" leaves the picture kind; words set the rest; the spoken text
    // is converted and cut to 127 bytes between characters.
    std::string strText;
    // 80 characters are 240 bytes in UTF-8 and 160 in GBK, so the text is still too long after
    // conversion.
    for (int i = 0; i < 80; i++) {
        strText += "\xe4\xb8\xad";
    }
    g_eCharacterEncode = CHARACTER_ENCODE_GBK;
    std::unique_ptr<TNetDetectLinkMode> p = NewLink();
    // Preset to a kind the answer does not name; if "face_background" were turned into a code,
    // this value would be overwritten.
    p->atUpload[0].dwPicType = UPLOADPIC_SMALL_GPS;
    p->atPtz[0].nNum = 55;
    // Most texts are longer than their fields: an id of 9 characters, a name of 70 and a Rec of
    // 600. The Ptz has neither id nor Num, and AlarmSound leaves out SoundOut and AlarmInterval,
    // yet the answer is still accepted.
    const std::string strAnswer =
        "<GetPersonDetectLinkModeResp><Regular/><UploadList num=\"1\"><Upload><Enable>true</Enable>"
        "<Mode>pubsec2</Mode><PicMode>alarm_only</PicMode><PicType>face_background</PicType></Upload></UploadList>"
        "<OutList><Out id=\"123456789\">" + std::string(70, 'o') + "</Out></OutList><Rec>" + std::string(600, 'r') +
        "</Rec><Snap>4</Snap><PtzList><Ptz><Type>preset</Type></Ptz></PtzList><AlarmSound><Beep>true</Beep>"
        "<SoundSelect>tts</SoundSelect><Text>" + strText + "</Text><AlarmTimes>2</AlarmTimes></AlarmSound>"
        "</GetPersonDetectLinkModeResp>";
    ASSERT_EQ(1, ParseXmlGetLinkMode(Text(strAnswer), false, p.get()));
    EXPECT_EQ(1u, p->atUpload[0].bEnable);
    EXPECT_EQ(UPLOADTYPE_PUBSEC2, p->atUpload[0].eType);
    // The reader takes the picture mode from a person answer, although the person request writes
    // "all" whatever the record holds.
    EXPECT_EQ(static_cast<u32>(UPLOADPICMODE_ALARM_ONLY), p->atUpload[0].ePicMode);
    EXPECT_EQ(static_cast<u32>(UPLOADPIC_SMALL_GPS), p->atUpload[0].dwPicType);
    // The limits are 7 characters for the id, 63 for the name and 511 for Rec; longer texts are
    // cut and the answer is not refused.
    EXPECT_STREQ("1234567", p->atOut[0].szId);
    EXPECT_EQ(std::string(63, 'o'), p->atOut[0].szName);
    EXPECT_EQ(std::string(511, 'r'), p->szRec);
    EXPECT_STREQ("4", p->szSnap);
    EXPECT_EQ(0, p->atPtz[0].nId);
    EXPECT_EQ(LINKPTZ_PRESET, p->atPtz[0].eType);
    // A missing Num leaves the caller's 55 in place.
    EXPECT_EQ(55, p->atPtz[0].nNum);
    EXPECT_EQ(SOUNDSELECT_TTS, p->eSoundSelect);
    // 127 bytes would end in the middle of a two-byte character, so the cut falls back to 126,
    // which is 63 whole characters.
    EXPECT_EQ(Gbk(strText).substr(0, 126), std::string(p->szText));
    EXPECT_EQ(2, p->nAlarmTimes);
}

}  // namespace
