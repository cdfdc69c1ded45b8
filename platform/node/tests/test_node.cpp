// Node connections against real TCP peers on 127.0.0.1: the server node, the
// post daemon's reassembly, connects, the node manager's echo, ping and
// compression handshake with an independent Python node, the shows and the
// test agent.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/ulxwire.h"
#include "app_fixture.h"
#include "node/ulxnodeman.h"
#include "timer/ulxtimer.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxlogtap.h"
#include "ulx/ulxnode.h"
#include "testpaths.h"

using namespace apptest;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {
const u16 kApp = 80;
std::atomic<u32> g_dwTick{0};

u32 FakeTick(void *)
{
    return g_dwTick.load();
}

u16 FreePort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in t{};
    t.sin_family = AF_INET;
    t.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr *>(&t), sizeof(t));
    socklen_t n = sizeof(t);
    getsockname(s, reinterpret_cast<sockaddr *>(&t), &n);
    close(s);
    return ntohs(t.sin_port);
}

int ConnectTo(u16 wPort)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in t{};
    t.sin_family = AF_INET;
    t.sin_port = htons(wPort);
    t.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr *>(&t), sizeof(t)) != 0) {
        close(s);
        return -1;
    }
    return s;
}

std::string Wire(u32 dwDstId, u16 wEvent, const std::string &sBody, u16 wLenField)
{
    CMessage t{};
    t.dstid = dwDstId;
    t.srcid = ULX_MAKEID(9, 9);
    t.event = wEvent;
    t.length = wLenField;
    u8 abyHead[ULX_WIRE_HEAD_LEN];
    WireHeadEncode(&t, abyHead);
    return std::string(reinterpret_cast<char *>(abyHead), sizeof(abyHead)) + sBody;
}

std::string Wire(u32 dwDstId, u16 wEvent, const std::string &sBody)
{
    return Wire(dwDstId, wEvent, sBody, static_cast<u16>(sBody.size()));
}

// What f printed on standard output and on the log's screen.
std::string Shown(const std::function<void()> &f)
{
    CUlxScreenTap tTap;
    CaptureStdout();
    f();
    std::string s = GetCapturedStdout();
    return s + tTap.Text();
}

bool WaitFor(const std::function<bool()> &f, int nMs = 3000)
{
    for (int i = 0; i < nMs / 5; i++) {
        if (f()) {
            return true;
        }
        UlxOsSleep(5);
    }
    return f();
}

u32 UsedNodeCount()
{
    u32 n = 0;
    for (u32 i = 1; i <= g_tNodePool.dwMaxNode; i++) {
        n += NodeInUse(i) ? 1 : 0;
    }
    return n;
}

// A field of a node record, read under the table lock as the pool's own code does.
u32 NodeField(u32 dwNode, u32 TUlxNode::*pField)
{
    UlxSemTakeByTime(g_tNodePool.hSem);
    u32 dw = g_tNodePool.patNode[dwNode].*pField;
    UlxSemGive(g_tNodePool.hSem);
    return dw;
}

// A disconnect count of the pool, read under the table lock that its writers hold.
u32 PoolCount(u16 TUlxNodePool::*pCount)
{
    UlxSemTakeByTime(g_tNodePool.hSem);
    u32 dw = g_tNodePool.*pCount;
    UlxSemGive(g_tNodePool.hSem);
    return dw;
}

// The node manager has taken its power-on: its second's timer is queued. The
// timer queue's lock orders this after the manager's work; its state field
// has no lock to read it by.
bool NodeManOn()
{
    u32 dwLevel = 0, dwSlot = 0;
    return TimerFindQueued(ULX_NODEMAN_APP, 1, 1, &dwLevel, &dwSlot) != FALSE;
}

u32 FirstUsedNode()
{
    for (u32 i = 1; i <= g_tNodePool.dwMaxNode; i++) {
        if (NodeInUse(i)) {
            return i;
        }
    }
    return 0;
}

