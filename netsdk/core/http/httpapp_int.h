/* Pieces shared by the files of the HTTP client; not for other users. */
#ifndef NETSDK_CORE_HTTP_HTTPAPP_INT_H
#define NETSDK_CORE_HTTP_HTTPAPP_INT_H

#include "core/http/httpapp.h"
#include "netsdktypes.h"

/* What one request operation does differently: its log texts, tags and time-outs. */
struct THttpVariant {
    const char *pszOptLog;     /* owner named in the socket-option and send texts */
    const char *pszSslLog;     /* owner named in the "CreateSSL fail" text */
    const char *pszRecvMsgLog; /* owner named in the received-text line; null: not logged */
    const char *pszRecvErrLog; /* owner named in the "recv failed" text; null: not logged */
    const char *pszPacketTag;  /* tag of the packet dump of a malformed head */
    int nSendTimeoutMs;
    int nRecvTimeoutMs;
    bool bRecvTimeoutCode; /* a read time-out is reported as such, not as a failed read */
};

/* Where the parts of a received answer lie in the buffer. */
struct THttpAnswer {
    int nHeadLen;    /* bytes up to and including the blank line */
    int nContentLen; /* the announced body length */
    int nTotalLen;   /* received bytes */
};

#define HTTP_CONNECT_TIMEOUT_MS 10000
#define HTTP_HEAD_INCOMPLETE 1

/* A time-out in milliseconds at the test scale. */
int HttpScaledMs(int nMs);
/* The monotonic clock in milliseconds. */
long long HttpNowMs();
/* SO_RCVTIMEO of a socket; false when it could not be set. */
bool HttpSetRecvTimeout(int hSocket, int nMs);

/*
 * Looks for the end of the head and its Content-Length in the nLen bytes
 * received so far. HTTP_HEAD_INCOMPLETE while the blank line has not come;
 * 0 with *pnHeadLen and *pnContentLen; ERR_NET_PARSE_FAILED when the head
 * announces no usable length.
 */
int HttpParseHead(const char *pszText, int nLen, int *pnHeadLen, int *pnContentLen);

/* The HTTP status number of a received head, or -1 without an "HTTP/1.1 " status line. */
int HttpStatusOfHead(const char *pszText, int nHeadLen);

/*
 * Reads the `responsestatus` of an answer body (not changed): *pnCode is the
 * number of its `statuscode`; the login error record, when given, gets
 * `retrytimes` and `unlockTime`. 0, or ERR_NET_PARSE_FAILED.
 */
int HttpParseStatus(const char *pszBody, int nBodyLen, TNetLoginErrInfo *ptErrInfo, int *pnCode);

/* The packet dump of an answer whose head could not be read, safe for any buffer size. */
void HttpDumpPacket(const char *pszBuf, int nBufLen, const char *pszTag);
/* Whether the SDK's log takes lines of this level at all. */
bool HttpLogOn(int nLevel);
/* "<owner> recvbuflen=%d, recvmsg=..." with password-like element values masked. */
void HttpLogRecvText(int nLevel, const char *pszOwner, int nBufLen, const char *pszText);

#endif
