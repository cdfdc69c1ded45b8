// The playback time axis as a real window under Xvfb, on a computer in
// Europe/Berlin (the test's TZ): its scale, bars, mouse protocol and lookups,
// and its record searches against the demo recorder's catalogue, checked in
// the recorder's request log and, for the bars, in ImageMagick's reading of a
// screenshot (kept as an artefact).
#include <stdlib.h>
#include <string.h>

#include <limits>
#include <string>
#include <vector>

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "clientrecsimsuite.h"
#include "labeltimeaxis.h"
#include "loadingdialog.h"
#include "localtimetext.h"
#include "playbackdatamgr.h"
#include "playbackplaywnd.h"
#include "queryrecthread.h"
#include "summertimemgr.h"
#include "testpaths.h"

namespace {

// The hand-worked columns in this file rest on this width. 1200 divides evenly by 12, giving 100
// px, and puts the centre at column 600. Another width would invalidate the tables below and the
// fixed mouse positions.
const int kAxisW = 1200;
const int kAxisH = 40;
const char kBackground[] = "#171313";
const char kCreateTask[] = "/nvrcgi/record/CreateQueryTask";

// Tests write the bindings and the selected window straight into the public members, and the axis
// reads them back through the interface. The segment task calls do nothing because no test here
// depends on them.
class CFakeAxisPane : public IPlaybackPane {
public:
    CPlaybackPlayWnd *GetSelPlayWnd() override { return m_pSel; }
    TNetPlaybackTaskInfo GetPlaybackTaskInfo() override { return TNetPlaybackTaskInfo{}; }
    void SegAddPlayTaskId(int) override {}
    void SegDelPlayTaskId(int) override {}
    // Appends to the caller's vector without clearing it and skips channels already there, so {1,
    // 2} added to a vector holding 1 leaves {1, 2}.
    void GetBindChnList(QVector<int> &vecChnId) override
    {
        for (int nChnId : m_vecBind) {
            if (!vecChnId.contains(nChnId)) {
                vecChnId.append(nChnId);
            }
        }
    }
    QVector<int> m_vecBind;
    CPlaybackPlayWnd *m_pSel = nullptr;
};

// The filter pages' selection, until the page and its searches exist.
class CFakeLeftPane : public IPlaybackLeftPane {
public:
    // The 0 here and the 1 below are compared with m_nItemFilter, which the filter test fills from
    // PBFILTER_EVENT and PBFILTER_LOCKED. The numbers must stay in step with those constants, or
    // the locked page would seem to have no selection.
    bool GetEventRecItemInfo(int *pnChnId, TNetChnRecItem *ptItem) override { return Give(0, pnChnId, ptItem); }
    bool GetLockRecItemInfo(int *pnChnId, TNetChnRecItem *ptItem) override { return Give(1, pnChnId, ptItem); }
    bool GetRecTagInfo(TNetRecTagInfo *ptTag) override
    {
        if (!m_bHasTag) {
            return false;
        }
        *ptTag = m_tTag;
        return true;
    }
    bool Give(int nFilter, int *pnChnId, TNetChnRecItem *ptItem) const
    {
        // On a mismatch both outputs stay untouched, so a caller has to go by the return value.
        if (nFilter != m_nItemFilter) {
            return false;
        }
        *pnChnId = m_nChnId;
        *ptItem = m_tItem;
        return true;
    }
    // -1 matches neither page, so a fresh fixture has no selected item until a test sets one.
    int m_nItemFilter = -1;
    int m_nChnId = 0;
    TNetChnRecItem m_tItem{};
    bool m_bHasTag = false;
    TNetRecTagInfo m_tTag{};
};

// Reads the date and time in the process's time zone, so results depend on the TZ the test runs
// under. Times in the repeated autumn hour are ambiguous here, which is why those tests use
// literal epoch seconds.
uint32_t LocalSec(int nYear, int nMonth, int nDay, int nHour = 0, int nMin = 0, int nSec = 0)
{
    return static_cast<uint32_t>(
        QDateTime(QDate(nYear, nMonth, nDay), QTime(nHour, nMin, nSec)).toSecsSinceEpoch());
}

// Inverse direction of LocalSec: epoch seconds to the text form used in records and search
// requests. The returned string copies the local buffer before that goes out of scope.
std::string LocalText(uint32_t dwSec)
{
    char sz[NET_TIME_TEXT_LEN];
    SecToLocalTimeText(dwSec, sz, sizeof(sz));
    return sz;
}

// Builds a record the way the axis receives it: the start as local time text, the duration in
// milliseconds. A 10-minute recording therefore takes 600000.
TNetChnRecItem Item(uint32_t dwStart, uint32_t dwDurationMs, uint32_t dwEvent = NET_RECEVENT_TIMER,
                    const char *szUrl = "", uint32_t dwRecId = 0)
{
    TNetChnRecItem tItem;
    // Clears every field first, so that whatever the parameters don't cover is zero rather than
    // stack contents.
    memset(&tItem, 0, sizeof(tItem));
    SecToLocalTimeText(dwStart, tItem.szStartTime, sizeof(tItem.szStartTime));
    tItem.dwDuration = dwDurationMs;
    tItem.dwEventType = dwEvent;
    tItem.dwRecId = dwRecId;
    snprintf(tItem.szRecUrl, sizeof(tItem.szRecUrl), "%s", szUrl);
    return tItem;
}

// Gives "#RRGGBB" in capitals, since QColor::name() returns lower case and the expectations
// compare the text exactly.
QString Hex(QRgb rgb)
{
    return QColor(rgb).name().toUpper();
}

// The first and last column of a colour on a row of the picture; -1 when absent.
std::pair<int, int> Columns(const QImage &img, int nY, const char *szColour)
{
    // Only the outermost matches are kept, so gaps go unnoticed: bars at 100 to 200 and 300 to 400
    // in one colour give {100, 400}. The segment test makes use of that for two recordings in one
    // row.
    int nFirst = -1;
    int nLast = -1;
    for (int x = 0; x < img.width(); x++) {
        if (Hex(img.pixel(x, nY)) == QString(szColour).toUpper()) {
            nFirst = nFirst < 0 ? x : nFirst;
            nLast = x;
        }
    }
    return {nFirst, nLast};
}

// The column of a time at level 6 (5 minutes per 2 × (W ÷ 12) pixels),
// written out apart from the axis.
int Level6Column(uint32_t dwTime, uint32_t dwMid)
{
    // The subtraction is done in signed 64 bits, so times before the centre come out negative
    // instead of wrapping.
    const int64_t llDiff = static_cast<int64_t>(dwTime) - dwMid;
    // With 200 px per 5 minutes, a time 3600 s after the centre gives 3600 × 200 ÷ 5 ÷ 60 = 2400,
    // hence column 3000. Both divisions truncate toward zero: 61 s before gives -2440 ÷ 60 = -40,
    // column 560. The mapping test lists the same two values for level 6.
    return kAxisW / 2 + static_cast<int>((llDiff * (2 * (kAxisW / 12)) / 5) / 60);
}

// Ties the axis to a simulated recorder and to the process-wide data manager. Helpers that use
// ASSERT return void, as gtest requires; those that return a value use EXPECT or no check. Tests
// that need searches call Login first, then act, then WaitQuery before looking at records or at
// the request log.
class TimeAxisTest : public CClientRecSimSuite<> {
protected:
    static void SetUpTestSuite()
    {
        CClientRecSimSuite::SetUpTestSuite();
        s_pMain = new QWidget;
        CLoadingDialog::CreateInstance(s_pMain);
    }

    static void TearDownTestSuite()
    {
        CClientRecSimSuite::TearDownTestSuite();
        delete s_pMain;
        s_pMain = nullptr;
    }

