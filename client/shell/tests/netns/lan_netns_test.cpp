// Port search, local addresses and the LAN device search on real interfaces:
// run by netns-run.sh inside a network namespace joined to a "device"
// namespace, on documentation addresses only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "clienttestenv.h"
#include "commonfunc.h"
#include "localaddr.h"
#include "portmanager.h"
#include "portshm.h"
#include "searchdevhelper.h"

namespace {
// Exercises the port manager, the local-address lookups and the LAN search against real sockets
// and interfaces. CDevProcess runs a command in the device namespace and trades lines with it. For
// the search tests, BuildReply turns a TReply into bytes, Send hands them to the peer script as
// hex, and the helper's change signal and device list show whether the reply was taken or dropped.
// The probe tests go the other way and look at what reaches the device side. Order matters
// throughout: a peer or capture must report that it is up before the helper starts.
QString DevNs()
{
    return qEnvironmentVariable("SCENARA_NETNS_DEV");
}

// Follows the link to the running binary, so the peer script is found beside it whatever the
// working directory is.
QString TestDir()
{
    return QFileInfo(QFile::symLinkTarget("/proc/self/exe")).dir().path();
}

uint32_t HostOrder(const char *szIp)
{
    return ntohl(inet_addr(szIp));
}

// A process in the device namespace, talking by lines.
class CDevProcess {
public:
    explicit CDevProcess(const QStringList &listCommand)
    {
        // Keeps error output out of the lines that ReadLine returns; the capture tests switch the
        // read channel to reach it.
        m_tProc.setProcessChannelMode(QProcess::SeparateChannels);
        // Returns before the command is up, so callers first wait for a line that proves it runs.
        m_tProc.start("ip", QStringList{"netns", "exec", DevNs()} + listCommand);
    }
    // Closing the input ends a child that reads until end of file. One that ignores its input is
    // killed after 5 seconds, so a test that returns early on a failed assertion leaves no process
    // behind.
    ~CDevProcess()
    {
        m_tProc.closeWriteChannel();
        if (!m_tProc.waitForFinished(5000)) {
            m_tProc.kill();
            m_tProc.waitForFinished(5000);
        }
    }
    // The next line, or empty after nMs without one.
    QByteArray ReadLine(int nMs = 10000)
    {
        // One read may bring only part of a line, hence the loop. nMs limits each wait, not the
        // whole call.
        while (!m_tProc.canReadLine()) {
            if (!m_tProc.waitForReadyRead(nMs)) {
                return QByteArray();
            }
        }
        // A blank line also comes back empty, so callers cannot tell it from a timeout and treat
        // both as failure.
        return m_tProc.readLine().trimmed();
    }
    // QProcess buffers the text; the wait in the ReadLine that follows lets it reach the child.
    void WriteLine(const QByteArray &byte) { m_tProc.write(byte + "\n"); }
    QProcess &Proc() { return m_tProc; }

private:
    QProcess m_tProc;
};

// --- reply datagrams -------------------------------------------------------

struct TReply {
    // The defaults describe a named, activated device, so a test sets just the fields it is about.
    const char *szMagic = "NDT2";
    uint16_t wMsgId = 2;
    const char *szIpv4 = "192.0.2.64";
    // 0 leaves the name block out; with 1 the search reads the name as Latin-1, with 2 as UTF-8.
    uint8_t byNameFlag = 2;
    QByteArray byteName = "NVR-lobby";
    bool bModel = false;
    QByteArray byteModel;
    // Puts 15 filler bytes before the extension, which moves the tag and all that follows it.
    bool bBlock = false;
    // 0xF7F8 selects the 238-byte extension with state, protocol version and IPv6 address. Other
    // values get 66 bytes with just the software version, so wState, byteProtoVer and szIpv6 are
    // then not sent.
    uint16_t wTag = 0xF7F8;
    QByteArray byteSoftVer = "V8.1.7 build 230715";
    uint16_t wState = 1;
    QByteArray byteProtoVer = "1.3.0.0";
    const char *szIpv6 = "2001:db8::64";
};

// High byte first: 0xF7F8 is stored as F7 F8. The array must already reach nPos + 1.
void PutU16(QByteArray &byte, int nPos, uint16_t w)
{
    byte[nPos] = static_cast<char>(w >> 8);
    byte[nPos + 1] = static_cast<char>(w & 0xFF);
}

// Neither grows the array nor adds a terminator. Callers size the buffer first and cut the text
// short of its field, so the zero fill behind it ends the string.
void PutText(QByteArray &byte, int nPos, const QByteArray &byteText)
{
    memcpy(byte.data() + nPos, byteText.constData(), static_cast<size_t>(byteText.size()));
}

// Lays the parts end to end: a 120-byte header, then the optional name (44), model (33) and block
// (15), then the extension. The default reply is 120 + 44 + 238 = 402 bytes. The flags at 112, 113
// and 115 must agree with the parts appended, since they announce what follows.
QByteArray BuildReply(const TReply &t)
{
    QByteArray byte(120, '\0');
    PutText(byte, 0, t.szMagic);
    PutText(byte, 4, QByteArray::fromHex("0242c0000240"));
    PutU16(byte, 16, t.wMsgId);
    in_addr tV4{};
    inet_pton(AF_INET, t.szIpv4, &tV4);
    // Copied as inet_pton leaves it, in network order.
    memcpy(byte.data() + 20, &tV4, 4);
    byte[112] = static_cast<char>(t.byNameFlag);
    byte[113] = t.bModel ? 1 : 0;
    byte[115] = t.bBlock ? 1 : 0;
    if (t.byNameFlag != 0) {
        QByteArray byteName(44, '\0');
        // Cuts at 31 bytes, not characters, so a longer UTF-8 name could end inside a character.
        PutText(byteName, 0, t.byteName.left(31));
        byte += byteName;
    }
    if (t.bModel) {
        QByteArray byteModel(33, '\0');
        PutText(byteModel, 0, t.byteModel.left(31));
        byte += byteModel;
    }
    if (t.bBlock) {
        byte += QByteArray(15, '\x5A');
    }
    // The tag has no fixed place: it is at 164 with just a name, and at 212 with name, model and
    // block.
    const int nPos = byte.size();
    byte += QByteArray(t.wTag == 0xF7F8 ? 238 : 66, '\0');
    PutU16(byte, nPos, t.wTag);
    PutText(byte, nPos + 2, t.byteSoftVer.left(63));
    if (t.wTag == 0xF7F8) {
        PutU16(byte, nPos + 66, t.wState);
        PutText(byte, nPos + 100, t.byteProtoVer.left(15));
        byte[nPos + 180] = 1;
        in6_addr tV6{};
        inet_pton(AF_INET6, t.szIpv6, &tV6);
        // Replies that arrive on the IPv6 port are listed under this address, not the one in the
        // header.
        memcpy(byte.data() + nPos + 182, &tV6, 16);
    }
    return byte;
}

class LanNetnsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApp(); }
    void SetUp() override
    {
        // The process id and test name keep the shared tables of parallel runs and of other tests
        // apart. The tag has to be set before a manager attaches its tables.
        CPortShm::SetNameTagForTest("netns-" + std::to_string(getpid()) + "-" +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { CPortShm::SetNameTagForTest(""); }
};
}  // namespace

