// The further smart rules: virtual focus, scene change, people gathering,
// abnormal audio and its level, face detection, access protection, human
// detection and PTZ tracking, each one scheme of a channel.
#include <stdlib.h>
#include <string.h>

#include "api/detect/detectxml.h"
#include "api/frame/apianswer.h"

namespace {

// Builds and parses the XML for a group of detection rules, with a get builder, a set builder and
// a parser per rule, except that the audio level is only read. Parsers go through ReadRule and set
// builders through WriteRule, each with a lambda for the fields of its record. Rules with a Param
// block use the smart operations, the simpler ones the small operations. This constant bounds the
// points of a region in both directions: set builders reject a larger count, and parsers pass it
// to DetectPoints.
const s32 kPointCap = NET_MAX_REGION_POINT_NUM;

// The words in the XML do not follow the constant names: the software check is media and the
// hardware check is mag.
const TApiWord kChkType[] = {{NET_SCENE_CHK_SOFTWARE, "media"}, {NET_SCENE_CHK_HARDWARE, "mag"}};
const TApiWord kTraceMode[] = {
    {NET_PTZ_TRACE_MODE_AUTO, "auto"}, {NET_PTZ_TRACE_MODE_MANUAL, "manual"}, {NET_PTZ_TRACE_MODE_SMART, "smart"}};
const TApiWord kTraceTarget[] = {
    {NET_PTZ_TRACE_TARGET_ALL, "all"}, {NET_PTZ_TRACE_TARGET_MAN, "man"}, {NET_PTZ_TRACE_TARGET_CAR, "car"}};
const TApiWord kTargetRatio[] = {
    {NET_PTZ_TARGET_RATIO_1_2, "1_2"}, {NET_PTZ_TARGET_RATIO_1_3, "1_3"}, {NET_PTZ_TARGET_RATIO_1_4, "1_4"}};

const CApiWords kChkTypeWords(kChkType);
const CApiWords kTraceModeWords(kTraceMode);
const CApiWords kTraceTargetWords(kTraceTarget);
const CApiWords kTargetRatioWords(kTargetRatio);

// A rule read whose kind element fnRead takes.
template <class TRec, class TRead>
int ReadRule(char *pszAnswer, const char *pszKind, TRec *ptRec, TRead fnRead)
{
    // TRec needs an nErrNo member, whose address goes to DetectParse, so the null test has to come
    // first. A null record gives 0.
    return ptRec != nullptr && DetectParse(pszAnswer, pszKind, &ptRec->nErrNo, [&](const TXmlNode *ptKind) {
               return fnRead(ptKind, *ptRec);
           });
}

// Puts one kind element into a set request and lets fnFill write its contents. fnFill's result is
// not used and the lambda reports true, so a filler cannot refuse; point counts have to be checked
// before the call, as the CountOk callers do.
template <class TFill>
int WriteRule(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, const char *pszKind,
              TFill fnFill)
{
    return DetectBuildSet(tOp, pszAuthInfo, pszBuf, nBufLen, false, nChnId, pszKind, [&](CApiReq &r, TXmlNode *pt) {
        fnFill(r, pt);
        return true;
    });
}

// Writes the points one by one under a Region element that is given no count. The caller must
// already have limited nNum to the array size; zero or a negative number gives a Region without
// points.
void AddRegion(CApiReq &r, TXmlNode *ptParent, const TNetPoint *ptPoints, s32 nNum)
{
    TXmlNode *ptRegion = r.Group(ptParent, "Region");
    for (s32 i = 0; i < nNum; i++) {
        DetectAddPoint(r, ptRegion, "Point", ptPoints[i]);
    }
}

// Only the upper limit is tested. A count of -1 passes, and AddRegion then writes no points for
// it.
bool CountOk(s32 nNum)
{
    return nNum <= kPointCap;
}

} // namespace

int BuildXmlGetVirFocusDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    // This rule takes no scheme number, so the request goes through DetectBuildGetFlag; people
    // gathering and human detection pass theirs to DetectBuildGetIndexed.
    return DetectBuildGetFlag(kOpGetSmallDetect, pszAuthInfo, pszBuf, nBufLen, "VirtualFocus", nChnId);
}

int BuildXmlSetVirFocusDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                                 const TNetVirFocusDetectCfg *ptCfg)
{
    // The lambda dereferences ptCfg, so the null test must stay in front of the write.
    return ptCfg != nullptr && WriteRule(kOpSetSmallDetect, pszAuthInfo, pszBuf, nBufLen, nChnId, "VirtualFocus",
                                         [&](CApiReq &r, TXmlNode *pt) {
                                             r.Flag(pt, "Enable", static_cast<u32>(ptCfg->bEnable));
                                             r.Int(pt, "Sensi", ptCfg->nSensi);
                                         });
}

int ParseXmlGetVirFocusDetectCfg(char *pszAnswer, TNetVirFocusDetectCfg *ptCfg)
{
    return ReadRule(pszAnswer, "VirtualFocus", ptCfg, [](const TXmlNode *pt, TNetVirFocusDetectCfg &t) {
        // The null arguments stand for the scheme selection and picture size, which this rule does
        // not read.
        DetectReadHead(pt, &t.bEnable, nullptr, nullptr, nullptr);
        return DetectRange(pt, "Sensi", &t.nSensi, &t.nSensiMin, &t.nSensiMax);
    });
}

int BuildXmlGetSceneChangeCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return DetectBuildGetFlag(kOpGetSmallDetect, pszAuthInfo, pszBuf, nBufLen, "SceneChange", nChnId);
}

int BuildXmlSetSceneChangeCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                              const TNetSceneChangeCfg *ptCfg)
{
    return ptCfg != nullptr && WriteRule(kOpSetSmallDetect, pszAuthInfo, pszBuf, nBufLen, nChnId, "SceneChange",
                                         [&](CApiReq &r, TXmlNode *pt) {
                                             r.Flag(pt, "Enable", static_cast<u32>(ptCfg->bEnable));
                                             r.Word(pt, "ChkType", kChkTypeWords, static_cast<u32>(ptCfg->eChkType));
                                             r.Int(pt, "Sensi", ptCfg->nSensi);
                                         });
}

int ParseXmlGetSceneChangeCfg(char *pszAnswer, TNetSceneChangeCfg *ptCfg)
{
    return ReadRule(pszAnswer, "SceneChange", ptCfg, [](const TXmlNode *pt, TNetSceneChangeCfg &t) {
        DetectReadHead(pt, &t.bEnable, nullptr, nullptr, nullptr);
        // The check type is read first; if that offer fails, the sensitivity and its limits stay
        // untouched.
        return DetectOffer(pt, "ChkType", kChkTypeWords, &t.dwChkTypeOpt, &t.eChkType) &&
               DetectRange(pt, "Sensi", &t.nSensi, &t.nSensiMin, &t.nSensiMax);
    });
}

int BuildXmlGetPeopleGatherCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, s32 nSchemeId)
{
    return DetectBuildGetIndexed(kOpGetSmartDetect, pszAuthInfo, pszBuf, nBufLen, "PeopleGather", nChnId, nSchemeId);
}

int BuildXmlSetPeopleGatherCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                               const TNetPeopleGatherCfg *ptCfg)
{
    // CountOk comes after the null test and before the write, because AddRegion does not check the
    // count it is given.
    return ptCfg != nullptr && CountOk(ptCfg->nPointNum) &&
           WriteRule(kOpSetSmartDetect, pszAuthInfo, pszBuf, nBufLen, nChnId, "PeopleGather",
                     [&](CApiReq &r, TXmlNode *pt) {
                         const TNetPeopleGatherCfg &t = *ptCfg;
                         DetectAddHead(r, pt, t.bEnable, t.nCurSel, t.nVgaWidth, t.nVgaHeight);
                         TXmlNode *ptParam = r.Group(pt, "Param");
                         // PresetId, Accounting and the region belong inside Param, where the
                         // parser looks for them; the enable flag, scheme selection and picture
                         // size are handled on the kind element.
                         r.Int(ptParam, "PresetId", t.nPresetId);
                         r.Int(ptParam, "Accounting", t.nAccounting);
                         AddRegion(r, ptParam, t.atPoint, t.nPointNum);
                     });
}