    void SetUp() override
    {
        // A failed ASSERT in SetUp makes gtest skip the test body but still run TearDown, so
        // TearDown has to cope with a login that never happened.
        ASSERT_TRUE(RecorderReady());
        ASSERT_TRUE(s_pRec->SetState(SharedMediaState()));
        CPlaybackDataMgr *pData = PBDATAMGR;
        // The data manager outlives each test, so panes, modes and capabilities are all set again
        // here rather than inherited from the test before.
        pData->SetPlaybackPlayPane(&m_tPane);
        pData->SetPlaybackLeftPane(&m_tLeft);
        pData->m_nSearchMode = PBSEARCH_TIME;
        pData->m_nFilterType = PBFILTER_EVENT;
        pData->SetSyncMode(false);
        SetCap(false, false);
    }

    void TearDown() override
    {
        // Stays 0 unless Login succeeded; tests that only feed records by hand have no session to
        // close.
        if (m_dwLogin != 0) {
            EXPECT_TRUE(ClientLogout(m_dwLogin));
        }
        // The panes are members of this fixture object, which gtest destroys after each test. The
        // data manager would otherwise keep pointers to them.
        PBDATAMGR->SetPlaybackPlayPane(nullptr);
        PBDATAMGR->SetPlaybackLeftPane(nullptr);
        SetCap(false, false);
        // Every start of the busy dialog must have been matched by an end. A count left over here
        // would also upset the exact counts in the range-widening test.
        EXPECT_EQ(0, CLoadingDialog::GetInstance()->StartCount());
    }

    // The capabilities the bars read, without a session.
    static void SetCap(bool bCamera, bool bMp4Replay)
    {
        // Fills a capability record directly: eConnDevType 1 stands for a camera and 0 for a
        // recorder, while bMp4Replay helps decide which bar rows are painted.
        TNetNvrCap tCap;
        memset(&tCap, 0, sizeof(tCap));
        tCap.eConnDevType = bCamera ? 1 : 0;
        tCap.bMp4Replay = bMp4Replay ? 1 : 0;
        CDataMgr::GetInstance()->SetDevCap(&tCap);
    }

    // A recorder that plays by time, so that its bars follow the bindings.
    void Login()
    {
        // Has to come before the login, so that the capability the client ends up with is already
        // off; the check further down confirms it arrived.
        ASSERT_TRUE(s_pRec->SetState({{"capabilities", {{"Mp4Replay", false}}}}));
        ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwLogin));
        // The login handle reaches the data manager through the event loop, so this waits with
        // events being processed, for at most 30 seconds.
        ASSERT_TRUE(QTest::qWaitFor([]() { return CDataMgr::GetInstance()->GetLoginHandle() != 0; }, 30000));
        ASSERT_EQ(0u, CDataMgr::GetInstance()->GetDevCap().bMp4Replay);
        // Drops the requests the login itself made, leaving the log to the searches of the test.
        ASSERT_TRUE(s_pRec->ClearLog());
    }

    // Shown at the top left, centred on dwMid when it is given.
    static void Show(CLabelTimeAxis &tAxis, uint32_t dwMid = 0, int nWidth = kAxisW)
    {
        // The top-left position and the fixed size make widget coordinates predictable. The width
        // is checked after exposure because every expected column is derived from it.
        tAxis.setGeometry(0, 0, nWidth, kAxisH);
        tAxis.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tAxis));
        ASSERT_EQ(nWidth, tAxis.width());
        // 0 means that the axis keeps its own centre, so this helper can't be used to centre on
        // the epoch; tests that want that call SetQueryRecTime themselves.
        if (dwMid != 0) {
            tAxis.SetQueryRecTime(QDateTime::fromSecsSinceEpoch(dwMid));
        }
    }

    static void SetLevel(CLabelTimeAxis &tAxis, int nLevel)
    {
        // Zooms out as many times as there are levels, which reaches level 0 from wherever the
        // axis was, then steps up from there. This relies on further zooming out at level 0 having
        // no effect, and the final check would expose it if it had.
        for (int i = 0; i < CLabelTimeAxis::MAX_SCALE_LEVEL; i++) {
            tAxis.SetScale(false);
        }
        for (int i = 0; i < nLevel; i++) {
            tAxis.SetScale(true);
        }
        ASSERT_EQ(nLevel, tAxis.GetScaleLevel());
    }

    // Lets the search end and its findings arrive (bounded).
    static void WaitQuery(CLabelTimeAxis &tAxis)
    {
        // Blocks the calling thread until the search thread ends. QThread::wait also returns true
        // for a thread that was never started, so this works after a call that searched nothing.
        ASSERT_TRUE(tAxis.QueryThread()->wait(120000)) << "the search did not end";
        // The findings and the end of the search are delivered as events to this thread, which was
        // blocked until now. Without handling them the records would be missing and the busy
        // dialog would still count as started.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    static QImage Render(CLabelTimeAxis &tAxis)
    {
        // RGB32 carries no transparency, so the pixels read back are the final colours. The image
        // has the widget's size, which makes image and widget coordinates equal.
        QImage img(tAxis.size(), QImage::Format_RGB32);
        tAxis.render(&img);
        return img;
    }

    // "start..end" of each search the recorder was asked for since the log was cleared.
    std::vector<std::string> Searches() const
    {
        std::vector<std::string> vec;
        for (const nlohmann::json &tReq : s_pRec->Requests(kCreateTask)) {
            const std::string strBody = tReq.value("body", "");
            // Cuts out the text between the opening and closing tag. The 2 accounts for the angle
            // brackets: for "StartTime" the value begins 9 + 2 = 11 characters after the tag's
            // start. A missing tag gives "?", which shows up in the failure message instead of
            // ending the test.
            auto Field = [&strBody](const std::string &strTag) {
                const size_t nAt = strBody.find("<" + strTag + ">");
                const size_t nEnd = strBody.find("</" + strTag + ">");
                return nAt == std::string::npos || nEnd == std::string::npos
                           ? std::string("?")
                           : strBody.substr(nAt + strTag.size() + 2, nEnd - nAt - strTag.size() - 2);
            };
            // Kept in log order, with one entry per request. Two bound channels searched over the
            // same range therefore give two equal strings.
            vec.push_back(Field("StartTime") + ".." + Field("EndTime"));
        }
        return vec;
    }

    // Uses the same converter as the records, so expected and requested ranges can be compared as
    // plain text.
    static std::string Range(uint32_t dwStart, uint32_t dwEnd) { return LocalText(dwStart) + ".." + LocalText(dwEnd); }

    // Centres the axis and searches afresh, then forgets the log.
    void SearchAround(CLabelTimeAxis &tAxis, uint32_t dwMid)
    {
        // QueryRec(true) drops the earlier range and searches one day either side of the centre.
        // Tests build on that known range of two days.
        tAxis.SetQueryRecTime(QDateTime::fromSecsSinceEpoch(dwMid));
        tAxis.QueryRec(true);
        WaitQuery(tAxis);
        ASSERT_TRUE(s_pRec->ClearLog());
    }

    CFakeAxisPane m_tPane;
    CFakeLeftPane m_tLeft;
    // 0 means not logged in; Login fills it and TearDown reads it.
    uint32_t m_dwLogin = 0;
    static inline QWidget *s_pMain = nullptr;
};