// --- port manager ---------------------------------------------------------

TEST_F(LanNetnsTest, PortBlocksStepAndComeBackAfterThirtySeconds)
{
    // A hand-driven millisecond clock. It is atomic because the manager has threads of its own,
    // and is declared before the manager, so it outlives the lambda that refers to it.
    std::atomic<uint32_t> dwNow{5000000};
    CPortManager tManager([&dwNow] { return dwNow.load(); });
    tManager.Init(1);
    EXPECT_EQ(tManager.GetFreePort4(60000), 60000);
    dwNow += 1000;
    // The first window is taken, and the search moves on in steps of 100 ports.
    EXPECT_EQ(tManager.GetFreePort4(60000), 60100);
    // Releasing clears the mark that a block is in use, but not the time it was handed out. At
    // 5011000 the first block is free yet too recent and 60100 is still held, so 60200 comes next.
    tManager.ReleasePorts(60000, 4);
    dwNow += 10000;  // released, but handed out 11 s ago
    EXPECT_EQ(tManager.GetFreePort4(60000), 60200);
    // One millisecond past the 30 seconds since the first hand-out, so the released block may be
    // given again.
    dwNow = 5000000 + 30001;
    EXPECT_EQ(tManager.GetFreePort4(60000), 60000);
    EXPECT_EQ(tManager.GetFreePort(10000), 10000);
    EXPECT_EQ(tManager.GetFreePort(10000), 10100);  // single ports carry no time stamp, but stay taken
    tManager.ReleasePorts(10000, 1);
    EXPECT_EQ(tManager.GetFreePort(10000), 10000);
    tManager.Stop();
}

