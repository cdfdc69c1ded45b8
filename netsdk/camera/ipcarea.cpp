/*
 * Reads and writes a camera's warning lines, area rules and object rules, and converts them
 * between the camera's XML and the SDK's records. A get runs from the IPC_Get function through
 * IpcReadWarnLine or IpcReadAreaRule to a parser that fills the one selected entry, which is then
 * copied into the SDK record. A set goes the other way: a cleared record is filled at the selected
 * entry, and the IpcWrite function builds the document from it. The head's dwSelect, counted from
 * 1, ties these steps together, so it must be valid before an entry is indexed. The area and
 * object kinds share one parser and one builder, steered by the kind table.
 */
#include "camera/ipcarea.h"

#include <string.h>

#include <string>

#include "camera/ipcxml.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"
#include "netsdkerrno.h"

namespace {

// Both paths lack a line number. IpcReadWarnLine adds one through IpcRulePath, while
// IpcWriteWarnLine passes no path of its own, so the line written is told by the document's
// content.
const TIpcRuleKind kWarnLine = {"warninglineinfo",
                                "//vxsapi//event//1//warningline",
                                "//vxsapi//event//1//warningline",
                                MEMTYPE_8K,
                                MEMTYPE_8K,
                                nullptr,
                                "GetCordonCfg::Build_HttpHeader failed\n",
                                "Analvze_WarningLine",
                                "IPC_SetCordonCfg build failed\n"};

// An area kind: its camera resource and whether it is an object rule (no media mode, its
// alarm sound under the root).
struct TAreaKind {
    u32 eSmartAlarmType;
    // Steers the parser and the builder alike; a kind with the wrong value would have its alarm
    // sound looked for and written in the wrong element.
    bool bObject;
    TIpcRuleKind tKind;
};

// The rows differ in just these five values; the read and write paths are the same and the buffer
// classes and log texts are shared. It is undefined again after the table.
#define IPC_AREA_KIND(code, object, root, path, parser)                                                              \
    {                                                                                                                  \
        code, object,                                                                                                  \
        {                                                                                                              \
            root, path, path, MEMTYPE_4K, MEMTYPE_4K, nullptr, "GetAreaCfg::Build_HttpHeader failed\n", parser,       \
                "IPC_SetAreaCfg build failed\n"                                                                        \
        }                                                                                                              \
    }

// Invasion is the camera's "areadetectenter" and enter its "areadetect".
const TAreaKind kAreaKinds[] = {
    IPC_AREA_KIND(NET_SMART_AREA_INVASION, false, "areadetectinfo", "//vxsapi//event//1//areadetectenter",
                  "Analvze_AreaDetect"),
    IPC_AREA_KIND(NET_SMART_AREA_ENTER, false, "areadetectinfo", "//vxsapi//event//1//areadetect",
                  "Analvze_AreaDetect"),
    IPC_AREA_KIND(NET_SMART_AREA_LEAVE, false, "areadetectinfo", "//vxsapi//event//1//areadetectout",
                  "Analvze_AreaDetect"),
    IPC_AREA_KIND(NET_SMART_OBJECT_LEFT, true, "thingsevtinfo", "//vxsapi//event//1//thingsevt//leaveover",
                  "Analvze_ObjectDetect"),
    IPC_AREA_KIND(NET_SMART_OBJECT_TAKEN, true, "thingsevtinfo", "//vxsapi//event//1//thingsevt//take",
                  "Analvze_ObjectDetect"),
};

#undef IPC_AREA_KIND

// A null result is how the read, write, get and set functions recognise a kind they must refuse,
// so adding a row to the table is what opens a new kind to them.
const TAreaKind *AreaKind(u32 eSmartAlarmType)
{
    for (const TAreaKind &t : kAreaKinds) {
        if (t.eSmartAlarmType == eSmartAlarmType) {
            return &t;
        }
    }
    return nullptr;
}

struct TDirection {
    s32 eCordonType;
    const char *pszWord;
};

// Used in both directions: a get looks for the word, a set for the code. Neither search reports a
// miss, so a value without a row leaves the target as the clearing made it.
const TDirection kDirections[] = {{NET_CORDON_A_TO_B, "ab"}, {NET_CORDON_B_TO_A, "ba"}, {NET_CORDON_A_AND_B, "abba"}};

// The media mode of each line or area rule set through the SDK, whose records are not asked for
// one; object rules go without.
const char kMediaModeHor[] = "hor";

// "enabled", the picture size and the ranges of "cap" (each its first two attributes, min then max).
void ReadHead(const TXmlNode *ptRoot, bool bThreshold, TIpcRuleHead *ptHead)
{
    Analvze_XmlBool(ptRoot, "enabled", &ptHead->dwEnabled);
    Analvze_XmlU32(ptRoot, "vgawidth", &ptHead->dwVgaWidth);
    Analvze_XmlU32(ptRoot, "vgaheight", &ptHead->dwVgaHeight);
    const TXmlNode *ptCap = ptRoot->first_node("cap");
    // Without "cap" the ranges keep what the record held, which is zero in the cleared record the
    // parsers expect.
    if (ptCap == nullptr) {
        return;
    }
    IpcReadRange(ptCap->first_node("level"), 0, 1, &ptHead->dwLevelMin, &ptHead->dwLevelMax);
    IpcReadRange(ptCap->first_node("ratio"), 0, 1, &ptHead->dwRatioMin, &ptHead->dwRatioMax);
    // Warning lines pass false here: they have no time threshold, so its range stays untouched.
    if (bThreshold) {
        IpcReadRange(ptCap->first_node("threshold"), 0, 1, &ptHead->dwThresholdMin, &ptHead->dwThresholdMax);
    }
}

// The media mode's text; its flag is on unless the second attribute says "false".
void ReadMediaMode(const TXmlNode *ptEntry, u32 *pbMediaMode, char (&achMediaMode)[5])
{
    const TXmlNode *ptMode = ptEntry->first_node("mediamode");
    if (ptMode == nullptr) {
        return;
    }
    const char *pszOn = IpcAttrText(ptMode, 1);
    *pbMediaMode = pszOn != nullptr && strcmp(pszOn, "false") == 0 ? 0 : 1;
    // Read from the entry, not from ptMode, because the helper looks the child up by name. The
    // five-byte field leaves room for four characters and the terminator.
    Analvze_XmlStr(ptEntry, "mediamode", achMediaMode, sizeof(achMediaMode));
}

// The size filter stays a pair of points in the camera's record; the IPC_Get and IPC_Set functions
// convert it from and to the SDK's rectangle.
void ReadRatioArea(const TXmlNode *ptEntry, TIpcPoint *ptPoint1, TIpcPoint *ptPoint2)
{
    const TXmlNode *ptArea = ptEntry->first_node("ratioarea");
    IpcReadPoint(ptArea, "point1", ptPoint1);
    IpcReadPoint(ptArea, "point2", ptPoint2);
}

void WriteRatioArea(TXmlDoc *ptDoc, TXmlNode *ptEntry, const TIpcPoint &tPoint1, const TIpcPoint &tPoint2)
{
    TXmlNode *ptArea = XmlAddNode(ptDoc, ptEntry, "ratioarea");
    Build_PointAs(ptDoc, ptArea, "point1", tPoint1);
    Build_PointAs(ptDoc, ptArea, "point2", tPoint2);
}

// Common parser of the area and object rules; the root name and bObject carry the differences. The
// caller supplies a cleared record, because elements that are absent are not reset one by one. On
// FALSE the head may already be partly filled, so the record must not be used.
BOOL ParseArea(const char *pszAnswer, const char *pszRoot, bool bObject, TIpcAreaDetectInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return FALSE;
    }
    CIpcRuleAnswer cAnswer(pszAnswer, pszRoot);
    const TXmlNode *ptRoot = cAnswer.Root();
    if (ptRoot == nullptr) {
        return FALSE;
    }
    TIpcRuleHead &tHead = ptInfo->tHead;
    ReadHead(ptRoot, true, &tHead);
    // Has to come before the entry is indexed: it gets the head to fill in the selection, and a
    // null result stops the parser before an unusable dwSelect is used. Selection 3 then lands in
    // atArea[2].
    const TXmlNode *ptArea = IpcReadRuleList(ptRoot, "areas", "area", &tHead);
    if (ptArea == nullptr) {
        return FALSE;
    }
    TIpcAreaDetect &tEntry = ptInfo->atArea[tHead.dwSelect - 1];
    Analvze_XmlU16(ptArea, "index", &tEntry.wIndex);
    Analvze_XmlU32(ptArea, "level", &tEntry.dwLevel);
    Analvze_XmlU32(ptArea, "ratio", &tEntry.dwRatio);
    // The threshold is read when both ends of its range are non-zero: a range of 5 to 60 takes it,
    // while 0 to 60 or a missing range gives 0. ReadHead must therefore have run first.
    if (tHead.dwThresholdMax != 0 && tHead.dwThresholdMin != 0) {
        Analvze_XmlU32(ptArea, "threshold", &tEntry.dwThreshold);
    } else {
        tEntry.dwThreshold = 0;
    }
    if (!bObject) {
        ReadMediaMode(ptArea, &tEntry.bMediaMode, tEntry.achMediaMode);
    }
    ReadRatioArea(ptArea, &tEntry.tRatioPoint1, &tEntry.tRatioPoint2);
    // The array's size goes along as the limit, and the returned count tells later code how many
    // points of atPoint are filled.
    tEntry.dwPointNum = IpcReadPointList(ptArea, tEntry.atPoint, IPC_RULE_POINT_NUM);
    IpcReadLinkModes(ptArea, IPC_LINK_SMART, &tEntry.tLinkMode);
    // Object rules carry the alarm sound beside the list, area rules inside the area. The write
    // keeps the same split, so change both together.
    IpcReadAlarmAudio(bObject ? ptRoot : ptArea, &tEntry.tLinkMode);
    return TRUE;
}

