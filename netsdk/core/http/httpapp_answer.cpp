// The common road of every request: open, send, and receive one framed answer.
#include <arpa/inet.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>

#include "core/http/httpapp.h"
#include "core/http/httpapp_int.h"
#include "core/xml/logmask.h"
#include "core/xml/netsdkmsg.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"
#include "ulx/ulxos.h"

namespace {

const char *FindIn(const char *pszText, int nLen, const char *pszWhat)
{
    const void *p = memmem(pszText, static_cast<size_t>(nLen), pszWhat, strlen(pszWhat));
    return static_cast<const char *>(p);
}

bool SetTimeout(int hSocket, int nOpt, int nMs)
{
    timeval tTv;
    tTv.tv_sec = nMs / 1000;
    tTv.tv_usec = (nMs % 1000) * 1000;
    return setsockopt(hSocket, SOL_SOCKET, nOpt, &tTv, sizeof(tTv)) == 0;
}

}  // namespace

int HttpParseHead(const char *pszText, int nLen, int *pnHeadLen, int *pnContentLen)
{
    const char *pszEnd = FindIn(pszText, nLen, "\r\n\r\n");
    if (pszEnd == nullptr) {
        return HTTP_HEAD_INCOMPLETE;
    }
    const int nHeadLen = static_cast<int>(pszEnd - pszText) + 4;
    // Only the head announces the length: a body may well contain the same words.
    const char *pszCl = FindIn(pszText, nHeadLen, "Content-Length:");
    if (pszCl == nullptr) {
        return ERR_NET_PARSE_FAILED;
    }
    const char *p = pszCl + strlen("Content-Length:");
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    char *pszStop = nullptr;
    const long long llLen = strtoll(p, &pszStop, 10);
    // A negative or absurd length is never used as a size; no digits reads as 0.
    if (llLen < 0 || llLen > 0x7FFFFFFFLL - nHeadLen) {
        return ERR_NET_PARSE_FAILED;
    }
    *pnHeadLen = nHeadLen;
    *pnContentLen = static_cast<int>(llLen);
    return 0;
}

int HttpStatusOfHead(const char *pszText, int nHeadLen)
{
    const char *pszLine = FindIn(pszText, nHeadLen, "HTTP/1.1 ");
    if (pszLine == nullptr) {
        return -1;
    }
    return atoi(pszLine + strlen("HTTP/1.1 "));
}

void HttpDumpPacket(const char *pszBuf, int nBufLen, const char *pszTag)
{
    // The dump always reads 200 bytes; a smaller buffer is dumped from a copy.
    char achCopy[200] = {0};
    if (nBufLen < static_cast<int>(sizeof(achCopy))) {
        memcpy(achCopy, pszBuf, static_cast<size_t>(nBufLen > 0 ? nBufLen : 0));
        pszBuf = achCopy;
    }
    PrintRecvPacket(pszBuf, pszTag);
}

bool HttpLogOn(int nLevel)
{
    const TDebugLogModule *ptMod = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    return ptMod != nullptr && (nLevel <= ptMod->nRecordLevel || nLevel <= ptMod->nForwardLevel);
}

void HttpLogRecvText(int nLevel, const char *pszOwner, int nBufLen, const char *pszText)
{
    if (!HttpLogOn(nLevel)) {
        return;
    }
    char achMasked[DEBUGLOG_LINE_MAX];
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, nLevel, "%s recvbuflen=%d, recvmsg=\n%s\n", pszOwner, nBufLen,
                  LogMaskSecrets(pszText, achMasked, sizeof(achMasked)));
}

s32 CHttpApp::Open(const THttpVariant &tVar, TConnectParm tConnectParm)
{
    m_tConnectParm = tConnectParm;
    CreateSocket();
    if (!Connect()) {
        Close();
        return ERR_NET_CONNECT_FAILED;
    }
    if (m_tConnectParm.bEnableHttps && !CreateSSL()) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "%s CreateSSL fail \n", tVar.pszSslLog);
        Close();
        return ERR_NET_CREATE_SSL_FAILED;
    }
    const linger tLinger = {1, 0};  // the close resets rather than lingers
    const char *pszFailed = nullptr;
    if (setsockopt(m_hSocket, SOL_SOCKET, SO_LINGER, &tLinger, sizeof(tLinger)) != 0) {
        pszFailed = "SO_LINGER";
    } else if (!SetTimeout(m_hSocket, SO_SNDTIMEO, HttpScaledMs(tVar.nSendTimeoutMs))) {
        pszFailed = "SO_SNDTIMEO";
    } else if (!SetTimeout(m_hSocket, SO_RCVTIMEO, HttpScaledMs(tVar.nRecvTimeoutMs))) {
        pszFailed = "SO_RCVTIMEO";
    }
    if (pszFailed != nullptr) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "%s setsockopt SOL_SOCKET:%s failed, nRet=%d\n", tVar.pszOptLog, pszFailed,
                      UlxOsSockLastError());
        Close();
        return ERR_NET_SOCKET_OPT_FAILED;
    }
    return NET_OK;
}