// The windows are four ports wide and 100 apart. 60001, 60102, 60203 and 60300 each spoil one of
// them, at different offsets, so a search that misses a protocol, a family or an offset stops
// before 60400.
TEST_F(LanNetnsTest, PortsHeldByAnotherProcessAreSkipped)
{
    // TCP listeners and UDP sockets of both families, one in each of the
    // first four windows.
    QProcess tProc;
    // IPV6_V6ONLY keeps the IPv6 sockets from covering IPv4 too, so they can be found only by
    // looking at IPv6. The final read holds the sockets open until this test closes the input.
    tProc.start("/usr/bin/python3",
                {"-c", "import socket,sys\n"
                       "s=[]\n"
                       "for fam,typ,addr,port in [(socket.AF_INET,socket.SOCK_STREAM,'0.0.0.0',60001),"
                       "(socket.AF_INET6,socket.SOCK_DGRAM,'::',60102),(socket.AF_INET6,socket.SOCK_STREAM,'::',60203),"
                       "(socket.AF_INET,socket.SOCK_DGRAM,'192.0.2.5',60300)]:\n"
                       "  x=socket.socket(fam,typ)\n"
                       "  if fam==socket.AF_INET6: x.setsockopt(socket.IPPROTO_IPV6,socket.IPV6_V6ONLY,1)\n"
                       "  x.bind((addr,port))\n"
                       "  typ==socket.SOCK_STREAM and x.listen()\n"
                       "  s.append(x)\n"
                       "print('held',flush=True)\n"
                       "sys.stdin.read()\n"});
    // "held" is printed after the last bind, so from here on all four ports are occupied.
    ASSERT_TRUE(tProc.waitForReadyRead(10000));
    ASSERT_EQ(tProc.readLine().trimmed(), "held");

    QString strSs;
    ASSERT_EQ(RunCommand("ss -tuanp", &strSs), 0);
    // The comma ends the number: without it, pid=12 would also match pid=123.
    const QString strPid = QString("pid=%1,").arg(tProc.processId());
    for (const char *sz : {"0.0.0.0:60001", "[::]:60102", "[::]:60203", "192.0.2.5:60300"}) {
        bool bSeen = false;
        for (const QString &strLine : strSs.split('\n')) {
            bSeen = bSeen || (strLine.contains(sz) && strLine.contains(strPid));
        }
        // Proves that the sockets exist and belong to the child before the manager is judged by
        // them.
        EXPECT_TRUE(bSeen) << sz << "\n" << qPrintable(strSs);
    }

    CPortManager tManager([] { return 5000000u; });
    tManager.Init(1);
    EXPECT_EQ(tManager.GetFreePort4(60000), 60400);
    tManager.Stop();
    // End of input lets the child's last read return, and the script ends.
    tProc.closeWriteChannel();
    EXPECT_TRUE(tProc.waitForFinished(10000));
}

// --- local addresses ------------------------------------------------------

TEST_F(LanNetnsTest, BestPrefixAddress)
{
    uint32_t dwLocal = 1;
    GetLocalIPEx(&dwLocal, HostOrder("198.51.100.64"), 80);
    EXPECT_EQ(dwLocal, HostOrder("198.51.100.20"));
    GetLocalIPEx(&dwLocal, HostOrder("192.0.2.77"), 80);
    EXPECT_EQ(dwLocal, HostOrder("192.0.2.5"));
    GetLocalIPEx(&dwLocal, HostOrder("198.51.7.7"), 80);  // two bytes in common
    EXPECT_EQ(dwLocal, HostOrder("198.51.100.20"));
    GetLocalIPEx(&dwLocal, 0, 80);  // no device: the first address
    EXPECT_EQ(dwLocal, HostOrder("192.0.2.5"));
    // Nothing shared and no route: the first address.
    GetLocalIPEx(&dwLocal, HostOrder("203.0.113.9"), 80);
    EXPECT_EQ(dwLocal, HostOrder("192.0.2.5"));
}

