/*
 * The client's own version, the places it looks for a newer one, and the
 * time limits of that search (tests shorten them).
 */
#ifndef SCENARA_CLIENTVERSION_H
#define SCENARA_CLIENTVERSION_H

#include <QString>

#define SCENARA_CLIENT_VERSION "8.1.7.842800"
#define SCENARA_CLIENT_BUILD_DATE "2023-07-15"

// True when strOther, read as "%d.%d.%d.%d" (missing fields 0), is above strOwn.
bool IsNewerVersion(const QString &strOwn, const QString &strOther);

// A value of the update description file (an ini file in GBK), "null" when
// the file or the key is missing.
QString UpdateIniValue(const QString &strIni, const char *szKey);

// The makers' base address of the description file and the installer: the
// build setting unless a test set another.
QString MakersDownloadUrl();
void SetMakersDownloadUrl(const QString &strUrl);

struct TUpgradeTimes {
    int nThreadMs = 30000;     // the background check's whole search
    int nCheckMs = 60000;      // the dialog waits this long for the check
    int nDownloadMs = 300000;  // and this long for the installer
    int nInitDelayMs = 1000;   // a manual check starts this much after opening
};
TUpgradeTimes &UpgradeTimes();

#endif
