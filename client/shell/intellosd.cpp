/*
 * Paints stream rules and window marks with a QPainter, turns a zoom drag into a picture region,
 * and passes a finished overlay image to the decoding library. Three coordinate spaces meet here:
 * each rule item's own reference size, picture pixels and window pixels. Drawing maps the first
 * onto the window, through the zoomed part if there is one, while ChooseZoomRegion maps window
 * points back to picture pixels. SetOsdImage encodes the image as a BMP in memory before the
 * library call. File-name cleaning and the test for changed rules stand apart from the drawing.
 */
#include "intellosd.h"

#include <stddef.h>
#include <string.h>

#include <QFont>
#include <QPainter>
#include <QPolygon>

#include "clientlog.h"

// Replaces character by character, so the length stays the same: "Gate 1/2: A" becomes "Gate 1_2_
// A". Different aliases can end up equal, as "a/b" and "a:b" both give "a_b".
QString FileNameOfAlias(const QString &strAlias)
{
    static const char kUnsafe[] = {'\\', '/', ':', '"', '*', '<', '>', '|', '%', '\r', '\n'};
    QString strName = strAlias;
    for (const char c : kUnsafe) {
        strName.replace(QChar(c), QChar('_'));
    }
    return strName;
}

bool TakeChangedRules(TDecIntellRuleInfo *ptKept, const TDecIntellRuleInfo &tNew)
{
    // the handle is the caller's affair: the rules start after it
    const size_t nFrom = offsetof(TDecIntellRuleInfo, nRuleNum);
    const char *pNew = reinterpret_cast<const char *>(&tNew) + nFrom;
    char *pKept = reinterpret_cast<char *>(ptKept) + nFrom;
    // Compares raw bytes up to the end of the record, so a difference in array entries beyond the
    // rule count also counts as a change.
    if (memcmp(pNew, pKept, sizeof(tNew) - nFrom) == 0) {
        return false;
    }
    memcpy(pKept, pNew, sizeof(tNew) - nFrom);
    return true;
}

