// The record, picture and tag query threads against the demo recorder, on a computer
// in Europe/Berlin as the recorder's summer rule is (the test's TZ): paging,
// the item limit, clipping to the searched range, the split at a summer-time
// change, failures, pages that never finish and the stop flag. Their signals
// reach an object of this (the GUI) thread queued, as they reach the owners.
#include <stdlib.h>
#include <string.h>

#include <regex>

#include <QCoreApplication>
#include <QDateTime>
#include <QMap>
#include <gtest/gtest.h>

#include "clientlogin.h"
#include "clienttestenv.h"
#include "datamgr.h"
#include "localtimetext.h"
#include "queryrecthread.h"
#include "querypicthread.h"
#include "queryrectagthread.h"
#include "recsim_suite.h"
#include "summertimemgr.h"

namespace {

// The paths serve two purposes: Logged and Requests pick requests out of the recorder's log by
// them, and Misbehave and AddAnswer name the request to disturb by them. They have to equal what
// the client sends, letter for letter.
const char kCreatePath[] = "/nvrcgi/record/CreateQueryTask";
const char kPagePath[] = "/nvrcgi/record/GetQueryResult";
const char kDestroyPath[] = "/nvrcgi/record/DestroyQueryTask";
const char kPicPath[] = "/nvrcgi/record/Image/Query";
const char kTagCreatePath[] = "/nvrcgi/record/Label/CreateSearchTask";
const char kTagPagePath[] = "/nvrcgi/record/Label/GetSearchResult";
// Matched as spelled here. Changing the letters in this constant alone would make the destroy
// counts of the tag tests come out as 0.
const char kTagDestroyPath[] = "/nvrcgi/record/Label/DestorySearchTask";

// UTC seconds of a time as GNU date reads it.
uint32_t DateSec(const char *szDate)
{
    // The zone is written in the text, as in "2023-07-03 10:00 CEST", which gives 1688371200.
    // Expected times therefore do not pass through the client's own summer-time code. A failed
    // command is reported but does not end the test; text that is no number becomes 0.
    QString strOut;
    EXPECT_EQ(0, RunCommand(QString("date -d '%1' +%s").arg(szDate), &strOut)) << szDate;
    return strOut.trimmed().toUInt();
}

// The texts of one element in each logged request to the path.
std::vector<std::string> Logged(const CRecSim &tRec, const char *szPath, const std::string &strTag)
{
    std::vector<std::string> vec;
    // The element must stand without attributes, and its text ends at the next "<". An element
    // that is present but empty gives an empty string.
    const std::regex tRe("<" + strTag + ">([^<]*)</" + strTag + ">");
    for (const nlohmann::json &tReq : tRec.Requests(szPath)) {
        std::smatch tMatch;
        const std::string strBody = tReq.value("body", "");
        vec.push_back(std::regex_search(strBody, tMatch, tRe) ? tMatch[1].str() : "<none>");
    }
    return vec;
}

// Logged returns texts, so the expected numbers are made texts too. Comparing whole vectors then
// checks the values, their order and the number of requests at once.
std::vector<std::string> Numbers(std::initializer_list<int> list)
{
    std::vector<std::string> vec;
    for (int n : list) {
        vec.push_back(std::to_string(n));
    }
    return vec;
}

TNetQueryRecCond Cond(int nChnId, const char *szStart, const char *szEnd)
{
    TNetQueryRecCond tCond;
    // The structure goes to the query thread as plain data, so every field not set below is zero
    // instead of stack remains.
    memset(&tCond, 0, sizeof(tCond));
    tCond.nChnId = nChnId;
    tCond.bQueryRecord = 1;
    // The times are local texts without a zone or a summer-time mark. snprintf cuts a text that is
    // too long and still ends it with a zero byte.
    snprintf(tCond.szStartTime, sizeof(tCond.szStartTime), "%s", szStart);
    snprintf(tCond.szEndTime, sizeof(tCond.szEndTime), "%s", szEnd);
    return tCond;
}

// A run of made-up recordings on a channel (no media, answered at once).
nlohmann::json Synthetic(int nChn, int nCount, uint32_t dwStart, int nDuration)
{
    // The start is in UTC seconds and the duration in seconds, while the delivered items carry
    // milliseconds. The recordings lie end to end: with a duration of 60, item i starts 60 * i
    // seconds after the first.
    return {{"chn", nChn}, {"count", nCount}, {"start", dwStart}, {"duration", nDuration}};
}

// What a run delivered, in the order the GUI thread got it.
template <class TItem>
struct TRunResult {
    // Signals are noted by arrival, so a test can tell that "MaxNum" comes after the last channel
    // and before "IsDone".
    QStringList listEvents;  // "IsDone", "MaxNum", "Chn <id>"
    // A second delivery for a channel would replace the first here; it would still show in
    // listEvents as a repeated "Chn" entry.
    QMap<int, QVector<TItem>> mapItems;
};

TNetQuerySnapPicCond PicCond(int nChnId, int nNeedNum = 300)
{
    TNetQuerySnapPicCond tCond;
    memset(&tCond, 0, sizeof(tCond));
    tCond.nChnId = nChnId;
    snprintf(tCond.szStartTime, sizeof(tCond.szStartTime), "2023-07-01T00:00:00");
    snprintf(tCond.szEndTime, sizeof(tCond.szEndTime), "2023-07-31T23:59:59");
    // Pictures are counted from 1, and nNeedNum is the page size the thread starts with. The range
    // is the whole of July 2023, which holds even the longest run used below: 3900 pictures a
    // second apart end 65 minutes after kJuly2023.
    tCond.nBegin = 1;
    tCond.nNeedNum = nNeedNum;
    return tCond;
}

// Made-up pictures of a channel, a second apart from kJuly2023.
nlohmann::json Pictures(int nChn, int nCount);

TNetQueryRecTagCond TagCond(int nChnId, const char *szStart, const char *szEnd)
{
    // Unlike a picture condition this one sets no first index and no page size; the tests expect
    // the thread itself to ask from 0 in pages of 200.
    TNetQueryRecTagCond tCond;
    memset(&tCond, 0, sizeof(tCond));
    tCond.nChnId = nChnId;
    snprintf(tCond.szStartTime, sizeof(tCond.szStartTime), "%s", szStart);
    snprintf(tCond.szEndTime, sizeof(tCond.szEndTime), "%s", szEnd);
    return tCond;
}

// nCount tags on a channel, a minute apart from 3 July 2023 00:00 (local).
std::vector<nlohmann::json> Tags(int nChn, int nCount)
{
    std::vector<nlohmann::json> vec;
    const QDateTime tFirst(QDate(2023, 7, 3), QTime(0, 0));
    for (int i = 0; i < nCount; i++) {
        // Names count from 0, so the last of 450 tags is "tag 449". The longest list, 3700 tags,
        // runs to 5 July 13:39 and so stays inside the July range the tests search.
        vec.push_back({{"chn", nChn},
                       {"time", tFirst.addSecs(60 * i).toString("yyyy-MM-ddThh:mm:ss").toStdString()},
                       {"name", "tag " + std::to_string(i)},
                       {"uri", "/record/rec-1-ch1.mp4"}});
    }
    return vec;
}

// One recorder and one client SDK serve the whole suite, while each test gets its own session and
// an empty request log. Tests drive a real query thread through Run, RunPics or RunTags and then
// compare two things: the signals that arrived and the requests the recorder logged.
class QueryThreadsTest : public CRecSimSuite<> {
protected:
    static void SetUpTestSuite()
    {
        EnsureQtApp();
        // Local texts are converted in the process's zone, so in another zone the expected seconds
        // and the summer-time splits would be wrong. An unset TZ fails here as well, and nothing
        // after this line is started.
        ASSERT_STREQ("Europe/Berlin", getenv("TZ"));
        StartRecorder();
        StartClientSdk();
        CDataMgr::GetInstance()->start();
    }

