// The summer-time keeper against the demo recorder, on a computer in
// Europe/Berlin (the test's TZ): the recorder's default rule ends summer time
// on the last Sunday of October at 03:00 with 60 minutes, so 02:00-03:00 of
// 29 October 2023 comes twice. Expected seconds come from GNU date.
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <thread>

#include <QCoreApplication>
#include <QDate>
#include <gtest/gtest.h>

#include "clientrecsimsuite.h"
#include "localtimetext.h"
#include "summertimemgr.h"

namespace {

const char kSummerPath[] = "/nvrcgi/system/GetSummerInfo";

// Seconds of a time as GNU date reads it.
uint32_t DateSec(const char *szDate)
{
    QString strOut;
    EXPECT_EQ(0, RunCommand(QString("date -d '%1' +%s").arg(szDate), &strOut)) << szDate;
    return strOut.trimmed().toUInt();
}

size_t SummerRequests(const CRecSim &tRec)
{
    return tRec.Requests(kSummerPath).size();
}

class SummerTimeTest : public CClientRecSimSuite<> {
protected:
    static void SetUpTestSuite()
    {
        CClientRecSimSuite::SetUpTestSuite();
        s_pMgr = CSummerTimeMgr::GetInstance();
    }

    void SetUp() override
    {
        ASSERT_TRUE(RecorderReady());
        // The login forgets what the previous case fetched.
        ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwHandle));
        ASSERT_EQ(0u, s_pMgr->GetSummerEndTime(2023));
    }

    void TearDown() override
    {
        if (m_dwHandle != 0) {
            EXPECT_TRUE(ClientLogout(m_dwHandle)) << "no lost-session notice after the logout";
        }
    }

    static inline CSummerTimeMgr *s_pMgr = nullptr;
    uint32_t m_dwHandle = 0;
};

// 29 October 2023: summer time ends at 01:00 UTC (03:00 CEST becomes 02:00 CET).
const uint32_t kEnd2023 = 1698541200;
// 26 March 2023: it begins at 01:00 UTC (02:00 CET becomes 03:00 CEST).
const uint32_t kBegin2023 = 1679792400;

TEST_F(SummerTimeTest, RecorderPeriodIsTheOneGnuDateKnows)
{
    s_pMgr->UpdateSummerInfo(2023);
    EXPECT_EQ(DateSec("2023-10-29 03:00 +0200"), s_pMgr->GetSummerEndTime(2023));
    EXPECT_EQ(DateSec("2023-03-26 02:00 +0100"), s_pMgr->GetSummerStartTime(2023));
    EXPECT_EQ(kEnd2023, s_pMgr->GetSummerEndTime(2023));
    EXPECT_EQ(kBegin2023, s_pMgr->GetSummerStartTime(2023));
    EXPECT_EQ(0u, s_pMgr->GetSummerEndTime(2024));
}

TEST_F(SummerTimeTest, TextsToSeconds)
{
    s_pMgr->UpdateSummerInfo(2023);
    const struct {
        const char *szText;
        const char *szDate;  // GNU date's reading of the expected instant; null: 0
    } atCases[] = {
        // The repeated hour: the later pass, or the earlier with the mark.
        {"2023-10-29T02:30:00", "2023-10-29 02:30 CET"},
        {"2023-10-29T02:30:00.000 DST", "2023-10-29 02:30 CEST"},
        {"2023-10-29T02:30:00 DST", "2023-10-29 02:30 CEST"},
        {"2023-10-29T02:00:00.000 DST", "2023-10-29 02:00 CEST"},
        {"2023-10-29T02:59:59.999 DST", "2023-10-29 02:59:59 CEST"},
        // A mark outside the repeated hour changes nothing.
        {"2023-10-29T01:30:00.000 DST", "2023-10-29 01:30 CEST"},
        {"2023-10-29T03:00:00.000 DST", "2023-10-29 03:00 CET"},
        {"2023-07-01T10:20:30.123", "2023-07-01 10:20:30 CEST"},
        {"2023-12-24T18:00:00", "2023-12-24 18:00 CET"},
        // The skipped hour is read with the offset before the change.
        {"2023-03-26T02:30:00", "2023-03-26 02:30 +0100"},
        // A year whose period is not known is read as plain local time.
        {"2022-10-30T02:30:00.000 DST", "2022-10-30 02:30 CET"},
        {"", nullptr},
        {"2023-10-29 02:30:00", nullptr},
        {"2023-02-29T10:00:00", nullptr},
        {"2023-10-29T02:30:00Z", nullptr},
    };
    for (const auto &t : atCases) {
        const uint32_t dwExpected = t.szDate != nullptr ? DateSec(t.szDate) : 0;
        EXPECT_EQ(dwExpected, s_pMgr->TimeStrToSec(t.szText)) << t.szText;
    }
    EXPECT_EQ(0u, s_pMgr->TimeStrToSec(nullptr));
    EXPECT_EQ(kEnd2023 + 1800, LocalTimeTextToSec("2023-10-29T02:30:00"));
}