int ParseXmlGetPeopleGatherCfg(char *pszAnswer, TNetPeopleGatherCfg *ptCfg)
{
    return ReadRule(pszAnswer, "PeopleGather", ptCfg, [](const TXmlNode *pt, TNetPeopleGatherCfg &t) {
        DetectReadHead(pt, &t.bEnable, &t.nCurSel, &t.nVgaWidth, &t.nVgaHeight);
        const TXmlNode *ptParam = ApiChild(pt, "Param");
        // DetectMaxOf is given the kind element and the name Param, while the other three reads
        // start from ptParam. The first failure ends the chain with the earlier fields already
        // filled.
        return DetectMaxOf(pt, "Param", &t.nParamMax) &&
               DetectSupported(ptParam, "PresetId", &t.bPresetIdSup, &t.nPresetId, &t.nPresetIdMax) &&
               DetectRange(ptParam, "Accounting", &t.nAccounting, &t.nAccountingMin, &t.nAccountingMax) &&
               DetectPoints(ApiChild(ptParam, "Region"), kPointCap, &t.nPointMax, &t.nPointNum, t.atPoint);
    });
}

int BuildXmlGetAudioAbnormalCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return DetectBuildGetFlag(kOpGetSmallDetect, pszAuthInfo, pszBuf, nBufLen, "AudAbnormal", nChnId);
}

int BuildXmlSetAudioAbnormalCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                                const TNetAudioAbnormalCfg *ptCfg)
{
    return ptCfg != nullptr && WriteRule(kOpSetSmallDetect, pszAuthInfo, pszBuf, nBufLen, nChnId, "AudAbnormal",
                                         [&](CApiReq &r, TXmlNode *pt) {
                                             r.Flag(pt, "Enable", static_cast<u32>(ptCfg->bEnable));
                                             r.Int(pt, "Sensi", ptCfg->nSensi);
                                             r.Int(pt, "Threshold", ptCfg->nThreshold);
                                         });
}

int ParseXmlGetAudioAbnormalCfg(char *pszAnswer, TNetAudioAbnormalCfg *ptCfg)
{
    return ReadRule(pszAnswer, "AudAbnormal", ptCfg, [](const TXmlNode *pt, TNetAudioAbnormalCfg &t) {
        DetectReadHead(pt, &t.bEnable, nullptr, nullptr, nullptr);
        // Both values have to be read with their limits; a failed Sensi leaves Threshold unread.
        return DetectRange(pt, "Sensi", &t.nSensi, &t.nSensiMin, &t.nSensiMax) &&
               DetectRange(pt, "Threshold", &t.nThreshold, &t.nThresholdMin, &t.nThresholdMax);
    });
}

int BuildXmlGetAudioMeter(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return DetectBuildGetFlag(kOpGetSmallDetect, pszAuthInfo, pszBuf, nBufLen, "AudMeterVal", nChnId);
}

int ParseXmlGetAudioMeter(char *pszAnswer, TNetAudioMeter *ptMeter)
{
    return ReadRule(pszAnswer, "AudMeterVal", ptMeter, [](const TXmlNode *pt, TNetAudioMeter &t) {
        // The outcome of XmlGetInt is not looked at, so this lambda reports success as soon as it
        // is given the AudMeterVal element.
        XmlGetInt(pt, "AudMeter", &t.nAudMeter);
        return true;
    });
}

int BuildXmlGetFaceDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    // The professional face settings use the same FaceDetect tag under another operation, so it is
    // kOpGetSmallDetect and not the tag that tells the two requests apart.
    return DetectBuildGetFlag(kOpGetSmallDetect, pszAuthInfo, pszBuf, nBufLen, "FaceDetect", nChnId);
}

int BuildXmlSetFaceDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                             const TNetFaceDetectCfg *ptCfg)
{
    return ptCfg != nullptr && WriteRule(kOpSetSmallDetect, pszAuthInfo, pszBuf, nBufLen, nChnId, "FaceDetect",
                                         [&](CApiReq &r, TXmlNode *pt) {
                                             r.Flag(pt, "Enable", static_cast<u32>(ptCfg->bEnable));
                                         });
}

