// The table of client stacks: creating and destroying a stack with its pool,
// locks, task and library context, and the show command.
#include <cstring>
#include <mutex>

#include "core/lws/lwshelperint.h"
#include "core/xml/logmask.h"

namespace {
// Keeps a fixed table of client stacks and takes them through creation, context rebuilds and
// release. LwsHelperClientInit checks the parameters, claims a free slot under g_hStackTableLock
// and lets CreateStack build the pool, locks, task and library context in that order; ReleaseStack
// undoes whatever was built, both after a failure and in LwsHelperClientUninit. A handle is the
// address of a table record, which LwsHelperStackOf checks before use. The mutex in g_amtxContext
// at the stack's index covers waking, rebuilding and destroying its context.
TLwsHelperClientStack g_atLwsCltStack[LWS_HELPER_CLIENT_STACK_NUM];
// Guards each stack's context pointer against a waker on another thread while the context is remade.
std::mutex g_amtxContext[LWS_HELPER_CLIENT_STACK_NUM];
// Serialises first use, when g_hStackTableLock does not exist yet and so cannot do the job.
std::mutex g_mtxGlobalInit;
bool g_bGlobalInit = false;
HAppMemPool g_hGlobalPool = nullptr;
HAppLock g_hStackTableLock = nullptr;

uint32_t _LwsHelperClientGlobalInit(void)
{
    std::lock_guard<std::mutex> tGuard(g_mtxGlobalInit);
    if (g_bGlobalInit) {
        return APP_OK;
    }
    uint32_t dwRet = LwsHelperLogInit();
    if (dwRet != APP_OK) {
        LWSH_ERR("[C]log init failed %d\n", static_cast<int>(dwRet));
        return dwRet;
    }
    LwsHelperSetModuleLevels(2, 2);
    // A pool left from an earlier attempt that failed at the lock is used again rather than
    // created twice.
    if (g_hGlobalPool == nullptr) {
        dwRet = AppMemPoolCreate(0, 1, 0, &g_hGlobalPool);
        if (dwRet != APP_OK) {
            LWSH_ERR("[C]create mem pool failed %d\n", static_cast<int>(dwRet));
            return dwRet;
        }
    }
    dwRet = AppLockCreate(g_hGlobalPool, 1, 1, 0, &g_hStackTableLock);
    if (dwRet != APP_OK) {
        LWSH_ERR("[C]create hLwsStackLock failed %d\n", static_cast<int>(dwRet));
        return dwRet;
    }
    LwsHelperRegistDebugCmds();
    g_bGlobalInit = true;
    LWSH_INF("[C]#_LwsHelperClientGlobalInit\n");
    return APP_OK;
}

bool ParamValid(const TLwsHelperClientParam *ptParam)
{
    if (ptParam->nProtoNum < 1 || ptParam->nProtoNum > LWS_HELPER_MAX_PROTO_NUM - 1) {
        LWSH_ERR("[C]invalid arg, nProtoNum %d\n", static_cast<int>(ptParam->nProtoNum));
        return false;
    }
    for (int32_t i = 0; i < ptParam->nProtoNum; i++) {
        const TLwsHelperClientProto &t = ptParam->atProtos[i];
        if (t.achProtoName[0] == '\0' || t.pfMsgCB == nullptr) {
            LWSH_ERR("[C]invalid arg, atProtos[%d] achProtoName {%.*s}, pfMsgCB %p\n", static_cast<int>(i),
                     LWS_HELPER_PROTO_NAME_LEN, t.achProtoName, reinterpret_cast<void *>(t.pfMsgCB));
            return false;
        }
    }
    return true;
}

void FillContextInfo(TLwsHelperClientStack *ptStack)
{
    const TLwsHelperClientParam &tParam = ptStack->tParam;
    // The library finds the end of the protocol list by a zeroed entry, so the slot after the last
    // protocol must stay clear: with two protocols, entries 0 and 1 are filled and entry 2 ends
    // the list.
    memset(ptStack->atProtocols, 0, sizeof(ptStack->atProtocols));
    for (int32_t i = 0; i < tParam.nProtoNum; i++) {
        struct lws_protocols &t = ptStack->atProtocols[i];
        // The name is not copied here, so it must point into the stack's own parameters, which
        // live until ReleaseStack has destroyed the context.
        t.name = tParam.atProtos[i].achProtoName;
        t.callback = _LwsHelperClientCB;
        t.id = static_cast<unsigned int>(i);
    }
    // This stays in the record because LwsHelperRebuildContext has MakeContext use it again, long
    // after creation.
    struct lws_context_creation_info &tInfo = ptStack->tCtxInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    tInfo.protocols = ptStack->atProtocols;
    tInfo.port = CONTEXT_PORT_NO_LISTEN;
    tInfo.user = ptStack;
    // TLS comes from the shared client context (MakeContext), not from the library's own start-up.
    if (!tParam.bEnableIpv6) {
        tInfo.options |= LWS_SERVER_OPTION_DISABLE_IPV6;
    }
}

// The stack's library context, with the shared client TLS context when the stack makes TLS connections.
struct lws_context *MakeContext(TLwsHelperClientStack *ptStack)
{
    struct lws_context *ptCtx = lws_create_context(&ptStack->tCtxInfo);
    // The result is all or nothing: when the TLS context cannot be attached, the new context is
    // destroyed and null returned, so no caller gets a context that lacks its TLS side.
    if (ptCtx != nullptr && ptStack->ptClientTls != nullptr &&
        !LwsHelperTlsAttach(ptCtx, &ptStack->tCtxInfo, ptStack->ptClientTls)) {
        lws_context_destroy(ptCtx);
        ptCtx = nullptr;
    }
    return ptCtx;
}

// Releases whatever a stack holds and frees its record; never on the stack's own task.
void ReleaseStack(TLwsHelperClientStack *ptStack)
{
    // Handles are tested because CreateStack may have stopped part-way. This relies on the record
    // being zero before creation, as static storage and the memset below leave it.
    if (ptStack->TaskMgr != nullptr) {
        // The task goes first: a connect event running on it must not meet a context being destroyed.
        if (ptStack->Task != nullptr) {
            AppTaskTerminate(ptStack->Task);
        }
        AppTaskMgrDestroy(ptStack->TaskMgr);
        ptStack->TaskMgr = nullptr;
        ptStack->Task = nullptr;
    }
    if (ptStack->ptLwsContext != nullptr) {
        if (ptStack->hWsiInfoLock != nullptr) {
            // Connections still open close without an event: their owner is going away.
            LwsHelperLockTake(ptStack->hWsiInfoLock);
            ptStack->WsiInf[0].bNeedClose = 1;
            LwsHelperLockGive(ptStack->hWsiInfoLock);
        }
        std::lock_guard<std::mutex> tGuard(g_amtxContext[ptStack->nCltStackIndex]);
        lws_context_destroy(ptStack->ptLwsContext);
        ptStack->ptLwsContext = nullptr;
    }
    // The stack's reference goes only after the library context that was using this TLS context is
    // gone.
    LwsHelperTlsGive(ptStack->ptClientTls);
    ptStack->ptClientTls = nullptr;
    HAppLock *aphLock[] = {&ptStack->hLwsStackLock, &ptStack->hWsiInfoLock, &ptStack->hNeedStopLock};
    for (HAppLock *phLock : aphLock) {
        if (*phLock != nullptr) {
            AppLockDestroy(*phLock);
            *phLock = nullptr;
        }
    }
    if (ptStack->hMemPool != nullptr) {
        AppMemPoolDestroy(ptStack->hMemPool);
    }
    int32_t nIndex = ptStack->nCltStackIndex;
    // This also clears bInUse, which frees the slot, so it comes after all other releases and runs
    // under g_hStackTableLock, which both callers hold. The index survives because it picks the
    // slot's entry in g_amtxContext.
    memset(ptStack, 0, sizeof(*ptStack));
    ptStack->nCltStackIndex = nIndex;
}

// Returns false from the enclosing function at the first failed call and cleans up nothing:
// LwsHelperClientInit then calls ReleaseStack, which frees what the earlier steps made.
#define LWSH_CREATE_STEP(call, text)                                     \
    do {                                                                 \
        uint32_t dwStep = (call);                                        \
        if (dwStep != APP_OK) {                                          \
            LWSH_ERR1(text, static_cast<int>(dwStep));                   \
            return false;                                                \
        }                                                                \
    } while (0)

bool CreateStack(TLwsHelperClientStack *ptStack)
{
    // The pool comes first because the locks and the task manager are created from it, and it is
    // destroyed after them.
    LWSH_CREATE_STEP(AppMemPoolCreate(0, 1, 0, &ptStack->hMemPool), "[C]create mem pool failed %d\n");
    LWSH_CREATE_STEP(AppLockCreate(ptStack->hMemPool, 1, 1, 0, &ptStack->hLwsStackLock),
                     "[C]create hLwsStackLock failed %d\n");
    LWSH_CREATE_STEP(AppLockCreate(ptStack->hMemPool, 1, 1, 0, &ptStack->hWsiInfoLock),
                     "[C]create hWsiInfoLock failed %d\n");
    LWSH_CREATE_STEP(AppLockCreate(ptStack->hMemPool, 1, 1, 0, &ptStack->hNeedStopLock),
                     "[C]create hNeedStopLock failed %d\n");
    ptStack->WsiInf[0].nID = 0;
    ptStack->WsiInf[0].bConnected = 0;
    LWSH_CREATE_STEP(AppTaskMgrCreate(ptStack->hMemPool, 1, 0, &ptStack->TaskMgr), "[C]create task mgr failed %d\n");
    char achName[32];
    AppSnprintf(achName, sizeof(achName), "wsstackC%d", static_cast<int>(ptStack->nCltStackIndex));
    LWSH_CREATE_STEP(AppTaskMgrNewTask(ptStack->TaskMgr, achName, 1024, 1048576, 0, 0, nullptr, nullptr,
                                       &ptStack->Task),
                     "[C]create task failed %d\n");
    FillContextInfo(ptStack);
    if (ptStack->tParam.tSSLInf.bUseSSL) {
        // This reference belongs to the stack until ReleaseStack gives it back. It has to be taken
        // before MakeContext, which decides by ptClientTls whether to attach TLS. An empty path is
        // allowed and leaves only the system store for verification.
        ptStack->ptClientTls = LwsHelperTlsTake(ptStack->achCaFilePath);
        if (ptStack->ptClientTls == nullptr) {
            LWSH_ERR1("[C]no client TLS context\n");
            return false;
        }
    }
    ptStack->ptLwsContext = MakeContext(ptStack);
    if (ptStack->ptLwsContext == nullptr) {
        LWSH_ERR1("[C]create lws context failed\n");
        return false;
    }
    return true;
}
}  // namespace

