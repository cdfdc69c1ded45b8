/*
 * Turns the XML a camera sends for its rules into records and builds the XML that goes back. On a
 * read, IpcReadRule sends the request and hands the answer to the caller's parser, which can get
 * the root element from IpcRuleRoot and fill its record through the IpcRead functions. On a write,
 * IpcWriteRule has the caller's function fill the root element, for which the IpcWrite and Build
 * functions serve. A reader whose element is missing leaves the record as it was, so the record
 * must be initialised first. The only state kept between calls is the map of alarm-output counts,
 * under one mutex.
 */
#include "camera/ipcrule.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "camera/ipcop.h"
#include "camera/ipcxml.h"
#include "core/memory/memmgr.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

namespace {

// Remembered alarm-output counts by camera address; a handful of cameras per process.
const size_t kA1NumCameras = 1024;
// Held for the whole of each lookup and each store in g_mapA1Num, including the clearing of a full
// map.
std::mutex g_tA1Lock;
// The values never exceed IPC_A1_MAX, because IpcRememberA1Num limits them before storing.
std::map<std::string, u32> g_mapA1Num;

// The key is raw bytes, not text: IP version, address, then port. Each append gives its length, so
// zero bytes inside an address are kept, and the fields are added one by one so that no padding or
// unused address field gets in. Two sessions to the same address and port share one key.
std::string CameraKey(const TConnectParm &tConnectParm)
{
    const TNetIpAddr &tAddr = tConnectParm.tIpAddr;
    std::string strKey(reinterpret_cast<const char *>(&tAddr.eIpVersion), sizeof(tAddr.eIpVersion));
    if (tAddr.eIpVersion == NET_IP_VERSION_V6) {
        strKey.append(reinterpret_cast<const char *>(tAddr.abyIPv6), sizeof(tAddr.abyIPv6));
    } else {
        strKey.append(reinterpret_cast<const char *>(&tAddr.dwIPv4), sizeof(tAddr.dwIPv4));
    }
    strKey.append(reinterpret_cast<const char *>(&tAddr.wPort), sizeof(tAddr.wPort));
    return strKey;
}

// Ties an element name to the record field it fills, by pointer to member, so that one loop can
// serve every flag.
struct TLinkFlag {
    const char *pszName;
    u32 TIpcLinkMode::*pField;
};

// Serves both directions. IpcReadLinkModes tries every row whatever the link form, while
// IpcWriteLinkModes uses a row only when the caller names it. The row order does not decide the
// order of writing.
const TLinkFlag kLinkFlags[] = {
    {"uploadcenter", &TIpcLinkMode::dwUploadCenter}, {"showosd", &TIpcLinkMode::dwShowOsd},
    {"rec", &TIpcLinkMode::dwRec},                   {"snap", &TIpcLinkMode::dwSnap},
    {"audioout", &TIpcLinkMode::dwAudioOut},         {"smtp", &TIpcLinkMode::dwSmtp},
};

// The count comes from the list's first attribute, not from the elements found. With a claim of 4
// and two "a1" elements, dwA1Num is 4, entries 0 and 1 are read, and entries 2 and 3 keep what the
// record held before.
void ReadA1List(const TXmlNode *ptOther, TIpcLinkMode *ptLink)
{
    const TXmlNode *ptList = ptOther->first_node("a1list");
    if (ptList == nullptr) {
        return;
    }
    // Without the attribute neither dwA1Num nor the entries change, even if "a1" elements are
    // present.
    const char *pszCount = IpcAttrText(ptList, 0);
    if (pszCount == nullptr) {
        return;
    }
    // A camera may claim more outputs than the record holds.
    const int nCount = atoi(pszCount);
    // Bounds the loop below to the size of atA1: a claim of 9 becomes 5, -1 becomes 0 and 3 stays
    // 3. Text that does not start with a number gives 0 from atoi.
    ptLink->dwA1Num = nCount < 0 ? 0 : nCount > IPC_A1_MAX ? IPC_A1_MAX : static_cast<u32>(nCount);
    u32 i = 0;
    for (const TXmlNode *ptA1 = ptList->first_node("a1"); ptA1 != nullptr && i < ptLink->dwA1Num;
         ptA1 = ptA1->next_sibling("a1"), i++) {
        Analvze_XmlBool(ptA1, "enable", &ptLink->atA1[i].dwEnable);
        Analvze_XmlU16(ptA1, "index", &ptLink->atA1[i].wIndex);
    }
}

}  // namespace

