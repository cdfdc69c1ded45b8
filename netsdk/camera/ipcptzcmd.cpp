// PTZ commands of a camera: one "ptzparam" request each, the device's status as the result.
#include <stdio.h>
#include <string.h>

#include <string>

#include "camera/ipchttp.h"
#include "camera/ipcop.h"
#include "camera/ipcptz.h"
#include "camera/ipctext.h"
#include "camera/ipcxml.h"
#include "core/memory/memmgr.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

namespace {

// Recording a pattern goes to this path, both its start and its stop; the other sync-scan events
// go to the general PTZ path.
const char kPatternStarePath[] = "//vxsapi//video//ptz//patterns//stare";

// What a command sends besides its keyword.
enum EPtzArgs {
    // The keyword alone is the whole command.
    PTZARGS_NONE,
    // Pan and tilt speed together, even for a move along one axis and for the stop.
    PTZARGS_SPEEDS,
    // One speed value shared by focus and zoom, their stops included.
    PTZARGS_ISP,
    // For keywords that serve both directions: "wiper_set" and "horizon_scan" tell start from stop
    // only by the mode "open" or "close".
    PTZARGS_MODE_OPEN,
    PTZARGS_MODE_CLOSE,
    // The preset and cruise kinds take the same nNumber field but send it under different element
    // names.
    PTZARGS_PRESET,
    PTZARGS_CRUISE,
    // A rectangle: width, height and position, each in full.
    PTZARGS_RECT,
    // A position cut to one byte per axis, unlike the rectangle's.
    PTZARGS_POINT,
    // Pan sends only "x" and tilt only "y", so the other axis is not mentioned to the camera.
    PTZARGS_PANPOS,
    PTZARGS_TILTPOS,
};

// Ties an SDK command code to the camera's keyword and to the kind of arguments AddPtzArgs has to
// write for it.
struct TPtzCommand {
    s32 eCmdType;
    const char *pszEvent;
    EPtzArgs eArgs;
};

// A new command normally needs just a row here; AddPtzArgs changes only if its arguments fit none
// of the existing kinds. The keywords are the camera's own words and must stay exactly as spelled,
// "panposion_set" included.
const TPtzCommand kPtzCommands[] = {
    {NET_PTZCMD_MOVE_UP, "moveup", PTZARGS_SPEEDS},
    {NET_PTZCMD_MOVE_DOWN, "movedown", PTZARGS_SPEEDS},
    {NET_PTZCMD_MOVE_LEFT, "moveleft", PTZARGS_SPEEDS},
    {NET_PTZCMD_MOVE_RIGHT, "moveright", PTZARGS_SPEEDS},
    {NET_PTZCMD_MOVE_LEFTUP, "move_leftup", PTZARGS_SPEEDS},
    {NET_PTZCMD_MOVE_LEFTDOWN, "move_leftdown", PTZARGS_SPEEDS},
    {NET_PTZCMD_MOVE_RIGHTUP, "move_rightup", PTZARGS_SPEEDS},
    {NET_PTZCMD_MOVE_RIGHTDOWN, "move_rightdown", PTZARGS_SPEEDS},
    {NET_PTZCMD_MOVE_STOP, "movestop", PTZARGS_SPEEDS},
    {NET_PTZCMD_RESET, "ptz_reset", PTZARGS_NONE},
    {NET_PTZCMD_FOCUS_FAR, "focusfar", PTZARGS_ISP},
    {NET_PTZCMD_FOCUS_NEAR, "focusnear", PTZARGS_ISP},
    {NET_PTZCMD_FOCUS_AUTO, "focusauto", PTZARGS_NONE},
    {NET_PTZCMD_FOCUS_STOP, "focusstop", PTZARGS_ISP},
    {NET_PTZCMD_IRIS_PLUS, "iris_plus", PTZARGS_NONE},
    {NET_PTZCMD_IRIS_MINUS, "iris_minus", PTZARGS_NONE},
    {NET_PTZCMD_IRIS_AUTO, "iris_auto", PTZARGS_NONE},
    {NET_PTZCMD_IRIS_STOP, "iris_stop", PTZARGS_NONE},
    {NET_PTZCMD_ZOOM_TELE, "zoomtele", PTZARGS_ISP},
    {NET_PTZCMD_ZOOM_WIDE, "zoomwide", PTZARGS_ISP},
    {NET_PTZCMD_ZOOM_STOP, "zoomstop", PTZARGS_ISP},
    {NET_PTZCMD_WIPER_OPEN, "wiper_set", PTZARGS_MODE_OPEN},
    {NET_PTZCMD_WIPER_CLOSE, "wiper_set", PTZARGS_MODE_CLOSE},
    {NET_PTZCMD_PRESET_LOAD, "preset_load", PTZARGS_PRESET},
    {NET_PTZCMD_PRESET_SAVE, "preset_set", PTZARGS_PRESET},
    {NET_PTZCMD_PRESET_DEL, "preset_remove", PTZARGS_PRESET},
    {NET_PTZCMD_PATHCRUISE_START, "path_cruise_start", PTZARGS_CRUISE},
    {NET_PTZCMD_PATHCRUISE_STOP, "path_cruise_end", PTZARGS_NONE},
    {NET_PTZCMD_ZOOM_PART, "zoompart", PTZARGS_RECT},
    {NET_PTZCMD_ZOOM_WHOLE, "zoomwhole", PTZARGS_RECT},
    {NET_PTZCMD_GOTO_POINT, "gotopoint", PTZARGS_POINT},
    {NET_PTZCMD_HORIZONSCAN_START, "horizon_scan", PTZARGS_MODE_OPEN},
    {NET_PTZCMD_HORIZONSCAN_STOP, "horizon_scan", PTZARGS_MODE_CLOSE},
    {NET_PTZCMD_PANPOSION_SET, "panposion_set", PTZARGS_PANPOS},
    {NET_PTZCMD_TILTPOSION_SET, "tiltposion_set", PTZARGS_TILTPOS},
};

// The sync-scan events and where each goes.
struct TPatternEvent {
    // Compared exactly, with case, against the caller's keyword.
    const char *pszEvent;
    const char *pszPath;
};

// Also the list of what is allowed: an event without a row is refused. kIpcPtzPath is defined
// further down, but the table stores only its address, which is fixed before the program runs, so
// the order does no harm.
const TPatternEvent kPatternEvents[] = {
    {"syncscan_rec", kPatternStarePath}, {"syncscan_stoprec", kPatternStarePath}, {"syncscan_delete", kIpcPtzPath},
    {"syncscan_preview", kIpcPtzPath},   {"syncscan_stoppreview", kIpcPtzPath},
};

// Keeps the low 16 bits: 65537 becomes 1 and -1 becomes 65535.
u32 Low16(s32 n)
{
    return static_cast<u32>(n) & 0xFFFF;
}

// The camera counts presets and cruise paths from 1.
u32 CameraNumber(s32 nNumber)
{
    // SDK number 0 goes out as 1 and 9 as 10. The addition is done unsigned because adding 1 to
    // the largest s32 would be undefined; the mask then keeps the result within 16 bits.
    return (static_cast<u32>(nNumber) + 1u) & 0xFFFF;
}

// Writes the arguments the command's kind calls for and nothing for PTZARGS_NONE. The keyword
// itself is added by the caller.
void AddPtzArgs(TXmlDoc *ptDoc, TXmlNode *ptParam, const TNetPtzCmd &tCmd, EPtzArgs eArgs)
{
    switch (eArgs) {
    case PTZARGS_SPEEDS:
        Build_XmlNodeU32(ptDoc, ptParam, "panspeed", Low16(tCmd.nPanSpeed));
        Build_XmlNodeU32(ptDoc, ptParam, "tilspeed", Low16(tCmd.nTilSpeed));
        break;
    case PTZARGS_ISP:
        Build_XmlNodeU32(ptDoc, ptParam, "ispspeed", Low16(tCmd.nIspSpeed));
        break;
    case PTZARGS_MODE_OPEN:
    case PTZARGS_MODE_CLOSE:
        // Both modes share this branch, so the kind is looked at again to pick the word.
        Build_XmlNodeStr(ptDoc, ptParam, "mode", eArgs == PTZARGS_MODE_OPEN ? "open" : "close");
        break;
    case PTZARGS_PRESET:
        Build_XmlNodeU32(ptDoc, ptParam, "preset", CameraNumber(tCmd.nNumber));
        break;
    case PTZARGS_CRUISE:
        Build_XmlNodeU32(ptDoc, ptParam, "cruisepath", CameraNumber(tCmd.nNumber));
        break;
    case PTZARGS_RECT:
        // The four values go out unmasked as unsigned numbers, so they are meant to be zero or
        // above.
        Build_XmlNodeU32(ptDoc, ptParam, "zoomwidth", static_cast<u32>(tCmd.nWidth));
        Build_XmlNodeU32(ptDoc, ptParam, "zoomheight", static_cast<u32>(tCmd.nHeight));
        Build_XmlNodeU32(ptDoc, ptParam, "x", static_cast<u32>(tCmd.nX));
        Build_XmlNodeU32(ptDoc, ptParam, "y", static_cast<u32>(tCmd.nY));
        break;
    case PTZARGS_POINT:
        // Only the low byte of each coordinate is sent: 200 stays 200, but 300 arrives as 44.
        Build_XmlNodeU32(ptDoc, ptParam, "x", static_cast<u32>(tCmd.nX) & 0xFF);
        Build_XmlNodeU32(ptDoc, ptParam, "y", static_cast<u32>(tCmd.nY) & 0xFF);
        break;
    case PTZARGS_PANPOS:
        Build_XmlNodeU32(ptDoc, ptParam, "x", static_cast<u32>(tCmd.nX));
        break;
    case PTZARGS_TILTPOS:
        Build_XmlNodeU32(ptDoc, ptParam, "y", static_cast<u32>(tCmd.nY));
        break;
    case PTZARGS_NONE:
        break;
    }
}

// "x" or "y" with the scale of the value as its attribute.
void AddScaled(TXmlDoc *ptDoc, TXmlNode *ptParam, const char *pszName, s32 nValue, u8 byMultiple)
{
    TXmlNode *ptNode = Build_XmlNodeInt(ptDoc, ptParam, pszName, nValue);
    // Room enough for a u8, which needs at most three digits and the terminator.
    char achScale[8];
    snprintf(achScale, sizeof(achScale), "%d", byMultiple);
    // The text is copied into the document because achScale is gone when this function returns,
    // while the document is written out later.
    ptNode->append_attribute(ptDoc->allocate_attribute("mutiple", ptDoc->allocate_string(achScale)));
}

// The position and zoom go along only with "merlon_set_ptzangle"; another keyword is sent on its
// own, not refused.
BOOL Build_SetMerlonPTZAngle(const _TNetPtzMerlonPtzAngle &tAngle, char *pszBuf, int nBufLen, const char *pszAuthInfo)
{
    const std::string strEvent = IpcFieldText(tAngle.achPtzEvent);
    return IpcBuildPtzEvent(pszBuf, nBufLen, pszAuthInfo, kIpcPtzPath, [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
        Build_XmlNodeStr(ptDoc, ptParam, "ptzevent", strEvent.c_str());
        if (strEvent == "merlon_set_ptzangle") {
            // Signed values, so an angle below zero keeps its sign, unlike the coordinates in
            // AddPtzArgs.
            AddScaled(ptDoc, ptParam, "x", tAngle.nX, tAngle.byMultiple);
            AddScaled(ptDoc, ptParam, "y", tAngle.nY, tAngle.byMultiple);
            Build_XmlNodeInt(ptDoc, ptParam, "zoomratio", tAngle.nZoomRatio);
        }
        return true;
    });
}

// Built like the angle request, with the pan and tilt speeds added after the zoom ratio. Again
// just the one keyword brings the values along.
BOOL Build_SetMerlonPTMove(const _TNetPtzMerlonPtMove &tMove, char *pszBuf, int nBufLen, const char *pszAuthInfo)
{
    const std::string strEvent = IpcFieldText(tMove.achPtzEvent);
    return IpcBuildPtzEvent(pszBuf, nBufLen, pszAuthInfo, kIpcPtzPath, [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
        Build_XmlNodeStr(ptDoc, ptParam, "ptzevent", strEvent.c_str());
        if (strEvent == "merlon_set_ptmove") {
            AddScaled(ptDoc, ptParam, "x", tMove.nX, tMove.byMultiple);
            AddScaled(ptDoc, ptParam, "y", tMove.nY, tMove.byMultiple);
            Build_XmlNodeInt(ptDoc, ptParam, "zoomratio", tMove.nZoomRatio);
            // Cut to 16 bits, as the speeds of the plain move commands are.
            Build_XmlNodeU32(ptDoc, ptParam, "panspeed", tMove.dwPanSpeed & 0xFFFF);
            Build_XmlNodeU32(ptDoc, ptParam, "tilspeed", tMove.dwTilSpeed & 0xFFFF);
        }
        return true;
    });
}

// Null means the event is not a sync-scan event, which IPC_SetPtzPatternEvt turns into a refusal.
// The path returned is a constant and needs no freeing.
const char *PatternPath(const std::string &strEvent)
{
    for (const TPatternEvent &t : kPatternEvents) {
        if (strEvent == t.pszEvent) {
            return t.pszPath;
        }
    }
    return nullptr;
}

}  // namespace

