/*
 * Keeps one list widget per channel group across reloads and files these lists into a collapse
 * pane again on each reload. OnUpdateChnGroupList does the work: login, binding and play-state
 * signals call it directly, while channel changes go through a flag and a timer. Each pass
 * detaches the lists, fetches the groups and adds the named ones back, reusing rows by position.
 * m_mapGroup keeps lists and expand states between passes, and nothing is fetched while m_bShown
 * is false.
 */
#include "chnchngroupdlg.h"

#include <string.h>

#include <memory>

#include <QListWidget>
#include <QMutexLocker>
#include <QTimer>
#include <QVBoxLayout>

#include "chnlistitem.h"
#include "collapsepane.h"
#include "datamgr.h"
#include "netsdkchn.h"
#include "previewplaypane.h"

namespace {

const int kGroupRowHeight = 35;
const int kGroupReloadMs = 2000;

// The group's row widget, made on first use.
CChnListItem *GroupRowItem(QListWidget *pList, QListWidgetItem *pItem)
{
    // Null until a reload has set a row widget on the item; callers must check.
    return qobject_cast<CChnListItem *>(pList->itemWidget(pItem));
}

}  // namespace

CChnChnGroupDlg::CChnChnGroupDlg(QWidget *pParent) : QWidget(pParent)
{
    setAttribute(Qt::WA_StyledBackground);
    setProperty("form", "leftpane");
    m_pCollapsePane = new CCollapsePane(this);
    m_pCollapsePane->setObjectName("chngroupcollapsepane");
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setSpacing(0);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pCollapsePane);

    m_pTimerUpdate = new QTimer(this);
    m_pTimerUpdate->setInterval(kGroupReloadMs);

    CDataMgr *pMgr = CDataMgr::GetInstance();
    connect(pMgr, SIGNAL(SignalChnListChange(QString)), this, SLOT(OnChnListChange(QString)));
    connect(pMgr, SIGNAL(SignalLoginFinish()), this, SLOT(OnInitUi()));
    // Connected only if the preview pane exists by now, so it has to be created before this tab
    // for the groups to follow its signals.
    if (pMgr->m_pPreviewPlayPane != nullptr) {
        connect(pMgr->m_pPreviewPlayPane, SIGNAL(SignalBindStateChange()), this, SLOT(OnUpdateChnGroupList()));
        connect(pMgr->m_pPreviewPlayPane, SIGNAL(SignalSelPlayStateChange(int, bool)), this,
                SLOT(OnUpdateChnGroupList()));
    }
    connect(m_pCollapsePane, SIGNAL(SignalItemStateChange(QVariant, bool)), this,
            SLOT(OnItemStateChange(QVariant, bool)));
    connect(m_pTimerUpdate, SIGNAL(timeout()), this, SLOT(OnTimerUpdateTimeout()));
}

CChnChnGroupDlg::~CChnChnGroupDlg()
{
    // Detached first, so that the lists are deleted through the map and not as children of the
    // pane.
    ReleaseGroupLists();
    for (const TGroupState &tState : qAsConst(m_mapGroup)) {
        tState.pList->deleteLater();
    }
}

void CChnChnGroupDlg::ReleaseGroupLists()
{
    m_pCollapsePane->Clear();
    // The pane's layout adopted the lists; they are ours, and a group the
    // recorder dropped must not stay drawn where it was.
    for (const TGroupState &tState : qAsConst(m_mapGroup)) {
        // Qt treats a widget without a parent as a window of its own, so the list enters that
        // state hidden. It stays in the map for a later reload to file again.
        tState.pList->hide();
        tState.pList->setParent(nullptr);
    }
}

// For an unknown id, value() returns a default state, so the list is null, and adds nothing to the
// map.
QListWidget *CChnChnGroupDlg::GroupList(int nGroupId) const
{
    return m_mapGroup.value(nGroupId).pList;
}

bool CChnChnGroupDlg::IsGroupExpanded(int nGroupId) const
{
    return m_mapGroup.value(nGroupId).bExpand;
}

QListWidget *CChnChnGroupDlg::NewGroupList()
{
    auto *pList = new QListWidget;
    pList->setObjectName("chngrouplist");
    pList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(pList, SIGNAL(itemDoubleClicked(QListWidgetItem *)), this, SLOT(OnItemDoubleClicked(QListWidgetItem *)));
    return pList;
}

