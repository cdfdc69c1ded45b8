/*
 * Maps setting ids to keys in an ini file and supplies defaults for what the file lacks. A fixed
 * table describes the known settings, and a bit in each id selects its group; id calls look up
 * both before touching the file, while the group calls take names directly and so reach sections
 * outside the table. The constructor fills the defaults first, then writes them out if no file
 * exists yet. The defaults are the only state held in memory.
 */
#include "localcfg.h"

#include <stdlib.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "clientlog.h"

namespace {
const char *const kAppDirName = "ScenaraPro";
// Passed to QSettings as the fallback, so it marks an absent key. A key whose stored text is
// literally "null" therefore reads as absent too.
const char *const kNull = "null";

struct TCfgItem {
    ELocalCfgKey eId;
    const char *szKey;
    const char *szDefault;  // "%1" Documents, "%2" the folder's name
    bool bPath;
};

// In the order the new file lists them, group by group.
const TCfgItem kItems[] = {
    {LOCALCFG_BASICS_LANGUAGE, "language", "cn", false},
    {LOCALCFG_BASICS_CHECKUPGRADE, "checkupgrade", "true", false},
    {LOCALCFG_PLAYPARM_PROTYPE, "protype", "tcp", false},
    {LOCALCFG_PLAYPARM_BITSTREAMTYPE, "bitstramtype", "1", false},
    {LOCALCFG_PLAYPARM_PERFORMANCE, "performance", "2", false},
    {LOCALCFG_PLAYPARM_RESTORELASTPREVIEW, "restorelastpreview", "false", false},
    {LOCALCFG_PLAYPARM_INTELLRULE, "intellrule", "false", false},
    {LOCALCFG_RECORD_RECSIZE, "recsize", "512", false},
    {LOCALCFG_RECORD_LOCALRECPATH, "localrecpath", "%1/%2/Video/PreviewRec", true},
    {LOCALCFG_RECORD_DOWNLOADRECPATH, "downloadrecpath", "%1/%2/Video/Download", true},
    {LOCALCFG_RECORD_PLAYBACKCUTPATH, "playbackcutpath", "%1/%2/Video/PlaybackCut", true},
    {LOCALCFG_SNAP_LOCALPICPATH, "localpicpath", "%1/%2/Pic/Preview", true},
    {LOCALCFG_SNAP_PLAYBACKPICPATH, "playbackpicpath", "%1/%2/Pic/Playback", true},
    {LOCALCFG_SNAP_DOWNLOADPICPATH, "downloadpicpath", "%1/%2/Pic/Download", true},
    {LOCALCFG_SYSTEM_BACKGROUND, "background", "false", false},
    {LOCALCFG_SYSTEM_IGNOREVER, "ignorever", "0", false},
    {LOCALCFG_SYSTEM_HIDESEARCHDEV, "hidesearchdev", "false", false},
};

// Ties a group bit of the ids to its section name in the file.
struct TCfgGroup {
    int nBit;
    const char *szName;
};
const TCfgGroup kGroups[] = {
    {LOCALCFG_GROUP_BASICS, "Basics"}, {LOCALCFG_GROUP_PLAYPARM, "PlayParm"}, {LOCALCFG_GROUP_RECORD, "Record"},
    {LOCALCFG_GROUP_SNAP, "Snap"},     {LOCALCFG_GROUP_SYSTEM, "System"},
};

// Needs an exact match, so a bare group id such as LOCALCFG_GROUP_BASICS finds no row and gives
// null.
const TCfgItem *FindItem(int nId)
{
    for (const TCfgItem &t : kItems) {
        if (t.eId == nId) {
            return &t;
        }
    }
    return nullptr;
}

// The group of the lowest group bit set, or null.
const char *GroupOf(int nId)
{
    for (const TCfgGroup &t : kGroups) {
        // For 0x2000008 the test against 0x02000000 succeeds, giving "PlayParm". The item bits lie
        // below all group bits and cannot match one.
        if (nId & t.nBit) {
            return t.szName;
        }
    }
    return nullptr;
}

// Each call gets its own settings object on the file; none is shared.
class CCfgFile : public QSettings {
public:
    // The codec has to be set before any value is read or written, so that non-ASCII text such as
    // folder names is kept as UTF-8.
    CCfgFile() : QSettings(CLocalCfgDataMgr::GetCfgFilePath(), QSettings::IniFormat) { setIniCodec("UTF-8"); }
};
}  // namespace

CLocalCfgDataMgr *CLocalCfgDataMgr::GetInstance()
{
    // Allocated once and never deleted, so the pointer stays usable until the process ends.
    static CLocalCfgDataMgr *s_pInstance = new CLocalCfgDataMgr();
    return s_pInstance;
}

