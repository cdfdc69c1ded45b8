/*
 * Registers the record vectors with Qt through a static initialiser, which C++ runs once even when
 * threads call together.
 */
#include "recordmetatypes.h"

void RegisterRecordMetaTypes()
{
    static const bool s_bDone = [] {
        qRegisterMetaType<QVector<TNetChnRecItem>>("QVector<TNetChnRecItem>");
        qRegisterMetaType<QVector<TNetSnapPicInfo>>("QVector<TNetSnapPicInfo>");
        qRegisterMetaType<QVector<TNetRecTagInfo>>("QVector<TNetRecTagInfo>");
        return true;
    }();
    (void)s_bDone;
}
