// The exported platform-access calls: Trel, the GB28181 application and client, ONVIF.
#include "api/frame/apicall.h"
#include "api/network/platformxml.h"
#include "netsdkplatform.h"

// Each call here is one CApiCall chain: the options come first, then a single Get or Set finishes
// it and gives the result to return. The lambdas hand the message buffer to the builders and
// parsers of platformxml, which do the XML work. A Get with one lambda just parses the answer,
// while a Get with two first builds a request that names the platform index. Calls whose message
// carries a password add WipeBuffer.
int NET_GetNetTrel(uint32_t dwHandle, TNetTrelCfg *ptCfg)
{
    return CApiCall("NET_GetNetTrel", dwHandle).Check(ptCfg != nullptr).WipeBuffer().Get(kOpGetTrelAppCfg, [&](char *pszAnswer) {
        return ParseXmlGetTrelAppCfg(pszAnswer, ptCfg);
    });
}

int NET_SetNetTrel(uint32_t dwHandle, TNetTrelCfg tCfg)
{
    // The record came by value, so the lambda points at this function's own copy, which lives
    // until Set returns. The password goes out as plain text in this message, hence the wipe.
    return CApiCall("NET_SetNetTrel", dwHandle)
        .WipeBuffer()
        .Set(kOpSetTrelAppCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetTrelAppCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_GetTrelRegStatus(uint32_t dwHandle, uint32_t *pbRegistered)
{
    return CApiCall("NET_GetTrelRegStatus", dwHandle)
        .Check(pbRegistered != nullptr)
        .Get(kOpGetTrelAppRegStatus, [&](char *pszAnswer) {
            return ParseXmlGetTrelAppRegStatus(pszAnswer, pbRegistered);
        });
}

int NET_GetNetGB28181(uint32_t dwHandle, int32_t nPlatIndex, TNetGb28181Cfg *ptCfg)
{
    // This operation and its setter are sized at 204800 bytes, not at a MEMTYPE_1K or MEMTYPE_4K
    // like the others, so both take a heap buffer.
    return CApiCall("NET_GetNetGB28181", dwHandle)
        .Check(ptCfg != nullptr)
        .HeapBuffer()
        .WipeBuffer()
        .Get(
            kOpGetGb28181AppCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetGb28181AppCfg(pszAuth, pszBuf, nLen, nPlatIndex);
            },
            [&](char *pszAnswer) {
                return ParseXmlGetGb28181AppCfg(pszAnswer, ptCfg);
            });
}

int NET_SetNetGB28181(uint32_t dwHandle, int32_t nPlatIndex, const TNetGb28181Cfg *ptCfg)
{
    // Here the record stays with the caller and must remain valid until the call returns. The
    // builder tests the pointer again for itself.
    return CApiCall("NET_SetNetGB28181", dwHandle)
        .Check(ptCfg != nullptr)
        .HeapBuffer()
        .WipeBuffer()
        .Set(kOpSetGb28181AppCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetGb28181AppCfg(pszAuth, pszBuf, nLen, nPlatIndex, ptCfg);
        });
}

int NET_GetGB28181RegStatus(uint32_t dwHandle, int32_t nPlatIndex, uint32_t *pbRegistered)
{
    return CApiCall("NET_GetGB28181RegStatus", dwHandle)
        .Check(pbRegistered != nullptr)
        .Get(
            kOpGetGb28181AppRegStatus,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetGb28181AppRegStatus(pszAuth, pszBuf, nLen, nPlatIndex);
            },
            [&](char *pszAnswer) {
                // The parser stores 1 for "reg_success" and 0 for another status; an answer
                // without a status leaves *pbRegistered as it was.
                return ParseXmlGetGb28181AppRegStatus(pszAnswer, pbRegistered);
            });
}

int NET_GetNetOnvif(uint32_t dwHandle, TNetOnvifCfg *ptCfg)
{
    return CApiCall("NET_GetNetOnvif", dwHandle).Check(ptCfg != nullptr).Get(kOpGetOnvifAppCfg, [&](char *pszAnswer) {
        return ParseXmlGetOnvifAppCfg(pszAnswer, ptCfg);
    });
}

int NET_SetNetOnvif(uint32_t dwHandle, TNetOnvifCfg tCfg)
{
    return CApiCall("NET_SetNetOnvif", dwHandle).Set(kOpSetOnvifAppCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlSetOnvifAppCfg(pszAuth, pszBuf, nLen, &tCfg);
    });
}

int NET_GetGB28181CtlInfo(uint32_t dwHandle, TNetGb28181CltCfg *ptCfg)
{
    return CApiCall("NET_GetGB28181CtlInfo", dwHandle)
        .Check(ptCfg != nullptr)
        .Get(kOpGetGb28181CltCfg, [&](char *pszAnswer) {
            return ParseXmlGetGb28181CltCfg(pszAnswer, ptCfg);
        });
}

int NET_SetGB28181CtlInfo(uint32_t dwHandle, TNetGb28181CltCfg tCfg)
{
    // The request carries the ID, the port and the keep-alive numbers but no password, so there is
    // no wipe here.
    return CApiCall("NET_SetGB28181CtlInfo", dwHandle)
        .Set(kOpSetGb28181CltCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetGb28181CltCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}
