/*
 * The modal dialog in which the operator searches a recorder (or a camera)
 * for recordings or stored pictures of chosen channels in a time range,
 * ticks the found items and downloads them to this computer.
 */
#ifndef SCENARA_RECDOWNLOADDLG_H
#define SCENARA_RECDOWNLOADDLG_H

#include <stdint.h>

#include <functional>

#include <QDateTime>
#include <QSet>
#include <QVector>

#include "basedlg.h"
#include "netsdkrecord.h"
#include "recordmetatypes.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QTableWidget;
class CCheckBoxHeaderView;
class CQueryPicThread;
class CQueryRecThread;

// Roles of the result rows' first item.
enum { RESULT_ROLE_ITEM = Qt::UserRole + 1, RESULT_ROLE_TIME = Qt::UserRole + 2 };

class CRecDownloadDlg : public CBaseDlg {
    Q_OBJECT
public:
    enum { RESULT_COLUMNS = 7, COL_CHECK = 0, COL_NO, COL_CHN, COL_START, COL_END, COL_TYPE, COL_PROGRESS };
    enum { DOWNTYPE_REC = 0, DOWNTYPE_PIC = 1 };

    explicit CRecDownloadDlg(QWidget *parent = nullptr);
    ~CRecDownloadDlg() override;

public slots:
    void OnCheckboxShowAllChnClicked(bool bChecked);
    void OnBtnSearchClicked();
    void OnTablewidgetChnListCellChanged(int nRow, int nColumn);
    void OnTablewidgetResultCellChanged(int nRow, int nColumn);
    void OnSelectAllItem(bool bAllItem);
    void OnSelectAllResultItem(bool bAllItem);
    void OnCurrentIndexChanged(int nIndex);
    void OnDownTypeCurrentIndexChanged(int nIndex);
    void OnPicTypeCurrentIndexChanged(int nIndex);
    void OnStartDateTimeChanged(QDateTime datetimeStart);
    void OnEndDateTimeChanged(QDateTime datetimeEnd);
    void OnQueryRecThreadDone();
    void OnQueryRecThreadMaxNum();
    void OnAddChnRec(int nChnId, QVector<TNetChnRecItem> vecChnRecItem);
    void OnQueryPicThreadDone();
    void OnQueryPicThreadMaxNum();
    void OnAddChnPic(int nChnId, QVector<TNetSnapPicInfo> vecChnPicItem);

protected:
    void FillChnList();
    void UpdateChnHeaderState();
    void UpdateUi();

    QTableWidget *m_tablewidgetChnList;
    QCheckBox *m_checkboxShowAllChn;
    QWidget *m_widgetRightPane;
    QWidget *m_widgetSearchParam;
    QLabel *m_labelDownType;
    QComboBox *m_comboboxDownType;
    QLabel *m_labelRecType;
    QComboBox *m_comboboxRecType;
    QLabel *m_labelInteType;
    QComboBox *m_comboboxInteType;
    QLabel *m_labelPicType;
    QComboBox *m_comboboxPicType;
    QLabel *m_labelPicInteType;
    QComboBox *m_comboboxPicInteType;
    QLabel *m_labelStartTime;
    QDateTimeEdit *m_dateTimeStartTime;
    QLabel *m_labelEndTime;
    QDateTimeEdit *m_dateTimeEndTime;
    QTableWidget *m_tablewidgetResult;
    QLabel *m_labelTip;
    QPushButton *m_btnSearch;
    QPushButton *m_btnDownload;
    QPushButton *m_btnClose;

    QSet<int> m_setCheckedChn;
    int m_nDownType = DOWNTYPE_REC;
    uint32_t m_dwRecEventMask = 0;
    uint32_t m_dwPicEventMask = 0;
    CCheckBoxHeaderView *m_pChnHeader = nullptr;
    CCheckBoxHeaderView *m_pResultHeader = nullptr;
    CQueryRecThread *m_pQueryRecThread = nullptr;
    CQueryPicThread *m_pQueryPicThread = nullptr;
    bool m_bSelectingAllResult = false;
    bool m_bDownloading = false;

private:
    void BuildUi();
    void SetupDateTimeEdit(QDateTimeEdit *pEdit, QTime tTime);
    void SetupTable(QTableWidget *pTable, CCheckBoxHeaderView *pHeader);
    void FillComboBoxes();
    // The ticked channels in ascending order; a message and an empty list
    // when there are none.
    QVector<int> CheckedChannels();
    // The start and end texts of the fields; false (after the message) when
    // the end is not after the start.
    bool ReadTimeRange(char *szStart, char *szEnd, size_t nSize);
    // The ticked channels the user may back up; logs a failed read under the
    // caller's name and then permits none.
    QVector<int> BackupChannels(const QVector<int> &vecChn, const char *szCaller);
    void QueryRec();
    void QueryPic();
    // Controls off for a search; back on when it ends.
    void SetSearchControlsEnabled(bool bEnabled);
    void ClearResult();
    void OnQueryDone();
    void ShowTip(const QString &strTip);
    // A result row with the common columns filled; returns its row.
    int AppendResultRow(int nChnId, const QString &strStart, const QString &strEnd, const QString &strType);
    // Walks every result row, letting events through now and then.
    void ForEachResultRow(const std::function<void(int)> &fnRow);
    bool IsCameraStart() const;
};

#endif
