#include "playback.h"

#include <QVBoxLayout>

#include "datamgr.h"
#include "labeltimeaxis.h"

CPlayback::CPlayback(QWidget *pParent) : QWidget(pParent)
{
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    m_pPlayPane = new CPlaybackPlayPane;
    pLayout->addWidget(m_pPlayPane, 1);
    m_pTimeAxis = new CLabelTimeAxis;
    m_pTimeAxis->setFixedHeight(40);
    pLayout->addWidget(m_pTimeAxis);
    CDataMgr *pMgr = CDataMgr::GetInstance();
    pMgr->m_pPlaybackPlayPane = m_pPlayPane;
    // Until the page has its toolbar, the axis answers the windows' record
    // questions itself, and the page forwards to it as the toolbar will.
    PBDATAMGR->SetPlaybackToolBar(m_pTimeAxis);
    connect(m_pTimeAxis, &CLabelTimeAxis::SignalSeek, m_pPlayPane, &CPlaybackPlayPane::Seek);
    connect(m_pPlayPane, &CPlaybackPlayPane::SignalUpdatePlayProgress, m_pTimeAxis,
            &CLabelTimeAxis::UpdatePlayProgress);
    connect(m_pPlayPane, &CPlaybackPlayPane::SignalBindChange, this, &CPlayback::OnBindChange);
    connect(m_pPlayPane, &CPlaybackPlayPane::SignalSelGridChange, this, &CPlayback::OnSelGridChange);
    connect(pMgr, SIGNAL(SignalLoginFinish()), this, SLOT(OnLoginFinish()));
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
    m_pTimeAxis->Reset();
    m_pTimeAxis->update();
}

void CPlayback::OnBindChange()
{
    QVector<int> vecChnId;
    m_pPlayPane->GetBindChnList(vecChnId);
    if (vecChnId.isEmpty()) {
        m_pTimeAxis->Reset();
    } else {
        // The bound channels' recordings around the centre, as a new day's.
        m_pTimeAxis->QueryRec(true);
    }
    m_pTimeAxis->update();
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
    if (CDataMgr::GetInstance()->GetDevCap().eConnDevType == 1) {
        emit SignalBindChn(1);
    }
}

void CPlayback::OnLoginFinish()
{
    m_tCalls.nLoginFinish++;
}
