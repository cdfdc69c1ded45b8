// One state query of one session: the request, the answer, failure counting and the report.
#include <string.h>

#include "api/state/nvrstatemsg.h"
#include "api/state/nvrstatetask_int.h"
#include "camera/ipcsettings.h"
#include "core/http/httpapp.h"
#include "core/memory/memmgr.h"
#include "core/session/netsdkdata.h"
#include "core/xml/netsdkmsg.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

namespace {

const u32 PORT_CHANGED_PAUSE_MS = 2000;
const char *const IPC_AUTHID_PATH = "/vxsapi/link/authenticationid";

// The first request into pszBuf and, for a camera, the alarm-state request into pszAlmBuf
// (left empty when it cannot be formed). False: skip this session for now.
bool BuildQuery(const TNetHandleInfo &tHandle, char *pszBuf, char *pszAlmBuf)
{
    if (tHandle.eDevType != DEVTYPE_IPC) {
        if (!BuildXmlQueryNvrState(tHandle.szAuthInfo, pszBuf, tHandle.dwRealLogTimeStamp)) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2,
                          "[CNetSdkData::QueryNvrState] build xml failed, ERR_NET_SEND_OUT_MEM(%d)\n",
                          ERR_NET_SEND_OUT_MEM);
            return false;
        }
        return true;
    }
    const TNvrStateIpcCalls *ptIpc = NvrStateIpcCalls();
    // The camera's requests name the camera in their Host line, not the SDK's own setting.
    CIpcHostScope cHost(tHandle.tConnectParm);
    if (tHandle.bIpcAuthIdByGet != 0) {
        pszBuf[0] = '\0';
        if (!BuildPostMsg(pszBuf, MEMTYPE_4K, IPC_AUTHID_PATH, "", nullptr)) {
            return false;
        }
    } else if (ptIpc == nullptr || ptIpc->pfBuildKeepAlive == nullptr ||
               ptIpc->pfBuildKeepAlive(pszBuf, tHandle.szAuthInfo) != NET_OK) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2,
                      "[CgiLogin::BuildIPCKeepAlive] build xml failed, ERR_NET_SEND_OUT_MEM(%d)\n",
                      ERR_NET_SEND_OUT_MEM);
        return false;
    }
    if (pszAlmBuf != nullptr) {
        // A pool buffer holds what its last user left: only a request built now is sent.
        pszAlmBuf[0] = '\0';
        if (ptIpc != nullptr && ptIpc->pfBuildAlarmState != nullptr) {
            ptIpc->pfBuildAlarmState(pszAlmBuf, tHandle.szAuthInfo);
        }
    }
    return true;
}

// A good recorder answer: what changed against the session's copy, stored back into the table.
void TakeNvrAnswer(CNetSdkData *pData, u32 dwHandle, const TNetHandleInfo &tHandle, const char *pszAnswer,
                   TNetNvrState *ptState)
{
    u32 dwStamp = tHandle.dwRealLogTimeStamp;
    u32 dwLogNum = 0;
    int nNotify = 0;
    if (!ParseXmlQueryNvrState(&dwLogNum, &nNotify, pszAnswer, ptState, &dwStamp)) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CNetSdkData::QueryNvrState] parse failed.\n");
    }
    if (tHandle.dwRealLogTimeStamp == 0) {
        if (dwStamp == 0) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CNetSdkData::QueryNvrState] time stamp error at login.\n");
        }
        pData->SetRealLogStartTimeStamp(dwHandle, dwStamp);
    }
    if (dwLogNum > tHandle.dwRealLogNum) {
        ptState->dwNvrStateMask |= NVRSTATE_LOG;
        ptState->dwRealLogTimeStamp = dwStamp;
        ptState->dwRealLogNum = dwLogNum;
        pData->SetRealLogNum(dwHandle, dwLogNum);
    }
    if (ptState->dwSysStatus != tHandle.dwSysStatus) {
        ptState->dwNvrStateMask |= NVRSTATE_SYS;
        pData->SetSysStatus(dwHandle, ptState->dwSysStatus);
    }
    if (nNotify > 0 || tHandle.dwNotifyEvtNum > 0) {
        ptState->dwNvrStateMask |= NVRSTATE_NOTIFY;
        ptState->dwNotifyEvtNum = static_cast<u32>(nNotify);
    }
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 5,
                  "[CNetSdkData::QueryNvrState] tNvrState.bEnableAudCall=%d, tHandle.bEnableAudCall=%d\n",
                  static_cast<int>(ptState->bEnableAudCall), static_cast<int>(tHandle.bEnableAudCall));
    if (ptState->bEnableAudCall != tHandle.bEnableAudCall) {
        ptState->dwNvrStateMask |= NVRSTATE_AUDCALL;
        pData->SetHandleEnableAudCall(dwHandle, static_cast<BOOL>(ptState->bEnableAudCall));
    }
    pData->SetNotifyEvtNum(dwHandle, static_cast<u32>(nNotify));
}

