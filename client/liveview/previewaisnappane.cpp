/*
 * Shows detection snapshots as a list of pictures, narrowed by kind and channel. Records come from
 * a fetch of the recorder's recent list into an empty pane and from pushed bodies; both end in
 * m_listPending, and a timer moves them into the model together. Each record owns two malloc'ed
 * pictures, which pass from the pending record to its row and are freed by whoever drops the
 * record. m_mtxList guards the pending list and m_mtxFilter the channel set, and no method holds
 * both at once. OnLoginFinish supplies the kinds and the initial channels.
 */
#include "previewaisnappane.h"

#include <stdlib.h>
#include <string.h>

#include <memory>

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include "aipicturecopy.h"
#include "clientlog.h"
#include "datamgr.h"
#include "netsdkctrllib.h"
#include "netsdkerrno.h"
#include "previewaipicdetaildlg.h"
#include "previewaiselchnpane.h"

namespace {

// The longest wait of a first pending record for its refresh; records that arrive meanwhile share
// that refresh.
const int kAiSnapRefreshMs = 300;
const int kAiSnapChnTextMax = 1023;

// Clearing the pointers makes a second call on the same record harmless, since free does nothing
// on null. Other copies of the record keep the old addresses and must not be used for pictures
// afterwards.
void FreeSnapPictures(TNetDetectSnapItem *ptItem)
{
    free(ptItem->pSmallPicData);
    free(ptItem->pOrigPicData);
    ptItem->pSmallPicData = nullptr;
    ptItem->pOrigPicData = nullptr;
    ptItem->nSmallPicLen = 0;
    ptItem->nOrigPicLen = 0;
}

// One picture of a fetched record through the shared buffer: the download's
// result in *pnRet (a failed download leaves the picture as it was); false
// when the copy could not be made.
bool FetchSnapPicture(uint32_t dwHandle, const char *szPath, uint8_t *pbyBuf, uint8_t **ppbyPic, int32_t *pnLen,
                      int *pnRet)
{
    TNetPicData tPic;
    memset(&tPic, 0, sizeof(tPic));
    tPic.pszPicData = reinterpret_cast<char *>(pbyBuf);
    // Goes in as the capacity of the buffer and is read after the call as the picture's length, so
    // it has to be set anew for each download.
    tPic.nPicDataLen = AISNAP_PICBUF_LEN;
    *pnRet = NET_GetPicData(dwHandle, szPath, &tPic);
    if (*pnRet != NET_OK) {
        return true;
    }
    free(*ppbyPic);
    return CopyAiPicture(pbyBuf, tPic.nPicDataLen, ppbyPic, pnLen);
}

}  // namespace

void CPreviewAiSnapItemDelegate::paint(QPainter *pPainter, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    pPainter->save();
    const QRect rc = option.rect.adjusted(4, 4, -4, -4);
    const bool bSelected = (option.state & QStyle::State_Selected) != 0;
    pPainter->fillRect(option.rect, bSelected ? QColor("#D9ECFD") : QColor("#FFFFFF"));
    // The bottom 20 pixels are kept for the caption. A 200 by 150 cell leaves 192 by 122 for the
    // picture; a 1920 by 1080 image is scaled to 192 by 108 and starts 7 pixels down, which
    // centres it.
    const QRect rcPic(rc.left(), rc.top(), rc.width(), rc.height() - 20);
    const QImage tImage = index.data(AISNAP_ROLE_IMAGE).value<QImage>();
    if (tImage.isNull()) {
        pPainter->fillRect(rcPic, QColor("#E3E5EC"));
    } else {
        const QSize tSize = tImage.size().scaled(rcPic.size(), Qt::KeepAspectRatio);
        const QRect rcDraw(rcPic.left() + (rcPic.width() - tSize.width()) / 2,
                           rcPic.top() + (rcPic.height() - tSize.height()) / 2, tSize.width(), tSize.height());
        pPainter->drawImage(rcDraw, tImage);
    }
    const TNetDetectSnapItem tItem = index.data(AISNAP_ROLE_ITEM).value<TNetDetectSnapItem>();
    // One byte longer than the field, so a time that fills the field without a terminator still
    // ends.
    char szTime[sizeof(tItem.szSnapTime) + 1];
    memcpy(szTime, tItem.szSnapTime, sizeof(tItem.szSnapTime));
    szTime[sizeof(tItem.szSnapTime)] = '\0';
    pPainter->setPen(QColor("#1F2233"));
    pPainter->drawText(QRect(rc.left(), rcPic.bottom() + 2, rc.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                       QString("D%1  %2").arg(tItem.nChnId).arg(QString::fromUtf8(szTime)));
    pPainter->restore();
}

QSize CPreviewAiSnapItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    (void)option;
    (void)index;
    return QSize(200, 150);
}

