// The log's and the health calls' exported calls.
#include <string.h>

#include "api/frame/apicall.h"
#include "api/log/logxml.h"
#include "netsdklog.h"

namespace {

// A path goes into the request as element text: control characters cannot be written there.
bool PathUsable(const char *pszPath)
{
    // The null test comes first, so pszPath[0] is read only from a real pointer; a null path and
    // an empty one are refused alike.
    if (pszPath == nullptr || pszPath[0] == '\0') {
        return false;
    }
    // The bytes are read as unsigned because plain char may be signed: 0xC3, the lead byte of many
    // UTF-8 letters, would then be -61, fall below 0x20 and get an ordinary accented path refused.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(pszPath); *p != '\0'; p++) {
        // Tab (0x09), newline (0x0A) and DEL (0x7F) end the scan with a refusal, while a space
        // (0x20) and bytes from 0x80 up pass.
        if (*p < 0x20 || *p == 0x7F) {
            return false;
        }
    }
    return true;
}

}  // namespace

// *pnMainTypeNum must be set before the call, from 1 to NET_MAX_LOG_MAINTYPE_NUM; 0 fails the
// condition. The parser gets the same pointer, so one variable serves both directions.
int NET_GetLogCap(uint32_t dwHandle, uint32_t *pdwLangMask, TNetLogCapMainType *atMainType, int32_t *pnMainTypeNum)
{
    return CApiCall("NET_GetLogCap", dwHandle)
        .Check(atMainType != nullptr && pnMainTypeNum != nullptr && *pnMainTypeNum >= 1 &&
               *pnMainTypeNum <= NET_MAX_LOG_MAINTYPE_NUM)
        .Get(kOpGetLogCap, [&](char *pszAnswer) {
            return ParseXmlGetLogCap(pszAnswer, pdwLangMask, atMainType, pnMainTypeNum);
        });
}

// The condition asks for a non-empty end time and a place for the task. tCond arrives by value, so
// the caller's structure is not touched by anything done here.
int NET_CreateSearchLogTask(uint32_t dwHandle, TNetLogQueryCond tCond, TNetLogQueryTask *ptTask)
{
    return CApiCall("NET_CreateSearchLogTask", dwHandle)
        .Check(tCond.achEndTime[0] != '\0' && ptTask != nullptr)
        .Get(
            kOpCreateQueryTask,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // The lambda captures by reference, and &tCond is the address of this function's
                // own parameter. That holds only while the call is still running: a builder kept
                // for later would read a dead object.
                return BuildXmlCreateQueryTask(pszAuth, pszBuf, nLen, &tCond);
            },
            [&](char *pszAnswer) { return ParseXmlCreateQueryTask(pszAnswer, ptTask); });
}

// dwStartPos begins at 1, and 0 is refused. *pdwNum carries the wanted page size in, from 1 to
// NET_MAX_LOG_PAGE_NUM, and is handed to the parser afterwards, so a caller that pages through
// results should set it again before each call.
int NET_GetSearchLogResult(uint32_t dwHandle, uint32_t dwTaskId, uint32_t dwStartPos, TNetLogItem *atLog,
                           uint32_t *pdwNum)
{
    return CApiCall("NET_GetSearchLogResult", dwHandle)
        .Check(dwStartPos >= 1 && atLog != nullptr && pdwNum != nullptr && *pdwNum >= 1 &&
               *pdwNum <= NET_MAX_LOG_PAGE_NUM)
        .Get(
            kOpGetQueryResult,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // *pdwNum is read at the moment the request is built, not when the lambda is
                // created. The build has to come before the parse, which receives the same
                // variable through its pointer.
                return BuildXmlGetQueryResult(pszAuth, pszBuf, nLen, dwTaskId, dwStartPos, *pdwNum);
            },
            [&](char *pszAnswer) { return ParseXmlGetQueryResult(pszAnswer, atLog, pdwNum); });
}

int NET_DestroySearchLogTask(uint32_t dwHandle, uint32_t dwTaskId)
{
    // Only the end line has a format here; the nullptr stands where the health calls pass the
    // format of a start line.
    return CApiCall("NET_DestroySearchLogTask", dwHandle)
        .LoggedAs("NET_DestroySearchLogTask end, nRet = %d\n", nullptr)
        .Set(kOpDestroyQueryTask, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlDestroyQueryTask(pszAuth, pszBuf, nLen, dwTaskId);
        });
}