// After a good camera keep-alive: the alarm state; its failure is not reported.
void QueryIpcAlarm(const TNetHandleInfo &tHandle, char *pszAlmBuf, TNetNvrState *ptState)
{
    const TNvrStateIpcCalls *ptIpc = NvrStateIpcCalls();
    if (pszAlmBuf == nullptr || pszAlmBuf[0] == '\0') {
        return;
    }
    CHttpApp cHttp;
    if (cHttp.HeartbeatPost(tHandle.tConnectParm, pszAlmBuf) != NET_OK || ptIpc == nullptr ||
        ptIpc->pfParseAlarmState == nullptr) {
        return;
    }
    if (ptIpc->pfParseAlarmState(pszAlmBuf, ptState) != 1) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CNetSdkData::QueryIpcState] parse failed.\n");
    }
}

// Whether a password change began, or replaced the session's credential, since the query took its copy.
bool CredentialMovedOn(CNetSdkData *pData, u32 dwHandle, const TNetHandleInfo &tSent)
{
    TNetHandleInfo tNow;
    if (!pData->GetHandle(dwHandle, &tNow)) {
        return false;
    }
    const bool bMoved =
        tNow.bChangePwd != 0 || strncmp(tNow.szAuthInfo, tSent.szAuthInfo, sizeof(tNow.szAuthInfo)) != 0;
    explicit_bzero(&tNow, sizeof(tNow));
    return bMoved;
}

}  // namespace

void CNetSdkData::QueryNvrState(u32 dwHandle)
{
    TNetNvrState tState;
    memset(&tState, 0, sizeof(tState));
    TNetHandleInfo tHandle;
    if (!GetHandle(dwHandle, &tHandle)) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CNetSdkData::QueryNvrState] GetHandle failed, dwHandle=%u\n",
                      dwHandle);
        return;
    }
    const bool bIpc = tHandle.eDevType == DEVTYPE_IPC;
    CAutoMem cBuf(MEMTYPE_4K);
    CAutoMem cAlmBuf(bIpc ? MEMTYPE_4K : 0);
    if (cBuf.Get() == nullptr) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CNetSdkData::QueryNvrState] alloc mem failed, size=%d\n",
                      MEMTYPE_4K);
        return;
    }
    if (!BuildQuery(tHandle, cBuf.Get(), cAlmBuf.Get())) {
        return;
    }

    s32 nRet = NET_OK;
    bool bCount = false;
    if (tHandle.bPortChanged != 0) {
        // The session waits for a login on its new port: each query counts as failed without traffic.
        NvrStateSleep(PORT_CHANGED_PAUSE_MS);
        bCount = true;
    } else {
        CHttpApp cHttp;
        nRet = cHttp.HeartbeatPost(tHandle.tConnectParm, cBuf.Get());
        if (nRet == NET_OK) {
            ResetReconTimes(dwHandle);
            if (bIpc) {
                QueryIpcAlarm(tHandle, cAlmBuf.Get(), &tState);
            } else {
                TakeNvrAnswer(this, dwHandle, tHandle, cBuf.Get(), &tState);
            }
        } else if (CredentialMovedOn(this, dwHandle, tHandle)) {
            // Sent with the password a change has just replaced: the refusal says nothing of the session.
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2,
                          "[CNetSdkData::QueryNvrState] password changed meanwhile, nRet=%d, dwHandle=%u\n", nRet,
                          dwHandle);
            return;
        } else {
            bCount = nRet == ERR_NET_ISUPGRADE || nRet >= ERR_NET_UNKNOW;
        }
    }

    if (bCount) {
        const int nStep = CountQueryFailure(dwHandle, nRet);
        if (nStep == NVRSTATE_STEP_QUIET) {
            return;
        }
        if (nStep == NVRSTATE_STEP_RETRY) {
            tState.dwNvrStateMask |= NVRSTATE_CHN;
            if (tHandle.pfNvrStateNty != nullptr) {
                tHandle.pfNvrStateNty(dwHandle, tState);
            }
            return;
        }
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2,
                      "[CNetSdkData::QueryNvrState] discon proc, nRet=%d, dwHandle=%u, wPort=%u\n", nRet, dwHandle,
                      static_cast<u32>(tHandle.wPort));
        tState.dwNvrStateMask |= NVRSTATE_LOST;
        nRet = NET_OK;
        NvrStateWsDisConnect(dwHandle);
    }

    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 5, "[CNetSdkData::QueryNvrState] tNvrState.dwNvrStateMask=%u\n",
                  tState.dwNvrStateMask);
    if (nRet != NET_OK) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CNetSdkData::QueryNvrState] query failed, nRet=%d\n", nRet);
        return;
    }
    if (tState.dwNvrStateMask != 0 && tHandle.pfNvrStateNty != nullptr) {
        tHandle.pfNvrStateNty(dwHandle, tState);
    }
}
