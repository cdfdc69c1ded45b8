/*
 * Reads and writes four detection rules of a camera and reads its audio level, in three layers.
 * The Analvze functions turn an XML answer into an internal struct. The IpcRead and IpcWrite
 * functions join those parsers, or the matching element builders, with the shared rule transfer.
 * The IPC_Get and IPC_Set functions convert between the internal structs and the public
 * configuration structs. A constant record for each rule supplies its root element, paths and log
 * texts. The person rule keeps numbered areas of which one is selected, while the other rules have
 * a single set of values.
 */
#include "camera/ipcsmart.h"

#include <string.h>

#include <string>

#include "camera/ipcxml.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"
#include "netsdkerrno.h"

namespace {

// The two paths are passed through IpcRulePath with a number before a transfer; the other kinds
// are used without a path of their own choosing.
const TIpcRuleKind kPerson = {"personevtinfo",
                              "//vxsapi//event//1//personevt//aggregate",
                              "//vxsapi//event//1//personevt//aggregate",
                              MEMTYPE_4K,
                              MEMTYPE_4K,
                              nullptr,
                              "GetPeopleGatherCfg::Build_HttpHeader failed\n",
                              "Analvze_PersonDetect",
                              "IPC_SetPeopleGatherCfg build failed\n"};

const TIpcRuleKind kVirtualFocus = {"virtualfocusinfo",
                                    "//vxsapi//event//1//virtualfocus",
                                    "//vxsapi//event//1//virtualfocus",
                                    MEMTYPE_4K,
                                    MEMTYPE_1K,
                                    nullptr,
                                    "GetVirFocusDetectCfg::Build_HttpHeader failed\n",
                                    "Analvze_VirtualFocus",
                                    "IPC_SetVirFocusDetectCfg build failed\n"};

const TIpcRuleKind kSightChange = {"sightchangeinfo",
                                   "//vxsapi//event//1//sightchange",
                                   "//vxsapi//event//1//sightchange",
                                   MEMTYPE_4K,
                                   MEMTYPE_1K,
                                   nullptr,
                                   "GetSceneChangeCfg::Build_HttpHeader failed\n",
                                   "Analvze_SightChange",
                                   "IPC_SetSceneChangeCfg build failed\n"};

const TIpcRuleKind kAudioExcept = {"audioexception",
                                   "//vxsapi//event//1//audioexception",
                                   "//vxsapi//event//1//audioexception",
                                   MEMTYPE_4K,
                                   MEMTYPE_1K,
                                   nullptr,
                                   "GetAudioAbnormalCfg::Build_HttpHeader failed\n",
                                   "Analvze_AudioExcept",
                                   "IPC_SetAudioAbnormalCfg build failed\n"};

// This kind is read but not written here, hence the null in place of a text for a failed write.
const TIpcRuleKind kAudioMeter = {"AudMeterValueinfo",
                                  "//vxsapi//event//AudMeterVal",
                                  "//vxsapi//event//AudMeterVal",
                                  MEMTYPE_1K,
                                  MEMTYPE_1K,
                                  nullptr,
                                  "GetAudioMeter::Build_HttpHeader failed\n",
                                  "Analvze_AudioMeter",
                                  nullptr};

// Pairs a public check type with the word the camera uses for it. Both directions search the same
// table, so a mode added there is known to the get and the set function alike.
struct TCheckMode {
    s32 eChkType;
    const char *pszWord;
};

const TCheckMode kCheckModes[] = {{NET_SCENE_CHK_SOFTWARE, "software"}, {NET_SCENE_CHK_HARDWARE, "hardware"}};

// A value with its range in the element's first two attributes (min, then max).
void ReadRanged(const TXmlNode *ptRoot, const char *pszName, u32 *pdwValue, u32 *pdwMin, u32 *pdwMax)
{
    // The value is the element's text and the limits are its attributes: a text of 50 with the
    // attributes 1 and 100 gives value 50, minimum 1 and maximum 100.
    Analvze_XmlU32(ptRoot, pszName, pdwValue);
    IpcReadRange(ptRoot->first_node(pszName), 0, 1, pdwMin, pdwMax);
}

// The one-set rules write "enabled", their values, then the link settings when asked for.
s32 WriteOneSet(const TNetHandleInfo &tHandle, const TIpcRuleKind &tKind, u32 dwBufSize, u32 dwEnabled,
                const TIpcLinkMode &tLink, BOOL bLinkMode, const FIpcParamChildren &fnValues)
{
    // A write passes null paths and 0 as the read buffer size; dwBufSize goes into the last
    // argument, the write buffer size.
    return IpcWriteRule(tHandle, IpcRuleKindFor(tKind, nullptr, nullptr, 0, dwBufSize),
                        [&](TXmlDoc *ptDoc, TXmlNode *ptRoot) {
                            // Any value but 0 is written as true, so a caller's 5 and 1 have the
                            // same effect.
                            Build_XmlNodeBool(ptDoc, ptRoot, "enabled", dwEnabled != 0);
                            fnValues(ptDoc, ptRoot);
                            // Without bLinkMode the request has no link elements, so a caller that
                            // does not know the link settings must pass FALSE and not send empty
                            // ones.
                            if (bLinkMode) {
                                IpcWriteLinkMode(ptDoc, ptRoot, tLink, kIpcSmartLinkFlags);
                            }
                            return true;
                        });
}

// Returns a reference into tInfo, valid as long as tInfo is. It serves as the link accessor for
// the structs that hold one link mode directly; the person rule needs its own, because its links
// sit in the areas.
template <typename TInfo>
const TIpcLinkMode &LinkOf(const TInfo &tInfo)
{
    return tInfo.tLinkMode;
}

TXmlNode *Build_PersonArea(TXmlDoc *ptDoc, TXmlNode *ptParent, const TIpcPersonArea &tArea, BOOL bLinkMode)
{
    TXmlNode *ptArea = XmlAddNode(ptDoc, ptParent, "area");
    Build_XmlNodeU32(ptDoc, ptArea, "index", tArea.wIndex);
    Build_XmlNodeU32(ptDoc, ptArea, "ratio", tArea.dwRatio);
    // The count is limited to IPC_RULE_POINT_NUM, the same capacity the parser uses for atPoint,
    // so a larger dwPointNum cannot lead past the points.
    IpcWritePointList(ptDoc, ptArea, tArea.atPoint,
                      tArea.dwPointNum > IPC_RULE_POINT_NUM ? IPC_RULE_POINT_NUM : tArea.dwPointNum);
    if (bLinkMode) {
        IpcWriteLinkModes(ptDoc, ptArea, tArea.tLinkMode, kIpcSmartLinkFlags);
    }
    return ptArea;
}

// The internal points are unsigned and the public ones signed; IPC_SetPeopleGatherCfg makes the
// opposite conversion.
TNetPoint NetPointOf(const TIpcPoint &tPoint)
{
    return TNetPoint{static_cast<s32>(tPoint.dwX), static_cast<s32>(tPoint.dwY)};
}

}  // namespace

