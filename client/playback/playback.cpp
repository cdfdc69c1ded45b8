#include "playback.h"

#include <QVBoxLayout>

#include "datamgr.h"

CPlayback::CPlayback(QWidget *pParent) : QWidget(pParent)
{
    auto *pLayout = new QVBoxLayout(this);
    m_pPlayPane = new CPlaybackPlayPane;
    pLayout->addWidget(m_pPlayPane);
    CDataMgr *pMgr = CDataMgr::GetInstance();
    pMgr->m_pPlaybackPlayPane = m_pPlayPane;
    connect(pMgr, SIGNAL(SignalLoginFinish()), this, SLOT(OnLoginFinish()));
}

void CPlayback::Reset()
{
    m_tCalls.nReset++;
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