int32_t LwsHelperClientInit(const TLwsHelperClientParam *ptParam, HLwsHelperClient *phInst)
{
    if (ptParam == nullptr || phInst == nullptr) {
        LWSH_ERR("ptParam %p, phInst %p\n", static_cast<const void *>(ptParam), static_cast<void *>(phInst));
        return APP_ERR_INVALID;
    }
    if (!ParamValid(ptParam)) {
        return APP_ERR_INVALID;
    }
    uint32_t dwRet = _LwsHelperClientGlobalInit();
    if (dwRet != APP_OK) {
        LWSH_ERR("[C]_LwsHelperClientGlobalInit %d\n", static_cast<int>(dwRet));
        return APP_ERR_FAILED;
    }
    // Held until the stack is complete or released again, so two callers cannot claim the same
    // slot; creations therefore run one at a time.
    LwsHelperLockTake(g_hStackTableLock);
    TLwsHelperClientStack *ptStack = nullptr;
    for (int32_t i = 0; i < LWS_HELPER_CLIENT_STACK_NUM; i++) {
        if (!g_atLwsCltStack[i].bInUse) {
            ptStack = &g_atLwsCltStack[i];
            ptStack->nCltStackIndex = i;
            break;
        }
    }
    if (ptStack == nullptr) {
        LwsHelperLockGive(g_hStackTableLock);
        LWSH_ERR1("[C]NO idle cont\n");
        return APP_ERR_FAILED;
    }
    ptStack->bInUse = 1;
    ptStack->tParam = *ptParam;
    for (int32_t i = 0; i < ptStack->tParam.nProtoNum; i++) {
        ptStack->tParam.atProtos[i].achProtoName[LWS_HELPER_PROTO_NAME_LEN - 1] = '\0';
    }
    // A null path selects the process-wide setting. An empty string means no CA file:
    // achCaFilePath stays empty, the pointer below becomes null, and the process-wide setting is
    // not consulted.
    if (ptParam->tSSLInf.szCaFilePath != nullptr) {
        AppSnprintf(ptStack->achCaFilePath, sizeof(ptStack->achCaFilePath), "%s", ptParam->tSSLInf.szCaFilePath);
    } else {
        LwsHelperCopyCaFilePath(ptStack->achCaFilePath, sizeof(ptStack->achCaFilePath));
    }
    // Repoints the copied parameter at the stack's own buffer, since the caller's string may be
    // gone after this call.
    ptStack->tParam.tSSLInf.szCaFilePath = ptStack->achCaFilePath[0] != '\0' ? ptStack->achCaFilePath : nullptr;
    ptStack->bUseSSL = ptParam->tSSLInf.bUseSSL;
    const char *szProto = ptStack->tParam.atProtos[0].achProtoName;
    if (!CreateStack(ptStack)) {
        // Logged before ReleaseStack, because szProto points into the record that it zeroes.
        LWSH_L1("[C][%d][%s]create lws client[%d] failed.\n", static_cast<int>(ptStack->nCltStackIndex), szProto,
                static_cast<int>(ptStack->nCltStackIndex));
        ReleaseStack(ptStack);
        LwsHelperLockGive(g_hStackTableLock);
        return APP_ERR_FAILED;
    }
    LwsHelperTrace("ptCurLwsStack:%p\n", static_cast<void *>(ptStack));
    *phInst = ptStack;
    LwsHelperLockGive(g_hStackTableLock);
    LWSH_L1("[C][%d][%s]create lws client[%d] success.\n", static_cast<int>(ptStack->nCltStackIndex), szProto,
            static_cast<int>(ptStack->nCltStackIndex));
    return APP_OK;
}

