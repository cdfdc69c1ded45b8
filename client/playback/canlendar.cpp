/*
 * Draws a month as a grid of day buttons around one selected date, m_date, from which the grid,
 * the check mark and the year and month boxes are derived. Step buttons and boxes change it
 * through SetDate, a click on a day sets it directly, and both ways end in OnDateChange, which
 * rebuilds the view and then emits the signals. Recording marks come separately through SetRecDays
 * and apply to the month of m_date, so the month has to be selected before its marks are set.
 */
#include "canlendar.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSignalMapper>
#include <QStyle>
#include <QVBoxLayout>

#include "iconfont.h"

namespace {
// The day buttons are styled by their "form" property, which UpdateDayButtons sets. Order matters:
// the plain highlight rule overrides the shared transparent one because it comes later, and the
// white text for hover and checked must follow the blue rule of equal weight.
const char kStyleSheet[] =
    "QPushButton[form=\"month\"], QPushButton[form=\"over_month\"], QPushButton[form=\"highlight\"] {"
    " color: #000000; font-size: 12px; border: 1px solid transparent; background: transparent; }"
    "QPushButton[form=\"over_month\"] { color: #d4d4d4; }"
    "QPushButton[form=\"month\"]:hover, QPushButton[form=\"over_month\"]:hover,"
    " QPushButton[form=\"highlight\"]:hover, QPushButton[form=\"month\"]:checked,"
    " QPushButton[form=\"over_month\"]:checked, QPushButton[form=\"highlight\"]:checked {"
    " color: #1584d9; border: 1px solid #1584d9; }"
    "QPushButton[form=\"highlight\"] { background: #2db0dc; color: #ffffff; }"
    // A marked day keeps its white number when chosen or pointed at.
    "QPushButton[form=\"highlight\"]:hover, QPushButton[form=\"highlight\"]:checked { color: #ffffff; }"
    // The step buttons draw glyphs; dark on the calendar's light ground.
    "QPushButton[class=\"IconfontBtn\"] { color: #525252; background: transparent; border: none; }"
    "QPushButton[class=\"IconfontBtn\"]:hover { color: #1584d9; background: transparent; }"
    "QLabel[form=\"splitline\"] { background: #d4d4d4; min-height: 1px; max-height: 1px; }"
    "QComboBox { border: none; background: transparent; font-size: 12px; padding-left: 2px; }"
    "QComboBox::drop-down { border: none; width: 15px; }"
    "QComboBox::down-arrow { image: url(:/image/image/down_arrow.png); width: 15px; height: 15px; }"
    "QComboBox QAbstractItemView QScrollBar:vertical { width: 10px; background: #d0d2d4; border: none; }"
    "QComboBox QAbstractItemView QScrollBar::handle:vertical {"
    " background: rgb(160,160,160); border-radius: 5px; min-height: 20px; }"
    "QComboBox QAbstractItemView QScrollBar::handle:vertical:hover { background: rgb(90, 91, 93); }"
    "QComboBox QAbstractItemView QScrollBar::add-line:vertical,"
    " QComboBox QAbstractItemView QScrollBar::sub-line:vertical { height: 0px; }";

// QT_TRANSLATE_NOOP only marks the texts for translation; InitUi looks them up with tr(). Entry 0
// is month 1.
const char *const kMonthNames[] = {
    QT_TRANSLATE_NOOP("Canlendar", "一月"), QT_TRANSLATE_NOOP("Canlendar", "二月"),
    QT_TRANSLATE_NOOP("Canlendar", "三月"), QT_TRANSLATE_NOOP("Canlendar", "四月"),
    QT_TRANSLATE_NOOP("Canlendar", "五月"), QT_TRANSLATE_NOOP("Canlendar", "六月"),
    QT_TRANSLATE_NOOP("Canlendar", "七月"), QT_TRANSLATE_NOOP("Canlendar", "八月"),
    QT_TRANSLATE_NOOP("Canlendar", "九月"), QT_TRANSLATE_NOOP("Canlendar", "十月"),
    QT_TRANSLATE_NOOP("Canlendar", "十一月"), QT_TRANSLATE_NOOP("Canlendar", "十二月")};

QPushButton *MakeStepButton(int nGlyph)
{
    auto *pButton = new QPushButton;
    SetIconfontBtn(pButton, nGlyph, 26);
    // The glyph's ink is narrower than its 26-pixel square: room for the boxes.
    pButton->setFixedSize(24, 24);
    pButton->setFocusPolicy(Qt::NoFocus);
    pButton->setCursor(Qt::PointingHandCursor);
    return pButton;
}
}  // namespace

