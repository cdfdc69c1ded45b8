// The connection of a stack: preparing, starting, closing, the connect event
// and the service step that drives the library on the stack's task.
#include <cstring>

#include "core/lws/lwshelperint.h"

namespace {
// Takes one connection of a client stack from preparation to its end. Prepare fills the slot on
// the caller's thread, start posts the connect event to the stack's task, and that event makes the
// library connection and sets the service step going. The step then queues itself again after each
// run of lws_service until a stop, a missing context, a context rebuild or a failed queuing ends
// it. The caller's threads and the task share the slot under hWsiInfoLock, and user callbacks run
// on a copy made after that lock is given back. Prepare must come before start, and the id it
// hands out ties the calls together.
const int32_t kSlot = 0;

// Declared ahead because StartService queues the step before its definition, and the step in turn
// queues itself.
int32_t LwsHelperClientEvent_DriveWebsockets(HAppTask hTask, uint32_t dwType, void *pvArg, void *pvContext);

// Back to idle after a connect that produced no connection; the next id no longer matches late callbacks.
void ResetSlot(TLwsHelperClientStack *ptStack, TLwsHelperWsiInf *ptWsi)
{
    // Prepare hands out id 0, so after a reset the slot holds 1 and a connect event still queued
    // for 0 is turned away.
    ptWsi->nID++;
    ptWsi->ptConn = nullptr;
    LwsHelperSetState(ptStack, ptWsi, LWSH_STATE_IDLE);
    // Prepare clears the slot with memset, so lists still hanging here at that point would be
    // lost.
    LwsHelperSlotDropLists(ptWsi);
    ptWsi->achServerIP[0] = '\0';
    ptWsi->achHttpPath[0] = '\0';
    ptWsi->achProtoName[0] = '\0';
    ptWsi->wServerPort = 0;
    ptWsi->bConnected = 0;
}

// Event 0 on the calling thread, without the slot lock (the connect could not be set going).
void DeliverConnErr(TLwsHelperClientStack *ptStack)
{
    TLwsHelperWsiInf tCopy;
    LwsHelperLockTake(ptStack->hWsiInfoLock);
    // The callback works on a copy because it runs after the lock is given back. The copy is
    // shallow: its pointers are still those of the slot.
    tCopy = ptStack->WsiInf[kSlot];
    LwsHelperLockGive(ptStack->hWsiInfoLock);
    LwsHelperCallUser(ptStack, &tCopy, LWS_HELPER_C_EVENT_CONN_ERR, nullptr, 0, 0);
}

// Makes sure that at most one service step is queued for a stack. If queuing fails the flag stays
// 0, so a later connect tries again, and the user hears of the failure through DeliverConnErr.
// Call it on the stack's task and without hWsiInfoLock, which DeliverConnErr takes itself.
void StartService(TLwsHelperClientStack *ptStack)
{
    if (ptStack->bServiceRunning) {
        return;
    }
    // The service step gets the stack as its argument, while the connect event gets it as its
    // context and the id as its argument. Keep the two apart when changing either call.
    uint32_t dwRet = AppTaskSendEvent(ptStack->Task, ptStack, LwsHelperClientEvent_DriveWebsockets, nullptr);
    if (dwRet != APP_OK) {
        LWSH_ERR1("[C]send LwsHelperClientEvent_DriveWebsockets event failed %d\n", static_cast<int>(dwRet));
        DeliverConnErr(ptStack);
        return;
    }
    ptStack->bServiceRunning = 1;
}

// A private copy of the slot's target, so that the connect can run without the slot lock. The
// first three buffers have the slot's own sizes, since they are filled with memcpy by sizeof;
// change both together.
struct TConnTarget {
    char achServerIP[LWSH_SERVER_IP_LEN];
    char achHttpPath[LWSH_HTTP_PATH_LEN];
    char achProtoName[LWSH_PROTO_NAME_LEN];
    char achHost[64];
    uint16_t wServerPort;
    int32_t bUseSSL;
};

// Fills the library's connect information from the copied target and returns the new connection,
// or null on failure. Call it without the slot lock, because the library can run its callbacks
// inside lws_client_connect_via_info. The information holds pointers into tTarget, which must stay
// alive during the call. ptUser becomes the user pointer that those callbacks receive.
struct lws *Connect(TLwsHelperClientStack *ptStack, const TConnTarget &tTarget, TLwsHelperConnUser *ptUser)
{
    struct lws *ptResultConn = nullptr;
    struct lws_client_connect_info tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    tInfo.context = ptStack->ptLwsContext;
    tInfo.address = tTarget.achServerIP;
    tInfo.port = tTarget.wServerPort;
    // The library puts the path into the request line as it is, so an empty one must become "/".
    tInfo.path = tTarget.achHttpPath[0] != '\0' ? tTarget.achHttpPath : "/";
    tInfo.host = tTarget.achHost;
    tInfo.protocol = tTarget.achProtoName;
    tInfo.userdata = ptUser;
    tInfo.pwsi = &ptResultConn;
    if (tTarget.bUseSSL) {
        tInfo.ssl_connection = LCCSCF_USE_SSL;
        // The stack's setting decides this, not the connection: with it, a self-signed certificate
        // is accepted and its name is not compared with the host.
        if (ptStack->tParam.tSSLInf.bAllowSelfSignedCert) {
            tInfo.ssl_connection |= LCCSCF_ALLOW_SELFSIGNED | LCCSCF_SKIP_SERVER_CERT_HOSTNAME_CHECK;
        }
        // This is only logged; the connect goes on with the TLS flags set.
        if (!ptStack->bUseSSL) {
            LWSH_ERR1("[C]stack init without ssl, but connect need ssl!!!");
        }
    } else {
        tInfo.ssl_connection = LCCSCF_PIPELINE;
    }
    int nIndex = static_cast<int>(ptStack->nCltStackIndex);
    uint32_t dwStart = AppGetTick();
    LWSH_L1("[C][%d][%s]client=%d lws_client_connect_via_info start tick=%lu.\n", nIndex, tTarget.achProtoName, nIndex,
            static_cast<unsigned long>(dwStart));
    struct lws *ptTmpConn = lws_client_connect_via_info(&tInfo);
    uint32_t dwDiff = AppTickDiff(dwStart, AppGetTick());
    LWSH_L1("[C][%d][%s]client=%d lws_client_connect_via_info: tickdiff %lu\n", nIndex, tTarget.achProtoName, nIndex,
            static_cast<unsigned long>(dwDiff));
    // A call that took more than 2 ticks blocked the stack's task for that long, so it gets an
    // extra line.
    if (dwDiff > 2) {
        LWSH_L1("[C][%d][%s]lws_client_connect_via_info: tickdiff %lu\n", nIndex, tTarget.achProtoName,
                static_cast<unsigned long>(dwDiff));
    }
    return ptTmpConn;
}

// Runs on the stack's task and turns a prepared slot into a library connection. It copies the
// target under the lock, connects without it, then either cleans up after a failure or starts the
// service step. The return value is 0 on each path; a failed connect call is reported through the
// user callback instead.
int32_t LwsHelperClientEvent_Connect(HAppTask, uint32_t dwType, void *pvArg, void *pvContext)
{
    if (dwType != APP_TASK_EVENT_USER) {
        return 0;
    }
    TLwsHelperClientStack *ptStack = static_cast<TLwsHelperClientStack *>(pvContext);
    // Undoes the cast made in LwsHelperClientConnStart: the pointer value itself is the id and
    // points at nothing.
    int32_t nConnID = static_cast<int32_t>(reinterpret_cast<intptr_t>(pvArg));
    if (ptStack == nullptr) {
        LWSH_ERR("ptCurLwsStack NULL\n");
        return 0;
    }
    if (nConnID < 0) {
        LWSH_ERR("[C]invalid connid %d, pvTaskArg %p\n", static_cast<int>(nConnID), pvArg);
        return 0;
    }
    TLwsHelperWsiInf *ptWsi = &ptStack->WsiInf[kSlot];
    TConnTarget tTarget;
    LwsHelperLockTake(ptStack->hWsiInfoLock);
    // The slot may have changed between start and this event. Closing a prepared connection, for
    // example, leaves id 1 and state IDLE, so an event carrying 0 stops here and connects nothing.
    if (ptWsi->nID != nConnID || ptWsi->eState != LWSH_STATE_PREPARED) {
        LWSH_ERR(LWSH_CONN_FMT "unknown connid %d\n", static_cast<void *>(ptStack), ptWsi->nID,
                 static_cast<int>(nConnID));
        LwsHelperLockGive(ptStack->hWsiInfoLock);
        return 0;
    }
    memcpy(tTarget.achServerIP, ptWsi->achServerIP, sizeof(tTarget.achServerIP));
    memcpy(tTarget.achHttpPath, ptWsi->achHttpPath, sizeof(tTarget.achHttpPath));
    memcpy(tTarget.achProtoName, ptWsi->achProtoName, sizeof(tTarget.achProtoName));
    tTarget.wServerPort = ptWsi->wServerPort;
    tTarget.bUseSSL = ptWsi->bUseSSL;
    AppSnprintf(tTarget.achHost, sizeof(tTarget.achHost), "%s:%d", tTarget.achServerIP,
                static_cast<int>(tTarget.wServerPort));
    LwsHelperLockGive(ptStack->hWsiInfoLock);

    TLwsHelperConnUser *ptUser = nullptr;
    if (ptStack->ptLwsContext != nullptr) {
        ptUser = static_cast<TLwsHelperConnUser *>(
            AppMemPoolMallocEx(ptStack->hMemPool, sizeof(TLwsHelperConnUser), __func__, __LINE__));
    } else {
        // The context could not be made again after a close: this connect cannot go anywhere.
        LWSH_ERR1("[C]#########Index[%d]ptLwsContext is null.\n", static_cast<int>(ptStack->nCltStackIndex));
    }
    // Both a missing context and a failed allocation end here. IDLE lets the next prepare take the
    // slot, and the lists go first because that prepare overwrites their handles.
    if (ptUser == nullptr) {
        LWSH_ERR(LWSH_CONN_FMT "malloc failed\n", static_cast<void *>(ptStack), static_cast<int>(nConnID));
        LwsHelperLockTake(ptStack->hWsiInfoLock);
        LwsHelperSetState(ptStack, ptWsi, LWSH_STATE_IDLE);
        LwsHelperSlotDropLists(ptWsi);
        LwsHelperLockGive(ptStack->hWsiInfoLock);
        return 0;
    }
    ptUser->ptStack = ptStack;
    ptUser->nConnID = nConnID;
    LwsHelperLockTake(ptStack->hWsiInfoLock);
    // Must be stored before the connect call. The destroy callback can run inside that call, and
    // clearing this pointer is how it shows that the user data has already been released.
    ptWsi->ptConnUser = ptUser;
    LwsHelperLockGive(ptStack->hWsiInfoLock);

    int nIndex = static_cast<int>(ptStack->nCltStackIndex);
    struct lws *ptResultConn = Connect(ptStack, tTarget, ptUser);
    if (ptResultConn == nullptr) {
        LWSH_ERR1(LWSH_CONN_FMT "connect failed, ptTmpConn %p\n", static_cast<void *>(ptStack),
                  static_cast<int>(nConnID), static_cast<void *>(nullptr));
        bool bTellUser = false;
        LwsHelperLockTake(ptStack->hWsiInfoLock);
        // Still equal means nobody released the user data during the call; freeing it without this
        // test could free it twice.
        if (ptWsi->ptConnUser == ptUser) {
            // The library dropped the connection without its destroy callback: the user data is still ours.
            AppMemPoolFreeEx(ptUser, __func__, __LINE__);
            ptWsi->ptConnUser = nullptr;
        }
        // A callback inside the connect call may already have reset the slot, and then nothing is
        // left to undo. Otherwise CONN_ERR means the error callback has run and only the reset
        // remains, while any other state means the user must be told as well.
        if (ptWsi->nID == nConnID && ptWsi->eState != LWSH_STATE_IDLE) {
            if (ptWsi->eState == LWSH_STATE_CONN_ERR) {
                LWSH_INF(LWSH_CONN_FMT "state is conn_err, reset\n", static_cast<void *>(ptStack),
                         static_cast<int>(nConnID));
            } else {
                // No error callback came: the user still has to learn that this connect failed.
                bTellUser = true;
            }
            ResetSlot(ptStack, ptWsi);
        }
        TLwsHelperWsiInf tCopy = *ptWsi;
        // ResetSlot may have raised the id, for example from 0 to 1. The copy gets the failed
        // connection's id back, so the user sees the one prepare handed out.
        tCopy.nID = nConnID;
        LwsHelperLockGive(ptStack->hWsiInfoLock);
        if (bTellUser) {
            LwsHelperCallUser(ptStack, &tCopy, LWS_HELPER_C_EVENT_CONN_ERR, nullptr, 0, 0);
        }
        LWSH_L1("[C][%d][%s]client=%d end1.\n", nIndex, tTarget.achProtoName, nIndex);
        return 0;
    }
    // Cleared before the step is queued, because a step that finds it set ends without queuing
    // another.
    ptStack->bNeedStop = 0;
    StartService(ptStack);
    LwsHelperLockTake(ptStack->hWsiInfoLock);
    // A difference is only logged; the slot keeps the pointer it has.
    if (ptResultConn != ptWsi->ptConn) {
        LWSH_ERR(LWSH_CONN_FMT "ptResultConn %p != ptConn %p\n", static_cast<void *>(ptStack),
                 static_cast<int>(nConnID), static_cast<void *>(ptResultConn), static_cast<void *>(ptWsi->ptConn));
    }
    LwsHelperLockGive(ptStack->hWsiInfoLock);
    LWSH_L1("[C][%d][%s]client=%d end2.\n", nIndex, tTarget.achProtoName, nIndex);
    return 0;
}

// One round of the library's event loop. It services the context once, then rebuilds the context
// or asks for writing, and queues the next round. Queuing instead of looping lets other events of
// the task, such as a connect, run in between.
int32_t LwsHelperClientEvent_DriveWebsockets(HAppTask hTask, uint32_t dwType, void *pvArg, void *)
{
    TLwsHelperClientStack *ptStack = static_cast<TLwsHelperClientStack *>(pvArg);
    if (dwType != APP_TASK_EVENT_USER) {
        // The queued step will not run as a normal round, so the flag must drop or StartService
        // would never queue another.
        ptStack->bServiceRunning = 0;
        return 0;
    }
    // Held over the whole round, lws_service included, so a thread that takes this lock waits
    // until the round has finished with the context. hWsiInfoLock is taken inside it; keep that
    // order.
    LwsHelperLockTake(ptStack->hNeedStopLock);
    bool bAgain = false;
    if (!__atomic_load_n(&ptStack->bNeedStop, __ATOMIC_SEQ_CST)) {
        LWSH_INF("[C]#nCltStackIndex:%d | ptLwsContext:%p | protoName:%s\n", static_cast<int>(ptStack->nCltStackIndex),
                 static_cast<void *>(ptStack->ptLwsContext), ptStack->WsiInf[kSlot].achProtoName);
    }
    if (__atomic_load_n(&ptStack->bNeedStop, __ATOMIC_SEQ_CST)) {
        LWSH_INF("[C]need stop\n");
    } else if (ptStack->ptLwsContext == nullptr) {
        LWSH_ERR1("[C]#########Index[%d]ptLwsContext is null.\n", static_cast<int>(ptStack->nCltStackIndex));
    } else {
        LWSH_INF("[C]lws_service befor tick=%lu.\n", static_cast<unsigned long>(AppGetTick()));
        int nRet = lws_service(ptStack->ptLwsContext, LWSH_SERVICE_WAIT_MS);
        LWSH_INF("[C]lws_service fater tick=%lu.\n", static_cast<unsigned long>(AppGetTick()));
        if (nRet != 0) {
            LWSH_ERR("[C]lws_service return %d\n", nRet);
        }
        LwsHelperLockTake(ptStack->hWsiInfoLock);
        // Read under the lock but acted on after it is given back.
        bool bRebuild = ptStack->WsiInf[kSlot].bRebuildContext != 0;
        LwsHelperLockGive(ptStack->hWsiInfoLock);
        if (bRebuild) {
            // After a rebuild the loop ends here: bAgain stays false, bServiceRunning becomes 0,
            // and the next successful connect starts it again.
            LwsHelperRebuildContext(ptStack);
        } else {
            // Messages may have been put in the list since the last round, so each normal round
            // asks again.
            LwsHelperKickWrite(ptStack);
            bAgain = true;
        }
    }
    if (bAgain) {
        uint32_t dwRet = AppTaskAssignEvent(hTask, ptStack, LwsHelperClientEvent_DriveWebsockets, nullptr);
        if (dwRet != APP_OK) {
            LWSH_ERR1("[C]AppTaskAssignEvent LwsHelperClientEvent_DriveWebsockets failed %d\n", static_cast<int>(dwRet));
            bAgain = false;
        }
    }
    // A failed queuing also gives 0 here, so that a later StartService is not held off by a step
    // that does not exist.
    ptStack->bServiceRunning = bAgain ? 1 : 0;
    LwsHelperLockGive(ptStack->hNeedStopLock);
    return 0;
}
}  // namespace

