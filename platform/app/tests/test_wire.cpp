// What messages for another node look like on its socket, checked by an
// independent Python reader, and what happens when the node's socket breaks.
#include <arpa/inet.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/ulxwire.h"
#include "app_fixture.h"
#include "testpaths.h"

using namespace apptest;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {
// These tests register one end of a socket pair as a node, post messages to it and examine the raw
// bytes at the other end. A post goes from the test through the dispatch task to the socket; the
// fixture collects the bytes, and a Python script turns them into one text line per message for
// comparison. One test feeds such bytes back into an application's mailbox, another puts a damaged
// message there, and the last one closes the peer end and expects the node to vanish. Sending is
// asynchronous, so the tests wait on counters or state before they check a result.
const u16 kWireApp = 122;

class WireTest : public CUlxFixture {
protected:
    void SetUp() override
    {
        CUlxFixture::SetUp();
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, m_anSock), 0);
        ASSERT_TRUE(NodeRegister(htonl(0x7F000001), m_anSock[0], 0, 3, &m_dwNode));
    }
    void TearDown() override
    {
        NodeDelete(m_dwNode, ULX_NODE_DISC_APP);
        // The broken socket test closes this end itself and stores -1, which keeps the same
        // descriptor from being closed twice.
        if (m_anSock[1] >= 0) {
            close(m_anSock[1]);
        }
        CUlxFixture::TearDown();
    }
    // Waits until the dispatch task has sent everything, then reads what arrived.
    std::string Drain()
    {
        TDispatchPoolState t{};
        // The wait is bounded at 300 rounds of 5 ms, about 1.5 seconds. If the counts never meet,
        // reading starts anyway and the caller's checks show what is absent.
        for (int i = 0; i < 300; i++) {
            DispatchPoolGetState(&t);
            if (t.msgProcessed == t.msgIncome) {
                break;
            }
            UlxOsSleep(5);
        }
        std::string s;
        char achBuf[65536];
        pollfd tPoll{m_anSock[1], POLLIN, 0};
        // A stream socket marks no message boundaries, so reading goes on until 200 ms pass
        // without data, or until end of stream or an error.
        while (poll(&tPoll, 1, 200) > 0) {
            ssize_t n = read(m_anSock[1], achBuf, sizeof(achBuf));
            if (n <= 0) {
                break;
            }
            s.append(achBuf, static_cast<size_t>(n));
        }
        return s;
    }
    // The ids given here are the ones Head expects: application 122 is 0x7a, hence dstid=007a0001,
    // and the source is application 7, instance 3. The length is cut to 16 bits, so a body must
    // stay below 65536 bytes.
    int Post(u16 wEvent, const std::string &sBody)
    {
        return UlxPost(ULX_MAKEID(kWireApp, 1), wEvent, sBody.empty() ? nullptr : sBody.data(),
                       static_cast<u16>(sBody.size()), m_dwNode, ULX_MAKEID(7, 3), 0);
    }
    int m_anSock[2] = {-1, -1};
    u32 m_dwNode = 0;
};

// Stores the bytes in a temporary file, runs the reader on it and returns its output lines without
// their newline. A failed step is reported as a test failure, yet the function still returns the
// lines it has.
std::vector<std::string> ReadWithPython(const std::string &sBytes)
{
    char achPath[] = "/tmp/ulxwireXXXXXX";
    int fd = mkstemp(achPath);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, sBytes.data(), sBytes.size()), static_cast<ssize_t>(sBytes.size()));
    close(fd);
    std::string sCmd = std::string("/usr/bin/python3 ") + SourcePath("platform/app/tests/wire_reader.py") + " " + achPath;
    FILE *p = popen(sCmd.c_str(), "r");
    std::vector<std::string> vLines;
    // An output line longer than 4095 characters would arrive as two entries and upset the message
    // count.
    char achLine[4096];
    while (p != nullptr && fgets(achLine, sizeof(achLine), p) != nullptr) {
        std::string s(achLine);
        if (!s.empty() && s.back() == '\n') {
            s.pop_back();
        }
        vLines.push_back(s);
    }
    // pclose gives the reader's exit status, so a script that ends with an error fails the test
    // even if its lines look right.
    EXPECT_EQ(p != nullptr ? pclose(p) : -1, 0);
    unlink(achPath);
    return vLines;
}

