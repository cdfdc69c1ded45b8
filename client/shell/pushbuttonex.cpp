/*
 * Adds two click signals, chosen by where the mouse is released, on top of the normal button
 * handling.
 */
#include "pushbuttonex.h"

#include <QMouseEvent>

void CPushButtonEx::mouseReleaseEvent(QMouseEvent *pEvent)
{
    if (m_bEnableExArea) {
        const QRect tRect = rect();
        // With a width of 100 and a height of 40, right() is 99 and bottom() 39, so the area
        // starts at (72, 27).
        const QRect tExArea(QPoint(tRect.right() / 4 * 3, tRect.bottom() / 4 * 3), tRect.bottomRight());
        if (tExArea.contains(pEvent->pos())) {
            emit SignalClickedExArea();
        } else {
            emit SignalClicked();
        }
    }
    QPushButton::mouseReleaseEvent(pEvent);
}
