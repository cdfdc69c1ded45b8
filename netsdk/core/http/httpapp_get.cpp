// The download: the body goes to the caller's callback piece by piece.
#include <stdlib.h>
#include <string.h>

#include "core/http/httpapp.h"
#include "core/http/httpapp_int.h"
#include "core/memory/memmgr.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"
#include "ulx/ulxos.h"

namespace {

// Sends one GET request and streams the body of the answer to a callback. After Open and SendPart,
// a loop reads into one heap buffer: it collects bytes until the head is complete, checks the
// status, and from then on passes each read to HandOver and starts the buffer again. Two clocks
// bound the loop, one since the last data and one per progress window. The end or failure of a
// download shows in the return value, not in a callback.
const THttpVariant kGet = {"[CHttpApp::Post]", "[CHttpApp::Post]", "[CHttpApp::Get]", nullptr,
                           "GET", 1000, 30000, false};

enum { kGetBufLen = 1048576 };
// Progress of a download: its head, then at least this much (or the rest) in every receive time-out.
const long long kMinProgress = 1024;

// The record lives on the stack and pbyData points into Get's buffer, which the next read
// overwrites, so a callback must copy what it wants to keep before it returns. Without a callback
// the piece is dropped and the download still runs on.
void HandOver(PFAsyncResultNty pfFun, u32 dwHandle, u32 eType, uintptr_t dwUser, char *pData, int nLen, int nLine,
              bool bFirst)
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 4, "[CHttpApp::Get] pfFun = %p, line %d\n", reinterpret_cast<void *>(pfFun),
                  nLine);
    if (pfFun == nullptr) {
        return;
    }
    TNetDownloadData tCallBackInfo;
    tCallBackInfo.eState = DOWNLOADSTATE_DATA;
    tCallBackInfo.pbyData = reinterpret_cast<u8 *>(pData);
    tCallBackInfo.nDataLen = nLen;
    if (bFirst) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 4, "[CHttpApp::Get] pfFun(tCallBackInfo) tCallBackInfo.nResultLen = %d line %d\n",
                      static_cast<int>(sizeof(tCallBackInfo)), nLine);
    } else {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 4, "[CHttpApp::Get] pfFun(tCallBackInfo) tCallBackInfo.nResultLen = %d\n",
                      static_cast<int>(sizeof(tCallBackInfo)));
    }
    pfFun(dwHandle, NET_OK, dwUser, &tCallBackInfo, sizeof(tCallBackInfo), eType);
}

}  // namespace

