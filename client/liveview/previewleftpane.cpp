/*
 * Lists the recorder's channels in a column that has two tabs and can fold into a strip, and turns
 * double clicks and stream changes into play signals for others to act on. The flat list is a pool
 * of hidden rows made in advance; one refresh method fills, shows or hides them from the data
 * manager, and login, channel, binding, show and fold events lead to it. The refresh does nothing
 * while the pane is hidden or nobody is logged in, which is why showing the pane must trigger it
 * again. Tab and fold state are two members, each applied to the widgets by its own method.
 */
#include "previewleftpane.h"

#include <string.h>

#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "chnchngroupdlg.h"
#include "chnlistitem.h"
#include "datamgr.h"
#include "iconfont.h"
#include "netsdkchn.h"
#include "previewplaypane.h"

namespace {

// Row 0 is kept for a lone composite channel, so channel i sits in row i.
const int kLeftPaneRows = 150;
const int kLeftPaneRowHeight = 35;
const int kExpandedWidth = 210;
const int kCollapsedWidth = 48;
const int kLeftPaneGlyphSize = 26;

// Makes one of the two checkable tab buttons. They are in no exclusive group, so ApplyTab has to
// keep exactly one of them checked.
QPushButton *NewTabButton(const char *szName, int nGlyph, const char *szTip)
{
    auto *pButton = new QPushButton;
    pButton->setObjectName(szName);
    pButton->setCheckable(true);
    pButton->setProperty("tab", true);
    pButton->setFixedSize(40, 40);
    // the glyph stands where the icon would: the icon stays for a style
    // sheet that shows it in place of the text
    pButton->setIcon(QIcon(":/image/image/preview.png"));
    pButton->setIconSize(QSize(0, 0));
    SetIconfontBtn(pButton, nGlyph, kLeftPaneGlyphSize);
    pButton->setToolTip(QString::fromUtf8(szTip));
    return pButton;
}

// szTip may be null, and the button then has no tool tip; szName must be a real string.
QPushButton *NewStripButton(const char *szName, int nGlyph, const char *szTip)
{
    auto *pButton = new QPushButton;
    pButton->setObjectName(szName);
    pButton->setMaximumSize(50, 50);
    pButton->setFocusPolicy(Qt::NoFocus);
    SetIconfontBtn(pButton, nGlyph, kLeftPaneGlyphSize);
    if (szTip != nullptr) {
        pButton->setToolTip(QString::fromUtf8(szTip));
    }
    return pButton;
}

QBoxLayout *TightLayout(QBoxLayout *pLayout)
{
    pLayout->setSpacing(0);
    pLayout->setContentsMargins(0, 0, 0, 0);
    return pLayout;
}

}  // namespace

