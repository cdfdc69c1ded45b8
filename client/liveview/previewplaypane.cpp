/*
 * Runs the live view's grid of play windows: layouts, pages, selection, full screen, drag and
 * drop, the floating small picture and the saved preview. Windows sit in one list across all
 * pages, where a window's index is its grid id; the current page is a slice of that list, and the
 * selection is a place within the page. Layout and page changes end in one relayout step, which
 * creates the windows it needs, while starting and stopping play is left to the callers. Selection
 * effects and placing of the small picture run from short timers. The final group of methods
 * forwards to the selected or named channel's window.
 */
#include "previewplaypane.h"

#include <string>

#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QGridLayout>
#include <QPainter>
#include <QThread>
#include <QWheelEvent>
#include <QWindow>
#include <QTimer>

#include "clientlog.h"
#include "commonfunc.h"
#include "datamgr.h"
#include "dragchninfo.h"
#include "localcfg.h"
#include "mainwnd.h"
#include "netsdkcap.h"
#include "netsdklogin.h"
#include "netsdkptz.h"
#include "netsdkuser.h"
#include "preview.h"
#include "previewplaywnd.h"

namespace {

const int kCheckDecMs = 5000;
const int kSelDelayMs = 10;
const int kPipPlaceMs = 100;
const int kAutoPlayMs = 500;
const qint64 kFullScreenGuardMs = 200;
const int kDropDelayMs = 50;
const int kSwapSaveDelayMs = 100;
const int kKeyPtzSpeed = 50;
const int kZoomStepMs = 300;

// Qt keeps a native window's X id when it changes its top level; should it
// ever give a new one, the decoder must not go on drawing into the old one.
WId NativeId(QWidget *pWidget)
{
    // Called for its effect: it creates the native window, so that windowHandle() has something to
    // return.
    pWidget->winId();
    // after a change of top level QWidget::winId() can still name the old one
    return pWidget->windowHandle() != nullptr ? pWidget->windowHandle()->winId() : pWidget->winId();
}

// Restarts play only if the widget is a play window, its id differs from tOld and its decoder is
// open. For the whole pane the cast gives null and nothing happens.
void RestartOnNewWindowId(QWidget *pWidget, WId tOld)
{
    auto *pWnd = qobject_cast<CPreviewPlayWnd *>(pWidget);
    if (pWnd != nullptr && NativeId(pWnd) != tOld && pWnd->m_dwDecHandle.load() != 0) {
        pWnd->StopPlay(false);
        pWnd->StartPlay();
    }
}
const char kPipStyleSel[] = "QWidget#m_pPipWndPane{ border:1px solid #3d77da;}";
const char kPipStyleNone[] = "QWidget#m_pPipWndPane{border:none;}";

// A camera, not a recorder: one window and no saved preview.
bool IsCameraDevClass()
{
    const uint32_t dwClass = CDataMgr::GetInstance()->GetDevCap().eDevClass;
    return dwClass == NET_DEVCLASS_IPC || dwClass == NET_DEVCLASS_PTZ;
}

bool HasKeyboardPtzRight(int nChnId)
{
    if (CDataMgr::GetInstance()->UserChnPermCheck(nChnId, CHNPERMTYPE_PTZ)) {
        return true;
    }
    SCENARA_LOG(2, "user not CHNPERMTYPE_PTZ Perm, nChnId=%d\n", nChnId);
    return false;
}

// A failed send is logged and not repeated, so callers do not learn of it.
void SendKeyboardPtz(const TNetPtzCmd &tCmd)
{
    const int nRet = NET_SendPtzCmd(CDataMgr::GetInstance()->GetLoginHandle(), tCmd);
    if (nRet != 0) {
        SCENARA_LOG(2, "NET_SendPtzCmd fail, nRet=%d\n", nRet);
    }
}

// The arrow keys' moves; 0 for any other key.
int ArrowPtzCmd(int nKey, TNetPtzCmd *ptCmd)
{
    switch (nKey) {
    case Qt::Key_Left:
        ptCmd->nPanSpeed = kKeyPtzSpeed;
        return NET_PTZCMD_MOVE_LEFT;
    case Qt::Key_Up:
        ptCmd->nTilSpeed = kKeyPtzSpeed;
        return NET_PTZCMD_MOVE_UP;
    case Qt::Key_Right:
        ptCmd->nPanSpeed = kKeyPtzSpeed;
        return NET_PTZCMD_MOVE_RIGHT;
    case Qt::Key_Down:
        ptCmd->nTilSpeed = kKeyPtzSpeed;
        return NET_PTZCMD_MOVE_DOWN;
    default:
        return 0;
    }
}

}  // namespace

CPreviewPlayPane::CPreviewPlayPane(QWidget *pParent) : QWidget(pParent)
{
    // Lets the type travel through queued signal connections.
    qRegisterMetaType<EFrameStyle>("EFrameStyle");
    setAttribute(Qt::WA_StyledBackground);
    resize(859, 518);
    setWindowTitle(tr("Form"));
    if (objectName().isEmpty()) {
        setObjectName("CPreviewPlayPane");
    }
    m_pGridLayout = new QGridLayout(this);
    m_pGridLayout->setSpacing(2);
    m_pGridLayout->setContentsMargins(2, 2, 2, 2);

    m_pCheckDecTimer = new QTimer(this);
    connect(m_pCheckDecTimer, &QTimer::timeout, this, &CPreviewPlayPane::OnTimerCheckDecTimeOut);
    m_pCheckDecTimer->start(kCheckDecMs);

    m_pPipWndPane = new QWidget(this);
    // This flag makes the pane a top-level window despite its parent, so it floats over the video
    // but does not move with the main window and has to be placed in screen coordinates.
    m_pPipWndPane->setWindowFlags(Qt::SplashScreen);
    m_pPipWndPane->setObjectName("m_pPipWndPane");
    m_pPipWndPane->setAttribute(Qt::WA_StyledBackground);
    m_pPipWndPane->setFixedSize(400, 300);
    auto *pPipLayout = new QGridLayout(m_pPipWndPane);
    pPipLayout->setContentsMargins(1, 1, 1, 1);
    m_pPipWndPane->hide();

    CDataMgr *pMgr = CDataMgr::GetInstance();
    if (pMgr->m_pMainWnd != nullptr) {
        FollowTopLevel(pMgr->m_pMainWnd);
    }
    m_nChnNum = pMgr->GetDevCap().nChnNum;
    SetFrameStyle(m_eFrameStyle);
    // Does nothing unless a login already exists by then; a later login comes in through OnInitUi,
    // which starts the same timer.
    QTimer::singleShot(kAutoPlayMs, this, &CPreviewPlayPane::OnAutoPlay);
    connect(pMgr, &CDataMgr::SignalLoginFinish, this, &CPreviewPlayPane::OnInitUi);
}

