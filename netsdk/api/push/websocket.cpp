// The channel object, its handle records and their accessors.
#include "api/push/websocket.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <vector>

#include "camera/ipctext.h"
#include "core/http/httptls.h"
#include "core/text/netsdkstr.h"
#include "core/xml/logmask.h"
#include "ulx/debuglog.h"

// Keeps one record for each login handle in m_mapHandle and gives out copies or single fields of
// it under m_tHandleLock. CreateHandle makes a client stack and stores it with address, port and
// login text; the setters then track connection id, state and subscription. DisConnect empties a
// record but leaves it in the map, where a later CreateHandle for the same handle reuses it;
// Release takes the records out and frees them. A stack pointer is first taken from its record
// under the lock, and DestroyStack then ends the stack outside it.
#define WSLOG(...) DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, __VA_ARGS__)

CWebSocket *CWebSocket::GetInstance()
{
    // A function-local static is made exactly once, also when two threads ask first.
    static CWebSocket s_tInstance;
    return &s_tInstance;
}

CWebSocket::CWebSocket()
    : m_bInit(0),
      m_hWsConnectTask(nullptr),
      m_hWsHeartBeatTask(nullptr),
      m_hWsConnectStop(UlxOsEventCreate(TRUE, FALSE)),
      m_hWsHeartBeatStop(UlxOsEventCreate(TRUE, FALSE)),
      m_bAllowSelfSignedCert(0)
{
    // The copy has no length check, so WS_PROTO_NAME must fit into m_achProtoName together with
    // its terminator.
    strcpy(m_achProtoName, WS_PROTO_NAME);
    const char *pszAllow = getenv("CORVALINK_WS_ALLOW_SELF_SIGNED");
    // Only the exact text "1" turns this on; "true" or an unset variable leaves it off. The
    // environment is read once, when the single object is made, and SetAllowSelfSignedCert can
    // change the value later.
    m_bAllowSelfSignedCert = pszAllow != nullptr && strcmp(pszAllow, "1") == 0;
}

void CWebSocket::SetAllowSelfSignedCert(BOOL bAllow)
{
    std::lock_guard<std::mutex> tGuard(m_tHandleLock);
    // CreateStackInst reads the flag while it builds a stack, so a change here reaches handles
    // created afterwards and not stacks that already exist.
    m_bAllowSelfSignedCert = bAllow ? 1 : 0;
}

BOOL CWebSocket::IsInit()
{
    // The init flag has a lock of its own, so this question never waits for work on the handle
    // map.
    std::lock_guard<std::mutex> tGuard(m_tInitLock);
    return m_bInit;
}

HLwsHelperClient CWebSocket::CreateStackInst(BOOL bIpv6)
{
    TLwsHelperClientParam tParam;
    memset(&tParam, 0, sizeof(tParam));
    tParam.nProtoNum = 1;
    SafeStrncpy(tParam.atProtos[0].achProtoName, m_achProtoName, sizeof(tParam.atProtos[0].achProtoName));
    tParam.atProtos[0].pfMsgCB = WsEventCallBack;
    // The stack is set up with SSL whatever the URL says. The bUseSSL in the handle record is
    // separate and follows from the scheme of the URL.
    tParam.tSSLInf.bUseSSL = 1;
    // Recorders are verified against the same CA setting as the HTTP requests.
    char achCaFile[256];
    HttpTlsGetCaFile(achCaFile, sizeof(achCaFile));
    // The pointer leads into a local array, so tParam must not be used after this function
    // returns. An empty setting is passed on as null.
    tParam.tSSLInf.szCaFilePath = achCaFile[0] != '\0' ? achCaFile : nullptr;
    {
        // The lock covers only the reading of the flag and is released before LwsHelperClientInit
        // is called.
        std::lock_guard<std::mutex> tGuard(m_tHandleLock);
        tParam.tSSLInf.bAllowSelfSignedCert = m_bAllowSelfSignedCert;
    }
    tParam.bEnableIpv6 = bIpv6 ? 1 : 0;
    if (bIpv6) {
        WSLOG("[CWebSocket::CreateV6StackInst] nProtoNum=%d, achProtoName=%s, bUseSSL=%d, bEnableIpv6=%d\n",
              tParam.nProtoNum, tParam.atProtos[0].achProtoName, tParam.tSSLInf.bUseSSL, tParam.bEnableIpv6);
    }
    HLwsHelperClient hStack = nullptr;
    const int32_t eRet = LwsHelperClientInit(&tParam, &hStack);
    if (eRet != APP_OK) {
        if (bIpv6) {
            WSLOG("[CWebSocket::CreateV6StackInst] LwsHelperClientInit failed, m_pWsStackIPv6SSLIns, eRet=%d\n", eRet);
        } else {
            WSLOG("[CWebSocket::CreateV4StackInst] LwsHelperClientInit failed, m_pWsStackIPv4SSLIns, eRet=%d\n", eRet);
        }
        return nullptr;
    }
    return hStack;
}