// The ranges are not written here. The selection travels separately, when the same head is given
// to IpcWriteRuleList.
void WriteHead(TXmlDoc *ptDoc, TXmlNode *ptRoot, const TIpcRuleHead &tHead)
{
    Build_XmlNodeBool(ptDoc, ptRoot, "enabled", tHead.dwEnabled != 0);
    Build_XmlNodeU32(ptDoc, ptRoot, "vgawidth", tHead.dwVgaWidth);
    Build_XmlNodeU32(ptDoc, ptRoot, "vgaheight", tHead.dwVgaHeight);
}

// The element names "mediamode " and "direction " end in a blank, as the camera expects them.
TXmlNode *Build_WarnLine(TXmlDoc *ptDoc, TXmlNode *ptParent, const TIpcWarnLine &tLine, BOOL bLinkMode)
{
    TXmlNode *ptLine = XmlAddNode(ptDoc, ptParent, "line");
    Build_XmlNodeU32(ptDoc, ptLine, "index", tLine.wIndex);
    Build_XmlNodeU32(ptDoc, ptLine, "level", tLine.dwLevel);
    // Parsing asks for "mediamode" and "direction" without the blank, so the names used for
    // reading and writing are not interchangeable.
    Build_XmlNodeStr(ptDoc, ptLine, "mediamode ", tLine.achMediaMode);
    Build_XmlNodeU32(ptDoc, ptLine, "ratio", tLine.dwRatio);
    WriteRatioArea(ptDoc, ptLine, tLine.tRatioPoint1, tLine.tRatioPoint2);
    Build_XmlNodeStr(ptDoc, ptLine, "direction ", tLine.achDirection);
    Build_PointAs(ptDoc, ptLine, "pt1", tLine.tPt1);
    Build_PointAs(ptDoc, ptLine, "pt2", tLine.tPt2);
    Build_PointAs(ptDoc, ptLine, "pta", tLine.tPta);
    Build_PointAs(ptDoc, ptLine, "ptb", tLine.tPtb);
    // Link settings go out on request only. The SDK set path works from a cleared record and
    // passes FALSE, since otherwise its zeros would be sent as the line's link settings.
    if (bLinkMode) {
        IpcWriteLinkModes(ptDoc, ptLine, tLine.tLinkMode, kIpcSmartLinkFlags);
    }
    return ptLine;
}

