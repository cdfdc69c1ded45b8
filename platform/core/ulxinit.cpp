// UlxInit brings the services of one platform copy up in a fixed order and
// UlxQuit takes them down again. A failed start undoes what it had done, so a
// later start begins clean.
#include "core/ulxinit.h"

#include <stdio.h>
#include <string.h>

#include <functional>
#include <vector>

#include "core/ulxglobal.h"
#include "core/ulxinithooks.h"
#include "core/ulxinnerpair.h"
#include "log/ulxlogeng.h"
#include "timer/ulxtimer.h"
#include "ulx/ulxcore.h"

// Starts and stops the platform's services under one semaphore, g_tUlx.hInitSem, with bInitd
// telling whether a start is in force. InitSteps adds an undo to a CUndo once a step has
// succeeded, and UlxInit runs those undos if a later step fails. After a successful start they are
// dropped unrun, and UlxQuit follows its own written order instead. A new step with something to
// release therefore needs both an undo in InitSteps and a call in UlxQuit. The daemon tasks are
// kept in tTaskList and learn of the end through bQuitting.
u32 g_dwUlxQuitPauseMs = 1000;
// Also bounds the wait for the log to stop and, in the hooks, a single deadline shared by all
// applications.
u32 g_dwUlxTaskWaitMs = 2000;

// The player engine's copy speaks its older texts.
#ifdef ULX_VARIANT_RENDIX
#define ULX_TXT_LOG_FAIL "Ulx: log system init failed.\n"
#define ULX_TXT_LOG_OK "[UlxInit]init log module success\n"
#define ULX_TXT_LOG_OK_LINE "init log module success\n"
#define ULX_TXT_DISPATCH_LINE "init DispatchPool success\n"
#define ULX_TXT_FINISHED_LINE "init finished\n"
#else
#define ULX_TXT_LOG_FAIL "[ulx] LogSysInit fail\n"
#define ULX_TXT_LOG_OK "[UlxInit] init log success\n"
#define ULX_TXT_LOG_OK_LINE "[UlxInit] init log success\n"
#define ULX_TXT_DISPATCH_LINE "[UlxInit]init DispatchPool success\n"
#define ULX_TXT_FINISHED_LINE "[UlxInit]init finished\n"
#endif

