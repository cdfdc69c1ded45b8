// The monitor outputs' requests and answers: capability, layouts, bindings and picture-in-picture.
#include "api/live/monitorxml.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/live/livexml.h"
#include "core/memory/memmgr.h"
#include "netsdklive.h"
#include "ulx/debuglog.h"

namespace {

// Codes below the NET_LAYOUT constants equal the window count, but their words often carry a
// suffix, so both directions go through this table: "2_T" is code 2 and code 5 is sent as
// "5_FIX_1A_4B". A bare "2", "3" or "5" is neither here nor in kCountLayouts and therefore reads
// as 4.
const TApiWord kLayouts[] = {{1, "1"},   {2, "2_T"}, {3, "3_FIX_1A_2B"}, {4, "4"},   {5, "5_FIX_1A_4B"},
                             {6, "6"},   {8, "8"},   {9, "9"},           {16, "16"}, {25, "25"},
                             {36, "36"}, {49, "49"}, {64, "64"},         {NET_LAYOUT_3_HORIZONTAL, "3_horizontal"},
                             {NET_LAYOUT_1_PIP, "1_PIP"}};
// Window counts a word may give by its leading number; any other number reads as the four-window layout.
const s32 kCountLayouts[] = {1, 6, 8, 9, 16, 25, 36, 49, 64};
// Also the result for a null word.
const s32 kDefaultLayout = 4;

// BuildXmlSetPip looks a code up here only when it is above zero; other values send no PIPType at
// all.
const TApiWord kPips[] = {{NET_PIP_VIEWER, "viewer"},
                          {NET_PIP_VIEWER_EPTZ, "viewer_eptz"},
                          {NET_PIP_PLAYREC, "playrec"},
                          {NET_PIP_PLAYREC_EPTZ, "playrec_eptz"},
                          {NET_PIP_PLAYREC_PIC, "playrec_pic"}};

// An entry's number is its first attribute, whatever its name; an entry without one is malformed.
bool EntryId(const TXmlNode *ptEntry, u16 *pwId)
{
    // The text goes through atoi and a cast to u16: text without a leading number gives 0, and
    // 65537 gives 1. Neither makes the entry fail; only a missing attribute does, and then *pwId
    // keeps its old value.
    const char *pszId = ApiFirstAttr(ptEntry);
    if (pszId == nullptr) {
        return false;
    }
    *pwId = static_cast<u16>(atoi(pszId));
    return true;
}

// A counted list whose count attribute is missing is malformed, not empty.
template <class TCount>
bool ReadCounted(const TXmlNode *ptList, u32 dwCapacity, TCount *ptCount, TApiFn<bool(const TXmlNode *, u32)> fnEntry)
{
    // The attribute test comes first, so nothing is read from a list without attributes. The
    // parsers pass ApiChild's result straight in, so an absent list arrives here as null.
    return ApiFirstAttr(ptList) != nullptr && ApiReadList(ptList, dwCapacity, ptCount, fnEntry);
}

// WindowDecParamList with one WindowDecParam per binding.
void AddBindings(CApiReq &r, const TNetBindItem *ptItems, u16 wNum)
{
    // The announced count and the loop both use wNum, which keeps them equal. No bound is checked
    // here: the caller must hold wNum entries at ptItems, which BuildXmlBindList tests beforehand
    // and BuildXmlUnbind meets with one item. For 0 the list is sent without entries.
    TXmlNode *ptList = r.List(r.Root(), "WindowDecParamList", wNum);
    for (u16 i = 0; i < wNum; ++i) {
        TXmlNode *ptEntry = r.Group(ptList, "WindowDecParam");
        r.Attr(ptEntry, "id", ptItems[i].wGridId);
        r.Int(ptEntry, "NvrChnID", ptItems[i].nChnId);
        r.Flag(ptEntry, "NotSave", ptItems[i].bNotSave);
    }
}

}  // namespace

const CApiWords kLayoutWords(kLayouts);
const CApiWords kPipWords(kPips);

// Cannot report failure: each path ends in a usable code, so a caller cannot tell an unknown word
// from a real four-window layout. When the table has no match, "16_X" gives 16 through its leading
// number, while "7_X" gives 4.
s32 LayoutCode(const char *pszWord)
{
    u32 dwCode = 0;
    if (pszWord == nullptr) {
        return kDefaultLayout;
    }
    // The table must be asked before the number is tried: "2_T" starts with 2, which kCountLayouts
    // lacks, so the number alone would turn it into 4.
    if (kLayoutWords.Code(pszWord, &dwCode)) {
        return static_cast<s32>(dwCode);
    }
    // strtol stops at the first character that is not part of the number and gives 0 when there is
    // none; 0 is no listed count, so such words fall through to the default.
    const long nNumber = strtol(pszWord, nullptr, 10);
    for (s32 nCount : kCountLayouts) {
        if (nNumber == nCount) {
            return nCount;
        }
    }
    return kDefaultLayout;
}

