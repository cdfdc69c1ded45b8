/*
 * corvalink's client-only WebSocket layer. A user creates a client stack,
 * prepares and starts the stack's one connection, queues messages to send and
 * receives whole messages and connection events through the callback of the
 * connection's subprotocol. Each stack runs its own service task; every
 * callback runs on it while the stack's connection lock is held, so a callback
 * must not call back into the layer for the same stack.
 *
 * Results are the base library's codes (appbase.h): APP_OK, APP_ERR_FAILED
 * (101), APP_ERR_INVALID (103), APP_ERR_NO_MEMORY (104: no idle connection, or
 * the send list is full) and APP_ERR_STATE (105: the connection is not
 * established).
 */
#ifndef NETSDK_LWSHELPER_H
#define NETSDK_LWSHELPER_H

#include <stdint.h>

#include "appbase.h"
#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWS_HELPER_CLIENT_STACK_NUM 256 /* stacks in one process */
#define LWS_HELPER_MAX_PROTO_NUM 4      /* entries of atProtos; at most 3 are used */
#define LWS_HELPER_PROTO_NAME_LEN 32
#define LWS_HELPER_MSG_HEADROOM 16       /* bytes in front of every payload, for the frame header */
#define LWS_HELPER_MAX_MSG_TO_SEND 2048  /* messages waiting on one connection */

/* Events passed to the callback. */
#define LWS_HELPER_C_EVENT_CONN_ERR 0     /* the connection failed or could not be started */
#define LWS_HELPER_C_EVENT_CONN_OK 1      /* the WebSocket handshake completed */
#define LWS_HELPER_C_EVENT_CONN_CLOSED 2  /* an established connection closed without LwsHelperClientConnClose */
#define LWS_HELPER_C_EVENT_RECEIVE_DATA 3 /* one whole message: pData, dwLen, bBinary */

/* Frame types of a message to send. */
#define LWS_HELPER_MSG_TEXT 0
#define LWS_HELPER_MSG_BINARY 1

/* A stack handle: the address of the stack's record. */
typedef struct TLwsHelperClientStack *HLwsHelperClient;

/*
 * Returns 0 when the event was handled; any other result closes the
 * connection for events 0 to 2 and is only logged for event 3. pData is valid
 * until the callback returns; bBinary is 0 except for event 3.
 */
typedef int32_t (*PFLwsHelperClientMsgCB)(HLwsHelperClient hInst, int32_t nConnID, int32_t eEvent,
                                          const void *pData, uint32_t dwLen, void *pvUser, int32_t bBinary);

typedef struct TLwsHelperClientProto {
    char achProtoName[LWS_HELPER_PROTO_NAME_LEN]; /* the subprotocol, not empty */
    PFLwsHelperClientMsgCB pfMsgCB;              /* not null */
    void *pvUser;                                 /* handed back to pfMsgCB */
} TLwsHelperClientProto;

typedef struct TLwsHelperSSLInfo {
    int32_t bUseSSL;              /* the stack may make TLS connections */
    const char *szCaFilePath;     /* CA file that servers are verified against besides the system store,
                                     or null for LwsHelperSetCaFilePath's setting */
    int32_t bAllowSelfSignedCert; /* accept a self-signed server certificate and skip the host-name check */
} TLwsHelperSSLInfo;

typedef struct TLwsHelperClientParam {
    int32_t nProtoNum; /* 1 to 3 */
    TLwsHelperClientProto atProtos[LWS_HELPER_MAX_PROTO_NUM];
    TLwsHelperSSLInfo tSSLInf;
    int32_t bEnableIpv6; /* 0 disables IPv6 in the stack */
} TLwsHelperClientParam;

typedef struct TLwsHelperConnParam {
    const char *szServIp;    /* address text, at most 63 characters are kept */
    uint16_t wServPort;
    const char *szHttpPath;  /* may be null; at most 127 characters are kept */
    const char *szProtoName; /* one of the stack's subprotocols */
    int32_t bUseSSL;
} TLwsHelperConnParam;

/* Releases a message's data buffer. */
typedef void (*PFLwsHelperFree)(void *pbyDataBuf);