CPreviewPlayPane::~CPreviewPlayPane()
{
    CDataMgr *pMgr = CDataMgr::Existing();
    // Cleared only if it still names this pane, so another pane registered since keeps its entry.
    if (pMgr != nullptr && pMgr->m_pPreviewPlayPane == this) {
        pMgr->m_pPreviewPlayPane = nullptr;
    }
    m_pCheckDecTimer->stop();
    qDeleteAll(m_listPlayWnd);
    m_listPlayWnd.clear();
}

// Creates the windows up to nIndex on demand, which keeps list index and grid id equal. Asking for
// index 5 in an empty list makes six windows, so a caller must bound the numbers it did not
// compute itself. Null only for a negative index.
CPreviewPlayWnd *CPreviewPlayPane::GetWnd(int nIndex)
{
    if (nIndex < 0) {
        return nullptr;
    }
    while (m_listPlayWnd.size() <= nIndex) {
        const int nGrid = m_listPlayWnd.size();
        auto *pWnd = new CPreviewPlayWnd(this);
        pWnd->setParent(this);
        pWnd->hide();
        pWnd->SetGridId(nGrid);
        pWnd->installEventFilter(this);
        pWnd->setAlignment(Qt::AlignCenter);
        connect(pWnd, &CPreviewPlayWnd::SignalPlayStateChange, this, &CPreviewPlayPane::OnGridPlayStateChange);
        m_listPlayWnd.append(pWnd);
    }
    return m_listPlayWnd.at(nIndex);
}

// Turns page and place into a grid id: on page 2 of a four window layout, place 1 is (2 - 1) * 4 +
// 1 = 5.
int CPreviewPlayPane::GetSelIndex() const
{
    return (m_nCurPage - 1) * m_nWndNum + m_nSelIndex;
}

// Unlike GetWnd this creates nothing, so it is null while the selected window has not been made,
// and callers must test it.
CPreviewPlayWnd *CPreviewPlayPane::SelWnd() const
{
    const int nSel = GetSelIndex();
    return nSel >= 0 && nSel < m_listPlayWnd.size() ? m_listPlayWnd.at(nSel) : nullptr;
}

// The first match is enough, because binding a channel first unbinds the other window that had it.
CPreviewPlayWnd *CPreviewPlayPane::ChnWnd(int nChnId) const
{
    for (CPreviewPlayWnd *pWnd : m_listPlayWnd) {
        if (pWnd->m_nChnId == nChnId) {
            return pWnd;
        }
    }
    return nullptr;
}

void CPreviewPlayPane::SetFrameStyle(EFrameStyle eFrameStyle)
{
    m_eLastFrameStyle = m_eFrameStyle;
    m_eFrameStyle = eFrameStyle;
    m_nWndNum = FrameStyleWndNum(eFrameStyle);
    // Rounded up: 10 channels in four windows give (10 + 3) / 4 = 3 pages. Without channels there
    // are 0 pages, though m_nCurPage still starts at 1.
    m_nTotalPage = m_nChnNum > 0 ? (m_nChnNum + m_nWndNum - 1) / m_nWndNum : 0;
    m_nLastSelGrid = GetSelIndex();
    m_nSelIndex = 0;
    m_nCurPage = 1;
    QTimer::singleShot(kSelDelayMs, this, &CPreviewPlayPane::OnSelGridChange);
    Relayout();
}

// Deletes the layout items but not the windows, which stay in m_listPlayWnd. They are hidden here,
// so the relayout shows just those of the current page.
void CPreviewPlayPane::ClearLayout()
{
    QLayout *apLayout[] = {m_pGridLayout, m_pPipWndPane->layout()};
    for (QLayout *pLayout : apLayout) {
        while (QLayoutItem *pItem = pLayout->takeAt(0)) {
            if (pItem->widget() != nullptr) {
                pItem->widget()->hide();
            }
            delete pItem;
        }
    }
    m_pPipWndPane->hide();
}

void CPreviewPlayPane::Relayout()
{
    ClearLayout();
    const int nFirst = (m_nCurPage - 1) * m_nWndNum;
    for (int i = 0; i < m_nWndNum; i++) {
        // Creates missing windows, and so makes the plain at(i) in the show loop below stay within
        // the list.
        CPreviewPlayWnd *pWnd = GetWnd(nFirst + i);
        TFrameCell tCell;
        if (FrameStyleCell(m_eFrameStyle, i, &tCell)) {
            m_pGridLayout->addWidget(pWnd, tCell.nRow, tCell.nCol, tCell.nRowSpan, tCell.nColSpan);
        }
    }
    if (m_eFrameStyle == FRAMESTYLE_1_PIP) {
        m_nPipGridId = nFirst + 1;
        // Adding it to this layout also makes the window a child of the floating pane; paintEvent
        // relies on that. A later layout that puts it in the main grid takes it back.
        static_cast<QGridLayout *>(m_pPipWndPane->layout())->addWidget(GetWnd(m_nPipGridId), 0, 0);
        m_pPipWndPane->show();
        RelayoutPipPane();
    }
    // the idle windows first, so that the playing ones come up last, over them
    for (int nPass = 0; nPass < 2; nPass++) {
        for (int i = nFirst; i < nFirst + m_nWndNum; i++) {
            CPreviewPlayWnd *pWnd = m_listPlayWnd.at(i);
            if (pWnd->m_bPlaying == (nPass == 1)) {
                pWnd->show();
            }
        }
    }
    update();
    // The place within the page may be unchanged, yet after a page change or a swap another window
    // stands there, so listeners are told each time.
    if (CPreviewPlayWnd *pSel = SelWnd()) {
        emit SignalSelGridChange(pSel->m_nChnId, pSel->m_nGridId);
    }
    emit SignalPageChange(m_nCurPage, m_nTotalPage);
}