// Fills the head and the one area that the head selects; the other entries of atArea are not
// written here. A missing root or a missing area gives FALSE, and in the second case the head
// fields have already been read.
BOOL Analvze_PersonDetect(const char *pszAnswer, TIpcPersonEvtInfo *ptInfo)
{
    CIpcRuleAnswer cAnswer(pszAnswer, kPerson.pszRoot);
    const TXmlNode *ptRoot = cAnswer.Root();
    if (ptRoot == nullptr || ptInfo == nullptr) {
        return FALSE;
    }
    TIpcRuleHead &tHead = ptInfo->tHead;
    Analvze_XmlBool(ptRoot, "enabled", &tHead.dwEnabled);
    Analvze_XmlU32(ptRoot, "vgawidth", &tHead.dwVgaWidth);
    Analvze_XmlU32(ptRoot, "vgaheight", &tHead.dwVgaHeight);
    const TXmlNode *ptCap = ptRoot->first_node("cap");
    if (ptCap != nullptr) {
        // The ratio's maximum is its second attribute and its minimum its third.
        IpcReadRange(ptCap->first_node("ratio"), 2, 1, &tHead.dwRatioMin, &tHead.dwRatioMax);
    }
    // Must run before the entry is picked below, because it is given the head whose dwSelect makes
    // the index.
    const TXmlNode *ptArea = IpcReadRuleList(ptRoot, "areas", "area", &tHead);
    if (ptArea == nullptr) {
        return FALSE;
    }
    // dwSelect counts from 1: a selection of 3 uses atArea[2].
    TIpcPersonArea &tEntry = ptInfo->atArea[tHead.dwSelect - 1];
    Analvze_XmlU16(ptArea, "index", &tEntry.wIndex);
    Analvze_XmlU32(ptArea, "ratio", &tEntry.dwRatio);
    // The count returned is kept with the points, and later loops and the writer go by it.
    tEntry.dwPointNum = IpcReadPointList(ptArea, tEntry.atPoint, IPC_RULE_POINT_NUM);
    IpcReadLinkModes(ptArea, IPC_LINK_SMART, &tEntry.tLinkMode);
    // The alarm audio is an element of the root and not of the area, but it is kept with the
    // selected area's links. IpcWritePersonRule puts it back under the root.
    IpcReadAlarmAudio(ptRoot, &tEntry.tLinkMode);
    return TRUE;
}

