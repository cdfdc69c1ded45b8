// PTZ settings of a camera: base, maintenance, watch-on, limits and zoom ratio; one GET to read, one POST to write.
#include <string.h>

#include <string>

#include "camera/ipchttp.h"
#include "camera/ipcop.h"
#include "camera/ipcptz.h"
#include "camera/ipctext.h"
#include "camera/ipcxml.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"
#include "netsdkerrno.h"

namespace {

const char kBasePath[] = "//vxsapi//video//ptz//base";
const char kMainTainPath[] = "//vxsapi//video//ptz//maintain";
const char kWatchOnPath[] = "//vxsapi//video//ptz//watchon";
// The limit and zoom ratio paths serve only the reads. Their writes go to kIpcPtzPath as PTZ
// events, whereas the three settings above are read and written on one path.
const char kLimitPath[] = "//vxsapi//video//ptz//limit";
const char kRatioPath[] = "//vxsapi//video//ptz//zoomratio";
const char kHeadLog[] = "Build_HttpHeader failed\n";

// A flag read as a word ("true" sets it), widened into its 32-bit field; 0 when the element is missing.
u32 Flag(const TXmlNode *ptNode, const char *pszName)
{
    // The reader stores a single byte. Pointing it at the 32-bit field instead would set one byte
    // of four and leave the other three as they were, so the value goes through a local and is
    // widened on return.
    u8 byFlag = 0;
    Analvze_XmlBool8(ptNode, pszName, &byFlag);
    return byFlag;
}

// A setting's GET: the answer element read into a copy of the caller's record, which takes it
// only when the element is there.
template <typename T>
s32 ReadSetting(const TNetHandleInfo &tHandle, const char *pszPath, const char *pszElement, T *ptOut,
                const std::function<void(const TXmlNode *ptNode, T *ptWork)> &fnRead)
{
    // Refused before any request goes out; the Get functions built on this helper leave their null
    // check to it.
    if (ptOut == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    return IpcSessionOp(
        tHandle, MEMTYPE_1K, kHeadLog,
        [pszPath](char *pszBuf, int nBufLen) { return IpcBuildHeadOnly(pszBuf, nBufLen, "GET", pszPath) == TRUE; },
        [&](char *pszAnswer) -> s32 {
            TXmlDoc tDoc;
            const TXmlNode *ptNode = IpcAnswerNode(&tDoc, pszAnswer, pszElement);
            // Leaving here keeps the caller's record exactly as it was, since only the assignment
            // further down writes to it.
            if (ptNode == nullptr) {
                return ERR_NET_PARSE_FAILED;
            }
            // Starting from the caller's record keeps the fields that fnRead does not set. The
            // limit read, for instance, sets two flags and hands achPtzEvent back unchanged. T
            // must be copyable.
            T tWork = *ptOut;
            fnRead(ptNode, &tWork);
            *ptOut = tWork;
            return NET_OK;
        });
}

// A setting's POST: the element of the read, filled by fnChildren.
s32 WriteSetting(const TNetHandleInfo &tHandle, const char *pszPath, const char *pszElement,
                 const char *pszBuildLog, const FIpcParamChildren &fnChildren)
{
    // No answer callback is given, so the result is that of the exchange alone. fnChildren is held
    // by reference and runs while the request is being built.
    return IpcSessionOp(tHandle, MEMTYPE_1K, pszBuildLog, [&](char *pszBuf, int nBufLen) {
        return IpcBuildCredentialRequest(pszBuf, nBufLen, tHandle.szAuthInfo, pszPath, pszElement, fnChildren) ==
               TRUE;
    });
}

// A text field of the caller's record, held for the document it is printed from.
template <size_t N>
TXmlNode *AddFieldText(TXmlDoc *ptDoc, TXmlNode *ptParent, const char *pszName, const char (&achField)[N])
{
    // The string from IpcFieldText is gone at the end of this statement, but the document is
    // printed later, so XmlAddNodeStr must keep its own copy. Taking the field as an array
    // reference preserves its size N, which a plain pointer would lose.
    return XmlAddNodeStr(ptDoc, ptParent, pszName, IpcFieldText(achField).c_str());
}

// What follows "enable" in a watch-on write, by its mode.
enum EWatchChildren { WATCH_NONE, WATCH_PRESET, WATCH_CRUISE, WATCH_SYNCSCAN, WATCH_SCAN };

// The match is exact and case-sensitive: "preset" gives WATCH_PRESET, but "Preset" falls through
// to WATCH_NONE.
EWatchChildren WatchChildrenOf(const std::string &strMode)
{
    if (strMode == "preset") {
        return WATCH_PRESET;
    }
    if (strMode == "pathcruise") {
        return WATCH_CRUISE;
    }
    if (strMode == "syncscan") {
        return WATCH_SYNCSCAN;
    }
    // These five modes are grouped because their write is the same: the mode and the wait time,
    // with no number after them.
    for (const char *pszScan : {"hscan", "vscan", "framescan", "randscan", "fullviewscan"}) {
        if (strMode == pszScan) {
            return WATCH_SCAN;
        }
    }
    // A mode unknown to this function ends here, and the write then carries the switch alone. A
    // new mode has to be added above before its name is sent at all.
    return WATCH_NONE;
}

// Returns FALSE without touching ptRatio when the answer lacks the element, so the caller decides
// what the record holds in that case.
BOOL Analvze_PtzZoomRatio(char *pszAnswer, _TNetPtzRatio *ptRatio)
{
    TXmlDoc tDoc;
    const TXmlNode *ptNode = IpcAnswerNode(&tDoc, pszAnswer, "ptzzoomratioinfo");
    if (ptNode == nullptr) {
        return FALSE;
    }
    // The value is read unsigned into a local that starts at 0, then stored in the signed field.
    u32 dwRatio = 0;
    Analvze_XmlU32(ptNode, "zoomratio", &dwRatio);
    ptRatio->nZoomRatio = static_cast<s32>(dwRatio);
    // The value reader does not hand back the node it used, so the element is looked up again for
    // its two attributes, which are taken by number and not by name.
    const TXmlNode *ptRatioNode = ptNode->first_node("zoomratio");
    ptRatio->anZoomRatioAttr[0] = IpcAttrInt(ptRatioNode, 0);
    ptRatio->anZoomRatioAttr[1] = IpcAttrInt(ptRatioNode, 1);
    return TRUE;
}

BOOL Build_SetPtzRatio(const _TNetPtzRatio &tRatio, char *pszBuf, int nBufLen, const char *pszAuthInfo)
{
    // Held outside the callback because the node is given only a pointer to the text. It has to
    // live until IpcBuildPtzEvent has printed the document, which is after the callback has
    // returned.
    const std::string strEvent = IpcFieldText(tRatio.achPtzEvent);
    return IpcBuildPtzEvent(pszBuf, nBufLen, pszAuthInfo, kIpcPtzPath, [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
        Build_XmlNodeStr(ptDoc, ptParam, "ptzevent", strEvent.c_str());
        // Only the creation of this last node decides success; the result of the "ptzevent" node
        // above is not looked at.
        return Build_XmlNodeInt(ptDoc, ptParam, "zoomratio", tRatio.nZoomRatio) != nullptr;
    });
}

}  // namespace

s32 IPC_GetPtzBase(const TNetHandleInfo &tHandle, _TNetPtzBase *ptBase)
{
    return ReadSetting<_TNetPtzBase>(tHandle, kBasePath, "ptzbaseinfo", ptBase,
                                     [](const TXmlNode *ptNode, _TNetPtzBase *pt) {
                                         Analvze_XmlStr(ptNode, "ptzversion", pt->achPtzVersion,
                                                        sizeof(pt->achPtzVersion));
                                         // The local starts from the present value, so if the
                                         // reader stores nothing the old rate is simply written
                                         // back.
                                         u16 wRate = pt->wScanRate;
                                         Analvze_XmlU16(ptNode, "scanrate", &wRate);
                                         pt->wScanRate = wRate;
                                         // Unlike the two fields above, the flag does not keep the
                                         // caller's value: Flag starts from 0, so a missing
                                         // element clears it.
                                         pt->bEnableDepth = Flag(ptNode, "enabledepth");
                                     });
}

s32 IPC_SetPtzBase(const TNetHandleInfo &tHandle, const _TNetPtzBase &tBase)
{
    return WriteSetting(tHandle, kBasePath, "ptzbaseinfo", kHeadLog, [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
        AddFieldText(ptDoc, ptParam, "ptzversion", tBase.achPtzVersion);
        // The nodes are added in the order in which the read takes them. Only the last one decides
        // whether the build counts as done.
        Build_XmlNodeU32(ptDoc, ptParam, "scanrate", tBase.wScanRate);
        // The switch goes out as a number, not as the word that Flag looks for, and its value is
        // sent unchanged rather than reduced to 0 or 1.
        return Build_XmlNodeInt(ptDoc, ptParam, "enabledepth", static_cast<s32>(tBase.bEnableDepth)) != nullptr;
    });
}

s32 IPC_GetPtzMainTain(const TNetHandleInfo &tHandle, _TNetPtzMainTain *ptMainTain)
{
    return ReadSetting<_TNetPtzMainTain>(tHandle, kMainTainPath, "ptzweihuinfo", ptMainTain,
                                         [](const TXmlNode *ptNode, _TNetPtzMainTain *pt) {
                                             // The element names are part of the exchange with the
                                             // camera and are spelled the same in the write below.
                                             // Tidying the spelling on either side would stop that
                                             // side from matching.
                                             Analvze_XmlStr(ptNode, "outagememery", pt->achOutageMemory,
                                                            sizeof(pt->achOutageMemory));
                                             u16 wTime = pt->wOutageTime;
                                             u16 wPreset = pt->wPreset;
                                             Analvze_XmlU16(ptNode, "outagetime", &wTime);
                                             Analvze_XmlU16(ptNode, "preset", &wPreset);
                                             pt->wOutageTime = wTime;
                                             pt->wPreset = wPreset;
                                             // A missing "enableoutage" turns the flag off, while
                                             // the time and the preset above start from the
                                             // caller's values.
                                             pt->bEnableOutage = Flag(ptNode, "enableoutage");
                                         });
}

s32 IPC_SetPtzMainTain(const TNetHandleInfo &tHandle, const _TNetPtzMainTain &tMainTain)
{
    return WriteSetting(tHandle, kMainTainPath, "ptzweihuinfo", kHeadLog, [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
        // The caller's text may fill its field without a terminator, so it is added through
        // AddFieldText, which knows the field's size.
        AddFieldText(ptDoc, ptParam, "outagememery", tMainTain.achOutageMemory);
        Build_XmlNodeU32(ptDoc, ptParam, "outagetime", tMainTain.wOutageTime);
        Build_XmlNodeU32(ptDoc, ptParam, "preset", tMainTain.wPreset);
        return Build_XmlNodeInt(ptDoc, ptParam, "enableoutage", static_cast<s32>(tMainTain.bEnableOutage)) != nullptr;
    });
}

s32 IPC_GetPtzWatchOn(const TNetHandleInfo &tHandle, _TNetPtzWatchOn *ptWatchOn)
{
    return ReadSetting<_TNetPtzWatchOn>(tHandle, kWatchOnPath, "watchoninfo", ptWatchOn,
                                        [](const TXmlNode *ptNode, _TNetPtzWatchOn *pt) {
                                            Analvze_XmlStr(ptNode, "mode", pt->achMode, sizeof(pt->achMode));
                                            // Wait time and preset pass through locals seeded from
                                            // the record, whereas the two byte fields below are
                                            // handed to the reader directly. Both ways work on the
                                            // copy made by ReadSetting, not on the caller's
                                            // record.
                                            u32 dwWait = pt->dwWaitTime;
                                            u16 wPreset = pt->wPreset;
                                            Analvze_XmlU32(ptNode, "waittime", &dwWait);
                                            Analvze_XmlU16(ptNode, "preset", &wPreset);
                                            pt->dwWaitTime = dwWait;
                                            pt->wPreset = wPreset;
                                            Analvze_XmlU8(ptNode, "syncscan", &pt->bySyncScan);
                                            Analvze_XmlU8(ptNode, "pathcruise", &pt->byPathCruise);
                                            // The switch is reset to 0 when the answer lacks it,
                                            // whatever the caller had there.
                                            pt->bEnable = Flag(ptNode, "enable");
                                        });
}

s32 IPC_SetPtzWatchOn(const TNetHandleInfo &tHandle, const _TNetPtzWatchOn &tWatchOn)
{
    // Kept in this scope because the "mode" node points into it until the request has been
    // printed. The same string also selects the children, so the mode sent and the numbers that
    // follow it cannot disagree.
    const std::string strMode = IpcFieldText(tWatchOn.achMode);
    const EWatchChildren eChildren = WatchChildrenOf(strMode);
    return WriteSetting(tHandle, kWatchOnPath, "watchoninfo", kHeadLog, [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
        Build_XmlNodeInt(ptDoc, ptParam, "enable", static_cast<s32>(tWatchOn.bEnable));
        // With a mode that is not known, the other fields of the record are dropped silently: a
        // mode of "idle" with bEnable 0 sends just "enable" 0, and the call can still succeed.
        if (eChildren == WATCH_NONE) {
            return true;
        }
        Build_XmlNodeStr(ptDoc, ptParam, "mode", strMode.c_str());
        // A sync scan is the one known mode sent without a wait time, so the caller's dwWaitTime
        // has no effect there.
        if (eChildren != WATCH_SYNCSCAN) {
            Build_XmlNodeU32(ptDoc, ptParam, "waittime", tWatchOn.dwWaitTime);
        }
        // Mode "pathcruise" with dwWaitTime 30 and byPathCruise 3 gives enable, mode, waittime 30
        // and pathcruise 3. "syncscan" carries two numbers, and the scan modes match no branch and
        // add none.
        if (eChildren == WATCH_PRESET) {
            Build_XmlNodeU32(ptDoc, ptParam, "preset", tWatchOn.wPreset);
        } else if (eChildren == WATCH_CRUISE) {
            Build_XmlNodeU32(ptDoc, ptParam, "pathcruise", tWatchOn.byPathCruise);
        } else if (eChildren == WATCH_SYNCSCAN) {
            Build_XmlNodeU32(ptDoc, ptParam, "syncscan", tWatchOn.bySyncScan);
            Build_XmlNodeU32(ptDoc, ptParam, "pathcruise", tWatchOn.byPathCruise);
        }
        return true;
    });
}

s32 IPC_GetPtzLimit(const TNetHandleInfo &tHandle, _TNetPtzLimit *ptLimit)
{
    return ReadSetting<_TNetPtzLimit>(tHandle, kLimitPath, "ptzlimitinfo", ptLimit,
                                      [](const TXmlNode *ptNode, _TNetPtzLimit *pt) {
                                          // Both flags are overwritten on each successful read,
                                          // with 0 for a missing element.
                                          pt->bKeyLimit = Flag(ptNode, "keylimit");
                                          pt->bScanLimit = Flag(ptNode, "scanlimit");
                                      });
}

s32 IPC_SetPtzLimit(const TNetHandleInfo &tHandle, const _TNetPtzLimit &tLimit)
{
    const std::string strEvent = IpcFieldText(tLimit.achPtzEvent);
    // One call changes at most one switch, the one named by achPtzEvent; the other flag in the
    // record is ignored. Setting both takes two calls with different events. An event that is
    // neither of the two is sent without a "mode".
    const auto fnChildren = [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
        Build_XmlNodeStr(ptDoc, ptParam, "ptzevent", strEvent.c_str());
        // Only the value 1 opens a switch.
        if (strEvent == "manuallimitswitch_set") {
            // The test is for exactly 1, so a bKeyLimit of 2 sends "close" although it is not
            // zero.
            Build_XmlNodeStr(ptDoc, ptParam, "mode", tLimit.bKeyLimit == 1 ? "open" : "close");
        } else if (strEvent == "scanlimitswitch_set") {
            Build_XmlNodeStr(ptDoc, ptParam, "mode", tLimit.bScanLimit == 1 ? "open" : "close");
        }
        return true;
    };
    // WriteSetting does not fit here: the request is a PTZ event on kIpcPtzPath, not the element
    // that the read gets from kLimitPath.
    return IpcSessionOp(tHandle, MEMTYPE_1K, kHeadLog, [&](char *pszBuf, int nBufLen) {
        return IpcBuildPtzEvent(pszBuf, nBufLen, tHandle.szAuthInfo, kIpcPtzPath, fnChildren) == TRUE;
    });
}

s32 IPC_GetPtzRatio(const TNetHandleInfo &tHandle, _TNetPtzRatio *ptRatio)
{
    if (ptRatio == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    return IpcSessionOp(
        tHandle, MEMTYPE_1K, "Build_SendXml_PtzRatio failed\n",
        [](char *pszBuf, int nBufLen) { return IpcBuildHeadOnly(pszBuf, nBufLen, "GET", kRatioPath) == TRUE; },
        [ptRatio](char *pszAnswer) -> s32 {
            // An answer without the ratio gives zeros.
            _TNetPtzRatio tWork;
            memset(&tWork, 0, sizeof(tWork));
            // The result is ignored on purpose: on FALSE tWork still holds the zeros set above,
            // and those are what the caller gets, with NET_OK.
            Analvze_PtzZoomRatio(pszAnswer, &tWork);
            ptRatio->nZoomRatio = tWork.nZoomRatio;
            ptRatio->anZoomRatioAttr[0] = tWork.anZoomRatioAttr[0];
            ptRatio->anZoomRatioAttr[1] = tWork.anZoomRatioAttr[1];
            // The answer has no event, so the field is emptied rather than left with old text. A
            // caller that passes this record on to IPC_SetPtzRatio must fill achPtzEvent first.
            ptRatio->achPtzEvent[0] = '\0';
            return static_cast<s32>(NET_OK);
        });
}

s32 IPC_SetPtzRatio(const TNetHandleInfo &tHandle, const _TNetPtzRatio &tRatio)
{
    // The request is built from this copy, which lives until the session call returns, so the
    // record is taken as it stood on entry.
    const _TNetPtzRatio tCopy = tRatio;
    return IpcSessionOp(tHandle, MEMTYPE_1K, "Build_SetPtzRatio failed", [&](char *pszBuf, int nBufLen) {
        return Build_SetPtzRatio(tCopy, pszBuf, nBufLen, tHandle.szAuthInfo) == TRUE;
    });
}