void LwsHelperClientUninit(HLwsHelperClient hInst)
{
    TLwsHelperClientStack *ptStack = LwsHelperStackOf(hInst);
    if (ptStack == nullptr) {
        LWSH_ERR("hInst %p\n", static_cast<void *>(hInst));
        return;
    }
    int32_t nIndex = ptStack->nCltStackIndex;
    // The name is copied to a local buffer because the closing log line runs after ReleaseStack
    // has zeroed the record.
    char achProto[LWS_HELPER_PROTO_NAME_LEN];
    AppSnprintf(achProto, sizeof(achProto), "%s", ptStack->tParam.atProtos[0].achProtoName);
    LWSH_L1("[C][%d][%s]lwsclt[%d] uninit begin.\n", static_cast<int>(nIndex), achProto, static_cast<int>(nIndex));
    // The flag is published before the wake-up so that the step that wakes sees it and does not
    // post itself again: otherwise it could win the lock back and sleep in the library's wait.
    __atomic_store_n(&ptStack->bNeedStop, 1, __ATOMIC_SEQ_CST);
    LwsHelperWakeService(ptStack);
    LwsHelperLockTake(ptStack->hNeedStopLock);
    ptStack->bNeedStop = 1;
    LwsHelperLockGive(ptStack->hNeedStopLock);
    LwsHelperLockTake(g_hStackTableLock);
    // From here LwsHelperStackOf rejects hInst, but only until the slot is claimed again: a new
    // stack in it has the same address, so callers must drop the old handle.
    ReleaseStack(ptStack);
    LwsHelperLockGive(g_hStackTableLock);
    LWSH_L1("[C][%d][%s]lwsclt[%d] uninit end.\n", static_cast<int>(nIndex), achProto, static_cast<int>(nIndex));
}

