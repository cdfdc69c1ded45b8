// Small helpers around a stack's locks and its connection slot.
#include "core/lws/lwshelperint.h"

// Gives the layer one way to take and give locks, call the user's callback, empty a connection's
// lists and change its state. Lock failures are only logged, so callers get no result to test.
// LwsHelperCallUser, LwsHelperSlotDropLists and LwsHelperSetState take no lock themselves.
void LwsHelperLockTake(HAppLock hLock)
{
    uint32_t dwRet = AppLockTakeByTime(hLock, 0);
    if (dwRet != APP_OK) {
        LWSH_ERR("AppLockTake() failed %d, lock %p\n", static_cast<int>(dwRet), static_cast<void *>(hLock));
    }
}

void LwsHelperLockGive(HAppLock hLock)
{
    uint32_t dwRet = AppLockGive(hLock);
    if (dwRet != APP_OK) {
        LWSH_ERR("AppLockGive() failed %d, lock %p\n", static_cast<int>(dwRet), static_cast<void *>(hLock));
    }
}

int32_t LwsHelperCallUser(TLwsHelperClientStack *ptStack, TLwsHelperWsiInf *ptWsi, int32_t eEvent, const void *pData,
                          uint32_t dwLen, int32_t bBinary)
{
    int32_t nIndex = ptWsi->nProtoIndex;
    // With two protocols, indexes 0 and 1 reach a callback; -1 and 2 return 1 and call nobody.
    if (nIndex < 0 || nIndex >= ptStack->tParam.nProtoNum) {
        return 1;
    }
    const TLwsHelperClientProto &tProto = ptStack->tParam.atProtos[nIndex];
    return tProto.pfMsgCB(ptStack, ptWsi->nID, eEvent, pData, dwLen, tProto.pvUser, bBinary);
}

namespace {
void FreeQueuedMsg(void *pData, void *)
{
    LwsHelperClientDestroyMsgToSend(static_cast<TLwsHelperMsg *>(pData));
}
}  // namespace

void LwsHelperSlotDropLists(TLwsHelperWsiInf *ptWsi)
{
    // Clearing each handle after its list is destroyed lets this run twice, and makes
    // LwsHelperClientAddMsgToSendList answer APP_ERR_STATE instead of using a dead list.
    if (ptWsi->hMsgToSend != nullptr) {
        AppDoubleListDestroy(ptWsi->hMsgToSend, FreeQueuedMsg, nullptr);
        ptWsi->hMsgToSend = nullptr;
    }
    if (ptWsi->hMsgCacheList != nullptr) {
        AppDoubleListDestroy(ptWsi->hMsgCacheList, LwsHelperFreeFragCache, nullptr);
        ptWsi->hMsgCacheList = nullptr;
    }
    ptWsi->bBinary = 0;
    ptWsi->dwTotalLen = 0;
}

void LwsHelperSetState(TLwsHelperClientStack *ptStack, TLwsHelperWsiInf *ptWsi, int32_t eState)
{
    LWSH_DBG(LWSH_CONN_FMT "set state(%d) to %d\n", static_cast<void *>(ptStack), ptWsi->nID,
             static_cast<int>(ptWsi->eState), static_cast<int>(eState));
    ptWsi->eState = eState;
}