TEST_F(LanNetnsTest, LocalAddressOfAConnection)
{
    // The port stays 0 in the bind, so the kernel picks a free one, and getsockname reads it back.
    int nFd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in tAddr {};
    tAddr.sin_family = AF_INET;
    tAddr.sin_addr.s_addr = INADDR_ANY;
    ASSERT_EQ(bind(nFd, reinterpret_cast<struct sockaddr *>(&tAddr), sizeof(tAddr)), 0);
    // Nothing calls accept: the kernel completes the handshakes by itself, and a backlog of 4
    // covers the two connections made below.
    ASSERT_EQ(listen(nFd, 4), 0);
    socklen_t nLen = sizeof(tAddr);
    getsockname(nFd, reinterpret_cast<struct sockaddr *>(&tAddr), &nLen);
    const uint16_t wPort = ntohs(tAddr.sin_port);

    // The 7 is neither a valid result nor the cleared value, so the checks show that the call
    // wrote its output.
    uint32_t dwLocal = 7;
    // A connection to one of the host's own addresses gets that address as its source, so the
    // result is known beforehand.
    EXPECT_EQ(GetLocalIP(&dwLocal, HostOrder("198.51.100.20"), wPort), 1);
    EXPECT_EQ(dwLocal, HostOrder("198.51.100.20"));
    dwLocal = 7;
    // The connection itself succeeds here, but a loopback source is of no use to a device and is
    // reported as a failure.
    EXPECT_EQ(GetLocalIP(&dwLocal, HostOrder("127.0.0.1"), wPort), 0);  // over loopback
    EXPECT_EQ(dwLocal, 0u);
    close(nFd);

    // The device answers the connection with a refusal.
    dwLocal = 7;
    EXPECT_EQ(GetLocalIP(&dwLocal, HostOrder("192.0.2.64"), 9), 0);
    EXPECT_EQ(dwLocal, 0u);
}

TEST_F(LanNetnsTest, LocalIpv6LongestTextMatch)
{
    in6_addr tDev{};
    inet_pton(AF_INET6, "2001:db8::64", &tDev);
    uint8_t abyLocal[16];
    // The fill tells an untouched buffer from one that was written, above all in the all-zero case
    // below.
    memset(abyLocal, 0xEE, sizeof(abyLocal));
    GetLocalIPv6(reinterpret_cast<const uint8_t *>(&tDev), abyLocal);
    char achText[64] = "";
    inet_ntop(AF_INET6, abyLocal, achText, sizeof(achText));
    EXPECT_STREQ(achText, "2001:db8::5");

    // A host without IPv6: all zero.
    pid_t nPid = fork();
    // Changing the network namespace in this process would cut the later tests off from their
    // interfaces, so a child does it.
    ASSERT_GE(nPid, 0);
    if (nPid == 0) {
        // The new namespace holds just a loopback interface that is down, so there is no IPv6
        // address to find.
        if (unshare(CLONE_NEWNET) != 0) {
            _exit(2);
        }
        uint8_t aby[16];
        memset(aby, 0xEE, sizeof(aby));
        GetLocalIPv6(reinterpret_cast<const uint8_t *>(&tDev), aby);
        static const uint8_t s_abyZero[16] = {};
        // _exit skips the test framework's clean-up and buffered output, which belong to the
        // parent. Code 1 means the result was not zero, 2 that the namespace could not be made.
        _exit(memcmp(aby, s_abyZero, 16) == 0 ? 0 : 1);
    }
    int nStatus = 0;
    ASSERT_EQ(waitpid(nPid, &nStatus, 0), nPid);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
}

// --- LAN device search ----------------------------------------------------

class LanSearchTest : public LanNetnsTest {
protected:
    // The peer is up before the search starts, and the spy is connected before Start, so no signal
    // goes uncounted.
    void SetUp() override
    {
        LanNetnsTest::SetUp();
        m_pPeer.reset(new CDevProcess({"/usr/bin/python3", TestDir() + "/searchdev_peer.py"}));
        ASSERT_EQ(m_pPeer->ReadLine(), "ready");
        m_pHelper.reset(new CSearchDevHelper);
        m_pSpy.reset(new QSignalSpy(m_pHelper.get(), &CSearchDevHelper::SignalListChange));
        m_pHelper->Start();
    }
    // Drops the spy before the helper it watches, and the helper before its peer. Runs after a
    // failed SetUp too, where resetting an empty pointer does nothing.
    void TearDown() override
    {
        m_pSpy.reset();
        m_pHelper.reset();
        m_pPeer.reset();
        LanNetnsTest::TearDown();
    }

