// The record calendar as a real window under Xvfb: the grid of a month with
// either first week day, stepping by month and year up to the calendar's
// limits, the signals a click on a neighbouring month's day gives, and the
// days with recordings of the demo recorder's catalogue, checked in a kept
// screenshot with ImageMagick.
#include <string.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "appstyle.h"
#include "canlendar.h"
#include "clientlogin.h"
#include "clientresources.h"
#include "clienttestenv.h"
#include "datamgr.h"
#include "iconfont.h"
#include "netsdk.h"
#include "recsim_suite.h"

namespace {

// Both fixtures call this from their SetUpTestSuite, so it can run twice in one test process.
// EnsureQtApp has to come first: the font and the style sheet are applied to the QApplication
// instance it provides, and the pointer is dereferenced without a check.
void StartCalendarApp()
{
    EnsureQtApp();
    InitClientResources();
    QApplication *pApp = qobject_cast<QApplication *>(QApplication::instance());
    ApplyAppFont(*pApp);
    ApplyAppStyleSheet(*pApp);
    LoadIconFont();
}

// The calendar in a window as wide as the date pane, on the pane's white.
class CCalendarWindow : public QWidget {
public:
    // The calendar is a child of the window and is deleted with it, so a test makes one window per
    // case and frees nothing itself.
    explicit CCalendarWindow(bool bMondayFirst = false)
    {
        setObjectName("datesel");
        // The id selector keeps the white background to this window, so the calendar's widgets are
        // not recoloured by it.
        setStyleSheet("QWidget#datesel { background: #ffffff; }");
        m_pCalendar = new Canlendar(this, bMondayFirst);
        auto *pLayout = new QVBoxLayout(this);
        pLayout->setContentsMargins(0, 0, 0, 0);
        pLayout->addWidget(m_pCalendar);
        pLayout->addStretch();
        resize(210, 240);
        move(40, 40);
        // Signals are logged by name in the order they arrive, so a test compares both which ones
        // came and their sequence. The plus sign stands for a set bHighlight flag, which a click
        // on a day marked with recordings gives.
        connect(m_pCalendar, &Canlendar::SignalDateChange, [this](QDate, bool bHighlight) {
            m_listEvents << (bHighlight ? "DateChange+" : "DateChange");
        });
        connect(m_pCalendar, &Canlendar::SignalPanelChange, [this] { m_listEvents << "PanelChange"; });
        connect(m_pCalendar, &Canlendar::selectionChanged, [this] { m_listEvents << "selectionChanged"; });
    }
    bool ShowExposed()
    {
        // Mouse clicks and the screenshot need a window that is really on the display, so the
        // result is false when the window is not exposed in time, and the tests assert on it.
        show();
        return QTest::qWaitForWindowExposed(this);
    }
    // The step button that shows the glyph.
    QPushButton *StepButton(int nGlyph) const
    {
        // The step buttons are told apart by their text alone, a single icon font character, which
        // cannot equal a day number. With no match the result is null, and Click reports that as a
        // failure.
        for (QPushButton *pButton : m_pCalendar->findChildren<QPushButton *>()) {
            if (pButton->text() == QString(QChar(nGlyph))) {
                return pButton;
            }
        }
        return nullptr;
    }
    void Click(QPushButton *pButton)
    {
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // and then fails at its own checks of date and signals.
        ASSERT_NE(nullptr, pButton);
        QTest::mouseClick(pButton, Qt::LeftButton);
    }
    Canlendar *m_pCalendar;
    QStringList m_listEvents;
};

// The cell's state is kept in a dynamic property. The tests meet "month" for a day of the shown
// month, "over_month" for a neighbouring month's day and "highlight" for a day with recordings,
// which takes the place of "month".
QString Form(const Canlendar &tCal, int nIndex)
{
    return tCal.DayButton(nIndex)->property("form").toString();
}

class CanlendarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartCalendarApp(); }
};

