// The channel's state machine driven through CWebSocket itself: task start failures, records
// kept and reused, connects that never report, heartbeats, a waiting subscription sent once the
// channel is up and again after a drop, and pushed messages reaching the callback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "api/push/websocket.h"
#include "api/push/wsaccess.h"
#include "api/system/netinithooks.h"
#include "core/http/httpapp.h"
#include "core/memory/memmgr.h"
#include "core/settings/netsdkglobal.h"
#include "netsdk.h"
#include "netsdklogcapture.h"
#include "recsim_suite.h"
#include "recsimlogin.h"

using testing::HasSubstr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

const TWsTiming kFast = {100, 300, 30000, 10};
const char kAuth[] = "<authenticationinfo type=\"7.0\"></authenticationinfo>";

std::atomic<int> g_nTasksAlive{0};
std::atomic<int> g_nTasksStarted{0};
const char *g_pszFailTask = nullptr; // a task name whose start fails; "" fails both

void *CountedEntry(void *pParam)
{
    g_nTasksAlive++;
    reinterpret_cast<ULX_TASK_ENTRY>(pParam)(nullptr);
    g_nTasksAlive--;
    return nullptr;
}

ULX_TASK_HANDLE CountingCreate(ULX_TASK_ENTRY pfEntry, const char *pszName)
{
    if (g_pszFailTask != nullptr && (g_pszFailTask[0] == '\0' || strcmp(g_pszFailTask, pszName) == 0)) {
        return nullptr;
    }
    g_nTasksStarted++;
    return UlxOsThreadCreate(CountedEntry, reinterpret_cast<void *>(pfEntry), 0, nullptr);
}

template <typename F>
bool WaitUntil(F fDone, int nMs = 5000)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
    while (!fDone()) {
        if (std::chrono::steady_clock::now() > tEnd) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TConnectParm Loopback(u16 wPort)
{
    TConnectParm t{};
    t.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
    t.tIpAddr.dwIPv4 = htonl(INADDR_LOOPBACK);
    t.tIpAddr.wPort = htons(wPort);
    return t;
}

TWsHandle Record(u32 dwHandle)
{
    TWsHandle t{};
    CWebSocket::GetInstance()->GetHandle(dwHandle, &t);
    return t;
}

std::mutex g_tMsgLock;
std::vector<TNetWsMsg> g_vecMsgs;
std::vector<TNetDetectSnapItem> g_vecSnaps;

void OnMsg(TNetWsMsg tMsg)
{
    std::lock_guard<std::mutex> tGuard(g_tMsgLock);
    g_vecMsgs.push_back(tMsg);
    if (tMsg.eMsgType >= WSMSG_FACE_DETECT_SNAP && tMsg.eMsgType <= WSMSG_PERSON_DETECT_SNAP && tMsg.pBuf != nullptr) {
        g_vecSnaps.push_back(*static_cast<TNetDetectSnapItem *>(tMsg.pBuf));
    }
}

class WsChannel : public NetSdkLogTest {
protected:
    void SetUp() override
    {
        NetSdkLogTest::SetUp();
        CWebSocket::SetTimingForTest(&kFast);
        // Records of an earlier test would change the counts and positions.
        NetCleanupWebSocket();
        CWebSocket::GetInstance()->Release();
    }
    void TearDown() override
    {
        NetCleanupWebSocket();
        CWebSocket::SetTimingForTest(nullptr);
        CWebSocket::SetTaskCreateForTest(nullptr);
        g_pszFailTask = nullptr;
        NetSdkLogTest::TearDown();
    }
};

}  // namespace

