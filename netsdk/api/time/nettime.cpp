// The exported time calls.
#include "api/frame/apicall.h"
#include "api/time/timexml.h"
#include "camera/ipcsyscfg.h"
#include "netsdkerrno.h"
#include "netsdktime.h"

// Implements the exported time calls, each as one CApiCall chain: Check holds the conditions on
// the arguments, and Get or Set takes the operation with a lambda that builds the request. Get
// takes a second lambda that parses the answer into the caller's record. The code a call returns
// is the result of its chain.
int NET_GetTimeSyncCfg(uint32_t dwHandle, TNetTimeSyncCfg *ptCfg)
{
    // The read clears the record, the channel with it.
    const s32 nChnId = ptCfg != nullptr ? ptCfg->nChnId : 0;
    return CApiCall("NET_GetTimeSyncCfg", dwHandle)
        .Check(ptCfg != nullptr && nChnId >= 1)
        .Get(
            kOpGetTimeSyncCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // Uses the copied channel, since ptCfg may already have been cleared when this
                // runs.
                return BuildXmlGetTimeSyncCfg(pszAuth, pszBuf, nLen, nChnId);
            },
            [&](char *pszAnswer) { return ParseXmlGetTimeSyncCfg(pszAnswer, ptCfg); });
}

// The record comes by value, so the builder reads this call's own copy.
int NET_SetTimeSyncCfg(uint32_t dwHandle, TNetTimeSyncCfg tCfg)
{
    return CApiCall("NET_SetTimeSyncCfg", dwHandle)
        .Check(tCfg.nChnId >= 1)
        .Set(kOpSetTimeSyncCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetTimeSyncCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}

// The mask chooses the sections the recorder is asked for.
int NET_GetSystemTimeParam(uint32_t dwHandle, TNetSystemTimeNeedMask tNeedMask, TNetSystemTimeParam *ptParam)
{
    return CApiCall("NET_GetSystemTimeParam", dwHandle)
        .Check(ptParam != nullptr)
        .Get(
            kOpGetSysTimeInfo,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetSystemTimeParam(pszAuth, pszBuf, nLen, &tNeedMask);
            },
            [&](char *pszAnswer) { return ParseXmlGetSystemTimeParam(pszAnswer, ptParam); });
}

int NET_SetSystemTimeParam(uint32_t dwHandle, TNetSystemTimeParam tParam)
{
    return CApiCall("NET_SetSystemTimeParam", dwHandle)
        .Set(kOpSetSysTimeInfo, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetSystemTimeParam(pszAuth, pszBuf, nLen, &tParam);
        });
}

// Uses the same operation as the basic call; only the request body and the parser differ. The
// Camera step offers a second source, IPC_GetSystemTimeParamEx, which fills the same record.
int NET_GetSystemTimeParamEx(uint32_t dwHandle, TNetSystemTimeParamEx *ptParam)
{
    return CApiCall("NET_GetSystemTimeParamEx", dwHandle)
        .Check(ptParam != nullptr)
        .Camera([ptParam](const TNetHandleInfo &tInfo) { return IPC_GetSystemTimeParamEx(tInfo, ptParam); })
        .Get(
            kOpGetSysTimeInfo,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetSystemTimeParamEx(pszAuth, pszBuf, nLen);
            },
            [&](char *pszAnswer) { return ParseXmlGetSystemTimeParamEx(pszAnswer, ptParam); });
}

// There is no Check because a record passed by value cannot be null.
int NET_SetSystemTimeParamEx(uint32_t dwHandle, TNetSystemTimeParamEx tParam)
{
    return CApiCall("NET_SetSystemTimeParamEx", dwHandle)
        .Set(kOpSetSysTimeInfo, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetSystemTimeParamEx(pszAuth, pszBuf, nLen, &tParam);
        });
}
