/*
 * Reads and writes a camera's face and plate detection rules. On a read, IpcReadRule hands the
 * answer to an Analvze function, which fills an intermediate struct that is then converted into
 * the caller's configuration. On a write, the caller's values go into the same kind of struct and
 * a callback turns it into XML for IpcWriteRule. The plate rule has numbered areas: "select"
 * counts from 1 and the arrays from 0, so the number must pass IpcSchemeValid before it is used as
 * an index.
 */
#include "camera/ipcplate.h"

#include <string.h>

#include <string>

#include "camera/ipcxml.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"
#include "netsdkerrno.h"

namespace {

// A failed read head of the face rule is not logged.
const TIpcRuleKind kFace = {"facedetectinfo",
                            "//vxsapi//event//1//facedetect",
                            "//vxsapi//event//1//facedetect",
                            MEMTYPE_1K,
                            MEMTYPE_1K,
                            nullptr,
                            nullptr,
                            "Analvze_FaceDetect",
                            "IPC_SetFaceDetectCfg build failed\n"};

// Writes always go to area 1's path; "select" names the area.
const TIpcRuleKind kPlate = {"platedetectinfo",
                             "//vxsapi//event//1//platedetect",
                             "//vxsapi//event//1//platedetect//1",
                             MEMTYPE_8K,
                             MEMTYPE_4K,
                             nullptr,
                             "GetPlateDetectCfg::Build_HttpHeader failed\n",
                             "Analvze_PlatePic",
                             "IPC_SetPlateDetectCfg build failed\n"};

// The whole picture in the camera's own coordinates.
const u32 kFaceSpace = 10000;

// One row of a translation table between the SDK's code and the camera's word. CodeOfWord and
// WordOfCode take the table's length from its type, so a new row needs no further change.
struct TPlateWord {
    // Must not be 0, because CodeOfWord returns 0 for a word that is not in the table.
    s32 nCode;
    const char *pszWord;
};

const TPlateWord kSpeeds[] = {{NET_PLATE_SPEED_COMMON, "common"}, {NET_PLATE_SPEED_FAST, "fast"}};
const TPlateWord kPositions[] = {{NET_PLATE_SNAP_HEAD, "front"}, {NET_PLATE_SNAP_TAIL, "tail"}};

// The code of the word; 0 for another word.
template <size_t N>
s32 CodeOfWord(const TPlateWord (&atWords)[N], const char *pszWord)
{
    // The comparison is exact, including case: "fast" is found, "Fast" is not.
    for (const TPlateWord &t : atWords) {
        if (strcmp(pszWord, t.pszWord) == 0) {
            return t.nCode;
        }
    }
    return 0;
}

// Reverse of CodeOfWord. A code outside the table still gives a real string and never null, so the
// result can be copied without a check.
template <size_t N>
const char *WordOfCode(const TPlateWord (&atWords)[N], s32 nCode)
{
    for (const TPlateWord &t : atWords) {
        if (t.nCode == nCode) {
            return t.pszWord;
        }
    }
    return "";
}

// The first "point" under the element and the elements behind it, at most nMax.
void ReadPoints(const TXmlNode *ptParent, TIpcPoint *atPoint, int nMax)
{
    int n = 0;
    // A null parent simply yields no points, which lets callers pass on the result of a failed
    // lookup. Entries without a matching element keep what they held, so the caller has to clear
    // the array beforehand.
    for (const TXmlNode *ptPoint = ptParent != nullptr ? ptParent->first_node("point") : nullptr;
         ptPoint != nullptr && n < nMax; ptPoint = ptPoint->next_sibling(), n++) {
        Analvze_XmlU32(ptPoint, "x", &atPoint[n].dwX);
        Analvze_XmlU32(ptPoint, "y", &atPoint[n].dwY);
    }
}

// Reads one area into an entry the caller has cleared. The index is stored even when there is no
// region; the counts and points then stay as they were.
void ReadPlateArea(const TXmlNode *ptArea, TIpcPlateArea *ptEntry)
{
    Analvze_XmlU32(ptArea, "index", &ptEntry->dwIndex);
    const TXmlNode *ptRegions = ptArea->first_node("regions");
    const TXmlNode *ptRegion = ptRegions != nullptr ? ptRegions->first_node("region") : nullptr;
    if (ptRegion == nullptr) {
        return;
    }
    // The region's first attribute is its maximum and its second the regions held.
    ptEntry->dwRegionMax = static_cast<u32>(IpcAttrInt(ptRegion, 0));
    // Attributes are fetched by position and not by name, so this depends on the order in which
    // the camera writes them.
    const s32 nSize = IpcAttrInt(ptRegion, 1);
    // A negative count becomes 0 here; cast directly, -1 would become 4294967295 and later be cut
    // to the full number of regions.
    ptEntry->dwRegionSize = nSize < 0 ? 0 : static_cast<u32>(nSize);
    ReadPoints(ptRegion, ptEntry->atRegionPoint, IPC_PLATE_POINT_NUM);
}

TXmlNode *WriteFourPoints(TXmlDoc *ptDoc, TXmlNode *ptParent, const TIpcPoint *atPoint)
{
    // All the points are written whether or not they were set, so one that was never filled goes
    // out with the value the cleared struct gives it, 0,0.
    for (int k = 0; k < IPC_PLATE_POINT_NUM; k++) {
        Build_Point(ptDoc, ptParent, atPoint[k]);
    }
    return ptParent;
}

}  // namespace

