// Requests and answers of the playback tasks.
#include "api/playback/pbxml.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "api/frame/apianswer.h"
#include "camera/ipctext.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"
#include "ulx/debuglog.h"

// Turns playback task calls into XML request text and reads the recorder's answers back into the
// SDK records. Each builder hands its operation constant and a lambda to ApiBuild; the lambda adds
// elements under the request root, and returning false from it gives up the request. Keyword
// tables translate between SDK values and protocol words in both directions. The task id read from
// a create answer by ParseXmlPbChnInfo is what the later add, delete, control and progress
// requests carry. Apart from constant tables the functions share no state, so results live only in
// the caller's buffers and records.
#define PB_PATH "/nvrcgi/record/PlayTask/"
// The pieces are joined by the preprocessor as adjacent string literals, so name has to be a
// literal, not a variable. PB_OP("Create", ...) gives the path "/nvrcgi/record/PlayTask/Create"
// and puts the same path into the log text.
#define PB_OP(name, root, size) {PB_PATH name, root, size, "[BuildXml::rapidxml::print] " PB_PATH name "\n"}

// Create and add can carry a full channel list with times, addresses and ports, hence the largest
// memory class here; requests with only a few fixed fields use the small ones. Enlarging a request
// means checking its class as well.
const TApiOp kOpPbCreate = PB_OP("Create", "PlayTaskCreateReq", MEMTYPE_40K);
const TApiOp kOpPbAddChn = PB_OP("AddChn", "PlayTaskAddChnReq", MEMTYPE_40K);
const TApiOp kOpPbDelChn = PB_OP("DelChn", "PlayTaskDelChnReq", MEMTYPE_4K);
const TApiOp kOpPbStart = PB_OP("Start", "PlayTaskStartReq", MEMTYPE_1K);
const TApiOp kOpPbStop = PB_OP("Stop", "PlayTaskStopReq", MEMTYPE_1K);
const TApiOp kOpPbDestroy = PB_OP("Destroy", "PlayTaskDestroyReq", MEMTYPE_1K);
const TApiOp kOpPbVcrCtrl = PB_OP("VcrCtrl", "PlayTaskVcrCtrlReq", MEMTYPE_8K);
const TApiOp kOpPbQueryProg = PB_OP("QueryProg", "PlayTaskQueryProgReq", MEMTYPE_8K);
const TApiOp kOpPbSetSync = PB_OP("SetSyncProp", "PlayTaskSetSyncPropReq", MEMTYPE_8K);
const TApiOp kOpPbStartAB = PB_OP("StartABPlay", "PlayTaskStartABPlayReq", MEMTYPE_1K);
const TApiOp kOpPbStopAB = PB_OP("StopABPlay", "PlayTaskStopABPlayReq", MEMTYPE_1K);