// One "area" of an area rule (Build_DetectArea) or an object rule (Build_ThingsArea).
TXmlNode *Build_RuleArea(TXmlDoc *ptDoc, TXmlNode *ptParent, const TIpcAreaDetect &tArea, bool bObject,
                         BOOL bLinkMode)
{
    TXmlNode *ptArea = XmlAddNode(ptDoc, ptParent, "area");
    Build_XmlNodeU32(ptDoc, ptArea, "index", tArea.wIndex);
    Build_XmlNodeU32(ptDoc, ptArea, "level", tArea.dwLevel);
    Build_XmlNodeU32(ptDoc, ptArea, "threshold", tArea.dwThreshold);
    // Object rules have no media mode, matching ParseArea, which does not read one for them.
    if (!bObject) {
        Build_XmlNodeStr(ptDoc, ptArea, "mediamode ", tArea.achMediaMode);
    }
    Build_XmlNodeU32(ptDoc, ptArea, "ratio", tArea.dwRatio);
    WriteRatioArea(ptDoc, ptArea, tArea.tRatioPoint1, tArea.tRatioPoint2);
    // The count comes from the caller's record, so it is capped to keep the writer from running
    // past atPoint.
    IpcWritePointList(ptDoc, ptArea, tArea.atPoint,
                      tArea.dwPointNum > IPC_RULE_POINT_NUM ? IPC_RULE_POINT_NUM : tArea.dwPointNum);
    if (bLinkMode) {
        IpcWriteLinkModes(ptDoc, ptArea, tArea.tLinkMode, kIpcSmartLinkFlags);
        // Only the area rules' sound belongs in this element; for object rules IpcWriteAreaRule
        // adds it under the root once the area is built.
        if (!bObject) {
            IpcWriteAlarmAudio(ptDoc, ptArea, tArea.tLinkMode);
        }
    }
    return ptArea;
}

