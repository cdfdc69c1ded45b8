/*
 * Lets the user search a device's recordings or pictures by channel, type and time range and lists
 * the findings with check boxes for download. A search turns the ticked channels that carry backup
 * permission into one condition each, hands them to the record or picture thread and locks the
 * controls. The thread's signals come back queued to the GUI thread, channel by channel; each
 * becomes table rows whose check cell also keeps the data behind the row. The done signal unlocks
 * the controls. The set of ticked channels and the downloading flag decide what is enabled, and
 * code that changes the tables mutes their change signals or sets a flag first.
 */
#include "recdownloaddlg.h"

#include <string.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "calendarwidgetex.h"
#include "checkboxheaderview.h"
#include "clientlog.h"
#include "commonfunc.h"
#include "custommsgbox.h"
#include "datamgr.h"
#include "netsdkcamonly.h"
#include "netsdkcap.h"
#include "netsdkuser.h"
#include "querypicthread.h"
#include "queryrecthread.h"
#include "receventnames.h"
#include "summertimemgr.h"

namespace {

// Item data role that holds a channel's id in the channel list; the row's text is for display and
// may be shortened.
const int kChnIdRole = Qt::UserRole + 1;
const int kChnTextWidth = 170;
const int kPicNeedNum = 300;
const int kCameraPicNeedNum = 50;
const int kRowsPerEventPass = 1000;
// The last width is only a start value, because the constructor lets the last section stretch.
const int s_anResultWidths[CRecDownloadDlg::RESULT_COLUMNS] = {60, 50, 50, 155, 155, 160, 40};

// Each entry carries its value as item data, which ComboValue reads back, so the order and wording
// of rows can change freely. Clearing and filling move the current index and so emit
// currentIndexChanged; callers mute the combo boxes that have a slot connected. The names are
// translated in the dialog's own context.
void FillCombo(QComboBox *pCombo, const QVector<TEventRow> &vecRows)
{
    pCombo->clear();
    for (const TEventRow &tRow : vecRows) {
        pCombo->addItem(CRecDownloadDlg::tr(tRow.szName), tRow.dwValue);
    }
    pCombo->setCurrentIndex(0);
}

// An empty combo box has no current data and gives 0.
uint32_t ComboValue(const QComboBox *pCombo)
{
    return pCombo->currentData().toUInt();
}

// A device time text as the table shows it: a blank for the "T", no
// fraction, the summer-time mark kept.
QString ShownTime(const char *szTime)
{
    char achTrimmed[NET_TIME_TEXT_LEN];
    // A text that cannot be trimmed is shown as it came. Otherwise "2024-10-27T02:30:00.000 DST"
    // becomes "2024-10-27 02:30:00 DST"; the mark is looked up in the untrimmed text.
    if (TrimIsoTime(szTime, achTrimmed) == nullptr) {
        return QString::fromUtf8(szTime);
    }
    QString strShown = QString::fromUtf8(achTrimmed);
    if (strstr(szTime, "DST") != nullptr) {
        strShown += " DST";
    }
    return strShown;
}

QTableWidgetItem *TextItem(const QString &strText)
{
    auto *pItem = new QTableWidgetItem(strText);
    pItem->setTextAlignment(Qt::AlignCenter);
    return pItem;
}

}  // namespace