const char kIpcPtzPath[] = "//vxsapi//video//ptz";

BOOL IpcBuildPtzEvent(char *pszBuf, int nBufLen, const char *pszAuthInfo, const char *pszPath,
                      const FIpcParamChildren &fnChildren)
{
    return IpcBuildCredentialRequest(pszBuf, nBufLen, pszAuthInfo, pszPath, "ptzparam", fnChildren);
}

// Looks the code up in the table and sends the keyword with its arguments as one request. The
// light commands are turned away first, before a request is built.
s32 IPC_SendPtzCmd(const TNetHandleInfo &tHandle, const TNetPtzCmd &tCmd)
{
    if (tCmd.eCmdType == NET_PTZCMD_LIGHT_OPEN || tCmd.eCmdType == NET_PTZCMD_LIGHT_CLOSE) {
        return ERR_NET_HANDLE_NOT_IPC;
    }
    // A code the camera does not know sends an empty keyword.
    const TPtzCommand tNone = {tCmd.eCmdType, "", PTZARGS_NONE};
    // Starts at the fallback and moves to a table row when one matches, so the pointer is never
    // null. tNone has to outlive the session call below, which reads through it.
    const TPtzCommand *ptCommand = &tNone;
    // No early exit: the last matching row would win, so each code should appear once.
    for (const TPtzCommand &t : kPtzCommands) {
        if (t.eCmdType == tCmd.eCmdType) {
            ptCommand = &t;
        }
    }
    const auto fnChildren = [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
        // The arguments come before "ptzevent" here, whereas the merlon and pattern requests put
        // the keyword first.
        AddPtzArgs(ptDoc, ptParam, tCmd, ptCommand->eArgs);
        Build_XmlNodeStr(ptDoc, ptParam, "ptzevent", ptCommand->pszEvent);
        return true;
    };
    return IpcSessionOp(tHandle, MEMTYPE_1K, nullptr, [&](char *pszBuf, int nBufLen) {
        return IpcBuildPtzEvent(pszBuf, nBufLen, tHandle.szAuthInfo, kIpcPtzPath, fnChildren) == TRUE;
    });
}

