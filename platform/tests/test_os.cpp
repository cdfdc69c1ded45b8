// The operating-system layer: timed waits, events and the pointer FIFO.
#include <gtest/gtest.h>
#include <pthread.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "ulx/ulxos.h"

namespace {
using Clock = std::chrono::steady_clock;
long ElapsedMs(Clock::time_point t0)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

// A thread that waits on a semaphore until it is given a unit.
class CSemWaiter {
public:
    explicit CSemWaiter(ULX_SEM_HANDLE h)
        : m_tThread([this, h] {
              m_nTid = static_cast<long>(syscall(SYS_gettid));
              m_bTaken = UlxOsSemTake(h, 20000) != FALSE;
          })
    {
    }
    ~CSemWaiter() { Join(); }
    // True once the thread sleeps (in the semaphore: it does nothing else).
    bool Asleep() const
    {
        for (int i = 0; i < 20000; i++) {
            const long nTid = m_nTid.load();
            if (nTid != 0) {
                std::ifstream tStat("/proc/self/task/" + std::to_string(nTid) + "/stat");
                std::string strStat((std::istreambuf_iterator<char>(tStat)), std::istreambuf_iterator<char>());
                const size_t n = strStat.rfind(')');
                if (n != std::string::npos && n + 2 < strStat.size() && strStat[n + 2] == 'S') {
                    return true;
                }
            }
            UlxOsSleep(1);
        }
        return false;
    }
    void Join()
    {
        if (m_tThread.joinable()) {
            m_tThread.join();
        }
    }
    bool Taken() const { return m_bTaken.load(); }

private:
    std::atomic<long> m_nTid{0};
    std::atomic<bool> m_bTaken{false};
    std::thread m_tThread;
};
}  // namespace

TEST(OsSemaphore, CountingWithMaximumAndTimedTake)
{
    EXPECT_EQ(UlxOsSemCreate(3, 2), nullptr);
    ULX_SEM_HANDLE h = UlxOsSemCreate(0, 2);
    ASSERT_NE(h, nullptr);
    auto t0 = Clock::now();
    EXPECT_FALSE(UlxOsSemTake(h, 50));
    EXPECT_GE(ElapsedMs(t0), 45);
    EXPECT_TRUE(UlxOsSemGive(h));
    EXPECT_TRUE(UlxOsSemGive(h));
    EXPECT_FALSE(UlxOsSemGive(h));
    EXPECT_TRUE(UlxOsSemTake(h, 0));
    EXPECT_TRUE(UlxOsSemTake(h, 0));
    EXPECT_FALSE(UlxOsSemTake(h, 0));
    std::thread t([h] {
        UlxOsSleep(20);
        UlxOsSemGive(h);
    });
    EXPECT_TRUE(UlxOsSemTake(h, ULX_WAIT_FOREVER));
    t.join();
    UlxOsSemDelete(h);
}

// A thread that gives and at once takes again must not keep a waiter out:
// the unit it gives goes to the waiter, and the waiters are served in turn.
TEST(OsSemaphore, GiveGoesToTheLongestWaiter)
{
    ULX_SEM_HANDLE h = UlxOsSemCreate(0, 1);
    ASSERT_NE(h, nullptr);
    {
        CSemWaiter tFirst(h);
        ASSERT_TRUE(tFirst.Asleep());
        CSemWaiter tSecond(h);
        ASSERT_TRUE(tSecond.Asleep());
        EXPECT_TRUE(UlxOsSemGive(h));
        EXPECT_FALSE(UlxOsSemTake(h, 0));
        tFirst.Join();
        EXPECT_TRUE(tFirst.Taken());
        EXPECT_FALSE(tSecond.Taken());
        EXPECT_TRUE(UlxOsSemGive(h));
        EXPECT_FALSE(UlxOsSemTake(h, 0));
        tSecond.Join();
        EXPECT_TRUE(tSecond.Taken());
    }
    // A waiter that gave up holds no place: the next give is the count's again.
    EXPECT_FALSE(UlxOsSemTake(h, 20));
    EXPECT_TRUE(UlxOsSemGive(h));
    EXPECT_FALSE(UlxOsSemGive(h));
    EXPECT_TRUE(UlxOsSemTake(h, 0));
    UlxOsSemDelete(h);
}