// The result points either at a table word or into pszNum, so the caller must keep pszNum alive
// for as long as it uses the word.
const char *LayoutWord(s32 eCode, char *pszNum, size_t nNumSize)
{
    if (eCode == 0) {
        return nullptr;
    }
    // Negative codes skip the lookup because the cast to u32 would wrap them: -1 would be searched
    // as 4294967295. They are sent in decimal instead.
    const char *pszWord = eCode > 0 ? kLayoutWords.Word(static_cast<u32>(eCode)) : nullptr;
    if (pszWord != nullptr) {
        return pszWord;
    }
    snprintf(pszNum, nNumSize, "%d", eCode);
    return pszNum;
}

const TApiOp kOpGetFrameCap = {"/nvrcgi/echo/Capability", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpMonitorInit = {"/nvrcgi/echo/Init", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpGetFrameStyle = {"/nvrcgi/echo/Layout/Get/", nullptr, MEMTYPE_40K, nullptr};
// The print-failure lines name the VGA path whatever the output, as they always have.
const TApiOp kOpSetFrameStyle = {"/nvrcgi/echo/Layout/Set/", "EchoLayoutReq", MEMTYPE_40K,
                                 "[BuildXml::rapidxml::print] /nvrcgi/echo/Layout/Set/VGA/1\n"};
const TApiOp kOpGetBindList = {"/nvrcgi/echo/RealStream/State/", nullptr, MEMTYPE_40K, nullptr};
const TApiOp kOpBind = {"/nvrcgi/echo/RealStream/Start/", "StartParamReq", MEMTYPE_40K,
                        "[BuildXml::rapidxml::print] /nvrcgi/echo/RealStream/Start/VGA/1\n"};
// The path has no trailing slash because no output suffix is appended; BuildXmlSwitchBind names
// the output inside the body instead.
const TApiOp kOpSwitchBind = {"/nvrcgi/echo/RealStream/ExChange", "WindExchangeReq", MEMTYPE_1K,
                              "[BuildXml::rapidxml::print] /nvrcgi/echo/RealStream/ExChange\n"};
const TApiOp kOpUnbind = {"/nvrcgi/echo/RealStream/Stop/", "StopParamReq", MEMTYPE_1K,
                          "[BuildXmlUnbind::rapidxml::print] /nvrcgi/echo/RealStream/Stop/VGA/1\n"};
// Same path and root element as kOpUnbind, but with the larger memory type, as its body is a whole
// list of bindings rather than one.
const TApiOp kOpUnbindEx = {"/nvrcgi/echo/RealStream/Stop/", "StopParamReq", MEMTYPE_4K,
                            "[BuildXmlUnbindEx::rapidxml::print] /nvrcgi/echo/RealStream/Stop/VGA/1\n"};
const TApiOp kOpSetPip = {"/nvrcgi/echo/PicInPic/", "SetVidPicInPicParamReq", MEMTYPE_4K, nullptr};

int ParseXmlGetFrameCap(char *pszAnswer, TNetFrameCap *ptCap)
{
    if (ptCap == nullptr) {
        return 0;
    }
    // The port bits below are ORed in, so they need this zero start. A failure later in the parse
    // leaves the fields read so far in the record.
    memset(ptCap, 0, sizeof(*ptCap));
    return ApiParse(pszAnswer, "CapabilityResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptPorts = ApiChild(ptRoot, "EchoPortType");
        if (ptPorts == nullptr) {
            return false;
        }
        // The EchoPortType element is required, but its "opt" attribute is not: without it the
        // port mask stays 0 and parsing goes on.
        const char *pszOpt = ApiAttr(ptPorts, "opt");
        if (pszOpt != nullptr) {
            if (strstr(pszOpt, "HDMI") != nullptr) {
                ptCap->dwEchoPortType |= NET_OUTPUT_HDMI1;
                s32 nHdmi = 0;
                // The "opt" text says only that HDMI exists; the HDMI child gives how many. A
                // value of 2 sets both HDMI bits, while 1 or a missing child leaves just
                // NET_OUTPUT_HDMI1.
                if (XmlGetInt(ptPorts, "HDMI", &nHdmi) && nHdmi > 1) {
                    ptCap->dwEchoPortType |= NET_OUTPUT_HDMI2;
                }
            }
            if (strstr(pszOpt, "VGA") != nullptr) {
                ptCap->dwEchoPortType |= NET_OUTPUT_VGA;
            }
            if (strstr(pszOpt, "CVBS") != nullptr) {
                ptCap->dwEchoPortType |= NET_OUTPUT_CVBS;
            }
        }
        if (!XmlGetInt(ptRoot, "MaxWinNum", &ptCap->nMaxWinNum)) {
            return false;
        }
        const TXmlNode *ptLayouts = ApiChild(ptRoot, "LayoutStyle");
        if (ptLayouts == nullptr) {
            return false;
        }
        // A missing attribute gives an empty string, not a failure. snprintf cuts a longer list to
        // the array's size and still terminates it.
        const char *pszLayouts = ApiAttr(ptLayouts, "opt");
        snprintf(ptCap->achLayoutStyle, sizeof(ptCap->achLayoutStyle), "%s", pszLayouts != nullptr ? pszLayouts : "");
        return true;
    });
}

int ParseXmlGetFrameStyle(char *pszAnswer, TNetFrameStyle *ptStyle)
{
    if (ptStyle == nullptr) {
        return 0;
    }
    memset(ptStyle, 0, sizeof(*ptStyle));
    return ApiParse(pszAnswer, "EchoLayoutResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptLayout = ApiChild(ptRoot, "LayoutStyle");
        if (ptLayout == nullptr) {
            return false;
        }
        ptStyle->eLayoutStyle = LayoutCode(ptLayout->value());
        // For each window just the id and Enable are read. Position and size keep the zeros of the
        // memset, although BuildXmlSetFrameStyle sends those fields, so a caller that sends this
        // record back must fill them in first.
        return ReadCounted(ApiChild(ptRoot, "WindowList"), NET_FRAME_MAX_WINDOW_NUM, &ptStyle->wWindowNum,
                           [&](const TXmlNode *ptWindow, u32 i) {
                               TNetFrameWindow &t = ptStyle->atWindow[i];
                               ApiGetFlag(ptWindow, "Enable", &t.bEnable);
                               return EntryId(ptWindow, &t.wId);
                           });
    });
}

