// Sockets on loopback and the listen-port registry.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "appsocket.h"
#include "apptesthelp.h"

namespace {
// Checks the socket calls with real sockets on the loopback addresses, and the process-wide
// registry of listening ports. The helpers build addresses, find out which port the system chose
// and hold a listener open for a test. Byte order needs care: the socket calls and the names
// ending in PortNet use network order, while the registry entries use host order, so tests convert
// between the two. A Python script serves as an independent sender for the datagram test.
TAppNetAddr Addr(const char *sz)
{
    TAppNetAddr t{};
    EXPECT_EQ(AppConvertStrtoNet(sz, &t), 0u) << sz;
    return t;
}

uint16_t BoundPortNet(int hSocket)
{
    // Large enough for both families; the family that getsockname stores decides which member
    // holds the port.
    sockaddr_storage t;
    socklen_t nLen = sizeof(t);
    getsockname(hSocket, reinterpret_cast<sockaddr *>(&t), &nLen);
    return t.ss_family == AF_INET ? reinterpret_cast<sockaddr_in *>(&t)->sin_port
                                  : reinterpret_cast<sockaddr_in6 *>(&t)->sin6_port;
}

// A loopback TCP port on which nothing listens.
uint16_t ClosedPortNet()
{
    int h = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port makes the system choose a free one. After the close nothing listens on it,
    // so a connect is refused and a test bind succeeds.
    sockaddr_in t{};
    t.sin_family = AF_INET;
    t.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(h, reinterpret_cast<sockaddr *>(&t), sizeof(t));
    uint16_t w = BoundPortNet(h);
    close(h);
    return w;
}

// A TCP listener on 127.0.0.1, closed with the object.
struct TListener {
    int h;
    uint16_t wPortNet;
    TListener()
    {
        h = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in t{};
        t.sin_family = AF_INET;
        t.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(h, reinterpret_cast<sockaddr *>(&t), sizeof(t));
        // No accept is ever called: the system completes connections itself as long as the backlog
        // of 4 has room.
        listen(h, 4);
        wPortNet = BoundPortNet(h);
    }
    ~TListener() { close(h); }
};

TAppListenPortInfo Info(int32_t eType, int32_t bShare, uint16_t wPortHost, int32_t eTrans = APP_SOCK_TCP)
{
    TAppListenPortInfo t{};
    t.eServerType = eType;
    t.bShare = bShare;
    t.tIpAddr = Addr("127.0.0.1");
    t.wPort = wPortHost;
    t.eTransSockType = eTrans;
    return t;
}
}  // namespace

