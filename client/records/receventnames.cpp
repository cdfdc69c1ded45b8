/*
 * Maps event codes to display names and builds the rows for the kind combo boxes. Static tables
 * hold the names and values; RecEventName looks up one exact code, while PicEventNames tests a
 * mask against the whole picture table. The row functions return fixed lists, and the two smart
 * ones add further kinds according to the device mask passed in. Only PicEventNames translates its
 * texts.
 */
#include "receventnames.h"

#include <QCoreApplication>

namespace {

// Translations are looked up under this context, so it must match the one used in the translation
// files.
const char kContext[] = "CRecDownloadDlg";

// Matched by equality, not as a mask: 0x4 finds a name, but a combined 0x6 finds none.
const TEventRow s_atRecNames[] = {
    {"报警录像", 0x1},     {"报警输入", 0x2},
    {"移动侦测", 0x4},     {"手动录像", 0x10},
    {"定时录像", 0x20},    {"遮挡检测", 0x100},
    {"警戒线", 0x200},     {"虚焦检测", 0x400},
    {"场景变更", 0x800},   {"区域入侵", 0x1000},
    {"区域离开", 0x2000},  {"物品拿取", 0x4000},
    {"物品遗留", 0x8000},  {"人员聚集", 0x10000},
    {"声音异常", 0x20000}, {"区域进入", 0x40000},
    {"人脸检测", 0x80000},
};

// Single bits first, then the smart kinds that need all their bits.
const TEventRow s_atPicNames[] = {
    {"手动抓拍", 0x2000000},  {"定时抓拍", 0x4000000},  {"移动侦测", 0x8000000},  {"报警输入", 0x10000000},
    {"遮挡检测", 0x20000200}, {"警戒线", 0x20000002},   {"区域入侵", 0x20000004}, {"区域进入", 0x20000008},
    {"区域离开", 0x20000010}, {"物品拿取", 0x20000040}, {"物品遗留", 0x20000020}, {"虚焦检测", 0x20000400},
    {"人员聚集", 0x20000080}, {"场景变更", 0x20000800}, {"声音异常", 0x20001000}, {"人脸检测", 0x20000100},
    {"重点人员", 0x20002000}, {"陌生人员", 0x20004000}, {"行人检测", 0x20008000}, {"防拆报警", 0x20010000},
    {"智能追踪", 0x20020000}, {"人员检测", 0x20040000},
};
// Counts the leading rows of s_atPicNames that are tested as single bits. A row added to or
// removed from that group must change this number.
const int kPicSingleBits = 4;

const TEventRow s_atRecSmartFixed[] = {
    {"全部", RECEVENT_ALL_SMART}, {"遮挡检测", 0x100},  {"警戒线", 0x200},     {"区域入侵", 0x1000},
    {"区域进入", 0x40000},        {"区域离开", 0x2000}, {"物品拿取", 0x4000},  {"物品遗留", 0x8000},
    {"虚焦检测", 0x400},          {"人员聚集", 0x10000}, {"场景变更", 0x800},   {"声音异常", 0x20000},
    {"人脸检测", 0x80000},
};
// Each value here is a single bit, so RecSmartRows can use a plain non-zero test.
const TEventRow s_atRecSmartOptional[] = {
    {"重点人员", 0x100000}, {"陌生人员", 0x200000}, {"行人检测", 0x400000},
    {"防拆报警", 0x800000}, {"智能追踪", 0x1000000}, {"人员检测", 0x2000000},
};

const TEventRow s_atPicSmartFixed[] = {
    {"全部", PICEVENT_ALL_SMART}, {"遮挡检测", 0x20000200}, {"警戒线", 0x20000002},   {"区域入侵", 0x20000004},
    {"区域进入", 0x20000008},     {"区域离开", 0x20000010}, {"物品拿取", 0x20000040}, {"物品遗留", 0x20000020},
    {"虚焦检测", 0x20000400},     {"人员聚集", 0x20000080}, {"场景变更", 0x20000800}, {"声音异常", 0x20001000},
    {"人脸检测", 0x20000100},
};

// Takes the array by reference so that its length is deduced and cannot disagree with the table.
template <size_t N>
void Append(QVector<TEventRow> *pvecRows, const TEventRow (&atRows)[N])
{
    for (const TEventRow &tRow : atRows) {
        pvecRows->append(tRow);
    }
}

}  // namespace

