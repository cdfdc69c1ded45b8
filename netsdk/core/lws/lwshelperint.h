/* Records and helpers shared by the files of the WebSocket client layer. */
#ifndef NETSDK_CORE_LWS_LWSHELPERINT_H
#define NETSDK_CORE_LWS_LWSHELPERINT_H

#include <libwebsockets.h>

#include "applist.h"
#include "appmempool.h"
#include "apptask.h"
#include "lwshelper.h"
#include "ulx/debuglog.h"

static_assert(LWS_PRE == LWS_HELPER_MSG_HEADROOM, "the message headroom must match the library's frame pre-padding");

/* Connection slot states. */
enum {
    LWSH_STATE_IDLE = 0,
    LWSH_STATE_PREPARED = 1,
    LWSH_STATE_CONNECTING = 2,
    LWSH_STATE_ESTABLISHED = 3,
    LWSH_STATE_CONN_ERR = 4,
    LWSH_STATE_CLOSED = 5,
};

#define LWSH_SERVER_IP_LEN 64
#define LWSH_HTTP_PATH_LEN 128
#define LWSH_PROTO_NAME_LEN 64
#define LWSH_CA_PATH_LEN 512
#define LWSH_WSI_NUM 1
#define LWSH_CLOSE_TIMER_US 5000000
#define LWSH_SERVICE_WAIT_MS 10

struct TLwsHelperConnUser;

typedef struct TLwsHelperWsiInf {
    struct lws *ptConn;
    int32_t eState;
    int32_t nID;
    int32_t nProtoIndex;
    int32_t bNeedClose;
    int32_t bConnected;
    int32_t bRebuildContext;
    HAppDoubleList hMsgToSend;
    int32_t bConnErrCB;
    char achServerIP[LWSH_SERVER_IP_LEN];
    uint16_t wServerPort;
    char achHttpPath[LWSH_HTTP_PATH_LEN];
    char achProtoName[LWSH_PROTO_NAME_LEN];
    int32_t bUseSSL;
    int32_t bBinary;
    uint32_t dwTotalLen;
    HAppDoubleList hMsgCacheList;
    /* The user data of the connection being made; whoever releases it clears this, so it is freed once. */
    struct TLwsHelperConnUser *ptConnUser;
} TLwsHelperWsiInf;

struct TLwsHelperClientStack {
    int32_t nCltStackIndex;
    struct lws_context *ptLwsContext;
    TLwsHelperClientParam tParam;
    char achCaFilePath[LWSH_CA_PATH_LEN]; /* the caller's path text may not outlive the call */
    struct lws_protocols atProtocols[LWS_HELPER_MAX_PROTO_NUM];
    struct lws_context_creation_info tCtxInfo;
    HAppMemPool hMemPool;
    HAppTaskMgr TaskMgr;
    HAppTask Task;
    HAppLock hLwsStackLock;
    HAppLock hWsiInfoLock;
    TLwsHelperWsiInf WsiInf[LWSH_WSI_NUM];
    int32_t bNeedStop;
    HAppLock hNeedStopLock;
    int32_t bUseSSL;
    int32_t bInUse;          /* taken by LwsHelperClientInit, even when its context could not be made again */
    int32_t bServiceRunning; /* a service step is queued; read and written on the stack's task only */
    struct ssl_ctx_st *ptClientTls; /* the shared client TLS context this stack holds a reference to */
};
typedef struct TLwsHelperClientStack TLwsHelperClientStack;

/* Handed to the library as a connection's user pointer. */
typedef struct TLwsHelperConnUser {
    TLwsHelperClientStack *ptStack;
    int32_t nConnID;
} TLwsHelperConnUser;

/* A copy of one received fragment. */
typedef struct TLwsHelperFragCache {
    uint8_t *pbyData;
    uint32_t dwLen;
} TLwsHelperFragCache;

