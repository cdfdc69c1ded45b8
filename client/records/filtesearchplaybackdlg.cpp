/*
 * Switches between the filter search pages and answers questions about the selected result. The
 * combo box keeps a filter type in each row, and UpdateFilterType copies the chosen type to the
 * shared playback data, resets the page being left, activates the event page if it is the new one
 * and turns the stack. The result and navigation methods read that shared data, not the combo box,
 * and answer only while the playback page is in filter mode with the event type.
 */
#include "filtesearchplaybackdlg.h"

#include <string.h>

#include <QComboBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "datamgr.h"
#include "eventsearchplaybackdlg.h"
#include "playbackdatamgr.h"

namespace {

// Indexed by filter type in AddTypeRow, so the order here must follow the PBFILTER values.
const char *const kTypeTexts[] = {"事件检索", "锁定录像检索", "标签检索"};

}  // namespace

CFilteSearchPlaybackDlg::CFilteSearchPlaybackDlg(QWidget *pParent) : QWidget(pParent)
{
    m_comboType = new QComboBox(this);
    m_comboType->setObjectName("m_comboType");
    m_stackedWidget = new QStackedWidget(this);
    m_pEventPage = new CEventSearchPlaybackDlg(this);
    // The locked-record and tag pages take these places as they are built.
    m_pLockPage = new QWidget(this);
    m_pTagPage = new QWidget(this);
    setAttribute(Qt::WA_StyledBackground);
    setProperty("form", "basedlg");
    // Each page's stack index has to equal its filter type, because UpdateFilterType passes the
    // type straight to setCurrentIndex.
    m_stackedWidget->insertWidget(PBFILTER_EVENT, m_pEventPage);
    m_stackedWidget->insertWidget(PBFILTER_LOCKED, m_pLockPage);
    m_stackedWidget->insertWidget(PBFILTER_TAG, m_pTagPage);
    m_stackedWidget->setCurrentIndex(0);
    for (int nType = PBFILTER_EVENT; nType <= PBFILTER_TAG; nType++) {
        AddTypeRow(nType);
    }
    m_comboType->setCurrentIndex(0);
    // Connected after the rows are in, so filling the box during construction does not run
    // UpdateFilterType.
    connect(m_comboType, SIGNAL(currentIndexChanged(int)), this, SLOT(OnComboxTypeCurrentIndexChanged(int)));
    connect(CDataMgr::GetInstance(), SIGNAL(SignalLoginFinish()), this, SLOT(OnLoginFinish()));
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setSpacing(6);
    pLayout->setContentsMargins(8, 8, 8, 8);
    pLayout->addWidget(m_comboType);
    pLayout->addWidget(m_stackedWidget, 1);
}

void CFilteSearchPlaybackDlg::AddTypeRow(int nType)
{
    // The type is stored as item data because the row number may differ from it: without the event
    // row, row 0 holds PBFILTER_LOCKED.
    m_comboType->addItem(QString::fromUtf8(kTypeTexts[nType]), nType);
}

void CFilteSearchPlaybackDlg::OnLoginFinish()
{
    const QSignalBlocker tBlock(m_comboType);
    m_comboType->clear();
    CDataMgr *pMgr = CDataMgr::GetInstance();
    if (!pMgr->IsCameraSession()) {
        TNetRecMgrCap tCap;
        memset(&tCap, 0, sizeof(tCap));
        // A failed capability query counts as support, so the event search is left out only for a
        // camera session or when the device answers that it lacks it.
        if (NET_GetRecMgrCap(pMgr->GetLoginHandle(), &tCap) != NET_OK || tCap.bRecQueryEvent != 0) {
            AddTypeRow(PBFILTER_EVENT);
        }
    }
    AddTypeRow(PBFILTER_LOCKED);
    AddTypeRow(PBFILTER_TAG);
    m_comboType->setCurrentIndex(0);
    // The blocker keeps the clearing quiet; the new first row still applies.
    OnComboxTypeCurrentIndexChanged(0);
}