s32 CHttpApp::Get(TConnectParm tConnectParm, const char *pszRequest, int /*nRequestBufLen*/, PFAsyncResultNty pfFun,
                  u32 dwHandle, u32 eType, uintptr_t dwUser)
{
    if (pszRequest == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    s32 nRet = Open(kGet, tConnectParm);
    if (nRet == NET_OK) {
        nRet = SendPart(kGet, pszRequest, static_cast<int>(strlen(pszRequest)));
    }
    if (nRet != NET_OK) {
        return nRet;
    }
    char *pszBuf = static_cast<char *>(ZeroMalloc(kGetBufLen));
    if (pszBuf == nullptr) {
        Close();
        return ERR_NET_ALLOC_MEM_FAILED;
    }
    // The buffer is reused after every hand-over, so a download of any size
    // completes; only the head has to fit in it.
    // Each read may take a receive time-out; besides, a download that makes no
    // progress for a receive time-out ends, so a peer that trickles cannot hold it.
    const int nReadMs = HttpScaledMs(kGet.nRecvTimeoutMs);
    long long llLastData = HttpNowMs();
    long long llWindowEnd = llLastData + nReadMs;
    long long llWindowBytes = 0;
    int nReadLimitMs = nReadMs;
    int nStored = 0;
    long long llReceived = 0;
    long long llTotalLen = -1;
    int nHeadLen = 0;
    int nContentLen = 0;
    while (llTotalLen < 0 || llReceived < llTotalLen) {
        // One byte stays free for the terminator written before the head is parsed, so a read
        // takes at most 1048575 bytes. Room can run out only while the head is incomplete, because
        // nStored goes back to 0 after each piece.
        const int nRoom = kGetBufLen - 1 - nStored;
        if (nRoom <= 0) {
            HttpDumpPacket(pszBuf, kGetBufLen, kGet.pszPacketTag);
            nRet = ERR_NET_RECV_OUT_MEM;
            break;
        }
        long long llNow = HttpNowMs();
        if (llNow >= llWindowEnd) {
            // Here -1 means that the head is not complete yet, which at the window's end is a
            // time-out however many bytes came. With 5000 bytes left a window needs 1024, with 400
            // left it needs 400.
            const long long llRest = llTotalLen < 0 ? -1 : llTotalLen - llReceived;
            if (llRest < 0 || llWindowBytes < (llRest < kMinProgress ? llRest : kMinProgress)) {
                DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::Get] no progress, nCurLen = %lld\n", llReceived);
                nRet = ERR_NET_RECV_TIMEOUT;
                break;
            }
            llWindowEnd = llNow + nReadMs;
            llWindowBytes = 0;
        }
        // The read waits for whichever clock ends first. At full scale, with data last seen at
        // 20000 and the window ending at 30000, a read begun at 20000 gets 10000 ms, not 30000.
        // The floor of 1 matters because a zero SO_RCVTIMEO means waiting without limit.
        const long long llLimit = (llLastData + nReadMs < llWindowEnd ? llLastData + nReadMs : llWindowEnd) - llNow;
        const int nLimitMs = llLimit > 1 ? static_cast<int>(llLimit) : 1;
        if (nLimitMs != nReadLimitMs) {
            nReadLimitMs = nLimitMs;
            HttpSetRecvTimeout(m_hSocket, nReadLimitMs);
        }
        const int nRead = Recv(pszBuf + nStored, nRoom);
        // The loop runs only while bytes are missing, so a close here means a cut-off download,
        // even if pieces have already reached the callback.
        if (nRead == 0) {
            nRet = ERR_NET_CONNECT_CLOSED;
            break;
        }
        if (nRead < 0) {
            llNow = HttpNowMs();
            // A read cut short by the progress window is looked at again above.
            if (m_nLastErr == ULX_WSAETIMEDOUT && llNow < llLastData + nReadMs) {
                continue;
            }
            nRet = ERR_NET_RECV_FAILED;
            break;
        }
        llLastData = HttpNowMs();
        llWindowBytes += nRead;
        char *pszPiece = pszBuf + nStored;
        bool bFirst = false;
        nStored += nRead;
        llReceived += nRead;
        if (llTotalLen < 0) {
            pszBuf[nStored] = '\0';
            const int nHead = HttpParseHead(pszBuf, nStored, &nHeadLen, &nContentLen);
            // nStored is kept, so the next read appends to the partial head and the whole text is
            // parsed again.
            if (nHead == HTTP_HEAD_INCOMPLETE) {
                continue;
            }
            HttpLogRecvText(5, kGet.pszRecvMsgLog, kGetBufLen, pszBuf);
            if (nHead != 0) {
                HttpDumpPacket(pszBuf, kGetBufLen, kGet.pszPacketTag);
                nRet = ERR_NET_PARSE_FAILED;
                break;
            }
            // An error page is no file: none of its body reaches the callback.
            m_nHttpStatus = HttpStatusOfHead(pszBuf, nHeadLen);
            if (m_nHttpStatus == 302) {
                ParseRedirect(pszBuf);
                nRet = 302;
                break;
            }
            if (m_nHttpStatus < 200 || m_nHttpStatus > 299) {
                DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::Get] HTTP status %d, no file\n", m_nHttpStatus);
                nRet = ERR_NET_PARSE_FAILED;
                break;
            }
            llTotalLen = static_cast<long long>(nHeadLen) + nContentLen;
            pszPiece = pszBuf + nHeadLen;
            bFirst = true;
        }
        // Bytes beyond the announced length are not the download's.
        const long long llPieceEnd = llReceived < llTotalLen ? llReceived : llTotalLen;
        // Positions count from the first byte of the head. With a head of 200 and a body of 1000,
        // a first read of 500 hands over 300 bytes; a second of 900 spans 500 to 1400, is cut at
        // 1200 and hands over 700.
        const long long llPieceStart = llReceived - (pszBuf + nStored - pszPiece);
        const int nPieceLen = static_cast<int>(llPieceEnd - llPieceStart);
        if (nPieceLen > 0) {
            HandOver(pfFun, dwHandle, eType, dwUser, pszPiece, nPieceLen, __LINE__, bFirst);
        }
        nStored = 0;
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 4, "[CHttpApp::Get] nTotalLen = %u, nContentLen = %u, nCurLen = %u\n",
                      static_cast<unsigned>(llTotalLen), static_cast<unsigned>(nContentLen),
                      static_cast<unsigned>(llReceived));
    }
    free(pszBuf);
    Close();
    return nRet;
}