TEST(AppSocket, CompareAndRange)
{
    TAppNetAddr a2 = Addr("10.0.0.2"), a10 = Addr("10.0.0.10"), a6 = Addr("::1");
    EXPECT_EQ(AppSocketIPCmp(&a2, &a10), -1);
    EXPECT_EQ(AppSocketIPCmp(&a10, &a2), 1);
    EXPECT_EQ(AppSocketIPCmp(&a2, &a2), 0);
    {
        CAppLogCapture tLog;
        // 1 also stands for a comparison that could not be made, so it does not prove that the
        // first address is greater. An IPv6 address does not even equal itself here.
        EXPECT_EQ(AppSocketIPCmp(&a2, &a6), 1);
        EXPECT_EQ(AppSocketIPCmp(&a6, &a6), 1);
        EXPECT_EQ(AppSocketIPCmp(nullptr, &a6), 1);
        std::string s = tLog.Text();
        EXPECT_NE(s.find("[AB ERR] AppSocketIPCmp: eIpVersion not equal, 0, 1\n"), std::string::npos) << s;
        EXPECT_NE(s.find("[AB ERR] AppSocketIPCmp: unknown eIpVersion 1\n"), std::string::npos) << s;
        EXPECT_NE(s.find("[AB ERR] AppSocketIPCmp: invalid ptA "), std::string::npos) << s;
    }
    struct Case {
        const char *sz;
        int32_t bIn;
    } at[] = {{"10.0.0.2", 1}, {"10.0.0.10", 1}, {"10.0.0.5", 1}, {"10.0.0.1", 0}, {"10.0.0.11", 0}, {"9.255.255.255", 0}};
    for (const Case &c : at) {
        TAppNetAddr t = Addr(c.sz);
        int32_t bIn = 7;
        EXPECT_EQ(AppSocketIsIPInRange(&t, &a2, &a10, &bIn), 0u) << c.sz;
        EXPECT_EQ(bIn, c.bIn) << c.sz;
    }
    int32_t bIn = 0;
    CAppLogCapture tLog;
    // Three IPv6 addresses get their own code 211, while mixed versions count as an invalid
    // argument, 103.
    EXPECT_EQ(AppSocketIsIPInRange(&a6, &a6, &a6, &bIn), 211u);
    EXPECT_EQ(AppSocketIsIPInRange(&a2, &a6, &a10, &bIn), 103u);
    EXPECT_EQ(AppSocketIsIPInRange(&a2, &a2, &a10, nullptr), 103u);
    std::string s = tLog.Text();
    EXPECT_NE(s.find("[AB ERR] AppSocketIsIPInRange: not handle ipv6 now\n"), std::string::npos) << s;
    EXPECT_NE(s.find("[AB ERR] AppSocketIsIPInRange: ip version not match, 0, 1, 0\n"), std::string::npos) << s;
}

TEST(AppSocket, CreateAndBindRefusals)
{
    EXPECT_EQ(AppSocketCreate(nullptr, 2, APP_IP_V4), nullptr);
    {
        CAppLogCapture tLog;
        EXPECT_EQ(AppSocketCreate(nullptr, APP_SOCK_UDP, 3), nullptr);
        EXPECT_NE(tLog.Text().find("[AB ERR] AppSocketCreate: Invalid Socket version 3\n"), std::string::npos);
    }
    TAppSocket *pt = AppSocketCreate(nullptr, APP_SOCK_UDP, APP_IP_V4);
    ASSERT_NE(pt, nullptr);
    EXPECT_GE(pt->hSocket, 0);
    EXPECT_EQ(pt->wPort, 0);
    TAppNetAddr t6 = Addr("::1"), t4 = Addr("127.0.0.1");
    EXPECT_EQ(AppSocketBind(pt, nullptr, 0, 1), 103u);
    // An address of the other IP version gives 101, not the 103 for a missing address, and the
    // socket can still be bound afterwards.
    EXPECT_EQ(AppSocketBind(pt, &t6, 0, 1), 101u);
    // Port 0 lets the system choose, so the test cannot collide with a port in use.
    EXPECT_EQ(AppSocketBind(pt, &t4, 0, 1), 0u);
    {
        CAppLogCapture tLog;
        EXPECT_EQ(AppSocketBind(pt, &t4, 0, 1), 101u);  // already bound
        EXPECT_NE(tLog.Text().find("[AB ERR] AppSocketBind: bind nError -1("), std::string::npos);
    }
    AppSocketDestroy(pt);
    AppSocketDestroy(nullptr);
    EXPECT_EQ(AppSocketStartUp(), 0);
    EXPECT_EQ(AppSocketClearUp(), 0);
}

