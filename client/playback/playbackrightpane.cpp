/*
 * Lays out the playback page's date pane in two forms, a wide one with the calendar and a narrow
 * strip, and swaps them by hiding one and showing the other. A binding change, a move to another
 * month or the hidden search button leads to a month query, which asks the recorder about the play
 * pane's bound channels and merges their days into one set of calendar marks. Listeners hear of a
 * completed query through SignalQueryRec and of a chosen date through SignalDateChange.
 */
#include "playbackrightpane.h"

#include <string.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "canlendar.h"
#include "clientlog.h"
#include "datamgr.h"
#include "iconfont.h"
#include "netsdkrecord.h"
#include "playbackplaypane.h"

namespace {

QPushButton *NewPaneButton(const char *szName, int nGlyph)
{
    auto *pButton = new QPushButton;
    pButton->setObjectName(szName);
    pButton->setFixedSize(40, 40);
    pButton->setFocusPolicy(Qt::NoFocus);
    SetIconfontBtn(pButton, nGlyph, 26);
    return pButton;
}

// Returns the layout it was given, so that creating and tightening one fits in a single
// expression; the base type serves rows and columns alike.
QBoxLayout *Tight(QBoxLayout *pLayout)
{
    pLayout->setSpacing(0);
    pLayout->setContentsMargins(0, 0, 0, 0);
    return pLayout;
}

}  // namespace

CPlaybackRightPane::CPlaybackRightPane(CPlaybackPlayPane *pPlayPane, QWidget *pParent)
    : QWidget(pParent), m_pPlayPane(pPlayPane)
{
    setAttribute(Qt::WA_StyledBackground);
    setProperty("form", "pbrightpane");
    setFixedWidth(EXPANDED_WIDTH);

    m_widgetExpand = new QWidget;
    m_widgetExpand->setObjectName("m_widgetExpand");
    m_widgetTab = new QWidget;
    m_widgetTab->setObjectName("m_widgetTab");
    m_widgetTab->setProperty("form", "tab");
    m_widgetTab->setAttribute(Qt::WA_StyledBackground);
    m_btnDateSel = new QPushButton;
    m_btnDateSel->setObjectName("m_btnDateSel");
    m_btnDateSel->setFixedSize(40, 40);
    SetIconfontBtnIcon(m_btnDateSel, ICONFONT_DateSel, "#525252", 26);
    m_btnCollapse = NewPaneButton("m_btnCollapse", ICONFONT_DoubleArrowRight);
    QBoxLayout *pTab = Tight(new QHBoxLayout(m_widgetTab));
    pTab->addWidget(m_btnDateSel);
    pTab->addStretch();
    pTab->addWidget(m_btnCollapse);

    m_widgetDateSel = new QWidget;
    m_widgetDateSel->setObjectName("m_widgetDateSel");
    m_widgetDateSel->setProperty("form", "datesel");
    m_calendarWidget = new Canlendar(m_widgetDateSel, false);
    m_calendarWidget->setObjectName("m_calendarWidget");
    // A search on demand stays available to code; the calendar searches itself.
    m_btnQuery = new QPushButton(QString::fromUtf8("查找"), m_widgetDateSel);
    m_btnQuery->setObjectName("m_btnQuery");
    m_btnQuery->hide();
    auto *pDate = new QVBoxLayout(m_widgetDateSel);
    pDate->setSpacing(8);
    pDate->setContentsMargins(0, 0, 0, 0);
    pDate->addWidget(m_calendarWidget);
    pDate->addStretch();

    QBoxLayout *pExpand = Tight(new QVBoxLayout(m_widgetExpand));
    pExpand->addWidget(m_widgetTab);
    pExpand->addWidget(m_widgetDateSel, 1);

    m_widgetCollapse = new QWidget;
    m_widgetCollapse->setObjectName("m_widgetCollapse");
    m_btnExpand = NewPaneButton("m_btnExpand", ICONFONT_DoubleArrowLeft);
    m_btnCollapseDateSel = NewPaneButton("m_btnCollapseDateSel", ICONFONT_DateSel);
    QBoxLayout *pStrip = Tight(new QVBoxLayout(m_widgetCollapse));
    pStrip->addWidget(m_btnExpand);
    pStrip->addWidget(m_btnCollapseDateSel);
    pStrip->addStretch();
    m_widgetCollapse->hide();

    QBoxLayout *pAll = Tight(new QVBoxLayout(this));
    pAll->addWidget(m_widgetExpand);
    pAll->addWidget(m_widgetCollapse);

    // Taken before the connections are made, so that the first selection change has the shown date
    // to compare its month with.
    m_date = m_calendarWidget->GetSelectedDate();
    connect(m_btnCollapse, SIGNAL(clicked()), this, SLOT(OnBtnClickedCollapse()));
    connect(m_btnExpand, SIGNAL(clicked()), this, SLOT(OnBtnClickedExpand()));
    connect(m_btnCollapseDateSel, SIGNAL(clicked()), this, SLOT(OnBtnClickedExpand()));
    connect(m_btnQuery, SIGNAL(clicked()), this, SLOT(OnBtnClickedQuery()));
    connect(m_calendarWidget, SIGNAL(selectionChanged()), this, SLOT(OnSelectionChanged()));
}

