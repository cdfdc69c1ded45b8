// Warning lines and area rules: one scheme of a channel, read and written.
#include <stdlib.h>
#include <string.h>

#include "api/detect/detectxml.h"
#include "api/frame/apianswer.h"

namespace {

// Reads and writes one scheme of a channel's smart rules: the warning line with its four points,
// and the area rules with their list of corner points. Both go through the same get and set
// operations and the shared Detect helpers; the element name tells them apart, fixed for the line
// and looked up from the alarm type for an area. Parsers and builders treat the head first, then
// "Param". Nothing here clears a record, so fields whose optional elements are absent keep what
// the caller had in them.
const char kCordon[] = "Cordon";
// Typed s32 like nPointNum and the nCap parameter of DetectPoints, which keeps the comparisons
// signed.
const s32 kPointCap = NET_MAX_REGION_POINT_NUM;

// The line: its type and the four points.
void AddLine(CApiReq &r, TXmlNode *ptParent, const TNetCordonCfg &t, bool bType)
{
    // Directly under "Param" the caller has already written the type, so a second one is left out
    // there; "CordonInfo" needs its own.
    if (bType) {
        r.Word(ptParent, "CordonType", kCordonTypeWords, static_cast<u32>(t.eCordonType));
    }
    DetectAddPoint(r, ptParent, "StartPoint", t.tStartPoint);
    DetectAddPoint(r, ptParent, "EndPoint", t.tEndPoint);
    DetectAddPoint(r, ptParent, "RefAPoint", t.tRefAPoint);
    DetectAddPoint(r, ptParent, "RefBPoint", t.tRefBPoint);
}

// Works on either parent of the line, "Param" or "CordonInfo", since both hold the type and the
// points under the same names.
bool ReadLine(const TXmlNode *ptLine, TNetCordonCfg *pt)
{
    const TXmlNode *ptType = ApiChild(ptLine, "CordonType");
    const char *pszOpt = ApiAttr(ptType, "opt");
    // "opt" is required. Having it also proves that ptType exists before its value is used below.
    if (pszOpt == nullptr) {
        return false;
    }
    // The record holds the type as s32 while the word table stores a u32. Starting from the
    // current value means the type stays as it was when no code is stored.
    u32 eType = static_cast<u32>(pt->eCordonType);
    kCordonTypeWords.Code(ptType->value(), &eType);
    pt->eCordonType = static_cast<s32>(eType);
    pt->dwCordonTypeOpt = static_cast<s32>(kCordonTypeWords.OfferMask(pszOpt));
    // All four points are required; the chain stops at the first one that fails, with the earlier
    // ones already stored.
    return DetectPoint(ptLine, "StartPoint", &pt->tStartPoint) && DetectPoint(ptLine, "EndPoint", &pt->tEndPoint) &&
           DetectPoint(ptLine, "RefAPoint", &pt->tRefAPoint) && DetectPoint(ptLine, "RefBPoint", &pt->tRefBPoint);
}

// Reads the head, the limits in "Param" and at last the line. A false return can leave the record
// partly updated.
bool ReadCordon(const TXmlNode *ptKind, TNetCordonCfg *pt)
{
    DetectReadHead(ptKind, &pt->bEnable, &pt->nCurSel, &pt->nVgaWidth, &pt->nVgaHeight);
    const TXmlNode *ptParam = ApiChild(ptKind, "Param");
    const char *pszMax = ApiAttr(ptParam, "max");
    if (pszMax == nullptr) {
        return false;
    }
    pt->nParamMax = atoi(pszMax);
    // "PresetId" may be absent, but the two ranges and the filter rectangle must be there.
    if (!DetectSupported(ptParam, "PresetId", &pt->bPresetIdSup, &pt->nPresetId, &pt->nPresetIdMax) ||
        !DetectRange(ptParam, "FilterScale", &pt->nFilterScale, &pt->nFilterScaleMin, &pt->nFilterScaleMax) ||
        !DetectRange(ptParam, "Sensi", &pt->nSensi, &pt->nSensiMin, &pt->nSensiMax) ||
        !DetectRect(ptParam, "FilterReg", &pt->tFilterReg)) {
        return false;
    }
    // The line stands in "CordonList" > "CordonInfo" when the recorder sends that list, else in "Param".
    const TXmlNode *ptList = ApiChild(ptParam, "CordonList");
    // A "CordonList" without "CordonInfo" fails the reading; there is no falling back to "Param"
    // once the list is present.
    const TXmlNode *ptLine = ptList != nullptr ? ApiChild(ptList, "CordonInfo") : ptParam;
    return ptLine != nullptr && ReadLine(ptLine, pt);
}

// Follows ReadCordon up to the sensitivity, then reads a time threshold and a point list in place
// of the line. eKind matters only for the time threshold.
bool ReadArea(const TXmlNode *ptKind, u32 eKind, TNetAreaCfg *pt)
{
    DetectReadHead(ptKind, &pt->bEnable, &pt->nCurSel, &pt->nVgaWidth, &pt->nVgaHeight);
    const TXmlNode *ptParam = ApiChild(ptKind, "Param");
    const char *pszMax = ApiAttr(ptParam, "max");
    if (pszMax == nullptr) {
        return false;
    }
    pt->nParamMax = atoi(pszMax);
    if (!DetectSupported(ptParam, "PresetId", &pt->bPresetIdSup, &pt->nPresetId, &pt->nPresetIdMax) ||
        !DetectRange(ptParam, "FilterScale", &pt->nFilterScale, &pt->nFilterScaleMin, &pt->nFilterScaleMax) ||
        !DetectRange(ptParam, "Sensi", &pt->nSensi, &pt->nSensiMin, &pt->nSensiMax)) {
        return false;
    }
    const TXmlNode *ptTime = ApiChild(ptParam, "TimeThreshold");
    // Without the element, bTimeThresholdSupport keeps its old value and the reading goes on.
    if (ptTime != nullptr) {
        pt->bTimeThresholdSupport = 0;
        // Objects picked up or left behind always have a time threshold.
        if (eKind == NET_SMART_OBJECT_TAKEN || eKind == NET_SMART_OBJECT_LEFT) {
            pt->bTimeThresholdSupport = 1;
        } else {
            const char *pszSup = ApiAttr(ptTime, "support");
            // For the other kinds "support" is required as soon as the element is present; for the
            // two object kinds it is not even looked at.
            if (pszSup == nullptr) {
                return false;
            }
            pt->bTimeThresholdSupport = strcmp(pszSup, "true") == 0 ? 1 : 0;
        }
        // The value and its limits are required only when supported. With "support" at "false"
        // they stay unread and the rule is still accepted.
        if (pt->bTimeThresholdSupport != 0 && !DetectRange(ptParam, "TimeThreshold", &pt->nTimeThreshold,
                                                           &pt->nTimeThresholdMin, &pt->nTimeThresholdMax)) {
            return false;
        }
    }
    // kPointCap limits the count, so the points read cannot run past atPoint.
    return DetectRect(ptParam, "FilterReg", &pt->tFilterReg) &&
           DetectPoints(ApiChild(ptParam, "Region"), kPointCap, &pt->nPointMax, &pt->nPointNum, pt->atPoint);
}

} // namespace

int BuildXmlGetCordonCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, s32 nSchemeId)
{
    return DetectBuildGetIndexed(kOpGetSmartDetect, pszAuthInfo, pszBuf, nBufLen, kCordon, nChnId, nSchemeId);
}

int BuildXmlSetCordonCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, const TNetCordonCfg *ptCfg)
{
    // The null test comes first because the callback dereferences ptCfg; the && also turns the
    // outcome into 1 or 0.
    return ptCfg != nullptr &&
           DetectBuildSet(kOpSetSmartDetect, pszAuthInfo, pszBuf, nBufLen, false, nChnId, kCordon,
                          [&](CApiReq &r, TXmlNode *ptKind) {
                              const TNetCordonCfg &t = *ptCfg;
                              DetectAddHead(r, ptKind, t.bEnable, t.nCurSel, t.nVgaWidth, t.nVgaHeight);
                              TXmlNode *ptParam = r.Group(ptKind, "Param");
                              r.Int(ptParam, "PresetId", t.nPresetId);
                              r.Word(ptParam, "CordonType", kCordonTypeWords, static_cast<u32>(t.eCordonType));
                              r.Int(ptParam, "FilterScale", t.nFilterScale);
                              r.Int(ptParam, "Sensi", t.nSensi);
                              DetectAddRect(r, ptParam, "FilterReg", t.tFilterReg);
                              // The line is written twice, here under "Param" and next in
                              // "CordonList" > "CordonInfo", the two places ReadCordon can take it
                              // from. A change to the line's elements belongs in AddLine so both
                              // copies stay alike.
                              AddLine(r, ptParam, t, false);
                              AddLine(r, r.Group(r.Group(ptParam, "CordonList"), "CordonInfo"), t, true);
                              return true;
                          });
}

