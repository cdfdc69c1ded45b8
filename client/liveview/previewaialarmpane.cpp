/*
 * Collects comparison alarms and shows them in two tables, one for eAlarmType 1 and one for 2,
 * newest on top. Pushed alarms and the recorder's recent list both enter m_listPending under
 * m_mtxList, and a timer later turns the whole batch into rows. Picture blocks are plain malloc
 * memory with one owner at a time: first the pending record, then the table row, whose removal
 * frees them. A click on a row's last column opens its details.
 */
#include "previewaialarmpane.h"

#include <stdlib.h>
#include <string.h>

#include <memory>

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "aidetailtext.h"
#include "aipicturecopy.h"
#include "clientlog.h"
#include "datamgr.h"
#include "iconfont.h"
#include "previewaialarmdetaildlg.h"
#include "previewcaraialarmdetaildlg.h"

namespace {

const int kAiAlarmRefreshMs = 300;
const int kAiAlarmActivateMs = 200;
const char *const kszAiAlarmPaneContext = "CPreviewAiAlarmPane";

// Frees the picture blocks but not the record. Other shallow copies of the record keep the old
// pointers, so call it only when no one will read them again. The cleared fields make a second
// call on the same record harmless.
void FreeAlarmPictures(TNetCmpAlarmItem *ptItem)
{
    free(ptItem->pSmallPicData);
    free(ptItem->pLibPicData);
    ptItem->pSmallPicData = nullptr;
    ptItem->pLibPicData = nullptr;
    ptItem->nSmallPicLen = 0;
    ptItem->nLibPicLen = 0;
}

QStandardItem *DetailCell()
{
    auto *pCell = new QStandardItem(QString(QChar(ICONFONT_AlarmDetail)));
    // The cell's text is a code point of the icon font, so the cell must carry that font to show
    // the icon.
    QFont tFont = GetIconFont();
    tFont.setPixelSize(26);
    pCell->setFont(tFont);
    pCell->setTextAlignment(Qt::AlignCenter);
    return pCell;
}

QStandardItem *TextCell(const QString &strText)
{
    return new QStandardItem(strText);
}

QTableView *NewAlarmTable(QStandardItemModel *pModel, const char *szName)
{
    auto *pView = new QTableView;
    pView->setObjectName(szName);
    // A view does not own its model; the pane is the models' parent. The view itself gets its
    // parent when it is added to the layout.
    pView->setModel(pModel);
    pView->setSelectionBehavior(QAbstractItemView::SelectRows);
    pView->setSelectionMode(QAbstractItemView::SingleSelection);
    pView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pView->verticalHeader()->hide();
    pView->horizontalHeader()->setStretchLastSection(true);
    return pView;
}

}  // namespace

CPreviewAiAlarmPane::CPreviewAiAlarmPane(QWidget *pParent) : QWidget(pParent)
{
    // Registering the name lets the record travel as an argument of queued signals.
    qRegisterMetaType<TNetCmpAlarmItem>("TNetCmpAlarmItem");
    // The column counts fix where the detail cell lies, 5 here and 4 in the car table. BuildRows
    // and the click slots rely on these positions.
    m_model = new QStandardItemModel(0, 6, this);
    m_model->setHorizontalHeaderLabels(
        {tr("报警时间"), tr("报警通道"), tr("报警类型"), tr("姓名"), tr("相似度"), tr("操作")});
    m_modelCar = new QStandardItemModel(0, 5, this);
    m_modelCar->setHorizontalHeaderLabels({tr("报警时间"), tr("报警通道"), tr("报警类型"), tr("车牌号码"), tr("操作")});
    m_tableFace = NewAlarmTable(m_model, "m_tableFace");
    m_tableCar = NewAlarmTable(m_modelCar, "m_tableCar");
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setSpacing(0);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_tableFace);
    pLayout->addWidget(m_tableCar);
    m_pUpdateTimer = new QTimer(this);
    m_pUpdateTimer->setInterval(kAiAlarmRefreshMs);
    connect(m_pUpdateTimer, SIGNAL(timeout()), this, SLOT(OnUpdateAlarmList()));
    // The selection model exists only once the view has its model. Setting another model later
    // would bring a new selection model without this connection.
    connect(m_tableFace->selectionModel(), SIGNAL(currentRowChanged(QModelIndex, QModelIndex)), this,
            SLOT(OnFaceCurrentRowChanged(QModelIndex, QModelIndex)));
    connect(m_tableCar->selectionModel(), SIGNAL(currentRowChanged(QModelIndex, QModelIndex)), this,
            SLOT(OnCarCurrentRowChanged(QModelIndex, QModelIndex)));
    connect(m_tableFace, SIGNAL(clicked(QModelIndex)), this, SLOT(OnFaceTableClicked(QModelIndex)));
    connect(m_tableCar, SIGNAL(clicked(QModelIndex)), this, SLOT(OnCarTableClicked(QModelIndex)));
    ShowCurrentTable();
}

