// PTZ commands: one table row per command code, its word and the fields it sends.
#include "api/live/livexml.h"
#include "core/memory/memmgr.h"

namespace {

// The groups of fields a command sends after its word, in wire order.
enum EPtzArgs {
    // The command's word says everything, so the request ends after NvrChnID and CmdType.
    PTZ_NONE,
    PTZ_TILT,    // TilSpeed
    PTZ_PAN,     // PanSpeed
    PTZ_PANTILT, // PanSpeed, TilSpeed
    PTZ_ISP,     // IspSpeed
    // One member, nNumber, serves presets, path cruises and the zoom ratio alike; the command word
    // tells the recorder which is meant.
    PTZ_NUMBER,  // Number
    PTZ_AREA,    // XPos, YPos, Wide, Height, and the view's size when both are given
    PTZ_XPOS,
    PTZ_YPOS,
};

// Binds a command code to its wire word and to the group of fields AddArgs appends. A new command
// that sends one of the existing groups needs a row here and no other code.
struct TPtzRow {
    s32 eCmdType;
    const char *pszWord;
    EPtzArgs eArgs;
};

// "panposion_set" and "tiltposion_set" are the recorder's own spellings.
const TPtzRow kPtzRows[] = {
    {NET_PTZCMD_MOVE_UP, "move_up", PTZ_TILT},
    {NET_PTZCMD_MOVE_DOWN, "move_down", PTZ_TILT},
    {NET_PTZCMD_MOVE_LEFT, "move_left", PTZ_PAN},
    {NET_PTZCMD_MOVE_RIGHT, "move_right", PTZ_PAN},
    {NET_PTZCMD_MOVE_LEFTUP, "move_leftup", PTZ_PANTILT},
    {NET_PTZCMD_MOVE_LEFTDOWN, "move_leftdown", PTZ_PANTILT},
    {NET_PTZCMD_MOVE_RIGHTUP, "move_rightup", PTZ_PANTILT},
    {NET_PTZCMD_MOVE_RIGHTDOWN, "move_rightdown", PTZ_PANTILT},
    {NET_PTZCMD_MOVE_STOP, "move_stop", PTZ_NONE},
    {NET_PTZCMD_RESET, "reset", PTZ_NONE},
    {NET_PTZCMD_FOCUS_FAR, "focus_far", PTZ_ISP},
    {NET_PTZCMD_FOCUS_NEAR, "focus_near", PTZ_ISP},
    {NET_PTZCMD_FOCUS_AUTO, "focus_auto", PTZ_NONE},
    {NET_PTZCMD_FOCUS_STOP, "focus_stop", PTZ_NONE},
    {NET_PTZCMD_IRIS_PLUS, "iris_plus", PTZ_NONE},
    {NET_PTZCMD_IRIS_MINUS, "iris_minus", PTZ_NONE},
    {NET_PTZCMD_IRIS_AUTO, "iris_auto", PTZ_NONE},
    {NET_PTZCMD_IRIS_STOP, "iris_stop", PTZ_NONE},
    {NET_PTZCMD_ZOOM_TELE, "zoom_tele", PTZ_ISP},
    {NET_PTZCMD_ZOOM_WIDE, "zoom_wide", PTZ_ISP},
    {NET_PTZCMD_ZOOM_STOP, "zoom_stop", PTZ_NONE},
    {NET_PTZCMD_LIGHT_OPEN, "light_open", PTZ_NONE},
    {NET_PTZCMD_LIGHT_CLOSE, "light_close", PTZ_NONE},
    {NET_PTZCMD_WIPER_OPEN, "wiper_open", PTZ_NONE},
    {NET_PTZCMD_WIPER_CLOSE, "wiper_close", PTZ_NONE},
    {NET_PTZCMD_PRESET_LOAD, "preset_load", PTZ_NUMBER},
    {NET_PTZCMD_PRESET_SAVE, "preset_save", PTZ_NUMBER},
    {NET_PTZCMD_PRESET_DEL, "preset_del", PTZ_NUMBER},
    {NET_PTZCMD_PATHCRUISE_START, "pathcruise_start", PTZ_NUMBER},
    {NET_PTZCMD_PATHCRUISE_STOP, "pathcruise_stop", PTZ_NUMBER},
    {NET_PTZCMD_ZOOM_PART, "zoom_part", PTZ_AREA},
    {NET_PTZCMD_ZOOM_WHOLE, "zoom_whole", PTZ_AREA},
    {NET_PTZCMD_GOTO_POINT, "goto_point", PTZ_AREA},
    {NET_PTZCMD_HORIZONSCAN_START, "horizonscan_start", PTZ_NONE},
    {NET_PTZCMD_HORIZONSCAN_STOP, "horizonscan_stop", PTZ_NONE},
    {NET_PTZCMD_PANPOSION_SET, "panposion_set", PTZ_XPOS},
    {NET_PTZCMD_TILTPOSION_SET, "tiltposion_set", PTZ_YPOS},
    {NET_PTZCMD_SET_ZOOMRATIO, "set_zoomratio", PTZ_NUMBER},
};

// Scans the table from the top and returns the first row with this code, or null when there is
// none. The pointer leads into the constant table, so it stays valid after the call.
const TPtzRow *FindRow(s32 eCmdType)
{
    for (const TPtzRow &t : kPtzRows) {
        if (t.eCmdType == eCmdType) {
            return &t;
        }
    }
    return nullptr;
}

// Appends the fields of one group directly under the root, so it has to run after CmdType is
// written to keep the wire order. Values go out as the record holds them, with no range check, and
// members outside the group are ignored.
void AddArgs(CApiReq &r, const TNetPtzCmd &t, EPtzArgs eArgs)
{
    TXmlNode *ptRoot = r.Root();
    // There is no default branch: a group added to EPtzArgs without a case here sends its command
    // word with no fields.
    switch (eArgs) {
    case PTZ_NONE:
        break;
    case PTZ_TILT:
        r.Int(ptRoot, "TilSpeed", t.nTilSpeed);
        break;
    case PTZ_PAN:
        r.Int(ptRoot, "PanSpeed", t.nPanSpeed);
        break;
    case PTZ_PANTILT:
        r.Int(ptRoot, "PanSpeed", t.nPanSpeed);
        r.Int(ptRoot, "TilSpeed", t.nTilSpeed);
        break;
    case PTZ_ISP:
        r.Int(ptRoot, "IspSpeed", t.nIspSpeed);
        break;
    case PTZ_NUMBER:
        // For example, NET_PTZCMD_PRESET_LOAD with nNumber 7 sends the word "preset_load" and then
        // Number 7.
        r.Int(ptRoot, "Number", t.nNumber);
        break;
    case PTZ_AREA:
        // The four area fields go out together whatever their values; only the view's size below
        // is conditional.
        r.Int(ptRoot, "XPos", t.nX);
        r.Int(ptRoot, "YPos", t.nY);
        r.Int(ptRoot, "Wide", t.nWidth);
        r.Int(ptRoot, "Height", t.nHeight);
        // Without the view's size the recorder takes the area as it stands.
        if (t.nWinWidth > 0 && t.nWinHeight > 0) {
            // Both sizes have to be above zero. A view of 1920 by 0 sends neither field, so the
            // recorder never gets half a size.
            r.Int(ptRoot, "WinWide", t.nWinWidth);
            r.Int(ptRoot, "WinHeight", t.nWinHeight);
        }
        break;
    case PTZ_XPOS:
        // Shares nX with the area commands but sends it alone; nY is not looked at.
        r.Int(ptRoot, "XPos", t.nX);
        break;
    case PTZ_YPOS:
        r.Int(ptRoot, "YPos", t.nY);
        break;
    }
}

}  // namespace

