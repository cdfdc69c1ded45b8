// Lists and priority queues.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "applist.h"
#include "apptesthelp.h"

namespace {
// Exercises the doubly linked list and the priority queue through their C calls and also reads
// fields of the handles directly. Walk turns a list into strings and compares the forward links,
// the back links and the stored size on the way, so a test that calls it after a change checks the
// structure as well as the order. The entries are null or point to static arrays and string
// literals, so nothing has to be freed, and CollectFreed only notes what a destroy call hands
// back. The numbers compared are return codes, with 0 for success.
std::vector<std::string> Walk(HAppDoubleList h)
{
    std::vector<std::string> astr;
    for (TAppDoubleNode *pt = h->ptHead; pt != nullptr; pt = pt->ptNext) {
        astr.push_back(static_cast<const char *>(pt->pData));
    }
    // The back links must tell the same story.
    std::vector<std::string> astrBack;
    for (TAppDoubleNode *pt = h->ptTail; pt != nullptr; pt = pt->ptPrev) {
        // Inserting at the front turns the tail-to-head walk round, so both vectors are in
        // head-to-tail order when they are compared.
        astrBack.insert(astrBack.begin(), static_cast<const char *>(pt->pData));
    }
    EXPECT_EQ(astr, astrBack);
    EXPECT_EQ(astr.size(), h->dwSize);
    return astr;
}

// Writable arrays, because the calls take a void pointer without const. Their addresses also
// identify the entries where a test compares pointers instead of text.
char g_achA[] = "A", g_achB[] = "B", g_achC[] = "C", g_achD[] = "D";

// Fits the callback of both destroy calls: pArg must point to a vector of strings, and the order
// of its elements is the order of release.
void CollectFreed(void *pData, void *pArg)
{
    static_cast<std::vector<std::string> *>(pArg)->push_back(static_cast<const char *>(pData));
}
}  // namespace

// A null target means an end of the list: InsertAfter then puts the entry at the head,
// InsertBefore at the tail.
TEST(AppList, InsertPositions)
{
    HAppDoubleList h = nullptr;
    // The maximum 0 does not stop the five inserts below, and the lock flag 0 leaves hLock null.
    ASSERT_EQ(AppDoubleListCreate(nullptr, 0, 0, &h), 0u);
    EXPECT_EQ(h->hLock, nullptr);
    // The node of A is kept because later inserts and the removal use it as their target.
    TAppDoubleNode *ptA = nullptr;
    ASSERT_EQ(AppDoubleListInsertAfter(h, nullptr, g_achA, &ptA), 0u);
    ASSERT_EQ(AppDoubleListInsertAfter(h, nullptr, g_achB, nullptr), 0u);
    EXPECT_EQ(Walk(h), (std::vector<std::string>{"B", "A"}));
    ASSERT_EQ(AppDoubleListInsertBefore(h, nullptr, g_achC, nullptr), 0u);
    EXPECT_EQ(Walk(h), (std::vector<std::string>{"B", "A", "C"}));
    ASSERT_EQ(AppDoubleListInsertBefore(h, ptA, g_achD, nullptr), 0u);
    // The same data pointer goes in a second time. The list holds nodes, not unique values, so D
    // stands on both sides of A.
    ASSERT_EQ(AppDoubleListInsertAfter(h, ptA, g_achD, nullptr), 0u);
    EXPECT_EQ(Walk(h), (std::vector<std::string>{"B", "D", "A", "D", "C"}));
    void *pData = nullptr;
    EXPECT_EQ(AppDoubleListRemove(h, ptA, &pData), 0u);
    // Compares addresses: the pointer that was inserted comes back, not a copy of its text.
    EXPECT_EQ(pData, g_achA);
    EXPECT_EQ(Walk(h), (std::vector<std::string>{"B", "D", "D", "C"}));
    std::vector<std::string> astrFreed;
    AppDoubleListDestroy(h, CollectFreed, &astrFreed);
    // Destroy calls the callback once for each remaining entry, from head to tail. A was removed
    // before and is not reported.
    EXPECT_EQ(astrFreed, (std::vector<std::string>{"B", "D", "D", "C"}));
}