    static void TearDownTestSuite()
    {
        // Taken down in the reverse order of the start: the data manager's thread ends before the
        // SDK and the recorder go.
        CDataMgr::GetInstance()->StopThread();
        StopClientSdk();
        StopRecorder();
    }

    void SetUp() override
    {
        // A failed assertion here skips the test body, but TearDown still runs, which is why it
        // looks at the handle first.
        ASSERT_TRUE(RecorderReady());
        ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwHandle));
        // Cleared after the login, so the counts in the tests do not include the login's own
        // requests.
        ASSERT_TRUE(s_pRec->ClearLog());
    }

    void TearDown() override
    {
        // The handle is 0 when the login failed, and also between the logout and the new login of
        // the camera test.
        if (m_dwHandle != 0) {
            EXPECT_TRUE(ClientLogout(m_dwHandle));
        }
    }

    void SetSynthetic(const std::vector<nlohmann::json> &vecRuns, int nPace = 0)
    {
        // A failed assertion leaves only this helper; the calling test goes on and fails on its
        // results. A pace of 0 lets the recorder fill each page as asked, a pace of 100 makes 100
        // more items available with each request.
        ASSERT_TRUE(s_pRec->SetState({{"recsearch", {{"synthetic", vecRuns}, {"pace", nPace}}}}));
    }

    // Starts the search and waits for the run's end (bounded); fnWhileRunning
    // runs on this thread once the thread has started.
    template <class TThread, class TItem>
    static TRunResult<TItem> RunThread(TThread &tThread, const std::function<void()> &fnWhileRunning)
    {
        TRunResult<TItem> tResult;
        // The sink lives in this thread and the signals are emitted in the search thread, so they
        // are queued and the lambdas run here, without a lock on tResult. Its destruction at the
        // return also breaks the connections, so a thread object that is run again does not report
        // into an old result.
        QObject tSink;
        QObject::connect(&tThread, &TThread::SignalIsDone, &tSink, [&] { tResult.listEvents << "IsDone"; });
        QObject::connect(&tThread, &TThread::SignalMaxNum, &tSink, [&] { tResult.listEvents << "MaxNum"; });
        QObject::connect(&tThread, &TThread::SignalAddChnRec, &tSink, [&](int nChnId, QVector<TItem> vecItems) {
            tResult.listEvents << QString("Chn %1").arg(nChnId);
            tResult.mapItems[nChnId] = vecItems;
        });
        tThread.start();
        // An empty std::function throws when it is called, hence the test.
        if (fnWhileRunning) {
            fnWhileRunning();
        }
        // This thread blocks here without an event loop, so no queued signal is handled during the
        // search. A timeout is reported as a failure and does not end the function.
        EXPECT_TRUE(tThread.wait(120000)) << "the search did not end";
        // Must come after the wait, when the ended thread has posted all its signals, and before
        // tSink goes, which would discard them. The events are handled in posting order, so
        // listEvents shows the order of emission.
        QCoreApplication::sendPostedEvents();
        return tResult;
    }

    static TRunResult<TNetChnRecItem> Run(CQueryRecThread &tThread, const QVector<TNetQueryRecCond> &vecCond,
                                          bool bClip = false, const std::function<void()> &fnWhileRunning = {})
    {
        // The conditions are set before each start, so one thread object can be run several times
        // in a test, with other channels or another clip setting.
        tThread.SetQueryCond(vecCond, bClip);
        return RunThread<CQueryRecThread, TNetChnRecItem>(tThread, fnWhileRunning);
    }

    static TRunResult<TNetSnapPicInfo> RunPics(CQueryPicThread &tThread, const QVector<TNetQuerySnapPicCond> &vecCond,
                                               const std::function<void()> &fnWhileRunning = {})
    {
        // The same steps as RunThread, written out because this thread delivers by SignalAddChnPic
        // and the template connects SignalAddChnRec. A change to the waiting or the event handling
        // belongs in both.
        TRunResult<TNetSnapPicInfo> tResult;
        QObject tSink;
        QObject::connect(&tThread, &CQueryPicThread::SignalIsDone, &tSink, [&] { tResult.listEvents << "IsDone"; });
        QObject::connect(&tThread, &CQueryPicThread::SignalMaxNum, &tSink, [&] { tResult.listEvents << "MaxNum"; });
        QObject::connect(&tThread, &CQueryPicThread::SignalAddChnPic, &tSink,
                         [&](int nChnId, QVector<TNetSnapPicInfo> vecItems) {
                             tResult.listEvents << QString("Chn %1").arg(nChnId);
                             tResult.mapItems[nChnId] = vecItems;
                         });
        tThread.SetQueryCond(vecCond);
        tThread.start();
        if (fnWhileRunning) {
            fnWhileRunning();
        }
        EXPECT_TRUE(tThread.wait(120000)) << "the search did not end";
        QCoreApplication::sendPostedEvents();
        return tResult;
    }

    static TRunResult<TNetRecTagInfo> RunTags(CQueryRecTagThread &tThread, const QVector<TNetQueryRecTagCond> &vecCond,
                                              const std::function<void()> &fnWhileRunning = {})
    {
        tThread.SetQueryCond(vecCond);
        // The tag thread names its signals as the record thread does, so the template fits it;
        // there is no clip setting to pass.
        return RunThread<CQueryRecTagThread, TNetRecTagInfo>(tThread, fnWhileRunning);
    }

    // 0 means no session. A test that logs out itself has to set it back to 0, or TearDown would
    // log out the same handle again.
    uint32_t m_dwHandle = 0;
};

const uint32_t kJuly2023 = 1688371200;  // 2023-07-03 08:00 UTC, 10:00 CEST