void CFilteSearchPlaybackDlg::OnComboxTypeCurrentIndexChanged(int nIndex)
{
    (void)nIndex;
    UpdateFilterType();
}

void CFilteSearchPlaybackDlg::ResetPage(int nType)
{
    if (nType == PBFILTER_EVENT) {
        m_pEventPage->Reset();
    }
}

void CFilteSearchPlaybackDlg::UpdateFilterType()
{
    CPlaybackDataMgr *pData = PBDATAMGR;
    // The old type is read before it is overwritten, so that the page being left is the one reset.
    // If old and new are both the event type, the page is simply reset and activated afresh.
    const int nOld = pData->m_nFilterType;
    const int nNew = m_comboType->currentData().toInt();
    pData->m_nFilterType = nNew;
    ResetPage(nOld);
    if (nNew == PBFILTER_EVENT) {
        m_pEventPage->Activate();
    }
    m_stackedWidget->setCurrentIndex(nNew);
    // Emitted last, when the shared type and the visible page already agree, so listeners read the
    // new state.
    emit SignalPageChange();
}

void CFilteSearchPlaybackDlg::Reset()
{
    ResetPage(PBDATAMGR->m_nFilterType);
    // With signals blocked, moving to row 0 does not run UpdateFilterType; the shared type and the
    // visible page stay as they are until it is called.
    const QSignalBlocker tBlock(m_comboType);
    m_comboType->setCurrentIndex(0);
}

bool CFilteSearchPlaybackDlg::GetEventRecItemInfo(int &nChnId, TNetChnRecItem &item)
{
    CPlaybackDataMgr *pData = PBDATAMGR;
    // Both conditions are needed, since the filter type keeps its value while another search mode
    // is in use. On false the outputs are not written.
    if (pData->m_nSearchMode != PBSEARCH_FILTER || pData->m_nFilterType != PBFILTER_EVENT) {
        return false;
    }
    return m_pEventPage->GetSelRecItem(nChnId, item);
}

bool CFilteSearchPlaybackDlg::GetLockRecItemInfo(int &nChnId, TNetChnRecItem &item)
{
    (void)nChnId;
    (void)item;
    return false;
}

bool CFilteSearchPlaybackDlg::GetRecTagInfo(TNetRecTagInfo &tag)
{
    (void)tag;
    return false;
}

CEventSearchPlaybackDlg *CFilteSearchPlaybackDlg::NavPage()
{
    CPlaybackDataMgr *pData = PBDATAMGR;
    if (pData->m_nSearchMode != PBSEARCH_FILTER || pData->m_nFilterType != PBFILTER_EVENT) {
        return nullptr;
    }
    return m_pEventPage;
}

bool CFilteSearchPlaybackDlg::GetNavPos(int &nRows, int &nCurRow)
{
    CEventSearchPlaybackDlg *pPage = NavPage();
    if (pPage == nullptr) {
        return false;
    }
    pPage->GetResultPos(nRows, nCurRow);
    return true;
}

bool CFilteSearchPlaybackDlg::IsFirstItem()
{
    int nRows = 0;
    int nCur = -1;
    return GetNavPos(nRows, nCur) && nCur == 0;
}

bool CFilteSearchPlaybackDlg::IsLastItem()
{
    int nRows = 0;
    int nCur = -1;
    // With 5 rows, row 4 is the last, as 4 + 1 == 5. Without a navigated page the answer is false.
    return GetNavPos(nRows, nCur) && nCur + 1 == nRows;
}

bool CFilteSearchPlaybackDlg::PlayNextItem()
{
    CEventSearchPlaybackDlg *pPage = NavPage();
    // Gives false both when there is no page to navigate and when its list has no further row to
    // play.
    return pPage != nullptr && pPage->PlayNextRow();
}

bool CFilteSearchPlaybackDlg::PlayPrevItem()
{
    CEventSearchPlaybackDlg *pPage = NavPage();
    return pPage != nullptr && pPage->PlayPrevRow();
}
