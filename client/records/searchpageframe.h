/*
 * What the filter search pages of the playback page share: the channel
 * table with its select-all header, the time range, the search/back button,
 * the result table, and the switch between parameters and results.
 */
#ifndef SCENARA_SEARCHPAGEFRAME_H
#define SCENARA_SEARCHPAGEFRAME_H

#include <QDateTime>
#include <QSet>
#include <QWidget>

class CCheckBoxHeaderView;
class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

enum {
    SEARCHPAGE_CHN_ROLE = Qt::UserRole + 1,
    SEARCHPAGE_ITEM_ROLE = Qt::UserRole + 2,
};

class CSearchPageFrame : public QWidget {
    Q_OBJECT
public:
    explicit CSearchPageFrame(QWidget *pParent);

    // The result table's row count and current row (-1 when none).
    void GetResultPos(int &nRows, int &nCurRow) const;
    // Selects the row and asks the page to play it; false outside the table.
    bool SelectAndPlayRow(int nRow);

    QTableWidget *ChnTable() const { return m_tablewidgetChnList; }
    QTableWidget *ResultTable() const { return m_tablewidgetResult; }
    QPushButton *SearchButton() const { return m_btnSearch; }
    QCheckBox *ShowAllBox() const { return m_checkboxShowAll; }
    QDateTimeEdit *StartEdit() const { return m_datetimeeditStart; }
    QDateTimeEdit *EndEdit() const { return m_datetimeeditEnd; }
    CCheckBoxHeaderView *ChnHeader() const { return m_pHeader; }
    QSet<int> SelectedChns() const { return m_setSelChn; }
    bool IsResultShown() const { return m_bResultShown; }

public slots:
    void OnSelectAllItem(bool bAllItem);
    void OnTablewidgetChnListCellChanged(int nRow, int nColumn);
    void OnTablewidgetResultCellDoubleClicked(int nRow, int nColumn);
    void OnCheckboxShowAllChnClicked(bool bChecked);

protected:
    // A camera device has the one channel 1 and no channel table.
    static bool IsCameraDevice();
    // The parameters the page adds above the channel table.
    void AddParamWidget(QWidget *pWidget);
    void FillChnTable();
    void UpdateSelectState();
    // The parameters or the results, as the flag says.
    virtual void UpdateSearchView();
    void RebuildLayout();
    // Stops nothing: clears the tables, the ticks and the flag, and puts the
    // time range back to today.
    void ResetFrame();
    // The ticked channels ascending, or none with the message given.
    bool CheckSearchRange(QVector<int> &vecChnId, QByteArray &baStart, QByteArray &baEnd);
    void AddResultRow(int nChnId, const QString &strTime, const QVariant &varItem);
    // Plays the current row through the playback page.
    virtual void PlayCurrentRow();

    QCheckBox *m_checkboxShowAll;
    QWidget *m_widgetSearchParam;
    QTableWidget *m_tablewidgetChnList;
    QLabel *m_labelStartTime;
    QDateTimeEdit *m_datetimeeditStart;
    QLabel *m_labelEndTime;
    QDateTimeEdit *m_datetimeeditEnd;
    QPushButton *m_btnSearch;
    QWidget *m_widgetResult;
    QTableWidget *m_tablewidgetResult;
    CCheckBoxHeaderView *m_pHeader;
    QSet<int> m_setSelChn;
    bool m_bResultShown = false;
    QVBoxLayout *m_pLayout;
    QVBoxLayout *m_pParamLayout;
};

// A record start text as the result table shows it: "T" to a blank, the
// milliseconds cut; empty without "T".
QString SearchPageTimeText(const char *szTime);

#endif
