// The WebSocket client layer against a real WebSocket server on 127.0.0.1:
// stacks, the connection's life, receiving and sending.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "lwspeer_fixture.h"

namespace {
// Has to equal the name that LwsTestParam registers, since preparing a connection with an unknown
// subprotocol is refused.
const char *const kProto = "tessel-cgi";

// One stack with one subprotocol, destroyed at the end of each test.
class LwsConn : public ::testing::Test {
protected:
    // Runs while m_tEvents still exists, which matters because the stack's callback writes into
    // it. A test that destroys its stack itself sets m_hInst to null first.
    void TearDown() override
    {
        if (m_hInst != nullptr) {
            LwsHelperClientUninit(m_hInst);
        }
    }
    void MakeStack(bool bSsl = false, const char *szCa = nullptr, bool bAllowSelf = false)
    {
        TLwsHelperClientParam t = LwsTestParam(&m_tEvents, bSsl, szCa, bAllowSelf);
        ASSERT_EQ(APP_OK, LwsHelperClientInit(&t, &m_hInst));
        // With this variable set, whatever its value, the run raises the log levels of the layer
        // and of the library.
        if (getenv("LWS_TEST_VERBOSE") != nullptr) {
            lwshelperlog(5, 5);
            lwslog(3);
        }
    }
    // Prepares and starts the connection to the peer's path.
    void Connect(uint16_t wPort, const char *szPath, bool bSsl = false)
    {
        TLwsHelperConnParam t = {"127.0.0.1", wPort, szPath, kProto, bSsl ? 1 : 0};
        int32_t nID = -1;
        ASSERT_EQ(APP_OK, LwsHelperClientConnPrepareEx(m_hInst, &t, &nID));
        // The tests use one connection at a time, so the slot handed out is expected to be 0;
        // several calls below rely on that number.
        ASSERT_EQ(0, nID);
        ASSERT_EQ(APP_OK, LwsHelperClientConnStart(m_hInst, nID));
    }
    // A prepare succeeds once the library has destroyed the last connection.
    bool PrepareSucceedsWithin(int nMs)
    {
        // One try every 20 ms: 3000 ms gives 150 tries. A successful try leaves the slot prepared,
        // so a caller that wants to connect afterwards must close it first.
        for (int i = 0; i < nMs / 20; i++) {
            int32_t nID = -1;
            // Port 1 is just a filler, because this connection is prepared and not started.
            TLwsHelperConnParam t = {"127.0.0.1", 1, "/", kProto, 0};
            if (LwsHelperClientConnPrepareEx(m_hInst, &t, &nID) == APP_OK) {
                EXPECT_EQ(0, nID);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Starts the peer and connects a new stack to the path on it.
    void PeerAndConnect(CLwsPeer &tPeer, const char *szPath, const std::vector<std::string> &vArgs = {})
    {
        ASSERT_TRUE(tPeer.Start(vArgs));
        MakeStack();
        Connect(tPeer.Port(), szPath);
    }
    // Used before checks that something did not happen or happened once: it gives a late or
    // duplicate event time to be recorded.
    void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

    CLwsEvents m_tEvents;
    HLwsHelperClient m_hInst = nullptr;
};

TEST_F(LwsConn, ConnectsWithTheSubprotocolAndPathAndQueuedMessagesArriveInOrder)
{
    CLwsPeer tPeer;
    ASSERT_TRUE(tPeer.Start());
    MakeStack();
    TLwsHelperMsg *ptEarly = LwsTestMsg(m_hInst, "early");
    // There is no connection yet, so the message is refused rather than kept for later.
    EXPECT_EQ(APP_ERR_STATE, LwsHelperClientAddMsgToSendList(m_hInst, 0, ptEarly));
    LwsHelperClientDestroyMsgToSend(ptEarly);  // a refused message stays the caller's
    Connect(tPeer.Port(), "/nvrcgi/ws?x=1");
    ASSERT_TRUE(m_tEvents.WaitCount(LWS_HELPER_C_EVENT_CONN_OK, 1));
    ASSERT_TRUE(tPeer.WaitEvent("open", "/nvrcgi/ws?x=1"));
    auto vOpen = tPeer.Events("open");
    ASSERT_EQ(1u, vOpen.size());
    EXPECT_EQ("/nvrcgi/ws?x=1", vOpen[0]["path"]);
    EXPECT_EQ(kProto, vOpen[0]["proto"]);
    // These messages are not destroyed here: once the list accepts one, it belongs to the layer.
    for (const char *sz : {"m1", "m2", "m3"}) {
        ASSERT_EQ(APP_OK, LwsHelperClientAddMsgToSendList(m_hInst, 0, LwsTestMsg(m_hInst, sz)));
    }
    // Waiting for the last message is enough to read all three, and the pause after it would
    // reveal a repeated one.
    ASSERT_TRUE(tPeer.WaitFor([](const nlohmann::json &j) { return j.value("data", "") == "m3"; }));
    Settle();
    auto vRecv = tPeer.Events("recv");
    ASSERT_EQ(3u, vRecv.size());
    EXPECT_EQ("m1", vRecv[0]["data"]);
    EXPECT_EQ("m2", vRecv[1]["data"]);
    EXPECT_EQ("m3", vRecv[2]["data"]);
    EXPECT_EQ(0u, m_tEvents.Count(LWS_HELPER_C_EVENT_CONN_ERR));
    // Destroying the stack closes the open connection without telling its owner, who is going away.
    LwsHelperClientUninit(m_hInst);
    // Keeps TearDown from destroying the same stack a second time.
    m_hInst = nullptr;
    EXPECT_TRUE(tPeer.WaitEvent("close", "/nvrcgi/ws?x=1"));
    EXPECT_EQ(0u, m_tEvents.Count(LWS_HELPER_C_EVENT_CONN_CLOSED));
}

TEST_F(LwsConn, CloseAskedForEndsTheConnectionWithoutAClosedEventAndFreesTheSlot)
{
    CLwsPeer tPeer;
    PeerAndConnect(tPeer, "/echo");
    ASSERT_TRUE(m_tEvents.WaitCount(LWS_HELPER_C_EVENT_CONN_OK, 1));
    int32_t nID = -1;
    // The connection still occupies the slot, so a second prepare finds no room.
    EXPECT_EQ(APP_ERR_NO_MEMORY, LwsHelperClientConnPrepare(m_hInst, "127.0.0.1", tPeer.Port(), "/", kProto, &nID));
    EXPECT_EQ(APP_ERR_INVALID, LwsHelperClientConnClose(m_hInst, 1));
    ASSERT_EQ(APP_OK, LwsHelperClientConnClose(m_hInst, 0));
    TLwsHelperMsg *ptLate = LwsTestMsg(m_hInst, "late");
    // The refusal starts with the request to close, before the peer has seen the connection end.
    EXPECT_EQ(APP_ERR_STATE, LwsHelperClientAddMsgToSendList(m_hInst, 0, ptLate));
    LwsHelperClientDestroyMsgToSend(ptLate);
    // The close timer ticks every 5 s; allow for one tick plus slack.
    EXPECT_TRUE(tPeer.WaitEvent("close", "/echo", 8000));
    EXPECT_TRUE(PrepareSucceedsWithin(3000));
    EXPECT_EQ(0u, m_tEvents.Count(LWS_HELPER_C_EVENT_CONN_CLOSED));
    // Confirms from the peer's side that the refused message did not go out.
    EXPECT_EQ(0u, tPeer.Events("recv").size());
}

TEST_F(LwsConn, ServerCloseGivesOneClosedEventAndTheSlotCanConnectAgain)
{
    CLwsPeer tPeer;
    PeerAndConnect(tPeer, "/drop");
    // The peer ends this connection itself, and unlike a close asked for by the owner that is
    // reported.
    ASSERT_TRUE(m_tEvents.WaitCount(LWS_HELPER_C_EVENT_CONN_CLOSED, 1));
    ASSERT_TRUE(PrepareSucceedsWithin(3000));
    LwsHelperClientConnClose(m_hInst, 0);  // gives the prepared slot back unused
    Connect(tPeer.Port(), "/push1");
    ASSERT_TRUE(m_tEvents.WaitCount(LWS_HELPER_C_EVENT_RECEIVE_DATA, 1));
    // The counts cover both connections: two opened, /drop and /push1, and only the first has been
    // closed.
    EXPECT_EQ(1u, m_tEvents.Count(LWS_HELPER_C_EVENT_CONN_CLOSED));
    EXPECT_EQ(2u, m_tEvents.Count(LWS_HELPER_C_EVENT_CONN_OK));
}

TEST_F(LwsConn, NothingListeningGivesExactlyOneConnectErrorAndAnIdleSlot)
{
    MakeStack();
    Connect(LwsFreePort(), "/");
    ASSERT_TRUE(m_tEvents.WaitCount(LWS_HELPER_C_EVENT_CONN_ERR, 1));
    // A retry or a second report would show up during this pause, which is what makes the exact
    // count of 1 meaningful.
    Settle();
    EXPECT_EQ(1u, m_tEvents.Count(LWS_HELPER_C_EVENT_CONN_ERR));
    EXPECT_EQ(0u, m_tEvents.Count(LWS_HELPER_C_EVENT_CONN_OK));
    EXPECT_TRUE(PrepareSucceedsWithin(3000));
}

// strWhole is the joined message, however many frames the peer splits it into.
struct TRecvCase {
    const char *szPath;
    std::string strWhole;
    int32_t bBinary;
};

class LwsRecv : public LwsConn, public ::testing::WithParamInterface<TRecvCase> {};

TEST_P(LwsRecv, MessageIsDeliveredOnceWhole)
{
    CLwsPeer tPeer;
    PeerAndConnect(tPeer, GetParam().szPath);
    ASSERT_TRUE(m_tEvents.WaitCount(LWS_HELPER_C_EVENT_RECEIVE_DATA, 1));
    // If frames were delivered one by one, the later ones would be recorded during this pause and
    // the size check below would fail.
    Settle();
    std::vector<TLwsEvent> vData;
    // The recorder also holds the connection's own events, so the data events are picked out
    // first.
    for (const auto &t : m_tEvents.All()) {
        if (t.eEvent == LWS_HELPER_C_EVENT_RECEIVE_DATA) {
            vData.push_back(t);
        }
    }
    ASSERT_EQ(1u, vData.size());
    EXPECT_EQ(GetParam().strWhole, vData[0].strData);
    EXPECT_EQ(GetParam().bBinary, vData[0].bBinary);
    EXPECT_EQ(0, vData[0].nConnID);
}

// Expected values are the frames joined in order, up to 300000 bytes for the largest. The binary
// case gives its length of 6 explicitly, so the string does not depend on a terminator.
INSTANTIATE_TEST_SUITE_P(
    Frames, LwsRecv,
    ::testing::Values(TRecvCase{"/push1", "hello-one", 0}, TRecvCase{"/pushfrag", "frag-a-frag-b-frag-c", 0},
                      TRecvCase{"/pushfragbin", std::string("\x01\x02\x03\x04\x05\x06", 6), 1},
                      // three frames of 100000 bytes: larger than the library's receive buffer
                      TRecvCase{"/pushbig/100000",
                                std::string(100000, 'a') + std::string(100000, 'b') + std::string(100000, 'c'), 0}));

TEST_F(LwsConn, MessageAboveTheLimitClosesTheConnectionUndelivered)
{
    CLwsPeer tPeer;
    ASSERT_TRUE(tPeer.Start());
    // The limit takes no stack handle, so it applies to the whole layer. The frames add up to 400,
    // 800 and then 1200 bytes, and the third one passes 1000.
    LwsHelperSetMaxMsgSize(1000);
    MakeStack();
    Connect(tPeer.Port(), "/pushbig/400");  // 1200 bytes in three frames
    // The result is kept and asserted after the limit is reset, because a failing ASSERT here
    // would return at once and leave 1000 in force for later tests.
    bool bClosed = tPeer.WaitEvent("close", "/pushbig/400");
    // Zero brings back the default, as the last check of this test confirms.
    LwsHelperSetMaxMsgSize(0);
    ASSERT_TRUE(bClosed);
    EXPECT_TRUE(m_tEvents.WaitCount(LWS_HELPER_C_EVENT_CONN_CLOSED, 1));
    EXPECT_EQ(0u, m_tEvents.Count(LWS_HELPER_C_EVENT_RECEIVE_DATA));
    EXPECT_EQ(LWS_HELPER_DEFAULT_MAX_MSG_SIZE, LwsHelperGetMaxMsgSize());
}

class LwsBadFrames : public LwsConn, public ::testing::WithParamInterface<const char *> {};

TEST_P(LwsBadFrames, ClosesTheConnectionWithoutDelivering)
{
    CLwsPeer tPeer;
    PeerAndConnect(tPeer, GetParam(), {"--raw"});
    // The handshake has to succeed first; otherwise a failed connection could pass for a refused
    // frame.
    ASSERT_TRUE(m_tEvents.WaitCount(LWS_HELPER_C_EVENT_CONN_OK, 1));
    EXPECT_TRUE(tPeer.WaitEvent("close", GetParam()));
    EXPECT_EQ(0u, m_tEvents.Count(LWS_HELPER_C_EVENT_RECEIVE_DATA));
    // A connection ended over a bad frame must also give its slot back.
    EXPECT_TRUE(PrepareSucceedsWithin(3000));
}

INSTANTIATE_TEST_SUITE_P(Raw, LwsBadFrames, ::testing::Values("/badfrag", "/badcont"));

TEST_F(LwsConn, SendListHoldsAtMost2048Messages)
{
    CLwsPeer tPeer;
    PeerAndConnect(tPeer, "/stall");
    ASSERT_TRUE(m_tEvents.WaitCount(LWS_HELPER_C_EVENT_CONN_OK, 1));
    // The peer reads nothing, so once the socket's buffers are full the task can write no more and
    // every further message waits in the list.
    int nAccepted = 0;
    int nFull = 0;
    // The bound ends the loop even if the list never reports full; it allows about 164 MB of
    // payload.
    for (int i = 0; i < 10000 && nFull == 0; i++) {
        TLwsHelperMsg *pt = LwsTestMsg(m_hInst, std::string(16384, 'q'));
        ASSERT_NE(nullptr, pt);
        int32_t nRet = LwsHelperClientAddMsgToSendList(m_hInst, 0, pt);
        if (nRet == APP_OK) {
            nAccepted++;
        } else {
            EXPECT_EQ(APP_ERR_NO_MEMORY, nRet);
            // A refused message stays with the caller, so it is destroyed here.
            LwsHelperClientDestroyMsgToSend(pt);
            nFull++;
        }
    }
    EXPECT_EQ(1, nFull);
    // At least, not exactly: messages written to the socket before it stalled have left the list
    // and made room. If 40 went out, 40 more than the list's limit are accepted.
    EXPECT_GE(nAccepted, LWS_HELPER_MAX_MSG_TO_SEND);
}
}  // namespace
