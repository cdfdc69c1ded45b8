/*
 * The records the query threads hand to the GUI thread through queued
 * signals, known to Qt's meta-type system by name.
 */
#ifndef SCENARA_RECORDMETATYPES_H
#define SCENARA_RECORDMETATYPES_H

#include <QMetaType>
#include <QVector>

#include "netsdkrecord.h"
#include "netsdkrectag.h"

Q_DECLARE_METATYPE(TNetChnRecItem)
Q_DECLARE_METATYPE(TNetSnapPicInfo)
Q_DECLARE_METATYPE(TNetRecTagInfo)

// Registers the vectors under their names ("QVector<TNetChnRecItem>" ...);
// any number of calls, from any thread.
void RegisterRecordMetaTypes();

#endif