TEST_F(TimeAxisTest, MapsTimesAtEachLevelWithoutOverflow)
{
    CLabelTimeAxis tAxis;
    const uint32_t dwMid = LocalSec(2023, 7, 3, 8);
    Show(tAxis, dwMid);
    // Width 1200: W ÷ 12 = 100, the centre at 600. Columns worked out by hand,
    // each division truncating toward zero; the epoch lies decades away, where
    // the product no longer fits 32 bits.
    struct TCase {
        int nLevel;
        int nHourAfter;    // x of mid + 3600
        int nMinuteBefore; // x of mid - 61
        int nThreeDays;    // x of mid + 3 days
        int nEpoch;        // x of 0
    };
    // Level 0 has 50 px per hour and each level up to 4 doubles or raises that, to 600 px at level
    // 4 and 2400 px at level 6. 61 s at level 0 is 0.8 px, which truncates to 0 and leaves 600.
    // The centre is 1688364000, or 468990 hours after the epoch; at 50 px each that is 23449500,
    // and 600 minus this gives -23448900.
    const TCase atCases[] = {
        {0, 650, 600, 600 + 3600, -23448900},   {1, 700, 599, 600 + 7200, -46898400},
        {2, 800, 597, 600 + 14400, -93797400},  {3, 1000, 594, 600 + 28800, -187595400},
        {4, 1200, 590, 600 + 43200, -281393400}, {5, 1800, 580, 600 + 86400, -562787400},
        {6, 3000, 560, 600 + 172800, -1125575400},
    };
    for (const TCase &tCase : atCases) {
        SCOPED_TRACE(tCase.nLevel);
        SetLevel(tAxis, tCase.nLevel);
        EXPECT_EQ(tCase.nHourAfter, tAxis.TimeToX(dwMid + 3600));
        EXPECT_EQ(tCase.nMinuteBefore, tAxis.TimeToX(dwMid - 61));
        EXPECT_EQ(tCase.nThreeDays, tAxis.TimeToX(dwMid + 3 * 86400));
        EXPECT_EQ(tCase.nEpoch, tAxis.TimeToX(0));
        // Only the centre and the full hour are mapped back, because they fall exactly on a pixel
        // at every level. The column for 61 s has lost its fraction and would not return the same
        // time.
        EXPECT_EQ(dwMid, tAxis.XToTime(600));
        EXPECT_EQ(dwMid + 3600, tAxis.XToTime(tCase.nHourAfter));
    }
    // One pixel either side of the centre: truncation, not rounding down.
    struct TPixel {
        int nLevel;
        int nSeconds;
    };
    // Seconds per pixel follow from the scale: 3600 ÷ 50 = 72 at level 0 and 3600 ÷ 1200 = 3 at
    // level 5. Level 6 has 1.5 s per pixel, so it is the case that tells the roundings apart:
    // truncation gives 1 on both sides, while rounding down would give 2 on the left.
    for (const TPixel &tPixel : {TPixel{0, 72}, TPixel{1, 36}, TPixel{2, 18}, TPixel{5, 3}, TPixel{6, 1}}) {
        SCOPED_TRACE(tPixel.nLevel);
        SetLevel(tAxis, tPixel.nLevel);
        EXPECT_EQ(dwMid + tPixel.nSeconds, tAxis.XToTime(601));
        EXPECT_EQ(dwMid - tPixel.nSeconds, tAxis.XToTime(599));
    }
    // Beyond what the types hold the mappings clamp.
    SetLevel(tAxis, 0);
    // The leftmost int at 72 s per pixel lies far before the epoch, which an unsigned time can't
    // express, so the result is 0.
    EXPECT_EQ(0u, tAxis.XToTime(std::numeric_limits<int>::min()));
    tAxis.SetQueryRecTime(QDateTime::fromSecsSinceEpoch(0));
    SetLevel(tAxis, 6);
    // With the centre at 0 and 2 px per 3 s, UINT32_MAX maps to about 2.86 billion, beyond the
    // largest int of about 2.15 billion.
    EXPECT_EQ(std::numeric_limits<int>::max(), tAxis.TimeToX(UINT32_MAX));
    SetLevel(tAxis, 0);
    // Here the time overflows instead: the largest int times 72 s is far above what 32 unsigned
    // bits hold.
    EXPECT_EQ(UINT32_MAX, tAxis.XToTime(std::numeric_limits<int>::max()));
}

// At very small widths the integer divisions that give the tick distance reach zero. The test
// needs a distance of at least one pixel, both for the mappings to divide by it and for painting
// to come to an end.
TEST_F(TimeAxisTest, NarrowStripPaintsAndMapsWithATickOfOnePixel)
{
    CLabelTimeAxis tAxis;
    const uint32_t dwMid = LocalSec(2023, 7, 3, 8);
    Show(tAxis, dwMid, 23);
    SetLevel(tAxis, 0);
    tAxis.OnAddChnRec(1, {Item(dwMid - 7200, 3600000)});
    // (23 ÷ 12) ÷ 2 = 0 pixels between ticks becomes 1.
    EXPECT_EQ(11 + 1, tAxis.TimeToX(dwMid + 3600));
    // Level 0 has one tick per hour, so with one pixel per tick the column right of the centre is
    // exactly 3600 s later.
    EXPECT_EQ(dwMid + 3600, tAxis.XToTime(12));
    const QImage img = Render(tAxis);
    // 23 ÷ 2 = 11 is the centre column, and row 2 lies above the bars, so this is the centre line
    // itself.
    EXPECT_EQ("#27AE61", Hex(img.pixel(11, 2)));
    // A tick whose time was left behind by a reset lies decades away: still bounded.
    tAxis.SetQueryRecTime(QDateTime::fromSecsSinceEpoch(0));
    // Reset moves the centre to today's midnight while the previous centre was 1970. The two
    // renders that follow have no expectation on their pixels; what they show is that painting
    // returns, also at a width of 1.
    tAxis.Reset();
    Render(tAxis);
    tAxis.resize(1, kAxisH);
    Render(tAxis);
}

TEST_F(TimeAxisTest, TickTimeIsTheCentreRoundedToTheStep)
{
    CLabelTimeAxis tAxis;
    Show(tAxis);
    const uint32_t dwMid = LocalSec(2023, 7, 3, 10, 47, 31);
    struct TCase {
        int nLevel;
        int nMinute;
    };
    // The table gives only the minute, as the hour stays 10. From 10:47:31 level 2 goes back to
    // the full hour, level 3 to the half hour and level 6, with its 5-minute step, to 10:45. The
    // seconds are always dropped.
    for (const TCase &tCase : {TCase{2, 0}, TCase{3, 30}, TCase{4, 40}, TCase{6, 45}}) {
        SCOPED_TRACE(tCase.nLevel);
        SetLevel(tAxis, tCase.nLevel);
        // A zoom alone keeps the tick; the next centre move takes the level's step.
        tAxis.SetQueryRecTime(QDateTime::fromSecsSinceEpoch(dwMid - 1));
        // The call just before, one second earlier, makes this a real change of centre in every
        // round, although the previous round ended on the very same time.
        tAxis.SetQueryRecTime(QDateTime::fromSecsSinceEpoch(dwMid));
        EXPECT_EQ(LocalSec(2023, 7, 3, 10, tCase.nMinute), tAxis.GetTickTime());
    }
}