s32 CHttpApp::SendPart(const THttpVariant &tVar, const char *pData, int nLen)
{
    // Linux counts a send time-out over the whole call, so a large body to a
    // reader that is slow but moving would time out; the time-out bounds a
    // stall instead: a call that moved some bytes is followed by another.
    int nSent = 0;
    int nRet = 0;
    while (nSent < nLen) {
        nRet = Send(pData + nSent, nLen - nSent);
        if (nRet <= 0) {
            break;
        }
        nSent += nRet;
    }
    if (nSent != nLen) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "%s send failed, nRet=%d\n", tVar.pszOptLog,
                      nSent == 0 && nRet < 0 ? m_nLastErr : nSent);
        Close();
        return ERR_NET_SEND_FAILED;
    }
    return NET_OK;
}

s32 CHttpApp::RecvFailed(const THttpVariant &tVar)
{
    if (tVar.pszRecvErrLog != nullptr) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "%s recv failed, nRet=%d\n", tVar.pszRecvErrLog, m_nLastErr);
    }
    Close();
    return (tVar.bRecvTimeoutCode && m_nLastErr == ULX_WSAETIMEDOUT) ? ERR_NET_RECV_TIMEOUT : ERR_NET_RECV_FAILED;
}

namespace {

const long long kMiB = 1048576;

// One receive time-out per MiB announced, at least one.
long long BodyAllowanceMs(int nReadMs, int nContentLen)
{
    const long long llMiBs = (static_cast<long long>(nContentLen) + kMiB - 1) / kMiB;
    return static_cast<long long>(nReadMs) * (llMiBs > 0 ? llMiBs : 1);
}

}  // namespace

s32 CHttpApp::AnswerTooSlow(const THttpVariant &tVar, int nReceived)
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "%s answer not complete in time, received=%d\n",
                  tVar.pszRecvErrLog != nullptr ? tVar.pszRecvErrLog : tVar.pszOptLog, nReceived);
    Close();
    return ERR_NET_RECV_TIMEOUT;
}

// Reads until the announced length is in. A head split over several reads is
// put together (the buffer's last byte stays free for the terminator).
// Besides the time-out of each read, the answer as a whole has a deadline, so
// that a peer that trickles cannot hold the call: the head within one receive
// time-out of the request, the rest within one more per MiB announced.
s32 CHttpApp::RecvAnswer(const THttpVariant &tVar, char *pszBuf, int nBufLen, THttpAnswer *ptAnswer)
{
    memset(pszBuf, 0, static_cast<size_t>(nBufLen));
    const int nReadMs = HttpScaledMs(tVar.nRecvTimeoutMs);
    const long long llStart = HttpNowMs();
    long long llDeadline = llStart + nReadMs;
    int nReadLimitMs = -1;  // the socket's receive time-out as this call last set it
    int nTotal = 0;
    int nHeadLen = -1;
    int nContentLen = 0;
    for (;;) {
        const int nRoom = nBufLen - 1 - nTotal;
        if (nRoom <= 0) {
            // Only a head without its end can fill the buffer.
            HttpDumpPacket(pszBuf, nBufLen, tVar.pszPacketTag);
            Close();
            return ERR_NET_RECV_OUT_MEM;
        }
        const long long llLeft = llDeadline - HttpNowMs();
        if (llLeft <= 0) {
            return AnswerTooSlow(tVar, nTotal);
        }
        // Each read may take a receive time-out, but never past the deadline;
        // the deadline moves out once the head is in, and so does the limit.
        const int nLimitMs = llLeft < nReadMs ? static_cast<int>(llLeft) : nReadMs;
        if (nLimitMs != nReadLimitMs) {
            nReadLimitMs = nLimitMs;
            HttpSetRecvTimeout(m_hSocket, nReadLimitMs);
        }
        const int nRet = Recv(pszBuf + nTotal, nRoom);
        if (nRet == 0) {
            Close();
            return ERR_NET_CONNECT_CLOSED;
        }
        if (nRet < 0) {
            if (m_nLastErr == ULX_WSAETIMEDOUT && HttpNowMs() >= llDeadline) {
                return AnswerTooSlow(tVar, nTotal);
            }
            return RecvFailed(tVar);
        }
        nTotal += nRet;
        if (nHeadLen < 0) {
            const int nHead = HttpParseHead(pszBuf, nTotal, &nHeadLen, &nContentLen);
            if (nHead == HTTP_HEAD_INCOMPLETE) {
                nHeadLen = -1;
                continue;
            }
            if (tVar.pszRecvMsgLog != nullptr) {
                HttpLogRecvText(5, tVar.pszRecvMsgLog, nBufLen, pszBuf);
            }
            if (nHead != 0) {
                HttpDumpPacket(pszBuf, nBufLen, tVar.pszPacketTag);
                Close();
                return ERR_NET_PARSE_FAILED;
            }
            if (static_cast<long long>(nHeadLen) + nContentLen > nBufLen - 1) {
                Close();
                return ERR_NET_RECV_OUT_MEM;
            }
            llDeadline = llStart + nReadMs + BodyAllowanceMs(nReadMs, nContentLen);
        }
        if (nTotal >= nHeadLen + nContentLen) {
            break;
        }
    }
    ptAnswer->nHeadLen = nHeadLen;
    ptAnswer->nContentLen = nContentLen;
    ptAnswer->nTotalLen = nTotal;
    return NET_OK;
}