nlohmann::json Pictures(int nChn, int nCount)
{
    // No duration is given: a picture is a moment, and the run is described by its channel, count
    // and first second.
    return {{"chn", nChn}, {"count", nCount}, {"start", kJuly2023}};
}

TEST_F(QueryThreadsTest, EmptyListNegativeChannelAndChannelWithoutRecordings)
{
    CQueryRecThread tThread(nullptr, true);
    TRunResult<TNetChnRecItem> tRun = Run(tThread, {});
    // Even a search with nothing to do reports its end, so an owner waiting for it is released.
    EXPECT_EQ(QStringList({"IsDone"}), tRun.listEvents);

    tRun = Run(tThread, {Cond(-1, "2023-07-03T00:00:00", "2023-07-03T23:59:59")});
    EXPECT_EQ(QStringList({"IsDone"}), tRun.listEvents);
    // Covers both runs above: a negative channel is passed over before a task is created for it.
    EXPECT_TRUE(s_pRec->Requests(kCreatePath).empty());

    // Channel 2 has nothing on 3 July: finished on its first, empty page.
    tRun = Run(tThread, {Cond(2, "2023-07-03T00:00:00", "2023-07-03T23:59:59")});
    // A search that succeeds and finds nothing still reports its channel, with an empty list. That
    // sets it apart from a failed channel, which is not reported at all.
    EXPECT_EQ(QStringList({"Chn 2", "IsDone"}), tRun.listEvents);
    EXPECT_TRUE(tRun.mapItems[2].isEmpty());
    EXPECT_EQ(Numbers({1}), Logged(*s_pRec, kPagePath, "Begin"));
    EXPECT_EQ(1u, s_pRec->Requests(kDestroyPath).size());
}

// The next page starts after the items received, not after the number asked for. With 100 items
// per answer to a request for 150, stepping by 150 would go from 1 to 151 and lose items 101 to
// 150.
TEST_F(QueryThreadsTest, PagesFromOneByWhatEachPageBrought)
{
    const struct {
        int nPace;
        std::vector<std::string> vecBegins;
    } atCases[] = {
        {0, Numbers({1, 151, 301})},
        // The recorder hands out 100 more per request: short, unfinished pages.
        {100, Numbers({1, 101, 201, 301})},
    };
    for (const auto &t : atCases) {
        SCOPED_TRACE(t.nPace);
        SetSynthetic({Synthetic(5, 400, kJuly2023, 60)}, t.nPace);
        // Both cases use the same recorder, so the requests of the first would otherwise be
        // counted in the second.
        ASSERT_TRUE(s_pRec->ClearLog());
        CQueryRecThread tThread(nullptr, true);
        const TRunResult<TNetChnRecItem> tRun = Run(tThread, {Cond(5, "2023-07-03T00:00:00", "2023-07-03T23:59:59")});
        EXPECT_EQ(QStringList({"Chn 5", "IsDone"}), tRun.listEvents);
        EXPECT_EQ(t.vecBegins, Logged(*s_pRec, kPagePath, "Begin"));
        // The thread goes on asking for 150 even after shorter answers. The expected vector has
        // one entry per expected page, so the number of requests is checked again.
        EXPECT_EQ(std::vector<std::string>(t.vecBegins.size(), "150"), Logged(*s_pRec, kPagePath, "NeedNum"));
        const QVector<TNetChnRecItem> &vec = tRun.mapItems[5];
        ASSERT_EQ(400, vec.size());
        for (int i = 0; i < vec.size(); i++) {
            // Every item is compared with its own place in the run, so a lost, doubled or swapped
            // item at a page border is found. Item 399 starts at 16:39 local time, still inside
            // the searched day.
            ASSERT_EQ(kJuly2023 + 60u * i, LocalTimeTextToSec(vec[i].szStartTime)) << i;
            ASSERT_EQ(60000u, vec[i].dwDuration) << i;
        }
    }
}

TEST_F(QueryThreadsTest, TheLimitKeepsFourThousandOverAllChannels)
{
    // 1000 and 4500 recordings together pass the limit of 4000 within the second channel, so 3000
    // of channel 6 are kept. Channel 7 is there to show that nothing is begun after that. The 4500
    // recordings of 10 seconds end at 22:30 local time, so the day's end does not cut them.
    SetSynthetic({Synthetic(5, 1000, kJuly2023, 10), Synthetic(6, 4500, kJuly2023, 10),
                  Synthetic(7, 10, kJuly2023, 10)});
    const QVector<TNetQueryRecCond> vecCond = {Cond(5, "2023-07-03T00:00:00", "2023-07-03T23:59:59"),
                                               Cond(6, "2023-07-03T00:00:00", "2023-07-03T23:59:59"),
                                               Cond(7, "2023-07-03T00:00:00", "2023-07-03T23:59:59")};
    CQueryRecThread tLimited(nullptr, true);
    TRunResult<TNetChnRecItem> tRun = Run(tLimited, vecCond);
    // The channel that reaches the limit is still delivered, cut short, before "MaxNum", and
    // "IsDone" closes the run as usual.
    EXPECT_EQ(QStringList({"Chn 5", "Chn 6", "MaxNum", "IsDone"}), tRun.listEvents);
    EXPECT_EQ(1000, tRun.mapItems[5].size());
    ASSERT_EQ(3000, tRun.mapItems[6].size());
    // The 4000th item over both channels is the last kept.
    EXPECT_EQ(kJuly2023 + 2999 * 10, LocalTimeTextToSec(tRun.mapItems[6].last().szStartTime));
    EXPECT_EQ(Numbers({5, 6}), Logged(*s_pRec, kCreatePath, "NvrChnID"));
    // The task of the channel cut short is destroyed too, although its list was not read to the
    // end.
    EXPECT_EQ(2u, s_pRec->Requests(kDestroyPath).size());

    // Without the limit every item of every channel is kept.
    ASSERT_TRUE(s_pRec->ClearLog());
    // The second constructor argument switches the limit; with false the same conditions give all
    // 5510 items and no "MaxNum".
    CQueryRecThread tUnlimited(nullptr, false);
    tRun = Run(tUnlimited, vecCond);
    EXPECT_EQ(QStringList({"Chn 5", "Chn 6", "Chn 7", "IsDone"}), tRun.listEvents);
    EXPECT_EQ(1000, tRun.mapItems[5].size());
    ASSERT_EQ(4500, tRun.mapItems[6].size());
    EXPECT_EQ(kJuly2023 + 4499 * 10, LocalTimeTextToSec(tRun.mapItems[6].last().szStartTime));
    EXPECT_EQ(10, tRun.mapItems[7].size());
}