TEST(AppList, BoundedListRefusesWhenFull)
{
    HAppDoubleList h = nullptr;
    ASSERT_EQ(AppDoubleListCreate(nullptr, 2, 1, &h), 0u);
    EXPECT_NE(h->hLock, nullptr);
    TAppDoubleNode *ptFirst = nullptr;
    ASSERT_EQ(AppDoubleListInsertBefore(h, nullptr, g_achA, &ptFirst), 0u);
    ASSERT_EQ(AppDoubleListInsertBefore(h, nullptr, g_achB, nullptr), 0u);
    {
        // The capture has its own block, so it covers just the refused insert.
        CAppLogCapture tLog;
        EXPECT_EQ(AppDoubleListInsertBefore(h, nullptr, g_achC, nullptr), 104u);
        EXPECT_NE(tLog.Text().find("[AB ERR] AppDoubleListInsertBefore: List full. cur size: 2 max size: 2\n"),
                  std::string::npos);
    }
    EXPECT_EQ(Walk(h), (std::vector<std::string>{"A", "B"}));
    // Removal brings the size from 2 to 1, which makes room for C. The null last argument says
    // that the data pointer is not wanted.
    ASSERT_EQ(AppDoubleListRemove(h, ptFirst, nullptr), 0u);
    EXPECT_EQ(AppDoubleListInsertBefore(h, nullptr, g_achC, nullptr), 0u);
    EXPECT_EQ(Walk(h), (std::vector<std::string>{"B", "C"}));
    AppDoubleListDestroy(h, nullptr, nullptr);
}

TEST(AppList, Refusals)
{
    EXPECT_EQ(AppDoubleListCreate(nullptr, 0, 0, nullptr), 103u);
    EXPECT_EQ(AppDoubleListInsertAfter(nullptr, nullptr, g_achA, nullptr), 103u);
    HAppDoubleList h = nullptr;
    ASSERT_EQ(AppDoubleListCreate(nullptr, 0, 0, &h), 0u);
    TAppDoubleNode tNode{};
    CAppLogCapture tLog;
    // The node belongs to no list. The size of 0 is what the log text below shows as the reason.
    EXPECT_EQ(AppDoubleListRemove(h, &tNode, nullptr), 103u);  // empty list
    EXPECT_EQ(AppDoubleListRemove(nullptr, &tNode, nullptr), 103u);
    std::string s = tLog.Text();
    EXPECT_NE(s.find("hDoubleList->dwSize 0\n"), std::string::npos) << s;
    // "(nil)" is how glibc prints a null pointer with %p, so this text is tied to that library.
    EXPECT_NE(s.find("[AB ERR] AppDoubleListRemove: hDoubleList (nil), ptTarget"), std::string::npos) << s;
    AppDoubleListDestroy(h, nullptr, nullptr);
    // Has no result to compare: the call passes by returning at all.
    AppDoubleListDestroy(nullptr, nullptr, nullptr);
}

// A higher priority leaves first, and equal priorities leave in order of arrival. So p5a, p5b and
// p5c keep their order although p100 and m1 arrived between them.
TEST(AppQueue, PriorityOrderKeepsArrivalWithinPriority)
{
    HAppQueue h = nullptr;
    ASSERT_EQ(AppQueueCreate(nullptr, 16, 1, &h), 0u);
    struct In {
        const char *sz;
        int32_t nPriority;
    } at[] = {{"p0", 0}, {"p5a", 5}, {"p5b", 5}, {"p100", 100}, {"m1", -1}, {"p5c", 5}};
    for (const In &i : at) {
        ASSERT_EQ(AppQueueIn(h, const_cast<char *>(i.sz), i.nPriority), 0u);
    }
    EXPECT_EQ(AppQueueGetSize(h), 6);
    EXPECT_EQ(h->dwTop, 6u);
    std::vector<std::string> astrOut;
    void *p = nullptr;
    // The short wait of 1 ends the loop once the queue is empty. A wait of 0 would block here for
    // good.
    while (AppQueueOut(h, 1, &p) == 0) {
        astrOut.push_back(static_cast<const char *>(p));
    }
    EXPECT_EQ(astrOut, (std::vector<std::string>{"p100", "p5a", "p5b", "p5c", "p0", "m1"}));
    EXPECT_EQ(AppQueueGetSize(h), 0);
    // dwTop is a high-water mark: it stays at 6 after the size has gone back to 0.
    EXPECT_EQ(h->dwTop, 6u);
    AppQueueDestroy(h, nullptr, nullptr);
}