BOOL CWebSocket::CreateHandle(u32 dwHandle, TConnectParm tConnectParm, u16 wWsPort, const char *szAuthInfo,
                              const char *szUrl)
{
    WSLOG("[CWebSocket::CreateHandle] dwHandle=%u\n", dwHandle);
    char achIp[64] = {0};
    BOOL bIpv6 = FALSE;
    if (tConnectParm.tIpAddr.eIpVersion == NET_IP_VERSION_V4) {
        SafeStrncpy(achIp, Ipv4ToStr(tConnectParm.tIpAddr.dwIPv4).c_str(), sizeof(achIp));
    } else if (tConnectParm.tIpAddr.eIpVersion == NET_IP_VERSION_V6) {
        // The address is converted before a stack exists, so the early returns up to here have
        // nothing to clean up.
        if (Ipv6ToStr(tConnectParm.tIpAddr.abyIPv6, achIp) == nullptr) {
            return FALSE;
        }
        bIpv6 = TRUE;
    } else {
        WSLOG("[CWebSocket::CreateHandle] IpVersion not support, tConnectParm.tIpAddr.eIpVersion = %d.\n",
              static_cast<int>(tConnectParm.tIpAddr.eIpVersion));
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> tGuard(m_tHandleLock);
        auto it = m_mapHandle.find(dwHandle);
        // This first look only saves making a stack for a handle that is in use. The lock is given
        // up afterwards, so the decision is made by the second look below.
        if (it != m_mapHandle.end() && it->second->bValid) {
            WSLOG("[CWebSocket::CreateHandle] handle exist.\n");
            return FALSE;
        }
    }
    // The stack is made outside the map lock: nothing calls into the client layer under it.
    HLwsHelperClient hStack = CreateStackInst(bIpv6);
    BOOL bNewCreate = FALSE;
    BOOL bStored = FALSE;
    u32 dwCount = 0;
    {
        std::lock_guard<std::mutex> tGuard(m_tHandleLock);
        // The search is repeated because other threads could change the map while the stack was
        // being made; a result from the first search may no longer hold.
        auto it = m_mapHandle.find(dwHandle);
        TWsHandle *ptHandle = it != m_mapHandle.end() ? it->second : nullptr;
        if (ptHandle != nullptr && ptHandle->bValid) {
            // Another login of the same handle came first.
            WSLOG("[CWebSocket::CreateHandle] handle exist.\n");
            // Clearing the local pointer skips the filling below and leaves bStored false, so the
            // new stack is destroyed and the existing record is not touched.
            ptHandle = nullptr;
        } else if (ptHandle == nullptr) {
            // Release returns this memory with free, and the record is cleared with memset, so
            // TWsHandle has to stay a plain structure without constructors.
            ptHandle = static_cast<TWsHandle *>(calloc(1, sizeof(TWsHandle)));
            bNewCreate = ptHandle != nullptr;
            if (ptHandle == nullptr) {
                WSLOG("[CWebSocket::CreateHandle] SLOTALLOC failed.\n");
            }
        }
        if (ptHandle != nullptr) {
            // A record left by DisConnect is reused here, and its old port, texts and subscription
            // must not show up in the new login.
            memset(ptHandle, 0, sizeof(*ptHandle));
            ptHandle->bValid = 1;
            SafeStrncpy(ptHandle->szNvrIp, achIp, sizeof(ptHandle->szNvrIp));
            ptHandle->wPort = wWsPort;
            SafeStrncpy(ptHandle->szAuthInfo, szAuthInfo != nullptr ? szAuthInfo : "", sizeof(ptHandle->szAuthInfo));
            SafeStrncpy(ptHandle->szHttpUrlPath, szUrl != nullptr ? szUrl : "", sizeof(ptHandle->szHttpUrlPath));
            // Zero would pass for a real connection, since DestroyStack closes any id from 0
            // upwards. The -1 has to be set after the memset.
            ptHandle->nConnectId = -1;
            ptHandle->bUseSSL = szUrl != nullptr && strstr(szUrl, "wss://") != nullptr;
            ptHandle->pWsStackIns = hStack;
            ptHandle->eConState = WS_CONN_STATE_DISCONNECTED;
            m_mapHandle[dwHandle] = ptHandle;
            dwCount = static_cast<u32>(m_mapHandle.size());
            bStored = TRUE;
        }
    }
    if (!bStored) {
        // The stack was made before it was known whether the record could be stored, so it is
        // given back here. No connection was opened on it, hence -1.
        DestroyStack(hStack, -1);
        return FALSE;
    }
    WSLOG("[CWebSocket::CreateHandle] bNewCreate=%d, handlecount=%u\n", bNewCreate, dwCount);
    return TRUE;
}