void CPreviewPlayPane::OnFrameStyleChange(EFrameStyle eFrameStyle)
{
    if (eFrameStyle == m_eFrameStyle) {
        m_eLastFrameStyle = m_eFrameStyle;
        return;
    }
    // Taken before SetFrameStyle, which replaces both the page and the window count.
    const int nOldFirst = (m_nCurPage - 1) * m_nWndNum;
    const int nOldEnd = nOldFirst + m_nWndNum;
    SetFrameStyle(eFrameStyle);
    // SetFrameStyle has gone back to page 1, so the new page covers grids 0 to m_nWndNum - 1.
    const int nNewEnd = m_nWndNum;
    // Only windows that fall out of view are stopped. From nine windows on page 1 to four, grids 4
    // to 8 stop and 0 to 3 are started; from page 2 of four to nine, grids 4 to 7 are still in
    // view and none stops.
    for (int i = nOldFirst; i < nOldEnd && i < m_listPlayWnd.size(); i++) {
        if (i >= nNewEnd) {
            m_listPlayWnd.at(i)->StopPlay(false);
        }
    }
    for (int i = 0; i < nNewEnd && i < m_listPlayWnd.size(); i++) {
        m_listPlayWnd.at(i)->StartPlay();
    }
    // Grids beyond the last page can no longer be reached. With 10 channels in four windows there
    // are 3 pages, so grids from 12 on lose their channel.
    const int nKeep = m_nWndNum * m_nTotalPage;
    bool bUnbound = false;
    for (int i = nKeep; i < m_listPlayWnd.size(); i++) {
        m_listPlayWnd.at(i)->Unbind();
        bUnbound = true;
    }
    if (bUnbound) {
        emit SignalBindStateChange();
    }
    // Style first, then page; the bindings are not written here.
    WriteIniPreviewInfo(1);
    WriteIniPreviewInfo(0);
}

void CPreviewPlayPane::OnPageChange(bool bNext)
{
    if (bNext) {
        NextPage();
    } else {
        PrevPage();
    }
    WriteIniPreviewInfo(0);
}

// The order matters: stopping works on m_nCurPage and so must come before the increment, and the
// relayout has to create and show the new page's windows before they are started. The selection
// keeps its place within the page.
void CPreviewPlayPane::NextPage()
{
    // with no pages at all there is no next one either
    if (m_nCurPage >= m_nTotalPage) {
        return;
    }
    OnStopCurPagePlay();
    m_nCurPage++;
    Relayout();
    OnStartCurPagePlay();
}

void CPreviewPlayPane::PrevPage()
{
    if (m_nCurPage <= 1) {
        return;
    }
    OnStopCurPagePlay();
    m_nCurPage--;
    Relayout();
    OnStartCurPagePlay();
}

// Binds to the selected window and saves at once.
void CPreviewPlayPane::OnBind(int nChnId, int nBitstreamId)
{
    const int nSel = GetSelIndex();
    CPreviewPlayWnd *pSel = GetWnd(nSel);
    if (pSel == nullptr) {
        return;
    }
    // a channel shows in one window at most
    for (CPreviewPlayWnd *pWnd : m_listPlayWnd) {
        if (pWnd != pSel && pWnd->m_nChnId == nChnId) {
            // The old window lets go of the channel before the new one takes it, and the search
            // stops there since at most one other window can have it.
            pWnd->Unbind();
            break;
        }
    }
    pSel->SetBindInfo(nChnId, nBitstreamId);
    pSel->StartPlay();
    WriteIniPreviewInfo(3);
    emit SignalBindStateChange();
}

// Binds to a given grid but does not save: OnAutoPlay calls this while restoring, piece by piece,
// and saving midway would replace the stored list with a partial one. DropOnWnd saves by itself
// after the call.
void CPreviewPlayPane::OnBind(int nGridId, int nChnId, int nBitstreamId)
{
    CPreviewPlayWnd *pTarget = GetWnd(nGridId);
    if (pTarget == nullptr) {
        return;
    }
    for (CPreviewPlayWnd *pWnd : m_listPlayWnd) {
        if (pWnd != pTarget && pWnd->m_nChnId == nChnId) {
            pWnd->Unbind();
            break;
        }
    }
    pTarget->SetBindInfo(nChnId, nBitstreamId);
    pTarget->StartPlay();
    emit SignalBindStateChange();
}

void CPreviewPlayPane::OnBitstreamChange(int nChnId, int nBitstreamId)
{
    CPreviewPlayWnd *pWnd = ChnWnd(nChnId);
    if (pWnd == nullptr) {
        return;
    }
    // The choice is stored even when the window is on another page; it then takes effect when that
    // page is started.
    pWnd->SetBindInfo(nChnId, nBitstreamId);
    if (pWnd->isVisible()) {
        pWnd->StartPlay();
    }
    emit SignalBindStateChange();
    WriteIniPreviewInfo(3);
}

void CPreviewPlayPane::OnUnBind()
{
    if (CPreviewPlayWnd *pSel = SelWnd()) {
        pSel->Unbind();
    }
    WriteIniPreviewInfo(3);
    emit SignalBindStateChange();
}

// Windows not created yet are passed over by the size test, which also covers an empty list. The
// result is true in every case.
bool CPreviewPlayPane::OnStartCurPagePlay()
{
    const int nFirst = (m_nCurPage - 1) * m_nWndNum;
    const int nLast = m_nCurPage * m_nWndNum - 1;
    SCENARA_LOG(2, "nCurStartIndex=%d,nCurEndIndex=%d\n", nFirst, nLast);
    for (int i = nFirst; i <= nLast && i < m_listPlayWnd.size(); i++) {
        m_listPlayWnd.at(i)->StartPlay();
    }
    return true;
}

bool CPreviewPlayPane::OnStopCurPagePlay()
{
    const int nFirst = (m_nCurPage - 1) * m_nWndNum;
    for (int i = nFirst; i < nFirst + m_nWndNum && i < m_listPlayWnd.size(); i++) {
        m_listPlayWnd.at(i)->StopPlay(false);
    }
    return true;
}