const char *RecEventName(uint32_t dwEventType)
{
    for (const TEventRow &tRow : s_atRecNames) {
        if (tRow.dwValue == dwEventType) {
            return tRow.szName;
        }
    }
    return nullptr;
}

QString PicEventNames(uint32_t dwEventMask)
{
    QStringList listNames;
    for (int i = 0; i < static_cast<int>(sizeof(s_atPicNames) / sizeof(s_atPicNames[0])); i++) {
        const uint32_t dwValue = s_atPicNames[i].dwValue;
        // The smart kinds share bit 0x20000000, so a non-zero test would match them all at once.
        // With mask 0x20000002, the row 0x20000200 leaves 0x20000000, which is not its full value,
        // and only 0x20000002 matches.
        const bool bMatch = i < kPicSingleBits ? (dwEventMask & dwValue) != 0 : (dwEventMask & dwValue) == dwValue;
        if (bMatch) {
            listNames << QCoreApplication::translate(kContext, s_atPicNames[i].szName);
        }
    }
    return listNames.join("/");
}

// The same value can mean different things in the two lists: 0x1 is alarm recording for a camera
// but "all" otherwise. A row's value must be read with the same bCamera that produced it.
QVector<TEventRow> RecTypeRows(bool bCamera)
{
    if (bCamera) {
        return {{"全部", 0}, {"计划录像", 0x20}, {"报警录像", 0x1}, {"手动录像", 0x10}};
    }
    return {{"全部", 0x1}, {"移动侦测", 0x4}, {"报警输入", 0x2}, {"智能侦测", RECEVENT_ALL_SMART}};
}

QVector<TEventRow> RecSmartRows(uint32_t dwRecEventMask)
{
    QVector<TEventRow> vecRows;
    Append(&vecRows, s_atRecSmartFixed);
    for (const TEventRow &tRow : s_atRecSmartOptional) {
        if ((dwRecEventMask & tRow.dwValue) != 0) {
            vecRows.append(tRow);
        }
    }
    return vecRows;
}

QVector<TEventRow> PicTypeRows(bool bCamera)
{
    if (bCamera) {
        return {{"全部", PICEVENT_ALL}, {"定时抓拍", 0x4000000}, {"事件抓拍", PICEVENT_ALL_SMART}};
    }
    return {{"全部", PICEVENT_ALL},     {"手动抓拍", 0x2000000}, {"定时抓拍", 0x4000000},
            {"移动侦测", 0x8000000},    {"报警输入", 0x10000000}, {"智能侦测", PICEVENT_SMART}};
}

// The optional rows are the last six of s_atPicNames, found by position. A row added to or moved
// within that tail alters what is offered here, so the 6 must follow the table.
QVector<TEventRow> PicSmartRows(uint32_t dwPicEventMask)
{
    QVector<TEventRow> vecRows;
    Append(&vecRows, s_atPicSmartFixed);
    // The newer kinds share the names table's tail.
    for (size_t i = sizeof(s_atPicNames) / sizeof(s_atPicNames[0]) - 6; i < sizeof(s_atPicNames) / sizeof(s_atPicNames[0]);
         i++) {
        // All bits must be present, since the shared 0x20000000 alone would let in all six.
        if ((dwPicEventMask & s_atPicNames[i].dwValue) == s_atPicNames[i].dwValue) {
            vecRows.append(s_atPicNames[i]);
        }
    }
    return vecRows;
}
