// Start-up and shut-down of a platform copy: repeated starts, the module
// name limit, the internal pair's ports and peer check, undo of a failed
// start, and tasks that ignore the quit request.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/ulxapp.h"
#include "core/ulxglobal.h"
#include "core/ulxinit.h"
#include "core/ulxinnerpair.h"
#include "log/ulxlogeng.h"
#include "logtap.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxtelnet.h"

namespace {
class CoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_dwUlxQuitPauseMs = 0;
        g_dwUlxTaskWaitMs = 2000;
    }
    void TearDown() override
    {
        UlxQuit();
        UlxInnerPairSetProbe(nullptr);
        UlxInnerPairSetRange(0, 0);
        for (int s : m_tHeld) {
            close(s);
        }
    }
    // Occupies a loop-back port with a listener; false when it is taken already.
    bool Hold(u16 wPort)
    {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in t{};
        t.sin_family = AF_INET;
        t.sin_port = htons(wPort);
        t.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(s, reinterpret_cast<sockaddr *>(&t), sizeof(t)) != 0 || listen(s, 1) != 0) {
            close(s);
            return false;
        }
        m_tHeld.push_back(s);
        return true;
    }
    static u16 LocalPort(int s)
    {
        sockaddr_in t{};
        socklen_t n = sizeof(t);
        getsockname(s, reinterpret_cast<sockaddr *>(&t), &n);
        return ntohs(t.sin_port);
    }
    std::vector<int> m_tHeld;
};

// The accepted end's peer is the connecting end (the post daemon may read
// the pair, so the test does not).
void ExpectPaired()
{
    sockaddr_in tLocal{}, tPeer{};
    socklen_t n1 = sizeof(tLocal), n2 = sizeof(tPeer);
    ASSERT_EQ(getsockname(g_tUlx.hInnerConnSock, reinterpret_cast<sockaddr *>(&tLocal), &n1), 0);
    ASSERT_EQ(getpeername(g_tUlx.hInnerAccSock, reinterpret_cast<sockaddr *>(&tPeer), &n2), 0);
    EXPECT_EQ(tLocal.sin_port, tPeer.sin_port);
    EXPECT_EQ(tLocal.sin_addr.s_addr, tPeer.sin_addr.s_addr);
    EXPECT_EQ(ntohl(tPeer.sin_addr.s_addr), INADDR_LOOPBACK);
}

// A stopped copy keeps nothing of its own.
void ExpectClean()
{
    EXPECT_FALSE(IsUlxInitd());
    EXPECT_EQ(UlxLogObj().dwState, static_cast<u32>(ULX_LOG_STATE_STOPPED));
    EXPECT_EQ(g_tUlx.tMemPool.bInited, 0u);
    EXPECT_EQ(g_tUlx.pInstTimerStack, nullptr);
    EXPECT_EQ(g_tUlx.hInnerConnSock, ULX_INVALID_SOCKET);
    EXPECT_EQ(TaskListFirst(&g_tUlx.tTaskList), nullptr);
    EXPECT_EQ(UlxAllocMem(16), nullptr);
}
}  // namespace

TEST_F(CoreTest, QuitOnANeverStartedCopyDoesNothing)
{
    EXPECT_EQ(StdoutOf([] { UlxQuit(); }), "");
    ExpectClean();
}

TEST_F(CoreTest, StartTwiceThenQuit)
{
    std::string sOut = StdoutOf([] { EXPECT_TRUE(UlxInit(FALSE, 2400, nullptr, 512, 1024)); });
    EXPECT_NE(sOut.find("[UlxInit]init mem module success\n[UlxInit] init log success\n"), std::string::npos);
    EXPECT_NE(sOut.find("[UlxInit]init finished\n"), std::string::npos);
    EXPECT_TRUE(IsUlxInitd());
    EXPECT_NE(UlxAllocMem(16), nullptr);
    EXPECT_STREQ(g_tUlx.apszEventName[288], "ULX_QUIT");
    EXPECT_NE(TaskListFirst(&g_tUlx.tTaskList), nullptr);  // the log task

    CUlxScreenTap tTap;
    EXPECT_FALSE(UlxInit(FALSE, 2400, "again", 512, 1024));
    EXPECT_EQ(tTap.Text(), "Ulx: Ulx had been initiated before.\n");
    EXPECT_STREQ(g_tUlx.achModuleName, "");

    sOut = StdoutOf([] { UlxQuit(); });
    EXPECT_EQ(sOut.rfind("Ulx:  User quit Ulx, please wait...\n", 0), 0u) << sOut;
    EXPECT_NE(sOut.find("Ulx: Ulx quit success!\n"), std::string::npos);
    EXPECT_EQ(sOut.find("exit failed"), std::string::npos) << sOut;
    ExpectClean();
    EXPECT_EQ(g_tUlx.apszEventName[288], nullptr);

    // Starts anew after a quit.
    EXPECT_TRUE(UlxInit(FALSE, 2400, "DEROVIZUVR_DLL", 512, 1024));
    EXPECT_STREQ(g_tUlx.achModuleName, "DEROVIZUVR_DLL");
}

