// Plate detection: how vehicles pass, which end is snapped, and up to four regions.
#include "api/detect/detectxml.h"
#include "api/frame/apianswer.h"

namespace {

// Builds the get and set requests for one channel's plate detection settings and reads the answer
// back into a TNetPlateDetectCfg. The two word tables tie enum values to the words in the XML, and
// both the set builder and ReadPlate use them, so a row added there serves both directions. The
// set builder and the parser return 0 for a null record.
const char kPlate[] = "PlateDetect";

const TApiWord kPlateSpeed[] = {{NET_PLATE_SPEED_COMMON, "constant"}, {NET_PLATE_SPEED_FAST, "fast"}};
const TApiWord kSnapPosition[] = {{NET_PLATE_SNAP_HEAD, "head"}, {NET_PLATE_SNAP_TAIL, "tail"}};
const CApiWords kPlateSpeedWords(kPlateSpeed);
const CApiWords kSnapPositionWords(kSnapPosition);

bool ReadPlate(const TXmlNode *pt, TNetPlateDetectCfg &t)
{
    // The record holds bEnable as u32 while DetectReadHead takes an s32 pointer. The local starts
    // from the record's value, so an untouched flag goes back unchanged.
    s32 bEnable = static_cast<s32>(t.bEnable);
    DetectReadHead(pt, &bEnable, &t.nCurSel, &t.nVgaWidth, &t.nVgaHeight);
    t.bEnable = static_cast<u32>(bEnable);
    // Short-circuiting means a failed speed offer skips the snap position, and either failure ends
    // the read with the head fields already handled.
    if (!DetectOffer(pt, "PalteSpeed", kPlateSpeedWords, &t.dwPlateSpeedOpt, &t.ePlateSpeed) ||
        !DetectOffer(pt, "SnapPositionType", kSnapPositionWords, &t.dwSnapPositionTypeOpt, &t.eSnapPositionType)) {
        return false;
    }
    // The results of these reads are not looked at; the offers above and the Param chain below
    // decide success.
    XmlGetInt(pt, "PlatePix", &t.nPlatePix);
    XmlGetInt(pt, "CameraAngle", &t.nCameraAngle);
    // the recorder's own limits, one short of the fields
    ApiGetRawText(pt, "DefaultProvince", t.szDefaultProvince, sizeof(t.szDefaultProvince) - 1);
    ApiGetRawText(pt, "Code", t.szCode, sizeof(t.szCode) - 1);
    const TXmlNode *ptParam = ApiChild(pt, "Param");
    return DetectMaxOf(pt, "Param", &t.nParamMax) &&
           DetectSupported(ptParam, "PresetId", &t.bPresetIdSup, &t.nPresetId, &t.nPresetIdMax) &&
           DetectRegions(ApiChild(ptParam, "RegionList"), NET_MAX_PLATE_REGION_NUM, &t.nRegionMax, &t.nRegionNum,
                         t.atRegion);
}

} // namespace

int BuildXmlGetPlateDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, s32 nSchemeId)
{
    return DetectBuildGetIndexed(kOpGetSmartDetect, pszAuthInfo, pszBuf, nBufLen, kPlate, nChnId, nSchemeId);
}

int BuildXmlSetPlateDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                              const TNetPlateDetectCfg *ptCfg)
{
    // The null test comes first because the lambda dereferences ptCfg. The lambda returns what
    // DetectAddRegions returns, so regions it rejects fail the fill.
    return ptCfg != nullptr &&
           DetectBuildSet(kOpSetSmartDetect, pszAuthInfo, pszBuf, nBufLen, false, nChnId, kPlate,
                          [&](CApiReq &r, TXmlNode *pt) {
                              const TNetPlateDetectCfg &t = *ptCfg;
                              DetectAddHead(r, pt, static_cast<s32>(t.bEnable), t.nCurSel, t.nVgaWidth, t.nVgaHeight);
                              r.Word(pt, "PalteSpeed", kPlateSpeedWords, static_cast<u32>(t.ePlateSpeed));
                              r.Word(pt, "SnapPositionType", kSnapPositionWords, static_cast<u32>(t.eSnapPositionType));
                              r.Int(pt, "PlatePix", t.nPlatePix);
                              r.Int(pt, "CameraAngle", t.nCameraAngle);
                              r.Raw(pt, "DefaultProvince", t.szDefaultProvince, sizeof(t.szDefaultProvince));
                              r.Raw(pt, "Code", t.szCode, sizeof(t.szCode));
                              // PresetId and the regions go inside Param, which is where ReadPlate
                              // looks for them.
                              TXmlNode *ptParam = r.Group(pt, "Param");
                              r.Int(ptParam, "PresetId", t.nPresetId);
                              return DetectAddRegions(r, ptParam, NET_MAX_PLATE_REGION_NUM, t.nRegionNum,
                                                      t.atRegion);
                          });
}

int ParseXmlGetPlateDetectCfg(char *pszAnswer, TNetPlateDetectCfg *ptCfg)
{
    // ptCfg must be tested before the address of its nErrNo is formed.
    return ptCfg != nullptr && DetectParse(pszAnswer, kPlate, &ptCfg->nErrNo, [&](const TXmlNode *pt) {
               return ReadPlate(pt, *ptCfg);
           });
}