// Takes nothing but the switch from the answer; the other fields of *ptInfo are left alone, so the
// caller clears them first.
BOOL Analvze_FaceDetect(const char *pszAnswer, TIpcFaceDetectInfo *ptInfo)
{
    CIpcRuleAnswer cAnswer(pszAnswer, kFace.pszRoot);
    if (cAnswer.Root() == nullptr || ptInfo == nullptr) {
        return FALSE;
    }
    Analvze_XmlBool(cAnswer.Root(), "enable", &ptInfo->dwEnable);
    return TRUE;
}

// On FALSE *ptInfo may already be partly filled and must not be used. On TRUE dwSelect has passed
// IpcSchemeValid, which IPC_GetPlateDetectCfg relies on when it indexes the areas.
BOOL Analvze_PlatePic(const char *pszAnswer, TIpcPlateDetectInfo *ptInfo)
{
    CIpcRuleAnswer cAnswer(pszAnswer, kPlate.pszRoot);
    const TXmlNode *ptRoot = cAnswer.Root();
    if (ptRoot == nullptr || ptInfo == nullptr) {
        return FALSE;
    }
    TIpcRuleHead &tHead = ptInfo->tHead;
    Analvze_XmlBool(ptRoot, "emergencylaneenable", &ptInfo->dwEmergencyLaneEnable);
    Analvze_XmlBool(ptRoot, "enabled", &tHead.dwEnabled);
    Analvze_XmlU32(ptRoot, "vgawidth", &tHead.dwVgaWidth);
    Analvze_XmlU32(ptRoot, "vgaheight", &tHead.dwVgaHeight);
    Analvze_XmlStr(ptRoot, "speed", ptInfo->achSpeed, sizeof(ptInfo->achSpeed));
    Analvze_XmlStr(ptRoot, "plateincarpos", ptInfo->achPlateInCarPos, sizeof(ptInfo->achPlateInCarPos));
    Analvze_XmlU32(ptRoot, "platepix", &ptInfo->dwPlatePix);
    Analvze_XmlU32(ptRoot, "cameraangle", &ptInfo->dwCameraAngle);
    Analvze_XmlStr(ptRoot, "province", ptInfo->achProvince, sizeof(ptInfo->achProvince));
    Analvze_XmlStr(ptRoot, "code", ptInfo->achCode, sizeof(ptInfo->achCode));
    // Without an area that "select" names the answer tells nothing of one.
    const TXmlNode *ptAreas = ptRoot->first_node("areas");
    if (ptAreas == nullptr) {
        return FALSE;
    }
    // Read by position as well: the first attribute is the number of areas possible, the second
    // the selected area.
    tHead.dwMaxNum = static_cast<u32>(IpcAttrInt(ptAreas, 0));
    tHead.dwSelect = static_cast<u32>(IpcAttrInt(ptAreas, 1));
    // dwSelect - 1 is the index for both arrays below, so select 1 uses entry 0. The check has to
    // stay ahead of both uses.
    if (!IpcSchemeValid(static_cast<s32>(tHead.dwSelect))) {
        return FALSE;
    }
    // Only the first "area" is read, and it is stored under the selected number, whatever its own
    // "index" says. Without one, the cleared entry stands and the parse still succeeds.
    const TXmlNode *ptArea = ptAreas->first_node("area");
    if (ptArea != nullptr) {
        ReadPlateArea(ptArea, &ptInfo->atArea[tHead.dwSelect - 1]);
    }
    const TXmlNode *ptLane = ptRoot->first_node("emergencylanearea");
    // Either missing element ends up as a null parent, so the lane's points are left untouched and
    // the answer still counts as good.
    ReadPoints(ptLane != nullptr ? ptLane->first_node("points") : nullptr,
               ptInfo->aatEmergencyLane[tHead.dwSelect - 1], IPC_PLATE_POINT_NUM);
    return TRUE;
}

