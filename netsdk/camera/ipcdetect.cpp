/*
 * Reads and writes a camera's motion and shield detection rules, which share one XML layout and
 * differ in root name, paths and link flags. A read goes through IpcReadDetectRule and ParseDetect
 * into a camera record plus a separate array of area corners, and ToSdk turns these into the SDK's
 * rectangles. A write runs the other way, from SetDetect to IpcWriteDetectRule. The bShield
 * argument picks kShield or kMotion along the whole path. The plain SDK setters leave the link
 * settings out; only a caller of IpcWriteDetectRule can include them.
 */
#include "camera/ipcdetect.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "camera/ipcxml.h"
#include "core/memory/memmgr.h"
#include "netsdkerrno.h"

namespace {

// The initializers are positional and must follow the member order of TIpcRuleKind. The first one
// is pszRoot, the element ParseDetect looks for.
const TIpcRuleKind kMotion = {"detectinfo",
                              "//vxsapi//event//detect//1",
                              "//vxsapi//event/detect//1", // the camera's write path has one slash before "detect"
                              MEMTYPE_40K,
                              MEMTYPE_8K,
                              nullptr,
                              "GetChnAlarmCfg::Build_HttpHeader failed\n",
                              "Analvze_Detect",
                              "IPC_SetChnAlarmCfg build failed\n"};

// Here the read path and the write path are the same string, unlike in kMotion.
const TIpcRuleKind kShield = {"shieldalarminfo",
                              "//vxsapi//event//shieldalarm//1",
                              "//vxsapi//event//shieldalarm//1",
                              MEMTYPE_8K,
                              MEMTYPE_8K,
                              nullptr,
                              "GetChnShiledDetectCfg::Build_HttpHeader failed\n",
                              "Analvze_ShieldAlarm",
                              "IPC_SetChnShiledDetectCfg build failed\n"};

// Link flags for the motion rule. The closing nullptr marks the end, since IpcWriteLinkMode is
// given no length.
const char *const kMotionLinkFlags[] = {"uploadcenter", "showosd", "audioout", "rec", "snap", nullptr};
// The same five flags as for motion, but in the shield rule's own order.
const char *const kShieldLinkFlags[] = {"uploadcenter", "audioout", "snap", "showosd", "rec", nullptr};

// Reads either rule, told apart by pszRoot alone. The caller must clear ptInfo and atCorners
// first: dwAreaNum serves as the running index for areas, so a leftover 2 would put the first area
// into slot 2 and leave room for two only.
BOOL ParseDetect(const char *pszAnswer, const char *pszRoot, TIpcDetectInfo *ptInfo,
                 TIpcAreaCorners (&atCorners)[IPC_RULE_AREA_NUM])
{
    if (ptInfo == nullptr) {
        return FALSE;
    }
    TXmlDoc tDoc;
    // rapidxml keeps pointers into the text it parses, so the document and this buffer are both
    // declared here to last as long as ptRoot is used.
    std::vector<char> vCopy;
    const TXmlNode *ptRoot = IpcRuleRoot(&tDoc, &vCopy, pszAnswer, pszRoot);
    if (ptRoot == nullptr) {
        return FALSE;
    }
    Analvze_XmlBool(ptRoot, "enabled", &ptInfo->dwEnabled);
    Analvze_XmlU32(ptRoot, "vgawidth", &ptInfo->dwVgaWidth);
    Analvze_XmlU32(ptRoot, "vgaheight", &ptInfo->dwVgaHeight);
    Analvze_XmlU32(ptRoot, "alllevel", &ptInfo->dwAllLevel);
    // The level's limits are attributes of the element whose text is the level. An "alllevel" of
    // 50 with min 0 and max 100 gives dwAllLevel 50, dwLevelMin 0 and dwLevelMax 100.
    const TXmlNode *ptLevel = ptRoot->first_node("alllevel");
    for (const rapidxml::xml_attribute<char> *ptAttr = ptLevel != nullptr ? ptLevel->first_attribute() : nullptr;
         ptAttr != nullptr; ptAttr = ptAttr->next_attribute()) {
        // Matches part of the name, so a longer attribute name containing "min" also counts. "min"
        // is tested first and wins if both words occur; text that is no number becomes 0 through
        // atoi.
        if (strstr(ptAttr->name(), "min") != nullptr) {
            ptInfo->dwLevelMin = static_cast<u32>(atoi(ptAttr->value()));
        } else if (strstr(ptAttr->name(), "max") != nullptr) {
            ptInfo->dwLevelMax = static_cast<u32>(atoi(ptAttr->value()));
        }
    }
    const TXmlNode *ptAreas = ptRoot->first_node("areas");
    if (ptAreas != nullptr) {
        for (const rapidxml::xml_attribute<char> *ptAttr = ptAreas->first_attribute(); ptAttr != nullptr;
             ptAttr = ptAttr->next_attribute()) {
            if (strstr(ptAttr->name(), "max") != nullptr) {
                ptInfo->dwAreaMax = static_cast<u32>(atoi(ptAttr->value()));
            }
        }
        // The rule has four areas; each is its first "point" and the three elements behind it.
        for (const TXmlNode *ptArea = ptAreas->first_node("area");
             ptArea != nullptr && ptInfo->dwAreaNum < IPC_DETECT_AREA_NUM; ptArea = ptArea->next_sibling("area")) {
            // Takes the slot and counts the area in one step. The loop stops once dwAreaNum
            // reaches IPC_DETECT_AREA_NUM, so with five areas in the answer the fifth is dropped
            // and the count stays 4.
            TIpcAreaCorners &tCorners = atCorners[ptInfo->dwAreaNum++];
            const TXmlNode *ptPoint = ptArea->first_node("point");
            // An area with fewer points leaves its remaining corners at the values the caller put
            // there, which are zeros when IpcReadDetectRule is the caller.
            for (int k = 0; k < IPC_AREA_CORNER_NUM && ptPoint != nullptr; k++, ptPoint = ptPoint->next_sibling()) {
                Analvze_XmlU32(ptPoint, "x", &tCorners.adwX[k]);
                Analvze_XmlU32(ptPoint, "y", &tCorners.adwY[k]);
            }
        }
    }
    IpcReadLinkMode(ptRoot, IPC_LINK_DETECT, &ptInfo->tLinkMode);
    return TRUE;
}

// Converts a camera record to the SDK's form. The channel number is fixed at 1, and the link
// settings are not carried over.
void ToSdk(const TIpcDetectInfo &tInfo, const TIpcAreaCorners (&atCorners)[IPC_RULE_AREA_NUM], TNetChnDetectCfg *ptCfg)
{
    memset(ptCfg, 0, sizeof(*ptCfg));
    ptCfg->nChnId = 1;
    ptCfg->bEnable = tInfo.dwEnabled;
    ptCfg->nSensi = static_cast<s32>(tInfo.dwAllLevel);
    ptCfg->nSensiMin = static_cast<s32>(tInfo.dwLevelMin);
    ptCfg->nSensiMax = static_cast<s32>(tInfo.dwLevelMax);
    ptCfg->nRegNum = static_cast<s32>(tInfo.dwAreaNum);
    ptCfg->nRegMax = static_cast<s32>(tInfo.dwAreaMax);
    ptCfg->nVgaWidth = static_cast<s32>(tInfo.dwVgaWidth);
    ptCfg->nVgaHeight = static_cast<s32>(tInfo.dwVgaHeight);
    // Bounded by the reported count and by the four-area limit; regions beyond the count stay zero
    // from the memset above.
    for (u32 i = 0; i < tInfo.dwAreaNum && i < IPC_DETECT_AREA_NUM; i++) {
        TNetRect tRect;
        IpcCornersToRect(atCorners[i], &tRect);
        ptCfg->atRegs[i] = TNetDetectRegion{tRect.nX, tRect.nY, tRect.nW, tRect.nH};
    }
}

// Common path of both setters: copies the SDK settings into a camera record, turns each rectangle
// into corners and sends the rule.
s32 SetDetect(const TNetHandleInfo &tHandle, bool bShield, const TNetChnDetectCfg &tCfg)
{
    // The count is used as an array index below, so a negative or too large one is refused before
    // anything is copied.
    if (tCfg.nRegNum < 0 || tCfg.nRegNum > NET_MAX_DETECT_REG_NUM) {
        return ERR_NET_INVALID_PARAM;
    }
    TIpcDetectInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    tInfo.dwEnabled = tCfg.bEnable;
    tInfo.dwAllLevel = static_cast<u32>(tCfg.nSensi);
    tInfo.dwLevelMin = static_cast<u32>(tCfg.nSensiMin);
    tInfo.dwLevelMax = static_cast<u32>(tCfg.nSensiMax);
    tInfo.dwAreaNum = static_cast<u32>(tCfg.nRegNum);
    tInfo.dwAreaMax = static_cast<u32>(tCfg.nRegMax);
    tInfo.dwVgaWidth = static_cast<u32>(tCfg.nVgaWidth);
    tInfo.dwVgaHeight = static_cast<u32>(tCfg.nVgaHeight);
    TIpcAreaCorners atCorners[IPC_RULE_AREA_NUM];
    memset(atCorners, 0, sizeof(atCorners));
    for (int i = 0; i < tCfg.nRegNum; i++) {
        const TNetDetectRegion &tReg = tCfg.atRegs[i];
        const TNetRect tRect = {tReg.nX, tReg.nY, tReg.nWidth, tReg.nHeight};
        IpcRectToCorners(tRect, &atCorners[i]);
    }
    // FALSE keeps the link settings out of the document; tInfo.tLinkMode holds only zeros here and
    // must not be sent as if it had been read.
    return IpcWriteDetectRule(tHandle, bShield, tInfo, atCorners, tCfg.nRegNum, FALSE);
}

}  // namespace