TEST_F(SummerTimeTest, LastSummerHourAndRepeatHourBoundaries)
{
    EXPECT_FALSE(s_pMgr->IsInLastSummerHour(2023, kEnd2023 - 1));
    EXPECT_FALSE(s_pMgr->IsInRepeatHour("2023-10-29T02:30:00"));
    s_pMgr->UpdateSummerInfo(2023);
    const struct {
        uint32_t dwTime;
        bool bLastHour;
    } atLast[] = {
        {kEnd2023 - 3601, false}, {kEnd2023 - 3600, true}, {kEnd2023 - 3599, true},
        {kEnd2023 - 1, true},     {kEnd2023, false},       {kEnd2023 + 1, false},
    };
    for (const auto &t : atLast) {
        EXPECT_EQ(t.bLastHour, s_pMgr->IsInLastSummerHour(2023, t.dwTime)) << (int64_t)t.dwTime - kEnd2023;
    }
    EXPECT_FALSE(s_pMgr->IsInLastSummerHour(2024, kEnd2023 - 1));

    const struct {
        const char *szText;
        bool bRepeat;
    } atRepeat[] = {
        {"2023-10-29T01:59:59", false},  // the last second of summer time
        {"2023-10-29T02:00:00", true},   {"2023-10-29T02:00:01", true},
        {"2023-10-29T02:30:00.000 DST", true},  // the mark is not part of the reading
        {"2023-10-29T02:59:59", true},   {"2023-10-29T03:00:00", false},
        {"2023-10-29T03:00:01", false},  {"2024-10-27T02:30:00", false},
        {"not a time", false},
    };
    for (const auto &t : atRepeat) {
        EXPECT_EQ(t.bRepeat, s_pMgr->IsInRepeatHour(t.szText)) << t.szText;
    }
    EXPECT_FALSE(s_pMgr->IsInRepeatHour(nullptr));
}

TEST_F(SummerTimeTest, SpansAcrossTheStartOrTheEnd)
{
    int nFlag = -1;
    EXPECT_FALSE(s_pMgr->CheckSummerSpan("2023-03-26T01:30:00", kBegin2023 - 1800, 3600, true, &nFlag));
    s_pMgr->UpdateSummerInfo(2023);
    const struct {
        const char *szName;
        const char *szTime;
        uint32_t dwStart, dwLen;
        bool bCheckEnd;
        bool bResult;
        int nFlag;
    } atCases[] = {
        {"across the start", "2023-03-26T01:30:00", kBegin2023 - 1800, 3600, false, true, 1},
        {"up to the start", "2023-03-26T01:30:00", kBegin2023 - 1800, 1800, true, false, -1},
        {"across the end", "2023-10-29T02:30:00.000 DST", kEnd2023 - 1800, 3600, true, true, 0},
        {"end not asked", "2023-10-29T02:30:00.000 DST", kEnd2023 - 1800, 3600, false, false, -1},
        {"up to the end", "2023-10-29T02:30:00.000 DST", kEnd2023 - 1800, 1800, true, false, -1},
        {"starts at the end", "2023-10-29T02:00:00.000 DST", kEnd2023, 3600, true, false, -1},
        {"after the end", "2023-10-29T03:30:00", kEnd2023 + 9000, 3600, true, false, -1},
        {"unknown year", "2024-03-31T01:30:00", 1711844000, 3600, true, false, -1},
    };
    for (const auto &t : atCases) {
        nFlag = -1;
        EXPECT_EQ(t.bResult, s_pMgr->CheckSummerSpan(t.szTime, t.dwStart, t.dwLen, t.bCheckEnd, &nFlag)) << t.szName;
        EXPECT_EQ(t.nFlag, nFlag) << t.szName;
    }
}