TEST_F(WsChannel, ATaskThatFailsToStartLeavesNoTaskRunning)
{
    CWebSocket::SetTaskCreateForTest(CountingCreate);
    CWebSocket *pWs = CWebSocket::GetInstance();
    struct TCase {
        const char *pszFail;
        const char *pszLog;
    } atCases[] = {
        {"_WsConnect", "[CWebSocket::Init] _WsConnect UlxTaskCreate failed.\n"},
        {"_WsHeartBeat", "[CWebSocket::Init] _WsHeartBeat UlxTaskCreate failed.\n"},
        {"", "[CWebSocket::Init] _WsConnect UlxTaskCreate failed.\n"},
    };
    for (const TCase &t : atCases) {
        SCOPED_TRACE(t.pszFail);
        g_pszFailTask = t.pszFail;
        CaptureStdout();
        EXPECT_FALSE(pWs->Init());
        EXPECT_THAT(GetCapturedStdout(), HasSubstr(t.pszLog));
        EXPECT_FALSE(pWs->IsInit());
        EXPECT_EQ(0, g_nTasksAlive.load());
    }
    // The next login starts both, once.
    g_pszFailTask = nullptr;
    g_nTasksStarted = 0;
    ASSERT_TRUE(pWs->Init());
    EXPECT_TRUE(pWs->Init());
    EXPECT_TRUE(WaitUntil([] { return g_nTasksAlive.load() == 2; }));
    EXPECT_EQ(2, g_nTasksStarted.load());
    NetCleanupWebSocket();
    EXPECT_EQ(0, g_nTasksAlive.load());
    EXPECT_FALSE(pWs->IsInit());
}

TEST_F(WsChannel, RecordsAreKeptAndReused)
{
    CWebSocket *pWs = CWebSocket::GetInstance();
    // No tasks run: nothing connects, the records alone are looked at.
    const u32 dwHandle = 7001;
    ASSERT_TRUE(pWs->CreateHandle(dwHandle, Loopback(9), 9, kAuth, "wss://127.0.0.1:9/websocket/a"));
    TWsHandle t = Record(dwHandle);
    EXPECT_EQ(1, t.bUseSSL);
    EXPECT_EQ(9, t.wPort);
    EXPECT_STREQ("127.0.0.1", t.szNvrIp);
    EXPECT_EQ(-1, t.nConnectId);
    EXPECT_NE(nullptr, t.pWsStackIns);

    // A second record for a valid handle is refused and the first stays as it was.
    EXPECT_FALSE(pWs->CreateHandle(dwHandle, Loopback(10), 10, kAuth, "ws://127.0.0.1:10/websocket/b"));
    EXPECT_STREQ("wss://127.0.0.1:9/websocket/a", Record(dwHandle).szHttpUrlPath);

    TConnectParm tBad = Loopback(9);
    tBad.tIpAddr.eIpVersion = 2;
    CaptureStdout();
    EXPECT_FALSE(pWs->CreateHandle(7002, tBad, 9, kAuth, "ws://x:9/"));
    EXPECT_THAT(GetCapturedStdout(),
                HasSubstr("[CWebSocket::CreateHandle] IpVersion not support, tConnectParm.tIpAddr.eIpVersion = 2.\n"));
    EXPECT_EQ(1u, pWs->HandleCount());

    // Sending needs a connection; a missing buffer or handle is refused.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, pWs->Post(dwHandle, nullptr, 0));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, pWs->Post(7003, static_cast<u8 *>(calloc(1, 32)), 4));
    EXPECT_EQ(ERR_NET_SEND_FAILED, pWs->Post(dwHandle, static_cast<u8 *>(calloc(1, 32)), 4));

    pWs->DisConnect(dwHandle);
    CaptureStdout();
    pWs->HandleDump();
    // The Url's last segment is the session's token: the dump shows it masked.
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[CWebSocket::HandleDump] dwHandle=7001, bValid=0, nConnectId=-1, "
                                               "eConState=0, bSubscribeMsg=0, szHttpUrlPath=wss://127.0.0.1:9/"
                                               "websocket/***, pWsStackIns=0x(nil)\n"));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, pWs->Post(dwHandle, static_cast<u8 *>(calloc(1, 32)), 4));

    // One stack at a time: the TLS library leaks when several of its contexts end together.
    // An IPv6 recorder is reached at the text of its address.
    TConnectParm tV6 = Loopback(9);
    tV6.tIpAddr.eIpVersion = NET_IP_VERSION_V6;
    tV6.tIpAddr.abyIPv6[15] = 1;
    ASSERT_TRUE(pWs->CreateHandle(7004, tV6, 9, kAuth, "ws://[::1]:9/websocket/d"));
    EXPECT_STREQ("::1", Record(7004).szNvrIp);
    pWs->DisConnect(7004);

    CaptureStdout();
    ASSERT_TRUE(pWs->CreateHandle(dwHandle, Loopback(11), 11, kAuth, "ws://127.0.0.1:11/websocket/c"));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[CWebSocket::CreateHandle] bNewCreate=0, handlecount=2\n"));
    t = Record(dwHandle);
    EXPECT_EQ(0, t.bUseSSL);
    EXPECT_EQ(11, t.wPort);
    pWs->Release();
    EXPECT_EQ(0u, pWs->HandleCount());
}