BOOL Analvze_VirtualFocus(const char *pszAnswer, TIpcVirtualFocusInfo *ptInfo)
{
    CIpcRuleAnswer cAnswer(pszAnswer, kVirtualFocus.pszRoot);
    const TXmlNode *ptRoot = cAnswer.Root();
    if (ptRoot == nullptr || ptInfo == nullptr) {
        return FALSE;
    }
    Analvze_XmlBool(ptRoot, "enabled", &ptInfo->dwEnabled);
    // The level and its limits come from one element, so the range shown to a user is the camera's
    // own and not a constant.
    ReadRanged(ptRoot, "level", &ptInfo->dwLevel, &ptInfo->dwLevelMin, &ptInfo->dwLevelMax);
    IpcReadLinkMode(ptRoot, IPC_LINK_SMART, &ptInfo->tLinkMode);
    return TRUE;
}

BOOL Analvze_SightChange(const char *pszAnswer, TIpcSightChangeInfo *ptInfo)
{
    CIpcRuleAnswer cAnswer(pszAnswer, kSightChange.pszRoot);
    const TXmlNode *ptRoot = cAnswer.Root();
    if (ptRoot == nullptr || ptInfo == nullptr) {
        return FALSE;
    }
    Analvze_XmlBool(ptRoot, "enabled", &ptInfo->dwEnabled);
    // Kept as the camera's word; IPC_GetSceneChangeCfg turns it into a check type. The size passed
    // limits the copy to achChkMode.
    Analvze_XmlStr(ptRoot, "chkmode", ptInfo->achChkMode, sizeof(ptInfo->achChkMode));
    // The limits of "alllevel" go into dwLevelMin and dwLevelMax, although the value itself goes
    // into dwAllLevel.
    ReadRanged(ptRoot, "alllevel", &ptInfo->dwAllLevel, &ptInfo->dwLevelMin, &ptInfo->dwLevelMax);
    IpcReadLinkMode(ptRoot, IPC_LINK_SMART, &ptInfo->tLinkMode);
    return TRUE;
}

BOOL Analvze_AudioExcept(const char *pszAnswer, TIpcAudioExceptInfo *ptInfo)
{
    CIpcRuleAnswer cAnswer(pszAnswer, kAudioExcept.pszRoot);
    const TXmlNode *ptRoot = cAnswer.Root();
    if (ptRoot == nullptr || ptInfo == nullptr) {
        return FALSE;
    }
    Analvze_XmlBool(ptRoot, "enabled", &ptInfo->dwEnabled);
    // Threshold and sensitivity each have their own limits and must not share fields.
    ReadRanged(ptRoot, "threshold", &ptInfo->dwThreshold, &ptInfo->dwThresholdMin, &ptInfo->dwThresholdMax);
    ReadRanged(ptRoot, "sensitivity", &ptInfo->dwSensitivity, &ptInfo->dwSensitivityMin, &ptInfo->dwSensitivityMax);
    IpcReadLinkMode(ptRoot, IPC_LINK_SMART, &ptInfo->tLinkMode);
    return TRUE;
}

// The level is a child of the root and has no limits to read. *pdwLevel is written after both
// checks, so a FALSE result leaves it alone.
BOOL Analvze_AudioMeter(const char *pszAnswer, u32 *pdwLevel)
{
    CIpcRuleAnswer cAnswer(pszAnswer, kAudioMeter.pszRoot);
    if (cAnswer.Root() == nullptr || pdwLevel == nullptr) {
        return FALSE;
    }
    Analvze_XmlU32(cAnswer.Root(), "AudMeterValue", pdwLevel);
    return TRUE;
}

