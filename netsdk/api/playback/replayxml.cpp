// Requests and the create answer of playback on the recorder's monitor outputs.
#include "api/playback/replayxml.h"

#include "api/frame/apianswer.h"
#include "api/frame/apiwords.h"
#include "api/playback/pbxml.h"
#include "core/memory/memmgr.h"

// Builds the requests that play recordings on the recorder's own monitor outputs and reads the id
// out of the create answer. That id ties the calls together: create comes first, then start, stop
// and channel changes carry it in the body, while destroy carries it in the path. Operations with
// a fixed path are constants; those whose path depends on an output or a task are made per call as
// TReplayOp records, whose Op() supplies the finished operation. The window list is the common
// input, and each request takes from it only the fields it needs.
#define REPLAY_PATH "/nvrcgi/echo/ReplayStream/"

const TApiOp kOpReplayCreate = {REPLAY_PATH "CreateTask", "CreateTaskReq", MEMTYPE_1K,
                                "[BuildXml::rapidxml::print] " REPLAY_PATH "CreateTask\n"};
const TApiOp kOpReplayAddChn = {REPLAY_PATH "AddChn", "AddReplayChnReq", MEMTYPE_8K,
                                "[BuildXml::rapidxml::print] " REPLAY_PATH "AddChn\n"};
const TApiOp kOpReplayDelChn = {REPLAY_PATH "DelChn", "DelReplayChnReq", MEMTYPE_8K,
                                "[BuildXml::rapidxml::print] " REPLAY_PATH "DelChn\n"};

namespace {

// Each word contains a slash and so fills two path segments. The words are appended directly to
// the start and stop paths and must match the recorder's addresses.
const TApiWord kReplayOutput[] = {{NET_REPLAY_OUT_VGA1, "VGA/1"},
                                  {NET_REPLAY_OUT_HDMI1, "HDMI/1"},
                                  {NET_REPLAY_OUT_HDMI2, "HDMI/2"},
                                  {NET_REPLAY_OUT_CVBS1, "CVBS/1"}};
const CApiWords kReplayOutputWords(kReplayOutput);

// The path pointer stays null on purpose: a pointer into strPath taken here could dangle once the
// record is copied or moved. Op() sets it from the record's current string, so use Op() and not
// tOp directly.
TReplayOp MakeOp(const std::string &strPath, const char *pszRoot, u32 dwSize)
{
    TReplayOp t;
    t.strPath = strPath;
    t.tOp = {nullptr, pszRoot, dwSize, nullptr};
    return t;
}

// Guards the loops over atWnd. Builders test it before ApiBuild with &&, so an oversized list
// leaves the buffer untouched, and their result is 0 or 1 rather than ApiBuild's own value.
bool Fits(const TNetReplayWndList &tList) { return tList.nNum <= NET_MAX_REPLAY_WND_NUM; }

// The four times of a window, each only when given.
void AddTimes(CApiReq &r, TXmlNode *ptParent, const TNetReplayWndParam &t)
{
    const struct {
        const char *pszName;
        const char *pszText;
    } atTime[] = {{"StartTime", t.szStartTime},
                  {"EndTime", t.szEndTime},
                  {"ResStartTime", t.szResStartTime},
                  {"ResEndTime", t.szResEndTime}};
    for (const auto &tTime : atTime) {
        if (tTime.pszText[0] != '\0') {
            r.Raw(ptParent, tTime.pszName, tTime.pszText, sizeof(t.szStartTime));
        }
    }
}

}  // namespace

const char *ReplayOutputPath(u32 eOutputType) { return kReplayOutputWords.Word(eOutputType); }

// Output HDMI2 gives "/nvrcgi/echo/ReplayStream/Start/HDMI/2". The null test is needed because
// appending a null pointer to a std::string is undefined; an unknown output yields a path ending
// in "Start/", so check ReplayOutputPath first to reject it.
TReplayOp ReplayStartOp(u32 eOutputType)
{
    const char *pszOut = ReplayOutputPath(eOutputType);
    return MakeOp(std::string(REPLAY_PATH "Start/") + (pszOut != nullptr ? pszOut : ""), "StartReplayReq", MEMTYPE_8K);
}

TReplayOp ReplayStopOp(u32 eOutputType)
{
    const char *pszOut = ReplayOutputPath(eOutputType);
    return MakeOp(std::string(REPLAY_PATH "Stop/") + (pszOut != nullptr ? pszOut : ""), "StopReplayReq", MEMTYPE_8K);
}

