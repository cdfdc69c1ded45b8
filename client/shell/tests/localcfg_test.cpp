// The settings store on a temporary Documents folder, checked against crudini.
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <gtest/gtest.h>

#include "clienttestenv.h"
#include "localcfg.h"

namespace {
// Runs the settings store on a fresh ini file, with the crudini tool as a second reader and writer
// of the same file. Each test makes the temporary Documents folder first and the store after it,
// because constructing the store is what creates a missing file there. Values are written on one
// side and read on the other, which checks both the form on disk and the store's own reading.
// Where nothing may be written, the bytes of the file are compared before and after.
struct TDefault {
    ELocalCfgKey eId;
    const char *szGroup;
    const char *szKey;
    const char *szDefault;  // "%1" is the Documents folder
};

// Group and key are the literal names in the file, down to the spelling of "bitstramtype", so they
// must stay the same as those the store writes.
const TDefault kDefaults[] = {
    {LOCALCFG_BASICS_LANGUAGE, "Basics", "language", "cn"},
    {LOCALCFG_BASICS_CHECKUPGRADE, "Basics", "checkupgrade", "true"},
    {LOCALCFG_PLAYPARM_PROTYPE, "PlayParm", "protype", "tcp"},
    {LOCALCFG_PLAYPARM_BITSTREAMTYPE, "PlayParm", "bitstramtype", "1"},
    {LOCALCFG_PLAYPARM_PERFORMANCE, "PlayParm", "performance", "2"},
    {LOCALCFG_PLAYPARM_RESTORELASTPREVIEW, "PlayParm", "restorelastpreview", "false"},
    {LOCALCFG_PLAYPARM_INTELLRULE, "PlayParm", "intellrule", "false"},
    {LOCALCFG_RECORD_RECSIZE, "Record", "recsize", "512"},
    {LOCALCFG_RECORD_LOCALRECPATH, "Record", "localrecpath", "%1/ScenaraPro/Video/PreviewRec"},
    {LOCALCFG_RECORD_PLAYBACKCUTPATH, "Record", "playbackcutpath", "%1/ScenaraPro/Video/PlaybackCut"},
    {LOCALCFG_RECORD_DOWNLOADRECPATH, "Record", "downloadrecpath", "%1/ScenaraPro/Video/Download"},
    {LOCALCFG_SNAP_LOCALPICPATH, "Snap", "localpicpath", "%1/ScenaraPro/Pic/Preview"},
    {LOCALCFG_SNAP_PLAYBACKPICPATH, "Snap", "playbackpicpath", "%1/ScenaraPro/Pic/Playback"},
    {LOCALCFG_SNAP_DOWNLOADPICPATH, "Snap", "downloadpicpath", "%1/ScenaraPro/Pic/Download"},
    {LOCALCFG_SYSTEM_BACKGROUND, "System", "background", "false"},
    {LOCALCFG_SYSTEM_IGNOREVER, "System", "ignorever", "0"},
    {LOCALCFG_SYSTEM_HIDESEARCHDEV, "System", "hidesearchdev", "false"},
};

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray ReadFile(const QString &strPath)
{
    QFile f(strPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function that returns void, and a failure leaves only this helper, not the
// calling test. The file is closed on return, so its bytes are there for a store made next.
void WriteFile(const QString &strPath, const QByteArray &byte)
{
    QFile f(strPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(byte);
}

// crudini's reading of one key, or "<absent>".
QString Crudini(const CScopedDocuments &tDocs, const char *szGroup, const char *szKey)
{
    QString strOut;
    int nRet = RunCommand(QString("crudini --get '%1' '%2' '%3' 2>/dev/null").arg(tDocs.IniPath(), szGroup, szKey),
                          &strOut);
    // The exit status tells a missing key from an empty one: an empty value comes back as "" with
    // status 0. The output is trimmed, so spaces around a value do not show.
    return nRet == 0 ? strOut.trimmed() : QString("<absent>");
}

void CrudiniSet(const CScopedDocuments &tDocs, const char *szGroup, const char *szKey, const QString &strValue)
{
    ASSERT_EQ(RunCommand(QString("crudini --set '%1' '%2' '%3' '%4'").arg(tDocs.IniPath(), szGroup, szKey, strValue)), 0);
}
}  // namespace

TEST(LocalCfgTest, MissingFileGetsAllSeventeenDefaults)
{
    CScopedDocuments tDocs;
    // Shows that the file comes from the constructor on the next line and not from the temporary
    // folder.
    ASSERT_FALSE(QFileInfo::exists(tDocs.IniPath()));
    CLocalCfgDataMgr tCfg;
    ASSERT_TRUE(QFileInfo::exists(tDocs.IniPath()));
    EXPECT_EQ(CLocalCfgDataMgr::GetCfgFilePath(), tDocs.IniPath());
    EXPECT_EQ(CLocalCfgDataMgr::GetCfgDirPath(), tDocs.Path() + "/ScenaraPro/");

    QString strSections;
    ASSERT_EQ(RunCommand(QString("crudini --get '%1'").arg(tDocs.IniPath()), &strSections), 0);
    EXPECT_EQ(strSections.split('\n', Qt::SkipEmptyParts),
              (QStringList{"Basics", "PlayParm", "Record", "Snap", "System"}));
    int nKeys = 0;
    for (const TDefault &t : kDefaults) {
        // With /tmp/d as the Documents folder, "%1/ScenaraPro/Pic/Preview" becomes
        // /tmp/d/ScenaraPro/Pic/Preview. A default without %1 comes through arg unchanged.
        QString strExpect = QString(t.szDefault).arg(tDocs.Path());
        EXPECT_EQ(Crudini(tDocs, t.szGroup, t.szKey), strExpect) << t.szKey;
        QString strValue;
        tCfg.GetValue(t.eId, strValue);
        EXPECT_EQ(strValue, strExpect) << t.szKey;
        nKeys++;
    }
    EXPECT_EQ(nKeys, 17);
    QString strAll;
    RunCommand(QString("crudini --get --format=lines '%1'").arg(tDocs.IniPath()), &strAll);
    // This counts the keys of the whole file: with the seventeen rows found above, a total of
    // seventeen leaves no room for a key outside the table.
    EXPECT_EQ(strAll.split('\n', Qt::SkipEmptyParts).size(), 17) << qPrintable(strAll);
}

TEST(LocalCfgTest, ExistingFileIsNeverRewritten)
{
    CScopedDocuments tDocs;
    // Called for its effect, as the result is dropped: the folder must exist before WriteFile,
    // since QFile creates no folders.
    CLocalCfgDataMgr::GetCfgDirPath();
    const QByteArray byteOld = "; kept as it is\n[PlayParm]\nprotype = udp\n";
    WriteFile(tDocs.IniPath(), byteOld);
    CLocalCfgDataMgr tCfg;
    EXPECT_EQ(ReadFile(tDocs.IniPath()), byteOld);

    QString strValue;
    tCfg.GetValue(LOCALCFG_PLAYPARM_PROTYPE, strValue);
    EXPECT_EQ(strValue, "udp");
    tCfg.GetValue(LOCALCFG_PLAYPARM_BITSTREAMTYPE, strValue);  // missing: served from the defaults
    EXPECT_EQ(strValue, "1");
    // Serving a default must not write it back: the file still lacks the key that was just read.
    EXPECT_EQ(ReadFile(tDocs.IniPath()), byteOld);
}

TEST(LocalCfgTest, NullReadsAsAbsent)
{
    CScopedDocuments tDocs;
    CLocalCfgDataMgr tCfg;
    // Written after the store was made, so the reads below also show that it notices changes from
    // outside.
    CrudiniSet(tDocs, "PlayParm", "performance", "null");
    CrudiniSet(tDocs, "Login", "ip", "null");
    QString strValue;
    tCfg.GetValue(LOCALCFG_PLAYPARM_PERFORMANCE, strValue);
    EXPECT_EQ(strValue, "2");
    // The return value, not the string, tells that a key is absent: the call gives false while
    // strValue still reads "null". The read by id above goes further and puts the default 2 in its
    // place.
    EXPECT_FALSE(tCfg.GetGroupValue("Login", "ip", strValue));
    EXPECT_EQ(strValue, "null");
    EXPECT_FALSE(tCfg.GetGroupValue("Login", "never-written", strValue));
    EXPECT_EQ(strValue, "null");
    // The comparison is case-sensitive.
    CrudiniSet(tDocs, "Login", "ip", "NULL");
    EXPECT_TRUE(tCfg.GetGroupValue("Login", "ip", strValue));
    EXPECT_EQ(strValue, "NULL");
}

TEST(LocalCfgTest, SaveConfigLeavesSystemAlone)
{
    CScopedDocuments tDocs;
    CLocalCfgDataMgr tCfg;
    ASSERT_TRUE(tCfg.SetValue(LOCALCFG_SYSTEM_IGNOREVER, "8.1.7.842800"));
    ASSERT_TRUE(tCfg.SetValue(LOCALCFG_SYSTEM_BACKGROUND, "true"));
    ASSERT_TRUE(tCfg.SetValue(LOCALCFG_SYSTEM_HIDESEARCHDEV, "true"));

    // The System entry is in the map on purpose: SaveConfig must pass over it and keep the version
    // set above.
    QMap<int, QString> mapValues{
        {LOCALCFG_PLAYPARM_PROTYPE, "udp"},
        {LOCALCFG_RECORD_RECSIZE, "1024"},
        {LOCALCFG_SNAP_LOCALPICPATH, "/srv/pic"},
        {LOCALCFG_SYSTEM_IGNOREVER, "must not be written"},
    };
    // The other groups are written as a whole, so a caller must pass each value it wants to keep:
    // language was "cn" in the new file and is empty after this call.
    EXPECT_TRUE(tCfg.SaveConfig(mapValues));
    EXPECT_EQ(Crudini(tDocs, "PlayParm", "protype"), "udp");
    EXPECT_EQ(Crudini(tDocs, "Record", "recsize"), "1024");
    EXPECT_EQ(Crudini(tDocs, "Snap", "localpicpath"), "/srv/pic");
    EXPECT_EQ(Crudini(tDocs, "Basics", "language"), "");  // missing from the map: empty
    EXPECT_EQ(Crudini(tDocs, "System", "ignorever"), "8.1.7.842800");
    EXPECT_EQ(Crudini(tDocs, "System", "background"), "true");
    EXPECT_EQ(Crudini(tDocs, "System", "hidesearchdev"), "true");
    EXPECT_TRUE(tCfg.IsHideSearchDev());
}

TEST(LocalCfgTest, UnknownIdWritesNothing)
{
    CScopedDocuments tDocs;
    CLocalCfgDataMgr tCfg;
    const QByteArray byteBefore = ReadFile(tDocs.IniPath());
    // None of these ids names a setting, the last being the id of a whole group. The cast is
    // needed to pass such numbers as a key.
    for (int nId : {0x1000004, 0x2000020, 0x20000001, 0x00000001, int(LOCALCFG_GROUP_SNAP)}) {
        EXPECT_FALSE(tCfg.SetValue(static_cast<ELocalCfgKey>(nId), "x")) << std::hex << nId;
        // The preset "old" shows that an unknown id empties the string and does not leave it as it
        // was.
        QString strValue = "old";
        tCfg.GetValue(static_cast<ELocalCfgKey>(nId), strValue);
        EXPECT_EQ(strValue, "") << std::hex << nId;
    }
    EXPECT_EQ(ReadFile(tDocs.IniPath()), byteBefore);
}

TEST(LocalCfgTest, CrudiniAndTheStoreReadEachOther)
{
    CScopedDocuments tDocs;
    CLocalCfgDataMgr tCfg;
    ASSERT_TRUE(tCfg.SetValue(LOCALCFG_PLAYPARM_PROTYPE, "udp"));
    EXPECT_EQ(Crudini(tDocs, "PlayParm", "protype"), "udp");
    const QString strUser = QString::fromUtf8("管理员 ü");
    ASSERT_TRUE(tCfg.SetGroupValue("Login", "user", strUser));
    // The colons in the group name and the bars in the value must survive the ini format; both are
    // read back further down.
    ASSERT_TRUE(tCfg.SetGroupValue("AutoPlay_2001:db8::64", "bindinfo", "1-2-3|4-5-6|"));
    EXPECT_EQ(Crudini(tDocs, "Login", "user"), strUser);
    // Looks at the raw bytes: the name must be stored as plain UTF-8 and not as escape sequences,
    // which crudini would not decode.
    EXPECT_TRUE(ReadFile(tDocs.IniPath()).contains(strUser.toUtf8()));

    // From here the direction turns: crudini writes, and the store made earlier must see the new
    // values without being built again.
    CrudiniSet(tDocs, "PlayParm", "performance", "3");
    CrudiniSet(tDocs, "Login", "autologin", "true");
    CrudiniSet(tDocs, "PlayParm", "intellrule", "true");
    CrudiniSet(tDocs, "Login", "pwd", QString::fromUtf8("中文"));
    QString strValue;
    tCfg.GetValue(LOCALCFG_PLAYPARM_PERFORMANCE, strValue);
    EXPECT_EQ(strValue, "3");
    EXPECT_TRUE(tCfg.GetGroupValue("Login", "pwd", strValue));
    EXPECT_EQ(strValue, QString::fromUtf8("中文"));
    EXPECT_TRUE(tCfg.GetGroupValue("AutoPlay_2001:db8::64", "bindinfo", strValue));
    EXPECT_EQ(strValue, "1-2-3|4-5-6|");
    EXPECT_TRUE(tCfg.IsAutoLogin());
    EXPECT_TRUE(tCfg.IsShowIntellRule());
    // Nothing has changed this key, so the "false" from the defaults is read and not merely the
    // presence of a value.
    EXPECT_FALSE(tCfg.IsRestoreLastPreview());
}