CPreviewAiSnapPane::CPreviewAiSnapPane(QWidget *pParent) : QWidget(pParent)
{
    memset(&m_tAiProcessCap, 0, sizeof(m_tAiProcessCap));
    m_comboType = new QComboBox;
    m_comboType->setObjectName("m_comboType");
    m_btnSelectChn = new QPushButton(tr("通道选择"));
    m_btnSelectChn->setObjectName("m_btnSelectChn");
    m_btnClear = new QPushButton(tr("清屏"));
    m_btnClear->setObjectName("m_btnClear");
    m_model = new QStandardItemModel(this);
    m_listView = new QListView;
    m_listView->setObjectName("m_listView");
    m_listView->setModel(m_model);
    // The view does not take ownership of a delegate; the parent passed here is what deletes it.
    m_listView->setItemDelegate(new CPreviewAiSnapItemDelegate(m_listView));
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The scroll value that OnUpdateSnapList saves and restores therefore counts pixels, not rows.
    m_listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_widgetEmpty = new QLabel(tr("暂无抓拍"));
    m_widgetEmpty->setObjectName("m_widgetEmpty");
    static_cast<QLabel *>(m_widgetEmpty)->setAlignment(Qt::AlignCenter);
    m_pUpdateTimer = new QTimer(this);
    m_pUpdateTimer->setInterval(kAiSnapRefreshMs);
    m_pSelChnPane = new CPreviewAiSelChnPane(this);

    auto *pBar = new QHBoxLayout;
    pBar->addWidget(m_comboType, 1);
    pBar->addWidget(m_btnSelectChn);
    pBar->addWidget(m_btnClear);
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addLayout(pBar);
    pLayout->addWidget(m_listView, 1);
    pLayout->addWidget(m_widgetEmpty, 1);

    connect(m_comboType, SIGNAL(currentIndexChanged(int)), this, SLOT(OnComboBoxTypeCurrentIndexChanged(int)));
    connect(m_btnSelectChn, SIGNAL(clicked()), this, SLOT(OnBtnSelectChnClicked()));
    connect(m_btnClear, SIGNAL(clicked()), this, SLOT(OnBtnClearClicked()));
    connect(m_pSelChnPane, SIGNAL(SignalSelChnChange()), this, SLOT(OnSelChnChange()));
    connect(m_listView, SIGNAL(clicked(QModelIndex)), this, SLOT(OnItemClicked(QModelIndex)));
    connect(m_listView, SIGNAL(doubleClicked(QModelIndex)), this, SLOT(OnItemDoubleClicked(QModelIndex)));
    connect(m_pUpdateTimer, SIGNAL(timeout()), this, SLOT(OnUpdateSnapList()));
    // The kinds on offer depend on the recorder, so the type combo stays empty until this slot
    // runs.
    connect(CDataMgr::GetInstance(), SIGNAL(SignalLoginFinish()), this, SLOT(OnLoginFinish()));
    UpdateListVisible();
}

// Model items and the pending list hold plain pointers and would not free the pictures themselves.
// The child widgets and the model still exist while this body runs, so Reset can use them.
CPreviewAiSnapPane::~CPreviewAiSnapPane()
{
    Reset();
}

