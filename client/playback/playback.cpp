#include "playback.h"

#include <QVBoxLayout>

#include "datamgr.h"
#include "labeltimeaxis.h"
#include "playbacktoolbar.h"

CPlayback::CPlayback(QWidget *pParent) : QWidget(pParent)
{
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    m_pPlayPane = new CPlaybackPlayPane;
    pLayout->addWidget(m_pPlayPane, 1);
    m_pToolBar = new CPlaybackToolBar(m_pPlayPane);
    pLayout->addWidget(m_pToolBar);
    CDataMgr *pMgr = CDataMgr::GetInstance();
    pMgr->m_pPlaybackPlayPane = m_pPlayPane;
    PBDATAMGR->SetPlaybackToolBar(m_pToolBar);
    connect(m_pPlayPane, &CPlaybackPlayPane::SignalBindChange, m_pToolBar, &CPlaybackToolBar::OnBindChange);
    connect(m_pPlayPane, &CPlaybackPlayPane::SignalPlayStateChange, m_pToolBar, &CPlaybackToolBar::OnPlayStateChange);
    connect(m_pPlayPane, &CPlaybackPlayPane::SignalUpdatePlayProgress, m_pToolBar,
            &CPlaybackToolBar::OnUpdatePlayProgress);
    connect(m_pPlayPane, &CPlaybackPlayPane::SignalSelGridChange, m_pToolBar, &CPlaybackToolBar::OnSelGridChange);
    connect(m_pToolBar, &CPlaybackToolBar::SignalStartPlay, m_pPlayPane, &CPlaybackPlayPane::OnStartPlay);
    connect(m_pToolBar, &CPlaybackToolBar::SignalStopPlay, m_pPlayPane, [this]() { m_pPlayPane->OnStopPlay(); });
    connect(m_pToolBar, &CPlaybackToolBar::SignalSyncModeChange, m_pPlayPane, &CPlaybackPlayPane::OnSyncModeChange);
    connect(m_pPlayPane, &CPlaybackPlayPane::SignalBindChange, this, &CPlayback::OnBindChange);
    connect(pMgr, SIGNAL(SignalLoginFinish()), this, SLOT(OnLoginFinish()));
}

CPlayback::~CPlayback()
{
    if (PBDATAMGR->GetPlaybackToolBar() == m_pToolBar) {
        PBDATAMGR->SetPlaybackToolBar(nullptr);
    }
}

void CPlayback::Reset()
{
    m_tCalls.nReset++;
    m_pToolBar->ResetTimeAxis();
}

CLabelTimeAxis *CPlayback::TimeAxis() const
{
    return m_pToolBar->TimeAxis();
}

void CPlayback::OnBindChange()
{
    QVector<int> vecChnId;
    m_pPlayPane->GetBindChnList(vecChnId);
    if (!vecChnId.isEmpty()) {
        m_pToolBar->OnQueryRec();
    }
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