s32 IpcReadPersonRule(const TNetHandleInfo &tHandle, s32 nNumber, TIpcPersonEvtInfo *ptInfo, u32 dwBufSize)
{
    // strPath must stay alive through the call below, because the kind is given a pointer into it.
    const std::string strPath = IpcRulePath(kPerson.pszReadPath, nNumber);
    return IpcReadRuleInto(tHandle, IpcRuleKindFor(kPerson, strPath.c_str(), nullptr, dwBufSize), ptInfo,
                           Analvze_PersonDetect, [](const TIpcPersonEvtInfo &t) -> const TIpcLinkMode & {
                               // Relies on the dwSelect that the parse left in the head, so it may
                               // be called only after Analvze_PersonDetect has succeeded.
                               return t.atArea[t.tHead.dwSelect - 1].tLinkMode;
                           });
}

s32 IpcWritePersonRule(const TNetHandleInfo &tHandle, const TIpcPersonEvtInfo &tInfo, BOOL bLinkMode,
                       u32 dwBufSize)
{
    const TIpcRuleHead &tHead = tInfo.tHead;
    // Checked before the index is formed: with a dwSelect of 0, the unsigned dwSelect - 1 would
    // wrap to 4294967295.
    if (!IpcSchemeValid(static_cast<s32>(tHead.dwSelect))) {
        return ERR_NET_INVALID_PARAM;
    }
    const TIpcPersonArea &tArea = tInfo.atArea[tHead.dwSelect - 1];
    // The path takes the area's own index and not dwSelect, so a caller that fills the struct by
    // hand must set wIndex too.
    const std::string strPath = IpcRulePath(kPerson.pszWritePath, tArea.wIndex);
    return IpcWriteRule(tHandle, IpcRuleKindFor(kPerson, nullptr, strPath.c_str(), 0, dwBufSize),
                        [&](TXmlDoc *ptDoc, TXmlNode *ptRoot) {
                            Build_XmlNodeBool(ptDoc, ptRoot, "enabled", tHead.dwEnabled != 0);
                            Build_XmlNodeU32(ptDoc, ptRoot, "vgawidth", tHead.dwVgaWidth);
                            Build_XmlNodeU32(ptDoc, ptRoot, "vgaheight", tHead.dwVgaHeight);
                            // The list gets just the selected area. Its other areas are not part
                            // of the request, even if tInfo holds values for them.
                            Build_PersonArea(ptDoc, IpcWriteRuleList(ptDoc, ptRoot, "areas", tHead), tArea,
                                             bLinkMode);
                            // Written after the list and under the root, where
                            // Analvze_PersonDetect looks for it.
                            if (bLinkMode) {
                                IpcWriteAlarmAudio(ptDoc, ptRoot, tArea.tLinkMode);
                            }
                            return true;
                        });
}

s32 IpcReadVirtualFocus(const TNetHandleInfo &tHandle, TIpcVirtualFocusInfo *ptInfo, u32 dwBufSize)
{
    // On a read dwBufSize is the fourth argument, the read buffer size; the write functions pass 0
    // there and their size after it.
    return IpcReadRuleInto(tHandle, IpcRuleKindFor(kVirtualFocus, nullptr, nullptr, dwBufSize), ptInfo,
                           Analvze_VirtualFocus, LinkOf<TIpcVirtualFocusInfo>);
}

s32 IpcWriteVirtualFocus(const TNetHandleInfo &tHandle, const TIpcVirtualFocusInfo &tInfo, BOOL bLinkMode,
                         u32 dwBufSize)
{
    // WriteOneSet adds "enabled" before the level and the links after it. The level's limits are
    // the camera's own and are not sent back.
    return WriteOneSet(tHandle, kVirtualFocus, dwBufSize, tInfo.dwEnabled, tInfo.tLinkMode, bLinkMode,
                       [&](TXmlDoc *ptDoc, TXmlNode *ptRoot) {
                           return Build_XmlNodeU32(ptDoc, ptRoot, "level", tInfo.dwLevel) != nullptr;
                       });
}

s32 IpcReadSightChange(const TNetHandleInfo &tHandle, TIpcSightChangeInfo *ptInfo, u32 dwBufSize)
{
    return IpcReadRuleInto(tHandle, IpcRuleKindFor(kSightChange, nullptr, nullptr, dwBufSize), ptInfo,
                           Analvze_SightChange, LinkOf<TIpcSightChangeInfo>);
}