// The first two strings are the request path and the name of the request's root element, under
// which every field of the builder below is placed.
const TApiOp kOpSendPtzCmd = {"/nvrcgi/chnmange/Ptz", "PtzReq", MEMTYPE_1K,
                              "[BuildXml::rapidxml::print] /nvrcgi/chnmange/Ptz\n"};

// Returns 0 for a null command before anything is built; otherwise the result is ApiBuild's, which
// is also 0 when the buffer is too small for the message.
int BuildXmlSendPtzCmd(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPtzCmd *ptCmd)
{
    if (ptCmd == nullptr) {
        return 0;
    }
    // The whole record is copied first, so the lambda and AddArgs work on one local copy and not
    // on the caller's memory.
    const TNetPtzCmd tCmd = *ptCmd;
    return ApiBuild(kOpSendPtzCmd, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", tCmd.nChnId);
        // An unknown code still goes out, with the channel alone: the recorder's answer decides.
        const TPtzRow *ptRow = FindRow(tCmd.eCmdType);
        // The row supplies both the word and the field group, so the two cannot disagree.
        // NET_PTZCMD_MOVE_LEFTUP with nPanSpeed 5 and nTilSpeed 3 sends CmdType "move_leftup",
        // then PanSpeed 5, then TilSpeed 3.
        if (ptRow != nullptr) {
            r.Raw(r.Root(), "CmdType", ptRow->pszWord);
            AddArgs(r, tCmd, ptRow->eArgs);
        }
        return true;
    });
}