s32 IPC_GetFaceDetectCfg(const TNetHandleInfo &tHandle, TNetFaceDetectCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    TIpcFaceDetectInfo tInfo;
    const s32 nRet = IpcReadRule(tHandle, kFace, [&tInfo](char *pszAnswer) {
        // Cleared right before the parse, so that elements missing from the answer read as 0.
        // tInfo is looked at only after NET_OK.
        memset(&tInfo, 0, sizeof(tInfo));
        return Analvze_FaceDetect(pszAnswer, &tInfo) == TRUE;
    });
    if (nRet != NET_OK) {
        return nRet;
    }
    ptCfg->nErrNo = 0;
    ptCfg->bEnable = static_cast<s32>(tInfo.dwEnable);
    return NET_OK;
}

// The caller's switch is the only value that varies. The rest of the request is fixed: a space of
// 10000 by 10000 and one region of four points, which keep the zeros of the memset.
s32 IPC_SetFaceDetectCfg(const TNetHandleInfo &tHandle, const TNetFaceDetectCfg &tCfg)
{
    TIpcFaceDetectInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    tInfo.dwEnable = static_cast<u32>(tCfg.bEnable);
    tInfo.dwVgaWidth = kFaceSpace;
    tInfo.dwVgaHeight = kFaceSpace;
    tInfo.byRegionNum = 1;
    tInfo.atRegion[0].byPointNum = 4;
    return IpcWriteRule(tHandle, kFace, [&tInfo](TXmlDoc *ptDoc, TXmlNode *ptRoot) {
        Build_XmlNodeBool(ptDoc, ptRoot, "enable", tInfo.dwEnable != 0);
        Build_XmlNodeU32(ptDoc, ptRoot, "vgawidth", tInfo.dwVgaWidth);
        Build_XmlNodeU32(ptDoc, ptRoot, "vgaheight", tInfo.dwVgaHeight);
        TXmlNode *ptList = XmlAddNode(ptDoc, ptRoot, "detectregionlist");
        IpcAddAttrInt(ptDoc, ptList, "size", tInfo.byRegionNum);
        // The count alone does not bound the loop; the array size does too, so raising byRegionNum
        // or byPointNum cannot read past the struct.
        for (u8 i = 0; i < tInfo.byRegionNum && i < IPC_FACE_REGION_NUM; i++) {
            const TIpcFaceRegion &tRegion = tInfo.atRegion[i];
            TXmlNode *ptRegion = XmlAddNode(ptDoc, ptList, "region");
            TXmlNode *ptPoints = XmlAddNode(ptDoc, ptRegion, "pointlist");
            IpcAddAttrInt(ptDoc, ptPoints, "size", tRegion.byPointNum);
            for (u8 k = 0; k < tRegion.byPointNum && k < IPC_FACE_POINT_NUM; k++) {
                Build_Point(ptDoc, ptPoints, tRegion.atPoint[k]);
            }
        }
        return true;
    });
}