// The returned node lives in ptDoc and pvCopy, so both must outlive every use of it;
// CIpcRuleAnswer keeps the three together. The parser gets the copy, and pszAnswer itself is not
// changed.
const TXmlNode *IpcRuleRoot(TXmlDoc *ptDoc, std::vector<char> *pvCopy, const char *pszAnswer, const char *pszRoot)
{
    if (pszAnswer == nullptr) {
        return nullptr;
    }
    const std::string strEnd = std::string("</") + pszRoot + ">";
    const char *pszLast = nullptr;
    // Goes on to the last closing tag, so an earlier element of the same name does not cut the
    // text short. Restarting at p + 1 moves past the match just found.
    for (const char *p = strstr(pszAnswer, strEnd.c_str()); p != nullptr; p = strstr(p + 1, strEnd.c_str())) {
        pszLast = p;
    }
    if (pszLast == nullptr) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "%s = %s\n", pszRoot, pszAnswer);
        return nullptr;
    }
    // What follows the rule's closing tag is not read.
    pvCopy->assign(pszAnswer, pszLast + strEnd.size());
    // The copied range ends at the tag's last character, so the terminator must be added before
    // the buffer is handed on as a C string.
    pvCopy->push_back('\0');
    return IpcAnswerNode(ptDoc, pvCopy->data(), pszRoot);
}

// The two parent elements are handled independently: if one is missing, its fields stay as they
// were and the other is still read.
void IpcReadLinkModes(const TXmlNode *ptParent, EIpcLinkForm eForm, TIpcLinkMode *ptLink)
{
    const TXmlNode *ptModes = ptParent->first_node("linkmodes");
    if (ptModes != nullptr) {
        for (const TLinkFlag &t : kLinkFlags) {
            Analvze_XmlU32(ptModes, t.pszName, &(ptLink->*t.pField));
        }
        if (eForm == IPC_LINK_SMART) {
            Analvze_XmlU32(ptModes, "coi", &ptLink->dwCoi);
        }
        const TXmlNode *ptPtz = ptModes->first_node("ptz");
        // The smart form has no "ptz" to read here; its settings come from "otherlinkmode" below.
        if (ptPtz != nullptr && eForm != IPC_LINK_SMART) {
            Analvze_XmlU32(ptPtz, "enable", &ptLink->dwPtzEnable);
            // One field takes either value: "audioout" for motion and shield, the preset number
            // for an alarm input. Code that uses byPtzAudioOut has to know the form.
            Analvze_XmlU8(ptPtz, eForm == IPC_LINK_DETECT ? "audioout" : "preset", &ptLink->byPtzAudioOut);
        }
    }
    const TXmlNode *ptOther = ptParent->first_node("otherlinkmode");
    if (ptOther != nullptr) {
        ReadA1List(ptOther, ptLink);
        // In the detect form "ptz" holds the flag itself and "preset" stands beside it. In the
        // smart form "ptz" is the parent of both "enable" and "preset". An alarm input reads
        // neither.
        if (eForm == IPC_LINK_DETECT) {
            Analvze_XmlU32(ptOther, "ptz", &ptLink->dwOtherPtzEnable);
            Analvze_XmlU8(ptOther, "preset", &ptLink->byOtherPtzPreset);
        } else if (eForm == IPC_LINK_SMART && ptOther->first_node("ptz") != nullptr) {
            Analvze_XmlU32(ptOther->first_node("ptz"), "enable", &ptLink->dwOtherPtzEnable);
            Analvze_XmlU8(ptOther->first_node("ptz"), "preset", &ptLink->byOtherPtzPreset);
        }
    }
}

