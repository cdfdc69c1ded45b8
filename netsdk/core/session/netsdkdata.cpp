// The session table.
#include "core/session/netsdkdata.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/session/netcredential.h"
#include "core/task/semlock.h"
#include "core/text/netsdkcodec.h"
#include "core/text/netsdkstr.h"
#include "core/xml/netsdkmsg.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

namespace {

// Strictly less, because the terminator needs a byte too: a 97-byte field takes at most 96
// characters. Null passes, as CopyText then leaves the field alone.
bool Fits(const char *psz, size_t nField)
{
    return psz == nullptr || strlen(psz) < nField;
}

// A null text leaves the field untouched; CreateHandle has zeroed the record before, so the field
// then reads as an empty string.
void CopyText(char *pszField, size_t nField, const char *psz)
{
    if (psz != nullptr) {
        SafeStrncpy(pszField, psz, static_cast<int>(nField));
    }
}

}  // namespace

CNetSdkData *CNetSdkData::GetInstance()
{
    // Never destroyed: the state thread may still read the table while a
    // process that skipped NET_Cleanup runs its exit handlers.
    static CNetSdkData *const s_ptData = new CNetSdkData();
    return s_ptData;
}

CNetSdkData::CNetSdkData()
    : m_hStateThread(nullptr), m_hQuitSem(UlxOsSemCreate(1, 1)), m_hTableSem(UlxOsSemCreate(1, 1))
{
}

// The single way by which the methods below reach one record. The lookup, the validity test and fn
// all run under one hold of the semaphore, so fn sees a record that cannot be dropped, reused or
// freed meanwhile. fn must not call a method that takes the semaphore again, nor keep the
// reference after it returns. False means that fn did not run, whether the lock, the handle or its
// validity was the cause.
template <typename F>
bool CNetSdkData::WithRecord(u32 dwHandle, bool bValidOnly, F fn)
{
    CSemLock tLock(&m_hTableSem);
    if (!tLock.Locked()) {
        return false;
    }
    auto it = m_mapHandle.find(dwHandle);
    if (it == m_mapHandle.end() || (bValidOnly && it->second->bValid != 1)) {
        return false;
    }
    fn(*it->second);
    return true;
}

// Reuses the record of a dropped session if there is one, else adds a new record. Texts are
// checked before the lock is taken and before anything is written, so a refused call leaves the
// table unchanged.
BOOL CNetSdkData::CreateHandle(u32 dwIp, u16 wPort, const char *pszUserName, const char *pszPassword,
                               const char *pszAuthInfo, const char *pszAuthId, TConnectParm tConnectParm,
                               u32 *pdwHandle, u32 eDevType, u32 bIpcAuthIdByGet)
{
    (void)pszPassword;  // the credential in the authentication block is all that requests need
    if (pdwHandle == nullptr || !Fits(pszUserName, NETSDK_USERNAME_LEN) || !Fits(pszAuthInfo, NETSDK_AUTHINFO_LEN) ||
        !Fits(pszAuthId, NETSDK_AUTHENTICATIONID_LEN)) {
        return FALSE;
    }
    CSemLock tLock(&m_hTableSem);
    if (!tLock.Locked()) {
        return FALSE;
    }
    u32 dwHandle = 0;
    TNetHandleInfo *pt = nullptr;
    // The map is ordered, so the lowest dropped handle is taken first: with 1 and 3 valid and 2
    // dropped, the new session gets 2.
    for (auto &tEntry : m_mapHandle) {
        if (tEntry.second->bValid == 0) {
            dwHandle = tEntry.first;
            pt = tEntry.second;
            break;
        }
    }
    const BOOL bNewCreate = pt == nullptr;
    if (bNewCreate) {
        pt = static_cast<TNetHandleInfo *>(calloc(1, sizeof(TNetHandleInfo)));
        if (pt == nullptr) {
            return FALSE;
        }
        // Dropped records stay in the map, so handles run from 1 to size() without gaps and size()
        // + 1 is free: three valid records give handle 4.
        dwHandle = static_cast<u32>(m_mapHandle.size()) + 1;
    }
    // A reused record still holds the former session's callback, counters, password-change flag
    // and authentication block; none of it may pass to the new login.
    memset(pt, 0, sizeof(*pt));
    pt->bValid = 1;
    pt->dwIp = dwIp;
    pt->wPort = wPort;
    pt->tConnectParm = tConnectParm;
    CopyText(pt->szUserName, sizeof(pt->szUserName), pszUserName);
    CopyText(pt->szAuthInfo, sizeof(pt->szAuthInfo), pszAuthInfo);
    CopyText(pt->szAuthenticationId, sizeof(pt->szAuthenticationId), pszAuthId);
    pt->eDevType = eDevType;
    pt->bIpcAuthIdByGet = bIpcAuthIdByGet;
    // A camera that took its id by POST is queried rarely.
    pt->dwHeartbeatInterval = (eDevType == DEVTYPE_IPC && bIpcAuthIdByGet == 0) ? NETSDK_HEARTBEAT_MAX : 1;
    m_mapHandle[dwHandle] = pt;
    *pdwHandle = dwHandle;
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CNetSdkData::CreateHandle] bNewCreate=%d, dwHandle=%u, handlecount=%u\n",
                  bNewCreate, dwHandle, static_cast<u32>(m_mapHandle.size()));
    return TRUE;
}