TEST(OsEvent, AutoAndManualReset)
{
    ULX_EVENT_HANDLE hAuto = UlxOsEventCreate(FALSE, TRUE);
    EXPECT_TRUE(UlxOsEventWait(hAuto, 0));
    EXPECT_FALSE(UlxOsEventWait(hAuto, 10));
    ULX_EVENT_HANDLE hManual = UlxOsEventCreate(TRUE, FALSE);
    EXPECT_FALSE(UlxOsEventWait(hManual, 0));
    UlxOsEventSet(hManual);
    EXPECT_TRUE(UlxOsEventWait(hManual, 0));
    EXPECT_TRUE(UlxOsEventWait(hManual, 0));
    UlxOsEventReset(hManual);
    EXPECT_FALSE(UlxOsEventWait(hManual, 0));
    UlxOsEventDelete(hAuto);
    UlxOsEventDelete(hManual);
}

TEST(OsFifo, BoundedManyProducersOneReader)
{
    const int kProducers = 4, kEach = 1000;
    ULX_FIFO_HANDLE h = UlxOsFifoCreate(64);
    ASSERT_NE(h, nullptr);
    std::atomic<int> nRefused{0};
    std::vector<std::thread> tProducers;
    for (int p = 0; p < kProducers; p++) {
        tProducers.emplace_back([&, p] {
            for (intptr_t i = 0; i < kEach; i++) {
                while (!UlxOsFifoPush(h, reinterpret_cast<void *>(p * 100000 + i + 1))) {
                    nRefused++;
                    std::this_thread::yield();
                }
            }
        });
    }
    // Each producer's items come out in the order it put them in.
    std::vector<intptr_t> tLast(kProducers, 0);
    for (int n = 0; n < kProducers * kEach; n++) {
        void *pItem = nullptr;
        ASSERT_TRUE(UlxOsFifoPop(h, &pItem, 5000));
        intptr_t v = reinterpret_cast<intptr_t>(pItem);
        int p = static_cast<int>(v / 100000);
        EXPECT_GT(v, tLast[p]);
        tLast[p] = v;
        EXPECT_LE(UlxOsFifoCount(h), 64u);
    }
    for (auto &t : tProducers) t.join();
    UlxOsFifoDelete(h);
}

TEST(OsFifo, CloseWakesTheReaderAfterDraining)
{
    ULX_FIFO_HANDLE h = UlxOsFifoCreate(4);
    int x = 0;
    ASSERT_TRUE(UlxOsFifoPush(h, &x));
    std::thread t([h] {
        UlxOsSleep(30);
        UlxOsFifoClose(h);
    });
    void *p = nullptr;
    EXPECT_TRUE(UlxOsFifoPop(h, &p, ULX_WAIT_FOREVER));
    EXPECT_EQ(p, &x);
    EXPECT_FALSE(UlxOsFifoPop(h, &p, ULX_WAIT_FOREVER));
    EXPECT_FALSE(UlxOsFifoPush(h, &x));
    t.join();
    UlxOsFifoDelete(h);
}

// A reader that has gone to sleep on an empty FIFO is woken by each lone
// push: the writer wakes only sleeping readers, and none may be missed
// between the reader's last look and its sleep.
TEST(OsFifo, EachLonePushWakesTheSleepingReader)
{
    const int kItems = 100;
    ULX_FIFO_HANDLE h = UlxOsFifoCreate(4);
    std::atomic<int> nGot{0};
    std::thread tReader([&] {
        for (int i = 0; i < kItems; i++) {
            void *p = nullptr;
            if (!UlxOsFifoPop(h, &p, ULX_WAIT_FOREVER)) {
                return;
            }
            nGot++;
        }
    });
    int x = 0;
    for (int i = 0; i < kItems; i++) {
        // Alternately right after the reader's last item and once it is asleep.
        if (i % 2 == 1) {
            UlxOsSleep(2);
        }
        ASSERT_TRUE(UlxOsFifoPush(h, &x));
        const auto tUntil = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (nGot.load() <= i && std::chrono::steady_clock::now() < tUntil) {
            std::this_thread::yield();
        }
        ASSERT_EQ(nGot.load(), i + 1) << "push " << i << " was not taken";
    }
    tReader.join();
    UlxOsFifoDelete(h);
}

