// The disk calls' shared tables, numbered paths and element walk.
#include "api/disk/diskframe.h"

#include <stdio.h>
#include <stdlib.h>

#include "netsdkdisk.h"

namespace {

// Holds what the disk calls have in common: word tables that pair SDK codes with the recorder's
// keywords, request paths with a number in them, and helpers for counted lists in answers. The
// tables are private, and the CApiWords objects built over them are what other code uses for both
// directions. For a list, DiskCountAttr first limits the announced count to the caller's array,
// and DiskWalk then visits that many elements, so the index given to the callback stays inside the
// array.
const TApiWord katDiskKind[] = {
    {NET_DISK_INTERNAL, "internal"}, {NET_DISK_ESATA, "eSATA"},       {NET_DISK_USB, "USB"},
    {NET_DISK_IPSAN, "IPSAN"},       {NET_DISK_NAS, "NAS"},           {NET_DISK_RAID, "RAID"},
    {NET_DISK_LOCAL_SD, "local_sd"}, {NET_DISK_INTERNAL_SD, "internal_sd"},
};
const TApiWord katDiskCheckKind[] = {
    {NET_DISK_INTERNAL, "internal"}, {NET_DISK_ESATA, "eSATA"}, {NET_DISK_USB, "USB"},
    {NET_DISK_IPSAN, "IPSAN"},       {NET_DISK_NAS, "NAS"},     {NET_DISK_RAID, "RAID"},
};
// Separate from the disk kinds above: these codes are NET_NETDISK_ values and must not be mixed
// with NET_DISK_ ones, although the words are the same.
const TApiWord katNetDiskKind[] = {{NET_NETDISK_IPSAN, "IPSAN"}, {NET_NETDISK_NAS, "NAS"}};
const TApiWord katRaidLevel[] = {
    {NET_RAID_LOCAL_CLOUD, "localCloud"}, {NET_RAID_0, "RAID0"}, {NET_RAID_1, "RAID1"},
    {NET_RAID_5, "RAID5"},                {NET_RAID_6, "RAID6"}, {NET_RAID_10, "RAID10"},
};
const TApiWord katDiskStatus[] = {
    {NET_DISK_STATUS_NORMAL, "normal"}, {NET_DISK_STATUS_DORMANCY, "dormancy"},
    {NET_DISK_STATUS_ABNORMAL, "abnormal"}, {NET_DISK_STATUS_UNINIT, "uninit"},
    {NET_DISK_STATUS_OFFLINE, "offline"}, {NET_DISK_STATUS_PREPARING, "preparing"},
};
const TApiWord katDiskAttr[] = {{NET_DISK_ATTR_RW, "rw"}, {NET_DISK_ATTR_RO, "ro"}, {NET_DISK_ATTR_UNKNOWN, "unknow"}};
const TApiWord katDiskSmart[] = {
    {NET_DISK_SMART_HEALTH, "health"},
    {NET_DISK_SMART_BAD, "bad"},
    {NET_DISK_SMART_NOT_SUPPORT, "not_support"},
    {NET_DISK_SMART_PARA_ERR, "para_err"},
};
const TApiWord katDiskUsing[] = {{NET_DISK_USING_NORMAL, "normal"}, {NET_DISK_USING_SMART, "smart"}};
const TApiWord katPartUsing[] = {{NET_PART_USING_REC, "rec"}, {NET_PART_USING_IMG, "img"}};

}  // namespace

const CApiWords kDiskKindWords(katDiskKind);
const CApiWords kDiskCheckKindWords(katDiskCheckKind);
const CApiWords kNetDiskKindWords(katNetDiskKind);
const CApiWords kRaidLevelWords(katRaidLevel);
const CApiWords kDiskStatusWords(katDiskStatus);
const CApiWords kDiskAttrWords(katDiskAttr);
const CApiWords kDiskSmartWords(katDiskSmart);
const CApiWords kDiskUsingWords(katDiskUsing);
const CApiWords kPartUsingWords(katPartUsing);

// Copies the operation, prints the number into the object's own buffer and points the copy's path
// there. With "/nvrcgi/disk/Quota/Get/%lld" and 3 the path is "/nvrcgi/disk/Quota/Get/3". The path
// points into this object, which is why it cannot be copied.
CDiskNumberedOp::CDiskNumberedOp(const TApiOp &tOp, s64 llNumber) : m_achPath(), m_tOp(tOp)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The cast makes the argument match "%lld" whatever type s64 is. The format is not a literal,
    // so the compiler cannot check this.
    snprintf(m_achPath, sizeof(m_achPath), tOp.pszPath, static_cast<long long>(llNumber));
#pragma GCC diagnostic pop
    m_tOp.pszPath = m_achPath;
}

bool DiskCountAttr(const TXmlNode *ptNode, const char *pszAttr, s32 nMax, s32 *pnCount)
{
    const char *pszValue = ApiAttr(ptNode, pszAttr);
    if (pszValue == nullptr) {
        return false;
    }
    // Text without a leading number gives 0, and strtol saturates on huge values, so they end at
    // nMax too. With nMax 16, "-3" gives 0 and "20" gives 16.
    const long lValue = strtol(pszValue, nullptr, 10);
    *pnCount = lValue < 0 ? 0 : (lValue > nMax ? nMax : static_cast<s32>(lValue));
    return true;
}

bool DiskWalk(const TXmlNode *ptFirst, s32 nCount, bool bNoneOk, TApiFn<bool(const TXmlNode *, s32)> fnEntry,
              const char *pszName)
{
    if (nCount <= 0) {
        return true;
    }
    if (ptFirst == nullptr) {
        return bNoneOk;
    }
    const TXmlNode *ptAt = ptFirst;
    for (s32 k = 0; k < nCount; k++) {
        // With nCount 3 and two siblings, entries 0 and 1 are read and the walk fails at k = 2;
        // what fnEntry has stored by then stays stored.
        if (ptAt == nullptr || !fnEntry(ptAt, k)) {
            return false;
        }
        ptAt = ApiNextSibling(ptAt, pszName);
    }
    return true;
}
