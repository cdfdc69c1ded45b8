/*
 * What every disk-manager call shares on top of the device calls' frame:
 * the keyword tables of disk kinds, RAID levels and disk states, paths that
 * carry a number, and the walk over a disk answer's elements.
 */
#ifndef NETSDK_API_DISK_DISKFRAME_H
#define NETSDK_API_DISK_DISKFRAME_H

#include "api/frame/apianswer.h"
#include "api/frame/apifn.h"
#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "ulx/ulxtypes.h"

/* All eight disk kinds (a disk's type), and the six that the check masks name. */
extern const CApiWords kDiskKindWords;
extern const CApiWords kDiskCheckKindWords;
/* Network disk kinds: IPSAN 1, NAS 2. */
extern const CApiWords kNetDiskKindWords;
extern const CApiWords kRaidLevelWords;
extern const CApiWords kDiskStatusWords;
extern const CApiWords kDiskAttrWords;
extern const CApiWords kDiskSmartWords;
extern const CApiWords kDiskUsingWords;
extern const CApiWords kPartUsingWords;

/* Room for a path with its number, and for a network disk's name or address read from an answer: at most
 * 63 characters (the records' 65-byte fields keep the last byte unused). */
#define DISK_PATH_LEN 64
#define DISK_TEXT_LEN 64

/*
 * An operation whose path carries a number: tOp.pszPath is the format with
 * one "%lld"; the path is cut to DISK_PATH_LEN - 1 characters. The copy
 * lives as long as this object.
 */
class CDiskNumberedOp {
public:
    CDiskNumberedOp(const TApiOp &tOp, s64 llNumber);
    CDiskNumberedOp(const CDiskNumberedOp &) = delete;
    CDiskNumberedOp &operator=(const CDiskNumberedOp &) = delete;

    const TApiOp &Op() const { return m_tOp; }

private:
    char m_achPath[DISK_PATH_LEN];
    TApiOp m_tOp;
};

/* A count attribute's decimal value held to 0..nMax; false without the attribute. */
bool DiskCountAttr(const TXmlNode *ptNode, const char *pszAttr, s32 nMax, s32 *pnCount);

/*
 * Reads nCount entries from ptFirst on, each next entry being the next
 * sibling element of pszName (whatever its name when null). No ptFirst:
 * bNoneOk decides. False when the siblings run out before nCount or fnEntry
 * says no.
 */
bool DiskWalk(const TXmlNode *ptFirst, s32 nCount, bool bNoneOk, TApiFn<bool(const TXmlNode *, s32)> fnEntry,
              const char *pszName = nullptr);

#endif
