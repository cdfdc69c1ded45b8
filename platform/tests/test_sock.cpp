// Socket helpers against a real TCP peer on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "ulx/ulxbase.h"
#include "ulx/ulxlogtap.h"


namespace {
// A connected pair of TCP sockets on loopback.
struct TcpPair {
    // The destructor closes a side only while its descriptor is not negative, so a test that
    // closes a side itself must put ULX_INVALID_SOCKET back here, or the same number would be
    // closed twice.
    ULX_SOCKET sClient = ULX_INVALID_SOCKET;
    ULX_SOCKET sServer = ULX_INVALID_SOCKET;

    // A positive nBufSize sets the client's send buffer, so that a non-blocking send soon runs out
    // of room; 0 keeps the system default.
    TcpPair(int nBufSize = 0)
    {
        int sListen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in tAddr{};
        tAddr.sin_family = AF_INET;
        tAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(sListen, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr));
        listen(sListen, 1);
        socklen_t nLen = sizeof(tAddr);
        // The address was bound with port 0, which lets the kernel pick a free port; this writes
        // the chosen port back into tAddr for the connect below.
        getsockname(sListen, reinterpret_cast<sockaddr *>(&tAddr), &nLen);
        sClient = socket(AF_INET, SOCK_STREAM, 0);
        if (nBufSize > 0) {
            setsockopt(sClient, SOL_SOCKET, SO_SNDBUF, &nBufSize, sizeof(nBufSize));
        }
        // The kernel completes the handshake from the listen backlog, so a blocking connect
        // returns before accept is called and one thread can do both.
        connect(sClient, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr));
        sServer = accept(sListen, nullptr, nullptr);
        timeval tLimit{10, 0};  // no test may hang on a read
        setsockopt(sServer, SOL_SOCKET, SO_RCVTIMEO, &tLimit, sizeof(tLimit));
        close(sListen);
    }
    ~TcpPair()
    {
        if (sClient >= 0) close(sClient);
        if (sServer >= 0) close(sServer);
    }
};
}  // namespace

TEST(SockHelpers, EmptyAndInvalidArguments)
{
    TcpPair tPair;
    char ach[4] = {};
    // 77 is a marker: the 0 expected below can only come from SockRecv writing it.
    u32 dwRecv = 77;
    EXPECT_TRUE(SockInit());
    EXPECT_TRUE(SockInit());
    EXPECT_TRUE(SockSend(tPair.sClient, ach, 0));
    EXPECT_FALSE(SockSend(ULX_INVALID_SOCKET, ach, 4));
    EXPECT_FALSE(SockSend(tPair.sClient, nullptr, 4));
    EXPECT_TRUE(SockRecv(tPair.sServer, ach, 0, &dwRecv));
    EXPECT_EQ(dwRecv, 0u);
    EXPECT_FALSE(SockRecv(ULX_INVALID_SOCKET, ach, 4, &dwRecv));
    EXPECT_FALSE(SockClose(ULX_INVALID_SOCKET));
    // Nothing was sent by the empty send.
    UlxOsSockSetNonBlocking(tPair.sServer, TRUE);
    // In non-blocking mode an empty queue gives -1 at once; stray bytes would give a positive
    // count and a closed peer 0.
    EXPECT_EQ(recv(tPair.sServer, ach, sizeof(ach), 0), -1);
}

TEST(SockHelpers, SendAndReceive)
{
    TcpPair tPair;
    const char achMsg[] = "hello node";
    // sizeof counts the terminator, so 11 bytes travel and achIn arrives as a complete string.
    ASSERT_TRUE(SockSend(tPair.sClient, achMsg, sizeof(achMsg)));
    char achIn[64] = {};
    u32 dwRecv = 0;
    ASSERT_TRUE(SockRecv(tPair.sServer, achIn, sizeof(achIn), &dwRecv));
    EXPECT_EQ(dwRecv, sizeof(achMsg));
    EXPECT_STREQ(achIn, achMsg);
}

