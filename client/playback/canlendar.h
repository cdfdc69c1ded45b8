/*
 * The month calendar of the playback date pane: a 6 x 7 grid of day buttons
 * with year and month steps, the days with recordings highlighted. It keeps
 * to the years 2000 to 2037.
 */
#ifndef SCENARA_CANLENDAR_H
#define SCENARA_CANLENDAR_H

#include <stdint.h>

#include <QDate>
#include <QList>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QSignalMapper;

class Canlendar : public QWidget {
    Q_OBJECT
public:
    enum { GRID_CELLS = 42, FIRST_YEAR = 2000, LAST_YEAR = 2037 };

    explicit Canlendar(QWidget *pParent = nullptr, bool bMondayFirst = false);

    // Marks day d of the shown month when bit d - 1 is set.
    void SetRecDays(uint32_t dwDayMask);
    QDate GetSelectedDate() const { return m_date; }
    void SetSelectedDate(const QDate &date);

    // The grid as shown: the date of a cell, its button, and the cells of the
    // selected month's first and last day.
    QDate GridDate(int nIndex) const { return m_listGridDate.value(nIndex); }
    QPushButton *DayButton(int nIndex) const { return m_listDayBtn.value(nIndex); }
    int FirstCell() const { return m_nFirstCell; }
    int LastCell() const { return m_nLastCell; }
    QComboBox *YearBox() const { return m_pComboYear; }
    QComboBox *MonthBox() const { return m_pComboMonth; }
    QStringList WeekDayTexts() const { return m_listWeekText; }

signals:
    void SignalDateChange(QDate date, bool bHighlight);
    void SignalPanelChange();
    void selectionChanged();

public slots:
    void OnDateChange();
    void OnBtnPreYearClicked();
    void OnBtnPreMonthClicked();
    void OnBtnNextYearClicked();
    void OnBtnNextMonthClicked();
    void OnSignalPushedMapped(int nIndex);
    void OnYearCurrentIndexChanged(int nIndex);
    void OnMonthCurrentIndexChanged(int nIndex);

private:
    void InitUi();
    // Moves to the date (the day clamped to the month); nothing when it is
    // the selected one or lies outside the calendar's years.
    void SetDate(int nYear, int nMonth, int nDay);
    // Texts, forms and check marks of the day buttons from the grid.
    void UpdateDayButtons();

    QDate m_date;
    bool m_bMondayFirst;
    bool m_bUiReady = false;
    QPushButton *m_pBtnPreYear = nullptr;
    QPushButton *m_pBtnPreMonth = nullptr;
    QPushButton *m_pBtnNextMonth = nullptr;
    QPushButton *m_pBtnNextYear = nullptr;
    QList<QLabel *> m_listWeekLabel;
    QList<QPushButton *> m_listDayBtn;
    QSignalMapper *m_pSignalMapper = nullptr;
    QLabel *m_pSplitLine = nullptr;
    QComboBox *m_pComboYear = nullptr;
    QComboBox *m_pComboMonth = nullptr;
    QList<QDate> m_listGridDate;
    int m_nFirstCell = 0;
    int m_nLastCell = 0;
    QList<QDate> m_listRecDate;
    QStringList m_listWeekText;
};

#endif