void CWebSocket::DestroyStack(HLwsHelperClient hStack, s32 nConnectId)
{
    if (hStack == nullptr) {
        return;
    }
    // The exclusive lock waits until all shared holders of m_tStackUse are done and keeps new ones
    // out while the stack is ended.
    std::unique_lock<std::shared_mutex> tUse(m_tStackUse);
    // The connection belongs to the stack, so it has to be closed before the stack is
    // uninitialised. A negative id means that there is none.
    if (nConnectId >= 0) {
        const int32_t eRet = LwsHelperClientConnClose(hStack, nConnectId);
        WSLOG("[CWebSocket::DisConnect] LwsHelperClientConnClose, eRet=%d\n", eRet);
    }
    LwsHelperClientUninit(hStack);
}

void CWebSocket::DisConnect(u32 dwHandle)
{
    WSLOG("[CWebSocket::DisConnect] begin, dwHandle=%u\n", dwHandle);
    HLwsHelperClient hStack = nullptr;
    s32 nConnectId = -1;
    {
        std::lock_guard<std::mutex> tGuard(m_tHandleLock);
        auto it = m_mapHandle.find(dwHandle);
        if (it != m_mapHandle.end()) {
            TWsHandle *pt = it->second;
            WSLOG("[CWebSocket::DisConnect] dwHandle=%u, nConnectId=%d, bValid=%d, bSubscribeMsg=%d, "
                  "subscribemsgnum=%d\n",
                  dwHandle, pt->nConnectId, pt->bValid, pt->bSubscribeMsg, pt->tSubscribeMsg.nNum);
            hStack = pt->pWsStackIns;
            nConnectId = pt->nConnectId;
            // The record stays in the map with bValid 0, so HandleCount and the positions used by
            // GetNth do not change.
            pt->bValid = 0;
            pt->nConnectId = -1;
            pt->eConState = WS_CONN_STATE_DISCONNECTED;
            pt->bSubscribeMsg = 0;
            // A count of zero forgets the subscription. A mere loss of connection, reported
            // through SetConnectState, keeps it.
            pt->tSubscribeMsg.nNum = 0;
            // Once the pointer is cleared under the lock, only this call owns the stack. A second
            // DisConnect finds null, and DestroyStack returns at once.
            pt->pWsStackIns = nullptr;
        }
    }
    DestroyStack(hStack, nConnectId);
    WSLOG("[CWebSocket::DisConnect] end.\n");
}

void CWebSocket::HandleDump()
{
    // The lock is held for the whole dump, so all its lines show one state of the map.
    std::lock_guard<std::mutex> tGuard(m_tHandleLock);
    WSLOG("[CWebSocket::HandleDump] begin.\n");
    for (const auto &tEntry : m_mapHandle) {
        const TWsHandle *pt = tEntry.second;
        char achUrl[sizeof(pt->szHttpUrlPath) + 4];
        WSLOG("[CWebSocket::HandleDump] dwHandle=%u, bValid=%d, nConnectId=%d, eConState=%d, bSubscribeMsg=%d, "
              "szHttpUrlPath=%s, pWsStackIns=0x%p\n",
              tEntry.first, pt->bValid, pt->nConnectId, pt->eConState, pt->bSubscribeMsg,
              LogMaskAccessUrl(pt->szHttpUrlPath, achUrl, sizeof(achUrl)), static_cast<void *>(pt->pWsStackIns));
    }
    WSLOG("[CWebSocket::HandleDump] end.\n");
}

