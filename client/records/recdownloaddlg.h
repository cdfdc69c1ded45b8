/*
 * The modal dialog in which the operator searches a recorder (or a camera)
 * for recordings or stored pictures of chosen channels in a time range,
 * ticks the found items and downloads them to this computer.
 */
#ifndef SCENARA_RECDOWNLOADDLG_H
#define SCENARA_RECDOWNLOADDLG_H

#include <stdint.h>

#include <atomic>
#include <functional>

#include <QDateTime>
#include <QSet>
#include <QVector>

#include "basedlg.h"
#include "netsdkrecord.h"
#include "palvex.h"
#include "recordmetatypes.h"

class QCheckBox;
class QTimer;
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

// The state of the row being downloaded.
enum ERecDownStatus : uint32_t {
    RECDOWN_STATUS_PREPARE = 1,
    RECDOWN_STATUS_DOWNLOADING = 2,
    RECDOWN_STATUS_FAIL = 3,
    RECDOWN_STATUS_FINISH = 4,
};
Q_DECLARE_METATYPE(ERecDownStatus)

// One result row as the start functions take it.
struct TDownLoadRecInfo {
    uint32_t eType;  // 0 record, 1 picture
    int nChnId;
    uint32_t dwRecId;
    char szStartTime[NET_TIME_TEXT_LEN];
    char szEndTime[NET_TIME_TEXT_LEN];
    uint32_t dwRecDur;  // milliseconds
    char szUri[513];
    char szTime[NET_TIME_TEXT_LEN];
};

class CRecDownloadDlg : public CBaseDlg {
    Q_OBJECT
public:
    enum { RESULT_COLUMNS = 7, COL_CHECK = 0, COL_NO, COL_CHN, COL_START, COL_END, COL_TYPE, COL_PROGRESS };
    enum { DOWNTYPE_REC = 0, DOWNTYPE_PIC = 1 };
    enum { PIC_BUF_SIZE = 0x500000, DEFAULT_DOWNLOAD_PORT = 1730 };
    enum {
        TASK_INTERVAL_MS = 20,
        KEEPALIVE_INTERVAL_MS = 20000,
        RPCTRL_CHECK_MS = 3000,
        PROGRESS_INTERVAL_MS = 1000,
        // progress ticks an old-scheme stream may take to start before its row fails
        STREAM_START_TICKS = 30,
    };

    explicit CRecDownloadDlg(QWidget *parent = nullptr);
    ~CRecDownloadDlg() override;

    // Other periods for the keep-alive, start check and progress timers
    // (tests); only while no run is in progress.
    void SetTimerIntervals(int nKeepAliveMs, int nCheckMs, int nProgressMs);

signals:
    void SignalUpdateProgress(uint dwDownNo, ERecDownStatus eState, uint dwProgress);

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
    void OnBtnDownloadClicked();
    void OnTimerDownloadTaskTimeOut();
    void OnTimerDownloadKeepAliveTimeOut();
    void OnUpdateCurItemProgress(uint dwDownNo, ERecDownStatus eState, uint dwProgress);
    void OnRpCtrlCheckTimeout();
    void OnTimerDownloadProgressTimeOut();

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

    // The download run.
    bool StartDownload(TDownLoadRecInfo tInfo);
    bool StartRecDownload(TDownLoadRecInfo tInfo);
    bool StartPicDownload(TDownLoadRecInfo tInfo);
    bool StopRecDownload();
    void FinishCurItem();
    bool RpCtrlRecDownload(TDownLoadRecInfo tInfo);
    bool TcpRecDownload(TDownLoadRecInfo tInfo);
    void UpdateRpCtrlState(uint32_t dwStatusCode, uint32_t dwCurTime);
    void UpdateDecState(TDecRecDownloadInfo tInfo);
    static void RpCtrlStateCB(uint32_t dwStatusCode, uint32_t dwCurTime, void *pUser);
    static void RecDownloadCallBack(TDecRecDownloadInfo tInfo, void *pUser);

    bool m_bDownloading = false;
    std::atomic<uint32_t> m_dwCurDownNo{0};
    bool m_bNewScheme = true;
    bool m_bOldSchemeRetried = false;
    uint16_t m_wDownloadPort = DEFAULT_DOWNLOAD_PORT;
    std::atomic<uint32_t> m_eRecDownStatus{0};
    uint32_t m_nRecStartTime = 0;
    uint32_t m_nRecEndTime = 0;
    // read by the stream callback while a stop may end the task
    std::atomic<int32_t> m_dwPlayTaskId{-1};
    std::atomic<uint32_t> m_dwDecHandle{0};
    int m_nCurChnId = 0;
    std::atomic<bool> m_bPlaybackStarted{false};
    TNetPicData m_tPicData;
    QTimer *m_pTimerDownloadTask = nullptr;
    QTimer *m_pTimerKeepAlive = nullptr;
    QTimer *m_pTimerRpCtrlCheck = nullptr;
    QTimer *m_pTimerDownloadProgress = nullptr;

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
    // Controls off, table cleared and the thread (its conditions set) started;
    // bSkipped: some ticked channels were left out.
    void RunSearch(QThread *pThread, bool bSkipped);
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

    // The row's description for the start functions.
    TDownLoadRecInfo RowInfo(int nRow);
    void SetProgressText(int nRow, const QString &strText);
    // The record folder of a row, made when missing; empty when it cannot be.
    QString MakeRecFolder(const TDownLoadRecInfo &tInfo);
    // A status of the current row was handled (finished, failed or retried),
    // so a failed start must not count it again.
    bool m_bStatusHandled = false;
    // A decoding-SDK download is being started: its first state may come
    // before the call has handed its handle back.
    std::atomic<bool> m_bDecStarting{false};
    // Progress ticks since the old scheme's stream was asked for without a start.
    int m_nStartWaitTicks = 0;
    // A file transfer was started and not yet stopped.
    bool m_bFtpStarted = false;
    // The old scheme's file of the current row, removed when the user stops it.
    QString m_strCurRecFile;
};

#endif
