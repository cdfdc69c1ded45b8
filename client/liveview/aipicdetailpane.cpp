/*
 * Stores two images and a caption and paints them into rectangles worked out anew from the
 * widget's current size. SetData replaces all three and schedules a repaint; paintEvent then asks
 * Layout for the geometry, which is static and needs no widget. A null image is not drawn but
 * still takes its place in the layout.
 */
#include "aipicdetailpane.h"

#include <QPainter>

namespace {

const int kAiPicMargin = 6;
const int kAiPicTallBottom = 380;
const int kAiSmallGap = 20;
const int kAiSmallMaxWidth = 220;

// Layout divides by this ratio, so an empty size must not yield zero.
double PictureRatio(QSize tSize)
{
    return tSize.width() > 0 && tSize.height() > 0 ? double(tSize.width()) / double(tSize.height()) : 1.0;
}

}  // namespace

CAiPicDetailPane::CAiPicDetailPane(QWidget *pParent) : QWidget(pParent) {}

void CAiPicDetailPane::SetData(QImage tLarge, QImage tSmall, QString strText)
{
    m_tLarge = tLarge;
    m_tSmall = tSmall;
    m_strText = strText;
    update();
}

TAiPicDetailLayout CAiPicDetailPane::Layout(QRect r, QSize tLarge, QSize tSmall)
{
    TAiPicDetailLayout tLayout;
    const double fLarge = PictureRatio(tLarge);
    // Wider than high: the width fills r less both margins and the height follows. For r at 0,0
    // with width 400 and ratio 2, nWidth is 387 and the bottom 6 + 193 = 199.
    if (fLarge > 1.0) {
        const int nWidth = r.right() - kAiPicMargin - (r.left() + kAiPicMargin);
        tLayout.rcLarge.setCoords(r.left() + kAiPicMargin, r.top() + kAiPicMargin, r.right() - kAiPicMargin,
                                  r.top() + kAiPicMargin + int(nWidth / fLarge));
    } else {
        const int nTop = r.top() + kAiPicMargin;
        // Square or tall: the height is fixed instead, down to y = 380 in widget coordinates, not
        // relative to r. With r.top() 0 and ratio 0.5 the width is 374 * 0.5 = 187.
        const int nWidth = int((kAiPicTallBottom - nTop) * fLarge);
        const int nLeft = (r.width() - nWidth) / 2 + r.left();
        tLayout.rcLarge.setCoords(nLeft, nTop, nLeft + nWidth, kAiPicTallBottom);
    }
    const double fSmall = PictureRatio(tSmall);
    const int nTop = tLayout.rcLarge.bottom() + kAiSmallGap;
    int nBottom = r.bottom() - kAiPicMargin;
    int nWidth = int((nBottom - nTop) * fSmall);
    // Past the width limit the height is derived from the width instead; ratio 2 gives 220 by 110.
    if (nWidth > kAiSmallMaxWidth) {
        nWidth = kAiSmallMaxWidth;
        nBottom = nTop + int(kAiSmallMaxWidth / fSmall);
    }
    tLayout.rcSmall.setCoords(r.left() + kAiPicMargin, nTop, r.left() + nWidth, nBottom);
    tLayout.rcText.setCoords(tLayout.rcSmall.right() + kAiPicMargin, nTop, r.right(), r.bottom());
    return tLayout;
}

void CAiPicDetailPane::paintEvent(QPaintEvent *pEvent)
{
    QWidget::paintEvent(pEvent);
    QPainter tPainter(this);
    tPainter.setRenderHint(QPainter::Antialiasing);
    const TAiPicDetailLayout tLayout = Layout(rect(), m_tLarge.size(), m_tSmall.size());
    if (!m_tLarge.isNull()) {
        tPainter.drawImage(tLayout.rcLarge, m_tLarge);
    }
    if (!m_tSmall.isNull()) {
        tPainter.drawImage(tLayout.rcSmall, m_tSmall);
    }
    tPainter.setPen(QColor(0, 0, 0, 255));
    tPainter.drawText(tLayout.rcText, Qt::AlignLeft | Qt::AlignTop, m_strText);
}
