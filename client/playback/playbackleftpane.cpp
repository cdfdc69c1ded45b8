/*
 * Lets the user pick a search mode by tab and channels by tick, and passes both on to the playback
 * page. The mode is kept in PBDATAMGR and doubles as the index of the stacked page, so a change of
 * tab clears the old mode's page, stops playback, stores the new mode and then redraws tabs and
 * stack. A new tick is checked against the channel limit and the device's rights before
 * SignalBindChn goes out. Login rebuilds the channel list, while later channel changes only renew
 * its texts. Questions about search results are handed to the filter page.
 */
#include "playbackleftpane.h"

#include <string.h>

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "custommsgbox.h"
#include "datamgr.h"
#include "filtesearchplaybackdlg.h"
#include "iconfont.h"
#include "netsdkerrno.h"
#include "netsdkrecord.h"
#include "playback.h"
#include "playbackplaypane.h"
#include "playbackrightpane.h"

namespace {

const int kChnRole = Qt::UserRole;

QPushButton *NewModeTab(const char *szName, int nGlyph, const char *szTip)
{
    auto *pButton = new QPushButton;
    pButton->setObjectName(szName);
    pButton->setCheckable(true);
    pButton->setProperty("tab", true);
    pButton->setFixedSize(40, 40);
    SetIconfontBtn(pButton, nGlyph, 26);
    pButton->setToolTip(QString::fromUtf8(szTip));
    return pButton;
}

QString ChnText(int nChnId)
{
    TNetNvrChnInfo tInfo;
    // Zeroed first, so the alias is empty unless GetChnInfo fills it; channel 3 then reads "D3 ".
    memset(&tInfo, 0, sizeof(tInfo));
    CDataMgr::GetInstance()->GetChnInfo(nChnId, &tInfo);
    return QString("D%1 %2").arg(nChnId).arg(QString::fromUtf8(tInfo.szChnAlias));
}

}  // namespace

CPlaybackLeftPane::CPlaybackLeftPane(CPlayback *pPage) : QWidget(pPage), m_pPage(pPage)
{
    setAttribute(Qt::WA_StyledBackground);
    setProperty("form", "leftpane");
    setFixedWidth(210);

    m_widgetTab = new QWidget;
    m_widgetTab->setObjectName("m_widgetTab");
    m_widgetTab->setProperty("form", "lefttab");
    m_widgetTab->setAttribute(Qt::WA_StyledBackground);
    m_btnTimeSearch = NewModeTab("m_btnTimeSearch", ICONFONT_ChnList, "时间检索");
    m_btnCondSearch = NewModeTab("m_btnCondSearch", ICONFONT_CondSearch, "条件检索");
    m_btnSegPlayback = NewModeTab("m_btnSegPlayback", ICONFONT_SegPlayback, "分段回放");
    auto *pTab = new QHBoxLayout(m_widgetTab);
    pTab->setSpacing(0);
    pTab->setContentsMargins(0, 0, 0, 0);
    pTab->addWidget(m_btnTimeSearch);
    pTab->addWidget(m_btnCondSearch);
    pTab->addWidget(m_btnSegPlayback);
    pTab->addStretch();

    m_listwidgetChnList = new QListWidget;
    m_listwidgetChnList->setObjectName("m_listwidgetChnList");
    m_listwidgetChnList->setStyleSheet("QListWidget::Item{padding-left:8px;}");
    m_pFilteSearchPage = new CFilteSearchPlaybackDlg(this);
    m_pFilteSearchPage->setObjectName("m_pFilteSearchPage");
    // The segment page joins here when it is built.
    m_pSegPlaybackPage = new QWidget(this);
    m_pSegPlaybackPage->setObjectName("m_pSegPlaybackPage");
    m_stackedwidget = new QStackedWidget;
    m_stackedwidget->setObjectName("m_stackedwidget");
    // The order of these three pages must match EPlaybackSearchMode, because UpdatePage uses the
    // mode as the stack index: 0 channel list, 1 filter page, 2 segment page.
    m_stackedwidget->addWidget(m_listwidgetChnList);
    m_stackedwidget->addWidget(m_pFilteSearchPage);
    m_stackedwidget->addWidget(m_pSegPlaybackPage);

    auto *pAll = new QVBoxLayout(this);
    pAll->setSpacing(0);
    pAll->setContentsMargins(0, 0, 0, 0);
    pAll->addWidget(m_widgetTab);
    pAll->addWidget(m_stackedwidget);

    CDataMgr *pMgr = CDataMgr::GetInstance();
    connect(pMgr, SIGNAL(SignalLoginFinish()), this, SLOT(OnLoginFinish()));
    connect(pMgr, SIGNAL(SignalChnListChange(QString)), this, SLOT(OnChnListChange(QString)));
    connect(m_listwidgetChnList, SIGNAL(itemClicked(QListWidgetItem *)), this, SLOT(OnItemClicked(QListWidgetItem *)));
    connect(m_btnTimeSearch, SIGNAL(clicked()), this, SLOT(OnTabClick()));
    connect(m_btnCondSearch, SIGNAL(clicked()), this, SLOT(OnTabClick()));
    connect(m_btnSegPlayback, SIGNAL(clicked()), this, SLOT(OnTabClick()));
    connect(m_pFilteSearchPage, SIGNAL(SignalPageChange()), this, SLOT(OnFilteSearchPageChange()));

    // Hidden until a login shows that the device can play enough segments.
    m_btnSegPlayback->hide();
    UpdatePage();
    // Entered last, when the pages that the interface's answers come from exist.
    PBDATAMGR->SetPlaybackLeftPane(this);
}