void CPreviewAiSnapPane::resizeEvent(QResizeEvent *pEvent)
{
    QWidget::resizeEvent(pEvent);
    emit SignalSizeChange(width());
}

// Resets the channel filter to the whole range, so an earlier choice does not outlive a new login:
// with nChnNum of 4 the set becomes 1, 2, 3 and 4. The braces release m_mtxFilter before
// UpdateTypeCombo emits its signal.
void CPreviewAiSnapPane::OnLoginFinish()
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    const int nRet = NET_GetAiProcessCap(pMgr->GetLoginHandle(), &m_tAiProcessCap);
    if (nRet != NET_OK) {
        SCENARA_LOG(2, "NET_GetAiProcessCap nRet = %d\n", nRet);
    }
    {
        std::lock_guard<std::mutex> tGuard(m_mtxFilter);
        m_setFilterChn.clear();
        const int nChnNum = pMgr->GetDevCap().nChnNum;
        for (int i = 1; i <= nChnNum; i++) {
            m_setFilterChn.insert(i);
        }
    }
    UpdateTypeCombo();
    UpdateListVisible();
}

// Rebuilds the kinds from the capability counts and keeps the old choice if it is still offered.
// The first item added to an empty combo becomes current by itself: with no faces, 4 cars and 2
// persons, an old choice of persons is selected again, while an old choice of faces falls to cars.
// With no kinds at all m_eAlgType becomes 0.
void CPreviewAiSnapPane::UpdateTypeCombo()
{
    const uint32_t eKeep = m_eAlgType;
    // Clearing and filling would otherwise run the index slot at each step, overwriting m_eAlgType
    // and sending out passing values. One signal at the end reports the final kind.
    m_comboType->blockSignals(true);
    m_comboType->clear();
    const struct {
        int32_t nMax;
        const char *szText;
        uint32_t eType;
    } atKinds[] = {{m_tAiProcessCap.nFaceMaxNum, "人脸抓拍", ALGTYPE_FACE},
                   {m_tAiProcessCap.nCarMaxNum, "车辆抓拍", ALGTYPE_CAR},
                   {m_tAiProcessCap.nPersonMaxNum, "行人检测", ALGTYPE_PERSON}};
    for (const auto &tKind : atKinds) {
        if (tKind.nMax <= 0) {
            continue;
        }
        m_comboType->addItem(QIcon(), tr(tKind.szText), static_cast<int>(tKind.eType));
        if (tKind.eType == eKeep) {
            m_comboType->setCurrentIndex(m_comboType->count() - 1);
        }
    }
    m_comboType->blockSignals(false);
    m_eAlgType = m_comboType->count() > 0 ? static_cast<uint32_t>(m_comboType->currentData().toInt()) : 0;
    emit SignalFilterTypeChange(m_eAlgType);
}

void CPreviewAiSnapPane::OnComboBoxTypeCurrentIndexChanged(int nIndex)
{
    (void)nIndex;
    m_eAlgType = static_cast<uint32_t>(m_comboType->currentData(Qt::UserRole).toInt());
    emit SignalFilterTypeChange(m_eAlgType);
}

void CPreviewAiSnapPane::UpdateListVisible()
{
    const bool bRows = m_model->rowCount() > 0;
    m_listView->setVisible(bRows);
    m_widgetEmpty->setVisible(!bRows);
}

// Joins the filter's channels with commas for the recent-list request. The order is that of the
// set and need not be ascending.
QString CPreviewAiSnapPane::ChnText()
{
    QString strText;
    std::lock_guard<std::mutex> tGuard(m_mtxFilter);
    for (int nChnId : m_setFilterChn) {
        if (nChnId <= 0) {
            continue;
        }
        const QString strId = QString::number(nChnId);
        const int nLen = strText.size() + (strText.isEmpty() ? 0 : 1) + strId.size();
        // The length counts the comma too. Skipping instead of stopping lets a shorter number
        // still fit: at 1021 characters, 12 would need 1024 and is left out, while 7 needs 1023
        // and is added.
        if (nLen > kAiSnapChnTextMax) {
            continue;
        }
        strText += (strText.isEmpty() ? "" : ",") + strId;
    }
    return strText;
}