// The media file library's form: the console's port, no module name, the
// usual table sizes.
TEST_F(CoreTest, TwoArgumentFormStartsOnTheGivenConsolePort)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in t{};
    t.sin_family = AF_INET;
    t.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(s, reinterpret_cast<sockaddr *>(&t), sizeof(t)));
    u16 wPort = LocalPort(s);
    close(s);
    EXPECT_TRUE(UlxInit(FALSE, wPort));
    EXPECT_TRUE(IsUlxInitd());
    EXPECT_EQ(wPort, UlxTelPort());
    EXPECT_STREQ(g_tUlx.achModuleName, "");
    EXPECT_FALSE(UlxInit(FALSE, wPort)) << "already started";
    UlxQuit();
    EXPECT_FALSE(IsUlxInitd());
}

TEST_F(CoreTest, ModuleNameLimit)
{
    const std::string s257(257, 'm');
    std::string sOut = StdoutOf([&] { EXPECT_FALSE(UlxInit(FALSE, 2400, s257.c_str(), 512, 1024)); });
    EXPECT_EQ(sOut, "Ulx: ulx module name too long . The Max length is 256\n\n");
    ExpectClean();
    const std::string s256(256, 'm');
    EXPECT_TRUE(UlxInit(FALSE, 2400, s256.c_str(), 512, 1024));
    EXPECT_EQ(std::string(g_tUlx.achModuleName), s256);
}

// The tests that fill a range use one of their own (as wide as the real one,
// 20010 to 20199), so that other programs starting meanwhile are not refused.
u16 PrivateFirstPort()
{
    return static_cast<u16>(10000 + (getpid() % 45) * 200);
}
const u16 kRangeWidth = ULX_INNER_LAST_PORT - ULX_INNER_FIRST_PORT;

TEST_F(CoreTest, PairTakesTheFirstFreePortOfItsRange)
{
    EXPECT_EQ(ULX_INNER_FIRST_PORT, 20010);
    EXPECT_EQ(ULX_INNER_LAST_PORT, 20199);
    const u16 wFirst = PrivateFirstPort(), wLast = wFirst + kRangeWidth;
    UlxInnerPairSetRange(wFirst, wLast);
    for (u16 w = wFirst; w < wLast; w++) {
        Hold(w);  // a port some other program holds already is just as taken
    }
    ASSERT_TRUE(UlxInit(FALSE, 2400, nullptr, 512, 1024));
    EXPECT_EQ(LocalPort(g_tUlx.hInnerAccSock), wLast);
    ExpectPaired();
}

TEST_F(CoreTest, NoFreePortFailsAndUndoesTheStart)
{
    const u16 wFirst = PrivateFirstPort(), wLast = wFirst + kRangeWidth;
    UlxInnerPairSetRange(wFirst, wLast);
    for (u16 w = wFirst; w <= wLast; w++) {
        Hold(w);
    }
    std::string sOut = StdoutOf([] { EXPECT_FALSE(UlxInit(FALSE, 2400, nullptr, 512, 1024)); });
    EXPECT_NE(sOut.find("Ulx: create internal listen sock fail\n"), std::string::npos) << sOut;
    EXPECT_NE(sOut.find("Ulx: initial fail\n"), std::string::npos) << sOut;
    // The log, the pool and the log task of the failed start are gone again.
    ExpectClean();
    for (int s : m_tHeld) {
        close(s);
    }
    m_tHeld.clear();
    EXPECT_TRUE(UlxInit(FALSE, 2400, nullptr, 512, 1024));
}

namespace {
std::string g_sListeners;
int g_nForeign = -1;

void ProbeListeners(u16 wPort)
{
    g_sListeners = ShellOutput("ss -Hltn 'sport = :" + std::to_string(wPort) + "' | awk '{print $4}'");
}

// Another local program connects first: the pair must not take it.
void ProbeIntruder(u16 wPort)
{
    g_nForeign = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in t{};
    t.sin_family = AF_INET;
    t.sin_port = htons(wPort);
    t.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(g_nForeign, reinterpret_cast<sockaddr *>(&t), sizeof(t));
}
}  // namespace

