/*
 * Lets the user pick a channel and a segment count and passes the pair on through
 * SignalSegInfoChanged. A finished login fills both widgets; after that, choices in them and
 * Refresh go through EmitSegInfo, which holds the pair back until it is complete and segment
 * search is active. The flag sent along asks for a restart: a double click sets it, a new count
 * sets it if segment play is running, and a mere selection is passed on only when none is.
 */
#include "segplaybackdlg.h"

#include <string.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "clientlog.h"
#include "datamgr.h"
#include "netsdkrecord.h"
#include "playbackplaypane.h"

namespace {

// Each row keeps its channel number under this role, so the visible text can change without losing
// track of the channel.
const int kChnIdRole = 256;

// Reads the alias afresh on each call, which is how a renamed channel reaches the list. The zeroed
// structure makes an alias that was not filled in come out empty, as in "D5 ".
QString ChnText(int nChnId)
{
    TNetNvrChnInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    CDataMgr::GetInstance()->GetChnInfo(nChnId, &tInfo);
    tInfo.szChnAlias[sizeof(tInfo.szChnAlias) - 1] = '\0';
    return QString("D%1 %2").arg(nChnId).arg(QString::fromUtf8(tInfo.szChnAlias));
}

}  // namespace

CSegPlaybackDlg::CSegPlaybackDlg(QWidget *pParent) : QWidget(pParent)
{
    setAttribute(Qt::WA_StyledBackground);
    setProperty("form", "basedlg");
    m_listwidgetChnList = new QListWidget;
    m_listwidgetChnList->setObjectName("m_listwidgetChnList");
    m_listwidgetChnList->setFrameShape(QFrame::Box);
    m_labelSegNum = new QLabel(tr("切分数"));
    m_comboSegNum = new QComboBox;
    m_comboSegNum->setObjectName("m_comboSegNum");
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setSpacing(6);
    pLayout->setContentsMargins(8, 8, 8, 8);
    pLayout->addWidget(m_listwidgetChnList, 1);
    auto *pRow = new QHBoxLayout;
    pRow->addWidget(m_labelSegNum);
    pRow->addWidget(m_comboSegNum, 1);
    pLayout->addLayout(pRow);
    // Until this signal arrives, both the list and the box are empty and EmitSegInfo sends
    // nothing.
    connect(CDataMgr::GetInstance(), &CDataMgr::SignalLoginFinish, this, &CSegPlaybackDlg::OnLoginFinish);
    connect(m_listwidgetChnList, &QListWidget::itemDoubleClicked, this,
            &CSegPlaybackDlg::OnItemDoubleClickedChnList);
    connect(m_listwidgetChnList, &QListWidget::itemSelectionChanged, this,
            &CSegPlaybackDlg::OnItemSelectionChangedChnList);
    // QOverload picks the int version, because in Qt 5 this signal also exists with a QString.
    connect(m_comboSegNum, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CSegPlaybackDlg::OnCurrentIndexChangedSegNum);
}

// The order matters. The box is filled first, so that selecting the first row finds a segment
// count to send, and the list is emptied so that RefreshChnList builds it anew for this device.
void CSegPlaybackDlg::OnLoginFinish()
{
    InitCtrl();
    m_listwidgetChnList->clear();
    RefreshChnList();
}

void CSegPlaybackDlg::InitCtrl()
{
    // filling the box is no choice of the user's
    const QSignalBlocker tBlock(m_comboSegNum);
    m_comboSegNum->clear();
    TNetRecMgrCap tCap;
    memset(&tCap, 0, sizeof(tCap));
    const int nRet = NET_GetRecMgrCap(CDataMgr::GetInstance()->GetLoginHandle(), &tCap);
    if (nRet != 0) {
        // A failed query leaves the box empty; its index is then -1, and EmitSegInfo stays silent.
        tCap.nMaxSegPlayNum = 0;
    }
    SCENARA_LOG(4, "NET_GetRecMgrCap, nRet=%d, nMaxSegPlayNum=%d\n", nRet, tCap.nMaxSegPlayNum);
    // A device may allow more segments than the grid has tiles, so the smaller number wins.
    const int nMax = qMin<int>(tCap.nMaxSegPlayNum, CPlaybackPlayPane::PLAYWND_NUM);
    for (int n = 1; n <= nMax; n++) {
        m_comboSegNum->addItem(QString::number(n), n);
    }
    // Entries start at 1, so index 3 is the choice of 4 segments.
    m_comboSegNum->setCurrentIndex(3);
}

// Fills an empty list, otherwise only corrects texts that changed. Updating rows in place keeps
// the user's selection.
void CSegPlaybackDlg::RefreshChnList()
{
    if (m_listwidgetChnList->count() == 0) {
        const int nChnNum = CDataMgr::GetInstance()->GetDevCap().nChnNum;
        for (int nChnId = 1; nChnId <= nChnNum; nChnId++) {
            const QString strText = ChnText(nChnId);
            auto *pItem = new QListWidgetItem(strText);
            pItem->setToolTip(strText);
            pItem->setSizeHint(QSize(10, 35));
            pItem->setData(kChnIdRole, nChnId);
            m_listwidgetChnList->addItem(pItem);
        }
        if (m_listwidgetChnList->count() > 0) {
            // Fires itemSelectionChanged, so the first channel is announced like a user's choice.
            m_listwidgetChnList->setCurrentRow(0);
        }
        return;
    }
    for (int i = 0; i < m_listwidgetChnList->count(); i++) {
        QListWidgetItem *pItem = m_listwidgetChnList->item(i);
        const QString strText = ChnText(pItem->data(kChnIdRole).toInt());
        if (pItem->text() != strText) {
            pItem->setText(strText);
            pItem->setToolTip(strText);
        }
    }
}

void CSegPlaybackDlg::Refresh()
{
    RefreshChnList();
    EmitSegInfo(false);
}

void CSegPlaybackDlg::EmitSegInfo(bool bRestart)
{
    QListWidgetItem *pItem = m_listwidgetChnList->currentItem();
    if (PBDATAMGR->m_nSearchMode != PBSEARCH_SEGMENT || pItem == nullptr || m_comboSegNum->currentIndex() < 0) {
        return;
    }
    emit SignalSegInfoChanged(pItem->data(kChnIdRole).toInt(), m_comboSegNum->currentData().toInt(), bRestart);
}

// A pane that does not exist yet counts as not playing.
bool CSegPlaybackDlg::IsSegPlaying()
{
    CPlaybackPlayPane *pPane = CDataMgr::GetInstance()->m_pPlaybackPlayPane;
    return pPane != nullptr && pPane->IsSegPlaying();
}

void CSegPlaybackDlg::OnCurrentIndexChangedSegNum(int nIndex)
{
    (void)nIndex;
    EmitSegInfo(IsSegPlaying());
}

void CSegPlaybackDlg::OnItemDoubleClickedChnList(QListWidgetItem *pItem)
{
    (void)pItem;
    EmitSegInfo(true);
}

// While segments play, a single click must not disturb them; switching channel then takes a double
// click.
void CSegPlaybackDlg::OnItemSelectionChangedChnList()
{
    if (!IsSegPlaying()) {
        EmitSegInfo(false);
    }
}
