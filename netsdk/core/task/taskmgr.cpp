// The asynchronous task manager.
#include "core/task/taskmgr.h"

#include <stdlib.h>
#include <string.h>

#include <deque>

#include "core/task/semlock.h"
#include "core/task/taskjobs.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

namespace {
const u32 kIdleSleepMs = 1000;
const u32 kWorkerNum = 2;
// A worker keeps a 32 KB encoder record on its stack and runs a whole exchange below it: the
// platform's 64 KB default is too small, so it gets the megabyte a thread has by default elsewhere.
const u32 kWorkerStackSize = 1024 * 1024;

const TTaskJobs kBuiltInJobs = {TaskJobGetChnVideoEnc, TaskJobGetChnAudioEnc, TaskJobCtrlLibExportGetFile,
                                TaskJobCarPlateExportGetFile};
const TTaskJobs *g_ptJobs = &kBuiltInJobs;

// The job queue lives as long as the process: jobs queued before the workers
// start wait for them. It is never destroyed, because a process that exits
// without NET_Cleanup still has workers taking from it while statics go.
struct TTaskQueue {
    std::deque<TAsyncTask *> dqTask;
    // Downloads that were still queued at the stop and still owe their caller the closing call.
    std::deque<TAsyncTask *> dqSetAside;
    ULX_SEM_HANDLE hSem = UlxOsSemCreate(1, 1);
};
TTaskQueue &g_tQueue = *new TTaskQueue;
}  // namespace

CTaskMgr *CTaskMgr::GetInstance()
{
    static CTaskMgr s_tMgr;
    return &s_tMgr;
}

CTaskMgr::CTaskMgr()
    : m_hTaskHandle1(nullptr),
      m_hTaskHandle2(nullptr),
      m_dwRunning(0),
      m_hSem(UlxOsSemCreate(1, 1)),
      m_hWake(UlxOsEventCreate(FALSE, FALSE))
{
}

void CTaskMgr::SetJobsForTest(const TTaskJobs *ptJobs)
{
    g_ptJobs = ptJobs != nullptr ? ptJobs : &kBuiltInJobs;
}

BOOL CTaskMgr::Running()
{
    CSemLock tLock(&m_hSem);
    return m_dwRunning >= 1;
}

BOOL CTaskMgr::IsRunning()
{
    return Running();
}

BOOL CTaskMgr::Init()
{
    CSemLock tLock(&m_hSem);
    if (m_hTaskHandle1 != nullptr || m_hTaskHandle2 != nullptr) {
        return m_dwRunning == kWorkerNum;
    }
    m_dwRunning = kWorkerNum;
    for (ULX_TASK_HANDLE *ph : {&m_hTaskHandle1, &m_hTaskHandle2}) {
        *ph = UlxOsThreadCreate(WorkerEntry, this, kWorkerStackSize, nullptr);
        if (*ph != nullptr) {
            UlxOsThreadSetPriority(*ph, ULX_THREAD_PRIORITY_TIME_CRITICAL);
        }
    }
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CTaskMgr::Init] m_hTaskHandle1=%p, m_hTaskHandle2=%p\n",
                  static_cast<void *>(m_hTaskHandle1), static_cast<void *>(m_hTaskHandle2));
    if (m_hTaskHandle1 == nullptr || m_hTaskHandle2 == nullptr) {
        // A worker that did start sees the count and ends; QuitTaskMgr collects it.
        m_dwRunning = 0;
        return FALSE;
    }
    return TRUE;
}

void CTaskMgr::QuitTaskMgr()
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CTaskMgr::QuitTaskMgr] begin.\n");
    {
        CSemLock tLock(&m_hSem);
        m_dwRunning = 0;
    }
    for (ULX_TASK_HANDLE *ph : {&m_hTaskHandle1, &m_hTaskHandle2}) {
        if (*ph == nullptr) {
            continue;
        }
        // A worker runs its current job to the end; a sleeping one is woken.
        while (!UlxOsThreadWait(*ph, 20)) {
            UlxOsEventSet(m_hWake);
        }
        UlxOsThreadClose(*ph);
        *ph = nullptr;
    }
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CTaskMgr::QuitTaskMgr] task manage thread quit.\n");
    SetAsideTasks();
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CTaskMgr::QuitTaskMgr] end.\n");
}

BOOL CTaskMgr::AddTask(TAsyncTask *ptTask)
{
    if (ptTask == nullptr) {
        return FALSE;
    }
    // The job may run long after the caller's text is gone.
    if (ptTask->pszFileName != nullptr) {
        char *pszCopy = strdup(ptTask->pszFileName);
        if (pszCopy == nullptr) {
            return FALSE;
        }
        ptTask->pszFileName = pszCopy;
    }
    {
        CSemLock tLock(&g_tQueue.hSem);
        g_tQueue.dqTask.push_back(ptTask);
    }
    UlxOsEventSet(GetInstance()->m_hWake);
    return TRUE;
}

