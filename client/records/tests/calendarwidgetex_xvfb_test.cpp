// The date picker of the record pages as a real window under Xvfb, set up as
// the pages set it up: its bar steps by month and year within 2000 to 2037,
// keeps the selection when the day does not exist in the new month, follows a
// page changed by a click on a neighbouring month's day, and frames exactly
// one cell (checked in a kept screenshot of the open picker with ImageMagick).
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "appstyle.h"
#include "calendarwidgetex.h"
#include "clientresources.h"
#include "clienttestenv.h"
#include "iconfont.h"

namespace {

// A date-time editor with the picker, as a search page holds one.
class CPickerWindow : public QWidget {
public:
    CPickerWindow()
    {
        m_pEdit = new QDateTimeEdit(this);
        m_pEdit->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
        m_pEdit->setCalendarPopup(true);
        m_pCalendar = new CCalendarWidgetEx;
        m_pEdit->setCalendarWidget(m_pCalendar);
        m_pCalendar->setFirstDayOfWeek(Qt::Sunday);
        m_pCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_pCalendar->setNavigationBarVisible(false);
        m_pCalendar->InsertNavigationBar();
        auto *pLayout = new QVBoxLayout(this);
        pLayout->addWidget(m_pEdit);
        pLayout->addStretch();
        resize(320, 60);
        move(40, 40);
    }
    // The picker's popup, opened by a click on the editor's arrow.
    QWidget *Open()
    {
        show();
        if (!QTest::qWaitForWindowExposed(this)) {
            return nullptr;
        }
        QTest::mouseClick(m_pEdit, Qt::LeftButton, Qt::NoModifier, QPoint(m_pEdit->width() - 6, m_pEdit->height() / 2));
        QWidget *pPopup = m_pCalendar->window();
        return pPopup != this && QTest::qWaitForWindowExposed(pPopup) ? pPopup : nullptr;
    }
    // Shows the page of the date with the date selected, as an owner does.
    void Select(const QDate &tDate)
    {
        m_pCalendar->setSelectedDate(tDate);
        m_pCalendar->setCurrentPage(tDate.year(), tDate.month());
    }
    // A step button of the bar: year buttons stand left of the month ones.
    QPushButton *Step(bool bYear, bool bForward) const
    {
        QPushButton *pFound = nullptr;
        const QString strGlyph(QChar(bForward ? ICONFONT_CaretRight : ICONFONT_CaretLeft));
        for (QPushButton *pButton : m_pCalendar->NavigationBar()->findChildren<QPushButton *>()) {
            if (pButton->text() != strGlyph) {
                continue;
            }
            if (pFound == nullptr || (pButton->x() < pFound->x()) == bYear) {
                pFound = pButton;
            }
        }
        return pFound;
    }
    QDateTimeEdit *m_pEdit;
    CCalendarWidgetEx *m_pCalendar;
};

class DatePickerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureQtApp();
        InitClientResources();
        QApplication *pApp = qobject_cast<QApplication *>(QApplication::instance());
        ApplyAppFont(*pApp);
        ApplyAppStyleSheet(*pApp);
        LoadIconFont();
    }
};

// The bar shows what the calendar shows.
void ExpectBarShows(const CCalendarWidgetEx &tCal, int nYear, int nMonth)
{
    EXPECT_EQ(nYear, tCal.yearShown());
    EXPECT_EQ(nMonth, tCal.monthShown());
    EXPECT_EQ(nYear, tCal.ShownYear());
    EXPECT_EQ(nMonth, tCal.ShownMonth());
    EXPECT_EQ(QString::number(nYear), tCal.YearBox()->currentText());
    EXPECT_EQ(nMonth - 1, tCal.MonthBox()->currentIndex());
}