Canlendar::Canlendar(QWidget *pParent, bool bMondayFirst)
    : QWidget(pParent), m_date(QDate::currentDate()), m_bMondayFirst(bMondayFirst)
{
    // Must be filled before InitUi, which reads seven entries from it for the column heads. The
    // order has to agree with the leading-cell count in OnDateChange.
    m_listWeekText = bMondayFirst ? QStringList{"一", "二", "三", "四", "五", "六", "日"}
                                  : QStringList{"日", "一", "二", "三", "四", "五", "六"};
    InitUi();
    connect(this, &Canlendar::SignalDateChange,
            [](QDate date, bool bHighlight) { qDebug() << "SignalDateChange" << date << bHighlight; });
    connect(this, &Canlendar::SignalPanelChange, [] { qDebug() << "SignalPanelChange"; });
    // Until this is set the slots of the two boxes do nothing. The OnDateChange below then fills
    // the grid, whose buttons have no texts yet.
    m_bUiReady = true;
    OnDateChange();
}

void Canlendar::InitUi()
{
    setStyleSheet(kStyleSheet);
    m_pBtnPreYear = MakeStepButton(ICONFONT_DoubleArrowLeft);
    m_pBtnPreMonth = MakeStepButton(ICONFONT_ArrowLeft);
    m_pBtnNextMonth = MakeStepButton(ICONFONT_ArrowRight);
    m_pBtnNextYear = MakeStepButton(ICONFONT_DoubleArrowRight);
    connect(m_pBtnPreYear, &QPushButton::clicked, this, &Canlendar::OnBtnPreYearClicked);
    connect(m_pBtnPreMonth, &QPushButton::clicked, this, &Canlendar::OnBtnPreMonthClicked);
    connect(m_pBtnNextMonth, &QPushButton::clicked, this, &Canlendar::OnBtnNextMonthClicked);
    connect(m_pBtnNextYear, &QPushButton::clicked, this, &Canlendar::OnBtnNextYearClicked);

    m_pComboYear = new QComboBox;
    // The years are added without gaps, so an index is the year less FIRST_YEAR. OnDateChange and
    // OnYearCurrentIndexChanged both rely on that.
    for (int nYear = FIRST_YEAR; nYear <= LAST_YEAR; nYear++) {
        m_pComboYear->addItem(QString::number(nYear), nYear);
    }
    m_pComboYear->setMaxVisibleItems(12);
    m_pComboMonth = new QComboBox;
    for (int i = 0; i < 12; i++) {
        m_pComboMonth->addItem(tr(kMonthNames[i]), i + 1);
    }
    m_pComboMonth->setMaxVisibleItems(12);
    connect(m_pComboYear, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Canlendar::OnYearCurrentIndexChanged);
    connect(m_pComboMonth, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Canlendar::OnMonthCurrentIndexChanged);

    auto *pBar = new QHBoxLayout;
    pBar->setContentsMargins(6, 0, 6, 0);
    pBar->addWidget(m_pBtnPreYear);
    pBar->addWidget(m_pBtnPreMonth);
    pBar->addStretch();
    pBar->addWidget(m_pComboYear);
    pBar->addWidget(m_pComboMonth);
    pBar->addStretch();
    pBar->addWidget(m_pBtnNextMonth);
    pBar->addWidget(m_pBtnNextYear);

    m_pSplitLine = new QLabel;
    m_pSplitLine->setProperty("form", "splitline");

    auto *pGrid = new QGridLayout;
    pGrid->setContentsMargins(0, 0, 0, 0);
    pGrid->setSpacing(4);
    for (int i = 0; i < 7; i++) {
        auto *pLabel = new QLabel(m_listWeekText[i]);
        pLabel->setAlignment(Qt::AlignCenter);
        m_listWeekLabel.append(pLabel);
        pGrid->addWidget(pLabel, 0, i);
    }
    // Turns the click of a day button into its cell number, the index shared by m_listDayBtn and
    // m_listGridDate.
    m_pSignalMapper = new QSignalMapper(this);
    for (int i = 0; i < GRID_CELLS; i++) {
        auto *pButton = new QPushButton;
        pButton->setCheckable(true);
        pButton->setFocusPolicy(Qt::NoFocus);
        pButton->setProperty("form", "month");
        m_listDayBtn.append(pButton);
        // Row 0 holds the weekday names, so cell 10 lands in row 2, column 3.
        pGrid->addWidget(pButton, 1 + i / 7, i % 7);
        connect(pButton, SIGNAL(clicked()), m_pSignalMapper, SLOT(map()));
        m_pSignalMapper->setMapping(pButton, i);
    }
    connect(m_pSignalMapper, &QSignalMapper::mappedInt, this, &Canlendar::OnSignalPushedMapped);

    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addLayout(pBar);
    pLayout->addWidget(m_pSplitLine);
    pLayout->addLayout(pGrid);
}