namespace {

// These words go out on the wire and must stay exactly as the recorder spells them. Replay on the
// monitor outputs shares this table through kPbTypeWords, so a change here affects both kinds of
// request.
const TApiWord kPbType[] = {
    {NET_PBTYPE_EVENT_INDEX, "event_index"},     {NET_PBTYPE_LABEL_INDEX, "label_index"},
    {NET_PBTYPE_LOCKED, "locked"},               {NET_PBTYPE_IMAGE_INDEX, "image_index"},
    {NET_PBTYPE_EXTERNAL_FILE, "external_file"}, {NET_PBTYPE_TIME_SCALE, "time_scale"},
    {NET_PBTYPE_BY_FILE, "by_file"},             {NET_PBTYPE_BY_TIME, "by_time"},
};
const TApiWord kPbCmd[] = {
    {NET_PBCTRL_NORMAL, "normal"},   {NET_PBCTRL_PAUSE, "pause"},     {NET_PBCTRL_RESUME, "resume"},
    {NET_PBCTRL_2XFAST, "2xfast"},   {NET_PBCTRL_4XFAST, "4xfast"},   {NET_PBCTRL_8XFAST, "8xfast"},
    {NET_PBCTRL_16XFAST, "16xfast"}, {NET_PBCTRL_32XFAST, "32xfast"}, {NET_PBCTRL_64XFAST, "64xfast"},
    {NET_PBCTRL_2XSLOW, "2xslow"},   {NET_PBCTRL_4XSLOW, "4xslow"},   {NET_PBCTRL_8XSLOW, "8xslow"},
    {NET_PBCTRL_16XSLOW, "16xslow"}, {NET_PBCTRL_FRAME, "frame"},     {NET_PBCTRL_DRAG, "drag"},
    {NET_PBCTRL_SKIPF, "skipf"},     {NET_PBCTRL_SKIPB, "skipb"},
};
// Used in the reading direction: ParseXmlPbProgress looks up the answer's word and stores the
// value beside it. The words do not always mirror the constant names; "allfail", for instance,
// becomes PLAYBACKSTATE_START_FAILED.
const TApiWord kPbState[] = {
    {PLAYBACKSTATE_PLAY, "play"},
    {PLAYBACKSTATE_OVER, "over"},
    {PLAYBACKSTATE_DISCON, "discon"},
    {PLAYBACKSTATE_NOTSTART, "notstart"},
    {PLAYBACKSTATE_PAUSE, "pause"},
    {PLAYBACKSTATE_SINGLE, "single"},
    {PLAYBACKSTATE_START_FAILED, "allfail"},
    {PLAYBACKSTATE_START_PARTIAL_FAILED, "partfail"},
    {PLAYBACKSTATE_CHN_NO_STREAM, "chn_no_stream"},
};
// Only two modes have a word here. BuildXmlPbVcrCtrl depends on the lookup yielding null for other
// modes and then sends "all", so adding a row changes what that mode sends.
const TApiWord kPbFrame[] = {{NET_PBFRAME_INTRA, "intra"}, {NET_PBFRAME_PREDICTED, "predicted"}};
const CApiWords kPbFrameWords(kPbFrame);

bool Filled(const char *pszField) { return pszField[0] != '\0'; }

// Writes one list of stream destinations, shared by video and audio, which differ only in element
// names and port array. The caller guarantees that ptPort holds at least nNum entries; with nNum 0
// the list element is made but gets no entries.
void AddStreams(CApiReq &r, TXmlNode *ptChn, const char *pszList, const char *pszEntry, s32 nNum,
                const TNetPlaybackDstPort *ptPort)
{
    TXmlNode *ptList = r.List(ptChn, pszList, nNum);
    for (s32 i = 0; i < nNum; i++) {
        TXmlNode *ptEntry = r.Group(ptList, pszEntry);
        r.U32(ptEntry, "DstRtpPort", ptPort[i].wDstRtpPort);
        r.U32(ptEntry, "DstRtcpPort", ptPort[i].wDstRtcpPort);
        r.U32(ptEntry, "Payload", ptPort[i].byPayload);
        // Constant, matching the fixed "rtp_over_udp" transport that AddChnList writes for the
        // channel.
        r.Raw(ptEntry, "Interleaved", "0");
    }
}

// The channel list of a create (bAdd false) or add request; false when an IPv6 destination has no text.
bool AddChnList(CApiReq &r, const TNetPlaybackTaskParam &tParam, bool bAdd)
{
    // The count is used as given, both for the list and for walking atChn. PbTaskParamFits is the
    // check that keeps this loop and the stream loops inside their arrays, and it has to be made
    // before a builder is called.
    TXmlNode *ptList = r.List(r.Root(), "ChnList", tParam.nChnNum);
    for (s32 i = 0; i < tParam.nChnNum; i++) {
        const TNetPlaybackChnParam &t = tParam.atChn[i];
        TXmlNode *ptChn = r.Group(ptList, "Chn");
        r.Attr(ptChn, "chnid", t.nChnId);
        r.Raw(ptChn, "StartTime", t.szStartTime, sizeof(t.szStartTime));
        // the add request names every time, empty or not
        const struct {
            const char *pszName;
            const char *pszText;
        } atTime[] = {{"EndTime", t.szEndTime}, {"ResStartTime", t.szResStartTime}, {"ResEndTime", t.szResEndTime}};
        for (const auto &tTime : atTime) {
            // A create leaves out an end or restricted time that is empty, while an add still
            // writes the element with empty text. StartTime is outside this rule and is written in
            // both cases.
            if (bAdd || Filled(tTime.pszText)) {
                r.Raw(ptChn, tTime.pszName, tTime.pszText, sizeof(t.szEndTime));
            }
        }
        if (!bAdd && t.bDstIpv6) {
            char achIp[64] = {0};
            // Without an address text the channel would have no destination, so the whole request
            // is abandoned, even if earlier channels were already added to the tree.
            if (Ipv6ToStr(t.abyDstIpv6, achIp) == nullptr) {
                DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[BuildXml] AF_INET6 inet_ntop_ex fail!\n");
                return false;
            }
            r.Raw(ptChn, "DstIP", achIp);
        } else {
            r.Raw(ptChn, "DstIP", Ipv4ToStr(t.dwDstIpv4).c_str());
        }
        r.Raw(ptChn, "TransType", "rtp_over_udp");
        AddStreams(r, ptChn, "VideoList", "Video", t.nVideoNum, t.atVideo);
        AddStreams(r, ptChn, "AudioList", "Audio", t.nAudioNum, t.atAudio);
    }
    return true;
}

bool ReadSrcPorts(const TXmlNode *ptChn, const char *pszList, s32 *pnNum, TNetPlaybackSrcPort *ptPort)
{
    const TXmlNode *ptList = ApiChild(ptChn, pszList);
    // A channel without this list is valid: its count stays 0 because ParseXmlPbChnInfo cleared
    // the record beforehand. Returning false here would make the entire answer unusable over, say,
    // a channel with no audio.
    if (ptList == nullptr) {
        return true;
    }
    return ApiReadList(
        ptList, NET_MAX_PLAYBACK_STREAM_NUM, pnNum,
        [&](const TXmlNode *ptEntry, u32 i) {
            XmlGetU16(ptEntry, "SrcRtpPort", &ptPort[i].wSrcRtpPort);
            XmlGetU16(ptEntry, "SrcRtcpPort", &ptPort[i].wSrcRtcpPort);
            return true;
        },
        false);
}

}  // namespace

