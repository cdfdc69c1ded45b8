// The exported channel calls.
#include <string.h>

#include "api/channels/chnxml.h"
#include "api/frame/apicall.h"
#include "camera/ipcdevice.h"
#include "netsdkchn.h"
#include "netsdkerrno.h"

// Runs each exported channel call as one CApiCall chain: Check receives the argument test, and Get
// or Set receives the operation with lambdas that call the builder and, for Get, the parser. The
// lambdas hold references to parameters and locals, so they must not outlive the call. Here the
// list needs an entry array from the caller, and its wChnNum must give the size of that array
// beforehand.
int NET_GetNvrChnList(uint32_t dwHandle, TNetNvrChnListParam tParam, TNetNvrChnList *ptChnList)
{
    // A caller's text that fills its field without a terminator ends at the field.
    char achChnId[sizeof(tParam.szChnId) + 1] = {0};
    // The array has one zeroed byte more than the field, which ends the text. This copy serves the
    // range test and the log; the builder works on tParam itself.
    memcpy(achChnId, tParam.szChnId, sizeof(tParam.szChnId));
    // A channel text makes the range irrelevant. Otherwise start and end are both included, so the
    // difference must stay below the maximum. Testing start >= 1 and start <= end first keeps the
    // subtraction from overflowing.
    const bool bRangeOk = achChnId[0] != '\0' || (tParam.nChnIdStart >= 1 && tParam.nChnIdStart <= tParam.nChnIdEnd &&
                                                  tParam.nChnIdEnd - tParam.nChnIdStart < NET_CHNLIST_RANGE_MAX);
    return CApiCall("NET_GetNvrChnList", dwHandle)
        .LoggedAs("end, nRet=%d\n", "begin, dwHandle=%u, szChnId=%s\n", dwHandle, achChnId)
        .Check(bRangeOk && ptChnList != nullptr && ptChnList->ptChnInfo != nullptr)
        .Camera([ptChnList](const TNetHandleInfo &tInfo) {
            // This path gets only the handle information and the list; the range and the mask are
            // not passed on.
            return IPC_GetDeviceInfo(tInfo, ptChnList);
        })
        .DumpFailedPost()
        .Get(
            kOpGetNvrChnList,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetNvrChnList(pszAuth, pszBuf, nLen, &tParam);
            },
            [&](char *pszAnswer) {
                // The parser needs the mask that was sent, since it demands the elements that mask
                // asked for.
                return ParseXmlGetNvrChnList(pszAnswer, ptChnList, tParam.dwNeedMask);
            });
}

int NET_GetNvrCompositeChnCap(uint32_t dwHandle, TNetCompositeChnCap *ptCap)
{
    return CApiCall("NET_GetNvrCompositeChnCap", dwHandle)
        .Check(ptCap != nullptr)
        .Get(kOpGetCompositeChnCap, [&](char *pszAnswer) {
            return ParseXmlGetNvrCompositeChnCap(pszAnswer, ptCap);
        });
}

int NET_GetChnGroupList(uint32_t dwHandle, int nGroupIdStart, int nGroupIdEnd, TNetChnGroupList *ptGroupList)
{
    // Group numbers only have to be in order; unlike the channel numbers of the alias call they
    // may start below 1.
    return CApiCall("NET_GetChnGroupList", dwHandle)
        .Check(ptGroupList != nullptr && nGroupIdStart <= nGroupIdEnd)
        .Get(
            kOpGetChnGroupList,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetChnGroupList(pszAuth, pszBuf, nLen, nGroupIdStart, nGroupIdEnd);
            },
            [&](char *pszAnswer) {
                return ParseXmlGetChnGroupList(pszAnswer, ptGroupList);
            });
}

int NET_SetChnGroupList(uint32_t dwHandle, TNetChnGroupList tGroupList)
{
    bool bOk = tGroupList.wGroupNum >= 1 && tGroupList.wGroupNum <= NET_MAX_CHN_GROUP_NUM;
    // The group count is checked first because it bounds the index into atGroup; bOk in the
    // condition ends the loop at the first bad group.
    for (u32 i = 0; bOk && i < tGroupList.wGroupNum; i++) {
        bOk = tGroupList.atGroup[i].wChnNum <= NET_MAX_GROUP_CHN_NUM;
    }
    // A single group with all its channels already exceeds 4 KB, hence GrowBuffer, which no other
    // call here uses.
    return CApiCall("NET_SetChnGroupList", dwHandle)
        .GrowBuffer()
        .Check(bOk)
        .Set(kOpSetChnGroupList, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetChnGroupList(pszAuth, pszBuf, nLen, &tGroupList);
        });
}

int NET_GetChnAlias(uint32_t dwHandle, int nChnIdStart, int nChnIdEnd, TNetChnAliasList *ptAliasList)
{
    return CApiCall("NET_GetChnAlias", dwHandle)
        .Check(ptAliasList != nullptr && nChnIdStart >= 1 && nChnIdEnd >= 1 && nChnIdStart <= nChnIdEnd)
        .Get(
            kOpGetChnAlias,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetChnAlias(pszAuth, pszBuf, nLen, nChnIdStart, nChnIdEnd);
            },
            [&](char *pszAnswer) {
                return ParseXmlGetChnAlias(pszAnswer, ptAliasList);
            });
}

int NET_SetChnAlias(uint32_t dwHandle, TNetChnAliasList tAliasList)
{
    return CApiCall("NET_SetChnAlias", dwHandle)
        .Check(tAliasList.wChnNum >= 1 && tAliasList.wChnNum <= NET_MAX_CHN_ALIAS_NUM)
        .Set(kOpSetNvrChnAlias, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetNvrChnAlias(pszAuth, pszBuf, nLen, &tAliasList);
        });
}

int NET_SetChnAliasEx(uint32_t dwHandle, int nChnId, const char *pszChnAlias)
{
    // An empty alias passes this check; only a null pointer is refused.
    return CApiCall("NET_SetChnAliasEx", dwHandle)
        .Check(nChnId >= 1 && pszChnAlias != nullptr)
        .Set(kOpSetChnAliasEx, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetChnAliasEx(pszAuth, pszBuf, nLen, nChnId, pszChnAlias);
        });
}

int NET_ChnStr2ChnId(uint32_t dwHandle, const char *pszChnStr, int *pnChnId)
{
    // An answer without a number still counts as success, so a caller who must notice that should
    // preset *pnChnId.
    return CApiCall("NET_ChnStr2ChnId", dwHandle)
        .Check(pszChnStr != nullptr && pnChnId != nullptr)
        .Get(
            kOpChnStr2ChnId,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlChnStr2ChnId(pszAuth, pszBuf, nLen, pszChnStr);
            },
            [&](char *pszAnswer) {
                return ParseXmlChnStr2ChnId(pszAnswer, pnChnId);
            });
}