void IpcReadAlarmAudio(const TXmlNode *ptParent, TIpcLinkMode *ptLink)
{
    const TXmlNode *ptAudio = ptParent->first_node("alarmaudio");
    if (ptAudio == nullptr) {
        return;
    }
    // The switch is the element's first attribute, whatever its name. Only the exact texts "true"
    // and "false" change the field; "1" or "True" leaves it alone.
    const char *pszOn = IpcAttrText(ptAudio, 0);
    if (pszOn != nullptr && strcmp(pszOn, "true") == 0) {
        ptLink->bAlarmAudio = 1;
    } else if (pszOn != nullptr && strcmp(pszOn, "false") == 0) {
        ptLink->bAlarmAudio = 0;
    }
    Analvze_XmlStr(ptAudio, "type", ptLink->achAlarmAudioType, sizeof(ptLink->achAlarmAudioType));
    Analvze_XmlCustomData(ptAudio, ptLink->achCustomData, sizeof(ptLink->achCustomData));
    Analvze_XmlU32(ptAudio, "playtimesbeforealarmcancle", &ptLink->dwPlayTimesBeforeAlarmCancle);
}

void IpcReadLinkMode(const TXmlNode *ptRoot, EIpcLinkForm eForm, TIpcLinkMode *ptLink)
{
    IpcReadLinkModes(ptRoot, eForm, ptLink);
    IpcReadAlarmAudio(ptRoot, ptLink);
}

// Writes a narrower set than IpcReadLinkModes reads: the named flags and the alarm outputs, but no
// "ptz" and no "coi".
void IpcWriteLinkModes(TXmlDoc *ptDoc, TXmlNode *ptParent, const TIpcLinkMode &tLink, const char *const *apszFlags)
{
    TXmlNode *ptModes = XmlAddNode(ptDoc, ptParent, "linkmodes");
    // The outer loop runs over the caller's names because their order is the order of the elements
    // in the document. A name that has no row in kLinkFlags writes nothing.
    for (const char *const *ppsz = apszFlags; *ppsz != nullptr; ppsz++) {
        for (const TLinkFlag &t : kLinkFlags) {
            if (strcmp(*ppsz, t.pszName) == 0) {
                Build_XmlNodeBool(ptDoc, ptModes, t.pszName, tLink.*t.pField != 0);
            }
        }
    }
    TXmlNode *ptOther = XmlAddNode(ptDoc, ptParent, "otherlinkmode");
    TXmlNode *ptList = XmlAddNode(ptDoc, ptOther, "a1list");
    // The record may come from a caller with any count, so it is limited before it indexes atA1.
    // "size" is written from the limited number and so matches the "a1" elements that follow.
    const u32 dwNum = tLink.dwA1Num > IPC_A1_MAX ? IPC_A1_MAX : tLink.dwA1Num;
    IpcAddAttrInt(ptDoc, ptList, "size", static_cast<s32>(dwNum));
    for (u32 i = 0; i < dwNum; i++) {
        Build_A1Item(ptDoc, ptList, tLink.atA1[i]);
    }
}

void IpcWriteAlarmAudio(TXmlDoc *ptDoc, TXmlNode *ptParent, const TIpcLinkMode &tLink)
{
    TXmlNode *ptAudio = XmlAddNode(ptDoc, ptParent, "alarmaudio");
    Build_XmlNodeStr(ptDoc, ptAudio, "type", tLink.achAlarmAudioType);
    Build_XmlNodeStr(ptDoc, ptAudio, "customdata", tLink.achCustomData);
    Build_XmlNodeInt(ptDoc, ptAudio, "playtimesbeforealarmcancle", static_cast<s32>(tLink.dwPlayTimesBeforeAlarmCancle));
}