// These three are declared extern in the header, so they stay outside the unnamed namespace
// although the tables they wrap are inside it.
const CApiWords kPbTypeWords(kPbType);
const CApiWords kPbCmdWords(kPbCmd);
const CApiWords kPbStateWords(kPbState);

// Checks upper limits only; a count equal to the array size still fits. The channel count is
// tested first because the loop indexes atChn with it, and streams of channels beyond nChnNum are
// not looked at.
bool PbTaskParamFits(const TNetPlaybackTaskParam &tParam)
{
    if (tParam.nChnNum > NET_MAX_PLAYBACK_CHN_NUM) {
        return false;
    }
    for (s32 i = 0; i < tParam.nChnNum; i++) {
        if (tParam.atChn[i].nVideoNum > NET_MAX_PLAYBACK_STREAM_NUM ||
            tParam.atChn[i].nAudioNum > NET_MAX_PLAYBACK_STREAM_NUM) {
            return false;
        }
    }
    return true;
}

int BuildXmlPbCreate(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 ePBType, u32 bMore,
                     const TNetPlaybackTaskParam &tParam)
{
    return ApiBuild(kOpPbCreate, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Word(r.Root(), "PBType", kPbTypeWords, ePBType);
        // In this form the request holds just the type and the "more" marker, and tParam is
        // ignored. The channels are left for add requests, which is why the create answer may come
        // without a channel list.
        if (bMore) {
            r.Raw(r.Root(), "AddChnPlayCondType", "more");
            return true;
        }
        return AddChnList(r, tParam, false);
    });
}