CLocalCfgDataMgr::CLocalCfgDataMgr()
{
    const QString strDocuments = GetDocumentsPath();
    for (const TCfgItem &t : kItems) {
        QString strDefault = QString::fromUtf8(t.szDefault);
        if (t.bPath) {
            // With Documents at /home/u/Documents, "%1/%2/Pic/Preview" becomes
            // /home/u/Documents/ScenaraPro/Pic/Preview. The two-argument arg() replaces both
            // markers in one pass, so a percent sign within the folder name is not taken for a
            // marker.
            strDefault = ToNativePath(strDefault.arg(strDocuments, kAppDirName));
        }
        m_mapDefault.insert(t.eId, strDefault);
    }
    // An existing file is not topped up; GetValue supplies the default for a key it lacks.
    if (QFileInfo::exists(GetCfgFilePath())) {
        return;
    }
    CCfgFile tFile;
    for (const TCfgGroup &tGroup : kGroups) {
        tFile.beginGroup(tGroup.szName);
        for (const TCfgItem &t : kItems) {
            if (t.eId & tGroup.nBit) {
                tFile.setValue(t.szKey, m_mapDefault.value(t.eId));
            }
        }
        tFile.endGroup();
    }
    // Forces the write now, since status() could not yet show a failure that happens when the
    // object is destroyed.
    tFile.sync();
    if (tFile.status() != QSettings::NoError) {
        SCENARA_LOG(2, "cannot write %s\n", tFile.fileName().toUtf8().constData());
    }
}

void CLocalCfgDataMgr::GetValue(ELocalCfgKey eId, QString &strValue)
{
    const TCfgItem *pItem = FindItem(eId);
    const char *szGroup = GroupOf(eId);
    if (pItem == nullptr || szGroup == nullptr) {
        strValue.clear();
        return;
    }
    CCfgFile tFile;
    strValue = tFile.value(QString("%1/%2").arg(szGroup, pItem->szKey), kNull).toString();
    // Only an absent or "null" value falls back; a stored empty text is returned as it is.
    if (strValue == kNull) {
        strValue = m_mapDefault.value(eId);
    }
}

bool CLocalCfgDataMgr::SetValue(ELocalCfgKey eId, QString strValue)
{
    const TCfgItem *pItem = FindItem(eId);
    const char *szGroup = GroupOf(eId);
    if (pItem == nullptr || szGroup == nullptr) {
        return false;
    }
    // The change is flushed when this object goes out of scope. The result tells only that the id
    // is known, not that the disk write succeeded.
    CCfgFile tFile;
    tFile.setValue(QString("%1/%2").arg(szGroup, pItem->szKey), strValue);
    return true;
}

bool CLocalCfgDataMgr::GetGroupValue(QString strGroup, QString strKey, QString &strValue)
{
    CCfgFile tFile;
    strValue = tFile.value(QString("%1/%2").arg(strGroup, strKey), kNull).toString();
    return strValue != kNull;
}

bool CLocalCfgDataMgr::SetGroupValue(QString strGroup, QString strKey, QString strValue)
{
    CCfgFile tFile;
    tFile.setValue(QString("%1/%2").arg(strGroup, strKey), strValue);
    return true;
}

bool CLocalCfgDataMgr::SaveConfig(const QMap<int, QString> &mapValues)
{
    CCfgFile tFile;
    for (const TCfgGroup &tGroup : kGroups) {
        // System keys are written through SetValue instead. Including them here would blank those
        // the map does not carry.
        if (tGroup.nBit == LOCALCFG_GROUP_SYSTEM) {
            continue;
        }
        tFile.beginGroup(tGroup.szName);
        for (const TCfgItem &t : kItems) {
            if (t.eId & tGroup.nBit) {
                tFile.setValue(t.szKey, mapValues.value(t.eId));
            }
        }
        tFile.endGroup();
    }
    return true;
}

bool CLocalCfgDataMgr::IsTrue(ELocalCfgKey eId)
{
    QString strValue;
    GetValue(eId, strValue);
    return strValue == "true";
}

bool CLocalCfgDataMgr::IsAutoLogin()
{
    QString strValue;
    // "Login" has no rows in the table, so it is read by name. An absent key yields "null", which
    // counts as false.
    GetGroupValue("Login", "autologin", strValue);
    return strValue == "true";
}

bool CLocalCfgDataMgr::IsShowIntellRule()
{
    return IsTrue(LOCALCFG_PLAYPARM_INTELLRULE);
}

bool CLocalCfgDataMgr::IsRestoreLastPreview()
{
    return IsTrue(LOCALCFG_PLAYPARM_RESTORELASTPREVIEW);
}

bool CLocalCfgDataMgr::IsHideSearchDev()
{
    return IsTrue(LOCALCFG_SYSTEM_HIDESEARCHDEV);
}

QString CLocalCfgDataMgr::ToNativePath(QString strPath)
{
    return QDir::toNativeSeparators(strPath);
}

QString CLocalCfgDataMgr::GetDocumentsPath()
{
    const char *szXdg = getenv("XDG_DOCUMENTS_DIR");
    // A variable that is set but empty counts as unset.
    if (szXdg != nullptr && szXdg[0] != '\0') {
        return QString::fromLocal8Bit(szXdg);
    }
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString CLocalCfgDataMgr::GetCfgDirPath()
{
    QString strDir = QString("%1/%2/").arg(GetDocumentsPath(), kAppDirName);
    QDir().mkpath(strDir);
    return ToNativePath(strDir);
}

QString CLocalCfgDataMgr::GetCfgFilePath()
{
    QDir().mkpath(QString("%1/%2/").arg(GetDocumentsPath(), kAppDirName));
    // The second marker serves twice, as folder and as file name: ScenaraPro/ScenaraPro.ini.
    return ToNativePath(QString("%1/%2/%2.ini").arg(GetDocumentsPath(), kAppDirName));
}