CRecDownloadDlg::CRecDownloadDlg(QWidget *parent) : CBaseDlg(parent)
{
    // Comes first, since everything after it works on the widgets created there.
    BuildUi();
    RegisterRecordMetaTypes();
    // The type has to be known to Qt by this name before a signal carrying it can be queued
    // between threads.
    qRegisterMetaType<ERecDownStatus>("ERecDownStatus");

    CDataMgr *pMgr = CDataMgr::GetInstance();
    const uint32_t dwHandle = pMgr->GetLoginHandle();
    if (pMgr->IsCameraSession()) {
        (void)NET_RecDownloadPrepare(dwHandle);
    }
    // The two event masks are read before FillComboBoxes(), which builds the smart detection
    // entries from them. A failed call leaves a mask of 0 and the dialog still opens.
    int nRet = NET_GetRecEventType(dwHandle, nullptr, &m_dwRecEventMask);
    if (nRet != 0) {
        SCENARA_LOG(2, "NET_GetRecEventType failed, nRet=%d\n", nRet);
        m_dwRecEventMask = 0;
    }
    nRet = NET_GetSnapPicEventType(dwHandle, nullptr, &m_dwPicEventMask);
    if (nRet != 0) {
        SCENARA_LOG(2, "NET_GetPicEventType failed, nRet=%d\n", nRet);
        m_dwPicEventMask = 0;
    }

    m_pChnHeader = new CCheckBoxHeaderView(0, m_tablewidgetChnList);
    m_pResultHeader = new CCheckBoxHeaderView(0, m_tablewidgetResult);
    // The true switches on the item limit, so a search stops at 4000 counted recordings over all
    // channels.
    m_pQueryRecThread = new CQueryRecThread(this, true);
    m_pQueryPicThread = new CQueryPicThread(this);
    auto fnTimer = [this](int nMs) {
        auto *pTimer = new QTimer(this);
        pTimer->setInterval(nMs);
        return pTimer;
    };
    m_pTimerDownloadTask = fnTimer(TASK_INTERVAL_MS);
    m_pTimerKeepAlive = fnTimer(KEEPALIVE_INTERVAL_MS);
    m_pTimerRpCtrlCheck = fnTimer(RPCTRL_CHECK_MS);
    m_pTimerDownloadProgress = fnTimer(PROGRESS_INTERVAL_MS);
    memset(&m_tPicData, 0, sizeof(m_tPicData));
    m_tPicData.pszPicData = new char[PIC_BUF_SIZE];

    // The initial times are set before the slots are connected, so setting them triggers no
    // handler.
    SetupDateTimeEdit(m_dateTimeStartTime, QTime(0, 0, 0));
    SetupDateTimeEdit(m_dateTimeEndTime, QTime(23, 59, 59));
    SetupTable(m_tablewidgetChnList, m_pChnHeader);
    SetupTable(m_tablewidgetResult, m_pResultHeader);
    m_tablewidgetChnList->setShowGrid(false);
    m_tablewidgetChnList->setHorizontalHeaderLabels({tr("通道列表")});
    m_pChnHeader->setStretchLastSection(true);
    m_tablewidgetResult->setHorizontalHeaderLabels(
        {tr("全选"), tr("序号"), tr("通道"), tr("开始时间"), tr("结束时间"), tr("片段类型"), tr("下载进度")});
    // The sections exist by now: the table was built with RESULT_COLUMNS columns and has been
    // given this header. Widths set before SetupTable() would have no sections to apply to.
    for (int i = 0; i < RESULT_COLUMNS; i++) {
        m_pResultHeader->resizeSection(i, s_anResultWidths[i]);
    }
    m_pResultHeader->setSectionResizeMode(QHeaderView::Fixed);
    m_pResultHeader->setStretchLastSection(true);
    m_btnSearch->setEnabled(false);
    // With the list hidden the user cannot tick a channel; FillChnList() then selects channel 1.
    if (IsCameraStart()) {
        m_tablewidgetChnList->hide();
        m_checkboxShowAllChn->hide();
    }

    connect(m_checkboxShowAllChn, SIGNAL(clicked(bool)), this, SLOT(OnCheckboxShowAllChnClicked(bool)));
    connect(m_btnSearch, SIGNAL(clicked()), this, SLOT(OnBtnSearchClicked()));
    connect(m_btnDownload, SIGNAL(clicked()), this, SLOT(OnBtnDownloadClicked()));
    connect(m_btnClose, SIGNAL(clicked()), this, SLOT(OnBtnCloseClicked()));
    connect(this, SIGNAL(SignalUpdateProgress(uint, ERecDownStatus, uint)), this,
            SLOT(OnUpdateCurItemProgress(uint, ERecDownStatus, uint)));
    connect(m_pTimerDownloadTask, SIGNAL(timeout()), this, SLOT(OnTimerDownloadTaskTimeOut()));
    connect(m_pTimerKeepAlive, SIGNAL(timeout()), this, SLOT(OnTimerDownloadKeepAliveTimeOut()));
    connect(m_pTimerRpCtrlCheck, SIGNAL(timeout()), this, SLOT(OnRpCtrlCheckTimeout()));
    connect(m_pTimerDownloadProgress, SIGNAL(timeout()), this, SLOT(OnTimerDownloadProgressTimeOut()));
    connect(m_tablewidgetChnList, SIGNAL(cellChanged(int, int)), this, SLOT(OnTablewidgetChnListCellChanged(int, int)));
    connect(m_tablewidgetResult, SIGNAL(cellChanged(int, int)), this, SLOT(OnTablewidgetResultCellChanged(int, int)));
    connect(m_pChnHeader, SIGNAL(SignalSelectAllItem(bool)), this, SLOT(OnSelectAllItem(bool)));
    connect(m_pResultHeader, SIGNAL(SignalSelectAllItem(bool)), this, SLOT(OnSelectAllResultItem(bool)));
    connect(m_comboboxRecType, SIGNAL(currentIndexChanged(int)), this, SLOT(OnCurrentIndexChanged(int)));
    connect(m_comboboxDownType, SIGNAL(currentIndexChanged(int)), this, SLOT(OnDownTypeCurrentIndexChanged(int)));
    connect(m_comboboxPicType, SIGNAL(currentIndexChanged(int)), this, SLOT(OnPicTypeCurrentIndexChanged(int)));
    connect(m_dateTimeStartTime, SIGNAL(dateTimeChanged(QDateTime)), this, SLOT(OnStartDateTimeChanged(QDateTime)));
    connect(m_dateTimeEndTime, SIGNAL(dateTimeChanged(QDateTime)), this, SLOT(OnEndDateTimeChanged(QDateTime)));
    // The thread objects live in the GUI thread, but run() emits from the worker. Qt's automatic
    // connection compares the threads at the emit and queues the call, so these slots may touch
    // widgets. The signature texts must match the declarations, as string-based connections are
    // checked only at run time.
    connect(m_pQueryRecThread, SIGNAL(SignalIsDone()), this, SLOT(OnQueryRecThreadDone()));
    connect(m_pQueryRecThread, SIGNAL(SignalMaxNum()), this, SLOT(OnQueryRecThreadMaxNum()));
    connect(m_pQueryRecThread, SIGNAL(SignalAddChnRec(int, QVector<TNetChnRecItem>)), this,
            SLOT(OnAddChnRec(int, QVector<TNetChnRecItem>)));
    connect(m_pQueryPicThread, SIGNAL(SignalIsDone()), this, SLOT(OnQueryPicThreadDone()));
    connect(m_pQueryPicThread, SIGNAL(SignalMaxNum()), this, SLOT(OnQueryPicThreadMaxNum()));
    connect(m_pQueryPicThread, SIGNAL(SignalAddChnPic(int, QVector<TNetSnapPicInfo>)), this,
            SLOT(OnAddChnPic(int, QVector<TNetSnapPicInfo>)));
    // Needs the event masks from above, and UpdateUi() in turn needs the filled combo boxes and
    // the channel set from FillChnList().
    FillComboBoxes();
    FillChnList();
    UpdateUi();
}