CPlaybackLeftPane::~CPlaybackLeftPane()
{
    if (PBDATAMGR->GetPlaybackLeftPane() == this) {
        PBDATAMGR->SetPlaybackLeftPane(nullptr);
    }
}

QPushButton *CPlaybackLeftPane::TabButton(int nMode) const
{
    switch (nMode) {
    case PBSEARCH_FILTER:
        return m_btnCondSearch;
    case PBSEARCH_SEGMENT:
        return m_btnSegPlayback;
    default:
        return m_btnTimeSearch;
    }
}

void CPlaybackLeftPane::UpdateChnList()
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    // An empty list is filled with channels 1 to nChnNum, so row i holds channel i + 1; the
    // renewal below relies on that.
    if (m_listwidgetChnList->count() == 0) {
        const int nChnNum = pMgr->GetDevCap().nChnNum;
        for (int i = 1; i <= nChnNum; i++) {
            auto *pItem = new QListWidgetItem(ChnText(i));
            pItem->setToolTip(pItem->text());
            pItem->setSizeHint(QSize(10, 35));
            pItem->setFlags(pItem->flags() | Qt::ItemIsUserCheckable);
            pItem->setCheckState(Qt::Unchecked);
            pItem->setData(kChnRole, i);
            m_listwidgetChnList->addItem(pItem);
        }
        return;
    }
    // The count stays until the next login: ticks and bindings keep their rows.
    for (int i = 0; i < m_listwidgetChnList->count(); i++) {
        QListWidgetItem *pItem = m_listwidgetChnList->item(i);
        const QString strText = ChnText(i + 1);
        if (pItem->text() != strText) {
            pItem->setText(strText);
            pItem->setToolTip(strText);
        }
    }
}

void CPlaybackLeftPane::OnLoginFinish()
{
    // Emptying the list makes UpdateChnList rebuild it with the new device's channel count.
    // Without this it would keep the old rows and change only their texts.
    m_listwidgetChnList->clear();
    UpdateChnList();
    m_btnSegPlayback->hide();
    CDataMgr *pMgr = CDataMgr::GetInstance();
    if (pMgr->IsCameraSession() || PlaybackHasMp4Replay()) {
        return;
    }
    TNetRecMgrCap tCap;
    memset(&tCap, 0, sizeof(tCap));
    // The tab needs a device that plays at least four segments: a capability of 3 keeps it hidden,
    // 4 shows it. A failed query keeps it hidden too.
    if (NET_GetRecMgrCap(pMgr->GetLoginHandle(), &tCap) == NET_OK && tCap.nMaxSegPlayNum > 3) {
        m_btnSegPlayback->show();
    }
}

void CPlaybackLeftPane::OnChnListChange(QString strChnId)
{
    (void)strChnId;
    UpdateChnList();
}

void CPlaybackLeftPane::OnItemClicked(QListWidgetItem *item)
{
    if (item == nullptr) {
        return;
    }
    const int nChnId = item->data(kChnRole).toInt();
    // Qt has already toggled the box when itemClicked arrives, so this is the new state. A click
    // on the text leaves the box alone, so either signal may repeat for a channel already in that
    // state.
    if (item->checkState() != Qt::Checked) {
        emit SignalUnbindChn(nChnId);
        return;
    }
    CDataMgr *pMgr = CDataMgr::GetInstance();
    QVector<int> vecBind;
    m_pPage->PlayPane()->GetBindChnList(vecBind);
    // With 16 channels bound, a seventeenth is unticked again, while one that is already bound
    // passes. Unticking in code raises no itemClicked, so this slot is not entered again.
    if (vecBind.size() >= MAX_BIND_CHN && !vecBind.contains(nChnId)) {
        item->setCheckState(Qt::Unchecked);
        CustomMsgBox::ShowMsgBox(QString::fromUtf8("只支持选择16个通道"), MSGBOX_OK);
        return;
    }
    // Any month serves: only a missing right answers 206.
    TNetChnMonthRecCond tCond;
    memset(&tCond, 0, sizeof(tCond));
    tCond.nChnNum = 1;
    tCond.anChnId[0] = nChnId;
    tCond.nYear = 2021;
    tCond.nMonth = 1;
    TNetChnMonthRec tMonth;
    memset(&tMonth, 0, sizeof(tMonth));
    // Other results, failures included, do not stop the binding; the month's contents are not
    // looked at.
    if (NET_GetChnMonthRec(pMgr->GetLoginHandle(), tCond, &tMonth) == ERR_NET_NO_POWER) {
        item->setCheckState(Qt::Unchecked);
        CustomMsgBox::ShowMsgBox(QString::fromUtf8("没有权限"), MSGBOX_OK);
        return;
    }
    emit SignalBindChn(nChnId);
}

