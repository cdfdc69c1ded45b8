/*
 * Packs a drag record into bytes and reads it back. Both directions use QDataStream with the same
 * field order and widths, so a change to one has to be made in the other.
 */
#include "dragchninfo.h"

#include <QDataStream>
#include <QIODevice>

const char *const g_szDragChnMime = "application/x-dnditemdata";

QByteArray DragChnInfoToBytes(const TDragChnInfo &tInfo)
{
    QByteArray byteData;
    QDataStream tStream(&byteData, QIODevice::WriteOnly);
    tStream << tInfo.bSwapGrid << qint32(tInfo.nGridId) << qint32(tInfo.nChnId) << qint32(tInfo.nBitstreamId);
    return byteData;
}

TDragChnInfo DragChnInfoFromBytes(const QByteArray &byteData)
{
    TDragChnInfo tInfo;
    QDataStream tStream(byteData);
    bool bSwap = false;
    qint32 anValue[3] = {0, 0, 0};
    tStream >> bSwap;
    if (tStream.status() != QDataStream::Ok) {
        return tInfo;
    }
    tInfo.bSwapGrid = bSwap;
    int *apnField[3] = {&tInfo.nGridId, &tInfo.nChnId, &tInfo.nBitstreamId};
    for (int i = 0; i < 3; i++) {
        tStream >> anValue[i];
        // Tested before the store: a failed read sets the value to 0, which would overwrite the -1
        // default of nGridId.
        if (tStream.status() != QDataStream::Ok) {
            break;
        }
        *apnField[i] = anValue[i];
    }
    return tInfo;
}
