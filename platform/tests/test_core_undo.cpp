// Start-up of a platform copy when the ports or descriptors run out: each
// failed start undoes its own steps, however often it is tried, and a start
// after the ports came free again works.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "core/ulxglobal.h"
#include "core/ulxinit.h"
#include "core/ulxinnerpair.h"
#include "ulx/ulxcore.h"

// Each copy's run has a suite name of its own.
#ifndef CORE_UNDO_SUITE
#define CORE_UNDO_SUITE CoreUndoTest
#endif

namespace {
// The descriptors open now: the next one a socket would get.
int LowestFreeFd()
{
    const int fd = dup(0);
    close(fd);
    return fd;
}

// A range of its own, so that other programs starting meanwhile are not refused.
u16 PrivateFirstPort()
{
    return static_cast<u16>(10200 + (getpid() % 45) * 200);
}

// Occupies a loop-back port with a listener (a port some other program holds is just as taken).
void Hold(u16 wPort, std::vector<int> *pHeld)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in t{};
    t.sin_family = AF_INET;
    t.sin_port = htons(wPort);
    t.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr *>(&t), sizeof(t)) != 0 || listen(s, 1) != 0) {
        close(s);
        return;
    }
    pHeld->push_back(s);
}
}  // namespace

TEST(CORE_UNDO_SUITE, RepeatedFailedStartsUndoCleanly)
{
    g_dwUlxQuitPauseMs = 0;
    const u16 wFirst = PrivateFirstPort(), wLast = static_cast<u16>(wFirst + 20);
    UlxInnerPairSetRange(wFirst, wLast);
    std::vector<int> aHeld;
    for (u16 w = wFirst; w <= wLast; w++) {
        Hold(w, &aHeld);
    }
    for (int i = 0; i < 4; i++) {
        EXPECT_FALSE(UlxInit(FALSE, 2520, nullptr, 512, 1024)) << i;
        EXPECT_FALSE(IsUlxInitd());
        EXPECT_EQ(g_tUlx.pInstTimerStack, nullptr);
        EXPECT_EQ(g_tUlx.tMemPool.bInited, 0u);
        EXPECT_EQ(TaskListFirst(&g_tUlx.tTaskList), nullptr);
    }
    for (int s : aHeld) {
        close(s);
    }
    ASSERT_TRUE(UlxInit(FALSE, 2520, nullptr, 512, 1024));
    EXPECT_NE(nullptr, UlxAllocMem(16));
    UlxQuit();
    EXPECT_FALSE(IsUlxInitd());
    UlxInnerPairSetRange(0, 0);
}

// Descriptors running out at the first steps that need them (the sockets of the
// internal pair, the console's listener): every failed start
// gives back what it took, and the copy starts once the descriptors are there.
TEST(CORE_UNDO_SUITE, StartsThatRunOutOfDescriptorsUndoCleanly)
{
    g_dwUlxQuitPauseMs = 0;
    rlimit tSaved{};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &tSaved));
    const int nBase = LowestFreeFd();
    int nStarted = 0;
    for (int nExtra = 0; nExtra <= 5; nExtra++) {
        rlimit tLow = tSaved;
        tLow.rlim_cur = static_cast<rlim_t>(nBase + nExtra);
        ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &tLow));
        const BOOL bOk = UlxInit(FALSE, 2520, nullptr, 512, 1024);
        ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &tSaved));
        if (bOk) {
            nStarted++;
            UlxQuit();
        }
        EXPECT_FALSE(IsUlxInitd()) << nExtra;
        EXPECT_EQ(g_tUlx.pInstTimerStack, nullptr) << nExtra;
        EXPECT_EQ(TaskListFirst(&g_tUlx.tTaskList), nullptr) << nExtra;
        EXPECT_EQ(nBase, LowestFreeFd()) << nExtra << ": a descriptor was kept";
    }
    EXPECT_GT(nStarted, 0);
    ASSERT_TRUE(UlxInit(FALSE, 2520, nullptr, 512, 1024));
    UlxQuit();
}