    // Sends one datagram from the device to the client's IPv4 or IPv6 port.
    void Send(const QByteArray &byte, bool bIpv4 = true)
    {
        // Hex keeps zero bytes and newlines in the datagram from breaking the line protocol.
        m_pPeer->WriteLine(QByteArray("send ") + (bIpv4 ? "v4 192.0.2.5 5513 " : "v6 2001:db8::5 5514 ") +
                           byte.toHex());
        // The peer also prints a line for each probe it receives, so those are read past until the
        // confirmation comes.
        while (true) {
            QByteArray byteLine = m_pPeer->ReadLine();
            // Ends just this function on failure; the calling test carries on.
            ASSERT_FALSE(byteLine.isEmpty()) << "the peer did not send";
            if (byteLine == "sent") {
                break;
            }
        }
        // Handles the datagram now, so none waits long enough to overflow
        // the socket's receive buffer.
        QCoreApplication::processEvents();
    }
    // Sends datagrams that must change nothing, then a reply that must: the
    // one signal that follows shows the first ones were handled and dropped.
    void ExpectIgnored(const QList<QByteArray> &listBytes, bool bIpv4 = true)
    {
        // Waiting for silence would be slow and prove little. The closing reply goes to the same
        // socket, so its signal comes after the others were read.
        const int nBefore = m_pSpy->count();
        QStringList listKeys = m_pHelper->GetDevList().keys();
        for (const QByteArray &byte : listBytes) {
            Send(byte, bIpv4);
        }
        TReply tSentinel;
        tSentinel.szIpv4 = "192.0.2.250";
        tSentinel.szIpv6 = "2001:db8::250";
        // The changing number makes each sentinel differ from the last. An unchanged reply raises
        // no signal, so a second call in the same test would otherwise wait in vain.
        tSentinel.byteName = "sentinel-" + QByteArray::number(m_nSentinel++);
        Send(BuildReply(tSentinel), bIpv4);
        // Send already processes events, so the signal may have come. wait() sees only new ones,
        // hence the count is looked at first.
        ASSERT_TRUE(m_pSpy->count() > nBefore || m_pSpy->wait(10000));
        EXPECT_EQ(m_pSpy->count(), nBefore + 1);
        const QString strSentinel = bIpv4 ? "192.0.2.250" : "2001:db8::250";
        // An earlier call in the same test may already have listed the sentinel.
        if (!listKeys.contains(strSentinel)) {
            listKeys.append(strSentinel);
        }
        QStringList listAfter = m_pHelper->GetDevList().keys();
        listKeys.sort();
        listAfter.sort();
        EXPECT_EQ(listAfter, listKeys);
    }
    // Sends a reply that must be listed; the record under its key.
    TSearchDevInfo ExpectListed(const QByteArray &byte, const QString &strKey, bool bIpv4 = true)
    {
        // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value.
        // If the key is missing, a default record is returned and the caller's checks fail as
        // well.
        const int nBefore = m_pSpy->count();
        Send(byte, bIpv4);
        EXPECT_TRUE(m_pSpy->count() > nBefore || m_pSpy->wait(10000)) << qPrintable(strKey);
        EXPECT_EQ(m_pSpy->count(), nBefore + 1) << qPrintable(strKey);
        QMap<QString, TSearchDevInfo> mapDev = m_pHelper->GetDevList();
        EXPECT_TRUE(mapDev.contains(strKey)) << qPrintable(strKey);
        return mapDev.value(strKey);
    }

    std::unique_ptr<CDevProcess> m_pPeer;
    std::unique_ptr<CSearchDevHelper> m_pHelper;
    std::unique_ptr<QSignalSpy> m_pSpy;
    int m_nSentinel = 0;
};