TEST_F(SummerTimeTest, SplitAtTheSwitch)
{
    int nLen1 = 0, nLen2 = 0;
    char szSwitch[32] = "untouched";
    EXPECT_FALSE(s_pMgr->SplitAtSummerSwitch("2023-03-26T01:30:00", kBegin2023 - 1800, 3600, true, &nLen1,
                                             szSwitch, &nLen2));
    EXPECT_STREQ("untouched", szSwitch);
    s_pMgr->UpdateSummerInfo(2023);

    ASSERT_TRUE(s_pMgr->SplitAtSummerSwitch("2023-03-26T01:30:00", kBegin2023 - 1800, 3600, true, &nLen1, szSwitch,
                                            &nLen2));
    EXPECT_EQ(1799, nLen1);  // S - start - 1
    EXPECT_EQ(1800, nLen2);  // len - that - 1
    EXPECT_STREQ("2023-03-26T03:00:00", szSwitch);

    ASSERT_TRUE(s_pMgr->SplitAtSummerSwitch("2023-10-29T02:20:00.000 DST", kEnd2023 - 2400, 5000, false, &nLen1,
                                            szSwitch, &nLen2));
    EXPECT_EQ(2399, nLen1);
    EXPECT_EQ(2600, nLen2);
    EXPECT_STREQ("2023-10-29T02:00:00", szSwitch);
    EXPECT_EQ(kEnd2023, s_pMgr->TimeStrToSec(szSwitch));
}

TEST_F(SummerTimeTest, FailedFetchStoresNothingAndIsAskedAgain)
{
    ASSERT_GT(s_pRec->Misbehave(kSummerPath, "statuscode", {{"code", 201}, {"times", 1}}), 0);
    s_pMgr->UpdateSummerInfo(2022);
    EXPECT_EQ(1u, SummerRequests(*s_pRec));
    EXPECT_EQ(0u, s_pMgr->GetSummerEndTime(2022));
    const char kMarked[] = "2022-10-30T02:30:00.000 DST";
    EXPECT_EQ(DateSec("2022-10-30 02:30 CET"), s_pMgr->TimeStrToSec(kMarked));

    s_pMgr->UpdateSummerInfo(2022);
    EXPECT_EQ(2u, SummerRequests(*s_pRec));
    EXPECT_EQ(DateSec("2022-10-30 03:00 +0200"), s_pMgr->GetSummerEndTime(2022));
    EXPECT_EQ(DateSec("2022-10-30 02:30 CEST"), s_pMgr->TimeStrToSec(kMarked));

    // A known year is never asked again.
    s_pMgr->UpdateSummerInfo(2022);
    EXPECT_EQ(2u, SummerRequests(*s_pRec));
}

// Each year keeps its own rule: a year fetched while the recorder had summer
// time off does not switch it off for the years fetched before.
TEST_F(SummerTimeTest, EnableAndOffsetArePerYear)
{
    s_pMgr->UpdateSummerInfo(2023);
    ASSERT_TRUE(s_pRec->SetState({{"summer", {{"enable", false}}}}));
    s_pMgr->UpdateSummerInfo(2024);
    EXPECT_EQ(DateSec("2023-10-29 02:30 CEST"), s_pMgr->TimeStrToSec("2023-10-29T02:30:00.000 DST"));
    EXPECT_TRUE(s_pMgr->IsInRepeatHour("2023-10-29T02:30:00"));
    EXPECT_EQ(DateSec("2024-10-27 02:30 CET"), s_pMgr->TimeStrToSec("2024-10-27T02:30:00.000 DST"));
    EXPECT_FALSE(s_pMgr->IsInRepeatHour("2024-10-27T02:30:00"));
    EXPECT_FALSE(s_pMgr->IsInLastSummerHour(2024, s_pMgr->GetSummerEndTime(2024) - 1));
    EXPECT_TRUE(s_pMgr->IsInLastSummerHour(2023, kEnd2023 - 1));
}