void CChnChnGroupDlg::ShowGroups()
{
    m_bShown = true;
    OnUpdateChnGroupList();
}

void CChnChnGroupDlg::HideGroups()
{
    m_bShown = false;
    // Lists and expand states survive hiding. Cleared rows have channel id 0, which makes them
    // ignore the preview pane's signals until a reload gives them a channel again.
    for (const TGroupState &tState : qAsConst(m_mapGroup)) {
        for (int i = 0; i < tState.pList->count(); i++) {
            QListWidgetItem *pItem = tState.pList->item(i);
            pItem->setHidden(true);
            if (CChnListItem *pRow = GroupRowItem(tState.pList, pItem)) {
                pRow->Clear();
            }
        }
    }
}

void CChnChnGroupDlg::OnInitUi()
{
    OnUpdateChnGroupList();
}

void CChnChnGroupDlg::OnUpdateChnGroupList()
{
    // Taken before the sections are cleared and put back once they are rebuilt, so a reload does
    // not make the operator's view jump.
    const int nScrollPos = m_pCollapsePane->GetScrollPos();
    ReleaseGroupLists();
    // A hidden tab ends up with an empty pane and costs no request to the recorder.
    if (!m_bShown) {
        return;
    }
    CDataMgr *pMgr = CDataMgr::GetInstance();
    // 18 KB: too large for the stack of a slot
    std::unique_ptr<TNetChnGroupList> ptList(new TNetChnGroupList);
    memset(ptList.get(), 0, sizeof(TNetChnGroupList));
    // Zero means success. On failure the sections stay cleared until the next reload.
    if (NET_GetChnGroupList(pMgr->GetLoginHandle(), 1, NET_MAX_CHN_GROUP_NUM, ptList.get()) == 0) {
        // The reported counts are capped at the array sizes, here and for the channels below, so
        // that a larger number cannot lead past the arrays.
        const int nGroups = qMin<int>(ptList->wGroupNum, NET_MAX_CHN_GROUP_NUM);
        for (int g = 0; g < nGroups; g++) {
            TNetChnGroup &tGroup = ptList->atGroup[g];
            tGroup.szGroupAlias[sizeof(tGroup.szGroupAlias) - 1] = '\0';
            if (tGroup.szGroupAlias[0] == '\0') {
                continue;
            }
            auto it = m_mapGroup.find(tGroup.nGroupId);
            if (it == m_mapGroup.end()) {
                TGroupState tState;
                tState.pList = NewGroupList();
                it = m_mapGroup.insert(tGroup.nGroupId, tState);
            } else {
                // Rows are reused by position, so all are hidden first: a group that shrinks from
                // five channels to three would otherwise keep showing its last two.
                for (int i = 0; i < it->pList->count(); i++) {
                    it->pList->item(i)->setHidden(true);
                }
            }
            QListWidget *pList = it->pList;
            const int nIndex =
                m_pCollapsePane->AddItem(QString::fromUtf8(tGroup.szGroupAlias), pList, QVariant(tGroup.nGroupId));
            // The pane was cleared, so the section is new and takes its expand state from the map,
            // where OnItemStateChange recorded it.
            m_pCollapsePane->SetItemState(nIndex, it->bExpand);

            const int nChns = qMin<int>(tGroup.wChnNum, NET_MAX_GROUP_CHN_NUM);
            // k counts filled rows while c walks the ids, and k advances only for a channel that
            // is shown. Ids 4, 0, 7 with both channels known fill rows 0 and 1, without a gap, and
            // make the list 70 pixels high.
            int k = 0;
            for (int c = 0; c < nChns; c++) {
                const int nChnId = tGroup.anChnId[c];
                if (nChnId < 1) {
                    continue;
                }
                QListWidgetItem *pItem = pList->item(k);
                if (pItem == nullptr) {
                    pItem = new QListWidgetItem;
                    pItem->setSizeHint(QSize(10, kGroupRowHeight));
                    pList->addItem(pItem);
                    pItem->setHidden(true);
                }
                CChnListItem *pRow = GroupRowItem(pList, pItem);
                TNetNvrChnInfo tInfo;
                memset(&tInfo, 0, sizeof(tInfo));
                if (pMgr->GetChnInfo(nChnId, &tInfo) && tInfo.bNoStateInfo == 0) {
                    if (pRow == nullptr) {
                        // Created and connected once per row; later passes reuse the widget, so
                        // its signal is not connected a second time.
                        pRow = new CChnListItem;
                        connect(pRow, SIGNAL(SignalChnBitstreamChange(int, int)), this,
                                SLOT(OnChnBitstreamChange(int, int)));
                        pList->setItemWidget(pItem, pRow);
                    }
                    pRow->SetChnId(nChnId);
                    pItem->setHidden(false);
                    // Lets OnItemDoubleClicked find the list, and through it the row widget, from
                    // the item alone.
                    pItem->setData(Qt::UserRole, tGroup.nGroupId);
                    k++;
                } else {
                    // The row at k may still show an earlier channel. It is blanked, and the next
                    // usable channel of the group takes the same row.
                    if (pRow != nullptr) {
                        pRow->Clear();
                    }
                    pItem->setHidden(true);
                }
            }
            // The scroll bars are off, so the list has to be exactly as high as its visible rows.
            pList->setFixedHeight(kGroupRowHeight * k);
        }
    }
    m_pCollapsePane->SetScrollPos(nScrollPos);
}