TEST_F(DatePickerTest, BuiltAsThePagesUseIt)
{
    {
        const CCalendarWidgetEx tAlone;
        EXPECT_EQ("calendar", tAlone.property("form").toString());
        EXPECT_EQ("navigationbar", tAlone.NavigationBar()->property("form").toString());
        EXPECT_EQ(QDate(2000, 1, 1), tAlone.minimumDate());
        EXPECT_EQ(QDate(2037, 12, 31), tAlone.maximumDate());
        EXPECT_EQ(38, tAlone.YearBox()->count());
        EXPECT_EQ("2000", tAlone.YearBox()->itemText(0));
        EXPECT_EQ("2037", tAlone.YearBox()->itemText(37));
        EXPECT_EQ(12, tAlone.MonthBox()->count());
        EXPECT_EQ("一月", tAlone.MonthBox()->itemText(0));
        EXPECT_EQ("十二月", tAlone.MonthBox()->itemText(11));
        EXPECT_EQ(QSize(280, 210), tAlone.minimumSize());
        ExpectBarShows(tAlone, QDate::currentDate().year(), QDate::currentDate().month());
    }

    CPickerWindow tWindow;
    const CCalendarWidgetEx &tCal = *tWindow.m_pCalendar;
    // The editor shows its date's month; the bar follows.
    tWindow.m_pEdit->setDate(QDate(2023, 8, 8));
    // Opened from the editor, whose own range is wider, it keeps to its years.
    ASSERT_NE(nullptr, tWindow.Open());
    EXPECT_EQ(QDate(2000, 1, 1), tCal.minimumDate());
    EXPECT_EQ(QDate(2037, 12, 31), tCal.maximumDate());
    ExpectBarShows(tCal, 2023, 8);
    for (bool bYear : {true, false}) {
        for (bool bForward : {true, false}) {
            QPushButton *pStep = tWindow.Step(bYear, bForward);
            ASSERT_NE(nullptr, pStep);
            EXPECT_EQ(QSize(20, 20), pStep->size());
        }
    }
    EXPECT_NE(tWindow.Step(true, false), tWindow.Step(false, false));
    // The bar sits above Qt's grid, on top of the calendar.
    EXPECT_EQ(tCal.NavigationBar(), tCal.layout()->itemAt(0)->widget());
}

TEST_F(DatePickerTest, StepsWithinTheYears)
{
    const struct {
        const char *szName;
        QDate tFrom;
        bool bYear, bForward;
        int nYear, nMonth;  // the page after the step
        QDate tSelected;
    } atCases[] = {
        {"January 2000, month back", QDate(2000, 1, 15), false, false, 2000, 1, QDate(2000, 1, 15)},
        {"December 2037, month forward", QDate(2037, 12, 15), false, true, 2037, 12, QDate(2037, 12, 15)},
        {"December 2036, month forward", QDate(2036, 12, 15), false, true, 2037, 1, QDate(2037, 1, 15)},
        {"January 2024, month back", QDate(2024, 1, 9), false, false, 2023, 12, QDate(2023, 12, 9)},
        {"2000, year back", QDate(2000, 6, 1), true, false, 2000, 6, QDate(2000, 6, 1)},
        {"2037, year forward", QDate(2037, 6, 1), true, true, 2037, 6, QDate(2037, 6, 1)},
        {"2023, year forward", QDate(2023, 5, 20), true, true, 2024, 5, QDate(2024, 5, 20)},
        // The day does not exist in the new month: the old selection stays.
        {"31 March, month forward", QDate(2023, 3, 31), false, true, 2023, 4, QDate(2023, 3, 31)},
        {"31 January, month forward", QDate(2024, 1, 31), false, true, 2024, 2, QDate(2024, 1, 31)},
        {"29 February 2024, year forward", QDate(2024, 2, 29), true, true, 2025, 2, QDate(2024, 2, 29)},
    };
    CPickerWindow tWindow;
    ASSERT_NE(nullptr, tWindow.Open());
    CCalendarWidgetEx &tCal = *tWindow.m_pCalendar;
    for (const auto &t : atCases) {
        SCOPED_TRACE(t.szName);
        tWindow.Select(t.tFrom);
        ExpectBarShows(tCal, t.tFrom.year(), t.tFrom.month());
        QTest::mouseClick(tWindow.Step(t.bYear, t.bForward), Qt::LeftButton);
        ExpectBarShows(tCal, t.nYear, t.nMonth);
        EXPECT_EQ(t.tSelected, tCal.selectedDate());
    }

    // The boxes pick a page too.
    tWindow.Select(QDate(2023, 5, 20));
    tCal.YearBox()->setCurrentText("2030");
    ExpectBarShows(tCal, 2030, 5);
    tCal.MonthBox()->setCurrentIndex(8);
    ExpectBarShows(tCal, 2030, 9);
    EXPECT_EQ(QDate(2030, 9, 20), tCal.selectedDate());
}