// Only requests the callback; the sending is left to the library's writable event. The state, the
// connection and the list are tested under one hold of the lock, because a reset clears them
// together. lws_callback_on_writable belongs on the service thread, which is why other threads
// must not call this.
void LwsHelperKickWrite(TLwsHelperClientStack *ptStack)
{
    TLwsHelperWsiInf *ptWsi = &ptStack->WsiInf[kSlot];
    LwsHelperLockTake(ptStack->hWsiInfoLock);
    if (ptWsi->eState == LWSH_STATE_ESTABLISHED && ptWsi->ptConn != nullptr && ptWsi->hMsgToSend != nullptr &&
        ptWsi->hMsgToSend->dwSize != 0) {
        lws_callback_on_writable(ptWsi->ptConn);
    }
    LwsHelperLockGive(ptStack->hWsiInfoLock);
}

// Checks the arguments, claims the slot if it is IDLE and fills it, with no network activity yet.
// The slot is not touched until the checks have passed, and *pnConnID is written only on success.
int32_t LwsHelperClientConnPrepareImpl(HLwsHelperClient hInst, const char *szServIp, uint16_t wServPort,
                                       const char *szHttpPath, const char *szProtoName, int32_t bUseSSL,
                                       int32_t *pnConnID)
{
    TLwsHelperClientStack *ptStack = LwsHelperStackOf(hInst);
    if (ptStack == nullptr) {
        LWSH_ERR("hInst NULL\n");
        return APP_ERR_INVALID;
    }
    if (szServIp == nullptr || szProtoName == nullptr) {
        LWSH_ERR("szServIp %p, szProtoName %p\n", static_cast<const void *>(szServIp),
                 static_cast<const void *>(szProtoName));
        return APP_ERR_INVALID;
    }
    if (pnConnID == nullptr) {
        LWSH_ERR("szProtoName %p, pnConnID %p\n", static_cast<const void *>(szProtoName),
                 static_cast<void *>(pnConnID));
        return APP_ERR_INVALID;
    }
    int32_t nProtoIndex = -1;
    // The name must be one the stack was set up with. Its position is kept in the slot: a match on
    // the second entry gives nProtoIndex 1.
    for (int32_t i = 0; i < ptStack->tParam.nProtoNum; i++) {
        if (AppStrcmp(ptStack->tParam.atProtos[i].achProtoName, szProtoName) == 0) {
            nProtoIndex = i;
            break;
        }
    }
    if (nProtoIndex < 0) {
        LWSH_ERR("[C]invalid arg, unknown szProtoName {%s}\n", szProtoName);
        return APP_ERR_INVALID;
    }
    TLwsHelperWsiInf *ptWsi = &ptStack->WsiInf[kSlot];
    LwsHelperLockTake(ptStack->hWsiInfoLock);
    // There is a single slot, so a connection in any state but IDLE, even CLOSED, makes a second
    // prepare fail.
    if (ptWsi->eState != LWSH_STATE_IDLE) {
        LwsHelperLockGive(ptStack->hWsiInfoLock);
        LWSH_ERR("[C]cstack[%p] no idle wsi info found\n", static_cast<void *>(ptStack));
        return APP_ERR_NO_MEMORY;
    }
    // A context rebuild still owed for the last connection must survive the clearing, or the service
    // loop would go on sleeping in the library's wait instead of ending.
    int32_t bRebuildContext = ptWsi->bRebuildContext;
    // This also wipes the list handles and ptConnUser, so whatever they held must have been
    // released before the slot went IDLE. LWSH_STATE_IDLE is 0, so the slot still counts as free
    // if creating a list fails below.
    memset(ptWsi, 0, sizeof(*ptWsi));
    ptWsi->bRebuildContext = bRebuildContext;
    // Brings the id back to 0 after a reset raised it; LwsHelperClientConnClose accepts no other.
    ptWsi->nID = kSlot;
    uint32_t dwRet = AppDoubleListCreate(ptStack->hMemPool, LWS_HELPER_MAX_MSG_TO_SEND, 0, &ptWsi->hMsgToSend);
    if (dwRet != APP_OK) {
        LWSH_ERR(LWSH_CONN_FMT "list create failed %d, hMsgToSend\n", static_cast<void *>(ptStack), ptWsi->nID,
                 static_cast<int>(dwRet));
    } else {
        dwRet = AppDoubleListCreate(ptStack->hMemPool, 0, 0, &ptWsi->hMsgCacheList);
        if (dwRet != APP_OK) {
            LWSH_ERR(LWSH_CONN_FMT "list create failed %d, hMsgCacheList\n", static_cast<void *>(ptStack),
                     ptWsi->nID, static_cast<int>(dwRet));
        }
    }
    // dwRet holds the result of whichever list was tried last, so this covers both. Dropping the
    // lists releases the first one when only the second failed.
    if (dwRet != APP_OK) {
        LwsHelperSlotDropLists(ptWsi);
        LwsHelperLockGive(ptStack->hWsiInfoLock);
        LWSH_ERR("[C]cstack[%p] err happened\n", static_cast<void *>(ptStack));
        return APP_ERR_FAILED;
    }
    LwsHelperTrace("wServPort:%d | ptWsiInf->hMsgToSend:%p\n ", static_cast<int>(wServPort),
                   static_cast<void *>(ptWsi->hMsgToSend));
    ptWsi->ptConn = nullptr;
    LwsHelperSetState(ptStack, ptWsi, LWSH_STATE_PREPARED);
    ptWsi->nProtoIndex = nProtoIndex;
    AppSnprintf(ptWsi->achServerIP, sizeof(ptWsi->achServerIP), "%s", szServIp);
    ptWsi->wServerPort = wServPort;
    // Without a path the field stays empty from the memset, and Connect later sends "/".
    if (szHttpPath != nullptr) {
        AppSnprintf(ptWsi->achHttpPath, sizeof(ptWsi->achHttpPath), "%s", szHttpPath);
    }
    AppSnprintf(ptWsi->achProtoName, sizeof(ptWsi->achProtoName), "%s", szProtoName);
    ptWsi->bUseSSL = bUseSSL ? 1 : 0;
    // Read while the lock is held, since the slot may change as soon as it is given back.
    int32_t nID = ptWsi->nID;
    LwsHelperLockGive(ptStack->hWsiInfoLock);
    *pnConnID = nID;
    return APP_OK;
}

