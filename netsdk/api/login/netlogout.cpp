// NET_Logout: the device ends the session. A session with a state callback is
// let go by the state thread, whose report tells the caller; one without is let
// go here, so that its handle stops working and its record serves the next login.
#include <string.h>

#include "api/login/netlogin.h"
#include "api/system/netinithooks.h"
#include "camera/ipcsettings.h"
#include "camera/ipcsession.h"
#include "core/http/httpapp.h"
#include "core/memory/memmgr.h"
#include "core/session/netsdkdata.h"
#include "core/xml/netsdkmsg.h"
#include "netsdk.h"
#include "ulx/debuglog.h"

namespace {

const char kLogoutPath[] = "/nvrcgi/system/Logout";

// A camera whose id came by GET has no logout: the caller hears at once that the session is gone.
void ReportGone(u32 dwHandle, const TNetHandleInfo &tInfo)
{
    if (tInfo.pfNvrStateNty == nullptr) {
        return;
    }
    TNetNvrState tState;
    memset(&tState, 0, sizeof(tState));
    tState.dwNvrStateMask = NVRSTATE_LOST;
    tInfo.pfNvrStateNty(dwHandle, tState);
}

s32 BuildLogout(const TNetHandleInfo &tInfo, char *pszBuf)
{
    if (tInfo.eDevType == DEVTYPE_IPC) {
        CIpcHostScope cHost(tInfo.tConnectParm);
        return IPC_Logout(pszBuf, tInfo.szAuthInfo) == NET_OK ? NET_OK : ERR_NET_SEND_OUT_MEM;
    }
    return BuildMsg(pszBuf, NETLOGIN_BUF_LEN, kLogoutPath, "POST", tInfo.szAuthInfo, nullptr) == 1
               ? NET_OK
               : ERR_NET_SEND_OUT_MEM;
}

// Nothing else would ever let the session go: its handle ends now, its push channel with it.
void DropSession(u32 dwHandle, const TNetHandleInfo &tInfo)
{
    NetLogoutWebSocket(dwHandle);
    if (CNetSdkData::GetInstance()->ReleaseHandle(dwHandle, tInfo.szAuthInfo)) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_Logout] dwHandle=%u released\n", dwHandle);
    }
}

s32 Logout(u32 dwHandle)
{
    TNetHandleInfo tInfo;
    if (!CNetSdkData::GetInstance()->GetHandle(dwHandle, &tInfo)) {
        return ERR_NET_INVALID_HANDLE;
    }
    const bool bWatched = tInfo.pfNvrStateNty != nullptr;
    CAutoMem cBuf(NETLOGIN_BUF_LEN);
    s32 nRet = cBuf.Get() == nullptr ? ERR_NET_ALLOC_MEM_FAILED : NET_OK;
    if (nRet == NET_OK && tInfo.bIpcAuthIdByGet == 1) {
        ReportGone(dwHandle, tInfo);
        if (!bWatched) {
            DropSession(dwHandle, tInfo);
        }
    } else if (nRet == NET_OK) {
        nRet = BuildLogout(tInfo, cBuf.Get());
        if (nRet == NET_OK) {
            CHttpApp cHttp;
            nRet = cHttp.Post(tInfo.tConnectParm, cBuf.Get(), NETLOGIN_BUF_LEN, nullptr, TRUE);
            if (!bWatched) {
                // Whatever the device answered, the caller is done with the session.
                DropSession(dwHandle, tInfo);
            } else if (nRet == NET_OK) {
                // The state thread probes the session at its next pass, drops it and reports it.
                const int nTemp = CNetSdkData::GetInstance()->SetHeartbeatInterval(dwHandle, 1);
                DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_Logout] SetHeartbeatInterval dwHandle=%u, nTemp=%d\n",
                              dwHandle, nTemp);
                NetLogoutWebSocket(dwHandle);
            }
        }
    }
    explicit_bzero(tInfo.szAuthInfo, sizeof(tInfo.szAuthInfo));
    return nRet;
}

}  // namespace

int NET_Logout(uint32_t dwHandle)
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_Logout] begin, dwHandle=%u\n", dwHandle);
    const s32 nRet = Logout(dwHandle);
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_Logout] end, nRet=%d\n", nRet);
    return nRet;
}
