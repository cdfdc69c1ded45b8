/*
 * Lets the operator tick channels and publishes the result only on OK. The caller sets the
 * selection first, then calls UpdateCtrlText, which builds one checkable row per known channel and
 * ticks it from m_setSelChn. Ticks made later, one by one or through the header, are written back
 * to that set at once, and the header follows the rows. OK rebuilds the set from the rows and
 * emits SignalSelChnChange, whose receiver reads Selection().
 */
#include "previewaiselchnpane.h"

#include <string.h>

#include <memory>

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "checkboxheaderview.h"
#include "clientlog.h"
#include "datamgr.h"
#include "netsdkdetectalg.h"
#include "netsdkerrno.h"

namespace {
// Each row carries its channel number under this role, so the slots need not parse it out of the
// text.
const int kAiChnIdRole = Qt::UserRole + 1;
}  // namespace

CPreviewAiSelChnPane::CPreviewAiSelChnPane(QWidget *pParent) : CBaseDlg(pParent)
{
    SetTitle(tr("通道选择"));
    SetTitleButtons(TITLEBTN_CLOSE);
    resize(260, 360);
    m_tableChn = new QTableWidget(0, 1);
    m_tableChn->setObjectName("m_tableChn");
    m_pHeader = new CCheckBoxHeaderView(0, m_tableChn);
    m_tableChn->setHorizontalHeader(m_pHeader);
    m_tableChn->setHorizontalHeaderLabels({"     " + tr("全选")});
    m_pHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pHeader->setStretchLastSection(true);
    m_tableChn->verticalHeader()->hide();
    m_tableChn->setShowGrid(false);
    m_tableChn->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableChn->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableChn->setFocusPolicy(Qt::NoFocus);
    m_btnOk = new QPushButton(tr("确认"));
    m_btnOk->setObjectName("m_btnOk");
    m_btnCancel = new QPushButton(tr("取消"));
    m_btnCancel->setObjectName("m_btnCancel");

    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(m_btnOk);
    pButtons->addWidget(m_btnCancel);
    auto *pLayout = new QVBoxLayout(GetContentWidget());
    pLayout->addWidget(m_tableChn);
    pLayout->addLayout(pButtons);

    connect(m_btnOk, SIGNAL(clicked()), this, SLOT(OnBtnOkClicked()));
    connect(m_btnCancel, SIGNAL(clicked()), this, SLOT(reject()));
    connect(m_pHeader, SIGNAL(SignalSelectAllItem(bool)), this, SLOT(OnSelectAllItem(bool)));
    connect(m_tableChn, SIGNAL(cellChanged(int, int)), this, SLOT(OnTablewidgetChnListCellChanged(int, int)));
}

// The table is emptied before the request, so a failed one leaves no rows of an earlier opening
// behind. m_setSelChn is only read here.
void CPreviewAiSelChnPane::UpdateCtrlText()
{
    m_tableChn->setRowCount(0);
    CDataMgr *pMgr = CDataMgr::GetInstance();
    auto ptList = std::make_unique<TNetAipDetectChnAlgList>();
    memset(ptList.get(), 0, sizeof(*ptList));
    const int nRet = NET_GetAipDetectChnAlgList(pMgr->GetLoginHandle(), ptList.get());
    if (nRet != NET_OK) {
        SCENARA_LOG(2, "NET_GetAipDetectChnAlgList failed, nRet=%d\n", nRet);
        UpdateHeaderCheck();
        return;
    }
    // The count comes from the recorder; clamping keeps the loop inside atAiChn.
    const int nNum = qBound(0, ptList->nNum, NET_MAX_DETECT_CHN_NUM);
    // Filling the rows must not read back as the operator's changes.
    m_tableChn->blockSignals(true);
    for (int i = 0; i < nNum; i++) {
        const int nChnId = ptList->atAiChn[i].nChnId;
        TNetNvrChnInfo tChn;
        memset(&tChn, 0, sizeof(tChn));
        // Channels the data manager does not know get no row, so row numbers and list positions
        // can differ; use the role data to find the channel.
        if (nChnId <= 0 || !pMgr->GetChnInfo(nChnId, &tChn)) {
            continue;
        }
        // Ends the alias inside its field, so fromUtf8 cannot read past it.
        tChn.szChnAlias[sizeof(tChn.szChnAlias) - 1] = '\0';
        const QString strText = QString("D%1 %2").arg(nChnId).arg(QString::fromUtf8(tChn.szChnAlias));
        auto *pItem = new QTableWidgetItem(strText);
        pItem->setToolTip(strText);
        pItem->setData(kAiChnIdRole, nChnId);
        pItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        pItem->setCheckState(m_setSelChn.contains(nChnId) ? Qt::Checked : Qt::Unchecked);
        const int nRow = m_tableChn->rowCount();
        m_tableChn->insertRow(nRow);
        m_tableChn->setItem(nRow, 0, pItem);
    }
    m_tableChn->blockSignals(false);
    UpdateHeaderCheck();
}

// Stops at the first unticked row, which is enough to clear the header.
void CPreviewAiSelChnPane::UpdateHeaderCheck()
{
    bool bAll = true;
    for (int i = 0; i < m_tableChn->rowCount() && bAll; i++) {
        bAll = m_tableChn->item(i, 0)->checkState() == Qt::Checked;
    }
    m_pHeader->SetChecked(bAll);
}

void CPreviewAiSelChnPane::OnTablewidgetChnListCellChanged(int nRow, int nColumn)
{
    QTableWidgetItem *pItem = m_tableChn->item(nRow, nColumn);
    if (nColumn != 0 || pItem == nullptr) {
        return;
    }
    const int nChnId = pItem->data(kAiChnIdRole).toInt();
    if (pItem->checkState() == Qt::Checked) {
        m_setSelChn.insert(nChnId);
    } else {
        m_setSelChn.remove(nChnId);
    }
    UpdateHeaderCheck();
}

// With signals blocked the cell slot does not run, so the set is filled here. Otherwise, on
// ticking three empty rows, the first change would run UpdateHeaderCheck while two rows were still
// off and clear the header.
void CPreviewAiSelChnPane::OnSelectAllItem(bool bAllItem)
{
    m_setSelChn.clear();
    m_tableChn->blockSignals(true);
    for (int i = 0; i < m_tableChn->rowCount(); i++) {
        QTableWidgetItem *pItem = m_tableChn->item(i, 0);
        pItem->setCheckState(bAllItem ? Qt::Checked : Qt::Unchecked);
        if (bAllItem) {
            m_setSelChn.insert(pItem->data(kAiChnIdRole).toInt());
        }
    }
    m_tableChn->blockSignals(false);
    m_tableChn->viewport()->update();
}

// Rebuilding from the rows drops selected channels that have no row: a selection of 1, 2, 3 and 4
// with ticked rows for 1 and 3 only becomes 1 and 3.
void CPreviewAiSelChnPane::OnBtnOkClicked()
{
    m_setSelChn.clear();
    for (int i = 0; i < m_tableChn->rowCount(); i++) {
        QTableWidgetItem *pItem = m_tableChn->item(i, 0);
        if (pItem->checkState() == Qt::Checked) {
            m_setSelChn.insert(pItem->data(kAiChnIdRole).toInt());
        }
    }
    emit SignalSelChnChange();
    // Serves only to close the dialog; the selection has already gone out with the signal. Cancel
    // closes the same way without the signal, so the pane's filter stays as it was.
    reject();
}