// Windows on other pages are not checked.
void CPreviewPlayPane::OnTimerCheckDecTimeOut()
{
    const int nFirst = (m_nCurPage - 1) * m_nWndNum;
    for (int i = nFirst; i < nFirst + m_nWndNum && i < m_listPlayWnd.size(); i++) {
        m_listPlayWnd.at(i)->CheckDecTimeOut();
    }
}

// nIndex is a place within the current page, not a grid id. The old grid id must be kept before
// the change, as OnSelGridChange needs it to silence that window.
void CPreviewPlayPane::SetSelGrid(int nIndex)
{
    m_nLastSelGrid = GetSelIndex();
    m_nSelIndex = nIndex;
    QTimer::singleShot(kSelDelayMs, this, &CPreviewPlayPane::OnSelGridChange);
}

void CPreviewPlayPane::OnSelGridChange()
{
    // only the selected window is heard
    if (m_nLastSelGrid >= 0 && m_nLastSelGrid < m_listPlayWnd.size()) {
        m_listPlayWnd.at(m_nLastSelGrid)->SetMute(true);
    }
    if (CPreviewPlayWnd *pSel = SelWnd()) {
        // Unmuting follows muting on purpose: when old and new selection are the same window, as
        // after choosing a new layout with grid 0 selected, it ends up audible.
        pSel->SetMute(false);
        emit SignalSelGridChange(pSel->m_nChnId, pSel->m_nGridId);
    }
}

void CPreviewPlayPane::OnGridPlayStateChange()
{
    auto *pWnd = qobject_cast<CPreviewPlayWnd *>(sender());
    // Play changes in the other windows are not reported, since the signal speaks for the
    // selection.
    if (pWnd != nullptr && pWnd == SelWnd()) {
        emit SignalSelPlayStateChange(pWnd->m_nChnId, pWnd->m_bPlaying);
    }
}

// Serves two kinds of objects: play windows, told by their object name and type, and top-level
// windows, whose moves the floating pane must follow. The event is passed on afterwards, so the
// watched object still handles it.
bool CPreviewPlayPane::eventFilter(QObject *pObj, QEvent *pEvent)
{
    auto *pWnd = pObj->objectName().startsWith("PlayWnd") ? qobject_cast<CPreviewPlayWnd *>(pObj) : nullptr;
    if (pWnd != nullptr) {
        switch (pEvent->type()) {
        case QEvent::MouseButtonPress:
            if (pWnd->m_nGridId != GetSelIndex()) {
                // From grid id to place: on page 2 with four windows, grid 6 becomes 6 - 4 = 2.
                SetSelGrid(pWnd->m_nGridId - (m_nCurPage - 1) * m_nWndNum);
            }
            update();
            break;
        case QEvent::MouseButtonDblClick:
            // a playing window in PTZ mode keeps the double click for centring
            if ((pWnd->m_bPlaying && !pWnd->IsPtz()) || (!pWnd->m_bPlaying && m_bFullScreen)) {
                if (m_bFullScreen) {
                    // For the first 200 ms after entering full screen a double click is ignored,
                    // so a hasty series of clicks does not throw the window straight back.
                    if (m_tFullScreenTime.isValid() && m_tFullScreenTime.elapsed() >= kFullScreenGuardMs) {
                        ShowInGrid(pWnd);
                        m_bFullScreen = false;
                    }
                } else {
                    // An idle window cannot get here: the condition above lets it leave full
                    // screen but not enter it.
                    m_tFullScreenTime.start();
                    ShowFullScreenOnPageScreen(pWnd);
                    m_bFullScreen = true;
                }
                update();
            }
            break;
        case QEvent::KeyPress:
            if (m_bFullScreen) {
                if (static_cast<QKeyEvent *>(pEvent)->key() == Qt::Key_Escape) {
                    ShowInGrid(pWnd);
                    m_bFullScreen = false;
                }
                // After Escape the flag is already false, and this call returns without sending
                // anything.
                KeyboardPrzCtrl(pObj, pEvent);
            }
            break;
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            KeyboardPrzCtrl(pObj, pEvent);
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
            // Drag enter and move events derive from QDropEvent in Qt 5, which makes the cast
            // valid for both.
            AcceptDrag(pObj, static_cast<QDropEvent *>(pEvent));
            break;
        case QEvent::Drop:
            DropOnWnd(pWnd, static_cast<QDropEvent *>(pEvent));
            break;
        default:
            break;
        }
    } else if (pEvent->type() == QEvent::Move && pObj->isWidgetType() && static_cast<QWidget *>(pObj)->isWindow() &&
               m_pPipWndPane->isVisible()) {
        RelayoutPipPane();
    }
    return QWidget::eventFilter(pObj, pEvent);
}

bool CPreviewPlayPane::AcceptDrag(QObject *pObj, QDropEvent *pEvent)
{
    // Another program's drop is not ours to trust: only drags this program
    // started are taken.
    QObject *pSource = pEvent->source();
    // source() is null for a drag that began in another program.
    if (pSource == nullptr || !pSource->isWidgetType() || pEvent->mimeData() == nullptr ||
        !pEvent->mimeData()->hasFormat(g_szDragChnMime)) {
        pEvent->ignore();
        return false;
    }
    // The window is being dragged over itself; the swap code later finds both grids equal and does
    // nothing.
    if (pSource == pObj) {
        pEvent->setDropAction(Qt::MoveAction);
        pEvent->accept();
    } else {
        pEvent->acceptProposedAction();
    }
    return true;
}