BOOL CNetSdkData::GetHandle(u32 dwHandle, TNetHandleInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return FALSE;
    }
    // Copied while the lock is held, so the caller never gets a half-updated record. The copy does
    // not follow later changes to the session.
    return WithRecord(dwHandle, true, [&](TNetHandleInfo &t) { memcpy(ptInfo, &t, sizeof(t)); });
}

// The exported setters answer a dropped session as an unknown one: a
// success would tell the caller a session it no longer has took the value.
int CNetSdkData::SetPort(u32 dwHandle, u16 wPort)
{
    bool bValid = false;
    // Looks up dropped sessions as well, so that these can be logged apart from unknown handles;
    // the caller gets the same error for both.
    if (!WithRecord(dwHandle, false, [&](TNetHandleInfo &t) {
            bValid = t.bValid == 1;
            if (bValid) {
                // The flag is raised only by a port that differs, and setting the same port again
                // does not lower it.
                if (t.wPort != wPort) {
                    t.bPortChanged = 1;
                }
                t.wPort = wPort;
            }
        })) {
        return ERR_NET_INVALID_HANDLE;
    }
    if (!bValid) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CNetSdkData::SetPort] dwHandle %u invalid at set new port %u\n",
                      dwHandle, static_cast<u32>(wPort));
        return ERR_NET_INVALID_HANDLE;
    }
    return NET_OK;
}

// The output is written only when a valid session is found; otherwise it keeps the caller's value.
BOOL CNetSdkData::GetRealLogTimeStamp(u32 dwHandle, u32 *pdwTimeStamp)
{
    if (pdwTimeStamp == nullptr) {
        return FALSE;
    }
    return WithRecord(dwHandle, true, [&](TNetHandleInfo &t) { *pdwTimeStamp = t.dwRealLogTimeStamp; });
}

BOOL CNetSdkData::SetRealLogStartTimeStamp(u32 dwHandle, u32 dwTimeStamp)
{
    return WithRecord(dwHandle, true, [&](TNetHandleInfo &t) {
        t.dwRealLogTimeStamp = dwTimeStamp;
        // The count belongs to the start time, so a new start sets it back to zero in the same
        // locked step.
        t.dwRealLogNum = 0;
    });
}

BOOL CNetSdkData::SetRealLogNum(u32 dwHandle, u32 dwNum)
{
    return WithRecord(dwHandle, true, [&](TNetHandleInfo &t) { t.dwRealLogNum = dwNum; });
}

