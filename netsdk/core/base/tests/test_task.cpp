// The task manager: creation and reuse, events, idle and end, timers, destroy and show.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apptask.h"
#include "apptesthelp.h"

namespace {
// Drives the task manager through its calls and checks what reaches the handlers: event type,
// argument, context and thread, and in which order. One shared handler function writes each call
// into the recorder passed as its context, while the test thread waits on that recorder and then
// compares. A gate event holds a worker inside its handler, so that a queue can be filled or a
// destruction started at a known moment. Waits on a recorder end at this limit, so a lost event
// fails the test instead of hanging it.
const auto kWaitLimit = std::chrono::seconds(5);

struct TCall {
    uint32_t dwType;
    void *pvArg;
    void *pvContext;
    uint32_t dwThread;
};

// Records every handler call; tests wait on it with a bound.
class CRecorder {
public:
    // A plain function pointer carries no object, so the recorder travels as the context. The call
    // is recorded before any blocking; WaitFor(1) after a gate event therefore proves that the
    // worker is already inside the handler and that the event has left the queue.
    static int32_t Handler(HAppTask, uint32_t dwType, void *pvArg, void *pvContext)
    {
        CRecorder *p = static_cast<CRecorder *>(pvContext);
        p->Add(TCall{dwType, pvArg, pvContext, AppTaskGetCurThreadID()});
        // Only a user event blocks. A gate event that is delivered as dropped passes straight
        // through, so it cannot stall the thread that hands it over.
        if (pvArg != nullptr && dwType == APP_TASK_EVENT_USER && pvArg == &p->m_bGate) {
            p->WaitGate();
        }
        return 0;
    }
    void Add(const TCall &t)
    {
        std::lock_guard<std::mutex> g(m_tLock);
        m_atCalls.push_back(t);
        m_tCond.notify_all();
    }
    // Calls are never removed, so nCount is the total since the recorder was made, not the number
    // of new calls. Returns false when the limit passes first.
    bool WaitFor(size_t nCount)
    {
        std::unique_lock<std::mutex> g(m_tLock);
        return m_tCond.wait_for(g, kWaitLimit, [&] { return m_atCalls.size() >= nCount; });
    }
    // Searches the whole history, so a call of this type that came in earlier satisfies it at
    // once.
    bool WaitType(uint32_t dwType)
    {
        std::unique_lock<std::mutex> g(m_tLock);
        return m_tCond.wait_for(g, kWaitLimit, [&] {
            for (const TCall &t : m_atCalls) {
                if (t.dwType == dwType) {
                    return true;
                }
            }
            return false;
        });
    }
    // Returns a copy taken under the lock, so a test can walk through it while workers go on
    // adding calls.
    std::vector<TCall> Calls()
    {
        std::lock_guard<std::mutex> g(m_tLock);
        return m_atCalls;
    }
    // An event whose argument is the gate blocks its handler until Open().
    void *Gate() { return &m_bGate; }
    // The flag stays set, so opening before the handler starts to wait is not lost, and later gate
    // events do not block.
    void Open()
    {
        std::lock_guard<std::mutex> g(m_tLock);
        m_bGate = true;
        m_tCond.notify_all();
    }

private:
    // The wait releases the lock while it sleeps; otherwise neither Add nor Open could get in.
    // After the limit it returns even if the gate was never opened, so a failed test can still
    // destroy its manager.
    void WaitGate()
    {
        std::unique_lock<std::mutex> g(m_tLock);
        m_tCond.wait_for(g, kWaitLimit, [&] { return m_bGate; });
    }
    std::mutex m_tLock;
    std::condition_variable m_tCond;
    std::vector<TCall> m_atCalls;
    bool m_bGate = false;
};

class AppTaskTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(AppMemPoolCreate(0, 1, 0, &m_hPool), 0u); }
    // The manager was created on the pool, so it has to go before the pool does.
    void TearDown() override
    {
        AppTaskMgrDestroy(m_hMgr);
        AppMemPoolDestroy(m_hPool);
    }
    void MakeMgr(uint32_t dwMax, uint32_t dwTimeout = 0)
    {
        ASSERT_EQ(AppTaskMgrCreate(m_hPool, dwMax, dwTimeout, &m_hMgr), 0u);
    }
    // EXPECT is used because an ASSERT cannot return from a function that yields a value. Tests
    // that depend on the handle check it for null themselves.
    HAppTask NewTask(CRecorder *pRec, uint32_t dwMaxEvents = 16, uint32_t dwIdle = 0)
    {
        HAppTask h = nullptr;
        EXPECT_EQ(AppTaskMgrNewTask(m_hMgr, "worker", dwMaxEvents, 0, 0, dwIdle, CRecorder::Handler, pRec, &h), 0u);
        return h;
    }
    // Polls until the manager hands out a task again (the first one went idle).
    HAppTask NewTaskWhenIdle(CRecorder *pRec)
    {
        auto tEnd = std::chrono::steady_clock::now() + kWaitLimit;
        HAppTask h = nullptr;
        // The end call can be recorded before the manager counts the task as idle. With a maximum
        // of 1, a single attempt right after that call could still be refused, hence the retries.
        while (AppTaskMgrNewTask(m_hMgr, "again", 16, 0, 0, 0, CRecorder::Handler, pRec, &h) != 0) {
            if (std::chrono::steady_clock::now() > tEnd) {
                return nullptr;
            }
            AppDelay(10);
        }
        return h;
    }
    std::string Show()
    {
        TAppPrinted t;
        AppTaskMgrShow(m_hMgr, TAppPrinted::Print, &t);
        return t.All();
    }
    // Recorders outlive the manager: its destruction still calls their handlers.
    CRecorder m_atRec[2];
    HAppMemPool m_hPool = nullptr;
    HAppTaskMgr m_hMgr = nullptr;
};
}  // namespace

