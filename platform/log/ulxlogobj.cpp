// The log object and what both log revisions share: the start and stop
// entry points, the time part of module lines, opening the log files, the
// state shown by UlxLogShow, and waits for tests.
#include <stdio.h>
#include <time.h>

#include "core/ulxglobal.h"
#include "log/ulxlogeng.h"
#include "log/ulxscreen.h"
#include "log/ulxsemhold.h"

#ifdef ULX_VARIANT_RENDIX
// Holds the single log object and the steps that both engines run through it. The log task enters
// at TaskMain, writes plain lines with DeliverPlain and, when it ends, goes through CloseIntake
// and then ReleaseTask. Opening the files and ending the task work under hSem, while the waits and
// UlxLogShow read the atomic counts and the state without it. ReleaseTask must run after
// CloseIntake, because it deletes the queue that producers may still be pushing to.
#define ULX_LOG_DEFAULT_NAME "log_"
#define ULX_SHOW_U "%d"
#else
#define ULX_LOG_DEFAULT_NAME "log-"
#define ULX_SHOW_U "%u"
#endif

std::atomic<int> g_bUlxPrint2Socket{0};

// Each thread keeps the slot it was given first; threads take slots in turn.
std::atomic<s32> &CUlxSpreadCount::Slot()
{
    static std::atomic<u32> s_dwNext{0};
    // Raising and lowering on one thread hit the same slot. The 17th thread gets 16 % 16 = 0 and
    // shares slot 0 with the first, which leaves the sum right.
    static thread_local u32 t_dwSlot = s_dwNext.fetch_add(1) % kSlots;
    return m_atSlot[t_dwSlot].nCount;
}

CUlxLog::CUlxLog()
{
    if (!UlxSemBCreate(&hSem)) {
        UlxPrintf(FALSE, TRUE, "UlxSemBCreate() 调用失败\n");
    }
}

// Built at load and never destroyed: a task that outlives the process's
// static objects must still find it.
CUlxLog &UlxLogObj(void)
{
    static CUlxLog *s_p = new CUlxLog;
    return *s_p;
}

namespace {
struct CLoadTime {
    CLoadTime() { UlxLogObj(); }
};
CLoadTime g_tLoadTime;
}  // namespace

void *CUlxLog::TaskMain(void *pParam)
{
    static_cast<CUlxLog *>(pParam)->LogQueOut();
    return nullptr;
}

BOOL UlxLogStart(void)
{
    return UlxLogObj().Start();
}

void UlxLogStop(void)
{
    UlxLogObj().Stop();
}

#ifdef ULX_VARIANT_RENDIX
#define ULX_LOG_TASK_TEXT(szFunc, szText) szFunc " " szText "\n"
#else
#define ULX_LOG_TASK_TEXT(szFunc, szText) "[" szFunc "] " szText "\n"
#endif

bool CUlxLog::DeliverPlain(const TUlxLogPlainRec *p)
{
    if (p->dwType != 0 && p->dwType != 1) {
        printf(ULX_LOG_TASK_TEXT("CUlxLog::LogQueOutSimpleFinal", "invalid log type"));
    } else if (p->dwLen > ULX_MAX_LOG_MSG_LEN) {
        printf(ULX_LOG_TASK_TEXT("CUlxLog::LogQueOutSimpleFinal", "log len too long"));
    } else if (p->dwLen == 0) {
        // Length 0 with a valid type is the stop request, and this is the one path that returns
        // false; a bad type or length is reported and the task goes on.
        return false;
    } else {
        if (p->bScrn) {
            // Counts lines meant for the screen, even when the switch is off and a type 0 line is
            // not shown.
            UlxLogBump(scrnLogNum);
            if (g_tUlxLogSet.bScrnLogEnable == 1 || p->dwType == 1) {
                UlxScreenWrite(p->achText, p->dwLen);
            }
        }
        if (p->bFile && logFileOpen == 1) {
            UlxLogBump(fileLogNum);
            tRunLog.WriteLogFile(p->achText);
        }
    }
    return true;
}

void CUlxLog::CloseIntake()
{
    {
        // The hold ends before the wait below: a producer in flight may need hSem to finish its
        // push, and would never get it while this thread slept with it.
        CUlxSemHold g(hSem);
        bAccepting = false;
    }
    // Producers that passed their check still push; let them finish first.
    while (!dwInFlight.IsZero()) {
        UlxOsSleep(1);
    }
    pQueue->Close();
    void *pLeft = nullptr;
    while (pQueue->Pop(&pLeft, 0)) {
        if (pLeft != nullptr) {
            UlxFreeMem(pLeft);
        }
    }
}

void CUlxLog::ReleaseTask()
{
    delete pQueue;
    pQueue = nullptr;
    // The stop record and the records freed by CloseIntake were counted in but not delivered. With
    // 10 in and 7 delivered this sets 10, so UlxLogWaitIdle can match the counts again after a
    // restart.
    dwDelivered = msgIncome.load();
    u32 dwId = dwTaskId;
    TaskListRemove(&g_tUlx.tTaskList, dwId);
    if (hTask != nullptr) {
        UlxOsThreadClose(hTask);
        hTask = nullptr;
    }
    printf("[CUlxLog::Quit] del task[%x]\n", dwId);
    fflush(stdout);
    // Set last, since UlxLogWaitStopped polls the state without hSem and must not see STOPPED
    // while the queue or the handle is still there.
    SetState(ULX_LOG_STATE_STOPPED);
}