class NodeTest : public CUlxFixture {
protected:
    void SetUp() override
    {
        CUlxFixture::SetUp();
        g_dwTick = UlxOsTick32();
        UlxOsSetTickSource(FakeTick, nullptr);
        ASSERT_EQ(TimerModuleStart(FALSE), 0);
        ASSERT_TRUE(NodeDaemonStart());
        m_pApp = NewApp<CTestApp3>("nodeapp", kApp);
        ASSERT_NE(m_pApp, nullptr);
    }
    void TearDown() override
    {
        Rec().Open();
        NodeDaemonStop();
        for (u32 i = 1; i <= g_tNodePool.dwMaxNode; i++) {
            NodeDelete(i, ULX_NODE_DISC_APP);
        }
        if (UlxGetApp(ULX_NODEMAN_APP) == &NodeManApp()) {
            StopApp(NodeManApp());
        }
        CUlxFixture::TearDown();
        UlxTimerQuit();
        TimerModuleShutdown();
        UlxOsSetTickSource(nullptr, nullptr);
    }
    // One second for the node manager: its timer fires, it handles it and sets the timer again.
    void Second()
    {
        CNodeManInstance &tIns = NodeManApp().m_atInst[0];
        u32 dwBefore = tIns.m_dwReportCount;
        u32 dwReports = tIns.m_dwReports;
        // On a tick boundary: the timer, set at the previous second, is due exactly.
        g_dwTick += 1000;
        while (TickCount64() % 100 != 0) {
            g_dwTick++;
        }
        TimerTaskPass();
        u32 dwLevel = 0, dwSlot = 0;
        auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < tEnd) {
            bool bHandled = tIns.m_dwReportCount != dwBefore || tIns.m_dwReports != dwReports;
            if (bHandled && TimerFindQueued(ULX_NODEMAN_APP, 1, 1, &dwLevel, &dwSlot)) {
                return;
            }
            std::this_thread::yield();
        }
        ADD_FAILURE() << "the node manager did not take its second";
    }
    CTestApp3 *m_pApp = nullptr;
};
}  // namespace

TEST_F(NodeTest, ServerNodeOnlyOnceAndConnectToClosedPortFails)
{
    u16 wPort = FreePort();
    u32 dwSock = UlxCreateTcpNode(wPort);
    ASSERT_NE(dwSock, ULX_NODE_INVALID_SOCK);
    std::string s = Shown([] {
        EXPECT_EQ(UlxCreateTcpNode(FreePort()), ULX_NODE_INVALID_SOCK);
        EXPECT_EQ(UlxConnectTcpNode(htonl(INADDR_LOOPBACK), FreePort()), 0u);
    });
    EXPECT_NE(s.find("Ulx: UlxCreateTcpNode() failed: create server node twice NOT allowed.\n"), std::string::npos);
    EXPECT_NE(s.find("\nUlx: UlxConnectTcpNode() Socket Error 10061 !\n"), std::string::npos);
    EXPECT_EQ(UsedNodeCount(), 0u);
}

TEST_F(NodeTest, NodeNumbersGoRoundRobin)
{
    // A plain listener: the connection completes in its backlog.
    int nListen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in t{};
    t.sin_family = AF_INET;
    t.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(nListen, reinterpret_cast<sockaddr *>(&t), sizeof(t)), 0);
    ASSERT_EQ(listen(nListen, 4), 0);
    socklen_t n = sizeof(t);
    getsockname(nListen, reinterpret_cast<sockaddr *>(&t), &n);
    u16 wPort = ntohs(t.sin_port);
    EXPECT_EQ(UlxConnectTcpNode(htonl(INADDR_LOOPBACK), wPort), 1u);
    EXPECT_TRUE(UlxDisconnectTcpNode(1));
    EXPECT_FALSE(UlxDisconnectTcpNode(1));
    EXPECT_EQ(UlxConnectTcpNode(htonl(INADDR_LOOPBACK), wPort), 2u);
    EXPECT_EQ(PoolCount(&TUlxNodePool::wDiscApp), 1u);
    close(nListen);
}