CRecDownloadDlg::~CRecDownloadDlg()
{
    // Both workers are ended before the dialog's parts are taken down, so neither is still running
    // a search on behalf of a half-destroyed owner.
    for (CQueryThreadBase *pThread : {static_cast<CQueryThreadBase *>(m_pQueryRecThread),
                                      static_cast<CQueryThreadBase *>(m_pQueryPicThread)}) {
        pThread->Stop();
        pThread->quit();
        pThread->wait();
    }
    StopRecDownload();
    delete m_pTimerDownloadTask;
    delete m_pTimerKeepAlive;
    delete m_pTimerRpCtrlCheck;
    delete m_pTimerDownloadProgress;
    delete m_pChnHeader;
    delete m_pResultHeader;
    // Allocated in the constructor and owned by the dialog.
    delete[] m_tPicData.pszPicData;
}

void CRecDownloadDlg::BuildUi()
{
    SetTitle(tr("下载"));
    setProperty("form", "recdownload");
    // The three helpers give each widget an object name equal to its member name, by which style
    // sheets and lookups can find it; renaming a member means checking those uses too.
    auto fnLabel = [](const QString &strText, const char *szName) {
        auto *pLabel = new QLabel(strText);
        pLabel->setObjectName(szName);
        return pLabel;
    };
    auto fnCombo = [](const char *szName) {
        auto *pCombo = new QComboBox;
        pCombo->setObjectName(szName);
        return pCombo;
    };
    auto fnButton = [](const QString &strText, const char *szName) {
        auto *pButton = new QPushButton(strText);
        pButton->setObjectName(szName);
        return pButton;
    };
    // The widgets are created without a parent. They get one when the layout that holds them is
    // installed on a widget, and are then deleted with it; a widget left out of the layouts would
    // be neither shown in the dialog nor freed.
    m_tablewidgetChnList = new QTableWidget(0, 1);
    m_tablewidgetChnList->setObjectName("m_tablewidgetChnList");
    m_tablewidgetChnList->setFixedWidth(200);
    m_checkboxShowAllChn = new QCheckBox(tr("显示全部通道"));
    m_checkboxShowAllChn->setObjectName("m_checkboxShowAllChn");
    m_widgetRightPane = new QWidget;
    m_widgetRightPane->setObjectName("m_widgetRightPane");
    m_widgetRightPane->setProperty("form", "rightpane");
    m_widgetSearchParam = new QWidget;
    m_widgetSearchParam->setObjectName("m_widgetSearchParam");
    m_labelDownType = fnLabel(tr("下载类型"), "m_labelDownType");
    m_comboboxDownType = fnCombo("m_comboboxDownType");
    m_labelRecType = fnLabel(tr("录像类型"), "m_labelRecType");
    m_comboboxRecType = fnCombo("m_comboboxRecType");
    m_labelInteType = fnLabel(tr("智能侦测"), "m_labelInteType");
    m_comboboxInteType = fnCombo("m_comboboxInteType");
    m_labelPicType = fnLabel(tr("图片类型"), "m_labelPicType");
    m_comboboxPicType = fnCombo("m_comboboxPicType");
    m_labelPicInteType = fnLabel(tr("智能侦测"), "m_labelPicInteType");
    m_comboboxPicInteType = fnCombo("m_comboboxPicInteType");
    m_labelStartTime = fnLabel(tr("开始时间"), "m_labelStartTime");
    m_dateTimeStartTime = new QDateTimeEdit;
    m_dateTimeStartTime->setObjectName("m_dateTimeStartTime");
    m_labelEndTime = fnLabel(tr("结束时间"), "m_labelEndTime");
    m_dateTimeEndTime = new QDateTimeEdit;
    m_dateTimeEndTime->setObjectName("m_dateTimeEndTime");
    m_tablewidgetResult = new QTableWidget(0, RESULT_COLUMNS);
    m_tablewidgetResult->setObjectName("m_tablewidgetResult");
    m_labelTip = fnLabel(QString(), "m_labelTip");
    m_labelTip->setFixedWidth(400);
    m_labelTip->hide();
    m_btnSearch = fnButton(tr("查询"), "m_btnSearch");
    m_btnDownload = fnButton(tr("下载"), "m_btnDownload");
    m_btnClose = fnButton(tr("关闭"), "m_btnClose");

    // Each smart detection pair sits in columns 2 and 3 beside its type. UpdateUi() hides the rows
    // that do not fit the chosen download type, and a hidden row takes up no height for its
    // widgets.
    auto *pGrid = new QGridLayout(m_widgetSearchParam);
    pGrid->addWidget(m_labelDownType, 0, 0);
    pGrid->addWidget(m_comboboxDownType, 0, 1);
    pGrid->addWidget(m_labelRecType, 1, 0);
    pGrid->addWidget(m_comboboxRecType, 1, 1);
    pGrid->addWidget(m_labelInteType, 1, 2);
    pGrid->addWidget(m_comboboxInteType, 1, 3);
    pGrid->addWidget(m_labelPicType, 2, 0);
    pGrid->addWidget(m_comboboxPicType, 2, 1);
    pGrid->addWidget(m_labelPicInteType, 2, 2);
    pGrid->addWidget(m_comboboxPicInteType, 2, 3);
    pGrid->addWidget(m_labelStartTime, 3, 0);
    pGrid->addWidget(m_dateTimeStartTime, 3, 1);
    pGrid->addWidget(m_labelEndTime, 3, 2);
    pGrid->addWidget(m_dateTimeEndTime, 3, 3);
    // The empty fifth column takes the spare width and keeps the fields together on the left.
    pGrid->setColumnStretch(4, 1);

    auto *pRight = new QVBoxLayout(m_widgetRightPane);
    pRight->setSpacing(8);
    pRight->setContentsMargins(8, 8, 8, 8);
    pRight->addWidget(m_widgetSearchParam);
    pRight->addWidget(m_tablewidgetResult);

    auto *pUpper = new QHBoxLayout;
    pUpper->setSpacing(8);
    pUpper->setContentsMargins(0, 0, 0, 0);
    pUpper->addWidget(m_tablewidgetChnList);
    pUpper->addWidget(m_widgetRightPane);

    auto *pLower = new QHBoxLayout;
    pLower->setSpacing(8);
    pLower->setContentsMargins(0, 0, 0, 0);
    pLower->addWidget(m_checkboxShowAllChn);
    pLower->addStretch();
    pLower->addWidget(m_labelTip);
    pLower->addWidget(m_btnSearch);
    pLower->addWidget(m_btnDownload);
    pLower->addWidget(m_btnClose);

    // Adding the upper and lower rows here also hands their widgets to the content widget as
    // parent.
    auto *pContent = new QVBoxLayout(GetContentWidget());
    pContent->setSpacing(8);
    pContent->setContentsMargins(8, 8, 8, 8);
    pContent->addLayout(pUpper);
    pContent->addLayout(pLower);
    // room for every result column beside the channel list
    resize(1000, 640);
}