TEST_F(CanlendarTest, GridOfAMonthWithEitherFirstWeekDay)
{
    // Each row holds the selected day, the cells of its month's first and last day, and the dates
    // in cells 0 and 41. May 2023 begins on a Monday: with Sunday first, 30 April takes cell 0 and
    // the month fills cells 1 to 31; with Monday first it fills cells 0 to 30.
    const struct {
        bool bMondayFirst;
        QDate tSelected;
        int nFirstCell, nLastCell;
        QDate tCell0, tCell41;
    } atCases[] = {
        // October 2023 begins on a Sunday, May 2023 on a Monday.
        {false, QDate(2023, 10, 15), 0, 30, QDate(2023, 10, 1), QDate(2023, 11, 11)},
        {false, QDate(2023, 5, 10), 1, 31, QDate(2023, 4, 30), QDate(2023, 6, 10)},
        {true, QDate(2023, 10, 15), 6, 36, QDate(2023, 9, 25), QDate(2023, 11, 5)},
        {true, QDate(2023, 5, 10), 0, 30, QDate(2023, 5, 1), QDate(2023, 6, 11)},
        // Across the years: December before January, January after December.
        {false, QDate(2024, 1, 20), 1, 31, QDate(2023, 12, 31), QDate(2024, 2, 10)},
        {false, QDate(2023, 12, 5), 5, 35, QDate(2023, 11, 26), QDate(2024, 1, 6)},
        // A February of 28 days beginning on a Sunday fills only four rows.
        {false, QDate(2026, 2, 1), 0, 27, QDate(2026, 2, 1), QDate(2026, 3, 14)},
    };
    for (const auto &t : atCases) {
        SCOPED_TRACE(t.tSelected.toString(Qt::ISODate).toStdString() + (t.bMondayFirst ? " Monday first" : ""));
        // The window is not shown in this test. Dates, texts and check states are read straight
        // from the calendar, so there is no wait for exposure.
        CCalendarWindow tWindow(t.bMondayFirst);
        Canlendar &tCal = *tWindow.m_pCalendar;
        tCal.SetSelectedDate(t.tSelected);
        EXPECT_EQ(t.nFirstCell, tCal.FirstCell());
        EXPECT_EQ(t.nLastCell, tCal.LastCell());
        EXPECT_EQ(t.tCell0, tCal.GridDate(0));
        EXPECT_EQ(t.tCell41, tCal.GridDate(41));
        int nChecked = 0;
        for (int i = 0; i < Canlendar::GRID_CELLS; i++) {
            const QDate tDate = tCal.GridDate(i);
            // The cells must be consecutive days. This one is fatal because the checks below
            // compare each cell with its date.
            ASSERT_EQ(tCal.GridDate(0).addDays(i), tDate);
            EXPECT_EQ(QString::number(tDate.day()), tCal.DayButton(i)->text());
            // Comparing the month number without the year is enough: 42 days in a row cannot reach
            // the same month of another year.
            const bool bInMonth = tDate.month() == t.tSelected.month();
            EXPECT_EQ(bInMonth ? "month" : "over_month", Form(tCal, i)) << i;
            EXPECT_EQ(tDate == t.tSelected, tCal.DayButton(i)->isChecked()) << i;
            // Counts the checked cells, so that exactly one day of the whole grid is marked as
            // selected.
            nChecked += tCal.DayButton(i)->isChecked();
        }
        EXPECT_EQ(1, nChecked);
        // Entry 0 of the year box is the year 2000 and entry 0 of the month box is January, so
        // October 2023 gives the indexes 23 and 9.
        EXPECT_EQ(t.tSelected.year() - 2000, tCal.YearBox()->currentIndex());
        EXPECT_EQ(t.tSelected.month() - 1, tCal.MonthBox()->currentIndex());
        EXPECT_EQ(t.bMondayFirst ? QStringList({"一", "二", "三", "四", "五", "六", "日"})
                                 : QStringList({"日", "一", "二", "三", "四", "五", "六"}),
                  tCal.WeekDayTexts());
    }
}

