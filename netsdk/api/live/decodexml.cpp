// The monitor outputs' decoding and display: digital zoom, decoding modes and statistics, display modes and
// decoder states.
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/live/livexml.h"
#include "api/live/monitorxml.h"
#include "core/memory/memmgr.h"
#include "netsdkchnset.h"

namespace {

// These words are matched as text, capitals included: the decoding modes begin with a capital and
// the display modes do not.
const TApiWord kDecModes[] = {{NET_DECMODE_REALTIME, "Realtime"}, {NET_DECMODE_BALANCED, "Balanced"},
                              {NET_DECMODE_SMOOTH, "Smooth"}};
const TApiWord kVidEncs[] = {{NET_VIDENC_H264, "H264"}, {NET_VIDENC_H265, "H265"}, {NET_VIDENC_MPEG4, "MPEG4"},
                             {NET_VIDENC_MJPEG, "MJPEG"}, {NET_VIDENC_SVAC, "SVAC"}};
const TApiWord kDisModes[] = {{NET_DISMODE_STANDARD, "standard"}, {NET_DISMODE_BRIGHT, "bright"},
                              {NET_DISMODE_SOFT, "soft"},         {NET_DISMODE_FRESH, "fresh"},
                              {NET_DISMODE_CUSTOM, "custom"}};
const TApiWord kDecStates[] = {{NET_DECSTATE_NORMAL, "normal"}, {NET_DECSTATE_DEC_CAP_OVER, "dec_cap_over"},
                               {NET_DECSTATE_ZOOM_CAP_OVER, "zoom_cap_over"},
                               {NET_DECSTATE_STREAM_PRE_FAILED, "stream_pre_failed"}};

// The display-mode calls know these ports only (their Get paths spell VGA and BT1120 without a number).
const TDisModePort kDisModePorts[] = {
    {NET_OUTPUT_VGA, "VGA", "VGA", "1"},
    {NET_OUTPUT_HDMI1, "HDMI/1", "HDMI", "1"},
    {NET_OUTPUT_HDMI2, "HDMI/2", "HDMI", "2"},
    {NET_OUTPUT_BT1120, "BT1120", "BT1120", "1"},
};
// DisModeGetOp appends the port's Get suffix to this, so HDMI2 gives
// /nvrcgi/echo/Port/Param/Get/HDMI/2 and VGA ends in plain VGA.
const char kDisModeGetPrefix[] = "/nvrcgi/echo/Port/Param/Get/";

// A window's list of one entry: "num" 1 and the entry's "id".
TXmlNode *OneWindow(CApiReq &r, const char *pszList, const char *pszEntry, u16 wGridId)
{
    // The literal 1 must match the single entry made here; a second entry would need the list's
    // count changed with it.
    TXmlNode *ptEntry = r.Group(r.List(r.Root(), pszList, 1), pszEntry);
    r.Attr(ptEntry, "id", wGridId);
    return ptEntry;
}

// The four picture values, under the names the recorder gives them.
void ReadPicture(const TXmlNode *ptNode, const char *const apszNames[4], TNetDisModeParam *ptParam)
{
    // The order of apszNames is fixed as brightness, contrast, saturation, hue. The results are
    // ignored, so a value the answer lacks keeps what *ptParam held, which is why
    // ParseXmlGetDisMode clears the struct beforehand.
    XmlGetInt(ptNode, apszNames[0], &ptParam->nBrightness);
    XmlGetInt(ptNode, apszNames[1], &ptParam->nContrast);
    XmlGetInt(ptNode, apszNames[2], &ptParam->nSaturation);
    XmlGetInt(ptNode, apszNames[3], &ptParam->nHue);
}

// "Contast" is the spelling used on the wire, here and below. Correcting it would make the reads
// miss the node and would send a different name.
const char *const kPresetNames[4] = {"BrightDef", "ContastDef", "SaturationDef", "HueDef"};
// Shared by ParseXmlGetDisMode and BuildXmlSetDisMode, so reading and writing the custom picture
// stay on the same names and order.
const char *const kCustomNames[4] = {"Brightness", "Contast", "Saturation", "Hue"};

}  // namespace

