// The exported calls of the library copy and batch-add tasks.
#include "api/analysis/ctrltaskxml.h"
#include "api/frame/apicall.h"
#include "netsdkctrltask.h"
#include "netsdkerrno.h"

namespace {

// Every task call logs only its end, at level 4.
CApiCall &TaskEndLogged(CApiCall &tCall, const char *pszEndFmt)
{
    // The chain works on the caller's object and hands back a reference, so tCall has to outlive
    // the statement that uses it. A temporary would not bind to the non-const parameter, which is
    // why the calls below that use this helper declare tCall first.
    return tCall.LogLevel(4).LoggedAs(pszEndFmt, nullptr);
}

}  // namespace

int NET_CtrlLibCopy(uint32_t dwHandle, TNetCtrlLibCopy tCopy)
{
    // A member list that does not fit its text is refused rather than sent cut.
    char achMembers[NET_MAX_COPY_MEMLIST_LEN + 1];
    // CtrlLibCopyMemList runs as the argument of Check, so its verdict is known before Set starts.
    // achMembers goes no further than that test: the builder is given tCopy, not the text. A
    // change to the list's format or limit therefore has to keep the test and BuildXmlCtrlLibCopy
    // in step.
    CApiCall tCall("NET_CtrlLibCopy", dwHandle);
    return TaskEndLogged(tCall, "[NET_CtrlLibCopy] end, nRet=%d\n")
        .Check(CtrlLibCopyMemList(&tCopy, achMembers))
        .Set(kOpCtrlLibCopy, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlCtrlLibCopy(pszAuth, pszBuf, nLen, &tCopy);
        });
}

int NET_GetCtrlLibCopyState(uint32_t dwHandle, uint32_t *pdwState)
{
    // This call bypasses TaskEndLogged and sets neither a log level nor an end text, and so do the
    // copy error and batch state and error queries below.
    return CApiCall("NET_GetCtrlLibCopyState", dwHandle)
        .Check(pdwState != nullptr)
        .Get(kOpCtrlLibCopyState, [&](char *pszAnswer) { return ParseXmlCtrlLibCopyState(pszAnswer, pdwState); });
}

int NET_GetCtrlLibCopyErrInfo(uint32_t dwHandle, TNetCtrlLibCopyErrInfo *ptErrInfo)
{
    // HeapBuffer has to be chosen before Get, because Get runs the request and returns the plain
    // result, which ends the chain.
    return CApiCall("NET_GetCtrlLibCopyErrInfo", dwHandle)
        .Check(ptErrInfo != nullptr)
        .HeapBuffer()
        .Get(kOpCtrlLibCopyErrInfo,
             [&](char *pszAnswer) { return ParseXmlCtrlLibCopyErrInfo(pszAnswer, ptErrInfo); });
}

int NET_DestroyCtrlLibCopyTask(uint32_t dwHandle)
{
    CApiCall tCall("NET_DestroyCtrlLibCopyTask", dwHandle);
    // Set is given the operation alone: the request carries no task number, so dwHandle is all
    // that tells whose copy task is meant.
    return TaskEndLogged(tCall, "[NET_DestroyCtrlLibCopyTask] end, nRet=%d\n").Set(kOpCtrlLibCopyDestroy);
}

int NET_GetBatchCtrlLibFreeMemNum(uint32_t dwHandle, uint32_t *pdwFreeNum)
{
    CApiCall tCall("NET_GetBatchCtrlLibFreeMemNum", dwHandle);
    return TaskEndLogged(tCall, "[NET_GetBatchCtrlLibFreeMemNum] end, nRet=%d\n")
        .Check(pdwFreeNum != nullptr)
        .Get(kOpBatchFreeMemNum, [&](char *pszAnswer) { return ParseXmlBatchFreeMemNum(pszAnswer, pdwFreeNum); });
}

