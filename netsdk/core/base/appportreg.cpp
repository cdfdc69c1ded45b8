// The process-wide registry of the ports on which the process's servers listen.
#include <arpa/inet.h>

#include <mutex>

#include "appbaselog.h"
#include "applist.h"
#include "applockint.h"
#include "appmemblock.h"
#include "appsocket.h"

namespace {
// Keeps a list of listening ports, each with a use count, and tells whether a new listener would
// clash. Recording and asking share one path, JudgeOrRecord and Judge, and differ in bRecord
// alone: the list is searched first, and a port not found there is tried with a real bind. The
// list's lock is held from the search to the insertion, so two threads cannot both record the same
// new port. The first record or query makes the registry; deleting and showing just look for it.
struct TPortEntry {
    uint32_t dwCount;
    TAppListenPortInfo tInfo;
};

std::mutex g_tCreateLock;  // the registry is made once, also when two threads use it first together
HAppMemPool g_hPool = nullptr;
HAppDoubleList g_hList = nullptr;

uint32_t EnsureRegistry()
{
    std::lock_guard<std::mutex> g(g_tCreateLock);
    if (g_hList != nullptr) {
        return APP_OK;
    }
    // A pool left from a call whose list creation failed is used again, so a retry does not make a
    // second one.
    if (g_hPool == nullptr) {
        uint32_t dwRet = AppMemPoolCreate(0, 1, 0, &g_hPool);
        if (dwRet != APP_OK) {
            return dwRet;
        }
    }
    return AppDoubleListCreate(g_hPool, 0, 1, &g_hList);
}

// Returns null as long as nothing was recorded or asked, and does not create the registry. The
// create lock makes sure that a finished list is seen.
HAppDoubleList Registry()
{
    std::lock_guard<std::mutex> g(g_tCreateLock);
    return g_hList;
}

// 214 when a socket of the kind cannot be bound to the address and port now.
uint32_t TestBind(const TAppListenPortInfo *ptInfo)
{
    if (ptInfo->eTransSockType != APP_SOCK_UDP && ptInfo->eTransSockType != APP_SOCK_TCP) {
        return APP_ERR_FAILED;
    }
    // The probe is an IPv4 socket of the entry's transport kind; other kinds were turned away
    // above.
    TAppSocket *ptSock = AppSocketCreate(g_hPool, ptInfo->eTransSockType, APP_IP_V4);
    if (ptSock == nullptr) {
        return APP_ERR_FAILED;
    }
    // The registry keeps host order; the bind takes network order.
    uint32_t dwRet = AppSocketBind(ptSock, &ptInfo->tIpAddr, htons(ptInfo->wPort), 1);
    // The probe must be gone before the real server binds. Its answer therefore holds for this
    // moment and reserves nothing outside the registry.
    AppSocketDestroy(ptSock);
    return dwRet == APP_OK ? APP_OK : APP_ERR_PORT_IN_USE;
}

// Under the registry's lock: 214 for a conflict; *pbShared when a sharable entry took the port.
uint32_t Judge(const TAppListenPortInfo *ptInfo, bool bRecord, bool *pbShared)
{
    *pbShared = false;
    for (TAppDoubleNode *pt = g_hList->ptHead; pt != nullptr; pt = pt->ptNext) {
        TPortEntry *ptEntry = static_cast<TPortEntry *>(pt->pData);
        const TAppListenPortInfo &e = ptEntry->tInfo;
        // The port number alone selects the entry: an entry for UDP port 5000 also decides for TCP
        // port 5000, whatever the addresses.
        if (e.wPort != ptInfo->wPort) {
            continue;
        }
        // Sharing needs the consent of both sides and the same server type; if one of the three is
        // missing, the port is taken.
        if (!ptInfo->bShare || e.eServerType != ptInfo->eServerType || !e.bShare) {
            return APP_ERR_PORT_IN_USE;
        }
        // A mere question must leave the count alone, or the port would need one delete too many.
        if (bRecord) {
            ptEntry->dwCount++;
        }
        *pbShared = true;
        return APP_OK;
    }
    // No entry holds the port, but another process may, or a socket that was not recorded; the
    // bind finds that out. The untested type skips the trial.
    if (ptInfo->eServerType != APP_SERVER_TYPE_UNTESTED) {
        return TestBind(ptInfo);
    }
    return APP_OK;
}

uint32_t JudgeOrRecord(const TAppListenPortInfo *ptInfo, bool bRecord)
{
    if (ptInfo == nullptr) {
        return APP_ERR_INVALID;
    }
    uint32_t dwRet = EnsureRegistry();
    if (dwRet != APP_OK) {
        return dwRet;
    }
    AppLockEnter(g_hList->hLock);
    bool bShared = false;
    dwRet = Judge(ptInfo, bRecord, &bShared);
    // For a shared port Judge has already raised the count, so an entry is added for a new port
    // alone.
    if (dwRet == APP_OK && bRecord && !bShared) {
        TPortEntry *ptEntry = static_cast<TPortEntry *>(APP_MALLOC(g_hPool, sizeof(TPortEntry)));
        if (ptEntry == nullptr) {
            dwRet = APP_ERR_NO_MEMORY;
        } else {
            ptEntry->dwCount = 1;
            // A copy, so the caller's structure may go away after the call.
            ptEntry->tInfo = *ptInfo;
            if (AppDoubleListInsertAfter(g_hList, nullptr, ptEntry, nullptr) != APP_OK) {
                // The entry did not get into the list, so nobody else would release it.
                APP_FREE(ptEntry);
                dwRet = APP_ERR_FAILED;
            }
        }
    }
    AppLockLeave(g_hList->hLock);
    return dwRet;
}
}  // namespace

