// The library's protocol callback of every stack: the handlers that move the
// connection slot through its states and deliver the user's events, the
// joining of fragmented messages and the writing of queued messages.

#include <cstring>
#include <ctime>
#include <sys/time.h>

#include "core/lws/lwshelperint.h"

namespace {
// Milliseconds of the wall clock, for the debug lines of the send path.
unsigned long long WallMs()
{
    // Handles the events libwebsockets raises for a client connection. _LwsHelperClientCB picks a
    // handler by reason, and the handlers work on slot 0 of the stack under hWsiInfoLock. A
    // connection normally passes through PREPARED, CONNECTING, ESTABLISHED, CLOSED and IDLE, and
    // EnterSlot rejects events that do not fit the id or the needed state. Incoming fragments
    // gather in hMsgCacheList until the last one arrives; outgoing messages leave hMsgToSend one
    // per writable event. From the receive, writable and timer events, a nonzero return makes the
    // library close the connection.
    struct timeval tNow;
    gettimeofday(&tNow, nullptr);
    return static_cast<unsigned long long>(tNow.tv_sec) * 1000ULL + static_cast<unsigned long long>(tNow.tv_usec / 1000);
}

// Takes the slot lock and checks the id and (when nNeedState >= 0) the state; on a mismatch gives the lock back.
TLwsHelperWsiInf *EnterSlot(const TLwsHelperConnUser *ptUser, int32_t nNeedState)
{
    // A returned slot means the lock is held, and the caller must end with LeaveSlot or
    // DeliverConnEvent. Null means the lock has already been given back. A need of -1 skips the
    // state check. The id differs when the slot has passed to another attempt while events of the
    // old connection still come in.
    TLwsHelperClientStack *ptStack = ptUser->ptStack;
    TLwsHelperWsiInf *ptWsi = &ptStack->WsiInf[0];
    LwsHelperLockTake(ptStack->hWsiInfoLock);
    if (ptWsi->nID != ptUser->nConnID) {
        LWSH_ERR(LWSH_CONN_FMT "unknown id %d\n", static_cast<void *>(ptStack), ptWsi->nID,
                 static_cast<int>(ptUser->nConnID));
    } else if (nNeedState >= 0 && ptWsi->eState != nNeedState) {
        LWSH_ERR(LWSH_CONN_FMT "state %d(need %d), unknown id %d\n", static_cast<void *>(ptStack), ptWsi->nID,
                 static_cast<int>(ptWsi->eState), static_cast<int>(nNeedState), static_cast<int>(ptUser->nConnID));
    } else {
        return ptWsi;
    }
    LwsHelperLockGive(ptStack->hWsiInfoLock);
    return nullptr;
}

void LeaveSlot(const TLwsHelperConnUser *ptUser)
{
    LwsHelperLockGive(ptUser->ptStack->hWsiInfoLock);
}

// Binds the library's connection to the slot that was prepared for it. From here on the slot
// counts as CONNECTING, which the established event requires.
int _LwsHelperClientCB_WsiCreate(struct lws *wsi, TLwsHelperConnUser *ptUser)
{
    TLwsHelperWsiInf *ptWsi = EnterSlot(ptUser, LWSH_STATE_PREPARED);
    if (ptWsi == nullptr) {
        return 1;
    }
    ptWsi->ptConn = wsi;
    LwsHelperSetState(ptUser->ptStack, ptWsi, LWSH_STATE_CONNECTING);
    LeaveSlot(ptUser);
    // A library timer fires once; this starts the chain that _LwsHelperClientCB_Timer keeps going
    // by setting it again.
    lws_set_timer_usecs(wsi, LWSH_CLOSE_TIMER_US);
    return 0;
}

// Looks for a close request at regular intervals, so a request takes effect within about
// LWSH_CLOSE_TIMER_US. The state is not checked, which lets a connection that is still being set
// up be closed as well.
int _LwsHelperClientCB_Timer(struct lws *wsi, TLwsHelperConnUser *ptUser)
{
    TLwsHelperWsiInf *ptWsi = EnterSlot(ptUser, -1);
    if (ptWsi == nullptr) {
        return 1;
    }
    bool bClose = ptWsi->bNeedClose != 0;
    LeaveSlot(ptUser);
    if (bClose) {
        LWSH_INF("[C]need close, ret 1\n");
        return 1;
    }
    lws_set_timer_usecs(wsi, LWSH_CLOSE_TIMER_US);
    return 0;
}

// Moves the slot to eNewState and tells the user; a refusal by the user closes the connection.
int DeliverConnEvent(TLwsHelperWsiInf *ptWsi, const TLwsHelperConnUser *ptUser, int32_t eNewState, int32_t eEvent,
                     int32_t bConnectedAfter, const char *szEvent)
{
    // Entered with the slot lock held and gives it back before returning. The state changes before
    // the user is called, and bConnected only after the user has accepted; on a refusal it keeps
    // its old value.
    LwsHelperSetState(ptUser->ptStack, ptWsi, eNewState);
    int32_t nRet = LwsHelperCallUser(ptUser->ptStack, ptWsi, eEvent, nullptr, 0, 0);
    if (nRet == 0) {
        ptWsi->bConnected = bConnectedAfter;
    } else {
        LWSH_ERR(LWSH_CONN_FMT "cb failed, %s\n", static_cast<void *>(ptUser->ptStack), ptWsi->nID, szEvent);
    }
    LeaveSlot(ptUser);
    return nRet == 0 ? 0 : 1;
}

int _LwsHelperClientCB_ConnErr(TLwsHelperConnUser *ptUser, const void *pvIn, size_t dwLen)
{
    // No state is required, as a connection can fail at different points of its set-up.
    TLwsHelperWsiInf *ptWsi = EnterSlot(ptUser, -1);
    if (ptWsi == nullptr) {
        return 1;
    }
    // The text may be absent and comes with a length, so it is printed with a precision and not
    // treated as a terminated string.
    LWSH_ERR(LWSH_CONN_FMT "connection error {%.*s}\n", static_cast<void *>(ptUser->ptStack), ptWsi->nID,
             pvIn != nullptr ? static_cast<int>(dwLen) : 0, pvIn != nullptr ? static_cast<const char *>(pvIn) : "");
    return DeliverConnEvent(ptWsi, ptUser, LWSH_STATE_CONN_ERR, LWS_HELPER_C_EVENT_CONN_ERR, 0,
                            "LWS_HELPER_C_EVENT_CONN_ERR");
}

int _LwsHelperClientCB_Established(TLwsHelperConnUser *ptUser)
{
    TLwsHelperWsiInf *ptWsi = EnterSlot(ptUser, LWSH_STATE_CONNECTING);
    if (ptWsi == nullptr) {
        return 1;
    }
    return DeliverConnEvent(ptWsi, ptUser, LWSH_STATE_ESTABLISHED, LWS_HELPER_C_EVENT_CONN_OK, 1,
                            "LWS_HELPER_C_EVENT_CONN_OK");
}

int _LwsHelperClientCB_Closed(TLwsHelperConnUser *ptUser)
{
    TLwsHelperWsiInf *ptWsi = EnterSlot(ptUser, LWSH_STATE_ESTABLISHED);
    if (ptWsi == nullptr) {
        return 1;
    }
    LwsHelperSetState(ptUser->ptStack, ptWsi, LWSH_STATE_CLOSED);
    int nRet = 0;
    // The user hears of the close only when it was not asked for through bNeedClose. A refusal
    // changes the return value, but the slot is marked as disconnected and its context for
    // rebuilding either way.
    if (!ptWsi->bNeedClose &&
        LwsHelperCallUser(ptUser->ptStack, ptWsi, LWS_HELPER_C_EVENT_CONN_CLOSED, nullptr, 0, 0) != 0) {
        LWSH_ERR(LWSH_CONN_FMT "cb failed, LWS_HELPER_C_EVENT_CONN_CLOSED\n", static_cast<void *>(ptUser->ptStack),
                 ptWsi->nID);
        nRet = 1;
    }
    ptWsi->bConnected = 0;
    ptWsi->bRebuildContext = 1;
    LeaveSlot(ptUser);
    return nRet;
}

// Does not go through EnterSlot, because ptUser has to be freed even when the slot has moved on to
// another attempt. The slot is reset only if both the id and the user pointer still match.
int _LwsHelperClientCB_Destroy(TLwsHelperConnUser *ptUser)
{
    TLwsHelperClientStack *ptStack = ptUser->ptStack;
    TLwsHelperWsiInf *ptWsi = &ptStack->WsiInf[0];
    LwsHelperLockTake(ptStack->hWsiInfoLock);
    if (ptWsi->nID != ptUser->nConnID || ptWsi->ptConnUser != ptUser) {
        // A connection of an earlier attempt: the slot belongs to another one now.
        LWSH_ERR(LWSH_CONN_FMT "unknown id %d\n", static_cast<void *>(ptStack), ptWsi->nID,
                 static_cast<int>(ptUser->nConnID));
    } else {
        LwsHelperSlotDropLists(ptWsi);
        ptWsi->ptConn = nullptr;
        LwsHelperSetState(ptStack, ptWsi, LWSH_STATE_IDLE);
        ptWsi->bConnected = 0;
        ptWsi->bRebuildContext = 1;
    }
    // Checked apart from the id, so that the slot keeps no pointer to the memory freed below.
    if (ptWsi->ptConnUser == ptUser) {
        ptWsi->ptConnUser = nullptr;
    }
    LwsHelperLockGive(ptStack->hWsiInfoLock);
    // This is the last event of a connection, so nothing may use ptUser afterwards. The lock is
    // given back through the local ptStack.
    AppMemPoolFreeEx(ptUser, __func__, __LINE__);
    return 0;
}

// Copies a fragment into the join list; 0, or 1 when it cannot (the connection then closes).
int LwsHelperMakeFragCache(TLwsHelperClientStack *ptStack, TLwsHelperWsiInf *ptWsi, const void *pvIn, uint32_t dwLen)
{
    uint32_t dwMax = LwsHelperGetMaxMsgSize();
    // Added in 64 bits: in 32 bits 4294967290 + 10 would wrap to 4 and pass the limit.
    if (static_cast<uint64_t>(ptWsi->dwTotalLen) + dwLen > dwMax) {
        LWSH_ERR(LWSH_CONN_FMT "message above %lu bytes\n", static_cast<void *>(ptStack), ptWsi->nID,
                 static_cast<unsigned long>(dwMax));
        return 1;
    }
    TLwsHelperFragCache *ptCache = static_cast<TLwsHelperFragCache *>(
        AppMemPoolMallocEx(ptStack->hMemPool, sizeof(TLwsHelperFragCache), __func__, __LINE__));
    // An empty fragment still gets one byte, so a null pointer can only mean that the pool failed.
    uint8_t *pbyCopy = static_cast<uint8_t *>(AppMemPoolMallocEx(ptStack->hMemPool, dwLen != 0 ? dwLen : 1,
                                                                 __func__, __LINE__));
    // Both allocations are tested together, and whichever one succeeded is returned to the pool.
    if (ptCache == nullptr || pbyCopy == nullptr) {
        LWSH_ERR(LWSH_CONN_FMT "make cache failed\n", static_cast<void *>(ptStack), ptWsi->nID);
        if (ptCache != nullptr) {
            AppMemPoolFreeEx(ptCache, __func__, __LINE__);
        }
        if (pbyCopy != nullptr) {
            AppMemPoolFreeEx(pbyCopy, __func__, __LINE__);
        }
        return 1;
    }
    if (dwLen != 0) {
        memcpy(pbyCopy, pvIn, dwLen);
    }
    ptCache->pbyData = pbyCopy;
    ptCache->dwLen = dwLen;
    uint32_t dwRet = AppDoubleListInsertBefore(ptWsi->hMsgCacheList, nullptr, ptCache, nullptr);
    if (dwRet != APP_OK) {
        LWSH_ERR(LWSH_CONN_FMT "insert failed %d\n", static_cast<void *>(ptStack), ptWsi->nID, static_cast<int>(dwRet));
        // The list did not take the entry, so it is still owned here and has to be freed with its
        // copy.
        LwsHelperFreeFragCache(ptCache, nullptr);
        return 1;
    }
    // Counted only after the insert, which keeps dwTotalLen equal to the sum of the cached
    // lengths. JoinAndDeliver sizes its buffer by that sum.
    ptWsi->dwTotalLen += dwLen;
    return 0;
}

// The last fragment: joins the cached ones with it and hands the whole message over.
int JoinAndDeliver(TLwsHelperConnUser *ptUser, TLwsHelperWsiInf *ptWsi, const void *pvIn, uint32_t dwLen,
                   int32_t bBinary)
{
    TLwsHelperClientStack *ptStack = ptUser->ptStack;
    // With cached fragments of 3 and 4 bytes and a last one of 5, the total is 12. The last
    // fragment never went through LwsHelperMakeFragCache, so the size limit is checked again here.
    uint64_t qwTotal = static_cast<uint64_t>(ptWsi->dwTotalLen) + dwLen;
    LWSH_DBG(LWSH_CONN_FMT "total len %lu\n", static_cast<void *>(ptStack), ptWsi->nID,
             static_cast<unsigned long>(qwTotal));
    if (qwTotal > LwsHelperGetMaxMsgSize()) {
        LWSH_ERR(LWSH_CONN_FMT "message above %lu bytes\n", static_cast<void *>(ptStack), ptWsi->nID,
                 static_cast<unsigned long>(LwsHelperGetMaxMsgSize()));
        return 1;
    }
    uint32_t dwTotal = static_cast<uint32_t>(qwTotal);
    uint8_t *pbyBuf = static_cast<uint8_t *>(
        AppMemPoolMallocEx(ptStack->hMemPool, dwTotal != 0 ? dwTotal : 1, __func__, __LINE__));
    if (pbyBuf == nullptr) {
        LWSH_DBG(LWSH_CONN_FMT "malloc failed\n", static_cast<void *>(ptStack), ptWsi->nID);
        return 1;
    }
    uint32_t dwCopied = 0;
    // Takes entries from the head, so the bytes are joined in list order. Each entry is unlinked
    // before it is copied and freed, and the list is empty at the end, as the next first fragment
    // requires.
    while (ptWsi->hMsgCacheList->ptHead != nullptr) {
        void *pvData = nullptr;
        AppDoubleListRemove(ptWsi->hMsgCacheList, ptWsi->hMsgCacheList->ptHead, &pvData);
        TLwsHelperFragCache *ptCache = static_cast<TLwsHelperFragCache *>(pvData);
        memcpy(pbyBuf + dwCopied, ptCache->pbyData, ptCache->dwLen);
        dwCopied += ptCache->dwLen;
        LwsHelperFreeFragCache(ptCache, nullptr);
    }
    if (dwLen != 0) {
        memcpy(pbyBuf + dwCopied, pvIn, dwLen);
    }
    dwCopied += dwLen;
    // The message is delivered only if the copied bytes match the computed total.
    if (dwCopied == dwTotal) {
        int32_t nRet = LwsHelperCallUser(ptStack, ptWsi, LWS_HELPER_C_EVENT_RECEIVE_DATA, pbyBuf, dwTotal, bBinary);
        // Unlike in DeliverConnEvent, a refusal of data is only logged and the connection stays
        // open. The buffer goes back to the pool right after the call.
        if (nRet != 0) {
            LWSH_DBG(LWSH_CONN_FMT "2 cb failed %d\n", static_cast<void *>(ptStack), ptWsi->nID,
                     static_cast<int>(nRet));
        }
    }
    AppMemPoolFreeEx(pbyBuf, __func__, __LINE__);
    ptWsi->bBinary = 0;
    ptWsi->dwTotalLen = 0;
    return 0;
}

// Sorts what arrives by its first and final flags. First and final together are a whole message,
// passed on straight from the library's buffer. First alone starts a new join, neither flag
// continues it, and final alone completes it. An event outside ESTABLISHED closes the connection.
int _LwsHelperClientCB_Receive(struct lws *wsi, TLwsHelperConnUser *ptUser, const void *pvIn, size_t nLen)
{
    int32_t bBinary = lws_frame_is_binary(wsi) ? 1 : 0;
    int32_t bFirst = lws_is_first_fragment(wsi) ? 1 : 0;
    int32_t bFinal = lws_is_final_fragment(wsi) ? 1 : 0;
    uint32_t dwLen = static_cast<uint32_t>(nLen);
    // At most 64 bytes of the content go into the log line.
    LWSH_TMP(LWSH_CONN_FMT "recv %d{%.*s}, binary %d, tick %lu, first %d, final %d\n",
             static_cast<void *>(ptUser->ptStack), static_cast<int>(ptUser->nConnID), static_cast<int>(dwLen),
             static_cast<int>(dwLen > 64 ? 64 : dwLen), static_cast<const char *>(pvIn), static_cast<int>(bBinary),
             static_cast<unsigned long>(AppGetTick()), static_cast<int>(bFirst), static_cast<int>(bFinal));
    TLwsHelperWsiInf *ptWsi = EnterSlot(ptUser, LWSH_STATE_ESTABLISHED);
    if (ptWsi == nullptr) {
        return 1;
    }
    TLwsHelperClientStack *ptStack = ptUser->ptStack;
    int nRet = 0;
    if (bFirst && bFinal) {
        if (ptWsi->hMsgCacheList->dwSize != 0) {
            // A whole message cannot arrive in the middle of a fragmented one.
            LWSH_ERR(LWSH_CONN_FMT "impossbile, wsi %p, nConnID %d, first fragment, list size %lu\n",
                     static_cast<void *>(ptStack), ptWsi->nID, static_cast<void *>(wsi),
                     static_cast<int>(ptUser->nConnID), static_cast<unsigned long>(ptWsi->hMsgCacheList->dwSize));
            nRet = 1;
        } else {
            int32_t nCb = LwsHelperCallUser(ptStack, ptWsi, LWS_HELPER_C_EVENT_RECEIVE_DATA, pvIn, dwLen, bBinary);
            if (nCb != 0) {
                LWSH_ERR(LWSH_CONN_FMT "cb failed %d\n", static_cast<void *>(ptStack), ptWsi->nID,
                         static_cast<int>(nCb));
            }
        }
    } else if (bFirst) {
        // Entries left in the list mean that the message before never got its final fragment, so
        // the two cannot be told apart and the connection is closed.
        if (ptWsi->hMsgCacheList->dwSize != 0) {
            LWSH_ERR(LWSH_CONN_FMT "impossbile, wsi %p, nConnID %d, first fragment, list size %lu\n",
                     static_cast<void *>(ptStack), ptWsi->nID, static_cast<void *>(wsi),
                     static_cast<int>(ptUser->nConnID), static_cast<unsigned long>(ptWsi->hMsgCacheList->dwSize));
            nRet = 1;
        } else {
            ptWsi->dwTotalLen = 0;
            // Remembered from the first fragment; the ones that follow must be of the same kind,
            // or the connection closes.
            ptWsi->bBinary = bBinary;
            nRet = LwsHelperMakeFragCache(ptStack, ptWsi, pvIn, dwLen);
        }
    } else if (bBinary != ptWsi->bBinary) {
        LWSH_ERR(LWSH_CONN_FMT "impossible, wsi %p, nConnID %d, bBinary %d, data binary %d\n",
                 static_cast<void *>(ptStack), ptWsi->nID, static_cast<void *>(wsi), static_cast<int>(ptUser->nConnID),
                 static_cast<int>(ptWsi->bBinary), static_cast<int>(bBinary));
        nRet = 1;
    } else if (!bFinal) {
        nRet = LwsHelperMakeFragCache(ptStack, ptWsi, pvIn, dwLen);
    } else {
        nRet = JoinAndDeliver(ptUser, ptWsi, pvIn, dwLen, bBinary);
    }
    LeaveSlot(ptUser);
    return nRet;
}

// Sends one message per event, since the library expects a single lws_write for each writable
// callback, and then asks for the next event.
int _LwsHelperClientCB_Writable(struct lws *wsi, TLwsHelperConnUser *ptUser)
{
    TLwsHelperWsiInf *ptWsi = EnterSlot(ptUser, LWSH_STATE_ESTABLISHED);
    if (ptWsi == nullptr) {
        return 1;
    }
    TLwsHelperMsg *ptMsg = nullptr;
    if (ptWsi->hMsgToSend->ptHead != nullptr) {
        void *pvData = nullptr;
        uint32_t dwRet = AppDoubleListRemove(ptWsi->hMsgToSend, ptWsi->hMsgToSend->ptHead, &pvData);
        if (dwRet != APP_OK) {
            LWSH_ERR("[C]remove failed %d, wsi %p\n", static_cast<int>(dwRet), static_cast<void *>(wsi));
            LeaveSlot(ptUser);
            return 1;
        }
        ptMsg = static_cast<TLwsHelperMsg *>(pvData);
    }
    // The message is unlinked and belongs to this function now, so the lock is given back before
    // the write and other threads can use the slot meanwhile.
    LeaveSlot(ptUser);
    if (ptMsg == nullptr) {
        // With an empty queue no further event is requested, so the chain stops until another call
        // asks for one.
        return 0;
    }
    LWSH_DBG("[C]wsi %p, write begin %llu ms\n", static_cast<void *>(wsi), WallMs());
    // The library writes its frame header into the LWS_PRE bytes in front of the payload, so the
    // buffer must have that room; dwLength counts the payload alone.
    int nWritten = lws_write(wsi, ptMsg->pbyDataBuf + LWS_PRE, ptMsg->dwLength,
                             ptMsg->nType == LWS_HELPER_MSG_BINARY ? LWS_WRITE_BINARY : LWS_WRITE_TEXT);
    // Freed whatever the result was, so a message whose write failed is not sent again.
    LwsHelperClientDestroyMsgToSend(ptMsg);
    if (nWritten < 0) {
        LWSH_ERR("[C]write failed %d, wsi %p\n", nWritten, static_cast<void *>(wsi));
        return 1;
    }
    LWSH_DBG("[C]wsi %p, write %d bytes, %llu ms\n", static_cast<void *>(wsi), nWritten, WallMs());
    // Asked for without looking at the queue: if it is empty, the next event ends at the null
    // check above.
    lws_callback_on_writable(wsi);
    return 0;
}
}  // namespace