namespace {

// Maps one item from its reference size nWidth x nHeight to dW x dH, the size in window pixels
// that the whole picture would have. Unzoomed, a window 960 wide and an item 1920 wide give a
// factor of 0.5, so x = 400 lands on 200.
void DrawRuleItem(QPainter *pPainter, const TDecIntellRuleItem &tItem, const TOsdView &tView)
{
    const int nWidgetW = tView.tWidget.width();
    const int nWidgetH = tView.tWidget.height();
    double dW = nWidgetW;
    double dH = nWidgetH;
    // The shift, pens, brushes and fonts set below must not leak into the next item, so every way
    // out has to restore the painter.
    pPainter->save();
    const QRect &rcZoom = tView.rcZoom;
    if (!rcZoom.isNull() && nWidgetW > 0 && nWidgetH > 0 && rcZoom.width() > 0 && rcZoom.height() > 0) {
        // zoomed: the whole picture in window pixels, shifted to the part shown
        const double dSx = static_cast<double>(rcZoom.width()) / nWidgetW;
        const double dSy = static_cast<double>(rcZoom.height()) / nWidgetH;
        // With a window 960 wide, a picture 1920 wide and a zoom 480 wide from x = 240, dSx is 0.5
        // and dW becomes 3840. The shift is then -480, which puts picture column 240 at the
        // window's left edge.
        dW = static_cast<int>(tView.tPicture.width() / dSx);
        dH = static_cast<int>(tView.tPicture.height() / dSy);
        pPainter->translate(-rcZoom.left() / dSx, -rcZoom.top() / dSy);
    }
    // Guards the divisions below: an item without a reference size cannot be scaled and is
    // skipped.
    if (tItem.nWidth <= 0 || tItem.nHeight <= 0) {
        pPainter->restore();
        return;
    }
    const double dXs = dW / tItem.nWidth;
    const double dYs = dH / tItem.nHeight;
    auto pfnX = [dXs](int n) { return static_cast<int>(n * dXs); };
    auto pfnY = [dYs](int n) { return static_cast<int>(n * dYs); };
    // Line width follows the horizontal factor only, even where the two factors differ.
    auto pfnPen = [dXs](uint8_t r, uint8_t g, uint8_t b, uint32_t dwWidth) {
        return QPen(QBrush(QColor(r, g, b, 255)), dwWidth * dXs, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    };
    // The count comes from the stream, so it is capped before it indexes atShape.
    const uint32_t dwShapes = qMin<uint32_t>(tItem.dwShapeNum, 8);
    for (uint32_t i = 0; i < dwShapes; i++) {
        const TDecIntellShape &tShape = tItem.atShape[i];
        switch (tShape.nType) {
        // Types 1 (rectangle), 2 (ellipse) and 4 (line) share the figure record, its two points
        // being opposite corners or line ends.
        case 1:
        case 2:
        case 4: {
            const TDecIntellFigure &t = tShape.tFigure;
            pPainter->setPen(pfnPen(t.byLineR, t.byLineG, t.byLineB, t.dwLineWidth));
            // The size is the difference of the scaled corners, not the scaled difference, so
            // rounding cannot move the far edge away from where its corner maps.
            const QRect rc(pfnX(t.wX1), pfnY(t.wY1), pfnX(t.wX2) - pfnX(t.wX1), pfnY(t.wY2) - pfnY(t.wY1));
            if (tShape.nType == 4) {
                pPainter->setBrush(Qt::NoBrush);
                pPainter->drawLine(pfnX(t.wX1), pfnY(t.wY1), pfnX(t.wX2), pfnY(t.wY2));
                break;
            }
            pPainter->setBrush(t.bNoFill != 0 ? QBrush(Qt::NoBrush) : QBrush(QColor(t.byFillR, t.byFillG, t.byFillB)));
            if (tShape.nType == 1) {
                pPainter->drawRect(rc);
            } else {
                pPainter->drawEllipse(rc);
            }
            break;
        }
        case 5: {
            const TDecIntellText &t = tShape.tText;
            // the text need not end inside its field
            const QString strText = QString::fromLatin1(t.szText, static_cast<int>(strnlen(t.szText, sizeof(t.szText))));
            QFont tFont = pPainter->font();
            // Zero keeps the painter's current size, as setPointSize needs a value above 0. The
            // size is not scaled with the window or the zoom.
            if (t.wPointSize > 0) {
                tFont.setPointSize(t.wPointSize);
            }
            // the record's weight is the hundreds of the usual 100 to 900 scale
            static const int kQtWeight[] = {QFont::Thin,     QFont::ExtraLight, QFont::Light,
                                            QFont::Normal,   QFont::Medium,     QFont::DemiBold,
                                            QFont::Bold,     QFont::ExtraBold,  QFont::Black};
            // The bound keeps the index inside the table: weight 4 picks entry 3, Normal, while 0
            // falls to Thin and 12 to Black.
            tFont.setWeight(kQtWeight[qBound(1, t.nWeight, 9) - 1]);
            pPainter->setFont(tFont);
            pPainter->setPen(QColor(t.byR, t.byG, t.byB));
            // This drawText overload takes the left end of the baseline, so the text stands above
            // the scaled point.
            pPainter->drawText(pfnX(t.wX), pfnY(t.wY), strText);
            break;
        }
        case 7: {
            const TDecIntellPolygon &t = tShape.tPolygon;
            QPolygon tPolygon;
            // Capped like the shape count, so that a large wPointNum cannot read past the points.
            const int nPoints = qMin<int>(t.wPointNum, 16);
            for (int k = 0; k < nPoints; k++) {
                tPolygon << QPoint(pfnX(t.atPoint[k].wX), pfnY(t.atPoint[k].wY));
            }
            pPainter->setPen(pfnPen(t.byLineR, t.byLineG, t.byLineB, t.dwLineWidth));
            pPainter->setBrush(t.bNoFill != 0 ? QBrush(Qt::NoBrush) : QBrush(QColor(t.byFillR, t.byFillG, t.byFillB)));
            // Qt joins the last point to the first. Under the odd-even rule, areas that a
            // self-crossing outline encloses twice stay unfilled.
            pPainter->drawPolygon(tPolygon, Qt::OddEvenFill);
            break;
        }
        default:
            break;
        }
    }
    pPainter->restore();
}

}  // namespace

void DrawIntellRules(QPainter *pPainter, const TDecIntellRuleInfo &tRules, const TOsdView &tView)
{
    // A negative count draws nothing and a large one stops at 16 items.
    const int nRules = qBound(0, tRules.nRuleNum, 16);
    for (int i = 0; i < nRules; i++) {
        DrawRuleItem(pPainter, tRules.atRule[i], tView);
    }
}

void DrawOsdMarks(QPainter *pPainter, QSize tWidget, const QRect *prcChoosing, bool bRecording)
{
    const int nW = tWidget.width();
    const int nH = tWidget.height();
    if (prcChoosing != nullptr) {
        const QRect &rcIn = *prcChoosing;
        // Orders the corners, then clamps them to the window, so a drag in any direction gives a
        // proper rectangle: in a large enough window, left 50 and right -10 become 0 to 50.
        const QRect rc = QRect(QPoint(qBound(0, qMin(rcIn.left(), rcIn.right()), nW - 1),
                                      qBound(0, qMin(rcIn.top(), rcIn.bottom()), nH - 1)),
                               QPoint(qBound(0, qMax(rcIn.left(), rcIn.right()), nW - 1),
                                      qBound(0, qMax(rcIn.top(), rcIn.bottom()), nH - 1)));
        pPainter->setBrush(Qt::NoBrush);
        pPainter->setPen(QPen(Qt::white, 1, Qt::DotLine));
        pPainter->drawRect(rc);
    }
    if (bRecording) {
        pPainter->setPen(QPen(QBrush(Qt::red), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        pPainter->setBrush(Qt::red);
        pPainter->drawEllipse(nW - 15, 5, 8, 8);
    }
}

EZoomChoice ChooseZoomRegion(const QRect &rcShown, QSize tWidget, QPoint tStart, QPoint tEnd, QSize tPicture,
                             bool bReset, TDecDisplayRegion *ptRegion)
{
    // Cleared first, so a choice of the whole picture leaves an all-zero region. A region that is
    // too small, by contrast, stays in ptRegion, so callers must go by the return value.
    ptRegion->nLeft = ptRegion->nRight = ptRegion->nTop = ptRegion->nBottom = 0;
    if (bReset || tStart.x() > tEnd.x() || tStart.y() > tEnd.y()) {
        return ZOOM_WHOLE;
    }
    // Scaling by the part now shown lets zooms nest. With rcShown at x = 480 and 960 wide in a
    // window 480 wide, dSx is 2, so a drag from 100 to 200 selects columns 680 to 880.
    const double dSx = tWidget.width() > 0 ? static_cast<double>(rcShown.width()) / tWidget.width() : 0;
    const double dSy = tWidget.height() > 0 ? static_cast<double>(rcShown.height()) / tWidget.height() : 0;
    ptRegion->nLeft = static_cast<int>(rcShown.x() + tStart.x() * dSx);
    ptRegion->nRight = static_cast<int>(rcShown.x() + tEnd.x() * dSx);
    ptRegion->nTop = static_cast<int>(rcShown.y() + tStart.y() * dSy);
    ptRegion->nBottom = static_cast<int>(rcShown.y() + tEnd.y() * dSy);
    SCENARA_LOG(4, "DEC_SetDisplayRegion bEnable=%d, Region[%d %d %d %d]\n", 1, ptRegion->nLeft, ptRegion->nTop,
                ptRegion->nRight, ptRegion->nBottom);
    // a region under 1 % of the picture is a slip of the hand
    if (tPicture.width() * 0.01 > ptRegion->nRight - ptRegion->nLeft ||
        tPicture.height() * 0.01 > ptRegion->nBottom - ptRegion->nTop) {
        return ZOOM_TOO_SMALL;
    }
    return ZOOM_REGION;
}

int EncodeOsdBmp(const QImage &tImage, std::vector<uint8_t> *pBuf)
{
    const QImage tArgb = tImage.convertToFormat(QImage::Format_ARGB32);
    const int nW = tArgb.width();
    const int nH = tArgb.height();
    // A null image stays null through the conversion, so its zero size is caught here.
    if (pBuf == nullptr || nW <= 0 || nH <= 0) {
        return 0;
    }
    // The 14-byte file header plus the 40-byte info header, and so also the offset of the first
    // pixel.
    const int kHeadLen = 54;
    const int kPixelsPerMetre = 2834;
    const int nPixels = nW * nH * 4;
    // The buffer is four bytes longer than the returned size: a 2 x 2 image returns 70 with 74
    // allocated. Filling with zeros also sets the header fields not written below, among them
    // compression 0 for plain pixels.
    pBuf->assign(static_cast<size_t>(nPixels) + 58, 0);
    uint8_t *p = pBuf->data();
    // Writes byte by byte, lowest first, because BMP fields are little-endian and some offsets are
    // not aligned for a 32-bit store.
    auto pfnPut32 = [](uint8_t *pAt, uint32_t dw) {
        for (int i = 0; i < 4; i++) {
            pAt[i] = static_cast<uint8_t>(dw >> (8 * i));
        }
    };
    p[0] = 'B';
    p[1] = 'M';
    pfnPut32(p + 2, static_cast<uint32_t>(kHeadLen + nPixels));
    pfnPut32(p + 10, kHeadLen);
    pfnPut32(p + 14, 40);
    pfnPut32(p + 18, static_cast<uint32_t>(nW));
    // A positive height declares the rows bottom-up, which is why the copy loop below puts row y
    // at nH - 1 - y.
    pfnPut32(p + 22, static_cast<uint32_t>(nH));
    // One colour plane, then 32 bits per pixel. At that depth rows are already multiples of four
    // bytes and need no padding.
    p[26] = 1;
    p[28] = 32;
    pfnPut32(p + 34, static_cast<uint32_t>(nPixels));
    pfnPut32(p + 38, kPixelsPerMetre);
    pfnPut32(p + 42, kPixelsPerMetre);
    // ARGB32 is blue, green, red, alpha in memory, as the file stores a pixel
    for (int y = 0; y < nH; y++) {
        memcpy(p + kHeadLen + static_cast<size_t>(nH - 1 - y) * nW * 4, tArgb.constScanLine(y),
               static_cast<size_t>(nW) * 4);
    }
    return kHeadLen + nPixels;
}

// Both cases end in DEC_SetOsdParam, whose last argument switches drawing on or off. The -1 for a
// failed encoding comes from here, not from the library.
int SetOsdImage(uint32_t dwHandle, const QImage &tImage)
{
    TDecOsdParam tOsd;
    memset(&tOsd, 0, sizeof(tOsd));
    if (tImage.isNull()) {
        const int nRet = DEC_SetOsdParam(dwHandle, tOsd, 0);
        SCENARA_LOG(4, "tOsdParam.nOsdBuf=%d, nRet=%d, bDraw=%d!\n", tOsd.nOsdBuf, nRet, 0);
        return nRet;
    }
    std::vector<uint8_t> vBmp;
    const int nBmpSize = EncodeOsdBmp(tImage, &vBmp);
    if (nBmpSize <= 0) {
        SCENARA_LOG(2, "tOsdParam.nOsdBuf=%d, nBmpSize=%d!\n", tOsd.nOsdBuf, nBmpSize);
        return -1;
    }
    tOsd.nWidth = tImage.width();
    tOsd.nHeight = tImage.height();
    tOsd.nOsdBuf = nBmpSize;
    // Points into vBmp, which is freed when this function returns.
    tOsd.pOsdBuf = vBmp.data();
    const int nRet = DEC_SetOsdParam(dwHandle, tOsd, 1);
    SCENARA_LOG(4, "tOsdParam.nOsdBuf=%d, nRet=%d, bDraw=%d!\n", tOsd.nOsdBuf, nRet, 1);
    return nRet;
}