TEST_F(AppTaskTest, MaximumZeroRefusesEveryTask)
{
    // A maximum of 0 means no tasks at all, not an unlimited number.
    MakeMgr(0);
    HAppTask h = nullptr;
    CAppLogCapture tLog;
    EXPECT_EQ(AppTaskMgrNewTask(m_hMgr, "t", 4, 0, 0, 0, nullptr, nullptr, &h), 104u);
    EXPECT_EQ(h, nullptr);
    EXPECT_NE(tLog.Text().find("[AB ERR] AppTaskMgrNewTask: Task Max Num 0 reach: 104\n"), std::string::npos);
    EXPECT_EQ(AppTaskMgrNewTask(nullptr, "t", 4, 0, 0, 0, nullptr, nullptr, &h), 103u);
    EXPECT_EQ(AppTaskMgrCreate(m_hPool, 1, 0, nullptr), 103u);
}

TEST_F(AppTaskTest, IdleTaskIsReusedWithItsThread)
{
    MakeMgr(1);
    CRecorder &tRec = m_atRec[0];
    HAppTask h1 = NewTask(&tRec);
    ASSERT_NE(h1, nullptr);
    ASSERT_EQ(AppTaskSendEvent(h1, nullptr, nullptr, nullptr), 0u);  // runs with the task's handler
    ASSERT_TRUE(tRec.WaitFor(1));
    HAppTask h2 = nullptr;
    // The first task is still active and fills the maximum of 1.
    EXPECT_EQ(AppTaskMgrNewTask(m_hMgr, "second", 4, 0, 0, 0, nullptr, nullptr, &h2), 104u);
    ASSERT_EQ(AppTaskTerminate(h1), 0u);
    ASSERT_TRUE(tRec.WaitType(APP_TASK_EVENT_SYS));
    CRecorder &tRec2 = m_atRec[1];
    h2 = NewTaskWhenIdle(&tRec2);
    EXPECT_EQ(h2, h1);
    ASSERT_EQ(AppTaskSendEvent(h2, nullptr, nullptr, nullptr), 0u);
    ASSERT_TRUE(tRec2.WaitFor(1));
    // Equal thread ids show that going idle keeps the thread as well as the record. Handles are
    // reused too, so an old handle can come to stand for a new task.
    EXPECT_EQ(tRec2.Calls()[0].dwThread, tRec.Calls()[0].dwThread);
    EXPECT_EQ(tRec2.Calls()[0].dwType, APP_TASK_EVENT_USER);
}

