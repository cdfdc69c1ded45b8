// The recorder's answers of the fisheye calls. Each record sits alone on the
// heap, so the address checker sees a parser that writes past it.
#include "api/live/fisheyexml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    FuzzParseAlone(pby, n, ParseXmlGetFishEyeModeCfg);
    std::unique_ptr<TNetFishEyePtzRectCfg> pRects;
    if (const TNetFishEyePtzRectCfg *pt = FuzzParseKept(pby, n, ParseXmlGetFishEyePtzRectCfg, &pRects, false)) {
        if (pt->nRectNum < 0 || pt->nRectNum > NET_MAX_FISHEYE_PTZ_RECT_NUM) {
            abort();
        }
    }
    return 0;
}