// Fetches only into a visible pane without rows, so that recent records are not added again below
// or above rows already shown. The records go through the pending list like pushed ones and appear
// at the next refresh.
void CPreviewAiSnapPane::OnGetRecentDetectSnapList()
{
    if (!isVisible()) {
        SCENARA_LOG(2, "not Visible\n");
        return;
    }
    if (m_model->rowCount() > 0) {
        SCENARA_LOG(2, "Existing data, no longer get the latest, m_model->rowCount()=%d\n", m_model->rowCount());
        return;
    }
    const QByteArray byteChn = ChnText().toLatin1();
    const uint32_t dwHandle = CDataMgr::GetInstance()->GetLoginHandle();
    auto ptList = std::make_unique<TNetDetectSnapList>();
    memset(ptList.get(), 0, sizeof(*ptList));
    const int nRet = NET_GetRecentDetectSnapList(dwHandle, byteChn.constData(), m_eAlgType, ptList.get());
    // The list request above ran without the lock. From here it is held to the end, picture
    // downloads included, because m_listPending is appended to directly and AppendPendingLocked
    // expects it.
    std::lock_guard<std::mutex> tGuard(m_mtxList);
    if (nRet != NET_OK) {
        SCENARA_LOG(2, "[CMainAiSnapPane::GetRecentDetectSnapList] NET_GetRecentDetectSnapList fail, nRet = %d\n", nRet);
    } else {
        SCENARA_LOG(2,
                    "[CMainAiSnapPane::GetRecentDetectSnapList] NET_GetRecentDetectSnapList suc, nRet = %d, "
                    "m_tDetectSnapList.nNum = %d\n",
                    nRet, ptList->nNum);
        // Keeps a count from the recorder within the array; a negative one becomes 0.
        const int nNum = qBound(0, ptList->nNum, static_cast<int>(NET_MAX_RECENT_DETECT_NUM));
        if (nNum > 0) {
            // One buffer serves every picture of the fetch; each is then kept at its own size.
            uint8_t *pbyBuf = static_cast<uint8_t *>(calloc(1, AISNAP_PICBUF_LEN));
            if (pbyBuf == nullptr) {
                return;
            }
            for (int i = 0; i < nNum; i++) {
                TNetDetectSnapItem &tItem = ptList->atDetectSnapItem[i];
                // The SDK never touches the picture fields: they are ours from here.
                tItem.pSmallPicData = nullptr;
                tItem.pOrigPicData = nullptr;
                tItem.nSmallPicLen = 0;
                tItem.nOrigPicLen = 0;
                tItem.szSmallPicPath[sizeof(tItem.szSmallPicPath) - 1] = '\0';
                tItem.szOrigPicPath[sizeof(tItem.szOrigPicPath) - 1] = '\0';
                bool bCopied = true;
                // The small picture comes first. After a failed copy the original is not requested
                // and the record is dropped, whereas a failed download is only logged and the
                // record is kept without that picture.
                for (const bool bOrig : {false, true}) {
                    const char *szPath = bOrig ? tItem.szOrigPicPath : tItem.szSmallPicPath;
                    int nPicRet = NET_OK;
                    bCopied = bCopied && FetchSnapPicture(dwHandle, szPath, pbyBuf,
                                                          bOrig ? &tItem.pOrigPicData : &tItem.pSmallPicData,
                                                          bOrig ? &tItem.nOrigPicLen : &tItem.nSmallPicLen, &nPicRet);
                    if (nPicRet != NET_OK) {
                        SCENARA_LOG(2,
                                    "[CMainAiSnapPane::GetRecentDetectSnapList] NET_GetPicData error, szPicPath = "
                                    "%s,nPicRet = %d\n",
                                    szPath, nPicRet);
                    }
                }
                if (!bCopied) {
                    FreeSnapPictures(&tItem);
                    continue;
                }
                // The shallow copy takes over the picture blocks, so they must not be freed
                // through the list entry. The size cap is applied only by the call after the loop.
                m_listPending.append(new TNetDetectSnapItem(tItem));
            }
            free(pbyBuf);
        }
    }
    // No record to add, but the call still trims the list and starts the refresh, which also
    // brings the empty label up to date after a failed or empty fetch.
    AppendPendingLocked(nullptr);
}