void CChnChnGroupDlg::OnItemStateChange(QVariant varData, bool bExpand)
{
    // varData is the group id given to AddItem. An unknown id is ignored and not inserted, since
    // an entry made here would have no list.
    auto it = m_mapGroup.find(varData.toInt());
    if (it != m_mapGroup.end()) {
        it->bExpand = bExpand;
    }
}

void CChnChnGroupDlg::OnChnListChange(QString strChnId)
{
    (void)strChnId;
    QMutexLocker tLock(&m_mtxUpdate);
    m_bNeedUpdate = true;
    // A running timer is not restarted, so the reload comes about 2 seconds after the first change
    // of a burst, however many follow.
    if (!m_pTimerUpdate->isActive()) {
        m_pTimerUpdate->start();
    }
}

void CChnChnGroupDlg::OnTimerUpdateTimeout()
{
    bool bUpdate = false;
    {
        QMutexLocker tLock(&m_mtxUpdate);
        // The timer repeats by default; stopping it here makes it fire once per burst, and the
        // next change starts it again.
        m_pTimerUpdate->stop();
        bUpdate = m_bNeedUpdate;
            m_bNeedUpdate = false;
    }
    // not under the lock: the reload waits on the recorder
    if (bUpdate) {
        OnUpdateChnGroupList();
    }
}

void CChnChnGroupDlg::OnItemDoubleClicked(QListWidgetItem *item)
{
    if (item == nullptr) {
        return;
    }
    QListWidget *pList = GroupList(item->data(Qt::UserRole).toInt());
    CChnListItem *pRow = pList != nullptr ? GroupRowItem(pList, item) : nullptr;
    if (pRow == nullptr) {
        return;
    }
    TNetNvrChnInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    // A double click on an offline channel does nothing.
    if (CDataMgr::GetInstance()->GetChnInfo(pRow->GetChnId(), &tInfo) && tInfo.bOnline != 0) {
        emit SignalStartPlay(pRow->GetChnId(), pRow->GetBitstreamId());
    }
}

void CChnChnGroupDlg::OnChnBitstreamChange(int nChnId, int nBitstreamId)
{
    TNetNvrChnInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    // The row has already switched its own stream when this runs; the choice is passed on only for
    // an online channel.
    if (CDataMgr::GetInstance()->GetChnInfo(nChnId, &tInfo) && tInfo.bOnline != 0) {
        emit SignalBitstreamChange(nChnId, nBitstreamId);
    }
}

void CChnChnGroupDlg::OnSelGridChange(int nChnId, int nGridId)
{
    (void)nGridId;
    if (!m_bShown) {
        return;
    }
    for (const TGroupState &tState : qAsConst(m_mapGroup)) {
        // Staying at -1 clears the current row, so groups without the channel lose their old mark,
        // while a channel in two groups is marked in both. Hidden rows are passed over because
        // they may still hold the id of an earlier channel.
        int nRow = -1;
        for (int i = 0; i < tState.pList->count() && nRow < 0; i++) {
            QListWidgetItem *pItem = tState.pList->item(i);
            CChnListItem *pRow = GroupRowItem(tState.pList, pItem);
            if (!pItem->isHidden() && pRow != nullptr && nChnId > 0 && pRow->GetChnId() == nChnId) {
                nRow = i;
            }
        }
        tState.pList->setCurrentRow(nRow);
    }
}