s32 IpcWriteSightChange(const TNetHandleInfo &tHandle, const TIpcSightChangeInfo &tInfo, BOOL bLinkMode,
                        u32 dwBufSize)
{
    return WriteOneSet(tHandle, kSightChange, dwBufSize, tInfo.dwEnabled, tInfo.tLinkMode, bLinkMode,
                       [&](TXmlDoc *ptDoc, TXmlNode *ptRoot) {
                           // The word is sent as it stands in achChkMode, so a struct that came
                           // from a read returns the camera's own text, even one that kCheckModes
                           // does not list.
                           Build_XmlNodeStr(ptDoc, ptRoot, "chkmode", tInfo.achChkMode);
                           return Build_XmlNodeU32(ptDoc, ptRoot, "alllevel", tInfo.dwAllLevel) != nullptr;
                       });
}

s32 IpcReadAudioExcept(const TNetHandleInfo &tHandle, TIpcAudioExceptInfo *ptInfo, u32 dwBufSize)
{
    return IpcReadRuleInto(tHandle, IpcRuleKindFor(kAudioExcept, nullptr, nullptr, dwBufSize), ptInfo,
                           Analvze_AudioExcept, LinkOf<TIpcAudioExceptInfo>);
}

s32 IpcWriteAudioExcept(const TNetHandleInfo &tHandle, const TIpcAudioExceptInfo &tInfo, BOOL bLinkMode,
                        u32 dwBufSize)
{
    // Sends the two values without their limits, in the order in which the parser reads them.
    return WriteOneSet(tHandle, kAudioExcept, dwBufSize, tInfo.dwEnabled, tInfo.tLinkMode, bLinkMode,
                       [&](TXmlDoc *ptDoc, TXmlNode *ptRoot) {
                           Build_XmlNodeU32(ptDoc, ptRoot, "threshold", tInfo.dwThreshold);
                           return Build_XmlNodeU32(ptDoc, ptRoot, "sensitivity", tInfo.dwSensitivity) != nullptr;
                       });
}

s32 IPC_GetPeopleGatherCfg(const TNetHandleInfo &tHandle, s32 nSchemeId, TNetPeopleGatherCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    TIpcPersonEvtInfo tInfo;
    const s32 nRet = IpcReadPersonRule(tHandle, nSchemeId, &tInfo);
    // ptCfg is filled after this check, so a failed read leaves the caller's struct as it was.
    if (nRet != NET_OK) {
        return nRet;
    }
    const TIpcRuleHead &tHead = tInfo.tHead;
    // The area is found by the selection in the head and not by nSchemeId; nCurSel below tells the
    // caller which scheme the values belong to.
    const TIpcPersonArea &tArea = tInfo.atArea[tHead.dwSelect - 1];
    ptCfg->nErrNo = 0;
    ptCfg->bEnable = static_cast<s32>(tHead.dwEnabled);
    ptCfg->nCurSel = static_cast<s32>(tHead.dwSelect);
    ptCfg->nParamMax = static_cast<s32>(tHead.dwMaxNum);
    ptCfg->nVgaWidth = static_cast<s32>(tHead.dwVgaWidth);
    ptCfg->nVgaHeight = static_cast<s32>(tHead.dwVgaHeight);
    // The person answer is not searched for preset data, so the preset fields are cleared to keep
    // old values of the caller from showing through.
    ptCfg->bPresetIdSup = 0;
    ptCfg->nPresetId = 0;
    ptCfg->nPresetIdMax = 0;
    ptCfg->nAccounting = static_cast<s32>(tArea.dwRatio);
    ptCfg->nAccountingMin = static_cast<s32>(tHead.dwRatioMin);
    ptCfg->nAccountingMax = static_cast<s32>(tHead.dwRatioMax);
    // This limit is a constant and does not come from the answer.
    ptCfg->nPointMax = 6;
    ptCfg->nPointNum = static_cast<s32>(tArea.dwPointNum);
    // Stops at the smaller of the points read and NET_MAX_REGION_POINT_NUM, the limit the set
    // function also applies to the public array.
    for (u32 i = 0; i < tArea.dwPointNum && i < NET_MAX_REGION_POINT_NUM; i++) {
        ptCfg->atPoint[i] = NetPointOf(tArea.atPoint[i]);
    }
    return NET_OK;
}