const CApiWords kDecModeWords(kDecModes);
const CApiWords kVidEncWords(kVidEncs);
const CApiWords kDisModeWords(kDisModes);
const CApiWords kDecStateWords(kDecStates);

// The print-failure lines of the first two name the VGA path whatever the output.
const TApiOp kOpDigitalZoom = {"/nvrcgi/echo/Telezoom/", "TelezoomReq", MEMTYPE_1K,
                               "[BuildXml::rapidxml::print] /nvrcgi/echo/Telezoom/VGA/1\n"};
// The per-output paths end in a slash, being bases for the output's own part. The Port/Param/Set
// path has none, because BuildXmlSetDisMode names the port inside the body.
const TApiOp kOpGetDecMode = {"/nvrcgi/echo/DecMode/Get/", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetDecMode = {"/nvrcgi/echo/DecMode/Set/", "SetEchoDecModeReq", MEMTYPE_1K,
                              "[BuildXml::rapidxml::print] /nvrcgi/echo/DecMode/Set/VGA/1\n"};
const TApiOp kOpGetVideoStreamInfo = {"/nvrcgi/echo/GetVidDecStatInfo/", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetDisMode = {"/nvrcgi/echo/Port/Param/Set", "SetEchoPortParamReq", MEMTYPE_1K,
                              "[BuildXml::rapidxml::print] /nvrcgi/echo/Port/Param/Set\n"};
// The large memory type goes with an answer that lists a state for each window of a range.
const TApiOp kOpGetDecState = {"/nvrcgi/echo/MpuDecWin/Status/", "GetMpuDecWinStatusReq", MEMTYPE_40K,
                               "[BuildXml::rapidxml::print] /nvrcgi/echo/MpuDecWin/Status\n"};

// Returns a pointer into the static table, so it stays valid and is not to be freed; null means
// the display-mode calls do not support the output.
const TDisModePort *DisModePort(u32 eOutputType)
{
    for (const TDisModePort &t : kDisModePorts) {
        if (t.eOutputType == eOutputType) {
            return &t;
        }
    }
    return nullptr;
}

// ptOp keeps a pointer into *pstrPath and not a copy. The caller has to keep that string alive and
// unchanged for as long as it uses the op. On an unsupported output both are left untouched.
bool DisModeGetOp(u32 eOutputType, std::string *pstrPath, TApiOp *ptOp)
{
    const TDisModePort *ptPort = DisModePort(eOutputType);
    if (ptPort == nullptr) {
        return false;
    }
    *pstrPath = std::string(kDisModeGetPrefix) + ptPort->pszGetSuffix;
    *ptOp = {pstrPath->c_str(), nullptr, MEMTYPE_8K, nullptr};
    return true;
}

int BuildXmlDigitalZoom(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetDigitalZoom *ptZoom)
{
    if (ptZoom == nullptr) {
        return 0;
    }
    const TNetDigitalZoom t = *ptZoom;
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptEntry = OneWindow(r, "WindowList", "TelezoomParam", t.wGridId);
        // With Telezoom 0 the rectangle is left out, so switching zoom off ignores whatever nX,
        // nY, nWidth and nHeight hold.
        r.Flag(ptEntry, "Telezoom", t.bTelezoom);
        if (t.bTelezoom != 0) {
            r.Int(ptEntry, "X", t.nX);
            r.Int(ptEntry, "Y", t.nY);
            r.Int(ptEntry, "Width", t.nWidth);
            r.Int(ptEntry, "Height", t.nHeight);
        }
        return true;
    });
}

int ParseXmlGetDecMode(char *pszAnswer, TNetDecMode *ptMode)
{
    return ptMode != nullptr && ApiParse(pszAnswer, "GetEchoDecModeResp", [&](const TXmlNode *ptRoot) {
               // Only eDecMode is filled in; wGridId stays as the caller set it, and a mode
               // outside the table makes the whole parse fail.
               return ApiGetWord(ptRoot, "DecMode", kDecModeWords, &ptMode->eDecMode);
           });
}