void CPlaybackLeftPane::UncheckAllChn()
{
    for (int i = 0; i < m_listwidgetChnList->count(); i++) {
        m_listwidgetChnList->item(i)->setCheckState(Qt::Unchecked);
    }
}

void CPlaybackLeftPane::OnTabClick()
{
    CPlaybackDataMgr *pData = PBDATAMGR;
    QObject *pTab = sender();
    int nMode = PBSEARCH_TIME;
    if (pTab == m_btnCondSearch) {
        nMode = PBSEARCH_FILTER;
    } else if (pTab == m_btnSegPlayback) {
        nMode = PBSEARCH_SEGMENT;
    }
    if (nMode == pData->m_nSearchMode) {
        // The click has just toggled the checkable button off, so the current mode's tab must be
        // checked again.
        TabButton(nMode)->setChecked(true);
        return;
    }
    // The old mode's page is cleared by the old mode's value, and playback is stopped before that
    // value changes. ShowRightPaneForMode and UpdatePage read the new mode, so they come after it
    // is stored.
    if (pData->m_nSearchMode == PBSEARCH_TIME) {
        // Programmatic: no click, so no unbinding signal either.
        UncheckAllChn();
    } else if (pData->m_nSearchMode == PBSEARCH_FILTER) {
        m_pFilteSearchPage->Reset();
    }
    m_pPage->PlayPane()->StopAndUnbindAll();
    m_pPage->RightPane()->Reset();
    m_pPage->ResetTimeAxis();
    pData->m_nSearchMode = nMode;
    m_pPage->ShowRightPaneForMode();
    UpdatePage();
}

void CPlaybackLeftPane::UpdatePage()
{
    const int nMode = PBDATAMGR->m_nSearchMode;
    // The tabs form no exclusive group, so each one is set here; otherwise the tab just left would
    // stay checked.
    m_btnTimeSearch->setChecked(nMode == PBSEARCH_TIME);
    m_btnCondSearch->setChecked(nMode == PBSEARCH_FILTER);
    m_btnSegPlayback->setChecked(nMode == PBSEARCH_SEGMENT);
    if (nMode == PBSEARCH_FILTER) {
        m_pFilteSearchPage->UpdateFilterType();
    }
    m_stackedwidget->setCurrentIndex(nMode);
    emit SignalPageChange();
}

void CPlaybackLeftPane::Reset()
{
    // Clears the page of the mode being left, then returns to time search. Playback is not stopped
    // here: CPlayback::Reset has done that before calling.
    if (PBDATAMGR->m_nSearchMode == PBSEARCH_TIME) {
        UncheckAllChn();
    } else if (PBDATAMGR->m_nSearchMode == PBSEARCH_FILTER) {
        m_pFilteSearchPage->Reset();
    }
    PBDATAMGR->m_nSearchMode = PBSEARCH_TIME;
    m_btnTimeSearch->setChecked(true);
    m_btnCondSearch->setChecked(false);
    m_btnSegPlayback->setChecked(false);
    m_stackedwidget->setCurrentIndex(0);
}

bool CPlaybackLeftPane::GetEventRecItemInfo(int *pnChnId, TNetChnRecItem *ptItem)
{
    // The mode is tested first, so outside the filter search the filter page is not asked and the
    // caller's values stay as they were. The two getters below work the same way.
    return PBDATAMGR->m_nSearchMode == PBSEARCH_FILTER && m_pFilteSearchPage->GetEventRecItemInfo(*pnChnId, *ptItem);
}

bool CPlaybackLeftPane::GetLockRecItemInfo(int *pnChnId, TNetChnRecItem *ptItem)
{
    return PBDATAMGR->m_nSearchMode == PBSEARCH_FILTER && m_pFilteSearchPage->GetLockRecItemInfo(*pnChnId, *ptItem);
}

bool CPlaybackLeftPane::GetRecTagInfo(TNetRecTagInfo *ptTag)
{
    return PBDATAMGR->m_nSearchMode == PBSEARCH_FILTER && m_pFilteSearchPage->GetRecTagInfo(*ptTag);
}

bool CPlaybackLeftPane::IsFirstItem()
{
    // Unlike the getters above, this and IsLastItem do not test the search mode; the filter page
    // answers in each mode.
    return m_pFilteSearchPage->IsFirstItem();
}

bool CPlaybackLeftPane::IsLastItem()
{
    return m_pFilteSearchPage->IsLastItem();
}

void CPlaybackLeftPane::OnStartPlayNextEvent(bool bNext)
{
    // The filter page holds the result list, so it does the stepping for the toolbar.
    if (bNext) {
        m_pFilteSearchPage->PlayNextItem();
    } else {
        m_pFilteSearchPage->PlayPrevItem();
    }
}

void CPlaybackLeftPane::OnFilteSearchPageChange()
{
    emit SignalPageChange();
}
