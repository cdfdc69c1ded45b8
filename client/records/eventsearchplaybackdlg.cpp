#include "eventsearchplaybackdlg.h"

#include <stdio.h>
#include <string.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTableWidget>

#include "clientlog.h"
#include "custommsgbox.h"
#include "datamgr.h"
#include "playback.h"
#include "queryrecthread.h"
#include "recordmetatypes.h"

namespace {

struct TEventRow {
    uint32_t dwValue;
    const char *szText;
};

const TEventRow kMainRows[] = {
    {0x1, "全部"},
    {0x4, "移动侦测"},
    {0x2, "报警输入"},
    {0x10000000, "智能侦测"},
};

// The last six are offered only when the recorder's mask has their bit.
const TEventRow kSubRows[] = {
    {0x10000000, "全部"}, {0x100, "遮挡检测"},    {0x200, "警戒线"},     {0x1000, "区域入侵"},
    {0x40000, "区域进入"}, {0x2000, "区域离开"},   {0x4000, "物品拿取"},   {0x8000, "物品遗留"},
    {0x400, "虚焦检测"},   {0x10000, "人员聚集"},  {0x800, "场景变更"},    {0x20000, "声音异常"},
    {0x80000, "人脸检测"}, {0x100000, "重点人员"}, {0x200000, "陌生人员"}, {0x400000, "行人检测"},
    {0x800000, "防拆报警"}, {0x1000000, "智能追踪"}, {0x2000000, "人员检测"},
};
const int kFixedSubRows = 13;

void FillCombo(QComboBox *pCombo, const TEventRow *ptRow, int nCount, uint32_t dwMask, int nFixed)
{
    const QSignalBlocker tBlock(pCombo);
    pCombo->clear();
    for (int i = 0; i < nCount; i++) {
        if (i < nFixed || (dwMask & ptRow[i].dwValue) != 0) {
            pCombo->addItem(QString::fromUtf8(ptRow[i].szText), static_cast<uint>(ptRow[i].dwValue));
        }
    }
    pCombo->setCurrentIndex(0);
}

}  // namespace

CEventSearchPlaybackDlg::CEventSearchPlaybackDlg(QWidget *pParent) : CSearchPageFrame(pParent)
{
    RegisterRecordMetaTypes();
    m_pQueryRecThread = new CQueryRecThread(this, true);
    m_comboEventType = new QComboBox(m_widgetSearchParam);
    m_comboEventType->setObjectName("m_comboEventType");
    m_comboEventSubType = new QComboBox(m_widgetSearchParam);
    m_comboEventSubType->setObjectName("m_comboEventSubType");
    AddParamWidget(m_comboEventType);
    AddParamWidget(m_comboEventSubType);

    connect(m_comboEventType, SIGNAL(currentIndexChanged(int)), this, SLOT(OnComboEventTypeCurrentIndexChanged(int)));
    connect(CDataMgr::GetInstance(), SIGNAL(SignalLoginFinish()), this, SLOT(OnInitUi()));
    connect(m_btnSearch, SIGNAL(clicked()), this, SLOT(OnBtnSearchClicked()));
    connect(m_pQueryRecThread, SIGNAL(SignalIsDone()), this, SLOT(OnQueryRecThreadDone()));
    connect(m_pQueryRecThread, SIGNAL(SignalMaxNum()), this, SLOT(OnQueryRecThreadMaxNum()));
    connect(m_pQueryRecThread, SIGNAL(SignalAddChnRec(int, QVector<TNetChnRecItem>)), this,
            SLOT(OnAddChnRec(int, QVector<TNetChnRecItem>)));
    RebuildLayout();
    FillEventTypeCombo();
    UpdateSearchView();
}

CEventSearchPlaybackDlg::~CEventSearchPlaybackDlg()
{
    m_pQueryRecThread->Stop();
}

void CEventSearchPlaybackDlg::FillEventTypeCombo()
{
    FillCombo(m_comboEventType, kMainRows, 4, 0, 4);
    FillCombo(m_comboEventSubType, kSubRows, static_cast<int>(sizeof(kSubRows) / sizeof(kSubRows[0])), m_dwSmartEvent,
              kFixedSubRows);
}

void CEventSearchPlaybackDlg::Reset()
{
    m_pQueryRecThread->Stop();
    // Rows a stopped run had already queued belong to the old search.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    OnQueryRecThreadDone();
    ResetFrame();
    m_dwSmartEvent = 0;
    UpdateSearchView();
    CPlaybackPlayPane *pPane = CDataMgr::GetInstance()->m_pPlaybackPlayPane;
    if (pPane != nullptr) {
        pPane->StopAndUnbindAll();
    }
}

void CEventSearchPlaybackDlg::Activate()
{
    Reset();
    OnInitUi();
    update();
}

