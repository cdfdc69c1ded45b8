// The exported detection-schedule and linkage calls (person detection per channel, compare rules per number).
#include "api/analysis/detectxml.h"
#include "api/frame/apicall.h"
#include "netsdkdetectlink.h"
#include "netsdkerrno.h"

// Eight exported calls come down to four helpers that get or set a schedule or a linkage record.
// Each wrapper passes its own name, a bRule flag and a number: with false nId is a channel for
// person detection, with true it is the number of a compare rule. The flag picks the operation
// from a two-entry table and also goes to the builders and the getters' parsers, so all of them
// have to agree on its meaning. The helpers keep no state between calls.
static_assert(sizeof(TNetDetectTimeList) == 580, "the schedule record is part of the ABI");
// 22729 is odd, so the record must have alignment 1; padding added by a changed packing setting
// would alter the size and stop the build here.
static_assert(sizeof(TNetDetectLinkMode) == 22729, "the linkage record is part of the ABI");

namespace {

int GetTime(const char *pszCall, uint32_t dwHandle, bool bRule, s32 nId, TNetDetectTimeList *ptList)
{
    // Entry 0 serves channels and entry 1 compare rules. One reference feeds both Get and the
    // builder, so the request and its body cannot name different operations.
    const TApiOp &tOp = kOpGetDetectTime[bRule ? 1 : 0];
    return CApiCall(pszCall, dwHandle)
        .Check(ptList != nullptr)
        .GrowBuffer()
        .Get(
            tOp,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetDetect(tOp, pszAuth, pszBuf, nLen, bRule, nId);
            },
            [&](char *pszAnswer) { return ParseXmlGetDetectTime(pszAnswer, bRule, ptList); });
}

int SetTime(const char *pszCall, uint32_t dwHandle, bool bRule, s32 nId, const TNetDetectTimeList &tList)
{
    // pszCall is the exported function's name, so the log shows the call the user made and not
    // this helper.
    return CApiCall(pszCall, dwHandle)
        .LogLevel(4)
        .Logged()
        .GrowBuffer()
        .Set(kOpSetDetectTime[bRule ? 1 : 0], [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetDetectTime(pszAuth, pszBuf, nLen, bRule, nId, tList);
        });
}

int GetLink(const char *pszCall, uint32_t dwHandle, bool bRule, s32 nId, TNetDetectLinkMode *ptLink)
{
    const TApiOp &tOp = kOpGetLinkMode[bRule ? 1 : 0];
    return CApiCall(pszCall, dwHandle)
        .Check(ptLink != nullptr)
        .GrowBuffer()
        .Get(
            tOp,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // This is the same builder GetTime uses; tOp alone tells it that the linkage is
                // wanted instead of the schedule.
                return BuildXmlGetDetect(tOp, pszAuth, pszBuf, nLen, bRule, nId);
            },
            [&](char *pszAnswer) { return ParseXmlGetLinkMode(pszAnswer, bRule, ptLink); });
}

int SetLink(const char *pszCall, uint32_t dwHandle, bool bRule, s32 nId, const TNetDetectLinkMode &tLink)
{
    return CApiCall(pszCall, dwHandle)
        .LogLevel(4)
        .Logged()
        .GrowBuffer()
        .Set(kOpSetLinkMode[bRule ? 1 : 0], [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetLinkMode(pszAuth, pszBuf, nLen, bRule, nId, tLink);
        });
}

}  // namespace

int NET_GetPersonDetectTime(uint32_t dwHandle, int32_t nChnId, TNetDetectTimeList *ptTimeList)
{
    return GetTime("NET_GetPersonDetectTime", dwHandle, false, nChnId, ptTimeList);
}

int NET_GetCompareRuleTime(uint32_t dwHandle, int32_t nIndex, TNetDetectTimeList *ptTimeList)
{
    return GetTime("NET_GetCompareRuleTime", dwHandle, true, nIndex, ptTimeList);
}

int NET_SetPersonDetectTime(uint32_t dwHandle, int32_t nChnId, TNetDetectTimeList tTimeList)
{
    return SetTime("NET_SetPersonDetectTime", dwHandle, false, nChnId, tTimeList);
}

int NET_SetCompareRuleTime(uint32_t dwHandle, int32_t nIndex, TNetDetectTimeList tTimeList)
{
    return SetTime("NET_SetCompareRuleTime", dwHandle, true, nIndex, tTimeList);
}

int NET_GetPersonDetectLinkMode(uint32_t dwHandle, int32_t nChnId, TNetDetectLinkMode *ptLinkMode)
{
    return GetLink("NET_GetPersonDetectLinkMode", dwHandle, false, nChnId, ptLinkMode);
}

int NET_GetCompareRuleLinkMode(uint32_t dwHandle, TNetDetectLinkMode *ptLinkMode)
{
    // The record is both input and output: the caller sets nIndex to the rule wanted. It is copied
    // into nId before the request, so with nIndex 7 rule 7 is asked for whatever the parser writes
    // later. A null pointer gives 0 here only to avoid the dereference; GetLink's Check then sees
    // the null.
    return GetLink("NET_GetCompareRuleLinkMode", dwHandle, true, ptLinkMode != nullptr ? ptLinkMode->nIndex : 0,
                   ptLinkMode);
}

int NET_SetPersonDetectLinkMode(uint32_t dwHandle, int32_t nChnId, TNetDetectLinkMode tLinkMode)
{
    // The number sent as nId is nChnId; the record's own nIndex is not used to pick the channel
    // here.
    return SetLink("NET_SetPersonDetectLinkMode", dwHandle, false, nChnId, tLinkMode);
}

int NET_SetCompareRuleLinkMode(uint32_t dwHandle, TNetDetectLinkMode tLinkMode)
{
    return SetLink("NET_SetCompareRuleLinkMode", dwHandle, true, tLinkMode.nIndex, tLinkMode);
}