// Unlike IpcReadDetectRule, this does not clear the record, so a reused one would have new areas
// appended behind the old count.
BOOL Analvze_Detect(const char *pszAnswer, TIpcDetectInfo *ptInfo, TIpcAreaCorners (&atCorners)[IPC_RULE_AREA_NUM])
{
    return ParseDetect(pszAnswer, kMotion.pszRoot, ptInfo, atCorners);
}

BOOL Analvze_ShieldAlarm(const char *pszAnswer, TIpcDetectInfo *ptInfo,
                         TIpcAreaCorners (&atCorners)[IPC_RULE_AREA_NUM])
{
    return ParseDetect(pszAnswer, kShield.pszRoot, ptInfo, atCorners);
}

s32 IpcReadDetectRule(const TNetHandleInfo &tHandle, bool bShield, TIpcDetectInfo *ptInfo,
                      TIpcAreaCorners (&atCorners)[IPC_RULE_AREA_NUM], u32 dwBufSize)
{
    const TIpcRuleKind &tKind = bShield ? kShield : kMotion;
    // Both outputs are cleared inside the callback, just before parsing. If the exchange fails
    // before an answer is handed over they keep their old contents; if parsing fails they may be
    // zero or partly filled.
    const s32 nRet = IpcReadRule(tHandle, IpcRuleKindFor(tKind, nullptr, nullptr, dwBufSize), [&](char *pszAnswer) {
        memset(ptInfo, 0, sizeof(*ptInfo));
        // atCorners is a reference to an array, so sizeof covers all areas and not just a pointer.
        memset(atCorners, 0, sizeof(atCorners));
        return ParseDetect(pszAnswer, tKind.pszRoot, ptInfo, atCorners) == TRUE;
    });
    // The link settings are valid only after a successful read, so the output count is not
    // remembered otherwise.
    if (nRet == NET_OK) {
        IpcRememberA1Num(tHandle.tConnectParm, ptInfo->tLinkMode.dwA1Num);
    }
    return nRet;
}

