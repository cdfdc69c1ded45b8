/*
 * Puts a bar with year and month combo boxes and step buttons on a QCalendarWidget and keeps the
 * two in step. The combo boxes hold the shown month: the buttons move their indexes, and an index
 * change turns the calendar page and carries the selected day into the new month. A page change
 * made by the calendar itself travels the other way, into the combo boxes. Both directions pass
 * through ShowIndexes or the combo slot, and the loop ends once the indexes already match. The
 * year and month fields mirror the combo boxes for painting.
 */
#include "calendarwidgetex.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "iconfont.h"

namespace {
// Only marked for translation here; InitMonthCombo translates them with tr(). The position is the
// month minus one, so the order must stay.
const char *const kMonthNames[] = {
    QT_TRANSLATE_NOOP("CCalendarWidgetEx", "一月"),   QT_TRANSLATE_NOOP("CCalendarWidgetEx", "二月"),
    QT_TRANSLATE_NOOP("CCalendarWidgetEx", "三月"),   QT_TRANSLATE_NOOP("CCalendarWidgetEx", "四月"),
    QT_TRANSLATE_NOOP("CCalendarWidgetEx", "五月"),   QT_TRANSLATE_NOOP("CCalendarWidgetEx", "六月"),
    QT_TRANSLATE_NOOP("CCalendarWidgetEx", "七月"),   QT_TRANSLATE_NOOP("CCalendarWidgetEx", "八月"),
    QT_TRANSLATE_NOOP("CCalendarWidgetEx", "九月"),   QT_TRANSLATE_NOOP("CCalendarWidgetEx", "十月"),
    QT_TRANSLATE_NOOP("CCalendarWidgetEx", "十一月"), QT_TRANSLATE_NOOP("CCalendarWidgetEx", "十二月")};

// The button has no parent yet; the layout it is added to hands it to the navigation bar.
QPushButton *MakeStepButton(int nGlyph)
{
    auto *pButton = new QPushButton;
    pButton->setFixedSize(20, 20);
    pButton->setFocusPolicy(Qt::NoFocus);
    SetIconfontBtn(pButton, nGlyph, 26);
    return pButton;
}
}  // namespace

CCalendarWidgetEx::CCalendarWidgetEx(QWidget *parent) : QCalendarWidget(parent)
{
    setProperty("form", "calendar");
    InitNavigationBar();
    InitYearCombo();
    InitMonthCombo();
    // Connected only after the combo boxes are filled: the first addItem already changes the
    // current index, and the slot would then run on half-built lists.
    connect(m_pBtnYearL, &QPushButton::clicked, this, &CCalendarWidgetEx::OnBtnClickedYearL);
    connect(m_pBtnYearR, &QPushButton::clicked, this, &CCalendarWidgetEx::OnBtnClickedYearR);
    connect(m_pBtnMonthL, &QPushButton::clicked, this, &CCalendarWidgetEx::OnBtnClickedMonthL);
    connect(m_pBtnMonthR, &QPushButton::clicked, this, &CCalendarWidgetEx::OnBtnClickedMonthR);
    connect(m_pComboYear, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CCalendarWidgetEx::OnComboCurrentIndexChanged);
    connect(m_pComboMonth, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CCalendarWidgetEx::OnComboCurrentIndexChanged);
    connect(this, &QCalendarWidget::currentPageChanged, this, &CCalendarWidgetEx::OnCalendarCurrentPageChanged);
}

void CCalendarWidgetEx::InitNavigationBar()
{
    m_pNavigationBar = new QWidget(this);
    m_pNavigationBar->setProperty("form", "navigationbar");
    m_pBtnYearL = MakeStepButton(ICONFONT_CaretLeft);
    m_pBtnYearR = MakeStepButton(ICONFONT_CaretRight);
    m_pComboYear = new QComboBox;
    m_pComboYear->setMinimumSize(52, 18);
    m_pBtnMonthL = MakeStepButton(ICONFONT_CaretLeft);
    m_pBtnMonthR = MakeStepButton(ICONFONT_CaretRight);
    m_pComboMonth = new QComboBox;
    m_pComboMonth->setMinimumSize(60, 18);
    m_pHLine = new QFrame;
    m_pHLine->setFrameShape(QFrame::HLine);
    m_pHLine->setProperty("form", "hline");

    auto *pRow = new QHBoxLayout;
    pRow->setSpacing(0);
    pRow->setContentsMargins(0, 0, 0, 0);
    pRow->addWidget(m_pBtnYearL);
    pRow->addWidget(m_pComboYear);
    pRow->addWidget(m_pBtnYearR);
    pRow->addStretch();
    pRow->addWidget(m_pBtnMonthL);
    pRow->addWidget(m_pComboMonth);
    pRow->addWidget(m_pBtnMonthR);
    auto *pBox = new QVBoxLayout(m_pNavigationBar);
    pBox->setSpacing(0);
    pBox->setContentsMargins(0, 0, 0, 0);
    pBox->addLayout(pRow);
    pBox->addWidget(m_pHLine);
    setMinimumSize(280, 210);
}

// Fills the list with bare digits, because the text is read back with toInt() and looked up with
// findText().
void CCalendarWidgetEx::InitYearCombo()
{
    setDateRange(QDate(FIRST_YEAR, 1, 1), QDate(LAST_YEAR, 12, 31));
    for (int nYear = FIRST_YEAR; nYear <= LAST_YEAR; nYear++) {
        m_pComboYear->addItem(tr("%1").arg(nYear));
    }
    m_pComboYear->setMaxVisibleItems(12);
    m_nYear = QDate::currentDate().year();
    m_pComboYear->setCurrentText(QString::number(m_nYear));
}

