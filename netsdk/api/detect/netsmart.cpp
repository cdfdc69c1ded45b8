// The exported calls of the further smart rules and of plate detection.
#include "api/detect/detectxml.h"
#include "api/detect/rulecall.h"
#include "camera/ipcplate.h"
#include "camera/ipcsmart.h"
#include "netsdkdetect.h"

namespace {

// The limit is inclusive: exactly NET_MAX_REGION_POINT_NUM points fit, one more does not. The
// people gathering and PTZ tracking writes both rely on it.
bool PointsFit(s32 nNum)
{
    return nNum <= NET_MAX_REGION_POINT_NUM;
}

} // namespace

// The rules sent with the small detect operations take a channel but no scheme, while those sent
// with the smart detect operations also carry a scheme or an index. A new rule's operation code
// should follow from which group it belongs to.
int NET_GetVirFocusDetectCfg(uint32_t dwHandle, int nChnId, TNetVirFocusDetectCfg *ptCfg)
{
    const char *pszName = "NET_GetVirFocusDetectCfg";
    // Arguments run in a fixed order: name, session, begin text, output, condition, operation,
    // camera form, builder, parser. The last three are lambdas that refer to this function's
    // parameters, so they must not be kept beyond the call.
    return RuleRead(
        pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId), ptCfg, true, kOpGetSmallDetect,
        [&](const TNetHandleInfo &t) { return IPC_GetVirFocusDetectCfg(t, ptCfg); },
        [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlGetVirFocusDetectCfg(pszAuth, pszBuf, nLen, nChnId);
        },
        [&](char *pszAnswer) { return ParseXmlGetVirFocusDetectCfg(pszAnswer, ptCfg); });
}

// Both routes read the same by-value copy: the camera form receives the record itself and the
// builder its address. The caller may change or free its own structure once the call has returned.
int NET_SetVirFocusDetectCfg(uint32_t dwHandle, int nChnId, TNetVirFocusDetectCfg tCfg)
{
    const char *pszName = "NET_SetVirFocusDetectCfg";
    return RuleWrite(
        pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId), true, kOpSetSmallDetect,
        [&](const TNetHandleInfo &t) { return IPC_SetVirFocusDetectCfg(t, tCfg); },
        [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetVirFocusDetectCfg(pszAuth, pszBuf, nLen, nChnId, &tCfg);
        });
}

// The operation code is the same as for virtual focus, so the builder's body is what makes this a
// scene change request. Builder, parser and camera form must all belong to the same rule.
int NET_GetSceneChangeCfg(uint32_t dwHandle, int nChnId, TNetSceneChangeCfg *ptCfg)
{
    const char *pszName = "NET_GetSceneChangeCfg";
    return RuleRead(
        pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId), ptCfg, true, kOpGetSmallDetect,
        [&](const TNetHandleInfo &t) { return IPC_GetSceneChangeCfg(t, ptCfg); },
        [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlGetSceneChangeCfg(pszAuth, pszBuf, nLen, nChnId);
        },
        [&](char *pszAnswer) { return ParseXmlGetSceneChangeCfg(pszAnswer, ptCfg); });
}

// No count or pointer needs testing in this record, hence the literal true as the condition.
int NET_SetSceneChangeCfg(uint32_t dwHandle, int nChnId, TNetSceneChangeCfg tCfg)
{
    const char *pszName = "NET_SetSceneChangeCfg";
    return RuleWrite(
        pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId), true, kOpSetSmallDetect,
        [&](const TNetHandleInfo &t) { return IPC_SetSceneChangeCfg(t, tCfg); },
        [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetSceneChangeCfg(pszAuth, pszBuf, nLen, nChnId, &tCfg);
        });
}

// nSchemeId reaches three places: the begin line, the camera form and the recorder's request. The
// channel reaches only the first and the last, since the camera form has no parameter for it.
int NET_GetPeopleGatherCfg(uint32_t dwHandle, int nChnId, int nSchemeId, TNetPeopleGatherCfg *ptCfg)
{
    const char *pszName = "NET_GetPeopleGatherCfg";
    return RuleRead(
        pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId, CSchemeText(nSchemeId)), ptCfg, true,
        kOpGetSmartDetect, [&](const TNetHandleInfo &t) { return IPC_GetPeopleGatherCfg(t, nSchemeId, ptCfg); },
        [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlGetPeopleGatherCfg(pszAuth, pszBuf, nLen, nChnId, nSchemeId);
        },
        [&](char *pszAnswer) { return ParseXmlGetPeopleGatherCfg(pszAnswer, ptCfg); });
}

// The scheme written is the one in tCfg.nCurSel, and the begin line is built from the same field.
// A caller that reads scheme 1, edits the record and wants to store it as scheme 2 has to set
// nCurSel to 2 first.
int NET_SetPeopleGatherCfg(uint32_t dwHandle, int nChnId, TNetPeopleGatherCfg tCfg)
{
    const char *pszName = "NET_SetPeopleGatherCfg";
    return RuleWrite(
        pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId, CSchemeText(tCfg.nCurSel)),
        PointsFit(tCfg.nPointNum), kOpSetSmartDetect,
        [&](const TNetHandleInfo &t) { return IPC_SetPeopleGatherCfg(t, tCfg); },
        [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetPeopleGatherCfg(pszAuth, pszBuf, nLen, nChnId, &tCfg);
        });
}