TEST_F(QueryThreadsTest, ClipsToTheSearchedRange)
{
    // 10:00 to 11:00 CEST; the search asks for 10:20 to 10:50.
    SetSynthetic({Synthetic(8, 1, kJuly2023, 3600)});
    const TNetQueryRecCond tCond = Cond(8, "2023-07-03T10:20:00", "2023-07-03T10:50:00");
    CQueryRecThread tThread(nullptr, true);
    TRunResult<TNetChnRecItem> tRun = Run(tThread, {tCond}, true);
    ASSERT_EQ(1, tRun.mapItems[8].size());
    // This refers into tRun, so it may not be read once tRun is assigned the next result.
    const TNetChnRecItem &tClipped = tRun.mapItems[8][0];
    // The searched start, marked as summer time, and 30 minutes.
    EXPECT_STREQ("2023-07-03T10:20:00.000 DST", tClipped.szStartTime);
    // The flag and the " DST" at the end of the text go together on a start the client has
    // rewritten.
    EXPECT_EQ(1u, tClipped.bDst);
    EXPECT_EQ(1800000u, tClipped.dwDuration);
    EXPECT_EQ(DateSec("2023-07-03 10:20 CEST"), CSummerTimeMgr::GetInstance()->TimeStrToSec(tClipped.szStartTime));

    // Unclipped, the recorder's own start and length.
    tRun = Run(tThread, {tCond}, false);
    ASSERT_EQ(1, tRun.mapItems[8].size());
    EXPECT_STREQ("2023-07-03T10:00:00.000", tRun.mapItems[8][0].szStartTime);
    // An item left as the recorder gave it has no mark and a flag of 0 even on a July day, so bDst
    // alone does not tell whether a time lies in summer time.
    EXPECT_EQ(0u, tRun.mapItems[8][0].bDst);
    EXPECT_EQ(3600000u, tRun.mapItems[8][0].dwDuration);

    // In winter no mark; only the end is cut.
    const uint32_t dwWinter = DateSec("2023-12-04 10:00 CET");
    SetSynthetic({Synthetic(8, 1, dwWinter, 3600)});
    tRun = Run(tThread, {Cond(8, "2023-12-04T09:00:00", "2023-12-04T10:45:00")}, true);
    ASSERT_EQ(1, tRun.mapItems[8].size());
    EXPECT_STREQ("2023-12-04T10:00:00.000", tRun.mapItems[8][0].szStartTime);
    EXPECT_EQ(0u, tRun.mapItems[8][0].bDst);
    // 10:00 to the searched end at 10:45 is 45 minutes, or 2700 s. The searched start at 09:00
    // lies before the recording and changes nothing.
    EXPECT_EQ(2700000u, tRun.mapItems[8][0].dwDuration);
}

// Summer time ends on 29 October 2023 at 01:00 UTC (03:00 CEST back to 02:00
// CET) and begins on 26 March at 01:00 UTC (02:00 CET on to 03:00 CEST).
TEST_F(QueryThreadsTest, RecordingsAcrossASummerTimeChangeAreSplit)
{
    // Both changes are given in UTC, where they are single moments; as local text 02:00 on 29
    // October would be ambiguous.
    const uint32_t dwEnd = DateSec("2023-10-29 01:00 UTC");
    const uint32_t dwBegin = DateSec("2023-03-26 01:00 UTC");
    // A recording that contains the change becomes two items, the first a second shorter so that
    // it ends before the second begins. From 02:40 CEST over 2400 s: 1200 - 1 = 1199 s, then 1200
    // s from 02:00 CET. Starting one second before the change leaves 1 - 1 = 0 s for the first
    // part, which is dropped, and 599 s for the second.
    const struct {
        const char *szName;
        uint32_t dwStart;
        int nDuration;
        const char *szFrom, *szTo;
        // The texts show where a start comes from: a second part begins at the change and is
        // written without milliseconds, while an untouched item keeps the recorder's ".000".
        std::vector<std::tuple<std::string, uint32_t, uint32_t>> vecItems;  // start, bDst, duration ms
    } atCases[] = {
        {"across the end", dwEnd - 1200, 2400, "2023-10-29T00:00:00", "2023-10-29T23:59:59",
         {{"2023-10-29T02:40:00.000 DST", 1, 1199000}, {"2023-10-29T02:00:00", 0, 1200000}}},
        {"one second before the end", dwEnd - 1, 600, "2023-10-29T00:00:00", "2023-10-29T23:59:59",
         {{"2023-10-29T02:00:00", 0, 599000}}},
        {"after the end", dwEnd + 600, 600, "2023-10-29T00:00:00", "2023-10-29T23:59:59",
         {{"2023-10-29T02:10:00.000", 0, 600000}}},
        {"across the start", dwBegin - 1800, 3600, "2023-03-26T00:00:00", "2023-03-26T23:59:59",
         {{"2023-03-26T01:30:00.000", 0, 1799000}, {"2023-03-26T03:00:00 DST", 1, 1800000}}},
    };
    CQueryRecThread tThread(nullptr, true);
    for (const auto &t : atCases) {
        SCOPED_TRACE(t.szName);
        SetSynthetic({Synthetic(9, 1, t.dwStart, t.nDuration)});
        // Clipping is off here, so the split does not depend on it.
        const TRunResult<TNetChnRecItem> tRun = Run(tThread, {Cond(9, t.szFrom, t.szTo)});
        // Collected as tuples so that one comparison covers the number of parts, their order and
        // all three values.
        std::vector<std::tuple<std::string, uint32_t, uint32_t>> vecGot;
        for (const TNetChnRecItem &tItem : tRun.mapItems[9]) {
            vecGot.emplace_back(tItem.szStartTime, tItem.bDst, tItem.dwDuration);
        }
        EXPECT_EQ(t.vecItems, vecGot);
    }
}

