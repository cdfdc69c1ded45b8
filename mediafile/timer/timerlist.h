/*
 * What both playback timer managers share: the fixed pool of timer nodes,
 * the used list sorted by due time, the wait rule and the loopback control
 * sockets. Due times are 32-bit milliseconds since the manager's base tick,
 * compared with wrap-around in mind.
 */
#ifndef MEDIAFILE_TIMERLIST_H
#define MEDIAFILE_TIMERLIST_H

#include "ulx/ulxbase.h"
#include "ulx/ulxos.h"
#include "ulx/ulxtypes.h"

/* Called on the timer thread with the timer's owner and how late it runs (ms). */
typedef void (*PFTimerHandler)(void *pOwner, u32 dwLateMs);
/* The millisecond tick the managers read; tests drive time through it. */
typedef u32 (*PFTimerTick)(void *pCtx);

#define TIMER_MAX_COUNT 400u
#define TIMER_NEVER_DUE 0xFFFFFFFFu
/* Differences at or above this are taken as negative (wrapped). */
#define TIMER_WINDOW_MS 1000000000u
/* How long the thread waits when the head is already due. */
#define TIMER_OVERDUE_WAIT_MS 40u

struct TTimerNode {
    void *pOwner;
    u32 dwDelay;
    PFTimerHandler pfHandler;
    u32 dwDueTime;
    TTimerNode *pNext;
    u32 dwSerial; /* order of insertion */
};

class CTimerList {
public:
    CTimerList();
    ~CTimerList();
    CTimerList(const CTimerList &) = delete;
    CTimerList &operator=(const CTimerList &) = delete;

    /* Frees any earlier nodes and links dwMax new ones into the free list. */
    BOOL Init(u32 dwMax);
    void Free();

    TTimerNode *TakeFree();
    /* After every node that is due no later, seen from dwElapsed, so the order
     * holds across the wrap of the 32-bit tick; equal due times keep the
     * order they were added in. */
    void InsertSorted(TTimerNode *ptNode, u32 dwElapsed);
    /* Moves every node of pOwner to the free list; the number moved. */
    u32 DelOwner(void *pOwner);
    /* The head when it is due at dwElapsed, unlinked; else null. */
    TTimerNode *PopDue(u32 dwElapsed);
    void Release(TTimerNode *ptNode);

    TTimerNode *Head() const { return m_ptUsed; }
    /* The serial the next inserted node gets. */
    u32 NextSerial() const { return m_dwSerial; }
    BOOL HasOwner(void *pOwner) const;
    /* ULX_WAIT_FOREVER for an empty list or a head that is never due. */
    u32 WaitMs(u32 dwElapsed) const;

    u32 m_dwMaxCount;
    u32 m_dwLiveCount;

private:
    TTimerNode *m_atNodes;
    TTimerNode *m_ptFree;
    TTimerNode *m_ptUsed;
    u32 m_dwSerial;
};

/* A non-blocking UDP socket; ULX_INVALID_SOCKET on failure. */
ULX_SOCKET TimerSockCreate(void);
BOOL TimerSockNonBlocking(ULX_SOCKET s);
/* Binds to 127.0.0.1 at the first free port of [wFirst, wLast] (wFirst 0:
 * any port); the port, or 0 when none was free. */
u16 TimerSockBindLoopback(ULX_SOCKET s, u16 wFirst, u16 wLast);
/* Sends to 127.0.0.1:wPort; the send result. */
int TimerSockSendLoopback(ULX_SOCKET s, u16 wPort, const void *pBuf, u32 dwLen);
/* Waits until s is readable: 1 readable, 0 time-out, -1 failure. */
int TimerSockWait(ULX_SOCKET s, u32 dwMs);
/* Reads every waiting datagram; the number that came from wFromPort on 127.0.0.1. */
u32 TimerSockDrain(ULX_SOCKET s, u16 wFromPort, u32 *pdwOthers);

#endif
