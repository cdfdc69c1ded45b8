// The exported engine task and big-data calls.
#include "api/analysis/algenginexml.h"
#include "api/frame/apicall.h"
#include "netsdkalgengine.h"
#include "netsdkerrno.h"

namespace {

// The engine calls write their begin and end lines at level 4.
CApiCall &Logged4(CApiCall &tCall)
{
    // Hands back the caller's own object by reference, not a copy, so the options that follow act
    // on the same call. That object must outlive the chain.
    return tCall.LogLevel(4).Logged();
}

// Shared by the two destroy calls, whose requests carry nothing but a task id and whose answers
// need no parsing.
int TaskCall(const char *pszCall, uint32_t dwHandle, const TApiOp &tOp, s32 nTaskId)
{
    // The call is a named local because Logged4 takes a non-const reference, which a temporary
    // cannot bind to.
    CApiCall tCall(pszCall, dwHandle);
    return Logged4(tCall).Set(tOp, [&](const char *pszAuth, char *pszBuf, int nLen) {
        // The builder gets the op as well, since one builder serves several task requests; it must
        // be the same op that Set is given.
        return BuildXmlAlgEngineTask(tOp, pszAuth, pszBuf, nLen, nTaskId);
    });
}

}  // namespace

int NET_GetAlgEngineList(uint32_t dwHandle, TNetAlgEngineList *ptList)
{
    CApiCall tCall("NET_GetAlgEngineList", dwHandle);
    // Logged4 returns the call itself, so Check and Get carry on with tCall.
    return Logged4(tCall)
        .Check(ptList != nullptr)
        .Get(kOpGetAlgEngineList, [&](char *pszAnswer) { return ParseXmlGetAlgEngineList(pszAnswer, ptList); });
}

// Starts a load task for dwSize and returns its id through pnTaskId. The upload and destroy calls
// take such an id as nTaskId, so the caller has to keep it.
int NET_CreateLoadAlgEngineTask(uint32_t dwHandle, uint32_t dwSize, int32_t *pnTaskId)
{
    CApiCall tCall("NET_CreateLoadAlgEngineTask", dwHandle);
    // Loading and unloading share ParseXmlAlgEngineTaskId and tell it apart by the response name.
    // The spelling "Creat" is part of that text, so tidying it would change what the parser is
    // given.
    return Logged4(tCall)
        .Check(pnTaskId != nullptr)
        .Get(
            kOpLoadAlgEngineCreate,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlLoadAlgEngineCreate(pszAuth, pszBuf, nLen, dwSize);
            },
            [&](char *pszAnswer) { return ParseXmlAlgEngineTaskId(pszAnswer, "LoadAlgEngineCreatResp", pnTaskId); });
}

int NET_UploadAlgEngine(uint32_t dwHandle, int32_t nTaskId, const char *pData, int32_t nDataLen)
{
    // The request's block is sized from the length, so a length that cannot size it is refused first.
    const TApiOp tOp = AlgEngineUploadOp(nDataLen);
    // The op was computed from nDataLen before Check runs, so AlgEngineUploadOp also sees lengths
    // that are about to be refused and must cope with them.
    CApiCall tCall("NET_UploadAlgEngine", dwHandle);
    // Both ends of the range are accepted: 0 and kAlgEngineMaxChunk pass, while -1 and
    // kAlgEngineMaxChunk + 1 fail. Larger data has to be split by the caller into several calls
    // with the same task id.
    return Logged4(tCall)
        .Check(nDataLen >= 0 && nDataLen <= kAlgEngineMaxChunk)
        .HeapBuffer()
        .Set(tOp, [&](const char *pszAuth, char *pszBuf, int nLen) {
            // tOp here is the local one sized for this piece, not a shared constant as in the
            // other calls.
            return BuildXmlUploadAlgEngine(tOp, pszAuth, pszBuf, nLen, nTaskId, pData, nDataLen);
        });
}

int NET_DestroyLoadAlgEngineTask(uint32_t dwHandle, int32_t nTaskId)
{
    return TaskCall("NET_DestroyLoadAlgEngineTask", dwHandle, kOpLoadAlgEngineDestroy, nTaskId);
}

int NET_CreateUnloadAlgEngineTask(uint32_t dwHandle, const char *pszName, int32_t *pnTaskId)
{
    CApiCall tCall("NET_CreateUnloadAlgEngineTask", dwHandle);
    // Both pointers are tested together: the name is needed to build the request, the id pointer
    // to take the answer.
    return Logged4(tCall)
        .Check(pszName != nullptr && pnTaskId != nullptr)
        .Get(
            kOpUnloadAlgEngineCreate,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlUnloadAlgEngineCreate(pszAuth, pszBuf, nLen, pszName);
            },
            [&](char *pszAnswer) { return ParseXmlAlgEngineTaskId(pszAnswer, "UnloadAlgEngineCreatResp", pnTaskId); });
}

int NET_GetUnloadAlgEngineProgress(uint32_t dwHandle, int32_t nTaskId, uint32_t *pbFinish)
{
    CApiCall tCall("NET_GetUnloadAlgEngineProgress", dwHandle);
    // TaskCall cannot serve here although the request is the same kind of task request, because it
    // ends in Set and this call must parse an answer into pbFinish.
    return Logged4(tCall)
        .Check(pbFinish != nullptr)
        .Get(
            kOpUnloadAlgEngineProgress,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlAlgEngineTask(kOpUnloadAlgEngineProgress, pszAuth, pszBuf, nLen, nTaskId);
            },
            [&](char *pszAnswer) { return ParseXmlUnloadAlgEngineProgress(pszAnswer, pbFinish); });
}

int NET_DestroyUnloadAlgEngineTask(uint32_t dwHandle, int32_t nTaskId)
{
    return TaskCall("NET_DestroyUnloadAlgEngineTask", dwHandle, kOpUnloadAlgEngineDestroy, nTaskId);
}

int NET_GetAisVAPDataCfg(uint32_t dwHandle, TNetAisVAPDataQuery tQuery, TNetAisVAPDataCfgList *ptList)
{
    // The two VAP data calls use a temporary CApiCall directly; they do not go through Logged4, so
    // they ask for no begin and end lines.
    return CApiCall("NET_GetAisVAPDataCfg", dwHandle)
        .Check(ptList != nullptr)
        .Get(
            kOpGetVAPDataCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetVAPDataCfg(pszAuth, pszBuf, nLen, tQuery);
            },
            [&](char *pszAnswer) { return ParseXmlGetVAPDataCfg(pszAnswer, ptList); });
}

int NET_SetAisVAPDataCfg(uint32_t dwHandle, TNetAisVAPDataCfg tCfg)
{
    // tCfg is already this call's own copy, and it is passed to the builder as an object rather
    // than by address as in many of the other calls.
    return CApiCall("NET_SetAisVAPDataCfg", dwHandle)
        .Set(kOpSetVAPDataCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetVAPDataCfg(pszAuth, pszBuf, nLen, tCfg);
        });
}