TLwsHelperClientStack *LwsHelperStackOf(HLwsHelperClient hInst)
{
    // Only addresses of records in the table, and only records in use, are stacks.
    uintptr_t nAddr = reinterpret_cast<uintptr_t>(hInst);
    // Integers are compared because ordering unrelated pointers gives no dependable result in C++.
    // With records of, say, 1000 bytes, an offset of 2000 names the third record, while 2500
    // leaves a remainder of 500 and is refused. bInUse is read only after these checks, so a
    // foreign pointer is not dereferenced.
    uintptr_t nBase = reinterpret_cast<uintptr_t>(&g_atLwsCltStack[0]);
    if (hInst == nullptr || nAddr < nBase || nAddr >= nBase + sizeof(g_atLwsCltStack) ||
        (nAddr - nBase) % sizeof(TLwsHelperClientStack) != 0) {
        return nullptr;
    }
    return hInst->bInUse ? hInst : nullptr;
}

void LwsHelperWakeService(TLwsHelperClientStack *ptStack)
{
    std::lock_guard<std::mutex> tGuard(g_amtxContext[ptStack->nCltStackIndex]);
    if (ptStack->ptLwsContext != nullptr) {
        lws_cancel_service(ptStack->ptLwsContext);
    }
}

void LwsHelperRebuildContext(TLwsHelperClientStack *ptStack)
{
    // The mutex covers the whole swap, so LwsHelperWakeService meets the old context, the new one
    // or null, but not one being destroyed. It is not recursive: nothing that runs on this thread
    // meanwhile may wake the same stack.
    std::lock_guard<std::mutex> tGuard(g_amtxContext[ptStack->nCltStackIndex]);
    LWSH_INF("[C]lws_context_destroy lws context=0x%p.\n", static_cast<void *>(ptStack->ptLwsContext));
    lws_context_destroy(ptStack->ptLwsContext);
    ptStack->ptLwsContext = nullptr;
    LwsHelperLockTake(ptStack->hWsiInfoLock);
    ptStack->WsiInf[0].bRebuildContext = 0;
    LwsHelperLockGive(ptStack->hWsiInfoLock);
    // The stack's existing TLS reference is attached again, so a rebuild does not pick up a CA
    // file replaced on disk. On failure ptLwsContext stays null while the stack remains in use.
    ptStack->ptLwsContext = MakeContext(ptStack);
    if (ptStack->ptLwsContext == nullptr) {
        LWSH_ERR1("[C]lws_create_context Index[%d]ptLwsContext is null.\n", static_cast<int>(ptStack->nCltStackIndex));
    }
}

