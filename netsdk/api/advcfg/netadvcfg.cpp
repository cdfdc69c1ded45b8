// The advanced configuration's, notification events' and geographic position's exported calls.
#include "api/advcfg/advcfgxml.h"
#include "api/frame/apicall.h"
#include "camera/ipcmedia.h"
#include "netsdkadvcfg.h"
#include "ulx/debuglog.h"

// Turns each exported call into one CApiCall chain. The chain opens with the call's name and the
// handle, gathers its conditions and handlers, and closes with Get or Set, whose int is what the
// caller receives, so the other steps have to come before it. Get calls pass a lambda that parses
// the answer into the caller's record, Set calls one that builds the request from their own copy
// of the record. These lambdas capture by reference and are therefore only usable while the
// exported function is still running.
int NET_GetNetAdvancedCfg(uint32_t dwHandle, TNetNetAdvancedCfg *ptCfg)
{
    return CApiCall("NET_GetNetAdvancedCfg", dwHandle)
        .Check(ptCfg != nullptr)
        .Get(kOpGetNetAdvancedCfg,
             [](const char *pszAuth, char *pszBuf, int nLen) { return BuildXmlGetNetAdvancedCfg(pszAuth, pszBuf, nLen); },
             [&](char *pszAnswer) { return ParseXmlGetNetAdvancedCfg(pszAnswer, ptCfg); });
}

int NET_SetNetAdvancedCfg(uint32_t dwHandle, TNetNetAdvancedCfg tCfg)
{
    return CApiCall("NET_SetNetAdvancedCfg", dwHandle)
        .Set(kOpSetNetAdvancedCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            // tCfg came by value, so the address handed to the builder is that of this call's
            // copy; later changes to the caller's record do not reach the request.
            return BuildXmlSetNetAdvancedCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_GetSysAdvancedCfg(uint32_t dwHandle, TNetSysAdvancedCfg *ptCfg)
{
    // The one chain here with a Camera handler: it fills the same ptCfg through
    // IPC_GetSysAdvancedCfg, so both routes must leave the record in the same form.
    return CApiCall("NET_GetSysAdvancedCfg", dwHandle)
        .Check(ptCfg != nullptr)
        .Camera([&](const TNetHandleInfo &t) { return IPC_GetSysAdvancedCfg(t, ptCfg); })
        .Get(kOpGetSysAdvancedCfg,
             [](const char *pszAuth, char *pszBuf, int nLen) { return BuildXmlGetSysAdvancedCfg(pszAuth, pszBuf, nLen); },
             [&](char *pszAnswer) { return ParseXmlGetSysAdvancedCfg(pszAnswer, ptCfg); });
}

int NET_SetSysAdvancedCfg(uint32_t dwHandle, TNetSysAdvancedCfg tCfg)
{
    return CApiCall("NET_SetSysAdvancedCfg", dwHandle)
        .Set(kOpSetSysAdvancedCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetSysAdvancedCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_GetNvrNtyEvent(uint32_t dwHandle, TNetNvrNtyEventList *ptList)
{
    // The end line names the count, so it is written once the exchange is over, whatever its result.
    return CApiCall("NET_GetNvrNtyEvent", dwHandle)
        .LoggedAs(nullptr, "[NET_GetNvrNtyEvent] begin, dwHandle=%u\n", dwHandle)
        .Check(ptList != nullptr)
        .AroundPost([](const TNetHandleInfo &) {},
                    [&](const TNetHandleInfo &, s32 nRet) {
                        // Reads through ptList, so it depends on the Check above having turned a
                        // null pointer away before the exchange.
                        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_GetNvrNtyEvent] end, nRet=%d, eventnum=%d\n", nRet,
                                      ptList->nEventNum);
                    })
        .Get(kOpGetNvrNotifyEvt, [&](char *pszAnswer) { return ParseXmlGetNvrNotifyEvt(pszAnswer, ptList); });
}

int NET_GetGeographyPosCfg(uint32_t dwHandle, TNetGeographyPosCfg *ptCfg)
{
    // Get is given no builder here, only the parser: the request carries no fields of its own.
    return CApiCall("NET_GetGeographyPosCfg", dwHandle)
        .LoggedAs(nullptr, "[NET_GetGeographyPosCfg] begin, dwHandle=%u\n", dwHandle)
        .Check(ptCfg != nullptr)
        .AroundPost([](const TNetHandleInfo &) {},
                    [&](const TNetHandleInfo &, s32 nRet) {
                        // bEnable is read from the caller's record, so after a failed exchange the
                        // value logged need not come from the device.
                        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_GetGeographyPosCfg] end, nRet=%d, bEnable=%d\n",
                                      nRet, static_cast<int>(ptCfg->bEnable));
                    })
        .Get(kOpGetGeographyPosCfg, [&](char *pszAnswer) { return ParseXmlGetGeographyPosCfg(pszAnswer, ptCfg); });
}

int NET_SetGeographyPosCfg(uint32_t dwHandle, TNetGeographyPosCfg tCfg)
{
    // A count above the record's entries would send what lies behind it.
    return CApiCall("NET_SetGeographyPosCfg", dwHandle)
        .LoggedAs(nullptr, "[NET_SetGeographyPosCfg] begin, dwHandle=%u\n", dwHandle)
        .Check(tCfg.nPubSecUploadNum <= NET_MAX_PUBSEC_UPLOAD_NUM)
        .Set(kOpSetGeographyPosCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetGeographyPosCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}
