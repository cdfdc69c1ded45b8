// The recorder's answers of the fisheye calls and of the channel's PTZ
// configuration. Each record sits alone on the heap, so the address checker
// sees a parser that writes past it.
#include "api/live/fisheyexml.h"
#include "api/live/ptzcfgxml.h"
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
    std::unique_ptr<TNetPtzPresetList> pPresets;
    if (const TNetPtzPresetList *pt = FuzzParseKept(pby, n, ParseXmlGetPtzPresetAll, &pPresets, false)) {
        if (pt->nNum > NET_MAX_PTZ_PRESET_NUM) {
            abort();
        }
        for (const TNetPtzPreset &t : pt->atPreset) {
            FuzzCheckTerminated(t.achName, sizeof(t.achName));
        }
    }
    FuzzParseAlone(pby, n, ParseXmlGetPathCruiseAll);
    FuzzParseAlone(pby, n, ParseXmlGetPtzCoordinateCfg);
    return 0;
}
