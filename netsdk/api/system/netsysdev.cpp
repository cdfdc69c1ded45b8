// Plug-in download, device information, the camera probe and the channel record state.
#include "api/frame/apibare.h"
#include "api/frame/apicall.h"
#include "api/system/sysxml.h"
#include "netsdksystem.h"

// Reads plug-in, device and record-state data from a recorder and probes a camera. Each call joins
// a CApiCall or CApiBareCall with a builder or parser from sysxml.h, and the parser fills the
// caller's structure directly. The lambdas hold references to the arguments, which is sound
// because they run within the call.
int NET_GetPlugInfo(uint32_t dwHandle, TNetPlugInfo *ptPlugInfo)
{
    return CApiCall("NET_GetPlugInfo", dwHandle)
        .Logged()
        .Check(ptPlugInfo != nullptr)
        .Get(kOpGetPlugInfo, [&](char *pszAnswer) {
            return ParseXmlGetPlugInfo(pszAnswer, ptPlugInfo);
        });
}

int NET_GetNvrDevInfo(uint32_t dwHandle, TNetNvrDevInfo *ptDevInfo)
{
    return CApiCall("NET_GetNvrDevInfo", dwHandle)
        .Check(ptDevInfo != nullptr)
        .Get(kOpGetSysDevInfo, [&](char *pszAnswer) {
            return ParseXmlGetSysDevInfo(pszAnswer, ptDevInfo);
        });
}

// Works on an address instead of a session handle, and no parser is given: the caller learns the
// result code, not the camera's data.
int NET_GetIpcDevInfo(TConnectParm tConnectParm)
{
    return CApiBareCall("NET_GetIpcDevInfo", tConnectParm)
        .CameraProbe()
        .Set(kOpIpcDevInfo, [&](char *pszBuf, int nLen) {
            return BuildIpcDevInfoProbe(pszBuf, nLen, tConnectParm);
        });
}

int NET_GetChnRecState(uint32_t dwHandle, int nChnIdStart, int nChnIdEnd, TNetChnRecStateList *ptList)
{
    // The difference is taken in 64 bits, as an int could overflow: from -2147483648 to 1 it is
    // 2147483649. A reversed range gives a negative span and is refused.
    const long long llSpan = static_cast<long long>(nChnIdEnd) - nChnIdStart;
    return CApiCall("NET_GetChnRecState", dwHandle)
        .Check(ptList != nullptr && llSpan >= 0 && llSpan <= NET_MAX_CHN_RECSTATE_NUM)
        .Get(
            kOpGetChnRecState,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetChnRecState(pszAuth, pszBuf, nLen, nChnIdStart, nChnIdEnd);
            },
            [&](char *pszAnswer) {
                return ParseXmlGetChnRecState(pszAnswer, ptList);
            });
}
