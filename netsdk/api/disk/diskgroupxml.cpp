// Quota and disk-group documents.
#include "api/disk/diskgroupxml.h"

#include <stdlib.h>
#include <string.h>

#include "api/disk/diskframe.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

// Writes and reads the XML of the recorder's storage quotas and disk groups. Builders refuse null
// input, and where the input has counts they also refuse those beyond its arrays, before ApiBuild
// starts; the elements are then added in a lambda. Parsers clear the caller's structure first and
// then fill it inside ApiParse, so a return of 0 can leave it partly filled. The two group
// requests differ only in the kind of identifier and share the templates GroupLists and GroupsFit.
const TApiOp kOpGetDiskQuota = {"/nvrcgi/disk/Quota/Get/%lld", nullptr, MEMTYPE_40K, nullptr};
const TApiOp kOpSetDiskQuota = {"/nvrcgi/disk/Quota/Set", "SetDiskQuotaReq", MEMTYPE_40K, nullptr};
const TApiOp kOpCopyDiskQuota = {"/nvrcgi/disk/Quota/Copy", "CopyDiskQuotaReq", MEMTYPE_40K, nullptr};
const TApiOp kOpGetDiskGroupChn = {"/nvrcgi/disk/Group/Get/NvrChn", nullptr, MEMTYPE_40K, nullptr};
const TApiOp kOpSetDiskGroupChn = {"/nvrcgi/disk/Group/Set/NvrChn", "SetDiskGroupChnReq", MEMTYPE_40K, nullptr};
const TApiOp kOpSetDiskGroupDisks = {"/nvrcgi/disk/Group/Set/Disks", "SetDiskGroupDisksReq", MEMTYPE_40K, nullptr};