// Rebuilds the view from m_date, so whoever changes m_date must call this afterwards.
void Canlendar::OnDateChange()
{
    const QDate tFirst(m_date.year(), m_date.month(), 1);
    const int nFirstWeekDay = tFirst.dayOfWeek();  // Monday 1 ... Sunday 7
    // Counts the cells before the first of the month. 1 May 2024 is a Wednesday, 3, which gives 2
    // cells with Monday first and 3 with Sunday first. For a month that starts on a Sunday the
    // counts are 6 and 0.
    const int nLeading = m_bMondayFirst ? nFirstWeekDay - 1 : nFirstWeekDay % 7;
    m_nFirstCell = nLeading;
    // At most 6 + 31 - 1 = 36, so the month always fits into the 42 cells.
    m_nLastCell = nLeading + m_date.daysInMonth() - 1;
    m_listGridDate.clear();
    for (int i = 0; i < GRID_CELLS; i++) {
        // A negative offset reaches back into the month before, and cells past the last day run on
        // into the next one.
        m_listGridDate.append(tFirst.addDays(i - nLeading));
    }
    UpdateDayButtons();
    {
        // The boxes only follow m_date here; with their signals blocked the move does not call
        // their slots and come back into SetDate.
        const QSignalBlocker tBlockYear(m_pComboYear);
        const QSignalBlocker tBlockMonth(m_pComboMonth);
        m_pComboYear->setCurrentIndex(m_date.year() - FIRST_YEAR);
        m_pComboMonth->setCurrentIndex(m_date.month() - 1);
    }
    // Emitted last, when grid, buttons and boxes already agree with m_date. The flag comes from
    // the marks last set, so it is false for a newly entered month until SetRecDays has supplied
    // that month's days.
    emit SignalDateChange(m_date, m_listRecDate.contains(m_date));
    emit selectionChanged();
}

void Canlendar::UpdateDayButtons()
{
    for (int i = 0; i < m_listDayBtn.size() && i < m_listGridDate.size(); i++) {
        QPushButton *pButton = m_listDayBtn[i];
        const QDate &tDate = m_listGridDate[i];
        pButton->setText(QString::number(tDate.day()));
        const char *szForm = "month";
        // Cells outside the month stay grey even if their date is in the recording list.
        if (i < m_nFirstCell || i > m_nLastCell) {
            szForm = "over_month";
        } else if (m_listRecDate.contains(tDate)) {
            szForm = "highlight";
        }
        pButton->setProperty("form", szForm);
        // A click has already toggled the checkable button by itself; setting each state from
        // m_date leaves just the selected day checked.
        pButton->setChecked(tDate == m_date);
        // The property-based rules apply only after the style is made anew.
        pButton->style()->unpolish(pButton);
        pButton->setStyleSheet(QString());
        pButton->style()->polish(pButton);
    }
}

void Canlendar::SetDate(int nYear, int nMonth, int nDay)
{
    if (nYear < FIRST_YEAR || nYear > LAST_YEAR || nMonth < 1 || nMonth > 12) {
        return;
    }
    // The day is cut to the month's length: going from 31 March 2024 to February gives the 29th.
    // The shorter day is kept, so going on to March gives 29 March.
    const int nDays = QDate(nYear, nMonth, 1).daysInMonth();
    const QDate tDate(nYear, nMonth, qBound(1, nDay, nDays));
    // An unchanged date emits no signals, so listeners hear only of real moves from here.
    if (tDate == m_date) {
        return;
    }
    m_date = tDate;
    OnDateChange();
}