// Each call is refused for its arguments, so the test needs no multicast route: no group, a TCP
// socket, no socket, an unknown IP version, and an interface address of another version than the
// group.
TEST(AppSocket, MulticastJoinRefusals)
{
    TAppSocket *ptUdp = AppSocketCreate(nullptr, APP_SOCK_UDP, APP_IP_V4);
    TAppSocket *ptTcp = AppSocketCreate(nullptr, APP_SOCK_TCP, APP_IP_V4);
    TAppNetAddr tGroup = Addr("239.1.2.3"), tIf6 = Addr("::1"), tBad = tGroup;
    tBad.dwIpType = 2;
    EXPECT_EQ(AppSocketUDPJoinMulticastGroup(ptUdp, nullptr, nullptr, nullptr, 1), 103u);
    EXPECT_EQ(AppSocketUDPJoinMulticastGroup(ptTcp, &tGroup, nullptr, nullptr, 1), 103u);
    EXPECT_EQ(AppSocketUDPJoinMulticastGroup(nullptr, &tGroup, nullptr, nullptr, 1), 103u);
    EXPECT_EQ(AppSocketUDPJoinMulticastGroup(ptUdp, &tBad, nullptr, nullptr, 1), 103u);
    EXPECT_EQ(AppSocketUDPJoinMulticastGroup(ptUdp, &tGroup, &tIf6, nullptr, 1), 103u);
    AppSocketDestroy(ptUdp);
    AppSocketDestroy(ptTcp);
}

