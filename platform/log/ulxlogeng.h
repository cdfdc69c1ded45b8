/*
 * The log engine (internal): one low-priority task takes line records off a
 * queue and writes them to the screen, the log files, the callback and
 * standard output. Producers only format, allocate and queue.
 */
#ifndef ULX_LOG_ULXLOGENG_H
#define ULX_LOG_ULXLOGENG_H

#include <atomic>

#include "log/ulxlogcfg.h"
#include "log/ulxlogqueue.h"
#include "log/ulxxlogfile.h"
#include "ulx/ulxlogtap.h"
#include "ulx/ulxlog.h"

#define ULX_LOG_STATE_RUNNING 0
#define ULX_LOG_STATE_STOPPING 1
#define ULX_LOG_STATE_STOPPED 2

#define ULX_LOG_KIND_PLAIN 1
#define ULX_LOG_KIND_MODULE 2

#define ULX_LOG_QUEUE_DEPTH 2048
#ifdef ULX_VARIANT_RENDIX
#define ULX_LOG_DROP_MARGIN 50
#else
#define ULX_LOG_DROP_MARGIN 10
#endif

// A plain line (type 0 normal, 1 shown even while the screen switch is off).
struct TUlxLogPlainRec {
    u32 dwKind;
    u32 dwType;
    u32 bScrn;
    u32 bFile;
    u32 dwLen;
    char achText[1];
};

// A finished module line. The older revision carries a file mask instead of
// module and level (bit 1 error log, bit 2 run log).
struct TUlxLogModRec {
    u32 dwKind;
    char achModule[ULX_LOG_MOD_NAME_LEN];
    u32 dwLevel;
    char achText[1];
};

// A count that many threads raise and lower at once, spread over lines of
// its own so that they do not fight over one; only its sum means anything.
class CUlxSpreadCount {
public:
    void operator++(int) { Slot().fetch_add(1); }
    void operator--(int) { Slot().fetch_sub(1); }
    bool IsZero() const
    {
        s64 nSum = 0;
        for (const TSlot &t : m_atSlot) {
            nSum += t.nCount.load();
        }
        return nSum == 0;
    }

private:
    static const int kSlots = 16;
    struct alignas(64) TSlot {
        std::atomic<s32> nCount{0};
    };
    std::atomic<s32> &Slot();
    TSlot m_atSlot[kSlots];
};

// Fields grouped by who writes them: the producers' counts, the log task's
// counts and what both only read each sit on lines of their own, so a
// producer's line does not bounce with every line the task delivers.
class CUlxLog {
public:
    CUlxLog();
    CUlxLog(const CUlxLog &) = delete;
    CUlxLog &operator=(const CUlxLog &) = delete;

    u32 dwTaskId = 0;
    ULX_TASK_HANDLE hTask = nullptr;
    CUlxLogQueue *pQueue = nullptr;
    TUlxMemPool *pPool = nullptr;
    u32 dwState = ULX_LOG_STATE_STOPPED;  // changed under hSem; producers read it without
    u32 dwStartCount = 0;
    u32 maxMsgWaiting = ULX_LOG_QUEUE_DEPTH;
    CUlxXLogFile tErrLog;
    CUlxXLogFile tRunLog;
    alignas(64) std::atomic<u32> msgIncome{0};
    std::atomic<u32> msgDropped{0};
    alignas(64) std::atomic<u32> msgProcessed{0};
    std::atomic<u32> scrnLogNum{0};
    std::atomic<u32> fileLogNum{0};
    std::atomic<u32> errLogNum{0};
    std::atomic<u32> dwDelivered{0};
    alignas(64) std::atomic<u32> logFileOpen{0};
    ULX_SEM_HANDLE hSem = nullptr;

    // Producers between their state check and their push; the task's end
    // waits for them before it frees the queue and the pool.
    CUlxSpreadCount dwInFlight;
    alignas(64) std::atomic<bool> bAccepting{false};  // changed under hSem
    std::atomic<u32> dwAllocFails{0};
    std::atomic<u32> bLogQuitting{0};  // the older revision's stop flag

    u32 State() const { return __atomic_load_n(&dwState, __ATOMIC_SEQ_CST); }
    void SetState(u32 dw) { __atomic_store_n(&dwState, dw, __ATOMIC_SEQ_CST); }

    BOOL Start();
    void Stop();
    // A plain record; a null text with length 0 is the stop request.
    void LogQueWrite(const char *szText, u32 dwType, BOOL bScrn, BOOL bFile, u32 dwLen);
    // A module record (module, level, finished text).
    void Forward(const char *szModule, u32 dwLevel, const char *szText, u32 dwLen);

private:
    static void *TaskMain(void *pParam);
    void LogQueOut();
    static void Prefetch(const void *pRec);
    static void FreeTaken(void **apRec, u32 dwNum);
    bool Deliver(void *pRec);
    void EndTask(void *pStopRec);
    // False for the stop request.
    bool DeliverPlain(const TUlxLogPlainRec *p);
    // No producer gets in any more; records left in the queue are released.
    void CloseIntake();
    // The queue goes, the task leaves the task list, the log is stopped (under hSem).
    void ReleaseTask();
    // Counts the record in, or drops it by the queue's rule; false when dropped.
    bool Push(void *pRec, bool bAlways);
    // The queue's rule on a fresh look already drops the next line: it is
    // counted as dropped before a record is made for it.
    bool SureToDrop();
    void *AllocRec(u32 dwSize, bool bOwnPool);
};

CUlxLog &UlxLogObj(void);

// A count only the log task raises: a plain store, so the task never waits
// for the line that producers read.
inline void UlxLogBump(std::atomic<u32> &tCount)
{
    tCount.store(tCount.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

// Room for far more records than the drop rule lets wait, so a push never
// fails for lack of space and the stop request always gets in.
const u32 kUlxLogQueueCapacity = ULX_LOG_QUEUE_DEPTH * 28 / 8;
const u32 kUlxLogTaskStack = 40960;
// Pointers the task takes from the ring at once.
const u32 kUlxLogTakeAhead = 32;
const u32 kUlxLogTaskPriority = 255;  // the lowest

// "[time]" of a module line: to the second, or with milliseconds at level 255.
void UlxLogFormatTime(char *achBuf, size_t nSize, u8 byTimeLevel);

BOOL UlxLogStart(void);
void UlxLogStop(void);
BOOL LogSysInit(void);
void LogSysQuit(void);

// Set nowhere in the system; while set, UlxPrintf writes to the screen itself.
extern std::atomic<int> g_bUlxPrint2Socket;

// For tests: wait until the log has stopped; FALSE on time-out.
BOOL UlxLogWaitStopped(u32 dwMs);

#endif
