// The recorder's answers of the disk calls: capability, disk list and partition
// usage. Each record sits alone on the heap, so the address checker sees a
// parser that writes past it; counts must stay within the arrays and texts
// terminated within their fields.
#include <stdlib.h>

#include <memory>

#include "api/disk/diskxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetDiskMgrCap> pCap;
    FuzzParseKept(pby, n, ParseXmlGetDiskMgrCap, &pCap, true);
    std::unique_ptr<TNetDiskList> pList;
    if (const TNetDiskList *pt = FuzzParseKept(pby, n, ParseXmlGetDisks, &pList, true)) {
        if (pt->nDiskNum < 0 || pt->nDiskNum > NET_MAX_DISK_NUM) {
            abort();
        }
        for (s32 i = 0; i < pt->nDiskNum; i++) {
            const TNetDiskInfo &t = pt->atDisk[i];
            if (t.nPartNum < 0 || t.nPartNum > NET_MAX_DISK_PART_NUM || t.nMaxPartNum < 0 ||
                t.nMaxPartNum > NET_MAX_DISK_PART_NUM) {
                abort();
            }
            FuzzCheckTerminated(t.szNetDiskName, sizeof(t.szNetDiskName));
            FuzzCheckTerminated(t.szNetDiskAddr, sizeof(t.szNetDiskAddr));
        }
    }
    std::unique_ptr<TNetDiskPartUsingList> pUsing;
    if (const TNetDiskPartUsingList *pt = FuzzParseKept(pby, n, ParseXmlGetDiskIdCap, &pUsing, true)) {
        if (pt->nDiskNum < 0 || pt->nDiskNum > NET_MAX_DISK_NUM) {
            abort();
        }
        for (s32 i = 0; i < pt->nDiskNum; i++) {
            if (pt->atDisk[i].nPartNum < 0 || pt->atDisk[i].nPartNum > NET_MAX_DISK_PART_NUM) {
                abort();
            }
        }
    }
    return 0;
}
