// PTZ reads of a camera: one GET each, its answer document into the caller's record.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "camera/ipchttp.h"
#include "camera/ipcop.h"
#include "camera/ipcptz.h"
#include "camera/ipcxml.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

namespace {

// A head-only GET of the path whose answer element fnRead reads; false from fnRead gives 6003.
s32 PtzRead(const TNetHandleInfo &tHandle, u32 dwBufSize, const char *pszPath, const char *pszBuildLog,
            const char *pszElement, const std::function<bool(const TXmlNode *ptNode)> &fnRead)
{
    // The callbacks hold references to this function's own parameters, fnRead among them, so they
    // may only run while this call is still active. pszPath is taken by value, but the text it
    // points to must last as long.
    return IpcSessionOp(
        tHandle, dwBufSize, pszBuildLog,
        [pszPath](char *pszBuf, int nBufLen) { return IpcBuildHeadOnly(pszBuf, nBufLen, "GET", pszPath) == TRUE; },
        [&](char *pszAnswer) -> s32 {
            // The document owns the nodes and the answer buffer holds their text, so ptNode is
            // only good inside this callback. fnRead has to copy out what it wants to keep.
            TXmlDoc tDoc;
            const TXmlNode *ptNode = IpcAnswerNode(&tDoc, pszAnswer, pszElement);
            // The null test comes first, so fnRead never sees a null node. A missing element and a
            // refusal by fnRead end in the same error, and the caller cannot tell them apart.
            return ptNode != nullptr && fnRead(ptNode) ? NET_OK : ERR_NET_PARSE_FAILED;
        });
}

// Reads each axis twice: its text as the value, then its element again for two numeric attributes.
// The result is true whatever was found.
bool Analvze_PtzZoomAngle(const TXmlNode *ptNode, _TNetPtzHVangle *ptAngle)
{
    // The cast lets the unsigned reader store straight into the field, which must therefore be
    // exactly 32 bits wide.
    Analvze_XmlU32(ptNode, "x", reinterpret_cast<u32 *>(&ptAngle->nX));
    Analvze_XmlU32(ptNode, "y", reinterpret_cast<u32 *>(&ptAngle->nY));
    // first_node gives null when an axis is missing, and that null is passed on below, so
    // IpcAttrInt has to accept it.
    const TXmlNode *ptX = ptNode->first_node("x");
    const TXmlNode *ptY = ptNode->first_node("y");
    // Attributes are asked for by number, not by name, so slot 0 and slot 1 depend on the order in
    // which the camera writes them.
    for (int i = 0; i < 2; i++) {
        ptAngle->anXAttr[i] = IpcAttrInt(ptX, i);
        ptAngle->anYAttr[i] = IpcAttrInt(ptY, i);
    }
    return true;
}

// Fills a record that LenientRead has already cleared. The result is true even if no child was
// found, so it says nothing about completeness.
bool Analvze_GetCheckInfo(const TXmlNode *ptNode, _TNetPtzDevCheckRlt *ptRlt)
{
    Analvze_XmlStr(ptNode, "mac", ptRlt->achMac, sizeof(ptRlt->achMac));
    Analvze_XmlU32(ptNode, "hvalue", &ptRlt->dwHValue);
    Analvze_XmlU32(ptNode, "vvalue", &ptRlt->dwVValue);
    Analvze_XmlBool(ptNode, "finish", &ptRlt->bFinish);
    return true;
}

// pnCount receives the number the list claims, not the number stored: a claim of 5 with 3
// "pattern" elements stores 3 values and still reports 5.
bool Analvze_PtzPatternsInfo(const TXmlNode *ptNode, _TNetPtzPatternsInfo *ptInfo, int *pnCount)
{
    Analvze_XmlStr(ptNode, "state", ptInfo->achState, sizeof(ptInfo->achState));
    Analvze_XmlU16(ptNode, "scanindex", &ptInfo->wScanIndex);
    const TXmlNode *ptList = ptNode->first_node("patternslist");
    *pnCount = IpcAttrInt(ptList, 0);
    int n = 0;
    // Three limits end the loop: no further element, the claimed count, and the size of the array.
    // A missing list or a count of zero or less stores nothing.
    for (const TXmlNode *ptPattern = ptList != nullptr ? ptList->first_node("pattern") : nullptr;
         ptPattern != nullptr && n < *pnCount && n < NET_PTZ_PATTERN_NUM;
         ptPattern = ptPattern->next_sibling("pattern"), n++) {
        // The node is const and its text belongs to the document, so the lower-casing works on a
        // bounded copy; longer text is cut.
        char achCopy[IPC_READ_COPY_LEN];
        SafeStrncpy(achCopy, ptPattern->value(), sizeof(achCopy));
        // tolower is undefined for negative values, which a plain char may hold for bytes above
        // 127, hence the cast through unsigned char.
        for (char *p = achCopy; *p != '\0'; p++) {
            *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
        }
        // The 64-bit parse keeps the upper half of the u32 range: "4294967295" becomes 0xFFFFFFFF,
        // where a 32-bit signed parse would not fit it. Base 10 means "0x10" reads as 0.
        ptInfo->adwPattern[n] = static_cast<u32>(strtoll(achCopy, nullptr, 10));
    }
    return true;
}

// Reads that give a cleared record and 0 when the answer lacks its element: the working record
// goes to the caller whenever the exchange succeeded.
template <typename T>
s32 LenientRead(const TNetHandleInfo &tHandle, const char *pszPath, const char *pszBuildLog, const char *pszElement,
                T *ptOut, const std::function<void(const TXmlNode *ptNode, T *ptWork)> &fnRead)
{
    // Checked before the session starts, so a bad pointer costs no request.
    if (ptOut == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    // pszBuildLog may be null here, as two of the callers pass it, so IpcSessionOp has to cope
    // with having no text to log.
    return IpcSessionOp(
        tHandle, MEMTYPE_1K, pszBuildLog,
        [pszPath](char *pszBuf, int nBufLen) { return IpcBuildHeadOnly(pszBuf, nBufLen, "GET", pszPath) == TRUE; },
        [&](char *pszAnswer) -> s32 {
            // T is cleared byte by byte and then assigned, so it must stay a plain struct; a
            // member with a constructor, such as std::string, would be broken by the memset.
            T tWork;
            memset(&tWork, 0, sizeof(tWork));
            TXmlDoc tDoc;
            const TXmlNode *ptNode = IpcAnswerNode(&tDoc, pszAnswer, pszElement);
            // Unlike PtzRead, a missing element is no error: the caller gets zeros with NET_OK and
            // cannot tell them from a camera that answered zeros.
            if (ptNode != nullptr) {
                fnRead(ptNode, &tWork);
            }
            *ptOut = tWork;
            return static_cast<s32>(NET_OK);
        });
}

}  // namespace

s32 IPC_GetPtzPresetAll(const TNetHandleInfo &tHandle, TNetPtzPresetList *ptList)
{
    if (ptList == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    return PtzRead(tHandle, MEMTYPE_40K, "//vxsapi//video//ptz//preset", "Build_HttpHeader failed\n", "presetinfo",
                   [ptList](const TXmlNode *ptInfo) {
                       // A missing "presetlist" fails the read before anything in the caller's
                       // list has changed. A list that is there but empty succeeds with both
                       // counts 0.
                       const TXmlNode *ptPresets = ptInfo->first_node("presetlist");
                       if (ptPresets == nullptr) {
                           return false;
                       }
                       // The presets start at the first "info"; what follows it counts whatever its name.
                       int n = 0;
                       for (const TXmlNode *ptPreset = ptPresets->first_node("info");
                            ptPreset != nullptr && n < NET_MAX_PTZ_PRESET_NUM; ptPreset = ptPreset->next_sibling(), n++) {
                           TNetPtzPreset &tPreset = ptList->atPreset[n];
                           // The locals start from the caller's entry and are written back below,
                           // so a child that leaves its local alone keeps the caller's old value.
                           // The caller should therefore initialise the array before the call.
                           u32 dwId = static_cast<u32>(tPreset.nPresetId);
                           u32 bEnable = tPreset.bEnable;
                           u32 bSpecial = tPreset.bSpecial;
                           Analvze_XmlU32(ptPreset, "presetsn", &dwId);
                           Analvze_XmlBool(ptPreset, "enable", &bEnable);
                           Analvze_XmlBool(ptPreset, "special", &bSpecial);
                           Analvze_XmlStr(ptPreset, "name", tPreset.achName, sizeof(tPreset.achName));
                           tPreset.nPresetId = static_cast<s32>(dwId);
                           tPreset.bEnable = bEnable;
                           tPreset.bSpecial = bSpecial;
                       }
                       // Both counts get the number of entries filled, not a capacity told by the
                       // camera. Entries from n upwards are not touched.
                       ptList->nMaxNum = n;
                       ptList->nNum = n;
                       return true;
                   });
}

s32 IPC_GetPathCruiseAll(const TNetHandleInfo &tHandle, TNetPathCruiseList *ptList)
{
    if (ptList == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    return PtzRead(tHandle, MEMTYPE_4K, "//vxsapi//video//ptz//pathcruise", "Build_HttpHeader failed\n",
                   "pathcruiseinfo", [ptList](const TXmlNode *ptInfo) {
                       // Only the list's "max" attribute is used; the cruises themselves are not
                       // read. Without the list or the attribute the read fails and the record
                       // stays as it was.
                       const TXmlNode *ptCruises = ptInfo->first_node("cruiselist");
                       const rapidxml::xml_attribute<char> *ptMax =
                           ptCruises != nullptr ? ptCruises->first_attribute("max") : nullptr;
                       if (ptMax == nullptr) {
                           return false;
                       }
                       // atoi gives 0 for text that does not start with a number. No other field
                       // of the caller's list is written.
                       ptList->nMaxNum = atoi(ptMax->value());
                       return true;
                   });
}

s32 IPC_GetPtzCoordinateCfg(const TNetHandleInfo &tHandle, TNetPtzCoordinate *ptCoord)
{
    if (ptCoord == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    return PtzRead(tHandle, MEMTYPE_1K, "//vxsapi//video//ptz//coordinate", "Build_HttpHeader failed\n",
                   "ptzcoordinateinfo", [ptCoord](const TXmlNode *ptInfo) {
                       // The signed values pass through unsigned locals for the reader and come
                       // back with the same bits: an nX of -5 goes in as 4294967291 and, if
                       // nothing overwrites it, returns as -5.
                       u32 dwX = static_cast<u32>(ptCoord->nX);
                       u32 dwY = static_cast<u32>(ptCoord->nY);
                       Analvze_XmlU32(ptInfo, "x", &dwX);
                       Analvze_XmlU32(ptInfo, "y", &dwY);
                       ptCoord->nX = static_cast<s32>(dwX);
                       ptCoord->nY = static_cast<s32>(dwY);
                       return true;
                   });
}

s32 IPC_GetBasicPos(const TNetHandleInfo &tHandle, _TNetBasicPosInfo *ptPos)
{
    if (ptPos == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    return PtzRead(tHandle, MEMTYPE_1K, "//vxsapi//video//ptz//basicpos", "Build_HttpHeader failed\n",
                   "basicposinfo", [ptPos](const TXmlNode *ptInfo) {
                       // These go straight into the caller's record without a working copy. The
                       // read succeeds as soon as "basicposinfo" exists, whichever children it
                       // has.
                       Analvze_XmlU32(ptInfo, "hpos", &ptPos->dwHPos);
                       Analvze_XmlU32(ptInfo, "vpos", &ptPos->dwVPos);
                       Analvze_XmlU32(ptInfo, "zoomvalue", &ptPos->dwZoomValue);
                       return true;
                   });
}

s32 IPC_GetPtzHVangle(const TNetHandleInfo &tHandle, _TNetPtzHVangle *ptAngle)
{
    // The null check on ptAngle is made by LenientRead, and the parser's own result is dropped
    // because it is the same in each case.
    return LenientRead<_TNetPtzHVangle>(tHandle, "//vxsapi//video//ptz//zoomangle", nullptr, "ptzzoomangle", ptAngle,
                                        [](const TXmlNode *ptNode, _TNetPtzHVangle *ptWork) {
                                            Analvze_PtzZoomAngle(ptNode, ptWork);
                                        });
}

s32 IPC_GetPtzDevCheckRlt(const TNetHandleInfo &tHandle, _TNetPtzDevCheckRlt *ptRlt)
{
    // This path has no "ptz" segment, unlike the others here, and an answer without "getcheckinfo"
    // comes back as a cleared record with NET_OK.
    return LenientRead<_TNetPtzDevCheckRlt>(tHandle, "//vxsapi//video//getcheckresult", nullptr, "getcheckinfo",
                                            ptRlt, [](const TXmlNode *ptNode, _TNetPtzDevCheckRlt *ptWork) {
                                                Analvze_GetCheckInfo(ptNode, ptWork);
                                            });
}

s32 IPC_GetPtzPatternsInfo(const TNetHandleInfo &tHandle, _TNetPtzPatternsInfo *ptInfo)
{
    return LenientRead<_TNetPtzPatternsInfo>(tHandle, "//vxsapi//video//ptz//patterns//info",
                                             "Build_SendXml_PtzPatterns failed\n", "patternsinfo", ptInfo,
                                             [](const TXmlNode *ptNode, _TNetPtzPatternsInfo *ptWork) {
                                                 // The claimed count is needed only to bound the
                                                 // parser's loop and ends here. The caller sees
                                                 // unfilled pattern slots as 0.
                                                 int nCount = 0;
                                                 Analvze_PtzPatternsInfo(ptNode, ptWork, &nCount);
                                             });
}