// Task 12 gives a path ending in "DestoryTask/12". The id travels in the path alone, so there is
// no root element and no builder for this operation.
TReplayOp ReplayDestroyOp(s32 nTaskId)
{
    return MakeOp(REPLAY_PATH "DestoryTask/" + std::to_string(nTaskId), nullptr, MEMTYPE_1K);
}

// Names only the play type, with words shared with the ordinary playback tasks. Windows and
// channels follow in later requests under the id from ParseXmlReplayCreate.
int BuildXmlReplayCreate(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 ePBType)
{
    return ApiBuild(kOpReplayCreate, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Word(r.Root(), "PBType", kPbTypeWords, ePBType);
        return true;
    });
}

// tOp is meant to come from ReplayStartOp(...).Op(), and its TReplayOp has to outlive this call
// because the path points into it. Each window is sent with its id, its channel, and whichever
// times and Uri are filled.
int BuildXmlReplayStart(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                        const TNetReplayWndList &tList)
{
    return Fits(tList) && ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Int(r.Root(), "TaskID", nTaskId);
               TXmlNode *ptList = r.List(r.Root(), "WindowDecParamList", tList.nNum);
               for (s32 i = 0; i < tList.nNum; i++) {
                   const TNetReplayWndParam &t = tList.atWnd[i];
                   TXmlNode *ptWnd = r.Group(ptList, "WindowDecParam");
                   r.Attr(ptWnd, "id", t.nWndId);
                   r.Int(ptWnd, "NvrChnID", t.nChnId);
                   AddTimes(r, ptWnd, t);
                   if (t.szUri[0] != '\0') {
                       r.Raw(ptWnd, "Uri", t.szUri, sizeof(t.szUri));
                   }
               }
               return true;
           });
}

int BuildXmlReplayStop(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                       const TNetReplayWndList &tList)
{
    return Fits(tList) && ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Int(r.Root(), "TaskID", nTaskId);
               // The list is named for window ids, but its entries reuse the WindowDecParam
               // element of the start request, reduced to window id and channel.
               TXmlNode *ptList = r.List(r.Root(), "WindowIDList", tList.nNum);
               for (s32 i = 0; i < tList.nNum; i++) {
                   TXmlNode *ptWnd = r.Group(ptList, "WindowDecParam");
                   r.Attr(ptWnd, "id", tList.atWnd[i].nWndId);
                   r.Int(ptWnd, "NvrChnID", tList.atWnd[i].nChnId);
               }
               return true;
           });
}

int BuildXmlReplayAddChn(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                         const TNetReplayWndList &tList)
{
    return Fits(tList) && ApiBuild(kOpReplayAddChn, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Int(r.Root(), "TaskID", nTaskId);
               TXmlNode *ptList = r.List(r.Root(), "ChnList", tList.nNum);
               for (s32 i = 0; i < tList.nNum; i++) {
                   TXmlNode *ptChn = r.Group(ptList, "Chn");
                   // Entries are keyed by channel here; the window id and Uri in the record are
                   // not sent, so filling them has no effect on this request.
                   r.Attr(ptChn, "chnid", tList.atWnd[i].nChnId);
                   AddTimes(r, ptChn, tList.atWnd[i]);
               }
               return true;
           });
}

// Only the channel ids are used, so the times in the list may stay empty.
int BuildXmlReplayDelChn(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                         const TNetReplayWndList &tList)
{
    return Fits(tList) && ApiBuild(kOpReplayDelChn, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.Int(r.Root(), "TaskID", nTaskId);
               TXmlNode *ptList = r.List(r.Root(), "ChnList", tList.nNum);
               for (s32 i = 0; i < tList.nNum; i++) {
                   r.Attr(r.Group(ptList, "Chn"), "chnid", tList.atWnd[i].nChnId);
               }
               return true;
           });
}

int ParseXmlReplayCreate(char *pszAnswer, s32 *pnTaskId)
{
    if (pnTaskId == nullptr) {
        return 0;
    }
    *pnTaskId = 0;
    // An answer with the right root but no TaskID still counts as parsed and leaves the id at 0,
    // so a caller needs to look at the id as well as the result.
    return ApiParse(pszAnswer, "CreateTaskResp", [&](const TXmlNode *ptRoot) {
        XmlGetInt(ptRoot, "TaskID", pnTaskId);
        return true;
    });
}