// A second recorder whose summer time shifts two hours: after logging in to
// it, the texts convert by its rule, not by the first recorder's.
TEST_F(SummerTimeTest, LoginToAnotherRecorderConvertsByItsRule)
{
    const char kMarked[] = "2023-10-29T02:30:00.000 DST";
    s_pMgr->UpdateSummerInfo(2023);
    ASSERT_EQ(DateSec("2023-10-29 02:30 CEST"), s_pMgr->TimeStrToSec(kMarked));

    CRecSim tOther;
    ASSERT_TRUE(tOther.Start()) << tOther.LastError();
    ASSERT_TRUE(tOther.SetState({{"summer", {{"offset", 120}}}}));
    ASSERT_TRUE(ClientLogout(m_dwHandle));
    m_dwHandle = 0;
    ASSERT_EQ(0, ClientLogin(tOther.Port(), &m_dwHandle));
    EXPECT_EQ(0u, s_pMgr->GetSummerEndTime(2023));
    EXPECT_EQ(DateSec("2023-10-29 02:30 CET"), s_pMgr->TimeStrToSec(kMarked));  // not known yet

    s_pMgr->UpdateSummerInfo(2023);
    EXPECT_EQ(1u, SummerRequests(tOther));
    // Its summer time ends two hours before 03:00 CEST + 2 h, at 00:00 UTC.
    const uint32_t dwEnd = DateSec("2023-10-29 00:00 UTC");
    EXPECT_EQ(dwEnd, s_pMgr->GetSummerEndTime(2023));
    EXPECT_EQ(DateSec("2023-10-29 02:30 CET") - 7200, s_pMgr->TimeStrToSec(kMarked));
    EXPECT_TRUE(s_pMgr->IsInLastSummerHour(2023, dwEnd - 7200));
    EXPECT_TRUE(ClientLogout(m_dwHandle));
    m_dwHandle = 0;
}

// A worker (the record query thread) fetches every year while this (the GUI)
// thread converts texts of those years and a login clears the cache: each
// conversion is either the plain or the shifted reading, and at the end every
// year converts shifted. Run under ThreadSanitizer by scripts/test-tsan.
TEST_F(SummerTimeTest, WorkerFetchesYearsWhileGuiThreadConverts)
{
    struct TYear {
        QByteArray byteMarked;
        uint32_t dwPlain;
    };
    std::vector<TYear> vecYears;
    for (int nYear = 2000; nYear <= 2037; nYear++) {
        QDate tDay(nYear, 10, 31);
        while (tDay.dayOfWeek() != Qt::Sunday) {
            tDay = tDay.addDays(-1);
        }
        const QByteArray byteText = tDay.toString("yyyy-MM-dd").toLatin1() + "T02:30:00.000 DST";
        vecYears.push_back({byteText, LocalTimeTextToSec(byteText.constData())});
    }
    auto Fill = [] {
        for (int nYear = 2000; nYear <= 2037; nYear++) {
            CSummerTimeMgr::GetInstance()->UpdateSummerInfo(nYear);
        }
    };
    int nWrong = 0;
    for (int nRound = 0; nRound < 2; nRound++) {
        s_pMgr->Clear();  // as a login does
        std::atomic<bool> bDone{false};
        std::thread tWorker([&] {
            Fill();
            bDone = true;
        });
        for (int nPass = 0; !bDone || nPass < 5; nPass++) {
            for (const TYear &t : vecYears) {
                const uint32_t dwSec = s_pMgr->TimeStrToSec(t.byteMarked.constData());
                nWrong += dwSec != t.dwPlain && dwSec != t.dwPlain - 3600;
                (void)s_pMgr->IsInRepeatHour(t.byteMarked.constData());
            }
            if (nRound == 1 && nPass == 2) {
                s_pMgr->Clear();  // a login while the worker fetches
            }
        }
        tWorker.join();
    }
    EXPECT_EQ(0, nWrong);
    Fill();
    for (const TYear &t : vecYears) {
        EXPECT_EQ(t.dwPlain - 3600, s_pMgr->TimeStrToSec(t.byteMarked.constData())) << t.byteMarked.constData();
    }
    // Each year asked once per round, and once more where the clear lost it.
    EXPECT_GE(SummerRequests(*s_pRec), 38u * 2);
    EXPECT_LE(SummerRequests(*s_pRec), 38u * 3);
}

}  // namespace