s32 CHttpApp::Exchange(const THttpVariant &tVar, TConnectParm tConnectParm, char *pszBuf, int nBufLen,
                       THttpAnswer *ptAnswer)
{
    s32 nRet = Open(tVar, tConnectParm);
    if (nRet == NET_OK) {
        nRet = SendPart(tVar, pszBuf, static_cast<int>(strlen(pszBuf)));
    }
    if (nRet == NET_OK) {
        nRet = RecvAnswer(tVar, pszBuf, nBufLen, ptAnswer);
    }
    if (nRet == NET_OK) {
        m_nHttpStatus = HttpStatusOfHead(pszBuf, ptAnswer->nHeadLen);
        Close();
    }
    return nRet;
}

bool CHttpApp::ParseRedirect(const char *pszBuf)
{
    if (pszBuf == nullptr) {
        return false;
    }
    if (HttpLogOn(2)) {
        char achMasked[DEBUGLOG_LINE_MAX];
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::ParseRedirect] pszBuf=%s\n",
                      LogMaskSecrets(pszBuf, achMasked, sizeof(achMasked)));
    }
    // A redirect received over TLS must not lead the session to plain HTTP.
    if (m_tConnectParm.bEnableHttps) {
        return true;
    }
    // The host stays ours whatever host the answer names.
    m_tRedirectParm = m_tConnectParm;
    const char *pszLoc = strstr(pszBuf, "Location: ");
    const char *pszLf = pszLoc != nullptr ? strchr(pszLoc, '\n') : nullptr;
    if (pszLoc != nullptr && pszLf != nullptr) {
        pszLoc += strlen("Location: ");
        char achValue[512];
        size_t nLen = static_cast<size_t>(pszLf - pszLoc);
        if (nLen > sizeof(achValue) - 1) {
            nLen = sizeof(achValue) - 1;
        }
        memcpy(achValue, pszLoc, nLen);
        achValue[nLen] = '\0';
        u16 wPort;
        if (strstr(achValue, "https://") != nullptr) {
            m_tRedirectParm.bEnableHttps = 1;
            wPort = 443;
        } else {
            m_tRedirectParm.bEnableHttps = 0;
            wPort = 80;
        }
        const char *pszFrom = strchr(achValue, ']');
        if (pszFrom == nullptr) {
            pszFrom = strstr(achValue, "//");
        }
        const char *pszColon = pszFrom != nullptr ? strchr(pszFrom, ':') : nullptr;
        if (pszColon != nullptr) {
            wPort = static_cast<u16>(atoi(pszColon + 1));
        }
        m_tRedirectParm.tIpAddr.wPort = htons(wPort);
    }
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2,
                  "[CHttpApp::ParseRedirect] m_tRedirectParm.bEnableHttps=%d, m_tRedirectParm.tIpAddr.wPort=%d\n",
                  static_cast<int>(m_tRedirectParm.bEnableHttps), static_cast<int>(m_tRedirectParm.tIpAddr.wPort));
    return true;
}
