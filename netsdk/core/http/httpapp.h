/*
 * The HTTP(S) client of the SDK: one object per request on the caller's
 * stack, one TCP (and TLS) connection per request operation. Every request
 * operation closes what it opened before it returns.
 */
#ifndef NETSDK_CORE_HTTP_HTTPAPP_H
#define NETSDK_CORE_HTTP_HTTPAPP_H

#include "core/http/connectparm.h"
#include "netsdktypes.h"
#include "ulx/ulxtypes.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

struct THttpVariant;
struct THttpAnswer;

class CHttpApp {
public:
    CHttpApp();

    /* Process-wide start-up and shut-down (NET_Init, NET_Cleanup). */
    static bool Init();
    static void Release();

    /*
     * Extra trust anchors for HTTPS beside the system store: a PEM file and a
     * directory of PEM files (null or "" for none), read once into one store.
     * Init takes them from the environment (CORVALINK_CA_FILE,
     * CORVALINK_CA_DIR) when they were not set.
     * A recorder with a self-signed certificate is trusted only when its
     * certificate is named here.
     */
    static void SetCaFile(const char *pszCaFile);
    static void SetCaDir(const char *pszCaDir);
    /* All connect, handshake, send and receive time-outs at this percentage (tests). */
    static void SetTimeScaleForTest(int nPercent);

    /* Building blocks. */
    bool CreateSocket();
    bool Connect();
    bool CreateSSL();
    int Send(const void *pData, int nLen);
    int Recv(void *pData, int nLen);
    bool Close();
    bool ParseRedirect(const char *pszBuf);

    /* Request operations: SDK result codes. */
    s32 Post(TConnectParm tConnectParm, char *pszBuf, int nBufLen, TNetLoginErrInfo *ptErrInfo, BOOL bCheckStatus);
    s32 PostData(TConnectParm tConnectParm, char *pszBuf, int nBufLen, int *pnBodyLen);
    s32 PostIpv4(u32 dwIPv4, u16 wPort, char *pszBuf);
    s32 HeartbeatPost(TConnectParm tConnectParm, char *pszBuf);
    s32 PutFormPostData(TConnectParm tConnectParm, const char *pszHead, const char *pszBoundary, const char *pData,
                        int nDataLen);
    s32 PostIpc(TConnectParm tConnectParm, char *pszBuf);
    s32 Get(TConnectParm tConnectParm, const char *pszRequest, int nRequestBufLen, PFAsyncResultNty pfFun,
            u32 dwHandle, u32 eType, uintptr_t dwUser);

    TConnectParm m_tConnectParm;
    /* The target that the last 302 answer named; kept for the caller after the call. */
    TConnectParm m_tRedirectParm;
    /* The number in the status line of the last answer received whole; -1 before one came. */
    int m_nHttpStatus;

private:
    s32 Open(const THttpVariant &tVar, TConnectParm tConnectParm);
    s32 SendPart(const THttpVariant &tVar, const char *pData, int nLen);
    s32 RecvAnswer(const THttpVariant &tVar, char *pszBuf, int nBufLen, THttpAnswer *ptAnswer);
    s32 RecvFailed(const THttpVariant &tVar);
    s32 AnswerTooSlow(const THttpVariant &tVar, int nReceived);
    // One exchange whose answer's status block is returned unchanged (no device-code rule).
    s32 PostPlain(const THttpVariant &tVar, TConnectParm tConnectParm, char *pszBuf, int nBufLen, int *pnBodyLen);
    s32 Exchange(const THttpVariant &tVar, TConnectParm tConnectParm, char *pszBuf, int nBufLen,
                 THttpAnswer *ptAnswer);
    bool Handshake();

    SSL *m_ptSsl;
    SSL_CTX *m_ptSslCtx;
    int m_hSocket;
    int m_nLastErr; /* socket error code of the last failed Send or Recv */
};

#endif