void Canlendar::SetSelectedDate(const QDate &date)
{
    if (date.isValid()) {
        SetDate(date.year(), date.month(), date.day());
    }
}

// Replaces the earlier marks and redraws the buttons without emitting a signal. The mask is read
// against the month of m_date: 0x5 marks days 1 and 3, and bit 31 is not read.
void Canlendar::SetRecDays(uint32_t dwDayMask)
{
    m_listRecDate.clear();
    for (int nDay = 1; nDay <= 31; nDay++) {
        // A day the month lacks would be no date at all; it marks nothing.
        if ((dwDayMask & (1u << (nDay - 1))) != 0 && QDate::isValid(m_date.year(), m_date.month(), nDay)) {
            m_listRecDate.append(QDate(m_date.year(), m_date.month(), nDay));
        }
    }
    UpdateDayButtons();
}

void Canlendar::OnBtnPreYearClicked()
{
    // In the first year the clamp yields the date already selected, so SetDate does nothing, yet
    // the panel signal is still emitted. 29 February becomes the 28th when the target year is no
    // leap year.
    SetDate(qMax<int>(FIRST_YEAR, m_date.year() - 1), m_date.month(), m_date.day());
    emit SignalPanelChange();
}

void Canlendar::OnBtnNextYearClicked()
{
    SetDate(qMin<int>(LAST_YEAR, m_date.year() + 1), m_date.month(), m_date.day());
    emit SignalPanelChange();
}

void Canlendar::OnBtnPreMonthClicked()
{
    // At the first month of the range the step ends here, with neither a date change nor a panel
    // signal.
    if (m_date.year() == FIRST_YEAR && m_date.month() == 1) {
        return;
    }
    // January wraps to December of the year before: 15 January 2024 becomes 15 December 2023.
    if (m_date.month() == 1) {
        SetDate(m_date.year() - 1, 12, m_date.day());
    } else {
        SetDate(m_date.year(), m_date.month() - 1, m_date.day());
    }
    emit SignalPanelChange();
}

void Canlendar::OnBtnNextMonthClicked()
{
    // The step stops at December of the last year, as the one back does at the other end.
    if (m_date.year() == LAST_YEAR && m_date.month() == 12) {
        return;
    }
    if (m_date.month() == 12) {
        SetDate(m_date.year() + 1, 1, m_date.day());
    } else {
        SetDate(m_date.year(), m_date.month() + 1, m_date.day());
    }
    // Emitted after SetDate, so a listener already finds the new month in GetSelectedDate.
    emit SignalPanelChange();
}

void Canlendar::OnSignalPushedMapped(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_listGridDate.size()) {
        return;
    }
    const QDate tDate = m_listGridDate[nIndex];
    // Days of December 1999 and January 2038 show in the grid but cannot be chosen.
    if (tDate.year() < FIRST_YEAR || tDate.year() > LAST_YEAR) {
        // The click has toggled the button, so the check marks are put back to m_date.
        UpdateDayButtons();
        return;
    }
    // A grey cell leads into a neighbouring month. The signal goes out while m_date still holds
    // the old day; SignalDateChange follows with the new one.
    if (nIndex < m_nFirstCell || nIndex > m_nLastCell) {
        emit SignalPanelChange();
    }
    // Set directly and not through SetDate, which would return early for the same day. A second
    // click on the selected day thus checks its button again and emits SignalDateChange once more.
    m_date = tDate;
    OnDateChange();
}

void Canlendar::OnYearCurrentIndexChanged(int nIndex)
{
    // A box without a current entry reports -1, which names no year and is ignored.
    if (m_bUiReady && nIndex >= 0) {
        SetDate(FIRST_YEAR + nIndex, m_date.month(), m_date.day());
    }
}

void Canlendar::OnMonthCurrentIndexChanged(int nIndex)
{
    if (m_bUiReady && nIndex >= 0) {
        // SetDate cuts the day if the chosen month is shorter. A choice in either box is reported
        // by the date signals alone, without SignalPanelChange.
        SetDate(m_date.year(), nIndex + 1, m_date.day());
    }
}
