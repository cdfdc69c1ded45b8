// The disk list, capability and usage documents.
#include "api/disk/diskxml.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "api/disk/diskframe.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

// Reads the disk manager's capability, disk list and partition usage answers, and writes the one
// request here that has a body, the usage query. Each parser clears its record, then fills it
// inside the callback given to ApiParse. Lists are read in levels: the outer walk hands an array
// slot to a reader such as ReadDisk, which walks its partitions in turn. That reader's false marks
// an entry that lacks something mandatory, while optional fields rest on the zeros of the cleared
// record.
const TApiOp kOpGetDiskMgrCap = {"/nvrcgi/disk/Capability", nullptr, MEMTYPE_40K, nullptr};
const TApiOp kOpGetDisks = {"/nvrcgi/disk/GetDisks", nullptr, MEMTYPE_40K, nullptr};
const TApiOp kOpGetDiskIdCap = {"/nvrcgi/disk/GetDiskIdCap", "GetDiskIdCapReq", MEMTYPE_40K, nullptr};

namespace {

// Masks test the whole text for each keyword, whatever separates them.
u32 OptMask(const TXmlNode *ptRoot, const char *pszName, const CApiWords &tWords)
{
    // An absent element gives 0, the same as a text that names none of the keywords, so callers
    // cannot tell the two apart.
    const TXmlNode *ptOpt = ApiChild(ptRoot, pszName);
    return ptOpt != nullptr ? tWords.OfferMask(ptOpt->value()) : 0;
}

// A word outside its table leaves the field at 0.
void DiskWord(const TXmlNode *ptDisk, const char *pszName, const CApiWords &tWords, u32 *pdwField)
{
    ApiGetWord(ptDisk, pszName, tWords, pdwField);
}

bool ReadPartition(const TXmlNode *ptPart, TNetDiskPartInfo *ptInfo)
{
    XmlGetU8(ptPart, "PartID", &ptInfo->byPartId);
    XmlGetInt(ptPart, "PartSize", &ptInfo->nPartSize);
    XmlGetInt(ptPart, "FreeSize", &ptInfo->nFreeSize);
    return true;
}

// Fills one slot of the disk list, which ParseXmlGetDisks has already zeroed; fields that are not
// found rely on that.
bool ReadDisk(const TXmlNode *ptDisk, TNetDiskInfo *ptInfo)
{
    XmlGetU8(ptDisk, "Id", &ptInfo->byDiskId);
    XmlGetInt(ptDisk, "Capacity", &ptInfo->nCapacity);
    XmlGetInt(ptDisk, "Free", &ptInfo->nFree);
    XmlGetU8(ptDisk, "GroupID", &ptInfo->byGroupId);
    DiskWord(ptDisk, "Status", kDiskStatusWords, &ptInfo->eDiskStatus);
    DiskWord(ptDisk, "Attr", kDiskAttrWords, &ptInfo->eDiskAttr);
    DiskWord(ptDisk, "Type", kDiskKindWords, &ptInfo->eDiskType);
    DiskWord(ptDisk, "UsingType", kDiskUsingWords, &ptInfo->eUsingType);
    // Attr is used twice: its text gives the attribute code above, and its "modify" attribute
    // tells whether that may be changed. Only the exact text "true" sets the flag; "1" or "True"
    // gives 0.
    const char *pszModify = ApiAttr(ApiChild(ptDisk, "Attr"), "modify");
    ptInfo->bAttrModify = pszModify != nullptr && strcmp(pszModify, "true") == 0 ? 1 : 0;
    // SmartState must be present, yet its word may be unknown: a missing element fails the disk,
    // an unlisted word only leaves eSmartState at 0. The other words above are not tested for
    // presence.
    if (ApiChild(ptDisk, "SmartState") == nullptr) {
        return false;
    }
    DiskWord(ptDisk, "SmartState", kDiskSmartWords, &ptInfo->eSmartState);
    // The copy below is limited by DISK_TEXT_LEN and not by the field's own size, so shrinking the
    // field under that length must stop the build.
    static_assert(sizeof(ptInfo->szNetDiskName) >= DISK_TEXT_LEN, "the name field holds the text");
    ApiGetText(ptDisk, "NetDiskName", ptInfo->szNetDiskName, DISK_TEXT_LEN, CHARCONV_FAIL_CUT);
    ApiGetRawText(ptDisk, "NetDiskAddr", ptInfo->szNetDiskAddr, DISK_TEXT_LEN);

    const TXmlNode *ptParts = ApiChild(ptDisk, "PartitionList");
    // A disk without a PartitionList is valid and keeps both partition counts at 0.
    if (ptParts == nullptr) {
        return true;
    }
    // Once the list is there, both of its counts must be usable; nPartNum then limits the walk
    // over atPart.
    if (!DiskCountAttr(ptParts, "max", NET_MAX_DISK_PART_NUM, &ptInfo->nMaxPartNum) ||
        !DiskCountAttr(ptParts, "num", NET_MAX_DISK_PART_NUM, &ptInfo->nPartNum)) {
        return false;
    }
    return DiskWalk(ApiChild(ptParts, "Partition"), ptInfo->nPartNum, false,
                    [&](const TXmlNode *ptPart, s32 i) { return ReadPartition(ptPart, &ptInfo->atPart[i]); });
}

// Here the id is an attribute, whereas the disk list carries it as a PartID element, so the two
// partition readers are not interchangeable.
bool ReadPartUsing(const TXmlNode *ptPart, TNetPartUsing *ptUsing)
{
    const char *pszId = ApiAttr(ptPart, "id");
    const TXmlNode *ptType = ApiChild(ptPart, "UsingType");
    if (pszId == nullptr || ptType == nullptr) {
        return false;
    }
    ptUsing->byPartId = static_cast<u8>(atoi(pszId));
    // The result is ignored on purpose of leniency: an unlisted word does not fail the partition,
    // though a missing UsingType element does.
    kPartUsingWords.Code(ptType->value(), &ptUsing->ePartUsingType);
    return true;
}

bool ReadDiskUsing(const TXmlNode *ptDisk, TNetDiskPartUsing *ptUsing)
{
    const char *pszId = ApiAttr(ptDisk, "id");
    const TXmlNode *ptParts = ApiChild(ptDisk, "DiskPartList");
    // Id and partition count are both mandatory; without either the disk is refused before its
    // partitions are walked.
    if (pszId == nullptr || !DiskCountAttr(ptParts, "num", NET_MAX_DISK_PART_NUM, &ptUsing->nPartNum)) {
        return false;
    }
    ptUsing->byDiskId = static_cast<u8>(atoi(pszId));
    return DiskWalk(ApiChild(ptParts, "DiskPart"), ptUsing->nPartNum, true,
                    [&](const TXmlNode *ptPart, s32 i) { return ReadPartUsing(ptPart, &ptUsing->atPart[i]); });
}

}  // namespace

