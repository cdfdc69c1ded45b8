/*
 * Keeps a fixed array of timer nodes threaded onto two lists, free and used, and wraps the
 * loopback UDP calls that wake a timer thread. A node goes from TakeFree through InsertSorted to
 * PopDue and back by Release; between those calls it is on neither list and belongs to the caller.
 * Nothing here locks, so callers serialise access to a list themselves. The caller raises the live
 * count after an insert, and Release lowers it.
 */
#include "timer/timerlist.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <new>

CTimerList::CTimerList()
    : m_dwMaxCount(0), m_dwLiveCount(0), m_atNodes(nullptr), m_ptFree(nullptr), m_ptUsed(nullptr), m_dwSerial(0)
{
}

CTimerList::~CTimerList()
{
    Free();
}

BOOL CTimerList::Init(u32 dwMax)
{
    Free();
    m_atNodes = new (std::nothrow) TTimerNode[dwMax];
    if (!m_atNodes) {
        return FALSE;
    }
    memset(m_atNodes, 0, sizeof(TTimerNode) * dwMax);
    // Writing the bound as i + 1 keeps a dwMax of 0 from wrapping. The last node keeps the null
    // link left by memset.
    for (u32 i = 0; i + 1 < dwMax; i++) {
        m_atNodes[i].pNext = &m_atNodes[i + 1];
    }
    m_ptFree = dwMax ? &m_atNodes[0] : nullptr;
    m_ptUsed = nullptr;
    m_dwMaxCount = dwMax;
    m_dwLiveCount = 0;
    return TRUE;
}

void CTimerList::Free()
{
    delete[] m_atNodes;
    m_atNodes = nullptr;
    m_ptFree = nullptr;
    m_ptUsed = nullptr;
    m_dwLiveCount = 0;
}

TTimerNode *CTimerList::TakeFree()
{
    TTimerNode *pt = m_ptFree;
    if (pt) {
        m_ptFree = pt->pNext;
        pt->pNext = nullptr;
    }
    return pt;
}

// The node must already be unlinked from the used list. It is wiped here, so copy out the owner,
// handler and due time first.
void CTimerList::Release(TTimerNode *ptNode)
{
    memset(ptNode, 0, sizeof(*ptNode));
    ptNode->pNext = m_ptFree;
    m_ptFree = ptNode;
    if (m_dwLiveCount > 0) {
        m_dwLiveCount--;
    }
}

namespace {

// The signed difference puts overdue nodes below zero and later ones above, even over the wrap:
// 0x100 seen from 0xFFFFFE00 is 768, 0xFFFFFDF0 is -16. The 64-bit result leaves room for a
// never-due key above every real one.
s64 DueKey(u32 dwDue, u32 dwElapsed)
{
    return dwDue == TIMER_NEVER_DUE ? INT64_MAX : (s64)(s32)(dwDue - dwElapsed);
}

} // namespace

void CTimerList::InsertSorted(TTimerNode *ptNode, u32 dwElapsed)
{
    ptNode->dwSerial = m_dwSerial++;
    s64 llKey = DueKey(ptNode->dwDueTime, dwElapsed);
    TTimerNode **pp = &m_ptUsed;
    // Stepping past equal keys is what keeps timers with the same due time in the order they were
    // added; a plain less-than would reverse them.
    while (*pp && DueKey((*pp)->dwDueTime, dwElapsed) <= llKey) {
        pp = &(*pp)->pNext;
    }
    ptNode->pNext = *pp;
    *pp = ptNode;
}

u32 CTimerList::DelOwner(void *pOwner)
{
    u32 dwMoved = 0;
    TTimerNode **pp = &m_ptUsed;
    while (*pp) {
        TTimerNode *pt = *pp;
        if (pt->pOwner == pOwner) {
            *pp = pt->pNext;
            // The link already skips this node, so pp stays where it is and the next turn looks at
            // the successor. Unlinking has to come first because Release overwrites pNext.
            Release(pt);
            dwMoved++;
        } else {
            pp = &pt->pNext;
        }
    }
    return dwMoved;
}

BOOL CTimerList::HasOwner(void *pOwner) const
{
    for (TTimerNode *pt = m_ptUsed; pt; pt = pt->pNext) {
        if (pt->pOwner == pOwner) {
            return TRUE;
        }
    }
    return FALSE;
}