TEST_F(WsChannel, AConnectThatNeverReportsIsClosedAndRetried)
{
    // A listener that accepts and never answers the WebSocket handshake.
    const int hListen = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(hListen, 0);
    sockaddr_in tAddr{};
    tAddr.sin_family = AF_INET;
    tAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(hListen, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr)));
    ASSERT_EQ(0, listen(hListen, 8));
    socklen_t nLen = sizeof(tAddr);
    getsockname(hListen, reinterpret_cast<sockaddr *>(&tAddr), &nLen);
    const u16 wPort = ntohs(tAddr.sin_port);

    TWsTiming tTiming = kFast;
    tTiming.dwConnectingTimeoutMs = 400;
    CWebSocket::SetTimingForTest(&tTiming);
    CWebSocket *pWs = CWebSocket::GetInstance();
    const std::string strUrl = "ws://127.0.0.1:" + std::to_string(wPort) + "/websocket/silent";
    ASSERT_TRUE(pWs->CreateHandle(7101, Loopback(wPort), wPort, kAuth, strUrl.c_str()));
    CaptureStdout();
    ASSERT_TRUE(pWs->Init());

    // The connect reaches the listener and then hears nothing.
    pollfd tPoll{hListen, POLLIN, 0};
    ASSERT_EQ(1, poll(&tPoll, 1, 5000));
    const int hConn = accept(hListen, nullptr, nullptr);
    EXPECT_EQ(WS_CONN_STATE_CONNECTING, Record(7101).eConState);
    // Past the bound the attempt is given up: its connection id and stack go, the state is
    // disconnected again and the connect task makes a new attempt.
    EXPECT_TRUE(WaitUntil([] {
        const TWsHandle t = Record(7101);
        return t.eConState != WS_CONN_STATE_CONNECTING || t.nConnectId != 0;
    }));
    // The peer goes first, so that no connection is left for the clean-up to wait on.
    close(hConn);
    close(hListen);
    NetCleanupWebSocket();
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[CWebSocket::CheckConnecting] dwHandle=7101, nConnectId=0, "
                                               "connecting for "));
}

// Against the demo recorder: a session's channel made from its access Url.
class WsChannelRecorder : public CRecSimSuite<WsChannel> {
protected:
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        tOptions.bLogSecrets = true;  // the logged paths keep the session's token, which names the connection
        StartRecorder(tOptions);
        CMemMgr::GetInstance()->Init();
        CHttpApp::Init();
    }
    static void TearDownTestSuite()
    {
        CHttpApp::Release();
        CMemMgr::GetInstance()->UnInit();
        StopRecorder();
    }
    void SetUp() override
    {
        WsChannel::SetUp();
        ASSERT_TRUE(RecorderReady());
        std::lock_guard<std::mutex> tGuard(g_tMsgLock);
        g_vecMsgs.clear();
        g_vecSnaps.clear();
    }

    // Logs in and makes the handle's record from the access Url, as a login with the channel does.
    void OpenChannel(u32 dwHandle)
    {
        const TConnectParm tTarget = RecSimTarget(s_pRec->Port());
        ASSERT_EQ(NET_OK, RecSimLogin(tTarget, "admin", "Demo@1234", false, &m_strBlock));
        char achUrl[WSACCESS_URL_LEN] = {};
        char achProto[WSACCESS_PROTO_LEN] = {};
        ASSERT_EQ(NET_OK, GetWebsocketAccess(tTarget, m_strBlock.c_str(), achUrl, achProto));
        m_strUrl = achUrl;
        ASSERT_TRUE(CWebSocket::GetInstance()->CreateHandle(dwHandle, tTarget, s_pRec->WsPort(), m_strBlock.c_str(),
                                                            achUrl));
    }

    std::string m_strBlock;
    std::string m_strUrl;
};


