// The exported routing, multicast, PPPoE, port-mapping and DDNS calls.
#include "api/frame/apicall.h"
#include "api/network/netxml.h"
#include "netsdknetwork.h"

// Every function is a CApiCall chain ended by Get or Set, whose lambda passes the buffer to a
// parser or builder of netxml.h. Getters check the caller's pointer ahead of the Get; setters take
// the record by value, so the lambda points at a copy that lasts until the call returns. UPnP and
// manual port mapping share one parser and one builder, told apart by a bool. The PPPoE and DDNS
// settings calls wipe their buffer.
int NET_GetStaticRouteList(uint32_t dwHandle, TNetStaticRouteList *ptList)
{
    return CApiCall("NET_GetStaticRouteList", dwHandle)
        .Logged()
        .Check(ptList != nullptr)
        .Get(kOpGetStaticRouteList, [&](char *pszAnswer) { return ParseXmlGetStaticRouteList(pszAnswer, ptList); });
}

int NET_SetStaticRouteList(uint32_t dwHandle, TNetStaticRouteList tList)
{
    return CApiCall("NET_SetStaticRouteList", dwHandle)
        .Logged()
        .Set(kOpSetStaticRouteList, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetStaticRouteList(pszAuth, pszBuf, nLen, &tList);
        });
}

int NET_GetMulticastCfg(uint32_t dwHandle, TNetMulticastCfg *ptCfg)
{
    // The parser keeps what the answer does not carry, so old contents of *ptCfg can remain after
    // a success. A caller who wants to tell them apart clears the record first.
    return CApiCall("NET_GetMulticastCfg", dwHandle)
        .Check(ptCfg != nullptr)
        .Get(kOpGetMulticastCfg, [&](char *pszAnswer) { return ParseXmlGetMulticastCfg(pszAnswer, ptCfg); });
}

int NET_SetMulticastCfg(uint32_t dwHandle, TNetMulticastCfg tCfg)
{
    return CApiCall("NET_SetMulticastCfg", dwHandle)
        .Set(kOpSetMulticastCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetMulticastCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_GetPppoeCfg(uint32_t dwHandle, TNetPppoeCfg *ptCfg)
{
    // The answer holds the password: the buffer does not keep it.
    return CApiCall("NET_GetPppoeCfg", dwHandle)
        .Check(ptCfg != nullptr)
        .WipeBuffer()
        .Get(kOpGetPppoe, [&](char *pszAnswer) { return ParseXmlGetPPPoe(pszAnswer, ptCfg); });
}

int NET_SetPppoeCfg(uint32_t dwHandle, TNetPppoeCfg tCfg)
{
    // The request carries the password just as the getter's answer does, so this buffer is wiped
    // too.
    return CApiCall("NET_SetPppoeCfg", dwHandle)
        .WipeBuffer()
        .Set(kOpSetPppoe, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetPPPoe(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_GetPppoeStatus(uint32_t dwHandle, TNetPppoeStatus *ptStatus)
{
    return CApiCall("NET_GetPppoeStatus", dwHandle)
        .Check(ptStatus != nullptr)
        .Get(kOpGetPppoeStatus, [&](char *pszAnswer) { return ParseXmlGetPPPoEStatus(pszAnswer, ptStatus); });
}

int NET_GetPortMapMode(uint32_t dwHandle, ENetPortMapMode *peMode)
{
    return CApiCall("NET_GetPortMapMode", dwHandle)
        .Check(peMode != nullptr)
        .Get(kOpGetPortMapMode, [&](char *pszAnswer) {
            // The parser writes through a u32 pointer, so the enum goes through a local of that
            // type. Starting from the caller's value means that a parser which stores nothing
            // leaves *peMode unchanged, even though the write back also runs on failure.
            u32 eMode = static_cast<u32>(*peMode);
            const int nOk = ParseXmlGetPortMapMode(pszAnswer, &eMode);
            *peMode = static_cast<ENetPortMapMode>(eMode);
            return nOk;
        });
}

int NET_GetUpnpCfg(uint32_t dwHandle, TNetPortMapCfg *ptCfg)
{
    // The last argument, true, selects the UPnP form with Mode, Alias and State. It must agree
    // with the operation: kOpGetUpnp goes with true, kOpGetManualPortMap with false.
    return CApiCall("NET_GetUpnpCfg", dwHandle)
        .Check(ptCfg != nullptr)
        .Get(kOpGetUpnp, [&](char *pszAnswer) { return ParseXmlGetPortMapParam(pszAnswer, ptCfg, true); });
}

int NET_SetUpnpCfg(uint32_t dwHandle, TNetPortMapCfg tCfg)
{
    return CApiCall("NET_SetUpnpCfg", dwHandle).Set(kOpSetUpnp, [&](const char *pszAuth, char *pszBuf, int nLen) {
        // The same flag as in the getter, so that what is read in the UPnP form is also written in
        // it.
        return BuildXmlSetPortMapParam(pszAuth, pszBuf, nLen, &tCfg, true);
    });
}

int NET_GetManualPortMapCfg(uint32_t dwHandle, TNetPortMapCfg *ptCfg)
{
    return CApiCall("NET_GetManualPortMapCfg", dwHandle)
        .Check(ptCfg != nullptr)
        .Get(kOpGetManualPortMap, [&](char *pszAnswer) { return ParseXmlGetPortMapParam(pszAnswer, ptCfg, false); });
}

int NET_SetManualPortMapCfg(uint32_t dwHandle, TNetPortMapCfg tCfg)
{
    // The record type is the one NET_SetUpnpCfg takes; the operation and the false below are what
    // make this the manual mapping.
    return CApiCall("NET_SetManualPortMapCfg", dwHandle)
        .Set(kOpSetManualPortMap, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetPortMapParam(pszAuth, pszBuf, nLen, &tCfg, false);
        });
}

int NET_GetDDNSCfg(uint32_t dwHandle, TNetDdnsCfg *ptCfg)
{
    // Unlike the PPPoE password, which the parser decodes from Base64, the DDNS password is taken
    // as it comes, so it stands readable in the answer buffer until the wipe.
    return CApiCall("NET_GetDDNSCfg", dwHandle)
        .Check(ptCfg != nullptr)
        .WipeBuffer()
        .Get(kOpGetDdns, [&](char *pszAnswer) { return ParseXmlGetDDNS(pszAnswer, ptCfg); });
}

int NET_SetDDNSCfg(uint32_t dwHandle, TNetDdnsCfg tCfg)
{
    return CApiCall("NET_SetDDNSCfg", dwHandle).WipeBuffer().Set(kOpSetDdns, [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlSetDDNS(pszAuth, pszBuf, nLen, &tCfg);
    });
}

int NET_GetDDNSState(uint32_t dwHandle, TNetDdnsState *ptState)
{
    return CApiCall("NET_GetDDNSState", dwHandle)
        .Check(ptState != nullptr)
        .Get(kOpGetDdnsStatus, [&](char *pszAnswer) { return ParseXmlGetDDNSStatus(pszAnswer, ptState); });
}
