/*
 * The event kinds of the record download dialog: the names shown for a found
 * recording or picture, and the rows its kind combo boxes offer. Texts are
 * the untranslated source texts; callers translate them in the dialog's
 * context.
 */
#ifndef SCENARA_RECEVENTNAMES_H
#define SCENARA_RECEVENTNAMES_H

#include <stdint.h>

#include <QString>
#include <QVector>

struct TEventRow {
    const char *szName;
    uint32_t dwValue;
};

// Event kinds that stand for a group in the search conditions.
enum : uint32_t {
    RECEVENT_ALL_SMART = 0x10000000,
    PICEVENT_ALL = 0x1000000,
    PICEVENT_SMART = 0x20000000,
    PICEVENT_ALL_SMART = 0x20000001,
};

// The name of one record event code, null for a code without one.
const char *RecEventName(uint32_t dwEventType);
// Every picture event the mask holds, translated, joined by "/".
QString PicEventNames(uint32_t dwEventMask);

// Combo rows for the session kind; the intelligent lists keep their newer
// kinds only where the device's masks name them.
QVector<TEventRow> RecTypeRows(bool bCamera);
QVector<TEventRow> RecSmartRows(uint32_t dwRecEventMask);
QVector<TEventRow> PicTypeRows(bool bCamera);
QVector<TEventRow> PicSmartRows(uint32_t dwPicEventMask);

#endif