CPreviewLeftPane::CPreviewLeftPane(QWidget *pParent) : QWidget(pParent)
{
    setAttribute(Qt::WA_StyledBackground);
    setProperty("form", "leftpane");

    m_widgetExpand = new QWidget;
    m_widgetExpand->setObjectName("m_widgetExpand");
    m_widgetTab = new QWidget;
    m_widgetTab->setObjectName("m_widgetTab");
    m_widgetTab->setProperty("form", "lefttab");
    m_widgetTab->setAttribute(Qt::WA_StyledBackground);
    m_widgetTab->setFixedHeight(40);
    m_stackedWidget = new QStackedWidget;
    m_stackedWidget->setObjectName("m_stackedWidget");
    m_widgetCollapse = new QWidget;
    m_widgetCollapse->setObjectName("m_widgetCollapse");

    m_listChn = new QListWidget;
    m_listChn->setObjectName("m_listChn");
    m_listChn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made before the signals are connected, so a first refresh finds rows 0 to 149 in place.
    EnsureRows(kLeftPaneRows);
    m_pChnGroupDlg = new CChnChnGroupDlg;

    m_btnChnList = NewTabButton("m_btnChnList", ICONFONT_ChnList, "通道列表");
    m_btnChnGroup = NewTabButton("m_btnChnGroup", ICONFONT_ChnGroup, "通道分组");
    m_btnCollapse = NewStripButton("m_btnCollapse", ICONFONT_DoubleArrowLeft, nullptr);
    // Lifts the 50 pixel limit that NewStripButton sets, as this button stands in the tab bar and
    // not in the strip.
    m_btnCollapse->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_btnCollapse->setCursor(Qt::ArrowCursor);
    m_btnExpand = NewStripButton("m_btnExpand", ICONFONT_DoubleArrowRight, nullptr);
    m_btnCollapseChnList = NewStripButton("m_btnCollapseChnList", ICONFONT_ChnList, "通道列表");
    m_btnCollapseChnGroup = NewStripButton("m_btnCollapseChnGroup", ICONFONT_ChnGroup, "通道分组");
    // The order of these two pages gives m_nCurTab its meaning: 0 is the list, 1 the groups.
    m_stackedWidget->addWidget(m_listChn);
    m_stackedWidget->addWidget(m_pChnGroupDlg);

    QBoxLayout *pTab = TightLayout(new QHBoxLayout(m_widgetTab));
    pTab->addWidget(m_btnChnList);
    pTab->addWidget(m_btnChnGroup);
    pTab->addStretch();
    pTab->addWidget(m_btnCollapse);
    QBoxLayout *pExpand = TightLayout(new QVBoxLayout(m_widgetExpand));
    pExpand->addWidget(m_widgetTab);
    pExpand->addWidget(m_stackedWidget);
    QBoxLayout *pCollapse = TightLayout(new QVBoxLayout(m_widgetCollapse));
    pCollapse->addWidget(m_btnExpand);
    pCollapse->addWidget(m_btnCollapseChnList);
    pCollapse->addWidget(m_btnCollapseChnGroup);
    pCollapse->addStretch();
    QBoxLayout *pAll = TightLayout(new QVBoxLayout(this));
    pAll->addWidget(m_widgetExpand);
    pAll->addWidget(m_widgetCollapse);

    connect(m_listChn, SIGNAL(itemClicked(QListWidgetItem *)), this, SLOT(OnItemClicked(QListWidgetItem *)));
    connect(m_listChn, SIGNAL(itemDoubleClicked(QListWidgetItem *)), this,
            SLOT(OnItemDoubleClicked(QListWidgetItem *)));
    CDataMgr *pMgr = CDataMgr::GetInstance();
    connect(pMgr, SIGNAL(SignalChnListChange(QString)), this, SLOT(OnChnListChange(QString)));
    connect(pMgr, SIGNAL(SignalLoginFinish()), this, SLOT(OnInitUi()));
    // Connected just once, here: the play pane must be registered before this pane is built, or
    // binding and play changes will not refresh the list.
    if (pMgr->m_pPreviewPlayPane != nullptr) {
        connect(pMgr->m_pPreviewPlayPane, SIGNAL(SignalBindStateChange()), this, SLOT(OnUpdateChnList()));
        connect(pMgr->m_pPreviewPlayPane, SIGNAL(SignalSelPlayStateChange(int, bool)), this,
                SLOT(OnUpdateChnList()));
    }
    connect(m_btnCollapse, SIGNAL(clicked()), this, SLOT(OnBtnCollapseClicked()));
    connect(m_btnExpand, SIGNAL(clicked()), this, SLOT(OnBtnExpandClicked()));
    connect(m_btnCollapseChnList, SIGNAL(clicked()), this, SLOT(OnBtnCollapseChnListClicked()));
    connect(m_btnCollapseChnGroup, SIGNAL(clicked()), this, SLOT(OnBtnCollapseChnGroupCicked()));
    connect(m_btnChnList, SIGNAL(clicked()), this, SLOT(OnTabButtonClick()));
    connect(m_btnChnGroup, SIGNAL(clicked()), this, SLOT(OnTabButtonClick()));
    connect(m_pChnGroupDlg, SIGNAL(SignalStartPlay(int, int)), this, SLOT(OnChnGroupStartPlay(int, int)));
    connect(m_pChnGroupDlg, SIGNAL(SignalBitstreamChange(int, int)), this, SLOT(OnChnGroupBitstreamChange(int, int)));

    ApplyTab();
    ApplyCollapse();
}

// Only adds rows, so row numbers and the widgets already set in them stay valid.
void CPreviewLeftPane::EnsureRows(int nRows)
{
    while (m_listChn->count() < nRows) {
        auto *pItem = new QListWidgetItem;
        pItem->setSizeHint(QSize(10, kLeftPaneRowHeight));
        m_listChn->addItem(pItem);
        // Has to follow addItem(): an item that is in no list yet ignores setHidden().
        pItem->setHidden(true);
    }
}