TEST(AppSocket, DatagramReportsTheAddressItWasSentTo)
{
    TAppSocket *ptRecv = AppSocketCreate(nullptr, APP_SOCK_UDP, APP_IP_V4);
    TAppNetAddr tBindAddr = Addr("127.0.0.2");
    ASSERT_EQ(AppSocketBind(ptRecv, &tBindAddr, 0, 1), 0u);
    uint16_t wPortNet = BoundPortNet(ptRecv->hSocket);
    ptRecv->wPort = wPortNet;  // what a bind to a chosen port would have stored

    // The script prints the port it sent from. The receiving socket is bound already, so the
    // datagram waits in its buffer until the receive call below.
    std::string strSrcPort = PyRun("import socket\ns = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                                   "s.bind(('127.0.0.1', 0))\ns.sendto(b'hello', ('127.0.0.2', " +
                                   std::to_string(ntohs(wPortNet)) + "))\nprint(s.getsockname()[1])\n");
    uint8_t aby[64];
    // Room on entry, number of bytes received after success.
    uint32_t dwLen = sizeof(aby);
    TAppNetAddr tDst, tSrc;
    // Filled with a pattern, so any field that the call does not set would spoil the conversion to
    // text below.
    memset(&tDst, 0xEE, sizeof(tDst));
    uint16_t wDstPort = 0, wSrcPort = 0;
    ASSERT_EQ(AppSocketUDPRecv(ptRecv, aby, &dwLen, 2000, &tDst, &wDstPort, &tSrc, &wSrcPort), 5);
    EXPECT_EQ(dwLen, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(aby), 5), "hello");
    char ach[48];
    ASSERT_EQ(AppConvertNettoStr(&tDst, ach, sizeof(ach)), 0u);
    EXPECT_STREQ(ach, "127.0.0.2");
    EXPECT_EQ(wDstPort, wPortNet);
    ASSERT_EQ(AppConvertNettoStr(&tSrc, ach, sizeof(ach)), 0u);
    EXPECT_STREQ(ach, "127.0.0.1");
    // The call reports the port in network order, while Python printed it in host order.
    EXPECT_EQ(ntohs(wSrcPort), static_cast<uint16_t>(std::stoi(strSrcPort)));

    // Our own send reaches it as well; a quiet socket times out and leaves the length alone.
    TAppSocket *ptSend = AppSocketCreate(nullptr, APP_SOCK_UDP, APP_IP_V4);
    const uint8_t abyData[] = {1, 2, 3};
    EXPECT_EQ(AppSocketUDPSend(ptSend, abyData, sizeof(abyData), 1000, &tBindAddr, wPortNet), 3);
    dwLen = sizeof(aby);
    // Callers that do not need the addresses or ports may pass null for them.
    EXPECT_EQ(AppSocketUDPRecv(ptRecv, aby, &dwLen, 2000, nullptr, nullptr, nullptr, nullptr), 3);
    dwLen = 17;
    // -2 means that the time ran out, and -1 means an error, such as the missing buffer in the
    // call after it.
    EXPECT_EQ(AppSocketUDPRecv(ptRecv, aby, &dwLen, 1, &tDst, nullptr, nullptr, nullptr), -2);
    EXPECT_EQ(dwLen, 17u);
    EXPECT_EQ(AppSocketUDPRecv(ptRecv, nullptr, &dwLen, 1, nullptr, nullptr, nullptr, nullptr), -1);
    {
        CAppLogCapture tLog;
        // Sending 0 bytes counts as a failure, although UDP itself allows empty datagrams.
        EXPECT_EQ(AppSocketUDPSend(ptSend, abyData, 0, 0, &tBindAddr, wPortNet), -1);  // nothing sent
        EXPECT_NE(tLog.Text().find("[AB ERR] _AppSocketUDPSend: sendto failed "), std::string::npos);
    }
    TAppNetAddr tOdd = tBindAddr;
    tOdd.dwIpType = 5;
    EXPECT_EQ(AppSocketUDPSend(ptSend, abyData, 3, 0, &tOdd, wPortNet), -1);
    TAppSocket *ptTcp = AppSocketCreate(nullptr, APP_SOCK_TCP, APP_IP_V4);
    EXPECT_EQ(AppSocketUDPSend(ptTcp, abyData, 3, 0, &tBindAddr, wPortNet), -1);
    // Without a connection the receive gives 0 here, while a missing buffer gives -1.
    EXPECT_EQ(AppSocketTCPRecv(ptTcp, aby, &dwLen, 0), 0);
    EXPECT_EQ(AppSocketTCPRecv(ptTcp, nullptr, &dwLen, 0), -1);
    AppSocketDestroy(ptTcp);
    AppSocketDestroy(ptSend);
    AppSocketDestroy(ptRecv);
}

TEST(AppSocket, Ipv6DatagramOnLoopback)
{
    TAppSocket *ptRecv = AppSocketCreate(nullptr, APP_SOCK_UDP, APP_IP_V6);
    ASSERT_NE(ptRecv, nullptr);
    sockaddr_in6 t{};
    t.sin6_family = AF_INET6;
    t.sin6_addr = in6addr_loopback;
    // Bound directly, so a system without IPv6 can be told from a failing library call. The create
    // call may return an object whose socket handle is negative.
    if (ptRecv->hSocket < 0 || bind(ptRecv->hSocket, reinterpret_cast<sockaddr *>(&t), sizeof(t)) != 0) {
        // Comes before the skip, because GTEST_SKIP returns from the test at once.
        AppSocketDestroy(ptRecv);
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    uint16_t wPortNet = BoundPortNet(ptRecv->hSocket);
    TAppSocket *ptSend = AppSocketCreate(nullptr, APP_SOCK_UDP, APP_IP_V6);
    TAppNetAddr tLoop = Addr("::1");
    const uint8_t abyData[] = {9, 8};
    ASSERT_EQ(AppSocketUDPSend(ptSend, abyData, sizeof(abyData), 1000, &tLoop, wPortNet), 2);
    uint8_t aby[16];
    uint32_t dwLen = sizeof(aby);
    TAppNetAddr tDst{}, tSrc{};
    EXPECT_EQ(AppSocketUDPRecvV6(ptRecv, aby, &dwLen, 2000, &tDst, nullptr, &tSrc, nullptr), 2);
    EXPECT_EQ(tDst.dwIpType, 1u);
    // Compares the 16 address bytes directly, because AppSocketIPCmp does not handle IPv6.
    EXPECT_EQ(memcmp(tDst.abyAddr, tLoop.abyAddr, 16), 0);
    EXPECT_EQ(memcmp(tSrc.abyAddr, tLoop.abyAddr, 16), 0);
    AppSocketDestroy(ptSend);
    AppSocketDestroy(ptRecv);
}

TEST(AppSocket, TcpConnectOnLoopback)
{
    TAppNetAddr tLoop = Addr("127.0.0.1");
    {
        CAppLogCapture tLog;
        EXPECT_EQ(AppSocketTCPConnect(nullptr, &tLoop, ClosedPortNet(), 2000, nullptr), nullptr);
        std::string s = tLog.Text();
        // 10061 is the Winsock number for a refused connection, so errors are logged in that
        // numbering here too. Either of two messages may carry it.
        EXPECT_TRUE(s.find("Socket Error 10061") != std::string::npos ||
                    s.find("connect failed 10061") != std::string::npos)
            << s;
    }
    TListener tListener;
    TAppNetAddr tLocal{};
    // An invalid version, so the comparison below passes only if the connect call filled in the
    // local address.
    tLocal.dwIpType = 9;
    TAppSocket *pt = AppSocketTCPConnect(nullptr, &tLoop, tListener.wPortNet, 2000, &tLocal);
    ASSERT_NE(pt, nullptr);
    EXPECT_EQ(pt->eSockType, APP_SOCK_TCP);
    EXPECT_EQ(AppSocketIPCmp(&tLocal, &tLoop), 0);
    int nFlag = 0;
    socklen_t nLen = sizeof(nFlag);
    // Asks the system itself whether the connect call switched keep-alive on.
    getsockopt(pt->hSocket, SOL_SOCKET, SO_KEEPALIVE, &nFlag, &nLen);
    EXPECT_EQ(nFlag, 1);
    AppSocketDestroy(pt);
    TAppNetAddr t6 = Addr("::1");
    // The port has a listener, but just on the IPv4 loopback address, and no IPv6 connection comes
    // about.
    EXPECT_EQ(AppSocketTCPConnect(nullptr, &t6, tListener.wPortNet, 100, nullptr), nullptr);
}

TEST(AppSocket, LocalAndNatAddress)
{
    TAppNetAddr tLoop = Addr("127.0.0.1"), tLocal{}, t6 = Addr("::1");
    // The local address is the one from which the given peer is reached. For a loopback peer that
    // is the loopback address itself.
    EXPECT_EQ(AppSocketCalLocalAddr(&tLoop, &tLocal), 0u);
    EXPECT_EQ(AppSocketIPCmp(&tLocal, &tLoop), 0);
    EXPECT_EQ(AppSocketCalLocalAddr(&t6, &tLocal), 101u);
    EXPECT_EQ(AppSocketCalLocalAddr(nullptr, &tLocal), 103u);
    uint16_t wPort = 0;
    TAppNetAddr tNat{};
    // With a null second argument the result is the local address, and the port passes through
    // unchanged in network order.
    EXPECT_EQ(AppSocketCalNATAddr(&tLoop, nullptr, htons(4321), &tNat, &wPort), 0u);
    EXPECT_EQ(AppSocketIPCmp(&tNat, &tLoop), 0);
    EXPECT_EQ(wPort, htons(4321));
    CAppLogCapture tLog;
    EXPECT_EQ(AppSocketCalNATAddr(&t6, nullptr, 1, &tNat, &wPort), 101u);
    EXPECT_NE(tLog.Text().find("[AB ERR] AppSocketCalNATAddr: AppSocketCalLocalAddr failed.\n"), std::string::npos);
}

// Has to run before anything else in the process registers a port, because its first checks expect
// an empty registry. Google Test runs the tests in the order of the file unless told to shuffle.
TEST(AppPortRegistry, SharedEntryCountsDownToRemoval)
{
    TAppListenPortInfo t = Info(1, 1, 0);
    EXPECT_EQ(AppDelServerListenPort(&t), 105u);  // nothing registered yet
    {
        CAppLogCapture tLog;
        AppShowServerListenPortList();
        EXPECT_NE(tLog.Text().find("[AB ERR] AppShowServerListenPortList: ServerListenPortList no recorder.\n"),
                  std::string::npos);
    }
    // A port without a listener is needed, because recording also tries to bind it.
    t.wPort = ntohs(ClosedPortNet());
    ASSERT_EQ(AppRecordServerListenPort(&t), 0u);
    // The same shared entry a second time raises the count from 1 to 2 instead of adding a new
    // line.
    ASSERT_EQ(AppRecordServerListenPort(&t), 0u);
    EXPECT_EQ(AppJudgePortIsConflicted(&t), 0u);  // a question only: the count stays 2
    {
        CAppLogCapture tLog;
        AppShowServerListenPortList();
        std::string s = tLog.Text();
        EXPECT_NE(s.find("show port list start:\n"), std::string::npos) << s;
        EXPECT_NE(s.find("server type=1,ip=127.0.0.1,port=" + std::to_string(t.wPort) +
                         ",trans socket type=1,count=2.\n"),
                  std::string::npos)
            << s;
        EXPECT_NE(s.find("show port list end.\n"), std::string::npos) << s;
    }
    EXPECT_EQ(AppDelServerListenPort(&t), 0u);
    EXPECT_EQ(AppDelServerListenPort(&t), 0u);
    // Two deletes bring the count from 2 to 0 and remove the entry. The third finds nothing and
    // gives 108, not the 105 from before the first registration.
    EXPECT_EQ(AppDelServerListenPort(&t), 108u);
    EXPECT_EQ(AppDelServerListenPort(nullptr), 103u);
    EXPECT_EQ(AppRecordServerListenPort(nullptr), 103u);
}

TEST(AppPortRegistry, ConflictsAndThePortTest)
{
    uint16_t wPort = ntohs(ClosedPortNet());
    TAppListenPortInfo tShared = Info(1, 1, wPort);
    // Stays registered, as the test never deletes it. The checks below rely on it, and it is still
    // there for any test that runs later.
    ASSERT_EQ(AppRecordServerListenPort(&tShared), 0u);
    for (int32_t bShare : {0, 1}) {
        TAppListenPortInfo tOther = Info(2, bShare, wPort);  // another server type
        // Sharing works just within one server type, so the other type conflicts with either value
        // of the flag.
        EXPECT_EQ(AppRecordServerListenPort(&tOther), 214u) << bShare;
        EXPECT_EQ(AppJudgePortIsConflicted(&tOther), 214u) << bShare;
    }
    TAppListenPortInfo tExclusive = Info(1, 0, wPort);
    // Same type and port, but an entry that does not share cannot join a shared one.
    EXPECT_EQ(AppRecordServerListenPort(&tExclusive), 214u);

    // A port that a real server holds fails the bind test (with the port turned to network order).
    TListener tListener;
    TAppListenPortInfo tBusy = Info(3, 0, ntohs(tListener.wPortNet));
    EXPECT_EQ(AppJudgePortIsConflicted(&tBusy), 214u);
    EXPECT_EQ(AppRecordServerListenPort(&tBusy), 214u);
    // This type skips the bind test, so the port is accepted although the listener holds it.
    TAppListenPortInfo tUntested = Info(APP_SERVER_TYPE_UNTESTED, 0, ntohs(tListener.wPortNet));
    EXPECT_EQ(AppRecordServerListenPort(&tUntested), 0u);
    // The next port avoids the entry registered above, so the refusal comes from the address and
    // not from the registry. The cast keeps the sum in 16 bits.
    TAppListenPortInfo tV6 = Info(3, 0, static_cast<uint16_t>(wPort + 1));
    tV6.tIpAddr = Addr("::1");
    EXPECT_EQ(AppJudgePortIsConflicted(&tV6), 214u);  // only IPv4 can be test-bound
    TAppListenPortInfo tBadTrans = Info(3, 0, static_cast<uint16_t>(wPort + 1), 7);
    // An unknown transport type gives 101 and not 214: the question could not be answered, which
    // differs from a conflict.
    EXPECT_EQ(AppJudgePortIsConflicted(&tBadTrans), 101u);
}
