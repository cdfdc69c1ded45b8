/*
 * The asynchronous task manager: one queue of job records and two workers
 * that run the synchronous call behind each job and report to its callback.
 */
#ifndef NETSDK_CORE_TASK_TASKMGR_H
#define NETSDK_CORE_TASK_TASKMGR_H

#include "netsdktypes.h"
#include "ulx/ulxos.h"
#include "ulx/ulxtypes.h"

/* Job kinds: ENetInterType of the public header. */

/* Sizes of the records that kinds 1 and 2 fill (channel id in the first 32-bit field). */
#define TASKMGR_VIDEOENC_SIZE 32390
#define TASKMGR_AUDIOENC_SIZE 1246

#pragma pack(push, 1)
/* A job; allocated with malloc and owned by the queue once AddTask took it. */
typedef struct TAsyncTask {
    u32 dwHandle;
    u32 dwParam;       /* channel id for kinds 1 and 2 */
    char *pszFileName; /* kinds 3 and 4: the queue's own copy of the caller's name */
    u32 eType;
    PFAsyncResultNty pfCallBack;
    uintptr_t dwUser;
} TAsyncTask;
#pragma pack(pop)

/* The calls the workers run for kinds 1 to 4 (taskjobs.h has the built-in ones). */
typedef s32 (*PFTaskRecordQuery)(u32 dwHandle, void *pRecord);
typedef s32 (*PFTaskFileExport)(u32 dwHandle, const char *pszFileName, PFAsyncResultNty pfCallBack, uintptr_t dwUser);
typedef struct TTaskJobs {
    PFTaskRecordQuery pfGetChnVideoEnc;
    PFTaskRecordQuery pfGetChnAudioEnc;
    PFTaskFileExport pfCtrlLibExportGetFile;
    PFTaskFileExport pfCarPlateExportGetFile;
} TTaskJobs;

class CTaskMgr {
public:
    static CTaskMgr *GetInstance();

    /* Starts the two workers: 1, or 0 when a thread could not be made. Repeated while running: 1. */
    BOOL Init();
    /*
     * Stops the workers after their current job and empties the queue without running what it held:
     * a download with a callback is set aside for FailSetAsideDownloads, every other job is freed.
     */
    void QuitTaskMgr();
    /*
     * Gives each download set aside by QuitTaskMgr its one closing call (a failure, ERR_NET_INVALID_HANDLE:
     * the stop ended its session) and frees it. Called by NET_Cleanup last, on its caller's thread with
     * nothing of the SDK running and no lock held, so a callback may call the SDK.
     */
    static void FailSetAsideDownloads();
    BOOL IsRunning();

    /*
     * Appends a job: 0 for a null record (or no memory for the name copy; the caller keeps the
     * record), else 1 and the queue owns it. The file name is copied, so the caller's text may go
     * away at once.
     */
    static BOOL AddTask(TAsyncTask *ptTask);
    /* What an asynchronous export does: makes the record and queues it. 0 or ERR_NET_ALLOC_MEM_FAILED. */
    static s32 QueueTask(u32 dwHandle, u32 dwParam, const char *pszFileName, u32 eType, PFAsyncResultNty pfCallBack,
                         uintptr_t dwUser);
    /* Jobs waiting in the queue. */
    static u32 TaskCount();

    /* Tests: the calls behind kinds 1 to 4 (null: the built-in ones). */
    static void SetJobsForTest(const TTaskJobs *ptJobs);

private:
    CTaskMgr();
    static void *WorkerEntry(void *pParam);
    void DoTask();
    static void RunTask(const TAsyncTask &tTask);
    static TAsyncTask *PopTask();
    static void FreeTask(TAsyncTask *ptTask);
    static void SetAsideTasks();
    BOOL Running();

    ULX_TASK_HANDLE m_hTaskHandle1;
    ULX_TASK_HANDLE m_hTaskHandle2;
    u32 m_dwRunning;
    ULX_SEM_HANDLE m_hSem;
    /* Wakes a sleeping worker when a job arrives or the workers are to stop. */
    ULX_EVENT_HANDLE m_hWake;
};

#endif