TEST_F(TimeAxisTest, BarColourByExactCode)
{
    struct TCase {
        uint32_t dwCode;
        const char *szRecorder;
        const char *szCamera;
    };
    // The whole code decides, not its single bits: 0x2 and 0x4 each give #F5317B, yet their
    // combination 0x6 gives #1683DA, and 0x100 differs from 0x300 in the same way. 0x1 is the one
    // entry whose colour depends on the device being a camera.
    const TCase atCases[] = {
        {0x0, "#1683DA", "#1683DA"},       {0x1, "#1683DA", "#F5317B"},       {0x2, "#F5317B", "#F5317B"},
        {0x4, "#F5317B", "#F5317B"},       {0x6, "#1683DA", "#1683DA"},       {0x10, "#1683DA", "#1683DA"},
        {0x20, "#1683DA", "#1683DA"},      {0x100, "#F5317B", "#F5317B"},     {0x300, "#1683DA", "#1683DA"},
        {0x80000, "#F5317B", "#F5317B"},   {0x2000000, "#F5317B", "#F5317B"}, {0x4000000, "#1683DA", "#1683DA"},
        {0x10000000, "#1683DA", "#1683DA"},
    };
    for (const TCase &tCase : atCases) {
        SCOPED_TRACE(tCase.dwCode);
        EXPECT_STREQ(tCase.szRecorder, TimeAxisBarColour(tCase.dwCode, false));
        EXPECT_STREQ(tCase.szCamera, TimeAxisBarColour(tCase.dwCode, true));
    }

    // As painted: an "all_event" recording beside a combined mask.
    CLabelTimeAxis tAxis;
    const uint32_t dwMid = LocalSec(2023, 7, 3, 8);
    Show(tAxis, dwMid);
    tAxis.OnAddChnRec(1, {Item(dwMid - 3600, 600000, 0x1), Item(dwMid + 1800, 600000, 0x6)});
    // Samples the middle of each 10-minute recording: it starts 3600 s before the centre and lasts
    // 600 s, so 3300 s before is halfway. That keeps the check well away from the edge columns.
    const int nAll = tAxis.TimeToX(dwMid - 3300);
    const int nMask = tAxis.TimeToX(dwMid + 2100);
    QImage img = Render(tAxis);
    EXPECT_EQ("#1683DA", Hex(img.pixel(nAll, 13)));
    EXPECT_EQ("#1683DA", Hex(img.pixel(nMask, 13)));
    // Only the capability changes, not the records. The new colour shows that the axis chooses it
    // while painting rather than when a record is added.
    SetCap(true, false);
    img = Render(tAxis);
    EXPECT_EQ("#F5317B", Hex(img.pixel(nAll, 13)));
    EXPECT_EQ("#1683DA", Hex(img.pixel(nMask, 13)));
}

TEST_F(TimeAxisTest, BarsAreCutToTheVisibleRangeAndTheSegmentWindow)
{
    CLabelTimeAxis tAxis;
    const uint32_t dwMid = LocalSec(2023, 7, 3, 8);
    Show(tAxis, dwMid);
    tAxis.SetCurChnId(1);
    // Channel 1 is current and a second channel is bound, the combination in which both bar rows
    // are painted.
    m_tPane.m_vecBind = {1, 2};
    // Level 2 shows 6 hours: from 05:00 to 11:00.
    const uint32_t dwLeft = tAxis.XToTime(0);
    ASSERT_EQ(dwMid - 3 * 3600, dwLeft);
    tAxis.OnAddChnRec(1, {Item(dwMid - 5 * 3600, 4 * 3600 * 1000)});  // 03:00-07:00
    tAxis.OnAddChnRec(2, {Item(dwMid + 3600, 1800 * 1000, NET_RECEVENT_MOTIVE)});
    QImage img = Render(tAxis);
    // Row 8 lies in the selected channel's bar and row 12 in the bar of all channels. In both, the
    // recording that began at 03:00 must start at column 0 and end at 07:00, column 400.
    for (int nRow : {8, 12}) {
        SCOPED_TRACE(nRow);
        EXPECT_EQ(std::make_pair(tAxis.TimeToX(dwLeft), tAxis.TimeToX(dwMid - 3600)), Columns(img, nRow, "#1683DA"));
    }
    // Channel 2's recording belongs in the lower row only; the upper one shows the current channel
    // alone.
    EXPECT_EQ(std::make_pair(-1, -1), Columns(img, 8, "#F5317B"));
    EXPECT_EQ(std::make_pair(tAxis.TimeToX(dwMid + 3600), tAxis.TimeToX(dwMid + 5400)), Columns(img, 14, "#F5317B"));
    // The end column belongs to the bar and the very next one doesn't, so an end painted one pixel
    // too far would fail here.
    EXPECT_EQ(kBackground, Hex(img.pixel(tAxis.TimeToX(dwMid - 3600) + 1, 9)));
    // Row 11 is the gap between the two bar rows. It must stay empty even at column 0, where the
    // bars above and below are filled.
    EXPECT_EQ(kBackground, Hex(img.pixel(0, 11)));

    // Segment playback: the selected row shows only the window's part; a
    // recording wholly outside it is left out.
    tAxis.OnAddChnRec(1, {Item(dwMid + 2 * 3600, 600000)});
    PBDATAMGR->m_nSearchMode = PBSEARCH_SEGMENT;
    // The window is 06:00 to 06:30, so the 03:00 to 07:00 recording is cut to columns 200 to 300,
    // and the one from 10:00 disappears from the selected row.
    tAxis.SetSegTime(dwMid - 2 * 3600, dwMid - 90 * 60);
    img = Render(tAxis);
    EXPECT_EQ(std::make_pair(tAxis.TimeToX(dwMid - 2 * 3600), tAxis.TimeToX(dwMid - 90 * 60)),
              Columns(img, 10, "#1683DA"));
    // The segment window has no effect on the lower row. Its outermost columns come from two
    // recordings, the left edge from the long one and the right edge, 10:10, from the short one.
    EXPECT_EQ(std::make_pair(tAxis.TimeToX(dwLeft), tAxis.TimeToX(dwMid + 2 * 3600 + 600)),
              Columns(img, 13, "#1683DA"));
}

TEST_F(TimeAxisTest, RowsFollowMp4ReplaySyncModeAndBindings)
{
    CLabelTimeAxis tAxis;
    const uint32_t dwMid = LocalSec(2023, 7, 3, 8);
    Show(tAxis, dwMid);
    tAxis.SetCurChnId(2);
    tAxis.OnAddChnRec(1, {Item(dwMid - 3600, 600000)});
    tAxis.OnAddChnRec(2, {Item(dwMid + 1800, 600000)});
    const int nChn1 = tAxis.TimeToX(dwMid - 3300);
    const int nChn2 = tAxis.TimeToX(dwMid + 2100);
    struct TCase {
        bool bMp4Replay;
        bool bSync;
        QVector<int> vecBind;
        bool bSelRow;
        bool bAllRows;
    };
    // Read as a rule, the selected row appears with Mp4Replay, with sync mode or with more than
    // one bound channel, and the row of all channels appears when neither Mp4Replay nor sync mode
    // is on. With {2} or nothing bound, channel 1 is still expected there, so that row follows the
    // records held and not the bindings.
    const TCase atCases[] = {
        {false, false, {2}, false, true},  {false, false, {1, 2}, true, true}, {true, false, {2}, true, false},
        {false, true, {2}, true, false},   {true, true, {1, 2}, true, false},  {false, false, {}, false, true},
    };
    for (const TCase &tCase : atCases) {
        SCOPED_TRACE(testing::Message() << tCase.bMp4Replay << tCase.bSync << tCase.vecBind.size());
        SetCap(false, tCase.bMp4Replay);
        PBDATAMGR->SetSyncMode(tCase.bSync);
        m_tPane.m_vecBind = tCase.vecBind;
        const QImage img = Render(tAxis);
        // The selected row shows channel 2 alone.
        EXPECT_EQ(tCase.bSelRow ? "#1683DA" : kBackground, Hex(img.pixel(nChn2, 9)));
        EXPECT_EQ(kBackground, Hex(img.pixel(nChn1, 9)));
        EXPECT_EQ(tCase.bAllRows ? "#1683DA" : kBackground, Hex(img.pixel(nChn1, 13)));
        EXPECT_EQ(tCase.bAllRows ? "#1683DA" : kBackground, Hex(img.pixel(nChn2, 13)));
    }

    // A-B markers over everything, the A of a section days long far off the strip.
    const int nB = tAxis.TimeToX(dwMid + 600);
    // Marker A lands at 600 - 14400 = -13800, far left of the window, while B at 600 s falls on
    // column 633. Painting has to cope with the first and still draw the second.
    tAxis.SetABTime(dwMid - 3 * 86400, dwMid + 600);
    EXPECT_EQ(600 - 72 * 200, tAxis.TimeToX(dwMid - 3 * 86400));
    QImage img = Render(tAxis);
    // Row 2 is above the bars and row 9 within them, so the marker is shown to run across both.
    EXPECT_EQ("#FF1E1E", Hex(img.pixel(nB, 2)));
    EXPECT_EQ("#FF1E1E", Hex(img.pixel(nB, 9)));
    // Two zeros remove the section, and column 633 has to return to the background.
    tAxis.SetABTime(0, 0);
    img = Render(tAxis);
    EXPECT_EQ(kBackground, Hex(img.pixel(nB, 2)));
}

