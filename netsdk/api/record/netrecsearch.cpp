// The exported record searches: month map, search tasks and their pages, cut recordings.
#include "api/frame/apicall.h"
#include "api/record/recsearchxml.h"
#include "camera/ipcrecord.h"
#include "netsdkerrno.h"
#include "netsdkrecord.h"

// Searches recordings on a recorder by XML request or, where a Camera step is given that does the
// work, on a directly connected camera through the matching IPC function. A search runs as a task:
// creating it yields an id, pages are then fetched by that id, and the id is finally handed to the
// destroy call. The month map and the cut recordings are answered in one exchange without a task.
int NET_GetChnMonthRec(uint32_t dwHandle, TNetChnMonthRecCond tCond, TNetChnMonthRec *ptMonthRec)
{
    return CApiCall("NET_GetChnMonthRec", dwHandle)
        .Check(ptMonthRec != nullptr)
        .Camera([&](const TNetHandleInfo &t) { return IPC_GetChnMonthRec(t, tCond, ptMonthRec); })
        .Get(kOpRecMonthMap,
             [&](const char *pszAuth, char *pszBuf, int nLen) {
                 return BuildXmlGetMonthMap(pszAuth, pszBuf, nLen, tCond);
             },
             [&](char *pszAnswer) { return ParseXmlGetMonthMap(pszAnswer, ptMonthRec); });
}

int NET_CreatQueryRecTask(uint32_t dwHandle, TNetQueryRecCond tCond, uint32_t *pdwTaskId)
{
    // A recorder without an event list does not know the collective words either: they go spelled out.
    bool bCollective = true;
    // The Prepare step has to run before the builder, because the builder reads bCollective by
    // reference.
    return CApiCall("NET_CreatQueryRecTask", dwHandle)
        .Check(pdwTaskId != nullptr)
        .Camera([&](const TNetHandleInfo &t) { return IPC_CreatQueryRecTask(t, tCond, pdwTaskId); })
        .Prepare([&](const TNetHandleInfo &) {
            // Both outputs are null because only the result counts: this is a full request of its
            // own on the same handle.
            const s32 nProbe = NET_GetRecEventType(dwHandle, nullptr, nullptr);
            // Three outcomes: NET_OK keeps the collective words, ERR_NET_NOT_FOUND turns them off
            // yet lets the search go on, and any other code is returned from Prepare as a failure.
            bCollective = nProbe == NET_OK;
            return nProbe == ERR_NET_NOT_FOUND ? NET_OK : nProbe;
        })
        .GrowBuffer()
        .Get(kOpRecCreateTask,
             [&](const char *pszAuth, char *pszBuf, int nLen) {
                 return BuildXmlRecCreateTask(pszAuth, pszBuf, nLen, tCond, bCollective);
             },
             [&](char *pszAnswer) { return ParseXmlRecCreateTask(pszAnswer, pdwTaskId); });
}

// Fetches one page of a task's results; dwBegin and dwNeedNum choose the part and are passed on
// without a range check.
int NET_GetRecTaskResult(uint32_t dwHandle, uint32_t dwTaskId, uint32_t dwBegin, uint32_t dwNeedNum,
                         TNetChnRecList *ptChnRecList)
{
    return CApiCall("NET_GetRecTaskResult", dwHandle)
        .Check(ptChnRecList != nullptr)
        .Camera([&](const TNetHandleInfo &t) {
            // The camera function takes signed numbers, while the recorder request below keeps
            // them unsigned.
            return IPC_GetRecTaskResult(t, dwTaskId, static_cast<s32>(dwBegin), static_cast<s32>(dwNeedNum),
                                        ptChnRecList);
        })
        .HeapBuffer()
        .Get(kOpRecTaskPage,
             [&](const char *pszAuth, char *pszBuf, int nLen) {
                 return BuildXmlRecTaskPage(pszAuth, pszBuf, nLen, dwTaskId, dwBegin, dwNeedNum);
             },
             [&](char *pszAnswer) { return ParseXmlRecTaskPage(pszAnswer, ptChnRecList); });
}

int NET_DestroyQueryRecTask(uint32_t dwHandle, uint32_t dwTaskId)
{
    // No camera path: a camera session gets the recorder request too.
    return CApiCall("NET_DestroyQueryRecTask", dwHandle).Set(kOpRecDestroyTask, [&](const char *pszAuth, char *pszBuf, int nLen) {
        // Only the id is sent, and the answer brings nothing back to the caller, so Set is enough.
        return BuildXmlRecDestroyTask(pszAuth, pszBuf, nLen, dwTaskId);
    });
}

// For a camera the call returns NET_OK without writing to ptCutRecList, so the list keeps what the
// caller put there.
int NET_QueryCutRecResult(uint32_t dwHandle, TNetQueryCutRecCond tCond, TNetCutRecList *ptCutRecList)
{
    // Cameras have no analysis unit: nothing to find, nothing asked.
    return CApiCall("NET_QueryCutRecResult", dwHandle)
        .Check(ptCutRecList != nullptr)
        .Camera([](const TNetHandleInfo &) { return NET_OK; })
        .HeapBuffer()
        .Get(kOpRecCutQuery,
             [&](const char *pszAuth, char *pszBuf, int nLen) {
                 return BuildXmlCutRecQuery(pszAuth, pszBuf, nLen, tCond);
             },
             [&](char *pszAnswer) { return ParseXmlCutRecQuery(pszAnswer, ptCutRecList); });
}
