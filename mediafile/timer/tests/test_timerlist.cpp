// The list rules both managers share: stable sorted insert, wrap windows, waits.
#include <gtest/gtest.h>

#include "timer/timerlist.h"

namespace {

// Takes the same steps as a real add, including the live count, which InsertSorted leaves to its
// caller and Release lowers again. Nodes are placed as seen from tick 0, and the pool must still
// have a free one.
TTimerNode *Add(CTimerList &tList, void *pOwner, u32 dwDue)
{
    TTimerNode *pt = tList.TakeFree();
    pt->pOwner = pOwner;
    pt->dwDueTime = dwDue;
    tList.InsertSorted(pt, 0);
    tList.m_dwLiveCount++;
    return pt;
}

int a, b, c, d;

TEST(TimerListTest, EqualDueTimesKeepTheirOrder)
{
    CTimerList tList;
    ASSERT_TRUE(tList.Init(8));
    Add(tList, &a, 50);
    Add(tList, &b, 20);
    Add(tList, &c, 50);
    Add(tList, &d, 20);
    std::vector<void *> apOrder;
    // All four are due at 100, so only the list order decides: 20, 20, 50, 50, with b before d and
    // a before c as they were added.
    while (TTimerNode *pt = tList.PopDue(100)) {
        apOrder.push_back(pt->pOwner);
        tList.Release(pt);
    }
    EXPECT_EQ((std::vector<void *>{&b, &d, &a, &c}), apOrder);
    EXPECT_EQ(0u, tList.m_dwLiveCount);
}

TEST(TimerListTest, OrderHoldsAcrossTheWrap)
{
    // Seen from 0xFFFFFE00, 0xFFFFFF00 is due in 256 ms and 0x100 in 768 ms.
    CTimerList tList;
    ASSERT_TRUE(tList.Init(4));
    // Inserted latest first, so the list has to do the sorting. Seen from 0xFFFFFE00, 0xFFFFFDF0
    // lies at -16 and must reach the front.
    for (auto t : {std::make_pair(&a, 0x100u), std::make_pair(&b, 0xFFFFFF00u), std::make_pair(&c, 0xFFFFFDF0u)}) {
        TTimerNode *pt = tList.TakeFree();
        pt->pOwner = t.first;
        pt->dwDueTime = t.second;
        tList.InsertSorted(pt, 0xFFFFFE00u);
    }
    EXPECT_EQ(&c, tList.Head()->pOwner); // already overdue
    EXPECT_EQ(&b, tList.Head()->pNext->pOwner);
    EXPECT_EQ(&a, tList.Head()->pNext->pNext->pOwner);
    EXPECT_EQ(TIMER_OVERDUE_WAIT_MS, tList.WaitMs(0xFFFFFE00u));
}

TEST(TimerListTest, WaitRules)
{
    struct {
        const char *szWhat;
        u32 dwDue;   // 0: empty list
        u32 dwElapsed;
        u32 dwWait;
    } atCase[] = {
        {"empty list", 0, 5, ULX_WAIT_FOREVER},
        {"never due", TIMER_NEVER_DUE, 5, ULX_WAIT_FOREVER},
        {"due later", 130, 100, 30},
        {"due now", 100, 100, 0},
        {"overdue", 100, 101, TIMER_OVERDUE_WAIT_MS},
        {"just inside the window", 100 + TIMER_WINDOW_MS - 1, 100, TIMER_WINDOW_MS - 1},
        {"across the wrap, still ahead", 0x10, 0xFFFFFFF0u, 0x20},
        {"across the wrap, passed", 0xFFFFFFF0u, 0x10, TIMER_OVERDUE_WAIT_MS},
    };
    for (const auto &t : atCase) {
        CTimerList tList;
        ASSERT_TRUE(tList.Init(2));
        // A due time of 0 stands for the empty list here, so no row can describe a timer due at
        // tick 0.
        if (t.dwDue) {
            Add(tList, &a, t.dwDue);
        }
        EXPECT_EQ(t.dwWait, tList.WaitMs(t.dwElapsed)) << t.szWhat;
        // Unsigned subtraction carries the test over the wrap: 0x10 - 0xFFFFFFF0 is 0x20, so due,
        // while 100 - 130 becomes 4294967266, outside the window, so not due.
        bool bDue = t.dwDue && t.dwDue != TIMER_NEVER_DUE && t.dwElapsed - t.dwDue < TIMER_WINDOW_MS;
        EXPECT_EQ(bDue, tList.PopDue(t.dwElapsed) != nullptr) << t.szWhat;
    }
}

TEST(TimerListTest, OwnersArePurgedAndCountsNeverGoNegative)
{
    CTimerList tList;
    ASSERT_TRUE(tList.Init(4));
    Add(tList, &a, 1);
    Add(tList, &b, 2);
    Add(tList, &a, 3);
    EXPECT_TRUE(tList.HasOwner(&a));
    EXPECT_EQ(2u, tList.DelOwner(&a));
    EXPECT_FALSE(tList.HasOwner(&a));
    EXPECT_EQ(1u, tList.m_dwLiveCount);
    EXPECT_EQ(0u, tList.DelOwner(&a));
    // Zeroing the count while b is still linked shows that Release stops at 0 instead of wrapping,
    // and that DelOwner counts the nodes it moves separately.
    tList.m_dwLiveCount = 0;
    EXPECT_EQ(1u, tList.DelOwner(&b));
    EXPECT_EQ(0u, tList.m_dwLiveCount);
    // Every node is free again.
    for (int i = 0; i < 4; i++) {
        EXPECT_NE(nullptr, tList.TakeFree());
    }
    EXPECT_EQ(nullptr, tList.TakeFree());
}

} // namespace
