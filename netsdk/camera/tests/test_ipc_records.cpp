// Record search on a camera against the demo recorder in camera mode: month maps, the search
// selection, pages of results with their times, and tables of answers, malformed ones included.
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>

#include <gtest/gtest.h>

#include "camera/ipcrecord.h"
#include "camera_recsim_fixture.h"

namespace {

// Drives the camera calls for month maps, record search and result pages end to end, and checks
// both the request that goes out and the structure that comes back. A search runs in two steps:
// IPC_CreatQueryRecTask yields a task id, and IPC_GetRecTaskResult uses that id to read pages.
// Table tests replace the answer just before a call, so parsing is checked apart from the
// recorder's own data. Output structures are often filled with 0x5A beforehand, which exposes a
// field that a call leaves unwritten. Time checks run under a time zone set for one scope and
// restored afterwards.
const char kRecData[] = "/vxsapi/rec/1/getrecdata";

class CameraRecordSearch : public CCameraRecSimTest {
protected:
    static TNetQueryRecCond Cond(u32 dwEventType)
    {
        TNetQueryRecCond tCond;
        memset(&tCond, 0, sizeof(tCond));
        tCond.nChnId = 9; // a camera has one channel: not sent
        strcpy(tCond.szStartTime, "2014-08-01T00:00:00");
        strcpy(tCond.szEndTime, "2014-08-31T23:59:59");
        tCond.dwEventType = dwEventType;
        return tCond;
    }

    // The size attribute is passed as text, apart from the items, so an answer can claim 5 records
    // and list 2, or claim -3.
    static std::string RecData(const std::string &strItems, const char *pszSize, const char *pszFinished = "true")
    {
        return std::string("<recdatainfo><isfinished>") + pszFinished + "</isfinished><recdatalist size=\"" +
               pszSize + "\">" + strItems + "</recdatalist></recdatainfo>";
    }