TTimerNode *CTimerList::PopDue(u32 dwElapsed)
{
    TTimerNode *pt = m_ptUsed;
    // An elapsed time before the due time wraps to a huge value: 101 - 100 is 1, so due, but 100 -
    // 130 is 4294967266, so not yet.
    if (!pt || pt->dwDueTime == TIMER_NEVER_DUE || dwElapsed - pt->dwDueTime >= TIMER_WINDOW_MS) {
        return nullptr;
    }
    m_ptUsed = pt->pNext;
    pt->pNext = nullptr;
    return pt;
}

u32 CTimerList::WaitMs(u32 dwElapsed) const
{
    if (!m_ptUsed || m_ptUsed->dwDueTime == TIMER_NEVER_DUE) {
        return ULX_WAIT_FOREVER;
    }
    // Due 130 at 100 gives 30; due 100 at 101 wraps to 0xFFFFFFFF, outside the window, and gives
    // the overdue wait.
    u32 r = m_ptUsed->dwDueTime - dwElapsed;
    return r < TIMER_WINDOW_MS ? r : TIMER_OVERDUE_WAIT_MS;
}

ULX_SOCKET TimerSockCreate(void)
{
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return s < 0 ? ULX_INVALID_SOCKET : s;
}

BOOL TimerSockNonBlocking(ULX_SOCKET s)
{
    return UlxOsSockSetNonBlocking(s, TRUE);
}

u16 TimerSockBindLoopback(ULX_SOCKET s, u16 wFirst, u16 wLast)
{
    // The counter is wider than a port so that a wLast of 65535 can still end the loop.
    for (u32 dwPort = wFirst; dwPort <= wLast; dwPort++) {
        sockaddr_in tAddr;
        memset(&tAddr, 0, sizeof(tAddr));
        tAddr.sin_family = AF_INET;
        tAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        tAddr.sin_port = htons((u16)dwPort);
        if (bind(s, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr)) == 0) {
            socklen_t nLen = sizeof(tAddr);
            // When port 0 was asked for, the system picked the port, and only this call tells
            // which.
            getsockname(s, reinterpret_cast<sockaddr *>(&tAddr), &nLen);
            return ntohs(tAddr.sin_port);
        }
        if (wFirst == 0) {
            break;
        }
    }
    return 0;
}

int TimerSockSendLoopback(ULX_SOCKET s, u16 wPort, const void *pBuf, u32 dwLen)
{
    sockaddr_in tAddr;
    memset(&tAddr, 0, sizeof(tAddr));
    tAddr.sin_family = AF_INET;
    tAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    tAddr.sin_port = htons(wPort);
    return (int)sendto(s, pBuf, dwLen, MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr));
}

int TimerSockWait(ULX_SOCKET s, u32 dwMs)
{
    pollfd tPoll;
    tPoll.fd = s;
    tPoll.events = POLLIN;
    tPoll.revents = 0;
    int n;
    do {
        // A signal restarts the wait with the full time, so it can last longer than dwMs.
        n = poll(&tPoll, 1, dwMs == ULX_WAIT_FOREVER ? -1 : (int)dwMs);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

u32 TimerSockDrain(ULX_SOCKET s, u16 wFromPort, u32 *pdwOthers)
{
    u32 dwOwn = 0, dwOthers = 0;
    // Ends only when recvfrom fails, so the socket must be non-blocking or this would hang once
    // the queue is empty. Contents are ignored and only the sender counts; a datagram over 64
    // bytes is cut but still counted once.
    for (;;) {
        u8 abyBuf[64];
        sockaddr_in tFrom;
        socklen_t nLen = sizeof(tFrom);
        ssize_t n = recvfrom(s, abyBuf, sizeof(abyBuf), 0, reinterpret_cast<sockaddr *>(&tFrom), &nLen);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (tFrom.sin_family == AF_INET && tFrom.sin_addr.s_addr == htonl(INADDR_LOOPBACK) &&
            ntohs(tFrom.sin_port) == wFromPort) {
            dwOwn++;
        } else {
            dwOthers++;
        }
    }
    if (pdwOthers) {
        *pdwOthers = dwOthers;
    }
    return dwOwn;
}