// A camera gives its recordings in its own clock's texts and has no summer-time rule to ask
// for: a camera session asks for none and leaves recordings across both changes whole.
TEST_F(QueryThreadsTest, ACameraSessionHasNoSummerTimeSplit)
{
    // SetUp logged in to a recorder. The session is closed before the device kind changes, so the
    // login below meets the device as a camera.
    ASSERT_TRUE(ClientLogout(m_dwHandle));
    // If an assertion below fails before the new login, TearDown must not log out the old handle a
    // second time.
    m_dwHandle = 0;
    auto Rec = [](const char *szBegin, const char *szEnd, const char *szId) {
        return nlohmann::json{{"begintime", szBegin}, {"endtime", szEnd}, {"rectype", "timer"}, {"id", szId}};
    };
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}},
                                  {"camera", {{"recordings", {Rec("2023-03-26T01:30:00", "2023-03-26T04:30:00", "5"),
                                                              Rec("2023-10-29T01:30:00", "2023-10-29T04:30:00", "6")}}}}}));
    ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwHandle));
    // Without this check the rest could pass or fail for the wrong reason, by searching as in a
    // recorder session.
    ASSERT_TRUE(CDataMgr::GetInstance()->IsCameraSession());
    // From here the log holds only the searches, so the request counts at the end speak for them
    // and not for the login.
    ASSERT_TRUE(s_pRec->ClearLog());
    CQueryRecThread tThread(nullptr, true);
    for (const char *szDay : {"2023-03-26", "2023-10-29"}) {
        SCOPED_TRACE(szDay);
        const std::string strDay(szDay);
        const TRunResult<TNetChnRecItem> tRun =
            Run(tThread, {Cond(1, (strDay + "T00:00:00").c_str(), (strDay + "T23:59:59").c_str())});
        EXPECT_EQ(QStringList({"Chn 1", "IsDone"}), tRun.listEvents);
        ASSERT_EQ(1, tRun.mapItems[1].size());
        const TNetChnRecItem &tItem = tRun.mapItems[1][0];
        EXPECT_EQ(strDay + "T01:30:00", tItem.szStartTime);
        EXPECT_EQ(0u, tItem.bDst);
        // Three hours, the plain difference of the texts 01:30 and 04:30. Counted by Berlin's
        // summer-time rule it would be two hours in March and four in October.
        EXPECT_EQ(10800000u, tItem.dwDuration);
    }
    EXPECT_EQ(2u, s_pRec->Requests("/vxsapi/rec/1/preparegetrecdata").size());
    EXPECT_TRUE(s_pRec->Requests("/nvrcgi/system/GetSummerInfo").empty());
}

TEST_F(QueryThreadsTest, ASearchFromTheRepeatedHourMeansItsFirstPass)
{
    CQueryRecThread tThread(nullptr, true);
    const TRunResult<TNetChnRecItem> tRun = Run(tThread, {Cond(1, "2023-10-29T02:10:00", "2023-10-29T23:59:59"),
                                          Cond(2, "2023-10-29T02:10:00", "2023-10-29T23:59:59")});
    EXPECT_EQ(QStringList({"Chn 1", "Chn 2", "IsDone"}), tRun.listEvents);
    // 02:10 occurs twice that night, and the mark names the first pass. Read as the second pass,
    // the start would be 01:10 UTC, 40 minutes after the recording of 02:30 CEST began.
    EXPECT_EQ(std::vector<std::string>(2, "2023-10-29T02:10:00.000 DST"), Logged(*s_pRec, kCreatePath, "StartTime"));
    // Both catalogue recordings of that night start at 02:30, the first in summer time.
    ASSERT_EQ(2, tRun.mapItems[1].size());
    // The two starts have the same clock time and lie an hour apart, so comparing seconds is what
    // tells them from each other and proves their order.
    EXPECT_EQ(DateSec("2023-10-29 02:30 CEST"),
              CSummerTimeMgr::GetInstance()->TimeStrToSec(tRun.mapItems[1][0].szStartTime));
    EXPECT_EQ(DateSec("2023-10-29 02:30 CET"),
              CSummerTimeMgr::GetInstance()->TimeStrToSec(tRun.mapItems[1][1].szStartTime));

    // An hour later the texts are plain.
    ASSERT_TRUE(s_pRec->ClearLog());
    // The findings do not matter here, only the text sent.
    Run(tThread, {Cond(1, "2023-10-29T03:10:00", "2023-10-29T23:59:59")});
    // Outside the repeated hour the text goes out as the condition gave it, without milliseconds
    // or mark.
    EXPECT_EQ(std::vector<std::string>({"2023-10-29T03:10:00"}), Logged(*s_pRec, kCreatePath, "StartTime"));
}

TEST_F(QueryThreadsTest, FailedChannelsAreLeftOut)
{
    const QVector<TNetQueryRecCond> vecCond = {Cond(1, "2023-07-01T00:00:00", "2023-07-31T23:59:59"),
                                               Cond(2, "2023-07-01T00:00:00", "2023-07-31T23:59:59")};
    CQueryRecThread tThread(nullptr, true);
    // The user may not search channel 1: no task to destroy.
    ASSERT_GT(s_pRec->Misbehave(kCreatePath, "statuscode", {{"code", 206}, {"times", 1}}), 0);
    TRunResult<TNetChnRecItem> tRun = Run(tThread, vecCond);
    EXPECT_EQ(QStringList({"Chn 2", "IsDone"}), tRun.listEvents);
    // The refusal applies to one request only, so channel 2 is answered normally; one channel's
    // failure does not end the run.
    EXPECT_EQ(2, tRun.mapItems[2].size());
    // Both channels asked for a task, but only channel 2 got one, so only one is destroyed.
    EXPECT_EQ(2u, s_pRec->Requests(kCreatePath).size());
    EXPECT_EQ(1u, s_pRec->Requests(kDestroyPath).size());

    // A page fails: that channel's findings are dropped, its task destroyed.
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_GT(s_pRec->Misbehave(kPagePath, "statuscode", {{"code", 201}, {"times", 1}}), 0);
    tRun = Run(tThread, vecCond);
    EXPECT_EQ(QStringList({"Chn 2", "IsDone"}), tRun.listEvents);
    // Here channel 1 had its task before the page failed, so there are two to destroy. A task left
    // behind would stay with the recorder.
    EXPECT_EQ(2u, s_pRec->Requests(kDestroyPath).size());
}

TEST_F(QueryThreadsTest, EmptyUnfinishedPagesAreAskedCalmlyAndGivenUp)
{
    // Stands in for a search that never gets anywhere: each page is a valid answer, holds nothing
    // and says the search is not finished. Without a bound the thread would ask for ever.
    ASSERT_TRUE(s_pRec->AddAnswer(
        {{"method", "POST"},
         {"path", kPagePath},
         {"auth", "session"},
         {"body", "<GetQueryResultResp><IsFinished>false</IsFinished><TotalNum>0</TotalNum><RealNum>0</RealNum>"
                  "<RecList num=\"0\"></RecList></GetQueryResultResp>"}}));
    const QVector<TNetQueryRecCond> vecCond = {Cond(1, "2023-07-01T00:00:00", "2023-07-31T23:59:59")};

    // A clock that moves 25 s a page: the default bound of a minute gives up
    // at the third empty page.
    uint32_t dwNow = 0;
    CQueryRecThread tThread(nullptr, true);
    // Each look at this clock moves it on by 25 s, so the test needs no real minute. Two steps
    // make 50 s, still within the bound; the third makes 75 s. dwNow is captured by reference and
    // is declared before the thread, so it outlives it.
    tThread.SetStallBound(CQueryThreadBase::STALL_BOUND_MS, [&dwNow] { return dwNow += 25000; });
    TRunResult<TNetChnRecItem> tRun = Run(tThread, vecCond);
    // A channel given up is not reported, not even as empty; the owner only learns of the end.
    EXPECT_EQ(QStringList({"IsDone"}), tRun.listEvents);
    EXPECT_EQ(3u, s_pRec->Requests(kPagePath).size());
    EXPECT_EQ(1u, s_pRec->Requests(kDestroyPath).size());

    // The real clock and a bound of a second: a pause between the pages.
    ASSERT_TRUE(s_pRec->ClearLog());
    // Setting the bound without a clock also replaces the made-up one from above.
    tThread.SetStallBound(1000);
    tRun = Run(tThread, vecCond);
    EXPECT_EQ(QStringList({"IsDone"}), tRun.listEvents);
    const size_t nPages = s_pRec->Requests(kPagePath).size();
    // At least two pages show that an empty answer is asked again. The upper limit shows that the
    // thread pauses in between; asking without a pause would send far more in a second.
    EXPECT_GE(nPages, 2u);
    EXPECT_LE(nPages, 7u);
}

