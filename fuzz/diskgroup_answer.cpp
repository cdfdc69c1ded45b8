// The recorder's answers of the quota, disk-group and RAID calls. Each record
// sits alone on the heap; counts must stay within the arrays and the array
// name terminated within its field.
#include <stdlib.h>

#include <memory>

#include "api/disk/diskgroupxml.h"
#include "api/disk/diskraidxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    FuzzParseAlone(pby, n, ParseXmlGetDiskQuota);
    std::unique_ptr<TNetDiskGroupChnCfg> pChn;
    if (const TNetDiskGroupChnCfg *pt = FuzzParseKept(pby, n, ParseXmlGetDiskGroupChn, &pChn, true)) {
        if (pt->nGroupNum < 0 || pt->nGroupNum > NET_MAX_DISK_GROUP_NUM) {
            abort();
        }
        for (s32 g = 0; g < pt->nGroupNum; g++) {
            if (pt->atGroup[g].nChnNum < 0 || pt->atGroup[g].nChnNum > NET_MAX_DISK_GROUP_CHN_NUM) {
                abort();
            }
        }
    }
    std::unique_ptr<TNetDiskGroupErrList> pErr;
    if (const TNetDiskGroupErrList *pt = FuzzParseKept(pby, n, ParseXmlSetDiskGroupDisks, &pErr, true)) {
        if (pt->nErrDiskNum < 0 || pt->nErrDiskNum > NET_MAX_DISK_GROUP_DISK_NUM) {
            abort();
        }
    }
    std::unique_ptr<TNetRaidInfo> pRaid;
    if (const TNetRaidInfo *pt = FuzzParseKept(pby, n, ParseXmlGetRaidStatus, &pRaid, false)) {
        if (pt->nDiskNum < 0 || pt->nDiskNum > NET_MAX_RAID_DISK_NUM) {
            abort();
        }
        FuzzCheckTerminated(pt->szRaidName, sizeof(pt->szRaidName));
    }
    return 0;
}
