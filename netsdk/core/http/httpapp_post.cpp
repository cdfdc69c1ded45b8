// The request operations whose answer lands in one buffer.
#include <stdio.h>
#include <string.h>

#include "core/http/httpapp.h"
#include "core/http/httpapp_int.h"
#include "netsdkerrno.h"

namespace {

// Runs the request operations that read a whole answer into one buffer and turn it into a result
// code. Post, PostPlain and PostIpc hand the buffer to Exchange, while PutFormPostData makes the
// steps itself because its request goes out in up to three parts. Except in PostIpc, the body is
// then moved over the head and can be searched for a status block. The constants give each
// operation its log names and time-outs.
const THttpVariant kPost = {"[CHttpApp::Post]", "[CHttpApp::Post]", "[CHttpApp::Post]", "[CHttpApp::Post]",
                            "Post", 1000, 30000, true};
const THttpVariant kPostData = {"[CHttpApp::Post]", "[CHttpApp::Post]", "[CHttpApp::Post]", "[CHttpApp::Post]",
                                "Post", 1000, 10000, true};
const THttpVariant kHeartbeat = {"[CHttpApp::HeartbeatPost]", "[CHttpApp::Post]", nullptr,
                                 "[CHttpApp::HeartbeatPost]", "HeartbeatPost", 2000, 10000, true};
const THttpVariant kPutForm = {"[CHttpApp::PutFormPostData]", "[CHttpApp::PutFormPostData]", "[CHttpApp::Post]",
                               nullptr, "Post", 1000, 30000, false};
const THttpVariant kPostIpc = {"[CHttpApp::PostIpc]", "[CHttpApp::PostIpc]", "[CHttpApp::PostIpc]",
                               "[CHttpApp::PostIpc]", "Post", 1000, 30000, true};

enum { kHeartbeatBufLen = 4096, kSmallBufLen = 1024 };

// Moves the body to the buffer's start and terminates it.
void MoveBody(char *pszBuf, const THttpAnswer &tAnswer)
{
    // Source and target may overlap, hence memmove. With a head of 200 and a body of 500, bytes
    // 200 to 699 land at 0 to 499 and the terminator at 500, inside the space the answer already
    // used.
    memmove(pszBuf, pszBuf + tAnswer.nHeadLen, static_cast<size_t>(tAnswer.nContentLen));
    pszBuf[tAnswer.nContentLen] = '\0';
}

// The status line's verdict: 0 with the body moved to the buffer's start,
// 302 with *pbRedirect set (the caller reads the target), or 6003.
s32 TakeStatusLine(char *pszBuf, const THttpAnswer &tAnswer, bool *pbRedirect)
{
    const int nStatus = HttpStatusOfHead(pszBuf, tAnswer.nHeadLen);
    if (nStatus < 0) {
        return ERR_NET_PARSE_FAILED;
    }
    // The head must still be at the buffer's start for the caller's ParseRedirect, so this returns
    // before MoveBody overwrites it.
    if (nStatus == 302) {
        *pbRedirect = true;
        return 302;
    }
    MoveBody(pszBuf, tAnswer);
    return NET_OK;
}

// The device's own code when the body carries a status block, else 0.
s32 StatusOfBody(const char *pszBody, int nBodyLen, TNetLoginErrInfo *ptErrInfo, bool bDeviceRule)
{
    if (strstr(pszBody, "responsestatus") == nullptr) {
        return NET_OK;
    }
    int nCode = 0;
    const int nRet = HttpParseStatus(pszBody, nBodyLen, ptErrInfo, &nCode);
    if (nRet != NET_OK) {
        return nRet;
    }
    // Without the device rule the number goes back as it is, so a statuscode of 200 makes
    // PostPlain return 200, not NET_OK. With the rule, 10 and 200 give NET_OK, while 7, 9 and 404
    // are returned.
    if (!bDeviceRule) {
        return nCode;
    }
    // 10 (already logged in) and every other value up to 200 count as success.
    return (nCode > 200 || nCode == 7 || nCode == 9) ? nCode : NET_OK;
}

}  // namespace

s32 CHttpApp::Post(TConnectParm tConnectParm, char *pszBuf, int nBufLen, TNetLoginErrInfo *ptErrInfo,
                   BOOL bCheckStatus)
{
    // Cleared before any check, so that an early return leaves zeros rather than the values of an
    // earlier login.
    if (ptErrInfo != nullptr) {
        ptErrInfo->nLoginRetryTimes = 0;
        ptErrInfo->nLoginLockedTime = 0;
    }
    if (pszBuf == nullptr || nBufLen <= 0) {
        return ERR_NET_INVALID_PARAM;
    }
    THttpAnswer tAnswer;
    const s32 nRet = Exchange(kPost, tConnectParm, pszBuf, nBufLen, &tAnswer);
    if (nRet != NET_OK) {
        return nRet;
    }
    bool bRedirect = false;
    const s32 nLine = TakeStatusLine(pszBuf, tAnswer, &bRedirect);
    if (bRedirect) {
        ParseRedirect(pszBuf);
    }
    if (nLine != NET_OK) {
        return nLine;
    }
    if (!bCheckStatus) {
        return NET_OK;
    }
    return StatusOfBody(pszBuf, tAnswer.nContentLen, ptErrInfo, true);
}