// Restores the PTZ unit's factory settings by a plain keyword event. It takes effect on the
// device, so call it only on purpose.
s32 IPC_SetPtzRefactory(const TNetHandleInfo &tHandle)
{
    const auto fnChildren = [](TXmlDoc *ptDoc, TXmlNode *ptParam) {
        // The builder reports failure if the keyword node could not be made, so no request goes
        // out without its keyword.
        return Build_XmlNodeStr(ptDoc, ptParam, "ptzevent", "restore_factory_settings") != nullptr;
    };
    return IpcSessionOp(tHandle, MEMTYPE_1K, "Build_HttpHeader failed\n", [&](char *pszBuf, int nBufLen) {
        return IpcBuildPtzEvent(pszBuf, nBufLen, tHandle.szAuthInfo, kIpcPtzPath, fnChildren) == TRUE;
    });
}

// The path alone carries the meaning: no parameter element and no values are sent.
s32 IPC_SetPtzAzimuthCfg(const TNetHandleInfo &tHandle)
{
    return IpcSessionOp(tHandle, MEMTYPE_1K, "Build_HttpHeader failed\n", [&](char *pszBuf, int nBufLen) {
        return IpcBuildCredentialRequest(pszBuf, nBufLen, tHandle.szAuthInfo, "//vxsapi//video//ptz//azimuth",
                                         nullptr) == TRUE;
    });
}

