// The exported device-list calls.
#include "api/devlist/devlistxml.h"
#include "api/frame/apicall.h"
#include "netsdkchn.h"
#include "netsdkerrno.h"

// Runs the device-list export and import as calls on a handle: CApiCall takes the pointer check,
// the operation and the lambdas that build the request and parse the answer. Two results come out,
// the call's own and the code that the parser stores in a captured local, and the first wins
// unless it is NET_OK. The export buffer must hold NET_DEVLIST_TEXT_LEN bytes, since the caller
// passes no size.
int NET_ExportDevList(uint32_t dwHandle, char *pszDevList)
{
    s32 nRead = NET_OK;
    const s32 nRet = CApiCall("NET_ExportDevList", dwHandle)
                         .Check(pszDevList != nullptr)
                         .Get(kOpExportDevList, [&](char *pszAnswer) {
                             return ParseXmlExportDevList(pszAnswer, pszDevList, NET_DEVLIST_TEXT_LEN, &nRead);
                         });
    return nRet != NET_OK ? nRet : nRead;
}

int NET_ImportDevList(uint32_t dwHandle, const char *pszDevList, int *pnErrLine)
{
    s32 nRefused = NET_OK;
    const s32 nRet = CApiCall("NET_ImportDevList", dwHandle)
                         .Check(pszDevList != nullptr && pnErrLine != nullptr)
                         .Get(
                             kOpImportDevList,
                             [&](const char *pszAuth, char *pszBuf, int nLen) {
                                 return BuildXmlImportDevList(pszAuth, pszBuf, nLen, pszDevList);
                             },
                             [&](char *pszAnswer) { return ParseXmlImportDevList(pszAnswer, &nRefused, pnErrLine); });
    // nRefused is set by the parser, so it counts only when the call itself went through.
    return nRet != NET_OK ? nRet : nRefused;
}
