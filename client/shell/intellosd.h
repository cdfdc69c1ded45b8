/*
 * The overlay a decoder window lays over its picture: the analysis rules the
 * stream carries, the rectangle of a digital zoom being chosen and the mark of
 * a local recording, drawn into one bitmap and handed to the decoding library.
 * The live and the playback windows share it, and the file names of what they save.
 */
#ifndef SCENARA_INTELLOSD_H
#define SCENARA_INTELLOSD_H

#include <stdint.h>

#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "palvex.h"

class QPainter;

// A channel name fit for a file name: separators and other characters that
// paths or the shell give a meaning become "_".
QString FileNameOfAlias(const QString &strAlias);

// Keeps a new rule record when it differs from the kept one (the library
// repeats it with every picture); false when it is the same.
bool TakeChangedRules(TDecIntellRuleInfo *ptKept, const TDecIntellRuleInfo &tNew);

// What the window shows of the picture: the zoomed part in picture pixels
// (null for the whole) and the picture's size.
struct TOsdView {
    QSize tWidget;
    QRect rcZoom;
    QSize tPicture;
};

// The rules scaled onto the window; counts the stream gives are bounded by the record's arrays.
void DrawIntellRules(QPainter *pPainter, const TDecIntellRuleInfo &tRules, const TOsdView &tView);
// The zoom rectangle being chosen (white, dotted, inside the window) and the recording mark.
void DrawOsdMarks(QPainter *pPainter, QSize tWidget, const QRect *prcChoosing, bool bRecording);

// What a zoom drag from tStart to tEnd over the window chooses inside the part
// of the picture shown (rcShown, picture pixels): the whole picture again (a
// reset, or a drag leftwards or upwards), nothing (a region under 1 % of the
// picture) or the region, written into ptRegion (its window and flag are the caller's).
enum EZoomChoice { ZOOM_WHOLE, ZOOM_TOO_SMALL, ZOOM_REGION };
EZoomChoice ChooseZoomRegion(const QRect &rcShown, QSize tWidget, QPoint tStart, QPoint tEnd, QSize tPicture,
                             bool bReset, TDecDisplayRegion *ptRegion);

// A 32-bit BMP file image of the picture into pBuf; its size, 0 for an empty picture.
int EncodeOsdBmp(const QImage &tImage, std::vector<uint8_t> *pBuf);
// Lays the image over the handle's picture, or with a null image takes the overlay away; the library's result.
int SetOsdImage(uint32_t dwHandle, const QImage &tImage);

#endif
