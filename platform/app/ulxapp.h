/*
 * Applications and instances (internal): an application is a task with a
 * mailbox that hands each message to one of its instances, small state
 * machines that run one message at a time on that task.
 */
#ifndef ULX_APP_ULXAPP_H
#define ULX_APP_ULXAPP_H

#include "app/ulxmessage.h"
#include "ulx/ulxbase.h"

class CApp;

#define ULX_INST_STATE_HIS 10
#define ULX_APP_STATE_HIS 60
#define ULX_APP_CB_HIS 10
#define ULX_APP_MIN_PRIORITY 80
#define ULX_SEND_TIMER 10000u

/* One timer of an instance: its number and the timer module's block. */
struct TInstTimer {
    TInstTimer *pNext;
    u16 wTimer;
    void *pBlk;
};

class CInstance {
public:
    enum { DAEMON = ULX_INS_DAEMON };

    CInstance();
    virtual ~CInstance() {}
    virtual void DaemonInstanceEntry(CMessage *pMsg, CApp *pApp);
    virtual void InstanceEntry(CMessage *pMsg) = 0;
    virtual void DaemonInstanceDump(u32 dwParam);
    virtual void InstanceDump(u32 dwParam);
    virtual void InstanceExit() {}

    int post(u32 dwDstId, u16 wEvent, const void *pContent = nullptr, u16 wLen = 0, u32 dwDstNode = 0);
    int post(const void *pAlias, u8 byAliasLen, u16 wDstApp, u32 dwDstNode, u16 wEvent,
             const void *pContent = nullptr, u16 wLen = 0);
    int send(u32 dwDstId, u16 wEvent, const void *pContent = nullptr, u16 wLen = 0, u32 dwDstNode = 0);
    int send(const void *pAlias, u8 byAliasLen, u16 wDstApp, u32 dwDstNode, u16 wEvent,
             const void *pContent = nullptr, u16 wLen = 0);
    int SetSyncAck(const void *pAck, u16 wLen);
    int SetTimer(u16 wTimer, u32 dwMs);
    int SetAbsTimer(u16 wTimer, u16 wYear, u8 byMonth, u8 byDay, u8 byHour, u8 byMinute, u8 bySecond);
    int KillTimer(u16 wTimer);
    void NextState(u32 dwState);
    void log(u8 byLevel, const char *szFormat, ...) ULX_PRINTF(3, 4);
    BOOL GetAlias(u8 *pBuf, u8 byBufLen, u8 *pbyLen);
    void PrintStateHistory();

    u16 GetAppId() const { return m_wAppId; }
    u16 GetInsId() const { return m_wInsId; }
    u32 CurState() const { return m_dwState; }

    /* Puts the instance into its start state when its application is created. */
    void Prepare(u16 wAppId, u16 wInsId, u8 byMaxAliasLen);
    /* Kills every timer, returns its record and closes the timer semaphore. */
    void Release();
    void ReleaseTimers();

    u16 m_wAppId;
    u16 m_wInsId;
    u8 m_abyAlias[ULX_MAX_ALIAS_LEN];
    u8 m_byAliasLen;
    u8 m_byMaxAliasLen;
    u32 m_dwState;
    u32 m_dwPrevState;
    u8 m_byHisIdx;
    u32 m_dwStateChanges;
    struct {
        u32 dwChange;
        u32 dwState;
    } m_atStateHis[ULX_INST_STATE_HIS];
    ULX_SEM_HANDLE m_hTimerSem;
    TInstTimer *m_pTimerList;
#ifdef ULX_VARIANT_RENDIX
    /* Timers whose expiry could not be delivered and waits in the wheel again,
     * under the timer semaphore; each number once. */
    enum { PENDING_MAX = 32 };
    void AddPendingTimer(u16 wTimer);
    void RemovePendingTimer(u16 wTimer);
    u32 PendingTimerCount();
    u16 m_awPendingTimer[PENDING_MAX];
    u32 m_dwPendingTimers;
#endif

private:
    int SendWait(CApp *pApp);
};

struct TAppStateHis {
    u16 wInsId;
    u32 dwState;
    u16 wEventRecv;
    u16 wEventSend;
};

struct TAppCbHis {
    u32 dwSeq;
    u16 wInsId;
    u16 wEvent;
    u16 wType;
    u32 dwStartTick;
    u32 dwEndTick;
    char achEntry[30];
};

class CApp {
public:
    CApp();
    virtual ~CApp() {}
    virtual CInstance *GetInstance(u16 wInsId) = 0;
    virtual BOOL SetInstAlias(u16 wInsId, const void *pAlias, u8 byLen) = 0;
    virtual CInstance *FindInstByAlias(const void *pAlias, u8 byLen) = 0;
    virtual u32 GetInstanceNumber() = 0;
    virtual u8 GetMaxAliasLen() = 0;
    virtual BOOL InitAliasArray() = 0;
    virtual BOOL ClearInstAlias(u16 wInsId, const void *pAlias, u8 byLen) = 0;

    u8 GetPriority() const { return m_byPriority; }
    /* 0 created and running, 1 refused. */
    int CreateApp(const char *szName, u16 wAppId, u8 byPriority, u32 dwMaxWaiting);

    /* Counters, each under the application semaphore. */
    u32 WaitingCount();
    void MsgCountIn();
    void MsgCountProcessed();
    void MsgCountBack();
    void MsgCountDropped();
    void RecordLastPost(u16 wEvent);
    void CountTimerExpiry();

    void PrintCallbackHistory();
    void PrintStateHistory();

    const char *Name() const { return m_pszName != nullptr ? m_pszName : ""; }
    u16 AppId() const { return m_wAppId; }
    CMessage *CurMsg() const { return m_pCurMsg; }