void IpcWriteLinkMode(TXmlDoc *ptDoc, TXmlNode *ptRoot, const TIpcLinkMode &tLink, const char *const *apszFlags)
{
    IpcWriteLinkModes(ptDoc, ptRoot, tLink, apszFlags);
    IpcWriteAlarmAudio(ptDoc, ptRoot, tLink);
}

// The null at the end is what stops the loop in IpcWriteLinkModes, so a new flag must go before
// it.
const char *const kIpcSmartLinkFlags[] = {"uploadcenter", "showosd", "audioout", "rec", "snap", "smtp", nullptr};

void IpcAddAttrInt(TXmlDoc *ptDoc, TXmlNode *ptNode, const char *pszName, s32 nValue)
{
    char achValue[16];
    // The longest value, -2147483648, takes 11 characters and a terminator, which fits. The text
    // is then copied into the document's own memory, since achValue ends with this call. The name
    // is passed on without such a copy; the callers here use literals.
    snprintf(achValue, sizeof(achValue), "%d", nValue);
    ptNode->append_attribute(ptDoc->allocate_attribute(pszName, ptDoc->allocate_string(achValue)));
}

// The same bounds that IpcReadRuleList sets for "select".
bool IpcSchemeValid(s32 nSchemeId)
{
    return nSchemeId >= 1 && nSchemeId <= IPC_RULE_ENTRY_NUM;
}

// A base of "/a" with number 3 gives "/a//3", and with 0 gives "/a". TIpcRuleKind stores only
// pointers, so a caller that puts this path into a kind must keep the returned string alive until
// the exchange is over.
std::string IpcRulePath(const char *pszBase, s32 nNumber)
{
    return nNumber != 0 ? std::string(pszBase) + "//" + std::to_string(nNumber) : std::string(pszBase);
}

void IpcReadRange(const TXmlNode *ptNode, int nMinAttr, int nMaxAttr, u32 *pdwMin, u32 *pdwMax)
{
    if (ptNode == nullptr) {
        return;
    }
    // The presence test keeps an earlier or default value when the attribute is missing. A
    // negative number wraps in the cast, so -1 is stored as 4294967295.
    if (IpcAttrText(ptNode, nMinAttr) != nullptr) {
        *pdwMin = static_cast<u32>(IpcAttrInt(ptNode, nMinAttr));
    }
    if (IpcAttrText(ptNode, nMaxAttr) != nullptr) {
        *pdwMax = static_cast<u32>(IpcAttrInt(ptNode, nMaxAttr));
    }
}

// A null result does not mean an untouched head: when the list exists, dwMaxNum and dwSelect are
// stored before the check on dwSelect.
const TXmlNode *IpcReadRuleList(const TXmlNode *ptRoot, const char *pszList, const char *pszEntry,
                                TIpcRuleHead *ptHead)
{
    const TXmlNode *ptList = ptRoot->first_node(pszList);
    if (ptList == nullptr) {
        return nullptr;
    }
    // Read by place, not by name, and stored as reported: dwMaxNum is not held to
    // IPC_RULE_ENTRY_NUM and must not serve as an array bound.
    ptHead->dwMaxNum = static_cast<u32>(IpcAttrInt(ptList, 0));
    // A negative "select" wraps to a large unsigned number, so the upper bound below rejects it
    // too.
    ptHead->dwSelect = static_cast<u32>(IpcAttrInt(ptList, 1));
    // The entry that select names must be one the record holds.
    if (ptHead->dwSelect < 1 || ptHead->dwSelect > IPC_RULE_ENTRY_NUM) {
        return nullptr;
    }
    return ptList->first_node(pszEntry);
}

// Returns the list still empty, for the caller to add its entries. "max" goes before "select", the
// order in which IpcReadRuleList takes them by place.
TXmlNode *IpcWriteRuleList(TXmlDoc *ptDoc, TXmlNode *ptRoot, const char *pszList, const TIpcRuleHead &tHead)
{
    TXmlNode *ptList = XmlAddNode(ptDoc, ptRoot, pszList);
    IpcAddAttrInt(ptDoc, ptList, "max", static_cast<s32>(tHead.dwMaxNum));
    IpcAddAttrInt(ptDoc, ptList, "select", static_cast<s32>(tHead.dwSelect));
    return ptList;
}