int ParseXmlGetBindList(char *pszAnswer, TNetBindList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "RealEchoResp", [&](const TXmlNode *ptRoot) {
        // A missing NvrChnID is tolerated and leaves channel 0, while a missing id rejects the
        // answer. bNotSave is not read and stays 0.
        return ReadCounted(ApiChild(ptRoot, "WindowDecParamList"), NET_MAX_BIND_NUM, &ptList->wBindNum,
                           [&](const TXmlNode *ptEntry, u32 i) {
                               TNetBindItem &t = ptList->atBindItem[i];
                               XmlGetInt(ptEntry, "NvrChnID", &t.nChnId);
                               return EntryId(ptEntry, &t.wGridId);
                           });
    });
}

int BuildXmlSetFrameStyle(const TApiOp &tOp, char *pszBuf, int nBufLen, const TNetFrameStyle *ptStyle)
{
    // The bound protects the loop over atWindow below, so it has to hold before any building
    // starts.
    if (ptStyle == nullptr || ptStyle->wWindowNum > NET_FRAME_MAX_WINDOW_NUM) {
        return 0;
    }
    const TNetFrameStyle &t = *ptStyle;
    char achNum[16];
    // Sixteen bytes hold the longest 32-bit value, "-2147483648", which takes 11 characters plus
    // the terminator. achNum belongs to this function and not to the lambda, so the word stays
    // valid throughout the build.
    const char *pszLayout = LayoutWord(t.eLayoutStyle, achNum, sizeof(achNum));
    // The layout goes to a recorder nobody logged in to: no session block.
    const int bBuilt = ApiBuildAs("BuildXml-NET_SetFrameStyle", tOp, "", pszBuf, nBufLen, [&](CApiReq &r) {
        r.Flag(r.Root(), "WriteToCfg", t.bWriteToCfg);
        r.Flag(r.Root(), "StreamAll", t.bStreamAll);
        r.Flag(r.Root(), "NoDestroyDec", t.bNoDestroyDec);
        r.Int(r.Root(), "LayoutStartX", t.nLayoutStartX);
        r.Int(r.Root(), "LayoutStartY", t.nLayoutStartY);
        r.Int(r.Root(), "LayoutWidth", t.nLayoutWidth);
        r.Int(r.Root(), "LayoutHeight", t.nLayoutHeight);
        // Layout code 0 gives a null word: the request then goes out without a LayoutStyle
        // element, though the geometry and the windows are still sent.
        if (pszLayout != nullptr) {
            r.Raw(r.Root(), "LayoutStyle", pszLayout);
        }
        TXmlNode *ptList = r.List(r.Root(), "WindowList", t.wWindowNum);
        for (u16 i = 0; i < t.wWindowNum; ++i) {
            const TNetFrameWindow &w = t.atWindow[i];
            TXmlNode *ptWindow = r.Group(ptList, "Window");
            r.Attr(ptWindow, "id", w.wId);
            r.Flag(ptWindow, "Enable", w.bEnable);
            r.Int(ptWindow, "X", w.nX);
            r.Int(ptWindow, "Y", w.nY);
            r.Int(ptWindow, "Width", w.nWidth);
            r.Int(ptWindow, "Height", w.nHeight);
        }
        return true;
    });
    // Logged only after success, since the buffer is not known to hold a finished message
    // otherwise.
    if (bBuilt) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 4, "[BuildXml-NET_SetFrameStyle] sendmsg=\n%s\n", pszBuf);
    }
    return bBuilt;
}