s32 IPC_GetPlateDetectCfg(const TNetHandleInfo &tHandle, s32 nSchemeId, TNetPlateDetectCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    // The path is kept in a local because the rule kind is given only its c_str(), which has to
    // stay valid until IpcReadRule returns.
    const std::string strPath = IpcRulePath(kPlate.pszReadPath, nSchemeId);
    TIpcPlateDetectInfo tInfo;
    const s32 nRet = IpcReadRule(tHandle, IpcRuleKindFor(kPlate, strPath.c_str(), nullptr), [&tInfo](char *pszAnswer) {
        memset(&tInfo, 0, sizeof(tInfo));
        return Analvze_PlatePic(pszAnswer, &tInfo) == TRUE;
    });
    if (nRet != NET_OK) {
        return nRet;
    }
    const TIpcRuleHead &tHead = tInfo.tHead;
    // The area is chosen by the number in the answer, not by nSchemeId. Analvze_PlatePic has
    // already accepted that number, so the index is in range.
    const TIpcPlateArea &tArea = tInfo.atArea[tHead.dwSelect - 1];
    ptCfg->nErrNo = 0;
    ptCfg->bEnable = tHead.dwEnabled;
    // Nothing in the answer is read for presets, so these fields are reset to 0 instead of keeping
    // the caller's old values.
    ptCfg->bPresetIdSup = 0;
    ptCfg->nPresetId = 0;
    ptCfg->nPresetIdMax = 0;
    // A word the table does not know leaves the value and its option bit.
    const s32 nSpeed = CodeOfWord(kSpeeds, tInfo.achSpeed);
    // ptCfg is not cleared as a whole, so what an unknown word leaves in place is whatever the
    // caller passed in.
    if (nSpeed != 0) {
        ptCfg->ePlateSpeed = nSpeed;
        ptCfg->dwPlateSpeedOpt = nSpeed;
    }
    const s32 nPosition = CodeOfWord(kPositions, tInfo.achPlateInCarPos);
    if (nPosition != 0) {
        ptCfg->eSnapPositionType = nPosition;
        ptCfg->dwSnapPositionTypeOpt = nPosition;
    }
    ptCfg->nCurSel = static_cast<s32>(tHead.dwSelect);
    ptCfg->nParamMax = static_cast<s32>(tHead.dwMaxNum);
    ptCfg->nVgaWidth = static_cast<s32>(tHead.dwVgaWidth);
    ptCfg->nVgaHeight = static_cast<s32>(tHead.dwVgaHeight);
    ptCfg->nPlatePix = static_cast<s32>(tInfo.dwPlatePix);
    ptCfg->nCameraAngle = static_cast<s32>(tInfo.dwCameraAngle);
    SafeStrncpy(ptCfg->szCode, tInfo.achCode, sizeof(ptCfg->szCode));
    SafeStrncpy(ptCfg->szDefaultProvince, tInfo.achProvince, sizeof(ptCfg->szDefaultProvince));
    ptCfg->nRegionMax = static_cast<s32>(tArea.dwRegionMax);
    // A count above the array size is cut rather than refused, which keeps the loop below inside
    // atRegion.
    ptCfg->nRegionNum = static_cast<s32>(tArea.dwRegionSize > NET_MAX_PLATE_REGION_NUM ? NET_MAX_PLATE_REGION_NUM
                                                                                        : tArea.dwRegionSize);
    // The camera holds one region per area: every region reported is that one.
    for (s32 r = 0; r < ptCfg->nRegionNum; r++) {
        // Built in a cleared local and copied whole, so points beyond those the camera holds are 0
        // and not left over from an earlier call.
        TNetRegion tRegion;
        memset(&tRegion, 0, sizeof(tRegion));
        tRegion.nPointNum = IPC_PLATE_POINT_NUM;
        for (int k = 0; k < IPC_PLATE_POINT_NUM; k++) {
            tRegion.atPoint[k] = TNetPoint{static_cast<s32>(tArea.atRegionPoint[k].dwX),
                                           static_cast<s32>(tArea.atRegionPoint[k].dwY)};
        }
        ptCfg->atRegion[r] = tRegion;
    }
    return NET_OK;
}

