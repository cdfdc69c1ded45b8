/*
 * Builds the playback page and joins its parts by signals. Channel ticks go from the left pane to
 * the play pane, which reports the new binding to the right pane and the toolbar. A new date goes
 * to the toolbar and the play pane, and play, stop and sync requests go from the toolbar to the
 * play pane, which sends state and progress back. The search mode, the sync flag and the toolbar's
 * entry are shared through PBDATAMGR.
 */
#include "playback.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "datamgr.h"
#include "labeltimeaxis.h"
#include "playbackleftpane.h"
#include "playbackrightpane.h"
#include "playbacktoolbar.h"

CPlayback::CPlayback(QWidget *pParent) : QWidget(pParent)
{
    setObjectName("CPlayback");
    resize(400, 300);
    setWindowTitle("Form");
    CDataMgr *pMgr = CDataMgr::GetInstance();
    // The play pane comes first because the toolbar and the right pane take it in their
    // constructors. Widgets made without a parent here become children of the page when the
    // layouts below take them in.
    m_pPlayPane = new CPlaybackPlayPane;
    pMgr->m_pPlaybackPlayPane = m_pPlayPane;
    m_pToolBar = new CPlaybackToolBar(m_pPlayPane);
    PBDATAMGR->SetPlaybackToolBar(m_pToolBar);
    m_pLeftPane = new CPlaybackLeftPane(this);
    m_pRightPane = new CPlaybackRightPane(m_pPlayPane, this);

    auto *pCentre = new QVBoxLayout;
    pCentre->setSpacing(0);
    pCentre->setContentsMargins(8, 8, 8, 0);
    pCentre->addWidget(m_pPlayPane, 1);
    pCentre->addWidget(m_pToolBar);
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
    connect(m_pRightPane, &CPlaybackRightPane::SignalQueryRec, m_pToolBar, &CPlaybackToolBar::OnQueryRec);
    connect(m_pRightPane, &CPlaybackRightPane::SignalDateChange, m_pToolBar, &CPlaybackToolBar::OnDateChange);
    connect(m_pRightPane, &CPlaybackRightPane::SignalDateChange, m_pPlayPane, &CPlaybackPlayPane::OnDateChange);
    connect(m_pPlayPane, &CPlaybackPlayPane::SignalBindChange, m_pRightPane, &CPlaybackRightPane::OnBindChange);
    connect(m_pPlayPane, &CPlaybackPlayPane::SignalBindChange, m_pToolBar, &CPlaybackToolBar::OnBindChange);
    connect(m_pPlayPane, &CPlaybackPlayPane::SignalPlayStateChange, m_pToolBar, &CPlaybackToolBar::OnPlayStateChange);
    connect(m_pPlayPane, &CPlaybackPlayPane::SignalUpdatePlayProgress, m_pToolBar,
            &CPlaybackToolBar::OnUpdatePlayProgress);
    connect(m_pPlayPane, &CPlaybackPlayPane::SignalSelGridChange, m_pToolBar, &CPlaybackToolBar::OnSelGridChange);
    connect(m_pToolBar, &CPlaybackToolBar::SignalStartPlay, m_pPlayPane, &CPlaybackPlayPane::OnStartPlay);
    connect(m_pToolBar, &CPlaybackToolBar::SignalStopPlay, m_pPlayPane, [this]() { m_pPlayPane->OnStopPlay(); });
    connect(m_pToolBar, &CPlaybackToolBar::SignalSyncModeChange, m_pPlayPane, &CPlaybackPlayPane::OnSyncModeChange);
    connect(m_pToolBar, &CPlaybackToolBar::SignalStartPlayNextEvent, m_pLeftPane,
            &CPlaybackLeftPane::OnStartPlayNextEvent);
    ShowRightPaneForMode();
}

CPlayback::~CPlayback()
{
    // The entry is cleared only while it still names this page's toolbar, so one entered later by
    // another page stays. The toolbar is a child widget and still exists at this point.
    if (PBDATAMGR->GetPlaybackToolBar() == m_pToolBar) {
        PBDATAMGR->SetPlaybackToolBar(nullptr);
    }
}

void CPlayback::Reset()
{
    m_tCalls.nReset++;
    // Playback stops while the search mode it ran in is still set. The left pane's Reset then
    // returns the mode to time search, so ShowRightPaneForMode has to come after it to show the
    // date pane again.
    m_pPlayPane->StopAndUnbindAll();
    m_pLeftPane->Reset();
    m_pRightPane->Reset();
    ResetTimeAxis();
    ShowRightPaneForMode();
    PBDATAMGR->SetSyncMode(false);
}

CLabelTimeAxis *CPlayback::TimeAxis() const
{
    return m_pToolBar->TimeAxis();
}

void CPlayback::ShowRightPaneForMode()
{
    m_pRightPane->setVisible(PBDATAMGR->m_nSearchMode != PBSEARCH_FILTER);
}

void CPlayback::ResetTimeAxis()
{
    m_pToolBar->ResetTimeAxis();
}

void CPlayback::StartPlaySearchItem()
{
    m_pToolBar->StartPlaySearchItem();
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
    // Set both ways, so that a recorder login after a camera session brings the pane back.
    m_pLeftPane->setVisible(!CDataMgr::GetInstance()->IsCameraSession());
}