// The models hold the records as plain values and know nothing of the picture blocks, so the rows
// must be emptied here while the models still exist.
CPreviewAiAlarmPane::~CPreviewAiAlarmPane()
{
    Reset();
}

// Returns a shallow copy: the picture pointers still belong to the row. The record is stored on
// column 0 only, and nRow must be an existing row.
TNetCmpAlarmItem CPreviewAiAlarmPane::RowItem(QStandardItemModel *pModel, int nRow)
{
    return pModel->item(nRow)->data(AIALARM_ROLE_ITEM).value<TNetCmpAlarmItem>();
}

int CPreviewAiAlarmPane::PendingCount()
{
    std::lock_guard<std::mutex> tGuard(m_mtxList);
    return m_listPending.size();
}

void CPreviewAiAlarmPane::Activate()
{
    // Visibility is tested when the timer fires, not now, so leaving the page within the delay
    // cancels the fetch.
    QTimer::singleShot(kAiAlarmActivateMs, this, SLOT(OnGetRecentAlarmSnapList()));
}

void CPreviewAiAlarmPane::OnSnapPaneSizeChange(int nAiSnapPaneWidth)
{
    // A snap pane 300 pixels wide gives a right margin of 299, so the two overlap by one pixel.
    layout()->setContentsMargins(0, 0, nAiSnapPaneWidth - 1, 0);
}

void CPreviewAiAlarmPane::OnGetRecentAlarmSnapList()
{
    if (!isVisible()) {
        SCENARA_LOG(2, "not Visible\n");
        return;
    }
    // The recent list only fills empty tables; fetching it again on each return to the page would
    // repeat rows already shown.
    if (m_model->rowCount() > 0 || m_modelCar->rowCount() > 0) {
        SCENARA_LOG(2, "Existing data, no longer get the latest, m_model->rowCount()=%d, m_modelCar->rowCount()=%d\n",
                    m_model->rowCount(), m_modelCar->rowCount());
        return;
    }
    // 183 KB: held only for this call
    std::unique_ptr<TNetCmpAlarmList> ptList(new TNetCmpAlarmList);
    memset(ptList.get(), 0, sizeof(TNetCmpAlarmList));
    // The recorder is asked before the lock is taken, so a slow answer does not hold up other
    // users of the pending list.
    const int nRet = NET_GetRecentCmpAlarmList(CDataMgr::GetInstance()->GetLoginHandle(), ptList.get());
    std::lock_guard<std::mutex> tGuard(m_mtxList);
    if (nRet != 0) {
        SCENARA_LOG(2, "NET_GetRecentCmpAlarmList fail, nRet = %d\n", nRet);
    } else {
        // The count comes from the reply and is used as an index, so it is held between 0 and the
        // list's maximum.
        const int nNum = qBound(0, static_cast<int>(ptList->nNum), NET_MAX_RECENT_CMP_NUM);
        for (int i = 0; i < nNum; i++) {
            TNetCmpAlarmItem &tItem = ptList->atCmpAlarmItem[i];
            // The time is logged with %s below and must end inside its buffer.
            tItem.szAlarmTime[sizeof(tItem.szAlarmTime) - 1] = '\0';
            SCENARA_LOG(4, "tCmpAlarmList.atCmpAlarmItem[%d][eAlarmType=%d, eLogAlarmType=%d, szAlarmTime=%s]\n", i,
                        static_cast<int>(tItem.eAlarmType), static_cast<int>(tItem.eLogAlarmType), tItem.szAlarmTime);
            auto *ptCopy = new TNetCmpAlarmItem(tItem);
            // the list names its pictures by path only
            ptCopy->pSmallPicData = nullptr;
            ptCopy->pLibPicData = nullptr;
            ptCopy->nSmallPicLen = 0;
            ptCopy->nLibPicLen = 0;
            m_listPending.append(ptCopy);
        }
    }
    // Called with null to trim once for the whole batch and start the timer. It runs after a
    // failed read too, where it adds nothing.
    AppendPendingLocked(nullptr);
}

// The caller must hold m_mtxList, and must run in the pane's thread because a QTimer can be
// started only from its own. The list takes over ptItem and its pictures; null adds no record.
void CPreviewAiAlarmPane::AppendPendingLocked(TNetCmpAlarmItem *ptItem)
{
    if (ptItem != nullptr) {
        m_listPending.append(ptItem);
    }
    // New records go to the end, so the oldest are dropped from the front, along with their
    // pictures.
    while (m_listPending.size() > AIALARM_MAX_NUM) {
        TNetCmpAlarmItem *ptOld = m_listPending.takeFirst();
        FreeAlarmPictures(ptOld);
        delete ptOld;
    }
    m_bNeedUpdate = true;
    // A running timer is not restarted, so a steady stream cannot put off the refresh: alarms at
    // 0, 100 and 200 ms are all shown at about 300 ms.
    if (!m_pUpdateTimer->isActive()) {
        m_pUpdateTimer->start();
    }
}

