/*
 * Links Qt's scenara resource collection in; the macro must stay outside any namespace.
 */
#include "clientresources.h"

#include <QtCore/QtGlobal>

void InitClientResources()
{
    Q_INIT_RESOURCE(scenara);
}