// PathUsable also covers a null pointer, so the builder is given a path that is non-empty and free
// of control characters.
int NET_ExportSearchLogResult(uint32_t dwHandle, uint32_t dwTaskId, const char *pszPath)
{
    return CApiCall("NET_ExportSearchLogResult", dwHandle)
        .Check(PathUsable(pszPath))
        .Set(kOpExportQueryResult, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlExportQueryResult(pszAuth, pszBuf, nLen, dwTaskId, pszPath);
        });
}

int NET_WriteOperationLog(uint32_t dwHandle, const char *pszType)
{
    // The order of the two tests matters: the first character may be read only once the pointer is
    // known not to be null.
    return CApiCall("NET_WriteOperationLog", dwHandle)
        .Check(pszType != nullptr && pszType[0] != '\0')
        .Set(kOpWriteLog, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlWriteLog(pszAuth, pszBuf, nLen, pszType);
        });
}

// tLog comes by value, so there is no pointer to test and the chain has no Check step; the builder
// gets the address of this copy.
int NET_WriteOperationLogEx(uint32_t dwHandle, TNetOperationLog tLog)
{
    return CApiCall("NET_WriteOperationLogEx", dwHandle)
        .Set(kOpWriteLogEx, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlWriteLogEx(pszAuth, pszBuf, nLen, &tLog);
        });
}

int NET_GetHealthState(uint32_t dwHandle, uint32_t eTimeType, TNetHealthInfo *ptInfo)
{
    // The formats must match their arguments: the end line takes the signed result (%d), the start
    // line the unsigned handle (%u) that follows it.
    return CApiCall("NET_GetHealthState", dwHandle)
        .LoggedAs("[NET_GetHealthState] end, nRet = %d \n", "[NET_GetHealthState] start, dwHandle = %u \n", dwHandle)
        .Check(ptInfo != nullptr)
        .Get(
            kOpGetHealthInfo,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetHealthInfo(pszAuth, pszBuf, nLen, eTimeType);
            },
            [&](char *pszAnswer) { return ParseXmlGetHealthInfo(pszAnswer, ptInfo); });
}

int NET_GetHealthStateDetail(uint32_t dwHandle, TNetHealthDetailCond tCond, TNetHealthDetailList *ptList)
{
    return CApiCall("NET_GetHealthStateDetail", dwHandle)
        .LoggedAs("[NET_GetHealthStateDetail] end, nRet = %d \n", "[NET_GetHealthStateDetail] start, dwHandle = %u \n",
                  dwHandle)
        .Check(ptList != nullptr)
        .Get(
            kOpGetHealthDetails,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetHealthDetails(pszAuth, pszBuf, nLen, &tCond);
            },
            [&](char *pszAnswer) { return ParseXmlGetHealthDetails(pszAnswer, ptList); });
}

// The names differ between the layers: what callers know as the real log is the "recent log" in
// the operation and in the build and parse helpers.
int NET_GetRealLog(uint32_t dwHandle, TNetRealLogCond tCond, TNetRealLogList *ptList)
{
    return CApiCall("NET_GetRealLog", dwHandle)
        .Check(ptList != nullptr)
        .Get(
            kOpGetRecentLog,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetRecentLog(pszAuth, pszBuf, nLen, &tCond);
            },
            [&](char *pszAnswer) { return ParseXmlGetRecentLog(pszAnswer, ptList); });
}

int NET_GetRealLogDetail(uint32_t dwHandle, TNetRealLogDetailCond tCond, TNetRealLogDetail *ptDetail)
{
    return CApiCall("NET_GetRealLogDetail", dwHandle)
        .Check(ptDetail != nullptr)
        .Get(
            kOpGetRecentLogDetail,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetRecentLogDetail(pszAuth, pszBuf, nLen, &tCond);
            },
            [&](char *pszAnswer) { return ParseXmlGetRecentLogDetail(pszAnswer, ptDetail); });
}

int NET_GetRealState(uint32_t dwHandle, TNetRealStateList *ptList)
{
    // This Get takes an answer parser alone, as in NET_GetLogCap, because the call has no
    // arguments of its own to put into a request.
    return CApiCall("NET_GetRealState", dwHandle)
        .Check(ptList != nullptr)
        .Get(kOpGetSysStatus, [&](char *pszAnswer) { return ParseXmlGetSysStatus(pszAnswer, ptList); });
}