s32 CHttpApp::PostPlain(const THttpVariant &tVar, TConnectParm tConnectParm, char *pszBuf, int nBufLen,
                        int *pnBodyLen)
{
    THttpAnswer tAnswer;
    const s32 nRet = Exchange(tVar, tConnectParm, pszBuf, nBufLen, &tAnswer);
    if (nRet != NET_OK) {
        return nRet;
    }
    // Set before the status line is judged: a redirect also reports its length, while a failed
    // Exchange leaves the caller's value untouched.
    if (pnBodyLen != nullptr) {
        *pnBodyLen = tAnswer.nContentLen;
    }
    bool bRedirect = false;
    const s32 nLine = TakeStatusLine(pszBuf, tAnswer, &bRedirect);
    if (bRedirect) {
        ParseRedirect(pszBuf);
    }
    if (nLine != NET_OK) {
        return nLine;
    }
    return StatusOfBody(pszBuf, tAnswer.nContentLen, nullptr, false);
}

s32 CHttpApp::PostData(TConnectParm tConnectParm, char *pszBuf, int nBufLen, int *pnBodyLen)
{
    if (pszBuf == nullptr || nBufLen <= 0 || pnBodyLen == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    return PostPlain(kPostData, tConnectParm, pszBuf, nBufLen, pnBodyLen);
}

s32 CHttpApp::PostIpv4(u32 dwIPv4, u16 wPort, char *pszBuf)
{
    // The caller passes no size, so its buffer must hold at least 1024 bytes.
    return Post(NetIpv4Target(dwIPv4, wPort), pszBuf, kSmallBufLen, nullptr, TRUE);
}

s32 CHttpApp::HeartbeatPost(TConnectParm tConnectParm, char *pszBuf)
{
    if (pszBuf == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    // The caller must provide 4096 bytes. The null pointer means that the body's length is not
    // reported, only its text.
    return PostPlain(kHeartbeat, tConnectParm, pszBuf, kHeartbeatBufLen, nullptr);
}

s32 CHttpApp::PutFormPostData(TConnectParm tConnectParm, const char *pszHead, const char *pszBoundary,
                              const char *pData, int nDataLen)
{
    if (pszHead == nullptr || pszBoundary == nullptr || (pData == nullptr && nDataLen != 0) || nDataLen < 0) {
        return ERR_NET_INVALID_PARAM;
    }
    char achTail[128];
    // The closing boundary is built before Open, so one that is too long costs no connection.
    // Eight characters are fixed, so a boundary of up to 119 fits with the terminator; "abc" gives
    // a tail of 11.
    const int nTailLen = snprintf(achTail, sizeof(achTail), "\r\n--%s--\r\n", pszBoundary);
    if (nTailLen < 0 || nTailLen >= static_cast<int>(sizeof(achTail))) {
        return ERR_NET_INVALID_PARAM;
    }
    s32 nRet = Open(kPutForm, tConnectParm);
    if (nRet == NET_OK) {
        // The text goes out unchanged, so it must already hold everything that comes before the
        // data.
        nRet = SendPart(kPutForm, pszHead, static_cast<int>(strlen(pszHead)));
    }
    if (nRet == NET_OK && nDataLen > 0) {
        nRet = SendPart(kPutForm, pData, nDataLen);
    }
    if (nRet == NET_OK) {
        nRet = SendPart(kPutForm, achTail, nTailLen);
    }
    char achAnswer[kSmallBufLen];
    THttpAnswer tAnswer;
    if (nRet == NET_OK) {
        nRet = RecvAnswer(kPutForm, achAnswer, sizeof(achAnswer), &tAnswer);
    }
    if (nRet != NET_OK) {
        return nRet;
    }
    Close();
    MoveBody(achAnswer, tAnswer);
    return StatusOfBody(achAnswer, tAnswer.nContentLen, nullptr, false);
}

s32 CHttpApp::PostIpc(TConnectParm tConnectParm, char *pszBuf)
{
    if (pszBuf == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    THttpAnswer tAnswer;
    const s32 nRet = Exchange(kPostIpc, tConnectParm, pszBuf, kSmallBufLen, &tAnswer);
    if (nRet != NET_OK) {
        return nRet;
    }
    // The body was not moved, so the search covers head and body, and the caller finds both in
    // pszBuf.
    return strstr(pszBuf, "deviceinfo") != nullptr ? NET_OK : ERR_NET_PARSE_FAILED;
}