TEST_F(LanSearchTest, RepliesTable)
{
    struct TCase {
        const char *szWhat;
        TReply tReply;
        uint32_t dwState;
        const char *szName;
        const char *szModel;
    };
    auto Make = [](auto fnChange) {
        TReply t;
        fnChange(t);
        return t;
    };
    // Each case has its own address: the list is keyed by it, so each reply makes a new entry and
    // raises one signal. The 0xF7F7 tag carries neither state nor protocol version and is expected
    // to count as activated.
    const TCase aCases[] = {
        {"NDT1, activated tag", Make([](TReply &t) { t.szMagic = "NDT1"; t.wTag = 0xF7F7; t.szIpv4 = "192.0.2.101"; }),
         SEARCHDEV_ACTIVATED, "NVR-lobby", ""},
        {"state 0", Make([](TReply &t) { t.wState = 0; t.szIpv4 = "192.0.2.102"; }), SEARCHDEV_NOT_ACTIVATED,
         "NVR-lobby", ""},
        {"state 1", Make([](TReply &t) { t.wState = 1; t.szIpv4 = "192.0.2.103"; }), SEARCHDEV_ACTIVATED, "NVR-lobby",
         ""},
        {"state 0xFFFF", Make([](TReply &t) { t.wState = 0xFFFF; t.szIpv4 = "192.0.2.104"; }), SEARCHDEV_ABNORMAL,
         "NVR-lobby", ""},
        {"state 7", Make([](TReply &t) { t.wState = 7; t.szIpv4 = "192.0.2.105"; }), SEARCHDEV_UNKNOWN, "NVR-lobby",
         ""},
        {"protocol 1.3.0.0", Make([](TReply &t) { t.byteProtoVer = "1.3.0.0"; t.szIpv4 = "192.0.2.106"; }),
         SEARCHDEV_ACTIVATED, "NVR-lobby", ""},
        {"protocol 2.0", Make([](TReply &t) { t.byteProtoVer = "2.0"; t.szIpv4 = "192.0.2.107"; }),
         SEARCHDEV_ACTIVATED, "NVR-lobby", ""},
        {"UTF-8 name", Make([](TReply &t) { t.byteName = "录像机-东门"; t.szIpv4 = "192.0.2.108"; }),
         SEARCHDEV_ACTIVATED, "录像机-东门", ""},
        {"Latin-1 name", Make([](TReply &t) { t.byNameFlag = 1; t.byteName = "Cam\xE9ra \xC0"; t.szIpv4 = "192.0.2.109"; }),
         SEARCHDEV_ACTIVATED, "Caméra À", ""},
        {"no name", Make([](TReply &t) { t.byNameFlag = 0; t.szIpv4 = "192.0.2.110"; }), SEARCHDEV_ACTIVATED, "-", ""},
        {"model", Make([](TReply &t) { t.bModel = true; t.byteModel = "NVR-3016"; t.szIpv4 = "192.0.2.111"; }),
         SEARCHDEV_ACTIVATED, "NVR-lobby", "NVR-3016"},
        {"block", Make([](TReply &t) { t.bBlock = true; t.szIpv4 = "192.0.2.112"; }), SEARCHDEV_ACTIVATED, "NVR-lobby",
         ""},
        {"model, block, no name",
         Make([](TReply &t) { t.byNameFlag = 0; t.bModel = true; t.byteModel = "IPC-2"; t.bBlock = true;
                              // Without a name the model begins at 120, so the tag lies at 120 +
                              // 33 + 15 = 168.
                              t.wTag = 0xF7F7; t.szIpv4 = "192.0.2.113"; }),
         SEARCHDEV_ACTIVATED, "-", "IPC-2"},
    };
    for (const TCase &t : aCases) {
        TSearchDevInfo tInfo = ExpectListed(BuildReply(t.tReply), t.tReply.szIpv4);
        EXPECT_EQ(tInfo.dwActiveState, t.dwState) << t.szWhat;
        EXPECT_STREQ(tInfo.szDevName, t.szName) << t.szWhat;
        EXPECT_STREQ(tInfo.szDevModel, t.szModel) << t.szWhat;
        EXPECT_STREQ(tInfo.szSoftVer, "V8.1.7 build 230715") << t.szWhat;
        EXPECT_EQ(tInfo.tIpAddr.eIpVersion, 0u) << t.szWhat;
        // Both sides are in network order here, unlike the HostOrder values of the address tests.
        EXPECT_EQ(tInfo.tIpAddr.dwIPv4, inet_addr(t.tReply.szIpv4)) << t.szWhat;
    }

    // Dropped: old protocol, unknown tag, a probe's id, a foreign magic.
    ExpectIgnored({BuildReply(Make([](TReply &t) { t.byteProtoVer = "1.2.0.0"; t.szIpv4 = "192.0.2.120"; })),
                   BuildReply(Make([](TReply &t) { t.byteProtoVer = "1.0"; t.szIpv4 = "192.0.2.121"; })),
                   BuildReply(Make([](TReply &t) { t.wTag = 0xF7F9; t.szIpv4 = "192.0.2.122"; })),
                   BuildReply(Make([](TReply &t) { t.wMsgId = 1; t.szIpv4 = "192.0.2.123"; })),
                   BuildReply(Make([](TReply &t) { t.szMagic = "XDT2"; t.szIpv4 = "192.0.2.124"; }))});
}