BOOL CNetSdkData::SetSysStatus(u32 dwHandle, u32 dwStatus)
{
    return WithRecord(dwHandle, true, [&](TNetHandleInfo &t) { t.dwSysStatus = dwStatus; });
}

BOOL CNetSdkData::SetNotifyEvtNum(u32 dwHandle, u32 dwNum)
{
    return WithRecord(dwHandle, true, [&](TNetHandleInfo &t) { t.dwNotifyEvtNum = dwNum; });
}

int CNetSdkData::RegNvrStateNty(u32 dwHandle, PFNvrStateNty pfFun)
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CNetSdkData::RegNvrStateNty] start, dwHandle=%u, pfFun=%p\n", dwHandle,
                  reinterpret_cast<void *>(pfFun));
    if (pfFun == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    if (!WithRecord(dwHandle, true, [&](TNetHandleInfo &t) {
            // The flag and the callback are set under one lock, so a reader of the record cannot
            // see detection switched on without its callback.
            t.bNvrStateDetect = 1;
            t.pfNvrStateNty = pfFun;
        })) {
        return ERR_NET_INVALID_HANDLE;
    }
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CNetSdkData::RegNvrStateNty] find, dwHandle=%u, pfFun=%p\n", dwHandle,
                  reinterpret_cast<void *>(pfFun));
    return NET_OK;
}

int CNetSdkData::UnregNvrStateNty(u32 dwHandle)
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CNetSdkData::UnregNvrStateNty] dwHandle=%u\n", dwHandle);
    // Clears the callback alone; bNvrStateDetect keeps its value, so a reader of the record must
    // be ready for a null callback.
    return WithRecord(dwHandle, true, [](TNetHandleInfo &t) { t.pfNvrStateNty = nullptr; }) ? NET_OK
                                                                                             : ERR_NET_INVALID_HANDLE;
}

int CNetSdkData::SetHeartbeatInterval(u32 dwHandle, u32 dwInterval)
{
    if (dwInterval < NETSDK_HEARTBEAT_MIN || dwInterval > NETSDK_HEARTBEAT_MAX) {
        return ERR_NET_INVALID_PARAM;
    }
    return WithRecord(dwHandle, true,
                      [&](TNetHandleInfo &t) {
                          t.dwHeartbeatInterval = dwInterval;
                          // Ticks counted towards the old interval are discarded, so the next
                          // query comes a full new interval from now.
                          t.dwHeartbeatTick = 0;
                      })
               ? NET_OK
               : ERR_NET_INVALID_HANDLE;
}

BOOL CNetSdkData::UpdateHandlePwd(u32 dwHandle, const char *pszNewPassword)
{
    if (pszNewPassword == nullptr) {
        return FALSE;
    }
    BOOL bOk = FALSE;
    // The user name and id come from the record itself, and the whole rebuild runs under the lock,
    // so the new block cannot be mixed with another login's data. Dropped sessions are accepted
    // too.
    const bool bFound = WithRecord(dwHandle, false, [&](TNetHandleInfo &t) {
        char achCredential[NETLOGIN_CREDENTIAL_LEN];
        char achAuthInfo[NETSDK_AUTHINFO_LEN];
        NetLoginCredential(t.szUserName, pszNewPassword, 0, t.szAuthenticationId, achCredential);
        // Built in a local buffer first: if the block does not fit, the session keeps its old,
        // complete one and the call returns FALSE.
        if (BuildXmlAuthInfo(achCredential, t.szAuthenticationId, achAuthInfo, sizeof(achAuthInfo), t.szUserName)) {
            memcpy(t.szAuthInfo, achAuthInfo, sizeof(t.szAuthInfo));
            bOk = TRUE;
        }
        explicit_bzero(achCredential, sizeof(achCredential));
    });
    return bFound && bOk;
}