namespace {

// The "id" attribute as a decimal number. A missing one and one without digits both read 0, so the
// caller cannot tell these from a real 0.
s32 IdAttr(const TXmlNode *ptNode)
{
    const char *pszId = ApiAttr(ptNode, "id");
    return pszId != nullptr ? static_cast<s32>(strtol(pszId, nullptr, 10)) : 0;
}

// One element per group, each holding one entry per identifier.
template <class TGroup, size_t N>
void GroupLists(CApiReq &r, s32 nGroupNum, const TGroup (&atGroup)[N], s32 TGroup::*pnNum, const s32 *(*pfIds)(const TGroup &),
                const char *pszEntry)
{
    // Group count and identifier counts must have passed DiskGroupsFit by now, because the loops
    // index the arrays without a check of their own.
    TXmlNode *ptList = r.List(r.Root(), "GroupList", nGroupNum);
    for (s32 g = 0; g < nGroupNum; g++) {
        TXmlNode *ptGroup = r.Group(ptList, "Group");
        r.Attr(ptGroup, "id", atGroup[g].nGroupId);
        // The count is reached through a member pointer and the identifiers through a function, so
        // one template serves both group types. A group with two channels 3 and 4 gives a Group
        // element with two NvrChnID entries.
        const s32 *pnIds = pfIds(atGroup[g]);
        for (s32 i = 0; i < atGroup[g].*pnNum; i++) {
            r.Int(ptGroup, pszEntry, pnIds[i]);
        }
    }
}

// Returns a plain pointer, which hides the array's length from GroupLists; a member pointer to the
// array would carry that length in its type. The pointer is good as long as the group itself.
const s32 *ChnIds(const TNetDiskGroupChn &t)
{
    return t.anChnId;
}

const s32 *DiskIds(const TNetDiskGroupDisk &t)
{
    return t.anDiskId;
}

// Returns true whatever the entry lacks, so an incomplete entry does not end the DiskWalk that
// calls this.
bool ReadErrDisk(const TXmlNode *ptErr, TNetDiskGroupErr *ptOut)
{
    ptOut->nDiskId = IdAttr(ptErr);
    XmlGetInt(ptErr, "GroupID", &ptOut->nGroupId);
    XmlGetInt(ptErr, "ErrCode", &ptOut->nErrCode);
    return true;
}

template <class TCfg, class TGroup>
bool GroupsFit(const TCfg &tCfg, s32 TGroup::*pnNum, s32 nMax)
{
    // Checked before the loop, which uses this count to index atGroup.
    if (tCfg.nGroupNum > NET_MAX_DISK_GROUP_NUM) {
        return false;
    }
    for (s32 g = 0; g < tCfg.nGroupNum; g++) {
        // One group over the limit refuses the whole configuration; nothing is shortened to fit.
        if (tCfg.atGroup[g].*pnNum > nMax) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The overload picks the counter and the limit that belong to the configuration type. The builder
// below calls it itself, so a caller need not have done so.
bool DiskGroupsFit(const TNetDiskGroupChnCfg &tCfg)
{
    return GroupsFit(tCfg, &TNetDiskGroupChn::nChnNum, NET_MAX_DISK_GROUP_CHN_NUM);
}

bool DiskGroupsFit(const TNetDiskGroupDiskCfg &tCfg)
{
    return GroupsFit(tCfg, &TNetDiskGroupDisk::nDiskNum, NET_MAX_DISK_GROUP_DISK_NUM);
}

int ParseXmlGetDiskQuota(char *pszAnswer, TNetDiskQuota *ptQuota)
{
    if (ptQuota == nullptr) {
        return 0;
    }
    memset(ptQuota, 0, sizeof(*ptQuota));
    return ApiParse(pszAnswer, "GetDiskQuotaResp", [&](const TXmlNode *ptRoot) {
        // The two sizes belong to the root and are read before the Quota element is looked for, so
        // they may already be set when the parse fails for want of that element.
        XmlGetU64(ptRoot, "QuotaFreeSize", &ptQuota->ullQuotaFreeSize);
        XmlGetU64(ptRoot, "DiskAllSize", &ptQuota->ullDiskAllSize);
        // One Quota element is read, matching a request whose path names one channel.
        const TXmlNode *ptQ = ApiChild(ApiChild(ptRoot, "QuotaList"), "Quota");
        if (ptQ == nullptr) {
            return false;
        }
        ptQuota->nChnId = IdAttr(ptQ);
        XmlGetInt(ptQ, "Rec", &ptQuota->nRecQuota);
        XmlGetInt(ptQ, "RecUsed", &ptQuota->nRecUsed);
        XmlGetInt(ptQ, "Snap", &ptQuota->nSnapQuota);
        XmlGetInt(ptQ, "SnapUsed", &ptQuota->nSnapUsed);
        XmlGetInt(ptQ, "Digest", &ptQuota->nDigestQuota);
        XmlGetInt(ptQ, "DigestUsed", &ptQuota->nDigestUsed);
        return true;
    });
}

int BuildXmlSetDiskQuota(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetDiskQuota *ptQuota)
{
    if (ptQuota == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetDiskQuota, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // A channel of 0 or less sends QuotaList with count 0 and no Quota element.
        const bool bOne = ptQuota->nChnId > 0;
        TXmlNode *ptList = r.List(r.Root(), "QuotaList", bOne ? 1 : 0);
        if (bOne) {
            TXmlNode *ptQ = r.Group(ptList, "Quota");
            r.Attr(ptQ, "id", ptQuota->nChnId);
            // Of the quota structure just the three settings are sent. The used amounts and disk
            // sizes are reported by the recorder and are not part of the request.
            r.Int(ptQ, "Rec", ptQuota->nRecQuota);
            r.Int(ptQ, "Snap", ptQuota->nSnapQuota);
            r.Int(ptQ, "Digest", ptQuota->nDigestQuota);
        }
        return true;
    });
}

int BuildXmlCopyDiskQuota(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetCopyDiskQuota *ptCopy)
{
    // The count is compared with the array's limit before the loop below reads anDstChnId; too
    // many destinations refuse the request instead of copying to some of them.
    if (ptCopy == nullptr || ptCopy->nDstNum > NET_MAX_QUOTA_DST_NUM) {
        return 0;
    }
    return ApiBuild(kOpCopyDiskQuota, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "Src", ptCopy->nSrcChnId);
        TXmlNode *ptDst = r.List(r.Root(), "Dst", ptCopy->nDstNum);
        for (s32 i = 0; i < ptCopy->nDstNum; i++) {
            r.Int(ptDst, "NvrChnID", ptCopy->anDstChnId[i]);
        }
        return true;
    });
}