    // pszName is used for both the opening and the closing tag, so an item stays well formed under
    // another element name. The times are plain text too, which lets a case pass "a" or an
    // overlong string.
    static std::string Item(const char *pszId, const char *pszType, const char *pszBegin = "2014-08-08T09:51:12",
                            const char *pszEnd = "2014-08-08T10:01:12", const char *pszName = "recdata")
    {
        return std::string("<") + pszName + "><sn>1</sn><begintime>" + pszBegin + "</begintime><endtime>" + pszEnd +
               "</endtime><rectype>" + pszType + "</rectype><id>" + pszId + "</id></" + pszName + ">";
    }
};

// Sets TZ for the scope, so camera times are read in that zone.
class CTimeZone {
public:
    // Changes the environment of the whole process, so the object must be alive before the first
    // time conversion it is meant to affect.
    explicit CTimeZone(const char *pszZone)
    {
        const char *pszOld = getenv("TZ");
        m_bHad = pszOld != nullptr;
        // The old value is copied into a string because the pointer from getenv may no longer be
        // valid once setenv replaces the variable.
        m_strOld = m_bHad ? pszOld : "";
        setenv("TZ", pszZone, 1);
        // Makes the C library read the new TZ, since not every conversion function is bound to do
        // that itself.
        tzset();
    }
    // Runs on an early return from a failed ASSERT as well, so one test's zone does not leak into
    // the next.
    ~CTimeZone()
    {
        if (m_bHad) {
            setenv("TZ", m_strOld.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // Tells an unset TZ from an empty one: both leave m_strOld empty, but the first must be
    // removed again and the second set back.
    bool m_bHad;
    std::string m_strOld;
};

TEST_F(CameraRecordSearch, MonthMapMarksTheDaysWithRecordings)
{
    const TNetHandleInfo tHandle = Login();
    // Discards the requests made by the login, so that the count of one further down covers the
    // month query alone.
    Take();
    TNetChnMonthRecCond tCond;
    memset(&tCond, 0, sizeof(tCond));
    tCond.nYear = 2014;
    // The low 16 bits of 0x10008 are 8, which is the month expected in the request body.
    tCond.nMonth = 0x10008; // the month goes as 16 bits
    TNetChnMonthRec tMonth;
    memset(&tMonth, 0x5A, sizeof(tMonth));
    ASSERT_EQ(NET_OK, IPC_GetChnMonthRec(tHandle, tCond, &tMonth));
    EXPECT_EQ(1, tMonth.nChnNum);
    EXPECT_EQ(1, tMonth.atChnMonthRec[0].nChnId);
    // Bit n stands for day n + 1: bits 7 and 19 are 8 and 20 August.
    EXPECT_EQ((1u << 7) | (1u << 19), tMonth.atChnMonthRec[0].dwDayMask);
    EXPECT_EQ(0, tMonth.atChnMonthRec[1].nChnId); // the record was cleared first
    const auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//rec//1//getmonthview HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ("\t<monthviewparam>\n\t\t<year>2014</year>\n\t\t<month>8</month>\n\t</monthviewparam>\n",
              Param(vReqs[0]));
}

TEST_F(CameraRecordSearch, MonthAnswers)
{
    const TNetHandleInfo tHandle = Login();
    // One entry more than a month can have. A 32nd day would set bit 31, so the expected
    // 0x7FFFFFFF shows that it is dropped.
    std::string str32;
    for (int i = 0; i < 32; i++) {
        str32 += "<hadrec>true</hadrec>";
    }
    // Counting starts at the first hadrec element and then takes following siblings whatever their
    // name. In the letter case row, x comes before it and is skipped, TRUE sets bit 0, yes leaves
    // bit 1 clear and True sets bit 2, giving 0x5. An answer without hadrec is still a success
    // with an empty mask, while a wrong root element or cut text is a parse failure.
    const struct {
        const char *pszCase;
        std::string strAnswer;
        s32 nRet;
        u32 dwMask;
    } atCase[] = {
        {"31 days and a 32nd ignored", "<monthviewinfo>" + str32 + "</monthviewinfo>", NET_OK, 0x7FFFFFFF},
        {"no day list", "<monthviewinfo><other>true</other></monthviewinfo>", NET_OK, 0},
        {"letter case and siblings of any name",
         "<monthviewinfo><x>true</x><hadrec>TRUE</hadrec><hadrec>yes</hadrec><day>True</day></monthviewinfo>", NET_OK,
         0x5},
        {"another element", "<monthview><hadrec>true</hadrec></monthview>", ERR_NET_PARSE_FAILED, 0},
        {"cut short", "<monthviewinfo><hadrec>true</hadrec>", ERR_NET_PARSE_FAILED, 0},
    };
    TNetChnMonthRecCond tCond{};
    tCond.nYear = 2014;
    tCond.nMonth = 8;
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszCase);
        AnswerOnce("/vxsapi/rec/1/getmonthview", t.strAnswer);
        TNetChnMonthRec tMonth;
        memset(&tMonth, 0x5A, sizeof(tMonth));
        ASSERT_EQ(t.nRet, IPC_GetChnMonthRec(tHandle, tCond, &tMonth));
        // On failure the channel count and the mask must be 0 rather than the 0x5A filling, so the
        // structure is cleared even when parsing fails.
        EXPECT_EQ(t.nRet == NET_OK ? 1 : 0, tMonth.nChnNum);
        EXPECT_EQ(t.dwMask, tMonth.atChnMonthRec[0].dwDayMask);
    }
    // A status code from the device comes back unchanged as the return value.
    CodeOnce("/vxsapi/rec/1/getmonthview", 7);
    TNetChnMonthRec tMonth;
    EXPECT_EQ(7, IPC_GetChnMonthRec(tHandle, tCond, &tMonth));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetChnMonthRec(tHandle, tCond, nullptr));
}