// While the flag is non-zero, TakeDetectTurn holds back the state queries of this session; the
// caller has to set it to 0 for them to resume.
BOOL CNetSdkData::SetHandleChangePwd(u32 dwHandle, BOOL bChangePwd)
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[SetHandleChangePwd] dwHandle=%u, bChangePwd=%d \n", dwHandle, bChangePwd);
    return WithRecord(dwHandle, false, [&](TNetHandleInfo &t) { t.bChangePwd = static_cast<u32>(bChangePwd); });
}

BOOL CNetSdkData::SetHandleEnableAudCall(u32 dwHandle, BOOL bEnableAudCall)
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[SetHandleEnableAudCall] dwHandle=%u, bEnableAudCall=%d \n", dwHandle,
                  bEnableAudCall);
    return WithRecord(dwHandle, false,
                      [&](TNetHandleInfo &t) { t.bEnableAudCall = static_cast<u32>(bEnableAudCall); });
}

BOOL CNetSdkData::IsNvrStateDetect(u32 dwHandle)
{
    bool bDetect = false;
    WithRecord(dwHandle, true, [&](TNetHandleInfo &t) { bDetect = t.bNvrStateDetect != 0; });
    return bDetect;
}

// The record stays in the map with its contents until CreateHandle reuses it or Clear frees it;
// only the methods that ask for a valid session stop finding it.
BOOL CNetSdkData::InvalidateHandle(u32 dwHandle)
{
    return WithRecord(dwHandle, false, [](TNetHandleInfo &t) { t.bValid = 0; });
}

BOOL CNetSdkData::ReleaseHandle(u32 dwHandle, const char *pszAuthInfo)
{
    if (pszAuthInfo == nullptr) {
        return FALSE;
    }
    bool bDropped = false;
    WithRecord(dwHandle, true, [&](TNetHandleInfo &t) {
        // A handle may have been reused since the caller copied its block. Comparing and dropping
        // under the same lock leaves no gap in which a new login could take the handle and be
        // dropped instead.
        if (strncmp(t.szAuthInfo, pszAuthInfo, sizeof(t.szAuthInfo)) == 0) {
            t.bValid = 0;
            bDropped = true;
        }
    });
    return bDropped;
}

u32 CNetSdkData::HandleCount()
{
    CSemLock tLock(&m_hTableSem);
    return static_cast<u32>(m_mapHandle.size());
}

// Called once for a session in each pass, as every call advances the tick. Interval 1 queries on
// each call; with interval 3 the tick goes 1, 2, 3, and the third call resets it to 0 and queries.
bool CNetSdkData::TakeDetectTurn(u32 dwHandle)
{
    bool bQuery = false;
    WithRecord(dwHandle, true, [&](TNetHandleInfo &t) {
        if (t.dwHeartbeatInterval <= 1) {
            bQuery = true;
        } else if (++t.dwHeartbeatTick >= t.dwHeartbeatInterval) {
            t.dwHeartbeatTick = 0;
            bQuery = true;
        }
        // Tested last, so ticks go on counting during a password change; a turn that falls due
        // then is lost, and the session waits for its next one.
        if (t.bChangePwd != 0) {
            bQuery = false;
        }
    });
    return bQuery;
}

// Setting the count back after a successful heartbeat makes the limits in CountQueryFailure apply
// to failures in a row, not to the total over the session's life.
void CNetSdkData::ResetReconTimes(u32 dwHandle)
{
    WithRecord(dwHandle, false, [&](TNetHandleInfo &t) {
        if (t.nReconTimes > 0) {
            DebugLogPrint(
                DEBUGLOG_MOD_NETSDK, 2,
                "[CNetSdkData::QueryNvrState] heartbeat suc, reset nReconTimes, dwHandle=%u, nReconTimes=%d\n",
                dwHandle, static_cast<int>(t.nReconTimes));
            t.nReconTimes = 0;
        }
    });
}