int BuildXmlPbAddChn(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                     const TNetPlaybackTaskParam &tParam)
{
    return ApiBuild(kOpPbAddChn, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "TaskID", nTaskId);
        return AddChnList(r, tParam, true);
    });
}

// Sends ids only, so pnChnId must point to at least nChnNum values; each becomes an empty Chn
// element with a chnid attribute.
int BuildXmlPbDelChn(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId, const s32 *pnChnId,
                     s32 nChnNum)
{
    return ApiBuild(kOpPbDelChn, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "TaskID", nTaskId);
        TXmlNode *ptList = r.List(r.Root(), "ChnList", nChnNum);
        for (s32 i = 0; i < nChnNum; i++) {
            r.Attr(r.Group(ptList, "Chn"), "chnid", pnChnId[i]);
        }
        return true;
    });
}

// Serves the operations that need no body beyond the ids, such as start, stop, destroy and
// progress; tOp supplies path and root element. If both channel arguments are set the text wins,
// and if both are null the request addresses the task as a whole.
int BuildXmlPbTask(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                   const s32 *pnChnId, const char *pszChnText)
{
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "TaskID", nTaskId);
        if (pszChnText != nullptr) {
            r.Raw(r.Root(), "NvrChnID", pszChnText);
        } else if (pnChnId != nullptr) {
            r.Int(r.Root(), "NvrChnID", *pnChnId);
        }
        return true;
    });
}

int BuildXmlPbVcrCtrl(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPlaybackVcrCtrl &tCtrl)
{
    return ApiBuild(kOpPbVcrCtrl, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "TaskID", tCtrl.nTaskId);
        r.Int(r.Root(), "NvrChnID", tCtrl.nChnId);
        r.Flag(r.Root(), "PlyReverse", tCtrl.bPlyReverse);
        TXmlNode *ptCmd = r.Group(r.Root(), "CtrlCmd");
        r.Word(ptCmd, "CmdType", kPbCmdWords, tCtrl.eCtrlCmd);
        // A seek time is sent whenever it is filled, whatever the command is, so a caller must
        // clear the field when no seek is meant. SkipTime, by contrast, is tied to the two skip
        // commands and ignored for others.
        if (Filled(tCtrl.szSeekTime)) {
            r.Raw(ptCmd, "SeekTime", tCtrl.szSeekTime, sizeof(tCtrl.szSeekTime));
        }
        if (tCtrl.eCtrlCmd == NET_PBCTRL_SKIPF || tCtrl.eCtrlCmd == NET_PBCTRL_SKIPB) {
            r.Int(ptCmd, "SkipTime", tCtrl.nSkipTime);
        }
        const char *pszFrame = kPbFrameWords.Word(tCtrl.eFrameMode);
        r.Raw(ptCmd, "FrameMode", pszFrame != nullptr ? pszFrame : "all");
        return true;
    });
}

int BuildXmlPbSetSync(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId, u32 bSync, s32 nRefChnId)
{
    return ApiBuild(kOpPbSetSync, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "TaskID", nTaskId);
        r.Flag(r.Root(), "Sync", bSync);
        r.Int(r.Root(), "RefChnID", nRefChnId);
        return true;
    });
}

int BuildXmlPbStartAB(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetEventCyclePlayback &tCycle)
{
    return ApiBuild(kOpPbStartAB, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "TaskID", tCycle.nTaskId);
        r.Int(r.Root(), "NvrChnID", tCycle.nChnId);
        r.Raw(r.Root(), "StartTime", tCycle.szStartTime, sizeof(tCycle.szStartTime));
        r.Raw(r.Root(), "EndTime", tCycle.szEndTime, sizeof(tCycle.szEndTime));
        r.Flag(r.Root(), "Mp4Play", tCycle.bMp4Play);
        return true;
    });
}

