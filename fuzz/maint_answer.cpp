// The recorder's answers of the maintenance calls: external disks, SMART test,
// geometry, the bad-sector task and its results, upgrade state, recovery kind
// and the maintenance schedule. Each record sits alone on the heap, so the
// address checker sees a parser that writes past it; texts must stay
// terminated within their fields and counts within their arrays.
#include <stdlib.h>

#include <memory>

#include "api/maint/maintxml.h"
#include "fuzztext.h"

namespace {

void CheckCount(s32 nNum, s32 nMax)
{
    if (nNum < 0 || nNum > nMax) {
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetExDiskList> pDisks;
    if (const TNetExDiskList *pt = FuzzParseKept(pby, n, ParseXmlGetExDisks, &pDisks, true)) {
        CheckCount(pt->nDiskNum, NET_MAX_EXDISK_NUM);
        for (const TNetExDisk &t : pt->atDisk) {
            FuzzCheckTerminated(t.achPartition, sizeof(t.achPartition));
            FuzzCheckTerminated(t.achMount, sizeof(t.achMount));
            FuzzCheckTerminated(t.achFSType, sizeof(t.achFSType));
            if (t.nFree < 0) {
                abort();
            }
        }
    }
    std::unique_ptr<TNetDiskSmartInfo> pSmart;
    if (const TNetDiskSmartInfo *pt = FuzzParseKept(pby, n, ParseXmlSmartTest, &pSmart, true)) {
        CheckCount(pt->nAttrNum, NET_MAX_SMART_ATTR_NUM);
        FuzzCheckTerminated(pt->achModel, sizeof(pt->achModel));
        FuzzCheckTerminated(pt->achSerialNo, sizeof(pt->achSerialNo));
        for (const TNetDiskSmartAttr &t : pt->atAttr) {
            FuzzCheckTerminated(t.achName, sizeof(t.achName));
            FuzzCheckTerminated(t.achRawValue, sizeof(t.achRawValue));
        }
    }
    std::unique_ptr<TNetDiskGeoInfo> pGeo;
    FuzzParseKept(pby, n, ParseXmlGetDiskGeoInfo, &pGeo, true);
    std::unique_ptr<TNetBadSectorTaskInfo> pTask;
    FuzzParseKept(pby, n, ParseXmlBadSectorTaskInfo, &pTask, true);
    std::unique_ptr<s32> pTaskId;
    FuzzParseKept(pby, n, ParseXmlBadSectorCreate, &pTaskId, true);
    std::unique_ptr<TNetBadSectorResult> pResult;
    if (const TNetBadSectorResult *pt = FuzzParseKept(pby, n, ParseXmlBadSectorResult, &pResult, true)) {
        CheckCount(pt->nResultNum, NET_MAX_BAD_SECTOR_NUM);
        for (const TNetBadSectorItem &t : pt->atResult) {
            FuzzCheckTerminated(t.achErrInfo, sizeof(t.achErrInfo));
        }
    }
    {
        std::vector<char> vText = FuzzText(pby, n);
        std::unique_ptr<char[]> pState(new char[NET_UPGRADE_STATE_LEN]());
        if (ParseXmlUpgradeState(vText.data(), pState.get())) {
            FuzzCheckTerminated(pState.get(), NET_UPGRADE_STATE_LEN);
        }
    }
    std::unique_ptr<u32> pKind;
    FuzzParseKept(pby, n, ParseXmlGetRecoveryInfo, &pKind, true);
    std::unique_ptr<TNetAutoMaintainCfg> pCfg;
    FuzzParseKept(pby, n, ParseXmlGetAutoMaintain, &pCfg, true);
    return 0;
}