void CPreviewPlayPane::DropOnWnd(CPreviewPlayWnd *pWnd, QDropEvent *pEvent)
{
    // Accepts the drop by the same test as the drag before it, so that a refused drop changes
    // nothing.
    if (!AcceptDrag(pWnd, pEvent)) {
        SCENARA_LOG(4, "drop ignored, source=%p\n", static_cast<void *>(pEvent->source()));
        return;
    }
    const TDragChnInfo tInfo = DragChnInfoFromBytes(pEvent->mimeData()->data(g_szDragChnMime));
    int nTarget = pWnd->m_nGridId;
    if (m_pPipWndPane->isVisible()) {
        const QRect rcPip(m_pPipWndPane->mapToGlobal(QPoint(0, 0)), m_pPipWndPane->size());
        // The floating pane lies over the big picture, and the event may name the window beneath
        // it. If the pointer is inside the pane on screen, the drop is meant for the small
        // picture.
        if (rcPip.contains(pWnd->mapToGlobal(pEvent->pos()))) {
            nTarget = m_nPipGridId;
        }
    }
    SCENARA_LOG(4,
                "nCurGridId=%d, tDragChnInfo.bSwapGrid=%d,tDragChnInfo.nChnId=%d,tDragChnInfo.nGridId=%d,"
                "tDragChnInfo.nBitstreamId=%d\n",
                nTarget, tInfo.bSwapGrid, tInfo.nChnId, tInfo.nGridId, tInfo.nBitstreamId);
    if (tInfo.bSwapGrid) {
        const int nCount = m_listPlayWnd.size();
        // A swap needs two existing windows; unlike a bind it creates none.
        if (tInfo.nGridId < 0 || tInfo.nGridId >= nCount || nTarget < 0 || nTarget >= nCount) {
            return;
        }
        if (tInfo.nGridId == nTarget) {
            SCENARA_LOG(4, "The same grid does not need to be exchanged");
            return;
        }
        const int nFrom = tInfo.nGridId;
        // Grid numbers are copied because the event is gone when the timer fires. With this pane
        // as the timer's context, the call is dropped if the pane is deleted first.
        QTimer::singleShot(kDropDelayMs, this, [this, nFrom, nTarget]() { SwapGrid(nFrom, nTarget); });
        return;
    }
    // The grid overload of OnBind does not save, so the save is added here.
    QTimer::singleShot(kDropDelayMs, this, [this, tInfo, nTarget]() {
        OnBind(nTarget, tInfo.nChnId, tInfo.nBitstreamId);
        WriteIniPreviewInfo(3);
    });
}

void CPreviewPlayPane::SwapGrid(int nGridId, int nTarget)
{
    // a reset within the delay may have taken the windows
    const int nCount = m_listPlayWnd.size();
    if (nGridId < 0 || nGridId >= nCount || nTarget < 0 || nTarget >= nCount || nGridId == nTarget) {
        return;
    }
    // Exchanging list entries and renumbering both keeps index and grid id equal. After swapping 1
    // and 3, the window that was at 1 carries grid id 3, and its channel and stream go with it.
    m_listPlayWnd.swapItemsAt(nGridId, nTarget);
    m_listPlayWnd.at(nGridId)->SetGridId(nGridId);
    m_listPlayWnd.at(nTarget)->SetGridId(nTarget);
    // Sound follows the place, not the window: whatever now stands at nGridId is heard, and the
    // window moved to nTarget is silent.
    m_listPlayWnd.at(nTarget)->SetMute(true);
    m_listPlayWnd.at(nGridId)->SetMute(false);
    Relayout();
    QTimer::singleShot(kSwapSaveDelayMs, this, [this]() { WriteIniPreviewInfo(3); });
}

// Sends camera movement for the selected window's channel. Nothing is sent unless a single window
// is in full screen, the device is of the PTZ class, a channel is bound and the user has the PTZ
// right for it.
void CPreviewPlayPane::KeyboardPrzCtrl(QObject *pObj, QEvent *pEvent)
{
    if (pObj == nullptr || pEvent == nullptr || !m_bFullScreen) {
        return;
    }
    if (CDataMgr::GetInstance()->GetDevCap().eDevClass != NET_DEVCLASS_PTZ) {
        return;
    }
    TNetPtzCmd tCmd;
    memset(&tCmd, 0, sizeof(tCmd));
    tCmd.nChnId = GetSelChnId();
    if (tCmd.nChnId < 1) {
        return;
    }
    switch (pEvent->type()) {
    case QEvent::Wheel: {
        // Wheel forward zooms in; a delta of 0, as from sideways scrolling, counts as backward.
        tCmd.eCmdType =
            static_cast<QWheelEvent *>(pEvent)->angleDelta().y() > 0 ? NET_PTZCMD_ZOOM_TELE : NET_PTZCMD_ZOOM_WIDE;
        tCmd.nIspSpeed = kKeyPtzSpeed;
        if (!HasKeyboardPtzRight(tCmd.nChnId)) {
            return;
        }
        SendKeyboardPtz(tCmd);
        // The stop comes from a timer, not from a wait that runs events here:
        // an event handled in such a wait could delete the window this wheel
        // event is still being delivered to.
        TNetPtzCmd tStop;
        memset(&tStop, 0, sizeof(tStop));
        tStop.nChnId = tCmd.nChnId;
        tStop.eCmdType = NET_PTZCMD_ZOOM_STOP;
        // The application is the context here, not this pane, so the stop is sent even if the pane
        // is deleted within the 300 ms; otherwise the zoom would go on. The command is copied for
        // the same reason.
        QTimer::singleShot(kZoomStepMs, QCoreApplication::instance(), [tStop]() { SendKeyboardPtz(tStop); });
        break;
    }
    case QEvent::KeyPress: {
        auto *pKey = static_cast<QKeyEvent *>(pEvent);
        // A held key repeats its press events; one move is enough, as it lasts until the stop on
        // release.
        if (pKey->isAutoRepeat()) {
            return;
        }
        tCmd.eCmdType = ArrowPtzCmd(pKey->key(), &tCmd);
        if (tCmd.eCmdType == 0 || !HasKeyboardPtzRight(tCmd.nChnId)) {
            return;
        }
        SendKeyboardPtz(tCmd);
        break;
    }
    case QEvent::KeyRelease: {
        auto *pKey = static_cast<QKeyEvent *>(pEvent);
        TNetPtzCmd tIgnored;
        memset(&tIgnored, 0, sizeof(tIgnored));
        // A held key repeats release events as well, and those must not stop the movement. The
        // arrow lookup is used only to recognise the key, and its speed goes into a scratch
        // command.
        if (pKey->isAutoRepeat() || ArrowPtzCmd(pKey->key(), &tIgnored) == 0 || !HasKeyboardPtzRight(tCmd.nChnId)) {
            return;
        }
        tCmd.eCmdType = NET_PTZCMD_MOVE_STOP;
        SendKeyboardPtz(tCmd);
        break;
    }
    default:
        break;
    }
}

