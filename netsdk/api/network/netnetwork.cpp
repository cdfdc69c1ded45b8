// The exported network calls.
#include <stdio.h>

#include "api/frame/apicall.h"
#include "api/network/netxml.h"
#include "camera/ipcsyscfg.h"
#include "netsdkerrno.h"
#include "netsdknetwork.h"

namespace {

// Only the bonded modes have a bonded port.
bool BondMode(u32 eMode)
{
    // A mode outside these two gives false, including a number that is not in the enumeration. The
    // bonded port calls use this in their Check, so such a mode is turned down before anything is
    // sent.
    return eMode == ETHMODE_FAULTTOL || eMode == ETHMODE_LOADBAL;
}

}  // namespace

int NET_GetEthMode(uint32_t dwHandle, TNetEthMode *ptMode)
{
    // Logged is set on this getter, while the setter below leaves it out.
    return CApiCall("NET_GetEthMode", dwHandle)
        .Logged()
        .Check(ptMode != nullptr)
        .Get(kOpGetNetWorkMode, [&](char *pszAnswer) { return ParseXmlGetNetWorkMode(pszAnswer, ptMode); });
}

int NET_SetEthMode(uint32_t dwHandle, TNetEthMode tMode)
{
    return CApiCall("NET_SetEthMode", dwHandle).Set(kOpSetNetWorkMode, [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlSetNetWorkMode(pszAuth, pszBuf, nLen, &tMode);
    });
}

int NET_GetEthInfo(uint32_t dwHandle, TNetEthInfo *ptInfo)
{
    return CApiCall("NET_GetEthInfo", dwHandle)
        .Logged()
        .Check(ptInfo != nullptr)
        .Get(kOpGetTcpIp, [&](char *pszAnswer) { return ParseXmlGetTcpIp(pszAnswer, ptInfo); });
}

int NET_SetEthInfo(uint32_t dwHandle, TNetEthInfo tInfo)
{
    // The whole record is sent, so a caller changing one value should start from what
    // NET_GetEthInfo returned.
    return CApiCall("NET_SetEthInfo", dwHandle).Set(kOpSetTcpIp, [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlSetTcpIp(pszAuth, pszBuf, nLen, &tInfo);
    });
}

int NET_GetVirEthInfo(uint32_t dwHandle, ENetEthMode eMode, TNetEthIfInfo *ptInfo)
{
    // The mode becomes a plain u32 once, as the check and the request builder both take it in that
    // form.
    const u32 dwMode = static_cast<u32>(eMode);
    // Check stands ahead of both routes, the camera one and the recorder one, since each writes
    // through ptInfo.
    return CApiCall("NET_GetVirEthInfo", dwHandle)
        .Check(BondMode(dwMode) && ptInfo != nullptr)
        .Camera([ptInfo](const TNetHandleInfo &tInfo) { return IPC_GetVirEthInfo(tInfo, ptInfo); })
        .Get(
            kOpGetBondParam,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // The mode is part of the question, not of the answer: it tells which bonded port
                // is wanted, so this getter needs a builder.
                return BuildXmlGetBondParam(pszAuth, pszBuf, nLen, dwMode);
            },
            [&](char *pszAnswer) { return ParseXmlGetBondParam(pszAnswer, ptInfo); });
}

int NET_SetVirEthInfo(uint32_t dwHandle, ENetEthMode eMode, TNetEthIfInfo tInfo)
{
    const u32 dwMode = static_cast<u32>(eMode);
    // There is no pointer to test here, so the mode alone decides whether the call goes ahead.
    return CApiCall("NET_SetVirEthInfo", dwHandle)
        .Check(BondMode(dwMode))
        .Camera([&tInfo](const TNetHandleInfo &tSession) { return IPC_SetVirEthInfo(tSession, tInfo); })
        .Set(kOpSetBondParam, [&](const char *pszAuth, char *pszBuf, int nLen) {
            // The mode is passed beside the record, as TNetEthIfInfo is also what the getter fills
            // without being told the mode there.
            return BuildXmlSetBondParam(pszAuth, pszBuf, nLen, dwMode, &tInfo);
        });
}

int NET_GetIpExpandInfo(uint32_t dwHandle, TNetIpExpandInfo *ptInfo)
{
    // The parser fills the caller's list record in place, so a null ptInfo ends the call before
    // the request.
    return CApiCall("NET_GetIpExpandInfo", dwHandle)
        .Check(ptInfo != nullptr)
        .Get(kOpGetExtIpList, [&](char *pszAnswer) { return ParseXmlGetExtIpList(pszAnswer, ptInfo); });
}

int NET_SetIpExpandInfo(uint32_t dwHandle, TNetIpExpandInfo tInfo)
{
    // The builder refers to the by-value copy tInfo, which lasts until the chain has finished; do
    // not keep the lambda beyond this statement.
    return CApiCall("NET_SetIpExpandInfo", dwHandle)
        .Set(kOpSetExtIpList, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetExtIpList(pszAuth, pszBuf, nLen, &tInfo);
        });
}

int NET_GetServerPort(uint32_t dwHandle, TNetServerPort *ptPort)
{
    // No Camera step is given in the port calls, unlike the bonded port ones.
    return CApiCall("NET_GetServerPort", dwHandle)
        .Check(ptPort != nullptr)
        .Get(kOpGetProtoPort, [&](char *pszAnswer) { return ParseXmlGetProtoPort(pszAnswer, ptPort); });
}

int NET_SetServerPort(uint32_t dwHandle, TNetServerPort tPort)
{
    return CApiCall("NET_SetServerPort", dwHandle)
        .Set(kOpSetProtoPort, [&](const char *pszAuth, char *pszBuf, int nLen) {
            // Sends the complete port record, so values to be left alone should first be read with
            // NET_GetServerPort.
            return BuildXmlSetProtoPort(pszAuth, pszBuf, nLen, &tPort);
        });
}
