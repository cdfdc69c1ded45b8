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

template <class TRecord>
TRecord *Run(const uint8_t *pby, size_t n, int (*pfParse)(char *, TRecord *), std::unique_ptr<TRecord> *ppRecord)
{
    std::vector<char> vText = FuzzText(pby, n);
    ppRecord->reset(new TRecord());
    return pfParse(vText.data(), ppRecord->get()) ? ppRecord->get() : nullptr;
}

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
    if (const TNetExDiskList *pt = Run(pby, n, ParseXmlGetExDisks, &pDisks)) {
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
    if (const TNetDiskSmartInfo *pt = Run(pby, n, ParseXmlSmartTest, &pSmart)) {
        CheckCount(pt->nAttrNum, NET_MAX_SMART_ATTR_NUM);
        FuzzCheckTerminated(pt->achModel, sizeof(pt->achModel));
        FuzzCheckTerminated(pt->achSerialNo, sizeof(pt->achSerialNo));
        for (const TNetDiskSmartAttr &t : pt->atAttr) {
            FuzzCheckTerminated(t.achName, sizeof(t.achName));
            FuzzCheckTerminated(t.achRawValue, sizeof(t.achRawValue));
        }
    }
    std::unique_ptr<TNetDiskGeoInfo> pGeo;
    Run(pby, n, ParseXmlGetDiskGeoInfo, &pGeo);
    std::unique_ptr<TNetBadSectorTaskInfo> pTask;
    Run(pby, n, ParseXmlBadSectorTaskInfo, &pTask);
    std::unique_ptr<s32> pTaskId;
    Run(pby, n, ParseXmlBadSectorCreate, &pTaskId);
    std::unique_ptr<TNetBadSectorResult> pResult;
    if (const TNetBadSectorResult *pt = Run(pby, n, ParseXmlBadSectorResult, &pResult)) {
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
    Run(pby, n, ParseXmlGetRecoveryInfo, &pKind);
    std::unique_ptr<TNetAutoMaintainCfg> pCfg;
    Run(pby, n, ParseXmlGetAutoMaintain, &pCfg);
    return 0;
}
