// The exported recent-list calls.
#include "api/analysis/recentxml.h"
#include "api/frame/apicall.h"
#include "netsdkerrno.h"

// Fetches the recent detection snapshots and the recent compare alarms, each with one request
// whose answer is parsed into the caller's list after Check has tested the pointers.
int NET_GetRecentDetectSnapList(uint32_t dwHandle, const char *pszChnIds, uint32_t eMsgType,
                                TNetDetectSnapList *ptDetectSnapList)
{
    return CApiCall("NET_GetRecentDetectSnapList", dwHandle)
        .Logged()
        .Check(pszChnIds != nullptr && ptDetectSnapList != nullptr)
        .Get(
            kOpGetRecentDetectPushMsg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetRecentDetect(pszAuth, pszBuf, nLen, pszChnIds, eMsgType);
            },
            [&](char *pszAnswer) { return ParseXmlGetRecentDetect(pszAnswer, ptDetectSnapList); });
}

int NET_GetRecentCmpAlarmList(uint32_t dwHandle, TNetCmpAlarmList *ptCmpAlarmList)
{
    // The builder lambda captures nothing because this request has no filter: unlike the snapshot
    // call, it takes neither channels nor a message type from the caller.
    return CApiCall("NET_GetRecentCmpAlarmList", dwHandle)
        .Logged()
        .Check(ptCmpAlarmList != nullptr)
        .Get(
            kOpGetRecentCmpPushMsg,
            [](const char *pszAuth, char *pszBuf, int nLen) { return BuildXmlGetRecentCmp(pszAuth, pszBuf, nLen); },
            [&](char *pszAnswer) { return ParseXmlGetRecentCmp(pszAnswer, ptCmpAlarmList); });
}
