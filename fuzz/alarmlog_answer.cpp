// The recorder's alarm-log search pages of both kinds. Each record sits alone
// on the heap; counts must stay within the arrays and texts terminated.
#include <memory>

#include "api/analysis/alarmlogxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetAlarmLogList> pFace;
    if (FuzzParseKept(pby, n, ParseXmlAlarmLogSearch, &pFace, true) != nullptr) {
        if (pFace->dwItemNum > NET_MAX_SEARCH_ITEM_NUM) {
            abort();
        }
        for (const TNetAlarmLogItem &t : pFace->atItem) {
            FuzzCheckTerminated(t.szName, sizeof(t.szName));
            FuzzCheckTerminated(t.atLabel[2].szLabelContent, sizeof(t.atLabel[2].szLabelContent));
        }
        FuzzCheckTerminated(pFace->szLastResultTime, sizeof(pFace->szLastResultTime));
    }
    std::unique_ptr<TNetCarAlarmLogList> pCar;
    if (FuzzParseKept(pby, n, ParseXmlCarAlarmLogSearch, &pCar, true) != nullptr) {
        if (pCar->dwItemNum > NET_MAX_SEARCH_ITEM_NUM) {
            abort();
        }
        for (const TNetCarLibMemberInfo &t : pCar->atCarLibMember) {
            FuzzCheckTerminated(t.szCarNote, sizeof(t.szCarNote));
        }
    }
    return 0;
}