// Builds the rule from tInfo, but takes the number of areas from nAreaNum and never from
// tInfo.dwAreaNum. The level limits are not written either, so changing those members has no
// effect on what is sent.
s32 IpcWriteDetectRule(const TNetHandleInfo &tHandle, bool bShield, const TIpcDetectInfo &tInfo,
                       const TIpcAreaCorners *ptCorners, int nAreaNum, BOOL bLinkMode)
{
    if (nAreaNum < 0 || nAreaNum > IPC_RULE_AREA_NUM) {
        return ERR_NET_INVALID_PARAM;
    }
    return IpcWriteRule(tHandle, bShield ? kShield : kMotion, [&](TXmlDoc *ptDoc, TXmlNode *ptRoot) {
        Build_XmlNodeBool(ptDoc, ptRoot, "enabled", tInfo.dwEnabled != 0);
        Build_XmlNodeInt(ptDoc, ptRoot, "alllevel", static_cast<s32>(tInfo.dwAllLevel));
        Build_XmlNodeU32(ptDoc, ptRoot, "vgawidth", tInfo.dwVgaWidth);
        Build_XmlNodeU32(ptDoc, ptRoot, "vgaheight", tInfo.dwVgaHeight);
        TXmlNode *ptAreas = XmlAddNode(ptDoc, ptRoot, "areas");
        // Only the shield rule states its area count: two areas give "size" 2 there, while a
        // motion rule carries just "max".
        if (bShield) {
            IpcAddAttrInt(ptDoc, ptAreas, "size", nAreaNum);
        }
        IpcAddAttrInt(ptDoc, ptAreas, "max", static_cast<s32>(tInfo.dwAreaMax));
        // With a null ptCorners the "areas" element still goes out with its attributes, but with
        // no area inside.
        for (int i = 0; ptCorners != nullptr && i < nAreaNum; i++) {
            Build_AreaPoints(ptDoc, Build_AreaRect(ptDoc, ptAreas), ptCorners[i]);
        }
        if (bLinkMode) {
            IpcWriteLinkMode(ptDoc, ptRoot, tInfo.tLinkMode, bShield ? kShieldLinkFlags : kMotionLinkFlags);
        }
        return true;
    });
}

