// The exported record tags, tag searches and record locks. None has a camera path: a camera session gets the
// recorder request too.
#include "api/frame/apicall.h"
#include "api/record/rectagxml.h"
#include "netsdkerrno.h"
#include "netsdkrectag.h"

namespace {

// Turns the exported tag, tag search and lock calls into CApiCall requests: a Build callback
// writes the request, and for the Get calls a Parse callback fills the caller's output. A tag
// search spans several calls: the create call yields a task id, the result call pages through that
// task with a start index and a count, and the destroy call takes the same id. Lock, unlock and
// the query before locking share one section count check and one section builder.
bool SectionsOk(const TNetRecSectionList &tList)
{
    // the record holds NET_MAX_LOCKREC_SEC_NUM sections: a larger count is refused rather than read past it
    return tList.nNum > 0 && tList.nNum <= NET_MAX_LOCKREC_SEC_NUM;
}

// Shared by lock and unlock, which differ only in call name and operation. tOp serves both as the
// request target and as the builder's argument, so the two cannot drift apart.
int SetSections(const char *pszName, u32 dwHandle, const TApiOp &tOp, const TNetRecSectionList &tList)
{
    return CApiCall(pszName, dwHandle).Check(SectionsOk(tList)).Set(tOp, [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlRecSections(tOp, pszAuth, pszBuf, nLen, tList);
    });
}

}  // namespace

int NET_RecTagOperate(uint32_t dwHandle, TNetRecTagOperate tOperate)
{
    return CApiCall("NET_RecTagOperate", dwHandle).Set(kOpRecTagOperate, [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlRecTagOperate(pszAuth, pszBuf, nLen, tOperate);
    });
}

int NET_QueryHistroyRecTag(uint32_t dwHandle, TNetRecentRecTagList *ptList)
{
    // Get receives a parser and no builder here, as the call has no input beyond the handle.
    return CApiCall("NET_QueryHistroyRecTag", dwHandle)
        .Check(ptList != nullptr)
        .Get(kOpRecTagRecent, [&](char *pszAnswer) { return ParseXmlRecTagRecent(pszAnswer, ptList); });
}

int NET_CreateQueryRecTagTask(uint32_t dwHandle, TNetQueryRecTagCond tCond, uint32_t *pdwTaskId)
{
    // The callbacks capture the parameters by reference, so they must run before this function
    // returns; storing them for later would leave them pointing at dead arguments.
    return CApiCall("NET_CreateQueryRecTagTask", dwHandle)
        .Check(pdwTaskId != nullptr)
        .Get(kOpRecTagCreateTask,
             [&](const char *pszAuth, char *pszBuf, int nLen) {
                 return BuildXmlRecTagCreateTask(pszAuth, pszBuf, nLen, tCond);
             },
             [&](char *pszAnswer) { return ParseXmlRecTagCreateTask(pszAnswer, pdwTaskId); });
}

int NET_GetQueryRecTagResult(uint32_t dwHandle, uint32_t dwTaskId, uint32_t dwBegIndex, uint32_t dwNeedNum,
                             TNetRecTagList *ptList)
{
    return CApiCall("NET_GetQueryRecTagResult", dwHandle)
        .Check(ptList != nullptr)
        .Get(kOpRecTagTaskPage,
             [&](const char *pszAuth, char *pszBuf, int nLen) {
                 return BuildXmlRecTagTaskPage(pszAuth, pszBuf, nLen, dwTaskId, dwBegIndex, dwNeedNum);
             },
             [&](char *pszAnswer) { return ParseXmlRecTagTaskPage(pszAnswer, ptList); });
}

int NET_DestroyQueryRecTagTask(uint32_t dwHandle, uint32_t dwTaskId)
{
    return CApiCall("NET_DestroyQueryRecTagTask", dwHandle)
        .Set(kOpRecTagDestroyTask, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlRecTagDestroyTask(pszAuth, pszBuf, nLen, dwTaskId);
        });
}

int NET_GetRecInfoBeforeLock(uint32_t dwHandle, TNetRecSectionList tSecList, TNetLockRecInfo *ptInfo)
{
    // Both conditions go into one Check, so a section count of 0 is treated like a null ptInfo.
    return CApiCall("NET_GetRecInfoBeforeLock", dwHandle)
        .Check(ptInfo != nullptr && SectionsOk(tSecList))
        .Get(kOpLockRecInfo,
             [&](const char *pszAuth, char *pszBuf, int nLen) {
                 return BuildXmlRecSections(kOpLockRecInfo, pszAuth, pszBuf, nLen, tSecList);
             },
             [&](char *pszAnswer) { return ParseXmlLockRecInfo(pszAnswer, ptInfo); });
}

int NET_LockRec(uint32_t dwHandle, TNetRecSectionList tSecList)
{
    return SetSections("NET_LockRec", dwHandle, kOpLockRec, tSecList);
}

int NET_UnLockRec(uint32_t dwHandle, TNetRecSectionList tSecList)
{
    return SetSections("NET_UnLockRec", dwHandle, kOpUnLockRec, tSecList);
}
