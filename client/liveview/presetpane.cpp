/*
 * Lists the presets or the cruise paths of the selected channel, one row widget per number, with
 * buttons that send PTZ commands. The pane creates its rows once; a refresh resets them, asks the
 * recorder and hides the rows beyond the channel's maximum, and for presets it also fills in names
 * and marks. Rows and pane share the channel callback, so a command goes to the channel selected
 * at the moment of the click. A pending refresh stays pending until a read succeeds.
 */
#include "presetpane.h"

#include <string.h>

#include <memory>

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalMapper>
#include <QVBoxLayout>

#include "clientlog.h"
#include "datamgr.h"
#include "iconfont.h"
#include "netsdkerrno.h"
#include "netsdklive.h"

namespace {

struct TPresetBtnDef {
    int nGlyph;
    int nCmd;
    const char *szTip;
};

// The order matters: entries 0 to 2 belong to presets and 3 to 4 to cruise paths, and enterEvent
// picks the buttons by these indices.
const TPresetBtnDef g_atPresetBtns[5] = {
    {ICONFONT_PresetCall, NET_PTZCMD_PRESET_LOAD, "调用"},
    {ICONFONT_PresetSave, NET_PTZCMD_PRESET_SAVE, "设置"},
    {ICONFONT_PresetDelete, NET_PTZCMD_PRESET_DEL, "删除"},
    {ICONFONT_PresetCall, NET_PTZCMD_PATHCRUISE_START, "开始"},
    {ICONFONT_CruiseStop, NET_PTZCMD_PATHCRUISE_STOP, "停止"},
};

const int kPresetRowHeight = 30;

// Brings a count from the recorder into 0 to nRows: with 8 rows, 12 gives 8 and -1 gives 0.
int PresetClampRows(int nValue, int nRows)
{
    return nValue < 0 ? 0 : (nValue > nRows ? nRows : nValue);
}

}  // namespace

CPresetItem::CPresetItem(int nType, int nNumber, TSelChnFn fnSelChn, QWidget *pParent)
    : QWidget(pParent), m_nType(nType), m_nNumber(nNumber), m_fnSelChn(std::move(fnSelChn))
{
    auto *pLayout = new QHBoxLayout(this);
    pLayout->setSpacing(0);
    pLayout->setContentsMargins(8, 0, 0, 0);
    m_pLabel = new QLabel(this);
    m_pLabel->setFixedWidth(100);
    pLayout->addWidget(m_pLabel);
    pLayout->addStretch();
    // The mapper turns a button's clicked() into its command number, so one slot serves the five
    // buttons.
    auto *pMapper = new QSignalMapper(this);
    for (int i = 0; i < 5; i++) {
        m_apBtn[i] = new QPushButton(this);
        m_apBtn[i]->setObjectName(QString("m_btnPreset%1").arg(i + 1));
        m_apBtn[i]->setFixedSize(26, 26);
        m_apBtn[i]->setToolTip(QString::fromUtf8(g_atPresetBtns[i].szTip));
        SetIconfontBtn(m_apBtn[i], g_atPresetBtns[i].nGlyph, 20);
        m_apBtn[i]->hide();
        pMapper->setMapping(m_apBtn[i], g_atPresetBtns[i].nCmd);
        connect(m_apBtn[i], SIGNAL(clicked()), pMapper, SLOT(map()));
        pLayout->addWidget(m_apBtn[i]);
    }
    connect(pMapper, SIGNAL(mapped(int)), this, SLOT(OnSignalBtnsClickedMapped(int)));
    ResetName();
}

void CPresetItem::SetName(const QString &strName)
{
    m_pLabel->setText(strName);
}

void CPresetItem::ResetName()
{
    const char *szFormat = m_nType == PRESETPANE_PRESET ? "预置位%1" : "巡航路径%1";
    m_pLabel->setText(QString::fromUtf8(szFormat).arg(m_nNumber));
}

QString CPresetItem::Name() const
{
    return m_pLabel->text();
}

void CPresetItem::SetMark(bool bSet)
{
    m_bSet = bSet;
    update();
}

void CPresetItem::OnSignalBtnsClickedMapped(int nCmd)
{
    PtzControl(nCmd);
}