// pnTaskId does double duty: it receives the new task id and, by being null or not, selects which
// answer root is expected. A null ptInfo ends the call before anything is parsed, so the task id
// is not delivered either.
int ParseXmlPbChnInfo(char *pszAnswer, s32 *pnTaskId, TNetPlaybackTaskInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    memset(ptInfo, 0, sizeof(*ptInfo));
    const bool bCreate = pnTaskId != nullptr;
    return ApiParse(pszAnswer, bCreate ? "PlayTaskCreateResp" : "PlayTaskAddChnResp", [&](const TXmlNode *ptRoot) {
        if (bCreate) {
            XmlGetInt(ptRoot, "TaskID", pnTaskId);
        }
        const TXmlNode *ptList = ApiChild(ptRoot, "ChnList");
        if (ptList == nullptr) {
            // A create may legitimately answer with the task id alone, but an add answer without
            // its channel list is unusable.
            return bCreate;
        }
        // An empty list counts as success, and nChnNum keeps the 0 from the clearing above.
        if (ApiListCount(ptList) == 0) {
            return true;
        }
        return ApiReadList(
            ptList, NET_MAX_PLAYBACK_CHN_NUM, &ptInfo->nChnNum,
            [&](const TXmlNode *ptChn, u32 i) {
                TNetPlaybackChnInfo &t = ptInfo->atChn[i];
                // The id is taken from the first attribute whatever its name; a channel without
                // attributes gets id 0.
                const char *pszId = ApiFirstAttr(ptChn);
                t.nChnId = pszId != nullptr ? atoi(pszId) : 0;
                return ReadSrcPorts(ptChn, "VideoList", &t.nVideoNum, t.atVideo) &&
                       ReadSrcPorts(ptChn, "AudioList", &t.nAudioNum, t.atAudio);
            },
            false);
    });
}

// State and a complete system time are both required. When the time is malformed the result is 0,
// yet state, time text and RTP time may already be filled in, so the record must not be used
// without checking the result.
int ParseXmlPbProgress(char *pszAnswer, TNetPlaybackState *ptState)
{
    if (ptState == nullptr) {
        return 0;
    }
    memset(ptState, 0, sizeof(*ptState));
    return ApiParse(pszAnswer, "PlayTaskQueryProgResp", [&](const TXmlNode *ptRoot) {
        if (!ApiGetWord(ptRoot, "State", kPbStateWords, &ptState->ePlaybackState)) {
            return false;
        }
        ApiGetRawText(ptRoot, "Systime", ptState->szSysTime, sizeof(ptState->szSysTime));
        XmlGetInt(ptRoot, "RtpTime", &ptState->nRtpTime);
        const char *psz = ptState->szSysTime;
        // Each search starts behind the previous hit, so the separators must come in the order T,
        // colon, colon, dot. A null is passed down the chain, and testing pszDot alone therefore
        // covers the earlier pointers too.
        const char *pszT = strchr(psz, 'T');
        const char *pszMin = pszT != nullptr ? strchr(pszT, ':') : nullptr;
        const char *pszSec = pszMin != nullptr ? strchr(pszMin + 1, ':') : nullptr;
        const char *pszDot = pszSec != nullptr ? strchr(pszSec + 1, '.') : nullptr;
        if (pszDot == nullptr) {
            return false;
        }
        // Milliseconds since midnight; the date before the T does not count. For a time part of
        // 01:02:03.500 this is ((1 * 60 + 2) * 60 + 3) * 1000 + 500 = 3723500. atoi stops at the
        // next separator, so the text needs no cutting, and the cast to s64 makes the arithmetic
        // 64-bit.
        const s64 nMs = ((static_cast<s64>(atoi(pszT + 1)) * 60 + atoi(pszMin + 1)) * 60 + atoi(pszSec + 1)) * 1000 +
                        atoi(pszDot + 1);
        ptState->qwSysTimeMs = static_cast<u64>(nMs);
        return true;
    });
}