void IpcReadPoint(const TXmlNode *ptParent, const char *pszName, TIpcPoint *ptPoint)
{
    // A null parent is accepted, so the result of a first_node call can be passed in without a
    // check.
    const TXmlNode *ptNode = ptParent != nullptr ? ptParent->first_node(pszName) : nullptr;
    if (ptNode != nullptr) {
        Analvze_XmlU32(ptNode, "x", &ptPoint->dwX);
        Analvze_XmlU32(ptNode, "y", &ptPoint->dwY);
    }
}

// The array must have room for dwMax points. If the list claims 10, dwMax is 8 and three elements
// are present, the result is 3 and the rest of the array is untouched.
u32 IpcReadPointList(const TXmlNode *ptParent, TIpcPoint *atPoint, u32 dwMax)
{
    const TXmlNode *ptList = ptParent->first_node("pointlist");
    if (ptList == nullptr) {
        return 0;
    }
    const s32 nClaimed = IpcAttrInt(ptList, 0);
    // The sign is tested before the cast; otherwise a claim of -1 would turn into a huge count and
    // come out as dwMax.
    const u32 dwWanted = nClaimed < 0 ? 0 : static_cast<u32>(nClaimed) > dwMax ? dwMax : static_cast<u32>(nClaimed);
    // The first point and the elements behind it; a count beyond them names points that do not exist.
    u32 dwRead = 0;
    for (const TXmlNode *ptPoint = ptList->first_node("point"); ptPoint != nullptr && dwRead < dwWanted;
         ptPoint = ptPoint->next_sibling(), dwRead++) {
        Analvze_XmlU32(ptPoint, "x", &atPoint[dwRead].dwX);
        Analvze_XmlU32(ptPoint, "y", &atPoint[dwRead].dwY);
    }
    return dwRead;
}

// dwNum is not limited here, so atPoint must hold at least that many points.
TXmlNode *IpcWritePointList(TXmlDoc *ptDoc, TXmlNode *ptParent, const TIpcPoint *atPoint, u32 dwNum)
{
    TXmlNode *ptList = XmlAddNode(ptDoc, ptParent, "pointlist");
    IpcAddAttrInt(ptDoc, ptList, "size", static_cast<s32>(dwNum));
    for (u32 i = 0; i < dwNum; i++) {
        Build_Point(ptDoc, ptList, atPoint[i]);
    }
    return ptList;
}

// Null and 0 mean "keep", so this call cannot blank a path or set a size to 0. The original kind
// is not changed.
TIpcRuleKind IpcRuleKindFor(const TIpcRuleKind &tKind, const char *pszReadPath, const char *pszWritePath,
                            u32 dwReadSize, u32 dwWriteSize)
{
    TIpcRuleKind t = tKind;
    if (pszReadPath != nullptr) {
        t.pszReadPath = pszReadPath;
    }
    if (pszWritePath != nullptr) {
        t.pszWritePath = pszWritePath;
    }
    if (dwReadSize != 0) {
        t.dwReadSize = dwReadSize;
    }
    if (dwWriteSize != 0) {
        t.dwWriteSize = dwWriteSize;
    }
    return t;
}

u32 IpcRememberedA1Num(const TConnectParm &tConnectParm)
{
    std::lock_guard<std::mutex> tGuard(g_tA1Lock);
    const auto it = g_mapA1Num.find(CameraKey(tConnectParm));
    // A result of 0 can mean that nothing is stored for the camera or that it reported no alarm
    // outputs; callers cannot tell the two apart.
    return it != g_mapA1Num.end() ? it->second : 0;
}