// Null for a row number outside the list and for a row that has not been given a channel widget
// yet.
CChnListItem *CPreviewLeftPane::RowItem(int nRow) const
{
    QListWidgetItem *pItem = m_listChn->item(nRow);
    return pItem != nullptr ? qobject_cast<CChnListItem *>(m_listChn->itemWidget(pItem)) : nullptr;
}

void CPreviewLeftPane::OnTabButtonClick()
{
    // sender() tells the two buttons apart, so this slot works only when called through their
    // signals.
    if (sender() == m_btnChnList) {
        m_nCurTab = 0;
    } else if (sender() == m_btnChnGroup) {
        m_nCurTab = 1;
    }
    ApplyTab();
}

// Sets both check marks, even when the tab stays the same: clicking the checked button unchecks
// it, and this puts the mark back. setChecked() does not emit clicked(), so the slot is not
// entered again.
void CPreviewLeftPane::ApplyTab()
{
    if (m_nCurTab == 0) {
        m_btnChnList->setChecked(true);
        m_btnChnGroup->setChecked(false);
        m_pChnGroupDlg->HideGroups();
    } else {
        m_btnChnGroup->setChecked(true);
        m_btnChnList->setChecked(false);
        m_pChnGroupDlg->ShowGroups();
    }
    m_stackedWidget->setCurrentIndex(m_nCurTab);
}

// A strip button opens the column on its own tab; the tab is switched first so the column unfolds
// with the right page showing.
void CPreviewLeftPane::OnBtnCollapseChnListClicked()
{
    if (m_nCurTab != 0) {
        m_nCurTab = 0;
        ApplyTab();
    }
    m_bCollapsed = false;
    ApplyCollapse();
}

void CPreviewLeftPane::OnBtnCollapseChnGroupCicked()
{
    if (m_nCurTab != 1) {
        m_nCurTab = 1;
        ApplyTab();
    }
    m_bCollapsed = false;
    ApplyCollapse();
}

void CPreviewLeftPane::OnBtnCollapseClicked()
{
    m_bCollapsed = true;
    ApplyCollapse();
}

void CPreviewLeftPane::OnBtnExpandClicked()
{
    m_bCollapsed = false;
    ApplyCollapse();
}

// The width is fixed in both states, so the surrounding layout cannot stretch the column. During
// construction the refresh at the end returns at once, because the pane is not visible yet.
void CPreviewLeftPane::ApplyCollapse()
{
    if (m_bCollapsed) {
        setFixedWidth(kCollapsedWidth);
        m_widgetCollapse->show();
        m_widgetExpand->hide();
    } else {
        setFixedWidth(kExpandedWidth);
        m_widgetCollapse->hide();
        m_widgetExpand->show();
    }
    OnUpdateChnList();
}

void CPreviewLeftPane::showEvent(QShowEvent *pEvent)
{
    QWidget::showEvent(pEvent);
    // Catches up on changes skipped while hidden; the widget already counts as visible when its
    // show event arrives.
    OnUpdateChnList();
}

void CPreviewLeftPane::OnInitUi()
{
    OnUpdateChnList();
}

void CPreviewLeftPane::OnChnListChange(QString strChnId)
{
    (void)strChnId;
    OnUpdateChnList();
}