bool CPlaybackRightPane::IsCollapsed() const
{
    // isHidden() tells whether the part itself was hidden, so the answer holds even while the
    // whole page is not on screen; isVisible() would be false then.
    return m_widgetExpand->isHidden();
}

void CPlaybackRightPane::QueryMonthRec()
{
    QVector<int> vecChnId;
    m_pPlayPane->GetBindChnList(vecChnId);
    // Without a bound channel the old marks are cleared and no query signal goes out.
    if (vecChnId.isEmpty()) {
        m_calendarWidget->SetRecDays(0);
        return;
    }
    TNetChnMonthRecCond tCond;
    memset(&tCond, 0, sizeof(tCond));
    // Channels beyond the SDK's limit are left out of the query.
    tCond.nChnNum = qMin(vecChnId.size(), static_cast<int>(NET_MAX_MONTHREC_CHN_NUM));
    for (int i = 0; i < tCond.nChnNum; i++) {
        tCond.anChnId[i] = vecChnId[i];
    }
    const QDate date = m_calendarWidget->GetSelectedDate();
    tCond.nYear = date.year();
    tCond.nMonth = date.month();
    TNetChnMonthRec tMonth;
    memset(&tMonth, 0, sizeof(tMonth));
    const int nRet = NET_GetChnMonthRec(CDataMgr::GetInstance()->GetLoginHandle(), tCond, &tMonth);
    // On failure the calendar keeps the marks it had, and SignalQueryRec is not emitted.
    if (nRet != NET_OK) {
        SCENARA_LOG(2, "[NET_GetChnMonthRec] nRet=%d\n", nRet);
        return;
    }
    uint32_t dwMask = 0;
    // The count comes from the recorder's reply, so it is bounded before it limits the loop.
    const int nNum = qBound(0, static_cast<int>(tMonth.nChnNum), static_cast<int>(NET_MAX_MONTHREC_CHN_NUM));
    for (int i = 0; i < nNum; i++) {
        // A day is marked if at least one channel recorded on it: masks 0x3 and 0x6 give 0x7.
        dwMask |= tMonth.atChnMonthRec[i].dwDayMask;
    }
    m_calendarWidget->SetRecDays(dwMask);
    emit SignalQueryRec();
}

void CPlaybackRightPane::OnSelectionChanged()
{
    SCENARA_LOG(4, "date change.\n");
    const QDate date = m_calendarWidget->GetSelectedDate();
    // Only a new month needs new marks: 31 March to 1 April asks the recorder, 1 to 2 April does
    // not. The year counts as well, since March of another year has the same month number. m_date
    // must still hold the previous date here.
    if (date.year() != m_date.year() || date.month() != m_date.month()) {
        QueryMonthRec();
    }
    m_date = date;
    emit SignalDateChange(m_date);
}

void CPlaybackRightPane::Reset()
{
    m_calendarWidget->SetRecDays(0);
    m_calendarWidget->SetSelectedDate(QDate::currentDate());
}

void CPlaybackRightPane::OnBtnClickedCollapse()
{
    setFixedWidth(COLLAPSED_WIDTH);
    m_widgetExpand->hide();
    m_widgetCollapse->show();
}

void CPlaybackRightPane::OnBtnClickedExpand()
{
    setFixedWidth(EXPANDED_WIDTH);
    m_widgetExpand->show();
    m_widgetCollapse->hide();
}

void CPlaybackRightPane::OnBtnClickedQuery()
{
    QueryMonthRec();
}

void CPlaybackRightPane::OnBindChange()
{
    QueryMonthRec();
}