TEST_F(WsChannelRecorder, HeartBeatsGoOutOnTheSessionsConnection)
{
    OpenChannel(7201);
    ASSERT_TRUE(CWebSocket::GetInstance()->Init());
    const auto vecBeats = s_pRec->WaitForWsFrames(2, "HeartBeatReq");
    ASSERT_GE(vecBeats.size(), 2u);
    EXPECT_EQ(m_strUrl, vecBeats[0]["path"]);
    EXPECT_EQ("tessel-cgi", vecBeats[0]["subprotocol"]);
    EXPECT_EQ("1", vecBeats[0]["msgid"]);
    EXPECT_TRUE(CWebSocket::GetInstance()->IsConnected(7201));
}

TEST_F(WsChannelRecorder, AWaitingSubscriptionGoesOutOnceUpAndAgainAfterADrop)
{
    OpenChannel(7301);
    TNetSubscribeMsg tSub{};
    tSub.nNum = 1;
    tSub.atSubscribeItem[0].eMsgType = WSMSG_FACE_DETECT_SNAP;
    // The tasks are not running yet: 51 checks, then 6007 with the record kept.
    CaptureStdout();
    EXPECT_EQ(ERR_NET_CONNECT_FAILED, NET_SubscribeMsg(7301, tSub));
    const std::string strOut = GetCapturedStdout();
    EXPECT_THAT(strOut, HasSubstr("[CWebSocket::SubscribeMsg] nCheckNum=51\n"));
    EXPECT_THAT(strOut, testing::Not(HasSubstr("nCheckNum=52")));
    EXPECT_EQ(1, Record(7301).tSubscribeMsg.nNum);

    ASSERT_TRUE(CWebSocket::GetInstance()->Init());
    ASSERT_EQ(1u, s_pRec->WaitForWsFrames(1, "SubscribeAisMsgReq").size());
    ASSERT_TRUE(WaitUntil([] { return Record(7301).bSubscribeMsg == 1; }));
    ASSERT_EQ(1, s_pRec->WsDrop(300));
    // The reconnect comes on the channel's own timer; a busy machine may take a while.
    const auto vecSubs = s_pRec->WaitForWsFrames(2, "SubscribeAisMsgReq", 20000);
    ASSERT_EQ(2u, vecSubs.size());
    EXPECT_NE(vecSubs[0]["conn"], vecSubs[1]["conn"]);

    // Connected now: a new subscription is sent at once.
    tSub.atSubscribeItem[0].eMsgType = WSMSG_CAR_POS;
    EXPECT_EQ(NET_OK, NET_SubscribeMsg(7301, tSub));
    EXPECT_EQ(3u, s_pRec->WaitForWsFrames(3, "SubscribeAisMsgReq").size());
}

TEST_F(WsChannelRecorder, PushedMessagesReachTheCallbackWithTheirHandle)
{
    OpenChannel(7401);
    ASSERT_TRUE(CWebSocket::GetInstance()->Init());
    ASSERT_TRUE(WaitUntil([] { return CWebSocket::GetInstance()->IsConnected(7401); }));
    // Without a callback a message is parsed and released; the stack's task goes on.
    NetSdkSetMsgNty(nullptr);
    ASSERT_FALSE(s_pRec->WsPush("face").is_null());
    NetSdkSetMsgNty(OnMsg);
    ASSERT_FALSE(s_pRec->WsPush("car").is_null());
    const auto fCarCame = [] {
        std::lock_guard<std::mutex> tGuard(g_tMsgLock);
        return !g_vecMsgs.empty() && g_vecMsgs.back().eMsgType == WSMSG_CAR_DETECT_SNAP;
    };
    ASSERT_TRUE(WaitUntil(fCarCame));
    NetSdkSetMsgNty(nullptr);
    std::lock_guard<std::mutex> tGuard(g_tMsgLock);
    for (const TNetWsMsg &t : g_vecMsgs) {
        EXPECT_EQ(7401u, t.dwHandle);
        EXPECT_EQ(sizeof(TNetDetectSnapItem), t.dwBufLen);
    }
    ASSERT_FALSE(g_vecSnaps.empty());
    EXPECT_EQ(DETECT_TYPE_CAR, g_vecSnaps.back().eDetectType);
}