s32 IPC_SetPeopleGatherCfg(const TNetHandleInfo &tHandle, const TNetPeopleGatherCfg &tCfg)
{
    // Both values are used unchecked below: nCurSel - 1 as an array index and nPointNum as a loop
    // limit. A count of -1 would also become 4294967295 in dwPointNum.
    if (!IpcSchemeValid(tCfg.nCurSel) || tCfg.nPointNum < 0 || tCfg.nPointNum > NET_MAX_REGION_POINT_NUM) {
        return ERR_NET_INVALID_PARAM;
    }
    TIpcPersonEvtInfo tInfo;
    // What the public struct does not supply, such as the link modes and the other areas, goes on
    // as zero and not as stack content.
    memset(&tInfo, 0, sizeof(tInfo));
    TIpcRuleHead &tHead = tInfo.tHead;
    tHead.dwEnabled = static_cast<u32>(tCfg.bEnable);
    tHead.dwSelect = static_cast<u32>(tCfg.nCurSel);
    tHead.dwMaxNum = static_cast<u32>(tCfg.nParamMax);
    tHead.dwRatioMax = static_cast<u32>(tCfg.nAccountingMax);
    tHead.dwRatioMin = static_cast<u32>(tCfg.nAccountingMin);
    tHead.dwVgaWidth = static_cast<u32>(tCfg.nVgaWidth);
    tHead.dwVgaHeight = static_cast<u32>(tCfg.nVgaHeight);
    // With nCurSel 2 the values go into atArea[1] and wIndex becomes 2, so the head, the area and
    // the request path name the same scheme.
    TIpcPersonArea &tArea = tInfo.atArea[tCfg.nCurSel - 1];
    tArea.wIndex = static_cast<u16>(tCfg.nCurSel);
    tArea.dwRatio = static_cast<u32>(tCfg.nAccounting);
    tArea.dwPointNum = static_cast<u32>(tCfg.nPointNum);
    for (s32 i = 0; i < tCfg.nPointNum; i++) {
        const TNetPoint tPoint = tCfg.atPoint[i];
        tArea.atPoint[i] = TIpcPoint{static_cast<u32>(tPoint.nX), static_cast<u32>(tPoint.nY)};
    }
    // FALSE because tInfo's link settings are just the zeros of the memset and must not be written
    // to the camera.
    return IpcWritePersonRule(tHandle, tInfo, FALSE);
}

s32 IPC_GetVirFocusDetectCfg(const TNetHandleInfo &tHandle, TNetVirFocusDetectCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    TIpcVirtualFocusInfo tInfo;
    const s32 nRet = IpcReadVirtualFocus(tHandle, &tInfo);
    if (nRet != NET_OK) {
        return nRet;
    }
    // Reached after a successful read, hence the error number 0; a failure is told by the return
    // value and leaves ptCfg alone.
    ptCfg->nErrNo = 0;
    ptCfg->bEnable = static_cast<s32>(tInfo.dwEnabled);
    ptCfg->nSensi = static_cast<s32>(tInfo.dwLevel);
    ptCfg->nSensiMin = static_cast<s32>(tInfo.dwLevelMin);
    ptCfg->nSensiMax = static_cast<s32>(tInfo.dwLevelMax);
    return NET_OK;
}

s32 IPC_SetVirFocusDetectCfg(const TNetHandleInfo &tHandle, const TNetVirFocusDetectCfg &tCfg)
{
    TIpcVirtualFocusInfo tInfo;
    // The limits and links stay zero. Neither is sent: WriteOneSet gets the level alone, and FALSE
    // leaves the links out.
    memset(&tInfo, 0, sizeof(tInfo));
    tInfo.dwEnabled = static_cast<u32>(tCfg.bEnable);
    tInfo.dwLevel = static_cast<u32>(tCfg.nSensi);
    return IpcWriteVirtualFocus(tHandle, tInfo, FALSE);
}

