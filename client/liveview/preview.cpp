/*
 * Builds the live-view page's panes, wires them together and passes the main window's enter,
 * leave, reset and login calls on to them. The channel column and the toolbar send play, stream
 * and layout requests to the play pane's slots; the play pane answers with page and
 * selected-window signals that bring the other two into step. CDataMgr holds a pointer to the play
 * pane from the constructor to the destructor. Starting and stopping play goes through short
 * timers, while resets run at once. The AI pane pointers may be null, so they are tested before
 * each call.
 */
#include "preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "chnlistitem.h"
#include "clientlog.h"
#include "datamgr.h"
#include "localcfg.h"
#include "previewaialarmpane.h"
#include "previewaisnappane.h"
#include "previewleftpane.h"
#include "previewplaypane.h"
#include "previewrightpane.h"
#include "previewtoolbar.h"

namespace {
// The pane acts on a change only once the page's current event is done.
const int kPaneDelayMs = 200;
const int kTipDelayMs = 100;
} // namespace

// The play pane is built first and entered in CDataMgr at once, so the registry already holds it
// while the constructors of the other panes run.
CPreview::CPreview(QWidget *pParent) : QWidget(pParent)
{
    if (objectName().isEmpty()) {
        setObjectName("CPreview");
    }
    resize(491, 261);
    setWindowTitle(tr("Form"));

    CDataMgr *pMgr = CDataMgr::GetInstance();
    if (m_pPlayPane == nullptr) {
        m_pPlayPane = new CPreviewPlayPane(this);
        pMgr->m_pPreviewPlayPane = m_pPlayPane;
    }
    if (m_pLeftPane == nullptr) {
        m_pLeftPane = new CPreviewLeftPane(this);
    }
    if (m_pRightPane == nullptr) {
        m_pRightPane = new CPreviewRightPane(this);
    }
    if (m_pToolBar == nullptr) {
        m_pToolBar = new CPreviewToolBar(this);
    }
    // Runs before the connects below, so a signal the play pane raises during this call reaches
    // neither the channel column nor the toolbar.
    m_pPlayPane->OnFrameStyleChange(FRAMESTYLE_4);

    connect(pMgr, &CDataMgr::SignalLoginFinish, this, &CPreview::OnLoginFinish);
    // OnBind is overloaded; qOverload picks the form with two ints, without which the slot's
    // address would be ambiguous.
    connect(m_pLeftPane, &CPreviewLeftPane::SignalStartPlay, m_pPlayPane,
            qOverload<int, int>(&CPreviewPlayPane::OnBind));
    connect(m_pLeftPane, &CPreviewLeftPane::SignalBitstreamChange, m_pPlayPane, &CPreviewPlayPane::OnBitstreamChange);
    connect(m_pToolBar, &CPreviewToolBar::SignalFullScreen, m_pPlayPane, &CPreviewPlayPane::OnFullScreen);
    connect(m_pToolBar, &CPreviewToolBar::SignalFrameStyleChange, m_pPlayPane, &CPreviewPlayPane::OnFrameStyleChange);
    connect(m_pToolBar, &CPreviewToolBar::SignalPageChange, m_pPlayPane, &CPreviewPlayPane::OnPageChange);
    connect(m_pToolBar, &CPreviewToolBar::SignalUnbind, m_pPlayPane, &CPreviewPlayPane::OnUnBind);
    connect(m_pToolBar, &CPreviewToolBar::SignalBitstreamChange, m_pPlayPane, &CPreviewPlayPane::OnBitstreamChange);
    connect(m_pToolBar, &CPreviewToolBar::SignalStartPlay, m_pPlayPane,
            qOverload<int, int>(&CPreviewPlayPane::OnBind));
    connect(m_pToolBar, &CPreviewToolBar::SignalAiModeChange, this, &CPreview::OnAiModeChange);
    // The way back: page and selection changes made inside the play pane reach the controls that
    // show them.
    connect(m_pPlayPane, &CPreviewPlayPane::SignalPageChange, m_pToolBar, &CPreviewToolBar::OnPageChange);
    connect(m_pPlayPane, &CPreviewPlayPane::SignalSelGridChange, m_pLeftPane, &CPreviewLeftPane::OnSelGridChange);
    connect(m_pPlayPane, &CPreviewPlayPane::SignalSelGridChange, m_pToolBar, &CPreviewToolBar::OnSelGridChange);
    connect(this, &CPreview::SignalShowTipInfo, m_pToolBar, &CPreviewToolBar::OnShowTipInfo);

    // The stretch factors of 1 give spare height to the play pane and spare width to the middle
    // column.
    QVBoxLayout *pMiddle = new QVBoxLayout;
    pMiddle->setContentsMargins(8, 8, 2, 0);
    pMiddle->setSpacing(0);
    pMiddle->addWidget(m_pPlayPane, 1);
    pMiddle->addWidget(m_pToolBar);
    QHBoxLayout *pColumns = new QHBoxLayout;
    pColumns->setContentsMargins(0, 0, 0, 0);
    pColumns->setSpacing(0);
    pColumns->addWidget(m_pLeftPane);
    pColumns->addLayout(pMiddle, 1);
    pColumns->addWidget(m_pRightPane);
    QHBoxLayout *pOuter = new QHBoxLayout;
    pOuter->setContentsMargins(0, 0, 0, 0);
    pOuter->setSpacing(6);
    pOuter->addLayout(pColumns);
    QVBoxLayout *pPage = new QVBoxLayout(this);
    pPage->setContentsMargins(0, 0, 0, 0);
    pPage->setSpacing(0);
    pPage->addLayout(pOuter);
}

