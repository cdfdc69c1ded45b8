/*
 * Sections are stacked in a scroll area, each a checkable header button with a content widget
 * below it. m_listItems holds the sections in display order, and RebuildLayout() lays them out
 * afresh whenever one is added or all are cleared. A click and the two state setters change the
 * header's check mark, its arrow icon and the content's visibility together, so the three stay in
 * step.
 */
#include "collapsepane.h"

#include <QVariant>
#include <QFontMetrics>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "iconfont.h"

namespace {
const int kTitleElideWidth = 180;
}  // namespace

CCollapsePane::CCollapsePane(QWidget *pParent) : QWidget(pParent)
{
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    m_pScrollArea = new QScrollArea;
    m_pScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pScrollArea->setWidgetResizable(true);
    m_pScrollArea->setStyleSheet(".QScrollArea{border-style:none;background:#FFFFFF;}");
    m_widgetContent = new QWidget;
    m_widgetContent->setObjectName("m_widgetContent");
    m_widgetContent->setProperty("form", "collapsepane");
    m_widgetContent->setAttribute(Qt::WA_StyledBackground);
    m_widgetContent->setStyleSheet("QWidget#m_widgetContent{background:#FFFFFF;}");
    m_pScrollArea->setWidget(m_widgetContent);
    pLayout->addWidget(m_pScrollArea);

    m_tCollapsed = CreateIconfontPixmap("#000000", ICONFONT_ArrowLeft, 30, 30, 30);
    m_tExpanded = CreateIconfontPixmap("#000000", ICONFONT_ArrowDown, 30, 30, 30);
    // With no items yet, this first call creates the content layout and leaves just the stretch in
    // it.
    RebuildLayout();
}

int CCollapsePane::AddItem(QString strTitle, QWidget *pContent, QVariant varData)
{
    if (pContent == nullptr) {
        return -1;
    }
    auto *pHeader = new QPushButton(m_widgetContent);
    pHeader->setCheckable(true);
    pHeader->setProperty("form", "collapsepanebtn");
    pHeader->setObjectName("collapseItemTitle");
    pHeader->setLayoutDirection(Qt::RightToLeft);
    pHeader->setIcon(QIcon(m_tCollapsed));
    pHeader->setFixedHeight(35);
    // Elision measures in fractions of a pixel: a title of 180 whole pixels
    // could lose its end without getting the tool tip that shows it.
    const QFontMetrics tMetrics = pHeader->fontMetrics();
    // A title of 180 pixels is shown whole; one of 181 is shortened and carries its full text as a
    // tool tip.
    const bool bTooWide = tMetrics.horizontalAdvance(strTitle) > kTitleElideWidth;
    pHeader->setText(bTooWide ? tMetrics.elidedText(strTitle, Qt::ElideRight, kTitleElideWidth) : strTitle);
    pHeader->setToolTip(bTooWide ? strTitle : QString());
    connect(pHeader, SIGNAL(clicked()), this, SLOT(OnButtonClick()));
    // An explicit hide keeps the content closed when the pane itself is shown, matching the
    // unchecked header and the collapsed arrow.
    pContent->hide();
    m_listItems.append({pHeader, pContent, varData});
    RebuildLayout();
    // The count is also the new item's index for the setters: the first item returns 1.
    return m_listItems.size();
}

CCollapsePane::TItem *CCollapsePane::ItemAt(int nIndex)
{
    // With three items, 1 to 3 are valid, while 0 and 4 give null. The pointer leads into the
    // list, so it must not be kept across AddItem() or Clear().
    if (nIndex < 1 || nIndex > m_listItems.size()) {
        return nullptr;
    }
    return &m_listItems[nIndex - 1];
}

void CCollapsePane::SetItemState(int nIndex, bool bExpand)
{
    TItem *pItem = ItemAt(nIndex);
    if (pItem == nullptr) {
        return;
    }
    // setChecked() does not raise clicked(), so OnButtonClick() does not run and no state signal
    // goes out from here.
    pItem->pHeader->setChecked(bExpand);
    pItem->pContent->setVisible(bExpand);
    pItem->pHeader->setIcon(QIcon(bExpand ? m_tExpanded : m_tCollapsed));
}

void CCollapsePane::SetItemExpand(int nIndex, bool bShow)
{
    TItem *pItem = ItemAt(nIndex);
    // isHidden() tells the header's own state, whereas isVisible() would also be false while the
    // pane is not on screen. An item already in the wanted state is left alone, its expansion
    // included, and sends no signal.
    if (pItem == nullptr || !pItem->pHeader->isHidden() == bShow) {
        return;
    }
    pItem->pHeader->setVisible(bShow);
    pItem->pHeader->setChecked(false);
    pItem->pContent->hide();
    pItem->pHeader->setIcon(QIcon(m_tCollapsed));
    emit SignalItemStateChange(pItem->varData, bShow);
}

void CCollapsePane::Clear()
{
    for (TItem &tItem : m_listItems) {
        delete tItem.pHeader;
    }
    // The list has to be empty before the rebuild, which would otherwise add the deleted headers
    // again.
    m_listItems.clear();
    RebuildLayout();
}

int CCollapsePane::GetScrollPos()
{
    return m_pScrollArea->verticalScrollBar()->value();
}

void CCollapsePane::SetScrollPos(int nPos)
{
    m_pScrollArea->verticalScrollBar()->setValue(nPos);
}

void CCollapsePane::OnButtonClick()
{
    for (TItem &tItem : m_listItems) {
        if (tItem.pHeader != sender()) {
            continue;
        }
        // The button has already toggled when clicked() arrives, so this is the new state.
        const bool bChecked = tItem.pHeader->isChecked();
        tItem.pContent->setVisible(bChecked);
        tItem.pHeader->setIcon(QIcon(bChecked ? m_tExpanded : m_tCollapsed));
        emit SignalItemStateChange(tItem.varData, bChecked);
        break;
    }
    update();
}

void CCollapsePane::RebuildLayout()
{
    if (m_pContentLayout == nullptr) {
        m_pContentLayout = new QVBoxLayout(m_widgetContent);
        m_pContentLayout->setContentsMargins(0, 0, 0, 0);
        m_pContentLayout->setSpacing(0);
        // The content widget's size limits follow the layout, so opened sections make it taller
        // and the scroll area can scroll over them.
        m_pContentLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    }
    // takeAt() gives up only the layout's entry; deleting that leaves the header and content
    // widgets alive to be added again. The old stretch goes the same way, so there is one after
    // each rebuild.
    while (QLayoutItem *pEntry = m_pContentLayout->takeAt(0)) {
        delete pEntry;
    }
    for (const TItem &tItem : m_listItems) {
        m_pContentLayout->addWidget(tItem.pHeader);
        m_pContentLayout->addWidget(tItem.pContent);
    }
    // The stretch takes the spare height, which keeps the sections together at the top.
    m_pContentLayout->addStretch();
}