int BuildXmlSetDecMode(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetDecMode *ptMode)
{
    // The word is looked up before ApiBuild, so a null ptMode and a mode outside the table both
    // end in 0 without a request being started.
    const char *pszWord = ptMode != nullptr ? kDecModeWords.Word(ptMode->eDecMode) : nullptr;
    if (pszWord == nullptr) {
        return 0;
    }
    const u16 wGridId = ptMode->wGridId;
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptList = r.List(r.Root(), "DecModeList", 1);
        // The id sits on the DecMode text node itself, whereas OneWindow puts it on a group that
        // holds further nodes.
        r.Attr(r.Raw(ptList, "DecMode", pszWord), "id", wGridId);
        return true;
    });
}

int ParseXmlGetVideoStreamInfo(char *pszAnswer, TNetVideoStreamInfo *ptInfo)
{
    return ptInfo != nullptr && ApiParse(pszAnswer, "GetVidDecStatInfoResp", [&](const TXmlNode *ptRoot) {
               // Frame rate and bit rate are optional, but the encoding and resolution below are
               // required. Nothing is cleared first, so a missing rate keeps the caller's value.
               XmlGetInt(ptRoot, "FrameRate", &ptInfo->nFrameRate);
               XmlGetInt(ptRoot, "BitRate", &ptInfo->nBitRate);
               if (!ApiGetWord(ptRoot, "EncType", kVidEncWords, &ptInfo->eVidEncType)) {
                   return false;
               }
               const TXmlNode *ptRes = ApiChild(ptRoot, "Resolution");
               if (ptRes == nullptr) {
                   return false;
               }
               const char *pszRes = ptRes->value();
               // Works because atoi stops at the first character that is not a digit: "1920*1080"
               // gives 1920 here, and the text after the star gives 1080 below. The separator has
               // to be '*'; "1920x1080" stores the width and then fails.
               ptInfo->wWidth = static_cast<u16>(atoi(pszRes));
               const char *pszStar = strchr(pszRes, '*');
               if (pszStar == nullptr) {
                   return false;
               }
               ptInfo->wHeight = static_cast<u16>(atoi(pszStar + 1));
               return true;
           });
}

int ParseXmlGetDisMode(char *pszAnswer, TNetDisMode *ptMode)
{
    if (ptMode == nullptr) {
        return 0;
    }
    // Clearing matters for modes the answer does not list: their slots read as zeros instead of
    // keeping values from an earlier port.
    memset(ptMode, 0, sizeof(*ptMode));
    return ApiParse(pszAnswer, "GetEchoPortParamResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptPort = ApiChild(ApiChild(ptRoot, "PortParamList"), "PortParam");
        const TXmlNode *ptCap = ApiChild(ApiChild(ptPort, "DisModeTypeCapList"), "DisModeType");
        // At least one capability entry is required, even though its type may turn out to be one
        // that is skipped.
        if (ptCap == nullptr) {
            return false;
        }
        for (; ptCap != nullptr; ptCap = ApiNextSibling(ptCap)) {
            const char *pszType = ApiAttr(ptCap, "type");
            u32 dwMode = NET_DISMODE_CUSTOM;
            // A missing type attribute fails the whole answer, while an unknown word just skips
            // its entry, so a mode added by the recorder does not break the read.
            if (pszType == nullptr) {
                return false;
            }
            // The custom mode has no defaults: only the presets are listed here.
            if (!kDisModeWords.Code(pszType, &dwMode) || dwMode == NET_DISMODE_CUSTOM) {
                continue;
            }
            // Slots are indexed by mode, not by position in the answer, so "soft" listed before
            // "bright" still lands in its own slot. The enum values therefore double as array
            // indexes and must stay within atDisModeParam.
            TNetDisModeParam &t = ptMode->atDisModeParam[dwMode];
            // A mode listed twice ends up with the last entry's values alone, with none mixed in
            // from the first.
            memset(&t, 0, sizeof(t));
            t.eDisModeType = dwMode;
            ReadPicture(ptCap, kPresetNames, &t);
        }
        if (!ApiGetWord(ptPort, "DisModeType", kDisModeWords, &ptMode->eDisModeType)) {
            return false;
        }
        // The custom values stand directly under PortParam, not in the capability list. They are
        // read only when custom is the current mode; otherwise the custom slot stays zero, and its
        // eDisModeType with it.
        if (ptMode->eDisModeType == NET_DISMODE_CUSTOM) {
            TNetDisModeParam &t = ptMode->atDisModeParam[NET_DISMODE_CUSTOM];
            t.eDisModeType = NET_DISMODE_CUSTOM;
            ReadPicture(ptPort, kCustomNames, &t);
        }
        return true;
    });
}