// Takes over pBuf and the picture blocks its record names, so both must come from malloc. PushItem
// makes its own copies, which is why everything is freed here whether or not the alarm was
// accepted.
void CPreviewAiAlarmPane::OnCmpAlarm(void *pBuf, uint dwBufLen)
{
    if (pBuf == nullptr) {
        return;
    }
    if (dwBufLen != 0) {
        SCENARA_LOG(4, "pBuf=%p, dwBufLen=%u\n", pBuf, dwBufLen);
    }
    // In a buffer this short the record's fields may lie beyond the end, so no pointer is read
    // from it.
    if (dwBufLen < sizeof(TNetCmpAlarmItem)) {
        free(pBuf);
        return;
    }
    auto *ptBody = static_cast<TNetCmpAlarmItem *>(pBuf);
    PushItem(*ptBody);
    FreeAlarmPictures(ptBody);
    free(pBuf);
}

// The caller keeps its record and pictures; the queue gets a deep copy. Records with eLogAlarmType
// 4 are dropped without a log line, and an eAlarmType other than 1 or 2 is refused because no
// table shows it.
void CPreviewAiAlarmPane::PushItem(const TNetCmpAlarmItem &tItem)
{
    if (static_cast<int>(tItem.eLogAlarmType) == 4) {
        return;
    }
    const int eAlarmType = static_cast<int>(tItem.eAlarmType);
    if (eAlarmType != 1 && eAlarmType != 2) {
        SCENARA_LOG(2, "Incorrect type, ptCmpAlarmItem->eAlarmType=%d\n", eAlarmType);
        return;
    }
    auto *ptCopy = new TNetCmpAlarmItem(tItem);
    // The copy must never hold the caller's blocks, not even after a failed copy.
    ptCopy->pSmallPicData = nullptr;
    ptCopy->pLibPicData = nullptr;
    // If the first picture is copied and the second fails, the cleanup frees the first; a pointer
    // still null is ignored by free().
    if (!CopyAiPicture(tItem.pSmallPicData, tItem.nSmallPicLen, &ptCopy->pSmallPicData, &ptCopy->nSmallPicLen) ||
        !CopyAiPicture(tItem.pLibPicData, tItem.nLibPicLen, &ptCopy->pLibPicData, &ptCopy->nLibPicLen)) {
        FreeAlarmPictures(ptCopy);
        delete ptCopy;
        return;
    }
    // The lock covers only the append, not the picture copying above.
    std::lock_guard<std::mutex> tGuard(m_mtxList);
    AppendPendingLocked(ptCopy);
}

void CPreviewAiAlarmPane::RemoveRow(QStandardItemModel *pModel, int nRow)
{
    // The record has to be read before removeRow, which deletes the items that hold it.
    TNetCmpAlarmItem tItem = RowItem(pModel, nRow);
    FreeAlarmPictures(&tItem);
    pModel->removeRow(nRow);
}

// Needs m_mtxList held and leaves m_listPending as it is, so that it can run once for each table;
// OnUpdateAlarmList deletes the records afterwards.
void CPreviewAiAlarmPane::BuildRows(QStandardItemModel *pModel, QTableView *pView, int eAlarmType)
{
    for (TNetCmpAlarmItem *ptItem : qAsConst(m_listPending)) {
        if (static_cast<int>(ptItem->eAlarmType) != eAlarmType) {
            continue;
        }
        const int eLog = static_cast<int>(ptItem->eLogAlarmType);
        QList<QStandardItem *> listRow;
        listRow << TextCell(AiTimeText(ptItem->szAlarmTime, sizeof(ptItem->szAlarmTime)));
        // The row's copy shares the picture blocks with the pending record, so from here on only
        // one of the two may free them.
        listRow[0]->setData(QVariant::fromValue(*ptItem), AIALARM_ROLE_ITEM);
        listRow << TextCell(QString("D%1 %2").arg(ptItem->nChnId).arg(AiChnAlias(ptItem->nChnId)));
        // an empty type cell for other kinds keeps the detail cell in its column
        if (eAlarmType == 1) {
            listRow << TextCell(AiLogAlarmTypeText(kszAiAlarmPaneContext, eLog));
            // For type 2 the name and the similarity are shown as dashes.
            listRow << TextCell(eLog == 2 ? QString("-") : AiFieldText(ptItem->szName, sizeof(ptItem->szName)));
            listRow << TextCell(eLog == 2 ? QString("-") : QString::number(ptItem->nSimilarity));
            listRow << DetailCell();
        } else {
            listRow << TextCell(eLog == 1   ? tr("重点车辆")
                                : eLog == 2 ? tr("陌生车辆")
                                            : QString());
            listRow << TextCell(AiFieldText(ptItem->tCarSnapInfo.szCarNumber, sizeof(ptItem->tCarSnapInfo.szCarNumber)));
            // Only type 1 gets the detail icon, and OnCarTableClicked tests the same condition.
            listRow << (eLog == 1 ? DetailCell() : TextCell("-"));
        }
        // The list runs from oldest to newest and each row goes in at the top, so pending A, B, C
        // end up as C, B, A.
        pModel->insertRow(0, listRow);
    }
    // The oldest rows are at the bottom. They go through RemoveRow because removing them from the
    // model alone would leave their pictures allocated.
    while (pModel->rowCount() > AIALARM_MAX_NUM) {
        RemoveRow(pModel, pModel->rowCount() - 1);
    }
    pView->selectRow(0);
}

