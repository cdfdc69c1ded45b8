/*
 * The SDK's push channel to recorders: one WebSocket connection per session
 * that asked for it, kept up by a connect task, with a heartbeat task, message
 * subscriptions and pushed messages handed to the application's callback.
 *
 * Lock order: the client layer's slot lock (held while it calls
 * WsEventCallBack) comes before m_tHandleLock, and nothing calls into the
 * client layer while holding m_tHandleLock. m_tStackUse is held (shared) by
 * every call into a handle's client stack and (exclusive) while a stack is
 * destroyed, so a stack is never destroyed under a caller that still uses it.
 */
#ifndef NETSDK_API_PUSH_WEBSOCKET_H
#define NETSDK_API_PUSH_WEBSOCKET_H

#include <map>
#include <mutex>
#include <shared_mutex>

#include "core/http/connectparm.h"
#include "lwshelper.h"
#include "netsdksubscribe.h"
#include "ulx/ulxos.h"
#include "ulx/ulxtypes.h"

#define WS_CONN_STATE_DISCONNECTED 0
#define WS_CONN_STATE_CONNECTING 1
#define WS_CONN_STATE_CONNECTED 2

#define WS_PROTO_NAME "tessel-cgi"

typedef struct TWsHandle {
    s32 bValid;
    char szNvrIp[64];
    u16 wPort;
    char szAuthInfo[512];
    char szHttpUrlPath[128];
    s32 nConnectId;
    s32 bUseSSL;
    HLwsHelperClient pWsStackIns;
    s32 eConState;
    s32 bSubscribeMsg;
    TNetSubscribeMsg tSubscribeMsg;
    u32 dwConnectingSince; /* tick at which eConState became connecting */
} TWsHandle;

/* Timings of the channel; tests shorten them. */
typedef struct TWsTiming {
    u32 dwConnectPassMs;       /* pause between two connect passes (2000) */
    u32 dwHeartBeatMs;         /* pause between two heartbeat passes (20000) */
    u32 dwConnectingTimeoutMs; /* a connect without any event is given up after this (30000) */
    u32 dwSubscribeCheckMs;    /* pause between two checks of a waiting subscription (100) */
} TWsTiming;

/* Starts a task of the channel (UlxTaskCreate by default); tests make it fail. */
typedef ULX_TASK_HANDLE (*PFWsTaskCreate)(ULX_TASK_ENTRY pfEntry, const char *pszName);

class CWebSocket {
public:
    static CWebSocket *GetInstance();

    BOOL Init();
    BOOL IsInit();
    BOOL CreateHandle(u32 dwHandle, TConnectParm tConnectParm, u16 wWsPort, const char *szAuthInfo,
                      const char *szUrl);
    void DisConnect(u32 dwHandle);
    int SubscribeMsg(u32 dwHandle, const TNetSubscribeMsg *ptSubscribe);
    void HandleDump();
    void QuitWsHeartBeatThread();
    void QuitWsConnectThread();
    BOOL Release();

    static int32_t WsEventCallBack(HLwsHelperClient hInst, int32_t nConnID, int32_t eEvent, const void *pData,
                                   uint32_t dwLen, void *pvUser, int32_t bBinary);

    int Post(u32 dwHandle, u8 *pbyBuf, u32 dwLen);
    void WsHeartBeat(u32 dwHandle);
    int DoSubscribeMsg(u32 dwHandle);
    void SetConnectState(u32 dwHandle, s32 eConState);

    /* Accessors; each takes the map lock on its own. */
    BOOL GetHandle(u32 dwHandle, TWsHandle *ptHandle);
    BOOL GetConnectId(u32 dwHandle, s32 *pnConnectId);
    BOOL GetWsStackIns(u32 dwHandle, HLwsHelperClient *phStack);
    BOOL IsConnected(u32 dwHandle);
    BOOL FindHandleByConnId(HLwsHelperClient hStack, s32 nConnectId, u32 *pdwHandle);
    BOOL GetNthConnected(u32 dwNth, u32 *pdwHandle);
    BOOL GetNthDisconnected(u32 dwNth, u32 *pdwHandle);
    u32 HandleCount();

    /* Trust setting of the channel's stacks: accept a recorder's self-signed certificate
     * without its being named by the CA setting (0 unless set, or CORVALINK_WS_ALLOW_SELF_SIGNED=1). */
    void SetAllowSelfSignedCert(BOOL bAllow);

    static void SetTimingForTest(const TWsTiming *ptTiming); /* null: the defaults */
    static void SetTaskCreateForTest(PFWsTaskCreate pfCreate); /* null: UlxTaskCreate */
    static TWsTiming Timing();

private:
    CWebSocket();
    CWebSocket(const CWebSocket &) = delete;
    CWebSocket &operator=(const CWebSocket &) = delete;

    static void *WsConnectTask(void *pParam);
    static void *WsHeartBeatTask(void *pParam);
    void ConnectPass();
    void DoWsConnect(u32 dwHandle);
    void CheckConnecting(u32 dwHandle);
    BOOL GetNth(u32 dwNth, s32 eConState, u32 *pdwHandle);
    HLwsHelperClient CreateStackInst(BOOL bIpv6);
    void SetConnectId(u32 dwHandle, s32 nConnectId);
    void SetSubscribeMsg(u32 dwHandle, const TNetSubscribeMsg *ptSubscribe);
    void SetSubscribed(u32 dwHandle);
    BOOL GetSubscribed(u32 dwHandle);
    s32 GetSubscribeNum(u32 dwHandle);
    void DestroyStack(HLwsHelperClient hStack, s32 nConnectId);

    s32 m_bInit;
    char m_achProtoName[32];
    ULX_TASK_HANDLE m_hWsConnectTask;
    ULX_TASK_HANDLE m_hWsHeartBeatTask;
    std::map<u32, TWsHandle *> m_mapHandle;
    ULX_EVENT_HANDLE m_hWsConnectStop;
    ULX_EVENT_HANDLE m_hWsHeartBeatStop;
    std::mutex m_tHandleLock;
    std::shared_mutex m_tStackUse;
    std::mutex m_tInitLock; /* Init and shut-down of the tasks */
    s32 m_bAllowSelfSignedCert;
};

#endif