TEST_F(CoreTest, PairListensOnLoopbackOnlyAndOnlyDuringStart)
{
    UlxInnerPairSetProbe(ProbeListeners);
    ASSERT_TRUE(UlxInit(FALSE, 2400, nullptr, 512, 1024));
    u16 wPort = LocalPort(g_tUlx.hInnerAccSock);
    // The local address column: exactly one listener, on 127.0.0.1.
    EXPECT_EQ(g_sListeners, "127.0.0.1:" + std::to_string(wPort) + "\n");
    EXPECT_EQ(ShellOutput("ss -Hltn 'sport = :" + std::to_string(wPort) + "'"), "");
}

TEST_F(CoreTest, PairRefusesAForeignPeer)
{
    UlxInnerPairSetProbe(ProbeIntruder);
    ASSERT_TRUE(UlxInit(FALSE, 2400, nullptr, 512, 1024));
    timeval tWait{5, 0};
    setsockopt(g_nForeign, SOL_SOCKET, SO_RCVTIMEO, &tWait, sizeof(tWait));
    char ch = 0;
    EXPECT_EQ(recv(g_nForeign, &ch, 1, 0), 0);  // closed on it
    close(g_nForeign);
    ExpectPaired();
}

namespace {
// An instance that takes a while to end, as one that closes a connection does.
class CSlowExitIns : public CInstance {
public:
    void InstanceEntry(CMessage *) override {}
    void InstanceExit() override { UlxOsSleep(50); }
};
typedef zTemplate<CSlowExitIns, 2> CSlowExitApp;
const u16 kSlowExitApp = 300;
}  // namespace

// Started and stopped over and over in one process, as a program does that
// logs out and in again: each stop returns only once the tasks of its
// applications have let go of them, so the next start rebuilds the same
// objects (this one, and the node manager) and the pool goes only after them.
TEST_F(CoreTest, RestartsRebuildApplicationsOnlyOnceTheirTasksHaveEnded)
{
    static CSlowExitApp s_tApp;
    for (int nRound = 0; nRound < 6; nRound++) {
        std::string sOut = StdoutOf([] {
            ASSERT_TRUE(UlxInit(FALSE, 2400, nullptr, 512, 1024));
            ASSERT_EQ(s_tApp.CreateApp("SlowExit", kSlowExitApp, 100, 16), 0);
            for (u16 wIns = 1; wIns <= 2; wIns++) {
                UlxPost(ULX_MAKEID(kSlowExitApp, wIns), 1000, "x", 1, 0, 0, 0);
            }
            UlxQuit();
        });
        EXPECT_TRUE(s_tApp.Ended()) << "round " << nRound;
        EXPECT_EQ(UlxGetApp(kSlowExitApp), nullptr) << "round " << nRound;
        EXPECT_EQ(sOut.find("not quit"), std::string::npos) << "round " << nRound << ":\n" << sOut;
        if (testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

// A creator may free its application once the task has ended, even while a
// stop is still under way: the stop does not look at the object after that.
TEST_F(CoreTest, StopLeavesAnEndedApplicationToItsCreator)
{
    ASSERT_TRUE(UlxInit(FALSE, 2400, nullptr, 512, 1024));
    CSlowExitApp *pApp = new CSlowExitApp;
    ASSERT_EQ(pApp->CreateApp("Freed", kSlowExitApp, 100, 16), 0);
    std::thread tCreator([pApp] {
        const auto tUntil = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pApp->Ended() && std::chrono::steady_clock::now() < tUntil) {
            std::this_thread::yield();
        }
        if (pApp->Ended()) {
            delete pApp;
        }
    });
    std::string sOut = StdoutOf([] { UlxQuit(); });
    tCreator.join();
    EXPECT_EQ(sOut.find("not quit"), std::string::npos) << sOut;
    EXPECT_NE(sOut.find("Ulx: Ulx quit success!\n"), std::string::npos) << sOut;
}

namespace {
std::atomic<bool> g_bRelease{false};
void *Stubborn(void *)
{
    while (!g_bRelease) {
        UlxOsSleep(5);
    }
    return nullptr;
}
}  // namespace

TEST_F(CoreTest, TaskIgnoringQuitIsReportedAndLeftAlone)
{
    ASSERT_TRUE(UlxInit(FALSE, 2400, nullptr, 512, 1024));
    u32 dwTid = 0;
    ULX_TASK_HANDLE h = UlxTaskCreate(Stubborn, 0x4000, 100, nullptr, &dwTid);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(TaskListAdd(&g_tUlx.tTaskList, h, dwTid, "StubbornTask"));
    std::string sOut = StdoutOf([] { UlxQuit(); });
    EXPECT_NE(sOut.find("Ulx: Wait task StubbornTask exit failed, terminate it.\n"), std::string::npos) << sOut;
    EXPECT_EQ(sOut.find("Wait task UlxLogTask"), std::string::npos) << sOut;
    EXPECT_FALSE(IsUlxInitd());
    g_bRelease = true;
    UlxOsSleep(20);
}