void CRecDownloadDlg::SetupDateTimeEdit(QDateTimeEdit *pEdit, QTime tTime)
{
    // The last year equals the bound of the summer-time loop in
    // CQueryRecThread::PrepareSummerTime(); widening one calls for the other.
    pEdit->setDateTimeRange(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)),
                            QDateTime(QDate(2037, 12, 31), QTime(23, 59, 59)));
    pEdit->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
    // Has to precede setCalendarWidget(), which Qt accepts only with the popup switched on. The
    // editor does not take ownership of the calendar, so pEdit is passed as its parent below.
    pEdit->setCalendarPopup(true);
    auto *pCalendar = new CCalendarWidgetEx(pEdit);
    pCalendar->setFirstDayOfWeek(Qt::Sunday);
    pCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Qt's own bar is hidden because the calendar class inserts one of its own in the next step.
    pCalendar->setNavigationBarVisible(false);
    pCalendar->InsertNavigationBar();
    pEdit->setCalendarWidget(pCalendar);
    pEdit->setDateTime(QDateTime(QDate::currentDate(), tTime));
}

void CRecDownloadDlg::SetupTable(QTableWidget *pTable, CCheckBoxHeaderView *pHeader)
{
    pTable->setFocusPolicy(Qt::NoFocus);
    pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    pTable->setSelectionMode(QAbstractItemView::SingleSelection);
    pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pTable->verticalHeader()->hide();
    pTable->setHorizontalHeader(pHeader);
}

// The download, record and picture type boxes have slots connected that call UpdateUi(), and the
// first also clears the results. They are muted so that no slot runs while the others are still
// empty. The two smart detection boxes have no slot and need no muting.
void CRecDownloadDlg::FillComboBoxes()
{
    const bool bCamera = CDataMgr::GetInstance()->IsCameraSession();
    m_comboboxDownType->blockSignals(true);
    FillCombo(m_comboboxDownType, {{"录像数据", DOWNTYPE_REC}, {"图片数据", DOWNTYPE_PIC}});
    m_comboboxDownType->blockSignals(false);
    m_comboboxRecType->blockSignals(true);
    FillCombo(m_comboboxRecType, RecTypeRows(bCamera));
    m_comboboxRecType->blockSignals(false);
    FillCombo(m_comboboxInteType, RecSmartRows(m_dwRecEventMask));
    m_comboboxPicType->blockSignals(true);
    FillCombo(m_comboboxPicType, PicTypeRows(bCamera));
    m_comboboxPicType->blockSignals(false);
    FillCombo(m_comboboxPicInteType, PicSmartRows(m_dwPicEventMask));
}

// Decided by the device class in the capabilities, and not by IsCameraSession(), which chooses the
// type rows and query parameters. The two are separate questions, so one should not be swapped for
// the other.
bool CRecDownloadDlg::IsCameraStart() const
{
    const uint32_t dwClass = CDataMgr::GetInstance()->GetDevCap().eDevClass;
    return dwClass == NET_DEVCLASS_IPC || dwClass == NET_DEVCLASS_PTZ;
}

// Rebuilds the channel list and carries over the ticks by channel id. A channel that is no longer
// listed also loses its tick: if channel 5 was ticked and is now left out for lack of state
// information, it drops out of the next search, so that nothing invisible is searched.
void CRecDownloadDlg::FillChnList()
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    const QFontMetrics tMetrics(QApplication::font());
    QSet<int> setKept;
    // Setting items emits cellChanged, whose slot would edit m_setCheckedChn while it is being
    // read here.
    m_tablewidgetChnList->blockSignals(true);
    m_tablewidgetChnList->setRowCount(0);
    const int nChnNum = pMgr->GetDevCap().nChnNum;
    // Channels are numbered from 1, and one without channel information is passed over.
    for (int i = 1; i <= nChnNum; i++) {
        TNetNvrChnInfo tInfo;
        memset(&tInfo, 0, sizeof(tInfo));
        if (!pMgr->GetChnInfo(i, &tInfo)) {
            continue;
        }
        if (tInfo.bNoStateInfo != 0 && !m_checkboxShowAllChn->isChecked()) {
            continue;
        }
        // Ends the alias inside its field before it is read as a string.
        tInfo.szChnAlias[sizeof(tInfo.szChnAlias) - 1] = '\0';
        const QString strText = QString("D%1 %2").arg(i).arg(QString::fromUtf8(tInfo.szChnAlias));
        auto *pItem = new QTableWidgetItem(tMetrics.elidedText(strText, Qt::ElideRight, kChnTextWidth));
        // Searches use this id, while the "D" label shows the loop's channel number.
        pItem->setData(kChnIdRole, tInfo.nChnId);
        const bool bTicked = m_setCheckedChn.contains(tInfo.nChnId);
        pItem->setCheckState(bTicked ? Qt::Checked : Qt::Unchecked);
        if (bTicked) {
            setKept.insert(tInfo.nChnId);
        }
        const int nRow = m_tablewidgetChnList->rowCount();
        m_tablewidgetChnList->insertRow(nRow);
        m_tablewidgetChnList->setItem(nRow, 0, pItem);
    }
    m_tablewidgetChnList->blockSignals(false);
    // Replaced only after the loop has read the old set, and before the header update, which
    // enables the search button from it. A camera gets channel 1 whatever the list held.
    m_setCheckedChn = IsCameraStart() ? QSet<int>{1} : setKept;
    UpdateChnHeaderState();
}

