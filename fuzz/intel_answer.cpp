// The recorder's answers of the further smart rules, plate detection, the
// capability queries and professional intelligence. Each record sits alone on
// the heap, so the address checker sees a parser that writes past it.
#include "api/detect/detectxml.h"
#include "api/detect/intelxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    FuzzParseAlone(pby, n, ParseXmlGetVirFocusDetectCfg);
    FuzzParseAlone(pby, n, ParseXmlGetSceneChangeCfg);
    FuzzParseAlone(pby, n, ParseXmlGetPeopleGatherCfg);
    FuzzParseAlone(pby, n, ParseXmlGetAudioAbnormalCfg);
    FuzzParseAlone(pby, n, ParseXmlGetAudioMeter);
    FuzzParseAlone(pby, n, ParseXmlGetFaceDetectCfg);
    FuzzParseAlone(pby, n, ParseXmlGetAccessProtectCfg);
    FuzzParseAlone(pby, n, ParseXmlGetHumanDetectCfg);
    FuzzParseAlone(pby, n, ParseXmlGetPtzTarckCfg);
    std::unique_ptr<TNetPlateDetectCfg> pPlate;
    if (const TNetPlateDetectCfg *pt = FuzzParseKept(pby, n, ParseXmlGetPlateDetectCfg, &pPlate, false)) {
        FuzzCheckTerminated(pt->szDefaultProvince, sizeof(pt->szDefaultProvince));
        FuzzCheckTerminated(pt->szCode, sizeof(pt->szCode));
    }
    FuzzParseAlone(pby, n, ParseXmlGetBasicIntelCap);
    FuzzParseAlone(pby, n, ParseXmlGetChnProfeIntelCap);
    FuzzParseAlone(pby, n, ParseXmlGetChnInteDetectCap);
    FuzzParseAlone(pby, n, ParseXmlGetChnCap);
    FuzzParseAlone(pby, n, ParseXmlGetChnProFaceDetectCfg);
    FuzzParseAlone(pby, n, ParseXmlGetChnProCarSnapCfg);
    FuzzParseAlone(pby, n, ParseXmlGetChnProIllegalParkCfg);
    FuzzParseAlone(pby, n, ParseXmlGetChnLaneChangCfg);
    FuzzParseAlone(pby, n, ParseXmlGetChnEmergeLineSnapCfg);
    return 0;
}