TEST_F(CanlendarTest, StepsByMonthAndYearWithinTheCalendarsYears)
{
    // Each row is a start date, the button to click, the date expected after it and the signals in
    // order. A day the target month lacks is cut to that month's last day: 31 January goes to 28
    // February in 2023 and to 29 February in 2024.
    const struct {
        const char *szName;
        QDate tFrom;
        int nGlyph;
        QDate tTo;
        QStringList listEvents;
    } atCases[] = {
        {"31 January, next month", QDate(2023, 1, 31), ICONFONT_ArrowRight, QDate(2023, 2, 28),
         {"DateChange", "selectionChanged", "PanelChange"}},
        {"31 January of a leap year", QDate(2024, 1, 31), ICONFONT_ArrowRight, QDate(2024, 2, 29),
         {"DateChange", "selectionChanged", "PanelChange"}},
        {"31 March, previous month", QDate(2023, 3, 31), ICONFONT_ArrowLeft, QDate(2023, 2, 28),
         {"DateChange", "selectionChanged", "PanelChange"}},
        {"December, next month", QDate(2023, 12, 15), ICONFONT_ArrowRight, QDate(2024, 1, 15),
         {"DateChange", "selectionChanged", "PanelChange"}},
        {"January, previous month", QDate(2024, 1, 15), ICONFONT_ArrowLeft, QDate(2023, 12, 15),
         {"DateChange", "selectionChanged", "PanelChange"}},
        {"29 February, next year", QDate(2024, 2, 29), ICONFONT_DoubleArrowRight, QDate(2025, 2, 28),
         {"DateChange", "selectionChanged", "PanelChange"}},
        {"previous year", QDate(2023, 6, 1), ICONFONT_DoubleArrowLeft, QDate(2022, 6, 1),
         {"DateChange", "selectionChanged", "PanelChange"}},
        // The limits: the month steps do nothing at all, the year steps still
        // tell that the panel was asked to change.
        {"December 2037, next month", QDate(2037, 12, 31), ICONFONT_ArrowRight, QDate(2037, 12, 31), {}},
        {"January 2000, previous month", QDate(2000, 1, 1), ICONFONT_ArrowLeft, QDate(2000, 1, 1), {}},
        {"2037, next year", QDate(2037, 3, 3), ICONFONT_DoubleArrowRight, QDate(2037, 3, 3), {"PanelChange"}},
        {"2000, previous year", QDate(2000, 3, 3), ICONFONT_DoubleArrowLeft, QDate(2000, 3, 3), {"PanelChange"}},
    };
    CCalendarWindow tWindow;
    ASSERT_TRUE(tWindow.ShowExposed());
    Canlendar &tCal = *tWindow.m_pCalendar;
    for (const auto &t : atCases) {
        SCOPED_TRACE(t.szName);
        tCal.SetSelectedDate(t.tFrom);
        // One window serves all the rows, so a refused start date would leave the previous row's
        // result in place and make the step check meaningless.
        ASSERT_EQ(t.tFrom, tCal.GetSelectedDate());
        // Cleared after the start date is set, so that signals from SetSelectedDate do not count
        // as signals of the click.
        tWindow.m_listEvents.clear();
        tWindow.Click(tWindow.StepButton(t.nGlyph));
        EXPECT_EQ(t.tTo, tCal.GetSelectedDate());
        EXPECT_EQ(t.listEvents, tWindow.m_listEvents);
        EXPECT_EQ(t.tTo.year() - 2000, tCal.YearBox()->currentIndex());
        EXPECT_EQ(t.tTo.month() - 1, tCal.MonthBox()->currentIndex());
    }

    // The boxes pick year and month; dates outside the years are refused.
    tCal.SetSelectedDate(QDate(2023, 3, 31));
    // Index 1 is February, so the selected 31 March becomes 28 February, the same cut as with the
    // step buttons.
    tCal.MonthBox()->setCurrentIndex(1);
    EXPECT_EQ(QDate(2023, 2, 28), tCal.GetSelectedDate());
    // Index 37 is the year 2037, the last one; the 28th exists there and stays.
    tCal.YearBox()->setCurrentIndex(37);
    EXPECT_EQ(QDate(2037, 2, 28), tCal.GetSelectedDate());
    tWindow.m_listEvents.clear();
    // The day after the last year, the day before the first and an invalid date: each is ignored,
    // with no signal and no change of the selection.
    tCal.SetSelectedDate(QDate(2038, 1, 1));
    tCal.SetSelectedDate(QDate(1999, 12, 31));
    tCal.SetSelectedDate(QDate());
    EXPECT_EQ(QDate(2037, 2, 28), tCal.GetSelectedDate());
    EXPECT_TRUE(tWindow.m_listEvents.isEmpty());
}