int BuildXmlBindList(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetBindList *ptList)
{
    // Keeps AddBindings within atBindItem; a count of 0 passes and sends an empty list.
    if (ptList == nullptr || ptList->wBindNum > NET_MAX_BIND_NUM) {
        return 0;
    }
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        AddBindings(r, ptList->atBindItem, ptList->wBindNum);
        return true;
    });
}

int BuildXmlUnbind(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, u16 wGridId, s32 nChnId,
                   u32 bNotSave)
{
    // Filled by position, so this line depends on TNetBindItem declaring grid, channel and the
    // not-save flag in that order. The single item lets AddBindings serve this request too.
    const TNetBindItem tItem = {wGridId, nChnId, bNotSave};
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        AddBindings(r, &tItem, 1);
        return true;
    });
}

int BuildXmlSwitchBind(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 eOutputType, u16 wGridId1,
                       u16 wGridId2)
{
    // May be null for an output outside the table. That does not fail the call: the port elements
    // are skipped and the two windows are still sent.
    const TLiveOutput *ptOutput = LiveOutput(eOutputType);
    return ApiBuild(kOpSwitchBind, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // Only the outputs the recorder addresses by path have a port to name here.
        if (ptOutput != nullptr && ptOutput->pszSuffix != nullptr) {
            r.Raw(r.Root(), "PortType", ptOutput->pszPortType);
            r.Int(r.Root(), "PortID", ptOutput->nPort);
        }
        r.U32(r.Root(), "WinDecID_1", wGridId1);
        r.U32(r.Root(), "WinDecID_2", wGridId2);
        return true;
    });
}

int BuildXmlSetPip(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPipParam *ptParam)
{
    // Bounds the loop over atPipItem; 0 is accepted and sends an empty list.
    if (ptParam == nullptr || ptParam->wPipNum > NET_MAX_PIP_NUM) {
        return 0;
    }
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptList = r.List(r.Root(), "PIPWindParamList", ptParam->wPipNum);
        for (u16 i = 0; i < ptParam->wPipNum; ++i) {
            const TNetPipItem &t = ptParam->atPipItem[i];
            TXmlNode *ptEntry = r.Group(ptList, "PIPWindParam");
            r.Flag(ptEntry, "SetPip", t.bSetPip);
            // The signed test comes before the cast, so a negative type is never looked up as a
            // huge unsigned code.
            if (t.ePipType > 0) {
                r.Word(ptEntry, "PIPType", kPipWords, static_cast<u32>(t.ePipType));
            }
            r.Int(ptEntry, "TaskId", t.nTaskId);
            r.Int(ptEntry, "NvrChnID", t.nChnId);
            // The rectangle is sent only when the window is being set. With bSetPip 0 the entry
            // ends after NvrChnID, and whatever nX, nY, nWidth and nHeight hold is ignored.
            if (t.bSetPip != 0) {
                r.Int(ptEntry, "X", t.nX);
                r.Int(ptEntry, "Y", t.nY);
                r.Int(ptEntry, "W", t.nWidth);
                r.Int(ptEntry, "H", t.nHeight);
            }
        }
        return true;
    });
}
