// What the channel sends: heartbeats and subscriptions, each queued on the handle's connection.
#include <stdlib.h>
#include <string.h>

#include "api/push/websocket.h"
#include "api/push/wsrequest.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

#define WSLOG(...) DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, __VA_ARGS__)

namespace {

// Both buffers hold the headroom followed by the text: 16 + 1008 = 1024 bytes here and 16 + 4080 =
// 4096 below.
const u32 kHeartBeatBufLen = LWS_HELPER_MSG_HEADROOM + WS_HEARTBEAT_XML_LEN;
const u32 kSubscribeBufLen = LWS_HELPER_MSG_HEADROOM + WS_SUBSCRIBE_XML_LEN;
// The 51st failed check ends the wait without another sleep, so there are at most 50 sleeps; an
// interval of 100 ms would make that about 5 seconds.
const int kSubscribeMaxChecks = 51;

// Given to the client layer as the release function; it must match the calloc used by the callers
// of Post.
void FreeBuf(void *pbyBuf)
{
    free(pbyBuf);
}

}  // namespace

// Takes over pbyBuf whatever the result, so callers must not touch it afterwards. The buffer
// starts with the headroom, while dwLen counts only the text behind it.
int CWebSocket::Post(u32 dwHandle, u8 *pbyBuf, u32 dwLen)
{
    if (pbyBuf == nullptr) {
        WSLOG("[CWebSocket::Post] param error, dwHandle=%u\n", dwHandle);
        return ERR_NET_INVALID_PARAM;
    }
    // Held until the message is queued: a disconnect destroys the stack only after that.
    std::shared_lock<std::shared_mutex> tUse(m_tStackUse);
    s32 nConnectId = -1;
    HLwsHelperClient hStack = nullptr;
    if (!GetConnectId(dwHandle, &nConnectId)) {
        WSLOG("[CWebSocket::Post] GetConnectId failed, dwHandle=%u\n", dwHandle);
        free(pbyBuf);
        return ERR_NET_INVALID_HANDLE;
    }
    if (!GetWsStackIns(dwHandle, &hStack)) {
        WSLOG("[CWebSocket::Post] GetWsStackIns failed, dwHandle=%u\n", dwHandle);
        free(pbyBuf);
        return ERR_NET_INVALID_HANDLE;
    }
    if (hStack == nullptr) {
        WSLOG("[CWebSocket::Post] NULL == pWsStackIns, dwHandle=%u\n", dwHandle);
        free(pbyBuf);
        return ERR_NET_INVALID_HANDLE;
    }
    // Until this call succeeds, each failing path frees the buffer itself. Afterwards the message
    // holds it together with FreeBuf.
    TLwsHelperMsg *ptMsg = LwsHelperClientCreateMsgToSend(hStack, LWS_HELPER_MSG_TEXT, pbyBuf, dwLen, FreeBuf);
    if (ptMsg == nullptr) {
        WSLOG("[CWebSocket::Post] LwsHelperClientCreateMsgToSend failed.\n");
        free(pbyBuf);
        return ERR_NET_SEND_FAILED;
    }
    const int32_t eRet = LwsHelperClientAddMsgToSendList(hStack, nConnectId, ptMsg);
    if (eRet != APP_OK) {
        WSLOG("[CWebSocket::Post] LwsHelperClientAddMsgToSendList failed, eRet=%d\n", eRet);
        // Destroying the message is the whole cleanup here; a free of pbyBuf as well would release
        // it twice.
        LwsHelperClientDestroyMsgToSend(ptMsg);
        return ERR_NET_SEND_FAILED;
    }
    return NET_OK;
}