namespace {
const u32 kTelDaemonStack = 0x5000;
const u32 kPostDaemonStack = 0x40000;
const u32 kHighestPriority = 50;
// Spent twice when telnet is enabled, so such a start takes at least 2 x 1000 ms, all of it while
// holding the start semaphore.
const u32 kTelWindowPauseMs = 1000;

void LogAndPrint(const char *szText)
{
    UlxLog(1, "%s", szText);
    printf("%s", szText);
}

// Module line of the platform's own module 0, with this file's location only
// while compile information is on.
#define ULX_INIT_MODLOG(byLevel, szText)                                                                  \
    do {                                                                                                   \
        TUlxLogLocation tLoc = {"", -1, ""};                                                               \
        if (g_tUlxLogSet.byCompileInfo != 0) {                                                             \
            tLoc = {"..\\src\\ulxsch", __LINE__, "UlxInit"};                                               \
        }                                                                                                  \
        UlxLogModuleByNum(&tLoc, 0, byLevel, "%s", szText);                                                \
    } while (0)

// Takes ownership of a node that TaskListTake has already unlinked and frees it whether or not the
// thread ended, so the caller must not use it afterwards.
void WaitTask(TUlxTaskNode *pNode)
{
    if (!UlxOsThreadWait(pNode->hThread, g_dwUlxTaskWaitMs)) {
        // No thread can be ended safely from outside: it goes on alone.
        printf("Ulx: Wait task %s exit failed, terminate it.\n", pNode->achName);
    }
    TaskNodeFree(pNode);
}

// The steps done so far, undone in reverse when a later step fails.
class CUndo {
public:
    // Add an undo after its step has succeeded; a step that fails must release its own partial
    // work. The function runs after the adding code has returned, so it has to capture locals by
    // value.
    void Add(std::function<void()> fn) { m_tSteps.push_back(std::move(fn)); }
    // If UlxHookNodeInit fails, for example, the post daemon ends first, then the console task,
    // and the memory pool goes after the log has been stopped. Clearing the list makes a second
    // Run do nothing.
    void Run()
    {
        for (auto it = m_tSteps.rbegin(); it != m_tSteps.rend(); ++it) {
            (*it)();
        }
        m_tSteps.clear();
    }

private:
    std::vector<std::function<void()>> m_tSteps;
};

// Serves both the undo and UlxQuit. Clearing the pointer makes a repeated call harmless, and the
// record is deleted even when destroying its blocks reports failure.
void DestroyInstTimerStack()
{
    if (g_tUlx.pInstTimerStack == nullptr) {
        return;
    }
    if (!StackDestroy(g_tUlx.pInstTimerStack)) {
        printf("ulx InstTimerpool destroy failed ,still continue\n");
    }
    StackDelete(g_tUlx.pInstTimerStack);
    g_tUlx.pInstTimerStack = nullptr;
}

// As an undo this must wait, because the memory pool's undo comes next. UlxQuit makes the same two
// calls separately, with other steps between them.
void StopLogAndWait()
{
    LogSysQuit();
    UlxLogWaitStopped(g_dwUlxTaskWaitMs);
}

// Starts a platform task and lists it; the undo makes it end through the
// quitting flag.
bool StartTask(CUndo &tUndo, ULX_TASK_ENTRY pfEntry, u32 dwStack, void *pParam, const char *szName)
{
    u32 dwTid = 0;
    ULX_TASK_HANDLE h = UlxTaskCreate(pfEntry, dwStack, kHighestPriority, pParam, &dwTid);
    if (h == nullptr) {
        return false;
    }
    // The thread is already running but has no list entry, so no later wait would find it; it has
    // to be ended and its handle closed here. UlxInit resets bQuitting once the undos have run.
    if (!TaskListAdd(&g_tUlx.tTaskList, h, dwTid, szName)) {
        g_tUlx.bQuitting = TRUE;
        UlxOsThreadWait(h, g_dwUlxTaskWaitMs);
        UlxOsThreadClose(h);
        return false;
    }
    tUndo.Add([dwTid] {
        g_tUlx.bQuitting = TRUE;
        // Null means the task has already left the list, and there is nothing to wait for.
        if (TUlxTaskNode *pNode = TaskListTake(&g_tUlx.tTaskList, dwTid)) {
            WaitTask(pNode);
        }
    });
    return true;
}

// Stops at the first failing step and returns FALSE without cleaning up; the caller must then run
// tUndo.
BOOL InitSteps(CUndo &tUndo, BOOL bTelNetEnable, u16 wTelnetPort, const char *szModuleName, u32 dwMaxNodeNum,
               u32 dwMaxDispatchMsg)
{
    if (!UlxHookNodeAlloc(dwMaxNodeNum, dwMaxDispatchMsg)) {
        UlxLog(1, "node mem alloc fail, node num[%d]\n", static_cast<int>(dwMaxNodeNum));
        printf("node mem alloc fail, node num[%d]\n", static_cast<int>(dwMaxNodeNum));
        return FALSE;
    }
    tUndo.Add(UlxHookNodeFree);

    // Null and empty both clear the name, so one from an earlier start does not survive.
    if (szModuleName == nullptr || szModuleName[0] == '\0') {
        g_tUlx.achModuleName[0] = '\0';
    } else if (strlen(szModuleName) > ULX_MODULE_NAME_MAX) {
        UlxLog(1, "Ulx: ulx module name too long . The Max length is %d\n", ULX_MODULE_NAME_MAX);
        return FALSE;
    } else {
        // A name of exactly ULX_MODULE_NAME_MAX characters is accepted, so the buffer must hold
        // one byte more for the terminator.
        strcpy(g_tUlx.achModuleName, szModuleName);
    }
    // UlxQuit leaves the flag TRUE, so it must be cleared before the tasks of this start are
    // created.
    g_tUlx.bQuitting = FALSE;

#ifdef ULX_VARIANT_RENDIX
    if (!TimerPoolCreate()) {
        printf("UlxInit create timer pool failed\n");
        return FALSE;
    }
    tUndo.Add([] { TimerPoolDestroy(); });
#endif
    // This class lives outside tMemPool, which is why it has its own undo and its own call in
    // UlxQuit.
    g_tUlx.pInstTimerStack = StackCreate(12, ULX_INST_TIMER_MARK);
    if (g_tUlx.pInstTimerStack == nullptr) {
        printf("UlxInit create memery pool faile\n");
        return FALSE;
    }
    tUndo.Add(DestroyInstTimerStack);
    if (!MemPoolInit(&g_tUlx.tMemPool, nullptr)) {
        printf("UlxInit create memery pool faile\n");
        return FALSE;
    }
    tUndo.Add([] { MemPoolDestroy(&g_tUlx.tMemPool); });
    printf("[UlxInit]init mem module success\n");

    if (!LogSysInit()) {
        printf(ULX_TXT_LOG_FAIL);
        return FALSE;
    }
    tUndo.Add(StopLogAndWait);
    printf(ULX_TXT_LOG_OK);
    ULX_INIT_MODLOG(4, ULX_TXT_LOG_OK_LINE);

    if (!UlxHookDispatchInit(dwMaxDispatchMsg)) {
        return FALSE;
    }
    tUndo.Add(UlxHookDispatchStop);
    printf("[UlxInit]init DispatchPool success\n");
    ULX_INIT_MODLOG(4, ULX_TXT_DISPATCH_LINE);

    if (!SockInit()) {
        LogAndPrint("Ulx: socket init failed\n");
        return FALSE;
    }
    // Closes whatever it opened and reports the reason itself when it fails, so no text or undo is
    // needed on that path.
    if (!UlxInnerPairOpen(&g_tUlx.hInnerConnSock, &g_tUlx.hInnerAccSock)) {
        return FALSE;
    }
    tUndo.Add([] { UlxInnerPairClose(&g_tUlx.hInnerConnSock, &g_tUlx.hInnerAccSock); });

    // Zero means success here, the opposite of the BOOL hooks around it.
    u16 wTimer = UlxHookTimerInit();
    if (wTimer != 0) {
#ifdef ULX_VARIANT_RENDIX
        printf("Ulx: create Timer task fail\n");
#else
        printf("[ulx] UlxTimerInit fail return %hu\n", wTimer);
#endif
        return FALSE;
    }
    tUndo.Add(UlxHookTimerQuit);
    printf("[UlxInit]init timer success\n");
    ULX_INIT_MODLOG(6, "init timer success\n");

    if (!UlxHookTelInit(wTelnetPort)) {
        printf("UlxTelInit fail\n");
        return FALSE;
    }
    tUndo.Add(UlxHookTelClose);
    ULX_TASK_ENTRY pfTel = UlxHookTelDaemonEntry();
    // The port travels as the pointer's value, not as an address: 2500 is passed as 0x9C4. The
    // task thus never refers to this stack frame. A null entry skips the task without failing the
    // start.
    if (pfTel != nullptr && !StartTask(tUndo, pfTel, kTelDaemonStack,
                                       reinterpret_cast<void *>(static_cast<uintptr_t>(wTelnetPort)),
                                       "UlxTeleDeamon")) {
        UlxLog(1, "Ulx: create task UlxTeleDeamon fail\n");
        UlxLog(1, "Ulx: initial fail\n");
        printf("Ulx: create task UlxTeleDeamon fail\n");
        return FALSE;
    }
    if (bTelNetEnable) {
        UlxOsSleep(kTelWindowPauseMs);
        UlxHookTelOpenWindow();
    }

    // More than a getter: this hook also hands the two inner sockets to the node code, so it must
    // run after UlxInnerPairOpen and before the daemon starts.
    ULX_TASK_ENTRY pfPost = UlxHookPostDaemonEntry();
    if (pfPost != nullptr && !StartTask(tUndo, pfPost, kPostDaemonStack, nullptr, "UlxPostDaemon")) {
        UlxLog(1, "Ulx: create  PostDaemon task fail\n");
        UlxLog(1, "Ulx: initial fail\n");
        return FALSE;
    }
    if (bTelNetEnable) {
        UlxOsSleep(kTelWindowPauseMs);
    }

    if (!UlxHookNodeInit()) {
        UlxLog(1, "Ulx: node pool initialize fail\n");
        UlxLog(1, "Ulx: initial fail\n");
        return FALSE;
    }
    tUndo.Add(UlxHookNodeQuit);

    UlxFillEventNames(g_tUlx.apszEventName);
    tUndo.Add([] { UlxClearEventNames(g_tUlx.apszEventName); });
    return TRUE;
}
}  // namespace