int ParseXmlGetCordonCfg(char *pszAnswer, TNetCordonCfg *ptCfg)
{
    // An entry reported with an error gives 1 without ReadCordon being called, so callers must
    // look at nErrNo before using the other fields.
    return ptCfg != nullptr && DetectParse(pszAnswer, kCordon, &ptCfg->nErrNo, [&](const TXmlNode *ptKind) {
               return ReadCordon(ptKind, ptCfg);
           });
}

int BuildXmlGetAreaCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, s32 nSchemeId,
                       u32 eSmartAlarmType)
{
    // The kind is not tested here; for a type outside the five area rules the frame builder gets
    // no usable name and the result is 0.
    return DetectBuildGetIndexed(kOpGetSmartDetect, pszAuthInfo, pszBuf, nBufLen, kAreaKindWords.Word(eSmartAlarmType),
                                 nChnId, nSchemeId);
}

int BuildXmlSetAreaCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, u32 eSmartAlarmType,
                       const TNetAreaCfg *ptCfg)
{
    // Refuses a count the point array cannot hold before the loop below reads from it; exactly
    // kPointCap points are allowed.
    if (ptCfg == nullptr || ptCfg->nPointNum > kPointCap) {
        return 0;
    }
    return DetectBuildSet(kOpSetSmartDetect, pszAuthInfo, pszBuf, nBufLen, false, nChnId,
                          kAreaKindWords.Word(eSmartAlarmType), [&](CApiReq &r, TXmlNode *ptKind) {
                              const TNetAreaCfg &t = *ptCfg;
                              DetectAddHead(r, ptKind, t.bEnable, t.nCurSel, t.nVgaWidth, t.nVgaHeight);
                              TXmlNode *ptParam = r.Group(ptKind, "Param");
                              r.Int(ptParam, "PresetId", t.nPresetId);
                              r.Int(ptParam, "FilterScale", t.nFilterScale);
                              r.Int(ptParam, "Sensi", t.nSensi);
                              // Sent for every area kind, whatever bTimeThresholdSupport says.
                              r.Int(ptParam, "TimeThreshold", t.nTimeThreshold);
                              DetectAddRect(r, ptParam, "FilterReg", t.tFilterReg);
                              TXmlNode *ptRegion = r.Group(ptParam, "Region");
                              // Points keep their array order, which is the order of the corners;
                              // a count of 0 leaves "Region" empty.
                              for (s32 i = 0; i < t.nPointNum; i++) {
                                  DetectAddPoint(r, ptRegion, "Point", t.atPoint[i]);
                              }
                              return true;
                          });
}

int ParseXmlGetAreaCfg(char *pszAnswer, TNetAreaCfg *ptCfg, u32 eSmartAlarmType)
{
    // Pass the same type as in the get request: it picks the element to look for and also decides
    // how ReadArea treats the time threshold. A type without a word gives 0 before the answer is
    // touched.
    const char *pszKind = kAreaKindWords.Word(eSmartAlarmType);
    return ptCfg != nullptr && pszKind != nullptr &&
           DetectParse(pszAnswer, pszKind, &ptCfg->nErrNo, [&](const TXmlNode *ptKind) {
               return ReadArea(ptKind, eSmartAlarmType, ptCfg);
           });
}
