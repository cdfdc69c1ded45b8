// Messages to send: made from the stack's pool, queued on the connection and
// released once written or when the connection goes away.
#include "core/lws/lwshelperint.h"

// Wraps a caller's buffer with its type, length and release function, queues it on the stack's one
// connection and releases both parts again. LwsHelperClientCreateMsgToSend keeps the buffer
// pointer without copying, so the buffer must stay valid until pfFree receives it. When
// LwsHelperClientAddMsgToSendList returns an error, the message is neither queued nor freed and
// remains the caller's.
TLwsHelperMsg *LwsHelperClientCreateMsgToSend(HLwsHelperClient hInst, int32_t nType, void *pbyDataBuf,
                                              uint32_t dwLength, PFLwsHelperFree pfFree)
{
    TLwsHelperClientStack *ptStack = LwsHelperStackOf(hInst);
    if (ptStack == nullptr) {
        LWSH_ERR("hInst %p\n", static_cast<void *>(hInst));
        return nullptr;
    }
    // A buffer without a release function is refused, because LwsHelperClientDestroyMsgToSend
    // would have no way to free it; a null buffer may come with or without one.
    if (pbyDataBuf != nullptr && pfFree == nullptr) {
        LWSH_ERR("[C]cstack[%p] invalid arg, pbyDataBuf %p, pfFree %p\n", static_cast<void *>(ptStack), pbyDataBuf,
                 reinterpret_cast<void *>(pfFree));
        return nullptr;
    }
    TLwsHelperMsg *ptMsg = static_cast<TLwsHelperMsg *>(
        AppMemPoolMallocEx(ptStack->hMemPool, sizeof(TLwsHelperMsg), __func__, __LINE__));
    if (ptMsg == nullptr) {
        LWSH_ERR("[C]cstack[%p] malloc failed\n", static_cast<void *>(ptStack));
        return nullptr;
    }
    ptMsg->nType = nType;
    ptMsg->pbyDataBuf = static_cast<uint8_t *>(pbyDataBuf);
    ptMsg->dwLength = dwLength;
    ptMsg->pfFree = pfFree;
    return ptMsg;
}

void LwsHelperClientDestroyMsgToSend(TLwsHelperMsg *ptMsgToSend)
{
    if (ptMsgToSend == nullptr) {
        LWSH_ERR("pvUserdata NULL\n");
        return;
    }
    if (ptMsgToSend->pfFree != nullptr && ptMsgToSend->pbyDataBuf != nullptr) {
        ptMsgToSend->pfFree(ptMsgToSend->pbyDataBuf);
    }
    AppMemPoolFreeEx(ptMsgToSend, __func__, __LINE__);
}

int32_t LwsHelperClientAddMsgToSendList(HLwsHelperClient hInst, int32_t nConnID, TLwsHelperMsg *ptMsgToSend)
{
    TLwsHelperClientStack *ptStack = LwsHelperStackOf(hInst);
    if (ptStack == nullptr || ptMsgToSend == nullptr) {
        LWSH_ERR("hInst %p, ptMsgToSend %p\n", static_cast<void *>(hInst), static_cast<void *>(ptMsgToSend));
        return APP_ERR_INVALID;
    }
    LWSH_ERR("[C]nConnID:%d | nConnIndex :%d\n", static_cast<int>(nConnID), 0);
    if (nConnID != 0) {
        return APP_ERR_INVALID;
    }
    TLwsHelperWsiInf *ptWsi = &ptStack->WsiInf[0];
    LwsHelperLockTake(ptStack->hWsiInfoLock);
    if (!ptWsi->bConnected || ptWsi->hMsgToSend == nullptr) {
        LwsHelperLockGive(ptStack->hWsiInfoLock);
        LWSH_ERR("[C]LwsHelperClient Not StartConnect!\n");
        return APP_ERR_STATE;
    }
    uint32_t dwRet = AppDoubleListInsertBefore(ptWsi->hMsgToSend, nullptr, ptMsgToSend, nullptr);
    // The lock goes back before LwsHelperWakeService takes the stack's context mutex:
    // LwsHelperRebuildContext holds that mutex while it takes hWsiInfoLock, so nesting them the
    // other way round here could deadlock.
    LwsHelperLockGive(ptStack->hWsiInfoLock);
    if (dwRet != APP_OK) {
        LWSH_ERR("[C]cstack[%p] insert failed %d\n", static_cast<void *>(ptStack), static_cast<int>(dwRet));
        return APP_ERR_NO_MEMORY;
    }
    // Only the service task may ask the library for a writable callback; wake it to do so.
    LwsHelperWakeService(ptStack);
    return APP_OK;
}