void CPreviewPlayPane::FollowTopLevel(QWidget *pTop)
{
    // The floating pane is left out because placing it causes a move event, which would ask for
    // another placing.
    if (pTop != nullptr && pTop != this && pTop != m_pPipWndPane) {
        // installing again only moves the filter to the front
        pTop->installEventFilter(this);
    }
}

void CPreviewPlayPane::showEvent(QShowEvent *pEvent)
{
    QWidget::showEvent(pEvent);
    // The pane may have been put into another top-level window since it was last shown.
    FollowTopLevel(window());
}

void CPreviewPlayPane::ShowFullScreenOnPageScreen(QWidget *pWidget)
{
    // Read before the flags change, as that is the step that can give the widget a new native
    // window.
    const WId tOld = NativeId(pWidget);
    pWidget->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    CPreview *pPage = CDataMgr::GetInstance()->m_pPreview;
    QScreen *pScreen = pPage != nullptr ? pPage->screen() : screen();
    if (pScreen != nullptr) {
        // Set before showing, so that full screen opens on the monitor where the live view page
        // is.
        pWidget->setGeometry(pScreen->geometry());
    }
    // Changing window flags hides the widget, so it has to be shown again.
    pWidget->showFullScreen();
    RestartOnNewWindowId(pWidget, tOld);
}

// The reverse of ShowFullScreenOnPageScreen, for a play window or for the pane itself. It leaves
// m_bFullScreen alone; callers that had set it clear it.
void CPreviewPlayPane::ShowInGrid(QWidget *pWidget)
{
    const WId tOld = NativeId(pWidget);
    pWidget->setWindowFlags(Qt::SubWindow);
    pWidget->showNormal();
    RestartOnNewWindowId(pWidget, tOld);
}

// In the single layout the play window itself is enlarged, and m_bFullScreen allows the double
// click, Escape and PTZ handling of eventFilter. In other layouts the whole pane is enlarged with
// the flag still false, and keyPressEvent handles Escape.
void CPreviewPlayPane::OnFullScreen()
{
    if (m_eFrameStyle == FRAMESTYLE_1) {
        CPreviewPlayWnd *pSel = GetWnd(GetSelIndex());
        ShowFullScreenOnPageScreen(pSel);
        m_bFullScreen = true;
        m_tFullScreenTime.start();
        update();
        return;
    }
    ShowFullScreenOnPageScreen(this);
}

void CPreviewPlayPane::keyPressEvent(QKeyEvent *pEvent)
{
    if (pEvent->key() == Qt::Key_Escape && isFullScreen()) {
        ShowInGrid(this);
        return;
    }
    QWidget::keyPressEvent(pEvent);
}

// Has no effect in other layouts, where the floating pane holds no window.
void CPreviewPlayPane::ShowPipPane()
{
    if (m_eFrameStyle != FRAMESTYLE_1_PIP) {
        return;
    }
    m_pPipWndPane->show();
    RelayoutPipPane();
}

void CPreviewPlayPane::HidePipPane()
{
    m_pPipWndPane->hide();
}

void CPreviewPlayPane::RelayoutPipPane()
{
    // Waits so that the main window's new place and size have settled. Repeated calls each start a
    // timer, and a later placing simply computes the same position again.
    QTimer::singleShot(kPipPlaceMs, this, &CPreviewPlayPane::PlacePipPane);
}

void CPreviewPlayPane::PlacePipPane()
{
    // The pane may have been hidden during the delay.
    if (!m_pPipWndPane->isVisible()) {
        return;
    }
    SCENARA_LOG(5, "start\n");
    const int nW = width();
    const int nH = height();
    // A third of each side, in the lower right corner with a 2 pixel gap. A 900 x 600 pane at
    // screen position (100, 50) gives a 300 x 200 picture at (698, 448).
    m_pPipWndPane->setFixedSize(nW / 3, nH / 3);
    const QPoint tTopLeft = mapToGlobal(QPoint(0, 0));
    m_pPipWndPane->move(tTopLeft.x() + nW - nW / 3 - 2, tTopLeft.y() + nH - nH / 3 - 2);
    SCENARA_LOG(5, "end\n");
}

void CPreviewPlayPane::paintEvent(QPaintEvent *pEvent)
{
    (void)pEvent;
    QPainter tPainter(this);
    tPainter.setPen(Qt::NoPen);
    tPainter.setBrush(Qt::black);
    tPainter.drawRect(rect());
    const bool bPip = m_pPipWndPane->isVisible();
    // a style sheet set again would only restyle the pane for nothing
    auto SetPipStyle = [this](const char *szStyle) {
        if (m_pPipWndPane->styleSheet() != szStyle) {
            m_pPipWndPane->setStyleSheet(szStyle);
        }
    };
    // Place 1 is the small picture; its frame comes from the pane's style sheet, since painting
    // here would lie beneath that separate window.
    if (bPip && m_nSelIndex == 1) {
        SetPipStyle(kPipStyleSel);
        return;
    }
    CPreviewPlayWnd *pSel = SelWnd();
    // Leaves out a window that is a child of the floating pane, because its geometry is relative
    // to that pane.
    if (pSel != nullptr && pSel->parentWidget() == this && pSel->isVisible()) {
        QRect rc = pSel->frameGeometry();
        // The frame must lie just outside the window, in the 2 pixel gap, or the video would cover
        // it. For a window over x 2 to 101, the left line falls on x 1, and drawRect(), which
        // reaches one pixel past the rectangle, puts the right line on 102.
        rc.setTop(rc.top() - 1);
        rc.setLeft(rc.left() - 1);
        tPainter.setPen(QColor(61, 119, 218));
        tPainter.setBrush(Qt::NoBrush);
        tPainter.drawRect(rc);
    }
    if (bPip) {
        SetPipStyle(kPipStyleNone);
    }
}

void CPreviewPlayPane::resizeEvent(QResizeEvent *pEvent)
{
    QWidget::resizeEvent(pEvent);
    RelayoutPipPane();
}

void CPreviewPlayPane::OnInitUi()
{
    // The channel count can differ after a login, and SetFrameStyle derives the number of pages
    // from it, so it is read first.
    m_nChnNum = CDataMgr::GetInstance()->GetDevCap().nChnNum;
    SetFrameStyle(m_eFrameStyle);
    QTimer::singleShot(kAutoPlayMs, this, &CPreviewPlayPane::OnAutoPlay);
}