namespace {

// Answers by which the device refuses the session for good.
bool IsRefusal(s32 nRet)
{
    // Any code not listed counts as a passing failure and is retried up to the limit.
    switch (nRet) {
    case ERR_NET_ISUPGRADE:
    case ERR_NET_PASS_ERR:
    case ERR_NET_AUTHID_ERR:
    case ERR_NET_USER_DISABLED:
    case ERR_NET_NO_GROUP_EXCLUSIVE_USER:
    case ERR_NET_EXCLUSIVE_USER_ALREADY_LOGIN:
    case ERR_NET_USER_INEXIST:
    case ERR_NET_USER_PASS_OVERTIME:
        return true;
    default:
        return false;
    }
}

const u32 IPC_MAX_FAILURES = 5;
const u32 NVR_MAX_FAILURES = 3;

}  // namespace

int CNetSdkData::CountQueryFailure(u32 dwHandle, s32 nRet)
{
    // Dropping is the default: it stands for an unknown handle, a refusal and a used-up limit.
    // Only a failure below the limit changes it.
    int nStep = NVRSTATE_STEP_DROP;
    const bool bFound = WithRecord(dwHandle, false, [&](TNetHandleInfo &t) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CNetSdkData::QueryNvrState] dwHandle=%u, nRet=%d, nReconTimes=%d\n",
                      dwHandle, nRet, static_cast<int>(t.nReconTimes));
        // A refusal drops the session at once, without using up the remaining attempts.
        if (IsRefusal(nRet)) {
            t.bValid = 0;
            return;
        }
        t.nReconTimes++;
        const bool bIpc = t.eDevType == DEVTYPE_IPC;
        // The count already includes this failure. A camera gets the quiet step for failures 1 to
        // 4 and is dropped at the 5th; other devices get the retry step for 1 and 2 and are
        // dropped at the 3rd.
        if (t.nReconTimes < (bIpc ? IPC_MAX_FAILURES : NVR_MAX_FAILURES)) {
            nStep = bIpc ? NVRSTATE_STEP_QUIET : NVRSTATE_STEP_RETRY;
            return;
        }
        t.bValid = 0;
        t.nReconTimes = 0;
    });
    if (!bFound) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CNetSdkData::QueryNvrState] discon proc, handle no exist.\n");
    }
    return nStep;
}

// Frees the records as they were allocated, with calloc and free. Copies handed out by GetHandle
// stay usable, but their handles are no longer known, and numbering starts again from 1.
BOOL CNetSdkData::Clear()
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CNetSdkData::Clear] begin.\n");
    {
        CSemLock tLock(&m_hTableSem);
        for (auto &tEntry : m_mapHandle) {
            free(tEntry.second);
        }
        m_mapHandle.clear();
    }
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CNetSdkData::Clear] end.\n");
    return TRUE;
}

void CNetSdkData::HandleDump()
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CNetSdkData::HandleDump] begin.\n");
    {
        CSemLock tLock(&m_hTableSem);
        for (const auto &tEntry : m_mapHandle) {
            const TNetHandleInfo &t = *tEntry.second;
            struct in_addr tAddr;
            // The address is passed on without swapping, so dwIPv4 is taken to be in network byte
            // order.
            tAddr.s_addr = t.tConnectParm.tIpAddr.dwIPv4;
            char achIp[INET_ADDRSTRLEN] = "";
            inet_ntop(AF_INET, &tAddr, achIp, sizeof(achIp));
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2,
                          "[CNetSdkData::HandleDump] dwHandle=%u, bValid=%d, eIpVersion=%d, dwIPv4=%s, "
                          "bNvrStateDetect=%d\n",
                          tEntry.first, static_cast<int>(t.bValid), static_cast<int>(t.tConnectParm.tIpAddr.eIpVersion),
                          achIp, static_cast<int>(t.bNvrStateDetect));
        }
    }
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CNetSdkData::HandleDump] end.\n");
}

// Must come after Clear and any other table call, since they all take the table semaphore closed
// here.
void CNetSdkData::CloseSems()
{
    CSemLock::CloseSem(&m_hTableSem);
    CSemLock::CloseSem(&m_hQuitSem);
}