void CCalendarWidgetEx::InitMonthCombo()
{
    for (const char *szName : kMonthNames) {
        m_pComboMonth->addItem(tr(szName));
    }
    m_pComboMonth->setMaxVisibleItems(12);
    m_nMonth = QDate::currentDate().month();
    m_pComboMonth->setCurrentIndex(m_nMonth - 1);
}

// Until this runs, the bar is a child of the calendar but has no place in its layout. A layout
// that is not a box layout leaves it so.
void CCalendarWidgetEx::InsertNavigationBar()
{
    auto *pLayout = qobject_cast<QBoxLayout *>(layout());
    if (pLayout != nullptr) {
        pLayout->insertWidget(0, m_pNavigationBar);
    }
}

// Sets both combo boxes as one step. With their signals blocked, going from December 2023 to
// January 2024 never shows December 2024 in between, and the slot runs once by hand. Unchanged
// indexes do nothing, which stops the recursion when setCurrentPage reports the page back.
void CCalendarWidgetEx::ShowIndexes(int nYearIndex, int nMonthIndex)
{
    const bool bChanged = nYearIndex != m_pComboYear->currentIndex() || nMonthIndex != m_pComboMonth->currentIndex();
    {
        const QSignalBlocker tBlockYear(m_pComboYear);
        const QSignalBlocker tBlockMonth(m_pComboMonth);
        m_pComboYear->setCurrentIndex(nYearIndex);
        m_pComboMonth->setCurrentIndex(nMonthIndex);
    }
    if (bChanged) {
        OnComboCurrentIndexChanged();
    }
}

void CCalendarWidgetEx::OnBtnClickedYearL()
{
    if (m_pComboYear->currentIndex() > 0) {
        m_pComboYear->setCurrentIndex(m_pComboYear->currentIndex() - 1);
    }
}

void CCalendarWidgetEx::OnBtnClickedYearR()
{
    if (m_pComboYear->currentIndex() < m_pComboYear->count() - 1) {
        m_pComboYear->setCurrentIndex(m_pComboYear->currentIndex() + 1);
    }
}

void CCalendarWidgetEx::OnBtnClickedMonthL()
{
    const int nMonth = m_pComboMonth->currentIndex();
    const int nYear = m_pComboYear->currentIndex();
    if (nMonth > 0) {
        m_pComboMonth->setCurrentIndex(nMonth - 1);
    } else if (nYear > 0) {
        // From January the step goes to December of the year before; in January of the first year
        // the button does nothing.
        ShowIndexes(nYear - 1, 11);
    }
}

void CCalendarWidgetEx::OnBtnClickedMonthR()
{
    const int nMonth = m_pComboMonth->currentIndex();
    const int nYear = m_pComboYear->currentIndex();
    if (nMonth < 11) {
        m_pComboMonth->setCurrentIndex(nMonth + 1);
    } else if (nYear < m_pComboYear->count() - 1) {
        ShowIndexes(nYear + 1, 0);
    }
}

// The fields are set first because paintCell compares against them. With 31 January selected, a
// step to February keeps that selection, so a further step to March selects 31 March.
void CCalendarWidgetEx::OnComboCurrentIndexChanged()
{
    m_nYear = m_pComboYear->currentText().toInt();
    m_nMonth = m_pComboMonth->currentIndex() + 1;
    setCurrentPage(m_nYear, m_nMonth);
    // A day the month lacks makes no date: the selection then stays.
    setSelectedDate(QDate(m_nYear, m_nMonth, selectedDate().day()));
    updateCells();
}

// A year missing from the list gives index -1 and leaves the combo boxes as they are.
void CCalendarWidgetEx::OnCalendarCurrentPageChanged(int year, int month)
{
    const int nYearIndex = m_pComboYear->findText(QString::number(year));
    if (nYearIndex >= 0 && month >= 1 && month <= 12) {
        ShowIndexes(nYearIndex, month - 1);
    }
}

// Cuts a date range set since construction back to the listed years; a narrower one stays, and one
// wholly outside them is left alone.
void CCalendarWidgetEx::showEvent(QShowEvent *event)
{
    const QDate tFirst = qMax(minimumDate(), QDate(FIRST_YEAR, 1, 1));
    const QDate tLast = qMin(maximumDate(), QDate(LAST_YEAR, 12, 31));
    if (tFirst <= tLast && (tFirst != minimumDate() || tLast != maximumDate())) {
        setDateRange(tFirst, tLast);
    }
    QCalendarWidget::showEvent(event);
}

void CCalendarWidgetEx::paintCell(QPainter *painter, const QRect &rect, const QDate &date) const
{
    QCalendarWidget::paintCell(painter, rect, date);
    // Matches the day number within the shown month, so days of neighbouring months get no frame.
    // While 31 January stays selected on the February page, no cell is framed.
    if (date.year() != m_nYear || date.month() != m_nMonth || date.day() != selectedDate().day()) {
        return;
    }
    painter->save();
    // Covers what the base class drew, so the day number has to be drawn again below.
    painter->fillRect(rect, QColor("#ffffff"));
    painter->setPen(QColor("#3d77da"));
    painter->drawLine(rect.topLeft(), rect.topRight());
    painter->drawLine(rect.topLeft(), rect.bottomLeft());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter->restore();
}