// Wraps the single motion rule of the camera as a list of one entry. The list is cleared only
// after the read succeeds, so a failure leaves the caller's data alone.
s32 IPC_GetChnAlarmCfg(const TNetHandleInfo &tHandle, TNetChnDetectCfgList *ptList)
{
    if (ptList == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    TIpcDetectInfo tInfo;
    TIpcAreaCorners atCorners[IPC_RULE_AREA_NUM];
    const s32 nRet = IpcReadDetectRule(tHandle, false, &tInfo, atCorners);
    if (nRet != NET_OK) {
        return nRet;
    }
    memset(ptList, 0, sizeof(*ptList));
    ptList->nNum = 1;
    TNetChnDetectCfg tCfg;
    ToSdk(tInfo, atCorners, &tCfg);
    ptList->atItems[0] = tCfg;
    return NET_OK;
}

s32 IPC_SetChnAlarmCfg(const TNetHandleInfo &tHandle, const TNetChnDetectCfg &tCfg)
{
    return SetDetect(tHandle, false, tCfg);
}

// Reads the shield rule into a single record instead of a list; *ptCfg is assigned only once the
// read and the conversion are done.
s32 IPC_GetChnShiledDetectCfg(const TNetHandleInfo &tHandle, TNetChnDetectCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    TIpcDetectInfo tInfo;
    TIpcAreaCorners atCorners[IPC_RULE_AREA_NUM];
    const s32 nRet = IpcReadDetectRule(tHandle, true, &tInfo, atCorners);
    if (nRet != NET_OK) {
        return nRet;
    }
    TNetChnDetectCfg tCfg;
    ToSdk(tInfo, atCorners, &tCfg);
    *ptCfg = tCfg;
    return NET_OK;
}

s32 IPC_SetChnShiledDetectCfg(const TNetHandleInfo &tHandle, const TNetChnDetectCfg &tCfg)
{
    return SetDetect(tHandle, true, tCfg);
}