BOOL CWebSocket::Release()
{
    std::vector<TWsHandle *> vecRecords;
    {
        std::lock_guard<std::mutex> tGuard(m_tHandleLock);
        for (const auto &tEntry : m_mapHandle) {
            vecRecords.push_back(tEntry.second);
        }
        // With the map emptied under the lock, no accessor can find these records any more, and
        // they can be ended and freed without it.
        m_mapHandle.clear();
    }
    {
        // The handle lock was released just before, so the two locks are never held together here
        // and no lock order arises.
        std::lock_guard<std::mutex> tGuard(m_tInitLock);
        m_bInit = 0;
    }
    for (TWsHandle *pt : vecRecords) {
        // With -1 the separate closing of a connection is skipped and the stack is only
        // uninitialised. Records that went through DisConnect hold a null stack, so only their
        // memory is freed.
        DestroyStack(pt->pWsStackIns, -1);
        free(pt);
    }
    return TRUE;
}

void CWebSocket::SetConnectState(u32 dwHandle, s32 eConState)
{
    std::lock_guard<std::mutex> tGuard(m_tHandleLock);
    auto it = m_mapHandle.find(dwHandle);
    if (it == m_mapHandle.end()) {
        return;
    }
    TWsHandle *pt = it->second;
    // The time is taken only on the change into connecting. If the state is set at tick 1000 and
    // again at 1500, the start stays 1000, so the time spent connecting is measured from the first
    // call.
    if (eConState == WS_CONN_STATE_CONNECTING && pt->eConState != WS_CONN_STATE_CONNECTING) {
        pt->dwConnectingSince = UlxOsTick32();
    }
    pt->eConState = eConState;
    if (eConState == WS_CONN_STATE_DISCONNECTED) {
        WSLOG("[CWebSocket::SetConnectState] dwHandle=%u, nConnectId=%d\n", dwHandle, pt->nConnectId);
        // The stored subscription goes out again after the next connect.
        pt->bSubscribeMsg = 0;
    }
}

BOOL CWebSocket::GetHandle(u32 dwHandle, TWsHandle *ptHandle)
{
    std::lock_guard<std::mutex> tGuard(m_tHandleLock);
    auto it = m_mapHandle.find(dwHandle);
    // A record that DisConnect emptied counts as unknown, and the caller's structure is then left
    // as it was. On success the caller gets a copy, whose stack pointer may already be out of date
    // when another thread disconnects.
    if (it == m_mapHandle.end() || !it->second->bValid) {
        return FALSE;
    }
    *ptHandle = *it->second;
    return TRUE;
}

BOOL CWebSocket::GetConnectId(u32 dwHandle, s32 *pnConnectId)
{
    std::lock_guard<std::mutex> tGuard(m_tHandleLock);
    auto it = m_mapHandle.find(dwHandle);
    // Unlike GetHandle, this does not ask for bValid. A disconnected handle gives TRUE with the id
    // -1, so the caller has to check the id as well.
    if (it == m_mapHandle.end()) {
        return FALSE;
    }
    *pnConnectId = it->second->nConnectId;
    return TRUE;
}

BOOL CWebSocket::GetWsStackIns(u32 dwHandle, HLwsHelperClient *phStack)
{
    std::lock_guard<std::mutex> tGuard(m_tHandleLock);
    auto it = m_mapHandle.find(dwHandle);
    // The lock ends with the call, so the pointer is only a snapshot. DestroyStack waits for
    // holders of m_tStackUse and knows nothing of who received this value.
    if (it == m_mapHandle.end() || !it->second->bValid) {
        return FALSE;
    }
    *phStack = it->second->pWsStackIns;
    return TRUE;
}

BOOL CWebSocket::IsConnected(u32 dwHandle)
{
    std::lock_guard<std::mutex> tGuard(m_tHandleLock);
    auto it = m_mapHandle.find(dwHandle);
    // The test against end() has to come first, because the other two read through the iterator.
    return it != m_mapHandle.end() && it->second->bValid && it->second->eConState == WS_CONN_STATE_CONNECTED;
}