TEST_F(QueryThreadsTest, TheStopFlag)
{
    const QVector<TNetQueryRecCond> vecCond = {Cond(1, "2023-07-01T00:00:00", "2023-07-31T23:59:59"),
                                               Cond(2, "2023-07-01T00:00:00", "2023-07-31T23:59:59")};
    CQueryRecThread tThread(nullptr, true);
    // Seen before a channel: no search at all, only the end.
    TRunResult<TNetChnRecItem> tRun;
    {
        // Connected by hand because the flag has to be set between SetQueryCond and start, and Run
        // does both in one go. The sink ends with the block, so these connections do not reach the
        // run below.
        QObject tSink;
        QStringList listEvents;
        QObject::connect(&tThread, &CQueryRecThread::SignalIsDone, &tSink, [&] { listEvents << "IsDone"; });
        QObject::connect(&tThread, &CQueryRecThread::SignalAddChnRec, &tSink, [&] { listEvents << "Chn"; });
        tThread.SetQueryCond(vecCond, false);
        // Set before the start, so the thread finds it before its first channel. It does not
        // outlast this run: the same object has to search again further down.
        tThread.m_bStop = true;
        tThread.start();
        ASSERT_TRUE(tThread.wait(60000));
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(QStringList({"IsDone"}), listEvents);
        EXPECT_TRUE(s_pRec->Requests(kCreatePath).empty());
    }

    // Seen before a page: the channel is abandoned (not emitted), its task
    // destroyed, the next channel not begun.
    ASSERT_TRUE(s_pRec->AddAnswer(
        {{"method", "POST"},
         {"path", kPagePath},
         {"auth", "session"},
         {"body", "<GetQueryResultResp><IsFinished>false</IsFinished><TotalNum>0</TotalNum><RealNum>0</RealNum>"
                  "<RecList num=\"0\"></RecList></GetQueryResultResp>"}}));
    tRun = Run(tThread, vecCond, false, [&] {
        // The second page request proves that the thread is in its page loop, so the stop falls
        // between pages and not before the channel. An empty return means that no such request
        // came within 30 s.
        EXPECT_FALSE(s_pRec->WaitForRequests(2, kPagePath, 30000).empty());
        tThread.Stop();
    });
    EXPECT_EQ(QStringList({"IsDone"}), tRun.listEvents);
    // Channel 2 would have had its own create request; the stop ends the whole list, not just the
    // current channel.
    EXPECT_EQ(Numbers({1}), Logged(*s_pRec, kCreatePath, "NvrChnID"));
    EXPECT_EQ(1u, s_pRec->Requests(kDestroyPath).size());
}

// What the thread delivers for a catalogue day equals the recorder's own
// list, read from its state: count, starts, durations and kinds.
TEST_F(QueryThreadsTest, DeliversTheRecordersCatalogueDay)
{
    // Local midnight in UTC seconds. Of the recordings below, 31, 32 and 34 belong to the expected
    // day: 33 is on another channel, and 35 starts 90000 s after midnight, which is 01:00 on the
    // next day.
    const uint32_t dwDayStart = DateSec("2023-08-09 00:00 CEST");
    const auto Rec = [](int nId, int nChn, uint32_t dwStart, int nDuration, const char *szKind) {
        return nlohmann::json{{"id", nId},          {"chn", nChn},     {"start", dwStart},
                              {"duration", nDuration}, {"kind", szKind}, {"locked", false}};
    };
    ASSERT_TRUE(s_pRec->SetState(
        {{"record",
          {{"recordings", std::vector<nlohmann::json>{Rec(31, 3, dwDayStart + 3600, 4, "timer"),
                                                      Rec(32, 3, dwDayStart + 7200, 6, "motive"),
                                                      Rec(33, 4, dwDayStart + 7300, 5, "manual"),
                                                      Rec(34, 3, dwDayStart + 80000, 5, "usrdef_3"),
                                                      Rec(35, 3, dwDayStart + 90000, 5, "manual")}}}}}));
    // The expected list is taken from what the recorder holds, not from the literals above.
    const nlohmann::json tState = s_pRec->GetState();
    ASSERT_TRUE(tState.contains("record") && tState["record"].contains("recordings")) << tState.dump();
    struct TKind {
        const char *szWord;
        // The built-in kinds come as an event value with nUsrDef 0. A user-defined kind comes the
        // other way round, as event 0 with its number, so "usrdef_3" gives 0 and 3.
        uint32_t dwEvent;
        int nUsrDef;
    };
    const TKind atKinds[] = {{"timer", NET_RECEVENT_TIMER, 0},
                             {"motive", NET_RECEVENT_MOTIVE, 0},
                             {"manual", NET_RECEVENT_MANUAL, 0},
                             {"usrdef_3", 0, 3}};
    std::vector<nlohmann::json> vecDay;
    for (const nlohmann::json &tRec : tState["record"]["recordings"]) {
        const uint32_t dwStart = tRec["start"].get<uint32_t>();
        // A day of 86400 s holds because no summer-time change falls on 9 August; on a change day
        // the limits would be an hour off.
        if (tRec["chn"] == 3 && dwStart >= dwDayStart && dwStart < dwDayStart + 86400) {
            vecDay.push_back(tRec);
        }
    }
    // Two empty lists would be equal, and the test would pass without having compared anything.
    ASSERT_FALSE(vecDay.empty());

    CQueryRecThread tThread(nullptr, true);
    const TRunResult<TNetChnRecItem> tRun = Run(tThread, {Cond(3, "2023-08-09T00:00:00", "2023-08-09T23:59:59")});
    const QVector<TNetChnRecItem> &vec = tRun.mapItems[3];
    // Asserted, because the loop below uses one index for both lists. It also relies on the thread
    // delivering in the order of the recorder's list.
    ASSERT_EQ(vecDay.size(), static_cast<size_t>(vec.size()));
    for (size_t i = 0; i < vecDay.size(); i++) {
        SCOPED_TRACE(vecDay[i].dump());
        EXPECT_EQ(vecDay[i]["start"].get<uint32_t>(), CSummerTimeMgr::GetInstance()->TimeStrToSec(vec[i].szStartTime));
        // The served file's length, within a frame of the catalogue's.
        EXPECT_NEAR(vecDay[i]["duration"].get<double>() * 1000, vec[i].dwDuration, 40);
        const std::string strKind = vecDay[i]["kind"];
        const TKind *ptKind = nullptr;
        for (const TKind &tKind : atKinds) {
            if (strKind == tKind.szWord) {
                ptKind = &tKind;
            }
        }
        // A kind without a row in atKinds stops here with its name, before the pointer is used.
        ASSERT_NE(nullptr, ptKind) << strKind;
        EXPECT_EQ(ptKind->dwEvent, vec[i].dwEventType);
        EXPECT_EQ(ptKind->nUsrDef, vec[i].nUsrDefEvent);
    }
}