TEST(SockHelpers, ReceiveFromClosedPeerIsAnError)
{
    TcpPair tPair;
    close(tPair.sClient);
    tPair.sClient = ULX_INVALID_SOCKET;
    char ach[8];
    u32 dwRecv = 5;
    CUlxScreenTap tTap;
    EXPECT_FALSE(SockRecv(tPair.sServer, ach, sizeof(ach), &dwRecv));
    // An orderly close makes recv return 0 without an error, and the expected text accordingly
    // shows errno 0.
    EXPECT_EQ(tTap.Text(), "Ulx: sock receive error, errno 0\n");
    EXPECT_EQ(dwRecv, 5u);
}

TEST(SockHelpers, WouldBlockSendCompletesOnceTheReaderDrains)
{
    TcpPair tPair(16 * 1024);
    ASSERT_TRUE(UlxOsSockSetNonBlocking(tPair.sClient, TRUE));
    std::vector<char> tOut(1024 * 1024);
    for (size_t i = 0; i < tOut.size(); i++) {
        // The bytes follow a pattern (index 37 gives 259, stored as 3), so lost or swapped pieces
        // show up in the final comparison.
        tOut[i] = static_cast<char>(i * 7);
    }
    std::vector<char> tIn;
    std::thread tReader([&] {
        // The pause lets the sender fill the buffers first, so that it meets the would-block case.
        UlxOsSleep(30);
        char ach[65536];
        while (tIn.size() < tOut.size()) {
            ssize_t n = recv(tPair.sServer, ach, sizeof(ach), 0);
            // Covers a closed peer as well as the 10-second receive timeout, so the join below
            // cannot wait forever.
            if (n <= 0) break;
            tIn.insert(tIn.end(), ach, ach + n);
        }
    });
    EXPECT_TRUE(SockSend(tPair.sClient, tOut.data(), static_cast<u32>(tOut.size())));
    // tIn is filled by the reader without a lock and may be read only after the join.
    tReader.join();
    EXPECT_TRUE(tIn == tOut);
}

TEST(SockHelpers, SendGivesUpWhenThePeerNeverReads)
{
    TcpPair tPair(16 * 1024);
    ASSERT_TRUE(UlxOsSockSetNonBlocking(tPair.sClient, TRUE));
    // 32 MB is meant to be far more than the socket buffers hold, so with no reader the send stays
    // blocked until SockSend gives up.
    std::vector<char> tOut(32 * 1024 * 1024);
    CUlxScreenTap tTap;
    EXPECT_FALSE(SockSend(tPair.sClient, tOut.data(), static_cast<u32>(tOut.size())));
    EXPECT_EQ(tTap.Text(), "Ulx: SockSend error : 10035\n");
}

TEST(SockHelpers, SendToAResetPeerFailsWithoutKillingTheProcess)
{
    TcpPair tPair;
    // Linger switched on with zero seconds makes close send a reset instead of an orderly
    // shutdown.
    linger tLinger{1, 0};
    setsockopt(tPair.sServer, SOL_SOCKET, SO_LINGER, &tLinger, sizeof(tLinger));
    close(tPair.sServer);  // reset
    tPair.sServer = ULX_INVALID_SOCKET;
    UlxOsSleep(20);
    char ach[1024] = {};
    CUlxScreenTap tTap;
    bool bAll = true;
    // An early send may still be accepted locally, hence several tries; stopping at the first
    // failure keeps the log to one line.
    for (int i = 0; i < 4 && bAll; i++) {
        bAll = SockSend(tPair.sClient, ach, sizeof(ach)) == TRUE;
    }
    std::string sOut = tTap.Text();
    EXPECT_FALSE(bAll);
    // ECONNRESET and EPIPE both map to 10054, so the text is the same whichever one the send
    // meets.
    EXPECT_EQ(sOut, "Ulx: SockSend error : 10054\n");
}

TEST(SockErrors, MapsSystemNumbers)
{
    const struct {
        int nErrno;
        int nExpect;
    } aCases[] = {
        {EAGAIN, 10035}, {EINPROGRESS, 10035}, {ENOBUFS, 10055}, {ETIMEDOUT, 10060},
        {ECONNRESET, 10054}, {EPIPE, 10054}, {ECONNREFUSED, 10061}, {0, 0},
    };
    for (const auto &c : aCases) {
        EXPECT_EQ(UlxOsSockErrFromErrno(c.nErrno), c.nExpect) << c.nErrno;
    }
}
