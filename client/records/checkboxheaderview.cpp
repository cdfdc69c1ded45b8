/*
 * Each section is painted as usual, then a check box is laid over the one column given at
 * construction. A press there flips the state, repaints and emits the signal, while SetChecked
 * stores and repaints without emitting, so an owner can match the box to its rows without setting
 * off another select-all.
 */
#include "checkboxheaderview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

CCheckBoxHeaderView::CCheckBoxHeaderView(int nColumn, QWidget *pParent)
    : QHeaderView(Qt::Horizontal, pParent), m_nColumn(nColumn)
{
}

void CCheckBoxHeaderView::SetChecked(bool bChecked)
{
    m_bChecked = bChecked;
    updateSection(m_nColumn);
}

void CCheckBoxHeaderView::mousePressEvent(QMouseEvent *pEvent)
{
    if (logicalIndexAt(pEvent->pos()) == m_nColumn) {
        m_bChecked = !m_bChecked;
        updateSection(m_nColumn);
        emit SignalSelectAllItem(m_bChecked);
    }
    // The base class still gets the press, so section resizing and clicks keep working.
    QHeaderView::mousePressEvent(pEvent);
}

void CCheckBoxHeaderView::paintSection(QPainter *pPainter, const QRect &rect, int nLogicalIndex) const
{
    // Base painting may change the pen, font or brush; restoring them gives the check box a known
    // painter state.
    pPainter->save();
    QHeaderView::paintSection(pPainter, rect, nLogicalIndex);
    pPainter->restore();
    if (nLogicalIndex != m_nColumn) {
        return;
    }
    QStyleOptionButton tOption;
    tOption.initFrom(this);
    tOption.rect = rect;
    tOption.rect.moveLeft(3);
    tOption.state |= m_bChecked ? QStyle::State_On : QStyle::State_Off;
    style()->drawControl(QStyle::CE_CheckBox, &tOption, pPainter);
}