int32_t lwshelperclientshow(void)
{
    for (int32_t i = 0; i < LWS_HELPER_CLIENT_STACK_NUM; i++) {
        TLwsHelperClientStack &t = g_atLwsCltStack[i];
        LWSH_INF("[C]stack[%d] ptLwsContext %p, hMemPool %p, TaskMgr %p, Task %p, bNeedStop %d\n", static_cast<int>(i),
                 static_cast<void *>(t.ptLwsContext), static_cast<void *>(t.hMemPool), static_cast<void *>(t.TaskMgr),
                 static_cast<void *>(t.Task), static_cast<int>(t.bNeedStop));
        if (t.ptLwsContext == nullptr || t.hWsiInfoLock == nullptr) {
            continue;
        }
        // The queue can change on other threads, so its size is read under the lock that
        // LwsHelperClientAddMsgToSendList holds while inserting.
        LwsHelperLockTake(t.hWsiInfoLock);
        const TLwsHelperWsiInf &w = t.WsiInf[0];
        char achPath[LWSH_HTTP_PATH_LEN + 4];
        LWSH_INF("[C]WsiInf[%d] ptConn %p, eState %d, nID %d, hMsgToSend size %lu, nProtoIndex %d, bNeedClose %d, "
                 "bConnErrCB %d, achServerIP {%s}, wServerPort %d, achHttpPath {%s}, achProtoName {%s}, bBinary %d, "
                 "dwTotalLen %lu, hMsgCacheList size %lu\n",
                 0, static_cast<void *>(w.ptConn), static_cast<int>(w.eState), static_cast<int>(w.nID),
                 static_cast<unsigned long>(w.hMsgToSend != nullptr ? w.hMsgToSend->dwSize : 0),
                 static_cast<int>(w.nProtoIndex), static_cast<int>(w.bNeedClose), static_cast<int>(w.bConnErrCB),
                 w.achServerIP, static_cast<int>(w.wServerPort), LogMaskAccessUrl(w.achHttpPath, achPath, sizeof(achPath)),
                 w.achProtoName,
                 static_cast<int>(w.bBinary), static_cast<unsigned long>(w.dwTotalLen),
                 static_cast<unsigned long>(w.hMsgCacheList != nullptr ? w.hMsgCacheList->dwSize : 0));
        LwsHelperLockGive(t.hWsiInfoLock);
    }
    return 0;
}