std::string Head(u32 dwNode, u16 wEvent, u16 wLen)
{
    char ach[256];
    snprintf(ach, sizeof(ach),
             "src=0 dst=%u dstid=007a0001 srcid=00070003 type=0 event=%u len=%u ans=0 field=0000 zeros=ok", dwNode,
             wEvent, wLen);
    return ach;
}
}  // namespace

TEST_F(WireTest, HeaderFieldsAndCompressionAsTheReaderSeesThem)
{
    std::string sTen = "0123456789";
    std::string sThousand(1000, 'A');
    ASSERT_EQ(Post(100, sTen), 0);  // compression not announced yet
    ASSERT_EQ(Post(101, sThousand), 0);
    // Only posts from here on may be compressed; the two before it are expected unchanged, even
    // the one of 1000 equal bytes.
    NodeSetCompress(m_dwNode, 1);
    ASSERT_EQ(Post(200, sThousand), 0);
    ASSERT_EQ(Post(201, sTen), 0);  // does not shrink: sent as it is
    // Both echo events are expected uncompressed, although this body would shrink well.
    ASSERT_EQ(Post(ULX_NETBRAECHO, sThousand), 0);
    ASSERT_EQ(Post(ULX_NETBRAECHOACK, sThousand), 0);
    ASSERT_EQ(Post(202, std::string()), 0);
    std::string sBytes = Drain();
    std::vector<std::string> v = ReadWithPython(sBytes);
    ASSERT_EQ(v.size(), 7u) << sBytes.size();
    EXPECT_EQ(v[0], Head(m_dwNode, 100, 10) + " body=30313233343536373839");
    EXPECT_EQ(v[1], Head(m_dwNode, 101, 1000) + " body=rep:41*1000");
    // The compressed one: event 547, short content, original event and length inside.
    const std::string sHead547 = "src=0 dst=" + std::to_string(m_dwNode) + " dstid=007a0001 srcid=00070003 type=0 event=547 len=";
    // Only the part before the length is compared, because the compressed size depends on the
    // compressor. atoi then reads the digits that follow "len=".
    ASSERT_EQ(v[2].compare(0, sHead547.size(), sHead547), 0) << v[2];
    int nLen = atoi(v[2].c_str() + sHead547.size());
    // More than 4 bytes, since the original event and length take 4 bytes ahead of the compressed
    // data.
    EXPECT_GT(nLen, 4);
    EXPECT_LT(nLen, 100);
    EXPECT_NE(v[2].find(" inner_event=200 inner_len=1000 inflated=1000 body=rep:41*1000"), std::string::npos);
    EXPECT_EQ(v[3], Head(m_dwNode, 201, 10) + " body=30313233343536373839");
    EXPECT_EQ(v[4], Head(m_dwNode, ULX_NETBRAECHO, 1000) + " body=rep:41*1000");
    EXPECT_EQ(v[5], Head(m_dwNode, ULX_NETBRAECHOACK, 1000) + " body=rep:41*1000");
    EXPECT_EQ(v[6], Head(m_dwNode, 202, 0) + " body=-");
}