BOOL CWebSocket::FindHandleByConnId(HLwsHelperClient hStack, s32 nConnectId, u32 *pdwHandle)
{
    std::lock_guard<std::mutex> tGuard(m_tHandleLock);
    for (const auto &tEntry : m_mapHandle) {
        // Both values are compared because an id is only meaningful together with its stack.
        // Disconnected records hold a null stack and -1, and the null test keeps a search for just
        // that pair from matching one of them.
        if (tEntry.second->pWsStackIns == hStack && tEntry.second->nConnectId == nConnectId && hStack != nullptr) {
            *pdwHandle = tEntry.first;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CWebSocket::GetNth(u32 dwNth, s32 eConState, u32 *pdwHandle)
{
    std::lock_guard<std::mutex> tGuard(m_tHandleLock);
    // Positions start at 1 and count every record, whatever its state. With three records of which
    // only the third is connected, positions 1 and 2 give FALSE and 3 gives TRUE, so FALSE does
    // not mean that the end is reached.
    if (dwNth < 1 || dwNth > m_mapHandle.size()) {
        return FALSE;
    }
    auto it = m_mapHandle.begin();
    std::advance(it, dwNth - 1);
    if (!it->second->bValid || it->second->eConState != eConState) {
        return FALSE;
    }
    *pdwHandle = it->first;
    return TRUE;
}

BOOL CWebSocket::GetNthConnected(u32 dwNth, u32 *pdwHandle)
{
    return GetNth(dwNth, WS_CONN_STATE_CONNECTED, pdwHandle);
}

BOOL CWebSocket::GetNthDisconnected(u32 dwNth, u32 *pdwHandle)
{
    // GetNth also asks for bValid, so this finds logins that are waiting for a connection, not
    // records that DisConnect has closed.
    return GetNth(dwNth, WS_CONN_STATE_DISCONNECTED, pdwHandle);
}

u32 CWebSocket::HandleCount()
{
    std::lock_guard<std::mutex> tGuard(m_tHandleLock);
    // Records closed by DisConnect are counted until Release, which makes this the upper limit for
    // the positions of GetNth.
    return static_cast<u32>(m_mapHandle.size());
}

void CWebSocket::SetConnectId(u32 dwHandle, s32 nConnectId)
{
    std::lock_guard<std::mutex> tGuard(m_tHandleLock);
    auto it = m_mapHandle.find(dwHandle);
    // An unknown handle is ignored without a sign to the caller, and no record is created for it.
    if (it != m_mapHandle.end()) {
        it->second->nConnectId = nConnectId;
    }
}

void CWebSocket::SetSubscribeMsg(u32 dwHandle, const TNetSubscribeMsg *ptSubscribe)
{
    std::lock_guard<std::mutex> tGuard(m_tHandleLock);
    auto it = m_mapHandle.find(dwHandle);
    if (it != m_mapHandle.end()) {
        // The whole record is copied, so the caller's structure may go away afterwards.
        // bSubscribeMsg is left alone; setting it is the task of SetSubscribed.
        it->second->tSubscribeMsg = *ptSubscribe;
    }
}

void CWebSocket::SetSubscribed(u32 dwHandle)
{
    std::lock_guard<std::mutex> tGuard(m_tHandleLock);
    auto it = m_mapHandle.find(dwHandle);
    if (it != m_mapHandle.end()) {
        // The mark lasts until SetConnectState reports a disconnect or DisConnect empties the
        // record.
        it->second->bSubscribeMsg = 1;
    }
}

BOOL CWebSocket::GetSubscribed(u32 dwHandle)
{
    std::lock_guard<std::mutex> tGuard(m_tHandleLock);
    auto it = m_mapHandle.find(dwHandle);
    // bValid need not be tested, because DisConnect clears the mark along with it.
    return it != m_mapHandle.end() && it->second->bSubscribeMsg;
}

s32 CWebSocket::GetSubscribeNum(u32 dwHandle)
{
    std::lock_guard<std::mutex> tGuard(m_tHandleLock);
    auto it = m_mapHandle.find(dwHandle);
    // An unknown handle gives 0, the same as one without a stored subscription, so the two can't
    // be told apart here.
    return it != m_mapHandle.end() ? it->second->tSubscribeMsg.nNum : 0;
}