void CRecDownloadDlg::OnCheckboxShowAllChnClicked(bool bChecked)
{
    (void)bChecked;
    FillChnList();
}

// Runs when the user ticks a single row and keeps m_setCheckedChn in step with the list.
// Rebuilding and ticking all rows mute the signal and maintain the set themselves.
void CRecDownloadDlg::OnTablewidgetChnListCellChanged(int nRow, int nColumn)
{
    QTableWidgetItem *pItem = m_tablewidgetChnList->item(nRow, nColumn);
    if (nColumn != 0 || pItem == nullptr) {
        return;
    }
    const int nChnId = pItem->data(kChnIdRole).toInt();
    if (pItem->checkState() == Qt::Checked) {
        m_setCheckedChn.insert(nChnId);
    } else {
        m_setCheckedChn.remove(nChnId);
    }
    UpdateChnHeaderState();
}

void CRecDownloadDlg::UpdateChnHeaderState()
{
    bool bAll = true;
    for (int i = 0; i < m_tablewidgetChnList->rowCount() && bAll; i++) {
        QTableWidgetItem *pItem = m_tablewidgetChnList->item(i, 0);
        bAll = pItem != nullptr && pItem->checkState() == Qt::Checked;
    }
    m_pChnHeader->SetChecked(bAll);
    // The same rule as in UpdateUi(): a search needs at least one ticked channel and no running
    // download.
    m_btnSearch->setEnabled(!m_setCheckedChn.isEmpty() && !m_bDownloading);
}

void CRecDownloadDlg::OnSelectAllItem(bool bAllItem)
{
    // The set is rebuilt by hand, as the muted table does not report the ticks to the cellChanged
    // slot. Clearing it alone is enough when all ticks are removed.
    m_setCheckedChn.clear();
    m_tablewidgetChnList->blockSignals(true);
    for (int i = 0; i < m_tablewidgetChnList->rowCount(); i++) {
        QTableWidgetItem *pItem = m_tablewidgetChnList->item(i, 0);
        pItem->setCheckState(bAllItem ? Qt::Checked : Qt::Unchecked);
        if (bAllItem) {
            m_setCheckedChn.insert(pItem->data(kChnIdRole).toInt());
        }
    }
    m_tablewidgetChnList->blockSignals(false);
    UpdateChnHeaderState();
}

// Calls fnRow for the rows in order and lets pending events run after rows 1000, 2000 and so on,
// so a long table does not freeze the window. Slots may therefore run in the middle of a pass and
// change the table or the dialog's state. The row count is read again at each step, and callers
// check the item for null.
void CRecDownloadDlg::ForEachResultRow(const std::function<void(int)> &fnRow)
{
    for (int i = 0; i < m_tablewidgetResult->rowCount(); i++) {
        fnRow(i);
        if ((i + 1) % kRowsPerEventPass == 0) {
            QCoreApplication::processEvents();
        }
    }
}

// Brings visibility and enabling in line with the download type, the chosen event types and
// m_bDownloading. It works from the current state and not from the change that led to it, so any
// handler can call it after updating that state. The state has to be set first.
void CRecDownloadDlg::UpdateUi()
{
    const bool bRec = m_nDownType == DOWNTYPE_REC;
    const bool bRecSmart = bRec && ComboValue(m_comboboxRecType) == RECEVENT_ALL_SMART;
    const bool bPicSmart =
        !bRec && !CDataMgr::GetInstance()->IsCameraSession() && ComboValue(m_comboboxPicType) == PICEVENT_SMART;
    // A row that comes into view starts at its first entry; one in view
    // keeps the user's choice.
    if (bRecSmart && m_comboboxInteType->isHidden()) {
        m_comboboxInteType->setCurrentIndex(0);
    }
    if (bPicSmart && m_comboboxPicInteType->isHidden()) {
        m_comboboxPicInteType->setCurrentIndex(0);
    }
    m_labelRecType->setVisible(bRec);
    m_comboboxRecType->setVisible(bRec);
    m_labelInteType->setVisible(bRecSmart);
    m_comboboxInteType->setVisible(bRecSmart);
    m_labelPicType->setVisible(!bRec);
    m_comboboxPicType->setVisible(!bRec);
    m_labelPicInteType->setVisible(bPicSmart);
    m_comboboxPicInteType->setVisible(bPicSmart);

    const bool bIdle = !m_bDownloading;
    m_pResultHeader->setEnabled(bIdle);
    // Changing an item's flags emits cellChanged, which would recheck the whole column for each
    // row.
    m_tablewidgetResult->blockSignals(true);
    ForEachResultRow([this, bIdle](int nRow) {
        QTableWidgetItem *pItem = m_tablewidgetResult->item(nRow, COL_CHECK);
        if (pItem != nullptr) {
            // Touches the enabled bit alone, so the other flags and the tick survive a download.
            pItem->setFlags(bIdle ? pItem->flags() | Qt::ItemIsEnabled : pItem->flags() & ~Qt::ItemIsEnabled);
        }
    });
    m_tablewidgetResult->blockSignals(false);
    // One button serves both purposes, and its text follows the downloading flag.
    m_btnDownload->setText(bIdle ? tr("下载") : tr("停止"));
    m_btnSearch->setEnabled(bIdle && !m_setCheckedChn.isEmpty());
    m_widgetSearchParam->setEnabled(bIdle);
    m_tablewidgetChnList->setEnabled(bIdle);
    m_checkboxShowAllChn->setEnabled(bIdle);
}

void CRecDownloadDlg::OnCurrentIndexChanged(int nIndex)
{
    (void)nIndex;
    UpdateUi();
}