// Taking the first record afresh in each round keeps the loop valid while tasks remove themselves.
// Waits add up: three tasks that do not end cost 3 x 2000 ms. The calling thread must not be in
// the list, or it would wait for itself.
void UlxWaitTasks(void)
{
    while (TUlxTaskNode *pNode = TaskListTake(&g_tUlx.tTaskList, 0)) {
        WaitTask(pNode);
    }
}

// A call while the platform is already up returns FALSE and changes nothing, so FALSE does not by
// itself mean that the platform is down. Each return path must give the semaphore back, or the
// next start or quit blocks forever.
BOOL UlxInit(BOOL bTelNetEnable, u16 wTelnetPort, const char *szModuleName, u32 dwMaxNodeNum, u32 dwMaxDispatchMsg)
{
    UlxOsSemTake(g_tUlx.hInitSem, ULX_WAIT_FOREVER);
    if (g_tUlx.bInitd) {
        UlxLog(1, "Ulx: Ulx had been initiated before.\n");
        UlxOsSemGive(g_tUlx.hInitSem);
        return FALSE;
    }
    CUndo tUndo;
    if (!InitSteps(tUndo, bTelNetEnable, wTelnetPort, szModuleName, dwMaxNodeNum, dwMaxDispatchMsg)) {
        tUndo.Run();
        // The undo of a started task may have set the flag, so it is reset after all undos have
        // run.
        g_tUlx.bQuitting = FALSE;
        UlxOsSemGive(g_tUlx.hInitSem);
        return FALSE;
    }
    printf("[UlxInit]init finished\n");
    ULX_INIT_MODLOG(4, ULX_TXT_FINISHED_LINE);
    UlxLog(1, "Ulx: initial success!\n");
    fflush(stdout);
    // Set last and still under the semaphore, so a waiting UlxInit or UlxQuit sees a finished
    // start or none.
    g_tUlx.bInitd = TRUE;
    UlxOsSemGive(g_tUlx.hInitSem);
    return TRUE;
}