void UlxLogFormatTime(char *achBuf, size_t nSize, u8 byTimeLevel)
{
    TUlxTime t;
    UlxLocalTime(&t);
    if (byTimeLevel == 255) {
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        // Whole milliseconds from the nanoseconds: 5,400,000 gives 5, printed as \"005\".
        snprintf(achBuf, nSize, "[%04u-%02u-%02u %02u:%02u:%02u-%03u]", t.wYear, t.wMonth, t.wDay, t.wHour,
                 t.wMinute, t.wSecond, static_cast<unsigned>(ts.tv_nsec / 1000000));
    } else {
        snprintf(achBuf, nSize, "[%04u-%02u-%02u %02u:%02u:%02u]", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                 t.wSecond);
    }
}

BOOL UlxOpenLogFile(const char *szDir, const char *szFileName, u32 dwMaxSizeKB, u32 dwMaxFiles)
{
    CUlxLog &t = UlxLogObj();
    if (szDir == nullptr || szDir[0] == '\0') {
        printf("szDir is null, set log dir as ./log/\n");
        szDir = "./log/";
    }
    if (szFileName == nullptr || szFileName[0] == '\0') {
        printf("szFileName is null, set name as log_xx\n");
        szFileName = ULX_LOG_DEFAULT_NAME;
    }
    CUlxSemHold g(t.hSem);
    t.tErrLog.SetParam(ULX_LOGFILE_TYPE_ERR, szFileName, szDir, dwMaxSizeKB, dwMaxFiles);
    t.tRunLog.SetParam(ULX_LOGFILE_TYPE_RUN, szFileName, szDir, dwMaxSizeKB, dwMaxFiles);
    // One call serves both logs, as both were just given the same directory. On failure
    // logFileOpen keeps its earlier value.
    if (!t.tErrLog.MakeDir()) {
        return FALSE;
    }
    // Raised after both logs have their settings, because DeliverPlain tests the flag without
    // taking hSem.
    t.logFileOpen = 1;
    return TRUE;
}

void UlxLogShow(void)
{
    CUlxLog &t = UlxLogObj();
    char achText[500];
    size_t n = 0;
    auto Add = [&](const char *szFormat, auto... args) {
        if (n < sizeof(achText)) {
            int nAdd = snprintf(achText + n, sizeof(achText) - n, szFormat, args...);
            // snprintf returns the length it wanted, so n may pass the buffer size: 480 plus 40
            // gives 520. The test above then skips further parts, which keeps the remaining size
            // from wrapping, and the text stays cut but terminated.
            n += nAdd > 0 ? static_cast<size_t>(nAdd) : 0;
        }
    };
#ifndef ULX_VARIANT_RENDIX
    Add("g_bUlxPrint2Socket :%d\n", g_bUlxPrint2Socket.load());
#endif
    Add("------------------------\n");
    Add("msgIncome=" ULX_SHOW_U ", msgProcessed=" ULX_SHOW_U ", msgDropped=" ULX_SHOW_U ", maxMsgWaiting=" ULX_SHOW_U
        ", ",
        t.msgIncome.load(), t.msgProcessed.load(), t.msgDropped.load(), t.maxMsgWaiting);
    Add("logFileOpen=%d, ", t.logFileOpen == 1 ? 1 : 0);
    if (t.logFileOpen == 1) {
        Add("errlog: logFileDir=\"%s\", maxFileSize=" ULX_SHOW_U ", maxFileNum=" ULX_SHOW_U, t.tErrLog.Dir(),
            t.tErrLog.MaxSizeKB(), t.tErrLog.MaxFiles());
        Add("runlog: logFileDir=\"%s\", maxFileSize=" ULX_SHOW_U ", maxFileNum=" ULX_SHOW_U, t.tRunLog.Dir(),
            t.tRunLog.MaxSizeKB(), t.tRunLog.MaxFiles());
    }
    Add("scrnLogEnable=%d, longMsgTrcEnable=%d, ", g_tUlxLogSet.bScrnLogEnable == 1 ? 1 : 0,
        g_tUlxLogSet.bLongMsgTrcEnable == 1 ? 1 : 0);
    Add("globalScrnLogLevel=%d, globFileLogLevel=%d, ", g_tUlxLogSet.byGlobalScrnLevel.load(),
        g_tUlxLogSet.byGlobalFileLevel.load());
    Add("scrnLogNum[" ULX_SHOW_U "], fileLogNum[" ULX_SHOW_U "], errLogNum[" ULX_SHOW_U "]\n", t.scrnLogNum.load(),
        t.fileLogNum.load(), t.errLogNum.load());
    // Passed as an argument, not as the format, so a percent sign in a directory name is printed
    // as it is.
    UlxPrintf(TRUE, FALSE, "%s\n", achText);
}

BOOL UlxLogWaitIdle(u32 dwMs)
{
    CUlxLog &t = UlxLogObj();
    for (u32 i = 0; i <= dwMs; i++) {
        // dwInFlight covers producers already admitted whose record is not yet in msgIncome. The
        // comparison uses dwDelivered, so a record still being written does not pass as idle.
        if (t.State() == ULX_LOG_STATE_STOPPED || (t.dwInFlight.IsZero() && t.msgIncome == t.dwDelivered)) {
            return TRUE;
        }
        UlxOsSleep(1);
    }
    return FALSE;
}

BOOL UlxLogWaitStopped(u32 dwMs)
{
    CUlxLog &t = UlxLogObj();
    // The bound is inclusive, so dwMs 0 still looks once; each further look follows a sleep of 1.
    for (u32 i = 0; i <= dwMs; i++) {
        if (t.State() == ULX_LOG_STATE_STOPPED) {
            return TRUE;
        }
        UlxOsSleep(1);
    }
    return FALSE;
}