int ParseXmlGetDiskGroupChn(char *pszAnswer, TNetDiskGroupChnCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetDiskGroupChnResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptList = ApiChild(ptRoot, "GroupList");
        // The count is held to the limit, so g below stays within it. An answer that announces
        // more groups is read up to the limit and the rest is passed over.
        if (!DiskCountAttr(ptList, "num", NET_MAX_DISK_GROUP_NUM, &ptCfg->nGroupNum)) {
            return false;
        }
        return DiskWalk(ApiFirstChild(ptList), ptCfg->nGroupNum, true, [&](const TXmlNode *ptGroup, s32 g) {
            TNetDiskGroupChn &tGroup = ptCfg->atGroup[g];
            tGroup.nGroupId = IdAttr(ptGroup);
            u32 dwRead = 0;
            // The number of channels comes from the entries actually read, up to the limit, and
            // not from a count attribute on the group.
            ApiReadSiblings(ApiFirstChild(ptGroup), nullptr, NET_MAX_DISK_GROUP_CHN_NUM, &dwRead,
                            [&](const TXmlNode *ptChn, u32 i) {
                                tGroup.anChnId[i] = static_cast<s32>(strtol(ptChn->value(), nullptr, 10));
                                return true;
                            });
            tGroup.nChnNum = static_cast<s32>(dwRead);
            return true;
        });
    });
}

int BuildXmlSetDiskGroupChn(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetDiskGroupChnCfg *ptCfg)
{
    // The null test must come first, since DiskGroupsFit takes a reference.
    if (ptCfg == nullptr || !DiskGroupsFit(*ptCfg)) {
        return 0;
    }
    return ApiBuild(kOpSetDiskGroupChn, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        GroupLists(r, ptCfg->nGroupNum, ptCfg->atGroup, &TNetDiskGroupChn::nChnNum, ChnIds, "NvrChnID");
        return true;
    });
}

int BuildXmlSetDiskGroupDisks(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetDiskGroupDiskCfg *ptCfg)
{
    // Same order as for channels, but this overload holds nDiskNum to NET_MAX_DISK_GROUP_DISK_NUM.
    if (ptCfg == nullptr || !DiskGroupsFit(*ptCfg)) {
        return 0;
    }
    return ApiBuild(kOpSetDiskGroupDisks, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        GroupLists(r, ptCfg->nGroupNum, ptCfg->atGroup, &TNetDiskGroupDisk::nDiskNum, DiskIds, "DiskID");
        return true;
    });
}

// A return of 1 says that the answer was understood, not that the disks were accepted: the caller
// has to look at bSuccess and, when it is 0, at the list of refused disks.
int ParseXmlSetDiskGroupDisks(char *pszAnswer, TNetDiskGroupErrList *ptErr)
{
    if (ptErr == nullptr) {
        return 0;
    }
    memset(ptErr, 0, sizeof(*ptErr));
    return ApiParse(pszAnswer, "SetDiskGroupDisksResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Success", &ptErr->bSuccess);
        // After a success the error list is not looked for, and the count stays 0 from the memset.
        if (ptErr->bSuccess != 0) {
            return true;
        }
        const TXmlNode *ptList = ApiChild(ptRoot, "ErrDiskList");
        // A refusal has to carry the list's count; without it the parse fails.
        if (!DiskCountAttr(ptList, "num", NET_MAX_DISK_GROUP_DISK_NUM, &ptErr->nErrDiskNum)) {
            return false;
        }
        // Naming "ErrDisk" makes the walk step over siblings of other names. A count above 0 with
        // no such element at all is accepted, but a list that ends early is not.
        return DiskWalk(
            ApiChild(ptList, "ErrDisk"), ptErr->nErrDiskNum, true,
            [&](const TXmlNode *ptDisk, s32 i) { return ReadErrDisk(ptDisk, &ptErr->atErrDisk[i]); }, "ErrDisk");
    });
}
