/*
 * Stacks four control sections beside a narrow collapse button and opens or folds them as the play
 * pane's selection changes. The play pane's signals store the channel number, and the sections
 * read it back through one shared lambda. ShowChnItems alone opens and folds the channel sections,
 * and each opening queues a refresh of their contents. Login settles whether the cruise section
 * may open; that answer takes effect at the next ShowChnItems.
 */
#include "previewrightpane.h"

#include <string.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>

#include "clientlog.h"
#include "collapsepane.h"
#include "datamgr.h"
#include "iconfont.h"
#include "isppane.h"
#include "netsdkerrno.h"
#include "netsdklive.h"
#include "presetpane.h"
#include "previewplaypane.h"
#include "ptzpane.h"

namespace {

// Numbered like the AddItem calls in the constructor, counted from 1, so a section that moves
// there must move here too.
enum { RIGHTPANE_ITEM_PTZ = 1, RIGHTPANE_ITEM_PRESET, RIGHTPANE_ITEM_CRUISE, RIGHTPANE_ITEM_ISP };
const int kRightPaneWidth = 218;
// The width of the collapse button, which therefore stays in reach to open the column again.
const int kRightPaneCollapsedWidth = 8;

}  // namespace

CPreviewRightPane::CPreviewRightPane(QWidget *pParent) : QWidget(pParent)
{
    setAttribute(Qt::WA_StyledBackground);
    setProperty("form", "rightpane");
    setFixedWidth(kRightPaneWidth);

    // Reads the member at each call, so a section gets the channel selected at that moment and not
    // the one from construction.
    const TSelChnFn fnSelChn = [this]() { return m_nSelChnId; };
    m_pPtzPane = new CPtzPane(fnSelChn);
    m_pPresetPane = new CPresetPane(PRESETPANE_PRESET, fnSelChn);
    m_pCruisePane = new CPresetPane(PRESETPANE_CRUISE, fnSelChn);
    m_pIspPane = new CIspPane(fnSelChn);
    m_pCollapse = new CCollapsePane;
    m_pCollapse->setObjectName("m_pCollapsePane");
    m_pCollapse->AddItem(QString::fromUtf8("PTZ"), m_pPtzPane, QVariant(0));
    m_pCollapse->AddItem(QString::fromUtf8("预置位"), m_pPresetPane, QVariant(0));
    m_pCollapse->AddItem(QString::fromUtf8("巡航路径"), m_pCruisePane, QVariant(0));
    m_pCollapse->AddItem(QString::fromUtf8("图像调节"), m_pIspPane, QVariant(0));
    m_pCollapse->SetItemState(RIGHTPANE_ITEM_PTZ, true);

    m_btnCollapse = new QPushButton;
    m_btnCollapse->setObjectName("m_btnCollapse");
    m_btnCollapse->setFixedSize(8, 100);
    SetIconfontBtn(m_btnCollapse, ICONFONT_CaretRight, 26);
    connect(m_btnCollapse, SIGNAL(clicked()), this, SLOT(OnBtnCollapseClicked()));

    auto *pButtonBox = new QVBoxLayout;
    pButtonBox->setContentsMargins(0, 0, 0, 0);
    pButtonBox->addStretch();
    pButtonBox->addWidget(m_btnCollapse);
    pButtonBox->addStretch();
    auto *pLayout = new QHBoxLayout(this);
    pLayout->setSpacing(0);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addLayout(pButtonBox);
    pLayout->addWidget(m_pCollapse);

    CDataMgr *pMgr = CDataMgr::GetInstance();
    connect(pMgr, SIGNAL(SignalLoginFinish()), this, SLOT(OnLoginFinish()));
    // The page makes its play pane first; the column follows its selection.
    if (pMgr->m_pPreviewPlayPane != nullptr) {
        connect(pMgr->m_pPreviewPlayPane, &CPreviewPlayPane::SignalSelGridChange, this,
                &CPreviewRightPane::OnSelGridChange);
        connect(pMgr->m_pPreviewPlayPane, &CPreviewPlayPane::SignalSelPlayStateChange, this,
                &CPreviewRightPane::OnSelPlayStateChange);
    }
    // Nothing is selected yet: the channel sections wait for a playing channel.
    ShowChnItems(false);
}

void CPreviewRightPane::Reset()
{
    m_pPtzPane->Reset();
}

void CPreviewRightPane::OnBtnCollapseClicked()
{
    m_bCollapsed = !m_bCollapsed;
    setFixedWidth(m_bCollapsed ? kRightPaneCollapsedWidth : kRightPaneWidth);
    m_pCollapse->setVisible(!m_bCollapsed);
    SetIconfontBtn(m_btnCollapse, m_bCollapsed ? ICONFONT_CaretLeft : ICONFONT_CaretRight, 26);
}

void CPreviewRightPane::OnLoginFinish()
{
    m_bCruiseSup = true;
    CDataMgr *pMgr = CDataMgr::GetInstance();
    if (!pMgr->IsCameraSession()) {
        return;
    }
    // Cleared before the query, so that a failed one leaves the cruise section folded. Sessions
    // other than a camera's have returned above with true.
    m_bCruiseSup = false;
    TNetPathCruiseList tList;
    memset(&tList, 0, sizeof(tList));
    const int nRet = NET_GetPathCruiseAll(pMgr->GetLoginHandle(), 1, &tList);
    if (nRet != NET_OK) {
        SCENARA_LOG(2, "NET_GetPtzPresetAll fail, nRet=%d\n", nRet);
        return;
    }
    m_bCruiseSup = tList.nMaxNum > 0;
}

void CPreviewRightPane::OnSelGridChange(int nChnId, int nGridId)
{
    (void)nGridId;
    m_nSelChnId = nChnId;
    // A channel number of 0 or less means nothing is selected; a composite channel gets no channel
    // sections either.
    ShowChnItems(nChnId > 0 && !CDataMgr::GetInstance()->IsCompositeChn(nChnId));
}

void CPreviewRightPane::OnSelPlayStateChange(int nChnId, bool bPlaying)
{
    m_nSelChnId = nChnId;
    ShowChnItems(nChnId > 0 && bPlaying && !CDataMgr::GetInstance()->IsCompositeChn(nChnId));
}

// Folding also empties both lists, so that no entry of the former channel is left to be picked for
// the next one.
void CPreviewRightPane::ShowChnItems(bool bShow)
{
    if (!bShow) {
        m_pCollapse->SetItemExpand(RIGHTPANE_ITEM_PRESET, false);
        m_pCollapse->SetItemExpand(RIGHTPANE_ITEM_CRUISE, false);
        m_pCollapse->SetItemExpand(RIGHTPANE_ITEM_ISP, false);
        m_pPresetPane->ClearList();
        m_pCruisePane->ClearList();
        return;
    }
    m_pCollapse->SetItemExpand(RIGHTPANE_ITEM_PRESET, true);
    m_pCollapse->SetItemExpand(RIGHTPANE_ITEM_CRUISE, m_bCruiseSup);
    m_pCollapse->SetItemExpand(RIGHTPANE_ITEM_ISP, true);
    // Changes in quick succession each queue a refresh, but the shared lambda then yields the
    // channel selected by that time. With this as context object, Qt drops the call if the column
    // is destroyed first.
    QTimer::singleShot(100, this, [this]() { OnDelayedUpdate(); });
}

void CPreviewRightPane::OnDelayedUpdate()
{
    m_pIspPane->OnUpdateUi();
    m_pPresetPane->OnUpdateUi();
    m_pCruisePane->OnUpdateUi();
}
