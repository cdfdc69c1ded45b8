/*
 * The record a channel row or a play window carries when it is dragged onto
 * a play window, and its MIME form.
 */
#ifndef SCENARA_DRAGCHNINFO_H
#define SCENARA_DRAGCHNINFO_H

#include <QByteArray>
#include <QString>

struct TDragChnInfo {
    bool bSwapGrid = false;  // the drag comes from a play window
    int nGridId = -1;        // that window's grid index
    int nChnId = 0;
    int nBitstreamId = 0;
};

extern const char *const g_szDragChnMime;  // "application/x-dnditemdata"

// QDataStream's default form: a byte for the flag, then three big-endian
// 32-bit numbers.
QByteArray DragChnInfoToBytes(const TDragChnInfo &tInfo);
// Fields the bytes do not reach keep their defaults.
TDragChnInfo DragChnInfoFromBytes(const QByteArray &byteData);

#endif