TEST_F(NodeTest, StreamIsAssembledWhateverTheSegments)
{
    u16 wPort = FreePort();
    ASSERT_NE(UlxCreateTcpNode(wPort), ULX_NODE_INVALID_SOCK);
    int s = ConnectTo(wPort);
    ASSERT_GE(s, 0);
    ASSERT_TRUE(WaitFor([] { return UsedNodeCount() == 1; }));
    u32 dwNode = FirstUsedNode();
    // A header without content is delivered at once.
    std::string sEmpty = Wire(ULX_MAKEID(kApp, 1), 500, "");
    ASSERT_EQ(send(s, sEmpty.data(), sEmpty.size(), 0), static_cast<ssize_t>(sEmpty.size()));
    ASSERT_TRUE(Rec().WaitCount(1));
    EXPECT_EQ(Rec().All()[0].wEvent, 500);
    EXPECT_EQ(Rec().All()[0].dwSrcNode, dwNode);
    EXPECT_EQ(Rec().All()[0].dwSrcId, ULX_MAKEID(9, 9));
    // A message in many small pieces.
    std::string sBody;
    for (int i = 0; i < 1000; i++) {
        sBody += static_cast<char>('a' + i % 26);
    }
    std::string sMsg = Wire(ULX_MAKEID(kApp, 2), 501, sBody);
    for (size_t nOff = 0; nOff < sMsg.size(); nOff += 23) {
        size_t nLen = std::min<size_t>(23, sMsg.size() - nOff);
        ASSERT_EQ(send(s, sMsg.data() + nOff, nLen, 0), static_cast<ssize_t>(nLen));
        UlxOsSleep(nOff % 230 == 0 ? 2 : 0);
    }
    ASSERT_TRUE(Rec().WaitCount(2));
    EXPECT_EQ(Rec().All()[1].sContent, sBody);
    // An oversized length is read past: the message behind it still arrives, the node stays.
    std::string sBad = Wire(ULX_MAKEID(kApp, 1), 502, std::string(60000, 'x'), 60000);
    std::string sGood = Wire(ULX_MAKEID(kApp, 3), 503, "after");
    std::string sBoth = sBad + sGood;
    std::string sOut = Shown([&] {
        ASSERT_EQ(send(s, sBoth.data(), sBoth.size(), 0), static_cast<ssize_t>(sBoth.size()));
        ASSERT_TRUE(Rec().WaitCount(3));
    });
    EXPECT_NE(sOut.find("Ulx: NodeMsgRcv() encountered length error, message from node"), std::string::npos);
    std::vector<TRecv> v = Rec().All();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[2].wEvent, 503);
    EXPECT_EQ(v[2].sContent, "after");
    EXPECT_TRUE(NodeInUse(dwNode));
    // The peer closes: the node goes with reason 3. (The counters run on
    // across tests, and the previous test's node may have gone this way.)
    const u32 dwDiscRecv0 = PoolCount(&TUlxNodePool::wDiscRecv);
    close(s);
    ASSERT_TRUE(WaitFor([] { return UsedNodeCount() == 0; }));
    EXPECT_EQ(PoolCount(&TUlxNodePool::wDiscRecv), dwDiscRecv0 + 1u);
}

// The figures the shows read come while messages arrive: the node's receive count is kept under the
// table lock, the slowest receive and send as atomic maxima (a thread sanitizer run sees no race).
TEST_F(NodeTest, FiguresAreReadWhileMessagesArrive)
{
    u16 wPort = FreePort();
    ASSERT_NE(UlxCreateTcpNode(wPort), ULX_NODE_INVALID_SOCK);
    int s = ConnectTo(wPort);
    ASSERT_GE(s, 0);
    ASSERT_TRUE(WaitFor([] { return UsedNodeCount() == 1; }));
    const u32 dwNode = FirstUsedNode();
    std::atomic<bool> bStop{false};
    std::thread tReader([&] {
        CUlxScreenTap tTap;  // the shows' lines are not wanted here
        while (!bStop) {
            NodeField(dwNode, &TUlxNode::msgRecv);
            UlxNodeShow();
        }
    });
    const int nMessages = 200;
    for (int i = 0; i < nMessages; i++) {
        std::string sMsg = Wire(ULX_MAKEID(kApp, 1), 600, "figures");
        ASSERT_EQ(send(s, sMsg.data(), sMsg.size(), 0), static_cast<ssize_t>(sMsg.size()));
    }
    EXPECT_TRUE(WaitFor([&] { return NodeField(dwNode, &TUlxNode::msgRecv) == static_cast<u32>(nMessages); }));
    bStop = true;
    tReader.join();
    close(s);
    ASSERT_TRUE(WaitFor([] { return UsedNodeCount() == 0; }));
}