uint32_t AppRecordServerListenPort(const TAppListenPortInfo *ptInfo)
{
    return JudgeOrRecord(ptInfo, true);
}

uint32_t AppJudgePortIsConflicted(const TAppListenPortInfo *ptInfo)
{
    return JudgeOrRecord(ptInfo, false);
}

// Undoes one record of the same server type and port. A shared port recorded three times stays
// listed through two deletes and goes with the third. Without a match the result is
// APP_ERR_NOT_RUNNING.
uint32_t AppDelServerListenPort(const TAppListenPortInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return APP_ERR_INVALID;
    }
    HAppDoubleList hList = Registry();
    if (hList == nullptr) {
        return APP_ERR_STATE;
    }
    uint32_t dwRet = APP_ERR_NOT_RUNNING;
    AppLockEnter(hList->hLock);
    for (TAppDoubleNode *pt = hList->ptHead; pt != nullptr; pt = pt->ptNext) {
        TPortEntry *ptEntry = static_cast<TPortEntry *>(pt->pData);
        if (ptEntry->tInfo.eServerType != ptInfo->eServerType || ptEntry->tInfo.wPort != ptInfo->wPort) {
            continue;
        }
        if (ptEntry->dwCount > 0) {
            ptEntry->dwCount--;
        }
        if (ptEntry->dwCount == 0) {
            // Taken out of the list before its memory goes, so that no reader of the list meets a
            // released entry.
            AppDoubleListRemove(hList, pt, nullptr);
            APP_FREE(ptEntry);
        }
        dwRet = APP_OK;
        // Leaving the loop is needed, not just quicker: pt may be gone after the removal and must
        // not be followed.
        break;
    }
    AppLockLeave(hList->hLock);
    return dwRet;
}

void AppShowServerListenPortList(void)
{
    HAppDoubleList hList = Registry();
    if (hList == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: ServerListenPortList no recorder.\n", __func__);
        return;
    }
    APP_LOG(APP_LOG_BASIC, "[AB BASIC] %s:%d: show port list start:\n", __func__, __LINE__);
    AppLockEnter(hList->hLock);
    for (TAppDoubleNode *pt = hList->ptHead; pt != nullptr; pt = pt->ptNext) {
        const TPortEntry *ptEntry = static_cast<const TPortEntry *>(pt->pData);
        // Room for the longest IPv6 text, 45 characters and the terminator.
        char achIp[48] = "";
        AppConvertNettoStr(&ptEntry->tInfo.tIpAddr, achIp, sizeof(achIp));
        APP_LOG(APP_LOG_BASIC,
                "[AB BASIC] %s:%d: server type=%d,ip=%s,port=%u,trans socket type=%d,count=%lu.\n", __func__,
                __LINE__, ptEntry->tInfo.eServerType, achIp, ptEntry->tInfo.wPort, ptEntry->tInfo.eTransSockType,
                static_cast<unsigned long>(ptEntry->dwCount));
    }
    AppLockLeave(hList->hLock);
    APP_LOG(APP_LOG_BASIC, "[AB BASIC] %s:%d: show port list end.\n", __func__, __LINE__);
}