int BuildXmlSetDisMode(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 eOutputType, const TNetDisModeParam *ptParam)
{
    // The port is resolved first because its type and id go into the body; an output outside
    // kDisModePorts returns 0.
    const TDisModePort *ptPort = DisModePort(eOutputType);
    if (ptPort == nullptr || ptParam == nullptr) {
        return 0;
    }
    const TNetDisModeParam t = *ptParam;
    return ApiBuild(kOpSetDisMode, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptEntry = r.Group(r.List(r.Root(), "PortParamList", 1), "PortParam");
        r.AttrRaw(ptEntry, "porttype", ptPort->pszPortType);
        r.AttrRaw(ptEntry, "id", ptPort->pszPortId);
        r.Word(ptEntry, "DisModeType", kDisModeWords, t.eDisModeType);
        // A preset is sent by name alone, so changes to its four values in *ptParam are not
        // transmitted; only custom carries them.
        if (t.eDisModeType == NET_DISMODE_CUSTOM) {
            r.Int(ptEntry, kCustomNames[0], t.nBrightness);
            r.Int(ptEntry, kCustomNames[1], t.nContrast);
            r.Int(ptEntry, kCustomNames[2], t.nSaturation);
            r.Int(ptEntry, kCustomNames[3], t.nHue);
        }
        return true;
    });
}

int BuildXmlGetDecState(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetDecWinRange *ptRange)
{
    if (ptRange == nullptr) {
        return 0;
    }
    const TNetDecWinRange t = *ptRange;
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // The range goes out as given: start and end are not compared or limited here.
        r.U32(r.Root(), "WinIDStart", t.wWinIdStart);
        r.U32(r.Root(), "WinIDEnd", t.wWinIdEnd);
        return true;
    });
}

int ParseXmlGetDecState(char *pszAnswer, TNetDecStateList *ptList)
{
    if (ptList == nullptr) {
        return 0;
    }
    memset(ptList, 0, sizeof(*ptList));
    return ApiParse(pszAnswer, "GetMpuDecWinStatusResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptStates = ApiChild(ptRoot, "WindowDecStatusList");
        // The count is taken from the list's first attribute, whatever its name, so it depends on
        // the attribute order in the answer.
        const char *pszNum = ApiFirstAttr(ptStates);
        if (pszNum == nullptr) {
            return false;
        }
        // A negative count is kept as the recorder sent it; it reads no entry.
        const long nNum = strtol(pszNum, nullptr, 10);
        // The limit keeps the callback's index inside aeDecState, and the lower clamp matters
        // where long has 64 bits: -3000000000 becomes INT32_MIN rather than wrapping to a positive
        // count. Text without digits gives 0.
        ptList->nNum = static_cast<s32>(nNum >= NET_MAX_DEC_STATE_NUM ? NET_MAX_DEC_STATE_NUM : (nNum < INT32_MIN ? INT32_MIN : nNum));
        // The sign is tested before the cast; without that, a count of -1 would become 4294967295
        // entries.
        const u32 dwRead = ptList->nNum > 0 ? static_cast<u32>(ptList->nNum) : 0;
        return ApiReadEntries(ptStates, dwRead, [&](const TXmlNode *ptEntry, u32 i) {
            // An unknown Status word makes the callback fail for that entry. nNum was stored
            // beforehand, so after a failed parse it may be larger than the number of states
            // actually read.
            return ApiGetWord(ptEntry, "Status", kDecStateWords, &ptList->aeDecState[i]);
        });
    });
}