TEST(AppQueue, DefaultMaximumHoldsAMillionEntries)
{
    HAppQueue h = nullptr;
    {
        CAppLogCapture tLog;
        ASSERT_EQ(AppQueueCreate(nullptr, 0, 0, &h), 0u);
        EXPECT_NE(tLog.Text().find("[AB ERR] AppQueueCreate: change dwMaxSize(0) ==> 1048576\n"), std::string::npos);
    }
    EXPECT_EQ(h->dwMaxSize, 1048576u);
    for (uint32_t i = 0; i < 1048576u; i++) {
        // A null data pointer is a valid entry. ASSERT stops at the first refusal instead of
        // reporting up to a million of them.
        ASSERT_EQ(AppQueueIn(h, nullptr, 0), 0u) << i;
    }
    EXPECT_EQ(AppQueueIn(h, nullptr, 0), 104u);
    EXPECT_EQ(AppQueueGetSize(h), 1048576);
    AppQueueDestroy(h, nullptr, nullptr);
}

TEST(AppQueue, TimedAndUnlimitedWaits)
{
    HAppQueue h = nullptr;
    ASSERT_EQ(AppQueueCreate(nullptr, 4, 1, &h), 0u);
    void *p = g_achD;
    uint32_t dwStart = AppGetTick();
    EXPECT_EQ(AppQueueOut(h, 50, &p), 106u);
    // The limit of 45 for a wait of 50 leaves slack for the tick clock.
    EXPECT_GE(AppTickDiff(dwStart, AppGetTick()), 45u);
    // A timed-out call leaves the caller's pointer as it was.
    EXPECT_EQ(p, g_achD);
    std::thread t([h] {
        // The delay gives the main thread time to be waiting already when the entry arrives.
        AppDelay(50);
        AppQueueIn(h, g_achA, 0);
    });
    EXPECT_EQ(AppQueueOut(h, 0, &p), 0u);  // 0 waits until the entry arrives
    EXPECT_EQ(p, g_achA);
    t.join();
    EXPECT_EQ(AppQueueOut(nullptr, 1, &p), 103u);
    EXPECT_EQ(AppQueueGetSize(nullptr), -1);
    AppQueueDestroy(h, nullptr, nullptr);
}

TEST(AppQueue, ForcedEntriesBeyondTheMaximumReachAWaitingReader)
{
    HAppQueue h = nullptr;
    ASSERT_EQ(AppQueueCreate(nullptr, 1, 1, &h), 0u);
    ASSERT_EQ(AppQueueIn(h, g_achA, 0), 0u);
    {
        CAppLogCapture tLog;
        EXPECT_EQ(AppQueueIn(h, g_achB, 0), 104u);
        EXPECT_NE(tLog.Text().find("[AB ERR] _AppQueueIn: Queue full. cur size: 1 max size: 1\n"),
                  std::string::npos);
    }
    // The last argument 1 forces the entry in past the maximum of 1, so dwTop reaches 3.
    ASSERT_EQ(_AppQueueIn(h, g_achB, 0, 1), 0u);
    ASSERT_EQ(_AppQueueIn(h, g_achC, 0, 1), 0u);
    EXPECT_EQ(h->dwTop, 3u);
    std::vector<std::string> astr;
    std::thread t([&] {
        void *p = nullptr;
        for (int i = 0; i < 3; i++) {
            // The long time-out keeps a lost wake-up from hanging the test: a missing entry shows
            // as a shorter vector. The vector is read after the join, so it needs no lock.
            if (AppQueueOut(h, 2000, &p) == 0) {
                astr.push_back(static_cast<const char *>(p));
            }
        }
    });
    t.join();
    EXPECT_EQ(astr, (std::vector<std::string>{"A", "B", "C"}));
    AppQueueDestroy(h, nullptr, nullptr);
}

TEST(AppQueue, DestroyHandsEveryEntryBack)
{
    HAppQueue h = nullptr;
    ASSERT_EQ(AppQueueCreate(nullptr, 8, 1, &h), 0u);
    AppQueueIn(h, g_achA, 1);
    AppQueueIn(h, g_achB, 2);
    std::vector<std::string> astrFreed;
    AppQueueDestroy(h, CollectFreed, &astrFreed);
    // Destroy follows the queue order, so B with priority 2 comes before A with priority 1, which
    // arrived first.
    EXPECT_EQ(astrFreed, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(AppQueueCreate(nullptr, 8, 1, nullptr), 103u);
}
