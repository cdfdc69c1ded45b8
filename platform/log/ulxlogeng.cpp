// The log engine: start and stop, the queue with its drop rule, and the log
// task that delivers every line to its outputs in queue order.
#ifndef ULX_VARIANT_RENDIX
#include "log/ulxlogeng.h"

#include <stdio.h>
#include <string.h>

#include "core/ulxglobal.h"
#include "log/ulxscreen.h"
#include "log/ulxsemhold.h"

BOOL CUlxLog::Start()
{
    CUlxSemHold g(hSem);
    if (dwState == ULX_LOG_STATE_RUNNING) {
        dwStartCount++;
        return TRUE;
    }
    if (dwState == ULX_LOG_STATE_STOPPING) {
        printf("[ulx]UlxLog moudle is stopping\n");
        return FALSE;
    }
    maxMsgWaiting = ULX_LOG_QUEUE_DEPTH;
    if (!MemPoolCreate(&pPool, nullptr)) {
        printf("[ulx]create UlxLogMemPool faile\n");
        pPool = nullptr;
        return FALSE;
    }
    pQueue = CUlxLogQueue::Create(kUlxLogQueueCapacity);
    if (pQueue == nullptr) {
        MemPoolDelete(pPool);
        pPool = nullptr;
        return FALSE;
    }
    // A refused priority leaves the task at the default one (never a failure here).
    hTask = UlxTaskCreate(TaskMain, kUlxLogTaskStack, kUlxLogTaskPriority, this, &dwTaskId);
    if (hTask == nullptr) {
        MemPoolDelete(pPool);
        pPool = nullptr;
        delete pQueue;
        pQueue = nullptr;
        return FALSE;
    }
    if (!TaskListAdd(&g_tUlx.tTaskList, hTask, dwTaskId, "UlxLogTask")) {
        // Not in the list, so shut-down would not wait for it: hold our own handle.
        printf("[ulx]UlxLogTask not listed\n");
    } else {
        hTask = nullptr;  // the list owns the handle now
    }
    bAccepting = true;
    dwStartCount++;
    SetState(ULX_LOG_STATE_RUNNING);
    return TRUE;
}

// The last stop queues the stop request; it is never dropped, so the task
// always ends and the log can start again.
void CUlxLog::Stop()
{
    {
        CUlxSemHold g(hSem);
        if (dwState != ULX_LOG_STATE_RUNNING || dwStartCount == 0) {
            return;
        }
        if (--dwStartCount > 0) {
            return;
        }
        SetState(ULX_LOG_STATE_STOPPING);
        printf("szContent is NULL,will quit logtask\n");
        dwInFlight++;
    }
    TUlxLogPlainRec *p = static_cast<TUlxLogPlainRec *>(AllocRec(sizeof(TUlxLogPlainRec), true));
    if (p == nullptr) {
        // Without a record the task learns of the stop through a null entry.
        pQueue->Push(nullptr);
    } else {
        p->dwKind = ULX_LOG_KIND_PLAIN;
        p->dwType = 1;
        p->bScrn = 1;
        p->bFile = 0;
        p->dwLen = 0;
        p->achText[0] = '\0';
        Push(p, true);
    }
    dwInFlight--;
}

void *CUlxLog::AllocRec(u32 dwSize, bool bOwnPool)
{
    void *p = (bOwnPool && pPool != nullptr) ? UlxPoolAlloc(pPool, dwSize) : UlxAllocMem(dwSize);
    if (p == nullptr) {
        dwAllocFails++;
    }
    return p;
}

// The drop rule without a lock: the count of waiting records is taken from
// the two counters, and the record is counted in with a compare-and-swap that
// fails if another producer counted one in meanwhile. The task's count is the
// one this thread saw last while the queue is clearly not full: that count
// only grows, so an old one overstates what waits and can only lean towards
// a drop, and a drop is decided on a fresh look. So the producers read the
// task's line only near the limit, not at every line.
namespace {
// The task's count as this thread last read it.
thread_local u32 t_dwOutSeen = 0;
}  // namespace