s32 IPC_SetPlateDetectCfg(const TNetHandleInfo &tHandle, const TNetPlateDetectCfg &tCfg)
{
    // All checks come before anything is built, so a refused configuration sends nothing. nCurSel
    // is used as an index below and nRegionNum as a loop bound.
    if (!IpcSchemeValid(tCfg.nCurSel) || tCfg.nRegionNum < 0 || tCfg.nRegionNum > NET_MAX_PLATE_REGION_NUM) {
        return ERR_NET_INVALID_PARAM;
    }
    // Only the regions that nRegionNum counts are checked, and only those are read later.
    for (s32 r = 0; r < tCfg.nRegionNum; r++) {
        if (tCfg.atRegion[r].nPointNum < 0 || tCfg.atRegion[r].nPointNum > NET_MAX_REGION_POINT_NUM) {
            return ERR_NET_INVALID_PARAM;
        }
    }
    TIpcPlateDetectInfo tInfo;
    // Fields that are not set below go out as 0. That covers the emergency lane's switch and
    // points and the region maximum: the configuration read by IPC_GetPlateDetectCfg does not
    // bring them back to the camera.
    memset(&tInfo, 0, sizeof(tInfo));
    TIpcRuleHead &tHead = tInfo.tHead;
    tHead.dwEnabled = tCfg.bEnable;
    // A speed code outside kSpeeds is not refused; WordOfCode's fallback text is sent in its
    // place.
    SafeStrncpy(tInfo.achSpeed, WordOfCode(kSpeeds, tCfg.ePlateSpeed), sizeof(tInfo.achSpeed));
    // The tail is sent when asked for; the camera reports either end.
    SafeStrncpy(tInfo.achPlateInCarPos, tCfg.eSnapPositionType == NET_PLATE_SNAP_TAIL ? "tail" : "front",
                sizeof(tInfo.achPlateInCarPos));
    tInfo.dwCameraAngle = static_cast<u32>(tCfg.nCameraAngle);
    tInfo.dwPlatePix = static_cast<u32>(tCfg.nPlatePix);
    tHead.dwVgaWidth = static_cast<u32>(tCfg.nVgaWidth);
    tHead.dwVgaHeight = static_cast<u32>(tCfg.nVgaHeight);
    // The caller's texts may fill their fields without a terminator.
    const std::string strCode(tCfg.szCode, strnlen(tCfg.szCode, sizeof(tCfg.szCode)));
    const std::string strProvince(tCfg.szDefaultProvince,
                                  strnlen(tCfg.szDefaultProvince, sizeof(tCfg.szDefaultProvince)));
    // SafeStrncpy gets the bounded copies, whose c_str() is terminated even when the caller's
    // field is full.
    SafeStrncpy(tInfo.achCode, strCode.c_str(), sizeof(tInfo.achCode));
    SafeStrncpy(tInfo.achProvince, strProvince.c_str(), sizeof(tInfo.achProvince));
    tHead.dwSelect = static_cast<u32>(tCfg.nCurSel);
    // Select 2 fills entry 1. The callback below writes this entry and no other area.
    TIpcPlateArea &tArea = tInfo.atArea[tCfg.nCurSel - 1];
    tArea.dwIndex = static_cast<u32>(tCfg.nCurSel);
    tArea.dwRegionSize = static_cast<u32>(tCfg.nRegionNum);
    // Each region's points go to the start of the area's one region: the last region given wins.
    for (s32 r = 0; r < tCfg.nRegionNum; r++) {
        const TNetRegion tRegion = tCfg.atRegion[r];
        // A later region overwrites only as many points as it has. If the first has four points
        // and the second two, the result is the second's two followed by the first's third and
        // fourth.
        for (s32 k = 0; k < tRegion.nPointNum && k < IPC_PLATE_POINT_NUM; k++) {
            tArea.atRegionPoint[k] = TIpcPoint{static_cast<u32>(tRegion.atPoint[k].nX),
                                               static_cast<u32>(tRegion.atPoint[k].nY)};
        }
    }
    const TIpcPoint *atLane = tInfo.aatEmergencyLane[tCfg.nCurSel - 1];
    // The callback refers to the locals above instead of copying them, so the request has to be
    // built before this function returns.
    return IpcWriteRule(tHandle, kPlate, [&](TXmlDoc *ptDoc, TXmlNode *ptRoot) {
        Build_XmlNodeBool(ptDoc, ptRoot, "emergencylaneenable", tInfo.dwEmergencyLaneEnable != 0);
        Build_XmlNodeBool(ptDoc, ptRoot, "enabled", tHead.dwEnabled != 0);
        Build_XmlNodeU32(ptDoc, ptRoot, "vgawidth", tHead.dwVgaWidth);
        Build_XmlNodeU32(ptDoc, ptRoot, "vgaheight", tHead.dwVgaHeight);
        Build_XmlNodeU32(ptDoc, ptRoot, "platepix", tInfo.dwPlatePix);
        Build_XmlNodeU32(ptDoc, ptRoot, "cameraangle", tInfo.dwCameraAngle);
        Build_XmlNodeStr(ptDoc, ptRoot, "speed", tInfo.achSpeed);
        Build_XmlNodeStr(ptDoc, ptRoot, "plateincarpos", tInfo.achPlateInCarPos);
        Build_XmlNodeStr(ptDoc, ptRoot, "province", tInfo.achProvince);
        Build_XmlNodeStr(ptDoc, ptRoot, "code", tInfo.achCode);
        TXmlNode *ptAreas = XmlAddNode(ptDoc, ptRoot, "areas");
        IpcAddAttrInt(ptDoc, ptAreas, "select", static_cast<s32>(tHead.dwSelect));
        TXmlNode *ptArea = XmlAddNode(ptDoc, ptAreas, "area");
        Build_XmlNodeU32(ptDoc, ptArea, "index", tArea.dwIndex);
        TXmlNode *ptRegions = XmlAddNode(ptDoc, ptArea, "regions");
        IpcAddAttrInt(ptDoc, ptRegions, "max", static_cast<s32>(tArea.dwRegionMax));
        IpcAddAttrInt(ptDoc, ptRegions, "size", static_cast<s32>(tArea.dwRegionSize));
        // At most one region element is written, whatever the count: nRegionNum 3 gives a size of
        // 3 and one region with the merged points, and 0 gives no region at all.
        if (tArea.dwRegionSize != 0) {
            WriteFourPoints(ptDoc, XmlAddNode(ptDoc, ptRegions, "region"), tArea.atRegionPoint);
        }
        // The inner call runs first, so "points" becomes a child of the new lane element. Its size
        // is constant because WriteFourPoints always writes the full set.
        TXmlNode *ptPoints = XmlAddNode(ptDoc, XmlAddNode(ptDoc, ptRoot, "emergencylanearea"), "points");
        IpcAddAttrInt(ptDoc, ptPoints, "size", IPC_PLATE_POINT_NUM);
        WriteFourPoints(ptDoc, ptPoints, atLane);
        return true;
    });
}
