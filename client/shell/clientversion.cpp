/*
 * Version texts are compared as numbers here, and the update search gets its settings: values from
 * the description file, the makers' address and the time limits. The last two live in function
 * statics, so a change made by one caller is seen by later ones.
 */
#include "clientversion.h"

#include <stdio.h>

#include <QSettings>

namespace {
void ParseVersion(const QString &strVer, int anOut[4])
{
    // Zeros come first because sscanf leaves the fields it cannot read untouched: "8.2" gives 8,
    // 2, 0, 0.
    anOut[0] = anOut[1] = anOut[2] = anOut[3] = 0;
    sscanf(strVer.toLatin1().constData(), "%d.%d.%d.%d", &anOut[0], &anOut[1], &anOut[2], &anOut[3]);
}

QString &MakersUrl()
{
    static QString s_strUrl = QStringLiteral(SCENARA_MAKERS_DOWNLOAD_URL);
    return s_strUrl;
}
}  // namespace

bool IsNewerVersion(const QString &strOwn, const QString &strOther)
{
    int anOwn[4];
    int anOther[4];
    ParseVersion(strOwn, anOwn);
    ParseVersion(strOther, anOther);
    for (int i = 0; i < 4; i++) {
        if (anOwn[i] != anOther[i]) {
            return anOwn[i] < anOther[i];
        }
    }
    return false;
}

QString UpdateIniValue(const QString &strIni, const char *szKey)
{
    QSettings tIni(strIni, QSettings::IniFormat);
    tIni.setIniCodec("GBK");
    return tIni.value(szKey, "null").toString();
}

QString MakersDownloadUrl()
{
    return MakersUrl();
}

void SetMakersDownloadUrl(const QString &strUrl)
{
    MakersUrl() = strUrl;
}

TUpgradeTimes &UpgradeTimes()
{
    static TUpgradeTimes s_tTimes;
    return s_tTimes;
}