bool CUlxLog::SureToDrop()
{
    const u32 dwIn = msgIncome.load();
    const u32 dwOut = t_dwOutSeen;
    if (dwIn + 1 > dwOut && dwIn + 1 - dwOut + ULX_LOG_DROP_MARGIN < maxMsgWaiting) {
        return false;
    }
    const u32 dwFresh = t_dwOutSeen = msgProcessed.load();
    if (dwIn + 1 > dwFresh && dwIn + 1 - dwFresh + ULX_LOG_DROP_MARGIN >= maxMsgWaiting) {
        msgDropped++;
        return true;
    }
    return false;
}

bool CUlxLog::Push(void *pRec, bool bAlways)
{
    bool bDrop = false;
    if (bAlways) {
        msgIncome++;
    } else {
        u32 dwIn = msgIncome.load();
        u32 dwOut = t_dwOutSeen;
        bool bFresh = false;
        for (;;) {
            const u32 dwWaiting = dwIn + 1 > dwOut ? dwIn + 1 - dwOut : 0;
            const bool bFull = dwWaiting + ULX_LOG_DROP_MARGIN >= maxMsgWaiting;
            if (!bFresh && (bFull || dwOut > dwIn + 1)) {
                dwOut = t_dwOutSeen = msgProcessed.load();
                bFresh = true;
                continue;
            }
            if (bFull) {
                bDrop = true;
                msgDropped++;
                break;
            }
            if (msgIncome.compare_exchange_weak(dwIn, dwIn + 1)) {
                break;
            }
            bFresh = false;
        }
    }
    if (!bDrop && pQueue->Push(pRec)) {
        return true;
    }
    if (!bDrop) {
        msgDropped++;
        msgIncome--;
    }
    UlxFreeMem(pRec);
    return false;
}

void CUlxLog::LogQueWrite(const char *szText, u32 dwType, BOOL bScrn, BOOL bFile, u32 dwLen)
{
    if (szText == nullptr && dwLen == 0) {
        Stop();
        return;
    }
    if (szText == nullptr) {
        return;
    }
    // Counted in flight before the state is read, so the task's end, which
    // waits for producers in flight, never frees the queue under this one.
    dwInFlight++;
    const u32 dwNow = State();
    if (dwLen > ULX_MAX_LOG_MSG_LEN || dwNow != ULX_LOG_STATE_RUNNING) {
        dwInFlight--;
        if (dwNow == ULX_LOG_STATE_STOPPED) {
            UlxScreenWrite(szText, dwLen);
        }
        return;
    }
    if (SureToDrop()) {
        dwInFlight--;
        return;
    }
    TUlxLogPlainRec *p = static_cast<TUlxLogPlainRec *>(AllocRec(sizeof(TUlxLogPlainRec) + dwLen, true));
    if (p == nullptr) {
        printf("[%s] mem fail\n", "CUlxLog::LogQueWrite");
    } else {
        p->dwKind = ULX_LOG_KIND_PLAIN;
        p->dwType = dwType;
        p->bScrn = bScrn ? 1 : 0;
        p->bFile = bFile ? 1 : 0;
        p->dwLen = dwLen;
        memcpy(p->achText, szText, dwLen);
        p->achText[dwLen] = '\0';
        Push(p, false);
    }
    dwInFlight--;
}

void CUlxLog::Forward(const char *szModule, u32 dwLevel, const char *szText, u32 dwLen)
{
    dwInFlight++;
    if (!bAccepting.load()) {
        dwInFlight--;
        return;
    }
    if (SureToDrop()) {
        dwInFlight--;
        return;
    }
    TUlxLogModRec *p = static_cast<TUlxLogModRec *>(AllocRec(sizeof(TUlxLogModRec) + dwLen, false));
    if (p == nullptr) {
        printf("[%s] mem fail\n", "UlxLogForward1");
    } else {
        p->dwKind = ULX_LOG_KIND_MODULE;
        memset(p->achModule, 0, sizeof(p->achModule));
        strncpy(p->achModule, szModule == nullptr ? "" : szModule, sizeof(p->achModule) - 1);
        p->dwLevel = dwLevel;
        memcpy(p->achText, szText, dwLen);
        p->achText[dwLen] = '\0';
        Push(p, false);
    }
    dwInFlight--;
}

