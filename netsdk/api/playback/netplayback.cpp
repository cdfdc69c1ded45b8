// The exported playback task calls.
#include "api/frame/apicall.h"
#include "api/playback/pbaddrxml.h"
#include "api/playback/pbxml.h"
#include "camera/ipcplayback.h"
#include "netsdkerrno.h"
#include "netsdkplayback.h"

// Runs playback tasks on a device through one CApiCall chain per function. A chain may log and
// check its arguments, may give a camera's handle its own branch, and otherwise sends a recorder's
// request with Set, or with Get when an answer is to be parsed. Creating a task yields the id that
// the calls on that task take; the destroy call ends it. The lambdas capture by reference, so they
// use this call's own arguments. Checks stand ahead of the branches that write through the
// caller's pointers.
int NET_CreatePlaybackTaskEx(uint32_t dwHandle, uint32_t ePBType, uint32_t bMore, TNetPlaybackTaskParam tParam,
                             int32_t *pnTaskId, TNetPlaybackTaskInfo *ptInfo)
{
    // A record whose counts pass its arrays is refused unless its channels are not read at all.
    return CApiCall("NET_CreatePlaybackTaskEx", dwHandle)
        .Logged()
        .Check(pnTaskId != nullptr && ptInfo != nullptr && (bMore != 0 || PbTaskParamFits(tParam)))
        .Camera([&](const TNetHandleInfo &t) { return IPC_CreatePlaybackTaskEx(t, tParam, pnTaskId, ptInfo); })
        .Get(kOpPbCreate,
             [&](const char *pszAuth, char *pszBuf, int nLen) {
                 // ePBType and bMore shape the recorder's request alone; the camera branch above
                 // is given neither.
                 return BuildXmlPbCreate(pszAuth, pszBuf, nLen, ePBType, bMore, tParam);
             },
             [&](char *pszAnswer) { return ParseXmlPbChnInfo(pszAnswer, pnTaskId, ptInfo); });
}

// Unlike the create call, this one checks tParam's counts in every case, having no bMore to excuse
// them. It shares the create call's parser and passes null for the task id, which the caller
// already has. There is no camera branch.
int NET_AddPlaybackChnEx(uint32_t dwHandle, int32_t nTaskId, TNetPlaybackTaskParam tParam, TNetPlaybackTaskInfo *ptInfo)
{
    return CApiCall("NET_AddPlaybackChnEx", dwHandle)
        .Logged()
        .Check(ptInfo != nullptr && PbTaskParamFits(tParam))
        .Get(kOpPbAddChn,
             [&](const char *pszAuth, char *pszBuf, int nLen) {
                 return BuildXmlPbAddChn(pszAuth, pszBuf, nLen, nTaskId, tParam);
             },
             [&](char *pszAnswer) { return ParseXmlPbChnInfo(pszAnswer, nullptr, ptInfo); });
}

// Only the pointer is checked here. nChnNum goes to the builder as given, so the caller must make
// sure that pnChnId holds that many ids.
int NET_DelPlaybackChnEx(uint32_t dwHandle, int32_t nTaskId, const int32_t *pnChnId, int32_t nChnNum)
{
    return CApiCall("NET_DelPlaybackChnEx", dwHandle)
        .Logged()
        .Check(pnChnId != nullptr)
        .Set(kOpPbDelChn, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlPbDelChn(pszAuth, pszBuf, nLen, nTaskId, pnChnId, nChnNum);
        });
}

// For a camera the branch answers NET_OK and sends nothing, so success there does not mean that a
// stream was started by this call.
int NET_StartPlaybackEx(uint32_t dwHandle, int32_t nTaskId)
{
    // The recorder starts every channel of the task; its request names the first.
    return CApiCall("NET_StartPlaybackEx", dwHandle)
        .Logged()
        .Camera([](const TNetHandleInfo &) { return NET_OK; })
        .Set(kOpPbStart, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlPbTask(kOpPbStart, pszAuth, pszBuf, nLen, nTaskId, nullptr, "1");
        });
}

// Stops the one channel named by nChnId, where the start call covers the whole task. A camera's
// handle gets NET_OK without any request.
int NET_StopPlaybackEx(uint32_t dwHandle, int32_t nTaskId, int32_t nChnId)
{
    return CApiCall("NET_StopPlaybackEx", dwHandle)
        .Logged()
        .Camera([](const TNetHandleInfo &) { return NET_OK; })
        .Set(kOpPbStop, [&](const char *pszAuth, char *pszBuf, int nLen) {
            // BuildXmlPbTask takes the channel by pointer, so that null can stand for no channel,
            // as in the destroy call; the address of the argument is valid while the chain runs.
            return BuildXmlPbTask(kOpPbStop, pszAuth, pszBuf, nLen, nTaskId, &nChnId);
        });
}

// Unlike start and stop, this does real work for a camera too: the task made by
// IPC_CreatePlaybackTaskEx has to be ended by its counterpart.
int NET_DestroyPlaybackTaskEx(uint32_t dwHandle, int32_t nTaskId)
{
    return CApiCall("NET_DestroyPlaybackTaskEx", dwHandle)
        .Logged()
        .Camera([&](const TNetHandleInfo &t) { return IPC_DestroyPlaybackTaskEx(t, nTaskId); })
        .Set(kOpPbDestroy, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlPbTask(kOpPbDestroy, pszAuth, pszBuf, nLen, nTaskId, nullptr);
        });
}

