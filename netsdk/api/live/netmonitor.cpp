// The exported monitor-output calls: capability, initialisation and layouts without a login, stream binding
// and picture-in-picture on a session.
#include <stdio.h>

#include <string>

#include "api/frame/apibare.h"
#include "api/frame/apicall.h"
#include "api/live/livexml.h"
#include "api/live/monitorxml.h"
#include "netsdkerrno.h"
#include "netsdkmonitor.h"

namespace {

// The recorder's own refusal of a binding is worth reporting; its other service codes leave the binding in
// place, so they count as done. The SDK's own codes (a connection that failed, say) are no such answer.
int BindResult(int nRet, int nReported)
{
    if (nRet == nReported || nRet < 1001 || nRet >= ERR_NET_INIT_FAILED) {
        return nRet;
    }
    return NET_OK;
}

std::string OutputTail(int eOutputType)
{
    char achTail[32];
    snprintf(achTail, sizeof(achTail), ", eOutputType=%d", eOutputType);
    return achTail;
}

// The call's operation on the output's path; bNamed false when the output has none.
struct TOutputOp {
    TOutputOp(const TApiOp &tPrefix, int eOutputType)
        : bNamed(LiveOutputOp(tPrefix, static_cast<u32>(eOutputType), &strPath, &tOp))
    {
    }
    std::string strPath;
    TApiOp tOp;
    bool bNamed;
};

}  // namespace

int NET_GetFrameCapEx(TConnectParm tConnectParm, TNetFrameCap *ptCap)
{
    return CApiBareCall("NET_GetFrameCapEx", tConnectParm)
        .Logged()
        .Check(ptCap != nullptr)
        .Get(kOpGetFrameCap, [&](char *pszAnswer) { return ParseXmlGetFrameCap(pszAnswer, ptCap); });
}

int NET_GetFrameCap(uint32_t dwNvrIp, uint16_t wPort, TNetFrameCap *ptCap)
{
    return ApiIpv4Call("NET_GetFrameCap", dwNvrIp, wPort, ptCap != nullptr,
                       [&](const TConnectParm &t) { return NET_GetFrameCapEx(t, ptCap); });
}

int NET_MonitorInitEx(TConnectParm tConnectParm)
{
    return CApiBareCall("NET_MonitorInitEx", tConnectParm).Logged().Set(kOpMonitorInit, [](char *pszBuf, int nLen) {
        return ApiBuildHeadOnly(kOpMonitorInit, pszBuf, nLen);
    });
}

int NET_MonitorInit(uint32_t dwNvrIp, uint16_t wPort)
{
    return ApiIpv4Call("NET_MonitorInit", dwNvrIp, wPort, true,
                       [&](const TConnectParm &t) { return NET_MonitorInitEx(t); });
}

int NET_GetFrameStyleEx(TConnectParm tConnectParm, int eOutputType, TNetFrameStyle *ptStyle)
{
    const TOutputOp tOut(kOpGetFrameStyle, eOutputType);
    return CApiBareCall("NET_GetFrameStyleEx", tConnectParm)
        .Logged(", eOutputType=%d", eOutputType)
        .Check(ptStyle != nullptr && tOut.bNamed)
        .Get(tOut.tOp, [&](char *pszAnswer) { return ParseXmlGetFrameStyle(pszAnswer, ptStyle); });
}

int NET_GetFrameStyle(uint32_t dwNvrIp, uint16_t wPort, int eOutputType, TNetFrameStyle *ptStyle)
{
    return ApiIpv4Call(
        "NET_GetFrameStyle", dwNvrIp, wPort, ptStyle != nullptr,
        [&](const TConnectParm &t) { return NET_GetFrameStyleEx(t, eOutputType, ptStyle); },
        OutputTail(eOutputType).c_str());
}

int NET_SetFrameStyleEx(TConnectParm tConnectParm, int eOutputType, TNetFrameStyle tStyle)
{
    const TOutputOp tOut(kOpSetFrameStyle, eOutputType);
    return CApiBareCall("NET_SetFrameStyleEx", tConnectParm)
        .Logged(", eOutputType=%d", eOutputType)
        .Check(tOut.bNamed && tStyle.wWindowNum <= NET_FRAME_MAX_WINDOW_NUM)
        .Set(tOut.tOp, [&](char *pszBuf, int nLen) { return BuildXmlSetFrameStyle(tOut.tOp, pszBuf, nLen, &tStyle); });
}