TEST_F(AppTaskTest, TerminateFinishesTheRunningEventAndDropsTheRest)
{
    MakeMgr(2);
    CRecorder &tRec = m_atRec[0];
    HAppTask h = NewTask(&tRec);
    int nB = 0;
    ASSERT_EQ(AppTaskSendEvent(h, tRec.Gate(), nullptr, nullptr), 0u);  // A: blocks until opened
    ASSERT_TRUE(tRec.WaitFor(1));
    ASSERT_EQ(AppTaskSendEvent(h, &nB, nullptr, nullptr), 0u);  // B: still queued
    // A is running and B is queued at this point. Terminating lets A finish, then hands B back as
    // dropped so that its argument can be released, and calls the task's handler with the end
    // event last: three calls in all.
    ASSERT_EQ(AppTaskTerminate(h), 0u);
    tRec.Open();
    ASSERT_TRUE(tRec.WaitType(APP_TASK_EVENT_SYS));
    std::vector<TCall> at = tRec.Calls();
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[0].dwType, APP_TASK_EVENT_USER);
    EXPECT_EQ(at[1].dwType, APP_TASK_EVENT_DROPPED);
    EXPECT_EQ(at[1].pvArg, &nB);
    EXPECT_EQ(at[2].dwType, APP_TASK_EVENT_SYS);
    EXPECT_EQ(at[2].pvArg, nullptr);
    EXPECT_EQ(at[2].pvContext, &tRec);

    // An idle task refuses events until it is handed out again.
    auto tEnd = std::chrono::steady_clock::now() + kWaitLimit;
    // The end event is delivered before the task is listed as inactive. Without this poll the
    // calls below could meet another state than IDLE.
    while (Show().find("--- 1 INACTIVE TASKS") == std::string::npos && std::chrono::steady_clock::now() < tEnd) {
        AppDelay(10);
    }
    CAppLogCapture tLog;
    EXPECT_EQ(AppTaskSendEvent(h, nullptr, nullptr, nullptr), 103u);
    EXPECT_EQ(AppTaskAssignEvent(h, nullptr, nullptr, nullptr), 103u);
    EXPECT_EQ(AppTaskTerminate(h), 103u);
    EXPECT_EQ(AppTaskSetTimer(h, 10, nullptr, nullptr), nullptr);
    std::string s = tLog.Text();
    EXPECT_NE(s.find("[AB ERR] AppTaskSendEvent: Invalid Task State. Task "), std::string::npos) << s;
    EXPECT_NE(s.find(" state IDLE\n"), std::string::npos) << s;
    EXPECT_NE(s.find("[AB ERR] AppTaskSetTimer: Invalid state IDLE of task "), std::string::npos) << s;
    EXPECT_EQ(AppTaskSendEvent(nullptr, nullptr, nullptr, nullptr), 103u);
}