// The rule head of a write from the SDK record's common fields.
template <typename TCfg>
void HeadFromSdk(const TCfg &tCfg, TIpcRuleHead *ptHead)
{
    // Works for any record with these field names, here the line and the area configuration. The
    // threshold range is left out because lines have none; IPC_SetAreaCfg adds it afterwards.
    // nCurSel is not checked here, so callers do that first.
    ptHead->dwEnabled = static_cast<u32>(tCfg.bEnable);
    ptHead->dwSelect = static_cast<u32>(tCfg.nCurSel);
    ptHead->dwMaxNum = static_cast<u32>(tCfg.nParamMax);
    ptHead->dwLevelMin = static_cast<u32>(tCfg.nSensiMin);
    ptHead->dwLevelMax = static_cast<u32>(tCfg.nSensiMax);
    ptHead->dwRatioMin = static_cast<u32>(tCfg.nFilterScaleMin);
    ptHead->dwRatioMax = static_cast<u32>(tCfg.nFilterScaleMax);
    ptHead->dwVgaWidth = static_cast<u32>(tCfg.nVgaWidth);
    ptHead->dwVgaHeight = static_cast<u32>(tCfg.nVgaHeight);
}

// The cast checks no range: a coordinate of -1 becomes 4294967295, and NetPointOf turns that back
// into -1.
TIpcPoint PointOf(TNetPoint tPoint)
{
    return TIpcPoint{static_cast<u32>(tPoint.nX), static_cast<u32>(tPoint.nY)};
}

TNetPoint NetPointOf(const TIpcPoint &tPoint)
{
    return TNetPoint{static_cast<s32>(tPoint.dwX), static_cast<s32>(tPoint.dwY)};
}

}  // namespace

// Fills the head and the one selected line. Unlike ParseArea it reads no threshold and no point
// list, but a direction and four single points. The record must come in cleared and is not to be
// used after FALSE.
BOOL Analvze_WarningLine(const char *pszAnswer, TIpcWarnLineInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return FALSE;
    }
    CIpcRuleAnswer cAnswer(pszAnswer, kWarnLine.pszRoot);
    const TXmlNode *ptRoot = cAnswer.Root();
    if (ptRoot == nullptr) {
        return FALSE;
    }
    TIpcRuleHead &tHead = ptInfo->tHead;
    ReadHead(ptRoot, false, &tHead);
    const TXmlNode *ptLine = IpcReadRuleList(ptRoot, "linelist", "line", &tHead);
    if (ptLine == nullptr) {
        return FALSE;
    }
    TIpcWarnLine &tEntry = ptInfo->atLine[tHead.dwSelect - 1];
    Analvze_XmlU16(ptLine, "index", &tEntry.wIndex);
    Analvze_XmlU32(ptLine, "level", &tEntry.dwLevel);
    Analvze_XmlU32(ptLine, "ratio", &tEntry.dwRatio);
    Analvze_XmlStr(ptLine, "direction", tEntry.achDirection, sizeof(tEntry.achDirection));
    ReadMediaMode(ptLine, &tEntry.bMediaMode, tEntry.achMediaMode);
    ReadRatioArea(ptLine, &tEntry.tRatioPoint1, &tEntry.tRatioPoint2);
    IpcReadPoint(ptLine, "pt1", &tEntry.tPt1);
    IpcReadPoint(ptLine, "pt2", &tEntry.tPt2);
    IpcReadPoint(ptLine, "pta", &tEntry.tPta);
    IpcReadPoint(ptLine, "ptb", &tEntry.tPtb);
    IpcReadLinkModes(ptLine, IPC_LINK_SMART, &tEntry.tLinkMode);
    // A line's sound sits under the root, as with object rules, although its link modes sit inside
    // the line.
    IpcReadAlarmAudio(ptRoot, &tEntry.tLinkMode);
    return TRUE;
}