/* A message to send. pbyDataBuf starts with LWS_HELPER_MSG_HEADROOM bytes that the layer fills. */
typedef struct TLwsHelperMsg {
    int32_t nType; /* LWS_HELPER_MSG_TEXT or LWS_HELPER_MSG_BINARY */
    uint8_t *pbyDataBuf;
    uint32_t dwLength; /* payload bytes after the headroom */
    PFLwsHelperFree pfFree;
} TLwsHelperMsg;

/* ---- stacks ---- */
NET_API int32_t LwsHelperClientInit(const TLwsHelperClientParam *ptParam, HLwsHelperClient *phInst);
/* Never call it on the stack's own task (from a callback). */
NET_API void LwsHelperClientUninit(HLwsHelperClient hInst);

/* ---- the connection ---- */
NET_API int32_t LwsHelperClientConnPrepareImpl(HLwsHelperClient hInst, const char *szServIp, uint16_t wServPort,
                                               const char *szHttpPath, const char *szProtoName, int32_t bUseSSL,
                                               int32_t *pnConnID);
/* Uses the stack's bUseSSL. */
NET_API int32_t LwsHelperClientConnPrepare(HLwsHelperClient hInst, const char *szServIp, uint16_t wServPort,
                                           const char *szHttpPath, const char *szProtoName, int32_t *pnConnID);
NET_API int32_t LwsHelperClientConnPrepareEx(HLwsHelperClient hInst, const TLwsHelperConnParam *ptParam,
                                             int32_t *pnConnID);
NET_API int32_t LwsHelperClientConnStart(HLwsHelperClient hInst, int32_t nConnID);
/* The connection closes within about 5 seconds; no LWS_HELPER_C_EVENT_CONN_CLOSED follows. */
NET_API int32_t LwsHelperClientConnClose(HLwsHelperClient hInst, int32_t nConnID);

/* ---- messages: a queued message belongs to the layer; one that failed to queue stays the caller's ---- */
NET_API TLwsHelperMsg *LwsHelperClientCreateMsgToSend(HLwsHelperClient hInst, int32_t nType, void *pbyDataBuf,
                                                      uint32_t dwLength, PFLwsHelperFree pfFree);
NET_API void LwsHelperClientDestroyMsgToSend(TLwsHelperMsg *ptMsgToSend);
NET_API int32_t LwsHelperClientAddMsgToSendList(HLwsHelperClient hInst, int32_t nConnID,
                                                TLwsHelperMsg *ptMsgToSend);

/* ---- settings of the whole layer ---- */
#define LWS_HELPER_DEFAULT_MAX_MSG_SIZE (16u * 1024u * 1024u)
#define LWS_HELPER_DEFAULT_TRACE_FILE "./log/lws-websockets.log"
/* Largest message that is joined from fragments; a larger one closes its connection. 0 restores the default. */
NET_API void LwsHelperSetMaxMsgSize(uint32_t dwMaxSize);
NET_API uint32_t LwsHelperGetMaxMsgSize(void);
/* The trace file; null or empty restores the default. Its folder is made when missing. */
NET_API void LwsHelperSetTraceFilePath(const char *szPath);
/* Copies the current path into szBuf (dwBufSize bytes, always terminated). */
NET_API void LwsHelperGetTraceFilePath(char *szBuf, uint32_t dwBufSize);
/* CA file trusted besides the system store by stacks created later whose szCaFilePath is null; null clears it. */
NET_API void LwsHelperSetCaFilePath(const char *szPath);
NET_API void LwsHelperGetCaFilePath(char *szBuf, uint32_t dwBufSize);
/* Frees the client TLS contexts kept for later stacks (at the SDK's clean-up); open stacks keep theirs. */
NET_API void LwsHelperClientCleanup(void);

/* ---- debug commands (also in the console's command table) ---- */
NET_API int32_t lwshelperclientshow(void);
NET_API int32_t lwshelperlog(int32_t nForwardLevel, int32_t nStdoutLevel);
NET_API int32_t lwslog(int32_t nLevel);
NET_API int32_t lwshelperlwslog(int32_t nFlag);

#ifdef __cplusplus
}
#endif

#endif