// Has no result for the caller: each failure is only logged, and the next heartbeat is a fresh
// attempt.
void CWebSocket::WsHeartBeat(u32 dwHandle)
{
    TWsHandle tWsHandle;
    if (!GetHandle(dwHandle, &tWsHandle)) {
        WSLOG("[CWebSocket::WsHeartBeat] GetHandle failed, dwHandle=%u\n", dwHandle);
        return;
    }
    u8 *pbyBuf = static_cast<u8 *>(calloc(1, kHeartBeatBufLen));
    if (pbyBuf == nullptr) {
        WSLOG("[CWebSocket::WsHeartBeat] alloc mem failed, size=%d\n", static_cast<int>(kHeartBeatBufLen));
        return;
    }
    // The XML goes behind the headroom, but Post gets the start of the buffer.
    char *pszXml = reinterpret_cast<char *>(pbyBuf + LWS_HELPER_MSG_HEADROOM);
    if (!BuildXmlWsHeartBeat(pszXml, tWsHandle.szAuthInfo)) {
        WSLOG("[CWebSocket::WsHeartBeat] build xml failed, ERR_NET_SEND_OUT_MEM(%d)\n", ERR_NET_SEND_OUT_MEM);
        free(pbyBuf);
        return;
    }
    const int nRet = Post(dwHandle, pbyBuf, static_cast<u32>(strlen(pszXml)));
    WSLOG("[CWebSocket::WsHeartBeat] Post, nRet=%d, dwHandle=%u\n", nRet, dwHandle);
}

// Sends the subscription stored in the handle's record, not one passed in, so SetSubscribeMsg must
// have run before.
int CWebSocket::DoSubscribeMsg(u32 dwHandle)
{
    WSLOG("[CWebSocket::DoSubscribeMsg] begin, dwHandle=%u\n", dwHandle);
    TWsHandle tWsHandle;
    if (!GetHandle(dwHandle, &tWsHandle)) {
        WSLOG("[CWebSocket::DoSubscribeMsg] GetHandle failed, dwHandle=%u\n", dwHandle);
        return ERR_NET_INVALID_HANDLE;
    }
    u8 *pbyBuf = static_cast<u8 *>(calloc(1, kSubscribeBufLen));
    if (pbyBuf == nullptr) {
        WSLOG("[CWebSocket::DoSubscribeMsg] alloc mem failed, size=%d\n", static_cast<int>(kSubscribeBufLen));
        return ERR_NET_ALLOC_MEM_FAILED;
    }
    char *pszXml = reinterpret_cast<char *>(pbyBuf + LWS_HELPER_MSG_HEADROOM);
    if (!CgiLogin::BuildXmlSubscribeMsg(pszXml, tWsHandle.szAuthInfo, &tWsHandle.tSubscribeMsg)) {
        WSLOG("[CWebSocket::DoSubscribeMsg] build xml failed, ERR_NET_SEND_OUT_MEM(%d)\n", ERR_NET_SEND_OUT_MEM);
        // Still owned here, because Post has not been called yet.
        free(pbyBuf);
        return ERR_NET_SEND_OUT_MEM;
    }
    const int nRet = Post(dwHandle, pbyBuf, static_cast<u32>(strlen(pszXml)));
    WSLOG("[CWebSocket::DoSubscribeMsg] end, nRet=%d\n", nRet);
    return nRet;
}

// Blocks the calling thread while it waits for the connection, so it should not run on a thread
// that the connection itself needs in order to come up.
int CWebSocket::SubscribeMsg(u32 dwHandle, const TNetSubscribeMsg *ptSubscribe)
{
    WSLOG("[CWebSocket::SubscribeMsg] begin, dwHandle=%u\n", dwHandle);
    int nCheckNum = 0;
    BOOL bConnected = IsConnected(dwHandle);
    while (!bConnected) {
        nCheckNum++;
        WSLOG("[CWebSocket::SubscribeMsg] nCheckNum=%d\n", nCheckNum);
        // Tested before the sleep, so the last failed check returns without waiting once more.
        if (nCheckNum >= kSubscribeMaxChecks) {
            break;
        }
        UlxOsSleep(Timing().dwSubscribeCheckMs);
        bConnected = IsConnected(dwHandle);
    }
    // Kept either way: the connect task sends it once the handle is connected.
    SetSubscribeMsg(dwHandle, ptSubscribe);
    if (!bConnected) {
        WSLOG("[CWebSocket::SubscribeMsg] ERR_NET_CONNECT_FAILED, nCheckNum=%d\n", nCheckNum);
        return ERR_NET_CONNECT_FAILED;
    }
    const int nRet = DoSubscribeMsg(dwHandle);
    if (nRet == NET_OK) {
        // Marks the handle once the request is queued, which does not mean that the recorder has
        // answered. After a failed send the mark is not set, though the subscription stays stored.
        SetSubscribed(dwHandle);
    }
    WSLOG("[CWebSocket::SubscribeMsg] end, nRet=%d\n", nRet);
    return nRet;
}