// The camera lambda and the parser write to the same ptCfg, so the caller finds the result in one
// place whichever route was taken.
int NET_GetAudioAbnormalCfg(uint32_t dwHandle, int nChnId, TNetAudioAbnormalCfg *ptCfg)
{
    const char *pszName = "NET_GetAudioAbnormalCfg";
    return RuleRead(
        pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId), ptCfg, true, kOpGetSmallDetect,
        [&](const TNetHandleInfo &t) { return IPC_GetAudioAbnormalCfg(t, ptCfg); },
        [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlGetAudioAbnormalCfg(pszAuth, pszBuf, nLen, nChnId);
        },
        [&](char *pszAnswer) { return ParseXmlGetAudioAbnormalCfg(pszAnswer, ptCfg); });
}

// Takes the small detect write operation, the counterpart of the one used by the read. Swapping
// the two codes would still compile where they share a type, so check the pair when copying a
// call.
int NET_SetAudioAbnormalCfg(uint32_t dwHandle, int nChnId, TNetAudioAbnormalCfg tCfg)
{
    const char *pszName = "NET_SetAudioAbnormalCfg";
    return RuleWrite(
        pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId), true, kOpSetSmallDetect,
        [&](const TNetHandleInfo &t) { return IPC_SetAudioAbnormalCfg(t, tCfg); },
        [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetAudioAbnormalCfg(pszAuth, pszBuf, nLen, nChnId, &tCfg);
        });
}

// Fetches a meter record instead of a configuration, yet travels over the same small detect read
// operation as the settings. It has no matching write among these calls.
int NET_GetAudioMeter(uint32_t dwHandle, int nChnId, TNetAudioMeter *ptMeter)
{
    const char *pszName = "NET_GetAudioMeter";
    return RuleRead(
        pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId), ptMeter, true, kOpGetSmallDetect,
        [&](const TNetHandleInfo &t) { return IPC_GetAudioMeter(t, ptMeter); },
        [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlGetAudioMeter(pszAuth, pszBuf, nLen, nChnId);
        },
        [&](char *pszAnswer) { return ParseXmlGetAudioMeter(pszAnswer, ptMeter); });
}

// Separate from NET_GetChnProFaceDetectCfg: that one uses the professional intelligence operation
// and another record type, and has no camera form.
int NET_GetFaceDetectCfg(uint32_t dwHandle, int nChnId, TNetFaceDetectCfg *ptCfg)
{
    const char *pszName = "NET_GetFaceDetectCfg";
    return RuleRead(
        pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId), ptCfg, true, kOpGetSmallDetect,
        [&](const TNetHandleInfo &t) { return IPC_GetFaceDetectCfg(t, ptCfg); },
        [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlGetFaceDetectCfg(pszAuth, pszBuf, nLen, nChnId);
        },
        [&](char *pszAnswer) { return ParseXmlGetFaceDetectCfg(pszAnswer, ptCfg); });
}

// The camera form and the builder both receive the complete record, so a caller changing one field
// should first read the current settings and edit that copy.
int NET_SetFaceDetectCfg(uint32_t dwHandle, int nChnId, TNetFaceDetectCfg tCfg)
{
    const char *pszName = "NET_SetFaceDetectCfg";
    return RuleWrite(
        pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId), true, kOpSetSmallDetect,
        [&](const TNetHandleInfo &t) { return IPC_SetFaceDetectCfg(t, tCfg); },
        [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetFaceDetectCfg(pszAuth, pszBuf, nLen, nChnId, &tCfg);
        });
}

// Access protection, human detection and PTZ tracking have no camera form: a camera
// session gets the recorder's request.
int NET_GetAccessProtectCfg(uint32_t dwHandle, int nChnId, TNetAccessProtectCfg *ptCfg)
{
    // The name is held in one variable because it is needed twice, by RuleRead and by the begin
    // text, and the two must match for the log lines to be paired.
    const char *pszName = "NET_GetAccessProtectCfg";
    return RuleRead(
        pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId), ptCfg, true, kOpGetSmallDetect, nullptr,
        [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlGetAccessProtectCfg(pszAuth, pszBuf, nLen, nChnId);
        },
        [&](char *pszAnswer) { return ParseXmlGetAccessProtectCfg(pszAnswer, ptCfg); });
}

// The null sits in the camera form's place. To give this rule a camera form, pass a lambda there
// that takes a TNetHandleInfo, as the face detection write does.
int NET_SetAccessProtectCfg(uint32_t dwHandle, int nChnId, TNetAccessProtectCfg tCfg)
{
    const char *pszName = "NET_SetAccessProtectCfg";
    return RuleWrite(pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId), true, kOpSetSmallDetect, nullptr,
                     [&](const char *pszAuth, char *pszBuf, int nLen) {
                         return BuildXmlSetAccessProtectCfg(pszAuth, pszBuf, nLen, nChnId, &tCfg);
                     });
}