s32 CTaskMgr::QueueTask(u32 dwHandle, u32 dwParam, const char *pszFileName, u32 eType, PFAsyncResultNty pfCallBack,
                        uintptr_t dwUser)
{
    TAsyncTask *pt = static_cast<TAsyncTask *>(calloc(1, sizeof(TAsyncTask)));
    if (pt == nullptr) {
        return ERR_NET_ALLOC_MEM_FAILED;
    }
    pt->dwHandle = dwHandle;
    pt->dwParam = dwParam;
    pt->pszFileName = const_cast<char *>(pszFileName);
    pt->eType = eType;
    pt->pfCallBack = pfCallBack;
    pt->dwUser = dwUser;
    if (!AddTask(pt)) {
        free(pt);
        return ERR_NET_ALLOC_MEM_FAILED;
    }
    return NET_OK;
}

u32 CTaskMgr::TaskCount()
{
    CSemLock tLock(&g_tQueue.hSem);
    return static_cast<u32>(g_tQueue.dqTask.size());
}

TAsyncTask *CTaskMgr::PopTask()
{
    CSemLock tLock(&g_tQueue.hSem);
    if (g_tQueue.dqTask.empty()) {
        return nullptr;
    }
    TAsyncTask *pt = g_tQueue.dqTask.front();
    g_tQueue.dqTask.pop_front();
    return pt;
}

void CTaskMgr::FreeTask(TAsyncTask *ptTask)
{
    free(ptTask->pszFileName);
    free(ptTask);
}

void CTaskMgr::SetAsideTasks()
{
    while (TAsyncTask *pt = PopTask()) {
        const bool bDownload = pt->eType == INTERTYPE_CtrlLibExportGetFileAsync ||
                               pt->eType == INTERTYPE_CarPlateExportGetFileAsync;
        if (!bDownload || pt->pfCallBack == nullptr) {
            FreeTask(pt);
            continue;
        }
        CSemLock tLock(&g_tQueue.hSem);
        g_tQueue.dqSetAside.push_back(pt);
    }
}

void CTaskMgr::FailSetAsideDownloads()
{
    // Taken whole first: a callback that queues its download again leaves that one for the next start.
    std::deque<TAsyncTask *> dqTask;
    {
        CSemLock tLock(&g_tQueue.hSem);
        dqTask.swap(g_tQueue.dqSetAside);
    }
    for (TAsyncTask *pt : dqTask) {
        TaskJobCloseDownload(pt->pfCallBack, pt->dwHandle, ERR_NET_INVALID_HANDLE, pt->dwUser, pt->eType);
        FreeTask(pt);
    }
}

void *CTaskMgr::WorkerEntry(void *pParam)
{
    static_cast<CTaskMgr *>(pParam)->DoTask();
    return nullptr;
}

void CTaskMgr::DoTask()
{
    while (Running()) {
        TAsyncTask *pt = PopTask();
        if (pt == nullptr) {
            UlxOsEventWait(m_hWake, kIdleSleepMs);
            continue;
        }
        RunTask(*pt);
        FreeTask(pt);
    }
}

void CTaskMgr::RunTask(const TAsyncTask &tTask)
{
    const TTaskJobs &tJobs = *g_ptJobs;
    switch (tTask.eType) {
    case INTERTYPE_GetChnVideoEncAsync:
    case INTERTYPE_GetChnAudioEncAsync: {
        const bool bVideo = tTask.eType == INTERTYPE_GetChnVideoEncAsync;
        const u32 dwSize = bVideo ? TASKMGR_VIDEOENC_SIZE : TASKMGR_AUDIOENC_SIZE;
        alignas(8) u8 abyRecord[TASKMGR_VIDEOENC_SIZE];
        memset(abyRecord, 0, dwSize);
        memcpy(abyRecord, &tTask.dwParam, sizeof(tTask.dwParam));
        const s32 nRet = (bVideo ? tJobs.pfGetChnVideoEnc : tJobs.pfGetChnAudioEnc)(tTask.dwHandle, abyRecord);
        if (tTask.pfCallBack != nullptr) {
            tTask.pfCallBack(tTask.dwHandle, nRet, tTask.dwUser, abyRecord, dwSize, tTask.eType);
        }
        break;
    }
    case INTERTYPE_CtrlLibExportGetFileAsync:
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 4, "[CTaskMgr::DoTask] INTERTYPE_CtrlLibExportGetFileAsync start \n");
        tJobs.pfCtrlLibExportGetFile(tTask.dwHandle, tTask.pszFileName, tTask.pfCallBack, tTask.dwUser);
        break;
    case INTERTYPE_CarPlateExportGetFileAsync:
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 4, "[CTaskMgr::DoTask] INTERTYPE_CarPlateExportGetFileAsync start \n");
        tJobs.pfCarPlateExportGetFile(tTask.dwHandle, tTask.pszFileName, tTask.pfCallBack, tTask.dwUser);
        break;
    default:
        break;
    }
}