BOOL Analvze_AreaDetect(const char *pszAnswer, TIpcAreaDetectInfo *ptInfo)
{
    return ParseArea(pszAnswer, "areadetectinfo", false, ptInfo);
}

// The object record is the same type as the area record, so one parser can fill both.
BOOL Analvze_ObjectDetect(const char *pszAnswer, TIpcThingsEvtInfo *ptInfo)
{
    return ParseArea(pszAnswer, "thingsevtinfo", true, ptInfo);
}

s32 IpcReadWarnLine(const TNetHandleInfo &tHandle, s32 nNumber, TIpcWarnLineInfo *ptInfo, u32 dwBufSize)
{
    // Kept in a named variable because the kind is given a bare pointer to its text, which must
    // stay valid until the read returns.
    const std::string strPath = IpcRulePath(kWarnLine.pszReadPath, nNumber);
    // The last argument picks the link settings out of the parsed record. It indexes with dwSelect
    // unchecked, which relies on the parser having returned TRUE.
    return IpcReadRuleInto(tHandle, IpcRuleKindFor(kWarnLine, strPath.c_str(), nullptr, dwBufSize), ptInfo,
                           Analvze_WarningLine, [](const TIpcWarnLineInfo &t) -> const TIpcLinkMode & {
                               return t.atLine[t.tHead.dwSelect - 1].tLinkMode;
                           });
}

s32 IpcWriteWarnLine(const TNetHandleInfo &tHandle, const TIpcWarnLineInfo &tInfo, BOOL bLinkMode, u32 dwBufSize)
{
    const TIpcRuleHead &tHead = tInfo.tHead;
    // Must precede the indexing below: a selection of 0 would point before the first line. The
    // record may come from the alarm linkage as well as from IPC_SetCordonCfg, so the check is
    // repeated here.
    if (!IpcSchemeValid(static_cast<s32>(tHead.dwSelect))) {
        return ERR_NET_INVALID_PARAM;
    }
    const TIpcWarnLine &tLine = tInfo.atLine[tHead.dwSelect - 1];
    return IpcWriteRule(tHandle, IpcRuleKindFor(kWarnLine, nullptr, nullptr, 0, dwBufSize),
                       [&](TXmlDoc *ptDoc, TXmlNode *ptRoot) {
                           WriteHead(ptDoc, ptRoot, tHead);
                           // The list element is created first and returned as the parent of the
                           // line, so the order of elements in the document is head, list, then
                           // alarm sound.
                           Build_WarnLine(ptDoc, IpcWriteRuleList(ptDoc, ptRoot, "linelist", tHead), tLine, bLinkMode);
                           if (bLinkMode) {
                               IpcWriteAlarmAudio(ptDoc, ptRoot, tLine.tLinkMode);
                           }
                           return true;
                       });
}