TEST_F(WireTest, CompressedMessageRoundTripsThroughApplicationTask)
{
    ASSERT_NE(NewApp<CTestApp3>("receiver", kWireApp), nullptr);
    NodeSetCompress(m_dwNode, 1);
    std::string sBody(1000, 'B');
    // One different byte in the middle makes the final comparison notice a shifted body as well.
    sBody[500] = 'x';
    ASSERT_EQ(Post(300, sBody), 0);
    std::string sBytes = Drain();
    ASSERT_GT(sBytes.size(), ULX_WIRE_HEAD_LEN);
    ASSERT_LT(sBytes.size(), ULX_WIRE_HEAD_LEN + 200u);
    // Rebuild the message as a receiving node would and hand it to the application.
    CMessage tHead{};
    WireHeadDecode(reinterpret_cast<const u8 *>(sBytes.data()), &tHead);
    ASSERT_EQ(tHead.event, ULX_COMPRESS_MSG);
    // Equality shows that the socket carried exactly one message and nothing after it.
    ASSERT_EQ(sBytes.size(), ULX_WIRE_HEAD_LEN + tHead.length);
    CMessage *pMsg = MsgAlloc(tHead.length, 0);
    ASSERT_NE(pMsg, nullptr);
    // The structure copy below overwrites the content pointer, so the one belonging to this block
    // is kept and put back.
    u8 *pContent = pMsg->content;
    *pMsg = tHead;
    pMsg->content = pContent;
    pMsg->srcnode = m_dwNode;
    pMsg->dstnode = 0;
    memcpy(pMsg->content, sBytes.data() + ULX_WIRE_HEAD_LEN, tHead.length);
    CApp *pApp = UlxGetApp(kWireApp);
    // The application task counts each message it takes from the mailbox as processed, so this one
    // must be counted as incoming first.
    pApp->MsgCountIn();
    ASSERT_TRUE(MailWrite(pApp->m_hMailWrite, pMsg));
    ASSERT_TRUE(Rec().WaitCount(1));
    TRecv t = Rec().All()[0];
    EXPECT_EQ(t.wEvent, 300);
    EXPECT_EQ(t.sContent, sBody);
    EXPECT_EQ(t.dwSrcNode, m_dwNode);
    EXPECT_EQ(t.dwSrcId, ULX_MAKEID(7, 3));
}

TEST_F(WireTest, CorruptCompressedMessageIsDropped)
{
    ASSERT_NE(NewApp<CTestApp3>("receiver", kWireApp), nullptr);
    CMessage *pMsg = MsgAlloc(8, 0);
    ASSERT_NE(pMsg, nullptr);
    pMsg->dstid = ULX_MAKEID(kWireApp, 1);
    pMsg->event = ULX_COMPRESS_MSG;
    // The first two pairs are little endian: 44 + 1 * 256 = 300 and 100 + 0 * 256 = 100.
    const u8 abyBad[8] = {44, 1, 100, 0, 1, 2, 3, 4};  // event 300, 100 bytes, not zlib
    memcpy(pMsg->content, abyBad, sizeof(abyBad));
    CApp *pApp = UlxGetApp(kWireApp);
    CaptureStdout();
    pApp->MsgCountIn();
    ASSERT_TRUE(MailWrite(pApp->m_hMailWrite, pMsg));
    // This message follows the damaged one through the same mailbox. Its arrival shows that the
    // task survived, and being the first one recorded shows that event 300 was not delivered.
    ASSERT_EQ(UlxPost(ULX_MAKEID(kWireApp, ULX_INS_DAEMON), 301, nullptr, 0, 0, 0, 0), 0);
    ASSERT_TRUE(Rec().WaitCount(1));
    EXPECT_NE(GetCapturedStdout().find("Ulx: Message uncompress failed.\n"), std::string::npos);
    EXPECT_EQ(Rec().All()[0].wEvent, 301);
}

TEST_F(WireTest, BrokenSocketDeletesNodeAndLaterPostsFail)
{
    close(m_anSock[1]);
    m_anSock[1] = -1;
    // The post itself still succeeds, as it only queues; the closed peer is noticed when the
    // dispatch task writes.
    ASSERT_EQ(Post(100, "x"), 0);  // queued; the send fails on the dispatch task
    for (int i = 0; i < 300 && NodeInUse(m_dwNode); i++) {
        UlxOsSleep(5);
    }
    EXPECT_FALSE(NodeInUse(m_dwNode));
    EXPECT_EQ(g_tNodePool.wDiscSend, 1u);
    // The counter is compared with its value before the post, so earlier failures do not matter.
    u32 dwBefore = UlxGloFailPostNode();
    CaptureStdout();
    EXPECT_EQ(Post(100, "x"), 1);
    EXPECT_NE(GetCapturedStdout().find("Ulx: postmsg failed due to dstNode " + std::to_string(m_dwNode) +
                                       " (127.0.0.1) not exist.\n"),
              std::string::npos);
    EXPECT_EQ(UlxGloFailPostNode(), dwBefore + 1);
}