// Uses the stack's own TLS setting for the connection. A null stack just gives 0 here, because the
// shared function rejects it.
int32_t LwsHelperClientConnPrepare(HLwsHelperClient hInst, const char *szServIp, uint16_t wServPort,
                                   const char *szHttpPath, const char *szProtoName, int32_t *pnConnID)
{
    TLwsHelperClientStack *ptStack = LwsHelperStackOf(hInst);
    int32_t bUseSSL = ptStack != nullptr ? ptStack->bUseSSL : 0;
    LWSH_INF("[C]bUseSSL %d\n", static_cast<int>(bUseSSL));
    int32_t nRet = LwsHelperClientConnPrepareImpl(hInst, szServIp, wServPort, szHttpPath, szProtoName, bUseSSL,
                                                  pnConnID);
    if (nRet != APP_OK) {
        LWSH_ERR("[C]prepare failed %d\n", static_cast<int>(nRet));
    }
    return nRet;
}

// Unlike the plain form, the caller chooses TLS for this connection, and the choice may differ
// from the stack's setting.
int32_t LwsHelperClientConnPrepareEx(HLwsHelperClient hInst, const TLwsHelperConnParam *ptParam, int32_t *pnConnID)
{
    if (ptParam == nullptr) {
        LWSH_ERR("ptParam %p\n", static_cast<const void *>(ptParam));
        return APP_ERR_INVALID;
    }
    int32_t nRet = LwsHelperClientConnPrepareImpl(hInst, ptParam->szServIp, ptParam->wServPort, ptParam->szHttpPath,
                                                  ptParam->szProtoName, ptParam->bUseSSL, pnConnID);
    if (nRet != APP_OK) {
        LWSH_ERR("[C]prepare failed %d\n", static_cast<int>(nRet));
    }
    return nRet;
}