void CPreviewAiAlarmPane::OnUpdateAlarmList()
{
    std::lock_guard<std::mutex> tGuard(m_mtxList);
    SCENARA_LOG(2, "m_bNeedUpdate=%d, isVisible()=%d\n", m_bNeedUpdate, isVisible());
    // The timer serves as a one-shot: each tick stops it and the next append starts it again.
    m_pUpdateTimer->stop();
    // While the pane is hidden the records and the flag are kept, and they are shown on a tick
    // that a later append brings about.
    if (!m_bNeedUpdate || !isVisible()) {
        return;
    }
    if (!m_listPending.isEmpty()) {
        BuildRows(m_model, m_tableFace, 1);
        BuildRows(m_modelCar, m_tableCar, 2);
        // the rows' copies own the pictures now; the rest are no table's
        for (TNetCmpAlarmItem *ptItem : qAsConst(m_listPending)) {
            const int eAlarmType = static_cast<int>(ptItem->eAlarmType);
            if (eAlarmType != 1 && eAlarmType != 2) {
                FreeAlarmPictures(ptItem);
            }
            delete ptItem;
        }
        m_listPending.clear();
    }
    m_bNeedUpdate = false;
}

void CPreviewAiAlarmPane::OnFaceCurrentRowChanged(QModelIndex current, QModelIndex previous)
{
    (void)current;
    (void)previous;
    update();
}

void CPreviewAiAlarmPane::OnCarCurrentRowChanged(QModelIndex current, QModelIndex previous)
{
    (void)current;
    (void)previous;
    update();
}

void CPreviewAiAlarmPane::OnFaceTableClicked(QModelIndex index)
{
    if (!index.isValid() || index.column() != 5) {
        return;
    }
    // exec() keeps events running, so this row may be trimmed while the dialog is open. The dialog
    // drew its pictures in its constructor and does not read them again.
    CPreviewAiAlarmDetailDlg tDlg(RowItem(m_model, index.row()), this);
    tDlg.exec();
}

void CPreviewAiAlarmPane::OnCarTableClicked(QModelIndex index)
{
    if (!index.isValid() || index.column() != 4) {
        return;
    }
    const TNetCmpAlarmItem tItem = RowItem(m_modelCar, index.row());
    // Rows of other types show a dash in this column, and a click on it does nothing.
    if (static_cast<int>(tItem.eLogAlarmType) != 1) {
        return;
    }
    CPreviewCarAiAlarmDetailDlg tDlg(tItem, this);
    tDlg.exec();
}

void CPreviewAiAlarmPane::OnFilterTypeChange(uint32_t eAlgType)
{
    // Filter values 1 and 4 choose the face and the car table; with other values the current table
    // stays.
    if (eAlgType == 1) {
        m_nCurTable = 1;
    } else if (eAlgType == 4) {
        m_nCurTable = 2;
    }
    ShowCurrentTable();
}

void CPreviewAiAlarmPane::ShowCurrentTable()
{
    m_tableFace->setVisible(m_nCurTable == 1);
    m_tableCar->setVisible(m_nCurTable == 2);
}

// Empties both tables and the queue with their pictures. The timer is not stopped; a tick that
// finds the queue still empty adds no rows.
void CPreviewAiAlarmPane::Reset()
{
    // Counting down keeps the remaining row numbers valid while rows are removed.
    for (int i = m_model->rowCount() - 1; i >= 0; i--) {
        RemoveRow(m_model, i);
    }
    for (int i = m_modelCar->rowCount() - 1; i >= 0; i--) {
        RemoveRow(m_modelCar, i);
    }
    std::lock_guard<std::mutex> tGuard(m_mtxList);
    for (TNetCmpAlarmItem *ptItem : qAsConst(m_listPending)) {
        FreeAlarmPictures(ptItem);
        delete ptItem;
    }
    m_listPending.clear();
}
