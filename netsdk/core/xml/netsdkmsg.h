/*
 * The HTTP request head, the request envelope around a printed request, the
 * WebSocket wrapper, the multipart upload head and the authentication block.
 * Every builder takes the size of its destination and writes bounded.
 */
#ifndef NETSDK_CORE_XML_NETSDKMSG_H
#define NETSDK_CORE_XML_NETSDKMSG_H

#include "core/xml/xmlhelper.h"
#include "ulx/ulxtypes.h"

#define NETSDK_HOST_MAX 128
#define NETSDK_AUTHID_LEN 32

/* The Host value of every request head (default "127.0.0.1"). 0, or ERR_NET_INVALID_PARAM
 * for a missing, empty or over-long value or one holding blanks, controls or '"'. */
int NetSdkSetHttpHost(const char *pszHost);
void NetSdkGetHttpHost(char *pszOut, int nSize);

/* A request path fit for the request line: starts with "/", no blank or control character. */
BOOL NetSdkPathIsSafe(const char *pszPath);

/* Writes the head from the start of pszDst; 1, or 0 for a missing or unsafe argument or a head
 * that does not fit in nDstSize bytes with its terminator. */
int BuildHttpHead(char *pszDst, int nDstSize, const char *pszMethod, const char *pszPath, int nContentLen);

/* Head and "<contentroot>" block request "</contentroot>" into a cleared buffer; 1, or 0
 * (callers report ERR_NET_SEND_OUT_MEM) when it does not fit or an argument is missing. */
int BuildMsg(char *pszDst, int nBufLen, const char *pszPath, const char *pszMethod, const char *pszAuthInfo,
             const char *pszRequest);
/* The same, printing the request element straight into the buffer (no text copy). */
int BuildMsgXml(char *pszDst, int nBufLen, const char *pszPath, const char *pszMethod, const char *pszAuthInfo,
                const TXmlNode *ptRequest);
/* The same; a message that does not fit is logged as "[pszBuilder] pszXmlOut too small, nBufLen=%d". */
int BuildMsgXmlAs(const char *pszBuilder, char *pszDst, int nBufLen, const char *pszPath, const char *pszMethod,
                  const char *pszAuthInfo, const TXmlNode *ptRequest);
/* Whether a message build of this thread failed only because the message did not fit its buffer, since the
 * last call; the answer is cleared. */
bool NetSdkMsgTakeOutOfRoom(void);
/* A POST envelope without clearing the buffer first. */
int BuildPostMsg(char *pszDst, int nBufLen, const char *pszPath, const char *pszAuthInfo, const char *pszRequest);
/* "<WsMsg>" block message "</WsMsg>" (no HTTP head) into a cleared buffer. */
int BuildWsMsg(char *pszDst, int nBufLen, const char *pszAuthInfo, const char *pszMessage);
/* The same, printing the message (an element or a whole document) straight into the buffer. */
int BuildWsMsgXml(char *pszDst, int nBufLen, const char *pszAuthInfo, const TXmlNode *ptMessage);
/* The head of a multipart file upload; the data and the closing delimiter are sent behind it.
 * 0 when a pointer is missing, the path is unsafe, the file name, boundary or cookie holds CR,
 * LF or '"', or a part does not fit its area or the destination. */
int BuildFormDataMsg(char *pszDst, int nBufLen, const char *pszPath, const char *pszFileName,
                     const char *pszBoundary, int nDataLen, const char *pszCookie);

/* The printed authentication block of a session into pszOut (nOutSize bytes); 1 or 0. */
int BuildXmlAuthInfo(const char *pszPassword, const char *pszAuthId, char *pszOut, int nOutSize,
                     const char *pszUserName);
/* Authenticationid of a GetAuthenticationidResp answer (parsed in place) into NETSDK_AUTHID_LEN bytes. */
int ParseXmlGetAuthenticationid(char *pszAnswer, char *pszAuthId);

/* Logs the first 200 bytes of a received buffer as text and as hex; the buffer holds at least 200 bytes. */
void PrintRecvPacket(const char *pbyBuf, const char *pszTag);

#endif
