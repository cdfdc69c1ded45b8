#include "iconfont.h"

#include <QFontDatabase>
#include <QStringList>

#include "clientlog.h"

QFont &GetIconFont()
{
    static QFont *s_pFont = new QFont();
    return *s_pFont;
}

bool LoadIconFont()
{
    int nId = QFontDatabase::addApplicationFont(":/image/image/scenara.ttf");
    QStringList listFamilies = QFontDatabase::applicationFontFamilies(nId);
    if (listFamilies.isEmpty()) {
        SCENARA_LOG(2, "icon font not loaded\n");
        return false;
    }
    QFont &tFont = GetIconFont();
    tFont.setFamily(listFamilies.first());
    tFont.setStyleStrategy(QFont::PreferAntialias);
    return true;
}
