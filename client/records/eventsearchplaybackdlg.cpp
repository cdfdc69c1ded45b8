/*
 * Runs event searches on a worker thread and plays the results row by row. The search button turns
 * the channels, time range and event type into one condition per channel, starts the worker and
 * switches the page to its results; the worker's signals then add rows channel by channel and
 * unlock the controls at the end. The subtype box follows the smart event mask, which OnInitUi
 * fetches from the device and Reset clears, so Activate calls Reset first and OnInitUi second.
 */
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
#include "receventnames.h"
#include "recordmetatypes.h"

namespace {

void FillEventCombo(QComboBox *pCombo, const QVector<TEventRow> &vecRows)
{
    // Clearing and refilling would fire currentIndexChanged along the way. With the signals
    // blocked, code that refills the boxes has to call UpdateSearchView itself afterwards.
    const QSignalBlocker tBlock(pCombo);
    pCombo->clear();
    for (const TEventRow &tRow : vecRows) {
        pCombo->addItem(QString::fromUtf8(tRow.szName), static_cast<uint>(tRow.dwValue));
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
    // Stops the worker while the dialog that receives its signals is still whole.
    m_pQueryRecThread->Stop();
}

void CEventSearchPlaybackDlg::FillEventTypeCombo()
{
    FillEventCombo(m_comboEventType, RecTypeRows(false));
    FillEventCombo(m_comboEventSubType, RecSmartRows(m_dwSmartEvent));
}

void CEventSearchPlaybackDlg::Reset()
{
    m_pQueryRecThread->Stop();
    // Rows a stopped run had already queued belong to the old search.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    // The purge above may have removed the worker's queued end signal as well, so the button and
    // the table are unlocked by a direct call.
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
    // After a failed query the mask stays as it was, which is 0 when Activate has just run Reset.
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
    // The subtype matters for a search only when the smart entry is chosen, as StartSearch ignores
    // it otherwise.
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
    // The button works both ways: with results showing, it goes back to the search settings. When
    // StartSearch rejects the input, m_bResultShown stays false and the page remains on the
    // settings.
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
    // The smart entry stands for a group, so the value of the chosen subtype replaces it before
    // the flags below are worked out.
    if (tCond.dwEventType == EVENT_SMART) {
        tCond.dwEventType = m_comboEventSubType->currentData().toUInt();
    }
    tCond.bQueryRecord = 0;
    // The flags depend on the final value: 0x1 sets both, 0x10000002 would set bMerged alone, and
    // 0x2 sets neither.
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
    // The lock holds until OnQueryRecThreadDone, so the button cannot hand new conditions to a
    // worker that is still running.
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
        // The whole record travels with its row as a variant, so GetSelRecItem can return it later
        // without asking the device again.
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
    // With no current row, currentRow() is -1 and item() returns null; both outputs are then left
    // untouched.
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
    // In a list of 5 rows, row 3 leads to row 4, and row 4 gives false because 5 < 5 fails. An
    // nCur of -1 leads to row 0 if the list has one.
    return nCur + 1 < nRows && SelectAndPlayRow(nCur + 1);
}

bool CEventSearchPlaybackDlg::PlayPrevRow()
{
    int nRows = 0;
    int nCur = -1;
    GetResultPos(nRows, nCur);
    // Values of 0 and -1 both give false without trying to play.
    return nCur >= 1 && SelectAndPlayRow(nCur - 1);
}