TEST_F(TimeAxisTest, MouseClickSeeksAndDragSeeksOnRelease)
{
    CLabelTimeAxis tAxis;
    const uint32_t dwMid = LocalSec(2023, 7, 3, 8);
    Show(tAxis, dwMid);
    QSignalSpy tSeek(&tAxis, SIGNAL(SignalSeek(bool, uint)));
    // Sent by hand, because the pointer of the test display doesn't really enter the window; the
    // cursor line depends on this event and on the Leave event further down.
    QEvent tEnter(QEvent::Enter);
    QApplication::sendEvent(&tAxis, &tEnter);
    // Passes the held buttons explicitly, as the axis has to tell a drag from a free move.
    // sendEvent delivers at once, so the effects can be checked on the next line.
    auto Move = [&tAxis](int nX, int nY, bool bPressed) {
        QMouseEvent tMove(QEvent::MouseMove, QPointF(nX, nY), Qt::NoButton,
                          bPressed ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&tAxis, &tMove);
    };
    // Returns the signals since the last call and empties the spy, so each expectation covers one
    // step only. In the pairs, false with a time is a click, true with 0 the start of a drag, and
    // true with a time its end.
    auto Seeks = [&tSeek]() {
        std::vector<std::pair<bool, uint>> vec;
        for (const QList<QVariant> &list : tSeek) {
            vec.emplace_back(list[0].toBool(), list[1].toUInt());
        }
        tSeek.clear();
        return vec;
    };

    // A click without movement: the clicked time, 5400 s left of the centre.
    QTest::mousePress(&tAxis, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
    QTest::mouseRelease(&tAxis, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
    EXPECT_EQ((std::vector<std::pair<bool, uint>>{{false, dwMid - 5400}}), Seeks());
    EXPECT_EQ(dwMid - 5400, tAxis.GetMidTime());
    // Lets a search that the seek may have started finish, so that nothing from it arrives in the
    // middle of the next gesture.
    WaitQuery(tAxis);

    // A drag: one start signal, then two steps of 50 px to the right bring
    // 2 × 900 s earlier under the centre.
    const uint32_t dwStart = tAxis.GetMidTime();
    QTest::mousePress(&tAxis, Qt::LeftButton, Qt::NoModifier, QPoint(600, 20));
    // One pixel off the press point is still tolerated as an unsteady hand: no signal. The move to
    // 602, two pixels away, is what turns the gesture into a drag.
    Move(601, 21, true);
    EXPECT_TRUE(Seeks().empty());
    Move(602, 20, true);
    EXPECT_EQ((std::vector<std::pair<bool, uint>>{{true, 0}}), Seeks());
    Move(650, 20, true);
    Move(700, 20, true);
    // 1800 s is 100 px at 18 s per pixel, the whole way from the press at column 600, including
    // the pixels before the drag was recognised. The centre follows during the drag, but the seek
    // is left to the release.
    EXPECT_EQ(dwStart - 1800, tAxis.GetMidTime());
    EXPECT_TRUE(Seeks().empty());
    QTest::mouseRelease(&tAxis, Qt::LeftButton, Qt::NoModifier, QPoint(700, 20));
    EXPECT_EQ((std::vector<std::pair<bool, uint>>{{true, dwStart - 1800}}), Seeks());
    WaitQuery(tAxis);

    // A 1 px move released where it ended neither drags nor clicks.
    QTest::mousePress(&tAxis, Qt::LeftButton, Qt::NoModifier, QPoint(400, 20));
    Move(401, 20, true);
    QTest::mouseRelease(&tAxis, Qt::LeftButton, Qt::NoModifier, QPoint(401, 20));
    // Moving at all rules out a click, and one pixel isn't enough for a drag, so neither the
    // centre nor the signals change.
    EXPECT_TRUE(Seeks().empty());
    EXPECT_EQ(dwStart - 1800, tAxis.GetMidTime());

    // The cursor line follows the free mouse and leaves with it.
    Move(900, 20, false);
    QImage img = Render(tAxis);
    // Row 18 lies below both bar rows, so the line stands against the plain background.
    EXPECT_EQ("#7D7D7D", Hex(img.pixel(900, 18)));
    QEvent tLeave(QEvent::Leave);
    QApplication::sendEvent(&tAxis, &tLeave);
    img = Render(tAxis);
    EXPECT_EQ(kBackground, Hex(img.pixel(900, 18)));
    // Without tracking a move changes nothing.
    Move(950, 20, false);
    EXPECT_EQ(kBackground, Hex(Render(tAxis).pixel(950, 18)));
}

TEST_F(TimeAxisTest, LookupsFollowTheListOrder)
{
    CLabelTimeAxis tAxis;
    const uint32_t dwT = LocalSec(2023, 7, 3, 8);
    TNetChnRecItem tOut;
    uint32_t dwId = 0;
    EXPECT_FALSE(tAxis.GetRecItemInfo(1, dwT, &tOut));
    EXPECT_FALSE(tAxis.GetRecFileId(dwT, &dwId));
    // A channel that is known but has an empty list must fail the lookup just like one that was
    // never added.
    tAxis.OnAddChnRec(3, {});
    EXPECT_FALSE(tAxis.GetRecItemInfo(3, dwT, &tOut));

    // Channel 1 out of order: [t+100, t+200], [t, t+60], [t+50, t+150].
    tAxis.OnAddChnRec(1, {Item(dwT + 100, 100000, NET_RECEVENT_TIMER, "/rec/a", 11),
                          Item(dwT, 60000, NET_RECEVENT_TIMER, "/rec/b", 12),
                          Item(dwT + 50, 100500, NET_RECEVENT_TIMER, "/rec/c", 13)});
    struct TCase {
        uint32_t dwTime;
        const char *szCovering;  // GetRecItemInfo
        uint32_t dwFileId;       // GetRecFileId, 0 = none
    };
    // When several recordings cover a time, the first in the list wins: at t+60 both b and c cover
    // it and b comes first, at t+100 both a and c do and a comes first. Where nothing covers, the
    // two lookups part: one falls back to the earliest start, b, while the other takes the first
    // list entry that starts later. At t+201 no entry does, so there is no file id.
    const TCase atCases[] = {
        {dwT - 10, "/rec/b", 11},  // nothing covers: the earliest; the first starting after
        {dwT, "/rec/b", 12},       {dwT + 60, "/rec/b", 12}, {dwT + 61, "/rec/c", 13},
        {dwT + 100, "/rec/a", 11}, {dwT + 200, "/rec/a", 11}, {dwT + 201, "/rec/b", 0},
    };
    for (const TCase &tCase : atCases) {
        SCOPED_TRACE(tCase.dwTime - dwT);
        ASSERT_TRUE(tAxis.GetRecItemInfo(1, tCase.dwTime, &tOut));
        EXPECT_STREQ(tCase.szCovering, tOut.szRecUrl);
        // Cleared before each call, so an expected 0 also shows that a failed lookup leaves the
        // output alone.
        dwId = 0;
        EXPECT_EQ(tCase.dwFileId != 0, tAxis.GetRecFileId(tCase.dwTime, &dwId));
        EXPECT_EQ(tCase.dwFileId, dwId);
    }
    // The overload taking a QDateTime has to agree: t+120 is covered by a and c, and a is first in
    // the list.
    ASSERT_TRUE(tAxis.GetRecItemInfo(1, QDateTime::fromSecsSinceEpoch(dwT + 120), &tOut));
    EXPECT_STREQ("/rec/a", tOut.szRecUrl);

    // The next one by address, in list order.
    TNetChnRecItem tCur = Item(0, 0, 0, "/rec/a");
    // Only the address identifies the current record here; its other fields are zero. The
    // successor of a is b, although b starts earlier, because the list order counts and not the
    // time.
    ASSERT_TRUE(tAxis.GetNextRecItemInfo(1, tCur, &tOut));
    EXPECT_STREQ("/rec/b", tOut.szRecUrl);
    tCur = Item(0, 0, 0, "/rec/c");
    // The last entry has no successor, and an unknown address or channel has none either; the
    // search doesn't wrap round.
    EXPECT_FALSE(tAxis.GetNextRecItemInfo(1, tCur, &tOut));
    tCur = Item(0, 0, 0, "/rec/x");
    EXPECT_FALSE(tAxis.GetNextRecItemInfo(1, tCur, &tOut));
    EXPECT_FALSE(tAxis.GetNextRecItemInfo(2, Item(0, 0, 0, "/rec/a"), &tOut));

    // The selected window's channel, both ends inclusive.
    CPlaybackPlayWnd tWnd;
    tWnd.m_nChnId = 1;
    m_tPane.m_pSel = &tWnd;
    // The range ends exactly where b begins, and the next one begins exactly where a ends. One
    // second further out, both ranges miss.
    EXPECT_TRUE(tAxis.HasRecInRange(dwT - 100, dwT));
    EXPECT_TRUE(tAxis.HasRecInRange(dwT + 200, dwT + 300));
    EXPECT_FALSE(tAxis.HasRecInRange(dwT - 100, dwT - 1));
    EXPECT_FALSE(tAxis.HasRecInRange(dwT + 201, dwT + 300));
    tWnd.m_nChnId = 2;
    EXPECT_FALSE(tAxis.HasRecInRange(dwT, dwT + 300));
    // The window is a local object and goes before the fixture does, so the pane must not keep its
    // address.
    m_tPane.m_pSel = nullptr;
}

TEST_F(TimeAxisTest, FilterResultsAndResetReplaceWhatIsShown)
{
    CLabelTimeAxis tAxis;
    const uint32_t dwT = LocalSec(2023, 7, 3, 8);
    tAxis.OnAddChnRec(1, {Item(dwT, 1000)});
    PBDATAMGR->m_nSearchMode = PBSEARCH_FILTER;
    PBDATAMGR->m_nFilterType = PBFILTER_LOCKED;
    m_tLeft.m_nItemFilter = PBFILTER_EVENT;  // nothing selected on the locked page
    // With nothing selected on the current page the axis keeps what it had, here channel 1.
    tAxis.SetSearchRecItem();
    EXPECT_EQ(QList<int>({1}), tAxis.ChnRec().keys());

    m_tLeft.m_nItemFilter = PBFILTER_LOCKED;
    m_tLeft.m_nChnId = 5;
    m_tLeft.m_tItem = Item(dwT + 7200, 30000, NET_RECEVENT_MOTIVE, "/rec/locked");
    // A selected item replaces the records of every channel with this single one and moves the
    // centre to its start.
    tAxis.SetSearchRecItem();
    ASSERT_EQ(QList<int>({5}), tAxis.ChnRec().keys());
    ASSERT_EQ(1, tAxis.ChnRec()[5].size());
    EXPECT_STREQ("/rec/locked", tAxis.ChnRec()[5][0].szRecUrl);
    EXPECT_EQ(dwT + 7200, tAxis.GetMidTime());

    // A tag: only with the tag filter.
    m_tLeft.m_bHasTag = true;
    snprintf(m_tLeft.m_tTag.szTime, sizeof(m_tLeft.m_tTag.szTime), "%s", LocalText(dwT + 60).c_str());
    // The filter is still the locked page, so the tag waiting in the left pane must not move the
    // centre.
    tAxis.SetSearchTagTime();
    EXPECT_EQ(dwT + 7200, tAxis.GetMidTime());
    PBDATAMGR->m_nFilterType = PBFILTER_TAG;
    tAxis.SetSearchTagTime();
    EXPECT_EQ(dwT + 60, tAxis.GetMidTime());

    tAxis.SetCurChnId(5);
    tAxis.SetABTime(dwT, dwT + 10);
    // Also forgets the current channel, the A-B section's surroundings such as the records, and
    // the searched range, and puts the centre on today's midnight.
    tAxis.Reset();
    EXPECT_TRUE(tAxis.ChnRec().isEmpty());
    EXPECT_EQ(-1, tAxis.GetCurChnId());
    EXPECT_EQ(LocalSec(QDate::currentDate().year(), QDate::currentDate().month(), QDate::currentDate().day()),
              tAxis.GetMidTime());
    // Start values other than 0 make sure that GetRecRange really writes both.
    uint32_t dwStart = 1;
    uint32_t dwEnd = 1;
    tAxis.GetRecRange(&dwStart, &dwEnd);
    EXPECT_EQ(0u, dwStart + dwEnd);
}

TEST_F(TimeAxisTest, QueryWidensTheSearchedRangeAsTheCentreMoves)
{
    Login();
    m_tPane.m_vecBind = {1};
    CLabelTimeAxis tAxis;
    const uint32_t dwMid = LocalSec(2023, 7, 10, 12);
    const uint32_t dwDay = 86400;
    struct TCase {
        const char *szWhat;
        uint32_t dwNewMid;
        std::vector<std::string> vecSearches;
    };
    // The searched range starts as one day either side of dwMid. A centre inside needs nothing.
    // Outside, only the missing side is searched: a distance of less than a day is widened to a
    // full day, so 10 hours before the start asks for 24, and a longer one reaches just to the new
    // centre, so 3 days ask for 3.
    const TCase atCases[] = {
        {"inside", dwMid + 3600, {}},
        {"3 days before", dwMid - dwDay - 3 * dwDay, {Range(dwMid - 4 * dwDay, dwMid - dwDay)}},
        {"10 hours before", dwMid - dwDay - 36000, {Range(dwMid - 2 * dwDay, dwMid - dwDay)}},
        {"10 hours after", dwMid + dwDay + 36000, {Range(dwMid + dwDay, dwMid + 2 * dwDay)}},
        {"3 days after", dwMid + dwDay + 3 * dwDay, {Range(dwMid + dwDay, dwMid + 4 * dwDay)}},
    };
    for (const TCase &tCase : atCases) {
        SCOPED_TRACE(tCase.szWhat);
        // Starts each case from the same range, since the case before has widened it.
        SearchAround(tAxis, dwMid);
        tAxis.SetQueryRecTime(QDateTime::fromSecsSinceEpoch(tCase.dwNewMid));
        tAxis.QueryRec(false);
        // The busy dialog stays up until the search's end has arrived.
        EXPECT_EQ(tCase.vecSearches.empty() ? 0 : 1, CLoadingDialog::GetInstance()->StartCount());
        WaitQuery(tAxis);
        EXPECT_EQ(0, CLoadingDialog::GetInstance()->StartCount());
        // Comparing the exact list also shows that the part already searched isn't requested
        // again.
        EXPECT_EQ(tCase.vecSearches, Searches());
    }
    // The last search widened the range to what was asked in all.
    uint32_t dwStart = 0;
    uint32_t dwEnd = 0;
    tAxis.GetRecRange(&dwStart, &dwEnd);
    // Old and new range are joined: the start remains from the first search and the end comes from
    // the last case, three days past dwMid + 1 day.
    EXPECT_EQ(dwMid - dwDay, dwStart);
    EXPECT_EQ(dwMid + 4 * dwDay, dwEnd);
}

TEST_F(TimeAxisTest, SegmentModeSearchesItsDayOnceAndFiltersSearchNothing)
{
    Login();
    m_tPane.m_vecBind = {2, 1};
    CLabelTimeAxis tAxis;
    const uint32_t dwMid = LocalSec(2023, 7, 14, 11, 30);
    tAxis.SetQueryRecTime(QDateTime::fromSecsSinceEpoch(dwMid));
    PBDATAMGR->m_nSearchMode = PBSEARCH_SEGMENT;
    tAxis.QueryRec(true);
    WaitQuery(tAxis);
    // Segment mode takes the calendar day of the centre, from 00:00:00 to 23:59:59, and not a day
    // either side of 11:30. The string appears twice because each bound channel has its own
    // request.
    const std::string strDay = Range(LocalSec(2023, 7, 14), LocalSec(2023, 7, 14, 23, 59, 59));
    EXPECT_EQ((std::vector<std::string>{strDay, strDay}), Searches());
    ASSERT_TRUE(s_pRec->ClearLog());
    tAxis.SetQueryRecTime(QDateTime::fromSecsSinceEpoch(dwMid + 3 * 86400));
    // The centre is now three days outside the searched day, which in the time mode would lead to
    // a search. Here it mustn't.
    tAxis.QueryRec(false);
    WaitQuery(tAxis);
    EXPECT_TRUE(Searches().empty());
    // Channel 2's manual recording of that morning.
    ASSERT_EQ(1, tAxis.ChnRec().value(2).size());
    EXPECT_EQ(NET_RECEVENT_MANUAL, tAxis.ChnRec().value(2)[0].dwEventType);

    // The event and locked-record pages bring their own items.
    PBDATAMGR->m_nSearchMode = PBSEARCH_FILTER;
    // A fresh query on these pages still empties the held records, but sends no request.
    for (int nFilter : {PBFILTER_EVENT, PBFILTER_LOCKED}) {
        PBDATAMGR->m_nFilterType = nFilter;
        tAxis.QueryRec(true);
        WaitQuery(tAxis);
        EXPECT_TRUE(tAxis.ChnRec().isEmpty());
    }
    EXPECT_TRUE(Searches().empty());
    // A tag search searches around its centre.
    PBDATAMGR->m_nFilterType = PBFILTER_TAG;
    tAxis.QueryRec(true);
    WaitQuery(tAxis);
    const uint32_t dwNewMid = dwMid + 3 * 86400;
    // Nothing was logged since the last clearing, so these are the tag search's own requests, one
    // for each of the two bound channels.
    EXPECT_EQ(2u, Searches().size());
    EXPECT_EQ(Range(dwNewMid - 86400, dwNewMid + 86400), Searches().front());
}

TEST_F(TimeAxisTest, TwoSearchesOverOneRecordingAppendItTwice)
{
    Login();
    m_tPane.m_vecBind = {1};
    CLabelTimeAxis tAxis;
    // Recording 2 (08:10:00 local, 20 s) straddles the start of the first search.
    const uint32_t dwRec2 = 1688364600;
    // Ten seconds into a recording of 20, so that it overlaps both the first range and the earlier
    // one that ends here.
    const uint32_t dwRangeStart = dwRec2 + 10;
    tAxis.SetQueryRecTime(QDateTime::fromSecsSinceEpoch(dwRangeStart + 86400));
    tAxis.QueryRec(true);
    WaitQuery(tAxis);
    // Ten hours before the range start is less than a day, so the second search covers the full
    // day up to dwRangeStart and meets recording 2 again at the seam.
    tAxis.SetQueryRecTime(QDateTime::fromSecsSinceEpoch(dwRangeStart - 36000));
    tAxis.QueryRec(false);
    WaitQuery(tAxis);
    EXPECT_EQ((std::vector<std::string>{Range(dwRangeStart, dwRangeStart + 2 * 86400),
                                        Range(dwRangeStart - 86400, dwRangeStart)}),
              Searches());
    const QVector<TNetChnRecItem> vec = tAxis.ChnRec().value(1);
    // One record from the first search and two from the second, appended behind it. The axis
    // neither sorts nor removes duplicates, so code walking this list must expect both.
    ASSERT_EQ(3, vec.size());
    EXPECT_STREQ(vec[0].szRecUrl, vec[2].szRecUrl);
    EXPECT_STREQ("/record/rec-2-ch1.mp4", vec[0].szRecUrl);
    EXPECT_STREQ("/record/rec-1-ch1.mp4", vec[1].szRecUrl);
}

TEST_F(TimeAxisTest, PlayProgressMovesTheCentreAndSearchesOutsideTheRange)
{
    Login();
    CSummerTimeMgr::GetInstance()->UpdateSummerInfo(2023);
    m_tPane.m_vecBind = {1};
    CLabelTimeAxis tAxis;
    const uint32_t dwMid = LocalSec(2023, 10, 28, 12);
    SearchAround(tAxis, dwMid);

    // The first pass of the repeated hour, marked, and the second, plain.
    tAxis.UpdatePlayProgress("2023-10-29T02:30:00 DST");
    // 02:30 occurs twice on this date. The marked text is still summer time, 00:30 UTC; the plain
    // one below is 01:30 UTC, 3600 s later. Losing the marker would make playback jump by an hour.
    EXPECT_EQ(1698539400u, tAxis.GetMidTime());
    tAxis.UpdatePlayProgress("2023-10-29T02:30:00");
    EXPECT_EQ(1698543000u, tAxis.GetMidTime());
    // The tick goes back to the full hour of the second pass, 30 minutes earlier, and not into the
    // first pass.
    EXPECT_EQ(1698543000u - 30 * 60, tAxis.GetTickTime());
    tAxis.UpdatePlayProgress("not a time");
    // A text that can't be parsed is ignored and leaves the centre as it was.
    EXPECT_EQ(1698543000u, tAxis.GetMidTime());
    WaitQuery(tAxis);
    // The range reaches one day past noon of the 28th, so both passes lie inside it and moving the
    // centre needs no request.
    EXPECT_TRUE(Searches().empty());

    // Four days on: the gap of more than a day is searched to the new centre.
    const uint32_t dwFar = LocalSec(2023, 11, 2, 12);
    tAxis.UpdatePlayProgress(QString::fromStdString(LocalText(dwFar)));
    EXPECT_EQ(dwFar, tAxis.GetMidTime());
    WaitQuery(tAxis);
    EXPECT_EQ((std::vector<std::string>{Range(dwMid + 86400, dwFar)}), Searches());
}

// The recorder's catalogue as it keeps it, read from its own code.
nlohmann::json CatalogueRecordings()
{
    QString strOut;
    const QString strCommand =
        QString("cd '%1' && python3 -c 'import json; from recorder.handlers import record; "
                "print(json.dumps(record.DEFAULTS[\"recordings\"]))'")
            .arg(QString::fromStdString(SourcePath("tools/recsim")));
    EXPECT_EQ(0, RunCommand(strCommand, &strOut));
    // With exceptions turned off, bad output gives a discarded value, which the caller recognises
    // because it isn't an array.
    return nlohmann::json::parse(strOut.toStdString(), nullptr, false);
}

// The colour of each column of a screenshot row, as ImageMagick reads it.
QStringList ShotRow(const QString &strShot, int nY)
{
    // Crops one row of the picture and has it listed as text, one line per pixel; sed keeps just
    // the colour, and the heading line has no match. The list index is thus the column. A depth of
    // 8 bits gives the six digits that the pattern looks for.
    QString strOut;
    EXPECT_EQ(0, RunCommand(QString("convert '%1' -crop %2x1+0+%3 +repage -depth 8 txt:- | "
                                    "sed -n 's/.* \\(#[0-9A-Fa-f]\\{6\\}\\).*/\\1/p'")
                                .arg(strShot)
                                .arg(kAxisW)
                                .arg(nY),
                            &strOut));
    return strOut.toUpper().split('\n', Qt::SkipEmptyParts);
}

QString Shoot(CLabelTimeAxis &tAxis, const char *szName)
{
    // Paints at once, and the wait after it gives the X server time to show the result. Unlike
    // Render, the picture taken is the window as the display holds it.
    tAxis.repaint();
    QTest::qWait(200);
    const QString strShot = ArtefactPath(szName);
    EXPECT_EQ(0, RunCommand(QString("import -window 0x%1 '%2'").arg(tAxis.winId(), 0, 16).arg(strShot)));
    return strShot;
}

TEST_F(TimeAxisTest, ShowsTheRecordersCatalogueAroundTheCentre)
{
    Login();
    m_tPane.m_vecBind = {1, 2};
    const nlohmann::json tCatalogue = CatalogueRecordings();
    ASSERT_TRUE(tCatalogue.is_array()) << tCatalogue.dump();
    CLabelTimeAxis tAxis;
    Show(tAxis);
    tAxis.SetCurChnId(1);
    const uint32_t dwMid = LocalSec(2023, 7, 3);
    SearchAround(tAxis, dwMid);

    // What the axis holds is the catalogue's list for the bound channels.
    std::vector<std::string> vecWanted;
    for (const nlohmann::json &tRec : tCatalogue) {
        const uint32_t dwStart = tRec["start"].get<uint32_t>();
        const uint32_t dwEnd = dwStart + tRec["duration"].get<uint32_t>();
        // The same test of overlap the search should apply: a recording that only reaches into the
        // two days counts too, and both ends are inclusive.
        if ((tRec["chn"] == 1 || tRec["chn"] == 2) && dwEnd >= dwMid - 86400 && dwStart <= dwMid + 86400) {
            vecWanted.push_back(std::to_string(tRec["chn"].get<int>()) + "@" + std::to_string(dwStart) + "+" +
                                std::to_string(tRec["duration"].get<int>()));
        }
    }
    ASSERT_FALSE(vecWanted.empty());
    std::vector<std::string> vecHeld;
    for (auto it = tAxis.ChnRec().cbegin(); it != tAxis.ChnRec().cend(); ++it) {
        for (const TNetChnRecItem &tItem : it.value()) {
            // The held start is text and the length milliseconds, so both are brought back to the
            // catalogue's seconds, the length rounded to the nearest: 20000 gives 20500 ÷ 1000 =
            // 20.
            vecHeld.push_back(std::to_string(it.key()) + "@" +
                              std::to_string(CSummerTimeMgr::GetInstance()->TimeStrToSec(tItem.szStartTime)) + "+" +
                              std::to_string((tItem.dwDuration + 500) / 1000));
        }
    }
    // Compares the order as well. The held records come channel by channel, so the catalogue has
    // to list the bound channels in the same grouping.
    EXPECT_EQ(vecWanted, vecHeld);

    // At 08:05 and level 6 both recordings of the morning are in view.
    const uint32_t dwView = LocalSec(2023, 7, 3, 8, 5);
    tAxis.UpdatePlayProgress(QString::fromStdString(LocalText(dwView)));
    WaitQuery(tAxis);
    Shoot(tAxis, "timeaxis-level2-all-rows.png");
    SetLevel(tAxis, 6);
    const QString strShot = Shoot(tAxis, "timeaxis-level6-all-rows.png");

    struct TBar {
        int nFirst;
        int nLast;
        QString strColour;
    };
    std::vector<TBar> vecBars;
    for (const nlohmann::json &tRec : tCatalogue) {
        const uint32_t dwStart = tRec["start"].get<uint32_t>();
        // The expected bars come from the catalogue and Level6Column alone, without asking the
        // axis. A start at 08:10 is 300 s after the centre and gives column 800; 20 s later, 320 s
        // gives 813.
        const int nFirst = Level6Column(dwStart, dwView);
        const int nLast = Level6Column(dwStart + tRec["duration"].get<uint32_t>(), dwView);
        if (tRec["chn"] == 1 && nLast >= 0 && nFirst < kAxisW) {
            vecBars.push_back({nFirst, nLast, tRec["kind"] == "motive" ? "#F5317B" : "#1683DA"});
        }
    }
    ASSERT_EQ(2u, vecBars.size());
    // Compares whole rows column by column. With bBars false the row must be plain background
    // throughout, apart from the centre line.
    auto CheckRows = [&](const QString &strPng, const std::vector<int> &vecRows, bool bBars) {
        for (int nY : vecRows) {
            SCOPED_TRACE(nY);
            const QStringList list = ShotRow(strPng, nY);
            ASSERT_EQ(kAxisW, list.size());
            for (int x = 0; x < kAxisW; x++) {
                // The centre line is drawn over bars and background alike, so its column is
                // checked on its own.
                if (x == kAxisW / 2) {
                    EXPECT_EQ("#27AE61", list[x]);
                    continue;
                }
                QString strWanted = kBackground;
                bool bEdge = false;
                for (const TBar &tBar : vecBars) {
                    if (bBars && x >= tBar.nFirst && x <= tBar.nLast) {
                        strWanted = tBar.strColour;
                    }
                    // Leaves one column either side of each bar edge unchecked, for differences in
                    // rounding. Rows expected to be empty get no such allowance.
                    bEdge = bEdge || abs(x - tBar.nFirst) <= 1 || abs(x - tBar.nLast) <= 1;
                }
                if (!bEdge || !bBars) {
                    EXPECT_EQ(strWanted, list[x]) << "column " << x;
                }
            }
        }
    };
    // The first three rows are the selected channel's bar, the last three the bar of all channels.
    // Both are held against channel 1's recordings only, so channel 2 must add nothing visible in
    // this half hour.
    CheckRows(strShot, {8, 9, 10, 12, 13, 14}, true);
    // The centre line at width ÷ 2, alone above the bars.
    const QStringList listTop = ShotRow(strShot, 4);
    EXPECT_EQ("#27AE61", listTop.value(kAxisW / 2));
    EXPECT_EQ(kBackground, listTop.value(kAxisW / 2 - 1));
    EXPECT_EQ(kBackground, listTop.value(kAxisW / 2 + 1));

    // Sync mode: the selected channel's row alone.
    PBDATAMGR->SetSyncMode(true);
    const QString strSync = Shoot(tAxis, "timeaxis-level6-selected-row.png");
    CheckRows(strSync, {8, 9, 10}, true);
    CheckRows(strSync, {12, 13, 14}, false);
}

TEST_F(TimeAxisTest, BothPassesOfTheRepeatedHourSitAnHourApart)
{
    Login();
    m_tPane.m_vecBind = {1};
    CLabelTimeAxis tAxis;
    SearchAround(tAxis, LocalSec(2023, 10, 29));
    const QVector<TNetChnRecItem> vec = tAxis.ChnRec().value(1);
    std::vector<uint32_t> vecStarts;
    for (const TNetChnRecItem &tItem : vec) {
        // Compares the 19 characters of date and time, which are the same for both recordings.
        // Only what follows them tells the passes apart.
        EXPECT_EQ(0, strncmp(tItem.szStartTime, "2023-10-29T02:30:00", 19)) << tItem.szStartTime;
        vecStarts.push_back(CSummerTimeMgr::GetInstance()->TimeStrToSec(tItem.szStartTime));
    }
    EXPECT_EQ((std::vector<uint32_t>{1698539400, 1698543000}), vecStarts);
    TNetChnRecItem tOut;
    // Five seconds into the second pass. Were both starts read as the same hour, the first
    // recording could be returned, and its event type would give it away.
    ASSERT_TRUE(tAxis.GetRecItemInfo(1, 1698543005u, &tOut));
    EXPECT_EQ(NET_RECEVENT_MOTIVE, tOut.dwEventType);
}

}  // namespace