void CRecDownloadDlg::OnPicTypeCurrentIndexChanged(int nIndex)
{
    (void)nIndex;
    UpdateUi();
}

void CRecDownloadDlg::OnDownTypeCurrentIndexChanged(int nIndex)
{
    // Set before UpdateUi(), which reads it. The old results have to go as well, because recording
    // rows keep a whole item and picture rows a text under the same data role.
    m_nDownType = m_comboboxDownType->itemData(nIndex).toInt();
    ClearResult();
    UpdateUi();
}

void CRecDownloadDlg::ClearResult()
{
    m_tablewidgetResult->setRowCount(0);
    m_pResultHeader->SetChecked(false);
}

void CRecDownloadDlg::OnStartDateTimeChanged(QDateTime datetimeStart)
{
    if (!datetimeStart.isValid()) {
        // A local time inside the hour skipped by a clock change does not exist and is invalid.
        // Going through milliseconds since the epoch gives a time that does. Setting it emits the
        // signal again, but with a valid value, so the correction ends there.
        m_dateTimeStartTime->setDateTime(QDateTime::fromMSecsSinceEpoch(datetimeStart.toMSecsSinceEpoch()));
    }
}

void CRecDownloadDlg::OnEndDateTimeChanged(QDateTime datetimeEnd)
{
    if (!datetimeEnd.isValid()) {
        m_dateTimeEndTime->setDateTime(QDateTime::fromMSecsSinceEpoch(datetimeEnd.toMSecsSinceEpoch()));
    }
}

void CRecDownloadDlg::OnBtnSearchClicked()
{
    if (m_nDownType == DOWNTYPE_REC) {
        QueryRec();
    } else if (m_nDownType == DOWNTYPE_PIC) {
        QueryPic();
    }
}

// The set has no useful order, so the ids are sorted and the channels are searched, and listed, in
// ascending order. An empty result means that the user has already been told, and callers just
// return.
QVector<int> CRecDownloadDlg::CheckedChannels()
{
    QList<int> listChn = m_setCheckedChn.values();
    std::sort(listChn.begin(), listChn.end());
    if (listChn.isEmpty()) {
        CustomMsgBox::ShowMsgBox(tr("请勾选要查询的通道!"), MSGBOX_OK, false);
    }
    return listChn.toVector();
}

// Writes both ends as "2024-01-01T00:00:00" texts. nSize applies to both buffers, so neither may
// be smaller. False means that the user has been told and no search should start.
bool CRecDownloadDlg::ReadTimeRange(char *szStart, char *szEnd, size_t nSize)
{
    const QByteArray byteStart = m_dateTimeStartTime->dateTime().toString("yyyy-MM-ddThh:mm:ss").toUtf8();
    const QByteArray byteEnd = m_dateTimeEndTime->dateTime().toString("yyyy-MM-ddThh:mm:ss").toUtf8();
    snprintf(szStart, nSize, "%s", byteStart.constData());
    snprintf(szEnd, nSize, "%s", byteEnd.constData());
    // Both texts have the same layout with leading zeros, so comparing characters compares times.
    // Equal times are refused too, as the range would be empty.
    if (strcmp(szEnd, szStart) <= 0) {
        CustomMsgBox::ShowMsgBox(tr("开始时间不能晚于结束时间!"), MSGBOX_OK, false);
        return false;
    }
    return true;
}

// Keeps those of vecChn that the logged-in user may back up, in their given order. A channel
// missing from the permission list counts as not permitted, and a failed query permits none.
// Callers compare the sizes to learn whether something was left out. szCaller goes into the log
// line.
QVector<int> CRecDownloadDlg::BackupChannels(const QVector<int> &vecChn, const char *szCaller)
{
    TNetLoginInfo tLogin;
    memset(&tLogin, 0, sizeof(tLogin));
    CDataMgr::GetInstance()->GetLoginInfo(&tLogin);
    TNetUserPermInfo tPerm;
    memset(&tPerm, 0, sizeof(tPerm));
    snprintf(tPerm.szUserName, sizeof(tPerm.szUserName), "%s", tLogin.szUserName);
    memset(tLogin.szPassword, 0, sizeof(tLogin.szPassword));
    const int nRet = NET_GetUserPermInfo(CDataMgr::GetInstance()->GetLoginHandle(), &tPerm);
    QVector<int> vecPermitted;
    if (nRet != 0) {
        DebugLogPrint(DEBUGLOG_MOD_SCENARA, 2, "[%s][L:%d] NET_GetUserPermInfo failed, errorcode=%d\n", szCaller,
                      __LINE__, nRet);
        return vecPermitted;
    }
    // Bounded by the array size, whatever count the device reports.
    const int nNum = tPerm.wChnNum < NET_MAX_CHNPERM_NUM ? tPerm.wChnNum : NET_MAX_CHNPERM_NUM;
    for (int nChnId : vecChn) {
        for (int i = 0; i < nNum; i++) {
            if (tPerm.atChnPermInfo[i].nId == nChnId) {
                if ((tPerm.atChnPermInfo[i].dwPerm & CHNPERMTYPE_BD) != 0) {
                    vecPermitted.append(nChnId);
                }
                // The first entry with the channel's id decides, whether or not it grants the
                // backup bit.
                break;
            }
        }
    }
    return vecPermitted;
}

// Locks the dialog for the length of a search and is undone by OnQueryDone(). Enabling still
// respects the rule that a search needs a ticked channel. The close button is left alone, so the
// dialog can be closed while a search runs.
void CRecDownloadDlg::SetSearchControlsEnabled(bool bEnabled)
{
    m_btnSearch->setEnabled(bEnabled && !m_setCheckedChn.isEmpty());
    m_btnDownload->setEnabled(bEnabled);
    m_tablewidgetResult->setEnabled(bEnabled);
    m_checkboxShowAllChn->setEnabled(bEnabled);
    m_widgetSearchParam->setEnabled(bEnabled);
    m_tablewidgetChnList->setEnabled(bEnabled);
}