int ParseXmlGetFaceDetectCfg(char *pszAnswer, TNetFaceDetectCfg *ptCfg)
{
    return ReadRule(pszAnswer, "FaceDetect", ptCfg, [](const TXmlNode *pt, TNetFaceDetectCfg &t) {
        // Only the enable flag is taken, and the lambda reports success whatever the head holds.
        DetectReadHead(pt, &t.bEnable, nullptr, nullptr, nullptr);
        return true;
    });
}

int BuildXmlGetAccessProtectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return DetectBuildGetFlag(kOpGetSmallDetect, pszAuthInfo, pszBuf, nBufLen, "AccessProtect", nChnId);
}

int BuildXmlSetAccessProtectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                                const TNetAccessProtectCfg *ptCfg)
{
    return ptCfg != nullptr && WriteRule(kOpSetSmallDetect, pszAuthInfo, pszBuf, nBufLen, nChnId, "AccessProtect",
                                         [&](CApiReq &r, TXmlNode *pt) {
                                             // As with face detection, the switch is the one field
                                             // this rule sends.
                                             r.Flag(pt, "Enable", static_cast<u32>(ptCfg->bEnable));
                                         });
}

int ParseXmlGetAccessProtectCfg(char *pszAnswer, TNetAccessProtectCfg *ptCfg)
{
    return ReadRule(pszAnswer, "AccessProtect", ptCfg, [](const TXmlNode *pt, TNetAccessProtectCfg &t) {
        DetectReadHead(pt, &t.bEnable, nullptr, nullptr, nullptr);
        return true;
    });
}

int BuildXmlGetHumanDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, s32 nSchemeId)
{
    return DetectBuildGetIndexed(kOpGetSmartDetect, pszAuthInfo, pszBuf, nBufLen, "HumanDetect", nChnId, nSchemeId);
}

int BuildXmlSetHumanDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                              const TNetHumanDetectCfg *ptCfg)
{
    return ptCfg != nullptr && WriteRule(kOpSetSmartDetect, pszAuthInfo, pszBuf, nBufLen, nChnId, "HumanDetect",
                                         [&](CApiReq &r, TXmlNode *pt) {
                                             // Enable and CurSel are written one by one instead of
                                             // through DetectAddHead, which also takes a picture
                                             // size; the parser reads no size for this rule
                                             // either.
                                             r.Flag(pt, "Enable", static_cast<u32>(ptCfg->bEnable));
                                             r.Int(pt, "CurSel", ptCfg->nCurSel);
                                             r.Int(r.Group(pt, "Param"), "PresetId", ptCfg->nPresetId);
                                             // FrameEnable sits on the kind element for this rule,
                                             // but inside Param for PtzTrack. The parsers follow
                                             // the same split, so the two placements must not be
                                             // mixed.
                                             r.Flag(pt, "FrameEnable", static_cast<u32>(ptCfg->bFrameEnable));
                                         });
}

int ParseXmlGetHumanDetectCfg(char *pszAnswer, TNetHumanDetectCfg *ptCfg)
{
    return ReadRule(pszAnswer, "HumanDetect", ptCfg, [](const TXmlNode *pt, TNetHumanDetectCfg &t) {
        DetectReadHead(pt, &t.bEnable, &t.nCurSel, nullptr, nullptr);
        // DetectFrameEnable starts from the kind element, matching the set builder, and runs only
        // after the Param maximum and the preset have been read.
        return DetectMaxOf(pt, "Param", &t.nParamMax) &&
               DetectSupported(ApiChild(pt, "Param"), "PresetId", &t.bPresetIdSup, &t.nPresetId, &t.nPresetIdMax) &&
               DetectFrameEnable(pt, &t.bFrameEnableSupport, &t.bFrameEnable, true);
    });
}

int BuildXmlGetPtzTarckCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, s32 nIndex,
                           u32 eTrackMode)
{
    // The mask element carries a trace mode besides the optional index, so it is put together
    // here. An nIndex of 3 writes an Index child of 3 before TraceMode; 0 writes TraceMode alone.
    return ApiBuild(kOpGetSmartDetect, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnIDs", nChnId);
        TXmlNode *ptKind = r.Group(r.Group(r.Root(), "NeedMask"), "PtzTrack");
        if (nIndex != 0) {
            r.Int(ptKind, "Index", nIndex);
        }
        r.Word(ptKind, "TraceMode", kTraceModeWords, eTrackMode);
        return true;
    });
}

int BuildXmlSetPtzTarckCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                           const TNetPtzTrackCfg *ptCfg)
{
    return ptCfg != nullptr && CountOk(ptCfg->nPointNum) &&
           WriteRule(kOpSetSmartDetect, pszAuthInfo, pszBuf, nBufLen, nChnId, "PtzTrack",
                     [&](CApiReq &r, TXmlNode *pt) {
                         const TNetPtzTrackCfg &t = *ptCfg;
                         DetectAddHead(r, pt, t.bEnable, t.nCurSel, t.nVgaWidth, t.nVgaHeight);
                         // Trace mode and target go on the kind element, while the target ratio
                         // goes inside Param; the parser makes the same distinction.
                         r.Word(pt, "TraceMode", kTraceModeWords, static_cast<u32>(t.eTraceMode));
                         r.Word(pt, "TraceTarget", kTraceTargetWords, static_cast<u32>(t.eTraceTarget));
                         TXmlNode *ptParam = r.Group(pt, "Param");
                         r.Int(ptParam, "HightPix", t.nHightPix);
                         r.Int(ptParam, "RetentionTime", t.nRetentionTime);
                         // HightPix, TarceTime and TargetRation are spelled exactly as the parser
                         // looks them up, so a change to one side needs the same change on the
                         // other.
                         r.Int(ptParam, "TarceTime", t.nTraceTime);
                         r.Flag(ptParam, "FrameEnable", static_cast<u32>(t.bFrameEnable));
                         r.Int(ptParam, "PresetId", t.nPresetId);
                         r.Word(ptParam, "TargetRation", kTargetRatioWords, static_cast<u32>(t.eTargetRatio));
                         AddRegion(r, ptParam, t.atPoint, t.nPointNum);
                     });
}

int ParseXmlGetPtzTarckCfg(char *pszAnswer, TNetPtzTrackCfg *ptCfg)
{
    return ReadRule(pszAnswer, "PtzTrack", ptCfg, [](const TXmlNode *pt, TNetPtzTrackCfg &t) {
        DetectReadHead(pt, &t.bEnable, &t.nCurSel, &t.nVgaWidth, &t.nVgaHeight);
        // Both offers also fill a support flag. If one of these three reads fails, the lambda
        // returns before the Param contents are read.
        if (!DetectOffer(pt, "TraceMode", kTraceModeWords, &t.dwTraceModeOpt, &t.eTraceMode, &t.bTraceModeSupport) ||
            !DetectOffer(pt, "TraceTarget", kTraceTargetWords, &t.dwTraceTargetOpt, &t.eTraceTarget,
                         &t.bTraceTargetSupport) ||
            !DetectMaxOf(pt, "Param", &t.nParamMax)) {
            return false;
        }
        const TXmlNode *ptParam = ApiChild(pt, "Param");
        // The order differs from the set builder, with the preset read after the ratio, and it
        // decides how much is filled: the first failure leaves the later fields as they were. The
        // point list comes last and is limited by kPointCap.
        return DetectSupportedRange(ptParam, "HightPix", &t.bHightPixSupport, &t.nHightPix, &t.nHightPixMin,
                                    &t.nHightPixMax) &&
               DetectSupportedRange(ptParam, "RetentionTime", &t.bRetentionTimeSupport, &t.nRetentionTime,
                                    &t.nRetentionTimeMin, &t.nRetentionTimeMax) &&
               DetectSupportedRange(ptParam, "TarceTime", &t.bTraceTimeSupport, &t.nTraceTime, &t.nTraceTimeMin,
                                    &t.nTraceTimeMax) &&
               DetectFrameEnable(ptParam, &t.bFrameEnableSupport, &t.bFrameEnable, false) &&
               DetectOffer(ptParam, "TargetRation", kTargetRatioWords, &t.dwTargetRatioOpt, &t.eTargetRatio,
                           &t.bTargetRatioSupport) &&
               DetectSupported(ptParam, "PresetId", &t.bPresetIdSup, &t.nPresetId, &t.nPresetIdMax) &&
               DetectPoints(ApiChild(ptParam, "Region"), kPointCap, &t.nPointMax, &t.nPointNum, t.atPoint);
    });
}
