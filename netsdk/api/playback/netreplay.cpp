// The exported calls of playback on the recorder's monitor outputs. None has a camera path.
#include "api/frame/apicall.h"
#include "api/playback/replayxml.h"
#include "netsdkerrno.h"
#include "netsdkplayback.h"

// Controls playback tasks shown on the monitor outputs, with one CApiCall chain per function. The
// create call parses a task id out of its answer, and the other calls name the task by it. Adding
// and deleting channels use fixed operations; start, stop and destroy have paths that depend on an
// argument, so they first make a TReplayOp. Calls that take a window list refuse an empty one.
int NET_CreatePlaybackTask(uint32_t dwHandle, uint32_t ePBType, int32_t *pnTaskId)
{
    return CApiCall("NET_CreatePlaybackTask", dwHandle)
        .Check(pnTaskId != nullptr)
        .Get(kOpReplayCreate,
             [&](const char *pszAuth, char *pszBuf, int nLen) { return BuildXmlReplayCreate(pszAuth, pszBuf, nLen, ePBType); },
             [&](char *pszAnswer) { return ParseXmlReplayCreate(pszAnswer, pnTaskId); });
}

int NET_StartPlayback(uint32_t dwHandle, uint32_t eOutputType, int32_t nTaskId, TNetReplayWndList tList)
{
    // An output without a path part has no request to send.
    TReplayOp tOp = ReplayStartOp(eOutputType);
    // tOp is made before the check runs, but for an output without a path the check fails and the
    // operation goes unused.
    return CApiCall("NET_StartPlayback", dwHandle)
        .Check(tList.nNum > 0 && ReplayOutputPath(eOutputType) != nullptr)
        .Set(tOp.Op(), [&](const char *pszAuth, char *pszBuf, int nLen) {
            // The builder gets the same operation that Set sends, so the message and its path
            // cannot drift apart.
            return BuildXmlReplayStart(tOp.Op(), pszAuth, pszBuf, nLen, nTaskId, tList);
        });
}

int NET_StopPlayback(uint32_t dwHandle, uint32_t eOutputType, int32_t nTaskId, TNetReplayWndList tList)
{
    // The lambda refers to this local, so it must stay alive until Set returns. Stop has its own
    // path maker; the output type has to be the one meant by the task's start.
    TReplayOp tOp = ReplayStopOp(eOutputType);
    return CApiCall("NET_StopPlayback", dwHandle)
        .LoggedAs("[NET_StopPlayback] end, nRet=%d\n", "[NET_StopPlayback] begin\n")
        .Check(tList.nNum > 0 && ReplayOutputPath(eOutputType) != nullptr)
        .Set(tOp.Op(), [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlReplayStop(tOp.Op(), pszAuth, pszBuf, nLen, nTaskId, tList);
        });
}

// No output type is needed here, since the path is fixed and the task id goes into the message.
int NET_AddPlaybackChn(uint32_t dwHandle, int32_t nTaskId, TNetReplayWndList tList)
{
    return CApiCall("NET_AddPlaybackChn", dwHandle)
        .Check(tList.nNum > 0)
        .Set(kOpReplayAddChn, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlReplayAddChn(pszAuth, pszBuf, nLen, nTaskId, tList);
        });
}

// The windows to remove come in the same kind of list as for adding, and again at least one is
// required.
int NET_DelPlaybackChn(uint32_t dwHandle, int32_t nTaskId, TNetReplayWndList tList)
{
    return CApiCall("NET_DelPlaybackChn", dwHandle)
        .LoggedAs("[NET_DelPlaybackChn] end, nRet=%d\n", "[NET_DelPlaybackChn] begin\n")
        .Check(tList.nNum > 0)
        .Set(kOpReplayDelChn, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlReplayDelChn(pszAuth, pszBuf, nLen, nTaskId, tList);
        });
}

int NET_DestroyPlaybackTask(uint32_t dwHandle, int32_t nTaskId)
{
    // The task id travels in the path; the envelope carries the session's block alone.
    TReplayOp tOp = ReplayDestroyOp(nTaskId);
    return CApiCall("NET_DestroyPlaybackTask", dwHandle)
        .LoggedAs("[NET_DestroyPlaybackTask] end, nRet=%d\n", "[NET_DestroyPlaybackTask] begin\n")
        .Set(tOp.Op());
}