// Sends one command and keeps the row's mark in step with it: a successful save sets the mark and
// a successful delete clears it. A refused or failed command is logged and leaves the mark as it
// was.
void CPresetItem::PtzControl(int nCmd)
{
    SCENARA_LOG(4, "ePtzCmd=%d\n", nCmd);
    TNetPtzCmd tCmd;
    memset(&tCmd, 0, sizeof(tCmd));
    tCmd.nChnId = m_fnSelChn ? m_fnSelChn() : 0;
    tCmd.eCmdType = nCmd;
    // Commands in this range carry a number, counted from 0 while the rows count from 1, so row 5
    // sends 4. The test relies on the preset and cruise command values lying between these two.
    if (nCmd >= NET_PTZCMD_PRESET_LOAD && nCmd <= NET_PTZCMD_PATHCRUISE_STOP) {
        tCmd.nNumber = m_nNumber - 1;
    }
    CDataMgr *pMgr = CDataMgr::GetInstance();
    // Checked on the client first, so a user without PTZ permission for the channel causes no
    // request to the recorder.
    if (!pMgr->UserChnPermCheck(tCmd.nChnId, CHNPERMTYPE_PTZ)) {
        SCENARA_LOG(2, "NET_SendPtzCmd fail, nRet=%d\n", ERR_NET_NO_POWER);
    } else {
        const int nRet = NET_SendPtzCmd(pMgr->GetLoginHandle(), tCmd);
        if (nRet != NET_OK) {
            SCENARA_LOG(2, "NET_SendPtzCmd fail, nRet=%d\n", nRet);
        } else if (nCmd == NET_PTZCMD_PRESET_SAVE) {
            m_bSet = true;
        } else if (nCmd == NET_PTZCMD_PRESET_DEL) {
            m_bSet = false;
        }
    }
    update();
}

void CPresetItem::enterEvent(QEvent *pEvent)
{
    // A row has the buttons of both types, but the mouse reveals just those of its own; leaveEvent
    // can hide all five without looking at the type.
    const int nFirst = m_nType == PRESETPANE_PRESET ? 0 : 3;
    const int nLast = m_nType == PRESETPANE_PRESET ? 2 : 4;
    for (int i = nFirst; i <= nLast; i++) {
        m_apBtn[i]->show();
    }
    QWidget::enterEvent(pEvent);
}

void CPresetItem::leaveEvent(QEvent *pEvent)
{
    for (QPushButton *pBtn : m_apBtn) {
        pBtn->hide();
    }
    QWidget::leaveEvent(pEvent);
}

void CPresetItem::paintEvent(QPaintEvent *pEvent)
{
    (void)pEvent;
    QPainter tPainter(this);
    tPainter.setPen(Qt::NoPen);
    tPainter.setBrush(m_bSet ? QColor("#D9ECFD") : QColor(Qt::transparent));
    tPainter.drawRect(rect());
}

CPresetPane::CPresetPane(int nType, TSelChnFn fnSelChn, QWidget *pParent)
    : QWidget(pParent), m_nType(nType), m_fnSelChn(std::move(fnSelChn))
{
    setFixedHeight(250);
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setSpacing(0);
    pLayout->setContentsMargins(0, 0, 0, 0);
    m_listwidget = new QListWidget(this);
    m_listwidget->setObjectName("m_listwidget");
    pLayout->addWidget(m_listwidget);
    const int nRows = nType == PRESETPANE_PRESET ? PRESET_ROW_NUM : CRUISE_ROW_NUM;
    for (int i = 0; i < nRows; i++) {
        auto *pEntry = new QListWidgetItem(m_listwidget);
        pEntry->setSizeHint(QSize(0, kPresetRowHeight));
        // Created without a parent because setItemWidget hands the widget over to the list.
        m_listwidget->setItemWidget(pEntry, new CPresetItem(nType, i + 1, m_fnSelChn));
    }
}

CPresetItem *CPresetPane::Item(int nRow) const
{
    return qobject_cast<CPresetItem *>(m_listwidget->itemWidget(m_listwidget->item(nRow)));
}