TEST_F(CameraRecordSearch, SearchSelectionBecomesOneRecordKind)
{
    const TNetHandleInfo tHandle = Login();
    // The request has room for one word only, so the event bits are reduced. No bits give "all",
    // 0x10 alone gives "manual", and 0x20 gives "time" even together with 0x10. Another bit turns
    // the selection into "alarm", also when mixed in: 0x21 is 0x20 plus 0x1 and becomes "alarm".
    const struct {
        u32 dwEventType;
        const char *pszWord;
    } atCase[] = {{0, "all"},        {0x1, "alarm"}, {0x20, "time"},   {0x10, "manual"},
                  {0x30, "time"},    {0x40, "alarm"}, {0x21, "alarm"}, {0x20000000, "alarm"}};
    for (const auto &t : atCase) {
        Take();
        u32 dwTask = 0;
        ASSERT_EQ(NET_OK, IPC_CreatQueryRecTask(tHandle, Cond(t.dwEventType), &dwTask)) << t.dwEventType;
        EXPECT_NE(0xFFFFFFFFu, dwTask);
        const auto vReqs = Take();
        ASSERT_EQ(1u, vReqs.size());
        EXPECT_EQ("POST //vxsapi//rec/1//preparegetrecdata HTTP/1.1", vReqs[0]["request_line"]);
        // The whole body is compared, so element order and white space count. The start number 0
        // and the length 40 are the same for each selection.
        EXPECT_EQ(Open("preparerecdataparam") +
                      "\t\t<begintime>2014-08-01T00:00:00</begintime>\n\t\t<endtime>2014-08-31T23:59:59</endtime>\n"
                      "\t\t<rectype>" +
                      t.pszWord + "</rectype>\n\t\t<recstartnum>0</recstartnum>\n\t\t<reqlenmax>40</reqlenmax>\n"
                                  "\t</preparerecdataparam>\n",
                  Param(vReqs[0]))
            << t.dwEventType;
    }
}

TEST_F(CameraRecordSearch, TaskIdAnswers)
{
    const TNetHandleInfo tHandle = Login();
    const char kPrepare[] = "/vxsapi/rec/1/preparegetrecdata";
    // Ids are read in C notation: 0x1F is 31, a leading zero means octal, so 017 is 15, and 42 is
    // decimal. A missing id gives 0 and still succeeds; a wrong root element or an error code
    // gives 0xFFFFFFFF.
    const struct {
        const char *pszAnswer; // null: status code 204
        s32 nRet;
        u32 dwTask;
    } atCase[] = {
        {"<preparerecdatainfo><id>0x1F</id></preparerecdatainfo>", NET_OK, 31},
        {"<preparerecdatainfo><id>017</id></preparerecdatainfo>", NET_OK, 15},
        {"<preparerecdatainfo><id>42</id></preparerecdatainfo>", NET_OK, 42},
        {"<preparerecdatainfo></preparerecdatainfo>", NET_OK, 0},
        {"<preparerecdata><id>1</id></preparerecdata>", ERR_NET_PARSE_FAILED, 0xFFFFFFFF},
        {nullptr, 204, 0xFFFFFFFF},
    };
    for (const auto &t : atCase) {
        if (t.pszAnswer == nullptr) {
            CodeOnce(kPrepare, 204);
        } else {
            AnswerOnce(kPrepare, t.pszAnswer);
        }
        // Starts at 5, which no row expects, so an id left unwritten would show up.
        u32 dwTask = 5;
        EXPECT_EQ(t.nRet, IPC_CreatQueryRecTask(tHandle, Cond(0), &dwTask));
        EXPECT_EQ(t.dwTask, dwTask) << (t.pszAnswer != nullptr ? t.pszAnswer : "204");
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_CreatQueryRecTask(tHandle, Cond(0), nullptr));
}

