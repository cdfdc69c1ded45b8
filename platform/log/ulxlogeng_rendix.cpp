// The older log engine of the player engine's copy: records from the global
// pool, a quitting flag in place of a state, a wider drop margin, and file
// records that carry their destinations.
#ifdef ULX_VARIANT_RENDIX
#include "log/ulxlogeng.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/ulxglobal.h"
#include "log/ulxscreen.h"
#include "log/ulxsemhold.h"

// Carries log records from producer threads to one log task and ends that task in order.
// LogQueWrite and Forward check bAccepting, raise dwInFlight, build a record and give it to Push,
// which queues or frees it. LogQueOut runs on the task: it pops a record, has Deliver write it,
// then frees it. A stop travels through the same queue; its record makes Deliver return false, and
// EndTask then closes the intake, the files and the queue. hSem guards the state changes and the
// income and processed counts.
BOOL CUlxLog::Start()
{
    CUlxSemHold g(hSem);
    if (dwState == ULX_LOG_STATE_RUNNING) {
        return TRUE;
    }
    maxMsgWaiting = ULX_LOG_QUEUE_DEPTH;
    pQueue = CUlxLogQueue::Create(kUlxLogQueueCapacity);
    if (pQueue == nullptr) {
        return FALSE;
    }
    hTask = UlxTaskCreate(TaskMain, kUlxLogTaskStack, kUlxLogTaskPriority, this, &dwTaskId);
    if (hTask == nullptr) {
        delete pQueue;
        pQueue = nullptr;
        return FALSE;
    }
    // Once the list has taken the handle, hTask is cleared, so ReleaseTask, which closes only a
    // handle that is not null, leaves it alone.
    if (TaskListAdd(&g_tUlx.tTaskList, hTask, dwTaskId, "UlxLogTask")) {
        hTask = nullptr;
    }
    bLogQuitting = 0;
    bAccepting = true;
    dwState = ULX_LOG_STATE_RUNNING;
    return TRUE;
}

void CUlxLog::Stop()
{
    LogQueWrite(nullptr, 1, TRUE, FALSE, 0);
}

void *CUlxLog::AllocRec(u32 dwSize, bool)
{
    void *p = UlxAllocMem(dwSize);
    if (p == nullptr) {
        dwAllocFails++;
    }
    return p;
}

// Drops by the older margin; the count grows only for a record written. The
// stop request is never dropped.
bool CUlxLog::Push(void *pRec, bool bAlways)
{
    {
        CUlxSemHold g(hSem);
        u32 dwIn = msgIncome, dwOut = msgProcessed;
        // The difference stays at 0 rather than wrap below it. With the limit 2048 and the margin
        // 50, 1997 waiting records let the next one in (2047), while 1998 drop it (2048).
        u32 dwWaiting = dwIn > dwOut ? dwIn - dwOut : 0;
        if (!bAlways && dwWaiting + ULX_LOG_DROP_MARGIN >= maxMsgWaiting) {
            msgDropped++;
            UlxFreeMem(pRec);
            return false;
        }
        // Push owns pRec from the call on, so a record that is not queued is freed here. msgIncome
        // rises before hSem is released, and the task needs hSem to raise msgProcessed, so a
        // record is counted in before it is counted out.
        if (!bAccepting || !pQueue->Push(pRec)) {
            UlxFreeMem(pRec);
            return false;
        }
        msgIncome++;
    }
    return true;
}

void CUlxLog::LogQueWrite(const char *szText, u32 dwType, BOOL bScrn, BOOL bFile, u32 dwLen)
{
    bool bStop = szText == nullptr;
    if (bStop) {
        CUlxSemHold g(hSem);
        // Test and change share one hold, so a second stop call finds STOPPING and queues nothing.
        // bAccepting stays true, which lets the stop record itself pass the check below.
        if (dwState != ULX_LOG_STATE_RUNNING) {
            return;
        }
        bLogQuitting = 1;
        dwState = ULX_LOG_STATE_STOPPING;
        printf("szContent is NULL,will quit logtask\n");
    } else if (dwLen > ULX_MAX_LOG_MSG_LEN || bLogQuitting) {
        return;
    }
    {
        CUlxSemHold g(hSem);
        if (!bAccepting) {
            return;
        }
        // Raised under the same hold as the check: CloseIntake clears bAccepting under hSem, so it
        // either turns this producer away or waits for it.
        dwInFlight++;
    }
    TUlxLogPlainRec *p = static_cast<TUlxLogPlainRec *>(AllocRec(sizeof(TUlxLogPlainRec) + dwLen, false));
    if (p == nullptr) {
        printf("CUlxLog::LogQueWrite mem fail\n");
    } else {
        p->dwKind = ULX_LOG_KIND_PLAIN;
        p->dwType = dwType;
        p->bScrn = bScrn ? 1 : 0;
        p->bFile = bFile ? 1 : 0;
        p->dwLen = bStop ? 0 : dwLen;
        if (!bStop) {
            memcpy(p->achText, szText, dwLen);
        }
        p->achText[p->dwLen] = '\0';
        Push(p, bStop);
    }
    dwInFlight--;
}

