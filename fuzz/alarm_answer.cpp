// The recorder's answers of the alarm calls: alarm inputs and outputs, guard
// times, linkage, system alarms, linkage capabilities and the active alarms.
// Each record sits alone on the heap, so the address checker sees a parser
// that writes past it; the texts a parser fills must stay terminated.
#include <memory>

#include "api/alarm/alarmxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetAlarmInList> pIn;
    for (auto pfParse : {ParseXmlGetNvrAlarmInCfg, ParseXmlGetChnAlarmInCfg}) {
        const TNetAlarmInList *pt = FuzzParseKept(pby, n, pfParse, &pIn, false);
        for (const TNetAlarmInItem &t : pt->atItems) {
            FuzzCheckTerminated(t.szName, sizeof(t.szName));
        }
    }
    std::unique_ptr<TNetAlarmOutCfg> pOut;
    FuzzParseKept(pby, n, ParseXmlGetAlarmOutCfg, &pOut, false);
    std::unique_ptr<TNetAlarmGuardTime> pGuard;
    FuzzCheckTerminated(FuzzParseKept(pby, n, ParseXmlGetAlarmGuardTime, &pGuard, false)->tAlmSrc.szDevId, 16);
    std::unique_ptr<TNetAlarmLinkCfg> pLink;
    const TNetAlarmLinkCfg *ptLink = FuzzParseKept(pby, n, ParseXmlGetAlarmLinkCfg, &pLink, false);
    FuzzCheckTerminated(ptLink->szRec, sizeof(ptLink->szRec));
    FuzzCheckTerminated(ptLink->szSnap, sizeof(ptLink->szSnap));
    FuzzCheckTerminated(ptLink->szText, sizeof(ptLink->szText));
    for (const TNetAlarmLinkOut &t : ptLink->atLinkOut) {
        FuzzCheckTerminated(t.szId, sizeof(t.szId));
        FuzzCheckTerminated(t.szOut, sizeof(t.szOut));
    }
    std::unique_ptr<TNetSysAlarmCfg> pSys;
    FuzzParseKept(pby, n, ParseXmlGetSysAlarmCfg, &pSys, false);
    std::unique_ptr<TNetAlarmLinkCap> pCap;
    FuzzParseKept(pby, n, ParseXmlGetAlarmLinkCap, &pCap, false);
    std::unique_ptr<TNetAlarmStateList> pState;
    for (auto pfParse : {ParseXmlGetNvrAlarmState, ParseXmlGetChnAlarmState}) {
        const TNetAlarmStateList *pt = FuzzParseKept(pby, n, pfParse, &pState, false);
        for (const TNetAlarmStateItem &t : pt->atItems) {
            FuzzCheckTerminated(t.szTime, sizeof(t.szTime));
            FuzzCheckTerminated(t.szSysAlmParamName, sizeof(t.szSysAlmParamName));
        }
    }
    return 0;
}