// A node deleted while its peer is half-way through a message: the half received goes, and the number
// taken again by the next connection starts clean; its messages arrive whole (run under the thread
// sanitizer, the deletes meet the post daemon at every point of a message).
TEST_F(NodeTest, NodeDeletedMidMessageLeavesItsNumberClean)
{
    u16 wPort = FreePort();
    ASSERT_NE(UlxCreateTcpNode(wPort), ULX_NODE_INVALID_SOCK);
    const std::string sMsg = Wire(ULX_MAKEID(kApp, 1), 601, std::string(200, 'h'));
    for (int i = 0; i < 40; i++) {
        int s = ConnectTo(wPort);
        ASSERT_GE(s, 0);
        ASSERT_TRUE(WaitFor([] { return UsedNodeCount() == 1; })) << i;
        const size_t nPart = 1 + static_cast<size_t>(i * 37) % (sMsg.size() - 1);
        ASSERT_EQ(send(s, sMsg.data(), nPart, 0), static_cast<ssize_t>(nPart));
        UlxOsSleep(static_cast<u32>(i % 3));
        NodeDelete(FirstUsedNode(), ULX_NODE_DISC_APP);
        close(s);
    }
    const size_t nBefore = Rec().All().size();
    int s = ConnectTo(wPort);
    ASSERT_GE(s, 0);
    ASSERT_TRUE(WaitFor([] { return UsedNodeCount() == 1; }));
    ASSERT_EQ(send(s, sMsg.data(), sMsg.size(), 0), static_cast<ssize_t>(sMsg.size()));
    ASSERT_TRUE(Rec().WaitCount(nBefore + 1));
    EXPECT_EQ(Rec().All().back().sContent, std::string(200, 'h'));
    close(s);
    ASSERT_TRUE(WaitFor([] { return UsedNodeCount() == 0; }));
}

TEST_F(NodeTest, DisconnectReceiverOnUnusedNodeIsToldAtOnce)
{
    EXPECT_EQ(UlxNodeDiscCBReg(0, kApp, 1), 8u);
    EXPECT_EQ(UlxNodeDiscCBReg(17, kApp, 1), 8u);
    EXPECT_EQ(UlxNodeDiscCBReg(5, 513, 1), 8u);
    EXPECT_EQ(UlxNodeDiscCBReg(5, kApp, 2), 7u);
    ASSERT_TRUE(Rec().WaitCount(1));
    TRecv t = Rec().All()[0];
    EXPECT_EQ(t.wEvent, ULX_DISCONNECT);
    EXPECT_EQ(t.wIns, 2);
    u32 dwNode = 0;
    ASSERT_EQ(t.sContent.size(), sizeof(dwNode));
    memcpy(&dwNode, t.sContent.data(), sizeof(dwNode));
    EXPECT_EQ(dwNode, 5u);
}