void IpcRememberA1Num(const TConnectParm &tConnectParm, u32 dwA1Num)
{
    std::lock_guard<std::mutex> tGuard(g_tA1Lock);
    // Checked before the store, so the map never grows past kA1NumCameras. A full map is emptied
    // as a whole, even when this camera already has an entry; the others then give 0 until they
    // are read again.
    if (g_mapA1Num.size() >= kA1NumCameras) {
        g_mapA1Num.clear();
    }
    g_mapA1Num[CameraKey(tConnectParm)] = dwA1Num > IPC_A1_MAX ? IPC_A1_MAX : dwA1Num;
}

// Writes only the element and its attributes. The size of 4 is fixed text that must agree with
// IPC_AREA_CORNER_NUM, the number of points Build_AreaPoints adds.
TXmlNode *Build_AreaRect(TXmlDoc *ptDoc, TXmlNode *ptParent)
{
    TXmlNode *ptArea = XmlAddNode(ptDoc, ptParent, "area");
    ptArea->append_attribute(ptDoc->allocate_attribute("size", "4"));
    ptArea->append_attribute(ptDoc->allocate_attribute("type", "rect"));
    return ptArea;
}

// Returns the last point appended, not the area.
TXmlNode *Build_AreaPoints(TXmlDoc *ptDoc, TXmlNode *ptArea, const TIpcAreaCorners &tCorners)
{
    TXmlNode *ptLast = nullptr;
    for (int k = 0; k < IPC_AREA_CORNER_NUM; k++) {
        ptLast = Build_Point(ptDoc, ptArea, TIpcPoint{tCorners.adwX[k], tCorners.adwY[k]});
    }
    return ptLast;
}

TXmlNode *Build_A1Item(TXmlDoc *ptDoc, TXmlNode *ptParent, const TIpcA1Item &tItem)
{
    TXmlNode *ptA1 = XmlAddNode(ptDoc, ptParent, "a1");
    // Any non-zero flag counts as enabled.
    Build_XmlNodeBool(ptDoc, ptA1, "enable", tItem.dwEnable != 0);
    Build_XmlNodeU32(ptDoc, ptA1, "index", tItem.wIndex);
    return ptA1;
}

TXmlNode *Build_Point(TXmlDoc *ptDoc, TXmlNode *ptParent, const TIpcPoint &tPoint)
{
    return Build_PointAs(ptDoc, ptParent, "point", tPoint);
}

TXmlNode *Build_PointAs(TXmlDoc *ptDoc, TXmlNode *ptParent, const char *pszName, const TIpcPoint &tPoint)
{
    TXmlNode *ptPoint = XmlAddNode(ptDoc, ptParent, pszName);
    Build_XmlNodeU32(ptDoc, ptPoint, "x", tPoint.dwX);
    Build_XmlNodeU32(ptDoc, ptPoint, "y", tPoint.dwY);
    return ptPoint;
}

// Walks round the rectangle from its origin: x 10, y 20, width 30, height 40 gives (10,20),
// (40,20), (40,60), (10,60). IpcCornersToRect relies on this order, since it takes the third
// corner as the one opposite the first.
void IpcRectToCorners(const TNetRect &tRect, TIpcAreaCorners *ptCorners)
{
    // The sums are done unsigned because signed overflow is undefined in C++, while these wrap.
    const u32 dwX = static_cast<u32>(tRect.nX);
    const u32 dwY = static_cast<u32>(tRect.nY);
    const u32 dwRight = dwX + static_cast<u32>(tRect.nW);
    const u32 dwBottom = dwY + static_cast<u32>(tRect.nH);
    const u32 adwX[IPC_AREA_CORNER_NUM] = {dwX, dwRight, dwRight, dwX};
    const u32 adwY[IPC_AREA_CORNER_NUM] = {dwY, dwY, dwBottom, dwBottom};
    memcpy(ptCorners->adwX, adwX, sizeof(adwX));
    memcpy(ptCorners->adwY, adwY, sizeof(adwY));
}

