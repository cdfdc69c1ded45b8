/*
 * Shows a short message that paints its own icon and text and disappears by timer. ShowTip sets
 * the type and text and starts the single-shot timer, whose timeout hides the label.
 */
#include "statictip.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

namespace {
const int kIconColumn = 16;
const int kMaxWidth = 200;
}  // namespace

CStaticTip::CStaticTip(QWidget *pParent) : QLabel(pParent)
{
    m_tTimer.setSingleShot(true);
    connect(&m_tTimer, SIGNAL(timeout()), this, SLOT(OnTimeOut()));
    // An explicitly hidden child stays hidden when its parent is shown, so the tip appears only
    // through ShowTip.
    hide();
}

void CStaticTip::ShowTip(QString strText, int nType, int nMs)
{
    m_tTimer.stop();
    m_nType = nType;
    setText(strText);
    show();
    repaint();
    // The 26 pixels are the 21 left of the text and 5 after it. A text 100 wide gives 126; one of
    // 300 is held to 200 and cut off.
    setFixedWidth(qMin(fontMetrics().horizontalAdvance(strText) + 26, kMaxWidth));
    m_tTimer.start(nMs);
}

void CStaticTip::OnTimeOut()
{
    hide();
}

void CStaticTip::paintEvent(QPaintEvent *)
{
    QPainter tPainter(this);
    const QRect tRect = rect();
    // Stays null for other types: no icon is drawn, but the text keeps its indent.
    const char *szIcon = nullptr;
    if (m_nType == STATICTIP_SUCCESS) {
        szIcon = ":/image/image/pv_toolbar_tip_success.png";
    } else if (m_nType == STATICTIP_ERROR) {
        szIcon = ":/image/image/pv_toolbar_tip_error.png";
    }
    if (szIcon != nullptr) {
        tPainter.drawPixmap(QRect(0, (tRect.height() - kIconColumn) / 2, kIconColumn, kIconColumn), QPixmap(szIcon));
    }
    QRect tText = tRect;
    tText.setLeft(kIconColumn + 5);
    tPainter.setFont(font());
    tPainter.drawText(tText, Qt::AlignLeft | Qt::AlignVCenter, text());
}
