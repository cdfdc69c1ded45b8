// Thread message queues: order, blocking get, quit, and posts that must fail.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "threadmsg.h"

namespace {
// A thread that makes its queue, reports its id and collects messages until WM_QUIT.
class CMsgReceiver {
public:
    // Returns once the thread's queue exists. The id is stored after PortMsgQueueCreate, so
    // whoever sees it can post at once; 0 stands for "not yet stored".
    CMsgReceiver()
    {
        m_thr = std::thread([this] {
            PortMsgQueueCreate();
            m_dwId.store(PortCurrentThreadId());
            TThreadMsg tMsg;
            int nRet;
            // GetMessage gives a positive result for a message, 0 for WM_QUIT and -1 for an error.
            // Both of the latter end the loop, and m_nLastRet keeps which it was.
            while ((nRet = GetMessage(&tMsg)) > 0) {
                m_vecGot.push_back(tMsg);
            }
            m_tQuit = tMsg;
            m_nLastRet = nRet;
        });
        while (m_dwId.load() == 0) {
            std::this_thread::yield();
        }
    }
    // A test that has called Join leaves nothing to do here. Otherwise the thread must be ended
    // and joined, as destroying a joinable std::thread terminates the program.
    ~CMsgReceiver()
    {
        if (m_thr.joinable()) {
            PostThreadMessage(m_dwId.load(), WM_QUIT, 0, 0);
            m_thr.join();
        }
    }
    uint32_t Id() const { return m_dwId.load(); }
    void Join() { m_thr.join(); }

    // Filled by the receiving thread without a lock, so read these three after Join.
    std::vector<TThreadMsg> m_vecGot;
    TThreadMsg m_tQuit{};
    int m_nLastRet = 99;

private:
    std::atomic<uint32_t> m_dwId{0};
    std::thread m_thr;
};
} // namespace

TEST(ThreadMsg, PostsArriveInOrderWithTheirParametersAndQuitEndsTheLoop)
{
    CMsgReceiver cRecv;
    for (uint32_t i = 0; i < 100; ++i) {
        // The negative lParam (-1 for i = 1) shows that sign and full width survive the queue.
        ASSERT_EQ(1, PostThreadMessage(cRecv.Id(), WM_USER + 1, i, -static_cast<intptr_t>(i)));
    }
    ASSERT_EQ(1, PostThreadMessage(cRecv.Id(), WM_QUIT, 7, 0));
    cRecv.Join();
    ASSERT_EQ(100u, cRecv.m_vecGot.size());
    for (uint32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(WM_USER + 1, cRecv.m_vecGot[i].message);
        EXPECT_EQ(i, cRecv.m_vecGot[i].wParam);
        EXPECT_EQ(-static_cast<intptr_t>(i), cRecv.m_vecGot[i].lParam);
        EXPECT_EQ(cRecv.Id(), cRecv.m_vecGot[i].dwThreadId);
    }
    EXPECT_EQ(0, cRecv.m_nLastRet);
    EXPECT_EQ(WM_QUIT, cRecv.m_tQuit.message);
    EXPECT_EQ(7u, cRecv.m_tQuit.wParam);
}

TEST(ThreadMsg, GetBlocksUntilAPostComes)
{
    std::atomic<int> nStage{0};
    std::atomic<uint32_t> dwId{0};
    std::thread thr([&] {
        PortMsgQueueCreate();
        dwId.store(PortCurrentThreadId());
        TThreadMsg tMsg;
        EXPECT_EQ(1, GetMessage(&tMsg));
        // Nothing was posted before the main thread moved to stage 1.
        EXPECT_EQ(1, nStage.load());
        EXPECT_EQ(0x1234u, tMsg.wParam);
    });
    while (dwId.load() == 0) {
        std::this_thread::yield();
    }
    // Set before the post, so a GetMessage that returned too early would still see stage 0.
    nStage.store(1);
    ASSERT_EQ(1, PostThreadMessage(dwId.load(), WM_USER, 0x1234, 0));
    thr.join();
}

TEST(ThreadMsg, PostsFailWithoutAQueueOrWhenItIsFull)
{
    // A thread that never asked for messages, and one that has ended.
    std::atomic<uint32_t> dwId{0};
    std::thread thr([&] { dwId.store(PortCurrentThreadId()); });
    thr.join();
    EXPECT_EQ(0, PostThreadMessage(dwId.load(), WM_USER, 0, 0));
    {
        // The destructor at the closing brace posts WM_QUIT and joins, so the id kept in dwId then
        // belongs to a thread that had a queue and has ended.
        CMsgReceiver cRecv;
        dwId.store(cRecv.Id());
    }
    EXPECT_EQ(0, PostThreadMessage(dwId.load(), WM_USER, 0, 0));

    // The calling thread's own queue, up to its limit.
    PortMsgQueueCreate();
    uint32_t dwSelf = PortCurrentThreadId();
    // This thread both posts and reads, so nothing drains the queue while it fills.
    for (int i = 0; i < PORT_MSG_QUEUE_LIMIT; ++i) {
        ASSERT_EQ(1, PostThreadMessage(dwSelf, WM_USER, static_cast<uintptr_t>(i), 0));
    }
    // A full queue refuses the new message; the 0 read next shows that the oldest was not dropped
    // for it.
    EXPECT_EQ(0, PostThreadMessage(dwSelf, WM_USER, 0, 0));
    TThreadMsg tMsg;
    ASSERT_EQ(1, GetMessage(&tMsg));
    EXPECT_EQ(0u, tMsg.wParam);
    // Taking one message frees one slot, so the queue is full again and the loop below counts the
    // whole limit.
    EXPECT_EQ(1, PostThreadMessage(dwSelf, WM_USER, 0, 0));
    int nLeft = 0;
    // PeekMessage takes messages out as well but returns at once when none is left, where
    // GetMessage would block.
    while (PeekMessage(&tMsg) == 1) {
        ++nLeft;
    }
    EXPECT_EQ(PORT_MSG_QUEUE_LIMIT, nLeft);
    EXPECT_EQ(-1, GetMessage(nullptr));
    EXPECT_EQ(0, PeekMessage(nullptr));
}