// The caller must hold m_mtxList, which is not recursive, so nothing here may lock it again. Takes
// ownership of ptItem; null only trims and schedules. Beyond AISNAP_MAX_NUM the oldest pending
// records go first, together with their pictures.
void CPreviewAiSnapPane::AppendPendingLocked(TNetDetectSnapItem *ptItem)
{
    if (ptItem != nullptr) {
        m_listPending.append(ptItem);
    }
    while (m_listPending.size() > AISNAP_MAX_NUM) {
        TNetDetectSnapItem *ptOld = m_listPending.takeFirst();
        FreeSnapPictures(ptOld);
        delete ptOld;
    }
    m_bNeedUpdate = true;
    // A running timer is not restarted, or a steady stream would keep putting the refresh off.
    // Records at 0, 100 and 200 ms all appear in the refresh at 300 ms.
    if (!m_pUpdateTimer->isActive()) {
        m_pUpdateTimer->start();
    }
}

// The three push slots treat a body alike; its kind is read from eDetectType in the record, not
// from the slot that received it.
void CPreviewAiSnapPane::OnFaceDetectSnap(void *pBuf, uint dwBufLen)
{
    if (pBuf != nullptr && dwBufLen != 0) {
        SCENARA_LOG(4, "pBuf=%p, dwBufLen=%u\n", pBuf, dwBufLen);
    }
    TakePushed(pBuf, dwBufLen);
}

void CPreviewAiSnapPane::OnCarDetectSnap(void *pBuf, uint dwBufLen)
{
    if (pBuf != nullptr && dwBufLen != 0) {
        SCENARA_LOG(4, "pBuf=%p, dwBufLen=%u\n", pBuf, dwBufLen);
    }
    TakePushed(pBuf, dwBufLen);
}

void CPreviewAiSnapPane::OnPersonDetectSnap(void *pBuf, uint dwBufLen)
{
    if (pBuf != nullptr && dwBufLen != 0) {
        SCENARA_LOG(4, "pBuf=%p, dwBufLen=%u\n", pBuf, dwBufLen);
    }
    TakePushed(pBuf, dwBufLen);
}

// Takes over the pushed block and its pictures. PushItem makes copies of its own, so the originals
// are released here whether the record was accepted or filtered out. A body too short for one
// record is freed without being read as one.
void CPreviewAiSnapPane::TakePushed(void *pBuf, uint dwBufLen)
{
    if (pBuf == nullptr) {
        return;
    }
    if (dwBufLen < sizeof(TNetDetectSnapItem)) {
        free(pBuf);
        return;
    }
    auto *ptBody = static_cast<TNetDetectSnapItem *>(pBuf);
    PushItem(*ptBody);
    FreeSnapPictures(ptBody);
    free(pBuf);
}

// Filters by channel and then by kind before any picture is copied. The caller keeps its record
// and pictures. The filter lock ends with its block, so it is not held during the copies or while
// m_mtxList is taken.
void CPreviewAiSnapPane::PushItem(const TNetDetectSnapItem &tItem)
{
    {
        std::lock_guard<std::mutex> tGuard(m_mtxFilter);
        if (!m_setFilterChn.contains(tItem.nChnId)) {
            SCENARA_LOG(5, "Filter channel does not contain ptDetectSnapItem->nChnId=%d\n", tItem.nChnId);
            return;
        }
    }
    if (m_eAlgType != AISNAP_ALL_KINDS && static_cast<uint32_t>(tItem.eDetectType) != m_eAlgType) {
        return;
    }
    auto *ptCopy = new TNetDetectSnapItem(tItem);
    // The copy must never hold the caller's blocks, not even after a failed copy.
    ptCopy->pSmallPicData = nullptr;
    ptCopy->pOrigPicData = nullptr;
    if (!CopyAiPicture(tItem.pSmallPicData, tItem.nSmallPicLen, &ptCopy->pSmallPicData, &ptCopy->nSmallPicLen) ||
        !CopyAiPicture(tItem.pOrigPicData, tItem.nOrigPicLen, &ptCopy->pOrigPicData, &ptCopy->nOrigPicLen)) {
        // Either picture may have been copied by now; the nulls set above make freeing both
        // correct.
        FreeSnapPictures(ptCopy);
        delete ptCopy;
        return;
    }
    std::lock_guard<std::mutex> tGuard(m_mtxList);
    AppendPendingLocked(ptCopy);
}

