// Task list, task creation and the priority scale.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "ulx/ulxbase.h"

namespace {
// Gives each test its own initialised list; a failed init in SetUp is fatal, so the test body is
// then skipped.
class TaskListTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(TaskListInit(&m_tList)); }
    void TearDown() override { TaskListDestroy(&m_tList); }
    TUlxTaskList m_tList{};
};
}  // namespace

TEST_F(TaskListTest, NameLengthLimit)
{
    // The longest accepted name has 39 characters; one of 40 is refused rather than shortened.
    EXPECT_TRUE(TaskListAdd(&m_tList, nullptr, 1, std::string(39, 'n').c_str()));
    EXPECT_FALSE(TaskListAdd(&m_tList, nullptr, 2, std::string(40, 'n').c_str()));
    EXPECT_FALSE(TaskListAdd(&m_tList, nullptr, 3, nullptr));
    TUlxTaskNode *p = TaskListFirst(&m_tList);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->dwThreadId, 1u);
    // Record 1 is both first and last, which shows that the two refused calls left nothing behind.
    EXPECT_EQ(TaskListNext(&m_tList, 1), nullptr);
}

TEST_F(TaskListTest, WalkSurvivesRemovalOfTheCurrentRecord)
{
    for (u32 id = 1; id <= 4; id++) {
        ASSERT_TRUE(TaskListAdd(&m_tList, nullptr, id, "task"));
    }
    // Newest first: 4 3 2 1. Remove each record after taking its successor.
    std::string sSeen;
    TUlxTaskNode *p = TaskListFirst(&m_tList);
    while (p != nullptr) {
        u32 id = p->dwThreadId;
        sSeen += std::to_string(id);
        // TaskListNext finds its place by id, so the successor has to be fetched while the current
        // record is still in the list.
        TUlxTaskNode *pNext = TaskListNext(&m_tList, id);
        TaskListRemove(&m_tList, id);
        EXPECT_EQ(TaskListNext(&m_tList, id), nullptr);  // gone: nothing follows it
        p = pNext;
    }
    EXPECT_EQ(sSeen, "4321");
    EXPECT_EQ(TaskListFirst(&m_tList), nullptr);
    TaskListRemove(&m_tList, 99);  // unknown id: nothing happens
}

TEST(TaskPriority, MapsThePlatformScale)
{
    // The cases hold both ends of each band, so a shifted limit shows up: 99 is still HIGHEST
    // while 100 is already ABOVE_NORMAL.
    const struct {
        u32 dwPriority;
        int nExpect;
    } aCases[] = {
        {0, ULX_THREAD_PRIORITY_TIME_CRITICAL},   {49, ULX_THREAD_PRIORITY_TIME_CRITICAL},
        {50, ULX_THREAD_PRIORITY_HIGHEST},        {99, ULX_THREAD_PRIORITY_HIGHEST},
        {100, ULX_THREAD_PRIORITY_ABOVE_NORMAL},  {119, ULX_THREAD_PRIORITY_ABOVE_NORMAL},
        {120, ULX_THREAD_PRIORITY_NORMAL},        {149, ULX_THREAD_PRIORITY_NORMAL},
        {150, ULX_THREAD_PRIORITY_BELOW_NORMAL},  {199, ULX_THREAD_PRIORITY_BELOW_NORMAL},
        {200, ULX_THREAD_PRIORITY_LOWEST},        {255, ULX_THREAD_PRIORITY_LOWEST},
    };
    for (const auto &c : aCases) {
        EXPECT_EQ(UlxTaskPriorityMap(c.dwPriority), c.nExpect) << "priority " << c.dwPriority;
    }
}

TEST(TaskCreate, RunsWithItsParameterAndReportsItsId)
{
    struct TRun {
        std::atomic<u32> dwTid{0};
        ULX_SEM_HANDLE hGo = nullptr;
    } tRun;
    ASSERT_TRUE(UlxSemBCreate(&tRun.hGo));
    // The semaphore starts out available, so this take empties it; the second take below then
    // waits until the task gives it.
    ASSERT_TRUE(UlxSemTake(tRun.hGo));
    u32 dwTid = 0;
    // Time-critical: refused without privilege, and the task runs all the same.
    ULX_TASK_HANDLE h = UlxTaskCreate(
        [](void *p) -> void * {
            TRun *pRun = static_cast<TRun *>(p);
            pRun->dwTid = UlxOsCurrentThreadId();
            UlxSemGive(pRun->hGo);
            return nullptr;
        },
        0x5000, 10, &tRun, &dwTid);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(UlxSemTake(tRun.hGo));
    // The task uses tRun, which lives on this stack frame, so the test waits for its end before
    // going on.
    EXPECT_TRUE(UlxOsThreadWait(h, 5000));
    // The id seen inside the task, the one reported at creation and the one read from the handle
    // must all agree.
    EXPECT_EQ(tRun.dwTid.load(), dwTid);
    EXPECT_EQ(UlxOsThreadId(h), dwTid);

    TUlxTaskList tList{};
    ASSERT_TRUE(TaskListInit(&tList));
    ASSERT_TRUE(TaskListAdd(&tList, h, dwTid, "UlxTestTask"));
    TaskListRemove(&tList, dwTid);  // closes the handle
    TaskListDestroy(&tList);
    UlxSemDelete(tRun.hGo);
}

TEST(BinarySemaphore, CountsToOne)
{
    ULX_SEM_HANDLE h = nullptr;
    EXPECT_FALSE(UlxSemBCreate(nullptr));
    ASSERT_TRUE(UlxSemBCreate(&h));
    EXPECT_TRUE(UlxSemTake(h));
    // The count is 0 after the take above, so this one runs into its short timeout and fails.
    EXPECT_FALSE(UlxOsSemTake(h, 10));
    UlxSemGive(h);
    EXPECT_EQ(UlxOsSemCount(h), 1u);
    UlxSemGive(h);  // above its maximum: refused, the count stays 1
    EXPECT_EQ(UlxOsSemCount(h), 1u);
    UlxSemDelete(h);
}

TEST(Mailbox, CarriesWholePointersInOrder)
{
    ULX_MAIL_HANDLE hRead = nullptr, hWrite = nullptr;
    // With room for two entries, the third write is refused and leaves the first two untouched.
    ASSERT_TRUE(MailCreate(2, &hRead, &hWrite));
    int a = 1, b = 2, c = 3;
    EXPECT_TRUE(MailWrite(hWrite, &a));
    EXPECT_TRUE(MailWrite(hWrite, &b));
    EXPECT_FALSE(MailWrite(hWrite, &c));  // full
    void *p = nullptr;
    // A timeout of 0 takes what is already queued without waiting. Comparing p with &a checks the
    // pointer itself, not the number it points to.
    ASSERT_TRUE(UlxOsFifoPop(hRead, &p, 0));
    EXPECT_EQ(p, &a);
    ASSERT_TRUE(UlxOsFifoPop(hRead, &p, 0));
    EXPECT_EQ(p, &b);
    MailClose(hRead, hWrite);
}