s32 IpcReadAreaRule(const TNetHandleInfo &tHandle, u32 eSmartAlarmType, s32 nNumber, TIpcAreaDetectInfo *ptInfo,
                    u32 dwBufSize)
{
    // The kind is looked up before anything is sent, so an unknown one costs no request.
    const TAreaKind *ptKind = AreaKind(eSmartAlarmType);
    if (ptKind == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    const std::string strPath = IpcRulePath(ptKind->tKind.pszReadPath, nNumber);
    return IpcReadRuleInto(
        tHandle, IpcRuleKindFor(ptKind->tKind, strPath.c_str(), nullptr, dwBufSize), ptInfo,
        [ptKind](const char *pszAnswer, TIpcAreaDetectInfo *ptRule) {
            return ParseArea(pszAnswer, ptKind->tKind.pszRoot, ptKind->bObject, ptRule);
        },
        [](const TIpcAreaDetectInfo &t) -> const TIpcLinkMode & { return t.atArea[t.tHead.dwSelect - 1].tLinkMode; });
}

s32 IpcWriteAreaRule(const TNetHandleInfo &tHandle, u32 eSmartAlarmType, const TIpcAreaDetectInfo &tInfo,
                     BOOL bLinkMode, u32 dwBufSize)
{
    const TAreaKind *ptKind = AreaKind(eSmartAlarmType);
    const TIpcRuleHead &tHead = tInfo.tHead;
    // Both checks stand before the first use of the kind and of the entry index. The selection
    // counts from 1: 32 uses atArea[31].
    if (ptKind == nullptr || !IpcSchemeValid(static_cast<s32>(tHead.dwSelect))) {
        return ERR_NET_INVALID_PARAM;
    }
    // dwSelect picks the entry in the record while that entry's wIndex picks the camera resource.
    // IPC_SetAreaCfg sets both from nCurSel; a caller with its own record has to keep them in
    // step.
    const TIpcAreaDetect &tArea = tInfo.atArea[tHead.dwSelect - 1];
    // The area is written to its own number.
    const std::string strPath = IpcRulePath(ptKind->tKind.pszWritePath, tArea.wIndex);
    return IpcWriteRule(tHandle, IpcRuleKindFor(ptKind->tKind, nullptr, strPath.c_str(), 0, dwBufSize),
                       [&](TXmlDoc *ptDoc, TXmlNode *ptRoot) {
                           WriteHead(ptDoc, ptRoot, tHead);
                           Build_RuleArea(ptDoc, IpcWriteRuleList(ptDoc, ptRoot, "areas", tHead), tArea,
                                          ptKind->bObject, bLinkMode);
                           // Area rules have had their sound written inside the area by
                           // Build_RuleArea, so this is for object rules alone.
                           if (bLinkMode && ptKind->bObject) {
                               IpcWriteAlarmAudio(ptDoc, ptRoot, tArea.tLinkMode);
                           }
                           return true;
                       });
}

s32 IPC_GetCordonCfg(const TNetHandleInfo &tHandle, s32 nSchemeId, TNetCordonCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    // Needs no clearing here, since IpcReadWarnLine reads into a record it clears. Working on a
    // local also leaves ptCfg untouched when the read fails.
    TIpcWarnLineInfo tInfo;
    const s32 nRet = IpcReadWarnLine(tHandle, nSchemeId, &tInfo);
    if (nRet != NET_OK) {
        return nRet;
    }
    const TIpcRuleHead &tHead = tInfo.tHead;
    const TIpcWarnLine &tLine = tInfo.atLine[tHead.dwSelect - 1];
    // Cleared after the read has succeeded, so fields the camera has no value for are 0, including
    // both direction fields when the camera's word is not in the table.
    memset(ptCfg, 0, sizeof(*ptCfg));
    ptCfg->bEnable = static_cast<s32>(tHead.dwEnabled);
    ptCfg->nCurSel = static_cast<s32>(tHead.dwSelect);
    ptCfg->nParamMax = static_cast<s32>(tHead.dwMaxNum);
    ptCfg->nVgaWidth = static_cast<s32>(tHead.dwVgaWidth);
    ptCfg->nVgaHeight = static_cast<s32>(tHead.dwVgaHeight);
    // "ba" sets both fields to NET_CORDON_B_TO_A; the option field thus holds the current
    // direction, not a set of possible ones.
    for (const TDirection &t : kDirections) {
        if (strcmp(tLine.achDirection, t.pszWord) == 0) {
            ptCfg->eCordonType = t.eCordonType;
            ptCfg->dwCordonTypeOpt = t.eCordonType;
        }
    }
    ptCfg->nFilterScale = static_cast<s32>(tLine.dwRatio);
    ptCfg->nFilterScaleMin = static_cast<s32>(tHead.dwRatioMin);
    ptCfg->nFilterScaleMax = static_cast<s32>(tHead.dwRatioMax);
    ptCfg->nSensi = static_cast<s32>(tLine.dwLevel);
    ptCfg->nSensiMin = static_cast<s32>(tHead.dwLevelMin);
    ptCfg->nSensiMax = static_cast<s32>(tHead.dwLevelMax);
    TNetRect tFilterReg;
    IpcPointsToRect(tLine.tRatioPoint1, tLine.tRatioPoint2, &tFilterReg);
    ptCfg->tFilterReg = tFilterReg;
    ptCfg->tStartPoint = NetPointOf(tLine.tPt1);
    ptCfg->tEndPoint = NetPointOf(tLine.tPt2);
    ptCfg->tRefAPoint = NetPointOf(tLine.tPta);
    ptCfg->tRefBPoint = NetPointOf(tLine.tPtb);
    return NET_OK;
}

// Builds the whole line from the SDK record without reading the camera's present one first, so the
// caller must supply each value, normally by changing the result of a get.
s32 IPC_SetCordonCfg(const TNetHandleInfo &tHandle, const TNetCordonCfg &tCfg)
{
    if (!IpcSchemeValid(tCfg.nCurSel)) {
        return ERR_NET_INVALID_PARAM;
    }
    TIpcWarnLineInfo tInfo;
    // Clearing matters beyond the chosen line's numbers: it leaves the direction an empty string
    // when eCordonType has no row in the table.
    memset(&tInfo, 0, sizeof(tInfo));
    HeadFromSdk(tCfg, &tInfo.tHead);
    TIpcWarnLine &tLine = tInfo.atLine[tCfg.nCurSel - 1];
    // The same number selects the entry and names it: nCurSel 3 fills atLine[2] with wIndex 3.
    tLine.wIndex = static_cast<u16>(tCfg.nCurSel);
    tLine.dwLevel = static_cast<u32>(tCfg.nSensi);
    tLine.dwRatio = static_cast<u32>(tCfg.nFilterScale);
    for (const TDirection &t : kDirections) {
        if (tCfg.eCordonType == t.eCordonType) {
            SafeStrncpy(tLine.achDirection, t.pszWord, sizeof(tLine.achDirection));
        }
    }
    SafeStrncpy(tLine.achMediaMode, kMediaModeHor, sizeof(tLine.achMediaMode));
    const TNetRect tFilterReg = tCfg.tFilterReg;
    IpcRectToPoints(tFilterReg, &tLine.tRatioPoint1, &tLine.tRatioPoint2);
    tLine.tPt1 = PointOf(tCfg.tStartPoint);
    tLine.tPt2 = PointOf(tCfg.tEndPoint);
    tLine.tPta = PointOf(tCfg.tRefAPoint);
    tLine.tPtb = PointOf(tCfg.tRefBPoint);
    // FALSE keeps the link settings out of the document, as the SDK record has none to offer.
    return IpcWriteWarnLine(tHandle, tInfo, FALSE);
}

s32 IPC_GetAreaCfg(const TNetHandleInfo &tHandle, s32 nSchemeId, u32 eSmartAlarmType, TNetAreaCfg *ptCfg)
{
    if (ptCfg == nullptr || AreaKind(eSmartAlarmType) == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    TIpcAreaDetectInfo tInfo;
    const s32 nRet = IpcReadAreaRule(tHandle, eSmartAlarmType, nSchemeId, &tInfo);
    if (nRet != NET_OK) {
        return nRet;
    }
    const TIpcRuleHead &tHead = tInfo.tHead;
    const TIpcAreaDetect &tArea = tInfo.atArea[tHead.dwSelect - 1];
    // Unlike IPC_GetCordonCfg this does not clear the record first: fields not assigned below,
    // such as points past the count, keep the caller's content. A field added to the record
    // therefore needs its own assignment here.
    ptCfg->nErrNo = 0;
    ptCfg->bEnable = static_cast<s32>(tHead.dwEnabled);
    ptCfg->nCurSel = static_cast<s32>(tHead.dwSelect);
    ptCfg->nParamMax = static_cast<s32>(tHead.dwMaxNum);
    ptCfg->nVgaWidth = static_cast<s32>(tHead.dwVgaWidth);
    ptCfg->nVgaHeight = static_cast<s32>(tHead.dwVgaHeight);
    ptCfg->bPresetIdSup = 0;
    ptCfg->nPresetId = 0;
    ptCfg->nPresetIdMax = 0;
    ptCfg->nFilterScale = static_cast<s32>(tArea.dwRatio);
    ptCfg->nFilterScaleMin = static_cast<s32>(tHead.dwRatioMin);
    ptCfg->nFilterScaleMax = static_cast<s32>(tHead.dwRatioMax);
    ptCfg->nSensi = static_cast<s32>(tArea.dwLevel);
    ptCfg->nSensiMin = static_cast<s32>(tHead.dwLevelMin);
    ptCfg->nSensiMax = static_cast<s32>(tHead.dwLevelMax);
    // The maximum alone decides: a range of 0 to 0, which is also what an absent range leaves,
    // reports the threshold as unsupported.
    ptCfg->bTimeThresholdSupport = tHead.dwThresholdMax != 0 ? 1 : 0;
    ptCfg->nTimeThreshold = static_cast<s32>(tArea.dwThreshold);
    ptCfg->nTimeThresholdMin = static_cast<s32>(tHead.dwThresholdMin);
    ptCfg->nTimeThresholdMax = static_cast<s32>(tHead.dwThresholdMax);
    TNetRect tFilterReg;
    IpcPointsToRect(tArea.tRatioPoint1, tArea.tRatioPoint2, &tFilterReg);
    ptCfg->tFilterReg = tFilterReg;
    ptCfg->nPointMax = 6;
    ptCfg->nPointNum = static_cast<s32>(tArea.dwPointNum);
    // Bounded by the SDK array as well as by the count, because the camera record's array has a
    // limit of its own.
    for (u32 i = 0; i < tArea.dwPointNum && i < NET_MAX_REGION_POINT_NUM; i++) {
        ptCfg->atPoint[i] = NetPointOf(tArea.atPoint[i]);
    }
    return NET_OK;
}

s32 IPC_SetAreaCfg(const TNetHandleInfo &tHandle, u32 eSmartAlarmType, const TNetAreaCfg &tCfg)
{
    const TAreaKind *ptKind = AreaKind(eSmartAlarmType);
    // The point count is checked here because the copy loop below trusts it; a negative count
    // would also turn into a huge one when cast to u32. A count of 0 is accepted and sends no
    // points.
    if (ptKind == nullptr || !IpcSchemeValid(tCfg.nCurSel) || tCfg.nPointNum < 0 ||
        tCfg.nPointNum > NET_MAX_REGION_POINT_NUM) {
        return ERR_NET_INVALID_PARAM;
    }
    TIpcAreaDetectInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    HeadFromSdk(tCfg, &tInfo.tHead);
    // HeadFromSdk fills just the fields that lines and areas share, so the threshold range is
    // added here.
    tInfo.tHead.dwThresholdMin = static_cast<u32>(tCfg.nTimeThresholdMin);
    tInfo.tHead.dwThresholdMax = static_cast<u32>(tCfg.nTimeThresholdMax);
    TIpcAreaDetect &tArea = tInfo.atArea[tCfg.nCurSel - 1];
    tArea.wIndex = static_cast<u16>(tCfg.nCurSel);
    tArea.dwLevel = static_cast<u32>(tCfg.nSensi);
    tArea.dwRatio = static_cast<u32>(tCfg.nFilterScale);
    tArea.dwThreshold = static_cast<u32>(tCfg.nTimeThreshold);
    const TNetRect tFilterReg = tCfg.tFilterReg;
    IpcRectToPoints(tFilterReg, &tArea.tRatioPoint1, &tArea.tRatioPoint2);
    tArea.dwPointNum = static_cast<u32>(tCfg.nPointNum);
    for (s32 i = 0; i < tCfg.nPointNum; i++) {
        tArea.atPoint[i] = PointOf(tCfg.atPoint[i]);
    }
    // For object rules the text stays empty from the clearing, and Build_RuleArea leaves the
    // element out.
    if (!ptKind->bObject) {
        SafeStrncpy(tArea.achMediaMode, kMediaModeHor, sizeof(tArea.achMediaMode));
    }
    return IpcWriteAreaRule(tHandle, eSmartAlarmType, tInfo, FALSE);
}
