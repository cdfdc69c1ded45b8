#include "playback.h"

#include <string.h>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "datamgr.h"
#include "labeltimeaxis.h"
#include "playbackleftpane.h"
#include "playbackrightpane.h"

CPlayback::CPlayback(QWidget *pParent) : QWidget(pParent)
{
    setObjectName("CPlayback");
    resize(400, 300);
    setWindowTitle("Form");
    CDataMgr *pMgr = CDataMgr::GetInstance();
    m_pPlayPane = new CPlaybackPlayPane;
    pMgr->m_pPlaybackPlayPane = m_pPlayPane;
    m_pTimeAxis = new CLabelTimeAxis;
    m_pTimeAxis->setFixedHeight(40);
    // Until the page has its toolbar, the axis answers the windows' record
    // questions itself.
    PBDATAMGR->SetPlaybackToolBar(m_pTimeAxis);
    m_pLeftPane = new CPlaybackLeftPane(this);
    m_pRightPane = new CPlaybackRightPane(m_pPlayPane, this);

    auto *pCentre = new QVBoxLayout;
    pCentre->setSpacing(0);
    pCentre->setContentsMargins(8, 8, 8, 0);
    pCentre->addWidget(m_pPlayPane, 1);
    pCentre->addWidget(m_pTimeAxis);
    auto *pAll = new QHBoxLayout(this);
    pAll->setSpacing(0);
    pAll->setContentsMargins(0, 0, 0, 0);
    pAll->addWidget(m_pLeftPane);
    pAll->addLayout(pCentre, 1);
    pAll->addWidget(m_pRightPane);

    connect(pMgr, SIGNAL(SignalLoginFinish()), this, SLOT(OnLoginFinish()));
    connect(this, &CPlayback::SignalBindChn, m_pPlayPane, &CPlaybackPlayPane::OnBindChn);
    connect(m_pLeftPane, &CPlaybackLeftPane::SignalBindChn, m_pPlayPane, &CPlaybackPlayPane::OnBindChn);
    connect(m_pLeftPane, &CPlaybackLeftPane::SignalUnbindChn, m_pPlayPane, &CPlaybackPlayPane::OnUnbindChn);
    connect(m_pRightPane, &CPlaybackRightPane::SignalQueryRec, this, &CPlayback::OnQueryRec);
    connect(m_pRightPane, &CPlaybackRightPane::SignalDateChange, this, &CPlayback::OnDateChange);
    connect(m_pRightPane, &CPlaybackRightPane::SignalDateChange, m_pPlayPane, &CPlaybackPlayPane::OnDateChange);
    connect(m_pPlayPane, &CPlaybackPlayPane::SignalBindChange, m_pRightPane, &CPlaybackRightPane::OnBindChange);
    connect(m_pPlayPane, &CPlaybackPlayPane::SignalBindChange, this, &CPlayback::OnBindChange);
    connect(m_pPlayPane, &CPlaybackPlayPane::SignalPlayStateChange, m_pPlayPane,
            &CPlaybackPlayPane::OnPlayStateChange);
    connect(m_pPlayPane, &CPlaybackPlayPane::SignalUpdatePlayProgress, m_pTimeAxis,
            &CLabelTimeAxis::UpdatePlayProgress);
    connect(m_pPlayPane, &CPlaybackPlayPane::SignalSelGridChange, this, &CPlayback::OnSelGridChange);
    connect(m_pTimeAxis, &CLabelTimeAxis::SignalSeek, m_pPlayPane, &CPlaybackPlayPane::Seek);
    ShowRightPaneForMode();
}

CPlayback::~CPlayback()
{
    if (PBDATAMGR->GetPlaybackToolBar() == m_pTimeAxis) {
        PBDATAMGR->SetPlaybackToolBar(nullptr);
    }
}

void CPlayback::Reset()
{
    m_tCalls.nReset++;
    m_pPlayPane->StopAndUnbindAll();
    m_pLeftPane->Reset();
    m_pRightPane->Reset();
    ResetTimeAxis();
    ShowRightPaneForMode();
    PBDATAMGR->SetSyncMode(false);
}

void CPlayback::ShowRightPaneForMode()
{
    m_pRightPane->setVisible(PBDATAMGR->m_nSearchMode != PBSEARCH_FILTER);
}

void CPlayback::ResetTimeAxis()
{
    m_pTimeAxis->Reset();
    m_pTimeAxis->update();
}

void CPlayback::StartPlaySearchItem()
{
    CPlaybackDataMgr *pData = PBDATAMGR;
    if (pData->m_nSearchMode == PBSEARCH_FILTER && m_pPlayPane->IsTaskValid()) {
        m_pPlayPane->StopAndResetBind();
    }
    if (!m_pPlayPane->IsPlaying() && pData->m_nSearchMode == PBSEARCH_FILTER) {
        int nChnId = 0;
        TNetChnRecItem tItem;
        memset(&tItem, 0, sizeof(tItem));
        if (pData->m_nFilterType == PBFILTER_TAG) {
            TNetRecTagInfo tTag;
            memset(&tTag, 0, sizeof(tTag));
            if (!m_pLeftPane->GetRecTagInfo(&tTag)) {
                return;
            }
            m_pPlayPane->OnBindChn(tTag.nChnId);
            m_pTimeAxis->SetSearchTagTime();
            OnQueryRec();
        } else {
            const bool bGot = pData->m_nFilterType == PBFILTER_EVENT ? m_pLeftPane->GetEventRecItemInfo(&nChnId, &tItem)
                                                                      : m_pLeftPane->GetLockRecItemInfo(&nChnId, &tItem);
            if (!bGot) {
                return;
            }
            m_pPlayPane->OnBindChn(nChnId);
            m_pTimeAxis->SetSearchRecItem();
            m_pTimeAxis->update();
        }
    }
    m_pPlayPane->OnStartPlay();
}

void CPlayback::OnQueryRec()
{
    m_pTimeAxis->QueryRec(true);
    m_pTimeAxis->update();
}

void CPlayback::OnDateChange(QDate date)
{
    m_pTimeAxis->SetQueryRecTime(QDateTime(date, QTime(0, 0, 0)));
    OnQueryRec();
}

void CPlayback::OnBindChange()
{
    QVector<int> vecChnId;
    m_pPlayPane->GetBindChnList(vecChnId);
    if (vecChnId.isEmpty()) {
        ResetTimeAxis();
    }
}

void CPlayback::OnSelGridChange(int nChnId, int nGridId)
{
    (void)nGridId;
    m_pTimeAxis->SetCurChnId(nChnId);
    m_pTimeAxis->update();
}

void CPlayback::Activate()
{
    m_tCalls.nActivate++;
    if (CDataMgr::GetInstance()->IsCameraSession()) {
        emit SignalBindChn(1);
    }
}

void CPlayback::OnLoginFinish()
{
    m_tCalls.nLoginFinish++;
    m_pLeftPane->setVisible(!CDataMgr::GetInstance()->IsCameraSession());
}