TEST_F(AppTaskTest, FullQueueRefusesSendButTakesAssign)
{
    MakeMgr(1);
    CRecorder &tRec = m_atRec[0];
    HAppTask h = NewTask(&tRec, 2);
    ASSERT_EQ(AppTaskSendEvent(h, tRec.Gate(), nullptr, nullptr), 0u);
    ASSERT_TRUE(tRec.WaitFor(1));  // busy in the handler
    // The gate event has already left the queue, so a maximum of 2 leaves room for these two sends
    // and the third gets 104.
    EXPECT_EQ(AppTaskSendEvent(h, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(AppTaskSendEvent(h, nullptr, nullptr, nullptr), 0u);
    {
        CAppLogCapture tLog;
        EXPECT_EQ(AppTaskSendEvent(h, nullptr, nullptr, nullptr), 104u);
        EXPECT_NE(tLog.Text().find("[AB ERR] _AppTaskSendEvent: AppQueueIn failed 104\n"), std::string::npos);
    }
    // Assigning ignores the maximum: the queue grows to 3 with a maximum of 2, and the highest
    // size seen becomes 3 as well.
    EXPECT_EQ(AppTaskAssignEvent(h, nullptr, nullptr, nullptr), 0u);
    EXPECT_NE(Show().find("EventListSize(3/ MAX 2/ TOP 3)"), std::string::npos);
    tRec.Open();
    // Four calls are the gate, two sent events and the assigned one; the refused send must leave
    // no trace.
    ASSERT_TRUE(tRec.WaitFor(4));
    for (const TCall &t : tRec.Calls()) {
        EXPECT_EQ(t.dwType, APP_TASK_EVENT_USER);
    }
}

TEST_F(AppTaskTest, EventHandlerAndContextOverrideTheTasks)
{
    MakeMgr(1);
    // Both recorders use the same handler function, so the context alone shows whose settings were
    // applied.
    CRecorder &tTaskRec = m_atRec[0], &tEventRec = m_atRec[1];
    HAppTask h = NewTask(&tTaskRec);
    int nArg = 0;
    ASSERT_EQ(AppTaskSendEvent(h, &nArg, CRecorder::Handler, &tEventRec), 0u);
    ASSERT_TRUE(tEventRec.WaitFor(1));
    EXPECT_EQ(tEventRec.Calls()[0].pvArg, &nArg);
    EXPECT_TRUE(tTaskRec.Calls().empty());
    // Starts with a value that is not expected back, so that an output left unwritten would be
    // noticed.
    uint32_t dwType = 9;
    void *pvArg = nullptr, *pvCtx = nullptr;
    PFAppTaskHandler pfn = nullptr;
    ASSERT_EQ(AppTaskGetLastEvent(h, &dwType, &pvArg, &pfn, &pvCtx), 0u);
    EXPECT_EQ(dwType, APP_TASK_EVENT_USER);
    EXPECT_EQ(pvArg, &nArg);
    EXPECT_EQ(pfn, &CRecorder::Handler);
    EXPECT_EQ(pvCtx, &tEventRec);
    // Every output pointer is required; one null is enough for a refusal.
    EXPECT_EQ(AppTaskGetLastEvent(h, &dwType, &pvArg, &pfn, nullptr), 103u);
}

TEST_F(AppTaskTest, IdleTimeoutSendsTheTaskIdle)
{
    MakeMgr(1);
    CRecorder &tRec = m_atRec[0];
    // Taken before the task exists, so the measured time cannot come out shorter than the idle
    // time itself.
    auto tStart = std::chrono::steady_clock::now();
    HAppTask h = NewTask(&tRec, 16, 1000);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(tRec.WaitType(APP_TASK_EVENT_SYS));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart).count();
    EXPECT_GE(ms, 1000);
    EXPECT_LE(ms, 3000);  // 1000 plus the task's 500 ms wait, with room for a loaded machine
}

TEST_F(AppTaskTest, IdleTaskEndsAfterTheManagersTimeout)
{
    // Two timeouts follow each other: after 200 ms without events the task goes idle and gets its
    // end event, then after 300 ms idle the manager ends it and the count falls from 1 to 0.
    MakeMgr(2, 300);
    CRecorder &tRec = m_atRec[0];
    HAppTask h = NewTask(&tRec, 16, 200);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(tRec.WaitType(APP_TASK_EVENT_SYS));
    auto tEnd = std::chrono::steady_clock::now() + kWaitLimit;
    std::string s;
    while ((s = Show()).find("Tasks(0/2)") == std::string::npos && std::chrono::steady_clock::now() < tEnd) {
        AppDelay(20);
    }
    EXPECT_NE(s.find("--- 0 ACTIVE TASKS"), std::string::npos) << s;
    EXPECT_NE(s.find("--- 0 INACTIVE TASKS"), std::string::npos) << s;
}

TEST_F(AppTaskTest, TimersFireInOrderOnTheTaskThread)
{
    MakeMgr(1);
    CRecorder &tRec = m_atRec[0], &tTimers = m_atRec[1];
    HAppTask h = NewTask(&tRec);
    // The longer timer is set first, so firing in the order of creation would be caught.
    HAppTimer h300 = AppTaskSetTimer(h, 300, CRecorder::Handler, &tTimers);
    HAppTimer h100 = AppTaskSetTimer(h, 100, nullptr, nullptr);  // falls back to the task's handler
    ASSERT_NE(h300, nullptr);
    ASSERT_NE(h100, nullptr);
    uint32_t dwRemain = AppTaskTimerGetRemainTime(h300);
    EXPECT_LE(dwRemain, 300u);
    // Allows up to 100 ms to pass between setting the timer and asking.
    EXPECT_GE(dwRemain, 200u);
    ASSERT_TRUE(tRec.WaitFor(1));
    ASSERT_TRUE(tTimers.WaitFor(1));
    std::vector<TCall> a100 = tRec.Calls(), a300 = tTimers.Calls();
    EXPECT_EQ(a100[0].dwType, APP_TASK_EVENT_TIMEOUT);
    EXPECT_EQ(a100[0].pvArg, h100);
    EXPECT_EQ(a300[0].dwType, APP_TASK_EVENT_TIMEOUT);
    EXPECT_EQ(a300[0].pvArg, h300);
    EXPECT_NE(a300[0].dwThread, AppTaskGetCurThreadID());
    // A handle stays usable for queries after its timer has fired: nothing remains, and a reset is
    // refused with 108.
    EXPECT_EQ(AppTaskTimerGetRemainTime(h300), 0u);
    // The 100 ms timer fired first: its call was recorded before the 300 ms one began.
    uint32_t dwType = 0;
    void *pvArg = nullptr, *pvCtx = nullptr;
    PFAppTaskHandler pfn = nullptr;
    ASSERT_EQ(AppTaskGetLastEvent(h, &dwType, &pvArg, &pfn, &pvCtx), 0u);
    EXPECT_EQ(pvArg, h300);
    EXPECT_EQ(AppTaskResetTimer(h300), 108u);
    // A later timer of the same task reuses an ended record.
    HAppTimer hAgain = AppTaskSetTimer(h, 1000, CRecorder::Handler, &tTimers);
    // Because records are reused, a handle kept after its timer has ended may later name a
    // different timer.
    EXPECT_TRUE(hAgain == h100 || hAgain == h300);
}

TEST_F(AppTaskTest, CancelAndResetOfARunningTimer)
{
    MakeMgr(1);
    CRecorder &tRec = m_atRec[0], &tTimer = m_atRec[1];
    HAppTask h = NewTask(&tRec);
    HAppTimer hTimer = AppTaskSetTimer(h, 1000, CRecorder::Handler, &tTimer);
    ASSERT_NE(hTimer, nullptr);
    uint32_t dwRemain = AppTaskTimerGetRemainTime(hTimer);
    EXPECT_GE(dwRemain, 900u);
    EXPECT_LE(dwRemain, 1000u);
    // After this delay about 950 ms would be left. The reset starts the full 1000 ms again, so at
    // least 950 must still remain afterwards.
    AppDelay(50);
    EXPECT_EQ(AppTaskResetTimer(hTimer), 0u);
    EXPECT_GE(AppTaskTimerGetRemainTime(hTimer), 950u);
    EXPECT_NE(Show().find("Timeout(1000ms) RemainTime("), std::string::npos);
    AppTaskCancelTimer(hTimer);
    std::vector<TCall> at = tTimer.Calls();  // delivered before the call returned
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0].dwType, APP_TASK_EVENT_TIMER_CANCEL);
    EXPECT_EQ(at[0].pvArg, hTimer);
    // Cancelling calls the handler on the caller's own thread, so a caller must not hold a lock
    // that the handler takes.
    EXPECT_EQ(at[0].dwThread, AppTaskGetCurThreadID());
    AppTaskCancelTimer(hTimer);  // no longer running: left alone
    EXPECT_EQ(tTimer.Calls().size(), 1u);
    EXPECT_EQ(AppTaskResetTimer(hTimer), 108u);
    CAppLogCapture tLog;
    EXPECT_EQ(AppTaskResetTimer(nullptr), 103u);
    EXPECT_EQ(AppTaskTimerGetRemainTime(nullptr), 0u);
    EXPECT_NE(tLog.Text().find("[AB ERR] AppTaskResetTimer: Invalid Arg\n"), std::string::npos);
}

