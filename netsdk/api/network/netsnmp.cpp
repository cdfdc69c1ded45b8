// The exported position and SNMP calls; only the position fix writes the begin and end log lines.
#include "api/frame/apicall.h"
#include "api/network/netappxml.h"
#include "netsdknetapp.h"

int NET_GetSnmpCfg(uint32_t dwHandle, TNetSnmpCfg *ptCfg)
{
    return CApiCall("NET_GetSnmpCfg", dwHandle).Check(ptCfg != nullptr).Get(kOpGetSnmpParam, [&](char *pszAnswer) {
        return ParseXmlGetSnmpParam(pszAnswer, ptCfg);
    });
}

int NET_SetSnmpCfg(uint32_t dwHandle, TNetSnmpCfg tCfg)
{
    return CApiCall("NET_SetSnmpCfg", dwHandle).Set(kOpSetSnmpParam, [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlSetSnmpParam(pszAuth, pszBuf, nLen, &tCfg);
    });
}

int NET_GetGpsInfo(uint32_t dwHandle, TNetGpsInfo *ptInfo)
{
    return CApiCall("NET_GetGpsInfo", dwHandle).Logged().Check(ptInfo != nullptr).Get(kOpGetGpsInfo, [&](char *pszAnswer) {
        return ParseXmlGetGpsInfo(pszAnswer, ptInfo);
    });
}