int NET_SetFrameStyle(uint32_t dwNvrIp, uint16_t wPort, int eOutputType, TNetFrameStyle tStyle)
{
    return ApiIpv4Call(
        "NET_SetFrameStyle", dwNvrIp, wPort, true,
        [&](const TConnectParm &t) { return NET_SetFrameStyleEx(t, eOutputType, tStyle); },
        OutputTail(eOutputType).c_str());
}

int NET_GetBindListEx(TConnectParm tConnectParm, int eOutputType, TNetBindList *ptList)
{
    const TOutputOp tOut(kOpGetBindList, eOutputType);
    return CApiBareCall("NET_GetBindListEx", tConnectParm)
        .Logged(", eOutputType=%d", eOutputType)
        .Check(ptList != nullptr && tOut.bNamed)
        .Get(tOut.tOp, [&](char *pszAnswer) { return ParseXmlGetBindList(pszAnswer, ptList); });
}

int NET_GetBindList(uint32_t dwNvrIp, uint16_t wPort, int eOutputType, TNetBindList *ptList)
{
    return ApiIpv4Call(
        "NET_GetBindList", dwNvrIp, wPort, true,
        [&](const TConnectParm &t) { return NET_GetBindListEx(t, eOutputType, ptList); },
        OutputTail(eOutputType).c_str());
}

int NET_Bind(uint32_t dwHandle, int eOutputType, TNetBindList tList)
{
    const TOutputOp tOut(kOpBind, eOutputType);
    return BindResult(CApiCall("NET_Bind", dwHandle)
                          .Logged(", eOutputType=%d, bindnum=%u", eOutputType, static_cast<unsigned>(tList.wBindNum))
                          .Check(tList.wBindNum >= 1 && tList.wBindNum <= NET_MAX_BIND_NUM && tOut.bNamed)
                          .Set(tOut.tOp,
                               [&](const char *pszAuth, char *pszBuf, int nLen) {
                                   return BuildXmlBindList(tOut.tOp, pszAuth, pszBuf, nLen, &tList);
                               }),
                      ERR_NET_MPU_BIND_FAILED);
}

int NET_SwitchBind(uint32_t dwHandle, int eOutputType, uint16_t wGridId1, uint16_t wGridId2)
{
    return CApiCall("NET_SwitchBind", dwHandle)
        .Logged(", eOutputType=%d, wGridId1=%u, wGridId2=%u", eOutputType, static_cast<unsigned>(wGridId1),
                static_cast<unsigned>(wGridId2))
        .Set(kOpSwitchBind, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSwitchBind(pszAuth, pszBuf, nLen, static_cast<u32>(eOutputType), wGridId1, wGridId2);
        });
}

int NET_Unbind(uint32_t dwHandle, int eOutputType, uint16_t wGridId, int32_t nChnId, uint32_t bNotSave)
{
    const TOutputOp tOut(kOpUnbind, eOutputType);
    return BindResult(CApiCall("NET_Unbind", dwHandle)
                          .Logged(", eOutputType=%d, wGridId=%u, nChnId=%d", eOutputType, static_cast<unsigned>(wGridId),
                                  nChnId)
                          .Check(tOut.bNamed)
                          .Set(tOut.tOp,
                               [&](const char *pszAuth, char *pszBuf, int nLen) {
                                   return BuildXmlUnbind(tOut.tOp, pszAuth, pszBuf, nLen, wGridId, nChnId, bNotSave);
                               }),
                      ERR_NET_MPU_UNBIND_FAILED);
}

int NET_UnbindEx(uint32_t dwHandle, int eOutputType, TNetBindList tList)
{
    const TOutputOp tOut(kOpUnbindEx, eOutputType);
    return CApiCall("NET_UnbindEx", dwHandle)
        .Logged(", eOutputType=%d", eOutputType)
        .Check(tList.wBindNum <= NET_MAX_BIND_NUM && tOut.bNamed)
        .Set(tOut.tOp, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlBindList(tOut.tOp, pszAuth, pszBuf, nLen, &tList);
        });
}

int NET_SetPip(uint32_t dwHandle, int eOutputType, TNetPipParam tParam)
{
    const TOutputOp tOut(kOpSetPip, eOutputType);
    return CApiCall("NET_SetPip", dwHandle)
        .Logged(", eOutputType=%d, bSetPip=%d, nChnId=%d", eOutputType, static_cast<s32>(tParam.atPipItem[0].bSetPip),
                tParam.atPipItem[0].nChnId)
        .Check(tParam.wPipNum >= 1 && tParam.wPipNum <= NET_MAX_PIP_NUM && tOut.bNamed)
        .Set(tOut.tOp, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetPip(tOut.tOp, pszAuth, pszBuf, nLen, &tParam);
        });
}
