/*
 * The client's local settings: one ini file in the user's Documents folder,
 * read and written anew on every call, so a value written anywhere in the
 * client is seen at once everywhere else.
 */
#ifndef SCENARA_LOCALCFG_H
#define SCENARA_LOCALCFG_H

#include <QMap>
#include <QString>

// The high byte names the group, the low bits the item (one bit each).
enum ELocalCfgKey {
    LOCALCFG_GROUP_BASICS = 0x01000000,
    LOCALCFG_GROUP_PLAYPARM = 0x02000000,
    LOCALCFG_GROUP_RECORD = 0x04000000,
    LOCALCFG_GROUP_SNAP = 0x08000000,
    LOCALCFG_GROUP_SYSTEM = 0x10000000,

    LOCALCFG_BASICS_LANGUAGE = 0x1000001,
    LOCALCFG_BASICS_CHECKUPGRADE = 0x1000002,
    LOCALCFG_PLAYPARM_PROTYPE = 0x2000001,
    LOCALCFG_PLAYPARM_BITSTREAMTYPE = 0x2000002,
    LOCALCFG_PLAYPARM_PERFORMANCE = 0x2000004,
    LOCALCFG_PLAYPARM_RESTORELASTPREVIEW = 0x2000008,
    LOCALCFG_PLAYPARM_INTELLRULE = 0x2000010,
    LOCALCFG_RECORD_RECSIZE = 0x4000001,
    LOCALCFG_RECORD_LOCALRECPATH = 0x4000002,
    LOCALCFG_RECORD_PLAYBACKCUTPATH = 0x4000004,
    LOCALCFG_RECORD_DOWNLOADRECPATH = 0x4000008,
    LOCALCFG_SNAP_LOCALPICPATH = 0x8000001,
    LOCALCFG_SNAP_PLAYBACKPICPATH = 0x8000002,
    LOCALCFG_SNAP_DOWNLOADPICPATH = 0x8000004,
    LOCALCFG_SYSTEM_BACKGROUND = 0x10000001,
    LOCALCFG_SYSTEM_IGNOREVER = 0x10000008,
    LOCALCFG_SYSTEM_HIDESEARCHDEV = 0x10000010,
};

class CLocalCfgDataMgr {
public:
    // The process's store, made (and the file created) on the first call.
    static CLocalCfgDataMgr *GetInstance();

    // The process uses GetInstance; tests build their own on a temporary folder.
    CLocalCfgDataMgr();

    // The stored text, or the id's default when it is absent or "null"; the
    // empty text for an id outside the table.
    void GetValue(ELocalCfgKey eId, QString &strValue);
    // The value a key has until the user sets one.
    QString GetDefaultValue(ELocalCfgKey eId) const { return m_mapDefault.value(eId); }
    // False, writing nothing, for an id outside the table.
    bool SetValue(ELocalCfgKey eId, QString strValue);
    // The stored text, or "null" and false when absent.
    bool GetGroupValue(QString strGroup, QString strKey, QString &strValue);
    bool SetGroupValue(QString strGroup, QString strKey, QString strValue);
    // Writes every key of Basics, PlayParm, Record and Snap from the map (an
    // id missing from it as the empty text); System is left alone.
    bool SaveConfig(const QMap<int, QString> &mapValues);

    bool IsAutoLogin();
    bool IsShowIntellRule();
    bool IsRestoreLastPreview();
    bool IsHideSearchDev();

    static QString ToNativePath(QString strPath);
    // The settings folder with its trailing separator, created if missing.
    static QString GetCfgDirPath();
    // The ini file's path, after creating the folder.
    static QString GetCfgFilePath();
    // The user's Documents folder: $XDG_DOCUMENTS_DIR, else Qt's choice.
    static QString GetDocumentsPath();

private:
    bool IsTrue(ELocalCfgKey eId);

    QMap<int, QString> m_mapDefault;
};

#endif