    u32 msgInCome;
    u32 msgProcessed;
    u32 msgWaitingTop;
    u32 maxWaiting;
    u32 msgdropped;
    char *m_pszName;
    ULX_MAIL_HANDLE m_hMailRead;
    ULX_MAIL_HANDLE m_hMailWrite;
    u32 bakmsg;
    ULX_MAIL_HANDLE m_hBakRead;
    ULX_MAIL_HANDLE m_hBakWrite;
    u32 m_dwTaskId;
    u16 scrnTraceFlag;
    u16 fileTraceFlag;
    u8 scrnLogLevel;
    u8 fileLogLevel;
    u16 m_wAppId;
    u8 m_byPriority;
    u16 m_wLastIdleIns;
    ULX_TASK_HANDLE m_hTask;
    ULX_SEM_HANDLE m_hSem;
    CMessage *m_pCurMsg;
    u16 m_wLastPostEvent;
    u32 m_dwTimerExpiries;
    TAppStateHis m_atStateHis[ULX_APP_STATE_HIS];
    u8 m_byStateHisRead;
    u8 m_byStateHisWrite;
    u32 m_dwCbHisEnable;
    u8 m_byCbHisWrite;
    u32 m_dwCbHisSeq;
    TAppCbHis m_atCbHis[ULX_APP_CB_HIS];
    BOOL m_bQuit;  /* Quit has run */
    BOOL m_bEnded; /* the task is gone; the object may be freed */
    u32 m_dwMailHolds; /* posts writing to the mailbox now (CAppMailHold) */

    /* Reads the next message pointer: parked messages first (the application task's step 1). */
    CMessage *NextMessage(BOOL *pbMailFailed);
    /* Hands one message to its instances (everything after reading it). FALSE: the task must end. */
    BOOL HandleMessage(CMessage *pMsg);
    /* Ends the application on its own task (the task itself ends after it). */
    void Quit();
    BOOL Ended() const { return __atomic_load_n(&m_bEnded, __ATOMIC_ACQUIRE); }

private:
    void Deliver(CInstance *pIns, CMessage *pMsg, BOOL bDaemon);
    void Answer(CMessage *pMsg);
    BOOL TraceOn(u16 wBit) const { return ((scrnTraceFlag | fileTraceFlag) & wBit) != 0; }
};

/* The application a post writes to, held for the post: the application's
 * quit leaves the table first and then waits until no post holds it before
 * it empties and closes its mailboxes. Empty when there is no such
 * application. */
class CAppMailHold {
public:
    explicit CAppMailHold(u16 wAppId);
    ~CAppMailHold();
    CAppMailHold(const CAppMailHold &) = delete;
    CAppMailHold &operator=(const CAppMailHold &) = delete;
    CApp *App() const { return m_pApp; }

private:
    CApp *m_pApp;
};

/* One entry of the alias table: bucket or overflow slot. */
struct TAliasEntry {
    u16 wInsId;  /* 0xFFFF free */
    u32 dwBucket;
    u32 dwNext;  /* overflow slot, 0xFFFF none */
};

/* The alias table of a template, worked on by the shared routines in ulxalias.cpp. */
struct TAliasTable {
    TAliasEntry *patBucket;
    TAliasEntry *patOverflow;
    u32 *pdwOverflowUsed;
    u32 dwNum;
    u8 byMaxLen;
};

u32 AliasHash(const void *pAlias, u8 byLen, u32 dwNum);
void AliasInit(TAliasTable *pt);
BOOL AliasSet(CApp *pApp, TAliasTable *pt, u16 wInsId, const void *pAlias, u8 byLen);
CInstance *AliasFind(CApp *pApp, TAliasTable *pt, const void *pAlias, u8 byLen);
BOOL AliasClear(CApp *pApp, TAliasTable *pt, u16 wInsId, const void *pAlias, u8 byLen);

class CAppNoData {};

template <class I, u32 N, class D = CAppNoData, u8 L = 0>
class zTemplate : public CApp, public D {
public:
    zTemplate() { InitAliasArray(); }
    CInstance *GetInstance(u16 wInsId) override
    {
        if (wInsId == ULX_INS_DAEMON) {
            return &m_tDaemon;
        }
        if (wInsId >= 1 && wInsId <= N) {
            return &m_atInst[wInsId - 1];
        }
        return nullptr;
    }
    BOOL SetInstAlias(u16 wInsId, const void *pAlias, u8 byLen) override
    {
        TAliasTable t = Table();
        return AliasSet(this, &t, wInsId, pAlias, byLen);
    }
    CInstance *FindInstByAlias(const void *pAlias, u8 byLen) override
    {
        TAliasTable t = Table();
        return AliasFind(this, &t, pAlias, byLen);
    }
    u32 GetInstanceNumber() override { return N; }
    u8 GetMaxAliasLen() override { return L; }
    BOOL InitAliasArray() override
    {
        TAliasTable t = Table();
        AliasInit(&t);
        return TRUE;
    }
    BOOL ClearInstAlias(u16 wInsId, const void *pAlias, u8 byLen) override
    {
        TAliasTable t = Table();
        return AliasClear(this, &t, wInsId, pAlias, byLen);
    }

    I m_tDaemon;
    I m_atInst[N];
    TAliasEntry m_atBucket[N];
    TAliasEntry m_atOverflow[N];
    u32 m_dwOverflowUsed = 0;

private:
    TAliasTable Table() { return TAliasTable{m_atBucket, m_atOverflow, &m_dwOverflowUsed, N, L}; }
};

/* The application table of this copy: null for 0, numbers above 512 and free entries. */
CApp *UlxGetApp(u32 dwAppId);

#endif