TEST_F(LanSearchTest, SameReplyAgainAndChangedState)
{
    TReply t;
    t.szIpv4 = "192.0.2.130";
    ExpectListed(BuildReply(t), "192.0.2.130");
    ExpectIgnored({BuildReply(t)});  // unchanged: no signal
    // A changed state alone must raise a signal and update the record under its old key.
    t.wState = 0;
    TSearchDevInfo tInfo = ExpectListed(BuildReply(t), "192.0.2.130");
    EXPECT_EQ(tInfo.dwActiveState, static_cast<uint32_t>(SEARCHDEV_NOT_ACTIVATED));
    EXPECT_EQ(m_pHelper->GetDevList().count("192.0.2.130"), 1);
}

TEST_F(LanSearchTest, ListedOnceForEachFamily)
{
    TReply t;
    t.szIpv4 = "192.0.2.64";
    t.szIpv6 = "2001:db8::64";
    ExpectListed(BuildReply(t), "192.0.2.64", true);
    // The same bytes go to the other port: the family of the receiving socket chooses the key, so
    // one device has two entries.
    TSearchDevInfo tInfo = ExpectListed(BuildReply(t), "2001:db8::64", false);
    EXPECT_EQ(tInfo.tIpAddr.eIpVersion, 1u);
    in6_addr tV6{};
    inet_pton(AF_INET6, "2001:db8::64", &tV6);
    EXPECT_EQ(memcmp(tInfo.tIpAddr.abyIPv6, &tV6, 16), 0);
    QMap<QString, TSearchDevInfo> mapDev = m_pHelper->GetDevList();
    EXPECT_EQ(mapDev.size(), 2);
}

TEST_F(LanSearchTest, ShortAndTruncatedDatagramsAreDropped)
{
    TReply t;
    t.szIpv4 = "192.0.2.140";
    const QByteArray byteFull = BuildReply(t);
    // The length is given outright. Ten bytes end before the message id at 16.
    QList<QByteArray> listBad{QByteArray("NDT2\x01\x02\x03\x04\x05\x06", 10)};
    // Every cut of the reply inside its header, name and extension.
    // (searchdev_test tries every length without a network.)
    for (int nLen = 18; nLen < byteFull.size(); nLen += 5) {
        listBad.append(byteFull.left(nLen));
    }
    ExpectIgnored(listBad);
    ExpectIgnored(listBad, false);
    EXPECT_FALSE(m_pHelper->GetDevList().contains("192.0.2.140"));
    // The whole reply is accepted, so the cuts were dropped for their length and not for their
    // content.
    ExpectListed(byteFull, "192.0.2.140");
}

TEST_F(LanSearchTest, StoppedSearchListsNothing)
{
    m_pHelper->Stop();
    EXPECT_FALSE(m_pHelper->IsRunning());
    TReply t;
    t.szIpv4 = "192.0.2.150";
    Send(BuildReply(t));
    QCoreApplication::processEvents();
    // Absence can only be shown by waiting: false means that no signal came within 300 ms.
    EXPECT_FALSE(m_pSpy->wait(300));
    EXPECT_TRUE(m_pHelper->GetDevList().isEmpty());
}

