/*
 * Common frame of a search page: a parameter view with a channel list and a time range, and a
 * result table that takes its place. m_setSelChn holds the chosen channels and is kept in step
 * with the check boxes by the slots; m_bResultShown decides which view UpdateSearchView shows.
 * ResetFrame should come before FillChnTable when a fresh start is wanted, because filling carries
 * old ticks over, and UpdateSelectState must follow a fill to refresh the header box and search
 * button. Playing a result goes through the table's current row and the playback page.
 */
#include "searchpageframe.h"

#include <string.h>

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "calendarwidgetex.h"
#include "checkboxheaderview.h"
#include "custommsgbox.h"
#include "datamgr.h"
#include "playback.h"

namespace {

// Width in pixels at which a channel's text is cut with an ellipsis; the tooltip keeps it whole.
const int kSearchChnTextWidth = 165;

QDateTimeEdit *NewTimeEdit(const char *szName, QWidget *pParent)
{
    auto *pEdit = new QDateTimeEdit(pParent);
    pEdit->setObjectName(szName);
    pEdit->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
    pEdit->setMinimumDate(QDate(2000, 1, 1));
    // The date limits also keep the year at four digits, which the text comparison in
    // CheckSearchRange depends on.
    pEdit->setMaximumDate(QDate(2037, 12, 31));
    // Qt wants the popup switched on before a calendar widget is set.
    pEdit->setCalendarPopup(true);
    // The edit is made the parent, as setCalendarWidget does not itself take ownership.
    auto *pCalendar = new CCalendarWidgetEx(pEdit);
    pCalendar->setFirstDayOfWeek(Qt::Sunday);
    pCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    pCalendar->setNavigationBarVisible(false);
    pCalendar->InsertNavigationBar();
    pEdit->setCalendarWidget(pCalendar);
    return pEdit;
}

void SetTableForm(QTableWidget *pTable)
{
    pTable->verticalHeader()->hide();
    pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    pTable->setSelectionMode(QAbstractItemView::SingleSelection);
    pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pTable->horizontalHeader()->setStretchLastSection(true);
    pTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

}  // namespace

// Turns "2024-05-01T10:20:30.500" into "2024-05-01 10:20:30". A text without "T" gives an empty
// string.
QString SearchPageTimeText(const char *szTime)
{
    QString str = QString::fromLatin1(szTime);
    const int nT = str.indexOf('T');
    if (nT < 0) {
        return QString();
    }
    str[nT] = ' ';
    const int nDot = str.indexOf('.');
    return nDot < 0 ? str : str.left(nDot);
}

CSearchPageFrame::CSearchPageFrame(QWidget *pParent) : QWidget(pParent)
{
    m_pHeader = new CCheckBoxHeaderView(0, this);
    m_checkboxShowAll = new QCheckBox(QString::fromUtf8("显示所有通道"), this);
    m_checkboxShowAll->setObjectName("m_checkboxShowAll");
    m_checkboxShowAll->setChecked(true);
    m_widgetSearchParam = new QWidget(this);
    m_widgetSearchParam->setObjectName("m_widgetSearchParam");
    m_tablewidgetChnList = new QTableWidget(0, 1, m_widgetSearchParam);
    m_tablewidgetChnList->setObjectName("m_tablewidgetChnList");
    // The check box header has to be in place before SetTableForm, which sets the resize mode and
    // stretch on whichever header the table has at that time.
    m_tablewidgetChnList->setHorizontalHeader(m_pHeader);
    m_tablewidgetChnList->setHorizontalHeaderLabels({QString::fromUtf8("选择通道")});
    SetTableForm(m_tablewidgetChnList);
    m_tablewidgetChnList->setShowGrid(false);
    m_tablewidgetChnList->setFocusPolicy(Qt::NoFocus);
    m_labelStartTime = new QLabel(QString::fromUtf8("开始时间"), m_widgetSearchParam);
    m_labelStartTime->setObjectName("m_labelStartTime");
    m_datetimeeditStart = NewTimeEdit("m_datetimeeditStart", m_widgetSearchParam);
    m_labelEndTime = new QLabel(QString::fromUtf8("结束时间"), m_widgetSearchParam);
    m_labelEndTime->setObjectName("m_labelEndTime");
    m_datetimeeditEnd = NewTimeEdit("m_datetimeeditEnd", m_widgetSearchParam);
    // AddParamWidget counts on exactly these five entries standing at the end of this layout.
    m_pParamLayout = new QVBoxLayout(m_widgetSearchParam);
    m_pParamLayout->setSpacing(6);
    m_pParamLayout->setContentsMargins(0, 0, 0, 0);
    m_pParamLayout->addWidget(m_tablewidgetChnList, 1);
    m_pParamLayout->addWidget(m_labelStartTime);
    m_pParamLayout->addWidget(m_datetimeeditStart);
    m_pParamLayout->addWidget(m_labelEndTime);
    m_pParamLayout->addWidget(m_datetimeeditEnd);

    m_btnSearch = new QPushButton(QString::fromUtf8("搜索"), this);
    m_btnSearch->setObjectName("m_btnSearch");
    m_widgetResult = new QWidget(this);
    m_widgetResult->setObjectName("m_widgetResult");
    m_tablewidgetResult = new QTableWidget(0, 2, m_widgetResult);
    m_tablewidgetResult->setObjectName("m_tablewidgetResult");
    m_tablewidgetResult->setHorizontalHeaderLabels({QString::fromUtf8("通道"), QString::fromUtf8("开始时间")});
    SetTableForm(m_tablewidgetResult);
    m_tablewidgetResult->setColumnWidth(0, 50);
    auto *pResult = new QVBoxLayout(m_widgetResult);
    pResult->setContentsMargins(0, 0, 0, 0);
    pResult->addWidget(m_tablewidgetResult);
    m_widgetResult->hide();

    // Left empty here; RebuildLayout fills it, so the frame is not laid out until UpdateSearchView
    // has run.
    m_pLayout = new QVBoxLayout(this);
    m_pLayout->setSpacing(6);
    m_pLayout->setContentsMargins(0, 0, 0, 0);

    connect(m_pHeader, SIGNAL(SignalSelectAllItem(bool)), this, SLOT(OnSelectAllItem(bool)));
    connect(m_tablewidgetChnList, SIGNAL(cellChanged(int, int)), this, SLOT(OnTablewidgetChnListCellChanged(int, int)));
    connect(m_tablewidgetResult, SIGNAL(cellDoubleClicked(int, int)), this,
            SLOT(OnTablewidgetResultCellDoubleClicked(int, int)));
    connect(m_checkboxShowAll, SIGNAL(clicked(bool)), this, SLOT(OnCheckboxShowAllChnClicked(bool)));
}

// Reads the device capabilities on each call, so the answer follows the device that is currently
// set.
bool CSearchPageFrame::IsCameraDevice()
{
    const uint32_t eClass = CDataMgr::GetInstance()->GetDevCap().eDevClass;
    return eClass == 3 || eClass == 4;
}

void CSearchPageFrame::AddParamWidget(QWidget *pWidget)
{
    // Puts the widget above the channel table and below those added earlier: with 5 entries the
    // index is 0, with 6 it is 1.
    m_pParamLayout->insertWidget(m_pParamLayout->count() - 5, pWidget);
}

// Rebuilds the rows while keeping the ticks of channels that are still listed. A ticked channel
// that is now filtered out loses its selection, and showing it again does not bring the tick back.
void CSearchPageFrame::FillChnTable()
{
    const QSet<int> setOld = m_setSelChn;
    QSet<int> setNew;
    // Keeps the cell-changed slot from editing m_setSelChn and refreshing the buttons while rows
    // are being filled.
    const QSignalBlocker tBlock(m_tablewidgetChnList);
    m_tablewidgetChnList->clearContents();
    m_tablewidgetChnList->setRowCount(0);
    CDataMgr *pMgr = CDataMgr::GetInstance();
    const int nChnNum = pMgr->GetDevCap().nChnNum;
    const QFontMetrics tMetrics(QApplication::font());
    // Channel numbers start at 1. Skipped channels make row and number differ, so each item
    // carries its number in SEARCHPAGE_CHN_ROLE and code must not derive it from the row.
    for (int i = 1; i <= nChnNum; i++) {
        TNetNvrChnInfo tInfo;
        memset(&tInfo, 0, sizeof(tInfo));
        if (!pMgr->GetChnInfo(i, &tInfo)) {
            continue;
        }
        if (!m_checkboxShowAll->isChecked() && tInfo.bNoStateInfo != 0) {
            continue;
        }
        const QString strText = QString("D%1 %2").arg(i).arg(QString::fromUtf8(tInfo.szChnAlias));
        auto *pItem = new QTableWidgetItem(tMetrics.elidedText(strText, Qt::ElideRight, kSearchChnTextWidth));
        pItem->setToolTip(strText);
        pItem->setData(SEARCHPAGE_CHN_ROLE, i);
        pItem->setCheckState(setOld.contains(i) ? Qt::Checked : Qt::Unchecked);
        if (setOld.contains(i)) {
            setNew.insert(i);
        }
        const int nRow = m_tablewidgetChnList->rowCount();
        m_tablewidgetChnList->insertRow(nRow);
        m_tablewidgetChnList->setItem(nRow, 0, pItem);
    }
    // A camera always searches channel 1, whatever the table shows.
    m_setSelChn = IsCameraDevice() ? QSet<int>({1}) : setNew;
}

// Derives the header box from the rows but the search button from m_setSelChn, so the set must be
// up to date before this is called. With no rows bAll stays true.
void CSearchPageFrame::UpdateSelectState()
{
    bool bAll = true;
    for (int i = 0; i < m_tablewidgetChnList->rowCount(); i++) {
        QTableWidgetItem *pItem = m_tablewidgetChnList->item(i, 0);
        if (pItem != nullptr && pItem->checkState() != Qt::Checked) {
            bAll = false;
        }
    }
    m_pHeader->SetChecked(bAll);
    m_btnSearch->setEnabled(!m_setSelChn.isEmpty());
}

// Call after each change of m_bResultShown. The show-all box is locked while results are up, since
// clicking it would refill the hidden channel list and could drop selections.
void CSearchPageFrame::UpdateSearchView()
{
    m_widgetResult->setVisible(m_bResultShown);
    m_widgetSearchParam->setVisible(!m_bResultShown);
    m_btnSearch->setText(QString::fromUtf8(m_bResultShown ? "返回" : "搜索"));
    m_checkboxShowAll->setEnabled(!m_bResultShown);
    RebuildLayout();
}

void CSearchPageFrame::RebuildLayout()
{
    while (m_pLayout->count() > 0) {
        // takeAt hands over the layout item, which must be deleted here; the widget inside belongs
        // to its parent and survives. This also removes an earlier stretch, which would otherwise
        // pile up with each rebuild.
        delete m_pLayout->takeAt(0);
    }
    m_pLayout->addWidget(m_widgetSearchParam, 1);
    m_pLayout->addWidget(m_widgetResult, 1);
    if (!m_bResultShown && IsCameraDevice()) {
        m_pLayout->addStretch();
    }
    m_pLayout->addWidget(m_btnSearch);
    m_pLayout->addWidget(m_checkboxShowAll);
}

// Resets the data and the range to the whole of today, but not the visible view: UpdateSearchView
// and UpdateSelectState still have to run for the change to show.
void CSearchPageFrame::ResetFrame()
{
    {
        const QSignalBlocker tBlock(m_tablewidgetChnList);
        m_tablewidgetChnList->clearContents();
        m_tablewidgetChnList->setRowCount(0);
    }
    m_tablewidgetResult->clearContents();
    m_tablewidgetResult->setRowCount(0);
    m_bResultShown = false;
    m_setSelChn.clear();
    const QDate tToday = QDate::currentDate();
    m_datetimeeditStart->setDateTime(QDateTime(tToday, QTime(0, 0, 0)));
    m_datetimeeditEnd->setDateTime(QDateTime(tToday, QTime(23, 59, 59)));
}

// Fills the outputs while checking, so they are only meaningful when the result is true.
bool CSearchPageFrame::CheckSearchRange(QVector<int> &vecChnId, QByteArray &baStart, QByteArray &baEnd)
{
    vecChnId = QVector<int>(m_setSelChn.begin(), m_setSelChn.end());
    // QSet has no defined order; sorting gives the caller ascending channel numbers.
    std::sort(vecChnId.begin(), vecChnId.end());
    if (vecChnId.isEmpty()) {
        CustomMsgBox::ShowMsgBox(QString::fromUtf8("请勾选要查询的通道!"), MSGBOX_OK, false);
        return false;
    }
    baStart = m_datetimeeditStart->dateTime().toString("yyyy-MM-ddThh:mm:ss").toLatin1();
    baEnd = m_datetimeeditEnd->dateTime().toString("yyyy-MM-ddThh:mm:ss").toLatin1();
    // Comparing bytes works as comparing times because each field has a fixed width and the
    // largest unit comes first. Equal times are refused as well.
    if (!(baEnd > baStart)) {
        CustomMsgBox::ShowMsgBox(QString::fromUtf8("开始时间不能晚于结束时间!"), MSGBOX_OK, false);
        return false;
    }
    return true;
}

// The first cell carries the channel number and the whole record as item data, so a reader of the
// result needs column 0; column 1 is display text only.
void CSearchPageFrame::AddResultRow(int nChnId, const QString &strTime, const QVariant &varItem)
{
    const int nRow = m_tablewidgetResult->rowCount();
    m_tablewidgetResult->insertRow(nRow);
    auto *pChn = new QTableWidgetItem(QString("D%1").arg(nChnId));
    pChn->setData(SEARCHPAGE_CHN_ROLE, nChnId);
    pChn->setData(SEARCHPAGE_ITEM_ROLE, varItem);
    m_tablewidgetResult->setItem(nRow, 0, pChn);
    m_tablewidgetResult->setItem(nRow, 1, new QTableWidgetItem(strTime));
}

void CSearchPageFrame::GetResultPos(int &nRows, int &nCurRow) const
{
    nRows = m_tablewidgetResult->rowCount();
    // Qt reports -1 when no row is current.
    nCurRow = m_tablewidgetResult->currentRow();
}

// False means the row does not exist, so a caller stepping through the results can stop there.
// True does not promise that playback began.
bool CSearchPageFrame::SelectAndPlayRow(int nRow)
{
    if (nRow < 0 || nRow >= m_tablewidgetResult->rowCount()) {
        return false;
    }
    m_tablewidgetResult->selectRow(nRow);
    // The row must be current before PlayCurrentRow, which passes no row number on.
    m_tablewidgetResult->setCurrentCell(nRow, 0);
    if (m_tablewidgetResult->item(nRow, 0) != nullptr) {
        PlayCurrentRow();
    }
    return true;
}

void CSearchPageFrame::PlayCurrentRow()
{
    CPlayback *pPage = CDataMgr::GetInstance()->m_pPlayback;
    // Without a playback page the request is dropped silently.
    if (pPage != nullptr) {
        pPage->StartPlaySearchItem();
    }
}

void CSearchPageFrame::OnSelectAllItem(bool bAllItem)
{
    // The set is rebuilt from the listed rows, so "all" covers just the channels that the show-all
    // filter lets through.
    m_setSelChn.clear();
    // Without the block, each setCheckState would run the cell-changed slot and a full
    // UpdateSelectState per row; one call at the end does instead.
    const QSignalBlocker tBlock(m_tablewidgetChnList);
    for (int i = 0; i < m_tablewidgetChnList->rowCount(); i++) {
        QTableWidgetItem *pItem = m_tablewidgetChnList->item(i, 0);
        if (pItem == nullptr) {
            continue;
        }
        pItem->setCheckState(bAllItem ? Qt::Checked : Qt::Unchecked);
        if (bAllItem) {
            m_setSelChn.insert(pItem->data(SEARCHPAGE_CHN_ROLE).toInt());
        }
    }
    UpdateSelectState();
}

// The signal also reports changes other than ticks. Repeating an insert or remove leaves the set
// as it was, so such calls do no harm.
void CSearchPageFrame::OnTablewidgetChnListCellChanged(int nRow, int nColumn)
{
    QTableWidgetItem *pItem = m_tablewidgetChnList->item(nRow, 0);
    if (nColumn != 0 || pItem == nullptr) {
        return;
    }
    const int nChnId = pItem->data(SEARCHPAGE_CHN_ROLE).toInt();
    if (pItem->checkState() == Qt::Checked) {
        m_setSelChn.insert(nChnId);
    } else {
        m_setSelChn.remove(nChnId);
    }
    UpdateSelectState();
}

// Relies on the double click having already made this row the current one.
void CSearchPageFrame::OnTablewidgetResultCellDoubleClicked(int nRow, int nColumn)
{
    (void)nColumn;
    if (m_tablewidgetResult->item(nRow, 0) != nullptr) {
        PlayCurrentRow();
    }
}

// Connected to clicked, which setChecked in code does not emit. FillChnTable reads the box itself,
// so the argument is not needed.
void CSearchPageFrame::OnCheckboxShowAllChnClicked(bool bChecked)
{
    (void)bChecked;
    FillChnTable();
    UpdateSelectState();
}
