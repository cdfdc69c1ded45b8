// The exported calls of the library export task.
#include "api/analysis/ctrlportxml.h"
#include "api/frame/apicall.h"
#include "netsdkctrlport.h"

namespace {

// Each exported call here is one step of a library export task, sent through its own CApiCall.
// Pointer arguments are tested in Check, then Get or Set sends the operation. Where the request
// needs the caller's data, one lambda builds the XML; for Get, another parses the answer into the
// caller's output. The lambdas capture by reference, so they must run before the exported function
// returns. Nothing is kept here between calls, so the order of prepare, state, file and destroy
// steps is up to the caller.
const u8 kPortLogLevel = 4;

// Most of these calls log only their end.
CApiCall &EndLogged(CApiCall &tCall, const char *pszEndFmt)
{
    // The parameter is a non-const reference, which cannot bind to a temporary, so callers need a
    // named tCall. The returned reference lets Check, Get or Set follow in the same statement.
    return tCall.LogLevel(kPortLogLevel).LoggedAs(pszEndFmt, nullptr);
}

}  // namespace

int NET_CtrlLibExportPrepare(uint32_t dwHandle, TNetCtrlLibExportCfg tCfg, uint32_t *pdwNeedSpace)
{
    CApiCall tCall("NET_CtrlLibExportPrepare", dwHandle);
    return EndLogged(tCall, "[NET_CtrlLibExportPrepare] end, nRet=%d\n")
        .Check(pdwNeedSpace != nullptr)
        .Get(
            kOpExportPrepare,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // NET_CtrlLibExportPrepareEx uses this builder too, so the operation is passed in.
                // It must be the one given to Get, or body and request would not match.
                return BuildXmlCtrlLibExportPrepare(kOpExportPrepare, pszAuth, pszBuf, nLen, &tCfg);
            },
            [&](char *pszAnswer) { return ParseXmlCtrlLibExportPrepare(pszAnswer, pdwNeedSpace); });
}

int NET_CtrlLibExportPrepareEx(uint32_t dwHandle, TNetCtrlLibExportCfg tCfg, TNetCtrlLibExportPrepareInfo *ptInfo)
{
    CApiCall tCall("NET_CtrlLibExportPrepareEx", dwHandle);
    return EndLogged(tCall, "[NET_CtrlLibExportPrepareEx] end, nRet=%d\n")
        .Check(ptInfo != nullptr)
        .Get(
            kOpExportPrepareEx,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlCtrlLibExportPrepare(kOpExportPrepareEx, pszAuth, pszBuf, nLen, &tCfg);
            },
            [&](char *pszAnswer) { return ParseXmlCtrlLibExportPrepareEx(pszAnswer, ptInfo); });
}

int NET_CtrlLibExportCreateTempFile(uint32_t dwHandle, const char *pszFileName)
{
    CApiCall tCall("NET_CtrlLibExportCreateTempFile", dwHandle);
    return EndLogged(tCall, "[NET_CtrlLibExportCreateTempFile] end, nRet=%d\n")
        .Check(pszFileName != nullptr)
        .Set(kOpExportCreateTempFile, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlCreateTempFile(pszAuth, pszBuf, nLen, pszFileName);
        });
}

int NET_CtrlLibExportDelTempFile(uint32_t dwHandle, const char *pszFileName)
{
    CApiCall tCall("NET_CtrlLibExportDelTempFile", dwHandle);
    return EndLogged(tCall, "[NET_CtrlLibExportDelTempFile] end, nRet=%d\n")
        .Check(pszFileName != nullptr)
        .Set(kOpExportDelTempFile, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlDelTempFile(pszAuth, pszBuf, nLen, pszFileName);
        });
}

int NET_CtrlLibExportCreateFile(uint32_t dwHandle, TNetCtrlLibExportFileList *ptFileList)
{
    CApiCall tCall("NET_CtrlLibExportCreateFile", dwHandle);
    // ptFileList is output only: Get receives no builder, so nothing of the caller's goes into the
    // request.
    return EndLogged(tCall, "[NET_CtrlLibExportCreateFile] end, nRet=%d\n")
        .Check(ptFileList != nullptr)
        .Get(kOpExportCreateFile, [&](char *pszAnswer) { return ParseXmlCtrlLibExportCreateFile(pszAnswer, ptFileList); });
}

int NET_GetCtrlLibExportState(uint32_t dwHandle, ENetCtrlLibExportState *peState)
{
    // Without EndLogged the chain can start on a temporary, which lives until the whole return
    // expression, Get included, is done.
    return CApiCall("NET_GetCtrlLibExportState", dwHandle)
        .LogLevel(kPortLogLevel)
        .Logged()
        .Check(peState != nullptr)
        .Get(kOpExportState, [&](char *pszAnswer) { return ParseXmlGetCtrlLibExportState(pszAnswer, peState); });
}

int NET_DestroyCtrlLibExportTask(uint32_t dwHandle)
{
    CApiCall tCall("NET_DestroyCtrlLibExportTask", dwHandle);
    return EndLogged(tCall, "[NET_DestroyCtrlLibExportTask] end, nRet=%d\n").Set(kOpExportDestroy);
}
