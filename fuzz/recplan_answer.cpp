// The recorder's answers of the plan calls: recording and snapshot plans with
// their schedules, the advanced record options and the holidays. Each record
// sits alone on the heap; every day's section count and every holiday name
// must stay within the record.
#include <memory>

#include "api/record/recplanxml.h"
#include "fuzztext.h"

namespace {

void CheckDays(const TNetPlanDay *atDay)
{
    for (int d = 0; d < NET_PLAN_DAY_NUM; d++) {
        if (atDay[d].wSegNum > NET_PLAN_SEG_NUM) {
            abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetChnRecPlan> pRec;
    if (FuzzParseKept(pby, n, ParseXmlGetChnRecCfg, &pRec, false) != nullptr) {
        CheckDays(pRec->atDayPlan);
    }
    std::unique_ptr<TNetChnSnapPlan> pSnap;
    if (FuzzParseKept(pby, n, ParseXmlGetChnSnapCfg, &pSnap, false) != nullptr) {
        CheckDays(pSnap->atDayPlan);
    }
    FuzzParseAlone(pby, n, ParseXmlGetRecSnapAdvCfg);
    std::unique_ptr<TNetHolidayCfg> pHol;
    if (FuzzParseKept(pby, n, ParseXmlGetHolidayCfg, &pHol, false) != nullptr) {
        if (pHol->nNum < 0 || pHol->nNum > NET_MAX_HOLIDAY_NUM) {
            abort();
        }
        for (const TNetHolidayItem &t : pHol->atHoliday) {
            FuzzCheckTerminated(t.szName, sizeof(t.szName));
        }
    }
    return 0;
}
