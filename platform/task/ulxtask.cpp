// Task creation with the platform's priority scale, and binary semaphores.
#include "ulx/ulxbase.h"
#include "ulx/ulxlog.h"

// Maps the platform's numeric priorities to thread priorities and wraps the OS layer's threads,
// semaphores and queues. A lower number is more urgent: 49 gives time critical, 50 highest, 120
// normal, 200 and above lowest. UlxTaskCreate applies the mapped priority through the handle once
// the thread is running, so the entry function may begin at the default one.
int UlxTaskPriorityMap(u32 dwPriority)
{
    if (dwPriority < 50) {
        return ULX_THREAD_PRIORITY_TIME_CRITICAL;
    }
    if (dwPriority < 100) {
        return ULX_THREAD_PRIORITY_HIGHEST;
    }
    if (dwPriority < 120) {
        return ULX_THREAD_PRIORITY_ABOVE_NORMAL;
    }
    if (dwPriority < 150) {
        return ULX_THREAD_PRIORITY_NORMAL;
    }
    if (dwPriority < 200) {
        return ULX_THREAD_PRIORITY_BELOW_NORMAL;
    }
    return ULX_THREAD_PRIORITY_LOWEST;
}

// A priority the system refuses leaves the task running at the default one.
ULX_TASK_HANDLE UlxTaskCreate(ULX_TASK_ENTRY pfEntry, u32 dwStackSize, u32 dwPriority, void *pParam,
                              u32 *pdwThreadId)
{
    u32 dwTid = 0;
    ULX_TASK_HANDLE hThread = UlxOsThreadCreate(pfEntry, pParam, dwStackSize, &dwTid);
    if (hThread == nullptr) {
        return nullptr;
    }
    UlxOsThreadSetPriority(hThread, UlxTaskPriorityMap(dwPriority));
    if (pdwThreadId != nullptr) {
        *pdwThreadId = dwTid;
    }
    return hThread;
}

// The semaphore is created available, since users such as TaskListAdd take it first and give it
// back afterwards.
BOOL UlxSemBCreate(ULX_SEM_HANDLE *phSem)
{
    if (phSem == nullptr) {
        return FALSE;
    }
    *phSem = UlxOsSemCreate(1, 1);
    return *phSem != nullptr ? TRUE : FALSE;
}

BOOL UlxSemTake(ULX_SEM_HANDLE hSem)
{
    return UlxOsSemTake(hSem, ULX_WAIT_FOREVER);
}

// Waits without a time limit, like UlxSemTake, but logs a failed take where that one returns it.
void UlxSemTakeByTime(ULX_SEM_HANDLE hSem)
{
    if (!UlxOsSemTake(hSem, ULX_WAIT_FOREVER)) {
        UlxPrintf(FALSE, TRUE, "UlxSemTakeByTime() 调用失败\n");
    }
}

void UlxSemGive(ULX_SEM_HANDLE hSem)
{
    if (!UlxOsSemGive(hSem)) {
        UlxPrintf(FALSE, TRUE, "UlxSemGive() 调用失败\n");
    }
}

void UlxSemDelete(ULX_SEM_HANDLE hSem)
{
    if (hSem == nullptr) {
        UlxPrintf(FALSE, TRUE, "UlxSemDelete() 调用失败\n");
        return;
    }
    UlxOsSemDelete(hSem);
}

BOOL MailCreate(u32 dwCapacity, ULX_MAIL_HANDLE *phRead, ULX_MAIL_HANDLE *phWrite)
{
    if (phRead == nullptr || phWrite == nullptr) {
        return FALSE;
    }
    ULX_FIFO_HANDLE hFifo = UlxOsFifoCreate(dwCapacity);
    *phRead = hFifo;
    *phWrite = hFifo;
    // Reader and writer share one queue; if it could not be created, both handles are null.
    return hFifo != nullptr ? TRUE : FALSE;
}

BOOL MailWrite(ULX_MAIL_HANDLE hWrite, void *pMsg)
{
    return UlxOsFifoPush(hWrite, pMsg);
}

void MailClose(ULX_MAIL_HANDLE hRead, ULX_MAIL_HANDLE hWrite)
{
    UlxOsFifoClose(hWrite);
    UlxOsFifoDelete(hRead);
    // MailCreate hands out the same queue as both handles, and without this comparison it would be
    // deleted twice.
    if (hWrite != hRead) {
        UlxOsFifoDelete(hWrite);
    }
}