// The task takes what the ring holds in runs of up to kUlxLogTakeAhead
// pointers and fetches the next records into its cache while it delivers
// the current one: each record was written on a producer's processor, and
// waiting for its lines one at a time is most of a delivery's cost. A record
// counts as processed (no longer waiting) only when its delivery begins, as
// if it had been read from the queue just then.
void CUlxLog::LogQueOut()
{
    void *apRec[kUlxLogTakeAhead];
    for (;;) {
        if (!pQueue->Pop(&apRec[0], ULX_WAIT_FOREVER)) {
            printf("UlxRcvMsg faile\n");
            continue;
        }
        const u32 dwTaken = 1 + pQueue->PopReady(apRec + 1, kUlxLogTakeAhead - 1);
        for (u32 i = 0; i < dwTaken && i < 2; i++) {
            Prefetch(apRec[i]);
        }
        for (u32 i = 0; i < dwTaken; i++) {
            if (i + 2 < dwTaken) {
                Prefetch(apRec[i + 2]);
            }
            void *pRec = apRec[i];
            UlxLogBump(msgProcessed);
            if (pRec == nullptr) {
                if (State() == ULX_LOG_STATE_STOPPING) {
                    FreeTaken(apRec + i + 1, dwTaken - i - 1);
                    EndTask(nullptr);
                    return;
                }
                printf("[%s] receive null msg\n", "CUlxLog::LogQueOut");
                continue;
            }
            if (!Deliver(pRec)) {
                FreeTaken(apRec + i + 1, dwTaken - i - 1);
                EndTask(pRec);
                return;
            }
            UlxFreeMem(pRec);
            UlxLogBump(dwDelivered);
        }
    }
}

// The head and the first text line of a record.
void CUlxLog::Prefetch(const void *pRec)
{
    if (pRec != nullptr) {
        __builtin_prefetch(pRec);
        __builtin_prefetch(static_cast<const char *>(pRec) + 64);
    }
}

// Records taken from the ring after the stop request: released as the end
// releases what is left in the ring.
void CUlxLog::FreeTaken(void **apRec, u32 dwNum)
{
    for (u32 i = 0; i < dwNum; i++) {
        if (apRec[i] != nullptr) {
            UlxFreeMem(apRec[i]);
        }
    }
}

// False for the stop request.
bool CUlxLog::Deliver(void *pRec)
{
    u32 dwKind = *static_cast<u32 *>(pRec);
    if (dwKind == ULX_LOG_KIND_PLAIN) {
        return DeliverPlain(static_cast<TUlxLogPlainRec *>(pRec));
    }
    if (dwKind == ULX_LOG_KIND_MODULE) {
        const TUlxLogModRec *p = static_cast<TUlxLogModRec *>(pRec);
        PFUlxLogCallback pfCallback = nullptr;
        u32 dwOut = UlxLogChooseOutputs(static_cast<u8>(p->dwLevel), p->achModule, logFileOpen == 1, &pfCallback);
        if (dwOut & ULX_LOGOUT_ERRLOG) {
            UlxLogBump(errLogNum);
            tErrLog.WriteLogFile(p->achText);
        }
        if (dwOut & ULX_LOGOUT_RUNLOG) {
            UlxLogBump(fileLogNum);
            tRunLog.WriteLogFile(p->achText);
        }
        if (dwOut & ULX_LOGOUT_SCRN) {
            UlxLogBump(scrnLogNum);
            UlxScreenWrite(p->achText, static_cast<u32>(strlen(p->achText)));
        }
        if (dwOut & ULX_LOGOUT_CALLBACK) {
            pfCallback(p->achText);
        }
        if (dwOut & ULX_LOGOUT_STDOUT) {
            fputs(p->achText, stdout);
            fflush(stdout);
        }
        return true;
    }
    printf("invalid interface type\n");
    return true;
}

void CUlxLog::EndTask(void *pStopRec)
{
    CloseIntake();
    CUlxSemHold g(hSem);
    printf("[%s] exit log task\n", "CUlxLog::LogQueOut");
    if (pStopRec != nullptr) {
        UlxFreeMem(pStopRec);
    }
    MemPoolDelete(pPool);
    pPool = nullptr;
    tRunLog.Close();
    tErrLog.Close();
    logFileOpen = 0;
    ReleaseTask();
}

#endif
