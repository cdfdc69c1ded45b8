/*
 * The icon font: one process-wide font whose glyphs (iconfontglyphs.h) the
 * widgets draw as text or pixmaps, and the helpers that put glyphs and
 * composed pictures on buttons, actions, items and labels.
 */
#ifndef SCENARA_ICONFONT_H
#define SCENARA_ICONFONT_H

#include <QFont>
#include <QPixmap>
#include <QString>

#include "iconfontglyphs.h"

class QAbstractButton;
class QAction;
class QLabel;
class QStandardItem;

// Loads ":/image/image/scenara.ttf" into the shared font; false when the file
// yields no family (glyph texts then show in the application's font).
bool LoadIconFont();
// The shared font; callers set its pixel size before each use.
QFont &GetIconFont();

// A transparent width x height pixmap with the glyph centred in strColour.
QPixmap CreateIconfontPixmap(QString strColour, int nGlyph, int nPixelSize, int nWidth, int nHeight);
// The glyph as the button's text, in the icon font; "class" = "IconfontBtn".
void SetIconfontBtn(QAbstractButton *pButton, int nGlyph, int nPixelSize);
// The glyph as the button's size x size icon.
void SetIconfontBtnIcon(QAbstractButton *pButton, int nGlyph, QString strColour, int nSize);
// A 30 x 30 glyph icon, shown in menus too.
void SetIconfontActionIcon(QAction *pAction, int nGlyph, QString strColour, int nPixelSize);
void SetIconfontItemText(QStandardItem *pItem, int nGlyph, int nPixelSize);
void SetIconfontLabel(QLabel *pLabel, int nGlyph, int nPixelSize);

// The base image over the whole rectangle, the overlays at their own size in
// the bottom-right and bottom-left corners (an empty name draws nothing).
QPixmap ComposeOverlayPixmap(QString strBase, QString strOverlayRight, QString strOverlayLeft, int nWidth,
                             int nHeight);
void SetLabelOverlayPixmap(QLabel *pLabel, QString strBase, QString strOverlayRight, QString strOverlayLeft,
                           int nSize);
// The text framed on a dark plate: the picture that follows a dragged channel.
QPixmap CreateTextPixmap(QString strText);

#endif