int CPreviewAiSnapPane::PendingCount()
{
    std::lock_guard<std::mutex> tGuard(m_mtxList);
    return m_listPending.size();
}

// The value read from the item is a copy with the same picture pointers. They have to be freed
// before removeRow, which discards the row's record without releasing them.
void CPreviewAiSnapPane::RemoveRow(int nRow)
{
    TNetDetectSnapItem tItem = m_model->item(nRow)->data(AISNAP_ROLE_ITEM).value<TNetDetectSnapItem>();
    FreeSnapPictures(&tItem);
    m_model->removeRow(nRow);
}

// Stopping the timer first makes each start good for one refresh. While the pane is hidden the
// records stay pending, within the cap, and a later append starts the timer again.
void CPreviewAiSnapPane::OnUpdateSnapList()
{
    std::lock_guard<std::mutex> tGuard(m_mtxList);
    SCENARA_LOG(2, "m_bNeedUpdate=%d, isVisible()=%d\n", m_bNeedUpdate, isVisible());
    m_pUpdateTimer->stop();
    if (!m_bNeedUpdate || !isVisible()) {
        return;
    }
    if (!m_listPending.isEmpty()) {
        const int nScroll = m_listView->verticalScrollBar()->value();
        // Makes room by dropping the bottom rows, which were inserted earliest. Were the cap 50,
        // 48 rows and 5 pending records would lose 3 rows. The pending list alone never exceeds
        // the cap here, so the new records fit.
        while (m_model->rowCount() > 0 && m_listPending.size() + m_model->rowCount() > AISNAP_MAX_NUM) {
            RemoveRow(m_model->rowCount() - 1);
        }
        for (TNetDetectSnapItem *ptItem : m_listPending) {
            auto *pRow = new QStandardItem;
            pRow->setData(QVariant::fromValue(*ptItem), AISNAP_ROLE_ITEM);
            // Decoded once here, so paint does not decode at each repaint. Without an original
            // picture the role stays empty and paint draws a plain block.
            if (ptItem->pOrigPicData != nullptr && ptItem->nOrigPicLen > 0) {
                pRow->setData(QImage::fromData(ptItem->pOrigPicData, ptItem->nOrigPicLen), AISNAP_ROLE_IMAGE);
            }
            // Each record goes in at the top, so the last one pending ends up in row 0.
            m_model->insertRow(0, pRow);
            // Frees the record alone; its pictures now belong to the row.
            delete ptItem;
        }
        m_listPending.clear();
        m_listView->verticalScrollBar()->setValue(nScroll);
    }
    UpdateListVisible();
    m_bNeedUpdate = false;
}

void CPreviewAiSnapPane::OnItemClicked(QModelIndex index)
{
    (void)index;
    m_listView->viewport()->update();
}

void CPreviewAiSnapPane::OnItemDoubleClicked(QModelIndex index)
{
    if (!index.isValid()) {
        return;
    }
    // The dialog finds the pane through its parent, so it has to be this. Refreshes can run during
    // exec and remove the shown row, which is why SetSnapItem decodes the pictures beforehand.
    CPreviewAiPicDetailDlg tDlg(this);
    tDlg.SetSnapItem(index.data(AISNAP_ROLE_ITEM).value<TNetDetectSnapItem>());
    tDlg.exec();
}