void CPreviewPlayPane::OnAutoPlay()
{
    CLocalCfgDataMgr *pCfg = CLocalCfgDataMgr::GetInstance();
    if (!CDataMgr::GetInstance()->IsLogin() || IsCameraDevClass() || !pCfg->IsRestoreLastPreview()) {
        return;
    }
    QString strGroup;
    if (!PreviewIniGroup(&strGroup)) {
        return;
    }
    QString strCurPage;
    QString strFrameStyle;
    QString strBindInfo;
    // All three values are needed; if one is absent, the current layout is left as it is.
    if (!pCfg->GetGroupValue(strGroup, "curpage", strCurPage) ||
        !pCfg->GetGroupValue(strGroup, "framestyle", strFrameStyle) ||
        !pCfg->GetGroupValue(strGroup, "bindinfo", strBindInfo)) {
        return;
    }
    // Must come before the page: it computes the page count used as the limit below, and it also
    // sets the page to 1.
    SetFrameStyle(static_cast<EFrameStyle>(strFrameStyle.toInt()));
    // the file is the user's to edit: a page or grid outside the layout would
    // make windows without end
    m_nCurPage = qBound(1, strCurPage.toInt(), qMax(1, m_nTotalPage));
    Relayout();
    // 10 channels in four windows allow grids 0 to 11; with no pages, the one visible page is
    // still allowed.
    const int nGridLimit = qMax(m_nWndNum * m_nTotalPage, m_nWndNum);
    // Pieces have the form grid-channel-stream: "0-1-1|5-7-2" puts channel 1 in grid 0 and channel
    // 7 in grid 5. A negative grid splits into an empty first part, fails the number test and is
    // skipped.
    for (const QString &strPiece : strBindInfo.split("|")) {
        const QStringList listPart = strPiece.split("-");
        if (listPart.size() < 3) {
            continue;
        }
        bool bGrid = false;
        bool bChn = false;
        bool bStream = false;
        const int nGrid = listPart.at(0).toInt(&bGrid);
        const int nChn = listPart.at(1).toInt(&bChn);
        const int nStream = listPart.at(2).toInt(&bStream);
        if (!bGrid || !bChn || !bStream || nGrid < 0 || nGrid >= nGridLimit) {
            SCENARA_LOG(4, "bindinfo piece %s skipped\n", strPiece.toLatin1().constData());
            continue;
        }
        OnBind(nGrid, nChn, nStream);
    }
    emit SignalBindStateChange();
}

// Returns to an unbound start, as between two logins. Windows are unbound before they are deleted,
// and pointers to them taken earlier are invalid afterwards.
void CPreviewPlayPane::Reset()
{
    for (CPreviewPlayWnd *pWnd : m_listPlayWnd) {
        pWnd->Unbind();
    }
    qDeleteAll(m_listPlayWnd);
    m_listPlayWnd.clear();
    if (isFullScreen()) {
        ShowInGrid(this);
    }
    m_nCurPage = 1;
    // Makes new, empty windows for page 1 straight away, so the pane has its full set even if the
    // style is already right and the method ends below.
    Relayout();
    const EFrameStyle eStart = IsCameraDevClass() ? FRAMESTYLE_1 : FRAMESTYLE_4;
    if (m_eFrameStyle == eStart) {
        return;
    }
    m_eLastFrameStyle = m_eFrameStyle;
    m_eFrameStyle = eStart;
    m_nWndNum = FrameStyleWndNum(eStart);
    m_nTotalPage = m_nChnNum > 0 ? (m_nChnNum + m_nWndNum - 1) / m_nWndNum : 0;
    m_nCurPage = 1;
    m_nLastSelGrid = GetSelIndex();
    m_nSelIndex = 0;
    QTimer::singleShot(kSelDelayMs, this, &CPreviewPlayPane::OnSelGridChange);
    Relayout();
}

// Names the settings group after the device's address, so each address has its own saved preview.
// False only when an IPv6 address cannot be turned into text.
bool CPreviewPlayPane::PreviewIniGroup(QString *pstrGroup)
{
    TNetLoginInfo tLogin;
    memset(&tLogin, 0, sizeof(tLogin));
    CDataMgr::GetInstance()->GetLoginInfo(&tLogin);
    // Only the address is needed from here on, so the password in this local copy is overwritten.
    memset(tLogin.szPassword, 0, sizeof(tLogin.szPassword));
    if (tLogin.eIpVersion != 0) {
        // Longer than the longest IPv6 text, which takes 46 bytes with its terminator.
        char szIp[64] = {0};
        if (inet_ntop_ex(ADDR_FAMILY_IPV6, tLogin.abyIPv6, szIp, sizeof(szIp)) == nullptr) {
            SCENARA_LOG(2, "inet_ntop_ex AF_INET6 fail!");
            return false;
        }
        *pstrGroup = QString("AutoPlay_%1").arg(QString::fromLatin1(szIp));
    } else {
        std::string strIp;
        IpV4ToString(strIp, tLogin.dwIPv4);
        *pstrGroup = QString("AutoPlay_%1").arg(QString::fromLatin1(strIp.c_str()));
    }
    return true;
}

// eType picks what is saved: 0 the page, 1 the layout, 2 the bindings, and other values, such as
// the 3 used after a bind, all three.
void CPreviewPlayPane::WriteIniPreviewInfo(int eType)
{
    CLocalCfgDataMgr *pCfg = CLocalCfgDataMgr::GetInstance();
    if (!pCfg->IsRestoreLastPreview() || IsCameraDevClass()) {
        return;
    }
    QString strGroup;
    if (!PreviewIniGroup(&strGroup)) {
        return;
    }
    const bool bAll = eType != 0 && eType != 1 && eType != 2;
    if (eType == 0 || bAll) {
        pCfg->SetGroupValue(strGroup, "curpage", QString::number(m_nCurPage));
    }
    if (eType == 1 || bAll) {
        pCfg->SetGroupValue(strGroup, "framestyle", QString::number(m_eFrameStyle));
    }
    if (eType == 2 || bAll) {
        QStringList listBind;
        for (const CPreviewPlayWnd *pWnd : m_listPlayWnd) {
            // Windows without a channel are left out, so a grid missing from the saved text is one
            // that was empty.
            if (pWnd->m_nGridId >= 0 && pWnd->m_nChnId > 0) {
                listBind << QString("%1-%2-%3").arg(pWnd->m_nGridId).arg(pWnd->m_nChnId).arg(pWnd->m_nBitstreamId);
            }
        }
        pCfg->SetGroupValue(strGroup, "bindinfo", listBind.join("|"));
    }
}