void CEventSearchPlaybackDlg::OnInitUi()
{
    uint32_t dwSmart = 0;
    const int nRet = NET_GetRecEventType(CDataMgr::GetInstance()->GetLoginHandle(), nullptr, &dwSmart);
    if (nRet != NET_OK) {
        SCENARA_LOG(2, "NET_GetRecEventType failed, nRet=%d\n", nRet);
    } else {
        m_dwSmartEvent = dwSmart;
    }
    const bool bCamera = IsCameraDevice();
    m_tablewidgetChnList->setVisible(!bCamera);
    m_checkboxShowAll->setVisible(!bCamera);
    FillEventTypeCombo();
    FillChnTable();
    UpdateSearchView();
    UpdateSelectState();
    RebuildLayout();
}

void CEventSearchPlaybackDlg::UpdateSearchView()
{
    m_comboEventSubType->setEnabled(m_comboEventType->currentData().toUInt() == EVENT_SMART);
    CSearchPageFrame::UpdateSearchView();
}

void CEventSearchPlaybackDlg::OnComboEventTypeCurrentIndexChanged(int nIndex)
{
    (void)nIndex;
    UpdateSearchView();
}

void CEventSearchPlaybackDlg::OnBtnSearchClicked()
{
    if (m_bResultShown) {
        m_bResultShown = false;
    } else {
        StartSearch();
    }
    UpdateSearchView();
}

void CEventSearchPlaybackDlg::StartSearch()
{
    QVector<int> vecChnId;
    QByteArray baStart;
    QByteArray baEnd;
    if (!CheckSearchRange(vecChnId, baStart, baEnd)) {
        return;
    }
    TNetQueryRecCond tCond;
    memset(&tCond, 0, sizeof(tCond));
    tCond.dwEventType = m_comboEventType->currentData().toUInt();
    if (tCond.dwEventType == EVENT_SMART) {
        tCond.dwEventType = m_comboEventSubType->currentData().toUInt();
    }
    tCond.bQueryRecord = 0;
    tCond.bSpecialEvent = tCond.dwEventType == EVENT_ALL ? 1 : 0;
    tCond.bMerged = (tCond.dwEventType & (EVENT_ALL | EVENT_SMART)) != 0 ? 1 : 0;
    snprintf(tCond.szStartTime, sizeof(tCond.szStartTime), "%s", baStart.constData());
    snprintf(tCond.szEndTime, sizeof(tCond.szEndTime), "%s", baEnd.constData());
    QVector<TNetQueryRecCond> vecCond;
    for (int nChnId : vecChnId) {
        tCond.nChnId = nChnId;
        vecCond.append(tCond);
    }
    m_tablewidgetResult->clearContents();
    m_tablewidgetResult->setRowCount(0);
    m_btnSearch->setEnabled(false);
    m_tablewidgetResult->setEnabled(false);
    m_pQueryRecThread->SetQueryCond(vecCond, false);
    m_pQueryRecThread->start(QThread::InheritPriority);
    m_bResultShown = true;
}

void CEventSearchPlaybackDlg::OnAddChnRec(int nChnId, QVector<TNetChnRecItem> vecChnRecItem)
{
    SCENARA_LOG(4, "nChnId=%d, vecChnRecItem.size()=%d\n", nChnId, vecChnRecItem.size());
    for (const TNetChnRecItem &tItem : vecChnRecItem) {
        AddResultRow(nChnId, SearchPageTimeText(tItem.szStartTime), QVariant::fromValue(tItem));
    }
}

void CEventSearchPlaybackDlg::OnQueryRecThreadDone()
{
    m_btnSearch->setEnabled(true);
    m_tablewidgetResult->setEnabled(true);
}

void CEventSearchPlaybackDlg::OnQueryRecThreadMaxNum()
{
    CustomMsgBox::ShowMsgBox(QString::fromUtf8("查询结束，已达查询上限%1条").arg(4000), MSGBOX_OK, false);
}

bool CEventSearchPlaybackDlg::GetSelRecItem(int &nChnId, TNetChnRecItem &item)
{
    QTableWidgetItem *pItem = m_tablewidgetResult->item(m_tablewidgetResult->currentRow(), 0);
    if (pItem == nullptr) {
        return false;
    }
    nChnId = pItem->data(SEARCHPAGE_CHN_ROLE).toInt();
    item = pItem->data(SEARCHPAGE_ITEM_ROLE).value<TNetChnRecItem>();
    return true;
}

bool CEventSearchPlaybackDlg::PlayNextRow()
{
    int nRows = 0;
    int nCur = -1;
    GetResultPos(nRows, nCur);
    return nCur + 1 < nRows && SelectAndPlayRow(nCur + 1);
}

bool CEventSearchPlaybackDlg::PlayPrevRow()
{
    int nRows = 0;
    int nCur = -1;
    GetResultPos(nRows, nCur);
    return nCur >= 1 && SelectAndPlayRow(nCur - 1);
}