TEST_F(NodeTest, PythonNodeHandshakesPingsAndIsDroppedWhenItStopsAnsweringEchoes)
{
    ASSERT_TRUE(NodeManStart());
    ASSERT_TRUE(WaitFor(NodeManOn));
    u16 wPort = FreePort();
    ASSERT_NE(UlxCreateTcpNode(wPort), ULX_NODE_INVALID_SOCK);
    char achCmd[512];
    snprintf(achCmd, sizeof(achCmd), "/usr/bin/python3 %s %u %08x", SourcePath("platform/node/tests/node_peer.py").c_str(), wPort, ULX_MAKEID(kApp, 1));
    std::mutex tLock;
    std::vector<std::string> vLines;
    FILE *pPeer = popen(achCmd, "r");
    ASSERT_NE(pPeer, nullptr);
    std::thread tReader([&] {
        char achLine[512];
        while (fgets(achLine, sizeof(achLine), pPeer) != nullptr) {
            std::lock_guard<std::mutex> g(tLock);
            vLines.emplace_back(achLine);
        }
    });
    // However the test ends: close the peer's connection, then collect it.
    struct CPeerEnd {
        std::thread &t;
        FILE *p;
        ~CPeerEnd()
        {
            for (u32 i = 1; i <= g_tNodePool.dwMaxNode; i++) {
                NodeDelete(i, ULX_NODE_DISC_APP);
            }
            if (t.joinable()) {
                t.join();
            }
            pclose(p);
        }
    } tEnd{tReader, pPeer};
    auto Seen = [&](const std::string &s) {
        std::lock_guard<std::mutex> g(tLock);
        for (const std::string &l : vLines) {
            if (l.find(s) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(WaitFor([] { return UsedNodeCount() == 1; }));
    u32 dwNode = FirstUsedNode();
    // Handshake: our flag set, one 546 back, the ping answered, and the peer's compressed message inflated.
    ASSERT_TRUE(WaitFor([&] { return NodeCompressOn(dwNode) && Seen("got event=290"); }));
    ASSERT_TRUE(Rec().WaitCount(1));
    EXPECT_EQ(Rec().All()[0].wEvent, 400);
    EXPECT_EQ(Rec().All()[0].sContent, std::string(1000, 'P'));
    // Messages to the peer now travel compressed.
    std::string sBig(1000, 'C');
    ASSERT_EQ(UlxPost(ULX_MAKEID(ULX_NODEMAN_APP, 1), 401, sBig.data(), 1000, dwNode, ULX_MAKEID(kApp, 1), 0), 0);
    ASSERT_TRUE(WaitFor([&] { return Seen("got compressed event=401 len=1000 inflated=1000 first=43"); }));
    ASSERT_EQ(UlxNodeDiscCBReg(dwNode, kApp, 2), 0u);
    // Echoes every 10 s; the peer answers the first only and is deleted after three misses.
    Rec().Reset();
    auto EchoLines = [&]() {
        std::lock_guard<std::mutex> g(tLock);
        size_t n = 0;
        for (const std::string &l : vLines) {
            n += l.find(" echo") != std::string::npos ? 1 : 0;
        }
        return n;
    };
    // Each echo goes through the dispatch task and the peer before the next second counts.
    for (int i = 0; i < 60 && NodeInUse(dwNode); i++) {
        u32 dwSent = NodeField(dwNode, &TUlxNode::msgSend);
        size_t nEchoes = EchoLines();
        Second();
        if (NodeField(dwNode, &TUlxNode::msgSend) != dwSent && NodeInUse(dwNode)) {
            ASSERT_TRUE(WaitFor([&] { return EchoLines() > nEchoes; }));
            if (nEchoes == 0) {
                ASSERT_TRUE(WaitFor([&] { return NodeField(dwNode, &TUlxNode::dwEchoAnswered) != 0; }));
            }
        }
    }
    EXPECT_FALSE(NodeInUse(dwNode));
    EXPECT_EQ(PoolCount(&TUlxNodePool::ConnEcho), 1u);
    ASSERT_TRUE(Rec().WaitCount(1));
    TRecv t = Rec().All()[0];
    EXPECT_EQ(t.wEvent, ULX_DISCONNECT);
    EXPECT_EQ(t.wIns, 2);
    u32 dwGone = 0;
    memcpy(&dwGone, t.sContent.data(), sizeof(dwGone));
    EXPECT_EQ(dwGone, dwNode);
    tReader.join();
    std::string sAll;
    for (const std::string &l : vLines) {
        sAll += l;
    }
    EXPECT_NE(sAll.find("answered echo"), std::string::npos) << sAll;
    EXPECT_NE(sAll.find("ignored echo"), std::string::npos) << sAll;
    EXPECT_NE(sAll.find("closed"), std::string::npos) << sAll;
    // Exactly one 546 came back: the second announcement changed nothing.
    size_t nAnnounce = 0;
    for (const std::string &l : vLines) {
        nAnnounce += l.find("got event=546") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(nAnnounce, 1u) << sAll;
}

TEST_F(NodeTest, LocalCompressionAnnouncementIsIgnoredAndReportComesAfter3601Seconds)
{
    ASSERT_TRUE(NodeManStart());
    ASSERT_TRUE(WaitFor(NodeManOn));
    ASSERT_EQ(UlxPost(ULX_MAKEID(ULX_NODEMAN_APP, 1), ULX_COMPRESS_SUPPORT, nullptr, 0, 0, 0, 0), 0);
    for (int i = 0; i < 3600; i++) {
        Second();
    }
    EXPECT_EQ(NodeManApp().m_atInst[0].m_dwReports.load(), 0u);
    std::string s = Shown([this] { Second(); });
    EXPECT_EQ(NodeManApp().m_atInst[0].m_dwReports.load(), 1u);
    EXPECT_NE(s.find("Ulx: current time and date:\t\t"), std::string::npos);
    EXPECT_NE(s.find("Ulx version: ULX.MSG_COMPRESS.64Bit.20160308  compile time: "), std::string::npos);
    EXPECT_NE(s.find("\n*********************************************************************\n"), std::string::npos);
}

TEST_F(NodeTest, ApplicationShows)
{
    CTestApp3 *pLast = NewApp<CTestApp3>(nullptr, 512);
    ASSERT_NE(pLast, nullptr);
    ASSERT_EQ(UlxPost(ULX_MAKEID(kApp, 2), kEvBusy, nullptr, 0, 0, 0, 0), 0);
    ASSERT_TRUE(Rec().WaitCount(1));
    EXPECT_EQ(Shown([] {
                  UlxInstShow(0);
                  UlxInstShow(513);
              }),
              "");
    EXPECT_EQ(Shown([] {
                  UlxInstShow(kApp);
                  UlxInstShow(300);
              }),
              "application: nodeapp\nInstance num in this application is : 3\n"
              "App is: 80, instance: 2, instance state: 1\n"
              "this application is not exist!\n");
    std::string s = Shown([] { UlxInstShowAll(); });
    EXPECT_EQ(s.find("\nprint instance info:\n----------------------------------------\n"), 0u);
    EXPECT_NE(s.find("the app id is :  512\napplication: \nInstance num in this application is : 3\n\n\n"),
              std::string::npos);
    s = Shown([] { UlxAppShow(); });
    EXPECT_NE(s.find("app 80 : \"nodeapp\"\n\tmaxWaiting = 100\n\tmsgInCome = 1\n\tmsgProcessed = 1\n"),
              std::string::npos);
    EXPECT_NE(s.find("app 512 :\n\tmaxWaiting = 100\n"), std::string::npos);
    EXPECT_NE(s.find("\tscrnLogLevel = 0x0\n\tscrnTraceFlag = 0x0\n\n"), std::string::npos);
}

TEST_F(NodeTest, NodeShowListsNodesAndDisconnects)
{
    u16 wPort = FreePort();
    ASSERT_NE(UlxCreateTcpNode(wPort), ULX_NODE_INVALID_SOCK);
    int s = ConnectTo(wPort);
    ASSERT_TRUE(WaitFor([] { return UsedNodeCount() == 1; }));
    u32 dwNode = FirstUsedNode();
    UlxNodeDiscCBReg(dwNode, kApp, 3);
    std::string sOut = Shown([] { UlxNodeShow(); });
    EXPECT_EQ(sOut.find("print CNodePool info:\n"), 0u);
    EXPECT_NE(sOut.find("current max node num = 16\ncurrent max fdset size = 64\n"), std::string::npos);
    EXPECT_NE(sOut.find("node server listen Port = " + std::to_string(wPort) + "\n"), std::string::npos);
    EXPECT_NE(sOut.find("msg compression=FALSE,localAddr(127.0.0.1@" + std::to_string(wPort) + "),peerAddr(127.0.0.1@"),
              std::string::npos);
    EXPECT_NE(sOut.find("\tmsgSend=0,msgRecv=0,discCBNum=1,discTime=10,discHBs=3\n"), std::string::npos);
    EXPECT_NE(sOut.find("Disconnect inform apps: 80,3 \n"), std::string::npos);
    EXPECT_NE(sOut.find("Total node num listed is 1\nTotal node disconnect times is 0\n"), std::string::npos);
    close(s);
}

TEST_F(NodeTest, AgentAnswersStartWithItsIdAndAlias)
{
    // The agent serves on the copy's server node; only without one does it open its own at 20000, which
    // two runs of these tests at once would both ask for. The platform is up first, as the agent would
    // bring it up, so the server node made here is the one it finds.
    ASSERT_TRUE(IsUlxInitd() || UlxInit(FALSE, 0, nullptr, 512, 1024));
    const u16 wServer = FreePort();
    ASSERT_NE(UlxCreateTcpNode(wServer), ULX_NODE_INVALID_SOCK);
    u16 wPort = UlxAgentStart();
    EXPECT_EQ(wPort, wServer);
    ASSERT_NE(UlxGetApp(120), nullptr);
    ASSERT_NE(UlxGetApp(121), nullptr);
    EXPECT_STREQ(UlxGetApp(121)->Name(), "UlxTestClient");
    const u8 abyKind[4] = {0, 0, 0, 8};
    ASSERT_EQ(UlxSendByAlias("svrInst3", 9, 120, 0, 16, abyKind, 4, 0, 0), static_cast<int>(ULX_SEND_ACK_CONTENT));
    u8 abyAck[28] = {0};
    ASSERT_EQ(UlxGetSendAck(abyAck, sizeof(abyAck)), 28u);
    EXPECT_EQ(abyAck[0], 0);
    EXPECT_EQ(abyAck[1], 120);
    EXPECT_EQ(abyAck[3], 3);
    EXPECT_EQ(abyAck[4], 9);
    EXPECT_STREQ(reinterpret_cast<char *>(abyAck + 5), "svrInst3");
    EXPECT_EQ(UlxGetApp(120)->GetInstance(3)->CurState(), 1u);
    // Results of the message test: 44 bytes, all zero so far.
    const u8 abyResults[4] = {0, 0, 0, 8};
    ASSERT_EQ(UlxSendByAlias("svrInst3", 9, 120, 0, 19, abyResults, 4, 0, 0),
              static_cast<int>(ULX_SEND_ACK_CONTENT));
    EXPECT_EQ(UlxGetSendAck(nullptr, 0), 44u);
    for (u16 w : {120, 121}) {
        StopApp(*UlxGetApp(w));
    }
}

// A send holds the socket outside the table lock: a delete meanwhile must not
// free its number for reuse, only shut it down.
TEST_F(NodeTest, SocketHeldBySendStaysOpenUntilReleasedThoughNodeIsDeleted)
{
    int an[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, an), 0);
    u32 dwNode = 0;
    ASSERT_TRUE(NodeRegister(htonl(INADDR_LOOPBACK), an[0], 0, 3, &dwNode));
    ULX_SOCKET s = ULX_INVALID_SOCKET;
    ASSERT_TRUE(NodeSockHold(dwNode, &s));
    EXPECT_EQ(s, an[0]);
    EXPECT_TRUE(NodeDelete(dwNode, ULX_NODE_DISC_SEND));
    EXPECT_FALSE(NodeInUse(dwNode));
    EXPECT_NE(fcntl(an[0], F_GETFD), -1);
    char c = 0;
    EXPECT_EQ(recv(an[1], &c, 1, 0), 0);  // the peer sees the end at once
    NodeSockRelease(dwNode);
    EXPECT_EQ(fcntl(an[0], F_GETFD), -1);
    close(an[1]);
    // Without a hold the delete closes at once.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, an), 0);
    ASSERT_TRUE(NodeRegister(htonl(INADDR_LOOPBACK), an[0], 0, 3, &dwNode));
    EXPECT_TRUE(NodeDelete(dwNode, ULX_NODE_DISC_SEND));
    EXPECT_EQ(fcntl(an[0], F_GETFD), -1);
    close(an[1]);
}