void CRecDownloadDlg::ShowTip(const QString &strTip)
{
    m_labelTip->setText(strTip);
    m_labelTip->setVisible(!strTip.isEmpty());
}

// Fills one condition from the controls and copies it for each permitted channel, so the
// conditions differ in nChnId alone. That is what lets the thread take the summer-time years from
// the first one.
void CRecDownloadDlg::QueryRec()
{
    const QVector<int> vecChn = CheckedChannels();
    if (vecChn.isEmpty()) {
        return;
    }
    TNetQueryRecCond tTemplate;
    memset(&tTemplate, 0, sizeof(tTemplate));
    tTemplate.dwEventType = ComboValue(m_comboboxRecType);
    // The smart entry hands the choice to the second box. If that also stands at all smart events,
    // the search is marked as merged; a single event type goes out unmerged.
    if (tTemplate.dwEventType == RECEVENT_ALL_SMART) {
        tTemplate.dwEventType = ComboValue(m_comboboxInteType);
        if (tTemplate.dwEventType == RECEVENT_ALL_SMART) {
            tTemplate.bMerged = 1;
        }
    } else {
        tTemplate.bQueryRecord = tTemplate.dwEventType == 1 ? 1 : 0;
    }
    if (!ReadTimeRange(tTemplate.szStartTime, tTemplate.szEndTime, sizeof(tTemplate.szStartTime))) {
        return;
    }
    QVector<TNetQueryRecCond> vecCond;
    for (int nChnId : BackupChannels(vecChn, "CRecDownloadDlg::QueryRec")) {
        tTemplate.nChnId = nChnId;
        vecCond.append(tTemplate);
    }
    // The conditions have to be in place before RunSearch() starts the thread. If no channel is
    // permitted, the thread still runs over the empty vector and its SignalIsDone unlocks the
    // controls. The second argument reports skipped channels.
    m_pQueryRecThread->SetQueryCond(vecCond, true);
    RunSearch(m_pQueryRecThread, vecCond.size() < vecChn.size());
}

void CRecDownloadDlg::QueryPic()
{
    const QVector<int> vecChn = CheckedChannels();
    if (vecChn.isEmpty()) {
        return;
    }
    const bool bCamera = CDataMgr::GetInstance()->IsCameraSession();
    TNetQuerySnapPicCond tTemplate;
    memset(&tTemplate, 0, sizeof(tTemplate));
    tTemplate.dwEventType = ComboValue(m_comboboxPicType);
    // In a camera session the type goes out as chosen; the second box is not shown then and its
    // value must not be used.
    if (!bCamera && tTemplate.dwEventType == PICEVENT_SMART) {
        tTemplate.dwEventType = ComboValue(m_comboboxPicInteType);
    }
    tTemplate.nBegin = 1;
    // Asks for 50 pictures in a camera session and 300 otherwise.
    tTemplate.nNeedNum = bCamera ? kCameraPicNeedNum : kPicNeedNum;
    if (!ReadTimeRange(tTemplate.szStartTime, tTemplate.szEndTime, sizeof(tTemplate.szStartTime))) {
        return;
    }
    QVector<TNetQuerySnapPicCond> vecCond;
    for (int nChnId : BackupChannels(vecChn, "CRecDownloadDlg::QueryPic")) {
        tTemplate.nChnId = nChnId;
        vecCond.append(tTemplate);
    }
    m_pQueryPicThread->SetQueryCond(vecCond);
    RunSearch(m_pQueryPicThread, vecCond.size() < vecChn.size());
}

void CRecDownloadDlg::RunSearch(QThread *pThread, bool bSkipped)
{
    // The controls are locked before the start, so a second click cannot replace the conditions of
    // a running search. The old rows go before new ones can arrive.
    SetSearchControlsEnabled(false);
    ClearResult();
    pThread->start(QThread::InheritPriority);
    // Clearing the tip after the start cannot wipe out one from this run: what run() emits is
    // queued and handled once control is back in an event loop.
    ShowTip(QString());
    if (bSkipped) {
        // Shown last, since the search need not wait for the user to answer.
        CustomMsgBox::ShowMsgBox(tr("部分通道无备份权限，已跳过!"), MSGBOX_OK, false);
    }
}

// Adds an unticked row with an empty progress cell and returns its index, so the caller can attach
// its data to the check cell. Callers mute the table first, because setting an item in the check
// column emits cellChanged. The shown number is one above the index: row 0 reads 1.
int CRecDownloadDlg::AppendResultRow(int nChnId, const QString &strStart, const QString &strEnd, const QString &strType)
{
    const int nRow = m_tablewidgetResult->rowCount();
    m_tablewidgetResult->insertRow(nRow);
    auto *pCheck = new QTableWidgetItem;
    pCheck->setCheckState(Qt::Unchecked);
    m_tablewidgetResult->setItem(nRow, COL_CHECK, pCheck);
    m_tablewidgetResult->setItem(nRow, COL_NO, TextItem(QString("%1").arg(nRow + 1)));
    m_tablewidgetResult->setItem(nRow, COL_CHN, TextItem(QString("D%1").arg(nChnId)));
    m_tablewidgetResult->setItem(nRow, COL_START, TextItem(strStart));
    m_tablewidgetResult->setItem(nRow, COL_END, TextItem(strEnd));
    m_tablewidgetResult->setItem(nRow, COL_TYPE, TextItem(strType));
    m_tablewidgetResult->setItem(nRow, COL_PROGRESS, TextItem(QString()));
    return nRow;
}