TEST_F(CanlendarTest, ClickOnANeighbouringMonthsDayChangesThePanelFirst)
{
    CCalendarWindow tWindow;
    ASSERT_TRUE(tWindow.ShowExposed());
    Canlendar &tCal = *tWindow.m_pCalendar;
    tCal.SetSelectedDate(QDate(2023, 5, 10));
    ASSERT_EQ(QDate(2023, 4, 30), tCal.GridDate(0));

    tWindow.m_listEvents.clear();
    tWindow.Click(tCal.DayButton(0));
    // The panel change comes ahead of the date change here, while the step buttons report it last.
    EXPECT_EQ(QStringList({"PanelChange", "DateChange", "selectionChanged"}), tWindow.m_listEvents);
    EXPECT_EQ(QDate(2023, 4, 30), tCal.GetSelectedDate());
    EXPECT_EQ(3, tCal.MonthBox()->currentIndex());
    // April 2023 begins on a Saturday: the 30th is the last cell of its month.
    EXPECT_EQ(35, tCal.LastCell());
    // Saturday is column 6 with Sunday first, so 1 April is in cell 6 and the 30th in cell 6 + 29
    // = 35. The chosen date moved there from cell 0, and the check mark has to move with it.
    EXPECT_TRUE(tCal.DayButton(35)->isChecked());

    // A day of the shown month: no panel change; clicking it again keeps it.
    tWindow.m_listEvents.clear();
    // With 1 April in cell 6, cell 10 holds 5 April.
    tWindow.Click(tCal.DayButton(10));
    EXPECT_EQ(QStringList({"DateChange", "selectionChanged"}), tWindow.m_listEvents);
    EXPECT_EQ(QDate(2023, 4, 5), tCal.GetSelectedDate());
    // A click on a checkable button that is already checked would normally uncheck it; the
    // selected day has to stay marked.
    tWindow.Click(tCal.DayButton(10));
    EXPECT_TRUE(tCal.DayButton(10)->isChecked());
    EXPECT_EQ(QDate(2023, 4, 5), tCal.GetSelectedDate());

    // January 2038 shows after December 2037 but cannot be chosen.
    tCal.SetSelectedDate(QDate(2037, 12, 1));
    tWindow.m_listEvents.clear();
    // 1 December 2037 is a Tuesday in cell 2, so cell 41 lies 39 days later, on 9 January 2038.
    tWindow.Click(tCal.DayButton(41));
    EXPECT_TRUE(tWindow.m_listEvents.isEmpty());
    EXPECT_EQ(QDate(2037, 12, 1), tCal.GetSelectedDate());
    // The refused click must leave no check mark behind either, or the grid would show a day that
    // is not selected.
    EXPECT_FALSE(tCal.DayButton(41)->isChecked());
}

TEST_F(CanlendarTest, DayThirtyOneOfAThirtyDayMonthMarksNothing)
{
    CCalendarWindow tWindow;
    ASSERT_TRUE(tWindow.ShowExposed());
    Canlendar &tCal = *tWindow.m_pCalendar;
    tCal.SetSelectedDate(QDate(2023, 6, 15));
    tWindow.m_listEvents.clear();
    // Bit n - 1 stands for day n, so these are days 30 and 31. June has no day 31, and its bit
    // must not run over into the cell of 1 July.
    tCal.SetRecDays((1u << 29) | (1u << 30));
    QList<QDate> listMarked;
    for (int i = 0; i < Canlendar::GRID_CELLS; i++) {
        if (Form(tCal, i) == "highlight") {
            listMarked << tCal.GridDate(i);
        }
    }
    EXPECT_EQ(QList<QDate>({QDate(2023, 6, 30)}), listMarked);
    EXPECT_TRUE(tWindow.m_listEvents.isEmpty());  // marks change no selection

    // The marked day tells the date pane that it has recordings.
    tWindow.Click(tCal.DayButton(tCal.LastCell()));
    // The last cell is 30 June, a day of the shown month, so the click gives no panel change; the
    // plus sign shows the highlight flag.
    EXPECT_EQ(QStringList({"DateChange+", "selectionChanged"}), tWindow.m_listEvents);
}

// The days come from the recorder's month map of July 2023 for the two
// channels of its catalogue.
class CanlendarRecorderTest : public CRecSimSuite<> {
protected:
    // The recorder and the client SDK are started before the data manager; TearDownTestSuite stops
    // the three in the opposite order.
    static void SetUpTestSuite()
    {
        StartCalendarApp();
        StartRecorder();
        StartClientSdk();
        CDataMgr::GetInstance()->start();
    }
    static void TearDownTestSuite()
    {
        CDataMgr::GetInstance()->StopThread();
        StopClientSdk();
        StopRecorder();
    }
    // A fatal failure in SetUp keeps the test body from running, so no login is tried against a
    // recorder that is not ready.
    void SetUp() override { ASSERT_TRUE(RecorderReady()); }
};

