/*
 * The calendar that drops down from the date-time editors of the record
 * pages and dialogs: Qt's calendar under a navigation bar of its own (year and
 * month arrows and boxes, 2000 to 2037), the selected day framed.
 */
#ifndef SCENARA_CALENDARWIDGETEX_H
#define SCENARA_CALENDARWIDGETEX_H

#include <QCalendarWidget>

class QComboBox;
class QFrame;
class QPushButton;
class QWidget;

class CCalendarWidgetEx : public QCalendarWidget {
    Q_OBJECT
public:
    enum { FIRST_YEAR = 2000, LAST_YEAR = 2037 };

    explicit CCalendarWidgetEx(QWidget *parent = nullptr);

    // Puts the navigation bar at the top of the calendar; owners call it
    // after hiding Qt's own bar.
    void InsertNavigationBar();

    // The year and month the bar shows.
    int ShownYear() const { return m_nYear; }
    int ShownMonth() const { return m_nMonth; }
    QWidget *NavigationBar() const { return m_pNavigationBar; }
    QComboBox *YearBox() const { return m_pComboYear; }
    QComboBox *MonthBox() const { return m_pComboMonth; }

public slots:
    void OnBtnClickedYearL();
    void OnBtnClickedYearR();
    void OnBtnClickedMonthL();
    void OnBtnClickedMonthR();
    void OnComboCurrentIndexChanged();
    void OnCalendarCurrentPageChanged(int year, int month);

protected:
    void paintCell(QPainter *painter, const QRect &rect, const QDate &date) const override;
    // A date-time editor hands its own range to the calendar each time it
    // opens it; the calendar keeps to its years within that range.
    void showEvent(QShowEvent *event) override;

private:
    void InitNavigationBar();
    void InitYearCombo();
    void InitMonthCombo();
    // Shows both boxes' items at once: the page follows a single time, with
    // no stop at a month of the wrong year on the way.
    void ShowIndexes(int nYearIndex, int nMonthIndex);

    QWidget *m_pNavigationBar = nullptr;
    QPushButton *m_pBtnYearL = nullptr;
    QPushButton *m_pBtnYearR = nullptr;
    QComboBox *m_pComboYear = nullptr;
    QPushButton *m_pBtnMonthL = nullptr;
    QPushButton *m_pBtnMonthR = nullptr;
    QComboBox *m_pComboMonth = nullptr;
    QFrame *m_pHLine = nullptr;
    int m_nYear = 0;
    int m_nMonth = 0;
};

#endif