// Preset rows lose their name and mark here, while their visibility is left to FillPresets. Cruise
// rows are made visible again, because FillCruises does nothing but hide.
void CPresetPane::ClearList()
{
    const int nRows = m_listwidget->count();
    for (int i = 0; i < nRows; i++) {
        if (m_nType == PRESETPANE_PRESET) {
            CPresetItem *pItem = Item(i);
            pItem->SetMark(false);
            pItem->ResetName();
        } else {
            m_listwidget->setRowHidden(i, false);
        }
    }
    update();
}

void CPresetPane::OnUpdateUi()
{
    if (!isVisible()) {
        m_bUpdatePending = true;
        return;
    }
    // Done before the channel is checked, so with no channel selected the list falls back to
    // default names and no marks instead of keeping the last channel's.
    ClearList();
    const int nChnId = m_fnSelChn ? m_fnSelChn() : 0;
    if (nChnId < 1) {
        return;
    }
    const int nRet = m_nType == PRESETPANE_PRESET ? FillPresets(nChnId) : FillCruises(nChnId);
    if (nRet != NET_OK) {
        SCENARA_LOG(2, "NET_GetPtzPresetAll fail, nRet=%d\n", nRet);
        return;
    }
    m_bUpdatePending = false;
}

int CPresetPane::FillPresets(int nChnId)
{
    // 39 KB: too large for the stack of a GUI slot.
    auto ptList = std::make_unique<TNetPtzPresetList>();
    memset(ptList.get(), 0, sizeof(*ptList));
    const int nRet = NET_GetPtzPresetAllEx(CDataMgr::GetInstance()->GetLoginHandle(), nChnId,
                                           NET_PTZ_LANG_SIMPLIFIED_CHINESE, ptList.get());
    // ClearList has already restored the default names; showing every row completes the neutral
    // list.
    if (nRet != NET_OK) {
        for (int i = 0; i < PRESET_ROW_NUM; i++) {
            m_listwidget->setRowHidden(i, false);
        }
        return nRet;
    }
    const int nMax = PresetClampRows(ptList->nMaxNum, PRESET_ROW_NUM);
    // Rows a previous channel hid come back when this channel has them.
    for (int i = 0; i < PRESET_ROW_NUM; i++) {
        m_listwidget->setRowHidden(i, i >= nMax);
    }
    // nNum counts the entries delivered and is bounded by the array, whereas nMaxNum above decides
    // how many rows are visible.
    const int nNum = PresetClampRows(ptList->nNum, NET_MAX_PTZ_PRESET_NUM);
    for (int i = 0; i < nNum; i++) {
        const TNetPtzPreset &tPreset = ptList->atPreset[i];
        // The id, not the position in the array, selects the row: id 3 fills row index 2. Ids
        // without a row are skipped, since the item returned for them is used unchecked.
        if (tPreset.nPresetId < 1 || tPreset.nPresetId > PRESET_ROW_NUM) {
            continue;
        }
        CPresetItem *pItem = Item(tPreset.nPresetId - 1);
        pItem->SetName(QString::fromUtf8(tPreset.achName, strnlen(tPreset.achName, sizeof(tPreset.achName))));
        pItem->SetMark(tPreset.bEnable != 0);
    }
    update();
    return NET_OK;
}

int CPresetPane::FillCruises(int nChnId)
{
    TNetPathCruiseList tList;
    memset(&tList, 0, sizeof(tList));
    const int nRet = NET_GetPathCruiseAll(CDataMgr::GetInstance()->GetLoginHandle(), nChnId, &tList);
    if (nRet != NET_OK) {
        return nRet;
    }
    // Hides from the channel's maximum onwards: a maximum of 4 hides the rows from index 4. Rows
    // hidden for an earlier channel come back through ClearList, which has to run first.
    for (int i = PresetClampRows(tList.nMaxNum, CRUISE_ROW_NUM); i < CRUISE_ROW_NUM; i++) {
        m_listwidget->setRowHidden(i, true);
    }
    return NET_OK;
}

void CPresetPane::showEvent(QShowEvent *pEvent)
{
    QWidget::showEvent(pEvent);
    // Makes up for a refresh that was requested while the pane was hidden or that has not yet
    // succeeded.
    if (m_bUpdatePending) {
        OnUpdateUi();
    }
}