void CPreviewLeftPane::OnUpdateChnList()
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    if (!isVisible() || !pMgr->IsLogin()) {
        return;
    }
    const int nCount = pMgr->GetChnCount();
    const int nComposite = pMgr->m_nCompositeChnNum;
    const int nChnNum = nCount - nComposite;
    // Beyond the fixed rows the list grows, so that every channel is listed.
    EnsureRows(nCount + 1);
    for (int i = 1; i <= nCount; i++) {
        // With 17 channels of which one is composite, nChnNum is 16 and channel 17 goes to row 0,
        // the top. With 18 channels and two composites, channels 17 and 18 stay in rows 17 and 18.
        const int nRow = (nComposite == 1 && i == nChnNum + 1) ? 0 : i;
        QListWidgetItem *pItem = m_listChn->item(nRow);
        CChnListItem *pRow = RowItem(nRow);
        TNetNvrChnInfo tInfo;
        memset(&tInfo, 0, sizeof(tInfo));
        // A channel the data manager does not know, or one marked as having no state information,
        // has its row hidden.
        if (pMgr->GetChnInfo(i, &tInfo) && tInfo.bNoStateInfo == 0) {
            if (pRow == nullptr) {
                pRow = new CChnListItem;
                connect(pRow, SIGNAL(SignalChnBitstreamChange(int, int)), this, SLOT(OnChnBitstreamChange(int, int)));
                // The list takes ownership of the widget. It is made once for a row and then
                // reused, so its signal is connected once too.
                m_listChn->setItemWidget(pItem, pRow);
            }
            pRow->SetChnId(i);
            // the row widget paints the text; screen readers read the item's
            pItem->setData(Qt::AccessibleTextRole, pRow->FullText());
            pItem->setHidden(false);
        } else {
            if (pRow != nullptr) {
                // The widget is kept for the channel's return but emptied, so the hidden row no
                // longer stands for a channel.
                pRow->Clear();
            }
            pItem->setHidden(true);
        }
    }
}

void CPreviewLeftPane::OnItemClicked(QListWidgetItem *item)
{
    (void)item;
}

// Starts the row's channel with the stream chosen in that row, provided the channel is online at
// this moment; the state is asked for again because the row may be out of date.
void CPreviewLeftPane::OnItemDoubleClicked(QListWidgetItem *item)
{
    CChnListItem *pRow = item != nullptr ? qobject_cast<CChnListItem *>(m_listChn->itemWidget(item)) : nullptr;
    if (pRow == nullptr) {
        return;
    }
    TNetNvrChnInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    if (CDataMgr::GetInstance()->GetChnInfo(pRow->GetChnId(), &tInfo) && tInfo.bOnline != 0) {
        emit SignalStartPlay(pRow->GetChnId(), pRow->GetBitstreamId());
    }
}

// Passed on under the same rule as a double click: an offline channel's stream change emits
// nothing.
void CPreviewLeftPane::OnChnBitstreamChange(int nChnId, int nBitstreamId)
{
    TNetNvrChnInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    if (CDataMgr::GetInstance()->GetChnInfo(nChnId, &tInfo) && tInfo.bOnline != 0) {
        emit SignalBitstreamChange(nChnId, nBitstreamId);
    }
}

// Forwarded as it comes, without the online test that the flat list's rows go through.
void CPreviewLeftPane::OnChnGroupStartPlay(int nChnId, int nBitstreamId)
{
    emit SignalStartPlay(nChnId, nBitstreamId);
}

void CPreviewLeftPane::OnChnGroupBitstreamChange(int nChnId, int nBitstreamId)
{
    emit SignalBitstreamChange(nChnId, nBitstreamId);
}

// Marks the channel of the newly selected play window in both tabs. Hidden rows are passed over,
// since a cleared widget may still sit in them.
void CPreviewLeftPane::OnSelGridChange(int nChnId, int nGridId)
{
    int nRow = -1;
    for (int i = 0; i < m_listChn->count() && nRow < 0 && nChnId > 0; i++) {
        CChnListItem *pRow = RowItem(i);
        if (!m_listChn->item(i)->isHidden() && pRow != nullptr && pRow->GetChnId() == nChnId) {
            nRow = i;
        }
    }
    // Stays -1 when nChnId is 0 or less or no visible row shows the channel; the list then has no
    // current row.
    m_listChn->setCurrentRow(nRow);
    m_pChnGroupDlg->OnSelGridChange(nChnId, nGridId);
}

// Empties the rows but keeps them and their widgets for the next login. The tab returns to the
// flat list, while a folded column stays folded.
void CPreviewLeftPane::Reset()
{
    for (int i = 0; i < m_listChn->count(); i++) {
        m_listChn->item(i)->setHidden(true);
        if (CChnListItem *pRow = RowItem(i)) {
            pRow->Clear();
        }
    }
    m_pChnGroupDlg->HideGroups();
    m_nCurTab = 0;
    m_btnChnList->setChecked(true);
    m_btnChnGroup->setChecked(false);
    m_stackedWidget->setCurrentIndex(0);
}
