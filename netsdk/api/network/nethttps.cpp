// The exported HTTPS and certificate calls. The query of the HTTPS service needs no session: it is asked
// before a login, to choose how to connect.
#include "api/frame/apibare.h"
#include "api/frame/apicall.h"
#include "api/network/httpsxml.h"
#include "netsdkhttps.h"

int NET_GetHttpsInfo(TConnectParm tConnectParm, TNetHttpsConInfo *ptInfo)
{
    return CApiBareCall("NET_GetHttpsInfo", tConnectParm)
        .Check(ptInfo != nullptr)
        .Get(kOpGetHttpsConCfg, [&](char *pszAnswer) { return ParseXmlGetHttpsConCfg(pszAnswer, ptInfo); });
}

int NET_GetHttpsCfg(uint32_t dwHandle, TNetHttpsCfg *ptCfg)
{
    return CApiCall("NET_GetHttpsCfg", dwHandle)
        .Logged()
        .Check(ptCfg != nullptr)
        .Get(kOpGetHttpsCfg, [&](char *pszAnswer) { return ParseXmlGetHttpsCfg(pszAnswer, ptCfg); });
}

int NET_SetHttpsCfg(uint32_t dwHandle, TNetHttpsCfg tCfg)
{
    return CApiCall("NET_SetHttpsCfg", dwHandle)
        .LoggedAs(nullptr, "[NET_SetHttpsCfg] start, tHttpsCfg.bEnable=%d\n", static_cast<int>(tCfg.bEnable))
        .Set(kOpSetHttpsCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetHttpsCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_GetHttpsCrtDetails(uint32_t dwHandle, TNetHttpsCrtDetails *ptDetails)
{
    return CApiCall("NET_GetHttpsCrtDetails", dwHandle)
        .Logged()
        .Check(ptDetails != nullptr)
        .Get(kOpGetHttpsCrtDetails, [&](char *pszAnswer) { return ParseXmlGetHttpsCrtDetails(pszAnswer, ptDetails); });
}

int NET_DelHttpsCrt(uint32_t dwHandle)
{
    return CApiCall("NET_DelHttpsCrt", dwHandle).Logged().Set(kOpHttpsDelCrt);
}

int NET_ImportHttpsCrt(uint32_t dwHandle, TNetHttpsCrtData tData)
{
    // The request carries the private key: the block is wiped before it is freed.
    return CApiCall("NET_ImportHttpsCrt", dwHandle)
        .Logged()
        .HeapBuffer()
        .WipeBuffer()
        .Set(kOpHttpsImportCrt, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlHttpsImportCrt(pszAuth, pszBuf, nLen, &tData);
        });
}

int NET_CreateHttpsCrt(uint32_t dwHandle, TNetHttpsCrtInfo tInfo)
{
    // The request carries the certificate's password.
    return CApiCall("NET_CreateHttpsCrt", dwHandle)
        .LoggedAs(nullptr, "[NET_CreateHttpsCrt] begin, dwHandle=%u\n", dwHandle)
        .WipeBuffer()
        .Set(kOpHttpsCreateCrt, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlHttpsCreateCrt(pszAuth, pszBuf, nLen, &tInfo);
        });
}