TEST_F(LanNetnsTest, ProbesAreByteExactOnTheWire)
{
    // Declared before the capture process, so the folder is removed only after tcpdump has ended.
    QTemporaryDir tDir;
    const QString strPcap = tDir.filePath("probes.pcap");
    // As root throughout: the capture file lies in this test's private folder.
    CDevProcess tDump({"tcpdump", "-Z", "root", "-i", "vd0", "--immediate-mode", "-U", "-n", "-w", strPcap, "udp"});
    // tcpdump announces itself on its error output. Once that line is there, the capture is open
    // and no probe can slip by.
    tDump.Proc().setReadChannel(QProcess::StandardError);
    ASSERT_TRUE(tDump.ReadLine().contains("listening on")) << "tcpdump did not start";
    CDevProcess tPeer({"/usr/bin/python3", TestDir() + "/searchdev_peer.py"});
    ASSERT_EQ(tPeer.ReadLine(), "ready");

    CSearchDevHelper tHelper;
    tHelper.Start();
    QFile tMac("/sys/class/net/vh0/address");
    ASSERT_TRUE(tMac.open(QIODevice::ReadOnly));
    // Without the colons the text is plain hex and gives the six bytes that follow the magic in
    // the probe.
    const QByteArray byteMac = QByteArray::fromHex(tMac.readAll().trimmed().replace(":", ""));
    // Explicit lengths keep the zero bytes, at which a C string would end. The parts add up to 4 +
    // 6 + 6 + 2 + 8 + 8 = 34.
    QByteArray byteExpect = "NDT1" + byteMac + QByteArray(6, '\0') + QByteArray("\x00\x01", 2) +
                            QByteArray("1.3.0.0\0", 8) + QByteArray(8, '\0');
    ASSERT_EQ(byteExpect.size(), 34);

    bool bV4 = false, bV6 = false;
    while (!(bV4 && bV6)) {
        QByteArray byteLine = tPeer.ReadLine();
        ASSERT_FALSE(byteLine.isEmpty()) << "probes missing: v4 " << bV4 << " v6 " << bV6;
        // The third field is the sender's address, the fourth the payload in hex. Lines from other
        // senders are passed over.
        QList<QByteArray> listParts = byteLine.split(' ');
        ASSERT_EQ(listParts.size(), 4) << byteLine.constData();
        if (listParts[2] == "192.0.2.5") {
            EXPECT_EQ(QByteArray::fromHex(listParts[3]), byteExpect);
            bV4 = true;
        } else if (listParts[2] == "2001:db8::5") {
            EXPECT_EQ(QByteArray::fromHex(listParts[3]), byteExpect);
            bV6 = true;
        }
    }
    // The capture is read while tcpdump runs, until both probes are in it.
    const QString strV4 = "192.0.2.5.5513 > 255.255.255.255.5513: UDP, length 34";
    // IPv4 probes are broadcast, while IPv6 has no broadcast and uses the all-nodes group. Replies
    // on IPv6 are expected on 5514, though the probe leaves from 5513.
    const QString strV6 = "2001:db8::5.5513 > ff02::1.5514: UDP, length 34";
    QString strRead;
    // Polls for about ten seconds at most, since the packets reach the file some time after they
    // are sent.
    for (int i = 0; i < 100 && !(strRead.contains(strV4) && strRead.contains(strV6)); i++) {
        QThread::msleep(100);
        RunCommand(QString("tcpdump -r '%1' -n 2>/dev/null").arg(strPcap), &strRead);
    }
    EXPECT_TRUE(strRead.contains(strV4)) << qPrintable(strRead);
    EXPECT_TRUE(strRead.contains(strV6)) << qPrintable(strRead);
    // tcpdump does not end when its input closes, so it is asked to stop here.
    tDump.Proc().terminate();
    EXPECT_TRUE(tDump.Proc().waitForFinished(10000));
}

TEST_F(LanNetnsTest, SwitchedOffSendsNoProbe)
{
    QTemporaryDir tDir;
    const QString strPcap = tDir.filePath("off.pcap");
    CDevProcess tDump({"tcpdump", "-Z", "root", "-i", "vd0", "--immediate-mode", "-U", "-n", "-w", strPcap, "udp"});
    tDump.Proc().setReadChannel(QProcess::StandardError);
    ASSERT_TRUE(tDump.ReadLine().contains("listening on")) << "tcpdump did not start";
    const QString strV4 = "192.0.2.5.5513 > 255.255.255.255.5513: UDP, length 34";
    // Reads the whole file afresh on each call, so packets written since the last call are
    // included.
    auto fnCaptured = [&]() {
        QString strRead;
        RunCommand(QString("tcpdump -r '%1' -n 2>/dev/null").arg(strPcap), &strRead);
        return strRead;
    };

    CSearchDevHelper tHelper;
    qputenv("SCENARA_LAN_SEARCH", "off");
    tHelper.Start();
    // The switch has to be set only while Start runs. It is cleared at once so that the second
    // Start below is not affected.
    qunsetenv("SCENARA_LAN_SEARCH");
    QThread::msleep(1000);
    EXPECT_FALSE(fnCaptured().contains("UDP")) << qPrintable(fnCaptured());
    // The same search switched on again: the capture does see its probes.
    tHelper.Start();
    QString strRead;
    for (int i = 0; i < 100 && !strRead.contains(strV4); i++) {
        QThread::msleep(100);
        strRead = fnCaptured();
    }
    EXPECT_TRUE(strRead.contains(strV4)) << qPrintable(strRead);
    tDump.Proc().terminate();
    EXPECT_TRUE(tDump.Proc().waitForFinished(10000));
}