// The scheme goes into the log text and the request; the parser is not told which scheme was asked
// for and works from the answer alone.
int NET_GetHumanDetectCfg(uint32_t dwHandle, int nChnId, int nSchemeId, TNetHumanDetectCfg *ptCfg)
{
    const char *pszName = "NET_GetHumanDetectCfg";
    return RuleRead(
        pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId, CSchemeText(nSchemeId)), ptCfg, true,
        kOpGetSmartDetect, nullptr,
        [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlGetHumanDetectCfg(pszAuth, pszBuf, nLen, nChnId, nSchemeId);
        },
        [&](char *pszAnswer) { return ParseXmlGetHumanDetectCfg(pszAnswer, ptCfg); });
}

// As with people gathering, nCurSel names the scheme to be written, so it must be set even when
// only other fields were edited.
int NET_SetHumanDetectCfg(uint32_t dwHandle, int nChnId, TNetHumanDetectCfg tCfg)
{
    const char *pszName = "NET_SetHumanDetectCfg";
    return RuleWrite(pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId, CSchemeText(tCfg.nCurSel)), true,
                     kOpSetSmartDetect, nullptr, [&](const char *pszAuth, char *pszBuf, int nLen) {
                         return BuildXmlSetHumanDetectCfg(pszAuth, pszBuf, nLen, nChnId, &tCfg);
                     });
}

int NET_GetPtzTarckCfg(uint32_t dwHandle, int nChnId, int nIndex, uint32_t eTrackMode, TNetPtzTrackCfg *ptCfg)
{
    const char *pszName = "NET_GetPtzTarckCfg";
    // The fixed text takes 22 characters and two 32-bit numbers at most 11 each, so 44 characters
    // and the terminator fit in 64 bytes. Recheck this sum when adding a field.
    char achExtra[64];
    // Mode 1 and index 2 give ", eTrackMode=1, nIndex=2". The text opens with a comma because it
    // continues a line that already holds other fields. CSchemeText cannot be used here, as two
    // values are logged.
    snprintf(achExtra, sizeof(achExtra), ", eTrackMode=%d, nIndex=%d", static_cast<int>(eTrackMode), nIndex);
    return RuleRead(
        pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId, achExtra), ptCfg, true, kOpGetSmartDetect, nullptr,
        [&](const char *pszAuth, char *pszBuf, int nLen) {
            // The index comes before the mode here, the reverse of the log text. Both are
            // integers, so swapping them would compile without an error.
            return BuildXmlGetPtzTarckCfg(pszAuth, pszBuf, nLen, nChnId, nIndex, eTrackMode);
        },
        [&](char *pszAnswer) { return ParseXmlGetPtzTarckCfg(pszAnswer, ptCfg); });
}

// The write takes neither index nor mode as an argument: both the logged selection and the request
// come from the record, whose nCurSel must be set by the caller.
int NET_SetPtzTarckCfg(uint32_t dwHandle, int nChnId, TNetPtzTrackCfg tCfg)
{
    const char *pszName = "NET_SetPtzTarckCfg";
    return RuleWrite(pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId, CSchemeText(tCfg.nCurSel)),
                     PointsFit(tCfg.nPointNum), kOpSetSmartDetect, nullptr,
                     [&](const char *pszAuth, char *pszBuf, int nLen) {
                         return BuildXmlSetPtzTarckCfg(pszAuth, pszBuf, nLen, nChnId, &tCfg);
                     });
}

// Unlike the other rules without a recorder-only restriction on schemes, both routes here depend
// on nSchemeId: it is passed to the camera form and to the request builder alike.
int NET_GetPlateDetectCfg(uint32_t dwHandle, int nChnId, int nSchemeId, TNetPlateDetectCfg *ptCfg)
{
    const char *pszName = "NET_GetPlateDetectCfg";
    return RuleRead(
        pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId), ptCfg, true, kOpGetSmartDetect,
        [&](const TNetHandleInfo &t) { return IPC_GetPlateDetectCfg(t, nSchemeId, ptCfg); },
        [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlGetPlateDetectCfg(pszAuth, pszBuf, nLen, nChnId, nSchemeId);
        },
        [&](char *pszAnswer) { return ParseXmlGetPlateDetectCfg(pszAnswer, ptCfg); });
}

// The regions are tested with the same helper and limit as the emergency lane snapshot write, but
// this rule goes out as a smart detect operation and also has a camera form.
int NET_SetPlateDetectCfg(uint32_t dwHandle, int nChnId, TNetPlateDetectCfg tCfg)
{
    const char *pszName = "NET_SetPlateDetectCfg";
    return RuleWrite(
        pszName, dwHandle, CRuleBegin(pszName, dwHandle, nChnId),
        DetectRegionsFit(NET_MAX_PLATE_REGION_NUM, tCfg.nRegionNum, tCfg.atRegion), kOpSetSmartDetect,
        [&](const TNetHandleInfo &t) { return IPC_SetPlateDetectCfg(t, tCfg); },
        [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetPlateDetectCfg(pszAuth, pszBuf, nLen, nChnId, &tCfg);
        });
}