/* ---- logging on module 116 ---- */
#define LWSH_MOD DEBUGLOG_MOD_LWSHELPER
#define LWSH_ERR(fmt, ...) DebugLogPrint(LWSH_MOD, 2, "[ERR]%s:%d: " fmt, __func__, __LINE__, ##__VA_ARGS__)
/* An error about a stack: the prefixed line and the bare line at level 1. */
#define LWSH_ERR1(fmt, ...)                                  \
    do {                                                     \
        LWSH_ERR(fmt, ##__VA_ARGS__);                        \
        DebugLogPrint(LWSH_MOD, 1, fmt, ##__VA_ARGS__);      \
    } while (0)
#define LWSH_L1(fmt, ...) DebugLogPrint(LWSH_MOD, 1, fmt, ##__VA_ARGS__)
#define LWSH_INF(fmt, ...) DebugLogPrint(LWSH_MOD, 3, "[INF%d]%s: " fmt, __LINE__, __func__, ##__VA_ARGS__)
#define LWSH_DBG(fmt, ...) DebugLogPrint(LWSH_MOD, 4, "[DBG%d]%s: " fmt, __LINE__, __func__, ##__VA_ARGS__)
#define LWSH_TMP(fmt, ...) DebugLogPrint(LWSH_MOD, 5, "[TMP]%s: " fmt, __func__, ##__VA_ARGS__)
#define LWSH_CONN_FMT "[C]cstack[%p] ID %d:"

/* ---- lwshelperlog.cpp ---- */
uint32_t LwsHelperLogInit(void);
void LwsHelperSetModuleLevels(int32_t nForwardLevel, int32_t nStdoutLevel);
void emit_ulxlog(int nLevel, const char *szLine);
void LwsHelperComPrintLog(int nLevel, const char *szLine);
/* Registers the four debug commands in the console's table (repeatable). */
void LwsHelperRegistDebugCmds(void);
const char *LwsHelperReasonName(int nReason);

/* ---- lwshelpertrace.cpp ---- */
void LwsHelperTrace(const char *szFormat, ...) __attribute__((format(printf, 1, 2)));
/* The layer-wide CA file (empty when none), copied into szBuf. */
void LwsHelperCopyCaFilePath(char *szBuf, uint32_t dwBufSize);

/* ---- lwshelpertls.cpp ---- */
/* A reference to the process's client TLS context for this CA file (null or empty: none), or null. */
struct ssl_ctx_st *LwsHelperTlsTake(const char *szCaFile);
void LwsHelperTlsGive(struct ssl_ctx_st *ptCtx);
/* Gives the context's default vhost its client side on ptCtx, which the library never frees. */
bool LwsHelperTlsAttach(struct lws_context *ptContext, const struct lws_context_creation_info *ptInfo,
                        struct ssl_ctx_st *ptCtx);

/* ---- lwshelperlock.cpp ---- */
void LwsHelperLockTake(HAppLock hLock);
void LwsHelperLockGive(HAppLock hLock);
/* The slot's user callback, or null when the slot names no known subprotocol. */
int32_t LwsHelperCallUser(TLwsHelperClientStack *ptStack, TLwsHelperWsiInf *ptWsi, int32_t eEvent, const void *pData,
                          uint32_t dwLen, int32_t bBinary);
/* Empties the slot's two lists (releasing what they hold) and the connection fields. */
void LwsHelperSlotDropLists(TLwsHelperWsiInf *ptWsi);
void LwsHelperSetState(TLwsHelperClientStack *ptStack, TLwsHelperWsiInf *ptWsi, int32_t eState);

/* ---- lwshelpercb.cpp ---- */
int _LwsHelperClientCB(struct lws *wsi, enum lws_callback_reasons reason, void *user, void *in, size_t len);
void LwsHelperFreeFragCache(void *pData, void *pArg);

/* ---- lwshelperclient.cpp ---- */
/* The stack record of a handle, or null when it is not a stack in use. */
TLwsHelperClientStack *LwsHelperStackOf(HLwsHelperClient hInst);
/* Wakes the stack's service step from another thread (the library's wait has no time-out of its own). */
void LwsHelperWakeService(TLwsHelperClientStack *ptStack);
/* Destroys the context and makes it again from the kept creation information (on the stack's task). */
void LwsHelperRebuildContext(TLwsHelperClientStack *ptStack);
/* Asks for a writable callback when messages wait; only on the stack's task. */
void LwsHelperKickWrite(TLwsHelperClientStack *ptStack);

#endif
