/*
 * Draws glyphs of one shared font as widget text or as pixmaps, and layers pictures into composed
 * pixmaps. LoadIconFont gives the shared font its family, so it has to run before the helpers can
 * show glyphs from the icon file. The glyph helpers go through IconFontAt, which resizes that
 * single font object, and GlyphText, which turns the number into a string. Icon setters first
 * paint a pixmap with CreateIconfontPixmap, while text setters hand font and string straight to
 * the widget. The setters return without effect on a null target.
 */
#include "iconfont.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QStandardItem>
#include <QStringList>

#include "clientlog.h"

namespace {
// Changes the shared font in place, so the returned reference shows the size of the latest call.
// Pass it on at once, as the callers here do: setFont takes its own copy, and a later call with
// another size leaves earlier widgets alone.
QFont &IconFontAt(int nPixelSize)
{
    QFont &tFont = GetIconFont();
    tFont.setPixelSize(nPixelSize);
    return tFont;
}

QString GlyphText(int nGlyph)
{
    // One QChar is a single UTF-16 unit, so glyph numbers have to fit in 16 bits.
    return QString(QChar(nGlyph));
}
}  // namespace

QFont &GetIconFont()
{
    // Created on first use and never deleted, so no destructor runs for it at exit.
    static QFont *s_pFont = new QFont();
    return *s_pFont;
}

bool LoadIconFont()
{
    int nId = QFontDatabase::addApplicationFont(":/image/image/scenara.ttf");
    QStringList listFamilies = QFontDatabase::applicationFontFamilies(nId);
    // addApplicationFont returns -1 on failure and that id has no families, so this one test
    // covers a missing file as well as an unusable one.
    if (listFamilies.isEmpty()) {
        SCENARA_LOG(2, "icon font not loaded\n");
        return false;
    }
    QFont &tFont = GetIconFont();
    tFont.setFamily(listFamilies.first());
    tFont.setStyleStrategy(QFont::PreferAntialias);
    return true;
}

QPixmap CreateIconfontPixmap(QString strColour, int nGlyph, int nPixelSize, int nWidth, int nHeight)
{
    QPixmap tPixmap(nWidth, nHeight);
    // A new QPixmap has undefined contents; without the fill, stray pixels would show around the
    // glyph.
    tPixmap.fill(Qt::transparent);
    QPainter tPainter(&tPixmap);
    tPainter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    tPainter.setPen(QColor(strColour));
    tPainter.setFont(IconFontAt(nPixelSize));
    tPainter.drawText(QRect(0, 0, nWidth, nHeight), Qt::AlignCenter, GlyphText(nGlyph));
    return tPixmap;
}

void SetIconfontBtn(QAbstractButton *pButton, int nGlyph, int nPixelSize)
{
    if (pButton == nullptr) {
        return;
    }
    pButton->setFont(IconFontAt(nPixelSize));
    pButton->setText(GlyphText(nGlyph));
    pButton->setProperty("class", "IconfontBtn");
}

void SetIconfontBtnIcon(QAbstractButton *pButton, int nGlyph, QString strColour, int nSize)
{
    if (pButton == nullptr) {
        return;
    }
    pButton->setIcon(QIcon(CreateIconfontPixmap(strColour, nGlyph, nSize, nSize, nSize)));
    pButton->setIconSize(QSize(nSize, nSize));
}

void SetIconfontActionIcon(QAction *pAction, int nGlyph, QString strColour, int nPixelSize)
{
    if (pAction == nullptr) {
        return;
    }
    // The pixmap stays 30 x 30 whatever nPixelSize is; that argument sizes only the glyph inside
    // it.
    pAction->setIcon(QIcon(CreateIconfontPixmap(strColour, nGlyph, nPixelSize, 30, 30)));
    pAction->setIconVisibleInMenu(true);
}

void SetIconfontItemText(QStandardItem *pItem, int nGlyph, int nPixelSize)
{
    if (pItem == nullptr) {
        return;
    }
    pItem->setFont(IconFontAt(nPixelSize));
    pItem->setText(GlyphText(nGlyph));
}

void SetIconfontLabel(QLabel *pLabel, int nGlyph, int nPixelSize)
{
    if (pLabel == nullptr) {
        return;
    }
    pLabel->setFont(IconFontAt(nPixelSize));
    pLabel->setText(GlyphText(nGlyph));
    pLabel->setAlignment(Qt::AlignCenter);
}

QPixmap ComposeOverlayPixmap(QString strBase, QString strOverlayRight, QString strOverlayLeft, int nWidth,
                             int nHeight)
{
    QPixmap tPixmap(nWidth, nHeight);
    tPixmap.fill(Qt::transparent);
    QPainter tPainter(&tPixmap);
    tPainter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The base is stretched to the rectangle without keeping its proportions. It has to be drawn
    // first, since the overlays are painted on top of it.
    tPainter.drawPixmap(QRect(0, 0, nWidth, nHeight), QPixmap(strBase));
    if (!strOverlayRight.isEmpty()) {
        QPixmap tRight(strOverlayRight);
        // Anchored by its own size: in a 40 x 40 result a 12 x 12 overlay starts at (28, 28).
        tPainter.drawPixmap(nWidth - tRight.width(), nHeight - tRight.height(), tRight);
    }
    if (!strOverlayLeft.isEmpty()) {
        QPixmap tLeft(strOverlayLeft);
        tPainter.drawPixmap(0, nHeight - tLeft.height(), tLeft);
    }
    return tPixmap;
}

void SetLabelOverlayPixmap(QLabel *pLabel, QString strBase, QString strOverlayRight, QString strOverlayLeft,
                           int nSize)
{
    if (pLabel == nullptr) {
        return;
    }
    pLabel->setPixmap(ComposeOverlayPixmap(strBase, strOverlayRight, strOverlayLeft, nSize, nSize));
}

QPixmap CreateTextPixmap(QString strText)
{
    QFontMetrics tMetrics(QApplication::font());
    // Five spare pixels on each side: a text 60 wide gives a pixmap 70 wide. The painter below
    // must use the same font as these metrics, or the text may not fit.
    const int nWidth = tMetrics.horizontalAdvance(strText) + 10;
    const int nHeight = tMetrics.height() + 10;
    QPixmap tPixmap(nWidth, nHeight);
    tPixmap.fill(QColor(65, 70, 98));
    QPainter tPainter(&tPixmap);
    tPainter.setFont(QApplication::font());
    tPainter.setPen(QPen(QColor(61, 119, 218), 1, Qt::SolidLine));
    // A one-pixel outline reaches one pixel past the rectangle's width. At nWidth 70 it runs from
    // x = 1 to x = 68, leaving one pixel of the plate outside the frame on both sides.
    tPainter.drawRect(QRect(1, 1, nWidth - 3, nHeight - 3));
    tPainter.setPen(Qt::white);
    tPainter.drawText(QRect(0, 0, nWidth, nHeight), Qt::AlignCenter, strText);
    return tPixmap;
}