TEST_F(CameraRecordSearch, PagesOfResultsWithTheirTimesInAnyZone)
{
    const TNetHandleInfo tHandle = Login();
    // The expected values are the same in each zone: start times count from midnight of the
    // recording's own day, and Berlin adds a case where August falls in daylight saving time.
    for (const char *pszZone : {"UTC", "Asia/Shanghai", "Europe/Berlin"}) {
        SCOPED_TRACE(pszZone);
        CTimeZone cZone(pszZone);
        u32 dwTask = 0;
        ASSERT_EQ(NET_OK, IPC_CreatQueryRecTask(tHandle, Cond(0), &dwTask));
        Take();
        auto *ptList = new TNetChnRecList;
        memset(ptList, 0x5A, sizeof(*ptList));
        // The first record wanted is counted from 1 here but from 0 in the request, so 1 goes out
        // as start 0, and 2 further down as start 1.
        ASSERT_EQ(NET_OK, IPC_GetRecTaskResult(tHandle, dwTask, 1, 150, ptList));
        auto vReqs = Take();
        ASSERT_EQ(1u, vReqs.size());
        EXPECT_EQ("POST //vxsapi//rec//1//getrecdata HTTP/1.1", vReqs[0]["request_line"]);
        EXPECT_EQ(Open("recdataparam") + "\t\t<id>" + std::to_string(dwTask) +
                      "</id>\n\t\t<start>0</start>\n\t\t<reqlenmax>150</reqlenmax>\n\t</recdataparam>\n",
                  Param(vReqs[0]));
        EXPECT_EQ(1u, ptList->bIsFinished);
        // The total and real counts stay 0 although three records arrive; nRecNum is the count
        // that tells how many entries are filled.
        EXPECT_EQ(0, ptList->nTotalNum);
        EXPECT_EQ(3, ptList->nRecNum);
        EXPECT_EQ(0, ptList->nRealNum);
        // Start is milliseconds since midnight: 09:51:12 is 35472 seconds, so 35472000. The third
        // item begins at 23:59:00 and lasts 90 seconds, so its duration must come out positive
        // although it ends on the next day. Its id 017 is octal here as well, that is 15.
        const struct {
            u32 dwId;
            u64 qwStartMs;
            u32 dwDuration;
            u32 dwEvent;
            const char *pszStart;
        } atItem[] = {
            {0x1F, 35472000, 600000, NET_RECEVENT_TIMER, "2014-08-08T09:51:12"},
            {21, 36072000, 48000, NET_RECEVENT_ALL, "2014-08-08T10:01:12"},
            {017, 86340000, 90000, NET_RECEVENT_MANUAL, "2014-08-20T23:59:00"}, // across midnight
        };
        for (int i = 0; i < 3; i++) {
            const TNetChnRecItem &tRec = ptList->atChnRecItem[i];
            EXPECT_EQ(atItem[i].dwId, tRec.dwRecId) << i;
            EXPECT_EQ(atItem[i].qwStartMs, tRec.qwStartMs) << i;
            EXPECT_EQ(atItem[i].dwDuration, tRec.dwDuration) << i;
            EXPECT_EQ(atItem[i].dwEvent, tRec.dwEventType) << i;
            EXPECT_STREQ(atItem[i].pszStart, tRec.szStartTime) << i;
            EXPECT_EQ(0u, tRec.qwSize) << i;
        }
        EXPECT_EQ(0u, ptList->atChnRecItem[3].dwRecId); // the page was cleared first

        // The second item alone.
        ASSERT_EQ(NET_OK, IPC_GetRecTaskResult(tHandle, dwTask, 2, 1, ptList));
        EXPECT_EQ(1, ptList->nRecNum);
        EXPECT_EQ(21u, ptList->atChnRecItem[0].dwRecId);
        EXPECT_EQ(0u, ptList->bIsFinished);
        vReqs = Take();
        ASSERT_EQ(1u, vReqs.size());
        EXPECT_NE(std::string::npos, Param(vReqs[0]).find("<start>1</start>\n\t\t<reqlenmax>1</reqlenmax>"));
        delete ptList;
    }
}

