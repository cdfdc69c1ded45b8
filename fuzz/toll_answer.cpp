// The recorder's answers of the real-time network status, toll and mobile illegal-parking calls. Each record
// sits alone on the heap, so the address checker sees a parser that writes past it; texts must stay
// terminated within their fields and counts within their arrays.
#include <stdlib.h>

#include <memory>

#include "api/analysis/tollxml.h"
#include "fuzztext.h"

namespace {

void CheckRange(s32 nNum, s32 nMax)
{
    if (nNum < 0 || nNum > nMax) {
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetNetRealTimeStatus> pStatus;
    if (const TNetNetRealTimeStatus *pt = FuzzParseKept(pby, n, ParseXmlGetNetRealTimeStatus, &pStatus, false)) {
        CheckRange(pt->nSimCardNum, NET_MAX_RT_SIMCARD_NUM);
        CheckRange(pt->nGb28181Num, NET_MAX_RT_PLATREG_NUM);
        CheckRange(pt->nPubSecNum, NET_MAX_RT_PLATREG_NUM);
    }
    std::unique_ptr<TNetTollCfg> pToll;
    if (const TNetTollCfg *pt = FuzzParseKept(pby, n, ParseXmlGetTollCfg, &pToll, false)) {
        FuzzCheckTerminated(pt->szTollNum, sizeof(pt->szTollNum));
    }
    std::unique_ptr<TNetMobIllegalParkCfg> pPark;
    if (const TNetMobIllegalParkCfg *pt = FuzzParseKept(pby, n, ParseXmlGetMobIllegalParkCfg, &pPark, true)) {
        FuzzCheckTerminated(pt->szParkingPlace, sizeof(pt->szParkingPlace));
    }
    return 0;
}