// A reader deletes the FIFO as soon as it has the item that tells it to end,
// as an application task does with its quit request: by then the writer of
// that item must be done with the FIFO, whether the reader was asleep or not.
TEST(OsFifo, ReaderMayDeleteTheFifoOnceItHasTheLastItem)
{
    const int kRounds = 200;
    int x = 0;
    for (int r = 0; r < kRounds; r++) {
        ULX_FIFO_HANDLE h = UlxOsFifoCreate(4);
        std::thread tReader([h] {
            void *p = nullptr;
            UlxOsFifoPop(h, &p, ULX_WAIT_FOREVER);
            UlxOsFifoDelete(h);
        });
        if (r % 2 == 1) {
            UlxOsSleep(1);  // the reader is asleep by now
        }
        EXPECT_TRUE(UlxOsFifoPush(h, &x));
        tReader.join();
    }
}

TEST(OsFifo, TimedPopOfAnEmptyFifoGivesUp)
{
    ULX_FIFO_HANDLE h = UlxOsFifoCreate(4);
    void *p = nullptr;
    EXPECT_FALSE(UlxOsFifoPop(h, &p, 0));
    EXPECT_FALSE(UlxOsFifoPop(h, &p, 20));
    UlxOsFifoDelete(h);
}

// What a library keeps per thread is freed by its key destructor after the thread's function
// has returned; a wait returns only once that ran, so an owner that goes on to end the process
// loses nothing.
TEST(OsThread, WaitReturnsAfterTheThreadsOwnCleanUp)
{
    static std::atomic<bool> s_bFreed{false};
    static pthread_key_t s_tKey;
    ASSERT_EQ(0, pthread_key_create(&s_tKey, [](void *) {
        UlxOsSleep(100);
        s_bFreed = true;
    }));
    ULX_TASK_HANDLE h = UlxOsThreadCreate(
        [](void *) -> void * {
            pthread_setspecific(s_tKey, &s_tKey);
            return nullptr;
        },
        nullptr, 0, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(UlxOsThreadWait(h, ULX_WAIT_FOREVER));
    EXPECT_TRUE(s_bFreed);
    UlxOsThreadClose(h);
    pthread_key_delete(s_tKey);
}

// After its last key destructor the thread still frees its thread-local blocks before it is gone; a
// wait returns only once it has left the process, so an owner that goes on to end the process (and
// the leak checker at exit, which reads every thread's blocks) never meets it half-way. Here the
// thread lingers 300 ms in the round of key destructors after the one that counts it finished.
TEST(OsThread, WaitReturnsOnceTheThreadHasLeftTheProcess)
{
    static pthread_key_t s_tKey;
    static std::atomic<int> s_nRounds{0};
    ASSERT_EQ(0, pthread_key_create(&s_tKey, [](void *) {
        if (++s_nRounds < 3) {
            pthread_setspecific(s_tKey, &s_tKey);  // once more in the next round
            return;
        }
        UlxOsSleep(300);
    }));
    u32 dwTid = 0;
    ULX_TASK_HANDLE h = UlxOsThreadCreate(
        [](void *) -> void * {
            pthread_setspecific(s_tKey, &s_tKey);
            return nullptr;
        },
        nullptr, 0, &dwTid);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(UlxOsThreadWait(h, 5000));
    EXPECT_NE(0, access(("/proc/self/task/" + std::to_string(dwTid)).c_str(), F_OK));
    EXPECT_EQ(3, s_nRounds.load());
    UlxOsThreadClose(h);
    pthread_key_delete(s_tKey);
}

TEST(OsThread, TimedWaitAndCloseBeforeTheEnd)
{
    std::atomic<bool> bStop{false};
    ULX_TASK_HANDLE h = UlxOsThreadCreate(
        [](void *p) -> void * {
            auto *pStop = static_cast<std::atomic<bool> *>(p);
            while (!*pStop) UlxOsSleep(5);
            return nullptr;
        },
        &bStop, 0x5000, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(UlxOsThreadWait(h, 30));
    bStop = true;
    EXPECT_TRUE(UlxOsThreadWait(h, 5000));
    UlxOsThreadClose(h);

    // A handle closed while its thread still runs: the thread finishes alone.
    std::atomic<bool> bDone{false};
    h = UlxOsThreadCreate(
        [](void *p) -> void * {
            UlxOsSleep(20);
            *static_cast<std::atomic<bool> *>(p) = true;
            return nullptr;
        },
        &bDone, 0, nullptr);
    UlxOsThreadClose(h);
    for (int i = 0; i < 500 && !bDone; i++) UlxOsSleep(5);
    EXPECT_TRUE(bDone);
}