// The control record is passed on unchecked to whichever side handles it, IPC_PlaybackVcrCtrl for
// a camera or the request builder for a recorder.
int NET_PlaybackVcrCtrl(uint32_t dwHandle, TNetPlaybackVcrCtrl tCtrl)
{
    return CApiCall("NET_PlaybackVcrCtrl", dwHandle)
        .Camera([&](const TNetHandleInfo &t) { return IPC_PlaybackVcrCtrl(t, tCtrl); })
        .Set(kOpPbVcrCtrl, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlPbVcrCtrl(pszAuth, pszBuf, nLen, tCtrl);
        });
}

// ptState is checked before the camera branch because both sides write through it. nChnId matters
// for a recorder only; the camera's query goes by the task id.
int NET_QueryPlaybackProgress(uint32_t dwHandle, int32_t nTaskId, int32_t nChnId, TNetPlaybackState *ptState)
{
    return CApiCall("NET_QueryPlaybackProgress", dwHandle)
        .Check(ptState != nullptr)
        .Camera([&](const TNetHandleInfo &t) { return IPC_QueryPlaybackProgress(t, nTaskId, ptState); })
        .Get(kOpPbQueryProg,
             [&](const char *pszAuth, char *pszBuf, int nLen) {
                 return BuildXmlPbTask(kOpPbQueryProg, pszAuth, pszBuf, nLen, nTaskId, &nChnId);
             },
             [&](char *pszAnswer) { return ParseXmlPbProgress(pszAnswer, ptState); });
}

// Neither checked nor given a camera branch: the task, the flag and the reference channel go into
// the request as they come.
int NET_SetPlaybackSyncProp(uint32_t dwHandle, int32_t nTaskId, uint32_t bSync, int32_t nRefChnId)
{
    return CApiCall("NET_SetPlaybackSyncProp", dwHandle).Set(kOpPbSetSync, [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlPbSetSync(pszAuth, pszBuf, nLen, nTaskId, bSync, nRefChnId);
    });
}

// A task id of 0 is accepted, while a negative one such as -1 is refused by the check. The other
// fields of tCycle are not looked at here.
int NET_StartEventCyclePlayback(uint32_t dwHandle, TNetEventCyclePlayback tCycle)
{
    return CApiCall("NET_StartEventCyclePlayback", dwHandle)
        .Check(tCycle.nTaskId >= 0)
        .Set(kOpPbStartAB, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlPbStartAB(pszAuth, pszBuf, nLen, tCycle);
        });
}

// Applies the same lower bound to the task id as the start call, but names a single channel and
// uses the common task builder.
int NET_StopEventCyclePlayback(uint32_t dwHandle, int32_t nTaskId, int32_t nChnId)
{
    return CApiCall("NET_StopEventCyclePlayback", dwHandle)
        .Check(nTaskId >= 0)
        .Set(kOpPbStopAB, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlPbTask(kOpPbStopAB, pszAuth, pszBuf, nLen, nTaskId, &nChnId);
        });
}

int NET_PlaybackForceKeyFrame(uint32_t dwHandle, int32_t nTaskId, int32_t nChnId)
{
    (void)nChnId;
    // The chain ends in Local(NET_OK) and not in Set or Get, so no request is built for a recorder
    // and the call simply succeeds. For a camera the key frame is asked for by task, which is why
    // nChnId goes unused.
    return CApiCall("NET_PlaybackForceKeyFrame", dwHandle)
        .LoggedAs(nullptr, "[NET_PlaybackForceKeyFrame] begin, dwHandle=%u\n", dwHandle)
        .Camera([&](const TNetHandleInfo &t) { return IPC_PlaybackForceKeyFrame(t, nTaskId); })
        .Local(NET_OK);
}

// The same ptUrl is filled by the camera branch or by the answer's parser, so its check has to
// come before both.
int NET_GetRtspPlaybackUrl(uint32_t dwHandle, TNetRtspPlaybackParam tParam, TNetRtspPlaybackUrl *ptUrl)
{
    // The address goes back as the recorder wrote it: the caller replaces its host before it plays it.
    return CApiCall("NET_GetRtspPlaybackUrl", dwHandle)
        .Check(ptUrl != nullptr)
        .Camera([&](const TNetHandleInfo &t) { return IPC_GetRtspPlaybackUrl(t, tParam, ptUrl); })
        .Get(kOpPbRtspUrl,
             [&](const char *pszAuth, char *pszBuf, int nLen) { return BuildXmlPbRtspUrl(pszAuth, pszBuf, nLen, tParam); },
             [&](char *pszAnswer) { return ParseXmlPbRtspUrl(pszAnswer, ptUrl); });
}

int NET_GetRecFileInfo(uint32_t dwHandle, const char *pszRecFullName, TNetRecFileInfo *ptInfo)
{
    // The order of the tests matters: the name's first character may be read only once the pointer
    // is known not to be null. An empty name is refused like a null one.
    return CApiCall("NET_GetRecFileInfo", dwHandle)
        .Check(pszRecFullName != nullptr && pszRecFullName[0] != '\0' && ptInfo != nullptr)
        .Get(kOpPbRecFileInfo,
             [&](const char *pszAuth, char *pszBuf, int nLen) {
                 return BuildXmlPbRecFileInfo(pszAuth, pszBuf, nLen, pszRecFullName);
             },
             [&](char *pszAnswer) { return ParseXmlPbRecFileInfo(pszAnswer, ptInfo); });
}