// Only posts the connect and returns, so APP_OK means the event is queued, not that a connection
// exists. The outcome arrives later through the user callback.
int32_t LwsHelperClientConnStart(HLwsHelperClient hInst, int32_t nConnID)
{
    TLwsHelperClientStack *ptStack = LwsHelperStackOf(hInst);
    if (ptStack == nullptr || nConnID < 0) {
        LWSH_ERR("hInst %p, nConnID %d\n", static_cast<void *>(hInst), static_cast<int>(nConnID));
        return APP_ERR_INVALID;
    }
    // The id travels as the pointer value itself, so there is no argument memory to free if the
    // event never runs.
    uint32_t dwRet = AppTaskSendEvent(ptStack->Task, reinterpret_cast<void *>(static_cast<intptr_t>(nConnID)),
                                      LwsHelperClientEvent_Connect, ptStack);
    if (dwRet != APP_OK) {
        LWSH_ERR1(LWSH_CONN_FMT "send failed %d\n", static_cast<void *>(ptStack), static_cast<int>(nConnID),
                  static_cast<int>(dwRet));
        // The user callback runs here on the caller's thread, before this function returns its
        // error.
        DeliverConnErr(ptStack);
        return static_cast<int32_t>(dwRet);
    }
    // A service step asleep in the library's wait would hold the connect event back.
    LwsHelperWakeService(ptStack);
    return APP_OK;
}