void IpcCornersToRect(const TIpcAreaCorners &tCorners, TNetRect *ptRect)
{
    // Only the first and third corners count.
    ptRect->nX = static_cast<s32>(tCorners.adwX[0]);
    ptRect->nY = static_cast<s32>(tCorners.adwY[0]);
    // For corners (10,20) and (40,60) this gives width 30 and height 40. The other two corners are
    // ignored, so an area that is not an upright rectangle is reduced to the one these two span.
    ptRect->nW = static_cast<s32>(tCorners.adwX[2] - tCorners.adwX[0]);
    ptRect->nH = static_cast<s32>(tCorners.adwY[2] - tCorners.adwY[0]);
}

// Keeps only two opposite corners: x 10, y 20, width 30, height 40 becomes (10,20) and (40,60).
void IpcRectToPoints(const TNetRect &tRect, TIpcPoint *ptPoint1, TIpcPoint *ptPoint2)
{
    ptPoint1->dwX = static_cast<u32>(tRect.nX);
    ptPoint1->dwY = static_cast<u32>(tRect.nY);
    ptPoint2->dwX = ptPoint1->dwX + static_cast<u32>(tRect.nW);
    ptPoint2->dwY = ptPoint1->dwY + static_cast<u32>(tRect.nH);
}

// Undoes IpcRectToPoints. The points are not sorted, so the first must be the origin; the other
// way round, (40,60) and (10,20) give width -30 and height -40 on two's complement platforms.
void IpcPointsToRect(const TIpcPoint &tPoint1, const TIpcPoint &tPoint2, TNetRect *ptRect)
{
    ptRect->nX = static_cast<s32>(tPoint1.dwX);
    ptRect->nY = static_cast<s32>(tPoint1.dwY);
    ptRect->nW = static_cast<s32>(tPoint2.dwX - tPoint1.dwX);
    ptRect->nH = static_cast<s32>(tPoint2.dwY - tPoint1.dwY);
}

// Both functions passed to IpcSessionOp hold references to the arguments, so they are valid only
// until this call returns.
s32 IpcReadRule(const TNetHandleInfo &tHandle, const TIpcRuleKind &tKind, const FIpcRuleParse &fnParse,
                const FIpcParamChildren &fnReadChildren)
{
    return IpcSessionOp(
        tHandle, tKind.dwReadSize, tKind.pszHeadLog,
        [&](char *pszBuf, int nBufLen) {
            memset(pszBuf, 0, static_cast<size_t>(nBufLen));
            // The choice rests on pszReadParam alone: when it is null, fnReadChildren is ignored
            // and no credential element is built.
            if (tKind.pszReadParam != nullptr) {
                return IpcBuildCredentialRequest(pszBuf, nBufLen, tHandle.szAuthInfo, tKind.pszReadPath,
                                                 tKind.pszReadParam, fnReadChildren) == TRUE;
            }
            return IpcBuildHeadOnly(pszBuf, nBufLen, "POST", tKind.pszReadPath) == TRUE;
        },
        [&](char *pszAnswer) -> s32 {
            // IpcRuleRoot parses a copy, so a parser built on it leaves the answer whole for this
            // log line.
            if (!fnParse(pszAnswer)) {
                DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "%s failed,recv buf = %s\n", tKind.pszParser, pszAnswer);
                return ERR_NET_PARSE_FAILED;
            }
            return NET_OK;
        });
}

// Passes no function for the answer, so nothing here looks at its text and the result is the code
// from IpcSessionOp.
s32 IpcWriteRule(const TNetHandleInfo &tHandle, const TIpcRuleKind &tKind, const FIpcParamChildren &fnChildren)
{
    return IpcSessionOp(tHandle, tKind.dwWriteSize, tKind.pszBuildLog, [&](char *pszBuf, int nBufLen) {
        return IpcBuildCredentialRequest(pszBuf, nBufLen, tHandle.szAuthInfo, tKind.pszWritePath, tKind.pszRoot,
                                         fnChildren) == TRUE;
    });
}