void UlxQuit(void)
{
    UlxOsSemTake(g_tUlx.hInitSem, ULX_WAIT_FOREVER);
    if (!g_tUlx.bInitd) {
        UlxOsSemGive(g_tUlx.hInitSem);
        return;
    }
    printf("Ulx:  User quit Ulx, please wait...\n");
    // Raised before the sockets close, so a task whose socket calls then fail can already see that
    // a quit is under way.
    g_tUlx.bQuitting = TRUE;
    UlxInnerPairClose(&g_tUlx.hInnerConnSock, &g_tUlx.hInnerAccSock);
    // Notes each application's end count before posting its quit; UlxHookAppsLeft below compares
    // against those counts, so this call has to come first.
    UlxHookAppsQuit();
    UlxHookDispatchQuit();
    UlxClearEventNames(g_tUlx.apszEventName);
    LogSysQuit();
    UlxHookTelClose();
    // The quit may be called from a listed task; without this, UlxWaitTasks would wait for the
    // caller's own thread until the time ran out.
    TaskListRemove(&g_tUlx.tTaskList, UlxOsCurrentThreadId());
    UlxHookAppsLeft();
    DestroyInstTimerStack();
    UlxHookTimerQuit();
    UlxOsSleep(g_dwUlxQuitPauseMs);
    UlxWaitTasks();
#ifdef ULX_VARIANT_RENDIX
    if (!TimerPoolDestroy()) {
        printf("ulx timerpool destroy failed ,still continue\n");
    }
#endif
    // The log task may have left the list already and still be closing its files.
    UlxLogWaitStopped(g_dwUlxTaskWaitMs);
    // The pool goes after the waits for applications, tasks and log. A failure is printed, but the
    // quit still completes and bInitd is cleared.
    if (!MemPoolDestroy(&g_tUlx.tMemPool)) {
        printf("ulx memery pool destroy failed ,still continue\n");
    }
    printf("Ulx: Ulx quit success!\n");
    fflush(stdout);
    g_tUlx.bInitd = FALSE;
    UlxOsSemGive(g_tUlx.hInitSem);
}

// Passes no module name, which leaves the stored name empty.
BOOL UlxInit(BOOL bTelNetEnable, u16 wTelnetPort)
{
    return UlxInit(bTelNetEnable, wTelnetPort, nullptr, ULX_DEFAULT_MAX_NODES, ULX_DEFAULT_MAX_DISPATCH);
}