TEST_F(DatePickerTest, NeighbouringMonthsDayMovesThePageAndOneCellIsFramed)
{
    CPickerWindow tWindow;
    tWindow.Select(QDate(2023, 5, 10));
    QWidget *pPopup = tWindow.Open();
    ASSERT_NE(nullptr, pPopup);
    CCalendarWidgetEx &tCal = *tWindow.m_pCalendar;
    auto *pView = tCal.findChild<QTableView *>("qt_calendar_calendarview");
    ASSERT_NE(nullptr, pView);
    QAbstractItemModel *pModel = pView->model();

    // The bottom row shows the first days of June.
    const int nLastRow = pModel->rowCount() - 1;
    QModelIndex tJune;
    for (int nCol = 0; nCol < pModel->columnCount() && !tJune.isValid(); nCol++) {
        const QModelIndex tIndex = pModel->index(nLastRow, nCol);
        if (pModel->data(tIndex).toInt() < 15) {
            tJune = tIndex;
        }
    }
    ASSERT_TRUE(tJune.isValid());
    const QDate tClicked(2023, 6, pModel->data(tJune).toInt());
    QTest::mouseClick(pView->viewport(), Qt::LeftButton, Qt::NoModifier, pView->visualRect(tJune).center());
    EXPECT_EQ(tClicked, tCal.selectedDate());
    ExpectBarShows(tCal, 2023, 6);
    if (!pPopup->isVisible()) {
        pPopup = tWindow.Open();  // a click that picks a day closes the picker
        ASSERT_NE(nullptr, pPopup);
    }
    ExpectBarShows(tCal, 2023, 6);

    // The selected day's cell, in the popup's coordinates.
    QRect tCell;
    for (int nRow = 0; nRow < pModel->rowCount(); nRow++) {
        for (int nCol = 0; nCol < pModel->columnCount(); nCol++) {
            const QModelIndex tIndex = pModel->index(nRow, nCol);
            // June's own days lie between the other months' leading and trailing ones.
            const int nDay = pModel->data(tIndex).toInt();
            const bool bJune = !(nRow <= 2 && nDay > 20) && !(nRow >= 4 && nDay < 15);
            if (nRow > 0 && bJune && nDay == tClicked.day()) {
                tCell = pView->visualRect(tIndex).translated(pView->viewport()->mapTo(pPopup, QPoint(0, 0)));
            }
        }
    }
    ASSERT_FALSE(tCell.isEmpty());

    QTest::qWait(200);
    const QString strShot = ArtefactPath("datepicker-open.png");
    ASSERT_EQ(0, RunCommand(QString("import -window 0x%1 '%2'").arg(pPopup->winId(), 0, 16).arg(strShot)));
    // Everything but the frame colour blackened, then trimmed: what is left
    // is the box of the frame colour's pixels.
    QString strBox;
    ASSERT_EQ(0, RunCommand(QString("convert '%1' -fill black +opaque '#3d77da' -format '%@' info:").arg(strShot),
                            &strBox));
    EXPECT_EQ(QString("%1x%2+%3+%4").arg(tCell.width()).arg(tCell.height()).arg(tCell.x()).arg(tCell.y()),
              strBox.trimmed());
    // Its four edges are whole.
    const QImage tShot(strShot);
    ASSERT_FALSE(tShot.isNull());
    const QRgb rgbFrame = QColor("#3d77da").rgb();
    int nBroken = 0;
    for (int x = tCell.left(); x <= tCell.right(); x++) {
        nBroken += tShot.pixel(x, tCell.top()) != rgbFrame;
        nBroken += tShot.pixel(x, tCell.bottom()) != rgbFrame;
    }
    for (int y = tCell.top(); y <= tCell.bottom(); y++) {
        nBroken += tShot.pixel(tCell.left(), y) != rgbFrame;
        nBroken += tShot.pixel(tCell.right(), y) != rgbFrame;
    }
    EXPECT_EQ(0, nBroken);
    EXPECT_EQ(qRgb(255, 255, 255), tShot.pixel(tCell.left() + 2, tCell.top() + 2));
}

}  // namespace
