// The exported calls of the library import task.
#include "api/analysis/ctrlimportxml.h"
#include "api/frame/apicall.h"
#include "netsdkctrlport.h"

namespace {

// Shared by ImportEndLogged and the state query, so one change moves both to another level.
const u8 kImportLogLevel = 4;

// Sets up logging with a caller-supplied end format and null in place of a begin format. The
// format has to hold a single %d for the result, as no other argument is passed. The same object
// comes back by reference, so it must be a named local in the caller.
CApiCall &ImportEndLogged(CApiCall &tCall, const char *pszEndFmt)
{
    return tCall.LogLevel(kImportLogLevel).LoggedAs(pszEndFmt, nullptr);
}

}  // namespace

int NET_CtrlLibImportPrepare(uint32_t dwHandle, uint32_t dwTotalSize)
{
    // Only the total size is announced here; the data itself travels in NET_CtrlLibImportSend.
    CApiCall tCall("NET_CtrlLibImportPrepare", dwHandle);
    return ImportEndLogged(tCall, "[NET_CtrlLibImportPrepare] end, nRet=%d\n")
        .Set(kOpImportPrepare, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlCtrlLibImportPrepare(pszAuth, pszBuf, nLen, dwTotalSize);
        });
}

int NET_CtrlLibImportSend(uint32_t dwHandle, TNetCtrlLibImportData tData)
{
    // A negative length is a caller's error, not a piece too long to build.
    CApiCall tCall("NET_CtrlLibImportSend", dwHandle);
    // An empty piece may come without data, but a positive length needs a pointer: length 0 with
    // null passes, length 5 with null fails, and -1 fails whatever the pointer is. HeapBuffer is
    // requested because the piece is carried inside the request.
    return ImportEndLogged(tCall, "[NET_GetCtrlLibImportSend] end, nRet=%d\n")
        .Check(tData.nDataLen >= 0 && (tData.nDataLen == 0 || tData.pData != nullptr))
        .HeapBuffer()
        .Set(kOpImportSend, [&](const char *pszAuth, char *pszBuf, int nLen) {
            // tData is a copy of the structure, but its pData still points at the caller's bytes,
            // which must stay valid until this call returns.
            return BuildXmlCtrlLibImportSend(pszAuth, pszBuf, nLen, &tData);
        });
}

int NET_StartCtrlLibImport(uint32_t dwHandle, TNetCtrlLibImportStart tStart)
{
    CApiCall tCall("NET_StartCtrlLibImport", dwHandle);
    // Needs no check: tStart arrives by value and there is no output pointer.
    return ImportEndLogged(tCall, "[NET_StartCtrlLibImport] end, nRet=%d\n")
        .Set(kOpImportStart, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlStartCtrlLibImport(pszAuth, pszBuf, nLen, &tStart);
        });
}

int NET_GetCtrlLibImportState(uint32_t dwHandle, TNetCtrlLibImportState *ptState)
{
    // Uses plain Logged instead of ImportEndLogged, so the chain can start from a temporary.
    return CApiCall("NET_GetCtrlLibImportState", dwHandle)
        .LogLevel(kImportLogLevel)
        .Logged()
        .Check(ptState != nullptr)
        .Get(kOpImportState, [&](char *pszAnswer) { return ParseXmlGetCtrlLibImportState(pszAnswer, ptState); });
}

int NET_GetCtrlLibImportErrInfo(uint32_t dwHandle, TNetCtrlLibImportErrCond tCond, TNetCtrlLibImportErrInfo *ptInfo)
{
    // tCond selects what to report and is sent from the local copy; ptInfo takes the parsed
    // answer. No logging is requested for this query.
    return CApiCall("NET_GetCtrlLibImportErrInfo", dwHandle)
        .Check(ptInfo != nullptr)
        .Get(
            kOpImportErrInfo,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetCtrlLibImportErrInfo(pszAuth, pszBuf, nLen, &tCond);
            },
            [&](char *pszAnswer) { return ParseXmlGetCtrlLibImportErrInfo(pszAnswer, ptInfo); });
}

int NET_DestroyCtrlLibImportTask(uint32_t dwHandle)
{
    CApiCall tCall("NET_DestroyCtrlLibImportTask", dwHandle);
    // The op alone is enough, since no task id or other value is sent.
    return ImportEndLogged(tCall, "[NET_DestroyCtrlLibImportTask] end, nRet=%d\n").Set(kOpImportDestroy);
}