void CPreviewAiSnapPane::OnBtnClearClicked()
{
    ClearList();
}

// Goes from the last row up, so that removals do not shift the rows still to come. Pending records
// are left alone and appear at the next refresh.
void CPreviewAiSnapPane::ClearList()
{
    for (int i = m_model->rowCount() - 1; i >= 0; i--) {
        RemoveRow(i);
    }
    UpdateListVisible();
}

// Unlike ClearList this also frees the pending records. A timer still running then finds nothing
// to insert.
void CPreviewAiSnapPane::Reset()
{
    m_pSelChnPane->reject();
    for (int i = m_model->rowCount() - 1; i >= 0; i--) {
        RemoveRow(i);
    }
    std::lock_guard<std::mutex> tGuard(m_mtxList);
    for (TNetDetectSnapItem *ptItem : m_listPending) {
        FreeSnapPictures(ptItem);
        delete ptItem;
    }
    m_listPending.clear();
}

void CPreviewAiSnapPane::Activate()
{
    // The slot checks visibility when the 200 ms are over, so a pane hidden by then fetches
    // nothing.
    QTimer::singleShot(200, this, SLOT(OnGetRecentDetectSnapList()));
}

void CPreviewAiSnapPane::Deactivate()
{
    m_pSelChnPane->reject();
}

void CPreviewAiSnapPane::OnBtnSelectChnClicked()
{
    if (m_pSelChnPane->isVisible()) {
        return;
    }
    {
        std::lock_guard<std::mutex> tGuard(m_mtxFilter);
        // Must come before UpdateCtrlText, which ticks the rows from this selection. It also
        // discards ticks left over from a cancelled opening.
        m_pSelChnPane->SetSelection(m_setFilterChn);
    }
    m_pSelChnPane->UpdateCtrlText();
    m_pSelChnPane->show();
    const QPoint ptButton = m_btnSelectChn->mapToGlobal(QPoint(0, m_btnSelectChn->height()));
    const int nRight = mapToGlobal(QPoint(width(), 0)).x();
    // Lines the pop-up up with the pane's right edge, 2 pixels beyond it: an edge at 1900 and a
    // width of 260 give x = 1642.
    m_pSelChnPane->move(nRight - m_pSelChnPane->width() + 2, ptButton.y());
}

// Affects later pushes and fetches only; rows already shown stay. With an empty selection PushItem
// turns every record away.
void CPreviewAiSnapPane::OnSelChnChange()
{
    std::lock_guard<std::mutex> tGuard(m_mtxFilter);
    m_setFilterChn = m_pSelChnPane->Selection();
}

// Steps one row up, towards records inserted later. Without a current row the index is -1, so that
// case fails like row 0 does. The pictures in *ptItem still belong to the row and must not be
// freed by the caller.
bool CPreviewAiSnapPane::SelectPrevItem(TNetDetectSnapItem *ptItem)
{
    const int nRow = m_listView->currentIndex().row();
    if (nRow < 1 || ptItem == nullptr) {
        return false;
    }
    const QModelIndex tIndex = m_model->index(nRow - 1, 0);
    m_listView->setCurrentIndex(tIndex);
    *ptItem = tIndex.data(AISNAP_ROLE_ITEM).value<TNetDetectSnapItem>();
    update();
    return true;
}

// Ownership is as in SelectPrevItem. With three rows, row 2 is the last and gives false, leaving
// the current row and *ptItem untouched.
bool CPreviewAiSnapPane::SelectNextItem(TNetDetectSnapItem *ptItem)
{
    const int nRow = m_listView->currentIndex().row();
    if (nRow < 0 || nRow >= m_model->rowCount() - 1 || ptItem == nullptr) {
        return false;
    }
    const QModelIndex tIndex = m_model->index(nRow + 1, 0);
    m_listView->setCurrentIndex(tIndex);
    *ptItem = tIndex.data(AISNAP_ROLE_ITEM).value<TNetDetectSnapItem>();
    return true;
}