// A file record: dwLevel carries the destinations (bit 1 error log, bit 2 run log).
void CUlxLog::Forward(const char *, u32 dwLevel, const char *szText, u32 dwLen)
{
    if (bLogQuitting) {
        return;
    }
    {
        CUlxSemHold g(hSem);
        if (!bAccepting) {
            return;
        }
        dwInFlight++;
    }
    TUlxLogModRec *p = static_cast<TUlxLogModRec *>(AllocRec(sizeof(TUlxLogModRec) + dwLen, false));
    if (p == nullptr) {
        printf("UlxLogForward1 mem fail\n");
    } else {
        p->dwKind = ULX_LOG_KIND_MODULE;
        memset(p->achModule, 0, sizeof(p->achModule));
        p->dwLevel = dwLevel;
        memcpy(p->achText, szText, dwLen);
        p->achText[dwLen] = '\0';
        Push(p, false);
    }
    dwInFlight--;
}

void CUlxLog::LogQueOut()
{
    for (;;) {
        void *pRec = nullptr;
        if (!pQueue->Pop(&pRec, ULX_WAIT_FOREVER)) {
            continue;
        }
        if (pRec == nullptr) {
            printf("CUlxLog::LogQueOut receive null msg \n");
            continue;
        }
        {
            CUlxSemHold g(hSem);
            // Counted before delivery, so the drop rule sees only records still queued;
            // dwDelivered follows once the record is written and freed.
            msgProcessed++;
        }
        if (!Deliver(pRec)) {
            EndTask(pRec);
            return;
        }
        UlxFreeMem(pRec);
        dwDelivered++;
    }
}

bool CUlxLog::Deliver(void *pRec)
{
    u32 dwKind = *static_cast<u32 *>(pRec);
    if (dwKind == ULX_LOG_KIND_PLAIN) {
        return DeliverPlain(static_cast<TUlxLogPlainRec *>(pRec));
    }
    if (dwKind == ULX_LOG_KIND_MODULE) {
        const TUlxLogModRec *p = static_cast<TUlxLogModRec *>(pRec);
        if (logFileOpen == 1) {
            // The bits are tested one by one: 3 writes the line to both logs and raises both
            // counts, 2 reaches the run log alone.
            if (p->dwLevel & 1) {
                errLogNum++;
                tErrLog.WriteLogFile(p->achText);
            }
            if (p->dwLevel & 2) {
                fileLogNum++;
                tRunLog.WriteLogFile(p->achText);
            }
        }
        return true;
    }
    printf("CUlxLog::LogQueOut invalid interface type\n");
    return true;
}

void CUlxLog::EndTask(void *pStopRec)
{
    CloseIntake();
    printf("CUlxLog::LogQueOut exit log task\n");
    if (pStopRec != nullptr) {
        UlxFreeMem(pStopRec);
    }
    // UlxCloseLogFile takes hSem itself, so it is called before the hold that covers ReleaseTask,
    // not inside it.
    UlxCloseLogFile();
    CUlxSemHold g(hSem);
    ReleaseTask();
}

BOOL LogSysInit(void)
{
    if (!UlxLogStart()) {
        return FALSE;
    }
    UlxLogConfStart();
    UlxLogCmdRegister();
    return TRUE;
}

void LogSysQuit(void)
{
    UlxLogStop();
}

void UlxCloseLogFile(void)
{
    CUlxLog &t = UlxLogObj();
    CUlxSemHold g(t.hSem);
    t.tRunLog.Close();
    t.tErrLog.Close();
    t.logFileOpen = 0;
}

#endif
