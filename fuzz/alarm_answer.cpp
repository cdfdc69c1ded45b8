// The recorder's answers of the alarm calls: alarm inputs and outputs, guard
// times, linkage, system alarms, linkage capabilities and the active alarms.
// Each record sits alone on the heap, so the address checker sees a parser
// that writes past it; the texts a parser fills must stay terminated.
#include <memory>

#include "api/alarm/alarmxml.h"
#include "fuzztext.h"

namespace {

template <class TRecord>
TRecord *Run(const uint8_t *pby, size_t n, int (*pfParse)(char *, TRecord *), std::unique_ptr<TRecord> *ppRecord)
{
    std::vector<char> vText = FuzzText(pby, n);
    ppRecord->reset(new TRecord());
    pfParse(vText.data(), ppRecord->get());
    return ppRecord->get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetAlarmInList> pIn;
    for (auto pfParse : {ParseXmlGetNvrAlarmInCfg, ParseXmlGetChnAlarmInCfg}) {
        const TNetAlarmInList *pt = Run(pby, n, pfParse, &pIn);
        for (const TNetAlarmInItem &t : pt->atItems) {
            FuzzCheckTerminated(t.szName, sizeof(t.szName));
        }
    }
    std::unique_ptr<TNetAlarmOutCfg> pOut;
    Run(pby, n, ParseXmlGetAlarmOutCfg, &pOut);
    std::unique_ptr<TNetAlarmGuardTime> pGuard;
    FuzzCheckTerminated(Run(pby, n, ParseXmlGetAlarmGuardTime, &pGuard)->tAlmSrc.szDevId, 16);
    std::unique_ptr<TNetAlarmLinkCfg> pLink;
    const TNetAlarmLinkCfg *ptLink = Run(pby, n, ParseXmlGetAlarmLinkCfg, &pLink);
    FuzzCheckTerminated(ptLink->szRec, sizeof(ptLink->szRec));
    FuzzCheckTerminated(ptLink->szSnap, sizeof(ptLink->szSnap));
    FuzzCheckTerminated(ptLink->szText, sizeof(ptLink->szText));
    for (const TNetAlarmLinkOut &t : ptLink->atLinkOut) {
        FuzzCheckTerminated(t.szId, sizeof(t.szId));
        FuzzCheckTerminated(t.szOut, sizeof(t.szOut));
    }
    std::unique_ptr<TNetSysAlarmCfg> pSys;
    Run(pby, n, ParseXmlGetSysAlarmCfg, &pSys);
    std::unique_ptr<TNetAlarmLinkCap> pCap;
    Run(pby, n, ParseXmlGetAlarmLinkCap, &pCap);
    std::unique_ptr<TNetAlarmStateList> pState;
    for (auto pfParse : {ParseXmlGetNvrAlarmState, ParseXmlGetChnAlarmState}) {
        const TNetAlarmStateList *pt = Run(pby, n, pfParse, &pState);
        for (const TNetAlarmStateItem &t : pt->atItems) {
            FuzzCheckTerminated(t.szTime, sizeof(t.szTime));
            FuzzCheckTerminated(t.szSysAlmParamName, sizeof(t.szSysAlmParamName));
        }
    }
    return 0;
}
