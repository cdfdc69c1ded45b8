// The exported Wi-Fi and mobile network calls.
#include <string.h>

#include <string>

#include "api/analysis/anaread.h"
#include "api/frame/apicall.h"
#include "api/network/wifixml.h"
#include "netsdkwireless.h"

// Each function sends one Wi-Fi or mobile request through a CApiCall chain, with lambdas that
// build the request and parse the answer. The mobile calls work on one SIM card: its id goes into
// the request, so their getters pass a builder as well as a parser. Chains with LoggedAtLine pass
// it their own source line, so moving that code changes the number given to the log.
int NET_SetWifiEnable(uint32_t dwHandle, uint32_t bEnable)
{
    return CApiCall("NET_SetWifiEnable", dwHandle).Set(kOpSetWifiEnable, [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlSetNetWifiEnable(pszAuth, pszBuf, nLen, bEnable);
    });
}

int NET_GetWifiEnable(uint32_t dwHandle, uint32_t *pbEnable)
{
    return CApiCall("NET_GetWifiEnable", dwHandle).Check(pbEnable != nullptr).Get(kOpGetWifiEnable, [&](char *pszAnswer) {
        return ParseXmlGetNetWifiEnable(pszAnswer, pbEnable);
    });
}

int NET_GetWifiMode(uint32_t dwHandle, ENetWifiMode *peMode)
{
    return CApiCall("NET_GetWifiMode", dwHandle).Check(peMode != nullptr).Get(kOpGetWifiMode, [&](char *pszAnswer) {
        // The parser fills a u32, not the enum. Starting at 0 means that a parse which stores
        // nothing sets *peMode to 0, where NET_GetPortMapMode would keep the caller's value.
        u32 dwMode = 0;
        const int nOk = ParseXmlGetNetWifiMode(pszAnswer, &dwMode);
        // Copies the bytes without a conversion. The size is that of the enum, so ENetWifiMode
        // must not be wider than the four bytes of dwMode.
        memcpy(peMode, &dwMode, sizeof(*peMode));
        return nOk;
    });
}

int NET_SetWifiMode(uint32_t dwHandle, ENetWifiMode eMode)
{
    return CApiCall("NET_SetWifiMode", dwHandle).Set(kOpSetWifiMode, [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlSetNetWifiMode(pszAuth, pszBuf, nLen, AnaEnumBits(eMode));
    });
}

int NET_GetAPModeCfg(uint32_t dwHandle, TNetWifiAPModeCfg *ptCfg)
{
    // The log tail is a lambda so that the mask can be read after the parse has filled it. It
    // tests ptCfg for itself, because it is set up ahead of Check and must not read through a null
    // pointer.
    return CApiCall("NET_GetAPModeCfg", dwHandle)
        .LoggedAtLine(__LINE__)
        .NoEndOnParseFailure()
        .EndTail([&] { return std::string(" szSubnetMask=") + (ptCfg != nullptr ? ptCfg->szSubnetMask : ""); })
        .Check(ptCfg != nullptr)
        .Get(kOpGetAPModeCfg, [&](char *pszAnswer) { return ParseXmlGetNetWifiAPModeCfg(pszAnswer, ptCfg); });
}

int NET_SetAPModeCfg(uint32_t dwHandle, TNetWifiAPModeCfg tCfg)
{
    // The mask is printed with %s below, so it must end in a zero. A mask that fills the whole
    // array loses its last character, both in the log and in the request; the caller's record is
    // not touched.
    tCfg.szSubnetMask[sizeof(tCfg.szSubnetMask) - 1] = '\0';
    return CApiCall("NET_SetAPModeCfg", dwHandle)
        .LoggedAtLine(__LINE__, "szSubnetMask=%s\n", tCfg.szSubnetMask)
        .Set(kOpSetAPModeCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetNetWifiAPModeCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_GetNetWifiStatus(uint32_t dwHandle, TNetWifiStatus *ptStatus)
{
    return CApiCall("NET_GetNetWifiStatus", dwHandle)
        .LoggedAtLine(__LINE__)
        .NoEndOnParseFailure()
        .Check(ptStatus != nullptr)
        .Get(kOpGetWifiStatus, [&](char *pszAnswer) { return ParseXmlGetNetWifiStatus(pszAnswer, ptStatus); });
}

int NET_GetMobileNetworkStatus(uint32_t dwHandle, int32_t nSimCardId, TNetMobileNetworkStatus *ptStatus)
{
    return CApiCall("NET_GetMobileNetworkStatus", dwHandle)
        .LoggedAtLine(__LINE__, "nSimCardId=%d\n", nSimCardId)
        .NoEndOnParseFailure()
        .Check(ptStatus != nullptr)
        .Get(
            kOpGetMobileStatus,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // The builder serves both SIM card requests, so it is told the operation. It must
                // be the same one that Get is given.
                return BuildXmlSimCardReq(kOpGetMobileStatus, pszAuth, pszBuf, nLen, nSimCardId);
            },
            [&](char *pszAnswer) { return ParseXmlGetMobileNetworkStatus(pszAnswer, ptStatus); });
}

int NET_SetMobileNetworkCfg(uint32_t dwHandle, int32_t nSimCardId, TNetMobileNetworkCfg tCfg)
{
    return CApiCall("NET_SetMobileNetworkCfg", dwHandle)
        .LoggedAtLine(__LINE__, "nSimCardId=%d\n", nSimCardId)
        .Set(kOpSetMobileCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetMobileNetworkCfg(pszAuth, pszBuf, nLen, nSimCardId, &tCfg);
        });
}

int NET_GetMobileNetworkCfg(uint32_t dwHandle, int32_t nSimCardId, TNetMobileNetworkCfg *ptCfg)
{
    return CApiCall("NET_GetMobileNetworkCfg", dwHandle)
        .Check(ptCfg != nullptr)
        .Get(
            kOpGetMobileCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // As in the status call, this operation must match the one given to Get, or the
                // request would be built for another call.
                return BuildXmlSimCardReq(kOpGetMobileCfg, pszAuth, pszBuf, nLen, nSimCardId);
            },
            [&](char *pszAnswer) { return ParseXmlGetMobileNetworkCfg(pszAnswer, ptCfg); });
}
