/*
 * The playback page's date pane: the record calendar, which marks the days
 * on which a bound channel recorded, collapsible to a strip.
 */
#ifndef SCENARA_PLAYBACKRIGHTPANE_H
#define SCENARA_PLAYBACKRIGHTPANE_H

#include <QDate>
#include <QWidget>

class Canlendar;
class CPlaybackPlayPane;
class QPushButton;

class CPlaybackRightPane : public QWidget {
    Q_OBJECT
public:
    enum { EXPANDED_WIDTH = 210, COLLAPSED_WIDTH = 48 };

    // The bound channels are the play pane's.
    explicit CPlaybackRightPane(CPlaybackPlayPane *pPlayPane, QWidget *pParent = nullptr);

    // The calendar's marks for the selected month: the days on which any
    // bound channel recorded; none without a binding.
    void QueryMonthRec();
    void Reset();

    Canlendar *Calendar() const { return m_calendarWidget; }
    QPushButton *CollapseButton() const { return m_btnCollapse; }
    QPushButton *ExpandButton() const { return m_btnExpand; }
    bool IsCollapsed() const;

signals:
    void SignalQueryRec();
    void SignalDateChange(QDate date);

public slots:
    void OnBtnClickedCollapse();
    void OnBtnClickedExpand();
    void OnBtnClickedQuery();
    void OnBindChange();
    void OnSelectionChanged();

private:
    CPlaybackPlayPane *m_pPlayPane;
    QWidget *m_widgetExpand;
    QWidget *m_widgetTab;
    QPushButton *m_btnDateSel;
    QPushButton *m_btnCollapse;
    QWidget *m_widgetDateSel;
    Canlendar *m_calendarWidget;
    QPushButton *m_btnQuery;
    QWidget *m_widgetCollapse;
    QPushButton *m_btnExpand;
    QPushButton *m_btnCollapseDateSel;
    QDate m_date;
};

#endif