s32 IPC_GetSceneChangeCfg(const TNetHandleInfo &tHandle, TNetSceneChangeCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    TIpcSightChangeInfo tInfo;
    const s32 nRet = IpcReadSightChange(tHandle, &tInfo);
    if (nRet != NET_OK) {
        return nRet;
    }
    ptCfg->nErrNo = 0;
    ptCfg->bEnable = static_cast<s32>(tInfo.dwEnabled);
    ptCfg->nSensi = static_cast<s32>(tInfo.dwAllLevel);
    ptCfg->nSensiMin = static_cast<s32>(tInfo.dwLevelMin);
    ptCfg->nSensiMax = static_cast<s32>(tInfo.dwLevelMax);
    // "hardware" sets both fields to NET_SCENE_CHK_HARDWARE. A word outside the table changes
    // neither, so the caller's earlier values remain.
    for (const TCheckMode &t : kCheckModes) {
        if (strcmp(tInfo.achChkMode, t.pszWord) == 0) {
            ptCfg->eChkType = t.eChkType;
            ptCfg->dwChkTypeOpt = t.eChkType;
        }
    }
    return NET_OK;
}

s32 IPC_SetSceneChangeCfg(const TNetHandleInfo &tHandle, const TNetSceneChangeCfg &tCfg)
{
    TIpcSightChangeInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    tInfo.dwEnabled = static_cast<u32>(tCfg.bEnable);
    tInfo.dwAllLevel = static_cast<u32>(tCfg.nSensi);
    // The reverse lookup. A type outside the table leaves achChkMode as the empty string from the
    // memset.
    for (const TCheckMode &t : kCheckModes) {
        if (tCfg.eChkType == t.eChkType) {
            SafeStrncpy(tInfo.achChkMode, t.pszWord, sizeof(tInfo.achChkMode));
        }
    }
    return IpcWriteSightChange(tHandle, tInfo, FALSE);
}

s32 IPC_GetAudioAbnormalCfg(const TNetHandleInfo &tHandle, TNetAudioAbnormalCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    TIpcAudioExceptInfo tInfo;
    const s32 nRet = IpcReadAudioExcept(tHandle, &tInfo);
    if (nRet != NET_OK) {
        return nRet;
    }
    // Sensitivity and threshold keep separate limits here too, so a caller can check each value
    // against its own range before setting it.
    ptCfg->nErrNo = 0;
    ptCfg->bEnable = static_cast<s32>(tInfo.dwEnabled);
    ptCfg->nSensi = static_cast<s32>(tInfo.dwSensitivity);
    ptCfg->nSensiMin = static_cast<s32>(tInfo.dwSensitivityMin);
    ptCfg->nSensiMax = static_cast<s32>(tInfo.dwSensitivityMax);
    ptCfg->nThreshold = static_cast<s32>(tInfo.dwThreshold);
    ptCfg->nThresholdMin = static_cast<s32>(tInfo.dwThresholdMin);
    ptCfg->nThresholdMax = static_cast<s32>(tInfo.dwThresholdMax);
    return NET_OK;
}

s32 IPC_SetAudioAbnormalCfg(const TNetHandleInfo &tHandle, const TNetAudioAbnormalCfg &tCfg)
{
    TIpcAudioExceptInfo tInfo;
    // The limits stay zero in the struct, which does no harm to the request because
    // IpcWriteAudioExcept sends the two values alone.
    memset(&tInfo, 0, sizeof(tInfo));
    tInfo.dwEnabled = static_cast<u32>(tCfg.bEnable);
    tInfo.dwThreshold = static_cast<u32>(tCfg.nThreshold);
    tInfo.dwSensitivity = static_cast<u32>(tCfg.nSensi);
    return IpcWriteAudioExcept(tHandle, tInfo, FALSE);
}

s32 IPC_GetAudioMeter(const TNetHandleInfo &tHandle, TNetAudioMeter *ptMeter)
{
    if (ptMeter == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    // Captured by reference and filled during the call. The level goes to ptMeter after the result
    // check, so a failed read does not change the caller's struct.
    u32 dwLevel = 0;
    // Uses IpcReadRule with a parser of its own, because the meter has neither an info struct nor
    // link settings for IpcReadRuleInto to work on.
    const s32 nRet = IpcReadRule(tHandle, kAudioMeter, [&dwLevel](char *pszAnswer) {
        return Analvze_AudioMeter(pszAnswer, &dwLevel) == TRUE;
    });
    if (nRet != NET_OK) {
        return nRet;
    }
    ptMeter->nErrNo = 0;
    ptMeter->nAudMeter = static_cast<s32>(dwLevel);
    return NET_OK;
}