void CRecDownloadDlg::OnAddChnRec(int nChnId, QVector<TNetChnRecItem> vecChnRecItem)
{
    SCENARA_LOG(4, "nChnId=%d, vecChnRecItem.size()=%d\n", nChnId, vecChnRecItem.size());
    CSummerTimeMgr *pSummer = CSummerTimeMgr::GetInstance();
    m_tablewidgetResult->blockSignals(true);
    for (TNetChnRecItem &tItem : vecChnRecItem) {
        // Ends the text inside its field before it is parsed and shown.
        tItem.szStartTime[sizeof(tItem.szStartTime) - 1] = '\0';
        // The end is not delivered but computed, and the division drops part seconds: 10:00:00
        // with 90500 ms ends at 10:01:30.
        const uint32_t dwEnd = pSummer->TimeStrToSec(tItem.szStartTime) + tItem.dwDuration / 1000;
        QString strEnd = QDateTime::fromSecsSinceEpoch(dwEnd).toString("yyyy-MM-dd hh:mm:ss");
        // Outside a camera session the thread has split recordings at a summer-time change, so the
        // flag of a piece holds for its end as well as its start.
        if (tItem.bDst != 0) {
            strEnd += " DST";
        }
        const char *szName = RecEventName(tItem.dwEventType);
        // An event type without a name is shown as "--".
        const QString strType = szName != nullptr ? tr(szName) : QString("--");
        SCENARA_LOG(3, "strType=%s\n", strType.toUtf8().constData());
        const int nRow = AppendResultRow(nChnId, ShownTime(tItem.szStartTime), strEnd, strType);
        // The complete item stays with the row, so later steps need not parse the shown texts,
        // which have lost the fraction.
        m_tablewidgetResult->item(nRow, COL_CHECK)->setData(RESULT_ROLE_ITEM, QVariant::fromValue(tItem));
    }
    m_tablewidgetResult->blockSignals(false);
    if (!vecChnRecItem.isEmpty()) {
        // The new rows are unticked, so a header tick for all rows would no longer be true. An
        // empty vector changes nothing and leaves the header as it is.
        m_pResultHeader->SetChecked(false);
    }
}

void CRecDownloadDlg::OnAddChnPic(int nChnId, QVector<TNetSnapPicInfo> vecChnPicItem)
{
    SCENARA_LOG(4, "nChnId=%d, vecChnPicItem.size()=%d\n", nChnId, vecChnPicItem.size());
    m_tablewidgetResult->blockSignals(true);
    for (TNetSnapPicInfo &tPic : vecChnPicItem) {
        tPic.szUri[sizeof(tPic.szUri) - 1] = '\0';
        tPic.szTime[sizeof(tPic.szTime) - 1] = '\0';
        // A picture has one moment and no duration, hence the fixed "--" in the end column.
        const int nRow = AppendResultRow(nChnId, ShownTime(tPic.szTime), "--", PicEventNames(tPic.dwEventType));
        QTableWidgetItem *pCheck = m_tablewidgetResult->item(nRow, COL_CHECK);
        // The row keeps the picture's address text and its time as delivered; the time column
        // shows a trimmed form that could not replace it.
        pCheck->setData(RESULT_ROLE_ITEM, QString::fromUtf8(tPic.szUri));
        pCheck->setData(RESULT_ROLE_TIME, QString::fromUtf8(tPic.szTime));
    }
    m_tablewidgetResult->blockSignals(false);
    if (!vecChnPicItem.isEmpty()) {
        m_pResultHeader->SetChecked(false);
    }
}

// Queued signals from one thread reach the dialog in the order they were sent, so the rows of all
// channels are in the table by now and the count is final. With rows present the tip is left
// alone, which keeps a message about the limit on display.
void CRecDownloadDlg::OnQueryDone()
{
    SetSearchControlsEnabled(true);
    if (m_tablewidgetResult->rowCount() == 0) {
        ShowTip(tr("文件为空"));
    }
}

void CRecDownloadDlg::OnQueryRecThreadDone()
{
    OnQueryDone();
}

void CRecDownloadDlg::OnQueryPicThreadDone()
{
    OnQueryDone();
}

void CRecDownloadDlg::OnQueryRecThreadMaxNum()
{
    // The placeholder is filled from the shared constant, so the text reads 4000 and follows a
    // change of the limit.
    ShowTip(tr("查询结束，已达查询上限%1条").arg(CQueryThreadBase::ITEM_LIMIT));
}

void CRecDownloadDlg::OnQueryPicThreadMaxNum()
{
    OnQueryRecThreadMaxNum();
}

void CRecDownloadDlg::OnSelectAllResultItem(bool bAllItem)
{
    // Without the flag each tick would call the cellChanged slot, which walks the column up to the
    // first unticked row; for a long table the work would grow with the square of its rows. The
    // flag has to stay set for the whole pass, including the events handled in between.
    m_bSelectingAllResult = true;
    ForEachResultRow([this, bAllItem](int nRow) {
        QTableWidgetItem *pItem = m_tablewidgetResult->item(nRow, COL_CHECK);
        if (pItem != nullptr) {
            pItem->setCheckState(bAllItem ? Qt::Checked : Qt::Unchecked);
        }
    });
    m_bSelectingAllResult = false;
}

void CRecDownloadDlg::OnTablewidgetResultCellChanged(int nRow, int nColumn)
{
    (void)nRow;
    if (nColumn != COL_CHECK || m_bSelectingAllResult) {
        return;
    }
    // Starts as false for an empty table, so the header is not ticked when there is nothing to
    // select. The loop ends at the first unticked row: removing one tick clears the header, and
    // setting the last missing one ticks it.
    bool bAll = m_tablewidgetResult->rowCount() > 0;
    for (int i = 0; i < m_tablewidgetResult->rowCount() && bAll; i++) {
        QTableWidgetItem *pItem = m_tablewidgetResult->item(i, COL_CHECK);
        bAll = pItem != nullptr && pItem->checkState() == Qt::Checked;
    }
    m_pResultHeader->SetChecked(bAll);
}