// The panes are children of this widget, and QWidget's destructor would delete them in its own
// order. Deleting them here fixes that order; a deleted child leaves its parent's list, so it is
// not deleted twice. Deleting a null AI pane does nothing.
CPreview::~CPreview()
{
    // The toolbar's broadcast and the windows' streams end before the pane
    // leaves the registry that others reach it through.
    delete m_pLeftPane;
    delete m_pRightPane;
    delete m_pToolBar;
    delete m_pAiSnapPane;
    delete m_pAiAlarmPane;
    CDataMgr *pMgr = CDataMgr::Existing();
    // The entry is cleared only if it still names this page's pane, so a pane registered later by
    // someone else stays.
    if (pMgr != nullptr && pMgr->m_pPreviewPlayPane == m_pPlayPane) {
        pMgr->m_pPreviewPlayPane = nullptr;
    }
    delete m_pPlayPane;
}

// Before login only the counter moves. After it a camera session starts through the toolbar,
// another session resumes the current page if the local setting asks for that, and otherwise no
// play is started here.
void CPreview::Activate()
{
    m_tCalls.nActivate++;
    if (!CDataMgr::GetInstance()->IsLogin()) {
        return;
    }
    if (IsCameraDevSession()) {
        // The receiver is also the timer's context, so the call is dropped if that pane is
        // destroyed within the delay.
        QTimer::singleShot(kPaneDelayMs, m_pToolBar, &CPreviewToolBar::OnIpcStartPlay);
    } else if (CLocalCfgDataMgr::GetInstance()->IsRestoreLastPreview()) {
        QTimer::singleShot(kPaneDelayMs, m_pPlayPane, &CPreviewPlayPane::OnStartCurPagePlay);
    }
    m_pPlayPane->ShowPipPane();
    if (m_pAiSnapPane != nullptr) {
        m_pAiSnapPane->Activate();
    }
    if (m_pAiAlarmPane != nullptr) {
        m_pAiAlarmPane->Activate();
    }
}

void CPreview::Deactivate()
{
    m_tCalls.nDeactivate++;
    m_pPlayPane->HidePipPane();
    m_pLeftPane->Reset();
    m_pRightPane->Reset();
    m_pToolBar->Reset();
    // The alarm pane keeps its list while the tab is away.
    if (m_pAiSnapPane != nullptr) {
        m_pAiSnapPane->Deactivate();
    }
    // Uses the same delay as Activate, which keeps a quick leave and return in order: leaving at 0
    // ms and returning at 50 ms stops play at about 200 ms and starts it at about 250 ms.
    QTimer::singleShot(kPaneDelayMs, m_pPlayPane, &CPreviewPlayPane::OnStopCurPagePlay);
}

void CPreview::Reset()
{
    m_tCalls.nReset++;
    if (m_pPlayPane != nullptr) {
        m_pPlayPane->Reset();
    }
    if (m_pLeftPane != nullptr) {
        m_pLeftPane->Reset();
    }
    if (m_pRightPane != nullptr) {
        m_pRightPane->Reset();
    }
    if (m_pToolBar != nullptr) {
        m_pToolBar->Reset();
    }
    if (m_pAiSnapPane != nullptr) {
        m_pAiSnapPane->Reset();
    }
    if (m_pAiAlarmPane != nullptr) {
        m_pAiAlarmPane->Reset();
    }
    // Only the flag is cleared; the window layout is not switched back from here.
    m_bAiMode = false;
}

// The lambda holds its own copy of the text, so the caller's string may be gone when it runs. With
// the page as context, no tip is sent after the page is destroyed.
void CPreview::ShowTipInfo(QString strTip, bool bErr)
{
    QTimer::singleShot(kTipDelayMs, this, [this, strTip, bErr]() { emit SignalShowTipInfo(strTip, bErr); });
}

void CPreview::OnLoginFinish()
{
    m_tCalls.nLoginFinish++;
    if (IsCameraDevSession()) {
        m_pLeftPane->hide();
        // A camera session gets a single window and no channel column.
        m_pPlayPane->SetFrameStyle(FRAMESTYLE_1);
    } else {
        m_pLeftPane->show();
        // With restoring switched on, the window layout is left as it is instead of being forced
        // to four.
        if (!CLocalCfgDataMgr::GetInstance()->IsRestoreLastPreview()) {
            m_pPlayPane->SetFrameStyle(FRAMESTYLE_4);
        }
    }
}

void CPreview::OnAiModeChange()
{
    m_bAiMode = !m_bAiMode;
    SCENARA_LOG(4, "m_bAiMode=%d\n", m_bAiMode ? 1 : 0);
    // The flag is flipped first, so this tests the new mode: switching on shows one window,
    // switching off takes the style held in m_eLastFrameStyle.
    m_pPlayPane->OnFrameStyleChange(m_bAiMode ? FRAMESTYLE_1 : m_pPlayPane->m_eLastFrameStyle);
}

QStringList CPreview::ListedChannels() const
{
    QStringList lst;
    QListWidget *pList = m_pLeftPane->ChnList();
    for (int i = 0; i < pList->count(); i++) {
        CChnListItem *pRow = m_pLeftPane->RowItem(i);
        // Rows without an item, rows whose channel id is not positive and rows hidden in the list
        // are left out.
        if (pRow != nullptr && pRow->GetChnId() > 0 && !pList->item(i)->isHidden()) {
            const QString strTip = pRow->NameLabel()->toolTip();
            // The tooltip is preferred; the label's own text serves only when there is none.
            lst << (strTip.isEmpty() ? pRow->NameLabel()->text() : strTip);
        }
    }
    return lst;
}