// Only triggers the check; the outcome is fetched separately with IPC_GetPtzDevCheckRlt.
s32 IPC_SetPtzDeviationCheck(const TNetHandleInfo &tHandle)
{
    return IpcSessionOp(tHandle, MEMTYPE_1K, nullptr, [&](char *pszBuf, int nBufLen) {
        return IpcBuildCredentialRequest(pszBuf, nBufLen, tHandle.szAuthInfo, "//vxsapi//video//ptzdeviationcheck",
                                         nullptr) == TRUE;
    });
}

// The keyword comes from the caller's record and is not checked here; Build_SetMerlonPTZAngle
// decides by it what is sent.
s32 IPC_SetPtzMerlonPTZAngle(const TNetHandleInfo &tHandle, const _TNetPtzMerlonPtzAngle &tAngle)
{
    return IpcSessionOp(tHandle, MEMTYPE_1K, "Build_SetMerlonPTZAngle failed\n", [&](char *pszBuf, int nBufLen) {
        return Build_SetMerlonPTZAngle(tAngle, pszBuf, nBufLen, tHandle.szAuthInfo) == TRUE;
    });
}

s32 IPC_SetPtzMerlonPTMove(const TNetHandleInfo &tHandle, const _TNetPtzMerlonPtMove &tMove)
{
    return IpcSessionOp(tHandle, MEMTYPE_1K, "Build_SetMerlonPTMove failed\n", [&](char *pszBuf, int nBufLen) {
        return Build_SetMerlonPTMove(tMove, pszBuf, nBufLen, tHandle.szAuthInfo) == TRUE;
    });
}

// The event name decides both whether anything is sent and to which path: "syncscan_rec" goes to
// the stare path, "syncscan_preview" to the general one.
s32 IPC_SetPtzPatternEvt(const TNetHandleInfo &tHandle, const _TNetPtzPatternEvt &tEvt)
{
    const std::string strEvent = IpcFieldText(tEvt.achPtzEvent);
    const char *pszPath = PatternPath(strEvent);
    // Tested before the session call, so a wrong keyword costs no exchange with the camera.
    if (pszPath == nullptr) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "Build_SetPtzPatternEvt failed\n");
        return ERR_NET_INVALID_PARAM;
    }
    return IpcSessionOp(tHandle, MEMTYPE_1K, "Build_SetPtzPatternEvt failed\n", [&](char *pszBuf, int nBufLen) {
        return IpcBuildPtzEvent(pszBuf, nBufLen, tHandle.szAuthInfo, pszPath, [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                   Build_XmlNodeStr(ptDoc, ptParam, "ptzevent", strEvent.c_str());
                   // The scan path goes out as given, without the shift by one that presets and
                   // cruise paths get.
                   Build_XmlNodeU32(ptDoc, ptParam, "scanpath", tEvt.byScanPath);
                   return true;
               }) == TRUE;
    });
}