TEST_F(CameraRecordSearch, PageAnswers)
{
    const TNetHandleInfo tHandle = Login();
    std::string str200;
    for (int i = 0; i < 200; i++) {
        str200 += Item(std::to_string(i + 1).c_str(), "timer");
    }
    const std::string strLong = "2014-08-08T09:51:12.123456789012345678901234567890";
    // The number of records is the smallest of the items listed, the size claimed, the number
    // wanted (at least 1) and the 150 places of the page. Type words are matched in exact case:
    // "weekly" counts as timer, while "alarm" and "MANUAL" end up as NET_RECEVENT_ALL. A negative
    // size is a success with no records, whereas a missing list is a parse failure.
    const struct {
        const char *pszCase;
        std::string strAnswer;
        s32 nWanted;
        s32 nRet;
        s32 nRecNum;
        u32 dwFirstEvent;
    } atCase[] = {
        {"200 listed, 150 fit", RecData(str200, "200"), 200, NET_OK, 150, NET_RECEVENT_TIMER},
        {"more claimed than listed", RecData(Item("1", "weekly") + Item("2", "timer"), "5"), 150, NET_OK, 2,
         NET_RECEVENT_TIMER},
        {"fewer wanted than listed", RecData(Item("1", "alarm") + Item("2", "alarm") + Item("3", "alarm"), "3"), 2,
         NET_OK, 2, NET_RECEVENT_ALL},
        {"a wish of 0 counts as 1", RecData(Item("1", "timer") + Item("2", "timer"), "2"), 0, NET_OK, 1,
         NET_RECEVENT_TIMER},
        {"a keyword in capitals is no keyword", RecData(Item("1", "MANUAL"), "1"), 1, NET_OK, 1, NET_RECEVENT_ALL},
        {"siblings of any name after the first", RecData(Item("1", "manual") + Item("2", "timer", "a", "b", "rec"), "2"),
         9, NET_OK, 2, NET_RECEVENT_MANUAL},
        {"a negative claim", RecData(Item("1", "timer"), "-3"), 9, NET_OK, 0, 0},
        {"no list", "<recdatainfo><isfinished>true</isfinished></recdatainfo>", 9, ERR_NET_PARSE_FAILED, 0, 0},
        {"another element", "<recdata>" + Item("1", "timer") + "</recdata>", 9, ERR_NET_PARSE_FAILED, 0, 0},
        {"a long time text", RecData(Item("1", "timer", strLong.c_str(), strLong.c_str()), "1"), 1, NET_OK, 1,
         NET_RECEVENT_TIMER},
    };
    auto *ptList = new TNetChnRecList;
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszCase);
        AnswerOnce(kRecData, t.strAnswer);
        memset(ptList, 0x5A, sizeof(*ptList));
        ASSERT_EQ(t.nRet, IPC_GetRecTaskResult(tHandle, 1, 1, t.nWanted, ptList));
        EXPECT_EQ(t.nRecNum, ptList->nRecNum);
        EXPECT_EQ(t.dwFirstEvent, ptList->atChnRecItem[0].dwEventType);
        // Looks at the entry after the last one filled, which must be cleared and not hold 0x5A. A
        // full page has no such entry, so its last one, 149, is checked instead.
        EXPECT_EQ(0, ptList->atChnRecItem[t.nRecNum < 150 ? t.nRecNum : 149].szThumbnailUrl[0]);
    }
    AnswerOnce(kRecData, RecData(Item("1", "timer", strLong.c_str(), strLong.c_str()), "1"));
    ASSERT_EQ(NET_OK, IPC_GetRecTaskResult(tHandle, 1, 1, 1, ptList));
    // The text is cut to 31 characters. Begin and end are the same string here, so the duration is
    // 0.
    EXPECT_EQ(strLong.substr(0, 31), ptList->atChnRecItem[0].szStartTime);
    EXPECT_EQ(0u, ptList->atChnRecItem[0].dwDuration);
    CodeOnce(kRecData, 201);
    EXPECT_EQ(201, IPC_GetRecTaskResult(tHandle, 1, 1, 1, ptList));
    // The page held one record from the call before, so a 0 here shows that a failed call clears
    // it too.
    EXPECT_EQ(0, ptList->nRecNum);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetRecTaskResult(tHandle, 1, 1, 1, nullptr));
    delete ptList;
}

TEST(CameraTimeTexts, FixedPlacesInLocalStandardTime)
{
    CTimeZone cZone("Europe/Berlin");
    u32 dwMs = 1;
    // The milliseconds come from the clock digits alone, while the returned seconds depend on the
    // zone: 09:51:12 at UTC+1 is 08:51:12 UTC.
    const u32 dwSummer = IpcTimeTextToTime("2014-08-08T09:51:12", &dwMs);
    EXPECT_EQ(35472000u, dwMs);
    // Standard time (UTC+1) even in summer.
    EXPECT_EQ(1407487872u, dwSummer);
    // The January date gets the same one hour offset as the August one, so the two results lie
    // exactly 212 days apart.
    EXPECT_EQ(1389171072u, IpcTimeTextToTime("2014-01-08T09:51:12", &dwMs));
    // A short text reads zeros past its end, no more.
    IpcTimeTextToTime("2014-08", &dwMs);
    // The call before left 35472000 in dwMs, so the 0 was really written for the text without a
    // clock part.
    EXPECT_EQ(0u, dwMs);
    IpcTimeTextToTime(nullptr, &dwMs);
    EXPECT_EQ(0u, dwMs);
}

}  // namespace
