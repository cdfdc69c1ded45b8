// The exported analysis-unit and manual-event calls.
#include "api/analysis/aiuxml.h"
#include "api/frame/apicall.h"
#include "netsdkaiu.h"

// Runs each exported call as one CApiCall chain on the caller's handle. Calls that bring something
// back end in Get, whose last lambda parses the answer into the caller's output, and that output
// pointer is checked earlier in the chain. Calls that just send a request end in Set. Where the
// request carries values, a builder lambda writes them into the buffer and length the chain
// supplies. The functions share no state of their own, so a result such as a record id reaches a
// later call only through the caller.
int NET_GetAiuChnCap(uint32_t dwHandle, const char *pszChnIds, TNetAiuChnCapList *ptChnCapList)
{
    return CApiCall("NET_GetAiuChnCap", dwHandle)
        .Logged()
        .Check(pszChnIds != nullptr && ptChnCapList != nullptr)
        .Get(
            kOpGetAiuChnCap,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetAiuChnCap(pszAuth, pszBuf, nLen, pszChnIds);
            },
            [&](char *pszAnswer) { return ParseXmlGetAiuChnCap(pszAnswer, ptChnCapList); });
}

int NET_GetAiuRecentSnapPicList(uint32_t dwHandle, int32_t nChnId, uint32_t eAiuType,
                                TNetAiuRecentSnapPicList *ptPicList)
{
    // Only the output pointer is tested; nChnId and eAiuType go to the builder as the caller gave
    // them.
    return CApiCall("NET_GetAiuRecentSnapPicList", dwHandle)
        .Logged()
        .Check(ptPicList != nullptr)
        .Get(
            kOpGetAiuRecentSnapPic,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetAiuRecentSnapPic(pszAuth, pszBuf, nLen, nChnId, eAiuType);
            },
            [&](char *pszAnswer) { return ParseXmlGetAiuRecentSnapPic(pszAnswer, ptPicList); });
}

int NET_AiuManualTrig(uint32_t dwHandle, int32_t nChnId, uint32_t eAiuType)
{
    // A trigger has no output to fill, so the chain ends in Set and the caller learns the outcome
    // from the return code alone.
    return CApiCall("NET_AiuManualTrig", dwHandle)
        .Logged()
        .Set(kOpAiuManualTrig, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlAiuManualTrig(pszAuth, pszBuf, nLen, nChnId, eAiuType);
        });
}

int NET_StartEventRec(uint32_t dwHandle, TNetManualEventRec tEventRec, int32_t *pnRecId)
{
    return CApiCall("NET_StartEventRec", dwHandle)
        .Logged()
        .Check(pnRecId != nullptr)
        .Get(
            kOpStartEventRec,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // tEventRec came in by value, so the builder reads this call's own copy and the
                // caller's structure stays as it was. What the answer brings back goes to pnRecId.
                return BuildXmlStartEventRec(pszAuth, pszBuf, nLen, &tEventRec);
            },
            [&](char *pszAnswer) { return ParseXmlStartEventRec(pszAnswer, pnRecId); });
}

int NET_SetEventRecInfo(uint32_t dwHandle, TNetManualEventRecInfo tRecInfo)
{
    return CApiCall("NET_SetEventRecInfo", dwHandle)
        .Logged()
        .Set(kOpSetEventRecInfo, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetEventRecInfo(pszAuth, pszBuf, nLen, &tRecInfo);
        });
}

int NET_GetManualEventInfo(uint32_t dwHandle, TNetManualEventCfg *ptCfg)
{
    // With no request values to write, the op and the parser are enough for Get.
    return CApiCall("NET_GetManualEventInfo", dwHandle)
        .Logged()
        .Check(ptCfg != nullptr)
        .Get(kOpGetManualEventCfg, [&](char *pszAnswer) { return ParseXmlGetManualEventCfg(pszAnswer, ptCfg); });
}

int NET_SetManualEventInfo(uint32_t dwHandle, TNetManualEventCfg tCfg)
{
    // GrowBuffer is asked for here and by no other call in this group. It has to come before Set,
    // which ends the chain and yields the result code.
    return CApiCall("NET_SetManualEventInfo", dwHandle)
        .GrowBuffer()
        .Logged()
        .Set(kOpSetManualEventCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetManualEventCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_GetManualEventCap(uint32_t dwHandle, TNetManualEventCap *ptCap)
{
    return CApiCall("NET_GetManualEventCap", dwHandle)
        .Logged()
        .Check(ptCap != nullptr)
        .Get(kOpGetManualEventCap, [&](char *pszAnswer) { return ParseXmlGetManualEventCap(pszAnswer, ptCap); });
}