int NET_GetBatchCtrlLibContinueTask(uint32_t dwHandle, TNetBatchCtrlLibPrepare *ptPrepare)
{
    // The answer fills the same record type that NET_BatchCtrlLibPrepare takes, so a caller can
    // hand the result straight back to it. NET_BatchCtrlLibPrepareEx takes a different type and
    // needs its own record.
    CApiCall tCall("NET_GetBatchCtrlLibContinueTask", dwHandle);
    return TaskEndLogged(tCall, "[NET_GetBatchCtrlLibContinueTask] end, nRet=%d\n")
        .Check(ptPrepare != nullptr)
        .Get(kOpBatchJudgContinue, [&](char *pszAnswer) { return ParseXmlBatchJudgContinue(pszAnswer, ptPrepare); });
}

int NET_BatchCtrlLibPrepare(uint32_t dwHandle, TNetBatchCtrlLibPrepare tPrepare)
{
    // tPrepare is this function's own copy. The lambda passes its address to the builder, which is
    // valid only while this call runs.
    CApiCall tCall("NET_BatchCtrlLibPrepare", dwHandle);
    return TaskEndLogged(tCall, "[NET_BatchCtrlLibPrepare] end, nRet=%d\n")
        .Set(kOpBatchPrepare, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlBatchPrepare(pszAuth, pszBuf, nLen, &tPrepare);
        });
}

int NET_BatchCtrlLibPrepareEx(uint32_t dwHandle, TNetBatchCtrlLibPrepareEx tPrepare)
{
    // The Ex form has its own operation and its own builder, unlike the export prepare pair, which
    // shares one. A field added to both records has to be handled in both builders.
    CApiCall tCall("NET_BatchCtrlLibPrepareEx", dwHandle);
    return TaskEndLogged(tCall, "[NET_BatchCtrlLibPrepareEx] end, nRet=%d\n")
        .Set(kOpBatchPrepareEx, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlBatchPrepareEx(pszAuth, pszBuf, nLen, &tPrepare);
        });
}

int NET_StartCtrlLibBatch(uint32_t dwHandle, TNetBatchCtrlLibStart tStart)
{
    CApiCall tCall("NET_StartCtrlLibBatch", dwHandle);
    return TaskEndLogged(tCall, "[NET_StartCtrlLibBatch] end, nRet=%d\n")
        .Set(kOpBatchStart, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlBatchStart(pszAuth, pszBuf, nLen, &tStart);
        });
}

int NET_GetCtrlLibBatchState(uint32_t dwHandle, TNetCtrlLibBatchState *ptState)
{
    return CApiCall("NET_GetCtrlLibBatchState", dwHandle)
        .Check(ptState != nullptr)
        .Get(kOpBatchState, [&](char *pszAnswer) { return ParseXmlBatchState(pszAnswer, ptState); });
}

int NET_GetCtrlLibBatchErrInfo(uint32_t dwHandle, uint32_t dwBeginIndex, uint32_t dwNeedNum,
                               TNetCtrlLibBatchErrInfo *ptErrInfo)
{
    // The begin index and the count go to the builder as given, and the parser is not told either
    // of them. A caller that reads the errors in parts has to remember which part it asked for.
    return CApiCall("NET_GetCtrlLibBatchErrInfo", dwHandle)
        .Check(ptErrInfo != nullptr)
        .Get(
            kOpBatchErrInfo,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlBatchErrInfo(pszAuth, pszBuf, nLen, dwBeginIndex, dwNeedNum);
            },
            [&](char *pszAnswer) { return ParseXmlBatchErrInfo(pszAnswer, ptErrInfo); });
}

int NET_CancelContinueCtrlLibBatchTask(uint32_t dwHandle)
{
    // This has its own operation, apart from the one NET_DestroyCtrlLibBatchTask sends, so neither
    // call implies the other here.
    CApiCall tCall("NET_CancelContinueCtrlLibBatchTask", dwHandle);
    return TaskEndLogged(tCall, "[NET_CancelContinueCtrlLibBatchTask] end, nRet=%d\n").Set(kOpBatchCancelContinue);
}

int NET_DestroyCtrlLibBatchTask(uint32_t dwHandle)
{
    CApiCall tCall("NET_DestroyCtrlLibBatchTask", dwHandle);
    return TaskEndLogged(tCall, "[NET_DestroyCtrlLibBatchTask] end, nRet=%d\n").Set(kOpBatchDestroy);
}