TEST_F(AppTaskTest, DestroyWaitsForTheRunningHandlerAndHandsOverTheQueue)
{
    MakeMgr(2);
    CRecorder &tRec = m_atRec[0];
    HAppTask h = NewTask(&tRec);
    // One minute is far longer than the test, so this timer can only end by being cancelled.
    HAppTimer hTimer = AppTaskSetTimer(h, 60000, nullptr, nullptr);
    ASSERT_NE(hTimer, nullptr);
    ASSERT_EQ(AppTaskSendEvent(h, tRec.Gate(), nullptr, nullptr), 0u);
    ASSERT_TRUE(tRec.WaitFor(1));
    int nQueued = 0;
    ASSERT_EQ(AppTaskSendEvent(h, &nQueued, nullptr, nullptr), 0u);
    std::atomic<bool> bDestroyed{false};
    // Destruction blocks until the handler returns, and the handler waits for the gate. It needs
    // its own thread so that this one is free to open the gate.
    std::thread t([&] {
        AppTaskMgrDestroy(m_hMgr);
        bDestroyed = true;
    });
    AppDelay(100);
    EXPECT_FALSE(bDestroyed.load());  // the handler still runs
    tRec.Open();
    t.join();
    // Keeps TearDown from destroying the same manager again.
    m_hMgr = nullptr;
    std::vector<TCall> at = tRec.Calls();
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[0].dwType, APP_TASK_EVENT_USER);
    // The timer and the queued event reach their handlers on the destroying thread.
    EXPECT_EQ(at[1].dwType, APP_TASK_EVENT_TIMER_CANCEL);
    EXPECT_EQ(at[1].pvArg, hTimer);
    EXPECT_EQ(at[2].dwType, APP_TASK_EVENT_DROPPED);
    EXPECT_EQ(at[2].pvArg, &nQueued);
    EXPECT_NE(at[2].dwThread, at[0].dwThread);
}