// Frees the copied bytes before the entry that points to them. Null and an entry without data are
// both accepted.
void LwsHelperFreeFragCache(void *pData, void *)
{
    TLwsHelperFragCache *ptCache = static_cast<TLwsHelperFragCache *>(pData);
    if (ptCache == nullptr) {
        return;
    }
    if (ptCache->pbyData != nullptr) {
        AppMemPoolFreeEx(ptCache->pbyData, __func__, __LINE__);
    }
    AppMemPoolFreeEx(ptCache, __func__, __LINE__);
}

int _LwsHelperClientCB(struct lws *wsi, enum lws_callback_reasons reason, void *user, void *in, size_t len)
{
    TLwsHelperConnUser *ptUser = static_cast<TLwsHelperConnUser *>(user);
    // Events without connection data are not about a slot; 0 lets the library carry on.
    if (ptUser == nullptr) {
        LWSH_DBG("[C]ptCBUser NULL, reason {%s}\n", LwsHelperReasonName(reason));
        return 0;
    }
    switch (reason) {
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        return _LwsHelperClientCB_ConnErr(ptUser, in, len);
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
        return _LwsHelperClientCB_Established(ptUser);
    case LWS_CALLBACK_CLIENT_RECEIVE:
        return _LwsHelperClientCB_Receive(wsi, ptUser, in, len);
    case LWS_CALLBACK_CLIENT_WRITEABLE:
        return _LwsHelperClientCB_Writable(wsi, ptUser);
    case LWS_CALLBACK_WSI_CREATE:
        return _LwsHelperClientCB_WsiCreate(wsi, ptUser);
    case LWS_CALLBACK_WSI_DESTROY:
        return _LwsHelperClientCB_Destroy(ptUser);
    // The library raises this and the unlock event as a pair around changes to its poll set. They
    // use hLwsStackLock, a different lock from the one that guards the slot.
    case LWS_CALLBACK_LOCK_POLL:
        LwsHelperLockTake(ptUser->ptStack->hLwsStackLock);
        return 0;
    case LWS_CALLBACK_UNLOCK_POLL:
        LwsHelperLockGive(ptUser->ptStack->hLwsStackLock);
        return 0;
    case LWS_CALLBACK_TIMER:
        return _LwsHelperClientCB_Timer(wsi, ptUser);
    case LWS_CALLBACK_CLIENT_CLOSED:
        return _LwsHelperClientCB_Closed(ptUser);
    default:
        LWSH_TMP("[C]reason %d, NOT handled\n", static_cast<int>(reason));
        return 0;
    }
}