// Ends a connection in one of two ways. A slot that is only prepared is freed at once; for a
// started one the call just leaves a request, since the library's connection belongs to the
// stack's task. APP_OK therefore does not mean the connection is already gone.
int32_t LwsHelperClientConnClose(HLwsHelperClient hInst, int32_t nConnID)
{
    LWSH_DBG("[C]hInst %p, nConnID %d\n", static_cast<void *>(hInst), static_cast<int>(nConnID));
    TLwsHelperClientStack *ptStack = LwsHelperStackOf(hInst);
    if (ptStack == nullptr || nConnID != kSlot) {
        return APP_ERR_INVALID;
    }
    TLwsHelperWsiInf *ptWsi = &ptStack->WsiInf[kSlot];
    LwsHelperLockTake(ptStack->hWsiInfoLock);
    // Closing the same prepared connection twice ends here: the first call moves the slot from id
    // 0 to 1, so the second no longer matches.
    if (ptWsi->nID != nConnID) {
        LWSH_ERR(LWSH_CONN_FMT "unknown connid %d\n", static_cast<void *>(ptStack), ptWsi->nID,
                 static_cast<int>(nConnID));
        LwsHelperLockGive(ptStack->hWsiInfoLock);
        return APP_ERR_INVALID;
    }
    if (ptWsi->eState == LWSH_STATE_PREPARED) {
        // Nothing was started yet, so no library callback will ever free the slot: free it here.
        ResetSlot(ptStack, ptWsi);
    } else {
        ptWsi->bNeedClose = 1;
    }
    // Cleared in both cases, so the slot stops counting as connected at once, even while the
    // library still holds the connection.
    ptWsi->bConnected = 0;
    LwsHelperLockGive(ptStack->hWsiInfoLock);
    return APP_OK;
}