TEST_F(AppTaskTest, DestroyEndsIdleAndBusyTasks)
{
    MakeMgr(4, 0);
    CRecorder &tRec = m_atRec[0];
    HAppTask hIdle = NewTask(&tRec);
    HAppTask hBusy = NewTask(&tRec);
    ASSERT_EQ(AppTaskTerminate(hIdle), 0u);
    ASSERT_TRUE(tRec.WaitType(APP_TASK_EVENT_SYS));
    // Far more than the queue's 16 places, so some sends may be refused; the results are ignored
    // on purpose. How many events run and how many are dropped depends on timing, so only the
    // types are checked below.
    for (int i = 0; i < 50; i++) {
        AppTaskSendEvent(hBusy, nullptr, nullptr, nullptr);
    }
    AppTaskMgrDestroy(m_hMgr);
    m_hMgr = nullptr;
    for (const TCall &t : tRec.Calls()) {
        EXPECT_TRUE(t.dwType == APP_TASK_EVENT_USER || t.dwType == APP_TASK_EVENT_DROPPED ||
                    t.dwType == APP_TASK_EVENT_SYS);
    }
}

TEST_F(AppTaskTest, ShowListsTasksAndTimers)
{
    MakeMgr(3, 7000);
    CRecorder &tRec = m_atRec[0];
    HAppTask h = NewTask(&tRec, 16, 0);
    ASSERT_NE(AppTaskSetTimer(h, 5000, nullptr, nullptr), nullptr);
    std::string s = Show();
    // A result of 0 ties the header to the very start of the output. The later searches leave out
    // handles and thread ids, which differ from run to run.
    EXPECT_EQ(s.find("\n============================================\nTaskMgr("), 0u) << s;
    EXPECT_NE(s.find(") Tasks(1/3) MemPool("), std::string::npos) << s;
    EXPECT_NE(s.find(") Timeout(7000ms)\n--- 1 ACTIVE TASKS ------------------------\n"), std::string::npos) << s;
    EXPECT_NE(s.find(") Name(worker) Thread("), std::string::npos) << s;
    EXPECT_NE(s.find(" Timer(1) LastHandler("), std::string::npos) << s;
    EXPECT_NE(s.find("Timeout(5000ms) RemainTime("), std::string::npos) << s;
    EXPECT_NE(s.find("--- 0 INACTIVE TASKS ------------------------\n"), std::string::npos) << s;
    // Only a normal return is expected for a null manager.
    AppTaskMgrShow(nullptr, TAppPrinted::Print, nullptr);
}