TEST_F(QueryThreadsTest, TagsPageFromZeroAndStopAtTheLimit)
{
    const QVector<TNetQueryRecTagCond> vecCond = {TagCond(1, "2023-07-01T00:00:00", "2023-07-31T23:59:59"),
                                                  TagCond(2, "2023-07-01T00:00:00", "2023-07-31T23:59:59")};
    std::vector<nlohmann::json> vecTags = Tags(1, 450);
    ASSERT_TRUE(s_pRec->SetState({{"rectag", {{"tags", vecTags}}}}));
    CQueryRecTagThread tThread(nullptr);
    TRunResult<TNetRecTagInfo> tRun = RunTags(tThread, vecCond);
    // Channel 2 has no tags: it still comes, empty.
    EXPECT_EQ(QStringList({"Chn 1", "Chn 2", "IsDone"}), tRun.listEvents);
    // Tag pages count from 0, not from 1 as recordings and pictures do. 450 tags take pages at 0,
    // 200 and 400; the last 0 is the single page of channel 2.
    EXPECT_EQ(Numbers({0, 200, 400, 0}), Logged(*s_pRec, kTagPagePath, "BegIndex"));
    EXPECT_EQ(std::vector<std::string>(4, "200"), Logged(*s_pRec, kTagPagePath, "NeedNum"));
    ASSERT_EQ(450, tRun.mapItems[1].size());
    EXPECT_STREQ("tag 449", tRun.mapItems[1].last().szName);
    EXPECT_TRUE(tRun.mapItems[2].isEmpty());
    EXPECT_EQ(2u, s_pRec->Requests(kTagDestroyPath).size());

    // The limit always holds: 3700 on channel 1 and 400 on channel 2 end at
    // the 4000th; channel 3 is not searched.
    vecTags = Tags(1, 3700);
    // The names start at "tag 0" again for channel 2, so "tag 299" below is the 300th of that
    // channel.
    for (const nlohmann::json &tTag : Tags(2, 400)) {
        vecTags.push_back(tTag);
    }
    ASSERT_TRUE(s_pRec->SetState({{"rectag", {{"tags", vecTags}}}}));
    ASSERT_TRUE(s_pRec->ClearLog());
    tRun = RunTags(tThread, {vecCond[0], vecCond[1], TagCond(3, "2023-07-01T00:00:00", "2023-07-31T23:59:59")});
    EXPECT_EQ(QStringList({"Chn 1", "Chn 2", "MaxNum", "IsDone"}), tRun.listEvents);
    EXPECT_EQ(3700, tRun.mapItems[1].size());
    // 4000 less the 3700 of channel 1. The rest of the page that passes the limit is dropped.
    ASSERT_EQ(300, tRun.mapItems[2].size());
    EXPECT_STREQ("tag 299", tRun.mapItems[2].last().szName);
    EXPECT_EQ(Numbers({1, 2}), Logged(*s_pRec, kTagCreatePath, "NvrChnID"));
}

TEST_F(QueryThreadsTest, TagSearchStillFillingIsWaitedForCalmly)
{
    const QVector<TNetQueryRecTagCond> vecCond = {TagCond(1, "2023-07-01T00:00:00", "2023-07-31T23:59:59")};
    // The recorder reports nothing for 1.5 s: a few calm requests, then the tags.
    ASSERT_TRUE(s_pRec->SetState({{"rectag", {{"tags", Tags(1, 5)}, {"fill_ms", 1500}}}}));
    CQueryRecTagThread tThread(nullptr);
    TRunResult<TNetRecTagInfo> tRun = RunTags(tThread, vecCond);
    EXPECT_EQ(QStringList({"Chn 1", "IsDone"}), tRun.listEvents);
    EXPECT_EQ(5, tRun.mapItems[1].size());
    const size_t nPages = s_pRec->Requests(kTagPagePath).size();
    // At least three requests show that empty pages were asked again while the search was filling,
    // and the upper limit that the thread paused between them.
    EXPECT_GE(nPages, 3u);
    EXPECT_LE(nPages, 10u);

    // A search that never fills is given up at the bound (a clock of 25 s a look).
    ASSERT_TRUE(s_pRec->SetState({{"rectag", {{"fill_ms", 3600000}}}}));
    ASSERT_TRUE(s_pRec->ClearLog());
    uint32_t dwNow = 0;
    tThread.SetStallBound(CQueryThreadBase::STALL_BOUND_MS, [&dwNow] { return dwNow += 25000; });
    tRun = RunTags(tThread, vecCond);
    EXPECT_EQ(QStringList({"IsDone"}), tRun.listEvents);
    // The same count as in the record search: with 25 s a look, the bound of a minute is passed at
    // the third empty page.
    EXPECT_EQ(3u, s_pRec->Requests(kTagPagePath).size());
    EXPECT_EQ(1u, s_pRec->Requests(kTagDestroyPath).size());

    // A stop seen before a channel ends the run without a signal; seen
    // before a page, the channel is abandoned and the end still comes.
    tThread.SetQueryCond(vecCond);
    // Set after the conditions, and RunThread is called directly below, because RunTags would set
    // the conditions anew after the flag.
    tThread.m_bStop = true;
    ASSERT_TRUE(s_pRec->ClearLog());
    tRun = RunThread<CQueryRecTagThread, TNetRecTagInfo>(tThread, {});
    // The tag thread differs from the record thread here, which sends "IsDone" even when it is
    // stopped before its first channel. An owner that stops a tag search cannot wait for that
    // signal.
    EXPECT_TRUE(tRun.listEvents.isEmpty());
    EXPECT_TRUE(s_pRec->Requests(kTagCreatePath).empty());
    // Back to the real clock. With the made-up one the next run could end by the bound at its
    // third page instead of by the stop it is meant to show.
    tThread.SetStallBound(CQueryThreadBase::STALL_BOUND_MS);
    tRun = RunTags(tThread, vecCond, [&] {
        EXPECT_FALSE(s_pRec->WaitForRequests(2, kTagPagePath, 30000).empty());
        tThread.Stop();
    });
    EXPECT_EQ(QStringList({"IsDone"}), tRun.listEvents);
    // The run stopped before its channel created no task, so the one destroyed belongs to the run
    // stopped between pages.
    EXPECT_EQ(1u, s_pRec->Requests(kTagDestroyPath).size());
}