TEST_F(CanlendarRecorderTest, HighlightsExactlyTheRecordersDaysOfJuly2023)
{
    uint32_t dwHandle = 0;
    ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &dwHandle));
    TNetChnMonthRecCond tCond;
    // The condition and the result are zeroed first, so that whatever is not set below is 0 and
    // not stack garbage.
    memset(&tCond, 0, sizeof(tCond));
    tCond.nChnNum = 2;
    tCond.anChnId[0] = 1;
    tCond.anChnId[1] = 2;
    tCond.nYear = 2023;
    tCond.nMonth = 7;
    TNetChnMonthRec tRec;
    memset(&tRec, 0, sizeof(tRec));
    ASSERT_EQ(0, NET_GetChnMonthRec(dwHandle, tCond, &tRec));
    EXPECT_TRUE(ClientLogout(dwHandle));
    uint32_t dwMask = 0;
    for (int i = 0; i < tRec.nChnNum; i++) {
        // A day counts when either channel has a recording on it, so the channels' masks are
        // joined.
        dwMask |= tRec.atChnMonthRec[i].dwDayMask;
    }
    // The catalogue's July days, in the recorder's local time.
    const QList<int> listDays = {3, 14, 21, 28};
    uint32_t dwExpected = 0;
    for (int nDay : listDays) {
        // Day 3 sets bit 2, and the four days together give 0x8102004.
        dwExpected |= 1u << (nDay - 1);
    }
    ASSERT_EQ(dwExpected, dwMask);

    CCalendarWindow tWindow;
    Canlendar &tCal = *tWindow.m_pCalendar;
    // The mask carries no month of its own and is read against the month shown, so July is
    // selected first. The 14th is both selected and marked, and it must still count as
    // highlighted.
    tCal.SetSelectedDate(QDate(2023, 7, 14));
    tCal.SetRecDays(dwMask);
    ASSERT_TRUE(tWindow.ShowExposed());
    QList<int> listHighlighted;
    for (int i = 0; i < Canlendar::GRID_CELLS; i++) {
        if (Form(tCal, i) == "highlight") {
            listHighlighted << tCal.GridDate(i).day();
        }
    }
    EXPECT_EQ(listDays, listHighlighted);

    // A point inside each cell, left of its number, as ImageMagick reads it
    // from the screenshot.
    QTest::qWait(200);
    // The look is checked apart from the property: the form can be right while the style sheet
    // paints nothing.
    const QString strShot = ArtefactPath("calendar-recdays.png");
    // Just this window is captured, with its id in hexadecimal, so a pixel of the picture has the
    // same coordinates as a point in the window.
    ASSERT_EQ(0, RunCommand(QString("import -window 0x%1 '%2'").arg(tWindow.winId(), 0, 16).arg(strShot)));
    QStringList listPoints;
    for (int i = 0; i < Canlendar::GRID_CELLS; i++) {
        QPushButton *pButton = tCal.DayButton(i);
        const QPoint tAt = pButton->mapTo(&tWindow, QPoint(3, pButton->height() / 2));
        // Each point becomes one format escape that prints the pixel's colour in hex, so a single
        // run of convert reports all the cells, separated by spaces.
        listPoints << QString("%[hex:u.p{%1,%2}]").arg(tAt.x()).arg(tAt.y());
    }
    QString strOut;
    // The two-string form of arg fills both places in one pass, so a percent sign in the inserted
    // path or points is not taken for a place marker.
    ASSERT_EQ(0, RunCommand(QString("convert '%1' -format '%2' info:").arg(strShot, listPoints.join(' ')), &strOut));
    const QStringList listColours = strOut.trimmed().split(' ');
    // Fatal, because the loop below indexes the colours by cell number.
    ASSERT_EQ(Canlendar::GRID_CELLS, listColours.size()) << strOut.toStdString();
    QList<int> listBlue;
    for (int i = 0; i < Canlendar::GRID_CELLS; i++) {
        // The first six digits are red, green and blue; digits for an alpha channel may follow and
        // are ignored.
        if (listColours[i].left(6).compare("2DB0DC", Qt::CaseInsensitive) == 0) {
            // The day number alone does not tell the month: this grid runs from 25 June to 5
            // August, so it also holds 28 June and 3 August.
            EXPECT_EQ(7, tCal.GridDate(i).month());
            listBlue << tCal.GridDate(i).day();
        }
    }
    EXPECT_EQ(listDays, listBlue) << strOut.toStdString();
}

}  // namespace
