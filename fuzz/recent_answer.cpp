// The recorder's recent detection and comparison lists. Each record sits alone
// on the heap; counts must stay within the arrays and texts terminated.
#include <memory>

#include "api/analysis/recentxml.h"
#include "fuzztext.h"

// The same input goes to the detection parser and then to the comparison parser. Each list is
// inspected only if FuzzParseKept returns a non-null pointer, and a broken rule ends in abort(),
// which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetDetectSnapList> pDetect;
    if (FuzzParseKept(pby, n, ParseXmlGetRecentDetect, &pDetect, false) != nullptr) {
        if (pDetect->nNum < 0 || pDetect->nNum > NET_MAX_RECENT_DETECT_NUM) {
            abort();
        }
        // Walks the whole array, not just the first nNum entries, so unused entries must hold
        // valid values too.
        for (const TNetDetectSnapItem &t : pDetect->atDetectSnapItem) {
            if (t.nCarNum < 0 || t.nCarNum > NET_MAX_DETECT_CAR_NUM) {
                abort();
            }
            FuzzCheckTerminated(t.szSnapTime, sizeof(t.szSnapTime));
            FuzzCheckTerminated(t.szSmallPicPath, sizeof(t.szSmallPicPath));
            // Slot 0 is checked even when nCarNum is 0.
            FuzzCheckTerminated(t.atCarInfo[0].szPlateNumber, sizeof(t.atCarInfo[0].szPlateNumber));
        }
    }
    std::unique_ptr<TNetCmpAlarmList> pCmp;
    if (FuzzParseKept(pby, n, ParseXmlGetRecentCmp, &pCmp, false) != nullptr) {
        if (pCmp->nNum < 0 || pCmp->nNum > NET_MAX_RECENT_CMP_NUM) {
            abort();
        }
        for (const TNetCmpAlarmItem &t : pCmp->atCmpAlarmItem) {
            FuzzCheckTerminated(t.szName, sizeof(t.szName));
            FuzzCheckTerminated(t.tCarSnapInfo.szCarBrand, sizeof(t.tCarSnapInfo.szCarBrand));
            FuzzCheckTerminated(t.tCarLibMemberInfo.szCarNote, sizeof(t.tCarLibMemberInfo.szCarNote));
            // Both picture pointers must still be null after parsing, since nothing here would
            // free a buffer.
            if (t.pSmallPicData != nullptr || t.pLibPicData != nullptr) {
                abort();
            }
        }
    }
    return 0;
}