TEST_F(QueryThreadsTest, PicturesPageByTheAskedCountUpToTheLimit)
{
    CQueryPicThread tThread(nullptr);
    // No pictures: nothing for the channel, and no pictures at all for a negative one.
    TRunResult<TNetSnapPicInfo> tRun = RunPics(tThread, {PicCond(-1), PicCond(3)});
    // A channel without pictures is not reported, whereas the record and tag threads deliver an
    // empty list for such a channel.
    EXPECT_EQ(QStringList({"IsDone"}), tRun.listEvents);
    EXPECT_EQ(Numbers({3}), Logged(*s_pRec, kPicPath, "NvrChnID"));

    ASSERT_TRUE(s_pRec->SetState({{"snappic", {{"synthetic", std::vector<nlohmann::json>{Pictures(5, 700)}}}}}));
    ASSERT_TRUE(s_pRec->ClearLog());
    tRun = RunPics(tThread, {PicCond(5, 200)});
    EXPECT_EQ(QStringList({"Chn 5", "IsDone"}), tRun.listEvents);
    // The page size is the condition's own 200. 700 pictures take four pages, the last of them
    // with 100.
    EXPECT_EQ(Numbers({1, 201, 401, 601}), Logged(*s_pRec, kPicPath, "Begin"));
    ASSERT_EQ(700, tRun.mapItems[5].size());
    EXPECT_STREQ("/snap/pic-1000699-ch5.jpg", tRun.mapItems[5].last().szUri);

    // The limit always holds: channel 6 is not searched.
    ASSERT_TRUE(s_pRec->SetState(
        {{"snappic", {{"synthetic", std::vector<nlohmann::json>{Pictures(5, 3900), Pictures(6, 10), Pictures(7, 300)}}}}}));
    ASSERT_TRUE(s_pRec->ClearLog());
    // Channel 6 comes last in the list although its number is lower than 7, so it is its place in
    // the list that leaves it out.
    tRun = RunPics(tThread, {PicCond(5, 200), PicCond(7, 200), PicCond(6, 200)});
    EXPECT_EQ(QStringList({"Chn 5", "Chn 7", "MaxNum", "IsDone"}), tRun.listEvents);
    EXPECT_EQ(3900, tRun.mapItems[5].size());
    // 3900 of channel 5 leave room for 100 up to the limit of 4000, although channel 7 has 300.
    EXPECT_EQ(100, tRun.mapItems[7].size());
    const std::vector<std::string> vecChns = Logged(*s_pRec, kPicPath, "NvrChnID");
    // Only the absence of channel 6 is checked, not the number of pages the other two took.
    EXPECT_EQ(vecChns.end(), std::find(vecChns.begin(), vecChns.end(), "6"));
}

TEST_F(QueryThreadsTest, PictureAnswersTooLongAreAskedForFewer)
{
    CQueryPicThread tThread(nullptr);
    // Filler that lets 50 pictures fit the answer buffer but not 100.
    ASSERT_TRUE(s_pRec->SetState(
        {{"snappic", {{"synthetic", std::vector<nlohmann::json>{Pictures(5, 120)}}, {"pad", 400}}}}));
    TRunResult<TNetSnapPicInfo> tRun = RunPics(tThread, {PicCond(5)});
    EXPECT_EQ(QStringList({"Chn 5", "IsDone"}), tRun.listEvents);
    // Each answer that does not fit is asked again for 50 fewer, from 300 down to 50, the first
    // count that fits. The smaller count is then kept for the following pages and not raised
    // again.
    EXPECT_EQ(Numbers({300, 250, 200, 150, 100, 50, 50, 50}), Logged(*s_pRec, kPicPath, "NeedNum"));
    // The start stays at 1 while the count shrinks, since nothing has been received yet. It then
    // moves by the 50 pictures each page brought; the page from 101 brings the last 20.
    EXPECT_EQ(Numbers({1, 1, 1, 1, 1, 1, 51, 101}), Logged(*s_pRec, kPicPath, "Begin"));
    EXPECT_EQ(120, tRun.mapItems[5].size());

    // Not even one fits: given up before asking for none.
    ASSERT_TRUE(s_pRec->SetState({{"snappic", {{"pad", 42000}}}}));
    ASSERT_TRUE(s_pRec->ClearLog());
    tRun = RunPics(tThread, {PicCond(5)});
    EXPECT_EQ(QStringList({"IsDone"}), tRun.listEvents);
    // The next step down would be 50 - 50 = 0, so the channel ends after six requests, and without
    // a signal of its own.
    EXPECT_EQ(Numbers({300, 250, 200, 150, 100, 50}), Logged(*s_pRec, kPicPath, "NeedNum"));
}

// A picture search stopped between pages ends at once, without any signal.
TEST_F(QueryThreadsTest, PictureSearchStoppedBetweenPagesEndsSilently)
{
    // The answer claims nine pictures, hands out none and is not finished, so the thread keeps
    // asking for pages until it is stopped.
    ASSERT_TRUE(s_pRec->AddAnswer({{"method", "POST"},
                                   {"path", kPicPath},
                                   {"auth", "session"},
                                   {"body", "<ImageQueryResp><IsFinished>false</IsFinished><TotalNum>9</TotalNum>"
                                            "<ImgList num=\"0\"></ImgList></ImageQueryResp>"}}));
    CQueryPicThread tThread(nullptr);
    const TRunResult<TNetSnapPicInfo> tRun = RunPics(tThread, {PicCond(1), PicCond(2)}, [&] {
        // Waiting for the second request puts the stop between two pages of channel 1.
        EXPECT_FALSE(s_pRec->WaitForRequests(2, kPicPath, 30000).empty());
        tThread.Stop();
    });
    // Not even "IsDone" arrives, unlike a record or tag search stopped between pages. An owner has
    // to wait for the thread itself.
    EXPECT_TRUE(tRun.listEvents.isEmpty());
    // Channel 2 is never begun.
    for (const std::string &strChn : Logged(*s_pRec, kPicPath, "NvrChnID")) {
        // How many pages were asked before the stop depends on timing, so each logged channel is
        // checked and not their number.
        EXPECT_EQ("1", strChn);
    }
}

}  // namespace
