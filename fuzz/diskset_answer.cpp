// The recorder's answers of disk initialisation, storage mode, standby and
// network disks. Each record sits alone on the heap; the result count must
// stay within the array and every result text terminated within its field.
#include <stdlib.h>

#include <memory>

#include "api/disk/diskinitxml.h"
#include "api/disk/disknetxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    FuzzParseAlone(pby, n, ParseXmlInitDisk);
    u32 dwState = 0;
    FuzzParseAlone(pby, n, ParseXmlQueryInitDisk, &dwState);
    u32 dwCfg = 0;
    u32 dwOpt = 0;
    FuzzParseAlone(pby, n, ParseXmlGetDiskMangMode, &dwCfg, &dwOpt);
    FuzzParseAlone(pby, n, ParseXmlGetDiskStandBy);
    FuzzParseAlone(pby, n, ParseXmlSearchNetDisk);
    std::unique_ptr<TNetNetDiskResult> pResult;
    if (const TNetNetDiskResult *pt = FuzzParseKept(pby, n, ParseXmlResultNetDisk, &pResult, true)) {
        if (pt->byResultNum > NET_MAX_NETDISK_RESULT_NUM) {
            abort();
        }
        for (const char *psz : pt->aszResult) {
            FuzzCheckTerminated(psz, NET_NETDISK_RESULT_LEN);
        }
    }
    return 0;
}