void CPreviewPlayPane::PrintInfo()
{
    // the windows belong to the GUI thread; the console asks from its own
    if (QThread::currentThread() != thread()) {
        // Waits until the GUI thread has printed. The thread test above is essential: a blocking
        // call to the caller's own thread would deadlock.
        QMetaObject::invokeMethod(this, [this]() { PrintInfo(); }, Qt::BlockingQueuedConnection);
        return;
    }
    SCENARA_LOG(2, "\n\n");
    for (CPreviewPlayWnd *pWnd : m_listPlayWnd) {
        SCENARA_LOG(2,
                    "grid:%d chnid:%d, bitstreamId:%d, volume:%d, audiotype:%d, playing:%d, pause:%d, record:%d, "
                    "digitalzoom:%d, reconnectcount=%u\n",
                    pWnd->m_nGridId, pWnd->m_nChnId, pWnd->m_nBitstreamId, pWnd->m_nVolume, pWnd->m_eAudioType,
                    pWnd->m_bPlaying, pWnd->m_bPause, pWnd->IsLocalRecording(), pWnd->IsDigitalZoom(),
                    pWnd->m_dwReconnectCount);
    }
    if (m_pCheckDecTimer != nullptr) {
        SCENARA_LOG(2, "checkdecinfo timer is Active:%d, interval:%d\n", m_pCheckDecTimer->isActive(),
                    m_pCheckDecTimer->interval());
    } else {
        SCENARA_LOG(2, "checkdecinfo timer is null");
    }
    SCENARA_LOG(2, "\n\n");
}

// 0 if no window has the channel; windows on other pages are found too.
int CPreviewPlayPane::GetChnBitstreamId(int nChnId)
{
    CPreviewPlayWnd *pWnd = ChnWnd(nChnId);
    return pWnd != nullptr ? pWnd->m_nBitstreamId : 0;
}

bool CPreviewPlayPane::IsChnBindValid(int nChnId)
{
    CPreviewPlayWnd *pWnd = ChnWnd(nChnId);
    return pWnd != nullptr && pWnd->IsBindValid();
}

bool CPreviewPlayPane::IsChnRecording(int nChnId)
{
    CPreviewPlayWnd *pWnd = ChnWnd(nChnId);
    return pWnd != nullptr && pWnd->IsLocalRecording();
}

// 0 without a window, which callers such as KeyboardPrzCtrl read as no channel.
int CPreviewPlayPane::GetSelChnId()
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr ? pWnd->m_nChnId : 0;
}

int CPreviewPlayPane::GetSelBitstreamId()
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr ? pWnd->m_nBitstreamId : 0;
}

int CPreviewPlayPane::GetSelAudioNum()
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr ? pWnd->m_nAudioNum : 0;
}

int CPreviewPlayPane::GetSelAudioType()
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr ? pWnd->m_eAudioType : 0;
}

int CPreviewPlayPane::GetSelVolume()
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr ? pWnd->m_nVolume : 0;
}

bool CPreviewPlayPane::IsSelPlaying()
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr && pWnd->m_bPlaying;
}

bool CPreviewPlayPane::IsSelPause()
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr && pWnd->m_bPause;
}

bool CPreviewPlayPane::IsSelCalling()
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr && pWnd->IsCalling();
}

bool CPreviewPlayPane::IsSelDigitalZoom()
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr && pWnd->IsDigitalZoom();
}

bool CPreviewPlayPane::IsSelPtz()
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr && pWnd->IsPtz();
}

bool CPreviewPlayPane::IsSelLocalRecording()
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr && pWnd->IsLocalRecording();
}

// pStat goes to the window untouched, and is not filled here when there is no selected window.
bool CPreviewPlayPane::GetSelDecStatisticsEx(void *pStat)
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr && pWnd->GetDecStatisticsEx(pStat);
}

// As in the other forwarding methods, false means either that there is no selected window or that
// the window itself refused.
bool CPreviewPlayPane::Pause()
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr && pWnd->Pause();
}

bool CPreviewPlayPane::Resume()
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr && pWnd->Resume();
}

bool CPreviewPlayPane::SnapPic()
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr && pWnd->SnapPic();
}

bool CPreviewPlayPane::SetAudioListen(int eAudioType)
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr && pWnd->SetAudioListen(eAudioType);
}

bool CPreviewPlayPane::SetVolume(int nVolume)
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr && pWnd->SetVolume(nVolume);
}

bool CPreviewPlayPane::StartLocalRec()
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr && pWnd->StartLocalRec();
}

// One call at a time for the whole pane: a call in another window, even on a page out of view,
// gives -1. The selected window is created if it does not exist yet.
int CPreviewPlayPane::StartCall()
{
    for (CPreviewPlayWnd *pWnd : m_listPlayWnd) {
        if (pWnd->IsCalling()) {
            return -1;
        }
    }
    CPreviewPlayWnd *pWnd = GetWnd(GetSelIndex());
    return pWnd != nullptr ? pWnd->StartCall() : -1;
}

bool CPreviewPlayPane::StopLocalRec()
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr && pWnd->StopLocalRec();
}

// Ends a call in the selected window only. Without a window it returns 0, not the -1 of the zoom
// and PTZ methods, as there is no call to stop.
int CPreviewPlayPane::StopCall()
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr ? pWnd->StopCall() : 0;
}

// -1 stands for no selected window; other results are the window's own.
int CPreviewPlayPane::StartDigitalZoom()
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr ? pWnd->StartDigitalZoom() : -1;
}

int CPreviewPlayPane::StopDigitalZoom()
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr ? pWnd->StopDigitalZoom() : -1;
}

int CPreviewPlayPane::StartPtz()
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr ? pWnd->StartPtz() : -1;
}

int CPreviewPlayPane::StopPtz()
{
    CPreviewPlayWnd *pWnd = SelWnd();
    return pWnd != nullptr ? pWnd->StopPtz() : -1;
}
