/*
 * The session table: one record per login, keyed by a dense handle from 1.
 * Every operation holds the table semaphore; callers work on copies.
 */
#ifndef NETSDK_CORE_SESSION_NETSDKDATA_H
#define NETSDK_CORE_SESSION_NETSDKDATA_H

#include <map>

#include "core/http/connectparm.h"
#include "netsdkstate.h"
#include "ulx/ulxos.h"
#include "ulx/ulxtypes.h"

#define DEVTYPE_IPC 1
#define DEVTYPE_NVR 2

#define NETSDK_USERNAME_LEN 97
#define NETSDK_PASSWORD_LEN 17
#define NETSDK_AUTHINFO_LEN 512
#define NETSDK_AUTHENTICATIONID_LEN 34

#define NETSDK_HEARTBEAT_MIN 1
#define NETSDK_HEARTBEAT_MAX 30

#pragma pack(push, 1)
typedef struct TNetHandleInfo {
    u32 bValid;
    u32 dwIp;
    u16 wPort;
    TConnectParm tConnectParm;
    char szUserName[NETSDK_USERNAME_LEN];
    /* Kept zeroed: the session never stores the password in the clear; szAuthInfo carries the credential. */
    char szPassword[NETSDK_PASSWORD_LEN];
    char szAuthInfo[NETSDK_AUTHINFO_LEN];
    char szAuthenticationId[NETSDK_AUTHENTICATIONID_LEN];
    u32 nReconTimes;
    u32 dwHeartbeatInterval;
    u32 dwHeartbeatTick;
    u32 bNvrStateDetect;
    u32 dwRealLogTimeStamp;
    u32 dwRealLogNum;
    u32 dwSysStatus;
    u32 bPortChanged;
    u32 dwNotifyEvtNum;
    u32 bChangePwd;
    u32 bEnableAudCall;
    PFNvrStateNty pfNvrStateNty;
    u32 eDevType;
    u32 bIpcAuthIdByGet;
} TNetHandleInfo;
#pragma pack(pop)

/* What the state thread does after a failed query. */
enum ENvrStateFailStep {
    NVRSTATE_STEP_DROP = 0,   /* drop the session and report it lost */
    NVRSTATE_STEP_QUIET = 1,  /* counted, nothing reported */
    NVRSTATE_STEP_RETRY = 2,  /* counted, reported as a failed query */
};

class CNetSdkData {
public:
    static CNetSdkData *GetInstance();

    /* 1 and the handle, or 0 (no memory, or a text longer than its field). The password is not kept. */
    BOOL CreateHandle(u32 dwIp, u16 wPort, const char *pszUserName, const char *pszPassword,
                      const char *pszAuthInfo, const char *pszAuthId, TConnectParm tConnectParm, u32 *pdwHandle,
                      u32 eDevType, u32 bIpcAuthIdByGet);
    /* 1 and a copy of a valid session's record, else 0. */
    BOOL GetHandle(u32 dwHandle, TNetHandleInfo *ptInfo);
    int SetPort(u32 dwHandle, u16 wPort);
    BOOL GetRealLogTimeStamp(u32 dwHandle, u32 *pdwTimeStamp);
    BOOL SetRealLogStartTimeStamp(u32 dwHandle, u32 dwTimeStamp);
    BOOL SetRealLogNum(u32 dwHandle, u32 dwNum);
    BOOL SetSysStatus(u32 dwHandle, u32 dwStatus);
    BOOL SetNotifyEvtNum(u32 dwHandle, u32 dwNum);
    int RegNvrStateNty(u32 dwHandle, PFNvrStateNty pfFun);
    int UnregNvrStateNty(u32 dwHandle);
    int SetHeartbeatInterval(u32 dwHandle, u32 dwInterval);
    /* Rebuilds the session's credential and authentication block for a new password. */
    BOOL UpdateHandlePwd(u32 dwHandle, const char *pszNewPassword);
    BOOL SetHandleChangePwd(u32 dwHandle, BOOL bChangePwd);
    BOOL SetHandleEnableAudCall(u32 dwHandle, BOOL bEnableAudCall);
    BOOL IsNvrStateDetect(u32 dwHandle);
    /* Marks a session dropped: its record and handle go to the next login (the state thread's step). */
    BOOL InvalidateHandle(u32 dwHandle);
    /*
     * Drops a logged-out session, but only while the handle still holds that
     * session (the same authentication block), never a newer login's: TRUE when dropped.
     */
    BOOL ReleaseHandle(u32 dwHandle, const char *pszAuthInfo);
    /* Number of records, valid or not (handles run from 1 to it). */
    u32 HandleCount();

    /*
     * The state thread. It is defined on the floor above, with the state query
     * (api/state/): nothing in the core calls these members.
     * Start: 1, or 0 when no thread could be made.
     */
    BOOL StartNvrStateDetectTask();
    /* Ends the thread at the top of its next pass and waits for it. */
    void QuitNvrStateDetectTask();
    /* One pass over the table: every session due is queried (the thread's body; tests drive it). */
    void NvrStateDetectPass();
    /* One query of one session, its failure counting and its report. */
    void QueryNvrState(u32 dwHandle);

    /* Frees every record (cleanup, after the state thread stopped). */
    BOOL Clear();
    void HandleDump();
    /* Closes both semaphores (cleanup). */
    void CloseSems();

    /* The state thread's handle and quit semaphore live here. */
    ULX_TASK_HANDLE m_hStateThread;
    ULX_SEM_HANDLE m_hQuitSem;

private:
    CNetSdkData();
    static void *NvrStateDetectTask(void *pParam);
    /* Whether the pass queries the session now; counts its tick. */
    bool TakeDetectTurn(u32 dwHandle);
    void ResetReconTimes(u32 dwHandle);
    /* Counts a failed query: one of ENvrStateFailStep. */
    int CountQueryFailure(u32 dwHandle, s32 nRet);

    /* Runs fn on the record of a found (or only a valid) handle under the table lock; false when none. */
    template <typename F>
    bool WithRecord(u32 dwHandle, bool bValidOnly, F fn);

    std::map<u32, TNetHandleInfo *> m_mapHandle;
    ULX_SEM_HANDLE m_hTableSem;
};

#endif
