// The exported plan, advanced-option and holiday calls of the recording area.
#include "api/frame/apicall.h"
#include "api/record/recplanxml.h"
#include "netsdkrecplan.h"

// Reads, writes and copies the recording and snapshot plans of a channel, and the advanced options
// and holidays that belong to no single channel. Each call is one CApiCall chain: reads fill the
// caller's record through a parser, writes take their record by value and send it through a
// builder. In the plan calls channel numbers start at 1, and a smaller one is refused before a
// request is sent.
int NET_GetChnRecPlan(uint32_t dwHandle, TNetChnRecPlan *ptPlan)
{
    return CApiCall("NET_GetChnRecPlan", dwHandle)
        .Logged()
        .Check(ptPlan != nullptr && ptPlan->nChnId >= 1)
        .Get(
            kOpGetChnRecCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // ptPlan is input and output at once: nChnId is read here, before the parser fills
                // the same record. The caller must set it before the call.
                return BuildXmlGetChnRecCfg(pszAuth, pszBuf, nLen, ptPlan->nChnId);
            },
            [&](char *pszAnswer) { return ParseXmlGetChnRecCfg(pszAnswer, ptPlan); });
}

// Channel 0 is refused and channel 1 passes. The plan is this call's own copy, so the builder can
// use its address.
int NET_SetChnRecPlan(uint32_t dwHandle, TNetChnRecPlan tPlan)
{
    return CApiCall("NET_SetChnRecPlan", dwHandle)
        .Check(tPlan.nChnId >= 1)
        .Set(kOpSetChnRecCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetChnRecCfg(pszAuth, pszBuf, nLen, &tPlan);
        });
}

// Needs a valid source and at least one destination: source 1 with nDstNum 0 is refused. The
// destination numbers themselves are not checked here.
int NET_CopyChnRecPlan(uint32_t dwHandle, TNetCopyChnPlan tCopy)
{
    return CApiCall("NET_CopyChnRecPlan", dwHandle)
        .Check(tCopy.nSrcChnId >= 1 && tCopy.nDstNum > 0)
        .Set(kOpCopyChnRecCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlCopyChnRecCfg(pszAuth, pszBuf, nLen, &tCopy);
        });
}

// As with the recording plan, nChnId must be set beforehand, since it selects the channel to read.
int NET_GetChnSnapPlan(uint32_t dwHandle, TNetChnSnapPlan *ptPlan)
{
    return CApiCall("NET_GetChnSnapPlan", dwHandle)
        .Check(ptPlan != nullptr && ptPlan->nChnId >= 1)
        .Get(
            kOpGetChnSnapCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetChnSnapCfg(pszAuth, pszBuf, nLen, ptPlan->nChnId);
            },
            [&](char *pszAnswer) { return ParseXmlGetChnSnapCfg(pszAnswer, ptPlan); });
}

// Checks only the channel number; the rest of the plan goes to the builder as given.
int NET_SetChnSnapPlan(uint32_t dwHandle, TNetChnSnapPlan tPlan)
{
    return CApiCall("NET_SetChnSnapPlan", dwHandle)
        .Check(tPlan.nChnId >= 1)
        .Set(kOpSetChnSnapCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetChnSnapCfg(pszAuth, pszBuf, nLen, &tPlan);
        });
}

// Shares TNetCopyChnPlan and its checks with the recording copy; only the operation and the
// builder differ.
int NET_CopyChnSnapPlan(uint32_t dwHandle, TNetCopyChnPlan tCopy)
{
    return CApiCall("NET_CopyChnSnapPlan", dwHandle)
        .Check(tCopy.nSrcChnId >= 1 && tCopy.nDstNum > 0)
        .Set(kOpCopyChnSnapCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlCopyChnSnapCfg(pszAuth, pszBuf, nLen, &tCopy);
        });
}

// No channel is involved, so the request has no builder and the pointer is the only thing to
// check.
int NET_GetRecAdvanceOption(uint32_t dwHandle, TNetRecAdvanceOption *ptOption)
{
    return CApiCall("NET_GetRecAdvanceOption", dwHandle)
        .Logged()
        .Check(ptOption != nullptr)
        .Get(kOpGetRecSnapAdvCfg, [&](char *pszAnswer) { return ParseXmlGetRecSnapAdvCfg(pszAnswer, ptOption); });
}

// Has no check, as the option record comes by value and none of its fields is tested here.
int NET_SetRecAdvanceOption(uint32_t dwHandle, TNetRecAdvanceOption tOption)
{
    return CApiCall("NET_SetRecAdvanceOption", dwHandle)
        .Set(kOpSetRecSnapAdvCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetRecSnapAdvCfg(pszAuth, pszBuf, nLen, &tOption);
        });
}

int NET_GetHolidayCfg(uint32_t dwHandle, TNetHolidayCfg *ptCfg)
{
    // A null record is not refused up front: the request goes out and the read then fails.
    return CApiCall("NET_GetHolidayCfg", dwHandle)
        .Get(
            kOpGetHolidayCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) { return BuildXmlGetHolidayCfg(pszAuth, pszBuf, nLen); },
            [&](char *pszAnswer) { return ParseXmlGetHolidayCfg(pszAnswer, ptCfg); });
}

int NET_SetHolidayCfg(uint32_t dwHandle, TNetHolidayCfg tCfg)
{
    // Accepts 1 to NET_MAX_HOLIDAY_NUM entries. An empty list is refused, so this call cannot be
    // used to send one that clears the holidays.
    return CApiCall("NET_SetHolidayCfg", dwHandle)
        .Check(tCfg.nNum > 0 && tCfg.nNum <= NET_MAX_HOLIDAY_NUM)
        .Set(kOpSetHolidayCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetHolidayCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}