int ParseXmlGetDiskMgrCap(char *pszAnswer, TNetDiskMgrCap *ptCap)
{
    if (ptCap == nullptr) {
        return 0;
    }
    memset(ptCap, 0, sizeof(*ptCap));
    // No element is mandatory, so an answer with the right root succeeds even if it names no
    // capability; what is absent reads as unsupported.
    return ApiParse(pszAnswer, "CapabilityResp", [&](const TXmlNode *ptRoot) {
        ptCap->dwNetDiskTypeMask = OptMask(ptRoot, "NetDiskTypeOpt", kNetDiskKindWords);
        ApiGetFlag(ptRoot, "RaidSup", &ptCap->bRaidSup);
        ptCap->dwRaidTypeMask = OptMask(ptRoot, "RaidTypeOpt", kRaidLevelWords);
        ptCap->dwSmartCheckMask = OptMask(ptRoot, "SmartCheckOpt", kDiskCheckKindWords);
        ptCap->dwBadSectCheckMask = OptMask(ptRoot, "BadSectCheckOpt", kDiskCheckKindWords);
        ApiGetFlag(ptRoot, "DiskCustSup", &ptCap->bDiskCustSup);
        ApiGetFlag(ptRoot, "SmartStorage", &ptCap->bSmartStorage);
        ApiGetFlag(ptRoot, "UsbDiskInit", &ptCap->bUsbDiskInit);
        return true;
    });
}

int ParseXmlGetDisks(char *pszAnswer, TNetDiskList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "GetDisksResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptDisks = ApiChild(ptRoot, "DiskList");
        // A DiskList without attributes is refused instead of being taken for an empty list.
        if (ptDisks == nullptr || ApiFirstAttr(ptDisks) == nullptr) {
            return false;
        }
        return ApiReadList(ptDisks, NET_MAX_DISK_NUM, &ptList->nDiskNum, [&](const TXmlNode *ptDisk, u32 k) {
            return ReadDisk(ptDisk, &ptList->atDisk[k]);
        });
    });
}

int BuildXmlGetDiskIdCap(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetDiskIdCond *ptCond)
{
    // The count matters only when single disks are asked for; with bAll set, nDiskNum and the id
    // array are not looked at.
    if (ptCond == nullptr || (ptCond->bAll == 0 && ptCond->nDiskNum > NET_MAX_DISK_NUM)) {
        return 0;
    }
    std::string strIds = "all";
    if (ptCond->bAll == 0) {
        strIds.clear();
        // Joins the ids with commas and no spaces: 1, 2 and 16 become "1,2,16". The first id takes
        // the format without the comma.
        for (s32 i = 0; i < ptCond->nDiskNum; i++) {
            // A one-byte id needs at most five bytes here, ",255" and its terminator.
            char achId[8];
            snprintf(achId, sizeof(achId), i == 0 ? "%u" : ",%u", static_cast<unsigned>(ptCond->abyDiskId[i]));
            strIds += achId;
        }
    }
    return ApiBuild(kOpGetDiskIdCap, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "DiskIDs", strIds.c_str());
        return true;
    });
}

int ParseXmlGetDiskIdCap(char *pszAnswer, TNetDiskPartUsingList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "GetDiskIdCapResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptDisks = ApiChild(ptRoot, "DiskList");
        // The number of disks is settled first because it limits the walk over atDisk; each disk
        // then reads its own partition count.
        if (!DiskCountAttr(ptDisks, "num", NET_MAX_DISK_NUM, &ptList->nDiskNum)) {
            return false;
        }
        return DiskWalk(ApiChild(ptDisks, "Disk"), ptList->nDiskNum, true,
                        [&](const TXmlNode *ptDisk, s32 k) { return ReadDiskUsing(ptDisk, &ptList->atDisk[k]); });
    });
}
