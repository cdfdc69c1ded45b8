// Process-wide settings and per-session setters.
#include "core/session/netsdkdata.h"
#include "core/settings/netsdkglobal.h"
#include "netsdk.h"
#include "ulx/debuglog.h"

// Changes settings of the SDK, some for the whole process and some for one session. The encoding
// and the message callback are process-wide and take no handle. The other calls pass their handle
// to the CNetSdkData singleton, which holds the sessions, and return its result directly or turned
// from a bool into an error code.
int NET_SetCharacterEncoding(int eCharacterEncode)
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_SetCharacterEncoding] begin. eCharacterEncode=%d\n", eCharacterEncode);
    g_eCharacterEncode = eCharacterEncode;
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_SetCharacterEncoding] end. g_eCharacterEncode=%d\n",
                  g_eCharacterEncode);
    return NET_OK;
}

int NET_SetLoginPort(uint32_t dwHandle, uint16_t wPort)
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_SetLoginPort] begin, dwHandle=%u, wPort=%u\n", dwHandle,
                  static_cast<u32>(wPort));
    const int nRet = CNetSdkData::GetInstance()->SetPort(dwHandle, wPort);
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_SetLoginPort] end, nRet=%d\n", nRet);
    return nRet;
}

int NET_RegNvrStateNty(uint32_t dwHandle, PFNvrStateNty pfFun)
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_RegNvrStateNty] start, dwHandle=%u, pfFun=%p\n", dwHandle,
                  reinterpret_cast<void *>(pfFun));
    return CNetSdkData::GetInstance()->RegNvrStateNty(dwHandle, pfFun);
}

int NET_UnregNvrStateNty(uint32_t dwHandle)
{
    return CNetSdkData::GetInstance()->UnregNvrStateNty(dwHandle);
}

int NET_RegMsgNty(PFMsgNty pfFun)
{
    // Null is refused, so this call can replace a callback but cannot take one away.
    if (pfFun == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    NetSdkSetMsgNty(pfFun);
    return NET_OK;
}

int NET_SetHeartbeatInterval(uint32_t dwHandle, uint32_t dwInterval)
{
    return CNetSdkData::GetInstance()->SetHeartbeatInterval(dwHandle, dwInterval);
}

int NET_GetRealLogTimeStamp(uint32_t dwHandle, uint32_t *pdwTimeStamp)
{
    // The pointer is tested before the lookup, which writes through it. A null pointer and a
    // failed lookup give the caller the same error.
    if (pdwTimeStamp == nullptr || !CNetSdkData::GetInstance()->GetRealLogTimeStamp(dwHandle, pdwTimeStamp)) {
        return ERR_NET_INVALID_PARAM;
    }
    return NET_OK;
}

int NET_SetRealLogStartTimeStamp(uint32_t dwHandle, uint32_t dwTimeStamp)
{
    // The singleton reports success as a bool; false becomes ERR_NET_INVALID_PARAM.
    return CNetSdkData::GetInstance()->SetRealLogStartTimeStamp(dwHandle, dwTimeStamp) ? NET_OK
                                                                                        : ERR_NET_INVALID_PARAM;
}
